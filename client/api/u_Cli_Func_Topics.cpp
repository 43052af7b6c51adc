/*
 * Keeps the topics of a help project: rows of a memory table that form a tree through a parent id
 * and an order. Small reads go straight to the store's rows where that is possible; otherwise a
 * guard saves the cursor, the table is filtered or searched, and the state is put back. Writes
 * locate the row, edit and post it. Caches made from the store carry its version and are made anew
 * when it differs. Topic content lives apart, as local changes over a server, and a further index
 * answers which topics a build generates. Fast creation needs its own cache refreshed beforehand.
 */
#include "u_Cli_Func_Topics.h"

#include <QBuffer>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>


#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Clipboard.Legacy.Intf.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Parallel.h"
#include "Xqv.Ro.Message.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_TopicsTags.h"

// These start as null. The code below tests the topics and the content pointer before using them,
// so a call made too early answers empty instead of crashing.
TXqvTopics* XqvTopics = nullptr;
TXqvTopics_Fast* XqvTopics_Fast = nullptr;
TXqvTopicsContent* XqvTopicsContent = nullptr;

namespace {

const QString kId = QStringLiteral("idtopics");
const QString kParent = QStringLiteral("idparent");
const QString kOrder = QStringLiteral("order");
// The limit counts the digits too: a number that does not fit takes the place of the last
// characters of the base, it does not lengthen the id.
constexpr int kMaxHelpIdLength = 32;

// Made at the first call and handed out by reference afterwards, so the comparisons in the climbs
// below do not convert the constant each time.
const QString& ProjectTopicId() {
  static const QString id = QString::fromLatin1(kXqvProjectTopicId);
  return id;
}
const QString& TreeRootId() {
  static const QString id = QString::fromLatin1(kXqvTreeRootId);
  return id;
}

// Null and invalid read as 0, so a topic without an order sorts among those of order 0, and one
// without a visibility reads like one whose visibility is 0.
int ToInt(const QVariant& v) { return v.isNull() || !v.isValid() ? 0 : v.toInt(); }

// Which version of which store a cached answer was made from.
struct TStamp {
  // Mostly an identity to compare. It is dereferenced just where the stamp was taken a moment
  // before, as for the tags in Index(); a stamp does not keep its store alive.
  const TXqvMemTableStore* Store = nullptr;
  quint64 Version = 0;
  bool operator==(const TStamp&) const = default;
};
// A missing table or store gives the default stamp, which equals that of a cache not yet filled. A
// comparison then finds no change, and no loader is run on a store that is not there.
TStamp StampOf(const TXqvMemDataTable* aTable) {
  if (!aTable || !aTable->Store()) return {};
  return {aTable->Store().get(), aTable->Store()->Version()};
}

// Steps of the help-id numbering shared by the table search and the cache:
// B is the base, C the first candidate; while C is taken the trailing
// number grows.
//
// A caller that remembers where the numbering of a base went on passes
// aResume (the key of the base and the number the walk starts after:
// answers the number to go on from) and aRemember (called with the key and
// the number answered).
using THelpIdResume = std::function<int(const QString& aKey, int aFrom)>;
using THelpIdRemember = std::function<void(const QString& aKey, int aNumber)>;

// Example: base "Setup" and number 7 give "Setup7". A base of 32 characters and number 10 give its
// first 30 characters followed by "10", again 32 in all.
QString NumberedHelpId(const QString& aBase, int aNumber) {
  const QString digits = QString::number(aNumber);
  return aBase.left(kMaxHelpIdLength - digits.size()) + digits;
}

// The first candidate: the base as a help id may be written.
QString FirstHelpIdCandidate(const QString& aBase) {
  QString b = XqvFilterHelpId(aBase);
  // A caption of which the filter leaves nothing but blanks still has to yield an id, so the
  // translated default takes its place.
  if (b.trimmed().isEmpty()) b = XqvTr("Newtopic");
  return b.left(kMaxHelpIdLength);
}

// A free first candidate is returned unchanged. Otherwise a trailing number is split off and
// counted on: "Topic9", when taken, leads to "Topic10", and "Intro" leads to "Intro1". isTaken has
// to ignore letter case itself; the callers here lower the candidate before they look it up.
QString UniqueHelpId(const QString& aBase, const std::function<bool(const QString&)>& isTaken,
                     const THelpIdResume& aResume = {}, const THelpIdRemember& aRemember = {}) {
  QString b = FirstHelpIdCandidate(aBase);
  QString c = b;
  // -1 stands for no trailing number. Counting then starts at 0, so 1 is the first number tried.
  int n = GetTrailingNumber(c);
  if (n == -1)
    n = 0;
  else
    b.chop(QString::number(n).size());
  if (!isTaken(c)) return c;
  // The key of the numbering: the base and where it starts.
  const QString key = aResume ? b + QChar(0) + QString::number(n) : QString();
  // The start number is part of the key because "Topic3" and "Topic8" share the base "Topic" but
  // begin their walks in different places. The loop below adds one before it tries, hence from -
  // 1: an answer of 57 sets n to 56 and "Topic57" is tried first.
  if (aResume) {
    const int from = aResume(key, n + 1);
    if (from > n + 1) n = from - 1;
  }
  do {
    ++n;
    c = NumberedHelpId(b, n);
  } while (isTaken(c));
  // Remembers the number just found free, not the one after it. The caller may not store the id
  // after all, and the next walk tries this number again.
  if (aRemember) aRemember(key, n);
  return c;
}

// The number aNumber in [aFrom, aBelow) whose candidate of the numbering
// aKey (as UniqueHelpId makes them) is the help id aLowered (lower-cased);
// -1 when there is none.
int NumberInCandidate(const QString& aLowered, const QString& aKey, int aFrom, int aBelow) {
  // Works backwards from the text. With the base "Topic", the range 5 to 20 and the text
  // "topic12", the tail "2" is below the range, the tail "12" rebuilds "Topic12", and 12 is the
  // answer.
  const QString base = aKey.left(aKey.indexOf(QChar(0)));
  // Ten digits are the most an int can have, so longer tails need no look.
  for (int digits = 1; digits <= 10 && digits <= aLowered.size(); ++digits) {
    const QStringView tail = QStringView(aLowered).right(digits);
    // A longer tail would hold the same character that is no digit, so the search ends here
    // instead of going on.
    if (!std::all_of(tail.begin(), tail.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) break;
    // Numbers are written without leading zeros, so a tail such as "05" cannot be one. The loop
    // goes on because a longer tail may fit: "topic105" fails with "05" and matches with "105".
    if (digits > 1 && tail.front() == u'0') continue;
    bool ok = false;
    const int n = tail.toInt(&ok);
    // The candidate is built again and compared whole, since a long base loses characters to the
    // digits and cannot simply be compared as a prefix. A tail too great for an int leaves ok
    // false.
    if (ok && n >= aFrom && n < aBelow && NumberedHelpId(base, n).toLower() == aLowered) return n;
  }
  return -1;
}

// The filter that leaves the listed topics out (empty: no filter).
QString ExcludingFilter(const QStringList& aFilteredTopics) {
  QStringList terms;
  for (const QString& id : aFilteredTopics)
    if (!id.isEmpty()) terms << QStringLiteral("%1 <> %2").arg(kId, XqvFilterQuote(id));
  // The terms are joined by AND because a row has to differ from all the listed ids. With OR, two
  // different ids would let every row pass.
  return terms.join(QStringLiteral(" AND "));
}

// Filtering is off while the expression changes and is switched on again just for one that is not
// empty, so an empty filter shows the whole table.
void Restrict(TXqvMemDataTable& t, const QString& aFilter) {
  t.SetFiltered(false);
  t.SetFilter(aFilter);
  if (!aFilter.isEmpty()) t.SetFiltered(true);
}

// The expression goes along with the flag, so that switching filtering on later does not bring
// back an old restriction.
void ClearFilter(TXqvMemDataTable& t) {
  t.SetFiltered(false);
  t.SetFilter(QString());
}


// Holds no service of its own: the data connection is looked up at each call. An instance may
// therefore be made before there is a connection and goes on working when the connection is
// replaced.
class TDataConnectionTopicContentServer : public IXqvTopicContentServer {
 public:
  QByteArray GetTopicContent(const QString& aTopicId) override { return Svc().GetTopicContent(aTopicId); }
  QString GetTopicContentChecksum(const QString& aTopicId) override { return Svc().GetTopicContentChecksum(aTopicId); }
  bool SetTopicContent(const QString& aTopicId, const QByteArray& aContent) override {
    return Svc().SetTopicContent(aTopicId, aContent);
  }
  QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds) override { return Svc().GetTopicsContent(aTopicIds); }
  // The returned function owns a share of the service, which stays alive as long as a worker keeps
  // the reader. Without a connection the function is empty, and a caller has to test it before
  // calling.
  std::function<QList<QByteArray>(const QStringList&)> ReaderForThreads() override {
    std::shared_ptr<IXqv_RO_Service_Xqv5> svc = modDataConnection ? modDataConnection->ServiceXqv5ForThreads() : nullptr;
    if (!svc) return {};
    return [svc](const QStringList& aTopicIds) { return svc->GetTopicsContent(aTopicIds); };
  }

 private:
  // The plain calls cannot go on without a connection, so its absence is thrown here and not
  // passed on as a null reference.
  static IXqv_RO_Service_Xqv5& Svc() {
    if (!modDataConnection) throw EInvalidOperation(QStringLiteral("No data connection"));
    return modDataConnection->ServiceXqv5();
  }
};

}  // namespace

// The length limit and the uniqueness are no part of this rule; FirstHelpIdCandidate and
// UniqueHelpId see to those.
QString XqvFilterHelpId(const QString& aHelpId) {
  // The strings service holds the rule, shared by every part of the program.
  return xqv::di::GlobalContainer().Resolve<IXqvCliServiceStrings>()->FilterHelpId(aHelpId);
}

