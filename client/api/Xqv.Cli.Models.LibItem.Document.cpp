/*
 * Supplies the kind name and database kind of documents and registers the model under that same
 * pair; everything else is inherited behaviour.
 */
#include "Xqv.Cli.Models.LibItem.Document.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemDocument::GetKind() const { return QStringLiteral("document"); }
int TXqvCliModelLibItemDocument::GetKindDb() const { return xlkDocument; }

void RegisterModelLibItemDocument(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemDocument, TXqvCliModelLibItemDocument>(aContainer, xlkDocument, "document");
}
