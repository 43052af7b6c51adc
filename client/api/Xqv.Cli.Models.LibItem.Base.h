#pragma once
// The library item model: a detached copy of one library item (the fields of
// its "libraryitems" row, its "libraryitemsmeta" pairs and a payload that
// depends on its kind) that loads from and applies to the project tables and
// reads and writes the library item XML.
//
// The XML has three forms: the item form (root "item" with the nine item
// attributes, an optional "meta" element with one "m" per pair, and the
// payload element named after the kind), the payload-only form (the payload
// element as the root) and the list form of the registry (root "items").
// Contents and source contents are not part of it, except where a kind's
// payload is that content (a variable's value, a counter's format, the
// bar-code and equation settings).
//
// Models live on the main thread and hold no table reference between calls;
// they work on clones of the client tables, so the cursors, filters and sorts
// of the tables they are handed stay as they were.
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>

#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.Types.h"

class IXqvCliServiceEvents;
class IXqvCliServiceUtils;
class TXqvLibraryItems;
class TXqvLibraryItemsMeta;
class TXqvMemDataTable;

// The new parent of an applied item, from the parent id the model carries.
using TXqvCliModelGetParentFunc = std::function<QString(const QString& aParentId)>;

class IXqvCliModelBase {
 public:
  virtual ~IXqvCliModelBase() = default;
};

class IXqvCliModelLibraryItem : public virtual IXqvCliModelBase {
 public:
  // Unless DataOnly, clears the fields (Source 1) and the meta pairs; always
  // puts the payload back to the kind's defaults.
  virtual void Reset(bool DataOnly) = 0;
  // True when the payload already carries the item's content (or source
  // content), so a copy need not carry that stream beside the XML.
  virtual bool SkipsContentStream() const = 0;
  virtual bool SkipsSourceStream() const = 0;

  // Reading never raises: unreadable text leaves the model reset.
  virtual void LoadFromXml(const QString& aXmlValue) = 0;
  virtual void LoadFromXmlFile(const QString& aFileName) = 0;
  // Raises when a "meta" pair cannot be read (an "m" holding elements).
  virtual void LoadFromItemXmlNode(pugi::xml_node AItemNode) = 0;
  // Payload-only form unless a mode says otherwise; empty text on failure.
  virtual QString SaveToXml() = 0;
  virtual QString SaveToXml(TXqvLibItemXmlSaveMode Mode) = 0;
  // UTF-8 with a byte-order mark, replacing the file; failures are ignored.
  virtual void SaveToXmlFile(const QString& aFileName) = 0;
  virtual void SaveToXmlFile(const QString& aFileName, TXqvLibItemXmlSaveMode Mode) = 0;
  virtual void SaveToItemXmlNode(pugi::xml_node AItemNode) = 0;

  // An id without a row leaves the model reset.
  virtual void LoadFromDbLibraryItem(const QString& anItemId) = 0;
  // Writes the model into the existing row anItemId (its own Id is not
  // written); an id without a row writes nothing.
  virtual void ApplyToDbLibraryItem(const QString& anItemId, const TXqvCliModelGetParentFunc& GetParentFunc) = 0;

  // The kind name (registry key, payload element) and number.
  virtual QString GetKind() const = 0;
  virtual int GetKindDb() const = 0;

  virtual QString GetId() const = 0;
  virtual void SetId(const QString& Value) = 0;
  virtual QString GetParentId() const = 0;
  virtual void SetParentId(const QString& Value) = 0;
  virtual QString GetCaption() const = 0;
  virtual void SetCaption(const QString& Value) = 0;
  virtual QString GetExtension() const = 0;
  virtual void SetExtension(const QString& Value) = 0;
  virtual QString GetUrlLink() const = 0;
  virtual void SetUrlLink(const QString& Value) = 0;
  virtual QString GetUrlFile() const = 0;
  virtual void SetUrlFile(const QString& Value) = 0;
  virtual int GetSource() const = 0;
  virtual void SetSource(int Value) = 0;
  virtual QString GetProjectId() const = 0;
  virtual void SetProjectId(const QString& Value) = 0;

