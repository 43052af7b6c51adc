// The interpreter: values, conversions, calls and statements.
#include "Xqv.Script.Nodes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <memory>
#include <mutex>
#include <cmath>
#include <unordered_set>

namespace {
// The units of string literals, kept for as long as the process: a literal
// is printed on every page of a site, and as a text with a count of holders
// that count was changed by the script's thread and by the output's writing
// threads alike, which fought over it. Each distinct text is kept once, so
// compiling the same template again keeps nothing new; when the store is
// full, literals are texts of their own again.
constexpr qsizetype kLastingUnits = qsizetype(1) << 20;
// One text of this length takes a 256th of the store (4096 of 1048576 units). Longer literals are
// left as they are, so that a handful of big ones cannot use it up.
constexpr qsizetype kLongestLasting = 4096;
// The strings handed out by LastingLiteral and the keys of the index point straight into this
// array. It never moves, and the units below Used must not be written again once they have been
// given out.
char16_t gLasting[kLastingUnits];
struct TLastingIndex {
  std::mutex Lock;
  qsizetype Used = 0;
  QHash<QStringView, qsizetype> At;  // of each text kept, its offset
};
// Made at the first call; the language lets just one thread build a function's static, so no lock
// is needed to get here.
TLastingIndex& LastingIndex() {
  static TLastingIndex* const index = new TLastingIndex;  // never freed, as the texts it names
  return *index;
}
}  // namespace

// True when the text has no header of its own and its first unit lies inside the store. Both tests
// are needed: a raw text may point elsewhere, and the end of the range is exclusive.
bool XqvScriptIsLastingText(const QString& aText) {
  // (Not utf16(): that would give a text without a header units of its own.)
  const auto at = reinterpret_cast<quintptr>(aText.constData());
  // The addresses are compared as integers because ordering pointers into unrelated arrays has no
  // defined result in C++. sizeof counts bytes, which matches: 1048576 units are 2097152 bytes.
  const auto from = reinterpret_cast<quintptr>(gLasting);
  return !aText.data_ptr().isMutable() && at >= from && at < from + sizeof(gLasting);
}

namespace xqvs {

// Returns a text with the same units that, where possible, lies in the store. Empty texts, those
// above kLongestLasting and those already stored come back unchanged, before the lock is taken.
QString LastingLiteral(const QString& aText) {
  if (aText.isEmpty() || aText.size() > kLongestLasting || XqvScriptIsLastingText(aText)) return aText;
  TLastingIndex& x = LastingIndex();
  const std::lock_guard lock(x.Lock);
  // This lookup may view the caller's text, as the view ends with the lookup. The lock covers the
  // search, the copy and the change of Used together, so two threads with the same new text cannot
  // both store it.
  if (const auto it = x.At.constFind(QStringView(aText)); it != x.At.constEnd())
    return QString::fromRawData(reinterpret_cast<const QChar*>(gLasting + *it), aText.size());
  // Being full depends on the text at hand: with 1048570 units used, a text of 10 units is
  // returned as it is, while one of 6 still fits.
  if (x.Used + aText.size() > kLastingUnits) return aText;
  char16_t* to = gLasting + x.Used;
  std::copy_n(reinterpret_cast<const char16_t*>(aText.constData()), aText.size(), to);
  // The key has to view the stored copy and not aText, whose units may be gone after this call
  // while the index lives on.
  x.At.insert(QStringView(to, aText.size()), x.Used);
  x.Used += aText.size();
  return QString::fromRawData(reinterpret_cast<const QChar*>(to), aText.size());
}

// Types and classes -----------------------------------------------------------------------------

int Type::FieldIndex(const QString& aLower) const {
  // aLower must already be lower case, since just the declared name is folded here. The first
  // match wins and -1 means that there is no such field.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name.toLower() == aLower) return (int)i;
  return -1;
}
// Turns a value into its name through two lists that run in parallel. A value without a name,
// which arithmetic can produce, is given as its number, so 7 becomes "7".
QString Type::EnumName(int64_t aVal) const {
  for (size_t i = 0; i < enumVals.size(); ++i)
    if (enumVals[i] == aVal) return enumNames[i];
  return QString::number(aVal);
}
// Searches from this class up through its parents and stops at the first class that has the name.
// The list returned is that class's own: routines of the same name further up are not merged into
// it. It points into the class's table, so it belongs to the class.
const std::vector<Routine*>* ClassInfo::FindMethods(const QString& aLower) const {
  for (auto* c = this; c; c = c->parent) {
    auto it = c->methods.find(aLower);
    if (it != c->methods.end()) return &it->second;
  }
  return nullptr;
}
const PropInfo* ClassInfo::FindProp(const QString& aLower) const {
  for (auto* c = this; c; c = c->parent) {
    auto it = c->props.find(aLower);
    if (it != c->props.end()) return &it->second;
  }
  return nullptr;
}
// The index found is a position in ObjectInst::fields, and it counts the same way for a class and
// its descendants. ExceptionFor uses it to reach a field by name.
int ClassInfo::FindField(const QString& aLower) const {
  for (auto* c = this; c; c = c->parent) {
    auto it = c->fieldIdx.find(aLower);
    if (it != c->fieldIdx.end()) return it->second;
  }
  return -1;
}
const std::pair<Type*, Value>* ClassInfo::FindConst(const QString& aLower) const {
  for (auto* c = this; c; c = c->parent) {
    auto it = c->consts.find(aLower);
    if (it != c->consts.end()) return &it->second;
  }
  return nullptr;
}

// One pointer for each thread, returned by reference so that a caller can set it as well as read
// it. While it is null, ChargeElements counts nothing.
ExecData*& ExecData::Current() {
  static thread_local ExecData* current = nullptr;
  return current;
}

// Counts n new elements against the execution running on this thread. It must be called before the
// elements are made: the limit is tested and the bytes are charged first, and a throw from either
// leaves live as it was.
void ChargeElements(ArrayData* d, int64_t n) {
  ExecData* ex = ExecData::Current();
  if (!ex || n <= 0) return;
  ElementBudget& b = *ex->elements;
  if (b.live + n > ex->limits.maxTotalElements) throw ScriptAbort{QStringLiteral("Memory limit exceeded")};
  ex->ChargeBytes(n * (int64_t)sizeof(Value));
  b.live += n;
  // The first charge ties the array to this execution's budget. counted then holds how much of
  // live is due to this array, so the two must change together.
  if (!d->budget) d->budget = ex->elements;
  if (d->budget == ex->elements) d->counted += n;
  else b.live -= n;  // an array of another execution: not ours to count
}

// Releases values without deep recursion. Freeing one object can free the next one in a chain,
// whose destructor comes back here; that inner call finds active set and just queues its values. A
// list of 100000 linked objects is thus taken apart by the loop below instead of by 100000 nested
// destructors.
void DeferRelease(std::vector<Value>&& aValues) {
  static thread_local int active = 0;
  static thread_local std::vector<std::vector<Value>> pending;
  if (aValues.empty()) return;
  if (active) {
    pending.push_back(std::move(aValues));
    return;
  }
  ++active;
  {
    std::vector<Value> mine = std::move(aValues);
    mine.clear();
  }
  while (!pending.empty()) {
    // Moved out and popped before it is cleared, because clearing can run destructors that push
    // onto pending and so move its storage.
    std::vector<Value> next = std::move(pending.back());
    pending.pop_back();
    next.clear();
  }
  --active;
}

// An object made by NewObject has ex set and gives back its place in liveObjects here. The fields
// are moved out first, so that the destructor of the member itself has nothing left to free
// recursively.
ObjectInst::~ObjectInst() {
  if (ex) --ex->liveObjects;
  DeferRelease(std::move(fields));
}

// Raises a script error without a position, for helpers that do not know where they were called
// from. When it passes through a native routine, RunNative fills in the position of the call.
void RaiseRt(const QString& aMsg, const QString& aClass) { throw RtError{aMsg, aClass, Pos{}, false}; }
void RaiseRtAt(const Pos& aPos, const QString& aMsg, const QString& aClass) { throw RtError{aMsg, aClass, aPos, true}; }

// Execution state -------------------------------------------------------------------------------

// The first block holds what most scripts ever need (a template's frames
// seldom reach a few hundred values) and costs a short run little to make;
// deeper stacks go on in larger blocks.
constexpr size_t kFirstStackBlock = 1024;
constexpr size_t kStackBlock = 16384;

// Gives a frame n adjacent slots in a block with enough room and leaves stackTop and stackEnd
// there. A frame is never split over two blocks; what is left of the old block stays unused
// meanwhile. Blocks are separate allocations, so growing the list does not move slots that
// references point to.
Value* ExecData::AllocSlow(size_t n, StackMark& aMark) {
  if (!stackEnd) {
    // The first frame: the stack starts in the first block, where it stays.
    if (blocks.empty()) {
      // A first frame larger than the usual block gets a block of its own size: with n = 2000 the
      // block has 2000 slots, with n = 10 it has 1024.
      const size_t sz = std::max(kFirstStackBlock, n);
      blocks.push_back({std::make_unique<Value[]>(sz), sz});
    }
    stackTop = blocks[0].data.get();
    stackEnd = stackTop + blocks[0].size;
    aMark = {stackTop, stackEnd};
    // This can fail when the first block was made earlier for a smaller frame. The search below
    // then goes on to the block after it.
    if ((size_t)(stackEnd - stackTop) >= n) {
      stackTop += n;
      return aMark.top;
    }
  }
  // The block after the one in use (aMark has where the stack was).
  size_t next = 0;
  while (next < blocks.size() && blocks[next].data.get() + blocks[next].size != stackEnd) ++next;
  // The loop stops at the block whose end is stackEnd, the one in use, so one step more gives the
  // block to try.
  ++next;
  if (next >= blocks.size()) {
    size_t sz = std::max(kStackBlock, n);
    blocks.push_back({std::make_unique<Value[]>(sz), sz});
    next = blocks.size() - 1;
  } else if (blocks[next].size < n) {
    // Frames end in the reverse order of their start, so a block after the one in use holds no
    // running frame. If it is too small it can be replaced by one of n slots.
    blocks[next] = {std::make_unique<Value[]>(n), n};
  }
  Value* r = blocks[next].data.get();
  stackTop = r + n;
  stackEnd = r + blocks[next].size;
  return r;
}

// Ends the use of one slot. A reference into an array had raised that array's pins when the
// argument was passed, and the count has to go down before Clear lets go of the block. A missed
// decrement would leave the array pinned for good.
void ExecData::ReleaseSlot(Value& v) {
  if (v.k == VK::Ref && v.h && v.h->isArray) --static_cast<ArrayData*>(v.h.get())->pins;
  v.Clear();
}

// Stops the script with a ScriptAbort, which TryExceptStmt does not catch; a script cannot swallow
// its own cancellation. No position is given here, as BlockStmt or RunNative adds one on the way
// out.
void ExecData::CheckCancel() {
  if (isCancelled && isCancelled()) throw ScriptAbort{QStringLiteral("Script execution cancelled")};
}

// The first threshold is the whole budget: until that many bytes have been made, that many cannot
// be alive. A limit of zero or less means no budget, and INT64_MAX puts the measurement out of
// reach.
void ExecData::StartMemoryBudget() {
  memMade = 0;
  memNextCheck = limits.maxMemoryBytes > 0 ? limits.maxMemoryBytes : INT64_MAX;
}

namespace {

// Heap blocks and string data seen by one measurement.
struct LiveWalk {
  // Holds the addresses of heap blocks and of string data alike. It makes shared data count once
  // and is also what ends the walk when blocks refer to each other in a circle.
  std::unordered_set<const void*> seen;
  // Work still to be done, kept as a list so that deeply nested data does not use up the C++
  // stack. The pointers go into live containers, which must not change before Drain has finished.
  std::vector<const Value*> pending;
  int64_t bytes = 0;

