#include "w_Cli_StylesSelect.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>

#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "m_Cli_General.Gui.h"

namespace {

constexpr int kHeaderImage = 192;
constexpr int kCheckAllImage = 4;

}  // namespace

TwinStylesSelect::TwinStylesSelect(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winStylesSelect"));
  setWindowTitle(QStringLiteral("Select styles..."));
  FSvcApiStyles = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceApiStyles>();
  FSvcDevExpress = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>();
  resize(420, 460);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Header: icon, title, subtitle.
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("pnlHeader"));
  header->setAutoFillBackground(true);
  header->setBackgroundRole(QPalette::Base);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(10, 8, 10, 8);
  imgHeader = new QLabel(header);
  imgHeader->setObjectName(QStringLiteral("imgHeader"));
  imgHeader->setFixedSize(32, 32);
  if (modGeneralGui && modGeneralGui->ilLargeImages())
    imgHeader->setPixmap(modGeneralGui->ilLargeImages()->Pixmap(kHeaderImage, 32));
  headerRow->addWidget(imgHeader, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  lblTitle = new QLabel(QStringLiteral("Select styles"), header);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblSubtitle = new QLabel(QStringLiteral("Choose styles in the list bellow."), header);
  lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
  texts->addWidget(lblTitle);
  texts->addWidget(lblSubtitle);
  headerRow->addLayout(texts, 1);
  root->addWidget(header);

  // The toolbar's actions.
  const auto action = [this](QAction*& aField, const char* aName, const char* aCaption) {
    aField = new QAction(QLatin1String(aCaption), this);
    aField->setObjectName(QLatin1String(aName));
  };
  action(actnCheckAll, "actnCheckAll", "Check all");
  action(actnCheckNone, "actnCheckNone", "Check none");
  action(actnCheckSelection, "actnCheckSelection", "Check selection");
  action(actnUncheckSelection, "actnUncheckSelection", "Uncheck selection");
  action(actnCheckInvert, "actnCheckInvert", "Invert checked items");
  if (modGeneralGui && modGeneralGui->ilSmallImages())
    actnCheckAll->setIcon(modGeneralGui->ilSmallImages()->Icon(kCheckAllImage));
  connect(actnCheckAll, &QAction::triggered, this, [this] { SetChecks(TCheck::Check, false); });
  connect(actnCheckNone, &QAction::triggered, this, [this] { SetChecks(TCheck::Uncheck, false); });
  connect(actnCheckSelection, &QAction::triggered, this, [this] { SetChecks(TCheck::Check, true); });
  connect(actnUncheckSelection, &QAction::triggered, this, [this] { SetChecks(TCheck::Uncheck, true); });
  connect(actnCheckInvert, &QAction::triggered, this, [this] { SetChecks(TCheck::Invert, false); });

  barManageStyles = new QToolBar(QStringLiteral("Manage styles"), this);
  barManageStyles->setObjectName(QStringLiteral("barManageStyles"));
  barManageStyles->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  barManageStyles->addAction(actnCheckAll);
  barManageStyles->addAction(actnCheckNone);
  barManageStyles->addSeparator();
  barManageStyles->addAction(actnCheckSelection);
  barManageStyles->addAction(actnUncheckSelection);
  barManageStyles->addSeparator();
  barManageStyles->addAction(actnCheckInvert);
  root->addWidget(barManageStyles);

  // The grid.
  grdStylesTableView1 = new QStandardItemModel(0, 3, this);
  grdStylesTableView1->setHorizontalHeaderLabels({QStringLiteral("Selected"), QStringLiteral("Name"), QStringLiteral("Id")});
  grdStyles = new TXqvGridView(this);
  grdStyles->setObjectName(QStringLiteral("grdStyles"));
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_GridView(grdStyles);
  grdStyles->SetSourceModel(grdStylesTableView1);
  grdStyles->SetCaseInsensitive(true);
  grdStyles->SetMultiSelect(true);
  grdStyles->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdStyles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdStyles->setSortingEnabled(true);
  grdStyles->sortByColumn(ColName, Qt::AscendingOrder);
  grdStyles->hideColumn(ColId);
  grdStyles->verticalHeader()->hide();
  grdStyles->horizontalHeader()->setSectionResizeMode(ColSelected, QHeaderView::ResizeToContents);
  grdStyles->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  grdStyles->setCurrentIndex(QModelIndex());
  auto* gridBox = new QVBoxLayout;
  gridBox->setContentsMargins(8, 4, 8, 4);
  gridBox->addWidget(grdStyles);
  root->addLayout(gridBox, 1);
  connect(grdStyles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

  // Footer.
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(8, 6, 8, 8);
  footer->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  footer->addWidget(btnOK);
  footer->addWidget(btnCancel);
  root->addLayout(footer);
  UpdateActions();
}

TwinStylesSelect::~TwinStylesSelect() = default;

void TwinStylesSelect::FillGrid(const QStringList& aIgnoredList) {
  grdStyles->setSortingEnabled(false);
  grdStylesTableView1->removeRows(0, grdStylesTableView1->rowCount());
  const TXqvStyleArray styles = FSvcApiStyles ? FSvcApiStyles->GetStyleList(aIgnoredList) : TXqvStyleArray{};
  for (const TXqvStyle& s : styles) {
    auto* check = new QStandardItem;
    check->setCheckable(true);
    check->setCheckState(Qt::Unchecked);
    check->setEditable(false);
    auto* name = new QStandardItem(s.Name);
    name->setEditable(false);
    auto* id = new QStandardItem;
    id->setData(s.Id, Qt::DisplayRole);
    id->setEditable(false);
    grdStylesTableView1->appendRow({check, name, id});
  }
  grdStyles->setSortingEnabled(true);
  grdStyles->sortByColumn(ColName, Qt::AscendingOrder);
  grdStyles->clearSelection();
  UpdateActions();
}

int TwinStylesSelect::RowCount() const { return grdStyles->model()->rowCount(); }

bool TwinStylesSelect::IsRowChecked(int aViewRow) const {
  return grdStyles->model()->index(aViewRow, ColSelected).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString TwinStylesSelect::RowName(int aViewRow) const {
  return grdStyles->model()->index(aViewRow, ColName).data().toString();
}

TXqvStyleArray TwinStylesSelect::CheckedStyles() const {
  TXqvStyleArray result;
  const QAbstractItemModel* view = grdStyles->model();
  for (int r = 0; r < view->rowCount(); ++r) {
    if (!IsRowChecked(r)) continue;
    TXqvStyle s;
    s.Id = view->index(r, ColId).data().toInt();
    s.Name = view->index(r, ColName).data().toString();
    result.push_back(s);
  }
  return result;
}

void TwinStylesSelect::SetChecks(TCheck aHow, bool doHighlightedOnly) {
  QList<int> rows;
  if (doHighlightedOnly) {
    for (const QModelIndex& source : grdStyles->SelectedSourceRows()) rows << source.row();
  } else {
    for (int r = 0; r < grdStylesTableView1->rowCount(); ++r) rows << r;
  }
  grdStyles->setUpdatesEnabled(false);
  for (int r : rows) {
    QStandardItem* check = grdStylesTableView1->item(r, ColSelected);
    if (!check) continue;
    const bool checked = check->checkState() == Qt::Checked;
    const bool now = aHow == TCheck::Check ? true : aHow == TCheck::Uncheck ? false : !checked;
    check->setCheckState(now ? Qt::Checked : Qt::Unchecked);
  }
  grdStyles->setUpdatesEnabled(true);
}

void TwinStylesSelect::UpdateActions() {
  const bool highlighted = grdStyles && grdStyles->selectionModel() && grdStyles->selectionModel()->hasSelection();
  actnCheckSelection->setEnabled(highlighted);
  actnUncheckSelection->setEnabled(highlighted);
}

bool TwinStylesSelect::SelectStyles(const QStringList& aIgnoredList, TXqvStyleArray& aSelectedList) {
  aSelectedList.clear();
  FillGrid(aIgnoredList);
  if (ShowModal() != mrOk) return false;
  aSelectedList = CheckedStyles();
  return true;
}

void RegisterFormStylesSelect(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormStylesSelect, TwinStylesSelect>(aContainer);
}
