/*
 * Finds a document's save hooks at its root and tracks, per thread, the flag that a refusal sets.
 */
#include "Xqv.RichText.SaveHooks.h"

#include <utility>

TRVSaveHooks* RVSaveHooksOf(const TCustomRVData& aData) {
  const TRVDocumentData* root = aData.GetRootData();
  // Hooks of another type also give nullptr.
  return root ? dynamic_cast<TRVSaveHooks*>(root->Hooks.get()) : nullptr;
}

namespace {
thread_local bool* tRefusedAway = nullptr;  // the stretch this thread saves apart
}  // namespace

bool RVSavingAway() { return tRefusedAway != nullptr; }

void RVRefuseSavingAway() {
  if (tRefusedAway) *tRefusedAway = true;
}

// Scopes may nest: a refusal marks only the innermost, and its end brings the outer flag back.
TRVSavingAwayScope::TRVSavingAwayScope(bool& aRefused) : FOuter(std::exchange(tRefusedAway, &aRefused)) {}

TRVSavingAwayScope::~TRVSavingAwayScope() { tRefusedAway = FOuter; }
