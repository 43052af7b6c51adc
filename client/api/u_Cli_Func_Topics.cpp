#include "u_Cli_Func_Topics.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QSet>


#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"

TXqvTopics* XqvTopics = nullptr;
TXqvTopics_Fast* XqvTopics_Fast = nullptr;
TXqvTopicsContent* XqvTopicsContent = nullptr;

namespace {

const QString kId = QStringLiteral("idtopics");
const QString kParent = QStringLiteral("idparent");
const QString kOrder = QStringLiteral("order");
constexpr int kMaxHelpIdLength = 32;

QString ProjectTopicId() { return QString::fromLatin1(kXqvProjectTopicId); }
QString TreeRootId() { return QString::fromLatin1(kXqvTreeRootId); }

int ToInt(const QVariant& v) { return v.isNull() || !v.isValid() ? 0 : v.toInt(); }

// Steps of the help-id numbering shared by the table search and the cache:
// B is the base, C the first candidate; while C is taken the trailing
// number grows.
QString UniqueHelpId(const QString& aBase, const std::function<bool(const QString&)>& isTaken) {
  QString b = XqvFilterHelpId(aBase);
  if (b.trimmed().isEmpty()) b = XqvTr("Newtopic");
  b = b.left(kMaxHelpIdLength);
  QString c = b;
  int n = GetTrailingNumber(c);
  if (n == -1)
    n = 0;
  else
    b.chop(QString::number(n).size());
  while (isTaken(c)) {
    ++n;
    const QString digits = QString::number(n);
    c = b.left(kMaxHelpIdLength - digits.size()) + digits;
  }
  return c;
}

// The filter that leaves the listed topics out (empty: no filter).
QString ExcludingFilter(const QStringList& aFilteredTopics) {
  QStringList terms;
  for (const QString& id : aFilteredTopics)
    if (!id.isEmpty()) terms << QStringLiteral("%1 <> %2").arg(kId, XqvFilterQuote(id));
  return terms.join(QStringLiteral(" AND "));
}

void Restrict(TXqvMemDataTable& t, const QString& aFilter) {
  t.SetFiltered(false);
  t.SetFilter(aFilter);
  if (!aFilter.isEmpty()) t.SetFiltered(true);
}

void ClearFilter(TXqvMemDataTable& t) {
  t.SetFiltered(false);
  t.SetFilter(QString());
}


class TDataConnectionTopicContentServer : public IXqvTopicContentServer {
 public:
  QByteArray GetTopicContent(const QString& aTopicId) override { return Svc().GetTopicContent(aTopicId); }
  QString GetTopicContentChecksum(const QString& aTopicId) override { return Svc().GetTopicContentChecksum(aTopicId); }
  bool SetTopicContent(const QString& aTopicId, const QByteArray& aContent) override {
    return Svc().SetTopicContent(aTopicId, aContent);
  }

 private:
  static IXqv_RO_Service_Xqv5& Svc() {
    if (!modDataConnection) throw EInvalidOperation(QStringLiteral("No data connection"));
    return modDataConnection->ServiceXqv5();
  }
};

}  // namespace

QString XqvFilterHelpId(const QString& aHelpId) {
  // The strings service holds the rule, shared by every part of the program.
  return xqv::di::GlobalContainer().Resolve<IXqvCliServiceStrings>()->FilterHelpId(aHelpId);
}

bool XqvTopicIsVisibleWithAncestors(TXqvMemDataTable& aTopics, const QString& aTopicId) {
  if (!aTopics.Active()) return true;
  std::unique_ptr<TXqvMemDataTable> c = aTopics.Clone();
  QSet<QString> seen;
  for (QString id = aTopicId; !id.isEmpty() && id != QLatin1String(kXqvProjectTopicId) && !seen.contains(id);) {
    seen.insert(id);
    if (!c->Locate(QStringLiteral("idtopics"), {id})) return true;
    if (!c->IsNull(QStringLiteral("visibility"))) {
      const qint64 v = c->AsInteger(QStringLiteral("visibility"));
      if (v < 0 || v > 1) return false;
    }
    id = c->AsString(QStringLiteral("idparent"));
  }
  return true;
}

std::shared_ptr<IXqvTopicContentServer> XqvDataConnectionTopicContentServer() {
  return std::make_shared<TDataConnectionTopicContentServer>();
}

// --- TXqvTopics: helpers ----------------------------------------------------------

TXqvTopics::TXqvTopics(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {}

bool TXqvTopics::LocateTopic(const QString& aTopicId) {
  if (aTopicId.isEmpty() || !FDataTable || !FDataTable->Active()) return false;
  return FDataTable->Locate(kId, {aTopicId});
}

QVariant TXqvTopics::ReadField(const QString& aTopicId, const char* aField, bool* aFound) {
  if (aFound) *aFound = false;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  if (aFound) *aFound = true;
  return FDataTable->Value(QString::fromLatin1(aField));
}

bool TXqvTopics::WriteField(const QString& aTopicId, const char* aField, const QVariant& aValue,
                            const QString& aTraceFmt, const QVariantList& aTraceArgs) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateTopic(aTopicId)) return false;
    FDataTable->Edit();
    try {
      FDataTable->SetValue(QString::fromLatin1(aField), aValue);
    } catch (...) {
      FDataTable->Cancel();
      throw;
    }
    XqvPostOrCancel(*FDataTable);
    return true;
  } catch (...) {
    LogFailure(aTraceFmt, aTraceArgs);
    throw;
  }
}

