// What the invisible markers, the page-number items and the topic reference
// write in every format, under generators that stand in for the HTML,
// Markdown and report generators; RTF and DOCX checked by LibreOffice, the
// HTML split element by xmllint.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>

#include "EditorTestSupport.h"
#include "RVDocXWriter.h"
#include "RVHTMLWriter.h"
#include "RVMarkdownSavingData.h"
#include "RVMarkdownWriter.h"
#include "RVRTFTables.h"
#include "RVRTFWriter.h"
#include "RVZip.h"
#include "RecordingCanvas.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.SysUtils.h"

using namespace editortest;

namespace {

// Runs the HTML writer over the whole document and returns the bytes it wrote. No generator is
// passed here: the one in force is whatever the caller has made current with
// TXqvCurrentGeneratorScope, or none. A failed save is reported by EXPECT and does not stop the
// caller, which then works on whatever reached the buffer.
QByteArray Html(TRVDocumentData& aDoc) {
  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(0x5124);  // the program's: middle only, UTF-8, checkpoint names
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(SaveHTMLToStreamEx(aDoc, buf, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspMiddle));
  return buf.data();
}

// Works like Html for the Markdown writer: the generator comes from the caller's scope, and a
// failed save is reported while the partial bytes are still returned.
QByteArray Markdown(TRVDocumentData& aDoc) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(SaveMarkdownToStream(aDoc, buf, QString()));
  return buf.data();
}

// Saves as RTF with fixed options. RTFOptions is set on the caller's own document and stays set
// after the call, so a document that must keep other options can't be passed here.
QByteArray Rtf(TRVDocumentData& aDoc) {
  aDoc.RTFOptions = 920;
  TRVRTFSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(control.SaveRTFToStream(buf));
  return buf.data();
}

// Returns the complete DOCX package, still zipped; use DocumentXml to search its text. It changes
// the caller's document twice, by RTFOptions and by BindNested, and does both before the save
// control is built on it. The control's messages are printed when the save fails.
QByteArray Docx(TRVDocumentData& aDoc) {
  aDoc.RTFOptions = 920;
  aDoc.BindNested();
  TRVDocXSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(control.SaveDocXToStream(buf)) << control.Messages.join('\n').toStdString();
  return buf.data();
}

// Unpacks the main document part from a DOCX package held in memory. If the part is not there the
// result is an empty array, on which a check that some text is absent would pass, so callers
// should also look for a text that must be present.
QByteArray DocumentXml(const QByteArray& aDocx) {
  QBuffer buf;
  buf.setData(aDocx);
  buf.open(QIODevice::ReadOnly);
  TRVZipUnpacker unzip;
  EXPECT_TRUE(unzip.OpenZipStream(&buf));
  // The part is looked for by its name, because its position in the package is nothing to rely on.
  for (int i = 0; i < unzip.FileCount(); ++i)
    if (unzip.FileNames(i) == "word/document.xml") {
      QByteArray content;
      EXPECT_TRUE(unzip.ExtractBytes(i, content));
      return content;
    }
  return {};
}

// What one item's RTF hook writes.
QByteArray ItemRtf(TRVDocumentData& aDoc, int aItemNo) {
  // Fresh saving data for this one call, so nothing carries over from an earlier fragment. The
  // hook is called without the writer around it, so the result holds no paragraph or font codes
  // and can be compared byte for byte.
  TRVRTFSavingData sd;
  QByteArray out;
  EXPECT_TRUE(aDoc.GetItem(aItemNo)->SaveRTF(out, aDoc, aItemNo, 0, sd, TRVRTFDocType::rvrtfdtMain, false));
  return out;
}

// The item's DOCX output as the writer puts it together: what comes before
// its run, the run (no run properties), what comes after it.
QByteArray ItemDocx(TRVDocumentData& aDoc, int aItemNo) {
  // The buffer and the packer are here because the saving data is built from a packer. The package
  // is never read; what counts is the text gathered in out. The buffer is declared first so that
  // it outlives the packer writing to it.
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  TRVZipPacker zip;
  zip.CreateZipInStream(&sink);
  TRVDocXSavingData sd(zip);
  TCustomRVItemInfo* it = aDoc.GetItem(aItemNo);
  QByteArray out;
  it->SaveOOXMLBeforeRun(out, aDoc, aItemNo, sd, false);
  // This pair of tags is the one run the writer supplies. An item that needs several runs has to
  // balance its own tags around it: a page field comes to five runs (begin, instruction,
  // separator, result, end), and one of the five is this one.
  out += "<w:r>";
  it->SaveOOXML(out, aDoc, aItemNo, sd, false);
  out += "</w:r>";
  it->SaveOOXMLAfterRun(out, aDoc, aItemNo, sd, false);
  return out;
}

// Calls one item's HTML hook directly and hands back both its output and its answer. The two must
// be read together: true with no output means the item is dealt with and leaves nothing on the
// page, while false leaves the label for the HTML writer to write.
QByteArray HookHtml(TRVDocumentData& aDoc, int aItemNo, bool* aHandled = nullptr) {
  TRVHTMLSavingData sd;
  QByteArray out;
  const bool handled = aDoc.GetItem(aItemNo)->SaveToHTML(out, aDoc, aItemNo, aDoc.GetItemText(aItemNo), sd);
  if (aHandled) *aHandled = handled;
  return out;
}

