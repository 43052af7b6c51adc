// Reads arbitrary bytes as a compiled help file and decompiles them into a
// sink held in memory: every input decompiles or ends with a damage
// exception, never a crash; every file made has a plain name of the forms
// the decompiler writes; and the heap never grows by more than a fixed
// multiple of the input's size (the decompiler's allowance for what it
// unpacks, with room for the copies and the written text), whatever sizes
// and counts the bytes claim.
#include <sanitizer/allocator_interface.h>

#include <QRegularExpression>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Xqv.Hlp.Bytes.h"
#include "Xqv.Hlp.Sources.h"

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void OnMalloc(const volatile void*, size_t aSize) {
  const int64_t live = gLive.fetch_add(int64_t(aSize)) + int64_t(aSize);
  int64_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
}
void OnFree(const volatile void* aPointer) {
  gLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(aPointer))));
}

class TCheckedSink : public IXqvHlpSink {
 public:
  void Put(const QString& aName, const QByteArray& aData) override {
    static const QRegularExpression kNames(
        QStringLiteral("^(fuzz\\.(rtf|hpj)|bm[0-9]+\\.(bmp|wmf)|embedded[0-9]+\\.(bmp|wmf))$"));
    if (!XqvHlpIsPlainName(aName) || !kNames.match(aName).hasMatch()) {
      std::fprintf(stderr, "unexpected file name \"%s\"\n", qPrintable(aName));
      std::abort();
    }
    Bytes += aData.size();
  }
  qint64 Bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const int64_t before = gLive.load();
  gPeak.store(before);
  TCheckedSink sink;
  try {
    XqvHlpDecompile(bytes, QStringLiteral("fuzz"), sink);
  } catch (const EXqvHlpDamagedException&) {
  }
  // What may be unpacked, twice over for copies and the text written from
  // it, doubled again for the slack of growing buffers.
  const int64_t bound = 4 * (TXqvHlpAllowance::kFactor * int64_t(aSize) + TXqvHlpAllowance::kFloor) + (1 << 20);
  if (gPeak.load() - before > bound) {
    std::fprintf(stderr, "the heap grew by %lld bytes for an input of %zu\n",
                 static_cast<long long>(gPeak.load() - before), aSize);
    std::abort();
  }
  return 0;
}
