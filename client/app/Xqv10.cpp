// Program entry of xqv10.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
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
  container.Build();

  QTextStream out(stdout);
  out << "Scrivane " << XqvProgramVersion() << "\n";
  const QStringList args = app.arguments().mid(1);
  if (!args.contains(QStringLiteral("-version")) && !args.contains(QStringLiteral("--version")))
    out << "\n" << Usage();
  out.flush();
  container.Clear();
  return 0;
}
