/*
 * Drives the client side of a project's life: open, create, save, copy, move, back up and delete,
 * mostly by calling the server through the data connection and then bringing local tables, flags
 * and events into line. The project id from the server is the key for what follows: it finds the
 * project's row, from which author, language and the like are read, while the title lives in the
 * topics table. The language in turn selects a locale, which supplies default date and time
 * patterns. Those patterns are kept in Delphi notation and translated to Qt notation when a date
 * is formatted.
 */
#include "u_Cli_Func_Projects.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>


#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Topics.h"

// These start out null. The settings and date format code below goes through XqvProjects for the
// project id, so it tests that pointer first and falls back to defaults or does nothing.
TXqvProjects* XqvProjects = nullptr;
TXqvProjectsEx* XqvProjectsEx = nullptr;
TXqvProjectsMeta* XqvProjectsMeta = nullptr;
TXqvProjectsMetaEx* XqvProjectsMetaEx = nullptr;

namespace {

// Used where the work cannot go on without a connection: the caller gets an exception, not a null
// pointer. Methods that must also work without one, such as closing, test modDataConnection
// themselves.
TmodDataConnection& Module() {
  if (!modDataConnection) throw Exception(QStringLiteral("The data connection does not exist"));
  return *modDataConnection;
}

// Clears a flag on every way out.
struct FlagScope {
  // A reference, so the flag must outlive the scope. Scopes on the same flag do not count: the
  // inner one would clear it while the outer one is still running.
  bool& Flag;
  explicit FlagScope(bool& f) : Flag(f) { Flag = true; }
  ~FlagScope() { Flag = false; }
};

std::shared_ptr<IXqvServiceDebugLogging> Log() {
  return xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>();
}

// Locates the project topic on a cursor of its own over the topics table.
std::unique_ptr<TXqvMemDataTable> ProjectTopicCursor() {
  // The clone keeps Locate from moving the shared table's current row under other code. Null means
  // no connection, a closed table or no project topic, and callers have to test for it.
  if (!modDataConnection) return nullptr;
  TXqvMemDataTable* topics = modDataConnection->DoGetTable_API(QStringLiteral("topics"));
  if (!topics || !topics->Active()) return nullptr;
  auto c = topics->Clone();
  if (!c->Locate(QStringLiteral("idtopics"), {QString::fromLatin1(kXqvProjectTopicId)})) return nullptr;
  return c;
}

}  // namespace

// --- state --------------------------------------------------------------------------

