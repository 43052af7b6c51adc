/*
 * Signs a PDF file held in memory and writes the result to a new file. The setters store settings
 * that SignDocument reads when it runs: it loads the certificate, reads the input, and has Sign
 * add a signature by laying out an update, signing its bytes with Cms and filling in the result.
 * When a timestamp is wanted, the signed bytes go through Sign a second time, and Cms then asks
 * the server for a token through TimeStampToken. Errors from these steps travel as exceptions to
 * SignDocument, which turns them into the one it raises.
 */
#include "Xqv.Cli.Services.PdfSigner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Cli.Services.PdfCrypt.h"
#include "Xqv.Cli.Services.PdfSignatureUpdate.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.HTTP.Client.h"

namespace {

// Room for the CMS signature beyond its certificates, and for a timestamp
// token (the server's certificates included).
constexpr int cSignatureRoom = 8192;
// Added only for the pass that asks for a timestamp, so a plain signature does not carry the extra
// padding.
constexpr int cTimeStampRoom = 16384;

// Gives timestamp failures their own error code. As it never returns, the checks in TimeStampToken
// can go on as if they had succeeded.
[[noreturn]] void RaiseTimeStamp(const QString& aWhy) { throw EXqvDocumentSecurityException(dseTimeStamp, aWhy); }

// With a null output pointer i2d_X509 only measures. A missing certificate counts as 0 bytes.
int DerSize(X509* aCert) { return aCert ? i2d_X509(aCert, nullptr) : 0; }

// One deleter for the three timestamp types; the overload is chosen by the pointer that the
// unique_ptr holds.
struct TTsReqFree {
  void operator()(TS_REQ* p) const { TS_REQ_free(p); }
  void operator()(TS_RESP* p) const { TS_RESP_free(p); }
  void operator()(TS_VERIFY_CTX* p) const { TS_VERIFY_CTX_free(p); }
};

class TXqvCliServicePdfSigner : public TXqvDocumentSecurityService, public IXqvCliServicePdfSigner {
 public:
  // Passwords stay in the instance between calls, so they are wiped when it goes away.
  ~TXqvCliServicePdfSigner() override {
    XqvWipe(FCertificatePassword);
    XqvWipe(FEncryptionPassword);
    XqvWipe(FEncryptionCertificatePassword);
  }