int TXqvTopics::ReadOrder() const { return ToInt(FDataTable->Value(kOrder)); }

QString TXqvTopics::HelpIdOut(const QString& aTopicId, const QString& aStored) const {
  // A running generator may publish other help ids than the stored ones.
  return CurrentGenerator ? CurrentGenerator->Hook_HelpID(aTopicId, aStored) : aStored;
}

TXqvTopicsInfo TXqvTopics::CurrentRecord(bool aWithOrder) const {
  TXqvTopicsInfo r;
  const TXqvMemDataTable& t = *FDataTable;
  r.Id = t.Value(kId).toString();
  r.Caption = t.Value(QStringLiteral("caption")).toString();
  r.HelpId = HelpIdOut(r.Id, t.Value(QStringLiteral("helpid")).toString());
  r.HelpContext = ToInt(t.Value(QStringLiteral("helpcontext")));
  r.Kind = ToInt(t.Value(QStringLiteral("kind")));
  if (aWithOrder) r.Order = ToInt(t.Value(kOrder));
  r.Visibility = ToInt(t.Value(QStringLiteral("visibility")));
  r.ParentId = t.Value(kParent).toString();
  return r;
}

QList<QPair<QString, int>> TXqvTopics::ChildrenByOrder(const QString& aParentId) {
  QList<QPair<QString, int>> r;
  Restrict(*FDataTable, XqvFilterEquals(kParent, aParentId));
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
    r.append({FDataTable->Value(kId).toString(), ReadOrder()});
  ClearFilter(*FDataTable);
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return r;
}

bool TXqvTopics::IsSelfOrDescendant(const QString& aCandidate, const QString& aTopicId) {
  // Climbs from the candidate; the step bound ends the climb on a cyclic chain.
  QString cur = aCandidate;
  for (int steps = FDataTable->RecordCount() + 1; steps >= 0 && !cur.isEmpty(); --steps) {
    if (cur == aTopicId) return true;
    if (cur == ProjectTopicId() || !LocateTopic(cur)) return false;
    cur = FDataTable->Value(kParent).toString();
  }
  return false;
}

bool TXqvTopics::PlaceTopic(const QString& aTopicId, const QString& aParent, int anOrder) {
  if (!LocateTopic(aTopicId)) return false;
  FDataTable->Edit();
  FDataTable->SetValue(kParent, aParent);
  FDataTable->SetValue(kOrder, anOrder);
  XqvPostOrCancel(*FDataTable);
  return true;
}

QString TXqvTopics::SiblingOf(const QString& aTopicId, bool aNext) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  const QString parent = FDataTable->Value(kParent).toString();
  const int order = ReadOrder();
  QString best;
  int bestOrder = 0;
  for (const auto& [id, o] : ChildrenByOrder(parent)) {
    if (aNext ? o > order : o < order) {
      if (best.isEmpty() || (aNext ? o < bestOrder : o >= bestOrder)) {
        best = id;
        bestOrder = o;
      }
    }
  }
  return best;
}

// --- TXqvTopics: structure --------------------------------------------------------

QString TXqvTopics::CreateTopic() {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return {};
    const QString project = GetProjectTopic();
    if (project.isEmpty()) return {};
    const QString id = NewCompactId(32);
    FDataTable->Append();
    try {
      FDataTable->SetValue(QStringLiteral("caption"), XqvTr("New topic"));
      FDataTable->SetValue(kId, id);
      FDataTable->SetValue(kParent, project);
    } catch (...) {
      FDataTable->Cancel();
      throw;
    }
    XqvPostOrCancel(*FDataTable);
    MoveTopic(id, project, xtamAddChild);
    SetTopicHelpId(id, XqvTr("New topic"));
    SetTopicHelpContext(id, 0);
    return id;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.CreateTopic()"));
    throw;
  }
}

void TXqvTopics::CreateMultipleTopics(const QStringList& aTopicList, const QString& aParentTopic,
                                      QStringList* aGeneratedIds) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return;
    QString prev = aParentTopic;
    int prevLevel = -1;
    for (const QString& line : aTopicList) {
      int level = 0;
      while (level < line.size() && line[level] == QLatin1Char('\t')) ++level;
      const QString text = line.mid(level).trimmed();
      if (text.isEmpty()) continue;
      const QString id = CreateTopic();
      if (id.isEmpty()) return;
      SetTopicCaption(id, text);
      SetTopicHelpId(id, text);
      if (aGeneratedIds) aGeneratedIds->append(id);
      if (level > prevLevel) {
        MoveTopic(id, prev, xtamAddChild);
        if (level > prevLevel + 1) level = prevLevel + 1;
      } else if (level == prevLevel) {
        MoveTopic(id, prev, xtamAdd);
      } else {
        QString up = prev;
        for (int i = 0; i < prevLevel - level; ++i) {
          const QString parent = GetTopicParent(up);
          if (parent.isEmpty() || parent == TreeRootId()) break;
          up = parent;
        }
        MoveTopic(id, up, xtamAdd);
      }
      prev = id;
      prevLevel = level;
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.CreateMultipleTopics(LIST, \"%s\", LIST)"), {aParentTopic});
    throw;
  }
}

