/*
 * Moves a variable's single value between FData and its two stores: the "value" attribute in XML,
 * and the item's content text in the project.
 */
#include "Xqv.Cli.Models.LibItem.Variable.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemVariable::GetKind() const { return QStringLiteral("variable"); }
int TXqvCliModelLibItemVariable::GetKindDb() const { return xlkVariable; }

void TXqvCliModelLibItemVariable::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    // Starts from an empty value, so the text of a previously loaded item cannot remain in the
    // model.
    DoResetAdditionalPayload();
    XqvLibItemAttr(aNode, "value", FData.Value);
  });
}

void TXqvCliModelLibItemVariable::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] { XqvLibItemSetAttr(aNode, "value", FData.Value); });
}

void TXqvCliModelLibItemVariable::DoLoadPayloadFromDb(const QString& anItemId) {
  FData.Value = LibraryItems().GetItemContentAsText(anItemId);
}

void TXqvCliModelLibItemVariable::DoApplyPayloadToDb(const QString& anItemId) {
  // An empty value is passed on like any other, so clearing the variable also reaches the stored
  // content.
  LibraryItems().SetItemContentFromText(anItemId, FData.Value);
}

void RegisterModelLibItemVariable(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemVariable, TXqvCliModelLibItemVariable>(aContainer, xlkVariable,
                                                                                            "variable");
}
