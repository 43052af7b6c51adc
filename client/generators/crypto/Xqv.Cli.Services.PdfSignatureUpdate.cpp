/*
 * Builds a signing update purely by appending, so the input's own bytes and the offsets recorded
 * in them stay as they were. Prepare finds the newest cross-reference section, rewrites copies of
 * the few objects that must point at the new signature field, and appends them with a new section
 * of the same kind whose /Prev leads back to the former one. The byte range goes in last, since it
 * depends on the final length. The order for a caller is Prepare, then SignedBytes to get what
 * must be signed, then SetContents with the result. All three share the offsets of the contents
 * placeholder, and none may change the length of the bytes after Prepare.
 */
#include "Xqv.Cli.Services.PdfSignatureUpdate.h"

#include <QSet>

#include <algorithm>
#include <map>

#include <qpdf/QPDFObjectHandle.hh>

#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Cli.Services.PdfCrypt.h"

namespace {

// Reports an input that cannot be updated. It never returns, so functions such as CipherOf and
// IsXrefStream may end in it without a return value.
[[noreturn]] void Refuse(const QString& aWhy) { throw EXqvDocumentSecurityException(dseBadInput, aWhy); }

// The offset after the last "startxref" of the file.
qint64 StartXref(const QByteArray& aInput) {
  // The search runs from the end because a file that was updated before holds one "startxref" per
  // update, and only the last one names the newest section.
  const qsizetype at = aInput.lastIndexOf("startxref");
  if (at < 0) Refuse(QStringLiteral("The document has no cross-reference section to extend"));
  qsizetype i = at + 9;
  while (i < aInput.size() && (aInput[i] == ' ' || aInput[i] == '\r' || aInput[i] == '\n' || aInput[i] == '\t')) ++i;
  // At most 19 digits are taken. No digits at all, or a number beyond 64 bits, leaves ok false and
  // is refused below together with an offset outside the file.
  qsizetype j = i;
  while (j < aInput.size() && j - i < 19 && aInput[j] >= '0' && aInput[j] <= '9') ++j;
  bool ok = false;
  const qint64 offset = aInput.mid(i, j - i).toLongLong(&ok);
  if (!ok || offset < 0 || offset >= aInput.size())
    Refuse(QStringLiteral("The document's cross-reference offset is damaged"));
  return offset;
}

// Whether the section at aOffset is a cross-reference stream ("n g obj")
// rather than a table ("xref"); anything else is a damaged file.
bool IsXrefStream(const QByteArray& aInput, qint64 aOffset) {
  // White space before the section is tolerated, so an offset that points at the line end just
  // ahead of "xref" still works.
  qsizetype i = qsizetype(aOffset);
  while (i < aInput.size() && (aInput[i] == ' ' || aInput[i] == '\r' || aInput[i] == '\n')) ++i;
  if (aInput.mid(i, 4) == "xref") return false;
  if (i < aInput.size() && aInput[i] >= '0' && aInput[i] <= '9') {
    // Forty bytes are enough for an object header: "15 0 obj" is found by its " obj". A digit
    // without such a header nearby is refused, for instance when the offset lands inside a table's
    // entries.
    const QByteArray head = aInput.mid(i, 40);
    if (head.contains(" obj") || head.contains("\nobj") || head.contains("\robj")) return true;
  }
  Refuse(QStringLiteral("The document's cross-reference offset does not point at a cross-reference section"));
}

// Translates libqpdf's method into the cipher's own enumeration. Prepare passes the method for
// strings, not the one for streams, because strings are what the update enciphers.
TXqvPdfCipherMethod CipherOf(QPDF::encryption_method_e aMethod) {
  switch (aMethod) {
    case QPDF::e_rc4: return TXqvPdfCipherMethod::pcmRC4;
    case QPDF::e_aes: return TXqvPdfCipherMethod::pcmAESV2;
    case QPDF::e_aesv3: return TXqvPdfCipherMethod::pcmAESV3;
    case QPDF::e_none: return TXqvPdfCipherMethod::pcmNone;
    default: Refuse(QStringLiteral("The document uses an encryption method that cannot be extended"));
  }
}

// The time is converted to UTC first, which is what makes the fixed suffix Z true whatever zone
// aTime carries.
QByteArray PdfDate(const QDateTime& aTime) {
  return "D:" + aTime.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z";
}

// An indirect reference as PDF text: object 12 of generation 0 gives "12 0 R".
QByteArray Ref(int aObject, int aGeneration) {
  return QByteArray::number(aObject) + ' ' + QByteArray::number(aGeneration) + " R";
}

}  // namespace

