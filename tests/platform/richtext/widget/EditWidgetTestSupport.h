#pragma once
// Edit widget tests: a document of plain paragraphs loaded into a widget.
#include <QString>
#include <QStringList>
#include <QTest>

#include "Xqv.RichText.EditWidget.h"

namespace rvwidgettest {

// The paragraphs in text style 0, undo cleared, the caret at the start,
// laid out.
inline void Load(TRVEditWidget& anEdit, const QStringList& aParagraphs) {
  TCustomRVData& d = anEdit.RichViewEdit().RVData();
  d.Clear();
  for (const QString& p : aParagraphs) d.AddNL(p, 0, 0);
  anEdit.Editor().ClearUndo();
  anEdit.Editor().SetCaret(0, 1);
  anEdit.Format();
}

// Shows the widget at that size with the focus, as the author's window;
// false when it was never exposed.
inline bool Show(TRVEditWidget& anEdit, int aWidth, int aHeight) {
  anEdit.resize(aWidth, aHeight);
  anEdit.show();
  anEdit.setFocus();
  if (!QTest::qWaitForWindowExposed(&anEdit)) return false;
  anEdit.Format();
  return true;
}

}  // namespace rvwidgettest
