#pragma once
// Resolves the conditional sections of a document for one build: every
// marker (TXqvRVItemConditional) is applied in document order to a stack of
// open conditions, the runs of items that lie in a hidden branch are
// deleted, and then the markers themselves (a marker alone on its line takes
// the line with it).
//
// Each document part is resolved on its own: the root document and every
// cell of a table that stands in a visible run (a cell sees no condition
// opened around its table, and conditions opened in a cell end with it). A
// table in a hidden run goes with the run, unvisited.
//
// Operations (letter case ignored): "IF" and "IF NOT" open a condition,
// "ELSE IF", "ELSE IF NOT" and "ELSE" switch to the next branch (hidden once
// a branch was taken), "END" closes the innermost condition,
// "RESET_CONDITIONS" closes them all; any other text does nothing but is
// removed with the markers. A condition is a comma-separated list of tags
// (parts kept as written, blanks included) and holds when one part equals a
// tag of the list, letter case ignored; an empty condition never holds.
#include <QString>
#include <QStringList>

#include <vector>

class TCustomRVData;
class TCustomRichViewEdit;

class TXqvConditionalProcessor {
 public:
  // aGeneratorList: the build's tags and the generator's kind (not owned).
  explicit TXqvConditionalProcessor(const QStringList& aGeneratorList);

  // Resolves every marker of the editor's document. The control's undo
  // history is cleared (its steps no longer match the document), its caret
  // goes to the start and, when markers were found, it is formatted again.
  void Process(TCustomRichViewEdit* anEditor);
  // The same on any document part and the tables inside it (no control).
  // True when the part or a cell held a marker.
  bool ProcessData(TCustomRVData& aData);

  // Whether aCondition holds for the list.
  bool Matches(const QString& aCondition) const;

  struct TConditionFrame {
    bool HasMatchedBranch = false;
    bool IsBranchVisible = true;
  };
  struct TDeleteRange {
    int StartIndex = 0;
    int Count = 0;
  };

 private:
  static bool IsVisible(const std::vector<TConditionFrame>& aStack);
  void Apply(const QString& anOperation, const QString& aCondition, std::vector<TConditionFrame>& aStack) const;
  static void RemoveMarkers(TCustomRVData& aData);

  QStringList FGeneratorList;
};
