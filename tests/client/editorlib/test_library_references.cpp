// Library item references in a document: older tags converted when read,
// captions and hints from the library, placeholder sizes, counters' texts
// and bookmark names, raw code's three parts in every output, and the
// placeholders and marked labels drawn offscreen.
#include <QImage>
#include <QRegularExpression>

#include "LibRefSupport.h"
#include "RVMarkdownSavingData.h"
#include "RVMarkdownWriter.h"
#include "RVRTFTables.h"
#include "RVDocXSavingData.h"
#include "RVZip.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"

using namespace libref;

namespace {

// PlaceholderSizes switches ShowSmallerLibItems on, and the drawing test expects boxes of 320 x
// 80. Resetting the flag in TearDown keeps the tests independent of their order, also when an
// ASSERT has left a test early.
class LibraryReferences : public LibraryRows {
 protected:
  void TearDown() override {
    ShowSmallerLibItems = false;
    LibraryRows::TearDown();
  }
};

// AfterLoading converts a tag by the item's version. Below 1 (here 0 and -1) the tag holds the id,
// then "#/", the real tag and a closing "\#": "ABC#/T\#" becomes the id "ABC" and the tag "T". At
// version 1 the tag is left alone, even though the id stays empty.
TEST_F(LibraryReferences, OlderTagsAreConvertedAndCaptionsRefreshed) {
  const QString id = Item(QStringLiteral("Product name"), xlkVariable);
  struct TCase {
    QString Tag;
    int Version;
    QString Id, NewTag;
  };
  const TCase cases[] = {
      {id + QStringLiteral("#/T\\#"), 0, id, QStringLiteral("T")},
      {id + QStringLiteral("#/a b\\#"), -1, id, QStringLiteral("a b")},
      {id, 0, id, QString()},                                     // no "#/": the whole tag is the id
      {QStringLiteral("ABC#/T\\#"), 0, QStringLiteral("ABC"), QStringLiteral("T")},
      {QStringLiteral("keep"), 1, QString(), QStringLiteral("keep")},  // a current item keeps its tag
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tag.toStdString());
    // The caption starts as "old", so a caption that AfterLoading failed to replace would show up
    // in the last check.
    TXqvRVItemLibVariable item(0, QStringLiteral("old"));
    item.Tag = c.Tag;
    item.SetItemVersion(c.Version);
    item.AfterLoading();
    EXPECT_EQ(item.LibItemId(), c.Id);
    EXPECT_EQ(item.Tag, c.NewTag);
    // Conversion leaves the item at version 1. As the "keep" case shows, a later load then leaves
    // the tag as it is instead of splitting it again.
    EXPECT_EQ(item.ItemVersion(), 1);
    // The caption: the library's, empty for an id it does not know.
    EXPECT_EQ(item.Text, c.Id == id ? QStringLiteral("Product name") : QString());
  }
}

