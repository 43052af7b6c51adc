// The four C entry points of the project server library. An exchange block
// is a 4-byte little-endian length followed by the message; a block that the
// library returns is freed by the caller with DLLFreeMessage.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define XQV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Until the message dispatcher is in place every request gets an empty
// response block, which the caller reads as "no answer".
void* MakeBlock(const void* aData, std::uint32_t aSize) {
  auto* block = static_cast<unsigned char*>(std::malloc(4 + aSize));
  if (!block) return nullptr;
  block[0] = static_cast<unsigned char>(aSize & 0xFF);
  block[1] = static_cast<unsigned char>((aSize >> 8) & 0xFF);
  block[2] = static_cast<unsigned char>((aSize >> 16) & 0xFF);
  block[3] = static_cast<unsigned char>((aSize >> 24) & 0xFF);
  if (aSize) std::memcpy(block + 4, aData, aSize);
  return block;
}
}  // namespace

XQV_EXPORT void* DLLProcessMessage(const void* aRequest) {
  (void)aRequest;
  return MakeBlock(nullptr, 0);
}

XQV_EXPORT int DLLRegisterEventHandler(void* aHandler) {
  (void)aHandler;
  return 0;
}

XQV_EXPORT int DLLUnRegisterEventHandler(void* aHandler) {
  (void)aHandler;
  return 0;
}

XQV_EXPORT void DLLFreeMessage(void* aBlock) { std::free(aBlock); }
