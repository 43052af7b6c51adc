/*
 * Keeps a tree of keywords in a flat table: a row holds its own id, its parent's id and a caption,
 * and one row with a fixed id, the project keyword, is the top. Edits locate a row and act on the
 * table's current row, while questions of order, level or ancestry read the table into a
 * TKeywordIndex and answer from that snapshot. Both move the shared cursor and filter, so the work
 * runs under a state guard and ends early when the guard saved nothing. Sibling order is not
 * stored; it follows from the captions, so a new caption can move a keyword among its siblings.
 * Creating, renaming and moving all pass through GenerateUniqueCaption, which keeps the new
 * caption apart from those of its siblings.
 */
#include "u_Cli_Func_Keywords.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_TopicsKeywords.h"

TXqvKeywords* XqvKeywords = nullptr;
TXqvKeywordsEx* XqvKeywordsEx = nullptr;

namespace {

const QString kId = QStringLiteral("idkeywords");
const QString kParent = QStringLiteral("idparent");
const QString kCaption = QStringLiteral("caption");
const QString kProjectKeyword = QString::fromLatin1(kXqvProjectKeywordId);

// Lower case in the letters A to Z only.
QString LowerAZ(const QString& s) {
  // The loop writes to this copy, so the caller's string is untouched. "A" (65) becomes "a" (97),
  // while "Ä" stays as it is, so captions that differ in the case of such a letter do not match.
  QString r = s;
  for (QChar& c : r)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return r;
}

// One pass over the whole table: every keyword with its parent and caption,
// and the children of each parent in caption order (the table's collation).
struct TKeywordIndex {
  struct Row {
    QString Parent, Caption;
  };
  QHash<QString, Row> Rows;
  // Keyed by the parent id as the rows give it, so a parent that has no row of its own can still
  // have a list here.
  QHash<QString, QStringList> Children;

  // Clears the filter and runs the cursor to the end, so the caller must hold a state guard. The
  // index is a snapshot: later edits of the table do not show in it.
  explicit TKeywordIndex(TXqvMemDataTable& t) {
    t.SetFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) {
      const QString id = t.AsString(kId);
      // Skipping a repeated id also keeps it out of a second child list, so a keyword has one
      // place in the walk.
      if (Rows.contains(id)) continue;  // first row wins
      Rows.insert(id, {t.AsString(kParent), t.AsString(kCaption)});
      Children[t.AsString(kParent)].append(id);
    }
    // Sorting waits until the rows are all read, because the comparison looks captions up in Rows.
    // The sort is stable, so equal captions stay in table order.
    for (QStringList& l : Children)
      std::stable_sort(l.begin(), l.end(), [this](const QString& a, const QString& b) {
        return XqvCompareValues(Rows[a].Caption, Rows[b].Caption) < 0;
      });
  }
  bool Has(const QString& id) const { return Rows.contains(id); }
  QString NextSibling(const QString& id) const {
    const auto it = Rows.constFind(id);
    if (it == Rows.constEnd()) return QString();
    // On a const hash the subscript returns a value, not a reference into the hash; binding it to
    // a const reference keeps that copy alive to the end of the method.
    const QStringList& sibs = Children[it->Parent];
    const qsizetype at = sibs.indexOf(id);
    // Steps by position, so a sibling with an equal caption is still reached. The last sibling
    // gives an empty string.
    return at >= 0 && at + 1 < sibs.size() ? sibs[at + 1] : QString();
  }
  QString PreviousSibling(const QString& id) const {
    const auto it = Rows.constFind(id);
    if (it == Rows.constEnd()) return QString();
    // Goes by caption, not position: siblings with an equal caption are passed over. With captions
    // A, B, B the second B gives A, although NextSibling of the first B gives the second.
    QString best;
    for (const QString& s : Children[it->Parent])
      if (XqvCompareValues(Rows[s].Caption, it->Caption) < 0) best = s;  // ascending: the last one is the greatest
    return best;
  }
  // Pre-order successor; the climb ends at the project keyword, the tree
  // root, a parent that no row carries, or a parent met before (a cycle).
  QString Next(const QString& id) const {
    // With A (holding A1) and B under the project keyword, the walk is A, A1, B, then empty: A1
    // has neither child nor next sibling, so the climb reaches A and takes A's next sibling.
    if (!Has(id)) return QString();
    const QStringList kids = Children.value(id);
    if (!kids.isEmpty()) return kids.first();
    QString sib = NextSibling(id);
    if (!sib.isEmpty() || id == kProjectKeyword) return sib;
    QSet<QString> seen{id};
    QString cur = Rows[id].Parent;
    while (!cur.isEmpty() && cur != kProjectKeyword && cur != XQV_TREE_ROOT_ID && Has(cur) && !seen.contains(cur)) {
      seen.insert(cur);
      sib = NextSibling(cur);
      if (!sib.isEmpty()) return sib;
      cur = Rows[cur].Parent;
    }
    return QString();
  }
};

}  // namespace

