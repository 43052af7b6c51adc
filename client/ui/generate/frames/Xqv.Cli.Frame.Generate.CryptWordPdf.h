#pragma once
// Whether and how the Word or PDF document of a build is encrypted: the
// switch, the algorithm, the Word password; for PDF the metadata, the
// user permissions and the owner and user passwords. Values go at once to
// the build's meta values, passwords to the project's secrets.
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
class QListWidget;
class QRadioButton;
class QWidget;

class TfrmCryptWordPdf : public TXqvFrame, public IXqvCliFrameCryptWordPdf {
 public:
  explicit TfrmCryptWordPdf(QWidget* aParent = nullptr);
  void SetCurrentBuildId(const QString& aBuildId, const QString& aBuildKind) override;

  QCheckBox* chkEncrypt() const { return FEncrypt; }
  QWidget* grpMain() const { return FPages.Main; }
  QWidget* pageWord() const { return FPages.Word; }
  QWidget* pagePdf() const { return FPages.Pdf; }
  QComboBox* cbWordAlgorithm() const { return FWordAlgorithm; }
  QLineEdit* edWordPassword() const { return FWordPassword; }
  QComboBox* cbPdfAlgorithm() const { return FPdfAlgorithm; }
  QCheckBox* chkPdfMetadata() const { return FPdfMetadata; }
  QComboBox* cbPrinting() const { return FPrinting; }
  QComboBox* cbCopying() const { return FCopying; }
  QListWidget* lstModifying() const { return FModifying; }
  QLineEdit* edOwnerPassword() const { return FOwnerPassword; }
  QLineEdit* edUserPassword() const { return FUserPassword; }

 private:
  void UpdateEnabledStates();

  TXqvBuildMetaBinding FBinding;
  QString FCurrentlyEditedBuildKind;
  QCheckBox* FEncrypt = nullptr;
  TXqvWordPdfPages FPages;
  QComboBox* FWordAlgorithm = nullptr;
  QLineEdit* FWordPassword = nullptr;
  QComboBox* FPdfAlgorithm = nullptr;
  QCheckBox* FPdfMetadata = nullptr;
  QComboBox* FPrinting = nullptr;
  QComboBox* FCopying = nullptr;
  QListWidget* FModifying = nullptr;
  QRadioButton* FUsePassword = nullptr;
  QRadioButton* FUseCertificate = nullptr;
  QWidget* FPasswordGroup = nullptr;
  QWidget* FCertificateGroup = nullptr;
  QLineEdit* FOwnerPassword = nullptr;
  QLineEdit* FUserPassword = nullptr;
  QLineEdit* FCertificatePath = nullptr;
  QLineEdit* FCertificatePassword = nullptr;
};

void RegisterFrameCryptWordPdf(xqv::di::Container& aContainer);