bool TXqvTopics::DeleteTopic(const QString& aTopicId) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || aTopicId == ProjectTopicId()) return false;
    // Children before parents. The visited set ends a cyclic chain: a topic
    // met again is deleted by the call that met it first.
    QList<QString> order;
    QSet<QString> seen{aTopicId};
    QList<QString> todo{aTopicId};
    while (!todo.isEmpty()) {
      const QString cur = todo.takeFirst();
      order.append(cur);
      Restrict(*FDataTable, XqvFilterEquals(kParent, cur));
      for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) {
        const QString child = FDataTable->Value(kId).toString();
        if (child == ProjectTopicId() || seen.contains(child)) continue;
        seen.insert(child);
        todo.append(child);
      }
      ClearFilter(*FDataTable);
    }
    if (!LocateTopic(aTopicId)) return false;
    for (auto it = order.crbegin(); it != order.crend(); ++it)
      if (LocateTopic(*it)) FDataTable->Delete();
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.DeleteTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

void TXqvTopics::DeleteAllTopics() {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return;
    FDataTable->First();
    while (!FDataTable->Eof()) {
      if (FDataTable->Value(kId).toString() == ProjectTopicId())
        FDataTable->Next();
      else
        FDataTable->Delete();
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.DeleteAllTopics()"));
    throw;
  }
}

bool TXqvTopics::MoveTopic(const QString& aTopicId, const QString& aReferencedTopicId,
                           TXqvTopicsAttachMode oAttachMode) {
  if (aReferencedTopicId.isEmpty() || aTopicId == ProjectTopicId()) return false;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return false;
  const QString project = ProjectTopicId();
  switch (oAttachMode) {
    case xtamAdd:
    case xtamAddFirst: {
      if (aReferencedTopicId == project) return false;
      const QString parent = GetTopicParent(aReferencedTopicId);
      if (parent.isEmpty()) return false;
      return MoveTopic(aTopicId, parent, oAttachMode == xtamAdd ? xtamAddChild : xtamAddChildFirst);
    }
    case xtamAddChild: {
      // The reference becomes the parent: it must exist and not lie in the
      // moved subtree.
      if (!LocateTopic(aReferencedTopicId) || IsSelfOrDescendant(aReferencedTopicId, aTopicId)) return false;
      const auto children = ChildrenByOrder(aReferencedTopicId);
      int n = 0;
      for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (it->first != aTopicId) {
          n = it->second + 1;
          break;
        }
      return PlaceTopic(aTopicId, aReferencedTopicId, n);
    }
    case xtamAddChildFirst: {
      if (!LocateTopic(aReferencedTopicId) || IsSelfOrDescendant(aReferencedTopicId, aTopicId)) return false;
      const auto children = ChildrenByOrder(aReferencedTopicId);
      for (const auto& c : children)
        if (c.first != aTopicId) return MoveTopic(aTopicId, c.first, xtamInsert);
      return MoveTopic(aTopicId, aReferencedTopicId, xtamAddChild);
    }
    case xtamInsert: {
      if (aReferencedTopicId == project || aReferencedTopicId == aTopicId) return false;
      const QString parent = GetTopicParent(aReferencedTopicId);
      if (parent.isEmpty() || IsSelfOrDescendant(parent, aTopicId)) return false;
      if (!LocateTopic(aReferencedTopicId)) return false;
      const int r = ReadOrder();
      // Shift the siblings at or after the reference by one, each once.
      QList<QString> shifted;
      for (const auto& [id, o] : ChildrenByOrder(parent))
        if (o >= r) shifted.append(id);
      for (const QString& id : shifted) {
        if (!LocateTopic(id)) continue;
        FDataTable->Edit();
        FDataTable->SetValue(kOrder, ReadOrder() + 1);
        XqvPostOrCancel(*FDataTable);
      }
      return PlaceTopic(aTopicId, parent, r);
    }
  }
  return false;
}

bool TXqvTopics::MoveTopicUp(const QString& aTopicId) {
  const QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty() || s == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, s, xtamInsert);
}

bool TXqvTopics::MoveTopicDown(const QString& aTopicId) {
  const QString s1 = GetTopicNextSibbling(aTopicId);
  if (s1.isEmpty()) return false;
  const QString s2 = GetTopicNextSibbling(s1);
  if (!s2.isEmpty()) return MoveTopic(aTopicId, s2, xtamInsert);
  return MoveTopic(aTopicId, GetTopicParent(aTopicId), xtamAddChild);
}

bool TXqvTopics::MoveTopicLeft(const QString& aTopicId) {
  if (aTopicId == ProjectTopicId()) return false;
  const QString p = GetTopicParent(aTopicId);
  if (p.isEmpty() || p == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, p, xtamInsert) && MoveTopicDown(aTopicId);
}

bool TXqvTopics::MoveTopicRight(const QString& aTopicId) {
  const QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty() || s == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, s, xtamAddChild);
}

// --- TXqvTopics: walks and lists --------------------------------------------------

QString TXqvTopics::GetProjectTopic() {
  TXqvFuncStateGuard g(*this);
  return g.Saved() && LocateTopic(ProjectTopicId()) ? ProjectTopicId() : QString();
}

QString TXqvTopics::GetTopicParent(const QString& aTopicId) {
  return ReadField(aTopicId, "idparent").toString();
}

int TXqvTopics::GetTopicOrder(const QString& aTopicId) {
  const QVariant v = ReadField(aTopicId, "order");
  return v.isNull() || !v.isValid() ? -1 : v.toInt();
}

