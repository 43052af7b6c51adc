/*
 * Shows the path from a tree's top level down to a table's current row as a line of flat buttons.
 * Bind checks the fields and listens to the table's store; a change leads to Refresh, which climbs
 * the parent keys, and Rebuild replaces the buttons when the path differs. A click goes through
 * ActivatePart to OnPartClick and then reads the path again. FKeys and FNames hold what is on
 * screen and serve both as the result for callers and for the comparison.
 */
#include "Xqv.Cli.Ui.BreadCrumb.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QToolButton>

#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.DataSet.h"
#include "Xqv.DataSet.Row.h"

TXqvDBBreadCrumb::TXqvDBBreadCrumb(QWidget* aParent) : QFrame(aParent) {
  setObjectName(QStringLiteral("BreadCrumb"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(2);
  FPrevious = new QToolButton(this);
  FPrevious->setObjectName(QStringLiteral("btnHistoryPrevious"));
  FNext = new QToolButton(this);
  FNext->setObjectName(QStringLiteral("btnHistoryNext"));
  for (QToolButton* b : {FPrevious, FNext}) {
    b->setAutoRaise(true);
    row->addWidget(b);
  }
  BindActions(nullptr, nullptr);
  FParts = new QHBoxLayout;
  FParts->setSpacing(0);
  row->addLayout(FParts);
  row->addStretch(1);
}

TXqvDBBreadCrumb::~TXqvDBBreadCrumb() { Unbind(); }

void TXqvDBBreadCrumb::Bind(TXqvMemDataTable* aTable, const TXqvBreadCrumbFields& aFields,
                            const TXqvImageList* aImages) {
  Unbind();
  if (!aTable) return;
  // Every field must be there before anything follows the table.
  for (const QString& field : {aFields.KeyField, aFields.NameField, aFields.ParentField})
    aTable->FieldIndex(field);
  if (!aFields.ImageField.isEmpty()) aTable->FieldIndex(aFields.ImageField);
  FTable = aTable;
  FStore = aTable->Store();
  FFields = aFields;
  FImages = aImages;
  FListener = FStore->AddChangeListener([this] { Refresh(); });
  Refresh();
}

void TXqvDBBreadCrumb::Unbind() {
  // FStore shares ownership of the store, so it is still there to take the listener off; a
  // listener of 0 means none was added.
  if (FStore && FListener) FStore->RemoveChangeListener(FListener);
  FListener = 0;
  FStore.reset();
  FTable = nullptr;
  Rebuild({}, {}, {});
}

void TXqvDBBreadCrumb::BindActions(QAction* aPrevious, QAction* aNext) {
  FPrevious->setDefaultAction(aPrevious);
  FNext->setDefaultAction(aNext);
  // Without an action the button has to be disabled here, as a null default action does not do it.
  FPrevious->setEnabled(aPrevious && aPrevious->isEnabled());
  FNext->setEnabled(aNext && aNext->isEnabled());
  // The arrows whatever the actions' own pictures.
  FPrevious->setArrowType(Qt::LeftArrow);
  FNext->setArrowType(Qt::RightArrow);
  FPrevious->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FNext->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TXqvDBBreadCrumb::Refresh() {
  QStringList keys, names;
  QList<int> images;
  if (FTable && FStore && FTable->RecordCount() > 0) {
    const int keyColumn = FStore->ColumnIndex(FFields.KeyField);
    const int nameColumn = FStore->ColumnIndex(FFields.NameField);
    const int parentColumn = FStore->ColumnIndex(FFields.ParentField);
    const int imageColumn = FFields.ImageField.isEmpty() ? -1 : FStore->ColumnIndex(FFields.ImageField);
    const QMultiHash<QString, const TXqvMemRow*>& byKey = FStore->EqualityIndex(keyColumn, false);
    // Up from the current row to the root; a broken or cyclic chain of
    // parents ends the path.
    QSet<QString> seen;
    // With rows 5 (parent 2) and 2 (parent 0) and the root value 0, a cursor on 5 gives the keys
    // 2, 5, since each step prepends. An empty parent key ends the climb just as the root value
    // does.
    for (QString key = FTable->Value(keyColumn).toString(); !key.isEmpty() && key != FFields.RootValue;) {
      const TXqvMemRow* row = byKey.value(key, nullptr);
      if (!row || seen.contains(key)) break;
      seen.insert(key);
      keys.prepend(key);
      names.prepend(row->Value(nameColumn).toString());
      bool ok = false;
      const int image = imageColumn >= 0 ? row->Value(imageColumn).toInt(&ok) : -1;
      // No image field, or a value that is no integer, gives -1, which Rebuild takes as no image;
      // the three lists stay equally long.
      images.prepend(ok ? image : -1);
      key = row->Value(parentColumn).toString();
    }
  }
  if (keys != FKeys || names != FNames) Rebuild(keys, names, images);
}

void TXqvDBBreadCrumb::Rebuild(const QStringList& aKeys, const QStringList& aNames, const QList<int>& anImages) {
  // The parts go later: the one clicked may be the sender of this change.
  while (QLayoutItem* item = FParts->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  FKeys = aKeys;
  FNames = aNames;
  for (int i = 0; i < aKeys.size(); ++i) {
    if (i > 0) {
      auto* separator = new QLabel(QStringLiteral("\u203A"), this);
      separator->setContentsMargins(2, 0, 2, 0);
      FParts->addWidget(separator);
    }
    auto* part = new QToolButton(this);
    part->setObjectName(QStringLiteral("part_") + aKeys[i]);
    part->setAutoRaise(true);
    part->setText(aNames[i]);
    part->setToolTip(aNames[i]);
    if (FImages && anImages.value(i, -1) >= 0) {
      part->setIcon(FImages->Icon(anImages[i]));
      part->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The button keeps its own copy of the key, since Rebuild may replace FKeys while the click is
    // still being handled.
    const QString key = aKeys[i];
    connect(part, &QToolButton::clicked, this, [this, key] { ActivatePart(key); });
    FParts->addWidget(part);
  }
}

void TXqvDBBreadCrumb::ActivatePart(const QString& aKey) {
  if (OnPartClick) OnPartClick(aKey);
  // The handler may have moved the table's cursor, which does not reach the listener.
  Refresh();
}

QString TXqvDBBreadCrumb::PathText() const { return FNames.join(QStringLiteral(" \u203A ")); }