// Climbs on a clone, so the cursor that moves is not the one of the table passed in. What cannot
// be judged counts as visible: a closed table, an id without a row, an empty parent or a chain
// that loops.
bool XqvTopicIsVisibleWithAncestors(TXqvMemDataTable& aTopics, const QString& aTopicId) {
  if (!aTopics.Active()) return true;
  std::unique_ptr<TXqvMemDataTable> c = aTopics.Clone();
  QSet<QString> seen;
  // The climb ends at the project topic, whose own visibility is not looked at, at an empty
  // parent, or at an id met before. Without the set, a cyclic chain would keep it running.
  for (QString id = aTopicId; !id.isEmpty() && id != QLatin1String(kXqvProjectTopicId) && !seen.contains(id);) {
    seen.insert(id);
    if (!c->Locate(QStringLiteral("idtopics"), {id})) return true;
    if (!c->IsNull(QStringLiteral("visibility"))) {
      const qint64 v = c->AsInteger(QStringLiteral("visibility"));
      // 0 and 1 both pass here, and so does null. One ancestor with another value hides the topic,
      // whatever the topic's own value is.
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

struct TXqvTopics::TReadCache {
  // The store whose column numbers are kept. They mean nothing for another store, so Column()
  // drops them when this pointer differs.
  const TXqvMemTableStore* ColumnsOf = nullptr;
  // A QLatin1String does not own its characters: the keys point at the names passed to Column(),
  // which therefore have to be string literals or live as long as this cache.
  QHash<QLatin1String, int> Columns;  // by field name as the code writes it
  // The same few field names are asked for on every read: known by the
  // address of the name first, without hashing it.
  struct TNamedColumn {
    // Compared as an address, not as text. The same name written in two places may have two
    // addresses; it then takes two entries with the same index, which does no harm.
    const char* Name = nullptr;
    int Index = -1;
  };
  // Filled from the front. Once the 16 entries are used, further names are answered by the hash
  // above.
  std::array<TNamedColumn, 16> Named{};
  // A page asks for the same few topics many times in a row (its own, the
  // previous and the next one): the rows found last, valid for one version
  // of the store (held weakly: a store made later at the same address is
  // another one).
  struct TFound {
    QString Id;
    // Null marks an entry not in use.
    const TXqvMemRow* Row = nullptr;
  };
  std::weak_ptr<TXqvMemTableStore> FoundIn;
  quint64 FoundVersion = 0;
  std::array<TFound, 4> Found{};
  // Counts on and is taken modulo the size of the array, so a new find replaces the oldest of the
  // four.
  unsigned NextFound = 0;
  // A version asked for many topics beyond those few (a build asks for
  // every topic several times over) looks its ids up in a table of its own.
  // The store's index keeps no hashes: every key it probes is compared in
  // full, and each such key lies far away in memory. Here a probe compares
  // a stored hash, and only a match compares the id. The table answers what
  // the index answers: it is made from it, each key with the row that a
  // look-up of the key finds (the first of its rows).
  unsigned Misses = 0;  // look-ups of this version that the rows above did not answer
  // Open addressing by the id's hash; a free slot has no row. A slot's
  // units are those of its key, which IdKeys holds: an id asked for may be a
  // copy of that very key (texts are shared), and then no unit is read.
  struct TIdSlot {
    // Points at the text of a key held in IdKeys and so is valid just as long as that key is.
    // ForgetIds() drops both vectors together.
    const QChar* Units = nullptr;
    const TXqvMemRow* Row = nullptr;
    // The low bits of the hash choose the slot, so neighbours in a cluster often agree in them;
    // the upper half tells them apart without touching the text.
    quint32 Tag = 0;  // the upper half of the hash
    quint32 Size = 0;
  };
  // An empty vector also means that no table has been made for this version; FindTopic() goes by
  // that.
  std::vector<TIdSlot> IdSlots;
  std::vector<QString> IdKeys;
  // Swapping with an empty vector gives the memory back, which clear() would not do. Misses starts
  // again from 0, so the next version has to earn its table anew.
  void ForgetIds() {
    Misses = 0;
    std::vector<TIdSlot>().swap(IdSlots);
    std::vector<QString>().swap(IdKeys);
  }
  // Making the table and searching it have to use the same seed, or a key would be looked for in
  // the wrong place.
  static size_t IdHash(const QString& anId) { return qHash(anId, QHashSeed::globalSeed()); }
  // The slot keeps the length in 32 bits. A longer id could be mistaken for one whose length
  // agrees in the lower bits, so it is not put into the table.
  static bool FitsSlot(const QString& anId) { return quint64(anId.size()) <= 0xFFFFFFFFu; }
  void MakeIdTable(const QMultiHash<QString, const TXqvMemRow*>& anIndex) {
    ForgetIds();
    // A power of two lets a mask stand in for a division. At least 2 * entries + 2 slots keep the
    // table no more than half full: 1000 entries ask for 2002 and get 2048. The free slots that
    // remain are what ends a search for an unknown id.
    size_t n = 16;
    while (n < 2 * size_t(anIndex.size()) + 2) n *= 2;
    IdSlots.assign(n, {});
    IdKeys.reserve(size_t(anIndex.size()));
    const size_t mask = n - 1;
    // The key's address is enough to know it again, because the multi hash stores a key once for
    // the rows that share it.
    const QString* last = nullptr;
    for (auto it = anIndex.cbegin(); it != anIndex.cend(); ++it) {
      // A key's rows follow one another, the one its look-up finds first.
      if (&it.key() == last) continue;
      last = &it.key();
      // (A key too long for a slot is left to the index, as is every id
      // that long.)
      if (!FitsSlot(it.key())) continue;
      const size_t h = IdHash(it.key());
      size_t at = h & mask;
      while (IdSlots[at].Row) at = (at + 1) & mask;
      // The key is stored before the slot is filled, since the slot takes its pointer from the
      // stored copy.
      IdKeys.push_back(it.key());
      IdSlots[at] = {IdKeys.back().constData(), it.value(), quint32(quint64(h) >> 32), quint32(it.key().size())};
    }
  }
  // Needs a table that has been made: with no slots the mask would be meaningless. It probes from
  // the slot of the hash onwards, wrapping at the end, until the id is met or a free slot shows
  // that it is not there.
  const TXqvMemRow* FindId(const QString& anId) const {
    const size_t h = IdHash(anId);
    const quint32 tag = quint32(quint64(h) >> 32);
    const size_t mask = IdSlots.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      const TIdSlot& s = IdSlots[at];
      if (!s.Row) return nullptr;
      // Cheap tests come first: the tag, then the length, then the address of the text, and the
      // units themselves only when the address differs. A tag alone proves nothing, since two ids
      // may share it.
      if (s.Tag == tag && s.Size == quint64(anId.size()) &&
          (s.Units == anId.constData() || QStringView(s.Units, qsizetype(s.Size)) == QStringView(anId)))
        return s.Row;
    }
  }
  // The topic the cursor was last moved to and the row that left it on,
  // for one version of the store: a build sets the same topic current at
  // both ends of its text, and the second time nothing is to be moved.
  QString LocatedId;
  // Compared with the cursor's present row, so that a move made by other code in the meantime is
  // noticed.
  qint64 LocatedRow = 0;
  std::weak_ptr<TXqvMemTableStore> LocatedIn;
  quint64 LocatedVersion = 0;
  TStamp Version;  // of the lists below
  // The lists are shared and constant: a caller may go on using one after the cache has dropped
  // it, and nobody can change one that others read.
  QHash<QString, std::shared_ptr<const TChildren>> Children;  // by parent id
  // Holds -1 for rows whose chain does not reach the project topic, so that they are not climbed
  // again either.
  QHash<const TXqvMemRow*, int> Levels;                       // by the row an id's climb starts at
  // Scratch space of GetTopicLevel(), which empties it at the start; it is kept here to reuse its
  // memory.
  std::vector<const TXqvMemRow*> Climb;
  // Drops the lists when the store changed.
  void Follow(const TStamp& aNow) {
    if (Version == aNow) return;
    Children.clear();
    Levels.clear();
    Version = aNow;
  }
};

// Saves and restores the cursor state only for a read that moves the cursor.
class TXqvTopics::TReadScope {
 public:
  // Which way is taken is settled once, at construction. Reading the rows directly moves nothing
  // and needs no guard. Otherwise the guard lives as long as this scope, so the scope has to be
  // opened before FindTopic() and last until the reads are done.
  explicit TReadScope(TXqvTopics& aOwner) : FDirect(aOwner.DirectReads()) {
    if (!FDirect) FGuard.emplace(aOwner);
  }
  // False when the table is missing or closed: the read answers empty.
  bool Ok() const { return FDirect || FGuard->Saved(); }

 private:
  bool FDirect;
  // Optional because making a guard has a cost, which the direct reads avoid.
  std::optional<TXqvFuncStateGuard> FGuard;
};

// What making a topic has to know about all the others, kept along with the
// store's changes instead of gathered from every row each time (which made a
// script or an importer that makes topics slow down with every topic made):
// how many rows hold each help id (letter case ignored) and each help
// context, the taken help contexts as runs of consecutive numbers, and the
// orders of each parent's children.
class TXqvTopics::TTally final : public TXqvMemTableStore::IRowFollower {
 public:
  // The store is given the bare address of this object, so the registration has to go before the
  // object does.
  ~TTally() override { Detach(); }

  // Up to date with the table's store (registered with it at first use);
  // false when the store lacks a column the tally needs.
  bool Follow(TXqvMemDataTable& aTable) {
    const std::shared_ptr<TXqvMemTableStore>& store = aTable.Store();
    if (!store) return false;
    // The table may have been given another store. The tally then leaves the old one and registers
    // with the new one, so that it does not mix the rows of two.
    if (FStore.lock() != store) {
      Detach();
      FStore = store;
      store->AddRowFollower(this);
    }
    // Brings the counts up to the store's present state before anything is asked of them. The
    // column indexes tested in the next line are set by Rebuild().
    store->CatchUp(this);
    return FId >= 0 && FHelpId >= 0 && FContext >= 0 && FParent >= 0 && FOrder >= 0;
  }

  // Starts over from the rows of the store. The columns are looked up before the first row is
  // entered, because Count() does nothing while one of them is missing.
  void Rebuild(const TXqvMemTableStore& aStore) override {
    FHelpIds.clear();
    FContexts.clear();
    FRuns.clear();
    FOrders.clear();
    FHints.clear();
    FNoId = 0;
    ++FNumberedGone;
    FId = aStore.ColumnIndex(QStringLiteral("idtopics"));
    FHelpId = aStore.ColumnIndex(QStringLiteral("helpid"));
    FContext = aStore.ColumnIndex(QStringLiteral("helpcontext"));
    FParent = aStore.ColumnIndex(QStringLiteral("idparent"));
    FOrder = aStore.ColumnIndex(QStringLiteral("order"));
    // With a column missing the counts stay empty, and Follow() answers false, which sends the
    // callers to their slower way.
    if (FId < 0 || FHelpId < 0 || FContext < 0 || FParent < 0 || FOrder < 0) return;
    FHelpIds.reserve(aStore.RowCount());
    FContexts.reserve(aStore.RowCount());
    for (int i = 0, n = aStore.RowCount(); i < n; ++i) Enter(*aStore.RowAt(i));
  }
  // Entering and leaving go through the same code with +1 and -1, so a row takes away exactly what
  // it brought, provided it leaves with the values it entered with.
  void Enter(const TXqvMemRow& aRow) override {
    Count([&aRow](int c) { return aRow.Value(c); }, 1);
  }
  // Takes the former values as a list, since the row itself may hold others by now. A column
  // beyond the end of the list reads as an invalid value.
  void Leave(const QVariantList& aValues) override {
    Count([&aValues](int c) { return aValues.value(c); }, -1);
  }

  // Rows whose help id is aLowered (lower-cased).
  int HelpIdRows(const QString& aLowered) const { return FHelpIds.value(aLowered); }
  int HelpContextRows(int aContext) const { return FContexts.value(aContext); }
  // Rows without an id: a filter that leaves topics out by id leaves them
  // out too, which the counts cannot tell.
  bool HasRowsWithoutId() const { return FNoId > 0; }
  // The least help context from aFrom on that no row holds.
  qint64 NextFreeHelpContext(qint64 aFrom) const {
    // Finds the last run that starts at or before aFrom. With runs 0-4 and 7-9, a start at 3 falls
    // into the first and gives 5; a start at 5 lies behind it and is free itself. Runs that touch
    // are kept merged, so the number after a run is surely free.
    auto it = FRuns.upper_bound(aFrom);
    if (it == FRuns.begin()) return aFrom;
    --it;
    return it->second >= aFrom ? it->second + 1 : aFrom;
  }
  // The children's orders of a parent (order -> rows), or null.
  const std::map<int, int>* Orders(const QString& aParent) const {
    // The pointer goes into the hash and is good until the tally changes again; use it at once.
    const auto it = FOrders.constFind(aParent);
    return it == FOrders.constEnd() ? nullptr : &it.value();
  }

  // Where the numbering of a help-id base went on: every numbered candidate
  // below the hint was held by some row then, and still is while no help id
  // ending in a digit has gone since.
  int NumberingHint(const QString& aKey) const {
    // A hint counts only while the number of removals is what it was when the hint was stored. One
    // numbered id gone may have opened a gap below it, so the walk starts from the beginning
    // again.
    const auto it = FHints.constFind(aKey);
    return it != FHints.constEnd() && it->second == FNumberedGone ? it->first : -1;
  }
  void SetNumberingHint(const QString& aKey, int aNumber) { FHints.insert(aKey, {aNumber, FNumberedGone}); }

  // The columns (store indexes).
  int FId = -1, FHelpId = -1, FContext = -1, FParent = -1, FOrder = -1;

 private:
  template <class Get>
  void Count(Get aGet, int aDelta) {
    // Without all the columns there is nothing sound to count; the tally is not used then anyway.
    if (FId < 0 || FHelpId < 0 || FContext < 0 || FParent < 0 || FOrder < 0) return;
    const QVariant id = aGet(FId);
    if (id.isNull() || !id.isValid()) FNoId += aDelta;
    const QVariant helpId = aGet(FHelpId);
    if (!helpId.isNull() && helpId.isValid()) {
      // Lowered here as the candidates are lowered by the searches, so "Intro" and "intro" are one
      // help id. Empty ids are not counted.
      const QString key = helpId.toString().toLower();
      if (!key.isEmpty()) {
        auto it = FHelpIds.find(key);
        if (it == FHelpIds.end()) it = FHelpIds.insert(key, 0);
        // An entry goes at 0, so the hash holds just the ids in use.
        if ((*it += aDelta) <= 0) {
          FHelpIds.erase(it);
          // A numbered candidate ends in a digit, so the loss of another help id cannot free one
          // and leaves the hints valid.
          if (key.back().isDigit()) ++FNumberedGone;
        }
      }
    }
    const QVariant context = aGet(FContext);
    if (!context.isNull() && context.isValid()) {
      const int c = context.toInt();
      auto it = FContexts.find(c);
      if (it == FContexts.end()) it = FContexts.insert(c, 0);
      // The runs change only on the first row of a number and on the last. If two rows hold 5, the
      // second does not touch them, and 5 is free again when both are gone.
      const int before = *it;
      *it += aDelta;
      if (before == 0 && *it > 0) TakeContext(c);
      if (*it <= 0) {
        FContexts.erase(it);
        if (before > 0) FreeContext(c);
      }
    }
    const QVariant parent = aGet(FParent);
    if (!parent.isNull() && parent.isValid()) {
      // A null order counts as 0, as ToInt() reads it elsewhere. Rows with a null parent belong to
      // no list and are passed over.
      const QVariant order = aGet(FOrder);
      const int o = order.isNull() || !order.isValid() ? 0 : order.toInt();
      auto p = FOrders.find(parent.toString());
      if (p == FOrders.end()) p = FOrders.insert(parent.toString(), {});
      // Orders without rows and parents without orders are removed, so that the last entry of a
      // map is an order some row really has.
      if (((*p)[o] += aDelta) <= 0) p->erase(o);
      if (p->empty()) FOrders.erase(p);
    }
  }
  // Joins c to its neighbours. Runs 1-3 and 5-7 become 1-7 when 4 is taken; with 5-7 alone, 8
  // makes it 5-8. Call it just for a number that was free, as Count() does.
  void TakeContext(qint64 c) {
    auto next = FRuns.upper_bound(c);
    const bool joinsNext = next != FRuns.end() && next->first == c + 1;
    if (next != FRuns.begin()) {
      auto prev = std::prev(next);
      if (prev->second == c - 1) {
        prev->second = joinsNext ? next->second : c;
        if (joinsNext) FRuns.erase(next);
        return;
      }
    }
    // No run ends right before c. A run starting at c + 1 cannot have its key changed in a map, so
    // it is removed and entered again from c on.
    const qint64 hi = joinsNext ? next->second : c;
    if (joinsNext) FRuns.erase(next);
    FRuns.emplace(c, hi);
  }
  // Takes c out of its run, which may leave two: freeing 4 in 1-7 leaves 1-3 and 5-7. Nothing
  // happens when c lies in no run.
  void FreeContext(qint64 c) {
    auto it = FRuns.upper_bound(c);
    if (it == FRuns.begin()) return;
    --it;
    // The ends are copied because the next step but one erases the element they come from.
    const qint64 lo = it->first, hi = it->second;
    if (hi < c) return;
    FRuns.erase(it);
    if (lo < c) FRuns.emplace(lo, c - 1);
    if (c < hi) FRuns.emplace(c + 1, hi);
  }
  // The store may be gone before the tally. Locking the weak pointer tells, and then there is
  // nothing to unregister from.
  void Detach() {
    if (const auto store = FStore.lock()) store->RemoveRowFollower(this);
    FStore.reset();
  }

  // Weak, so that the tally does not keep alive a store the table has given up.
  std::weak_ptr<TXqvMemTableStore> FStore;
  QHash<QString, int> FHelpIds;  // lower-cased help id -> rows
  QHash<int, int> FContexts;     // help context -> rows
  // Held in 64 bits so that the number after a run, and c + 1, can be computed even at the
  // greatest int.
  std::map<qint64, qint64> FRuns;  // taken help contexts: first -> last of each run
  QHash<QString, std::map<int, int>> FOrders;  // parent id -> order -> rows
  QHash<QString, QPair<int, quint64>> FHints;   // numbering hints, with the removals count they hold for
  // Only grows. Together with a stored hint it works like a version number.
  quint64 FNumberedGone = 0;  // help ids ending in a digit that went
  int FNoId = 0;
};

TXqvTopics::TXqvTopics(TXqvMemDataTable* aDataTable)
    : TXqvFuncBase(aDataTable), FCache(std::make_unique<TReadCache>()) {}
// Defined here because the cache and the tally are known by name alone outside, and their owners
// need the full types to delete them.
TXqvTopics::~TXqvTopics() = default;

// Null while the state is locked, while the table is missing, closed or being edited, or when its
// store lacks a column. The callers have a way without the tally for that case, so they have to
// test the result.
TXqvTopics::TTally* TXqvTopics::Tally() {
  if (LockStateCount() > 0 || !FDataTable || !FDataTable->Active() || FDataTable->State() != TXqvDataSetState::dsBrowse)
    return nullptr;
  if (!FTally) FTally = std::make_unique<TTally>();
  return FTally->Follow(*FDataTable) ? FTally.get() : nullptr;
}

// Answers the order for a new last child: -1 when there is no tally, 0 when the parent has no
// other child, otherwise one more than the greatest order another child has. The topic itself must
// not count, or moving it to the end again and again would raise its order each time.
int TXqvTopics::TallyLastChildOrder(const QString& aTopicId, const QString& aParent) {
  TTally* t = Tally();
  if (!t) return -1;
  const std::map<int, int>* orders = t->Orders(aParent);
  if (!orders) return 0;
  // The topic's own rows below the parent do not count.
  QHash<int, int> own;
  // An id may stand in several rows, so the own rows are counted by order and compared with the
  // parent's counts.
  const auto& ids = FDataTable->Store()->EqualityIndex(t->FId, false);
  for (auto [it, end] = ids.equal_range(aTopicId); it != end; ++it) {
    const QVariant parent = it.value()->Value(t->FParent);
    if (!parent.isNull() && parent.isValid() && parent.toString() == aParent)
      ++own[ToInt(it.value()->Value(t->FOrder))];
  }
  // From the greatest order down. With orders 0, 1 and 5, where the 5 is the topic's own, 5 has
  // one row and one own row and is passed over; 1 belongs to another child, so the answer is 2.
  for (auto it = orders->crbegin(); it != orders->crend(); ++it)
    if (it->second > own.value(it->first)) return it->first + 1;
  return 0;
}

// Moves the cursor. The callers hold a state guard or read scope for that reason, except
// SetCurrentTopic(), where the move is the purpose. An empty id is refused without a search.
bool TXqvTopics::LocateTopic(const QString& aTopicId) {
  if (aTopicId.isEmpty() || !FDataTable || !FDataTable->Active()) return false;
  return FDataTable->Locate(kId, {aTopicId});
}

// The one switch between the two ways of reading: through the rows of the store, with the cursor
// left alone, or through the table with its filter and cursor.
bool TXqvTopics::DirectReads() const { return CanReadStore(); }

// Looks by address, then by text, then asks the table, and remembers the answer in both caches.
// aField has to be a string literal, since the caches keep the pointer. It changes the cache
// although it is const, so it must not run on several threads at once.
int TXqvTopics::Column(const char* aField) const {
  TReadCache& c = *FCache;
  if (c.ColumnsOf != FDataTable->Store().get()) {
    c.Columns.clear();
    c.Named.fill({});
    c.ColumnsOf = FDataTable->Store().get();
  }
  for (const TReadCache::TNamedColumn& n : c.Named) {
    if (n.Name == aField) return n.Index;
    // The entries are filled from the front, so the first one without a name ends the search.
    if (!n.Name) break;
  }
  const QLatin1String name(aField);
  auto it = c.Columns.constFind(name);
  // The index is kept whatever it is, so a name the table does not know is not asked for again
  // until the store changes.
  if (it == c.Columns.constEnd()) it = c.Columns.insert(name, FDataTable->FieldIndex(QString(name)));
  for (TReadCache::TNamedColumn& n : c.Named)
    if (!n.Name) {
      n = {aField, it.value()};
      break;
    }
  return it.value();
}

// Serves mainly as a bound for the climbs: a chain without a loop meets a row once at most, so
// more steps than rows prove a loop.
int TXqvTopics::RowCount() const {
  return DirectReads() ? FDataTable->Store()->RowCount() : FDataTable->RecordCount();
}

// The row returned belongs to the store and is good until the store changes. When direct reads are
// not possible this moves the cursor, so the caller needs a TReadScope around it. Null stands for
// an empty id, a closed table and an unknown topic alike.
const TXqvMemRow* TXqvTopics::FindTopic(const QString& aTopicId) {
  if (aTopicId.isEmpty() || !FDataTable || !FDataTable->Active()) return nullptr;
  if (DirectReads()) {
    TReadCache& c = *FCache;
    const std::shared_ptr<TXqvMemTableStore>& store = FDataTable->Store();
    // The version is compared as well as the store: after a change a remembered row pointer may
    // lead nowhere.
    if (!c.FoundIn.expired() && c.FoundIn.lock() == store && c.FoundVersion == store->Version()) {
      // Mostly the very text asked before (the script passes the same
      // variable again), else one that differs from the first unit on.
      for (const TReadCache::TFound& f : c.Found)
        if (f.Row && f.Id.size() == aTopicId.size() &&
            (f.Id.constData() == aTopicId.constData() || (f.Id.front() == aTopicId.front() && f.Id == aTopicId)))
          return f.Row;
    } else {
      // Another store or version: the remembered rows, the id table and its count of misses go
      // together, as they all hold pointers to old rows.
      c.Found.fill({});
      c.ForgetIds();
      c.FoundIn = store;
      c.FoundVersion = store->Version();
    }
    // The first row of the id in store order, as Locate finds it there.
    auto fromIndex = [&]() -> const TXqvMemRow* {
      const auto& index = store->EqualityIndex(Column("idtopics"), false);
      const auto it = index.constFind(aTopicId);
      return it == index.constEnd() ? nullptr : it.value();
    };
    // The table costs about as much to make as the index did: made once the
    // look-ups of this version come to a good part of its rows.
    if (c.IdSlots.empty() && ++c.Misses >= 16 + unsigned(store->RowCount()) / 16)
      c.MakeIdTable(store->EqualityIndex(Column("idtopics"), false));
    // For 1600 rows the table is made at the 116th miss, 16 + 1600 / 16, and answers from then on.
    // An id too long for a slot goes to the index even so.
    const TXqvMemRow* row =
        !c.IdSlots.empty() && TReadCache::FitsSlot(aTopicId) ? c.FindId(aTopicId) : fromIndex();
    // An unknown id is not remembered and is searched for again the next time.
    if (!row) return nullptr;
    c.Found[c.NextFound++ % c.Found.size()] = {aTopicId, row};
    return row;
  }
  // The locate puts the cursor on the topic, and the row is fetched by the id of the row the
  // cursor is on, not by the topic id.
  return LocateTopic(aTopicId) ? FDataTable->Store()->FindRow(FDataTable->CurrentRowId()) : nullptr;
}

// An unknown topic and a null value both come back as an invalid or null variant; aFound is there
// to tell them apart.
QVariant TXqvTopics::ReadField(const QString& aTopicId, const char* aField, bool* aFound) {
  if (aFound) *aFound = false;
  TReadScope s(*this);
  const TXqvMemRow* row = s.Ok() ? FindTopic(aTopicId) : nullptr;
  if (!row) return {};
  if (aFound) *aFound = true;
  return RowValue(row, aField);
}

// The common way of the plain setters. It answers false for an unknown topic, while a failure is
// logged with the caller's format and thrown on. The guard lives inside the outer try, so the
// former state is back before the handler logs.
bool TXqvTopics::WriteField(const QString& aTopicId, const char* aField, const QVariant& aValue,
                            const QString& aTraceFmt, const QVariantList& aTraceArgs) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateTopic(aTopicId)) return false;
    FDataTable->Edit();
    try {
      FDataTable->SetValue(QString::fromLatin1(aField), aValue);
    } catch (...) {
      // A value that is refused must not leave the table in edit state, or later reads and moves
      // would work on a half-made record.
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

// Reads the row the cursor is on, so a successful LocateTopic() has to come first.
int TXqvTopics::ReadOrder() const { return ToInt(FDataTable->Value(kOrder)); }

namespace {
// A running generator may publish other help ids than the stored ones.
QString PublishedHelpId(const QString& aTopicId, const QString& aStored) {
  // Applied to help ids on their way out. The searches for a free id compare the stored ones and
  // do not pass through here, apart from the cache made by RefreshCache(), which also takes in the
  // published ids.
  return CurrentGenerator ? CurrentGenerator->Hook_HelpID(aTopicId, aStored) : aStored;
}
}  // namespace

QString TXqvTopics::HelpIdOut(const QString& aTopicId, const QString& aStored) const {
  return PublishedHelpId(aTopicId, aStored);
}

namespace {
// A topic record from a row's values (aValue(column)).
template <class C, class V>
TXqvTopicsInfo TopicRecord(C aColumn, V aValue, bool aWithOrder) {
  // One recipe for both sources, the cursor and a store row, so the two ways of reading give the
  // same record. The id is read first because the generator's hook is given it along with the
  // stored help id.
  TXqvTopicsInfo r;
  r.Id = aValue(aColumn("idtopics")).toString();
  r.Caption = aValue(aColumn("caption")).toString();
  r.HelpId = PublishedHelpId(r.Id, aValue(aColumn("helpid")).toString());
  r.HelpContext = ToInt(aValue(aColumn("helpcontext")));
  r.Kind = ToInt(aValue(aColumn("kind")));
  if (aWithOrder) r.Order = ToInt(aValue(aColumn("order")));
  r.Visibility = ToInt(aValue(aColumn("visibility")));
  r.ParentId = aValue(aColumn("idparent")).toString();
  return r;
}
}  // namespace

// The cursor has to be on a row. Columns are addressed by index here, which spares a look-up by
// name for each row of a list.
TXqvTopicsInfo TXqvTopics::CurrentRecord(bool aWithOrder) const {
  const TXqvMemDataTable& t = *FDataTable;
  return TopicRecord([this](const char* f) { return Column(f); }, [&t](int c) { return t.Value(c); }, aWithOrder);
}

TXqvTopicsInfo TXqvTopics::RowRecord(const TXqvMemRow* aRow) const {
  return TopicRecord([this](const char* f) { return Column(f); },
                     [aRow](int c) { return aRow->Value(c); }, true);
}

// Answers pairs of id and order, ascending by order; equal orders keep the order of the rows,
// hence the stable sort. An unknown parent gives an empty list, not null. Off the direct way it
// changes filter and cursor, so the caller must hold a guard or a read scope.
std::shared_ptr<const TXqvTopics::TChildren> TXqvTopics::ChildrenByOrder(const QString& aParentId) {
  auto r = std::make_shared<TChildren>();
  if (DirectReads()) {
    // The rows of the parent id in store order, as the filter lists them.
    TReadCache& c = *FCache;
    c.Follow(StampOf(FDataTable));
    // An empty list is remembered as well, so a topic without children is not searched for them
    // again while the version stays.
    if (const auto known = c.Children.constFind(aParentId); known != c.Children.constEnd()) return known.value();
    const int id = Column("idtopics"), order = Column("order");
    const auto& index = FDataTable->Store()->EqualityIndex(Column("idparent"), false);
    for (auto [it, end] = index.equal_range(aParentId); it != end; ++it)
      r->append({it.value()->Value(id).toString(), ToInt(it.value()->Value(order))});
    std::stable_sort(r->begin(), r->end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    c.Children.insert(aParentId, r);
    return r;
  }
  // The filter is taken off again before returning; a LocateTopic() that follows would otherwise
  // see just the children of this parent.
  Restrict(*FDataTable, XqvFilterEquals(kParent, aParentId));
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
    r->append({FDataTable->Value(kId).toString(), ReadOrder()});
  ClearFilter(*FDataTable);
  std::stable_sort(r->begin(), r->end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return r;
}

// MoveTopic() asks this before it hangs a topic under another: a topic put below itself would form
// a loop cut off from the project topic.
bool TXqvTopics::IsSelfOrDescendant(const QString& aCandidate, const QString& aTopicId) {
  // Climbs from the candidate; the step bound ends the climb on a cyclic chain.
  QString cur = aCandidate;
  for (int steps = RowCount() + 1; steps >= 0 && !cur.isEmpty(); --steps) {
    if (cur == aTopicId) return true;
    // The project topic is the top of the tree, so the climb ends there with false and does not
    // look at its parent.
    const TXqvMemRow* row = cur == ProjectTopicId() ? nullptr : FindTopic(cur);
    if (!row) return false;
    cur = RowValue(row, "idparent").toString();
  }
  return false;
}

// Makes no checks of its own; MoveTopic() has done them. Parent and order are posted in one edit,
// so no row is left with the new parent and the old order.
bool TXqvTopics::PlaceTopic(const QString& aTopicId, const QString& aParent, int anOrder) {
  if (!LocateTopic(aTopicId)) return false;
  FDataTable->Edit();
  FDataTable->SetValue(kParent, aParent);
  FDataTable->SetValue(kOrder, anOrder);
  XqvPostOrCancel(*FDataTable);
  return true;
}

// Works by order, not by place in the list. With A at 0, B at 1 and C at 2, the next of B is the
// first order above 1, C, and the previous is the last below 1, A. Siblings of the same order are
// passed over, as they are neither above nor below.
QString TXqvTopics::SiblingOf(const QString& aTopicId, bool aNext) {
  TReadScope s(*this);
  const TXqvMemRow* row = s.Ok() ? FindTopic(aTopicId) : nullptr;
  if (!row) return {};
  const QString parent = RowValue(row, "idparent").toString();
  const int order = ToInt(RowValue(row, "order"));
  const auto children = ChildrenByOrder(parent);
  // Ascending by order: the next is the first above the topic's order (a
  // row without an id passes its turn on), the previous the last below it.
  if (aNext) {
    auto it = std::upper_bound(children->cbegin(), children->cend(), order,
                               [](int o, const QPair<QString, int>& c) { return o < c.second; });
    while (it != children->cend() && it->first.isEmpty()) ++it;
    return it == children->cend() ? QString() : it->first;
  }
  // Points at the first child of this order or a higher one. The child just before it is the
  // previous one, and at the beginning of the list there is none.
  const auto it = std::lower_bound(children->cbegin(), children->cend(), order,
                                   [](const QPair<QString, int>& c, int o) { return c.second < o; });
  return it == children->cbegin() ? QString() : std::prev(it)->first;
}

// --- TXqvTopics: structure --------------------------------------------------------

QString TXqvTopics::CreateTopic() {
  // Makes the row in two stages: first it is appended with caption, id and parent and posted, then
  // it gets its order, help id and help context through the ordinary methods. Without a project
  // topic to hang it under, nothing is made and the id comes back empty.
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
    // The row has to be posted before this point, because the move and the two setters find it by
    // its id.
    MoveTopic(id, project, xtamAddChild);
    SetTopicHelpId(id, XqvTr("New topic"));
    SetTopicHelpContext(id, 0);
    return id;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.CreateTopic()"));
    throw;
  }
}

// Leading tabs give the depth. For "A", tab "B", tab "C", "D", the first goes below aParentTopic,
// B below A, C beside B, and for D the walk climbs one step from C to A and adds D beside A.
// Indent with tabs: leading blanks are trimmed and do not count.
void TXqvTopics::CreateMultipleTopics(const QStringList& aTopicList, const QString& aParentTopic,
                                      QStringList* aGeneratedIds) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return;
    QString prev = aParentTopic;
    // -1 makes the first line deeper than what came before it, so it becomes a child of
    // aParentTopic.
    int prevLevel = -1;
    for (const QString& line : aTopicList) {
      int level = 0;
      while (level < line.size() && line[level] == QLatin1Char('\t')) ++level;
      const QString text = line.mid(level).trimmed();
      // A blank line leaves the previous topic and its level as they are.
      if (text.isEmpty()) continue;
      const QString id = CreateTopic();
      if (id.isEmpty()) return;
      SetTopicCaption(id, text);
      // Setting the caption also sets the help id just when synchronising is on; this gives a new
      // topic an id from its text in either case.
      SetTopicHelpId(id, text);
      if (aGeneratedIds) aGeneratedIds->append(id);
      if (level > prevLevel) {
        MoveTopic(id, prev, xtamAddChild);
        // A line can go no deeper than one step below the line before it, so the level is set to
        // the depth really given. With three tabs after a line with none it counts as 1, and a
        // following line with one tab becomes its sibling.
        if (level > prevLevel + 1) level = prevLevel + 1;
      } else if (level == prevLevel) {
        MoveTopic(id, prev, xtamAdd);
      } else {
        QString up = prev;
        for (int i = 0; i < prevLevel - level; ++i) {
          const QString parent = GetTopicParent(up);
          // Ends the climb at the top of the tree; the topic is then added beside the last one
          // reached.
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

// Gathers the whole subtree first, level by level, and deletes it afterwards. Deleting during the
// filtered walk would move the cursor away under it. The project topic is refused.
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
      // Cleared in each round, so that after the last one the searches below see the whole table.
      ClearFilter(*FDataTable);
    }
    // An unknown topic is noticed here, before anything has been deleted.
    if (!LocateTopic(aTopicId)) return false;
    // Backwards through the list, so a parent goes after its descendants. The topic is located
    // again each time because the deletion before has moved the cursor.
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
      // Next() is called just for the row that stays. A deletion already brings the following row
      // under the cursor, and a further step would pass it over.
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

// Whatever the mode, the work ends in one of two cases: placing after the last child, or inserting
// before a reference with the later siblings moved on. The other modes find their reference and
// call again. False means that nothing was moved: an unknown topic, the project topic, or a target
// inside the moved subtree.
bool TXqvTopics::MoveTopic(const QString& aTopicId, const QString& aReferencedTopicId,
                           TXqvTopicsAttachMode oAttachMode) {
  if (aReferencedTopicId.isEmpty() || aTopicId == ProjectTopicId()) return false;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateTopic(aTopicId)) return false;
  const QString project = ProjectTopicId();
  switch (oAttachMode) {
    case xtamAdd:
    case xtamAddFirst: {
      // The project topic has no siblings, so nothing can be added beside it.
      if (aReferencedTopicId == project) return false;
      const QString parent = GetTopicParent(aReferencedTopicId);
      if (parent.isEmpty()) return false;
      // Adding beside a reference means last, or first, among the children of its parent, not next
      // to the reference itself.
      return MoveTopic(aTopicId, parent, oAttachMode == xtamAdd ? xtamAddChild : xtamAddChildFirst);
    }
    case xtamAddChild: {
      // The reference becomes the parent: it must exist and not lie in the
      // moved subtree.
      if (!LocateTopic(aReferencedTopicId) || IsSelfOrDescendant(aReferencedTopicId, aTopicId)) return false;
      // After the last of the other children.
      int n = TallyLastChildOrder(aTopicId, aReferencedTopicId);
      // A negative number means that there was no tally, and the list of children gives the order
      // instead. Children of orders 0, 1 and 4 put the topic at 5; a parent without other children
      // puts it at 0.
      if (n < 0) {
        n = 0;
        const auto children = ChildrenByOrder(aReferencedTopicId);
        for (auto it = children->crbegin(); it != children->crend(); ++it)
          if (it->first != aTopicId) {
            n = it->second + 1;
            break;
          }
      }
      return PlaceTopic(aTopicId, aReferencedTopicId, n);
    }
    case xtamAddChildFirst: {
      if (!LocateTopic(aReferencedTopicId) || IsSelfOrDescendant(aReferencedTopicId, aTopicId)) return false;
      const auto children = ChildrenByOrder(aReferencedTopicId);
      // Goes before the first child that is not the topic itself. When there is none, the topic
      // becomes the single child by the ordinary way.
      for (const auto& c : *children)
        if (c.first != aTopicId) return MoveTopic(aTopicId, c.first, xtamInsert);
      return MoveTopic(aTopicId, aReferencedTopicId, xtamAddChild);
    }
    case xtamInsert: {
      if (aReferencedTopicId == project || aReferencedTopicId == aTopicId) return false;
      const QString parent = GetTopicParent(aReferencedTopicId);
      // The new parent is tested, not the reference: it is the parent that must not lie in the
      // moved subtree.
      if (parent.isEmpty() || IsSelfOrDescendant(parent, aTopicId)) return false;
      if (!LocateTopic(aReferencedTopicId)) return false;
      // The cursor is on the reference here, and its order is what the moved topic will get.
      const int r = ReadOrder();
      // Shift the siblings at or after the reference by one, each once.
      QList<QString> shifted;
      // The ids are gathered before the first write, since each post changes the table the list
      // was made from. For A at 0, B at 1, C at 2, an insert before B moves B to 2 and C to 3 and
      // gives the topic 1. If the topic itself is among those shifted, placing it overwrites that.
      const auto children = ChildrenByOrder(parent);
      for (const auto& [id, o] : *children)
        if (o >= r) shifted.append(id);
      for (const QString& id : shifted) {
        if (!LocateTopic(id)) continue;
        FDataTable->Edit();
        // The order is read again from the row just located, and the later siblings keep their
        // distances, gaps included.
        FDataTable->SetValue(kOrder, ReadOrder() + 1);
        XqvPostOrCancel(*FDataTable);
      }
      return PlaceTopic(aTopicId, parent, r);
    }
  }
  return false;
}

// Moving up means being inserted before the previous sibling. The first of the siblings has none
// and stays.
bool TXqvTopics::MoveTopicUp(const QString& aTopicId) {
  const QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty() || s == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, s, xtamInsert);
}

// Moving down means being inserted before the sibling after the next. In A, B, C, D, B goes before
// D, which gives A, C, B, D. When the next sibling is the last one, the topic goes to the end of
// the parent's children.
bool TXqvTopics::MoveTopicDown(const QString& aTopicId) {
  const QString s1 = GetTopicNextSibbling(aTopicId);
  if (s1.isEmpty()) return false;
  const QString s2 = GetTopicNextSibbling(s1);
  if (!s2.isEmpty()) return MoveTopic(aTopicId, s2, xtamInsert);
  return MoveTopic(aTopicId, GetTopicParent(aTopicId), xtamAddChild);
}

// Moves one level out, to the place right after the former parent. It is inserted before the
// parent and then moved down by one, as there is no mode for inserting after. A child of the
// project topic is already on the outermost level.
bool TXqvTopics::MoveTopicLeft(const QString& aTopicId) {
  if (aTopicId == ProjectTopicId()) return false;
  const QString p = GetTopicParent(aTopicId);
  if (p.isEmpty() || p == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, p, xtamInsert) && MoveTopicDown(aTopicId);
}

// Moves one level in, as the last child of the previous sibling; without such a sibling there is
// nothing to go under.
bool TXqvTopics::MoveTopicRight(const QString& aTopicId) {
  const QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty() || s == ProjectTopicId()) return false;
  return MoveTopic(aTopicId, s, xtamAddChild);
}

// --- TXqvTopics: walks and lists --------------------------------------------------

QString TXqvTopics::GetProjectTopic() {
  // Answers the well-known id only if its row is there, so an empty result tells that the project
  // has no root to work with.
  TReadScope s(*this);
  return s.Ok() && FindTopic(ProjectTopicId()) ? ProjectTopicId() : QString();
}

QString TXqvTopics::GetTopicParent(const QString& aTopicId) {
  return ReadField(aTopicId, "idparent").toString();
}

// -1 for an unknown topic as well as for one whose order is null, unlike the sorting, which takes
// null as 0.
int TXqvTopics::GetTopicOrder(const QString& aTopicId) {
  const QVariant v = ReadField(aTopicId, "order");
  return v.isNull() || !v.isValid() ? -1 : v.toInt();
}

// The project topic is level 0 and its children level 1. -1 stands for an unknown topic and for
// one whose parents do not lead to the project topic; GetTopicNext() relies on that to refuse
// topics outside the tree.
int TXqvTopics::GetTopicLevel(const QString& aTopicId) {
  TReadScope s(*this);
  if (!s.Ok() || !FindTopic(aTopicId)) return -1;
  if (DirectReads()) {
    // The same climb, ending at the first row whose level is known: every
    // row of a climb that reaches the project topic gets its level, every
    // row of one that breaks or loops -1.
    TReadCache& c = *FCache;
    c.Follow(StampOf(FDataTable));
    c.Climb.clear();
    int top = -1;
    QString cur = aTopicId;
    for (int steps = RowCount() + 1; steps >= 0; --steps) {
      if (cur == ProjectTopicId()) {
        top = 0;
        break;
      }
      const TXqvMemRow* row = FindTopic(cur);
      if (!row) break;
      // Levels of this store version found by earlier climbs cut this one short, so asking for the
      // level of every topic costs about one step each.
      if (const auto known = c.Levels.constFind(row); known != c.Levels.constEnd()) {
        top = known.value();
        break;
      }
      c.Climb.push_back(row);
      cur = RowValue(row, "idparent").toString();
    }
    // Climb runs from the topic upwards. For C below B below A below the project topic it holds C,
    // B, A and top is 0, so they get 3, 2 and 1. A topic D below C then stops at once at C with
    // top 3 and gets 4.
    const int n = static_cast<int>(c.Climb.size());
    for (int i = 0; i < n; ++i) c.Levels.insert(c.Climb[static_cast<size_t>(i)], top < 0 ? -1 : top + n - i);
    return top < 0 ? -1 : top + n;
  }
  int level = 0;
  QString cur = aTopicId;
  for (int steps = RowCount() + 1; steps >= 0; --steps) {
    if (cur == ProjectTopicId()) return level;
    const TXqvMemRow* row = FindTopic(cur);
    if (!row) return -1;  // the chain breaks before the project topic
    cur = RowValue(row, "idparent").toString();
    ++level;
  }
  return -1;  // cyclic chain
}

QString TXqvTopics::GetTopicNextSibbling(const QString& aTopicId) { return SiblingOf(aTopicId, true); }
QString TXqvTopics::GetTopicPreviousSibbling(const QString& aTopicId) { return SiblingOf(aTopicId, false); }

// The next topic in reading order: the first child, else the next sibling, else the next sibling
// of the nearest ancestor that has one. Empty after the last topic.
QString TXqvTopics::GetTopicNext(const QString& aTopicId) {
  TReadScope scope(*this);
  if (!scope.Ok() || !FindTopic(aTopicId)) return {};
  // A topic outside the table of contents (its chain of parents breaks or
  // loops) has no next one: a walk started there would never end.
  if (GetTopicLevel(aTopicId) < 0) return {};
  const auto children = ChildrenByOrder(aTopicId);
  if (!children->isEmpty()) return children->first().first;
  const QString s = GetTopicNextSibbling(aTopicId);
  if (!s.isEmpty()) return s;
  QString a = GetTopicParent(aTopicId);
  for (int steps = RowCount() + 1; steps >= 0; --steps) {
    // Beyond the topics right below the project topic there is nothing further to come.
    if (a.isEmpty() || a == TreeRootId() || a == ProjectTopicId() || a == aTopicId) return {};
    const QString next = GetTopicNextSibbling(a);
    if (!next.isEmpty()) return next;
    a = GetTopicParent(a);
  }
  return {};
}

// The reverse of the next one: the last topic at the bottom of the previous sibling's subtree, or
// the parent when there is no previous sibling. With A holding A1 and A2 and followed by B, the
// previous of B is A2 and the previous of A1 is A.
QString TXqvTopics::GetTopicPrevious(const QString& aTopicId) {
  TReadScope scope(*this);
  if (!scope.Ok() || aTopicId == TreeRootId() || aTopicId == ProjectTopicId() || !FindTopic(aTopicId)) return {};
  QString s = GetTopicPreviousSibbling(aTopicId);
  if (s.isEmpty()) return GetTopicParent(aTopicId);
  QSet<QString> seen{s};
  for (;;) {
    const auto children = ChildrenByOrder(s);
    // Goes down along the last children. Without the set of ids met, a loop in the data would keep
    // it going down for good.
    if (children->isEmpty() || seen.contains(children->last().first)) return s;
    s = children->last().first;
    seen.insert(s);
  }
}

QString TXqvTopics::GetTopicFirst() {
  const QString project = GetProjectTopic();
  // The first topic is what follows the project topic in reading order.
  return project.isEmpty() ? QString() : GetTopicNext(project);
}

QString TXqvTopics::GetTopicLast() {
  const TXqvTopicsInfoArray list = GetTopicList(false);
  // The list may end in blank records, see GetTopicList(), so the last one with an id is looked
  // for.
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (!it->Id.isEmpty()) return it->Id;
  return {};
}

// The place among the siblings is the number of those with a lower order: with orders 0, 2 and 5,
// the topic of order 5 has index 2, or 3 when counted from one. -1 for the project topic and for
// an unknown one.
int TXqvTopics::GetTopicIndex(const QString& aTopicId, bool isZeroBased) {
  TReadScope s(*this);
  const TXqvMemRow* row = !s.Ok() || aTopicId == ProjectTopicId() ? nullptr : FindTopic(aTopicId);
  if (!row) return -1;
  const int order = ToInt(RowValue(row, "order"));
  // The siblings before it: those of a lower order (the list ascends by order).
  const auto children = ChildrenByOrder(RowValue(row, "idparent").toString());
  const int n = static_cast<int>(std::lower_bound(children->cbegin(), children->cend(), order,
                                                  [](const QPair<QString, int>& c, int o) { return c.second < o; }) -
                                 children->cbegin());
  return isZeroBased ? n : n + 1;
}

// The indexes from the outermost ancestor down to the topic, as chapter numbers are written: the
// third topic in the second chapter gives 2, 3 when counted from one. The project topic has no
// index and adds nothing.
TXqvIntegerArray TXqvTopics::GetTopicIndexHierarchy(const QString& aTopicId, bool isZeroBased) {
  TReadScope s(*this);
  TXqvIntegerArray r;
  if (!s.Ok()) return r;
  const int own = GetTopicIndex(aTopicId, isZeroBased);
  if (own < 0) return r;
  r.append(own);
  QSet<QString> seen{aTopicId};
  QString cur = GetTopicParent(aTopicId);
  while (!cur.isEmpty() && !seen.contains(cur) && FindTopic(cur)) {
    seen.insert(cur);
    const int i = GetTopicIndex(cur, isZeroBased);
    if (i >= 0) r.append(i);
    cur = GetTopicParent(cur);
  }
  // Gathered from the topic upwards, so the order has to be turned round.
  std::reverse(r.begin(), r.end());
  return r;
}

int TXqvTopics::GetTopicDirectChildrenCount(const QString& aParentId) {
  TReadScope s(*this);
  return s.Ok() ? static_cast<int>(ChildrenByOrder(aParentId)->size()) : 0;
}

TXqvTopicsInfoArray TXqvTopics::GetTopicDirectChildrenList(const QString& aParentId) {
  TReadScope s(*this);
  TXqvTopicsInfoArray r;
  if (!s.Ok()) return r;
  const auto children = ChildrenByOrder(aParentId);
  for (const auto& c : *children)
    if (const TXqvMemRow* row = FindTopic(c.first)) r.push_back(RowRecord(row));
  return r;
}

int TXqvTopics::GetTopicCount() {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return 0;
  // Counts all the rows, the project topic and topics outside the tree included. A filter of the
  // caller is lifted for the count and put back by the guard.
  ClearFilter(*FDataTable);
  return FDataTable->RecordCount();
}

TXqvTopicsInfoArray TXqvTopics::GetTopicList(bool aIncludingProjectTopic) {
  TXqvFuncStateGuard g(*this);
  TXqvTopicsInfoArray r;
  if (!g.Saved()) return r;
  ClearFilter(*FDataTable);
  const int count = FDataTable->RecordCount();
  // The walk needs the project topic to start from; without it the list is empty.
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
  // Sized by the number of rows, not by what the walk reaches. With five rows, one of them with a
  // missing parent, the list without the project topic has four records and the last stays blank.
  // A caller has to pass over records without an id.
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
    // An id is listed once. This also ends a loop in the data.
    if (seen.contains(rows[i].Id)) continue;
    seen.insert(rows[i].Id);
    if (i != projectIndex || aIncludingProjectTopic) r[next++] = rows[i];
    const QList<int>& kids = children.value(rows[i].Id);
    // Pushed from the last to the first, so that the child of the lowest order is taken from the
    // stack next.
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) stack.push_back(*it);
  }
  return r;
}

