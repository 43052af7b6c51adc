/*
 * Compiles script text straight into executable nodes in one pass over the tokens: there is no
 * separate syntax tree or type-checking stage, so a name must be declared before the point that
 * uses it. CompileProgram drives a Compiler, which first fills a system scope and replays the
 * host's units, then tokenizes and parses the program, and hands the finished nodes to the link
 * passes if no error was found. Types, routines, expressions and statements are owned by
 * ProgramData, while symbols and scopes belong to the Compiler and end with it. A designator stays
 * a pending node (routine, property, type, unit, built-in or bracket list) until its use shows
 * whether it is read, assigned, called or converted; Final, Coerce and MakeAssign settle that.
 */
#include "Xqv.Script.Compiler.h"

#include "Xqv.Script.Lexer.h"
#include "Xqv.Script.Nodes.h"
#include "Xqv.TextDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace xqvs {
namespace {

// Thrown by Err after the message has been stored, so it carries no text and the handler in
// CompileProgram has nothing to add.
struct CompileAbort {};

// Announced early because a Sym may point to the scope of a unit, while a Scope maps names to Sym
// pointers.
struct Scope;

// One named thing in a scope; k tells which of the other fields count. A Var uses type, slot,
// level and isRef, a Const type and val, a TypeS type, Routines its group, a Unit its unit and an
// Intrinsic its number. The Compiler's syms list owns the symbols; scopes hold bare pointers to
// them.
struct Sym {
  enum K { Var, Const, TypeS, Routines, Unit, Intrinsic } k = Var;
  QString name;
  Type* type = nullptr;
  // Index into the program's globalTypes when level is 0, otherwise into the slotTypes of the
  // routine that declares the variable.
  int slot = 0;
  int level = 0;  // 0: global
  // Set for a parameter passed by reference. VarExpr then builds a node that goes through the
  // reference instead of reading the slot as the value itself.
  bool isRef = false;
  bool readOnly = false;
  Value val;
  // Overloads under one name. When a routine name is declared again in the same scope, Declare
  // appends to the group of the first symbol, and the scope keeps mapping to that one.
  std::vector<Routine*> group;
  int intrinsic = 0;
  Pos pos;
  // Raised each time a node for the symbol is built. Initialisers take their own mention back with
  // --uses, so a variable that is given a value and not touched again still counts as unused.
  int uses = 0;
  // Switched on by AddVar for variables inside routines and off again for handler variables and
  // computed constants. Parameters and Result are built without AddVar, so they get no "never
  // used" hint.
  bool hintUnused = false;
  Scope* unit = nullptr;
};

// A table of names with lower-case keys. Blocks, loops and routines link outward through parent; a
// unit's scope is marked isUnit, which is where the outward walk of Lookup stops and the used
// units take over.
struct Scope {
  std::unordered_map<QString, Sym*> map;
  // Native routines not declared yet, by lower-case name, in their order of
  // declaration: they are declared when their name is first looked up (or
  // declared again) in this scope.
  std::unordered_map<QString, std::vector<const UnitDecl::Item*>> lazy;
  // Null for the scope of a unit and for the system scope: what they can see beyond themselves
  // comes from uses and from the final step of Lookup.
  Scope* parent = nullptr;
  bool isUnit = false;
  // Searched from the last entry to the first. With "uses A, B", a name declared in both is taken
  // from B, and a unit named in a uses clause comes before the implicit ones, which are entered
  // first.
  std::vector<Scope*> uses;
  QString unitName;
};

// Built-ins that must work on their argument nodes instead of on finished values: Inc needs the
// variable itself, Low accepts a type name. Numbers below 100 are plain names that Setup puts in
// the system scope; those from 100 on are array members, for which Member creates the reference
// with the array in self. MakeIntrinsic treats pairs such as iLength and iArrLength in one case.
enum Intr {
  iLength = 1, iSetLength, iLow, iHigh, iInc, iDec, iOrd, iChr, iAssigned, iPrint, iPrintLn, iInclude, iExclude,
  iSucc, iPred, iDefault,
  iArrAdd = 100, iArrDelete, iArrInsert, iArrIndexOf, iArrClear, iArrSetLength, iArrHigh, iArrLow, iArrLength,
  iArrContains, iArrPop, iArrCopy
};

// Pending pieces of a designator, resolved by their use.
struct RoutineRefExpr : Expr {
  // The candidates. Which of them is meant is decided by the arguments in MakeCall, or by the
  // signature of a procedural target type in Coerce.
  std::vector<Routine*> group;
  // The object or class the routine was reached through. It is null for a bare name; if the chosen
  // routine turns out to be a method, MakeCall supplies Self.
  Expr* self = nullptr;
  // Makes CallRoutine bypass the virtual method table. Without it an override that calls its
  // ancestor's version would be dispatched back to itself.
  bool inherited = false;
  bool viaClass = false;  // TFoo.Method: Self is the class
  ClassInfo* cls = nullptr;
  QString name;
};
// A type name in the place of an expression. Followed by "(" it is a cast, followed by "." it
// gives an enumeration element, a class method or a class constant, and Low and High take it as it
// is. Used as a plain value, a class becomes a class reference and other types are an error.
struct TypeRefExpr : Expr {
  Type* t = nullptr;
};
// A unit name waiting for its dot. The name after the dot is looked up in that unit's own scope
// alone, so what the unit itself uses is not reachable through it.
struct UnitRefExpr : Expr {
  Scope* unit = nullptr;
};
struct IntrinsicRefExpr : Expr {
  int id = 0;
  Expr* self = nullptr;  // the array of an array method
  QString name;
};
// A property of which it is not known yet whether it is read or written. PropRead makes it a field
// access or a getter call, MakeAssign a field assignment or a setter call; the self node is taken
// over as it is by either.
struct PropRefExpr : Expr {
  const PropInfo* prop = nullptr;
  Expr* self = nullptr;
  // Stays empty until "[...]" follows. PropRead and MakeAssign compare its length with the
  // declared index parameters, so an indexed property without its index is reported there.
  std::vector<Expr*> index;
};
// A list "[a, b..c]" whose meaning depends on its target: a set, an array, or the choices of an
// "in" test. In each pair the second pointer is null for a single element and the upper bound for
// a range.
struct BracketExpr : Expr {
  std::vector<std::pair<Expr*, Expr*>> items;
};
// The value nil for class-like targets. Coerce gives dynamic arrays and procedural types other
// nodes, since their empty values have another form.
struct NilExpr : Expr {
  void Eval(Frame&, Value& out) override {
    out.Clear();
    out.k = VK::Obj;
  }
  // Lets nil serve where a constant is demanded, for example as the default value of a class
  // parameter.
  bool IsConst() const override { return true; }
};

// What is known about the routine whose body is being parsed. It lives on the stack of
// ParseRoutineBody, with outer leading to the enclosing routine; at unit level ctx is null, which
// makes AddVar create globals.
struct Ctx {
  Routine* r = nullptr;
  // 1 for a unit-level routine or a method, one more for each nesting. The difference between two
  // levels is the number of frames to climb at run time.
  int level = 0;
  ClassInfo* cls = nullptr;  // class of the enclosing method
  int selfLevel = 0;         // level of the method whose slot 0 is Self
  bool classMethod = false;
  Ctx* outer = nullptr;
  Scope* scope = nullptr;
  // Variables that AddVar placed in this routine, in order of declaration, kept for HintUnused.
  std::vector<Sym*> locals;
};

// An instance serves one compilation. An error leaves toks, scope, ctx and the other
// saved-and-restored members as they were at that moment, so nothing may go on parsing with the
// object after a CompileAbort.
class Compiler {
 public:
  Compiler(const CompileInput& in, ProgramData& pd) : in(in), pd(pd) {}

  const CompileInput& in;
  ProgramData& pd;
  // The token list being parsed. Units, native headings and types written as text swap in a list
  // of their own, set p to 0 and put both back afterwards. Cur reads toks[p] unchecked, so the
  // closing Eof token must not be stepped over.
  std::vector<Token> toks;
  size_t p = 0;
  // The pointers keep the symbols at fixed addresses while the list grows; scope maps and type
  // lookups hold bare pointers to them.
  std::vector<std::unique_ptr<Sym>> syms;
  std::vector<std::unique_ptr<Scope>> scopes;
  Scope* sys = nullptr;
  Scope* scope = nullptr;
  Scope* unitScope = nullptr;  // the unit (or program) being compiled
  Ctx* ctx = nullptr;
  // Number of loops around the current statement; Break and Continue are refused at 0.
  // ParseRoutineBody saves it and starts from 0, so a loop outside a routine does not count inside
  // it.
  int loopDepth = 0;
  // Depth of the node tree, limited to 1000, counting operator and member chains as well. The next
  // member counts just the parser's own recursion, limited to 160.
  int nesting = 0;
  int recursion = 0;
  // Assignments made from the initialisers of var sections and from computed constants. They must
  // run before the statements that follow: a routine puts them in front of its body, a unit in
  // front of its initialization part, the main program appends them where the section stands.
  // Routine bodies and units swap the list out, so that these do not mix.
  std::vector<Stmt*> pendingInit;
  QHash<QString, Scope*> scriptUnits;
  // Lower-case names of script units whose compilation has begun and not ended. Meeting one of
  // them again means that units use each other in a circle.
  QStringList unitsInProgress;
  // Execution data for evaluating constants during compilation. Setup gives it the program and the
  // script's limits, so folding works under the same limits as a run.
  std::unique_ptr<ExecData> dummyEx;
  std::vector<std::pair<Scope*, const UnitDecl*>> nativeUnits;
  // Kept in step with pd.files, which holds the bare file names for messages: a file added to one
  // list must be added to the other, as one index serves both.
  QStringList filePaths;  // file index -> full path (empty for strings)
  bool inInterface = false;  // headings of a unit's interface are forward declarations

  // Built-in types that Setup creates once. tMarker, whose kind is Void, sits on pending
  // designators until they are resolved; tConstArr is the one type behind "array of const".
  Type *tInt = nullptr, *tFlt = nullptr, *tBool = nullptr, *tStr = nullptr, *tVar = nullptr, *tNil = nullptr,
       *tMarker = nullptr, *tConstArr = nullptr, *tObject = nullptr;

  // Messages ---------------------------------------------------------------
  void Msg(TXqvScriptMessageInfo::TKind k, const Pos& pos, const QString& text) {
    TXqvScriptMessageInfo m;
    m.kind = k;
    m.text = text;
    m.line = pos.line;
    m.col = pos.col;
    // An index outside the list gives an empty file name instead of a failed access.
    m.file = pos.file >= 0 && pos.file < pd.files.size() ? pd.files[pos.file] : QString();
    pd.messages.push_back(m);
    // CompileProgram goes by this count alone when it decides whether to link the program; hints
    // and warnings leave it unchanged.
    if (k == TXqvScriptMessageInfo::mkError) ++pd.errors;
  }
  // Does not return, which is why many functions below end with a call to it and no return
  // statement. The first error ends the compilation, so there is no recovery and no second error
  // from the parser.
  [[noreturn]] void Err(const Pos& pos, const QString& text) {
    Msg(TXqvScriptMessageInfo::mkError, pos, text);
    throw CompileAbort{};
  }
  [[noreturn]] void Err(const QString& text) { Err(Cur().pos, text); }

  // Tokens -------------------------------------------------------------------
  const Token& Cur() const { return toks[p]; }
  // Looking past the end gives the last token again: with 5 tokens and p at 3, Peek(4) reads index
  // 4 instead of 7. Tests that look several tokens ahead therefore need no check of their own.
  const Token& Peek(int k = 1) const { return toks[std::min(p + k, toks.size() - 1)]; }
  bool IsKw(const char* w) const { return Cur().kind == Tk::Kw && Cur().lower == QLatin1String(w); }
  bool IsSym(const char* w) const { return Cur().kind == Tk::Sym && Cur().text == QLatin1String(w); }
  // For words that have a meaning in certain places alone, such as "forward", "read", "default" or
  // "step". They are tested as identifiers here, so a script can still use them as ordinary names
  // elsewhere.
  bool IsId(const char* w) const { return Cur().kind == Tk::Ident && Cur().lower == QLatin1String(w); }
  bool AcceptKw(const char* w) {
    if (IsKw(w)) { ++p; return true; }
    return false;
  }
  bool AcceptSym(const char* w) {
    if (IsSym(w)) { ++p; return true; }
    return false;
  }
  bool AcceptId(const char* w) {
    if (IsId(w)) { ++p; return true; }
    return false;
  }
  QString Describe(const Token& t) const {
    switch (t.kind) {
      case Tk::Eof: return QStringLiteral("end of file");
      case Tk::Str: return QStringLiteral("string");
      case Tk::Int: case Tk::Float: return QStringLiteral("number");
      default: return QStringLiteral("\"%1\"").arg(t.text);
    }
  }
  void ExpectKw(const char* w) {
    if (!AcceptKw(w)) Err(QStringLiteral("\"%1\" expected, found %2").arg(QLatin1String(w), Describe(Cur())));
  }
  void ExpectSym(const char* w) {
    if (!AcceptSym(w)) Err(QStringLiteral("\"%1\" expected, found %2").arg(QLatin1String(w), Describe(Cur())));
  }
  // Returns the spelling from the source. Callers lower it for lookups and keep the original for
  // messages and declarations.
  QString ExpectIdent() {
    if (Cur().kind != Tk::Ident) Err(QStringLiteral("Identifier expected, found %1").arg(Describe(Cur())));
    return toks[p++].text;
  }

  // Allocation ------------------------------------------------------------------
  template <class T>
  T* NewE(const Pos& pos, Type* t) {
    // The node goes to pd at once and stays there until the program ends. Parse functions may
    // therefore share nodes, replace them or drop them without any cleanup; the link passes still
    // meet a dropped node in the list.
    auto e = std::make_unique<T>();
    e->pos = pos;
    e->type = t;
    T* r = e.get();
    pd.exprs.push_back(std::move(e));
    return r;
  }
  // Same ownership as for expressions: the statement is registered at once, and LinkStmt visits it
  // later even if a rewrite such as FuseIf has replaced it.
  template <class T>
  T* NewS(const Pos& pos) {
    auto s = std::make_unique<T>();
    s->pos = pos;
    T* r = s.get();
    pd.stmts.push_back(std::move(s));
    return r;
  }
  // Makes a distinct type on each call. Anonymous arrays, sets and procedural types written in two
  // places are still compatible, because SameType compares their structure.
  Type* NewT(TK k, const QString& name = {}) {
    auto t = std::make_unique<Type>();
    t->k = k;
    t->name = name;
    Type* r = t.get();
    pd.types.push_back(std::move(t));
    return r;
  }
  // A new symbol is not visible yet. Declare, or a direct entry in a scope's map, makes it so.
  Sym* NewSym(Sym::K k, const QString& name, const Pos& pos) {
    auto s = std::make_unique<Sym>();
    s->k = k;
    s->name = name;
    s->pos = pos;
    Sym* r = s.get();
    syms.push_back(std::move(s));
    return r;
  }
  // Leaves the current scope alone: the caller sets it and must put the former one back.
  Scope* NewScope(Scope* parent) {
    auto s = std::make_unique<Scope>();
    s->parent = parent;
    Scope* r = s.get();
    scopes.push_back(std::move(s));
    return r;
  }
  Routine* NewRoutine(const QString& name, const Pos& pos) {
    auto r = std::make_unique<Routine>();
    r->name = name;
    r->pos = pos;
    Routine* x = r.get();
    pd.routines.push_back(std::move(r));
    return x;
  }

  // Scopes --------------------------------------------------------------------------
  void Declare(Sym* s, const Pos& pos) {
    typeMemo.clear();
    QString key = LowerName(s->name);
    // Native routines waiting under this name are declared first, so that a script routine joins
    // them as an overload, or a variable collides with them, just as if they had been declared
    // from the start.
    if (!scope->lazy.empty()) DeclareLazy(scope, key);
    auto it = scope->map.find(key);
    if (it != scope->map.end()) {
      Sym* old = it->second;
      // Two routine symbols merge, and the newer symbol does not enter the map. Signatures are not
      // compared here: ParseRoutine looks for duplicates before it calls, as afterwards both would
      // be in one group.
      if (old->k == Sym::Routines && s->k == Sym::Routines) {
        for (Routine* r : s->group) old->group.push_back(r);
        return;
      }
      Err(pos, QStringLiteral("There is already a declaration of \"%1\"").arg(s->name));
    }
    scope->map[key] = s;
  }
  // Looks in this one scope, without its parents or used units, and declares waiting native
  // routines of that name on the way. The second find is needed because DeclareLazy works by
  // changing the map. The key must be lower case already.
  Sym* FindIn(Scope* sc, const QString& key) {
    auto it = sc->map.find(key);
    if (it != sc->map.end()) return it->second;
    if (sc->lazy.empty() || !DeclareLazy(sc, key)) return nullptr;
    it = sc->map.find(key);
    return it == sc->map.end() ? nullptr : it->second;
  }
  // Declares the native routines of that name that wait in the scope; false
  // when none waits.
  bool DeclareLazy(Scope* sc, const QString& key);
  // Walks the scopes of routines and the unit, then its used units, then
  // the system unit.
  Sym* Lookup(const QString& name, bool localsOnly = false) {
    QString key = LowerName(name);
    Scope* sc = scope;
    for (; sc; sc = sc->parent) {
      if (Sym* s = FindIn(sc, key)) return s;
      // Leaves sc on the unit's scope, from which the second loop reads the used units. If the
      // chain ended without reaching a unit, sc is null and that loop does not run.
      if (sc->isUnit) break;
    }
    if (localsOnly) return nullptr;
    for (; sc; sc = sc->parent) {
      for (auto it = sc->uses.rbegin(); it != sc->uses.rend(); ++it)
        if (Sym* s = FindIn(*it, key)) return s;
      if (sc->parent) {
        if (Sym* s = FindIn(sc->parent, key)) return s;
      }
    }
    // Asked last, so a program may give a name such as Length its own meaning.
    if (Sym* s = FindIn(sys, key)) return s;
    return nullptr;
  }
  // Stops short of the unit's scope and so finds just what was declared inside routines and
  // blocks. Identifier asks this first, which makes a local hide a class member of the same name,
  // and a class member hide a global.
  Sym* LookupLocal(const QString& name) {
    QString key = LowerName(name);
    for (Scope* sc = scope; sc && !sc->isUnit; sc = sc->parent)
      if (Sym* s = FindIn(sc, key)) return s;
    return nullptr;
  }

  // Types -----------------------------------------------------------------------------
  static bool IsOrdinal(const Type* t) { return t->k == TK::Int || t->k == TK::Enum || t->k == TK::Bool; }
  static bool IsNumeric(const Type* t) { return t->k == TK::Int || t->k == TK::Float; }
  static bool IsArray(const Type* t) { return t->k == TK::SArray || t->k == TK::DArray; }
  // Compares built-in types by kind and arrays, sets and procedural types by structure.
  // Enumerations, records and classes fall to the default branch and match by identity alone, so
  // two records with equal fields are different types.
  bool SameType(Type* a, Type* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->k != b->k) return false;
    switch (a->k) {
      case TK::Int: case TK::Float: case TK::Bool: case TK::Str: case TK::Variant: return true;
      // An "array of const" counts as the same type as a dynamic array with whatever elements, in
      // both directions.
      case TK::DArray: return SameType(a->elem, b->elem) || a->constArr || b->constArr;
      // The bounds belong to the type: array [0..2] and array [1..3] differ although both hold
      // three elements.
      case TK::SArray: return a->low == b->low && a->high == b->high && SameType(a->elem, b->elem);
      case TK::Set: return SameType(a->elem, b->elem);
      case TK::Proc: return SameSig(a->sig, b->sig);
      default: return false;
    }
  }
  // Compares the number of parameters, their types, whether each is passed by reference, and the
  // result. Names and default values play no part, so declarations that differ in these alone
  // count as equal.
  bool SameSig(const Signature& a, const Signature& b) {
    if (a.params.size() != b.params.size()) return false;
    if ((a.result == nullptr) != (b.result == nullptr)) return false;
    if (a.result && !SameType(a.result, b.result)) return false;
    for (size_t i = 0; i < a.params.size(); ++i)
      if (!SameType(a.params[i].type, b.params[i].type) || a.params[i].isRef() != b.params[i].isRef()) return false;
    return true;
  }
  QString TypeName(Type* t) {
    if (!t) return QStringLiteral("void");
    if (!t->name.isEmpty()) return t->name;
    switch (t->k) {
      case TK::DArray: return t->constArr ? QStringLiteral("array of const") : QStringLiteral("array of ") + TypeName(t->elem);
      case TK::SArray: return QStringLiteral("array [%1..%2] of %3").arg(t->low).arg(t->high).arg(TypeName(t->elem));
      case TK::Set: return QStringLiteral("set of ") + TypeName(t->elem);
      case TK::Proc: return t->sig.result ? QStringLiteral("function") : QStringLiteral("procedure");
      case TK::Nil: return QStringLiteral("nil");
      default: return QStringLiteral("?");
    }
  }

