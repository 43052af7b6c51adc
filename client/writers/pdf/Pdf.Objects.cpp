/*
 * Implements the PDF object model: scalar values, arrays, dictionaries, streams and object streams
 * that write themselves through a TPdfWrite. Containers own their direct items, while an indirect
 * object is represented in them by a placeholder with its number, looked up through the object
 * manager when read. Writing goes from WriteValueTo or WriteTo down to the WriteBody of the type.
 * Streams gather their content in memory and settle compression, length and encryption when
 * written, after which the content is gone.
 */
#include "Pdf.Objects.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <zlib.h>

#include "Pdf.Document.h"
#include "Pdf.Encryption.h"
#include "Pdf.Geometry.h"
#include "Pdf.Write.h"

namespace {

// Streams shorter than this are not worth compressing.
constexpr int kMinCompressedLength = 100;

// A stream without an object number would be written in place inside the array or dictionary,
// where PDF does not allow stream data.
void RefuseDirectStream(const TPdfObject* aObject) {
  if (aObject->ObjectType() == TPdfObjectType::otDirectObject && dynamic_cast<const TPdfStream*>(aObject))
    throw EPdfInvalidValue(QStringLiteral("A stream must be an indirect object to be referred to"));
}

}  // namespace

// ---------------------------------------------------------------------------

TPdfObject::TPdfObject() = default;
TPdfObject::~TPdfObject() = default;

// Decides what a container stores for AItem. A direct object is taken over and later freed by the
// container; for an indirect one a new placeholder with the same number is stored and AItem stays
// with its owner, so it can be referred to from many places. When this throws, AItem has not been
// taken over.
std::unique_ptr<TPdfObject> TPdfObject::TakeForContainer(TPdfObject* AItem) {
  if (!AItem) throw EPdfInvalidValue(QStringLiteral("A container item is missing"));
  RefuseDirectStream(AItem);
  const bool indirect = AItem->fObjectType == TPdfObjectType::otIndirectObject;
  // A placeholder that already sits in a container cannot have a second owner, so another one is
  // made from its number; a free one is taken over as it is.
  const bool virtualHeld = AItem->fObjectType == TPdfObjectType::otVirtualObject && AItem->fInContainer;
  if (indirect || virtualHeld) {
    auto placeholder = std::make_unique<TPdfVirtualObject>(AItem->fObjectNumber);
    placeholder->fInContainer = true;
    return placeholder;
  }
  // A second unique_ptr to the same object would free it twice.
  if (AItem->fInContainer)
    throw EPdfInvalidOperation(QStringLiteral("The object is already held by another container"));
  AItem->fInContainer = true;
  return std::unique_ptr<TPdfObject>(AItem);
}

// Numbers from 1 up make the object indirect, others make it direct. Containers look at this type
// when the object is added, so the number has to be set before that.
void TPdfObject::SetObjectNumber(int Value) {
  fObjectNumber = Value;
  fObjectType = Value >= 1 ? TPdfObjectType::otIndirectObject : TPdfObjectType::otDirectObject;
}

// A direct object is written in place, any other as a reference such as 12 0 R; the body of an
// indirect object comes from WriteValueTo.
void TPdfObject::WriteTo(TPdfWrite& W) {
  if (fObjectType == TPdfObjectType::otDirectObject)
    WriteBody(W);
  else
    W.AddWithSpace(int64_t(fObjectNumber)).AddWithSpace(int64_t(fGenerationNumber)).Add('R');
}

void TPdfObject::WriteValueTo(TPdfWrite& W) {
  // A direct object has no number to write and a placeholder merely stands for another object, so
  // both are refused.
  if (fObjectType != TPdfObjectType::otIndirectObject) throw EPdfInvalidOperation(QStringLiteral("WriteValueTo"));
  W.AddWithSpace(int64_t(fObjectNumber)).AddWithSpace(int64_t(fGenerationNumber)).Add("obj\n");
  WriteBody(W);
  W.Add("\nendobj\n");
}

void TPdfObject::WriteBody(TPdfWrite& W) {
  // Tells the document which object is being written. A nested direct object has no number and
  // leaves those of the enclosing object in place, which is why containers call this before
  // writing their items.
  if (fObjectNumber >= 1 && W.Doc()) {
    W.Doc()->fCurrentObjectNumber = fObjectNumber;
    W.Doc()->fCurrentGenerationNumber = fGenerationNumber;
  }
}

