/*
 * Gives the snippet model its kind name and number, and registers the pair; the rest of its
 * behaviour is inherited from the base.
 */
#include "Xqv.Cli.Models.LibItem.Snippet.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemSnippet::GetKind() const { return QStringLiteral("snippet"); }
int TXqvCliModelLibItemSnippet::GetKindDb() const { return xlkSnippet; }

void RegisterModelLibItemSnippet(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemSnippet, TXqvCliModelLibItemSnippet>(aContainer, xlkSnippet, "snippet");
}