  // A new type receives forName as its name, which messages then show; a reference to an existing
  // type leaves that type's own name alone.
  Type* ParseType(const QString& forName = {});
  Type* ParseTypeInner(const QString& forName) {
    Pos pos = Cur().pos;
    if (AcceptKw("array")) {
      if (AcceptSym("[")) {
        std::vector<std::pair<int64_t, int64_t>> dims;
        do {
          auto [lo, hi, et] = ParseRange();
          (void)et;
          if (hi < lo) Err(pos, QStringLiteral("Lower bound is greater than upper bound"));
          // The limit holds for each dimension by itself. As hi - lo is one less than the length,
          // a limit of 100 lets 0..99 through and refuses 0..100.
          if (hi - lo >= in.limits.maxArrayLength) Err(pos, QStringLiteral("Array too large"));
          dims.push_back({lo, hi});
        } while (AcceptSym(","));
        ExpectSym("]");
        ExpectKw("of");
        Type* el = ParseType();
        // Runs from the last dimension to the first, wrapping the element type each time: array
        // [0..1, 0..2] of Integer becomes an array of 2 whose elements are arrays of 3. The
        // outermost one receives the declared name.
        for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
          Type* t = NewT(TK::SArray);
          t->low = it->first;
          t->high = it->second;
          t->elem = el;
          el = t;
        }
        if (!forName.isEmpty()) el->name = forName;
        return el;
      }
      ExpectKw("of");
      if (AcceptKw("const")) return tConstArr;
      Type* t = NewT(TK::DArray, forName);
      t->elem = ParseType();
      return t;
    }
    if (AcceptKw("set")) {
      ExpectKw("of");
      Type* el = ParseType();
      // A set is one 64-bit integer with a bit per element, counted from the enumeration's lowest
      // value. Values from 0 to 63 fit, 0 to 64 do not; what counts is the span, not the number of
      // elements.
      if (el->k != TK::Enum || el->high - el->low >= 64) Err(pos, QStringLiteral("Sets are of enumerations of at most 64 elements"));
      Type* t = NewT(TK::Set, forName);
      t->elem = el;
      return t;
    }
    if (AcceptSym("(")) {
      Type* t = NewT(TK::Enum, forName);
      int64_t v = 0;
      do {
        Pos ep = Cur().pos;
        QString n = ExpectIdent();
        // A given value restarts the count: (a, b = 5, c) gets 0, 5 and 6. Each element is
        // declared at once as a constant of the surrounding scope, so the value of a later element
        // may be written in terms of an earlier one.
        if (AcceptSym("=")) v = ConstInt(ParseExpr());
        t->enumNames.push_back(n);
        t->enumVals.push_back(v);
        Sym* s = NewSym(Sym::Const, n, ep);
        s->type = t;
        s->val = Value::Int(v);
        Declare(s, ep);
        ++v;
      } while (AcceptSym(","));
      ExpectSym(")");
      // Given values may come in any order, so the bounds are searched for instead of taken from
      // the ends: (a = 5, b = 1) has low 1 and high 5.
      t->low = *std::min_element(t->enumVals.begin(), t->enumVals.end());
      t->high = *std::max_element(t->enumVals.begin(), t->enumVals.end());
      return t;
    }
    if (AcceptKw("record")) {
      Type* t = NewT(TK::Record, forName);
      while (!IsKw("end")) {
        if (AcceptId("private") || AcceptId("public") || AcceptId("published") || AcceptId("protected")) continue;
        std::vector<std::pair<QString, Pos>> names;
        do {
          Pos np = Cur().pos;
          names.push_back({ExpectIdent(), np});
        } while (AcceptSym(","));
        ExpectSym(":");
        Type* ft = ParseType();
        for (auto& n : names) {
          if (t->FieldIndex(n.first.toLower()) >= 0) Err(n.second, QStringLiteral("There is already a field \"%1\"").arg(n.first));
          t->fields.push_back({n.first, ft});
        }
        // The semicolon after the last field may be left out; without one the loop ends and "end"
        // must follow.
        if (!AcceptSym(";")) break;
      }
      ExpectKw("end");
      return t;
    }
    if (IsKw("procedure") || IsKw("function")) {
      bool isFunc = IsKw("function");
      ++p;
      Type* t = NewT(TK::Proc, forName);
      if (AcceptSym("(")) ParseParams(t->sig.params, true);
      if (isFunc) {
        ExpectSym(":");
        t->sig.result = ParseType();
      }
      if (AcceptKw("of")) {
        if (!AcceptId("object")) Err(QStringLiteral("\"object\" expected"));
        t->ofObject = true;
      }
      return t;
    }
    if (IsKw("class") && Peek().kind == Tk::Kw && Peek().lower == u"of") {
      p += 2;
      Type* ct = ParseType();
      if (ct->k != TK::Class) Err(pos, QStringLiteral("Class type expected"));
      // The reference type was created together with the class, so two mentions of "class of" the
      // same class give the identical type.
      return ct->cls->refType;
    }
    if (Cur().kind == Tk::Ident) {
      // a named type, or a subrange of constants
      Sym* s = Lookup(Cur().text);
      if (s && s->k == Sym::TypeS) {
        ++p;
        ++s->uses;
        return s->type;
      }
      if (s && s->k == Sym::Unit && Peek().text == u".") {
        p += 2;
        QString n = ExpectIdent();
        Sym* t = FindIn(s->unit, n.toLower());
        if (!t || t->k != Sym::TypeS) Err(pos, QStringLiteral("Unknown type \"%1\"").arg(n));
        return t->type;
      }
      // A known name that is no type, such as a constant, falls through: it is taken as the lower
      // bound of a subrange by ParseRange below.
      if (!s) Err(pos, QStringLiteral("Unknown type \"%1\"").arg(Cur().text));
    }
    // The lexer delivers "string" as a keyword, so the lookup of names above does not see it.
    if (Cur().kind == Tk::Kw && Cur().lower == u"string") { ++p; return tStr; }
    auto [lo, hi, et] = ParseRange();
    (void)lo;
    (void)hi;
    // A subrange keeps no bounds of its own: 1..10 is plain Integer, and a range of enumeration
    // elements is the whole enumeration.
    return et && et->k == TK::Enum ? et : tInt;
  }
  // Returns lower bound, upper bound and type. An enumeration or Boolean named alone stands for
  // its full span, so an array may be indexed by an enumeration without writing out its ends.
  std::tuple<int64_t, int64_t, Type*> ParseRange() {
    Pos pos = Cur().pos;
    if (Cur().kind == Tk::Ident) {
      Sym* s = Lookup(Cur().text);
      if (s && s->k == Sym::TypeS && (s->type->k == TK::Enum || s->type->k == TK::Bool)) {
        ++p;
        if (s->type->k == TK::Bool) return {0, 1, s->type};
        return {s->type->low, s->type->high, s->type};
      }
    }
    // The bounds are parsed below the level of comparisons. In "const n: 1..3 = 2" the "=" must
    // stay with the declaration; ParseExpr would read "3 = 2" as a comparison.
    Expr* a = ParseSimple();
    ExpectSym("..");
    Expr* b = ParseSimple();
    if (!IsOrdinal(a->type)) Err(pos, QStringLiteral("Ordinal constant expected"));
    return {ConstInt(a), ConstInt(b), a->type};
  }

  // Constant folding --------------------------------------------------------------------
  bool IsConstE(Expr* e) { return e && e->IsConst(); }
  // Evaluates a node on the spot. The frame has no slots, so the node must not read a variable;
  // callers make sure beforehand that the operands are constant. An error raised during the
  // evaluation is reported as a compile error at the node's position.
  Value Fold(Expr* e) {
    Frame f{nullptr, nullptr, dummyEx.get()};
    Value v;
    try {
      e->Eval(f, v);
    } catch (RtError& x) {
      Err(e->pos, x.msg);
    } catch (ScriptAbort& x) {
      Err(e->pos, x.msg);
    }
    return v;
  }
  // Yields a plain ConstExpr, the exact class that FoldIf leaves alone and that the short forms
  // for "local and constant" look for.
  Expr* MakeConst(const Pos& pos, Type* t, Value v) {
    auto* c = NewE<ConstExpr>(pos, t);
    c->v = std::move(v);
    if (c->v.k == VK::Str) c->v.s = LastingLiteral(c->v.s);
    return c;
  }
  // Names the node kinds that can be folded once their operands are constant, although the node
  // does not have to say so itself. A new foldable kind must be added here or be folded by the
  // code that builds it, as Binary does for integer sums.
  static bool KidsConst(Expr* e) {
    auto c = [](Expr* x) { return x && x->IsConst(); };
    if (auto* n = dynamic_cast<NotExpr*>(e)) return c(n->e);
    if (auto* n = dynamic_cast<NegExpr*>(e)) return c(n->e);
    if (auto* n = dynamic_cast<IntToFltExpr*>(e)) return c(n->e);
    if (auto* n = dynamic_cast<ConvExpr*>(e)) return c(n->e);
    if (auto* n = dynamic_cast<CmpExpr*>(e)) return c(n->a) && c(n->b);
    if (auto* n = dynamic_cast<IntBinExpr*>(e)) return c(n->a) && c(n->b);
    if (auto* n = dynamic_cast<SetBinExpr*>(e)) return c(n->a) && c(n->b);
    if (auto* n = dynamic_cast<InSetExpr*>(e)) return c(n->e) && c(n->set);
    if (auto* n = dynamic_cast<InListExpr*>(e)) {
      if (!c(n->e)) return false;
      for (auto& it : n->items)
        if (!c(it.first) || (it.second && !c(it.second))) return false;
      return true;
    }
    return false;
  }
  // Folds to numbers, Booleans, strings, enumerations and sets. Arrays, records and objects stay
  // nodes and are evaluated at run time. A node that is a ConstExpr already is returned as it is,
  // not wrapped again.
  Expr* FoldIf(Expr* e) {
    if ((e->IsConst() || KidsConst(e)) && dynamic_cast<ConstExpr*>(e) == nullptr && e->type &&
        (e->type->k == TK::Int || e->type->k == TK::Float || e->type->k == TK::Bool || e->type->k == TK::Str ||
         e->type->k == TK::Enum || e->type->k == TK::Set))
      return MakeConst(e->pos, e->type, Fold(e));
    return e;
  }
  // For places that need a number while parsing: array bounds and enumeration values. Boolean and
  // enumeration constants are accepted as well as integers.
  int64_t ConstInt(Expr* e) {
    e = Final(e);
    if (!e->IsConst() || !IsOrdinal(e->type)) Err(e->pos, QStringLiteral("Constant expression expected"));
    return ToInt(Fold(e));
  }

  // Conversions ---------------------------------------------------------------------------
  // The cost of passing e where t is expected; -1 when it does not fit.
  int Fit(Expr* e, Type* t) {
    // The costs rank conversions: 0 for the same type, 1 for a widening (Integer to Float, nil, a
    // descendant class, an open array), 2 for a static array passed as "array of const", 3 into a
    // Variant, 4 out of one. Choose adds them up, so f(1) with overloads for Integer, Float and
    // Variant costs 0, 1 and 3 and takes the first.
    Type* s = e->type;
    if (!t) return -1;
    if (dynamic_cast<BracketExpr*>(e)) {
      if (t->k == TK::Set || t->k == TK::Variant) return 1;
      if (t->k == TK::DArray || t->k == TK::SArray) {
        auto* b = static_cast<BracketExpr*>(e);
        if (t->constArr) return 1;
        // A range, or one element that does not fit, rules the array out; an empty list fits. The
        // number of elements a static array needs is checked later, by CoerceBracket.
        for (auto& it : b->items)
          if (it.second || Fit(it.first, t->elem) < 0) return -1;
        return 1;
      }
      return -1;
    }
    if (auto* rr = dynamic_cast<RoutineRefExpr*>(e)) {
      if (t->k == TK::Proc) {
        // A procedural target wants the routine itself, so the signatures must agree; the result
        // of calling the routine is not considered.
        for (Routine* r : rr->group)
          if (SameSig(r->sig, t->sig)) return 0;
        return -1;
      }
      // used as a value: the call without arguments
      for (Routine* r : rr->group) {
        bool noArgs = true;
        for (auto& prm : r->sig.params) noArgs = noArgs && prm.hasDefault;
        // The first candidate that can run without arguments and yields something decides. A
        // temporary constant on the stack carries its result type through the same rules; for a
        // constructor that type is the class it was reached through.
        if (noArgs && (r->sig.result || r->isCtor)) {
          ConstExpr probe;
          probe.type = r->isCtor && rr->self ? rr->self->type->cls->type : r->sig.result;
          return Fit(&probe, t);
        }
      }
      return -1;
    }
    if (!s) return -1;
    if (SameType(s, t)) return 0;
    if (t->k == TK::Variant) return s->k == TK::Void ? -1 : 3;
    // A Variant is accepted for most types with the check left to run time, but records, static
    // arrays and sets are refused at once.
    if (s->k == TK::Variant) return t->k == TK::Record || t->k == TK::SArray || t->k == TK::Set ? -1 : 4;
    if (t->k == TK::Float && s->k == TK::Int) return 1;
    if (s->k == TK::Nil) return (t->k == TK::Class || t->k == TK::Proc || t->k == TK::DArray || t->k == TK::ClassRef) ? 1 : -1;
    // Widening to an ancestor is implicit. The way back to a descendant takes "as" or a cast,
    // which is checked when it runs.
    if (t->k == TK::Class && s->k == TK::Class) return s->cls->InheritsFrom(t->cls) ? 1 : -1;
    if (t->k == TK::ClassRef && s->k == TK::ClassRef) return s->cls->InheritsFrom(t->cls) ? 1 : -1;
    if (t->k == TK::DArray && t->open && IsArray(s) && SameType(s->elem, t->elem)) return 1;
    if (t->k == TK::DArray && t->constArr && IsArray(s)) return 2;
    return -1;
  }
  // Returns a node that yields a value of type t or reports the mismatch; callers must go on with
  // the returned node, since e may have been a pending designator. A null t asks for e resolved
  // with the type it has. The text in what completes the message, as in "for argument 2".
  Expr* Coerce(Expr* e, Type* t, const QString& what = {}) {
    if (auto* b = dynamic_cast<BracketExpr*>(e)) return CoerceBracket(b, t);
    if (auto* rr = dynamic_cast<RoutineRefExpr*>(e)) {
      if (t && t->k == TK::Proc) {
        for (Routine* r : rr->group) {
          if (SameSig(r->sig, t->sig)) {
            // A routine nested in another one reads the frames of its enclosing routines. A
            // procedural value is given just the routine and an object, so it could not lead back
            // to those frames.
            if (r->level > 1) Err(e->pos, QStringLiteral("A nested routine cannot be used as a value"));
            auto* pv = NewE<ProcValueExpr>(e->pos, t);
            pv->r = r;
            pv->self = rr->self;
            if (r->isMethod && !rr->self && !t->ofObject) Err(e->pos, QStringLiteral("A method needs an object"));
            return pv;
          }
        }
        Err(e->pos, QStringLiteral("Incompatible procedural type"));
      }
    }
    e = Final(e);
    if (!t) return e;
    if (SameType(e->type, t)) {
      if (e->type != t && (t->k == TK::DArray || t->k == TK::SArray)) return e;
      return e;
    }
    int c = Fit(e, t);
    if (c < 0)
      Err(e->pos, QStringLiteral("Incompatible types: \"%1\" expected, found \"%2\"%3")
                      .arg(TypeName(t), TypeName(e->type), what.isEmpty() ? QString() : QStringLiteral(" ") + what));
    // Folded at once for a constant, so a literal 1 passed as Float costs no conversion when the
    // program runs.
    if (t->k == TK::Float && e->type->k == TK::Int) {
      auto* n = NewE<IntToFltExpr>(e->pos, tFlt);
      n->e = e;
      return FoldIf(n);
    }
    // The target decides the form of nil: an empty array for a dynamic array, a procedural value
    // without a routine for a procedural type, otherwise a reference to no object.
    if (e->type->k == TK::Nil) {
      auto* n = NewE<NilExpr>(e->pos, t);
      if (t->k == TK::DArray) {
        auto* a = NewE<ArrayLiteralExpr>(e->pos, t);
        return a;
      }
      if (t->k == TK::Proc) {
        auto* c2 = NewE<ConstExpr>(e->pos, t);
        c2->v.k = VK::Proc;
        return c2;
      }
      return n;
    }
    if (t->k == TK::Class || t->k == TK::ClassRef) {
      return e;  // widening of a class reference keeps the value
    }
    if (t->k == TK::DArray && (t->open || t->constArr) && IsArray(e->type)) {
      // Static arrays get here; a dynamic array counted as the same type as "array of const" above
      // and has returned already.
      if (t->constArr && !SameType(e->type->elem, tVar)) {
        auto* cv = NewE<ConvExpr>(e->pos, t);  // elements become Variants
        cv->e = e;
        return cv;
      }
      return e;
    }
    auto* cv = NewE<ConvExpr>(e->pos, t);
    cv->e = e;
    return cv;
  }
  Expr* CoerceBracket(BracketExpr* b, Type* t) {
    if (!t || t->k == TK::Variant) {
      // Without a target type Final works out an element type and comes back here with a real
      // array type, so the two functions call each other once. For a Variant target that array is
      // converted afterwards.
      Expr* e = Final(b);
      return t ? Coerce(e, t) : e;
    }
    if (t->k == TK::Set) {
      auto* s = NewE<SetLiteralExpr>(b->pos, t);
      s->low = t->elem->low;
      bool allConst = true;
      for (auto& it : b->items) {
        Expr* a = Coerce(it.first, t->elem);
        Expr* c = it.second ? Coerce(it.second, t->elem) : nullptr;
        allConst = allConst && a->IsConst() && (!c || c->IsConst());
        s->items.push_back({a, c});
      }
      // A set of constants shrinks to a single value. Sets with variable elements keep the literal
      // node, which is evaluated each time.
      if (allConst) return MakeConst(b->pos, t, Fold(s));
      return s;
    }
    if (t->k == TK::DArray || t->k == TK::SArray) {
      auto* a = NewE<ArrayLiteralExpr>(b->pos, t);
      Type* el = t->constArr ? tVar : t->elem;
      // A static array needs exactly its own number of elements: array [1..3] takes 3 - 1 + 1 = 3.
      // Dynamic arrays take whatever the list holds.
      if (t->k == TK::SArray && (int64_t)b->items.size() != t->high - t->low + 1)
        Err(b->pos, QStringLiteral("Array literal of %1 elements expected").arg(t->high - t->low + 1));
      for (auto& it : b->items) {
        if (it.second) Err(it.second->pos, QStringLiteral("A range is not allowed in an array literal"));
        a->items.push_back(Coerce(it.first, el));
      }
      a->clone = IsValueType(el);
      return a;
    }
    Err(b->pos, QStringLiteral("Incompatible types: \"%1\" expected, found an array literal").arg(TypeName(t)));
  }
  // Resolves pending designators used as values.
  Expr* Final(Expr* e) {
    // Makes a value out of a pending designator: a routine name becomes a call without arguments,
    // a property a read, a class name a class reference. Other nodes come back unchanged, so
    // resolving a result again does no harm, but resolving the same pending node twice builds two
    // separate calls.
    if (auto* rr = dynamic_cast<RoutineRefExpr*>(e)) {
      std::vector<Expr*> none;
      return MakeCall(rr, none, rr->pos);
    }
    if (auto* pr = dynamic_cast<PropRefExpr*>(e)) return PropRead(pr);
    if (auto* b = dynamic_cast<BracketExpr*>(e)) {
      // The element type follows from the items: [1, 2] gives Integer, [1, 2.5] Float, [1, 'a']
      // Variant, and an empty list Variant. The items are resolved in place, so CoerceBracket
      // finds finished nodes.
      Type* el = nullptr;
      for (auto& it : b->items) {
        if (it.second) Err(it.second->pos, QStringLiteral("A range needs a set type"));
        it.first = Final(it.first);
        if (!el) el = it.first->type;
        else if (!SameType(el, it.first->type)) {
          if (IsNumeric(el) && IsNumeric(it.first->type)) el = tFlt;
          else el = tVar;
        }
      }
      Type* t = NewT(TK::DArray);
      t->elem = el ? el : tVar;
      return CoerceBracket(b, t);
    }
    if (dynamic_cast<TypeRefExpr*>(e)) {
      auto* tr = static_cast<TypeRefExpr*>(e);
      if (tr->t->k == TK::Class) {
        auto* c = NewE<ClassRefExpr>(e->pos, tr->t->cls->refType);
        c->cls = tr->t->cls;
        return c;
      }
      Err(e->pos, QStringLiteral("A type is not a value"));
    }
    if (dynamic_cast<UnitRefExpr*>(e)) Err(e->pos, QStringLiteral("A unit is not a value"));
    if (auto* ir = dynamic_cast<IntrinsicRefExpr*>(e)) {
      std::vector<Expr*> none;
      // An array method written without parentheses, such as a.Pop, still needs its array, which
      // travels as the first argument.
      if (ir->self) none.push_back(ir->self);
      return MakeIntrinsic(ir->id, ir->name, none, e->pos);
    }
    return e;
  }
  // For places that need a value: a call of a procedure passes Final but is refused here, since
  // its type is Void.
  Expr* FinalValue(Expr* e) {
    e = Final(e);
    if (!e->type || e->type->k == TK::Void) Err(e->pos, QStringLiteral("Expression has no value"));
    return e;
  }

  // Forward declarations of the parts below.
  Expr* ParseExpr();
  Expr* ParseSimple();
  Expr* ParseTerm();
  Expr* ParseFactor();
  Expr* ParseDesignator();
  Expr* ParseSuffixes(Expr* e);
  Expr* Member(Expr* e, const QString& name, const Pos& pos);
  Expr* Binary(const QString& op, Expr* a, Expr* b, const Pos& pos);
  Expr* Identifier(const QString& name, const Pos& pos);
  std::vector<Expr*> ParseArgs(const char* close);
  Expr* MakeCall(RoutineRefExpr* rr, std::vector<Expr*>& args, const Pos& pos);
  Expr* CallRoutine(Routine* r, Expr* self, std::vector<Expr*>& args, const Pos& pos, bool isInherited, bool viaClass);
  Routine* Choose(const std::vector<Routine*>& group, std::vector<Expr*>& args, const Pos& pos, const QString& name);
  void BuildArgs(Routine* r, const Signature& sig, std::vector<Expr*>& args, std::vector<Arg>& out, const Pos& pos);
  Expr* MakeIntrinsic(int id, const QString& name, std::vector<Expr*>& args, const Pos& pos);
  Expr* PropRead(PropRefExpr* pr);
  Expr* SelfExpr(const Pos& pos);
  Expr* VarExpr(Sym* s, const Pos& pos);
  Stmt* ParseStatement();
  Stmt* FuseIf(IfStmt* s);
  Stmt* ParseBlockBody();
  Stmt* ParseAssignOrCall();
  Stmt* MakeAssign(Expr* lhs, Expr* rhs, const Pos& pos);
  AssignStmt* NewAssign(AssignStmt::Kind kind, Expr* lhs, Expr* rhs, const Pos& pos);
  void ParseParams(std::vector<Param>& out, bool typeOnly);
  void ParseDeclarations(bool inRoutine);
  bool AtVarDeclaration() const;
  bool AtConstDeclaration() const;
  void ParseVarSection(bool isGlobal);
  void ParseConstSection();
  void ParseTypeSection();
  void ParseClass(Type* t, const QString& name, const Pos& pos);
  void ParseRoutine(bool isClassMethod);
  void ParseRoutineBody(Routine* r, Scope* paramScope);
  Sym* AddVar(const QString& name, Type* t, const Pos& pos);
  void CompileMain();
  void ParseUses();
  Scope* LoadScriptUnit(const QString& name, const Pos& pos);
  void ReplayUnit(const UnitDecl& u, Scope* sc);
  void ReplayItem(const UnitDecl::Item& it);
  void NativeParams(const TXqvScriptParams& ps, std::vector<Param>& out);
  // The System unit's declarations (its routines are declared on first use).
  UnitDecl rtl;
  // A type written as text; "array of T" is an open array (a parameter's
  // type) unless aOpenArray is false (a record field's).
  Type* TypeFromText(const QString& text, const Pos& pos, bool aOpenArray = true);
  // While native declarations are replayed into typeMemoScope: the type
  // symbols that plain type names found, by their text. The native
  // signatures name the same few types again and again; any declaration
  // empties it, as it could hide what a name found.
  std::unordered_map<QString, Sym*> typeMemo;
  // The memo is used just while this equals the current scope, because a type found from one scope
  // may not be what the same text means in another. Null switches the memo off, as DeclareLazy
  // does.
  Scope* typeMemoScope = nullptr;
  // The methods of a group that a script may name; native private methods
  // are reached only through the properties that use them.
  std::vector<Routine*> Nameable(const std::vector<Routine*>& aGroup, ClassInfo* aClass, const QString& aName,
                                 const Pos& pos) {
    std::vector<Routine*> out;
    out.reserve(aGroup.size());
    for (Routine* r : aGroup)
      if (!r->isPrivate) out.push_back(r);
    // An empty group passes without an error; a group whose methods are all private is reported,
    // naming the class that declared the first of them.
    if (out.empty() && !aGroup.empty())
      Err(pos, QStringLiteral("\"%1\" is a private member of class \"%2\"")
                   .arg(aName, aGroup.front()->cls ? aGroup.front()->cls->name : (aClass ? aClass->name : QString())));
    return out;
  }
  void Setup();
  void CheckAbstract(ClassInfo* c, const Pos& pos);
  void HintUnused(Ctx* c);
  std::vector<Token> Lex(const QString& text, int file);
};

// Variables -------------------------------------------------------------------------------

Type* Compiler::ParseType(const QString& forName) {
  // Back lowers the count on every way out, including a thrown error. The limit equals that of
  // NestGuard because nested types and nested expressions use up the same stack.
  ++recursion;
  struct Back {
    int& r;
    ~Back() { --r; }
  } back{recursion};
  if (recursion > 160) Err(QStringLiteral("Nested too deeply"));
  return ParseTypeInner(forName);
}

// Gives a variable its storage: a new global slot outside routines, the next slot of the frame
// inside one. Slots are not handed out again when a block ends, so two loops that each declare
// their own i use two slots. The symbol is declared last and may be refused there if the name is
// taken.
Sym* Compiler::AddVar(const QString& name, Type* t, const Pos& pos) {
  Sym* s = NewSym(Sym::Var, name, pos);
  s->type = t;
  if (!ctx) {
    s->level = 0;
    s->slot = (int)pd.globalTypes.size();
    pd.globalTypes.push_back(t);
  } else {
    s->level = ctx->level;
    s->slot = (int)ctx->r->slotTypes.size();
    ctx->r->slotTypes.push_back(t);
    ctx->locals.push_back(s);
    s->hintUnused = true;
  }
  Declare(s, pos);
  return s;
}

// Counts a use and picks the node by distance: a global, a slot of the routine's own frame, or one
// in an enclosing frame. From level 3, a variable of level 1 is 2 hops away. Own variables that
// are no references must come out as LocalExpr itself, because the short forms in Binary,
// MakeAssign and MakeIntrinsic test for that exact class.
Expr* Compiler::VarExpr(Sym* s, const Pos& pos) {
  ++s->uses;
  if (s->level == 0) {
    auto* g = NewE<GlobalExpr>(pos, s->type);
    g->slot = s->slot;
    return g;
  }
  int hops = ctx->level - s->level;
  if (hops == 0) {
    if (s->isRef) {
      auto* l = NewE<LocalRefExpr>(pos, s->type);
      l->slot = s->slot;
      return l;
    }
    auto* l = NewE<LocalExpr>(pos, s->type);
    l->slot = s->slot;
    return l;
  }
  auto* o = NewE<OuterExpr>(pos, s->type);
  o->slot = s->slot;
  o->hops = hops;
  o->isRef = s->isRef;
  return o;
}

// Self sits in slot 0 of a method's frame. A routine nested in the method has no Self of its own
// and climbs to it: with the method at level 1 and the nested routine at level 2, that is 1 hop.
Expr* Compiler::SelfExpr(const Pos& pos) {
  if (!ctx || !ctx->cls) Err(pos, QStringLiteral("\"Self\" is only known in methods"));
  // In a class method Self is the class and not an object, and so has the reference type.
  Type* t = ctx->classMethod ? ctx->cls->refType : ctx->cls->type;
  int hops = ctx->level - ctx->selfLevel;
  if (hops == 0) {
    auto* l = NewE<LocalExpr>(pos, t);
    l->slot = 0;
    return l;
  }
  auto* o = NewE<OuterExpr>(pos, t);
  o->slot = 0;
  o->hops = hops;
  return o;
}

// Expressions -------------------------------------------------------------------------------

// Bounds the depth of the node tree, which the interpreter walks
// recursively: nested constructs (a recursion of the parser) and the links of
// operator and member chains (loops of the parser) both count.
struct NestGuard {
  Compiler& c;
  NestGuard(Compiler& c, const Pos& pos) : c(c) {
    ++c.nesting;
    // If Err throws here, the destructor does not run and both counters stay raised; that no
    // longer matters, as the error ends the compilation.
    if (++c.recursion > 160 || c.nesting > 1000) c.Err(pos, QStringLiteral("Nested too deeply"));
  }
  ~NestGuard() {
    --c.nesting;
    --c.recursion;
  }
};
struct ChainGuard {
  Compiler& c;
  int n = 0;
  explicit ChainGuard(Compiler& c) : c(c) {}
  // Called once per round of a chain loop, the last round included, so a single operand already
  // counts 1. "a + b + c" is built as (a + b) + c: each link puts another node on top without any
  // recursion in the parser, which is why it has to be counted by hand.
  void Step(const Pos& pos) {
    ++n;
    if (++c.nesting > 1000) c.Err(pos, QStringLiteral("Nested too deeply"));
  }
  ~ChainGuard() { c.nesting -= n; }
};

