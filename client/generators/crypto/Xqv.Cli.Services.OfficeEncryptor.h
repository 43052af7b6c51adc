#pragma once
// Encryption of a finished Office Open XML document (a zip package) into a
// new file with a password: the agile encryption of Office (the package
// enciphered in segments inside a compound file, with its EncryptionInfo and
// data-integrity HMAC). Each resolution is a new instance whose settings
// persist for its later calls.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"

class IXqvCliServiceOfficeEncryptor : public virtual IXqvCliService {
 public:
  // The algorithm names, in the order of TXqvOfficeEncryptionAlgorithm.
  virtual QStringList GetSupportedEncryptionAlgorithms() = 0;
  // Notifications (event, parameter) and errors (TXqvDocumentSecurityError
  // code, message) of EncryptDocument.
  virtual TXqvEvent<const QString&, const QString&>& OnDebugLog() = 0;
  virtual TXqvEvent<int, const QString&>& OnError() = 0;
  virtual void SetEncryptionAlgorithm(TXqvOfficeEncryptionAlgorithm anAlgorithm) = 0;
  // An algorithm name, compared without regard to case.
  virtual void SetEncryptionAlgorithmAsString(const QString& anAlgorithm) = 0;
  virtual void SetPassword(const QString& aPassword) = 0;
  // True on success; failures raise.
  virtual bool EncryptDocument(const QString& aInputFilePath, const QString& aOutputFilePath) = 0;
};

// Registers TXqvCliServiceOfficeEncryptor (a new instance per resolution).
void RegisterServiceOfficeEncryptor(xqv::di::Container& aContainer);

