#pragma once
// Helpers of the DOCX writer tests: saving a document into memory, reading
// the parts of the package back, and small pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QXmlStreamReader>

#include "RVDocXWriter.h"
#include "RVZip.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace docxtest {

// The package of aDoc saved through the control's stream entry point.
inline QByteArray Save(TRVDocumentData& aDoc, TRVRTFOptions aOptions = 920, QStringList* aMessages = nullptr) {
  aDoc.RTFOptions = aOptions;
  aDoc.BindNested();
  TRVDocXSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  const bool ok = control.SaveDocXToStream(buf);
  EXPECT_TRUE(ok) << control.Messages.join(QLatin1Char('\n')).toStdString();
  if (aMessages) *aMessages = control.Messages;
  return buf.data();
}

// The entries of a package, by name, in their archive order (names).
struct TPackage {
  QStringList Names;
  QMap<QString, QByteArray> Parts;
  bool Has(const char* aName) const { return Parts.contains(QString::fromLatin1(aName)); }
  QByteArray operator[](const char* aName) const { return Parts.value(QString::fromLatin1(aName)); }
};

inline TPackage Unpack(const QByteArray& aZip) {
  TPackage p;
  QBuffer buf;
  buf.setData(aZip);
  buf.open(QIODevice::ReadOnly);
  TRVZipUnpacker unzip;
  EXPECT_TRUE(unzip.OpenZipStream(&buf)) << unzip.LastError().toStdString();
  for (int i = 0; i < unzip.FileCount(); ++i) {
    QByteArray content;
    EXPECT_TRUE(unzip.ExtractBytes(i, content));
    const QString name = QString::fromUtf8(unzip.FileNames(i));
    p.Names.append(name);
    p.Parts.insert(name, content);
  }
  return p;
}

// The body of document.xml: between <w:body> and the end.
inline QByteArray Body(const TPackage& p) {
  const QByteArray doc = p["word/document.xml"];
  const qsizetype at = doc.indexOf("<w:body>");
  return at < 0 ? doc : doc.mid(at + 8, doc.lastIndexOf("</w:body>") - at - 8);
}

inline QByteArray Encoded(const QImage& aImage, const char* aFormat) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  aImage.save(&buf, aFormat);
  return data;
}

inline QByteArray Png(int w, int h, QColor aColor = Qt::red) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(aColor);
  return Encoded(img, "PNG");
}

// Parts that do not parse as XML (with the parser's reason).
inline QStringList BadXml(const TPackage& p) {
  QStringList bad;
  for (auto it = p.Parts.begin(); it != p.Parts.end(); ++it) {
    if (!it.key().endsWith(QLatin1String(".xml")) && !it.key().endsWith(QLatin1String(".rels"))) continue;
    QXmlStreamReader r(it.value());
    while (!r.atEnd()) r.readNext();
    if (r.hasError()) bad << it.key() + QStringLiteral(": ") + r.errorString();
  }
  return bad;
}

// A tool the install script installs: under CI its absence is a failure.
inline bool NeedTool(const QString& aTool) {
  if (xqvtest::haveTool(aTool)) return true;
  if (xqvtest::isCi()) ADD_FAILURE() << aTool.toStdString() << " is missing";
  return false;
}

