// The report assembly and the Word generator: the marks and page breaks of
// the assembled document, and DOCX and RTF files of the default template
// read by LibreOffice, pdftotext, python3-docx and xmllint.
#include <QBuffer>
#include <QDir>
#include <QImage>

#include <cmath>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include "../XqvTopicContentFromFile.h"
#include "../XqvTestCertificate.h"
#include "../ReportFixture.h"
#include "RVZipEntryReader.h"
#include "Xqv.Parallel.h"
#include "Xqv.Cli.Generators.Word.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ReportHelper.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.OfficeSigner.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Secrets.h"
#include "u_Cli_Func_TopicsMeta.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace scriptgen;

namespace {

// The Word generator with the assembled report kept: per item of the
// report document its text, its kind and its marks, before the file is
// written (SaveFile false: nothing written, as a base report would).
class TWordProbe : public TXqvGeneratorWord {
 public:
  // One entry per item of the report document, in document order. The fields are plain copies, so
  // the tests can read them after the run without touching the document again.
  struct TItem {
    QString Text;
    bool PageBreak = false;
    QString Checkpoint;
    QString Tag;
    bool TocNumber = false;
    bool IsText = false;
  };
  // Entries are only appended and never cleared, so a probe serves a single run. The tests that
  // look at the shape create a new probe for each build.
  std::vector<TItem> Items;
  bool SaveFile = true;
  using TXqvGeneratorBaseReport::FCheckpointList;

 protected:
  // Walks the finished document just before it would be written. Text starts empty for an item
  // that is not text, and a label's own text then replaces it. In this way a contents number item
  // gets a readable Text, the "XXXXX" that AssemblyRules expects after each contents line.
  bool DoFinishReport() override {
    TRVDocumentData& d = FRVReport->RichView().RVData();
    for (int i = 0; i < d.ItemCount(); ++i) {
      TCustomRVItemInfo* it = d.GetItem(i);
      TItem r;
      r.Text = it->IsText() ? d.GetItemText(i) : QString();
      if (auto* label = dynamic_cast<TRVLabelItemInfo*>(it)) r.Text = label->Text;
      r.PageBreak = it->PageBreakBefore();
      // An item without a checkpoint gives a null pointer here, and its Checkpoint stays empty.
      // BlankHeadingDeepLevelsAndPageBreaks relies on this when it looks an item up by checkpoint
      // name.
      if (const TRVCheckpoint* cp = d.GetItemCheckpoint(i)) r.Checkpoint = cp->Name;
      r.Tag = it->Tag;
      r.TocNumber = dynamic_cast<TXqvRVTocNumberItem*>(it) != nullptr;
      r.IsText = it->IsText();
      Items.push_back(r);
    }
    // With SaveFile off the step still reports success, so Run can return true and the tests can
    // assert on it although no document file was made.
    return SaveFile ? TXqvGeneratorWord::DoFinishReport() : true;
  }
};

// Base for the tests that build a report: it registers the Word generator, fills topics from
// Markdown and turns a result into plain text through outside tools. Tests that need a tool name
// it with XQV_REQUIRE_TOOL before they use it.
class WordBuild : public reportgen::ReportFixture {
 public:
  void SetUp() override { SetUpReport(TXqvGeneratorWord::ClassKind(), [] { RegisterGeneratorWord(); }); }
  // Each call overwrites the same in.md, so a topic has to take its text in during the call. Tests
  // that fill several topics in a row depend on that.
  void Content(const QString& aTopic, const QByteArray& aMarkdown) {
    const QString path = dir.file(QStringLiteral("in.md"));
    Write(path, aMarkdown);
    xqvtest::SetTopicContentFromFile(aTopic, path);
  }
  QString Default() const { return S + QStringLiteral("word/default"); }
  static xqvtest::ProcessResult Tool(const QString& aTool, const QStringList& anArgs) {
    return xqvtest::runProcess(aTool, anArgs);
  }
  // Text of the PDF LibreOffice makes of aFile.
  QString PdfText(const QString& aFile) {
    // The result name follows LibreOffice's rule of swapping the last suffix, so sample.docx gives
    // pdf/sample.pdf. Two documents with the same base name in one test would overwrite each
    // other's PDF.
    const QString pdfDir = dir.file(QStringLiteral("pdf"));
    QDir().mkpath(pdfDir);
    // The UserInstallation setting gives LibreOffice a profile of its own inside the test folder,
    // so the run neither reads the user's settings nor hands its work to an office process already
    // running on the usual profile.
    const auto c = Tool(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("lo")),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                         QStringLiteral("--outdir"), pdfDir, aFile});
    // EXPECT is used because an ASSERT macro can only stand in a function returning void. After a
    // failed conversion the function goes on and returns whatever pdftotext printed.
    EXPECT_EQ(c.exitCode, 0) << c.err.toStdString();
    const QString pdf = pdfDir + QLatin1Char('/') + QFileInfo(aFile).completeBaseName() + QStringLiteral(".pdf");
    // The final "-" sends the text to standard output. With -layout the title, the dots and the
    // page number of a contents line stay on one line, which the patterns for the contents need.
    const auto t = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_EQ(t.exitCode, 0) << t.err.toStdString();
    return QString::fromUtf8(t.out);
  }
};

