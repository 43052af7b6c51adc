#pragma once
// The main window as the UI facade asks it for its skin: answered for
// uiMainForm on the event bus while the stand-in lives.
#include <QObject>

#include <memory>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Windows.Intf.h"

namespace xqvtest {

class TStandInMainForm : public QObject, public IXqvCliFormMain {
 public:
  explicit TStandInMainForm(std::shared_ptr<IXqvCliServiceEvents> anEvents) : FEvents(std::move(anEvents)) {
    if (FEvents)
      FId = FEvents->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
        if (aType == uiMainForm) anAnswer.ObjectInstance = this;
      });
  }
  ~TStandInMainForm() override {
    if (FEvents) FEvents->OnUIControlNeeded().Remove(FId);
  }
  bool Dark = false;
  bool IsDarkSkin() override { return Dark; }
  void SetSkin(TXqvSkinType aSkin) override { Dark = aSkin == skOffice2019Black; }
  void SetBackstageVisible(bool) override {}

 private:
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  quint64 FId = 0;
};

}  // namespace xqvtest
