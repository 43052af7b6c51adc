#pragma once
// The modifiers of the project analyzer: reporters that change the documents
// while the engine walks them, and have the changed documents stored again.
// - merging library items: the listed items are deleted (before any
//   document is walked) and every reference to them in topics points to the
//   remaining one;
// - applying the default picture settings of a picture or image-map item to
//   every use of it in topics;
// - removing or retargeting hyperlinks at the places the links reporter
//   found (topics and snippets; only changed documents are stored).
// Each is made for one run: create an analyzer, the modifier on it, fill its
// inputs, run Analyze, read the counts, free the modifier, then the
// analyzer. Analyze answering false means the walk stopped on an error;
// documents stored before stay stored.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

#include "Xqv.Cli.Analyzer.h"
#include "u_Cli_Func_EditorHelper.h"

class IXqvCliServiceUtils;
class IXqvServiceDebugLogging;

class TXqvAnalyzerModifierMergeLibItems : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  // The ids merged away (compared without regard to case).
  QStringList ItemListToMerge;
  // The id that remains.
  QString FinalItem;

  void Starting() override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;
  bool DoSaveBack() override { return true; }

 private:
  bool IsMerged(const QString& anId) const;
};

class TXqvAnalyzerModifierApplyDefaultsToLibItems : public TXqvAnalyzerReporter {
 public:
  explicit TXqvAnalyzerModifierApplyDefaultsToLibItems(TXqvAnalyzer* aParent);
  ~TXqvAnalyzerModifierApplyDefaultsToLibItems() override;

  QString ItemId;
  int ItemKind = 0;
  // A null value leaves the property of each use as it is, but for the
  // width and height, which are always set (null: the picture's own size).
  QVariant DefaultPictureAlign;
  QVariant DefaultPictureAltText;
  QVariant DefaultPictureClassNames;
  QVariant DefaultPictureMarginsLeftRight;
  QVariant DefaultPictureMarginsTopBottom;
  QVariant DefaultPicturePadding;
  QVariant DefaultPictureWidth;
  QVariant DefaultPictureHeight;
  int UpdatedItemsCount = 0;

  void Starting() override { UpdatedItemsCount = 0; }
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;
  bool DoSaveBack() override { return true; }

 private:
  int ToInt(const QVariant& aValue, int aDefault) const;
  QString ToStr(const QVariant& aValue) const;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
};

// One change to one hyperlink, at the place the links reporter found it.
struct TXqvUpdateHyperLinkAction {
  std::optional<bool> Remove;
  std::optional<QString> NewCaption;  // carried along, not applied
  std::optional<TXqvHyperlinkKind> NewKind;
  std::optional<QString> NewParam1;
  std::optional<QString> NewParam2;
  std::optional<QString> NewParam3;
  QString TopicOrSnippetId;
  std::optional<int> LinearPos;
  std::optional<int> SelStart;
  std::optional<int> SelLength;
};

class TXqvAnalyzerModifierUpdateHyperlinks : public TXqvAnalyzerReporter {
 public:
  explicit TXqvAnalyzerModifierUpdateHyperlinks(TXqvAnalyzer* aParent);
  ~TXqvAnalyzerModifierUpdateHyperlinks() override;

  int UpdatedTopicsOrSnippetsCount = 0;
  int UpdatedItemsCount = 0;
  // Filled by the caller before the run; applied in list order.
  std::vector<TXqvUpdateHyperLinkAction> UpdateList;

  void Starting() override;
  void ProcessWholeDocument(TCustomRichViewEdit& RVEditor) override;
  void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                bool& doContinue) override;
  bool DoProcessSnippets() override { return true; }
  bool DoSaveBack() override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QStringList FUpdatedTopicsAndSnippets;
};