TXqvTopicsInfoArray TXqvTopics::GetTopicListWithCaption(const QString& aCaption, bool isPartialCaption) {
  TXqvFuncStateGuard g(*this);
  TXqvTopicsInfoArray r;
  // A blank caption would match everything in a partial search, so it is answered with nothing.
  if (!g.Saved() || aCaption.trimmed().isEmpty()) return r;
  // A partial search sets wildcards on both sides; without them the whole caption has to match.
  // The records come in the order of the table, not of the tree.
  const QString pattern = isPartialCaption ? QStringLiteral("%") + aCaption + QStringLiteral("%") : aCaption;
  Restrict(*FDataTable, QStringLiteral("caption LIKE %1 AND %2 <> %3")
                            .arg(XqvFilterQuote(pattern), kId, XqvFilterQuote(ProjectTopicId())));
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) r.push_back(CurrentRecord(true));
  ClearFilter(*FDataTable);
  return r;
}

TXqvTopicsInfo TXqvTopics::GetTopicInfo(const QString& aTopicId) {
  TReadScope s(*this);
  const TXqvMemRow* row = s.Ok() ? FindTopic(aTopicId) : nullptr;
  return row ? RowRecord(row) : TXqvTopicsInfo();
}

QString TXqvTopics::GetCurrentTopic() const {
  // Record number 0 means that the cursor is on no record, as in an empty table.
  if (!FDataTable || !FDataTable->Active() || FDataTable->RecNo() == 0) return {};
  return FDataTable->Value(kId).toString();
}

