#include "Xqv.Cli.Types.Ai.h"

namespace {

bool SameAsciiIgnoringCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode();
    char16_t y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TXqvAIToolParameter::TXqvAIToolParameter(const QString& AName, const QString& ADataType,
                                         const QString& AItemDataType, bool AHasDefault)
    : FName(AName), FDataType(ADataType), FItemDataType(AItemDataType), FHasDefault(AHasDefault) {}

TXqvAiToolFunction::TXqvAiToolFunction(const QString& AName) : FName(AName) {}

TXqvAIToolParameter* TXqvAiToolFunction::AddParameter(const QString& AName, const QString& AType,
                                                      const QString& AItemType, bool AHasDefault) {
  FParameters.push_back(std::make_unique<TXqvAIToolParameter>(AName, AType, AItemType, AHasDefault));
  return FParameters.back().get();
}

TXqvAIToolParameter* TXqvAiToolFunction::FindParameter(const QString& AName) const {
  for (const auto& p : FParameters)
    if (SameAsciiIgnoringCase(p->Name(), AName)) return p.get();
  return nullptr;
}
