/*
 * Sets the default projects folder, Scrivane/Projects/ below the user's Documents folder, and
 * registers the options as one shared instance.
 */
#include "Xqv.Svr.Options.Global.h"

#include <QDir>

#include "Xqv.Svr.Utils.h"

TXqvSvrOptionsGlobal::TXqvSvrOptionsGlobal()
    : FProjectsPath(GetDocumentsFolderPath() + QStringLiteral("Scrivane") + QDir::separator() +
                    QStringLiteral("Projects") + QDir::separator()) {}

void RegisterSvrOptionsGlobal(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvSvrOptionsGlobal, TXqvSvrOptionsGlobal>();
}
