#pragma once
// The template script engine: a compiler of the Object-Pascal-like template
// language to a tree of resolved nodes, and its interpreter.
//
// Use: create a TXqvScriptEngine, declare native units into it (AddUnit),
// then Compile a text into a TXqvScriptProgram. A program carries its
// compile-time messages; BeginExecution gives an execution that runs the
// main body (RunMain) or calls script functions by name (CallFunction).
// The engine depends on Qt Core only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace xqvs {
struct CallCtx;
struct Type;
struct ProgramData;
struct ExecData;
struct UnitDecl;
struct ClassDecl;
struct ObjectInst;
}  // namespace xqvs

// One compile-time or run-time message. Line and column count from 1; both
// are 0 when the message has no position.
struct TXqvScriptMessageInfo {
  enum TKind { mkHint, mkWarning, mkError };
  TKind kind = mkError;
  QString text;
  QString file;  // the script or include name the position belongs to
  int line = 0;
  int col = 0;
  QString ToString() const;
};
using TXqvScriptMessageInfoList = QList<TXqvScriptMessageInfo>;

// A failure raised by a native handler (or by the engine's API). Inside a
// script it becomes an exception of the named class ("Exception" when the
// class is unknown) that the script may catch.
class TXqvScriptError : public std::exception {
 public:
  explicit TXqvScriptError(QString aMessage, QString aClassName = QStringLiteral("Exception"))
      : FMessage(std::move(aMessage)), FClassName(std::move(aClassName)), FUtf8(FMessage.toUtf8()) {}
  const QString& Message() const { return FMessage; }
  const QString& ClassName() const { return FClassName; }
  const char* what() const noexcept override { return FUtf8.constData(); }

 private:
  QString FMessage;
  QString FClassName;
  QByteArray FUtf8;
};

// True when aText's units are those of a script's string literal, which
// stay for as long as the process does: such a text has no count of holders
// (copies of it cost nothing on any thread), and whoever keeps it past the
// script need not copy it.
bool XqvScriptIsLastingText(const QString& aText);

// The native object behind a script object of a bound class. Owned natives
// are freed when the slot is reset (FreeExternalObject); unowned ones (the
// program's singletons behind global instances) are only referenced.
class TXqvScriptNativeRef {
 public:
  TXqvScriptNativeRef() = default;
  template <class T>
  static TXqvScriptNativeRef Owned(T* aPtr) {
    return Shared(std::shared_ptr<T>(aPtr));
  }
  template <class T>
  static TXqvScriptNativeRef Shared(std::shared_ptr<T> aPtr) {
    TXqvScriptNativeRef r;
    r.FType = aPtr ? &typeid(T) : nullptr;
    r.FPtr = std::move(aPtr);
    return r;
  }
  template <class T>
  static TXqvScriptNativeRef Unowned(T* aPtr) {
    return Shared(std::shared_ptr<T>(std::shared_ptr<T>(), aPtr));
  }
  // The object when it was stored as exactly T, else nullptr.
  template <class T>
  T* As() const {
    return (FType && *FType == typeid(T)) ? static_cast<T*>(FPtr.get()) : nullptr;
  }
  void* Get() const { return FPtr.get(); }
  const std::type_info* Type() const { return FType; }
  bool IsNull() const { return FPtr.get() == nullptr; }
  void Reset() {
    FPtr.reset();
    FType = nullptr;
  }

 private:
  std::shared_ptr<void> FPtr;
  const std::type_info* FType = nullptr;
};

// A script object as a handler sees it.
class TXqvScriptObjectRef {
 public:
  TXqvScriptObjectRef() = default;
  explicit TXqvScriptObjectRef(std::shared_ptr<xqvs::ObjectInst> aObj) : FObj(std::move(aObj)) {}
  bool IsNil() const;  // nil, or already destroyed
  QString ClassName() const;
  bool InheritsFrom(const QString& aClassName) const;
  TXqvScriptNativeRef* Native() const;  // nullptr for nil
  const std::shared_ptr<xqvs::ObjectInst>& Inst() const { return FObj; }
  bool operator==(const TXqvScriptObjectRef& o) const { return FObj == o.FObj; }

 private:
  std::shared_ptr<xqvs::ObjectInst> FObj;
};

