/*
 * Lets the user replace library items for one build: the list at the left shows the items with a
 * check box, the grid at the right the properties of the focused item's override. The nested model
 * holds the build, the item and the override's flag, content and properties. Focusing a row loads
 * the override into the model, and UpdatePropertyRows copies it to the grid. An edit goes the
 * other way: the row handlers change the model, which writes to the overrides API at once and
 * reads the list of overrides again. Which rows show depends on the item's kind and source through
 * one rule table.
 */
#include "Xqv.Cli.Frame.Generate.LibraryOverrides.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <initializer_list>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

enum TColumn { colOverridden, colKind, colName, colCount };
// Item id and kind are stored under these roles in the name cell, not in the other two cells of a
// row.
enum TRowData { rdId = Qt::UserRole + 1, rdKind };
// The list is loaded with these kinds alone. A kind added here also needs entries in kRules, or
// its property grid stays empty.
const QList<int> kKinds = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13};

// Which property rows an item kind shows, and under which source (0: any).
struct TRowRule {
  // The name of the grid row, which must equal the name given to AddRow or AddTextRow in the
  // constructor.
  const char* Name;
  std::initializer_list<int> Kinds;
  // Compared with GetPropSource: 1 is included content, 2 an external file, 3 a URL.
  int Source;
};
// One entry per row, so a row has a single source condition for all its kinds. For example,
// propURL shows for kinds 1 and 2 when the source is 3, while propWidth shows for kind 2 with any
// source.
const TRowRule kRules[] = {
    {"propSource", {1, 2, 3, 6, 7, 13}, 0},  {"propFilePath", {1, 2, 3, 6, 7, 13}, 2}, {"propURL", {1, 2}, 3},
    {"propContent", {1, 2, 3, 9}, 1},        {"propImageMap", {9}, 0},                  {"propHtmlContent", {6}, 1},
    {"propMarkdownContent", {6}, 1},         {"propTextContent", {6}, 1},               {"propVariableValue", {5}, 0},
    {"propSnippetContent", {7}, 1},          {"propBarcode", {10}, 0},                  {"propCaptionFormat", {11}, 0},
    {"propEmptyCaptionFormat", {11}, 0},     {"propEquation", {12}, 0},                 {"propWidth", {2}, 0},
    {"propHeight", {2}, 0},                  {"propDynamicContent", {13}, 1},
};

// Both conditions must hold. For kind 6 with source 1, propHtmlContent passes and propFilePath,
// which wants source 2, does not.
bool Shows(const TRowRule& aRule, int aKind, int aSource) {
  bool kind = false;
  for (int k : aRule.Kinds) kind = kind || k == aKind;
  return kind && (aRule.Source == 0 || aRule.Source == aSource);
}

// The extension of a file name without its dot, case kept; empty without one.
QString ExtensionOf(const QString& aPath) {
  // Only the last path part is searched, so a dot in a folder name does not count: "a.b/readme"
  // gives an empty text, "x.tar.gz" gives "gz".
  const QString name = QFileInfo(aPath).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

std::shared_ptr<IXqvCliServiceUserNotification> Notifications() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
}

// Gives empty bytes both for an item without content and when there is no library API, so callers
// can't tell the two apart.
QByteArray ItemContent(const QString& anItemId) {
  if (!XqvLibraryItems) return {};
  const auto content = XqvLibraryItems->GetItemContent(anItemId);
  return content ? content->data() : QByteArray();
}

}  // namespace

// --- model ------------------------------------------------------------------

void TfrmLibraryOverrides::TXqvModel_LibOverrides::Reset() {
  FBuildId.clear();
  FItemId.clear();
  // -1 means that no item is being edited: the grid then hides its rows, and the source row
  // ignores changes.
  CurrentlyEditedLibraryItemKind = -1;
  FEnabled = false;
  FContent.clear();
  FProperties.Clear();
  FOverrides.clear();
}

// Must follow each write. SetCurrentlyEditedLibraryItemId reads flag and properties from this list
// and not from the API, so an old list would bring back old values when the user returns to an
// item.
void TfrmLibraryOverrides::TXqvModel_LibOverrides::ReloadOverrides() {
  FOverrides = XqvBuildsLibraryOverrides && !FBuildId.isEmpty()
                   ? XqvBuildsLibraryOverrides->GetBuildLibraryOverrideInfoListForBuild(FBuildId)
                   : TXqvBuildLibraryOverrideInfoArray();
}

void TfrmLibraryOverrides::TXqvModel_LibOverrides::SetCurrentlyEditedBuildId(const QString& aBuildId) {
  // Comes first, because Reset also clears the build id that is set next.
  Reset();
  FBuildId = aBuildId;
  ReloadOverrides();
}

