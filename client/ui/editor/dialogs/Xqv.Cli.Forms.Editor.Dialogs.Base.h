#pragma once
// What the editor dialogs share: a dialog whose close query knows the result
// it is closing with (only OK is checked), and the picture list of choices
// ("gallery") from which exactly one is checked at a time.
#include <QButtonGroup>
#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "Xqv.Forms.h"

class QAbstractButton;

class TXqvEditorDialog : public TXqvForm {
 public:
  explicit TXqvEditorDialog(QWidget* aParent = nullptr) : TXqvForm(aParent) {}
  void done(int aResult) override;

 protected:
  // Asked before the window closes with OK; false keeps it open.
  virtual bool CanCloseWithOk() { return true; }
  bool FormCloseQuery() override;
  // Escape presses Cancel (QDialog rejects, which the close query lets through).

 private:
  int FClosingResult = 0;
};

// A column of large checkable entries, a caption over a description each,
// exactly one checked once one was (by the user or by code); checking one
// calls OnChecked with its index.
class TXqvDialogGallery : public QWidget {
 public:
  explicit TXqvDialogGallery(QWidget* aParent = nullptr);
  // A new entry named aName with the picture aLargeImage of the program's
  // large list.
  QToolButton* AddItem(const QString& aName, const QString& aCaption, const QString& aDescription, int aLargeImage);
  QToolButton* Item(int anIndex) const { return FItems.value(anIndex); }
  int CheckedIndex() const;
  // Checks the entry (calling OnChecked, as a click does).
  void SetChecked(int anIndex);
  std::function<void(int anIndex)> OnChecked;

 private:
  QButtonGroup* FGroup;
  QList<QToolButton*> FItems;
};

// Checks none of the radio buttons of an exclusive group.
void XqvUncheckAll(QButtonGroup* aGroup);
