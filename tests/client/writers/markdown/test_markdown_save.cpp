// The Markdown save around the walk: the properties in the document (and
// their forwarding by the controls), files that are whole or absent, code
// pages, selections, the document's hooks and progress, pictures saved once,
// items that write themselves, hidden items, and a long paragraph of
// delimiters that saves in time proportional to its size.
#include "MdFixtures.h"

#include "HtmlFixtures.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.SaveHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace mdtest;

namespace {

TEST(MarkdownSave, PropertiesLiveInTheDocument) {
  static_assert(rvmdsoUseSetextHeadings == 1 && rvmdsoCompact == 2 && rvmdsoListInBlockQuote == 4 &&
                rvmdsoUseBR == 8 && rvmdsoOverrideImages == 16 && rvmdsoUseItemImageFileNames == 32 &&
                rvmdsoInlineImages == 64);
  const TRVMarkdownProperties p;
  EXPECT_EQ(p.SaveOptions, 33u);
  EXPECT_EQ(TRVMarkdownProperties(true).SaveOptions, 97u);
  EXPECT_EQ(p.Extensions, 3u);
  EXPECT_EQ(p.NotesSavedAsFootnotes, 7u);
  EXPECT_EQ(p.LineWidth, 80);
  EXPECT_TRUE(p.SaveHiddenText);
  EXPECT_EQ(p.ImagesPrefix, QStringLiteral("img"));
  EXPECT_EQ(p.TableSyntax, TRVMarkdownTableSyntax::rvmdtsStandard);

  // The editor set-up's 22 reaches the document that is saved: compact
  // (one "=" under a Setext heading would need 1; here no closing hashes).
  TRichView view;
  view.MarkdownProperties().SaveOptions = 22;
  view.MarkdownProperties().LineWidth = 0;
  EXPECT_EQ(view.RVData().MarkdownProperties.SaveOptions, 22u);
  TParaInfo h2 = view.Style().ParaStyles[0];
  h2.OutlineLevel = 2;
  view.RVData().AddNL(QStringLiteral("Title"), 0, view.Style().ParaStyles.Add(h2));
  EXPECT_EQ(Save(view.RVData()), QStringLiteral("## Title\r\n"));
  view.MarkdownProperties().SaveOptions = 0;
  EXPECT_EQ(Save(view.RVData()), QStringLiteral("## Title ##\r\n"));
}

TEST(MarkdownSave, FilesAreWholeOrUntouched) {
  xqvtest::TempDir tmp;
  const QString file = tmp.file(QStringLiteral("out.md"));
  TRVDocumentData d;
  d.AddNL(QStringLiteral("new text"), 0, 0);
  ASSERT_TRUE(SaveMarkdown(d, file));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("new text\r\n"));

  // A failure during the walk: false, the earlier file stays, nothing else is left.
  xqvtest::writeFile(file, "old");
  auto hooks = std::make_shared<TRVSaveHooks>();
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData&, int, TRVSaveFormat, bool, QString&, bool&) {
    throw std::runtime_error("disk full");
  };
  d.Hooks = hooks;
  EXPECT_FALSE(SaveMarkdown(d, file));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("old"));
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.md")});
  d.Hooks.reset();

  // No folder: false.
  EXPECT_FALSE(SaveMarkdown(d, tmp.file(QStringLiteral("missing/out.md"))));

  // A code page no converter knows fails before anything is written
  // (pictures included), naming the code page.
  TRVGraphicItemInfo* g = d.AddPicture(QStringLiteral("lib"));
  g->GraphicData = htmltest::PngData(2, 2, Qt::blue);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  try {
    SaveMarkdownToStream(d, buf, tmp.path(), nullptr, 99999);
    ADD_FAILURE() << "no error";
  } catch (const ERichTextError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("99999"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(buf.data().isEmpty());
  EXPECT_FALSE(SaveMarkdown(d, file, nullptr, 99999));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("old"));
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.md")});
}

