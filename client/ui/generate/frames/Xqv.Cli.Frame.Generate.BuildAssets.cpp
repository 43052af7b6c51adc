#include "Xqv.Cli.Frame.Generate.BuildAssets.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsAssets.h"

namespace {

enum TColumn { colSource, colOutputPath, colAttach, colCount };
enum TRowData { rdId = Qt::UserRole + 1, rdSource, rdSourcePath };
const QString kAttach = QStringLiteral("attachtodoc");

std::shared_ptr<IXqvCliServiceUserNotification> Notifications() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
}

QString SourceText(int aKind) { return aKind == 1 ? XqvTr("Included file") : XqvTr("External file"); }

}  // namespace

TfrmBuildAssets::TfrmBuildAssets(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmBuildAssets"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(XqvGenerateFrameHeader(
      this, XqvTr("Build Assets"),
      XqvTr("Specify files that are exported to the build's directory during the generation process."), 202));
  FSplitter = new QSplitter(Qt::Horizontal, this);
  auto* assetsGroup = new QWidget(FSplitter);
  auto* assetsLayout = new QVBoxLayout(assetsGroup);
  assetsLayout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(XqvTr("Build assets"), assetsGroup);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  FAdd = toolbar->addAction(small ? small->Icon(2) : QIcon(), XqvTr("Add build asset"));
  FAdd->setObjectName(QStringLiteral("actnAddBuildAsset"));
  FDelete = toolbar->addAction(small ? small->Icon(20) : QIcon(), XqvTr("Delete"));
  FDelete->setObjectName(QStringLiteral("actnDeleteBuildAsset"));
  assetsLayout->addWidget(toolbar);
  FAssets = new QTableWidget(0, colCount, assetsGroup);
  FAssets->setObjectName(QStringLiteral("grdBuildAssets"));
  FAssets->setHorizontalHeaderLabels({QString(), XqvTr("Output path"), XqvTr("Attach to document")});
  FAssets->verticalHeader()->hide();
  FAssets->setSelectionBehavior(QAbstractItemView::SelectRows);
  FAssets->setSelectionMode(QAbstractItemView::SingleSelection);
  FAssets->horizontalHeader()->setSectionResizeMode(colSource, QHeaderView::Fixed);
  FAssets->setColumnWidth(colSource, 16 + 8);
  FAssets->horizontalHeader()->setSectionResizeMode(colOutputPath, QHeaderView::Stretch);
  assetsLayout->addWidget(FAssets, 1);
  FPropertiesGroup = new QWidget(FSplitter);
  auto* propertiesLayout = new QVBoxLayout(FPropertiesGroup);
  propertiesLayout->setContentsMargins(0, 0, 0, 0);
  propertiesLayout->addWidget(new QLabel(XqvTr("Asset Properties"), FPropertiesGroup));
  FProperties = new TXqvVerticalGrid(FPropertiesGroup);
  FProperties->setObjectName(QStringLiteral("grdAssetProperties"));
  propertiesLayout->addWidget(FProperties, 1);
  FSplitter->setStretchFactor(0, 1);
  layout->addWidget(FSplitter, 1);

  FSourceKind = FProperties->AddRow(nullptr, QStringLiteral("grdAssetPropertiesEditorRowSourceKind"), XqvTr("Source kind"),
                                    TXqvGridEditor::geCombo, SourceText(1));
  FSourceKind->Items = {SourceText(1), SourceText(2)};
  FSourceInternal = FProperties->AddRow(nullptr, QStringLiteral("grdAssetPropertiesEditorRowSourceInternal"),
                                        XqvTr("Internal Content"), TXqvGridEditor::geButton);
  FSourceExternal = FProperties->AddRow(nullptr, QStringLiteral("grdAssetPropertiesEditorRowSourceExternal"),
                                        XqvTr("External File"), TXqvGridEditor::geButton);
  FSourceExternal->ButtonTextEditable = true;
  FSourceKind->OnChanged = [this](TXqvVerticalGridRow&) { DoSourceKindChanged(); };
  FSourceInternal->OnButtonClick = [this](TXqvVerticalGridRow&) {
    const auto n = Notifications();
    if (!n || FCurrentlyEditedBuildAssetId.isEmpty() || !XqvBuildsAssets) return;
    const QString chosen = n->OpenDialog(XqvTr("All Files  (*.*)|*.*"), QString(), 1, QString(), QStringLiteral("Import"));
    QFile file(chosen);
    if (chosen.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly)) return;
    XqvBuildsAssets->SetBuildAssetContent(FCurrentlyEditedBuildAssetId, &file);
  };
  FSourceExternal->OnButtonClick = [this](TXqvVerticalGridRow& aRow) {
    const auto n = Notifications();
    if (!n || FCurrentlyEditedBuildAssetId.isEmpty()) return;
    const QString current = aRow.Value().toString();
    const QString chosen = n->OpenDialog(XqvTr("All Files  (*.*)|*.*"),
                                         current.isEmpty() ? QString() : QFileInfo(current).absolutePath(), 1, QString(),
                                         QStringLiteral("Import"));
    if (!chosen.isEmpty()) FProperties->CommitEdit(aRow, QFileInfo(chosen).absoluteFilePath());
  };
  FSourceExternal->OnChanged = [this](TXqvVerticalGridRow& aRow) {
    if (FCurrentlyEditedBuildAssetId.isEmpty() || !XqvBuildsAssets) return;
    const QString path = aRow.Value().toString();
    if (QTableWidgetItem* item = FAssets->item(FAssets->currentRow(), colOutputPath)) item->setData(rdSourcePath, path);
    XqvBuildsAssets->SetBuildAssetSourcePath(FCurrentlyEditedBuildAssetId, path);
  };

  QObject::connect(FAdd, &QAction::triggered, this, [this] { AddBuildAsset(); });
  QObject::connect(FDelete, &QAction::triggered, this, [this] { DeleteBuildAsset(); });
  QObject::connect(FAssets, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* anItem) { DoCellChanged(anItem); });
  QObject::connect(FAssets, &QTableWidget::currentCellChanged, this, [this](int aRow, int, int, int) {
    if (FLoading) return;
    const QTableWidgetItem* item = aRow >= 0 ? FAssets->item(aRow, colOutputPath) : nullptr;
    FCurrentlyEditedBuildAssetId = item ? item->data(rdId).toString() : QString();
    FDelete->setEnabled(item != nullptr);
    UpdateAssetProperties();
  });
  FDelete->setEnabled(false);
  UpdateAssetProperties();
}

