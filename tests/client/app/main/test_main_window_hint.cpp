// The main window hides the library item preview when it loses the
// activation (offscreen, over the general module's GUI part).
#include <QEvent>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "w_Cli_Main.h"

namespace {

class THints : public IXqvCliServiceHintManager {
 public:
  int Hidden = 0;
  QString ServiceName() const override { return QStringLiteral("HintManager"); }
  void Hide() override { ++Hidden; }
  void ShowLibrayItemPreview(const QString&, int, int, const QString&, const QString&, const QRect&,
                             const QRect&) override {}
};

class MainWindowHint : public TMainRibbonFixture {
 protected:
  void TearDown() override {
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  std::unique_ptr<TwinMain> Win;
};

}  // namespace

TEST_F(MainWindowHint, LosingTheActivationHidesThePreview) {
  Main.reset();
  Window.reset();
  auto hints = std::make_shared<THints>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceHintManager>(hints);
  Win = std::make_unique<TwinMain>(*Gui);
  TXqvCliInit::RunAfterCreateProcedures();
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(Win.get(), &activate);
  EXPECT_EQ(hints->Hidden, 0);
  QEvent deactivate(QEvent::WindowDeactivate);
  QCoreApplication::sendEvent(Win.get(), &deactivate);
  EXPECT_EQ(hints->Hidden, 1);
  // Another window losing the activation leaves the preview alone.
  QWidget other;
  QCoreApplication::sendEvent(&other, &deactivate);
  EXPECT_EQ(hints->Hidden, 1);
}