TEST(MarkdownSave, Selections) {
  TRVDocumentData d;
  const int bold = AddText(d.Style(), [](TFontInfo& f) { f.Style = fsBold; });
  d.AddNL(QStringLiteral("Hello "), 0, 0);
  d.AddNL(QStringLiteral("bold world"), bold, -1);
  d.AddNL(QStringLiteral("second"), 0, 0);
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  table->Cell(0, 0)->Clear();
  table->Cell(0, 0)->AddNL(QStringLiteral("in the cell"), 0, 0);
  d.AddItem({}, std::move(table));
  d.BindNested();
  TRVEditor editor(d);
  TRVMarkdownSaveControl control(d);
  control.Editor = &editor;
  auto save = [&] {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(control.SaveMarkdownToStream(buf, {}, true));
    return QString::fromUtf8(buf.data());
  };
  EXPECT_EQ(save(), QString());  // no selection: nothing
  editor.SetSelectionBounds(0, 3, 1, 5);
  EXPECT_EQ(save(), QStringLiteral("llo **bold**\r\n"));
  editor.SetSelectionBounds(1, 6, 2, 4);
  EXPECT_EQ(save(), QStringLiteral("**world**\r\n\r\nsec\r\n"));
  // A selection inside a cell is that cell's walk.
  ASSERT_TRUE(editor.EditCell(3, 0, 0));
  editor.SetSelectionBounds(0, 4, 0, 12);
  EXPECT_EQ(save(), QStringLiteral("the cell\r\n"));
}

TEST(MarkdownSave, HooksAndProgress) {
  TRVDocumentData d;
  const int link = AddText(d.Style(), [](TFontInfo& f) { f.Jump = true; });
  d.AddNL(QStringLiteral("go"), link, 0, QStringLiteral("ignored tag"));
  d.AddNL(QStringLiteral(" raw"), 0, -1);
  auto hooks = std::make_shared<TRVSaveHooks>();
  hooks->OnWriteHyperlink = [](int, TCustomRVData&, int, TRVSaveFormat aFormat, QString& aTarget, QString& aExtras) {
    EXPECT_EQ(aFormat, TRVSaveFormat::rvsfMarkdown);
    aTarget = QStringLiteral("a b.html#x");
    aExtras = QStringLiteral("The \"title\"");
  };
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData& aData, int aItemNo, TRVSaveFormat, bool aUnicode,
                               QString& aOut, bool& aDoDefault) {
    EXPECT_TRUE(aUnicode);
    if (aData.GetItemText(aItemNo) != QLatin1String(" raw")) return;
    aOut = QStringLiteral(" *as is*");
    aDoDefault = false;
  };
  d.Hooks = hooks;
  EXPECT_EQ(Save(d), QStringLiteral("[go](<a%20b.html#x> \"The \\\"title\\\"\") *as is*\r\n"));

  // Without the hook the tag is the target; a document that keeps its
  // targets percent-encoded is not encoded again.
  hooks->OnWriteHyperlink = nullptr;
  hooks->OnSaveItemToFile = nullptr;
  d.SetItemTag(0, QStringLiteral("a%20b"));
  EXPECT_EQ(Save(d), QStringLiteral("[go](<a%2520b>) raw\r\n"));
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  SaveMarkdownToStream(d, buf, {}, nullptr, 65001, true);
  EXPECT_EQ(buf.data(), QByteArray("[go](<a%20b>) raw\r\n"));

  // Progress for more than 1000 items: starting, each whole per cent, ending.
  QList<TRVProgressStage> stages;
  hooks->OnProgress = [&](TRVLongOperation aOp, TRVProgressStage aStage, int) {
    EXPECT_EQ(aOp, TRVLongOperation::rvloMarkdownWrite);
    stages << aStage;
  };
  for (int i = 0; i < 1200; ++i) d.AddNL(QStringLiteral("p"), 0, 0);
  Save(d);
  ASSERT_GE(stages.size(), 3);
  EXPECT_EQ(stages.first(), TRVProgressStage::rvpstgStarting);
  EXPECT_EQ(stages.last(), TRVProgressStage::rvpstgEnding);
}

