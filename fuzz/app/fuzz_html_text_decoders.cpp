// The utility service's decoders of outside text (HTML, URL, host names,
// Base64) take any input without a crash, and the encodings they undo come
// back exactly. Where the single scan of plain markup reads a text, it reads
// what the HTML5 parser reads.
#include <QString>

#include <cstdlib>

#include "Xqv.Cli.Services.HtmlText.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"

namespace {
std::shared_ptr<IXqvCliServiceUtils> gUtils;

void Check(bool aCondition) {
  if (!aCondition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static xqv::di::Container container;
  RegisterServiceUtils(container);
  gUtils = container.Resolve<IXqvCliServiceUtils>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  IXqvCliServiceUtils& u = *gUtils;
  (void)u.HTMLToText(text);
  if (const std::optional<QString> scanned = XqvHtmlToTextOfPlainMarkup(text))
    Check(*scanned == XqvHtmlToTextByParser(text));
  (void)u.HTMLDecode(text);
  (void)u.UrlDecode(text);
  (void)u.RecursiveUrlDecode(text);
  (void)u.IdnDecode(text);
  (void)u.Base64Decode(text);

  // Text read from UTF-8 survives Base64 and Punycode unchanged.
  Check(u.Base64Decode(u.Base64Encode(text)) == text);
  if (const std::optional<QString> puny = XqvPunycodeEncode(text)) Check(XqvPunycodeDecode(*puny) == text);
  return 0;
}