// A reference to T2 with the given formats, at index 1 of aDoc.
TXqvRVTopicReferenceItem* AddReference(TRVDocumentData& aDoc, const QString& aReportFormat,
                                       const QString& aHtmlFormat = QStringLiteral("see %topic_title%")) {
  // This text takes index 0 and so puts the reference at index 1, the index the tests pass to the
  // hooks. It holds only for a document that was empty before the call.
  aDoc.AddNL(QStringLiteral("Before "), 0, 0);
  auto ref = std::make_unique<TXqvRVTopicReferenceItem>(0, QString());
  ref->FormatText_Report = aReportFormat;
  ref->FormatText_Html = aHtmlFormat;
  ref->SetReferencedTopicId(QStringLiteral("T2"));
  // The document takes over the item. The pointer returned is borrowed, for reading and changing
  // the item while the document lives.
  return Append(aDoc, std::move(ref));
}

// Makes topic T2 known to the report generator, so that references to it can be resolved. It
// returns the generator it was given, which lets a caller set another field in the same statement,
// as SetupReport(report).FailLinkTargets = true does below.
TFakeReportGenerator& SetupReport(TFakeReportGenerator& aGenerator, const QString& aTitle = QStringLiteral("Setup")) {
  // The page is counted from zero: 11 here is printed as 12 in the expected texts. The bookmark is
  // given with a hyphen, and the fields name it _topic_setup_guide, with an underscore in its
  // place.
  aGenerator.Targets.insert(QStringLiteral("T2"), {aTitle, 11, QStringLiteral("_topic_setup-guide")});
  return aGenerator;
}

}  // namespace

// Follows the split element from its text to a finished page: first how the text is read, then a
// document saved under an HTML generator, then the hook alone, and last the page as an HTML parser
// sees it.
TEST(EditorItemsOutputs, HtmlSplitElementAndMarkersInAnAssembledDocument) {
  RegisterItems();
  struct TRow {
    const char* Text;
    const char* Topic;
    bool Start, End;
  };
  // The ending of the text decides what the marker is: -CS starts a topic, -CE ends one, and what
  // stands before it is the topic id with its letter case kept. "AB" has neither ending, so it
  // gives no id and neither flag. "-CS" is still a start though its id is empty, so an empty id
  // alone does not tell that a text is no marker.
  for (const TRow& row : {TRow{"ABC-CS", "ABC", true, false}, TRow{"abc-ce", "abc", false, true},
                          TRow{"AB", "", false, false}, TRow{"-CS", "", true, false}}) {
    TXqvRVItemInvisibleHtmlSepar separ(0, QLatin1String(row.Text));
    EXPECT_EQ(separ.AssociatedTopicId(), QLatin1String(row.Topic)) << row.Text;
    EXPECT_EQ(separ.IsTopicStart(), row.Start) << row.Text;
    EXPECT_EQ(separ.IsTopicEnd(), row.End) << row.Text;
  }

  // One topic as the HTML-family generators assemble it.
  TRVDocumentData doc;
  // An empty text at index 0, which puts the first split marker at index 1, where the hook is
  // called further down.
  doc.AddNL(QString(), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, QStringLiteral("4F2A-CS")));
  Append(doc, std::make_unique<TXqvRVItemInvisible>(0, QStringLiteral("marker text")));
  doc.AddNL(QStringLiteral("Hello"), 0, 0);
  Append(doc, std::make_unique<TXqvRVTocNumberItem>(0, QStringLiteral("XXXXX")));
  Append(doc, std::make_unique<TXqvRVPageNumberItem>(0, QStringLiteral("9")));
  doc.AddNL(QString(), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, QStringLiteral("4F2A-CE")));
  Append(doc, std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, QStringLiteral("4F2A")));
  TFakeHtmlGenerator html;
  QByteArray out;
  {
    // The generator is current only within this block. The hook call after it therefore runs with
    // no generator at all, which is the second case this test needs.
    TXqvCurrentGeneratorScope running(&html);
    out = Html(doc);
  }
  EXPECT_TRUE(out.contains("<br class=\"_XqvHtmlSepar\" id=\"4F2A-CS\"/>")) << out.toStdString();
  EXPECT_TRUE(out.contains("<br class=\"_XqvHtmlSepar\" id=\"4F2A-CE\"/>"));
  EXPECT_TRUE(out.contains("Hello"));
  // The 9 is searched together with the brackets around it, as a bare digit could turn up in other
  // markup. The other two texts are distinctive enough to be searched as they are.
  for (const char* trace : {"marker text", "XXXXX", ">9<"}) EXPECT_FALSE(out.contains(trace)) << trace;
  EXPECT_EQ(html.CurrentTopic(), QStringLiteral("4F2A"));
  // The split element alone: exactly the element; without a generator it
  // changes no current topic.
  TFakeHtmlGenerator idle;
  // Starts as false, so the true expected below has to come from the hook.
  bool handled = false;
  EXPECT_EQ(HookHtml(doc, 1, &handled), QByteArray("<br class=\"_XqvHtmlSepar\" id=\"4F2A-CS\"/>"));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(idle.CurrentTopic().isEmpty());

  // Asked for only after the byte checks, so that those run on a machine without the tool too.
  XQV_REQUIRE_TOOL("xmllint");
  // The writer was told to produce the middle part alone, so the document type, head and body are
  // put around it here. A bare fragment would draw complaints that have nothing to do with the
  // items.
  const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Topic</title></head><body>\n" +
                          out + "\n</body></html>\n";
  // The lone hyphen makes xmllint read the page from standard input, and --noout keeps it from
  // printing the parsed tree, so what is left to look at is its messages.
  xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), "-"}, page);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The HTML parser recovers from many errors and carries on, so the exit code is not enough; an
  // empty error output is what shows that it had nothing to report.
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Checks the separator at two levels: the bytes the item itself hands over, and the same bytes
// found unchanged in a document saved by the Markdown writer.
TEST(EditorItemsOutputs, MarkdownTopicSeparatorIsExactlyItsBytes) {
  RegisterItems();
  TRVDocumentData doc;
  doc.AddNL(QString(), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemInvisibleMarkdownTopicSeparator>(0, QStringLiteral("T1")));
  Append(doc, std::make_unique<TXqvRVItemInvisible>(0, QStringLiteral("hidden marker")));
  doc.AddNL(QStringLiteral("Body text"), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, QStringLiteral("T1")));
  // The line breaks on both sides belong to the separator and are CR LF, so the comment stands on
  // a line of its own whatever text comes before or after it.
  const QByteArray expected = "\r\n<!--XQV-MARKDOWN-TOPIC:T1:XQV-MARKDOWN-TOPIC-->\r\n";

  TRVMarkdownSavingData sd(doc.MarkdownProperties);
  QString text;
  // Starts as true so that the false expected below must be the hook's doing. The separator has to
  // reach the file as it is; encoded like ordinary text, its bytes could differ from the expected
  // ones.
  bool encode = true;
  ASSERT_TRUE(doc.GetItem(1)->AsMarkdown(doc, 1, QString(), sd, text, encode));
  EXPECT_EQ(text.toUtf8(), expected);
  EXPECT_FALSE(encode);
  // text still holds the separator from the call above, so finding it empty shows that the hidden
  // marker clears the text it is given and does not merely leave it alone.
  ASSERT_TRUE(doc.GetItem(2)->AsMarkdown(doc, 2, QString(), sd, text, encode));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(encode);

  TFakeMarkdownGenerator md;
  QByteArray out;
  {
    // The Markdown generator must be current while the document is saved, since the last check
    // reads the topic that the items reported to it.
    TXqvCurrentGeneratorScope running(&md);
    out = Markdown(doc);
  }
  EXPECT_TRUE(out.contains(expected)) << out.toStdString();
  EXPECT_FALSE(out.contains("hidden marker"));
  EXPECT_EQ(md.CurrentTopic(), QStringLiteral("T1"));
}