int TXqvTopics::GetTopicLevel(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return -1;
  int level = 0;
  QString cur = aTopicId;
  for (int steps = FDataTable->RecordCount() + 1; steps >= 0; --steps) {
    if (cur == ProjectTopicId()) return level;
    if (!LocateTopic(cur)) return -1;  // the chain breaks before the project topic
    cur = FDataTable->Value(kParent).toString();
    ++level;
  }
  return -1;  // cyclic chain
}

QString TXqvTopics::GetTopicNextSibbling(const QString& aTopicId) { return SiblingOf(aTopicId, true); }
QString TXqvTopics::GetTopicPreviousSibbling(const QString& aTopicId) { return SiblingOf(aTopicId, false); }

QString TXqvTopics::GetTopicNext(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  // A topic outside the table of contents (its chain of parents breaks or
  // loops) has no next one: a walk started there would never end.
  if (GetTopicLevel(aTopicId) < 0) return {};
  const auto children = ChildrenByOrder(aTopicId);
  if (!children.isEmpty()) return children.first().first;
  const QString s = GetTopicNextSibbling(aTopicId);
  if (!s.isEmpty()) return s;
  QString a = GetTopicParent(aTopicId);
  for (int steps = FDataTable->RecordCount() + 1; steps >= 0; --steps) {
    if (a.isEmpty() || a == TreeRootId() || a == ProjectTopicId() || a == aTopicId) return {};
    const QString next = GetTopicNextSibbling(a);
    if (!next.isEmpty()) return next;
    a = GetTopicParent(a);
  }
  return {};
}

QString TXqvTopics::GetTopicPrevious(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || aTopicId == TreeRootId() || aTopicId == ProjectTopicId() || !LocateTopic(aTopicId)) return {};
  QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty()) return GetTopicParent(aTopicId);
  QSet<QString> seen{s};
  for (;;) {
    const auto children = ChildrenByOrder(s);
    if (children.isEmpty() || seen.contains(children.last().first)) return s;
    s = children.last().first;
    seen.insert(s);
  }
}

QString TXqvTopics::GetTopicFirst() {
  const QString project = GetProjectTopic();
  return project.isEmpty() ? QString() : GetTopicNext(project);
}

QString TXqvTopics::GetTopicLast() {
  const TXqvTopicsInfoArray list = GetTopicList(false);
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (!it->Id.isEmpty()) return it->Id;
  return {};
}

int TXqvTopics::GetTopicIndex(const QString& aTopicId, bool isZeroBased) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || aTopicId == ProjectTopicId() || !LocateTopic(aTopicId)) return -1;
  const int order = ReadOrder();
  int n = 0;
  for (const auto& c : ChildrenByOrder(FDataTable->Value(kParent).toString()))
    if (c.second < order) ++n;
  return isZeroBased ? n : n + 1;
}

TXqvIntegerArray TXqvTopics::GetTopicIndexHierarchy(const QString& aTopicId, bool isZeroBased) {
  TXqvFuncStateGuard g(*this);
  TXqvIntegerArray r;
  if (!g.Saved()) return r;
  const int own = GetTopicIndex(aTopicId, isZeroBased);
  if (own < 0) return r;
  r.append(own);
  QSet<QString> seen{aTopicId};
  QString cur = GetTopicParent(aTopicId);
  while (!cur.isEmpty() && !seen.contains(cur) && LocateTopic(cur)) {
    seen.insert(cur);
    const int i = GetTopicIndex(cur, isZeroBased);
    if (i >= 0) r.append(i);
    cur = GetTopicParent(cur);
  }
  std::reverse(r.begin(), r.end());
  return r;
}

int TXqvTopics::GetTopicDirectChildrenCount(const QString& aParentId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return 0;
  Restrict(*FDataTable, XqvFilterEquals(kParent, aParentId));
  const int n = FDataTable->RecordCount();
  ClearFilter(*FDataTable);
  return n;
}

TXqvTopicsInfoArray TXqvTopics::GetTopicDirectChildrenList(const QString& aParentId) {
  TXqvFuncStateGuard g(*this);
  TXqvTopicsInfoArray r;
  if (!g.Saved()) return r;
  for (const auto& c : ChildrenByOrder(aParentId))
    if (LocateTopic(c.first)) r.push_back(CurrentRecord(true));
  return r;
}

int TXqvTopics::GetTopicCount() {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return 0;
  ClearFilter(*FDataTable);
  return FDataTable->RecordCount();
}

TXqvTopicsInfoArray TXqvTopics::GetTopicList(bool aIncludingProjectTopic) {
  TXqvFuncStateGuard g(*this);
  TXqvTopicsInfoArray r;
  if (!g.Saved()) return r;
  ClearFilter(*FDataTable);
  const int count = FDataTable->RecordCount();
  if (!LocateTopic(ProjectTopicId())) return r;
  // One pass over the rows builds the children of every parent; the
  // pre-order walk then reaches each row once, whatever its chain looks like.
  std::vector<TXqvTopicsInfo> rows;
  rows.reserve(count);
  QHash<QString, QList<int>> children;
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) {
    rows.push_back(CurrentRecord(true));
    children[rows.back().ParentId].append(static_cast<int>(rows.size()) - 1);
  }
  for (auto& list : children)
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return rows[a].Order < rows[b].Order; });
  r.resize(aIncludingProjectTopic ? count : std::max(0, count - 1));
  size_t next = 0;
  QSet<QString> seen;
  std::vector<int> stack;
  int projectIndex = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].Id == ProjectTopicId()) projectIndex = i;
  stack.push_back(projectIndex);
  while (!stack.empty() && next < r.size()) {
    const int i = stack.back();
    stack.pop_back();
    if (seen.contains(rows[i].Id)) continue;
    seen.insert(rows[i].Id);
    if (i != projectIndex || aIncludingProjectTopic) r[next++] = rows[i];
    const QList<int>& kids = children.value(rows[i].Id);
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) stack.push_back(*it);
  }
  return r;
}

