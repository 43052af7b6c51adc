/*
 * Builds a PDF as a set of numbered objects and writes them to a device, either in one go or page
 * by page. NewDoc drops the old objects and sets up the catalog, info and page tree, to which
 * AddPage then adds. fXRef is the hub: it maps object numbers to objects and records where each
 * was written, which lets flushed pages be released early. Saving runs from
 * SaveToStreamDirectBegin through optional page flushes to SaveToStreamDirectEnd, and
 * fSaveToStreamWriter exists only in between. The rest keeps the registries of images, fonts and
 * navigation objects and makes the PDF/A metadata and colour profile.
 */
#include "Pdf.Document.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cmath>

#include "Pdf.Encryption.h"
#include "Pdf.FontSystem.h"
#include "Pdf.Geometry.h"
#include "Pdf.Image.h"
#include "Pdf.Info.h"
#include "Pdf.Write.h"
#include "Xqv.Version.h"

namespace {

// One entry per named paper size, in points of 1/72 inch, portrait. For instance 8.5 x 11 inches
// is 612 x 792.
struct PaperSize {
  unsigned width, height;
};
// Width x height in points, in the order of TPdfPaperSize.
constexpr PaperSize kPaperSizes[] = {{595, 842},   {419, 595},   {842, 1190}, {1190, 1683},
                                     {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};

QString TextArg(const QByteArray& aBytes) { return QString::fromUtf8(aBytes); }

}  // namespace

QString PdfProducerBanner() { return QStringLiteral("Scrivane PDF writer ") + XqvProgramVersion(); }

// Maps a Windows code page to the GDI character set number used when fonts are chosen. A code page
// not listed, 1252 among them, gives 0, the ANSI character set.
int CharSetOfCodePage(int aCodePage) {
  switch (aCodePage) {
    case 932: return 128;   // Shift-JIS
    case 936: return 134;   // GB 2312
    case 949: return 129;   // Hangul
    case 950: return 136;   // Big5
    case 874: return 222;   // Thai
    case 1250: return 238;  // Central European
    case 1251: return 204;  // Cyrillic
    case 1253: return 161;  // Greek
    case 1254: return 162;  // Turkish
    case 1255: return 177;  // Hebrew
    case 1256: return 178;  // Arabic
    case 1257: return 186;  // Baltic
    case 1258: return 163;  // Vietnamese
    default: return 0;
  }
}

// ---------------------------------------------------------------------------

TPdfDocument::TPdfDocument(bool AUseOutlines, int ACodePage, TPdfALevel APdfA,
                           std::unique_ptr<TPdfEncryption> AEncryption)
    : fEncryption(std::move(AEncryption)) {
  // The members are set up in dependency order, because NewDoc at the end already uses the canvas,
  // the PDF/A level and the encryption. With both a PDF/A level and an encryption given, that call
  // throws and no document comes into being.
  fPdfA = APdfA;
  // Code page 0 stands for the system's own.
  const int codePage = ACodePage ? ACodePage : SystemAnsiCodePage();
  fCharSet = CharSetOfCodePage(codePage);
  fEngine = std::make_unique<TPdfCodePageConverter>(codePage);
  SetDefaultPaperSize(TPdfPaperSize::psA4);
  // The display lists are drawn at this resolution; there is no device.
  fScreenLogPixels = 96;
  fCanvas = std::make_unique<TPdfCanvas>(this);
  fTrueTypeFonts = InstalledTrueTypeFamilies();
  fCompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  fUseOutlines = AUseOutlines;
  fUseFontFallBack = true;
  // The fallback family is sought from the most specific choice to the vaguest: two known names,
  // then the first family with "Unicode" in its name, then whatever fontconfig calls sans-serif.
  // If all fail the index stays -1, which means no fallback font.
  fFontFallBackIndex = TrueTypeFamilyIndex(QStringLiteral("Arial Unicode MS"));
  if (fFontFallBackIndex < 0) fFontFallBackIndex = TrueTypeFamilyIndex(QStringLiteral("Lucida Sans Unicode"));
  for (int i = 0; fFontFallBackIndex < 0 && i < fTrueTypeFonts.size(); ++i)
    if (fTrueTypeFonts[i].contains(QLatin1String("Unicode"))) fFontFallBackIndex = i;
  if (fFontFallBackIndex < 0) {
    const QString sans = FontConfigBestTrueTypeFamily(QStringLiteral("sans-serif"));
    if (!sans.isEmpty()) fFontFallBackIndex = TrueTypeFamilyIndex(sans);
  }
  NewDoc();
}

TPdfDocument::~TPdfDocument() {
  // The writer goes first, since it works on this document's objects. The canvas lets go of its
  // page before the objects are discarded, so it never holds a pointer to a freed page.
  fSaveToStreamWriter.reset();
  fCanvas->SetPage(nullptr);
  DiscardObjects();
  fCanvas.reset();
  fEncryption.reset();
}

void TPdfDocument::DiscardObjects() {
  // The XObject list holds plain pointers to objects registered in fXRef, so it is emptied before
  // they go. fXRef is reset after the wrappers and the trailer that refer to its objects, and the
  // remaining raw pointers are cleared because what they pointed to is gone.
  fXObjectList.clear();
  fXObjectNames.clear();
  while (!fFontList.empty()) fFontList.pop_back();
  while (!fOutlineEntries.empty()) fOutlineEntries.pop_back();
  while (!fDestinations.empty()) fDestinations.pop_back();
  fOutlineRoot = nullptr;
  fRoot.reset();
  fInfo.reset();
  fTrailer.reset();
  fXRef.reset();
  fEncryptionObject = nullptr;
  fCurrentPages = nullptr;
  fOutputIntents = nullptr;
  fMetaData = nullptr;
  fStructTree = nullptr;
}

int TPdfDocument::CodePage() const { return fEngine->CodePage(); }

// Takes UTF-8 and returns bytes in the document's code page, the form that literal strings use.
QByteArray TPdfDocument::ToPdfString(const QByteArray& aUtf8) const {
  return fEngine->FromUnicode(QString::fromUtf8(aUtf8));
}

void TPdfDocument::RaiseFileFormat(TPdfFileFormat aAtLeast) {
  if (fFileFormat < aAtLeast) fFileFormat = aAtLeast;
}

// Switches between 1.4 and 1.5 only. A document already at 1.6 or above keeps its version,
// whatever V is.
void TPdfDocument::SetGeneratePdf15File(bool V) {
  if (fFileFormat < TPdfFileFormat::pdf16) fFileFormat = V ? TPdfFileFormat::pdf15 : TPdfFileFormat::pdf14;
}

// Setting one side by hand drops the named paper size, because the pair need no longer match an
// entry of the table. The size applies to the document's defaults.
void TPdfDocument::SetDefaultPageWidth(unsigned V) {
  fDefaultPageWidth = V;
  fDefaultPaperSize = TPdfPaperSize::psUserDefined;
}

void TPdfDocument::SetDefaultPageHeight(unsigned V) {
  fDefaultPageHeight = V;
  fDefaultPaperSize = TPdfPaperSize::psUserDefined;
}

void TPdfDocument::SetDefaultPageLandscape(bool V) {
  // Swapping only on a change makes repeated calls harmless: 595 x 842 becomes 842 x 595 once and
  // then stays.
  if (V != DefaultPageLandscape()) std::swap(fDefaultPageWidth, fDefaultPageHeight);
}

void TPdfDocument::SetDefaultPaperSize(TPdfPaperSize V) {
  // psUserDefined has no table entry and must not be used as an index. It leaves width and height
  // as they are.
  if (V != TPdfPaperSize::psUserDefined) {
    fDefaultPageWidth = kPaperSizes[int(V)].width;
    fDefaultPageHeight = kPaperSizes[int(V)].height;
  }
  fDefaultPaperSize = V;
}

// The setting shapes the catalog, so it takes effect by starting over with NewDoc. Pages, fonts
// and images made so far are lost, so it has to be set before any content is added.
void TPdfDocument::SetUseOptionalContent(bool V) {
  if (IsStreaming()) throw EPdfInvalidOperation(QStringLiteral("NewDoc"));
  fUseOptionalContent = V;
  NewDoc();
}

void TPdfDocument::SetPdfA(TPdfALevel V) {
  if (IsStreaming()) throw EPdfInvalidOperation(QStringLiteral("NewDoc"));
  // Checked before fPdfA changes, so a refused call leaves both the level and the current document
  // untouched.
  if (V != TPdfALevel::pdfaNone && fEncryption)
    throw EPdfInvalidOperation(QStringLiteral("PDF/A not allowed when encryption is enabled"));
  fPdfA = V;
  NewDoc();
}

// Empty when there is no fallback font. AddTrueTypeFont uses this name to find the fallback again
// after the list is re-sorted.
QString TPdfDocument::FontFallBackName() const {
  return fFontFallBackIndex >= 0 && fFontFallBackIndex < fTrueTypeFonts.size() ? fTrueTypeFonts[fFontFallBackIndex]
                                                                               : QString();
}

// An unknown or empty name gives index -1 and so turns the fallback font off.
void TPdfDocument::SetFontFallBackName(const QString& V) { fFontFallBackIndex = TrueTypeFamilyIndex(V); }

// There is a root only if the document was created with outlines. Without one this throws instead
// of returning null.
TPdfOutlineRoot* TPdfDocument::OutlineRoot() const {
  if (!fOutlineRoot) throw EPdfInvalidOperation(QStringLiteral("TPdfDocument.Document is null"));
  return fOutlineRoot;
}

// ---------------------------------------------------------------------------

void TPdfDocument::NewDoc() {
  // The writer of an open stream would go on with objects of another file.
  if (IsStreaming()) throw EPdfInvalidOperation(QStringLiteral("NewDoc"));
  // Tested before anything is cleared, so a refused call keeps the existing document whole.
  if (fPdfA != TPdfALevel::pdfaNone && fEncryption)
    throw EPdfInvalidOperation(QStringLiteral("PDF/A not allowed when encryption is enabled"));
  fLastOutline = nullptr;
  fRawPages.clear();
  fNames.Clear();
  fNamed.clear();
  // The canvas must forget its page first, because DiscardObjects frees the objects behind it.
  fCanvas->SetPage(nullptr);
  DiscardObjects();

  fXRef = std::make_unique<TPdfXref>();
  fTrailer = std::make_unique<TPdfTrailer>(fXRef.get());
  fDeferredObjects.clear();
  // Number 0 is the head of the free list in a PDF cross-reference table, so the scan for objects
  // to write starts at 1.
  fScanFrom = 1;
  fFinishedPages = 0;
  fLinks.clear();
  fFreeLink = -1;
  fLinksHeld = 0;
  fLinkBorders.clear();

  // The catalog is registered before anything refers to it, so that the trailer's Root entry can
  // be written as a reference to its number.
  auto* catalog = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(catalog);
  catalog->AddItem("Type", "Catalog");
  fTrailer->Attributes()->AddItem("Root", catalog);
  fRoot = std::make_unique<TPdfCatalog>(this);
  fRoot->SetData(catalog);
  fRoot->SetPageLayout(TPdfPageLayout::plSinglePage);

  if (fUseOutlines) {
    auto root = std::make_unique<TPdfOutlineRoot>(this);
    // The root is the first outline entry. fOutlineEntries owns it and fOutlineRoot is only a
    // shortcut, valid until DiscardObjects.
    fOutlineRoot = root.get();
    catalog->AddItem("Outlines", root->Data());
    fOutlineEntries.push_back(std::move(root));
  }

  CreateInfo();
  // A null parent makes this the top of the page tree. AddPage hangs its pages here.
  fCurrentPages = CreatePages(nullptr);

  if (fUseOptionalContent) {
    // Optional content groups exist from PDF 1.5 on, so the version is raised before their catalog
    // entries are made.
    RaiseFileFormat(TPdfFileFormat::pdf15);
    auto* ocProperties = new TPdfDictionary(fXRef.get());
    auto* d = new TPdfDictionary(fXRef.get());
    d->AddItem("BaseState", "ON");
    d->AddItem("OFF", new TPdfArray(fXRef.get()));
    d->AddItem("Order", new TPdfArray(fXRef.get()));
    d->AddItem("ListMode", "AllPages");
    d->AddItem("RBGroups", new TPdfArray(fXRef.get()));
    ocProperties->AddItem("D", d);
    ocProperties->AddItem("OCGs", new TPdfArray(fXRef.get()));
    catalog->AddItem("OCProperties", ocProperties);
  }

  if (fPdfA != TPdfALevel::pdfaNone) CreatePdfAScaffolding();

  if (fPdfA != TPdfALevel::pdfaNone || fEncryption) {
    // Sixteen random bytes become 32 hexadecimal digits. The same value stands for both halves of
    // the ID, the permanent one and the one for this revision, as is usual for a newly made file.
    fFileID.resize(16);
    for (char& c : fFileID) c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hex = fFileID.toHex().toUpper();
    fTrailer->Attributes()->AddItem("ID", new TPdfRawText("[<" + hex + "> <" + hex + ">]"));
  } else {
    fFileID.clear();
  }
  // Comes last because the encryption may need the finished document, above all the file ID, which
  // PDF's standard key derivation can take in.
  if (fEncryption) fEncryption->AttachDocument(this);
}

// The dictionary belongs to fXRef, and fInfo only wraps it for typed access. The creation date is
// thus the moment of NewDoc, not of the save.
void TPdfDocument::CreateInfo() {
  auto* info = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(info);
  info->AddItemTextString("Producer", PdfProducerBanner());
  fTrailer->Attributes()->AddItem("Info", info);
  fInfo = std::make_unique<TPdfInfo>();
  fInfo->SetData(info);
  fInfo->SetCreationDate(QDateTime::currentDateTime());
}

void TPdfDocument::CreatePdfAScaffolding() {
  // Part 3 is written as PDF 1.7, the other levels as at least 1.4. A higher version asked for
  // earlier, such as 1.5 for optional content, is kept.
  RaiseFileFormat(fPdfA == TPdfALevel::pdfa3A || fPdfA == TPdfALevel::pdfa3B ? TPdfFileFormat::pdf17
                                                                               : TPdfFileFormat::pdf14);
  fUseFontFallBack = true;
  TPdfDictionary* catalog = fRoot->Data();

  // The output intent says which colour space the device colours of the document are meant in. N
  // is the number of components of the embedded profile, 3 for RGB.
  auto* profile = new TPdfStream(this);
  profile->Attributes()->AddItem("N", 3);
  profile->Writer().Add(PdfSrgbIccProfile());
  auto* intent = new TPdfDictionary(fXRef.get());
  intent->AddItem("Type", "OutputIntent");
  intent->AddItem("S", "GTS_PDFA1");
  intent->AddItemText("OutputConditionIdentifier", "sRGB");
  intent->AddItemText("Info", "sRGB");
  intent->AddItemText("RegistryName", "http://www.color.org");
  intent->AddItem("DestOutputProfile", profile);
  fOutputIntents = new TPdfArray(fXRef.get());
  fOutputIntents->AddItem(intent);
  catalog->AddItem("OutputIntents", fOutputIntents);

  catalog->AddItem("MarkInfo", new TPdfRawText("<</Marked true>>"));

  fMetaData = new TPdfStream(this);
  fMetaData->Attributes()->AddItem("Subtype", "XML");
  fMetaData->Attributes()->AddItem("Type", "Metadata");
  // Metadata stays readable by tools that do not inflate.
  fMetaData->SetFilter(QByteArray());
  // Filled when the save begins, with the Info entries of that moment.
  fMetaData->SetSaveAtTheEnd(true);
  catalog->AddItem("Metadata", fMetaData);

  fStructTree = new TPdfDictionary(fXRef.get());
  catalog->AddItem("StructTreeRoot", fStructTree);
}

namespace {

// Null when the entry is missing or is not a plain reference list, so both callers test it.
TPdfReferences* KidsOf(TPdfDictionary* aPages) { return dynamic_cast<TPdfReferences*>(aPages->ValueByName("Kids")); }

}  // namespace

TPdfDictionary* TPdfDocument::CreatePages(TPdfDictionary* aParent) {
  auto* pages = new TPdfDictionary(fXRef.get());
  fXRef->AddObject(pages);
  // Kids and Count grow with each page added, so a flush must hold this node back until the end of
  // the save.
  pages->SetSaveAtTheEnd(true);
  pages->AddItem("Type", "Pages");
  pages->AddItem("Kids", new TPdfReferences);
  pages->AddItem("Count", 0);
  if (aParent && aParent->TypeOf() == "Pages") {
    TPdfReferences* kids = KidsOf(aParent);
    if (!kids) {
      kids = new TPdfReferences;
      aParent->AddItem("Kids", kids);
    }
    // The number exists only because the node was registered with fXRef above. Kids stores bare
    // numbers, not objects.
    kids->Add(pages->ObjectNumber());
    pages->AddItem("Parent", aParent);
    aParent->AddItem("Count", kids->ItemCount());
  } else {
    fRoot->SetPages(pages);
  }
  return pages;
}

TPdfPage* TPdfDocument::CreatePageObject() { return new TPdfPage(this); }

// Makes an empty page, hangs it into the current Pages node and makes it the canvas's page. It
// must be registered before its number is read for Kids.
TPdfPage* TPdfDocument::AddPage() {
  if (!fCurrentPages) throw EPdfInvalidOperation(QStringLiteral("AddPage"));
  TPdfPage* page = CreatePageObject();
  fXRef->AddObject(page);
  fRawPages.push_back(page);
  TPdfReferences* kids = KidsOf(fCurrentPages);
  if (!kids) throw EPdfInvalidOperation(QStringLiteral("AddPage"));
  kids->Add(page->ObjectNumber());
  // The existing number is changed in place, and an entry is made only if there is none. The count
  // is taken from Kids, so the two agree.
  if (TPdfNumber* count = fCurrentPages->PdfNumberByName("Count"))
    count->SetValue(kids->ItemCount());
  else
    fCurrentPages->AddItem("Count", kids->ItemCount());
  page->AddItem("Type", "Page");
  page->AddItem("Parent", fCurrentPages);
  auto* resources = new TPdfDictionary(fXRef.get());
  resources->AddItem("Font", new TPdfDictionary(fXRef.get()));
  resources->AddItem("XObject", new TPdfDictionary(fXRef.get()));
  resources->AddItem("ProcSet", TPdfArray::CreateNames(fXRef.get(), {"PDF", "Text", "ImageC"}));
  page->AddItem("Resources", resources);
  // The page starts with an empty content stream. FinishPages looks it up under this key to
  // release it after writing.
  page->AddItem("Contents", new TPdfStream(this));
  fCanvas->SetPage(page);
  return page;
}

// ---------------------------------------------------------------------------
// Direct streaming

void TPdfDocument::SaveToStreamDirectBegin(QIODevice* AStream, const QDateTime& ForceModDate) {
  if (fSaveToStreamWriter) throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectBegin called twice"));
  if (!AStream) throw EPdfInvalidValue(QStringLiteral("SaveToStreamDirectBegin: no stream"));
  // Set before the XMP packet is made below, so that the Info dictionary and the metadata carry
  // the same modification date.
  fInfo->SetModDate(ForceModDate.isValid() ? ForceModDate : QDateTime::currentDateTime());
  fRoot->SaveOpenAction();
  if (fMetaData) {
    fMetaData->Writer().Add(XmpPacket());
  }
  fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, AStream);
  TPdfWrite& W = *fSaveToStreamWriter;
  // The enum counts from PDF 1.3, so pdf13 prints as 3 and pdf14 as 4. The header is written here
  // and takes the version as it stands at this moment.
  W.Add("%PDF-1.").Add(int64_t(int(fFileFormat) + 3)).Add('\n');
  // A comment of bytes above 127 tells transfer programs that the file is binary, as the PDF
  // specification advises.
  if (fFileFormat != TPdfFileFormat::pdf13) W.Add("%\xED\xEE\xEF\xF0\n");
}