// A procedural value (a script function or method pointer) that a native
// call received as an argument. Call runs the routine nested in the running
// execution, with the recursion limit and cancellation in force; an
// exception raised inside passes out of Call unchanged (the script's finally
// blocks have run), so that it reaches the script that called the native as
// the same exception. Native code in between must let it pass (clean up and
// rethrow). Only valid while the execution that passed it runs.
class TXqvScriptProcRef {
 public:
  TXqvScriptProcRef() = default;
  bool IsNil() const { return !FProc; }
  // The arguments converted from Variants to the routine's parameter types
  // (missing ones take their defaults); the result as a Variant (invalid for
  // a procedure).
  QVariant Call(const QVariantList& aArgs) const;

 private:
  friend class TXqvScriptCallInfo;
  std::shared_ptr<void> FProc;
  xqvs::ExecData* FEx = nullptr;
  int FLine = 0, FCol = 0, FFile = 0;
};

// Fills one script record in place, for a result made without the detour
// through QVariant. Fields are the record type's, in declaration order; each
// setter stores the value as SetResult would have converted it into that
// field.
class TXqvScriptRecordWriter {
 public:
  int FieldCount() const;
  const QString& FieldName(int aField) const;
  void SetString(int aField, const QString& aValue);
  void SetInteger(int aField, qint64 aValue);
  void SetBoolean(int aField, bool aValue);
  void SetFloat(int aField, double aValue);
  void SetVariant(int aField, const QVariant& aValue);

 private:
  friend class TXqvScriptCallInfo;
  TXqvScriptRecordWriter(xqvs::Type* aType, xqvs::ExecData* aEx) : FType(aType), FEx(aEx) {}
  xqvs::Type* FType;
  xqvs::ExecData* FEx;
  void* FFields = nullptr;  // the record's values
};

// Typed access to the arguments, Self and result of a native call.
// Records cross as QVariantMap (field by field by name), arrays as
// QVariantList, Booleans, integers (qint64), floats and strings as such.
class TXqvScriptCallInfo {
 public:
  explicit TXqvScriptCallInfo(xqvs::CallCtx& aCtx) : FCtx(aCtx) {}
  int ArgCount() const;
  int ArgIndex(const QString& aName) const;  // -1 when no such parameter
  QString AsString(int aIndex) const;
  qint64 AsInteger(int aIndex) const;
  bool AsBoolean(int aIndex) const;
  double AsFloat(int aIndex) const;
  QVariant AsVariant(int aIndex) const;
  QVariantList AsArray(int aIndex) const;
  TXqvScriptObjectRef AsObject(int aIndex) const;
  // A procedural argument (nil for nil).
  TXqvScriptProcRef AsProc(int aIndex) const;
  QString AsString(const QString& aName) const { return AsString(ArgIndex(aName)); }
  qint64 AsInteger(const QString& aName) const { return AsInteger(ArgIndex(aName)); }
  bool AsBoolean(const QString& aName) const { return AsBoolean(ArgIndex(aName)); }
  QVariant AsVariant(const QString& aName) const { return AsVariant(ArgIndex(aName)); }
  // Writes a var or out argument.
  void SetVar(int aIndex, const QVariant& aValue);
  void SetVarObject(int aIndex, const TXqvScriptObjectRef& aObj);

  // Self of a method call (nil for plain functions and class methods); in a
  // constructor, the new object.
  TXqvScriptObjectRef Self() const;
  // The native slot of Self (a constructor fills it; nullptr without Self).
  TXqvScriptNativeRef* Native() const;
  QString SelfClassName() const;

  void SetResult(const QVariant& aValue);
  // SetResult of the text as a variant, without making one when the result
  // is a string (most natives a template calls answer a text).
  void SetResultText(const QString& aText);
  // Sets a result that is a record or a dynamic array of records directly:
  // aCount records (exactly one for a record result), each started at its
  // type's defaults and filled by aFill(index, writer). False, with nothing
  // set, when the result is neither. With aFillAnywhere, aFill may be
  // called on other threads, for different indexes at once, once it has
  // returned for index 0.
  bool SetResultRecords(qsizetype aCount, const std::function<void(qsizetype, TXqvScriptRecordWriter&)>& aFill,
                        bool aFillAnywhere = false);
  void SetResultObject(const TXqvScriptObjectRef& aObj);
  // True when a class of that name is declared in any unit of the program.
  bool HasClass(const QString& aClassName) const;
  // A new script object of the named class wrapping aNative (nil object
  // when the class does not exist). It belongs to the script.
  TXqvScriptObjectRef CreateObject(const QString& aClassName, TXqvScriptNativeRef aNative);
  // Sends text to the execution's print sink.
  void Print(const QString& aText);

  xqvs::CallCtx& Ctx() { return FCtx; }

