// The registration service: two hosts side by side, the once-only rule, the
// generator-info global read from the owner's field at every compile, the
// argument readers and the array exposer driven by the reflection registry.
#include <gtest/gtest.h>

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"
#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Script.h"
#include "Xqv.Types.Rtti.h"
#include "../../../core/services/XqvFakeDebugLogging.h"

namespace {

// Checks how script hosts get their API: registration, the generator-info global, the argument
// readers and the conversion of native records to script records. HostWith builds a host whose
// registration service comes from a small container, and RunPrinted compiles and runs a text on it
// and returns the output with any messages in brackets, so one string comparison covers both. A
// host needs RegisterAll before a script can use the system classes. The record tests go on to
// declare their own unit in the host's engine and call functions from it. The last test collects
// the trace lines that failing calls leave in a fake log.
struct TTestGeneratorInfo {
  QString Name;
};

// Stands in for the generator-info area until its script class lands.
class TTestGeneratorInfoRegistrar : public TDwsReg_ObjectExposer {
 protected:
  // Called through RegisterInUnit, which binds the unit that U() returns; the class is declared in
  // that unit.
  void DoRegister() override {
    U().AddClass(QStringLiteral("TXqvGeneratorInfo"))
        .Constructor(QStringLiteral("Create"), {}, &RefuseScriptCreate)
        .Method(QStringLiteral("GetName"), {}, QStringLiteral("String"), [](TXqvScriptCallInfo& c) {
          // There are two ways to end up with null: no native reference at all, or one that holds
          // no TTestGeneratorInfo. Both print '(none)', so a global without an object can be seen
          // in the output instead of failing the script.
          auto* g = c.Native() ? c.Native()->As<TTestGeneratorInfo>() : nullptr;
          c.SetResult(g ? g->Name : QStringLiteral("(none)"));
        });
  }
};

// The registrars are unique_ptrs and can't be copied, so the factory lambda holds them through a
// shared_ptr and stays copyable itself.
std::shared_ptr<TXqvCliServiceScripter_DWS> HostWith(TXqvCliServiceScripter_DWS_Registration::TRegistrars aRegs) {
  auto shared = std::make_shared<TXqvCliServiceScripter_DWS_Registration::TRegistrars>(std::move(aRegs));
  // The container is local and gone when this function returns. The host has to take what it needs
  // from it during Inject.
  xqv::di::Container c;
  c.RegisterFactory<IXqvCliServiceScripter_Registration>(xqv::di::Lifetime::Transient, [shared] {
    // The first call moves the registrars out, so a second service made by this container would
    // get none. One container therefore serves one host.
    return std::make_shared<TXqvCliServiceScripter_DWS_Registration>(std::move(*shared));
  });
  auto h = std::make_shared<TXqvCliServiceScripter_DWS>();
  h->Inject(c);
  return h;
}

// The result is the printed text, followed by compile and then run-time messages. A test that
// expects plain output thus also fails on any unexpected message. ok is optional and becomes true
// only if both steps succeeded.
QString RunPrinted(TXqvCliServiceScripter_DWS& h, const QString& aText, bool* ok = nullptr) {
  QString out;
  // The handler writes to a local variable by reference. It has to be removed before the return,
  // or the next script printed on this host would write to a dead string.
  auto id = h.OnPrint().Add([&](const QString& t) { out += t; });
  h.LoadFromString(aText, QString());
  bool compiled = h.CompileScript(true);
  // The run is skipped when the compile failed, so an older program can't add its output to the
  // result.
  bool ran = compiled && h.RunScript(true);
  for (const auto& m : h.GetMessagesCompile()) out += QStringLiteral("[compile %1]").arg(m.msg);
  for (const auto& m : h.GetMessagesRuntime()) out += QStringLiteral("[run %1]").arg(m.msg);
  h.OnPrint().Remove(id);
  if (ok) *ok = ran;
  return out;
}

// A reflected record with every kind of field the exposer converts.
enum TTestKind { tkOne, tkTwo };
// The names follow the order of the enumerators. A script sees the number, so tkTwo prints as 1 in
// the tests below.
XQV_RTTI_ENUM(TTestKind, "Test.TTestKind", "tkOne", "tkTwo")
struct TTestInner {
  QString Tag;
  static const TXqvRttiType& StaticRtti() {
    // The static reference makes the builder run once, at the first call; later calls return the
    // same type.
    static const TXqvRttiType& t = TXqvRttiRecordBuilder<TTestInner>(QStringLiteral("Test.TTestInner")).Field(QStringLiteral("Tag"), &TTestInner::Tag).Build();
    return t;
  }
};
struct TTestItemInfo {
  QString Id;
  qint64 Order = 0;
  // Unsigned, so it can hold values above the signed 32-bit range; the direct-result test uses
  // 4000000000 to see that the conversion keeps them.
  quint32 LocaleId = 0;
  bool Enabled = false;
  double Updated = 0;
  TTestKind Kind = tkOne;
  TTestInner Inner;
  std::vector<TTestInner> Children;
  static const TXqvRttiType& StaticRtti() {
    // The names given here are what a script field is matched by. A script field without a native
    // partner is left at its default.
    static const TXqvRttiType& t = TXqvRttiRecordBuilder<TTestItemInfo>(QStringLiteral("Test.TTestItemInfo"))
                                       .Field(QStringLiteral("Id"), &TTestItemInfo::Id)
                                       .Field(QStringLiteral("Order"), &TTestItemInfo::Order)
                                       .Field(QStringLiteral("LocaleId"), &TTestItemInfo::LocaleId)
                                       .Field(QStringLiteral("Enabled"), &TTestItemInfo::Enabled)
                                       .Field(QStringLiteral("Updated"), &TTestItemInfo::Updated)
                                       .Field(QStringLiteral("Kind"), &TTestItemInfo::Kind)
                                       .Field(QStringLiteral("Inner"), &TTestItemInfo::Inner)
                                       .Field(QStringLiteral("Children"), &TTestItemInfo::Children)
                                       .Build();
    return t;
  }
};

}  // namespace

