#include "Xqv.Services.Xml.h"

#include <QFile>
#include <QSaveFile>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Types.Rtti.h"
#include "Xqv.XmlDepth.h"

// --- Loading and saving ------------------------------------------------------

namespace {

QString ParseErrorText(const pugi::xml_parse_result& aResult) {
  return QStringLiteral("Malformed XML: %1 (at offset %2)")
      .arg(QString::fromUtf8(aResult.description()))
      .arg(qint64(aResult.offset));
}

void CheckParsed(pugi::xml_document& aDocument, const pugi::xml_parse_result& aResult) {
  if (!aResult) {
    aDocument.reset();
    throw EXqvXmlException(ParseErrorText(aResult));
  }
  for (pugi::xml_node n = aDocument.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      aDocument.reset();
      throw EXqvXmlException(QStringLiteral("XML with a document type declaration (DTD) is not accepted"));
    }
  }
  if (XqvXmlMaxDepth(aDocument) > kXqvXmlMaxDepth) {
    aDocument.reset();
    throw EXqvXmlException(QStringLiteral("XML nesting deeper than %1 levels is not accepted").arg(kXqvXmlMaxDepth));
  }
}

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_doctype;

class TByteWriter : public pugi::xml_writer {
 public:
  QByteArray Data;
  void write(const void* data, size_t size) override { Data.append(static_cast<const char*>(data), qsizetype(size)); }
};

bool IsNameStart(char16_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0xC0;
}
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7; }

QByteArray SaveBytes(const pugi::xml_document& aDocument) {
  // pugixml writes names as they are: refuse what would not read back.
  for (pugi::xml_node n = aDocument.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      if (!XqvXmlIsValidName(QString::fromUtf8(n.name())))
        throw EXqvXmlException(QStringLiteral("\"%1\" is not a valid XML element name").arg(QString::fromUtf8(n.name())));
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (!XqvXmlIsValidName(QString::fromUtf8(a.name())))
          throw EXqvXmlException(QStringLiteral("\"%1\" is not a valid XML attribute name").arg(QString::fromUtf8(a.name())));
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) n = n.parent();
    if (n) n = n.next_sibling();
  }
  TByteWriter w;
  aDocument.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
  return w.Data;
}

}  // namespace

void XqvXmlLoad(pugi::xml_document& aDocument, const QByteArray& aXml) {
  aDocument.reset();
  if (aXml.size() > kXqvXmlMaxBytes)
    throw EXqvXmlException(QStringLiteral("XML larger than %1 bytes is not accepted").arg(kXqvXmlMaxBytes));
  CheckParsed(aDocument, aDocument.load_buffer(aXml.constData(), size_t(aXml.size()), kParseOptions,
                                               pugi::encoding_auto));
}

void XqvXmlLoad(pugi::xml_document& aDocument, const QString& aXml) {
  aDocument.reset();
  const QByteArray utf8 = aXml.toUtf8();
  if (utf8.size() > kXqvXmlMaxBytes)
    throw EXqvXmlException(QStringLiteral("XML larger than %1 bytes is not accepted").arg(kXqvXmlMaxBytes));
  CheckParsed(aDocument, aDocument.load_buffer(utf8.constData(), size_t(utf8.size()), kParseOptions,
                                               pugi::encoding_utf8));
}

void XqvXmlLoadFile(pugi::xml_document& aDocument, const QString& aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFileName, f.errorString()));
  if (f.size() > kXqvXmlMaxBytes)
    throw EXqvXmlException(QStringLiteral("XML larger than %1 bytes is not accepted").arg(kXqvXmlMaxBytes));
  // Read what the file holds (one byte more shows a file that grew past the
  // limit): asking for the limit itself reserves that much for every file.
  const qint64 want = f.isSequential() || f.size() <= 0 ? kXqvXmlMaxBytes + 1 : f.size() + 1;
  XqvXmlLoad(aDocument, f.read(want));
}