// The texts of the probe's items, "|" before an item with a page break.
QStringList Shape(const std::vector<TWordProbe::TItem>& anItems) {
  // Blank items are dropped unless they carry a page break, so a lost or extra break still shows.
  // For example a heading "2 Second" that starts a page becomes "|2 Second", and an empty
  // paragraph between two headings disappears. Items that are neither text nor contents numbers
  // are left out even with a break.
  QStringList r;
  for (const auto& i : anItems)
    if ((i.IsText || i.TocNumber) && (!i.Text.trimmed().isEmpty() || i.PageBreak))
      r << (i.PageBreak ? QStringLiteral("|") : QString()) + i.Text;
  return r;
}

// Builds one project under four settings and compares the start of the document, then the
// checkpoints. The hidden topic separates the two numberings: it takes number 2.1 in the body and
// pushes Child to 2.2, while the contents skip it and list Child as 2.1.
TEST_F(WordBuild, AssemblyRules) {
  // First (1), Second (2) with Hidden (2.1, hidden in the contents) and
  // Child (2.2 in the body, 2.1 in the contents); Empty (kind 1), Web (kind 2).
  const QString hidden = Topic(QStringLiteral("Hidden"), QStringLiteral("hid-den"), 0);
  XqvTopics->MoveTopic(hidden, T2, xtamAddChild);
  XqvTopics->SetTopicVisibility(hidden, 1);
  const QString child = Topic(QStringLiteral("Child"), QStringLiteral("child-topic"), 0);
  XqvTopics->MoveTopic(child, T2, xtamAddChild);
  const QString empty = Topic(QStringLiteral("Empty"), QStringLiteral("empty"), 0);
  XqvTopics->SetTopicKind(empty, 1);
  const QString web = Topic(QStringLiteral("Web"), QStringLiteral("web"), 0);
  XqvTopics->SetTopicKind(web, 2);
  Content(T1, "Alpha text\n");
  Content(child, "Child text\n");

  struct TCase {
    const char* name;
    const char* hideCover;
    const char* hideToc;
    const char* maxLevels;
    // Only this many leading entries of the shape are compared, so a case can stop as soon as its
    // own rule has been shown.
    QStringList startsWith;
  };
  // Whatever comes first in the document has no page break, or an empty page would precede it. So
  // "Table of contents" has the bar after a cover and loses it when the cover is hidden, and "1
  // First" loses it when both are hidden. With zero levels the contents title remains, without
  // lines below it.
  const std::vector<TCase> cases{
      {"cover and contents", "0", "0", "9",
       {"Sample Guide", "Ada Writer", "|Table of contents", "1 First", "XXXXX", "2 Second", "XXXXX", "2.1 Child",
        "XXXXX", "3 Empty", "XXXXX", "|1 First", "Alpha text", "|2 Second", "2.1 Hidden", "2.2 Child", "Child text"}},
      {"no cover", "1", "0", "9", {"Table of contents", "1 First", "XXXXX"}},
      {"neither", "1", "1", "9", {"1 First", "Alpha text", "|2 Second"}},
      {"contents of no level", "0", "0", "0", {"Sample Guide", "Ada Writer", "|Table of contents", "|1 First"}},
  };
  for (const TCase& c : cases) {
    SetVariable(QStringLiteral("HideCoverPage"), QLatin1String(c.hideCover));
    SetVariable(QStringLiteral("HideToc"), QLatin1String(c.hideToc));
    SetVariable(QStringLiteral("TocMaxLevels"), QLatin1String(c.maxLevels));
    auto g = Generator<TWordProbe>();
    g->SaveFile = false;
    ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.docx"))) << c.name << Lines.join('\n').toStdString();
    const QStringList shape = Shape(g->Items);
    EXPECT_EQ(shape.mid(0, c.startsWith.size()).join('\n').toStdString(), c.startsWith.join('\n').toStdString())
        << c.name;
    // Kind 1 is listed but has no heading; kind 2 is nowhere.
    EXPECT_FALSE(shape.contains(QStringLiteral("|3 Empty")) || shape.contains(QStringLiteral("3 Empty")) &&
                 c.hideToc[0] == '1') << c.name;
    // Web still has a checkpoint and the number 4, which is why the checkpoint list holds six
    // entries although the document shows nothing of this topic.
    EXPECT_FALSE(shape.join(' ').contains(QStringLiteral("Web"))) << c.name;
    // One checkpoint per generated topic, Word references without hyphens.
    EXPECT_EQ(g->FCheckpointList.size(), 6u) << c.name;
    // The tag ties a contents number to its target, so each number item needs one. The number
    // itself cannot be known yet, as the pages are not laid out at this point.
    for (const auto& i : g->Items)
      if (i.TocNumber) EXPECT_TRUE(i.Tag.startsWith(QStringLiteral("P#"))) << c.name;
    // Drops the log of this case, so that a failure in the next one prints only its own lines.
    Lines.clear();
    // The checkpoints are compared in the two cases with contents of nine levels and of none. The
    // expected values are the same for both, so visibility in the contents and the parent index do
    // not depend on TocMaxLevels.
    if (c.hideToc[0] == '1') continue;
    // The checkpoints as read back: names and parents' names from help ids,
    // titles numbered among all generated topics, ids of their own.
    const QString top = QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(XqvTopics->GetTopicParent(T1));
    struct TExpected {
      QString name, parent, title;
      // Position of the parent in the checkpoint list, or -1 for a topic at the top. Hidden and
      // Child give 1, the place of Second. A top topic has -1 and still a parent name, because the
      // name comes from the topic above it.
      int parentInToc;
      bool visible;
    };
    const std::vector<TExpected> expected{
        {QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(T1), top, QStringLiteral("1 First"), -1, true},
        {QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(T2), top, QStringLiteral("2 Second"), -1, true},
        {QStringLiteral("_topic_hid-den"), QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(T2),
         QStringLiteral("2.1 Hidden"), 1, false},
        {QStringLiteral("_topic_child-topic"), QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(T2),
         QStringLiteral("2.2 Child"), 1, true},
        {QStringLiteral("_topic_empty"), top, QStringLiteral("3 Empty"), -1, true},
        {QStringLiteral("_topic_web"), top, QStringLiteral("4 Web"), -1, true}};
    QStringList ids;
    // The size check further up does not stop the test, so the loop is bounded by both lists. A
    // list that came out too short is reported there instead of being read past its end here.
    for (size_t k = 0; k < expected.size() && k < g->FCheckpointList.size(); ++k) {
      const TXqvGeneratorCheckPoint& cp = *g->FCheckpointList[k];
      EXPECT_EQ(cp.Name(), expected[k].name) << c.name << k;
      EXPECT_TRUE(cp.HasName(expected[k].name.toUpper(), Qt::CaseInsensitive)) << k;
      EXPECT_EQ(cp.ParentCheckpointName(), expected[k].parent) << c.name << k;
      EXPECT_EQ(cp.Title(), expected[k].title) << c.name << k;
      EXPECT_EQ(cp.ParentIndexInToc(), expected[k].parentInToc) << c.name << k;
      EXPECT_EQ(cp.VisibleInToc(), expected[k].visible) << c.name << k;
      EXPECT_TRUE(cp.IsTopicCheckPoint());
      EXPECT_EQ(cp.Id().size(), 32);
      // Two calls have to give the same id: it must belong to the checkpoint and not be made anew
      // on each call. The check after the loop adds that no two checkpoints share one.
      EXPECT_EQ(cp.Id(), cp.Id());
      ids << cp.Id();
    }
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 6);
  }
}