// The filter is switched on for one host only, and the text 'no code' shows the split: host a
// prints it as page text, host b tries to compile it and fails. State shared between the hosts
// would make one of the two wrong.
TEST(ScriptApiRegistration, TwoHostsRegisterCompileAndRunIndependently) {
  auto a = HostWith({});
  auto b = HostWith({});
  a->RegisterAll();
  b->RegisterAll();
  a->SetUseHtmlFilter(true);
  // 'A' stands outside the tags and is printed as it is; the expression inside gives 'x+x', hence
  // 'Ax+x'.
  EXPECT_EQ(RunPrinted(*a, QStringLiteral("A<%= StringReplace('x-x', '-', '+', []) %>")).toStdString(), "Ax+x");
  EXPECT_EQ(RunPrinted(*b, QStringLiteral("begin var l := TStringList.Create; l.Add('b'); PrintLn(l.Text = 'b'#13#10, JSON.Stringify([1])); end.")).toStdString(),
            "True[1]\r\n");
  EXPECT_EQ(RunPrinted(*a, QStringLiteral("no code")).toStdString(), "no code");
  // b's filter is off: the same page is code there
  bool ok = true;
  RunPrinted(*b, QStringLiteral("no code"), &ok);
  EXPECT_FALSE(ok);
  // a second RegisterAll fails with the registrars' once-only error
  try {
    b->RegisterAll();
    ADD_FAILURE() << "second RegisterAll passed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("XQV Api DWS registration must only be done once."));
  }
  // The refused second registration must not damage the host: it still compiles and runs.
  EXPECT_EQ(RunPrinted(*b, QStringLiteral("Printf('%s', ['still fine']);")).toStdString(), "still fine");
}

