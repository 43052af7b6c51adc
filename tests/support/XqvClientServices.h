#pragma once
// The program's services that the client layers reach through the global
// container (the event bus, and the strings and utility services that hold
// rules such as the help-id filter), registered once for tests that drive
// the data connection and the function layer without the program's run.
// A test target that includes this header links xqv_core_events and
// xqv_client_app_services.
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"

namespace xqvtest {

inline std::shared_ptr<IXqvCliServiceEvents> RegisterClientServices() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
  if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
  if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
  return c.Resolve<IXqvCliServiceEvents>();
}

}  // namespace xqvtest
