#pragma once
// Inner types of the script engine: values, types, symbols, the execution
// state and the node interfaces. Only the engine's own sources include it.
#include "Xqv.AsciiCase.h"
#include "Xqv.Script.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace xqvs {

// Identifiers compare by their lower-case form (Xqv.AsciiCase.h).
inline QString LowerName(const QString& aName) { return XqvLowerAscii(aName); }

struct Type;
struct ClassInfo;
struct Routine;
struct ExecData;
struct Frame;

struct Pos {
  int line = 0;
  int col = 0;
  int file = 0;  // index into ProgramData::files
};

enum class VK : uint8_t { Empty, Null, Int, Float, Bool, Str, Obj, Arr, Rec, Proc, Map, Class, Ref };

struct Heap {
  bool isArray = false;
  virtual ~Heap() = default;
};

struct Value {
  VK k = VK::Empty;
  union {
    int64_t i;
    double f;
    void* p;
  };
  QString s;
  std::shared_ptr<Heap> h;

  Value() : i(0) {}
  Value(const Value& o) noexcept : k(o.k), i(o.i), s(o.s), h(o.h) {}
  Value(Value&& o) noexcept : k(o.k), i(o.i), s(std::move(o.s)), h(std::move(o.h)) {}
  // Copies without the library's out-of-line string assignment: most values
  // carry no string, and copying a null string is then nothing at all.
  Value& operator=(const Value& o) noexcept {
    if (this == &o) return *this;
    k = o.k;
    i = o.i;
    if (!s.isNull() || !o.s.isNull()) {
      QString t(o.s);
      s.swap(t);
    }
    h = o.h;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    k = o.k;
    i = o.i;
    if (!s.isNull() || !o.s.isNull()) s.swap(o.s);
    h = std::move(o.h);
    return *this;
  }
  static Value Int(int64_t v) { Value r; r.k = VK::Int; r.i = v; return r; }
  static Value Flt(double v) { Value r; r.k = VK::Float; r.f = v; return r; }
  static Value Bool(bool v) { Value r; r.k = VK::Bool; r.i = v ? 1 : 0; return r; }
  static Value Str(QString v) { Value r; r.k = VK::Str; r.s = std::move(v); return r; }
  static Value Null() { Value r; r.k = VK::Null; return r; }
  void SetInt(int64_t v) { if (k != VK::Int) { Clear(); k = VK::Int; } i = v; }
  void SetFlt(double v) { if (k != VK::Float) { Clear(); k = VK::Float; } f = v; }
  void SetBool(bool v) { if (k != VK::Bool) { Clear(); k = VK::Bool; } i = v ? 1 : 0; }
  void SetStr(QString v) { if (k != VK::Str) { Clear(); k = VK::Str; } s = std::move(v); }
  void Clear() { k = VK::Empty; i = 0; if (!s.isNull()) s = QString(); if (h) h.reset(); }
  Value* Deref() { return k == VK::Ref ? static_cast<Value*>(p) : this; }
};

// Releases values without recursion: a long chain of objects or nested
// arrays is freed in a loop, not by nested destructors.
void DeferRelease(std::vector<Value>&& aValues);

// The array elements an execution holds, shared with its arrays so that an
// array outliving the execution still finds its counter.
struct ElementBudget {
  int64_t live = 0;
  int64_t limit = 0;
};
// Charges n more elements of d to the running execution (nothing outside
// one); ends the script when the execution's budget is spent.
void ChargeElements(struct ArrayData* d, int64_t n);

