/*
 * Opens PDF files through libqpdf and turns objects back into PDF text with their strings and
 * streams enciphered. Both opening functions go through OpenWith, which settles the password's
 * encoding and ends in XqvPdfGuard, where library errors become errors that name the file. For
 * output, IndirectObject writes the object's frame and Append walks its contents, asking the
 * cipher to encrypt each string under the number of the enclosing indirect object. The serializer
 * keeps only a pointer to its cipher, so the cipher must outlive it.
 */
#include "Xqv.Cli.Services.PdfCrypt.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QUtil.hh>

#include "Xqv.Cli.Services.DocumentSecurity.h"

namespace {

// Nesting beyond this is refused rather than followed (a hostile input could
// otherwise exhaust the stack).
constexpr int cMaxDepth = 256;

[[noreturn]] void RaiseUnreadable(const QString& aFilePath, const QString& aDetail) {
  throw EXqvDocumentSecurityException(
      dseBadInput, QStringLiteral("Input file \"%1\" is not a PDF document that can be read: %2").arg(aFilePath, aDetail));
}

}  // namespace

void XqvPdfGuard(const QString& aFilePath, const std::function<void()>& aWork) {
  // The order of the handlers matters: QPDFExc is itself a std::exception, so it has to be caught
  // first for its error code to be looked at. An Exception raised inside aWork, such as the one
  // for too deep nesting, passes through with its own message.
  try {
    aWork();
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password)
      throw EXqvDocumentSecurityException(
          dseBadInput, QStringLiteral("Input file \"%1\" is encrypted and the password given does not open it")
                           .arg(aFilePath));
    RaiseUnreadable(aFilePath, QString::fromStdString(e.getMessageDetail()));
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file, so it must not reach the last handler and
    // be reported as damage.
    throw;
  } catch (const std::exception& e) {
    RaiseUnreadable(aFilePath, QString::fromUtf8(e.what()));
  }
}

namespace {

// Opens through aProcess(pdf, password). Passwords are UTF-8 from revision
// 5 on and PDFDocEncoding before; a password beyond ASCII is tried both ways.
void OpenWith(QPDF& aPdf, const QString& aFilePath, const QString& aPassword,
              const std::function<void(QPDF&, const char*)>& aProcess) {
  aPdf.setSuppressWarnings(true);
  std::string password = aPassword.toStdString();
  std::string pdfDoc;
  // The wiper holds the addresses of both strings. The swap further down only exchanges their
  // contents, so both encodings stay covered.
  TXqvWipeOnExit wiper{&password, &pdfDoc};
  bool ascii = true;
  for (const QChar c : aPassword) ascii = ascii && c.unicode() < 0x80;
  // If a character has no PDFDocEncoding form, the conversion fails and only the UTF-8 form is
  // used.
  if (!ascii && QUtil::utf8_to_pdf_doc(password, pdfDoc)) {
    // UTF-8 is tried first on a throwaway QPDF, so that aPdf itself is processed once, with the
    // form that was chosen. Only a password error switches to the other form; any other failure is
    // ignored here because the guarded call below meets it again and reports it.
    try {
      QPDF probe;
      probe.setSuppressWarnings(true);
      aProcess(probe, password.c_str());
    } catch (const QPDFExc& e) {
      if (e.getErrorCode() == qpdf_e_password) std::swap(password, pdfDoc);
    } catch (const std::exception&) {
    }
  }
  XqvPdfGuard(aFilePath, [&] { aProcess(aPdf, password.empty() ? nullptr : password.c_str()); });
}

}  // namespace

void XqvPdfOpen(QPDF& aPdf, const QString& aFilePath, const QString& aPassword) {
  const QByteArray path = QFile::encodeName(aFilePath);
  OpenWith(aPdf, aFilePath, aPassword,
           [&](QPDF& aTarget, const char* aPass) { aTarget.processFile(path.constData(), aPass); });
}

void XqvPdfOpenMemory(QPDF& aPdf, const QString& aFilePath, const QByteArray& aData, const QString& aPassword) {
  const QByteArray name = aFilePath.toUtf8();
  OpenWith(aPdf, aFilePath, aPassword, [&](QPDF& aTarget, const char* aPass) {
    aTarget.processMemoryFile(name.constData(), aData.constData(), size_t(aData.size()), aPass);
  });
}

