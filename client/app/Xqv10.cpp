// Program entry of xqv10: the application object, the container, the files
// service's temporary tree (exit code 99 without it), then the run routine,
// whose result is the exit code.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QThreadPool>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef XQV_WITH_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Services.Application.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Components.WebViewHost.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"

int main(int argc, char** argv) {
#ifdef XQV_WITH_JEMALLOC
  // The pages that frees leave unused are given back by a thread of the
  // allocator's own, not on the way of the program.
  bool background = true;
  mallctl("background_thread", nullptr, nullptr, &background, sizeof background);
#endif
  // Without TZ the C library reads /etc/localtime again at every local
  // date-time conversion, which dominates reading large tables.
  if (!std::getenv("TZ") && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  XqvCliSetProcessArguments(args);

  // The command line is the program's own: Qt sees none of it (its
  // settings come from the environment, QT_QPA_PLATFORM and the like).
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  std::unique_ptr<QCoreApplication> app;

  int exitCode = 1;
  try {
    // The embedded browser's needs before the application object exists.
    XqvWebViewStartEnvironment();
    app = XqvCliCreateApplicationObject(qtArgc, qtArgv, args);
#ifdef XQV_QUICK_EXIT
    // Such a run ends below without freeing what is left.
    XqvSetProcessEndsWithoutFreeing(!qobject_cast<QApplication*>(app.get()));
#endif
    TXqvCliInit::BuildDiContainer();
    // The temporary tree is made before anything else runs: without it the
    // process reports why and ends with exit code 99.
    xqv::di::Resolve<IXqvServiceFiles>();
    exitCode = xqv::di::Resolve<IXqvCliServiceApplication>()->Run();
  } catch (...) {
    // What escapes the run routine ends the program with a message and 1.
    std::fprintf(stderr, "Scrivane: %s\n", qUtf8Printable(XqvExceptionMessage(std::current_exception())));
    exitCode = 1;
  }
  // Services and windows go before the application object.
  xqv::di::GlobalContainer().Clear();
  TXqvCliInit::ClearAfterCreateProcedures();
#ifdef XQV_QUICK_EXIT
  // A run without windows has now closed the project, saved the settings,
  // written and closed its files and removed its temporary folders. What is
  // left, the application object and the libraries' own statics, only
  // frees memory (and the font configuration, which the offscreen platform
  // loads in its destructor just to release it): the process ends here,
  // once the work handed to the thread pool is done and the C streams are
  // flushed. Sanitized builds take the whole way, for the leak check.
  if (app && !qobject_cast<QApplication*>(app.get())) {
    QThreadPool::globalInstance()->waitForDone();
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
#endif
  return exitCode;
}
