// The encryption and signing frames of the generate window over the
// program's container and a new project: the defaults of a build with no
// values, the permission lists' keys, passwords kept per build in the
// secrets and never in the build meta, shared signing keys across the Word
// and PDF pages, the commitment positions, and loading writing nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Frame.Generate.CryptWordPdf.h"
#include "Xqv.Cli.Frame.Generate.SignWordPdf.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Secrets.h"

namespace {

class CryptSignFrames : public xqvtest::TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Pdf = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(Pdf, QStringLiteral("pdf"));
    Word = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(Word, QStringLiteral("word"));
    xqv::di::Container& c = xqv::di::GlobalContainer();
    Crypt = dynamic_cast<TfrmCryptWordPdf*>(c.Resolve<IXqvCliFrameCryptWordPdf>()->GetFrameObject());
    Sign = dynamic_cast<TfrmSignWordPdf*>(c.Resolve<IXqvCliFrameSignWordPdf>()->GetFrameObject());
    ASSERT_TRUE(Crypt && Sign);
  }
  // Types a text into an edit as the user does: changed, then left.
  static void Type(QLineEdit* anEdit, const QString& aText) {
    anEdit->setText(aText);
    anEdit->setModified(true);
    Q_EMIT anEdit->editingFinished();
  }
  QHash<QString, QString> Meta(const QString& aBuild) { return XqvBuildsMeta->ListAllKeyValuesForItemId(aBuild); }
  QString Pdf, Word;
  TfrmCryptWordPdf* Crypt = nullptr;
  TfrmSignWordPdf* Sign = nullptr;
};

}  // namespace

