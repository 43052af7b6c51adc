// The generation side of the script API on a host: the generator info bound
// from the owner's field (its properties, the normalised current file, the
// topics seen, the template record there and back), and the template
// catalogue over two roots made here (records with their variables, the
// category tree with its nested nodes, a rescan, copy-and-merge of a record
// read from a path).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "../../api/generation/XqvFakeOptions.h"
#include "Xqv.Di.h"
#include "XqvApiTestSupport.h"
#include "XqvTestSupport.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Templates.h"

namespace {

// The options object is made and registered on the first call and then shared for the rest of the
// process. Its values therefore carry over from one test to the next, and a test has to set the
// paths it depends on.
TXqvFakeOptions& Options() {
  static const std::shared_ptr<TXqvFakeOptions> options = [] {
    auto o = std::make_shared<TXqvFakeOptions>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliOptionsSettings>(o);
    return o;
  }();
  return *options;
}

// Creates the missing parent folders first, as the templates lie several levels below an empty
// temporary root.
void Write(const QString& aPath, const QByteArray& aText) {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  xqvtest::writeFile(aPath, aText);
}

// Makes a Pascal string literal: quotes inside are doubled, so a'b becomes 'a''b' and a path with
// a quote cannot end the literal early. It works on a copy because replace changes the string in
// place.
QString Quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

}  // namespace

