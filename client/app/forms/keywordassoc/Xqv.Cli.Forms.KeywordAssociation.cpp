#include "Xqv.Cli.Forms.KeywordAssociation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <vector>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.MarkedTree.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"

// "Only show associated topics": the nodes whose mark is set, with their
// ancestors; it follows the marks as they change.
class TXqvTopicLinkFilter : public QSortFilterProxyModel {
 public:
  explicit TXqvTopicLinkFilter(QObject* aParent) : QSortFilterProxyModel(aParent) {
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(true);
  }
  void SetActive(bool aValue) {
    if (aValue == FActive) return;
    FActive = aValue;
    invalidateFilter();
  }
  bool Active() const { return FActive; }

 protected:
  bool filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const override {
    if (!FActive) return true;
    return sourceModel()
        ->index(aSourceRow, TwinKeywordAssociation::colIsAssociated, aSourceParent)
        .data(Qt::UserRole)
        .toBool();
  }

 private:
  bool FActive = false;
};

namespace {


int Property(const TXqvUiObject& anObject, const char* aName) {
  bool ok = false;
  const int value = anObject.Properties.GetValue(QLatin1String(aName), -1).toInt(&ok);
  return ok ? value : -1;
}

}  // namespace

TwinKeywordAssociation::TwinKeywordAssociation(TXqvImageList* aKeywordIcons, QWidget* aParent)
    : TXqvForm(aParent), FKeywordIcons(aKeywordIcons) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  setObjectName(QStringLiteral("winKeywordAssociation"));
  setWindowTitle(XqvTr("Manage keyword association"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(534, 471);

  TXqvHeaderPanel header;
  QVBoxLayout* root =
      XqvHeaderedLayout(this, XqvTr("Manage keyword and topic association"),
                        XqvTr("Check each topic which should be associated with the selected keyword."), 200, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;

  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 0);
  body->setSpacing(6);
  lblStats = new QLabel(this);
  lblStats->setObjectName(QStringLiteral("lblStats"));
  lblStats->setWordWrap(true);
  body->addWidget(lblStats);

  FTopics = new QStandardItemModel(0, 4, this);
  FFilter = new TXqvTopicLinkFilter(this);
  FFilter->setSourceModel(FTopics);
  tvTopicLink = new TXqvMarkedTree(this);
  tvTopicLink->setObjectName(QStringLiteral("tvTopicLink"));
  tvTopicLink->setFrameShape(QFrame::StyledPanel);
  body->addWidget(tvTopicLink, 1);
  root->addLayout(body, 1);

  auto* pnlFooter = new QWidget(this);
  pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
  pnlFooter->setFixedHeight(41);
  auto* footer = new QHBoxLayout(pnlFooter);
  footer->setContentsMargins(8, 8, 8, 8);
  cbFilterTopics = new QCheckBox(XqvTr("Only show associated topics"), pnlFooter);
  cbFilterTopics->setObjectName(QStringLiteral("cbFilterTopics"));
  footer->addWidget(cbFilterTopics);
  footer->addStretch(1);
  btnOk = new QPushButton(XqvTr("OK"), pnlFooter);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setFixedWidth(100);
  btnCancel = new QPushButton(XqvTr("Cancel"), pnlFooter);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedWidth(100);
  footer->addWidget(btnOk);
  footer->addWidget(btnCancel);
  root->addWidget(pnlFooter);
  connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(cbFilterTopics, &QCheckBox::toggled, this, [this](bool aOn) {
    FFilter->SetActive(aOn);
    tvTopicLink->expandAll();
  });
  SetupTree();
}

TwinKeywordAssociation::~TwinKeywordAssociation() {
  // The view leaves before the models it shows.
  delete tvTopicLink;
  tvTopicLink = nullptr;
}

void TwinKeywordAssociation::SetupTree() {
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_TreeList(tvTopicLink);
  tvTopicLink->SetSourceModel(FFilter);
  tvTopicLink->SetHeaderVisible(false);
  tvTopicLink->SetMultiSelect(true);
  tvTopicLink->SetCaseInsensitive(true);
  tvTopicLink->SetIdColumn(colIdTopics);
  tvTopicLink->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvTopicLink->setDragEnabled(false);
  tvTopicLink->FindProxy()->SetSearchColumns({colCaption});
  for (int i = 1; i < FTopics->columnCount(); ++i) tvTopicLink->setColumnHidden(i, true);
  tvTopicLink->FindProxy()->NodeImages = FKeywordIcons;
  tvTopicLink->FindProxy()->NodeImageIndex = [this](const QModelIndex& aNode) {
    return NodeImageIndex(FFilter->mapToSource(aNode));
  };
  tvTopicLink->OnImageClick = [this](const QModelIndex& aNode) { ToggleTopicAssociation(FFilter->mapToSource(aNode)); };
  tvTopicLink->OnCommandKey = [this](QKeyEvent* aEvent) {
    if (aEvent->key() != Qt::Key_Space || aEvent->modifiers() != Qt::NoModifier) return false;
    const QModelIndex focused = tvTopicLink->FocusedSourceIndex();
    if (!focused.isValid()) return false;
    ToggleTopicAssociation(FFilter->mapToSource(focused));
    return true;
  };
  tvTopicLink->FitColumns();
}

int TwinKeywordAssociation::ShowAssociation(const QString& aKeywordId) {
  FCurrentKeywordId = aKeywordId;
  FCurrentKeywordCaption = XqvKeywords ? XqvKeywords->GetKeywordCaption(aKeywordId) : QString();
  FAssociatedTopics = XqvTopicsKeywords ? XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(aKeywordId) : QStringList();
  return ShowModal();
}

void TwinKeywordAssociation::FormShow() {
  FillTopicTree();
  UpdateStats();
}

void TwinKeywordAssociation::FillTopicTree() {
  FTopics->removeRows(0, FTopics->rowCount());
  TXqvUiObject answer;
  if (FSvcEvents) FSvcEvents->OnUIControlNeeded().Invoke(uiTreeToc, answer);
  auto* toc = dynamic_cast<TXqvTreeList*>(answer.ObjectInstance);
  const int idColumn = Property(answer, "ColIdTopicsIdx");
  const int captionColumn = Property(answer, "ColCaptionIdx");
  const int iconColumn = Property(answer, "ColIconIndexIdx");
  QAbstractItemModel* source = toc ? toc->SourceModel() : nullptr;
  if (!source || source->rowCount() == 0) return;
  const auto value = [source](const QModelIndex& aNode, int aColumn) {
    return aColumn < 0 ? QVariant() : source->index(aNode.row(), aColumn, aNode.parent()).data(Qt::DisplayRole);
  };
  tvTopicLink->setUpdatesEnabled(false);
  const auto shown = qScopeGuard([this] { tvTopicLink->setUpdatesEnabled(true); });
  // The first top-level node (the project topic) and every node below it,
  // in their order; an explicit stack keeps deep trees off the call stack.
  std::vector<std::pair<QModelIndex, QStandardItem*>> stack{{source->index(0, 0), nullptr}};
  while (!stack.empty()) {
    const auto [node, parent] = stack.back();
    stack.pop_back();
    const QString id = value(node, idColumn).toString();
    const bool associated = XqvTopicsKeywords && XqvTopicsKeywords->AreTopicAndKeywordAssociated(id, FCurrentKeywordId);
    QList<QStandardItem*> row{new QStandardItem(value(node, captionColumn).toString()), new QStandardItem(id),
                              new QStandardItem(value(node, iconColumn).toString()), new QStandardItem()};
    for (QStandardItem* item : row) item->setEditable(false);
    row[colIsAssociated]->setData(associated, Qt::UserRole);
    row[colIsAssociated]->setText(associated ? QStringLiteral("True") : QStringLiteral("False"));
    if (parent)
      parent->appendRow(row);
    else
      FTopics->appendRow(row);
    for (int r = source->rowCount(node) - 1; r >= 0; --r) stack.emplace_back(source->index(r, 0, node), row[0]);
  }
  tvTopicLink->expandAll();
  tvTopicLink->FitColumns();
}

QModelIndex TwinKeywordAssociation::NodeOf(const QString& aTopicId) const {
  const QModelIndexList found =
      FTopics->match(FTopics->index(0, colIdTopics), Qt::DisplayRole, aTopicId, 1, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.first().siblingAtColumn(colCaption);
}

QModelIndex TwinKeywordAssociation::TreeNodeOf(const QModelIndex& aNode) const { return FFilter->mapFromSource(aNode); }

bool TwinKeywordAssociation::IsAssociated(const QString& aTopicId) const {
  return !aTopicId.isEmpty() && FAssociatedTopics.contains(aTopicId);
}

int TwinKeywordAssociation::NodeImageIndex(const QModelIndex& aNode) const {
  if (!aNode.isValid()) return -1;
  if (!aNode.parent().isValid()) return 3;
  return IsAssociated(aNode.siblingAtColumn(colIdTopics).data().toString()) ? 2 : 1;
}

void TwinKeywordAssociation::ToggleTopicAssociation(const QModelIndex& aNode) {
  if (!aNode.isValid()) return;
  const QString id = aNode.siblingAtColumn(colIdTopics).data().toString();
  if (id.isEmpty()) return;
  const int at = FAssociatedTopics.indexOf(id);
  const bool associated = at < 0;
  if (associated)
    FAssociatedTopics << id;
  else
    FAssociatedTopics[at].clear();
  QStandardItem* mark = FTopics->itemFromIndex(aNode.siblingAtColumn(colIsAssociated));
  mark->setText(associated ? QStringLiteral("True") : QStringLiteral("False"));
  mark->setData(associated, Qt::UserRole);
  UpdateStats();
}

int TwinKeywordAssociation::AssociatedCount() const {
  int count = 0;
  for (const QString& id : FAssociatedTopics)
    if (!id.isEmpty()) ++count;
  return count;
}

void TwinKeywordAssociation::UpdateStats() {
  lblStats->setText(
      Format(XqvTr("Keyword \"%s\" is associated with %d topics."), {FCurrentKeywordCaption, AssociatedCount()}));
  tvTopicLink->viewport()->update();
}

void TwinKeywordAssociation::done(int aResult) {
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

bool TwinKeywordAssociation::FormCloseQuery() {
  if (FClosingResult == mrOk) StoreAssociations();
  return true;
}

void TwinKeywordAssociation::StoreAssociations() {
  if (!XqvTopics || !XqvTopicsKeywords || FCurrentKeywordId.isEmpty()) return;
  TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
  for (const TXqvTopicsInfo& topic : XqvTopics->GetTopicList(false)) {
    if (IsAssociated(topic.Id))
      XqvTopicsKeywords->AssociateTopicWithKeyword(topic.Id, FCurrentKeywordId);
    else
      XqvTopicsKeywords->DissociateTopicFromKeyword(topic.Id, FCurrentKeywordId);
  }
}

void TwinKeywordAssociation::keyPressEvent(QKeyEvent* aEvent) {
  if (aEvent->key() == Qt::Key_Escape) {
    btnCancel->click();
    aEvent->accept();
    return;
  }
  TXqvForm::keyPressEvent(aEvent);
}
