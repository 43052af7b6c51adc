/*
 * Lists condition markers in a grid whose hidden columns carry the place of each marker.
 * ShowResults parses the place text once and stores its parts per row; actnLocateExecute later
 * reads them back from the focused row, so nothing from the result vector is needed after filling.
 * Locating then takes one of two paths, depending on whether the id belongs to a snippet.
 * Double-clicking a row runs the same action as the command.
 */
#include "Xqv.Cli.Frame.Analyzer.Conditions.h"

#include <QAbstractItemView>
#include <QAction>

#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"

// The labels stand in the order of the grdConditionsCol values, because cells are addressed by
// those numbers. A new column needs its label and its enum value at the same position.
TfrmAnalyzerConditions::TfrmAnalyzerConditions(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerConditions"), XqvTr("Conditions"),
                       {XqvTr("Operation"), XqvTr("Condition"), XqvTr("Used by"), XqvTr("Topic Id"),
                        QStringLiteral("LinearPos"), QStringLiteral("SelStart"), QStringLiteral("SelLength")},
                       aParent) {
  GridView()->SetMultiSelect(false);
  GridView()->setSelectionMode(QAbstractItemView::SingleSelection);
  GridView()->FindProxy()->SetSearchColumns({grdConditionsColOperation});
  // Hides everything from the topic id to the last column, so a column added after the topic id in
  // the enum is hidden too. These cells only serve locating.
  for (int c = grdConditionsColUsedByTopicId; c < grdConditionsColCount; ++c) HideColumn(c);
  // No popup menu on this grid.
  GridView()->setContextMenuPolicy(Qt::NoContextMenu);

  actnLocate = AddAction("actnLocate", XqvTr("Locate and select"), [this] { actnLocateExecute(); });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  // The operations are the markers' own texts, not translated.
  const auto only = [this](const char* aName, const char* anOperation) {
    // The same text makes the caption and the filter value, so what the menu offers and what it
    // filters by can't differ. It is captured by value because the action outlives the
    // constructor.
    const QString op = QLatin1String(anOperation);
    return AddAction(aName, XqvTr("Show only \"%1\"").arg(op), [this, op] { FilterEquals(grdConditionsColOperation, op); });
  };
  actnFilterOnlyIf = only("actnFilterOnlyIf", "IF");
  actnFilterOnlyIfNot = only("actnFilterOnlyIfNot", "IF NOT");
  actnFilterOnlyElse = only("actnFilterOnlyElse", "ELSE");
  actnFilterOnlyEnd = only("actnFilterOnlyEnd", "END");
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  AddDropDown(actnFilter, {actnFilterOnlyIf, actnFilterOnlyIfNot, actnFilterOnlyElse, actnFilterOnlyEnd, actnFilterClear});
  // Going through the action keeps its enabled state in force for double clicks as well.
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocate->isEnabled()) actnLocate->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerConditions::~TfrmAnalyzerConditions() = default;

void TfrmAnalyzerConditions::UpdateActions() {
  if (actnLocate) actnLocate->setEnabled(!SelectedRows().isEmpty());
}

void TfrmAnalyzerConditions::ShowResults(const std::vector<TXqvAnalyzerReporterConditionInfo>& aResults,
                                         const TXqvFrameAnalyzerConditionsOptions& aOptions) {
  SetColumnShown(grdConditionsColUsedByCaption, aOptions.ShowColumnUsedBy);
  const int count = int(aResults.size());
  BeginFill(count);
  for (int row = 0; row < count; ++row) {
    // The results are shown last first. With 3 results, row 0 takes index 2, row 1 index 1 and row
    // 2 index 0.
    const TXqvAnalyzerReporterConditionInfo& c = aResults[size_t(count - 1 - row)];
    // The scheme is not consulted: markers of snippets come as "topic"
    // places of the snippet's id too.
    const TXqvAnalyzerLocation l = XqvAnalyzerParseLocation(c.UsedInTopic);
    // The lookup is optional and may give an empty caption. Only then is the id tried as a
    // snippet, whose caption comes from the library items.
    QString caption = aOptions.DoGetTopicCaptionById ? aOptions.DoGetTopicCaptionById(l.Id) : QString();
    if (caption.isEmpty() && !l.Id.isEmpty() && XqvLibraryItems && XqvLibraryItems->GetItemKind(l.Id) == xlkSnippet)
      caption = FoundInText(amSnippets, XqvLibraryItems->GetItemCaption(l.Id));
    SetCell(row, grdConditionsColOperation, c.Operation);
    SetCell(row, grdConditionsColCondition, c.Condition);
    SetCell(row, grdConditionsColUsedByCaption, caption);
    // A missing id is stored as a null value. It reads back as an empty string, which makes
    // actnLocateExecute stop.
    SetCell(row, grdConditionsColUsedByTopicId, l.Id.isEmpty() ? QVariant() : QVariant(l.Id));
    SetCell(row, grdConditionsColUsedByLinearPos, l.LinearPos);
    SetCell(row, grdConditionsColUsedBySelStart, l.SelStart);
    SetCell(row, grdConditionsColUsedBySelLength, l.SelLength);
  }
  EndFill();
}

// Needs a focused row with an id; otherwise nothing happens. Snippets are handled here and topics
// by LocateFocusedRow.
void TfrmAnalyzerConditions::actnLocateExecute() {
  const int row = FocusedRow();
  if (row < 0) return;
  const QString id = Value(row, grdConditionsColUsedByTopicId).toString();
  if (id.isEmpty()) return;
  // A marker of a snippet opens the snippet's content, as other reports do.
  if (XqvLibraryItems && XqvLibraryItems->GetItemKind(id) == xlkSnippet) {
    // The analyzer window is hidden while the snippet editor is called and shown again when the
    // call returns.
    QWidget* window = GetParentForm();
    if (window) window->hide();
    bool ok = false;
    // Turns a cell into a number, or -1 when it holds none: a stored 0 stays 0, an empty cell
    // becomes -1. Each call sets ok before reading it, so the order in which the arguments below
    // are evaluated does not matter.
    const auto number = [&](int aColumn) {
      const int v = Value(row, aColumn).toInt(&ok);
      return ok ? v : -1;
    };
    if (XqvUI)
      XqvUI->EditSnippetContent(id, number(grdConditionsColUsedBySelStart), number(grdConditionsColUsedBySelLength),
                                number(grdConditionsColUsedByLinearPos));
    if (window) window->show();
    return;
  }
  // The -1 stands in place of a snippet id column, which this grid does not have; snippet rows
  // have already returned above.
  LocateFocusedRow(grdConditionsColUsedByTopicId, -1, grdConditionsColUsedByLinearPos, grdConditionsColUsedBySelStart,
                   grdConditionsColUsedBySelLength, 0);
}
