/*
 * Lists library items with their places of use in a grid and acts on the rows the user picks.
 * ShowResults fills the model, where hidden columns keep the item id, the place of use and the
 * positions parsed from it; the actions read these cells back, so no reference to the results is
 * kept. Rows pass from the model through Filter() and then FindProxy() to the grid, so going from
 * a grid index to a model row takes both mappings. Merging and deleting leave the rows as they are
 * and rely on RequestRefresh for a new list. Mouse events on the grid's viewport drive the item
 * preview.
 */
#include "Xqv.Cli.Frame.Analyzer.LibraryItems.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

namespace {

constexpr TXqvDataCtrlGroups kAllControls = 511;
// HoverRow shows no preview for the item with this id.
const QString kRootLibItemId = QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF");

}  // namespace

// The kinds count from 1 and the array from 0, so kind 4 reads kTexts[3], "System variable", while
// 0 and 14 give an empty text. A new kind needs both a new entry at the end and a higher upper
// bound. The entries are translated on the call, not when the static array is set up.
QString TfrmAnalyzerLibraryItems::KindText(int aKind) {
  static const char* const kTexts[] = {"Picture", "Movie", "Document", "System variable", "Variable", "HTML code",
                                       "Snippet", "Folder", "Image map", "Barcode", "Counter", "Equation",
                                       "Dynamic content"};
  return aKind >= 1 && aKind <= 13 ? XqvTr(kTexts[aKind - 1]) : QString();
}

QString TfrmAnalyzerLibraryItems::SourceText(int aSource) {
  switch (aSource) {
    case 1: return XqvTr("Included");
    case 2: return XqvTr("External file");
    case 3: return XqvTr("URL");
    default: return {};
  }
}

// The column titles are matched to the grdLibItemsCol values by position, so the two lists must
// change together. The column titled "Topic Id" is grdLibItemsColUsedByUrl and holds the whole
// place string, not a bare id.
TfrmAnalyzerLibraryItems::TfrmAnalyzerLibraryItems(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerLibraryItems"), XqvTr("Library items"),
                       {XqvTr("Id"), XqvTr("Kind"), XqvTr("Caption"), XqvTr("Source"), XqvTr("Topic Id"),
                        XqvTr("Used by"), QStringLiteral("LinearPos"), QStringLiteral("SelStart"),
                        QStringLiteral("SelLength")},
                       aParent) {
  auto& c = xqv::di::GlobalContainer();
  // Both services are optional: without the hint manager there are no previews, without the
  // logging no warnings, and each use tests the pointer first.
  FSvcHintManager = c.TryResolve<IXqvCliServiceHintManager>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  Toolbar()->setObjectName(QStringLiteral("barLibraryItems"));
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  GridView()->FindProxy()->SetSearchColumns({grdLibItemsColCaption});
  // Without mouse tracking Qt sends move events only while a button is pressed, and that is the
  // case in which eventFilter hides the preview instead of showing one.
  GridView()->setMouseTracking(true);
  GridView()->viewport()->installEventFilter(this);
  for (int col : {int(grdLibItemsColId), int(grdLibItemsColUsedByUrl), int(grdLibItemsColLinearPos),
                  int(grdLibItemsColSelStart), int(grdLibItemsColSelLength)})
    HideColumn(col);

  actnLocate = AddAction("actnLocate", XqvTr("Locate and select"), [this] { actnLocateExecute(); });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  // Both conditions must hold, hence SetRootOr(false): the row isn't a system variable and has no
  // used-by text. ShowResults leaves that cell unset for an unused item, which is what IsNull
  // looks for; writing an empty string there could break the filter. The kind is compared as text,
  // so it has to come from KindText as the cells do.
  actFilterUnused = AddAction("actFilterUnused", XqvTr("Show un-used items only"), [this] {
    Filter()->BeginUpdate();
    Filter()->Clear();
    Filter()->SetRootOr(false);
    Filter()->Add(grdLibItemsColKind, TXqvAnalyzerGridFilter::TOperator::NotEqual, KindText(xlkSystemVariable));
    Filter()->Add(grdLibItemsColUsedByCaption, TXqvAnalyzerGridFilter::TOperator::IsNull, QVariant());
    Filter()->SetActive(true);
    Filter()->EndUpdate();
    UpdateActions();
  });
  // Broken rows are recognised by their caption alone, which ShowResults copies unchanged from the
  // results.
  actnFilterBroken = AddAction("actnFilterBroken", XqvTr("Show broken items only"),
                               [this] { FilterEquals(grdLibItemsColCaption, BrokenText()); });
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  actnSelectSimilar = AddAction("actnSelectSimilar", XqvTr("Select similar items"), [this] { actnSelectSimilarExecute(); });
  actnMerge = AddAction("actnMerge", XqvTr("Merge selected items"), [this] { actnMergeExecute(); });
  actnDelete = AddAction("actnDelete", XqvTr("Delete selected items"), [this] { actnDeleteExecute(); });
  Toolbar()->addAction(actnLocate);
  AddDropDown(actnFilter, {actFilterUnused, actnFilterBroken, actnFilterClear});
  Toolbar()->addSeparator();
  Toolbar()->addAction(actnSelectSimilar);
  Toolbar()->addAction(actnMerge);
  Toolbar()->addSeparator();
  Toolbar()->addAction(actnDelete);
  for (QAction* a : {actnLocate, actnFilter}) PopupMenu()->addAction(a);
  PopupMenu()->addSeparator();
  for (QAction* a : {actnSelectSimilar, actnMerge}) PopupMenu()->addAction(a);
  PopupMenu()->addSeparator();
  PopupMenu()->addAction(actnDelete);
  // A double click goes through the action, so it follows the same enabled state as the button and
  // the menu entry.
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocate->isEnabled()) actnLocate->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerLibraryItems::~TfrmAnalyzerLibraryItems() = default;