TEST(ScriptApiRegistration, GeneratorInfoFollowsTheOwnersField) {
  TXqvCliServiceScripter_DWS_Registration::TRegistrars regs;
  // Each area has its own slot in the array. The slots left empty don't keep RegisterAll from
  // declaring the system classes.
  regs[size_t(TXqvDwsApiArea::GeneratorInfo)] = std::make_unique<TTestGeneratorInfoRegistrar>();
  auto host = HostWith(std::move(regs));
  host->RegisterAll();
  const QString script = QStringLiteral("PrintLn(XqvGeneratorInfo.GetName);");
  // never set: the global has no object
  EXPECT_EQ(RunPrinted(*host, script), QStringLiteral("(none)\r\n"));
  TTestGeneratorInfo first{QStringLiteral("first")}, second{QStringLiteral("second")};
  TTestGeneratorInfo* field = &first;
  // The host gets the address of the pointer, not the pointer. Changing field later is therefore
  // enough for the next compile to see another object, without a second call here; field has to
  // live as long as the host may compile.
  host->SetVariableAddress_GeneratorInfo(&field);
  EXPECT_EQ(RunPrinted(*host, script), QStringLiteral("first\r\n"));
  // the compiled program keeps the object of its compile; the next compile
  // sees the new one
  host->LoadFromString(script, QString());
  ASSERT_TRUE(host->CompileScript(false));
  // Changed between compile and run on purpose: the run below must still print 'first'.
  field = &second;
  QString out;
  host->OnPrint().Add([&](const QString& t) { out += t; });
  ASSERT_TRUE(host->RunScript(false));
  EXPECT_EQ(out, QStringLiteral("first\r\n"));
  // Takes off the handler added above, which would otherwise go on writing to out during the
  // following runs.
  host->OnPrint().Clear();
  EXPECT_EQ(RunPrinted(*host, script), QStringLiteral("second\r\n"));
  // scripts cannot make API objects
  EXPECT_EQ(RunPrinted(*host, QStringLiteral("try TXqvGeneratorInfo.Create; except on E: Exception do Print(E.Message); end;")),
            QStringLiteral("This object can't be created from script. Use global instance instead."));
  // a failing read fails the compile with a message
  host->SetVariableAddress_GeneratorInfo(nullptr, []() -> TXqvScriptNativeRef { throw Exception(QStringLiteral("field gone")); });
  host->LoadFromString(script, QString());
  EXPECT_FALSE(host->CompileScript(true));
  // An ASSERT, because the next line reads element 0 and must not do so on an empty list.
  ASSERT_FALSE(host->GetMessagesCompile().empty());
  EXPECT_EQ(host->GetMessagesCompile()[0].msg, QStringLiteral("field gone"));
}

// First binds one registrar to two units in turn, then tries the string-list reader on a host
// without TStringList and on one that has it.
TEST(ScriptApiRegistration, RegisterInUnitOnceAndReaders) {
  TXqvScriptEngine e;
  TTestGeneratorInfoRegistrar r;
  r.RegisterInUnit(e.AddUnit(QStringLiteral("First")));
  try {
    r.RegisterInUnit(e.AddUnit(QStringLiteral("Second")));
    ADD_FAILURE() << "bound twice";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("XQV Api DWS registration must only be done once."));
  }
  // The refused call must leave the first binding in place.
  EXPECT_EQ(r.Unit()->Name(), QStringLiteral("First"));

  // Probe(o) tells what the string-list reader makes of its argument.
  auto declareProbe = [](TXqvScriptEngine& eng, bool withThing) {
    // The engine is a parameter so that both hosts below can get the same unit. Implicit use lets
    // a script call Probe without naming the unit.
    TXqvScriptUnit u = eng.AddUnit(QStringLiteral("Probe"));
    u.SetImplicitUse(true);
    u.AddDependency(QStringLiteral("XqvSystem"));
    // TThing carries a real native string list under another script class. With it the reader can
    // be given a list in an engine that doesn't know TStringList.
    if (withThing)
      u.AddClass(QStringLiteral("TThing")).Constructor(QStringLiteral("Create"), {}, [](TXqvScriptCallInfo& c) {
        *c.Native() = TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvStringList());
      });
    u.AddFunction(QStringLiteral("Probe"), {{QStringLiteral("o"), QStringLiteral("TObject")}}, QStringLiteral("String"),
                  TDwsReg_ObjectExposer::Handler([](TXqvScriptCallInfo& c) {
                    TXqvStringList* l = TDwsReg_ObjectExposer::NativeStringListParam(c, 0);
                    c.SetResult(l ? QStringLiteral("list of %1").arg(l->Count()) : QStringLiteral("nil"));
                  }));
  };
  // no unit declares TStringList: the reader gives nil even for a list
  auto bare = HostWith({});
  declareProbe(bare->Engine(), true);
  EXPECT_EQ(RunPrinted(*bare, QStringLiteral("begin var t := TThing.Create; Print(Probe(t)); end.")).toStdString(), "nil");
  auto full = HostWith({});
  full->RegisterAll();
  declareProbe(full->Engine(), false);
  // Three arguments in one run: nil gives nil, a live list gives its count of 1, and the same
  // variable after Free gives nil again instead of a stale pointer.
  EXPECT_EQ(RunPrinted(*full, QStringLiteral("begin var l := TStringList.Create; l.Add('x'); Print(Probe(nil), ' ', Probe(l)); l.Free; Print(' ', Probe(l)); end.")).toStdString(),
            "nil list of 1 nil");
  bool ok = true;
  QString out = RunPrinted(*full, QStringLiteral("begin var m := TMemoryStream.Create; Print(Probe(m)); end."), &ok);
  EXPECT_FALSE(ok);
  // Looks for a part of the text only, as RunPrinted puts the message in brackets with a prefix.
  EXPECT_TRUE(out.contains(QStringLiteral("Invalid class typecast"))) << out.toStdString();
}