  void Str(const QString& s) {
    if (s.capacity() == 0) return;  // literals and empty strings allocate nothing
    // Counts what is reserved, not what is used, at two bytes a unit plus a flat 32 for the block.
    // A string with room for 100 units adds 232 bytes, once, however many values share it.
    if (seen.insert(s.constData()).second) bytes += (int64_t)s.capacity() * 2 + 32;
  }
  // A value may carry a string, a heap block or neither. Strings are counted at once as they lead
  // nowhere else, while blocks are queued for Drain.
  void Push(const Value& v) {
    if (!v.s.isNull()) Str(v.s);
    if (v.h) pending.push_back(&v);
  }
  // The block is marked as seen before its contents are looked at, so an object that holds itself
  // is not entered twice. The flag isArray is tested first and saves the dynamic casts for arrays;
  // other kinds are told apart by their class.
  void Heap(const xqvs::Heap* h) {
    if (!seen.insert(h).second) return;
    if (h->isArray) {
      auto* a = static_cast<const ArrayData*>(h);
      bytes += (int64_t)sizeof(ArrayData) + (int64_t)a->v.capacity() * (int64_t)sizeof(Value);
      for (const Value& e : a->v) Push(e);
    } else if (auto* r = dynamic_cast<const RecordData*>(h)) {
      bytes += (int64_t)sizeof(RecordData) + (int64_t)r->v.n * (int64_t)sizeof(Value);
      for (size_t i = 0; i < r->v.n; ++i) Push(r->v.p[i]);
    } else if (auto* o = dynamic_cast<const ObjectInst*>(h)) {
      bytes += (int64_t)sizeof(ObjectInst) + (int64_t)o->fields.capacity() * (int64_t)sizeof(Value);
      for (const Value& e : o->fields) Push(e);
    } else if (auto* m = dynamic_cast<const MapData*>(h)) {
      bytes += (int64_t)sizeof(MapData) + (int64_t)m->v.capacity() * (int64_t)sizeof(m->v[0]);
      for (const auto& e : m->v) {
        Str(e.first);
        Push(e.second);
      }
    } else if (auto* p = dynamic_cast<const ProcData*>(h)) {
      bytes += (int64_t)sizeof(ProcData);
      Push(p->self);
    }
  }
  void Drain() {
    while (!pending.empty()) {
      const Value* v = pending.back();
      pending.pop_back();
      Heap(v->h.get());
    }
  }
};

}  // namespace

// Adds up what can be reached from globals, stack slots and exceptions being handled. The stack is
// walked over whole blocks, as slots above the top hold nothing that would add to the sum unless
// it is really still alive.
int64_t ExecData::MeasureLiveBytes() const {
  LiveWalk w;
  for (const Value& v : globals) w.Push(v);
  for (const StackBlock& b : blocks)
    for (size_t i = 0; i < b.size; ++i) w.Push(b.data[i]);
  for (const Value& v : handling) w.Push(v);
  w.Drain();
  for (const std::weak_ptr<ObjectInst>& o : objects) {
    // Objects that no variable leads to, such as two that just hold each other, are found through
    // this list. The local pointer keeps the object alive, and Drain has to run before it goes,
    // since pending points into the object's fields.
    if (const std::shared_ptr<ObjectInst> live = o.lock()) {
      w.Heap(live.get());
      w.Drain();
    }
  }
  return w.bytes;
}

// Measures what is alive, sets the next threshold and stops the script when the budget is passed.
// aPos may be null; the position is then filled in by the handlers that the abort passes through.
void ExecData::MeasureMemory(const Pos* aPos) {
  const int64_t budget = limits.maxMemoryBytes;
  if (budget <= 0) {
    memNextCheck = INT64_MAX;
    return;
  }
  const int64_t live = MeasureLiveBytes();
  memMade = 0;
  if (live > budget) {
    memNextCheck = 0;  // measured again at the next new bytes, should the script go on
    ScriptAbort a{QStringLiteral("Memory budget exceeded: the script keeps more than %1 MiB of strings and arrays alive")
                      .arg(budget / (1024 * 1024))};
    if (aPos) {
      a.pos = *aPos;
      a.hasPos = true;
    }
    throw a;
  }
  // Near the budget the next measurement still waits for a sixteenth of it,
  // so that a script working close to its budget is not measured all the time.
  memNextCheck = std::max(budget - live, budget / 16);
}

// Makes an object with its fields at their zero values and enters it in the list of objects; no
// constructor runs here, that is up to Invoke. The limit counts objects alive now, not those made
// so far.
std::shared_ptr<ObjectInst> ExecData::NewObject(ClassInfo* c) {
  if (liveObjects >= limits.maxObjects) throw ScriptAbort{QStringLiteral("Object limit exceeded")};
  auto o = std::make_shared<ObjectInst>();
  o->cls = c;
  // Set together with the count below: if InitValue throws, the destructor of the half-made object
  // sees ex and takes the count back.
  o->ex = this;
  ++liveObjects;
  o->fields.resize(c->fieldTypes.size());
  for (size_t i = 0; i < o->fields.size(); ++i) InitValue(o->fields[i], c->fieldTypes[i]);
  // Drops the entries of dead objects when they are more than half of a list beyond 1024. With
  // 3000 entries and 1000 objects alive the list is swept, with 1600 alive it is not. An expired
  // entry is worth removing, as it still holds the memory that make_shared took for the object.
  if (objects.size() > 1024 && objects.size() > (size_t)liveObjects * 2) {
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](auto& w) { return w.expired(); }), objects.end());
  }
  objects.push_back(o);
  return o;
}

void ExecData::BreakCycles() {
  // objects that refer to each other would keep themselves alive
  std::vector<std::shared_ptr<ObjectInst>> alive;
  // The objects are held here while their fields are taken away, so none is destroyed in the
  // middle of the loop. Once the fields are gone nothing refers in a circle, and clearing this
  // list frees what no one else holds. Script destructors are not called.
  alive.reserve(objects.size());
  for (auto& w : objects)
    if (auto o = w.lock()) alive.push_back(std::move(o));
  objects.clear();
  for (auto& o : alive) DeferRelease(std::move(o->fields));
  alive.clear();
}

// Conversions ---------------------------------------------------------------------------------------

static QString FixExp(QString s) {
  // Rewrites the exponent in the script's form: "1e+20" becomes "1E20" and "1.5e-07" becomes
  // "1.5E-7". The plus sign and leading zeros go, but at least one digit stays.
  int e = s.indexOf(QLatin1Char('e'));
  if (e < 0) return s;
  QString mant = s.left(e);
  QString ex = s.mid(e + 1);
  bool neg = ex.startsWith(QLatin1Char('-'));
  if (ex.startsWith(QLatin1Char('+')) || neg) ex = ex.mid(1);
  while (ex.size() > 1 && ex.startsWith(QLatin1Char('0'))) ex = ex.mid(1);
  return mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + ex;
}

// Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 prints as
// 0.3. NaN and the infinities are named before, as they have no digits to format.
QString FloatToStr(double d) {
  if (std::isnan(d)) return QStringLiteral("NAN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  return FixExp(QString::number(d, 'g', 15));
}

static int64_t StrToIntChecked(const QString& s) {
  // Accepts decimal text and, after "$" or "0x", hexadecimal: " 42 " gives 42, "$FF" gives 255 and
  // "0x1F" gives 31. Blank text and numbers beyond 64 bits fail in toLongLong and raise
  // EConvertError, with the text as the script had it.
  bool ok = false;
  QString t = s.trimmed();
  int64_t v = 0;
  if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toLongLong(&ok, 16);
  else v = t.toLongLong(&ok);
  if (!ok) RaiseRt(QStringLiteral("'%1' is not a valid integer value").arg(s), QStringLiteral("EConvertError"));
  return v;
}
static double StrToFltChecked(const QString& s) {
  bool ok = false;
  double v = s.trimmed().toDouble(&ok);
  if (!ok) RaiseRt(QStringLiteral("'%1' is not a valid floating point value").arg(s), QStringLiteral("EConvertError"));
  return v;
}

// Converts a value of unknown kind to an integer, following a reference to the variable behind it.
// Unset and Null values count as 0; kinds without a number raise EConvertError.
int64_t ToInt(const Value& v) {
  switch (v.k) {
    case VK::Int: case VK::Bool: return v.i;
    case VK::Float:
      // The bound lies a little under 2^63, about 9.223e18, so the rounding that follows cannot
      // overflow. llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!std::isfinite(v.f) || std::fabs(v.f) > 9.2e18) RaiseRt(QStringLiteral("Invalid floating point to integer conversion"), QStringLiteral("EConvertError"));
      return (int64_t)std::llround(v.f);
    case VK::Str: return StrToIntChecked(v.s);
    case VK::Empty: case VK::Null: return 0;
    case VK::Ref: return ToInt(*static_cast<Value*>(v.p));
    default: RaiseRt(QStringLiteral("Cannot convert %1 to Integer").arg(VariantTypeName(v)), QStringLiteral("EConvertError"));
  }
}
double ToFlt(const Value& v) {
  switch (v.k) {
    case VK::Int: case VK::Bool: return (double)v.i;
    case VK::Float: return v.f;
    case VK::Str: return StrToFltChecked(v.s);
    case VK::Empty: case VK::Null: return 0;
    case VK::Ref: return ToFlt(*static_cast<Value*>(v.p));
    default: RaiseRt(QStringLiteral("Cannot convert %1 to Float").arg(VariantTypeName(v)), QStringLiteral("EConvertError"));
  }
}
// Text is true or false by the words, in either case, or by its number: "2.5" is true, "0" is
// false and blank text is false, while "yes" raises EConvertError. Objects, arrays, maps and
// procedures are true when they hold a block, so nil is false.
bool ToBool(const Value& v) {
  switch (v.k) {
    case VK::Int: case VK::Bool: return v.i != 0;
    case VK::Float: return v.f != 0;
    case VK::Str: {
      QString t = v.s.trimmed().toLower();
      if (t == u"true") return true;
      if (t == u"false" || t.isEmpty()) return false;
      bool ok = false;
      double d = t.toDouble(&ok);
      if (ok) return d != 0;
      RaiseRt(QStringLiteral("'%1' is not a valid boolean value").arg(v.s), QStringLiteral("EConvertError"));
    }
    case VK::Empty: case VK::Null: return false;
    case VK::Obj: case VK::Arr: case VK::Proc: case VK::Map: return v.h != nullptr;
    case VK::Ref: return ToBool(*static_cast<Value*>(v.p));
    default: return false;
  }
}
void PrintConcatParts(StrConcatExpr& aConcat, Frame& f) {
  // The parts are evaluated first and printed afterwards, so an error in the last part leaves
  // nothing of this expression in the output. The texts are kept here because parts and the joined
  // text below are both made from them.
  QVarLengthArray<QString, 8> made;
  qsizetype total = 0;
  for (Expr* p : aConcat.parts) {
    made.push_back(p->EvalStr(f));
    total += made.back().size();
  }
  // total counts UTF-16 units and is checked as if the parts had been joined, so that printing in
  // pieces obeys the same limit as a real concatenation. The charge is two bytes a unit.
  if (total > f.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
  f.ex->ChargeBytes((int64_t)total * 2, &aConcat.pos);
  // Empty parts are left out; a surrogate pair across two parts joins them all.
  QVarLengthArray<QString, 8> parts;
  // The last unit of the part kept before is compared with the first unit of the next. As empty
  // parts are skipped, two halves of a character with an empty part between them are still
  // recognised.
  for (const QString& s : made) {
    if (s.isEmpty()) continue;
    if (!parts.isEmpty() && QChar::isHighSurrogate(std::as_const(parts).back().back().unicode()) &&
        QChar::isLowSurrogate(s.front().unicode())) {
      QString joined;
      joined.reserve(total);
      for (const QString& m : made) joined += m;
      f.ex->Print(joined);
      return;
    }
    parts.push_back(s);
  }
  if (!parts.isEmpty()) f.ex->printParts(parts.data(), parts.size());
}

// The text form used by output, concatenation and comparison. An object gives the name of its
// class, or "nil"; arrays, records and maps give JSON; unset and Null values give an empty text.
QString ToStr(const Value& v) {
  switch (v.k) {
    case VK::Int: return QString::number(v.i);
    case VK::Bool: return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case VK::Float: return FloatToStr(v.f);
    case VK::Str: return v.s;
    case VK::Empty: case VK::Null: return QString();
    case VK::Obj: return v.h ? ObjOf(v)->cls->name : QStringLiteral("nil");
    case VK::Class: return v.p ? static_cast<ClassInfo*>(v.p)->name : QStringLiteral("nil");
    case VK::Arr: case VK::Rec: case VK::Map: return JsonStringify(v, nullptr);
    case VK::Proc: return v.h ? static_cast<ProcData*>(v.h.get())->r->name : QStringLiteral("nil");
    case VK::Ref: return ToStr(*static_cast<Value*>(v.p));
  }
  return QString();
}
QString VariantTypeName(const Value& v) {
  switch (v.k) {
    case VK::Empty: return QStringLiteral("Unassigned");
    case VK::Null: return QStringLiteral("Null");
    case VK::Int: return QStringLiteral("Integer");
    case VK::Float: return QStringLiteral("Float");
    case VK::Bool: return QStringLiteral("Boolean");
    case VK::Str: return QStringLiteral("String");
    case VK::Obj: return QStringLiteral("Object");
    case VK::Arr: return QStringLiteral("Array");
    case VK::Rec: return QStringLiteral("Record");
    case VK::Map: return QStringLiteral("JSON object");
    default: return QStringLiteral("Value");
  }
}

// Records and static arrays live in heap blocks but behave as values: an assignment has to copy
// them. Dynamic arrays, objects and maps are shared instead.
bool IsValueType(const Type* t) { return t && (t->k == TK::Record || t->k == TK::SArray); }

// Gives v the zero value of type t; no type means a variant, which starts unset. Whatever v held
// before is let go.
void InitValue(Value& v, Type* t) {
  switch (t ? t->k : TK::Variant) {
    case TK::Int: case TK::Enum: case TK::Set: v.SetInt(0); return;
    case TK::Float: v.SetFlt(0); return;
    case TK::Bool: v.SetBool(false); return;
    case TK::Str: v.SetStr(QString()); v.s = QStringLiteral(""); return;
    case TK::Record: {
      // The record is built on the side and v is changed only at the end, so if a field's setup
      // throws, v still has what it had.
      auto r = RecordData::Make(t, t->fields.size());
      // The fields are new (unset): those of the plain kinds are given what
      // InitValue gives them in place (a native's list of records makes
      // thousands).
      for (size_t i = 0; i < t->fields.size(); ++i) {
        Value& e = r->v[i];
        Type* ft = t->fields[i].type;
        switch (ft ? ft->k : TK::Variant) {
          case TK::Int: case TK::Enum: case TK::Set: e.k = VK::Int; e.i = 0; break;
          case TK::Float: e.k = VK::Float; e.f = 0; break;
          case TK::Bool: e.k = VK::Bool; e.i = 0; break;
          case TK::Str: e.k = VK::Str; e.s = QStringLiteral(""); break;
          // Nested records and static arrays are built in full here, by recursion; a variant field
          // ends up unset.
          default: InitValue(e, ft); break;
        }
      }
      v.Clear();
      v.k = VK::Rec;
      v.h = std::move(r);
      return;
    }
    case TK::SArray: {
      auto a = std::make_shared<ArrayData>();
      a->low = t->low;
      a->isStatic = true;
      // Both bounds belong to the array, so 1..10 makes ten elements. They are charged before
      // resize, and an array over the limit is refused before its memory is taken.
      ChargeElements(a.get(), t->high - t->low + 1);
      a->v.resize((size_t)(t->high - t->low + 1));
      for (auto& e : a->v) InitValue(e, t->elem);
      v.Clear();
      v.k = VK::Arr;
      v.h = std::move(a);
      return;
    }
    // A dynamic array starts with its kind and no block. Readers treat the missing block as length
    // 0.
    case TK::DArray: v.Clear(); v.k = VK::Arr; return;
    case TK::Class: case TK::Nil: v.Clear(); v.k = VK::Obj; return;
    case TK::ClassRef: v.Clear(); v.k = VK::Class; v.p = nullptr; return;
    case TK::Proc: v.Clear(); v.k = VK::Proc; return;
    default: v.Clear(); return;
  }
}

// Copies records and static arrays, and those nested directly in them. Any other value is returned
// as it is and goes on sharing its block: the copy of a record with a dynamic array as a field
// refers to the same array as the source.
Value CloneDeep(const Value& v) {
  if (v.k == VK::Rec && v.h) {
    auto* s = RecOf(v);
    auto r = RecordData::Make(s->t, s->v.size());
    for (size_t i = 0; i < s->v.size(); ++i) r->v[i] = CloneDeep(s->v[i]);
    Value o;
    o.k = VK::Rec;
    o.h = std::move(r);
    return o;
  }
  if (v.k == VK::Arr && v.h && ArrOf(v)->isStatic) {
    auto* s = ArrOf(v);
    auto a = std::make_shared<ArrayData>();
    a->low = s->low;
    a->isStatic = true;
    // Charged before the copy is made, so that a clone over the element limit stops early.
    ChargeElements(a.get(), (int64_t)s->v.size());
    a->v.reserve(s->v.size());
    for (auto& e : s->v) a->v.push_back(CloneDeep(e));
    Value o;
    o.k = VK::Arr;
    o.h = std::move(a);
    return o;
  }
  return v;
}

static bool IsNum(const Value& v) { return v.k == VK::Int || v.k == VK::Float || v.k == VK::Bool; }

// Returns -1, 0 or 1 for the order, and 2 when the values have none. A caller must test for 2
// before it uses the sign, or values that cannot be ordered would look greater.
int VariantCompare(const Value& a, const Value& b) {
  // Null equals Null and has no order with anything else, not even with an unset value.
  if (a.k == VK::Null || b.k == VK::Null) return (a.k == b.k) ? 0 : 2;
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a.k == VK::Str && b.k == VK::Str) return cmp(a.s.compare(b.s), 0);
  if (a.k == VK::Empty && b.k == VK::Empty) return 0;
  if ((IsNum(a) || a.k == VK::Empty) && (IsNum(b) || b.k == VK::Empty)) {
    // An unset value counts as 0 next to a number. Floats are used just when one side is a float:
    // integers beyond 2^53 would lose digits in a double and could look equal.
    if (a.k == VK::Float || b.k == VK::Float) return cmp(a.k == VK::Empty ? 0.0 : ToFlt(a), b.k == VK::Empty ? 0.0 : ToFlt(b));
    return cmp(a.k == VK::Empty ? 0 : a.i, b.k == VK::Empty ? 0 : b.i);
  }
  // Text against a number is compared as numbers if the text is one: "10" against 9 gives 1, where
  // comparing texts would put "10" first. Otherwise both are compared as texts, so "abc" against 5
  // compares "abc" with "5".
  if ((a.k == VK::Str && (IsNum(b) || b.k == VK::Empty)) || (b.k == VK::Str && (IsNum(a) || a.k == VK::Empty))) {
    const Value& s = a.k == VK::Str ? a : b;
    bool ok = false;
    double d = s.s.trimmed().toDouble(&ok);
    if (ok) {
      double x = a.k == VK::Str ? d : (a.k == VK::Empty ? 0 : ToFlt(a));
      double y = b.k == VK::Str ? d : (b.k == VK::Empty ? 0 : ToFlt(b));
      return cmp(x, y);
    }
    return cmp(ToStr(a).compare(ToStr(b)), 0);
  }
  // Here equality means the same block, not the same contents. A nil object and an unset value
  // both have no block and so are equal.
  if ((a.k == VK::Obj || a.k == VK::Empty || a.k == VK::Arr || a.k == VK::Proc || a.k == VK::Map) &&
      (b.k == VK::Obj || b.k == VK::Empty || b.k == VK::Arr || b.k == VK::Proc || b.k == VK::Map))
    return a.h == b.h ? 0 : 2;
  if (a.k == VK::Class && b.k == VK::Class) return a.p == b.p ? 0 : 2;
  return 2;
}
// Records are equal when their fields are, found by recursion. Everything else goes by
// VariantCompare, where 2 counts as different; two arrays with the same elements are therefore
// unequal unless they are one array.
bool VariantEquals(const Value& a, const Value& b) {
  if (a.k == VK::Rec && b.k == VK::Rec) {
    auto *x = RecOf(a), *y = RecOf(b);
    if (!x || !y || x->v.size() != y->v.size()) return x == y;
    for (size_t i = 0; i < x->v.size(); ++i)
      if (!VariantEquals(x->v[i], y->v[i])) return false;
    return true;
  }
  return VariantCompare(a, b) == 0;
}

// Gives native code a value without script kinds. t is the declared type, if known, and is handed
// down to elements and fields. Objects, classes and procedures have no counterpart and give an
// invalid QVariant.
QVariant ToVariant(const Value& v, Type* t) {
  static thread_local int depth = 0;
  // An array can contain itself. Beyond 256 levels the value is cut off as an invalid QVariant
  // instead of running out of stack. The count is kept per thread, and Back takes it down at every
  // return.
  if (depth > 256) return QVariant();
  ++depth;
  struct Back {
    ~Back() { --depth; }
  } back;
  switch (v.k) {
    case VK::Int:
      // A slot declared as boolean may hold its value as an integer; the type decides that a
      // boolean goes out.
      if (t && t->k == TK::Bool) return QVariant(v.i != 0);
      return QVariant((qlonglong)v.i);
    case VK::Bool: return QVariant(v.i != 0);
    case VK::Float: return QVariant(v.f);
    case VK::Str: return QVariant(v.s);
    case VK::Null: return QVariant();
    case VK::Empty: return QVariant();
    case VK::Arr: {
      QVariantList l;
      if (auto* d = ArrOf(v))
        for (auto& e : d->v) l.push_back(ToVariant(e, t && !t->constArr ? t->elem : nullptr));
      return l;
    }
    case VK::Rec: {
      QVariantMap m;
      auto* r = RecOf(v);
      if (r && r->t)
        for (size_t i = 0; i < r->v.size() && i < r->t->fields.size(); ++i)
          m.insert(r->t->fields[i].name, ToVariant(r->v[i], r->t->fields[i].type));
      return m;
    }
    case VK::Map: {
      QVariantMap m;
      for (auto& e : static_cast<MapData*>(v.h.get())->v) m.insert(e.first, ToVariant(e.second));
      return m;
    }
    case VK::Ref: return ToVariant(*static_cast<Value*>(v.p), t);
    default: return QVariant();
  }
}

// The reverse of ToVariant. With a type, that type decides the result and QVariant converts as
// well as it can; without one, the result follows what the QVariant holds. ex may be null, and
// then nothing is charged or limited.
Value FromVariant(const QVariant& q, Type* t, ExecData* ex) {
  Value v;
  TK k = t ? t->k : TK::Variant;
  switch (k) {
    case TK::Int: case TK::Enum: case TK::Set: v.SetInt(q.toLongLong()); return v;
    case TK::Float: v.SetFlt(q.toDouble()); return v;
    case TK::Bool: v.SetBool(q.toBool()); return v;
    case TK::Str:
      v.SetStr(q.toString());
      if (ex) ex->ChargeStr(v.s);
      return v;
    case TK::Record: {
      // The fields start at their zero values, so those that the map does not name keep them.
      // Names in the map that the record lacks are ignored.
      InitValue(v, t);
      QVariantMap m = q.toMap();
      auto* r = RecOf(v);
      for (size_t i = 0; i < t->fields.size(); ++i) {
        // field names match case-insensitively (and so have the same
        // length: the comparison folds unit by unit)
        const QString& name = t->fields[i].name;
        // The first matching key wins. The map is sorted by code unit, so of the keys "ID" and
        // "Id" it is "ID" that fills the field. The comparison of lengths spares most of the
        // folded comparisons.
        for (auto it = m.cbegin(); it != m.cend(); ++it)
          if (it.key().size() == name.size() &&
              (it.key() == name || it.key().compare(name, Qt::CaseInsensitive) == 0)) {
            r->v[i] = FromVariant(it.value(), t->fields[i].type, ex);
            break;
          }
      }
      return v;
    }
    case TK::SArray: case TK::DArray: {
      QVariantList l = q.toList();
      if (ex) {
        // The length is checked and charged from the list, before the script's own array is built.
        ex->CheckArr(l.size());
        ex->ChargeBytes((int64_t)l.size() * (int64_t)sizeof(Value));
      }
      auto a = std::make_shared<ArrayData>();
      a->isStatic = k == TK::SArray;
      a->low = k == TK::SArray ? t->low : 0;
      Type* et = t->constArr ? nullptr : t->elem;
      for (const auto& e : l) a->v.push_back(FromVariant(e, et, ex));
      if (k == TK::SArray) {
        // A static array has the length its type states, whatever came in: of five items,
        // array[1..3] keeps the first three.
        a->v.resize((size_t)(t->high - t->low + 1));
      }
      v.k = VK::Arr;
      v.h = std::move(a);
      return v;
    }
    // Plain data cannot stand for an object of the script, so a class type gives nil.
    case TK::Class: v.k = VK::Obj; return v;
    default: break;
  }
  if (!q.isValid()) return Value();
  if (q.isNull() && q.typeId() == QMetaType::UnknownType) return Value::Null();
  switch (q.typeId()) {
    case QMetaType::Bool: return Value::Bool(q.toBool());
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      return Value::Int(q.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return Value::Flt(q.toDouble());
    case QMetaType::QVariantList: case QMetaType::QStringList: {
      QVariantList l = q.toList();
      if (ex) ex->ChargeBytes((int64_t)l.size() * (int64_t)sizeof(Value));
      auto a = std::make_shared<ArrayData>();
      // Without a declared type the elements are typed one by one, so a list may mix numbers,
      // texts and nested lists.
      for (const auto& e : l) a->v.push_back(FromVariant(e, nullptr, ex));
      v.k = VK::Arr;
      v.h = std::move(a);
      return v;
    }
    case QMetaType::QVariantMap: {
      auto m = std::make_shared<MapData>();
      QVariantMap qm = q.toMap();
      for (auto it = qm.cbegin(); it != qm.cend(); ++it) m->v.push_back({it.key(), FromVariant(it.value(), nullptr, ex)});
      v.k = VK::Map;
      v.h = std::move(m);
      return v;
    }
    default: break;
  }
  // Other types, such as dates, are passed on as their text. What has no text form becomes Null.
  if (q.canConvert<QString>()) return Value::Str(q.toString());
  return Value::Null();
}

// JSON ------------------------------------------------------------------------------------------------

static QJsonValue ToJson(const Value& v, Type* t, int depth) {
  // Objects that refer to each other would go on for ever. The limit turns that into a script
  // error, which the script can catch.
  if (depth > 64) RaiseRt(QStringLiteral("JSON nested too deeply"));
  switch (v.k) {
    case VK::Int: return (t && t->k == TK::Bool) ? QJsonValue(v.i != 0) : QJsonValue((qint64)v.i);
    case VK::Bool: return QJsonValue(v.i != 0);
    case VK::Float: return QJsonValue(v.f);
    case VK::Str: return QJsonValue(v.s);
    case VK::Arr: {
      QJsonArray a;
      if (auto* d = ArrOf(v))
        for (auto& e : d->v) a.append(ToJson(e, t && t->elem ? t->elem : nullptr, depth + 1));
      return a;
    }
    case VK::Rec: {
      QJsonObject o;
      auto* r = RecOf(v);
      if (r && r->t)
        for (size_t i = 0; i < r->v.size(); ++i) o.insert(r->t->fields[i].name, ToJson(r->v[i], r->t->fields[i].type, depth + 1));
      return o;
    }
    case VK::Map: {
      QJsonObject o;
      for (auto& e : static_cast<MapData*>(v.h.get())->v) o.insert(e.first, ToJson(e.second, nullptr, depth + 1));
      return o;
    }
    case VK::Obj: {
      if (!v.h) return QJsonValue(QJsonValue::Null);
      auto* o = ObjOf(v);
      // Goes through the class and its parents. The names written are the keys of fieldIdx, the
      // lower-case ones that FindField expects. An object already freed has no fields left, and
      // the test of the index then skips them all and gives an empty object.
      QJsonObject j;
      // public fields of script objects are written by name
      for (ClassInfo* c = o->cls; c; c = c->parent)
        for (auto& f : c->fieldIdx)
          if (f.second < (int)o->fields.size()) j.insert(f.first, ToJson(o->fields[f.second], c->fieldTypes[f.second], depth + 1));
      return j;
    }
    // A reference is not a level of its own, so the depth stays the same.
    case VK::Ref: return ToJson(*static_cast<Value*>(v.p), t, depth);
    default: return QJsonValue(QJsonValue::Null);
  }
}

// QJsonDocument takes just an array or an object at the top. A single value is therefore written
// inside an array and the brackets are cut off: 5 is written as "[5]" and returned as "5".
QString JsonStringify(const Value& v, Type* t) {
  QJsonValue j = ToJson(v, t, 0);
  if (j.isArray()) return QString::fromUtf8(QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact));
  if (j.isObject()) return QString::fromUtf8(QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact));
  QJsonArray wrap;
  wrap.append(j);
  QString s = QString::fromUtf8(QJsonDocument(wrap).toJson(QJsonDocument::Compact));
  return s.mid(1, s.size() - 2);
}