// The lowest level of precedence: comparisons, "is" and "in". They group from the left, so a = b =
// c means (a = b) = c.
Expr* Compiler::ParseExpr() {
  NestGuard g(*this, Cur().pos);
  ChainGuard chain(*this);
  Expr* a = ParseSimple();
  for (;;) {
    Pos pos = Cur().pos;
    chain.Step(pos);
    if (Cur().kind == Tk::Sym && (IsSym("=") || IsSym("<>") || IsSym("<") || IsSym(">") || IsSym("<=") || IsSym(">="))) {
      QString op = toks[p++].text;
      Expr* b = ParseSimple();
      a = Binary(op, a, b, pos);
      continue;
    }
    if (AcceptKw("is")) {
      a = FinalValue(a);
      Type* t = ParseType();
      if (t->k != TK::Class || a->type->k != TK::Class) Err(pos, QStringLiteral("\"is\" needs an object and a class"));
      auto* n = NewE<IsExpr>(pos, tBool);
      n->e = a;
      n->cls = t->cls;
      a = n;
      continue;
    }
    if (AcceptKw("in")) {
      Expr* b = ParseSimple();
      a = FinalValue(a);
      if (auto* br = dynamic_cast<BracketExpr*>(b)) {
        // For an enumeration the list becomes a set of a type made up for this test, and
        // membership is a single bit test. Constant elements make the whole set a constant.
        if (a->type->k == TK::Enum) {
          Type* st = NewT(TK::Set);
          st->elem = a->type;
          Expr* set = CoerceBracket(br, st);
          auto* n = NewE<InSetExpr>(pos, tBool);
          n->e = a;
          n->set = set;
          n->low = a->type->low;
          a = FoldIf(n);
          continue;
        }
        // Integers, Booleans and strings are compared with the items one after another, so n in
        // [1, 500..900] is not bound by the 64 elements of a set.
        auto* n = NewE<InListExpr>(pos, tBool);
        n->e = a;
        Type* et = a->type->k == TK::Str ? tStr : a->type->k == TK::Variant ? tVar : tInt;
        // A Variant is compared as a string, so the items must be strings or Variants too; an
        // Integer item is refused by Coerce.
        if (a->type->k == TK::Variant) {
          n->e = Coerce(a, tStr);
          et = tStr;
        } else if (!IsOrdinal(a->type) && a->type->k != TK::Str) {
          Err(pos, QStringLiteral("\"in\" needs an ordinal or a string"));
        }
        n->isStr = et->k == TK::Str;
        for (auto& it : br->items)
          n->items.push_back({Coerce(it.first, et), it.second ? Coerce(it.second, et) : nullptr});
        a = FoldIf(n);
        continue;
      }
      b = FinalValue(b);
      if (b->type->k == TK::Set) {
        auto* n = NewE<InSetExpr>(pos, tBool);
        n->e = Coerce(a, b->type->elem);
        n->set = b;
        n->low = b->type->elem->low;
        a = FoldIf(n);
        continue;
      }
      if (b->type->k == TK::Class) {
        // Takes the "in" operator of the nearest class that has one. The object on the right
        // becomes Self and the left operand the argument.
        for (ClassInfo* c = b->type->cls; c; c = c->parent) {
          auto it = c->ops.find(QStringLiteral("in"));
          if (it != c->ops.end()) {
            std::vector<Expr*> args{a};
            a = CallRoutine(it->second, b, args, pos, false, false);
            // Leaves the loop over the classes and passes the error below; a continue here would
            // merely move on to the next ancestor.
            goto next;
          }
        }
      }
      if (IsArray(b->type)) {
        Expr* el = Coerce(a, b->type->elem);
        // Arrays are searched from the front at run time, with the sought value evaluated before
        // the array. An array without storage contains nothing.
        auto* n = NewE<BuiltinExpr>(pos, tBool);
        n->args = {el, b};
        n->fn = [](BuiltinExpr& self, Frame& f, Value& out) {
          Value x, arr;
          self.args[0]->Eval(f, x);
          self.args[1]->Eval(f, arr);
          bool found = false;
          if (ArrayData* d = ArrOf(arr))
            for (auto& v : d->v)
              if (VariantEquals(v, x)) { found = true; break; }
          out.SetBool(found);
        };
        a = n;
        continue;
      }
      Err(pos, QStringLiteral("\"in\" needs a set, an array or a class with an \"in\" operator"));
    next:
      continue;
    }
    break;
  }
  return a;
}

// The middle level of precedence. Since "or" binds tighter than a comparison, x = 1 or y = 2 reads
// as (x = (1 or y)) = 2; conditions joined this way need parentheses.
Expr* Compiler::ParseSimple() {
  ChainGuard chain(*this);
  Expr* a = ParseTerm();
  for (;;) {
    Pos pos = Cur().pos;
    chain.Step(pos);
    if (IsSym("+") || IsSym("-")) {
      QString op = toks[p++].text;
      a = Binary(op, a, ParseTerm(), pos);
    } else if (IsKw("or") || IsKw("xor")) {
      // Word operators are handed on in lower case because Binary compares their names exactly,
      // however the script spells them.
      QString op = toks[p++].lower;
      a = Binary(op, a, ParseTerm(), pos);
    } else {
      break;
    }
  }
  return a;
}

// The tightest binary operators, with "and" among them: a or b and c is a or (b and c).
Expr* Compiler::ParseTerm() {
  ChainGuard chain(*this);
  Expr* a = ParseFactor();
  for (;;) {
    Pos pos = Cur().pos;
    chain.Step(pos);
    if (IsSym("*") || IsSym("/")) {
      QString op = toks[p++].text;
      a = Binary(op, a, ParseFactor(), pos);
    } else if (IsKw("div") || IsKw("mod") || IsKw("and") || IsKw("shl") || IsKw("shr")) {
      QString op = toks[p++].lower;
      a = Binary(op, a, ParseFactor(), pos);
    } else if (AcceptKw("as")) {
      a = FinalValue(a);
      Type* t = ParseType();
      if (t->k != TK::Class || (a->type->k != TK::Class && a->type->k != TK::Nil && a->type->k != TK::Variant))
        Err(pos, QStringLiteral("\"as\" needs an object and a class"));
      auto* n = NewE<AsExpr>(pos, t);
      n->e = a;
      n->cls = t->cls;
      // Suffixes after the class belong to the converted object: in "x as TFoo.Bar", Bar is a
      // member of (x as TFoo). ParseType stops after the class name, which leaves the dot for this
      // call.
      a = ParseSuffixes(n);
    } else {
      break;
    }
  }
  return a;
}

// Reads one operand with its suffixes, or a prefix operator and the single factor after it. So -a
// * b is (-a) * b, and not a = b is (not a) = b.
Expr* Compiler::ParseFactor() {
  NestGuard g(*this, Cur().pos);
  const Token& t = Cur();
  Pos pos = t.pos;
  switch (t.kind) {
    case Tk::Int: ++p; return MakeConst(pos, tInt, Value::Int(t.ival));
    case Tk::Float: ++p; return MakeConst(pos, tFlt, Value::Flt(t.fval));
    case Tk::Str: {
      ++p;
      Expr* e = MakeConst(pos, tStr, Value::Str(t.text));
      return ParseSuffixes(e);
    }
    default: break;
  }
  if (AcceptSym("(")) {
    Expr* e = ParseExpr();
    ExpectSym(")");
    // The inner expression may still be a pending designator and keeps that state, so a
    // parenthesized property or cast can be assigned to or called afterwards.
    return ParseSuffixes(e);
  }
  if (AcceptSym("[")) {
    // Nothing is checked about the items yet. Whether ranges are allowed and which type the items
    // need depends on what the list is used for.
    auto* b = NewE<BracketExpr>(pos, tMarker);
    if (!IsSym("]")) {
      do {
        Expr* a = ParseExpr();
        Expr* c = nullptr;
        if (AcceptSym("..")) c = ParseExpr();
        b->items.push_back({a, c});
      } while (AcceptSym(","));
    }
    ExpectSym("]");
    return b;
  }
  if (AcceptKw("not")) {
    Expr* e = FinalValue(ParseFactor());
    if (e->type->k == TK::Variant) e = Coerce(e, tBool);
    if (e->type->k != TK::Bool && e->type->k != TK::Int) Err(pos, QStringLiteral("\"not\" needs a Boolean or an Integer"));
    auto* n = NewE<NotExpr>(pos, e->type);
    n->e = e;
    return FoldIf(n);
  }
  if (AcceptSym("-")) {
    Expr* e = FinalValue(ParseFactor());
    if (e->type->k == TK::Variant) e = Coerce(e, tFlt);
    if (!IsNumeric(e->type)) Err(pos, QStringLiteral("Unary \"-\" needs a number"));
    auto* n = NewE<NegExpr>(pos, e->type);
    n->e = e;
    return FoldIf(n);
  }
  if (AcceptSym("+")) {
    Expr* e = FinalValue(ParseFactor());
    if (!IsNumeric(e->type) && e->type->k != TK::Variant) Err(pos, QStringLiteral("Unary \"+\" needs a number"));
    // Yields the operand itself; a Variant passes unconverted, unlike after a unary minus, which
    // turns it into a Float first.
    return e;
  }
  if (AcceptKw("nil")) return NewE<NilExpr>(pos, tNil);
  if (AcceptSym("@")) {
    Expr* e = ParseDesignator();
    auto* rr = dynamic_cast<RoutineRefExpr*>(e);
    // There is no target type that could choose between overloads, so the name must have exactly
    // one candidate. The procedural type is built from that routine's own signature.
    if (!rr || rr->group.size() != 1) Err(pos, QStringLiteral("\"@\" needs a routine"));
    Routine* r = rr->group[0];
    if (r->level > 1) Err(pos, QStringLiteral("A nested routine cannot be used as a value"));
    Type* pt = NewT(TK::Proc);
    pt->sig = r->sig;
    pt->ofObject = r->isMethod;
    auto* pv = NewE<ProcValueExpr>(pos, pt);
    pv->r = r;
    pv->self = rr->self;
    return pv;
  }
  if (IsKw("inherited") || t.kind == Tk::Ident) {
    Expr* e = ParseDesignator();
    // ParseDesignator answers null for a plain "inherited" without an ancestor's method. A
    // statement may skip that, but an expression needs a value.
    if (!e) Err(pos, QStringLiteral("No inherited method to call"));
    return e;
  }
  Err(QStringLiteral("Expression expected, found %1").arg(Describe(t)));
}