TEST_F(WordBuild, BlankHeadingDeepLevelsAndPageBreaks) {
  // Second has no header text: a marker stands where its heading would be
  // and carries its page break. A chain eleven levels deep under First
  // uses the level-9 fonts below level 9.
  XqvTopics->SetTopicHeaderKind(T2, 1);
  XqvTopics->SetTopicHeaderText(T2, QStringLiteral("   "));
  QString parent = T1;
  QStringList chain;
  // First is level 1, so the topic named L5 sits at level 5. Each new topic becomes the parent of
  // the next, which makes a single chain with one child per level.
  for (int level = 2; level <= 11; ++level) {
    const QString t = Topic(QStringLiteral("L%1").arg(level), QStringLiteral("l%1").arg(level), 0);
    XqvTopics->MoveTopic(t, parent, xtamAddChild);
    chain << t;
    parent = t;
  }
  SetVariable(QStringLiteral("HideCoverPage"), QStringLiteral("1"));
  SetVariable(QStringLiteral("HideToc"), QStringLiteral("1"));
  auto g = Generator<TWordProbe>();
  g->SaveFile = false;
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.docx"))) << Lines.join('\n').toStdString();
  const QStringList shape = Shape(g->Items);
  // The numbering stops at nine parts. L9 has nine by its own depth, and L10 and L11 keep nine
  // instead of growing to ten and eleven.
  EXPECT_TRUE(shape.contains(QStringLiteral("1.1.1.1.1.1.1.1.1 L10"))) << shape.join('\n').toStdString();
  EXPECT_TRUE(shape.contains(QStringLiteral("1.1.1.1.1.1.1.1.1 L11")));
  // The marker of Second: not text, with the page break and the checkpoint.
  bool found = false;
  for (const auto& i : g->Items)
    if (i.Checkpoint == QStringLiteral("_topic_second")) {
      found = true;
      EXPECT_FALSE(i.IsText);
      EXPECT_TRUE(i.PageBreak);
    }
  // Without this the loop would pass silently if no item had the checkpoint of Second.
  EXPECT_TRUE(found);
  // Cover and contents are both hidden, so the heading of First opens the document and must not
  // ask for a new page.
  EXPECT_FALSE(shape.first().startsWith(QLatin1Char('|')));
}

TEST_F(WordBuild, TitlePageFollowsTheHeadersOnly) {
  XQV_REQUIRE_TOOL("unzip");
  // A copy of the default template whose first-page footer differs but
  // whose first-page header is the default one.
  const QString folder = S + QStringLiteral("word/footfirst");
  // The target must not exist beforehand, since cp -r would then put the copy inside it and
  // template.info would not be where the next lines look for it.
  ASSERT_EQ(Tool(QStringLiteral("cp"), {QStringLiteral("-r"), Default(), folder}).exitCode, 0);
  QByteArray info = xqvtest::readFile(folder + QStringLiteral("/template.info"));
  // QByteArray::replace leaves the data as it is when the text is not found. The three
  // replacements therefore depend on the exact spelling in the default template.info, and a change
  // there has to be followed here.
  info.replace("name=Default", "name=Foot first");
  info.replace("header-FirstAsDefault=0", "header-FirstAsDefault=1");
  info.replace("footer-FirstAsDefault=1", "footer-FirstAsDefault=0");
  Write(folder + QStringLiteral("/template.info"), info);
  // Has to come after the new template.info is written, so that the list is built from the changed
  // file.
  XqvTemplates->UpdateTemplateList();
  // The default template has a first-page header of its own and must get w:titlePg, Word's switch
  // for a different first page. The copy differs only in its first-page footer and must not get
  // it: the header alone decides.
  for (const auto& [templ, titlePage] : {std::pair{Default(), true}, std::pair{folder, false}}) {
    auto g = Generator<TXqvGeneratorWord>();
    ASSERT_TRUE(Run(*g, templ, QStringLiteral("doc.docx"))) << Lines.join('\n').toStdString();
    const QByteArray document = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), out.file("doc.docx"),
                                                               QStringLiteral("word/document.xml")}).out;
    EXPECT_EQ(document.contains("w:titlePg"), titlePage) << templ.toStdString();
  }
}

