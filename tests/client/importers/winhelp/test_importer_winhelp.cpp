// The WinHelp importer: a stand-in decompiler leaves the sources of a help
// file in the working folder (a project file, two RTF topic files and the
// pictures); the import makes the topics with their help ids and contexts,
// the index keywords, the links of the jumps and the picture library items,
// and takes the title and copyright. Failing decompilers, unreadable RTF
// and file names that leave the working folder are refused; the project-file
// and RTF text readers are checked on their own.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "ImportersFixture.h"
#include "Xqv.Cli.Forms.Import.h"
#include "Xqv.Cli.Types.ImportInstructions.h"
#include "XqvFakeOptions.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterWinhelp.Project.h"
#include "u_Cli_ImporterWinhelp.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Options whose vendors folder the test chooses.
class TVendorsOptions : public TXqvFakeOptions {
 public:
  QString Vendors;
  QString GetVendorsSystemPath() override { return Vendors; }
};

const QByteArray kProject =
    "; written by the stand-in\r\n"
    "[OPTIONS]\r\n"
    "TITLE=Sample Help\r\n"
    "COPYRIGHT=(c) Sample Writers\r\n"
    "INDEX_SEPARATORS=\",:\"\r\n"
    "\r\n"
    "[FILES]\r\n"
    "topics.rtf\r\n"
    "Second.RTF\r\n"
    "\r\n"
    "[MAP]\r\n"
    "IDH_MAIN 10\r\n"
    "IDH_POPUP=20\r\n"
    "#define IDH_SECOND 30\r\n"
    "IDH_ONLYMAPPED 40\r\n";

// Two topics: jumps to a popup (with "%"), to a topic in a window, to a
// topic only the map names, and a picture that is a jump.
const QByteArray kTopics =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
    "#{\\footnote # IDH_MAIN}\n"
    "${\\footnote $ Main topic}\n"
    "K{\\footnote K printing:options;Print;Setup,Page}\n"
    "\\pard{\\b Main topic}\\par\n"
    "See {\\uldb the popup}{\\v %IDH_POPUP} and {\\uldb here}{\\v IDH_MAIN>second} and "
    "{\\uldb mapped}{\\v IDH_ONLYMAPPED}, {\\uldb later}{\\v IDH_SECOND}.\\par\n"
    "\\pard\\qc \\{bmc logo.bmp\\}{\\v IDH_POPUP}\\par\n"
    "\\page\n"
    "#{\\footnote # IDH_POPUP}\n"
    "${\\footnote $ Popup}\n"
    "K{\\footnote K print}\n"
    "\\pard Popup\\par\n"
    "A \\{BML  diagram.wmf\\} and \\{bmr missing.bmp\\}.\\par\n"
    "}\n";

// A jump back to the first file, and a topic without an id.
const QByteArray kSecond =
    "{\\rtf1\\ansi\n"
    "#{\\footnote # IDH_SECOND}\n"
    "${\\footnote $ Second}\n"
    "\\pard Second\\par\n"
    "Back to {\\uldb main}{\\v IDH_MAIN}.\\par\n"
    "\\page\n"
    "${\\footnote $ Third}\n"
    "\\pard Third\\par\n"
    "}\n";

QByteArray BmpBytes() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "BMP");
  return bytes;
}

class ImporterWinhelp : public xqvtest::TImportersFixture {
 protected:
  void SetUp() override {
    TImportersFixture::SetUp();
    Options = std::make_shared<TVendorsOptions>();
    Options->Vendors = FDir.file("Vendors") + '/';
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliOptionsSettings>(Options);
  }

