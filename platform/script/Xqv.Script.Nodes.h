#pragma once
// The resolved node tree that the compiler builds and the interpreter walks.
// Every name is resolved at compile time: variables are slots of a frame or
// of the globals, members are indexes, calls name their routine.
#include "Xqv.Script.Core.h"

#include <QVarLengthArray>

#include <cmath>

namespace xqvs {

inline ObjectInst* ObjOf(const Value& v) { return static_cast<ObjectInst*>(v.h.get()); }
inline ArrayData* ArrOf(const Value& v) { return static_cast<ArrayData*>(v.h.get()); }
inline RecordData* RecOf(const Value& v) { return static_cast<RecordData*>(v.h.get()); }

[[noreturn]] void ObjectExpected(const Value& v, const Pos& p);
// The live object v holds; raises the script's error for nil and freed objects.
inline __attribute__((always_inline)) ObjectInst* CheckObj(const Value& v, const Pos& p) {
  ObjectInst* o = ObjOf(v);
  if (__builtin_expect(v.k != VK::Obj || !o || o->destroyed, 0)) ObjectExpected(v, p);
  return o;
}
void Assign(Value& dst, const Value& src, bool clone);
// Runs the destructor of a script object and marks it destroyed (nil: nothing).
void FreeObject(Frame& f, Value& obj, const Pos& pos);
// Creates the exception object for a run-time error.
Value ExceptionFor(ExecData* ex, const QString& aClass, const QString& aMsg);

// Constants and variables -----------------------------------------------

struct ConstExpr : Expr {
  Value v;
  int64_t EvalInt(Frame&) override { return v.k == VK::Float ? (int64_t)v.f : v.i; }
  double EvalFlt(Frame&) override { return v.k == VK::Float ? v.f : (double)v.i; }
  bool EvalBool(Frame&) override { return v.i != 0; }
  QString EvalStr(Frame&) override { return ToStr(v); }
  void Eval(Frame&, Value& out) override { out = v; }
  bool IsConst() const override { return true; }
};

struct SlotExpr : Expr {
  int slot = 0;
  virtual Value& At(Frame& f) = 0;
  int64_t EvalInt(Frame& f) override { return At(f).i; }
  double EvalFlt(Frame& f) override { return At(f).f; }
  bool EvalBool(Frame& f) override { return At(f).i != 0; }
  QString EvalStr(Frame& f) override { return At(f).s; }
  void Eval(Frame& f, Value& out) override { out = At(f); }
  Value* Ref(Frame& f) override { return &At(f); }
  bool IsLValue() const override { return true; }
};
struct LocalExpr : SlotExpr {
  Value& At(Frame& f) override { return f.slots[slot]; }
  int64_t EvalInt(Frame& f) override { return f.slots[slot].i; }
  double EvalFlt(Frame& f) override { return f.slots[slot].f; }
  bool EvalBool(Frame& f) override { return f.slots[slot].i != 0; }
  QString EvalStr(Frame& f) override { return f.slots[slot].s; }
  void Eval(Frame& f, Value& out) override { out = f.slots[slot]; }
  Value* Ref(Frame& f) override { return &f.slots[slot]; }
  Value* RefKeep(Frame& f, std::shared_ptr<Heap>&) override { return &f.slots[slot]; }
};
struct LocalRefExpr : SlotExpr {  // a var parameter
  Value& At(Frame& f) override { return *static_cast<Value*>(f.slots[slot].p); }
};
struct OuterExpr : SlotExpr {  // a local of an enclosing routine
  int hops = 1;
  bool isRef = false;
  Value& At(Frame& f) override {
    Frame* o = &f;
    for (int i = 0; i < hops; ++i) o = o->outer;
    Value& v = o->slots[slot];
    return isRef ? *static_cast<Value*>(v.p) : v;
  }
};
struct GlobalExpr : SlotExpr {
  Value& At(Frame& f) override { return f.ex->globals[slot]; }
  int64_t EvalInt(Frame& f) override { return f.ex->globals[slot].i; }
  Value* Ref(Frame& f) override { return &f.ex->globals[slot]; }
  Value* RefKeep(Frame& f, std::shared_ptr<Heap>&) override { return &f.ex->globals[slot]; }
};

// How a member or element expression reaches the value it is part of: a
// local or global variable read in place (set when the compile ends), or
// through the expression.
#define XQVS_INLINE inline __attribute__((always_inline))
struct BaseRef {
  uint8_t kind = 0;  // 0 the expression, 1 a local, 2 a global, 3 an element (IndexExpr)
  int slot = 0;
  XQVS_INLINE Value* Get(Expr* e, Frame& f) const;
  // As Get, for kinds 0 to 2.
  XQVS_INLINE Value* GetVar(Expr* e, Frame& f) const {
    if (kind == 1) return &f.slots[slot];
    if (kind == 2) return &f.ex->globals[slot];
    return e->Ref(f);
  }
  void Link(Expr* e);
};

struct FieldExpr : Expr {  // field of an object
  Expr* obj = nullptr;
  int idx = 0;
  BaseRef base;
  Value* At(Frame& f, Value& holder, std::shared_ptr<Heap>* keep) {
    Value* ov = base.GetVar(obj, f);
    if (!ov) { obj->Eval(f, holder); ov = &holder; }
    ObjectInst* o = CheckObj(*ov, pos);
    if (keep) *keep = ov->h;
    return &o->fields[idx];
  }
  // The field when the object is in a variable, else nullptr.
  XQVS_INLINE Value* InPlace(Frame& f) {
    Value* ov = base.GetVar(obj, f);
    return ov ? &CheckObj(*ov, pos)->fields[idx] : nullptr;
  }
  void Eval(Frame& f, Value& out) override {
    if (Value* v = InPlace(f)) { out = *v; return; }
    Value h; Value c = *At(f, h, nullptr); out = std::move(c);
  }
  int64_t EvalInt(Frame& f) override {
    if (Value* v = InPlace(f)) return v->i;
    Value h; return At(f, h, nullptr)->i;
  }
  double EvalFlt(Frame& f) override {
    if (Value* v = InPlace(f)) return v->f;
    Value h; return At(f, h, nullptr)->f;
  }
  bool EvalBool(Frame& f) override {
    if (Value* v = InPlace(f)) return v->i != 0;
    Value h; return At(f, h, nullptr)->i != 0;
  }
  QString EvalStr(Frame& f) override {
    if (Value* v = InPlace(f)) return v->s;
    Value h; return At(f, h, nullptr)->s;
  }
  Value* Ref(Frame& f) override { return InPlace(f); }
  Value* RefKeep(Frame& f, std::shared_ptr<Heap>& keep) override { Value h; return At(f, h, &keep); }
  bool IsLValue() const override { return true; }
};

struct RecFieldExpr : Expr {  // field of a record
  Expr* rec = nullptr;
  int idx = 0;
  BaseRef base;
  Value& F(Value& r) const {
    if (__builtin_expect(r.k != VK::Rec || !r.h || (size_t)idx >= RecOf(r)->v.size(), 0)) RecordExpected();
    return RecOf(r)->v[idx];
  }
  [[noreturn]] void RecordExpected() const;
  void Eval(Frame& f, Value& out) override {
    Value* r = base.Get(rec, f);
    if (r) { out = F(*r); return; }
    Value tmp;
    rec->Eval(f, tmp);
    out = F(tmp);
  }
  int64_t EvalInt(Frame& f) override {
    if (Value* r = base.Get(rec, f)) return F(*r).i;
    Value v; Eval(f, v); return v.i;
  }
  double EvalFlt(Frame& f) override {
    if (Value* r = base.Get(rec, f)) return F(*r).f;
    Value v; Eval(f, v); return v.f;
  }
  bool EvalBool(Frame& f) override {
    if (Value* r = base.Get(rec, f)) return F(*r).i != 0;
    Value v; Eval(f, v); return v.i != 0;
  }
  QString EvalStr(Frame& f) override {
    if (Value* r = base.Get(rec, f)) return F(*r).s;
    Value v; Eval(f, v); return v.s;
  }
  Value* Ref(Frame& f) override {
    Value* r = base.Get(rec, f);
    return r ? &F(*r) : nullptr;
  }
  Value* RefKeep(Frame& f, std::shared_ptr<Heap>& keep) override {
    Value* r = rec->RefKeep(f, keep);
    if (!r) return nullptr;
    if (!keep) keep = r->h;
    return &F(*r);
  }
  bool IsLValue() const override { return rec->IsLValue(); }
};

struct IndexExpr : Expr {  // element of an array
  Expr* arr = nullptr;
  Expr* index = nullptr;
  BaseRef base;
  int indexSlot = -1;  // the index is this integer local (set when the compile ends)
  XQVS_INLINE int64_t Index(Frame& f) { return indexSlot >= 0 ? f.slots[indexSlot].i : index->EvalInt(f); }
  Value* Elem(Frame& f, Value& holder) {
    Value* a = base.GetVar(arr, f);
    if (!a) { arr->Eval(f, holder); a = &holder; }
    return At(*a, Index(f));
  }
  XQVS_INLINE Value* At(Value& av, int64_t i) {
    ArrayData* d = ArrOf(av);
    if (__builtin_expect(d != nullptr, 1)) {
      uint64_t k = (uint64_t)i - (uint64_t)d->low;
      if (__builtin_expect(k < d->v.size(), 1)) return d->v.data() + k;
    }
    OutOfBounds(d, i);
  }
  [[noreturn]] void OutOfBounds(ArrayData* d, int64_t i) const;
  void Eval(Frame& f, Value& out) override { Value h; out = *Elem(f, h); }
  int64_t EvalInt(Frame& f) override {
    if (Value* a = base.GetVar(arr, f)) return At(*a, Index(f))->i;
    Value h; return Elem(f, h)->i;
  }
  double EvalFlt(Frame& f) override {
    if (Value* a = base.GetVar(arr, f)) return At(*a, Index(f))->f;
    Value h; return Elem(f, h)->f;
  }
  bool EvalBool(Frame& f) override {
    if (Value* a = base.GetVar(arr, f)) return At(*a, Index(f))->i != 0;
    Value h; return Elem(f, h)->i != 0;
  }
  QString EvalStr(Frame& f) override {
    if (Value* a = base.GetVar(arr, f)) return At(*a, Index(f))->s;
    Value h; return Elem(f, h)->s;
  }
  Value* Ref(Frame& f) override {
    Value* a = base.GetVar(arr, f);
    return a ? At(*a, Index(f)) : nullptr;  // an element of a temporary is no storage
  }
  Value* RefKeep(Frame& f, std::shared_ptr<Heap>& keep) override {
    Value* a = base.GetVar(arr, f);
    if (!a) return nullptr;
    Value* e = At(*a, Index(f));
    keep = a->h;
    return e;
  }
  bool IsLValue() const override { return arr->IsLValue(); }
};

XQVS_INLINE Value* BaseRef::Get(Expr* e, Frame& f) const {
  if (kind == 1) return &f.slots[slot];
  if (kind == 2) return &f.ex->globals[slot];
  if (kind == 3) {
    auto* x = static_cast<IndexExpr*>(e);
    Value* a = x->base.GetVar(x->arr, f);
    return a ? x->At(*a, x->Index(f)) : nullptr;
  }
  return e->Ref(f);
}

struct StrIndexExpr : Expr {  // s[i] gives a one-character string
  Expr* str = nullptr;
  Expr* index = nullptr;
  QString EvalStr(Frame& f) override {
    QString s = str->EvalStr(f);
    int64_t i = index->EvalInt(f);
    if (i < 1 || i > s.size())
      RaiseRtAt(pos, QStringLiteral("Index %1 out of string bounds [1..%2]").arg(i).arg(s.size()),
                QStringLiteral("ERangeError"));
    return QString(s.at(i - 1));
  }
};

// Conversions ----------------------------------------------------------

struct IntToFltExpr : Expr {
  Expr* e = nullptr;
  double EvalFlt(Frame& f) override { return (double)e->EvalInt(f); }
};
// Any value to the type of this node (Variant sources, Variant targets).
struct ConvExpr : Expr {
  Expr* e = nullptr;
  void Eval(Frame& f, Value& out) override;
  int64_t EvalInt(Frame& f) override { Value v; e->Eval(f, v); return ToInt(v); }
  double EvalFlt(Frame& f) override { Value v; e->Eval(f, v); return ToFlt(v); }
  bool EvalBool(Frame& f) override { Value v; e->Eval(f, v); return ToBool(v); }
  QString EvalStr(Frame& f) override { Value v; e->Eval(f, v); return ToStr(v); }
};

// Operators ------------------------------------------------------------

enum class Op : uint8_t { Add, Sub, Mul, Div, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge };

struct IntBinExpr : Expr {
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::Add;
  int64_t EvalInt(Frame& f) override {
    int64_t x = a->EvalInt(f), y = b->EvalInt(f);
    switch (op) {
      case Op::Add: return (int64_t)((uint64_t)x + (uint64_t)y);
      case Op::Sub: return (int64_t)((uint64_t)x - (uint64_t)y);
      case Op::Mul: return (int64_t)((uint64_t)x * (uint64_t)y);
      case Op::IDiv:
        if (y == 0) RaiseRtAt(pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        if (y == -1) return (int64_t)(0 - (uint64_t)x);
        return x / y;
      case Op::Mod:
        if (y == 0) RaiseRtAt(pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        if (y == -1) return 0;
        return x % y;
      case Op::And: return x & y;
      case Op::Or: return x | y;
      case Op::Xor: return x ^ y;
      case Op::Shl: return (y < 0 || y > 63) ? 0 : (int64_t)((uint64_t)x << y);
      case Op::Shr: return (y < 0 || y > 63) ? 0 : (int64_t)((uint64_t)x >> y);
      default: return 0;
    }
  }
};
// The frequent cases, without the switch. An operand that is a call on the
// shortest path (CallExpr::fastInt) is called directly.
struct IntAddExpr : Expr {
  Expr *a = nullptr, *b = nullptr;
  bool callA = false, callB = false;  // set when the compile ends
  int64_t EvalInt(Frame& f) override;
};
struct IntSubExpr : IntAddExpr {
  int64_t EvalInt(Frame& f) override;
};
struct FltBinExpr : Expr {
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::Add;
  double EvalFlt(Frame& f) override {
    double x = a->EvalFlt(f), y = b->EvalFlt(f);
    switch (op) {
      case Op::Add: return x + y;
      case Op::Sub: return x - y;
      case Op::Mul: return x * y;
      case Op::Div: return x / y;
      default: return 0;
    }
  }
};
struct StrConcatExpr : Expr {
  std::vector<Expr*> parts;
  QString EvalStr(Frame& f) override {
    // The parts are made first (left to right) and the result is given its
    // whole size once: grown part by part it was copied again at each step.
    QVarLengthArray<QString, 8> made;
    qsizetype total = 0;
    for (Expr* p : parts) {
      made.push_back(p->EvalStr(f));
      total += made.back().size();
    }
    if (total > f.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
    QString r;
    r.reserve(total);
    for (const QString& s : made) r += s;
    f.ex->ChargeStr(r, &pos);
    return r;
  }
};
// Prints a concatenation through the execution's sink of parts: the parts are
// made and checked as EvalStr makes and checks them, but not joined. Where
// two parts would join a surrogate pair, the text goes joined instead, so
// that a sink encoding each part alone writes what it would have written.
void PrintConcatParts(StrConcatExpr& aConcat, Frame& f);
template <Op O>
XQVS_INLINE bool CmpInts(int64_t x, int64_t y) {
  if constexpr (O == Op::Eq) return x == y;
  if constexpr (O == Op::Ne) return x != y;
  if constexpr (O == Op::Lt) return x < y;
  if constexpr (O == Op::Gt) return x > y;
  if constexpr (O == Op::Le) return x <= y;
  return x >= y;
}
template <Op O, bool LocalB = false>
struct CmpIntExpr : Expr {  // integer comparison without the switches
  Expr *a = nullptr, *b = nullptr;
  int slotB = 0;  // LocalB: b is this integer local
  bool EvalBool(Frame& f) override {
    int64_t x = a->EvalInt(f);
    int64_t y = LocalB ? f.slots[slotB].i : b->EvalInt(f);
    return CmpInts<O>(x, y);
  }
};
// An integer local with a constant: the common shapes "n - 1", "i < 10".
template <Op O>
struct LocalConstIntExpr : Expr {
  int slot = 0;
  int64_t c = 0;
  int64_t EvalInt(Frame& f) override {
    uint64_t x = (uint64_t)f.slots[slot].i;
    if constexpr (O == Op::Add) return (int64_t)(x + (uint64_t)c);
    return (int64_t)(x - (uint64_t)c);
  }
};
template <Op O>
struct CmpLocalConstExpr : Expr {
  int slot = 0;
  int64_t c = 0;
  bool EvalBool(Frame& f) override { return CmpInts<O>(f.slots[slot].i, c); }
};
struct CmpExpr : Expr {  // typed comparison; kind says how the operands are read
  enum Kind { CInt, CFlt, CStr, CBool, CVar, CObj, CSet } kind = CInt;
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::Eq;
  template <class T>
  bool Cmp(const T& x, const T& y) const {
    switch (op) {
      case Op::Eq: return x == y;
      case Op::Ne: return x != y;
      case Op::Lt: return x < y;
      case Op::Gt: return x > y;
      case Op::Le: return x <= y;
      case Op::Ge: return x >= y;
      default: return false;
    }
  }
  bool EvalBool(Frame& f) override;
};
struct BoolBinExpr : Expr {
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::And;
  bool EvalBool(Frame& f) override {
    switch (op) {
      case Op::And: return a->EvalBool(f) && b->EvalBool(f);
      case Op::Or: return a->EvalBool(f) || b->EvalBool(f);
      default: return a->EvalBool(f) != b->EvalBool(f);
    }
  }
};
struct NotExpr : Expr {
  Expr* e = nullptr;
  bool EvalBool(Frame& f) override { return !e->EvalBool(f); }
  int64_t EvalInt(Frame& f) override { return ~e->EvalInt(f); }
};
struct NegExpr : Expr {
  Expr* e = nullptr;
  int64_t EvalInt(Frame& f) override { return (int64_t)(0 - (uint64_t)e->EvalInt(f)); }
  double EvalFlt(Frame& f) override { return -e->EvalFlt(f); }
};
struct VarBinExpr : Expr {  // operators on Variants, decided at run time
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::Add;
  void Eval(Frame& f, Value& out) override;
  bool EvalBool(Frame& f) override { Value v; Eval(f, v); return ToBool(v); }
};
struct SetBinExpr : Expr {
  Expr *a = nullptr, *b = nullptr;
  Op op = Op::Add;
  int64_t EvalInt(Frame& f) override {
    int64_t x = a->EvalInt(f), y = b->EvalInt(f);
    switch (op) {
      case Op::Add: return x | y;
      case Op::Sub: return x & ~y;
      default: return x & y;
    }
  }
};
struct InSetExpr : Expr {
  Expr *e = nullptr, *set = nullptr;
  int64_t low = 0;
  bool EvalBool(Frame& f) override {
    int64_t x = e->EvalInt(f) - low;
    int64_t s = set->EvalInt(f);
    return x >= 0 && x < 64 && ((s >> x) & 1);
  }
};
struct InListExpr : Expr {  // x in [a, b..c] for integers and strings
  Expr* e = nullptr;
  std::vector<std::pair<Expr*, Expr*>> items;  // second is the range end or nullptr
  bool isStr = false;
  bool EvalBool(Frame& f) override {
    if (isStr) {
      QString x = e->EvalStr(f);
      for (auto& it : items) {
        if (!it.second) { if (it.first->EvalStr(f) == x) return true; }
        else if (x >= it.first->EvalStr(f) && x <= it.second->EvalStr(f)) return true;
      }
      return false;
    }
    int64_t x = e->EvalInt(f);
    for (auto& it : items) {
      if (!it.second) { if (it.first->EvalInt(f) == x) return true; }
      else if (x >= it.first->EvalInt(f) && x <= it.second->EvalInt(f)) return true;
    }
    return false;
  }
};
struct SetLiteralExpr : Expr {
  std::vector<std::pair<Expr*, Expr*>> items;
  int64_t low = 0;
  int64_t EvalInt(Frame& f) override {
    int64_t r = 0;
    for (auto& it : items) {
      int64_t a = it.first->EvalInt(f) - low, b = it.second ? it.second->EvalInt(f) - low : a;
      for (int64_t x = std::max<int64_t>(a, 0); x <= b && x < 64; ++x) r |= (int64_t(1) << x);
    }
    return r;
  }
};
struct ArrayLiteralExpr : Expr {
  std::vector<Expr*> items;
  bool clone = false;
  void Eval(Frame& f, Value& out) override {
    auto d = std::make_shared<ArrayData>();
    d->low = type->k == TK::SArray ? type->low : 0;
    d->isStatic = type->k == TK::SArray;
    ChargeElements(d.get(), (int64_t)items.size());
    d->v.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      items[i]->Eval(f, d->v[i]);
      if (clone) d->v[i] = CloneDeep(d->v[i]);
    }
    out.Clear();
    out.k = VK::Arr;
    out.h = std::move(d);
  }
};
struct IsExpr : Expr {
  Expr* e = nullptr;
  ClassInfo* cls = nullptr;
  bool EvalBool(Frame& f) override {
    Value v;
    e->Eval(f, v);
    ObjectInst* o = ObjOf(v);
    return o && !o->destroyed && o->cls->InheritsFrom(cls);
  }
};
struct AsExpr : Expr {
  Expr* e = nullptr;
  ClassInfo* cls = nullptr;
  void Eval(Frame& f, Value& out) override {
    e->Eval(f, out);
    ObjectInst* o = ObjOf(out);
    if (o && !o->cls->InheritsFrom(cls))
      RaiseRtAt(pos, QStringLiteral("Cannot cast instance of type \"%1\" to class \"%2\"").arg(o->cls->name, cls->name),
                QStringLiteral("EInvalidCast"));
    out.k = VK::Obj;
  }
};
struct ClassRefExpr : Expr {
  ClassInfo* cls = nullptr;
  void Eval(Frame&, Value& out) override {
    out.Clear();
    out.k = VK::Class;
    out.p = cls;
  }
};

// Calls ------------------------------------------------------------------

struct Arg {
  Expr* e = nullptr;
  bool byRef = false;
  bool clone = false;
  bool constArr = false;  // an "array of const" argument that is not a literal nor an open array
  uint8_t kind = 0;       // how a direct call reads it: 1 integer, 2 float, 3 string, 0 any value
  int slot = -1;          // an integer argument that is this local plus add (set when the compile ends)
  int64_t add = 0;
};

struct CallExpr : Expr {
  Routine* r = nullptr;
  Expr* self = nullptr;  // object or class of a method call
  std::vector<Arg> args;
  bool isVirtual = false;
  bool isInherited = false;
  bool newObject = false;  // constructor called on the class: makes the object
  ClassInfo* ctorClass = nullptr;  // static class, when newObject
  int outerHops = -1;      // static link for nested routines: hops from the caller's frame
  // How the call runs, decided when the compile ends: through Invoke, or
  // directly (arguments by value) as a script routine, a native routine or
  // a method of a script class on an object that Self names as a variable.
  enum Path : uint8_t { General, Plain, Native, Method };
  Path path = General;
  void Eval(Frame& f, Value& out) override;
  int64_t EvalInt(Frame& f) override;
  double EvalFlt(Frame& f) override;
  bool EvalBool(Frame& f) override;
  QString EvalStr(Frame& f) override;
  void EvalVoid(Frame& f) override;
  void Prepare();
  // Runs a direct call and hands its frame (result slot included) to aUse
  // before the frame is released.
  template <bool kMethod, bool kIntArgs, class F>
  auto Direct(Frame& f, F&& aUse);
  template <class F>
  auto RunDirect(Frame& f, F&& aUse);
  bool intArgs = false;  // every argument is read as an integer
  // A plain call whose arguments are integer locals of the caller (plus or
  // minus a constant) of a routine with only numbers in its frame and no
  // enclosing routine: the commonest call of all takes the shortest path.
  bool fastInt = false;
  int64_t FastInt(Frame& f);
  void CallNative(Frame& f, Value& out);
  void CallGeneral(Frame& f, Value& out);
};
struct CallSpec {
  Routine* r = nullptr;
  Value* self = nullptr;
  const std::vector<Arg>* args = nullptr;
  int outerHops = -1;
  Pos pos;
  bool isVirtual = false;
  bool newObject = false;
  Value* pre = nullptr;  // arguments already evaluated (calls from the host)
  int preCount = 0;
};
void Invoke(Frame& caller, const CallSpec& c, Value& out);
// Sets up what direct calls of r need (see Routine::localKinds).
void PrepareRoutine(Routine* r);
// Set up how e and s run once the whole program is compiled.
void LinkExpr(Expr* e);
// After every call is linked: operands that call on the shortest path.
void LinkCalls(Expr* e);
void LinkStmt(Stmt* s);
// A variable, or a member or element of one: Ref gives its storage, and
// when it gives none it has evaluated nothing.
bool IsStorage(Expr* e);

struct ProcValueExpr : Expr {  // @Routine or a method pointer
  Routine* r = nullptr;
  Expr* self = nullptr;
  void Eval(Frame& f, Value& out) override {
    auto d = std::make_shared<ProcData>();
    d->r = r;
    if (self) self->Eval(f, d->self);
    out.Clear();
    out.k = VK::Proc;
    out.h = std::move(d);
  }
};
struct ProcCallExpr : Expr {  // call through a procedural value
  Expr* proc = nullptr;
  std::vector<Arg> args;
  void Eval(Frame& f, Value& out) override;
  int64_t EvalInt(Frame& f) override { Value v; Eval(f, v); return v.i; }
  double EvalFlt(Frame& f) override { Value v; Eval(f, v); return v.k == VK::Int ? (double)v.i : v.f; }
  bool EvalBool(Frame& f) override { Value v; Eval(f, v); return v.i != 0; }
  QString EvalStr(Frame& f) override { Value v; Eval(f, v); return std::move(v.s); }
};

// A built-in with direct access to its argument nodes.
struct BuiltinExpr : Expr {
  std::vector<Expr*> args;
  std::function<void(BuiltinExpr&, Frame&, Value&)> fn;
  void Eval(Frame& f, Value& out) override {
    fn(*this, f, out);
    if (out.k == VK::Str) f.ex->ChargeStr(out.s, &pos);
  }
  int64_t EvalInt(Frame& f) override { Value v; fn(*this, f, v); return v.k == VK::Float ? (int64_t)v.f : v.i; }
  double EvalFlt(Frame& f) override { Value v; fn(*this, f, v); return v.k == VK::Int ? (double)v.i : v.f; }
  bool EvalBool(Frame& f) override { Value v; fn(*this, f, v); return v.i != 0; }
  QString EvalStr(Frame& f) override {
    Value v;
    fn(*this, f, v);
    if (v.k == VK::Str) f.ex->ChargeStr(v.s, &pos);
    return ToStr(v);
  }
};
struct LengthExpr : Expr {
  Expr* e = nullptr;
  bool isStr = false;
  int64_t EvalInt(Frame& f) override {
    if (isStr) return e->EvalStr(f).size();
    Value* r = e->Ref(f);
    Value tmp;
    if (!r) { e->Eval(f, tmp); r = &tmp; }
    ArrayData* d = ArrOf(*r);
    return d ? (int64_t)d->v.size() : 0;
  }
};

struct IncExpr : Expr {  // Inc and Dec of an ordinal variable
  Expr* var = nullptr;
  Expr* step = nullptr;
  int localSlot = -1;  // the variable is this local of the frame
  bool isInc = true;
  bool constStep = false;  // step is a constant: delta
  int64_t delta = 1;
  void EvalVoid(Frame& f) override { Run(f); }
  void Eval(Frame& f, Value&) override { Run(f); }
  void Run(Frame& f) {
    int64_t d = constStep ? delta : step->EvalInt(f);
    if (localSlot >= 0) {
      Value& v = f.slots[localSlot];
      v.i = (int64_t)(isInc ? (uint64_t)v.i + (uint64_t)d : (uint64_t)v.i - (uint64_t)d);
      return;
    }
    Other(f, d);
  }
  void Other(Frame& f, int64_t d);
};

// Dynamic member access on a Variant (JSON values).
struct DynMemberExpr : Expr {
  Expr* e = nullptr;
  QString name;
  Expr* index = nullptr;
  void Eval(Frame& f, Value& out) override;
  Value* Ref(Frame& f) override;
  bool IsLValue() const override { return e->IsLValue(); }
};

// Statements -------------------------------------------------------------

struct ExprStmt : Stmt {
  Expr* e = nullptr;
  Flow Exec(Frame& f) override {
    e->EvalVoid(f);
    return Flow::Normal;
  }
};
struct IncLocalStmt : Stmt {  // Inc or Dec of an integer local by a constant
  int slot = 0;
  int64_t delta = 1;  // negative for Dec
  Flow Exec(Frame& f) override {
    Value& v = f.slots[slot];
    v.i = (int64_t)((uint64_t)v.i + (uint64_t)delta);
    return Flow::Normal;
  }
};
struct IncStmt : Stmt {  // Inc or Dec as a statement
  IncExpr* inc = nullptr;
  Flow Exec(Frame& f) override {
    inc->Run(f);
    return Flow::Normal;
  }
};
struct BlockStmt : Stmt {
  std::vector<Stmt*> list;
  Flow Exec(Frame& f) override;
};
struct AssignStmt : Stmt {
  enum Kind { AInt, AFlt, ABool, AStr, AAny, AClone, AAppend, ALocalInt } kind = AAny;
  Expr* lhs = nullptr;
  Expr* rhs = nullptr;
  int localSlot = -1;  // ALocalInt: the integer local of the frame
  // AClone, set when the compile ends: both sides are variables (or members
  // and elements of them) that are found without running any code, and
  // the record has only numbers, booleans and strings: it is copied field
  // by field from where it is.
  bool inPlace = false;
};
// One statement class per kind, so that running one takes no switch.
template <AssignStmt::Kind K>
struct AssignAs : AssignStmt {
  AssignAs() { kind = K; }
  Flow Exec(Frame& f) override;
};
struct StrCharAssignStmt : Stmt {
  Expr* str = nullptr;
  Expr* index = nullptr;
  Expr* rhs = nullptr;
  Flow Exec(Frame& f) override;
};
struct IfStmt : Stmt {
  Expr* cond = nullptr;
  Stmt *then = nullptr, *els = nullptr;
  Flow Exec(Frame& f) override {
    if (cond->EvalBool(f)) return then ? then->Exec(f) : Flow::Normal;
    return els ? els->Exec(f) : Flow::Normal;
  }
};
// An if whose condition compares an integer local with a constant, read in
// place.
template <Op O>
struct IfLocalConstStmt : IfStmt {
  int slot = 0;
  int64_t c = 0;
  Flow Exec(Frame& f) override {
    if (CmpInts<O>(f.slots[slot].i, c)) return then ? then->Exec(f) : Flow::Normal;
    return els ? els->Exec(f) : Flow::Normal;
  }
};
struct WhileStmt : Stmt {
  Expr* cond = nullptr;
  Stmt* body = nullptr;
  Flow Exec(Frame& f) override {
    while (cond->EvalBool(f)) {
      f.ex->Poll();
      if (!body) continue;
      Flow fl = body->Exec(f);
      if (fl == Flow::Break) break;
      if (fl == Flow::Exit) return fl;
    }
    return Flow::Normal;
  }
};
struct RepeatStmt : Stmt {
  Expr* cond = nullptr;
  Stmt* body = nullptr;
  Flow Exec(Frame& f) override {
    do {
      f.ex->Poll();
      if (body) {
        Flow fl = body->Exec(f);
        if (fl == Flow::Break) break;
        if (fl == Flow::Exit) return fl;
      }
    } while (!cond->EvalBool(f));
    return Flow::Normal;
  }
};
struct ForStmt : Stmt {
  Expr* var = nullptr;
  Expr *from = nullptr, *to = nullptr, *step = nullptr;
  bool down = false;
  Stmt* body = nullptr;
  BaseRef varRef;  // set when the compile ends
  Flow Exec(Frame& f) override;
};
struct ForInStmt : Stmt {
  enum Kind { FArr, FStr, FSet } kind = FArr;
  Expr* var = nullptr;
  Expr* coll = nullptr;
  Stmt* body = nullptr;
  int64_t setLow = 0, setHigh = 0;
  bool clone = false;
  Flow Exec(Frame& f) override;
};
struct CaseStmt : Stmt {
  struct Branch {
    std::vector<std::pair<Expr*, Expr*>> labels;
    Stmt* body = nullptr;
  };
  Expr* sel = nullptr;
  bool isStr = false;
  std::vector<Branch> branches;
  Stmt* els = nullptr;
  Flow Exec(Frame& f) override;
};
struct FlowStmt : Stmt {  // break, continue, exit
  Flow flow = Flow::Break;
  Expr* value = nullptr;  // Exit(value)
  Expr* result = nullptr;  // the Result slot
  Flow Exec(Frame& f) override {
    if (value) {
      Value v;
      value->Eval(f, v);
      *result->Ref(f) = std::move(v);
    }
    return flow;
  }
};
struct TryExceptStmt : Stmt {
  struct Handler {
    ClassInfo* cls = nullptr;
    int slot = -1;  // local slot of "on E: ..." (global slot when isGlobal)
    bool isGlobal = false;
    Stmt* body = nullptr;
  };
  Stmt* body = nullptr;
  std::vector<Handler> handlers;
  Stmt* els = nullptr;  // "else" of the handlers, or the whole except part
  bool hasOn = false;
  Flow Exec(Frame& f) override;
};
struct TryFinallyStmt : Stmt {
  Stmt* body = nullptr;
  Stmt* fin = nullptr;
  Flow Exec(Frame& f) override;
};
struct RaiseStmt : Stmt {
  Expr* e = nullptr;  // nullptr: re-raise the exception being handled
  Flow Exec(Frame& f) override;
};
struct PropWriteStmt : Stmt {  // obj.Prop := value through a setter
  Routine* setter = nullptr;
  Expr* self = nullptr;
  std::vector<Arg> args;  // index arguments, then the value
  bool isVirtual = false;
  Flow Exec(Frame& f) override;
};

}  // namespace xqvs