// Loads the override of an item, if it has one. The fields are emptied before the search, so an
// item without an override does not inherit the values of the one before. The kind is not set
// here; DoFocusedRowChanged does that.
void TfrmLibraryOverrides::TXqvModel_LibOverrides::SetCurrentlyEditedLibraryItemId(const QString& anItemId) {
  FItemId = anItemId;
  FProperties.Clear();
  FContent.clear();
  FEnabled = false;
  for (const TXqvBuildLibraryOverrideInfo& o : FOverrides) {
    // Ids may differ in case between the library and the overrides, so they are compared without
    // regard to it.
    if (o.idLibraryItem.compare(anItemId, Qt::CaseInsensitive) != 0) continue;
    FEnabled = o.isEnabled;
    FProperties.LoadFromXml(o.Properties);
    // The content is not part of the list and is fetched for the one item. The API pointer needs
    // no test here, since the list has entries only if the API was there to fill it.
    if (const auto content = XqvBuildsLibraryOverrides->GetBuildLibraryOverrideContent(FBuildId, anItemId))
      FContent = content->data();
    break;
  }
}

void TfrmLibraryOverrides::TXqvModel_LibOverrides::SetCurrentlyEditedLibraryItemEnabled(bool isEnabled) {
  FEnabled = isEnabled;
  if (!XqvBuildsLibraryOverrides) return;
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideEnabled(FBuildId, FItemId, isEnabled);
  ReloadOverrides();
}

// Writes the content but not the properties. A caller that also changes the extension or another
// property must call SaveProperties itself.
void TfrmLibraryOverrides::TXqvModel_LibOverrides::SetCurrentlyEditedLibraryItemContent(const QByteArray& aContent) {
  FContent = aContent;
  if (!XqvBuildsLibraryOverrides) return;
  // The buffer works directly on FContent, which must not change until the API call has returned.
  QBuffer stream(&FContent);
  stream.open(QIODevice::ReadOnly);
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideContent(FBuildId, FItemId, &stream);
  ReloadOverrides();
}

// Writes the whole property set as one XML text. Callers set their values first and then call this
// once, so several changes need one write.
void TfrmLibraryOverrides::TXqvModel_LibOverrides::SaveProperties() {
  if (!XqvBuildsLibraryOverrides) return;
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideProperties(FBuildId, FItemId, FProperties.SaveToXml());
  ReloadOverrides();
}

// --- frame ------------------------------------------------------------------

