/*
 * Fills a grid with one row per link and keeps, beside the visible text, hidden ids, positions and
 * the raw link string that the row's actions read back later. ShowResults writes these cells,
 * while locating, filtering and updating rely on them, so a column has to mean the same on both
 * sides. Retargeting and clearing both end in RunUpdate, which asks for confirmation, turns the
 * selected rows into update actions, runs a private analyzer and then offers a refresh. RunUpdate
 * writes nothing into the grid, so the rows show the old links until that refresh.
 */
#include "Xqv.Cli.Frame.Analyzer.Hyperlinks.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>

#include "Xqv.Cli.Analyzer.Modifiers.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_EditorHelper.h"

// Cells are addressed by the grdLinksCol numbers, so the captions have to stand in the order of
// that enum: "Kind" is 0, "RowTarget" is 10.
TfrmAnalyzerHyperlinks::TfrmAnalyzerHyperlinks(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerHyperlinks"), XqvTr("Hyperlinks"),
                       {XqvTr("Kind"), XqvTr("Caption"), XqvTr("Action"), XqvTr("Extra"), XqvTr("Found in"),
                        XqvTr("Topic ID"), QStringLiteral("SnippetId"), QStringLiteral("LinearPos"),
                        QStringLiteral("SelStart"), QStringLiteral("SelLength"), QStringLiteral("RowTarget")},
                       aParent) {
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  GridView()->FindProxy()->SetSearchColumns({grdLinksColCaption});
  // Everything from the topic id on is working data for the actions; a visible column has to be
  // placed before grdLinksColTopicId or this loop hides it.
  for (int c = grdLinksColTopicId; c < grdLinksColCount; ++c) HideColumn(c);

  actnLocate = AddAction("actnLocate", XqvTr("Locate and select"), [this] {
    LocateFocusedRow(grdLinksColTopicId, grdLinksColSnippetId, grdLinksColLinearPos, grdLinksColSelStart,
                     grdLinksColSelLength, 1);
  });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  // Works by text equality, so it finds rows just because ShowResults puts the same BrokenText
  // into the action column.
  actnFilterBroken = AddAction("actnFilterBroken", XqvTr("Show broken items only"),
                               [this] { FilterEquals(grdLinksColAction, BrokenText()); });
  // The prefix has to be the translated word with which FoundInText starts its "Topic: ..." text;
  // another wording would match no row.
  actnFilterTopics = AddAction("actnFilterTopics", XqvTr("Show topics only"),
                               [this] { FilterBeginsWith(grdLinksColFoundIn, XqvTr("Topic")); });
  actnFilterSnippets = AddAction("actnFilterSnippets", XqvTr("Show snippets only"),
                                 [this] { FilterBeginsWith(grdLinksColFoundIn, XqvTr("Snippet")); });
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  actnUpdateSelected = AddAction("actnUpdateSelected", XqvTr("Update selected items"), nullptr);
  actnUpdate = AddAction("actnUpdate", XqvTr("Update hyperlinks..."), [this] { actnUpdateExecute(); });
  actnClear = AddAction("actnClear", XqvTr("Clear hyperlinks..."), [this] { actnClearExecute(); });
  actnClear->setToolTip(XqvTr("Remove hyperlink status from selected item"));
  AddDropDown(actnFilter, {actnFilterBroken, actnFilterTopics, actnFilterSnippets, actnFilterClear});
  AddDropDown(actnUpdateSelected, {actnUpdate, actnClear});
  PopupMenu()->addAction(actnLocate);
  PopupMenu()->addAction(actnFilter);
  PopupMenu()->addAction(actnUpdateSelected);
  // Going through the action keeps its enabled state in force, so a double click without a
  // selection does nothing.
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocate->isEnabled()) actnLocate->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerHyperlinks::~TfrmAnalyzerHyperlinks() = default;

void TfrmAnalyzerHyperlinks::UpdateActions() {
  const bool any = !SelectedRows().isEmpty();
  // The pointers are null until the constructor has created the actions, and a selection change
  // may call this earlier.
  for (QAction* a : {actnLocate, actnUpdateSelected, actnUpdate, actnClear})
    if (a) a->setEnabled(any);
}