namespace {
// A host with the unit "Items" declaring the test records and their arrays.
struct TItemsUnit {
  std::shared_ptr<TXqvCliServiceScripter_DWS> Host;
  TXqvScriptUnit Unit;
  // Shared pointers, because the script functions declared later capture the exposers by value and
  // may use them for as long as the engine keeps the functions.
  std::shared_ptr<TDwsDynamicArrayExposer<TTestInner>> Inner;
  std::shared_ptr<TDwsDynamicArrayExposer<TTestItemInfo>> Items;
};
TItemsUnit MakeItemsUnit() {
  auto host = HostWith({});
  host->RegisterAll();
  TXqvScriptUnit u = host->Engine().AddUnit(QStringLiteral("Items"));
  u.SetImplicitUse(true);
  u.AddDependency(QStringLiteral("XqvSystem"));
  // The inner record is exposed first, since the item record has one field of that type and one of
  // its array type.
  auto inner = std::make_shared<TDwsDynamicArrayExposer<TTestInner>>(&u);
  auto items = std::make_shared<TDwsDynamicArrayExposer<TTestItemInfo>>(&u);
  // Unit is returned as a copy, yet functions added through it later still land in the unit
  // declared here.
  return {host, u, inner, items};
}
}  // namespace

TEST(ScriptApiRegistration, ArrayExposerCopiesFieldsByName) {
  try {
    TDwsDynamicArrayExposer<TTestItemInfo> bad(nullptr);
    ADD_FAILURE() << "no owner accepted";
  } catch (const EArgumentException& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("Owner must be instance of TdwsUnit."));
  }
  TItemsUnit t = MakeItemsUnit();
  auto host = t.Host;
  TXqvScriptUnit& u = t.Unit;
  auto items = t.Items;
  // The array is named after the record with 'Array' added; the 'Test.' prefix of the reflected
  // name is dropped.
  EXPECT_EQ(items->DwsArray(), QStringLiteral("TTestItemInfoArray"));
  u.AddFunction(QStringLiteral("GetItems"), {{QStringLiteral("n"), QStringLiteral("Integer")}}, items->DwsArray(),
                [items](TXqvScriptCallInfo& c) {
                  std::vector<TTestItemInfo> v;
                  for (int i = 0; i < c.AsInteger(0); ++i) {
                    TTestItemInfo t;
                    t.Id = QStringLiteral("id%1").arg(i);
                    t.Order = 10 + i;
                    t.LocaleId = 1033;
                    t.Enabled = i == 1;
                    t.Updated = 2.5;
                    t.Kind = tkTwo;
                    t.Inner.Tag = QStringLiteral("in%1").arg(i);
                    t.Children = {TTestInner{QStringLiteral("c")}, TTestInner{QStringLiteral("d")}};
                    v.push_back(t);
                  }
                  items->SetInfo(c, v);
                });
  // Traced for two items: Order is 10 + 1 = 11, and the script adds 1 to get 12. Only the item at
  // index 1 is enabled, tkTwo prints as 1, and the second child's tag is 'd'. Asking for no items
  // gives an empty array of length 0, not an error.
  EXPECT_EQ(RunPrinted(*host, QStringLiteral(R"(begin
var a := GetItems(2);
var first: TTestItemInfo := a[0];
PrintLn(Length(a), ' ', first.Id, ' ', a[1].Order + 1, ' ', a[1].LocaleId, ' ', a[0].Updated);
PrintLn(a[0].Enabled, ' ', a[1].Enabled, ' ', a[1].Enabled = True, ' ', a[1].Kind);
PrintLn(a[1].Inner.Tag, ' ', Length(a[1].Children), ' ', a[1].Children[1].Tag);
PrintLn(Length(GetItems(0)));
end.)")).toStdString(),
            "2 id0 12 1033 2.5\r\nFalse True True 1\r\nin1 2 d\r\n0\r\n");
}

