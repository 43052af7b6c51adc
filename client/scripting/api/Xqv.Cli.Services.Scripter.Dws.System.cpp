/*
 * Fills one script unit with general types and classes, and binds their methods to handlers that
 * work on native C++ objects. DoRegister runs the four Register methods, which add to the unit
 * returned by U(); a declaration has to come before those that name it. At run time a handler
 * receives a TXqvScriptCallInfo, finds the native behind the script object through Self, reads its
 * arguments by zero-based index and sets a result. The Create handlers put that native in place,
 * so a method that finds none of the right kind ends in a script error.
 */
#include "Xqv.Cli.Services.Scripter.Dws.System.h"

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.SysUtils.h"

namespace {

using P = TXqvScriptParam;
// The unit looks types up by these texts, so they must be spelled as the script knows them.
// sObject types the parameters and results that carry a script object of no particular class.
const QString sInteger = QStringLiteral("Integer");
const QString sString = QStringLiteral("String");
const QString sBoolean = QStringLiteral("Boolean");
const QString sObject = QStringLiteral("TObject");

// Builds one parameter description. The last two fields are the same for each parameter declared
// here; only the mode varies, and only the Index of TStringList.Find asks for pmVar, since it
// hands a value back to the script.
P Arg(const QString& aName, const QString& aType, P::TMode aMode = P::pmValue) { return P{aName, aType, aMode, false, {}}; }

// The native object of Self as T.
template <class T>
T& Self(TXqvScriptCallInfo& Info) {
  // Three cases end in the same error: the call has no native slot, the slot holds no object, or
  // the object is not a T. dynamic_cast gives null for a null pointer as well as for a wrong type,
  // so the single test on t covers them. The reference returned is borrowed from the slot, so a
  // handler should not keep it after the call.
  TXqvScriptNativeRef* n = Info.Native();
  T* t = n ? dynamic_cast<T*>(XqvScriptNativeOf(*n)) : nullptr;
  if (!t) throw TXqvScriptError(QStringLiteral("Object not instantiated"));
  return *t;
}

// A constructor that keeps a native object already there (of the right kind).
template <class T>
void CreateUnlessPresent(TXqvScriptCallInfo& Info) {
  // Without a slot there is nowhere to store an object, so the constructor does nothing, and a
  // later method call raises the error in Self.
  TXqvScriptNativeRef* n = Info.Native();
  if (!n) return;
  // The cast decides what counts as the right kind. A native of a class derived from T passes and
  // stays, so an ancestor's Create does not replace the more special object. A native that is not
  // a T is replaced by a new one below.
  if (!n->IsNull() && dynamic_cast<T*>(XqvScriptNativeOf(*n))) return;
  *n = TXqvScriptNativeRef::Owned<TXqvScriptNative>(new T());
}

// Unlike CreateUnlessPresent, this puts a fresh T in the slot even when one is there, so calling
// Create again on the same object starts with a new native. The new object is handed to the
// reference through Owned and nothing here deletes it. TGraphic and TList use this form; the
// string lists and streams use the other.
template <class T>
void CreateNew(TXqvScriptCallInfo& Info) {
  if (TXqvScriptNativeRef* n = Info.Native()) *n = TXqvScriptNativeRef::Owned<TXqvScriptNative>(new T());
}

// Narrows a script integer, which is 64 bits wide, to the int that the native methods take.
// Indexes and picture sizes go through here.
int IntArg(TXqvScriptCallInfo& Info, int aIndex) {
  qint64 v = Info.AsInteger(aIndex);
  // Clamping keeps an oversized value oversized. 4294967296 becomes 2147483647, still out of range
  // for a short list, while a plain cast would turn it into 0 and hit the first line. In the same
  // way -5000000000 becomes -2147483648 and stays negative.
  return int(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}

// A script object for a native attached to a list line: the class of the same
// name as the native's class, or nil when the program has none.
TXqvScriptObjectRef ScriptObjectFor(TXqvScriptCallInfo& Info, const TXqvScriptNativeRef& aNative) {
  // A line without an attached object reads as nil in the script.
  if (aNative.IsNull()) return {};
  TXqvScriptNative* n = XqvScriptNativeOf(aNative);
  // A native of the script hierarchy names its own script class. For any other object
  // XqvScriptNativeOf gives no pointer, and the name comes from the type recorded in the
  // reference. With neither, cls stays empty and the script gets nil.
  QString cls = n ? n->ScriptClassName() : (aNative.Type() ? XqvClassNameOf(*aNative.Type()) : QString());
  // Asking HasClass first means CreateObject is reached only with a class that the running program
  // declares.
  if (cls.isEmpty() || !Info.HasClass(cls)) return {};
  // The script object is built over the reference taken from the list line, not over a new native.
  // Each read of Objects comes through here and calls CreateObject again.
  return Info.CreateObject(cls, aNative);
}

using H = TDwsReg_ObjectExposer;

}  // namespace

// Flags arrive as plain numbers in any order, and repeating one changes nothing. With "Cat cat",
// "cat" and "dog", no flags give "Cat dog", flag 1 gives "dog cat", and flags 0 and 1 together
// give "dog dog".
QString XqvScriptStringReplace(const QString& aSource, const QString& anOldPattern, const QString& aNewPattern,
                               const QVariantList& aFlags) {
  bool all = false, ignoreCase = false;
  for (const QVariant& f : aFlags) {
    if (f.toLongLong() == 0) all = true;
    else if (f.toLongLong() == 1) ignoreCase = true;
  }
  // An empty pattern matches at each position in Qt: replace would put the new text around each
  // character, and indexOf would return 0 and put it in front. Returning the source here avoids
  // both.
  if (anOldPattern.isEmpty()) return aSource;
  const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // QString::replace changes the string it is called on, so it works on a copy of the const
  // source. Text just inserted is not searched again: "aa" with "a" replaced by "ab" gives "abab"
  // and the call ends.
  if (all) return QString(aSource).replace(anOldPattern, aNewPattern, cs);
  qsizetype at = aSource.indexOf(anOldPattern, 0, cs);
  if (at < 0) return aSource;
  // Joins the text before the match, the new text and the text after it. For "one two one" with
  // "one" replaced by "1", at is 0 and mid starts at 3, which gives "1 two one". Skipping by the
  // pattern's length also holds when letter case is ignored.
  return aSource.left(at) + aNewPattern + aSource.mid(at + anOldPattern.size());
}

// Aliases, constants and array types come before the classes, and StringReplace needs only
// built-in types. The array types and TDateTime are also named by the topic classes, so renaming
// one here breaks declarations outside this unit.
void TDwsReg_System::DoRegister() {
  TXqvScriptUnit& u = U();
  // An alias adds a second name for an existing type. A script variable of type Char is therefore
  // a String, and TColor and Cardinal values travel as Integer, so their handlers read them with
  // the calls used for the base type.
  u.AddTypeAlias(QStringLiteral("Char"), sString);
  u.AddTypeAlias(QStringLiteral("Cardinal"), sInteger);
  u.AddTypeAlias(QStringLiteral("TColor"), sInteger);
  u.AddTypeAlias(QStringLiteral("TDateTime"), QStringLiteral("Float"));
  // The values are taken from the C++ enumeration, so a script can assign them to
  // TStringList.Duplicates, which is declared as Integer and passes the number on to
  // SetDuplicates.
  u.AddConstant(QStringLiteral("dupIgnore"), sInteger, int(dupIgnore));
  u.AddConstant(QStringLiteral("dupError"), sInteger, int(dupError));
  u.AddConstant(QStringLiteral("dupAccept"), sInteger, int(dupAccept));
  u.AddDynArray(QStringLiteral("TStringDynArray"), sString);
  u.AddDynArray(QStringLiteral("TXqvIntegerArray"), sInteger);
  // A function type lets a script pass one of its own functions as a callback: it receives the
  // selected id as a String and answers with a Boolean.
  u.AddFunctionType(QStringLiteral("TXqvSelectedExecMethod"), {Arg(QStringLiteral("aSelectedId"), sString)}, sBoolean);
  // These two numbers must agree with the ones tested in XqvScriptStringReplace, which compares
  // against 0 and 1 directly and not against these constants.
  u.AddConstant(QStringLiteral("rfReplaceAll"), sInteger, 0);
  u.AddConstant(QStringLiteral("rfIgnoreCase"), sInteger, 1);
  u.AddFunction(QStringLiteral("StringReplace"),
                {Arg(QStringLiteral("SourceString"), sString), Arg(QStringLiteral("OldPattern"), sString),
                 Arg(QStringLiteral("NewPattern"), sString), Arg(QStringLiteral("Flags"), QStringLiteral("array of Integer"))},
                sString, H::Handler([](TXqvScriptCallInfo& c) {
                  // The indexes follow the order of the parameters declared above: source, old
                  // pattern, new pattern, flags. The flags come as a list of variants, which is
                  // why the function converts each one itself.
                  c.SetResult(XqvScriptStringReplace(c.AsString(0), c.AsString(1), c.AsString(2), c.AsArray(3)));
                }));
  // The streams come first: the picture's methods name TStream, and a unit's
  // declarations are read in order.
  RegisterStreams();
  RegisterGraphic();
  // RegisterList and RegisterStrings name neither streams nor pictures, so unlike RegisterGraphic
  // they do not depend on the calls before them.
  RegisterList();
  RegisterStrings();
}

void TDwsReg_System::RegisterGraphic() {
  // The picture kinds of the program are one native class, so the
  // operations are plain virtual methods; on a picture of the base kind
  // (made by the script) they raise an abstract error at run time.
  constexpr int va = TXqvScriptClassDecl::maVirtual;
  // Both names hold the same flag, so methods registered with va and with v are treated alike.
  constexpr int v = TXqvScriptClassDecl::maVirtual;
  // Properties name their accessors as text, for example Height with GetHeight and SetHeight.
  // Renaming a method therefore means renaming it in the Property line too. A property given only
  // a getter, such as Empty, is read-only for scripts.
  U().AddClass(QStringLiteral("TGraphic"))
      .Constructor(QStringLiteral("Create"), {}, H::Handler(&CreateNew<TXqvGraphic>))
      .Destructor(&H::FreeExternalObject)
      .Method(QStringLiteral("GetEmpty"), {}, sBoolean,
              H::Handler([](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvGraphic>(c).GetEmpty()); }), va)
      .Method(QStringLiteral("GetHeight"), {}, sInteger,
              H::Handler([](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvGraphic>(c).GetHeight()); }), va)
      .Method(QStringLiteral("GetWidth"), {}, sInteger,
              H::Handler([](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvGraphic>(c).GetWidth()); }), va)
      .Method(QStringLiteral("LoadFromFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvGraphic>(c).LoadFromFile(c.AsString(0)); }), v)
      .Method(QStringLiteral("LoadFromStream"), {Arg(QStringLiteral("Stream"), QStringLiteral("TStream"))}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) {
                // Self raises the error when the picture is missing, before the argument is looked
                // at. A nil stream below raises the same text, so a script cannot tell from the
                // message which of the two was missing.
                TXqvGraphic& g = Self<TXqvGraphic>(c);
                TXqvStream* s = H::NativeStreamParam(c, 0);
                if (!s) throw TXqvScriptError(QStringLiteral("Object not instantiated"));
                // Only the part from the current position to the end is read: with size 100 and
                // position 30 the buffer gets 70 bytes. A position past the end would give a
                // negative count, which the clamp turns into 0, and the upper bound keeps the
                // count within an int.
                QByteArray bytes(int(std::clamp<qint64>(s->Size() - s->Position(), 0, INT32_MAX)), Qt::Uninitialized);
                // The buffer starts uninitialized, so it is cut to the number of bytes Read
                // reports. Without this a short read would pass stray memory to the picture as
                // image data.
                bytes.resize(s->Read(bytes.data(), bytes.size()));
                g.LoadFromBytes(bytes);
              }),
              va)
      .Method(QStringLiteral("SaveToFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvGraphic>(c).SaveToFile(c.AsString(0)); }), v)
      .Method(QStringLiteral("SaveToStream"), {Arg(QStringLiteral("Stream"), QStringLiteral("TStream"))}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) {
                TXqvGraphic& g = Self<TXqvGraphic>(c);
                TXqvStream* s = H::NativeStreamParam(c, 0);
                if (!s) throw TXqvScriptError(QStringLiteral("Object not instantiated"));
                // The picture is turned into bytes before the stream is touched. If SaveToBytes
                // raises, as it may for a picture of the base kind, nothing has been written to
                // the stream.
                QByteArray bytes = g.SaveToBytes();
                s->Write(bytes.constData(), bytes.size());
              }),
              va)
      .Method(QStringLiteral("SetHeight"), {Arg(QStringLiteral("Value"), sInteger)}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvGraphic>(c).SetHeight(IntArg(c, 0)); }), va)
      .Method(QStringLiteral("SetSize"), {Arg(QStringLiteral("aWidth"), sInteger), Arg(QStringLiteral("aHeight"), sInteger)},
              QString(), H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvGraphic>(c).SetSize(IntArg(c, 0), IntArg(c, 1)); }), v)
      .Method(QStringLiteral("SetWidth"), {Arg(QStringLiteral("Value"), sInteger)}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvGraphic>(c).SetWidth(IntArg(c, 0)); }), va)
      .Property(QStringLiteral("Empty"), sBoolean, QStringLiteral("GetEmpty"))
      .Property(QStringLiteral("Height"), sInteger, QStringLiteral("GetHeight"), QStringLiteral("SetHeight"))
      .Property(QStringLiteral("Width"), sInteger, QStringLiteral("GetWidth"), QStringLiteral("SetWidth"));
}