// The three marker texts begin with zz, a pair of letters that the visible text does not have, so
// one search finds a leak from whichever marker it comes.
TEST(EditorItemsOutputs, InvisibleMarkersLeaveNoTraceButInPlainText) {
  RegisterItems();
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Visible"), 0, 0);
  // The list holds plain pointers because the elements of an initializer list are const and a
  // unique_ptr could not be moved out of it. Each pointer is wrapped again at once and handed to
  // the document, which then owns the item.
  for (auto& item : std::initializer_list<TCustomRVItemInfo*>{
           new TXqvRVItemInvisible(0, QStringLiteral("zzmarker")), new TXqvRVItemInvisibleTopicBeginner(0, QStringLiteral("zzbegin")),
           new TXqvRVItemInvisibleTopicSeparator(0, QStringLiteral("zzsepar"))})
    Append(doc, std::unique_ptr<TCustomRVItemInfo>(item));
  // The four outputs are made with no generator current. The DOCX is unpacked first, because a
  // search in the zipped package could miss a text that is there.
  for (const QByteArray& output : {Html(doc), Markdown(doc), Rtf(doc), DocumentXml(Docx(doc))}) {
    // Comes before the search for traces, so that an empty output can't pass as one without
    // markers.
    EXPECT_TRUE(output.contains("Visible"));
    EXPECT_FALSE(output.contains("zz")) << output.toStdString();
  }
  // Plain text is the exception: the markers' own texts are in it, in item order and with nothing
  // between them. simplified() takes away white space at the ends, so a closing line break does
  // not matter.
  EXPECT_EQ(doc.GetPlainText().simplified(), QStringLiteral("Visiblezzmarkerzzbeginzzsepar"));
  // No size: they take no room in a line.
  TRVLayout layout(doc);
  TRVMeasureContext context(layout, doc, 1, 500);
  // Filled with fives so that zeros can only come from GetSize. The three values are then checked
  // as one sum, where a single value left at 5 would already show.
  TRVItemSize size{5, 5, 5, 5};
  ASSERT_TRUE(doc.GetItem(1)->GetSize(context, size));
  EXPECT_EQ(size.Width + size.Height + size.MinWidth, 0);
  EXPECT_FALSE(doc.GetItem(1)->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpActualPrintSize, &doc.Style()));
}