TEST(ScriptApiGeneration, GeneratorInfoFromTheOwnersField) {
  auto host = xqvtest::NewApiHost();
  auto info = std::make_unique<TXqvGeneratorInfo>();
  info->ScrivaneVersion = QStringLiteral("Scrivane 10.0.0.1");
  info->SetSeenTopics({QStringLiteral("T1"), QStringLiteral("T2")});
  info->_AssetsList() << QStringLiteral("/out/assets/site.css");
  info->_GeneratedFiles() << QStringLiteral("/out/index.html");
  TXqvTemplateInfo t;
  t.name = QStringLiteral("Default");
  t.kind = QStringLiteral("html");
  t.standard = true;
  // The colour is stored as hex text, while the script below reads it through
  // GetCustomSettingValue as a number.
  t.variables = {{QStringLiteral("Colour"), QStringLiteral("Colour"), {}, {}, {}, QStringLiteral("color"), QStringLiteral("00FF00")},
                 {QStringLiteral("Title"), QStringLiteral("Title"), {}, {}, {}, QStringLiteral("string"), QStringLiteral("Help")}};
  info->SetTemplateInfo(t);
  // The host gets the address of the unique_ptr variable, not of the object in it. That is why the
  // swap and the reset further down reach the host without another call, and why info must stay in
  // place while scripts run.
  host->SetVariableAddress_GeneratorInfo(&info);

  // the current file loses its leading dots, slashes and backslashes only
  const std::pair<const char*, const char*> files[] = {
      {"./index.html", "index.html"}, {"/a/b.html", "a/b.html"}, {"\\x\\y.html", "x\\y.html"}, {"../up/./a.html", "up/./a.html"},
      {"./../.", ""}, {".hidden/a", "hidden/a"}, {"a/../b", "a/../b"}, {"", ""}};
  // Only the leading run of the three characters goes: "../up/./a.html" keeps its inner "./",
  // "a/../b" is unchanged, and "./../." consists of nothing else and ends up empty.
  for (const auto& [set, stored] : files) {
    // The path is put between the quotes as it is, which works because no sample contains a quote;
    // a backslash is an ordinary character in a Pascal string.
    const xqvtest::TScriptRun r =
        xqvtest::RunScript(*host, QStringLiteral("XqvGeneratorInfo.CurrentFile := '%1'; Print(XqvGeneratorInfo.CurrentFile);")
                                      .arg(QString::fromLatin1(set)));
    ASSERT_TRUE(r.ran) << r.messages.toStdString();
    EXPECT_EQ(r.out, QString::fromLatin1(stored)) << set;
    EXPECT_EQ(info->GetCurrentFile(), r.out);
  }

  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QStringLiteral(R"(
var g := XqvGeneratorInfo;
PrintLn(g.ScrivaneVersion, ' ', Length(g.GetAssetsList), ' ', g.GetGeneratedFiles[0]);
PrintLn(Length(g.SeenTopics), ' ', g.SeenTopics[1]);
g.SeenTopics := [];
PrintLn(Length(g.SeenTopics));
g.BOMOutput := True; g.ForceOutputEncoding := True;
g.CurrentBuildId := 'B1'; g.OutputDir := '/out/'; g.OutputDirLib := 'lib/'; g.OutputFile := '/out/index.html';
g.LogInfoCount := 3; g.LogWarningCount := g.LogWarningCount + 2; g.LogErrorCount := 1;
PrintLn(g.BOMOutput, ' ', g.CurrentBuildId, ' ', g.LogWarningCount);
PrintLn(g.GetCustomSettingValue('Colour'), ' ', g.GetCustomSettingValue('var_title'), ' [', g.GetCustomSettingValue('none'), ']');
var t := g.TemplateInfo;
PrintLn(t.name, ' ', t.standard, ' ', Length(t.variables), ' ', t.variables[1].default);
t.name := 'Changed';
t.variables[1].default := 'Other';
t.standard := False;
PrintLn(g.TemplateInfo.name);
g.TemplateInfo := t;
)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // 65280 is 00FF00 read as a colour, 255 * 256. 'var_title' finds the variable Title despite the
  // prefix and the lower case, and an unknown name gives an empty text. The last "Default" is
  // printed after t.name was changed: t is a copy, and the generator info sees the edits only once
  // t is assigned back.
  EXPECT_EQ(r.out.toStdString(),
            "Scrivane 10.0.0.1 1 /out/index.html\r\n2 T2\r\n0\r\nTrue B1 2\r\n65280 Help []\r\nDefault True 2 Help\r\nDefault\r\n");
  // From here on the native object is read, to show that what the script assigned arrived there
  // and not just in the script's own view.
  EXPECT_TRUE(info->GetSeenTopics().isEmpty());
  EXPECT_TRUE(info->BOMOutput);
  EXPECT_TRUE(info->ForceOutputEncoding);
  EXPECT_EQ(info->OutputDir, QStringLiteral("/out/"));
  EXPECT_EQ(info->GetOutputDirLib(), QStringLiteral("lib/"));
  EXPECT_EQ(info->OutputFile, QStringLiteral("/out/index.html"));
  EXPECT_EQ(info->GetLogInfoCount(), 3);
  EXPECT_EQ(info->GetLogErrorCount(), 1);
  EXPECT_EQ(info->GetTemplateInfo().name, QStringLiteral("Changed"));
  EXPECT_FALSE(info->GetTemplateInfo().standard);
  // Stops the test on a wrong size, because the next lines index into the list.
  ASSERT_EQ(info->GetTemplateInfo().variables.size(), 2u);
  EXPECT_EQ(info->GetTemplateInfo().variables[1].default_, QStringLiteral("Other"));
  // The script did not touch this entry; it shows that unchanged fields survive the way into the
  // script and back.
  EXPECT_EQ(info->GetTemplateInfo().variables[0].kind, QStringLiteral("color"));

  // another object in the field: the next compile sees it; none: a clear error
  auto second = std::make_unique<TXqvGeneratorInfo>();
  second->ScrivaneVersion = QStringLiteral("second");
  // Exchanges the objects while the variable info keeps its address, so the host now finds the
  // second one behind the same field.
  std::swap(info, second);
  EXPECT_EQ(xqvtest::RunScript(*host, QStringLiteral("Print(XqvGeneratorInfo.ScrivaneVersion);")).out, QStringLiteral("second"));
  // Leaves a null pointer in the field. The address the host holds is still valid, so the script
  // ends in a message.
  info.reset();
  const xqvtest::TScriptRun none = xqvtest::RunScript(*host, QStringLiteral("Print(XqvGeneratorInfo.ScrivaneVersion);"));
  EXPECT_FALSE(none.ran);
  EXPECT_TRUE(none.messages.contains(QStringLiteral("No TXqvGeneratorInfo object is available"))) << none.messages.toStdString();
}

