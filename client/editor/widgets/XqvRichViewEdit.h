#pragma once
// TXqvRichViewEdit: the program's rich-text edit control, used by every
// window that edits a document. Over the layer's edit widget it inserts a
// no-break space for Ctrl+Shift+Space, raises OnAfterPaste after each paste,
// offers the selection as RTF on the clipboard, shows the hint texts of the
// program's items and runs live spelling with the program's spell checker.
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Spelling.h"

#include <QPointer>

#include <functional>

class TXqvRichViewEdit : public TRVEditWidget, public IXqvLiveSpellingEditor {
 public:
  explicit TXqvRichViewEdit(QWidget* aParent = nullptr);
  ~TXqvRichViewEdit() override;

  // Raised after every paste, once the pasted content is in (the sender is
  // this control).
  std::function<void(QObject* aSender)> OnAfterPaste;

  using TRVEditWidget::Paste;
  bool Paste(const QMimeData* aData) override;

  // The checker live spelling asks: the control's own when set, else the
  // one the process hook answers (the general module binds it); without
  // either every word passes.
  void SetSpellChecker(TXqvSpellChecker* aChecker) { FSpellChecker = aChecker; }
  TXqvSpellChecker* SpellChecker() const;
  static std::function<TXqvSpellChecker*()>& DefaultSpellCheckerHook();

  // ---- the live-spelling interface of the dictionaries
  void StartLiveSpelling() override { TRVEditWidget::StartLiveSpelling(); }
  void ClearLiveSpellingResults() override { TRVEditWidget::ClearLiveSpellingResults(); }
  void LiveSpellingValidateWord(const QString& aWord) override { TRVEditWidget::LiveSpellingValidateWord(aWord); }
  bool FocusedEx() const override { return TRVEditWidget::FocusedEx(); }

 protected:
  bool KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) override;
  QByteArray SelectionRTF() const override;
  QString ItemHint(TCustomRVData& aData, int anItemNo) const override;

 private:
  TXqvSpellChecker* FSpellChecker = nullptr;
};
