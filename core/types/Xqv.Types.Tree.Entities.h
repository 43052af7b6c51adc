#pragma once
// The tree model for the three hierarchies of a project: topics, keywords
// and library items, each built from a flat list of rows.
#include <QList>
#include <QString>

#include <any>

#include "Xqv.Svr.Remoting.Types.h"
#include "Xqv.Types.SPModel.h"
#include "Xqv.Types.Tree.h"

inline const QString XQV_PROJECT_TOPIC_ID = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
inline const QString XQV_PROJECT_KEYWORD_ID = QStringLiteral("C674637898DE49E3BB4167F6BFCE2FEB");
inline const QString XQV_ROOT_LIBRARY_ITEM_ID = QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF");

class TXqvTreeNodeTopicData : public TXqvTreeCustomData {
 public:
  QString FCaption;
  qint32 FIconIndex = 0;
  qint32 FOrder = 0;
};

class TXqvTreeNodeKeywordData : public TXqvTreeCustomData {
 public:
  QString FCaption;
};

class TXqvTreeNodeLibraryItemData : public TXqvTreeCustomData {
 public:
  QString FCaption;
  QString FExtension;
  QString FUrlLink;
  QString FUrlFile;
  qint32 FKind = 0;
  qint32 FSource = 0;
};

class TXqvTreeTopic : public TXqvCustomTree<TXqvTreeNodeTopicData> {
 public:
  TXqvTreeTopic();
  void From_XqvSPModelTopicArray(const QList<TXqvSPModelTopic>& AEntries, bool doIncludeProjectItem);
  // AEntries must hold an AXqvProjectTocEntry.
  void From_SXqvProjectTocEntry(const std::any& AEntries, bool doIncludeProjectItem);
};

class TXqvTreeKeyword : public TXqvCustomTree<TXqvTreeNodeKeywordData> {
 public:
  TXqvTreeKeyword();
  void From_XqvSPModelKeywordArray(const QList<TXqvSPModelKeyword>& AEntries, bool doIncludeProjectItem);
};

class TXqvTreeLibraryItem : public TXqvCustomTree<TXqvTreeNodeLibraryItemData> {
 public:
  TXqvTreeLibraryItem();
  void From_XqvSPModelLibraryItemArray(const QList<TXqvSPModelLibraryItem>& AEntries,
                                       bool doIncludeProjectItem);
};

// Caption order of keywords and library items: code by code after mapping
// a-z to A-Z; a prefix sorts before the longer caption.
int XqvCompareTreeCaptions(const QString& A, const QString& B);