// Moves the table's cursor for good, so there is no guard here. A repeated call with the cursor
// still on the topic and the store unchanged is answered without a search.
bool TXqvTopics::SetCurrentTopic(const QString& aTopicId) {
  try {
    TReadCache& c = *FCache;
    const bool browsing = FDataTable && FDataTable->Active() && FDataTable->State() == TXqvDataSetState::dsBrowse;
    if (browsing && !aTopicId.isEmpty() && aTopicId == c.LocatedId &&
        FDataTable->CurrentRowId() == c.LocatedRow && c.LocatedVersion == FDataTable->Store()->Version() &&
        c.LocatedIn.lock() == FDataTable->Store())
      return true;
    // Forgotten before the search, so a failed one does not leave the former topic remembered.
    c.LocatedId.clear();
    if (!LocateTopic(aTopicId)) return false;
    // Noted in browse state alone, since the quick way above is open in that state alone.
    if (FDataTable->State() == TXqvDataSetState::dsBrowse) {
      c.LocatedId = aTopicId;
      c.LocatedRow = FDataTable->CurrentRowId();
      c.LocatedIn = FDataTable->Store();
      c.LocatedVersion = FDataTable->Store()->Version();
    }
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopics.SetCurrentTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

// --- TXqvTopics: clipboard ---------------------------------------------------------

void TXqvTopics::CopyTopicToClipboard(const QString& aTopicId, bool isCut) {
  // The clipboard service is optional; without it copying, cutting and pasting do nothing.
  const auto clipboard = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceClipboardLegacy>();
  if (!clipboard) return;
  if (isCut)
    clipboard->CutTopic(aTopicId);
  else
    clipboard->CopyTopic(aTopicId);
}

void TXqvTopics::PasteTopicFromClipboard(const QString& aParentId) {
  const auto clipboard = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceClipboardLegacy>();
  if (clipboard) clipboard->Paste(aParentId);
}

// --- TXqvTopics: columns -----------------------------------------------------------

QString TXqvTopics::GetTopicCaption(const QString& aTopicId) { return ReadField(aTopicId, "caption").toString(); }

QString TXqvTopics::FindTopicCaption(const QString& aTopicId, bool& aFound) {
  return ReadField(aTopicId, "caption", &aFound).toString();
}

// With synchronising on, the help id follows the caption, and both are written in one edit. An
// unknown topic is left alone without an error.
void TXqvTopics::SetTopicCaption(const QString& aTopicId, const QString& sNewCaption) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateTopic(aTopicId)) return;
    // When nobody has set the callback, synchronising counts as on.
    const bool sync = SynchronizeHelpId ? SynchronizeHelpId() : true;
    // The topic's own help id is left out of the search. Otherwise setting the same caption twice
    // would find the id taken, by the topic itself, and give it a number.
    const QString h = sync ? GenerateUniqueHelpId(sNewCaption, {aTopicId}) : QString();
    // Located again, since the search for a free id may have worked through the table and its
    // cursor.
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
  // The column takes a signed byte, so just the lower eight bits are kept: 200 is stored as -56.
  // The value is read back afterwards, and the caller gets what is really there, or -1 for an
  // unknown topic.
  if (!WriteField(aTopicId, "kind", static_cast<qint8>(aNewKind & 0xFF), QStringLiteral("TXqvTopics.SetTopicKind(\"%s\", %d)"),
                  {aTopicId, aNewKind}))
    return -1;
  return GetTopicKind(aTopicId);
}

