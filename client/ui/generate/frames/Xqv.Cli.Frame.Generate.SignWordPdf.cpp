/*
 * Builds the signing settings as two pages, one for Word and one for PDF, and ties their controls
 * to the build's stored values through FBinding. The constructor creates the controls and binds
 * them once; SetCurrentBuild then fills them for a build, picks the page by the build kind and
 * refreshes what is enabled. Two lists need code beyond the binding: the commitment, stored as a
 * number, and the PDF purpose, which can be typed or picked. User changes are written through
 * FBinding.Store, so none is written before a build has been set.
 */
#include "Xqv.Cli.Frame.Generate.SignWordPdf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_BuildsMeta.h"

TfrmSignWordPdf::TfrmSignWordPdf(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmSignWordPdf"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FSign = new QCheckBox(XqvTr("Sign Document"), this);
  FSign->setObjectName(QStringLiteral("chkSignDocument"));
  // The signing box goes into the header, not onto a page, because UpdateEnabledStates disables
  // FPages.Main while it is unticked, and a box in there could not be ticked again.
  layout->addWidget(XqvGenerateFrameHeader(this, XqvTr("Add a Digital Signature"),
                                           XqvTr("Ensure the integrity of the document by adding a digital signature"), 63,
                                           FSign));
  FPages = XqvWordPdfPages(this, layout, QStringLiteral("pageWordSigning"), QStringLiteral("pagePdfSigning"));

  // Word.
  auto* word = new QVBoxLayout(FPages.Word);
  auto* commitment = new QGroupBox(XqvTr("Commitment"), FPages.Word);
  auto* commitmentForm = new QFormLayout(commitment);
  FCommitment = new QComboBox(commitment);
  FCommitment->setObjectName(QStringLiteral("cbCommitment"));
  // The position in this list is the stored value: 0 is None and 3 is "Created this document".
  // Reordering or inserting items would change the meaning of values already stored. The number
  // also stays valid when the captions are translated.
  FCommitment->addItems({XqvTr("None"), XqvTr("Created and approved this document"), XqvTr("Approved this document"),
                         XqvTr("Created this document")});
  FWordPurpose = new QLineEdit(commitment);
  FWordPurpose->setObjectName(QStringLiteral("edWordPurpose"));
  commitmentForm->addRow(XqvTr("Commitment Type :"), FCommitment);
  commitmentForm->addRow(XqvTr("Purpose for signing :"), FWordPurpose);
  word->addWidget(commitment);
  auto* wordSigning = new QGroupBox(XqvTr("Signing options"), FPages.Word);
  auto* wordSigningForm = new QFormLayout(wordSigning);
  FWordCertificate = CertificateEdit(wordSigning, "edWordCertificate");
  FWordCertificatePassword = new QLineEdit(wordSigning);
  wordSigningForm->addRow(XqvTr("Signing certificate :"), FWordCertificate);
  wordSigningForm->addRow(XqvTr("Certificate password :"), FWordCertificatePassword);
  word->addWidget(wordSigning);
  auto* additional = new QGroupBox(XqvTr("Additional Options"), FPages.Word);
  auto* additionalLayout = new QVBoxLayout(additional);
  // These two boxes need no fields: the binding's loaders and handlers hold the pointers, and
  // nothing else in the frame reads them.
  auto* origin = new QCheckBox(XqvTr("Sign Signature Origin"), additional);
  auto* core = new QCheckBox(XqvTr("Sign Core Properties"), additional);
  additionalLayout->addWidget(origin);
  additionalLayout->addWidget(core);
  word->addWidget(additional);
  auto* info = new QGroupBox(XqvTr("Signature Info"), FPages.Word);
  auto* infoForm = new QFormLayout(info);
  FWordRole = new QLineEdit(info);
  FWordRole->setObjectName(QStringLiteral("edWordRole"));
  infoForm->addRow(XqvTr("Signer Role/Title :"), FWordRole);
  struct TAddress {
    const char* Key;
    const char* Caption;
  };
  // Each key serves both as the build meta key and as the end of the object name, so WordSignZip
  // gives an edit named edWordSignZip. Renaming a key would lose sight of values stored under the
  // old one. A new address line needs just one more entry here.
  const TAddress address[] = {{"WordSignAddress1", "Address :"}, {"WordSignAddress2", "Address (2) :"},
                              {"WordSignZip", "Zip / Postal Code :"}, {"WordSignCity", "City :"},
                              {"WordSignCountry", "Country :"}, {"WordSignState", "State / Province :"}};
  for (const TAddress& a : address) {
    auto* edit = new QLineEdit(info);
    edit->setObjectName(QStringLiteral("ed") + QLatin1String(a.Key));
    infoForm->addRow(XqvTr(a.Caption), edit);
    FBinding.BindText(edit, QLatin1String(a.Key));
  }
  word->addWidget(info);
  word->addStretch(1);

  // PDF.
  auto* pdf = new QVBoxLayout(FPages.Pdf);
  auto* pdfSigning = new QGroupBox(XqvTr("Signing options"), FPages.Pdf);
  auto* pdfSigningForm = new QFormLayout(pdfSigning);
  FPdfCertificate = CertificateEdit(pdfSigning, "edPdfCertificate");
  FPdfCertificatePassword = new QLineEdit(pdfSigning);
  pdfSigningForm->addRow(XqvTr("Signing certificate :"), FPdfCertificate);
  pdfSigningForm->addRow(XqvTr("Certificate password :"), FPdfCertificatePassword);
  pdf->addWidget(pdfSigning);
  auto* timestamp = new QGroupBox(XqvTr("Timestamp"), FPages.Pdf);
  auto* timestampForm = new QFormLayout(timestamp);
  FTimestamp = new QCheckBox(XqvTr("Request a timestamp from TSA server"), timestamp);
  FTimestamp->setObjectName(QStringLiteral("chkTimestamp"));
  FTimestampUrl = new QLineEdit(timestamp);
  FTimestampUrl->setObjectName(QStringLiteral("edTimestampUrl"));
  timestampForm->addRow(FTimestamp);
  timestampForm->addRow(XqvTr("Timestamp server URL :"), FTimestampUrl);
  pdf->addWidget(timestamp);
  auto* pdfInfo = new QGroupBox(XqvTr("Signature Info"), FPages.Pdf);
  auto* pdfInfoForm = new QFormLayout(pdfInfo);
  FPdfRole = new QLineEdit(pdfInfo);
  FPdfRole->setObjectName(QStringLiteral("edPdfRole"));
  FPdfPurpose = new QComboBox(pdfInfo);
  FPdfPurpose->setObjectName(QStringLiteral("cbPdfPurpose"));
  // The items are suggestions only; any other purpose can be typed. This must come before
  // lineEdit() is used below, since a list that is not editable has no line edit.
  FPdfPurpose->setEditable(true);
  FPdfPurpose->addItems({XqvTr("I am the author of this document"),
                         XqvTr("I agree to the terms defined by placement of my signature on this document"),
                         XqvTr("I have reviewed this document"), XqvTr("I attest to the accuracy and integrity of this document"),
                         XqvTr("I am approving this document")});
  pdfInfoForm->addRow(XqvTr("Signer Role/Title :"), FPdfRole);
  pdfInfoForm->addRow(XqvTr("Purpose for signing"), FPdfPurpose);
  pdf->addWidget(pdfInfo);
  pdf->addStretch(1);

  // Both pages share the certificate, its password, the role and the purpose.
  FBinding.BindCheck(FSign, QStringLiteral("SignDocumentEnabled"), false);
  // Edits that share a key are not linked to each other: a change on one page goes to the store,
  // and its twin on the other page shows it after the next Load.
  FBinding.BindText(FWordCertificate, QStringLiteral("SignCertPath"));
  FBinding.BindText(FPdfCertificate, QStringLiteral("SignCertPath"));
  // For a build with the id b1, both password edits read and write the secret b1SignCertPass.
  FBinding.BindSecret(FWordCertificatePassword, QStringLiteral("SignCertPass"));
  FBinding.BindSecret(FPdfCertificatePassword, QStringLiteral("SignCertPass"));
  FBinding.BindCheck(origin, QStringLiteral("WordSignSignOrigin"), false);
  FBinding.BindCheck(core, QStringLiteral("WordSignSignCore"), false);
  FBinding.BindText(FWordPurpose, QStringLiteral("SignPurpose"));
  FBinding.BindText(FWordRole, QStringLiteral("SignerRole"));
  FBinding.BindText(FPdfRole, QStringLiteral("SignerRole"));
  FBinding.BindCheck(FTimestamp, QStringLiteral("TimestampEnabled"), false);
  FBinding.BindText(FTimestampUrl, QStringLiteral("TimestampServerUrl"));
  // Typed text takes the usual text route, stored when editing ends. A stored purpose that is not
  // among the items is still shown, because the loader sets the text rather than choosing an item.
  FBinding.BindText(FPdfPurpose->lineEdit(), QStringLiteral("SignPurpose"));
  // Picking an item sets the line edit's text from code, which leaves it unmodified, so the text
  // binding would ignore it. The pick is therefore stored here, under the same key.
  QObject::connect(FPdfPurpose, &QComboBox::activated, this, [this](int) {
    FBinding.Store([&](const QString& aBuildId) {
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaStringValue(aBuildId, QStringLiteral("SignPurpose"), FPdfPurpose->currentText());
    });
  });
  QObject::connect(FCommitment, &QComboBox::activated, this, [this](int anIndex) {
    // The list holds the four commitments only; nothing else is stored.
    if (anIndex < 0 || anIndex > 3) return;
    FBinding.Store([&](const QString& aBuildId) {
      if (XqvBuildsMeta) XqvBuildsMeta->SetItemMetaIntValue(aBuildId, QStringLiteral("WordSignCommitment"), anIndex);
    });
  });
  // The binding has its own handler on the same signal for storing; this one only adjusts the
  // controls. Load ticks boxes without raising clicked, which is why SetCurrentBuild has to
  // refresh the states itself.
  QObject::connect(FSign, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
  QObject::connect(FTimestamp, &QCheckBox::clicked, this, [this] { UpdateEnabledStates(); });
  UpdateEnabledStates();
}

// Makes a path edit with a browse action at its end. The edit belongs to aParent, and the caller
// still has to bind it, because a chosen file is stored only through the editingFinished handler
// that BindText connects.
QLineEdit* TfrmSignWordPdf::CertificateEdit(QWidget* aParent, const char* aName) {
  auto* edit = new QLineEdit(aParent);
  edit->setObjectName(QLatin1String(aName));
  QAction* browse = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(XqvTr("Select a certificate"));
  QObject::connect(browse, &QAction::triggered, this, [edit] {
    const auto notifications = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
    if (!notifications) return;
    const QString chosen = notifications->OpenDialog(
        QStringList{XqvTr("All supported certificates  (*.cer;*.pem;*.pfx)|*.cer;*.pem;*.pfx"),
                    XqvTr("DER-encoded certificate  (*.cer)|*.cer"), XqvTr("PEM-encoded certificate  (*.pem)|*.pem"),
                    XqvTr("PFX-encoded certificate  (*.pfx)|*.pfx")},
        QString(), 1, QString(), QStringLiteral("Certificates"));
    // An empty answer means no file was chosen, so the present path stays.
    if (chosen.isEmpty()) return;
    edit->setText(chosen);
    // The three steps depend on their order. setText clears the modified flag, and the binding's
    // handler skips unmodified edits, so the flag is raised after the text and before the signal.
    // The chosen path is then stored at once, as if it had been typed.
    edit->setModified(true);
    Q_EMIT edit->editingFinished();
  });
  return edit;
}

// Loading comes first because the enabled states are worked out from the boxes it fills. Painting
// is held back until the function is left, also by the exception below, so the user does not see
// the fields change one by one.
void TfrmSignWordPdf::SetCurrentBuild(const QString& aBuildId, const QString& aBuildKind) {
  FCurrentlyEditedBuildKind = aBuildKind;
  const TXqvUpdatesFrozen frozen(this);
  FBinding.Load(aBuildId);
  FPages.ShowFor(aBuildKind);
  // The commitment is on the Word page only, so for another kind the list is left as it was. A
  // build without a stored value gets 0, None.
  if (aBuildKind == QLatin1String("word")) {
    const int commitment = XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaIntValue(aBuildId, QStringLiteral("WordSignCommitment"), 0) : 0;
    // The valid range matches the four list items: 3 is accepted, while 4 or -1 raises the
    // exception instead of reaching the list.
    if (commitment < 0 || commitment > 3) throw Exception(XqvTr("Unknown commitment type"));
    FCommitment->setCurrentIndex(commitment);
  }
  UpdateEnabledStates();
}

// Changes only what can be edited. Unticking a box leaves the dependent values in their controls
// and in the store, so they are there again when it is ticked.
void TfrmSignWordPdf::UpdateEnabledStates() {
  FPages.Main->setEnabled(FSign->isChecked());
  FTimestampUrl->setEnabled(FTimestamp->isChecked());
}

// Registers the frame under its interface, so code that needs it can ask the container without
// knowing this class.
void RegisterFrameSignWordPdf(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameSignWordPdf, TfrmSignWordPdf>(aContainer);
}