  // Meta pairs; keys compare exactly, an empty key is never stored.
  virtual QString GetMeta(const QString& Key, const QString& Default = QString()) const = 0;
  virtual bool HasMeta(const QString& Key) const = 0;
  virtual void RemoveMeta(const QString& Key) = 0;
  virtual void ClearMeta() = 0;
  // Lower-cased and trimmed: empty gives Default, a number true unless it is
  // zero, "true" and "false" themselves, other text Default.
  virtual bool GetMetaAsBool(const QString& Key, bool Default) const = 0;
  // Decimal, or hexadecimal behind "$" or "0x"; Default otherwise.
  virtual int GetMetaAsInt(const QString& Key, int Default) const = 0;
  // The "|"-delimited list, lower-cased (blanks outside quotes also split);
  // a copy of Default for empty text.
  virtual QStringList GetMetaAsList(const QString& Key, const QStringList& Default = {}) const = 0;
  virtual void SetMeta(const QString& Key, const QString& Value) = 0;
  virtual void SetMeta(const QString& Key, bool Value) = 0;
  virtual void SetMeta(const QString& Key, int Value) = 0;
  virtual void SetMeta(const QString& Key, const QStringList& Value) = 0;
  // A text literal is a text, not a Boolean.
  void SetMeta(const QString& Key, const char* Value) { SetMeta(Key, QString::fromUtf8(Value)); }
};

class TXqvCliModelLibraryItemBase : public virtual IXqvCliModelLibraryItem, public xqv::di::Injectable {
 public:
  struct TBaseData {
    QString Id;
    QString ParentId;
    QString Caption;
    QString Extension;
    QString UrlLink;
    QString UrlFile;
    int Source = 1;  // 1 content, 2 file, 3 url
    QString ProjectId;
  };

  TXqvCliModelLibraryItemBase() = default;
  void Inject(xqv::di::Container& aContainer) override;

  void Reset(bool DataOnly) override;
  bool SkipsContentStream() const override { return false; }
  bool SkipsSourceStream() const override { return false; }

  void LoadFromXml(const QString& aXmlValue) override;
  void LoadFromXmlFile(const QString& aFileName) override;
  void LoadFromItemXmlNode(pugi::xml_node AItemNode) override;
  QString SaveToXml() override { return SaveToXml(xsmPayloadOnly); }
  QString SaveToXml(TXqvLibItemXmlSaveMode Mode) override;
  void SaveToXmlFile(const QString& aFileName) override { SaveToXmlFile(aFileName, xsmPayloadOnly); }
  void SaveToXmlFile(const QString& aFileName, TXqvLibItemXmlSaveMode Mode) override;
  void SaveToItemXmlNode(pugi::xml_node AItemNode) override;

  void LoadFromDbLibraryItem(const QString& anItemId) override;
  void ApplyToDbLibraryItem(const QString& anItemId, const TXqvCliModelGetParentFunc& GetParentFunc) override;

  QString GetKind() const override { return QString(); }
  int GetKindDb() const override { return -1; }

  QString GetId() const override { return FBase.Id; }
  void SetId(const QString& Value) override { FBase.Id = Value; }
  QString GetParentId() const override { return FBase.ParentId; }
  void SetParentId(const QString& Value) override { FBase.ParentId = Value; }
  QString GetCaption() const override { return FBase.Caption; }
  void SetCaption(const QString& Value) override { FBase.Caption = Value; }
  QString GetExtension() const override { return FBase.Extension; }
  void SetExtension(const QString& Value) override { FBase.Extension = Value; }
  QString GetUrlLink() const override { return FBase.UrlLink; }
  void SetUrlLink(const QString& Value) override { FBase.UrlLink = Value; }
  QString GetUrlFile() const override { return FBase.UrlFile; }
  void SetUrlFile(const QString& Value) override { FBase.UrlFile = Value; }
  int GetSource() const override { return FBase.Source; }
  void SetSource(int Value) override { FBase.Source = Value; }
  QString GetProjectId() const override { return FBase.ProjectId; }
  void SetProjectId(const QString& Value) override { FBase.ProjectId = Value; }