void TPdfDocument::WritePendingObjects(bool aAll) {
  TPdfWrite& W = *fSaveToStreamWriter;
  // The cross-reference stream is skipped by the writing below. It has to record the offsets of
  // the others, so the trailer writes it last.
  TPdfStream* crossReference = fTrailer->CrossReference();
  // Returns false only for an object held back for the end. Empty, already written and just
  // written numbers all count as done.
  auto write = [&](int i) {
    TPdfObject* obj = fXRef->GetObject(i);
    if (!obj || fXRef->IsWritten(i) || obj == crossReference) return true;
    if (!aAll && obj->SaveAtTheEnd()) return false;
    // The offset is taken before the object is written, since the cross-reference must point at
    // its first byte.
    fXRef->SetByteOffset(i, W.Position());
    obj->WriteValueTo(W);
    return true;
  };
  if (aAll) {
    // The bound is read anew in each round, so objects registered while others are being written
    // are reached too. Objects marked for the end are written here as well.
    for (int i = 1; i < fXRef->ItemCount(); ++i) write(i);
    return;
  }
  // In number order: first the objects an earlier flush kept back (their
  // mark may have been cleared since), then those registered after it,
  // including the ones registered while others are written.
  std::vector<int> kept;
  for (int i : fDeferredObjects)
    if (!write(i)) kept.push_back(i);
  // fScanFrom persists between flushes, so each flush looks at new numbers only and not at the
  // whole table. Example: with objects 1 to 40 scanned and 3 held back, the next flush tries 3 and
  // then goes on from 41.
  for (; fScanFrom < fXRef->ItemCount(); ++fScanFrom)
    if (!write(fScanFrom)) kept.push_back(fScanFrom);
  fDeferredObjects.swap(kept);
}

