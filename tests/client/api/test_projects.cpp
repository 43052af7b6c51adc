// Projects through the real server library: the life cycle with its events
// and flags, the project row, settings and meta, a save that sqlite3 sees
// from outside, a project another process holds, and the direct reader on a
// file made this way. Plus the pattern converter and the look-ups that need
// no server.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "u_Cli_Func_Objects.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Services.XqvSQLiteProject.h"
#include "XqvFakeGenerator.h"
#include "XqvServer_Intf.h"
#include "XqvContentFixture.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"

namespace {

std::shared_ptr<IXqvCliServiceEvents> Bus() { return XqvTestBus(); }

// Records the project events in order.
struct EventLog {
  QStringList Names;
  // One removal per subscription. Each holds the bus by shared pointer, so the bus still exists
  // when the destructor runs them.
  std::vector<std::function<void()>> Undo;
  // The handlers capture this, so a log must stay where it was built: a copy or a move would leave
  // them writing to the old object.
  EventLog() {
    auto bus = Bus();
// #E turns the event's name into the logged text, so the expected lists are spelled like the bus
// methods. The braces give each use its own id, which is captured by value for the removal.
#define XQV_LOG(E)                                                    \
  {                                                                    \
    const int id = bus->E().Add([this] { Names << QStringLiteral(#E); }); \
    Undo.push_back([bus, id] { bus->E().Remove(id); });                \
  }
    XQV_LOG(OnBeforeProjectNew) XQV_LOG(OnAfterProjectNew) XQV_LOG(OnBeforeProjectOpen) XQV_LOG(OnAfterProjectOpen)
    XQV_LOG(OnBeforeProjectSave) XQV_LOG(OnAfterProjectSave) XQV_LOG(OnBeforeProjectClose)
    XQV_LOG(OnAfterProjectClose) XQV_LOG(OnProjectModificationChanged) XQV_LOG(OnProjectNameChanged)
#undef XQV_LOG
  }
  // The handlers point into this object and must be gone before it is, or the next event would
  // write to a dead list.
  ~EventLog() {
    for (auto& u : Undo) u();
  }
  // Returns the names and empties the list in one step, so each check sees just the events since
  // the previous one.
  QStringList Take() { return std::exchange(Names, {}); }
};

// Returns what sqlite3 prints, without the final newline. The exit code is not looked at, so a
// failing query shows up as a text that differs from the expected one.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  return QString::fromUtf8(r.out).trimmed();
}

class Projects : public ::testing::Test {
 protected:
  // Leaves the connection made but no project open. Each test creates or opens its own, which lets
  // the first one check the state before the library is loaded.
  void SetUp() override {
    Bus();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    ASSERT_TRUE(XqvProjects);
  }
  // The folder is declared after the connection and would be destroyed before it. Resetting here
  // releases the connection while the project files still exist.
  void TearDown() override { m.reset(); }
  std::unique_ptr<TmodDataConnection> m;
  xqvtest::TempDir dir;
};

}  // namespace

TEST_F(Projects, StateWithoutAProjectAndARefusedOpen) {
  EventLog log;
  XqvProjects->SetProjectModified(true);  // no project open: nothing
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  EXPECT_TRUE(log.Take().isEmpty());
  XqvProjects->CloseProject();  // still raises both events, asks nobody
  EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("OnBeforeProjectClose"), QStringLiteral("OnAfterProjectClose")}));
  // The server library is loaded on first need. Closing with nothing open must not trigger that.
  EXPECT_FALSE(m->ChannelDLL().IsLoaded());
  // Getters answer as for a missing row.
  EXPECT_EQ(XqvProjects->GetProjectLanguage(), 1033);
  EXPECT_EQ(XqvProjects->GetProjectCharsetAsHtml(), QStringLiteral("windows-1252"));
  EXPECT_TRUE(XqvProjects->GetProjectTitle().isEmpty());
  EXPECT_TRUE(XqvProjectsMeta->GetItemMetaStringValue(QString(), QStringLiteral("Date")).isEmpty());
  // The placeholder is wrapped in a CSS comment, so a style sheet that receives it stays valid.
  // With a generator running, as below, its "_Style" piece is returned instead.
  EXPECT_TRUE(XqvProjects->GetProjectCssContent().startsWith(QStringLiteral("/* This HTML content is not available yet")));
  EXPECT_TRUE(XqvProjects->GetProjectCssContent().endsWith(QStringLiteral(" */")));
  {
    TXqvFakeGenerator html;
    html.Pieces.insert(QStringLiteral("_Style"), QStringLiteral("p { margin: 0 }"));
    TXqvCurrentGeneratorScope running(&html);
    EXPECT_EQ(XqvProjects->GetProjectCssContent(), QStringLiteral("p { margin: 0 }"));
  }

  // A missing file: the server's exception, no after-open event, nothing open.
  const QString missing = dir.file(QStringLiteral("missing.xqv"));
  EXPECT_THROW(XqvProjects->OpenProject(missing, true), Exception);
  EXPECT_TRUE(m->IsLoggedIn());  // the first call loaded the library and logged in
  EXPECT_TRUE(m->IsConnected());
  // An open first closes the current project and raises both close events even if there is none.
  // The refusal comes after that, so a failed open still costs the project that was open before.
  EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("OnBeforeProjectOpen"), QStringLiteral("OnBeforeProjectClose"),
                                     QStringLiteral("OnAfterProjectClose")}));
  EXPECT_TRUE(XqvProjects->GetProjectId().isEmpty());
  EXPECT_FALSE(XqvProjects->GetProjectBusy());
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
}

