/*
 * Maps a kind's name or number to a factory and uses that map to turn item XML into models.
 * Registration fills both tables with the same factory, and the two create functions each look in
 * one of them. Loading picks a model by the item's "kind" and lets it read its own node; saving
 * gives each model a new node to fill.
 */
#include "Xqv.Cli.Models.LibItem.Registry.h"

#include <QHash>

#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Models.LibItem.Counter.h"
#include "Xqv.Cli.Models.LibItem.Document.h"
#include "Xqv.Cli.Models.LibItem.DynamicContent.h"
#include "Xqv.Cli.Models.LibItem.Equation.h"
#include "Xqv.Cli.Models.LibItem.Folder.h"
#include "Xqv.Cli.Models.LibItem.RawCode.h"
#include "Xqv.Cli.Models.LibItem.ImageMap.h"
#include "Xqv.Cli.Models.LibItem.Movie.h"
#include "Xqv.Cli.Models.LibItem.Picture.h"
#include "Xqv.Cli.Models.LibItem.Snippet.h"
#include "Xqv.Cli.Models.LibItem.Variable.h"
#include "Xqv.Services.Xml.h"

namespace {

struct TRegistry {
  QHash<QString, TXqvCliModelLibraryItemFactory> ByName;
  QHash<int, TXqvCliModelLibraryItemFactory> ByNumber;
};

// Built on the first call, so a registration can run at any moment without depending on the order
// of static initialisation.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

// Registration and lookup both go through this key, so "Picture" and "picture" meet in one entry.
QString KindKey(const QString& aKind) { return XqvLibItemTrimControl(aKind).toLower(); }

// Null stands for a failed lookup; an empty factory also gives a null model instead of a call that
// throws.
std::shared_ptr<IXqvCliModelLibraryItem> Create(const TXqvCliModelLibraryItemFactory* aFactory) {
  return aFactory && *aFactory ? (*aFactory)() : nullptr;
}

}  // namespace

void XqvRegisterLibraryItemModel(const QString& aKind, int aKindDb, TXqvCliModelLibraryItemFactory aFactory) {
  const QString key = KindKey(aKind);
  if (key.isEmpty() || aKindDb < 0 || !aFactory) return;
  // The name table takes a copy and the number table the moved original; in the other order the
  // second insert would store an empty factory.
  Registry().ByName.insert(key, aFactory);
  Registry().ByNumber.insert(aKindDb, std::move(aFactory));
}

std::shared_ptr<IXqvCliModelLibraryItem> XqvCreateLibraryItemModelByKind(const QString& aKind) {
  const auto it = Registry().ByName.constFind(KindKey(aKind));
  return Create(it == Registry().ByName.constEnd() ? nullptr : &it.value());
}

std::shared_ptr<IXqvCliModelLibraryItem> XqvCreateLibraryItemModelByKindDb(int aKindDb) {
  const auto it = Registry().ByNumber.constFind(aKindDb);
  return Create(it == Registry().ByNumber.constEnd() ? nullptr : &it.value());
}

void XqvLoadLibraryItemModelsFromXmlNode(const pugi::xml_node& aNode, TXqvCliModelLibraryItemList* aList) {
  if (!aNode || !aList) return;
  const pugi::xml_node items = XqvXmlNameIs(aNode, "items") ? aNode : aNode.child("items");
  if (!items) return;
  // Models are collected here first: if the third item raises, the two already read are dropped
  // with this list and aList is untouched.
  TXqvCliModelLibraryItemList found;
  for (pugi::xml_node item = items.first_child(); item; item = item.next_sibling()) {
    if (!XqvXmlNameIs(item, "item")) continue;
    const QString kind = KindKey(QString::fromUtf8(item.attribute("kind").value()));
    // A missing "kind" attribute reads as empty text and skips the item, as an unregistered kind
    // does below.
    if (kind.isEmpty()) continue;
    std::shared_ptr<IXqvCliModelLibraryItem> model = XqvCreateLibraryItemModelByKind(kind);
    if (!model) continue;
    model->LoadFromItemXmlNode(item);
    found.append(std::move(model));
  }
  aList->append(found);
}

void XqvLoadLibraryItemModelsFromXml(const QString& aXml, TXqvCliModelLibraryItemList* aList) {
  if (!aList) return;
  aList->clear();
  if (aXml.trimmed().isEmpty()) return;
  pugi::xml_document doc;
  XqvXmlLoad(doc, aXml);
  if (const pugi::xml_node root = doc.document_element()) XqvLoadLibraryItemModelsFromXmlNode(root, aList);
}

void XqvSaveLibraryItemModelsToXmlNode(pugi::xml_node aNode, const TXqvCliModelLibraryItemList* aList) {
  if (!aNode || !aList) return;
  pugi::xml_node items = XqvXmlNameIs(aNode, "items") ? aNode : aNode.child("items");
  // An existing "items" element is reused with its children, so a second save into the same node
  // adds its items after the earlier ones.
  if (!items) items = aNode.append_child("items");
  for (const auto& model : *aList) {
    // The node is appended only for a model that exists, so a null entry leaves no empty "item".
    if (model) model->SaveToItemXmlNode(items.append_child("item"));
  }
}

QString XqvSaveLibraryItemModelsToXml(const TXqvCliModelLibraryItemList* aList) {
  if (!aList) return {};
  pugi::xml_document doc;
  XqvLibItemXmlStart(doc);
  XqvSaveLibraryItemModelsToXmlNode(doc.append_child("items"), aList);
  return XqvLibItemXmlText(doc);
}

// The factories resolve from the global container, so the interfaces registered in aContainer must
// be resolvable there before a model is created.
void XqvRegisterLibraryItemModels(xqv::di::Container& aContainer) {
  RegisterModelLibItemBarCode(aContainer);
  RegisterModelLibItemCounter(aContainer);
  RegisterModelLibItemDocument(aContainer);
  RegisterModelLibItemDynamicContent(aContainer);
  RegisterModelLibItemEquation(aContainer);
  RegisterModelLibItemFolder(aContainer);
  RegisterModelLibItemRawCode(aContainer);
  RegisterModelLibItemImageMap(aContainer);
  RegisterModelLibItemMovie(aContainer);
  RegisterModelLibItemPicture(aContainer);
  RegisterModelLibItemSnippet(aContainer);
  RegisterModelLibItemVariable(aContainer);
}
