/*
 * Builds, reorders, walks and frees a tree of nodes that each carry a payload of type T. AddNode
 * turns an attach mode into one of the three placements of InsertNode, which first takes the node
 * out of its former parent through Detach, so links, child counts and state flags stay in step.
 * Deletion runs through the node destructor, which frees the children and then detaches the node.
 * Nodes must therefore be allocated with new before they get a parent. TXqvCustomTree owns the
 * root and offers the walk over the nodes; the node pointers handed out carry no ownership.
 */
#pragma once
// The generic ordered tree in which whole hierarchies (table of contents,
// keyword index, library folders, starter-kit contents) are handed from one
// part of the program to another. A tree is built, handed over and freed; it
// is never kept in sync with the project.
//
// A node owns its payload and its children (a doubly linked sibling list);
// sibling positions are renumbered lazily, only when read after a change.
#include <QIODevice>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Xqv.SysUtils.h"

// Id of the root of every generic tree.
inline const QString XQV_TREE_ROOT_ID = QStringLiteral("B83B441ACA1447F09375D76FE462A435");

// AddNode treats namAdd like namAddChild and namAddFirst like namAddChildFirst: the node goes
// under ARelative. MoveTo makes the difference by replacing the destination with its parent for
// namAdd and namAddFirst, so there they mean a sibling of the destination.
enum TXqvTreeNodeAttachMode { namAdd, namAddFirst, namAddChild, namAddChildFirst, namInsert };

// The values are bit positions, not masks: nsHasChildren together with nsDeleting gives the byte 2
// + 8 = 10. nsValidIndexes speaks of the FIndex values of the node's children, not of its own.
enum TXqvTreeNodeState : unsigned char {
  nsCollapsed = 0,
  nsHasChildren = 1,
  nsValidIndexes = 2,
  nsDeleting = 3,
  nsInternalDelete = 4
};

// A set of TXqvTreeNodeState in one byte (bit n = state n).
class TXqvTreeNodeStates {
 public:
  bool Has(TXqvTreeNodeState s) const { return (FBits >> s) & 1u; }
  void Include(TXqvTreeNodeState s) { FBits = static_cast<unsigned char>(FBits | (1u << s)); }
  void Exclude(TXqvTreeNodeState s) { FBits = static_cast<unsigned char>(FBits & ~(1u << s)); }
  unsigned char Bits() const { return FBits; }
  bool IsEmpty() const { return FBits == 0; }

 private:
  unsigned char FBits = 0;
};

// Base of every node payload.
class TXqvTreeCustomData {
 public:
  virtual ~TXqvTreeCustomData() = default;
  const QString& Id() const { return FId; }
  void SetId(const QString& aId) { FId = aId; }
  // Copies the Id only (payload descendants add fields but no copying).
  virtual void Assign(const TXqvTreeCustomData* aSource) {
    if (!aSource) throw EConvertError(QStringLiteral("Cannot assign a nil to a TXqvTreeCustomData"));
    FId = aSource->FId;
  }

  QString FId;
};

template <class T>
class TXqvTreeNode {
 public:
  using TXqvCustomTreeNodeCompareProc = std::function<int(TXqvTreeNode* ANode1, TXqvTreeNode* ANode2)>;

  // During construction the call resolves to this class's GetDefaultState, so an override in a
  // descendant is not consulted here.
  TXqvTreeNode() : FData(std::make_unique<T>()) { FState = GetDefaultState(); }
  TXqvTreeNode(const TXqvTreeNode&) = delete;
  TXqvTreeNode& operator=(const TXqvTreeNode&) = delete;

  // nsDeleting is set first, so that a Delete call arriving during the teardown does nothing. The
  // children are freed before the node leaves its parent; each of them still finds this node
  // through FParent and detaches from it.
  virtual ~TXqvTreeNode() {
    FState.Include(nsDeleting);
    FData.reset();
    if (FCount > 0 || FFirst) DeleteChildren();
    if (FParent) FParent->Detach(this);
  }