// Leaves the filter off and, on success, the cursor on the keyword's row, which callers then read
// or edit as the current row. A filter set earlier has to be set again after this call.
bool TXqvKeywords::LocateKeyword(const QString& aKeywordId) {
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(kId, {aKeywordId});
}

QString TXqvKeywords::GetProjectKeyword() {
  TXqvFuncStateGuard guard(*this);
  // The id is a constant, so the result really tells whether its row exists; CreateKeyword uses it
  // as that test.
  if (!guard.Saved()) return QString();
  return LocateKeyword(kProjectKeyword) ? kProjectKeyword : QString();
}

QString TXqvKeywords::GenerateUniqueCaption(const QString& anInitialCaption, const QString& aParentId,
                                            const QStringList& aFilteredItems) {
  QString result = anInitialCaption;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return result;
    TXqvMemDataTable& t = *FDataTable;
    // The terms narrow the rows a caption may clash with: the listed ids are left out, and a given
    // parent limits the search to its children. With neither, the whole table counts.
    QStringList terms;
    for (const QString& id : aFilteredItems)
      if (!id.isEmpty()) terms << kId + QStringLiteral(" <> ") + XqvFilterQuote(id);
    if (!aParentId.isEmpty()) terms << XqvFilterEquals(kParent, aParentId);
    if (terms.isEmpty()) {
      t.SetFiltered(false);
    } else {
      t.SetFilter(terms.join(QStringLiteral(" AND ")));
      t.SetFiltered(true);
    }
    const int col = t.FieldIndex(kCaption);
    // The column's own size limits numbered captions; 255 stands in when the column gives no
    // positive size.
    const int size = t.Store()->Columns()[col].Size > 0 ? t.Store()->Columns()[col].Size : 255;
    QString caption = anInitialCaption.trimmed();
    if (caption.isEmpty()) caption = XqvTr("New keyword");
    result = caption;
    QString prefix;
    // Numbering goes on from a number the caption already ends in: 3 makes 4 the first one tried,
    // and a negative result makes it 1. The 64-bit counter can pass the int range without
    // overflow.
    const int n = SplitTrailingNumber(caption, prefix);
    qint64 counter = n < 0 ? 0 : n;
    if (!prefix.endsWith(QLatin1Char(' '))) prefix += QLatin1Char(' ');
    // Searches under the filter set above, so nothing in this loop may clear it. A caption that is
    // free at once is returned without a number.
    while (t.Locate(kCaption, {result}, true)) {
      ++counter;
      const QString digits = QString::number(counter);
      // The prefix gives way so that the digits stay whole. With a size of 10, the prefix "Long
      // name " and counter 10, eight characters are kept and the result is "Long nam10".
      result = prefix.left(qMax<qsizetype>(0, size - digits.size())) + digits;
    }
    return result;
  } catch (...) {
    // The exception goes on to the caller after logging, so a failure inside nested calls is
    // logged at each level that catches it.
    LogFailure(QStringLiteral("TXqvKeywords.GenerateUniqueCaption(%s, %s, LIST)"), {result, aParentId});
    throw;
  }
}