// A document of every item kind, on style templates: "Normal", "heading 1"
// (a heading with its linked character style) and "Hyperlink". Text styles:
// 0 normal, 1 bold, 2 link, 3 superscript, 4 heading text; paragraph styles:
// 0 normal, 1 heading; list 0 numbered (restarted once), list 1 bullets. Six
// header and footer slots, a footnote, an endnote, a table with merged and
// nested cells, pictures, a label, a tab, a line and page breaks.
inline void BuildEveryKind(TRVDocumentData& d) {
  TRVStyle& st = d.Style();
  TRVStyleTemplate normal;
  normal.Name = QStringLiteral("Normal");
  normal.TextStyle.FontName = QStringLiteral("DejaVu Sans");
  normal.ValidTextProperties = RVProp(rvfiFontName);
  normal.ParaStyle.SpaceAfter = 6;
  normal.ValidParaProperties = RVProp(rvpiSpaceAfter);
  const int normalId = st.StyleTemplates.Add(normal).Id;
  TRVStyleTemplate heading;
  heading.Name = QStringLiteral("heading 1");
  heading.ParentId = normalId;
  heading.NextId = normalId;
  heading.TextStyle.SizeDouble = 32;
  heading.TextStyle.Style = fsBold;
  heading.ValidTextProperties = RVProp(rvfiSize) | RVProp(rvfiBold);
  heading.ParaStyle.OutlineLevel = 1;
  heading.ParaStyle.Options = rvpaoKeepWithNext;
  heading.ValidParaProperties = RVProp(rvpiOutlineLevel) | RVProp(rvpiKeepWithNext);
  const int headingId = st.StyleTemplates.Add(heading).Id;
  TRVStyleTemplate link;
  link.Name = QStringLiteral("Hyperlink");
  link.Kind = TRVStyleTemplateKind::rvstkText;
  link.TextStyle.Color = 0xFF0000;
  link.TextStyle.Style = fsUnderline;
  link.ValidTextProperties = RVProp(rvfiColor) | RVProp(rvfiUnderline);
  const int linkId = st.StyleTemplates.Add(link).Id;

  st.TextStyles[0].ParaStyleTemplateId = normalId;
  TFontInfo bold;
  bold.ParaStyleTemplateId = normalId;
  bold.Style = fsBold;
  st.TextStyles.Add(bold);
  TFontInfo jump;
  jump.ParaStyleTemplateId = normalId;
  jump.StyleTemplateId = linkId;
  jump.Jump = true;
  st.TextStyles.Add(jump);
  TFontInfo sup;
  sup.ParaStyleTemplateId = normalId;
  sup.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  st.TextStyles.Add(sup);
  TFontInfo head;
  head.ParaStyleTemplateId = headingId;
  st.TextStyles.Add(head);
  st.ParaStyles[0].StyleTemplateId = normalId;
  TParaInfo headPara;
  headPara.StyleTemplateId = headingId;
  st.ParaStyles.Add(headPara);
  st.UpdateStylesFromTemplates();

  TRVListInfo numbers;
  TRVListLevel* n = numbers.AddLevel();
  n->ListType = TRVListType::rvlstDecimal;
  n->FormatString = QStringLiteral("%0:s.");
  n->LeftIndent = 36;
  n->Font.FontName = QStringLiteral("DejaVu Sans");
  st.ListStyles.Add(numbers);
  TRVListInfo bullets;
  TRVListLevel* b = bullets.AddLevel();
  b->FormatString = QStringLiteral("-");
  b->LeftIndent = 36;
  st.ListStyles.Add(bullets);

  // A4, 2 cm margins.
  d.DocParameters.PageWidth = 794;
  d.DocParameters.PageHeight = 1123;
  d.DocParameters.LeftMargin = d.DocParameters.RightMargin = 76;
  d.DocParameters.Title = QStringLiteral("Every item kind");
  d.DocParameters.Author = QStringLiteral("The author");
  d.DocParameters.TitlePage = d.DocParameters.FacingPages = true;
  const char* hf[] = {"Odd header", "Odd footer", "First header", "First footer", "Even header", "Even footer"};
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) d.HeaderFooter(k).AddNL(QString::fromLatin1(hf[k]), 0, 0);

  d.AddNL(QStringLiteral("Alpha heading"), 4, 1);
  d.SetCheckpointInfo(0, {}, QStringLiteral("alpha"), false);
  d.AddNL(QStringLiteral("Plain words, "), 0, 0);
  d.AddNL(QStringLiteral("the example site"), 2, -1, QStringLiteral("http://example.com/page"));
  d.AddNL(QStringLiteral(", a tab"), 0, -1);
  d.AddTab(0);
  d.AddNL(QStringLiteral("after it and a label: "), 0, -1);
  auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, 1, QStringLiteral("LabelText"));
  label->ParaNo = -1;
  d.AddItem({}, std::move(label));
  d.AddNL(QStringLiteral(" with a footnote"), 0, -1);
  auto foot = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  foot->TextStyleNo = 3;
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
  ref->TextStyleNo = 3;
  foot->Document().AddItem({}, std::move(ref));
  foot->Document().AddNL(QStringLiteral(" Footnote body text"), 0, -1);
  foot->ParaNo = -1;
  d.AddItem({}, std::move(foot));
  d.AddNL(QStringLiteral(" and an endnote"), 0, -1);
  auto end = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
  end->TextStyleNo = 3;
  auto endRef = std::make_unique<TRVNoteReferenceItemInfo>();
  endRef->TextStyleNo = 3;
  end->Document().AddItem({}, std::move(endRef));
  end->Document().AddNL(QStringLiteral(" Endnote body text"), 0, -1);
  end->ParaNo = -1;
  d.AddItem({}, std::move(end));
  d.AddNL(QStringLiteral("."), 0, -1);
  for (int i = 0; i < 2; ++i) {
    d.AddListMarker(0, 0, 1, 0);
    d.AddNL(QStringLiteral("Numbered item %1").arg(i + 1), 0, -1);
  }
  d.AddListMarker(0, 0, 7, 0, true);
  d.AddNL(QStringLiteral("Restarted item"), 0, -1);
  d.AddListMarker(0, 0, 1, 0);
  d.AddNL(QStringLiteral("Continued item"), 0, -1);
  d.AddListMarker(1, 0, 1, 0);
  d.AddNL(QStringLiteral("Bullet item"), 0, -1);
  d.AddBreak(2, 0x808080);
  d.AddNL(QStringLiteral("A picture "), 0, 0);
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("lib"), -1);
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  pic->GraphicData = Encoded(red, "PNG");
  pic->GraphicFormat = QStringLiteral("png");
  pic->Alt = QStringLiteral("A red box");
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  QImage blue(20, 20, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  hot->GraphicData = Encoded(blue, "JPEG");
  hot->GraphicFormat = QStringLiteral("jpg");
  hot->Tag = QStringLiteral("http://example.com/picture");
  hot->ParaNo = -1;
  d.AddItem(QStringLiteral("hot"), std::move(hot));
  d.AddNL(QStringLiteral(" and a table:"), 0, -1);
  auto t = std::make_unique<TRVTableItemInfo>(3, 3);
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  t->HeadingRowCount = 1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      t->Cell(r, c)->Clear();
      t->Cell(r, c)->AddNL(QStringLiteral("Cell%1%2").arg(r).arg(c), 0, 0);
    }
  t->MergeCells(0, 0, 2, 1);
  t->MergeCells(1, 2, 1, 2);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2);
  for (int c = 0; c < 2; ++c) {
    inner->Cell(0, c)->Clear();
    inner->Cell(0, c)->AddNL(QStringLiteral("Inner%1").arg(c), 0, 0);
  }
  inner->ParaNo = 0;
  t->Cell(2, 0)->AddItem({}, std::move(inner));
  t->ParaNo = 0;
  d.AddItem({}, std::move(t));
  d.AddNL(QStringLiteral("Back to "), 0, 0);
  d.AddNL(QStringLiteral("the heading"), 2, -1, QStringLiteral("#alpha"));
  d.AddNL(QStringLiteral("Second page"), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
  d.AddNL(QStringLiteral("Third page"), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
  d.BindNested();
}

}  // namespace docxtest
