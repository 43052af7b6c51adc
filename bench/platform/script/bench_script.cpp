// The script engine against CPython and Lua 5.4 on four small programs:
// recursive fib, string building, sorting an array of records and method
// calls on objects. Each interpreter times only the program's work (the
// other two time themselves inside their process, so start-up is left out);
// the counters "vs_python" and "vs_lua" give the other's time divided by
// ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <cstdio>
#include <map>

#include "Xqv.Script.h"

namespace {

// One benchmark case as the same task in three languages. BM_Engine and BM_Other receive a pointer
// to it, and name serves both as the suffix of the benchmark name and as the key under which the
// averages are stored, so it must be unique.
struct Program {
  const char* name;
  const char* pascal;
  const char* python;
  const char* lua;
};

// The three versions of a case must do the same work, or the ratios mean nothing. Fib(27) is
// 196418 and takes 635621 calls; the strings case ends with a length of 1988895, which is 1688895
// digits plus 300000 commas. The sort fills its array from the same seed everywhere, and the
// largest product, about 2.4e18, still fits Lua's 64-bit integers. Lua's arrays start at 1, so its
// sort runs from 1 to #a where the others use 0 to the last index.
const Program kPrograms[] = {
    {"fib",
     R"(function Fib(n: Integer): Integer;
        begin
          if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
        end;
        begin PrintLn(Fib(27)); end.)",
     R"(
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
print(fib(27))
)",
     R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(27))
)"},
    {"strings",
     R"(var s: String; var i: Integer;
        begin
          s := '';
          for i := 1 to 300000 do s := s + IntToStr(i) + ',';
          PrintLn(Length(s));
        end.)",
     R"(
def build():
    parts = []
    for i in range(1, 300001):
        parts.append(str(i) + ',')
    return ''.join(parts)
print(len(build()))
)",
     R"(
local parts = {}
for i = 1, 300000 do parts[#parts + 1] = tostring(i) .. ',' end
print(#table.concat(parts))
)"},
    {"sort_records",
     R"(type TItem = record Key: Integer; Name: String; end;
        var a: array of TItem;
        procedure QSort(lo, hi: Integer);
        var i, j, p: Integer; t: TItem;
        begin
          i := lo; j := hi; p := a[(lo + hi) div 2].Key;
          repeat
            while a[i].Key < p do Inc(i);
            while a[j].Key > p do Dec(j);
            if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; Inc(i); Dec(j); end;
          until i > j;
          if lo < j then QSort(lo, j);
          if i < hi then QSort(i, hi);
        end;
        var i, seed: Integer;
        begin
          SetLength(a, 50000);
          seed := 12345;
          for i := 0 to High(a) do begin
            seed := (seed * 1103515245 + 12345) mod 2147483648;
            a[i].Key := seed mod 1000000;
            a[i].Name := 'n';
          end;
          QSort(0, High(a));
          for i := 1 to High(a) do if a[i - 1].Key > a[i].Key then PrintLn('unsorted');
          PrintLn(a[0].Key);
        end.)",
     R"(
class Item:
    __slots__ = ('key', 'name')
    def __init__(self, key, name):
        self.key = key
        self.name = name
a = []
seed = 12345
for i in range(50000):
    seed = (seed * 1103515245 + 12345) % 2147483648
    a.append(Item(seed % 1000000, 'n'))
def qsort(lo, hi):
    i, j = lo, hi
    p = a[(lo + hi) // 2].key
    while True:
        while a[i].key < p: i += 1
        while a[j].key > p: j -= 1
        if i <= j:
            a[i], a[j] = a[j], a[i]
            i += 1
            j -= 1
        if i > j: break
    if lo < j: qsort(lo, j)
    if i < hi: qsort(i, hi)
qsort(0, len(a) - 1)
for i in range(1, len(a)):
    if a[i - 1].key > a[i].key: print('unsorted')
print(a[0].key)
)",
     R"(
local a = {}
local seed = 12345
for i = 1, 50000 do
  seed = (seed * 1103515245 + 12345) % 2147483648
  a[i] = {key = seed % 1000000, name = 'n'}
end
local function qsort(lo, hi)
  local i, j = lo, hi
  local p = a[(lo + hi) // 2].key
  repeat
    while a[i].key < p do i = i + 1 end
    while a[j].key > p do j = j - 1 end
    if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
  until i > j
  if lo < j then qsort(lo, j) end
  if i < hi then qsort(i, hi) end
end
qsort(1, #a)
for i = 2, #a do if a[i - 1].key > a[i].key then print('unsorted') end end
print(a[1].key)
)"},
    {"method_calls",
     R"(type TAcc = class
          FTotal: Integer;
          procedure Add(v: Integer); virtual;
          function Total: Integer;
        end;
        procedure TAcc.Add(v: Integer); begin FTotal := FTotal + v; end;
        function TAcc.Total: Integer; begin Result := FTotal; end;
        var acc: TAcc; i: Integer;
        begin
          acc := TAcc.Create;
          for i := 1 to 1000000 do acc.Add(i);
          PrintLn(acc.Total);
        end.)",
     R"(
class Acc:
    def __init__(self):
        self.total = 0
    def add(self, v):
        self.total = self.total + v
acc = Acc()
for i in range(1, 1000001):
    acc.add(i)
print(acc.total)
)",
     R"(
local Acc = {}
Acc.__index = Acc
function Acc.new() return setmetatable({total = 0}, Acc) end
function Acc:add(v) self.total = self.total + v end
local acc = Acc.new()
for i = 1, 1000000 do acc:add(i) end
print(acc.total)
)"},
};

