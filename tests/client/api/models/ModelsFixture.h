#pragma once
// The twelve kinds registered in the global container and the registry, and
// typed access to a new model of a kind.
#include <gtest/gtest.h>

#include <memory>

#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Models.LibItem.Counter.h"
#include "Xqv.Cli.Models.LibItem.Document.h"
#include "Xqv.Cli.Models.LibItem.DynamicContent.h"
#include "Xqv.Cli.Models.LibItem.Equation.h"
#include "Xqv.Cli.Models.LibItem.Folder.h"
#include "Xqv.Cli.Models.LibItem.ImageMap.h"
#include "Xqv.Cli.Models.LibItem.Movie.h"
#include "Xqv.Cli.Models.LibItem.Picture.h"
#include "Xqv.Cli.Models.LibItem.RawCode.h"
#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Models.LibItem.Snippet.h"
#include "Xqv.Cli.Models.LibItem.Variable.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"

namespace modeltest {

using TModel = std::shared_ptr<IXqvCliModelLibraryItem>;

inline void RegisterModels() {
  xqvtest::RegisterClientServices();
  xqv::di::Container& c = xqv::di::GlobalContainer();
  static const bool once = [&] {
    XqvRegisterLibraryItemModels(c);
    return true;
  }();
  (void)once;
}

// A new model of the kind, as the interface I (null when it is none).
template <class I = IXqvCliModelLibraryItem>
std::shared_ptr<I> New(const char* aKind) {
  RegisterModels();
  return std::dynamic_pointer_cast<I>(XqvCreateLibraryItemModelByKind(QString::fromLatin1(aKind)));
}

template <class I>
I& As(const TModel& aModel) {
  auto* p = dynamic_cast<I*>(aModel.get());
  if (!p) throw std::runtime_error("model of another kind");
  return *p;
}

}  // namespace modeltest