  // The stand-in decompiler: notes its arguments and working folder, copies
  // the sources folder into the working folder, prints anOutput and ends
  // with anExitCode.
  void Decompiler(const QString& aSources, int anExitCode = 0, const QString& anOutput = "decompiled") {
    const QByteArray script = QStringLiteral(
                                  "#!/bin/sh\n"
                                  "printf '%s\\n' \"$#\" \"$1\" > '%1/args'\n"
                                  "pwd > '%1/cwd'\n"
                                  "[ -d '%2' ] && cp -R '%2/.' .\n"
                                  "printf '%s' '%3'\n"
                                  "exit %4\n")
                                  .arg(FDir.path(), aSources, anOutput)
                                  .arg(anExitCode)
                                  .toUtf8();
    const QString path = Write("Vendors/helpdeco/helpdeco", script);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The sample's sources in a folder; its path.
  QString Sources(const QString& aFolder = "src") {
    Write(aFolder + "/sample.hpj", kProject);
    Write(aFolder + "/topics.rtf", kTopics);
    Write(aFolder + "/second.rtf", kSecond);
    Write(aFolder + "/logo.bmp", BmpBytes());
    Write(aFolder + "/diagram.wmf", QByteArray("\xD7\xCD\xC6\x9A not really a metafile", 28));
    return FDir.file(aFolder);
  }
  QString Hlp(const QString& aName = "My Help.hlp") { return Write(aName, "?_\x03\x00 compiled help"); }

  bool Run(const QString& aHlp, const QString& anOutputPath = QString()) {
    Importer = std::make_unique<TXqvImporterWinhelp>(aHlp);
    Importer->SetOutputPath(anOutputPath);
    return Importer->Import();
  }
  // The names of a topic's pictures, in document order.
  QStringList Pictures(const QString& aTopicId) {
    const auto loaded = Load(aTopicId);
    QStringList out;
    loaded->Edit().RVData().IterateForward([&](TCustomRVData& d, int i) {
      if (d.GetItemStyle(i) == rvsPicture || d.GetItemStyle(i) == rvsHotPicture) out << d.GetItemText(i);
      return true;
    });
    return out;
  }
  QString PictureItem(const QString& aCaption) {
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({1}))
      if (i.Caption == aCaption) return i.Id;
    return {};
  }
  QString Read(const QString& aName) { return QString::fromUtf8(xqvtest::readFile(FDir.file(aName))).trimmed(); }

  std::shared_ptr<TVendorsOptions> Options;
  std::unique_ptr<TXqvImporterWinhelp> Importer;
};

TEST_F(ImporterWinhelp, ImportsTopicsKeywordsLinksAndPictures) {
  Decompiler(Sources());
  const QString out = FDir.file("out");
  ASSERT_TRUE(Run(Hlp(), out)) << Messages().join('\n').toStdString();
  EXPECT_TRUE(Messages().isEmpty());
  // One argument, the full path as it stands (blank included), run in the
  // working folder.
  EXPECT_EQ(Read("args"), "1\n" + FDir.file("My Help.hlp"));
  EXPECT_EQ(QFileInfo(Read("cwd")).canonicalFilePath(), QFileInfo(out).canonicalFilePath());
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("Sample Help"));
  EXPECT_EQ(XqvProjects->GetProjectCopyright(), QStringLiteral("(c) Sample Writers"));

  // Both files, in the order of the project's list, as direct children.
  EXPECT_EQ(Outline(), (QStringList{"Main topic", "Popup", "Second", "Third"}));
  const QString main = TopicNamed("Main topic"), popup = TopicNamed("Popup"), second = TopicNamed("Second");
  EXPECT_EQ(XqvTopics->GetTopicHelpId(main), QStringLiteral("IDH_MAIN"));
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(main), 10);
  EXPECT_EQ(XqvTopics->GetTopicHelpId(popup), QStringLiteral("IDH_POPUP"));
  // "IDH_POPUP=20" is no map line: the topic keeps a context of its own.
  EXPECT_NE(XqvTopics->GetTopicHelpContext(popup), 20);
  EXPECT_EQ(XqvTopics->GetTopicHelpId(TopicNamed("Third")).size(), 32);

  // The title became the caption; the footnotes and page breaks are gone;
  // the jumps' targets stay as hidden text.
  EXPECT_EQ(Text(main).replace("\r\n", "\n"),
            QStringLiteral("See the popup%IDH_POPUP and hereIDH_MAIN>second and mappedIDH_ONLYMAPPED, "
                           "laterIDH_SECOND.\nIDH_POPUP"));
  EXPECT_EQ(Text(popup), QStringLiteral("A  and ."));
  EXPECT_EQ(Text(second), QStringLiteral("Back to mainIDH_MAIN."));
  // The jump to a topic only the map names links to no topic; the one to a
  // topic of the later file finds it once that file is read.
  EXPECT_EQ(Links(main), (QStringList{"Popup#", "Main topic#", "#", "Second#", "Popup#"}));
  EXPECT_EQ(Links(second), QStringList{"Main topic#"});

  // Separators "," and ":"; several keywords in one footnote; a keyword met
  // again with another letter case is the same one.
  EXPECT_EQ(Keywords(), (QStringList{"Print: Main topic,Popup", "printing: ", "\toptions: Main topic", "Setup: ",
                                     "\tPage: Main topic"}));

  // Pictures: the BMP as PNG, the metafile as it is; the references name the
  // items, an unknown one keeps its file name.
  const QString logo = PictureItem("logo"), diagram = PictureItem("diagram");
  ASSERT_FALSE(logo.isEmpty());
  ASSERT_FALSE(diagram.isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(logo), QStringLiteral("png"));
  EXPECT_TRUE(XqvLibraryItems->GetItemContent(logo)->data().startsWith("\x89PNG"));
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(diagram), QStringLiteral("wmf"));
  EXPECT_EQ(XqvLibraryItems->GetItemSource(logo), 1);
  EXPECT_EQ(Pictures(main), QStringList{logo});
  EXPECT_EQ(Pictures(popup), (QStringList{diagram, "missing.bmp"}));
  EXPECT_EQ(Importer->ImportedLibItems().value("logo.bmp"), logo);
}