// Builds a small catalogue on disk for each test: a system root and a user root, the options
// pointing at them, and the globals the script classes work on. The TempDir members are declared
// before the catalogue, so the folders are removed only after it is gone.
class ScriptApiTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash is part of the value, because file paths are formed by plain
    // concatenation.
    S = sys.path() + QLatin1Char('/');
    U = user.path() + QLatin1Char('/');
    // The file names no kind; the kind "html" comes from the folder above the template's own. Each
    // [var_...] section becomes one variable whose id is the part after the prefix, so this
    // template has two, and the extra name.de line adds none.
    Write(S + "html/default/template.info",
          "[config]\nname=Default\ncategory=Web\nextension=.html\n"
          "[var_Colour]\nname=Colour\nkind=color\ndefault=FF0000\nname.de=Farbe\n"
          "[var_Title]\nname=Title\ndescription=The page title\nkind=string\ndefault=Help\n");
    Write(S + "html/default/index.pas.html", "index");
    Write(S + "html/plain/template.info", "[config]\nname=Plain\ncategory=Web\n");
    // Lies in the user root and names a template of the system root as its parent; the test reads
    // that name back through inherits.
    Write(U + "html/child/template.info", "[config]\nname=Child\ncategory=Mine\ninherits=Default\n");
    // A second kind folder, without a category, so the list and the tree are not limited to html
    // templates.
    Write(U + "markdown/md/template.info", "[config]\nname=Md\nextension=.md\n");
    // Both paths have to be set, and the files written, before the catalogue is created below, as
    // the test expects the four templates without asking for a rescan.
    Options().TemplatesSystem = S;
    Options().TemplatesUser = U;
    catalogue = std::make_unique<TXqvTemplates>();
    // The global only borrows the pointer; the fixture's unique_ptr stays the owner.
    XqvTemplates = catalogue.get();
    XqvTemplatesEx = &ex;
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the globals never point at a dead
    // catalogue.
    XqvTemplatesEx = nullptr;
    XqvTemplates = nullptr;
  }
  // The catalogue as the script prints it, from the native records.
  static QString Listed(const TXqvTemplateInfoArray& aList) {
    // The layout has to match the script's List procedure character for character, down to the
    // spaces and the line end, since the two texts are compared whole.
    QString out;
    for (const TXqvTemplateInfo& t : aList) {
      // The script prints a Boolean as True or False, so the same words are spelled out here.
      out += QStringLiteral("%1 %2 %3 %4 %5").arg(t.name, t.kind, t.standard ? QStringLiteral("True") : QStringLiteral("False"))
                 .arg(t.variables.size()).arg(t.folder);
      for (const auto& v : t.variables) out += QStringLiteral(" %1=%2").arg(v.id, v.default_);
      out += QStringLiteral("\r\n");
    }
    return out;
  }
  static QString Tree(const TXqvTemplateHierarchyArray& aNodes) {
    QString out;
    // The children follow the kind without a space, as in the script's Tree function: a node A of
    // kind html with one child B gives "(A html(B html))". An empty list gives an empty text,
    // which ends the recursion.
    for (const auto& n : aNodes) out += QStringLiteral("(%1 %2%3)").arg(n.name, n.kind, Tree(n.subtemplates));
    return out;
  }
  xqvtest::TempDir sys, user, out;
  QString S, U;
  std::unique_ptr<TXqvTemplates> catalogue;
  TXqvTemplatesEx ex;
};

