/*
 * Shows misspelled words in a grid and leads from a word to its place, to the dictionary or to the
 * spelling options. ShowResults writes the id of the topic or of the snippet into a column of its
 * own, and actnLocateExecute tells the two cases apart by which of them is filled. Steps that open
 * another window from here hide the analyzer's form first and bring it back afterwards, also when
 * an exception passes through.
 */
#include "Xqv.Cli.Frame.Analyzer.Spelling.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Spelling.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_UI.h"

// The titles follow the order of the grdSpellingCol values. The loop below hides everything from
// grdSpellingColTopicId on, so a new visible column has to come before that one.
TfrmAnalyzerSpelling::TfrmAnalyzerSpelling(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerSpelling"), XqvTr("Spelling"),
                       {XqvTr("Misspelled word"), XqvTr("Found in"), XqvTr("Topic ID"), QStringLiteral("SnippetId"),
                        QStringLiteral("SelStart"), QStringLiteral("SelLength")},
                       aParent) {
  Toolbar()->setObjectName(QStringLiteral("barSpelling"));
  GridView()->SetMultiSelect(true);
  GridView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Typing searches the words (the hidden columns would find nothing).
  GridView()->FindProxy()->SetSearchColumns({grdSpellingColMisspelledWord});
  for (int c = grdSpellingColTopicId; c < grdSpellingColCount; ++c) HideColumn(c);
  // The grid offers no popup menu.
  GridView()->setContextMenuPolicy(Qt::NoContextMenu);

  actnLocate = AddAction("actnLocate", XqvTr("Locate and select"), [this] { actnLocateExecute(); });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  // This filter and the next compare the start of the found-in text, so they depend on FoundInText
  // beginning with the same translated word.
  actnFilterTopics = AddAction("actnFilterTopics", XqvTr("Show topics only"),
                               [this] { FilterBeginsWith(grdSpellingColFoundIn, XqvTr("Topic")); });
  actnFilterSnippets = AddAction("actnFilterSnippets", XqvTr("Show snippets only"),
                                 [this] { FilterBeginsWith(grdSpellingColFoundIn, XqvTr("Snippet")); });
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  actnAddToDictionary = AddAction("actnAddToDictionary", XqvTr("Add to Dictionary"), [this] { actnAddToDictionaryExecute(); });
  actnSpellingOptions = AddAction("actnSpellingOptions", XqvTr("Spelling options..."), [this] { actnSpellingOptionsExecute(); });
  Toolbar()->addAction(actnLocate);
  FFilterButton = AddDropDown(actnFilter, {actnFilterTopics, actnFilterSnippets, actnFilterClear});
  Toolbar()->addSeparator();
  Toolbar()->addAction(actnAddToDictionary);
  Toolbar()->addAction(actnSpellingOptions);
  for (QAction* a : {actnLocate, actnFilter, actnAddToDictionary, actnSpellingOptions}) PopupMenu()->addAction(a);
  connect(GridView(), &QAbstractItemView::doubleClicked, this, [this] {
    if (actnLocate->isEnabled()) actnLocate->trigger();
  });
  UpdateActions();
}

TfrmAnalyzerSpelling::~TfrmAnalyzerSpelling() = default;

// Clearing is offered only while the filter has criteria. The null tests allow a call before the
// constructor has created the actions.
void TfrmAnalyzerSpelling::UpdateActions() {
  const bool any = !SelectedRows().isEmpty();
  if (actnLocate) actnLocate->setEnabled(any);
  if (actnAddToDictionary) actnAddToDictionary->setEnabled(any);
  if (actnFilterClear) actnFilterClear->setEnabled(!Filter()->Criteria().isEmpty());
}