void XqvXmlEnsureDeclaration(pugi::xml_document& aDocument) {
  if (aDocument.first_child().type() == pugi::node_declaration) return;
  pugi::xml_node decl = aDocument.prepend_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
}

QString XqvXmlSaveToString(const pugi::xml_document& aDocument) { return QString::fromUtf8(SaveBytes(aDocument)); }

void XqvXmlSaveFile(const pugi::xml_document& aDocument, const QString& aFileName) {
  const QByteArray data = SaveBytes(aDocument);
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(aFileName, f.errorString()));
}

QString XqvXmlName(const pugi::xml_node& aNode) { return QString::fromUtf8(aNode.name()); }

QString XqvXmlText(const pugi::xml_node& aNode) {
  if (aNode.type() == pugi::node_pcdata || aNode.type() == pugi::node_cdata) return QString::fromUtf8(aNode.value());
  QByteArray text;
  pugi::xml_node n = aNode.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text.append(n.value());
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != aNode && !n.next_sibling()) n = n.parent();
    if (!n || n == aNode) break;
    n = n.next_sibling();
  }
  return QString::fromUtf8(text);
}

QString XqvXmlCleanText(const QString& aText) {
  QString clean;
  clean.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const char16_t c = aText[i].unicode();
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < aText.size() && QChar::isLowSurrogate(aText[i + 1].unicode())) {
        clean += aText[i];
        clean += aText[++i];
      }
      continue;
    }
    if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    clean += aText[i];
  }
  return clean;
}

void XqvXmlSetText(pugi::xml_node aNode, const QString& aText) {
  aNode.remove_children();
  if (aText.isEmpty()) return;
  aNode.append_child(pugi::node_pcdata).set_value(XqvXmlCleanText(aText).toUtf8().constData());
}

bool XqvXmlNameIs(const pugi::xml_node& aNode, const char* aName) {
  return aNode.type() == pugi::node_element && qstricmp(aNode.name(), aName) == 0;
}

pugi::xml_node XqvXmlAppendElement(pugi::xml_node aParent, const QString& aName) {
  return aParent.append_child(aName.toUtf8().constData());
}

bool XqvXmlHasAttribute(const pugi::xml_node& aNode, const QString& aName) {
  return bool(aNode.attribute(aName.toUtf8().constData()));
}

QString XqvXmlAttribute(const pugi::xml_node& aNode, const QString& aName) {
  return QString::fromUtf8(aNode.attribute(aName.toUtf8().constData()).value());
}

bool XqvXmlIsValidName(const QString& aName) {
  if (aName.isEmpty() || !IsNameStart(aName[0].unicode())) return false;
  for (QChar c : aName)
    if (!IsNameChar(c.unicode())) return false;
  return true;
}

bool XqvXmlBooleanFromString(const QString& aStringValue, bool aDefaultValue) {
  if (aStringValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || aStringValue == QLatin1String("1"))
    return true;
  if (aStringValue.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || aStringValue == QLatin1String("0"))
    return false;
  return aDefaultValue;
}

void XqvLogCurrentException(const QString& aTitleFormat, const QVariantList& aArgs) {
  try {
    if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(aTitleFormat, aArgs);
  } catch (...) {
    // Logging never adds a failure of its own.
  }
}

// --- TXqvXmlValueMap ---------------------------------------------------------

int TXqvXmlValueMap::IndexOf(const QString& aKey) const { return FIndex.value(aKey.toLower(), -1); }

QVariant TXqvXmlValueMap::GetValue(const QString& aKey, const QVariant& aDefaultValue) const {
  const int i = IndexOf(aKey);
  return i < 0 ? aDefaultValue : FValues[i];
}

void TXqvXmlValueMap::SetValue(const QString& aKey, const QVariant& aValue) {
  const int i = IndexOf(aKey);
  if (i >= 0) {
    FValues[i] = aValue;
    return;
  }
  FIndex.insert(aKey.toLower(), int(FKeys.size()));
  FKeys.append(aKey);
  FValues.append(aValue);
}

void TXqvXmlValueMap::Clear() {
  FKeys.clear();
  FValues.clear();
  FIndex.clear();
}

