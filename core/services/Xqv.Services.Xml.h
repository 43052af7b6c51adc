#pragma once
// The shared XML service (attribute helpers, text forms of Booleans and
// colours, and a serialiser that writes an object's published properties as
// child elements and reads them back through the reflection registry), and
// the safe loading and saving that every reader of the program's XML
// formats goes through.
//
// XML from outside is untrusted: documents with a DTD are refused (so no
// entity is ever declared or expanded, and nothing external is fetched),
// nesting is bounded, and so is the size of what is read.
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "Xqv.Services.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"

namespace pugi {
class xml_node;
class xml_document;
}  // namespace pugi

class IXqvServiceDebugLogging;
class TXqvObject;
class TXqvRttiType;
struct TXqvValue;

XQV_DECLARE_EXCEPTION(EXqvXmlException, Exception);

// Limits of what the loaders accept.
constexpr int kXqvXmlMaxDepth = 256;
constexpr qint64 kXqvXmlMaxBytes = 64 * 1024 * 1024;

// Parses aXml into aDocument. Raises EXqvXmlException with the parser's
// message and offset for malformed text, for a document type declaration,
// for nesting deeper than kXqvXmlMaxDepth and for text beyond
// kXqvXmlMaxBytes.
void XqvXmlLoad(pugi::xml_document& aDocument, const QByteArray& aXml);
void XqvXmlLoad(pugi::xml_document& aDocument, const QString& aXml);
// Reads and parses a file (EInOutError when it cannot be read).
void XqvXmlLoadFile(pugi::xml_document& aDocument, const QString& aFileName);
// Adds the declaration <?xml version="1.0" encoding="UTF-8"?> when the
// document has none.
void XqvXmlEnsureDeclaration(pugi::xml_document& aDocument);
// The document as indented UTF-8 XML text. Raises EXqvXmlException when an
// element or attribute name is not an XML name.
QString XqvXmlSaveToString(const pugi::xml_document& aDocument);
// Writes the document to a file atomically.
void XqvXmlSaveFile(const pugi::xml_document& aDocument, const QString& aFileName);

// Node helpers on the conventions of the program's own formats.
QString XqvXmlName(const pugi::xml_node& aNode);
// All text below the node (its own value for a text node).
QString XqvXmlText(const pugi::xml_node& aNode);
// The text without the characters that XML 1.0 cannot carry (C0 controls
// other than tab, CR and LF, unpaired surrogates, U+FFFE, U+FFFF).
QString XqvXmlCleanText(const QString& aText);
// Replaces the element's children by one text node (none for empty text),
// cleaned by XqvXmlCleanText.
void XqvXmlSetText(pugi::xml_node aNode, const QString& aText);
// Element names compare ignoring case.
bool XqvXmlNameIs(const pugi::xml_node& aNode, const char* aName);
pugi::xml_node XqvXmlAppendElement(pugi::xml_node aParent, const QString& aName);
bool XqvXmlHasAttribute(const pugi::xml_node& aNode, const QString& aName);
QString XqvXmlAttribute(const pugi::xml_node& aNode, const QString& aName);
bool XqvXmlIsValidName(const QString& aName);

// "true" in any letter case or exactly "1" gives true, "false" in any letter
// case or exactly "0" false, anything else aDefaultValue (no trimming).
bool XqvXmlBooleanFromString(const QString& aStringValue, bool aDefaultValue);

// Logs the exception being handled through the locator's debug-logging
// service (when one is registered). Call inside a catch block.
void XqvLogCurrentException(const QString& aTitleFormat, const QVariantList& aArgs = {});