struct ArrayData : Heap {
  ArrayData() { isArray = true; }
  ~ArrayData() override {
    if (budget) budget->live -= counted;
    DeferRelease(std::move(v));
  }
  int64_t counted = 0;
  std::shared_ptr<ElementBudget> budget;
  std::vector<Value> v;
  int64_t low = 0;
  int pins = 0;  // var references into the elements are alive
  bool isStatic = false;  // a static array copies on assignment
};
// A record's fields live in the same block as the record.
struct RecordData : Heap {
  struct Fields {
    Value* p = nullptr;
    size_t n = 0;
    size_t size() const { return n; }
    Value& operator[](size_t i) { return p[i]; }
    const Value& operator[](size_t i) const { return p[i]; }
    Value* begin() { return p; }
    Value* end() { return p + n; }
  } v;
  Type* t = nullptr;
  ~RecordData() override {
    std::vector<Value> rest;
    for (size_t i = 0; i < v.n; ++i) {
      if (v.p[i].h) rest.push_back(std::move(v.p[i]));
      v.p[i].~Value();
    }
    if (!rest.empty()) DeferRelease(std::move(rest));
  }
  static std::shared_ptr<RecordData> Make(Type* aType, size_t n) {
    void* mem = ::operator new(sizeof(RecordData) + n * sizeof(Value));
    auto* r = new (mem) RecordData();
    r->v.p = reinterpret_cast<Value*>(r + 1);
    for (size_t i = 0; i < n; ++i) new (r->v.p + i) Value();
    r->v.n = n;
    r->t = aType;
    return std::shared_ptr<RecordData>(r, [](RecordData* x) {
      x->~RecordData();
      ::operator delete(x);
    });
  }
};
struct MapData : Heap {  // a JSON object
  std::vector<std::pair<QString, Value>> v;
  ~MapData() override {
    std::vector<Value> rest;
    for (auto& e : v)
      if (e.second.h) rest.push_back(std::move(e.second));
    DeferRelease(std::move(rest));
  }
  Value* Find(const QString& aKey) {
    for (auto& e : v) if (e.first == aKey) return &e.second;
    return nullptr;
  }
};
struct ProcData : Heap {
  Routine* r = nullptr;
  Value self;  // the object (or class) of a method pointer
};
struct ObjectInst : Heap {
  ClassInfo* cls = nullptr;
  std::vector<Value> fields;
  TXqvScriptNativeRef native;
  bool destroyed = false;
  ExecData* ex = nullptr;
  ~ObjectInst() override;
};

enum class TK : uint8_t { Void, Int, Float, Bool, Str, Variant, Enum, Set, Record, SArray, DArray, Class, ClassRef, Proc, Nil };

struct Param {
  QString name;
  Type* type = nullptr;
  TXqvScriptParam::TMode mode = TXqvScriptParam::pmValue;
  bool hasDefault = false;
  Value def;
  bool isRef() const { return mode == TXqvScriptParam::pmVar || mode == TXqvScriptParam::pmOut; }
};

struct Signature {
  std::vector<Param> params;
  Type* result = nullptr;  // nullptr for a procedure
};

struct FieldInfo {
  QString name;
  Type* type = nullptr;
};

struct Type {
  TK k = TK::Void;
  QString name;
  Type* elem = nullptr;     // array element, set element
  int64_t low = 0, high = -1;  // static array bounds, enum range
  bool open = false;        // open array parameter
  bool constArr = false;    // "array of const"
  std::vector<QString> enumNames;
  std::vector<int64_t> enumVals;
  std::vector<FieldInfo> fields;  // records
  ClassInfo* cls = nullptr;       // classes, class references
  Signature sig;                  // procedural types
  bool ofObject = false;
  int FieldIndex(const QString& aLower) const;
  QString EnumName(int64_t aVal) const;
};

using NativeFn = std::function<void(CallCtx&)>;