QString TfrmBuildAssets::NormalizedOutputPath(const QString& aText) {
  const auto trimmed = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\');
  };
  qsizetype from = 0, to = aText.size();
  while (from < to && trimmed(aText[from])) ++from;
  while (to > from && trimmed(aText[to - 1])) --to;
  return aText.mid(from, to - from).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

void TfrmBuildAssets::SetCurrentBuildId(const QString& aBuildId) {
  FCurrentlyEditedBuildId = aBuildId;
  FCurrentlyEditedBuildAssetId.clear();
  FCurrentlyEditedBuildKind = XqvBuilds ? XqvBuilds->GetBuildKind(aBuildId) : QString();
  LoadAssetList(QString());
  UpdateAssetProperties();
}

void TfrmBuildAssets::LoadAssetList(const QString& anIdToSelect) {
  FLoading = true;
  const bool isPdf = FCurrentlyEditedBuildKind == QLatin1String("pdf");
  FAssets->setColumnHidden(colAttach, !isPdf);
  FAssets->setCurrentCell(-1, -1);
  FAssets->setRowCount(0);
  int focus = -1;
  const TXqvBuildAssetInfoArray assets =
      XqvBuildsAssets && !FCurrentlyEditedBuildId.isEmpty() ? XqvBuildsAssets->GetBuildAssetInfoList(FCurrentlyEditedBuildId)
                                                            : TXqvBuildAssetInfoArray();
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  for (const TXqvBuildAssetInfo& a : assets) {
    const int row = FAssets->rowCount();
    FAssets->insertRow(row);
    auto* source = new QTableWidgetItem();
    source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (small) source->setIcon(small->Icon(a.source == 1 ? 2 : 1));
    source->setToolTip(a.source == 1 ? XqvTr("Included File") : XqvTr("External File"));
    auto* path = new QTableWidgetItem(a.outputpath);
    path->setData(rdId, a.idbuildasset);
    path->setData(rdSource, a.source);
    path->setData(rdSourcePath, a.sourcepath);
    auto* attach = new QTableWidgetItem();
    attach->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (isPdf ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    const bool attached =
        isPdf && XqvBuildsAssetsMeta && XqvBuildsAssetsMeta->GetItemMetaBoolValue(a.idbuildasset, kAttach, false);
    attach->setCheckState(attached ? Qt::Checked : Qt::Unchecked);
    FAssets->setItem(row, colSource, source);
    FAssets->setItem(row, colOutputPath, path);
    FAssets->setItem(row, colAttach, attach);
    if (!anIdToSelect.isEmpty() && a.idbuildasset == anIdToSelect) focus = row;
  }
  FLoading = false;
  if (focus < 0) focus = FAssets->rowCount() - 1;
  if (focus >= 0) {
    FAssets->setCurrentCell(focus, colOutputPath);
  } else {
    FCurrentlyEditedBuildAssetId.clear();
    FDelete->setEnabled(false);
    UpdateAssetProperties();
  }
}

void TfrmBuildAssets::UpdateAssetProperties() {
  const int row = FAssets->currentRow();
  const QTableWidgetItem* item = row >= 0 ? FAssets->item(row, colOutputPath) : nullptr;
  if (!item) {
    for (TXqvVerticalGridRow* r : {FSourceKind, FSourceInternal, FSourceExternal}) r->Item()->setHidden(true);
    return;
  }
  bool isNumber = false;
  int kind = item->data(rdSource).toInt(&isNumber);
  if (!isNumber) kind = 1;
  FSourceKind->Item()->setHidden(false);
  FSourceKind->SetValue(SourceText(kind == 1 ? 1 : 2));
  FSourceInternal->Item()->setHidden(kind != 1);
  FSourceInternal->SetValue(QStringLiteral("(%1)").arg(XqvTr("Included file")));
  FSourceExternal->Item()->setHidden(kind == 1);
  FSourceExternal->SetValue(item->data(rdSourcePath).toString());
}

void TfrmBuildAssets::DoSourceKindChanged() {
  if (FCurrentlyEditedBuildAssetId.isEmpty() || !XqvBuildsAssets) return;
  const int kind = FSourceKind->Value().toString() == SourceText(2) ? 2 : 1;
  FSourceInternal->Item()->setHidden(kind != 1);
  FSourceExternal->Item()->setHidden(kind == 1);
  if (QTableWidgetItem* item = FAssets->item(FAssets->currentRow(), colOutputPath)) item->setData(rdSource, kind);
  if (TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small))
    if (QTableWidgetItem* source = FAssets->item(FAssets->currentRow(), colSource)) source->setIcon(small->Icon(kind == 1 ? 2 : 1));
  XqvBuildsAssets->SetBuildAssetSource(FCurrentlyEditedBuildAssetId, kind);
}

