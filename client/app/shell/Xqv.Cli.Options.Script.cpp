/*
 * Binds the script option holder that TXqvCliServiceCommandLine::Inject resolves.
 */
#include "Xqv.Cli.Options.Script.h"

void RegisterOptionsScript(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliOptionsScript, TXqvCliOptionsScript>();
}