  QString GetMeta(const QString& Key, const QString& Default = QString()) const override;
  bool HasMeta(const QString& Key) const override;
  void RemoveMeta(const QString& Key) override;
  void ClearMeta() override { FMeta.clear(); }
  bool GetMetaAsBool(const QString& Key, bool Default) const override;
  int GetMetaAsInt(const QString& Key, int Default) const override;
  QStringList GetMetaAsList(const QString& Key, const QStringList& Default = {}) const override;
  using IXqvCliModelLibraryItem::SetMeta;
  void SetMeta(const QString& Key, const QString& Value) override;
  void SetMeta(const QString& Key, bool Value) override;
  void SetMeta(const QString& Key, int Value) override;
  void SetMeta(const QString& Key, const QStringList& Value) override;

  // The text form of Source in XML: "content", "file", "url" (any other
  // number is "content"); reading ignores letter case, anything else is 1.
  static QString SourceToText(int aSource);
  static int SourceFromText(const QString& aText);

 protected:
  virtual void DoLoadItemFieldsFromXml(pugi::xml_node aNode);
  virtual void DoSaveItemFieldsToXml(pugi::xml_node aNode);
  virtual void DoLoadMetaFromXml(pugi::xml_node aNode);
  virtual void DoSaveMetaToXml(pugi::xml_node aNode);
  // Kinds reset their payload first, so absent attributes keep defaults.
  virtual void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode);
  virtual void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode);
  // A meta key that the kind keeps in its payload (never written as a meta
  // row or an "m" element by the base).
  virtual bool IsPayloadMetaKey(const QString& Key) const;
  virtual void DoResetAdditionalPayload() {}
  // The kind's part of the project storage, run once the base step found the
  // item's row.
  virtual void DoLoadPayloadFromDb(const QString& anItemId) { (void)anItemId; }
  virtual void DoApplyPayloadToDb(const QString& anItemId) { (void)anItemId; }

  // Puts the payload back to its defaults and reads a payload element from
  // the text (the root, or a child of the root, named after the kind); fields
  // and meta stay. Unreadable text leaves the defaults.
  void LoadPayloadFromXml(const QString& aXmlValue);
  // Runs a payload reader or writer; a failure is logged as
  // "<class>.<operation>(NODE)" and swallowed (what was done before it stays).
  void GuardedPayload(const char* anOperation, const std::function<void()>& aWork) const;

  IXqvCliServiceUtils& Utils();
  static TXqvLibraryItems& LibraryItems();
  static TXqvLibraryItemsMeta& LibraryItemsMeta();
  // A colour as "#RRGGBB" and back; the reader takes exactly "#" and three
  // hexadecimal pairs (blanks around them aside) and answers false otherwise.
  QString ColorToXml(TColor aColor);
  bool ColorFromXml(const QString& aText, TColor& aColor);

  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  TBaseData FBase;
  std::map<QString, QString> FMeta;

 private:
  // The client table of that name with the typed access, or null.
  TXqvMemDataTable* DataTable(const QString& aName);
  bool LoadBaseFromDb(const QString& anItemId);
  bool ApplyBaseToDb(const QString& anItemId, const TXqvCliModelGetParentFunc& GetParentFunc);
  void LoadXmlDocument(const QString& aXmlValue, bool isPayloadOnly);
};

// --- Helpers of the XML forms ----------------------------------------------

// Trimmed of blanks and control characters at both ends.
QString XqvLibItemTrimControl(const QString& aText);

// An integer: decimal, or hexadecimal behind "$" or "0x" (either after an
// optional sign), blanks around it ignored; false when it is none or does
// not fit 32 bits.
bool XqvLibItemTryStrToInt(const QString& aText, int& aValue);
// The attribute's text; false when the element has no such attribute.
bool XqvLibItemAttr(const pugi::xml_node& aNode, const char* aName, QString& aValue);
// Sets (or adds) an attribute; characters that XML 1.0 cannot carry are
// dropped.
void XqvLibItemSetAttr(pugi::xml_node aNode, const char* aName, const QString& aValue);
// The text of an element: its text and character-data children; raises
// EXqvXmlException when it holds elements.
QString XqvLibItemElementText(const pugi::xml_node& aNode);
// Replaces the element's children by the text (blank-only text as character
// data, so it reads back).
void XqvLibItemSetElementText(pugi::xml_node aNode, const QString& aText);
// The document as text: the declaration with version "1.0" only, then the
// elements, not indented.
QString XqvLibItemXmlText(const pugi::xml_document& aDocument);
// A new document holding only that declaration.
void XqvLibItemXmlStart(pugi::xml_document& aDocument);
