#pragma once
// The variable model (kind "variable", 5): the value, which is the item's
// text content and, in the XML, the attribute "value" of the "variable"
// element, so a copy needs no content stream.
#include <QString>

#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemVariableData {
  QString Value;
};

class IXqvCliModelLibItemVariable : public virtual IXqvCliModelLibraryItem {
 public:
  virtual QString GetValue() const = 0;
  virtual void SetValue(const QString& Value) = 0;
};

class TXqvCliModelLibItemVariable : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemVariable {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
  bool SkipsContentStream() const override { return true; }
  QString GetValue() const override { return FData.Value; }
  void SetValue(const QString& Value) override { FData.Value = Value; }

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemVariableData(); }
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  TXqvCliModelLibItemVariableData FData;
};

// Xqv.Cli.Models.LibItem.Variable's registration (container and registry).
void RegisterModelLibItemVariable(xqv::di::Container& aContainer);
