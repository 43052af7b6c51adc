/*
 * Builds the navigation side of a PDF: destinations, bookmarks, links, the outline tree,
 * attachments and optional content groups. Bookmark names and link targets share one name table,
 * whose indices select the records holding a bookmark's page and top and the links waiting for it.
 * While the file is being streamed, a link is written as soon as its bookmark exists; otherwise it
 * stays a compact record until WriteLinks. Outline entries form a linked tree whose Save turns the
 * links into references by object number. An object must be registered with the cross-reference
 * table before it goes into a container, since that decides whether the container stores a
 * reference or takes ownership.
 */
#include "Pdf.Outlines.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"

namespace {

constexpr float kMaxZoom = 10;

// Indexed by the integer value of TPdfDestinationType, so the order here must follow that enum.
// The border names below depend on TPdfAnnotationBorder in the same way.
const char* const kDestinationNames[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
const char* const kBorderNames[] = {"S", "D", "B", "I", "U"};

// The page that new navigation objects belong to.
TPdfPage* CurrentPageOrFail(TPdfDocument* aDoc) {
  if (!aDoc->Canvas()->PageOrNull()) throw EPdfInvalidOperation(QStringLiteral("TPdfDocument.Document is null"));
  return aDoc->Canvas()->PageOrNull();
}

int RoundHalfEven(float v) { return int(std::nearbyint(v)); }

// A URI is ASCII: bytes outside it (and blanks) are percent-encoded, so that
// a non-ASCII address still reaches the reader as a working link.
QByteArray UriBytes(const QByteArray& aUrl) {
  QByteArray out;
  out.reserve(aUrl.size());
  for (char c : aUrl) {
    const uint8_t b = uint8_t(c);
    // A blank becomes "%20" and the two UTF-8 bytes of "é" become "%C3%A9"; byte 9 is padded to
    // "%09". A '%' already in the address passes through, so an encoded address is not encoded
    // twice.
    if (b <= 32 || b >= 127) {
      out += '%';
      out += QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    } else {
      out += c;
    }
  }
  return out;
}

// The bytes a reader compares when it searches a name tree: the literal
// string, or the UTF-16 form with its byte-order mark.
QByteArray NameTreeKey(const QString& aTitle) {
  // One character outside the accepted ranges switches the whole title to UTF-16. The test has to
  // agree with how TPdfTextUtf8 chooses its form, or the keys would be sorted by other bytes than
  // those in the file.
  bool literal = true;
  for (QChar c : aTitle) {
    const char16_t u = c.unicode();
    if (!((u >= 0x20 && u < 0x7F) || (u > 0xA0 && u <= 0xFF && u != 0xAD))) literal = false;
  }
  if (literal) return aTitle.toLatin1();
  QByteArray key("\xFE\xFF", 2);
  // High byte first, as the FE FF mark announces: "Ω" (U+03A9) gives FE FF 03 A9. Surrogates are
  // copied as two separate units.
  for (QChar c : aTitle) {
    key += char(c.unicode() >> 8);
    key += char(c.unicode() & 0xFF);
  }
  return key;
}

QString MimeTypeOf(const QByteArray& aContent, const QString& aDescription) {
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForData(aContent);
  // The content decides first; the extension in the description is consulted just when the content
  // yields the generic default type.
  if (type.isDefault() && aDescription.contains(QLatin1Char('.')))
    type = db.mimeTypeForFile(aDescription, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

// Appends aGroup after aParent's own array in an /Order array (searched
// through nested arrays); false when aParent is not there.
bool AddToOrderAfter(TPdfArray* aOrder, TPdfOptionalContentGroup* aParent, TPdfOptionalContentGroup* aGroup) {
  for (int i = 0; i < aOrder->ItemCount(); ++i) {
    TPdfObject* item = aOrder->Items(i);
    // Items resolves a placeholder to the registered object, which is what makes this pointer
    // comparison work for an indirect group.
    if (item == aParent) {
      // The children of a group are the array directly behind it. Adding G under P turns [P Q]
      // into [P [G] Q], and adding H then gives [P [G H] Q]. Behind the last item Items returns
      // null, so a new array is inserted there too.
      auto* children = dynamic_cast<TPdfArray*>(aOrder->Items(i + 1));
      if (!children) {
        children = new TPdfArray(aOrder->ObjectMgr());
        aOrder->InsertItem(i + 1, children);
      }
      children->AddItem(aGroup);
      return true;
    }
    if (auto* nested = dynamic_cast<TPdfArray*>(item))
      if (AddToOrderAfter(nested, aParent, aGroup)) return true;
  }
  return false;
}

// The catalog's /Dests: every bookmark by its name, written at the end of
// the file from the bookmarks themselves (in name order), so that the
// dictionary of a document of thousands of topics never exists as objects.
class TPdfNamedDestinations : public TPdfObject {
 public:
  explicit TPdfNamedDestinations(const TPdfDocument& aDoc) : fDoc(aDoc) {}
  void WriteBody(TPdfWrite& W) override {
    TPdfObject::WriteBody(W);
    const TPdfNameTable& names = fDoc.BookMarkNames();
    // The name table also holds names that links asked for but no bookmark defined, so those are
    // filtered out. Sorting moves indices alone; the table keeps its order.
    std::vector<int> marks;
    for (int i = 0; i < names.Count(); ++i)
      if (fDoc.IsBookMark(i)) marks.push_back(i);
    std::sort(marks.begin(), marks.end(), [&](int a, int b) { return names.Name(a) < names.Name(b); });
    W.Add("<<");
    for (int i : marks) {
      // No blank is needed after the name, because the value is an array and its opening bracket
      // ends the name.
      W.Add('/').AddEscapeName(names.Name(i).toByteArray().constData());
      // Built for one bookmark and freed at the end of the round, which keeps memory use flat
      // however many bookmarks there are.
      const std::unique_ptr<TPdfArray> value(fDoc.BookMarkValue(i));
      value->WriteTo(W);
    }
    W.Add(">>");
  }
  bool StartsWithDelimiter() const override { return true; }

 private:
  const TPdfDocument& fDoc;
};

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// The length before a name's bytes, and where they begin.
QByteArrayView StoredName(const char* aAt) {
  // Lengths up to 127 sit in a single byte. A larger first byte is a mark followed by a 32-bit
  // length, copied with memcpy because it may lie at an unaligned address.
  if (uint8_t(*aAt) < 0x80) return QByteArrayView(aAt + 1, qsizetype(uint8_t(*aAt)));
  uint32_t n;
  std::memcpy(&n, aAt + 1, sizeof n);
  return QByteArrayView(aAt + 1 + sizeof n, qsizetype(n));
}

}  // namespace

// A place packs the block number in the high 16 bits and the offset in the low 16: 0x0002000A is
// offset 10 in block 2. The view points into the block, which stays put when further names are
// added but is gone after Clear. An index out of range gives an empty view.
QByteArrayView TPdfNameTable::Name(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) return {};
  const uint32_t place = fPlaces[size_t(aIndex)];
  return StoredName(fBlocks[place >> 16].get() + (place & 0xFFFF));
}

// Linear probing: returns the slot holding the name, or the empty slot where it belongs. The mask
// needs a power-of-two table, and the loop ends for an absent name because Add keeps some slots
// empty. Must not be called on a table without slots.
size_t TPdfNameTable::Slot(QByteArrayView aName, size_t aHash) const {
  const size_t mask = fSlots.size() - 1;
  for (size_t s = aHash & mask;; s = (s + 1) & mask)
    if (fSlots[s] == 0 || Name(int(fSlots[s] - 1)) == aName) return s;
}

int TPdfNameTable::Find(QByteArrayView aName) const {
  if (fSlots.empty()) return -1;
  // A slot holds the index plus one, with 0 for empty, so an unknown name comes out as -1.
  return int(fSlots[Slot(aName, qHash(aName))]) - 1;
}

// Returns the existing index for a name already present. Indices are handed out in order from 0
// and don't change until Clear, so other records may refer to a name by its index.
int TPdfNameTable::Add(QByteArrayView aName) {
  if (const int known = Find(aName); known >= 0) return known;
  if (size_t(aName.size()) > size_t(std::numeric_limits<int32_t>::max())) throw EPdfInvalidValue(QStringLiteral("Name too long"));
  // At most three quarters of the table in use keeps the probes short.
  if ((fPlaces.size() + 1) * 4 > fSlots.size() * 3) Rehash(std::max<size_t>(64, fSlots.size() * 2));
  const uint32_t length = uint32_t(aName.size());
  // A 5-byte name takes 6 bytes in the block, a 200-byte name takes 205.
  const size_t prefix = length < 0x80 ? 1 : 1 + sizeof length;
  const size_t need = prefix + length;
  // A name that doesn't fit in the rest of the current block starts a new one, and a name larger
  // than a block gets a block of its own size. Such a name starts at offset 0, so its offset still
  // fits the 16 bits of a place.
  if (need > kBlockSize || fUsed + need > kBlockSize) {
    // The block number has just 16 bits in a place; one more block would wrap round to the first.
    if (fBlocks.size() >= (size_t(1) << 16)) throw EPdfInvalidValue(QStringLiteral("Too many names"));
    fBlocks.emplace_back(new char[std::max<size_t>(need, kBlockSize)]);
    fUsed = 0;
  }
  const uint32_t place = uint32_t(fBlocks.size() - 1) << 16 | fUsed;
  char* at = fBlocks.back().get() + fUsed;
  if (prefix == 1) {
    at[0] = char(length);
  } else {
    at[0] = char(0x80);
    std::memcpy(at + 1, &length, sizeof length);
  }
  if (length) std::memcpy(at + prefix, aName.data(), length);
  // A name of a block of its own fills it.
  fUsed = need > kBlockSize ? kBlockSize : fUsed + uint32_t(need);
  fPlaces.push_back(place);
  const int index = int(fPlaces.size()) - 1;
  // The slot is looked up here, after any Rehash, because a slot found earlier would belong to the
  // old table.
  fSlots[Slot(aName, qHash(aName))] = uint32_t(index) + 1;
  return index;
}

// Re-enters the names under the new mask without moving their bytes or changing their indices. The
// table starts at 64 slots and takes 48 names; the 49th gives 49 * 4 = 196 > 64 * 3 = 192 and
// doubles it to 128.
void TPdfNameTable::Rehash(size_t aSlots) {
  fSlots.assign(aSlots, 0);
  for (int i = 0; i < Count(); ++i) {
    const QByteArrayView name = Name(i);
    fSlots[Slot(name, qHash(name))] = uint32_t(i) + 1;
  }
}

void TPdfNameTable::Clear() {
  fBlocks.clear();
  // Marks the current block as full, so that the next Add opens a block instead of writing to the
  // back of an empty list.
  fUsed = kBlockSize;
  fPlaces.clear();
  fSlots.clear();
}

// ---------------------------------------------------------------------------

TPdfDestination::TPdfDestination(TPdfDocument* APdfDoc) : fDoc(APdfDoc) {
  if (!APdfDoc) throw EPdfInvalidOperation(QStringLiteral("TPdfDestination"));
  // The destination is tied to the page current at construction. It keeps the page's number rather
  // than a pointer, so it can still be turned into a value when that page object is no longer
  // held.
  const TPdfPage* page = APdfDoc->Canvas()->Page();
  fPageNumber = page->ObjectNumber();
  // A page without a MediaBox of its own takes the document's default size.
  const bool sized = page->PdfArrayByName("MediaBox");
  fPageWidth = sized ? page->PageWidth() : int(APdfDoc->DefaultPageWidth());
  fPageHeight = sized ? page->PageHeight() : int(APdfDoc->DefaultPageHeight());
}

TPdfDestination::~TPdfDestination() = default;

// Accepts 0 to kMaxZoom inclusive; 0 tells the reader to keep its current zoom.
void TPdfDestination::SetZoom(float V) {
  if (V < 0) throw EPdfInvalidValue(QStringLiteral("Zoom<0"));
  if (V > kMaxZoom) throw EPdfInvalidValue(QStringLiteral("Zoom>%s"), {QString::number(kMaxZoom)});
  fZoom = V;
}

// Makes a new array on each call, which the caller owns until it hands it to a container.
TPdfArray* TPdfDestination::GetValue() const { return Value(fDoc->XRef(), fPageNumber, fType, fValues, fZoom); }

// Page 7, dtXYZ, values {0, 700, 0, 0} and zoom 0 give [7 0 R /XYZ 0 700 0]. The page is named by
// number through a placeholder, so it need not be in memory.
TPdfArray* TPdfDestination::Value(TPdfObjectMgr* aXref, int aPageNumber, TPdfDestinationType aType,
                                  const std::array<int, 4>& aValues, float aZoom) {
  const int Left = aValues[0], Top = aValues[1], Right = aValues[2], Bottom = aValues[3];
  auto* result = new TPdfArray(aXref);
  result->AddItem(new TPdfVirtualObject(aPageNumber));
  result->AddItem(new TPdfName(kDestinationNames[int(aType)]));
  // A coordinate under its limit is written as null, which leaves that setting of the reader
  // unchanged. With the limit -100, a top of -1 is still written as a number and -101 becomes
  // null.
  auto coordinate = [&](int aValue, int aBelow) {
    if (aValue < aBelow)
      result->AddItem(new TPdfNull);
    else
      result->AddItem(new TPdfNumber(aValue));
  };
  switch (aType) {
    case TPdfDestinationType::dtXYZ:
      coordinate(Left, -100);
      coordinate(Top, -100);
      result->AddItem(new TPdfReal(aZoom < 0 ? 0 : aZoom));
      break;
    case TPdfDestinationType::dtFitH:
    case TPdfDestinationType::dtFitBH:
      coordinate(Top, -100);
      break;
    case TPdfDestinationType::dtFitV:
    case TPdfDestinationType::dtFitBV:
      coordinate(Left, -100);
      break;
    case TPdfDestinationType::dtFitR:
      // FitR takes its operands as left, bottom, right, top, which differs from the order in
      // aValues.
      coordinate(Left, -100);
      coordinate(Bottom, -100);
      coordinate(Right, 0);
      coordinate(Top, 0);
      break;
    case TPdfDestinationType::dtFit:
    case TPdfDestinationType::dtFitB:
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDocument* ADoc) : fDoc(ADoc) { Register(); }

TPdfOutlineEntry::TPdfOutlineEntry(TPdfOutlineEntry* AParent, TPdfDocument* ADoc) : fParent(AParent), fDoc(ADoc) {
  if (!AParent) throw EPdfInvalidValue(QStringLiteral("CreateEntry"));
  Register();
}

// The object number is copied out of the dictionary because siblings and children refer to this
// entry by number, possibly after its dictionary has been freed.
void TPdfOutlineEntry::Register() {
  auto* dict = new TPdfDictionary(fDoc->XRef());
  fDoc->XRef()->AddObject(dict);
  SetData(dict);
  fObjectNumber = dict->ObjectNumber();
}

TPdfOutlineEntry::~TPdfOutlineEntry() = default;

// A negative TopPosition makes an entry without a destination. The page check comes before
// anything is adopted, so a failure leaves the tree as it was.
TPdfOutlineEntry* TPdfOutlineEntry::AddChild(int TopPosition) {
  if (TopPosition >= 0) CurrentPageOrFail(fDoc);
  TPdfDestination* dest = nullptr;
  if (TopPosition >= 0) {
    // The document owns both the destination and the entry; the tree holds plain pointers to them.
    dest = fDoc->AdoptDestination(std::make_unique<TPdfDestination>(fDoc));
    dest->SetDestinationType(TPdfDestinationType::dtXYZ);
    dest->SetZoom(0);
    dest->SetLeft(0);
    dest->SetTop(TopPosition);
  }
  TPdfOutlineEntry* child = fDoc->AdoptOutlineEntry(std::unique_ptr<TPdfOutlineEntry>(new TPdfOutlineEntry(this, fDoc)));
  // The whole chain of ancestors counts the new entry: with root, A and B nested in that order, A
  // has 1 and the root 2.
  for (TPdfOutlineEntry* e = this; e; e = e->fParent) ++e->fCount;
  child->fDest = dest;
  // Appends at the end of the siblings. The old last entry must be linked both ways before fLast
  // moves on.
  child->fPrev = fLast;
  if (fLast) fLast->fNext = child;
  if (!fFirst) fFirst = child;
  fLast = child;
  return child;
}

namespace {

// A reference to another entry's dictionary, which may be written and gone.
TPdfObject* EntryReference(const TPdfOutlineEntry* aEntry) { return new TPdfVirtualObject(aEntry->ObjectNumber()); }

}  // namespace

void TPdfOutlineEntry::Save() {
  fData->AddItem("Parent", EntryReference(fParent));
  // A closed entry writes its count negated: three descendants give -3. Without descendants it is
  // 0 either way.
  fData->AddItem("Count", fOpened ? fCount : -fCount);
  fData->AddItemTextString("Title", fTitle);
  // The bookmark is looked up now, not when it was assigned, so it may have been created after
  // this entry. If it never was, the entry's own destination serves, and without one no "Dest" is
  // written.
  if (fBookMark >= 0 && fDoc->IsBookMark(fBookMark))
    fData->AddItem("Dest", fDoc->BookMarkValue(fBookMark));
  else if (fDest)
    fData->AddItem("Dest", fDest->GetValue());
  if (fFirst) {
    fData->AddItem("First", EntryReference(fFirst));
    fData->AddItem("Last", EntryReference(fLast));
  }
  if (fPrev) fData->AddItem("Prev", EntryReference(fPrev));
  if (fNext) fData->AddItem("Next", EntryReference(fNext));
}

TPdfOutlineRoot::TPdfOutlineRoot(TPdfDocument* ADoc) : TPdfOutlineEntry(ADoc) {
  fOpened = true;
  fData->AddItem("Type", "Outlines");
}

// Doesn't build on the entry's Save, which refers to the parent: the root has none.
void TPdfOutlineRoot::Save() {
  fData->AddItem("Count", fCount);
  if (fFirst) {
    fData->AddItem("First", EntryReference(fFirst));
    fData->AddItem("Last", EntryReference(fLast));
  }
}

// ---------------------------------------------------------------------------
// The document's navigation

TPdfDestination* TPdfDocument::CreateDestination() { return AdoptDestination(std::make_unique<TPdfDestination>(this)); }

// An empty name or one already bookmarked raises EPdfInvalidValue. A name that is known merely
// because a link asked for it is accepted, since FindBookMark also requires a page.
void TPdfDocument::CreateBookMark(float TopPosition, const QByteArray& aBookmarkName) {
  TPdfPage* page = CurrentPageOrFail(this);
  if (aBookmarkName.isEmpty() || FindBookMark(aBookmarkName) >= 0)
    throw EPdfInvalidValue(QStringLiteral("Duplicated or void bookmark name \"%s\""), {QString::fromUtf8(aBookmarkName)});
  // If a link already entered the name, Add returns the same index, and the record found here
  // carries the chain of links waiting for it. Page and Top must be set before those links are
  // written, because WriteLink reads them.
  TNamed& mark = Named(fNames.Add(aBookmarkName));
  mark.Page = page->ObjectNumber();
  // As a destination stores it: nothing below -1.
  mark.Top = std::max(RoundHalfEven(TopPosition), -1);
  // The links that waited for it are final now: written at once when the
  // file is being written, else when it is saved.
  if (!IsStreaming()) return;
  // The chain is detached first, and Next is read before WriteLink, which clears the record and
  // reuses Next for the free list.
  for (int i = std::exchange(mark.FirstWaiting, -1); i >= 0;) {
    const int next = fLinks[size_t(i)].Next;
    WriteLink(i);
    i = next;
  }
}

// Grows the records to cover the index; a record added this way has no page yet and so is no
// bookmark.
TPdfDocument::TNamed& TPdfDocument::Named(int aName) {
  if (size_t(aName) >= fNamed.size()) fNamed.resize(size_t(aName) + 1);
  return fNamed[size_t(aName)];
}

int TPdfDocument::FindBookMark(const QByteArray& aBookmarkName) const {
  const int name = fNames.Find(aBookmarkName);
  return IsBookMark(name) ? name : -1;
}

// A page number above 0 is what makes a name a bookmark. The bounds test covers -1 from Find and a
// name that was entered but never got a record.
bool TPdfDocument::IsBookMark(int aIndex) const {
  return aIndex >= 0 && size_t(aIndex) < fNamed.size() && fNamed[size_t(aIndex)].Page > 0;
}

int TPdfDocument::BookMarkPage(int aIndex) const { return IsBookMark(aIndex) ? fNamed[size_t(aIndex)].Page : 0; }

int TPdfDocument::BookMarkTop(int aIndex) const { return IsBookMark(aIndex) ? fNamed[size_t(aIndex)].Top : -1; }

// The caller owns the returned array. A name without a bookmark raises EPdfInvalidValue, so
// callers test IsBookMark first.
TPdfArray* TPdfDocument::BookMarkValue(int aIndex) const {
  if (!IsBookMark(aIndex)) throw EPdfInvalidValue(QStringLiteral("BookMarkValue"));
  const TNamed& mark = fNamed[size_t(aIndex)];
  return TPdfDestination::Value(fXRef.get(), mark.Page, TPdfDestinationType::dtXYZ, {0, mark.Top, 0, 0}, 0);
}

void TPdfDocument::AddNamedDestinations() {
  auto* dests = new TPdfNamedDestinations(*this);
  fXRef->AddObject(dests);
  // Written at the end, so that bookmarks created after this call are still included.
  dests->SetSaveAtTheEnd(true);
  fRoot->Data()->AddItem("Dests", dests);
}

// Registered before it goes into the page's array, so the page stores a reference. Saving at the
// end lets the caller go on filling the dictionary after it is returned.
TPdfDictionary* TPdfDocument::NewAnnotationObject() {
  auto* annot = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(annot);
  annot->SetSaveAtTheEnd(true);
  AddToAnnots(annot);
  return annot;
}

void TPdfDocument::AddToAnnots(TPdfObject* anAnnot) {
  TPdfPage* page = fCanvas->Page();
  TPdfArray* annots = page->PdfArrayByName("Annots");
  if (!annots) {
    annots = new TPdfArray(fXRef.get());
    page->AddItem("Annots", annots);
  }
  annots->AddItem(anAnnot);
}

// Works on a registered annotation as well as on the temporary dictionary of WriteLink, so it
// neither registers aAnnot nor adds it to a page.
void TPdfDocument::FillAnnotation(TPdfDictionary* aAnnot, TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                  TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  aAnnot->AddItem("Type", "Annot");
  aAnnot->AddItem("Subtype", AType == TPdfAnnotationSubType::asTextNotes ? "Text" : "Link");
  aAnnot->AddItem("F", 4);
  // A solid border of width 1 is what readers assume, so just the differences are written: solid
  // with width 0 gives a "BS" holding "W" 0 alone.
  if (BorderStyle != TPdfAnnotationBorder::abSolid || BorderWidth != 1) {
    auto* bs = new TPdfDictionary(fXRef.get());
    if (BorderStyle != TPdfAnnotationBorder::abSolid) bs->AddItem("S", kBorderNames[int(BorderStyle)]);
    if (BorderWidth != 1) bs->AddItem("W", BorderWidth);
    aAnnot->AddItem("BS", bs);
  }
  aAnnot->AddItem("Rect", TPdfArray::CreateReals(fXRef.get(), {ARect.Left, ARect.Top, ARect.Right, ARect.Bottom}));
}

TPdfDictionary* TPdfDocument::CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                               TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  TPdfDictionary* annot = NewAnnotationObject();
  FillAnnotation(annot, AType, ARect, BorderStyle, BorderWidth);
  return annot;
}

int TPdfDocument::CreateLink(const TPdfRect& ARect, const QByteArray& aBookmarkName, TPdfAnnotationBorder BorderStyle,
                             int BorderWidth) {
  CurrentPageOrFail(this);
  // Enters the name even when no bookmark has it yet; the index then connects the link with a
  // bookmark created later.
  const int name = fNames.Add(aBookmarkName);
  // Name and border index share one 32-bit field: the name takes the low kLinkNameBits bits, the
  // border the rest. Both limits guard against one spilling into the other.
  if (name >= (1 << kLinkNameBits)) throw EPdfInvalidValue(QStringLiteral("Too many link targets"));
  const std::pair<TPdfAnnotationBorder, int> border{BorderStyle, BorderWidth};
  auto known = std::find(fLinkBorders.begin(), fLinkBorders.end(), border);
  if (known == fLinkBorders.end()) {
    if (fLinkBorders.size() >= (size_t(1) << (32 - kLinkNameBits)))
      throw EPdfInvalidValue(QStringLiteral("Too many link borders"));
    known = fLinkBorders.insert(known, border);
  }
  // The page refers to the link by its number; the link itself is a small
  // record until it is written, which is as soon as its bookmark exists
  // while the file is written, else when the file is saved.
  const int number = fXRef->ReserveNumber();
  AddToAnnots(new TPdfVirtualObject(number));
  // Slots of written links are reused through a free list threaded through Next; the deque grows
  // when that list is empty.
  int slot = fFreeLink;
  if (slot >= 0) {
    fFreeLink = fLinks[size_t(slot)].Next;
  } else {
    slot = int(fLinks.size());
    fLinks.emplace_back();
  }
  ++fLinksHeld;
  TLink& link = fLinks[size_t(slot)];
  link.Rect = ARect;
  link.Number = number;
  link.Next = -1;
  // Name 5 with the border at position 2 is stored as 5 | 2 << kLinkNameBits; WriteLink takes it
  // apart with the same shift.
  link.NameAndBorder = uint32_t(name) | uint32_t(known - fLinkBorders.begin()) << kLinkNameBits;
  TNamed& target = Named(name);
  if (IsStreaming()) {
    if (target.Page > 0) {
      WriteLink(slot);
    } else {
      // Pushed at the head of the chain, so waiting links are written in reverse order of
      // creation. Their numbers are already reserved, so the order doesn't matter to the page.
      link.Next = target.FirstWaiting;
      target.FirstWaiting = slot;
    }
  }
  return number;
}

void TPdfDocument::WriteLink(int aSlot) {
  TLink& link = fLinks[size_t(aSlot)];
  const int name = int(link.NameAndBorder & ((1u << kLinkNameBits) - 1));
  const auto& [border, width] = fLinkBorders[link.NameAndBorder >> kLinkNameBits];
  // Lives on the stack and is never registered: the number was reserved by CreateLink and is set
  // by hand, and the object is gone once written.
  TPdfDictionary annot(fXRef.get());
  FillAnnotation(&annot, TPdfAnnotationSubType::asLink, link.Rect, border, width);
  if (IsBookMark(name)) annot.AddItem("Dest", BookMarkValue(name));
  annot.SetObjectNumber(link.Number);
  TPdfWrite& W = *fSaveToStreamWriter;
  // The offset must be taken immediately before the definition is written, as it has to point at
  // its first byte.
  fXRef->SetByteOffset(link.Number, W.Position());
  annot.WriteValueTo(W);
  // Clears the number, by which WriteLinks tells a pending record from a free one, and then puts
  // the slot on the free list.
  link = TLink{};
  link.Next = fFreeLink;
  fFreeLink = aSlot;
  // Once no link waits, the room of the many that did goes.
  if (--fLinksHeld == 0 && fLinks.size() > 256) {
    std::deque<TLink>().swap(fLinks);
    // The slots no longer exist, so the free list must not lead to them.
    fFreeLink = -1;
  }
}

// The loop tests the size anew each round because WriteLink may empty the deque after the last
// held link.
void TPdfDocument::WriteLinks() {
  // What is still here: links of a document saved at once, and links whose
  // bookmark never came (they are written without a destination).
  for (size_t i = 0; i < fLinks.size(); ++i)
    if (fLinks[i].Number > 0) WriteLink(int(i));
  std::deque<TLink>().swap(fLinks);
  fFreeLink = -1;
  fLinksHeld = 0;
  // The waiting chains are slot numbers too, and would point into the emptied deque.
  for (TNamed& n : fNamed) n.FirstWaiting = -1;
}

TPdfDictionary* TPdfDocument::CreateHyperLink(const TPdfRect& ARect, const QByteArray& url,
                                              TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  TPdfDictionary* link = CreateAnnotation(TPdfAnnotationSubType::asLink, ARect, BorderStyle, BorderWidth);
  auto* action = new TPdfDictionary(fXRef.get());
  // Registered before it is added to the link, which therefore stores a reference to the action.
  fXRef->AddObject(action);
  action->SetSaveAtTheEnd(true);
  action->AddItem("Type", "Action");
  action->AddItem("S", "URI");
  action->AddItemText("URI", UriBytes(url));
  link->AddItem("A", action);
  return link;
}

// Returns null without an outline root. Climbs from the last entry to the nearest one of a lower
// level, stopping at the root: levels 1, 2, 2, 1 give two children under the first entry and then
// its sibling. After level 1, a level 3 becomes a direct child.
TPdfOutlineEntry* TPdfDocument::CreateOutline(const QString& Title, int Level, float TopPosition) {
  if (!fOutlineRoot) return nullptr;
  TPdfOutlineEntry* parent = fLastOutline ? fLastOutline : fOutlineRoot;
  while (parent->Level() >= Level && parent->Parent()) parent = parent->Parent();
  // Truncates towards zero, so -0.5 becomes 0 and still gets a destination, while -1 makes an
  // entry without one.
  TPdfOutlineEntry* entry = parent->AddChild(int(std::trunc(TopPosition)));
  entry->SetTitle(Title);
  entry->SetLevel(Level);
  fLastOutline = entry;
  return entry;
}

// ---------------------------------------------------------------------------
// Attachments

TPdfDictionary* TPdfDocument::CreateFileAttachment(const QString& AttachFile, const QString& Description) {
  QFile file(AttachFile);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray content = file.readAll();
  // An empty file and a read that broke off both give null, so no partial content is embedded.
  if (content.isEmpty() || file.error() != QFileDevice::NoError) return nullptr;
  const QFileInfo info(AttachFile);
  // Takes the earliest of the usable file times as the creation date. Invalid times, which some
  // file systems report for the birth time, and the epoch itself are skipped.
  QDateTime creation;
  for (const QDateTime& t : {info.birthTime(), info.lastRead(), info.lastModified()})
    if (t.isValid() && t.toMSecsSinceEpoch() != 0 && (!creation.isValid() || t < creation)) creation = t;
  return CreateFileAttachmentFromBuffer(content, info.fileName(), Description, QString(),
                                        creation.isValid() ? creation.toUTC() : QDateTime(),
                                        info.lastModified().toUTC());
}

TPdfDictionary* TPdfDocument::CreateFileAttachmentFromBuffer(const QByteArray& Buffer, const QString& Title,
                                                             const QString& Description, const QString& MimeType,
                                                             const QDateTime& CreationDate, const QDateTime& ModDate) {
  // Nothing to embed: no empty file in the document.
  if (Buffer.isEmpty()) return nullptr;
  // The stream registers itself with the cross-reference table, so "F" and "UF" below both store a
  // reference to the same content.
  auto* stream = new TPdfStream(this);
  stream->Attributes()->AddItem("Type", "EmbeddedFile");
  stream->Attributes()->AddItem("Subtype",
                                (MimeType.isEmpty() ? MimeTypeOf(Buffer, Description) : MimeType).toUtf8());
  auto* params = new TPdfDictionary(fXRef.get());
  // The size of the data as passed in, before any compression of the stream.
  params->AddItem("Size", int64_t(Buffer.size()));
  if (CreationDate.isValid() && CreationDate.toMSecsSinceEpoch() != 0)
    params->AddItemText("CreationDate", DateTimeToPdfDate(CreationDate));
  if (ModDate.isValid() && ModDate.toMSecsSinceEpoch() != 0) params->AddItemText("ModDate", DateTimeToPdfDate(ModDate));
  stream->Attributes()->AddItem("Params", params);
  stream->Writer().Add(Buffer);

  auto* fileSpec = new TPdfDictionary(fXRef.get());
  // Must precede the insertion into the name array, which would otherwise take ownership of the
  // file specification.
  fXRef->AddObject(fileSpec);
  fileSpec->AddItem("Type", "Filespec");
  fileSpec->AddItemTextString("F", Title);
  fileSpec->AddItemTextString("UF", Title);
  fileSpec->AddItemTextString("Desc", Description);
  fileSpec->AddItem("AFRelationship", "Alternative");
  auto* ef = new TPdfDictionary(fXRef.get());
  ef->AddItem("F", stream);
  ef->AddItem("UF", stream);
  fileSpec->AddItem("EF", ef);

  TPdfDictionary* catalog = fRoot->Data();
  TPdfDictionary* names = catalog->PdfDictionaryByName("Names");
  if (!names) {
    names = new TPdfDictionary(fXRef.get());
    catalog->AddItem("Names", names);
  }
  TPdfDictionary* files = names->PdfDictionaryByName("EmbeddedFiles");
  if (!files) {
    files = new TPdfDictionary(fXRef.get());
    names->AddItem("EmbeddedFiles", files);
  }
  // A flat list of key and value in turn: [key1 spec1 key2 spec2].
  TPdfArray* pairs = files->PdfArrayByName("Names");
  if (!pairs) {
    pairs = new TPdfArray(fXRef.get());
    files->AddItem("Names", pairs);
  }
  // Readers search a name tree by bisection, so its keys stay in order.
  const QByteArray key = NameTreeKey(Title);
  // Stays at the end unless a greater key is found. Adding "b" to [a specA c specC] stops at 2 and
  // gives [a specA b specB c specC]; an equal key goes behind the existing one.
  int at = pairs->ItemCount();
  for (int i = 0; i + 1 < pairs->ItemCount(); i += 2) {
    const auto* existing = dynamic_cast<const TPdfTextString*>(pairs->Items(i));
    if (existing && key < NameTreeKey(existing->Value())) {
      at = i;
      break;
    }
  }
  pairs->InsertItem(at, new TPdfTextString(Title));
  pairs->InsertItem(at + 1, fileSpec);
  return fileSpec;
}

// ---------------------------------------------------------------------------
// Optional content

TPdfOptionalContentGroup* TPdfDocument::CreateOptionalContentGroup(TPdfOptionalContentGroup* ParentContentGroup,
                                                                   const QString& Title, bool Visible) {
  if (!fUseOptionalContent) return nullptr;
  TPdfDictionary* properties = fRoot->Data()->PdfDictionaryByName("OCProperties");
  TPdfDictionary* d = properties ? properties->PdfDictionaryByName("D") : nullptr;
  if (!properties || !d) return nullptr;
  auto* group = new TPdfOptionalContentGroup(fXRef.get());
  // The group goes into up to three arrays below. Being registered, it is stored there as
  // references and owned once, by the cross-reference table.
  fXRef->AddObject(group);
  group->AddItem("Type", "OCG");
  group->AddItemTextString("Name", Title);
  if (TPdfArray* order = d->PdfArrayByName("Order")) {
    if (!ParentContentGroup)
      order->AddItem(group);
    else
      AddToOrderAfter(order, ParentContentGroup, group);
  }
  if (!Visible)
    if (TPdfArray* off = d->PdfArrayByName("OFF")) off->AddItem(group);
  if (TPdfArray* ocgs = properties->PdfArrayByName("OCGs")) ocgs->AddItem(group);
  return group;
}

void TPdfDocument::CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& ContentGroups) {
  if (!fUseOptionalContent) return;
  TPdfDictionary* properties = fRoot->Data()->PdfDictionaryByName("OCProperties");
  TPdfDictionary* d = properties ? properties->PdfDictionaryByName("D") : nullptr;
  TPdfArray* groups = d ? d->PdfArrayByName("RBGroups") : nullptr;
  if (!groups) return;
  // A direct array owned by nobody until it is added to the groups, which is why an empty one is
  // deleted here. Null entries in the list are skipped.
  auto* radio = new TPdfArray(fXRef.get());
  for (TPdfOptionalContentGroup* g : ContentGroups)
    if (g) radio->AddItem(g);
  if (radio->ItemCount() > 0)
    groups->AddItem(radio);
  else
    delete radio;
}