int TXqvTopics::GetTopicVisibility(const QString& aTopicId) {
  // The project topic always counts as visible; the setter below ignores it for the same reason.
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
  // For an unknown topic the text given comes back unchanged; otherwise the stored text is read
  // again. The footer text does the same.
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
  // The generator's hook is asked just for topics that exist.
  return found ? HelpIdOut(aTopicId, stored) : QString();
}
std::shared_ptr<const TXqvTopicHelpIds> TXqvTopics::PublishedHelpIds() {
  // Null when the rows cannot be read directly, as the worker threads below could not share one
  // cursor.
  if (!FDataTable || !FDataTable->Active() || !DirectReads()) return nullptr;
  const std::shared_ptr<TXqvMemTableStore>& store = FDataTable->Store();
  if (!store) return nullptr;
  // Both columns are looked up before the parallel part, because Column() writes to its cache and
  // the threads may not do that together.
  const int idCol = Column("idtopics"), helpCol = Column("helpid");
  const int rows = store->RowCount();
  constexpr int kRowsPerPart = 4096;
  auto ids = std::make_shared<TXqvTopicHelpIds>();
  // Rounded up: 10000 rows make 3 parts, the last with rows 8192 to 9999. Each part has a hash of
  // its own, so the threads do not write to anything they share.
  ids->Parts.resize(size_t((rows + kRowsPerPart - 1) / kRowsPerPart));
  // The rows are only read meanwhile; an empty id has no row.
  XqvParallelFor(int(ids->Parts.size()), [&](int k) {
    QHash<QString, QString>& part = ids->Parts[size_t(k)];
    const int from = k * kRowsPerPart, to = std::min(rows, from + kRowsPerPart);
    part.reserve(to - from);
    for (int i = from; i < to; ++i) {
      const TXqvMemRow& row = *store->RowAt(i);
      const QString id = row.Value(idCol).toString();
      // The first row of an id wins within a part. An id with rows in two parts stands in both, so
      // a reader has to go through the parts in order to get the first. The generator's hook is
      // called from inside this loop and has to bear that.
      if (!id.isEmpty() && !part.contains(id)) part.insert(id, HelpIdOut(id, row.Value(helpCol).toString()));
    }
  });
  return ids;
}

// Returns the id really stored, which may differ from the one asked for: it is filtered, cut and
// numbered when taken. Empty for an unknown topic.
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
  // The topic's own context does not count as taken, so setting the present number again keeps it.
  const int unique = GenerateUniqueHelpContext(aHelpContext, {aTopicId});
  WriteField(aTopicId, "helpcontext", unique, QStringLiteral("TXqvTopics.SetTopicHelpContext(\"%s\", %d)"),
             {aTopicId, aHelpContext});
  return unique;
}

int TXqvTopics::GetTopicIconIndex(const QString& aTopicId) {
  bool found = false;
  const QVariant v = ReadField(aTopicId, "iconindex", &found);
  // -1 for an unknown topic and for a null value; 0 is an ordinary index and must stay
  // distinguishable.
  return found && !v.isNull() ? v.toInt() : -1;
}
void TXqvTopics::SetTopicIconIndex(const QString& aTopicId, int nIconIndex) {
  WriteField(aTopicId, "iconindex", nIconIndex, QStringLiteral("TXqvTopics.SetTopicIconIndex(\"%s\", %d)"),
             {aTopicId, nIconIndex});
}

QString TXqvTopics::GetTopicStatusId(const QString& aTopicId) { return ReadField(aTopicId, "idstatus").toString(); }
void TXqvTopics::SetTopicStatusId(const QString& aTopicId, const QString& aStatusId) {
  // With a callback the status has to exist; without one just an empty id is refused.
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
  // The modification time of the project topic is not kept, so the call is ignored for it.
  if (aTopicId == ProjectTopicId()) return;
  WriteField(aTopicId, "datemodified", aModificationDateTime,
             QStringLiteral("TXqvTopics.SetTopicModificationDateTime(\"%s\", DATETIME)"), {aTopicId});
}

QString TXqvTopics::GetTopicHeaderTextCalculated(const QString& aTopicId) {
  TReadScope s(*this);
  const TXqvMemRow* row = s.Ok() ? FindTopic(aTopicId) : nullptr;
  if (!row) return {};
  // Kind 0, also read from null, takes the caption, kind 1 the topic's own header text, and other
  // kinds give no header.
  switch (ToInt(RowValue(row, "headerkind"))) {
    case 0: return RowValue(row, "caption").toString();
    case 1: return RowValue(row, "headertext").toString();
    default: return {};
  }
}

QString TXqvTopics::GetTopicFooterTextCalculated(const QString& aTopicId) {
  TReadScope s(*this);
  const TXqvMemRow* row = s.Ok() ? FindTopic(aTopicId) : nullptr;
  if (!row) return {};
  switch (ToInt(RowValue(row, "footerkind"))) {
    case 0: return ProjectCopyright ? ProjectCopyright() : QString();
    case 1: return RowValue(row, "footertext").toString();
    default: return {};
  }
}

bool TXqvTopics::GetTopicIsLocked(const QString& aTopicId, QString& aLockUser, QDateTime& aLockDateTime) {
  aLockUser.clear();
  // Without a connection there is no server that could hold a lock, so the answer is no, with an
  // empty user.
  if (!modDataConnection) return false;
  return modDataConnection->ServiceXqv5().IsResourceLocked(XqvResourceType::Topic, aTopicId, aLockUser, aLockDateTime);
}

namespace {
// Whether aText lowered is aLowered: a text of plain ASCII (most help ids)
// is compared letter by letter, without a lowered copy; any other is
// lowered as the tally lowers it.
bool LowersTo(const QString& aText, const QString& aLowered) {
  const auto* p = reinterpret_cast<const char16_t*>(aText.utf16());
  const qsizetype n = aText.size();
  char16_t seen = 0;
  // The bits of all units are gathered in one value: it reaches 0x80 exactly when some unit is not
  // ASCII, so a single test after the loop is enough.
  for (qsizetype i = 0; i < n; ++i) seen |= p[i];
  if (seen >= 0x80) return aText.toLower() == aLowered;
  // The lengths may be compared only for ASCII text, as lowering other characters can change the
  // length.
  if (n != aLowered.size()) return false;
  const auto* q = reinterpret_cast<const char16_t*>(aLowered.utf16());
  for (qsizetype i = 0; i < n; ++i) {
    // In ASCII a small letter lies 32 above its capital: A is 65 and a is 97.
    const char16_t c = p[i] >= u'A' && p[i] <= u'Z' ? char16_t(p[i] + 32) : p[i];
    if (c != q[i]) return false;
  }
  return true;
}
}  // namespace

// Tries the first candidate alone, in one pass over the rows. No value means either that it is
// taken or that the rows cannot be read just now; in both cases the caller goes on with the full
// search, so this never decides on a number.
std::optional<QString> TXqvTopics::FirstHelpIdIfFree(const QString& aBaseHelpId, const QStringList& aFilteredTopics) {
  if (LockStateCount() > 0 || !FDataTable || !FDataTable->Active() || FDataTable->State() != TXqvDataSetState::dsBrowse)
    return std::nullopt;
  const std::shared_ptr<TXqvMemTableStore>& store = FDataTable->Store();
  if (!store) return std::nullopt;
  const int idCol = store->ColumnIndex(QStringLiteral("idtopics"));
  const int helpCol = store->ColumnIndex(QStringLiteral("helpid"));
  if (idCol < 0 || helpCol < 0) return std::nullopt;
  const QString candidate = FirstHelpIdCandidate(aBaseHelpId);
  const QString lowered = candidate.toLower();
  // The topics left out by id leave the rows without an id out too.
  QSet<QString> out;
  for (const QString& id : aFilteredTopics)
    if (!id.isEmpty()) out.insert(id);
  // Mostly one topic is left out: its id is compared, not looked up.
  const QString* only = out.size() == 1 ? &*out.cbegin() : nullptr;
  for (int i = 0, n = store->RowCount(); i < n; ++i) {
    const TXqvMemRow& row = *store->RowAt(i);
    if (!out.isEmpty()) {
      // The text is compared in place where the row holds it as text; the variant is made just for
      // other values.
      if (const QString* id = row.TextRef(idCol)) {
        if (only ? *id == *only : out.contains(*id)) continue;
      } else {
        const QVariant value = row.Value(idCol);
        if (value.isNull() || !value.isValid() || out.contains(value.toString())) continue;
      }
    }
    if (const QString* helpId = row.TextRef(helpCol)) {
      if (LowersTo(*helpId, lowered)) return std::nullopt;
      continue;
    }
    const QVariant helpId = row.Value(helpCol);
    if (!helpId.isNull() && helpId.isValid() && helpId.toString().toLower() == lowered) return std::nullopt;
  }
  return candidate;
}

// Three ways lead to the answer: one pass over the rows for the first questions, the tally, and a
// set gathered from the filtered table when neither will do. They have to agree on what counts as
// taken: letter case ignored, and the listed topics left out.
QString TXqvTopics::GenerateUniqueHelpId(const QString& aBaseHelpId, const QStringList& aFilteredTopics) {
  try {
    // A build asks twice, for a caption set again and for the same caption
    // given back at its end, whose help id is mostly free: one pass over the
    // rows answers that, where the tally would first count every row's help
    // id, help context and order. Only the first questions about a store are
    // answered so; the later ones (a script or an importer making topics
    // asks for each) use the tally, which keeps up.
    constexpr int kPassesBeforeTally = 2;
    // Once there is a tally it is kept up anyway and answers sooner than a pass.
    if (!FTally && FDataTable) {
      // The passes are counted per store, so a newly loaded one gets its own two. The pointer is
      // just compared.
      if (FHelpIdPassedIn != FDataTable->Store().get()) {
        FHelpIdPassedIn = FDataTable->Store().get();
        FHelpIdPasses = 0;
      }
      if (FHelpIdPasses < kPassesBeforeTally) {
        // Counted before the outcome is known: a pass that finds the candidate taken is used up as
        // well.
        ++FHelpIdPasses;
        if (std::optional<QString> free = FirstHelpIdIfFree(aBaseHelpId, aFilteredTopics)) return *free;
      }
    }
    if (TTally* t = Tally(); t && (!t->HasRowsWithoutId() || ExcludingFilter(aFilteredTopics).isEmpty())) {
      // The help ids of the topics left out do not count.
      QHash<QString, int> own;
      const auto& ids = FDataTable->Store()->EqualityIndex(t->FId, false);
      // Made a set first, so that an id listed twice does not have its rows counted twice as the
      // topic's own.
      for (const QString& id : QSet<QString>(aFilteredTopics.cbegin(), aFilteredTopics.cend()))
        for (auto [it, end] = ids.equal_range(id); !id.isEmpty() && it != end; ++it) {
          const QVariant v = it.value()->Value(t->FHelpId);
          if (!v.isNull() && v.isValid()) ++own[v.toString().toLower()];
        }
      return UniqueHelpId(aBaseHelpId, [&](const QString& c) {
        const QString k = c.toLower();
        // Taken means held by a row beyond those left out. An id held by one row, the topic's own,
        // compares 1 with 1 and is free.
        return t->HelpIdRows(k) > own.value(k);
      }, [&](const QString& aKey, int aFrom) {
        // Numbered candidates below the hint are held (by a row that is not
        // left out, unless one of the topics left out holds it: that one is
        // free now, and the first such the answer).
        const int hint = t->NumberingHint(aKey);
        if (hint <= aFrom) return aFrom;
        // Example: the walk would start at 1, the hint is 40, and the topic left out is the single
        // holder of number 12. That number is free for it, so 12 is answered instead of 40.
        int best = hint;
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
          // An own id that other rows hold as well stays taken and cannot shorten the walk.
          if (t->HelpIdRows(it.key()) > it.value()) continue;
          const int n = NumberInCandidate(it.key(), aKey, aFrom, best);
          // The upper bound sinks with each find, so after the loop the least such number remains.
          if (n >= 0) best = n;
        }
        return best;
      }, [&](const QString& aKey, int aNumber) { t->SetNumberingHint(aKey, aNumber); });
    }
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return {};
    // The way for a table being edited or locked, or with rows that have no id, which the filter
    // treats as the counts cannot.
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
    if (TTally* t = Tally(); t && (!t->HasRowsWithoutId() || ExcludingFilter(aFilteredTopics).isEmpty())) {
      // Help contexts start at 0; a negative wish is raised to that.
      const qint64 from = std::max(0, aBaseHelpContext);
      // The least number no row holds; a number that only the topics left
      // out hold is free too.
      qint64 c = t->NextFreeHelpContext(from);
      QHash<int, int> own;
      const auto& ids = FDataTable->Store()->EqualityIndex(t->FId, false);
      for (const QString& id : QSet<QString>(aFilteredTopics.cbegin(), aFilteredTopics.cend()))
        for (auto [it, end] = ids.equal_range(id); !id.isEmpty() && it != end; ++it) {
          const QVariant v = it.value()->Value(t->FContext);
          if (!v.isNull() && v.isValid()) ++own[v.toInt()];
        }
      // Example: 0 to 9 are taken and the topic left out holds 4 alone. The least free number is
      // 10 at first, but 4 has no other holder and lies in the range, so it is the answer. Going
      // through all own numbers leaves the least.
      for (auto it = own.cbegin(); it != own.cend(); ++it)
        if (it.key() >= from && it.key() < c && t->HelpContextRows(it.key()) <= it.value()) c = it.key();
      return static_cast<int>(c);
    }
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return -1;
    Restrict(*FDataTable, ExcludingFilter(aFilteredTopics));
    const int col = FDataTable->FieldIndex(QStringLiteral("helpcontext"));
    QSet<int> taken;
    for (int i = 0, n = FDataTable->RecordCount(); i < n; ++i) {
      const QVariant v = FDataTable->ValueAt(i, col);
      // A null context takes no number; read as an int it would block 0.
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
    // The scope ends with this block, so the table is back in its former state before the content
    // is fetched, which may ask the server and may throw.
    TReadScope s(*this);
    if (!s.Ok() || !FindTopic(aTopicId) || !XqvTopicsContent) return nullptr;
  }
  auto r = std::make_unique<QBuffer>();
  // A topic without content gives an open, empty buffer; null is kept for an unknown topic or a
  // missing content store. A failed fetch throws.
  r->setData(XqvTopicsContent->GetTopicContent(aTopicId));
  r->open(QIODevice::ReadOnly);
  return r;
}

