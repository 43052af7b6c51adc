/*
 * Signs an Office Open XML package with an XML signature held inside the package. The input is
 * read whole into memory as a list of parts; AddSignature digests the signable ones into
 * references, SignatureXml turns these into a signature document, and the new parts join the list
 * that is then zipped to the output. Trust runs in a chain: part digests sit in the manifest, the
 * manifest's object is digested in SignedInfo, and the private key signs SignedInfo. A certificate
 * must be loaded first; certificate and commitment stay in the instance for later documents.
 * libxml2 does the parsing and canonicalisation, OpenSSL the cryptography.
 */
#include "Xqv.Cli.Services.OfficeSigner.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QXmlStreamWriter>

#include <algorithm>
#include <memory>
#include <vector>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "RVZip.h"
#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// XqvAlgorithmIndex looks names up here and its result is cast to TXqvOfficeSignHashAlgorithm, so
// the order of the names must follow that enumeration. Being listed does not make an algorithm
// usable: SetHashAlgorithm accepts oshaSha256 alone.
const QStringList cHashNames = {"SHA1", "SHA256", "SHA512", "SHA3 256", "SHA3 512"};

constexpr const char* cDsigNs = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* cXadesNs = "http://uri.etsi.org/01903/v1.3.2#";
constexpr const char* cMdssiNs = "http://schemas.openxmlformats.org/package/2006/digital-signature";
constexpr const char* cOfficeDsigNs = "http://schemas.microsoft.com/office/2006/digsig";
constexpr const char* cRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* cC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* cSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr const char* cRelationshipTransform = "http://schemas.openxmlformats.org/package/2006/RelationshipTransform";
constexpr const char* cOriginType =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";
constexpr const char* cSignatureType =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/signature";
constexpr const char* cOriginContentType = "application/vnd.openxmlformats-package.digital-signature-origin";
constexpr const char* cSignatureContentType =
    "application/vnd.openxmlformats-package.digital-signature-xmlsignature+xml";

// Parts and relationships that are not signed: they change without changing
// the document (properties), or belong to the signatures themselves.
bool IsUnsignedPart(const QByteArray& aName) {
  // "[Content_Types].xml" has to be left out because AddSignature rewrites it after the digests
  // are taken. Leaving out "_xmlsignatures/" lets a further signature be added without covering
  // the earlier ones. A name ending in '/' is a folder entry with no content to sign. The
  // comparison is exact, so a part such as "docProps/custom.xml" is signed.
  return aName == "[Content_Types].xml" || aName.startsWith("_xmlsignatures/") || aName == "docProps/app.xml" ||
         aName == "docProps/core.xml" || aName.endsWith('/');
}
// Works on the relationship's type, not on its id or target. The origin relationship must be among
// those left out, since signing itself adds it to "_rels/.rels".
bool IsUnsignedRelationship(const QString& aType) {
  return aType == QLatin1String("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties") ||
         aType == QLatin1String("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties") ||
         aType == QLatin1String(cOriginType);
}

// Reports a fault of the input package with the dseBadInput code. Being noreturn, it lets callers
// use a pointer or document right after their check without an else branch.
[[noreturn]] void RaisePackage(const QString& aWhy) { throw EXqvDocumentSecurityException(dseBadInput, aWhy); }

// --- libxml2 --------------------------------------------------------------