TEST_F(Projects, CreateChangeSaveCloseReopenThroughTheLibrary) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString file = dir.file(QStringLiteral("book.xqv"));
  EventLog log;
  const QString id = XqvProjects->NewProject(file);
  ASSERT_FALSE(id.isEmpty());
  // A new project also closes the current one first. The name change is announced before the
  // after-new event, so subscribers of the latter can already rely on the name.
  EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("OnBeforeProjectNew"), QStringLiteral("OnBeforeProjectClose"),
                                     QStringLiteral("OnAfterProjectClose"), QStringLiteral("OnProjectNameChanged"),
                                     QStringLiteral("OnAfterProjectNew")}));
  EXPECT_TRUE(XqvProjects->GetProjectIsOpen());
  // A new project is open and has its file, yet counts as never saved until the first SaveProject.
  EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());

  TXqvProjectSettings s;
  s.Title = QStringLiteral("The Book");
  // The apostrophe here and the line break in Comment must survive the way into the database and
  // back.
  s.Author = QStringLiteral("Ann O'Neil");
  s.Version = QStringLiteral("1.2");
  s.Copyright = QStringLiteral("(c) 2026");
  s.Summary = QStringLiteral("sum");
  s.Comment = QStringLiteral("line 1\nline 2");
  s.Language = 1036;
  s.Charset = 238;
  XqvProjectsEx->SetProjectSettings(s);
  EXPECT_TRUE(XqvProjects->GetProjectModified());
  TXqvProjectDateTimeFormat f = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  EXPECT_EQ(f.Day, QStringLiteral("dd"));
  EXPECT_EQ(f.MonthLong, QStringLiteral("mmmm"));
  EXPECT_EQ(f.YearLong, QStringLiteral("yyyy"));
  f.Date = QStringLiteral("dd/mm/yyyy");
  f.Time = QString();  // present and empty stays empty
  XqvProjectsMetaEx->SetProjectDateTimeFormat(f);
  // Only the name is set. The query on tags further down expects the project's id in idproject, so
  // the row rules have to fill it in.
  TXqvMemDataTable& tags = *m->DoGetTable_API(QStringLiteral("tags"));
  tags.Append();
  tags.SetValue(QStringLiteral("name"), QStringLiteral("print"));
  tags.Post();
  // Drops the events raised by the edits above, so that the next list holds those of the save
  // alone.
  log.Take();

  XqvProjects->SaveProject();
  EXPECT_EQ(log.Take(), (QStringList{QStringLiteral("OnBeforeProjectSave"), QStringLiteral("OnProjectModificationChanged"),
                                     QStringLiteral("OnAfterProjectSave")}));
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  EXPECT_FALSE(XqvProjects->GetProjectNeverSaved());
  XqvProjects->CloseProject();
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());

  // From outside, while the program has it closed.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT author||'|'||language||'|'||charset FROM projects")),
            QStringLiteral("Ann O'Neil|1036|238"));
  // The title is kept as the caption of the project topic, which is why it is looked up in topics
  // and not in projects.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption FROM topics WHERE idtopics='%1'").arg(QString::fromLatin1(kXqvProjectTopicId))),
            QStringLiteral("The Book"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT value FROM projectsmeta WHERE key='Date'")), QStringLiteral("dd/mm/yyyy"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT name||'|'||idproject FROM tags")), QStringLiteral("print|") + id);

  // The same id must come back as from NewProject, since it is stored in the file. Opening must
  // not mark the project as modified either.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  const TXqvProjectSettings back = XqvProjectsEx->GetProjectSettings();
  EXPECT_EQ(back.Title, s.Title);
  EXPECT_EQ(back.Author, s.Author);
  EXPECT_EQ(back.Comment, s.Comment);
  EXPECT_EQ(back.Language, 1036);
  // Both answers derive from the stored numbers: charset 238 gives windows-1250 and language 1036
  // gives "fr".
  EXPECT_EQ(XqvProjects->GetProjectCharsetAsHtml(), QStringLiteral("windows-1250"));
  EXPECT_EQ(XqvProjects->GetProjectLanguageCodeAsHtml(true), QStringLiteral("fr"));
  const TXqvProjectDateTimeFormat f2 = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  EXPECT_EQ(f2.Date, QStringLiteral("dd/mm/yyyy"));
  EXPECT_TRUE(f2.Time.isEmpty());

  // Another process holds the file: the server's message.
  const QString other = dir.file(QStringLiteral("held.xqv"));
  QFile::copy(file, other);
  XqvProjects->CloseProject();
  // Without the flock tool this part is passed over and the rest of the test goes on.
  if (xqvtest::useTool(QStringLiteral("flock"))) {
    QProcess holder;
    // The lock is taken on held.lck, the project's base name with another extension, and not on
    // the project file. The sleep keeps it held for up to 60 seconds.
    holder.start(QStringLiteral("flock"),
                 {dir.file(QStringLiteral("held.lck")), QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    // Wait until the holder has the lock (a probe that cannot take it).
    for (int i = 0; i < 200; ++i) {
      // A started process need not have the lock yet. With -n the probe fails at once if the lock
      // is taken; if it succeeds it runs "true" and lets go again. The pauses add up to 200 x 20
      // ms, so about 4 seconds plus the probes' own time.
      if (xqvtest::runProcess(QStringLiteral("flock"), {QStringLiteral("-n"), dir.file(QStringLiteral("held.lck")),
                                                        QStringLiteral("true")}).exitCode != 0)
        break;
      QThread::msleep(20);
    }
    // A try block instead of EXPECT_THROW, because the message itself is compared.
    try {
      XqvProjects->OpenProject(other, false);
      ADD_FAILURE() << "opened a held project";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("This project is already opened by another software or instance of "
                                            "Scrivane. Please close the project first."));
    }
    holder.kill();
    holder.waitForFinished();
    EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
  }

  // The direct reader reads the saved file.
  auto repo = std::make_shared<TXqvSPDataRepository>(file, QStringLiteral("projects"), QStringLiteral("idproject"), QString());
  TXqvServiceXqvSQLiteProject reader;
  // The reader works on the file through the repository, without XqvProjects, and the project is
  // closed at this point. It must find the same id and the same title as the server did.
  reader.Setup(repo);
  EXPECT_EQ(repo->GetProjectId(), id);
  EXPECT_EQ(reader.Topics().GetById(QString::fromLatin1(kXqvProjectTopicId)).caption, QStringLiteral("The Book"));
}

