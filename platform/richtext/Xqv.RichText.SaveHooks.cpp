#include "Xqv.RichText.SaveHooks.h"

TRVSaveHooks* RVSaveHooksOf(const TCustomRVData& aData) {
  const TRVDocumentData* root = aData.GetRootData();
  return root ? dynamic_cast<TRVSaveHooks*>(root->Hooks.get()) : nullptr;
}
