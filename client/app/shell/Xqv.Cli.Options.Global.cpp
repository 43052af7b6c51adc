#include "Xqv.Cli.Options.Global.h"

#include <QDir>

void TXqvCliOptionsGlobal::SetProjectPath(const QString& aValue) {
  if (aValue == FProjectPath) return;
  const QString path = aValue.trimmed();
  // A blank path stays blank: made absolute it would name the current folder.
  if (path.isEmpty() || !QDir::isRelativePath(path))
    FProjectPath = path;
  else
    FProjectPath = QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

void RegisterOptionsGlobal(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliOptionsGlobal, TXqvCliOptionsGlobal>();
}
