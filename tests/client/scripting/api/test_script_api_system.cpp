// The unit XqvSystem through a real host: one golden script per class
// (system/<name>.pas against system/<name>.out; XQV_UPDATE_GOLDEN=1 rewrites
// them), plus the built-in procedures.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "XqvRecordedNotifications.h"
#include "Xqv.Script.h"
#include "XqvTestSupport.h"

namespace {

// A host with the API and a small test unit: MakePicture gives a picture of
// a real format (as the project API will), WrongKind an object list where a
// stream is expected.
std::shared_ptr<TXqvCliServiceScripter_DWS> NewHost() {
  xqv::di::Container c;
  auto h = std::make_shared<TXqvCliServiceScripter_DWS>();
  h->Inject(c);
  h->RegisterAll();
  // Scripts reach MakePicture and WrongKind without a uses clause because the unit is used
  // implicitly. It names XqvSystem as a dependency since its functions return TGraphic and
  // TStream, so it is added after RegisterAll.
  TXqvScriptUnit u = h->Engine().AddUnit(QStringLiteral("TestNatives"));
  u.SetImplicitUse(true);
  u.AddDependency(QStringLiteral("XqvSystem"));
  u.AddFunction(QStringLiteral("MakePicture"), {{QStringLiteral("w"), QStringLiteral("Integer")}, {QStringLiteral("h"), QStringLiteral("Integer")}},
                QStringLiteral("TGraphic"), [](TXqvScriptCallInfo& ci) {
                  QImage img(int(ci.AsInteger(0)), int(ci.AsInteger(1)), QImage::Format_ARGB32);
                  // A QImage made from a size alone has uninitialised pixels; the fill gives a
                  // script the same picture on each run.
                  img.fill(Qt::red);
                  ci.SetResultObject(ci.CreateObject(QStringLiteral("TGraphic"),
                                                     TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvGraphic(img))));
                });
  // The declared result is TStream but the native behind it is a TXqvObjectList. The script
  // compiler sees nothing odd, so the mismatch can only come up while the script runs.
  u.AddFunction(QStringLiteral("WrongKind"), {}, QStringLiteral("TStream"), [](TXqvScriptCallInfo& ci) {
    ci.SetResultObject(ci.CreateObject(QStringLiteral("TStream"),
                                       TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvObjectList())));
  });
  return h;
}

// When compiling fails, ran stays false and out holds just the compile messages. Otherwise out
// holds compile messages, then the printed text, then the runtime messages.
struct RunOut {
  bool compiled = false, ran = false;
  QString out;
};

RunOut RunText(TXqvCliServiceScripter_DWS& h, const QString& aText, const QString& aName = QString()) {
  RunOut r;
  QString printed;
  // The handler writes to a local by reference, so it has to be removed before this function
  // returns. A host that is used for a second run would otherwise print into a dead string.
  auto id = h.OnPrint().Add([&](const QString& t) { printed += t; });
  h.LoadFromString(aText, aName);
  r.compiled = h.CompileScript(true);
  // Messages are collected after a successful compile too, so a hint or warning also becomes part
  // of the golden text.
  for (const auto& m : h.GetMessagesCompile()) r.out += QStringLiteral("compile: %1:%2 %3\n").arg(m.line).arg(m.col).arg(m.msg);
  if (r.compiled) {
    r.ran = h.RunScript(true);
    r.out += printed;
    for (const auto& m : h.GetMessagesRuntime()) r.out += QStringLiteral("run: %1:%2 %3\n").arg(m.line).arg(m.col).arg(m.msg);
  }
  h.OnPrint().Remove(id);
  // PrintLn ends its lines with CR LF while the message lines above end with LF; golden files hold
  // LF only.
  r.out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return r;
}

}  // namespace

