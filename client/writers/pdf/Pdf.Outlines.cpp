#include "Pdf.Outlines.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Pdf.Canvas.h"
#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"

namespace {

constexpr float kMaxZoom = 10;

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
  bool literal = true;
  for (QChar c : aTitle) {
    const char16_t u = c.unicode();
    if (!((u >= 0x20 && u < 0x7F) || (u > 0xA0 && u <= 0xFF && u != 0xAD))) literal = false;
  }
  if (literal) return aTitle.toLatin1();
  QByteArray key("\xFE\xFF", 2);
  for (QChar c : aTitle) {
    key += char(c.unicode() >> 8);
    key += char(c.unicode() & 0xFF);
  }
  return key;
}

QString MimeTypeOf(const QByteArray& aContent, const QString& aDescription) {
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForData(aContent);
  if (type.isDefault() && aDescription.contains(QLatin1Char('.')))
    type = db.mimeTypeForFile(aDescription, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

// Appends aGroup after aParent's own array in an /Order array (searched
// through nested arrays); false when aParent is not there.
bool AddToOrderAfter(TPdfArray* aOrder, TPdfOptionalContentGroup* aParent, TPdfOptionalContentGroup* aGroup) {
  for (int i = 0; i < aOrder->ItemCount(); ++i) {
    TPdfObject* item = aOrder->Items(i);
    if (item == aParent) {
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
  explicit TPdfNamedDestinations(const QHash<QByteArray, TPdfDestination*>& aBookMarks) : fBookMarks(aBookMarks) {}
  void WriteBody(TPdfWrite& W) override {
    TPdfObject::WriteBody(W);
    std::vector<const QByteArray*> names;
    names.reserve(size_t(fBookMarks.size()));
    for (auto it = fBookMarks.cbegin(); it != fBookMarks.cend(); ++it) names.push_back(&it.key());
    std::sort(names.begin(), names.end(), [](const QByteArray* a, const QByteArray* b) { return *a < *b; });
    W.Add("<<");
    for (const QByteArray* name : names) {
      W.Add('/').AddEscapeName(name->constData());
      const std::unique_ptr<TPdfArray> value(fBookMarks.value(*name)->GetValue());
      value->WriteTo(W);
    }
    W.Add(">>");
  }
  bool StartsWithDelimiter() const override { return true; }

 private:
  const QHash<QByteArray, TPdfDestination*>& fBookMarks;
};

}  // namespace

// ---------------------------------------------------------------------------

TPdfDestination::TPdfDestination(TPdfDocument* APdfDoc) : fDoc(APdfDoc) {
  if (!APdfDoc) throw EPdfInvalidOperation(QStringLiteral("TPdfDestination"));
  const TPdfPage* page = APdfDoc->Canvas()->Page();
  fPageNumber = page->ObjectNumber();
  const bool sized = page->PdfArrayByName("MediaBox");
  fPageWidth = sized ? page->PageWidth() : int(APdfDoc->DefaultPageWidth());
  fPageHeight = sized ? page->PageHeight() : int(APdfDoc->DefaultPageHeight());
}

TPdfDestination::~TPdfDestination() = default;

void TPdfDestination::SetZoom(float V) {
  if (V < 0) throw EPdfInvalidValue(QStringLiteral("Zoom<0"));
  if (V > kMaxZoom) throw EPdfInvalidValue(QStringLiteral("Zoom>%s"), {QString::number(kMaxZoom)});
  fZoom = V;
}

TPdfArray* TPdfDestination::GetValue() const {
  auto* result = new TPdfArray(fDoc->XRef());
  result->AddItem(new TPdfVirtualObject(fPageNumber));
  result->AddItem(new TPdfName(kDestinationNames[int(fType)]));
  auto coordinate = [&](int aValue, int aBelow) {
    if (aValue < aBelow)
      result->AddItem(new TPdfNull);
    else
      result->AddItem(new TPdfNumber(aValue));
  };
  switch (fType) {
    case TPdfDestinationType::dtXYZ:
      coordinate(Left(), -100);
      coordinate(Top(), -100);
      result->AddItem(new TPdfReal(fZoom < 0 ? 0 : fZoom));
      break;
    case TPdfDestinationType::dtFitH:
    case TPdfDestinationType::dtFitBH:
      coordinate(Top(), -100);
      break;
    case TPdfDestinationType::dtFitV:
    case TPdfDestinationType::dtFitBV:
      coordinate(Left(), -100);
      break;
    case TPdfDestinationType::dtFitR:
      coordinate(Left(), -100);
      coordinate(Bottom(), -100);
      coordinate(Right(), 0);
      coordinate(Top(), 0);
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

void TPdfOutlineEntry::Register() {
  auto* dict = new TPdfDictionary(fDoc->XRef());
  fDoc->XRef()->AddObject(dict);
  SetData(dict);
  fObjectNumber = dict->ObjectNumber();
}

TPdfOutlineEntry::~TPdfOutlineEntry() = default;

TPdfOutlineEntry* TPdfOutlineEntry::AddChild(int TopPosition) {
  if (TopPosition >= 0) CurrentPageOrFail(fDoc);
  TPdfDestination* dest = nullptr;
  if (TopPosition >= 0) {
    dest = fDoc->AdoptDestination(std::make_unique<TPdfDestination>(fDoc));
    dest->SetDestinationType(TPdfDestinationType::dtXYZ);
    dest->SetZoom(0);
    dest->SetLeft(0);
    dest->SetTop(TopPosition);
  }
  TPdfOutlineEntry* child = fDoc->AdoptOutlineEntry(std::unique_ptr<TPdfOutlineEntry>(new TPdfOutlineEntry(this, fDoc)));
  for (TPdfOutlineEntry* e = this; e; e = e->fParent) ++e->fCount;
  child->fDest = dest;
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
  fData->AddItem("Count", fOpened ? fCount : -fCount);
  fData->AddItemTextString("Title", fTitle);
  if (fDest) fData->AddItem("Dest", fDest->GetValue());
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

void TPdfDocument::CreateBookMark(float TopPosition, const QByteArray& aBookmarkName) {
  CurrentPageOrFail(this);
  if (aBookmarkName.isEmpty() || fBookMarks.contains(aBookmarkName))
    throw EPdfInvalidValue(QStringLiteral("Duplicated or void bookmark name \"%s\""), {QString::fromUtf8(aBookmarkName)});
  TPdfDestination* dest = CreateDestination();
  dest->SetDestinationType(TPdfDestinationType::dtXYZ);
  dest->SetZoom(0);
  dest->SetLeft(0);
  dest->SetTop(RoundHalfEven(TopPosition));
  fBookMarks.insert(aBookmarkName, dest);
  auto waiting = fMissingBookmarks.find(aBookmarkName);
  if (waiting != fMissingBookmarks.end()) {
    for (auto it = waiting->rbegin(); it != waiting->rend(); ++it) {
      const auto shape = fWaitingLinks.constFind(*it);
      if (shape != fWaitingLinks.cend() && !shape->Filled)
        FillAnnotation(*it, TPdfAnnotationSubType::asLink, shape->Rect, shape->Border, shape->BorderWidth);
      (*it)->AddItem("Dest", dest->GetValue());
      fWaitingLinks.remove(*it);
      // Written with the next flush, whether or not its page is.
      if (IsStreaming()) fResolvedLinks.push_back(*it);
    }
    fMissingBookmarks.erase(waiting);
    // A hash keeps its largest size: a contents of thousands of links to
    // later pages would otherwise hold their room to the end of the file.
    auto shrink = [](auto& aHash) {
      if (aHash.capacity() > 256 && aHash.size() < aHash.capacity() / 4) aHash.squeeze();
    };
    shrink(fMissingBookmarks);
    shrink(fWaitingLinks);
  }
}

void TPdfDocument::AddNamedDestinations() {
  auto* dests = new TPdfNamedDestinations(fBookMarks);
  fXRef->AddObject(dests);
  dests->SetSaveAtTheEnd(true);
  fRoot->Data()->AddItem("Dests", dests);
}

TPdfDictionary* TPdfDocument::NewAnnotationObject() {
  TPdfPage* page = fCanvas->Page();
  auto* annot = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(annot);
  annot->SetSaveAtTheEnd(true);
  TPdfArray* annots = page->PdfArrayByName("Annots");
  if (!annots) {
    annots = new TPdfArray(fXRef.get());
    page->AddItem("Annots", annots);
  }
  annots->AddItem(annot);
  return annot;
}

void TPdfDocument::FillAnnotation(TPdfDictionary* aAnnot, TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                  TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  aAnnot->AddItem("Type", "Annot");
  aAnnot->AddItem("Subtype", AType == TPdfAnnotationSubType::asTextNotes ? "Text" : "Link");
  aAnnot->AddItem("F", 4);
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

TPdfDictionary* TPdfDocument::CreateLink(const TPdfRect& ARect, const QByteArray& aBookmarkName,
                                         TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  if (TPdfDestination* dest = fBookMarks.value(aBookmarkName)) {
    TPdfDictionary* link = CreateAnnotation(TPdfAnnotationSubType::asLink, ARect, BorderStyle, BorderWidth);
    link->AddItem("Dest", dest->GetValue());
    return link;
  }
  // Filled in, in the same order, once the bookmark exists (or the file is
  // written without it).
  TPdfDictionary* link = NewAnnotationObject();
  fMissingBookmarks[aBookmarkName].push_back(link);
  fWaitingLinks.insert(link, {ARect, BorderStyle, BorderWidth, false});
  return link;
}

void TPdfDocument::FillWaitingLinks() {
  for (auto it = fWaitingLinks.begin(); it != fWaitingLinks.end(); ++it)
    if (!it->Filled) {
      FillAnnotation(it.key(), TPdfAnnotationSubType::asLink, it->Rect, it->Border, it->BorderWidth);
      it->Filled = true;
    }
}

TPdfDictionary* TPdfDocument::CreateHyperLink(const TPdfRect& ARect, const QByteArray& url,
                                              TPdfAnnotationBorder BorderStyle, int BorderWidth) {
  TPdfDictionary* link = CreateAnnotation(TPdfAnnotationSubType::asLink, ARect, BorderStyle, BorderWidth);
  auto* action = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(action);
  action->SetSaveAtTheEnd(true);
  action->AddItem("Type", "Action");
  action->AddItem("S", "URI");
  action->AddItemText("URI", UriBytes(url));
  link->AddItem("A", action);
  return link;
}

TPdfOutlineEntry* TPdfDocument::CreateOutline(const QString& Title, int Level, float TopPosition) {
  if (!fOutlineRoot) return nullptr;
  TPdfOutlineEntry* parent = fLastOutline ? fLastOutline : fOutlineRoot;
  while (parent->Level() >= Level && parent->Parent()) parent = parent->Parent();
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
  if (content.isEmpty() || file.error() != QFileDevice::NoError) return nullptr;
  const QFileInfo info(AttachFile);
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
  auto* stream = new TPdfStream(this);
  stream->Attributes()->AddItem("Type", "EmbeddedFile");
  stream->Attributes()->AddItem("Subtype",
                                (MimeType.isEmpty() ? MimeTypeOf(Buffer, Description) : MimeType).toUtf8());
  auto* params = new TPdfDictionary(fXRef.get());
  params->AddItem("Size", int64_t(Buffer.size()));
  if (CreationDate.isValid() && CreationDate.toMSecsSinceEpoch() != 0)
    params->AddItemText("CreationDate", DateTimeToPdfDate(CreationDate));
  if (ModDate.isValid() && ModDate.toMSecsSinceEpoch() != 0) params->AddItemText("ModDate", DateTimeToPdfDate(ModDate));
  stream->Attributes()->AddItem("Params", params);
  stream->Writer().Add(Buffer);

  auto* fileSpec = new TPdfDictionary(fXRef.get());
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
  TPdfArray* pairs = files->PdfArrayByName("Names");
  if (!pairs) {
    pairs = new TPdfArray(fXRef.get());
    files->AddItem("Names", pairs);
  }
  // Readers search a name tree by bisection, so its keys stay in order.
  const QByteArray key = NameTreeKey(Title);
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
  auto* radio = new TPdfArray(fXRef.get());
  for (TPdfOptionalContentGroup* g : ContentGroups)
    if (g) radio->AddItem(g);
  if (radio->ItemCount() > 0)
    groups->AddItem(radio);
  else
    delete radio;
}