// The fitting of pictures on the assembled document.
class TFitProbe : public TXqvGeneratorWord {
 public:
  // A pair of zeros means that the fitting did not touch the picture and it keeps its natural
  // size.
  std::vector<std::pair<int, int>> Sizes;  // image width, height after fitting
  // A negative value is relative to Room, which is known only during the run: -1 gives Room, -2
  // gives Room + 1 and -3 gives Room + 2. A value of zero or more is taken as it is.
  std::vector<int> Widths;                 // picture widths to add, pixels
  int Filler = 0;                          // text paragraphs before each picture
  int Room = 0;

 protected:
  // Makes a one-colour picture of the given width and 101 pixels height, encoded as PNG because
  // the item keeps the bytes of an image file. ParaNo 0 starts a new paragraph, so the picture
  // stands alone and its width is measured against the whole room.
  static std::unique_ptr<TRVGraphicItemInfo> Picture(int aWidth) {
    QImage picture(aWidth, 101, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    picture.save(&b, "PNG");
    auto item = std::make_unique<TRVGraphicItemInfo>();
    item->GraphicData = png;
    item->GraphicFormat = QStringLiteral("png");
    item->ParaNo = 0;
    return item;
  }
  // Takes the place of the generator's own compile step: the document gets just the filler and the
  // pictures, and the fitting is called directly on it.
  bool DoCompile() override {
    TCustomRichViewEdit* edit = dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(FRVEditor));
    // Must be read before the loop, which turns negative widths into pixels with it. The tests use
    // the same value for the sizes they expect.
    Room = FTemplateInfo->PageInfo.CalculatedDocWidthRounded();
    for (int w : Widths) {
      for (int k = 0; k < Filler; ++k) edit->RVData().AddNL(QStringLiteral("Filler %1").arg(k), 0, 0);
      edit->RVData().AddItem(QString(), Picture(w < 0 ? Room - w - 1 : w));
    }
    // Runs once, after all pictures are in, because the fitting walks the whole document. The
    // sizes are then read back in document order, so Sizes[i] belongs to Widths[i].
    ResizeFitPictures();
    for (int i = 0; i < edit->RVData().ItemCount(); ++i)
      if (auto* p = dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(i)))
        Sizes.push_back({p->ImageWidth, p->ImageHeight});
    return true;
  }
};

TEST_F(WordBuild, PicturesWiderThanTheRoomAreScaledDown) {
  auto g = Generator<TFitProbe>();
  g->Widths = {-1, -2, -3};  // exactly the room, one pixel wider, two wider
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.docx"))) << Lines.join('\n').toStdString();
  ASSERT_EQ(g->Sizes.size(), 3u);
  const int room = g->Room;
  // A picture exactly as wide as the room fits and is left alone. Scaling begins with the first
  // pixel too many: if the room were 600, a picture of 601 by 101 would become 600 wide and 600 /
  // 601 * 101 = 100.83, rounded to 101, high.
  EXPECT_EQ(g->Sizes[0], std::make_pair(0, 0));
  // Height 101 scaled by room / (room + 1), rounded half to even.
  EXPECT_EQ(g->Sizes[1], std::make_pair(room, int(std::nearbyint(double(room) / (room + 1) * 101))));
  EXPECT_EQ(g->Sizes[2].first, room);
}

// The same in a long document, whose layout the walk lets go of behind it.
TEST_F(WordBuild, PicturesAreFittedAllThroughALongDocument) {
  auto g = Generator<TFitProbe>();
  // The last width repeats the second one, so a picture far down the document must come out with
  // the same size as one near its start.
  g->Widths = {-1, -2, -3, -2};
  // 700 paragraphs go before each of the four pictures, 2800 in all, which spreads the pictures
  // over many pages.
  g->Filler = 700;
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.docx"))) << Lines.join('\n').toStdString();
  ASSERT_EQ(g->Sizes.size(), 4u);
  const int room = g->Room;
  const std::pair<int, int> wider{room, int(std::nearbyint(double(room) / (room + 1) * 101))};
  EXPECT_EQ(g->Sizes[0], std::make_pair(0, 0));
  EXPECT_EQ(g->Sizes[1], wider);
  EXPECT_EQ(g->Sizes[2].first, room);
  EXPECT_EQ(g->Sizes[3], wider);
}