TEST(ScriptApiSystem, ClassScripts) {
  // Only the presence of the variable counts: XQV_UPDATE_GOLDEN=0 rewrites the files as well.
  const bool update = qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN");
  QDir dir(QStringLiteral(XQV_TEST_DATA_DIR "/system"));
  QStringList files = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
  // With an empty or wrong folder the loop would check nothing and the test would pass.
  ASSERT_GE(files.size(), 5);
  for (const QString& name : files) {
    xqvtest::TempDir tmp;
    xqvtest::writeFile(tmp.file(QStringLiteral("not_a_picture.txt")), "text");
    auto host = NewHost();
    QString src = QString::fromUtf8(xqvtest::readFile(dir.filePath(name)));
    // The temporary path differs from run to run. Scripts name it as %TMP%, and the output is
    // mapped back, so a printed path ending in /nobom.txt reads %TMP%/nobom.txt in the golden
    // file.
    src.replace(QLatin1String("%TMP%"), tmp.path());
    RunOut r = RunText(*host, src, name);
    r.out.replace(tmp.path(), QLatin1String("%TMP%"));
    EXPECT_TRUE(r.ran) << name.toStdString() << "\n" << r.out.toStdString();
    // Cuts the four characters of ".pas": "strings.pas" is compared with "strings.out".
    QString exp = dir.filePath(name.left(name.size() - 4) + QStringLiteral(".out"));
    if (update) xqvtest::writeFile(exp, r.out.toUtf8());
    else EXPECT_EQ(r.out.toStdString(), QString::fromUtf8(xqvtest::readFile(exp)).toStdString()) << name.toStdString();
    // The transcript can't show how a file was encoded, so the bytes this script saved are read
    // here, while the temporary folder still exists.
    if (name == u"strings.pas") {
      QByteArray saved = xqvtest::readFile(tmp.file(QStringLiteral("nobom.txt")));
      EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
      EXPECT_EQ(saved, QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\nna\xC3\xAFve\r\n"));
    }
  }
}

TEST(ScriptApiSystem, TextFilesWithoutMarkReadUtf8OrAnsi) {
  xqvtest::TempDir tmp;
  // The UTF-16 case passes its length of 6 because a plain C string would end at the first zero
  // byte. The literal with the UTF-8 mark is split because c, a and f are hex digits and would be
  // read as part of the escape before them.
  struct Case {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"\xEF\xBB\xBF" "caf\xC3\xA9", QStringLiteral("caf\u00e9")},
      {"caf\xC3\xA9", QStringLiteral("caf\u00e9")},      // valid UTF-8
      {"caf\xE9", QStringLiteral("caf\u00e9")},          // not UTF-8: the ANSI code page
      {QByteArray("\xFF\xFE" "c\0a\0", 6), QStringLiteral("ca")},       // UTF-16 LE
  };
  for (const auto& c : cases) {
    xqvtest::writeFile(tmp.file(QStringLiteral("t.txt")), c.bytes);
    TXqvStringList l;
    l.LoadFromFile(tmp.file(QStringLiteral("t.txt")));
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Get(0), c.text);
  }
}

TEST(ScriptApiSystem, BuiltInProcedures) {
  auto host = NewHost();
  // Pieces are kept apart instead of joined, which shows that Printf prints once per call and that
  // PrintfLn sends its line end as a piece of its own.
  std::vector<QString> pieces;
  host->OnPrint().Add([&](const QString& t) { pieces.push_back(t); });
  host->LoadFromString(QStringLiteral(R"(
procedure Pass(const fmt: String; const args: array of const);
begin
  PrintfLn(fmt, args);
end;
begin
  Printf('no specifiers', []);
  Pass('%s=%d', ['x', 42]);
  Printf('%5.2f|%-3s|', [3.14159, 'a']);
end.)"),
                       QString());
  ASSERT_TRUE(host->CompileScript(false));
  ASSERT_TRUE(host->RunScript(false));
  // Compared before the runs below, whose output reaches this handler too. The width 5 in %5.2f
  // pads 3.14 with one space on the left, and %-3s pads "a" with two on the right.
  EXPECT_EQ(pieces, (std::vector<QString>{QStringLiteral("no specifiers"), QStringLiteral("x=42"), QStringLiteral("\r\n"),
                                          QStringLiteral(" 3.14|a  |")}));
  // a specifier that does not fit its value ends the run with its message
  RunOut bad = RunText(*host, QStringLiteral("Printf('%d', ['text']);"));
  EXPECT_FALSE(bad.ran);
  EXPECT_TRUE(bad.out.contains(QStringLiteral("EConvertError: Format '%d' invalid"))) << bad.out.toStdString();
  // ShowMessage goes through the user notification; console mode does not wait
  xqv::di::Container& g = xqv::di::GlobalContainer();
  if (!g.IsRegistered<IXqvCliServiceUserNotification>())
    g.RegisterInstance<IXqvCliServiceUserNotification>(std::make_shared<xqvtest::TRecordedNotifications>());
  auto notes = g.Resolve<IXqvCliServiceUserNotification>();
  // The container is global and may already hold notifications from other tests, so the check is
  // for one more than before, not for exactly one.
  size_t before = notes->GetPastNotifications().size();
  RunOut shown = RunText(*host, QStringLiteral("ShowMessage('Hello ' + IntToStr(3));"));
  EXPECT_TRUE(shown.ran) << shown.out.toStdString();
  ASSERT_EQ(notes->GetPastNotifications().size(), before + 1);
  const auto& n = notes->GetPastNotifications().back();
  EXPECT_EQ(n.Msg, QStringLiteral("Hello 3"));
  EXPECT_EQ(n.DlgType, mtInformation);
  EXPECT_EQ(n.Buttons, (TMsgDlgButtons{mbOK}));
  EXPECT_EQ(n.HelpCtx, -1);
}