TXqvProjects::TXqvProjects(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {
  // Resolved once, at construction. If no event service is registered by then, Raise does nothing
  // for this object and the rest still works.
  FSvcEvents = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
}

// Takes a pointer to the member function that returns the event, so that the null test on the
// service stands in one place for all life cycle events.
void TXqvProjects::Raise(TXqvEvent<>& (IXqvCliServiceEvents::*aEvent)()) {
  if (FSvcEvents) ((*FSvcEvents).*aEvent)().Invoke();
}

bool TXqvProjects::GetProjectIsOpen() {
  return modDataConnection && modDataConnection->DoGetTable_UI(QStringLiteral("topics"))->Active();
}

// Ignored while a project is opening, so that filling the tables does not mark it as changed, and
// ignored when no project is open. Code that resets the flag around closing or opening therefore
// writes FProjectModified directly. The event is raised even if the value stays the same.
void TXqvProjects::SetProjectModified(bool IsModified) {
  if (!GetProjectIsOpen() || FProjectOpening) return;
  FProjectModified = IsModified;
  Raise(&IXqvCliServiceEvents::OnProjectModificationChanged);
}

// Subscribers hear about real changes only. Since closing empties the name, opening the same
// project again raises the event twice: once for the empty name and once for the new one.
void TXqvProjects::SetProjectName(const QString& aName) {
  if (aName == FProjectName) return;
  FProjectName = aName;
  Raise(&IXqvCliServiceEvents::OnProjectNameChanged);
}

// --- life cycle ---------------------------------------------------------------------

void TXqvProjects::CloseOnServer() {
  try {
    // A failure here is logged and swallowed: the local side still has to be reset when the server
    // cannot be reached or refuses.
    if (modDataConnection && modDataConnection->IsConnected()) modDataConnection->ServiceXqv5().CloseProject();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.CloseProject()"));
  }
}

void TXqvProjects::CloseProject() { LocalClose(true); }

// Shared by CloseProject, which tells the server, and MoveProject, which does not. FProjectId is
// left as it is; OpenProject and NewProject clear it themselves.
void TXqvProjects::LocalClose(bool doAskServer) {
  FlagScope closing(FProjectClosing);
  Raise(&IXqvCliServiceEvents::OnBeforeProjectClose);
  // Declared after the closing flag, so it is destroyed first: subscribers to the after event
  // still see FProjectClosing set. If a subscriber to the before event throws, this object does
  // not exist yet and the after event is not raised.
  struct After {
    TXqvProjects* p;
    ~After() {
      // Raised on every way out; a failing subscriber is logged, since it
      // must not replace the failure that may be on its way.
      try {
        // The catch is needed because destructors are noexcept by default: an exception leaving
        // this one would end the program.
        p->Raise(&IXqvCliServiceEvents::OnAfterProjectClose);
      } catch (...) {
        p->LogFailure(QStringLiteral("TXqvProjects.CloseProject()"));
      }
    }
  } after{this};
  if (modDataConnection) {
    modDataConnection->ActivateTables(false);
    modDataConnection->ForceDataControlsDeactivation(kXqvAllDataCtrlGroups);
  }
  // An empty name means nothing was opened under a name, so there is nothing to close on the
  // server. The test must come before SetProjectName empties the name.
  if (doAskServer && !FProjectName.isEmpty()) CloseOnServer();
  SetProjectName(QString());
  FProjectModified = false;
  FProjectNeverSaved = true;
  // Entries may be empty functions, and calling an empty std::function would throw, hence the
  // test.
  for (const auto& cancel : CancelUpdates)
    if (cancel) cancel();
}

void TXqvProjects::RollBackOpen() {
  // Never half-open: the client tables close and the server closes the
  // project it opened for us.
  try {
    // Has its own try so that a failure while closing tables cannot keep the server from being
    // told.
    if (modDataConnection) {
      modDataConnection->ActivateTables(false);
      modDataConnection->ForceDataControlsDeactivation(kXqvAllDataCtrlGroups);
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.OpenProject()"));
  }
  // Called without the test on FProjectName that LocalClose makes, because an open can fail before
  // the name has been set although the server already holds the project.
  CloseOnServer();
  SetProjectName(QString());
  FProjectModified = false;
  FProjectNeverSaved = true;
  FProjectId.clear();
}

// Fails in two ways. An exception from the server call is passed on to the caller. Once the server
// has opened the project, a local failure is logged, rolled back and reported only by an empty id,
// so callers must check the result as well as catch.
QString TXqvProjects::OpenProject(const QString& aProjectName, bool doApplyMigrations) {
  FlagScope opening(FProjectOpening);
  FProjectId.clear();
  Raise(&IXqvCliServiceEvents::OnBeforeProjectOpen);
  CloseProject();
  try {
    FProjectId = Module().ServiceXqv5().OpenProject(aProjectName, doApplyMigrations);
  } catch (...) {
    FProjectId.clear();
    throw;
  }
  // An empty id without an exception means the server did not open the project. The previous
  // project is closed by now, so none is open.
  if (FProjectId.isEmpty()) return FProjectId;
  try {
    // Only names that exist as files on this machine enter the recent list; other names are
    // skipped without an error. AddToRecentLists is optional and may be unset.
    if (QFileInfo::exists(aProjectName) && AddToRecentLists) AddToRecentLists(aProjectName);
    Module().ActivateTables(true);
    // Set after the tables are active, so subscribers to the name change can already read project
    // data. The flags are written directly because SetProjectModified does nothing while
    // FProjectOpening is set.
    SetProjectName(aProjectName);
    FProjectModified = false;
    FProjectNeverSaved = false;
    Module().ForceDataControlsActivation(kXqvAllDataCtrlGroups);
    Raise(&IXqvCliServiceEvents::OnAfterProjectOpen);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.OpenProject(\"%s\", %s)"),
               {aProjectName, doApplyMigrations ? QStringLiteral("True") : QStringLiteral("False")});
    RollBackOpen();
  }
  return FProjectId;
}

// Works like OpenProject, but a local failure is thrown again after the rollback, and the project
// counts as never saved until SaveProject has run.
QString TXqvProjects::NewProject(const QString& aProjectName) {
  FlagScope creating(FProjectCreating);
  FProjectId.clear();
  Raise(&IXqvCliServiceEvents::OnBeforeProjectNew);
  CloseProject();
  FProjectId = Module().ServiceXqv5().NewProject(aProjectName);
  if (!FProjectId.isEmpty()) {
    try {
      SetProjectName(aProjectName);
      FProjectNeverSaved = true;
      Module().ActivateTables(true);
      Module().ForceDataControlsActivation(kXqvAllDataCtrlGroups);
    } catch (...) {
      RollBackOpen();
      throw;
    }
    // Stands outside the try: an exception from a subscriber reaches the caller, but the new
    // project stays open.
    Raise(&IXqvCliServiceEvents::OnAfterProjectNew);
  }
  return FProjectId;
}

void TXqvProjects::SaveProject() {
  FlagScope saving(FProjectSaving);
  Raise(&IXqvCliServiceEvents::OnBeforeProjectSave);
  // If this throws, the lines below are skipped: the project stays marked as modified and the
  // after event is not raised. The saving flag is still cleared by its scope.
  Module().ApplyUpdates();
  if (QFileInfo::exists(FProjectName) && AddToRecentLists) AddToRecentLists(FProjectName);
  FProjectNeverSaved = false;
  SetProjectModified(false);
  Raise(&IXqvCliServiceEvents::OnAfterProjectSave);
}

// With OpenNewOne false the client state is untouched and the current project stays the current
// one. With true, and only if the server succeeds, the client takes over the new name and counts
// as saved and unmodified.
bool TXqvProjects::CopyProject(const QString& aNewProjectName, bool OpenNewOne) {
  const bool ok = Module().ServiceXqv5().CopyProject(aNewProjectName, OpenNewOne);
  if (ok && OpenNewOne) {
    SetProjectName(aNewProjectName);
    SetProjectModified(false);
    FProjectNeverSaved = false;
  }
  return ok;
}

bool TXqvProjects::MoveProject(const QString& aNewProjectName) {
  // The server's move closes the project it has open for us itself.
  LocalClose(false);
  const bool ok = Module().ServiceXqv5().MoveProject(aNewProjectName);
  if (ok) {
    SetProjectName(aNewProjectName);
    FProjectNeverSaved = false;
  }
  return ok;
}

bool TXqvProjects::DeleteProject() {
  // Copied first, because CloseProject empties FProjectName and the server needs the name
  // afterwards.
  const QString name = FProjectName;
  CloseProject();
  const bool ok = Module().ServiceXqv5().DeleteProject(name);
  if (ok) {
    FProjectModified = false;
    FProjectNeverSaved = false;
  }
  return ok;
}

// Logs the failure together with the argument and passes it on, so the caller still has to handle
// it. The vacuum, lock and unlock calls below follow the same pattern.
bool TXqvProjects::BackupProject(const QString& aBackupLocation) {
  try {
    return Module().ServiceXqv5().BackupProject(aBackupLocation);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.BackupProject(\"%s\")"), {aBackupLocation});
    throw;
  }
}

