// The ".rhpj" importer over project folders written here: the default TOC
// chosen from the TOC types and the publishing presets, TOC entries and the
// content files no TOC lists as topics with their contents and links,
// keywords from the topic files, snippets and variables as library items,
// and broken or hostile projects.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "RobohelpFixture.h"
#include "u_Cli_ImporterRobohelpModern.h"

namespace {

// Project folders are written as text, given to the importer, and the result is read back through
// fixture helpers and the global stores XqvTopics, XqvLibraryItems and XqvEditor. Files have to be
// on disk before the importer runs, because project, TOCs, presets and topic files refer to one
// another by relative path. The first two tests share the project built by Sample(); the others
// write smaller ones shaped to a single rule. Two table-driven tests give every case its own
// subfolder, but the stores live on between cases, so leftovers are removed or counted around.
// Topic depth shows as leading tabs in the expected outlines.
const QByteArray kProject =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project>\n  <title>Sample Help</title>\n"
    "  <preferences><language>en-US</language></preferences>\n"
    "  <content root=\"contents\"/>\n  <toc root=\"toc\"/>\n  <snippets root=\"assets/snippets\"/>\n"
    "  <variable root=\"assets\\variables\"/>\n  <index root=\"index\"/>\n</project>\n";

// Both arguments go in unescaped, so a caller can pass nested entries as markup but must keep them
// well formed itself. Broken TOC files are written out by hand in the tests instead.
QByteArray Toc(const QByteArray& aType, const QByteArray& anEntries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<map type=\"" + aType + "\">" + anEntries + "</map>";
}

// The TOC path is relative to the preset file: from publish/presets/, "../../toc/B.toc" climbs to
// the project folder and then enters toc/.
QByteArray Preset(const QByteArray& aName, const QByteArray& aType, const QByteArray& aTocPath) {
  return "<?xml version=\"1.0\"?><preset><name>" + aName + "</name><type>" + aType + "</type><content><toc><path>" +
         aTocPath + "</path></toc></content></preset>";
}

// Sample() is called by the tests that want it rather than from a set-up step, so the others start
// with an empty project folder.
class ImporterRobohelpModern : public xqvtest::TRobohelpFixture {
 protected:
  // The sample project: one online and one book TOC, topic files with
  // links, anchors and keywords, files no TOC lists, a snippet and
  // variables.
  QString Sample() {
    // The entries cover the sources of a caption: navtitle, a title child ("Titled"), the HTML
    // title when neither is given (config.htm gives "Configuration"), and the plain words "Book"
    // and "Topic" for the two empty entries at the end. A page inside a page makes no entry, so
    // ignored.htm counts as listed by no TOC.
    Put("toc/Main.toc",
        Toc("toc",
            "<book navtitle=\"Getting started\" href=\"../contents/start/intro.htm\">"
            "<page navtitle=\"Install\" href=\"../contents/start/install.htm\"/>"
            "<page href=\"../contents/start/config.htm\"/>"
            "<page><title>Titled</title></page>"
            "<page navtitle=\"Container\" href=\"../contents/start/install.htm\">"
            "<page navtitle=\"Nested in a page\" href=\"../contents/ignored.htm\"/></page>"
            "</book><book/><page/>"));
    // Being a book TOC, Print loses to the online Main as default. That leaves other.htm unlisted
    // in a default import and listed once Print is imported.
    Put("toc/Print.toc", Toc("booktoc", "<page navtitle=\"Printed\" href=\"../contents/other.htm\"/>"));
    // One link for each outcome: another file with an anchor, an anchor in the same file, a file
    // no TOC lists, a web address and a file that does not exist. The keyword list holds an empty
    // part, padding and a repeat, and must shrink to alpha and Beta.
    Put("contents/start/intro.htm",
        Html("Intro",
             "<p><a name=\"Top\"></a>Welcome. <a href=\"install.htm#Step2\">step</a> <a href=\"#Top\">top</a> "
             "<a href=\"../other.htm\">other</a> <a href=\"https://example.com/\">web</a> "
             "<a href=\"missing.htm\">gone</a></p>",
             "<meta name=\"RH-Index-Keywords\" content=\"alpha, , Beta ,alpha\">"));
    // The meta name is in lower case here and in mixed case in intro.htm; both must be recognised.
    // "beta" has to join the existing keyword "Beta" instead of adding a second one.
    Put("contents/start/install.htm",
        Html("Install title", "<p>Install it.</p><h2><a name=\"Step2\"></a>Step two</h2>",
             "<meta name=\"rh-index-keywords\" content=\"beta,Gamma\">"));
    Put("contents/start/config.htm", Html("Configuration", "<p>Configure it.</p>"));
    Put("contents/other.htm", Html("Other page", "<p>Back to <a href=\"start/intro.htm\">intro</a>.</p>"));
    Put("contents/ignored.htm", Html("Ignored page", "<p>Only a page child.</p>"));
    // An upper-case extension in a subfolder still makes a topic file. Without a title element the
    // caption falls back to the base name, "Plain".
    Put("contents/sub/Plain.HTML", "<html><body><p>No title.</p></body></html>");
    Put("contents/notes.txt", "not a topic file");
    Put("assets/snippets/Note.hts", Html("n", "<p>Snippet text</p>"));
    // Three definitions, two items: the value " Scrivane " is trimmed, the definition with an
    // empty name is skipped, and "Empty" has no value yet is kept with empty text. The file sits
    // in a subfolder, so the variable folder has to be searched in depth.
    Put("assets/variables/sub/vars.var",
        "<map><keydef keys=\"Product\"><topicmeta><keywords><keyword> Scrivane </keyword></keywords></topicmeta>"
        "</keydef><keydef keys=\"\"><topicmeta><keywords><keyword>x</keyword></keywords></topicmeta></keydef>"
        "<keydef keys=\"Empty\"/></map>");
    return Put("help.rhpj", kProject);
  }
};

TEST_F(ImporterRobohelpModern, TheDefaultTocImportsWithContentsLinksKeywordsAndLibraryItems) {
  TXqvImporterRobohelpModern importer(Sample());
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  EXPECT_EQ(importer.ProjectTitle(), QStringLiteral("Sample Help"));
  EXPECT_EQ(importer.Language(), QStringLiteral("en-US"));
  EXPECT_EQ(importer.DefaultTocName(), QStringLiteral("Main"));
  // The project file spells this root with a backslash and no trailing separator; the importer
  // returns it as an absolute path with forward slashes and a closing slash.
  EXPECT_EQ(importer.RootFolders().Variable, Folder() + "/assets/variables/");
  // Main's entries come first in file order, followed by the extra parent holding the unlisted
  // files. "Nested in a page" is absent, while its file appears below that parent under its HTML
  // title.
  EXPECT_EQ(Outline(), (QStringList{"Getting started", "\tInstall", "\tConfiguration", "\tTitled", "\tContainer",
                                    "Book", "Topic", "Invisible topics", "\tIgnored page", "\tOther page",
                                    "\tPlain"}));
  const QString intro = TopicNamed("Getting started"), install = TopicNamed("Install");
  const QString hidden = TopicNamed("Invisible topics");
  EXPECT_EQ(importer.InvisibleTopicsParentId(), hidden);
  EXPECT_EQ(XqvTopics->GetTopicVisibility(hidden), 1);
  EXPECT_TRUE(Text(intro).startsWith("Welcome."));
  // Anchors are compared in lower case, so "#Step2" becomes "step2". install.htm belongs to two
  // topics and the link takes the first, Install. A target that cannot be found keeps its address
  // as a plain URL.
  EXPECT_EQ(Links(intro), (QStringList{"Install#step2", "Getting started#top", "Other page#",
                                       "url:https://example.com/", "url:missing.htm"}));
  EXPECT_EQ(Anchors(intro), QStringList{"top"});
  EXPECT_EQ(Anchors(install), QStringList{"step2"});
  // Both entries of install.htm hold it; links and keywords go to the first.
  EXPECT_EQ(Text(TopicNamed("Container")), Text(install));
  EXPECT_EQ(Links(TopicNamed("Other page")), QStringList{"Getting started#"});
  EXPECT_TRUE(Text(TopicNamed("Plain")).startsWith("No title."));
  EXPECT_TRUE(Text(TopicNamed("Titled")).isEmpty());
  EXPECT_EQ(KeywordOutline(), (QStringList{"alpha", "Beta", "Gamma"}));
  // Beta precedes alpha here although the outline above has them the other way round: the two
  // helpers order differently, and an upper-case "B" has a lower character code than "a".
  EXPECT_EQ(KeywordsOf(intro), (QStringList{"Beta", "alpha"}));
  EXPECT_EQ(KeywordsOf(install), (QStringList{"Beta", "Gamma"}));
  EXPECT_TRUE(KeywordsOf(TopicNamed("Container")).isEmpty());
  EXPECT_EQ(Items(7), (QMap<QString, QString>{{"Note", "Snippet text"}}));
  EXPECT_EQ(Items(5), (QMap<QString, QString>{{"Product", "Scrivane"}, {"Empty", ""}}));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ImporterRobohelpModern, SwitchesAndModesChooseWhatIsImported) {
  // Written once and imported twice, which also shows that the first import leaves the project
  // files usable.
  const QString project = Sample();
  // Every TOC: one topic per TOC holding its entries; no keywords, snippets
  // or variables when switched off.
  {
    TXqvImporterRobohelpModern importer(project);
    importer.SetTocImportMode(timAll);
    importer.SetImportKeywords(false);
    importer.SetImportSnippets(false);
    importer.SetImportVariables(false);
    ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
    const QStringList outline = Outline();
    ASSERT_GE(outline.size(), 4);
    // With all TOCs imported, Main becomes a topic itself and its entries move one level down,
    // hence the tab before "Getting started".
    EXPECT_EQ(outline.mid(0, 2), (QStringList{"Main", "\tGetting started"}));
    EXPECT_TRUE(outline.contains("Print")) << outline.join('|').toStdString();
    EXPECT_TRUE(outline.contains("\tPrinted"));
    // other.htm is listed by Print now, so it is no longer invisible.
    EXPECT_FALSE(outline.contains("\tOther page"));
    EXPECT_TRUE(KeywordOutline().isEmpty());
    EXPECT_TRUE(Items(5).isEmpty() && Items(7).isEmpty());
  }
  // Clears the tree between the two imports. Deleting the top-level topics is enough, as their
  // children go with them; otherwise the exact outline expected below would also hold the first
  // import's topics.
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
    if (XqvTopics->GetTopicParent(t.Id) == Root) XqvTopics->DeleteTopic(t.Id);
  // One chosen TOC under a given parent; every content file listed by no
  // imported TOC is invisible.
  const QString parent = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(parent, "Parent");
  TXqvImporterRobohelpModern importer(project);
  importer.SetTocImportMode(timSpecific);
  // The name is matched without regard to case: "print" selects Print.toc. The call hands out the
  // importer's own list, so it has to be filled before Import().
  importer.TocNamesToImport() << "print";
  importer.SetParentTopic(parent);
  ASSERT_TRUE(importer.Import());
  // A single chosen TOC gets no topic of its own, so Printed sits directly below Parent. Main's
  // files are now unlisted and take their HTML titles, "Install title" instead of "Install". They
  // follow the order of their paths, not of their captions: ignored.htm comes before
  // start/config.htm.
  EXPECT_EQ(Outline(), (QStringList{"Parent", "\tPrinted", "\tInvisible topics", "\t\tIgnored page",
                                    "\t\tConfiguration", "\t\tInstall title", "\t\tIntro", "\t\tPlain"}));
  // Links of an invisible topic's file reach the other imported files.
  EXPECT_EQ(Links(TopicNamed("Intro")).mid(0, 3), (QStringList{"Install title#step2", "Intro#top", "Printed#"}));
}

// The rules the cases pin down: an online TOC goes before a book TOC even if a preset names the
// book; among TOCs of the same type the best-scoring preset decides, the earlier one on a tie;
// with no usable preset the first by name wins, so B and A written in that order give A.
TEST_F(ImporterRobohelpModern, TheDefaultTocFollowsTheTocTypesAndThePresets) {
  struct TCase {
    const char* Name;
    QList<QPair<QByteArray, QByteArray>> Tocs;     // file name, type
    QList<QPair<QByteArray, QByteArray>> Presets;  // file name, content
    const char* Default;
  } cases[] = {
      {"responsive preset names an online TOC",
       {{"A", "toc"}, {"B", "toc"}},
       {{"r.preset", Preset("Responsive HTML5", "other", "../../toc/B.toc")}},
       "B"},
      {"preset names a book TOC",
       {{"A", "booktoc"}, {"B", "toc"}, {"C", "toc"}},
       {{"r.preset", Preset("Responsive HTML5", "", "../../toc/A.toc")}},
       "B"},
      {"book TOCs only, no preset", {{"B", "booktoc"}, {"A", "booktoc"}}, {}, "A"},
      {"book TOCs only, a preset", {{"A", "booktoc"}, {"B", "booktoc"}}, {{"p.preset", Preset("x", "chm", "../../toc/B.toc")}}, "B"},
      {"html5 beats chm",
       {{"A", "toc"}, {"B", "toc"}},
       {{"1.preset", Preset("x", "chm", "../../toc/A.toc")}, {"2.preset", Preset("y", "HTML5", "../../toc/B.toc")}},
       "B"},
      {"an equal score keeps the first",
       {{"A", "toc"}, {"B", "toc"}},
       {{"1.preset", Preset("x", "epub", "../../toc/B.toc")}, {"2.preset", Preset("y", "epub", "../../toc/A.toc")}},
       "B"},
      {"a preset whose TOC is missing or that is broken does not count",
       {{"A", "toc"}, {"B", "toc"}},
       {{"1.preset", Preset("Responsive HTML5", "", "../../toc/Gone.toc")}, {"2.preset", "<preset><name>"},
        {"3.preset", Preset("x", "frameless", "../../toc/B.toc")}},
       "B"},
      {"a preset naming a TOC outside the toc folder",
       {{"A", "booktoc"}, {"B", "booktoc"}},
       {{"1.preset", Preset("x", "chm", "../../elsewhere/Z.toc")}},
       "A"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    // A folder per case keeps the TOCs and presets of earlier cases out of the lists read here.
    const QString dir = QStringLiteral("p%1/").arg(++n);
    for (const auto& [name, type] : c.Tocs) Put(dir + "toc/" + name + ".toc", Toc(type, "<page navtitle=\"x\"/>"));
    for (const auto& [name, content] : c.Presets) Put(dir + "publish/presets/" + name, content);
    // The file exists in every case, so the preset that names it is passed over for its place
    // outside the toc folder and not because it is missing.
    Put(dir + "elsewhere/Z.toc", Toc("toc", ""));
    // The project names just its TOC root; presets are found by their fixed place,
    // publish/presets, beside the project file.
    const QString project = Put(dir + "help.rhpj", "<project><toc root=\"toc\"/></project>");
    TXqvImporterRobohelpModern importer(project);
    // Reading the project file already settles the default TOC; no import is needed.
    ASSERT_TRUE(importer.ReadProjectFile()) << c.Name;
    EXPECT_EQ(importer.DefaultTocName(), QString::fromUtf8(c.Default)) << c.Name;
    TXqvImporterRobohelpTocInfos infos;
    // The static listing has to agree with the importer object on the default, so both are checked
    // against the same expected name.
    TXqvImporterRobohelp::GetProjectTocInfos(project, &infos);
    ASSERT_EQ(infos.size(), c.Tocs.size()) << c.Name;
    int defaults = 0;
    for (const TXqvImporterRobohelpTocInfo& info : infos) {
      // Adding the flag counts the entries marked as default; the check after the loop wants
      // exactly one.
      defaults += info.FIsDefault;
      if (info.FIsDefault) {
        EXPECT_EQ(info.FName, QString::fromUtf8(c.Default)) << c.Name;
      }
    }
    EXPECT_EQ(defaults, 1) << c.Name;
  }
  // TOC types as listed: a file that cannot be parsed is of unknown type.
  Put("t/toc/a.toc", Toc("booktoc", ""));
  // The type is matched without regard to case: "TOC" counts as online.
  Put("t/toc/b.toc", Toc("TOC", ""));
  Put("t/toc/c.toc", "<map type=\"toc\"");
  // TOC files in subfolders are not listed, which is why three infos are expected from four files.
  Put("t/toc/sub/d.toc", Toc("toc", ""));
  TXqvImporterRobohelpTocInfos infos;
  // An upper-case document element is accepted as well.
  TXqvImporterRobohelp::GetProjectTocInfos(Put("t/help.rhpj", "<PROJECT><toc root=\"toc\"/></PROJECT>"), &infos);
  ASSERT_EQ(infos.size(), 3);
  EXPECT_EQ((QList<int>{infos[0].FTocType, infos[1].FTocType, infos[2].FTocType}),
            (QList<int>{rhttBook, rhttOnline, rhttUnknown}));
  EXPECT_EQ(infos[1].FName, QStringLiteral("b"));
  // b is the default although a sorts first, because a is a book TOC.
  EXPECT_TRUE(infos[1].FIsDefault);
}

TEST_F(ImporterRobohelpModern, TheHtmlTitleAndKeywordsOfATopicFile) {
  // The byte E9 is "é" in windows-1252 and invalid as UTF-8 at this spot, so the title comes out
  // right only if the declared charset is honoured.
  const QString file = Put("k.htm",
                           "<html><head><meta charset=\"windows-1252\"><title>  Caf\xe9 </title>"
                           "<meta name=\"rh-index-keywords\" content=\"one;two, three\">"
                           "<meta name=\"other\" content=\"four\"><meta name=\"RH-INDEX-KEYWORDS\" content=\"THREE,five\">"
                           "</head><body></body></html>");
  EXPECT_EQ(TXqvImporterRobohelpModern::GetHtmlTitle(file), QStringLiteral("Caf\u00e9"));
  // The old entry proves that the call replaces the list's contents instead of appending to them.
  QStringList keywords{"stale"};
  TXqvImporterRobohelpModern::GetHtmlIndexKeywords(file, &keywords);
  // Commas alone separate keywords, so "one;two" stays whole. Both matching meta elements
  // contribute, and "THREE" is dropped as a repeat of "three", the first spelling being kept.
  EXPECT_EQ(keywords, (QStringList{"one;two", "three", "five"}));
  EXPECT_EQ(TXqvImporterRobohelpModern::GetHtmlTitle(FDir.file("missing.htm")), QString());
}

TEST_F(ImporterRobohelpModern, BrokenProjectsAreRefusedWithTheReason) {
  struct TCase {
    const char* Name;
    QMap<QString, QByteArray> Files;
    const char* Message;  // nullptr: false without a message
    // True where a variable read before the failure stays in the library. Variables are imported
    // ahead of the TOC, so V survives a malformed TOC, and a.var survives the malformed b.var read
    // after it.
    bool KeepsVariables;
  } cases[] = {
      {"no project file", {}, "Error importing file - Input file doesn't exist", false},
      {"another document element", {{"help.rhpj", "<rhpml/>"}}, "Invalid RoboHelp project file.", false},
      {"malformed project file", {{"help.rhpj", "<project><title>"}}, "Failed to read RoboHelp project file.\r\n", false},
      {"a DTD", {{"help.rhpj", "<!DOCTYPE project [<!ENTITY e \"x\">]><project/>"}},
       "Failed to read RoboHelp project file.\r\n", false},
      {"no TOC", {{"help.rhpj", "<project><variable root=\"v\"/></project>"}, {"v/a.var", "<map><keydef keys=\"V\"/></map>"}},
       "No table of contents is available for import.", true},
      {"malformed TOC",
       {{"help.rhpj", "<project><toc root=\"toc\"/><variable root=\"v\"/></project>"},
        {"toc/A.toc", "<map type=\"toc\"><page"},
        {"v/a.var", "<map><keydef keys=\"V\"/></map>"}},
       "Failed to import RoboHelp project.\r\n", true},
      {"a TOC that is no map",
       {{"help.rhpj", "<project><toc root=\"toc\"/></project>"}, {"toc/A.toc", "<toc><page navtitle=\"x\"/></toc>"}},
       "Failed to read table of contents file.\r\n", false},
      {"text before a document element",
       {{"help.rhpj", "<project><toc root=\"toc\"/></project>"}, {"toc/A.toc", "map> <name>x</name>"}},
       "Failed to read table of contents file.\r\n", false},
      {"malformed variable file",
       {{"help.rhpj", "<project><toc root=\"toc\"/><variable root=\"v\"/></project>"},
        {"toc/A.toc", Toc("toc", "<page navtitle=\"x\"/>")},
        {"v/a.var", "<map><keydef keys=\"V\"/></map>"},
        {"v/b.var", "<map><keydef"}},
       "Failed to import RoboHelp project.\r\n", true},
  };
  int n = 0;
  for (const TCase& c : cases) {
    // Messages pile up over the cases; remembering the count lets each case look at its own.
    const int before = int(Messages().size());
    const QString dir = QStringLiteral("b%1/").arg(++n);
    for (auto f = c.Files.cbegin(); f != c.Files.cend(); ++f) Put(dir + f.key(), f.value());
    if (c.Message) Expect();
    // The path is put together by hand because the first case writes no files and so has no path
    // returned by Put().
    TXqvImporterRobohelpModern importer(FDir.file("rh/" + dir + "help.rhpj"));
    EXPECT_FALSE(importer.Import()) << c.Name;
    const QStringList messages = Messages().mid(before);
    if (c.Message) {
      ASSERT_EQ(messages.size(), 1) << c.Name;
      // Just the beginning is compared, since several messages go on with details of the failure
      // after the line break.
      EXPECT_TRUE(messages.first().startsWith(c.Message)) << c.Name << ": " << messages.first().toStdString();
    } else {
      EXPECT_TRUE(messages.isEmpty()) << c.Name;
    }
    // A refused project leaves no topics behind, even where its TOC was sound and the variable
    // file was at fault.
    EXPECT_TRUE(Outline().isEmpty()) << c.Name;
    EXPECT_EQ(Items(5).contains("V"), c.KeepsVariables) << c.Name;
    // V may have been kept on purpose; without removing it, the next case that expects no variable
    // would fail.
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({5})) XqvLibraryItems->DeleteItem(i.Id);
  }
}

TEST_F(ImporterRobohelpModern, PicturesOfTopicFilesMoveIntoTheLibraryFromInsideTheProjectOnly) {
  // Returns the encoded bytes by value, so they outlive the local buffer. The solid colour tells
  // later which file was imported.
  const auto png = [](Qt::GlobalColor aColor) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(aColor);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return b.data();
  };
  Put("contents/images/Logo.png", png(Qt::red));
  Write("secret/private.png", png(Qt::blue));
  Put("toc/Main.toc", Toc("toc", "<page navtitle=\"Pictures\" href=\"../contents/pics.htm\"/>"));
  // One picture lies inside the project; the other two are outside it, one reached by climbing out
  // of the folder and one by an absolute path.
  Put("contents/pics.htm", Html("p", "<p>Logo <img src=\"images/Logo.png\"> private "
                                     "<img src=\"../../../secret/private.png\"> <img src=\"" +
                                         FDir.file("secret/private.png").toUtf8() + "\"></p>"));
  TXqvImporterRobohelpModern importer(Put("help.rhpj", "<project><toc root=\"toc\"/></project>"));
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  const TXqvLibraryItemsInfoArray pictures = XqvLibraryItems->GetItemList({1});
  ASSERT_EQ(pictures.size(), 1);
  const std::unique_ptr<QBuffer> content = XqvLibraryItems->GetItemContent(pictures[0].Id);
  ASSERT_TRUE(content);
  // PNG is lossless, so the colour can be compared exactly: red is the picture from inside the
  // project.
  EXPECT_EQ(QImage::fromData(content->data()).pixelColor(0, 0), QColor(Qt::red));
  const auto loaded = Load(TopicNamed("Pictures"));
  // If the editor gives no list, the empty fallback makes the size check fail cleanly instead of
  // reading a missing value.
  const QStringList used = XqvEditor->GetUsedLibraryItems(loaded->Editor).value_or(QStringList());
  // The outside pictures stay as pictures that were not found: names, no
  // library item.
  ASSERT_EQ(used.size(), 3);
  EXPECT_EQ(used[0], pictures[0].Id);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(used[1]), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(used[2]), -1);
}