// A report has three ways out (RTF, DOCX and drawn pages), and on each the beginner item has to
// tell the generator which topic is starting. The current topic is emptied before the second and
// the third, so a value left by the way before can't satisfy the check.
TEST(EditorItemsOutputs, TopicBeginnerFollowsTheReportOutput) {
  RegisterItems();
  TRVReportHelper helper;
  // The document belongs to the report helper, so the same item can be saved through the hooks and
  // later paginated and drawn by the helper.
  TRVDocumentData& doc = helper.RichView().RVData();
  doc.AddNL(QStringLiteral("Intro"), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, QStringLiteral("T7")));
  doc.AddNL(QStringLiteral("Content"), 0, 0);
  TFakeReportGenerator report;
  TXqvCurrentGeneratorScope running(&report);
  ItemRtf(doc, 1);
  EXPECT_EQ(report.CurrentTopic(), QStringLiteral("T7"));
  report.GetGeneratorInfo()->SetCurrentTopic(QString());
  ItemDocx(doc, 1);
  EXPECT_EQ(report.CurrentTopic(), QStringLiteral("T7"));
  // Drawn for the report: the topic again.
  report.GetGeneratorInfo()->SetCurrentTopic(QString());
  // A painter needs a device to work on; one pixel will do, as this canvas is used for measuring
  // while pages are formatted. The page itself is drawn on the recording canvas.
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter p(&img);
  TRVPainterCanvas canvas(p);
  helper.Init(canvas, 600);
  // The loop has no body because formatting is all it does: one page of height 800 per call until
  // the helper says that nothing is left. Drawing comes after it, when the pages exist.
  while (helper.FormatNextPage(800)) {}
  TRecordingCanvas page;
  helper.DrawPageAt(0, 0, 1, page, 800);
  EXPECT_EQ(report.CurrentTopic(), QStringLiteral("T7"));
  // In a plain document under an HTML generator nothing changes.
  TRVDocumentData plain;
  plain.AddNL(QString(), 0, 0);
  Append(plain, std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, QStringLiteral("T8")));
  TFakeHtmlGenerator html;
  // Opened while the report's scope is still alive, so from here the HTML generator is the current
  // one. The two scopes end in reverse order when the test returns.
  TXqvCurrentGeneratorScope htmlRunning(&html);
  EXPECT_TRUE(ItemRtf(plain, 1).isEmpty());
  EXPECT_TRUE(html.CurrentTopic().isEmpty());
}

// The items take their texts from the generator while the header is formatted, so a new page
// number shows up only after another Init and another formatting run. The test repeats both for
// every page.
TEST(EditorItemsOutputs, PageNumbersFollowTheReportGenerator) {
  RegisterItems();
  // A header paginated for every body page, as the report generators do.
  TRVReportHelper header;
  TRVDocumentData& doc = header.RichView().RVData();
  doc.AddNL(QStringLiteral("Page "), 0, 0);
  // Borrowed pointers to the two number items, kept so that their texts can be read after each
  // run. In the document they stand at indexes 1 and 3, with the words "Page " and " of " at 0 and
  // 2.
  auto* page = Append(doc, std::make_unique<TXqvRVPageNumberItem>(0, QString()));
  // The -1 continues the current paragraph where 0 would start a new one, so the header stays on
  // one line.
  doc.AddNL(QStringLiteral(" of "), 0, -1);
  auto* total = Append(doc, std::make_unique<TXqvRVTotalPagesNumberItem>(0, QString()));
  TFakeReportGenerator report;
  report.TotalPages = 7;
  TXqvCurrentGeneratorScope running(&report);
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter p(&img);
  TRVPainterCanvas canvas(p);
  // k is the generator's page index, counted from zero, and the item prints it plus one: index 0
  // gives "1" and index 6 gives "7". The total stays 7 throughout, as it does not depend on the
  // page.
  for (int k = 0; k < 7; ++k) {
    report.CurrentPage = k;
    header.Init(canvas, 600);
    // With the largest possible height the header is never split over pages.
    while (header.FormatNextPage(INT_MAX)) {}
    EXPECT_EQ(page->Text, QString::number(k + 1));
    EXPECT_EQ(total->Text, QStringLiteral("7"));
    // The output formats are checked on one page only. Here index 2 prints as 3 with a total of 7,
    // three different numbers, so a mix-up of index, page and total would show.
    if (k == 2) {
      TRecordingCanvas drawn;
      header.DrawPageAt(0, 0, 1, drawn, 800);
      QStringList texts;
      for (const auto& t : drawn.Texts) texts << t.Text;
      EXPECT_TRUE(texts.contains(QStringLiteral("3"))) << texts.join('|').toStdString();
      EXPECT_TRUE(texts.contains(QStringLiteral("7")));
      // The field has two parts: the instruction, from which a reader works out the number for
      // itself, and the stored result, which is the item's text after the last formatting run.
      EXPECT_EQ(ItemRtf(doc, 1), QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}"));
      EXPECT_EQ(ItemRtf(doc, 3), QByteArray("{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 7}}"));
      // The same field in DOCX, as five runs. The stored result is the 3 in the fourth run.
      EXPECT_EQ(ItemDocx(doc, 1),
                QByteArray("<w:r><w:fldChar w:fldCharType=\"begin\" /></w:r><w:r><w:instrText xml:space=\"preserve\">"
                           "PAGE  \\* Arabic  \\* MERGEFORMAT</w:instrText></w:r><w:r><w:fldChar "
                           "w:fldCharType=\"separate\" /></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar "
                           "w:fldCharType=\"end\" /></w:r>"));
      EXPECT_TRUE(ItemDocx(doc, 3).contains("NUMPAGES  \\* Arabic  \\* MERGEFORMAT</w:instrText>"));
      // HTML has no pages, so the item writes nothing. It must still answer true, or the writer
      // would put its text on the page as an ordinary label.
      bool handled = false;
      EXPECT_TRUE(HookHtml(doc, 1, &handled).isEmpty());
      EXPECT_TRUE(handled);
    }
  }
  // A failing generator empties the texts.
  report.FailPages = true;
  // The items still hold 7 and 7 from the last round, so empty texts after this run show that a
  // failure clears the old numbers and does not leave them standing.
  header.Init(canvas, 600);
  while (header.FormatNextPage(INT_MAX)) {}
  EXPECT_TRUE(page->Text.isEmpty());
  EXPECT_TRUE(total->Text.isEmpty());
}