TXqvPdfSignatureUpdate TXqvPdfSignatureUpdate::Prepare(QPDF& aPdf, const QByteArray& aInput,
                                                       const TXqvPdfSignatureFields& aFields) {
  TXqvPdfSignatureUpdate u;
  const qint64 prev = StartXref(aInput);
  const bool xrefStream = IsXrefStream(aInput, prev);

  // The input's file key enciphers what the update adds.
  TXqvPdfCipher cipher;
  {
    // When the input is not encrypted this block leaves the cipher as constructed by default, and
    // the same code paths below serve both cases.
    int R = 0, P = 0, V = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
    if (aPdf.isEncrypted(R, P, V, stream, string, file)) {
      std::string key = aPdf.getEncryptionKey();
      TXqvWipeOnExit wiper{&key};
      cipher = TXqvPdfCipher(CipherOf(string), QByteArray::fromStdString(key));
    }
  }
  // The serializer is given the cipher's address, so the cipher has to be set up before it is used
  // and must live as long as it does.
  TXqvPdfSerializer serializer(&cipher);

  QPDFObjectHandle trailer = aPdf.getTrailer();
  QPDFObjectHandle root = aPdf.getRoot();
  // The catalog and the page must be indirect objects: the update replaces an object by writing a
  // new one under the same number, and a direct object has no number to reuse.
  if (!root.isIndirect() || !root.isDictionary()) Refuse(QStringLiteral("The document has no catalog"));
  const std::vector<QPDFObjectHandle>& pages = aPdf.getAllPages();
  if (pages.empty()) Refuse(QStringLiteral("The document has no page to hold the signature"));
  QPDFObjectHandle page = pages.front();
  if (!page.isIndirect()) Refuse(QStringLiteral("The document's first page is damaged"));

  // New objects are numbered after every number in use.
  int next = 1;
  QPDFObjectHandle size = trailer.getKey("/Size");
  // /Size alone is not relied on, as it may be absent or too small. With /Size 20 and a highest
  // table entry of 24, next becomes 25, so the signature is object 25 and the widget 26. Reusing a
  // number in use would replace that object.
  if (size.isInteger()) next = int(std::clamp<long long>(size.getIntValue(), 1, 8388607));
  for (const auto& [og, entry] : aPdf.getXRefTable()) next = std::max(next, og.getObj() + 1);
  // The limit stays below the clamp's upper bound, which leaves numbers for the signature, the
  // widget and, where needed, the form and the cross-reference stream.
  if (next > 8388000) Refuse(QStringLiteral("The document has too many objects to be extended"));
  const int sigObject = next++;
  const int widgetObject = next++;

  // The field name: the first "SignatureN" not taken.
  QPDFObjectHandle acroForm = root.getKey("/AcroForm");
  QPDFObjectHandle fields = acroForm.isDictionary() ? acroForm.getKey("/Fields") : QPDFObjectHandle::newNull();
  QSet<QString> names;
  // Names are gathered from the top level of the field list, and from no more than its first
  // 100000 entries.
  if (fields.isArray())
    for (int i = 0, n = std::min(fields.getArrayNItems(), 100000); i < n; ++i) {
      QPDFObjectHandle f = fields.getArrayItem(i);
      if (f.isDictionary() && f.getKey("/T").isString()) names.insert(QString::fromStdString(f.getKey("/T").getUTF8Value()));
    }
  // Gaps are filled: with Signature1 and Signature3 present the new field is Signature2. Signing
  // the result again then yields the next free name.
  int n = 1;
  while (names.contains(QStringLiteral("Signature%1").arg(n))) ++n;
  u.FFieldName = QStringLiteral("Signature%1").arg(n);

  // The objects of the update, by number: (generation, text).
  std::map<int, std::pair<int, QByteArray>> objects;
  // The new objects, known to libqpdf by placeholders (a missing object
  // reads as null, and a null value removes a dictionary entry); their text
  // is our own.
  auto placeholder = [&](int aNumber) {
    aPdf.replaceObject(QPDFObjGen(aNumber, 0), QPDFObjectHandle::newDictionary());
    return aPdf.getObjectByID(aNumber, 0);
  };
  QPDFObjectHandle widget = placeholder(widgetObject);

  // The widget on the first page.
  {
    // The smallest object that holds the list is rewritten: the array itself when it is indirect,
    // otherwise the whole page with the array inside it. Copies are changed, so the page held by
    // aPdf keeps its former list.
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray() && annots.isIndirect()) {
      QPDFObjectHandle copy = annots.shallowCopy();
      copy.appendItem(widget);
      objects[annots.getObjectID()] = {annots.getGeneration(),
                                       serializer.IndirectObject(copy, annots.getObjectID(), annots.getGeneration())};
    } else {
      QPDFObjectHandle copy = page.shallowCopy();
      // A page without annotations starts a new array that holds just the widget; an existing
      // direct array keeps its entries.
      QPDFObjectHandle list = annots.isArray() ? annots.shallowCopy() : QPDFObjectHandle::newArray();
      list.appendItem(widget);
      copy.replaceKey("/Annots", list);
      objects[page.getObjectID()] = {page.getGeneration(),
                                     serializer.IndirectObject(copy, page.getObjectID(), page.getGeneration())};
    }
  }
  // The form: its fields and the signature flags (signatures exist, append
  // only).
  {
    QPDFObjectHandle form = acroForm.isDictionary() ? acroForm.shallowCopy() : QPDFObjectHandle::newDictionary();
    // The value 3 is the sum of the flag bits 1 (signatures exist) and 2 (append only). It tells
    // readers to save changes as further updates, since a full rewrite would break the signed byte
    // range.
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
    // An indirect field list is rewritten under its own number and the form's reference to it
    // stays valid. The form is still written again below because of /SigFlags.
    if (fields.isArray() && fields.isIndirect()) {
      QPDFObjectHandle list = fields.shallowCopy();
      list.appendItem(widget);
      objects[fields.getObjectID()] = {fields.getGeneration(),
                                       serializer.IndirectObject(list, fields.getObjectID(), fields.getGeneration())};
    } else {
      QPDFObjectHandle list = fields.isArray() ? fields.shallowCopy() : QPDFObjectHandle::newArray();
      list.appendItem(widget);
      form.replaceKey("/Fields", list);
    }
    if (acroForm.isDictionary() && acroForm.isIndirect()) {
      objects[acroForm.getObjectID()] = {acroForm.getGeneration(),
                                         serializer.IndirectObject(form, acroForm.getObjectID(), acroForm.getGeneration())};
    } else {
      // A form that is missing, or sits directly in the catalog, becomes an object of its own. The
      // catalog then has to be rewritten too, as it is what leads readers to the form.
      const int formObject = next++;
      objects[formObject] = {0, serializer.IndirectObject(form, formObject, 0)};
      QPDFObjectHandle catalog = root.shallowCopy();
      catalog.replaceKey("/AcroForm", placeholder(formObject));
      objects[root.getObjectID()] = {root.getGeneration(),
                                     serializer.IndirectObject(catalog, root.getObjectID(), root.getGeneration())};
    }
  }
  // The widget: an invisible, printed and locked signature field.
  {
    // newUnicodeString turns the name into the bytes of a PDF text string. Those bytes are
    // enciphered under the widget's number, since with the older PDF ciphers the key of a string
    // depends on the object that contains it.
    const QByteArray name = QByteArray::fromStdString(QPDFObjectHandle::newUnicodeString(u.FFieldName.toStdString()).getStringValue());
    // The empty rectangle makes the field invisible, and /F 132 is 4 (print) plus 128 (locked). /V
    // ties the field to the signature dictionary, whose object is written later.
    objects[widgetObject] = {
        0, QByteArray::number(widgetObject) + " 0 obj\n<</Type /Annot /Subtype /Widget /FT /Sig /Rect [0 0 0 0] /F 132 /T " +
               TXqvPdfSerializer::HexString(cipher.Encrypt(widgetObject, 0, name)) + " /V " + Ref(sigObject, 0) +
               " /P " + Ref(page.getObjectID(), page.getGeneration()) + ">>\nendobj\n"};
  }
  // The signature dictionary, its byte range and contents filled in later.
  const qint64 contentsSize = std::max(1024, aFields.ContentsSize);
  // Enciphers for the signature's object number, so it must not be used for strings of another
  // object.
  auto text = [&](const QString& aText) {
    const QByteArray bytes = QByteArray::fromStdString(QPDFObjectHandle::newUnicodeString(aText.toStdString()).getStringValue());
    return TXqvPdfSerializer::HexString(cipher.Encrypt(sigObject, 0, bytes));
  };
  // The first number of the range is fixed at 0; the 32 blanks take the other three once they are
  // known. The text ends in '<' on purpose, because contentsAt is computed from that last
  // character.
  QByteArray sig = QByteArray::number(sigObject) +
                   " 0 obj\n<</Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /ByteRange [0 " +
                   QByteArray(32, ' ') + "] /Contents <";
  const qsizetype byteRangeAt = sig.indexOf("[0 ") + 3;
  const qsizetype contentsAt = sig.size() - 1;
  // The placeholder is filled with zeros, which are valid hexadecimal digits, so whatever the
  // signature leaves unused still parses.
  sig += QByteArray(2 * contentsSize, '0') + "> /M " +
         TXqvPdfSerializer::HexString(cipher.Encrypt(sigObject, 0, PdfDate(aFields.SigningTime)));
  if (!aFields.AuthorName.isEmpty()) sig += " /Name " + text(aFields.AuthorName);
  if (!aFields.Reason.isEmpty()) sig += " /Reason " + text(aFields.Reason);
  sig += ">>\nendobj\n";

  // The update: the objects in order, then their cross-reference section.
  QByteArray& out = u.FBytes;
  // The input is kept byte for byte as the start of the output. An earlier signature covers those
  // bytes, and the cross-reference sections reached through /Prev hold offsets into them.
  out = aInput;
  if (!out.endsWith('\n') && !out.endsWith('\r')) out += '\n';
  std::map<int, std::pair<int, qint64>> offsets;
  for (auto& [number, entry] : objects) {
    // The size before appending is the offset at which the object begins, so it has to be recorded
    // ahead of the append.
    offsets[number] = {entry.first, out.size()};
    out += entry.second;
  }
  offsets[sigObject] = {0, out.size()};
  // Positions inside sig are relative to its text; adding sigAt later turns them into file
  // offsets.
  const qint64 sigAt = out.size();
  out += sig;

  // Readers take these entries from the newest section, so it has to name the catalog again even
  // where the catalog did not change.
  QByteArray trailerEntries = "/Root " + Ref(root.getObjectID(), root.getGeneration());
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (info.isIndirect()) trailerEntries += " /Info " + Ref(info.getObjectID(), info.getGeneration());
  QPDFObjectHandle encrypt = trailer.getKey("/Encrypt");
  if (encrypt.isIndirect()) trailerEntries += " /Encrypt " + Ref(encrypt.getObjectID(), encrypt.getGeneration());
  QPDFObjectHandle ids = trailer.getKey("/ID");
  // Existing identifiers are carried over, because the key of an encrypted file can be derived
  // from the first of them. Without a usable pair, one random value of 16 bytes serves as both.
  QByteArray id0, id1;
  if (ids.isArray() && ids.getArrayNItems() == 2 && ids.getArrayItem(0).isString() && ids.getArrayItem(1).isString()) {
    id0 = QByteArray::fromStdString(ids.getArrayItem(0).getStringValue());
    id1 = QByteArray::fromStdString(ids.getArrayItem(1).getStringValue());
  } else {
    id0 = id1 = XqvRandomBytes(16);
  }
  trailerEntries += " /ID [" + TXqvPdfSerializer::HexString(id0) + TXqvPdfSerializer::HexString(id1) + "] /Prev " +
                    QByteArray::number(prev);

  // Runs of consecutive numbers.
  auto runs = [&](const std::map<int, std::pair<int, qint64>>& anOffsets) {
    std::vector<std::pair<int, int>> result;  // first, count
    for (const auto& [number, entry] : anOffsets) {
      if (!result.empty() && result.back().first + result.back().second == number)
        ++result.back().second;
      else
        result.push_back({number, 1});
    }
    return result;
  };
  const qint64 xrefAt = out.size();
  if (!xrefStream) {
    QByteArray table = "xref\n";
    for (const auto& [first, count] : runs(offsets)) {
      table += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
      // Table entries have a fixed length of 20 bytes, which lets readers jump straight to one:
      // ten digits of offset, a space, five of generation, and " n" with a two-byte line end.
      for (int i = first; i < first + count; ++i)
        table += QByteArray::number(offsets[i].second).rightJustified(10, '0') + ' ' +
                 QByteArray::number(offsets[i].first).rightJustified(5, '0') + " n\r\n";
    }
    out += table + "trailer\n<</Size " + QByteArray::number(next) + ' ' + trailerEntries + ">>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
  } else {
    // A cross-reference stream continues a chain of streams (never
    // enciphered, no filter).
    const int xrefObject = next++;
    offsets[xrefObject] = {0, xrefAt};
    // xrefAt is the largest offset in the section, so it alone decides whether four bytes are
    // enough.
    const int width = xrefAt > 0xFFFFFFFFll ? 8 : 4;
    QByteArray data, index;
    for (const auto& [first, count] : runs(offsets)) {
      index += QByteArray::number(first) + ' ' + QByteArray::number(count) + ' ';
      for (int i = first; i < first + count; ++i) {
        // One row is the type 1 (object in use), the offset with its highest byte first, and two
        // bytes of generation. Offset 70000 in generation 0 gives 01 00 01 11 70 00 00, the widths
        // that /W announces.
        data += char(1);
        for (int b = width - 1; b >= 0; --b) data += char((offsets[i].second >> (8 * b)) & 0xFF);
        data += char((offsets[i].first >> 8) & 0xFF);
        data += char(offsets[i].first & 0xFF);
      }
    }
    out += QByteArray::number(xrefObject) + " 0 obj\n<</Type /XRef /Size " + QByteArray::number(next) + " /W [1 " +
           QByteArray::number(width) + " 2] /Index [" + index.trimmed() + "] " + trailerEntries + " /Length " +
           QByteArray::number(data.size()) + ">>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
  }

  // The byte range: everything but the contents placeholder.
  u.FContentsStart = sigAt + contentsAt;
  // The two extra characters are the angle brackets, which are left out of the signed bytes too.
  // With a start of 1000 and 8192 bytes reserved the end is 17386, and a file of 18000 bytes gets
  // the range "1000 17386 614".
  u.FContentsEnd = u.FContentsStart + 2 * contentsSize + 2;
  const QByteArray range = QByteArray::number(u.FContentsStart) + ' ' + QByteArray::number(u.FContentsEnd) + ' ' +
                           QByteArray::number(out.size() - u.FContentsEnd);
  // The numbers overwrite blanks one for one, so no offset moves. More than 32 characters would
  // run over the closing bracket.
  if (range.size() > 32) Refuse(QStringLiteral("The document is too large to be signed"));
  out.replace(sigAt + byteRangeAt, range.size(), range);
  return u;
}

// Joins the parts before and after the placeholder, exactly the two stretches that the byte range
// names. The range is already filled in by then and is therefore signed as well.
QByteArray TXqvPdfSignatureUpdate::SignedBytes() const {
  return FBytes.left(FContentsStart) + FBytes.mid(FContentsEnd);
}

void TXqvPdfSignatureUpdate::SetContents(const QByteArray& aDer) {
  const QByteArray hex = aDer.toHex();
  // The room is counted in digits without the brackets. Growing it here is not possible, as that
  // would shift the bytes already signed.
  if (hex.size() > FContentsEnd - FContentsStart - 2)
    throw Exception(QStringLiteral("The signature (%1 bytes) is larger than the room reserved for it").arg(aDer.size()));
  // A signature of 3000 bytes fills 6000 digits and leaves the zeros behind them. DER states its
  // own length, so readers can tell where the signature ends.
  FBytes.replace(FContentsStart + 1, hex.size(), hex);
}