// Merging needs two selected rows, the other actions one. The action members start as null, and
// the tests allow a call before the constructor has created them.
void TfrmAnalyzerLibraryItems::UpdateActions() {
  const int selected = int(SelectedRows().size());
  for (QAction* a : {actnLocate, actnSelectSimilar, actnDelete})
    if (a) a->setEnabled(selected > 0);
  if (actnMerge) actnMerge->setEnabled(selected > 1);
}

// Writes one row per place of use and one for an unused item. With FilterOnlyShowTopicId set, only
// places with that id remain, and unused items drop out since they belong to no topic.
void TfrmAnalyzerLibraryItems::ShowResults(const QMap<QString, TXqvAnalyzerReporterLibItemInfo>& aResults,
                                           const TXqvFrameAnalyzerLibraryItemsOptions& aOptions) {
  actnDelete->setVisible(aOptions.ShowAction_Delete);
  actnSelectSimilar->setVisible(aOptions.ShowAction_SelectAndMerge);
  actnMerge->setVisible(aOptions.ShowAction_SelectAndMerge);
  actFilterUnused->setVisible(aOptions.ShowFilter_Unused);
  SetColumnShown(grdLibItemsColUsedByCaption, aOptions.ShowColumnUsedBy);
  const auto caption = [](const TXqvAnalyzerCaptionLookup& aLookup, const QString& anId) {
    return aLookup ? aLookup(anId) : QString();
  };
  // Starts with one row per item and grows as places turn up. Three items with 0, 1 and 3 places
  // begin with 3 rows; the third adds 3 - 1 = 2, which makes 5.
  int count = int(aResults.size());
  BeginFill(count);
  int row = 0;
  const auto item = [&](const QString& aKey, const TXqvAnalyzerReporterLibItemInfo& anInfo) {
    SetCell(row, grdLibItemsColId, aKey);
    SetCell(row, grdLibItemsColKind, KindText(anInfo.Kind));
    SetCell(row, grdLibItemsColCaption, anInfo.Caption);
    SetCell(row, grdLibItemsColSource, SourceText(anInfo.Source));
  };
  for (auto i = aResults.cbegin(); i != aResults.cend(); ++i) {
    const TXqvAnalyzerReporterLibItemInfo& info = i.value();
    if (info.UsedInPlaces.isEmpty()) {
      if (!aOptions.FilterOnlyShowTopicId.isEmpty()) continue;
      item(i.key(), info);
      ++row;
      continue;
    }
    // The item's first place uses the row already counted for it, so only the further ones are
    // added. This keeps count at or above the rows still to be written, even when the topic filter
    // skips some.
    count += int(info.UsedInPlaces.size()) - 1;
    Model()->setRowCount(count);
    for (const QString& place : info.UsedInPlaces) {
      const TXqvAnalyzerLocation l = XqvAnalyzerParseLocation(place);
      if (!aOptions.FilterOnlyShowTopicId.isEmpty() && aOptions.FilterOnlyShowTopicId != l.Id) continue;
      item(i.key(), info);
      SetCell(row, grdLibItemsColUsedByUrl, place);
      QString usedBy;
      if (l.Scheme == QLatin1String("build")) {
        usedBy = XqvTr("Build") + QStringLiteral(": ") + caption(aOptions.DoGetBuildCaptionById, l.Id);
      } else if (l.Scheme == QLatin1String("topic")) {
        usedBy = XqvTr("Topic") + QStringLiteral(": ") + caption(aOptions.DoGetTopicCaptionById, l.Id);
      } else {
        // An unexpected scheme still gets a row, so the use stays visible in the list, but
        // actnLocateExecute won't go there.
        if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QStringLiteral("Unknown protocol: \"%1\"").arg(l.Scheme));
        usedBy = QStringLiteral("UNKNOWN");
      }
      SetCell(row, grdLibItemsColUsedByCaption, usedBy);
      SetCell(row, grdLibItemsColLinearPos, l.LinearPos);
      SetCell(row, grdLibItemsColSelStart, l.SelStart);
      SetCell(row, grdLibItemsColSelLength, l.SelLength);
      ++row;
    }
  }
  // Cuts off the rows that were reserved for places or items the topic filter skipped; without it
  // they would stay as blank rows at the end.
  Model()->setRowCount(row);
  EndFill();
}