// Needs an open direct save and a current page. The current page stays held back unless the caller
// asks for it, in which case nothing more should be added to it.
void TPdfDocument::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  if (!fSaveToStreamWriter || !fCanvas->PageOrNull())
    throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectPageFlush"));
  if (FlushCurrentPageNow) fCanvas->PageOrNull()->ForceSaveNow();
  FinishPages();
  fSaveToStreamWriter->Save();
}

void TPdfDocument::FinishPages() {
  // Annotations and resources only ever go to the current page, so the
  // pages before it are final: they, their final annotations and their
  // contents are written now and their memory released, which keeps a long
  // document's memory flat. The current page is the canvas's (a document drawing its pages at the save
  // goes through them in order), else the last one.
  size_t current = fRawPages.size() - 1;
  // Starts at the first unfinished page, because the entries before it may already be null.
  for (size_t i = fFinishedPages; i < fRawPages.size(); ++i)
    if (fRawPages[i] == fCanvas->PageOrNull()) current = i;
  std::vector<TPdfDictionary*> finals;
  for (size_t i = fFinishedPages; i < current; ++i) {
    TPdfPage* page = fRawPages[i];
    // Clears the hold on the page so that the WritePendingObjects call below writes it. The same
    // is done for its annotations and their actions, which are gathered in finals for release.
    page->ForceSaveNow();
    finals.push_back(page);
    if (const TPdfArray* annots = page->PdfArrayByName("Annots"))
      for (int a = 0; a < annots->ItemCount(); ++a) {
        // A link to a bookmark is no object here (written on its own).
        auto* annot = dynamic_cast<TPdfDictionary*>(annots->Items(a));
        if (!annot) continue;
        annot->ForceSaveNow();
        finals.push_back(annot);
        if (TPdfDictionary* action = annot->PdfDictionaryByName("A")) {
          action->ForceSaveNow();
          finals.push_back(action);
        }
      }
  }
  WritePendingObjects(false);
  for (size_t i = fFinishedPages; i < current; ++i)
    if (auto* contents = dynamic_cast<TPdfStream*>(fRawPages[i]->ValueByName("Contents")))
      if (fXRef->IsWritten(contents->ObjectNumber())) fXRef->ReleaseValue(contents->ObjectNumber());
  // What is written goes: nothing looks the finished pages, their links and
  // actions up again (a destination keeps the page's number and size), so
  // a long document holds no shell per page or per link.
  for (size_t i = fFinishedPages; i < current; ++i)
    if (fXRef->IsWritten(fRawPages[i]->ObjectNumber())) fRawPages[i] = nullptr;
  // The numbers are read out before the first release, so no pointer in finals is used once
  // objects begin to be freed.
  std::vector<int> numbers;
  numbers.reserve(finals.size());
  for (TPdfDictionary* d : finals) numbers.push_back(d->ObjectNumber());
  for (int n : numbers)
    if (fXRef->IsWritten(n)) fXRef->ReleaseValue(n);
  // With max the mark never moves backwards, even when the canvas returns to an earlier page.
  fFinishedPages = std::max(fFinishedPages, current);
}