QString TXqvKeywords::CreateKeyword() {
  try {
    TXqvFuncStateGuard guard(*this);
    // A new keyword hangs under the project keyword, so without that row nothing is created.
    if (!guard.Saved() || GetProjectKeyword().isEmpty()) return QString();
    const QString id = NewCompactId(32);
    TXqvMemDataTable& t = *FDataTable;
    t.Append();
    XqvPostOrCancel(t, [&] {
      t.SetValue(kCaption, XqvTr("New keyword"));
      t.SetValue(kId, id);
      t.SetValue(kParent, kProjectKeyword);
    });
    // The row is posted first because SetKeywordCaption needs to locate it and read its parent. If
    // a sibling already has the default caption, this call gives the new row a numbered one.
    SetKeywordCaption(id, XqvTr("New keyword"));
    return id;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.CreateKeyword()"));
    throw;
  }
}

QString TXqvKeywords::SetKeywordCaption(const QString& aKeywordId, const QString& sNewCaption) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateKeyword(aKeywordId)) return QString();
    TXqvMemDataTable& t = *FDataTable;
    // The keyword's own id is left out of the search; otherwise its present caption would count as
    // taken and saving it unchanged would add a number.
    const QString caption = GenerateUniqueCaption(sNewCaption, t.AsString(kParent), {aKeywordId});
    // The caption search filters and moves the same table, so the row is located again before it
    // is read or edited.
    if (!LocateKeyword(aKeywordId)) return QString();
    // The same caption again leaves the row (and the change log) alone.
    if (t.IsNull(kCaption) || t.AsString(kCaption) != caption) {
      t.Edit();
      XqvPostOrCancel(t, [&] { t.SetValue(kCaption, caption); });
      LocateKeyword(aKeywordId);
    }
    // Returns the caption as stored, which can differ from the one asked for by trimming, the
    // default text or an added number.
    return t.AsString(kCaption);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.SetKeywordCaption(\"%s\", \"%s\")"), {aKeywordId, sNewCaption});
    throw;
  }
}

bool TXqvKeywords::IsKeywordOrDescendant(const QString& aCandidateId, const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  const TKeywordIndex index(*FDataTable);
  QSet<QString> seen;
  // Climbs from the candidate towards the top. For A1 under A, asked about A, the first step
  // compares A1 and the second finds A. The seen set ends a parent chain that loops.
  for (QString cur = aCandidateId; !cur.isEmpty() && !seen.contains(cur); cur = index.Rows.value(cur).Parent) {
    if (cur == aKeywordId) return true;
    seen.insert(cur);
    if (!index.Has(cur)) break;
  }
  return false;
}

bool TXqvKeywords::MoveKeyword(const QString& aKeywordId, const QString& aReferencedKeywordId,
                               TXqvKeywordsAttachMode oAttachMode) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || aKeywordId == kProjectKeyword) return false;
    // Both rows must exist before anything changes.
    if (!LocateKeyword(aReferencedKeywordId) || !LocateKeyword(aKeywordId)) return false;
    TXqvMemDataTable& t = *FDataTable;
    // Both child modes do the same here, since the place among the siblings comes from the caption
    // and not from the mode.
    if (oAttachMode == xkamAddChild || oAttachMode == xkamAddChildFirst) {
      // Under itself or its own subtree the keyword would lose the index.
      if (IsKeywordOrDescendant(aReferencedKeywordId, aKeywordId)) return false;
      LocateKeyword(aKeywordId);
      // Made unique among the children of the new parent before the move, then posted together
      // with the new parent, so the row does not sit there with a clashing caption in between.
      const QString caption = GenerateUniqueCaption(t.AsString(kCaption), aReferencedKeywordId, {aKeywordId});
      LocateKeyword(aKeywordId);
      t.Edit();
      XqvPostOrCancel(t, [&] {
        t.SetValue(kCaption, caption);
        t.SetValue(kParent, aReferencedKeywordId);
      });
      return true;
    }
    // The remaining modes place the keyword beside the referenced one, and nothing may stand
    // beside the project keyword.
    if (aReferencedKeywordId == kProjectKeyword) return false;
    LocateKeyword(aReferencedKeywordId);
    const QString parent = t.AsString(kParent);
    // Beside a keyword means under its parent: placing B next to A1, a child of A, makes B a child
    // of A. The second call runs the subtree test and the caption search against that parent, and
    // fails if the parent has no row.
    return !parent.isEmpty() && MoveKeyword(aKeywordId, parent, xkamAddChild);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.MoveKeyword(%s, %s, ATTACH_MODE)"), {aKeywordId, aReferencedKeywordId});
    throw;
  }
}