  // Hooks.
  virtual void NodeAdded(TXqvTreeNode* ANode) { (void)ANode; }
  // False just for a node that was announced as having children (nsHasChildren) while none has
  // been added yet. A node without that flag counts as loaded even when it is empty.
  virtual bool ChildrenLoaded() const { return !(FState.Has(nsHasChildren) && FCount == 0); }
  virtual void DataChanged() {}
  virtual void ExpandedChanged() {}
  virtual TXqvTreeNodeStates GetDefaultState() const { return TXqvTreeNodeStates(); }

  // The three primitive placements: 0 append under ARelative, 1 prepend under
  // ARelative, 2 insert just before ARelative.
  virtual void InsertNode(TXqvTreeNode* ANode, TXqvTreeNode* ARelative, int aKind) {
    switch (aKind) {
      case 0: {
        if (ANode->FParent) ANode->FParent->Detach(ANode);
        ANode->FParent = ARelative;
        ANode->FPrev = ARelative->FLast;
        ANode->FNext = nullptr;
        if (ARelative->FLast) ARelative->FLast->FNext = ANode;
        else ARelative->FFirst = ANode;
        ARelative->FLast = ANode;
        // Appending shifts no sibling, so valid indexes stay valid with this one assignment. If
        // the node came from the same parent, Detach has already cleared nsValidIndexes and
        // lowered FCount.
        ANode->FIndex = ARelative->FCount;
        ++ARelative->FCount;
        break;
      }
      case 1: {
        if (ANode->FParent) ANode->FParent->Detach(ANode);
        ANode->FParent = ARelative;
        ANode->FPrev = nullptr;
        ANode->FNext = ARelative->FFirst;
        if (ARelative->FFirst) ARelative->FFirst->FPrev = ANode;
        else ARelative->FLast = ANode;
        ARelative->FFirst = ANode;
        // Every older sibling has moved up by one, so the next index read must renumber them.
        ARelative->FState.Exclude(nsValidIndexes);
        ++ARelative->FCount;
        break;
      }
      case 2: {
        // Checked before anything is unlinked, so a refused insertion leaves ANode where it was.
        TXqvTreeNode* parent = ARelative->FParent;
        if (!parent)
          throw EInvalidOperation(QStringLiteral("Cannot insert a node before a node without parent"));
        // Must come before ARelative->FPrev is read: if ANode was the sibling just before
        // ARelative, that link would otherwise still point to ANode itself.
        if (ANode->FParent) ANode->FParent->Detach(ANode);
        ANode->FParent = parent;
        ANode->FNext = ARelative;
        ANode->FPrev = ARelative->FPrev;
        if (ARelative->FPrev) ARelative->FPrev->FNext = ANode;
        else parent->FFirst = ANode;
        ARelative->FPrev = ANode;
        parent->FState.Exclude(nsValidIndexes);
        ++parent->FCount;
        break;
      }
      default:
        break;
    }
  }

  // Reads the number of children, then lets each new child read its own part; aVersion is merely
  // passed down. Payloads are not in this format, so a root with two leaves is 2, 0, 0 in twelve
  // bytes. A count of zero or less leaves no children, and a stream that ends early raises
  // EInOutError with the children read so far still attached.
  virtual void LoadFromStream(QIODevice& aStream, int aVersion) {
    DeleteChildren();
    const qint32 count = ReadInt32(aStream);
    for (qint32 i = 0; i < count; ++i) AddChild()->LoadFromStream(aStream, aVersion);
  }
  virtual void SaveToStream(QIODevice& aStream) const {
    WriteInt32(aStream, FCount);
    for (TXqvTreeNode* c = FFirst; c; c = c->FNext) c->SaveToStream(aStream);
  }

  virtual void Clear() { DeleteChildren(); }