TEST_F(WordBuild, DefaultTemplateDocxIsReadByWordProcessors) {
  XQV_REQUIRE_TOOL("soffice");
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("xmllint");
  XQV_REQUIRE_TOOL("unzip");
  const QString child = Topic(QStringLiteral("Child"), QStringLiteral("child-topic"), 0);
  XqvTopics->MoveTopic(child, T2, xtamAddChild);
  Content(T1, "Alpha text\n");
  Content(T2, "Beta text\n");
  Content(child, "Gamma text\n");
  auto g = Generator<TXqvGeneratorWord>();
  const QString docx = out.file(QStringLiteral("Manual/sample.docx"));
  // The document goes into a subfolder of the output folder, which is made here before the run.
  QDir().mkpath(QFileInfo(docx).absolutePath());
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("Manual/sample.docx"))) << Lines.join('\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("Skipping document signing")));
  EXPECT_TRUE(Logged(QStringLiteral("Skipping document encrypting")));
  // QStringList::indexOf matches a pattern against the whole entry, hence the leading ".*" for
  // whatever stands before the message. A missing signing line would give -1 and satisfy the
  // comparison, which is why both messages are also checked on their own above.
  EXPECT_LT(Lines.indexOf(QRegularExpression(QStringLiteral(".*Skipping document signing"))),
            Lines.indexOf(QRegularExpression(QStringLiteral(".*Skipping document encrypting"))));
  // Hidden files are listed too, so a temporary file left beside the document would be noticed.
  EXPECT_EQ(QDir(QFileInfo(docx).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("sample.docx")});

  // Every part is well-formed XML; the contents lines are PAGEREF fields.
  const auto list = Tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), docx});
  ASSERT_EQ(list.exitCode, 0);
  for (const QString& part : QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts)) {
    if (!part.endsWith(QStringLiteral(".xml")) && !part.endsWith(QStringLiteral(".rels"))) continue;
    QString pattern = part;
    // unzip reads square brackets in a member name as a set of characters. The part
    // [Content_Types].xml is found only when they are escaped.
    pattern.replace(QLatin1Char('['), QStringLiteral("\\[")).replace(QLatin1Char(']'), QStringLiteral("\\]"));
    const auto bytes = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), docx, pattern});
    const QString file = dir.file(QStringLiteral("part.xml"));
    Write(file, bytes.out);
    EXPECT_EQ(Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).exitCode, 0) << part.toStdString();
  }
  const QByteArray document = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), docx,
                                                             QStringLiteral("word/document.xml")}).out;
  // The help id is child-topic, but the field says child_topic: a Word bookmark name cannot
  // contain a hyphen. Field and bookmark must be changed in the same way or the page number cannot
  // be resolved.
  EXPECT_TRUE(document.contains("PAGEREF _topic_child_topic")) << document.left(4000).toStdString();
  EXPECT_TRUE(document.contains("w:titlePg"));

  const QString text = PdfText(docx);
  EXPECT_TRUE(text.contains(QStringLiteral("Sample Guide"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Ada Writer")));
  EXPECT_TRUE(text.contains(QStringLiteral("Table of contents")));
  // The cover is page 1 and the contents page 2, so First is on page 3. Second starts page 4, and
  // its child runs on below it without a break, which gives 4 for "2.1 Child" as well.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("1 First\\s*\\.+\\s*3")).match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("2.1 Child\\s*\\.+\\s*4")).match(text).hasMatch());
  EXPECT_TRUE(text.contains(QStringLiteral("Gamma text")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("Page 3 of \\d")).match(text).hasMatch()) << text.toStdString();

  // The interpreter is given by its full path, so another python3 earlier in PATH is not picked
  // up. Without the docx module the check is left out on a developer's machine, while on CI its
  // absence counts as a failure.
  const bool haveDocx = Tool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import docx")}).exitCode == 0;
  if (!haveDocx && xqvtest::isCi()) ADD_FAILURE() << "python3-docx missing";
  if (haveDocx) {
    // Prints one line for each non-blank paragraph with an outline level, taking size and font
    // from its first non-blank run. Outline levels in the file count from 0, so "1 First" shows 0
    // and "2.1 Child" shows 1.
    const auto py = Tool(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral("import docx,sys\n"
                                         "d=docx.Document(sys.argv[1])\n"
                                         "for p in d.paragraphs:\n"
                                         "  lv=p._p.xpath('./w:pPr/w:outlineLvl/@w:val')\n"
                                         "  if lv and p.text.strip():\n"
                                         "    r=[x for x in p.runs if x.text.strip()][0]\n"
                                         "    print('%s|%s|%s|%s' % (p.text.strip(), lv[0], r.font.size.pt, r.font.name))\n"),
                          docx});
    EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
    const QString listed = QString::fromUtf8(py.out);
    // In order, with the outline level and font of their template level (the
    // contents title takes the level-1 font).
    EXPECT_EQ(listed.split('\n', Qt::SkipEmptyParts),
              QStringList({"Table of contents|0|20.0|Liberation Sans", "1 First|0|20.0|Liberation Sans",
                           "2 Second|0|20.0|Liberation Sans",
                           "2.1 Child|1|16.0|Liberation Sans"}))
        << listed.toStdString();
  }
}

TEST_F(WordBuild, CountersAreFieldsUnlessWrittenAsText) {
  XQV_REQUIRE_TOOL("soffice");
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("xmllint");
  XQV_REQUIRE_TOOL("unzip");
  // Two figures in First's content, numbered by the generation.
  const QString figure = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(figure, xlkCounter);
  XqvLibraryItems->SetItemCaption(figure, QStringLiteral("Figure"));
  XqvLibraryItems->SetItemSource(figure, xlsStored);
  // The placeholders are filled in for each counter: the second figure, with the caption Wiring,
  // reads "Fig. 2: Wiring".
  XqvLibraryItems->SetItemContentFromText(figure, QStringLiteral("Fig. {n}: {caption}"));
  {
    // The content is put together in a temporary editor because counters are document items. It
    // has to be stored as the topic's content before the editor is destroyed.
    QObject* e = XqvEditor->CreateTemporaryEditor();
    TCustomRVData& d = TXqvEditor::RichViewOf(e)->RVData();
    d.AddNL(QStringLiteral("Before"), 0, 0);
    for (const char* caption : {"Setup", "Wiring"}) {
      auto c = std::make_unique<TXqvRVItemLibCounter>(0, QString());
      c->SetLibItemId(figure);
      c->SetCaption(QLatin1String(caption));
      c->ParaNo = 0;
      d.AddItem(QString(), std::move(c));
    }
    XqvEditor->SetAsTopicContent(e, T1);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  SetVariable(QStringLiteral("HideCoverPage"), QStringLiteral("1"));
  SetVariable(QStringLiteral("HideToc"), QStringLiteral("1"));
  // The same project is built both ways under two names, so each round reads its own document and
  // its own PDF.
  for (const bool asText : {false, true}) {
    SCOPED_TRACE(asText ? "as text" : "as fields");
    SetVariable(QStringLiteral("CountersAsText"), asText ? QStringLiteral("1") : QStringLiteral("0"));
    const QString name = asText ? QStringLiteral("text.docx") : QStringLiteral("fields.docx");
    auto g = Generator<TXqvGeneratorWord>();
    ASSERT_TRUE(Run(*g, Default(), name)) << Lines.join('\n').toStdString();
    const QByteArray document =
        Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), out.file(name), QStringLiteral("word/document.xml")}).out;
    const QString file = dir.file(QStringLiteral("document.xml"));
    Write(file, document);
    EXPECT_EQ(Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).exitCode, 0);
    // Word numbers the fields itself (sequence "Figure"); as text the
    // numbers stand in the runs.
    EXPECT_EQ(int(document.count("SEQ Figure \\* ARABIC")), asText ? 0 : 2) << document.toStdString();
    // As a field the number sits in runs of its own, so the whole caption cannot stand between one
    // pair of tags. That happens only when the number is written as text.
    EXPECT_EQ(document.contains(">Fig. 1: Setup<"), asText);
    EXPECT_EQ(document.contains(">Fig. 2: Wiring<"), asText);
    // The reader must see the same captions either way: LibreOffice works out the sequence fields
    // itself, and the numbers have to agree with those written as text.
    const QString text = PdfText(out.file(name));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Fig\\. 1: Setup\\s*Fig\\. 2: Wiring")).match(text).hasMatch())
        << text.toStdString();
  }
}