TfrmLibraryOverrides::TfrmLibraryOverrides(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmLibraryOverrides"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(XqvGenerateFrameHeader(this, XqvTr("Override library items"),
                                           XqvTr("Select and specify properties of library items to override for this build."),
                                           22));
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* itemsGroup = new QWidget(splitter);
  auto* itemsLayout = new QVBoxLayout(itemsGroup);
  itemsLayout->setContentsMargins(0, 0, 0, 0);
  itemsLayout->addWidget(new QLabel(XqvTr("Overridden library items"), itemsGroup));
  FItems = new QTableWidget(0, colCount, itemsGroup);
  FItems->setObjectName(QStringLiteral("grdLibItemsOverrides"));
  FItems->setHorizontalHeaderLabels({XqvTr("Overridden"), XqvTr("Kind"), XqvTr("Name")});
  FItems->verticalHeader()->hide();
  FItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  FItems->setSelectionMode(QAbstractItemView::SingleSelection);
  // This stops text editing in the cells; the check boxes still toggle, because that depends on
  // the item flags.
  FItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FItems->horizontalHeader()->setSectionResizeMode(colOverridden, QHeaderView::ResizeToContents);
  FItems->horizontalHeader()->setSectionResizeMode(colKind, QHeaderView::ResizeToContents);
  FItems->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  itemsLayout->addWidget(FItems, 1);
  auto* propertiesGroup = new QWidget(splitter);
  auto* propertiesLayout = new QVBoxLayout(propertiesGroup);
  propertiesLayout->setContentsMargins(0, 0, 0, 0);
  propertiesLayout->addWidget(new QLabel(XqvTr("Overridden properties"), propertiesGroup));
  FProperties = new TXqvVerticalGrid(propertiesGroup);
  FProperties->setObjectName(QStringLiteral("grdProperties"));
  propertiesLayout->addWidget(FProperties, 1);
  splitter->setStretchFactor(0, 1);
  layout->addWidget(splitter, 1);

  // The property rows, in their order.
  TXqvVerticalGridRow* source = FProperties->AddRow(nullptr, QStringLiteral("propSource"), XqvTr("Source"), TXqvGridEditor::geCombo);
  // Turns the chosen text into the source number. The texts are compared in translated form, so
  // they must be the same XqvTr texts that UpdatePropertyRows puts into the list; anything else
  // counts as 1, included.
  source->OnChanged = [this](TXqvVerticalGridRow& aRow) {
    if (FModel.CurrentlyEditedLibraryItemKind < 0) return;
    const QString text = aRow.Value().toString();
    const int value = text == XqvTr("External") ? 2 : text == XqvTr("URL") ? 3 : 1;
    FModel.CurrentlyEditedLibraryItemProperties().SetPropSource(value);
    FModel.SaveProperties();
    // A new source changes which rows are visible but none of their values, so a full refill is
    // not needed.
    ShowRowsForSource();
  };
  TXqvVerticalGridRow* path = FProperties->AddRow(nullptr, QStringLiteral("propFilePath"), XqvTr("File path"), TXqvGridEditor::geButton);
  path->ButtonTextEditable = true;
  // A typed path is kept as written, relative or not, and its extension is stored with it:
  // "img/logo.PNG" gives "PNG".
  path->OnChanged = [this](TXqvVerticalGridRow& aRow) {
    const QString typed = aRow.Value().toString();
    FModel.CurrentlyEditedLibraryItemProperties().SetPropExtension(ExtensionOf(typed));
    FModel.CurrentlyEditedLibraryItemProperties().SetPropFilePath(typed);
    FModel.SaveProperties();
  };
  path->OnButtonClick = [this](TXqvVerticalGridRow& aRow) {
    const QString chosen = ChooseFile(FModel.CurrentlyEditedLibraryItemKind);
    if (!chosen.isEmpty()) {
      FModel.CurrentlyEditedLibraryItemProperties().SetPropExtension(ExtensionOf(chosen));
      // Unlike a typed path, a chosen one is stored as an absolute path.
      FModel.CurrentlyEditedLibraryItemProperties().SetPropFilePath(QFileInfo(chosen).absoluteFilePath());
      FModel.SaveProperties();
    }
    // Runs after a cancelled dialog too and then shows the stored path again.
    aRow.SetValue(FModel.CurrentlyEditedLibraryItemProperties().GetPropFilePath());
  };
  AddTextRow("propURL", XqvTr("URL"), QStringLiteral("urllink"), false);
  TXqvVerticalGridRow* content = FProperties->AddRow(nullptr, QStringLiteral("propContent"), XqvTr("Content"), TXqvGridEditor::geButton);
  content->Buttons = {XqvTr("Clear"), XqvTr("Reset"), XqvTr("Load")};
  content->ButtonHints = {XqvTr("Clear content"), XqvTr("Import original content"), XqvTr("Load from file")};
  // The index is the position in Buttons: 0 clears, 1 brings back the library item's content, 2
  // loads a file. The snippet, barcode and equation rows use the same numbers, with 2 for their
  // editor.
  content->OnButtonIndexClick = [this](TXqvVerticalGridRow&, int aButton) { ContentButton(aButton); };
  // Kept for its value but not displayed: kRules has no entry for it, and UpdatePropertyRows hides
  // it.
  FProperties->AddRow(nullptr, QStringLiteral("propExtension"), XqvTr("Extension"), TXqvGridEditor::geText);
  TXqvVerticalGridRow* imageMap = FProperties->AddRow(nullptr, QStringLiteral("propImageMap"), XqvTr("Image map"), TXqvGridEditor::geButton);
  imageMap->ButtonHints = {XqvTr("Edit image map")};
  imageMap->OnButtonClick = [this](TXqvVerticalGridRow&) { ImageMapButton(); };
  AddTextRow("propHtmlContent", XqvTr("HTML content"), QStringLiteral("htmlcode"), true);
  AddTextRow("propMarkdownContent", XqvTr("Markdown content"), QStringLiteral("markdowncontent"), true);
  AddTextRow("propTextContent", XqvTr("Text content"), QStringLiteral("textcontent"), true);
  AddTextRow("propVariableValue", XqvTr("Variable value"), QStringLiteral("variablevalue"), false);
  TXqvVerticalGridRow* snippet = FProperties->AddRow(nullptr, QStringLiteral("propSnippetContent"), XqvTr("Snippet content"), TXqvGridEditor::geButton);
  snippet->Buttons = {XqvTr("Clear"), XqvTr("Reset"), XqvTr("Edit")};
  // The empty hints hold the places of the first and last button, so that the middle text lands on
  // the Reset button.
  snippet->ButtonHints = {QString(), XqvTr("Import original content"), QString()};
  snippet->OnButtonIndexClick = [this](TXqvVerticalGridRow&, int aButton) { SnippetButton(aButton); };
  TXqvVerticalGridRow* barcode = FProperties->AddRow(nullptr, QStringLiteral("propBarcode"), XqvTr("Barcode"), TXqvGridEditor::geButton);
  barcode->Buttons = {XqvTr("Clear"), XqvTr("Reset"), XqvTr("Edit")};
  barcode->ButtonHints = {XqvTr("Clear content"), XqvTr("Import original content"), XqvTr("Edit Barcode")};
  barcode->OnButtonIndexClick = [this](TXqvVerticalGridRow&, int aButton) { BarcodeButton(aButton); };
  AddTextRow("propCaptionFormat", XqvTr("Caption format"), QStringLiteral("captionformat"), false);
  AddTextRow("propEmptyCaptionFormat", XqvTr("Empty caption format"), QStringLiteral("emptycaptionformat"), false);
  TXqvVerticalGridRow* equation = FProperties->AddRow(nullptr, QStringLiteral("propEquation"), XqvTr("Equation"), TXqvGridEditor::geButton);
  equation->Buttons = {XqvTr("Clear"), XqvTr("Reset"), XqvTr("Edit")};
  equation->ButtonHints = {XqvTr("Clear equation"), XqvTr("Import original equation"), XqvTr("Edit equation")};
  equation->OnButtonIndexClick = [this](TXqvVerticalGridRow&, int aButton) { EquationButton(aButton); };
  for (const char* name : {"propWidth", "propHeight"}) {
    const bool isWidth = QLatin1String(name) == QLatin1String("propWidth");
    TXqvVerticalGridRow* r = FProperties->AddRow(nullptr, QLatin1String(name), isWidth ? XqvTr("Width") : XqvTr("Height"),
                                                 TXqvGridEditor::geSpin);
    r->Minimum = 0;
    // Affects the display alone: the value stays a number, and 320 shows as "320 px".
    r->DisplayText = [](const QVariant& v) { return QStringLiteral("%1 px").arg(v.toInt()); };
    r->OnChanged = [this, isWidth](TXqvVerticalGridRow& aRow) {
      bool ok = false;
      int v = aRow.Value().toInt(&ok);
      // A value that is not a number is replaced with 320 for the width or 200 for the height
      // before it is saved.
      if (!ok) v = isWidth ? 320 : 200;
      isWidth ? FModel.CurrentlyEditedLibraryItemProperties().SetPropWidth(v)
              : FModel.CurrentlyEditedLibraryItemProperties().SetPropHeight(v);
      FModel.SaveProperties();
    };
  }
  AddTextRow("propDynamicContent", XqvTr("Dynamic content"), QStringLiteral("dynamiccontent"), true);

  // Moving between columns of one row must not load the override again, and filling the list must
  // not load any, hence the two tests.
  QObject::connect(FItems, &QTableWidget::currentCellChanged, this, [this](int aRow, int, int aPrevious, int) {
    if (!FLoading && aRow != aPrevious) DoFocusedRowChanged();
  });
  QObject::connect(FItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* anItem) { DoOverriddenChanged(anItem); });
  UpdatePropertyRows();
}

