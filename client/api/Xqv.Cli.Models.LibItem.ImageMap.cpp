/*
 * Extends the picture model with one regions text, adding it to each step of reset, load, save and
 * apply. The picture's fields are handled by the inherited methods, and the regions are passed
 * through without being parsed.
 */
#include "Xqv.Cli.Models.LibItem.ImageMap.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {
const QString kMetaImageMap = QStringLiteral("imagemap");
}  // namespace

QString TXqvCliModelLibItemImageMap::GetKind() const { return QStringLiteral("image_map"); }
int TXqvCliModelLibItemImageMap::GetKindDb() const { return xlkImageMap; }

void TXqvCliModelLibItemImageMap::DoResetAdditionalPayload() {
  // The picture's fields live in the base class, so both parts have to be reset here.
  TXqvCliModelLibItemPicture::DoResetAdditionalPayload();
  FRegions.clear();
}

bool TXqvCliModelLibItemImageMap::IsPayloadMetaKey(const QString& Key) const {
  return XqvSameTextAscii(Key, kMetaImageMap) || TXqvCliModelLibItemPicture::IsPayloadMetaKey(Key);
}

void TXqvCliModelLibItemImageMap::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    DoResetAdditionalPayload();
    // The attribute helper is called instead of the picture's load method, which would open
    // another guard and, through the virtual reset, clear this object again.
    LoadPictureAttributes(aNode);
    // Without a "regions" child the text stays empty from the reset.
    if (const pugi::xml_node regions = aNode.child("regions")) FRegions = XqvLibItemElementText(regions);
  });
}

void TXqvCliModelLibItemImageMap::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] {
    SavePictureAttributes(aNode);
    pugi::xml_node regions = aNode.child("regions");
    // Creates the child only when absent, so repeated saves keep a single one.
    if (!regions) regions = aNode.append_child("regions");
    XqvLibItemSetElementText(regions, FRegions);
  });
}

void TXqvCliModelLibItemImageMap::DoLoadPayloadFromDb(const QString& anItemId) {
  // A missing row gives empty regions, replacing any earlier text.
  FRegions = LibraryItemsMeta().GetItemMetaStringValue(anItemId, kMetaImageMap, QString());
  TXqvCliModelLibItemPicture::DoLoadPayloadFromDb(anItemId);
}

void TXqvCliModelLibItemImageMap::DoApplyPayloadToDb(const QString& anItemId) {
  LibraryItemsMeta().SetItemMetaStringValue(anItemId, kMetaImageMap, FRegions);
  TXqvCliModelLibItemPicture::DoApplyPayloadToDb(anItemId);
}

void RegisterModelLibItemImageMap(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemImageMap, TXqvCliModelLibItemImageMap>(aContainer, xlkImageMap,
                                                                                            "image_map");
}
