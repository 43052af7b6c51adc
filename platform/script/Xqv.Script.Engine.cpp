// The public face of the engine: units, compile, executions, call info.
#include "Xqv.Script.Compiler.h"
#include "Xqv.Script.Nodes.h"
#include "Xqv.Parallel.h"

#include <algorithm>
#include <atomic>

namespace xqvs {
QString FormatValues(const QString& fmt, const std::vector<Value>& args);
}

using namespace xqvs;

QString TXqvScriptMessageInfo::ToString() const {
  QString k = kind == mkHint ? QStringLiteral("Hint") : kind == mkWarning ? QStringLiteral("Warning") : QStringLiteral("Error");
  if (line > 0) return QStringLiteral("%1: %2 [line: %3, column: %4]").arg(k, text).arg(line).arg(col);
  return QStringLiteral("%1: %2").arg(k, text);
}

// Object references --------------------------------------------------------------------------------

bool TXqvScriptObjectRef::IsNil() const { return !FObj || FObj->destroyed; }
// ClassName, InheritsFrom and Native test only whether there is an instance, so they still answer
// for an object the script has destroyed. IsNil is the one that looks at the destroyed flag, so
// ask it first where that matters.
QString TXqvScriptObjectRef::ClassName() const { return FObj ? FObj->cls->name : QString(); }
bool TXqvScriptObjectRef::InheritsFrom(const QString& aClassName) const {
  if (!FObj) return false;
  // The walk starts at the object's own class, so an object counts as inheriting from its own
  // class name. Names are compared without regard to case and the chain ends at the class without
  // a parent.
  for (ClassInfo* c = FObj->cls; c; c = c->parent)
    if (c->name.compare(aClassName, Qt::CaseInsensitive) == 0) return true;
  return false;
}
TXqvScriptNativeRef* TXqvScriptObjectRef::Native() const { return FObj ? &FObj->native : nullptr; }

// Call info -------------------------------------------------------------------------------------------

