/*
 * Derives the RC4 keys and password entries of an encrypted PDF, then encrypts buffers object by
 * object. New picks the handler, and AttachDocument must run before EncryptBuffer: it computes the
 * file key from the passwords, the permission flags and the document's FileID, and fills the
 * encryption dictionary. EncryptBuffer mixes the document's current object and generation numbers
 * into that key. The resulting RC4 state is cached until one of the two numbers changes.
 */
#include "Pdf.Encryption.h"

#include <openssl/evp.h>

#include <cstring>
#include <initializer_list>

#include "Pdf.Document.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

// The 32-byte padding of the standard security handler.
const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The parts are hashed as one continuous stream, so Md5({a, b}) equals the hash of a followed by
// b.
QByteArray Md5(std::initializer_list<QByteArray> aParts) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[16];
  unsigned int len = 0;
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  for (const QByteArray& p : aParts) EVP_DigestUpdate(ctx, p.constData(), size_t(p.size()));
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  return QByteArray(reinterpret_cast<const char*>(digest), 16);
}

QByteArray Rc4(const QByteArray& aKey, const QByteArray& aData) {
  TPdfRC4 rc4;
  rc4.Init(reinterpret_cast<const uint8_t*>(aKey.constData()), int(aKey.size()));
  QByteArray out(aData.size(), '\0');
  rc4.Encrypt(reinterpret_cast<const uint8_t*>(aData.constData()), reinterpret_cast<uint8_t*>(out.data()), aData.size());
  return out;
}

// XOR with 0 leaves the key as it is, which lets the loop for U start at 0 and cover the plain key
// too.
QByteArray XorKey(const QByteArray& aKey, int aValue) {
  QByteArray k = aKey;
  for (char& c : k) c = char(uint8_t(c) ^ uint8_t(aValue));
  return k;
}

// The password in WinAnsi, cut to 32 bytes and completed with the padding.
QByteArray PadPassword(const QString& aPassword) {
  // An empty password becomes the padding alone; one of 5 characters keeps its 5 bytes and takes
  // the first 27 of the padding.
  QByteArray p = UnicodeToWinAnsi(aPassword).left(32);
  p.append(reinterpret_cast<const char*>(kPadding), 32 - p.size());
  return p;
}

// Shifting makes the low byte come first on any host: -64 is 0xFFFFFFC0 and gives C0 FF FF FF.
QByteArray Le32(int32_t aValue) {
  QByteArray r(4, '\0');
  for (int i = 0; i < 4; ++i) r[i] = char((uint32_t(aValue) >> (8 * i)) & 0xFF);
  return r;
}

// Permission bit values, in the order of the permission flags.
constexpr int32_t kPermissionBits[8] = {4, 8, 16, 32, 256, 512, 1024, 2048};

}  // namespace

// aKeyLen must be above zero, because the key is repeated through n % aKeyLen. The uint8_t index
// wraps at 256 by itself.
void TPdfRC4::Init(const uint8_t* aKey, int aKeyLen) {
  for (int n = 0; n < 256; ++n) S[n] = uint8_t(n);
  uint8_t k = 0;
  for (int n = 0; n < 256; ++n) {
    k = uint8_t(k + S[n] + aKey[n % aKeyLen]);
    std::swap(S[n], S[k]);
  }
  i = j = 0;
}

// S, i and j move on with each byte, so a second call continues the key stream instead of
// restarting it. Input and output may be the same buffer, since a byte is read before its own
// position is written.
void TPdfRC4::Encrypt(const uint8_t* aIn, uint8_t* aOut, int64_t aCount) {
  for (int64_t n = 0; n < aCount; ++n) {
    i = uint8_t(i + 1);
    j = uint8_t(j + S[i]);
    std::swap(S[i], S[j]);
    aOut[n] = aIn[n] ^ S[uint8_t(S[i] + S[j])];
  }
}

TPdfEncryption::TPdfEncryption(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions,
                               const QString& aUserPassword, const QString& aOwnerPassword)
    : fLevel(aLevel), fPermissions(aPermissions), fUserPassword(aUserPassword), fOwnerPassword(aOwnerPassword) {
  // An empty user password is accepted, unlike an empty owner password.
  if (aOwnerPassword.isEmpty())
    throw EPdfInvalidOperation(QStringLiteral("%s expect a non void owner password"),
                               {QStringLiteral("TPdfEncryptionRC4MD5")});
}

TPdfEncryption::~TPdfEncryption() = default;

std::unique_ptr<TPdfEncryption> TPdfEncryption::New(TPdfEncryptionLevel aLevel, const QString& aUserPassword,
                                                    const QString& aOwnerPassword,
                                                    TPdfEncryptionPermissions aPermissions) {
  if (aLevel != TPdfEncryptionLevel::elRC4_40 && aLevel != TPdfEncryptionLevel::elRC4_128) return nullptr;
  return std::make_unique<TPdfEncryptionRC4MD5>(aLevel, aPermissions, aUserPassword, aOwnerPassword);
}