TPdfVirtualObject::TPdfVirtualObject(int AObjectId) {
  fObjectNumber = AObjectId;
  fObjectType = TPdfObjectType::otVirtualObject;
}

void TPdfNull::WriteBody(TPdfWrite& W) { W.Add("null"); }

void TPdfBoolean::WriteBody(TPdfWrite& W) { W.Add(fValue ? "true" : "false"); }

void TPdfNumber::WriteBody(TPdfWrite& W) { W.Add(fValue); }

void TPdfReal::WriteBody(TPdfWrite& W) { W.Add(fValue); }

void TPdfText::WriteBody(TPdfWrite& W) {
  // Double-byte text of a Far-East system goes out as a Unicode text string.
  const int systemCodePage = SystemAnsiCodePage();
  // Without a document there is no engine to convert with, and the bytes go out as a literal
  // string.
  if (W.Doc() && IsDoubleByteCodePage(systemCodePage) && HasMbcsLeadByte(fValue.constData(), systemCodePage)) {
    W.AddHexTextString(W.Doc()->Engine().ToUnicode(fValue));
    return;
  }
  W.Add('(').AddEscapeContent(fValue).Add(')');
}

void TPdfRawText::WriteBody(TPdfWrite& W) { W.Add(fValue); }

// Copies Len bytes, so Buffer may contain zero bytes and need not outlive the call.
TPdfClearText::TPdfClearText(const void* Buffer, int Len)
    : TPdfText(QByteArray(static_cast<const char*>(Buffer), Len)) {}

// Skips the code page test of TPdfText, so the bytes become a literal string on a double-byte
// system too.
void TPdfClearText::WriteBody(TPdfWrite& W) {
  W.Add('(').AddEscape(fValue.constData(), fValue.size()).Add(')');
}

void TPdfName::WriteBody(TPdfWrite& W) { W.Add('/').AddEscapeName(fValue.constData()); }

// Makes six letters from A to P, four bits each and lowest bits first, then a plus sign; the top
// eight bits go unused. 0x123456 gives GFEDCB+.
QByteArray TPdfName::SubsetTag(uint32_t aRandom) {
  QByteArray tag;
  for (int i = 0; i < 6; ++i) {
    tag += char('A' + (aRandom & 15));
    aRandom >>= 4;
  }
  return tag + '+';
}

// Changes the stored name and returns it; a second call would put another tag in front of the
// first.
QByteArray TPdfName::AppendPrefix() {
  fValue.prepend(SubsetTag(QRandomGenerator::global()->generate()));
  return fValue;
}

void TPdfTextUtf8::WriteBody(TPdfWrite& W) {
  // Readers decode a literal text string as PDFDocEncoding, which agrees
  // with WinAnsi only outside 0x7F..0xA0 and 0xAD; anything else goes out
  // as UTF-16 so that it reads back as written.
  const QString text = QString::fromUtf8(fValue);
  bool literal = true;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r' || (u > 0xA0 && u <= 0xFF && u != 0xAD))) {
      literal = false;
      break;
    }
  }
  // The characters accepted above fit in one Latin-1 byte, so toLatin1 loses nothing. U+00E9 stays
  // literal, while a single U+20AC sends the whole text out as UTF-16.
  if (literal)
    W.Add('(').AddEscapeContent(text.toLatin1()).Add(')');
  else
    W.AddHexTextString(text);
}

// ---------------------------------------------------------------------------

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr) : fObjectMgr(AObjectMgr) {}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, std::initializer_list<int64_t> AArray) : fObjectMgr(AObjectMgr) {
  for (int64_t v : AArray) AddItem(new TPdfNumber(v));
}

TPdfArray::TPdfArray(TPdfObjectMgr* AObjectMgr, const uint16_t* AArray, int AArrayCount) : fObjectMgr(AObjectMgr) {
  for (int i = 0; i < AArrayCount; ++i) AddItem(new TPdfNumber(AArray[i]));
}

// The caller owns the new array until a container takes it. A null manager will do here, since the
// names are direct items and need no lookup.
TPdfArray* TPdfArray::CreateNames(TPdfObjectMgr* AObjectMgr, std::initializer_list<QByteArray> AArray) {
  auto* a = new TPdfArray(AObjectMgr);
  for (const QByteArray& n : AArray) a->AddItem(new TPdfName(n));
  return a;
}