namespace {

// The numbers are TXqvHyperlinkKind values cast to int in ShowResults, so a reordering of that
// enum has to be repeated here. A kind without a case leaves its cell empty.
QString KindText(int aKind) {
  switch (aKind) {
    case 0: return XqvTr("Topic");
    case 1: return XqvTr("Navigation");
    case 2: return XqvTr("Internet/E-Mail");
    case 3: return XqvTr("File");
    default: return {};  // counter links have no entry
  }
}

}  // namespace

// Rebuilds all rows between BeginFill and EndFill. Results are read backwards: with three links,
// row 0 takes aResults[2] and row 2 takes aResults[0].
void TfrmAnalyzerHyperlinks::ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                                         const TXqvFrameAnalyzerHyperlinkOptions& aOptions) {
  actnFilterSnippets->setVisible(aOptions.ShowFilterSnippets);
  actnFilterTopics->setVisible(aOptions.ShowFilterTopics);
  SetColumnShown(grdLinksColFoundIn, aOptions.ShowColumnFoundIn);
  // A lookup may be unset, and calling an empty std::function would throw; the empty caption
  // stands in for its answer.
  const auto caption = [](const TXqvAnalyzerCaptionLookup& aLookup, const QString& anId) {
    return aLookup ? aLookup(anId) : QString();
  };
  static const QRegularExpression mailTo(QStringLiteral("^mailto:.+"));
  const int count = int(aResults.size());
  BeginFill(count);
  for (int row = 0; row < count; ++row) {
    // The first row shows the last link found.
    const TXqvAnalyzerReporterLinkInfo& l = aResults[size_t(count - 1 - row)];
    const TXqvHyperlinkInfo h = XqvEditorHelper ? XqvEditorHelper->GetHyperlinkInfoFromString(l.Info) : TXqvHyperlinkInfo();
    const int kind = int(h.Kind);
    SetCell(row, grdLinksColKind, KindText(kind));
    SetCell(row, grdLinksColCaption, l.Caption);
    // Keeps the unparsed link string, with which actnUpdateExecute later opens the dialog.
    SetCell(row, grdLinksColRowTarget, l.Info);
    // For a topic link the first parameter is an id and is replaced by the topic's caption; an
    // empty answer from the lookup marks the link broken. Other kinds show the parameter as it is,
    // and a topic link without an id stays blank.
    QString action = h.Param1;
    if (!h.Param1.isEmpty() && h.Kind == TXqvHyperlinkKind::xlkTopic) {
      action = caption(aOptions.DoGetTopicCaptionById, h.Param1);
      if (action.isEmpty()) action = BrokenText();
    }
    SetCell(row, grdLinksColAction, action);
    // The second parameter gets a label by kind: "intro" on a topic link becomes "Anchor: intro".
    // On an internet or mail link it is a subject when the first parameter is "mailto:" plus at
    // least one character, otherwise a target.
    QString extra = h.Param2;
    if (!h.Param2.isEmpty()) {
      if (h.Kind == TXqvHyperlinkKind::xlkTopic) extra = XqvTr("Anchor") + QStringLiteral(": ") + h.Param2;
      else if (h.Kind == TXqvHyperlinkKind::xlkInternetMail)
        extra = (mailTo.match(h.Param1).hasMatch() ? XqvTr("Subject") : XqvTr("Target")) + QStringLiteral(": ") + h.Param2;
    }
    SetCell(row, grdLinksColExtra, extra);
    SetCell(row, grdLinksColLinearPos, l.LinearPos);
    SetCell(row, grdLinksColSelStart, l.SelStart);
    SetCell(row, grdLinksColSelLength, l.SelLength);
    // Just one of the two id cells is filled per row; RunUpdate tells topic from snippet by which
    // one has text.
    if (l.ParentKind == amTopics) {
      SetCell(row, grdLinksColFoundIn, FoundInText(amTopics, caption(aOptions.DoGetTopicCaptionById, l.ItemId)));
      SetCell(row, grdLinksColTopicId, l.ItemId);
    } else {
      SetCell(row, grdLinksColFoundIn, FoundInText(amSnippets, caption(aOptions.DoGetSnippetCaptionById, l.ItemId)));
      SetCell(row, grdLinksColSnippetId, l.ItemId);
    }
  }
  EndFill();
}

