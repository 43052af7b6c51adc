// Runs arbitrary text through a script host with the whole registered API
// (XqvSystem's lists, streams and pictures), with the HTML filter on when the
// first byte is odd and a cancellation that ends any loop: every input must
// end in messages, never in a crash.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Script.h"
#include "Xqv.Services.CancellationToken.h"

namespace {
class TCountingToken : public IXqvServiceCancellationToken {
 public:
  void Cancel() override {}
  bool IsCanceled() const override { return ++FPolls > 20; }
  void RaiseIfCanceled(bool) override {}
  void Reset() override { FPolls = 0; }

 private:
  mutable int FPolls = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  xqv::di::Container c;
  auto host = std::make_shared<TXqvCliServiceScripter_DWS>();
  host->Inject(c);
  host->RegisterAll();
  host->Engine().Limits().maxRecursionDepth = 64;
  host->Engine().Limits().maxArrayLength = 100000;
  host->Engine().Limits().maxStringLength = 1000000;
  host->Engine().Limits().maxObjects = 20000;
  host->SetCancellationToken(std::make_shared<TCountingToken>());
  host->SetUseHtmlFilter(data[0] & 1);
  host->OnPrint().Add([](const QString&) {});
  host->LoadFromString(QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, (qsizetype)size - 1), QString());
  if (!host->CompileScript(true)) return 0;
  host->RunScript(true);
  return 0;
}