// Declares the record aName by hand, with its dynamic array.
void AddRecordWithArray(TXqvScriptUnit& u, const QString& aName, const QList<std::pair<QString, QString>>& aFields) {
  u.AddRecord(aName, aFields);
  // The same naming as the exposer's, which AddDirectAndCopied relies on when it builds the result
  // type from the record name.
  u.AddDynArray(aName + QStringLiteral("Array"), aName);
}

// "Direct<k>(n)" and "Copied<k>(n)" give aMake(n) as an array of the record
// k: straight, and through the copy by name into QVariantMaps.
template <class T, class F>
void AddDirectAndCopied(TXqvScriptUnit& u, const QString& k, F aMake) {
  const TXqvScriptParams n{{QStringLiteral("n"), QStringLiteral("Integer")}};
  // aMake is captured by value, since the functions are called long after this one has returned.
  // It depends only on the count, so both functions start from equal records and any difference
  // comes from the conversion.
  u.AddFunction(QStringLiteral("Direct") + k, n, k + QStringLiteral("Array"),
                [aMake](TXqvScriptCallInfo& c) { TDwsDynamicArrayExposer<T>::SetResult(c, aMake(c.AsInteger(0))); });
  u.AddFunction(QStringLiteral("Copied") + k, n, k + QStringLiteral("Array"),
                [aMake](TXqvScriptCallInfo& c) { c.SetResult(TDwsDynamicArrayExposer<T>::ToScript(aMake(c.AsInteger(0)))); });
}

