#include "Xqv.Cli.Frame.Generate.BuildActions.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Services.BuildActions.Intf.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"

namespace {

// The hidden values of a row travel in the name cell.
enum TRowData { rdId = Qt::UserRole + 1, rdContent, rdKind, rdActionType, rdOrder };
enum TColumn { colEnabled, colActionType, colName, colDescription, colCount };

// A property row's tag: its position in the template, negated for a row
// that as-you-type spelling leaves alone.
constexpr int kTagBase = 1073741823;

QVariant DefaultFor(const TXqvBuildActionProperty& aProperty) {
  const QVariant d = aProperty.DefaultValue();
  switch (aProperty.Kind()) {
    case bapBoolean: return BuildActionValueAsBoolean(d);
    case bapFloat: return d.isNull() ? QVariant() : QVariant(BuildActionValueAsFloat(d));
    case bapInteger: return d.isNull() ? QVariant() : QVariant(BuildActionValueAsInteger(d));
    default: return BuildActionValueAsString(d);
  }
}

TXqvGridEditor EditorFor(const TXqvBuildActionProperty& aProperty) {
  switch (aProperty.Kind()) {
    case bapBoolean: return TXqvGridEditor::geCheck;
    case bapChoice: return TXqvGridEditor::geCombo;
    case bapFloat: return TXqvGridEditor::geSpinFloat;
    case bapInteger: return TXqvGridEditor::geSpin;
    case bapPath:
    case bapPathDirectory: return TXqvGridEditor::geButton;
    case bapPassword: return TXqvGridEditor::gePassword;
    case bapString: break;
  }
  return aProperty.DisplayRules().Multiline() ? TXqvGridEditor::geMemo : TXqvGridEditor::geText;
}

// The value the content holds, read as the property's kind (a loaded
// content holds only texts).
QVariant AsKind(const TXqvBuildActionProperty& aProperty, const QVariant& aValue) {
  switch (aProperty.Kind()) {
    case bapBoolean: return BuildActionValueAsBoolean(aValue);
    case bapFloat: return BuildActionValueAsFloat(aValue);
    case bapInteger: return BuildActionValueAsInteger(aValue);
    default: return BuildActionValueAsString(aValue);
  }
}

}  // namespace

