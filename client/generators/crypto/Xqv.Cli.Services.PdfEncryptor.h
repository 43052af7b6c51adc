#pragma once
// Encryption of a finished PDF file into a new file: with a user and an owner
// password (the standard security handler, written by libqpdf) or for the
// holder of a certificate (the public-key security handler). Each resolution
// is a new instance whose settings persist for its later calls.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"

class IXqvCliServicePdfEncryptor : public virtual IXqvCliService {
 public:
  // The display names, in the order of TXqvPdfEncryptionAlgorithm.
  virtual QStringList GetSupportedEncryptionAlgorithms() = 0;
  // Notifications (event, parameter) and errors (TXqvDocumentSecurityError
  // code, message) of EncryptDocument.
  virtual TXqvEvent<const QString&, const QString&>& OnDebugLog() = 0;
  virtual TXqvEvent<int, const QString&>& OnError() = 0;
  virtual void SetEncryptionAlgorithm(TXqvPdfEncryptionAlgorithm anAlgorithm) = 0;
  // A display name, compared without regard to case.
  virtual void SetEncryptionAlgorithmAsString(const QString& anAlgorithm) = 0;
  virtual void SetEncryptMetadata(bool doEncryptMetadata) = 0;
  virtual void SetPasswords(const QString& aPasswordOwner, const QString& aPasswordUser) = 0;
  virtual void SetPermissions(const TXqvPdfEncryptionPermissions& aPermissions) = 0;
  // The certificate whose public key encrypts with doUsePublicKeyCertificate;
  // read when encrypting.
  virtual void SetSigningCertificate(const QString& aFilePath, const QString& aPassword) = 0;
  // True on success; failures raise.
  virtual bool EncryptDocument(const QString& aInputFilePath, const QString& aOutputFilePath,
                               bool doUsePublicKeyCertificate) = 0;
};

// Registers TXqvCliServicePdfEncryptor (a new instance per resolution).
void RegisterServicePdfEncryptor(xqv::di::Container& aContainer);