bool TXqvProjects::VacuumProject() {
  try {
    return Module().ServiceXqv5().VacuumProject();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.VacuumProject"));
    throw;
  }
}

bool TXqvProjects::LockResource(XqvResourceType aResourceType, const QString& aResourceId, bool doForceLock) {
  try {
    return Module().ServiceXqv5().LockResource(aResourceType, aResourceId, doForceLock);
  } catch (...) {
    // The resource type goes into the log as the fixed word RESOURCE_TYPE, not as its value; only
    // the id and the force flag, written as -1 or 0, are filled in.
    LogFailure(QStringLiteral("TXqvProjects.LockResource(RESOURCE_TYPE, \"%s\", %s)"),
               {aResourceId, doForceLock ? QStringLiteral("-1") : QStringLiteral("0")});
    throw;
  }
}

void TXqvProjects::UnlockResource(XqvResourceType aResourceType, const QString& aResourceId) {
  try {
    Module().ServiceXqv5().UnlockResource(aResourceType, aResourceId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.UnlockResource(RESOURCE_TYPE, \"%s\")"), {aResourceId});
    throw;
  }
}

// --- the project row ----------------------------------------------------------------

bool TXqvProjects::LocateProjectRow() {
  return FDataTable && FDataTable->Active() && !FProjectId.isEmpty() &&
         FDataTable->Locate(QStringLiteral("idproject"), {FProjectId});
}

// An invalid QVariant stands for "no row". TextOf turns it into an empty string and IntOf into the
// given default, just as they do for a null field.
QVariant TXqvProjects::RowValue(const char* aField) {
  if (!LocateProjectRow()) return QVariant();
  return FDataTable->Value(QString::fromLatin1(aField));
}

// Without a project row the value is dropped silently, so the property setters below report
// nothing when no project is open.
void TXqvProjects::SetRowValue(const char* aField, const QVariant& aValue) {
  if (!LocateProjectRow()) return;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { FDataTable->SetValue(QString::fromLatin1(aField), aValue); });
}

namespace {
QString TextOf(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }
int IntOf(const QVariant& v, int aDefault) { return v.isNull() || !v.isValid() ? aDefault : v.toInt(); }
}  // namespace

QString TXqvProjects::GetProjectAuthor() { return TextOf(RowValue("author")); }
QString TXqvProjects::GetProjectSummary() { return TextOf(RowValue("summary")); }
QString TXqvProjects::GetProjectCopyright() { return TextOf(RowValue("copyright")); }
QString TXqvProjects::GetProjectComment() { return TextOf(RowValue("comment")); }
QString TXqvProjects::GetProjectVersion() { return TextOf(RowValue("version")); }
QString TXqvProjects::GetProjectDefaultTopic() { return TextOf(RowValue("iddefaulttopic")); }
int TXqvProjects::GetProjectLanguage() {
  // 1033 is used both when there is no row and when the field is null, and the settings record and
  // date formats below use the same default.
  if (!LocateProjectRow()) return 1033;
  return IntOf(FDataTable->Value(QStringLiteral("language")), 1033);
}
int TXqvProjects::GetProjectCharset() { return IntOf(RowValue("charset"), 0); }
void TXqvProjects::SetProjectAuthor(const QString& anAuthor) { SetRowValue("author", anAuthor); }
void TXqvProjects::SetProjectSummary(const QString& aSummary) { SetRowValue("summary", aSummary); }
void TXqvProjects::SetProjectCopyright(const QString& aCopyrightValue) { SetRowValue("copyright", aCopyrightValue); }
void TXqvProjects::SetProjectComment(const QString& aComment) { SetRowValue("comment", aComment); }
void TXqvProjects::SetProjectVersion(const QString& aProjectVersion) { SetRowValue("version", aProjectVersion); }
void TXqvProjects::SetProjectLanguage(int aLanguage) { SetRowValue("language", aLanguage); }
void TXqvProjects::SetProjectCharset(int aCharSet) { SetRowValue("charset", aCharSet); }
void TXqvProjects::SetProjectDefaultTopic(const QString& aDefaultTopic) {
  try {
    SetRowValue("iddefaulttopic", aDefaultTopic);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvProjects.SetProjectDefaultTopic(\"%s\")"), {aDefaultTopic});
    throw;
  }
}

