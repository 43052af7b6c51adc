#pragma once
// A short user-visible text in English and, optionally, French, German and
// Spanish, as the program's XML definition files carry it: an element with
// the children "en", "de", "es" and "fr" (or attributes with the suffixes
// "_en", "_de", "_es", "_fr").
#include <QString>

#include <functional>
#include <optional>

namespace pugi {
class xml_node;
}

enum TXqvTransatableStringXmlLoadingMode { tslmChildrenNodes = 0, tslmAttributes = 1 };

// The primary language id of the active UI language (7 German, 9 English,
// 10 Spanish, 12 French, ...); the localization service installs the
// provider. Without one the default is answered.
using TXqvActiveLangIdProvider = std::function<int(int aDefaultLangId)>;
void XqvSetActiveLangIdProvider(TXqvActiveLangIdProvider aProvider);
int XqvGetActiveLangId(int aDefaultLangId);

class TXqvTranslatableString {
 public:
  const QString& English() const { return FEnglish; }
  void SetEnglish(const QString& aValue) { FEnglish = aValue; }
  // The variant when it has a value (also an empty one), else English.
  QString GetFrenchOrDefault() const { return FFrench.value_or(FEnglish); }
  QString GetGermanOrDefault() const { return FGerman.value_or(FEnglish); }
  QString GetSpanishOrDefault() const { return FSpanish.value_or(FEnglish); }
  void SetFrench(const QString& aValue) { FFrench = aValue; }
  void SetGerman(const QString& aValue) { FGerman = aValue; }
  void SetSpanish(const QString& aValue) { FSpanish = aValue; }
  bool HasFrench() const { return FFrench.has_value(); }
  bool HasGerman() const { return FGerman.has_value(); }
  bool HasSpanish() const { return FSpanish.has_value(); }

  void Reset();
  // The text in the active UI language.
  QString GetLocalizedText() const;
  operator QString() const { return GetLocalizedText(); }

  // Never raise: a failure is logged and the record keeps what was read.
  // A null node leaves the record reset.
  void LoadFromXml(const pugi::xml_node& aParentNode,
                   TXqvTransatableStringXmlLoadingMode aLoadingMode = tslmChildrenNodes,
                   const QString& anAttributePrefix = QString());
  // Replaces the element's children by "en" (always) and "de", "es", "fr"
  // for the variants that have values.
  void SaveToXml(const pugi::xml_node& aParentNode) const;

  bool operator==(const TXqvTranslatableString&) const = default;

 private:
  QString FEnglish;
  std::optional<QString> FFrench;
  std::optional<QString> FGerman;
  std::optional<QString> FSpanish;
};
