#pragma once
// The progress report of a long save, shared by the writers: a save of the
// main document (level 0) with more than 1000 items tells the document's
// progress handler that it starts, each whole per cent it reaches and that
// it ends.
#include "Xqv.RichText.SaveHooks.h"

class TRVSaveProgress {
 public:
  // aHooks may be nullptr (no report). With aReportEnd false the end stage
  // is not reported (an RTF save of a part of a document).
  TRVSaveProgress(TRVSaveHooks* aHooks, TRVLongOperation aOperation, int aItemCount, int aLevel,
                  bool aReportEnd = true);
  ~TRVSaveProgress();
  TRVSaveProgress(const TRVSaveProgress&) = delete;
  TRVSaveProgress& operator=(const TRVSaveProgress&) = delete;

  // Item aItemNo (0-based) has been written.
  void Step(int aItemNo);
  bool IsOn() const { return FOn; }

 private:
  TRVSaveHooks* FHooks;
  TRVLongOperation FOperation;
  int FCount;
  int FLast = 0;
  bool FOn;
  bool FReportEnd;
};