TfrmBuildActions::TfrmBuildActions(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmBuildActions"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcBuildActions = c.TryResolve<IXqvCliServiceBuildActions>();
  FSvcCrypto = c.TryResolve<IXqvCliServiceSymmetricCrypto>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Header: the picture, the two lines and the group switch.
  auto* groups = new QWidget(this);
  auto* groupsLayout = new QHBoxLayout(groups);
  groupsLayout->setContentsMargins(0, 0, 0, 0);
  FPreBuild = new QRadioButton(XqvTr("Pre-build actions"), groups);
  FPreBuild->setObjectName(QStringLiteral("rbPreBuildActions"));
  FPostBuild = new QRadioButton(XqvTr("Post-build actions"), groups);
  FPostBuild->setObjectName(QStringLiteral("rbPostBuildActions"));
  FPreBuild->setChecked(true);
  groupsLayout->addWidget(FPreBuild);
  groupsLayout->addWidget(FPostBuild);
  layout->addWidget(XqvGenerateFrameHeader(this, XqvTr("Build Actions"),
                                           XqvTr("Run actions before or after the documentation generation process"), 281,
                                           groups));

  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName(QStringLiteral("splitter"));
  // The actions: toolbar and list.
  auto* actionsGroup = new QWidget(FSplitter);
  actionsGroup->setObjectName(QStringLiteral("grpActions"));
  auto* actionsLayout = new QVBoxLayout(actionsGroup);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  FToolBar = new QToolBar(XqvTr("Manage Actions"), actionsGroup);
  FToolBar->setObjectName(QStringLiteral("barManageActions"));
  FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  auto icon = [small](int anIndex) { return small ? small->Icon(anIndex) : QIcon(); };
  FAddMenu = new QMenu(XqvTr("Add action"), this);
  FAddMenu->setObjectName(QStringLiteral("mnuAddAction"));
  QAction* add = FAddMenu->menuAction();
  add->setObjectName(QStringLiteral("actnAddAction"));
  FToolBar->addAction(add);
  if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(add))) b->setPopupMode(QToolButton::InstantPopup);
  FEdit = FToolBar->addAction(XqvTr("Edit"));
  FEdit->setObjectName(QStringLiteral("actnEdit"));
  FDelete = FToolBar->addAction(icon(20), XqvTr("Delete action"));
  FDelete->setObjectName(QStringLiteral("actnDelete"));
  FToolBar->addSeparator();
  FMoveUp = FToolBar->addAction(XqvTr("Move up"));
  FMoveUp->setObjectName(QStringLiteral("actnMoveUp"));
  FMoveDown = FToolBar->addAction(XqvTr("Move down"));
  FMoveDown->setObjectName(QStringLiteral("actnMoveDown"));
  FToolBar->addSeparator();
  FCopyMenu = new QMenu(XqvTr("Copy to build"), this);
  FCopyMenu->setObjectName(QStringLiteral("mnuCopyToBuild"));
  QAction* copy = FCopyMenu->menuAction();
  copy->setObjectName(QStringLiteral("actnCopyToBuild"));
  FToolBar->addAction(copy);
  if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(copy))) b->setPopupMode(QToolButton::InstantPopup);
  actionsLayout->addWidget(FToolBar);

  FActions = new QTableWidget(0, colCount, actionsGroup);
  FActions->setObjectName(QStringLiteral("grdActions"));
  FActions->horizontalHeader()->hide();
  FActions->verticalHeader()->hide();
  FActions->setShowGrid(false);
  FActions->setSelectionBehavior(QAbstractItemView::SelectRows);
  FActions->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FActions->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
  FActions->horizontalHeader()->setSectionResizeMode(colEnabled, QHeaderView::Fixed);
  FActions->horizontalHeader()->setSectionResizeMode(colActionType, QHeaderView::Fixed);
  FActions->setColumnWidth(colEnabled, 32);
  FActions->setColumnWidth(colActionType, 32);
  FActions->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  FActions->horizontalHeader()->setSectionResizeMode(colDescription, QHeaderView::Stretch);
  actionsLayout->addWidget(FActions, 1);

  // The properties of the focused action.
  FPropertiesGroup = new QWidget(FSplitter);
  FPropertiesGroup->setObjectName(QStringLiteral("grpActionProperties"));
  auto* propertiesLayout = new QVBoxLayout(FPropertiesGroup);
  propertiesLayout->setContentsMargins(0, 0, 0, 0);
  propertiesLayout->addWidget(new QLabel(XqvTr("Action Properties"), FPropertiesGroup));
  FProperties = new TXqvVerticalGrid(FPropertiesGroup);
  FProperties->setObjectName(QStringLiteral("grdActionProperties"));
  propertiesLayout->addWidget(FProperties, 1);
  FPropertyInfo = new QLabel(FPropertiesGroup);
  FPropertyInfo->setObjectName(QStringLiteral("lblActionPropertyInfo"));
  FPropertyInfo->setWordWrap(true);
  FPropertyInfo->hide();
  propertiesLayout->addWidget(FPropertyInfo);
  FSplitter->setStretchFactor(0, 1);
  layout->addWidget(FSplitter, 1);

  QObject::connect(FPreBuild, &QRadioButton::toggled, this, [this](bool) {
    FProperties->Clear();
    LoadActionList(QString(), true, false);
  });
  QObject::connect(FEdit, &QAction::triggered, this, [this] {
    const QModelIndex i = FActions->currentIndex();
    if (!i.isValid()) return;
    FActions->setFocus();
    FActions->edit(i);
  });
  QObject::connect(FDelete, &QAction::triggered, this, [this] { DeleteSelectedActions(); });
  QObject::connect(FMoveUp, &QAction::triggered, this, [this] { MoveSelectedActions(true); });
  QObject::connect(FMoveDown, &QAction::triggered, this, [this] { MoveSelectedActions(false); });
  QObject::connect(FCopyMenu, &QMenu::aboutToShow, this, [this] { FillCopyMenu(); });
  QObject::connect(FActions, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* anItem) { DoCellChanged(anItem); });
  QObject::connect(FActions, &QTableWidget::currentCellChanged, this, [this](int aRow, int, int aPrevious, int) {
    if (aRow != aPrevious) DoFocusedRowChanged();
    UpdateActions();
  });
  QObject::connect(FActions, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  FProperties->OnEdited = [this](TXqvVerticalGridRow& aRow) { DoPropertyChanged(aRow); };
  FProperties->OnFocusedRowChanged = [this](TXqvVerticalGridRow* aRow) {
    const TXqvBuildActionProperty* p = aRow ? PropertyOf(*aRow) : nullptr;
    QString text = p ? p->Description().GetLocalizedText() : QString();
    if (!text.isEmpty() && FSvcStrings) text = FSvcStrings->CleanSentence(text);
    FPropertyInfo->setText(text);
    FPropertyInfo->setVisible(!text.isEmpty());
  };
  FProperties->OnValueRefused = [this](TXqvVerticalGridRow&, const QString& aReason) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aReason, mtError, {mbOK}, 0);
  };
  LoadActionTemplates();
  UpdateActions();
}

