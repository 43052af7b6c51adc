// Saves as DOCX the documents that arbitrary bytes describe: the input is read
// as a native stream, or else taken as the building steps of the HTML writer
// target (FuzzDocumentSteps.h); the first bytes choose the options. Saving
// must never crash, and every part of a package the save answers true for
// must be an entry the zip reader takes back and that parses as XML.
#include <QBuffer>
#include <QXmlStreamReader>

#include <cstdlib>

#include "FuzzDocumentSteps.h"
#include "RVDocXWriter.h"
#include "RVZip.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

bool PartsParse(const QByteArray& aZip) {
  QBuffer in;
  in.setData(aZip);
  in.open(QIODevice::ReadOnly);
  TRVZipUnpacker unzip;
  if (!unzip.OpenZipStream(&in)) return false;
  for (int i = 0; i < unzip.FileCount(); ++i) {
    const QByteArray name = unzip.FileNames(i);
    QByteArray content;
    if (!unzip.ExtractBytes(i, content)) return false;
    if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
    QXmlStreamReader r(content);
    while (!r.atEnd()) r.readNext();
    if (r.hasError()) return false;
  }
  return true;
}

// Code for WordprocessingML is written as it is: only then may a part break.
bool HasRawDocX(const TRVStyle& aStyle) {
  for (int i = 0; i < aStyle.TextStyles.Count(); ++i)
    if (aStyle.TextStyles[i].Options & (rvteoDocXCode | rvteoDocXInRunCode)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  if (!RVLoadFromBytes(doc, bytes)) {
    fuzzdoc::Build(doc, aData, qMin(aSize, size_t(4096)));
    if (aSize > 2) {
      doc.HeaderFooter(aData[2] % 6).AddNL(QStringLiteral("header <&>"), 0, 0);
      doc.UseStyleTemplates = aData[2] & 0x80;
    }
  }
  doc.RTFOptions = aSize > 1 ? (TRVRTFOptions(aData[0]) << 8 | aData[1]) & 0x7FF : 920;
  TRVDocXSaveControl control(doc);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  const bool ok = control.SaveDocXToStream(out);
  if (ok && !HasRawDocX(doc.Style()) && !PartsParse(out.data())) abort();
  return 0;
}