// Record results are made straight from the native records; each script
// field must hold exactly what the copy through QVariantMap gave it, also for
// record types declared by hand whose fields differ from the native ones in
// letter case, in type or in presence. The topic record has typed readers of
// its own.
TEST(ScriptApiRegistration, DirectRecordResultsMatchTheCopyByName) {
  TItemsUnit t = MakeItemsUnit();
  auto host = t.Host;
  TXqvScriptUnit& u = t.Unit;
  auto items = t.Items;
  auto topics = std::make_shared<TDwsDynamicArrayExposer<TXqvTopicsInfo>>(&u);
  const QString s = QStringLiteral("String"), n = QStringLiteral("Integer"), f = QStringLiteral("Float"),
                b = QStringLiteral("Boolean");
  // Traced with the items below: ORDER takes the number -7 as text, Enabled turns true into 1,
  // Kind turns tkOne into False, and Updated rounds 2.75 to 3. Missing and Order2 have no native
  // field.
  AddRecordWithArray(u, QStringLiteral("TMixed"),
                     {{QStringLiteral("id"), s}, {QStringLiteral("ORDER"), s}, {QStringLiteral("Enabled"), n},
                      {QStringLiteral("Kind"), b}, {QStringLiteral("Missing"), s}, {QStringLiteral("Updated"), n},
                      {QStringLiteral("LocaleId"), f}, {QStringLiteral("inner"), QStringLiteral("TTestInner")},
                      {QStringLiteral("Children"), QStringLiteral("TTestInnerArray")},
                      {QStringLiteral("Order2"), QStringLiteral("Variant")}});
  // HelpId goes the other way, from the text '41' to the number 41. Visibility is a number made
  // Boolean, so 2 gives True and 0 gives False.
  AddRecordWithArray(u, QStringLiteral("TTopicMixed"),
                     {{QStringLiteral("CAPTION"), s}, {QStringLiteral("kind"), s}, {QStringLiteral("Order"), f},
                      {QStringLiteral("HelpId"), n}, {QStringLiteral("Visibility"), b}, {QStringLiteral("Nothing"), n}});
  auto makeItems = [](qint64 aCount) {
    std::vector<TTestItemInfo> v;
    for (int i = 0; i < aCount; ++i) {
      TTestItemInfo t;
      // The item at index 1 has a null string here, and each item has a child with one, as null
      // and empty text must come out alike on both ways.
      t.Id = i == 1 ? QString() : QStringLiteral("id%1").arg(i);
      t.Order = -7 + i;
      t.LocaleId = 4000000000u;
      t.Enabled = i == 1;
      t.Updated = 2.75;
      t.Kind = i == 0 ? tkOne : tkTwo;
      t.Inner.Tag = QStringLiteral("in%1").arg(i);
      t.Children = {TTestInner{QStringLiteral("c")}, TTestInner{QString()}};
      v.push_back(t);
    }
    return v;
  };
  auto makeTopics = [](qint64 aCount) {
    TXqvTopicsInfoArray v(static_cast<size_t>(aCount));
    for (int i = 0; i < aCount; ++i) {
      v[size_t(i)].Id = QStringLiteral("t%1").arg(i);
      // Markup characters and quotes check that text crosses unchanged; the topic at index 2 has a
      // null caption.
      v[size_t(i)].Caption = i == 2 ? QString() : QStringLiteral("C <%1> \"q\"").arg(i);
      v[size_t(i)].HelpId = QStringLiteral("%1").arg(40 + i);
      v[size_t(i)].HelpContext = 1000 * i;
      v[size_t(i)].Kind = i;
      v[size_t(i)].Order = -i;
      v[size_t(i)].Visibility = 2 - i;
      v[size_t(i)].ParentId = i ? QStringLiteral("t0") : QString();
    }
    return v;
  };
  const QStringList itemKinds{QStringLiteral("TTestItemInfo"), QStringLiteral("TMixed")};
  const QStringList topicKinds{QStringLiteral("TXqvTopicsInfo"), QStringLiteral("TTopicMixed")};
  for (const QString& k : itemKinds) {
    AddDirectAndCopied<TTestItemInfo>(u, k, makeItems);
    u.AddFunction(QStringLiteral("DirectOne") + k, {}, k, [makeItems](TXqvScriptCallInfo& c) {
      const auto v = makeItems(2);
      // The callback returns a pointer into v, which dies with this handler, so the record must
      // have been read by the time SetRecordsResult returns. True means that the result has been
      // set.
      EXPECT_TRUE(xqv::script::SetRecordsResult(c, TTestItemInfo::StaticRtti(), 1, [&v](qsizetype) -> const void* { return &v[1]; }));
    });
    u.AddFunction(QStringLiteral("CopiedOne") + k, {}, k,
                  [makeItems](TXqvScriptCallInfo& c) { c.SetResult(xqv::script::ScriptValueOf(XqvToValue(makeItems(2)[1]))); });
  }
  for (const QString& k : topicKinds) AddDirectAndCopied<TXqvTopicsInfo>(u, k, makeTopics);
  // a result that is no record (or array of records) is left to the copy
  u.AddFunction(QStringLiteral("NotRecords"), {}, QStringLiteral("Integer"), [](TXqvScriptCallInfo& c) {
    const TTestItemInfo t;
    // The declared result type is Integer, so the call must refuse and leave the result alone; the
    // handler then sets 5 itself.
    EXPECT_FALSE(xqv::script::SetRecordsResult(c, TTestItemInfo::StaticRtti(), 1, [&t](qsizetype) -> const void* { return &t; }));
    c.SetResult(qint64(5));
  });
  // A long topic list is made in parts on several threads: the same records.
  for (const QString& k : itemKinds + topicKinds) {
    // The counts are texts because they are pasted into the script. 3 is the smallest count here
    // that reaches the null caption at index 2.
    for (const char* count : {"0", "1", "3", "20000"}) {
      if (itemKinds.contains(k) && QLatin1String(count) == QLatin1String("20000")) continue;
      // Stringify writes out the whole array, so a single string comparison covers the fields of
      // all records.
      const QString script = QStringLiteral("begin PrintLn(JSON.Stringify(%1%2(%3))); end.");
      const QString direct = RunPrinted(*host, script.arg(QStringLiteral("Direct"), k, QLatin1String(count)));
      EXPECT_EQ(direct, RunPrinted(*host, script.arg(QStringLiteral("Copied"), k, QLatin1String(count))))
          << k.toStdString() << count;
      // Two runs that fail with the same message would compare as equal, so a run-time message is
      // ruled out separately.
      EXPECT_FALSE(direct.contains(QStringLiteral("[run"))) << direct.toStdString();
    }
  }
  for (const QString& k : itemKinds) {
    const QString one = QStringLiteral("begin var r := %1%2; PrintLn(JSON.Stringify(r)); end.");
    EXPECT_EQ(RunPrinted(*host, one.arg(QStringLiteral("DirectOne"), k)),
              RunPrinted(*host, one.arg(QStringLiteral("CopiedOne"), k))) << k.toStdString();
  }
  // The comparisons above only show that both ways agree. The literal values here pin what they
  // agree on, such as the empty text between the first two bars for the null Id of item 1.
  EXPECT_EQ(RunPrinted(*host, QStringLiteral("begin var a := DirectTMixed(2); PrintLn(a[0].ORDER, '|', a[1].id, '|', "
                                             "a[1].Enabled, '|', a[0].Kind, '|', a[1].Updated, '|', a[0].LocaleId, '|', "
                                             "a[1].inner.Tag, '|', a[1].Missing = ''); PrintLn(NotRecords); "
                                             "var t := DirectTTopicMixed(3); PrintLn(t[1].HelpId, '|', t[2].kind, '|', "
                                             "t[2].Order, '|', t[0].Visibility, '|', t[2].Visibility, '|', t[1].CAPTION); end."))
                .toStdString(),
            "-7||1|False|3|4000000000|in1|True\r\n5\r\n41|2|-2|True|False|C <1> \"q\"\r\n");
}