TfrmBuildActions::~TfrmBuildActions() = default;

void TfrmBuildActions::LoadActionTemplates() {
  FAddMenu->clear();
  const TXqvBuildActionTemplateList* templates = FSvcBuildActions ? &FSvcBuildActions->GetAvailableBuildActionTemplates() : nullptr;
  if (!templates || templates->empty()) {
    FAddMenu->addAction(XqvTr("(no build actions available)"))->setEnabled(false);
    return;
  }
  TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large);
  for (const auto& t : *templates) {
    QAction* a = FAddMenu->addAction(large && t->IconIndex() >= 0 ? large->Icon(t->IconIndex()) : QIcon(),
                                     t->Name().GetLocalizedText());
    a->setToolTip(t->Description().GetLocalizedText());
    a->setData(t->Id());
    const QString id = t->Id();
    QObject::connect(a, &QAction::triggered, this, [this, id] { AddBuildActionFromTemplate(id); });
  }
}

void TfrmBuildActions::SetCurrentBuildId(const QString& aBuildId) {
  FCurrentlyEditedBuildId = aBuildId;
  FProperties->Clear();
  LoadActionList(QString(), true, false);
}

QString TfrmBuildActions::RowId(int aRow) const {
  const QTableWidgetItem* name = FActions->item(aRow, colName);
  return name ? name->data(rdId).toString() : QString();
}

