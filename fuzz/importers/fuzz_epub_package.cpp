// Reads arbitrary bytes as the three documents of an ePub book the importer
// parses itself (they come from the book): the container, the package
// document and the NCX map. Every input reads or is refused, never crashes;
// the map read is a proper depth-first list (it starts at level 0 and never
// goes more than one level deeper at a time).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "u_Cli_ImporterEpub.Package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  (void)XqvEPubReadContainer(bytes);
  TEPubManifest manifest;
  bool malformed = false;
  if (XqvEPubReadPackage(bytes, manifest, malformed) && malformed) std::abort();
  for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
    if (it.key() != it->sId) std::abort();
  TEPubTOC toc;
  if (XqvEPubReadNcx(bytes, toc)) {
    int previous = -1;
    for (const TEPubTOCItem& e : toc) {
      if (e.Level < 0 || e.Level > kEPubMaxTocDepth || e.Level > previous + 1) std::abort();
      previous = e.Level;
    }
  }
  return 0;
}
