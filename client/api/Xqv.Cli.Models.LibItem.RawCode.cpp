/*
 * Gives the raw code model its kind name and number, and registers the pair; the rest of its
 * behaviour is inherited from the base.
 */
#include "Xqv.Cli.Models.LibItem.RawCode.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemRawCode::GetKind() const { return QStringLiteral("html_code"); }
int TXqvCliModelLibItemRawCode::GetKindDb() const { return xlkHtmlCode; }

void RegisterModelLibItemRawCode(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemRawCode, TXqvCliModelLibItemRawCode>(aContainer, xlkHtmlCode, "html_code");
}
