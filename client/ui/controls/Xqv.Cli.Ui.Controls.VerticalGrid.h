#pragma once
// A property grid: category rows holding value rows, one caption column
// and one value column. Value rows have an editor kind (text, multi-line
// text, check box, combo box, spin box for integers or real numbers, masked
// text, or text with a button), may be read-only, may refuse a value, and
// tell each edit the user makes (per row and for the grid); values set by
// code tell nothing.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TXqvVerticalGrid;

enum class TXqvGridEditor { geCategory, geText, geMemo, geCheck, geCombo, geSpin, geButton, geSpinFloat, gePassword };

class TXqvVerticalGridRow {
 public:
  const QString& Name() const { return FName; }
  QString Caption() const;
  void SetCaption(const QString& aCaption);
  TXqvGridEditor Editor() const { return FEditor; }
  bool IsCategory() const { return FEditor == TXqvGridEditor::geCategory; }
  TXqvVerticalGridRow* Category() const { return FCategory; }

  QVariant Value() const { return FValue; }
  // Sets the value by code (no notification).
  void SetValue(const QVariant& aValue);
  // What the value cell shows; by default the value itself ("\n" shown as
  // blanks for multi-line text). A button row often shows a summary.
  std::function<QString(const QVariant&)> DisplayText;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool aReadOnly);
  QStringList Items;        // combo box choices
  int Minimum = -2147483647 - 1, Maximum = 2147483647;  // spin box range

  // A user edit of this row (after the grid stored the new value).
  std::function<void(TXqvVerticalGridRow&)> OnChanged;
  // The button of a button row.
  std::function<void(TXqvVerticalGridRow&)> OnButtonClick;
  // Several captioned buttons in place of the one "..." button (with their
  // hints); a click tells the button's position.
  QStringList Buttons, ButtonHints;
  std::function<void(TXqvVerticalGridRow&, int aButton)> OnButtonIndexClick;
  // A button row whose text the user may also type (a path).
  bool ButtonTextEditable = false;
  // Lines a multi-line editor shows (4 when 0 or less).
  int MemoLines = 0;
  // The refusal of a value the user gave (empty: accepted); a refused value
  // is not stored and the grid's OnValueRefused tells why.
  std::function<QString(const TXqvVerticalGridRow&, const QVariant&)> OnValidate;

  QTreeWidgetItem* Item() const { return FItem; }

 private:
  friend class TXqvVerticalGrid;
  void Refresh();
  TXqvVerticalGrid* FGrid = nullptr;
  QTreeWidgetItem* FItem = nullptr;
  TXqvVerticalGridRow* FCategory = nullptr;
  QString FName;
  TXqvGridEditor FEditor = TXqvGridEditor::geText;
  QVariant FValue;
  bool FReadOnly = false;
};

class TXqvVerticalGrid : public QTreeWidget {
 public:
  explicit TXqvVerticalGrid(QWidget* aParent = nullptr);
  ~TXqvVerticalGrid() override;

  TXqvVerticalGridRow* AddCategory(const QString& aName, const QString& aCaption);
  // A value row under a category (or at the top level without one).
  TXqvVerticalGridRow* AddRow(TXqvVerticalGridRow* aCategory, const QString& aName, const QString& aCaption,
                              TXqvGridEditor aEditor, const QVariant& aValue = QVariant());
  TXqvVerticalGridRow* RowByName(const QString& aName) const;
  TXqvVerticalGridRow* RowOf(const QTreeWidgetItem* aItem) const;
  QList<TXqvVerticalGridRow*> RowsOf(const TXqvVerticalGridRow* aCategory) const;
  int RowCount() const { return static_cast<int>(FRows.size()); }
  void RemoveRow(TXqvVerticalGridRow* aRow);  // a category goes with its rows
  // Every row.
  void Clear();

  TXqvVerticalGridRow* FocusedRow() const;
  void SetFocusedRow(TXqvVerticalGridRow* aRow);

  // Widths of the caption column with its minimum; the value column takes
  // the rest (at least its minimum).
  void SetRowHeaderWidth(int aWidth, int aMinimum);
  void SetValueMinWidth(int aMinimum);
  // The caption column at least as wide as its widest caption while the
  // value column keeps its minimum (no caption is cut where there is room).
  void SetCaptionsFit(bool aFit);

  void BeginUpdate();
  void EndUpdate();

  // Any row's user edit, after the row's own notification.
  std::function<void(TXqvVerticalGridRow&)> OnEdited;
  std::function<void(TXqvVerticalGridRow* aRow)> OnFocusedRowChanged;
  std::function<void(TXqvVerticalGridRow& aRow, const QString& aReason)> OnValueRefused;

  // Stores an editor's value as a user edit (the delegate and the check
  // boxes come here).
  void CommitEdit(TXqvVerticalGridRow& aRow, const QVariant& aValue);

 protected:
  void resizeEvent(QResizeEvent* aEvent) override;

 private:
  void FitColumns();
  std::vector<std::unique_ptr<TXqvVerticalGridRow>> FRows;
  int FRowHeaderWidth = 101;
  int FRowHeaderMin = 30;
  int FValueMin = 50;
  bool FCaptionsFit = false;
  int FUpdates = 0;
  bool FFilling = false;
};