 private:
  xqvs::CallCtx& FCtx;
};

using TXqvScriptHandler = std::function<void(TXqvScriptCallInfo&)>;

struct TXqvScriptParam {
  enum TMode { pmValue, pmConst, pmVar, pmOut };
  QString name;
  QString type;  // a type name, "array of T" or "array of const"
  TMode mode = pmValue;
  bool hasDefault = false;
  QVariant defaultValue = QVariant();
};
using TXqvScriptParams = QList<TXqvScriptParam>;

// Declares one native class. Methods name their result type ("" for a
// procedure); properties name their accessor methods (or fields). A
// private method (maPrivate) serves only as a property accessor: a script
// that names it does not compile.
class TXqvScriptClassDecl {
 public:
  enum TAttr { maNone = 0, maVirtual = 1, maAbstract = 2, maOverride = 4, maClassMethod = 8, maPrivate = 16 };
  explicit TXqvScriptClassDecl(xqvs::ClassDecl* aDecl) : FDecl(aDecl) {}
  TXqvScriptClassDecl& Constructor(const QString& aName, const TXqvScriptParams& aParams,
                                   TXqvScriptHandler aHandler);
  TXqvScriptClassDecl& Destructor(TXqvScriptHandler aHandler, int aAttrs = maVirtual | maOverride);
  TXqvScriptClassDecl& Method(const QString& aName, const TXqvScriptParams& aParams,
                              const QString& aResultType, TXqvScriptHandler aHandler,
                              int aAttrs = maNone, bool isOverloaded = false);
  // Marks the member declared last as deprecated: every call of it compiles
  // with a warning carrying aMessage (and still works).
  TXqvScriptClassDecl& Deprecated(const QString& aMessage);
  TXqvScriptClassDecl& Property(const QString& aName, const QString& aType, const QString& aRead,
                                const QString& aWrite = {}, const TXqvScriptParams& aIndex = {},
                                bool isDefault = false);
  // aToken is "+=", "-=" or "in"; aMethod is a method of the class taking one
  // argument of aOperandType.
  TXqvScriptClassDecl& Operator(const QString& aToken, const QString& aOperandType,
                                const QString& aMethod);
  TXqvScriptClassDecl& Constant(const QString& aName, const QString& aType, const QVariant& aValue);

 private:
  xqvs::ClassDecl* FDecl;
};

// A native unit. Its declarations are replayed into the symbol table of
// every compile, in the order made; global objects are bound then.
class TXqvScriptUnit {
 public:
  explicit TXqvScriptUnit(xqvs::UnitDecl* aDecl) : FDecl(aDecl) {}
  QString Name() const;
  void SetImplicitUse(bool aValue);
  void AddDependency(const QString& aUnitName);
  void AddTypeAlias(const QString& aName, const QString& aType);
  void AddConstant(const QString& aName, const QString& aType, const QVariant& aValue);
  void AddDynArray(const QString& aName, const QString& aElementType);
  void AddEnumeration(const QString& aName, const QList<std::pair<QString, qint64>>& aElements);
  // Field types are read after the record's own name is declared, so a
  // field may be "array of <the record>" (a tree of records).
  void AddRecord(const QString& aName, const QList<std::pair<QString, QString>>& aFields);
  void AddFunctionType(const QString& aName, const TXqvScriptParams& aParams, const QString& aResultType,
                       bool isOfObject = false);
  void AddFunction(const QString& aName, const TXqvScriptParams& aParams, const QString& aResultType,
                   TXqvScriptHandler aHandler, bool isOverloaded = false);
  TXqvScriptClassDecl AddClass(const QString& aName, const QString& aAncestor = QStringLiteral("TObject"));
  // A global instance of aClassName; aProvider is asked at every compile for
  // the native object it wraps (an empty ref gives an object without one).
  void AddGlobalObject(const QString& aName, const QString& aClassName,
                       std::function<TXqvScriptNativeRef()> aProvider);
  // Called at every compile after the unit's declarations are in the symbol
  // table; a failure raised here fails the compile.
  void SetOnAfterInitUnitTable(std::function<void()> aHandler);

 private:
  xqvs::UnitDecl* FDecl;
};

// The memory budget that new engines start with: 1 GiB unless the program
// sets another (0 or less: no budget). Safe to call from any thread.
qint64 XqvScriptDefaultMemoryBudget();
void XqvScriptSetDefaultMemoryBudget(qint64 aBytes);