void TfrmAnalyzerHyperlinks::actnUpdateExecute() {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  // With a single row the dialog starts from that link's values; with several it starts empty, as
  // they share no common value.
  QString text, target, style;
  if (rows.size() == 1) {
    text = Value(rows.first(), grdLinksColCaption).toString();
    target = Value(rows.first(), grdLinksColRowTarget).toString();
  }
  const auto dialog = xqv::di::GlobalContainer().TryResolve<IXqvCliFormHyperlinkEdit>();
  if (!dialog || !dialog->EditHyperlink(false, false, text, target, style)) return;
  const TXqvHyperlinkInfo info = XqvEditorHelper ? XqvEditorHelper->GetHyperlinkInfoFromString(target) : TXqvHyperlinkInfo();
  // The address of a local is enough here, because RunUpdate copies the fields into its actions
  // and finishes before returning.
  RunUpdate(&info);
}

void TfrmAnalyzerHyperlinks::actnClearExecute() {
  if (SelectedRows().isEmpty()) return;
  RunUpdate(nullptr);
}

// A null aTarget means removal, otherwise its kind and parameters go to all usable rows.
void TfrmAnalyzerHyperlinks::RunUpdate(const TXqvHyperlinkInfo* aTarget) {
  const QList<int> rows = SelectedRows();
  // Without the notification service nobody can confirm, so nothing runs; the calls further down
  // rely on this check and use the service directly.
  if (!FSvcUserNotification ||
      FSvcUserNotification->NotifyUser(
          XqvTr("This action will update %1 hyperlinks. It can't be undone. Continue ?").arg(rows.size()),
          mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  TXqvAnalyzer analyzer;
  TXqvAnalyzerModifierUpdateHyperlinks update(&analyzer);
  ForwardProgress(analyzer);
  // Turns a cell that holds no number into -1, so a missing position can't be taken for the valid
  // position 0.
  const auto number = [this](int aRow, int aColumn) {
    bool ok = false;
    const int v = Value(aRow, aColumn).toInt(&ok);
    return ok ? v : -1;
  };
  for (int row : rows) {
    TXqvUpdateHyperLinkAction a;
    const QString topic = Value(row, grdLinksColTopicId).toString();
    const QString snippet = Value(row, grdLinksColSnippetId).toString();
    a.TopicOrSnippetId = !topic.isEmpty() ? topic : snippet;
    // A row with neither id names no place to update and gets no action.
    if (a.TopicOrSnippetId.isEmpty()) continue;
    if (aTarget) {
      a.NewKind = aTarget->Kind;
      a.NewParam1 = aTarget->Param1;
      a.NewParam2 = aTarget->Param2;
      a.NewParam3 = aTarget->Param3;
    } else {
      a.Remove = true;
    }
    a.LinearPos = number(row, grdLinksColLinearPos);
    a.SelStart = number(row, grdLinksColSelStart);
    a.SelLength = number(row, grdLinksColSelLength);
    update.UpdateList.push_back(a);
  }
  bool ok = false;
  // An exception is treated like a false result, so both end in the same error message.
  try {
    ok = analyzer.Analyze();
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    FSvcUserNotification->NotifyUser(XqvTr("An error occurred while analyzing this project"), mtError, {mbOK}, 0);
    return;
  }
  // Comes before the question, so the main window's page is re-read even if the user declines the
  // refresh.
  UpdateCurrentPage();
  if (FSvcUserNotification->NotifyUser(XqvTr("%1 items have been updated in %2 topics/snippets.")
                                               .arg(update.UpdatedItemsCount)
                                               .arg(update.UpdatedTopicsOrSnippetsCount) +
                                           QStringLiteral("\r\n") + XqvTr("Refresh the project analyzer ?"),
                                       mtWarning, {mbYes, mbNo}, 0) == mrYes) {
    // The selection belongs to the rows that the refresh is about to replace.
    GridView()->clearSelection();
    RequestRefresh();
  }
}

void RegisterFrameAnalyzerHyperlinks(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameAnalyzerHyperlinks, TfrmAnalyzerHyperlinks>(aContainer, xqv::di::Lifetime::Transient);
}