QString TXqvProjects::GetProjectTitle() {
  const auto c = ProjectTopicCursor();
  return c ? c->AsString(QStringLiteral("caption")) : QString();
}

// Does nothing if the topics object or the project topic is missing, in line with the other
// setters.
void TXqvProjects::SetProjectTitle(const QString& aProjectTitle) {
  // The title is the project topic's caption: the topics' own setter keeps
  // its help id in step like any other caption's.
  if (!XqvTopics || !ProjectTopicCursor()) return;
  XqvTopics->SetTopicCaption(QString::fromLatin1(kXqvProjectTopicId), aProjectTitle);
}

QString TXqvProjects::GetProjectLanguageCode() { return XqvLanguageCodeOfLanguageId(GetProjectLanguage()); }

QString TXqvProjects::GetProjectLanguageCodeAsHtml(bool ShortFormat) {
  const QString code = GetProjectLanguageCode();
  // The short form is the part before the first hyphen: "en-us" gives "en". A code without a
  // hyphen comes back whole.
  return ShortFormat ? code.section(QLatin1Char('-'), 0, 0) : code;
}

QString TXqvProjects::GetProjectCharsetAsHtml() {
  const int charset = GetProjectCharset();
  for (const TXqvCharsetInfo& c : CharsetTable)
    if (c.Charset == charset) return QString::fromLatin1(c.WebName);
  // Reached for a charset number that the table does not list.
  return QStringLiteral("windows-1252");
}

QString TXqvProjects::GetProjectCssContent() {
  // The project styles' CSS exists while an HTML-family generation runs.
  if (auto* html = XqvGeneratorAs<IXqvGenerator_ScriptHtml>()) return html->GetHtmlPiece(QStringLiteral("_Style"));
  // The message is wrapped as a CSS comment, so a page that embeds the result still has a valid
  // style sheet.
  return QStringLiteral("/* %1 */").arg(XqvTr(
      "This HTML content is not available yet: it is only available when generating an HTML related documentation."));
}

// --- settings record ----------------------------------------------------------------

TXqvProjectSettings TXqvProjectsEx::GetProjectSettings() {
  // Returned with its default values if no project row can be found, so the caller cannot tell
  // that case from an error.
  TXqvProjectSettings s;
  if (!XqvProjects || !FDataTable || !FDataTable->Active() ||
      !FDataTable->Locate(QStringLiteral("idproject"), {XqvProjects->GetProjectId()}))
    return s;
  const TXqvMemDataTable& t = *FDataTable;
  s.Author = t.AsString(QStringLiteral("author"));
  s.DefaultTopic = t.AsString(QStringLiteral("iddefaulttopic"));
  s.Version = t.AsString(QStringLiteral("version"));
  s.Copyright = t.AsString(QStringLiteral("copyright"));
  s.Summary = t.AsString(QStringLiteral("summary"));
  s.Comment = t.AsString(QStringLiteral("comment"));
  s.Language = IntOf(t.Value(QStringLiteral("language")), 1033);
  s.Charset = IntOf(t.Value(QStringLiteral("charset")), 0);
  // Not a field of the project row: it is read from the project topic's caption.
  s.Title = XqvProjects->GetProjectTitle();
  return s;
}

void TXqvProjectsEx::SetProjectSettings(const TXqvProjectSettings& aProjectSettings) {
  if (!XqvProjects || !FDataTable || !FDataTable->Active() ||
      !FDataTable->Locate(QStringLiteral("idproject"), {XqvProjects->GetProjectId()}))
    return;
  TXqvMemDataTable& t = *FDataTable;
  try {
    // The eight row fields go into one edit and are posted together. The title follows after the
    // post because it is written to the topics table.
    t.Edit();
    t.SetValue(QStringLiteral("author"), aProjectSettings.Author);
    t.SetValue(QStringLiteral("iddefaulttopic"), aProjectSettings.DefaultTopic);
    t.SetValue(QStringLiteral("version"), aProjectSettings.Version);
    t.SetValue(QStringLiteral("copyright"), aProjectSettings.Copyright);
    t.SetValue(QStringLiteral("summary"), aProjectSettings.Summary);
    t.SetValue(QStringLiteral("comment"), aProjectSettings.Comment);
    t.SetValue(QStringLiteral("language"), aProjectSettings.Language);
    t.SetValue(QStringLiteral("charset"), aProjectSettings.Charset);
    t.Post();
    XqvProjects->SetProjectTitle(aProjectSettings.Title);
  } catch (...) {
    t.Cancel();
    throw;
  }
}

