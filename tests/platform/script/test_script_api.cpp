// The binding API, repeated calls by name, cancellation and limits.
#include <gtest/gtest.h>

#include <QStringList>

#include <ctime>

#include "Xqv.Script.h"

namespace {

// Exercises the script engine from the host's side: native units are declared on an engine, script
// sources are compiled and run, and the printed text, messages and native state are compared with
// what is expected. Most tests go through Execute, which compiles, stops on errors and otherwise
// runs the main program with a collecting print sink. Declarations and limits belong to the engine
// and are set before the runs they should affect, while every execution starts with its own
// globals. Counter is the native object behind the script classes, and tests read it directly to
// see what a script did.
struct Counter {
  qint64 value = 0;
  QStringList log;
};

// Outcome of one Execute call. When compilation fails, ran stays false and nothing is printed, so
// a test of a run-time failure has to check compiled as well. printed is the pieces joined;
// messages holds the compiler's messages first and then those of the run, one per line.
struct RunResult {
  bool compiled = false;
  bool ran = false;
  QString printed;
  QStringList pieces;
  QString messages;
};

// Compiles and runs src once on the caller's engine, so units and limits set there carry over from
// call to call. An empty cancel means that the run is not polled for cancellation by the test.
// Failures come back in the result and are not asserted here, because many tests expect them.
RunResult Execute(TXqvScriptEngine& e, const QString& src, std::function<bool()> cancel = {}) {
  RunResult r;
  auto prog = e.Compile(src);
  for (const auto& m : prog->Messages()) r.messages += m.ToString() + QLatin1Char('\n');
  // Messages alone do not stop the run; HasErrors decides, after the messages were collected, so a
  // failed compile can still be explained.
  r.compiled = !prog->HasErrors();
  if (!r.compiled) return r;
  // The sink writes into the local r by reference, so the execution must not outlive this call.
  auto ex = prog->BeginExecution(
      [&](const QString& t) {
        r.printed += t;
        r.pieces << t;
      },
      cancel);
  r.ran = ex->RunMain();
  for (const auto& m : ex->Messages()) r.messages += m.ToString() + QLatin1Char('\n');
  return r;
}

// A unit with a native class, a record, an enumeration, a function and a
// global object, as the script API declares them.
void DeclareTestUnit(TXqvScriptEngine& e, Counter* global, int* destroyed) {
  TXqvScriptUnit u = e.AddUnit(QStringLiteral("TestApi"));
  // Lets the test scripts use the unit's names without a uses clause.
  u.SetImplicitUse(true);
  u.AddEnumeration(QStringLiteral("TMode"), {{QStringLiteral("mdOff"), 0}, {QStringLiteral("mdOn"), 1}});
  u.AddRecord(QStringLiteral("TInfo"), {{QStringLiteral("Id"), QStringLiteral("String")},
                                       {QStringLiteral("Count"), QStringLiteral("Integer")},
                                       {QStringLiteral("Enabled"), QStringLiteral("Variant")}});
  u.AddDynArray(QStringLiteral("TInfoArray"), QStringLiteral("TInfo"));
  u.AddConstant(QStringLiteral("cLimit"), QStringLiteral("Integer"), 10);
  u.AddFunction(QStringLiteral("MakeInfos"), {{QStringLiteral("n"), QStringLiteral("Integer")}}, QStringLiteral("TInfoArray"),
                [](TXqvScriptCallInfo& c) {
                  // A record crosses as a QVariantMap keyed by field name and an array of records
                  // as a QVariantList of such maps. MakeInfos(3) gives id0/0/True, id1/10/False
                  // and id2/20/True. The keys must match the field names of TInfo.
                  QVariantList l;
                  for (int i = 0; i < c.AsInteger(0); ++i)
                    l << QVariantMap{{QStringLiteral("Id"), QStringLiteral("id%1").arg(i)},
                                     {QStringLiteral("Count"), i * 10},
                                     {QStringLiteral("Enabled"), i % 2 == 0}};
                  c.SetResult(l);
                });
  u.AddFunction(QStringLiteral("SumCounts"), {{QStringLiteral("a"), QStringLiteral("TInfoArray")}}, QStringLiteral("Integer"),
                [](TXqvScriptCallInfo& c) {
                  qint64 s = 0;
                  // The same mapping in the other direction: the script's array arrives as maps,
                  // and for the three records above the sum is 0 + 10 + 20 = 30. A key that is not
                  // in the map would count as 0.
                  for (const auto& v : c.AsArray(0)) s += v.toMap().value(QStringLiteral("Count")).toLongLong();
                  c.SetResult(s);
                });
  u.AddFunction(QStringLiteral("Printf"),
                {{QStringLiteral("fmt"), QStringLiteral("Variant")}, {QStringLiteral("args"), QStringLiteral("array of const")}},
                QString(), [](TXqvScriptCallInfo& c) { c.Print(XqvScriptFormat(c.AsString(0), c.AsArray(1))); });
  u.AddFunction(QStringLiteral("Fail"), {}, QString(), [](TXqvScriptCallInfo&) {
    // The second argument names the script exception class, which is what lets a script catch this
    // native error with "on E: EConvertError".
    throw TXqvScriptError(QStringLiteral("native failure"), QStringLiteral("EConvertError"));
  });
  // The class is built in one chain. Properties name their accessor methods: Value reads through
  // GetValue and writes through SetValue, while Lines has no setter. The final true on Lines makes
  // it the default property, so c[0] means c.Lines[0]. The operators are tied to methods too: +=
  // runs Log, -= runs Remove and "in" runs Has.
  TXqvScriptClassDecl c = u.AddClass(QStringLiteral("TCounter"));
  c.Constructor(QStringLiteral("Create"), {}, [](TXqvScriptCallInfo& ci) {
     *ci.Native() = TXqvScriptNativeRef::Owned(new Counter());
   })
      .Destructor([destroyed](TXqvScriptCallInfo& ci) {
        // Counts runs of this callback through the caller's pointer, so destroyed must outlive the
        // engine's use of the class.
        ++*destroyed;
        ci.Native()->Reset();
      })
      .Method(QStringLiteral("Add"), {{QStringLiteral("v"), QStringLiteral("Integer")}}, QStringLiteral("Integer"),
              [](TXqvScriptCallInfo& ci) {
                Counter* k = ci.Native()->As<Counter>();
                // Turns a call on an object without a native Counter into a script error instead
                // of a null dereference.
                if (!k) throw TXqvScriptError(QStringLiteral("no native object"));
                k->value += ci.AsInteger(0);
                // The result is the new total, not the amount added: after a value of 7, Add(1)
                // returns 8.
                ci.SetResult(k->value);
              })
      .Method(QStringLiteral("Log"), {{QStringLiteral("s"), QStringLiteral("String")}}, QString(),
              [](TXqvScriptCallInfo& ci) { ci.Native()->As<Counter>()->log << ci.AsString(0); })
      .Method(QStringLiteral("Remove"), {{QStringLiteral("s"), QStringLiteral("String")}}, QString(),
              [](TXqvScriptCallInfo& ci) { ci.Native()->As<Counter>()->log.removeOne(ci.AsString(0)); })
      .Method(QStringLiteral("Has"), {{QStringLiteral("s"), QStringLiteral("String")}}, QStringLiteral("Boolean"),
              [](TXqvScriptCallInfo& ci) { ci.SetResult(ci.Native()->As<Counter>()->log.contains(ci.AsString(0))); })
      .Method(QStringLiteral("GetValue"), {}, QStringLiteral("Integer"),
              [](TXqvScriptCallInfo& ci) { ci.SetResult(ci.Native()->As<Counter>()->value); })
      .Method(QStringLiteral("SetValue"), {{QStringLiteral("v"), QStringLiteral("Integer")}}, QString(),
              [](TXqvScriptCallInfo& ci) { ci.Native()->As<Counter>()->value = ci.AsInteger(0); })
      .Method(QStringLiteral("GetLine"), {{QStringLiteral("i"), QStringLiteral("Integer")}}, QStringLiteral("String"),
              [](TXqvScriptCallInfo& ci) {
                auto* k = ci.Native()->As<Counter>();
                qint64 i = ci.AsInteger(0);
                // The range is checked before QList::at, which requires a valid index. Indexes
                // start at 0, so with one line in the log 0 is accepted and 1 raises the script
                // error.
                if (i < 0 || i >= k->log.size()) throw TXqvScriptError(QStringLiteral("List index out of bounds (%1)").arg(i));
                ci.SetResult(k->log.at(i));
              })
      .Method(QStringLiteral("Twin"), {}, QStringLiteral("TCounter"),
              [](TXqvScriptCallInfo& ci) {
                auto* k = ci.Native()->As<Counter>();
                // A copy with its own value and log, so later changes to the twin do not reach the
                // original. CreateObject then wraps it in a script object that owns it.
                auto* twin = new Counter(*k);
                ci.SetResultObject(ci.CreateObject(QStringLiteral("TCounter"), TXqvScriptNativeRef::Owned(twin)));
              })
      .Property(QStringLiteral("Value"), QStringLiteral("Integer"), QStringLiteral("GetValue"), QStringLiteral("SetValue"))
      .Property(QStringLiteral("Lines"), QStringLiteral("String"), QStringLiteral("GetLine"), QString(),
                {{QStringLiteral("i"), QStringLiteral("Integer")}}, true)
      .Operator(QStringLiteral("+="), QStringLiteral("String"), QStringLiteral("Log"))
      .Operator(QStringLiteral("-="), QStringLiteral("String"), QStringLiteral("Remove"))
      .Operator(QStringLiteral("in"), QStringLiteral("String"), QStringLiteral("Has"));
  // Derives from TCounter, so the global instance answers Add and the other inherited methods,
  // while its own constructor refuses every attempt to create one from a script.
  TXqvScriptClassDecl g = u.AddClass(QStringLiteral("TGlobalOnly"), QStringLiteral("TCounter"));
  g.Constructor(QStringLiteral("Create"), {}, [](TXqvScriptCallInfo& ci) {
    // Empties the native slot before the error leaves the constructor, so the rejected object
    // refers to no Counter.
    ci.Native()->Reset();
    throw TXqvScriptError(QStringLiteral("This object can't be created from script. Use global instance instead."));
  });
  // The callback returns the instance when the engine asks for it. Unowned leaves its lifetime to
  // the test, where the Counter is a local variable that the script must not delete.
  u.AddGlobalObject(QStringLiteral("Shared"), QStringLiteral("TGlobalOnly"),
                    [global] { return TXqvScriptNativeRef::Unowned(global); });
}

}  // namespace