TEST(MarkdownSave, PicturesAreSavedOnce) {
  xqvtest::TempDir tmp;
  const QByteArray red = htmltest::PngData(3, 3, Qt::red), blue = htmltest::PngData(3, 3, Qt::blue);
  TRVDocumentData d;
  d.MarkdownProperties.SaveOptions = 0;
  auto add = [&](const QByteArray& aData, const QString& aName = QStringLiteral("lib")) {
    TRVGraphicItemInfo* g = d.AddPicture(aName);
    g->GraphicData = aData;
    g->GraphicFormat = QStringLiteral("png");
    return g;
  };
  d.AddNL(QStringLiteral("pictures"), 0, 0);
  add(red);
  add(red);
  add(blue)->Hint = QStringLiteral("blue one");
  add({}, QStringLiteral("https://example.com/a b.png"));
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->GraphicData = red;
  hot->GraphicFormat = QStringLiteral("png");
  hot->Tag = QStringLiteral("target.html");
  hot->ParaNo = -1;
  d.AddItem(QStringLiteral("lib"), std::move(hot));
  xqvtest::writeFile(tmp.file(QStringLiteral("img1.png")), "taken");
  EXPECT_EQ(Save(d, tmp.path()),
            QStringLiteral("pictures![Image](<img2.png>)![Image](<img2.png>)![Image](<img3.png> \"blue one\")"
                           "![Image](<https://example.com/a%20b.png>)[![Image](<img2.png>)](<target.html>)\r\n"));
  EXPECT_EQ(xqvtest::readFile(tmp.file(QStringLiteral("img1.png"))), QByteArray("taken"));
  EXPECT_EQ(xqvtest::readFile(tmp.file(QStringLiteral("img2.png"))), red);

  // Overriding images, the item's own file name, inline pictures.
  d.MarkdownProperties.SaveOptions = rvmdsoOverrideImages;
  EXPECT_TRUE(Save(d, tmp.path()).startsWith(QLatin1String("pictures![Image](<img1.png>)")));
  EXPECT_EQ(xqvtest::readFile(tmp.file(QStringLiteral("img1.png"))), red);
  d.MarkdownProperties.SaveOptions = rvmdsoUseItemImageFileNames;
  static_cast<TRVGraphicItemInfo*>(d.GetItem(1))->ImageFileName = tmp.file(QStringLiteral("pics/own.png"));
  EXPECT_TRUE(Save(d, tmp.path()).startsWith(QLatin1String("pictures![Image](<pics/own.png>)![Image](<img")));
  d.MarkdownProperties.SaveOptions = rvmdsoInlineImages;
  EXPECT_TRUE(Save(d, tmp.path()).startsWith(QLatin1String("pictures![Image](<data:image/png;base64,")));
}

// A label that writes its own Markdown, and one that leaves it to the label's default.
class TRawLabel : public TRVLabelItemInfo {
 public:
  TRawLabel(bool aOwn) : TRVLabelItemInfo(-500, 0, QStringLiteral("label *text*")), FOwn(aOwn) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  bool AsMarkdown(TCustomRVData&, int, const QString&, TRVMarkdownSavingData& aSD, QString& aText,
                  bool& aShouldEncode) override {
    if (!FOwn) return false;
    EXPECT_TRUE(aShouldEncode);
    aText = QStringLiteral("<span>raw *md* here</span>");
    TRVMarkdownSavingData::ChangeSpaces(aText);
    aShouldEncode = false;
    return true;
  }

 private:
  bool FOwn;
};

TEST(MarkdownSave, ItemsWriteThemselvesAndHiddenItems) {
  TRVDocumentData d;
  d.MarkdownProperties.LineWidth = 8;
  d.AddNL(QStringLiteral("a"), 0, 0);
  for (bool own : {true, false}) {
    auto label = std::make_unique<TRawLabel>(own);
    label->ParaNo = -1;
    d.AddItem({}, std::move(label));
  }
  EXPECT_EQ(Save(d), QStringLiteral("a<span>raw *md* here</span>label\r\n\\*text\\*\r\n"));

  TRVDocumentData h;
  h.MarkdownProperties.SaveHiddenText = false;
  h.AddNL(QStringLiteral("shown "), 0, 0);
  h.AddTab(0);
  h.GetItem(1)->ItemOptions |= rvioHidden;
  h.AddNL(QStringLiteral("end"), 0, -1);
  EXPECT_EQ(Save(h), QStringLiteral("shown end\r\n"));
  h.MarkdownProperties.SaveHiddenText = true;
  EXPECT_EQ(Save(h), QStringLiteral("shown&nbsp;\tend\r\n"));  // the tab is a blank of the run
}

// Megabytes of delimiters and blanks in alternating runs, wrapped: a walk
// that were quadratic in the paragraph would not end within the test's time.
TEST(MarkdownSave, LongParagraphsOfDelimiters) {
  TRVDocumentData d;
  const int bold = AddText(d.Style(), [](TFontInfo& f) { f.Style = fsBold; });
  const QString run = QStringLiteral("*_ **  __ * _ ").repeated(300);
  d.AddNL(run, 0, 0);
  for (int i = 0; i < 1000; ++i) d.AddNL(run, i % 2 ? 0 : bold, -1);
  d.MarkdownProperties.LineWidth = 80;
  const QString md = Save(d);
  EXPECT_GT(md.size(), qsizetype(run.size()) * 1000);
  qsizetype longest = 0;
  for (const QString& line : md.split(QLatin1String("\r\n"))) longest = qMax(longest, line.size());
  EXPECT_LT(longest, 120);
}

}  // namespace
