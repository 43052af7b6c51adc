// The declared script API: a compile-only script per area names every member
// with its signature (so a missing, misspelt or mistyped member fails), what
// must not compile does not, every class refuses Create, and a global without
// its object fails each call with a clear error.
#include <gtest/gtest.h>

#include <QDir>

#include "XqvApiTestSupport.h"
#include "XqvTestSupport.h"

namespace {
const QString Refused = QStringLiteral("This object can't be created from script. Use global instance instead.");
}

TEST(ScriptApiSignatures, EveryMemberCompilesWithItsSignature) {
  auto host = xqvtest::NewApiHost();
  const QDir dir(QStringLiteral(XQV_TEST_DATA_DIR "/signatures"));
  const QStringList files = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 13);
  for (const QString& f : files) {
    const xqvtest::TScriptRun r =
        xqvtest::RunScript(*host, QString::fromUtf8(xqvtest::readFile(dir.filePath(f))), /*aRun=*/false);
    EXPECT_TRUE(r.compiled) << f.toStdString() << "\n" << r.messages.toStdString();
  }
}

TEST(ScriptApiSignatures, WhatMustNotCompile) {
  auto host = xqvtest::NewApiHost();
  struct TCase {
    const char* src;
    const char* message;
  };
  const TCase cases[] = {
      // TXqvProjectsEx has its two methods and those of TXqvFuncBase only
      {"PrintLn(XqvProjectsEx.GetProjectTitle);", "GetProjectTitle"},
      {"XqvGeneratorInfo.ScrivaneVersion := 'x';", ""},
      {"PrintLn(XqvGeneratorInfo.GetCurrentFile);", "\"GetCurrentFile\" is a private member of class \"TXqvGeneratorInfo\""},
      {"XqvGeneratorInfo.SetCurrentFile('a');", "is a private member"},
      {"PrintLn(XqvProjects.GetProjectLanguageCodeAsHtml);", ""},
      {"XqvTopics.CopyTopicToClipboard(XqvTopics.GetTopicFirst);", ""},
      {"XqvTopics.MoveTopic('a', 'b', 2);", ""},
      {"var i: Integer := XqvTopics.GetTopicCaption('a');", ""},
      {"XqvTopicsProperties.GetTopicCustomPropertiesList('t')[0].topic := 'x';", "topic"},
      {"XqvUtils.MarkdownSlugify('a', ['b']);", ""},
      {"PrintLn(XqvTopics.GetTopicNext);", ""},
      // TXqvBuildsEx does not inherit the methods of TXqvBuilds
      {"PrintLn(XqvBuildsEx.GetBuildName('b'));", "GetBuildName"},
      // TXqvBuildsTags is a TObject
      {"XqvBuildsTags.LockState;", "LockState"},
      // a var condition list needs a variable
      {"XqvBuildsTagsEx.ConditionReset(nil);", ""},
      {"XqvBuildsTagsEx.ConditionAdd('beta', TStringList.Create);", ""},
      {"XqvBuildsActions.GetBuildActionsList('b', True, True);", ""},
      {"XqvUI.ForEachSelectedTopicDo('x');", ""},
      {"XqvLibraryItems.MoveItem('a', 'b', xkamAdd);", ""},
  };
  for (const TCase& c : cases) {
    const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QString::fromLatin1(c.src), false);
    EXPECT_FALSE(r.compiled) << c.src;
    EXPECT_TRUE(r.messages.contains(QString::fromLatin1(c.message))) << c.src << "\n" << r.messages.toStdString();
  }
}

TEST(ScriptApiSignatures, EveryClassRefusesCreate) {
  auto host = xqvtest::NewApiHost();
  const char* classes[] = {"TXqvFuncBase",       "TXqvFuncBaseMeta",     "TXqvFuncBaseMetaWithId", "TXqvProjects",
                           "TXqvProjectsEx",     "TXqvProjectsMeta",     "TXqvProjectsMetaEx",     "TXqvTemplates",
                           "TXqvTemplatesEx",    "TXqvGeneratorInfo",    "TXqvTopics",             "TXqvTopicsEx",
                           "TXqvTopicsKeywords", "TXqvTopicsKeywordsEx", "TXqvKeywordsMeta",       "TXqvTopicsMeta",
                           "TXqvTopicsProperties", "TXqvTopicsTags",     "TXqvUtils",              "TXqvJsSearchEngine",
                           "TXqvSecrets",        "TXqvBuilds",           "TXqvBuildsEx",           "TXqvBuildsMeta",
                           "TXqvBuildsMetaEx",   "TXqvBuildsActions",    "TXqvBuildsLibraryOverrides", "TXqvBuildsStatus",
                           "TXqvBuildsStyles",   "TXqvBuildsStatusEx",   "TXqvBuildsTags",         "TXqvBuildsTagsEx",
                           "TXqvLibraryItems",   "TXqvLibraryItemsEx",   "TXqvLibraryItemsCache",  "TXqvLibraryItemsMeta",
                           "TXqvKeywords",       "TXqvStatus",           "TXqvTags",               "TXqvUI",
                           "TXqvDebug",          "TXqvDictionaries",     "TXqvEditor",             "TXqvEditorHelper"};
  QString script;
  QString expected;
  for (const char* c : classes) {
    script += QStringLiteral("try %1.Create; PrintLn('made'); except on E: Exception do PrintLn(E.Message); end;\n")
                  .arg(QLatin1String(c));
    expected += Refused + QStringLiteral("\r\n");
  }
  // the cache entry class makes its own object
  script += QStringLiteral("var c := TXqvLibraryItemsCacheInfo.Create; PrintLn(c <> nil); c.Free;\n");
  expected += QStringLiteral("True\r\n");
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, script);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  EXPECT_EQ(r.out, expected);
}

// No data connection here: the globals of the function layer have no object.
// Each call fails with a clear error the script can catch; the methods that
// need no object still answer.
TEST(ScriptApiSignatures, AGlobalWithoutItsObjectFailsEachCall) {
  auto host = xqvtest::NewApiHost();
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QStringLiteral(R"(
procedure Attempt(const aWhat: Integer);
begin
  try
    case aWhat of
      0: PrintLn(XqvTopics.GetTopicCaption('x'));
      1: XqvProjectsMetaEx.SetItemMetaStringValue('p', 'k', 'v');
      2: PrintLn(XqvGeneratorInfo.CurrentFile);
      3: PrintLn(XqvTemplates.GetTemplateList.Length);
    end;
  except
    on E: Exception do PrintLn(E.Message);
  end;
end;
var i: Integer;
for i := 0 to 3 do Attempt(i);
PrintLn(XqvProjects.GetProjectIsOpen, ' ', XqvUtils.HTMLEscape('<'));
)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            "No TXqvTopics object is available to this script\r\n"
            "No TXqvProjectsMetaEx object is available to this script\r\n"
            "No TXqvGeneratorInfo object is available to this script\r\n"
            "No TXqvTemplates object is available to this script\r\n"
            "False &lt;\r\n");
}