struct Routine {
  QString name;
  Signature sig;
  struct Stmt* body = nullptr;
  int frameSize = 0;
  int level = 0;  // 0 for routines of the unit level
  ClassInfo* cls = nullptr;
  bool isMethod = false, isClassMethod = false, isCtor = false, isDtor = false;
  bool isVirtual = false, isAbstract = false, isOverride = false, isOverload = false;
  bool isForward = false, implemented = false;
  bool isPrivate = false;  // a native accessor that scripts cannot name
  QString deprecated;      // non-empty: a call compiles with this warning
  int vmt = -1;
  NativeFn native;
  int resultSlot = -1;
  int firstParam = 0;  // slot of the first parameter (1 for methods: Self is 0)
  std::vector<Type*> slotTypes;
  std::vector<Type*> localInit;  // types of the slots after the parameters
  // Set when the compile ends, for direct calls: per slot of localInit the
  // kind of its zero value (Empty: made by InitValue), and what the slots
  // of a frame can hold: anything (FrameAny), only numbers, booleans, enums
  // and sets (FrameScalar: nothing to clean up), or Self and then only
  // those (FrameSelfScalar: only Self to let go).
  enum FrameShape : uint8_t { FrameAny, FrameScalar, FrameSelfScalar };
  std::vector<VK> localKinds;
  FrameShape frameShape = FrameAny;
  Pos pos;
  int uses = 0;
};

struct PropInfo {
  QString name;
  Type* type = nullptr;
  int readField = -1, writeField = -1;
  std::vector<Routine*> readR, writeR;  // overload groups of the accessor
  std::vector<Param> index;
  bool isDefault = false;
  bool isClassProp = false;
};

struct ClassInfo {
  QString name;
  ClassInfo* parent = nullptr;
  Type* type = nullptr;
  Type* refType = nullptr;  // "class of"
  std::vector<Type*> fieldTypes;  // inherited first
  std::unordered_map<QString, int> fieldIdx;  // own fields, lower-case name
  std::unordered_map<QString, std::vector<Routine*>> methods;
  std::unordered_map<QString, PropInfo> props;
  std::unordered_map<QString, std::pair<Type*, Value>> consts;
  std::vector<Routine*> vmt;
  PropInfo* defaultProp = nullptr;
  std::unordered_map<QString, Routine*> ops;  // "+=", "-=", "in"
  bool declared = false;  // body seen (not only forward)
  bool external = false;
  bool isAbstract = false;
  Pos pos;
  bool InheritsFrom(const ClassInfo* c) const {
    for (auto* p = this; p; p = p->parent)
      if (p == c) return true;
    return false;
  }
  const std::vector<Routine*>* FindMethods(const QString& aLower) const;
  const PropInfo* FindProp(const QString& aLower) const;
  int FindField(const QString& aLower) const;
  const std::pair<Type*, Value>* FindConst(const QString& aLower) const;
};

// Raised for run-time errors: catchable by the script as an exception of
// className.
struct RtError {
  QString msg;
  QString className;
  Pos pos;
  bool hasPos = false;
};
// A raised script exception object.
struct ScriptRaise {
  Value obj;
  Pos pos;
  bool hasPos = false;
};
// Ends the execution; no except block catches it (finally blocks run).
struct ScriptAbort {
  QString msg;
  Pos pos = {};
  bool hasPos = false;
};

[[noreturn]] void RaiseRt(const QString& aMsg, const QString& aClass = QStringLiteral("Exception"));
[[noreturn]] void RaiseRtAt(const Pos& aPos, const QString& aMsg, const QString& aClass = QStringLiteral("Exception"));

struct ProgramData;

struct StackBlock {
  std::unique_ptr<Value[]> data;
  size_t size = 0;
};

struct StackMark {
  Value* top = nullptr;
  Value* end = nullptr;
};

