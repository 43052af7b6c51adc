/*
 * Carries a counter's two format texts between FData, the XML node and the project's storage. The
 * storage is split: the captioned format is the item's content, the other a meta row, so load and
 * apply each touch both places and must stay mirror images.
 */
#include "Xqv.Cli.Models.LibItem.Counter.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {
// One key for reading, writing and recognising the row; changing it would leave rows already
// stored under the old key unread.
const QString kMetaFormatEmpty = QStringLiteral("fmtempty");
}  // namespace

QString TXqvCliModelLibItemCounter::GetKind() const { return QStringLiteral("counter"); }
int TXqvCliModelLibItemCounter::GetKindDb() const { return xlkCounter; }

bool TXqvCliModelLibItemCounter::IsPayloadMetaKey(const QString& Key) const {
  return XqvSameTextAscii(Key, kMetaFormatEmpty);
}

void TXqvCliModelLibItemCounter::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    // Cleared first so that no format from an earlier load survives when the node lacks an
    // attribute.
    DoResetAdditionalPayload();
    XqvLibItemAttr(aNode, "format", FData.FormatWithCaption);
    XqvLibItemAttr(aNode, "format_without_caption", FData.FormatWithoutCaption);
  });
}

void TXqvCliModelLibItemCounter::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] {
    XqvLibItemSetAttr(aNode, "format", FData.FormatWithCaption);
    XqvLibItemSetAttr(aNode, "format_without_caption", FData.FormatWithoutCaption);
  });
}

void TXqvCliModelLibItemCounter::DoLoadPayloadFromDb(const QString& anItemId) {
  FData.FormatWithCaption = LibraryItems().GetItemContentAsText(anItemId);
  // A missing row yields an empty format.
  FData.FormatWithoutCaption = LibraryItemsMeta().GetItemMetaStringValue(anItemId, kMetaFormatEmpty, QString());
}

void TXqvCliModelLibItemCounter::DoApplyPayloadToDb(const QString& anItemId) {
  LibraryItems().SetItemContentFromText(anItemId, FData.FormatWithCaption);
  LibraryItemsMeta().SetItemMetaStringValue(anItemId, kMetaFormatEmpty, FData.FormatWithoutCaption);
}

void RegisterModelLibItemCounter(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemCounter, TXqvCliModelLibItemCounter>(aContainer, xlkCounter,
                                                                                          "counter");
}
