/*
 * Wraps elements of a pugixml document in small objects that hold just a node handle, so reads and
 * writes go straight to the document and nothing is cached. The list classes keep the parent
 * element and find children by name and position again at each call, which means an index shifts
 * when a sibling of that name is inserted before it. GetComponentDataRoot is the way in, and
 * nested wrappers are made on request from there.
 */
#include "u_Cli_Xml_OOoDictionaries.h"

#include <cstring>

#include "Xqv.Services.Xml.h"

namespace {

// pugixml gives an empty string for a null node or a missing attribute, so a missing attribute and
// an empty one read the same.
QString Attribute(const pugi::xml_node& aNode, const char* aName) {
  return QString::fromUtf8(aNode.attribute(aName).value());
}

// The node is a handle passed by value, so the change still reaches the document; a missing
// attribute is created on the first set.
void SetAttribute(pugi::xml_node aNode, const char* aName, const QString& aValue) {
  if (!aNode) return;
  pugi::xml_attribute a = aNode.attribute(aName);
  if (!a) a = aNode.append_attribute(aName);
  a.set_value(aValue.toUtf8().constData());
}

// The children of one element name, in document order.
pugi::xml_node Child(const pugi::xml_node& aParent, const char* aName, int anIndex) {
  if (anIndex < 0) return {};
  int i = 0;
  // Only siblings of that name count: among the children prop, node, prop, index 1 of "prop" is
  // the third child.
  for (pugi::xml_node c = aParent.child(aName); c; c = c.next_sibling(aName))
    if (i++ == anIndex) return c;
  return {};
}

int ChildCount(const pugi::xml_node& aParent, const char* aName) {
  int n = 0;
  for (pugi::xml_node c = aParent.child(aName); c; c = c.next_sibling(aName)) ++n;
  return n;
}

// With two "prop" children, index 1 inserts before the second; index 2 or -1 finds none and
// appends after all children, whatever their names.
pugi::xml_node InsertChild(pugi::xml_node aParent, const char* aName, int anIndex) {
  if (!aParent) return {};
  const pugi::xml_node before = Child(aParent, aName, anIndex);
  return before ? aParent.insert_child_before(aName, before) : aParent.append_child(aName);
}

}  // namespace

// --- prop ---------------------------------------------------------------------------

QString TXMLPropType::GetName() const { return Attribute(FNode, "name"); }
void TXMLPropType::SetName(const QString& aValue) { SetAttribute(FNode, "name", aValue); }
QString TXMLPropType::GetType() const { return Attribute(FNode, "type"); }
void TXMLPropType::SetType(const QString& aValue) { SetAttribute(FNode, "type", aValue); }
QString TXMLPropType::GetValue() const { return XqvXmlText(FNode.child("value")); }

void TXMLPropType::SetValue(const QString& aValue) {
  if (!FNode) return;
  pugi::xml_node v = FNode.child("value");
  if (!v) v = FNode.append_child("value");
  XqvXmlSetText(v, aValue);
}

// Count() is one past the last index, so Insert finds no element there and appends.
std::shared_ptr<IXMLPropType> TXMLPropTypeList::Add() { return Insert(Count()); }
std::shared_ptr<IXMLPropType> TXMLPropTypeList::Insert(int anIndex) {
  return std::make_shared<TXMLPropType>(InsertChild(FParent, "prop", anIndex));
}
// Out of range this is a wrapper around a null element, not a null pointer, so testing the pointer
// tells nothing.
std::shared_ptr<IXMLPropType> TXMLPropTypeList::Get_Item(int anIndex) const {
  return std::make_shared<TXMLPropType>(Child(FParent, "prop", anIndex));
}
int TXMLPropTypeList::Count() const { return ChildCount(FParent, "prop"); }

// --- node ---------------------------------------------------------------------------

QString TXMLNodeType::GetName() const { return Attribute(FNode, "name"); }
void TXMLNodeType::SetName(const QString& aValue) { SetAttribute(FNode, "name", aValue); }
QString TXMLNodeType::GetOp() const { return Attribute(FNode, "op"); }
void TXMLNodeType::SetOp(const QString& aValue) { SetAttribute(FNode, "op", aValue); }
std::shared_ptr<IXMLPropTypeList> TXMLNodeType::GetProp() const { return std::make_shared<TXMLPropTypeList>(FNode); }
std::shared_ptr<IXMLNodeTypeList> TXMLNodeType::GetNode() const { return std::make_shared<TXMLNodeTypeList>(FNode); }

std::shared_ptr<IXMLNodeType> TXMLNodeTypeList::Add() { return Insert(Count()); }
std::shared_ptr<IXMLNodeType> TXMLNodeTypeList::Insert(int anIndex) {
  return std::make_shared<TXMLNodeType>(InsertChild(FParent, "node", anIndex));
}
std::shared_ptr<IXMLNodeType> TXMLNodeTypeList::Get_Item(int anIndex) const {
  return std::make_shared<TXMLNodeType>(Child(FParent, "node", anIndex));
}
int TXMLNodeTypeList::Count() const { return ChildCount(FParent, "node"); }

// --- component-data -------------------------------------------------------------------

QString TXMLComponentdataType::GetName() const { return Attribute(FNode, "name"); }
void TXMLComponentdataType::SetName(const QString& aValue) { SetAttribute(FNode, "name", aValue); }
QString TXMLComponentdataType::GetPackage() const { return Attribute(FNode, "package"); }
void TXMLComponentdataType::SetPackage(const QString& aValue) { SetAttribute(FNode, "package", aValue); }
std::shared_ptr<IXMLNodeType> TXMLComponentdataType::GetNode() const {
  return std::make_shared<TXMLNodeType>(FNode.child("node"));
}

std::shared_ptr<IXMLComponentdataType> GetComponentDataRoot(const pugi::xml_document& aDocument) {
  const pugi::xml_node root = aDocument.document_element();
  // The comparison is exact, so a root still named with its prefix gives null.
  if (!root || std::strcmp(root.name(), "component-data") != 0) return nullptr;
  return std::make_shared<TXMLComponentdataType>(root);
}