// Picks the node for an operator from the types of the resolved operands. The order of the
// branches matters: comparisons, Variants, strings, sets, Booleans, integers and mixed numbers,
// each assuming that the earlier ones did not apply; what is left over ends in the error of bad().
Expr* Compiler::Binary(const QString& op, Expr* a, Expr* b, const Pos& pos) {
  a = FinalValue(a);
  b = FinalValue(b);
  Type *ta = a->type, *tb = b->type;
  auto opOf = [&](const QString& o) {
    if (o == u"+") return Op::Add;
    if (o == u"-") return Op::Sub;
    if (o == u"*") return Op::Mul;
    if (o == u"/") return Op::Div;
    if (o == u"div") return Op::IDiv;
    if (o == u"mod") return Op::Mod;
    if (o == u"and") return Op::And;
    if (o == u"or") return Op::Or;
    if (o == u"xor") return Op::Xor;
    if (o == u"shl") return Op::Shl;
    if (o == u"shr") return Op::Shr;
    if (o == u"=") return Op::Eq;
    if (o == u"<>") return Op::Ne;
    if (o == u"<") return Op::Lt;
    if (o == u">") return Op::Gt;
    if (o == u"<=") return Op::Le;
    return Op::Ge;
  };
  Op o = opOf(op);
  // Relies on the comparison operators standing at the end of Op, beginning with Eq. A new
  // arithmetic operator has to go in front of Eq.
  bool isCmp = o >= Op::Eq;
  auto bad = [&]() -> Expr* {
    Err(pos, QStringLiteral("Operator \"%1\" cannot be applied to \"%2\" and \"%3\"").arg(op, TypeName(ta), TypeName(tb)));
  };
  bool var = ta->k == TK::Variant || tb->k == TK::Variant;
  if (isCmp) {
    // Registered with pd at once. The integer branch returns nodes of other classes and leaves
    // this one without operands, so a pass over pd.exprs must cope with that.
    auto* c = NewE<CmpExpr>(pos, tBool);
    c->op = o;
    if (var) {
      c->kind = CmpExpr::CVar;
      c->a = ta->k == TK::Variant ? a : Coerce(a, tVar);
      c->b = tb->k == TK::Variant ? b : Coerce(b, tVar);
    } else if (ta->k == TK::Int && tb->k == TK::Int) {
      Expr* n = nullptr;
      // i < 10 with i in the own frame becomes one node holding the slot and the number, with no
      // operand nodes to evaluate. The exact classes are tested, since a reference or an outer
      // variable is not read from a slot of this frame. FuseIf recognises these nodes in
      // conditions.
      if (typeid(*a) == typeid(LocalExpr) && typeid(*b) == typeid(ConstExpr)) {
        int slot = static_cast<LocalExpr*>(a)->slot;
        int64_t k = static_cast<ConstExpr*>(b)->v.i;
        auto mk = [&](auto* x) { x->slot = slot; x->c = k; return x; };
        switch (o) {
          case Op::Eq: return mk(NewE<CmpLocalConstExpr<Op::Eq>>(pos, tBool));
          case Op::Ne: return mk(NewE<CmpLocalConstExpr<Op::Ne>>(pos, tBool));
          case Op::Lt: return mk(NewE<CmpLocalConstExpr<Op::Lt>>(pos, tBool));
          case Op::Gt: return mk(NewE<CmpLocalConstExpr<Op::Gt>>(pos, tBool));
          case Op::Le: return mk(NewE<CmpLocalConstExpr<Op::Le>>(pos, tBool));
          default: return mk(NewE<CmpLocalConstExpr<Op::Ge>>(pos, tBool));
        }
      }
      // A local on the right is read from its slot directly; the left side may be whatever yields
      // an integer.
      if (typeid(*b) == typeid(LocalExpr)) {
        int slot = static_cast<LocalExpr*>(b)->slot;
        auto mk = [&](auto* x) { x->a = a; x->b = b; x->slotB = slot; return x; };
        switch (o) {
          case Op::Eq: return mk(NewE<CmpIntExpr<Op::Eq, true>>(pos, tBool));
          case Op::Ne: return mk(NewE<CmpIntExpr<Op::Ne, true>>(pos, tBool));
          case Op::Lt: return mk(NewE<CmpIntExpr<Op::Lt, true>>(pos, tBool));
          case Op::Gt: return mk(NewE<CmpIntExpr<Op::Gt, true>>(pos, tBool));
          case Op::Le: return mk(NewE<CmpIntExpr<Op::Le, true>>(pos, tBool));
          default: return mk(NewE<CmpIntExpr<Op::Ge, true>>(pos, tBool));
        }
      }
      switch (o) {
        case Op::Eq: { auto* x = NewE<CmpIntExpr<Op::Eq>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
        case Op::Ne: { auto* x = NewE<CmpIntExpr<Op::Ne>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
        case Op::Lt: { auto* x = NewE<CmpIntExpr<Op::Lt>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
        case Op::Gt: { auto* x = NewE<CmpIntExpr<Op::Gt>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
        case Op::Le: { auto* x = NewE<CmpIntExpr<Op::Le>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
        default: { auto* x = NewE<CmpIntExpr<Op::Ge>>(pos, tBool); x->a = a; x->b = b; n = x; break; }
      }
      if (a->IsConst() && b->IsConst()) return MakeConst(pos, tBool, Fold(n));
      return n;
    } else if (IsNumeric(ta) && IsNumeric(tb)) {
      // Reached when at least one side is a Float; an Integer on the other side is converted
      // first, so 1 = 1.0 compares two Floats.
      c->kind = CmpExpr::CFlt;
      c->a = Coerce(a, tFlt);
      c->b = Coerce(b, tFlt);
    } else if (ta->k == TK::Str && tb->k == TK::Str) {
      c->kind = CmpExpr::CStr;
      c->a = a; c->b = b;
    } else if ((ta->k == TK::Bool && tb->k == TK::Bool) || (ta->k == TK::Enum && SameType(ta, tb))) {
      // Booleans and enumerations are compared by their ordinal numbers. Both sides must have the
      // same type: an enumeration against an Integer ends in the error.
      c->kind = CmpExpr::CInt;
      c->a = a; c->b = b;
    } else if (ta->k == TK::Set && SameType(ta, tb)) {
      c->kind = CmpExpr::CSet;
      c->a = a; c->b = b;
      // Sets can be compared with =, <>, <= and >=, while < and > are refused.
      if (o == Op::Lt || o == Op::Gt) bad();
    } else if ((ta->k == TK::Class || ta->k == TK::Nil || ta->k == TK::Proc || ta->k == TK::ClassRef) &&
               (tb->k == TK::Class || tb->k == TK::Nil || tb->k == TK::Proc || tb->k == TK::ClassRef)) {
      // Objects, class references and procedural values have no order, so equality is the one
      // question that can be asked about them.
      if (o != Op::Eq && o != Op::Ne) bad();
      c->kind = CmpExpr::CObj;
      c->a = a; c->b = b;
    } else {
      bad();
    }
    return FoldIf(c);
  }
  if (var) {
    if (ta->k == TK::Set || tb->k == TK::Set || ta->k == TK::Record || tb->k == TK::Record) bad();
    auto* n = NewE<VarBinExpr>(pos, tVar);
    n->op = o;
    n->a = ta->k == TK::Variant ? a : Coerce(a, tVar);
    n->b = tb->k == TK::Variant ? b : Coerce(b, tVar);
    if (o == Op::And || o == Op::Or || o == Op::Xor) {
      // One Boolean operand makes the whole operation Boolean: the Variant is converted and the
      // result type is Boolean. With no Boolean in sight the Variant operation decides by the
      // values at run time.
      if (ta->k == TK::Bool || tb->k == TK::Bool) {
        auto* bb = NewE<BoolBinExpr>(pos, tBool);
        bb->op = o;
        bb->a = Coerce(a, tBool);
        bb->b = Coerce(b, tBool);
        return bb;
      }
    }
    return n;
  }
  if (o == Op::Add && ta->k == TK::Str && tb->k == TK::Str) {
    auto* c = NewE<StrConcatExpr>(pos, tStr);
    // Constants next to each other become one part: a template's markup
    // around a value is then one text to join or to print, not a text for
    // every piece of it.
    auto push = [&](Expr* e) {
      if (e->IsConst() && !c->parts.empty() && c->parts.back()->IsConst()) {
        auto* pair = NewE<StrConcatExpr>(c->parts.back()->pos, tStr);
        pair->parts = {c->parts.back(), e};
        c->parts.back() = MakeConst(pair->pos, tStr, Fold(pair));
        return;
      }
      c->parts.push_back(e);
    };
    // Takes over the parts of a nested concatenation, so a chain ends as one flat node. 'x' + v +
    // 'y' + 'z' arrives in three steps and leaves the parts 'x', v and 'yz'. MakeAssign relies on
    // the flat form when it looks at the first part.
    auto add = [&](Expr* e) {
      if (auto* sc = dynamic_cast<StrConcatExpr*>(e))
        for (Expr* p : sc->parts) push(p);
      else
        push(e);
    };
    add(a);
    add(b);
    bool allConst = true;
    for (Expr* e : c->parts) allConst = allConst && e->IsConst();
    if (allConst) return MakeConst(pos, tStr, Fold(c));
    return c;
  }
  if (ta->k == TK::Set && SameType(ta, tb) && (o == Op::Add || o == Op::Sub || o == Op::Mul)) {
    auto* n = NewE<SetBinExpr>(pos, ta);
    n->op = o;
    n->a = a; n->b = b;
    return FoldIf(n);
  }
  if (o == Op::And || o == Op::Or || o == Op::Xor) {
    if (ta->k == TK::Bool && tb->k == TK::Bool) {
      auto* n = NewE<BoolBinExpr>(pos, tBool);
      n->op = o;
      n->a = a; n->b = b;
      if (a->IsConst() && b->IsConst()) return MakeConst(pos, tBool, Fold(n));
      return n;
    }
  }
  // Division with "/" is left out on purpose of the rules below for Float: 7 / 2 gives 3.5, while
  // 7 div 2 stays here and gives 3. Bit operations and shifts on integers also end in this branch.
  if (ta->k == TK::Int && tb->k == TK::Int && o != Op::Div) {
    // i + 1 qualifies for the short form, 1 + i does not: the local must be on the left and the
    // constant on the right.
    if ((o == Op::Add || o == Op::Sub) && typeid(*a) == typeid(LocalExpr) && typeid(*b) == typeid(ConstExpr)) {
      int slot = static_cast<LocalExpr*>(a)->slot;
      int64_t k = static_cast<ConstExpr*>(b)->v.i;
      if (o == Op::Add) {
        auto* n = NewE<LocalConstIntExpr<Op::Add>>(pos, tInt);
        n->slot = slot;
        n->c = k;
        return n;
      }
      auto* n = NewE<LocalConstIntExpr<Op::Sub>>(pos, tInt);
      n->slot = slot;
      n->c = k;
      return n;
    }
    if (o == Op::Add) {
      auto* n = NewE<IntAddExpr>(pos, tInt);
      n->a = a; n->b = b;
      return a->IsConst() && b->IsConst() ? MakeConst(pos, tInt, Fold(n)) : n;
    }
    if (o == Op::Sub) {
      auto* n = NewE<IntSubExpr>(pos, tInt);
      n->a = a; n->b = b;
      return a->IsConst() && b->IsConst() ? MakeConst(pos, tInt, Fold(n)) : n;
    }
    auto* n = NewE<IntBinExpr>(pos, tInt);
    n->op = o;
    n->a = a; n->b = b;
    return a->IsConst() && b->IsConst() ? MakeConst(pos, tInt, Fold(n)) : n;
  }
  // Reached by "/" on two integers and by operations with at least one Float; the result is a
  // Float in each case.
  if (IsNumeric(ta) && IsNumeric(tb) && (o == Op::Add || o == Op::Sub || o == Op::Mul || o == Op::Div)) {
    auto* n = NewE<FltBinExpr>(pos, tFlt);
    n->op = o;
    n->a = Coerce(a, tFlt);
    n->b = Coerce(b, tFlt);
    return n->a->IsConst() && n->b->IsConst() ? MakeConst(pos, tFlt, Fold(n)) : n;
  }
  return bad();
}

struct OpConstCheck {};

// The order of the search is: names of the routine and its blocks, Self, members of the method's
// class, then the unit, its used units and the system scope. A name that turns out to be a type,
// routine, unit or built-in yields a pending node, since the next token decides what it means.
Expr* Compiler::Identifier(const QString& name, const Pos& pos) {
  QString key = LowerName(name);
  Sym* s = LookupLocal(name);
  // Self is in no scope; it is made up here unless a local of that name exists.
  if (!s && ctx && ctx->cls && key == u"self") return SelfExpr(pos);
  if (!s && ctx && ctx->cls) {
    ClassInfo* c = ctx->cls;
    if (c->FindField(key) >= 0 || c->FindMethods(key) || c->FindProp(key) || c->FindConst(key)) {
      if (ctx->classMethod && c->FindField(key) >= 0) Err(pos, QStringLiteral("Fields are not available in class methods"));
      // A bare member name in a method is handled as Self.name, so access rules and kinds of
      // members are dealt with in one place.
      return Member(SelfExpr(pos), name, pos);
    }
  }
  if (!s) s = Lookup(name);
  if (!s) Err(pos, QStringLiteral("Unknown name \"%1\"").arg(name));
  switch (s->k) {
    case Sym::Var: return VarExpr(s, pos);
    case Sym::Const: ++s->uses; return MakeConst(pos, s->type, s->val);
    case Sym::TypeS: {
      auto* t = NewE<TypeRefExpr>(pos, tMarker);
      t->t = s->type;
      return t;
    }
    case Sym::Routines: {
      // Within function F, "F := value" assigns the result. The test c == ctx confines this to the
      // innermost routine, because the "result" found by LookupLocal is the one belonging to that
      // routine.
      if (ctx && IsSym(":=")) {
        for (Ctx* c = ctx; c; c = c->outer)
          for (Routine* r : s->group)
            if (r == c->r && r->sig.result && c == ctx) {
              Sym* res = LookupLocal(QStringLiteral("result"));
              if (res) return VarExpr(res, pos);
            }
      }
      auto* rr = NewE<RoutineRefExpr>(pos, tMarker);
      rr->group = s->group;
      rr->name = name;
      return rr;
    }
    case Sym::Unit: {
      auto* u = NewE<UnitRefExpr>(pos, tMarker);
      u->unit = s->unit;
      return u;
    }
    case Sym::Intrinsic: {
      auto* i = NewE<IntrinsicRefExpr>(pos, tMarker);
      i->id = s->intrinsic;
      i->name = name;
      return i;
    }
  }
  Err(pos, QStringLiteral("Unknown name \"%1\"").arg(name));
}

// Reads a name with everything attached to it. The one case that returns null is a plain
// "inherited" for which the ancestor has no method, and callers have to allow for it.
Expr* Compiler::ParseDesignator() {
  Pos pos = Cur().pos;
  if (AcceptKw("inherited")) {
    if (!ctx || !ctx->cls || !ctx->r) Err(pos, QStringLiteral("\"inherited\" is only allowed in methods"));
    ClassInfo* parent = ctx->cls->parent;
    QString name = ctx->r->name;
    bool named = false;
    if (Cur().kind == Tk::Ident) {
      name = ExpectIdent();
      named = true;
    }
    const std::vector<Routine*>* g = parent ? parent->FindMethods(name.toLower()) : nullptr;
    if (!g) {
      if (!named) return nullptr;  // no inherited method: nothing to call
      Err(pos, QStringLiteral("No inherited method \"%1\"").arg(name));
    }
    auto* rr = NewE<RoutineRefExpr>(pos, tMarker);
    rr->group = Nameable(*g, parent, name, pos);
    rr->self = SelfExpr(pos);
    rr->inherited = true;
    rr->name = name;
    if (!named && !IsSym("(")) {
      // plain "inherited": the caller's own parameters are passed on
      std::vector<Expr*> args;
      // The parameters are passed as variables, so a value that the method has changed by now
      // reaches the ancestor's method in its changed form.
      for (size_t i = 0; i < ctx->r->sig.params.size(); ++i) {
        Sym* ps = LookupLocal(ctx->r->sig.params[i].name);
        if (ps) args.push_back(VarExpr(ps, pos));
      }
      return MakeCall(rr, args, pos);
    }
    return ParseSuffixes(rr);
  }
  QString name = ExpectIdent();
  Expr* e = Identifier(name, pos);
  return ParseSuffixes(e);
}

// The opening sign is consumed already, the closing one is consumed here, and an empty list is
// fine. The arguments stay unresolved, because a bracket list or a routine name takes its meaning
// from the parameter it ends up with.
std::vector<Expr*> Compiler::ParseArgs(const char* close) {
  std::vector<Expr*> args;
  if (!IsSym(close)) {
    do {
      args.push_back(ParseExpr());
    } while (AcceptSym(","));
  }
  ExpectSym(close);
  return args;
}

// Wraps e in one node after another as long as ".", "[" or "(" continues it, and returns at the
// first token that does not. The result may again be pending, so that an assignment can follow.
Expr* Compiler::ParseSuffixes(Expr* e) {
  ChainGuard chain(*this);
  for (;;) {
    Pos pos = Cur().pos;
    chain.Step(pos);
    if (AcceptSym(".")) {
      Pos np = Cur().pos;
      QString name;
      // Keywords are accepted after a dot, so a member can be reached even if its name is a
      // reserved word.
      if (Cur().kind == Tk::Ident || Cur().kind == Tk::Kw) name = toks[p++].text;
      else Err(QStringLiteral("Identifier expected"));
      if (auto* u = dynamic_cast<UnitRefExpr*>(e)) {
        Scope* saved = scope;
        Sym* s = FindIn(u->unit, name.toLower());
        if (!s) Err(np, QStringLiteral("Unknown name \"%1\" in unit \"%2\"").arg(name, u->unit->unitName));
        (void)saved;
        switch (s->k) {
          case Sym::Var: e = VarExpr(s, np); break;
          case Sym::Const: e = MakeConst(np, s->type, s->val); break;
          case Sym::TypeS: { auto* t = NewE<TypeRefExpr>(np, tMarker); t->t = s->type; e = t; break; }
          case Sym::Routines: { auto* rr = NewE<RoutineRefExpr>(np, tMarker); rr->group = s->group; rr->name = name; e = rr; break; }
          default: Err(np, QStringLiteral("Unexpected \"%1\"").arg(name));
        }
        continue;
      }
      e = Member(e, name, np);
      continue;
    }
    if (IsSym("[")) {
      if (dynamic_cast<TypeRefExpr*>(e) || dynamic_cast<BracketExpr*>(e)) break;
      ++p;
      std::vector<Expr*> idx = ParseArgs("]");
      if (idx.empty()) Err(pos, QStringLiteral("Index expected"));
      if (auto* pr = dynamic_cast<PropRefExpr*>(e)) {
        // A property declared with an index takes the entire list as its index. If it has none, or
        // has its index already, the loop below reads the property first and indexes the value it
        // gave.
        if (!pr->prop->index.empty() && pr->index.empty()) {
          pr->index = idx;
          continue;
        }
      }
      // a[1, 2] is treated as a[1][2], each round indexing the result of the one before.
      for (Expr* ix : idx) {
        e = FinalValue(e);
        Type* t = e->type;
        if (t->k == TK::Str) {
          auto* n = NewE<StrIndexExpr>(pos, tStr);
          n->str = e;
          n->index = Coerce(ix, tInt);
          e = n;
        } else if (IsArray(t)) {
          auto* n = NewE<IndexExpr>(pos, t->constArr ? tVar : t->elem);
          n->arr = e;
          Expr* fx = FinalValue(ix);
          // An enumeration value is kept as it is, since arrays may be declared over an
          // enumeration; other index values must convert to Integer.
          n->index = fx->type->k == TK::Enum ? fx : Coerce(fx, tInt);
          e = n;
        } else if (t->k == TK::Class) {
          const PropInfo* dp = nullptr;
          // The nearest class with a default property wins, so a descendant's own default hides an
          // inherited one.
          for (ClassInfo* c = t->cls; c && !dp; c = c->parent) dp = c->defaultProp;
          if (!dp) Err(pos, QStringLiteral("Class \"%1\" has no default property").arg(t->cls->name));
          auto* pr = NewE<PropRefExpr>(pos, dp->type);
          pr->prop = dp;
          pr->self = e;
          pr->index = idx;
          e = pr;
          // The whole list went to the property as its index, so the remaining values must not be
          // applied again.
          break;
        } else if (t->k == TK::Variant) {
          // Nothing is known about the contents of a Variant here; whether it can be indexed shows
          // when the program runs.
          auto* n = NewE<DynMemberExpr>(pos, tVar);
          n->e = e;
          n->index = Coerce(ix, tVar);
          e = n;
        } else {
          Err(pos, QStringLiteral("\"%1\" cannot be indexed").arg(TypeName(t)));
        }
      }
      continue;
    }
    if (IsSym("(")) {
      if (auto* rr = dynamic_cast<RoutineRefExpr*>(e)) {
        ++p;
        std::vector<Expr*> args = ParseArgs(")");
        e = MakeCall(rr, args, pos);
        continue;
      }
      if (auto* ir = dynamic_cast<IntrinsicRefExpr*>(e)) {
        ++p;
        std::vector<Expr*> args = ParseArgs(")");
        // a.Add(x) reaches MakeIntrinsic as the list a, x, with the array always in front for
        // these methods.
        if (ir->self) args.insert(args.begin(), ir->self);
        e = MakeIntrinsic(ir->id, ir->name, args, pos);
        continue;
      }
      if (auto* tr = dynamic_cast<TypeRefExpr*>(e)) {
        ++p;
        std::vector<Expr*> args = ParseArgs(")");
        if (args.size() != 1) Err(pos, QStringLiteral("A type cast takes one value"));
        Expr* a = FinalValue(args[0]);
        Type* t = tr->t;
        if (t->k == TK::Class) {
          // A cast to a class is the same node as "as".
          auto* n = NewE<AsExpr>(pos, t);
          n->e = a;
          n->cls = t->cls;
          e = n;
        } else if (t->k == TK::Int || t->k == TK::Enum || t->k == TK::Bool) {
          if (!IsOrdinal(a->type) && a->type->k != TK::Variant && a->type->k != TK::Float)
            Err(pos, QStringLiteral("Invalid type cast"));
          auto* n = NewE<ConvExpr>(pos, t);
          n->e = a;
          e = FoldIf(n);
        } else if (t->k == TK::Float || t->k == TK::Str || t->k == TK::Variant) {
          e = Coerce(a, t);
          if (t->k == TK::Str && a->type->k != TK::Str && a->type->k != TK::Variant) Err(pos, QStringLiteral("Invalid type cast"));
        } else {
          e = Coerce(a, t);
        }
        continue;
      }
      // A variable, field or property that holds a procedural value can be called like a routine.
      // Otherwise the loop ends and returns e, not the resolved node, so that the caller still has
      // the pending form.
      Expr* fe = Final(e);
      if (fe->type && fe->type->k == TK::Proc) {
        ++p;
        std::vector<Expr*> args = ParseArgs(")");
        auto* n = NewE<ProcCallExpr>(pos, fe->type->sig.result ? fe->type->sig.result : NewT(TK::Void));
        n->proc = fe;
        BuildArgs(nullptr, fe->type->sig, args, n->args, pos);
        e = n;
        continue;
      }
      break;
    }
    break;
  }
  return e;
}

// Members, calls and properties ------------------------------------------------------------------

Expr* Compiler::Member(Expr* e, const QString& name, const Pos& pos) {
  // Resolves "e.name" by what e is. A type name gives enumeration elements, class methods and
  // class constants; for a value the type decides, and for a class the order is field, method,
  // property, constant. Methods, properties and array members stay pending, so they can be used
  // with or without arguments.
  QString key = name.toLower();
  if (auto* tr = dynamic_cast<TypeRefExpr*>(e)) {
    Type* t = tr->t;
    if (t->k == TK::Enum) {
      for (size_t i = 0; i < t->enumNames.size(); ++i)
        if (t->enumNames[i].toLower() == key) return MakeConst(pos, t, Value::Int(t->enumVals[i]));
      Err(pos, QStringLiteral("\"%1\" is no element of \"%2\"").arg(name, t->name));
    }
    if (t->k == TK::Class) {
      ClassInfo* c = t->cls;
      if (auto* g = c->FindMethods(key)) {
        auto* rr = NewE<RoutineRefExpr>(pos, tMarker);
        rr->group = Nameable(*g, c, name, pos);
        // The class reference in self leads two ways: a constructor creates a new object, a class
        // method runs with the class as Self. An ordinary method is refused by CallRoutine because
        // of this flag.
        rr->viaClass = true;
        rr->cls = c;
        auto* cr = NewE<ClassRefExpr>(pos, c->refType);
        cr->cls = c;
        rr->self = cr;
        rr->name = name;
        return rr;
      }
      if (auto* k = c->FindConst(key)) return MakeConst(pos, k->first, k->second);
      Err(pos, QStringLiteral("Unknown class member \"%1.%2\"").arg(c->name, name));
    }
    Err(pos, QStringLiteral("Unknown member \"%1\"").arg(name));
  }
  e = FinalValue(e);
  Type* t = e->type;
  switch (t->k) {
    case TK::Class:
    case TK::ClassRef: {
      ClassInfo* c = t->cls;
      bool isRef = t->k == TK::ClassRef;
      // A class reference has no object behind it, so fields are not looked for; such a name goes
      // on to the methods, properties and constants.
      if (!isRef) {
        int fi = c->FindField(key);
        if (fi >= 0) {
          auto* n = NewE<FieldExpr>(pos, c->fieldTypes[fi]);
          n->obj = e;
          n->idx = fi;
          return n;
        }
      }
      if (auto* g = c->FindMethods(key)) {
        auto* rr = NewE<RoutineRefExpr>(pos, tMarker);
        rr->group = Nameable(*g, c, name, pos);
        rr->self = e;
        rr->viaClass = isRef;
        rr->cls = c;
        rr->name = name;
        return rr;
      }
      if (auto* pi = c->FindProp(key)) {
        auto* pr = NewE<PropRefExpr>(pos, pi->type);
        pr->prop = pi;
        pr->self = e;
        return pr;
      }
      if (auto* k = c->FindConst(key)) return MakeConst(pos, k->first, k->second);
      Err(pos, QStringLiteral("Unknown member \"%1\" of class \"%2\"").arg(name, c->name));
    }
    case TK::Record: {
      int fi = t->FieldIndex(key);
      if (fi < 0) Err(pos, QStringLiteral("Unknown field \"%1\" of record \"%2\"").arg(name, t->name));
      auto* n = NewE<RecFieldExpr>(pos, t->fields[fi].type);
      n->rec = e;
      n->idx = fi;
      return n;
    }
    case TK::DArray:
    case TK::SArray: {
      static const std::pair<const char*, int> m[] = {
          {"add", iArrAdd}, {"push", iArrAdd}, {"delete", iArrDelete}, {"insert", iArrInsert},
          {"indexof", iArrIndexOf}, {"clear", iArrClear}, {"setlength", iArrSetLength}, {"high", iArrHigh},
          {"low", iArrLow}, {"length", iArrLength}, {"count", iArrLength}, {"contains", iArrContains},
          {"pop", iArrPop}, {"copy", iArrCopy}};
      for (auto& it : m) {
        if (key == QLatin1String(it.first)) {
          auto* ir = NewE<IntrinsicRefExpr>(pos, tMarker);
          ir->id = it.second;
          ir->name = name;
          ir->self = e;
          return ir;
        }
      }
      Err(pos, QStringLiteral("Unknown array member \"%1\"").arg(name));
    }
    case TK::Str:
      if (key == u"length") {
        auto* n = NewE<LengthExpr>(pos, tInt);
        n->e = e;
        n->isStr = true;
        return n;
      }
      Err(pos, QStringLiteral("Unknown string member \"%1\"").arg(name));
    case TK::Variant: {
      // The name keeps its spelling and is looked up at run time, so a misspelled member of a
      // Variant is not noticed by the compiler.
      auto* n = NewE<DynMemberExpr>(pos, tVar);
      n->e = e;
      n->name = name;
      return n;
    }
    default: break;
  }
  Err(pos, QStringLiteral("\"%1\" has no members").arg(TypeName(t)));
}

// An argument for a by-reference parameter has to be a variable of the same type: the routine
// writes into it directly, so there is no place for a conversion. Routine names and properties
// count as no variable.
int ArgCost(Compiler& c, const Param& prm, Expr* a) {
  if (prm.isRef()) {
    Expr* f = dynamic_cast<RoutineRefExpr*>(a) || dynamic_cast<PropRefExpr*>(a) ? nullptr : a;
    if (!f || !f->IsLValue()) return -1;
    return c.SameType(f->type, prm.type) ? 0 : -1;
  }
  return c.Fit(a, prm.type);
}

// Takes the candidate with the lowest sum of costs. A later one must be strictly cheaper to
// replace an earlier one, so on equal cost the order of declaration decides. Omitted arguments add
// nothing if the parameter has a default.
Routine* Compiler::Choose(const std::vector<Routine*>& group, std::vector<Expr*>& args, const Pos& pos,
                          const QString& name) {
  // The caller's list is changed in place, so each argument is resolved once and BuildArgs goes on
  // with the same nodes. Bracket lists and routine names stay pending because each candidate may
  // give them a different meaning.
  for (Expr*& a : args)
    if (!dynamic_cast<BracketExpr*>(a) && !dynamic_cast<RoutineRefExpr*>(a)) a = Final(a);
  Routine* best = nullptr;
  int bestCost = 1 << 30;
  int count = 0;
  for (Routine* r : group) {
    const auto& ps = r->sig.params;
    if (args.size() > ps.size()) continue;
    bool ok = true;
    int cost = 0;
    for (size_t i = 0; i < ps.size() && ok; ++i) {
      if (i >= args.size()) {
        ok = ps[i].hasDefault;
        continue;
      }
      int k = ArgCost(*this, ps[i], args[i]);
      if (k < 0) ok = false;
      else cost += k;
    }
    if (!ok) continue;
    ++count;
    if (cost < bestCost) {
      bestCost = cost;
      best = r;
    }
  }
  if (best) {
    if (!best->deprecated.isEmpty())
      Msg(TXqvScriptMessageInfo::mkWarning, pos,
          QStringLiteral("\"%1\" is deprecated: %2").arg(best->name, best->deprecated));
    return best;
  }
  // A single candidate allows a precise message about the first argument that does not fit. With
  // several overloads just the general one can be given.
  if (group.size() == 1) {
    // no fit: report the first offending argument
    Routine* r = group[0];
    const auto& ps = r->sig.params;
    if (args.size() > ps.size()) Err(pos, QStringLiteral("Too many arguments for \"%1\"").arg(name));
    for (size_t i = 0; i < ps.size(); ++i) {
      if (i >= args.size()) {
        if (!ps[i].hasDefault) Err(pos, QStringLiteral("Not enough arguments for \"%1\"").arg(name));
        continue;
      }
      if (ps[i].isRef()) {
        if (ArgCost(*this, ps[i], args[i]) < 0)
          Err(args[i]->pos, QStringLiteral("Argument %1 of \"%2\" must be a variable of type \"%3\"")
                                .arg(i + 1).arg(name, TypeName(ps[i].type)));
      } else {
        // Called for its error message alone; the converted node is not used.
        Coerce(args[i], ps[i].type, QStringLiteral("for argument %1 of \"%2\"").arg(i + 1).arg(name));
      }
    }
  }
  Err(pos, QStringLiteral("There is no overload of \"%1\" for these arguments").arg(name));
}

// Fills one Arg per parameter in order, converting, referencing or supplying the default. A null r
// means a call through a procedural value: Choose has not run then, so surplus arguments are
// caught here.
void Compiler::BuildArgs(Routine* r, const Signature& sig, std::vector<Expr*>& args, std::vector<Arg>& out,
                         const Pos& pos) {
  const auto& ps = sig.params;
  if (!r) {
    if (args.size() > ps.size()) Err(pos, QStringLiteral("Too many arguments"));
  }
  for (size_t i = 0; i < ps.size(); ++i) {
    Arg a;
    if (i < args.size()) {
      if (ps[i].isRef()) {
        Expr* f = Final(args[i]);
        if (!f->IsLValue() || !SameType(f->type, ps[i].type))
          Err(f->pos, QStringLiteral("Argument %1 must be a variable of type \"%2\"").arg(i + 1).arg(TypeName(ps[i].type)));
        a.e = f;
        a.byRef = true;
        if (auto* vr = dynamic_cast<SlotExpr*>(f)) (void)vr;
      } else {
        bool literal = dynamic_cast<BracketExpr*>(args[i]) != nullptr;
        Expr* f = Coerce(args[i], ps[i].type, QStringLiteral("for argument %1").arg(i + 1));
        a.e = f;
        // Records and other value types are copied for the routine, so changing the parameter does
        // not change the caller's variable. A const parameter goes without the copy.
        a.clone = IsValueType(ps[i].type) && ps[i].mode != TXqvScriptParam::pmConst;
        if (ps[i].type->constArr && !literal) {
          // only literals and open-array parameters pass on as "array of const"
          Expr* inner = f;
          // Coerce may have laid a conversion on top; the question is what kind of variable lies
          // under it.
          if (auto* cv = dynamic_cast<ConvExpr*>(f)) inner = cv->e;
          bool openParam = inner->type && inner->type->k == TK::DArray && (inner->type->open || inner->type->constArr) &&
                           dynamic_cast<SlotExpr*>(inner) != nullptr;
          a.constArr = !openParam;
        }
      }
    } else {
      if (!ps[i].hasDefault) Err(pos, QStringLiteral("Not enough arguments"));
      a.e = MakeConst(pos, ps[i].type, ps[i].def);
      if (ps[i].type->k == TK::DArray && ps[i].def.k != VK::Arr) a.e = NewE<ArrayLiteralExpr>(pos, ps[i].type);
    }
    out.push_back(a);
  }
}

// Settles a pending routine with its arguments: Choose picks the overload, then a method reached
// without an object gets the Self of the surrounding method.
Expr* Compiler::MakeCall(RoutineRefExpr* rr, std::vector<Expr*>& args, const Pos& pos) {
  Routine* r = Choose(rr->group, args, pos, rr->name.isEmpty() ? rr->group[0]->name : rr->name);
  Expr* self = rr->self;
  if (!self && r->isMethod) {
    if (!ctx || !ctx->cls) Err(pos, QStringLiteral("Method \"%1\" needs an object").arg(r->name));
    self = SelfExpr(pos);
  }
  return CallRoutine(r, self, args, pos, rr->inherited, rr->viaClass);
}

// Builds the call of a routine that has been chosen already; operators, property accessors and
// ordinary calls meet here. It decides on virtual dispatch, on creating an object and on how far
// the enclosing frames are, and leaves the arguments to BuildArgs.
Expr* Compiler::CallRoutine(Routine* r, Expr* self, std::vector<Expr*>& args, const Pos& pos, bool isInherited,
                            bool viaClass) {
  ++r->uses;
  Type* rt = r->sig.result ? r->sig.result : NewT(TK::Void);
  // The result of a constructor is the class it was called on, not the class that declares it:
  // TChild.Create is a TChild even if Create is inherited from TObject.
  if (r->isCtor) rt = self && self->type->k == TK::ClassRef ? self->type->cls->type : (ctx && ctx->cls ? ctx->cls->type : rt);
  // Free of TObject is replaced by a node that passes the object to FreeObject, so the empty
  // native body that Setup registers is not what runs. The comparison with pd.tobject leaves a
  // method named Free in another class alone.
  if (r->name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0 && r->cls == pd.tobject) {
    auto* n = NewE<BuiltinExpr>(pos, NewT(TK::Void));
    n->args = {self};
    n->fn = [](BuiltinExpr& b, Frame& f, Value&) {
      Value v;
      b.args[0]->Eval(f, v);
      FreeObject(f, v, b.pos);
    };
    return n;
  }
  auto* c = NewE<CallExpr>(pos, rt);
  c->r = r;
  c->self = (r->isMethod || r->isClassMethod) ? self : nullptr;
  c->isInherited = isInherited;
  // A vmt of 0 or more is the routine's place in the class's table, and the object's own class
  // then decides at run time.
  c->isVirtual = r->vmt >= 0 && !isInherited;
  // On a class, a constructor makes a new object. In "inherited Create" Self is an object already,
  // so its type is not ClassRef and the constructor just works on that object.
  if (r->isCtor && self && self->type->k == TK::ClassRef && viaClass) {
    c->newObject = true;
    c->ctorClass = self->type->cls;
    // With the class written out, abstract classes can be refused now. For a variable of type
    // "class of" the class is unknown here, so the call keeps its virtual dispatch.
    if (auto* cr = dynamic_cast<ClassRefExpr*>(self)) {
      CheckAbstract(cr->cls, pos);
      c->isVirtual = false;
      if (cr->cls != r->cls) {
        // the static class is known: take its own implementation of a virtual constructor
        if (r->vmt >= 0) c->r = cr->cls->vmt[r->vmt];
      }
    }
  } else if (r->isCtor && (!self || self->type->k != TK::Class)) {
    Err(pos, QStringLiteral("A constructor is called on a class or inside a method"));
  }
  if (r->isMethod && !r->isClassMethod && !r->isCtor && viaClass)
    Err(pos, QStringLiteral("Method \"%1\" needs an object").arg(r->name));
  if (r->level > 1) {
    if (!ctx) Err(pos, QStringLiteral("Nested routine called out of its scope"));
    // The number of frames between the caller and the frame that surrounds the routine. For a
    // routine of level 2 called by its owner at level 1 that is 1 - (2 - 1) = 0; when it calls
    // itself from level 2 it is 2 - 1 = 1.
    c->outerHops = ctx->level - (r->level - 1);
  }
  BuildArgs(r, r->sig, args, c->args, pos);
  return c;
}

// A property stored in a field is read without a call. Otherwise the getter is chosen by the index
// values, in a copy of the list, since Choose changes what it is given.
Expr* Compiler::PropRead(PropRefExpr* pr) {
  const PropInfo* pi = pr->prop;
  if (pi->readField >= 0) {
    auto* n = NewE<FieldExpr>(pr->pos, pi->type);
    n->obj = pr->self;
    n->idx = pi->readField;
    return n;
  }
  if (pi->readR.empty()) Err(pr->pos, QStringLiteral("Property \"%1\" cannot be read").arg(pi->name));
  if (pi->index.size() != pr->index.size()) Err(pr->pos, QStringLiteral("Property \"%1\" needs %2 index value(s)").arg(pi->name).arg(pi->index.size()));
  std::vector<Expr*> args = pr->index;
  Routine* r = Choose(pi->readR, args, pr->pos, pi->name);
  return CallRoutine(r, pr->self, args, pr->pos, false, pr->self->type->k == TK::ClassRef);
}

void Compiler::CheckAbstract(ClassInfo* c, const Pos& pos) {
  // Host classes are not tested, nor are script classes that descend from one, as ParseClass hands
  // the external mark down.
  if (c->external) return;
  // An override replaces the abstract entry in the class's own table, so an abstract routine still
  // found there has no implementation.
  for (Routine* r : c->vmt)
    if (r->isAbstract) Err(pos, QStringLiteral("Trying to create an instance of the abstract class \"%1\"").arg(c->name));
  if (c->isAbstract) Err(pos, QStringLiteral("Trying to create an instance of the abstract class \"%1\"").arg(c->name));
}

// Built-in routines that work on their argument nodes -------------------------------------------

static Value* RefOf(Expr* e, Frame& f, std::shared_ptr<Heap>& keep) {
  // Gives the place where the value is stored, for changing it directly. That place may belong to
  // a heap object, which keep holds on to, so keep has to live as long as the pointer is used.
  Value* v = e->RefKeep(f, keep);
  if (!v) RaiseRtAt(e->pos, QStringLiteral("Variable expected"));
  return v;
}

// Builds the node for a built-in; for an array method args[0] is the array. A BuiltinExpr carries
// a function that evaluates its own argument nodes, which makes the order of evaluation part of
// each function below.
Expr* Compiler::MakeIntrinsic(int id, const QString& name, std::vector<Expr*>& args, const Pos& pos) {
  auto need = [&](size_t lo, size_t hi) {
    if (args.size() < lo || args.size() > hi) Err(pos, QStringLiteral("Wrong number of arguments for \"%1\"").arg(name));
  };
  auto bi = [&](Type* t) {
    auto* n = NewE<BuiltinExpr>(pos, t);
    return n;
  };
  // Resolves an argument that will be changed and insists that it is a variable.
  auto var = [&](size_t i) {
    Expr* e = Final(args[i]);
    if (!e->IsLValue()) Err(e->pos, QStringLiteral("Argument %1 of \"%2\" must be a variable").arg(i + 1).arg(name));
    return e;
  };
  Type* tVoid = NewT(TK::Void);
  switch (id) {
    case iPrint:
    case iPrintLn: {
      auto* n = bi(tVoid);
      for (Expr* a : args) n->args.push_back(FinalValue(a));
      bool ln = id == iPrintLn;
      // One concatenation printed: a sink of parts takes them without the
      // joined copy (a page's text is the largest part of most).
      auto* cat = n->args.size() == 1 ? dynamic_cast<StrConcatExpr*>(n->args[0]) : nullptr;
      n->fn = [ln, cat](BuiltinExpr& b, Frame& f, Value&) {
        // Decided when the statement runs, since the sink belongs to the execution. cat points to
        // the argument node, which pd keeps alive as long as this one.
        if (cat && f.ex->printParts) {
          PrintConcatParts(*cat, f);
          if (ln) f.ex->Print(QStringLiteral("\r\n"));
          return;
        }
        QString s;
        for (Expr* a : b.args) {
          if (a->type->k == TK::Str) s += a->EvalStr(f);
          else {
            Value v;
            a->Eval(f, v);
            s += ToStr(v);
          }
        }
        f.ex->Print(s);
        if (ln) f.ex->Print(QStringLiteral("\r\n"));
      };
      return n;
    }
    case iLength:
    case iArrLength: {
      need(1, 1);
      Expr* a = FinalValue(args[0]);
      if (a->type->k != TK::Str && !IsArray(a->type) && a->type->k != TK::Variant)
        Err(pos, QStringLiteral("\"Length\" needs a string or an array"));
      // The length of a static array is part of its type, so the array expression itself is not
      // evaluated.
      if (a->type->k == TK::SArray) return MakeConst(pos, tInt, Value::Int(a->type->high - a->type->low + 1));
      if (a->type->k == TK::Variant) {
        auto* n = bi(tInt);
        n->args = {a};
        n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
          Value v;
          b.args[0]->Eval(f, v);
          // A Variant answers by its contents: the number of characters, of elements or of map
          // entries, and 0 for everything else.
          if (v.k == VK::Str) out.SetInt(v.s.size());
          else if (v.k == VK::Arr) out.SetInt(ArrOf(v) ? (int64_t)ArrOf(v)->v.size() : 0);
          else if (v.k == VK::Map) out.SetInt((int64_t)static_cast<MapData*>(v.h.get())->v.size());
          else out.SetInt(0);
        };
        return n;
      }
      auto* n = NewE<LengthExpr>(pos, tInt);
      n->e = a;
      n->isStr = a->type->k == TK::Str;
      return n;
    }
    case iSetLength:
    case iArrSetLength: {
      need(2, 2);
      Expr* a = var(0);
      Expr* len = Coerce(args[1], tInt);
      if (a->type->k == TK::Str) {
        auto* n = bi(tVoid);
        n->args = {a, len};
        n->fn = [](BuiltinExpr& b, Frame& f, Value&) {
          // The new length is evaluated before the variable is located: the expression may run
          // script code that changes the variable, and a pointer obtained earlier would then be
          // stale.
          int64_t k = b.args[1]->EvalInt(f);
          if (k < 0) k = 0;
          if (k > f.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
          std::shared_ptr<Heap> keep;
          Value* v = RefOf(b.args[0], f, keep);
          QString s = v->s;
          // Shortens or fills up with spaces: 'ab' set to length 4 gets two blanks at the end. A
          // negative length was raised to 0 above and gives an empty string.
          if (k < s.size()) s.truncate(k);
          else s += QString(k - s.size(), QLatin1Char(' '));
          v->SetStr(s);
        };
        return n;
      }
      if (a->type->k != TK::DArray) Err(pos, QStringLiteral("\"SetLength\" needs a dynamic array or a string"));
      Type* et = a->type->elem;
      auto* n = bi(tVoid);
      n->args = {a, len};
      n->fn = [et](BuiltinExpr& b, Frame& f, Value&) {
        int64_t k = b.args[1]->EvalInt(f);
        if (k < 0) k = 0;
        f.ex->CheckArr(k);
        std::shared_ptr<Heap> keep;
        Value* v = RefOf(b.args[0], f, keep);
        // An array variable may have no storage yet; it gets an empty array before its length is
        // set.
        if (!v->h) {
          v->Clear();
          v->k = VK::Arr;
          v->h = std::make_shared<ArrayData>();
        }
        ArrayData* d = ArrOf(*v);
        // An element passed by reference is a pointer into this list. Resizing could move the
        // elements, so it is refused as long as there are such pins.
        if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
        size_t old = d->v.size();
        // Growth is reported before the memory is taken; shrinking is not reported. The new
        // elements then receive the initial value of their type, because resize alone leaves them
        // without one.
        if ((size_t)k > old) ChargeElements(d, k - (int64_t)old);
        d->v.resize((size_t)k);
        for (size_t i = old; i < (size_t)k; ++i) InitValue(d->v[i], et);
      };
      return n;
    }
    case iLow:
    case iHigh:
    case iArrLow:
    case iArrHigh: {
      need(1, 1);
      bool high = id == iHigh || id == iArrHigh;
      // Type names are examined before the argument is resolved, since Final would reject most of
      // them as values.
      if (auto* tr = dynamic_cast<TypeRefExpr*>(args[0])) {
        Type* t = tr->t;
        if (t->k == TK::Int) return MakeConst(pos, tInt, Value::Int(high ? INT64_MAX : INT64_MIN));
        if (t->k == TK::Enum) return MakeConst(pos, t, Value::Int(high ? t->high : t->low));
        if (t->k == TK::Bool) return MakeConst(pos, t, Value::Bool(high));
        if (t->k == TK::SArray) return MakeConst(pos, tInt, Value::Int(high ? t->high : t->low));
        Err(pos, QStringLiteral("\"%1\" needs an ordinal type or an array").arg(name));
      }
      Expr* a = FinalValue(args[0]);
      if (a->type->k == TK::SArray) return MakeConst(pos, tInt, Value::Int(high ? a->type->high : a->type->low));
      if (a->type->k == TK::Str) {
        // Characters are counted from 1, so High of a string is its length.
        if (!high) return MakeConst(pos, tInt, Value::Int(1));
        auto* n = NewE<LengthExpr>(pos, tInt);
        n->e = a;
        n->isStr = true;
        return n;
      }
      if (a->type->k != TK::DArray) Err(pos, QStringLiteral("\"%1\" needs an ordinal type or an array").arg(name));
      if (!high) return MakeConst(pos, tInt, Value::Int(0));
      auto* len = NewE<LengthExpr>(pos, tInt);
      len->e = a;
      // High is the length minus 1. For an empty array that is -1, so a loop from 0 to High(a)
      // does not run at all.
      auto* n = NewE<IntSubExpr>(pos, tInt);
      n->a = len;
      n->b = MakeConst(pos, tInt, Value::Int(1));
      return n;
    }
    case iInc:
    case iDec:
    case iSucc:
    case iPred: {
      need(1, 2);
      bool isInc = id == iInc || id == iSucc;
      // Inc and Dec change a variable, while Succ and Pred compute a new value and accept any
      // ordinal expression.
      Expr* a = id == iInc || id == iDec ? var(0) : FinalValue(args[0]);
      if (!IsOrdinal(a->type)) Err(pos, QStringLiteral("\"%1\" needs an ordinal").arg(name));
      Expr* step = args.size() > 1 ? Coerce(args[1], tInt) : MakeConst(pos, tInt, Value::Int(1));
      if (id == iSucc || id == iPred) {
        // Keeps the operand's type, so the successor of an enumeration element is again of that
        // enumeration.
        auto* n = NewE<IntBinExpr>(pos, a->type);
        n->op = isInc ? Op::Add : Op::Sub;
        n->a = a;
        n->b = step;
        return FoldIf(n);
      }
      auto* n = NewE<IncExpr>(pos, tVoid);
      n->var = a;
      n->step = step;
      n->isInc = isInc;
      // A constant step is read now and needs no frame. Together with localSlot it lets
      // ParseAssignOrCall turn the call into a statement that adds a fixed number to a slot.
      if (typeid(*step) == typeid(ConstExpr)) {
        Frame none{nullptr, nullptr, nullptr};
        n->constStep = true;
        n->delta = step->EvalInt(none);
      }
      if (typeid(*a) == typeid(LocalExpr)) n->localSlot = static_cast<LocalExpr*>(a)->slot;
      return n;
    }
    case iOrd: {
      need(1, 1);
      Expr* a = FinalValue(args[0]);
      if (a->type->k == TK::Str) {
        auto* n = bi(tInt);
        n->args = {a};
        n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
          QString s = b.args[0]->EvalStr(f);
          // The first UTF-16 unit of the string, 0 for an empty one; Ord('A') is folded to 65.
          out.SetInt(s.isEmpty() ? 0 : s.at(0).unicode());
        };
        return n->args[0]->IsConst() ? MakeConst(pos, tInt, Fold(n)) : n;
      }
      if (!IsOrdinal(a->type) && a->type->k != TK::Variant) Err(pos, QStringLiteral("\"Ord\" needs an ordinal"));
      auto* n = NewE<ConvExpr>(pos, tInt);
      n->e = a;
      return FoldIf(n);
    }
    case iChr: {
      need(1, 1);
      auto* n = bi(tStr);
      n->args = {Coerce(args[0], tInt)};
      n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
        int64_t c = b.args[0]->EvalInt(f);
        if (c < 0 || c > 0x10FFFF) RaiseRtAt(b.pos, QStringLiteral("Invalid character code %1").arg(c), QStringLiteral("ERangeError"));
        char32_t c32 = (char32_t)c;
        // A code above 0xFFFF takes two UTF-16 units: Chr(0x1F600) is a string of length 2.
        out.SetStr(c <= 0xFFFF ? QString(QChar((ushort)c)) : QString::fromUcs4(&c32, 1));
      };
      return n->args[0]->IsConst() ? MakeConst(pos, tStr, Fold(n)) : n;
    }
    case iAssigned: {
      need(1, 1);
      Expr* a = FinalValue(args[0]);
      if (a->type->k != TK::Class && a->type->k != TK::Proc && a->type->k != TK::ClassRef && a->type->k != TK::Variant)
        Err(pos, QStringLiteral("\"Assigned\" needs an object or a procedural value"));
      auto* n = bi(tBool);
      n->args = {a};
      n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
        Value v;
        b.args[0]->Eval(f, v);
        // A handle is enough. An object that has been destroyed still counts as assigned as long
        // as the variable refers to it; a class reference has no handle and is tested by its
        // pointer.
        bool r = v.h != nullptr || (v.k == VK::Class && v.p);
        if (v.k == VK::Obj && v.h && ObjOf(v)->destroyed) r = true;
        out.SetBool(r);
      };
      return n;
    }
    case iInclude:
    case iExclude: {
      need(2, 2);
      Expr* a = var(0);
      if (a->type->k != TK::Set) Err(pos, QStringLiteral("\"%1\" needs a set variable").arg(name));
      Expr* el = Coerce(args[1], a->type->elem);
      int64_t low = a->type->elem->low;
      bool inc = id == iInclude;
      auto* n = bi(tVoid);
      n->args = {a, el};
      n->fn = [inc, low](BuiltinExpr& b, Frame& f, Value&) {
        // Bits are counted from the lowest element: in an enumeration that starts at 3, the
        // element with value 5 is bit 2. Values outside the 64 bits leave the set as it is.
        int64_t x = b.args[1]->EvalInt(f) - low;
        std::shared_ptr<Heap> keep;
        Value* v = RefOf(b.args[0], f, keep);
        if (x >= 0 && x < 64) v->i = inc ? (v->i | (int64_t(1) << x)) : (v->i & ~(int64_t(1) << x));
      };
      return n;
    }
    case iArrAdd:
    case iArrInsert:
    case iArrDelete:
    case iArrIndexOf:
    case iArrContains:
    case iArrClear:
    case iArrPop:
    case iArrCopy: {
      // Resolved as a value here; the methods that change the array ask RefOf for its storage when
      // they run, and that call raises the error if there is none.
      Expr* a = FinalValue(args[0]);
      Type* at = a->type;
      if (at->k != TK::DArray) Err(pos, QStringLiteral("\"%1\" needs a dynamic array").arg(name));
      Type* et = at->constArr ? tVar : at->elem;
      bool clone = IsValueType(et);
      auto* n = bi(tVoid);
      n->args.push_back(a);
      if (id == iArrAdd) {
        if (args.size() < 2) Err(pos, QStringLiteral("\"%1\" needs a value").arg(name));
        for (size_t i = 1; i < args.size(); ++i) n->args.push_back(Coerce(args[i], et));
        n->fn = [clone](BuiltinExpr& b, Frame& f, Value&) {
          // All values are computed before the array is touched. a.Add(a.Length) therefore adds
          // the old length, and script code run by an argument cannot pull the storage away from
          // under the pointer below.
          std::vector<Value> vals(b.args.size() - 1);
          for (size_t i = 1; i < b.args.size(); ++i) {
            b.args[i]->Eval(f, vals[i - 1]);
            // Value types are copied, so the array does not go on sharing a record with the
            // variable it came from.
            if (clone) vals[i - 1] = CloneDeep(vals[i - 1]);
          }
          std::shared_ptr<Heap> keep;
          Value* v = RefOf(b.args[0], f, keep);
          if (!v->h) { v->Clear(); v->k = VK::Arr; v->h = std::make_shared<ArrayData>(); }
          ArrayData* d = ArrOf(*v);
          if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
          f.ex->CheckArr((int64_t)(d->v.size() + vals.size()));
          ChargeElements(d, (int64_t)vals.size());
          for (auto& x : vals) d->v.push_back(std::move(x));
        };
        return n;
      }
      if (id == iArrInsert) {
        need(3, 3);
        n->args.push_back(Coerce(args[1], tInt));
        n->args.push_back(Coerce(args[2], et));
        n->fn = [clone](BuiltinExpr& b, Frame& f, Value&) {
          int64_t i = b.args[1]->EvalInt(f);
          Value x;
          b.args[2]->Eval(f, x);
          if (clone) x = CloneDeep(x);
          std::shared_ptr<Heap> keep;
          Value* v = RefOf(b.args[0], f, keep);
          if (!v->h) { v->Clear(); v->k = VK::Arr; v->h = std::make_shared<ArrayData>(); }
          ArrayData* d = ArrOf(*v);
          if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
          // An index equal to the length is allowed and appends.
          if (i < 0 || i > (int64_t)d->v.size()) RaiseRtAt(b.pos, QStringLiteral("Index %1 out of bounds").arg(i), QStringLiteral("ERangeError"));
          f.ex->CheckArr((int64_t)d->v.size() + 1);
          ChargeElements(d, 1);
          d->v.insert(d->v.begin() + i, std::move(x));
        };
        return n;
      }
      if (id == iArrDelete) {
        need(2, 3);
        n->args.push_back(Coerce(args[1], tInt));
        n->args.push_back(args.size() > 2 ? Coerce(args[2], tInt) : MakeConst(pos, tInt, Value::Int(1)));
        n->fn = [](BuiltinExpr& b, Frame& f, Value&) {
          int64_t i = b.args[1]->EvalInt(f), c = b.args[2]->EvalInt(f);
          std::shared_ptr<Heap> keep;
          Value* v = RefOf(b.args[0], f, keep);
          ArrayData* d = ArrOf(*v);
          int64_t n = d ? (int64_t)d->v.size() : 0;
          // An array without storage has n = 0, so each index fails here, and the lines below can
          // rely on d not being null.
          if (i < 0 || i >= n) RaiseRtAt(b.pos, QStringLiteral("Index %1 out of bounds").arg(i), QStringLiteral("ERangeError"));
          if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
          // The count is cut to what is left: deleting 10 elements from index 3 of 5 removes 2. A
          // negative count removes nothing.
          c = std::max<int64_t>(0, std::min(c, n - i));
          d->v.erase(d->v.begin() + i, d->v.begin() + i + c);
        };
        return n;
      }
      if (id == iArrIndexOf || id == iArrContains) {
        need(2, 2);
        // The node was made without a result type; these two methods return a value, so the type
        // is replaced.
        n->type = id == iArrIndexOf ? tInt : tBool;
        n->args.push_back(Coerce(args[1], et));
        bool contains = id == iArrContains;
        n->fn = [contains](BuiltinExpr& b, Frame& f, Value& out) {
          Value arr, x;
          b.args[0]->Eval(f, arr);
          b.args[1]->Eval(f, x);
          // Searches from the front and stops at the first equal element; -1 means not found,
          // which Contains turns into False.
          int64_t r = -1;
          if (ArrayData* d = ArrOf(arr))
            for (size_t i = 0; i < d->v.size(); ++i)
              if (VariantEquals(d->v[i], x)) { r = (int64_t)i; break; }
          if (contains) out.SetBool(r >= 0);
          else out.SetInt(r);
        };
        return n;
      }
      if (id == iArrPop) {
        need(1, 1);
        n->type = et;
        n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
          std::shared_ptr<Heap> keep;
          Value* v = RefOf(b.args[0], f, keep);
          ArrayData* d = ArrOf(*v);
          if (!d || d->v.empty()) RaiseRtAt(b.pos, QStringLiteral("Array is empty"), QStringLiteral("ERangeError"));
          if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
          // The element is moved out before its place is removed, so it is not copied.
          out = std::move(d->v.back());
          d->v.pop_back();
        };
        return n;
      }
      if (id == iArrCopy) {
        need(1, 1);
        n->type = at;
        n->fn = [](BuiltinExpr& b, Frame& f, Value& out) {
          Value v;
          b.args[0]->Eval(f, v);
          // Each element is copied in depth, so changing the result leaves the source alone. An
          // array without storage gives an empty one.
          auto d = std::make_shared<ArrayData>();
          if (ArrayData* s = ArrOf(v))
            for (auto& x : s->v) d->v.push_back(CloneDeep(x));
          out.Clear();
          out.k = VK::Arr;
          out.h = d;
        };
        return n;
      }
      need(1, 1);
      n->fn = [](BuiltinExpr& b, Frame& f, Value&) {
        std::shared_ptr<Heap> keep;
        Value* v = RefOf(b.args[0], f, keep);
        ArrayData* d = ArrOf(*v);
        if (!d) return;
        if (d->pins) RaiseRtAt(b.pos, QStringLiteral("The array cannot be resized while an element is passed by reference"));
        // Empties the storage in place instead of replacing it, so another value that refers to
        // the same ArrayData sees it empty too.
        d->v.clear();
      };
      return n;
    }
    default: break;
  }
  Err(pos, QStringLiteral("Unknown built-in \"%1\"").arg(name));
}

// Statements -------------------------------------------------------------------------------------

static bool SameSlot(Expr* a, Expr* b) {
  // True when both nodes name the same plain variable, judged by class and slot. For fields,
  // elements and outer variables the answer is False, and the assignment then takes the general
  // form.
  if (typeid(*a) != typeid(*b)) return false;
  if (auto* la = dynamic_cast<LocalExpr*>(a)) return la->slot == static_cast<LocalExpr*>(b)->slot;
  if (auto* ga = dynamic_cast<GlobalExpr*>(a)) return ga->slot == static_cast<GlobalExpr*>(b)->slot;
  if (auto* ra = dynamic_cast<LocalRefExpr*>(a)) return ra->slot == static_cast<LocalRefExpr*>(b)->slot;
  return false;
}

// Turns a left and a right side into a statement. Properties and characters of a string have to be
// handled while the left side is still in its own form; after Final a property would be a read.
Stmt* Compiler::MakeAssign(Expr* lhs, Expr* rhs, const Pos& pos) {
  if (auto* pr = dynamic_cast<PropRefExpr*>(lhs)) {
    const PropInfo* pi = pr->prop;
    if (pi->writeField >= 0) {
      auto* f = NewE<FieldExpr>(pos, pi->type);
      f->obj = pr->self;
      f->idx = pi->writeField;
      // Goes round again with the field itself as the target, so the value is converted and the
      // kind of assignment chosen as for any field.
      return MakeAssign(f, rhs, pos);
    }
    if (pi->writeR.empty()) Err(pos, QStringLiteral("Property \"%1\" is read-only").arg(pi->name));
    if (pi->index.size() != pr->index.size()) Err(pos, QStringLiteral("Property \"%1\" needs %2 index value(s)").arg(pi->name).arg(pi->index.size()));
    std::vector<Expr*> args = pr->index;
    // The value is the last argument, after the index values, so the setter needs one parameter
    // more than the property has index values.
    args.push_back(rhs);
    Routine* r = Choose(pi->writeR, args, pos, pi->name);
    auto* s = NewS<PropWriteStmt>(pos);
    s->setter = r;
    s->self = pr->self;
    s->isVirtual = r->vmt >= 0;
    BuildArgs(r, r->sig, args, s->args, pos);
    return s;
  }
  if (auto* si = dynamic_cast<StrIndexExpr*>(lhs)) {
    // The string as a whole is changed, so it must be a variable itself; a character of a
    // function's result cannot be assigned.
    if (!si->str->IsLValue()) Err(pos, QStringLiteral("Cannot assign to this expression"));
    auto* s = NewS<StrCharAssignStmt>(pos);
    s->str = si->str;
    s->index = si->index;
    s->rhs = Coerce(rhs, tStr);
    return s;
  }
  lhs = Final(lhs);
  if (!lhs->IsLValue()) Err(pos, QStringLiteral("Cannot assign to this expression"));
  rhs = Coerce(rhs, lhs->type);
  AssignStmt::Kind kind;
  // Enumerations and sets are stored as integers and share that kind. Types with value semantics
  // get AClone, which copies; what remains takes the value as it is.
  switch (lhs->type->k) {
    case TK::Int: case TK::Enum: case TK::Set: kind = AssignStmt::AInt; break;
    case TK::Float: kind = AssignStmt::AFlt; break;
    case TK::Bool: kind = AssignStmt::ABool; break;
    case TK::Str: kind = AssignStmt::AStr; break;
    default: kind = IsValueType(lhs->type) ? AssignStmt::AClone : AssignStmt::AAny; break;
  }
  if (kind == AssignStmt::AInt && typeid(*lhs) == typeid(LocalExpr)) kind = AssignStmt::ALocalInt;
  if (kind == AssignStmt::AStr) {
    if (auto* sc = dynamic_cast<StrConcatExpr*>(rhs)) {
      if (SameSlot(sc->parts[0], lhs)) {
        // s := s + x appends in place
        auto* rest = NewE<StrConcatExpr>(pos, tStr);
        // Everything after the first part is appended: s := s + a + b appends a + b. A single
        // remaining part is used directly, without a concatenation around it.
        rest->parts.assign(sc->parts.begin() + 1, sc->parts.end());
        rhs = rest->parts.size() == 1 ? rest->parts[0] : rest;
        kind = AssignStmt::AAppend;
      }
    }
  }
  return NewAssign(kind, lhs, rhs, pos);
}

// Each kind has its own statement class, so nothing about it is left to decide at run time.
// ALocalInt demands that lhs is a LocalExpr, which the caller must have checked, as the cast here
// does not.
AssignStmt* Compiler::NewAssign(AssignStmt::Kind kind, Expr* lhs, Expr* rhs, const Pos& pos) {
  AssignStmt* s = nullptr;
  switch (kind) {
    case AssignStmt::AInt: s = NewS<AssignAs<AssignStmt::AInt>>(pos); break;
    case AssignStmt::AFlt: s = NewS<AssignAs<AssignStmt::AFlt>>(pos); break;
    case AssignStmt::ABool: s = NewS<AssignAs<AssignStmt::ABool>>(pos); break;
    case AssignStmt::AStr: s = NewS<AssignAs<AssignStmt::AStr>>(pos); break;
    case AssignStmt::AAny: s = NewS<AssignAs<AssignStmt::AAny>>(pos); break;
    case AssignStmt::AClone: s = NewS<AssignAs<AssignStmt::AClone>>(pos); break;
    case AssignStmt::AAppend: s = NewS<AssignAs<AssignStmt::AAppend>>(pos); break;
    case AssignStmt::ALocalInt:
      s = NewS<AssignAs<AssignStmt::ALocalInt>>(pos);
      s->localSlot = static_cast<LocalExpr*>(lhs)->slot;
      break;
  }
  s->lhs = lhs;
  s->rhs = rhs;
  return s;
}

Stmt* Compiler::ParseAssignOrCall() {
  Pos pos = Cur().pos;
  // A statement may begin with a parenthesis, as in (x as TFoo).Run.
  Expr* lhs = IsSym("(") ? ParseFactor() : ParseDesignator();
  if (!lhs) return nullptr;  // "inherited" without an inherited method
  if (IsSym(":=")) {
    ++p;
    Sym* ro = nullptr;
    (void)ro;
    if (auto* sl = dynamic_cast<SlotExpr*>(lhs)) (void)sl;
    Expr* rhs = ParseExpr();
    return MakeAssign(lhs, rhs, pos);
  }
  if (IsSym("+=") || IsSym("-=") || IsSym("*=") || IsSym("/=")) {
    QString op = toks[p++].text.left(1);
    Expr* rhs = ParseExpr();
    // Two forms of the left side are needed: the resolved one to read the old value, and the
    // original one, possibly a property, for MakeAssign to write the new value.
    Expr* target = Final(lhs);
    if (target->type->k == TK::Class) {
      // A class may define an operator such as "+=" that names a method. The nearest class that
      // has it is used, and the method is called with the right side as its argument.
      for (ClassInfo* c = target->type->cls; c; c = c->parent) {
        auto it = c->ops.find(op + QLatin1Char('='));
        if (it != c->ops.end()) {
          std::vector<Expr*> args{rhs};
          auto* es = NewS<ExprStmt>(pos);
          es->e = CallRoutine(it->second, target, args, pos, false, false);
          return es;
        }
      }
    }
    if (op == u"+" && target->type->k == TK::Str && target->IsLValue())
      return NewAssign(AssignStmt::AAppend, target, Coerce(rhs, tStr), pos);
    // Compiled as target := target + rhs. Both halves share the nodes of the object and the index
    // values, so these expressions are evaluated for the read and again for the write.
    return MakeAssign(lhs, Binary(op, target, rhs, pos), pos);
  }
  Expr* e = lhs;
  // A bare routine name as a statement is a call without arguments.
  if (dynamic_cast<RoutineRefExpr*>(e) || dynamic_cast<IntrinsicRefExpr*>(e)) e = Final(e);
  if (!dynamic_cast<CallExpr*>(e) && !dynamic_cast<BuiltinExpr*>(e) && !dynamic_cast<IncExpr*>(e) && !dynamic_cast<ProcCallExpr*>(e)) {
    // A variable with a procedural value may stand alone as well and is then called without
    // arguments; other expressions are no statements.
    if (e->type && e->type->k == TK::Proc) {
      auto* n = NewE<ProcCallExpr>(pos, e->type->sig.result ? e->type->sig.result : NewT(TK::Void));
      n->proc = e;
      std::vector<Expr*> none;
      BuildArgs(nullptr, e->type->sig, none, n->args, pos);
      e = n;
    } else {
      Err(pos, QStringLiteral("Statement expected"));
    }
  }
  if (auto* inc = dynamic_cast<IncExpr*>(e)) {
    if (inc->localSlot >= 0 && inc->constStep) {
      auto* s = NewS<IncLocalStmt>(pos);
      s->slot = inc->localSlot;
      // Dec is stored as an addition of the negated step. The negation is done in unsigned
      // arithmetic, as negating the smallest 64-bit integer in signed arithmetic is undefined.
      s->delta = inc->isInc ? inc->delta : (int64_t)(0 - (uint64_t)inc->delta);
      return s;
    }
    auto* s = NewS<IncStmt>(pos);
    s->inc = inc;
    return s;
  }
  auto* s = NewS<ExprStmt>(pos);
  s->e = e;
  return s;
}

// Stops in front of the closing word, which the caller checks and consumes. A forgotten semicolon
// ends the list too and so surfaces as the caller's error about the word it expected. Null
// statements, such as an "inherited" without a target, are not stored.
Stmt* Compiler::ParseBlockBody() {
  // statements up to "end" (consumed by the caller)
  auto* b = NewS<BlockStmt>(Cur().pos);
  for (;;) {
    if (IsKw("end") || IsKw("until") || IsKw("except") || IsKw("finally") || Cur().kind == Tk::Eof) break;
    if (AcceptSym(";")) continue;
    Stmt* s = ParseStatement();
    if (s) b->list.push_back(s);
    if (!AcceptSym(";")) break;
  }
  return b;
}

// An if on an integer local against a constant tests it itself.
Stmt* Compiler::FuseIf(IfStmt* s) {
  // The comparison must be one of the exact classes that Binary builds for a local against a
  // constant. The new statement takes over condition and branches; the old one remains in
  // pd.stmts, with nothing in the program pointing to it.
  const std::type_info& t = typeid(*s->cond);
  auto mk = [&](auto* x, auto* c) -> Stmt* {
    x->cond = s->cond;
    x->then = s->then;
    x->els = s->els;
    x->slot = c->slot;
    x->c = c->c;
    return x;
  };
#define XQVS_FUSE(O)                                 \
  if (t == typeid(CmpLocalConstExpr<Op::O>))         \
    return mk(NewS<IfLocalConstStmt<Op::O>>(s->pos), \
              static_cast<CmpLocalConstExpr<Op::O>*>(s->cond));
  XQVS_FUSE(Eq) XQVS_FUSE(Ne) XQVS_FUSE(Lt) XQVS_FUSE(Gt) XQVS_FUSE(Le) XQVS_FUSE(Ge)
#undef XQVS_FUSE
  return s;
}

// Parses one statement without its semicolon. Null means there is nothing to run, so a loop body
// or a branch may be null and the nodes have to allow for that.
Stmt* Compiler::ParseStatement() {
  NestGuard g(*this, Cur().pos);
  Pos pos = Cur().pos;
  if (IsSym(";")) return nullptr;
  if (AcceptKw("begin")) {
    // Inline variables of a compound statement end with it.
    Scope* const outer = scope;
    scope = NewScope(scope);
    auto* b = static_cast<BlockStmt*>(ParseBlockBody());
    scope = outer;
    ExpectKw("end");
    // A block of one statement is replaced by that statement, which saves a level in the tree.
    if (b->list.size() == 1) return b->list[0];
    return b;
  }
  if (AcceptKw("if")) {
    auto* s = NewS<IfStmt>(pos);
    s->cond = Coerce(ParseExpr(), tBool, QStringLiteral("as condition"));
    ExpectKw("then");
    if (!IsKw("else")) s->then = ParseStatement();
    if (AcceptKw("else")) s->els = ParseStatement();
    return FuseIf(s);
  }
  if (AcceptKw("while")) {
    auto* s = NewS<WhileStmt>(pos);
    s->cond = Coerce(ParseExpr(), tBool, QStringLiteral("as condition"));
    ExpectKw("do");
    ++loopDepth;
    s->body = ParseStatement();
    --loopDepth;
    return s;
  }
  if (AcceptKw("repeat")) {
    auto* s = NewS<RepeatStmt>(pos);
    ++loopDepth;
    // Opens no scope of its own, so an inline variable of the body is still known in the condition
    // after "until".
    s->body = ParseBlockBody();
    --loopDepth;
    ExpectKw("until");
    s->cond = Coerce(ParseExpr(), tBool, QStringLiteral("as condition"));
    return s;
  }
  if (AcceptKw("for")) {
    Pos vp = Cur().pos;
    Expr* v = nullptr;
    bool inlineVar = AcceptKw("var");
    QString vname = ExpectIdent();
    Sym* declared = nullptr;
    // An inline loop variable belongs to its loop: a later loop may declare
    // the same name. Its slot stays its own, so only the name's reach ends.
    Scope* const outer = scope;
    if (inlineVar) scope = NewScope(scope);
    // Puts the scope back on each way out: the two returns of this branch and a thrown error.
    struct TRestore {
      Scope*& s;
      Scope* v;
      ~TRestore() { s = v; }
    } restore{scope, outer};
    // An existing variable is resolved before the rest of the heading is read, while an inline one
    // has to wait until its type is known.
    if (!inlineVar) v = Final(Identifier(vname, vp));
    if (AcceptKw("in")) {
      Expr* coll = FinalValue(ParseExpr());
      auto* s = NewS<ForInStmt>(pos);
      Type* et = nullptr;
      if (coll->type->k == TK::Str) { s->kind = ForInStmt::FStr; et = tStr; }
      else if (IsArray(coll->type)) { s->kind = ForInStmt::FArr; et = coll->type->constArr ? tVar : coll->type->elem; }
      else if (coll->type->k == TK::Set) {
        s->kind = ForInStmt::FSet;
        et = coll->type->elem;
        s->setLow = et->low;
        s->setHigh = et->high;
      } else Err(coll->pos, QStringLiteral("\"for in\" needs a string, an array or a set"));
      // Declared after the collection has been parsed: the element type comes from there, and the
      // collection cannot refer to the new variable.
      if (inlineVar) { declared = AddVar(vname, et, vp); v = VarExpr(declared, vp); }
      // Elements are stored without conversion, so the variable must have the element type itself
      // or be a Variant. An Integer array does not fill a Float variable.
      if (!v->IsLValue() || (!SameType(v->type, et) && v->type->k != TK::Variant))
        Err(vp, QStringLiteral("Loop variable of type \"%1\" expected").arg(TypeName(et)));
      s->var = v;
      s->coll = coll;
      s->clone = IsValueType(et);
      ExpectKw("do");
      ++loopDepth;
      s->body = ParseStatement();
      --loopDepth;
      return s;
    }
    ExpectSym(":=");
    Expr* from = FinalValue(ParseExpr());
    // The start value decides: an enumeration element makes the variable one of that enumeration,
    // and everything else makes it an Integer, to which the bounds must then convert.
    if (inlineVar) { declared = AddVar(vname, from->type->k == TK::Enum ? from->type : tInt, vp); v = VarExpr(declared, vp); }
    if (!v->IsLValue() || (v->type->k != TK::Int && v->type->k != TK::Enum))
      Err(vp, QStringLiteral("Ordinal loop variable expected"));
    auto* s = NewS<ForStmt>(pos);
    s->var = v;
    s->from = Coerce(from, v->type);
    if (AcceptKw("downto")) s->down = true;
    else ExpectKw("to");
    s->to = Coerce(ParseExpr(), v->type);
    if (AcceptId("step")) s->step = Coerce(ParseExpr(), tInt);
    ExpectKw("do");
    ++loopDepth;
    s->body = ParseStatement();
    --loopDepth;
    return s;
  }
  if (AcceptKw("case")) {
    auto* s = NewS<CaseStmt>(pos);
    s->sel = FinalValue(ParseExpr());
    Type* st = s->sel->type;
    // A Variant is compared as a string, and the labels are converted to strings accordingly.
    if (st->k == TK::Variant) { s->sel = Coerce(s->sel, tStr); st = tStr; }
    s->isStr = st->k == TK::Str;
    if (!s->isStr && !IsOrdinal(st)) Err(pos, QStringLiteral("\"case\" needs an ordinal or a string"));
    ExpectKw("of");
    while (!IsKw("else") && !IsKw("end")) {
      CaseStmt::Branch br;
      do {
        Expr* a = Coerce(ParseExpr(), st);
        // Stays null for a single label; "a..b" stores both ends.
        Expr* b = nullptr;
        if (AcceptSym("..")) b = Coerce(ParseExpr(), st);
        br.labels.push_back({a, b});
      } while (AcceptSym(","));
      ExpectSym(":");
      br.body = ParseStatement();
      s->branches.push_back(br);
      if (!AcceptSym(";")) break;
    }
    if (AcceptKw("else")) s->els = ParseBlockBody();
    ExpectKw("end");
    return s;
  }
  if (AcceptKw("try")) {
    Stmt* body = ParseBlockBody();
    if (AcceptKw("finally")) {
      auto* s = NewS<TryFinallyStmt>(pos);
      s->body = body;
      s->fin = ParseBlockBody();
      ExpectKw("end");
      return s;
    }
    ExpectKw("except");
    auto* s = NewS<TryExceptStmt>(pos);
    s->body = body;
    // The block after "except" without any "on" and the "else" after the handlers are stored in
    // the same field. hasOn tells the two apart.
    if (IsKw("on")) {
      s->hasOn = true;
      while (AcceptKw("on")) {
        TryExceptStmt::Handler h;
        Pos hp = Cur().pos;
        QString n = ExpectIdent();
        QString vn;
        Type* ct = nullptr;
        // The first word is a variable or a class, which the colon decides: "on E: EFoo do"
        // declares E, "on EFoo do" names just the class.
        if (AcceptSym(":")) {
          vn = n;
          ct = ParseType();
        } else {
          Sym* ts = Lookup(n);
          if (!ts || ts->k != Sym::TypeS) Err(hp, QStringLiteral("Unknown exception class \"%1\"").arg(n));
          ct = ts->type;
        }
        if (ct->k != TK::Class) Err(hp, QStringLiteral("Exception class expected"));
        h.cls = ct->cls;
        ExpectKw("do");
        Scope* saved = scope;
        scope = NewScope(scope);
        if (!vn.isEmpty()) {
          Sym* v = AddVar(vn, ct, hp);
          v->hintUnused = false;
          h.slot = v->slot;
          // At unit level the variable is a global and its slot counts in another table, so the
          // handler must know which of the two is meant.
          h.isGlobal = v->level == 0;
        }
        h.body = ParseStatement();
        scope = saved;
        s->handlers.push_back(h);
        if (!AcceptSym(";")) break;
      }
      if (AcceptKw("else")) s->els = ParseBlockBody();
    } else {
      s->els = ParseBlockBody();
    }
    ExpectKw("end");
    return s;
  }
  if (AcceptKw("raise")) {
    auto* s = NewS<RaiseStmt>(pos);
    // "raise" alone, followed by one of these words or a semicolon, leaves the expression null.
    if (!IsSym(";") && !IsKw("end") && !IsKw("else") && !IsKw("until") && !IsKw("except") && !IsKw("finally")) {
      s->e = FinalValue(ParseExpr());
      if (s->e->type->k != TK::Class) Err(s->e->pos, QStringLiteral("An exception object is expected"));
    }
    return s;
  }
  if (AcceptKw("exit")) {
    auto* s = NewS<FlowStmt>(pos);
    s->flow = Flow::Exit;
    bool paren = IsSym("(");
    // Three forms are read: Exit alone, Exit with a value in parentheses and Exit followed by a
    // value. Empty parentheses count as no value.
    if (paren || (!IsSym(";") && !IsKw("end") && !IsKw("else") && !IsKw("until") && !IsKw("except") && !IsKw("finally") && Cur().kind != Tk::Eof)) {
      if (paren) ++p;
      if (!(paren && IsSym(")"))) {
        if (!ctx || !ctx->r->sig.result) Err(pos, QStringLiteral("\"Exit\" with a value is only allowed in functions"));
        Sym* res = LookupLocal(QStringLiteral("result"));
        // The value goes into the function's Result variable. Building the node counts as a use,
        // which keeps the warning about a result that is never assigned away.
        s->result = VarExpr(res, pos);
        s->value = Coerce(ParseExpr(), ctx->r->sig.result);
      }
      if (paren) ExpectSym(")");
    }
    return s;
  }
  if (IsKw("break") || IsKw("continue")) {
    bool brk = IsKw("break");
    ++p;
    if (loopDepth == 0) Err(pos, QStringLiteral("\"%1\" outside of a loop").arg(brk ? QStringLiteral("Break") : QStringLiteral("Continue")));
    auto* s = NewS<FlowStmt>(pos);
    s->flow = brk ? Flow::Break : Flow::Continue;
    return s;
  }
  if (AcceptKw("var")) {
    // inline variable: var x: T [:= value]; or var x := value;
    Pos vp = Cur().pos;
    QString n = ExpectIdent();
    Type* t = nullptr;
    if (AcceptSym(":")) t = ParseType();
    Expr* init = nullptr;
    if (AcceptSym(":=") || AcceptSym("=")) {
      init = ParseExpr();
      if (!t) {
        init = FinalValue(init);
        t = init->type;
        if (t->k == TK::Nil) Err(vp, QStringLiteral("The type of \"%1\" cannot be inferred").arg(n));
      }
    }
    if (!t) Err(vp, QStringLiteral("Type expected"));
    // Declared after the initialiser has been parsed, so in "var x := x + 1" the x on the right is
    // an outer one.
    Sym* v = AddVar(n, t, vp);
    if (!init) {
      // a fresh value each time the statement runs
      auto* dv = NewE<BuiltinExpr>(vp, t);
      dv->fn = [t](BuiltinExpr&, Frame&, Value& out) { InitValue(out, t); };
      Expr* target = VarExpr(v, vp);
      --v->uses;
      // The value is made anew on each run, so it is stored as it is, with no conversion and no
      // copy.
      return NewAssign(AssignStmt::AAny, target, dv, vp);
    }
    Expr* target = VarExpr(v, vp);
    --v->uses;
    return MakeAssign(target, init, vp);
  }
  if (Cur().kind == Tk::Ident || IsKw("inherited") || IsSym("(")) return ParseAssignOrCall();
  Err(QStringLiteral("Statement expected, found %1").arg(Describe(Cur())));
}

// Declarations -----------------------------------------------------------------------------------

void Compiler::ParseParams(std::vector<Param>& out, bool typeOnly) {
  // after "(", up to and including ")"
  if (AcceptSym(")")) return;
  // Names in one group share mode, type and default: "var a, b: Integer" gives two by-reference
  // parameters. The groups are separated by semicolons.
  do {
    TXqvScriptParam::TMode mode = TXqvScriptParam::pmValue;
    if (AcceptKw("var")) mode = TXqvScriptParam::pmVar;
    else if (AcceptKw("const")) mode = TXqvScriptParam::pmConst;
    else if (AcceptId("out")) mode = TXqvScriptParam::pmOut;
    std::vector<QString> names;
    do {
      names.push_back(ExpectIdent());
    } while (AcceptSym(","));
    ExpectSym(":");
    Type* t = nullptr;
    if (IsKw("array") && Peek().kind == Tk::Kw && Peek().lower == u"of") {
      p += 2;
      if (AcceptKw("const")) t = tConstArr;
      else {
        // Marked as open, which lets Fit pass a static array with the same elements. A named array
        // type takes the other branch and has no such mark, so there a static array is refused.
        t = NewT(TK::DArray);
        t->elem = ParseType();
        t->open = true;
      }
    } else {
      t = ParseType();
    }
    Param prm;
    prm.type = t;
    prm.mode = mode;
    if (AcceptSym("=")) {
      Expr* d = ParseExpr();
      Expr* c = Coerce(d, t);
      if (!c->IsConst()) Err(d->pos, QStringLiteral("Constant expression expected"));
      prm.hasDefault = true;
      // Evaluated once, at the declaration; calls that omit the argument receive this stored
      // value.
      prm.def = Fold(c);
    }
    for (auto& n : names) {
      prm.name = n;
      out.push_back(prm);
    }
  } while (AcceptSym(";"));
  ExpectSym(")");
  (void)typeOnly;
}

bool Compiler::AtVarDeclaration() const {
  // A program may follow its declarations with statements, so a var section
  // goes on only while a line has the shape of one: "a[, b]:" or "a =".
  // A list of several names cannot start a statement, so it stays a
  // declaration and a missing type is reported there.
  if (Cur().kind != Tk::Ident) return false;
  // Steps over pairs of a comma and a name: for "a, b: T" it becomes 3, and the token at that
  // distance is the colon.
  int k = 1;
  while (Peek(k).kind == Tk::Sym && Peek(k).text == u"," && Peek(k + 1).kind == Tk::Ident) k += 2;
  const Token& after = Peek(k);
  if (after.kind == Tk::Sym && (after.text == u":" || after.text == u"=")) return true;
  return k > 1;
}

bool Compiler::AtConstDeclaration() const {
  // "name =" or "name: Type ="; anything else is the first statement
  return Cur().kind == Tk::Ident && Peek().kind == Tk::Sym && (Peek().text == u"=" || Peek().text == u":");
}

void Compiler::ParseVarSection(bool isGlobal) {
  // after "var": name[, name]: Type [= value]; ...
  // The first entry is a declaration whatever follows (this is also the
  // inline "var x := value;" form); later ones must look like one.
  for (bool first = true; first ? Cur().kind == Tk::Ident : AtVarDeclaration(); first = false) {
    std::vector<std::pair<QString, Pos>> names;
    do {
      Pos np = Cur().pos;
      names.push_back({ExpectIdent(), np});
    } while (AcceptSym(","));
    Type* t = nullptr;
    if (AcceptSym(":")) t = ParseType();
    Expr* init = nullptr;
    if (AcceptSym("=") || AcceptSym(":=")) {
      init = ParseExpr();
      if (!t) {
        init = FinalValue(init);
        t = init->type;
      }
    }
    if (!t) Err(QStringLiteral("Type expected"));
    for (auto& n : names) {
      Sym* v = AddVar(n.first, t, n.second);
      if (init) {
        Expr* target = VarExpr(v, n.second);
        --v->uses;
        // Built once per name, so with several names the same initialiser is evaluated for each of
        // them. The statement waits in pendingInit until the code it belongs to is put together.
        Stmt* st = MakeAssign(target, init, n.second);
        if (isGlobal || !ctx) pendingInit.push_back(st);
        else pendingInit.push_back(st);
      }
    }
    ExpectSym(";");
  }
}

// A value that can be computed now becomes a constant without storage and is inserted wherever its
// name is used. Others are kept in a variable that is filled when the program runs.
void Compiler::ParseConstSection() {
  for (bool first = true; first ? Cur().kind == Tk::Ident : AtConstDeclaration(); first = false) {
    Pos pos = Cur().pos;
    QString n = ExpectIdent();
    Type* t = nullptr;
    if (AcceptSym(":")) t = ParseType();
    ExpectSym("=");
    Expr* e = ParseExpr();
    e = t ? Coerce(e, t) : FinalValue(e);
    if (!e->IsConst()) {
      // a typed constant with a computed value (an array literal, ...)
      Sym* v = AddVar(n, e->type, pos);
      v->readOnly = true;
      v->hintUnused = false;
      Expr* target = VarExpr(v, pos);
      --v->uses;
      pendingInit.push_back(MakeAssign(target, e, pos));
    } else {
      Sym* s = NewSym(Sym::Const, n, pos);
      s->type = e->type;
      s->val = Fold(e);
      Declare(s, pos);
    }
    ExpectSym(";");
  }
}

void Compiler::ParseTypeSection() {
  while (Cur().kind == Tk::Ident && Peek().text == u"=") {
    Pos pos = Cur().pos;
    QString n = ExpectIdent();
    ExpectSym("=");
    if (IsKw("class") && !(Peek().kind == Tk::Kw && Peek().lower == u"of")) {
      ++p;
      Sym* existing = FindIn(scope, n.toLower());
      Type* t = nullptr;
      // A class announced earlier is completed in place. Types and parameters that mentioned it in
      // the meantime hold this same Type, so a second one would not match them.
      if (existing && existing->k == Sym::TypeS && existing->type->k == TK::Class && !existing->type->cls->declared) {
        t = existing->type;
      } else {
        auto ci = std::make_unique<ClassInfo>();
        ci->name = n;
        ci->pos = pos;
        t = NewT(TK::Class, n);
        t->cls = ci.get();
        ci->type = t;
        Type* rt = NewT(TK::ClassRef, QStringLiteral("class of ") + n);
        rt->cls = ci.get();
        ci->refType = rt;
        pd.classByName[n.toLower()] = ci.get();
        pd.classes.push_back(std::move(ci));
        Sym* s = NewSym(Sym::TypeS, n, pos);
        s->type = t;
        // Declared before its body is read, so members can refer to the class itself. The class
        // reference type is created along with it and shared by all uses of "class of".
        Declare(s, pos);
      }
      if (IsSym(";")) {  // forward declaration
        ++p;
        continue;
      }
      ParseClass(t, n, pos);
      ExpectSym(";");
      continue;
    }
    // The name is declared after its type has been read, so a record written here cannot mention
    // itself. If the right side names an existing type, both names stand for the identical type.
    Type* t = ParseType(n);
    Sym* s = NewSym(Sym::TypeS, n, pos);
    s->type = t;
    Declare(s, pos);
    ExpectSym(";");
  }
}

static QString Lower(const QString& s) { return LowerName(s); }

// Reads the heading and then the members in order. Accessors and operators look up names at once,
// so the fields and methods they use must stand above them in the class or come from an ancestor.
void Compiler::ParseClass(Type* t, const QString& name, const Pos& pos) {
  ClassInfo* c = t->cls;
  c->declared = true;
  if (AcceptId("abstract")) c->isAbstract = true;
  AcceptId("sealed");
  ClassInfo* parent = pd.tobject;
  if (AcceptSym("(")) {
    Pos pp = Cur().pos;
    Type* pt = ParseType();
    if (pt->k != TK::Class) Err(pp, QStringLiteral("Class type expected"));
    // The ancestor's tables are copied below, which makes sense just when they are complete.
    if (!pt->cls->declared) Err(pp, QStringLiteral("Class \"%1\" is not yet completely declared").arg(pt->cls->name));
    parent = pt->cls;
    ExpectSym(")");
  }
  // A class cannot be its own ancestor, as walks along parent would not end.
  if (parent == c) parent = nullptr;
  c->parent = parent;
  if (parent) {
    // The tables begin with a copy of the ancestor's, so a field index or a virtual slot of the
    // ancestor means the same in the descendant. If the ancestor has two fields, the first own
    // field gets index 2.
    c->fieldTypes = parent->fieldTypes;
    c->vmt = parent->vmt;
    c->external = parent->external;
  }
  if (IsSym(";")) return;  // class(TParent);
  // "class" comes as a word of its own before the member it belongs to, so it is remembered for
  // the next round and cleared after that member.
  bool classPrefix = false;
  while (!IsKw("end")) {
    if (Cur().kind == Tk::Eof) Err(QStringLiteral("\"end\" expected"));
    if (AcceptId("private") || AcceptId("protected") || AcceptId("public") || AcceptId("published") || AcceptId("strict"))
      continue;
    Pos mp = Cur().pos;
    if (AcceptKw("class")) {
      classPrefix = true;
      if (AcceptKw("var")) {
        Err(mp, QStringLiteral("Class variables are not supported"));
      }
      if (AcceptKw("operator")) {
        QString tok = toks[p++].text;
        Type* ot = ParseType();
        if (!AcceptId("uses")) Err(QStringLiteral("\"uses\" expected"));
        QString mn = ExpectIdent();
        auto* g = c->FindMethods(mn.toLower());
        if (!g) Err(mp, QStringLiteral("Unknown method \"%1\"").arg(mn));
        (void)ot;
        c->ops[tok.toLower()] = Nameable(*g, c, mn, mp)[0];
        ExpectSym(";");
        classPrefix = false;
        continue;
      }
      continue;
    }
    if (IsKw("procedure") || IsKw("function") || IsKw("constructor") || IsKw("destructor")) {
      QString kind = toks[p++].lower;
      QString mn = ExpectIdent();
      Routine* r = NewRoutine(mn, mp);
      r->cls = c;
      r->isMethod = true;
      r->isClassMethod = classPrefix;
      r->isCtor = kind == u"constructor";
      r->isDtor = kind == u"destructor";
      // Slot 0 of a method's frame is Self, so the parameters begin at slot 1.
      r->firstParam = 1;
      r->slotTypes.push_back(classPrefix ? c->refType : t);
      if (AcceptSym("(")) ParseParams(r->sig.params, false);
      if (kind == u"function") {
        ExpectSym(":");
        r->sig.result = ParseType();
      }
      ExpectSym(";");
      bool isVirtual = false, isOverride = false;
      for (;;) {
        if (AcceptId("virtual") || AcceptId("dynamic")) { isVirtual = true; ExpectSym(";"); continue; }
        if (AcceptId("override")) { isOverride = true; ExpectSym(";"); continue; }
        if (AcceptId("abstract")) { r->isAbstract = true; ExpectSym(";"); continue; }
        if (AcceptId("overload")) { r->isOverload = true; ExpectSym(";"); continue; }
        if (AcceptId("reintroduce") || AcceptId("static") || AcceptId("final")) { ExpectSym(";"); continue; }
        break;
      }
      if (r->isAbstract && !isVirtual && !isOverride) Err(mp, QStringLiteral("An abstract method must be virtual"));
      // An override must find a virtual method of the same name and signature among the ancestors.
      // It takes over that slot in this class's own copy of the table, and the ancestor's table
      // stays as it was.
      if (isOverride) {
        Routine* base = nullptr;
        if (parent)
          if (auto* g = parent->FindMethods(mn.toLower()))
            for (Routine* b : *g)
              if (b->vmt >= 0 && SameSig(b->sig, r->sig)) { base = b; break; }
        if (!base) Err(mp, QStringLiteral("No virtual method \"%1\" to override").arg(mn));
        r->vmt = base->vmt;
        c->vmt[r->vmt] = r;
        r->isVirtual = true;
      } else if (isVirtual) {
        // A new virtual method gets the next free slot at the end of the table, after the
        // inherited ones.
        r->vmt = (int)c->vmt.size();
        c->vmt.push_back(r);
        r->isVirtual = true;
      }
      auto& g = c->methods[mn.toLower()];
      // Overloads may share a name as long as their signatures differ, default values and
      // parameter names not counting.
      for (Routine* o : g)
        if (SameSig(o->sig, r->sig)) Err(mp, QStringLiteral("Method \"%1\" is already declared").arg(mn));
      g.push_back(r);
      if (r->isAbstract) r->implemented = true;
      classPrefix = false;
      continue;
    }
    if (AcceptKw("property")) {
      PropInfo pi;
      pi.name = ExpectIdent();
      pi.isClassProp = classPrefix;
      if (AcceptSym("[")) {
        do {
          std::vector<QString> names;
          do names.push_back(ExpectIdent()); while (AcceptSym(","));
          ExpectSym(":");
          Type* it = ParseType();
          for (auto& n : names) { Param prm; prm.name = n; prm.type = it; pi.index.push_back(prm); }
        } while (AcceptSym(";"));
        ExpectSym("]");
      }
      ExpectSym(":");
      pi.type = ParseType();
      auto accessor = [&](bool read) {
        Pos ap = Cur().pos;
        QString an = ExpectIdent();
        int fi = c->FindField(an.toLower());
        // A field serves as accessor without any call, and for that it has to have the property's
        // type. If there is no such field the name must be a method; its whole group is kept, and
        // the overload is chosen when the property is used.
        if (fi >= 0) {
          if (!pi.index.empty()) Err(ap, QStringLiteral("An indexed property needs accessor methods"));
          if (!SameType(c->fieldTypes[fi], pi.type)) Err(ap, QStringLiteral("Field \"%1\" has another type").arg(an));
          (read ? pi.readField : pi.writeField) = fi;
          return;
        }
        auto* g = c->FindMethods(an.toLower());
        if (!g) Err(ap, QStringLiteral("Unknown field or method \"%1\"").arg(an));
        (read ? pi.readR : pi.writeR) = Nameable(*g, c, an, ap);
      };
      if (AcceptId("read")) accessor(true);
      if (AcceptId("write")) accessor(false);
      ExpectSym(";");
      if (AcceptId("default")) {
        ExpectSym(";");
        pi.isDefault = true;
      }
      auto& slot = c->props[pi.name.toLower()];
      slot = pi;
      // Points to the entry stored in the class, not to the local pi, which ends with this round.
      if (pi.isDefault) c->defaultProp = &slot;
      classPrefix = false;
      continue;
    }
    if (AcceptKw("const")) {
      Pos cp = Cur().pos;
      QString n = ExpectIdent();
      ExpectSym("=");
      Expr* e = FinalValue(ParseExpr());
      if (!e->IsConst()) Err(cp, QStringLiteral("Constant expression expected"));
      c->consts[n.toLower()] = {e->type, Fold(e)};
      ExpectSym(";");
      continue;
    }
    // fields
    std::vector<std::pair<QString, Pos>> names;
    do {
      Pos np = Cur().pos;
      names.push_back({ExpectIdent(), np});
    } while (AcceptSym(","));
    ExpectSym(":");
    Type* ft = ParseType();
    for (auto& n : names) {
      if (c->FindField(n.first.toLower()) >= 0) Err(n.second, QStringLiteral("There is already a field \"%1\"").arg(n.first));
      // The index continues after the inherited fields, because fieldTypes already contains those.
      c->fieldIdx[n.first.toLower()] = (int)c->fieldTypes.size();
      c->fieldTypes.push_back(ft);
    }
    ExpectSym(";");
    classPrefix = false;
  }
  ExpectKw("end");
  (void)name;
  (void)pos;
  (void)&Lower;
}

// Reads a heading, looks for an earlier declaration that it completes and otherwise creates the
// routine; then the body follows, unless the heading is a forward one.
void Compiler::ParseRoutine(bool isClassMethod) {
  Pos pos = Cur().pos;
  QString kind = toks[p++].lower;
  QString n = ExpectIdent();
  ClassInfo* cls = nullptr;
  if (AcceptSym(".")) {
    Sym* cs = Lookup(n);
    if (!cs || cs->k != Sym::TypeS || cs->type->k != TK::Class) Err(pos, QStringLiteral("Unknown class \"%1\"").arg(n));
    cls = cs->type->cls;
    n = ExpectIdent();
  }
  Routine* r = nullptr;
  std::vector<Param> params;
  bool hasParams = false;
  if (AcceptSym("(")) {
    ParseParams(params, false);
    hasParams = true;
  }
  Type* result = nullptr;
  if (AcceptSym(":")) result = ParseType();
  ExpectSym(";");
  bool isForward = inInterface && !cls, isOverload = false;
  for (;;) {
    if (AcceptId("forward")) { isForward = true; ExpectSym(";"); continue; }
    if (AcceptId("overload")) { isOverload = true; ExpectSym(";"); continue; }
    // Accepted on an implementation and without effect here; how a method is dispatched was
    // settled in its class.
    if (AcceptId("virtual") || AcceptId("override") || AcceptId("reintroduce") || AcceptId("inline")) { ExpectSym(";"); continue; }
    break;
  }
  Signature sig;
  sig.params = params;
  sig.result = result;
  if (cls) {
    auto it = cls->methods.find(n.toLower());
    if (it == cls->methods.end()) Err(pos, QStringLiteral("\"%1\" is not a method of \"%2\"").arg(n, cls->name));
    for (Routine* m : it->second) {
      if (m->implemented || m->native) continue;
      // An implementation may leave out its parameter list. It then completes the first method of
      // that name that has no body yet, so overloads without lists are matched in the order of
      // their declaration.
      if (!hasParams && it->second.size() >= 1) { r = m; break; }
      if (SameSig(m->sig, sig) || (m->sig.params.size() == sig.params.size() && !result && m->sig.result == nullptr)) {
        // When two procedures have equally many parameters, agreement of the types is enough, even
        // if one heading marks a parameter as by reference and the other does not.
        bool same = true;
        for (size_t i = 0; i < sig.params.size(); ++i)
          if (!SameType(sig.params[i].type, m->sig.params[i].type)) same = false;
        if (same) { r = m; break; }
      }
    }
    if (!r) Err(pos, QStringLiteral("No declaration of \"%1.%2\" matches").arg(cls->name, n));
    if (r->isAbstract) Err(pos, QStringLiteral("An abstract method has no body"));
    if ((kind == u"constructor") != r->isCtor || (kind == u"destructor") != r->isDtor || isClassMethod != r->isClassMethod)
      Err(pos, QStringLiteral("The kind of \"%1.%2\" differs from its declaration").arg(cls->name, n));
  } else {
    Sym* existing = FindIn(scope, n.toLower());
    if (existing && existing->k == Sym::Routines) {
      // A forward routine is completed by a heading with the same signature, or by one without
      // parameters if the name has a single candidate.
      for (Routine* m : existing->group)
        if (!m->implemented && !m->native && (SameSig(m->sig, sig) || (!hasParams && existing->group.size() == 1))) r = m;
    }
    if (r && isForward) Err(pos, QStringLiteral("\"%1\" is already declared").arg(n));
    if (!r) {
      r = NewRoutine(n, pos);
      r->sig = sig;
      r->isOverload = isOverload;
      r->level = ctx ? ctx->level + 1 : 1;
      Sym* s = NewSym(Sym::Routines, n, pos);
      s->group.push_back(r);
      // Has to happen before Declare, which merges the groups without comparing signatures.
      if (existing && existing->k == Sym::Routines) {
        for (Routine* m : existing->group)
          if (SameSig(m->sig, sig)) Err(pos, QStringLiteral("\"%1\" is already declared").arg(n));
      }
      Declare(s, pos);
      if (r->level == 1) pd.functions[n.toLower()].push_back(r);
    }
    r->isForward = isForward;
  }
  if (isForward) return;
  // The body works with the signature stored at the first declaration, so the parameter names from
  // there are the ones that it sees.
  ParseRoutineBody(r, nullptr);
}

// Compiles a body with a frame laid out as Self (methods alone), parameters, Result, then local
// variables. For a method that is a function with two parameters these are slot 0, 1 and 2, 3, and
// 4 onward. Scope, context, pending initialisers and loop depth are set aside at the start and put
// back at the end, as the routine may be nested in another one.
void Compiler::ParseRoutineBody(Routine* r, Scope*) {
  Ctx c;
  c.r = r;
  c.outer = ctx;
  c.level = r->cls ? 1 : (ctx ? ctx->level + 1 : 1);
  if (r->cls && ctx) Err(r->pos, QStringLiteral("Methods are implemented at unit level"));
  if (r->cls) {
    c.cls = r->cls;
    c.selfLevel = c.level;
    c.classMethod = r->isClassMethod;
  } else if (ctx) {
    // A routine nested in a method belongs to the same class: it can use the members by name and
    // finds Self at the method's level.
    c.cls = ctx->cls;
    c.selfLevel = ctx->selfLevel;
    c.classMethod = ctx->classMethod;
  }
  r->level = c.level;
  Scope* saved = scope;
  scope = NewScope(scope);
  c.scope = scope;
  Ctx* savedCtx = ctx;
  ctx = &c;
  std::vector<Stmt*> savedInit;
  savedInit.swap(pendingInit);
  int savedLoop = loopDepth;
  loopDepth = 0;
  // Slots may be left from an earlier declaration, so the layout is started afresh; for a method
  // slot 0 is set to the object or, in a class method, to the class.
  if (!r->cls) r->slotTypes.clear();
  r->firstParam = r->cls ? 1 : 0;
  if (r->cls) { r->slotTypes.resize(1); r->slotTypes[0] = r->isClassMethod ? r->cls->refType : r->cls->type; }
  for (auto& prm : r->sig.params) {
    Sym* s = NewSym(Sym::Var, prm.name, r->pos);
    s->type = prm.type;
    s->level = c.level;
    s->slot = (int)r->slotTypes.size();
    s->isRef = prm.isRef();
    s->readOnly = prm.mode == TXqvScriptParam::pmConst;
    r->slotTypes.push_back(prm.type);
    Declare(s, r->pos);
  }
  Sym* resultSym = nullptr;
  if (r->sig.result) {
    // An ordinary variable in the scope of the parameters, so a parameter called Result is
    // reported as declared twice.
    Sym* s = NewSym(Sym::Var, QStringLiteral("Result"), r->pos);
    resultSym = s;
    s->type = r->sig.result;
    s->level = c.level;
    s->slot = (int)r->slotTypes.size();
    r->resultSlot = s->slot;
    r->slotTypes.push_back(r->sig.result);
    Declare(s, r->pos);
  }
  r->implemented = true;  // recursion may call it now
  ParseDeclarations(true);
  Pos bp = Cur().pos;
  ExpectKw("begin");
  Stmt* body = ParseBlockBody();
  ExpectKw("end");
  ExpectSym(";");
  if (pendingInit.empty()) {
    auto* bb = static_cast<BlockStmt*>(body);
    r->body = bb->list.size() == 1 ? bb->list[0] : body;
  } else {
    // The initialisers of the var and const sections run first, in the order in which they were
    // written.
    auto* blk = NewS<BlockStmt>(bp);
    blk->list = pendingInit;
    blk->list.push_back(body);
    r->body = blk;
  }
  // Taken after the body has been parsed, because inline variables and loops add slots until its
  // last statement.
  r->frameSize = (int)r->slotTypes.size();
  // Begins behind the parameters, whose values come from the caller, and covers Result and the
  // locals in slot order. In a method with two parameters the first entry belongs to slot 1 + 2 =
  // 3.
  r->localInit.assign(r->slotTypes.begin() + r->firstParam + r->sig.params.size(), r->slotTypes.end());
  HintUnused(&c);
  // The count covers reads as well as assignments, so the warning appears when the body does not
  // mention Result at all.
  if (resultSym && resultSym->uses == 0)
    Msg(TXqvScriptMessageInfo::mkWarning, r->pos, QStringLiteral("The result of \"%1\" is never assigned").arg(r->name));
  pendingInit.swap(savedInit);
  loopDepth = savedLoop;
  ctx = savedCtx;
  scope = saved;
}

void Compiler::HintUnused(Ctx* c) {
  for (Sym* s : c->locals)
    if (s->hintUnused && s->uses == 0)
      Msg(TXqvScriptMessageInfo::mkHint, s->pos, QStringLiteral("Variable \"%1\" declared but never used").arg(s->name));
}

// Reads sections in any order until a token begins none of them. It then returns without consuming
// anything, which CompileMain uses to see whether there was a declaration.
void Compiler::ParseDeclarations(bool inRoutine) {
  for (;;) {
    if (AcceptKw("var")) { ParseVarSection(!inRoutine); continue; }
    if (AcceptKw("const")) { ParseConstSection(); continue; }
    if (AcceptKw("type")) { ParseTypeSection(); continue; }
    if (IsKw("procedure") || IsKw("function") || IsKw("constructor") || IsKw("destructor")) { ParseRoutine(false); continue; }
    if (IsKw("class") && Peek().kind == Tk::Kw && (Peek().lower == u"procedure" || Peek().lower == u"function")) {
      ++p;
      ParseRoutine(true);
      continue;
    }
    break;
  }
}

// Units, includes and the program ---------------------------------------------------------------

static QString ReadText(const QString& path, bool* ok) {
  QFile f(path);
  *ok = f.open(QIODevice::ReadOnly);
  if (!*ok) return {};
  // Reads at most 64 MB; ok tells a file that could not be opened from an empty one.
  return XqvDecodeTextDetect(f.read(64 * 1024 * 1024));
}

// A relative name inside one of the folders (never outside it).
static QString FindInFolders(const QString& name, const QStringList& folders) {
  // Absolute names and names containing a colon are turned down before any folder is tried.
  if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char(':'))) return {};
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    QDir base(folder);
    QString full = QDir::cleanPath(base.absoluteFilePath(name));
    QString root = QDir::cleanPath(base.absolutePath());
    // cleanPath has resolved ".." by now: "../x.pas" in /a/b becomes /a/x.pas and fails this test.
    // The slash is part of the comparison, since /a/bc also begins with /a/b.
    if (!full.startsWith(root + QLatin1Char('/'))) continue;
    if (QFileInfo(full).isFile()) return full;
  }
  return {};
}

