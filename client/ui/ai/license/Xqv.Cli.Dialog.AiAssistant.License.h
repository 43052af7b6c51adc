#pragma once
// The consent to the AI provider's terms, asked once: the answer is kept as
// the form setting "LicenseAccepted" (section "Forms", key
// "winDialogAiAssistantLicenseLicenseAccepted"). Continue needs the
// agreement box; Cancel or closing stores nothing, so the dialog comes again.
#include <QString>

#include <memory>

#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class QCheckBox;
class QLabel;
class QPushButton;

namespace xqv::di {
class Container;
}

class IXqvCliDialogAiAssistantLicense : public virtual IXqvForm {
 public:
  ~IXqvCliDialogAiAssistantLicense() override = default;
  // True at once when consent is stored; otherwise shows the dialog modally
  // and answers whether the author continued.
  virtual bool ValidateLicenseAgreement() = 0;
};

class TwinDialogAiAssistantLicense : public TXqvForm, public IXqvCliDialogAiAssistantLicense {
 public:
  explicit TwinDialogAiAssistantLicense(QWidget* aParent = nullptr);
  int ShowModal() override { return TXqvForm::ShowModal(); }
  bool ValidateLicenseAgreement() override;
  void done(int aResult) override;

  QLabel* imgHeader = nullptr;
  QLabel* lblMessage = nullptr;
  QCheckBox* lytItemCbAgreement = nullptr;
  QPushButton* brnCancel = nullptr;
  QPushButton* btnContinue = nullptr;

  // The provider's pages the notice links to.
  static const char* const TermsOfUseUrl;
  static const char* const PrivacyPolicyUrl;
  static const char* const PoliciesUrl;

 protected:
  bool FormCloseQuery() override;

 private:
  void lytItemCbAgreementClick();
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FClosingResult = 0;
};

// Registers the dialog as a singleton for IXqvCliDialogAiAssistantLicense.
void RegisterDialogAiAssistantLicense(xqv::di::Container& aContainer);