  virtual void DeleteChildren() {
    // Runs on leaving the method, also when the loop had nothing to delete, so an announced but
    // never loaded node loses nsHasChildren too.
    struct Reset {
      TXqvTreeNode* n;
      ~Reset() {
        n->FCount = 0;
        n->FState.Exclude(nsHasChildren);
        n->FFirst = nullptr;
        n->FLast = nullptr;
      }
    } reset{this};
    while (FFirst) {
      TXqvTreeNode* child = FFirst;
      // An internal deletion is handed down level by level, and the child is marked as deleting
      // before its destructor starts.
      if (FState.Has(nsInternalDelete)) {
        child->FState.Include(nsInternalDelete);
        child->FState.Include(nsDeleting);
      }
      delete child;  // detaches itself, moving FFirst on
    }
  }

  virtual void MoveTo(TXqvTreeNode* ADestNode, TXqvTreeNodeAttachMode AMode) {
    if (!ADestNode || ADestNode == this) return;
    TXqvTreeNode* dest = ADestNode;
    // In the sibling modes a root as destination has no parent, so dest becomes null and the move
    // is dropped. The HasAsParent test keeps a node from landing inside its own subtree, which
    // would form a cycle.
    if (AMode == namAdd || AMode == namAddFirst) dest = ADestNode->FParent;
    if (!dest || dest == this || dest->HasAsParent(this)) return;
    // namAddChild on the present parent keeps the node's position, whereas namAdd on a sibling
    // moves the node to the end.
    if (dest == FParent && AMode == namAddChild) return;
    AddNode(this, dest, nullptr, AMode);
  }

  TXqvTreeNode* AddChild() { return AddNode(nullptr, this, nullptr, namAddChild); }
  TXqvTreeNode* AddChildFirst() { return AddNode(nullptr, this, nullptr, namAddChildFirst); }

  // Places ANode (or a new node) relative to ARelative (or the root of this
  // node); AData, when given, is copied into a new node's payload.
  TXqvTreeNode* AddNode(TXqvTreeNode* ANode, TXqvTreeNode* ARelative, const T* AData,
                        TXqvTreeNodeAttachMode AttachMode) {
    // Holds the new node until InsertNode has linked it, so that an exception, such as the one for
    // a parentless ARelative, frees it.
    std::unique_ptr<TXqvTreeNode> created;
    if (!ANode) {
      // A plain TXqvTreeNode is created whichever descendant makes the call, so overridden hooks
      // do not carry over to added children.
      created.reset(new TXqvTreeNode());
      if (AData) created->FData->Assign(AData);
      ANode = created.get();
    }
    if (!ARelative && AttachMode == namInsert) AttachMode = namAdd;
    if (!ARelative) ARelative = Root();
    int kind = 0;
    switch (AttachMode) {
      case namAdd:
      case namAddChild:
        kind = 0;
        break;
      case namAddFirst:
      case namAddChildFirst:
        kind = 1;
        break;
      case namInsert:
        kind = 2;
        break;
    }
    InsertNode(ANode, ARelative, kind);
    created.release();  // now owned by its parent
    // Index() renumbers the siblings if needed. The value records the position at insertion and is
    // not updated when siblings change later; the other placements leave FStructureID alone.
    if (kind == 2) ANode->FStructureID = ANode->Index();
    NodeAdded(ANode);
    return ANode;
  }

  void Assign(const TXqvTreeNode* ASource) {
    if (ASource && ASource->FData && FData) FData->Assign(ASource->FData.get());
  }