  QString ServiceName() const override { return TXqvDocumentSecurityService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override {
    TXqvDocumentSecurityService::Inject(aContainer);
    // The HTTP client is optional: signing works without one, and TimeStampToken checks for it
    // when a timestamp is requested.
    FSvcHttp = aContainer.TryResolve<IXqvServiceHTTPClient>();
  }

  TXqvEvent<const QString&, const QString&>& OnDebugLog() override { return FOnDebugLog; }
  TXqvEvent<int, const QString&>& OnError() override { return FOnError; }
  void SetAuthorName(const QString& anAuthorName) override { FAuthorName = anAuthorName; }
  void SetEncryptionCertificate(const QString& aFilePath, const QString& aPassword) override {
    FEncryptionCertificatePath = aFilePath;
    // The former password is wiped before the field takes a new one, because a plain assignment
    // would release its characters without erasing them. The other password setters keep the same
    // order.
    XqvWipe(FEncryptionCertificatePassword);
    FEncryptionCertificatePassword = XqvPrivateCopy(aPassword);
  }
  void SetEncryptionPassword(const QString& aPassword) override {
    XqvWipe(FEncryptionPassword);
    FEncryptionPassword = XqvPrivateCopy(aPassword);
  }
  void SetReason(const QString& aReason) override { FReason = aReason; }
  void SetSigningCertificate(const QString& aFilePath, const QString& aPassword) override {
    FCertificatePath = aFilePath;
    XqvWipe(FCertificatePassword);
    FCertificatePassword = XqvPrivateCopy(aPassword);
  }
  void SetTimeStamp(bool doTimeStamp, const QString& aTimeStampServerUrl) override {
    // Both settings are needed: with the flag set but an empty address, SignDocument makes a plain
    // signature without raising.
    FTimeStamp = doTimeStamp;
    FTimeStampServerUrl = aTimeStampServerUrl;
  }

  // Returns true or raises, never false. The paths and the PDF library are checked before the
  // certificate is loaded or the input is read.
  bool SignDocument(const QString& aInputFilePath, const QString& aOutputFilePath) override {
    try {
      XqvCheckDocumentPaths(aInputFilePath, aOutputFilePath);
      XqvRequireDocumentLibrary(dlPdf);
      FOnDebugLog(QStringLiteral("SignDocument"), QFileInfo(aInputFilePath).fileName());
      const std::unique_ptr<TXqvCertificate> certificate = DoLoadCertificate();
      QFile file(aInputFilePath);
      if (!file.open(QIODevice::ReadOnly))
        throw EXqvDocumentSecurityException(
            dseBadInput, QStringLiteral("Input file \"%1\" can't be read: %2").arg(aInputFilePath, file.errorString()));
      const QByteArray input = file.readAll();
      file.close();

      // The first pass never contacts the server, so a finished document exists before anything
      // can fail there.
      const QByteArray once = Sign(input, aInputFilePath, *certificate, false);
      if (!FTimeStamp || FTimeStampServerUrl.isEmpty()) {
        Write(once, aOutputFilePath);
      } else {
        QByteArray twice;
        try {
          // The second pass signs the output of the first, so the document ends up with two
          // signatures, and the later one carries the timestamp. For an input without signature
          // fields they are Signature1 and Signature2.
          twice = Sign(once, aInputFilePath, *certificate, true);
        } catch (...) {
          // The once-signed document is kept; the failure is reported.
          Write(once, aOutputFilePath);
          // The call still raises although the output file was written, so a caller must not take
          // an exception as proof that there is no output.
          throw;
        }
        Write(twice, aOutputFilePath);
      }
      FOnDebugLog(QStringLiteral("DocumentSigned"), QFileInfo(aOutputFilePath).fileName());
      return true;
    } catch (const std::exception& e) {
      throw Failure(e, QStringLiteral("An error occurred while signing the document"),
                    QStringLiteral("TXqvCliServicePdfSigner.SignDocument(\"%s\", \"%s\")"),
                    {aInputFilePath, aOutputFilePath});
    }
  }

 private:
  // Runs for each SignDocument call, so a wrong path or password shows up here and not in
  // SetSigningCertificate. The original error is logged first, since the caller receives the one
  // made by XqvCertificateProblem.
  std::unique_ptr<TXqvCertificate> DoLoadCertificate() {
    try {
      return XqvLoadCertificateFile(FCertificatePath, FCertificatePassword, TXqvCertificateUse::cuSigning);
    } catch (const std::exception& e) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServicePdfSigner.DoLoadCertificate(OBJECT)"));
      throw XqvCertificateProblem(e);
    }
  }

  static void Write(const QByteArray& aBytes, const QString& aOutputFilePath) {
    TXqvDocumentOutput output(aOutputFilePath);
    // A short write counts as a failure, and Commit is reached only after the full length was
    // accepted.
    if (output.File().write(aBytes) != aBytes.size())
      throw EXqvDocumentSecurityException(
          dseOutput, QStringLiteral("The signed document could not be written: %1").arg(output.File().errorString()));
    output.Commit();
  }

  // One signature added to aInput; with doTimeStamp its CMS carries a
  // signature timestamp.
  QByteArray Sign(const QByteArray& aInput, const QString& aFilePath, TXqvCertificate& aCertificate, bool doTimeStamp) {
    QPDF pdf;
    // Opens the bytes passed in, not the file on disk, which is what allows the second pass to
    // work on a document that was never saved.
    XqvPdfOpenMemory(pdf, aFilePath, aInput, FEncryptionPassword);
    TXqvPdfSignatureFields fields;
    fields.AuthorName = FAuthorName;
    fields.Reason = FReason;
    fields.SigningTime = QDateTime::currentDateTimeUtc();
    // The room must be settled before signing, because the signature covers the bytes around it. A
    // certificate of 1500 bytes with a chain of 2200 reserves 8192 + 1500 + 2200 = 11892 bytes, or
    // 28276 with a timestamp.
    fields.ContentsSize = cSignatureRoom + DerSize(aCertificate.Certificate.get()) + (doTimeStamp ? cTimeStampRoom : 0);
    for (int i = 0; aCertificate.Chain && i < sk_X509_num(aCertificate.Chain.get()); ++i)
      fields.ContentsSize += DerSize(sk_X509_value(aCertificate.Chain.get(), i));
    TXqvPdfSignatureUpdate update;
    XqvPdfGuard(aFilePath, [&] { update = TXqvPdfSignatureUpdate::Prepare(pdf, aInput, fields); });
    // SignedBytes has to be taken after Prepare and before the contents are filled in. SetContents
    // raises if the estimate above turns out too small.
    update.SetContents(Cms(update.SignedBytes(), aCertificate, doTimeStamp));
    return update.Bytes();
  }