bool TXqvTopics::GetTopicContentWithoutServer(const QString& aTopicId, QByteArray& aContent) {
  {
    TReadScope s(*this);
    if (!s.Ok() || !FindTopic(aTopicId) || !XqvTopicsContent) {
      // An unknown topic needs no server: its content is known to be empty, so this counts as
      // answered. False tells the caller that the server has to be asked.
      aContent.clear();
      return true;
    }
  }
  return XqvTopicsContent->TakeContentWithoutServer(aTopicId, aContent);
}

void TXqvTopics::PrefetchTopicContents(const QStringList& aTopicIds) {
  if (!XqvTopicsContent) return;
  QStringList ids;
  {
    TReadScope s(*this);
    if (!s.Ok()) return;
    for (const QString& id : aTopicIds)
      if (FindTopic(id)) ids << id;
  }
  XqvTopicsContent->PrefetchTopicContents(ids);
}

void TXqvTopics::SetTopicContent(const QString& aTopicId, QIODevice* aContentStream) {
  try {
    bool found = false;
    {
      TReadScope s(*this);
      found = s.Ok() && FindTopic(aTopicId);
    }
    // Content for an unknown topic is ignored. The check is made in its own scope, so the table is
    // restored before the content is stored.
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
  // HTML exists only while a generator of that kind runs. The answer otherwise is an HTML comment,
  // which can be put into a page without being seen.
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

// Has to run before CreateTopic_Fast(), and again after topics were changed in another way: the
// fast creation trusts these collections and updates them just for the topics it makes itself.
void TXqvTopics_Fast::RefreshCache() {
  FCachedHelpIds.clear();
  FCachedHelpContext.clear();
  FCachedMaxOrder = 0;
  FCachedMaxHelpContext = 0;
  FHasProjectTopic = false;
  if (!XqvTopics) return;
  FHasProjectTopic = !XqvTopics->GetProjectTopic().isEmpty();
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) {
    // Records without an id are the blank ones at the end of the list.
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
    // All rows are read here, whatever the caller had filtered, and the guard restores the filter.
    // Topics outside the tree are missing from the list above but still hold their help ids and
    // contexts.
    ClearFilter(*FDataTable);
    for (int i = 0, n = FDataTable->RecordCount(); i < n; ++i) {
      const QString key = FDataTable->ValueAt(i, hid).toString().toLower();
      if (!FCachedHelpIds.contains(key)) FCachedHelpIds.insert(key, FDataTable->ValueAt(i, id).toString());
      const QVariant c = FDataTable->ValueAt(i, hc);
      // Null contexts are passed over, as they do not occupy the number 0.
      if (!c.isNull() && c.isValid() && !FCachedHelpContext.contains(c.toInt()))
        FCachedHelpContext.insert(c.toInt(), FDataTable->ValueAt(i, id).toString());
    }
  }
}

// Writes a complete row in one post, where CreateTopic() needs several edits and searches. The
// help id and context are checked against the collections of RefreshCache() alone. The cursor is
// left on the new row, as there is no guard. Empty when the table is closed or no project topic
// was found at the refresh.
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
      // The greatest order among all topics plus one, so the new topic comes last below the
      // project topic without its siblings being read.
      FDataTable->SetValue(kOrder, FCachedMaxOrder + 1);
      FDataTable->SetValue(QStringLiteral("urllink"), aTopicUrlLink);
      // Without a help id of its own the topic gets one from its caption.
      const QString helpId = UniqueHelpId(aTopicHelpId.isEmpty() ? aTopicCaption : aTopicHelpId,
                                          [this](const QString& c) { return FCachedHelpIds.contains(c.toLower()); });
      FDataTable->SetValue(QStringLiteral("helpid"), helpId);
      int context = aTopicHelpContext;
      // A negative or taken number is replaced by one above the greatest so far: with 120 as the
      // greatest, a taken 7 becomes 121. A free number is kept, and 200 would raise the greatest
      // to 200.
      if (context < 0 || FCachedHelpContext.contains(context)) {
        context = ++FCachedMaxHelpContext;
        while (FCachedHelpContext.contains(context)) context = ++FCachedMaxHelpContext;
      } else {
        FCachedMaxHelpContext = std::max(FCachedMaxHelpContext, context);
      }
      FDataTable->SetValue(QStringLiteral("helpcontext"), context);
      FDataTable->Post();
      // Entered after the post alone, so a row that was refused does not leave its help id and
      // context marked as taken.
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

// The plain way for a server that cannot fetch several contents at once. An override has to keep
// to the same shape, one content per id in the same order, because the prefetch matches them by
// position.
QList<QByteArray> IXqvTopicContentServer::GetTopicsContent(const QStringList& aTopicIds) {
  QList<QByteArray> result;
  result.reserve(aTopicIds.size());
  for (const QString& id : aTopicIds) result.append(GetTopicContent(id));
  return result;
}

void TXqvTopicsContent::PrefetchTopicContents(const QStringList& aTopicIds) {
  // Each call replaces what the former one fetched, so contents nobody asked for do not pile up.
  FPrefetched.clear();
  if (!FServer) return;
  QStringList ids;
  // A local change is newer than what the server has, so its topic is not fetched.
  for (const QString& id : aTopicIds)
    if (!FLocalData.count(id)) ids << id;
  if (ids.isEmpty()) return;
  try {
    QList<QByteArray> contents = FServer->GetTopicsContent(ids);
    // With a different number of contents they could not be matched to their ids, so none is used.
    if (contents.size() != ids.size()) return;
    for (qsizetype i = 0; i < ids.size(); ++i) FPrefetched.insert(ids[i], std::move(contents[i]));
  } catch (...) {
    // A failed prefetch is not reported: nothing is lost, as the contents are then fetched singly,
    // and GetTopicContent() reports a failure that persists.
    FPrefetched.clear();
  }
}

bool TXqvTopicsContent::TakeContentWithoutServer(const QString& aTopicId, QByteArray& aContent) {
  // The local change comes first, as it is newer than anything fetched.
  if (const auto local = FLocalData.find(aTopicId); local != FLocalData.end()) {
    aContent = local->second;
    return true;
  }
  if (const auto ahead = FPrefetched.find(aTopicId); ahead != FPrefetched.end()) {
    // A prefetched content is handed out once and then dropped, which frees its memory; a second
    // request goes to the server.
    aContent = std::move(*ahead);
    FPrefetched.erase(ahead);
    return true;
  }
  return false;
}

QByteArray TXqvTopicsContent::GetTopicContent(const QString& aTopicId) {
  if (QByteArray content; TakeContentWithoutServer(aTopicId, content)) return content;
  try {
    // Thrown inside the try, so that a missing server takes the same way as a failed fetch:
    // logged, shown to the user and thrown on as a fetch error.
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
  // The checksum of unsent content is computed here, since the server would answer for the content
  // it still has.
  if (local != FLocalData.end()) return XqvContentChecksum(local->second);
  return FServer ? FServer->GetTopicContentChecksum(aTopicId) : QString();
}

void TXqvTopicsContent::SetTopicContent(const QString& aTopicId, QIODevice* aContentStream) {
  // An empty stream changes nothing, so existing content cannot be emptied this way.
  if (!aContentStream || aContentStream->size() == 0) return;
  const QByteArray data = XqvReadWholeStream(*aContentStream);
  if (data.isEmpty()) return;
  FLocalData[aTopicId] = data;
  // The prefetched copy is out of date now. If it stayed, it would be handed out again as soon as
  // the local data have been sent and cleared.
  FPrefetched.remove(aTopicId);
  if (SetModificationTime) SetModificationTime(aTopicId, QDateTime::currentDateTime());
  // In server mode the change goes out at once; otherwise it waits in the local data until the
  // updates are applied or cancelled.
  if (IsServerMode && IsServerMode()) _ApplyUpdates();
}

void TXqvTopicsContent::DeleteItem(const QString& aTopicId) {
  FPrefetched.remove(aTopicId);
  // Sends just when there was something to forget; what goes out then are the changes of other
  // topics still waiting.
  if (FLocalData.erase(aTopicId) && IsServerMode && IsServerMode()) _ApplyUpdates();
}

void TXqvTopicsContent::_ApplyUpdates() {
  // Sending comes before clearing: when it throws, the local contents are still there and can be
  // sent again.
  _SendUpdates();
  FLocalData.clear();
}

void TXqvTopicsContent::_SendUpdates() {
  if (FLocalData.empty()) return;
  if (!FServer) throw EInvalidOperation(QStringLiteral("No project server"));
  // Stops at the first content that is refused. Those sent before it stay in the local data too
  // and go out again with the next attempt.
  for (const auto& [id, data] : FLocalData)
    if (!FServer->SetTopicContent(id, data))
      throw EInOutError(Format(XqvTr("The content of the topic %s could not be stored."), {id}));
}

// Forgets the changes not yet sent; from then on the contents come from the server again.
void TXqvTopicsContent::_CancelUpdates() { FLocalData.clear(); }


// --- TXqvTopicsEx --------------------------------------------------------------------
//
// The walks work on an index of the topics rows and of the topic tags, made
// once per change of those tables (the table versions tell), so that a walk
// over the whole table of contents costs one pass over the rows and one
// climb per candidate instead of a table search per step. The build's tag
// and status lists are kept per build until one of their tables changes.

TXqvTopicsEx* XqvTopicsEx = nullptr;

// Empty when no generator runs. Filter() turns that into no filter, so tags and statuses then
// exclude nothing.
QString XqvCurrentBuildId() {
  if (!CurrentGenerator || !CurrentGenerator->GetGeneratorInfo()) return {};
  return CurrentGenerator->GetGeneratorInfo()->GetCurrentBuildId();
}

namespace {

// While a generator runs with its cache ready, lists and steps are answered by that cache; null
// sends the callers to the index.
IXqvCliServiceGeneratorCache* ReadyGeneratorCache() {
  if (!CurrentGenerator) return nullptr;
  IXqvCliServiceGeneratorCache* cache = CurrentGenerator->GetGeneratorCache();
  return cache && cache->IsCacheReady() ? cache : nullptr;
}

QString BoolWord(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Lets an object that may not exist be stamped like a table: null gives the default stamp.
TStamp StampOf(const TXqvFuncBase* anObject) { return StampOf(anObject ? anObject->DataTable() : nullptr); }

QString TextOf(const QVariant& v) { return XqvTypedValue<QString>(v); }

// A large project's index rows and topic lists are megabytes that are written
// once, from end to end, right after they are sized: on 2 MB pages they
// fault in a few times instead of some thousands.
template <class V>
void OnLargePages(V& aSized) {
  // Goes by the capacity, so it has to be called after the reserve and before the first elements
  // are written.
  XqvRoAskForLargePages(aSized.data(), qsizetype(aSized.capacity() * sizeof(typename V::value_type)));
}

}  // namespace

// Rows are known by their position in Rows, which is not the position in the store, as rows
// without an id are left out. The vectors with one entry per row run parallel to it. Positions and
// references are good until the topics are loaded again.
struct TXqvTopicsEx::TIndex {
  struct Row {
    QString Id, Parent, Caption, HelpId, StatusId;
    int Order = 0, Kind = 0, HelpContext = 0, Visibility = 0;
    bool VisibilityNull = true;
    bool HelpContextNull = true;
    int ParentRow = -1;  // -1: no row has the parent id
    int FirstRow = -1;   // the first row of this row's id (the one a search by id finds)
  };
  // Separate stamps, so that a change of the tags or statuses does not have the topics loaded
  // again.
  TStamp Topics, Tags, Statuses;
  std::vector<Row> Rows;
  QHash<QString, int> ById;                     // the first row of an id
  // Also has entries for parent ids that belong to no row.
  QHash<QString, std::vector<int>> ChildrenOf;  // by parent id, ascending by order
  std::vector<int> SiblingPos;                  // position in the parent's list
  std::vector<int> PreOrder;                    // rows under the project topic, pre-order
  std::vector<int> PreOrderPos;                 // per row; -1 outside the table of contents
  std::vector<int> PreOrderDepth;               // per pre-order position
  // Lower-cased help id / help context -> first row; made by the first
  // search for one (most runs never search, and the walks are made again
  // whenever the topics change).
  QHash<QString, int> ByHelpId;
  QHash<int, int> ByHelpContext;
  bool HelpMapsMade = false;
  QHash<QString, QStringList> TagsByTopic;
  QHash<QString, QString> EffectiveStatus;      // stored status id -> the one it counts as
  // A row counts as met when its mark equals the number of the climb, so starting a new climb
  // needs no clearing.
  std::vector<quint32> Mark;                    // climbs: rows met in the current climb
  quint32 MarkGen = 0;

  TIndex& HelpMaps() {
    if (!HelpMapsMade) {
      for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
        const Row& r = Rows[row];
        const QString helpId = r.HelpId.toLower();
        if (!ByHelpId.contains(helpId)) ByHelpId.insert(helpId, row);
        // The first row of a help id or context wins. A null context is left out, or a search for
        // 0 would find topics that have none.
        if (!r.HelpContextNull && !ByHelpContext.contains(r.HelpContext)) ByHelpContext.insert(r.HelpContext, row);
      }
      HelpMapsMade = true;
    }
    return *this;
  }
  int Find(const QString& anId) const {
    // A page asks for its own topic and its neighbours a few times each.
    for (const auto& [id, row] : Recent)
      if (row >= 0 && id == anId) return row;
    // Reached when the four recent finds did not help. An unknown id gives -1 and is not
    // remembered.
    const auto it = ById.constFind(anId);
    if (it == ById.constEnd()) return -1;
    Recent[NextRecent++ % Recent.size()] = {anId, it.value()};
    return it.value();
  }
  // Changed by Find() although that is const, so the index is for one thread at a time.
  mutable std::array<std::pair<QString, int>, 4> Recent{{{QString(), -1}, {QString(), -1}, {QString(), -1}, {QString(), -1}}};
  mutable unsigned NextRecent = 0;
  // An id without children gives a lasting empty list, so the reference returned is valid in
  // either case.
  const std::vector<int>& Children(const QString& aParentId) const {
    static const std::vector<int> none;
    const auto it = ChildrenOf.constFind(aParentId);
    return it == ChildrenOf.constEnd() ? none : it.value();
  }
  const QStringList& TagsOf(const QString& aTopicId) const {
    static const QStringList none;
    const auto it = TagsByTopic.constFind(aTopicId);
    return it == TagsByTopic.constEnd() ? none : it.value();
  }
  // The effective status is worked out once per stored id and kept until Index() sees the status
  // table change.
  QString StatusOf(const QString& aStoredStatusId) {
    auto it = EffectiveStatus.find(aStoredStatusId);
    if (it == EffectiveStatus.end()) it = EffectiveStatus.insert(aStoredStatusId, XqvEffectiveTopicStatusId(aStoredStatusId));
    return it.value();
  }
  // A new climb: no row is marked for it yet.
  quint32 NewClimb() {
    // After 2^32 climbs the number would come round to 0, the value of a mark never set, and rows
    // would seem met. The marks are then cleared and counting restarts at 1. One climb may run at
    // a time, since a later one overwrites its marks.
    if (++MarkGen == 0) {
      std::fill(Mark.begin(), Mark.end(), 0u);
      MarkGen = 1;
    }
    return MarkGen;
  }

  // The steps build on one another: all rows first, then the sorted lists of children, then the
  // parents' positions, and last the walk from the project topic. It sets no stamp; Index() does
  // that afterwards.
  void LoadTopics(const TXqvMemTableStore& aStore) {
    Rows.clear();
    ById.clear();
    Recent.fill({QString(), -1});
    ChildrenOf.clear();
    ByHelpId.clear();
    ByHelpContext.clear();
    HelpMapsMade = false;
    // Sized once: grown step by step, the hashes are made again several
    // times over at a large project.
    Rows.reserve(static_cast<size_t>(aStore.RowCount()));
    OnLargePages(Rows);
    ById.reserve(aStore.RowCount());
    ChildrenOf.reserve(aStore.RowCount());
    for (int i = 0; i < aStore.RowCount(); ++i) {
      const TXqvMemRow& v = *aStore.RowAt(i);
      Row r;
      r.Id = TextOf(v[Itopics::col_idtopics]);
      if (r.Id.isEmpty()) continue;
      r.Parent = TextOf(v[Itopics::col_idparent]);
      r.Caption = TextOf(v[Itopics::col_caption]);
      r.HelpId = TextOf(v[Itopics::col_helpid]);
      r.StatusId = TextOf(v[Itopics::col_idstatus]);
      r.Order = XqvTypedValue<int>(v[Itopics::col_order]);
      r.Kind = XqvTypedValue<int>(v[Itopics::col_kind]);
      r.HelpContext = XqvTypedValue<int>(v[Itopics::col_helpcontext]);
      const QVariant& vis = v[Itopics::col_visibility];
      r.VisibilityNull = vis.isNull() || !vis.isValid();
      r.Visibility = XqvTypedValue<int>(vis);
      const int row = static_cast<int>(Rows.size());
      // One probe: an id met before keeps its first row.
      const qsizetype ids = ById.size();
      // The reference is used before anything else is added to the hash, which could move its
      // entries.
      int& first = ById[r.Id];
      if (ById.size() != ids) first = row;
      r.FirstRow = first;
      r.HelpContextNull = v[Itopics::col_helpcontext].isNull();
      // Done before the row is moved into the vector, as the move takes the parent id away from r.
      ChildrenOf[r.Parent].push_back(row);
      Rows.push_back(std::move(r));
    }
    const int n = static_cast<int>(Rows.size());
    SiblingPos.assign(n, 0);
    for (auto& list : ChildrenOf) {
      std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return Rows[a].Order < Rows[b].Order; });
      for (size_t k = 0; k < list.size(); ++k) SiblingPos[list[k]] = static_cast<int>(k);
    }
    // A second pass, because a parent may stand after its children in the store.
    for (Row& r : Rows) r.ParentRow = Find(r.Parent);
    // The table of contents: what the project topic reaches, each row once.
    PreOrder.clear();
    PreOrderDepth.clear();
    PreOrderPos.assign(n, -1);
    const int project = Find(ProjectTopicId());
    std::vector<std::pair<int, int>> stack;  // row, depth
    if (project >= 0) stack.push_back({project, 0});
    // For a project topic with children A and B, and A1 below A, this gives the order project, A,
    // A1, B with depths 0, 1, 2, 1. A subtree is thus a row and the deeper ones right after it,
    // which GetTopicListGenerated() uses to skip it.
    while (!stack.empty()) {
      const auto [row, depth] = stack.back();
      stack.pop_back();
      // A row may be on the stack twice, when two rows share an id and so both list the same
      // children; the second time it is passed over.
      if (PreOrderPos[row] >= 0) continue;
      PreOrderPos[row] = static_cast<int>(PreOrder.size());
      PreOrder.push_back(row);
      PreOrderDepth.push_back(depth);
      const std::vector<int>& kids = Children(Rows[row].Id);
      // Pushed from the back, so that the first child is taken next.
      for (auto it = kids.crbegin(); it != kids.crend(); ++it)
        if (PreOrderPos[*it] < 0) stack.push_back({*it, depth + 1});
    }
    Mark.assign(n, 0u);
    MarkGen = 0;
  }

  void LoadTags(const TXqvMemTableStore* aStore) {
    // Emptied before the store is tested, so a tag table that has gone leaves no tags behind.
    TagsByTopic.clear();
    if (!aStore) return;
    for (int i = 0; i < aStore->RowCount(); ++i) {
      const TXqvMemRow& v = *aStore->RowAt(i);
      const QVariant& topic = v[Itopics_tags::col_idtopic];
      if (topic.isNull() || !topic.isValid()) continue;
      TagsByTopic[topic.toString()] << TextOf(v[Itopics_tags::col_tagName]);
    }
  }
};