QString TXqvXmlValueMap::ValueText(const QVariant& aValue) {
  if (!aValue.isValid() || aValue.isNull()) return QString();
  if (aValue.typeId() == QMetaType::Bool) return aValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return aValue.toString();
}

void TXqvXmlValueMap::AddFromXml(const QString& aXml) {
  // A value never saved (an empty column) holds no values; it is no error.
  if (aXml.trimmed().isEmpty()) return;
  pugi::xml_document doc;
  XqvXmlLoad(doc, aXml);
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) SetValue(XqvXmlName(c), XqvXmlText(c));
}

QString TXqvXmlValueMap::SaveToXml(const QString& aRootName) const {
  pugi::xml_document doc;
  XqvXmlEnsureDeclaration(doc);
  pugi::xml_node root = XqvXmlAppendElement(doc, aRootName);
  for (int i = 0; i < FKeys.size(); ++i) XqvXmlSetText(XqvXmlAppendElement(root, FKeys[i]), ValueText(FValues[i]));
  return XqvXmlSaveToString(doc);
}

// --- The service ---------------------------------------------------------------

namespace {

constexpr int kMaxObjectDepth = 64;

QString TrimControl(const QString& aText) {
  qsizetype b = 0, e = aText.size();
  while (b < e && aText[b].unicode() <= ' ') ++b;
  while (e > b && aText[e - 1].unicode() <= ' ') --e;
  return aText.mid(b, e - b);
}

QString FormatDays(double aDays, TXqvFloatFlavour aFlavour) {
  const QDateTime dt = XqvDaysToDateTime(aDays);
  const QString date = dt.date().toString(QStringLiteral("MM/dd/yyyy"));
  const QString time = dt.time().toString(QStringLiteral("HH:mm:ss"));
  switch (aFlavour) {
    case TXqvFloatFlavour::Date: return date;
    case TXqvFloatFlavour::Time: return time;
    default: return dt.time().msecsSinceStartOfDay() == 0 ? date : date + QLatin1Char(' ') + time;
  }
}

// The zero date-time value (0 days) when the text is not of the written form.
double ParseDays(const QString& aText, TXqvFloatFlavour aFlavour) {
  const QString t = aText.trimmed();
  auto parseTime = [](const QString& s, QTime& out) {
    out = QTime::fromString(s, QStringLiteral("H:m:s"));
    if (!out.isValid()) out = QTime::fromString(s, QStringLiteral("H:m"));
    return out.isValid();
  };
  QTime time(0, 0);
  if (aFlavour == TXqvFloatFlavour::Time) {
    if (!parseTime(t, time)) return 0;
    return time.msecsSinceStartOfDay() / 86400000.0;
  }
  const qsizetype blank = t.indexOf(QLatin1Char(' '));
  const QDate date = QDate::fromString(blank < 0 ? t : t.left(blank), QStringLiteral("M/d/yyyy"));
  if (!date.isValid()) return 0;
  if (blank >= 0 && !parseTime(t.mid(blank + 1).trimmed(), time)) return 0;
  return XqvDateTimeToDays(QDateTime(date, time));
}

[[noreturn]] void RangeError(const QString& aNumber, const char* aDescription) {
  throw EXqvXmlException(QStringLiteral("The value [%1] is outside the range for the type: \"%2\"")
                        .arg(aNumber, QLatin1String(aDescription)));
}

bool IsIgnoredKind(TXqvTypeKind k) {
  return k == TXqvTypeKind::Interface || k == TXqvTypeKind::ClassRef || k == TXqvTypeKind::Pointer ||
         k == TXqvTypeKind::Procedure || k == TXqvTypeKind::Method || k == TXqvTypeKind::Unknown;
}

int EnumIndex(const TXqvRttiType* aType, const QString& aName) {
  for (int i = 0; i < aType->EnumNames.size(); ++i)
    if (aType->EnumNames[i].compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

void TXqvServiceXml::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvServiceXml::Warn(const QString& aFormat, const QString& aName) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(aFormat, {aName});
}

bool TXqvServiceXml::BooleanFromXmlString(const QString& aStringValue, bool aDefaultValue) {
  return XqvXmlBooleanFromString(aStringValue, aDefaultValue);
}

QString TXqvServiceXml::BooleanToXmlString(bool aBooleanValue) {
  return aBooleanValue ? QStringLiteral("true") : QStringLiteral("false");
}

TColor TXqvServiceXml::ColorFromXmlString(const QString& aStringValue, TColor aDefaultValue) {
  if (aStringValue.size() != 7 || aStringValue[0] != QLatin1Char('#')) return aDefaultValue;
  int channels[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const QString pair = aStringValue.mid(1 + 2 * i, 2);
    for (QChar c : pair)
      if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x')) return aDefaultValue;
    channels[i] = pair.toInt(&ok, 16);
    if (!ok) return aDefaultValue;
  }
  return XqvRGB(channels[0], channels[1], channels[2]);
}

QString TXqvServiceXml::ColorToXmlString(TColor aColorValue) { return XqvColorToHex(aColorValue, true); }

bool TXqvServiceXml::GetAttributeAsBoolean(const pugi::xml_node& aNode, const QString& aAttributeName,
                                           bool aDefaultValue) {
  if (!XqvXmlHasAttribute(aNode, aAttributeName)) return aDefaultValue;
  return XqvXmlBooleanFromString(TrimControl(XqvXmlAttribute(aNode, aAttributeName)), aDefaultValue);
}

TColor TXqvServiceXml::GetAttributeAsColor(const pugi::xml_node& aNode, const QString& aAttributeName,
                                           TColor aDefaultValue) {
  if (!XqvXmlHasAttribute(aNode, aAttributeName)) return aDefaultValue;
  return ColorFromXmlString(TrimControl(XqvXmlAttribute(aNode, aAttributeName)), aDefaultValue);
}

int TXqvServiceXml::GetAttributeAsInteger(const pugi::xml_node& aNode, const QString& aAttributeName,
                                          int aDefaultValue) {
  if (!XqvXmlHasAttribute(aNode, aAttributeName)) return aDefaultValue;
  bool ok = false;
  const int v = TrimControl(XqvXmlAttribute(aNode, aAttributeName)).toInt(&ok, 10);
  return ok ? v : aDefaultValue;
}

QString TXqvServiceXml::GetAttributeAsString(const pugi::xml_node& aNode, const QString& aAttributeName,
                                             const QString& aDefaultValue) {
  if (!XqvXmlHasAttribute(aNode, aAttributeName)) return aDefaultValue;
  return XqvXmlAttribute(aNode, aAttributeName);
}

// --- Serialising -------------------------------------------------------------

void TXqvServiceXml::SerializeObject(const TXqvObject* anObject, const pugi::xml_node& aParentNode) {
  try {
    WriteObject(anObject, aParentNode, 0);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceXml.SerializeObject(OBJECT, XML_NODE)"));
  }
}

void TXqvServiceXml::WriteObject(const TXqvObject* anObject, pugi::xml_node aNode, int aDepth) {
  if (!anObject) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QStringLiteral("Can't serialize a nil object"));
    return;
  }
  if (aDepth > kMaxObjectDepth)
    throw EXqvXmlException(QStringLiteral("Objects nested deeper than %1 levels are not serialized").arg(kMaxObjectDepth));
  const TXqvRttiType* type = TXqvRtti::TypeOfObject(anObject);
  if (!type) throw EXqvXmlException(QStringLiteral("The object's class has no reflection description"));
  for (const TXqvRttiMember* p : type->GetProperties()) {
    if (p->Visibility != TXqvMemberVisibility::Published || !p->IsReadable || !p->Getter ||
        p->Type->Kind == TXqvTypeKind::Unknown || p->Type->Kind == TXqvTypeKind::Method) {
      Warn(QStringLiteral("Skipping filtered property \"%s\""), p->Name);
      continue;
    }
    WriteMember(aNode, p->Name, p->GetValue(anObject), p->Type, aDepth);
  }
}