// Tokenizes one source text and resolves its include files. The tokens of an included file carry
// its own file index, so messages name the right file.
std::vector<Token> Compiler::Lex(const QString& text, int file) {
  std::vector<Token> out;
  std::vector<LexMessage> msgs;
  LexInput li;
  li.maxSource = in.limits.maxSourceLength;
  QStringList paths;  // file index -> full path
  li.include = [this](const QString& name, int from) -> std::optional<std::pair<QString, int>> {
    QString fromPath = from >= 0 && from < filePaths.size() ? filePaths[from] : QString();
    QStringList folders;
    // An include is looked for next to the file that mentions it and then in the current folder. A
    // text without a path has just the latter.
    if (!fromPath.isEmpty()) folders << QFileInfo(fromPath).absolutePath();
    folders << QDir::currentPath();
    QString full = FindInFolders(name, folders);
    if (full.isEmpty()) return std::nullopt;
    bool ok = false;
    QString text = ReadText(full, &ok);
    if (!ok) return std::nullopt;
    pd.files << QFileInfo(full).fileName();
    filePaths << full;
    return std::make_pair(text, (int)pd.files.size() - 1);
  };
  bool ok = Tokenize(text, file, li, out, msgs);
  for (auto& m : msgs) Msg(m.kind, m.pos, m.text);
  if (!ok) {
    // If the lexer fails without reporting an error itself, one is added here; with the count at
    // 0, CompileProgram would go on to link a program that was not parsed.
    if (pd.errors == 0) Err(Pos{}, QStringLiteral("Syntax error"));
    throw CompileAbort{};
  }
  return out;
}