// TList keeps script objects themselves, while TStrings keeps references to natives. GetItems can
// therefore hand its entry straight to SetResultObject, with no search for a class as in
// ScriptObjectFor, and IndexOf, Remove and Contains compare entries by script object.
void TDwsReg_System::RegisterList() {
  auto obj = [](TXqvScriptCallInfo& c, int i) { return c.AsObject(i); };
  // The operators name methods of the class: += runs Add, -= runs Remove and in runs Contains.
  // Contains tests for an index of 0 or more, because 0 is the valid index of the first entry.
  U().AddClass(QStringLiteral("TList"))
      .Constructor(QStringLiteral("Create"), {}, H::Handler(&CreateNew<TXqvObjectList>))
      .Destructor(&H::FreeExternalObject)
      .Method(QStringLiteral("Add"), {Arg(QStringLiteral("Obj"), sObject)}, sInteger,
              H::Handler([obj](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvObjectList>(c).Add(obj(c, 0))); }))
      .Method(QStringLiteral("Clear"), {}, QString(), H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvObjectList>(c).Clear(); }))
      .Method(QStringLiteral("Count"), {}, sInteger,
              H::Handler([](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvObjectList>(c).Count()); }))
      .Method(QStringLiteral("Delete"), {Arg(QStringLiteral("Index"), sInteger)}, QString(),
              H::Handler([](TXqvScriptCallInfo& c) { Self<TXqvObjectList>(c).Delete(IntArg(c, 0)); }))
      .Method(QStringLiteral("GetItems"), {Arg(QStringLiteral("Index"), sInteger)}, sObject,
              H::Handler([](TXqvScriptCallInfo& c) { c.SetResultObject(Self<TXqvObjectList>(c).Get(IntArg(c, 0))); }))
      .Method(QStringLiteral("IndexOf"), {Arg(QStringLiteral("Obj"), sObject)}, sInteger,
              H::Handler([obj](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvObjectList>(c).IndexOf(obj(c, 0))); }))
      .Method(QStringLiteral("Insert"), {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("Obj"), sObject)}, QString(),
              H::Handler([obj](TXqvScriptCallInfo& c) { Self<TXqvObjectList>(c).Insert(IntArg(c, 0), obj(c, 1)); }))
      .Method(QStringLiteral("Remove"), {Arg(QStringLiteral("Obj"), sObject)}, sInteger,
              H::Handler([obj](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvObjectList>(c).Remove(obj(c, 0))); }))
      .Method(QStringLiteral("SetItems"), {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("Value"), sObject)},
              QString(), H::Handler([obj](TXqvScriptCallInfo& c) { Self<TXqvObjectList>(c).Set(IntArg(c, 0), obj(c, 1)); }))
      .Method(QStringLiteral("Contains"), {Arg(QStringLiteral("Obj"), sObject)}, sBoolean,
              H::Handler([obj](TXqvScriptCallInfo& c) { c.SetResult(Self<TXqvObjectList>(c).IndexOf(obj(c, 0)) >= 0); }))
      .Property(QStringLiteral("Items"), sObject, QStringLiteral("GetItems"), QStringLiteral("SetItems"),
                {Arg(QStringLiteral("x"), sInteger)}, true)
      .Operator(QStringLiteral("+="), sObject, QStringLiteral("Add"))
      .Operator(QStringLiteral("-="), sObject, QStringLiteral("Remove"))
      .Operator(QStringLiteral("in"), sObject, QStringLiteral("Contains"));
}

