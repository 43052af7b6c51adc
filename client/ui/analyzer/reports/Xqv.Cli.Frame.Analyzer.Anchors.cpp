/*
 * Fills a grid with one row per anchor and stores hidden ids and a position, from which the locate
 * action finds the place again. ShowResults writes the rows; the filters then work on the "Found
 * in" text it produced. UpdateActions keeps the actions in step with the selection and the filter
 * criteria.
 */
#include "Xqv.Cli.Frame.Analyzer.Anchors.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.SysUtils.h"

// The captions follow the order of the grdAnchorsCol numbers, by which cells are written and read.
TfrmAnalyzerAnchors::TfrmAnalyzerAnchors(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerAnchors"), XqvTr("Anchors"),
                       {XqvTr("Name"), XqvTr("Found in"), XqvTr("Topic ID"), QStringLiteral("SnippetId"),
                        QStringLiteral("LinearPos")},
                       aParent) {
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  GridView()->FindProxy()->SetSearchColumns({grdAnchorsColName});
  for (int c = grdAnchorsColTopicId; c < grdAnchorsColCount; ++c) HideColumn(c);

  actnLocate = AddAction("actnLocate", XqvTr("Locate"), [this] {
    // An anchor has a position but no selected range, hence -1 for both selection columns; 0 is
    // the gallery's anchors entry.
    LocateFocusedRow(grdAnchorsColTopicId, grdAnchorsColSnippetId, grdAnchorsColLinearPos, -1, -1, 0);
  });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  actnFilterTopics = AddAction("actnFilterTopics", XqvTr("Show topics only"),
                               [this] { FilterBeginsWith(grdAnchorsColFoundIn, XqvTr("Topic")); });
  ActnFilterSnippets = AddAction("ActnFilterSnippets", XqvTr("Show snippets only"),
                                 [this] { FilterBeginsWith(grdAnchorsColFoundIn, XqvTr("Snippet")); });
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  FFilterButton = AddDropDown(actnFilter, {actnFilterTopics, ActnFilterSnippets, actnFilterClear});
  PopupMenu()->addAction(actnLocate);
  PopupMenu()->addAction(actnFilter);
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocate->isEnabled()) actnLocate->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerAnchors::~TfrmAnalyzerAnchors() = default;

// The null checks cover calls made before the constructor has created the actions. Clearing
// depends on existing criteria, not on selected rows.
void TfrmAnalyzerAnchors::UpdateActions() {
  if (actnLocate) actnLocate->setEnabled(!SelectedRows().isEmpty());
  if (actnFilterClear) actnFilterClear->setEnabled(!Filter()->Criteria().isEmpty());
}

void TfrmAnalyzerAnchors::ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                                      const TXqvFrameAnalyzerAnchorsOptions& aOptions) {
  // Hides or shows the filter button as a whole, unlike the hyperlinks report, which hides single
  // filter entries.
  XqvAnalyzerShowBarItem(Toolbar(), FFilterButton, aOptions.ShowFilters);
  SetColumnShown(grdAnchorsColFoundIn, aOptions.ShowColumnFoundIn);
  const int count = int(aResults.size());
  BeginFill(count);
  for (int row = 0; row < count; ++row) {
    // The first row shows the last anchor found.
    const TXqvAnalyzerReporterLinkInfo& a = aResults[size_t(count - 1 - row)];
    SetCell(row, grdAnchorsColName, a.Caption);
    SetCell(row, grdAnchorsColLinearPos, a.LinearPos);
    // Decides both the caption lookup and the id column, so the two always agree; a parent other
    // than amTopics is handled as a snippet.
    const bool topic = a.ParentKind == amTopics;
    const TXqvAnalyzerCaptionLookup& lookup = topic ? aOptions.DoGetTopicCaptionById : aOptions.DoGetSnippetCaptionById;
    SetCell(row, grdAnchorsColFoundIn, FoundInText(a.ParentKind, lookup ? lookup(a.ItemId) : QString()));
    SetCell(row, topic ? grdAnchorsColTopicId : grdAnchorsColSnippetId, a.ItemId);
  }
  EndFill();
}
