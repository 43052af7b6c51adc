#pragma once
// The keyword index: a tree of keywords under the project keyword, kept in
// the "keywords" table. Keywords have no sibling order of their own: siblings
// are ordered by caption, and captions are unique among the children of one
// parent (letter case ignored) whenever a keyword is created, renamed or
// moved through TXqvKeywords.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "u_Cli_Func_Base.h"
#include "Xqv.Types.Rtti.h"

class TXqvTreeKeyword;

struct TXqvKeywordsInfo {
  QString Id;
  QString Caption;
  QString ParentId;
  bool operator==(const TXqvKeywordsInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvKeywordsInfoArray = QList<TXqvKeywordsInfo>;

enum TXqvKeywordsAttachMode { xkamAdd = 0, xkamAddFirst = 1, xkamAddChild = 2, xkamAddChildFirst = 3, xkamInsert = 4 };
XQV_RTTI_ENUM(TXqvKeywordsAttachMode, "u_Cli_Func_Keywords.TXqvKeywordsAttachMode", "xkamAdd", "xkamAddFirst", "xkamAddChild",
              "xkamAddChildFirst", "xkamInsert")

class TXqvKeywords : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

  QString CreateKeyword();
  QString SetKeywordCaption(const QString& aKeywordId, const QString& sNewCaption);
  QString GenerateUniqueCaption(const QString& anInitialCaption, const QString& aParentId,
                                const QStringList& aFilteredItems);
  // Refuses (false) to move a keyword under itself or one of its
  // descendants: that would cut the subtree off the index.
  bool MoveKeyword(const QString& aKeywordId, const QString& aReferencedKeywordId, TXqvKeywordsAttachMode oAttachMode);
  bool MoveKeywordLeft(const QString& aKeywordId);
  bool MoveKeywordRight(const QString& aKeywordId);
  bool DeleteKeyword(const QString& aKeywordId);
  void DeleteAllKeywords();

  QString GetProjectKeyword();
  QString GetKeywordCaption(const QString& aKeywordId);
  QString GetKeywordParent(const QString& aKeywordId);
  TXqvKeywordsInfo GetKeywordInfo(const QString& aKeywordId);
  QString GetKeywordByCaption(const QString& aCaption, const QString& aParentId);
  int GetKeywordDirectChildrenCount(const QString& aKeywordId);
  TXqvKeywordsInfoArray GetKeywordDirectChildrenList(const QString& aParentId);
  // -1 when absent or when the parent chain never reaches the tree root.
  int GetKeywordLevel(const QString& aKeywordId);
  QString GetKeywordNext(const QString& aKeywordId);
  QString GetKeywordNextSibbling(const QString& aKeywordId);
  QString GetKeywordPreviousSibbling(const QString& aKeywordId);
  // Every keyword reachable from the project keyword, in pre-order; rows on
  // a broken parent chain are not reached and not listed.
  TXqvKeywordsInfoArray GetKeywordList(bool aIncludingProjectKeyword);

  // Whether aCandidateId is aKeywordId or lies below it.
  bool IsKeywordOrDescendant(const QString& aCandidateId, const QString& aKeywordId);

 private:
  bool LocateKeyword(const QString& aKeywordId);
  QString SiblingStep(const QString& aKeywordId, bool doNext);
};

class TXqvKeywordsEx : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
  // A new tree that the caller owns. Rows whose parent is never reached are
  // left out.
  std::unique_ptr<TXqvTreeKeyword> _ToTree();
};

extern TXqvKeywords* XqvKeywords;
extern TXqvKeywordsEx* XqvKeywordsEx;