TfrmLibraryOverrides::~TfrmLibraryOverrides() = default;

// Adds a row whose text goes straight into one property. The name finds the row and its rule in
// kRules, while the key tells which property is written. The key is copied into the handler, since
// that outlives this call.
void TfrmLibraryOverrides::AddTextRow(const char* aName, const QString& aCaption, const QString& aKey, bool isMemo) {
  TXqvVerticalGridRow* r =
      FProperties->AddRow(nullptr, QLatin1String(aName), aCaption, isMemo ? TXqvGridEditor::geMemo : TXqvGridEditor::geText);
  if (isMemo) r->MemoLines = 3;
  r->OnChanged = [this, aKey](TXqvVerticalGridRow& aRow) {
    FModel.CurrentlyEditedLibraryItemProperties().SetValue(aKey, aRow.Value().toString());
    FModel.SaveProperties();
  };
}

TXqvVerticalGridRow* TfrmLibraryOverrides::Row(const char* aName) const { return FProperties->RowByName(QLatin1String(aName)); }

// The model gets the build first, because the list reads the build id from it to set the check
// boxes. Its reset also drops the kind to -1, so the grid stays empty until a row is focused.
void TfrmLibraryOverrides::SetCurrentBuildId(const QString& aBuildId) {
  FModel.SetCurrentlyEditedBuildId(aBuildId);
  FModel.SetCurrentlyEditedLibraryItemId(QString());
  LoadLibraryItemList();
  UpdatePropertyRows();
}