QStringList TfrmBuildActions::SelectedIds() const {
  QStringList ids;
  QList<int> rows;
  for (const QModelIndex& i : FActions->selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  for (int r : rows) ids << RowId(r);
  return ids;
}

void TfrmBuildActions::LoadActionList(const QString& aIdToFocus, bool doGoToFirst, bool doGoToLast) {
  FLoading = true;
  FActions->setCurrentCell(-1, -1);
  FActions->setRowCount(0);
  int focus = -1;
  TXqvBuildActionInstanceInfoArray actions;
  if (XqvBuildsActions && !FCurrentlyEditedBuildId.isEmpty())
    actions = XqvBuildsActions->GetBuildActionsList(FCurrentlyEditedBuildId, FPreBuild->isChecked(), FPostBuild->isChecked());
  std::stable_sort(actions.begin(), actions.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Large);
  for (const TXqvBuildActionInstanceInfo& a : actions) {
    const int row = FActions->rowCount();
    FActions->insertRow(row);
    auto* enabled = new QTableWidgetItem();
    enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    enabled->setCheckState(a.enabled ? Qt::Checked : Qt::Unchecked);
    auto* type = new QTableWidgetItem();
    type->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const TXqvBuildActionTemplate* t = FSvcBuildActions ? FSvcBuildActions->GetBuildActionTemplate(a.actiontype) : nullptr;
    if (t && t->IconIndex() >= 0 && small) type->setIcon(small->Icon(t->IconIndex()));
    auto* name = new QTableWidgetItem(a.name);
    name->setData(rdId, a.id);
    name->setData(rdContent, a.content);
    name->setData(rdKind, a.kind);
    name->setData(rdActionType, a.actiontype);
    name->setData(rdOrder, a.order);
    auto* description = new QTableWidgetItem(a.description);
    FActions->setItem(row, colEnabled, enabled);
    FActions->setItem(row, colActionType, type);
    FActions->setItem(row, colName, name);
    FActions->setItem(row, colDescription, description);
    if (!aIdToFocus.isEmpty() && a.id == aIdToFocus) focus = row;
  }
  FLoading = false;
  if (focus < 0 && FActions->rowCount() > 0) {
    if (doGoToFirst) focus = 0;
    else if (doGoToLast) focus = FActions->rowCount() - 1;
  }
  if (focus >= 0) {
    FActions->setCurrentCell(focus, colName);
    FActions->selectRow(focus);
  } else {
    DoFocusedRowChanged();
  }
  UpdateActions();
}

void TfrmBuildActions::UpdateActions() {
  const bool selected = FActions->selectionModel() && !FActions->selectionModel()->selectedRows().isEmpty();
  FDelete->setEnabled(selected);
  FMoveUp->setEnabled(selected);
  FMoveDown->setEnabled(selected);
  const int column = FActions->currentColumn();
  const bool focused = FActions->currentRow() >= 0;
  FEdit->setEnabled(focused && (column == colName || column == colDescription));
  FEdit->setText(focused && column == colDescription ? XqvTr("Edit Description")
                 : focused && column == colName      ? XqvTr("Edit Name")
                                                     : XqvTr("Edit"));
}

void TfrmBuildActions::AddBuildActionFromTemplate(const QString& aTypeId) {
  if (!XqvBuildsActions || FCurrentlyEditedBuildId.isEmpty() || !FSvcBuildActions) return;
  const TXqvBuildActionTemplate* t = FSvcBuildActions->GetBuildActionTemplate(aTypeId);
  if (!t) return;
  const QString id = XqvBuildsActions->CreateBuildAction(FCurrentlyEditedBuildId);
  XqvBuildsActions->SetBuildActionName(id, t->Name().GetLocalizedText());
  XqvBuildsActions->SetBuildActionDescription(id, t->Description().GetLocalizedText());
  XqvBuildsActions->SetBuildActionActionType(id, t->Id());
  XqvBuildsActions->SetBuildActionEnabled(id, true);
  XqvBuildsActions->SetBuildActionKind(id, FPreBuild->isChecked() ? 0 : 1);
  LoadActionList(QString(), false, true);
}

void TfrmBuildActions::DeleteSelectedActions() {
  const QStringList ids = SelectedIds();
  if (ids.isEmpty() || !XqvBuildsActions) return;
  if (!FSvcUserNotification ||
      FSvcUserNotification->NotifyUser(XqvTr("Delete the selected build actions ? This action can't be undone."),
                                        mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  for (const QString& id : ids) XqvBuildsActions->DeleteBuildAction(id);
  LoadActionList(QString(), true, false);
}

void TfrmBuildActions::MoveSelectedActions(bool isUp) {
  if (!XqvBuildsActions) return;
  const QString focused = RowId(FActions->currentRow());
  QStringList ids = SelectedIds();
  // Moving down starts at the last, so that neighbours do not swap back.
  if (!isUp) std::reverse(ids.begin(), ids.end());
  for (const QString& id : ids) isUp ? XqvBuildsActions->MoveBuildActionUp(id) : XqvBuildsActions->MoveBuildActionDown(id);
  LoadActionList(focused, false, false);
}

void TfrmBuildActions::FillCopyMenu() {
  FCopyMenu->clear();
  if (!XqvBuilds) return;
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) {
    if (b.Id == FCurrentlyEditedBuildId) continue;
    QAction* a = FCopyMenu->addAction(b.Name);
    a->setData(b.Id);
    const QString id = b.Id;
    QObject::connect(a, &QAction::triggered, this, [this, id] { CopyActionsToBuild(id); });
  }
}

void TfrmBuildActions::CopyActionsToBuild(const QString& aBuildId) {
  if (!XqvBuildsActions || !FSvcUserNotification) return;
  if (FSvcUserNotification->NotifyUser(
          XqvTr("This will overwrite any overridden pre- and post-build action in the selected build. Continue ?"),
          mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  XqvBuildsActions->CopyBuildActionsToBuild(FCurrentlyEditedBuildId, aBuildId);
  FSvcUserNotification->NotifyUser(
      XqvTr("Selected builds have been updated with all overridden pre- and post-build actions from this build."),
      mtInformation, {mbOK}, 0);
}

void TfrmBuildActions::DoCellChanged(QTableWidgetItem* anItem) {
  if (FLoading || !XqvBuildsActions) return;
  const QString id = RowId(anItem->row());
  if (id.isEmpty()) return;
  switch (anItem->column()) {
    case colEnabled: XqvBuildsActions->SetBuildActionEnabled(id, anItem->checkState() == Qt::Checked); break;
    case colName: XqvBuildsActions->SetBuildActionName(id, anItem->text()); break;
    case colDescription: XqvBuildsActions->SetBuildActionDescription(id, anItem->text()); break;
    default: break;
  }
}

const TXqvBuildActionProperty* TfrmBuildActions::PropertyOf(const TXqvVerticalGridRow& aRow) const {
  if (!FCurrentlyEditedBuildActionTemplate) return nullptr;
  const int tag = aRow.Item()->data(0, Qt::UserRole).toInt();
  const int position = std::abs(tag) - kTagBase;
  const auto& properties = FCurrentlyEditedBuildActionTemplate->Properties();
  return position >= 0 && position < int(properties.size()) ? &properties[size_t(position)] : nullptr;
}

void TfrmBuildActions::DoFocusedRowChanged() {
  FCurrentlyEditedBuildAction.reset();
  FCurrentlyEditedBuildActionTemplate = nullptr;
  FProperties->Clear();
  FPropertyInfo->clear();
  FPropertyInfo->hide();
  const int row = FActions->currentRow();
  const QTableWidgetItem* name = row >= 0 ? FActions->item(row, colName) : nullptr;
  if (!name) return;
  FCurrentlyEditedBuildAction = std::make_unique<TXqvBuildActionContent>();
  FCurrentlyEditedBuildAction->SetTypeId(name->data(rdActionType).toString());
  FCurrentlyEditedBuildAction->LoadFromXml(name->data(rdContent).toString());
  FCurrentlyEditedBuildActionTemplate =
      FSvcBuildActions ? FSvcBuildActions->GetBuildActionTemplate(FCurrentlyEditedBuildAction->TypeId()) : nullptr;
  if (!FCurrentlyEditedBuildActionTemplate) return;
  FProperties->BeginUpdate();
  const auto& properties = FCurrentlyEditedBuildActionTemplate->Properties();
  for (size_t i = 0; i < properties.size(); ++i) {
    const TXqvBuildActionProperty& p = properties[i];
    const QVariant stored = FCurrentlyEditedBuildAction->GetValue(p.Id());
    QVariant value = stored.isValid() && !stored.isNull() ? AsKind(p, stored) : DefaultFor(p);
    if (p.Kind() == bapPassword && stored.isValid() && FSvcCrypto)
      value = FSvcCrypto->Decrypt(stored.toString(), QString(), seaAes256);
    TXqvVerticalGridRow* r =
        FProperties->AddRow(nullptr, p.Id(), p.Name().GetLocalizedText(), EditorFor(p), value);
    const bool spellFree = !p.DisplayRules().Spellcheck() || p.Kind() == bapChoice || p.Kind() == bapPath ||
                           p.Kind() == bapPathDirectory;
    r->Item()->setData(0, Qt::UserRole, spellFree ? -(int(i) + kTagBase) : int(i) + kTagBase);
    if (p.Kind() == bapChoice) r->Items = p.Values().Values();
    if (p.Kind() == bapString && p.DisplayRules().Multiline()) r->MemoLines = 5;
    if (p.Kind() == bapPath || p.Kind() == bapPathDirectory) {
      r->ButtonTextEditable = true;
      const bool isFolder = p.Kind() == bapPathDirectory;
      r->OnButtonClick = [this, isFolder](TXqvVerticalGridRow& aRow) {
        const QString current = aRow.Value().toString();
        QString chosen;
        if (isFolder) {
          chosen = QFileDialog::getExistingDirectory(this, XqvTr("Select a directory"), current);
        } else if (FSvcUserNotification) {
          const QString start = current.trimmed().isEmpty() ? QString() : QFileInfo(current).absolutePath();
          chosen = FSvcUserNotification->OpenDialog(XqvTr("All Files  (*.*)|*.*"), start, 1, QString(),
                                                    QStringLiteral("BuildActions"));
        }
        if (!chosen.isEmpty()) FProperties->CommitEdit(aRow, chosen);
      };
    }
    const TXqvPropertyValidationRules rules = p.ValidationRules();
    r->OnValidate = [rules](const TXqvVerticalGridRow&, const QVariant& aValue) -> QString {
      const bool isText = aValue.typeId() == QMetaType::QString;
      if (!rules.AllowEmpty() && (!aValue.isValid() || aValue.isNull() || (isText && aValue.toString().isEmpty())))
        return XqvTr("Empty values are not allowed for this property.");
      if (isText && rules.MaxSize() >= 1 && aValue.toString().size() > rules.MaxSize())
        return Format(XqvTr("Value is too long for this property. Maximum allowed content length is %d."), {rules.MaxSize()});
      if (isText && rules.MinSize() >= 1 && aValue.toString().size() < rules.MinSize())
        return Format(XqvTr("Value is too small for this property. Minimum allowed content length is %d."), {rules.MinSize()});
      return {};
    };
  }
  FProperties->EndUpdate();
}

void TfrmBuildActions::DoPropertyChanged(TXqvVerticalGridRow& aRow) {
  if (!FCurrentlyEditedBuildAction || !FCurrentlyEditedBuildActionTemplate || !XqvBuildsActions) return;
  const TXqvBuildActionProperty* p = PropertyOf(aRow);
  if (!p) return;
  QVariant value = aRow.Value();
  if (p->Kind() == bapPassword && FSvcCrypto) value = FSvcCrypto->Encrypt(value.toString(), QString(), seaAes256);
  FCurrentlyEditedBuildAction->SetValue(p->Id(), value);
  const QString xml = FCurrentlyEditedBuildAction->SaveToXml();
  const int row = FActions->currentRow();
  if (QTableWidgetItem* name = FActions->item(row, colName)) {
    name->setData(rdContent, xml);
    XqvBuildsActions->SetBuildActionContent(name->data(rdId).toString(), xml);
  }
}

void TfrmBuildActions::OnParentFormHide() {
  SetFrameSettingValue(QStringLiteral("Splitter"), FPropertiesGroup->width());
  SetFrameSettingValue(QStringLiteral("PropertiesWidth"), FProperties->columnWidth(0));
}

void TfrmBuildActions::OnParentFormShow() {
  const int splitter = GetFrameSettingValueAsInteger(QStringLiteral("Splitter"), 300);
  if (splitter > 100 && splitter < width() * 3 / 4) {
    const int total = FSplitter->width();
    FSplitter->setSizes({std::max(0, total - splitter), splitter});
  }
  const int properties = GetFrameSettingValueAsInteger(QStringLiteral("PropertiesWidth"), 100);
  if (properties > 50 && properties < FProperties->width() * 0.8) FProperties->SetRowHeaderWidth(properties, 30);
}

void RegisterFrameBuildActions(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameBuildActions, TfrmBuildActions>(aContainer);
}