TEST_F(WordBuild, RtfAndReadOnlyFolder) {
  XQV_REQUIRE_TOOL("soffice");
  XQV_REQUIRE_TOOL("pdftotext");
  Content(T1, "Alpha text\n");
  SetVariable(QStringLiteral("GenerateRTFFormat"), QStringLiteral("1"));
  {
    auto g = Generator<TXqvGeneratorWord>();
    ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.rtf"))) << Lines.join('\n').toStdString();
    EXPECT_TRUE(xqvtest::readFile(out.file(QStringLiteral("doc.rtf"))).startsWith("{\\rtf1"));
    const QString text = PdfText(out.file(QStringLiteral("doc.rtf")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 First"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Alpha text")));
  }
  // A folder the user may not write into (rights dropped when running as root).
  const QString locked = out.file(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  // Leaves only the second run's lines in the log, so the message looked for below cannot come
  // from the successful build.
  Lines.clear();
  auto g = Generator<TXqvGeneratorWord>();
  // Starts as true so that the check below can pass only if Run itself returned false.
  bool result = true;
  {
    // The changed user lasts for this block alone. Root ignores permission bits, so mode 0555 by
    // itself would not stop the write.
    const xqvtest::TUnprivileged user({dir.path(), out.path(), sys.path()});
    ASSERT_TRUE(user.ok()) << user.error().toStdString();
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    result = Run(*g, Default(), QStringLiteral("locked/doc.rtf"));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
  }
  EXPECT_FALSE(result);
  EXPECT_TRUE(Logged(QStringLiteral("Make sure the file is not already in use"))) << Lines.join('\n').toStdString();
  // The failed run must leave nothing behind, not even a hidden partial file.
  EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

class WordSecurity : public WordBuild {
 public:
  void SetUp() override {
    WordBuild::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is shared by the whole process and keeps its services from one test to the
    // next, so a service is registered only if an earlier test has not done so.
    if (!c.IsRegistered<IXqvCliServiceOfficeSigner>()) RegisterServiceOfficeSigner(c);
    if (!c.IsRegistered<IXqvCliServiceOfficeEncryptor>()) RegisterServiceOfficeEncryptor(c);
    if (!c.IsRegistered<IXqvCliServiceSymmetricCrypto>()) RegisterServiceSymmetricCrypto(c);
    Content(T1, "Alpha text\n");
  }
  void Meta(const char* aKey, const QString& aValue) {
    XqvBuildsMeta->SetItemMetaStringValue(Build, QLatin1String(aKey), aValue);
  }
  // Includes hidden files, so the tests can show that signing and encrypting leave no intermediate
  // file next to the document.
  QStringList Folder() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(WordSecurity, SignedThenEncryptedFileOpensWithThePassword) {
  XQV_REQUIRE_TOOL("openssl");
  XQV_REQUIRE_TOOL("unzip");
  const QString p12 = xqvtest::MakeSigningCertificate(dir.path(), QStringLiteral("cert pass"));
  Meta("SignDocumentEnabled", QStringLiteral("1"));
  Meta("SignCertPath", p12);
  Meta("WordSignCommitment", QStringLiteral("2"));
  Meta("SignPurpose", QStringLiteral("Release"));
  // Passwords go into the secrets under the build's id followed by the setting's name, apart from
  // the other settings, which are the build's meta values. The value must match the one the
  // certificate was made with.
  XqvSecrets->SetSecret(Build + QStringLiteral("SignCertPass"), QStringLiteral("cert pass"), QString());
  Meta("CryptEnabled", QStringLiteral("1"));
  Meta("WordCryptAlgo", QStringLiteral("AES256"));
  XqvSecrets->SetSecret(Build + QStringLiteral("WordCryptPass"), QStringLiteral("open sesame"), QString());
  auto g = Generator<TXqvGeneratorWord>();
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.docx"))) << Lines.join('\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("Signing document...")));
  EXPECT_TRUE(Logged(QStringLiteral("Encrypting document...")));
  EXPECT_EQ(Folder(), QStringList{QStringLiteral("doc.docx")});
  // These bytes open a compound file, the container in which Office stores an encrypted package. A
  // document that was not encrypted would start with "PK" like any other ZIP file.
  EXPECT_TRUE(xqvtest::readFile(out.file(QStringLiteral("doc.docx"))).startsWith("\xD0\xCF\x11\xE0"));

  const auto probe = Tool(QStringLiteral("/usr/bin/python3"), {"-c", "import msoffcrypto"});
  if (probe.exitCode != 0) {
    if (xqvtest::isCi()) FAIL() << "python3-msoffcrypto-tool missing";
    GTEST_SKIP() << "msoffcrypto missing";
  }
  const QString plain = dir.file(QStringLiteral("plain.docx"));
  // Both checks are switched on, so a wrong password or damaged data ends the script with an error
  // instead of giving a broken plain.docx.
  const auto d = Tool(QStringLiteral("/usr/bin/python3"),
                      {"-c",
                       "import sys, msoffcrypto\n"
                       "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
                       "f.load_key(password='open sesame', verify_password=True)\n"
                       "f.decrypt(open(sys.argv[2], 'wb'), verify_integrity=True)\n",
                       out.file(QStringLiteral("doc.docx")), plain});
  ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
  const auto list = Tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), plain});
  // The signature is inside the decrypted package, which shows that signing came first and the
  // encryption was laid over the signed file.
  EXPECT_TRUE(list.out.contains("_xmlsignatures/sig1.xml")) << list.out.toStdString();

  // LibreOffice finds the signature of the decrypted package valid.
  const bool haveUno = xqvtest::haveTool(QStringLiteral("soffice")) &&
                       Tool(QStringLiteral("/usr/bin/python3"), {"-c", "import uno"}).exitCode == 0;
  if (!haveUno) {
    EXPECT_FALSE(xqvtest::isCi()) << "LibreOffice or python3-uno missing";
    return;
  }
  const QJsonArray requests{QJsonObject{{"file", plain}, {"signatures", true}}};
  const auto r = xqvtest::runProcess(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral(XQV_CRYPTO_TEST_DIR "/lo_open.py"), dir.file("profile")},
                                     QJsonDocument(requests).toJson(), 240000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // If the script printed nothing, parsing gives an empty object and so an empty array, and the
  // size check below fails with the output shown.
  const QJsonObject answer = QJsonDocument::fromJson(r.out.trimmed().split('\n').value(0)).object();
  const QJsonArray signatures = answer["signatures"].toArray();
  ASSERT_EQ(signatures.size(), 1) << r.out.toStdString();
  EXPECT_TRUE(signatures[0].toObject()["valid"].toBool()) << r.out.toStdString();
}

