#pragma once
// Typed access to the "dictionaries.xcu" file of an office-suite dictionary
// package, read after every "oor:" prefix has been removed from its text:
// the root "component-data" with one "node" child, nested "node" elements
// (the configuration nodes, the dictionary entries among them) and their
// "prop" children, each holding its text in a child element "value".
//
// Each class wraps one element of a pugixml document that the caller keeps
// alive; an absent element reads as empty and its setters do nothing.
#include <QString>

#include <memory>

#include <pugixml.hpp>

class IXMLPropType {
 public:
  virtual ~IXMLPropType() = default;
  virtual QString GetName() const = 0;
  virtual void SetName(const QString& aValue) = 0;
  virtual QString GetType() const = 0;
  virtual void SetType(const QString& aValue) = 0;
  // The text of the child element "value".
  virtual QString GetValue() const = 0;
  virtual void SetValue(const QString& aValue) = 0;
};

class IXMLPropTypeList {
 public:
  virtual ~IXMLPropTypeList() = default;
  virtual std::shared_ptr<IXMLPropType> Add() = 0;
  // Before the element at anIndex (appended when there is none).
  virtual std::shared_ptr<IXMLPropType> Insert(int anIndex) = 0;
  virtual std::shared_ptr<IXMLPropType> Get_Item(int anIndex) const = 0;
  virtual int Count() const = 0;
};

class IXMLNodeTypeList;

class IXMLNodeType {
 public:
  virtual ~IXMLNodeType() = default;
  virtual QString GetName() const = 0;
  virtual void SetName(const QString& aValue) = 0;
  virtual QString GetOp() const = 0;
  virtual void SetOp(const QString& aValue) = 0;
  virtual std::shared_ptr<IXMLPropTypeList> GetProp() const = 0;
  virtual std::shared_ptr<IXMLNodeTypeList> GetNode() const = 0;
};

class IXMLNodeTypeList {
 public:
  virtual ~IXMLNodeTypeList() = default;
  virtual std::shared_ptr<IXMLNodeType> Add() = 0;
  virtual std::shared_ptr<IXMLNodeType> Insert(int anIndex) = 0;
  virtual std::shared_ptr<IXMLNodeType> Get_Item(int anIndex) const = 0;
  virtual int Count() const = 0;
};

class IXMLComponentdataType {
 public:
  virtual ~IXMLComponentdataType() = default;
  virtual QString GetName() const = 0;
  virtual void SetName(const QString& aValue) = 0;
  virtual QString GetPackage() const = 0;
  virtual void SetPackage(const QString& aValue) = 0;
  // The (first) child element "node".
  virtual std::shared_ptr<IXMLNodeType> GetNode() const = 0;
};

// The element classes behind the interfaces.
class TXMLPropType : public IXMLPropType {
 public:
  explicit TXMLPropType(pugi::xml_node aNode) : FNode(aNode) {}
  QString GetName() const override;
  void SetName(const QString& aValue) override;
  QString GetType() const override;
  void SetType(const QString& aValue) override;
  QString GetValue() const override;
  void SetValue(const QString& aValue) override;

 private:
  pugi::xml_node FNode;
};

class TXMLPropTypeList : public IXMLPropTypeList {
 public:
  explicit TXMLPropTypeList(pugi::xml_node aParent) : FParent(aParent) {}
  std::shared_ptr<IXMLPropType> Add() override;
  std::shared_ptr<IXMLPropType> Insert(int anIndex) override;
  std::shared_ptr<IXMLPropType> Get_Item(int anIndex) const override;
  int Count() const override;

 private:
  pugi::xml_node FParent;
};

class TXMLNodeType : public IXMLNodeType {
 public:
  explicit TXMLNodeType(pugi::xml_node aNode) : FNode(aNode) {}
  QString GetName() const override;
  void SetName(const QString& aValue) override;
  QString GetOp() const override;
  void SetOp(const QString& aValue) override;
  std::shared_ptr<IXMLPropTypeList> GetProp() const override;
  std::shared_ptr<IXMLNodeTypeList> GetNode() const override;

 private:
  pugi::xml_node FNode;
};

class TXMLNodeTypeList : public IXMLNodeTypeList {
 public:
  explicit TXMLNodeTypeList(pugi::xml_node aParent) : FParent(aParent) {}
  std::shared_ptr<IXMLNodeType> Add() override;
  std::shared_ptr<IXMLNodeType> Insert(int anIndex) override;
  std::shared_ptr<IXMLNodeType> Get_Item(int anIndex) const override;
  int Count() const override;

 private:
  pugi::xml_node FParent;
};

class TXMLComponentdataType : public IXMLComponentdataType {
 public:
  explicit TXMLComponentdataType(pugi::xml_node aNode) : FNode(aNode) {}
  QString GetName() const override;
  void SetName(const QString& aValue) override;
  QString GetPackage() const override;
  void SetPackage(const QString& aValue) override;
  std::shared_ptr<IXMLNodeType> GetNode() const override;

 private:
  pugi::xml_node FNode;
};

// The document's root element as "component-data"; null when the root
// element has another name (or there is none).
std::shared_ptr<IXMLComponentdataType> GetComponentDataRoot(const pugi::xml_document& aDocument);
