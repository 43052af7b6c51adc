#include "FuzzReaderCommon.h"

#include "RVZipEntryReader.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

#include <QGuiApplication>

#include <cstdlib>

void FuzzReaderInit(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
}

void FuzzRead(TRVReaderFormat aFormat, const QByteArray& aBytes) {
  TRVDocumentData doc;
  TRVEditor ed(doc);
  TRVReaderSettings s;
  s.MaxInputBytes = 1024 * 1024;
  // RTF and DOCX: notes read, packages through the zip reader.
  s.RTFIgnoreNotes = false;
  s.OnOpenPackage = &TRVZipEntryReader::Open;
  // Metafiles: what the handler is given must be one it can take (placeable
  // or enhanced); it answers a picture for every other one, refuses each
  // third.
  s.OnConvertMetafile = [](const QByteArray& aMetafile, QByteArray& aPicture) {
    const auto* p = reinterpret_cast<const uchar*>(aMetafile.constData());
    auto dword = [&](int at) {
      return quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 | quint32(p[at + 3]) << 24;
    };
    const bool placeable = aMetafile.size() >= 22 && dword(0) == 0x9AC6CDD7u;
    const bool enhanced = aMetafile.size() >= 44 && dword(0) == 1 && dword(40) == 0x464D4520u;
    if (!placeable && !enhanced) std::abort();
    if (aMetafile.size() % 3 == 0) return false;
    aPicture = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==");
    return true;
  };
  // No base path: the fuzzer must not read files relative to the working folder.
  TRVReader reader(aFormat, s);
  QString error;
  auto styleCount = [&] {
    const TRVStyle& st = doc.Style();
    return st.TextStyles.Count() + st.ParaStyles.Count() + st.ListStyles.Count() + st.StyleTemplates.Count();
  };
  const int styles = styleCount();
  const int items = doc.ItemCount();
  if (!reader.InsertAtCaret(ed, aBytes, &error)) {
    if (error.isEmpty()) std::abort();   // a failure always says why
    // ... and leaves nothing behind.
    if (doc.ItemCount() != items || styleCount() != styles) std::abort();
    return;
  }
  (void)doc.GetPlainText();
  const TRVFOptions all = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates | rvfoSaveLayout;
  const QByteArray saved = RVSaveToBytes(doc, all);
  TRVDocumentData back;
  QString loadError;
  if (!RVLoadFromBytes(back, saved, &loadError)) std::abort();
  while (ed.Undo()) {
  }
  if (doc.ItemCount() > 1) std::abort();
}