void TDwsReg_System::RegisterStrings() {
  using SL = TXqvStringList;
  // One helper serves TStrings and TStringList, because both script classes stand on the same
  // native class. It raises the error of Self when the list is missing.
  auto str = [](TXqvScriptCallInfo& c) -> SL& { return Self<SL>(c); };
  // Create keeps a list that is already attached, so a script object made over an existing native
  // list does not lose its lines. AddObject, InsertObject and SetObjects store the native behind
  // the script object, and IndexOfObject searches for that native, so two script objects over one
  // native find the same line.
  U().AddClass(QStringLiteral("TStrings"))
      .Constructor(QStringLiteral("Create"), {}, H::Handler(&CreateUnlessPresent<SL>))
      .Destructor(&H::FreeExternalObject)
      .Method(QStringLiteral("Add"), {Arg(QStringLiteral("Str"), sString)}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Add(c.AsString(0))); }))
      .Method(QStringLiteral("AddObject"), {Arg(QStringLiteral("S"), sString), Arg(QStringLiteral("AObject"), sObject)}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Add(c.AsString(0), H::NativeObjectParam(c, 1))); }))
      // typed TStrings: TStringList is declared after its ancestor
      .Method(QStringLiteral("AddStrings"), {Arg(QStringLiteral("Strings"), QStringLiteral("TStrings"))}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) {
                SL& self = str(c);
                // A nil list adds nothing and raises no error, unlike the nil streams of TGraphic.
                // The list itself is resolved first, so a missing Self still raises.
                if (SL* other = H::NativeStringListParam(c, 0)) self.AddStrings(*other);
              }))
      .Method(QStringLiteral("Clear"), {}, QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).Clear(); }))
      .Method(QStringLiteral("Delete"), {Arg(QStringLiteral("Index"), sInteger)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).Delete(IntArg(c, 0)); }))
      .Method(QStringLiteral("Exchange"), {Arg(QStringLiteral("Index1"), sInteger), Arg(QStringLiteral("Index2"), sInteger)},
              QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).Exchange(IntArg(c, 0), IntArg(c, 1)); }))
      .Method(QStringLiteral("Get"), {Arg(QStringLiteral("Index"), sInteger)}, sString,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Get(IntArg(c, 0))); }), TXqvScriptClassDecl::maVirtual)
      .Method(QStringLiteral("GetCommaText"), {}, sString,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).CommaText()); }))
      .Method(QStringLiteral("GetCount"), {}, sInteger, H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Count()); }))
      .Method(QStringLiteral("GetNames"), {Arg(QStringLiteral("S"), sInteger)}, sString,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Name(IntArg(c, 0))); }))
      .Method(QStringLiteral("GetObjects"), {Arg(QStringLiteral("Index"), sInteger)}, sObject,
              H::Handler([str](TXqvScriptCallInfo& c) {
                // The line holds a native reference, not a script object, so one has to be made
                // for the script. The result is nil when the line has no object or the program has
                // no class for it.
                TXqvScriptNativeRef n = str(c).GetObject(IntArg(c, 0));
                c.SetResultObject(ScriptObjectFor(c, n));
              }))
      .Method(QStringLiteral("GetStrings"), {Arg(QStringLiteral("Index"), sInteger)}, sString,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Get(IntArg(c, 0))); }))
      .Method(QStringLiteral("GetText"), {}, sString, H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Text()); }))
      .Method(QStringLiteral("GetValues"), {Arg(QStringLiteral("Str"), sString)}, sString,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Value(c.AsString(0))); }))
      .Method(QStringLiteral("GetWriteBOM"), {}, sBoolean,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).WriteBOM()); }))
      .Method(QStringLiteral("InsertObject"),
              {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("S"), sString), Arg(QStringLiteral("AObject"), sObject)},
              QString(), H::Handler([str](TXqvScriptCallInfo& c) {
                str(c).Insert(IntArg(c, 0), c.AsString(1), H::NativeObjectParam(c, 2));
              }))
      .Method(QStringLiteral("IndexOf"), {Arg(QStringLiteral("Str"), sString)}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).IndexOf(c.AsString(0))); }))
      .Method(QStringLiteral("IndexOfName"), {Arg(QStringLiteral("Str"), sString)}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).IndexOfName(c.AsString(0))); }))
      .Method(QStringLiteral("IndexOfObject"), {Arg(QStringLiteral("AObject"), sObject)}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).IndexOfObject(H::NativeObjectParam(c, 0).Get())); }))
      .Method(QStringLiteral("Insert"), {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("Str"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).Insert(IntArg(c, 0), c.AsString(1)); }))
      .Method(QStringLiteral("Move"), {Arg(QStringLiteral("CurIndex"), sInteger), Arg(QStringLiteral("NewIndex"), sInteger)},
              QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).Move(IntArg(c, 0), IntArg(c, 1)); }))
      .Method(QStringLiteral("SetCommaText"), {Arg(QStringLiteral("Value"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetCommaText(c.AsString(0)); }))
      .Method(QStringLiteral("SetObjects"), {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("Value"), sObject)},
              QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).PutObject(IntArg(c, 0), H::NativeObjectParam(c, 1)); }))
      .Method(QStringLiteral("SetStrings"), {Arg(QStringLiteral("Index"), sInteger), Arg(QStringLiteral("Value"), sString)},
              QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).Put(IntArg(c, 0), c.AsString(1)); }))
      .Method(QStringLiteral("SetText"), {Arg(QStringLiteral("Value"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetText(c.AsString(0)); }))
      .Method(QStringLiteral("SetValues"), {Arg(QStringLiteral("Str"), sString), Arg(QStringLiteral("Value"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetValue(c.AsString(0), c.AsString(1)); }))
      .Method(QStringLiteral("SetWriteBOM"), {Arg(QStringLiteral("Value"), sBoolean)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetWriteBOM(c.AsBoolean(0)); }))
      .Method(QStringLiteral("Remove"), {Arg(QStringLiteral("Str"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) {
                SL& l = str(c);
                int i = l.IndexOf(c.AsString(0));
                // IndexOf gives a negative index for text that is not in the list, and the test
                // keeps that from reaching Delete. One call removes one line: from "a", "b", "a",
                // removing "a" leaves two lines. The -= operator behaves the same way, since it
                // runs this method.
                if (i >= 0) l.Delete(i);
              }))
      .Method(QStringLiteral("Contains"), {Arg(QStringLiteral("Str"), sString)}, sBoolean,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).IndexOf(c.AsString(0)) >= 0); }))
      .Property(QStringLiteral("Text"), sString, QStringLiteral("GetText"), QStringLiteral("SetText"))
      .Property(QStringLiteral("Count"), sInteger, QStringLiteral("GetCount"))
      .Property(QStringLiteral("CommaText"), sString, QStringLiteral("GetCommaText"), QStringLiteral("SetCommaText"))
      .Property(QStringLiteral("Strings"), sString, QStringLiteral("GetStrings"), QStringLiteral("SetStrings"),
                {Arg(QStringLiteral("x"), sInteger)}, true)
      .Property(QStringLiteral("Objects"), sObject, QStringLiteral("GetObjects"), QStringLiteral("SetObjects"),
                {Arg(QStringLiteral("x"), sInteger)})
      .Property(QStringLiteral("Names"), sString, QStringLiteral("GetNames"), QString(), {Arg(QStringLiteral("s"), sInteger)})
      .Property(QStringLiteral("Values"), sString, QStringLiteral("GetValues"), QString(), {Arg(QStringLiteral("s"), sString)})
      .Property(QStringLiteral("WriteBOM"), sBoolean, QStringLiteral("GetWriteBOM"), QStringLiteral("SetWriteBOM"))
      .Operator(QStringLiteral("+="), sString, QStringLiteral("Add"))
      .Operator(QStringLiteral("-="), sString, QStringLiteral("Remove"))
      .Operator(QStringLiteral("in"), sString, QStringLiteral("Contains"));

  // Must follow TStrings, which it names as its ancestor. It declares no constructor or destructor
  // and takes those of TStrings, whose Create already makes a TXqvStringList, so the extra methods
  // here find the native they need.
  U().AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"))
      .Method(QStringLiteral("Sort"), {}, QString(), H::Handler([str](TXqvScriptCallInfo& c) { str(c).Sort(); }))
      .Method(QStringLiteral("Find"), {Arg(QStringLiteral("S"), sString), Arg(QStringLiteral("Index"), sInteger, P::pmVar)},
              sBoolean, H::Handler([str](TXqvScriptCallInfo& c) {
                // Starts at 0 so that the script receives a defined number whatever Find does with
                // it.
                int at = 0;
                bool found = str(c).Find(c.AsString(0), at);
                // Index is the second parameter, declared pmVar, and is written back whether or
                // not the text was found. A script must look at the Boolean result before it
                // treats Index as the place of a match.
                c.SetVar(1, at);
                c.SetResult(found);
              }))
      .Method(QStringLiteral("GetDuplicates"), {}, sInteger,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Duplicates()); }))
      .Method(QStringLiteral("SetDuplicates"), {Arg(QStringLiteral("Value"), sInteger)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetDuplicates(IntArg(c, 0)); }))
      .Method(QStringLiteral("GetOwnsObjects"), {}, sBoolean,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).OwnsObjects()); }))
      .Method(QStringLiteral("SetOwnsObjects"), {Arg(QStringLiteral("Value"), sBoolean)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetOwnsObjects(c.AsBoolean(0)); }))
      .Method(QStringLiteral("GetSorted"), {}, sBoolean, H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).Sorted()); }))
      .Method(QStringLiteral("SetSorted"), {Arg(QStringLiteral("Value"), sBoolean)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetSorted(c.AsBoolean(0)); }))
      .Method(QStringLiteral("GetCaseSensitive"), {}, sBoolean,
              H::Handler([str](TXqvScriptCallInfo& c) { c.SetResult(str(c).CaseSensitive()); }))
      .Method(QStringLiteral("SetCaseSensitive"), {Arg(QStringLiteral("Value"), sBoolean)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SetCaseSensitive(c.AsBoolean(0)); }))
      .Method(QStringLiteral("LoadFromFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).LoadFromFile(c.AsString(0)); }))
      .Method(QStringLiteral("SaveToFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([str](TXqvScriptCallInfo& c) { str(c).SaveToFile(c.AsString(0)); }))
      .Property(QStringLiteral("Duplicates"), sInteger, QStringLiteral("GetDuplicates"), QStringLiteral("SetDuplicates"))
      .Property(QStringLiteral("OwnsObjects"), sBoolean, QStringLiteral("GetOwnsObjects"), QStringLiteral("SetOwnsObjects"))
      .Property(QStringLiteral("Sorted"), sBoolean, QStringLiteral("GetSorted"), QStringLiteral("SetSorted"))
      .Property(QStringLiteral("CaseSensitive"), sBoolean, QStringLiteral("GetCaseSensitive"), QStringLiteral("SetCaseSensitive"));
}

void TDwsReg_System::RegisterStreams() {
  using MS = TXqvMemoryStream;
  auto ms = [](TXqvScriptCallInfo& c) -> MS& { return Self<MS>(c); };
  // For parameters declared as TStream where the native call needs a memory stream. The script
  // compiler accepts any TStream there, so the check falls to run time: an argument for which no
  // TXqvMemoryStream is found raises the error, nil included.
  auto needMemory = [](TXqvScriptCallInfo& c, int i) -> MS& {
    MS* m = H::NativeMemoryStreamParam(c, i);
    if (!m) throw TXqvScriptError(QStringLiteral("Object not instantiated"));
    return *m;
  };
  // The base class offers only CopyFrom besides creating and freeing. Size and Position are
  // declared on TMemoryStream, so a script needs a variable of that type to use them. TStream is
  // declared first because TMemoryStream names it as ancestor.
  U().AddClass(QStringLiteral("TStream"))
      .Constructor(QStringLiteral("Create"), {}, H::Handler(&CreateUnlessPresent<TXqvStream>))
      .Destructor(&H::FreeExternalObject)
      .Method(QStringLiteral("CopyFrom"), {Arg(QStringLiteral("Source"), QStringLiteral("TStream")), Arg(QStringLiteral("Count"), sInteger)},
              sInteger, H::Handler([](TXqvScriptCallInfo& c) {
                TXqvStream& self = Self<TXqvStream>(c);
                TXqvStream* src = H::NativeStreamParam(c, 0);
                if (!src) throw TXqvScriptError(QStringLiteral("Object not instantiated"));
                // The count is passed on as the script gave it, without the clamp of IntArg, and
                // the script gets back what the native CopyFrom returns. SetPosition and SetSize
                // below also pass their values unclamped.
                c.SetResult(self.CopyFrom(*src, c.AsInteger(1)));
              }));
  // Has its own Create because the inherited one would make a plain TXqvStream, which Self would
  // then refuse for the methods below. A TXqvMemoryStream already attached is kept.
  U().AddClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"))
      .Constructor(QStringLiteral("Create"), {}, H::Handler(&CreateUnlessPresent<MS>))
      .Destructor(&H::FreeExternalObject)
      .Method(QStringLiteral("Clear"), {}, QString(), H::Handler([ms](TXqvScriptCallInfo& c) { ms(c).Clear(); }))
      .Method(QStringLiteral("GetPosition"), {}, sInteger, H::Handler([ms](TXqvScriptCallInfo& c) { c.SetResult(ms(c).Position()); }))
      .Method(QStringLiteral("SetPosition"), {Arg(QStringLiteral("Value"), sInteger)}, QString(),
              H::Handler([ms](TXqvScriptCallInfo& c) { ms(c).SetPosition(c.AsInteger(0)); }))
      .Method(QStringLiteral("GetSize"), {}, sInteger, H::Handler([ms](TXqvScriptCallInfo& c) { c.SetResult(ms(c).Size()); }))
      .Method(QStringLiteral("SetSize"), {Arg(QStringLiteral("Value"), sInteger)}, QString(),
              H::Handler([ms](TXqvScriptCallInfo& c) { ms(c).SetSize(c.AsInteger(0)); }))
      .Method(QStringLiteral("LoadFromFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([ms](TXqvScriptCallInfo& c) { ms(c).LoadFromFile(c.AsString(0)); }))
      .Method(QStringLiteral("LoadFromStream"), {Arg(QStringLiteral("Stream"), QStringLiteral("TStream"))}, QString(),
              H::Handler([ms, needMemory](TXqvScriptCallInfo& c) {
                MS& self = ms(c);
                // The argument is resolved by needMemory before the native call starts, so a
                // refused stream leaves this one as it was.
                self.LoadFromStream(needMemory(c, 0));
              }))
      .Method(QStringLiteral("SaveToFile"), {Arg(QStringLiteral("FileName"), sString)}, QString(),
              H::Handler([ms](TXqvScriptCallInfo& c) { ms(c).SaveToFile(c.AsString(0)); }))
      .Method(QStringLiteral("SaveToStream"), {Arg(QStringLiteral("Stream"), QStringLiteral("TStream"))}, QString(),
              H::Handler([ms, needMemory](TXqvScriptCallInfo& c) {
                MS& self = ms(c);
                self.SaveToStream(needMemory(c, 0));
              }))
      .Property(QStringLiteral("Size"), sInteger, QStringLiteral("GetSize"), QStringLiteral("SetSize"))
      .Property(QStringLiteral("Position"), sInteger, QStringLiteral("GetPosition"), QStringLiteral("SetPosition"));
}
