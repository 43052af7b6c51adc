#pragma once
// The standard security handler in its RC4 forms: 40-bit keys (V 1, R 2)
// and 128-bit keys (V 2, R 3), with user and owner passwords and
// permissions. Strings and stream contents are encrypted with a key derived
// from the number of the object being written.
#include <QFlags>
#include <QString>

#include <cstdint>
#include <memory>

#include "Pdf.Objects.h"

enum class TPdfEncryptionLevel { elNone, elRC4_40, elRC4_128 };

enum TPdfEncryptionPermission : uint32_t {
  epPrinting = 1u << 0,
  epGeneralEditing = 1u << 1,
  epContentCopy = 1u << 2,
  epAuthoringComment = 1u << 3,
  epFillingForms = 1u << 4,
  epContentExtraction = 1u << 5,
  epDocumentAssembly = 1u << 6,
  epPrintingHighResolution = 1u << 7,
};
using TPdfEncryptionPermissions = QFlags<TPdfEncryptionPermission>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TPdfEncryptionPermissions)
constexpr TPdfEncryptionPermissions PDF_PERMISSION_ALL =
    TPdfEncryptionPermissions::fromInt(0xFF);

// RC4, small enough to carry here.
class TPdfRC4 {
 public:
  void Init(const uint8_t* aKey, int aKeyLen);
  void Encrypt(const uint8_t* aIn, uint8_t* aOut, int64_t aCount);

 private:
  uint8_t S[256];
  uint8_t i = 0, j = 0;
};

class TPdfEncryption {
 public:
  TPdfEncryption(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions, const QString& aUserPassword,
                 const QString& aOwnerPassword);
  virtual ~TPdfEncryption();
  // A handler for the level, or null for elNone.
  static std::unique_ptr<TPdfEncryption> New(TPdfEncryptionLevel aLevel, const QString& aUserPassword,
                                             const QString& aOwnerPassword, TPdfEncryptionPermissions aPermissions);
  virtual void EncryptBuffer(const uint8_t* BufIn, uint8_t* BufOut, int64_t Count) = 0;
  virtual void AttachDocument(TPdfDocument* aDoc);

  TPdfEncryptionLevel Level() const { return fLevel; }
  TPdfEncryptionPermissions Permissions() const { return fPermissions; }
  int32_t Flags() const { return fFlags; }

 protected:
  TPdfEncryptionLevel fLevel;
  TPdfEncryptionPermissions fPermissions;
  QString fUserPassword, fOwnerPassword;
  TPdfDocument* fDoc = nullptr;
  int32_t fFlags = 0;
  QByteArray fInternalKey;
};

class TPdfEncryptionRC4MD5 : public TPdfEncryption {
 public:
  using TPdfEncryption::TPdfEncryption;
  void EncryptBuffer(const uint8_t* BufIn, uint8_t* BufOut, int64_t Count) override;
  void AttachDocument(TPdfDocument* aDoc) override;
  const QByteArray& UserPass() const { return fUserPass; }
  const QByteArray& OwnerPass() const { return fOwnerPass; }
  const QByteArray& InternalKey() const { return fInternalKey; }

 private:
  QByteArray fUserPass, fOwnerPass;  // U and O, 32 bytes each
  int fLastObjectNumber = -1, fLastGenerationNumber = -1;
  TPdfRC4 fLastRC4Key;
};