static Value& ArgAt(CallCtx& c, int i) {
  // Every read or write of an argument by index passes here, so a bad index becomes a
  // TXqvScriptError, which Guarded turns into a message, rather than a read past args. Arg follows
  // a reference, so for a var parameter the result is the caller's own storage.
  if (i < 0 || i >= c.argc) throw TXqvScriptError(QStringLiteral("Argument %1 out of range").arg(i));
  return c.Arg(i);
}
int TXqvScriptCallInfo::ArgCount() const { return FCtx.argc; }
int TXqvScriptCallInfo::ArgIndex(const QString& aName) const {
  // Searches the declared parameters of the routine, not the values passed. The -1 for an unknown
  // name can go straight into the As methods: ArgAt refuses it as out of range.
  for (int i = 0; i < (int)FCtx.r->sig.params.size(); ++i)
    if (FCtx.r->sig.params[i].name.compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
QString TXqvScriptCallInfo::AsString(int i) const { return ToStr(ArgAt(FCtx, i)); }
qint64 TXqvScriptCallInfo::AsInteger(int i) const { return ToInt(ArgAt(FCtx, i)); }
bool TXqvScriptCallInfo::AsBoolean(int i) const { return ToBool(ArgAt(FCtx, i)); }
double TXqvScriptCallInfo::AsFloat(int i) const { return ToFlt(ArgAt(FCtx, i)); }
QVariant TXqvScriptCallInfo::AsVariant(int i) const { return ToVariant(ArgAt(FCtx, i), FCtx.r->sig.params[i].type); }
QVariantList TXqvScriptCallInfo::AsArray(int i) const { return ToVariant(ArgAt(FCtx, i), FCtx.r->sig.params[i].type).toList(); }
TXqvScriptObjectRef TXqvScriptCallInfo::AsObject(int i) const {
  Value& v = ArgAt(FCtx, i);
  // A nil object is an Obj value without a heap block, so both the kind and h are tested before
  // the cast. Anything else, a number for example, gives an empty reference instead of an error.
  if (v.k != VK::Obj || !v.h) return {};
  return TXqvScriptObjectRef(std::static_pointer_cast<ObjectInst>(v.h));
}
// The arguments of a call from the host, converted to the routine's
// parameter types (missing ones take their defaults); a var parameter
// refers to its slot of refs.
static void HostArguments(Routine* r, const QVariantList& aArgs, ExecData* ex, std::vector<Value>& vals,
                          std::vector<Value>& refs) {
  const size_t n = r->sig.params.size();
  // Both vectors get their full size before the loop takes addresses into refs. Growing refs later
  // would move its elements and leave the Ref values in vals pointing at freed memory. For the
  // same reason the caller has to keep refs alive and unresized until the call has returned.
  vals.assign(n, Value());
  refs.assign(n, Value());
  for (size_t i = 0; i < n; ++i) {
    const Param& p = r->sig.params[i];
    // Arguments beyond those given are filled from the parameter's default value. This does not
    // check that a default exists, so both callers make sure of it before they come here.
    Value v = i < (size_t)aArgs.size() ? FromVariant(aArgs[i], p.type, ex) : p.def;
    if (p.isRef()) {
      refs[i] = std::move(v);
      vals[i].k = VK::Ref;
      vals[i].p = &refs[i];
    } else {
      vals[i] = std::move(v);
    }
  }
}

TXqvScriptProcRef TXqvScriptCallInfo::AsProc(int i) const {
  Value& v = ArgAt(FCtx, i);
  TXqvScriptProcRef r;
  // A value that is no procedure, or one that names no routine, gives an empty reference; calling
  // that raises "Procedural value is nil". A usable one also notes the execution and the place of
  // the current call, which Call needs for its check and for the position it reports.
  if (v.k != VK::Proc || !v.h || !static_cast<ProcData*>(v.h.get())->r) return r;
  r.FProc = v.h;
  r.FEx = FCtx.ex;
  r.FLine = FCtx.pos.line;
  r.FCol = FCtx.pos.col;
  r.FFile = FCtx.pos.file;
  return r;
}

QVariant TXqvScriptProcRef::Call(const QVariantList& aArgs) const {
  auto* d = static_cast<ProcData*>(static_cast<Heap*>(FProc.get()));
  if (!d || !d->r) throw TXqvScriptError(QStringLiteral("Procedural value is nil"));
  ExecData* ex = ExecData::Current();
  // The execution noted by AsProc must be the one running on this thread now. A reference kept by
  // the host after its run, or used from another thread, is refused here, before FEx is ever
  // followed.
  if (!ex || ex != FEx) throw TXqvScriptError(QStringLiteral("A procedural value was called outside its script run"));
  Routine* r = d->r;
  const size_t n = r->sig.params.size();
  // Too many arguments are an error, and so is a missing one without a default. For a routine (a,
  // b, c = 1), two or three arguments pass, one or four do not. HostArguments relies on this
  // having been checked.
  if ((size_t)aArgs.size() > n) throw TXqvScriptError(QStringLiteral("Too many arguments for \"%1\"").arg(r->name));
  for (size_t i = aArgs.size(); i < n; ++i)
    if (!r->sig.params[i].hasDefault) throw TXqvScriptError(QStringLiteral("Not enough arguments for \"%1\"").arg(r->name));
  std::vector<Value> vals, refs;
  HostArguments(r, aArgs, ex, vals, refs);
  // The routine and its Self stay alive for the call whatever it does with
  // the value it came from.
  std::shared_ptr<void> keep = FProc;
  // Self is copied because the call gets a pointer to it, and the script may change or drop the
  // method pointer while its routine runs. The copy shares ownership of the object, so it lives
  // until the call is over.
  Value self = d->self;
  // There is no enclosing script frame for a call from the host, so slots and outer are null; only
  // the execution is passed on.
  Frame f{nullptr, nullptr, ex};
  CallSpec c;
  c.r = r;
  c.self = r->isMethod ? &self : nullptr;
  c.pre = vals.data();
  c.preCount = (int)n;
  c.pos = Pos{FLine, FCol, FFile};
  // A routine with a place in the virtual method table is called as virtual, so an override in the
  // class of Self is honoured as in a call from the script.
  c.isVirtual = r->vmt >= 0;
  Value out;
  Invoke(f, c, out);
  if (!r->sig.result) return QVariant();
  return ToVariant(out, r->sig.result);
}

void TXqvScriptCallInfo::SetVar(int i, const QVariant& aValue) {
  Value& v = ArgAt(FCtx, i);
  // ArgAt has already followed the reference, so for a var parameter this assignment lands in the
  // caller's variable. The value is first converted to the parameter's declared type.
  v = FromVariant(aValue, FCtx.r->sig.params[i].type, FCtx.ex);
}
void TXqvScriptCallInfo::SetVarObject(int i, const TXqvScriptObjectRef& aObj) {
  Value& v = ArgAt(FCtx, i);
  // Clear comes first so that no string or heap block of the old value stays behind under the new
  // kind.
  v.Clear();
  v.k = VK::Obj;
  v.h = aObj.Inst();
}
TXqvScriptObjectRef TXqvScriptCallInfo::Self() const {
  if (!FCtx.self || FCtx.self->k != VK::Obj || !FCtx.self->h) return {};
  return TXqvScriptObjectRef(std::static_pointer_cast<ObjectInst>(FCtx.self->h));
}
TXqvScriptNativeRef* TXqvScriptCallInfo::Native() const {
  if (!FCtx.self || FCtx.self->k != VK::Obj || !FCtx.self->h) return nullptr;
  return &ObjOf(*FCtx.self)->native;
}
QString TXqvScriptCallInfo::SelfClassName() const {
  if (!FCtx.self) return {};
  if (FCtx.self->k == VK::Obj && FCtx.self->h) return ObjOf(*FCtx.self)->cls->name;
  // In a class method Self is a class, not an object, and p then holds the ClassInfo. Self and
  // Native answer with nothing in that case, while the class name is still known.
  if (FCtx.self->k == VK::Class && FCtx.self->p) return static_cast<ClassInfo*>(FCtx.self->p)->name;
  return {};
}
void TXqvScriptCallInfo::SetResult(const QVariant& aValue) { *FCtx.result = FromVariant(aValue, FCtx.r->sig.result, FCtx.ex); }
void TXqvScriptCallInfo::SetResultText(const QString& aText) {
  const Type* t = FCtx.r->sig.result;
  // Only a result declared as a string takes the short way. For any other type, or a procedure
  // without a result, SetResult does the conversion.
  if (!t || t->k != TK::Str) {
    SetResult(QVariant(aText));
    return;
  }
  // What FromVariant makes of the text as a variant.
  Value v;
  v.SetStr(aText);
  // The string is charged before it reaches the result, at two bytes per UTF-16 unit: "abc" counts
  // as 6. If the charge ends the script, the result still has its former value.
  if (FCtx.ex) FCtx.ex->ChargeStr(v.s);
  *FCtx.result = std::move(v);
}
// Records made in place ------------------------------------------------------------------------------

namespace {
Value& RecordField(void* aFields, Type* aType, int aField) {
  // The writer has no fields until SetResultRecords points it at a record, so null is refused as
  // well as an index outside the type. The test uses the type's field list, whose order is also
  // the order of the values in the record.
  if (!aFields || aField < 0 || (size_t)aField >= aType->fields.size())
    throw TXqvScriptError(QStringLiteral("Field %1 out of range").arg(aField));
  return static_cast<Value*>(aFields)[aField];
}

// A record type whose fields are all numbers, Booleans or strings: its
// records are made without the execution (no arrays to count, no variants
// to convert), so they can be made on any thread.
bool HasPlainFields(const Type* aType) {
  for (const FieldInfo& f : aType->fields) {
    if (!f.type) return false;
    switch (f.type->k) {
      case TK::Int: case TK::Float: case TK::Bool: case TK::Str: case TK::Enum: case TK::Set: break;
      default: return false;
    }
  }
  return true;
}

// The bytes a record's string fields were charged when set one by one.
int64_t StringBytesOf(const Value& aRecord, const Type* aType) {
  // Adds up what the string fields hold now, two bytes per unit. A record with "ab" and "xyz"
  // gives 4 + 6 = 10. Other field kinds add nothing.
  int64_t n = 0;
  const auto* r = static_cast<const RecordData*>(aRecord.h.get());
  for (size_t i = 0; i < aType->fields.size(); ++i)
    if (aType->fields[i].type->k == TK::Str) n += (int64_t)r->v[i].s.size() * 2;
  return n;
}
}  // namespace

int TXqvScriptRecordWriter::FieldCount() const { return (int)FType->fields.size(); }
const QString& TXqvScriptRecordWriter::FieldName(int aField) const {
  if (aField < 0 || (size_t)aField >= FType->fields.size())
    throw TXqvScriptError(QStringLiteral("Field %1 out of range").arg(aField));
  return FType->fields[(size_t)aField].name;
}
// Each setter takes the short way only where the field's type is the value's
// own; any other pairing goes through the same conversion as SetResult.
void TXqvScriptRecordWriter::SetString(int aField, const QString& aValue) {
  Value& v = RecordField(FFields, FType, aField);
  Type* t = FType->fields[(size_t)aField].type;
  if (t && t->k == TK::Str) {
    v.SetStr(aValue);
    // A writer made for a parallel part has no execution and charges nothing here;
    // SetResultRecords adds those bytes up afterwards.
    if (FEx) FEx->ChargeStr(v.s);
  } else {
    v = FromVariant(QVariant(aValue), t, FEx);
  }
}
void TXqvScriptRecordWriter::SetInteger(int aField, qint64 aValue) {
  Value& v = RecordField(FFields, FType, aField);
  Type* t = FType->fields[(size_t)aField].type;
  // Enums and sets are held as plain integers, so they share the short way with Int.
  if (t && (t->k == TK::Int || t->k == TK::Enum || t->k == TK::Set)) v.SetInt(aValue);
  else v = FromVariant(QVariant(aValue), t, FEx);
}
void TXqvScriptRecordWriter::SetBoolean(int aField, bool aValue) {
  Value& v = RecordField(FFields, FType, aField);
  Type* t = FType->fields[(size_t)aField].type;
  if (t && t->k == TK::Bool) v.SetBool(aValue);
  else v = FromVariant(QVariant(aValue), t, FEx);
}
void TXqvScriptRecordWriter::SetFloat(int aField, double aValue) {
  Value& v = RecordField(FFields, FType, aField);
  Type* t = FType->fields[(size_t)aField].type;
  if (t && t->k == TK::Float) v.SetFlt(aValue);
  else v = FromVariant(QVariant(aValue), t, FEx);
}
void TXqvScriptRecordWriter::SetVariant(int aField, const QVariant& aValue) {
  Value& v = RecordField(FFields, FType, aField);
  v = FromVariant(aValue, FType->fields[(size_t)aField].type, FEx);
}

bool TXqvScriptCallInfo::SetResultRecords(qsizetype aCount,
                                          const std::function<void(qsizetype, TXqvScriptRecordWriter&)>& aFill,
                                          bool aFillAnywhere) {
  Type* t = FCtx.r ? FCtx.r->sig.result : nullptr;
  // A false return means that nothing was filled and the result was left alone, so the host can
  // build the value another way. It happens for a procedure, a negative count, a type that is
  // neither a record nor a dynamic array of records, an array of const, and a single record with a
  // count other than 1.
  if (!t || aCount < 0) return false;
  const bool isArray = t->k == TK::DArray;
  Type* rt = isArray ? t->elem : t;
  if (!rt || rt->k != TK::Record || (isArray && t->constArr)) return false;
  if (!isArray && aCount != 1) return false;
  ExecData* ex = FCtx.ex;
  TXqvScriptRecordWriter w(rt, ex);
  if (!isArray) {
    Value v;
    InitValue(v, rt);
    // The writer points straight at the fields of the new record, so the setters write without a
    // copy. The record is complete before it is moved into the result.
    w.FFields = RecOf(v)->v.p;
    aFill(0, w);
    *FCtx.result = std::move(v);
    return true;
  }
  // as an array converted from a list: its length checked and charged first
  if (ex) {
    ex->CheckArr(aCount);
    ex->ChargeBytes((int64_t)aCount * (int64_t)sizeof(Value));
  }
  auto a = std::make_shared<ArrayData>();
  // All elements exist before the first is filled. The vector then never grows, so parts running
  // side by side can each write to their own range without moving the elements of another.
  a->v.resize((size_t)aCount);
  const auto fill = [&](qsizetype aFrom, qsizetype aTo, TXqvScriptRecordWriter& aWriter) {
    for (qsizetype i = aFrom; i < aTo; ++i) {
      Value& e = a->v[(size_t)i];
      InitValue(e, rt);
      aWriter.FFields = RecOf(e)->v.p;
      aFill(i, aWriter);
    }
  };
  // A list of tens of thousands of records (a large project's topics) is
  // made in parts side by side. The first record is made here first, as a
  // fill may set itself up on its first call; the parts' strings are charged
  // afterwards, as many bytes as one by one.
  constexpr qsizetype kPart = 4096;
  // Threads are used from 8193 records on, and only if the caller allows the fill to run anywhere
  // and the fields are plain. The execution's counters are ordinary integers without a lock, so a
  // record type that needs the execution has to be made on this thread.
  if (aFillAnywhere && aCount > 2 * kPart && HasPlainFields(rt) && XqvParallelThreads() > 1) {
    fill(0, 1, w);
    // Record 0 is done already, so the rest is divided, rounding up. For 10000 records, 9999
    // remain and (9999 + 4095) / 4096 gives 3 parts: 1 to 4096, 4097 to 8192, and 8193 to 9999.
    const int parts = int((aCount - 1 + kPart - 1) / kPart);
    std::vector<int64_t> charged((size_t)parts, 0);
    XqvParallelFor(parts, [&](int k) {
      const qsizetype from = 1 + (qsizetype)k * kPart, to = std::min(aCount, from + kPart);
      // Each part has its own writer, since FFields changes with every record, and no execution,
      // so its setters leave the shared counters alone. The byte count goes to the part's own
      // element of charged, which needs no lock.
      TXqvScriptRecordWriter own(rt, nullptr);
      fill(from, to, own);
      int64_t n = 0;
      for (qsizetype i = from; i < to; ++i) n += StringBytesOf(a->v[(size_t)i], rt);
      charged[(size_t)k] = n;
    });
    // Charging happens back on the calling thread, where ending the script over the memory budget
    // is possible. Record 0 is not in these sums: it was filled through w, which charges as it
    // goes.
    if (ex)
      for (const int64_t n : charged) ex->ChargeBytes(n);
  } else {
    fill(0, aCount, w);
  }
  // The result is replaced only now, so a fill that throws or a charge that ends the script leaves
  // it as it was.
  Value v;
  v.k = VK::Arr;
  v.h = std::move(a);
  *FCtx.result = std::move(v);
  return true;
}

void TXqvScriptCallInfo::SetResultObject(const TXqvScriptObjectRef& aObj) {
  FCtx.result->Clear();
  FCtx.result->k = VK::Obj;
  FCtx.result->h = aObj.Inst();
}
bool TXqvScriptCallInfo::HasClass(const QString& aClassName) const {
  return FCtx.ex->prog->classByName.count(aClassName.toLower()) > 0;
}
TXqvScriptObjectRef TXqvScriptCallInfo::CreateObject(const QString& aClassName, TXqvScriptNativeRef aNative) {
  // The table is keyed by lower-case names, hence toLower. An unknown class gives an empty
  // reference instead of an error; HasClass makes the same test without creating anything.
  auto it = FCtx.ex->prog->classByName.find(aClassName.toLower());
  if (it == FCtx.ex->prog->classByName.end()) return {};
  auto o = FCtx.ex->NewObject(it->second);
  o->native = std::move(aNative);
  return TXqvScriptObjectRef(o);
}
void TXqvScriptCallInfo::Print(const QString& aText) { FCtx.ex->Print(aText); }

// Declarations ----------------------------------------------------------------------------------------

TXqvScriptClassDecl& TXqvScriptClassDecl::Constructor(const QString& aName, const TXqvScriptParams& aParams,
                                                      TXqvScriptHandler aHandler) {
  ClassDecl::Member m;
  m.kind = ClassDecl::Member::Ctor;
  m.name = aName;
  m.params = aParams;
  m.handler = std::move(aHandler);
  FDecl->members.push_back(std::move(m));
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Destructor(TXqvScriptHandler aHandler, int aAttrs) {
  ClassDecl::Member m;
  m.kind = ClassDecl::Member::Dtor;
  m.name = QStringLiteral("Destroy");
  m.handler = std::move(aHandler);
  // The destructor has a fixed name and is marked as an override whatever the caller passes; the
  // caller's other attributes are kept.
  m.attrs = aAttrs | maOverride;
  FDecl->members.push_back(std::move(m));
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Method(const QString& aName, const TXqvScriptParams& aParams,
                                                 const QString& aResultType, TXqvScriptHandler aHandler, int aAttrs,
                                                 bool isOverloaded) {
  ClassDecl::Member m;
  m.kind = ClassDecl::Member::Method;
  m.name = aName;
  m.params = aParams;
  m.result = aResultType;
  m.handler = std::move(aHandler);
  m.attrs = aAttrs;
  m.overloaded = isOverloaded;
  FDecl->members.push_back(std::move(m));
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Deprecated(const QString& aMessage) {
  // Marks the constructor, destructor or method added last, so it has to follow that call.
  // Properties, operators and constants are kept in other lists and do not change which member is
  // meant. Without a member it does nothing.
  if (!FDecl->members.empty()) FDecl->members.back().deprecated = aMessage;
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Property(const QString& aName, const QString& aType, const QString& aRead,
                                                   const QString& aWrite, const TXqvScriptParams& aIndex, bool isDefault) {
  FDecl->props.push_back({aName, aType, aRead, aWrite, aIndex, isDefault});
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Operator(const QString& aToken, const QString& aOperandType,
                                                   const QString& aMethod) {
  FDecl->ops.push_back({aToken, aOperandType, aMethod});
  return *this;
}
TXqvScriptClassDecl& TXqvScriptClassDecl::Constant(const QString& aName, const QString& aType, const QVariant& aValue) {
  FDecl->consts.emplace_back(aName, aType, aValue);
  return *this;
}

QString TXqvScriptUnit::Name() const { return FDecl->name; }
void TXqvScriptUnit::SetImplicitUse(bool aValue) { FDecl->implicitUse = aValue; }
void TXqvScriptUnit::AddDependency(const QString& aUnitName) { FDecl->deps << aUnitName; }
static UnitDecl::Item& NewItem(UnitDecl* d, UnitDecl::Item::Kind k, const QString& name) {
  // The returned reference points into the items vector and is good only until the next item is
  // added. The Add methods therefore finish filling one item before another is made.
  UnitDecl::Item it;
  it.kind = k;
  it.name = name;
  d->items.push_back(std::move(it));
  return d->items.back();
}
void TXqvScriptUnit::AddTypeAlias(const QString& aName, const QString& aType) {
  NewItem(FDecl, UnitDecl::Item::Alias, aName).type = aType;
}
void TXqvScriptUnit::AddConstant(const QString& aName, const QString& aType, const QVariant& aValue) {
  auto& it = NewItem(FDecl, UnitDecl::Item::Const, aName);
  it.type = aType;
  it.value = aValue;
}
void TXqvScriptUnit::AddDynArray(const QString& aName, const QString& aElementType) {
  NewItem(FDecl, UnitDecl::Item::DynArray, aName).type = aElementType;
}
void TXqvScriptUnit::AddEnumeration(const QString& aName, const QList<std::pair<QString, qint64>>& aElements) {
  NewItem(FDecl, UnitDecl::Item::Enum, aName).enumItems = aElements;
}
void TXqvScriptUnit::AddRecord(const QString& aName, const QList<std::pair<QString, QString>>& aFields) {
  NewItem(FDecl, UnitDecl::Item::Record, aName).fields = aFields;
}
void TXqvScriptUnit::AddFunctionType(const QString& aName, const TXqvScriptParams& aParams, const QString& aResultType,
                                     bool isOfObject) {
  auto& it = NewItem(FDecl, UnitDecl::Item::FuncType, aName);
  it.params = aParams;
  it.type = aResultType;
  it.flag = isOfObject;
}
void TXqvScriptUnit::AddFunction(const QString& aName, const TXqvScriptParams& aParams, const QString& aResultType,
                                 TXqvScriptHandler aHandler, bool isOverloaded) {
  auto& it = NewItem(FDecl, UnitDecl::Item::Function, aName);
  it.params = aParams;
  it.type = aResultType;
  it.handler = std::move(aHandler);
  it.flag = isOverloaded;
}
TXqvScriptClassDecl TXqvScriptUnit::AddClass(const QString& aName, const QString& aAncestor) {
  auto cd = std::make_unique<ClassDecl>();
  cd->name = aName;
  cd->ancestor = aAncestor.isEmpty() ? QStringLiteral("TObject") : aAncestor;
  // The unit owns the declaration through a unique_ptr, so its address stays the same when the
  // list of classes grows. Both the item and the returned handle rely on that plain pointer.
  ClassDecl* raw = cd.get();
  FDecl->classes.push_back(std::move(cd));
  NewItem(FDecl, UnitDecl::Item::Class, aName).cls = raw;
  return TXqvScriptClassDecl(raw);
}
void TXqvScriptUnit::AddGlobalObject(const QString& aName, const QString& aClassName,
                                     std::function<TXqvScriptNativeRef()> aProvider) {
  auto& it = NewItem(FDecl, UnitDecl::Item::Global, aName);
  it.type = aClassName;
  // The provider is only stored here; declaring the object does not call it.
  it.provider = std::move(aProvider);
}
void TXqvScriptUnit::SetOnAfterInitUnitTable(std::function<void()> aHandler) { FDecl->afterInit = std::move(aHandler); }

// Engine ---------------------------------------------------------------------------------------------------

TXqvScriptEngine::TXqvScriptEngine() = default;
TXqvScriptEngine::~TXqvScriptEngine() = default;

TXqvScriptUnit TXqvScriptEngine::AddUnit(const QString& aName) {
  // Adding a unit whose name exists, in whatever case, returns the existing one, so declarations
  // for one unit can be made in several places. Units are held by unique_ptr, so handles given out
  // earlier stay good as the list grows.
  for (auto& u : FUnits)
    if (u->name.compare(aName, Qt::CaseInsensitive) == 0) return TXqvScriptUnit(u.get());
  auto u = std::make_unique<UnitDecl>();
  u->name = aName;
  FUnits.push_back(std::move(u));
  return TXqvScriptUnit(FUnits.back().get());
}
bool TXqvScriptEngine::HasUnit(const QString& aName) const {
  for (auto& u : FUnits)
    if (u->name.compare(aName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString TXqvScriptEngine::HtmlFilterToScript(const QString& aPage) {
  // Text becomes Print('...') with its line breaks kept as line breaks of
  // the script, so positions in the code parts stay those of the page.
  QString out;
  int i = 0;
  const int n = aPage.size();
  // Builds one Pascal string expression from a piece of text. Quotes are doubled, so it's becomes
  // 'it''s'. At a line feed the literal is closed, #10 is added and a real line break follows: a
  // and b on two lines become Print('a'#10, then +'b'); on the next line.
  auto emitText = [&](const QString& t) {
    if (t.isEmpty()) return;
    out += QStringLiteral("Print(");
    QString lit = QStringLiteral("'");
    bool any = false;
    for (QChar c : t) {
      if (c == u'\n') {
        lit += QStringLiteral("'#10");
        out += lit;
        out += QStringLiteral("\n+");
        lit = QStringLiteral("'");
        any = true;
        continue;
      }
      if (c == u'\r') {
        // A carriage return becomes #13 without a break in the script, since only the line feed
        // counts as one. A CR LF pair thus gives a single new line.
        lit += QStringLiteral("'#13'");
        continue;
      }
      if (c == u'\'') lit += QStringLiteral("''");
      else lit += c;
    }
    lit += QStringLiteral("'");
    out += lit;
    (void)any;
    out += QStringLiteral(");");
  };
  while (i < n) {
    int open = aPage.indexOf(QLatin1String("<%"), i);
    if (open < 0) {
      emitText(aPage.mid(i));
      break;
    }
    emitText(aPage.mid(i, open - i));
    int close = aPage.indexOf(QLatin1String("%>"), open + 2);
    // A code part that is never closed runs to the end of the page; i then passes n and the loop
    // ends.
    if (close < 0) close = n;
    bool eval = open + 2 < n && aPage[open + 2] == u'=';
    // Skips the two characters of the opening mark, or three with the equals sign. The page
    // a<%=x%>b becomes Print('a');Print(x);Print('b');
    QString code = aPage.mid(open + (eval ? 3 : 2), close - open - (eval ? 3 : 2));
    if (eval) out += QStringLiteral("Print(") + code + QStringLiteral(");");
    else out += code + QStringLiteral(";");
    i = close + 2;
  }
  return out;
}

std::shared_ptr<TXqvScriptProgram> TXqvScriptEngine::Compile(const QString& aSource, const QString& aScriptName,
                                                              const QString& aScriptPath) {
  std::shared_ptr<TXqvScriptProgram> prog(new TXqvScriptProgram());
  prog->FData = std::make_unique<ProgramData>();
  CompileInput in;
  in.source = FUseHtmlFilter ? HtmlFilterToScript(aSource) : aSource;
  in.scriptName = aScriptName.trimmed().isEmpty() ? QStringLiteral("script") : aScriptName;
  in.scriptPath = aScriptPath;
  in.units = &FUnits;
  in.limits = FLimits;
  // The limit applies to the text after the filter, which may be longer than the page. A source
  // over it is not compiled, but the caller still gets a program, never null: its error count of 1
  // makes HasFunction answer false and RunMain and CallFunction refuse.
  if (in.source.size() > FLimits.maxSourceLength) {
    TXqvScriptMessageInfo m;
    m.text = QStringLiteral("Script too large");
    prog->FData->messages.push_back(m);
    prog->FData->errors = 1;
    return prog;
  }
  CompileProgram(in, *prog->FData);
  return prog;
}

// Program and execution --------------------------------------------------------------------------------------

TXqvScriptProgram::TXqvScriptProgram() = default;
TXqvScriptProgram::~TXqvScriptProgram() = default;
const TXqvScriptMessageInfoList& TXqvScriptProgram::Messages() const { return FData->messages; }
int TXqvScriptProgram::ErrorCount() const { return FData->errors; }
bool TXqvScriptProgram::HasFunction(const QString& aName) const {
  return FData->errors == 0 && FData->functions.count(aName.toLower()) > 0;
}

std::unique_ptr<TXqvScriptExecution> TXqvScriptProgram::BeginExecution(std::function<void(const QString&)> aPrint,
                                                                        std::function<bool()> aIsCancelled) {
  std::unique_ptr<TXqvScriptExecution> e(new TXqvScriptExecution());
  e->FData = std::make_unique<ExecData>();
  ExecData& ex = *e->FData;
  // The execution has only a plain pointer to the program's data, so the program must outlive it.
  ex.prog = FData.get();
  ex.limits = FData->limits;
  ex.maxDepth = FData->limits.maxRecursionDepth;
  // memNextCheck begins at INT64_MAX, a value at which ChargeBytes never measures, so the budget
  // is started before the globals are made.
  ex.StartMemoryBudget();
  ex.print = std::move(aPrint);
  ex.isCancelled = std::move(aIsCancelled);
  ex.globals.resize(FData->globalTypes.size());
  ExecData* saved = ExecData::Current();
  // Elements are charged to the execution that is current on the thread, so this one has to be
  // current while its globals are made. The former one is put back afterwards, as a host call
  // inside another script may have started this execution.
  ExecData::Current() = &ex;
  try {
    for (size_t i = 0; i < ex.globals.size(); ++i) {
      // An initial value from the compile wins; an Empty entry, or none, means that the global
      // starts from what InitValue makes for its type.
      if (i < FData->globalInit.size() && FData->globalInit[i].k != VK::Empty) ex.globals[i] = FData->globalInit[i];
      else InitValue(ex.globals[i], FData->globalTypes[i]);
    }
  } catch (ScriptAbort& a) {
    // globals too large for the budget: the execution starts with an error
    ex.globals.assign(ex.globals.size(), Value());
    for (size_t i = 0; i < ex.globals.size(); ++i) InitValue(ex.globals[i], nullptr);
    TXqvScriptMessageInfo m;
    m.text = a.msg;
    ex.messages.push_back(m);
    ex.prog = FData.get();
    // The execution is still returned so that its message can be read, but with this flag RunMain
    // returns false and CallFunction throws that message.
    ex.startFailed = true;
  }
  ExecData::Current() = saved;
  return e;
}

TXqvScriptExecution::TXqvScriptExecution() = default;
TXqvScriptExecution::~TXqvScriptExecution() {
  if (!FData) return;
  // Objects that refer to each other would keep their shared counts above zero for good, so cycles
  // are broken before the rest is let go. All of it happens here, while ExecData is still whole,
  // because each object has a plain pointer back to it.
  FData->BreakCycles();
  FData->handling.clear();
  FData->globals.clear();
  FData->blocks.clear();
}
const TXqvScriptMessageInfoList& TXqvScriptExecution::Messages() const { return FData->messages; }
void TXqvScriptExecution::SetPrintParts(std::function<void(const QString*, qsizetype)> aPrintParts) {
  FData->printParts = std::move(aPrintParts);
}
int TXqvScriptExecution::ErrorCount() const {
  int n = 0;
  for (auto& m : FData->messages)
    if (m.kind == TXqvScriptMessageInfo::mkError) ++n;
  return n;
}

static TXqvScriptMessageInfo RunMessage(ExecData& ex, const QString& text, const Pos& pos, bool hasPos) {
  TXqvScriptMessageInfo m;
  m.kind = TXqvScriptMessageInfo::mkError;
  m.text = text;
  if (hasPos) {
    m.line = pos.line;
    m.col = pos.col;
    // The file index is checked against the program's list; an index outside it leaves the message
    // without a file name but keeps line and column.
    if (pos.file >= 0 && pos.file < ex.prog->files.size()) m.file = ex.prog->files[pos.file];
  }
  return m;
}

static QString ExceptionText(const Value& obj) {
  ObjectInst* o = ObjOf(obj);
  if (!o) return QStringLiteral("Exception");
  // The text is read straight from the field fmessage, in lower case as field names are stored, so
  // no script code runs here. A class without that field gives an empty text after its name, and a
  // nil object gives just "Exception".
  int fi = o->cls->FindField(QStringLiteral("fmessage"));
  QString msg = fi >= 0 && fi < (int)o->fields.size() ? o->fields[fi].s : QString();
  return QStringLiteral("%1: %2").arg(o->cls->name, msg);
}

// Runs f and turns every way a script can fail into a message; true when it
// ended normally.
template <class F>
static bool Guarded(ExecData& ex, F&& f, QString* err = nullptr) {
  // Makes ex current for the run and restores the former one on every way out, including an
  // exception. Runs can therefore nest, with one script's host function starting another execution
  // on the same thread.
  struct Current {
    ExecData* saved;
    explicit Current(ExecData* e) : saved(ExecData::Current()) { ExecData::Current() = e; }
    ~Current() { ExecData::Current() = saved; }
  } current(&ex);
  auto fail = [&](const QString& text, const Pos& pos, bool hasPos) {
    ex.messages.push_back(RunMessage(ex, text, pos, hasPos));
    if (err) *err = ex.messages.back().ToString();
    return false;
  };
  try {
    f();
    return true;
  } catch (ScriptRaise& e) {
    return fail(ExceptionText(e.obj), e.pos, e.hasPos);
  } catch (RtError& e) {
    // The class name is left out for a plain Exception and put before the text for any other
    // class, as in "EName: text".
    return fail(e.className == u"Exception" ? e.msg : QStringLiteral("%1: %2").arg(e.className, e.msg), e.pos, e.hasPos);
  } catch (ScriptAbort& e) {
    return fail(e.msg, e.pos, e.hasPos);
  } catch (TXqvScriptError& e) {
    // Errors thrown by host functions carry no script position, so none is reported. The order of
    // the handlers matters below: bad_alloc derives from std::exception and has to be caught
    // before it.
    return fail(e.Message(), Pos{}, false);
  } catch (std::bad_alloc&) {
    return fail(QStringLiteral("Out of memory"), Pos{}, false);
  } catch (std::exception& e) {
    return fail(QString::fromUtf8(e.what()), Pos{}, false);
  }
}

bool TXqvScriptExecution::RunMain() {
  ExecData& ex = *FData;
  // No message is added here, since BeginExecution has already recorded why the start failed.
  if (ex.startFailed) return false;
  if (ex.prog->errors > 0) {
    ex.messages.push_back(RunMessage(ex, QStringLiteral("The program has compile errors"), Pos{}, false));
    return false;
  }
  bool ok = Guarded(ex, [&] {
    Frame f{nullptr, nullptr, &ex};
    // The blocks run in their stored order, units first and the main body last. An exception skips
    // the remaining ones; the Flow returned by Exec is ignored, so an Exit in one block does not
    // stop the next.
    for (Stmt* s : ex.prog->initBlocks) s->Exec(f);
  });
  // The finalizations have a guard of their own, so they run even when the initialization or main
  // body failed. Each guard can add its own message, and success needs both to end normally.
  bool okFin = Guarded(ex, [&] {
    Frame f{nullptr, nullptr, &ex};
    for (Stmt* s : ex.prog->finalBlocks) s->Exec(f);
  });
  return ok && okFin;
}

QVariant TXqvScriptExecution::CallFunction(const QString& aName, const QVariantList& aArgs) {
  ExecData& ex = *FData;
  if (ex.startFailed) throw TXqvScriptError(ex.messages.isEmpty() ? QString() : ex.messages.first().text);
  if (ex.prog->errors > 0) throw TXqvScriptError(QStringLiteral("The program has compile errors"));
  auto it = ex.prog->functions.find(aName.toLower());
  if (it == ex.prog->functions.end() || it->second.empty())
    throw TXqvScriptError(QStringLiteral("Function \"%1\" not found").arg(aName));
  // Takes the first overload in the list that has room for the arguments and defaults for the
  // rest; their types play no part. With F(a) and F(a, b), two arguments select the second. With
  // F(a) and F(a, b = 0), one argument fits both and the earlier one wins.
  Routine* r = nullptr;
  for (Routine* c : it->second)
    if (c->sig.params.size() >= (size_t)aArgs.size()) {
      bool ok = true;
      for (size_t i = aArgs.size(); i < c->sig.params.size(); ++i) ok = ok && c->sig.params[i].hasDefault;
      if (ok) { r = c; break; }
    }
  if (!r) throw TXqvScriptError(QStringLiteral("Wrong number of arguments for \"%1\"").arg(aName));
  std::vector<Value> vals, refs;
  HostArguments(r, aArgs, &ex, vals, refs);
  Value out;
  QString err;
  bool ok = Guarded(ex, [&] {
    Frame f{nullptr, nullptr, &ex};
    CallSpec c;
    c.r = r;
    c.pre = vals.data();
    c.preCount = (int)vals.size();
    // No script line makes this call, so the routine's own position stands in as the place of the
    // call.
    c.pos = r->pos;
    Invoke(f, c, out);
  }, &err);
  // The failure is already in the execution's messages; it is also thrown, in the text form of
  // ToString, so that the host cannot take it for an empty result.
  if (!ok) throw TXqvScriptError(err);
  if (!r->sig.result) return QVariant();
  return ToVariant(out, r->sig.result);
}

namespace {
std::atomic<qint64>& DefaultMemoryBudget() {
  // The default is 1 GiB, 1073741824 bytes. As a static inside the function it is set up on first
  // use, so code running before main can call the two functions below as well.
  static std::atomic<qint64> budget{qint64(1024) * 1024 * 1024};
  return budget;
}
}  // namespace

// Relaxed order is enough for a single number on which no other data depends: a reader on another
// thread sees either the old or the new budget, never a mixture.
qint64 XqvScriptDefaultMemoryBudget() { return DefaultMemoryBudget().load(std::memory_order_relaxed); }
void XqvScriptSetDefaultMemoryBudget(qint64 aBytes) { DefaultMemoryBudget().store(aBytes, std::memory_order_relaxed); }