struct ExecData {
  ProgramData* prog = nullptr;
  std::vector<Value> globals;
  std::vector<StackBlock> blocks;
  Value* stackTop = nullptr;
  Value* stackEnd = nullptr;
  int depth = 0;
  int maxDepth = 400;
  uint32_t pollCounter = 0;
  std::function<bool()> isCancelled;
  std::function<void(const QString&)> print;
  std::function<void(const QString*, qsizetype)> printParts;  // see TXqvScriptExecution::SetPrintParts
  std::vector<std::weak_ptr<ObjectInst>> objects;
  int64_t liveObjects = 0;
  std::vector<Value> handling;  // exceptions being handled (for "raise;")
  TXqvScriptMessageInfoList messages;
  bool mainRun = false;
  bool startFailed = false;
  TXqvScriptLimits limits;
  std::shared_ptr<ElementBudget> elements = std::make_shared<ElementBudget>();
  // The memory budget: bytes made since the last measurement, and how many
  // may be made before the next one.
  int64_t memMade = 0;
  int64_t memNextCheck = INT64_MAX;
  void StartMemoryBudget();
  // Counts n new bytes; measures what the execution keeps alive when enough
  // were made, and ends the script when that is over the budget. aPos is the
  // place to report (a statement around it gives one otherwise).
  void ChargeBytes(int64_t n, const Pos* aPos = nullptr) {
    memMade += n;
    if (memMade > memNextCheck) MeasureMemory(aPos);
  }
  void ChargeStr(const QString& s, const Pos* aPos = nullptr) { ChargeBytes((int64_t)s.size() * 2, aPos); }
  // The bytes of strings and heap blocks reachable from the execution's
  // globals, stack, objects and handled exceptions, each block counted once.
  int64_t MeasureLiveBytes() const;
  void MeasureMemory(const Pos* aPos);

  // Frames live in blocks that never move; stackTop..stackEnd is what is
  // left of the block in use.
  __attribute__((always_inline)) Value* Alloc(size_t n, StackMark& aMark) {
    aMark.top = stackTop;
    aMark.end = stackEnd;
    if ((size_t)((char*)stackEnd - (char*)stackTop) >= n * sizeof(Value)) {
      Value* r = stackTop;
      stackTop += n;
      return r;
    }
    return AllocSlow(n, aMark);
  }
  Value* AllocSlow(size_t n, StackMark& aMark);
  void Release(Value* base, size_t n, const StackMark& aMark) {
    for (size_t i = 0; i < n; ++i) {
      Value& v = base[i];
      if (v.h || !v.s.isNull()) ReleaseSlot(v);
    }
    stackTop = aMark.top;
    stackEnd = aMark.end;
  }
  // For frames whose slots only ever hold numbers, booleans, enums and sets.
  void ReleaseScalar(const StackMark& aMark) {
    stackTop = aMark.top;
    stackEnd = aMark.end;
  }
  void ReleaseSlot(Value& v);
  __attribute__((always_inline)) void Poll() {
    if (__builtin_expect((++pollCounter & 1023) == 0, 0)) CheckCancel();
  }
  void CheckCancel();
  void Print(const QString& aText) {
    if (!aText.isEmpty() && print) print(aText);
  }
  void CheckStr(const QString& s) const {
    if (s.size() > limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
  }
  void CheckArr(int64_t n) const {
    if (n < 0 || n > limits.maxArrayLength) throw ScriptAbort{QStringLiteral("Array length limit exceeded")};
  }
  // The execution running on this thread (nullptr while compiling).
  static ExecData*& Current();
  std::shared_ptr<ObjectInst> NewObject(ClassInfo* c);
  void BreakCycles();
};

struct Frame {
  Value* slots;
  Frame* outer;
  ExecData* ex;
};

struct CallCtx {
  ExecData* ex = nullptr;
  Value* args = nullptr;
  int argc = 0;
  Value* result = nullptr;
  Value* self = nullptr;  // Obj or Class value
  Routine* r = nullptr;
  Pos pos;
  Value& Arg(int i) { return *args[i].Deref(); }
};

// Conversions shared by nodes and the runtime library.
int64_t ToInt(const Value& v);
double ToFlt(const Value& v);
bool ToBool(const Value& v);
QString ToStr(const Value& v);
// aText as a text whose units stay for as long as the process (see
// XqvScriptIsLastingText); aText itself when it is empty, long, or no room is
// left for it.
QString LastingLiteral(const QString& aText);
QString FloatToStr(double d);
QVariant ToVariant(const Value& v, Type* t = nullptr);
Value FromVariant(const QVariant& q, Type* t, ExecData* ex);
void InitValue(Value& v, Type* t);
Value CloneDeep(const Value& v);
bool IsValueType(const Type* t);  // records and static arrays copy on assignment
int VariantCompare(const Value& a, const Value& b);  // -1, 0, 1; 2 when not comparable
bool VariantEquals(const Value& a, const Value& b);
QString VariantTypeName(const Value& v);
QString JsonStringify(const Value& v, Type* t);
Value JsonParse(const QString& s, ExecData* ex);

// Nodes ---------------------------------------------------------------

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

struct Expr {
  Type* type = nullptr;
  Pos pos;
  virtual ~Expr() = default;
  virtual int64_t EvalInt(Frame& f);
  virtual double EvalFlt(Frame& f);
  virtual bool EvalBool(Frame& f);
  virtual QString EvalStr(Frame& f);
  virtual void Eval(Frame& f, Value& out);
  // Evaluates for the effect only (a call as a statement).
  virtual void EvalVoid(Frame& f);
  // The storage of an lvalue, nullptr when the expression is not one.
  virtual Value* Ref(Frame& f) { return nullptr; }
  // As Ref, and names the heap object holding the storage (kept alive, and
  // pinned when it is an array, while a var parameter refers into it).
  virtual Value* RefKeep(Frame& f, std::shared_ptr<Heap>& keep) { return Ref(f); }
  virtual bool IsLValue() const { return false; }
  virtual bool IsConst() const { return false; }
};

struct Stmt {
  Pos pos;
  virtual ~Stmt() = default;
  virtual Flow Exec(Frame& f) = 0;
};

struct UnitDecl;

struct ProgramData {
  TXqvScriptMessageInfoList messages;
  QStringList files;
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<Routine>> routines;
  std::vector<std::unique_ptr<Expr>> exprs;
  std::vector<std::unique_ptr<Stmt>> stmts;
  std::vector<Type*> globalTypes;
  std::vector<Value> globalInit;  // initial values (typed constants, global objects)
  std::vector<Stmt*> initBlocks;  // unit initializations, then the main body
  std::vector<Stmt*> finalBlocks;
  std::unordered_map<QString, std::vector<Routine*>> functions;  // callable by name
  std::unordered_map<QString, ClassInfo*> classByName;
  ClassInfo* exceptionClass = nullptr;
  ClassInfo* tobject = nullptr;
  TXqvScriptLimits limits;
  int errors = 0;
};

}  // namespace xqvs