// --- date and time formats ----------------------------------------------------------

namespace {

// Tokens of the run-time library's pattern language, read longest first.
struct DelphiToken {
  // ShortDate to DateTimeC stand for whole patterns that depend on the locale and are expanded
  // later; the others map to one piece of Qt pattern. Count is the number of letters to write, and
  // Text is used by Literal only.
  enum Kind { Literal, Day, Month, Year, Hour, Minute, Second, Milli, AmPm, ShortDate, LongDate, ShortTime, LongTime,
              DateTimeC };
  DelphiToken(Kind aKind, int aCount = 0, QString aText = {}) : K(aKind), Count(aCount), Text(std::move(aText)) {}
  Kind K;
  int Count;
  QString Text;
};

// Splits a pattern into tokens without regard to upper or lower case. For example, dd "of" mmmm
// gives Day 2, the literal " of " and Month 4: lit joins neighbouring literal pieces, here the two
// spaces and the quoted word.
QList<DelphiToken> TokenizeDelphi(const QString& p) {
  QList<DelphiToken> out;
  auto lit = [&](const QString& s) {
    if (!out.isEmpty() && out.last().K == DelphiToken::Literal) out.last().Text += s;
    else out << DelphiToken{DelphiToken::Literal, 0, s};
  };
  int i = 0;
  const int n = p.size();
  // Counts equal letters from i on without moving i. It compares lowered text, so the argument
  // must be lower case.
  auto run = [&](QChar c) {
    int k = 0;
    while (i + k < n && p[i + k].toLower() == c) ++k;
    return k;
  };
  bool lastWasHour = false;
  while (i < n) {
    const QChar c = p[i];
    const QChar lc = c.toLower();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // A quote that is never closed takes the rest of the pattern as literal text. Either quote
      // character may enclose the other.
      const int end = p.indexOf(c, i + 1);
      lit(p.mid(i + 1, (end < 0 ? n : end) - i - 1));
      i = end < 0 ? n : end + 1;
      continue;
    }
    // These must be tested before the switch, which would otherwise take the "a" as literal text
    // and the "m" as a month.
    if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) { out << DelphiToken{DelphiToken::AmPm}; i += 5; continue; }
    if (p.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) { out << DelphiToken{DelphiToken::AmPm}; i += 4; continue; }
    if (p.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) { out << DelphiToken{DelphiToken::AmPm}; i += 3; continue; }
    int k;
    switch (lc.unicode()) {
      case 'd':
        k = run(QLatin1Char('d'));
        // Up to four letters are a day; exactly five mean the locale's short date and six or more
        // its long date.
        if (k >= 6) out << DelphiToken{DelphiToken::LongDate};
        else if (k == 5) out << DelphiToken{DelphiToken::ShortDate};
        else out << DelphiToken{DelphiToken::Day, k};
        i += k; lastWasHour = false; continue;
      case 'm':
        // In "hh:mm" the colon leaves lastWasHour set, so "mm" is read as minutes. In "dd.mm" it
        // is the month, and so is a run of three or more even after an hour.
        k = run(QLatin1Char('m'));
        // "m" right after an hour is the minute.
        out << DelphiToken{lastWasHour && k <= 2 ? DelphiToken::Minute : DelphiToken::Month, qMin(k, 4)};
        i += k; lastWasHour = false; continue;
      case 'y':
        k = run(QLatin1Char('y'));
        // Qt knows only two and four digit years, so "y" becomes 2 and "yyy" becomes 4.
        out << DelphiToken{DelphiToken::Year, k <= 2 ? 2 : 4};
        i += k; lastWasHour = false; continue;
      case 'h':
        k = run(QLatin1Char('h'));
        out << DelphiToken{DelphiToken::Hour, qMin(k, 2)};
        i += k; lastWasHour = true; continue;
      case 'n':
        k = run(QLatin1Char('n'));
        out << DelphiToken{DelphiToken::Minute, qMin(k, 2)};
        i += k; lastWasHour = false; continue;
      case 's':
        k = run(QLatin1Char('s'));
        out << DelphiToken{DelphiToken::Second, qMin(k, 2)};
        i += k; lastWasHour = false; continue;
      case 'z':
        k = run(QLatin1Char('z'));
        out << DelphiToken{DelphiToken::Milli, k >= 3 ? 3 : 1};
        i += k; lastWasHour = false; continue;
      case 't':
        k = run(QLatin1Char('t'));
        out << DelphiToken{k >= 2 ? DelphiToken::LongTime : DelphiToken::ShortTime};
        i += k; lastWasHour = false; continue;
      case 'c':
        out << DelphiToken{DelphiToken::DateTimeC};
        ++i; continue;
      default:
        lit(QString(c));
        // Separators between an hour and "mm" keep the minute reading.
        if (c.isLetter()) lastWasHour = false;
        ++i;
        continue;
    }
  }
  return out;
}