struct TXmlDocFree {
  // Frees the whole tree, so the xmlNode pointers that the helpers below hand out are borrowed and
  // are valid only while their TXmlDoc lives.
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TXmlDoc = std::unique_ptr<xmlDoc, TXmlDocFree>;

// A null pointer, which is what libxml2 gives for a missing attribute, becomes a null QString;
// isEmpty() therefore holds for missing and for empty values alike.
QString Str(const xmlChar* aText) { return aText ? QString::fromUtf8(reinterpret_cast<const char*>(aText)) : QString(); }
// A cast without a copy: the text must outlive the call it is passed to. The temporaries from
// toUtf8() below do, because they last to the end of the full expression and libxml2 copies names
// and values into its nodes.
const xmlChar* X(const char* aText) { return reinterpret_cast<const xmlChar*>(aText); }

// Frees what libxml2 allocated. Its xmlFree is a variable, which a library
// bound on first call cannot offer: the function is asked for instead.
void XmlFree(void* aBlock) {
  // xmlMemGet reports the release function now in force, so the block goes back to the allocator
  // it came from; the other three functions are not asked for.
  xmlFreeFunc release = nullptr;
  xmlMemGet(&release, nullptr, nullptr, nullptr);
  release(aBlock);
}

// Parses a part; a document type declaration is refused (no entity is ever
// declared, let alone expanded or fetched).
TXmlDoc ParseXml(const QByteArray& aXml, const QString& aWhat) {
  // Entity substitution is not requested, network access is forbidden, and libxml2's own messages
  // are silenced because the failure is raised as an exception below.
  TXmlDoc doc(xmlReadMemory(aXml.constData(), int(aXml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
  if (!doc || !xmlDocGetRootElement(doc.get())) RaisePackage(QStringLiteral("%1 is not well-formed XML").arg(aWhat));
  if (doc->intSubset || doc->extSubset) RaisePackage(QStringLiteral("%1 declares a document type").arg(aWhat));
  return doc;
}

// Serialises without indentation. That matters for signatures: added white space would become text
// nodes and change the canonical form of content that has already been digested.
QByteArray Dump(xmlDoc* aDoc) {
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(aDoc, &out, &size, "UTF-8");
  QByteArray bytes(reinterpret_cast<const char*>(out), size);
  XmlFree(out);
  return bytes;
}

// Inclusive C14N 1.0 without comments of a whole document or of one
// element's subtree within it (with the namespaces in scope there).
QByteArray Canonical(xmlDoc* aDoc, xmlNode* aElement = nullptr) {
  // libxml2 allocates the result, so it is copied into a QByteArray and released with XmlFree.
  xmlChar* out = nullptr;
  // Stays negative if the node set cannot be built, so that case ends in the same exception as a
  // failed canonicalisation.
  int size = -1;
  if (!aElement) {
    size = xmlC14NDocDumpMemory(aDoc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
  } else {
    xmlXPathContextPtr ctx = xmlXPathNewContext(aDoc);
    ctx->node = aElement;
    // The set must name attributes and namespace nodes explicitly, since node() does not select
    // them. The namespace axis also yields declarations inherited from ancestors, such as the
    // default namespace of the Signature element, which inclusive C14N writes on the subtree's top
    // element. Comments are selected too, but the 0 passed to the dump drops them.
    xmlXPathObjectPtr set = xmlXPathEvalExpression(
        X("descendant-or-self::node() | descendant-or-self::node()/@* | descendant-or-self::node()/namespace::*"),
        ctx);
    // A null node set would mean the whole document to libxml2, so it must not reach the call: the
    // digest would then cover far more than the element.
    if (set && set->nodesetval)
      size = xmlC14NDocDumpMemory(aDoc, set->nodesetval, XML_C14N_1_0, nullptr, 0, &out);
    xmlXPathFreeObject(set);
    xmlXPathFreeContext(ctx);
  }
  if (size < 0) throw Exception(QStringLiteral("XML canonicalisation failed"));
  QByteArray bytes(reinterpret_cast<const char*>(out), size);
  XmlFree(out);
  return bytes;
}

// Searches the siblings from aNode on and their descendants in document order; the first match
// wins. The attribute "Id" is compared directly because without a document type no attribute is
// declared as an XML ID, so libxml2's own id lookup has nothing to go by.
xmlNode* FindById(xmlNode* aNode, const QString& anId) {
  for (xmlNode* n = aNode; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    xmlChar* id = xmlGetProp(n, X("Id"));
    const bool match = id && Str(id) == anId;
    XmlFree(id);
    if (match) return n;
    if (xmlNode* inner = FindById(n->children, anId)) return inner;
  }
  return nullptr;
}

// Direct children only, matched by local name whatever their namespace or prefix. A null parent
// gives an empty list, and callers that need one element use at(0), which throws if it is absent.
std::vector<xmlNode*> Children(xmlNode* aParent, const char* aLocalName) {
  std::vector<xmlNode*> out;
  for (xmlNode* n = aParent ? aParent->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, X(aLocalName)) == 0) out.push_back(n);
  return out;
}

// A missing attribute gives an empty string, so callers cannot tell it from one that is present
// but empty.
QString Attr(xmlNode* aNode, const char* aName) {
  xmlChar* v = xmlGetProp(aNode, X(aName));
  const QString s = Str(v);
  XmlFree(v);
  return s;
}

// Gives the raw digest; callers encode it as base64 when it goes into the XML.
QByteArray Sha256(const QByteArray& aData) { return XqvDigest("SHA256", {aData}); }

// --- The package ----------------------------------------------------------

struct TPart {
  // The name as in the zip, without a leading slash: "word/document.xml". Content types and
  // reference URIs use the form with the slash, which is added where needed.
  QByteArray Name;
  QByteArray Data;
};

struct TContentTypes {
  QMap<QString, QString> Defaults;   // extension (lower case) -> type
  QMap<QString, QString> Overrides;  // "/name" -> type
  // An override for the exact part beats the default for its extension. Override keys keep their
  // spelling, hence the scan without regard to case; default keys were lower-cased on loading,
  // hence toLower() here. For "_rels/.rels" the suffix is "rels", so the default for that
  // extension applies. Empty if neither matches.
  QString Of(const QByteArray& aName) const {
    const QString partName = QLatin1Char('/') + QString::fromUtf8(aName);
    for (auto it = Overrides.begin(); it != Overrides.end(); ++it)
      if (it.key().compare(partName, Qt::CaseInsensitive) == 0) return it.value();
    const QString ext = QFileInfo(partName).suffix().toLower();
    return Defaults.value(ext);
  }
};

// The output of the relationship transform: the chosen relationships sorted
// by Id, each with its target mode, no other content; then C14N.
QByteArray RelationshipTransform(const QByteArray& aRels, const QStringList& anIds) {
  // The digest of a relationship part is taken over this result, not over its bytes, so
  // relationships that are not in anIds can be added or changed later without breaking the
  // signature. With no chosen ids the result is an empty Relationships element.
  TXmlDoc source = ParseXml(aRels, QStringLiteral("A relationship part"));
  struct TRel {
    QString Id, Type, Target, TargetMode;
  };
  std::vector<TRel> chosen;
  for (xmlNode* r : Children(xmlDocGetRootElement(source.get()), "Relationship")) {
    TRel rel{Attr(r, "Id"), Attr(r, "Type"), Attr(r, "Target"), Attr(r, "TargetMode")};
    if (!anIds.contains(rel.Id)) continue;
    // Internal is the default of the package format. The transform writes it out, so a part that
    // omits the attribute and one that states it give the same digest.
    if (rel.TargetMode.isEmpty()) rel.TargetMode = QStringLiteral("Internal");
    chosen.push_back(rel);
  }
  // Ids are ordered as text, not by number: "rId10" comes before "rId2". A verifier sorts in the
  // same way, so a numeric order would give a different digest.
  std::sort(chosen.begin(), chosen.end(), [](const TRel& a, const TRel& b) { return a.Id < b.Id; });
  TXmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewNode(nullptr, X("Relationships"));
  // The namespace is declared on the root without a prefix and shared by the children through
  // root->ns, so canonical output carries the declaration once. The order in which attributes are
  // added below does not matter, because C14N sorts them.
  xmlSetNs(root, xmlNewNs(root, X(cRelsNs), nullptr));
  xmlDocSetRootElement(doc.get(), root);
  for (const TRel& rel : chosen) {
    xmlNode* n = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
    xmlNewProp(n, X("Id"), X(rel.Id.toUtf8().constData()));
    xmlNewProp(n, X("Target"), X(rel.Target.toUtf8().constData()));
    xmlNewProp(n, X("TargetMode"), X(rel.TargetMode.toUtf8().constData()));
    xmlNewProp(n, X("Type"), X(rel.Type.toUtf8().constData()));
  }
  return Canonical(doc.get());
}

// A relationship part whose root holds text, comments or processing
// instructions between its relationships is written without them (its
// relationships unchanged): verifiers disagree on such nodes in the
// relationship transform (xmlsec 1.2, which LibreOffice uses, turns each
// into an element of its own), so a signature over them would not verify
// everywhere. Other parts keep their bytes.
QByteArray WithoutStrayNodes(const QByteArray& aRels) {
  // Looks at the root's direct children only. White space between relationships counts as text and
  // is removed too.
  TXmlDoc doc = ParseXml(aRels, QStringLiteral("A relationship part"));
  xmlNode* root = xmlDocGetRootElement(doc.get());
  bool changed = false;
  for (xmlNode* n = root->children; n;) {
    // The successor is read first because the node may be freed in this pass.
    xmlNode* next = n->next;
    if (n->type != XML_ELEMENT_NODE) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
      changed = true;
    }
    n = next;
  }
  // A part with nothing to remove gives back its original bytes and is not serialised again.
  return changed ? Dump(doc.get()) : aRels;
}

// --- Signing --------------------------------------------------------------

// The algorithm URI and the raw signature value of XML signatures (r || s
// for DSA and ECDSA, as XML signatures want them).
QString SignatureMethod(EVP_PKEY* aKey) {
  // The hash in each URI must match the EVP_sha256 used by Sign. SetSigningCertificate also calls
  // this for its exception alone, to turn away a key type that cannot be used.
  switch (EVP_PKEY_get_base_id(aKey)) {
    case EVP_PKEY_RSA: return QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
    case EVP_PKEY_EC: return QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256");
    case EVP_PKEY_DSA: return QStringLiteral("http://www.w3.org/2009/xmldsig11#dsa-sha256");
    default: throw Exception(QStringLiteral("The certificate's key type cannot sign Office documents"));
  }
}

QByteArray Sign(EVP_PKEY* aKey, const QByteArray& aData) {
  // Hashes and signs aData in one go. The first EVP_DigestSign has no output buffer and only asks
  // for the largest size a signature may take.
  TXqvOpenSslPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, aKey) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(aData.constData()),
                     size_t(aData.size())) != 1)
    throw Exception(XqvOpenSslError("Signing failed"));
  QByteArray sig(qsizetype(size), '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &size,
                     reinterpret_cast<const unsigned char*>(aData.constData()), size_t(aData.size())) != 1)
    throw Exception(XqvOpenSslError("Signing failed"));
  // The size is now the real one. A DER signature varies in length with the values of r and s, so
  // it can be shorter than the buffer.
  sig.truncate(qsizetype(size));
  const int type = EVP_PKEY_get_base_id(aKey);
  // An RSA signature is already the value that XML signatures want.
  if (type != EVP_PKEY_EC && type != EVP_PKEY_DSA) return sig;
  // DER SEQUENCE { r, s } -> r || s, each as wide as the group order.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.constData());
  ECDSA_SIG* ecdsa = d2i_ECDSA_SIG(nullptr, &p, long(sig.size()));  // the same two INTEGERs for DSA
  if (!ecdsa) throw Exception(XqvOpenSslError("Signature value"));
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(ecdsa, &r, &s);
  int width = 0;
  if (type == EVP_PKEY_EC) {
    // Bits rounded up to bytes: a 256-bit curve gives (256 + 7) / 8 = 32 and a value of 64 bytes;
    // a 521-bit curve gives 528 / 8 = 66 and a value of 132 bytes.
    width = (EVP_PKEY_get_bits(aKey) + 7) / 8;
  } else {
    // For DSA the width comes from the subgroup order q, not from the much larger key size. The
    // number is a new copy owned here. If it cannot be read, 20 bytes are used, the width of a
    // 160-bit q.
    BIGNUM* q = nullptr;
    EVP_PKEY_get_bn_param(aKey, OSSL_PKEY_PARAM_FFC_Q, &q);
    width = q ? BN_num_bytes(q) : 20;
    BN_free(q);
  }
  QByteArray raw(2 * width, '\0');
  // DER drops leading zero bytes, so r and s are padded on the left to the full width. Without
  // that a verifier, which splits the value in the middle, would cut it in the wrong place.
  BN_bn2binpad(r, reinterpret_cast<unsigned char*>(raw.data()), width);
  BN_bn2binpad(s, reinterpret_cast<unsigned char*>(raw.data()) + width, width);
  // r and s belong to this structure, so it is freed after both have been copied.
  ECDSA_SIG_free(ecdsa);
  return raw;
}

