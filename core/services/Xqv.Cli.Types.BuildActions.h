#pragma once
// Build-action templates (the XML definition of what an action of one kind
// is configured with: typed properties with defaults, display and
// validation rules and choices) and build-action contents (the settings of
// one configured action, a map from property id to value stored in the
// project as a small XML text).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Services.Xml.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

enum TXqvBuildActionPropertyKind {
  bapBoolean, bapChoice, bapFloat, bapInteger, bapPath, bapPathDirectory, bapString, bapPassword
};

struct TXqvPropertyValidationRules {
  bool AllowEmpty() const { return FAllowEmpty; }
  void SetAllowEmpty(bool v) { FAllowEmpty = v; }
  int MaxSize() const { return FMaxSize; }
  void SetMaxSize(int v) { FMaxSize = v; }
  int MinSize() const { return FMinSize; }
  void SetMinSize(int v) { FMinSize = v; }
  void Reset() { *this = TXqvPropertyValidationRules(); }
  // Never raises; a failure is logged.
  void LoadFromXml(const pugi::xml_node& aValidationNode);

  bool FAllowEmpty = true;
  int FMaxSize = 0;
  int FMinSize = 0;
};

struct TXqvPropertyDisplayRules {
  bool Multiline() const { return FMultiline; }
  void SetMultiline(bool v) { FMultiline = v; }
  bool Spellcheck() const { return FSpellcheck; }
  void SetSpellcheck(bool v) { FSpellcheck = v; }
  void Reset() { *this = TXqvPropertyDisplayRules(); }
  void LoadFromXml(const pugi::xml_node& aValidationNode);

  bool FMultiline = false;
  bool FSpellcheck = true;
};

struct TXqvPropertyValues {
  const QStringList& Values() const { return FValues; }
  void SetValues(const QStringList& v) { FValues = v; }
  void Reset() { FValues.clear(); }
  void LoadFromXml(const pugi::xml_node& aValuesNode);

  QStringList FValues;
};

struct TXqvBuildActionProperty {
  const QVariant& DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const QVariant& v) { FDefaultValue = v; }
  const TXqvTranslatableString& Description() const { return FDescription; }
  void SetDescription(const TXqvTranslatableString& v) { FDescription = v; }
  const TXqvPropertyDisplayRules& DisplayRules() const { return FDisplayRules; }
  const QString& Id() const { return FId; }
  void SetId(const QString& v) { FId = v; }
  TXqvBuildActionPropertyKind Kind() const { return FKind; }
  void SetKind(TXqvBuildActionPropertyKind v) { FKind = v; }
  const TXqvTranslatableString& Name() const { return FName; }
  void SetName(const TXqvTranslatableString& v) { FName = v; }
  const TXqvPropertyValidationRules& ValidationRules() const { return FValidationRules; }
  const TXqvPropertyValues& Values() const { return FValues; }

  void Reset() { *this = TXqvBuildActionProperty(); }
  // Raises (after logging) for a missing id or type and an unknown type.
  void LoadFromXml(const pugi::xml_node& aPropertyNode);

  QVariant FDefaultValue;  // Null: no default
  TXqvTranslatableString FDescription;
  TXqvPropertyDisplayRules FDisplayRules;
  QString FId;
  TXqvBuildActionPropertyKind FKind = bapString;
  TXqvTranslatableString FName;
  TXqvPropertyValidationRules FValidationRules;
  TXqvPropertyValues FValues;
};

class TXqvBuildActionTemplate {
 public:
  const QString& Id() const { return FId; }
  void SetId(const QString& v) { FId = v; }
  const TXqvTranslatableString& Name() const { return FName; }
  void SetName(const TXqvTranslatableString& v) { FName = v; }
  const TXqvTranslatableString& Description() const { return FDescription; }
  void SetDescription(const TXqvTranslatableString& v) { FDescription = v; }
  const std::vector<TXqvBuildActionProperty>& Properties() const { return FProperties; }
  std::vector<TXqvBuildActionProperty>& Properties() { return FProperties; }
  // The icon of a known template id in the main image list; -1 otherwise.
  int IconIndex() const;

  void Reset();
  // A missing file leaves the template reset; an unreadable file or an
  // invalid property raises (after logging).
  void LoadFromXml(const QString& aXmlFile);
  void LoadFromXml(const pugi::xml_document& aXmlDocument);

 private:
  QString FId;
  TXqvTranslatableString FName;
  TXqvTranslatableString FDescription;
  std::vector<TXqvBuildActionProperty> FProperties;
};

// The ids of the build-action templates that the program knows.
extern const QString kXqvBuildActionFtpUpload;
extern const QString kXqvBuildActionHttpRequest;
extern const QString kXqvBuildActionRunProgram;
extern const QString kXqvBuildActionRunScript;
extern const QString kXqvBuildActionShowMessage;

// One value per property id (GetValue, SetValue of the map).
class TXqvBuildActionContent : public TXqvXmlValueMap {
 public:
  const QString& TypeId() const { return FTypeId; }
  void SetTypeId(const QString& v) { FTypeId = v; }
  // Adds the values of a content XML text (as texts); never raises, a
  // malformed text is logged and the values added before it stay.
  void LoadFromXml(const QString& aXml);
  // The content as XML text; empty text (after logging) for an unknown
  // TypeId or an XML failure.
  QString SaveToXml() const;

 private:
  QString GetTemplateName() const;
  QString FTypeId;
};

// Value conversions of the action editor (empty = Null or unassigned).
bool BuildActionValueIsEmpty(const QVariant& v);
bool BuildActionValueAsBoolean(const QVariant& v);
double BuildActionValueAsFloat(const QVariant& v);
int BuildActionValueAsInteger(const QVariant& v);
QString BuildActionValueAsString(const QVariant& v);