void TXqvServiceXml::WriteMember(pugi::xml_node aParent, const QString& aName, const TXqvValue& aValue,
                                 const TXqvRttiType* aType, int aDepth) {
  if (IsIgnoredKind(aType->Kind)) {
    Warn(QStringLiteral("Skipping ignored property \"%s\""), aName);
    return;
  }
  pugi::xml_node e = XqvXmlAppendElement(aParent, aName);
  switch (aType->Kind) {
    case TXqvTypeKind::Integer:
    case TXqvTypeKind::Int64:
      XqvXmlSetText(e, aType->Kind == TXqvTypeKind::Int64 && aType->IsUnsigned
                           ? QString::number(quint64(aValue.Ordinal))
                           : QString::number(aValue.Ordinal));
      break;
    case TXqvTypeKind::Char:
    case TXqvTypeKind::WChar:
      XqvXmlSetText(e, aValue.Ordinal ? QString(QChar(char16_t(aValue.Ordinal))) : QString());
      break;
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString: XqvXmlSetText(e, aValue.Text); break;
    case TXqvTypeKind::Variant: XqvXmlSetText(e, aValue.Variant.toString()); break;
    case TXqvTypeKind::Enumeration:
      if (aType->IsBoolean) XqvXmlSetText(e, aValue.Ordinal ? QStringLiteral("True") : QStringLiteral("False"));
      else if (aValue.Ordinal >= 0 && aValue.Ordinal < aType->EnumNames.size())
        XqvXmlSetText(e, aType->EnumNames[int(aValue.Ordinal)]);
      else XqvXmlSetText(e, QString::number(aValue.Ordinal));
      break;
    case TXqvTypeKind::Float:
      if (aType->FloatFlavour != TXqvFloatFlavour::Number) XqvXmlSetText(e, FormatDays(aValue.Float, aType->FloatFlavour));
      else XqvXmlSetText(e, QString::number(aValue.Float, 'g', 15));
      break;
    case TXqvTypeKind::Set:
      for (int i = 0; i < aType->ElementType->EnumNames.size(); ++i) {
        const bool in = i < 32 && ((quint64(aValue.Ordinal) >> i) & 1u);
        XqvXmlSetText(XqvXmlAppendElement(e, aType->ElementType->EnumNames[i]),
                      in ? QStringLiteral("True") : QStringLiteral("False"));
      }
      break;
    case TXqvTypeKind::Class: WriteObject(aValue.Object.get(), e, aDepth + 1); break;
    case TXqvTypeKind::Array:
    case TXqvTypeKind::DynArray:
      for (std::size_t i = 0; i < aValue.Items.size(); ++i)
        WriteMember(e, QStringLiteral("Item%1").arg(i), aValue.Items[i], aType->ElementType, aDepth + 1);
      break;
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord:
      if (aDepth > kMaxObjectDepth) throw EXqvXmlException(QStringLiteral("Records nested too deeply"));
      for (const TXqvRttiMember* f : aType->GetFields())
        WriteMember(e, f->Name, f->GetValue(aValue.Record.get()), f->Type, aDepth + 1);
      break;
    default: break;
  }
}