// Qt would read letters in literal text as format codes, so runs of letters are put in single
// quotes, while digits, spaces and punctuation go out bare. " of " becomes " 'of' ".
QString QtQuote(const QString& aText) {
  QString out;
  QString pending;
  auto flush = [&] {
    if (pending.isEmpty()) return;
    out += QLatin1Char('\'') + pending + QLatin1Char('\'');
    pending.clear();
  };
  for (const QChar c : aText) {
    if (c == QLatin1Char('\'')) { flush(); out += QStringLiteral("''"); }
    else if (c.isLetter()) pending += c;
    else { flush(); out += c; }
  }
  flush();
  return out;
}

QString DelphiToQt(const QString& aPattern, const QLocale& aLocale, int aDepth);

QString LocaleDelphi(const QLocale& l, bool aDate, QLocale::FormatType aType) {
  return XqvQtToDelphiDateFormat(aDate ? l.dateFormat(aType) : l.timeFormat(aType));
}

QString DelphiToQt(const QString& aPattern, const QLocale& aLocale, int aDepth) {
  const QList<DelphiToken> tokens = TokenizeDelphi(aPattern);
  bool ampm = false;
  // Needs a pass of its own, because the marker usually follows the hour it affects. "hh:nn am/pm"
  // becomes "hh:mm AP" with a 12-hour clock, "hh:nn" becomes "HH:mm" with a 24-hour one.
  for (const DelphiToken& t : tokens) ampm |= t.K == DelphiToken::AmPm;
  QString out;
  auto expand = [&](bool date, QLocale::FormatType type) {
    // Locale patterns are run through this same function. The depth bounds the recursion: at depth
    // 2 a whole-pattern token adds nothing.
    if (aDepth < 2) out += DelphiToQt(LocaleDelphi(aLocale, date, type), aLocale, aDepth + 1);
  };
  for (const DelphiToken& t : tokens) {
    switch (t.K) {
      case DelphiToken::Literal: out += QtQuote(t.Text); break;
      case DelphiToken::Day: out += QString(t.Count, QLatin1Char('d')); break;
      // Upper case matters here: in Qt "M" is the month and "m" the minute.
      case DelphiToken::Month: out += QString(t.Count, QLatin1Char('M')); break;
      case DelphiToken::Year: out += QString(t.Count, QLatin1Char('y')); break;
      case DelphiToken::Hour: out += QString(t.Count, ampm ? QLatin1Char('h') : QLatin1Char('H')); break;
      case DelphiToken::Minute: out += QString(t.Count, QLatin1Char('m')); break;
      case DelphiToken::Second: out += QString(t.Count, QLatin1Char('s')); break;
      case DelphiToken::Milli: out += t.Count == 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
      case DelphiToken::AmPm: out += QStringLiteral("AP"); break;
      case DelphiToken::ShortDate: expand(true, QLocale::ShortFormat); break;
      case DelphiToken::LongDate: expand(true, QLocale::LongFormat); break;
      case DelphiToken::ShortTime: expand(false, QLocale::ShortFormat); break;
      case DelphiToken::LongTime: expand(false, QLocale::LongFormat); break;
      case DelphiToken::DateTimeC:
        expand(true, QLocale::ShortFormat);
        out += QLatin1Char(' ');
        expand(false, QLocale::LongFormat);
        break;
    }
  }
  return out;
}

}  // namespace

// Has no locale argument, so tokens such as "ddddd" expand to the patterns of the C locale.
// XqvFormatDateTime uses the caller's locale instead.
QString XqvDelphiToQtDateFormat(const QString& aPattern) { return DelphiToQt(aPattern, QLocale::c(), 0); }

