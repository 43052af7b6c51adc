// Saves as RTF the documents that arbitrary bytes describe: the input is read
// as a native stream, or else taken as the building steps of the HTML writer
// target (FuzzDocumentSteps.h); the first bytes choose the RTF options.
// Saving must never crash, and the braces of the output must balance unless a
// text style holds raw RTF code.
#include <QBuffer>

#include <cstdlib>

#include "FuzzDocumentSteps.h"
#include "RVRTFWriter.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

// Group depth never below zero and zero at the end; escaped braces, hexadecimal
// escapes and binary picture data do not count.
bool BracesBalance(const QByteArray& aRtf) {
  const char* p = aRtf.constData();
  const qsizetype n = aRtf.size();
  int depth = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '{') ++depth;
    else if (c == '}' && --depth < 0) return false;
    else if (c == '\\' && i + 1 < n) {
      const char next = p[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        ++i;
        continue;
      }
      qsizetype j = i + 1;
      while (j < n && ((p[j] >= 'a' && p[j] <= 'z') || (p[j] >= 'A' && p[j] <= 'Z'))) ++j;
      const QByteArray word(p + i + 1, j - i - 1);
      qsizetype k = j;
      if (k < n && p[k] == '-') ++k;
      qint64 number = 0;
      while (k < n && p[k] >= '0' && p[k] <= '9' && number < (qint64(1) << 40)) number = number * 10 + (p[k++] - '0');
      if (word == "bin") {
        if (k < n && p[k] == ' ') ++k;
        i = k + number - 1;
      } else {
        i = j - 1;
      }
    }
  }
  return depth == 0;
}

bool HasRawRTF(const TRVStyle& aStyle) {
  for (int i = 0; i < aStyle.TextStyles.Count(); ++i)
    if (aStyle.TextStyles[i].Options & rvteoRTFCode) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  if (!RVLoadFromBytes(doc, bytes)) fuzzdoc::Build(doc, aData, qMin(aSize, size_t(4096)));
  doc.RTFOptions = aSize > 1 ? (TRVRTFOptions(aData[0]) << 8 | aData[1]) & 0x7FF : 920;
  RVSetRTFListIdSeed(7);
  TRVRTFSaveControl control(doc);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  const bool ok = control.SaveRTFToStream(out);
  if (ok && !HasRawRTF(doc.Style()) && !BracesBalance(out.data())) abort();
  return 0;
}
