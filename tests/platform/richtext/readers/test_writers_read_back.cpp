// What the program's own RTF writer produces reads back through the RTF
// reader: the documents of the readers' fixtures, written and read again.
#include "ReaderTestSupport.h"

#include "RVRTFWriter.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Style.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace rvreadtest;

TEST(WritersReadBack, RtfWriterOutputReadsBack) {
  const QString data = QStringLiteral(XQV_TEST_DATA_DIR "/data");
  TRVReaderSettings html;
  html.BasePath = data;
  // LibreOffice's HTML of the sample (headings, lists, a merged table, a
  // link, a bookmark, a picture) and its RTF of the pages fixture (headers
  // and footers of three kinds, notes, hidden text, a page break).
  TReadDoc sources[] = {Read(TRVReaderFormat::rvrfHTML, xqvtest::readFile(data + QStringLiteral("/sample.html")), html),
                        Read(TRVReaderFormat::rvrfRTF, xqvtest::readFile(data + QStringLiteral("/pages.rtf")),
                             OfficeSettings())};
  for (TReadDoc& a : sources) {
    ASSERT_TRUE(a.Ok);
    TRVDocumentData& doc = *a.Doc;
    SCOPED_TRACE(Describe(doc).left(40).toStdString());
    doc.RTFOptions = 920 | rvrtfSaveHeaderFooter;
    TRVRTFSaveControl control(doc);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(control.SaveRTFToStream(buf));
    TReadDoc b = Read(TRVReaderFormat::rvrfRTF, buf.data(), OfficeSettings());
    ASSERT_TRUE(b.Ok) << b.Error.toStdString();
    EXPECT_EQ(Describe(*b.Doc), Describe(doc));
    EXPECT_EQ(Numbering(*b.Doc), Numbering(doc));
    EXPECT_EQ(Checkpoints(*b.Doc), Checkpoints(doc));
    EXPECT_EQ(PictureSizes(*b.Doc), PictureSizes(doc));
    EXPECT_EQ(HeadersFooters(*b.Doc), HeadersFooters(doc));
    EXPECT_EQ(b.Doc->DocParameters.TitlePage, doc.DocParameters.TitlePage);
    EXPECT_EQ(b.Doc->DocParameters.FacingPages, doc.DocParameters.FacingPages);
    EXPECT_EQ(b.Doc->DocParameters.MirrorMargins, doc.DocParameters.MirrorMargins);
    EXPECT_EQ(b.Doc->DocParameters.PageWidth, doc.DocParameters.PageWidth);
    std::vector<TRVNoteItemInfo*> na = doc.GetNotes(), nb = b.Doc->GetNotes();
    ASSERT_EQ(na.size(), nb.size());
    for (size_t i = 0; i < na.size(); ++i) EXPECT_EQ(nb[i]->StyleNo, na[i]->StyleNo);
    // Hidden text stays hidden, pictures keep their data.
    for (const char* word : {"hidden words", "bold"}) {
      TCustomRVItemInfo* x = FindItem(doc, QLatin1String(word));
      TCustomRVItemInfo* y = FindItem(*b.Doc, QLatin1String(word));
      if (!x) continue;
      ASSERT_TRUE(y) << word;
      EXPECT_EQ(b.Doc->Style().TextStyles[y->StyleNo].IsHidden(), doc.Style().TextStyles[x->StyleNo].IsHidden());
      EXPECT_EQ(b.Doc->Style().TextStyles[y->StyleNo].IsBold(), doc.Style().TextStyles[x->StyleNo].IsBold());
    }
  }
}