TEST_F(CryptSignFrames, EncryptionDefaultsPermissionsAndPasswords) {
  Crypt->SetCurrentBuildId(Pdf, QStringLiteral("pdf"));
  // A build with no values: encryption off (the options disabled), the
  // default algorithm, metadata encrypted, everything permitted; loading
  // wrote nothing.
  EXPECT_FALSE(Crypt->chkEncrypt()->isChecked());
  EXPECT_FALSE(Crypt->grpMain()->isEnabled());
  EXPECT_EQ(Crypt->cbPdfAlgorithm()->currentText(), QStringLiteral("AES 256 bits (Acrobat 9)"));
  EXPECT_TRUE(Crypt->chkPdfMetadata()->isChecked());
  EXPECT_EQ(Crypt->cbPrinting()->currentIndex(), 2);
  EXPECT_EQ(Crypt->cbCopying()->currentIndex(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Crypt->lstModifying()->item(i)->checkState(), Qt::Checked);
  EXPECT_TRUE(Meta(Pdf).isEmpty());

  Crypt->chkEncrypt()->click();
  EXPECT_TRUE(Crypt->grpMain()->isEnabled());
  struct Row {
    int Printing, Copying;
    bool Print, HighRes, Accessibility, Copy;
  };
  const Row rows[] = {{1, 1, true, false, true, false}, {0, 0, false, false, false, false}, {2, 2, true, true, true, true}};
  const auto stored = [this](const char* aKey) { return XqvBuildsMeta->GetItemMetaBoolValue(Pdf, QLatin1String(aKey), false); };
  for (const Row& r : rows) {
    Crypt->cbPrinting()->setCurrentIndex(r.Printing);
    Crypt->cbCopying()->setCurrentIndex(r.Copying);
    EXPECT_EQ(stored("PdfPermPrint"), r.Print) << r.Printing;
    EXPECT_EQ(stored("PdfPermHighResPrint"), r.HighRes) << r.Printing;
    EXPECT_EQ(stored("PdfPermAccessibility"), r.Accessibility) << r.Copying;
    EXPECT_EQ(stored("PdfPermCopy"), r.Copy) << r.Copying;
  }
  Crypt->lstModifying()->item(3)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(Meta(Pdf).contains(QStringLiteral("PdfPermDocAssembly")));
  EXPECT_FALSE(XqvBuildsMeta->GetItemMetaBoolValue(Pdf, QStringLiteral("PdfPermDocAssembly"), true));

  // Passwords go to the secrets under the build's id, never to the meta;
  // two builds keep their own.
  Type(Crypt->edOwnerPassword(), QStringLiteral("owner-1"));
  Type(Crypt->edUserPassword(), QStringLiteral("user-1"));
  EXPECT_EQ(XqvSecrets->GetSecret(Pdf + QStringLiteral("PdfOwnerPass"), QString()), QStringLiteral("owner-1"));
  for (const QString& v : Meta(Pdf)) EXPECT_FALSE(v.contains(QStringLiteral("owner-1")));
  Crypt->SetCurrentBuildId(Word, QStringLiteral("word"));
  EXPECT_EQ(Crypt->cbWordAlgorithm()->currentText(), QStringLiteral("AES256"));
  EXPECT_TRUE(Crypt->edWordPassword()->text().isEmpty());
  Type(Crypt->edWordPassword(), QStringLiteral("word-pass"));
  EXPECT_EQ(Crypt->edWordPassword()->echoMode(), QLineEdit::Password);
  Crypt->SetCurrentBuildId(Pdf, QStringLiteral("pdf"));
  EXPECT_EQ(Crypt->edOwnerPassword()->text(), QStringLiteral("owner-1"));
  EXPECT_EQ(Crypt->cbPrinting()->currentIndex(), 2);

  // A stored algorithm the list no longer offers shows the default and is
  // left as stored.
  XqvBuildsMeta->SetItemMetaStringValue(Word, QStringLiteral("WordCryptAlgo"), QStringLiteral("ROT13"));
  Crypt->SetCurrentBuildId(Word, QStringLiteral("word"));
  EXPECT_EQ(Crypt->cbWordAlgorithm()->currentText(), QStringLiteral("AES256"));
  EXPECT_EQ(Meta(Word).value("WordCryptAlgo"), QStringLiteral("ROT13"));
}

TEST_F(CryptSignFrames, SigningSharedKeysCommitmentAndTimestamp) {
  Sign->SetCurrentBuild(Word, QStringLiteral("word"));
  EXPECT_FALSE(Sign->chkSign()->isChecked());
  EXPECT_FALSE(Sign->grpMain()->isEnabled());
  EXPECT_EQ(Sign->cbCommitment()->currentIndex(), 0);
  EXPECT_TRUE(Meta(Word).isEmpty());
  Sign->chkSign()->click();
  Type(Sign->edWordRole(), QStringLiteral("Technical writer"));
  Type(Sign->edWordCertificate(), QStringLiteral("/certs/me.pfx"));
  Sign->cbCommitment()->setCurrentIndex(2);
  Q_EMIT Sign->cbCommitment()->activated(2);
  EXPECT_EQ(Meta(Word).value("WordSignCommitment"), QStringLiteral("2"));

  // The same build shown as PDF keeps the shared role and certificate.
  Sign->SetCurrentBuild(Word, QStringLiteral("pdf"));
  EXPECT_EQ(Sign->edPdfRole()->text(), QStringLiteral("Technical writer"));
  EXPECT_EQ(Sign->edPdfCertificate()->text(), QStringLiteral("/certs/me.pfx"));
  // The timestamp address is kept but disabled when the box is off.
  Sign->chkTimestamp()->click();
  Type(Sign->edTimestampUrl(), QStringLiteral("http://tsa.example.org"));
  Sign->chkTimestamp()->click();
  EXPECT_FALSE(Sign->edTimestampUrl()->isEnabled());
  EXPECT_EQ(Meta(Word).value("TimestampServerUrl"), QStringLiteral("http://tsa.example.org"));

  // Stored 3 selects "Created this document"; a value outside the list
  // stops the loading.
  XqvBuildsMeta->SetItemMetaIntValue(Pdf, QStringLiteral("WordSignCommitment"), 3);
  Sign->SetCurrentBuild(Pdf, QStringLiteral("word"));
  EXPECT_EQ(Sign->cbCommitment()->currentText(), QStringLiteral("Created this document"));
  XqvBuildsMeta->SetItemMetaIntValue(Pdf, QStringLiteral("WordSignCommitment"), 7);
  EXPECT_THROW(Sign->SetCurrentBuild(Pdf, QStringLiteral("word")), Exception);
  EXPECT_TRUE(Sign->updatesEnabled());
}