// Named values whose keys compare ignoring letter case (the first spelling
// of a key stays), with the program's small XML form: a root element with
// one child per value, named by the key, holding the value as text. Keys
// are enumerated in the order of their first insertion.
class TXqvXmlValueMap {
 public:
  QVariant GetValue(const QString& aKey, const QVariant& aDefaultValue = QVariant()) const;
  void SetValue(const QString& aKey, const QVariant& aValue);
  void Clear();
  int Count() const { return int(FKeys.size()); }
  const QStringList& Keys() const { return FKeys; }
  // Adds every child of the root (any name) as a text value; empty text adds
  // nothing. Raises EXqvXmlException for text that is not well-formed or not
  // accepted.
  void AddFromXml(const QString& aXml);
  // Raises EXqvXmlException for a key that is no XML name.
  QString SaveToXml(const QString& aRootName) const;
  // The text form of a value: integers in decimal, Booleans as "True" or
  // "False", Null as empty text.
  static QString ValueText(const QVariant& aValue);

 private:
  int IndexOf(const QString& aKey) const;
  QStringList FKeys;
  QVariantList FValues;
  QHash<QString, int> FIndex;  // folded key -> position
};

class IXqvServiceXml : public virtual IXqvService {
 public:
  virtual bool BooleanFromXmlString(const QString& aStringValue, bool aDefaultValue) = 0;
  virtual QString BooleanToXmlString(bool aBooleanValue) = 0;
  virtual TColor ColorFromXmlString(const QString& aStringValue, TColor aDefaultValue) = 0;
  virtual QString ColorToXmlString(TColor aColorValue) = 0;
  virtual void DeserializeObject(TXqvObject* anObject, const pugi::xml_node& aParentNode) = 0;
  virtual bool GetAttributeAsBoolean(const pugi::xml_node& aNode, const QString& aAttributeName,
                                     bool aDefaultValue) = 0;
  virtual TColor GetAttributeAsColor(const pugi::xml_node& aNode, const QString& aAttributeName,
                                     TColor aDefaultValue) = 0;
  virtual int GetAttributeAsInteger(const pugi::xml_node& aNode, const QString& aAttributeName,
                                    int aDefaultValue) = 0;
  virtual QString GetAttributeAsString(const pugi::xml_node& aNode, const QString& aAttributeName,
                                       const QString& aDefaultValue) = 0;
  virtual void SerializeObject(const TXqvObject* anObject, const pugi::xml_node& aParentNode) = 0;
};

class TXqvServiceXml : public TXqvService, public IXqvServiceXml {
 public:
  void Inject(xqv::di::Container& aContainer) override;

  bool BooleanFromXmlString(const QString& aStringValue, bool aDefaultValue) override;
  QString BooleanToXmlString(bool aBooleanValue) override;
  TColor ColorFromXmlString(const QString& aStringValue, TColor aDefaultValue) override;
  QString ColorToXmlString(TColor aColorValue) override;
  // Raises on values out of range, unknown enumerator names, unsupported
  // kinds and too many array items; the object is then partly updated.
  void DeserializeObject(TXqvObject* anObject, const pugi::xml_node& aParentNode) override;
  bool GetAttributeAsBoolean(const pugi::xml_node& aNode, const QString& aAttributeName,
                             bool aDefaultValue) override;
  TColor GetAttributeAsColor(const pugi::xml_node& aNode, const QString& aAttributeName,
                             TColor aDefaultValue) override;
  int GetAttributeAsInteger(const pugi::xml_node& aNode, const QString& aAttributeName,
                            int aDefaultValue) override;
  QString GetAttributeAsString(const pugi::xml_node& aNode, const QString& aAttributeName,
                               const QString& aDefaultValue) override;
  // Never raises: an error is logged and the elements written before it stay.
  void SerializeObject(const TXqvObject* anObject, const pugi::xml_node& aParentNode) override;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;

 private:
  void WriteObject(const TXqvObject* anObject, pugi::xml_node aNode, int aDepth);
  void WriteMember(pugi::xml_node aParent, const QString& aName, const TXqvValue& aValue,
                   const TXqvRttiType* aType, int aDepth);
  void ReadMembers(const pugi::xml_node& aNode, const TXqvRttiType* aType, void* aInstance, int aDepth);
  TXqvValue ReadValue(const pugi::xml_node& aElement, const TXqvRttiType* aType, const TXqvValue& aCurrent,
                      int aDepth);
  void Warn(const QString& aFormat, const QString& aName);
};

void RegisterServiceXml(xqv::di::Container& aContainer);