TEST_F(ImporterRobohelpModern, ATopicMarkWrittenInATocFileAddressesNoTopicOfTheProject) {
  const QString kept = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(kept, "Kept");
  const QString before = Text(kept);
  // The id of an existing topic is planted on a page that is dropped for its nesting and on a book
  // that is imported. Were the mark taken over from the file, the text of b.htm would land in
  // Kept.
  Put("toc/Main.toc", Toc("toc", "<page navtitle=\"Outer\" href=\"../a.htm\">"
                                 "<page xqv-topic-id=\"" + kept.toUtf8() + "\" href=\"../b.htm\"/></page>"
                                 "<book xqv-topic-id=\"" + kept.toUtf8() + "\" navtitle=\"Inner\" href=\"../b.htm\"/>"));
  Put("a.htm", Html("a", "<p>Text a</p>"));
  Put("b.htm", Html("b", "<p>Text b</p>"));
  TXqvImporterRobohelpModern importer(Put("help.rhpj", "<project><toc root=\"toc\"/></project>"));
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  // Inner gets a new topic of its own, and the nested page gets none.
  EXPECT_EQ(Outline(), (QStringList{"Kept", "Outer", "Inner"}));
  EXPECT_EQ(Text(kept), before);
  EXPECT_EQ(Text(TopicNamed("Inner")), QStringLiteral("Text b"));
}

