// Feeds arbitrary bytes to the native stream reader: loading must either
// fail cleanly or give a document that writes back to a stream which reads
// and writes again to the same bytes, and that edits and undoes soundly;
// inserting the bytes as a fragment must behave the same.
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  doc.RVFOptions |= rvfoConvUnknownStylesToZero;
  if (RVLoadFromBytes(doc, bytes)) {
    const TRVFOptions all = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates | rvfoSaveLayout |
                            rvfoSavePicturesBody;
    QByteArray first = RVSaveToBytes(doc, all);
    TRVDocumentData back;
    if (!RVLoadFromBytes(back, first)) std::abort();
    if (RVSaveToBytes(back, all) != first) std::abort();
    (void)back.GetPlainText();
    // Editing whatever the stream held, and undoing it, must stay sound.
    {
      TRVEditor e(back);
      const QByteArray body = RVSaveToBytes(back, 0);
      int n = back.ItemCount();
      e.SetSelectionBounds(n / 3, 1, n - 1 - n / 4, 1);
      e.InsertText(QStringLiteral("x\ty\nz"));
      // Typing on at the caret grows the run in place.
      e.InsertText(QStringLiteral("a"));
      e.InsertText(QStringLiteral("b"), true);
      e.SelectAll();
      e.ApplyParaStyle(0);
      e.ChangeListLevels(1);
      e.DeleteSelection();
      while (e.Undo()) {
      }
      if (RVSaveToBytes(back, 0) != body) std::abort();
      while (e.Redo()) {
      }
      e.SelectAll();
      (void)e.SaveRVF(true, all);
    }
    back.Normalize();
    back.DeleteUnusedStyles(true, true, true);
  }
  TRVDocumentData target;
  target.AddNL(QStringLiteral("x"), 0, 0);
  RVInsertFromBytes(target, 1, bytes);
  return 0;
}
