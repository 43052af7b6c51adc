// Program entry of xqv10.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Version.h"

namespace {

QString Usage() {
  return QStringLiteral(
      "Usage: xqv10 [project file] [global options] [command [command options]]\n"
      "\n"
      "Commands:\n"
      "  build    generates builds of a project\n"
      "  script   runs a script\n"
      "\n"
      "Global options:\n"
      "  -help, -h   shows this help\n"
      "  -version    shows the program version\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  xqv::di::Container& container = xqv::di::GlobalContainer();
  RegisterServiceDebugLogging(container, TXqvLogIdentity::Client);
  RegisterServiceFiles(container);
  RegisterServiceFileLocking(container);
  RegisterServiceResourceLocking(container);
  RegisterServiceCancellationToken(container);
  container.Build();
  // The temporary tree is made before anything else runs: without it the
  // process reports why and ends with exit code 99.
  container.Resolve<IXqvServiceFiles>();

  QTextStream out(stdout);
  out << "Scrivane " << XqvProgramVersion() << "\n";
  const QStringList args = app.arguments().mid(1);
  if (!args.contains(QStringLiteral("-version")) && !args.contains(QStringLiteral("--version")))
    out << "\n" << Usage();
  out.flush();
  container.Clear();
  return 0;
}
