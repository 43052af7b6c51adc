#pragma once
// The object editors over the global container: the bar-code model, the two
// editors, with the program's utility services (the model writes colours
// through them).
#include "Xqv.Cli.Forms.Editor.Objects.h"
#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"

namespace objectstest {

inline void RegisterObjectEditors() {
  xqvtest::RegisterClientServices();
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliModelLibItemBarcode>()) RegisterModelLibItemBarCode(c);
  if (!c.IsRegistered<IXqvCliFormEditorBarcode>()) RegisterFormsEditorObjects(c);
}

}  // namespace objectstest
