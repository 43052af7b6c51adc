// Compiles arbitrary text (with the HTML filter on when the first byte is
// odd) and runs what compiles, with small limits and a step budget: every
// input must end in messages, never in a crash.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "Xqv.Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  TXqvScriptEngine engine;
  engine.SetUseHtmlFilter(data[0] & 1);
  engine.Limits().maxRecursionDepth = 64;
  engine.Limits().maxArrayLength = 100000;
  engine.Limits().maxStringLength = 1000000;
  engine.Limits().maxObjects = 20000;
  QString src = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, (qsizetype)size - 1);
  auto prog = engine.Compile(src);
  if (prog->HasErrors()) return 0;
  int polls = 0;
  auto ex = prog->BeginExecution([](const QString&) {}, [&polls] { return ++polls > 20; });
  ex->RunMain();
  return 0;
}