// A name of ASCII letters, digits and "_" alone: one identifier token.
static bool IsPlainName(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    // Digits are accepted from the second character on.
    if (!letter && (i == 0 || c < u'0' || c > u'9')) return false;
  }
  return !text.isEmpty();
}

// Gives the type that a host declaration writes as text, or null for an empty text, which stands
// for no result. The type is looked up from the current scope, so the caller must have set that to
// the unit being declared.
Type* Compiler::TypeFromText(const QString& text, const Pos& pos, bool aOpenArray) {
  if (text.isEmpty()) return nullptr;
  // Most native declarations name a declared type: look it up as the parser
  // would, without tokenizing. Anything else (keywords, unknown names,
  // compound types) takes the parser and its messages.
  const bool memo = typeMemoScope && typeMemoScope == scope && recursion < 160;
  if (memo) {
    auto it = typeMemo.find(text);
    if (it != typeMemo.end()) {
      ++it->second->uses;
      return it->second->type;
    }
  }
  if (recursion < 160 && IsPlainName(text) && !IsKeyword(XqvLowerAscii(text))) {
    Sym* s = Lookup(text);
    if (s && s->k == Sym::TypeS) {
      ++s->uses;
      if (memo) typeMemo.emplace(text, s);
      return s->type;
    }
  }
  std::vector<Token> saved;
  // The parser reads from toks alone, so the tokens of the text take the place of the current
  // ones, and list and position are put back at the end.
  saved.swap(toks);
  size_t savedP = p;
  std::vector<Token> t;
  std::vector<LexMessage> msgs;
  LexInput li;
  if (!Tokenize(text, 0, li, t, msgs)) Err(pos, QStringLiteral("Invalid type \"%1\"").arg(text));
  // The positions inside the little text mean nothing to the user; messages shall point to where
  // the type was asked for.
  for (auto& k : t) k.pos = pos;
  toks = std::move(t);
  p = 0;
  Type* r = nullptr;
  if (aOpenArray && IsKw("array") && Peek().kind == Tk::Kw && Peek().lower == u"of") {
    p += 2;
    if (AcceptKw("const")) r = tConstArr;
    else {
      r = NewT(TK::DArray);
      r->elem = ParseType();
      r->open = true;
    }
  } else {
    r = ParseType();
  }
  if (Cur().kind != Tk::Eof) Err(pos, QStringLiteral("Invalid type \"%1\"").arg(text));
  toks.swap(saved);
  p = savedP;
  return r;
}

