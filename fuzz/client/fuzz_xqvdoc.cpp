// The xqvdoc XML form. The first byte picks the mode: even, the rest is an
// xqvdoc file read from a folder that holds one picture: loading must either
// fail with its own error, leaving the document as it was, or give a
// document that round-trips through the native stream. Odd, the rest is a
// native stream: the document it holds is written as xqvdoc and read back,
// which must give the same native stream.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.Editor.XqvDoc.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

const TRVFOptions kAll =
    rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates | rvfoSavePicturesBody;

const QTemporaryDir& Folder() {
  static const QTemporaryDir dir = [] {
    QTemporaryDir d;
    QFile f(QDir(d.path()).filePath(QStringLiteral("doc_1.png")));
    if (f.open(QIODevice::WriteOnly)) f.write("\x89PNG\r\n\x1a\n");
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static const bool registered = [] {
    XqvRegisterRichViewItemClasses();
    return true;
  }();
  (void)registered;
  if (aSize == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(aData) + 1, qsizetype(aSize - 1));
  if (aData[0] % 2 == 0) {
    TRVDocumentData doc;
    doc.AddNL(QStringLiteral("before"), 0, 0);
    const QByteArray before = RVSaveToBytes(doc, kAll);
    try {
      XqvDocLoadFromXmlText(doc, bytes, Folder().path());
    } catch (const EXqvXmlDocError&) {
      if (RVSaveToBytes(doc, kAll) != before) std::abort();
      return 0;
    }
    const QByteArray first = RVSaveToBytes(doc, kAll);
    TRVDocumentData back;
    if (!RVLoadFromBytes(back, first) || RVSaveToBytes(back, kAll) != first) std::abort();
    return 0;
  }
  TRVDocumentData first;
  if (!RVLoadFromBytes(first, bytes)) return 0;
  // One pass through the native stream first: some stored values settle on
  // reading (an unset library version reads as 1).
  TRVDocumentData doc;
  if (!RVLoadFromBytes(doc, RVSaveToBytes(first, kAll))) std::abort();
  const QByteArray original = RVSaveToBytes(doc, kAll);
  const QString file = QDir(Folder().path()).filePath(QStringLiteral("round.xml"));
  XqvDocSaveToXml(doc, file);
  TRVDocumentData back;
  XqvDocLoadFromXml(back, file);
  if (RVSaveToBytes(back, kAll) != original) std::abort();
  return 0;
}