void TfrmAnalyzerSpelling::ShowResults(const std::vector<TXqvAnalyzerRvItemSelection>& aResults,
                                       const TXqvFrameAnalyzerSpellingOptions& aOptions) {
  XqvAnalyzerShowBarItem(Toolbar(), FFilterButton, aOptions.ShowFilters);
  SetColumnShown(grdSpellingColFoundIn, aOptions.ShowColumnFoundIn);
  BeginFill(int(aResults.size()));
  for (int row = 0; row < int(aResults.size()); ++row) {
    const TXqvAnalyzerRvItemSelection& w = aResults[size_t(row)];
    SetCell(row, grdSpellingColMisspelledWord, w.MisspelledWord);
    SetCell(row, grdSpellingColSelectionStart, w.SelectionStart);
    SetCell(row, grdSpellingColSelectionLength, w.SelectionLength);
    const bool topic = w.Kind == amTopics;
    // The caption lookup may be unset; the found-in text is then built with an empty caption.
    const TXqvAnalyzerCaptionLookup& lookup = topic ? aOptions.DoGetTopicCaptionById : aOptions.DoGetSnippetCaptionById;
    SetCell(row, grdSpellingColFoundIn, FoundInText(w.Kind, lookup ? lookup(w.ItemId) : QString()));
    // Fills just one of the two id columns. For a word in a snippet the topic column stays unset,
    // reads back as an empty string and sends actnLocateExecute on to the snippet.
    SetCell(row, topic ? grdSpellingColTopicId : grdSpellingColSnippetId, w.ItemId);
  }
  EndFill();
}

void TfrmAnalyzerSpelling::actnLocateExecute() {
  const int row = FocusedRow();
  if (row < 0 || !XqvUI) return;
  // A cell without a usable number gives -1 rather than the 0 of a plain toInt(), which would look
  // like a real position at the start of the text.
  const auto number = [&](int aColumn) {
    bool ok = false;
    const int v = Value(row, aColumn).toInt(&ok);
    return ok ? v : -1;
  };
  const int start = number(grdSpellingColSelectionStart), length = number(grdSpellingColSelectionLength);
  const QString topic = Value(row, grdSpellingColTopicId).toString();
  if (!topic.isEmpty()) {
    XqvUI->SetCurrentTopicAndSelect(topic, start, length);
    return;
  }
  const QString snippet = Value(row, grdSpellingColSnippetId).toString();
  if (snippet.isEmpty()) return;
  // The form is hidden while the snippet is being edited. The catch block shows it again before
  // passing the exception on, as the user would otherwise be left without the window.
  QWidget* window = GetParentForm();
  if (window) window->hide();
  try {
    XqvUI->EditSnippetContent(snippet, start, length, -1);
  } catch (...) {
    if (window) window->show();
    throw;
  }
  if (window) window->show();
}

void TfrmAnalyzerSpelling::actnAddToDictionaryExecute() {
  const int row = FocusedRow();
  if (row < 0) return;
  const QVariant word = Value(row, grdSpellingColMisspelledWord);
  // An unset cell holds an invalid QVariant, not a string, and adds nothing to the dictionary.
  if (word.typeId() != QMetaType::QString) return;
  if (XqvDictionaries && XqvDictionaries->_SpellChecker()) XqvDictionaries->_SpellChecker()->AddWord(word.toString());
}

void TfrmAnalyzerSpelling::actnSpellingOptionsExecute() {
  QWidget* window = GetParentForm();
  if (window) window->hide();
  // Used on both the normal and the exception path. The form is shown before the tab change is
  // requested, and the request is skipped if the form doesn't handle such requests.
  const auto back = [&] {
    if (window) window->show();
    if (auto* tabs = ParentFormAs<IXqvFormHandlesTabChangeRequests>()) tabs->HandleTabChangeRequest(3);
  };
  try {
    // trigger() runs directly connected slots before it returns, so a modal options dialog has
    // been closed by the time back() is called.
    if (QAction* a = XqvUiShared() ? XqvUiShared()->Action(QStringLiteral("actnSpellOptions")) : nullptr) a->trigger();
  } catch (...) {
    back();
    throw;
  }
  back();
}
