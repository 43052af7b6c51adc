#pragma once
// Whether and how the Word or PDF document of a build is signed: the
// switch, the certificate and its password, for Word the commitment, the
// purpose, the options and the signer's address, for PDF the timestamp
// server, the signer's role and the purpose. Values go at once to the
// build's meta values, the certificate password to the project's secrets.
#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Frame.Generate.MetaBinding.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"

namespace xqv::di {
class Container;
}
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

class TfrmSignWordPdf : public TXqvFrame, public IXqvCliFrameSignWordPdf {
 public:
  explicit TfrmSignWordPdf(QWidget* aParent = nullptr);
  // Raises "Unknown commitment type" for a stored commitment outside 0 to 3
  // of a Word build.
  void SetCurrentBuild(const QString& aBuildId, const QString& aBuildKind) override;

  QCheckBox* chkSign() const { return FSign; }
  QWidget* grpMain() const { return FPages.Main; }
  QWidget* pageWord() const { return FPages.Word; }
  QWidget* pagePdf() const { return FPages.Pdf; }
  QComboBox* cbCommitment() const { return FCommitment; }
  QLineEdit* edWordRole() const { return FWordRole; }
  QLineEdit* edPdfRole() const { return FPdfRole; }
  QLineEdit* edWordCertificate() const { return FWordCertificate; }
  QLineEdit* edPdfCertificate() const { return FPdfCertificate; }
  QCheckBox* chkTimestamp() const { return FTimestamp; }
  QLineEdit* edTimestampUrl() const { return FTimestampUrl; }
  QComboBox* cbPdfPurpose() const { return FPdfPurpose; }

 private:
  QLineEdit* CertificateEdit(QWidget* aParent, const char* aName);
  void UpdateEnabledStates();

  TXqvBuildMetaBinding FBinding;
  QString FCurrentlyEditedBuildKind;
  QCheckBox* FSign = nullptr;
  TXqvWordPdfPages FPages;
  QComboBox* FCommitment = nullptr;
  QLineEdit* FWordPurpose = nullptr;
  QLineEdit* FWordCertificate = nullptr;
  QLineEdit* FWordCertificatePassword = nullptr;
  QLineEdit* FWordRole = nullptr;
  QLineEdit* FPdfCertificate = nullptr;
  QLineEdit* FPdfCertificatePassword = nullptr;
  QLineEdit* FPdfRole = nullptr;
  QComboBox* FPdfPurpose = nullptr;
  QCheckBox* FTimestamp = nullptr;
  QLineEdit* FTimestampUrl = nullptr;
};

void RegisterFrameSignWordPdf(xqv::di::Container& aContainer);