// Adapts a host handler to the native call form. The handler is copied into the function, while
// the object it receives lives for that one call.
static NativeFn WrapHandler(const TXqvScriptHandler& h) {
  return [h](CallCtx& c) {
    TXqvScriptCallInfo ci(c);
    h(ci);
  };
}

// The heading's routine name ("function Name(..." or "procedure Name..."),
// lower case; empty when the text does not start that way.
static QString HeaderRoutineKey(const QString& aHeader) {
  // Reads just far enough to learn the name, which is much less work than tokenizing a heading
  // that may not be used. If the text has another shape the key is empty, and ReplayUnit declares
  // the item at once.
  qsizetype i = 0, n = aHeader.size();
  auto skipSpace = [&] {
    while (i < n && aHeader[i].isSpace()) ++i;
  };
  auto word = [&] {
    const qsizetype from = i;
    if (i < n && (aHeader[i].isLetter() || aHeader[i] == u'_') && aHeader[i].unicode() < 128) ++i;
    else return QString();
    while (i < n && aHeader[i].unicode() < 128 && (aHeader[i].isLetterOrNumber() || aHeader[i] == u'_')) ++i;
    return aHeader.mid(from, i - from);
  };
  skipSpace();
  const QString kind = word().toLower();
  if (kind != u"function" && kind != u"procedure") return QString();
  skipSpace();
  const QString name = word();
  if (name.isEmpty() || (i < n && aHeader[i] != u'(' && aHeader[i] != u':' && aHeader[i] != u';' && !aHeader[i].isSpace()))
    return QString();
  return LowerName(name);
}

void Compiler::NativeParams(const TXqvScriptParams& ps, std::vector<Param>& out) {
  Pos pos{0, 0, 0};
  for (const auto& q : ps) {
    Param prm;
    prm.name = q.name;
    prm.type = TypeFromText(q.type, pos);
    prm.mode = q.mode;
    prm.hasDefault = q.hasDefault;
    // The default is converted to the parameter's type here, so calls can insert it without a
    // conversion.
    if (q.hasDefault) prm.def = FromVariant(q.defaultValue, prm.type, nullptr);
    out.push_back(prm);
  }
}

bool Compiler::DeclareLazy(Scope* sc, const QString& key) {
  auto l = sc->lazy.find(key);
  if (l == sc->lazy.end()) return false;
  const std::vector<const UnitDecl::Item*> items = std::move(l->second);
  // Removed before the routines are declared: Declare looks for waiting routines of the same name
  // and would otherwise come back here without end.
  sc->lazy.erase(l);
  // As when the unit was replayed: in its scope, outside any routine.
  Scope* savedScope = scope;
  Ctx* savedCtx = ctx;
  Scope* savedMemo = typeMemoScope;
  const int savedRecursion = recursion;
  const bool savedInterface = inInterface;
  // The first use may be deep inside an expression of a nested routine. None of that may influence
  // the declaration: types are looked up from the native unit, the nesting limit starts anew, and
  // a heading is not taken as part of a script unit's interface.
  scope = sc;
  ctx = nullptr;
  typeMemoScope = nullptr;
  recursion = 0;
  inInterface = false;
  // Overloads are declared in their original order, which Choose falls back on when costs are
  // equal.
  for (const UnitDecl::Item* it : items) ReplayItem(*it);
  scope = savedScope;
  ctx = savedCtx;
  typeMemoScope = savedMemo;
  recursion = savedRecursion;
  inInterface = savedInterface;
  return true;
}

// Declares the contents of a host unit in its scope. Routines are merely noted and come to life in
// DeclareLazy, while types, constants and globals are declared at once, so the items have to be in
// an order in which each type precedes its use.
void Compiler::ReplayUnit(const UnitDecl& u, Scope* sc) {
  Scope* saved = scope;
  scope = sc;
  typeMemo.clear();
  typeMemoScope = sc;
  struct EndMemo {
    Compiler* c;
    ~EndMemo() {
      c->typeMemo.clear();
      c->typeMemoScope = nullptr;
    }
  } endMemo{this};
  for (const auto& it : u.items) {
    // A native routine waits for its name to be used, unless something of
    // that name is declared already (it then joins it or is refused now).
    QString key;
    if (it.kind == UnitDecl::Item::Header) key = HeaderRoutineKey(it.name);
    else if (it.kind == UnitDecl::Item::Function) key = LowerName(it.name);
    if (!key.isEmpty() && !sc->map.count(key)) {
      // The scope keeps a pointer into the unit's list of items, so the unit must stay unchanged
      // as long as the compiler lives. For the System unit the member rtl takes care of that.
      sc->lazy[key].push_back(&it);
      continue;
    }
    ReplayItem(it);
  }
  if (u.afterInit) {
    try {
      // Host code runs here; a standard exception from it becomes an error message that names the
      // unit.
      u.afterInit();
    } catch (std::exception& e) {
      Err(Pos{0, 0, 0}, QStringLiteral("Unit \"%1\": %2").arg(u.name, QString::fromUtf8(e.what())));
    }
  }
  scope = saved;
}

