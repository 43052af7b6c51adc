#pragma once
// The rich-text XML service: writes a style template, a table item and the
// insert-table settings as XML and reads them back. The style template XML
// is the stored content of a build's style override; the table XML of the
// insert-table settings is the project meta value "DefaultTableProps". The
// container's singleton (RegisterServiceRichViewXml).
//
// Every operation has an element form (on a pugixml node) and a text form.
// The element forms of the readers raise what goes wrong; the text forms
// swallow it silently, so a damaged override or project value leaves the
// object as far as it was read. Text is parsed with the safe loader (no DTD,
// bounded depth and size).
//
// Value forms: colours "#RRGGBB" (system colours resolved through the fixed
// table, no colour as "#FFFFFF"), Booleans "true"/"false", integers in
// decimal, and fixed lower-case words. Most attributes are written only when
// they differ from their default; readers take a malformed value as the
// default. A colour counts as different when its text differs, or when the
// default is no colour and the value is a real colour: so pure white is kept,
// while no colour itself is written only where its text differs.
//
// Objects are passed as plain objects and their class is tested at run time:
// an object of the wrong class is logged as an error ("Object passed as
// parameter is not a ...") and the operation does nothing.
#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "Xqv.Cli.Services.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"

namespace pugi {
class xml_node;
}
namespace xqv::di {
class Container;
}

class IXqvCliServiceRichView;
class IXqvServiceDebugLogging;
class IXqvServiceXml;
class TrvActionInsertTable;

// A pointer to an object of any class, with what is needed to test its class
// later: objects derived from QObject or from the rich-text item base are
// tested through their dynamic class (so a base pointer to the right object
// passes), any other object by its exact static class. A pointer to const
// is refused where the object would be changed.
class TXqvRVXmlObject {
 public:
  TXqvRVXmlObject() = default;
  TXqvRVXmlObject(std::nullptr_t) {}
  template <class T>
  TXqvRVXmlObject(T* aObject)
      : FObject(const_cast<void*>(static_cast<const void*>(aObject))),
        FType(&typeid(std::remove_cv_t<T>)),
        FIsConst(std::is_const_v<T>) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<QObject, U>)
      FQObject = const_cast<QObject*>(static_cast<const QObject*>(aObject));
    if constexpr (std::is_base_of_v<TCustomRVItemInfo, U>)
      FItem = const_cast<TCustomRVItemInfo*>(static_cast<const TCustomRVItemInfo*>(aObject));
  }

  // The object as a T (const or not), or nullptr when it is none.
  template <class T>
  T* As() const {
    using U = std::remove_cv_t<T>;
    if (!FObject || (FIsConst && !std::is_const_v<T>)) return nullptr;
    if constexpr (std::is_base_of_v<QObject, U>) {
      return FQObject ? dynamic_cast<U*>(FQObject) : nullptr;
    } else if constexpr (std::is_base_of_v<TCustomRVItemInfo, U>) {
      return FItem ? dynamic_cast<U*>(FItem) : nullptr;
    } else {
      return *FType == typeid(U) ? static_cast<U*>(FObject) : nullptr;
    }
  }

 private:
  void* FObject = nullptr;
  const std::type_info* FType = nullptr;
  QObject* FQObject = nullptr;
  TCustomRVItemInfo* FItem = nullptr;
  bool FIsConst = false;
};

class IXqvCliServiceRichViewXml : public virtual IXqvCliService {
 public:
  // The table element (the root itself) into the insert-table settings.
  virtual void DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable, const pugi::xml_node& aParentNode) = 0;
  virtual void DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable, const QString& aXmlContent) = 0;
  // The style element (the root itself, whatever its name) into a
  // TRVStyleTemplate. The element form raises "Invalid style XML: name
  // attribute missing" before it changes anything, and a "quickaccess" that
  // is no Boolean raises EConvertError after Name and Kind are set.
  virtual void DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const pugi::xml_node& aParentNode) = 0;
  virtual void DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const QString& aXmlContent) = 0;
  // The table element into a TRVTableItemInfo.
  virtual void DeserializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aParentNode) = 0;
  virtual void DeserializeTable(TXqvRVXmlObject aTableInfo, const QString& aXmlContent) = 0;
  // A document gets the new root as its document element (replacing the one
  // it had); an element gets it as its last child. Any other node raises.
  virtual void SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable,
                                          const pugi::xml_node& aDocumentOrParentNode) = 0;
  // The XML text: the declaration, then the root element, not indented.
  virtual QString SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable) = 0;
  // The parent and next style names are written for information only.
  virtual void SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const pugi::xml_node& aDocumentOrParentNode,
                                      const QString& aParentStyleName, const QString& aNextStyleName) = 0;
  virtual QString SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const QString& aParentStyleName,
                                         const QString& aNextStyleName) = 0;
  virtual void SerializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aDocumentOrParentNode) = 0;
  virtual QString SerializeTable(TXqvRVXmlObject aTableInfo) = 0;
};

class TXqvCliServiceRichViewXml : public TXqvCliService, public IXqvCliServiceRichViewXml {
 public:
  QString ServiceName() const override { return QStringLiteral("Components.RichView.Xml"); }
  void Inject(xqv::di::Container& aContainer) override;

  void DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable, const pugi::xml_node& aParentNode) override;
  void DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable, const QString& aXmlContent) override;
  void DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const pugi::xml_node& aParentNode) override;
  void DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const QString& aXmlContent) override;
  void DeserializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aParentNode) override;
  void DeserializeTable(TXqvRVXmlObject aTableInfo, const QString& aXmlContent) override;
  void SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable,
                                  const pugi::xml_node& aDocumentOrParentNode) override;
  QString SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable) override;
  void SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const pugi::xml_node& aDocumentOrParentNode,
                              const QString& aParentStyleName, const QString& aNextStyleName) override;
  QString SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const QString& aParentStyleName,
                                 const QString& aNextStyleName) override;
  void SerializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aDocumentOrParentNode) override;
  QString SerializeTable(TXqvRVXmlObject aTableInfo) override;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceXml> FSvcXml;

 private:
  void LogError(const QString& aText);
  IXqvServiceXml& Xml();
  void WriteFont(const TFontInfo& aFont, TRVPropertySet aValidProperties, pugi::xml_node& aStyleNode);
  TRVPropertySet ReadFont(TFontInfo& aFont, const pugi::xml_node& aFontNode);
  void WriteParagraph(const TParaInfo& aPara, TRVPropertySet aValidProperties, pugi::xml_node& aStyleNode);
  TRVPropertySet ReadParagraph(TParaInfo& aPara, const pugi::xml_node& aParagraphNode);
};

void RegisterServiceRichViewXml(xqv::di::Container& aContainer);

// The project's insert-table settings, for the general module's project
// events. After a project opens: the settings get the program's defaults
// (the rich-text service's ResetTableProperties, and no heading rows and no
// width, which the stored settings hold too) and then, when the project
// meta value "DefaultTableProps" is not blank, what it stores; a damaged
// value leaves them as far as it could be read. Before a save: their XML
// text goes into "DefaultTableProps". Both use the container's services and
// the project of XqvProjects; without an open project the load only resets
// and the save does nothing.
void XqvLoadDefaultTableProps(TrvActionInsertTable& aActionInsertTable);
void XqvSaveDefaultTableProps(const TrvActionInsertTable& aActionInsertTable);