bool TXqvKeywords::MoveKeywordLeft(const QString& aKeywordId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateKeyword(aKeywordId)) return false;
    const QString parent = FDataTable->AsString(kParent);
    // A keyword directly under the project keyword is already as far left as it can go.
    if (parent.isEmpty() || parent == XQV_TREE_ROOT_ID || parent == kProjectKeyword) return false;
    // Placing it beside its parent makes it a child of its grandparent.
    return MoveKeyword(aKeywordId, parent, xkamAdd);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.MoveKeywordLeft(%s)"), {aKeywordId});
    throw;
  }
}

bool TXqvKeywords::MoveKeywordRight(const QString& aKeywordId) {
  try {
    // The previous sibling becomes the new parent. It is the nearest one with a smaller caption,
    // so the first of the siblings has none and stays where it is.
    const QString previous = GetKeywordPreviousSibbling(aKeywordId);
    if (previous.isEmpty() || previous == kProjectKeyword) return false;
    return MoveKeyword(aKeywordId, previous, xkamAddChild);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.MoveKeywordRight(%s)"), {aKeywordId});
    throw;
  }
}

bool TXqvKeywords::DeleteKeyword(const QString& aKeywordId) {
  try {
    if (aKeywordId == kProjectKeyword) return false;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return false;
    TXqvMemDataTable& t = *FDataTable;
    // Deepest keywords first; a parent chain that loops back is walked once.
    QStringList order;
    QSet<QString> seen{aKeywordId};
    QStringList pending{aKeywordId};
    // Collects the whole subtree before deleting, so no deletion disturbs the scan. Ids are taken
    // level by level and put in front: for X with children A and B, and A1 under A, they are taken
    // as X, A, B, A1 and deleted as A1, B, A, X.
    while (!pending.isEmpty()) {
      const QString id = pending.takeFirst();
      order.prepend(id);
      t.SetFilter(XqvFilterEquals(kParent, id));
      t.SetFiltered(true);
      for (t.First(); !t.Eof(); t.Next()) {
        const QString child = t.AsString(kId);
        // Even if its row names one of these keywords as parent, the project keyword is kept, and
        // so its branch is not followed.
        if (child == kProjectKeyword || seen.contains(child)) continue;
        seen.insert(child);
        pending << child;
      }
    }
    for (const QString& id : order) {
      // Locating also clears the parent filter left by the scan, which would hide the rows to
      // delete. A row that cannot be found ends the run with false; deletions made before it are
      // not taken back here.
      if (!LocateKeyword(id)) return false;
      t.Delete();
    }
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.DeleteKeyword(\"%s\")"), {aKeywordId});
    throw;
  }
}

void TXqvKeywords::DeleteAllKeywords() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFiltered(false);
    t.First();
    // The cursor is stepped on just for the row that is kept. After a deletion the loop counts on
    // the cursor already standing on the following row, so another step there would skip one.
    while (!t.Eof()) {
      if (t.AsString(kId) == kProjectKeyword)
        t.Next();
      else
        t.Delete();
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.DeleteAllKeywords()"));
    throw;
  }
}