TXqvTopicsInfoArray TXqvTopics::GetTopicListWithCaption(const QString& aCaption, bool isPartialCaption) {
  TXqvFuncStateGuard g(*this);
  TXqvTopicsInfoArray r;
  if (!g.Saved() || aCaption.trimmed().isEmpty()) return r;
  const QString pattern = isPartialCaption ? QStringLiteral("%") + aCaption + QStringLiteral("%") : aCaption;
  Restrict(*FDataTable, QStringLiteral("caption LIKE %1 AND %2 <> %3")
                            .arg(XqvFilterQuote(pattern), kId, XqvFilterQuote(ProjectTopicId())));
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) r.push_back(CurrentRecord(true));
  ClearFilter(*FDataTable);
  return r;
}

TXqvTopicsInfo TXqvTopics::GetTopicInfo(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  return CurrentRecord(true);
}

QString TXqvTopics::GetCurrentTopic() const {
  if (!FDataTable || !FDataTable->Active() || FDataTable->RecNo() == 0) return {};
  return FDataTable->Value(kId).toString();
}

bool TXqvTopics::SetCurrentTopic(const QString& aTopicId) {
  try {
    return LocateTopic(aTopicId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.SetCurrentTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

// --- TXqvTopics: columns -----------------------------------------------------------

QString TXqvTopics::GetTopicCaption(const QString& aTopicId) { return ReadField(aTopicId, "caption").toString(); }

void TXqvTopics::SetTopicCaption(const QString& aTopicId, const QString& sNewCaption) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateTopic(aTopicId)) return;
    const bool sync = SynchronizeHelpId ? SynchronizeHelpId() : true;
    const QString h = sync ? GenerateUniqueHelpId(sNewCaption, {aTopicId}) : QString();
    if (!LocateTopic(aTopicId)) return;
    FDataTable->Edit();
    FDataTable->SetValue(QStringLiteral("caption"), sNewCaption);
    if (!h.isEmpty()) FDataTable->SetValue(QStringLiteral("helpid"), h);
    XqvPostOrCancel(*FDataTable);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.SetTopicCaption(\"%s\", \"%s\")"), {aTopicId, sNewCaption});
    throw;
  }
}

QString TXqvTopics::GetTopicDescription(const QString& aTopicId) {
  return ReadField(aTopicId, "description").toString();
}
void TXqvTopics::SetTopicDescription(const QString& aTopicId, const QString& aDescription) {
  WriteField(aTopicId, "description", aDescription, QStringLiteral("TXqvTopics.SetTopicDescription(\"%s\", \"%s\")"),
             {aTopicId, aDescription});
}

int TXqvTopics::GetTopicKind(const QString& aTopicId) { return ToInt(ReadField(aTopicId, "kind")); }
int TXqvTopics::SetTopicKind(const QString& aTopicId, int aNewKind) {
  if (!WriteField(aTopicId, "kind", static_cast<qint8>(aNewKind & 0xFF), QStringLiteral("TXqvTopics.SetTopicKind(\"%s\", %d)"),
                  {aTopicId, aNewKind}))
    return -1;
  return GetTopicKind(aTopicId);
}

int TXqvTopics::GetTopicVisibility(const QString& aTopicId) {
  if (aTopicId == ProjectTopicId()) return 0;
  try {
    return ToInt(ReadField(aTopicId, "visibility"));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.GetTopicVisibility(\"%s\")"), {aTopicId});
    throw;
  }
}
void TXqvTopics::SetTopicVisibility(const QString& aTopicId, int aVisibility) {
  if (aTopicId == ProjectTopicId()) return;
  WriteField(aTopicId, "visibility", static_cast<qint8>(aVisibility & 0xFF),
             QStringLiteral("TXqvTopics.SetTopicVisibility(\"%s\", %d)"), {aTopicId, aVisibility});
}

int TXqvTopics::GetTopicHeaderKind(const QString& aTopicId) { return ToInt(ReadField(aTopicId, "headerkind")); }
void TXqvTopics::SetTopicHeaderKind(const QString& aTopicId, int anHeaderKind) {
  WriteField(aTopicId, "headerkind", static_cast<qint8>(anHeaderKind & 0xFF),
             QStringLiteral("TXqvTopics.SetTopicHeaderKind(\"%s\", %d)"), {aTopicId, anHeaderKind});
}
int TXqvTopics::GetTopicFooterKind(const QString& aTopicId) { return ToInt(ReadField(aTopicId, "footerkind")); }
void TXqvTopics::SetTopicFooterKind(const QString& aTopicId, int aFooterKind) {
  WriteField(aTopicId, "footerkind", static_cast<qint8>(aFooterKind & 0xFF),
             QStringLiteral("TXqvTopics.SetTopicFooterKind(\"%s\", %d)"), {aTopicId, aFooterKind});
}

