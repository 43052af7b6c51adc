/*
 * Keeps the bookkeeping of a DOCX save: which part is being written, which relationships it has
 * and which media are already in the package. Writers set CurPart first, and pictures added
 * afterwards register in that part's catalog while their bytes go straight to the zip packer.
 * Image-list pictures take another path: they are stored once and remember the parts that use
 * them. Part names and header or footer slots come from one constant table. A refused media entry
 * ends in an exception, while a picture left out is reported as a warning.
 */
#include "RVDocXSavingData.h"

#include "RVSaveProgress.h"
#include "RVZip.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.Services.DebugLogging.h"

#include <QBuffer>

namespace {

struct TSlot {
  TRVDocXPart Part;
  const char* Name;
  const char* Type;
};
// The index is the slot number. Headers sit at even indices and footers at odd ones, which
// RVDocXSlotIsHeader relies on, so the order must stay.
constexpr TSlot kSlots[] = {
    {TRVDocXPart::rvdocxpHeader, "header", "default"},
    {TRVDocXPart::rvdocxpFooter, "footer", "default"},
    {TRVDocXPart::rvdocxpHeader1, "headerFirstPage", "first"},
    {TRVDocXPart::rvdocxpFooter1, "footerFirstPage", "first"},
    {TRVDocXPart::rvdocxpHeaderEven, "headerEvenPages", "even"},
    {TRVDocXPart::rvdocxpFooterEven, "footerEvenPages", "even"},
};

}  // namespace

// A slot outside 0 to 5 is clamped to the nearest end, here and in the next two functions: 9 reads
// entry 5.
TRVDocXPart RVDocXSlotPart(int aSlot) { return kSlots[qBound(0, aSlot, 5)].Part; }
const char* RVDocXSlotPartName(int aSlot) { return kSlots[qBound(0, aSlot, 5)].Name; }
const char* RVDocXSlotReferenceType(int aSlot) { return kSlots[qBound(0, aSlot, 5)].Type; }
bool RVDocXSlotIsHeader(int aSlot) { return aSlot % 2 == 0; }

// The main, numbering and note parts have fixed names; header and footer parts are looked up in
// kSlots, so rvdocxpHeader1 gives "headerFirstPage.xml". An unknown part gives an empty name.
QByteArray RVDocXPartFileName(TRVDocXPart aPart) {
  switch (aPart) {
    case TRVDocXPart::rvdocxpMain: return "document.xml";
    case TRVDocXPart::rvdocxpNumbering: return "numbering.xml";
    case TRVDocXPart::rvdocxpFootnotes: return "footnotes.xml";
    case TRVDocXPart::rvdocxpEndnotes: return "endnotes.xml";
    default: break;
  }
  for (const TSlot& s : kSlots)
    if (s.Part == aPart) return QByteArray(s.Name) + ".xml";
  return {};
}

// ---------------------------------------------------------------- catalogs

QStringList& TRVDocXRelationCatalog::Hyperlinks() {
  // Asking for the list creates it, and IsEmpty then turns false even if nothing is added. Code
  // that only wants to look should use HyperlinksIfAny or ImagesIfAny.
  if (!FHyperlinks) FHyperlinks = std::make_unique<QStringList>();
  return *FHyperlinks;
}

QStringList& TRVDocXRelationCatalog::Images() {
  if (!FImages) FImages = std::make_unique<QStringList>();
  return *FImages;
}

// ------------------------------------------------------------- image lists

const char* RVDocXImageListPicExt(TRVDocXImageListPicType aType) {
  switch (aType) {
    case TRVDocXImageListPicType::rvdxilptBitmap: return "bmp";
    case TRVDocXImageListPicType::rvdxilptIcon: return "ico";
    case TRVDocXImageListPicType::rvdxilptPng: return "png";
  }
  return "png";
}

// Starts with one empty part set per image; a negative count is taken as 0.
TRVDocXImageListItem::TRVDocXImageListItem(const TRVImageList* aImageList, TRVDocXImageListPicType aPicsType,
                                           int aCount)
    : ImageList(aImageList), PicsType(aPicsType), SavedIndices(size_t(qMax(0, aCount))) {}

void TRVDocXImageListItem::IncludePart(int aIndex, TRVDocXPart aPart) {
  if (aIndex >= 0 && aIndex < int(SavedIndices.size())) SavedIndices[size_t(aIndex)].Include(aPart);
}

// ------------------------------------------------------------- saving data

TRVDocXSavingData::TRVDocXSavingData(TRVZipPacker& aZip) : FZip(aZip) {}
// Defined here because the header only declares TRVSaveProgress, and unique_ptr needs the complete
// type to delete it.
TRVDocXSavingData::~TRVDocXSavingData() = default;

