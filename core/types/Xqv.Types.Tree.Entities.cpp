#include "Xqv.Types.Tree.Entities.h"

#include <QHash>

namespace {

// The build shared by the four row kinds: Row gives id and parent id, Fill
// copies the payload fields.
template <class Tree, class Row, class IdOf, class ParentOf, class Fill, class Compare>
void BuildTree(Tree& aTree, const QString& aEntityRootId, const QList<Row>& aRows, bool doIncludeProjectItem,
               IdOf aIdOf, ParentOf aParentOf, Fill aFill, Compare aCompare) {
  using Node = typename Tree::Node;
  Node* root = aTree.Root();
  root->Clear();
  QHash<QString, Node*> nodes;
  nodes.reserve(aRows.size());
  root->Data()->SetId(doIncludeProjectItem ? XQV_TREE_ROOT_ID : aEntityRootId);
  for (const Row& row : aRows) {
    const QString id = aIdOf(row);
    Node* node;
    if (id != aEntityRootId || doIncludeProjectItem) {
      node = root->AddChild();
      node->Data()->SetId(id);
    } else {
      node = root;
    }
    aFill(*node->Data(), row);
    if (nodes.contains(node->Data()->Id()))
      throw EListError(QStringLiteral("Duplicates not allowed: \"%s\""), {node->Data()->Id()});
    nodes.insert(node->Data()->Id(), node);
  }
  for (const Row& row : aRows) {
    const QString id = aIdOf(row);
    Node* node = nodes.value(id, nullptr);
    if (!node) throw Exception(QStringLiteral("Internal error: node doesn't exist in list"));
    QString parentId = aParentOf(row);
    if (parentId.isEmpty()) parentId = aEntityRootId;
    if (id == aEntityRootId || parentId == XQV_TREE_ROOT_ID) continue;
    Node* parent = nodes.value(parentId, nullptr);
    if (!parent) throw Exception(QStringLiteral("Parent node doesn't exist in list"));
    node->MoveTo(parent, namAddChild);
  }
  root->CustomSort(aCompare, true);
}

template <class Node>
int CompareByCaption(Node* a, Node* b) {
  return XqvCompareTreeCaptions(a->Data()->FCaption, b->Data()->FCaption);
}

template <class Node>
int CompareByOrder(Node* a, Node* b) {
  const qint32 x = a->Data()->FOrder, y = b->Data()->FOrder;
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int XqvCompareTreeCaptions(const QString& A, const QString& B) {
  const qsizetype n = qMin(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

TXqvTreeTopic::TXqvTreeTopic() { Root()->Data()->SetId(XQV_PROJECT_TOPIC_ID); }
TXqvTreeKeyword::TXqvTreeKeyword() { Root()->Data()->SetId(XQV_PROJECT_KEYWORD_ID); }
TXqvTreeLibraryItem::TXqvTreeLibraryItem() { Root()->Data()->SetId(XQV_ROOT_LIBRARY_ITEM_ID); }

void TXqvTreeTopic::From_XqvSPModelTopicArray(const QList<TXqvSPModelTopic>& AEntries,
                                              bool doIncludeProjectItem) {
  BuildTree(
      *this, XQV_PROJECT_TOPIC_ID, AEntries, doIncludeProjectItem,
      [](const TXqvSPModelTopic& r) { return r.idtopics; }, [](const TXqvSPModelTopic& r) { return r.idparent; },
      [](TXqvTreeNodeTopicData& d, const TXqvSPModelTopic& r) {
        d.FCaption = r.caption;
        d.FOrder = r.order;
        d.FIconIndex = r.iconindex;
      },
      CompareByOrder<Node>);
}

void TXqvTreeTopic::From_SXqvProjectTocEntry(const std::any& AEntries, bool doIncludeProjectItem) {
  const AXqvProjectTocEntry* entries = std::any_cast<AXqvProjectTocEntry>(&AEntries);
  if (!entries) throw Exception(QStringLiteral("Invalid entries type. Expected \"AXqvProjectTocEntry\""));
  BuildTree(
      *this, XQV_PROJECT_TOPIC_ID, *entries, doIncludeProjectItem,
      [](const SXqvProjectTocEntry& r) { return r.Id; }, [](const SXqvProjectTocEntry& r) { return r.ParentId; },
      [](TXqvTreeNodeTopicData& d, const SXqvProjectTocEntry& r) {
        d.FCaption = r.Caption;
        d.FOrder = r.Order;
        d.FIconIndex = r.IconIndex;
      },
      CompareByOrder<Node>);
}

void TXqvTreeKeyword::From_XqvSPModelKeywordArray(const QList<TXqvSPModelKeyword>& AEntries,
                                                  bool doIncludeProjectItem) {
  BuildTree(
      *this, XQV_PROJECT_KEYWORD_ID, AEntries, doIncludeProjectItem,
      [](const TXqvSPModelKeyword& r) { return r.idkeywords; },
      [](const TXqvSPModelKeyword& r) { return r.idparent; },
      [](TXqvTreeNodeKeywordData& d, const TXqvSPModelKeyword& r) { d.FCaption = r.caption; },
      CompareByCaption<Node>);
}

void TXqvTreeLibraryItem::From_XqvSPModelLibraryItemArray(const QList<TXqvSPModelLibraryItem>& AEntries,
                                                          bool doIncludeProjectItem) {
  BuildTree(
      *this, XQV_ROOT_LIBRARY_ITEM_ID, AEntries, doIncludeProjectItem,
      [](const TXqvSPModelLibraryItem& r) { return r.idlibraryitems; },
      [](const TXqvSPModelLibraryItem& r) { return r.idparent; },
      [](TXqvTreeNodeLibraryItemData& d, const TXqvSPModelLibraryItem& r) {
        d.FCaption = r.caption;
        d.FExtension = r.extension;
        d.FUrlLink = r.urllink;
        d.FUrlFile = r.urlfile;
        d.FKind = r.kind;
        d.FSource = r.source;
      },
      CompareByCaption<Node>);
}