TEST_F(ScriptApiTemplates, CatalogueRecordsTreeRescanAndCopy) {
  auto host = xqvtest::NewApiHost();
  // Kept in a variable because it runs twice, now and after the rescan.
  const QString listScript = QStringLiteral(R"(
procedure List(const a: TXqvTemplateInfoArray);
var i, j: Integer;
begin
  for i := 0 to High(a) do begin
    Print(a[i].name + ' ' + a[i].kind + ' ', a[i].standard, ' ', Length(a[i].variables), ' ' + a[i].folder);
    for j := 0 to High(a[i].variables) do Print(' ' + a[i].variables[j].id + '=' + a[i].variables[j].default);
    PrintLn('');
  end;
end;
function Tree(const a: TXqvTemplateHierarchyArray): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(a) do Result := Result + '(' + a[i].name + ' ' + a[i].kind + Tree(a[i].subtemplates) + ')';
end;
List(XqvTemplates.GetTemplateList);
PrintLn(Tree(XqvTemplates.GetTemplateCategoryHierarchy));
)");
  xqvtest::TScriptRun r = xqvtest::RunScript(*host, listScript);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // Default and Plain come from the system root, Child and Md from the user root.
  ASSERT_EQ(catalogue->GetTemplateList().size(), 4u);
  const QString tree = Tree(catalogue->GetTemplateCategoryHierarchy());
  // Makes sure that the category really has nodes below it; the comparison that follows would also
  // hold for two flat or empty trees.
  EXPECT_TRUE(tree.contains(QStringLiteral("(Web html("))) << tree.toStdString();
  EXPECT_EQ(r.out, Listed(catalogue->GetTemplateList()) + tree + QStringLiteral("\r\n"));
  // Pins real values, which the comparison of script and native list alone would not: True for a
  // template of the system root, the folder without a trailing slash, and the variables with their
  // defaults in file order.
  EXPECT_TRUE(r.out.contains(QStringLiteral("Default html True 2 ") + S + QStringLiteral("html/default Colour=FF0000 Title=Help")))
      << r.out.toStdString();

  // The lookups ignore case: 'HTML' finds the kind html and 'child' finds Child. The target folder
  // is inserted through Quoted, as its path is only known at run time.
  r = xqvtest::RunScript(*host, QStringLiteral(R"(
var d := XqvTemplates.GetDefaultTemplateFor('HTML');
PrintLn(d.name, ' ', XqvTemplates.GetTemplateFromName('child', 'html').inherits, ' [', XqvTemplates.GetTemplateFromName('none', 'html').name, ']');
PrintLn(XqvTemplatesEx.GetTemplateKindFromPath(d.folder), ' ', XqvTemplatesEx.GetTemplateRawNameFromPath(d.folder));
var p := XqvTemplatesEx.GetTemplateInfoFromPath(d.folder);
PrintLn(p.name, ' ', Length(p.variables), ' ', XqvTemplatesEx.CopyAndMergeTemplateToFolder(p, %1));
)").arg(Quoted(out.file(QStringLiteral("copy")))));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // The empty brackets are the name of the record returned for an unknown template. "html default"
  // is taken from the path, so the raw name is the folder's name and not the "Default" of its
  // template.info.
  EXPECT_EQ(r.out.toStdString(), "Default Default []\r\nhtml default\r\nDefault 2 True\r\n");
  // The test does not create the folder copy itself, so a file found there comes from
  // CopyAndMergeTemplateToFolder.
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("copy/index.pas.html"))), QByteArray("index"));
  EXPECT_TRUE(QFileInfo(out.file(QStringLiteral("copy/template.info"))).isFile());

  // a folder added since the last scan shows after UpdateTemplateList
  Write(U + "html/added/template.info", "[config]\nname=Added\ncategory=Mine\n");
  const QString count = QStringLiteral("PrintLn(Length(XqvTemplates.GetTemplateList));");
  // Still 4 although the fifth folder is already on disk: reading the list does not scan again.
  EXPECT_EQ(xqvtest::RunScript(*host, count).out, QStringLiteral("4\r\n"));
  // The rescan is put in front of the listing so that both happen in one run, and the list printed
  // is the new one.
  r = xqvtest::RunScript(*host, QStringLiteral("XqvTemplates.UpdateTemplateList;") + listScript);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  ASSERT_EQ(catalogue->GetTemplateList().size(), 5u);
  EXPECT_EQ(r.out, Listed(catalogue->GetTemplateList()) + Tree(catalogue->GetTemplateCategoryHierarchy()) + QStringLiteral("\r\n"));
  // False and 0 are right for this one: it lies in the user root and its file has no variable
  // section.
  EXPECT_TRUE(r.out.contains(QStringLiteral("Added html False 0"))) << r.out.toStdString();
}