// The opposite direction, used for the patterns that QLocale supplies. "d 'de' MMMM" becomes d
// "de" mmmm, and "h:mm AP" becomes h":"nn ampm. Literal text is gathered in one buffer and written
// in double quotes before the next code.
QString XqvQtToDelphiDateFormat(const QString& aPattern) {
  QString out;
  const int n = aPattern.size();
  int i = 0;
  auto run = [&](QChar c) {
    int k = 0;
    while (i + k < n && aPattern[i + k] == c) ++k;
    return k;
  };
  QString literal;
  auto flush = [&] {
    if (literal.isEmpty()) return;
    out += QLatin1Char('"') + literal + QLatin1Char('"');
    literal.clear();
  };
  while (i < n) {
    const QChar c = aPattern[i];
    if (c == QLatin1Char('\'')) {
      // Two single quotes stand for one apostrophe, both outside quoted text, as here, and inside
      // it, as in the loop below.
      if (i + 1 < n && aPattern[i + 1] == QLatin1Char('\'')) { literal += QLatin1Char('\''); i += 2; continue; }
      int j = i + 1;
      while (j < n) {
        if (aPattern[j] == QLatin1Char('\'')) {
          if (j + 1 < n && aPattern[j + 1] == QLatin1Char('\'')) { literal += QLatin1Char('\''); j += 2; continue; }
          break;
        }
        literal += aPattern[j++];
      }
      i = j + 1;
      continue;
    }
    int k;
    switch (c.unicode()) {
      // At most four letters are written, since five or more would mean a whole date in Delphi
      // notation, but i skips the entire run.
      case 'd': flush(); k = qMin(run(c), 4); out += QString(k, QLatin1Char('d')); i += run(c); continue;
      case 'M': flush(); k = qMin(run(c), 4); out += QString(k, QLatin1Char('m')); i += run(c); continue;
      case 'y': flush(); k = run(c); out += k <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); i += k; continue;
      // Both Qt hour letters become "h"; on the way back, the presence of an am/pm marker decides
      // between them.
      case 'h': case 'H': flush(); k = run(c); out += k >= 2 ? QStringLiteral("hh") : QStringLiteral("h"); i += k; continue;
      // Minutes are written as "n", which cannot be mistaken for a month whatever stands before
      // it.
      case 'm': flush(); k = run(c); out += k >= 2 ? QStringLiteral("nn") : QStringLiteral("n"); i += k; continue;
      case 's': flush(); k = run(c); out += k >= 2 ? QStringLiteral("ss") : QStringLiteral("s"); i += k; continue;
      case 'z': flush(); k = run(c); out += k >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); i += k; continue;
      case 'A': case 'a':
        flush();
        out += QStringLiteral("ampm");
        // Skips two characters for "AP" or "ap" and one for a lone "A" or "a".
        i += (i + 1 < n && (aPattern[i + 1] == QLatin1Char('P') || aPattern[i + 1] == QLatin1Char('p'))) ? 2 : 1;
        continue;
      case 't': flush(); i += run(c); continue;  // time zones have no counterpart
      default:
        // Delphi replaces a bare "/" or ":" with its configured separator. Quoting them keeps the
        // character that the locale's pattern contains.
        if (c.isLetter()) literal += c;
        else if (c == QLatin1Char('/') || c == QLatin1Char(':')) { flush(); out += c == QLatin1Char('/') ? QStringLiteral("\"/\"") : QStringLiteral("\":\""); }
        else { flush(); out += c; }
        ++i;
    }
  }
  flush();
  return out;
}

QString XqvFormatDateTime(const QString& aDelphiPattern, const QDateTime& aValue, const QLocale& aLocale) {
  // The locale serves twice: it expands whole-pattern tokens and supplies the names of days and
  // months.
  return aLocale.toString(aValue, DelphiToQt(aDelphiPattern, aLocale, 0));
}

namespace {
const QHash<int, QLocale>& LocalesById() {
  // Built on first use and kept, since it walks through all of Qt's locales.
  static const QHash<int, QLocale> map = [] {
    QHash<int, QLocale> m;
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
      const QString name = l.name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
      const TXqvLocaleInfo info = FindLocaleInfo(name);
      // A locale counts only if the lookup returns exactly the name asked for, so an entry found
      // under another name is not filed under the wrong id. The first locale for an id wins.
      if (info.Lcid != 0 && info.Name == name && !m.contains(info.Lcid)) m.insert(info.Lcid, l);
    }
    return m;
  }();
  return map;
}
}  // namespace

// An unknown id gives the C locale here but "en-us" in the function below, so the two results need
// not describe the same language.
QLocale XqvLocaleOfLanguageId(int aLanguageId) { return LocalesById().value(aLanguageId, QLocale::c()); }

QString XqvLanguageCodeOfLanguageId(int aLanguageId) {
  const auto& m = LocalesById();
  const auto it = m.constFind(aLanguageId);
  if (it == m.constEnd()) return QStringLiteral("en-us");
  return it.value().name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
}

TXqvProjectDateTimeFormat XqvDefaultProjectDateTimeFormat(const QLocale& aLocale) {
  const QString shortDate = LocaleDelphi(aLocale, true, QLocale::ShortFormat);
  const QString shortTime = LocaleDelphi(aLocale, false, QLocale::ShortFormat);
  TXqvProjectDateTimeFormat f;
  f.CurrentDateTime = shortDate + QLatin1Char(' ') + shortTime;
  f.Date = shortDate;
  f.DateLong = LocaleDelphi(aLocale, true, QLocale::LongFormat);
  f.Day = QStringLiteral("dd");
  f.DayLong = QStringLiteral("dddd");
  // Without an hour before it, "mm" on its own is read as the month.
  f.Month = QStringLiteral("mm");
  f.MonthLong = QStringLiteral("mmmm");
  f.Time = shortTime;
  f.TimeLong = LocaleDelphi(aLocale, false, QLocale::LongFormat);
  f.Year = QStringLiteral("yy");
  f.YearLong = QStringLiteral("yyyy");
  return f;
}

