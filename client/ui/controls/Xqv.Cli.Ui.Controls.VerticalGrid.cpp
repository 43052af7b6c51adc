#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;

// The editor of a button row: the text (read-only) and the button.
class TButtonEditor : public QWidget {
 public:
  TButtonEditor(QWidget* aParent, TXqvVerticalGridRow& aRow) : QWidget(aParent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    Text = new QLineEdit(this);
    Text->setReadOnly(!aRow.ButtonTextEditable);
    Text->setFrame(false);
    l->addWidget(Text, 1);
    setFocusProxy(Text);
    TXqvVerticalGridRow* row = &aRow;
    if (aRow.Buttons.isEmpty()) {
      Button = new QToolButton(this);
      Button->setObjectName(QStringLiteral("VerticalGridButton"));
      Button->setText(QStringLiteral("..."));
      l->addWidget(Button);
      QObject::connect(Button, &QToolButton::clicked, this, [row] {
        if (row->OnButtonClick) row->OnButtonClick(*row);
      });
    }
    for (int i = 0; i < aRow.Buttons.size(); ++i) {
      auto* b = new QToolButton(this);
      b->setObjectName(QStringLiteral("VerticalGridButton%1").arg(i));
      b->setText(aRow.Buttons[i]);
      if (i < aRow.ButtonHints.size()) b->setToolTip(aRow.ButtonHints[i]);
      l->addWidget(b);
      if (!Button) Button = b;
      QObject::connect(b, &QToolButton::clicked, this, [row, i] {
        if (row->OnButtonIndexClick) row->OnButtonIndexClick(*row, i);
      });
    }
    // A typed path is stored when the text box is left or Enter is pressed
    // (the editor stays open for the row's life, so the view never commits it).
    QObject::connect(Text, &QLineEdit::editingFinished, this, [this, row] {
      if (row->ButtonTextEditable && OnCommit) OnCommit(*row, Text->text());
    });
  }
  std::function<void(TXqvVerticalGridRow&, const QString&)> OnCommit;
  QLineEdit* Text;
  QToolButton* Button = nullptr;  // the first button
};

class TGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGridDelegate(TXqvVerticalGrid* aGrid) : QStyledItemDelegate(aGrid), FGrid(aGrid) {}

  QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    TXqvVerticalGridRow* row = RowAt(aIndex);
    if (!row || aIndex.column() != kValueColumn) return nullptr;
    switch (row->Editor()) {
      case TXqvGridEditor::geText: {
        auto* e = new QLineEdit(aParent);
        e->setFrame(false);
        return e;
      }
      case TXqvGridEditor::geMemo: {
        auto* e = new QPlainTextEdit(aParent);
        e->setTabChangesFocus(true);
        return e;
      }
      case TXqvGridEditor::geCombo: {
        auto* e = new QComboBox(aParent);
        e->addItems(row->Items);
        return e;
      }
      case TXqvGridEditor::geSpin: {
        auto* e = new QSpinBox(aParent);
        e->setRange(row->Minimum, row->Maximum);
        e->setFrame(false);
        return e;
      }
      case TXqvGridEditor::geSpinFloat: {
        auto* e = new QDoubleSpinBox(aParent);
        e->setRange(-1e15, 1e15);
        e->setDecimals(6);
        e->setFrame(false);
        return e;
      }
      case TXqvGridEditor::gePassword: {
        auto* e = new QLineEdit(aParent);
        e->setEchoMode(QLineEdit::Password);
        e->setFrame(false);
        return e;
      }
      case TXqvGridEditor::geButton:
      {
        auto* e = new TButtonEditor(aParent, *row);
        TXqvVerticalGrid* grid = FGrid;
        e->OnCommit = [grid](TXqvVerticalGridRow& aRow, const QString& aText) { grid->CommitEdit(aRow, aText); };
        return e;
      }
      default:
        return QStyledItemDelegate::createEditor(aParent, aOption, aIndex);
    }
  }

  void setEditorData(QWidget* aEditor, const QModelIndex& aIndex) const override {
    TXqvVerticalGridRow* row = RowAt(aIndex);
    if (!row) return;
    const QVariant v = row->Value();
    if (auto* e = qobject_cast<QLineEdit*>(aEditor)) e->setText(v.toString());
    else if (auto* m = qobject_cast<QPlainTextEdit*>(aEditor)) m->setPlainText(v.toString());
    else if (auto* c = qobject_cast<QComboBox*>(aEditor)) c->setCurrentIndex(c->findText(v.toString()));
    else if (auto* s = qobject_cast<QSpinBox*>(aEditor)) s->setValue(v.toInt());
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(aEditor)) d->setValue(v.toDouble());
    else if (auto* b = dynamic_cast<TButtonEditor*>(aEditor))
      b->Text->setText(row->DisplayText ? row->DisplayText(v) : v.toString());
  }

  void setModelData(QWidget* aEditor, QAbstractItemModel*, const QModelIndex& aIndex) const override {
    TXqvVerticalGridRow* row = RowAt(aIndex);
    if (!row || row->ReadOnly()) return;
    QVariant v;
    if (auto* e = qobject_cast<QLineEdit*>(aEditor)) v = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(aEditor)) v = m->toPlainText();
    else if (auto* c = qobject_cast<QComboBox*>(aEditor)) v = c->currentText();
    else if (auto* s = qobject_cast<QSpinBox*>(aEditor)) v = s->value();
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(aEditor)) v = d->value();
    else if (auto* b = dynamic_cast<TButtonEditor*>(aEditor)) {
      if (!row->ButtonTextEditable) return;  // a plain button row changes through its button only
      v = b->Text->text();
    } else
      return;
    FGrid->CommitEdit(*row, v);
  }

  void updateEditorGeometry(QWidget* aEditor, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QRect r = aOption.rect;
    // A multi-line editor opens below its row, four lines high.
    if (qobject_cast<QPlainTextEdit*>(aEditor)) {
      const TXqvVerticalGridRow* row = RowAt(aIndex);
      const int lines = row && row->MemoLines > 0 ? row->MemoLines : 4;
      r.setHeight(aOption.fontMetrics.lineSpacing() * lines + 8);
    }
    aEditor->setGeometry(r);
  }

  bool eventFilter(QObject* aEditor, QEvent* aEvent) override {
    // Enter inserts a line break in a multi-line editor; Ctrl+Enter stores.
    if (aEvent->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(aEditor)) {
      auto* k = static_cast<QKeyEvent*>(aEvent);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (!(k->modifiers() & Qt::ControlModifier)) return false;
        auto* w = static_cast<QWidget*>(aEditor);
        Q_EMIT commitData(w);
        Q_EMIT closeEditor(w, QAbstractItemDelegate::NoHint);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(aEditor, aEvent);
  }

 private:
  TXqvVerticalGridRow* RowAt(const QModelIndex& aIndex) const { return FGrid->RowOf(FGrid->itemFromIndex(aIndex)); }
  TXqvVerticalGrid* FGrid;
};

}  // namespace

// --- rows -------------------------------------------------------------------

QString TXqvVerticalGridRow::Caption() const { return FItem->text(kCaptionColumn); }

void TXqvVerticalGridRow::SetCaption(const QString& aCaption) { FItem->setText(kCaptionColumn, aCaption); }

void TXqvVerticalGridRow::SetValue(const QVariant& aValue) {
  FValue = aValue;
  Refresh();
}

void TXqvVerticalGridRow::SetReadOnly(bool aReadOnly) {
  FReadOnly = aReadOnly;
  Refresh();
}

void TXqvVerticalGridRow::Refresh() {
  if (IsCategory()) return;
  const bool was = FGrid->signalsBlocked();
  FGrid->blockSignals(true);
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (FEditor == TXqvGridEditor::geCheck) {
    if (!FReadOnly) f |= Qt::ItemIsUserCheckable;
    FItem->setFlags(f);
    FItem->setCheckState(kValueColumn, FValue.toBool() ? Qt::Checked : Qt::Unchecked);
  } else {
    if (!FReadOnly || FEditor == TXqvGridEditor::geButton) f |= Qt::ItemIsEditable;
    FItem->setFlags(f);
    QString text = DisplayText ? DisplayText(FValue) : FValue.toString();
    if (!DisplayText && FEditor == TXqvGridEditor::geMemo) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!DisplayText && FEditor == TXqvGridEditor::gePassword) text.fill(QChar(0x25CF));
    FItem->setText(kValueColumn, text);
    // A persistent editor is not refreshed by the view: the button row's
    // text box is given the new text here.
    if (FEditor == TXqvGridEditor::geButton)
      if (auto* b = dynamic_cast<TButtonEditor*>(FGrid->itemWidget(FItem, kValueColumn))) b->Text->setText(text);
  }
  FGrid->blockSignals(was);
  FGrid->viewport()->update();
}