namespace xqvs {

// Native declarations, replayed into every compile.
struct ClassDecl {
  struct Member {
    enum Kind { Ctor, Dtor, Method } kind = Method;
    QString name;
    TXqvScriptParams params;
    QString result;
    TXqvScriptHandler handler;
    int attrs = 0;
    bool overloaded = false;
    NativeFn fast;
    QString deprecated;  // non-empty: every use warns with this message
  };
  struct Prop {
    QString name, type, read, write;
    TXqvScriptParams index;
    bool isDefault = false;
  };
  struct Op {
    QString token, operand, method;
  };
  QString name, ancestor;
  std::vector<Member> members;
  std::vector<Prop> props;
  std::vector<Op> ops;
  std::vector<std::tuple<QString, QString, QVariant>> consts;
};

struct UnitDecl {
  struct Item {
    enum Kind { Alias, Const, DynArray, Enum, Record, FuncType, Function, Class, Global, Header, Source } kind = Alias;
    NativeFn fast;  // Header: a routine declared by its Pascal heading, served by fast
    QString name, type;  // type: alias target, constant type, element type, result type, class name
    QVariant value;
    QList<std::pair<QString, qint64>> enumItems;
    QList<std::pair<QString, QString>> fields;
    TXqvScriptParams params;
    TXqvScriptHandler handler;
    bool flag = false;  // overloaded / of object
    ClassDecl* cls = nullptr;
    std::function<TXqvScriptNativeRef()> provider;
  };
  QString name;
  bool implicitUse = false;
  QStringList deps;
  std::vector<Item> items;
  std::vector<std::unique_ptr<ClassDecl>> classes;
  std::function<void()> afterInit;
};

}  // namespace xqvs