QString TXqvTopics::GetTopicHeaderText(const QString& aTopicId) { return ReadField(aTopicId, "headertext").toString(); }
QString TXqvTopics::SetTopicHeaderText(const QString& aTopicId, const QString& anHeaderText) {
  if (!WriteField(aTopicId, "headertext", anHeaderText, QStringLiteral("TXqvTopics.SetTopicHeaderText(\"%s\", \"%s\")"),
                  {aTopicId, anHeaderText}))
    return anHeaderText;
  return GetTopicHeaderText(aTopicId);
}
QString TXqvTopics::GetTopicFooterText(const QString& aTopicId) { return ReadField(aTopicId, "footertext").toString(); }
QString TXqvTopics::SetTopicFooterText(const QString& aTopicId, const QString& aFooterText) {
  if (!WriteField(aTopicId, "footertext", aFooterText, QStringLiteral("TXqvTopics.SetTopicFooterText(\"%s\", \"%s\")"),
                  {aTopicId, aFooterText}))
    return aFooterText;
  return GetTopicFooterText(aTopicId);
}

QString TXqvTopics::GetTopicHelpId(const QString& aTopicId) {
  bool found = false;
  const QString stored = ReadField(aTopicId, "helpid", &found).toString();
  return found ? HelpIdOut(aTopicId, stored) : QString();
}
QString TXqvTopics::SetTopicHelpId(const QString& aTopicId, const QString& aHelpId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  const QString unique = GenerateUniqueHelpId(aHelpId, {aTopicId});
  WriteField(aTopicId, "helpid", unique, QStringLiteral("TXqvTopics.SetTopicHelpId(\"%s\", \"%s\")"),
             {aTopicId, aHelpId});
  return unique;
}

int TXqvTopics::GetTopicHelpContext(const QString& aTopicId) { return ToInt(ReadField(aTopicId, "helpcontext")); }
int TXqvTopics::SetTopicHelpContext(const QString& aTopicId, int aHelpContext) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return -1;
  const int unique = GenerateUniqueHelpContext(aHelpContext, {aTopicId});
  WriteField(aTopicId, "helpcontext", unique, QStringLiteral("TXqvTopics.SetTopicHelpContext(\"%s\", %d)"),
             {aTopicId, aHelpContext});
  return unique;
}

int TXqvTopics::GetTopicIconIndex(const QString& aTopicId) {
  bool found = false;
  const QVariant v = ReadField(aTopicId, "iconindex", &found);
  return found && !v.isNull() ? v.toInt() : -1;
}
void TXqvTopics::SetTopicIconIndex(const QString& aTopicId, int nIconIndex) {
  WriteField(aTopicId, "iconindex", nIconIndex, QStringLiteral("TXqvTopics.SetTopicIconIndex(\"%s\", %d)"),
             {aTopicId, nIconIndex});
}

QString TXqvTopics::GetTopicStatusId(const QString& aTopicId) { return ReadField(aTopicId, "idstatus").toString(); }
void TXqvTopics::SetTopicStatusId(const QString& aTopicId, const QString& aStatusId) {
  if (StatusExists ? !StatusExists(aStatusId) : aStatusId.isEmpty()) return;
  WriteField(aTopicId, "idstatus", aStatusId, QStringLiteral("TXqvTopics.SetTopicStatusId(\"%s\", \"%s\")"),
             {aTopicId, aStatusId});
}

QString TXqvTopics::GetTopicUrlLink(const QString& aTopicId) { return ReadField(aTopicId, "urllink").toString(); }
void TXqvTopics::SetTopicUrlLink(const QString& aTopicId, const QString& anUrlLink) {
  WriteField(aTopicId, "urllink", anUrlLink, QStringLiteral("TXqvTopics.SetTopicUrlLink(\"%s\", \"%s\")"),
             {aTopicId, anUrlLink});
}
QString TXqvTopics::GetTopicUrlFile(const QString& aTopicId) { return ReadField(aTopicId, "urlfile").toString(); }
void TXqvTopics::SetTopicUrlFile(const QString& aTopicId, const QString& anUrlFile) {
  WriteField(aTopicId, "urlfile", anUrlFile, QStringLiteral("TXqvTopics.SetTopicUrlFile(\"%s\", \"%s\")"),
             {aTopicId, anUrlFile});
}

QDateTime TXqvTopics::GetTopicCreationDateTime(const QString& aTopicId) {
  return ReadField(aTopicId, "datecreated").toDateTime();
}
QDateTime TXqvTopics::GetTopicModificationDateTime(const QString& aTopicId) {
  return ReadField(aTopicId, "datemodified").toDateTime();
}
void TXqvTopics::_SetTopicModificationDateTime(const QString& aTopicId, const QDateTime& aModificationDateTime) {
  if (aTopicId == ProjectTopicId()) return;
  WriteField(aTopicId, "datemodified", aModificationDateTime,
             QStringLiteral("TXqvTopics.SetTopicModificationDateTime(\"%s\", DATETIME)"), {aTopicId});
}

QString TXqvTopics::GetTopicHeaderTextCalculated(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  switch (ToInt(FDataTable->Value(QStringLiteral("headerkind")))) {
    case 0: return FDataTable->Value(QStringLiteral("caption")).toString();
    case 1: return FDataTable->Value(QStringLiteral("headertext")).toString();
    default: return {};
  }
}

QString TXqvTopics::GetTopicFooterTextCalculated(const QString& aTopicId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return {};
  switch (ToInt(FDataTable->Value(QStringLiteral("footerkind")))) {
    case 0: return ProjectCopyright ? ProjectCopyright() : QString();
    case 1: return FDataTable->Value(QStringLiteral("footertext")).toString();
    default: return {};
  }
}

