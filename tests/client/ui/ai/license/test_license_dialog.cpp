/*
 * Checks that the licence dialog stores consent once the box is ticked and Continue is pressed,
 * and that a cancel leaves nothing stored. Each test starts with a cleared container, a temporary
 * settings directory and a newly resolved dialog. Callbacks queued in TModalAnswers act as the
 * user while ValidateLicenseAgreement runs its modal dialog, so they are set up before that call.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "XqvModalAnswers.h"
#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Dialog.AiAssistant.License.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"

namespace {

using xqvtest::TModalAnswers;

class LicenseDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is redirected before the settings service is registered, so consent is read
    // from and written to the temporary directory and not the user's own settings.
    FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    auto& c = xqv::di::GlobalContainer();
    c.Clear();
    RegisterServiceSettings(c);
    c.RegisterInstance<IXqvCliServiceUserNotification>(FNotes);
    RegisterDialogAiAssistantLicense(c);
    FDialog = c.Resolve<IXqvCliDialogAiAssistantLicense>();
  }
  void TearDown() override {
    FDialog.reset();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FOldConfigHome);
  }
  TwinDialogAiAssistantLicense& Win() { return *dynamic_cast<TwinDialogAiAssistantLicense*>(FDialog.get()); }
  bool Stored() {
    // The false default makes a missing entry read as no consent.
    return xqv::di::Resolve<IXqvServiceSettings>()->GetSettingValueAsBool(
        QStringLiteral("Forms"), QStringLiteral("winDialogAiAssistantLicenseLicenseAccepted"), false);
  }

  xqvtest::TempDir FConfig;
  QByteArray FOldConfigHome;
  std::shared_ptr<xqvtest::TRecordedNotifications> FNotes = std::make_shared<xqvtest::TRecordedNotifications>();
  std::shared_ptr<IXqvCliDialogAiAssistantLicense> FDialog;
};

TEST_F(LicenseDialog, CancelStoresNothingAndAsksAgain) {
  {
    TModalAnswers answers({[this](QWidget* w) {
      EXPECT_EQ(w, &Win());
      EXPECT_EQ(w->windowTitle(), QStringLiteral("AI Assistant license agreement"));
      EXPECT_FALSE(Win().btnContinue->isEnabled());
      Win().brnCancel->click();
    }});
    EXPECT_FALSE(FDialog->ValidateLicenseAgreement());
  }
  EXPECT_FALSE(Stored());
  TModalAnswers again({[this](QWidget*) { Win().reject(); }});
  EXPECT_FALSE(FDialog->ValidateLicenseAgreement());
  EXPECT_FALSE(Stored());
}

TEST_F(LicenseDialog, ContinueNeedsTheBoxAndIsRememberedOnce) {
  {
    TModalAnswers answers({[this](QWidget*) {
      Win().lytItemCbAgreement->click();
      EXPECT_TRUE(Win().btnContinue->isEnabled());
      // The second click unticks the box, so the button must follow it both ways and the refusal
      // below is tried without consent.
      Win().lytItemCbAgreement->click();
      EXPECT_FALSE(Win().btnContinue->isEnabled());
      // A Continue that gets through without the box is refused with a message.
      Win().done(mrContinue);
      // Still visible means done() did not close the dialog, so the modal call goes on and the
      // same dialog can be accepted next.
      EXPECT_TRUE(Win().isVisible());
      ASSERT_EQ(FNotes->GetPastNotifications().size(), 1u);
      EXPECT_EQ(FNotes->GetPastNotifications()[0].Msg,
                QStringLiteral("You need to agree to the Terms of Use and Privacy Policy before you can continue."));
      Win().lytItemCbAgreement->click();
      Win().btnContinue->click();
    }});
    EXPECT_TRUE(FDialog->ValidateLicenseAgreement());
  }
  EXPECT_TRUE(Stored());
  // Stored consent: no dialog (an unanswered one would fail the test).
  TModalAnswers none({});
  EXPECT_TRUE(FDialog->ValidateLicenseAgreement());
  EXPECT_FALSE(Win().isVisible());
}

}  // namespace