TEST(ScriptApiRegistration, FailuresAreTracedWithTheirTexts) {
  auto log = std::make_shared<TXqvFakeDebugLogging>();
  xqv::di::Container c;
  c.RegisterInstance<IXqvServiceDebugLogging>(log);
  // The lambda holds the container by reference, which works because c is declared before the host
  // and outlives it. The registrars are made inside the factory, so every call gets a full set,
  // unlike in HostWith.
  c.RegisterFactory<IXqvCliServiceScripter_Registration>(xqv::di::Lifetime::Transient, [&c] {
    TXqvCliServiceScripter_DWS_Registration::TRegistrars regs;
    regs[size_t(TXqvDwsApiArea::GeneratorInfo)] = std::make_unique<TTestGeneratorInfoRegistrar>();
    auto r = std::make_shared<TXqvCliServiceScripter_DWS_Registration>(std::move(regs));
    // The registration service needs the container as well; through it the service reaches the log
    // and can trace its own failures.
    r->Inject(c);
    return r;
  });
  auto host = std::make_shared<TXqvCliServiceScripter_DWS>();
  host->Inject(c);
  host->RegisterAll();
  // Nothing has been compiled yet, so the run returns false and leaves the first expected line.
  EXPECT_FALSE(host->RunScript(true));
  // One refused call accounts for three of the expected lines: the system registration, the
  // service's RegisterAll and the host's RegisterAll, traced from the inside out.
  EXPECT_THROW(host->RegisterAll(), Exception);
  host->LoadFromString(QStringLiteral("function Boom: Integer; begin raise Exception.Create('boom'); Result := 0; end;"), QStringLiteral("b"));
  ASSERT_TRUE(host->CompileScript(false));
  // The failure doesn't reach the caller as an exception; a null result and the trace line are
  // what remains of it.
  EXPECT_TRUE(host->RunFunction(QStringLiteral("Boom"), {1}, true).isNull());
  host->SetVariableAddress_GeneratorInfo(nullptr, []() -> TXqvScriptNativeRef { throw Exception(QStringLiteral("field gone")); });
  host->LoadFromString(QStringLiteral("PrintLn(XqvGeneratorInfo.GetName);"), QString());
  EXPECT_FALSE(host->CompileScript(true));
  // Each text names the method with its arguments and then the message. Simple values are written
  // out, while objects and arrays appear as OBJECT and ARRAY.
  const char* expected[] = {
      "TXqvCliServiceScripter_DWS.RunScript(True): There is no compiled program to run",
      "TXqvCliServiceScripter_DWS_Registration.DoRegisterSystem(): XQV Api DWS registration must only be done once.",
      "TXqvCliServiceScripter_DWS_Registration.RegisterAll(OBJECT): XQV Api",
      "TXqvCliServiceScripter_DWS.RegisterAll(): XQV Api",
      "TXqvCliServiceScripter_DWS.RunFunction(\"Boom\", ARRAY, True): ",
      "TXqvCliServiceScripter_DWS_Registration.DoOnAfterInitUnitTable_XqvApi(OBJECT): field gone",
  };
  // Each text is looked up on its own, so the order of the lines isn't checked. On failure the
  // whole log is shown next to the text that was not found.
  for (const char* e : expected) EXPECT_TRUE(log->Contains(QString::fromUtf8(e))) << e << "\n" << log->Lines.join(QLatin1Char('\n')).toStdString();
}