void TPdfEncryption::AttachDocument(TPdfDocument* aDoc) { fDoc = aDoc; }

// The order of the steps is fixed: O depends on both passwords, the file key hashes O together
// with the flags and the FileID, and U is made with the file key. The FileID must therefore be
// final before this call, or the stored entries will not match the document.
void TPdfEncryptionRC4MD5::AttachDocument(TPdfDocument* aDoc) {
  TPdfEncryption::AttachDocument(aDoc);
  const bool r3 = fLevel == TPdfEncryptionLevel::elRC4_128;
  const int keyBytes = r3 ? 16 : 5;
  // Granting all eight permissions adds 3900, so the 128-bit form reaches -4. In -64 the bits from
  // 256 to 2048 are already set, so at 40 bits just the first four permissions change the value:
  // -64 + 60 is again -4.
  fFlags = r3 ? -3904 : -64;
  for (int bit = 0; bit < 8; ++bit)
    if (fPermissions.testFlag(TPdfEncryptionPermission(1u << bit))) fFlags |= kPermissionBits[bit];
  aDoc->RaiseFileFormat(TPdfFileFormat::pdf14);

  const QByteArray user = PadPassword(fUserPassword);
  const QByteArray owner = PadPassword(fOwnerPassword);
  // O: the padded user password encrypted with a key from the owner password.
  QByteArray digest = Md5({owner});
  if (r3)
    for (int n = 0; n < 50; ++n) digest = Md5({digest});
  const QByteArray ownerKey = digest.left(keyBytes);
  fOwnerPass = Rc4(ownerKey, user);
  // With the pass above this makes twenty RC4 passes, the first under the plain key and the others
  // under the key XORed with 1 to 19.
  if (r3)
    for (int n = 1; n <= 19; ++n) fOwnerPass = Rc4(XorKey(ownerKey, n), fOwnerPass);
  // The file key.
  digest = Md5({user, fOwnerPass, Le32(fFlags), aDoc->FileID()});
  if (r3)
    for (int n = 0; n < 50; ++n) digest = Md5({digest.left(keyBytes)});
  fInternalKey = digest.left(keyBytes);
  // U.
  const QByteArray padding(reinterpret_cast<const char*>(kPadding), 32);
  if (r3) {
    // This form yields 16 bytes, doubled below to fill the 32 bytes that are written as U.
    QByteArray u = Md5({padding, aDoc->FileID()});
    for (int n = 0; n <= 19; ++n) u = Rc4(XorKey(fInternalKey, n), u);
    fUserPass = u + u;
  } else {
    fUserPass = Rc4(fInternalKey, padding);
  }
  // Forgets the cached object key, which would otherwise survive a second attach although the file
  // key has changed.
  fLastObjectNumber = fLastGenerationNumber = -1;

  TPdfDictionary* dict = aDoc->EncryptionObject();
  if (!dict) {
    dict = new TPdfDictionary(aDoc->XRef());
    aDoc->SetEncryptionObject(dict);
    aDoc->Trailer()->Attributes()->AddItem("Encrypt", dict);
  }
  dict->AddItem("Filter", "Standard");
  dict->AddItem("V", r3 ? 2 : 1);
  dict->AddItem("R", r3 ? 3 : 2);
  dict->AddItem("Length", r3 ? 128 : 40);
  dict->AddItem("P", int64_t(fFlags));
  // O and U go out as clear text because a reader needs them to check a password before it has any
  // key.
  dict->AddItem("O", new TPdfClearText(fOwnerPass.constData(), 32));
  dict->AddItem("U", new TPdfClearText(fUserPass.constData(), 32));
}

void TPdfEncryptionRC4MD5::EncryptBuffer(const uint8_t* BufIn, uint8_t* BufOut, int64_t Count) {
  if (!fDoc) throw EPdfInvalidOperation(QStringLiteral("EncryptBuffer"));
  const int number = fDoc->fCurrentObjectNumber;
  const int generation = fDoc->fCurrentGenerationNumber;
  // The salt holds the low three bytes of the object number and two of the generation, low byte
  // first: object 258, generation 0 gives 02 01 00 00 00. The object key is five bytes longer than
  // the file key but at most 16, so 5 bytes become 10 and 16 stay 16.
  if (number != fLastObjectNumber || generation != fLastGenerationNumber) {
    QByteArray salt(5, '\0');
    salt[0] = char(number & 0xFF);
    salt[1] = char((number >> 8) & 0xFF);
    salt[2] = char((number >> 16) & 0xFF);
    salt[3] = char(generation & 0xFF);
    salt[4] = char((generation >> 8) & 0xFF);
    const QByteArray key = Md5({fInternalKey, salt}).left(std::min<int>(int(fInternalKey.size()) + 5, 16));
    fLastRC4Key.Init(reinterpret_cast<const uint8_t*>(key.constData()), int(key.size()));
    fLastObjectNumber = number;
    fLastGenerationNumber = generation;
  }
  TPdfRC4 rc4 = fLastRC4Key;  // every string starts at the beginning of the key stream
  rc4.Encrypt(BufIn, BufOut, Count);
}
