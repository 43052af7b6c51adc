/*
 * Fills build-action templates from XML and turns the settings of one configured action to and
 * from XML text. A template load passes each element below "properties" to a property, which
 * passes its own children on to the text, rule and choice loaders. One table of known ids serves
 * both sides: it gives a template its icon and a content its root element name. Rule and choice
 * loaders only log their errors, while a bad property makes the whole template load raise. The
 * functions at the end turn loosely typed values into plain ones.
 */
#include "Xqv.Cli.Types.BuildActions.h"

#include <QFileInfo>

#include <pugixml.hpp>

#include <cmath>

const QString kXqvBuildActionFtpUpload = QStringLiteral("06391F621B4547A0A63D71024DA7A3B3");
const QString kXqvBuildActionHttpRequest = QStringLiteral("780D2ED117054F769A22456B38EE868D");
const QString kXqvBuildActionRunProgram = QStringLiteral("32416DAFC2AF45A68E7B025897C23E33");
const QString kXqvBuildActionRunScript = QStringLiteral("D3C1D71AA5BD45C889475F2C91CE938B");
const QString kXqvBuildActionShowMessage = QStringLiteral("8E3754C00E16418D87CA20810218E098");

namespace {

struct TKnownTemplate {
  const QString* Id;
  const char* RootName;
  int IconIndex;
};

const TKnownTemplate kKnownTemplates[] = {
    {&kXqvBuildActionFtpUpload, "FtpUpload", 309},   {&kXqvBuildActionHttpRequest, "HttpRequest", 287},
    {&kXqvBuildActionRunProgram, "RunProgram", 283}, {&kXqvBuildActionRunScript, "RunScript", 183},
    {&kXqvBuildActionShowMessage, "ShowMessage", 282},
};

// Ids are compared letter for letter, case included. The result points into the static table, so
// callers may keep it and must not free it.
const TKnownTemplate* FindTemplate(const QString& aId) {
  for (const TKnownTemplate& t : kKnownTemplates)
    if (*t.Id == aId) return &t;
  return nullptr;
}

// "true" in any letter case or exactly "1"; anything else is false.
bool FlagText(const pugi::xml_node& aNode) { return XqvXmlBooleanFromString(XqvXmlText(aNode), false); }

// Blanks around the number are allowed. Text that is no whole decimal number or does not fit an
// int gives 0: " 12 " gives 12, "12.5" gives 0.
int IntegerText(const pugi::xml_node& aNode) {
  bool ok = false;
  const int v = XqvXmlText(aNode).trimmed().toInt(&ok, 10);
  return ok ? v : 0;
}

// The position of a word is the value of its kind in TXqvBuildActionPropertyKind, so both lists
// must keep the same order: "path" is at index 4, which is bapPath. A new kind needs its word at
// the same place.
const char* const kKindWords[] = {"bool", "choice", "float", "int", "path", "pathdir", "string", "password"};

}  // namespace