void TPdfDocument::SaveOutlines() {
  if (!fOutlineRoot) return;
  // Without object streams to pack them into, each entry is written as soon
  // as its elements are made and let go of: the outline of a document of
  // thousands of topics never exists whole as PDF objects.
  const bool writeNow = fSaveToStreamWriter && fFileFormat <= TPdfFileFormat::pdf14;
  for (const auto& entry : fOutlineEntries) {
    entry->Save();
    if (!writeNow) continue;
    TPdfDictionary* d = entry->Data();
    const int number = d->ObjectNumber();
    // An entry already in the file must not be written again, as its recorded offset would then
    // change.
    if (fXRef->IsWritten(number)) continue;
    // Offset first, then the bytes, then the wrapper lets go of the dictionary, and only then does
    // fXRef free it. Another order would record a wrong position or leave the entry pointing at
    // freed memory.
    fXRef->SetByteOffset(number, fSaveToStreamWriter->Position());
    d->WriteValueTo(*fSaveToStreamWriter);
    entry->ReleaseData();
    fXRef->ReleaseValue(number);
    // Written: the title is needed no more (the fonts, written next, may
    // need much room of their own).
    entry->SetTitle(QString());
  }
}

void TPdfDocument::SaveToStreamDirectEnd() {
  if (!fSaveToStreamWriter) throw EPdfInvalidOperation(QStringLiteral("SaveToStreamDirectEnd"));
  // The writer is released however this ends.
  struct Release {
    std::unique_ptr<TPdfWrite>& w;
    ~Release() { w.reset(); }
  } release{fSaveToStreamWriter};
  TPdfWrite& W = *fSaveToStreamWriter;
  // A destination needs a page, and direct streaming begins before the
  // first one: the catalog, written last, takes the open action now.
  fRoot->SaveOpenAction();
  // Links, outlines and fonts can still create or fill objects, so they are completed before the
  // final pass writes what is left.
  WriteLinks();
  SaveOutlines();
  PrepareFontsForSave();
  // Above PDF 1.4 the trailer becomes a cross-reference stream. This precedes the final pass so
  // that the pass knows which object to leave out.
  if (fFileFormat > TPdfFileFormat::pdf14) fTrailer->ToCrossReference(this);
  WritePendingObjects(true);
  // Nothing but the cross-reference follows, so the current position is its address. In the
  // classic form this is where the table begins; in the stream form it is also the offset of the
  // stream object itself.
  fTrailer->SetXrefAddress(W.Position());
  if (TPdfStream* xs = fTrailer->CrossReference()) fXRef->SetByteOffset(xs->ObjectNumber(), W.Position());
  if (fFileFormat <= TPdfFileFormat::pdf14) fXRef->SaveTo(W);
  // Size is the highest object number plus one, which ItemCount gives because it includes number
  // 0. It is set this late since objects may be added up to the final pass.
  fTrailer->Attributes()->PdfNumberByName("Size")->SetValue(fXRef->ItemCount());
  fTrailer->SaveTo(W);
  W.Save();
}

