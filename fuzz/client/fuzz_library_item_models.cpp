// Reads arbitrary bytes as a pasted list of library items: every input must
// load or be refused with an exception, never crash; what loads must write
// again, and what is written must read back into as many models. Each text is
// also given to the single models and the packed bar-code reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

bool Setup() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  RegisterServiceUtils(c);
  XqvRegisterLibraryItemModels(c);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static const bool ready = Setup();
  (void)ready;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));

  for (const char* kind : {"barcode", "equation", "image_map", "movie", "variable"}) {
    const auto m = XqvCreateLibraryItemModelByKind(QString::fromLatin1(kind));
    m->LoadFromXml(text);
    m->SaveToXml();
    m->SaveToXml(xsmItemWrapper);
  }
  const auto barcode = std::dynamic_pointer_cast<IXqvCliModelLibItemBarcode>(XqvCreateLibraryItemModelByKindDb(10));
  barcode->LoadFromLegacyBarcodeData(text);
  barcode->SaveToXml();

  TXqvCliModelLibraryItemList list;
  try {
    XqvLoadLibraryItemModelsFromXml(text, &list);
  } catch (const Exception&) {
    if (!list.isEmpty()) std::abort();
    return 0;
  }
  const QString written = XqvSaveLibraryItemModelsToXml(&list);
  TXqvCliModelLibraryItemList back;
  XqvLoadLibraryItemModelsFromXml(written, &back);  // raises (and so fails) if the writer made bad XML
  if (back.size() != list.size()) std::abort();
  return 0;
}
