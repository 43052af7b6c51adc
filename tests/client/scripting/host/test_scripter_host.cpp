// The script host: golden transcripts of the host's edge cases (one table of
// fixture and steps), HTML pages judged by xmllint, and the host's own rules
// (titles, missing files, cancellation, printing while a script runs).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Script.h"
#include "Xqv.Services.CancellationToken.h"
#include "XqvTestSupport.h"

namespace {

std::shared_ptr<TXqvCliServiceScripter_DWS> NewHost() {
  xqv::di::Container c;  // no services: the host makes its own registration
  auto h = std::make_shared<TXqvCliServiceScripter_DWS>();
  h->Inject(c);
  // May run once per host; a second call throws, as NamesAndMissingFiles checks.
  h->RegisterAll();
  return h;
}

// Makes line ends visible and keeps each printed piece on one line of the transcript: a lone CR LF
// shows as \r\n.
QString Escape(const QString& s) {
  QString o = s;
  o.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
  return o;
}

QString Kind(TXqvCliServiceLoggingLevel k) {
  switch (k) {
    case llInfo: return QStringLiteral("info");
    case llWarning: return QStringLiteral("warning");
    case llError: return QStringLiteral("error");
    default: return QStringLiteral("verbose");
  }
}

void AddMessages(QString& out, const TXqvScriptMessageList& l) {
  // The last two values go in with one arg call, so a percent sign and digit inside the module
  // name isn't taken for the place of the message.
  for (const auto& m : l)
    out += QStringLiteral("  %1 %2:%3 [%4] %5\n").arg(Kind(m.kind)).arg(m.line).arg(m.col).arg(m.module, m.msg);
}

// Steps: "compile", "run", "filter on", "filter off", "limit N" (source
// size), "call Name arg...", "call! Name" (not silent), "load F" (another fixture).
QString Transcript(const QString& aFixture, const QStringList& aSteps) {
  // One host serves all steps, so a filter, a limit or a compiled script carries over from step to
  // step.
  auto host = NewHost();
  QString out;
  // Prints land in the transcript as they happen. RunScript finishes before its own result line is
  // added, so the printed pieces stand above "run true".
  host->OnPrint().Add([&out](const QString& t) { out += QStringLiteral("print \"%1\"\n").arg(Escape(t)); });
  const QString path = QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aFixture;
  auto load = [&](const QString& p) {
    out += QStringLiteral("load %1\n").arg(host->LoadFromFile(p, QString()) ? "ok" : "missing");
  };
  load(path);
  for (const QString& step : aSteps) {
    // Words are separated by single spaces: "call Add 2 3" gives the function name in w[1] and its
    // arguments from w[2] on. A step that matches no branch writes nothing.
    QStringList w = step.split(QLatin1Char(' '));
    if (step == u"compile") {
      out += QStringLiteral("compile %1\n").arg(host->CompileScript(true) ? "true" : "false");
      // Written after a successful compile too, which is how hints get into a transcript.
      AddMessages(out, host->GetMessagesCompile());
    } else if (step == u"run") {
      out += QStringLiteral("run %1\n").arg(host->RunScript(true) ? "true" : "false");
      AddMessages(out, host->GetMessagesRuntime());
    } else if (w[0] == u"load") {
      load(QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + w[1]);
    } else if (w[0] == u"filter") {
      host->SetUseHtmlFilter(w[1] == u"on");
    } else if (w[0] == u"limit") {
      // Applies from the next compile on, and the script is already loaded by then. With "limit
      // 10" a source of more than ten characters is too long, an error that belongs to no position
      // in the text.
      host->Engine().Limits().maxSourceLength = w[1].toInt();
    } else if (w[0] == u"call" || w[0] == u"call!") {
      QVariantList args;
      // Arguments can only be integers; a word that is not a number would be passed as 0.
      for (int i = 2; i < w.size(); ++i) args << w[i].toLongLong();
      try {
        // A silent call reports failure as a null result, written as "Null" to tell it from an
        // empty string. With "call!" the failure arrives as an exception and is written by the
        // handler below.
        QVariant r = host->RunFunction(w[1], args, w[0] == u"call");
        out += QStringLiteral("call %1 -> %2\n").arg(w[1], r.isNull() ? QStringLiteral("Null") : r.toString());
      } catch (const Exception& e) {
        out += QStringLiteral("call %1 raised %2: %3\n").arg(w[1], e.ClassName(), e.Message());
      }
    }
  }
  return out;
}

}  // namespace