// Shows what the number items write when no report generator is there to ask: first with no
// generator at all, then under an HTML generator. The fields are still written, so the program
// that opens the file can work out the numbers.
TEST(EditorItemsOutputs, NumbersOutsideAReportGeneration) {
  RegisterItems();
  TRVDocumentData doc;
  doc.AddNL(QString(), 0, 0);
  Append(doc, std::make_unique<TXqvRVPageNumberItem>(0, QStringLiteral("5")));
  Append(doc, std::make_unique<TXqvRVTocNumberItem>(0, QStringLiteral("XXXXX")));
  auto* toc = static_cast<TXqvRVTocNumberItem*>(doc.GetItem(2));
  toc->TopicHelpId = QStringLiteral("setup");
  // The page item shows and writes an empty text (its old text goes).
  EXPECT_TRUE(static_cast<TXqvRVPageNumberItem*>(doc.GetItem(1))->Text.isEmpty());
  EXPECT_EQ(ItemRtf(doc, 1), QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}"));
  TFakeHtmlGenerator html;
  {
    TXqvCurrentGeneratorScope running(&html);
    // An HTML generator being current makes no difference to the result: it supplies no page
    // number.
    EXPECT_EQ(ItemRtf(doc, 1), QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }}"));
  }
  // A table-of-contents item whose page was never set: an empty result,
  // its placeholder text stays; its page set after pagination.
  EXPECT_EQ(ItemRtf(doc, 2), QByteArray("{\\field{\\*\\fldinst PAGEREF _topic_setup \\\\h }{\\fldrslt }}"));
  EXPECT_EQ(toc->Text, QStringLiteral("XXXXX"));
  // The page is set by the name under which the property is stored, the way a loaded document
  // would set it. Further down the PageNumber field is set directly, and both reach the same field
  // result.
  toc->SetExtraCustomProperty(QStringLiteral("xqvpagenb"), QStringLiteral("12"));
  // The four backslashes in this source are two in the RTF, which is how RTF writes one backslash
  // of text; the field's switch is \h. DOCX needs no such doubling, so the expected text below has
  // a single one.
  EXPECT_EQ(ItemRtf(doc, 2), QByteArray("{\\field{\\*\\fldinst PAGEREF _topic_setup \\\\h }{\\fldrslt 12}}"));
  EXPECT_EQ(ItemDocx(doc, 2),
            QByteArray("<w:r><w:fldChar w:fldCharType=\"begin\" /></w:r><w:r><w:instrText xml:space=\"preserve\">"
                       "PAGEREF _topic_setup \\h  \\* MERGEFORMAT </w:instrText></w:r><w:r><w:fldChar "
                       "w:fldCharType=\"separate\" /></w:r><w:r><w:t>12</w:t></w:r><w:r><w:fldChar "
                       "w:fldCharType=\"end\" /></w:r>"));
  bool handled = false;
  EXPECT_TRUE(HookHtml(doc, 2, &handled).isEmpty());
  EXPECT_TRUE(handled);
  // A help id that is no bookmark name as it stands names the bookmark the
  // writers make of it; a page text is escaped for XML.
  toc->TopicHelpId = QStringLiteral("set up-\u00DC");
  // Angle brackets mean nothing in RTF, so the first check below finds <1> as it stands. In DOCX
  // they would open a tag, and there the text has to arrive as &lt;1&gt;.
  toc->PageNumber = QStringLiteral("<1>");
  EXPECT_TRUE(ItemRtf(doc, 2).contains("PAGEREF _topic_set_up_\\uc1\\u220 \\'dc\\uc0  \\\\h }{\\fldrslt <1>}"))
      << ItemRtf(doc, 2).toStdString();
  EXPECT_TRUE(ItemDocx(doc, 2).contains("PAGEREF _topic_set_up_\xC3\x9C \\h"));
  EXPECT_TRUE(ItemDocx(doc, 2).contains("<w:t>&lt;1&gt;</w:t>"));
}