// --- grid -------------------------------------------------------------------

TXqvVerticalGrid::TXqvVerticalGrid(QWidget* aParent) : QTreeWidget(aParent) {
  setColumnCount(2);
  setHeaderHidden(true);
  // The two columns share the width: nothing to scroll sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setRootIsDecorated(true);
  setIndentation(12);
  setAlternatingRowColors(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new TGridDelegate(this));
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(kCaptionColumn, QHeaderView::Interactive);
  header()->setMinimumSectionSize(FRowHeaderMin);
  FitColumns();
  QObject::connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* aItem, int aColumn) {
    TXqvVerticalGridRow* row = RowOf(aItem);
    if (!row || aColumn != kValueColumn || row->Editor() != TXqvGridEditor::geCheck || row->ReadOnly()) return;
    CommitEdit(*row, aItem->checkState(kValueColumn) == Qt::Checked);
  });
  QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aItem, QTreeWidgetItem*) {
    // The value cell is the one to edit.
    if (aItem && currentColumn() != kValueColumn && !RowOf(aItem)->IsCategory())
      setCurrentItem(aItem, kValueColumn, QItemSelectionModel::NoUpdate);
    if (OnFocusedRowChanged) OnFocusedRowChanged(RowOf(aItem));
  });
}

TXqvVerticalGrid::~TXqvVerticalGrid() {
  QObject::disconnect(this, nullptr, this, nullptr);
}

TXqvVerticalGridRow* TXqvVerticalGrid::AddCategory(const QString& aName, const QString& aCaption) {
  auto row = std::make_unique<TXqvVerticalGridRow>();
  row->FGrid = this;
  row->FName = aName;
  row->FEditor = TXqvGridEditor::geCategory;
  row->FItem = new QTreeWidgetItem(this);
  row->FItem->setText(kCaptionColumn, aCaption);
  row->FItem->setFirstColumnSpanned(true);
  row->FItem->setFlags(Qt::ItemIsEnabled);
  QFont f = font();
  f.setBold(true);
  row->FItem->setFont(kCaptionColumn, f);
  row->FItem->setBackground(kCaptionColumn, palette().button());
  row->FItem->setExpanded(true);
  FRows.push_back(std::move(row));
  return FRows.back().get();
}

TXqvVerticalGridRow* TXqvVerticalGrid::AddRow(TXqvVerticalGridRow* aCategory, const QString& aName,
                                              const QString& aCaption, TXqvGridEditor aEditor, const QVariant& aValue) {
  auto row = std::make_unique<TXqvVerticalGridRow>();
  row->FGrid = this;
  row->FName = aName;
  row->FEditor = aEditor == TXqvGridEditor::geCategory ? TXqvGridEditor::geText : aEditor;
  row->FCategory = aCategory && aCategory->IsCategory() ? aCategory : nullptr;
  const bool was = signalsBlocked();
  blockSignals(true);
  row->FItem = row->FCategory ? new QTreeWidgetItem(row->FCategory->FItem) : new QTreeWidgetItem(this);
  row->FItem->setText(kCaptionColumn, aCaption);
  blockSignals(was);
  row->FValue = aValue;
  TXqvVerticalGridRow* r = row.get();
  FRows.push_back(std::move(row));
  r->Refresh();
  if (r->FEditor == TXqvGridEditor::geButton) openPersistentEditor(r->FItem, kValueColumn);
  return r;
}

TXqvVerticalGridRow* TXqvVerticalGrid::RowByName(const QString& aName) const {
  for (const auto& r : FRows)
    if (r->FName == aName) return r.get();
  return nullptr;
}

TXqvVerticalGridRow* TXqvVerticalGrid::RowOf(const QTreeWidgetItem* aItem) const {
  if (!aItem) return nullptr;
  for (const auto& r : FRows)
    if (r->FItem == aItem) return r.get();
  return nullptr;
}

