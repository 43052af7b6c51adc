#pragma once
// The data-aware controls of some table groups of the data connection
// suspended for a scope (resumed however the scope is left); nothing while
// no data connection exists.
#include "m_Cli_DataConnection.h"

class TXqvDataControlsSuspended {
 public:
  explicit TXqvDataControlsSuspended(TXqvDataCtrlGroups aGroups = kXqvAllDataCtrlGroups) : FGroups(aGroups) {
    if (modDataConnection) modDataConnection->BeginUpdateDataControls(FGroups);
  }
  ~TXqvDataControlsSuspended() {
    if (modDataConnection) modDataConnection->EndUpdateDataControls(FGroups);
  }
  TXqvDataControlsSuspended(const TXqvDataControlsSuspended&) = delete;
  TXqvDataControlsSuspended& operator=(const TXqvDataControlsSuspended&) = delete;

 private:
  TXqvDataCtrlGroups FGroups;
};