TEST_F(ImporterWinhelp, DecompilingFailuresAreReportedAndCreateNothing) {
  struct Case {
    const char* Name;
    bool Installed;
    int ExitCode;
    QString Message;
  };
  const QString error = "Error importing HLP file - Can't decompile the HLP file\r\n";
  const Case cases[] = {
      {"no decompiler", false, 0, error},
      {"the decompiler fails", true, 3, error + "damaged file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(FDir.file("Vendors")).removeRecursively();
    if (c.Installed) Decompiler(Sources(), c.ExitCode, "damaged file");
    Expect();
    EXPECT_FALSE(Run(Hlp()));
    EXPECT_EQ(Messages().last(), c.Message);
  }
  Expect();
  EXPECT_FALSE(Run(FDir.file("absent.hlp")));
  EXPECT_EQ(Messages().last(), QStringLiteral("Error importing file - Input file doesn't exist"));
  EXPECT_TRUE(Outline().isEmpty());
  EXPECT_TRUE(XqvLibraryItems->GetItemList({1}).isEmpty());
}

TEST_F(ImporterWinhelp, WithoutAProjectFileTheFileNamedAfterTheHelpFileIsRead) {
  // The volatile folder serves when no working folder is given; it is
  // emptied first, so nothing of an earlier import is read again.
  const QString title = XqvProjects->GetProjectTitle();
  Write("src/legacy.rtf", kSecond);
  Decompiler(FDir.file("src"));
  ASSERT_TRUE(Run(Hlp("Legacy.hlp")));
  EXPECT_EQ(Outline(), (QStringList{"Second", "Third"}));
  const QString working = Importer->OutputPath();
  EXPECT_TRUE(QFileInfo(working + "legacy.rtf").isFile());
  QFile::remove(FDir.file("src/legacy.rtf"));
  ASSERT_TRUE(Run(Hlp("Legacy.hlp")));
  EXPECT_EQ(Importer->OutputPath(), working);
  EXPECT_EQ(Outline(), (QStringList{"Second", "Third"}));
  EXPECT_FALSE(QFileInfo(working + "legacy.rtf").exists());
  EXPECT_EQ(XqvProjects->GetProjectTitle(), title);
}

TEST_F(ImporterWinhelp, TopicFilesOutsideTheWorkingFolderAreNeitherReadNorRewritten) {
  const QByteArray outside = "{\\rtf1 ${\\footnote $ Outside}\\pard Outside\\par \\{bmc x.bmp\\}\\par}";
  const QString escaped = Write("outside.rtf", outside);
  Write("src/second.rtf", kSecond);
  Write("src/h.rtf", kSecond);
  QFile::link(escaped, FDir.file("src/link.rtf"));
  Decompiler(FDir.file("src"));
  // Each refused entry ends the list as a missing one does: neither the
  // later entry nor the file named after the help file is read.
  for (const QString& entry : {QStringLiteral("../outside.rtf"), QStringLiteral("sub\\..\\..\\outside.rtf"),
                               escaped, QStringLiteral("link.rtf")}) {
    SCOPED_TRACE(entry.toStdString());
    Write("src/h.hpj", QStringLiteral("[FILES]\r\n%1\r\nsecond.rtf\r\n").arg(entry).toUtf8());
    ASSERT_TRUE(Run(Hlp("h.hlp"), FDir.file("out")));
    EXPECT_TRUE(Outline().isEmpty());
    EXPECT_EQ(xqvtest::readFile(escaped), outside);
  }
  // The same list without the hostile entry reads.
  Write("src/h.hpj", "[FILES]\r\nsecond.rtf\r\n");
  ASSERT_TRUE(Run(Hlp("h.hlp"), FDir.file("out")));
  EXPECT_EQ(Outline(), (QStringList{"Second", "Third", "Second", "Third"}));
}

TEST_F(ImporterWinhelp, AnRtfFileThatCannotBeReadEndsTheImport) {
  Write("src/h.hpj", "[FILES]\r\nfirst.rtf\r\nbroken.rtf\r\nsecond.rtf\r\n");
  Write("src/first.rtf", "{\\rtf1 ${\\footnote $ First}\\pard First\\par}");
  Write("src/broken.rtf", "PK\x03\x04 this is no RTF");
  Write("src/second.rtf", kSecond);
  Decompiler(FDir.file("src"));
  Expect();
  EXPECT_FALSE(Run(Hlp("h.hlp"), FDir.file("out")));
  EXPECT_TRUE(Messages().last().startsWith(
      "Error importing HLP file - RTF content file couldn't be loaded: \""))
      << Messages().last().toStdString();
  EXPECT_EQ(Outline(), QStringList{"First"});
}

TEST_F(ImporterWinhelp, TopicFilesOfOddShapesGiveWhatTheyHold) {
  struct Case {
    const char* Name;
    QByteArray Rtf;
    QStringList Topics;   // "caption: text"
  };
  const Case cases[] = {
      {"no footnotes", "{\\rtf1 \\pard Just text\\par}", {}},
      {"footnotes and nothing else", "{\\rtf1 ${\\footnote $ Only}}", {"Only: "}},
      {"the title is the last item", "{\\rtf1 ${\\footnote $ T}\\pard T\\par}", {"T: "}},
      {"a page break inside a topic", "{\\rtf1 ${\\footnote $ A}\\pard A\\par one\\page two\\par}",
       {"A: one\ntwo"}},
      {"lower-case mark, short and unknown footnotes",
       "{\\rtf1 ${\\footnote $ B}k{\\footnote k low}#{\\footnote #}@{\\footnote @ x}\\pard B\\par b\\par"
       "\\page ${\\footnote $ C}\\pard C\\par c\\par}",
       {"B: b", "C: c"}},
      {"footnotes written without their mark in the text",
       "{\\rtf1 {\\footnote # IDH_D}{\\footnote $ D}\\pard D\\par d\\par\\page\\page "
       "{\\footnote $ E}\\pard E\\par e\\par}",
       {"D: d", "E: e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) XqvTopics->DeleteTopic(t.Id);
    Write("src/h.rtf", c.Rtf);
    Decompiler(FDir.file("src"));
    ASSERT_TRUE(Run(Hlp("h.hlp"), FDir.file("out")));
    QStringList topics;
    for (const QString& caption : Outline())
      topics << caption + ": " + Text(TopicNamed(caption)).replace("\r\n", "\n");
    EXPECT_EQ(topics, c.Topics);
  }
  // The lower-case keyword mark counts.
  EXPECT_FALSE(XqvKeywords->GetKeywordByCaption("low", XqvKeywords->GetProjectKeyword()).isEmpty());
}

TEST_F(ImporterWinhelp, TopicsGoUnderTheParentTopic) {
  const QString parent = XqvTopics->CreateTopic();
  XqvTopics->MoveTopic(parent, Root, xtamAddChild);
  XqvTopics->SetTopicCaption(parent, "Parent");
  Write("src/h.rtf", kSecond);
  Decompiler(FDir.file("src"));
  Importer = std::make_unique<TXqvImporterWinhelp>(Hlp("h.hlp"));
  Importer->SetParentTopic(parent);
  ASSERT_TRUE(Importer->Import());
  EXPECT_EQ(Outline(), (QStringList{"Parent", "\tSecond", "\tThird"}));
}

TEST_F(ImporterWinhelp, TheImportWindowHandsHelpFilesToTheImporter) {
  EXPECT_TRUE(TwinImport::kFolderExtensions.contains(".hlp"));
  EXPECT_TRUE(TwinImport::FileFilter().first().contains("*.hlp"));
  EXPECT_TRUE(TwinImport::FileFilter().contains("WinHelp file  (*.hlp)|*.hlp"));
  Decompiler(Sources());
  const QString hlp = Hlp();
  TwinImport window;
  TXqvImportInstructionList instructions;
  instructions.AddInstruction(hlp, QFileInfo(hlp).fileName());
  ASSERT_TRUE(window.ImportFiles(instructions)) << Messages().join('\n').toStdString();
  EXPECT_EQ(Outline(), (QStringList{"Main topic", "Popup", "Second", "Third"}));
}

// The decompiler the build puts beside the program, on the sample help file
// Debian ships with its sources: through the import window, a topic per
// section of its document with its title, text, keyword, context number and
// jumps, and the title of its project file.
TEST_F(ImporterWinhelp, TheBuiltDecompilerImportsTheSampleHelpFile) {
  const QString hlp = QStringLiteral("/usr/share/doc/wx3.2-examples/examples/samples/help/doc.hlp");
  if (!QFileInfo(hlp).isFile()) {
    if (xqvtest::isCi()) ADD_FAILURE() << "wx3.2-examples is not installed (scripts/packages/helpformats.txt)";
    GTEST_SKIP() << "no sample help file";
  }
  Options->Vendors = xqvtest::binDir() + QStringLiteral("/Vendors/");
  ASSERT_TRUE(QFileInfo(Options->Vendors + "helpdeco/helpdeco").isExecutable());
  TwinImport window;
  TXqvImportInstructionList instructions;
  instructions.AddInstruction(hlp, QFileInfo(hlp).fileName());
  ASSERT_TRUE(window.ImportFiles(instructions)) << Messages().join('\n').toStdString();
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("Help Demo Document"));

  EXPECT_EQ(Outline(), (QStringList{"Contents", "Introduction", "Chapter 2", "Classes", "Functions", "About"}));
  const struct {
    const char* title;
    const char* id;
    int context;
    const char* text;
  } sections[] = {
      {"Introduction", "intro", 100, "This is a demo document for the wxWindows 'help' sample."},
      {"Classes", "classes", 2, "This would say something about classes, but doesn't yet."},
      {"Functions", "functions", 1, "This would say something about functions, but doesn't yet."},
      {"About", "about", 3, "About this HelpDemo: this file is really not much of a demo, but it's a start."},
      {"Chapter 2", "Chapter2", -1, "Another chapter in this enticing little manual."},
  };
  // The map's numbers, whatever topics without one came before.
  for (const auto& s : sections) {
    SCOPED_TRACE(s.title);
    const QString topic = TopicNamed(s.title);
    ASSERT_FALSE(topic.isEmpty());
    EXPECT_EQ(XqvTopics->GetTopicHelpId(topic).toLower(), QString::fromLatin1(s.id).toLower());
    if (s.context >= 0) EXPECT_EQ(XqvTopics->GetTopicHelpContext(topic), s.context);
    EXPECT_TRUE(Text(topic).startsWith(QString::fromLatin1(s.text))) << Text(topic).toStdString();
  }
  // The contents page, whose title heads it in the decompiled file.
  EXPECT_TRUE(Text(TopicNamed("Contents")).replace("\r\n", "\n").startsWith("Help Demo\n\nby Julian Smart\nContents\n"))
      << Text(TopicNamed("Contents")).toStdString();
  // The jumps of the contents and of the introduction link to their topics.
  EXPECT_EQ(Links(TopicNamed("Contents")), (QStringList{"Introduction#", "Chapter 2#"}));
  EXPECT_EQ(Links(TopicNamed("Introduction")), (QStringList{"Classes#", "Functions#", "About#"}));
  // Each topic is indexed under its title.
  const QStringList keywords = Keywords();
  for (const char* k : {"Contents", "Introduction", "Chapter 2", "Classes", "Functions", "About"})
    EXPECT_TRUE(keywords.contains(QStringLiteral("%1: %1").arg(k))) << k << ": " << keywords.join('|').toStdString();
}

// ----------------------------------------------------------------- readers

TEST(WinhelpProject, OptionsFilesAndMap) {
  const TXqvWinhelpProject p = XqvWinhelpReadProject(
      "[OPTIONS]\rTITLE=A=B\nCOPYRIGHT=\n  INDEX_SEPARATORS=\"\"\":;\"\"\nTitle=ignored\nTITLE\n"
      "[FILES]\n  a.rtf \nsub\\b.rtf\n[MAP]\nIDH_MAIN 10\nIDH_EQ=11\n#define IDH_DEF 12\nIDH_HEX 0x10\n"
      "IDH_TWO  13\nALONE\n[\n[options]\nTITLE=lower\n");
  EXPECT_TRUE(p.HasTitle);
  EXPECT_EQ(p.Title, QStringLiteral("A"));   // after a second "=" nothing counts
  EXPECT_TRUE(p.HasCopyright);
  EXPECT_EQ(p.Copyright, QString());
  EXPECT_TRUE(p.HasIndexSeparators);
  EXPECT_EQ(p.IndexSeparators, QStringLiteral(":;"));
  EXPECT_EQ(p.Files, (QStringList{"a.rtf", "sub\\b.rtf"}));
  const QList<QPair<QString, int>> map{{"IDH_MAIN", 10}, {"#define", -1}, {"IDH_HEX", -1}, {"IDH_TWO", -1}};
  EXPECT_EQ(p.Map, map);
  // A section header in lower case is another section: its title is not
  // taken.
  EXPECT_FALSE(XqvWinhelpReadProject("[options]\nTITLE=x\nCOPYRIGHT=y\n").HasTitle);
  EXPECT_FALSE(XqvWinhelpReadProject("").HasTitle);
  // Windows-1252 bytes and UTF-8 both read.
  EXPECT_EQ(XqvWinhelpDecodeText("caf\xe9 \x80"), QStringLiteral("café €"));
  EXPECT_EQ(XqvWinhelpDecodeText("caf\xc3\xa9"), QStringLiteral("café"));
}

TEST(WinhelpProject, PictureReferencesBecomeFields) {
  struct Case {
    QByteArray In, Out;
    int Count;
  };
  const QByteArray f = "{\\field{\\*\\fldinst XQVBMP ";
  const Case cases[] = {
      {"a \\{bmc x.bmp\\} b", "a " + f + "x.bmp}{\\fldrslt}} b", 1},
      {"\\{BMCT  y.wmf\\}\\{bml z.bmp\\}", f + "y.wmf}{\\fldrslt}}" + f + "z.bmp}{\\fldrslt}}", 2},
      {"\\{bmr name with blank.bmp\\}", f + "name}{\\fldrslt}}", 1},
      // Group braces inside, or an escaped backslash before: left alone.
      {R"(\{bmc a}b.bmp\})", R"(\{bmc a}b.bmp\})", 0},
      {R"(\{bmc a{\b x.bmp\})", R"(\{bmc a{\b x.bmp\})", 0},
      {R"(\{bmc a\\} \\{bmc x.bmp\})", R"(\{bmc a\\} \\{bmc x.bmp\})", 0},
      {R"(\\\{bmc x.bmp\})", R"(\\)" + f + "x.bmp}{\\fldrslt}}", 1},
      {"\\{bmx x.bmp\\} {bmc x.bmp} \\{bmc x.bmp", "\\{bmx x.bmp\\} {bmc x.bmp} \\{bmc x.bmp", 0},
      {"\xe9\\'e9 \\{bmc p.bmp\\}\xff", "\xe9\\'e9 " + f + "p.bmp}{\\fldrslt}}\xff", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In.toStdString());
    int count = -1;
    EXPECT_EQ(XqvWinhelpReplacePictureReferences(c.In, &count), c.Out);
    EXPECT_EQ(count, c.Count);
  }
}

TEST(WinhelpProject, JumpTargets) {
  const QPair<QString, QString> cases[] = {
      {"IDH_MAIN", "IDH_MAIN"},           {"IDH_MAIN>second", "IDH_MAIN"},
      {"other.hlp#IDH_X>win", "IDH_X"},   {" IDH_Y @other.hlp ", "IDH_Y @other.hlp"},
      {"%IDH_POPUP", "%IDH_POPUP"},       {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(XqvWinhelpValidLink(in), out) << in.toStdString();
  EXPECT_EQ(XqvWinhelpLookupId(" %%IDH_POPUP% "), QStringLiteral("IDH_POPUP"));
  TXqvImporterWinhelpTopicInfoList list;
  EXPECT_EQ(list.CreateOrGetTopic("IDH_Main"), 0);
  EXPECT_EQ(list.GetTopicIndex("%idh_main"), 0);
  EXPECT_EQ(list.CreateOrGetTopic(" IDH_MAIN"), 0);
  EXPECT_EQ(list.GetTopicIndex("IDH_OTHER"), -1);
  list.SetTopic_Help_TopicKeywords("IDH_OTHER", " a ; ;b;");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1].Help_TopicKeywords, (QStringList{"a", "b"}));
  EXPECT_EQ(list[1].Help_TopicContextNb, -1);
  EXPECT_EQ(list[1].RVF_Title_StartItemNo, -1);
}

}  // namespace