TXqvProjectDateTimeFormat TXqvProjectsMetaEx::GetProjectDateTimeFormat() {
  const QString id = XqvProjects ? XqvProjects->GetProjectId() : QString();
  TXqvProjectDateTimeFormat f =
      XqvDefaultProjectDateTimeFormat(XqvLocaleOfLanguageId(XqvProjects ? XqvProjects->GetProjectLanguage() : 1033));
  auto get = [&](const char* key, QString& aValue) {
    // aValue holds the locale's default on entry and is passed along with the lookup, then
    // replaced by its result.
    aValue = GetItemMetaStringValue(id, QString::fromLatin1(key), aValue);
  };
  get("CurrentDateTime", f.CurrentDateTime);
  get("Date", f.Date);
  get("DateLong", f.DateLong);
  get("Day", f.Day);
  get("DayLong", f.DayLong);
  get("Month", f.Month);
  get("MonthLong", f.MonthLong);
  get("Time", f.Time);
  get("TimeLong", f.TimeLong);
  get("Year", f.Year);
  get("YearLong", f.YearLong);
  return f;
}

void TXqvProjectsMetaEx::SetProjectDateTimeFormat(const TXqvProjectDateTimeFormat& f) {
  const QString id = XqvProjects ? XqvProjects->GetProjectId() : QString();
  // The keys must match those in GetProjectDateTimeFormat letter for letter. All eleven values are
  // written, including those equal to the locale's defaults.
  const std::pair<const char*, const QString*> fields[] = {
      {"CurrentDateTime", &f.CurrentDateTime}, {"Date", &f.Date}, {"DateLong", &f.DateLong}, {"Day", &f.Day},
      {"DayLong", &f.DayLong}, {"Month", &f.Month}, {"MonthLong", &f.MonthLong}, {"Time", &f.Time},
      {"TimeLong", &f.TimeLong}, {"Year", &f.Year}, {"YearLong", &f.YearLong}};
  for (const auto& [key, value] : fields) SetItemMetaStringValue(id, QString::fromLatin1(key), *value);
}

// --- server routines ----------------------------------------------------------------

bool TXqvCliFuncServer::DeleteProject(const QString& aProjectName) {
  try {
    return Module().ServiceXqv5().DeleteProject(aProjectName);
  } catch (...) {
    // TryResolve may find no logging service, so the pointer is tested; the exception is passed on
    // either way.
    if (auto log = Log()) log->LogException(QStringLiteral("TXqvCliFuncServer.DeleteProject"));
    throw;
  }
}

AXqvProjectInfo TXqvCliFuncServer::ListProjects() {
  try {
    return Module().ServiceProjects().ListProjects();
  } catch (...) {
    if (auto log = Log()) log->LogException(QStringLiteral("TXqvCliFuncServer.ListProjects"));
    throw;
  }
}

QString TXqvCliFuncServer::GetTableOfContentsAsIndentedString(const QString& aProjectPath) {
  // Failures go straight to the caller without a log entry, unlike in the two routines above.
  return Module().ServiceProjects().GetTableOfContentsAsIndentedString(aProjectPath);
}


// Reflection of the two records (scripts read and write them field by field).
const TXqvRttiType& TXqvProjectSettings::StaticRtti() {
  using T = TXqvProjectSettings;
  // The description is built once, on the first call. Scripts find fields by these strings and not
  // by the C++ member names, so changing a string breaks scripts that use it.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Projects.TXqvProjectSettings"))
                                     .Field(QStringLiteral("Title"), &T::Title)
                                     .Field(QStringLiteral("Author"), &T::Author)
                                     .Field(QStringLiteral("DefaultTopic"), &T::DefaultTopic)
                                     .Field(QStringLiteral("Version"), &T::Version)
                                     .Field(QStringLiteral("Copyright"), &T::Copyright)
                                     .Field(QStringLiteral("Summary"), &T::Summary)
                                     .Field(QStringLiteral("Comment"), &T::Comment)
                                     .Field(QStringLiteral("Language"), &T::Language)
                                     .Field(QStringLiteral("Charset"), &T::Charset)
                                     .Build();
  return t;
}

const TXqvRttiType& TXqvProjectDateTimeFormat::StaticRtti() {
  using T = TXqvProjectDateTimeFormat;
  // A field added to the record is visible to scripts only if it is listed here, and is stored
  // with the project only if the metadata getter and setter above name it too.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Projects.TXqvProjectDateTimeFormat"))
                                     .Field(QStringLiteral("CurrentDateTime"), &T::CurrentDateTime)
                                     .Field(QStringLiteral("Date"), &T::Date)
                                     .Field(QStringLiteral("DateLong"), &T::DateLong)
                                     .Field(QStringLiteral("Day"), &T::Day)
                                     .Field(QStringLiteral("DayLong"), &T::DayLong)
                                     .Field(QStringLiteral("Month"), &T::Month)
                                     .Field(QStringLiteral("MonthLong"), &T::MonthLong)
                                     .Field(QStringLiteral("Time"), &T::Time)
                                     .Field(QStringLiteral("TimeLong"), &T::TimeLong)
                                     .Field(QStringLiteral("Year"), &T::Year)
                                     .Field(QStringLiteral("YearLong"), &T::YearLong)
                                     .Build();
  return t;
}