TEST_F(WordSecurity, FailedSigningKeepsTheUnsignedFile) {
  XQV_REQUIRE_TOOL("openssl");
  XQV_REQUIRE_TOOL("unzip");
  const QString p12 = xqvtest::MakeSigningCertificate(dir.path(), QStringLiteral("cert pass"));
  Meta("SignDocumentEnabled", QStringLiteral("1"));
  Meta("SignCertPath", p12);
  // The certificate file itself is good and only the password differs, so the failure comes from
  // signing and not from a missing file. Encryption is switched on to show that it is not reached.
  XqvSecrets->SetSecret(Build + QStringLiteral("SignCertPass"), QStringLiteral("wrong"), QString());
  Meta("CryptEnabled", QStringLiteral("1"));
  auto g = Generator<TXqvGeneratorWord>();
  EXPECT_FALSE(Run(*g, Default(), QStringLiteral("doc.docx")));
  EXPECT_TRUE(Logged(QStringLiteral("An error occurred while generating the documentation: \""))) << Lines.join('\n').toStdString();
  EXPECT_FALSE(Logged(QStringLiteral("Encrypting document...")));
  // The password that was tried is the word "wrong", so this also makes sure that the error text
  // does not repeat it.
  EXPECT_FALSE(Logged(QStringLiteral("wrong")));
  EXPECT_EQ(Folder(), QStringList{QStringLiteral("doc.docx")});
  const QString docx = out.file(QStringLiteral("doc.docx"));
  // The document written before signing stays as an ordinary ZIP package, neither encrypted nor
  // carrying a signature part.
  EXPECT_TRUE(xqvtest::readFile(docx).startsWith("PK"));
  EXPECT_FALSE(Tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), docx}).out.contains("_xmlsignatures"));
}

TEST(WordSettings, CommitmentByMeaning) {
  // The last valid number gives oscCreated, the same as this starting value. By then t holds
  // oscApproved from the call before, so that check still proves that the call wrote its result.
  TXqvOfficeSignCommitmentType t = oscCreated;
  EXPECT_FALSE(TXqvGeneratorWord::CommitmentTypeOf(0, t));
  ASSERT_TRUE(TXqvGeneratorWord::CommitmentTypeOf(1, t));
  EXPECT_EQ(t, oscCreatedAndApproved);
  ASSERT_TRUE(TXqvGeneratorWord::CommitmentTypeOf(2, t));
  EXPECT_EQ(t, oscApproved);
  ASSERT_TRUE(TXqvGeneratorWord::CommitmentTypeOf(3, t));
  EXPECT_EQ(t, oscCreated);
  EXPECT_FALSE(TXqvGeneratorWord::CommitmentTypeOf(4, t));
}

}  // namespace