// Goes from the plain text rule to the real output: the static formatting function, the bytes in a
// report generation, the cases where no target is found, and the hint texts shown for the item.
TEST(EditorItemsOutputs, TopicReferenceFormats) {
  RegisterItems();
  using R = TXqvRVTopicReferenceItem;
  struct TRow {
    const char* Format;
    const char* Title;
    const char* Page;
    const char* Expected;
  };
  // Both uses of a placeholder are replaced in the second row, but %Topic_Title% is left alone
  // because letter case counts. A blank format gives nothing, and so do a blank title and a blank
  // page together, even though the format has the word "See". A page alone is enough: "p.
  // %topic_page_nb%" gives "p. 3". The last row shows that a title is tested for being blank but
  // not trimmed.
  for (const TRow& row : {TRow{"See %topic_title% on page %topic_page_nb%.", "Setup", "12", "See Setup on page 12."},
                          TRow{"%topic_title% %topic_title%", "A", "", "A A"},
                          TRow{"  \t ", "Setup", "12", ""},
                          TRow{"See %topic_title%", " ", " ", ""},
                          TRow{"p. %topic_page_nb%", "", "3", "p. 3"},
                          TRow{"See %Topic_Title%", "Setup", "", "See %Topic_Title%"},
                          TRow{"%topic_title%", " Padded ", "", " Padded "}})
    EXPECT_EQ(R::FormatReferenceText(QLatin1String(row.Format), QLatin1String(row.Title), QLatin1String(row.Page)),
              QLatin1String(row.Expected))
        << row.Format;

  // In a report generation, the DOCX runs and the page field.
  struct TOut {
    const char* Name;
    const char* Format;
    const char* Title;
    // The whole expected output, including the run tags that ItemDocx puts around the item.
    QByteArray Docx;
    QByteArray Rtf;
  };
  // The page number has to be a field, so it cuts the text in two: words before, field, words
  // after. Runs whose text starts or ends with a space carry xml:space="preserve", without which
  // the space could be lost; "Read Setup first" needs none. With a blank title the words around
  // the placeholders go as well, and the field is left alone. The 12 comes from the page index 11
  // in SetupReport.
  const TOut outs[] = {
      {"words around both placeholders", "See %topic_title% on page %topic_page_nb% (printed).", "Setup",
       "<w:r><w:t xml:space=\"preserve\">See Setup on page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
       "<w:r><w:instrText xml:space=\"preserve\">PAGEREF _topic_setup_guide \\h</w:instrText></w:r><w:r><w:fldChar "
       "w:fldCharType=\"separate\"/></w:r><w:r><w:t>12</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:r><w:t xml:space=\"preserve\"> (printed).</w:t></w:r>",
       "See Setup on page {\\field{\\*\\fldinst PAGEREF _topic_setup_guide \\\\h}{\\fldrslt 12}} (printed)."},
      {"blank title: only the field", "See %topic_title% on page %topic_page_nb%.", " ",
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">PAGEREF "
       "_topic_setup_guide \\h</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>12</w:t>"
       "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
       "{\\field{\\*\\fldinst PAGEREF _topic_setup_guide \\\\h}{\\fldrslt 12}}"},
      {"no page placeholder: one run", "Read %topic_title% first", "Setup",
       "<w:r><w:t>Read Setup first</w:t></w:r>", "Read Setup first"},
  };
  for (const TOut& o : outs) {
    TRVDocumentData doc;
    TXqvRVTopicReferenceItem* ref = AddReference(doc, QLatin1String(o.Format));
    TFakeReportGenerator report;
    SetupReport(report, QLatin1String(o.Title));
    // Declared after the generator, so it ends before the generator is destroyed. It must be open
    // before the two hooks run, because the title and page come from the current generator.
    TXqvCurrentGeneratorScope running(&report);
    EXPECT_EQ(ItemDocx(doc, 1), o.Docx) << o.Name;
    EXPECT_EQ(ItemRtf(doc, 1), o.Rtf) << o.Name;
    (void)ref;
  }

  // Not generated in the build, or a failing generator: an empty text and
  // no field; an HTML generator uses the HTML format.
  TRVDocumentData doc;
  // Only the report format is given here. The HTML format is the default of AddReference, "see
  // %topic_title%" with a small s, so the result tells which of the two was used.
  TXqvRVTopicReferenceItem* ref = AddReference(doc, QStringLiteral("See %topic_title% p. %topic_page_nb%"));
  {
    TFakeReportGenerator report;
    TXqvCurrentGeneratorScope running(&report);
    ref->UpdateReferenceText();
    EXPECT_TRUE(ref->Text.isEmpty());
    // The run that ItemDocx opens is still there, with an empty text in it. No field is written
    // although the format asks for a page, as there is no bookmark to point at.
    EXPECT_EQ(ItemDocx(doc, 1), QByteArray("<w:r><w:t></w:t></w:r>"));
    // Now T2 is known but looking it up fails. The outcome has to be the same empty text as for an
    // unknown topic.
    SetupReport(report).FailLinkTargets = true;
    ref->UpdateReferenceText();
    EXPECT_TRUE(ref->Text.isEmpty());
  }
  {
    TFakeHtmlGenerator html;
    // The HTML format asks for the title alone, so the page and the bookmark given here play no
    // part in the expected text.
    html.Targets.insert(QStringLiteral("T2"), {QStringLiteral("Setup"), -1, QString()});
    TXqvCurrentGeneratorScope running(&html);
    // Starts as true, so that the false expected below has to come from the hook.
    bool handled = true;
    EXPECT_TRUE(HookHtml(doc, 1, &handled).isEmpty());
    EXPECT_FALSE(handled);  // the writer writes the label ...
    EXPECT_EQ(ref->Text, QStringLiteral("see Setup"));  // ... refreshed first
    EXPECT_TRUE(Html(doc).contains("see Setup"));
  }
  // Outside a generation without a known topic: the broken text.
  ref->UpdateReferenceText();
  EXPECT_EQ(ref->Text, QStringLiteral("<BROKEN REFERENCE>"));
  EXPECT_EQ(ref->HintText(), ref->Text);
  // The description lists the HTML format first and then the report format, with a line break
  // between them.
  EXPECT_EQ(ref->HintDescription(),
            QStringLiteral("HTML Format: see %topic_title%\r\nReport Format: See %topic_title% p. %topic_page_nb%"));
  // Two spaces count as blank, so the HTML line disappears together with its line break.
  ref->FormatText_Html = QStringLiteral("  ");
  EXPECT_EQ(ref->HintDescription(), QStringLiteral("Report Format: See %topic_title% p. %topic_page_nb%"));
}