QList<TXqvVerticalGridRow*> TXqvVerticalGrid::RowsOf(const TXqvVerticalGridRow* aCategory) const {
  QList<TXqvVerticalGridRow*> out;
  if (!aCategory) return out;
  for (int i = 0; i < aCategory->FItem->childCount(); ++i)
    if (TXqvVerticalGridRow* r = RowOf(aCategory->FItem->child(i))) out.append(r);
  return out;
}

void TXqvVerticalGrid::RemoveRow(TXqvVerticalGridRow* aRow) {
  if (!aRow) return;
  if (aRow->IsCategory())
    for (TXqvVerticalGridRow* child : RowsOf(aRow)) RemoveRow(child);
  QTreeWidgetItem* item = aRow->FItem;
  if (isPersistentEditorOpen(item, kValueColumn)) closePersistentEditor(item, kValueColumn);
  FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [&](const auto& r) { return r.get() == aRow; }), FRows.end());
  delete item;
}

void TXqvVerticalGrid::Clear() {
  // The rows own nothing of the view's but their items, which go with them.
  for (const auto& r : FRows)
    if (isPersistentEditorOpen(r->FItem, kValueColumn)) closePersistentEditor(r->FItem, kValueColumn);
  const bool was = blockSignals(true);
  QTreeWidget::clear();
  blockSignals(was);
  FRows.clear();
  if (OnFocusedRowChanged) OnFocusedRowChanged(nullptr);
}

TXqvVerticalGridRow* TXqvVerticalGrid::FocusedRow() const { return RowOf(currentItem()); }

void TXqvVerticalGrid::SetFocusedRow(TXqvVerticalGridRow* aRow) {
  setCurrentItem(aRow ? aRow->FItem : nullptr, kValueColumn);
}

void TXqvVerticalGrid::SetRowHeaderWidth(int aWidth, int aMinimum) {
  FRowHeaderMin = aMinimum;
  FRowHeaderWidth = std::max(aWidth, aMinimum);
  header()->setMinimumSectionSize(std::min(aMinimum, FValueMin));
  FitColumns();
}

void TXqvVerticalGrid::SetValueMinWidth(int aMinimum) {
  FValueMin = aMinimum;
  header()->setMinimumSectionSize(std::min(FRowHeaderMin, aMinimum));
  FitColumns();
}

void TXqvVerticalGrid::resizeEvent(QResizeEvent* aEvent) {
  QTreeWidget::resizeEvent(aEvent);
  FitColumns();
}

void TXqvVerticalGrid::SetCaptionsFit(bool aFit) {
  FCaptionsFit = aFit;
  FitColumns();
}

void TXqvVerticalGrid::FitColumns() {
  // The caption column has its width unless the value column would get
  // less than its minimum; it never goes below its own minimum.
  const int room = viewport()->width() - FValueMin;
  int wanted = FRowHeaderWidth;
  if (FCaptionsFit) wanted = std::max(wanted, sizeHintForColumn(kCaptionColumn));
  setColumnWidth(kCaptionColumn, std::max(FRowHeaderMin, std::min(wanted, room)));
}

void TXqvVerticalGrid::BeginUpdate() {
  if (FUpdates++ == 0) setUpdatesEnabled(false);
}

void TXqvVerticalGrid::EndUpdate() {
  if (FUpdates > 0 && --FUpdates == 0) {
    setUpdatesEnabled(true);
    if (FCaptionsFit) FitColumns();
  }
}

void TXqvVerticalGrid::CommitEdit(TXqvVerticalGridRow& aRow, const QVariant& aValue) {
  if (aRow.ReadOnly() || aRow.IsCategory()) return;
  const QVariant old = aRow.FValue;
  const bool same = aRow.Editor() == TXqvGridEditor::geCheck ? old.toBool() == aValue.toBool()
                                                             : old.toString() == aValue.toString();
  if (same) return;
  if (aRow.OnValidate) {
    const QString refusal = aRow.OnValidate(aRow, aValue);
    if (!refusal.isEmpty()) {
      aRow.Refresh();
      if (OnValueRefused) OnValueRefused(aRow, refusal);
      return;
    }
  }
  aRow.FValue = aValue;
  aRow.Refresh();
  if (aRow.OnChanged) aRow.OnChanged(aRow);
  if (OnEdited) OnEdited(aRow);
}
