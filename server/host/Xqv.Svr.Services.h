#pragma once
// Base of the server library's services.
#include "Xqv.Services.h"

class IXqvSvrService : public virtual IXqvService {};

class TXqvSvrService : public TXqvService {
 public:
  TXqvServiceType ServiceType() const override { return stServer; }
};
