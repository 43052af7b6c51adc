/*
 * Encrypts a PDF into a new file, either with user and owner passwords or for the holder of a
 * certificate's private key. The setters store their values and EncryptDocument uses them: it
 * checks the request, opens the input, writes the output and commits it last. Passwords are left
 * to libqpdf's writer. For a certificate the code here builds the file key and writes the header,
 * objects, cross-reference table and trailer itself, using the cipher and serializer of PdfCrypt.
 */
#include "Xqv.Cli.Services.PdfEncryptor.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Cli.Services.PdfCrypt.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// The order must match the values of TXqvPdfEncryptionAlgorithm: a name's index is cast to the
// enum, and the enum is used as an index when a password cannot be encoded.
const QStringList cAlgorithmNames = {"RC4 40 bits (Acrobat 4)", "RC4 128 bits (Acrobat 5)",
                                     "AES 128 bits (Acrobat 6, 7)", "AES 256 bits (Acrobat 9)",
                                     "AES 256 bits (Acrobat X)"};

// What the public-key handler writes for each algorithm.
struct TPubSecParameters {
  int V;
  // The length of the file key, cut from the front of the KeyDigest result, so that digest must be
  // at least this long: SHA1 gives 20 bytes for at most 16, SHA256 exactly the 32 needed.
  int KeyBytes;
  TXqvPdfCipherMethod Method;
  const char* CryptFilterMethod;  // null: no crypt filters (adbe.pkcs7.s4)
  // Protects only the seed and permissions inside the CMS envelope. It is independent of the
  // document's own cipher, so RC4 documents also get an AES envelope.
  const char* EnvelopeCipher;
  const char* KeyDigest;
  // A minimum: a document that already has a higher version keeps it.
  int MinorVersion;  // of PDF 1.x
};

TPubSecParameters PubSecParameters(TXqvPdfEncryptionAlgorithm anAlgorithm) {
  switch (anAlgorithm) {
    case peaRC4_40: return {1, 5, TXqvPdfCipherMethod::pcmRC4, nullptr, "AES-128-CBC", "SHA1", 3};
    case peaRC4_128: return {2, 16, TXqvPdfCipherMethod::pcmRC4, nullptr, "AES-128-CBC", "SHA1", 4};
    case peaAES_128: return {4, 16, TXqvPdfCipherMethod::pcmAESV2, "/AESV2", "AES-128-CBC", "SHA1", 6};
    // Both AES 256 variants give the same result for a certificate; they differ only in the
    // password handler's revision.
    case peaAES_256:
    case peaAES_256_Extended: return {5, 32, TXqvPdfCipherMethod::pcmAESV3, "/AESV3", "AES-256-CBC", "SHA256", 7};
  }
  throw Exception(QStringLiteral("Unknown encryption algorithm"));
}

// "1.4" -> 4 (the minor version of 1.x; 2.0 and later count as more than 9).
int MinorVersionOf(const std::string& aVersion) {
  const QString v = QString::fromStdString(aVersion);
  const int dot = v.indexOf(QLatin1Char('.'));
  const int major = v.left(dot).toInt();
  const int minor = dot >= 0 ? v.mid(dot + 1).toInt() : 0;
  // "2.0" gives 20, which the writer of the header later splits back into 2 and 0.
  return major >= 2 ? 10 * major + minor : minor;
}

class TXqvCliServicePdfEncryptor : public TXqvDocumentSecurityService, public IXqvCliServicePdfEncryptor {
 public:
  ~TXqvCliServicePdfEncryptor() override {
    XqvWipe(FPasswordOwner);
    XqvWipe(FPasswordUser);
    XqvWipe(FCertificatePassword);
  }

  QString ServiceName() const override { return TXqvDocumentSecurityService::ServiceName(); }

  QStringList GetSupportedEncryptionAlgorithms() override { return cAlgorithmNames; }
  TXqvEvent<const QString&, const QString&>& OnDebugLog() override { return FOnDebugLog; }
  TXqvEvent<int, const QString&>& OnError() override { return FOnError; }