  // ACompareProc answers below zero when its first node goes first. It must be a consistent
  // ordering, as std::sort requires, and nodes that compare equal may change places. A single
  // child is not compared, but with ARecurse its subtree is still sorted.
  void CustomSort(const TXqvCustomTreeNodeCompareProc& ACompareProc, bool ARecurse) {
    if (!ACompareProc || FCount == 0) return;
    std::vector<TXqvTreeNode*> items;
    items.reserve(FCount);
    for (TXqvTreeNode* c = FFirst; c; c = c->FNext) items.push_back(c);
    if (items.size() > 1) {
      std::sort(items.begin(), items.end(),
                [&](TXqvTreeNode* a, TXqvTreeNode* b) { return ACompareProc(a, b) < 0; });
      for (size_t i = 0; i < items.size(); ++i) {
        items[i]->FIndex = static_cast<int>(i);
        items[i]->FPrev = i > 0 ? items[i - 1] : nullptr;
        items[i]->FNext = i + 1 < items.size() ? items[i + 1] : nullptr;
      }
      FFirst = items.front();
      FLast = items.back();
      // The loop above has just numbered the children in their new order, so no renumbering is
      // needed.
      FState.Include(nsValidIndexes);
    }
    if (ARecurse)
      for (TXqvTreeNode* c : items) c->CustomSort(ACompareProc, true);
  }

  // Frees the node with its subtree. Not for a node held by a smart pointer, such as the root of a
  // TXqvCustomTree.
  void Delete() {
    if (FState.Has(nsDeleting)) return;
    delete this;
  }

  bool HasAsParent(const TXqvTreeNode* ANode) const {
    if (!ANode) return false;
    for (TXqvTreeNode* p = FParent; p; p = p->FParent)
      if (p == ANode) return true;
    return false;
  }
  bool IsRoot() const { return FParent == nullptr; }

  TXqvTreeNode* GetItem(int AIndex) {
    if (AIndex < 0 || AIndex >= FCount)
      throw EListError(QStringLiteral("List index out of bounds (%d)"), {AIndex});
    ValidateIndexes();
    TXqvTreeNode* n;
    // Walks from the nearer end. With 10 children the last index is 9 and 9 >> 1 is 4, so 0 to 3
    // are reached from the front and 4 to 9 from the back.
    if (AIndex < (FLast->FIndex >> 1)) {
      n = FFirst;
      while (n->FIndex != AIndex) n = n->FNext;
    } else {
      n = FLast;
      while (n->FIndex != AIndex) n = n->FPrev;
    }
    return n;
  }
  TXqvTreeNode* operator[](int AIndex) { return GetItem(AIndex); }

  int Count() const { return FCount; }
  T* Data() const { return FData.get(); }
  // Replaces the payload; the replaced payload goes back to the caller.
  std::unique_ptr<T> SetData(std::unique_ptr<T> aData) {
    // Null on both sides means no change, so DataChanged is not called. A null aData replacing a
    // payload is accepted and leaves Data() null.
    if (aData.get() == FData.get()) return nullptr;
    std::unique_ptr<T> old = std::move(FData);
    FData = std::move(aData);
    DataChanged();
    return old;
  }
  TXqvTreeNode* First() const { return FFirst; }
  TXqvTreeNode* Last() const { return FLast; }
  TXqvTreeNode* Next() const { return FNext; }
  TXqvTreeNode* Prev() const { return FPrev; }
  TXqvTreeNode* Parent() const { return FParent; }
  TXqvTreeNode* Root() {
    TXqvTreeNode* n = this;
    while (n->FParent) n = n->FParent;
    return n;
  }
  int Index() {
    if (!FParent) return 0;
    FParent->ValidateIndexes();
    return FIndex;
  }
  // The root is at -1, its children at 0, their children at 1.
  int Level() const {
    int l = -1;
    for (TXqvTreeNode* p = FParent; p; p = p->FParent) ++l;
    return l;
  }
  // A root with children counts as expanded whatever its nsCollapsed flag says; a node without
  // children does not.
  bool Expanded() const { return FCount > 0 && (!FState.Has(nsCollapsed) || !FParent); }
  // On a childless node, true clears nsCollapsed but Expanded() stays false, so ExpandedChanged is
  // not called; the node then shows as expanded once it gets a child.
  void SetExpanded(bool aValue) {
    if (!FParent || aValue == Expanded()) return;
    const bool before = Expanded();
    if (aValue) FState.Exclude(nsCollapsed);
    else FState.Include(nsCollapsed);
    if (Expanded() != before) ExpandedChanged();
  }
  bool HasChildren() const { return FState.Has(nsHasChildren) || FCount > 0; }
  void SetHasChildren(bool aValue) {
    if (aValue) FState.Include(nsHasChildren);
    else if (FCount == 0) FState.Exclude(nsHasChildren);
  }
  TXqvTreeNodeStates State() const { return FState; }
  int StructureID() const { return FStructureID; }