void TfrmLibraryOverrides::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  LoadLibraryItemList();
  // This clears the build id as well, so SetCurrentBuildId has to follow before an override can be
  // edited.
  FModel.Reset();
  UpdatePropertyRows();
}

// Fills the list with the library items and checks those whose override is enabled for the model's
// build. It leaves no row focused and does not touch the model.
void TfrmLibraryOverrides::LoadLibraryItemList() {
  // Clearing and filling the table emits currentCellChanged and itemChanged. The flag keeps their
  // handlers from loading items or writing the check marks back as user edits.
  FLoading = true;
  FItems->setCurrentCell(-1, -1);
  FItems->setRowCount(0);
  const TXqvLibraryItemsInfoArray items = XqvLibraryItems ? XqvLibraryItems->GetItemList(kKinds) : TXqvLibraryItemsInfoArray();
  const TXqvBuildLibraryOverrideInfoArray overrides =
      XqvBuildsLibraryOverrides && !FModel.CurrentlyEditedBuildId().isEmpty()
          ? XqvBuildsLibraryOverrides->GetBuildLibraryOverrideInfoListForBuild(FModel.CurrentlyEditedBuildId())
          : TXqvBuildLibraryOverrideInfoArray();
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Library);
  QList<TXqvLibraryItemsInfo> sorted(items.begin(), items.end());
  // Sorts by caption without regard to case; the stable sort keeps items with equal captions in
  // the order the API gave them.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.Caption, b.Caption, Qt::CaseInsensitive) < 0;
  });
  for (const TXqvLibraryItemsInfo& i : sorted) {
    // An item without an override and one whose override is switched off look the same: unchecked.
    bool enabled = false;
    for (const TXqvBuildLibraryOverrideInfo& o : overrides)
      if (o.idLibraryItem.compare(i.Id, Qt::CaseInsensitive) == 0) enabled = o.isEnabled;
    const int row = FItems->rowCount();
    FItems->insertRow(row);
    auto* overridden = new QTableWidgetItem();
    overridden->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    overridden->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    auto* kind = new QTableWidgetItem();
    kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (small) kind->setIcon(small->Icon(i.Kind));
    auto* name = new QTableWidgetItem(i.Caption);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    name->setData(rdId, i.Id);
    name->setData(rdKind, i.Kind);
    FItems->setItem(row, colOverridden, overridden);
    FItems->setItem(row, colKind, kind);
    FItems->setItem(row, colName, name);
  }
  FLoading = false;
}

// Loads the focused item into the model and then the grid. When no row is focused the model keeps
// its item.
void TfrmLibraryOverrides::DoFocusedRowChanged() {
  const int row = FItems->currentRow();
  if (const QTableWidgetItem* name = row >= 0 ? FItems->item(row, colName) : nullptr) {
    FModel.SetCurrentlyEditedLibraryItemId(name->data(rdId).toString());
    bool ok = false;
    const int kind = name->data(rdKind).toInt(&ok);
    // A cell without a readable kind gives -1, which leaves the property grid empty.
    FModel.CurrentlyEditedLibraryItemKind = ok ? kind : -1;
  }
  UpdatePropertyRows();
}

void TfrmLibraryOverrides::DoOverriddenChanged(QTableWidgetItem* anItem) {
  // Text and icon changes in the other columns arrive through the same signal and are not edits.
  if (FLoading || anItem->column() != colOverridden) return;
  // The check box of a row that is not focused focuses it first.
  if (anItem->row() != FItems->currentRow()) FItems->setCurrentCell(anItem->row(), colName);
  // The model writes to the item it holds. setCurrentCell has already run DoFocusedRowChanged at
  // this point, so that is the checked row's item; without it the flag would go to the item
  // focused before.
  FModel.SetCurrentlyEditedLibraryItemEnabled(anItem->checkState() == Qt::Checked);
}

QString TfrmLibraryOverrides::ContentText() const {
  return FModel.HasContent() ? XqvTr("(Included Content)") : XqvTr("(None)");
}