// Declares one item of a host unit in the current scope, with position 0 as there is no source
// line. Headings and pieces of source go through the ordinary parser with their own tokens; the
// other kinds are built from their fields.
void Compiler::ReplayItem(const UnitDecl::Item& it) {
  Pos pos{0, 0, 0};
  auto params = [&](const TXqvScriptParams& ps, std::vector<Param>& out) { NativeParams(ps, out); };
  {
    switch (it.kind) {
      case UnitDecl::Item::Alias: {
        Sym* s = NewSym(Sym::TypeS, it.name, pos);
        s->type = TypeFromText(it.type, pos);
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::Const: {
        Sym* s = NewSym(Sym::Const, it.name, pos);
        s->type = TypeFromText(it.type, pos);
        s->val = FromVariant(it.value, s->type, nullptr);
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::DynArray: {
        Type* t = NewT(TK::DArray, it.name);
        t->elem = TypeFromText(it.type, pos);
        Sym* s = NewSym(Sym::TypeS, it.name, pos);
        s->type = t;
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::Enum: {
        Type* t = NewT(TK::Enum, it.name);
        for (const auto& e : it.enumItems) {
          t->enumNames.push_back(e.first);
          t->enumVals.push_back(e.second);
          Sym* c = NewSym(Sym::Const, e.first, pos);
          c->type = t;
          c->val = Value::Int(e.second);
          Declare(c, pos);
        }
        // An enumeration without elements keeps its initial bounds, as there is no smallest or
        // largest value to take.
        if (!t->enumVals.empty()) {
          t->low = *std::min_element(t->enumVals.begin(), t->enumVals.end());
          t->high = *std::max_element(t->enumVals.begin(), t->enumVals.end());
        }
        Sym* s = NewSym(Sym::TypeS, it.name, pos);
        s->type = t;
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::Record: {
        // The name first: a field may be a dynamic array of the record itself.
        Type* t = NewT(TK::Record, it.name);
        Sym* s = NewSym(Sym::TypeS, it.name, pos);
        s->type = t;
        Declare(s, pos);
        for (const auto& f : it.fields) {
          Type* ft = TypeFromText(f.second, pos, false);
          if (ft == t) Err(pos, QStringLiteral("Record \"%1\" cannot hold itself").arg(it.name));
          t->fields.push_back({f.first, ft});
        }
        break;
      }
      case UnitDecl::Item::FuncType: {
        Type* t = NewT(TK::Proc, it.name);
        params(it.params, t->sig.params);
        t->sig.result = TypeFromText(it.type, pos);
        t->ofObject = it.flag;
        Sym* s = NewSym(Sym::TypeS, it.name, pos);
        s->type = t;
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::Function: {
        Routine* r = NewRoutine(it.name, pos);
        params(it.params, r->sig.params);
        r->sig.result = TypeFromText(it.type, pos);
        // A fast function is called as it is; a general handler is wrapped, which builds a call
        // object each time.
        r->native = it.fast ? it.fast : WrapHandler(it.handler);
        r->implemented = true;
        r->level = 1;
        r->isOverload = it.flag;
        Sym* s = NewSym(Sym::Routines, it.name, pos);
        s->group.push_back(r);
        Declare(s, pos);
        break;
      }
      case UnitDecl::Item::Header: {
        std::vector<Token> saved;
        saved.swap(toks);
        size_t savedP = p;
        toks.clear();
        std::vector<LexMessage> msgs;
        LexInput li;
        Tokenize(it.name, 0, li, toks, msgs);
        p = 0;
        QString kind = toks[p++].lower;
        QString n = ExpectIdent();
        Routine* r = NewRoutine(n, pos);
        if (AcceptSym("(")) ParseParams(r->sig.params, false);
        if (kind == u"function") {
          ExpectSym(":");
          r->sig.result = ParseType();
        }
        r->native = it.fast;
        r->implemented = true;
        r->level = 1;
        Sym* s = NewSym(Sym::Routines, n, pos);
        s->group.push_back(r);
        Declare(s, pos);
        toks.swap(saved);
        p = savedP;
        break;
      }
      case UnitDecl::Item::Source: {
        std::vector<Token> saved;
        saved.swap(toks);
        size_t savedP = p;
        toks.clear();
        std::vector<LexMessage> msgs;
        LexInput li;
        Tokenize(it.name, 0, li, toks, msgs);
        p = 0;
        ParseDeclarations(false);
        // The whole text must consist of declarations; a leftover token is an error, as nothing
        // else would notice it.
        if (Cur().kind != Tk::Eof) Err(QStringLiteral("Declaration expected"));
        toks.swap(saved);
        p = savedP;
        break;
      }
      case UnitDecl::Item::Class: {
        const ClassDecl& cd = *it.cls;
        Sym* ps = cd.ancestor.isEmpty() ? nullptr : Lookup(cd.ancestor);
        // The ancestor must have been declared by an earlier item or unit. Without one the class
        // stands alone and does not descend from TObject.
        if (!cd.ancestor.isEmpty() && (!ps || ps->k != Sym::TypeS || ps->type->k != TK::Class))
          Err(pos, QStringLiteral("Unknown ancestor \"%1\" of \"%2\"").arg(cd.ancestor, cd.name));
        auto ci = std::make_unique<ClassInfo>();
        ClassInfo* c = ci.get();
        c->name = cd.name;
        c->declared = true;
        c->external = true;
        Type* t = NewT(TK::Class, cd.name);
        t->cls = c;
        c->type = t;
        Type* rt = NewT(TK::ClassRef, QStringLiteral("class of ") + cd.name);
        rt->cls = c;
        c->refType = rt;
        c->parent = ps ? ps->type->cls : nullptr;
        if (c->parent) {
          c->fieldTypes = c->parent->fieldTypes;
          c->vmt = c->parent->vmt;
        }
        pd.classByName[LowerName(cd.name)] = c;
        pd.classes.push_back(std::move(ci));
        Sym* s = NewSym(Sym::TypeS, cd.name, pos);
        s->type = t;
        // Declared before its members, whose parameters and results may be of the class itself.
        Declare(s, pos);
        for (const auto& m : cd.members) {
          // The destructor is named Destroy whatever the declaration calls it, so an override
          // finds the ancestor's one by that name.
          Routine* r = NewRoutine(m.kind == ClassDecl::Member::Dtor ? QStringLiteral("Destroy") : m.name, pos);
          r->cls = c;
          r->isMethod = true;
          r->isCtor = m.kind == ClassDecl::Member::Ctor;
          r->isDtor = m.kind == ClassDecl::Member::Dtor;
          r->isClassMethod = (m.attrs & TXqvScriptClassDecl::maClassMethod) != 0;
          r->firstParam = 1;
          r->level = 1;
          params(m.params, r->sig.params);
          r->sig.result = m.kind == ClassDecl::Member::Method ? TypeFromText(m.result, pos) : nullptr;
          r->native = m.fast ? m.fast : WrapHandler(m.handler);
          r->implemented = true;
          r->isAbstract = (m.attrs & TXqvScriptClassDecl::maAbstract) != 0;
          if (r->isAbstract) r->native = nullptr;
          r->isOverload = m.overloaded;
          r->isPrivate = (m.attrs & TXqvScriptClassDecl::maPrivate) != 0;
          r->deprecated = m.deprecated;
          if (m.attrs & TXqvScriptClassDecl::maOverride) {
            // Unlike in a script class, an override without a matching base method is no error: it
            // opens a new slot and is virtual from here on.
            Routine* base = nullptr;
            if (c->parent)
              if (auto* g = c->parent->FindMethods(LowerName(r->name)))
                for (Routine* b : *g)
                  if (b->vmt >= 0 && SameSig(b->sig, r->sig)) base = b;
            if (base) {
              r->vmt = base->vmt;
              c->vmt[r->vmt] = r;
            } else {
              r->vmt = (int)c->vmt.size();
              c->vmt.push_back(r);
            }
            r->isVirtual = true;
          } else if (m.attrs & (TXqvScriptClassDecl::maVirtual | TXqvScriptClassDecl::maAbstract)) {
            r->vmt = (int)c->vmt.size();
            c->vmt.push_back(r);
            r->isVirtual = true;
          }
          c->methods[LowerName(r->name)].push_back(r);
        }
        for (const auto& pdc : cd.props) {
          PropInfo pi;
          pi.name = pdc.name;
          pi.type = TypeFromText(pdc.type, pos);
          params(pdc.index, pi.index);
          pi.isDefault = pdc.isDefault;
          if (!pdc.read.isEmpty()) {
            auto* g = c->FindMethods(LowerName(pdc.read));
            if (!g) Err(pos, QStringLiteral("Unknown accessor \"%1\" of \"%2.%3\"").arg(pdc.read, cd.name, pdc.name));
            // The accessor group is taken whole, private methods included; those can be reached
            // through the property but not by name.
            pi.readR = *g;
          }
          if (!pdc.write.isEmpty()) {
            auto* g = c->FindMethods(LowerName(pdc.write));
            if (!g) Err(pos, QStringLiteral("Unknown accessor \"%1\" of \"%2.%3\"").arg(pdc.write, cd.name, pdc.name));
            pi.writeR = *g;
          }
          auto& slot = c->props[LowerName(pdc.name)];
          slot = pi;
          if (pi.isDefault) c->defaultProp = &slot;
        }
        for (const auto& op : cd.ops) {
          auto* g = c->FindMethods(LowerName(op.method));
          if (!g) Err(pos, QStringLiteral("Unknown operator method \"%1\" of \"%2\"").arg(op.method, cd.name));
          c->ops[LowerName(op.token)] = (*g)[0];
        }
        for (const auto& k : cd.consts) {
          Type* kt = TypeFromText(std::get<1>(k), pos);
          c->consts[LowerName(std::get<0>(k))] = {kt, FromVariant(std::get<2>(k), kt, nullptr)};
        }
        break;
      }
      case UnitDecl::Item::Global: {
        Sym* cs = Lookup(it.type);
        if (!cs || cs->k != Sym::TypeS || cs->type->k != TK::Class)
          Err(pos, QStringLiteral("Unknown class \"%1\" of global \"%2\"").arg(it.type, it.name));
        Sym* v = AddVar(it.name, cs->type, pos);
        v->readOnly = true;
        // The object is created during compilation and becomes the initial value of the global's
        // slot. The host's own object, if the declaration has a provider, is attached to it.
        auto obj = std::make_shared<ObjectInst>();
        obj->cls = cs->type->cls;
        obj->fields.resize(obj->cls->fieldTypes.size());
        for (size_t i = 0; i < obj->fields.size(); ++i) InitValue(obj->fields[i], obj->cls->fieldTypes[i]);
        if (it.provider) obj->native = it.provider();
        // globalInit may lag behind globalTypes, since other globals can have been added without
        // an initial value; both use the same slot numbers.
        pd.globalInit.resize(pd.globalTypes.size());
        pd.globalInit[v->slot].k = VK::Obj;
        pd.globalInit[v->slot].h = obj;
        break;
      }
    }
  }
}

Scope* Compiler::LoadScriptUnit(const QString& name, const Pos& pos) {
  QString key = name.toLower();
  // Host units are looked at first, so a script file cannot take the place of a unit with the same
  // name. After these come script units that have been compiled already, which are not compiled
  // twice.
  for (auto& nu : nativeUnits)
    if (nu.first->unitName.toLower() == key) return nu.first;
  if (scriptUnits.contains(key)) return scriptUnits[key];
  if (unitsInProgress.contains(key)) Err(pos, QStringLiteral("Circular use of unit \"%1\"").arg(name));
  QStringList folders;
  // Units are searched for in the folder of the main script and then in the current one,
  // regardless of which unit asks.
  if (!in.scriptPath.isEmpty()) folders << QFileInfo(in.scriptPath).absolutePath();
  folders << QDir::currentPath();
  QString full = FindInFolders(name + QStringLiteral(".pas"), folders);
  if (full.isEmpty()) Err(pos, QStringLiteral("Unit \"%1\" not found").arg(name));
  bool ok = false;
  QString text = ReadText(full, &ok);
  if (!ok) Err(pos, QStringLiteral("Unit \"%1\" cannot be read").arg(name));
  pd.files << QFileInfo(full).fileName();
  filePaths << full;
  int fileIdx = (int)pd.files.size() - 1;
  unitsInProgress << key;
  // compile the unit with its own token list and scope
  std::vector<Token> savedToks;
  // The unit is compiled in the middle of the uses clause of another source, so the tokens, the
  // position, the scopes and the pending initialisers of that source are set aside until the end.
  savedToks.swap(toks);
  size_t savedP = p;
  Scope* savedScope = scope;
  Scope* savedUnit = unitScope;
  std::vector<Stmt*> savedInit;
  savedInit.swap(pendingInit);
  toks = Lex(text, fileIdx);
  p = 0;
  Scope* us = NewScope(nullptr);
  us->isUnit = true;
  us->unitName = name;
  // The implicit host units come first in the list and are therefore searched last; units from the
  // uses clause take precedence.
  for (auto& nu : nativeUnits)
    if (nu.second->implicitUse) us->uses.push_back(nu.first);
  scope = us;
  unitScope = us;
  ExpectKw("unit");
  QString declared = ExpectIdent();
  if (declared.toLower() != key) Err(QStringLiteral("Unit name \"%1\" does not match the file").arg(declared));
  ExpectSym(";");
  AcceptKw("interface");
  ParseUses();
  inInterface = true;
  ParseDeclarations(false);
  inInterface = false;
  if (AcceptKw("implementation")) {
    ParseUses();
    ParseDeclarations(false);
  }
  auto* init = NewS<BlockStmt>(Cur().pos);
  // Initialisers of the unit's variables run before the statements of its initialization part.
  init->list = pendingInit;
  if (AcceptKw("initialization")) {
    auto* b = static_cast<BlockStmt*>(ParseBlockBody());
    init->list.insert(init->list.end(), b->list.begin(), b->list.end());
  }
  // Put in front of the blocks already there, so units finish in the opposite order in which they
  // were compiled.
  if (AcceptKw("finalization")) pd.finalBlocks.insert(pd.finalBlocks.begin(), ParseBlockBody());
  ExpectKw("end");
  ExpectSym(".");
  // The units named in the uses clauses were compiled above and have added their blocks already,
  // so a unit is initialised after the ones it depends on.
  pd.initBlocks.push_back(init);
  toks.swap(savedToks);
  p = savedP;
  scope = savedScope;
  unitScope = savedUnit;
  pendingInit.swap(savedInit);
  unitsInProgress.removeAll(key);
  scriptUnits[key] = us;
  Sym* s = NewSym(Sym::Unit, name, pos);
  s->unit = us;
  sys->map.emplace(QStringLiteral("\x01") + key, s);  // keep the symbol alive
  return us;
}

void Compiler::ParseUses() {
  if (!AcceptKw("uses")) return;
  do {
    Pos pos = Cur().pos;
    QString n = ExpectIdent();
    while (AcceptSym(".")) n += QLatin1Char('.') + ExpectIdent();
    Scope* u = LoadScriptUnit(n, pos);
    scope->uses.push_back(u);
    // A further unit can change which type a name finds, so remembered answers are dropped.
    typeMemo.clear();
    Sym* s = NewSym(Sym::Unit, n, pos);
    s->unit = u;
    // A name that is taken in this scope keeps its meaning; the unit's declarations stay reachable
    // through the uses list.
    if (!FindIn(scope, n.toLower())) scope->map[n.toLower()] = s;
  } while (AcceptSym(","));
  ExpectSym(";");
}

// Compiles the main program, in which declarations and statements may alternate at the top level.
// It also accepts text laid out as a unit, with its section words skipped.
void Compiler::CompileMain() {
  Setup();
  unitScope = NewScope(nullptr);
  unitScope->isUnit = true;
  for (auto& nu : nativeUnits)
    if (nu.second->implicitUse) unitScope->uses.push_back(nu.first);
  scope = unitScope;
  // The main script is file 0, the index that is passed to Lex below.
  pd.files.push_back(in.scriptName);
  filePaths << in.scriptPath;
  toks = Lex(in.source, 0);
  p = 0;
  auto* main = NewS<BlockStmt>(Cur().pos);
  if (AcceptKw("program")) {
    ExpectIdent();
    ExpectSym(";");
  } else if (AcceptKw("unit")) {
    ExpectIdent();
    ExpectSym(";");
  }
  ParseUses();
  for (;;) {
    if (Cur().kind == Tk::Eof) break;
    if (AcceptKw("interface") || AcceptKw("implementation")) { ParseUses(); continue; }
    if (AcceptSym(";")) continue;
    size_t before = p;
    ParseDeclarations(false);
    // Initialisers join the program where their section stands, so they run in source order with
    // the statements around them.
    for (Stmt* s : pendingInit) main->list.push_back(s);
    pendingInit.clear();
    // If p has moved, a declaration was read and the loop starts over; otherwise the token must
    // begin a statement or end the program.
    if (p != before) continue;
    if (IsKw("begin") && true) {
      Pos bp = Cur().pos;
      ++p;
      Scope* const outer = scope;
      scope = NewScope(scope);
      Stmt* b = ParseBlockBody();
      scope = outer;
      ExpectKw("end");
      main->list.push_back(b);
      // "end." finishes the program, and whatever follows is not parsed. A block closed without
      // the dot is an ordinary statement, with more to come.
      if (AcceptSym(".")) break;
      (void)bp;
      continue;
    }
    if (IsKw("initialization") || IsKw("finalization")) {
      bool fin = IsKw("finalization");
      ++p;
      Stmt* b = ParseBlockBody();
      if (fin) pd.finalBlocks.push_back(b);
      else main->list.push_back(b);
      continue;
    }
    if (IsKw("end") && Peek().text == u".") break;
    Stmt* s = ParseStatement();
    if (s) main->list.push_back(s);
    if (Cur().kind != Tk::Eof && !AcceptSym(";")) {
      if (IsKw("end") && Peek().text == u".") break;
      Err(QStringLiteral("\";\" expected, found %1").arg(Describe(Cur())));
    }
  }
  // Added last, so the initialization of all used units precedes the program.
  pd.initBlocks.push_back(main);
  // every declared routine needs its body
  for (auto& r : pd.routines) {
    if (!r->implemented && !r->native && !r->isAbstract)
      Err(r->pos, r->cls ? QStringLiteral("Method \"%1.%2\" is not implemented").arg(r->cls->name, r->name)
                         : QStringLiteral("Routine \"%1\" is declared forward but not implemented").arg(r->name));
  }
  // Brings the list to one entry per global; those without a preset value get an empty entry.
  pd.globalInit.resize(pd.globalTypes.size());
}

// Builds what a program finds already there: built-in types, constants and intrinsics, TObject,
// the runtime library and the host's units. The order is fixed, as TObject needs the built-in
// types, and the library's declarations look up both by name.
void Compiler::Setup() {
  dummyEx = std::make_unique<ExecData>();
  dummyEx->prog = &pd;
  dummyEx->limits = in.limits;
  sys = NewScope(nullptr);
  sys->isUnit = true;
  sys->unitName = QStringLiteral("System");
  scope = sys;
  Pos pos{0, 0, 0};
  auto type = [&](const char* n, Type* t) {
    Sym* s = NewSym(Sym::TypeS, QString::fromLatin1(n), pos);
    // Written straight into the map, without Declare, so a later entry of the same name would
    // replace an earlier one silently.
    s->type = t;
    sys->map[QString::fromLatin1(n).toLower()] = s;
  };
  tInt = NewT(TK::Int, QStringLiteral("Integer"));
  tFlt = NewT(TK::Float, QStringLiteral("Float"));
  tBool = NewT(TK::Bool, QStringLiteral("Boolean"));
  tBool->low = 0;
  tBool->high = 1;
  tStr = NewT(TK::Str, QStringLiteral("String"));
  tVar = NewT(TK::Variant, QStringLiteral("Variant"));
  tNil = NewT(TK::Nil, QStringLiteral("nil"));
  tMarker = NewT(TK::Void, QStringLiteral("<pending>"));
  tConstArr = NewT(TK::DArray, QStringLiteral("array of const"));
  tConstArr->elem = tVar;
  tConstArr->constArr = true;
  // These names all stand for the one 64-bit integer type. Byte or SmallInt neither narrow a value
  // nor differ from Integer in overloads.
  for (const char* n : {"Integer", "Int64", "Cardinal", "Byte", "Word", "LongInt", "SmallInt", "ShortInt", "LongWord", "NativeInt", "UInt64"})
    type(n, tInt);
  for (const char* n : {"Float", "Double", "Real", "Extended", "Single", "Currency"}) type(n, tFlt);
  type("Boolean", tBool);
  // There is no separate character type: a Char is a String, which is why indexing a string yields
  // a string.
  for (const char* n : {"String", "Char", "WideString", "UnicodeString", "AnsiString", "WideChar"}) type(n, tStr);
  type("Variant", tVar);
  type("JSONVariant", tVar);
  Type* tDate = NewT(TK::Float, QStringLiteral("TDateTime"));
  tDate = tFlt;
  // Dates are the Float type itself, so they take part in arithmetic without a cast, and overloads
  // cannot tell them from numbers.
  type("TDateTime", tDate);
  type("TDate", tFlt);
  type("TTime", tFlt);
  auto cnst = [&](const char* n, Type* t, Value v) {
    Sym* s = NewSym(Sym::Const, QString::fromLatin1(n), pos);
    s->type = t;
    s->val = std::move(v);
    sys->map[QString::fromLatin1(n).toLower()] = s;
  };
  cnst("True", tBool, Value::Bool(true));
  cnst("False", tBool, Value::Bool(false));
  cnst("MaxInt", tInt, Value::Int(INT64_MAX));
  cnst("MinInt", tInt, Value::Int(INT64_MIN));
  cnst("Pi", tFlt, Value::Flt(3.14159265358979323846));
  cnst("Null", tVar, Value::Null());
  cnst("Unassigned", tVar, Value());
  static const std::pair<const char*, int> intr[] = {
      {"Length", iLength}, {"SetLength", iSetLength}, {"Low", iLow}, {"High", iHigh}, {"Inc", iInc}, {"Dec", iDec},
      {"Ord", iOrd}, {"Chr", iChr}, {"Assigned", iAssigned}, {"Print", iPrint}, {"PrintLn", iPrintLn},
      {"Include", iInclude}, {"Exclude", iExclude}, {"Succ", iSucc}, {"Pred", iPred}};
  for (auto& it : intr) {
    Sym* s = NewSym(Sym::Intrinsic, QString::fromLatin1(it.first), pos);
    s->intrinsic = it.second;
    sys->map[QString::fromLatin1(it.first).toLower()] = s;
  }
  // TObject
  auto ci = std::make_unique<ClassInfo>();
  ClassInfo* c = ci.get();
  c->name = QStringLiteral("TObject");
  c->declared = true;
  tObject = NewT(TK::Class, c->name);
  tObject->cls = c;
  c->type = tObject;
  c->refType = NewT(TK::ClassRef, QStringLiteral("TClass"));
  c->refType->cls = c;
  pd.tobject = c;
  pd.classByName[QStringLiteral("tobject")] = c;
  pd.classes.push_back(std::move(ci));
  type("TObject", tObject);
  type("TClass", c->refType);
  auto method = [&](const char* n, bool ctor, bool dtor, bool cm, Type* res, NativeFn fn) {
    Routine* r = NewRoutine(QString::fromLatin1(n), pos);
    r->cls = c;
    r->isMethod = true;
    r->isCtor = ctor;
    r->isDtor = dtor;
    r->isClassMethod = cm;
    r->firstParam = 1;
    r->level = 1;
    r->sig.result = res;
    r->native = std::move(fn);
    r->implemented = true;
    c->methods[QString::fromLatin1(n).toLower()].push_back(r);
    return r;
  };
  // Has nothing to do: the object is created by the call itself, and its fields start with their
  // initial values.
  method("Create", true, false, false, nullptr, [](CallCtx&) {});
  Routine* d = method("Destroy", false, true, false, nullptr, [](CallCtx&) {});
  // The first virtual slot belongs to the destructor. Classes that descend from TObject copy its
  // table, so their destructor is found at 0 too.
  d->vmt = 0;
  d->isVirtual = true;
  c->vmt.push_back(d);
  method("Free", false, false, false, nullptr, [](CallCtx&) {});
  method("ClassName", false, false, true, tStr, [](CallCtx& cc) {
    ClassInfo* k = nullptr;
    // Works on an object and on a class: Self is one or the other, depending on how the method was
    // called.
    if (cc.self && cc.self->k == VK::Obj && cc.self->h) k = ObjOf(*cc.self)->cls;
    else if (cc.self && cc.self->k == VK::Class) k = static_cast<ClassInfo*>(cc.self->p);
    cc.result->SetStr(k ? k->name : QString());
  });
  method("InheritsFrom", false, false, true, tBool, nullptr)->native = nullptr;
  c->methods.erase(QStringLiteral("inheritsfrom"));
  // the runtime library
  rtl.name = QStringLiteral("System");
  DeclareRuntime(rtl);
  ReplayUnit(rtl, sys);
  // The library has to be replayed before its base class for exceptions can be found. FindIn looks
  // in the system scope alone.
  if (Sym* e = FindIn(sys, QStringLiteral("exception")))
    if (e->k == Sym::TypeS && e->type->k == TK::Class) pd.exceptionClass = e->type->cls;
  // units of the host, each in its own scope; dependencies are visible in it
  if (in.units) {
    // Two passes: the scopes of all units exist before the first one is replayed, so dependencies
    // can be linked by name whatever the order of the list.
    for (const auto& u : *in.units) {
      Scope* us = NewScope(nullptr);
      us->isUnit = true;
      us->unitName = u->name;
      nativeUnits.push_back({us, u.get()});
    }
    for (auto& nu : nativeUnits) {
      // A unit sees the ones it names as dependencies, but not what those depend on in turn. The
      // types it uses from them must have been replayed already, so a unit should follow its
      // dependencies in the host's list.
      for (const QString& dep : nu.second->deps)
        for (auto& other : nativeUnits)
          if (other.first != nu.first && other.first->unitName.compare(dep, Qt::CaseInsensitive) == 0)
            nu.first->uses.push_back(other.first);
      ReplayUnit(*nu.second, nu.first);
      Sym* s = NewSym(Sym::Unit, nu.second->name, pos);
      s->unit = nu.first;
      // The name goes into the system scope, so a script can write Unit.Name even without listing
      // the unit in a uses clause.
      sys->map[nu.second->name.toLower()] = s;
    }
  }
}

}  // namespace

// The entry point. Errors of the script end up as messages in aOut, and the caller recognises
// success by an error count of 0. The Compiler ends with this function, so nothing in aOut may
// refer to its symbols or scopes; the nodes hold slots, types and routines instead.
void CompileProgram(const CompileInput& aIn, ProgramData& aOut) {
  aOut.limits = aIn.limits;
  Compiler c(aIn, aOut);
  try {
    c.CompileMain();
  } catch (CompileAbort&) {
  } catch (RtError& e) {
    c.Msg(TXqvScriptMessageInfo::mkError, e.pos, e.msg);
  } catch (ScriptAbort& e) {
    c.Msg(TXqvScriptMessageInfo::mkError, e.pos, e.msg);
  } catch (std::exception& e) {
    c.Msg(TXqvScriptMessageInfo::mkError, Pos{}, QString::fromUtf8(e.what()));
  }
  // After an error the nodes are incomplete, with operands or bodies not filled in, so they must
  // not be linked.
  if (aOut.errors > 0) return;
  // Every routine and call is known now: decide how each call runs.
  for (auto& r : aOut.routines) PrepareRoutine(r.get());
  // Each pass runs over the complete list before the next one begins, so LinkCalls finds each
  // expression already handled by LinkExpr. Nodes that were replaced while parsing are still in
  // the lists and are visited too.
  for (auto& e : aOut.exprs) LinkExpr(e.get());
  for (auto& e : aOut.exprs) LinkCalls(e.get());
  for (auto& st : aOut.stmts) LinkStmt(st.get());
}

}  // namespace xqvs
