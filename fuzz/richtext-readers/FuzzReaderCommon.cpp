#include "FuzzReaderCommon.h"

#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"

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
  // No base path: the fuzzer must not read files relative to the working folder.
  TRVReader reader(aFormat, s);
  QString error;
  if (!reader.InsertAtCaret(ed, aBytes, &error)) {
    if (error.isEmpty()) std::abort();   // a failure always says why
    return;
  }
  (void)doc.GetPlainText();
  const TRVFOptions all = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates;
  const QByteArray saved = RVSaveToBytes(doc, all);
  TRVDocumentData back;
  QString loadError;
  if (!RVLoadFromBytes(back, saved, &loadError)) std::abort();
  while (ed.Undo()) {
  }
  if (doc.ItemCount() > 1) std::abort();
}