// Applies the rule table to the model's kind and source. For kind 2 with source 3 the rows for
// source, URL, width and height remain.
void TfrmLibraryOverrides::ShowRowsForSource() {
  const int kind = FModel.CurrentlyEditedLibraryItemKind;
  // The cast is needed because the accessor gives a changeable reference and this method is const;
  // the properties are only read here.
  const int source = const_cast<TXqvModel_LibOverrides&>(FModel).CurrentlyEditedLibraryItemProperties().GetPropSource();
  for (const TRowRule& rule : kRules)
    if (TXqvVerticalGridRow* r = Row(rule.Name)) r->Item()->setHidden(kind < 0 || !Shows(rule, kind, source));
}

void TfrmLibraryOverrides::UpdatePropertyRows() {
  // Hiding the rows before the test of the kind gives an empty grid when no item is being edited.
  for (const TRowRule& rule : kRules)
    if (TXqvVerticalGridRow* r = Row(rule.Name)) r->Item()->setHidden(true);
  if (TXqvVerticalGridRow* r = Row("propExtension")) r->Item()->setHidden(true);
  const int kind = FModel.CurrentlyEditedLibraryItemKind;
  if (kind < 0) return;
  ShowRowsForSource();
  TXqvBuildLibraryOverrideProperties& p = FModel.CurrentlyEditedLibraryItemProperties();
  TXqvVerticalGridRow* source = Row("propSource");
  // The choices are rebuilt for each item, since a URL is offered for kinds 1 and 2 alone, the
  // same kinds as in the propURL rule.
  source->Items = {XqvTr("Included"), XqvTr("External")};
  if (kind == 1 || kind == 2) source->Items << XqvTr("URL");
  // The reverse of the mapping in the source row's handler: 2 and 3 have their own texts, any
  // other number shows as included.
  source->SetValue(p.GetPropSource() == 2 ? XqvTr("External") : p.GetPropSource() == 3 ? XqvTr("URL") : XqvTr("Included"));
  // Hidden rows are filled too, so they already hold the right value when another source makes
  // them visible.
  Row("propFilePath")->SetValue(p.GetPropFilePath());
  Row("propURL")->SetValue(p.GetPropFileURL());
  Row("propContent")->SetValue(FModel.HasContent() ? XqvTr("(Included File)") : XqvTr("(None)"));
  Row("propExtension")->SetValue(p.GetPropExtension());
  for (const char* name : {"propImageMap", "propSnippetContent", "propBarcode"}) Row(name)->SetValue(ContentText());
  Row("propWidth")->SetValue(p.GetPropWidth());
  Row("propHeight")->SetValue(p.GetPropHeight());
  Row("propHtmlContent")->SetValue(p.GetPropHtmlContent());
  Row("propMarkdownContent")->SetValue(p.GetPropMarkdownContent());
  Row("propTextContent")->SetValue(p.GetPropTextContent());
  Row("propVariableValue")->SetValue(p.GetPropVariableValue());
  Row("propCaptionFormat")->SetValue(p.GetPropCaptionFormat());
  Row("propEmptyCaptionFormat")->SetValue(p.GetPropEmptyCaptionFormat());
  Row("propDynamicContent")->SetValue(p.GetPropDynamicContent());
  // Shows "(Equation)" or "(Empty)" in place of the equation's own text.
  Row("propEquation")->SetValue(QStringLiteral("(%1)").arg(p.GetPropEquation().isEmpty() ? XqvTr("Empty") : XqvTr("Equation")));
}