  void SetEncryptionAlgorithm(TXqvPdfEncryptionAlgorithm anAlgorithm) override { FAlgorithm = anAlgorithm; }
  void SetEncryptionAlgorithmAsString(const QString& anAlgorithm) override {
    FAlgorithm = static_cast<TXqvPdfEncryptionAlgorithm>(XqvAlgorithmIndex(GetSupportedEncryptionAlgorithms(), anAlgorithm));
  }
  void SetEncryptMetadata(bool doEncryptMetadata) override { FEncryptMetadata = doEncryptMetadata; }
  void SetPasswords(const QString& aPasswordOwner, const QString& aPasswordUser) override {
    // The old text is wiped before the strings are replaced, because assignment alone would
    // release it without clearing it.
    XqvWipe(FPasswordOwner);
    XqvWipe(FPasswordUser);
    FPasswordOwner = XqvPrivateCopy(aPasswordOwner);
    FPasswordUser = XqvPrivateCopy(aPasswordUser);
  }
  void SetPermissions(const TXqvPdfEncryptionPermissions& aPermissions) override { FPermissions = aPermissions; }
  // Stores the path and password only. The file is read when EncryptDocument is asked to use a
  // certificate, so a wrong path shows up there.
  void SetSigningCertificate(const QString& aFilePath, const QString& aPassword) override {
    FCertificatePath = aFilePath;
    XqvWipe(FCertificatePassword);
    FCertificatePassword = XqvPrivateCopy(aPassword);
  }

  bool EncryptDocument(const QString& aInputFilePath, const QString& aOutputFilePath,
                       bool doUsePublicKeyCertificate) override {
    try {
      // Paths, library, certificate, algorithm and input are all dealt with before the output
      // object exists, so a failure in any of them happens before writing starts.
      XqvCheckDocumentPaths(aInputFilePath, aOutputFilePath);
      XqvRequireDocumentLibrary(dlPdf);
      FOnDebugLog(QStringLiteral("EncryptDocument"), QFileInfo(aInputFilePath).fileName());
      std::unique_ptr<TXqvCertificate> certificate;
      if (doUsePublicKeyCertificate) certificate = DoLoadCertificate();
      // The setter stores whatever value it gets, while later code indexes the name list with it
      // and switches on it without a default.
      if (FAlgorithm < peaRC4_40 || FAlgorithm > peaAES_256_Extended)
        throw Exception(QStringLiteral("Unknown encryption algorithm"));
      QPDF pdf;
      // No password is passed, so an input that needs one to open is refused.
      XqvPdfOpen(pdf, aInputFilePath);
      TXqvDocumentOutput output(aOutputFilePath);
      XqvPdfGuard(aInputFilePath, [&] {
        if (certificate)
          WriteForCertificate(pdf, *certificate, output.File());
        else
          WriteWithPasswords(pdf, output);
      });
      // Reached only when writing has finished; an exception from either writer skips it.
      output.Commit();
      FOnDebugLog(QStringLiteral("DocumentEncrypted"), QFileInfo(aOutputFilePath).fileName());
      return true;
    } catch (const std::exception& e) {
      // Every standard exception from the steps above leaves through here, so callers see a
      // failure that carries the call and its arguments.
      throw Failure(e, QStringLiteral("An error occurred while encrypting the document"), QStringLiteral("TXqvCliServicePdfEncryptor.EncryptDocument(\"%s\", \"%s\", %s)"),
                    {aInputFilePath, aOutputFilePath,
             doUsePublicKeyCertificate ? QStringLiteral("True") : QStringLiteral("False")});
    }
  }