  // A detached CMS signature with CAdES signed attributes (content type,
  // message digest, signing certificate v2): SHA-256, SHA-1 for a DSA key.
  QByteArray Cms(const QByteArray& aData, TXqvCertificate& aCertificate, bool doTimeStamp) {
    const bool dsa = EVP_PKEY_get_base_id(aCertificate.PrivateKey.get()) == EVP_PKEY_DSA;
    const EVP_MD* md = dsa ? EVP_sha1() : EVP_sha256();
    // CMS_PARTIAL creates an unfinished structure, so that the signer and its digest can be chosen
    // in the next call. CMS_BINARY prevents the line-end translation meant for mail, which would
    // change the digest.
    TXqvOpenSslPtr<CMS_ContentInfo> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_DETACHED | CMS_BINARY | CMS_PARTIAL));
    if (!cms) throw Exception(XqvOpenSslError("Signature set-up failed"));
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), aCertificate.Certificate.get(), aCertificate.PrivateKey.get(), md,
                                         CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP | CMS_CADES);
    if (!si) throw Exception(XqvOpenSslError("The certificate's key cannot sign"));
    // The chain travels inside the signature, so that a verifier can build the path from the
    // signer's certificate. These certificates are what Sign reserved extra room for.
    for (int i = 0; aCertificate.Chain && i < sk_X509_num(aCertificate.Chain.get()); ++i)
      CMS_add1_cert(cms.get(), sk_X509_value(aCertificate.Chain.get(), i));
    // The BIO reads aData in place without copying, so aData has to stay alive until CMS_final has
    // digested it.
    TXqvOpenSslPtr<BIO> data(BIO_new_mem_buf(aData.constData(), int(aData.size())));
    if (!data || CMS_final(cms.get(), data.get(), nullptr, CMS_DETACHED | CMS_BINARY) != 1)
      throw Exception(XqvOpenSslError("Signing failed"));
    if (doTimeStamp) {
      // The signature value exists only after CMS_final, so the token cannot be fetched earlier.
      // The pointer belongs to si and is not freed here.
      const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
      const QByteArray token = TimeStampToken(
          QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value)));
      // The token becomes an unsigned attribute. Unsigned attributes lie outside what the signer
      // signed, so adding one afterwards leaves the signature valid.
      if (CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.constData(),
                                        int(token.size())) != 1)
        throw Exception(XqvOpenSslError("The timestamp could not be added"));
    }
    // With a null pointer OpenSSL allocates the buffer itself. It is copied into the QByteArray
    // and then released with OPENSSL_free.
    unsigned char* der = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &der);
    if (n <= 0) throw Exception(XqvOpenSslError("Signature encoding failed"));
    QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return out;
  }

  // An RFC 3161 token over aSignature from the timestamp server, checked
  // before it is used: status granted, our nonce, our message imprint, and
  // the token's own signature.
  QByteArray TimeStampToken(const QByteArray& aSignature) {
    // The server sees only this digest of the signature value, not the document.
    QByteArray imprint = XqvDigest("SHA256", {aSignature});
    std::unique_ptr<TS_REQ, TTsReqFree> req(TS_REQ_new());
    TS_MSG_IMPRINT* mi = TS_MSG_IMPRINT_new();
    X509_ALGOR* alg = X509_ALGOR_new();
    ASN1_INTEGER* nonce = nullptr;
    {
      QByteArray n = XqvRandomBytes(8);
      // Clearing the top bit keeps the nonce below 2^63: a first byte of E5 becomes 65.
      n[0] = char(n[0] & 0x7F);
      BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.constData()), int(n.size()), nullptr);
      nonce = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
      BN_free(bn);
    }
    // The chain stops at the first failure, so a failed allocation never reaches a setter. Asking
    // for the server's certificate matters later, when the token's signature is checked with the
    // certificates it contains.
    const bool built = req && mi && alg && nonce && TS_REQ_set_version(req.get(), 1) == 1 &&
                       X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) == 1 &&
                       TS_MSG_IMPRINT_set_algo(mi, alg) == 1 &&
                       TS_MSG_IMPRINT_set_msg(mi, reinterpret_cast<unsigned char*>(imprint.data()), int(imprint.size())) == 1 &&
                       TS_REQ_set_msg_imprint(req.get(), mi) == 1 && TS_REQ_set_nonce(req.get(), nonce) == 1 &&
                       TS_REQ_set_cert_req(req.get(), 1) == 1;
    // The TS setters store copies, so the parts are released here whether or not the request was
    // built. The free functions accept null.
    TS_MSG_IMPRINT_free(mi);
    X509_ALGOR_free(alg);
    ASN1_INTEGER_free(nonce);
    if (!built) throw Exception(XqvOpenSslError("The timestamp request could not be made"));
    unsigned char* der = nullptr;
    const int n = i2d_TS_REQ(req.get(), &der);
    if (n <= 0) throw Exception(XqvOpenSslError("The timestamp request could not be encoded"));
    const QByteArray query(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);

    if (!FSvcHttp) RaiseTimeStamp(QStringLiteral("No HTTP client is available for the timestamp server"));
    FSvcHttp->SetContentType(QStringLiteral("application/timestamp-query"));
    // Starts at 0, so a request that never received a status is treated as a failure like any
    // answer other than 200.
    int code = 0;
    QString status;
    const QByteArray reply = FSvcHttp->PostBytes(FTimeStampServerUrl, query, code, status);
    if (code != 200)
      RaiseTimeStamp(QStringLiteral("The timestamp server \"%1\" answered %2 %3").arg(FTimeStampServerUrl).arg(code).arg(status));

    // d2i_TS_RESP advances the pointer it is given, hence a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(reply.constData());
    std::unique_ptr<TS_RESP, TTsReqFree> resp(d2i_TS_RESP(nullptr, &p, long(reply.size())));
    if (!resp) {
      ERR_clear_error();
      RaiseTimeStamp(QStringLiteral("The timestamp server's reply is not a timestamp reply"));
    }
    // Status 0 means granted and 1 granted with modifications; both come with a token. Other
    // values are refusals.
    const long granted = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(resp.get())));
    if (granted != 0 && granted != 1)
      RaiseTimeStamp(QStringLiteral("The timestamp server refused the request (status %1)").arg(granted));
    // The context built from the request compares the version, imprint and nonce, but does not
    // include the token's signature. That is why PKCS7_verify follows as a separate step.
    std::unique_ptr<TS_VERIFY_CTX, TTsReqFree> verify(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
    if (!verify || TS_RESP_verify_response(verify.get(), resp.get()) != 1)
      RaiseTimeStamp(XqvOpenSslError("The timestamp reply does not answer the request"));
    // The token is part of resp and is released with it. PKCS7_NOVERIFY limits the check to the
    // signature, made with the certificate in the token, and builds no chain to a root.
    PKCS7* token = TS_RESP_get_token(resp.get());
    if (!token || PKCS7_verify(token, nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY) != 1)
      RaiseTimeStamp(XqvOpenSslError("The timestamp token's signature does not verify"));
    unsigned char* tokenDer = nullptr;
    // The complete token is encoded again from the parsed structure, since the attribute needs the
    // token alone and not the reply around it.
    const int tokenSize = i2d_PKCS7(token, &tokenDer);
    if (tokenSize <= 0) RaiseTimeStamp(XqvOpenSslError("The timestamp token could not be encoded"));
    QByteArray out(reinterpret_cast<const char*>(tokenDer), tokenSize);
    OPENSSL_free(tokenDer);
    ERR_clear_error();
    return out;
  }

  // May be null, see Inject.
  std::shared_ptr<IXqvServiceHTTPClient> FSvcHttp;
  // Settings outlive a call, so several documents can be signed with one set-up.
  QString FCertificatePath, FCertificatePassword;
  QString FAuthorName, FReason;
  QString FEncryptionPassword;
  QString FEncryptionCertificatePath, FEncryptionCertificatePassword;
  bool FTimeStamp = false;
  QString FTimeStampServerUrl;
};

}  // namespace

void RegisterServicePdfSigner(xqv::di::Container& aContainer) {
  // Each resolution gets its own instance, so one user's passwords and settings do not carry over
  // to another's.
  aContainer.RegisterTransient<IXqvCliServicePdfSigner, TXqvCliServicePdfSigner>();
}