// The issuer in RFC 2253 form, most specific part first. Clearing ASN1_STRFLGS_ESC_MSB keeps
// characters outside ASCII as UTF-8 instead of backslash escapes. The text is copied while the
// memory BIO that owns it is still alive.
QString IssuerName(X509* aCert) {
  TXqvOpenSslPtr<BIO> bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), X509_get_issuer_name(aCert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return QString::fromUtf8(data, int(n));
}

// Decimal, as X509SerialNumber is an integer in the XML signature schema: the serial bytes 01 00
// become "256". Both OpenSSL free calls accept null, so a failed conversion simply gives an empty
// string.
QString SerialNumber(X509* aCert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(aCert), nullptr);
  char* dec = bn ? BN_bn2dec(bn) : nullptr;
  const QString s = dec ? QString::fromLatin1(dec) : QString();
  OPENSSL_free(dec);
  BN_free(bn);
  return s;
}

// With a null pointer passed in, i2d_X509 allocates the buffer, which is then released here. The
// same encoding feeds both X509Certificate and the XAdES certificate digest, so the two agree.
QByteArray Der(X509* aCert) {
  unsigned char* der = nullptr;
  const int n = i2d_X509(aCert, &der);
  if (n <= 0) throw Exception(XqvOpenSslError("Certificate encoding"));
  QByteArray out(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  return out;
}

// Holds the certificate and the commitment between calls. The setters may come in either order,
// but SignDocument raises unless SetSigningCertificate has succeeded on the same instance.
class TXqvCliServiceOfficeSigner : public TXqvDocumentSecurityService, public IXqvCliServiceOfficeSigner {
 public:
  QString ServiceName() const override { return TXqvDocumentSecurityService::ServiceName(); }

  QStringList GetSupportedHashingAlgorithms() override { return {QStringLiteral("SHA256")}; }
  TXqvEvent<const QString&, const QString&>& OnDebugLog() override { return FOnDebugLog; }
  TXqvEvent<int, const QString&>& OnError() override { return FOnError; }

  void SetHashAlgorithm(TXqvOfficeSignHashAlgorithm anAlgorithm) override {
    // Nothing is stored: the digests and the signature are fixed to SHA-256, so this call only
    // checks the choice.
    if (anAlgorithm != oshaSha256) throw Exception(QStringLiteral("Unknown hashing algorithm"));
  }
  void SetHashAlgorithmAsString(const QString& anAlgorithm) override {
    SetHashAlgorithm(
        static_cast<TXqvOfficeSignHashAlgorithm>(XqvAlgorithmIndex(cHashNames, anAlgorithm, QStringLiteral("hashing"))));
  }

  bool SetSigningCertificate(const QString& aFilePath, const QString& aPassword) override {
    try {
      FCertificate = XqvLoadCertificateFile(aFilePath, aPassword, TXqvCertificateUse::cuSigning);
      // Checked at once so that an unsuitable key is reported when the certificate is chosen, not
      // when the first document is signed.
      SignatureMethod(FCertificate->PrivateKey.get());  // a key type we can sign with
      return true;
    } catch (const std::exception& e) {
      // After a failure no certificate is held, not even one loaded earlier, so a later
      // SignDocument cannot sign with a certificate the caller meant to replace.
      FCertificate.reset();
      // Only the path is handed to the log; the password is represented by a fixed word.
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServiceOfficeSigner.SetSigningCertificate(\"%s\", PASSWORD)"),
                                       {aFilePath});
      throw XqvCertificateProblem(e);
    }
  }

  void SetSigningCommitment(TXqvOfficeSignCommitmentType aCommitmentType,
                            const TXqvOfficeSignCommitmentPurpose& aPurpose) override {
    // Nothing in this class clears the flag again, so the commitment goes into the later
    // signatures of this instance too. A second call replaces the type and the details.
    FHasCommitment = true;
    FCommitmentType = aCommitmentType;
    FPurpose = aPurpose;
  }
  void SetSignSections(bool doSignCoreProperties, bool doSignSignatureOrigin) override {
    FDoSignCoreProperties = doSignCoreProperties;
    FDoSignSignatureOrigin = doSignSignatureOrigin;
  }

  bool SignDocument(const QString& aInputFilePath, const QString& aOutputFilePath) override {
    try {
      XqvCheckDocumentPaths(aInputFilePath, aOutputFilePath);
      // Comes before the first use of libxml2, which ReadPackage's caller reaches in AddSignature.
      XqvRequireDocumentLibrary(dlXml);
      if (!FCertificate) throw Exception(QStringLiteral("No signing certificate has been loaded"));
      FOnDebugLog(QStringLiteral("SignDocument"), QFileInfo(aInputFilePath).fileName());
      std::vector<TPart> parts = ReadPackage(aInputFilePath);
      // Works on the list in memory; the input file is not touched.
      AddSignature(parts);
      // Created after the signing has succeeded, so a package that cannot be read or signed does
      // not get as far as the output.
      TXqvDocumentOutput output(aOutputFilePath);
      {
        // The inner block ends the packer's life before Commit, as it writes through a pointer to
        // the output's file. A part that cannot be added ends the loop, and the check below turns
        // that into an exception, which skips Commit.
        TRVZipPacker zip;
        zip.CreateZipInStream(&output.File());
        for (const TPart& p : parts)
          if (!zip.Add(p.Name, p.Data)) break;
        if (!zip.Close() || zip.Failed())
          throw EXqvDocumentSecurityException(
              dseOutput, QStringLiteral("The signed document could not be written: %1").arg(zip.LastError()));
      }
      output.Commit();
      FOnDebugLog(QStringLiteral("DocumentSigned"), QFileInfo(aOutputFilePath).fileName());
      return true;
    } catch (const std::exception& e) {
      throw Failure(e, QStringLiteral("An error occurred while signing the document"),
                    QStringLiteral("TXqvCliServiceOfficeSigner.SignDocument(\"%s\", \"%s\")"),
                    {aInputFilePath, aOutputFilePath});
    }
  }

 private:
  static std::vector<TPart> ReadPackage(const QString& aFilePath) {
    TRVZipUnpacker zip;
    if (!zip.OpenZipFile(aFilePath) || !zip.FileExists("[Content_Types].xml"))
      RaisePackage(QStringLiteral("Input file \"%1\" is not an Office Open XML document (a zip package with "
                                  "\"[Content_Types].xml\")")
                       .arg(aFilePath));
    // Entries keep their order in the archive, folder entries included, and the output is written
    // in the same order with the new signature parts at the end.
    std::vector<TPart> parts;
    for (int i = 0; i < zip.FileCount(); ++i) {
      TPart p{zip.FileNames(i), {}};
      if (!zip.ExtractBytes(i, p.Data))
        RaisePackage(QStringLiteral("Input file \"%1\" is damaged: %2").arg(aFilePath, zip.LastError()));
      parts.push_back(std::move(p));
    }
    return parts;
  }

  // The pointer leads into the vector, so a push_back may invalidate it; AddSignature looks parts
  // up again after adding some. The name must match exactly, case included.
  static TPart* Find(std::vector<TPart>& aParts, const QByteArray& aName) {
    for (TPart& p : aParts)
      if (p.Name == aName) return &p;
    return nullptr;
  }

  // Adds a relationship of aType to aTarget unless the part has one; gives
  // its bytes back.
  static QByteArray WithRelationship(const QByteArray& aRels, const char* aType, const QString& aTarget) {
    // An empty part starts a new document with its own Relationships root, which is how the
    // relationships of the signature origin come into being on a first signing.
    TXmlDoc doc = aRels.isEmpty() ? TXmlDoc(xmlNewDoc(X("1.0"))) : ParseXml(aRels, QStringLiteral("A relationship part"));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) {
      root = xmlNewNode(nullptr, X("Relationships"));
      xmlSetNs(root, xmlNewNs(root, X(cRelsNs), nullptr));
      xmlDocSetRootElement(doc.get(), root);
    }
    QStringList ids;
    for (xmlNode* r : Children(root, "Relationship")) {
      // Makes the call repeatable: on a document that already has this relationship the bytes come
      // back unchanged.
      if (Attr(r, "Type") == QLatin1String(aType) && Attr(r, "Target") == aTarget) return aRels;
      ids << Attr(r, "Id");
    }
    // Ids must be unique within a relationship part, so the first free number is taken: with
    // "rIdXqvSig1" present the new one is "rIdXqvSig2".
    int n = 1;
    while (ids.contains(QStringLiteral("rIdXqvSig%1").arg(n))) ++n;
    xmlNode* r = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
    xmlNewProp(r, X("Id"), X(QStringLiteral("rIdXqvSig%1").arg(n).toUtf8().constData()));
    xmlNewProp(r, X("Type"), X(aType));
    xmlNewProp(r, X("Target"), X(aTarget.toUtf8().constData()));
    return Dump(doc.get());
  }

  // The order matters: the origin relationship is added, parts are digested, the signature is
  // built, and only then are the signature's parts and content types added. Whatever changes after
  // the digests must be something IsUnsignedPart leaves out.
  void AddSignature(std::vector<TPart>& aParts) {
    TPart* types = Find(aParts, "[Content_Types].xml");
    TXmlDoc typesDoc = ParseXml(types->Data, QStringLiteral("\"[Content_Types].xml\""));
    TContentTypes contentTypes;
    xmlNode* typesRoot = xmlDocGetRootElement(typesDoc.get());
    for (xmlNode* d : Children(typesRoot, "Default")) contentTypes.Defaults[Attr(d, "Extension").toLower()] = Attr(d, "ContentType");
    for (xmlNode* o : Children(typesRoot, "Override")) contentTypes.Overrides[Attr(o, "PartName")] = Attr(o, "ContentType");

    // The next signature part's name.
    int number = 1;
    while (Find(aParts, QByteArray("_xmlsignatures/sig") + QByteArray::number(number) + ".xml")) ++number;
    // The first unused number, so earlier signatures stay in place: a package holding "sig1.xml"
    // gets "sig2.xml".
    const QByteArray sigName = "_xmlsignatures/sig" + QByteArray::number(number) + ".xml";

    // The references to the parts, digested before anything is added.
    struct TRef {
      // The part name with a slash in front and its content type behind, such as
      // "/word/media/image1.png?ContentType=image/png". This binds the type to the signature
      // although "[Content_Types].xml" itself is not signed.
      QString Uri;
      QByteArray Digest;
      QStringList RelationshipIds;  // relationship parts only
    };
    std::vector<TRef> refs;
    // _rels/.rels gains the origin relationship first (which is not signed).
    TPart* rootRels = Find(aParts, "_rels/.rels");
    if (!rootRels) RaisePackage(QStringLiteral("The package has no \"_rels/.rels\""));
    // Done before the loop because the loop may rewrite this part and digests it. The pointer is
    // still valid here, as nothing has been added to the list yet.
    rootRels->Data = WithRelationship(rootRels->Data, cOriginType, QStringLiteral("_xmlsignatures/origin.sigs"));
    for (TPart& p : aParts) {
      if (IsUnsignedPart(p.Name)) continue;
      const QString type = contentTypes.Of(p.Name);
      // A reference cannot be formed without a type, so signing stops instead of leaving the part
      // out unnoticed.
      if (type.isEmpty()) RaisePackage(QStringLiteral("The part \"%1\" has no content type").arg(QString::fromUtf8(p.Name)));
      TRef ref{QLatin1Char('/') + QString::fromUtf8(p.Name) + QStringLiteral("?ContentType=") + type, {}, {}};
      if (p.Name.endsWith(".rels")) {
        // Stored back in the list, so the bytes digested are also the bytes that SignDocument
        // writes.
        p.Data = WithoutStrayNodes(p.Data);
        TXmlDoc rels = ParseXml(p.Data, QStringLiteral("A relationship part"));
        for (xmlNode* r : Children(xmlDocGetRootElement(rels.get()), "Relationship"))
          if (!IsUnsignedRelationship(Attr(r, "Type"))) ref.RelationshipIds << Attr(r, "Id");
        // The digest uses the same ids that SignatureXml lists as RelationshipReference elements;
        // a verifier repeats the transform from that list, so the two must stay equal.
        ref.Digest = Sha256(RelationshipTransform(p.Data, ref.RelationshipIds));
      } else {
        ref.Digest = Sha256(p.Data);
      }
      refs.push_back(ref);
    }

    const QByteArray signature = SignatureXml(refs);

    // The signature's own parts and their content types.
    if (!Find(aParts, "_xmlsignatures/origin.sigs")) aParts.push_back({"_xmlsignatures/origin.sigs", QByteArray()});
    // Looked up after the push_back above and used before the next one, so the pointer holds for
    // as long as it is needed.
    TPart* originRels = Find(aParts, "_xmlsignatures/_rels/origin.sigs.rels");
    if (!originRels) {
      aParts.push_back({"_xmlsignatures/_rels/origin.sigs.rels", QByteArray()});
      originRels = &aParts.back();
    }
    // Targets are relative to the origin's folder. The prefix "_xmlsignatures/" is 15 characters,
    // so "_xmlsignatures/sig1.xml" becomes "sig1.xml".
    originRels->Data = WithRelationship(originRels->Data, cSignatureType, QString::fromUtf8(sigName.mid(15)));
    aParts.push_back({sigName, signature});
    // The list has grown since the first lookup and may have moved, so the earlier pointer cannot
    // be used.
    types = Find(aParts, "[Content_Types].xml");
    if (!contentTypes.Defaults.contains(QStringLiteral("sigs"))) {
      xmlNode* d = xmlNewChild(typesRoot, typesRoot->ns, X("Default"), nullptr);
      xmlNewProp(d, X("Extension"), X("sigs"));
      xmlNewProp(d, X("ContentType"), X(cOriginContentType));
    }
    // A package may give its relationship parts their types through overrides alone. The new
    // relationship part of the origin has no override, so it needs this default.
    if (contentTypes.Defaults.value(QStringLiteral("rels")).isEmpty()) {
      xmlNode* d = xmlNewChild(typesRoot, typesRoot->ns, X("Default"), nullptr);
      xmlNewProp(d, X("Extension"), X("rels"));
      xmlNewProp(d, X("ContentType"), X("application/vnd.openxmlformats-package.relationships+xml"));
    }
    // The signature part needs an override of its own because the extension "xml" does not tell it
    // from other XML parts.
    xmlNode* o = xmlNewChild(typesRoot, typesRoot->ns, X("Override"), nullptr);
    xmlNewProp(o, X("PartName"), X(QByteArray("/" + sigName).constData()));
    xmlNewProp(o, X("ContentType"), X(cSignatureContentType));
    types->Data = Dump(typesDoc.get());
  }

  // A template because the reference type is local to AddSignature. Builds the XML with empty
  // digest and signature values, parses it, then fills them in on the tree, so that what is
  // digested has the namespaces a verifier will see.
  template <class Refs>
  QByteArray SignatureXml(const Refs& aRefs) {
    X509* cert = FCertificate->Certificate.get();
    EVP_PKEY* key = FCertificate->PrivateKey.get();
    // Taken once, so the package's signature time and the XAdES signing time are identical. As a
    // UTC time it is written with a final Z, which fits the format stated below.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    QByteArray text;
    QXmlStreamWriter w(&text);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(QString::fromLatin1(cDsigNs));
    w.writeStartElement(QString::fromLatin1(cDsigNs), QStringLiteral("Signature"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idPackageSignature"));
    // The namespace is given explicitly because this is also used inside the XAdES elements, which
    // belong to another one.
    auto digestMethod = [&] {
      w.writeEmptyElement(QString::fromLatin1(cDsigNs), QStringLiteral("DigestMethod"));
      w.writeAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(cSha256));
    };
    auto c14nTransform = [&] {
      w.writeEmptyElement(QString::fromLatin1(cDsigNs), QStringLiteral("Transform"));
      w.writeAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(cC14n));
    };

    w.writeStartElement(QStringLiteral("SignedInfo"));
    w.writeEmptyElement(QStringLiteral("CanonicalizationMethod"));
    w.writeAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(cC14n));
    w.writeEmptyElement(QStringLiteral("SignatureMethod"));
    w.writeAttribute(QStringLiteral("Algorithm"), SignatureMethod(key));
    // The three objects that SignedInfo covers. Their ids must match the Id attributes written
    // further down, since the digest step finds the objects by them.
    for (const auto& [id, type] : {std::pair{"idPackageObject", "http://www.w3.org/2000/09/xmldsig#Object"},
                                   {"idOfficeObject", "http://www.w3.org/2000/09/xmldsig#Object"},
                                   {"idSignedProperties", "http://uri.etsi.org/01903#SignedProperties"}}) {
      w.writeStartElement(QStringLiteral("Reference"));
      w.writeAttribute(QStringLiteral("Type"), QString::fromLatin1(type));
      w.writeAttribute(QStringLiteral("URI"), QLatin1Char('#') + QString::fromLatin1(id));
      if (QByteArray(id) == "idSignedProperties") {
        w.writeStartElement(QStringLiteral("Transforms"));
        c14nTransform();
        w.writeEndElement();
      }
      digestMethod();
      // A placeholder, filled once the object it refers to can be canonicalised. SignatureValue
      // below is left empty for the same reason.
      w.writeTextElement(QStringLiteral("DigestValue"), QString());
      w.writeEndElement();
    }
    w.writeEndElement();  // SignedInfo
    w.writeTextElement(QStringLiteral("SignatureValue"), QString());
    w.writeStartElement(QStringLiteral("KeyInfo"));
    w.writeStartElement(QStringLiteral("X509Data"));
    w.writeTextElement(QStringLiteral("X509Certificate"), QString::fromLatin1(Der(cert).toBase64()));
    w.writeEndElement();
    w.writeEndElement();

    // The package object: the manifest of the parts and the signing time.
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idPackageObject"));
    w.writeStartElement(QStringLiteral("Manifest"));
    for (const auto& ref : aRefs) {
      w.writeStartElement(QStringLiteral("Reference"));
      w.writeAttribute(QStringLiteral("URI"), ref.Uri);
      // The question mark follows the part name directly, so this matches exactly where
      // AddSignature saw a name ending in ".rels" and digested the transformed form.
      if (ref.Uri.contains(QLatin1String(".rels?"))) {
        w.writeStartElement(QStringLiteral("Transforms"));
        w.writeStartElement(QStringLiteral("Transform"));
        w.writeAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(cRelationshipTransform));
        // Relationships left out of the list are not covered by the signature; this list is what
        // tells a verifier so. The order here is free, as the transform sorts by id.
        for (const QString& id : ref.RelationshipIds) {
          w.writeNamespace(QString::fromLatin1(cMdssiNs), QStringLiteral("mdssi"));
          w.writeEmptyElement(QString::fromLatin1(cMdssiNs), QStringLiteral("RelationshipReference"));
          w.writeAttribute(QStringLiteral("SourceId"), id);
        }
        w.writeEndElement();
        c14nTransform();
        w.writeEndElement();
      }
      digestMethod();
      w.writeTextElement(QStringLiteral("DigestValue"), QString::fromLatin1(ref.Digest.toBase64()));
      w.writeEndElement();
    }
    w.writeEndElement();  // Manifest
    w.writeStartElement(QStringLiteral("SignatureProperties"));
    w.writeStartElement(QStringLiteral("SignatureProperty"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idSignatureTime"));
    w.writeAttribute(QStringLiteral("Target"), QStringLiteral("#idPackageSignature"));
    w.writeNamespace(QString::fromLatin1(cMdssiNs), QStringLiteral("mdssi"));
    w.writeStartElement(QString::fromLatin1(cMdssiNs), QStringLiteral("SignatureTime"));
    w.writeTextElement(QString::fromLatin1(cMdssiNs), QStringLiteral("Format"), QStringLiteral("YYYY-MM-DDThh:mm:ssTZD"));
    w.writeTextElement(QString::fromLatin1(cMdssiNs), QStringLiteral("Value"), now);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();  // Object

    // The signature information of Office.
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idOfficeObject"));
    w.writeStartElement(QStringLiteral("SignatureProperties"));
    w.writeStartElement(QStringLiteral("SignatureProperty"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idOfficeV1Details"));
    w.writeAttribute(QStringLiteral("Target"), QStringLiteral("#idPackageSignature"));
    w.writeDefaultNamespace(QString::fromLatin1(cOfficeDsigNs));
    const QString o = QString::fromLatin1(cOfficeDsigNs);
    w.writeStartElement(o, QStringLiteral("SignatureInfoV1"));
    w.writeEmptyElement(o, QStringLiteral("SetupID"));
    w.writeEmptyElement(o, QStringLiteral("SignatureText"));
    w.writeEmptyElement(o, QStringLiteral("SignatureImage"));
    w.writeTextElement(o, QStringLiteral("SignatureComments"), FHasCommitment ? FPurpose.Purpose : QString());
    w.writeEmptyElement(o, QStringLiteral("WindowsVersion"));
    w.writeEmptyElement(o, QStringLiteral("OfficeVersion"));
    w.writeEmptyElement(o, QStringLiteral("ApplicationVersion"));
    // Screen details are fixed values and do not describe the machine that signs.
    w.writeTextElement(o, QStringLiteral("Monitors"), QStringLiteral("1"));
    w.writeTextElement(o, QStringLiteral("HorizontalResolution"), QStringLiteral("1920"));
    w.writeTextElement(o, QStringLiteral("VerticalResolution"), QStringLiteral("1080"));
    w.writeTextElement(o, QStringLiteral("ColorDepth"), QStringLiteral("32"));
    w.writeTextElement(o, QStringLiteral("SignatureProviderId"), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    w.writeEmptyElement(o, QStringLiteral("SignatureProviderUrl"));
    w.writeTextElement(o, QStringLiteral("SignatureProviderDetails"), QStringLiteral("9"));
    w.writeTextElement(o, QStringLiteral("SignatureType"), QStringLiteral("1"));
    w.writeTextElement(o, QStringLiteral("ManifestHashAlgorithm"), QString::fromLatin1(cSha256));
    if (FHasCommitment) {
      w.writeTextElement(o, QStringLiteral("Address1"), FPurpose.Address);
      w.writeTextElement(o, QStringLiteral("Address2"), FPurpose.Address2);
    }
    w.writeEndElement();  // SignatureInfoV1
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();  // Object

    // XAdES: signing time, signing certificate, and what SetSigningCommitment
    // gave (commitment, claimed role, production place).
    const QString xd = QString::fromLatin1(cXadesNs);
    w.writeStartElement(QStringLiteral("Object"));
    w.writeNamespace(xd, QStringLiteral("xd"));
    w.writeStartElement(xd, QStringLiteral("QualifyingProperties"));
    w.writeAttribute(QStringLiteral("Target"), QStringLiteral("#idPackageSignature"));
    w.writeStartElement(xd, QStringLiteral("SignedProperties"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("idSignedProperties"));
    w.writeStartElement(xd, QStringLiteral("SignedSignatureProperties"));
    w.writeTextElement(xd, QStringLiteral("SigningTime"), now);
    // Ties the signature to one certificate by digest, issuer and serial number. As this lies
    // within SignedProperties, it is signed, unlike the certificate in KeyInfo.
    w.writeStartElement(xd, QStringLiteral("SigningCertificate"));
    w.writeStartElement(xd, QStringLiteral("Cert"));
    w.writeStartElement(xd, QStringLiteral("CertDigest"));
    digestMethod();
    w.writeTextElement(QString::fromLatin1(cDsigNs), QStringLiteral("DigestValue"),
                       QString::fromLatin1(Sha256(Der(cert)).toBase64()));
    w.writeEndElement();
    w.writeStartElement(xd, QStringLiteral("IssuerSerial"));
    w.writeTextElement(QString::fromLatin1(cDsigNs), QStringLiteral("X509IssuerName"), IssuerName(cert));
    w.writeTextElement(QString::fromLatin1(cDsigNs), QStringLiteral("X509SerialNumber"), SerialNumber(cert));
    w.writeEndElement();
    w.writeEndElement();  // Cert
    w.writeEndElement();  // SigningCertificate
    w.writeStartElement(xd, QStringLiteral("SignaturePolicyIdentifier"));
    w.writeEmptyElement(xd, QStringLiteral("SignaturePolicyImplied"));
    w.writeEndElement();
    // The place and the role follow the policy identifier because the XAdES schema fixes the order
    // of these elements.
    if (FHasCommitment) {
      w.writeStartElement(xd, QStringLiteral("SignatureProductionPlace"));
      w.writeTextElement(xd, QStringLiteral("City"), FPurpose.City);
      w.writeTextElement(xd, QStringLiteral("StateOrProvince"), FPurpose.State);
      w.writeTextElement(xd, QStringLiteral("PostalCode"), FPurpose.Zip);
      w.writeTextElement(xd, QStringLiteral("CountryName"), FPurpose.Country);
      w.writeEndElement();
      w.writeStartElement(xd, QStringLiteral("SignerRole"));
      w.writeStartElement(xd, QStringLiteral("ClaimedRoles"));
      w.writeTextElement(xd, QStringLiteral("ClaimedRole"), FPurpose.SignerRole);
      w.writeEndElement();
      w.writeEndElement();
    }
    w.writeEndElement();  // SignedSignatureProperties
    if (FHasCommitment) {
      static const char* const ids[] = {"ProofOfCreation", "ProofOfApproval", "ProofOfOrigin"};
      static const char* const texts[] = {"Created this document", "Approved this document",
                                          "Created and approved this document"};
      // One index serves both arrays, so their entries must stay paired and in the order of the
      // commitment enumeration. A value out of range is drawn to the nearest end: 5 becomes 2, -1
      // becomes 0.
      const int c = std::clamp(int(FCommitmentType), 0, 2);
      w.writeStartElement(xd, QStringLiteral("SignedDataObjectProperties"));
      w.writeStartElement(xd, QStringLiteral("CommitmentTypeIndication"));
      w.writeStartElement(xd, QStringLiteral("CommitmentTypeId"));
      w.writeTextElement(xd, QStringLiteral("Identifier"),
                         QStringLiteral("http://uri.etsi.org/01903/v1.2.2#") + QString::fromLatin1(ids[c]));
      w.writeTextElement(xd, QStringLiteral("Description"), QString::fromLatin1(texts[c]));
      w.writeEndElement();
      w.writeEmptyElement(xd, QStringLiteral("AllSignedDataObjects"));
      w.writeEndElement();
      w.writeEndElement();
    }
    w.writeEndElement();  // SignedProperties
    w.writeEndElement();  // QualifyingProperties
    w.writeEndElement();  // Object
    w.writeEndElement();  // Signature
    w.writeEndDocument();

    // Digests of the three objects, then the signature over SignedInfo.
    TXmlDoc doc = ParseXml(text, QStringLiteral("The signature"));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNode* signedInfo = Children(root, "SignedInfo").at(0);
    for (xmlNode* ref : Children(signedInfo, "Reference")) {
      // The URI is "#idPackageObject" or the like; mid(1) removes the '#'.
      xmlNode* target = FindById(root, Attr(ref, "URI").mid(1));
      if (!target) throw Exception(QStringLiteral("Signature reference without target"));
      // Canonical form is used for the references without a listed transform as well, since C14N
      // 1.0 is what XML signatures apply by default when an element is turned into bytes.
      const QByteArray digest = Sha256(Canonical(doc.get(), target)).toBase64();
      xmlNodeSetContent(Children(ref, "DigestValue").at(0), X(digest.constData()));
    }
    // SignedInfo is canonicalised only after the loop has filled its digests, since the signature
    // covers those values. SignatureValue lies outside SignedInfo, so setting it afterwards does
    // not disturb what was signed.
    const QByteArray value = Sign(key, Canonical(doc.get(), signedInfo)).toBase64();
    xmlNodeSetContent(Children(root, "SignatureValue").at(0), X(value.constData()));
    return Dump(doc.get());
  }

  // Null until a certificate has been loaded and again after a failed load; SignDocument checks
  // this before SignatureXml uses the certificate and key.
  std::unique_ptr<TXqvCertificate> FCertificate;
  bool FHasCommitment = false;
  // This and FPurpose are read only while FHasCommitment is set.
  TXqvOfficeSignCommitmentType FCommitmentType = oscCreated;
  TXqvOfficeSignCommitmentPurpose FPurpose;
  bool FDoSignCoreProperties = false;
  bool FDoSignSignatureOrigin = false;
};

}  // namespace

// Transient, so the certificate and commitment set on one resolved instance are not seen by
// another.
void RegisterServiceOfficeSigner(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceOfficeSigner, TXqvCliServiceOfficeSigner>();
}