// What a topic is measured against for one build. The three stamps tell whether the lists still
// fit their tables.
struct TXqvTopicsEx::TFilter {
  QString BuildId;
  TStamp Builds, BuildTags, BuildStatuses;
  QStringList Tags;      // the build's tags, then its kind
  QStringList Statuses;  // the build's status ids
};

TXqvTopicsEx::TXqvTopicsEx(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {}
// Defined here, where the index and the filter are complete types that can be deleted.
TXqvTopicsEx::~TXqvTopicsEx() = default;

// Freeing the index (its rows' strings, its hashes) takes some milliseconds at
// a large project; nothing reads it any more, so it goes on a thread aside.
void TXqvTopicsEx::ReleaseIndex() { XqvReleaseAside(std::move(FIndex)); }

// Has to be called, under a guard, before the helpers that read FIndex directly, such as
// PassesSelf() and Info(). It may load again, after which positions and references taken earlier
// are void.
TXqvTopicsEx::TIndex& TXqvTopicsEx::Index() {
  if (!FIndex) FIndex = std::make_unique<TIndex>();
  TIndex& x = *FIndex;
  const TStamp topics = StampOf(FDataTable);
  if (!(topics == x.Topics)) {
    // The stamp is set after the load. If the load throws, the old stamp remains and the next call
    // loads again.
    x.LoadTopics(*FDataTable->Store());
    x.Topics = topics;
  }
  const TStamp tags = StampOf(XqvTopicsTags);
  if (!(tags == x.Tags)) {
    x.LoadTags(tags.Store);
    x.Tags = tags;
  }
  const TStamp statuses = StampOf(XqvStatus);
  if (!(statuses == x.Statuses)) {
    x.EffectiveStatus.clear();
    x.Statuses = statuses;
  }
  return x;
}

// Null means no build, and so no test of tags and statuses. The pointer is good until a call for
// another build or after a change of a build table.
const TXqvTopicsEx::TFilter* TXqvTopicsEx::Filter(const QString& aBuildId) {
  if (aBuildId.isEmpty()) return nullptr;
  const TStamp builds = StampOf(XqvBuilds), tags = StampOf(XqvBuildsTags), statuses = StampOf(XqvBuildsStatus);
  if (!FFilter || FFilter->BuildId != aBuildId || !(FFilter->Builds == builds) || !(FFilter->BuildTags == tags) ||
      !(FFilter->BuildStatuses == statuses)) {
    auto f = std::make_unique<TFilter>();
    f->BuildId = aBuildId;
    f->Builds = builds;
    f->BuildTags = tags;
    f->BuildStatuses = statuses;
    f->Tags = XqvBuildTagList(aBuildId);
    if (XqvBuildsStatus) f->Statuses = XqvBuildsStatus->GetStatusAssociatedWithBuild(aBuildId);
    // Put in place when it is complete; a failure on the way leaves the former filter as it was.
    FFilter = std::move(f);
  }
  return FFilter.get();
}

// Judges a row by itself, ancestors aside. Visibility null or 0 passes, 1 fails just when topics
// hidden in the table of contents are excluded, and other values fail. With a filter, tags and
// status both have to pass.
bool TXqvTopicsEx::PassesSelf(int aRow, const TFilter* aFilter, bool doExcludeHiddenInToc) {
  TIndex& x = *FIndex;
  const TIndex::Row& r = x.Rows[aRow];
  if (!r.VisibilityNull) {
    if (r.Visibility < 0 || r.Visibility > 1 || (r.Visibility == 1 && doExcludeHiddenInToc)) return false;
  }
  if (!aFilter) return true;
  return XqvTagsPassBuild(x.TagsOf(r.Id), aFilter->Tags) && XqvStatusPassesBuild(x.StatusOf(r.StatusId), aFilter->Statuses);
}

bool TXqvTopicsEx::IsGenerated(const QString& aTopicId, const TFilter* aFilter, bool doExcludeHiddenInToc,
                               bool doWithParents) {
  const int row = FIndex->Find(aTopicId);
  // A topic the index does not know counts as generated.
  return row < 0 || IsGeneratedAt(row, aFilter, doExcludeHiddenInToc, doWithParents);
}

// With parents, one ancestor that fails takes the topic with it. Without them the row alone is
// judged, which is enough for callers that have dealt with the ancestors themselves.
bool TXqvTopicsEx::IsGeneratedAt(int aRow, const TFilter* aFilter, bool doExcludeHiddenInToc, bool doWithParents) {
  TIndex& x = *FIndex;
  // Rows that share an id are all judged by the first of them, as a search by id would find that
  // one.
  int row = x.Rows[aRow].FirstRow;
  if (x.Rows[row].Id == ProjectTopicId()) return true;
  const quint32 climb = x.NewClimb();
  for (;;) {
    x.Mark[row] = climb;
    if (!PassesSelf(row, aFilter, doExcludeHiddenInToc)) return false;
    if (!doWithParents) return true;
    const QString& parent = x.Rows[row].Parent;
    // The project topic does not restrict what is below it, so the climb ends before it.
    if (parent.isEmpty() || parent == ProjectTopicId()) return true;
    row = x.Rows[row].ParentRow;
    if (row < 0 || x.Mark[row] == climb) return true;  // a broken or cyclic chain ends the climb
  }
}

TXqvTopicsInfo TXqvTopicsEx::Info(int aRow) const {
  const TIndex::Row& r = FIndex->Rows[aRow];
  TXqvTopicsInfo i;
  i.Id = r.Id;
  i.Caption = r.Caption;
  i.HelpId = PublishedHelpId(r.Id, r.HelpId);
  i.HelpContext = r.HelpContext;
  i.Kind = r.Kind;
  i.Order = r.Order;
  i.Visibility = r.Visibility;
  i.ParentId = r.Parent;
  return i;
}

// A table that is not sorted is searched through its rows or the index. In a sorted one the first
// match depends on the sorting, so the table itself is walked.
QString TXqvTopicsEx::FindTopicWithHelpId(const QString& aHelpId) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return {};
    if (FDataTable->SortFieldNames().isEmpty()) {
      // Unsorted, the table's order is the rows' own. One search (a build
      // checks its output name) reads the rows themselves rather than make
      // the whole index for it; it finds what the index's help map would:
      // the first row with an id whose help id is the same lower-cased. A
      // second search of the same table version makes the index: a script
      // may search many.
      const TStamp topics = StampOf(FDataTable);
      const std::pair<const void*, quint64> version{topics.Store, topics.Version};
      // The exchange notes this version and gives back the one noted before. They differ at the
      // first search of a version, which reads the rows; at the second they agree and the index is
      // made. It is not evaluated when the index is up to date already.
      if ((!FIndex || !(topics == FIndex->Topics)) && std::exchange(FHelpIdRowsRead, version) != version) {
        const QString wanted = aHelpId.toLower();
        const TXqvMemTableStore& store = *FDataTable->Store();
        for (int i = 0; i < store.RowCount(); ++i) {
          const TXqvMemRow& v = *store.RowAt(i);
          if (TextOf(v[Itopics::col_helpid]).toLower() != wanted) continue;
          QString id = TextOf(v[Itopics::col_idtopics]);
          // A row with the right help id but no topic id is passed over and the search goes on, as
          // the index has no such rows.
          if (!id.isEmpty()) return id;
        }
        return {};
      }
      TIndex& x = Index();
      const int row = x.HelpMaps().ByHelpId.value(aHelpId.toLower(), -1);
      return row < 0 ? QString() : x.Rows[row].Id;
    }
    ClearFilter(*FDataTable);
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
      if (FDataTable->AsString(QStringLiteral("helpid")).compare(aHelpId, Qt::CaseInsensitive) == 0)
        return FDataTable->AsString(kId);
    return {};
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.FindTopicWithHelpId(\"%s\")"), {aHelpId});
    throw;
  }
}

QString TXqvTopicsEx::FindTopicWithHelpContext(int aHelpContext) {
  try {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return {};
    if (FDataTable->SortFieldNames().isEmpty()) {
      TIndex& x = Index();
      const int row = x.HelpMaps().ByHelpContext.value(aHelpContext, -1);
      return row < 0 ? QString() : x.Rows[row].Id;
    }
    ClearFilter(*FDataTable);
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
      if (!FDataTable->IsNull(QStringLiteral("helpcontext")) &&
          FDataTable->AsInteger(QStringLiteral("helpcontext")) == aHelpContext)
        return FDataTable->AsString(kId);
    return {};
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.FindTopicWithHelpContext(%d)"), {aHelpContext});
    throw;
  }
}

QStringList TXqvTopicsEx::GetTopicCaptionHierarchy(const QString& aTopicId, bool aIncludingProjectTopic) {
  QStringList r;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return r;
  TIndex& x = Index();
  int row = x.Find(aTopicId);
  if (row < 0) return r;
  r << x.Rows[row].Caption;
  // Marks the rows of this climb, so that a loop in the chain ends it.
  const quint32 climb = x.NewClimb();
  x.Mark[row] = climb;
  for (row = x.Rows[row].ParentRow; row >= 0 && x.Mark[row] != climb; row = x.Rows[row].ParentRow) {
    x.Mark[row] = climb;
    // Reaching the project topic ends the list unless it was asked for. A page in a chapter gives
    // chapter, page without it, and project, chapter, page with it.
    if (x.Rows[row].Id == ProjectTopicId() && !aIncludingProjectTopic) break;
    r << x.Rows[row].Caption;
  }
  std::reverse(r.begin(), r.end());
  return r;
}

bool TXqvTopicsEx::GetTopicIsGeneratedForBuild(const QString& aTopicId, const QString& aBuildId,
                                               bool doExcludeHiddenInToc, bool doCheckParentVisibilityToo) {
  try {
    if (aTopicId == ProjectTopicId()) return true;
    TXqvFuncStateGuard g(*this);
    // When the state cannot be saved nothing can be judged, and the topic counts as generated.
    if (!g.Saved()) return true;
    // Called for its effect: IsGenerated() and Filter() work with the index as it is and do not
    // refresh it.
    Index();
    return IsGenerated(aTopicId, Filter(aBuildId), doExcludeHiddenInToc, doCheckParentVisibilityToo);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicIsGeneratedForBuild(\"%s\", \"%s\", %s, %s)"),
               {aTopicId, aBuildId, BoolWord(doExcludeHiddenInToc), BoolWord(doCheckParentVisibilityToo)});
    throw;
  }
}

bool TXqvTopicsEx::GetTopicIsGenerated(const QString& aTopicId, bool doExcludeHiddenInToc,
                                       bool doCheckParentVisibilityToo) {
  try {
    // With no build running the build id is empty and the visibility alone decides.
    return GetTopicIsGeneratedForBuild(aTopicId, XqvCurrentBuildId(), doExcludeHiddenInToc, doCheckParentVisibilityToo);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicIsGenerated(\"%s\", %s, %s)"),
               {aTopicId, BoolWord(doExcludeHiddenInToc), BoolWord(doCheckParentVisibilityToo)});
    throw;
  }
}