bool TXqvTopics::GetTopicIsLocked(const QString& aTopicId, QString& aLockUser, QDateTime& aLockDateTime) {
  aLockUser.clear();
  if (!modDataConnection) return false;
  return modDataConnection->ServiceXqv5().IsResourceLocked(XqvResourceType::Topic, aTopicId, aLockUser, aLockDateTime);
}

QString TXqvTopics::GenerateUniqueHelpId(const QString& aBaseHelpId, const QStringList& aFilteredTopics) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return {};
    Restrict(*FDataTable, ExcludingFilter(aFilteredTopics));
    const int col = FDataTable->FieldIndex(QStringLiteral("helpid"));
    // One look-up set instead of a table search per candidate.
    QSet<QString> taken;
    for (int i = 0, n = FDataTable->RecordCount(); i < n; ++i) taken.insert(FDataTable->ValueAt(i, col).toString().toLower());
    return UniqueHelpId(aBaseHelpId, [&](const QString& c) { return taken.contains(c.toLower()); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.GenerateUniqueHelpId(\"%s\", LIST)"), {aBaseHelpId});
    throw;
  }
}

int TXqvTopics::GenerateUniqueHelpContext(int aBaseHelpContext, const QStringList& aFilteredTopics) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return -1;
    Restrict(*FDataTable, ExcludingFilter(aFilteredTopics));
    const int col = FDataTable->FieldIndex(QStringLiteral("helpcontext"));
    QSet<int> taken;
    for (int i = 0, n = FDataTable->RecordCount(); i < n; ++i) {
      const QVariant v = FDataTable->ValueAt(i, col);
      if (!v.isNull() && v.isValid()) taken.insert(v.toInt());
    }
    int c = std::max(0, aBaseHelpContext);
    while (taken.contains(c)) ++c;
    return c;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.GenerateUniqueHelpContext(%d, LIST)"), {aBaseHelpContext});
    throw;
  }
}

// --- TXqvTopics: content ----------------------------------------------------------

std::unique_ptr<QBuffer> TXqvTopics::GetTopicContent(const QString& aTopicId) {
  {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateTopic(aTopicId) || !XqvTopicsContent) return nullptr;
  }
  auto r = std::make_unique<QBuffer>();
  r->setData(XqvTopicsContent->GetTopicContent(aTopicId));
  r->open(QIODevice::ReadOnly);
  return r;
}

void TXqvTopics::SetTopicContent(const QString& aTopicId, QIODevice* aContentStream) {
  try {
    bool found = false;
    {
      TXqvFuncStateGuard g(*this);
      found = g.Saved() && LocateTopic(aTopicId);
    }
    if (found && XqvTopicsContent) XqvTopicsContent->SetTopicContent(aTopicId, aContentStream);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.SetTopicContent(\"%s\", STREAM)"), {aTopicId});
    throw;
  }
}

QString TXqvTopics::GetTopicContentChecksum(const QString& aTopicId) {
  return XqvTopicsContent ? XqvTopicsContent->GetTopicContentChecksum(aTopicId) : QString();
}

QString TXqvTopics::GetTopicContentAsHtml(const QString& aTopicId) {
  if (auto* html = XqvGeneratorAs<IXqvGenerator_ScriptHtml>()) return html->GetHtmlPiece(aTopicId + QStringLiteral("-C"));
  return QStringLiteral("<!-- %1 -->")
      .arg(XqvTr("This HTML content is not available yet: it is only available when generating an HTML related "
                 "documentation."));
}

QString TXqvTopics::GetTopicContentAsMarkdown(const QString& aTopicId) {
  if (auto* markdown = XqvGeneratorAs<IXqvGenerator_Markdown>()) return markdown->GetTopicMarkdown(aTopicId);
  return {};
}

// --- TXqvTopics_Fast ---------------------------------------------------------------

TXqvTopics_Fast::TXqvTopics_Fast(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {}

void TXqvTopics_Fast::RefreshCache() {
  FCachedHelpIds.clear();
  FCachedHelpContext.clear();
  FCachedMaxOrder = 0;
  FCachedMaxHelpContext = 0;
  FHasProjectTopic = false;
  if (!XqvTopics) return;
  FHasProjectTopic = !XqvTopics->GetProjectTopic().isEmpty();
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) {
    if (t.Id.isEmpty()) continue;
    FCachedMaxOrder = std::max(FCachedMaxOrder, t.Order);
    FCachedMaxHelpContext = std::max(FCachedMaxHelpContext, t.HelpContext);
    // Older data may hold duplicates: the first topic keeps the entry.
    FCachedHelpIds.insert(t.HelpId.toLower(), t.Id);
    if (!FCachedHelpContext.contains(t.HelpContext)) FCachedHelpContext.insert(t.HelpContext, t.Id);
  }
  // Reached or not by the walk, every stored help id counts as taken.
  if (FDataTable && FDataTable->Active()) {
    TXqvFuncStateGuard g(*this);
    const int hid = FDataTable->FieldIndex(QStringLiteral("helpid"));
    const int hc = FDataTable->FieldIndex(QStringLiteral("helpcontext"));
    const int id = FDataTable->FieldIndex(QStringLiteral("idtopics"));
    ClearFilter(*FDataTable);
    for (int i = 0, n = FDataTable->RecordCount(); i < n; ++i) {
      const QString key = FDataTable->ValueAt(i, hid).toString().toLower();
      if (!FCachedHelpIds.contains(key)) FCachedHelpIds.insert(key, FDataTable->ValueAt(i, id).toString());
      const QVariant c = FDataTable->ValueAt(i, hc);
      if (!c.isNull() && c.isValid() && !FCachedHelpContext.contains(c.toInt()))
        FCachedHelpContext.insert(c.toInt(), FDataTable->ValueAt(i, id).toString());
    }
  }
}

