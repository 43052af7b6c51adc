#pragma once
// Edit widget tests: a document of plain paragraphs loaded into a widget.
#include <QString>
#include <QStringList>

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

}  // namespace rvwidgettest
