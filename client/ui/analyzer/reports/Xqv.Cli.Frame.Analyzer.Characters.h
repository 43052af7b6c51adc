#pragma once
// The characters report: every distinct character of the analysed text
// with its code units, Unicode category and number of occurrences; filters
// by category family; "Find all" hands the character to the find-and-replace
// window (the whole project from the project analyzer, the current document
// from the topic analyzer) and closes the analyzer window. A new frame per
// resolution.
#include <QMap>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class TfrmAnalyzerCharacters : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerCharacters {
 public:
  explicit TfrmAnalyzerCharacters(QWidget* aParent = nullptr);
  ~TfrmAnalyzerCharacters() override;

  void ShowResults(const QMap<QString, TXqvAnalyzerCharacterInfo>& aResults, bool aIsProjectWide) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int { grdCharactersColCharacter, grdCharactersColUniRepresentation, grdCharactersColUniCategory,
               grdCharactersColOccurrences, grdCharactersColCount };

  QAction* actnFindAll = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnFilterLetters = nullptr;
  QAction* actnFilterNumbers = nullptr;
  QAction* actnFilterPunctuations = nullptr;
  QAction* actnFilterSymbols = nullptr;
  QAction* actnFilterMarks = nullptr;
  QAction* actnFilterClear = nullptr;

  void actnFindAllExecute();

 protected:
  void UpdateActions() override;

 private:
  // Keeps the rows of any of the categories.
  void FilterCategories(const QStringList& aCategories);
  bool FisProjectWide = false;
};
