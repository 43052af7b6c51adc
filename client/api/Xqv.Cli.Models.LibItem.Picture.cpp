/*
 * Moves a picture's default layout settings between FData, XML attributes and meta rows, and
 * converts alignments between enum, name and number. XML holds the alignment as a name while the
 * meta row holds it as an integer, so both forms must keep their meaning. The attribute reading
 * and writing sit in helpers without guard or reset, which lets a derived model combine them with
 * its own payload.
 */
#include "Xqv.Cli.Models.LibItem.Picture.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

// The position of a name is its TXqvPictureAlignment value: "left_side" is 5. Reordering would
// make names and enum values disagree; a new name belongs at the end, together with its enum
// value.
const char* const kAlignmentNames[] = {"bottom_to_baseline",    "middle_to_baseline", "top_to_line_top",
                                       "bottom_to_line_bottom", "middle_to_line_middle", "left_side",
                                       "right_side"};
// Taken from the table, currently 7, so the range checks and loops below follow when it grows.
constexpr int kAlignmentCount = int(sizeof(kAlignmentNames) / sizeof(kAlignmentNames[0]));

// The eight meta keys, in the order they are written.
const char* const kMetaAlign = "defaultalign";
const char* const kMetaAltText = "defaultalttext";
const char* const kMetaClassNames = "defaultclassnames";
const char* const kMetaMarginLeftRight = "defaultmarginleftright";
const char* const kMetaMarginTopBottom = "defaultmargintopbottom";
const char* const kMetaPadding = "defaultpadding";
const char* const kMetaHeight = "defaultheight";
const char* const kMetaWidth = "defaultwidth";
// Used only to recognise payload keys. The database load and apply name each key themselves, so a
// new setting has to be added here and in both of those methods.
const char* const kMetaKeys[] = {kMetaAlign,   kMetaAltText, kMetaClassNames, kMetaMarginLeftRight,
                                 kMetaMarginTopBottom, kMetaPadding, kMetaHeight,    kMetaWidth};

QString L1(const char* aText) { return QString::fromLatin1(aText); }

// An integer attribute when present: its value, or aFallback when it is no
// integer.
void ReadInt(const pugi::xml_node& aNode, const char* aName, int aFallback, int& aField) {
  QString text;
  // Absent leaves aField untouched, which after a reset means its default; this differs from
  // present but unreadable, which takes aFallback. With a fallback of 1, "5" gives 5 and "x" gives
  // 1.
  if (!XqvLibItemAttr(aNode, aName, text)) return;
  if (!XqvLibItemTryStrToInt(text, aField)) aField = aFallback;
}

}  // namespace

QString XqvPictureAlignmentName(TXqvPictureAlignment aValue) {
  const int i = int(aValue);
  // Values outside 0 to 6 are named "bottom_to_baseline", so the table is not read out of bounds.
  return L1(kAlignmentNames[i >= 0 && i < kAlignmentCount ? i : 0]);
}

TXqvPictureAlignment XqvPictureAlignmentFromName(const QString& aName) {
  for (int i = 0; i < kAlignmentCount; ++i)
    if (XqvSameTextAscii(aName, L1(kAlignmentNames[i]))) return TXqvPictureAlignment(i);
  // Reached when no name matches, including for empty text; the comparison above ignores ASCII
  // letter case.
  return paBottomToBaseLine;
}

TXqvPictureAlignment XqvPictureAlignmentFromInt(int aValue) {
  // 6 converts to the last alignment, while 7 and -1 fall back to paBottomToBaseLine.
  return aValue >= 0 && aValue < kAlignmentCount ? TXqvPictureAlignment(aValue) : paBottomToBaseLine;
}

QString TXqvCliModelLibItemPicture::GetKind() const { return QStringLiteral("picture"); }
int TXqvCliModelLibItemPicture::GetKindDb() const { return xlkPicture; }

bool TXqvCliModelLibItemPicture::IsPayloadMetaKey(const QString& Key) const {
  for (const char* k : kMetaKeys)
    if (XqvSameTextAscii(Key, L1(k))) return true;
  return false;
}

// Reads only the attributes that are present, so the caller must reset the payload first or values
// from an earlier load remain. The caller also supplies the guard.
void TXqvCliModelLibItemPicture::LoadPictureAttributes(const pugi::xml_node& aNode) {
  QString text;
  // An attribute that is present but empty selects the first alignment name.
  if (XqvLibItemAttr(aNode, "default_alignment", text))
    SetDefaultAlignment(text.isEmpty() ? L1(kAlignmentNames[0]) : text);
  if (XqvLibItemAttr(aNode, "default_alt_text", text)) FData.DefaultAltText = text;
  if (XqvLibItemAttr(aNode, "default_class_names", text)) FData.DefaultClassNames = text;
  ReadInt(aNode, "default_margin_left_right", 0, FData.DefaultMarginLeftRight);
  ReadInt(aNode, "default_margin_top_bottom", 0, FData.DefaultMarginTopBottom);
  // Padding falls back to 1, unlike the margins and sizes with 0; the database load uses the same
  // fallbacks.
  ReadInt(aNode, "default_padding", 1, FData.DefaultPadding);
  ReadInt(aNode, "default_height", 0, FData.DefaultHeight);
  ReadInt(aNode, "default_width", 0, FData.DefaultWidth);
}