void TPdfDocument::SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate) {
  // Checked before the writer is made, so a document without a current page fails without a byte
  // written.
  if (!fCanvas->PageOrNull()) throw EPdfInvalidOperation(QStringLiteral("GetPage"));
  SaveToStreamDirectBegin(AStream, ForceModDate);
  SaveToStreamDirectEnd();
}

bool TPdfDocument::SaveToFile(const QString& aFileName) {
  try {
    // QSaveFile writes to a temporary file and replaces the target only on commit. If the save
    // throws, the file that was there before stays as it was.
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    SaveToStream(&file);
    return file.commit();
  } catch (...) {
    fSaveToStreamWriter.reset();
    return false;
  }
}

// ---------------------------------------------------------------------------
// PDF/A

namespace {

QByteArray XmlEscaped(const QString& aText) { return aText.toHtmlEscaped().toUtf8(); }

// Uses the PDF writer's own date formatting through a memory buffer. Save must come before the
// data is read, since the writer may still hold bytes back. An invalid date becomes the current
// time.
QByteArray IsoDate(const QDateTime& aDate) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TPdfWrite w(nullptr, &buf);
  w.AddIso8601(aDate.isValid() ? aDate : QDateTime::currentDateTime());
  w.Save();
  return buf.data();
}

// Wraps a value in the RDF container that the property calls for: Alt for language alternatives
// such as the title, Seq for an ordered list such as the authors. The value is escaped here;
// element and container names are inserted as they are.
QByteArray LangAlt(const char* aElement, const char* aContainer, const QString& aValue) {
  return QByteArray("<") + aElement + "><rdf:" + aContainer + "><rdf:li xml:lang=\"x-default\">" +
         XmlEscaped(aValue) + "</rdf:li></rdf:" + aContainer + "></" + aElement + ">";
}

}  // namespace

QByteArray TPdfDocument::XmpPacket() const {
  const bool levelA = fPdfA == TPdfALevel::pdfa1A || fPdfA == TPdfALevel::pdfa2A || fPdfA == TPdfALevel::pdfa3A;
  // The comparisons rely on the enum running through the parts in order. pdfa2B fails the first
  // test and passes the second, giving part 2, and conformance B because it is not among the A
  // levels.
  const char part = fPdfA <= TPdfALevel::pdfa1B ? '1' : fPdfA <= TPdfALevel::pdfa2B ? '2' : '3';
  const QByteArray producer = XmlEscaped(PdfProducerBanner());
  QByteArray x;
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"" + producer + "\">";
  x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  x += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">";
  x += "<xmp:CreateDate>" + IsoDate(fInfo->CreationDate()) + "</xmp:CreateDate>";
  x += "<xmp:ModifyDate>" + IsoDate(fInfo->ModDate()) + "</xmp:ModifyDate>";
  x += "<xmp:CreatorTool>" + XmlEscaped(fInfo->Creator()) + "</xmp:CreatorTool>";
  x += "</rdf:Description>";
  x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  x += LangAlt("dc:title", "Alt", fInfo->Title());
  x += LangAlt("dc:creator", "Seq", fInfo->Author());
  x += LangAlt("dc:description", "Alt", fInfo->Subject());
  x += "</rdf:Description>";
  // Inserted as raw XML between two Description elements, unlike the other texts, which are
  // escaped. It must therefore be well-formed at this level.
  x += fInfo->CustomMetadata();
  x += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">";
  x += "<pdf:Keywords>" + XmlEscaped(fInfo->Keywords()) + "</pdf:Keywords>";
  x += "<pdf:Producer>" + producer + "</pdf:Producer>";
  x += "</rdf:Description>";
  x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">";
  x += QByteArray("<pdfaid:part>") + part + "</pdfaid:part>";
  x += QByteArray("<pdfaid:conformance>") + (levelA ? 'A' : 'B') + "</pdfaid:conformance>";
  x += "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return x;
}