TRVDocXRelationCatalog& TRVDocXSavingData::Catalogs(TRVDocXPart aPart) {
  // An ordinal outside the array is clamped, so the reference returned is valid in any case.
  auto& c = FCatalogs[qBound(0, int(aPart), RVDocXPartCount - 1)];
  if (!c) c = std::make_unique<TRVDocXRelationCatalog>();
  return *c;
}

const TRVDocXRelationCatalog* TRVDocXSavingData::FindCatalog(TRVDocXPart aPart) const {
  const int i = int(aPart);
  // Unlike Catalogs, this neither creates nor clamps: an unused or unknown part gives nullptr.
  return i >= 0 && i < RVDocXPartCount ? FCatalogs[i].get() : nullptr;
}

void TRVDocXSavingData::AddGraphic(const QByteArray& aData, const QString& aFileName) {
  if (!FZip.Add("word/media/" + aFileName.toUtf8(), aData))
    throw ERichTextError(QStringLiteral("Error while saving image to DocX"));
}

QByteArray TRVDocXSavingData::AddPicture(const QByteArray& aData, const QString& aExt, QString* aFileName) {
  // The media number runs over the whole save, while the id counts within one part. The third
  // picture of the save, if it is the first in the header, becomes "img3.png" with the id "prId1".
  const QString name = QStringLiteral("img%1.%2").arg(++ImageIndex).arg(aExt);
  QStringList& images = CurCatalog().Images();
  images.append(name);
  AddGraphic(aData, name);
  if (aFileName) *aFileName = name;
  return RVDocXPictureRelId(int(images.size()));
}

void TRVDocXSavingData::AddImageListImage(const TRVImageList* aImageList, int aImageIndex, int aWidth, int aHeight,
                                          QString& aFileName, QByteArray& aRelId) {
  Q_UNUSED(aWidth);
  Q_UNUSED(aHeight);
  // Cleared first, so that the early return below leaves both results empty.
  aFileName.clear();
  aRelId.clear();
  if (!aImageList || aImageIndex < 0 || aImageIndex >= aImageList->Count()) return;
  // Every image of the list becomes PNG here (Qt always writes PNG), so the
  // icon and bitmap forms are never needed.
  const TRVDocXImageListPicType type = TRVDocXImageListPicType::rvdxilptPng;
  // The position in FImageLists becomes part of file names and ids, so entries must not be removed
  // or reordered during a save.
  int l = 0;
  TRVDocXImageListItem* entry = nullptr;
  for (; l < int(FImageLists.size()); ++l)
    if (FImageLists[size_t(l)]->ImageList == aImageList && FImageLists[size_t(l)]->PicsType == type) {
      entry = FImageLists[size_t(l)].get();
      break;
    }
  if (!entry) {
    FImageLists.push_back(std::make_unique<TRVDocXImageListItem>(aImageList, type, aImageList->Count()));
    entry = FImageLists.back().get();
    l = int(FImageLists.size()) - 1;
  }
  // The image list may have grown since its entry was made.
  if (aImageIndex >= int(entry->SavedIndices.size())) entry->SavedIndices.resize(size_t(aImageIndex) + 1);
  // Must be read before IncludePart, which makes the set non-empty; the other way round, the image
  // would never be stored.
  const bool stored = !entry->SavedIndices[size_t(aImageIndex)].IsEmpty();
  entry->IncludePart(aImageIndex, CurPart);
  aFileName = QStringLiteral("bullet%1_%2.%3").arg(l).arg(aImageIndex).arg(QLatin1String(RVDocXImageListPicExt(type)));
  // Later uses, from this part or another, share the stored file and only add their part to the
  // set.
  if (!stored) {
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    const QImage image = aImageList->Image(aImageIndex);
    if (image.isNull() || !image.save(&buf, "PNG"))
      throw ERichTextError(QStringLiteral("Error while saving image to DocX"));
    AddGraphic(png, aFileName);
    HasPng = true;
  }
  // Image 3 of the first list gets "prId0_3"; the underscore keeps these ids apart from the plain
  // "prId3" of AddPicture.
  aRelId = "prId" + QByteArray::number(l) + "_" + QByteArray::number(aImageIndex);
}

// Tells whether a part uses image-list pictures, which its own catalog does not list.
bool TRVDocXSavingData::HasImageListImagesFor(TRVDocXPart aPart) const {
  for (const auto& e : FImageLists)
    for (const TRVDocXParts& p : e->SavedIndices)
      if (p.Contains(aPart)) return true;
  return false;
}

void TRVDocXSavingData::Warn(const QString& aMessage) {
  // The message is kept for the caller even when no logging service is registered.
  Messages.append(aMessage);
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
    log->LogWarning(QStringLiteral("SaveDocX: ") + aMessage);
}