struct TXqvScriptLimits {
  int maxRecursionDepth = 400;     // script calls nested
  qint64 maxStringLength = 64 * 1024 * 1024;  // characters of one string
  qint64 maxArrayLength = 16 * 1024 * 1024;   // elements of one array
  qint64 maxTotalElements = 16 * 1024 * 1024;  // array elements alive at once in one execution
  qint64 maxObjects = 4 * 1024 * 1024;        // script objects alive at once
  qint64 maxSourceLength = 16 * 1024 * 1024;  // characters of a script with its includes
  // Bytes of strings, arrays, records and objects that one execution keeps
  // alive (0 or less: no budget). It is measured whenever the execution has
  // made about as many new bytes as the budget has left, so a script ends
  // close to the line that crossed it, with "Memory budget exceeded".
  qint64 maxMemoryBytes = XqvScriptDefaultMemoryBudget();
};

class TXqvScriptExecution;

class TXqvScriptProgram {
 public:
  ~TXqvScriptProgram();
  const TXqvScriptMessageInfoList& Messages() const;
  int ErrorCount() const;
  bool HasErrors() const { return ErrorCount() > 0; }
  // True when the program declares a routine of that name (any case).
  bool HasFunction(const QString& aName) const;
  // A new execution with its own globals. aPrint receives every printed text
  // (never an empty one; a line break arrives as its own "\r\n").
  std::unique_ptr<TXqvScriptExecution> BeginExecution(std::function<void(const QString&)> aPrint = {},
                                                       std::function<bool()> aIsCancelled = {});
  xqvs::ProgramData* Data() const { return FData.get(); }

 private:
  friend class TXqvScriptEngine;
  TXqvScriptProgram();
  std::unique_ptr<xqvs::ProgramData> FData;
};

class TXqvScriptExecution {
 public:
  ~TXqvScriptExecution();
  // Runs the initialization of units and the main body. False when it ended
  // with an error; the message is in Messages().
  bool RunMain();
  // Calls a script function by name with the arguments converted from
  // Variants; returns its result (Null for a procedure). Raises
  // TXqvScriptError on a script error or when there is no such function.
  QVariant CallFunction(const QString& aName, const QVariantList& aArgs);
  const TXqvScriptMessageInfoList& Messages() const;
  int ErrorCount() const;
  // A sink for texts printed as one concatenation: it receives the parts in
  // order (none empty) where the print sink would receive them joined, so a
  // sink that only appends them needs no joined copy. Parts are never cut
  // inside a surrogate pair; the string length limit still holds for the
  // whole. Unset, every text goes joined to the print sink.
  void SetPrintParts(std::function<void(const QString* aParts, qsizetype aCount)> aPrintParts);

 private:
  friend class TXqvScriptProgram;
  TXqvScriptExecution();
  std::unique_ptr<xqvs::ExecData> FData;
};

class TXqvScriptEngine {
 public:
  TXqvScriptEngine();
  ~TXqvScriptEngine();
  TXqvScriptEngine(const TXqvScriptEngine&) = delete;
  TXqvScriptEngine& operator=(const TXqvScriptEngine&) = delete;

  // A new native unit owned by the engine (an existing one by that name is
  // returned as it stands).
  TXqvScriptUnit AddUnit(const QString& aName);
  bool HasUnit(const QString& aName) const;
  // The HTML filter: text outside "<%" and "%>" is printed, "<%=" prints an
  // expression.
  void SetUseHtmlFilter(bool aValue) { FUseHtmlFilter = aValue; }
  bool UseHtmlFilter() const { return FUseHtmlFilter; }
  TXqvScriptLimits& Limits() { return FLimits; }

  // Compiles aSource as the script aScriptName. aScriptPath (optional) is the
  // script's file: includes and script units are looked up in its folder
  // first, then in the current folder.
  std::shared_ptr<TXqvScriptProgram> Compile(const QString& aSource, const QString& aScriptName = QStringLiteral("script"),
                                             const QString& aScriptPath = {});

  // The filter's translation of a page into script text (lines preserved).
  static QString HtmlFilterToScript(const QString& aPage);

 private:
  std::vector<std::unique_ptr<xqvs::UnitDecl>> FUnits;
  bool FUseHtmlFilter = false;
  TXqvScriptLimits FLimits;
};

// The engine's format routine: %s %d %u %x %f %g %e %n %m with index, width,
// precision, "-" and "*". Raises TXqvScriptError ("EConvertError") when a
// specifier does not fit its value.
QString XqvScriptFormat(const QString& aFormat, const QVariantList& aArgs);
