/*
 * Adapts the edit widget to the program's spell checker, paste notification, RTF export and item
 * hints. Each override handles its own case and leaves the rest to TRVEditWidget.
 */
#include "XqvRichViewEdit.h"

#include "RVRTFWriter.h"
#include "Xqv.Cli.RVItem.Base.h"

#include <QBuffer>

TXqvRichViewEdit::TXqvRichViewEdit(QWidget* aParent) : TRVEditWidget(aParent) {
  // The checker is looked up for each word, so one set after construction takes effect; with none,
  // aMisspelled keeps the value it came with.
  OnSpellingCheck = [this](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
    TXqvSpellChecker* checker = SpellChecker();
    if (!checker) return;
    // The checker's rules (addresses, numbers, capitals, ...) apply to the
    // word as to any text.
    TXqvSpellingError error;
    // Only the first error found counts, and an error of another kind does not mark the word.
    aMisspelled = checker->FindNextError(aWord, 0, error) && error.Kind == TXqvSpellingErrorKind::Misspelled;
  };
}

TXqvRichViewEdit::~TXqvRichViewEdit() = default;

std::function<TXqvSpellChecker*()>& TXqvRichViewEdit::DefaultSpellCheckerHook() {
  // One hook serves all controls; callers bind it by assigning through the returned reference.
  static std::function<TXqvSpellChecker*()> hook;
  return hook;
}

TXqvSpellChecker* TXqvRichViewEdit::SpellChecker() const {
  if (FSpellChecker) return FSpellChecker;
  const auto& hook = DefaultSpellCheckerHook();
  return hook ? hook() : nullptr;
}

bool TXqvRichViewEdit::KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) {
  const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
  // The mask ignores other modifiers, so Ctrl+Shift+Alt+Space matches too, while Ctrl+Space does
  // not.
  if (aKey == Qt::Key_Space && (aShift & both) == both) {
    // A no-break space, and nothing else happens with the key.
    if (RichViewEdit().CanChange()) Editor().TypeText(QString(QChar(0x00A0)));
    return true;
  }
  return TRVEditWidget::KeyDownStep(aKey, aShift, aText);
}

bool TXqvRichViewEdit::Paste(const QMimeData* aData) {
  const bool done = TRVEditWidget::Paste(aData);
  // Raised even when the paste returned false.
  if (OnAfterPaste) OnAfterPaste(this);
  return done;
}

QByteArray TXqvRichViewEdit::SelectionRTF() const {
  TRVRTFSaveControl save(RichViewEdit().RVData());
  save.Editor = &Editor();
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  // A failed save answers an empty array, never partial RTF.
  if (!save.SaveRTFToStream(b, true)) return {};
  return bytes;
}

QString TXqvRichViewEdit::ItemHint(TCustomRVData& aData, int anItemNo) const {
  // The index is checked before GetItem uses it.
  if (aData.IsValidItemNo(anItemNo))
    if (auto* item = dynamic_cast<TXqvRVItemBase*>(aData.GetItem(anItemNo))) return item->HintText();
  return TRVEditWidget::ItemHint(aData, anItemNo);
}