namespace {

// ICC profiles store numbers with the highest byte first, whatever the machine. The shifts run 24,
// 16, 8, 0, so 0x01020304 gives 01 02 03 04.
void Be32(QByteArray& a, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) a += char((v >> s) & 0xFF);
}
void Be16(QByteArray& a, uint16_t v) {
  a += char(v >> 8);
  a += char(v & 0xFF);
}
// Signed fixed point with 16 fraction bits: 1.0 becomes 0x00010000, and 0.9642 becomes 63190, or
// 0x0000F6D6. The step through int32_t keeps negative values in two's complement.
void S15Fixed16(QByteArray& a, double v) { Be32(a, uint32_t(int32_t(std::lround(v * 65536.0)))); }
// One complete XYZ tag of 20 bytes: the type signature, four reserved bytes and three numbers.
void Xyz(QByteArray& a, double x, double y, double z) {
  a += "XYZ ";
  Be32(a, 0);
  S15Fixed16(a, x);
  S15Fixed16(a, y);
  S15Fixed16(a, z);
}
// ICC wants tag data to start at multiples of four. The padding is not counted in a tag's recorded
// size.
void Pad4(QByteArray& a) {
  while (a.size() % 4) a += '\0';
}

}  // namespace

// An sRGB display profile in the ICC version 2 matrix/TRC form: the D50
// white point, the Bradford-adapted sRGB primaries and a sampled sRGB tone
// curve shared by the three channels.
QByteArray PdfSrgbIccProfile() {
  // Built on the first call and kept; later calls return the same bytes, shared by Qt until
  // someone changes a copy.
  static const QByteArray profile = [] {
    constexpr int kCurvePoints = 54;
    struct Tag {
      const char* sig;
      QByteArray data;
    };
    std::vector<Tag> tags;
    {
      // textDescriptionType: ASCII, no Unicode, no ScriptCode (67 bytes).
      QByteArray d = "desc";
      Be32(d, 0);
      const QByteArray name = "sRGB";
      // The count includes the closing zero, so 5 for "sRGB".
      Be32(d, uint32_t(name.size() + 1));
      d += name;
      d += '\0';
      Be32(d, 0);
      Be32(d, 0);
      Be16(d, 0);
      d += '\0';
      d += QByteArray(67, '\0');
      tags.push_back({"desc", d});
    }
    {
      QByteArray t = "text";
      Be32(t, 0);
      t += "Public Domain";
      t += '\0';
      tags.push_back({"cprt", t});
    }
    QByteArray w;
    Xyz(w, 0.9642, 1.0, 0.8249);
    tags.push_back({"wtpt", w});
    QByteArray r, g, b;
    Xyz(r, 0.4360747, 0.2225045, 0.0139322);
    Xyz(g, 0.3850649, 0.7168786, 0.0971045);
    Xyz(b, 0.1430804, 0.0606169, 0.7141733);
    tags.push_back({"rXYZ", r});
    tags.push_back({"gXYZ", g});
    tags.push_back({"bXYZ", b});
    QByteArray curve = "curv";
    Be32(curve, 0);
    Be32(curve, kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
      // Dividing by the count less one puts the last point exactly at 1.0, which is stored as
      // 65535.
      const double x = double(i) / (kCurvePoints - 1);
      // The sRGB curve is linear near black and a power function above. Point 2 has x = 2/53,
      // about 0.0377, takes the linear branch and is stored as 191; point 3 already takes the
      // power branch.
      const double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
      Be16(curve, uint16_t(std::lround(y * 65535.0)));
    }
    tags.push_back({"rTRC", curve});
    // Empty data marks a tag that shares the red curve. That curve must come before them in the
    // list, since its place is looked up when they are reached.
    const int sharedCurve = int(tags.size()) - 1;
    tags.push_back({"gTRC", {}});
    tags.push_back({"bTRC", {}});

    // Tag data after the header (128 bytes), the count and the table.
    QByteArray data;
    std::vector<std::pair<uint32_t, uint32_t>> places;
    // Offsets count from the start of the profile. Nine tags give 128 + 4 + 108 = 240, so the
    // first tag's data starts there.
    const uint32_t dataStart = 128 + 4 + 12 * uint32_t(tags.size());
    for (const Tag& t : tags) {
      if (t.data.isEmpty()) {
        places.push_back(places[size_t(sharedCurve)]);
        continue;
      }
      // The size is taken before padding: the description is recorded at offset 240 with 95 bytes,
      // and after one byte of padding the next tag starts at 336.
      places.emplace_back(dataStart + uint32_t(data.size()), uint32_t(t.data.size()));
      data += t.data;
      Pad4(data);
    }
    const uint32_t size = dataStart + uint32_t(data.size());
    QByteArray p;
    Be32(p, size);
    Be32(p, 0);            // preferred CMM
    Be32(p, 0x02100000);   // version 2.1
    p += "mntrRGB XYZ ";   // display class, RGB data, XYZ connection space
    // The six fields of the creation date, from year to seconds. Being constants, they give the
    // same profile bytes in every run.
    for (int v : {2024, 1, 1, 0, 0, 0}) Be16(p, uint16_t(v));
    p += "acsp";
    Be32(p, 0);  // platform
    Be32(p, 0);  // flags
    Be32(p, 0);  // manufacturer
    Be32(p, 0);  // model
    Be32(p, 0);  // attributes
    Be32(p, 0);
    Be32(p, 0);  // perceptual intent
    S15Fixed16(p, 0.9642);
    S15Fixed16(p, 1.0);
    S15Fixed16(p, 0.8249);
    Be32(p, 0);  // creator
    // Fills the header to its fixed 128 bytes. The offsets computed above hold only if the tag
    // count begins exactly here.
    p += QByteArray(128 - p.size(), '\0');
    Be32(p, uint32_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
      p += tags[i].sig;
      Be32(p, places[i].first);
      Be32(p, places[i].second);
    }
    p += data;
    return p;
  }();
  return profile;
}

