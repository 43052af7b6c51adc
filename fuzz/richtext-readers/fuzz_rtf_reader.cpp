// Arbitrary bytes as RTF.
#include "FuzzReaderCommon.h"

// Runs once, before the first input is read.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzReaderInit(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  // No byte selects options, so an ordinary RTF file serves as a seed unchanged.
  FuzzRead(TRVReaderFormat::rvrfRTF, QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
  return 0;
}