// Asks for a file with filters that suit the kind. The result is empty without a notification
// service, and callers treat an empty result as no choice.
QString TfrmLibraryOverrides::ChooseFile(int aKind) {
  const auto n = Notifications();
  if (!n) return {};
  QStringList filter;
  QString tag;
  switch (aKind) {
    case 3:
      filter = {XqvTr("All documents|*.docx;*.htm;*.html;*.md;*.rtf;*.txt"), XqvTr("HTML file  (*.html;*.htm)|*.html;*.htm"),
                XqvTr("Markdown file  (*.md)|*.md"), XqvTr("Text file  (*.txt)|*.txt"),
                XqvTr("Word document  (*.docx;*.rtf)|*.docx;*.rtf"), XqvTr("All Files  (*.*)|*.*")};
      tag = QStringLiteral("Documents");
      break;
    case 1:
    case 9:
      filter = {XqvTr("All images|*.bmp;*.emf;*.gif;*.jpg;*.jpeg;*.png;*.svg;*.tif;*.tiff;*.wmf"),
                XqvTr("Bitmaps  (*.bmp)|*.bmp"), XqvTr("GIF images  (*.gif)|*.gif"),
                XqvTr("JPEG images  (*.jpg; *.jpeg)|*.jpg;*.jpeg"), XqvTr("PNG images  (*.png)|*.png"),
                XqvTr("SVG images  (*.svg)|*.svg"), XqvTr("Windows metafiles  (*.emf; *.wmf)|*.emf;*.wmf"),
                XqvTr("TIFF images  (*.tif; *.tiff)|*.tif;*.tiff"), XqvTr("All Files  (*.*)|*.*")};
      tag = QStringLiteral("Pictures");
      break;
    case 2:
      filter = {XqvTr("All movie formats|*.avi;*.mov;*.mpg;*.mpeg;*.mp4;*.ogg;*.ogv;*.rm;*.ram;*.swf;*.wmv"),
                XqvTr("Audio Video Interleave file  (*.avi)|*.avi"), XqvTr("Apple QuickTime movie  (*.mov)|*.mov"),
                XqvTr("MPEG file  (*.mpg;*.mpeg;*.mp4)|*.mpg;*.mpeg;*.mp4"), XqvTr("Ogg Vorbis video  (*.ogg;*.ogv)|*.ogg;*.ogv"),
                XqvTr("RealPlayer video  (*.rm;*.ram)|*.rm;*.ram"), XqvTr("Flash media file  (*.swf)|*.swf"),
                XqvTr("Windows media video  (*.wmv)|*.wmv"), XqvTr("All Files  (*.*)|*.*")};
      tag = QStringLiteral("Movies");
      break;
    case 7:
      filter = {XqvTr("Scrivane content file  (*.xqc)|*.xqc"), XqvTr("All Files  (*.*)|*.*")};
      tag = QStringLiteral("Snippets");
      break;
    // Kinds without a case of their own get the filter for all files and an empty tag.
    default:
      filter = {XqvTr("All Files  (*.*)|*.*")};
      break;
  }
  return n->OpenDialog(filter, QString(), 1, QString(), tag);
}

// Each branch that brings in new content also sets the matching extension and saves the
// properties, because writing the content does not do so.
void TfrmLibraryOverrides::ContentButton(int aButton) {
  const QString item = FModel.CurrentlyEditedLibraryItemId();
  TXqvBuildLibraryOverrideProperties& p = FModel.CurrentlyEditedLibraryItemProperties();
  if (aButton == 0) {
    // The extension is kept: only the content goes.
    FModel.SetCurrentlyEditedLibraryItemContent(QByteArray());
  } else if (aButton == 1 && XqvLibraryItems) {
    FModel.SetCurrentlyEditedLibraryItemContent(ItemContent(item));
    p.SetPropExtension(XqvLibraryItems->GetItemExtension(item));
    FModel.SaveProperties();
  } else if (aButton == 2) {
    const QString chosen = ChooseFile(FModel.CurrentlyEditedLibraryItemKind);
    if (!chosen.isEmpty()) {
      QFile file(chosen);
      // Thrown before the model is touched, so an unreadable file leaves the override as it was.
      if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(XqvTr("The file \"%s\" can't be read: %s"), {chosen, file.errorString()});
      FModel.SetCurrentlyEditedLibraryItemContent(file.readAll());
      p.SetPropExtension(ExtensionOf(chosen));
      FModel.SaveProperties();
    }
  }
  // Runs for each button, also after a cancelled dialog, and shows whether the model has content
  // now.
  Row("propContent")->SetValue(FModel.HasContent() ? XqvTr("(Included File)") : XqvTr("(None)"));
}

void TfrmLibraryOverrides::SnippetButton(int aButton) {
  if (aButton == 0) {
    FModel.SetCurrentlyEditedLibraryItemContent(QByteArray());
  } else if (aButton == 1) {
    FModel.SetCurrentlyEditedLibraryItemContent(ItemContent(FModel.CurrentlyEditedLibraryItemId()));
  } else if (aButton == 2) {
    if (const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>()) {
      // The editor works on a copy, so the override keeps its content unless the editor returns 1.
      QByteArray copy = FModel.CurrentlyEditedLibraryItemContent();
      QBuffer stream(&copy);
      stream.open(QIODevice::ReadWrite);
      if (editor->EditStream(stream, true, -1, -1, -1) == 1) FModel.SetCurrentlyEditedLibraryItemContent(stream.data());
    }
  }
  Row("propSnippetContent")->SetValue(ContentText());
}

