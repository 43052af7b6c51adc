/*
 * Fills a grid with one row per character and narrows it by Unicode category. ShowResults writes
 * the rows and remembers whether the run covered the project, a flag that only the "Find all"
 * action reads later. The filter actions go through FilterCategories, which compares the category
 * column with translated names, so filtering depends on the texts ShowResults put there.
 * UpdateActions follows the selection and the filter criteria.
 */
#include "Xqv.Cli.Frame.Analyzer.Characters.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

TfrmAnalyzerCharacters::TfrmAnalyzerCharacters(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerCharacters"), XqvTr("Characters"),
                       {XqvTr("Character"), XqvTr("Unicode representation"), XqvTr("Unicode category"),
                        XqvTr("Occurrences")},
                       aParent) {
  GridView()->SetMultiSelect(false);
  GridView()->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid's search looks at the character column only, so typing a letter does not also hit
  // category names that contain it.
  GridView()->FindProxy()->SetSearchColumns({grdCharactersColCharacter});
  GridView()->setSortingEnabled(true);
  GridView()->sortByColumn(grdCharactersColCharacter, Qt::AscendingOrder);

  actnFindAll = AddAction("actnFindAll", XqvTr("Find all"), [this] { actnFindAllExecute(); });
  actnFilter = AddAction("actnFilter", XqvTr("Filter"), nullptr);
  // The category list is captured by value because the action runs long after the constructor's
  // temporary list is gone. The names stay untranslated here; FilterCategories translates them
  // when the action runs.
  const auto filter = [this](const char* aName, const char* aCaption, const QStringList& aCategories) {
    return AddAction(aName, XqvTr(aCaption), [this, aCategories] { FilterCategories(aCategories); });
  };
  // These names are compared for equality with the category column, so each must match the
  // analyzer's own wording once translated. A name that is merely close selects no rows.
  actnFilterLetters = filter("actnFilterLetters", "Show letters only",
                             {"Titlecase letter", "Lowercase letter", "Uppercase letter", "Modified letter", "Other letter"});
  actnFilterNumbers = filter("actnFilterNumbers", "Show numbers only", {"Decimal number", "Letter number", "Other number"});
  actnFilterPunctuations = filter("actnFilterPunctuations", "Show punctuation only",
                                  {"Connect punctuation", "Dash punctuation", "Close punctuation", "Final punctuation",
                                   "Initial punctuation", "Other punctuation", "Open punctuation"});
  actnFilterSymbols = filter("actnFilterSymbols", "Show symbols only",
                             {"Currency symbol", "Modifier symbol", "Math symbol", "Other symbol", "Surrogate pair"});
  actnFilterMarks = filter("actnFilterMarks", "Show marks only", {"Combining mark", "Enclosing mark", "Non-spacing mark"});
  actnFilterClear = AddAction("actnFilterClear", XqvTr("Clear filter"), [this] { ClearFilter(); });
  AddDropDown(actnFilter, {actnFilterLetters, actnFilterNumbers, actnFilterPunctuations, actnFilterSymbols,
                           actnFilterMarks, actnFilterClear});
  PopupMenu()->addAction(actnFindAll);
  PopupMenu()->addAction(actnFilter);
  UpdateActions();
}

TfrmAnalyzerCharacters::~TfrmAnalyzerCharacters() = default;

void TfrmAnalyzerCharacters::UpdateActions() {
  if (actnFindAll) actnFindAll->setEnabled(!SelectedRows().isEmpty());
  // "Clear filter" depends on there being criteria, not on how many rows they leave.
  if (actnFilterClear) actnFilterClear->setEnabled(!Filter()->Criteria().isEmpty());
}

// Rows follow the key order of the map; the grid's own sorting decides what is displayed. The
// cells are written between BeginFill and EndFill.
void TfrmAnalyzerCharacters::ShowResults(const QMap<QString, TXqvAnalyzerCharacterInfo>& aResults, bool aIsProjectWide) {
  FisProjectWide = aIsProjectWide;
  BeginFill(int(aResults.size()));
  int row = 0;
  for (auto i = aResults.cbegin(); i != aResults.cend(); ++i, ++row) {
    SetCell(row, grdCharactersColCharacter, i.key());
    SetCell(row, grdCharactersColUniRepresentation, i.value().UnicodeRepresentation);
    SetCell(row, grdCharactersColUniCategory, i.value().UnicodeCategoryAsString);
    SetCell(row, grdCharactersColOccurrences, i.value().Occurrences);
  }
  EndFill();
}

// Replaces the current filter rather than adding to it, since the old criteria are cleared first.
// The changes are bracketed by BeginUpdate and EndUpdate so that they form one update.
void TfrmAnalyzerCharacters::FilterCategories(const QStringList& aCategories) {
  Filter()->BeginUpdate();
  Filter()->Clear();
  // A row has a single category, so the criteria must be joined with OR. "Show numbers only" adds
  // three criteria on the same column, and with AND no row could equal all three.
  Filter()->SetRootOr(true);
  for (const QString& c : aCategories)
    Filter()->Add(grdCharactersColUniCategory, TXqvAnalyzerGridFilter::TOperator::Equal, XqvTr(qPrintable(c)));
  Filter()->SetActive(true);
  Filter()->EndUpdate();
  UpdateActions();
}

// Works on the focused row and does nothing when there is none. If the find-and-replace service
// can't be resolved, the search is skipped but the window still closes.
void TfrmAnalyzerCharacters::actnFindAllExecute() {
  const int row = FocusedRow();
  if (row < 0) return;
  const QString character = Value(row, grdCharactersColCharacter).toString();
  if (const auto find = xqv::di::GlobalContainer().TryResolve<IXqvCliFormFindAndReplace>())
    find->FindAllText(character, FisProjectWide);
  // The find-and-replace window stays in front.
  if (QWidget* window = GetParentForm()) window->close();
}