// With only LowQualityPrint granted the result is 0xFFFFF0C4, or -3900 as a signed number; with
// aOnlyBasic as well it is 0xFFFFFFC4, or -60.
qint32 XqvPdfPermissionValue(const TXqvPdfEncryptionPermissions& aPermissions, bool aOnlyBasic) {
  // Bits 1-2 are zero, 7-8 and 13-32 reserved ones.
  quint32 p = 0xFFFFF0C0u;
  const TXqvPdfEncryptionPermissions& a = aPermissions;
  // Either print right sets bit 3. High quality also sets bit 12 below, so bit 3 without bit 12
  // means low quality only.
  if (a.HighQualityPrint || a.LowQualityPrint) p |= 1u << 2;
  if (a.Modify) p |= 1u << 3;
  if (a.Extract) p |= 1u << 4;
  if (a.Annotations) p |= 1u << 5;
  if (aOnlyBasic) {
    p |= 0xF00u;
  } else {
    if (a.FillInForms) p |= 1u << 8;
    if (a.ExtractForAccessibility) p |= 1u << 9;
    if (a.Assemble) p |= 1u << 10;
    if (a.HighQualityPrint) p |= 1u << 11;
  }
  return qint32(p);
}

TXqvPdfCipher::TXqvPdfCipher(TXqvPdfCipherMethod aMethod, QByteArray aFileKey)
    : FMethod(aMethod), FFileKey(std::move(aFileKey)) {
  // Copies of a QByteArray share one buffer. Detaching makes the cipher the sole holder of the
  // bytes it uses and later wipes.
  FFileKey.detach();
}

TXqvPdfCipher::~TXqvPdfCipher() { XqvWipe(FFileKey); }

// The source is left with pcmNone, so it passes data through unchanged and must not be used as a
// cipher again before it is assigned a new one.
TXqvPdfCipher::TXqvPdfCipher(TXqvPdfCipher&& o) noexcept : FMethod(o.FMethod), FFileKey(std::move(o.FFileKey)) {
  o.FMethod = TXqvPdfCipherMethod::pcmNone;
}

TXqvPdfCipher& TXqvPdfCipher::operator=(TXqvPdfCipher&& o) noexcept {
  // Without this test a self-assignment would wipe the key it is about to keep.
  if (this != &o) {
    XqvWipe(FFileKey);
    FMethod = o.FMethod;
    FFileKey = std::move(o.FFileKey);
    o.FMethod = TXqvPdfCipherMethod::pcmNone;
  }
  return *this;
}

// Hashes the file key with the object's number and generation, so that equal strings in different
// objects get different keys. AESV3 skips this and uses the file key as it is.
QByteArray TXqvPdfCipher::ObjectKey(int aObject, int aGeneration) const {
  if (FMethod == TXqvPdfCipherMethod::pcmAESV3) return FFileKey;
  QByteArray tail(5, '\0');
  // The low byte comes first: object 258, generation 0 gives 02 01 00 00 00.
  tail[0] = char(aObject & 0xFF);
  tail[1] = char((aObject >> 8) & 0xFF);
  tail[2] = char((aObject >> 16) & 0xFF);
  tail[3] = char(aGeneration & 0xFF);
  tail[4] = char((aGeneration >> 8) & 0xFF);
  QByteArray key = XqvDigest("MD5", {FFileKey, tail,
                                     FMethod == TXqvPdfCipherMethod::pcmAESV2 ? QByteArray("sAlT") : QByteArray()});
  // A 5-byte file key gives a 10-byte object key; a 16-byte one stays at 16, the full length of an
  // MD5 digest.
  key.truncate(qMin<qsizetype>(FFileKey.size() + 5, 16));
  return key;
}

QByteArray TXqvPdfCipher::Encrypt(int aObject, int aGeneration, const QByteArray& aPlain) const {
  if (FMethod == TXqvPdfCipherMethod::pcmNone) return aPlain;
  TXqvSecretBytes key(ObjectKey(aObject, aGeneration));
  if (FMethod == TXqvPdfCipherMethod::pcmRC4) return XqvRc4(key.Bytes(), aPlain);
  const QByteArray iv = XqvRandomBytes(16);
  return iv + XqvCipherCbc(FMethod == TXqvPdfCipherMethod::pcmAESV2 ? "AES-128-CBC" : "AES-256-CBC", key.Bytes(), iv,
                           aPlain, true, true);
}

QByteArray TXqvPdfCipher::Decrypt(int aObject, int aGeneration, const QByteArray& aStored) const {
  if (FMethod == TXqvPdfCipherMethod::pcmNone) return aStored;
  TXqvSecretBytes key(ObjectKey(aObject, aGeneration));
  if (FMethod == TXqvPdfCipherMethod::pcmRC4) return XqvRc4(key.Bytes(), aStored);
  // The vector takes the first 16 bytes and the rest must be whole blocks: 48 bytes split into 16
  // and 32, while 40 are refused.
  if (aStored.size() < 16 || aStored.size() % 16 != 0) throw Exception(QStringLiteral("Damaged AES text"));
  return XqvCipherCbc(FMethod == TXqvPdfCipherMethod::pcmAESV2 ? "AES-128-CBC" : "AES-256-CBC", key.Bytes(),
                      aStored.left(16), aStored.mid(16), false, true);
}

// aName includes its leading slash. Going through libqpdf escapes special characters, so "/A B"
// becomes "/A#20B".
QByteArray TXqvPdfSerializer::Name(const std::string& aName) {
  return QByteArray::fromStdString(QPDFObjectHandle::newName(aName).unparse());
}