TEST_F(LibraryReferences, HintsComeFromTheCacheAndGoneItemsLookDeleted) {
  const QString id = Stored(QStringLiteral("Intro"), xlkSnippet);
  auto known = Ref<TXqvRVItemLibSnippet>(id);
  EXPECT_EQ(known->GetHintText(), XqvLibraryItemsCache->GetItemFromCache(id)->HintTitle());
  // The comparison with the cache would also pass if both hints were empty; this check rules that
  // out.
  EXPECT_TRUE(known->GetHintText().startsWith(QStringLiteral("Intro")));
  EXPECT_FALSE(known->IsLibraryItemDeleted());
  auto gone = Ref<TXqvRVItemLibSnippet>(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(gone->GetHintText(), QStringLiteral("Associated library item has been deleted"));
  EXPECT_EQ(gone->GetHintDescription(), QStringLiteral("This item can safely be removed or replaced by another one"));
  EXPECT_TRUE(gone->IsLibraryItemDeleted());
  // A report shows no hints.
  editortest::TFakeReportGenerator report;
  // The report is the current generator until the end of the test. The same item that has just
  // answered with texts now answers with none, so hints depend on the moment of the call and are
  // not fixed when the item is made.
  TXqvCurrentGeneratorScope running(&report);
  EXPECT_TRUE(gone->GetHintText().isEmpty());
  EXPECT_TRUE(gone->GetHintDescription().isEmpty());
}

// At 96 pixels per inch a placeholder is 320 x 80, or 200 x 20 when small, and a movie 320 x 200
// whatever the flag says. Other resolutions scale by Ppi / 96: at 192 the factor is 2, which gives
// 640 x 160.
TEST_F(LibraryReferences, PlaceholderSizes) {
  const QString snippet = Stored(QStringLiteral("Snip"), xlkSnippet);
  const QString movie = Stored(QStringLiteral("Clip"), xlkMovie);
  struct TCase {
    const char* Name;
    bool Small;
    bool Movie;
    int Ppi;
    bool Report;
    int Width, Height;
  };
  const TCase cases[] = {
      {"large", false, false, 96, false, 320, 80},  {"small", true, false, 96, false, 200, 20},
      {"large at 192", false, false, 192, false, 640, 160},
      {"movie", false, true, 96, false, 320, 200},  {"movie never small", true, true, 96, false, 320, 200},
      {"report", false, false, 96, true, 0, 0},     {"movie in a report", false, true, 96, true, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowSmallerLibItems = c.Small;
    TRVDocumentData doc;
    if (c.Movie) editortest::Append(doc, Ref<TXqvRVItemLibMovie>(movie));
    else editortest::Append(doc, Ref<TXqvRVItemLibSnippet>(snippet));
    TRVLayout layout(doc);
    layout.Options.Ppi = c.Ppi;
    layout.Options.ReportRendering = c.Report;
    TRVMeasureContext context(layout, doc, 0, 1000);
    TRVItemSize size;
    // GetSize must succeed for the report cases too: there the item answers with a size of 0 x 0
    // and does not refuse to answer.
    ASSERT_TRUE(doc.GetItem(0)->GetSize(context, size));
    EXPECT_EQ(size.Width, c.Width);
    EXPECT_EQ(size.Height, c.Height);
    EXPECT_FALSE(doc.GetItem(0)->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpActualPrintSize, &doc.Style()));
  }
}

TEST_F(LibraryReferences, CounterTextsAndBookmarkNames) {
  // The counter has two formats: this one for items with a caption, and "fmtempty" for those
  // without, so that no colon is left dangling after the number.
  const QString id = Stored(QStringLiteral("Figure"), xlkCounter, QStringLiteral("Fig. {n}: {caption}"));
  XqvLibraryItemsMeta->SetItemMetaStringValue(id, QStringLiteral("fmtempty"), QStringLiteral("Fig. {n}"));
  struct TCase {
    QString Caption, Shown;
  };
  // Outside a report there is no number yet, so the text is the library item's name, followed by a
  // colon and the caption if there is one. A caption of blanks counts as empty.
  for (const TCase& c : {TCase{QStringLiteral("   "), QStringLiteral("Figure")},
                         TCase{QString(), QStringLiteral("Figure")},
                         TCase{QStringLiteral("Setup"), QStringLiteral("Figure: Setup")}}) {
    auto counter = Ref<TXqvRVItemLibCounter>(id);
    counter->SetCaption(c.Caption);
    counter->AfterLoading();
    EXPECT_EQ(counter->Text, c.Shown) << c.Caption.toStdString();
  }
  // Bookmark names: accents stripped, dashes and blanks dropped,
  // underscores kept; the internal id when no custom one is given.
  auto counter = Ref<TXqvRVItemLibCounter>(id);
  counter->IdCustom = QStringLiteral("Fig-1 \u00E9");
  EXPECT_EQ(counter->BookmarkName(), QStringLiteral("Fig1e"));
  counter->IdCustom = QStringLiteral("a_b");
  EXPECT_EQ(counter->BookmarkName(), QStringLiteral("a_b"));
  counter->IdCustom.clear();
  EXPECT_EQ(counter->BookmarkName(), counter->IdInternal());
  // In a report the shown text is the numbering format with the number.
  counter->GeneratedCountValue = 3;
  counter->SetCaption(QStringLiteral("Setup"));
  editortest::TFakeReportGenerator report;
  TXqvCurrentGeneratorScope running(&report);
  // The caption was set before the report became current, so the text has to be rebuilt now. {n}
  // takes GeneratedCountValue and {caption} the caption: "Fig. {n}: {caption}" becomes "Fig. 3:
  // Setup".
  counter->UpdateCounterText();
  EXPECT_EQ(counter->Text, QStringLiteral("Fig. 3: Setup"));
  // Here SetCaption refreshes the text by itself, with no call of UpdateCounterText. The blank
  // caption selects "fmtempty", hence "Fig. 3" without a colon.
  counter->SetCaption(QStringLiteral(" "));
  EXPECT_EQ(counter->Text, QStringLiteral("Fig. 3"));
}

// Every output of a raw-code item in a one-item document.
struct TRawOutputs {
  QByteArray Html, Rtf, Docx;
  QString Markdown, Text;
  // Starts as true so that a false in the result proves that AsMarkdown set it.
  bool MarkdownEncoded = true;
};

// Calls the item's writers directly, without a document writer around them. Each must report
// success even if it has nothing to write, so an item without code is told by its empty buffers.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
TRawOutputs Outputs(TXqvRVItemLibRawCode& anItem) {
  TRVDocumentData doc;
  TRawOutputs o;
  TRVHTMLSavingData html;
  EXPECT_TRUE(anItem.SaveToHTML(o.Html, doc, 0, QString(), html));
  TRVMarkdownSavingData md(doc.MarkdownProperties);
  EXPECT_TRUE(anItem.AsMarkdown(doc, 0, QString(), md, o.Markdown, o.MarkdownEncoded));
  EXPECT_TRUE(anItem.AsText(doc, 0, 80, false, o.Text));
  TRVRTFSavingData rtf;
  EXPECT_TRUE(anItem.SaveRTF(o.Rtf, doc, 0, 0, rtf, TRVRTFDocType::rvrtfdtMain, false));
  TRVZipPacker zip;
  TRVDocXSavingData docx(zip);
  EXPECT_TRUE(anItem.SaveOOXML(o.Docx, doc, 0, docx, false));
  return o;
}

// Puts an expected text through the same change of spaces that the item's Markdown carries, so the
// two can be compared. ChangeSpaces works in place, which is why the argument is taken by value.
QString Protected(QString aText) {
  TRVMarkdownSavingData::ChangeSpaces(aText);
  return aText;
}

TEST_F(LibraryReferences, RawCodePartsInEveryOutput) {
  // The blanks at both ends and the ampersand of the text part are deliberate test data: the Word
  // output needs xml:space="preserve" to keep such blanks and &amp; for the sign, while the plain
  // text must stay as it is.
  const QString structured = TXqvRVItemLibRawCode::SaveStructuredContent(
      QStringLiteral("<b>bold</b>"), QStringLiteral("**bold**  two"), QStringLiteral(" plain & text "));
  // A stored form without a Markdown element is still valid: its Markdown comes out empty and the
  // other parts are used as usual.
  const QString noMarkdown = QStringLiteral(
      "<RawCodeContent><HTML><![CDATA[<i>h</i>]]></HTML><Text><![CDATA[t]]></Text></RawCodeContent>");
  // The root's name appears here just inside a comment, and the real root is a div. Searching the
  // content for the name would mistake it for the stored form; it has to be taken as plain HTML,
  // whole and unchanged.
  const QString foreign = QStringLiteral("<div><!-- <RawCodeContent> --><p>x</p></div>");
  struct TCase {
    const char* Name;
    QString Content;
    QByteArray Html, Rtf, Docx;
    QString Markdown, Text;
  };
  // Content that is not in the stored form counts as HTML alone, so its RTF, Word, Markdown and
  // text outputs are empty. Blanks and line breaks before the root do not stop the stored form
  // from being recognised.
  const TCase cases[] = {
      {"structured", structured, "<b>bold</b>", "plain & text ", "<w:t xml:space=\"preserve\"> plain &amp; text </w:t>",
       Protected(QStringLiteral("**bold**  two")), QStringLiteral(" plain & text ")},
      {"leading blanks", QStringLiteral(" \r\n\t") + structured, "<b>bold</b>", "plain & text ",
       "<w:t xml:space=\"preserve\"> plain &amp; text </w:t>", Protected(QStringLiteral("**bold**  two")),
       QStringLiteral(" plain & text ")},
      {"missing markdown", noMarkdown, "<i>h</i>", "t", "<w:t>t</w:t>", QString(), QStringLiteral("t")},
      {"foreign root", foreign, foreign.toUtf8(), "", "", QString(), QString()},
      {"plain", QStringLiteral("<p>plain</p>"), "<p>plain</p>", "", "", QString(), QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString id = Stored(QString::fromLatin1(c.Name), xlkHtmlCode, c.Content);
    auto item = Ref<TXqvRVItemLibRawCode>(id);
    const TRawOutputs o = Outputs(*item);
    EXPECT_EQ(o.Html, c.Html);
    EXPECT_EQ(o.Markdown, c.Markdown);
    EXPECT_FALSE(o.MarkdownEncoded);
    EXPECT_EQ(o.Text, c.Text);
    // Just the end is compared, which leaves open what RTF precedes the text.
    EXPECT_TRUE(o.Rtf.endsWith(c.Rtf)) << o.Rtf.toStdString();
    // Every string ends with an empty one, so the check above proves nothing for these cases; the
    // output itself has to be empty.
    if (c.Rtf.isEmpty()) EXPECT_TRUE(o.Rtf.isEmpty());
    EXPECT_EQ(o.Docx, c.Docx);
  }
  // The Markdown writer keeps the part's blanks as written.
  {
    const QString id = Stored(QStringLiteral("md"), xlkHtmlCode, structured);
    TRVDocumentData doc;
    editortest::Append(doc, Ref<TXqvRVItemLibRawCode>(id));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // Unlike Outputs, this goes through the whole document writer, which could still escape or
    // alter what the item returned.
    ASSERT_TRUE(SaveMarkdownToStream(doc, buf, QString()));
    EXPECT_TRUE(buf.data().contains("**bold**")) << buf.data().toStdString();
    // The part must arrive as Markdown source: no control byte 1 left in the file, and no
    // backslash before the stars.
    EXPECT_FALSE(buf.data().contains("\x01")) << buf.data().toStdString();
    EXPECT_FALSE(buf.data().contains("\\*")) << buf.data().toStdString();
  }
  // No id, or a web address: no code, nothing written; the label is not
  // written either.
  auto none = Ref<TXqvRVItemLibRawCode>(QString());
  const TRawOutputs o = Outputs(*none);
  EXPECT_TRUE(o.Html.isEmpty() && o.Text.isEmpty() && o.Rtf.isEmpty() && o.Docx.isEmpty());
}

TEST_F(LibraryReferences, RawCodeStoredFormRoundTripsAndPassesXmllint) {
  XQV_REQUIRE_TOOL("xmllint");
  // "]]>" ends a CDATA section, and it occurs twice here, in the middle of the script and at the
  // very end; the Markdown part begins with it. Written unchanged into a section, it would cut the
  // part short and break the XML.
  const QString html = QStringLiteral("<script>if (a[b[0]]>1) x();</script>]]>");
  const QString xml = TXqvRVItemLibRawCode::SaveStructuredContent(html, QStringLiteral("]]>md"), QString());
  // xmllint reads the XML from standard input ("-"), and --noout suppresses the copy of the
  // document. Exit code 0 means that it is well formed.
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, xml.toUtf8());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QString h, m, t;
  ASSERT_TRUE(TXqvRVItemLibRawCode::TryLoadStructuredContent(xml, h, m, t));
  EXPECT_EQ(h, html);
  EXPECT_EQ(m, QStringLiteral("]]>md"));
  EXPECT_TRUE(t.isEmpty());
  // The item's class functions are the codec's.
  QString h2, m2, t2;
  EXPECT_EQ(xml, TXqvRawCodeContent::SaveStructuredContent(html, QStringLiteral("]]>md"), QString()));
  // Well-formed XML with another root is refused, which lets the caller fall back to treating the
  // content as HTML.
  EXPECT_FALSE(TXqvRVItemLibRawCode::TryLoadStructuredContent(QStringLiteral("<p/>"), h2, m2, t2));

  // In a page, the raw HTML part is written as it stands.
  const QString id = Stored(QStringLiteral("Code"), xlkHtmlCode,
                            TXqvRVItemLibRawCode::SaveStructuredContent(
                                QStringLiteral("<span class=\"k\">raw</span>"), QString(), QString()));
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Before "), 0, 0);
  editortest::Append(doc, Ref<TXqvRVItemLibRawCode>(id));
  const QByteArray body = Html(doc);
  EXPECT_TRUE(body.contains("<span class=\"k\">raw</span>")) << body.toStdString();
  EXPECT_FALSE(body.contains("old"));
  EXPECT_EQ(XmllintPage(body).toStdString(), "");
}

TEST_F(LibraryReferences, RawCodeFromALinkedFile) {
  const QString file = dir.file(QStringLiteral("code.html"));
  // The accented letter takes two bytes in UTF-8 and must come back as one character, so reading
  // the file in a one-byte encoding would fail the test.
  xqvtest::writeFile(file, QStringLiteral("<p>caf\u00E9</p>").toUtf8());
  const QString id = Item(QStringLiteral("Linked"), xlkHtmlCode);
  XqvLibraryItems->SetItemSource(id, xlsFile);
  XqvLibraryItems->SetItemUrlFile(id, file);
  auto item = Ref<TXqvRVItemLibRawCode>(id);
  QString code;
  ASSERT_TRUE(item->LoadRawCodeContent(code));
  EXPECT_EQ(code, QStringLiteral("<p>caf\u00E9</p>"));
  // Gone: a running generator is told, nothing is written.
  QFile::remove(file);
  editortest::TFakeHtmlGenerator html;
  TXqvCurrentGeneratorScope running(&html);
  // The same item loaded the file a moment ago. Failing now shows that the file is read at each
  // call and that no earlier content is served.
  EXPECT_FALSE(item->LoadRawCodeContent(code));
  EXPECT_EQ(Outputs(*item).Html, QByteArray());
  // An ASSERT, because first() must not be called on an empty list.
  ASSERT_FALSE(html.Lines.isEmpty());
  EXPECT_EQ(html.Lines.first(), QStringLiteral("An error occurred while including external library item \"Linked\". "
                                               "The linked file doesn't exist on this system."));
}

// ---------------------------------------------------------------- drawing

QImage Render(TRichView& aView) {
  // The margins leave white around the item, so InkBox can find all its edges. They are set before
  // Format, which lays the document out with them.
  aView.LeftMargin = aView.TopMargin = 10;
  aView.Format();
  return aView.RenderDocument(500).convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle around all pixels that are not white; the mask drops the alpha byte. It
// grows from a null rectangle, so a blank page gives an empty one, which the report case below
// relies on.
QRect InkBox(const QImage& anImage) {
  QRect box;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x)
      if ((anImage.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  return box;
}

// Document colours hold blue in the high byte and red in the low one: 0xF19BD9 is red D9, green
// 9B, blue F1. The alpha byte is masked off to match the masked pixels.
QRgb Rgb(TRVColor aBgr) { return RVColorToQColor(aBgr).rgb() & 0xFFFFFF; }

TEST_F(LibraryReferences, PlaceholdersAndMarkedLabelsRenderWithTheirColours) {
  const QString snippet = Stored(QStringLiteral("S"), xlkSnippet);
  const QString movie = Stored(QStringLiteral("M"), xlkMovie);
  const QString variable = Stored(QStringLiteral("Version"), xlkVariable, QStringLiteral("1.0"));
  const QString gone = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  struct TCase {
    const char* Name;
    // A function and not a ready item, because the view takes ownership of the item: each case
    // makes its own when its turn comes.
    std::function<TRVItemPtr()> Make;
    QSize Size;
    TRVColor Back, Border;
    bool Icon;
  };
  const TCase cases[] = {
      {"snippet", [&] { return TRVItemPtr(Ref<TXqvRVItemLibSnippet>(snippet)); }, {320, 80}, 0xF3E8EE, 0xF19BD9, true},
      {"movie", [&] { return TRVItemPtr(Ref<TXqvRVItemLibMovie>(movie)); }, {320, 200}, 0xEEEEEE, 0xC0C0C0, true},
      {"deleted", [&] { return TRVItemPtr(Ref<TXqvRVItemLibDocument>(gone)); }, {320, 80}, 0xF3EDE8, 0xB2B2F2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRichView view;
    TRVItemPtr item = c.Make();
    item->ParaNo = 0;
    view.RVData().AddItem(QString(), std::move(item));
    const QImage image = Render(view);
    const QRect box = InkBox(image);
    EXPECT_EQ(box.size(), c.Size);
    // The fill away from the diagonals, icon and texts; the border on the
    // left edge.
    EXPECT_EQ(image.pixel(box.left() + 20, box.top() + box.height() / 2) & 0xFFFFFF, Rgb(c.Back));
    EXPECT_EQ(image.pixel(box.left(), box.top() + box.height() / 2 + 7) & 0xFFFFFF, Rgb(c.Border));
    // The editor's own icon in the middle of a large box.
    EXPECT_NE(image.pixel(box.center()) & 0xFFFFFF, Rgb(c.Back));
  }
  {
    // A variable: its label with the purple wavy line below.
    TRichView view;
    auto item = Ref<TXqvRVItemLibVariable>(variable);
    // Fetches the caption from the library; this is the label that gets drawn.
    item->AfterLoading();
    item->ParaNo = 0;
    view.RVData().AddItem(QString(), std::move(item));
    const QImage image = Render(view);
    const QRect box = InkBox(image);
    // A wave moves up and down, so its pixels are counted over the three lowest rows together.
    // More than half the width is enough: for a label 60 pixels wide, at least 31.
    int purple = 0;
    for (int x = box.left(); x <= box.right(); ++x)
      for (int y = box.bottom() - 2; y <= box.bottom(); ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) == Rgb(0x990099)) ++purple;
    EXPECT_GT(purple, box.width() / 2);
  }
  {
    // In a report view nothing of a placeholder is drawn.
    TRichView view;
    TRVItemPtr item = Ref<TXqvRVItemLibSnippet>(snippet);
    item->ParaNo = 0;
    view.RVData().AddItem(QString(), std::move(item));
    // The report starts after the item was added but before Render, so it is layout and drawing
    // that must leave the placeholder out.
    editortest::TFakeReportGenerator report;
    TXqvCurrentGeneratorScope running(&report);
    EXPECT_TRUE(InkBox(Render(view)).isEmpty());
  }
}

}  // namespace