// Writes every setting, defaults included, so the saved element does not rely on the reader's
// defaults.
void TXqvCliModelLibItemPicture::SavePictureAttributes(pugi::xml_node aNode) {
  XqvLibItemSetAttr(aNode, "default_alignment", GetDefaultAlignmentAsString());
  XqvLibItemSetAttr(aNode, "default_alt_text", FData.DefaultAltText);
  XqvLibItemSetAttr(aNode, "default_class_names", FData.DefaultClassNames);
  XqvLibItemSetAttr(aNode, "default_margin_left_right", QString::number(FData.DefaultMarginLeftRight));
  XqvLibItemSetAttr(aNode, "default_margin_top_bottom", QString::number(FData.DefaultMarginTopBottom));
  XqvLibItemSetAttr(aNode, "default_padding", QString::number(FData.DefaultPadding));
  XqvLibItemSetAttr(aNode, "default_height", QString::number(FData.DefaultHeight));
  XqvLibItemSetAttr(aNode, "default_width", QString::number(FData.DefaultWidth));
}

void TXqvCliModelLibItemPicture::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    // Has to come before the helper, which leaves fields without an attribute as they are.
    DoResetAdditionalPayload();
    LoadPictureAttributes(aNode);
  });
}

void TXqvCliModelLibItemPicture::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] { SavePictureAttributes(aNode); });
}

void TXqvCliModelLibItemPicture::DoLoadPayloadFromDb(const QString& anItemId) {
  TXqvLibraryItemsMeta& meta = LibraryItemsMeta();
  // The row holds a number, and a missing row reads as 0, the first alignment. Every field is
  // assigned below, so no reset is needed beforehand.
  SetDefaultAlignment(meta.GetItemMetaIntValue(anItemId, L1(kMetaAlign), 0));
  FData.DefaultAltText = meta.GetItemMetaStringValue(anItemId, L1(kMetaAltText), QString());
  FData.DefaultClassNames = meta.GetItemMetaStringValue(anItemId, L1(kMetaClassNames), QString());
  FData.DefaultMarginLeftRight = meta.GetItemMetaIntValue(anItemId, L1(kMetaMarginLeftRight), 0);
  FData.DefaultMarginTopBottom = meta.GetItemMetaIntValue(anItemId, L1(kMetaMarginTopBottom), 0);
  FData.DefaultPadding = meta.GetItemMetaIntValue(anItemId, L1(kMetaPadding), 1);
  FData.DefaultHeight = meta.GetItemMetaIntValue(anItemId, L1(kMetaHeight), 0);
  FData.DefaultWidth = meta.GetItemMetaIntValue(anItemId, L1(kMetaWidth), 0);
}

void TXqvCliModelLibItemPicture::DoApplyPayloadToDb(const QString& anItemId) {
  TXqvLibraryItemsMeta& meta = LibraryItemsMeta();
  // Stored as the integer that the load reads back, not as the name used in the XML.
  meta.SetItemMetaIntValue(anItemId, L1(kMetaAlign), GetDefaultAlignmentAsInteger());
  meta.SetItemMetaStringValue(anItemId, L1(kMetaAltText), FData.DefaultAltText);
  meta.SetItemMetaStringValue(anItemId, L1(kMetaClassNames), FData.DefaultClassNames);
  meta.SetItemMetaIntValue(anItemId, L1(kMetaMarginLeftRight), FData.DefaultMarginLeftRight);
  meta.SetItemMetaIntValue(anItemId, L1(kMetaMarginTopBottom), FData.DefaultMarginTopBottom);
  meta.SetItemMetaIntValue(anItemId, L1(kMetaPadding), FData.DefaultPadding);
  meta.SetItemMetaIntValue(anItemId, L1(kMetaHeight), FData.DefaultHeight);
  meta.SetItemMetaIntValue(anItemId, L1(kMetaWidth), FData.DefaultWidth);
}

void RegisterModelLibItemPicture(xqv::di::Container& aContainer) {
  // The kind number and name given here match GetKindDb and GetKind, and must be changed along
  // with them.
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemPicture, TXqvCliModelLibItemPicture>(aContainer, xlkPicture,
                                                                                          "picture");
}