// Goes to the place of use in the focused row, however many rows are selected. An unused item has
// no value in the place column, so the method ends there without a message.
void TfrmAnalyzerLibraryItems::actnLocateExecute() {
  const int row = FocusedRow();
  if (row < 0 || !XqvUI) return;
  const QVariant place = Value(row, grdLibItemsColUsedByUrl);
  if (!place.isValid()) return;
  const TXqvAnalyzerLocation l = XqvAnalyzerParseLocation(place.toString());
  // Uses in builds (and snippets, which are not walked for this report)
  // have no place to go to.
  if (l.Scheme != QLatin1String("topic") || l.Id.isEmpty()) return;
  // Takes the most exact position known, where a negative number means there is none. A start of
  // 12 with a length of 5 selects that range; without a selection but with a linear position of 40
  // the cursor goes to 40; with neither, just the topic opens.
  if (l.SelStart >= 0 && l.SelLength >= 0) XqvUI->SetCurrentTopicAndSelect(l.Id, l.SelStart, l.SelLength);
  else if (l.LinearPos >= 0) XqvUI->SetCurrentTopicAndPlaceCursor(l.Id, l.LinearPos);
  else XqvUI->SetCurrentTopic(l.Id);
}

// Callers must have tested FSvcUserNotification, as it is used here without a check. Nothing is
// returned: after a No the calling action carries on with the unsaved project.
void TfrmAnalyzerLibraryItems::AskToSave() {
  if (!XqvProjects || !XqvProjects->GetProjectModified()) return;
  if (FSvcUserNotification->NotifyUser(XqvTr("The project needs to be saved first. Save the project now ?"),
                                       mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  if (QAction* save = XqvUiShared() ? XqvUiShared()->Action(QStringLiteral("actnSave")) : nullptr) save->trigger();
}

// Collects the ids of the items that match the focused one, then selects every row in the filtered
// list that carries one of them. Rows hidden by the filter stay unselected.
void TfrmAnalyzerLibraryItems::actnSelectSimilarExecute() {
  if (!FSvcUserNotification || !XqvLibraryItems) return;
  const int focused = FocusedRow();
  if (focused < 0) {
    FSvcUserNotification->NotifyUser(XqvTr("No item selected. Select at least one item."), mtError, {mbOK}, 0);
    return;
  }
  AskToSave();
  const QString id = Value(focused, grdLibItemsColId).toString();
  if (id.isEmpty()) {
    FSvcUserNotification->NotifyUser(XqvTr("An error occurred while getting information about this item."), mtError,
                                     {mbOK}, 0);
    return;
  }
  QStringList similar;
  {
    TXqvDataControlsSuspended suspended(kAllControls);
    const int kind = XqvLibraryItems->GetItemKind(id);
    const int source = XqvLibraryItems->GetItemSource(id);
    const QString link = XqvLibraryItems->GetItemUrlLink(id);
    const QString file = XqvLibraryItems->GetItemUrlFile(id);
    const QString extension = XqvLibraryItems->GetItemExtension(id);
    const TXqvLibraryItemsInfoArray items = XqvLibraryItems->GetItemList({kind});
    // Items from a file or URL count as similar when source, extension, kind and the file or link
    // itself agree; their content isn't compared. Items from other sources are compared by
    // content.
    if (source == xlsFile || source == xlsUrl) {
      for (const auto& i : items) {
        if (XqvLibraryItems->GetItemSource(i.Id) != source || XqvLibraryItems->GetItemExtension(i.Id) != extension ||
            XqvLibraryItems->GetItemKind(i.Id) != kind)
          continue;
        const QString where = source == xlsFile ? XqvLibraryItems->GetItemUrlFile(i.Id)
                                                        : XqvLibraryItems->GetItemUrlLink(i.Id);
        if (where == (source == xlsFile ? file : link)) similar << i.Id;
      }
    } else {
      for (const auto& i : XqvLibraryItems->GetItemsWithSameContent(id, {id})) similar << i.Id;
    }
    // The focused item belongs to its own group, so the result is never empty and its rows are
    // selected again after clearSelection.
    if (!similar.contains(id, Qt::CaseInsensitive)) similar << id;
  }
  // Kept as an index of the filter model, the source of FindProxy(), because selecting rows below
  // can move the focus.
  const QModelIndex focusedIndex = GridView()->FocusedSourceIndex();
  GridView()->clearSelection();
  // Walks the rows of the filter model. Its indexes go to SelectSourceIndex as they are, but the
  // id has to be read by the row number of the underlying model, hence mapToSource.
  for (int r = Filter()->rowCount() - 1; r >= 0; --r) {
    const int row = Filter()->mapToSource(Filter()->index(r, 0)).row();
    if (similar.contains(Value(row, grdLibItemsColId).toString(), Qt::CaseInsensitive))
      GridView()->SelectSourceIndex(Filter()->index(r, 0));
  }
  // NoUpdate moves the current index back without touching the selection just made.
  if (focusedIndex.isValid())
    GridView()->selectionModel()->setCurrentIndex(GridView()->FindProxy()->mapFromSource(focusedIndex),
                                                  QItemSelectionModel::NoUpdate);
  // The number counts items, not rows: an item used in three places is counted once but has three
  // rows selected.
  FSvcUserNotification->NotifyUser(XqvTr("%1 similar items have been found and selected.").arg(similar.size()),
                                   mtInformation, {mbOK}, 0);
}

// Checks the selection, then leaves the merging to the dialog.
void TfrmAnalyzerLibraryItems::actnMergeExecute() {
  if (!FSvcUserNotification) return;
  const QList<int> rows = SelectedRows();
  if (rows.size() < 2) {
    FSvcUserNotification->NotifyUser(XqvTr("Not enough items selected. Select at least two items."), mtError, {mbOK}, 0);
    return;
  }
  AskToSave();
  int answer = mrCancel;
  {
    TXqvDataControlsSuspended suspended(kAllControls);
    // The first row sets the kind that the others must share. Its number is fetched as well,
    // because the cell holds only the translated text.
    const QString kind = Value(rows.first(), grdLibItemsColKind).toString();
    const int kindNo = XqvLibraryItems ? XqvLibraryItems->GetItemKind(Value(rows.first(), grdLibItemsColId).toString()) : 0;
    QStringList ids;
    bool mixed = false;
    for (int row : rows) {
      if (Value(row, grdLibItemsColKind).toString() != kind) {
        mixed = true;
        break;
      }
      const QString id = Value(row, grdLibItemsColId).toString();
      if (!id.isEmpty()) ids << id;
    }
    if (mixed) {
      FSvcUserNotification->NotifyUser(
          XqvTr("Only items of the same kind can be merged. Please select items of the same kind only."), mtError,
          {mbOK}, 0);
      return;
    }
    // One test is enough here, since the loop above has shown that all the rows have the same
    // kind.
    if (kindNo == xlkSystemVariable) {
      FSvcUserNotification->NotifyUser(
          XqvTr("System variables can't be merged. Please select other library items to merge."), mtError, {mbOK}, 0);
      return;
    }
    const auto merge = xqv::di::GlobalContainer().TryResolve<IXqvCliFormAnalyzerMerge>();
    if (!merge) return;
    // The dialog is resolved by its merge interface, so the form side needed to place it over the
    // analyzer window is reached by a cast, and skipped if it has none.
    if (auto* form = dynamic_cast<IXqvForm*>(merge.get())) form->SetPopupParent(GetParentForm());
    answer = merge->MergeLibraryItems(ids);
  }
  // Runs after the block above has ended, so the data controls are no longer suspended when the
  // refresh starts.
  if (answer == mrOk) RequestRefresh();
}

// Deletes by item although the selection is made of rows, and reports the outcome as counts before
// offering a refresh.
void TfrmAnalyzerLibraryItems::actnDeleteExecute() {
  if (!FSvcUserNotification || !XqvLibraryItems) return;
  if (FSvcUserNotification->NotifyUser(
          XqvTr("Are you sure you want to delete the selected library items ? This action can't be undone."),
          mtConfirmation, {mbYes, mbNo}, 0) == mrNo)
    return;
  int deleted = 0, duplicates = 0, failed = 0;
  {
    TXqvDataControlsSuspended suspended(kAllControls);
    // Ids already deleted. With an item selected in all of its three rows, the first row deletes
    // it and the other two count as duplicates, giving 1 deleted and 2 ignored, rather than two
    // failed attempts.
    QStringList done;
    for (int row : SelectedRows()) {
      const QString id = Value(row, grdLibItemsColId).toString();
      if (id.isEmpty()) continue;
      if (done.contains(id, Qt::CaseInsensitive)) {
        ++duplicates;
      } else if (XqvLibraryItems->DeleteItem(id)) {
        ++deleted;
        done << id;
      } else {
        ++failed;
      }
    }
  }
  QString text = XqvTr("%1 library items were deleted (%2 duplicate instances were ignored).").arg(deleted).arg(duplicates);
  if (failed > 0)
    text += QStringLiteral("\r\n") +
            XqvTr("%1 library items couldn't be deleted. Some items such as the system variables are read-only.").arg(failed);
  text += QStringLiteral("\r\n") + XqvTr("Refresh the project analyzer ?");
  if (FSvcUserNotification->NotifyUser(text, mtWarning, {mbYes, mbNo}, 0) == mrYes) RequestRefresh();
}

// aRow is a row of the underlying model, not of the grid, and aRowRect is in viewport coordinates.
void TfrmAnalyzerLibraryItems::HoverRow(int aRow, const QRect& aRowRect) {
  // The mouse sends many moves within one row; only a change of row reaches the hint manager.
  if (aRow == FCurrentLibItemHoverNode) return;
  FCurrentLibItemHoverNode = aRow;
  if (!FSvcHintManager) return;
  const QString id = aRow < 0 ? QString() : Value(aRow, grdLibItemsColId).toString();
  TXqvLibraryItemsCacheInfo* cached = id.isEmpty() || id == kRootLibItemId || !XqvLibraryItemsCache
                                          ? nullptr
                                          : XqvLibraryItemsCache->GetItemFromCache(id);
  // No row, the root item, an item that isn't in the cache and a folder all end here, and the
  // preview of the previous row is taken down.
  if (!cached || cached->Kind() == xlkFolder) {
    FSvcHintManager->Hide();
    return;
  }
  QWidget* site = GridView()->viewport();
  // The hint manager gets both the grid area and the row in screen coordinates, hence the two
  // mapToGlobal calls.
  FSvcHintManager->ShowLibrayItemPreview(cached->Id(), cached->Kind(), cached->Source(), cached->HintTitle(),
                                         cached->HintDescription(),
                                         QRect(site->mapToGlobal(QPoint(0, 0)), site->size()),
                                         QRect(site->mapToGlobal(aRowRect.topLeft()), aRowRect.size()));
}

bool TfrmAnalyzerLibraryItems::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (aWatched == GridView()->viewport()) {
    if (anEvent->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(anEvent);
      // The grid is read-only and starts no drag; a pressed button (a
      // selection being drawn) hides the preview.
      if (m->buttons() != Qt::NoButton) {
        if (FSvcHintManager) FSvcHintManager->Hide();
      } else {
        // The cell under the mouse is widened to the whole width of the viewport, so the preview
        // is placed by the row and doesn't depend on the column.
        const QModelIndex at = GridView()->indexAt(m->position().toPoint());
        QRect rect = GridView()->visualRect(at);
        rect.setLeft(0);
        rect.setWidth(GridView()->viewport()->width());
        const QModelIndex source = at.isValid() ? GridView()->FindProxy()->mapToSource(at) : QModelIndex();
        // The second of the two mappings, from the filter to the model. Empty space below the last
        // row gives -1, which hides the preview.
        HoverRow(source.isValid() ? Filter()->mapToSource(source).row() : -1, rect);
      }
    } else if (anEvent->type() == QEvent::Leave) {
      if (FSvcHintManager) FSvcHintManager->Hide();
      // Forgetting the row lets the preview come up again when the mouse returns to the same one.
      FCurrentLibItemHoverNode = -1;
    }
  }
  // Events are only watched here and still go on to the base class.
  return TfrmAnalyzerBase::eventFilter(aWatched, anEvent);
}

// The preview is shown by the hint manager rather than by this window, so it is hidden explicitly
// along with the window.
void TfrmAnalyzerLibraryItems::OnParentFormHide() {
  if (FSvcHintManager) FSvcHintManager->Hide();
  FCurrentLibItemHoverNode = -1;
  TfrmAnalyzerBase::OnParentFormHide();
}