QString TXqvKeywords::GetKeywordCaption(const QString& aKeywordId) { return GetKeywordInfo(aKeywordId).Caption; }
QString TXqvKeywords::GetKeywordParent(const QString& aKeywordId) { return GetKeywordInfo(aKeywordId).ParentId; }

TXqvKeywordsInfo TXqvKeywords::GetKeywordInfo(const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  // An unknown id gives a record of empty strings, so the caption and parent getters return an
  // empty string for it too.
  if (!guard.Saved() || !LocateKeyword(aKeywordId)) return {};
  return {FDataTable->AsString(kId), FDataTable->AsString(kCaption), FDataTable->AsString(kParent)};
}

QString TXqvKeywords::GetKeywordByCaption(const QString& aCaption, const QString& aParentId) {
  // An empty parent means the top level, not a search of the whole table.
  const QString parent = aParentId.isEmpty() ? kProjectKeyword : aParentId;
  const QString wanted = LowerAZ(aCaption);
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return QString();
    TXqvMemDataTable& t = *FDataTable;
    t.SetFilter(XqvFilterEquals(kParent, parent));
    t.SetFiltered(true);
    // Looks at direct children only and returns the first match in the table's current order.
    for (t.First(); !t.Eof(); t.Next())
      if (LowerAZ(t.AsString(kCaption)) == wanted) return t.AsString(kId);
    return QString();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywords.GetKeywordByCaption(%s, %s)"), {wanted, parent});
    throw;
  }
}

int TXqvKeywords::GetKeywordDirectChildrenCount(const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return 0;
  FDataTable->SetFilter(XqvFilterEquals(kParent, aKeywordId));
  FDataTable->SetFiltered(true);
  // Counts under the parent filter, so grandchildren are not included. An unknown id simply
  // matches no row and gives 0.
  return FDataTable->RecordCount();
}

TXqvKeywordsInfoArray TXqvKeywords::GetKeywordDirectChildrenList(const QString& aParentId) {
  TXqvKeywordsInfoArray result;
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return result;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(XqvFilterEquals(kParent, aParentId));
  t.SetFiltered(true);
  // The sort makes the list follow caption order instead of the order in which rows were added.
  t.Sort({kCaption}, {TXqvSortDirection::sdAscending});
  result.reserve(t.RecordCount());
  for (t.First(); !t.Eof(); t.Next()) result.append({t.AsString(kId), t.AsString(kCaption), t.AsString(kParent)});
  return result;
}

int TXqvKeywords::GetKeywordLevel(const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return -1;
  const TKeywordIndex index(*FDataTable);
  if (!index.Has(aKeywordId)) return -1;
  int level = 0;
  QSet<QString> seen{aKeywordId};
  // Counts the steps up to the tree root. A project keyword directly under that root has level 0,
  // a child of it 1 and a grandchild 2. An empty parent id counts as broken unless a row carries
  // it.
  for (QString cur = index.Rows[aKeywordId].Parent; cur != XQV_TREE_ROOT_ID; cur = index.Rows[cur].Parent) {
    if (!index.Has(cur) || seen.contains(cur)) return -1;  // broken or looping chain
    seen.insert(cur);
    ++level;
  }
  return level;
}

QString TXqvKeywords::GetKeywordNext(const QString& aKeywordId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return QString();
  // Each call reads the whole table into a new index. To visit many keywords, GetKeywordList is
  // cheaper, as it walks a single index.
  return TKeywordIndex(*FDataTable).Next(aKeywordId);
}

QString TXqvKeywords::SiblingStep(const QString& aKeywordId, bool doNext) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return QString();
  const TKeywordIndex index(*FDataTable);
  return doNext ? index.NextSibling(aKeywordId) : index.PreviousSibling(aKeywordId);
}
QString TXqvKeywords::GetKeywordNextSibbling(const QString& aKeywordId) { return SiblingStep(aKeywordId, true); }
QString TXqvKeywords::GetKeywordPreviousSibbling(const QString& aKeywordId) { return SiblingStep(aKeywordId, false); }