TPdfArray* TPdfArray::CreateReals(TPdfObjectMgr* AObjectMgr, std::initializer_list<double> AArray) {
  auto* a = new TPdfArray(AObjectMgr);
  for (double v : AArray) a->AddItem(new TPdfReal(v));
  return a;
}

TPdfArray::~TPdfArray() = default;

// Returns the index of the item. A direct item that is already here keeps its place, where
// TakeForContainer would throw; an indirect one gets a further reference with each call.
int TPdfArray::AddItem(TPdfObject* AItem) {
  // An indirect item is stored as a new placeholder, so it is never there
  // itself: only direct items need the search.
  if (AItem && AItem->ObjectType() == TPdfObjectType::otDirectObject)
    for (size_t i = 0; i < fArray.size(); ++i)
      if (fArray[i].get() == AItem) return int(i);
  fArray.push_back(TakeForContainer(AItem));
  return int(fArray.size()) - 1;
}

void TPdfArray::InsertItem(int Index, TPdfObject* AItem) {
  // A direct item that is already here is not moved to the new index.
  for (const auto& p : fArray)
    if (p.get() == AItem) return;
  // An index out of range goes to the nearest end, so -1 inserts at the front.
  Index = std::clamp(Index, 0, int(fArray.size()));
  fArray.insert(fArray.begin() + Index, TakeForContainer(AItem));
}

// Resolves references, so the caller gets the object and not the placeholder. Null means an index
// out of range, an array without an object manager, or a number for which the manager returns
// nothing.
TPdfObject* TPdfArray::Items(int Index) const {
  if (Index < 0 || Index >= int(fArray.size())) return nullptr;
  TPdfObject* item = fArray[size_t(Index)].get();
  if (item->ObjectType() == TPdfObjectType::otVirtualObject)
    return fObjectMgr ? fObjectMgr->GetObject(item->ObjectNumber()) : nullptr;
  return item;
}

TPdfName* TPdfArray::FindName(const QByteArray& AName) const {
  for (const auto& p : fArray) {
    // Matches direct names; a reference to a name is held as a placeholder and is passed over.
    auto* name = dynamic_cast<TPdfName*>(p.get());
    if (name && name->Value() == AName) return name;
  }
  return nullptr;
}

bool TPdfArray::RemoveName(const QByteArray& AName) {
  for (auto it = fArray.begin(); it != fArray.end(); ++it) {
    auto* name = dynamic_cast<TPdfName*>(it->get());
    if (name && name->Value() == AName) {
      // Erasing frees the name, so a pointer to it from FindName is no longer valid. Later
      // duplicates stay.
      fArray.erase(it);
      return true;
    }
  }
  return false;
}

void TPdfArray::WriteBody(TPdfWrite& W) {
  TPdfObject::WriteBody(W);
  W.Add('[');
  for (size_t i = 0; i < fArray.size(); ++i) {
    TPdfObject* item = fArray[i].get();
    // The space keeps tokens such as 1 and 2 apart and is not needed before a delimiter. A
    // reference starts with a digit, so it gets the space whatever it points to.
    if (i > 0 && !(item->ObjectType() == TPdfObjectType::otDirectObject && item->StartsWithDelimiter())) W.Add(' ');
    item->WriteTo(W);
  }
  W.Add(']');
}

// Writes plain object numbers as references of generation 0: 3 and 5 give [3 0 R 5 0 R].
void TPdfReferences::WriteBody(TPdfWrite& W) {
  TPdfObject::WriteBody(W);
  W.Add('[');
  for (size_t i = 0; i < fNumbers.size(); ++i) {
    if (i > 0) W.Add(' ');
    W.AddWithSpace(int64_t(fNumbers[i])).AddWithSpace(int64_t(0)).Add('R');
  }
  W.Add(']');
}

// ---------------------------------------------------------------------------

