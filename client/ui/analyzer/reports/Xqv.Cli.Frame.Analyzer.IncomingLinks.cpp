/*
 * Keeps the links of the whole project in the grid and uses a filter on the hidden target column
 * to show those leading to one topic. ShowResults sets the caption lookup and the filter, then
 * starts a refresh only if the options ask for one. The refresh runs its own analyzer with a links
 * reporter and passes the collected links to Fill. Changing topic without a refresh therefore
 * costs only a new filter.
 */
#include "Xqv.Cli.Frame.Analyzer.IncomingLinks.h"

#include <QAbstractItemView>
#include <QAction>
#include <QToolBar>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Hyperlinks.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_EditorHelper.h"

TfrmAnalyzerIncomingLinks::TfrmAnalyzerIncomingLinks(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerIncomingLinks"), XqvTr("Incoming links"),
                       {XqvTr("Kind"), XqvTr("Caption"), XqvTr("Target topic id"), XqvTr("Extra"), XqvTr("Found in"),
                        XqvTr("Topic ID"), QStringLiteral("SnippetId"), QStringLiteral("LinearPos"),
                        QStringLiteral("SelStart"), QStringLiteral("SelLength"), QStringLiteral("RowTarget")},
                       aParent) {
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  GridView()->FindProxy()->SetSearchColumns({grdLinksColCaption});
  // No popup menu; the author neither sees nor changes the fixed filter.
  GridView()->setContextMenuPolicy(Qt::NoContextMenu);
  HideColumn(grdLinksColKind);
  HideColumn(grdLinksColTargetTopicId);
  // From the topic id on, the columns hold data for locating and stay hidden. Caption, extra and
  // "Found in" are what remains visible.
  for (int c = grdLinksColTopicId; c < grdLinksColCount; ++c) HideColumn(c);

  actnRefresh = AddAction("actnRefresh", XqvTr("Refresh list"), [this] { actnRefreshExecute(); });
  // Reads the place from the hidden cells of the focused row, even when several rows are selected.
  actnLocateAndSelect = AddAction("actnLocateAndSelect", XqvTr("Locate and select"), [this] {
    LocateFocusedRow(grdLinksColTopicId, grdLinksColSnippetId, grdLinksColLinearPos, grdLinksColSelStart,
                     grdLinksColSelLength, 1);
  });
  Toolbar()->addAction(actnRefresh);
  Toolbar()->addAction(actnLocateAndSelect);
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocateAndSelect->isEnabled()) actnLocateAndSelect->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerIncomingLinks::~TfrmAnalyzerIncomingLinks() = default;

void TfrmAnalyzerIncomingLinks::UpdateActions() {
  if (actnLocateAndSelect) actnLocateAndSelect->setEnabled(!SelectedRows().isEmpty());
}

// The order matters: the lookup must be stored before the refresh, because Fill uses it for the
// "Found in" texts. The filter is set first, so the rows of a refresh arrive with the right topic
// already chosen.
void TfrmAnalyzerIncomingLinks::ShowResults(const QString& aTopicId,
                                            const TXqvFrameAnalyzerIncomingLinksOptions& aOptions) {
  FDoGetTopicCaptionById = aOptions.DoGetTopicCaptionById;
  HideColumn(grdLinksColKind);
  HideColumn(grdLinksColTargetTopicId);
  FilterEquals(grdLinksColTargetTopicId, aTopicId);
  if (aOptions.IncomingLinksNeedRefresh) actnRefresh->trigger();
}

// Runs the analysis within this call and fills the grid afterwards. The reporter is given the
// analyzer's address, so the analyzer is declared first and is destroyed last.
void TfrmAnalyzerIncomingLinks::actnRefreshExecute() {
  TXqvAnalyzer analyzer;
  TXqvAnalyzerReporterLinks links(&analyzer);
  ForwardProgress(analyzer);
  try {
    analyzer.Analyze();
  } catch (...) {
    // What the reporter collected is shown all the same.
  }
  Fill(links.Links());
}

void TfrmAnalyzerIncomingLinks::Fill(const std::vector<TXqvAnalyzerReporterLinkInfo>& aLinks) {
  const int count = int(aLinks.size());
  BeginFill(count);
  for (int row = 0; row < count; ++row) {
    // Takes the links from the end: with 4 links, row 0 shows index 3 and row 3 shows index 0.
    const TXqvAnalyzerReporterLinkInfo& l = aLinks[size_t(count - 1 - row)];
    // Without the editor helper the row is still written, from a default link description.
    const TXqvHyperlinkInfo h = XqvEditorHelper ? XqvEditorHelper->GetHyperlinkInfoFromString(l.Info) : TXqvHyperlinkInfo();
    SetCell(row, grdLinksColKind, int(h.Kind));
    SetCell(row, grdLinksColCaption, l.Caption);
    SetCell(row, grdLinksColRowTarget, l.Info);
    // Only a link to a topic gets a target id. Links of other kinds leave it empty, so they do not
    // match the filter for a topic's id.
    SetCell(row, grdLinksColTargetTopicId, h.Kind == TXqvHyperlinkKind::xlkTopic ? h.Param1 : QString());
    SetCell(row, grdLinksColExtra, TfrmAnalyzerHyperlinks::ExtraText(h));
    SetCell(row, grdLinksColLinearPos, l.LinearPos);
    SetCell(row, grdLinksColSelStart, l.SelStart);
    SetCell(row, grdLinksColSelLength, l.SelLength);
    // Names the item that holds the link, not the one it points to. Without a lookup the text is
    // built from an empty caption.
    SetCell(row, grdLinksColFoundIn,
            FoundInText(amTopics, FDoGetTopicCaptionById ? FDoGetTopicCaptionById(l.ItemId) : QString()));
    SetCell(row, grdLinksColTopicId, l.ItemId);
  }
  EndFill();
}
