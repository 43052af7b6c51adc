#pragma once
// The reporters of the project analyzer: they collect, while the engine
// walks the project, its hyperlinks and anchors, counts and characters,
// conditional markers, library item uses, keyword uses, and words with the
// misspelled ones, each with the place where it was found. None changes a
// document. The results are valid once the analyzer's run has returned and
// are rebuilt by the next run.
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Analyzer.h"

class TCustomRichView;

class TXqvAnalyzerReporterLinks : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  const std::vector<TXqvAnalyzerReporterLinkInfo>& Anchors() const { return FAnchors; }
  const std::vector<TXqvAnalyzerReporterLinkInfo>& Links() const { return FLinks; }
  void Starting() override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;

 private:
  std::vector<TXqvAnalyzerReporterLinkInfo> FAnchors;
  std::vector<TXqvAnalyzerReporterLinkInfo> FLinks;
};

class TXqvAnalyzerReporterCounter : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  int AnchorCount() const { return FAnchorCount; }
  int CharacterCount_Total() const { return FCharacterCount_Total; }
  // Valid after the run: the total without the space separators.
  int CharacterCount_WithoutSpaces() const { return FCharacterCount_WithoutSpaces; }
  // By character (a base character with its combining marks, or a
  // surrogate pair, is one character).
  const QMap<QString, TXqvAnalyzerCharacterInfo>& CharacterDictionary() const { return FCharacterDictionary; }
  int ConditionsCount() const { return FConditionsCount; }
  int KeywordsCount() const { return FKeywordCount; }
  int LibItemBarcodeCount() const { return FLibItemBarcodeCount; }
  int LibItemCountersCount() const { return FLibItemCounterCount; }
  int LibItemDocumentCount() const { return FLibItemDocumentCount; }
  int LibItemDynamicContentCount() const { return FLibItemDynamicContentCount; }
  int LibItemEquationCount() const { return FLibItemEquationCount; }
  int LibItemHtmlCodeCount() const { return FLibItemHtmlCodeCount; }
  int LibItemImageMapCount() const { return FLibItemImageMapCount; }
  int LibItemMovieCount() const { return FLibItemMovieCount; }
  int LibItemPictureCount() const { return FLibItemPictureCount; }
  int LibItemSnippetCount() const { return FLibItemSnippetCount; }
  int LibItemVariableCount() const { return FLibItemVariableCount; }
  int LinkCount() const { return FLinkCount; }
  int ParagraphCount() const { return FParagraphCount; }

  void Starting() override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;
  void Finished() override;

  // Counts the characters of a text into the dictionary and the total.
  void CountCharacters(const QString& aText);
  // The name of a general category ("Unknown" for a value outside them).
  static QString CategoryName(QChar::Category aCategory);

 private:
  int FAnchorCount = 0;
  int FCharacterCount_Total = 0;
  int FCharacterCount_WithoutSpaces = 0;
  QMap<QString, TXqvAnalyzerCharacterInfo> FCharacterDictionary;
  int FConditionsCount = 0;
  int FKeywordCount = 0;
  int FLibItemBarcodeCount = 0;
  int FLibItemCounterCount = 0;
  int FLibItemDocumentCount = 0;
  int FLibItemDynamicContentCount = 0;
  int FLibItemEquationCount = 0;
  int FLibItemHtmlCodeCount = 0;
  int FLibItemImageMapCount = 0;
  int FLibItemMovieCount = 0;
  int FLibItemPictureCount = 0;
  int FLibItemSnippetCount = 0;
  int FLibItemVariableCount = 0;
  int FLinkCount = 0;
  int FParagraphCount = 0;
};

class TXqvAnalyzerReporterConditions : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  const std::vector<TXqvAnalyzerReporterConditionInfo>& Conditions() const { return FConditions; }
  void Starting() override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;

 private:
  std::vector<TXqvAnalyzerReporterConditionInfo> FConditions;
};

class TXqvAnalyzerReporterLibraryItems : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  // By library item id; ids that name no listed item (deleted items, web
  // addresses of pictures, kinds left out) have a broken entry of their own.
  const QMap<QString, TXqvAnalyzerReporterLibItemInfo>& LibItemList() const { return FLibItemList; }
  // The kinds listed by the next run (empty: every kind).
  void IncludeOnly(const QList<int>& aKindList) { FIncludingOnly = aKindList; }
  void Starting() override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;
  // The caption of a broken entry.
  static QString BrokenCaption();

 private:
  void AddPlace(const QString& aLibItemId, const QString& aPlace);
  QList<int> FIncludingOnly;
  QMap<QString, TXqvAnalyzerReporterLibItemInfo> FLibItemList;
};

class TXqvAnalyzerReporterKeywords : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  const QMap<QString, TXqvAnalyzerReporterKeywordsInfo>& KeywordsList() const { return FKeywordsList; }
  void Starting() override;

 private:
  QMap<QString, TXqvAnalyzerReporterKeywordsInfo> FKeywordsList;
};

// Enumerates the words of a control's document in document order (table
// cells included), split at the control's delimiters inside each text item.
// The offsets are item offsets (a text item's first character is 1).
class TXqvRvDxSpellHelper {
 public:
  using TXqvRvDxSpellHelperOnWordFoundEvent =
      std::function<void(TCustomRVData& RVData, const QString& Word, int ItemNo, int StartOffs, int EndOffs)>;
  TXqvRvDxSpellHelperOnWordFoundEvent FOnWordFound;
  void EnumerateWords(TCustomRichView& aControl);
};

class TXqvAnalyzerReporterWordsAndSpelling : public TXqvAnalyzerReporter {
 public:
  explicit TXqvAnalyzerReporterWordsAndSpelling(TXqvAnalyzer* aParent);
  ~TXqvAnalyzerReporterWordsAndSpelling() override;
  quint32 WordCount() const { return FWordCount; }
  const std::vector<TXqvAnalyzerRvItemSelection>& MisspelledWordList() const { return FMisspelledWordList; }
  void Starting() override;
  void ProcessWholeDocument(TCustomRichViewEdit& RVEditor) override;
  bool DoProcessSnippets() override { return true; }

 private:
  void WordFound(TCustomRVData& RVData, const QString& Word, int ItemNo, int StartOffs, int EndOffs);
  QString FCurrentItemId;
  std::unique_ptr<TXqvRvDxSpellHelper> FXqvRvDxSpellHelper;
  std::vector<TXqvAnalyzerRvItemSelection> FMisspelledWordList;
  TCustomRichViewEdit* FRvEditor = nullptr;
  quint32 FWordCount = 0;
};