QString TXqvTopics_Fast::CreateTopic_Fast(const QString& aTopicCaption, int aTopicKind, const QString& aTopicUrlLink,
                                          const QString& aTopicHelpId, int aTopicHelpContext) {
  if (!FDataTable || !FDataTable->Active() || !FHasProjectTopic) return {};
  const QString id = NewCompactId(32);
  try {
    FDataTable->Append();
    try {
      FDataTable->SetValue(QStringLiteral("caption"), aTopicCaption);
      FDataTable->SetValue(kId, id);
      FDataTable->SetValue(kParent, ProjectTopicId());
      FDataTable->SetValue(QStringLiteral("kind"), aTopicKind);
      FDataTable->SetValue(kOrder, FCachedMaxOrder + 1);
      FDataTable->SetValue(QStringLiteral("urllink"), aTopicUrlLink);
      const QString helpId = UniqueHelpId(aTopicHelpId.isEmpty() ? aTopicCaption : aTopicHelpId,
                                          [this](const QString& c) { return FCachedHelpIds.contains(c.toLower()); });
      FDataTable->SetValue(QStringLiteral("helpid"), helpId);
      int context = aTopicHelpContext;
      if (context < 0 || FCachedHelpContext.contains(context)) {
        context = ++FCachedMaxHelpContext;
        while (FCachedHelpContext.contains(context)) context = ++FCachedMaxHelpContext;
      } else {
        FCachedMaxHelpContext = std::max(FCachedMaxHelpContext, context);
      }
      FDataTable->SetValue(QStringLiteral("helpcontext"), context);
      FDataTable->Post();
      FCachedHelpContext.insert(context, id);
      FCachedHelpIds.insert(helpId.toLower(), id);
    } catch (...) {
      FDataTable->Cancel();
      throw;
    }
    ++FCachedMaxOrder;
    return id;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics_Fast.CreateTopic_Fast(\"%s\", %d, \"%s\", \"%s\", %d)"),
               {aTopicCaption, aTopicKind, aTopicUrlLink, aTopicHelpId, aTopicHelpContext});
    throw;
  }
}

// --- TXqvTopicsContent ---------------------------------------------------------------

TXqvTopicsContent::TXqvTopicsContent(TXqvMemDataTable* aDataTable, std::shared_ptr<IXqvTopicContentServer> aServer)
    : TXqvFuncBase(aDataTable), FServer(std::move(aServer)) {}

QByteArray TXqvTopicsContent::GetTopicContent(const QString& aTopicId) {
  const auto local = FLocalData.find(aTopicId);
  if (local != FLocalData.end()) return local->second;
  try {
    if (!FServer) throw EInvalidOperation(QStringLiteral("No project server"));
    return FServer->GetTopicContent(aTopicId);
  } catch (...) {
    const QString message =
        Format(XqvTr("An error occurred while fetching the topic content from the project file. Make sure this is a "
                     "valid Scrivane project: %s"),
               {XqvExceptionMessage(std::current_exception())});
    LogFailure(QStringLiteral("TXqvTopicsContent.GetTopicContent(\"%s\")"), {aTopicId});
    if (NotifyUser) NotifyUser(message);
    throw EXqvTopicContentFetchError(message);
  }
}

QString TXqvTopicsContent::GetTopicContentChecksum(const QString& aTopicId) {
  const auto local = FLocalData.find(aTopicId);
  if (local != FLocalData.end())
    return local->second.isEmpty()
               ? QString()
               : QString::fromLatin1(QCryptographicHash::hash(local->second, QCryptographicHash::Md5).toHex());
  return FServer ? FServer->GetTopicContentChecksum(aTopicId) : QString();
}

void TXqvTopicsContent::SetTopicContent(const QString& aTopicId, QIODevice* aContentStream) {
  if (!aContentStream || aContentStream->size() == 0) return;
  const qint64 pos = aContentStream->pos();
  if (!aContentStream->isOpen()) aContentStream->open(QIODevice::ReadOnly);
  aContentStream->seek(0);
  const QByteArray data = aContentStream->readAll();
  aContentStream->seek(pos);
  if (data.isEmpty()) return;
  FLocalData[aTopicId] = data;
  if (SetModificationTime) SetModificationTime(aTopicId, QDateTime::currentDateTime());
  if (IsServerMode && IsServerMode()) _ApplyUpdates();
}

void TXqvTopicsContent::DeleteItem(const QString& aTopicId) {
  if (FLocalData.erase(aTopicId) && IsServerMode && IsServerMode()) _ApplyUpdates();
}

void TXqvTopicsContent::_ApplyUpdates() {
  _SendUpdates();
  FLocalData.clear();
}

void TXqvTopicsContent::_SendUpdates() {
  if (FLocalData.empty()) return;
  if (!FServer) throw EInvalidOperation(QStringLiteral("No project server"));
  for (const auto& [id, data] : FLocalData)
    if (!FServer->SetTopicContent(id, data))
      throw EInOutError(Format(XqvTr("The content of the topic %s could not be stored."), {id}));
}

void TXqvTopicsContent::_CancelUpdates() { FLocalData.clear(); }