 private:
  // Unlinks ANode without freeing it; whoever calls this places or destroys the node next. A
  // parent that loses its last child also becomes collapsed, so children added later stay folded
  // until SetExpanded(true), unless the parent is a root.
  void Detach(TXqvTreeNode* ANode) {
    FState.Exclude(nsValidIndexes);
    --FCount;
    if (FFirst == ANode) FFirst = ANode->FNext;
    if (FLast == ANode) FLast = ANode->FPrev;
    if (!FFirst) {
      FState.Exclude(nsHasChildren);
      FState.Include(nsCollapsed);
    }
    if (ANode->FPrev) ANode->FPrev->FNext = ANode->FNext;
    if (ANode->FNext) ANode->FNext->FPrev = ANode->FPrev;
    ANode->FParent = nullptr;
    ANode->FNext = nullptr;
    ANode->FPrev = nullptr;
  }
  void ValidateIndexes() {
    if (FState.Has(nsValidIndexes)) return;
    int i = 0;
    for (TXqvTreeNode* c = FFirst; c; c = c->FNext) c->FIndex = i++;
    FState.Include(nsValidIndexes);
  }
  // The byte order is fixed as little-endian, so a stream reads the same on every machine.
  static qint32 ReadInt32(QIODevice& s) {
    char b[4];
    if (s.read(b, 4) != 4) throw EInOutError(QStringLiteral("Stream read error"));
    return qFromLittleEndian<qint32>(b);
  }
  static void WriteInt32(QIODevice& s, qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    s.write(b, 4);
  }

  std::unique_ptr<T> FData;
  int FCount = 0;
  TXqvTreeNode* FFirst = nullptr;
  // Holds good just while the parent's nsValidIndexes is set, so read it through Index().
  int FIndex = 0;
  TXqvTreeNode* FLast = nullptr;
  TXqvTreeNode* FNext = nullptr;
  TXqvTreeNode* FParent = nullptr;
  TXqvTreeNode* FPrev = nullptr;
  TXqvTreeNodeStates FState;
  int FStructureID = 0;
};

template <class T>
class TXqvCustomTree {
 public:
  using Node = TXqvTreeNode<T>;
  using TXqvTreeForEachNodeProc = std::function<bool(Node* ANode, void* AData)>;

  TXqvCustomTree() : FRoot(std::make_unique<Node>()) { FRoot->Data()->SetId(XQV_TREE_ROOT_ID); }
  virtual ~TXqvCustomTree() = default;
  TXqvCustomTree(const TXqvCustomTree&) = delete;
  TXqvCustomTree& operator=(const TXqvCustomTree&) = delete;

  Node* Root() const { return FRoot.get(); }

  // Pre-order walk of ARoot's subtree; stops when aProc answers false.
  // Returns the number of nodes for which aProc answered true.
  int ForEach(Node* ARoot, const TXqvTreeForEachNodeProc& aProc, void* AData) const {
    if (!ARoot) return 0;
    int count = 0;
    Node* n = ARoot;
    while (n) {
      // First() is read after this call, so children that aProc adds to the node are visited as
      // well, but aProc must not free the node. If the third node answers false, the result is 2.
      if (!aProc(n, AData)) break;
      ++count;
      if (n->First()) {
        n = n->First();
        continue;
      }
      // Up until a node with a next sibling, never leaving ARoot's subtree.
      while (n && n != ARoot && !n->Next()) n = n->Parent();
      if (!n || n == ARoot) break;
      n = n->Next();
    }
    return count;
  }

 private:
  std::unique_ptr<Node> FRoot;
};
