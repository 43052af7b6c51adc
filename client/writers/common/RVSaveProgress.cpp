/*
 * Reports a long save to the progress handler: the constructor decides once whether to report, and
 * Step and the destructor follow that decision.
 */
#include "RVSaveProgress.h"

TRVSaveProgress::TRVSaveProgress(TRVSaveHooks* aHooks, TRVLongOperation aOperation, int aItemCount, int aLevel,
                                 bool aReportEnd)
    : FHooks(aHooks),
      FOperation(aOperation),
      FCount(aItemCount),
      FOn(aLevel == 0 && aItemCount > 1000 && aHooks && aHooks->OnProgress),
      FReportEnd(aReportEnd) {
  if (FOn) FHooks->OnProgress(FOperation, TRVProgressStage::rvpstgStarting, 0);
}

TRVSaveProgress::~TRVSaveProgress() {
  if (FOn && FReportEnd) FHooks->OnProgress(FOperation, TRVProgressStage::rvpstgEnding, 100);
}

void TRVSaveProgress::Step(int aItemNo) {
  if (!FOn) return;
  // Multiplied in 64 bits so that large item counts cannot overflow. With 2000 items, item 19
  // gives 20 * 100 / 2000 = 1.
  const int p = int(qint64(aItemNo + 1) * 100 / FCount);
  if (p != FLast) {
    FLast = p;
    FHooks->OnProgress(FOperation, TRVProgressStage::rvpstgRunning, p);
  }
}
