/*
 * Supplies the kind name and database kind of folders and registers the model under that same
 * pair; everything else is inherited behaviour.
 */
#include "Xqv.Cli.Models.LibItem.Folder.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvCliModelLibItemFolder::GetKind() const { return QStringLiteral("folder"); }
int TXqvCliModelLibItemFolder::GetKindDb() const { return xlkFolder; }

void RegisterModelLibItemFolder(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemFolder, TXqvCliModelLibItemFolder>(aContainer, xlkFolder, "folder");
}