TXqvKeywordsInfoArray TXqvKeywords::GetKeywordList(bool aIncludingProjectKeyword) {
  TXqvKeywordsInfoArray result;
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return result;
  const TKeywordIndex index(*FDataTable);
  if (!index.Has(kProjectKeyword)) return result;
  // The seen set lets an id in once, so the number of rows is an upper bound for the result.
  result.reserve(index.Rows.size());
  QSet<QString> seen;
  // The walk starts at the project keyword or at its successor. With A (holding A1) and B below
  // it, the list is A, A1, B, so a parent comes before its children.
  QString id = aIncludingProjectKeyword ? kProjectKeyword : index.Next(kProjectKeyword);
  while (!id.isEmpty() && !seen.contains(id)) {
    seen.insert(id);
    const TKeywordIndex::Row& r = index.Rows[id];
    result.append({id, r.Caption, r.Parent});
    id = index.Next(id);
  }
  return result;
}

// --- tree ---------------------------------------------------------------------

std::unique_ptr<TXqvTreeKeyword> TXqvKeywordsEx::_ToTree() {
  try {
    auto tree = std::make_unique<TXqvTreeKeyword>();
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return tree;
    using Node = TXqvTreeKeyword::Node;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFiltered(false);
    // Maps an id to its node once that node hangs in the tree; a row can be attached only when its
    // parent is found here.
    QHash<QString, Node*> placed;
    struct Pending {
      QString Id, Parent, Caption;
    };
    QList<Pending> pending;
    Node* root = tree->Root();
    for (t.First(); !t.Eof(); t.Next()) {
      const QString id = t.AsString(kId);
      if (id == kProjectKeyword) {
        root->Data()->SetId(id);
        root->Data()->FCaption = t.AsString(kCaption);
        placed.insert(id, root);
      } else {
        pending.append({id, t.AsString(kParent), t.AsString(kCaption)});
      }
    }
    // Registers the root even when the table has no project keyword row, so its children can still
    // be attached. If the row was met, this repeats the same entry.
    placed.insert(kProjectKeyword, root);
    // Attach what can be attached until a pass places nothing more.
    for (bool progress = true; progress && !pending.isEmpty();) {
      progress = false;
      QList<Pending> rest;
      // Rows may come before their parents. If A1 precedes its parent A, the first pass keeps A1
      // back and places A, and the second places A1. Rows with a missing parent or in a loop are
      // left out once a pass makes no progress.
      for (const Pending& p : pending) {
        Node* parent = placed.value(p.Parent, nullptr);
        // A repeated id is dropped once a node for it exists, instead of being carried into the
        // next pass.
        if (!parent || placed.contains(p.Id)) {
          if (!placed.contains(p.Id)) rest.append(p);
          continue;
        }
        Node* n = parent->AddChild();
        n->Data()->SetId(p.Id);
        n->Data()->FCaption = p.Caption;
        placed.insert(p.Id, n);
        progress = true;
      }
      pending = std::move(rest);
    }
    // Sorted after the nodes are in place. This comparison is not the one TKeywordIndex uses, so
    // the tree's order need not match that of GetKeywordList.
    root->CustomSort([](Node* a, Node* b) { return XqvCompareTreeCaptions(a->Data()->FCaption, b->Data()->FCaption); },
                     true);
    return tree;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvKeywordsEx._ToTree"));
    throw;
  }
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvKeywordsInfo::StaticRtti() {
  using T = TXqvKeywordsInfo;
  // Built on the first call and shared by later ones. A member added to the record stays out of
  // this description until it gets its own Field entry.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Keywords.TXqvKeywordsInfo"))
                                     .Field(QStringLiteral("Id"), &T::Id)
                                     .Field(QStringLiteral("Caption"), &T::Caption)
                                     .Field(QStringLiteral("ParentId"), &T::ParentId)
                                     .Build();
  return t;
}
