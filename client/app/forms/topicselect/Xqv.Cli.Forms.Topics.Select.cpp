#include "Xqv.Cli.Forms.Topics.Select.h"

#include "Xqv.Cli.Forms.Topics.TocCopy.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <utility>
#include <vector>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"

TwinTopicSelect::TwinTopicSelect(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winTopicSelect"));
  setWindowTitle(XqvTr("Select topic..."));
  resize(420, 520);
  FNodeToFocus = QPersistentModelIndex();

  TXqvHeaderPanel header;
  QVBoxLayout* root =
      XqvHeaderedLayout(this, XqvTr("Select a topic"), XqvTr("Choose a topic in the list."), 21, header);
  lblTitle = header.Title;
  lblSubtitle = header.Subtitle;
  imgHeader = header.Image;

  tvTopics = new TXqvTreeList(this);
  tvTopics->setObjectName(QStringLiteral("tvTopics"));
  FCopy = new TXqvTocTreeCopy(tvTopics);
  root->addWidget(tvTopics, 1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
}

TwinTopicSelect::~TwinTopicSelect() = default;

int TwinTopicSelect::NodeImageIndex(const QModelIndex& aNode) const { return FCopy->NodeImageIndex(aNode); }

void TwinTopicSelect::FitColumns() { FCopy->FitColumns(); }

void TwinTopicSelect::RebuildTree() {
  FNodeToFocus = QPersistentModelIndex();
  FCopy->Rebuild();
}

TXqvSelectTopicReturnValue TwinTopicSelect::SelectTopic(const QString& aInitialTopicId) {
  TXqvSelectTopicReturnValue result;
  RebuildTree();
  if (!aInitialTopicId.isEmpty()) {
    const QModelIndex node = tvTopics->FindById(aInitialTopicId);
    // The look-up by id is exact: letter case counts.
    if (node.isValid() && tvTopics->IdOf(node) == aInitialTopicId) FNodeToFocus = node;
  }
  tvTopics->clearSelection();
  tvTopics->setCurrentIndex(QModelIndex());
  if (ShowModal() == mrOk) result = Chosen();
  return result;
}

TXqvSelectTopicReturnValue TwinTopicSelect::Chosen() const {
  TXqvSelectTopicReturnValue result;
  const QModelIndex node = tvTopics->FocusedSourceIndex().siblingAtColumn(0);
  if (!node.isValid()) return result;
  const auto id = [this](const QModelIndex& aNode) { return tvTopics->IdOf(aNode); };
  result.TopicId = id(node);
  result.TopicCaption = node.data().toString();
  if (result.TopicId == XQV_PROJECT_TOPIC_ID || !node.parent().isValid()) {
    result.TopicHierarchy = QStringList{result.TopicCaption};
    return result;
  }
  // From the highest ancestor below the project topic down to the node.
  for (QModelIndex n = node; n.isValid() && id(n) != XQV_PROJECT_TOPIC_ID && n.parent().isValid(); n = n.parent())
    result.TopicHierarchy.prepend(n.data().toString());
  return result;
}

void TwinTopicSelect::FormShow() {
  tvTopics->expandAll();
  FitColumns();
  if (!FNodeToFocus.isValid()) return;
  tvTopics->setFocus();
  tvTopics->SetFocusedSourceIndex(FNodeToFocus);
  tvTopics->SelectSourceIndex(FNodeToFocus);
  tvTopics->scrollTo(tvTopics->FindProxy()->mapFromSource(FNodeToFocus));
}

void RegisterFormTopicsSelect(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormTopicsSelect, TwinTopicSelect>(aContainer);
}
