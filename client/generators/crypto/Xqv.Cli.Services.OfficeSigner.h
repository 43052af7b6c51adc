#pragma once
// Signing of a finished Office Open XML document into a new file: an OPC
// package signature (XML signature with XAdES signed properties and Office's
// signature information), every other part of the package kept byte for
// byte. Each resolution is a new instance; the certificate, hash algorithm
// and commitment given to it apply to all its later signings.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.EventProc.h"

class IXqvCliServiceOfficeSigner : public virtual IXqvCliService {
 public:
  // The hash algorithms offered: "SHA256".
  virtual QStringList GetSupportedHashingAlgorithms() = 0;
  // Notifications (event, parameter) and errors (TXqvDocumentSecurityError
  // code, message).
  virtual TXqvEvent<const QString&, const QString&>& OnDebugLog() = 0;
  virtual TXqvEvent<int, const QString&>& OnError() = 0;
  // Only oshaSha256 is accepted; any other raises "Unknown hashing algorithm".
  virtual void SetHashAlgorithm(TXqvOfficeSignHashAlgorithm anAlgorithm) = 0;
  virtual void SetHashAlgorithmAsString(const QString& anAlgorithm) = 0;
  // Loads the certificate and its private key from a PKCS#12 file at once;
  // true, or raises.
  virtual bool SetSigningCertificate(const QString& aFilePath, const QString& aPassword) = 0;
  virtual void SetSigningCommitment(TXqvOfficeSignCommitmentType aCommitmentType,
                                    const TXqvOfficeSignCommitmentPurpose& aPurpose) = 0;
  // Stored only: the core properties and the signature origin are never
  // among the signed parts.
  virtual void SetSignSections(bool doSignCoreProperties, bool doSignSignatureOrigin) = 0;
  // True on success; failures raise.
  virtual bool SignDocument(const QString& aInputFilePath, const QString& aOutputFilePath) = 0;
};

// Registers TXqvCliServiceOfficeSigner (a new instance per resolution).
void RegisterServiceOfficeSigner(xqv::di::Container& aContainer);