// ---------------------------------------------------------------------------
// XObjects and images

int TPdfDocument::RegisterXObject(TPdfXObject* AObject, const QByteArray& AName) {
  if (!AObject) throw EPdfInvalidValue(QStringLiteral("RegisterXObject: no AObject"));
  if (AObject->Attributes()->TypeOf() != "XObject") throw EPdfInvalidValue(QStringLiteral("RegisterXObject: no XObject"));
  // An object that already has a name is not listed again. It is only given a number if it lacks
  // one, and -1 tells the caller that no new index was assigned.
  if (AObject->Attributes()->ValueByName("Name")) {
    if (AObject->ObjectType() != TPdfObjectType::otIndirectObject) fXRef->AddObject(AObject);
    return -1;
  }
  if (GetXObjectIndex(AName) >= 0)
    throw EPdfInvalidValue(QStringLiteral("RegisterXObject: dup name %s"), {TextArg(AName)});
  if (AObject->ObjectType() != TPdfObjectType::otIndirectObject) fXRef->AddObject(AObject);
  fXObjectList.push_back(AObject);
  // The map holds positions in fXObjectList, so the list must only grow at its end while the
  // document lives.
  fXObjectNames.insert(AName, int(fXObjectList.size()) - 1);
  AObject->Attributes()->AddItem("Name", AName);
  return int(fXObjectList.size()) - 1;
}

int TPdfDocument::AddXObject(const QByteArray& AName, TPdfXObject* AXObject) {
  if (GetXObjectIndex(AName) >= 0) throw EPdfInvalidValue(QStringLiteral("AddXObject: dup name %s"), {TextArg(AName)});
  // Everything is checked before the object is registered. When one of these checks throws, the
  // object still belongs to the caller.
  if (!AXObject || AXObject->Attributes()->TypeOf() != "XObject" || !AXObject->Attributes()->ValueByName("Subtype"))
    throw EPdfInvalidValue(QStringLiteral("AddXObject: invalid TPdfImage %s"), {TextArg(AName)});
  if (AXObject->ObjectType() == TPdfObjectType::otIndirectObject)
    throw EPdfInvalidValue(QStringLiteral("AddXObject: invalid TPdfImage %s"), {TextArg(AName)});
  fXRef->AddObject(AXObject);
  return RegisterXObject(AXObject, AName);
}

TPdfXObject* TPdfDocument::GetXObject(const QByteArray& AName) const {
  const int i = GetXObjectIndex(AName);
  return i >= 0 ? fXObjectList[size_t(i)] : nullptr;
}

// -1 for an unknown name. The callers use this both for lookup and to refuse duplicates.
int TPdfDocument::GetXObjectIndex(const QByteArray& AName) const { return fXObjectNames.value(AName, -1); }

QByteArray TPdfDocument::GetXObjectImageName(const TPdfImageHash& Hash, int Width, int Height) const {
  // An all-zero hash marks an image made without reuse, so it must never match another one.
  if (Hash == TPdfImageHash{}) return {};
  for (TPdfXObject* x : fXObjectList) {
    const auto* image = dynamic_cast<const TPdfImage*>(x);
    // The pixel size is compared as well as the hash, so images of different dimensions are never
    // taken for one another.
    if (image && image->Hash() == Hash && image->PixelWidth() == Width && image->PixelHeight() == Height)
      return image->Attributes()->PdfNameByName("Name") ? image->Attributes()->PdfNameByName("Name")->Value()
                                                        : QByteArray();
  }
  return {};
}

// Returns the name of the image's XObject, making one only if no equal image exists, and draws it
// if DrawAt is given. A null image gives an empty name and draws nothing.
QByteArray TPdfDocument::CreateOrGetImage(const QImage& B, const TPdfBox* DrawAt, const TPdfBox* ClipRc,
                                          const QColor& ATransparent) {
  if (B.isNull()) return {};
  TPdfImageHash hash{};
  QByteArray name;
  if (!fForceNoBitmapReuse) {
    hash = PdfImageReuseHash(B);
    // The same pixels with another mask are another image.
    if (ATransparent.isValid()) {
      // The colour goes into the hash with a marker above its 24 bits, so black as the transparent
      // colour feeds in 0x01000000.
      const uint32_t key = 0x01000000u | uint32_t(ATransparent.rgb() & 0xFFFFFF);
      hash[3] = Crc32c(hash[3], &key, sizeof key);
    }
    name = GetXObjectImageName(hash, B.width(), B.height());
  }
  if (name.isEmpty()) {
    // Numbered by the list's length, which only grows within a document. With two XObjects
    // registered, the next image is VyxImg2.
    name = "VyxImg" + QByteArray::number(qlonglong(fXObjectList.size()));
    TPdfImage* image = nullptr;
    if (fForceJPEGCompression != 0) {
      QByteArray jpeg;
      QBuffer buf(&jpeg);
      buf.open(QIODevice::WriteOnly);
      // Any setting other than 0 selects JPEG, and the quality is clamped, so 150 is saved as 100.
      if (!B.save(&buf, "JPEG", std::clamp(fForceJPEGCompression, 1, 100)))
        throw EPdfInvalidValue(QStringLiteral("TPdfImage"));
      image = TPdfImage::CreateJpegDirect(this, jpeg, true);
      image->SetHash(hash);
      try {
        RegisterXObject(image, name);
      } catch (...) {
        delete image;
        throw;
      }
    } else {
      std::unique_ptr<TPdfImage> made(new TPdfImage(this, B, true, ATransparent));
      made->SetHash(hash);
      // The smart pointer keeps the image until AddXObject has succeeded, so a refusal frees it.
      // After that fXRef holds it, and release prevents a second deletion.
      AddXObject(name, made.get());
      image = made.release();
    }
  }
  if (DrawAt) {
    if (ClipRc)
      fCanvas->DrawXObjectEx(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, ClipRc->Left, ClipRc->Top,
                             ClipRc->Width, ClipRc->Height, name);
    else
      fCanvas->DrawXObject(DrawAt->Left, DrawAt->Top, DrawAt->Width, DrawAt->Height, name);
  }
  return name;
}