// Walks one script through the whole declared unit. Add(5) gives 5, the property assignment makes
// it 7, and Add(1) prints 8. The log gets a and b and loses a, so index 0 is b. The twin, copied
// at that point, prints 8 as well.
TEST(ScriptApi, NativeClassesRecordsAndGlobals) {
  TXqvScriptEngine e;
  Counter global;
  int destroyed = 0;
  DeclareTestUnit(e, &global, &destroyed);
  RunResult r = Execute(e, QStringLiteral(R"(
    var c: TCounter;
    var infos: TInfoArray;
    var m: TMode;
    begin
      c := TCounter.Create;
      c.Add(5);
      c.Value := c.Value + 2;
      PrintLn(c.Add(1));
      c += 'a';
      c += 'b';
      c -= 'a';
      if 'b' in c then PrintLn('has b ', c[0], ' ', c.Lines[0]);
      PrintLn(c.Twin.Value);
      c.Free;
      infos := MakeInfos(3);
      PrintLn(Length(infos), ' ', infos[1].Id, ' ', infos[2].Count, ' ', infos[0].Enabled, ' ', SumCounts(infos));
      m := mdOn;
      PrintLn(Ord(m), ' ', cLimit);
      Shared.Add(40);
      try
        TGlobalOnly.Create;
      except
        on E: Exception do PrintLn(E.Message);
      end;
      try
        Fail;
      except
        on E: EConvertError do PrintLn('caught ', E.Message);
      end;
      Printf('%d-%s', [1, 'x']);
    end.)"));
  EXPECT_TRUE(r.ran) << r.messages.toStdString();
  EXPECT_EQ(r.printed.toStdString(),
            "8\r\nhas b b b\r\n8\r\n3 id1 20 True 30\r\n1 10\r\n"
            "This object can't be created from script. Use global instance instead.\r\ncaught native failure\r\n1-x");
  // The count comes from c.Free. The object made by Twin is dropped without Free and does not run
  // the destructor callback.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(global.value, 40);
  // the global is bound again at the next compile
  Counter other;
  Counter* current = &other;
  TXqvScriptEngine e2;
  TXqvScriptUnit u = e2.AddUnit(QStringLiteral("Late"));
  u.SetImplicitUse(true);
  // No constructor is declared; the script reaches an instance through the global Holder below.
  u.AddClass(QStringLiteral("THolder")).Method(QStringLiteral("Bump"), {}, QString(), [](TXqvScriptCallInfo& ci) {
    ci.Native()->As<Counter>()->value++;
  });
  // Captures the pointer variable by reference, unlike DeclareTestUnit, which copies the pointer.
  // Changing current between two compiles therefore redirects Holder: the first Bump raises other
  // from 0 to 1, the second raises global from 40 to 41.
  u.AddGlobalObject(QStringLiteral("Holder"), QStringLiteral("THolder"), [&current] { return TXqvScriptNativeRef::Unowned(current); });
  EXPECT_TRUE(Execute(e2, QStringLiteral("Holder.Bump;")).ran);
  current = &global;
  EXPECT_TRUE(Execute(e2, QStringLiteral("Holder.Bump;")).ran);
  EXPECT_EQ(other.value, 1);
  EXPECT_EQ(global.value, 41);
}

// Native routines enter a compile when their name is first looked up: they
// must resolve as if declared up front, wherever that first use is.
TEST(ScriptApi, NativeRoutinesResolveWhereverTheyAreFirstUsed) {
  TXqvScriptEngine e;
  TXqvScriptUnit u = e.AddUnit(QStringLiteral("Lazy"));
  u.SetImplicitUse(true);
  // The two Twice routines differ in their parameter type, and the argument selects one: Twice(4)
  // gives 8 and Twice('ab') gives abab. Both are declared with the same trailing flag.
  u.AddFunction(QStringLiteral("Twice"), {{QStringLiteral("n"), QStringLiteral("Integer")}}, QStringLiteral("Integer"),
                [](TXqvScriptCallInfo& c) { c.SetResult(c.AsInteger(0) * 2); }, true);
  u.AddFunction(QStringLiteral("Twice"), {{QStringLiteral("s"), QStringLiteral("String")}}, QStringLiteral("String"),
                [](TXqvScriptCallInfo& c) { c.SetResult(QString(c.AsString(0) + c.AsString(0))); }, true);
  u.AddFunctionType(QStringLiteral("TIntFn"), {{QStringLiteral("n"), QStringLiteral("Integer")}}, QStringLiteral("Integer"));
  // Calls the script function it receives and adds 1 to the result, which shows that the callback
  // really ran: Apply(Inc1, 1) is (1 + 1) + 1 = 3 and Apply(Inc1, 5) is 7.
  u.AddFunction(QStringLiteral("Apply"), {{QStringLiteral("f"), QStringLiteral("TIntFn")}, {QStringLiteral("n"), QStringLiteral("Integer")}},
                QStringLiteral("Integer"), [](TXqvScriptCallInfo& c) { c.SetResult(c.AsProc(0).Call({c.AsInteger(1)}).toInt() + 1); });
  // One row per place where a native name can first appear. Where a field or a script routine has
  // the same name, the unit prefix still reaches the native one: with the field at 3,
  // Lazy.Twice(Twice) is 6, and beside a script Twice that triples, Lazy.Twice(2) is 4.
  struct Case {
    const char* name;
    const char* source;
    const char* printed;
  } cases[] = {
      {"both overloads, in their order", "PrintLn(Twice(4), ' ', Twice('ab'));", "8 abab\r\n"},
      {"first use in a method, a field of that name is Self's",
       "type T = class Twice: Integer; procedure Go; end;\n"
       "procedure T.Go; begin Twice := 3; PrintLn(Twice, ' ', IntToStr(Twice + 1), ' ', Lazy.Twice(Twice)); end;\n"
       "var obj := T.Create; obj.Go; obj.Free;",
       "3 4 6\r\n"},
      {"first use in a nested routine",
       "procedure Outer; procedure Inner; begin PrintLn(UpperCase('x'), Twice(1)); end; begin Inner; end;\nOuter;",
       "X2\r\n"},
      {"a script routine of that name hides it in the program",
       "function Twice(n: Integer): Integer; begin Result := n * 3; end;\nPrintLn(Twice(2), ' ', Lazy.Twice(2));",
       "6 4\r\n"},
      {"a native routine and a script one passed by value",
       "function Inc1(n: Integer): Integer; begin Result := n + 1; end;\nPrintLn(Apply(Inc1, 1), ' ', IntToStr(Apply(Inc1, 5)));",
       "3 7\r\n"},
  };
  // All rows share one engine, so each compile must look the native names up afresh and must not
  // see script routines that an earlier row declared.
  for (const Case& c : cases) {
    const RunResult r = Execute(e, QString::fromUtf8(c.source));
    EXPECT_TRUE(r.ran) << c.name << "\n" << r.messages.toStdString();
    EXPECT_EQ(r.printed.toStdString(), c.printed) << c.name;
  }
}

TEST(ScriptApi, ArrayOfConstNeedsLiteralOrOpenArray) {
  TXqvScriptEngine e;
  Counter g;
  int d = 0;
  DeclareTestUnit(e, &g, &d);
  RunResult r = Execute(e, QStringLiteral(R"(
    procedure Pass(const fmt: String; const args: array of const);
    begin
      Printf(fmt, args);
    end;
    var a: array of Variant;
    begin
      Printf('plain', []);
      Pass('|%s', ['own']);
      SetLength(a, 1);
      Printf('%d', a);
    end.)"));
  // A dynamic array in place of the open array passes the compiler and is refused during the run.
  // The two earlier calls, one with a literal and one that forwards an open array parameter, have
  // printed by then.
  EXPECT_TRUE(r.compiled) << r.messages.toStdString();
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.printed.toStdString(), "plain|own");
  // The raw string starts with a line break, so the script's first line is empty and "Printf('%d',
  // a)" is its eleventh.
  EXPECT_TRUE(r.messages.contains(QStringLiteral("Constant expression or open array expected [line: 11"))) << r.messages.toStdString();
}

TEST(ScriptApi, PrintDeliversPiecesAndDropsEmptyText) {
  TXqvScriptEngine e;
  RunResult r = Execute(e, QStringLiteral("Print(''); PrintLn('x'); Print('');"));
  // PrintLn hands over its text and the line end as two pieces, and an empty Print produces no
  // call of the sink at all.
  EXPECT_EQ(r.pieces, (QStringList{QStringLiteral("x"), QStringLiteral("\r\n")}));
}

TEST(ScriptApi, CallFunctionByNameInFreshExecutions) {
  TXqvScriptEngine e;
  auto prog = e.Compile(QStringLiteral(R"(
    var calls: Integer;
    function Add(a, b: Integer): Integer; begin Inc(calls); Result := a + b + calls - 1; end;
    function Greet(const who: String; excl: Boolean = True): String;
    begin
      Result := 'Hi ' + who;
      if excl then Result += '!';
    end;
    function Boom: Integer; begin raise Exception.Create('boom'); end;
    begin calls := 1000; end.)"));
  ASSERT_FALSE(prog->HasErrors());
  // Functions are found regardless of case: the source declares Add, and GREET below finds Greet.
  EXPECT_TRUE(prog->HasFunction(QStringLiteral("add")));
  EXPECT_FALSE(prog->HasFunction(QStringLiteral("Missing")));
  // each call sees fresh globals: "calls" starts at 0 every time
  for (int i = 0; i < 2; ++i) {
    auto ex = prog->BeginExecution();
    // With calls at 0 the function counts to 1 and returns 2 + 3 + 1 - 1 = 5. A counter kept from
    // the first round would give 6 in the second, and a main program that had run first would give
    // 1005.
    EXPECT_EQ(ex->CallFunction(QStringLiteral("Add"), {2, 3}).toLongLong(), 5);
  }
  // One execution serves all the calls below, so its globals persist between them, unlike in the
  // loop above.
  auto ex = prog->BeginExecution();
  // The omitted excl takes its default True and adds the exclamation mark; the next call passes
  // False and gets none.
  EXPECT_EQ(ex->CallFunction(QStringLiteral("GREET"), {QStringLiteral("Ann")}).toString(), QStringLiteral("Hi Ann!"));
  EXPECT_EQ(ex->CallFunction(QStringLiteral("Greet"), {QStringLiteral("Bo"), false}).toString(), QStringLiteral("Hi Bo"));
  // An exception raised by the script and an unknown function name both reach the host as
  // TXqvScriptError.
  EXPECT_THROW(ex->CallFunction(QStringLiteral("Boom"), {}), TXqvScriptError);
  EXPECT_THROW(ex->CallFunction(QStringLiteral("Missing"), {}), TXqvScriptError);
  // This is the first Add on this execution, so calls goes from 0 to 1 and the result is 1 + 1 + 1
  // - 1 = 2.
  EXPECT_EQ(ex->CallFunction(QStringLiteral("Add"), {1, 1}).toLongLong(), 2);  // usable after a failure
}

// A sink of parts gets a printed concatenation as its parts, in the order of
// the other printed texts, and together they are what the print sink alone
// gets; a surrogate pair across two parts and the length limit of the whole
// are kept.
TEST(ScriptApi, PrintedConcatenationsReachASinkOfParts) {
  TXqvScriptEngine e;
  // Small enough to be crossed by one concatenation: 'abcdefg' + 'x' has 8 units and passes, s + s
  // has 14 and fails. The limit applies to the sum although the parts are not joined for the sink.
  e.Limits().maxStringLength = 12;
  struct Case {
    const char* src;
    QStringList got;  // "p:" a call of the sink of parts (parts joined by "|"), "t:" a printed text
    const char* message;
  };
  // A single value goes to the ordinary sink, and empty parts are left out, so e + e makes no call
  // and 'a' + e + 'b' arrives as two parts. Halves of a surrogate pair that meet are delivered as
  // one joined text; with 'b' between them they do not form a pair and stay separate parts.
  const Case cases[] = {
      {"var a := 'x'; var b := 'y'; begin Print('<' + a + b + '>'); Print(a); PrintLn(a + b); end.",
       {QStringLiteral("p:<|x|y|>"), QStringLiteral("t:x"), QStringLiteral("p:x|y"), QStringLiteral("t:\r\n")}, nullptr},
      {"var e := ''; begin Print(e + e); Print('a' + e + 'b'); end.", {QStringLiteral("p:a|b")}, nullptr},
      {"var h := #$D83D; var l := #$DE00; begin Print('a' + h + l + 'b'); Print(h + 'b' + l); end.",
       {QStringLiteral("t:a\U0001F600b"), QStringLiteral("p:\xD83D|b|\xDE00")}, nullptr},
      {"var s := 'abcdefg'; begin Print(s + 'x'); Print(s + s); end.", {QStringLiteral("p:abcdefg|x")}, "String length limit exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    auto prog = e.Compile(QString::fromLatin1(c.src));
    ASSERT_FALSE(prog->HasErrors());
    QStringList got;
    QString joined;
    auto ex = prog->BeginExecution([&](const QString& t) { got << QStringLiteral("t:") + t; });
    // Set before RunMain so that it takes part from the first Print. The parts arrive as a pointer
    // and a count, and are copied into a list here before they are joined for comparison.
    ex->SetPrintParts([&](const QString* aParts, qsizetype aCount) {
      got << QStringLiteral("p:") + QStringList(aParts, aParts + aCount).join(QLatin1Char('|'));
    });
    // A null message marks a row that must succeed. In the failing row the output delivered before
    // the error is still compared.
    EXPECT_EQ(ex->RunMain(), c.message == nullptr);
    EXPECT_EQ(got, c.got);
    if (c.message) EXPECT_TRUE(ex->Messages().first().ToString().contains(QLatin1String(c.message)));
    // Without a sink of parts the same texts arrive joined.
    QString plain;
    auto ex2 = prog->BeginExecution([&](const QString& t) { plain += t; });
    ex2->RunMain();
    // Cuts the two-character tag and the separators to rebuild the plain text. This relies on no
    // row printing a "|" of its own.
    for (const QString& g : got) joined += g.mid(2).remove(QLatin1Char('|'));
    EXPECT_EQ(plain, joined);
  }
}

TEST(ScriptApi, HostileScriptsEndWithAnError) {
  TXqvScriptEngine e;
  e.Limits().maxArrayLength = 1000000;
  e.Limits().maxStringLength = 1000000;
  struct Case {
    const char* src;
    const char* message;
  };
  const Case cases[] = {
      {"var a: array of Integer; begin SetLength(a, 100000000); end.", "Array length limit exceeded"},
      {"var s: String; begin s := 'x'; while True do s := s + s; end.", "String length limit exceeded"},
      {"procedure P; begin P; end; begin P; end.", "Maximal recursion depth"},
      {"function F(n: Integer): Integer; begin Result := F(n + 1) + 1; end; begin PrintLn(F(0)); end.",
       "Maximal recursion depth"},
      {"type TNode = class Next: TNode; end; var t, n: TNode; begin t := nil; while True do begin n := TNode.Create; n.Next := t; t := n; end; end.",
       "Object limit exceeded"},
      {"var i: Integer; begin i := 0; PrintLn(10 div i); end.", "Division by zero"},
      {"var o: TObject; begin PrintLn(o.ClassName); end.", "Object not instantiated"},
      {"var keep: array of array of Integer; x: array of Integer; i: Integer; "
       "begin for i := 1 to 100 do begin SetLength(x, 500000); keep.Add(x); x := nil; end; end.",
       "Memory limit exceeded"},
      {"var a, b, c: array[0..900000] of Integer; begin a[0] := 1; end.", "Memory limit exceeded"},
  };
  // A limit on the sum over arrays, next to the limit of 1000000 for one array. Three arrays of
  // 900001 elements each fit alone but make 2700003 together; kept arrays of 500000 cross it at
  // about the fifth.
  e.Limits().maxTotalElements = 2000000;
  // Above the 90001 nodes of the chains below, which must succeed, and finite for the row that
  // links new nodes forever.
  e.Limits().maxObjects = 100000;
  // long chains are freed without deep recursion
  const char* chains[] = {
      "type TNode = class Next: TNode; end; var h, n: TNode; i: Integer; begin h := TNode.Create; n := h; "
      "for i := 1 to 90000 do begin n.Next := TNode.Create; n := n.Next; end; n := nil; h := nil; PrintLn('ok'); end.",
      "var v: Variant; i: Integer; begin for i := 1 to 300000 do v := [v]; v := 0; PrintLn('ok'); end.",
      "var x: array of Integer; i: Integer; begin for i := 1 to 100 do begin SetLength(x, 500000); x := nil; end; PrintLn('ok'); end.",
      "type TNode = class Next: TNode; end; var h, n: TNode; i: Integer; begin h := TNode.Create; n := h; "
      "for i := 1 to 90000 do begin n.Next := TNode.Create; n := n.Next; end; PrintLn('ok'); end.",
  };
  // The chains are released in different ways: by clearing the last references, by overwriting a
  // variant nested 300000 deep, and by the end of the run. The loop over SetLength makes 50
  // million elements in total but keeps one array at a time, so it passes only if freed elements
  // are given back to the limit.
  for (const char* src : chains) {
    RunResult r = Execute(e, QString::fromLatin1(src));
    EXPECT_TRUE(r.ran) << src << r.messages.toStdString();
    EXPECT_EQ(r.printed, QStringLiteral("ok\r\n"));
  }
  {
    // x refers to a[1] while P runs. Shrinking the array would take that element away before the
    // assignment to x, so the resize itself is refused.
    RunResult r = Execute(e, QStringLiteral("var a: array of Integer; procedure P(var x: Integer); begin SetLength(a, 0); x := 1; end; "
                                            "begin SetLength(a, 3); P(a[1]); end."));
    EXPECT_TRUE(r.messages.contains(QStringLiteral("cannot be resized"))) << r.messages.toStdString();
  }
  // Nesting without any brackets: a long sum, a long member chain and a long array type each build
  // a structure thousands of levels deep. The compiler must count these levels as well as the
  // parentheses tested at the end.
  QStringList deepSources;
  deepSources << QString(QStringLiteral("var x: Integer; begin x := 1") + QString(QStringLiteral(" + 1")).repeated(5000) + QStringLiteral("; end."));
  deepSources << QString(QStringLiteral("type TN = class N: TN; end; var t: TN; begin t := t") + QString(QStringLiteral(".N")).repeated(3000) + QStringLiteral("; end."));
  deepSources << QString(QStringLiteral("type T = ") + QString(QStringLiteral("array of ")).repeated(3000) + QStringLiteral("Integer;"));
  for (const QString& deepSrc : deepSources) {
    RunResult r = Execute(e, deepSrc);
    EXPECT_FALSE(r.compiled);
    // The output is cut to 200 characters so that a failure does not flood the log.
    EXPECT_TRUE(r.messages.contains(QStringLiteral("Nested too deeply"))) << r.messages.left(200).toStdString();
  }
  for (const auto& c : cases) {
    RunResult r = Execute(e, QString::fromLatin1(c.src));
    // Compilation has to succeed here, which proves that the limit was met during the run and not
    // by the compiler.
    EXPECT_TRUE(r.compiled) << c.src << r.messages.toStdString();
    EXPECT_FALSE(r.ran) << c.src;
    EXPECT_TRUE(r.messages.contains(QString::fromLatin1(c.message))) << c.src << " -> " << r.messages.toStdString();
  }
  // deeply nested source is a compile error, not a crash
  QString deep = QStringLiteral("var x: Integer; begin x := ") + QString(5000, QLatin1Char('(')) + QStringLiteral("1") +
                 QString(5000, QLatin1Char(')')) + QStringLiteral("; end.");
  RunResult r = Execute(e, deep);
  EXPECT_FALSE(r.compiled);
  EXPECT_TRUE(r.messages.contains(QStringLiteral("Nested too deeply")));
}

// The memory budget bounds what an execution keeps alive, however it is held
// (array elements, records, object fields, strings built piece by piece),
// and reports the line that crossed it; a script that only makes temporary
// strings runs however much it makes.
TEST(ScriptApi, MemoryBudgetEndsAScriptThatKeepsTooMuch) {
  TXqvScriptEngine e;
  // 64 MiB is 67108864 bytes. At two bytes per UTF-16 unit a string of 1000000 characters takes
  // about 2 MB, so the first script crosses the budget at about its 34th element, long before its
  // loop ends.
  e.Limits().maxMemoryBytes = 64 * 1024 * 1024;
  struct Case {
    const char* src;
    int line;
  };
  const Case cases[] = {
      {"var a: array of String; i: Integer;\nbegin\n  for i := 1 to 100000 do\n    a.Add(StringOfChar('x', 1000000));\nend.", 4},
      {"var a: array of String; i: Integer;\nbegin\n  SetLength(a, 100000);\n  for i := 0 to High(a) do\n    a[i] := StringOfChar('y', 500000) + IntToStr(i);\nend.", 5},
      {"type TRec = record S: String; end;\nvar a: array of TRec; r: TRec; i: Integer;\nbegin\n  for i := 1 to 100000 do begin\n"
       "    r.S := DupeString('ab', 300000);\n    a.Add(r);\n  end;\nend.", 5},
      {"type TNode = class S: String; Next: TNode; end;\nvar h, n: TNode; i: Integer;\nbegin\n  h := nil;\n  for i := 1 to 100000 do begin\n"
       "    n := TNode.Create; n.S := StringOfChar('z', 400000); n.Next := h; h := n;\n  end;\nend.", 6},
      {"var s: array of String; t: String; i: Integer;\nbegin\n  SetLength(s, 1000);\n  for i := 1 to 100000000 do begin\n"
       "    t := t + 'abcdefghij';\n    if Length(t) > 400000 then begin s[i mod 1000] := t; t := ''; end;\n  end;\nend.", 5},
  };
  for (const Case& c : cases) {
    RunResult r = Execute(e, QString::fromLatin1(c.src));
    ASSERT_TRUE(r.compiled) << c.src << r.messages.toStdString();
    EXPECT_FALSE(r.ran) << c.src;
    EXPECT_TRUE(r.messages.contains(QStringLiteral("Memory budget exceeded: the script keeps more than 64 MiB")))
        << c.src << " -> " << r.messages.toStdString();
    EXPECT_TRUE(r.messages.contains(QStringLiteral("[line: %1,").arg(c.line))) << c.src << " -> " << r.messages.toStdString();
  }
  // About 1 GB of strings made and dropped, a little kept at a time.
  RunResult churn = Execute(e, QStringLiteral("var keep: array of String; s: String; i: Integer;\nbegin\n  SetLength(keep, 10);\n"
                                              "  for i := 1 to 2000 do begin s := StringOfChar('x', 250000); keep[i mod 10] := s; end;\n"
                                              "  PrintLn(IntToStr(Length(keep[3])));\nend."));
  // Ten strings of 250000 characters stay alive at once, about 5 MB, while the others are
  // replaced. The run passes only if the bytes of a replaced string are taken off the budget.
  EXPECT_TRUE(churn.ran) << churn.messages.toStdString();
  EXPECT_EQ(churn.printed, QStringLiteral("250000\r\n"));
  // The same string kept many times costs its bytes once.
  RunResult shared = Execute(e, QStringLiteral("var a: array of String; s: String; i: Integer;\nbegin\n  s := StringOfChar('x', 1000000);\n"
                                               "  for i := 1 to 1000 do a.Add(s);\n  PrintLn(IntToStr(Length(a)));\nend."));
  // Counted per reference, 1000 entries of 2 MB would be about 2 GB; the run succeeds because they
  // share one string.
  EXPECT_TRUE(shared.ran) << shared.messages.toStdString();
  // No budget: the limit is off.
  e.Limits().maxMemoryBytes = 0;
  RunResult off = Execute(e, QStringLiteral("var a: array of String; i: Integer;\nbegin\n  for i := 1 to 100 do a.Add(StringOfChar('x', 1000000));\n"
                                            "  PrintLn(IntToStr(Length(a)));\nend."));
  EXPECT_TRUE(off.ran) << off.messages.toStdString();
}

TEST(ScriptApi, CancellationEndsLoopsAndCalls) {
  TXqvScriptEngine e;
  int polls = 0;
  // Answers False three times and True from the fourth poll on. polls is captured by reference, so
  // it must be set back to 0 before each run; otherwise the next script would be cancelled at its
  // first poll.
  auto cancel = [&polls] { return ++polls > 3; };
  for (const char* src : {"while True do ;", "repeat until False;", "var i: Integer; begin for i := 0 to MaxInt do ; end.",
                          "procedure P(n: Integer); begin if n > 0 then P(n - 1); end; begin while True do P(10); end.",
                          "function F(n: Integer): Integer; begin if n > 0 then Result := F(n - 1) + 1 else Result := 0; end; "
                          "begin while F(10) >= 0 do ; end."}) {
    polls = 0;
    RunResult r = Execute(e, QString::fromLatin1(src), cancel);
    EXPECT_FALSE(r.ran) << src;
    EXPECT_TRUE(r.messages.contains(QStringLiteral("Script execution cancelled [line: 1,"))) << src << r.messages.toStdString();
  }
  // a cancelled run is not catchable by the script, but finally blocks run
  polls = 0;
  RunResult r = Execute(e, QStringLiteral("try try while True do ; except PrintLn('caught'); end; finally PrintLn('fin'); end;"), cancel);
  // The inner except does not print, so the cancellation passed it by. The finally block completes
  // although the callback goes on answering True.
  EXPECT_EQ(r.printed.toStdString(), "fin\r\n");
}

TEST(ScriptApi, HtmlFilterKeepsLinesAndPrintsPageText) {
  EXPECT_EQ(TXqvScriptEngine::HtmlFilterToScript(QStringLiteral("a\nb<%x%>")).count(QLatin1Char('\n')), 1);
  TXqvScriptEngine e;
  e.SetUseHtmlFilter(true);
  RunResult r = Execute(e, QStringLiteral("<p>no code 'here'</p>\r\n"));
  EXPECT_TRUE(r.ran) << r.messages.toStdString();
  // The quotes and the CRLF come out unchanged, so text outside the code marks has to be carried
  // over without being read as script.
  EXPECT_EQ(r.printed, QStringLiteral("<p>no code 'here'</p>\r\n"));
  RunResult bad = Execute(e, QStringLiteral("line1\nline2 <% x := ; %>"));
  EXPECT_TRUE(bad.messages.contains(QStringLiteral("line: 2"))) << bad.messages.toStdString();
  // The filter is a switch on the engine and acts on later compiles: with it off, markup is parsed
  // as script and fails.
  e.SetUseHtmlFilter(false);
  EXPECT_FALSE(Execute(e, QStringLiteral("<p>text</p>")).compiled);
}

// Private native methods serve properties only: a script that names one does
// not compile, wherever it names it; a read-only property cannot be
// assigned.
TEST(ScriptApi, PrivateNativeMembersAreReachedThroughPropertiesOnly) {
  TXqvScriptEngine e;
  Counter box;
  TXqvScriptUnit u = e.AddUnit(QStringLiteral("Boxes"));
  u.SetImplicitUse(true);
  // Passed as the last argument of Method. Without it the method is public, as Twice is, and
  // scripts can call it by name.
  constexpr int priv = TXqvScriptClassDecl::maPrivate;
  u.AddClass(QStringLiteral("TBox"))
      .Method(QStringLiteral("GetValue"), {}, QStringLiteral("Integer"),
              [](TXqvScriptCallInfo& ci) { ci.SetResult(ci.Native()->As<Counter>()->value); }, priv)
      .Method(QStringLiteral("SetValue"), {{QStringLiteral("Value"), QStringLiteral("Integer")}}, QString(),
              [](TXqvScriptCallInfo& ci) { ci.Native()->As<Counter>()->value = ci.AsInteger(0); }, priv)
      .Method(QStringLiteral("GetVersion"), {}, QStringLiteral("String"),
              [](TXqvScriptCallInfo& ci) { ci.SetResult(QStringLiteral("v1")); }, priv)
      .Method(QStringLiteral("Twice"), {}, QStringLiteral("Integer"),
              [](TXqvScriptCallInfo& ci) { ci.SetResult(2 * ci.Native()->As<Counter>()->value); })
      .Property(QStringLiteral("Value"), QStringLiteral("Integer"), QStringLiteral("GetValue"), QStringLiteral("SetValue"))
      .Property(QStringLiteral("Version"), QStringLiteral("String"), QStringLiteral("GetVersion"));
  // Hands out the test's local box without ownership, so box must outlive the runs and can be read
  // directly afterwards.
  u.AddGlobalObject(QStringLiteral("Box"), QStringLiteral("TBox"), [&box] { return TXqvScriptNativeRef::Unowned(&box); });

  // The properties reach the private accessors on the script's behalf, and the public Twice works
  // on the same native value: 21 gives 42.
  RunResult ok = Execute(e, QStringLiteral("Box.Value := 21; PrintLn(Box.Value, ' ', Box.Twice, ' ', Box.Version);"));
  EXPECT_TRUE(ok.ran) << ok.messages.toStdString();
  EXPECT_EQ(ok.printed, QStringLiteral("21 42 v1\r\n"));
  EXPECT_EQ(box.value, 21);
  // The ways around a property: a direct call on the instance, a call through the class name, a
  // bare and an inherited call from a script subclass, and a new property that names the private
  // getter. Deriving from the class gives no access.
  const char* refused[] = {
      "PrintLn(Box.GetValue);",
      "Box.SetValue(3);",
      "var p := TBox.GetVersion;",
      "type TMine = class(TBox) function Peek: Integer; end; function TMine.Peek: Integer; begin Result := GetValue; end;",
      "type TMine = class(TBox) function Peek: Integer; end; function TMine.Peek: Integer; begin Result := inherited GetValue; end;",
      "type TMine = class(TBox) property Raw: Integer read GetValue; end;",
  };
  for (const char* src : refused) {
    RunResult r = Execute(e, QString::fromLatin1(src));
    EXPECT_FALSE(r.compiled) << src;
    EXPECT_TRUE(r.messages.contains(QStringLiteral("is a private member of class \"TBox\""))) << src << r.messages.toStdString();
  }
  // Version was declared with a getter and no setter, so the assignment is rejected at compile
  // time.
  RunResult ro = Execute(e, QStringLiteral("Box.Version := 'v2';"));
  EXPECT_FALSE(ro.compiled);
  // Still the value from the first script: the refused sources did not compile, so SetValue(3) did
  // not run.
  EXPECT_EQ(box.value, 21);
}

// A native record whose field is a dynamic array of the record itself: a
// tree crosses both ways, and the field's array is the record's named array
// type for assignments.
TEST(ScriptApi, NativeRecordHoldsAnArrayOfItself) {
  TXqvScriptEngine e;
  TXqvScriptUnit u = e.AddUnit(QStringLiteral("Trees"));
  u.SetImplicitUse(true);
  // The field type names the record that is still being declared. That works because a dynamic
  // array may be empty, so the tree can end.
  u.AddRecord(QStringLiteral("TNode"), {{QStringLiteral("name"), QStringLiteral("String")},
                                        {QStringLiteral("kids"), QStringLiteral("array of TNode")}});
  // Gives the array type a name, under which scripts can declare variables and parameters. The
  // field kids must be assignable to it, which the recursive Walk depends on.
  u.AddDynArray(QStringLiteral("TNodeArray"), QStringLiteral("TNode"));
  // Builds a node in the form in which a record crosses, a map with one entry per field; a leaf
  // carries an empty list.
  const auto node = [](const QString& n, const QVariantList& kids = {}) {
    return QVariantMap{{QStringLiteral("name"), n}, {QStringLiteral("kids"), kids}};
  };
  const QVariantList tree{node(QStringLiteral("a"), {node(QStringLiteral("a1")), node(QStringLiteral("a2"), {node(QStringLiteral("a2x"))})}),
                          node(QStringLiteral("b"))};
  u.AddFunction(QStringLiteral("Tree"), {}, QStringLiteral("TNodeArray"), [tree](TXqvScriptCallInfo& c) { c.SetResult(tree); });
  QVariant back;
  // Stores the record in a variable outside the callback, so the test can inspect after the run
  // what the script handed over.
  u.AddFunction(QStringLiteral("Keep"), {{QStringLiteral("n"), QStringLiteral("TNode")}}, QString(),
                [&back](TXqvScriptCallInfo& c) { back = c.AsVariant(0); });
  RunResult r = Execute(e, QStringLiteral(R"(
    procedure Walk(const a: TNodeArray; const indent: String);
    var i: Integer;
    begin
      for i := 0 to High(a) do begin
        PrintLn(indent + a[i].name);
        Walk(a[i].kids, indent + '  ');
      end;
    end;
    var t: TNodeArray;
    var n: TNode;
    begin
      t := Tree;
      Walk(t, '');
      n.name := 'new';
      n.kids := t[0].kids;
      n.kids[1].name := 'renamed';
      Keep(n);
      PrintLn(Length(n.kids[1].kids), ' ', n.kids[1].kids[0].name);
    end.)"));
  EXPECT_TRUE(r.ran) << r.messages.toStdString();
  // The walk prints two more blanks per level. The last line comes from the renamed node, which
  // still has its one child a2x.
  EXPECT_EQ(r.printed, QStringLiteral("a\r\n  a1\r\n  a2\r\n    a2x\r\nb\r\n1 a2x\r\n"));
  const QVariantMap kept = back.toMap();
  EXPECT_EQ(kept.value(QStringLiteral("name")).toString(), QStringLiteral("new"));
  const QVariantList kids = kept.value(QStringLiteral("kids")).toList();
  // Stops the test if the list has another size, since the checks below index element 1.
  ASSERT_EQ(kids.size(), 2);
  EXPECT_EQ(kids[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("renamed"));
  EXPECT_EQ(kids[1].toMap().value(QStringLiteral("kids")).toList()[0].toMap().value(QStringLiteral("name")).toString(),
            QStringLiteral("a2x"));
  // a record cannot hold itself by value
  TXqvScriptEngine e2;
  TXqvScriptUnit u2 = e2.AddUnit(QStringLiteral("Bad"));
  u2.SetImplicitUse(true);
  // A record that contains itself by value would have no finite size. AddRecord does not report
  // it; the error appears when a script is compiled, even one that does not use the type.
  u2.AddRecord(QStringLiteral("TLoop"), {{QStringLiteral("me"), QStringLiteral("TLoop")}});
  RunResult bad = Execute(e2, QStringLiteral("PrintLn('x');"));
  EXPECT_FALSE(bad.compiled);
  EXPECT_TRUE(bad.messages.contains(QStringLiteral("cannot hold itself"))) << bad.messages.toStdString();
}

// A native that calls back the procedural value it received: each call runs
// nested in the running execution; an exception raised inside reaches the
// calling script as the same exception after the native has cleaned up;
// the recursion limit and cancellation still apply.
TEST(ScriptApi, NativeCallsTheProceduralValueItReceived) {
  TXqvScriptEngine e;
  TXqvScriptUnit u = e.AddUnit(QStringLiteral("Walks"));
  u.SetImplicitUse(true);
  u.AddFunctionType(QStringLiteral("TVisit"), {{QStringLiteral("aId"), QStringLiteral("String")}}, QStringLiteral("Boolean"));
  int cleanups = 0;
  QStringList seen;
  // EachOf(ids, visit): true when a call stopped the walk
  u.AddFunction(QStringLiteral("EachOf"),
                {{QStringLiteral("ids"), QStringLiteral("array of String")}, {QStringLiteral("visit"), QStringLiteral("TVisit")}},
                QStringLiteral("Boolean"), [&](TXqvScriptCallInfo& c) {
                  // Stands for resources that a native holds while it calls back. The destructor
                  // counts on a normal return and on stack unwinding alike, so a script exception
                  // that passes through the native is counted too.
                  struct Cleanup {
                    int& n;
                    ~Cleanup() { ++n; }
                  } cleanup{cleanups};
                  const TXqvScriptProcRef visit = c.AsProc(1);
                  // A script may pass nil for the callback, so this is tested before the first
                  // Call. No result is set on this path, and the script that takes it does not use
                  // one.
                  if (visit.IsNil()) {
                    seen << QStringLiteral("<nil>");
                    return;
                  }
                  for (const QVariant& id : c.AsArray(0)) {
                    seen << id.toString();
                    // Runs the script function to its end before the loop goes on. True stops the
                    // walk, so with 'b' as the stop 'c' is not visited. If the function raises,
                    // the exception leaves through this line and no result is set.
                    if (visit.Call({id}).toBool()) {
                      c.SetResult(true);
                      return;
                    }
                  }
                  c.SetResult(false);
                });
  // A null seen skips that comparison, as in the recursion row, where the number of entries
  // depends on the depth limit. An empty message matches any output.
  struct Case {
    const char* name;
    const char* source;
    const char* printed;
    const char* seen;
    bool ran;
    const char* message;
  } cases[] = {
      {"named function stops at True",
       "function V(aId: String): Boolean; begin Print(aId + ';'); Result := aId = 'b'; end;\n"
       "begin PrintLn(EachOf(['a', 'b', 'c'], V)); end.",
       "a;b;True\r\n", "a,b", true, ""},
      {"@ and a method pointer",
       "type TW = class N: Integer; function V(aId: String): Boolean; end;\n"
       "function TW.V(aId: String): Boolean; begin N := N + 1; Result := False; end;\n"
       "function F(aId: String): Boolean; begin Result := False; end;\n"
       "var w: TW; begin w := TW.Create; EachOf(['x', 'y'], w.V); EachOf(['z'], @F); PrintLn(w.N); end.",
       "2\r\n", "x,y,z", true, ""},
      {"nil", "begin EachOf(['a'], nil); PrintLn('ok'); end.", "ok\r\n", "<nil>", true, ""},
      {"exception caught by the caller, finally inside ran",
       "type EStop = class(Exception) end;\n"
       "function V(aId: String): Boolean; begin try raise EStop.Create('at ' + aId); finally Print('fin;'); end; end;\n"
       "begin try EachOf(['a', 'b'], V); except on E: EStop do PrintLn(E.ClassName + ': ' + E.Message); end; end.",
       "fin;EStop: at a\r\n", "a", true, ""},
      {"uncaught run-time error ends the run",
       "function V(aId: String): Boolean; var a: array of Integer; begin Result := a[5] = 0; end;\n"
       "begin EachOf(['a'], V); PrintLn('not here'); end.",
       "", "a", false, "out of"},
      {"nested walks",
       "function Inner(aId: String): Boolean; begin Print(aId); Result := False; end;\n"
       "function Outer(aId: String): Boolean; begin EachOf([aId + '1', aId + '2'], Inner); Result := False; end;\n"
       "begin EachOf(['p', 'q'], Outer); PrintLn; end.",
       "p1p2q1q2\r\n", "p,p1,p2,q,q1,q2", true, ""},
      {"recursion limit",
       "function V(aId: String): Boolean; begin Result := EachOf([aId], V); end;\n"
       "begin EachOf(['r'], V); end.",
       "", nullptr, false, "Maximal recursion depth"},
  };
  for (const Case& k : cases) {
    // Both are shared with the callback through references and would otherwise carry over from the
    // previous row.
    cleanups = 0;
    seen.clear();
    RunResult r = Execute(e, QString::fromLatin1(k.source));
    ASSERT_TRUE(r.compiled) << k.name << "\n" << r.messages.toStdString();
    EXPECT_EQ(r.ran, k.ran) << k.name << "\n" << r.messages.toStdString();
    EXPECT_EQ(r.printed.toStdString(), k.printed) << k.name;
    if (k.seen) EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(), k.seen) << k.name;
    EXPECT_GE(cleanups, 1) << k.name;
    EXPECT_TRUE(r.messages.contains(QLatin1String(k.message), Qt::CaseInsensitive)) << k.name << "\n" << r.messages.toStdString();
  }
  // every native call cleaned up on every way out: the nested case made three
  cleanups = 0;
  // Picked by position, so a row inserted earlier in the table would shift it. The outer walk over
  // p and q is one native call, and each of the two visits starts one inner walk: 1 + 2 = 3.
  Execute(e, QString::fromLatin1(cases[5].source));
  EXPECT_EQ(cleanups, 3);
  cleanups = 0;
  Execute(e, QString::fromLatin1(cases[6].source));
  EXPECT_GT(cleanups, 10);  // each level of the failed recursion
  // cancellation reaches a loop inside the called function
  int polls = 0;
  // The loop is in the called function, two layers below the main program, and the cancel callback
  // must still be polled there.
  RunResult c = Execute(
      e, QStringLiteral("function V(aId: String): Boolean; begin while True do ; end;\nbegin EachOf(['a'], V); end."),
      [&polls] { return ++polls > 3; });
  EXPECT_FALSE(c.ran);
  EXPECT_TRUE(c.messages.contains(QStringLiteral("Script execution cancelled"))) << c.messages.toStdString();
  // a nested routine cannot be passed
  RunResult n = Execute(e, QStringLiteral("procedure P; function V(aId: String): Boolean; begin Result := True; end; "
                                          "begin EachOf(['a'], V); end; begin P; end."));
  // Refused by the compiler although V uses nothing from the procedure around it.
  EXPECT_FALSE(n.compiled);
}

// A stamp meant as UTC (an ePub's dcterms:modified) must not be local time.
TEST(ScriptApi, UtcDateTimeIsNotLocalTime) {
  // Kept so that the process-wide setting can be put back for the tests that follow.
  const QByteArray oldTz = qgetenv("TZ");
  // In a POSIX TZ value the sign is reversed: minus means east of Greenwich. tzset makes the C
  // library read the new value.
  qputenv("TZ", "XQV-9");  // nine hours east of UTC, no daylight saving
  tzset();
  TXqvScriptEngine e;
  // The difference of two date-times is in days, so times 24 gives hours. Round absorbs the short
  // time between the two clock readings. A UTCDateTime that returned local time would print 0.
  const RunResult r = Execute(e, QStringLiteral("PrintLn(Round((Now - UTCDateTime) * 24));"));
  // Restored before the assertions, because a failed ASSERT returns at once. A null array means
  // that the variable was not set, which differs from set but empty, so it is removed and not set
  // to an empty text.
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  tzset();
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  EXPECT_EQ(r.printed.trimmed(), QStringLiteral("9"));
}

// A literal's units outlive its program and its engine, so that an output
// that keeps printed texts past the script may keep them without a copy; a
// text the script made, a Qt literal and raw data of other memory are not
// such texts. The same literal compiled again is the same units.
TEST(ScriptApi, LiteralsOutliveTheirProgramAndAreKeptOnce) {
  // Prints a plain literal, a constant concatenation and a text built during the run. Both engines
  // compile this same source.
  const QString src = QStringLiteral(
      "var s := 'made'; begin Print('<p class=\"kept\">'); Print('a' + #10 + 'b'); Print(s + IntToStr(Length(s))); end.");
  // Declared outside the blocks, so the strings remain after each engine and its program are gone.
  QStringList first, second;
  {
    TXqvScriptEngine e;
    first = Execute(e, src).pieces;
  }
  {
    TXqvScriptEngine e;
    second = Execute(e, src).pieces;
  }
  // 'made' has 4 characters, hence made4. The three texts are checked first because the tests
  // below address them by index.
  ASSERT_EQ(first, (QStringList{QStringLiteral("<p class=\"kept\">"), QStringLiteral("a\nb"), QStringLiteral("made4")}));
  ASSERT_EQ(second, first);
  EXPECT_TRUE(XqvScriptIsLastingText(first[0]));
  // 'a' + #10 + 'b' counts as a literal too: its parts are constants, so the joined text lasts
  // like a single one.
  EXPECT_TRUE(XqvScriptIsLastingText(first[1]));
  EXPECT_FALSE(XqvScriptIsLastingText(first[2]));
  // Compares addresses, not contents: the second engine must have reused the units that the first
  // one stored.
  EXPECT_EQ(first[0].constData(), second[0].constData());
  EXPECT_EQ(first[1].constData(), second[1].constData());
  char16_t raw[] = u"<p class=\"kept\">";
  // fromRawData wraps the local array without a copy. The characters equal the kept literal, so
  // the answer must depend on where the units are stored and not on what they say.
  EXPECT_FALSE(XqvScriptIsLastingText(QString::fromRawData(reinterpret_cast<const QChar*>(raw), first[0].size())));
  EXPECT_FALSE(XqvScriptIsLastingText(QStringLiteral("<p class=\"kept\">")));
  // This constructor makes a deep copy, so even a copy of a lasting text is not lasting itself.
  EXPECT_FALSE(XqvScriptIsLastingText(QString(first[0].constData(), first[0].size())));
  EXPECT_FALSE(XqvScriptIsLastingText(QString()));
}

// A native's text result set as a text is what the same text set as a
// variant gives, whatever the declared result type.
TEST(ScriptApi, ATextResultIsTheTextAsAVariant) {
  // The arguments below suit some of these types and not others, so failing conversions such as
  // "abc" for an Integer are compared as well as successful ones.
  for (const char* type : {"String", "Variant", "Integer", "Boolean"}) {
    SCOPED_TRACE(type);
    QStringList printed[2];
    for (int asText = 0; asText < 2; ++asText) {
      // A new engine for each round, since both rounds declare the same function name with a
      // different callback.
      TXqvScriptEngine e;
      TXqvScriptUnit u = e.AddUnit(QStringLiteral("TextResults"));
      u.SetImplicitUse(true);
      u.AddFunction(QStringLiteral("Answer"), {{QStringLiteral("s"), QStringLiteral("String")}}, QString::fromLatin1(type),
                    [asText](TXqvScriptCallInfo& c) {
                      if (asText)
                        c.SetResultText(c.AsString(0));
                      else
                        c.SetResult(QVariant(c.AsString(0)));
                    });
      for (const char* arg : {"abc", "42", "True", ""}) {
        // The argument is pasted between quotes in the source, so it must not contain an
        // apostrophe.
        const RunResult r = Execute(e, QStringLiteral("begin Print(Answer('%1')); end.").arg(QLatin1String(arg)));
        // Records the run flag with the output, for example "1:abc", or the messages when
        // compilation failed. A failure in both rounds therefore counts as agreement, while a
        // failure in one of them shows as a difference.
        printed[asText] << (r.compiled ? QString::number(r.ran) + QLatin1Char(':') + r.printed : r.messages);
      }
    }
    // The variant round is the reference; no fixed outcome is asserted for a type and argument.
    EXPECT_EQ(printed[1], printed[0]);
  }
}
