#pragma once
// A flag through which one part of the program asks a long operation to stop;
// the operation tests it at points of its own choosing and stops by raising
// EOperationCancelled. Every resolve of IXqvServiceCancellationToken gives a
// new, independent token. Used on the main thread only (no locking).
#include "Xqv.Services.h"
#include "Xqv.SysUtils.h"

// Raised by a cancelled token; callers tell a cancellation from an error by
// this class.
XQV_DECLARE_EXCEPTION(EOperationCancelled, Exception);

class IXqvServiceCancellationToken {
 public:
  virtual ~IXqvServiceCancellationToken() = default;
  virtual void Cancel() = 0;
  virtual bool IsCanceled() const = 0;
  // Raises "Operation canceled" once cancellation is requested; with
  // doRaiseOnlyOnce only at the first call until Reset.
  virtual void RaiseIfCanceled(bool doRaiseOnlyOnce) = 0;
  virtual void Reset() = 0;
};

class TXqvCancellationToken : public TXqvService, public IXqvServiceCancellationToken {
 public:
  TXqvCancellationToken() { Reset(); }
  void Cancel() override { FIsCanceled = true; }
  bool IsCanceled() const override { return FIsCanceled; }
  void RaiseIfCanceled(bool doRaiseOnlyOnce) override;
  void Reset() override {
    FHasRaised = false;
    FIsCanceled = false;
  }

 private:
  bool FHasRaised = false;
  bool FIsCanceled = false;
};

// Registers TXqvCancellationToken as the transient for IXqvServiceCancellationToken.
void RegisterServiceCancellationToken(xqv::di::Container& aContainer);
