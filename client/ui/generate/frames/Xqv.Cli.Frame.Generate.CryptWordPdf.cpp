/*
 * Shows and edits the encryption settings of one build, with a Word page and a PDF page below a
 * common switch. The constructor creates the controls, fills the algorithm lists and then ties
 * each control to a meta key or secret through FBinding. SetCurrentBuildId loads a build through
 * that binding and picks the page. Controls that stand for several flags, such as printing and
 * copying, have their own load and store code, and the two must mirror each other.
 * UpdateEnabledStates derives what can be edited from the switch and the radio buttons.
 */
#include "Xqv.Cli.Frame.Generate.CryptWordPdf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_BuildsMeta.h"

namespace {

// Algorithm texts handed to the binding. They are not translated, because the lists hold the names
// that the encryption services return.
const QString kWordDefault = QStringLiteral("AES256");
const QString kPdfDefault = QStringLiteral("AES 256 bits (Acrobat 9)");
// The four modifications and their keys, in the list's order.
const char* const kModifyKeys[] = {"PdfPermModify", "PdfPermFormFill", "PdfPermAnnotation", "PdfPermDocAssembly"};

}  // namespace

TfrmCryptWordPdf::TfrmCryptWordPdf(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmCryptWordPdf"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FEncrypt = new QCheckBox(XqvTr("Encrypt Document"), this);
  FEncrypt->setObjectName(QStringLiteral("chkEncryptDocument"));
  // The header takes the check box over as its child, so it lies outside FPages.Main and can still
  // be clicked when UpdateEnabledStates disables that group.
  layout->addWidget(XqvGenerateFrameHeader(this, XqvTr("Encrypt Document"), XqvTr("Password-protect the document"), 266, FEncrypt));

  FPages = XqvWordPdfPages(this, layout, QStringLiteral("pageWordEncrypt"), QStringLiteral("pagePdfEncrypt"));

  // Word.
  auto* wordLayout = new QVBoxLayout(FPages.Word);
  auto* wordGroup = new QGroupBox(XqvTr("Encrypt options"), FPages.Word);
  auto* wordForm = new QFormLayout(wordGroup);
  FWordPassword = new QLineEdit(wordGroup);
  FWordPassword->setObjectName(QStringLiteral("edWordPassword"));
  FWordAlgorithm = new QComboBox(wordGroup);
  FWordAlgorithm->setObjectName(QStringLiteral("cbWordAlgorithm"));
  wordForm->addRow(XqvTr("Password :"), FWordPassword);
  wordForm->addRow(XqvTr("Encryption algorithm :"), FWordAlgorithm);
  wordLayout->addWidget(wordGroup);
  wordLayout->addStretch(1);

  // PDF.
  auto* pdfLayout = new QVBoxLayout(FPages.Pdf);
  auto* options = new QGroupBox(XqvTr("Encrypt options"), FPages.Pdf);
  auto* optionsForm = new QFormLayout(options);
  FPdfAlgorithm = new QComboBox(options);
  FPdfAlgorithm->setObjectName(QStringLiteral("cbPdfAlgorithm"));
  FPdfMetadata = new QCheckBox(XqvTr("Encrypt Metadata"), options);
  FPdfMetadata->setObjectName(QStringLiteral("chkEncryptMetadata"));
  optionsForm->addRow(XqvTr("Encryption algorithm :"), FPdfAlgorithm);
  optionsForm->addRow(QString(), FPdfMetadata);
  pdfLayout->addWidget(options);
  auto* permissions = new QGroupBox(XqvTr("User permissions"), FPages.Pdf);
  auto* permissionsForm = new QFormLayout(permissions);
  FPrinting = new QComboBox(permissions);
  FPrinting->setObjectName(QStringLiteral("cbPrinting"));
  // The positions carry meaning: the load and store code below read 0 as no printing, 1 as low and
  // 2 as high resolution. A new entry or another order needs both changed.
  FPrinting->addItems({XqvTr("Not Allowed"), XqvTr("Low Resolution (150 dpi)"), XqvTr("High Resolution")});
  FCopying = new QComboBox(permissions);
  FCopying->setObjectName(QStringLiteral("cbCopying"));
  FCopying->addItems({XqvTr("Disabled"), XqvTr("Enable text access for screen read devices for the visually impaired"),
                      XqvTr("Enable copying of text, images, and other content")});
  FModifying = new QListWidget(permissions);
  FModifying->setObjectName(QStringLiteral("lstModifying"));
  // Row i belongs to kModifyKeys[i], so the texts here and the keys there must keep the same
  // order.
  for (const QString& m : {XqvTr("Modify"), XqvTr("Form Fill"), XqvTr("Annotation"), XqvTr("Document Assembly")}) {
    auto* item = new QListWidgetItem(m, FModifying);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // Room for the four rows plus 8 pixels: a row hint of 17 gives 76. The rows must exist by now,
  // since Qt returns -1 as the hint of a missing row.
  FModifying->setMaximumHeight(FModifying->sizeHintForRow(0) * 4 + 8);
  permissionsForm->addRow(XqvTr("Printing :"), FPrinting);
  permissionsForm->addRow(XqvTr("Copying :"), FCopying);
  permissionsForm->addRow(XqvTr("Modifying :"), FModifying);
  pdfLayout->addWidget(permissions);
  FPasswordGroup = new QGroupBox(XqvTr("Password encryption"), FPages.Pdf);
  auto* passwordForm = new QFormLayout(FPasswordGroup);
  FUsePassword = new QRadioButton(XqvTr("Use password encryption"), FPasswordGroup);
  FOwnerPassword = new QLineEdit(FPasswordGroup);
  FOwnerPassword->setObjectName(QStringLiteral("edOwnerPassword"));
  FUserPassword = new QLineEdit(FPasswordGroup);
  FUserPassword->setObjectName(QStringLiteral("edUserPassword"));
  passwordForm->addRow(FUsePassword);
  passwordForm->addRow(XqvTr("Owner password :"), FOwnerPassword);
  passwordForm->addRow(XqvTr("User password :"), FUserPassword);
  pdfLayout->addWidget(FPasswordGroup);
  // Certificate encryption is kept in the build but not offered: only
  // password encryption is shown and edited.
  FCertificateGroup = new QGroupBox(XqvTr("Certificate encryption"), FPages.Pdf);
  auto* certificateForm = new QFormLayout(FCertificateGroup);
  FUseCertificate = new QRadioButton(XqvTr("Use certificate encryption"), FCertificateGroup);
  FCertificatePath = new QLineEdit(FCertificateGroup);
  FCertificatePassword = new QLineEdit(FCertificateGroup);
  certificateForm->addRow(FUseCertificate);
  certificateForm->addRow(XqvTr("Encryption certificate :"), FCertificatePath);
  certificateForm->addRow(XqvTr("Certificate password :"), FCertificatePassword);
  pdfLayout->addWidget(FCertificateGroup);
  FUsePassword->hide();
  FCertificateGroup->hide();
  pdfLayout->addStretch(1);

  // The algorithm lists come from the two encryption services.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // A service that is not registered leaves its list empty instead of failing.
  if (const auto office = c.TryResolve<IXqvCliServiceOfficeEncryptor>()) FWordAlgorithm->addItems(office->GetSupportedEncryptionAlgorithms());
  if (const auto pdf = c.TryResolve<IXqvCliServicePdfEncryptor>()) FPdfAlgorithm->addItems(pdf->GetSupportedEncryptionAlgorithms());

  FBinding.BindCheck(FEncrypt, QStringLiteral("CryptEnabled"), false);
  FBinding.BindSecret(FWordPassword, QStringLiteral("WordCryptPass"));
  FBinding.BindChoiceText(FWordAlgorithm, QStringLiteral("WordCryptAlgo"), kWordDefault);
  FBinding.BindChoiceText(FPdfAlgorithm, QStringLiteral("PdfCryptAlgo"), kPdfDefault);
  FBinding.BindCheck(FPdfMetadata, QStringLiteral("PdfCryptMetadata"), true);
  FBinding.BindSecret(FOwnerPassword, QStringLiteral("PdfOwnerPass"));
  FBinding.BindSecret(FUserPassword, QStringLiteral("PdfUserPass"));
  FBinding.BindSecret(FCertificatePassword, QStringLiteral("PdfCertPass"));
  FBinding.BindText(FCertificatePath, QStringLiteral("PdfCertificatePath"));
  // Loads the controls that have no one-to-one key. The certificate flag counts as off when it is
  // not stored.
  FBinding.Bind([this](const QString& aBuildId) {
    const bool useCertificate = XqvBuildsMeta && XqvBuildsMeta->GetItemMetaBoolValue(aBuildId, QStringLiteral("PdfCryptUseCert"), false);
    // Both buttons are set explicitly: they have different parents, and Qt makes radio buttons
    // exclusive only among siblings.
    FUseCertificate->setChecked(useCertificate);
    FUsePassword->setChecked(!useCertificate);
    // A permission that is not stored counts as granted, and so does each one when there is no
    // meta API.
    auto meta = [&](const char* aKey) {
      return !XqvBuildsMeta || XqvBuildsMeta->GetItemMetaBoolValue(aBuildId, QLatin1String(aKey), true);
    };
    // Two flags fold into one index and the stronger one wins: high resolution gives 2 whatever
    // PdfPermPrint says, PdfPermPrint alone gives 1, neither gives 0.
    FPrinting->setCurrentIndex(meta("PdfPermHighResPrint") ? 2 : meta("PdfPermPrint") ? 1 : 0);
    FCopying->setCurrentIndex(meta("PdfPermCopy") ? 2 : meta("PdfPermAccessibility") ? 1 : 0);
    for (int i = 0; i < 4; ++i) FModifying->item(i)->setCheckState(meta(kModifyKeys[i]) ? Qt::Checked : Qt::Unchecked);
  });
  // Writes one flag through the binding. The inner lambda captures the key and value by reference,
  // so it may run only while the Store call lasts.
  const auto storeBool = [this](const char* aKey, bool aValue) {
    FBinding.Store([&](const QString& aBuildId) {
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaBoolValue(aBuildId, QLatin1String(aKey), aValue);
    });
  };
  // The reverse of the load: index 2 stores true and true, index 1 true and false, index 0 false
  // and false. Both flags are written each time, so lowering the choice also clears the stronger
  // flag.
  QObject::connect(FPrinting, &QComboBox::currentIndexChanged, this, [storeBool](int i) {
    storeBool("PdfPermPrint", i >= 1);
    storeBool("PdfPermHighResPrint", i == 2);
  });
  // Same scheme as for printing: 1 grants access for screen readers alone, 2 grants that and
  // copying.
  QObject::connect(FCopying, &QComboBox::currentIndexChanged, this, [storeBool](int i) {
    storeBool("PdfPermAccessibility", i >= 1);
    storeBool("PdfPermCopy", i == 2);
  });
  QObject::connect(FModifying, &QListWidget::itemChanged, this, [this, storeBool](QListWidgetItem* anItem) {
    const int i = FModifying->row(anItem);
    if (i >= 0 && i < 4) storeBool(kModifyKeys[i], anItem->checkState() == Qt::Checked);
  });
  const auto radio = [this, storeBool] {
    storeBool("PdfCryptUseCert", FUseCertificate->isChecked());
    UpdateEnabledStates();
  };
  // Qt emits clicked for user actions but not for setChecked, so loading a build does not store
  // the flag again.
  QObject::connect(FUsePassword, &QRadioButton::clicked, this, radio);
  QObject::connect(FUseCertificate, &QRadioButton::clicked, this, radio);
  QObject::connect(FEncrypt, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
  UpdateEnabledStates();
}

// Loading sets the check box and radio buttons without a clicked signal, so the enabled states
// must be refreshed here, after Load. The freeze object lives until the method returns and covers
// all the steps.
void TfrmCryptWordPdf::SetCurrentBuildId(const QString& aBuildId, const QString& aBuildKind) {
  FCurrentlyEditedBuildKind = aBuildKind;
  const TXqvUpdatesFrozen frozen(this);
  FBinding.Load(aBuildId);
  FPages.ShowFor(aBuildKind);
  UpdateEnabledStates();
}

// Disabling the main group also disables both pages inside it. The settings of the single fields
// survive that, so with the switch back on, either the password fields or the certificate fields
// are open, depending on FUseCertificate.
void TfrmCryptWordPdf::UpdateEnabledStates() {
  FPages.Main->setEnabled(FEncrypt->isChecked());
  const bool certificate = FUseCertificate->isChecked();
  FOwnerPassword->setEnabled(!certificate);
  FUserPassword->setEnabled(!certificate);
  FCertificatePath->setEnabled(certificate);
  FCertificatePassword->setEnabled(certificate);
}

void RegisterFrameCryptWordPdf(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameCryptWordPdf, TfrmCryptWordPdf>(aContainer);
}