TEST(EditorItemsOutputs, TopicReferencePainting) {
  RegisterItems();
  TRVDocumentData doc;
  TXqvRVTopicReferenceItem* ref = AddReference(doc, QStringLiteral("%topic_title%"));
  TRVLayout layout(doc);
  // Paints the reference on a new canvas at each call and returns what was drawn, so that strokes
  // of the first painting can't be counted in the second.
  auto paint = [&] {
    TRecordingCanvas canvas;
    TRVPaintContext context(layout, canvas, doc, 1);
    EXPECT_TRUE(ref->Paint(context, QRect(10, 0, 80, 16), 0));
    return canvas;
  };
  // Broken, in an editor: the text, the orange wavy line, a red frame.
  TRecordingCanvas broken = paint();
  // The counts are checked with ASSERT because the lines after them read element 0, which must
  // exist.
  ASSERT_EQ(broken.Texts.size(), 1u);
  EXPECT_EQ(broken.Texts[0].Text, QStringLiteral("<BROKEN REFERENCE>"));
  ASSERT_EQ(broken.Polylines.size(), 1u);
  EXPECT_EQ(broken.Polylines[0].Color, QColor(0x00, 0x80, 0xFF));
  ASSERT_EQ(broken.Rects.size(), 1u);
  EXPECT_EQ(broken.Rects[0].Color, QColor(0xFF, 0x00, 0x00));
  // In a report: the formatted text only.
  TFakeReportGenerator report;
  // T2 becomes known and, with the scope below, stays so to the end of the test. The painting and
  // the size queries that follow therefore work with a resolved reference.
  SetupReport(report);
  TXqvCurrentGeneratorScope running(&report);
  TRecordingCanvas printed = paint();
  ASSERT_EQ(printed.Texts.size(), 1u);
  EXPECT_EQ(printed.Texts[0].Text, QStringLiteral("Setup"));
  EXPECT_TRUE(printed.Polylines.empty());
  EXPECT_TRUE(printed.Rects.empty());
  // Measured again at every size query.
  TRVMeasureContext measure(layout, doc, 1, 500);
  TRVItemSize size;
  ASSERT_TRUE(ref->GetSize(measure, size));
  EXPECT_GT(size.Width, 0);
  // The title is changed in the generator and the item is not told. A greater width can come about
  // only if GetSize fetches the text again instead of using the one it had.
  report.Targets[QStringLiteral("T2")].Title = QStringLiteral("A much longer topic title");
  TRVItemSize longer;
  ref->GetSize(measure, longer);
  EXPECT_GT(longer.Width, size.Width);
}