static Value FromJson(const QJsonValue& j, ExecData* ex, int depth) {
  if (depth > 256) RaiseRt(QStringLiteral("JSON nested too deeply"));
  switch (j.type()) {
    case QJsonValue::Bool: return Value::Bool(j.toBool());
    case QJsonValue::Double: {
      double d = j.toDouble();
      // JSON knows one kind of number. Whole ones below 9e15 become integers, so 3.0 gives 3; that
      // bound lies under 2^53, up to which a double holds whole numbers exactly. Larger ones stay
      // floats.
      if (std::floor(d) == d && std::fabs(d) < 9e15) return Value::Int((int64_t)d);
      return Value::Flt(d);
    }
    case QJsonValue::String: return Value::Str(j.toString());
    case QJsonValue::Array: {
      auto a = std::make_shared<ArrayData>();
      for (const auto& e : j.toArray()) a->v.push_back(FromJson(e, ex, depth + 1));
      Value v;
      v.k = VK::Arr;
      v.h = std::move(a);
      return v;
    }
    case QJsonValue::Object: {
      auto m = std::make_shared<MapData>();
      QJsonObject o = j.toObject();
      for (auto it = o.begin(); it != o.end(); ++it) m->v.push_back({it.key(), FromJson(it.value(), ex, depth + 1)});
      Value v;
      v.k = VK::Map;
      v.h = std::move(m);
      return v;
    }
    case QJsonValue::Null: return Value::Null();
    default: return Value();
  }
}

Value JsonParse(const QString& s, ExecData* ex) {
  QJsonParseError err;
  // The brackets let a single value such as 5 or "x" be parsed as a document too. The array must
  // then hold exactly one element, which also turns away blank text and "1,2".
  QByteArray b = (QStringLiteral("[") + s + QStringLiteral("]")).toUtf8();
  QJsonDocument d = QJsonDocument::fromJson(b, &err);
  if (err.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1)
    RaiseRt(QStringLiteral("Invalid JSON: %1").arg(err.errorString()), QStringLiteral("EJSONParserError"));
  return FromJson(d.array().at(0), ex, 0);
}

// Expressions --------------------------------------------------------------------------------------------

int64_t Expr::EvalInt(Frame& f) {
  Value v;
  Eval(f, v);
  return ToInt(v);
}
// Like its neighbours for the other kinds, this evaluates into a temporary and converts. Nodes
// that can produce the kind directly override it and save the temporary.
double Expr::EvalFlt(Frame& f) {
  Value v;
  Eval(f, v);
  return ToFlt(v);
}
bool Expr::EvalBool(Frame& f) {
  Value v;
  Eval(f, v);
  return ToBool(v);
}
QString Expr::EvalStr(Frame& f) {
  Value v;
  Eval(f, v);
  return ToStr(v);
}
// Eval and the typed methods are written in terms of each other here. A node must therefore
// override Eval or the typed method of its own type; with neither, the two would call each other
// without end. A node without a type, or of a type not listed, has no value and raises an error.
void Expr::Eval(Frame& f, Value& out) {
  switch (type ? type->k : TK::Void) {
    case TK::Int: case TK::Enum: case TK::Set: out.SetInt(EvalInt(f)); return;
    case TK::Float: out.SetFlt(EvalFlt(f)); return;
    case TK::Bool: out.SetBool(EvalBool(f)); return;
    case TK::Str: out.SetStr(EvalStr(f)); return;
    default: RaiseRtAt(pos, QStringLiteral("Expression has no value"));
  }
}

void Expr::EvalVoid(Frame& f) {
  Value v;
  Eval(f, v);
}

void IndexExpr::OutOfBounds(ArrayData* d, int64_t i) const {
  // The message gives the declared bounds: five elements from 1 show as [1..5], and an array
  // without elements shows as [0..-1].
  int64_t n = d ? (int64_t)d->v.size() : 0;
  int64_t lo = d ? d->low : 0;
  RaiseRtAt(pos, QStringLiteral("Index %1 out of bounds [%2..%3]").arg(i).arg(lo).arg(lo + n - 1), QStringLiteral("ERangeError"));
}

void RecFieldExpr::RecordExpected() const { RaiseRtAt(pos, QStringLiteral("Record expected")); }

void IncExpr::Other(Frame& f, int64_t d) {
  // Ref serves storage that stays put; RefKeep also serves a member of a temporary, whose block
  // keep holds until the write is done.
  std::shared_ptr<Heap> keep;
  Value* v = var->Ref(f);
  if (!v) v = var->RefKeep(f, keep);
  if (!v) RaiseRtAt(var->pos, QStringLiteral("Variable expected"));
  // Added as unsigned numbers, since overflow of signed ones is undefined in C++. The result wraps
  // around: the largest integer plus 1 gives the smallest.
  v->i = (int64_t)(isInc ? (uint64_t)v->i + (uint64_t)d : (uint64_t)v->i - (uint64_t)d);
}

// Called once an object has failed its check, to choose the message; it throws on both ways. Past
// the first test there is an object, so the remaining reason is that it was destroyed.
void ObjectExpected(const Value& v, const Pos& p) {
  if (v.k != VK::Obj || !v.h) RaiseRtAt(p, QStringLiteral("Object not instantiated"));
  RaiseRtAt(p, QStringLiteral("Object already destroyed"));
}

