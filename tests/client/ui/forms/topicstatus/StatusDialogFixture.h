#pragma once
// The program's container with an open project, for the status dialog;
// the status-list notifications and the status cache's rebuilds counted.
#include "Xqv.Cli.Services.Events.h"
#include "XqvProgramFixture.h"
#include "u_Cli_Func_Status.h"

class TStatusDialogFixture : public xqvtest::TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    FBegin = Events->OnStatusListBeginUpdate().Add([this] { ++Begins; });
    FEnd = Events->OnStatusListEndUpdate().Add([this] { ++Ends; });
    FRebuilt = Events->OnStatusListCacheUpdated().Add([this] { ++Rebuilds; });
  }
  void TearDown() override {
    Events->OnStatusListBeginUpdate().Remove(FBegin);
    Events->OnStatusListEndUpdate().Remove(FEnd);
    Events->OnStatusListCacheUpdated().Remove(FRebuilt);
    TProgramFixture::TearDown();
  }
  QStringList StoredCaptions() {
    QStringList out;
    for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) out << s.Caption;
    return out;
  }

  int Begins = 0, Ends = 0, Rebuilds = 0;

 private:
  TXqvEvent<>::HandlerId FBegin = 0, FEnd = 0, FRebuilt = 0;
};
