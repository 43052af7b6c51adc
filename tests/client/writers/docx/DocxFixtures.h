#pragma once
// Helpers of the DOCX writer tests: saving a document into memory, reading
// the parts of the package back, and small pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QXmlStreamReader>

#include "RVDocXWriter.h"
#include "HtmlFixtures.h"
#include "RtfFixtures.h"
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

using rtftest::Encoded;
using rtftest::NeedTool;

inline QByteArray Png(int w, int h, QColor aColor = Qt::red) { return htmltest::PngData(w, h, aColor); }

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

// The document of every item kind of the RTF writer's tools test
// (rtftest::BuildEveryKind), on style templates: "Normal", "heading 1" (a
// heading with its linked character style) and "Hyperlink" for the link
// style; an author besides the title.
inline void BuildEveryKind(TRVDocumentData& d) {
  rtftest::BuildEveryKind(d);
  d.DocParameters.Author = QStringLiteral("The author");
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
  for (int i = 0; i < st.TextStyles.Count(); ++i) st.TextStyles[i].ParaStyleTemplateId = normalId;
  st.TextStyles[2].StyleTemplateId = linkId;
  st.ParaStyles[0].StyleTemplateId = normalId;
  st.ParaStyles[1].StyleTemplateId = headingId;
  st.UpdateStylesFromTemplates();
  d.UseStyleTemplates = true;
}

}  // namespace docxtest