TEST(ScripterHost, GoldenTranscripts) {
  struct Case {
    const char* name;  // transcript file: golden/<name>.out
    const char* fixture;
    QStringList steps;
  };
  // Fixtures are shared, for example run_twice.pas by two cases, so the transcript is found by the
  // case name, which has to be unique.
  const Case cases[] = {
      {"prints", "prints.pas", {"compile", "run"}},
      {"run_twice", "run_twice.pas", {"compile", "run", "run"}},
      {"run_compile_between", "run_twice.pas", {"compile", "run", "compile", "run"}},
      {"functions", "functions.pas", {"compile", "call Missing", "call! Missing", "call Add 2 3", "call Add 2 3", "call Boom", "call! Boom", "run", "call Add 1 1"}},
      {"hints", "hints.pas", {"compile", "run"}},
      {"no_position", "prints.pas", {"limit 10", "compile", "run"}},
      {"filter_on", "page.html.pas", {"filter on", "filter on", "compile", "run"}},
      {"filter_off", "page.html.pas", {"filter off", "compile"}},
      {"printf_array", "printf_array.pas", {"compile", "run", "load prints.pas", "compile", "run"}},
      {"compile_error", "compile_error.pas", {"compile", "run"}},
      {"missing_file", "no_such_file.pas", {"compile"}},
      {"include_beside", "include_main.pas", {"compile", "run"}},
  };
  const bool update = qEnvironmentVariableIsSet("XQV_UPDATE_GOLDEN");
  // includes must be found beside the script, not in the current folder
  const QString cwd = QDir::currentPath();
  // Fixture paths are built from XQV_TEST_DATA_DIR, which must be absolute for them to be found
  // from here.
  QDir::setCurrent(QDir::tempPath());
  for (const Case& c : cases) {
    QString got = Transcript(QString::fromLatin1(c.fixture), c.steps);
    QString exp = QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + QString::fromLatin1(c.name) + QStringLiteral(".out");
    if (update) xqvtest::writeFile(exp, got.toUtf8());
    else EXPECT_EQ(got.toStdString(), QString::fromUtf8(xqvtest::readFile(exp)).toStdString()) << c.name;
  }
  // The loop uses EXPECT, which carries on after a mismatch. An ASSERT there would return early
  // and leave later tests in the temporary folder.
  QDir::setCurrent(cwd);
}

TEST(ScripterHost, NamesAndMissingFiles) {
  auto host = NewHost();
  // A name of nothing but white space counts as no name: text then gets "script", and a file below
  // gets its own file name.
  EXPECT_TRUE(host->LoadFromString(QStringLiteral("PrintLn(1);"), QStringLiteral(" \t")));
  EXPECT_EQ(host->CurrentScriptName(), QStringLiteral("script"));
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file(QStringLiteral("named.pas")), "PrintLn('\xC3\xA9');");
  EXPECT_TRUE(host->LoadFromFile(dir.file(QStringLiteral("named.pas")), QStringLiteral("  ")));
  EXPECT_EQ(host->CurrentScriptName(), QStringLiteral("named.pas"));
  EXPECT_EQ(host->ScriptContent(), QStringLiteral("PrintLn('\u00e9');"));
  // A failed load doesn't keep the previous script: name and content are both empty afterwards,
  // even though a name was passed in.
  EXPECT_FALSE(host->LoadFromFile(dir.file(QStringLiteral("gone.pas")), QStringLiteral("x")));
  EXPECT_TRUE(host->CurrentScriptName().isEmpty());
  EXPECT_TRUE(host->ScriptContent().isEmpty());
  // never compiled: run and call fail, silently or not
  EXPECT_FALSE(host->RunScript(true));
  EXPECT_THROW(host->RunScript(false), Exception);
  EXPECT_TRUE(host->RunFunction(QStringLiteral("X"), {}, true).isNull());
  EXPECT_THROW(host->RunFunction(QStringLiteral("X"), {}, false), Exception);
  // a second RegisterAll on one host fails with the once-only error
  try {
    host->RegisterAll();
    // ADD_FAILURE records the failure but goes on, so the checks on the host after the refused
    // call still run.
    ADD_FAILURE() << "second RegisterAll passed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("XQV Api DWS registration must only be done once."));
  }
  // the host still works
  std::vector<QString> pieces;
  host->OnPrint().Add([&](const QString& t) { pieces.push_back(t); });
  host->LoadFromString(QStringLiteral("PrintLn(StringReplace('aXa', 'a', 'b', [rfReplaceAll]));"), QString());
  EXPECT_TRUE(host->CompileScript(false));
  EXPECT_TRUE(host->RunScript(false));
  // PrintLn sends the text and the line end as two pieces.
  EXPECT_EQ(pieces, (std::vector<QString>{QStringLiteral("bXb"), QStringLiteral("\r\n")}));
}