// Keeps three things in step: the PNG picture as content, the barcode settings it was made from
// and the extension. Paths that change nothing return before the common save at the end.
void TfrmLibraryOverrides::BarcodeButton(int aButton) {
  const QString item = FModel.CurrentlyEditedLibraryItemId();
  TXqvBuildLibraryOverrideProperties& p = FModel.CurrentlyEditedLibraryItemProperties();
  if (aButton == 0) {
    FModel.SetCurrentlyEditedLibraryItemContent(QByteArray());
    p.SetPropBarcodeData(QString());
  } else if (aButton == 2) {
    // A new editor for this call, released afterwards.
    const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormEditorBarcode>();
    if (!editor) return;
    // Carries the current settings into the editor and is stored afterwards with the new picture,
    // so the barcode can be edited again later.
    QString data = p.GetPropBarcodeData();
    const std::unique_ptr<QBuffer> png = editor->EditBarcodeAndGeneratePNG(data);
    // No picture means no change: content and settings both stay.
    if (!png) return;
    FModel.SetCurrentlyEditedLibraryItemContent(png->data());
    p.SetPropBarcodeData(data);
  } else if (aButton == 1 && XqvLibraryItems) {
    FModel.SetCurrentlyEditedLibraryItemContent(ItemContent(item));
    QString data = XqvLibraryItems->GetItemSourceContentAsText(item);
    // Older projects keep the bar-code settings in the item's meta values.
    if (data.isEmpty() && XqvLibraryItemsMeta) data = XqvLibraryItemsMeta->GetItemMetaStringValue(item, QStringLiteral("barcode"));
    p.SetPropBarcodeData(data);
  } else {
    return;
  }
  // Shared by the three branches, so clearing the barcode also leaves the extension at png.
  p.SetPropExtension(QStringLiteral("png"));
  FModel.SaveProperties();
  Row("propBarcode")->SetValue(ContentText());
}

void TfrmLibraryOverrides::ImageMapButton() {
  const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormImageMapEdit>();
  // Image maps belong to kind 9, the one kind for which kRules shows this row.
  if (!editor || FModel.CurrentlyEditedLibraryItemKind != 9) return;
  QByteArray picture = FModel.CurrentlyEditedLibraryItemContent();
  QBuffer stream(&picture);
  stream.open(QIODevice::ReadOnly);
  TXqvBuildLibraryOverrideProperties& p = FModel.CurrentlyEditedLibraryItemProperties();
  // The picture stays as it is; only the areas change here.
  if (editor->EditImageMap(FModel.HasContent() ? &stream : nullptr, p.GetPropImageMap())) {
    p.SetPropImageMap(editor->GetImageMapText());
    FModel.SaveProperties();
  }
  Row("propImageMap")->SetValue(ContentText());
}

// Like BarcodeButton, but the source number changes as well, so each branch sets equation,
// extension and source before the one save at the end.
void TfrmLibraryOverrides::EquationButton(int aButton) {
  const QString item = FModel.CurrentlyEditedLibraryItemId();
  TXqvBuildLibraryOverrideProperties& p = FModel.CurrentlyEditedLibraryItemProperties();
  if (aButton == 0) {
    FModel.SetCurrentlyEditedLibraryItemContent(QByteArray());
    p.SetPropEquation(QString());
    p.SetPropExtension(QString());
    // Clearing takes the source back to 0 and empties the extension, so nothing of the earlier
    // picture's description remains.
    p.SetPropSource(0);
  } else if (aButton == 2) {
    const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormEquationEditor>();
    if (!editor) return;
    QString data = p.GetPropEquation();
    const std::unique_ptr<QBuffer> png = editor->EditEquationAndGeneratePNG(data);
    if (!png) return;
    FModel.SetCurrentlyEditedLibraryItemContent(png->data());
    p.SetPropEquation(data);
    p.SetPropExtension(QStringLiteral("png"));
    // The new picture is stored in the override itself, which is what source 1 stands for.
    p.SetPropSource(1);
  } else if (aButton == 1 && XqvLibraryItems) {
    FModel.SetCurrentlyEditedLibraryItemContent(ItemContent(item));
    p.SetPropEquation(XqvLibraryItems->GetItemSourceContentAsText(item));
    p.SetPropExtension(XqvLibraryItems->GetItemExtension(item));
    // Reset copies the library item's own source number along with its content, equation and
    // extension.
    p.SetPropSource(XqvLibraryItems->GetItemSource(item));
  } else {
    return;
  }
  FModel.SaveProperties();
  Row("propEquation")->SetValue(QStringLiteral("(%1)").arg(p.GetPropEquation().isEmpty() ? XqvTr("Empty") : XqvTr("Equation")));
}

void RegisterFrameLibraryOverrides(xqv::di::Container& aContainer) {
  // Makes the frame available under its interface, so users of the container need not know the
  // class.
  XqvRegisterFrame<IXqvCliFrameLibraryOverrides, TfrmLibraryOverrides>(aContainer);
}