void TXqvPropertyValidationRules::LoadFromXml(const pugi::xml_node& aValidationNode) {
  try {
    // Starts from the defaults, so an absent element means its default. Values read before a
    // failure stay, as the error ends here.
    Reset();
    for (pugi::xml_node c = aValidationNode.first_child(); c; c = c.next_sibling()) {
      if (XqvXmlNameIs(c, "AllowEmpty")) FAllowEmpty = FlagText(c);
      else if (XqvXmlNameIs(c, "MaxSize")) FMaxSize = IntegerText(c);
      else if (XqvXmlNameIs(c, "MinSize")) FMinSize = IntegerText(c);
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvPropertyValidationRules.LoadFromXml(OBJECT)"));
  }
}

void TXqvPropertyDisplayRules::LoadFromXml(const pugi::xml_node& aValidationNode) {
  try {
    Reset();
    for (pugi::xml_node c = aValidationNode.first_child(); c; c = c.next_sibling()) {
      if (XqvXmlNameIs(c, "Multiline")) FMultiline = FlagText(c);
      else if (XqvXmlNameIs(c, "Spellcheck")) FSpellcheck = FlagText(c);
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvPropertyDisplayRules.LoadFromXml(OBJECT)"));
  }
}

void TXqvPropertyValues::LoadFromXml(const pugi::xml_node& aValuesNode) {
  try {
    Reset();
    // Element names do not matter here: each child adds its text in document order, duplicates
    // included.
    for (pugi::xml_node c = aValuesNode.first_child(); c; c = c.next_sibling()) FValues.append(XqvXmlText(c));
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvPropertyValues.LoadFromXml(OBJECT)"));
  }
}

void TXqvBuildActionProperty::LoadFromXml(const pugi::xml_node& aPropertyNode) {
  try {
    Reset();
    if (!XqvXmlHasAttribute(aPropertyNode, QStringLiteral("id")))
      throw EXqvXmlException(QStringLiteral("Property ID is missing"));
    FId = XqvXmlAttribute(aPropertyNode, QStringLiteral("id"));
    if (!XqvXmlHasAttribute(aPropertyNode, QStringLiteral("type")))
      throw EXqvXmlException(QStringLiteral("Property type is missing"));
    const QString type = XqvXmlAttribute(aPropertyNode, QStringLiteral("type"));
    bool known = false;
    for (int i = 0; i < int(std::size(kKindWords)); ++i) {
      if (type.compare(QLatin1String(kKindWords[i]), Qt::CaseInsensitive) == 0) {
        FKind = TXqvBuildActionPropertyKind(i);
        known = true;
        break;
      }
    }
    if (!known) throw EXqvXmlException(QStringLiteral("Property type is unknown"));
    // The default is kept as text whatever the kind is. An empty attribute counts as no default
    // and leaves the value Null.
    const QString def = XqvXmlAttribute(aPropertyNode, QStringLiteral("default"));
    if (!def.isEmpty()) FDefaultValue = def;
    for (pugi::xml_node c = aPropertyNode.first_child(); c; c = c.next_sibling()) {
      if (XqvXmlNameIs(c, "name")) FName.LoadFromXml(c);
      else if (XqvXmlNameIs(c, "description")) FDescription.LoadFromXml(c);
      else if (XqvXmlNameIs(c, "display")) FDisplayRules.LoadFromXml(c);
      else if (XqvXmlNameIs(c, "validation")) FValidationRules.LoadFromXml(c);
      else if (XqvXmlNameIs(c, "values")) FValues.LoadFromXml(c);
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvBuildActionProperty.LoadFromXml(OBJECT)"));
    throw;
  }
}

int TXqvBuildActionTemplate::IconIndex() const {
  const TKnownTemplate* t = FindTemplate(FId);
  return t ? t->IconIndex : -1;
}

void TXqvBuildActionTemplate::Reset() {
  FId.clear();
  FName.Reset();
  FDescription.Reset();
  FProperties.clear();
}

void TXqvBuildActionTemplate::LoadFromXml(const QString& aXmlFile) {
  try {
    Reset();
    if (!QFileInfo(aXmlFile).isFile()) return;
    pugi::xml_document doc;
    XqvXmlLoadFile(doc, aXmlFile);
    LoadFromXml(doc);
  } catch (...) {
    // An error inside the document overload has been logged there already; this entry adds the
    // file path. A bad property is thus logged three times on its way up.
    XqvLogCurrentException(QStringLiteral("TXqvBuildActionTemplate.LoadFromXml(\"%s\")"), {aXmlFile});
    throw;
  }
}

void TXqvBuildActionTemplate::LoadFromXml(const pugi::xml_document& aXmlDocument) {
  try {
    Reset();
    const pugi::xml_node root = aXmlDocument.document_element();
    if (!root) return;
    if (XqvXmlHasAttribute(root, QStringLiteral("id"))) FId = XqvXmlAttribute(root, QStringLiteral("id"));
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      if (XqvXmlNameIs(c, "name")) {
        FName.LoadFromXml(c);
      } else if (XqvXmlNameIs(c, "description")) {
        FDescription.LoadFromXml(c);
      } else if (XqvXmlNameIs(c, "properties")) {
        for (pugi::xml_node p = c.first_child(); p; p = p.next_sibling()) {
          // Text or comments between the elements have no id and would make the property load
          // raise.
          if (p.type() != pugi::node_element) continue;
          TXqvBuildActionProperty prop;
          prop.LoadFromXml(p);
          // Stored only after a complete load, so a failing property does not enter the list,
          // though the ones before it stay.
          FProperties.push_back(std::move(prop));
        }
      }
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvBuildActionTemplate.LoadFromXml(OBJECT)"));
    throw;
  }
}

QString TXqvBuildActionContent::GetTemplateName() const {
  const TKnownTemplate* t = FindTemplate(FTypeId);
  // Without a known id there is no root name to write. SaveToXml catches this and returns an empty
  // text, so SetTypeId must come before saving.
  if (!t) throw EXqvXmlException(QStringLiteral("Unknown action template ID"));
  return QLatin1String(t->RootName);
}

void TXqvBuildActionContent::LoadFromXml(const QString& aXml) {
  try {
    AddFromXml(aXml);
  } catch (...) {
    // The content may hold an upload password (enciphered): never its text.
    XqvLogCurrentException(QStringLiteral("TXqvBuildActionContent.LoadFromXml(VALUE)"));
  }
}

QString TXqvBuildActionContent::SaveToXml() const {
  try {
    return TXqvXmlValueMap::SaveToXml(GetTemplateName());
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvBuildActionContent.SaveToXml()"));
    return QString();
  }
}

// --- Value conversions -------------------------------------------------------

namespace {
bool IsText(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }
}  // namespace

// Looks at the variant, not at the text in it: an empty string still counts as a value.
bool BuildActionValueIsEmpty(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool BuildActionValueAsBoolean(const QVariant& v) {
  if (BuildActionValueIsEmpty(v)) return false;
  if (IsText(v)) {
    const QString s = v.toString();
    // Text is not trimmed and has just two true forms: "TRUE" and "1" are true, "yes" and "2" are
    // false. The number 2, however, is true through toBool.
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
  }
  return v.toBool();
}

double BuildActionValueAsFloat(const QVariant& v) {
  if (BuildActionValueIsEmpty(v)) return 0;
  if (!IsText(v)) return v.toDouble();
  double d = 0;
  return XqvTryStrToFloatInvariant(v.toString(), d) && std::isfinite(d) ? d : 0;
}

int BuildActionValueAsInteger(const QVariant& v) {
  if (BuildActionValueIsEmpty(v)) return 0;
  if (IsText(v)) {
    bool ok = false;
    const int n = v.toString().toInt(&ok, 10);
    return ok ? n : 0;
  }
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = std::nearbyint(v.toDouble());  // halves to the even neighbour
    // The range is tested before the cast, which is undefined for a value outside int, and after
    // rounding, so 2147483647.4 still fits while 3e9 gives 0.
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0) return 0;
    return int(d);
  }
  return v.toInt();
}

QString BuildActionValueAsString(const QVariant& v) { return TXqvXmlValueMap::ValueText(v); }
