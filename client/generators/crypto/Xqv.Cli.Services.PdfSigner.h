#pragma once
// Signing of a finished PDF file into a new file: an incremental update after
// the input's last byte with an invisible signature (CMS with CAdES signed
// attributes), and optionally a second signature that carries an RFC 3161
// signature timestamp from a timestamp server. Each resolution is a new
// instance whose settings persist for its later calls.
#include <QString>

#include "Xqv.Cli.Services.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"

class IXqvCliServicePdfSigner : public virtual IXqvCliService {
 public:
  // Notifications (event, parameter) and errors (TXqvDocumentSecurityError
  // code, message) of SignDocument.
  virtual TXqvEvent<const QString&, const QString&>& OnDebugLog() = 0;
  virtual TXqvEvent<int, const QString&>& OnError() = 0;
  virtual void SetAuthorName(const QString& anAuthorName) = 0;
  // Stored only: a document encrypted for a certificate cannot be signed.
  virtual void SetEncryptionCertificate(const QString& aFilePath, const QString& aPassword) = 0;
  // The password that opens an input encrypted with passwords.
  virtual void SetEncryptionPassword(const QString& aPassword) = 0;
  virtual void SetReason(const QString& aReason) = 0;
  // A PKCS#12 file with the certificate and its private key; read when
  // signing.
  virtual void SetSigningCertificate(const QString& aFilePath, const QString& aPassword) = 0;
  // With doTimeStamp and a server address, a second, timestamped signature.
  virtual void SetTimeStamp(bool doTimeStamp, const QString& aTimeStampServerUrl) = 0;
  // True on success; failures raise.
  virtual bool SignDocument(const QString& aInputFilePath, const QString& aOutputFilePath) = 0;
};

// Registers TXqvCliServicePdfSigner (a new instance per resolution).
void RegisterServicePdfSigner(xqv::di::Container& aContainer);