namespace {

// The Word generator with its report helper reachable after the build.
class TLayoutProbe : public TXqvGeneratorWord {
 public:
  using TXqvGeneratorBaseReport::FRVReport;
};

// A long manual has its paragraphs shaped and broken into lines on worker
// threads: every part of the DOCX (the contents' page numbers among them)
// is byte for byte the single-threaded build's. 500 topics of wrapped
// paragraphs in several styles, lists, tables, code and links, in chapters.
TEST_F(WordBuild, ManyTopicsOnThreadsMakeTheSameParts) {
  // Each remainder of k varies something else, so neighbouring topics differ in length and line
  // breaks. Topics 0, 231 and 462 divide by 3, 7 and 11 and hold lists, a table and a code block
  // together. In the long paragraph the word length follows k: topic 1 gets 1 + 31 % 7 = 4
  // letters, "word".
  for (int k = 0; k < 500; ++k) {
    const QString id = Topic(QStringLiteral("Topic %1").arg(k), QStringLiteral("t%1").arg(k), 100 + k);
    // Chapters of 50: the sections of a chapter run on from page to page,
    // so that where every line breaks decides the contents' page numbers.
    if (k % 50 != 0) ASSERT_TRUE(XqvTopics->MoveTopicRight(id));
    // The numbers are filled in from k, so topic 20 reads "w7 w140 w0": 20 % 13, 20 * 7 and 20 %
    // 5.
    QByteArray md = QStringLiteral("Text of **topic %1** with *words* that run on and on, long enough to wrap "
                                   "over the page width several times: w%2 w%3 w%4 and more words after them, "
                                   "so that each line breaks somewhere else.\n\n")
                        .arg(k)
                        .arg(k % 13)
                        .arg(k * 7)
                        .arg(k % 5)
                        .toUtf8();
    md += "A second paragraph with `code` and a [link](https://example.com/" + QByteArray::number(k) + ").\n\n";
    // A long one, whose words' lengths vary from topic to topic.
    for (int w = 0; w < 90; ++w) md += QByteArray("wording", 1 + (k * 31 + w * 7) % 7) + (w % 9 == 4 ? "**b** " : " ");
    md += "\n\n";
    if (k % 3 == 0) md += "- one " + QByteArray::number(k) + "\n- two\n\n1. first\n2. second\n\n";
    if (k % 7 == 0) md += "| a | b |\n|---|---|\n| a" + QByteArray::number(k) + " | b |\n\n";
    if (k % 11 == 0) md += "    code  " + QByteArray::number(k) + "\n\n";
    Content(id, md);
  }
  // Builds the manual with the given number of threads and puts the setting back to 0 straight
  // after the run, so it does not reach later code. The count of paragraphs prepared ahead is read
  // while the generator, which owns the layout, still exists.
  const auto build = [&](int aThreads, const QString& aName, int& anAhead) {
    XqvSetParallelThreads(aThreads);
    auto g = Generator<TLayoutProbe>();
    const bool ok = Run(*g, Default(), aName);
    XqvSetParallelThreads(0);
    EXPECT_TRUE(ok) << Lines.join('\n').toStdString();
    anAhead = g->FRVReport->RichView().Layout().AheadParagraphs;
    return out.file(aName);
  };
  int aheadOne = 0, aheadMany = 0;
  const QString one = build(1, QStringLiteral("one.docx"), aheadOne);
  const QString many = build(4, QStringLiteral("many.docx"), aheadMany);
  EXPECT_EQ(aheadOne, 0);
  // Shows that the second build really used the workers. Without it, equal files could merely mean
  // that both ran on one thread.
  EXPECT_GT(aheadMany, 1000);
  QString error;
  TRVZipEntryReader a, b;
  ASSERT_TRUE(a.OpenFile(one, error)) << error.toStdString();
  ASSERT_TRUE(b.OpenFile(many, error)) << error.toStdString();
  // Names and order of the parts must agree before their contents are compared, since the loop
  // looks up the first file's names in the second.
  ASSERT_EQ(b.EntryNames(), a.EntryNames());
  for (const QString& name : a.EntryNames()) {
    // The core properties carry the time of the build.
    if (name == QStringLiteral("docProps/core.xml")) continue;
    QByteArray x, y;
    ASSERT_TRUE(a.ReadEntry(name, 1 << 28, x, error)) << error.toStdString();
    ASSERT_TRUE(b.ReadEntry(name, 1 << 28, y, error)) << error.toStdString();
    // Compares inside EXPECT_TRUE so that a difference prints the name of the part and not two
    // documents of over a megabyte each.
    EXPECT_TRUE(x == y) << name.toStdString();
  }
  QByteArray document;
  ASSERT_TRUE(b.ReadEntry(QStringLiteral("word/document.xml"), 1 << 28, document, error));
  // Large enough to be deflated in parts, and the contents were numbered.
  EXPECT_GT(document.size(), 1 << 20);
  // "XXXXX" stands in the contents until the page numbers are known. None may be left in the
  // written file, or equal parts could simply share unfilled numbers.
  EXPECT_FALSE(document.contains("XXXXX"));
}

}  // namespace
