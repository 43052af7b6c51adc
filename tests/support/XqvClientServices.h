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

// One object of class T, made on first use and registered in the global
// container as the singleton for I (a test's stand-in for a service or a
// window); the same object on every later call.
template <class T, class I>
std::shared_ptr<T> RegisteredInstance() {
  static const std::shared_ptr<T> instance = [] {
    auto made = std::make_shared<T>();
    xqv::di::GlobalContainer().RegisterInstance<I>(made);
    return made;
  }();
  return instance;
}

}  // namespace xqvtest