TEST_F(Projects, AFailedOpenLeavesNothingHalfOpen) {
  const QString file = dir.file(QStringLiteral("a.xqv"));
  XqvProjects->NewProject(file);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // A subscriber of the after-open event fails: an empty id, tables closed,
  // and the server has closed the file (it opens again at once).
  const int sub = Bus()->OnAfterProjectOpen().Add([] { throw Exception(QStringLiteral("subscriber failed")); });
  // Unlike a missing file, which throws, a failing subscriber is answered with an empty id.
  EXPECT_TRUE(XqvProjects->OpenProject(file, false).isEmpty());
  // Must come before the next open, or the handler would make that one fail as well.
  Bus()->OnAfterProjectOpen().Remove(sub);
  EXPECT_FALSE(XqvProjects->GetProjectIsOpen());
  EXPECT_TRUE(XqvProjects->GetProjectName().isEmpty());
  EXPECT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
}

TEST(ProjectFormats, DelphiAndQtPatterns) {
  // In the Delphi patterns "m" is the month, but minutes right after hours: "hh:mm" becomes
  // "HH:mm" while "dd/mm" becomes "dd/MM". "nn" is minutes in either place. Hours turn into the
  // 24-hour "HH" unless am/pm follows, and double quotes become single ones.
  struct {
    const char* delphi;
    const char* qt;
  } cases[] = {
      {"dd/mm/yyyy", "dd/MM/yyyy"},      {"hh:nn:ss", "HH:mm:ss"},   {"hh:mm", "HH:mm"},
      {"d mmmm yyyy", "d MMMM yyyy"},    {"dddd", "dddd"},           {"h:nn am/pm", "h:mm AP"},
      {"yy", "yy"},                      {"'at' hh", "'at' HH"},     {"\"week\" d", "'week' d"},
      {"zzz", "zzz"},
  };
  // Month 3 and minute 5 differ, so mixing them up changes the text, and 14 hours tells the
  // 24-hour form from the 12-hour one.
  const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9, 42));
  for (const auto& c : cases) {
    EXPECT_EQ(XqvDelphiToQtDateFormat(QString::fromLatin1(c.delphi)), QString::fromLatin1(c.qt)) << c.delphi;
    // Back and forth formats the same.
    const QString back = XqvQtToDelphiDateFormat(QString::fromLatin1(c.qt));
    // The formatted texts are compared, not the patterns, since the way back may choose another
    // spelling with the same meaning, such as "nn" or "mm" for minutes.
    EXPECT_EQ(QLocale::c().toString(when, XqvDelphiToQtDateFormat(back)), QLocale::c().toString(when, QString::fromLatin1(c.qt)))
        << c.qt << " -> " << back.toStdString();
  }
  EXPECT_EQ(XqvFormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), when, QLocale::c()), QStringLiteral("07/03/2026 14:05"));
  EXPECT_FALSE(XqvDelphiToQtDateFormat(QStringLiteral("ddddd")).isEmpty());  // the locale's short date
  EXPECT_EQ(XqvLanguageCodeOfLanguageId(1036), QStringLiteral("fr-fr"));
  EXPECT_EQ(XqvLanguageCodeOfLanguageId(1033), QStringLiteral("en-us"));
  // A language id that is not known falls back to "en-us".
  EXPECT_EQ(XqvLanguageCodeOfLanguageId(0x7FFF), QStringLiteral("en-us"));
}