 private:
  std::unique_ptr<TXqvCertificate> DoLoadCertificate() {
    try {
      if (!QFileInfo(FCertificatePath).isFile())
        throw EXqvDocumentSecurityException(
            dseCertificateNotFound,
            QStringLiteral("Certificate file \"%1\" can't be found on this system").arg(FCertificatePath));
      // Encrypting needs only the public key, hence cuPublicKey.
      return XqvLoadCertificateFile(FCertificatePath, FCertificatePassword, TXqvCertificateUse::cuPublicKey);
    } catch (const std::exception& e) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServicePdfEncryptor.DoLoadCertificate(OBJECT)"));
      // The exception for a missing file, raised above, also passes through this conversion.
      throw XqvCertificateProblem(e);
    }
  }

  // A password in the encoding of the revision: PDFDocEncoding up to 4,
  // UTF-8 from 5 on.
  std::string EncodedPassword(const QString& aPassword) const {
    std::string utf8 = aPassword.toStdString();
    // The comparison relies on the two AES 256 values being the last of the enum.
    if (FAlgorithm >= peaAES_256) return utf8;
    std::string pdfDoc;
    const bool ok = QUtil::utf8_to_pdf_doc(utf8, pdfDoc);
    // Wiped before the result is checked, so the throwing path leaves no copy in this string
    // either. The returned string is the caller's to wipe.
    XqvWipe(utf8);
    if (!ok) {
      XqvWipe(pdfDoc);
      throw Exception(QStringLiteral("The password holds characters that %1 cannot encode; choose an AES 256 "
                                     "algorithm for such passwords")
                          .arg(cAlgorithmNames[FAlgorithm]));
    }
    return pdfDoc;
  }

  void WriteWithPasswords(QPDF& aPdf, TXqvDocumentOutput& anOutput) {
    std::string user = EncodedPassword(FPasswordUser);
    // An empty owner password would open the file with every right, and from
    // revision 5 on without the user password: the user password stands in.
    std::string owner = FPasswordOwner.isEmpty() ? user : EncodedPassword(FPasswordOwner);
    TXqvWipeOnExit wiper{&user, &owner};

    FILE* file = anOutput.NewStdioStream();
    // Holds a reference to the pointer, not a copy, so that setting file to null further down
    // prevents a second close.
    struct Closer {
      FILE*& f;
      ~Closer() {
        if (f) std::fclose(f);
      }
    } closer{file};
    // The false tells the writer not to close the stream, which stays under the control of this
    // method.
    QPDFWriter writer(aPdf, "output", file, false);
    const TXqvPdfEncryptionPermissions& p = FPermissions;
    // High quality wins when both print rights are granted.
    const qpdf_r3_print_e print =
        p.HighQualityPrint ? qpdf_r3p_full : (p.LowQualityPrint ? qpdf_r3p_low : qpdf_r3p_none);
    switch (FAlgorithm) {
      case peaRC4_40:
        // Revision 2 has a single print right, so either quality grants it. The metadata setting
        // is not passed here or for revision 3, which have no such choice.
        writer.setR2EncryptionParametersInsecure(user.c_str(), owner.c_str(), p.HighQualityPrint || p.LowQualityPrint,
                                                 p.Modify, p.Extract, p.Annotations);
        break;
      case peaRC4_128:
        writer.setR3EncryptionParametersInsecure(user.c_str(), owner.c_str(), p.ExtractForAccessibility, p.Extract,
                                                 p.Assemble, p.Annotations, p.FillInForms, p.Modify, print);
        break;
      case peaAES_128:
        // The last argument selects AES; with false, revision 4 would use RC4.
        writer.setR4EncryptionParametersInsecure(user.c_str(), owner.c_str(), p.ExtractForAccessibility, p.Extract,
                                                 p.Assemble, p.Annotations, p.FillInForms, p.Modify, print,
                                                 FEncryptMetadata, true);
        break;
      case peaAES_256:
        writer.setR5EncryptionParameters(user.c_str(), owner.c_str(), p.ExtractForAccessibility, p.Extract,
                                         p.Assemble, p.Annotations, p.FillInForms, p.Modify, print, FEncryptMetadata);
        break;
      case peaAES_256_Extended:
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), p.ExtractForAccessibility, p.Extract,
                                         p.Assemble, p.Annotations, p.FillInForms, p.Modify, print, FEncryptMetadata);
        break;
    }
    writer.write();
    FILE* f = file;
    file = nullptr;
    // Data may still sit in the stream's buffer, so an error such as a full disk can first show up
    // when flushing. It has to be checked before the caller commits the output.
    if (std::fflush(f) != 0 || std::ferror(f)) {
      std::fclose(f);
      throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The encrypted document could not be written"));
    }
    std::fclose(f);
  }

  // The public-key handler: a random seed and the permissions enveloped for
  // the certificate (CMS); the file key is a digest of the seed and the
  // envelope, so only the holder of the private key can compute it.
  void WriteForCertificate(QPDF& aPdf, TXqvCertificate& aCertificate, QFile& anOutput) {
    const TPubSecParameters params = PubSecParameters(FAlgorithm);
    const bool encryptMetadata = FEncryptMetadata || params.V < 4;  // V1/V2 always encrypt it
    const qint32 permissions = XqvPdfPermissionValue(FPermissions, FAlgorithm == peaRC4_40);

    TXqvSecretBytes seed(XqvRandomBytes(20));
    // The envelope's content is 24 bytes: the 20 of the seed, then the permissions with the high
    // byte first, so -60 is appended as FF FF FF C4. The seed itself stays at 20 bytes for the
    // digest below.
    TXqvSecretBytes content(seed.Bytes());
    for (int shift = 24; shift >= 0; shift -= 8) content.Bytes().append(char((quint32(permissions) >> shift) & 0xFF));
    const QByteArray recipient = Envelope(content.Bytes(), aCertificate, params.EnvelopeCipher);

    // A reader repeats this digest from the opened envelope and the file, so the envelope must be
    // written exactly as hashed here. The four FF bytes are added only when metadata stays in
    // clear, which ties that choice to the key.
    TXqvSecretBytes digest(XqvDigest(params.KeyDigest, {seed.Bytes(), recipient,
                                                        encryptMetadata ? QByteArray() : QByteArray(4, char(0xFF))}));
    // RC4 40 uses the first 5 of the 20 digest bytes, AES 128 the first 16, and AES 256 all 32.
    TXqvPdfCipher cipher(params.Method, digest.Bytes().left(params.KeyBytes));

    // The encryption dictionary (never enciphered itself).
    const QByteArray recipients = "[" + TXqvPdfSerializer::HexString(recipient) + "]";
    // This /Length counts bits, for example 5 * 8 = 40, while the one inside the crypt filter
    // below counts bytes.
    QByteArray encrypt = "<</Filter /Adobe.PubSec /V " + QByteArray::number(params.V) + " /Length " +
                         QByteArray::number(params.KeyBytes * 8);
    if (params.CryptFilterMethod) {
      // One filter is named for both streams (/StmF) and strings (/StrF), so the whole document
      // uses a single method and key.
      encrypt += " /SubFilter /adbe.pkcs7.s5 /CF <</DefaultCryptFilter <</Type /CryptFilter /CFM " +
                 QByteArray(params.CryptFilterMethod) + " /Length " + QByteArray::number(params.KeyBytes) +
                 " /Recipients " + recipients + " /EncryptMetadata " + (encryptMetadata ? "true" : "false") +
                 ">> >> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter /EncryptMetadata " +
                 (encryptMetadata ? "true" : "false");
    } else {
      encrypt += " /SubFilter /adbe.pkcs7.s4 /Recipients " + recipients;
    }
    encrypt += ">>";

    QPDFObjectHandle trailer = aPdf.getTrailer();
    QPDFObjectHandle root = aPdf.getRoot();
    // A 1.4 input encrypted with AES 128 becomes 1.6, while a 1.7 input encrypted with RC4 stays
    // 1.7.
    int minor = std::max(MinorVersionOf(aPdf.getPDFVersion()), params.MinorVersion);
    if (params.Method == TXqvPdfCipherMethod::pcmAESV3 && minor < 10) {
      // AES-256 is Adobe's extension level 3 of PDF 1.7.
      QPDFObjectHandle extensions = root.getKey("/Extensions");
      if (!extensions.isDictionary()) extensions = QPDFObjectHandle::newDictionary();
      // An indirect dictionary is changed in place and written with the other objects; a direct
      // one is copied and put back into the root. Either way this must happen before the objects
      // are written, and it changes only the document in memory.
      extensions = extensions.isIndirect() ? extensions : extensions.shallowCopy();
      extensions.replaceKey("/ADBE", QPDFObjectHandle::parse("<</BaseVersion /1.7 /ExtensionLevel 3>>"));
      root.replaceKey("/Extensions", extensions);
    }
    const QByteArray version = minor >= 10 ? QByteArray(QByteArray::number(minor / 10) + '.' + QByteArray::number(minor % 10))
                                           : QByteArray("1." + QByteArray::number(minor));

    // Set if the input was already encrypted but opened without a password. That dictionary no
    // longer applies, so the loop below leaves its object out.
    QPDFObjectHandle oldEncrypt = trailer.getKey("/Encrypt");
    std::vector<QPDFObjectHandle> objects = aPdf.getAllObjects();
    std::sort(objects.begin(), objects.end(),
              [](const QPDFObjectHandle& a, const QPDFObjectHandle& b) { return a.getObjectID() < b.getObjectID(); });
    int maxObject = 0;
    for (const auto& o : objects) maxObject = std::max(maxObject, o.getObjectID());
    // The new dictionary takes the first number after the highest in use, so it cannot collide
    // with an existing object.
    const int encryptObject = maxObject + 1;

    TXqvPdfSerializer serializer(&cipher);
    // A signature's contents stay in clear, as readers expect them.
    serializer.SetClearFilter([](QPDFObjectHandle& aDict, const std::string& aKey) {
      // /ByteRange tells a signature dictionary from others with a /Contents entry; the text of an
      // annotation, for instance, is still enciphered.
      return aKey == "/Contents" && aDict.isDictionary() && aDict.hasKey("/ByteRange");
    });

    // Object number to byte offset and generation, filled while writing and read back for the
    // cross-reference table.
    std::map<int, std::pair<qint64, int>> offsets;
    qint64 position = 0;
    // All output has to go through this lambda, since position is the only source of the offsets
    // in the table. A short write counts as failure.
    auto write = [&](const QByteArray& aBytes) {
      if (anOutput.write(aBytes) != aBytes.size())
        throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The encrypted document could not be written: %1")
                                                           .arg(anOutput.errorString()));
      position += aBytes.size();
    };
    // The bytes above 127 in the second line mark the file as binary for programs that inspect its
    // beginning.
    write("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
    for (QPDFObjectHandle& o : objects) {
      const int id = o.getObjectID();
      if (oldEncrypt.isIndirect() && id == oldEncrypt.getObjectID()) continue;
      // These streams only held other objects or the old cross-reference data. Their contents are
      // written as ordinary objects and a new table, and the numbers left unused become free
      // entries.
      if (o.isStream() && (o.isStreamOfType("/XRef") || o.isStreamOfType("/ObjStm"))) continue;
      const bool clearStream = !encryptMetadata && o.isStreamOfType("/Metadata");
      // Recorded before the write, while position still points at the object's first byte.
      offsets[id] = {position, o.getGeneration()};
      write(serializer.IndirectObject(o, id, o.getGeneration(), !clearStream));
    }
    offsets[encryptObject] = {position, 0};
    // Written as plain text, past the serializer, because a reader needs it before it has the key.
    write(QByteArray::number(encryptObject) + " 0 obj\n" + encrypt + "\nendobj\n");

    // The identifier is kept (it is written in clear), or made.
    QByteArray id1, id2;
    QPDFObjectHandle ids = trailer.getKey("/ID");
    if (ids.isArray() && ids.getArrayNItems() == 2 && ids.getArrayItem(0).isString() &&
        ids.getArrayItem(1).isString()) {
      id1 = QByteArray::fromStdString(ids.getArrayItem(0).getStringValue());
      id2 = QByteArray::fromStdString(ids.getArrayItem(1).getStringValue());
    }
    // If /ID is missing, is not a pair of strings or has an empty first part, both halves get the
    // same 16 random bytes.
    if (id1.isEmpty()) id1 = id2 = XqvRandomBytes(16);

    // Taken before the table is written, as startxref must give the table's own offset.
    const qint64 xref = position;
    const int size = encryptObject + 1;
    QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n";
    // Free entries form the chain that starts at object 0.
    std::vector<int> free;
    // With objects 1, 3 and 5 written and size 6, the list is 2, 4: entry 0 points to 2, 2 to 4,
    // and 4 back to 0.
    for (int i = 1; i < size; ++i)
      if (!offsets.count(i)) free.push_back(i);
    auto entry = [](qint64 aOffset, int aGen, char aKind) -> QByteArray {
      // Each entry must be exactly 20 bytes (10 + 1 + 5 + 1 + 1 + 2), because readers find an
      // entry by multiplying its index.
      return QByteArray::number(aOffset).rightJustified(10, '0') + ' ' +
             QByteArray::number(aGen).rightJustified(5, '0') + ' ' + aKind + "\r\n";
    };
    size_t nextFree = 0;
    table += entry(free.empty() ? 0 : free[0], 65535, 'f');
    for (int i = 1; i < size; ++i) {
      auto it = offsets.find(i);
      if (it != offsets.end()) {
        table += entry(it->second.first, it->second.second, 'n');
      } else {
        // Advanced first, because the entry being written is free[nextFree] and has to name the
        // one after it.
        ++nextFree;
        table += entry(nextFree < free.size() ? free[nextFree] : 0, 1, 'f');
      }
    }
    // No cipher is attached, since the trailer is never enciphered; Value writes the root and info
    // dictionaries as references.
    TXqvPdfSerializer plain;
    table += "trailer\n<</Size " + QByteArray::number(size) + " /Root " + plain.Value(root, 0, 0);
    QPDFObjectHandle info = trailer.getKey("/Info");
    // An /Info that is not an indirect dictionary is dropped. Other old trailer entries, such as
    // /Prev, are not carried over, as the new file has a single table.
    if (info.isIndirect() && info.isDictionary()) table += " /Info " + plain.Value(info, 0, 0);
    table += " /ID [" + TXqvPdfSerializer::HexString(id1) + TXqvPdfSerializer::HexString(id2) + "] /Encrypt " +
             QByteArray::number(encryptObject) + " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
  }

  // Wraps aContent in a DER-encoded CMS envelope for the one certificate.
  static QByteArray Envelope(const QByteArray& aContent, TXqvCertificate& aCertificate, const char* aCipher) {
    TXqvOpenSslPtr<stack_st_X509> recipients(sk_X509_new_null());
    // The stack receives a duplicate, so aCertificate keeps its own X509 object.
    if (!recipients || !sk_X509_push(recipients.get(), X509_dup(aCertificate.Certificate.get())))
      throw Exception(XqvOpenSslError("Memory"));
    TXqvOpenSslPtr<BIO> in(BIO_new_mem_buf(aContent.constData(), int(aContent.size())));
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, aCipher, nullptr);
    // Frees the fetched cipher on every way out, including the throws below; OpenSSL accepts null
    // here.
    struct CipherFree {
      EVP_CIPHER* c;
      ~CipherFree() { EVP_CIPHER_free(c); }
    } cipherFree{cipher};
    if (!in || !cipher) throw Exception(XqvOpenSslError("Envelope set-up failed"));
    // CMS_BINARY stops OpenSSL from translating line ends. The random seed may contain a 0A byte,
    // which would otherwise be changed and give the reader a different key.
    TXqvOpenSslPtr<CMS_ContentInfo> cms(CMS_encrypt(recipients.get(), in.get(), cipher, CMS_BINARY));
    if (!cms)
      throw Exception(XqvOpenSslError("The certificate's public key cannot encrypt the document key"));
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer itself, so it is copied and then released with
    // OPENSSL_free.
    const int n = i2d_CMS_ContentInfo(cms.get(), &der);
    if (n <= 0) throw Exception(XqvOpenSslError("Envelope encoding failed"));
    QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return out;
  }

  // These defaults apply when a setter is not called: AES 256 in its Acrobat 9 form, with metadata
  // encrypted.
  TXqvPdfEncryptionAlgorithm FAlgorithm = peaAES_256;
  bool FEncryptMetadata = true;
  QString FPasswordOwner, FPasswordUser;
  QString FCertificatePath, FCertificatePassword;
  TXqvPdfEncryptionPermissions FPermissions;
};

}  // namespace

void RegisterServicePdfEncryptor(xqv::di::Container& aContainer) {
  // Each resolution gets its own instance, so passwords and settings are not shared between users
  // of the service.
  aContainer.RegisterTransient<IXqvCliServicePdfEncryptor, TXqvCliServicePdfEncryptor>();
}