TPdfDictionaryElement::TPdfDictionaryElement(const QByteArray& AKey, TPdfObject* AValue, bool AInternal)
    : fKey(std::make_unique<TPdfName>(AKey)), fIsInternal(AInternal) {
  // TakeForContainer refuses null as well, but the check here puts the key into the message.
  if (!AValue)
    throw EPdfInvalidValue(QStringLiteral("TPdfDictionaryElement(%s,%s)"), {QString::fromLatin1(AKey), QStringLiteral("nil")});
  fValue = TPdfObject::TakeForContainer(AValue);
}

TPdfDictionaryElement::~TPdfDictionaryElement() = default;

const QByteArray& TPdfDictionaryElement::Key() const { return fKey->Value(); }

TPdfDictionary::TPdfDictionary(TPdfObjectMgr* AObjectMgr) : fObjectMgr(AObjectMgr) {}
TPdfDictionary::~TPdfDictionary() = default;

// Keeps keys unique: an older entry is destroyed together with a value it owns, and the new one
// goes to the end.
void TPdfDictionary::AddItem(const QByteArray& AKey, TPdfObject* AValue, bool AInternal) {
  // A value already stored under this key moves to the end, not freed.
  for (auto it = fArray.begin(); it != fArray.end(); ++it)
    if ((*it)->Key() == AKey) {
      // Erasing this element would free AValue before it could be stored again, so the element
      // itself is moved. An indirect AValue does not match, because a placeholder is stored for
      // it.
      if ((*it)->Value() == AValue) {
        auto keep = std::move(*it);
        fArray.erase(it);
        fArray.push_back(std::move(keep));
        return;
      }
      fArray.erase(it);
      break;
    }
  fArray.push_back(std::make_unique<TPdfDictionaryElement>(AKey, AValue, AInternal));
}

// The short forms create a new value object with each call, so a direct value fetched earlier
// under the same key no longer exists afterwards.
void TPdfDictionary::AddItem(const QByteArray& AKey, const QByteArray& AName) { AddItem(AKey, new TPdfName(AName)); }
void TPdfDictionary::AddItem(const QByteArray& AKey, int64_t AValue) { AddItem(AKey, new TPdfNumber(AValue)); }
void TPdfDictionary::AddItemText(const QByteArray& AKey, const QByteArray& AValue) {
  AddItem(AKey, new TPdfText(AValue));
}
void TPdfDictionary::AddItemTextUtf8(const QByteArray& AKey, const QByteArray& AValue) {
  AddItem(AKey, new TPdfTextUtf8(AValue));
}
void TPdfDictionary::AddItemTextString(const QByteArray& AKey, const QString& AValue) {
  AddItem(AKey, new TPdfTextString(AValue));
}

// An absent key is ignored, and one match is enough because AddItem keeps keys unique.
void TPdfDictionary::RemoveItem(const QByteArray& AKey) {
  for (auto it = fArray.begin(); it != fArray.end(); ++it)
    if ((*it)->Key() == AKey) {
      fArray.erase(it);
      return;
    }
}

void TPdfDictionary::ClearItems(const QByteArray& aKeep) {
  std::vector<std::unique_ptr<TPdfDictionaryElement>> kept;
  // The element to keep is moved out; the others are destroyed with the old list when kept goes
  // out of scope. An empty aKeep clears the dictionary.
  for (auto& e : fArray)
    if (!aKeep.isEmpty() && e->Key() == aKeep) kept.push_back(std::move(e));
  fArray.swap(kept);
}

// An absent key and a reference that cannot be resolved both give null, so a caller cannot tell
// them apart.
TPdfObject* TPdfDictionary::ValueByName(const QByteArray& AKey) const {
  for (const auto& e : fArray)
    if (e->Key() == AKey) {
      TPdfObject* v = e->Value();
      if (v->ObjectType() == TPdfObjectType::otVirtualObject)
        return fObjectMgr ? fObjectMgr->GetObject(v->ObjectNumber()) : nullptr;
      return v;
    }
  return nullptr;
}