// RTF fragments in a minimal RTF document and DOCX runs in a minimal
// package, and the same items saved by the RTF and DOCX writers, read by
// LibreOffice: the PAGEREF results show, the fields are fields and name the
// bookmark the document holds.
TEST(EditorItemsOutputs, FieldsReadByLibreOffice) {
  RegisterItems();
  XQV_REQUIRE_TOOL("soffice");
  TFakeReportGenerator report;
  SetupReport(report);
  report.CurrentPage = 2;
  report.TotalPages = 7;
  // Stays open to the end of the test, so the fragments and the writers' documents are produced
  // under the same generator.
  TXqvCurrentGeneratorScope running(&report);

  // The assembled report: the topic's bookmark (its checkpoint), a
  // table-of-contents line, a reference, page and total items.
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Setup heading"), 0, 0);
  // The bookmark name is given with a hyphen, as the report generator has it. The contents item
  // builds its name from the help id and the reference takes it from the target, and after the
  // writers' conversion all three must read _topic_setup_guide, or the fields point at nothing.
  doc.SetCheckpointInfo(0, QString(), QStringLiteral("_topic_setup-guide"), false);
  doc.AddNL(QStringLiteral("Contents "), 0, 0);
  auto* toc = Append(doc, std::make_unique<TXqvRVTocNumberItem>(0, QStringLiteral("XXXXX")));
  toc->TopicHelpId = QStringLiteral("setup-guide");
  toc->SetExtraCustomProperty(QStringLiteral("xqvpagenb"), QStringLiteral("12"));
  doc.AddNL(QStringLiteral("Body: "), 0, 0);
  auto ref = std::make_unique<TXqvRVTopicReferenceItem>(0, QString());
  ref->FormatText_Report = QStringLiteral("see %topic_title% on page %topic_page_nb%.");
  ref->SetReferencedTopicId(QStringLiteral("T2"));
  Append(doc, std::move(ref));
  doc.AddNL(QStringLiteral("Page "), 0, 0);
  Append(doc, std::make_unique<TXqvRVPageNumberItem>(0, QString()));
  doc.AddNL(QStringLiteral(" of "), 0, -1);
  Append(doc, std::make_unique<TXqvRVTotalPagesNumberItem>(0, QString()));
  // Each AddNL and each Append above adds one item: the heading is 0, "Contents " 1, the contents
  // number 2, "Body: " 3, the reference 4, "Page " 5, the page 6, " of " 7 and the total 8. An
  // item put in between shifts these numbers.
  const int tocNo = 2, refNo = 4, pageNo = 6, totalNo = 8;

  xqvtest::TempDir dir;
  // Minimal RTF document with the fragments.
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
                   "\\pard{\\*\\bkmkstart _topic_setup_guide}{\\*\\bkmkend _topic_setup_guide}Setup heading\\par\r\n"
                   "\\pard Contents " + ItemRtf(doc, tocNo) + "\\par\r\n\\pard Body: " + ItemRtf(doc, refNo) +
                   "\\par\r\n\\pard Page " + ItemRtf(doc, pageNo) + " of " + ItemRtf(doc, totalNo) + "\\par\r\n}";
  // The bookmark in this document is written by hand and already has the underscores, because the
  // fragments hold the converted name.
  xqvtest::writeFile(dir.file(QStringLiteral("fragments.rtf")), rtf);
  // Minimal package with the runs.
  QByteArray body = "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"_topic_setup_guide\"/><w:r><w:t>Setup heading</w:t></w:r>"
                    "<w:bookmarkEnd w:id=\"0\"/></w:p><w:p><w:r><w:t xml:space=\"preserve\">Contents </w:t></w:r>" +
                    ItemDocx(doc, tocNo) + "</w:p><w:p><w:r><w:t xml:space=\"preserve\">Body: </w:t></w:r>" +
                    ItemDocx(doc, refNo) + "</w:p><w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" +
                    ItemDocx(doc, pageNo) + "<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>" +
                    ItemDocx(doc, totalNo) + "</w:p>";
  {
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(dir.file(QStringLiteral("runs.docx"))));
    // Three parts are the least a word processor needs: the content types, the relationship that
    // names the main document, and the main document itself.
    zip.Add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    zip.Add("_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>");
    zip.Add("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                                 "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                                     body + "</w:body></w:document>");
    // Closing writes the directory at the end of the ZIP file. Without it the package can't be
    // opened, so it has to happen before LibreOffice is started.
    ASSERT_TRUE(zip.Close());
  }
  // The writers' own documents.
  xqvtest::writeFile(dir.file(QStringLiteral("writer.rtf")), Rtf(doc));
  const QByteArray docx = Docx(doc);
  xqvtest::writeFile(dir.file(QStringLiteral("writer.docx")), docx);
  const QByteArray documentXml = DocumentXml(docx);
  EXPECT_TRUE(documentXml.contains("w:name=\"_topic_setup_guide\"")) << documentXml.toStdString();
  // The two PAGEREF instructions differ in their endings: the contents item adds MERGEFORMAT and a
  // space, the reference ends right after \h. Each of these two checks therefore finds one
  // particular item.
  EXPECT_TRUE(documentXml.contains("PAGEREF _topic_setup_guide \\h  \\* MERGEFORMAT "));
  EXPECT_TRUE(documentXml.contains("PAGEREF _topic_setup_guide \\h</w:instrText>"));

  const QStringList files = {dir.file(QStringLiteral("fragments.rtf")), dir.file(QStringLiteral("runs.docx")),
                             dir.file(QStringLiteral("writer.rtf")), dir.file(QStringLiteral("writer.docx"))};
  // Two conversions for two questions: the plain text shows what a reader sees, and the flat XML
  // shows whether fields and bookmarks were understood as such.
  for (const char* format : {"txt", "fodt"}) {
    // A profile of its own inside the temporary directory keeps the conversion apart from the
    // user's settings and from a LibreOffice that is already running.
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                        QStringLiteral("--convert-to"), QLatin1String(format), QStringLiteral("--outdir"), dir.path()};
    xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("soffice"), args + files, {}, 180000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  for (const QString& file : files) {
    const QString base = file.left(file.lastIndexOf('.'));
    const QString text = QString::fromUtf8(xqvtest::readFile(base + QStringLiteral(".txt")));
    // In these short documents the bookmark is on the first page, so 12 can only be the result
    // stored in the field and not a number worked out anew.
    EXPECT_TRUE(text.contains(QStringLiteral("Contents 12"))) << file.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Body: see Setup on page 12."))) << file.toStdString();
    // LibreOffice works PAGE and NUMPAGES out itself; they are fields.
    const QByteArray fodt = xqvtest::readFile(base + QStringLiteral(".fodt"));
    // A bookmark may be kept as a single point or as a range with a start and an end; either form
    // will do.
    EXPECT_TRUE(fodt.contains("<text:bookmark text:name=\"_topic_setup_guide\"/>") ||
                fodt.contains("<text:bookmark-start text:name=\"_topic_setup_guide\"/>"))
        << file.toStdString();
    // Two references to the bookmark are expected: the contents number and the page in the topic
    // reference.
    EXPECT_EQ(fodt.count("text:reference-format=\"page\" text:ref-name=\"_topic_setup_guide\""), 2)
        << file.toStdString();
    // The tag is left open in the search text because attributes may follow the name.
    EXPECT_TRUE(fodt.contains("<text:page-number")) << file.toStdString();
    EXPECT_TRUE(fodt.contains("<text:page-count")) << file.toStdString();
  }
}