// ---------------------------------------------------------------------------
// Font registry

void TPdfDocument::AddFontToDocument(TPdfFont* AFont) {
  // Takes ownership at once, so the font is freed if a later step throws. The resource name comes
  // from the list's length before insertion: F0, F1 and so on.
  std::unique_ptr<TPdfFont> owned(AFont);
  const QByteArray shortCut = "F" + QByteArray::number(qlonglong(fFontList.size()));
  AFont->SetShortCut(shortCut);
  AFont->Data()->AddItem("Name", shortCut);
  fFontList.push_back(std::move(owned));
}

TPdfFont* TPdfDocument::FindStandardFont(const QByteArray& AName) const {
  // Index 0 marks a font that is not TrueType, which keeps a TrueType font of the same name from
  // being returned.
  for (const auto& f : fFontList)
    if (f->TrueTypeFontsIndex() == 0 && f->Name() == AName) return f.get();
  return nullptr;
}

// Returns a position in fTrueTypeFonts, or -1. It tries the last name found, then a binary search,
// then the fontconfig aliases, so the costliest way comes last.
int TPdfDocument::TrueTypeFamilyIndex(const QString& AName) const {
  if (AName.isEmpty()) return -1;
  if (fTrueTypeFontLastIndex >= 0 && AName == fTrueTypeFontLastName) return fTrueTypeFontLastIndex;
  auto exact = [this](const QString& aName) {
    // Binary search works only while the list is sorted by CompareFamilyNames. AddTrueTypeFont
    // sorts with the same comparison for this reason.
    auto it = std::lower_bound(fTrueTypeFonts.begin(), fTrueTypeFonts.end(), aName,
                               [](const QString& a, const QString& b) { return CompareFamilyNames(a, b) < 0; });
    return it != fTrueTypeFonts.end() && CompareFamilyNames(*it, aName) == 0 ? int(it - fTrueTypeFonts.begin()) : -1;
  };
  int index = exact(AName);
  if (index < 0) {
    // A name that fontconfig binds to an installed family (Arial to
    // Liberation Sans) is that family.
    auto cached = fAliasIndexes.constFind(AName);
    if (cached != fAliasIndexes.constEnd()) {
      index = cached.value();
    } else {
      for (const QString& alias : FontConfigAliases(AName))
        if ((index = exact(alias)) >= 0) break;
      // A failure is stored as well, as -1, so fontconfig is asked only once for a name that has
      // no match.
      fAliasIndexes.insert(AName, index);
    }
  }
  if (index >= 0) {
    fTrueTypeFontLastName = AName;
    fTrueTypeFontLastIndex = index;
  }
  return index;
}

bool TPdfDocument::AddTrueTypeFont(const QString& TtfName) {
  if (TtfName.isEmpty()) return false;
  for (const QString& n : fTrueTypeFonts)
    if (CompareFamilyNames(n, TtfName) == 0) return false;
  // The fallback is remembered by name, because sorting may shift its index. If it is at 4 and the
  // new family sorts before it, it has to become 5.
  const QString fallback = FontFallBackName();
  fTrueTypeFonts.append(TtfName);
  std::sort(fTrueTypeFonts.begin(), fTrueTypeFonts.end(),
            [](const QString& a, const QString& b) { return CompareFamilyNames(a, b) < 0; });
  // Indexes move: forget what pointed into the old order.
  fTrueTypeFontLastName.clear();
  fTrueTypeFontLastIndex = -1;
  fAliasIndexes.clear();
  if (!fallback.isEmpty()) fFontFallBackIndex = TrueTypeFamilyIndex(fallback);
  return true;
}

// Makes a name of printable ASCII without spaces, plus a style suffix: "Times New Roman" in bold
// becomes "TimesNewRoman,Bold".
QByteArray TPdfDocument::NormalizeFontName(const QByteArray& AName, TPdfFontStyles AStyle) {
  QByteArray result;
  bool high = false;
  for (char c : AName) {
    const uint8_t b = uint8_t(c);
    if (b > 127) high = true;
    if (b >= 33 && b <= 126) result += c;
  }
  if (high) {
    // FNV-1a: any hash stable within a run keeps the names apart.
    uint32_t h = 2166136261u;
    // The hash runs over all bytes of the name, including those dropped above. Two names that
    // differ only in non-ASCII letters would otherwise come out the same.
    for (char c : AName) h = (h ^ uint8_t(c)) * 16777619u;
    result += QByteArray::number(h, 16).rightJustified(8, '0');
  }
  if (AStyle.testFlag(pfsBold) && AStyle.testFlag(pfsItalic))
    result += ",BoldItalic";
  else if (AStyle.testFlag(pfsItalic))
    result += ",Italic";
  else if (AStyle.testFlag(pfsBold))
    result += ",Bold";
  return result;
}

// ---------------------------------------------------------------------------
// Ownership of navigation objects

TPdfDestination* TPdfDocument::AdoptDestination(std::unique_ptr<TPdfDestination> ADest) {
  // The document owns the destination from here on. The returned pointer stays valid while the
  // list grows, since the list moves only the smart pointers, and ends with DiscardObjects.
  fDestinations.push_back(std::move(ADest));
  return fDestinations.back().get();
}

TPdfOutlineEntry* TPdfDocument::AdoptOutlineEntry(std::unique_ptr<TPdfOutlineEntry> AEntry) {
  // Entries are kept in the order they are adopted, which is also the order in which SaveOutlines
  // goes through them.
  fOutlineEntries.push_back(std::move(AEntry));
  return fOutlineEntries.back().get();
}