// The typed lookups give null for a value of another type as well as for a missing one, so a
// single test covers both.
TPdfNumber* TPdfDictionary::PdfNumberByName(const QByteArray& K) const { return dynamic_cast<TPdfNumber*>(ValueByName(K)); }
TPdfText* TPdfDictionary::PdfTextByName(const QByteArray& K) const { return dynamic_cast<TPdfText*>(ValueByName(K)); }
TPdfReal* TPdfDictionary::PdfRealByName(const QByteArray& K) const { return dynamic_cast<TPdfReal*>(ValueByName(K)); }
TPdfName* TPdfDictionary::PdfNameByName(const QByteArray& K) const { return dynamic_cast<TPdfName*>(ValueByName(K)); }
TPdfDictionary* TPdfDictionary::PdfDictionaryByName(const QByteArray& K) const {
  return dynamic_cast<TPdfDictionary*>(ValueByName(K));
}
TPdfArray* TPdfDictionary::PdfArrayByName(const QByteArray& K) const { return dynamic_cast<TPdfArray*>(ValueByName(K)); }
TPdfBoolean* TPdfDictionary::PdfBooleanByName(const QByteArray& K) const {
  return dynamic_cast<TPdfBoolean*>(ValueByName(K));
}

// An empty result can mean a missing entry, a value of another type or an empty text.
QByteArray TPdfDictionary::PdfTextValueByName(const QByteArray& K) const {
  const TPdfText* t = PdfTextByName(K);
  return t ? t->Value() : QByteArray();
}
QByteArray TPdfDictionary::PdfTextUtf8ValueByName(const QByteArray& K) const {
  const auto* t = dynamic_cast<TPdfTextUtf8*>(ValueByName(K));
  return t ? t->Value() : QByteArray();
}
QString TPdfDictionary::PdfTextStringValueByName(const QByteArray& K) const {
  const auto* t = dynamic_cast<TPdfTextUtf8*>(ValueByName(K));
  return t ? QString::fromUtf8(t->Value()) : QString();
}

QByteArray TPdfDictionary::TypeOf() const {
  const TPdfName* n = PdfNameByName("Type");
  return n ? n->Value() : QByteArray();
}

// Gives the stored element; unlike with ValueByName, a reference is still a placeholder here.
TPdfDictionaryElement* TPdfDictionary::Items(int Index) const {
  return Index >= 0 && Index < int(fArray.size()) ? fArray[size_t(Index)].get() : nullptr;
}

void TPdfDictionary::WriteElements(TPdfWrite& W) {
  for (const auto& e : fArray) {
    // Internal entries can be looked up by key but are kept out of the file.
    if (e->IsInternal()) continue;
    e->KeyName()->WriteTo(W);
    TPdfObject* v = e->Value();
    if (!(v->ObjectType() == TPdfObjectType::otDirectObject && v->StartsWithDelimiter())) W.Add(' ');
    v->WriteTo(W);
  }
}

void TPdfDictionary::WriteBody(TPdfWrite& W) { WriteMergedTo(W, nullptr); }

// Writes the entries of both dictionaries between one pair of brackets. Keys are not compared, so
// a key present in both would appear twice; the two must not overlap.
void TPdfDictionary::WriteMergedTo(TPdfWrite& W, TPdfDictionary* aSecond) {
  TPdfObject::WriteBody(W);
  W.Add("<<");
  WriteElements(W);
  if (aSecond) aSecond->WriteElements(W);
  W.Add(">>");
}

// ---------------------------------------------------------------------------

TPdfStream::TPdfStream(TPdfDocument* ADoc, bool DontAddToFXref) : fDoc(ADoc) {
  fContent = std::make_unique<QBuffer>();
  fContent->open(QIODevice::ReadWrite);
  fWriter = std::make_unique<TPdfWrite>(ADoc, fContent.get());
  // A stream kept out of the cross-reference list has no object manager for its attributes, which
  // can then hold references but not resolve them.
  fAttributes = std::make_unique<TPdfDictionary>(DontAddToFXref || !ADoc ? nullptr : ADoc->XRef());
  // Stands in the dictionary from the start and gets its real value in WriteBody, once the packed
  // size is known.
  fAttributes->AddItem("Length", new TPdfNumber(0));
  // A default that a subclass may replace before writing, as a JPEG image does with DCTDecode.
  if (ADoc && ADoc->CompressionMethod() == TPdfCompressionMethod::cmFlateDecode) fFilter = "FlateDecode";
  if (!DontAddToFXref && ADoc) ADoc->XRef()->AddObject(this);
}

TPdfStream::~TPdfStream() = default;

