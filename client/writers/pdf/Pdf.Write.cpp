/*
 * Writes PDF syntax and closes the file with its cross-reference. TPdfWrite gathers output in fTmp
 * and hands it to the destination in blocks, counting the bytes in fDestStreamPosition. TPdfXref
 * gives out object numbers, owns the registered objects and records for each number where it was
 * written. At the end TPdfXref::SaveTo lists those records as a classic table, or TPdfTrailer
 * packs them into a binary cross-reference stream if ToCrossReference ran before its SaveTo.
 */
#include "Pdf.Write.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Pdf.Document.h"
#include "Pdf.Encryption.h"
#include "Pdf.Geometry.h"
#include "RVColors.h"

namespace {

// Bytes kept before they go to the destination.
constexpr int kFlushAt = 64 * 1024;
// The classic table has ten digits for an offset.
constexpr int64_t kMaxClassicOffset = 9999999999LL;
const char kHexDigits[] = "0123456789ABCDEF";

// Nearest fixed-point text with aDecimals decimals, locale-independent.
QByteArray Fixed(double aValue, int aDecimals) {
  // PDF has no notation for infinity or NaN, which would otherwise be printed as words.
  if (!std::isfinite(aValue)) return "0";
  QByteArray s = QByteArray::number(aValue, 'f', aDecimals);
  // "-0.00" is zero.
  bool allZero = true;
  // A digit from 1 to 9 proves the rounded text nonzero. With two decimals, -0.004 prints as
  // "-0.00" and is replaced by "0.00".
  for (char c : s)
    if (c >= '1' && c <= '9') allZero = false;
  if (allZero) {
    s = QByteArray::number(0.0, 'f', aDecimals);
  }
  return s;
}

QByteArray TrimmedReal(double aValue) {
  QByteArray s = Fixed(aValue, 2);
  // Gives 1.5 for 1.50 and 2 for 2.00. Without a point, as in the "0" that stands for infinity,
  // chopping zeros would leave nothing.
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  return s;
}

// The blank ends a name token, so it is escaped like the other delimiters.
bool NeedsNameEscape(uint8_t b) {
  if (b <= 32 || b >= 127) return true;
  switch (b) {
    // A bare '#' would itself be read as the start of an escape.
    case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}

// The mark FE FF tells readers that the string is UTF-16 and not single bytes. Characters beyond
// the BMP pass as their two surrogates.
QByteArray Utf16BigEndianWithMark(const QString& aText) {
  QByteArray bytes;
  bytes.reserve(2 + aText.size() * 2);
  bytes += char(0xFE);
  bytes += char(0xFF);
  for (QChar c : aText) {
    bytes += char(c.unicode() >> 8);
    bytes += char(c.unicode() & 0xFF);
  }
  return bytes;
}

}  // namespace

// The count starts where the stream stands, so positions are measured from the beginning of the
// stream even if it already has content.
TPdfWrite::TPdfWrite(TPdfDocument* Destination, QIODevice* DestStream)
    : fDoc(Destination), fDestStream(DestStream), fDestStreamPosition(DestStream ? DestStream->pos() : 0) {
  fTmp.reserve(kFlushAt + 1024);
}

// Nothing is flushed here: call Save before the writer goes, or the bytes still in the buffer are
// lost.
TPdfWrite::~TPdfWrite() = default;

void TPdfWrite::Save() {
  if (fTmp.isEmpty()) return;
  // A missing destination becomes an error only when there are bytes to move out, so short texts
  // can be built without one.
  if (!fDestStream) throw EInOutError(QStringLiteral("The PDF writer has no destination"));
  const char* p = fTmp.constData();
  int64_t left = fTmp.size();
  // A device may take only part of the block, so the loop goes on with the remainder.
  while (left > 0) {
    const int64_t n = fDestStream->write(p, left);
    if (n <= 0) throw EInOutError(QStringLiteral("Cannot write the PDF: %s"), {fDestStream->errorString()});
    p += n;
    left -= n;
  }
  fDestStreamPosition += fTmp.size();
  fTmp.clear();
  fFlushed = true;
}

// Takes the position from the stream again, for when it was moved or written to other than through
// this writer. The buffer goes out first, at the place where the stream stands.
void TPdfWrite::SyncPosition() {
  Save();
  fDestStreamPosition = fDestStream ? fDestStream->pos() : 0;
  fFlushed = fDestStreamPosition > 0;
}

// Until something has been flushed the buffer alone is the answer and the stream stays untouched.
// After that the text is read back, so a destination other than a QBuffer must be readable and
// seekable.
QByteArray TPdfWrite::ToPdfString() {
  if (!fFlushed) return fTmp;
  Save();
  if (auto* buffer = qobject_cast<QBuffer*>(fDestStream)) return buffer->data().left(fDestStreamPosition);
  const int64_t keep = fDestStream->pos();
  fDestStream->seek(0);
  QByteArray all = fDestStream->read(fDestStreamPosition);
  // Later writes must continue where they left off, not behind the bytes just read.
  fDestStream->seek(keep);
  return all;
}

// Called before appending to fTmp directly, to keep it within kFlushAt: with 65530 bytes held, a
// request for 10 flushes first.
void TPdfWrite::Reserve(int aBytes) {
  if (fTmp.size() + aBytes > kFlushAt) Save();
}

TPdfWrite& TPdfWrite::Add(char c) {
  Reserve(1);
  fTmp += c;
  return *this;
}

TPdfWrite& TPdfWrite::Add(const char* Text, int64_t Len) {
  if (Len <= 0) return *this;
  if (Len > kFlushAt) {
    // Large blocks bypass the buffer.
    Save();
    // The buffer is empty by now, so the block lands after everything added earlier.
    int64_t left = Len;
    while (left > 0) {
      const int64_t n = fDestStream->write(Text, left);
      if (n <= 0) throw EInOutError(QStringLiteral("Cannot write the PDF: %s"), {fDestStream->errorString()});
      Text += n;
      left -= n;
    }
    fDestStreamPosition += Len;
    fFlushed = true;
    return *this;
  }
  Reserve(int(Len));
  fTmp.append(Text, Len);
  return *this;
}

TPdfWrite& TPdfWrite::Add(const QByteArray& Text) { return Add(Text.constData(), Text.size()); }

TPdfWrite& TPdfWrite::AddS(const QString& Text) { return Add(Text.toUtf8()); }

TPdfWrite& TPdfWrite::Add(int64_t Value) { return Add(QByteArray::number(qlonglong(Value))); }

TPdfWrite& TPdfWrite::AddWithSpace(int64_t Value) { return Add(Value).Add(' '); }

// Pads with zeros to a fixed width and adds a blank: 1234 in ten digits gives "0000001234 ".
// Negative values become 0. Too long a value keeps only its last digits, so the caller must check
// the range where that matters.
TPdfWrite& TPdfWrite::Add(int64_t Value, int DigitCount) {
  DigitCount = std::clamp(DigitCount, 1, 15);
  QByteArray s = QByteArray::number(qlonglong(Value < 0 ? 0 : Value));
  if (s.size() > DigitCount)
    s = s.right(DigitCount);
  else
    s = s.rightJustified(DigitCount, '0');
  return Add(s).Add(' ');
}

TPdfWrite& TPdfWrite::Add(double Value) { return Add(TrimmedReal(Value)); }

TPdfWrite& TPdfWrite::AddWithSpace(double Value) {
  // Small values are cut, not rounded: 0.007 would print as 0.01 but goes out as 0.
  if (std::fabs(Value) < 0.01) return Add("0 ");
  return Add(Value).Add(' ');
}

TPdfWrite& TPdfWrite::AddWithSpace(double Value, int Decimals) {
  if (Value == 0) return Add("0 ");
  return Add(Fixed(Value, Decimals)).Add(' ');
}

TPdfWrite& TPdfWrite::AddColorStr(TPdfColor Color) {
  const TRVColor rgb = RVColorToRGB(Color);
  // Components go from the low byte up, scaled to the range 0 to 1: 0x0080FF gives "1 0.5 0 ".
  return AddWithSpace((rgb & 0xFF) / 255.0).AddWithSpace(((rgb >> 8) & 0xFF) / 255.0).AddWithSpace(((rgb >> 16) & 0xFF) / 255.0);
}

// Reverses the three bytes of each pixel, from blue first to red first. PInc is the step between
// pixels, so 4 skips a fourth byte.
TPdfWrite& TPdfWrite::AddRGB(const uint8_t* P, int PInc, int Count) {
  for (int i = 0; i < Count; ++i, P += PInc) {
    Reserve(3);
    fTmp += char(P[2]);
    fTmp += char(P[1]);
    fTmp += char(P[0]);
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddIso8601(const QDateTime& DateTime) {
  QByteArray s = DateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
  const int offset = DateTime.offsetFromUtc();
  if (offset == 0) {
    s += 'Z';
  } else {
    // The offset is in seconds, and the sign is written apart so that both parts stay positive:
    // -12600 gives 210 minutes and "-03:30".
    const int minutes = std::abs(offset) / 60;
    s += offset < 0 ? '-' : '+';
    s += QByteArray::number(minutes / 60).rightJustified(2, '0') + ':' +
         QByteArray::number(minutes % 60).rightJustified(2, '0');
  }
  return Add(s);
}

// Writes the low bytesize bytes, highest first; whatever does not fit is dropped. Negative values
// come out in two's complement, so -1 in two bytes is FF FF. bytesize may be 8 at most, the width
// of the value.
TPdfWrite& TPdfWrite::AddIntegerBin(int64_t value, int bytesize) {
  Reserve(bytesize);
  for (int i = bytesize - 1; i >= 0; --i) fTmp += char((uint64_t(value) >> (8 * i)) & 0xFF);
  return *this;
}

TPdfWrite& TPdfWrite::AddHex(const QByteArray& Bin) {
  for (char c : Bin) {
    Reserve(2);
    fTmp += kHexDigits[uint8_t(c) >> 4];
    fTmp += kHexDigits[uint8_t(c) & 15];
  }
  return *this;
}

// Only the low 16 bits count, always as four digits: 0x41 gives 0041.
TPdfWrite& TPdfWrite::AddHex4(unsigned aWordValue) {
  Reserve(4);
  for (int shift = 12; shift >= 0; shift -= 4) fTmp += kHexDigits[(aWordValue >> shift) & 15];
  return *this;
}

TPdfWrite& TPdfWrite::AddUnicodeHex(const char16_t* PW, int WideCharCount) {
  for (int i = 0; i < WideCharCount; ++i) AddHex4(PW[i]);
  return *this;
}

TPdfWrite& TPdfWrite::AddToUnicodeHex(const QByteArray& Text) {
  // Without a document there is no engine to convert the text, so it is taken as WinAnsi.
  const QString u = fDoc ? fDoc->Engine().ToUnicode(Text) : WinAnsiToUnicode(Text);
  return AddUnicodeHex(reinterpret_cast<const char16_t*>(u.utf16()), int(u.size()));
}

TPdfWrite& TPdfWrite::AddEscape(const char* Text, int64_t TextLen) {
  for (int64_t i = 0; i < TextLen; ++i) {
    // Four bytes is the longest case, the octal form of a zero byte.
    Reserve(4);
    const char c = Text[i];
    switch (c) {
      // All three octal digits are written, as a digit that follows in the text would otherwise be
      // read as part of the escape.
      case 0: fTmp += "\\000"; break;
      case 8: fTmp += "\\b"; break;
      case 9: fTmp += "\\t"; break;
      case 10: fTmp += "\\n"; break;
      case 12: fTmp += "\\f"; break;
      // A bare carriage return in a literal string is read as a line feed, which would change
      // binary or encrypted content.
      case 13: fTmp += "\\r"; break;
      case '(': case ')': case '\\':
        fTmp += '\\';
        fTmp += c;
        break;
      default: fTmp += c;
    }
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddEscapeContent(const QByteArray& Text) {
  if (Text.isEmpty()) return *this;
  // Encryption comes before escaping: the encrypted bytes may contain parentheses or backslashes
  // of their own, and readers undo the escapes before they decrypt.
  if (fDoc && fDoc->Encryption()) {
    QByteArray enc(Text.size(), '\0');
    fDoc->Encryption()->EncryptBuffer(reinterpret_cast<const uint8_t*>(Text.constData()),
                                      reinterpret_cast<uint8_t*>(enc.data()), Text.size());
    return AddEscape(enc.constData(), enc.size());
  }
  return AddEscape(Text.constData(), Text.size());
}

TPdfWrite& TPdfWrite::AddEscapeText(const char* Text, std::vector<bool>* aUsage) {
  if (!Text) return *this;
  for (; *Text; ++Text) {
    const uint8_t b = uint8_t(*Text);
    if (aUsage) {
      // Grown to one flag for each byte value, so that indexing with b stays in range.
      if (aUsage->size() < 256) aUsage->resize(256);
      (*aUsage)[b] = true;
    }
    Reserve(2);
    if (b == '(' || b == ')' || b == '\\') {
      fTmp += '\\';
      fTmp += char(b);
    } else if (b == 160) {
      // A no-break space is written as a plain blank, while aUsage has it marked under 160.
      fTmp += ' ';
    } else {
      fTmp += char(b);
    }
  }
  return *this;
}

// Bytes outside printable ASCII and delimiters become '#' and two hex digits, so "A B" is written
// as A#20B. The leading slash is up to the caller.
TPdfWrite& TPdfWrite::AddEscapeName(const char* Text) {
  if (!Text) return *this;
  for (; *Text; ++Text) {
    const uint8_t b = uint8_t(*Text);
    Reserve(3);
    if (NeedsNameEscape(b)) {
      fTmp += '#';
      fTmp += kHexDigits[b >> 4];
      fTmp += kHexDigits[b & 15];
    } else {
      fTmp += char(b);
    }
  }
  return *this;
}

TPdfWrite& TPdfWrite::AddHexTextString(const QString& Text) {
  if (fDoc && fDoc->Encryption()) {
    // The mark is part of the string and has to be encrypted with it, so the bytes are built first
    // and then encrypted in place.
    QByteArray bytes = Utf16BigEndianWithMark(Text);
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    fDoc->Encryption()->EncryptBuffer(p, p, bytes.size());
    return Add('<').AddHex(bytes).Add('>');
  }
  return Add("<FEFF").AddUnicodeHex(reinterpret_cast<const char16_t*>(Text.utf16()), int(Text.size())).Add('>');
}

// ---------------------------------------------------------------------------

namespace {

// One 20-byte line of the classic table.
void SaveXrefLine(TPdfWrite& W, int64_t aOffset, int aGeneration, char aType) {
  // Checked here because the padded Add would silently cut the number to its last ten digits and
  // name a wrong place.
  if (aOffset > kMaxClassicOffset)
    throw EPdfInvalidValue(
        QStringLiteral("The file is too large for a classic cross-reference table: offset %d needs more than ten digits"),
        {qlonglong(aOffset)});
  // The parts add up to 11 + 6 + 1 + 2 = 20 bytes. Readers rely on that size to reach an entry
  // without scanning.
  W.Add(aOffset, 10).Add(int64_t(aGeneration), 5).Add(aType).Add(" \n");
}

}  // namespace

// Entry 0 heads the list of free entries and never stands for an object, so real numbers start at
// 1.
TPdfXref::TPdfXref() { fNarrow.push_back(kNarrowUnwritten); }

TPdfXref::~TPdfXref() {
  // Free the objects last registered first: later objects may refer to
  // earlier ones, never the other way round.
  while (!fHeld.empty()) fHeld.pop_back();
}

void TPdfXref::AddObject(TPdfObject* AObject) {
  // An object that has a number or belongs to a container already has an owner and would be freed
  // twice. When this throws, the caller still owns the object.
  if (!AObject || AObject->ObjectNumber() >= 1 || AObject->ObjectType() != TPdfObjectType::otDirectObject ||
      AObject->IsOwnedByContainer())
    throw EPdfInvalidOperation(QStringLiteral("AddObject"));
  const int number = ReserveNumber();
  // Numbers only grow, so appending keeps fHeld sorted, as the bisection in FindHeld needs.
  fHeld.push_back({number, std::unique_ptr<TPdfObject>(AObject)});
  AObject->SetObjectNumber(number);
}

// Can be used without an object to register: the number then has an entry, but GetObject returns
// null for it.
int TPdfXref::ReserveNumber() {
  if (ItemCount() >= std::numeric_limits<int>::max()) throw EPdfInvalidOperation(QStringLiteral("Too many objects"));
  if (fIsWide)
    fWide.push_back(kUnwritten);
  else
    fNarrow.push_back(kNarrowUnwritten);
  return ItemCount() - 1;
}

std::vector<TPdfXref::THeld>::const_iterator TPdfXref::FindHeld(int ObjectID) const {
  const auto it = std::lower_bound(fHeld.cbegin(), fHeld.cend(), ObjectID,
                                   [](const THeld& h, int n) { return h.Number < n; });
  return it != fHeld.cend() && it->Number == ObjectID ? it : fHeld.cend();
}

TPdfObject* TPdfXref::GetObject(int ObjectID) const {
  const auto it = FindHeld(ObjectID);
  return it != fHeld.cend() ? it->Value.get() : nullptr;
}

// One number carries three states: an offset from 0 up, kUnwritten, or kInObjectStream minus the
// index within the object stream. The 32-bit form marks the last with a flag bit and is unpacked
// here, so callers need not know which form is in use.
int64_t TPdfXref::Entry(int ObjectID) const {
  if (ObjectID < 0 || ObjectID >= ItemCount()) return kUnwritten;
  if (fIsWide) return fWide[size_t(ObjectID)];
  const uint32_t w = fNarrow[size_t(ObjectID)];
  if (w == kNarrowUnwritten) return kUnwritten;
  if (w & kNarrowInObjectStream) return kInObjectStream - int64_t(w & ~kNarrowInObjectStream);
  return int64_t(w);
}

void TPdfXref::Store(int ObjectID, int64_t anEntry) {
  if (!fIsWide) {
    if (anEntry == kUnwritten) {
      fNarrow[size_t(ObjectID)] = kNarrowUnwritten;
      return;
    }
    if (anEntry >= 0 && anEntry < int64_t(kNarrowInObjectStream)) {
      fNarrow[size_t(ObjectID)] = uint32_t(anEntry);
      return;
    }
    // The bound stops short of the index whose bits would match those of kNarrowUnwritten, so that
    // a stored index never reads back as unwritten.
    if (anEntry <= kInObjectStream && kInObjectStream - anEntry < int64_t(kNarrowUnwritten & ~kNarrowInObjectStream)) {
      fNarrow[size_t(ObjectID)] = kNarrowInObjectStream | uint32_t(kInObjectStream - anEntry);
      return;
    }
    // Beyond what 32 bits hold: every entry takes 64 from now on.
    for (int i = 0; i < ItemCount(); ++i) fWide.push_back(Entry(i));
    // Swapping with an empty deque gives the memory back, which clear() need not do.
    std::deque<uint32_t>().swap(fNarrow);
    // Set only after the copy, since Entry reads the narrow list until then.
    fIsWide = true;
  }
  fWide[size_t(ObjectID)] = anEntry;
}

int64_t TPdfXref::ByteOffset(int ObjectID) const {
  const int64_t e = Entry(ObjectID);
  return e >= 0 ? e : -1;
}

// A negative offset turns the entry back into an unwritten one.
void TPdfXref::SetByteOffset(int ObjectID, int64_t V) {
  if (ObjectID < 0 || ObjectID >= ItemCount()) throw EPdfInvalidOperation(QStringLiteral("SetByteOffset"));
  Store(ObjectID, V >= 0 ? V : kUnwritten);
}

int TPdfXref::ObjectStreamIndex(int ObjectID) const {
  const int64_t e = Entry(ObjectID);
  return e <= kInObjectStream ? int(kInObjectStream - e) : -1;
}

void TPdfXref::SetObjectStreamIndex(int ObjectID, int V) {
  if (ObjectID < 0 || ObjectID >= ItemCount() || V < 0)
    throw EPdfInvalidOperation(QStringLiteral("SetObjectStreamIndex"));
  Store(ObjectID, kInObjectStream - V);
}

bool TPdfXref::IsWritten(int ObjectID) const {
  const int64_t e = Entry(ObjectID);
  // Offset 0 does not count as written: the file header stands there, so no object can.
  return e >= 1 || e <= kInObjectStream;
}

// Frees the object but keeps its number and its entry, so the cross-reference still lists it.
// Unknown and already released numbers are ignored.
void TPdfXref::ReleaseValue(int ObjectID) {
  const auto at = FindHeld(ObjectID);
  if (at == fHeld.cend() || !at->Value) return;
  fHeld[size_t(at - fHeld.cbegin())].Value.reset();
  // The empty places go once they are the greater part, so that the search
  // stays short and the room follows the objects held.
  if (++fReleased > 64 && fReleased * 2 > fHeld.size()) {
    // With 200 places held, the 101st release gets here. remove_if keeps the order of the rest, so
    // the list stays sorted.
    fHeld.erase(std::remove_if(fHeld.begin(), fHeld.end(), [](const THeld& h) { return !h.Value; }), fHeld.end());
    fReleased = 0;
    if (fHeld.capacity() > 256 && fHeld.size() < fHeld.capacity() / 4) fHeld.shrink_to_fit();
  }
}

// The result 0 closes the chain, as it points back to the head. If only 2 and 4 of four objects
// are unwritten, entry 0 names 2, 2 names 4 and 4 names 0.
int TPdfXref::NextFree(int ObjectID) const {
  for (int i = std::max(ObjectID, 0) + 1; i < ItemCount(); ++i)
    if (!IsWritten(i)) return i;
  return 0;
}

void TPdfXref::SaveTo(TPdfWrite& W) {
  W.Add("xref\n0 ").Add(int64_t(ItemCount())).Add('\n');
  // Each free entry names the next one; found by one walk ahead.
  int nextFree = NextFree(0);
  SaveXrefLine(W, nextFree, 65535, 'f');
  for (int i = 1; i < ItemCount(); ++i) {
    // Tested first because IsWritten is true for these objects too, while they have no byte offset
    // to list.
    if (ObjectStreamIndex(i) >= 0)
      throw EPdfInvalidOperation(QStringLiteral("A classic cross-reference table cannot list objects of an object stream"));
    if (IsWritten(i)) {
      SaveXrefLine(W, ByteOffset(i), 0, 'n');
    } else {  // registered but never written: free, so no reader looks for it at offset 0
      nextFree = NextFree(i);
      SaveXrefLine(W, nextFree, 1, 'f');
    }
  }
}

// ---------------------------------------------------------------------------

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* AObjectMgr)
    : fAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)), fXRef(dynamic_cast<TPdfXref*>(AObjectMgr)) {
  fAttributes->AddItem("Size", new TPdfNumber(0));
}

TPdfTrailer::~TPdfTrailer() = default;

void TPdfTrailer::ToCrossReference(TPdfDocument* Doc) {
  fXRef = Doc->XRef();
  fCrossReference = new TPdfStream(Doc);
  fCrossReference->SetSecondaryAttributes(fAttributes.get());
  fAttributes->AddItem("Type", "XRef");
  // Readers need the cross-reference before they can set up decryption, so it has to stay plain.
  fCrossReference->SetDoNotEncrypt(true);
  // In an encrypted document the objects stay outside object streams, and fObjectStream keeps its
  // earlier value, which SaveTo tests before reading the count.
  if (Doc->Encryption()) return;
  fObjectStream = new TPdfObjectStream(Doc);
  fObjectStream->SetDoNotEncrypt(true);
  for (int i = 1; i < fXRef->ItemCount(); ++i) {
    auto* d = dynamic_cast<TPdfDictionary*>(fXRef->GetObject(i));
    // Objects already in the file keep their offset, and values other than dictionaries are left
    // to be written on their own.
    if (fXRef->IsWritten(i) || !d) continue;
    fXRef->SetObjectStreamIndex(i, int(fObjectStream->AddObject(d)));
  }
}

void TPdfTrailer::SaveTo(TPdfWrite& W) {
  if (fCrossReference) {
    // The second field must hold any offset, and the address of the cross-reference serves as the
    // measure: 20000000 takes 4 bytes.
    int w2 = 2;
    if (fXrefAddress >= 60000) w2 = 3;
    if (fXrefAddress >= 13421772) w2 = 4;
    // Beyond 4 GiB the offsets simply take more bytes.
    while (w2 < 8 && (uint64_t(fXrefAddress) >> (8 * w2)) != 0) ++w2;
    // The third field holds the index within the object stream, so 300 objects need two bytes.
    int w3 = 1;
    if (fObjectStream && fObjectStream->ObjectCount() >= 255) w3 = 2;
    if (fObjectStream && fObjectStream->ObjectCount() >= 65535) w3 = 3;
    // Gives readers the width of the three fields in each entry. The first is the kind: 0 for
    // free, 1 for an offset, 2 for a place in an object stream.
    fAttributes->AddItem("W", new TPdfArray(nullptr, {1, w2, w3}));
    TPdfWrite& x = fCrossReference->Writer();
    // Entry 0 starts the free list. The -1 fills the last field with FF bytes, whatever its width.
    x.AddIntegerBin(0, 1).AddIntegerBin(fXRef->NextFree(0), w2).AddIntegerBin(-1, w3);
    for (int i = 1; i < fXRef->ItemCount(); ++i) {
      // Asked before IsWritten, which is true for both kinds. Index 7 in object stream 12, with
      // widths 1, 3 and 1, gives 02 00 00 0C 07.
      if (const int index = fXRef->ObjectStreamIndex(i); index >= 0)
        x.AddIntegerBin(2, 1).AddIntegerBin(fObjectStream->ObjectNumber(), w2).AddIntegerBin(index, w3);
      else if (fXRef->IsWritten(i))
        x.AddIntegerBin(1, 1).AddIntegerBin(fXRef->ByteOffset(i), w2).AddIntegerBin(0, w3);
      else
        x.AddIntegerBin(0, 1).AddIntegerBin(fXRef->NextFree(i), w2).AddIntegerBin(1, w3);
    }
    // The entries were only collected in the stream's own writer so far; they reach the file here.
    fCrossReference->WriteValueTo(W);
  } else {
    W.Add("trailer\n");
    fAttributes->WriteTo(W);
  }
  // Readers start from the end of the file, so this closing part is the same for both forms and
  // fXrefAddress must be set before the call.
  W.Add("\nstartxref\n").Add(fXrefAddress).Add("\n%%EOF\n");
}