// Brings a value whose kind is known just at run time to a declared type. Simple types are
// converted, the others are only checked, and raise EInvalidCast if they do not fit.
void ConvExpr::Eval(Frame& f, Value& out) {
  Value v;
  e->Eval(f, v);
  switch (type->k) {
    case TK::Int: case TK::Enum: case TK::Set: out.SetInt(ToInt(v)); return;
    case TK::Float: out.SetFlt(ToFlt(v)); return;
    case TK::Bool: out.SetBool(ToBool(v)); return;
    case TK::Str: out.SetStr(ToStr(v)); return;
    case TK::Class:
      if (v.k == VK::Empty || v.k == VK::Null) { out.Clear(); out.k = VK::Obj; return; }
      if (v.k != VK::Obj) RaiseRtAt(pos, QStringLiteral("Cannot convert %1 to an object").arg(VariantTypeName(v)), QStringLiteral("EInvalidCast"));
      // The object's class must be the wanted one or descend from it. nil has no class to test and
      // passes.
      if (v.h && !ObjOf(v)->cls->InheritsFrom(type->cls)) RaiseRtAt(pos, QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
      out = std::move(v);
      return;
    case TK::Record:
      // The type must be the very same one; a record with equal fields but another type is
      // refused. The copy keeps the result apart from the variant it came from.
      if (v.k != VK::Rec || !v.h || RecOf(v)->t != type) RaiseRtAt(pos, QStringLiteral("Cannot convert %1 to \"%2\"").arg(VariantTypeName(v), type->name), QStringLiteral("EInvalidCast"));
      out = CloneDeep(v);
      return;
    case TK::DArray: case TK::SArray:
      if (v.k != VK::Arr && v.k != VK::Empty) RaiseRtAt(pos, QStringLiteral("Cannot convert %1 to an array").arg(VariantTypeName(v)), QStringLiteral("EInvalidCast"));
      out = std::move(v);
      // An unset value becomes an array without a block, which is a dynamic array of length 0.
      if (out.k == VK::Empty) out.k = VK::Arr;
      return;
    default: out = std::move(v); return;
  }
}

// The kind was settled beforehand, so the operands are read with the matching typed method and no
// value is built for numbers, booleans or texts.
bool CmpExpr::EvalBool(Frame& f) {
  switch (kind) {
    case CInt: return Cmp(a->EvalInt(f), b->EvalInt(f));
    case CFlt: return Cmp(a->EvalFlt(f), b->EvalFlt(f));
    case CStr: return Cmp(a->EvalStr(f), b->EvalStr(f));
    case CBool: return Cmp(a->EvalBool(f), b->EvalBool(f));
    case CSet: {
      int64_t x = a->EvalInt(f), y = b->EvalInt(f);
      switch (op) {
        case Op::Eq: return x == y;
        case Op::Ne: return x != y;
        // Sets are bit masks, and "<=" asks whether x is a subset: for x = 101 and y = 111 in
        // binary, no bit of x is missing in y and the answer is true.
        case Op::Le: return (x & ~y) == 0;
        case Op::Ge: return (y & ~x) == 0;
        default: return false;
      }
    }
    case CObj: {
      Value x, y;
      a->Eval(f, x);
      b->Eval(f, y);
      // Class references are compared by their class pointer, objects and procedures by their
      // block. The two lines below treat the mixed case: a class and an object are equal just when
      // both are nil.
      bool eq = (x.k == VK::Class || y.k == VK::Class) ? (x.p == y.p && x.k == y.k) : x.h == y.h;
      if (x.k == VK::Class && y.k != VK::Class) eq = x.p == nullptr && !y.h;
      if (y.k == VK::Class && x.k != VK::Class) eq = y.p == nullptr && !x.h;
      return op == Op::Eq ? eq : !eq;
    }
    case CVar: {
      Value x, y;
      a->Eval(f, x);
      b->Eval(f, y);
      if (op == Op::Eq) return VariantEquals(x, y);
      if (op == Op::Ne) return !VariantEquals(x, y);
      int c = VariantCompare(x, y);
      // Values without an order answer false to <, <=, > and >= alike. Without this test, the 2
      // would pass for "greater".
      if (c == 2) return false;
      return Cmp(c, 0);
    }
  }
  return false;
}

// Arithmetic on variants: the kinds found at run time choose the operation. Both operands are
// evaluated before anything else, so And and Or do not stop after the first one here.
void VarBinExpr::Eval(Frame& f, Value& out) {
  Value x, y;
  a->Eval(f, x);
  b->Eval(f, y);
  // Null spreads: Null + 5 is Null, and so is Null + "a". This has to come before the conversions,
  // which would turn Null into 0 or an empty text.
  if (x.k == VK::Null || y.k == VK::Null) {
    out = Value::Null();
    return;
  }
  auto bothInt = [&]() { return (x.k == VK::Int || x.k == VK::Bool || x.k == VK::Empty) && (y.k == VK::Int || y.k == VK::Bool || y.k == VK::Empty); };
  switch (op) {
    case Op::Add:
      // One text is enough to make Add a concatenation: "1" + 2 gives "12". Subtraction and
      // multiplication read the text as a number instead, so "3" * 2 gives the float 6.
      if (x.k == VK::Str || y.k == VK::Str) {
        QString s = ToStr(x) + ToStr(y);
        f.ex->CheckStr(s);
        out.SetStr(std::move(s));
        return;
      }
      [[fallthrough]];
    case Op::Sub:
    case Op::Mul:
      if (bothInt()) {
        // Unsigned arithmetic makes an overflow wrap around instead of being undefined. Unset
        // values count as 0.
        uint64_t p = (uint64_t)ToInt(x), q = (uint64_t)ToInt(y);
        out.SetInt((int64_t)(op == Op::Add ? p + q : op == Op::Sub ? p - q : p * q));
      } else {
        double p = ToFlt(x), q = ToFlt(y);
        out.SetFlt(op == Op::Add ? p + q : op == Op::Sub ? p - q : p * q);
      }
      return;
    // This division gives a float even for two integers. Division by zero gives an infinity or
    // NaN, as floating point does, and raises nothing.
    case Op::Div: out.SetFlt(ToFlt(x) / ToFlt(y)); return;
    case Op::And: case Op::Or: case Op::Xor:
      // One boolean makes the operation logical: True and 2 is True, where the bits of 1 and 2
      // would give 0.
      if (x.k == VK::Bool || y.k == VK::Bool) {
        bool p = ToBool(x), q = ToBool(y);
        out.SetBool(op == Op::And ? (p && q) : op == Op::Or ? (p || q) : (p != q));
        return;
      }
      [[fallthrough]];
    default: {
      int64_t p = ToInt(x), q = ToInt(y);
      switch (op) {
        case Op::IDiv: case Op::Mod:
          if (q == 0) RaiseRtAt(pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
          // The smallest integer divided by -1 does not fit in 64 bits, and the processor may trap
          // on it. Negating as unsigned avoids the division, and the remainder for -1 is 0 in any
          // case.
          if (q == -1) { out.SetInt(op == Op::IDiv ? (int64_t)(0 - (uint64_t)p) : 0); return; }
          out.SetInt(op == Op::IDiv ? p / q : p % q);
          return;
        case Op::And: out.SetInt(p & q); return;
        case Op::Or: out.SetInt(p | q); return;
        case Op::Xor: out.SetInt(p ^ q); return;
        // C++ leaves shifts by a negative count or by more than 63 undefined, so these give 0. The
        // right shift fills with zeros: -1 shr 60 gives 15.
        case Op::Shl: out.SetInt(q < 0 || q > 63 ? 0 : (int64_t)((uint64_t)p << q)); return;
        case Op::Shr: out.SetInt(q < 0 || q > 63 ? 0 : (int64_t)((uint64_t)p >> q)); return;
        default: out.SetInt(0); return;
      }
    }
  }
}

// Reads a member or an element of a variant. What is missing or out of range gives an unset value
// and raises nothing, unlike Ref below, which is used for writing.
void DynMemberExpr::Eval(Frame& f, Value& out) {
  Value v;
  e->Eval(f, v);
  if (index) {
    Value ix;
    index->Eval(f, ix);
    if (v.k == VK::Arr) {
      ArrayData* d = ArrOf(v);
      // Positions in an array count from 0 here, whatever its declared lower bound, while
      // characters of a text count from 1: index 1 of "abc" gives "a".
      int64_t i = ToInt(ix);
      if (!d || i < 0 || i >= (int64_t)d->v.size()) { out = Value(); return; }
      out = d->v[(size_t)i];
      return;
    }
    if (v.k == VK::Map) {
      Value* m = static_cast<MapData*>(v.h.get())->Find(ToStr(ix));
      out = m ? *m : Value();
      return;
    }
    if (v.k == VK::Str) {
      int64_t i = ToInt(ix);
      out = (i >= 1 && i <= v.s.size()) ? Value::Str(QString(v.s.at(i - 1))) : Value();
      return;
    }
    out = Value();
    return;
  }
  if (v.k == VK::Map) {
    Value* m = static_cast<MapData*>(v.h.get())->Find(name);
    out = m ? *m : Value();
    return;
  }
  // Reached after the test for maps, so a map's own member called "count" is read as a member. The
  // names are matched in either case.
  if (name.compare(QLatin1String("length"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0) {
    if (v.k == VK::Arr) { out.SetInt(ArrOf(v) ? (int64_t)ArrOf(v)->v.size() : 0); return; }
    if (v.k == VK::Str) { out.SetInt(v.s.size()); return; }
  }
  if (v.k == VK::Rec && v.h && RecOf(v)->t) {
    int fi = RecOf(v)->t->FieldIndex(name.toLower());
    if (fi >= 0) { out = RecOf(v)->v[fi]; return; }
  }
  out = Value();
}

// Finds the place to write to and makes what is missing on the way. As e->Ref does the same for
// the part before, assigning to a.b.c with a unset creates a map in a and another in b.
Value* DynMemberExpr::Ref(Frame& f) {
  Value* v = e->Ref(f);
  if (!v) return nullptr;
  if (v->k == VK::Empty || v->k == VK::Null) {
    v->Clear();
    v->k = VK::Map;
    v->h = std::make_shared<MapData>();
  }
  QString key = name;
  if (index) {
    Value ix;
    index->Eval(f, ix);
    if (v->k == VK::Arr) {
      ArrayData* d = ArrOf(*v);
      int64_t i = ToInt(ix);
      // Arrays do not grow by assignment: just an element that exists can be written.
      if (!d || i < 0 || i >= (int64_t)d->v.size()) RaiseRtAt(pos, QStringLiteral("Index %1 out of bounds").arg(i), QStringLiteral("ERangeError"));
      return &d->v[(size_t)i];
    }
    key = ToStr(ix);
  }
  if (v->k != VK::Map) RaiseRtAt(pos, QStringLiteral("Member \"%1\" cannot be assigned on %2").arg(key, VariantTypeName(*v)));
  auto* m = static_cast<MapData*>(v->h.get());
  if (Value* x = m->Find(key)) return x;
  if ((int64_t)m->v.size() >= f.ex->limits.maxArrayLength) throw ScriptAbort{QStringLiteral("Array length limit exceeded")};
  m->v.push_back({key, Value()});
  // The pointer goes into the map's list and holds until the next member is added to it, so it has
  // to be used straight away.
  return &m->v.back().second;
}

// Calls ------------------------------------------------------------------------------------------------------

namespace {
// What a native routine made: its string, or an array with its strings.
void ChargeNativeResult(ExecData* ex, const Value& aResult, const Pos& aPos) {
  // Native code builds its result outside the script's accounting, so the memory is charged
  // afterwards. For an array, the texts of its direct elements are counted at two bytes a unit.
  if (aResult.k == VK::Str) {
    ex->ChargeStr(aResult.s, &aPos);
  } else if (aResult.k == VK::Arr && aResult.h) {
    int64_t n = 0;
    for (const Value& e : static_cast<const ArrayData*>(aResult.h.get())->v) n += (int64_t)e.s.size() * 2;
    ex->ChargeBytes(n, &aPos);
  }
}
// Gives the slots back however the call ends, by a result or by an exception. It has to be
// declared after the slots are taken and before the arguments are evaluated, as these may throw.
struct FrameGuard {
  ExecData* ex;
  Value* base;
  size_t n;
  StackMark mark;
  ~FrameGuard() { ex->Release(base, n, mark); }
};
struct DepthGuard {
  ExecData* ex;
  ~DepthGuard() { --ex->depth; }
};
[[noreturn]] void DepthExceeded(ExecData* ex, const Pos& aPos) {
  throw ScriptAbort{QStringLiteral("Maximal recursion depth (%1) exceeded").arg(ex->maxDepth), aPos, true};
}
[[noreturn]] void AbstractCalled(Routine* r, const Pos& aPos) {
  RaiseRtAt(aPos, QStringLiteral("Abstract method \"%1.%2\" called").arg(r->cls ? r->cls->name : QString(), r->name));
}
// Runs a native routine; what it throws becomes the script's error at aPos.
void RunNative(Routine* r, CallCtx& cc, const Pos& aPos) {
  try {
    r->native(cc);
  } catch (TXqvScriptError& e) {
    throw RtError{e.Message(), e.ClassName(), aPos, true};
  } catch (RtError& e) {
    // A position already there is more exact than that of the call, so it stays; just an error
    // without one gets aPos.
    if (!e.hasPos) { e.pos = aPos; e.hasPos = true; }
    throw;
  } catch (ScriptRaise&) {
    throw;
  } catch (ScriptAbort& e) {
    if (!e.hasPos) { e.pos = aPos; e.hasPos = true; }
    throw;
  } catch (std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, from which bad_alloc derives.
    // As a ScriptAbort it cannot be caught by the script, whereas other C++ exceptions become
    // errors that it can handle.
    throw ScriptAbort{QStringLiteral("Out of memory"), aPos, true};
  } catch (std::exception& e) {
    throw RtError{QString::fromUtf8(e.what()), QStringLiteral("Exception"), aPos, true};
  }
}
// The zero value of a slot of type t when it is a plain number, boolean,
// enum or set; Empty otherwise.
VK ScalarKind(const Type* t) {
  if (!t) return VK::Empty;
  switch (t->k) {
    case TK::Int: case TK::Enum: case TK::Set: return VK::Int;
    case TK::Float: return VK::Float;
    case TK::Bool: return VK::Bool;
    default: return VK::Empty;
  }
}
}  // namespace

// The general way to call: it serves constructors, class methods, references as parameters,
// procedure values and property setters. It settles self and the routine really meant, evaluates
// the arguments in the caller's frame straight into the new slots, runs the routine and moves the
// result to out.
void Invoke(Frame& caller, const CallSpec& c, Value& out) {
  ExecData* ex = caller.ex;
  Routine* r = c.r;
  if (ex->depth >= ex->maxDepth) DepthExceeded(ex, c.pos);
  ++ex->depth;
  // Created after the count went up, so that a call refused for its depth does not lower a count
  // it never raised.
  DepthGuard dg{ex};
  ex->Poll();
  Value selfV;
  if (c.newObject) {
    ClassInfo* cls = nullptr;
    if (c.self && c.self->k == VK::Class) cls = static_cast<ClassInfo*>(c.self->p);
    if (!cls) RaiseRtAt(c.pos, QStringLiteral("Class reference is nil"));
    // The class may be known just at run time through a class reference, so a virtual constructor
    // is looked up in the table of the class being made.
    if (r->vmt >= 0 && c.isVirtual) r = cls->vmt[r->vmt];
    selfV.k = VK::Obj;
    selfV.h = ex->NewObject(cls);
  } else if (c.self) {
    // This copy holds the object for the whole call, even if the method clears the last variable
    // that refers to it.
    selfV = *c.self;
    if (r->isClassMethod) {
      // A class method called on an object gets the object's class as its self. The class is read
      // before selfV is cleared, since clearing may free the object.
      if (selfV.k == VK::Obj) {
        ObjectInst* o = CheckObj(selfV, c.pos);
        ClassInfo* k = o->cls;
        selfV.Clear();
        selfV.k = VK::Class;
        selfV.p = k;
      }
      if (c.isVirtual && selfV.p) r = static_cast<ClassInfo*>(selfV.p)->vmt[r->vmt];
    } else if (r->isMethod) {
      ObjectInst* o = CheckObj(selfV, c.pos);
      if (c.isVirtual) r = o->cls->vmt[r->vmt];
    }
  }
  // Tested after the virtual lookup, because an abstract method is fine to name as long as the
  // object's class fills it in.
  if (r->isAbstract || (!r->body && !r->native)) AbstractCalled(r, c.pos);
  size_t nparams = r->sig.params.size();
  if (r->native) {
    StackMark mark;
    // At least one slot is taken, so that args points to a real slot for a routine without
    // parameters too.
    Value* args = ex->Alloc(nparams ? nparams : 1, mark);
    FrameGuard g{ex, args, nparams ? nparams : 1, mark};
    for (size_t i = 0; i < nparams; ++i) {
      if (c.pre) {
        args[i] = c.pre[i];
        continue;
      }
      const Arg& a = (*c.args)[i];
      if (a.byRef) {
        std::shared_ptr<Heap> keep;
        Value* p = a.e->RefKeep(caller, keep);
        if (!p) RaiseRtAt(a.e->pos, QStringLiteral("Variable expected"));
        args[i].k = VK::Ref;
        // The slot holds the address of the variable and, in h, the block that owns it. That keeps
        // an element's array alive if the caller's variable changes during the call. pins records
        // that the address is in use, and ReleaseSlot takes it back.
        args[i].p = p;
        if (keep && keep->isArray) ++static_cast<ArrayData*>(keep.get())->pins;
        args[i].h = std::move(keep);
      } else {
        if (a.constArr) RaiseRtAt(a.e->pos, QStringLiteral("Constant expression or open array expected"));
        a.e->Eval(caller, args[i]);
        // A record or static array passed by value is copied here; without that, the routine would
        // change the caller's.
        if (a.clone) args[i] = CloneDeep(args[i]);
      }
    }
    CallCtx cc;
    cc.ex = ex;
    cc.args = args;
    cc.argc = (int)nparams;
    Value result;
    // The result starts at the zero value of its type, so a routine that sets none returns 0, an
    // empty text or nil.
    if (r->sig.result) InitValue(result, r->sig.result);
    cc.result = &result;
    cc.self = (c.self || c.newObject) ? &selfV : nullptr;
    cc.r = r;
    cc.pos = c.pos;
    RunNative(r, cc, c.pos);
    ChargeNativeResult(ex, result, c.pos);
    // A constructor's value is the new object, whatever the routine itself returns.
    if (c.newObject) out = std::move(selfV);
    else out = std::move(result);
    return;
  }
  size_t n = (size_t)r->frameSize;
  StackMark mark;
  Value* s = ex->Alloc(n ? n : 1, mark);
  FrameGuard g{ex, s, n ? n : 1, mark};
  // The frame is laid out as self, if there is one, then the parameters, then the locals in the
  // order of localInit. slot runs through all three parts, so the loops must keep this order.
  size_t slot = (size_t)r->firstParam;
  if (r->firstParam) s[0] = selfV;
  for (size_t i = 0; i < nparams; ++i, ++slot) {
    if (c.pre) {
      s[slot] = c.pre[i];
      // Values prepared by the caller are taken as they are. For a reference parameter that has to
      // be a reference already, as there is no expression here to take one from.
      if (r->sig.params[i].isRef() && c.pre[i].k != VK::Ref) RaiseRtAt(c.pos, QStringLiteral("Variable expected"));
      continue;
    }
    const Arg& a = (*c.args)[i];
    if (a.byRef) {
      std::shared_ptr<Heap> keep;
      Value* p = a.e->RefKeep(caller, keep);
      if (!p) RaiseRtAt(a.e->pos, QStringLiteral("Variable expected"));
      s[slot].Clear();
      s[slot].k = VK::Ref;
      s[slot].p = p;
      if (keep && keep->isArray) ++static_cast<ArrayData*>(keep.get())->pins;
      s[slot].h = std::move(keep);
    } else {
      if (a.constArr) RaiseRtAt(a.e->pos, QStringLiteral("Constant expression or open array expected"));
      a.e->Eval(caller, s[slot]);
      if (a.clone) s[slot] = CloneDeep(s[slot]);
    }
  }
  for (Type* t : r->localInit) InitValue(s[slot++], t);
  Frame nf{s, nullptr, ex};
  // Links a nested routine to the frame it was declared in: 0 hops is the caller's own frame, 1
  // the frame around the caller's. A negative number means that the routine needs no outer frame.
  if (c.outerHops >= 0) {
    Frame* o = &caller;
    for (int i = 0; i < c.outerHops && o; ++i) o = o->outer;
    nf.outer = o;
  }
  r->body->Exec(nf);
  if (c.newObject) out = std::move(selfV);
  else if (r->resultSlot >= 0) out = std::move(s[r->resultSlot]);
  else out.Clear();
}

// A variable, or a member or element of one: Ref gives its storage without
// evaluating anything twice.
bool IsStorage(Expr* e) {
  // typeid asks for the exact class. A class derived from one of these may find its storage in
  // another way and must not be taken for it.
  const std::type_info& t = typeid(*e);
  if (t == typeid(LocalExpr) || t == typeid(LocalRefExpr) || t == typeid(OuterExpr) || t == typeid(GlobalExpr)) return true;
  if (t == typeid(FieldExpr)) return IsStorage(static_cast<FieldExpr*>(e)->obj);
  if (t == typeid(RecFieldExpr)) return IsStorage(static_cast<RecFieldExpr*>(e)->rec);
  if (t == typeid(IndexExpr)) return IsStorage(static_cast<IndexExpr*>(e)->arr);
  return false;
}

// Remembers where a variable lies, so that it can be reached without a virtual call: 1 for a slot
// of the frame, 2 for a global, 0 for anything else. LinkExpr adds 3 for the element of an array.
void BaseRef::Link(Expr* e) {
  kind = 0;
  if (typeid(*e) == typeid(LocalExpr)) {
    kind = 1;
    slot = static_cast<LocalExpr*>(e)->slot;
  } else if (typeid(*e) == typeid(GlobalExpr)) {
    kind = 2;
    slot = static_cast<GlobalExpr*>(e)->slot;
  }
}

namespace {
// Found without running any script code: a variable, or a member or an
// element of one at an index that is a variable or a constant.
bool IsPlainStorage(Expr* e) {
  const std::type_info& t = typeid(*e);
  if (t == typeid(LocalExpr) || t == typeid(LocalRefExpr) || t == typeid(OuterExpr) || t == typeid(GlobalExpr)) return true;
  if (t == typeid(FieldExpr)) return IsPlainStorage(static_cast<FieldExpr*>(e)->obj);
  if (t == typeid(RecFieldExpr)) return IsPlainStorage(static_cast<RecFieldExpr*>(e)->rec);
  if (t == typeid(IndexExpr)) {
    Expr* i = static_cast<IndexExpr*>(e)->index;
    const std::type_info& ti = typeid(*i);
    // An index that calls a function is excluded, unlike in IsStorage. The quick copy of AClone
    // can give up and evaluate the right side again, and a function would then run twice.
    bool plainIndex = ti == typeid(LocalExpr) || ti == typeid(GlobalExpr) || ti == typeid(ConstExpr);
    return plainIndex && IsPlainStorage(static_cast<IndexExpr*>(e)->arr);
  }
  return false;
}
// A record whose fields hold no heap block: overwriting them frees none.
bool IsFlatRecord(const Type* t) {
  if (!t || t->k != TK::Record) return false;
  for (const FieldInfo& fi : t->fields)
    if (ScalarKind(fi.type) == VK::Empty && (!fi.type || fi.type->k != TK::Str)) return false;
  return true;
}
}  // namespace

// Fills in, once the tree is built, what Exec would otherwise find out at each run. The copy in
// place needs a flat record and plain storage on both sides; whether the target is shared is
// checked when it runs.
void LinkStmt(Stmt* s) {
  if (auto* fs = dynamic_cast<ForStmt*>(s)) fs->varRef.Link(fs->var);
  if (auto* a = dynamic_cast<AssignAs<AssignStmt::AClone>*>(s))
    a->inPlace = IsFlatRecord(a->lhs->type) && IsPlainStorage(a->lhs) && IsPlainStorage(a->rhs);
}

void LinkExpr(Expr* e) {
  if (auto* c = dynamic_cast<CallExpr*>(e)) {
    c->Prepare();
  } else if (auto* x = dynamic_cast<IndexExpr*>(e)) {
    x->base.Link(x->arr);
    Expr* i = x->index;
    // Just a local that holds an integer itself will do. A reference parameter is another node
    // class and its slot holds an address, not the index.
    if (typeid(*i) == typeid(LocalExpr) && i->type && ScalarKind(i->type) == VK::Int) x->indexSlot = static_cast<LocalExpr*>(i)->slot;
  } else if (auto* rf = dynamic_cast<RecFieldExpr*>(e)) {
    rf->base.Link(rf->rec);
    if (typeid(*rf->rec) == typeid(IndexExpr)) rf->base.kind = 3;
  } else if (auto* fe = dynamic_cast<FieldExpr*>(e)) {
    fe->base.Link(fe->obj);
  }
}

// Marks the operands that OperandInt may cast to CallExpr. It reads fastInt, so Prepare must have
// run for the operands before.
void LinkCalls(Expr* e) {
  if (auto* x = dynamic_cast<IntAddExpr*>(e)) {
    auto fast = [](Expr* o) { return typeid(*o) == typeid(CallExpr) && static_cast<CallExpr*>(o)->fastInt; };
    x->callA = fast(x->a);
    x->callB = fast(x->b);
  }
}

// Sorts a routine by what its frame can hold, which decides how much has to be cleared when it
// ends. Prepare reads localKinds and frameShape of the routine called, so they have to be set
// before the calls are prepared.
void PrepareRoutine(Routine* r) {
  r->localKinds.clear();
  for (Type* t : r->localInit) r->localKinds.push_back(ScalarKind(t));
  bool refs = false;
  for (const Param& p : r->sig.params) refs = refs || p.isRef();
  // Slot 0 is left out of the loop because it may be self. A reference parameter rules out the
  // quick shapes, as its slot can hold a block.
  bool scalarRest = !refs;
  for (size_t i = 1; i < r->slotTypes.size(); ++i) scalarRest = scalarRest && ScalarKind(r->slotTypes[i]) != VK::Empty;
  r->frameShape = Routine::FrameAny;
  if (scalarRest && !r->slotTypes.empty()) {
    // With plain numbers throughout there is nothing to free. With an object in slot 0 and numbers
    // after it, just that slot is. A text, variant or array among the slots leaves FrameAny.
    if (ScalarKind(r->slotTypes[0]) != VK::Empty) r->frameShape = Routine::FrameScalar;
    else if (r->isMethod && !r->isClassMethod && r->firstParam == 1) r->frameShape = Routine::FrameSelfScalar;
  } else if (r->slotTypes.empty()) {
    r->frameShape = Routine::FrameScalar;
  }
}

// Chooses the quickest way the call allows. path starts as General, and every early return leaves
// it so; General makes no use of the kinds and slots noted up to then.
void CallExpr::Prepare() {
  path = General;
  if (newObject || r->isAbstract || r->isCtor || r->isDtor) return;
  if (!r->native && !r->body) return;
  if (args.size() != r->sig.params.size()) return;
  for (size_t i = 0; i < args.size(); ++i) {
    Arg& a = args[i];
    if (a.byRef || a.clone || a.constArr) return;
    TK k = r->sig.params[i].type->k;
    // The kind says which typed method evaluates the argument: 1 integer, 2 float, 3 text, and 0 a
    // full value through Eval.
    a.kind = k == TK::Int || k == TK::Enum || k == TK::Set ? 1 : k == TK::Float ? 2 : k == TK::Str ? 3 : 0;
  }
  intArgs = true;
  for (Arg& a : args) {
    intArgs = intArgs && a.kind == 1;
    if (a.kind != 1) continue;
    const std::type_info& t = typeid(*a.e);
    if (t == typeid(LocalExpr) && ScalarKind(a.e->type) == VK::Int) {
      // An integer argument that is a local, or a local plus or minus a constant, can be read from
      // the caller's slot without a call. For n - 1 the slot is that of n and add is -1.
      a.slot = static_cast<LocalExpr*>(a.e)->slot;
    } else if (t == typeid(LocalConstIntExpr<Op::Add>)) {
      a.slot = static_cast<LocalConstIntExpr<Op::Add>*>(a.e)->slot;
      a.add = static_cast<LocalConstIntExpr<Op::Add>*>(a.e)->c;
    } else if (t == typeid(LocalConstIntExpr<Op::Sub>)) {
      a.slot = static_cast<LocalConstIntExpr<Op::Sub>*>(a.e)->slot;
      a.add = (int64_t)(0 - (uint64_t)static_cast<LocalConstIntExpr<Op::Sub>*>(a.e)->c);
    }
  }
  if (r->native) {
    if (!self && !r->isMethod && !r->isClassMethod) path = Native;
    return;
  }
  if (r->isClassMethod) return;
  if (r->isMethod) {
    // The quick path takes self through Ref. An object that comes from a function's result has no
    // storage to point to, so it goes the general way, which holds it in a value.
    if (self && IsStorage(self)) path = Method;
    return;
  }
  if (self) return;
  path = Plain;
  // The strictest case: integer arguments read from slots, no outer frame, and a frame of numbers
  // alone. FastInt relies on all of these and checks none of them again.
  fastInt = intArgs && outerHops < 0 && r->frameShape == Routine::FrameScalar;
  for (const Arg& a : args) fastInt = fastInt && a.slot >= 0;
  for (VK k : r->localKinds) fastInt = fastInt && k != VK::Empty;
}

// A plain call of a native routine with arguments by value.
void CallExpr::CallNative(Frame& f, Value& out) {
  ExecData* ex = f.ex;
  // One slot more than there are arguments, so that the frame is not empty for a call without any.
  size_t n = args.size() + 1;
  StackMark mark;
  Value* s = ex->Alloc(n, mark);
  FrameGuard g{ex, s, n, mark};
  for (size_t i = 0; i < args.size(); ++i) {
    switch (args[i].kind) {
      case 1: s[i].SetInt(args[i].e->EvalInt(f)); break;
      case 2: s[i].SetFlt(args[i].e->EvalFlt(f)); break;
      case 3: s[i].SetStr(args[i].e->EvalStr(f)); break;
      default: args[i].e->Eval(f, s[i]); break;
    }
  }
  CallCtx cc;
  cc.ex = ex;
  cc.args = s;
  cc.argc = (int)args.size();
  // The result is built directly in out, and set to its zero value after the arguments are
  // evaluated, in case the routine leaves it untouched.
  if (r->sig.result) InitValue(out, r->sig.result);
  else out.Clear();
  cc.result = &out;
  cc.r = r;
  cc.pos = pos;
  RunNative(r, cc, pos);
  ChargeNativeResult(ex, out, pos);
}

// Hands the call to Invoke. The value of self stays in sv until Invoke returns, since the CallSpec
// just points to it.
void CallExpr::CallGeneral(Frame& f, Value& out) {
  CallSpec c;
  c.r = r;
  Value sv;
  if (self) {
    self->Eval(f, sv);
    c.self = &sv;
  }
  c.args = &args;
  c.outerHops = outerHops;
  c.pos = pos;
  c.isVirtual = isVirtual;
  c.newObject = newObject;
  Invoke(f, c, out);
}

namespace {
// Ends a frame of Direct, clearing no more than its shape can hold. Numbers left behind in a
// scalar frame do no harm, as the next frame writes both kind and value of its slots.
struct DirectGuard {
  ExecData* ex;
  Value* s;
  StackMark mark;
  Routine* r;
  __attribute__((always_inline)) ~DirectGuard() {
    switch (r->frameShape) {
      case Routine::FrameScalar: break;
      case Routine::FrameSelfScalar: s[0].h.reset(); break;
      default: ex->Release(s, r->frameSize ? (size_t)r->frameSize : 1, mark); break;
    }
    ex->stackTop = mark.top;
    ex->stackEnd = mark.end;
    --ex->depth;
  }
};
[[noreturn]] void NotInstantiated(const Pos& aPos) { RaiseRtAt(aPos, QStringLiteral("Object not instantiated")); }
}  // namespace

// The quick call of a script routine, compiled in four forms for methods or plain routines and for
// integer or mixed arguments. aUse reads the result from the slots at the very end, before
// DirectGuard gives the frame back; it must return a value, not a pointer into the frame.
template <bool kMethod, bool kIntArgs, class F>
XQVS_INLINE auto CallExpr::Direct(Frame& f, F&& aUse) {
  ExecData* ex = f.ex;
  Routine* rr = r;
  const Value* sv = nullptr;
  if constexpr (kMethod) {
    sv = self->Ref(f);
    if (__builtin_expect(!sv, 0)) NotInstantiated(pos);
    ObjectInst* o = CheckObj(*sv, pos);
    if (isVirtual) rr = o->cls->vmt[r->vmt];
    if (__builtin_expect(!rr->body || rr->native, 0)) AbstractCalled(rr, pos);
  }
  // The order matters: the depth check and Alloc may throw, and just after both is the count
  // raised and the guard made. The guard thus undoes exactly what was done.
  if (__builtin_expect(ex->depth >= ex->maxDepth, 0)) DepthExceeded(ex, pos);
  StackMark mark;
  Value* s = ex->Alloc(rr->frameSize ? (size_t)rr->frameSize : 1, mark);
  ++ex->depth;
  DirectGuard g{ex, s, mark, rr};
  ex->Poll();
  // A new frame's slots hold no string nor heap block (a frame clears them
  // when it ends), so they are written without clearing first.
  Value* d = s;
  if constexpr (kMethod) {
    d->k = sv->k;
    d->i = sv->i;
    std::destroy_at(&d->h);  // empty
    // The copy holds the object for the call. It is taken before the arguments are evaluated,
    // since these may run code that changes the variable sv points to.
    std::construct_at(&d->h, sv->h);  // an object: no string
    ++d;
  }
  for (const Arg& a : args) {
    if constexpr (kIntArgs) {
      d->k = VK::Int;
      // With n = 10 in the caller's slot and add = -1, the call f(n - 1) stores 9 without
      // evaluating a node. Arguments of another form are evaluated as usual.
      d->i = a.slot >= 0 ? (int64_t)((uint64_t)f.slots[a.slot].i + (uint64_t)a.add) : a.e->EvalInt(f);
    } else {
      switch (a.kind) {
        case 1: d->k = VK::Int; d->i = a.e->EvalInt(f); break;
        case 2: d->k = VK::Float; d->f = a.e->EvalFlt(f); break;
        case 3: d->SetStr(a.e->EvalStr(f)); break;
        default: a.e->Eval(f, *d); break;
      }
    }
    ++d;
  }
  const size_t nl = rr->localKinds.size();
  for (size_t i = 0; i < nl; ++i, ++d) {
    // Numbers are written in place; for other types the kind is Empty and InitValue does the work.
    // localKinds and localInit run in parallel, so one index serves both.
    VK k = rr->localKinds[i];
    if (k != VK::Empty) {
      d->k = k;
      d->i = 0;
    } else {
      InitValue(*d, rr->localInit[i]);
    }
  }
  Frame nf{s, nullptr, ex};
  if (outerHops >= 0) {
    Frame* o = &f;
    for (int i = 0; i < outerHops && o; ++i) o = o->outer;
    nf.outer = o;
  }
  rr->body->Exec(nf);
  return aUse(s, rr);
}

template <class F>
XQVS_INLINE auto CallExpr::RunDirect(Frame& f, F&& aUse) {
  // Requires path to be Plain or Method. A call without arguments counts as having integer ones,
  // so it takes the form with the simpler loop.
  if (path == Plain) return intArgs ? Direct<false, true>(f, aUse) : Direct<false, false>(f, aUse);
  return intArgs ? Direct<true, true>(f, aUse) : Direct<true, false>(f, aUse);
}

namespace {
struct ScalarGuard {  // ends a frame that holds only numbers
  ExecData* ex;
  StackMark mark;
  __attribute__((always_inline)) ~ScalarGuard() {
    ex->stackTop = mark.top;
    ex->stackEnd = mark.end;
    --ex->depth;
  }
};
}  // namespace

// The shortest call, to be used just when Prepare has set fastInt. Nothing in the frame needs to
// be freed, so the guard merely resets the stack and the depth. A routine without a result gives
// 0.
int64_t CallExpr::FastInt(Frame& f) {
  ExecData* ex = f.ex;
  Routine* rr = r;
  if (__builtin_expect(ex->depth >= ex->maxDepth, 0)) DepthExceeded(ex, pos);
  StackMark mark;
  Value* s = ex->Alloc(rr->frameSize ? (size_t)rr->frameSize : 1, mark);
  ++ex->depth;
  ScalarGuard g{ex, mark};
  ex->Poll();
  Value* d = s;
  for (const Arg& a : args) {
    d->k = VK::Int;
    // Each argument is known to have a slot, so it is added up from the caller's frame directly,
    // wrapping on overflow.
    d->i = (int64_t)((uint64_t)f.slots[a.slot].i + (uint64_t)a.add);
    ++d;
  }
  for (VK k : rr->localKinds) {
    d->k = k;
    d->i = 0;
    ++d;
  }
  Frame nf{s, nullptr, ex};
  rr->body->Exec(nf);
  if (rr->resultSlot < 0) return 0;
  const Value& res = s[rr->resultSlot];
  return res.k == VK::Float ? (int64_t)res.f : res.i;
}

namespace {
XQVS_INLINE int64_t OperandInt(Expr* e, bool aCall, Frame& f) {
  return aCall ? static_cast<CallExpr*>(e)->FastInt(f) : e->EvalInt(f);
}
}  // namespace
int64_t IntAddExpr::EvalInt(Frame& f) {
  // The left operand is read in a statement of its own, as C++ does not fix the order of operands
  // within one expression and a call may have effects that the other side sees.
  uint64_t x = (uint64_t)OperandInt(a, callA, f);
  return (int64_t)(x + (uint64_t)OperandInt(b, callB, f));
}
int64_t IntSubExpr::EvalInt(Frame& f) {
  uint64_t x = (uint64_t)OperandInt(a, callA, f);
  return (int64_t)(x - (uint64_t)OperandInt(b, callB, f));
}

// Takes the quickest way that Prepare allowed. The direct paths read the number straight from the
// result slot; the others build a full value first.
int64_t CallExpr::EvalInt(Frame& f) {
  if (fastInt) return FastInt(f);
  if (path == Plain || path == Method) {
    return RunDirect(f, [](Value* s, Routine* rr) -> int64_t {
      if (rr->resultSlot < 0) return 0;
      const Value& res = s[rr->resultSlot];
      return res.k == VK::Float ? (int64_t)res.f : res.i;
    });
  }
  Value v;
  Eval(f, v);
  return v.k == VK::Float ? (int64_t)v.f : v.i;
}

double CallExpr::EvalFlt(Frame& f) {
  if (path == Plain || path == Method) {
    return RunDirect(f, [](Value* s, Routine* rr) -> double {
      if (rr->resultSlot < 0) return 0;
      const Value& res = s[rr->resultSlot];
      return res.k == VK::Int ? (double)res.i : res.f;
    });
  }
  Value v;
  Eval(f, v);
  return v.k == VK::Int ? (double)v.i : v.f;
}

bool CallExpr::EvalBool(Frame& f) {
  if (path == Plain || path == Method)
    return RunDirect(f, [](Value* s, Routine* rr) -> bool { return rr->resultSlot >= 0 && s[rr->resultSlot].i != 0; });
  Value v;
  Eval(f, v);
  return v.i != 0;
}

QString CallExpr::EvalStr(Frame& f) {
  if (path == Plain || path == Method) {
    return RunDirect(f, [](Value* s, Routine* rr) -> QString {
      if (rr->resultSlot < 0) return QString();
      Value& res = s[rr->resultSlot];
      // The text is moved, not copied, as the frame is about to be cleared anyway.
      return res.k == VK::Str ? std::move(res.s) : ToStr(res);
    });
  }
  Value v;
  Eval(f, v);
  return v.k == VK::Str ? std::move(v.s) : ToStr(v);
}

void CallExpr::Eval(Frame& f, Value& out) {
  switch (path) {
    case Plain:
    case Method:
      RunDirect(f, [&out](Value* s, Routine* rr) {
        if (rr->resultSlot >= 0) out = std::move(s[rr->resultSlot]);
        else out.Clear();
      });
      return;
    case Native: CallNative(f, out); return;
    default: CallGeneral(f, out); return;
  }
}

// For a call as a statement. The result stays in the frame and is dropped with it, so no value is
// made for it on the direct paths.
void CallExpr::EvalVoid(Frame& f) {
  if (path == Plain || path == Method) {
    RunDirect(f, [](Value*, Routine*) {});
    return;
  }
  Value v;
  Eval(f, v);
}

// Calls through a procedure value. pv holds its data during the call, which matters because the
// CallSpec points to the self stored inside. A routine with a place in the table of virtual
// methods is looked up again in the object's class.
void ProcCallExpr::Eval(Frame& f, Value& out) {
  Value pv;
  proc->Eval(f, pv);
  auto* d = static_cast<ProcData*>(pv.h.get());
  if (pv.k != VK::Proc || !d) RaiseRtAt(pos, QStringLiteral("Procedural value is nil"));
  CallSpec c;
  c.r = d->r;
  c.self = d->r->isMethod ? &d->self : nullptr;
  c.args = &args;
  c.pos = pos;
  c.isVirtual = d->r->vmt >= 0;
  Invoke(f, c, out);
}

// Runs the destructor found in slot 0 of the class's table, then empties the object. nil and
// objects already destroyed are passed over, so freeing twice does nothing. The block itself lives
// on while variables refer to it, and using one of them raises "Object already destroyed".
void FreeObject(Frame& f, Value& obj, const Pos& pos) {
  ObjectInst* o = ObjOf(obj);
  if (obj.k != VK::Obj || !o || o->destroyed) return;
  Routine* d = o->cls->vmt.empty() ? nullptr : o->cls->vmt[0];
  if (d) {
    CallSpec c;
    c.r = d;
    c.self = &obj;
    std::vector<Arg> none;
    c.args = &none;
    c.pos = pos;
    c.isVirtual = true;
    Value out;
    Invoke(f, c, out);
  }
  // Set after the destructor has run, as CheckObj would otherwise refuse the object to its own
  // destructor.
  o->destroyed = true;
  o->native.Reset();
  std::vector<Value> fields;
  // The fields are taken out first and released when this function returns. Whatever their release
  // sets off finds the object already marked and empty.
  fields.swap(o->fields);
}

// Turns an error raised by C++ code into an object that the script can catch. The name is used
// just if it belongs to a class that descends from the program's exception class; otherwise the
// exception class itself is used. Without one, the value is nil.
Value ExceptionFor(ExecData* ex, const QString& aClass, const QString& aMsg) {
  ProgramData* pd = ex->prog;
  ClassInfo* c = nullptr;
  auto it = pd->classByName.find(aClass.toLower());
  if (it != pd->classByName.end() && pd->exceptionClass && it->second->InheritsFrom(pd->exceptionClass)) c = it->second;
  if (!c) c = pd->exceptionClass;
  Value v;
  v.k = VK::Obj;
  if (!c) return v;
  auto o = ex->NewObject(c);
  int fi = c->FindField(QStringLiteral("fmessage"));
  if (fi >= 0) o->fields[fi].SetStr(aMsg);
  v.h = std::move(o);
  return v;
}

// Statements ----------------------------------------------------------------------------------------------

Flow BlockStmt::Exec(Frame& f) {
  // Remembers the statement being run, for an abort that has no position yet. The innermost block
  // sets it, and the blocks around it then find hasPos set and leave it alone.
  Stmt* current = nullptr;
  try {
    for (Stmt* s : list) {
      current = s;
      Flow fl = s->Exec(f);
      // Break, Exit and the like end the block at once and are passed up to the loop or routine
      // they concern.
      if (fl != Flow::Normal) return fl;
    }
  } catch (ScriptAbort& e) {
    // An execution limit reached deep inside a statement (a cancellation
    // polled by a loop, a budget) is reported at that statement.
    if (!e.hasPos && current) {
      e.pos = current->pos;
      e.hasPos = true;
    }
    throw;
  }
  return Flow::Normal;
}

namespace {
// The storage an assignment writes to. A target reached from a variable
// needs nothing kept alive: the store follows at once. One reached from a
// temporary (a member of a function's result) keeps that alive in aKeep.
[[noreturn]] void NotAssignable(const Pos& aPos) { RaiseRtAt(aPos, QStringLiteral("Cannot assign to this expression")); }
inline Value* Target(Expr* lhs, Frame& f, std::shared_ptr<Heap>& aKeep, const Pos& aPos) {
  if (Value* d = lhs->Ref(f)) return d;
  if (Value* d = lhs->RefKeep(f, aKeep)) return d;
  NotAssignable(aPos);
}
// Copies the fields of record src into record dst of the same type, which
// nothing else refers to.
void CopyFields(RecordData* dst, const RecordData* src) {
  for (size_t i = 0; i < dst->v.size(); ++i) {
    const Value& e = src->v[i];
    // Nested records and arrays go through CloneDeep, because a plain copy would leave both
    // records sharing one block. Dynamic arrays come back from it still shared, as they should.
    if (e.k == VK::Rec || e.k == VK::Arr) dst->v[i] = CloneDeep(e);
    else dst->v[i] = e;
  }
}
}  // namespace

template <>
Flow AssignAs<AssignStmt::ALocalInt>::Exec(Frame& f) {
  int64_t v = rhs->EvalInt(f);
  f.slots[localSlot].SetInt(v);
  return Flow::Normal;
}
// The right side read as the left side's kind, stored where the left side is.
template <class V, class Store>
XQVS_INLINE Flow StoreAt(const AssignStmt& s, Frame& f, V v, Store&& aStore) {
  // The value arrives here already evaluated, and the target is looked up afterwards. Evaluating
  // can run code that grows an array and moves its elements, which would leave an earlier pointer
  // dangling.
  std::shared_ptr<Heap> keep;
  aStore(*Target(s.lhs, f, keep, s.pos), std::move(v));
  return Flow::Normal;
}
template <>
Flow AssignAs<AssignStmt::AInt>::Exec(Frame& f) {
  return StoreAt(*this, f, rhs->EvalInt(f), [](Value& d, int64_t v) { d.SetInt(v); });
}
template <>
Flow AssignAs<AssignStmt::AFlt>::Exec(Frame& f) {
  return StoreAt(*this, f, rhs->EvalFlt(f), [](Value& d, double v) { d.SetFlt(v); });
}
template <>
Flow AssignAs<AssignStmt::ABool>::Exec(Frame& f) {
  return StoreAt(*this, f, rhs->EvalBool(f), [](Value& d, bool v) { d.SetBool(v); });
}
template <>
Flow AssignAs<AssignStmt::AStr>::Exec(Frame& f) {
  return StoreAt(*this, f, rhs->EvalStr(f), [](Value& d, QString v) { d.SetStr(std::move(v)); });
}
template <>
Flow AssignAs<AssignStmt::AAppend>::Exec(Frame& f) {
  // Evaluated before the target is found, for the same reason: the right side may move the storage
  // of the left.
  QString v = rhs->EvalStr(f);
  std::shared_ptr<Heap> keep;
  Value* d = Target(lhs, f, keep, pos);
  if (d->k != VK::Str) d->SetStr(QString());
  if (d->s.size() + v.size() > f.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded"), pos, true};
  // Just the added part is charged, not the whole text, since appending extends the text where it
  // is. Building a long text piece by piece thus costs its length and not the square of it.
  f.ex->ChargeStr(v, &pos);
  d->s += v;
  return Flow::Normal;
}
template <>
Flow AssignAs<AssignStmt::AClone>::Exec(Frame& f) {
  // The quick copy for flat records found by LinkStmt. If a test here fails, nothing has been
  // changed yet and the general way below starts anew.
  if (inPlace) {
    Value* src = rhs->Ref(f);
    Value* d = lhs->Ref(f);
    if (src && d && d->k == VK::Rec && src->k == VK::Rec && d->h && src->h && RecOf(*d)->t == RecOf(*src)->t) {
      if (d->h == src->h) return Flow::Normal;
      // A count above one means that someone else refers to the target's record and would see the
      // fields change. The general way then gives the variable a new record.
      if (d->h.use_count() == 1) {
        // the fields are numbers, booleans and strings: none holds a heap block
        RecordData* dr = RecOf(*d);
        const RecordData* sr = RecOf(*src);
        for (size_t i = 0; i < dr->v.size(); ++i) {
          Value& dv = dr->v[i];
          const Value& sv = sr->v[i];
          dv.k = sv.k;
          dv.i = sv.i;
          // Most fields are numbers without a text, and this test saves them the work on strings.
          // The swap also clears a text that the source does not have.
          if (!dv.s.isNull() || !sv.s.isNull()) {
            QString t(sv.s);
            dv.s.swap(t);
          }
        }
        return Flow::Normal;
      }
    }
  }
  Value v;  // holds the source while its fields are copied: the target may own it
  rhs->Eval(f, v);
  std::shared_ptr<Heap> keep;
  Value* d = Target(lhs, f, keep, pos);
  if (d->k == VK::Rec && v.k == VK::Rec && d->h && v.h && d->h != v.h && d->h.use_count() == 1 &&
      RecOf(*d)->t == RecOf(v)->t) {
    // the record stays where it is; only its fields are copied
    CopyFields(RecOf(*d), RecOf(v));
    return Flow::Normal;
  }
  *d = CloneDeep(v);
  return Flow::Normal;
}
template <>
Flow AssignAs<AssignStmt::AAny>::Exec(Frame& f) {
  Value v;
  rhs->Eval(f, v);
  // The kind is known just now, so the test that AClone has behind it at compile time is made
  // here. Dynamic arrays, maps and objects are stored as shared references.
  if (v.k == VK::Rec || (v.k == VK::Arr && v.h && ArrOf(v)->isStatic)) v = CloneDeep(v);
  std::shared_ptr<Heap> keep;
  *Target(lhs, f, keep, pos) = std::move(v);
  return Flow::Normal;
}

Flow StrCharAssignStmt::Exec(Frame& f) {
  QString c = rhs->EvalStr(f);
  int64_t i = index->EvalInt(f);
  std::shared_ptr<Heap> keep;
  Value* d = str->RefKeep(f, keep);
  if (!d) RaiseRtAt(pos, QStringLiteral("Cannot assign to this expression"));
  if (d->k != VK::Str) d->SetStr(QString());
  // Characters count from 1, and an index cannot extend the text. With "abc", index 2 and "x",
  // unit 1 is replaced and the result is "axc".
  if (i < 1 || i > d->s.size()) RaiseRtAt(pos, QStringLiteral("Index %1 out of string bounds [1..%2]").arg(i).arg(d->s.size()), QStringLiteral("ERangeError"));
  if (c.size() != 1) RaiseRtAt(pos, QStringLiteral("One character expected"));
  // Writing through the index makes QString take a copy first if its units are shared or lie in
  // the store of literals, so other holders of the text keep theirs.
  d->s[i - 1] = c[0];
  return Flow::Normal;
}

Flow ForStmt::Exec(Frame& f) {
  // The bounds and the step are read once, before the first pass. i counts on its own, so a body
  // that assigns to the loop variable changes neither the number of passes nor the next value.
  int64_t a = from->EvalInt(f), b = to->EvalInt(f);
  int64_t st = step ? step->EvalInt(f) : 1;
  if (st <= 0) RaiseRtAt(pos, QStringLiteral("FOR loop STEP should be strictly positive: %1").arg(st));
  if (down ? a < b : a > b) return Flow::Normal;
  // A local or global loop variable stays where it is for the whole loop.
  Value* fixed = varRef.kind == 1 || varRef.kind == 2 ? varRef.Get(var, f) : nullptr;
  std::shared_ptr<Heap> keep;
  // The distance to the bound is taken unsigned: it cannot overflow.
  for (int64_t i = a;;) {
    Value* v = fixed ? fixed : var->RefKeep(f, keep);
    if (!v) RaiseRtAt(pos, QStringLiteral("Loop variable expected"));
    v->SetInt(i);
    f.ex->Poll();
    if (body) {
      Flow fl = body->Exec(f);
      if (fl == Flow::Break) break;
      if (fl == Flow::Exit) return fl;
    }
    if (!down) {
      // For 1 to 10 by 4 the passes are 1, 5 and 9; then 10 - 9 = 1 is less than 4 and the loop
      // ends with the variable at 9. Testing before adding also lets a loop run up to the largest
      // integer without stepping past it.
      if ((uint64_t)b - (uint64_t)i < (uint64_t)st) break;
      i = (int64_t)((uint64_t)i + (uint64_t)st);
    } else {
      if ((uint64_t)i - (uint64_t)b < (uint64_t)st) break;
      i = (int64_t)((uint64_t)i - (uint64_t)st);
    }
  }
  return Flow::Normal;
}

Flow ForInStmt::Exec(Frame& f) {
  Value c;
  coll->Eval(f, c);
  auto run = [&](Value item) -> int {
    std::shared_ptr<Heap> keep;
    // Looked up for each item, as the body may move the variable's storage. The number returned
    // tells the loops below to go on (0), to stop (1) or to leave the routine (2).
    Value* v = var->RefKeep(f, keep);
    if (!v) RaiseRtAt(pos, QStringLiteral("Loop variable expected"));
    *v = clone ? CloneDeep(item) : std::move(item);
    f.ex->Poll();
    if (!body) return 0;
    Flow fl = body->Exec(f);
    if (fl == Flow::Break) return 1;
    if (fl == Flow::Exit) return 2;
    return 0;
  };
  switch (kind) {
    case FArr: {
      auto hold = c.h;
      ArrayData* d = ArrOf(c);
      if (!d) return Flow::Normal;
      // The length is read again at each pass: elements that the body appends are visited as well,
      // and an array made shorter ends the loop early.
      for (size_t i = 0; i < d->v.size(); ++i) {
        int r = run(d->v[i]);
        if (r == 1) break;
        if (r == 2) return Flow::Exit;
      }
      break;
    }
    case FStr: {
      QString s = c.s;
      // Goes by UTF-16 units, so a character outside the basic plane arrives as two items.
      for (int i = 0; i < s.size(); ++i) {
        int r = run(Value::Str(QString(s.at(i))));
        if (r == 1) break;
        if (r == 2) return Flow::Exit;
      }
      break;
    }
    case FSet: {
      for (int64_t x = setLow; x <= setHigh; ++x) {
        // Bit 0 stands for setLow: with setLow = 3 and the mask 101 in binary, the items are 3 and
        // 5.
        if (!((c.i >> (x - setLow)) & 1)) continue;
        int r = run(Value::Int(x));
        if (r == 1) break;
        if (r == 2) return Flow::Exit;
      }
      break;
    }
  }
  return Flow::Normal;
}

Flow CaseStmt::Exec(Frame& f) {
  if (isStr) {
    // The selector is evaluated once and the labels in order until one fits; later labels are not
    // evaluated, and no branch runs on into the next.
    QString s = sel->EvalStr(f);
    for (auto& b : branches)
      for (auto& l : b.labels) {
        // A range includes both ends and compares by code units: "m" lies in "a".."z", but "zebra"
        // does not, as it sorts after "z".
        bool hit = l.second ? (s >= l.first->EvalStr(f) && s <= l.second->EvalStr(f)) : s == l.first->EvalStr(f);
        if (hit) return b.body ? b.body->Exec(f) : Flow::Normal;
      }
  } else {
    int64_t x = sel->EvalInt(f);
    for (auto& b : branches)
      for (auto& l : b.labels) {
        bool hit = l.second ? (x >= l.first->EvalInt(f) && x <= l.second->EvalInt(f)) : x == l.first->EvalInt(f);
        if (hit) return b.body ? b.body->Exec(f) : Flow::Normal;
      }
  }
  return els ? els->Exec(f) : Flow::Normal;
}

Flow TryExceptStmt::Exec(Frame& f) {
  // The caught error is carried out of the C++ handlers as an object, and the script's handlers
  // run after them. ScriptAbort is not among those caught, so limits and cancellation go through a
  // script's try unhindered.
  Value exc;
  Pos epos;
  bool hasPos = false;
  try {
    return body->Exec(f);
  } catch (ScriptRaise& e) {
    exc = e.obj;
    epos = e.pos;
    hasPos = e.hasPos;
  } catch (RtError& e) {
    exc = ExceptionFor(f.ex, e.className, e.msg);
    epos = e.pos;
    hasPos = e.hasPos;
  } catch (TXqvScriptError& e) {
    exc = ExceptionFor(f.ex, e.ClassName(), e.Message());
  }
  struct Handling {
    ExecData* ex;
    ~Handling() { ex->handling.pop_back(); }
  };
  // The stack of exceptions being handled is what a bare raise looks at. Handling pops it however
  // the handler ends, also when it raises again, so nested handlers find their own exception on
  // top.
  f.ex->handling.push_back(exc);
  Handling hg{f.ex};
  // Without any "on" part, els is the whole handler and takes every exception.
  if (!hasOn) return els ? els->Exec(f) : Flow::Normal;
  ObjectInst* o = ObjOf(exc);
  // The first handler that fits wins, so one for a base class hides those for its descendants
  // further down.
  for (auto& h : handlers) {
    if (o && o->cls->InheritsFrom(h.cls)) {
      if (h.slot >= 0) {
        if (h.isGlobal) f.ex->globals[h.slot] = exc;
        else f.slots[h.slot] = exc;
      }
      return h.body ? h.body->Exec(f) : Flow::Normal;
    }
  }
  if (els) return els->Exec(f);
  // No handler fitted: the same object goes on outwards with the position where it was first
  // raised.
  throw ScriptRaise{exc, epos, hasPos};
}

Flow TryFinallyStmt::Exec(Frame& f) {
  Flow fl;
  try {
    fl = body->Exec(f);
  } catch (...) {
    // Runs for every exception, a cancellation or a limit included, and the exception then
    // continues. An Exit or Break inside fin has no effect on this way, but an exception from fin
    // takes the place of the first.
    fin->Exec(f);
    throw;
  }
  Flow f2 = fin->Exec(f);
  // A jump out of the finally part outranks how the body ended: an Exit there wins over the body's
  // Break.
  return f2 != Flow::Normal ? f2 : fl;
}

Flow RaiseStmt::Exec(Frame& f) {
  if (!e) {
    // A bare raise throws the innermost exception being handled again, with this statement as its
    // position. Outside a handler there is none, and that is an error of its own.
    if (f.ex->handling.empty()) RaiseRtAt(pos, QStringLiteral("There is no exception to raise again"));
    throw ScriptRaise{f.ex->handling.back(), pos, true};
  }
  Value v;
  e->Eval(f, v);
  if (!v.h) RaiseRtAt(pos, QStringLiteral("Cannot raise nil"));
  throw ScriptRaise{v, pos, true};
}

// Writing a property is a call of its setter through Invoke. sv holds the object for the length of
// the call, and whatever the setter returns is dropped.
Flow PropWriteStmt::Exec(Frame& f) {
  Value sv;
  self->Eval(f, sv);
  CallSpec c;
  c.r = setter;
  c.self = &sv;
  c.args = &args;
  c.pos = pos;
  c.isVirtual = isVirtual;
  Value out;
  Invoke(f, c, out);
  return Flow::Normal;
}

}  // namespace xqvs