TEST(ScripterHost, CancellationEndsALoopingTemplate) {
  auto host = NewHost();
  auto token = std::make_shared<TXqvCancellationToken>();
  host->SetCancellationToken(token);
  int prints = 0;
  host->OnPrint().Add([&](const QString&) {
    // The same handler serves both halves of the test. It cancels on exactly the third print, and
    // setting prints back to 0 later arms it again.
    if (++prints == 3) token->Cancel();
  });
  host->SetUseHtmlFilter(true);
  // With the filter on, text outside the tags is printed, so each turn of the endless loop prints
  // "row" and brings the handler closer to cancelling.
  host->LoadFromString(QStringLiteral("<% while True do begin %>row<% end; %>"), QStringLiteral("loop.html"));
  ASSERT_TRUE(host->CompileScript(false));
  // A cancelled run returns false even when not silent and leaves its error in the runtime
  // messages, while RunFunction below throws.
  EXPECT_FALSE(host->RunScript(false));
  ASSERT_EQ(host->GetMessagesRuntime().size(), 1u);
  EXPECT_EQ(host->GetMessagesRuntime()[0].kind, llError);
  EXPECT_TRUE(host->GetMessagesRuntime()[0].msg.contains(QStringLiteral("cancelled")));
  EXPECT_GE(prints, 3);  // the engine looks at the token every so many steps
  EXPECT_LT(prints, 100000);
  // a function call of a cancelled host ends too
  token->Reset();
  host->SetUseHtmlFilter(false);
  host->LoadFromString(QStringLiteral("function Spin: Integer; begin while True do Print('.'); end;"), QString());
  ASSERT_TRUE(host->CompileScript(false));
  prints = 0;
  EXPECT_THROW(host->RunFunction(QStringLiteral("Spin"), {}, false), EXqvScriptException);
  EXPECT_GE(prints, 3);
  EXPECT_LT(prints, 100000);
}

TEST(ScripterHost, HtmlPagePassesXmllint) {
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  auto host = NewHost();
  QString page;
  host->OnPrint().Add([&](const QString& t) { page += t; });
  host->SetUseHtmlFilter(true);
  ASSERT_TRUE(host->LoadFromString(QStringLiteral(R"(<!DOCTYPE html>
<html><head><title><%= 'Topics &amp; more' %></title></head>
<body>
<%
var titles := TStringList.Create;
var i: Integer;
%>
<% titles.CommaText := 'Intro,"Getting started",Index'; %>
<table>
<% for i := 0 to titles.Count - 1 do begin %>
  <tr><td><%= i + 1 %></td><td><% Printf('<a href="t%d.html">%s</a>', [i, titles[i]]); %></td></tr>
<% end; titles.Free; %>
</table>
</body></html>
)"), QStringLiteral("page.html")));
  // The message list is read only if the assertion fails, so indexing its first entry does no harm
  // after a clean compile.
  ASSERT_TRUE(host->CompileScript(false)) << host->GetMessagesCompile()[0].msg.toStdString();
  ASSERT_TRUE(host->RunScript(false));
  // The quotes in CommaText keep "Getting started" as one item. It has index 1, so its link is
  // t1.html, while the first cell shows i + 1, which is 2.
  EXPECT_TRUE(page.contains(QStringLiteral("<td>2</td><td><a href=\"t1.html\">Getting started</a>"))) << page.toStdString();
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file(QStringLiteral("page.html")), page.toUtf8());
  auto r = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), dir.file(QStringLiteral("page.html"))});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // xmllint can recover from errors in HTML and still exit with 0, so its error output has to be
  // empty as well.
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}
