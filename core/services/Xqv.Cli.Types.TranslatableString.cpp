/*
 * Holds a text in English with optional German, Spanish and French versions, picks the one for the
 * active language and moves them to and from XML. The active language comes from one provider
 * function shared by the whole process and guarded by a lock. Loading and saving log their errors
 * without raising, so a bad text does not stop the load of the object around it.
 */
#include "Xqv.Cli.Types.TranslatableString.h"

#include <pugixml.hpp>

#include <mutex>

#include "Xqv.Services.Xml.h"

namespace {
std::mutex gLangLock;
// Built on first use, so a provider can be set even while other static objects are being
// constructed.
TXqvActiveLangIdProvider& LangProvider() {
  static TXqvActiveLangIdProvider p;
  return p;
}
}  // namespace

void XqvSetActiveLangIdProvider(TXqvActiveLangIdProvider aProvider) {
  std::lock_guard<std::mutex> g(gLangLock);
  LangProvider() = std::move(aProvider);
}

int XqvGetActiveLangId(int aDefaultLangId) {
  TXqvActiveLangIdProvider p;
  {
    std::lock_guard<std::mutex> g(gLangLock);
    // Copied under the lock but called after its release: a provider that sets another provider
    // would otherwise deadlock on this non-recursive mutex.
    p = LangProvider();
  }
  return p ? p(aDefaultLangId) : aDefaultLangId;
}

void TXqvTranslatableString::Reset() {
  FEnglish.clear();
  FFrench.reset();
  FGerman.reset();
  FSpanish.reset();
}

QString TXqvTranslatableString::GetLocalizedText() const {
  // Without a provider the 9 comes straight back and leads to the default branch, English.
  switch (XqvGetActiveLangId(9)) {
    case 7: return GetGermanOrDefault();
    case 10: return GetSpanishOrDefault();
    case 12: return GetFrenchOrDefault();
    default: return FEnglish;
  }
}

void TXqvTranslatableString::LoadFromXml(const pugi::xml_node& aParentNode,
                                         TXqvTransatableStringXmlLoadingMode aLoadingMode,
                                         const QString& anAttributePrefix) {
  try {
    Reset();
    if (!aParentNode) return;
    if (aLoadingMode == tslmChildrenNodes) {
      for (pugi::xml_node c = aParentNode.first_child(); c; c = c.next_sibling()) {
        if (XqvXmlNameIs(c, "en")) FEnglish = XqvXmlText(c);
        else if (XqvXmlNameIs(c, "de")) FGerman = XqvXmlText(c);
        else if (XqvXmlNameIs(c, "es")) FSpanish = XqvXmlText(c);
        else if (XqvXmlNameIs(c, "fr")) FFrench = XqvXmlText(c);
      }
    } else if (aLoadingMode == tslmAttributes) {
      auto attr = [&](const char* aSuffix) -> std::optional<QString> {
        const QString name = anAttributePrefix + QLatin1String(aSuffix);
        // An absent attribute leaves the translation unset, while a present but empty one sets it
        // to an empty text. With the prefix "title" the English name is "title_en".
        if (!XqvXmlHasAttribute(aParentNode, name)) return std::nullopt;
        return XqvXmlAttribute(aParentNode, name);
      };
      if (auto v = attr("_en")) FEnglish = *v;
      if (auto v = attr("_de")) FGerman = *v;
      if (auto v = attr("_es")) FSpanish = *v;
      if (auto v = attr("_fr")) FFrench = *v;
    } else {
      throw EXqvXmlException(QStringLiteral("Unknown loading mode for translatable strings"));
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvTranslatableString.LoadFromXml(OBJECT)"));
  }
}

void TXqvTranslatableString::SaveToXml(const pugi::xml_node& aParentNode) const {
  try {
    if (!aParentNode) return;
    pugi::xml_node parent = aParentNode;
    // Old children go first, so saving twice into the same node does not double the texts.
    parent.remove_children();
    XqvXmlSetText(parent.append_child("en"), FEnglish);
    if (FGerman) XqvXmlSetText(parent.append_child("de"), *FGerman);
    if (FSpanish) XqvXmlSetText(parent.append_child("es"), *FSpanish);
    if (FFrench) XqvXmlSetText(parent.append_child("fr"), *FFrench);
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvTranslatableString.SaveToXml(OBJECT)"));
  }
}