// Hex needs no escaping, whatever bytes the cipher produces.
QByteArray TXqvPdfSerializer::HexString(const QByteArray& aBytes) { return '<' + aBytes.toHex() + '>'; }

// Writes one object recursively. Depth 0 means the body of the object itself, even if it is
// indirect; from depth 1 on an indirect object becomes a reference, which also ends cycles between
// objects. aParent and aKey serve the clear filter alone, and array elements arrive without them,
// so a filter can only recognise strings that are direct values of a dictionary.
void TXqvPdfSerializer::Append(QByteArray& aOut, QPDFObjectHandle aObject, int aObjectNumber, int aGeneration,
                               QPDFObjectHandle* aParent, const std::string& aKey, int aDepth) {
  if (aDepth > cMaxDepth) throw Exception(QStringLiteral("PDF objects nested too deeply"));
  if (aDepth > 0 && aObject.isIndirect()) {
    aOut += QByteArray::number(aObject.getObjectID()) + ' ' + QByteArray::number(aObject.getGeneration()) + " R";
    return;
  }
  switch (aObject.getTypeCode()) {
    case ::ot_string: {
      const QByteArray plain = QByteArray::fromStdString(aObject.getStringValue());
      QPDFObjectHandle none;
      const bool clear = !FCipher || !FCipher->IsActive() ||
                         (FClearFilter && FClearFilter(aParent ? *aParent : none, aKey));
      aOut += HexString(clear ? plain : FCipher->Encrypt(aObjectNumber, aGeneration, plain));
      return;
    }
    case ::ot_array: {
      aOut += '[';
      const int n = aObject.getArrayNItems();
      for (int i = 0; i < n; ++i) {
        if (i) aOut += ' ';
        Append(aOut, aObject.getArrayItem(i), aObjectNumber, aGeneration, nullptr, std::string(), aDepth + 1);
      }
      aOut += ']';
      return;
    }
    case ::ot_dictionary: {
      aOut += "<<";
      for (const std::string& key : aObject.getKeys()) {
        QPDFObjectHandle value = aObject.getKey(key);
        if (value.isNull() && !value.isIndirect()) continue;  // a null value means "no entry"
        aOut += Name(key) + ' ';
        Append(aOut, value, aObjectNumber, aGeneration, &aObject, key, aDepth + 1);
        aOut += ' ';
      }
      aOut += ">>";
      return;
    }
    // Nested streams normally leave through the reference branch above, and IndirectObject passes
    // only a stream's dictionary, so this is reached only by a stream handed over directly.
    case ::ot_stream:
      throw Exception(QStringLiteral("A stream can only be written as an indirect object"));
    case ::ot_null:
    case ::ot_boolean:
    case ::ot_integer:
    case ::ot_real:
    case ::ot_name:
      aOut += QByteArray::fromStdString(aObject.unparse());
      return;
    default:
      // Operators, reserved or destroyed objects have no place in a file's
      // objects; they are written as null.
      aOut += "null";
      return;
  }
}

QByteArray TXqvPdfSerializer::Value(QPDFObjectHandle aObject, int aObjectNumber, int aGeneration) {
  QByteArray out;
  // Starting at depth 1 makes an indirect aObject come out as "n g R" instead of its body.
  Append(out, aObject, aObjectNumber, aGeneration, nullptr, std::string(), 1);
  return out;
}

QByteArray TXqvPdfSerializer::IndirectObject(QPDFObjectHandle aObject, int aObjectNumber, int aGeneration,
                                             bool doEncryptStream, const QByteArray* aStreamData) {
  QByteArray out = QByteArray::number(aObjectNumber) + ' ' + QByteArray::number(aGeneration) + " obj\n";
  if (aObject.isStream()) {
    QByteArray data;
    if (aStreamData) {
      data = *aStreamData;
    } else {
      // Raw data still has its stream filters applied, so the dictionary's /Filter entry remains
      // true for it.
      const std::shared_ptr<Buffer> raw = aObject.getRawStreamData();
      data = QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
    }
    if (doEncryptStream && FCipher && FCipher->IsActive()) data = FCipher->Encrypt(aObjectNumber, aGeneration, data);
    // The copy keeps the new /Length out of the opened document. It is set after encryption
    // because AES lengthens the data.
    QPDFObjectHandle dict = aObject.getDict().shallowCopy();
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(data.size()));
    // Strings in the stream's dictionary are enciphered even when doEncryptStream is false; that
    // flag concerns the data alone.
    Append(out, dict, aObjectNumber, aGeneration, nullptr, std::string(), 0);
    out += "\nstream\n" + data + "\nendstream";
  } else {
    Append(out, aObject, aObjectNumber, aGeneration, nullptr, std::string(), 0);
  }
  out += "\nendobj\n";
  return out;
}