// The order of the steps is fixed: compress, enter length and filter, write the dictionary,
// encrypt, write the data. A reader goes the other way and decrypts before it inflates.
void TPdfStream::WriteBody(TPdfWrite& W) {
  TPdfObject::WriteBody(W);
  fWriter->Save();
  QByteArray content = fContent->data().left(fWriter->Position());
  if (fFilter == "FlateDecode") {
    if (content.size() >= kMinCompressedLength) {
      // compressBound gives the worst case, so the buffer is large enough; compress2 changes len
      // from the capacity to the size used.
      uLongf len = compressBound(uLong(content.size()));
      QByteArray packed(qsizetype(len), '\0');
      if (compress2(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(content.constData()),
                    uLong(content.size()), 7) != Z_OK)
        throw EPdfInvalidValue(QStringLiteral("Cannot compress a stream of %d bytes"), {qlonglong(content.size())});
      packed.resize(qsizetype(len));
      content = std::move(packed);
    } else {
      // Short data goes out as it is: with 99 bytes the filter is cleared and not entered below,
      // since a reader would otherwise try to inflate plain data.
      fFilter.clear();
    }
  }
  // Counts the data without the line breaks next to the stream keywords. The encryption below
  // works in place and has to keep this size.
  if (TPdfNumber* length = fAttributes->PdfNumberByName("Length")) length->SetValue(content.size());
  if (!fFilter.isEmpty()) fAttributes->AddItem("Filter", fFilter);
  fAttributes->WriteMergedTo(W, fSecondaryAttributes);
  TPdfDocument* doc = W.Doc();
  if (!content.isEmpty() && doc && doc->Encryption() && !fDoNotEncrypt) {
    auto* p = reinterpret_cast<uint8_t*>(content.data());
    doc->Encryption()->EncryptBuffer(p, p, content.size());
  }
  W.Add("\nstream\n").Add(content).Add("\nendstream");
  // The content is released once written.
  fContent->buffer().clear();
  // The stream is now empty, so writing it a second time would give a Length of 0.
  fContent->seek(0);
  fWriter->SyncPosition();
}

// ---------------------------------------------------------------------------

TPdfObjectStream::TPdfObjectStream(TPdfDocument* aDoc) : TPdfXObject(aDoc, false) {
  fAttributes->AddItem("Type", "ObjStm");
  // Bodies are collected apart from the stream's own content, because the table of numbers and
  // offsets has to precede them and is not complete until the last object is added.
  fAddingContent = std::make_unique<QBuffer>();
  fAddingContent->open(QIODevice::ReadWrite);
  fAddingStream = std::make_unique<TPdfWrite>(aDoc, fAddingContent.get());
}

TPdfObjectStream::~TPdfObjectStream() = default;

// Writes the body at once, so Value must have its object number by now and later changes to it do
// not reach the file. Returns its index in this stream, counted from 0.
int64_t TPdfObjectStream::AddObject(TPdfObject* Value) {
  const int64_t index = fObjectCount++;
  if (fObject.size() == fObject.capacity()) fObject.reserve(fObject.size() + 16);
  // The offset is taken before the body is written and counts from the first body, not from the
  // start of the stream.
  fObject.emplace_back(Value->ObjectNumber(), fAddingStream->Position());
  Value->WriteBody(*fAddingStream);
  // Keep the bodies apart even where one ends and the next begins without
  // a delimiter.
  fAddingStream->Add(' ');
  return index;
}

// Puts the table in front of the bodies. If object 12 is an empty dictionary and object 15
// follows, the first body takes four bytes and a space, so the table reads 12 0 15 5. With its
// last space it is 10 bytes long, and First becomes 10.
void TPdfObjectStream::WriteBody(TPdfWrite& W) {
  fAttributes->AddItem("N", int64_t(fObjectCount));
  for (const auto& o : fObject) fWriter->AddWithSpace(int64_t(o.first)).AddWithSpace(o.second);
  fAttributes->AddItem("First", fWriter->Position());
  fWriter->Add(fAddingStream->ToPdfString());
  // The base class then compresses and encrypts the table and the bodies as one block.
  TPdfStream::WriteBody(W);
}

// Null detaches the wrapper; the accessors of TPdfInfo and TPdfCatalog that use fData do not test
// it and must not be called then.
void TPdfDictionaryWrapper::SetData(TPdfDictionary* Value) {
  fData = Value;
  if (fData) fData->SetSaveAtTheEnd(true);
}
