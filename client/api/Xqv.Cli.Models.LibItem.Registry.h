#pragma once
// The registry of library item kinds (a kind name or number gives a new
// model of that kind) and the list form of the library item XML: root
// "items", one "item" per model in the item form.
//
// The registry is filled once, by the container set-up calling every model
// unit's registration, and only read afterwards. A list text may come from
// another instance of the program (the clipboard), so it is read through the
// XML service's safe loader: no DTD, bounded depth and size.
#include <QList>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>

#include "Xqv.Cli.Models.LibItem.Base.h"
#include "Xqv.Di.h"

using TXqvCliModelLibraryItemFactory = std::function<std::shared_ptr<IXqvCliModelLibraryItem>()>;
using TXqvCliModelLibraryItemList = QList<std::shared_ptr<IXqvCliModelLibraryItem>>;

// Adds or replaces the factory under the name (trimmed, lower-cased) and the
// number; an empty name, a negative number or no factory is ignored.
void XqvRegisterLibraryItemModel(const QString& aKind, int aKindDb, TXqvCliModelLibraryItemFactory aFactory);
// A new model, or null for a kind that is not registered.
std::shared_ptr<IXqvCliModelLibraryItem> XqvCreateLibraryItemModelByKind(const QString& aKind);
std::shared_ptr<IXqvCliModelLibraryItem> XqvCreateLibraryItemModelByKindDb(int aKindDb);

// Appends the models of the "items" element (aNode itself, or its first child
// named "items"): each "item" whose "kind" is registered, in document order;
// other elements are skipped. A model that cannot be read raises, and then
// nothing is appended.
void XqvLoadLibraryItemModelsFromXmlNode(const pugi::xml_node& aNode, TXqvCliModelLibraryItemList* aList);
// Clears the list and fills it from the text; blank text gives an empty
// list. Text that does not load (malformed, a DTD, too deep, too large)
// raises EXqvXmlException and leaves the list empty.
void XqvLoadLibraryItemModelsFromXml(const QString& aXml, TXqvCliModelLibraryItemList* aList);
// Writes one "item" per model under the "items" element (aNode itself when
// so named, else its first "items" child, appended when missing).
void XqvSaveLibraryItemModelsToXmlNode(pugi::xml_node aNode, const TXqvCliModelLibraryItemList* aList);
// The list XML text (empty for a missing list).
QString XqvSaveLibraryItemModelsToXml(const TXqvCliModelLibraryItemList* aList);

// The twelve model units' registrations, in this order: BarCode ("barcode"
// 10), Counter ("counter" 11), Document ("document" 3), DynamicContent
// ("dynamic_content" 13), Equation ("equation" 12), Folder ("folder" 8),
// RawCode ("html_code" 6), ImageMap ("image_map" 9), Movie ("movie" 2),
// Picture ("picture" 1), Snippet ("snippet" 7), Variable ("variable" 5).
void XqvRegisterLibraryItemModels(xqv::di::Container& aContainer);

// One kind's registration: the class as a transient implementation of the
// kind's interface, and the registry's factory that resolves that interface.
template <class I, class T>
void XqvRegisterLibraryItemModelType(xqv::di::Container& aContainer, int aKindDb, const char* aKind) {
  aContainer.RegisterTransient<I, T>();
  XqvRegisterLibraryItemModel(QString::fromLatin1(aKind), aKindDb, [] {
    return std::shared_ptr<IXqvCliModelLibraryItem>(xqv::di::GlobalContainer().Resolve<I>());
  });
}
