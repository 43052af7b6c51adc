#pragma once
// Base of the server library's services and the server's own log levels
// (separate from the debug-logging levels).
#include "Xqv.Services.h"

enum TXqvSvrLogLevel { slvDebug = 0, slvVerbose, slvInfo, slvWarning, slvError };

class IXqvSvrService : public virtual IXqvService {};

class TXqvSvrService : public TXqvService {
 public:
  TXqvServiceType ServiceType() const override { return stServer; }
};
