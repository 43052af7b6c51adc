/*
 * Supplies the kind name and database kind of dynamic content and registers the model under that
 * same pair; load and save behaviour is inherited from the base.
 */
#include "Xqv.Cli.Models.LibItem.DynamicContent.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemDynamicContent::GetKind() const { return QStringLiteral("dynamic_content"); }
int TXqvCliModelLibItemDynamicContent::GetKindDb() const { return xlkDynamicContent; }

void RegisterModelLibItemDynamicContent(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemDynamicContent, TXqvCliModelLibItemDynamicContent>(aContainer, xlkDynamicContent, "dynamic_content");
}