TEST_F(ImporterRobohelpModern, NothingOutsideTheProjectFolderIsRead) {
  // Every kind of file the importer reads is placed beside the project folder, each with a
  // telltale title, text or name that must not turn up in the result.
  Write("secret/outside.htm", Html("Secret title", "<p>secret text</p>", "<meta name=\"rh-index-keywords\" content=\"leak\">"));
  Write("secret/outside.hts", Html("s", "<p>secret snippet</p>"));
  Write("secret/outside.var", "<map><keydef keys=\"Leak\"/></map>");
  Write("secret/outside.toc", Toc("toc", "<page navtitle=\"Leak\"/>"));
  Put("toc/Main.toc", Toc("toc",
                          "<page href=\"../../secret/outside.htm\"/><page navtitle=\"Absolute\" href=\"" +
                              FDir.file("secret/outside.htm").toUtf8() + "\"/>"));
  // From publish/presets/ three steps up leave the project folder and reach the outside TOC, so
  // this preset must not affect the choice of Main.
  Put("publish/presets/p.preset", Preset("Responsive HTML5", "", "../../../secret/outside.toc"));
  // Root folders outside the project count as not given.
  const QString project = Put("help.rhpj",
                              "<project><toc root=\"toc\"/><content root=\"../secret\"/><snippets root=\"../secret\"/>"
                              "<variable root=\"" + FDir.file("secret").toUtf8() + "\"/></project>");
  TXqvImporterRobohelpModern importer(project);
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  EXPECT_EQ(importer.DefaultTocName(), QStringLiteral("Main"));
  EXPECT_EQ(importer.RootFolders().Content, QString());
  // The entries still become topics, but without contents. The first is captioned "outside", from
  // the file name; "Secret title" would mean the file had been opened.
  EXPECT_EQ(Outline(), (QStringList{"outside", "Absolute"}));
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) EXPECT_EQ(Text(t.Id), QString()) << t.Caption.toStdString();
  EXPECT_TRUE(KeywordOutline().isEmpty());
  EXPECT_TRUE(Items(5).isEmpty() && Items(7).isEmpty());
}

}  // namespace