void TfrmBuildAssets::AddBuildAsset() {
  const auto n = Notifications();
  if (!n || !XqvBuildsAssets) return;
  QString path;
  const bool ok = n->SelectQuery(XqvTr("Asset's output file path"),
                                 XqvTr("Specify asset's output file path relative to build's generation directory"), {},
                                 path, true, [](const QString& aValue, QString& anError) {
                                   if (!NormalizedOutputPath(aValue).isEmpty()) return true;
                                   anError = XqvTr(
                                       "The specified file name is invalid. Please make sure you specify a valid file name.");
                                   return false;
                                 });
  if (!ok) return;
  const QString id = XqvBuildsAssets->CreateBuildAsset(FCurrentlyEditedBuildId);
  if (!id.isEmpty()) XqvBuildsAssets->SetBuildAssetOutputPath(id, path);
  LoadAssetList(id);
}

void TfrmBuildAssets::DeleteBuildAsset() {
  const auto n = Notifications();
  if (!n || !XqvBuildsAssets || FCurrentlyEditedBuildAssetId.isEmpty()) return;
  if (n->NotifyUser(XqvTr("Delete the currently selected build asset ? This action can't be undone."), mtConfirmation,
                    {mbYes, mbNo}, 0) != mrYes)
    return;
  XqvBuildsAssets->DeleteBuildAsset(FCurrentlyEditedBuildAssetId);
  LoadAssetList(QString());
  UpdateAssetProperties();
}

void TfrmBuildAssets::DoCellChanged(QTableWidgetItem* anItem) {
  if (FLoading) return;
  const QTableWidgetItem* path = FAssets->item(anItem->row(), colOutputPath);
  const QString id = path ? path->data(rdId).toString() : QString();
  if (id.isEmpty()) return;
  if (anItem->column() == colAttach) {
    if (XqvBuildsAssetsMeta) XqvBuildsAssetsMeta->SetItemMetaBoolValue(id, kAttach, anItem->checkState() == Qt::Checked);
    return;
  }
  if (anItem->column() != colOutputPath || !XqvBuildsAssets) return;
  const QString normalized = NormalizedOutputPath(anItem->text());
  FLoading = true;
  if (normalized.isEmpty()) {
    // Refused: the cell shows the stored path again.
    anItem->setText(XqvBuildsAssets->GetBuildAssetOutputPath(id));
    FLoading = false;
    if (const auto n = Notifications())
      n->NotifyUser(XqvTr("The specified file name is invalid. Please make sure you specify a valid file name."), mtError,
                    {mbOK}, 0);
    return;
  }
  anItem->setText(normalized);
  FLoading = false;
  XqvBuildsAssets->SetBuildAssetOutputPath(id, normalized);
}

void TfrmBuildAssets::OnParentFormHide() {
  SetFrameSettingValue(QStringLiteral("Splitter"), FPropertiesGroup->width());
  SetFrameSettingValue(QStringLiteral("PropertiesWidth"), FProperties->columnWidth(0));
}

void TfrmBuildAssets::OnParentFormShow() {
  const int splitter = GetFrameSettingValueAsInteger(QStringLiteral("Splitter"), 300);
  if (splitter > 100 && splitter < width() * 3 / 4) FSplitter->setSizes({std::max(0, FSplitter->width() - splitter), splitter});
  const int properties = GetFrameSettingValueAsInteger(QStringLiteral("PropertiesWidth"), 100);
  if (properties > 50 && properties < FProperties->width() * 0.8) FProperties->SetRowHeaderWidth(properties, 30);
}

void RegisterFrameBuildAssets(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameBuildAssets, TfrmBuildAssets>(aContainer);
}