// Explains what GetTopicIsGeneratedForBuild() only answers: for visibility, tags and status
// separately, whether the topic passes and, if not, which topic in the chain is to blame. The
// climb goes from the topic upwards, so the culprit named is the nearest one.
TXqvTopicGenerationForBuildInfo TXqvTopicsEx::GetTopicGenerationInfoForBuild(const QString& aTopicId,
                                                                            const QString& aBuildId) {
  try {
    TXqvTopicGenerationForBuildInfo info;
    info.TopicId = aTopicId;
    info.BuildId = aBuildId;
    // All three start as passed, and each is switched off once, by the first topic that fails it.
    info.Visibility.IsVisible = info.Tags.IsIncluded = info.Status.IsIncluded = true;
    const bool withBuild = !aBuildId.isEmpty();
    if (withBuild && XqvBuilds) {
      info.BuildName = XqvBuilds->GetBuildName(aBuildId);
      info.BuildKind = XqvBuilds->GetBuildKind(aBuildId);
    }
    if (withBuild) {
      if (XqvBuildsTags) info.Tags.BuildTags = XqvBuildsTags->GetTagsAssociatedWithBuild(aBuildId);
      // The kind of the build counts as one of its tags, as in the filter's tag list.
      if (!info.BuildKind.isEmpty()) info.Tags.BuildTags << info.BuildKind;
      if (XqvBuildsStatus) info.Status.BuildStatusIds = XqvBuildsStatus->GetStatusAssociatedWithBuild(aBuildId);
    }
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return info;
    TIndex& x = Index();
    const quint32 climb = x.NewClimb();
    QString current = aTopicId;
    for (int step = 0; !current.isEmpty() && current != ProjectTopicId(); ++step) {
      const int row = x.Find(current);
      if (row < 0 || x.Mark[row] == climb) break;  // a broken or cyclic chain ends the climb
      x.Mark[row] = climb;
      const TIndex::Row& r = x.Rows[row];
      if (step == 0) {
        info.TopicExists = true;
        info.TopicCaption = r.Caption;
      }
      // 1 passes here: it hides a topic in the table of contents alone.
      if (info.Visibility.IsVisible && !r.VisibilityNull && r.Visibility != 0 && r.Visibility != 1) {
        info.Visibility.IsVisible = false;
        info.Visibility.CulpritTopicId = r.Id;
      }
      if (info.Tags.IsIncluded) {
        const QStringList& tags = x.TagsOf(r.Id);
        const QStringList matching = XqvMatchingBuildTags(tags, info.Tags.BuildTags);
        // A topic without tags goes into every build; one with tags needs a match. Without a build
        // nothing is excluded.
        const bool passes = !withBuild || tags.isEmpty() || !matching.isEmpty();
        // The lists shown are those of the topic itself, replaced by the culprit's when an
        // ancestor is the one that fails.
        if (step == 0 || !passes) {
          info.Tags.TopicTags = tags;
          info.Tags.MatchingTags = matching;
        }
        if (!passes) {
          info.Tags.IsIncluded = false;
          info.Tags.CulpritTopicId = r.Id;
        }
      }
      if (info.Status.IsIncluded) {
        const QString status = x.StatusOf(r.StatusId);
        const bool passes = !withBuild || XqvStatusPassesBuild(status, info.Status.BuildStatusIds);
        if (step == 0 || !passes) info.Status.TopicStatusId = status;
        if (!passes) {
          info.Status.IsIncluded = false;
          info.Status.CulpritTopicId = r.Id;
        }
      }
      current = r.Parent;
    }
    // A topic that was not found is not visible here, since TopicExists stays false.
    info.IsVisibleForBuild =
        info.TopicExists && info.Visibility.IsVisible && info.Tags.IsIncluded && info.Status.IsIncluded;
    return info;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicGenerationInfoForBuild(\"%s\", \"%s\")"), {aTopicId, aBuildId});
    throw;
  }
}

// Tests the children themselves and not the parent or its ancestors: a hidden parent still lists
// its children. The records come in the order of the siblings.
TXqvTopicsInfoArray TXqvTopicsEx::ChildrenGenerated(const QString& aParentId, bool doExcludeHiddenInToc) {
  TXqvTopicsInfoArray r;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return r;
  TIndex& x = Index();
  const TFilter* f = Filter(XqvCurrentBuildId());
  const std::vector<int>& children = x.Children(aParentId);
  r.reserve(children.size());
  for (int row : children)
    if (IsGeneratedAt(row, f, doExcludeHiddenInToc, false)) r.push_back(Info(row));
  return r;
}

TXqvTopicsInfoArray TXqvTopicsEx::GetTopicDirectChildrenListGenerated(const QString& aParentId,
                                                                     bool doExcludeHiddenInToc) {
  try {
    return ChildrenGenerated(aParentId, doExcludeHiddenInToc);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicDirectChildrenListGenerated(\"%s\", %s)"),
               {aParentId, BoolWord(doExcludeHiddenInToc)});
    throw;
  }
}

int TXqvTopicsEx::GetTopicDirectChildrenCountGenerated(const QString& aParentId, bool doExcludeHiddenInToc) {
  try {
    return static_cast<int>(ChildrenGenerated(aParentId, doExcludeHiddenInToc).size());
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicDirectChildrenCountGenerated(\"%s\", %s)"),
               {aParentId, BoolWord(doExcludeHiddenInToc)});
    throw;
  }
}

TXqvTopicsInfoArray TXqvTopicsEx::GetTopicListGenerated(bool doExcludeHiddenInToc, bool aIncludingProjectTopic) {
  try {
    if (IXqvCliServiceGeneratorCache* cache = ReadyGeneratorCache())
      return cache->GetTopicListGenerated(doExcludeHiddenInToc, aIncludingProjectTopic);
    TXqvTopicsInfoArray r;
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return r;
    TIndex& x = Index();
    const TFilter* f = Filter(XqvCurrentBuildId());
    // A topic that is not generated takes its whole subtree with it.
    const size_t n = x.PreOrder.size();
    r.reserve(n);  // nearly every topic, as a rule: not grown through copies
    OnLargePages(r);
    // Position 0 is the project topic, so starting at 1 leaves it out.
    for (size_t p = aIncludingProjectTopic ? 0 : 1; p < n;) {
      const int row = x.PreOrder[p];
      // Testing the row alone is enough: its ancestors came earlier in this order, and had one
      // failed, the row would have been skipped with it.
      if (IsGeneratedAt(row, f, doExcludeHiddenInToc, false)) {
        r.push_back(Info(row));
        ++p;
        continue;
      }
      const int depth = x.PreOrderDepth[p];
      // With depths 1, 2, 2, 1 and the first one failing, the two of depth 2 are passed over and
      // the walk goes on at the last.
      for (++p; p < n && x.PreOrderDepth[p] > depth; ++p) {
      }
    }
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicListGenerated(%s, %s)"),
               {BoolWord(doExcludeHiddenInToc), BoolWord(aIncludingProjectTopic)});
    throw;
  }
}

// Goes along the pre-order by +1 or -1 to the nearest generated topic. Going back may end at the
// project topic, which counts as generated. Empty for an unknown topic, one outside the table of
// contents, or at either end.
QString TXqvTopicsEx::StepGenerated(const QString& aTopicId, bool doExcludeHiddenInToc, int aDirection) {
  if (IXqvCliServiceGeneratorCache* cache = ReadyGeneratorCache())
    return aDirection > 0 ? cache->GetTopicNextGenerated(aTopicId, doExcludeHiddenInToc)
                          : cache->GetTopicPreviousGenerated(aTopicId, doExcludeHiddenInToc);
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return {};
  TIndex& x = Index();
  const int row = x.Find(aTopicId);
  if (row < 0 || x.PreOrderPos[row] < 0) return {};
  const TFilter* f = Filter(XqvCurrentBuildId());
  const int n = static_cast<int>(x.PreOrder.size());
  for (int p = x.PreOrderPos[row] + aDirection; p >= 0 && p < n; p += aDirection) {
    const QString& id = x.Rows[x.PreOrder[p]].Id;
    // The parents are tested too, because a single step may land inside a subtree whose top is not
    // generated.
    if (IsGenerated(id, f, doExcludeHiddenInToc, true)) return id;
  }
  return {};
}

QString TXqvTopicsEx::GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) {
  try {
    return StepGenerated(aTopicId, doExcludeHiddenInToc, 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicNextGenerated(\"%s\", %s)"),
               {aTopicId, BoolWord(doExcludeHiddenInToc)});
    throw;
  }
}

QString TXqvTopicsEx::GetTopicPreviousGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) {
  try {
    return StepGenerated(aTopicId, doExcludeHiddenInToc, -1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicPreviousGenerated(\"%s\", %s)"),
               {aTopicId, BoolWord(doExcludeHiddenInToc)});
    throw;
  }
}

// Like the step along the pre-order, but along the list of siblings. It does not use the
// generator's cache, and it also works for topics outside the table of contents.
QString TXqvTopicsEx::SiblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc, int aDirection) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return {};
  TIndex& x = Index();
  const int row = x.Find(aTopicId);
  if (row < 0) return {};
  const TFilter* f = Filter(XqvCurrentBuildId());
  const std::vector<int>& siblings = x.Children(x.Rows[row].Parent);
  const int n = static_cast<int>(siblings.size());
  for (int p = x.SiblingPos[row] + aDirection; p >= 0 && p < n; p += aDirection) {
    const QString& id = x.Rows[siblings[p]].Id;
    // Another row with the topic's own id is no neighbour and is passed over.
    if (id != aTopicId && IsGenerated(id, f, doExcludeHiddenInToc, true)) return id;
  }
  return {};
}

QString TXqvTopicsEx::GetTopicNextSibblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) {
  try {
    return SiblingGenerated(aTopicId, doExcludeHiddenInToc, 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx.GetTopicNextSibblingGenerated(\"%s\", %s)"),
               {aTopicId, BoolWord(doExcludeHiddenInToc)});
    throw;
  }
}

QString TXqvTopicsEx::GetTopicPreviousSibblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) {
  return SiblingGenerated(aTopicId, doExcludeHiddenInToc, -1);
}

// Counts the generated siblings before the topic: with A, B, C and B left out, C has index 1, or 2
// when counted from one. A topic that is not itself generated gets the place after the last. -1
// for the project topic and for an unknown one.
int TXqvTopicsEx::IndexGenerated(const QString& aTopicId, bool isZeroBased, bool doExcludeHiddenInToc) {
  if (aTopicId == ProjectTopicId()) return -1;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return -1;
  const int row = Index().Find(aTopicId);
  if (row < 0) return -1;
  const TXqvTopicsInfoArray siblings = ChildrenGenerated(FIndex->Rows[row].Parent, doExcludeHiddenInToc);
  int i = 0;
  while (i < static_cast<int>(siblings.size()) && siblings[i].Id != aTopicId) ++i;
  return isZeroBased ? i : i + 1;
}

int TXqvTopicsEx::GetTopicIndexGenerated(const QString& aTopicId, bool isZeroBased, bool doExcludeHiddenInToc) {
  return IndexGenerated(aTopicId, isZeroBased, doExcludeHiddenInToc);
}

TXqvIntegerArray TXqvTopicsEx::GetTopicIndexHierarchyGenerated(const QString& aTopicId, bool isZeroBased,
                                                                bool doExcludeHiddenInToc) {
  TXqvIntegerArray r;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return r;
  int row = Index().Find(aTopicId);
  const int own = IndexGenerated(aTopicId, isZeroBased, doExcludeHiddenInToc);
  if (row < 0 || own < 0) return r;
  r.append(own);
  // The climb keeps its own set: the index look-ups below start climbs too.
  QSet<int> seen{row};
  for (row = FIndex->Rows[row].ParentRow; row >= 0 && !seen.contains(row); row = FIndex->Rows[row].ParentRow) {
    seen.insert(row);
    const int i = IndexGenerated(FIndex->Rows[row].Id, isZeroBased, doExcludeHiddenInToc);
    // The project topic answers -1 and adds no number.
    if (i >= 0) r.append(i);
  }
  std::reverse(r.begin(), r.end());
  return r;
}

// Gives each topic the help id its caption would yield. Earlier rows choose first, so of two
// topics with the same caption the later one gets the number.
void TXqvTopicsEx::SynchronizeAllHelpIds() {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return;
  TXqvMemDataTable& t = *FDataTable;
  ClearFilter(t);
  struct Item {
    qint64 RowId;
    QString Caption, HelpId;
  };
  // Gathered before the first edit, so that writing does not disturb the walk over the table.
  std::vector<Item> items;
  items.reserve(static_cast<size_t>(t.RecordCount()));
  QHash<QString, int> taken;  // lower-cased help id -> rows holding it
  for (t.First(); !t.Eof(); t.Next()) {
    items.push_back({t.CurrentRowId(), t.AsString(QStringLiteral("caption")), t.AsString(QStringLiteral("helpid"))});
    ++taken[items.back().HelpId.toLower()];
  }
  for (const Item& item : items) {
    // The topic's own id is released before the search, so it can be kept. Two topics "Intro" with
    // the ids "Intro" and "Intro1" come out unchanged: the second finds "Intro" held by the first
    // and gets "Intro1" back.
    --taken[item.HelpId.toLower()];
    const QString helpId =
        UniqueHelpId(item.Caption, [&](const QString& c) { return taken.value(c.toLower()) > 0; });
    // Counted even when nothing is written, so that the following topics see the id as taken.
    ++taken[helpId.toLower()];
    // Unchanged rows are not edited. The row is found by its row id, which also works when two
    // rows share a topic id.
    if (helpId == item.HelpId || !t.GotoRowId(item.RowId)) continue;
    t.Edit();
    XqvPostOrCancel(t, [&] { t.SetValue(QStringLiteral("helpid"), helpId); });
  }
}

// Copies id, caption and order into a tree of its own, which the caller owns. The root stands for
// the project topic and stays without data when that has no row.
std::unique_ptr<TXqvTreeTopic> TXqvTopicsEx::_ToTree() {
  try {
    auto tree = std::make_unique<TXqvTreeTopic>();
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return tree;
    using Node = TXqvTreeTopic::Node;
    TIndex& x = Index();
    Node* root = tree->Root();
    auto fill = [&](Node* aNode, const TIndex::Row& r) {
      aNode->Data()->SetId(r.Id);
      aNode->Data()->FCaption = r.Caption;
      aNode->Data()->FOrder = r.Order;
    };
    if (const int project = x.Find(ProjectTopicId()); project >= 0) fill(root, x.Rows[project]);
    // Attach from the project topic down; rows whose chain never reaches it
    // (a missing parent, a cycle) are never attached and are left out.
    QHash<QString, std::vector<int>> children;  // parent id (any letter case) -> rows
    for (int row = 0; row < static_cast<int>(x.Rows.size()); ++row) children[x.Rows[row].Parent.toUpper()].push_back(row);
    // The project topic is placed from the start, so a row that has it as its own descendant
    // cannot attach it a second time.
    QSet<QString> placed{ProjectTopicId().toUpper()};
    std::vector<std::pair<QString, Node*>> todo{{ProjectTopicId().toUpper(), root}};
    while (!todo.empty()) {
      const auto [parentKey, parentNode] = todo.back();
      todo.pop_back();
      for (int row : children.value(parentKey)) {
        const TIndex::Row& r = x.Rows[row];
        const QString key = r.Id.toUpper();
        if (placed.contains(key)) continue;
        placed.insert(key);
        Node* node = parentNode->AddChild();
        fill(node, r);
        todo.push_back({key, node});
      }
    }
    // Sorting comes last, because the children were attached in the order of the rows.
    root->CustomSort(
        [](Node* a, Node* b) {
          const qint32 x1 = a->Data()->FOrder, x2 = b->Data()->FOrder;
          // Compared and not subtracted, as the difference of two orders may not fit the type.
          return x1 < x2 ? -1 : (x1 > x2 ? 1 : 0);
        },
        true);
    return tree;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvTopicsEx._ToTree"));
    throw;
  }
}
