#pragma once
// A container with the utility and strings services, as the program sets
// them up.
#include <memory>

#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"

struct TServices {
  xqv::di::Container Container;
  std::shared_ptr<IXqvCliServiceUtils> Utils;
  std::shared_ptr<IXqvCliServiceStrings> Strings;

  TServices() {
    RegisterServiceUtils(Container);
    RegisterServiceStrings(Container);
    Utils = Container.Resolve<IXqvCliServiceUtils>();
    Strings = Container.Resolve<IXqvCliServiceStrings>();
  }
};