// Average seconds per run, keyed by Program::name. A benchmark that was filtered out or skipped
// leaves no entry, and main prints 0 for it.
std::map<std::string, double> gOurs, gPython, gLua;

// Runs an outside interpreter on the program wrapped in its own timer;
// returns the seconds it reports, or a negative value without it.
double Outside(const QString& tool, const QString& program, bool isLua) {
  // The tool is looked up on the PATH first, so a machine without it gets the negative result and
  // no process is started.
  QString path = QStandardPaths::findExecutable(tool);
  if (path.isEmpty()) return -1;
  // The time goes to stderr because stdout already carries what the program prints. The clock
  // starts as the first statement inside the interpreter, which keeps its start-up out but
  // includes its compiling of nothing but what runs after that point.
  QString wrapped = isLua ? QStringLiteral("local __t = os.clock()\n") + program +
                                QStringLiteral("\nio.stderr:write(string.format('%.6f', os.clock() - __t))\n")
                          : QStringLiteral("import time, sys\n__t = time.perf_counter()\n") + program +
                                QStringLiteral("\nsys.stderr.write('%.6f' % (time.perf_counter() - __t))\n");
  QProcess p;
  // The argument "-" makes both interpreters read their program from standard input, which avoids
  // a temporary file.
  p.start(path, {QStringLiteral("-")});
  if (!p.waitForStarted()) return -1;
  p.write(wrapped.toUtf8());
  // Closing the channel gives the interpreter its end of input; without it, it would go on waiting
  // for more source.
  p.closeWriteChannel();
  // Waits up to ten minutes. The result needs no check here: a process that has not finished has
  // written no time yet, so the number below fails to parse.
  p.waitForFinished(600000);
  bool ok = false;
  double s = QString::fromUtf8(p.readAllStandardError()).trimmed().toDouble(&ok);
  return ok ? s : -1;
}

// Compiles once, before the loop, so that the measured time is execution alone. The engine is
// declared before the compiled program and therefore outlives it.
void BM_Engine(benchmark::State& state, const Program* prog) {
  TXqvScriptEngine engine;
  auto compiled = engine.Compile(QString::fromUtf8(prog->pascal));
  if (compiled->HasErrors()) {
    state.SkipWithError(compiled->Messages().first().ToString().toStdString().c_str());
    return;
  }
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Each iteration begins a new execution, and this set-up is part of the measured time. The
    // callback drops the text it is handed, so no console output is timed.
    auto ex = compiled->BeginExecution([](const QString&) {});
    bool ok = ex->RunMain();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Returning here skips the assignment to gOurs, so a failed program shows 0 in the table
    // instead of an average over part of the runs.
    if (!ok) {
      state.SkipWithError("run failed");
      return;
    }
    // The benchmarks are registered with UseManualTime, so the library reports this value and not
    // its own measurement of the loop body.
    state.SetIterationTime(s);
    total += s;
    ++n;
  }
  // The maximum with 1 avoids a division by zero if the loop made no pass.
  gOurs[prog->name] = total / std::max(1, n);
}

// Reports the time that the interpreter measured itself; starting the process and piping the
// source to it are not counted.
void BM_Other(benchmark::State& state, const Program* prog, bool isLua) {
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    double s = Outside(isLua ? QStringLiteral("lua5.4") : QStringLiteral("python3"), QString::fromUtf8(isLua ? prog->lua : prog->python), isLua);
    // A negative value covers a missing tool as well as a failed or unreadable run. No average is
    // stored then.
    if (s < 0) {
      state.SkipWithError(isLua ? "lua5.4 not available" : "python3 not available");
      return;
    }
    state.SetIterationTime(s);
    total += s;
    ++n;
  }
  (isLua ? gLua : gPython)[prog->name] = total / std::max(1, n);
}

// Registers each program three times, with three iterations each. The pointer &p stays valid
// because p refers to an element of the static array, not to a copy.
int Register() {
  for (const auto& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("engine/") + p.name).c_str(), BM_Engine, &p)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("python3/") + p.name).c_str(), BM_Other, &p, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("lua5.4/") + p.name).c_str(), BM_Other, &p, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  }
  return 0;
}
// The initialiser runs Register before main starts, so the benchmarks are known by the time
// RunSpecifiedBenchmarks looks for them.
const int kRegistered = Register();

}  // namespace

int main(int argc, char** argv) {
  (void)kRegistered;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-14s %10s %10s %10s %12s %12s\n", "program", "engine ms", "python ms", "lua ms", "python/ours", "lua/ours");
  for (const auto& p : kPrograms) {
    // Asking count first keeps the lookup from adding empty entries to the maps.
    double o = gOurs.count(p.name) ? gOurs[p.name] : 0, y = gPython.count(p.name) ? gPython[p.name] : 0,
           l = gLua.count(p.name) ? gLua[p.name] : 0;
    // Times are stored in seconds and printed in milliseconds. With ours at 0.050 and Python at
    // 0.120, the row shows 50.0, 120.0 and a ratio of 2.40; without a time of ours the ratio is
    // printed as 0.
    std::printf("%-14s %10.1f %10.1f %10.1f %12.2f %12.2f\n", p.name, o * 1000, y * 1000, l * 1000, o > 0 ? y / o : 0,
                o > 0 ? l / o : 0);
  }
  return 0;
}
