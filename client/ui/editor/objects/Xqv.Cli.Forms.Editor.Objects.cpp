#include "Xqv.Cli.Forms.Editor.Objects.h"

#include "Xqv.Cli.Forms.Editor.Barcode.h"
#include "Xqv.Cli.Forms.Editor.ImageMap.h"

void RegisterFormsEditorObjects(xqv::di::Container& aContainer) {
  RegisterFormEditorBarcode(aContainer);
  RegisterFormEditorImageMap(aContainer);
}