// --- Deserialising -----------------------------------------------------------

void TXqvServiceXml::DeserializeObject(TXqvObject* anObject, const pugi::xml_node& aParentNode) {
  if (!anObject) throw EArgumentException(QStringLiteral("TXqvServiceXml.DeserializeObject needs an object"));
  const TXqvRttiType* type = TXqvRtti::TypeOfObject(anObject);
  if (!type) throw EXqvXmlException(QStringLiteral("The object's class has no reflection description"));
  if (!aParentNode.first_child()) return;
  ReadMembers(aParentNode, type, static_cast<TXqvObject*>(anObject), 0);
}

void TXqvServiceXml::ReadMembers(const pugi::xml_node& aNode, const TXqvRttiType* aType, void* aInstance,
                                 int aDepth) {
  try {
    if (aDepth > kMaxObjectDepth)
      throw EXqvXmlException(QStringLiteral("Members nested deeper than %1 levels are not read").arg(kMaxObjectDepth));
    std::vector<const TXqvRttiMember*> selected;
    for (const TXqvRttiMember* p : aType->GetProperties()) {
      if (p->Visibility == TXqvMemberVisibility::Published && p->IsWritable && p->Setter &&
          p->Type->Kind != TXqvTypeKind::Unknown && p->Type->Kind != TXqvTypeKind::Method)
        selected.push_back(p);
      else
        Warn(QStringLiteral("Skipping filtered property \"%s\""), p->Name);
    }
    for (const TXqvRttiMember* f : aType->GetFields()) {
      if ((f->Visibility == TXqvMemberVisibility::Public || f->Visibility == TXqvMemberVisibility::Published) &&
          f->IsWritable && f->Setter)
        selected.push_back(f);
      else
        Warn(QStringLiteral("Skipping filtered field \"%s\""), f->Name);
    }
    for (const TXqvRttiMember* m : selected) {
      const pugi::xml_node child = aNode.child(m->Name.toUtf8().constData());
      const TXqvValue current = m->Getter ? m->GetValue(aInstance) : TXqvValue();
      m->SetValue(aInstance, ReadValue(child, m->Type, current, aDepth + 1));
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvServiceXml.DeserializeObject._DoReadMembers()"));
    throw;
  }
}

TXqvValue TXqvServiceXml::ReadValue(const pugi::xml_node& aElement, const TXqvRttiType* aType,
                                    const TXqvValue& aCurrent, int aDepth) {
  const QString text = aElement ? XqvXmlText(aElement) : QString();
  const bool present = aElement && !text.isEmpty();
  TXqvValue v;
  v.Type = aType;
  switch (aType->Kind) {
    case TXqvTypeKind::Integer: {
      if (!present) return v;
      bool ok = false;
      const qint64 n = text.trimmed().toLongLong(&ok);
      v.Ordinal = ok ? n : 0;
      struct TRange {
        qint64 low, high;
        const char* text;
      };
      static const TRange ranges[] = {{-128, 127, "signed 8-bit value"},
                                      {0, 255, "unsigned 8-bit value"},
                                      {-32768, 32767, "signed 16-bit value"},
                                      {0, 65535, "unsigned 16-it value"},
                                      {-2147483648LL, 2147483647LL, "signed 32-bit value"},
                                      {0, 4294967295LL, "unsigned 32-bit value"}};
      const TRange& r = ranges[int(aType->OrdType)];
      if (v.Ordinal < r.low || v.Ordinal > r.high) RangeError(QString::number(v.Ordinal), r.text);
      return v;
    }
    case TXqvTypeKind::Int64: {
      if (!present) return v;
      bool ok = false;
      if (aType->IsUnsigned) {
        const quint64 n = text.trimmed().toULongLong(&ok);
        v.Ordinal = ok ? qint64(n) : 0;
      } else {
        const qint64 n = text.trimmed().toLongLong(&ok);
        v.Ordinal = ok ? n : 0;
      }
      return v;
    }
    case TXqvTypeKind::Char:
    case TXqvTypeKind::WChar:
      v.Ordinal = present ? text[0].unicode() : 0;
      if (aType->Kind == TXqvTypeKind::Char && v.Ordinal > 0xFF) v.Ordinal = '?';
      return v;
    case TXqvTypeKind::Enumeration: {
      if (!present) return v;
      if (aType->IsBoolean) {
        v.Ordinal = XqvXmlBooleanFromString(text, false) ? 1 : 0;
        return v;
      }
      const int i = EnumIndex(aType, text);
      if (i < 0) throw EXqvXmlException(QStringLiteral("Invalid Enum Value: \"%1\"").arg(text));
      v.Ordinal = i;
      return v;
    }
    case TXqvTypeKind::Float: {
      if (!present) return v;
      if (aType->FloatFlavour != TXqvFloatFlavour::Number) {
        v.Float = ParseDays(text, aType->FloatFlavour);
        return v;
      }
      double d = 0;
      if (!XqvTryStrToFloatInvariant(text, d)) d = 0;
      struct TLimit {
        double max;
        const char* word;
      };
      static const TLimit limits[] = {{3.4028234663852886e38, "Single"},
                                      {1.7976931348623157e308, "Double"},
                                      {std::numeric_limits<double>::infinity(), ""},
                                      {9.223372036854776e18, "Comp"},
                                      {922337203685477.5807, "Currency"}};
      const TLimit& l = limits[int(aType->FloatType)];
      if (std::fabs(d) > l.max || (std::isinf(d) && aType->FloatType != TXqvFloatType::Extended))
        RangeError(text.trimmed(), l.word[0] ? l.word : "Double");
      v.Float = d;
      return v;
    }
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString:
      v.Text = present ? text : QString();
      return v;
    case TXqvTypeKind::Variant:
      if (present) v.Variant = text;
      return v;
    case TXqvTypeKind::Set: {
      if (!present) return v;
      quint32 bits = 0;
      for (pugi::xml_node c = aElement.first_child(); c; c = c.next_sibling()) {
        if (!XqvXmlBooleanFromString(XqvXmlText(c), false)) continue;
        const QString name = XqvXmlName(c);
        const int i = EnumIndex(aType->ElementType, name);
        if (i < 0) throw EXqvXmlException(QStringLiteral("Invalid Enum Value: \"%1\"").arg(name));
        if (i <= 31) bits |= 1u << i;
      }
      v.Ordinal = bits;
      return v;
    }
    case TXqvTypeKind::Class: {
      if (!aElement || !aElement.first_child()) return aCurrent;
      TXqvValue obj = aCurrent;
      obj.Type = aType;
      if (!obj.Object) obj.Object = TXqvRttiUtils::CreateInstance(aType);
      if (!obj.Object) return aCurrent;
      ReadMembers(aElement, aType, obj.Object.get(), aDepth);
      return obj;
    }
    case TXqvTypeKind::Array:
    case TXqvTypeKind::DynArray: {
      if (!aElement) return aCurrent;
      const bool dynamic = aType->Kind == TXqvTypeKind::DynArray;
      TXqvValue arr = aCurrent;
      arr.Type = aType;
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node c = aElement.first_child(); c; c = c.next_sibling()) children.push_back(c);
      if (dynamic) {
        arr.Items.clear();
        arr.Items.resize(children.size());
      } else {
        if (int(children.size()) > aType->ArrayLength)
          throw EArgumentOutOfRangeException(QStringLiteral("Array element %1 is out of range (0..%2)")
                                                 .arg(children.size() - 1)
                                                 .arg(aType->ArrayLength - 1));
        arr.Items.resize(std::size_t(aType->ArrayLength));
      }
      for (std::size_t i = 0; i < children.size(); ++i) {
        const bool fresh = dynamic || aType->ElementType->Kind == TXqvTypeKind::Class || arr.Items[i].IsEmpty();
        const TXqvValue start = fresh ? TXqvRttiUtils::CreateNewValue(aType->ElementType) : arr.Items[i];
        arr.Items[i] = ReadValue(children[i], aType->ElementType, start, aDepth + 1);
      }
      return arr;
    }
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord: {
      TXqvValue rec;
      rec.Type = aType;
      if (!aElement) {
        if (aType->NewRecord) rec.Record = aType->NewRecord();
        return rec;
      }
      rec.Record = aCurrent.Record ? aCurrent.Record : (aType->NewRecord ? aType->NewRecord() : nullptr);
      if (rec.Record) ReadMembers(aElement, aType, rec.Record.get(), aDepth);
      return rec;
    }
    default:
      throw ENotSupportedException(QStringLiteral("This property type is not supported yet (%1)").arg(int(aType->Kind)));
  }
}

void RegisterServiceXml(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceXml, TXqvServiceXml>();
}
