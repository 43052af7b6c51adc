/*
 * Holds the settings of one bar-code item in FData and converts them to and from their stored
 * text. A database load reads the payload XML when the source content has any text and the older
 * packed form otherwise, while applying writes XML, so an old item changes form once it is
 * applied. The symbology table feeds a map of descriptions, filled at construction, through which
 * symbologies are turned into Ids and names and back.
 */
#include "Xqv.Cli.Models.LibItem.BarCode.h"

#include <QLocale>

#include <zint.h>

#include <cmath>

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

// Used both to claim the meta row as payload and to read the packed settings from it.
const QString kMetaBarcode = QStringLiteral("barcode");

// Id is written into saved settings, so changing one makes stored items fall back to the QR code.
// Name is the source text given to XqvTr.
struct TSymbologyRow {
  TXqvBarCodeSymbology Symbology;
  const char* Id;
  const char* Name;
  int Zint;
};

// libzint's Code 93 encodes the full ASCII set by itself, and its EAN
// symbology draws EAN-8 or EAN-13 by the length of the digits.
const TSymbologyRow kSymbologies[] = {
    {bcsCode11, "Code11", "Code 11", BARCODE_CODE11},
    {bcsCode39, "Code39", "Code 39", BARCODE_CODE39},
    {bcsCode39Ext, "Code39Extended", "Code 39 Extended", BARCODE_EXCODE39},
    {bcsCode93, "Code93", "Code 93", BARCODE_CODE93},
    {bcsCode93Ext, "Code93Extended", "Code 93 Extended", BARCODE_CODE93},
    {bcsCode128, "Code128", "Code 128", BARCODE_CODE128},
    {bcsEan8, "CodeEAN8", "EAN-8", BARCODE_EANX},
    {bcsEan13, "CodeEAN13", "EAN-13", BARCODE_EANX},
    {bcsInterleaved2of5, "Interleaved2Of5", "Interleaved 2 of 5", BARCODE_C25INTER},
    {bcsMsi, "CodeMSI", "MSI", BARCODE_MSI_PLESSEY},
    {bcsQrCode, "QRCode", "QR Code", BARCODE_QRCODE},
    {bcsUpcA, "CodeUPCA", "UPC-A", BARCODE_UPCA},
    {bcsUpcE, "CodeUPCE", "UPC-E", BARCODE_UPCE},
};

// The position in these two arrays is the enum value: the getters index with the enum and the
// setters cast the found index back. Reordering either side alone would change the meaning of
// settings.
const char* const kCompactionNames[] = {"Byte", "Numeric", "AlphaNumeric"};
const char* const kErrorCorrectionNames[] = {"L", "M", "Q", "H"};

QString L1(const char* aText) { return QString::fromLatin1(aText); }

// The index of aText among aNames (trimmed, letter case ignored), or -1.
template <size_t N>
int NameIndex(const char* const (&aNames)[N], const QString& aText) {
  const QString s = aText.trimmed();
  for (size_t i = 0; i < N; ++i)
    if (XqvSameTextAscii(s, L1(aNames[i]))) return int(i);
  return -1;
}

// Parses into a local, so the caller gets either the whole number or aDefault.
int IntOr(const QString& aText, int aDefault) {
  int v = 0;
  return XqvLibItemTryStrToInt(aText, v) ? v : aDefault;
}

}  // namespace

QList<TXqvBarCodeDescription> XqvBarCodeDescriptionList() {
  QList<TXqvBarCodeDescription> list;
  for (const TSymbologyRow& row : kSymbologies)
    list.append({L1(row.Id), XqvTr(row.Name), row.Symbology, row.Zint});
  return list;
}

// Fifteen digits are more than the nine a float needs, so reading the text back gives the same
// float.
QString XqvBarCodeRatioToText(float aValue) { return QString::number(double(aValue), 'g', 15); }

// The point form is tried first, so "2.5" reads the same under a comma locale; "2,5" then gets its
// chance through QLocale. aValue is written only on success, which lets callers choose their own
// fallback.
bool XqvBarCodeRatioFromText(const QString& aText, float& aValue) {
  double v = 0;
  bool ok = XqvTryStrToFloatInvariant(aText, v);
  if (!ok) v = QLocale().toDouble(aText.trimmed(), &ok);
  // The bound lies just under the largest float, so the narrowing cast below cannot overflow.
  if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  aValue = float(v);
  return true;
}

// The localized names are taken here once; a later change of UI language does not reach a model
// that already exists.
TXqvCliModelLibItemBarCode::TXqvCliModelLibItemBarCode() {
  for (const TXqvBarCodeDescription& d : XqvBarCodeDescriptionList()) FBarcodeSymbologyDescriptions.insert(d.Id, d);
}

QString TXqvCliModelLibItemBarCode::GetKind() const { return QStringLiteral("barcode"); }
int TXqvCliModelLibItemBarCode::GetKindDb() const { return xlkBarCode; }

bool TXqvCliModelLibItemBarCode::IsPayloadMetaKey(const QString& Key) const {
  return XqvSameTextAscii(Key, kMetaBarcode);
}

// The map is keyed by Id, so finding a symbology takes a scan. The result refers into the map and
// lives as long as the model. The fallback is dereferenced without a check, which relies on the
// table keeping its "QRCode" row.
const TXqvBarCodeDescription& TXqvCliModelLibItemBarCode::CurrentDescription() const {
  for (const TXqvBarCodeDescription& d : FBarcodeSymbologyDescriptions)
    if (d.XqvSymbology == FData.Symbology) return d;
  return *FBarcodeSymbologyDescriptions.constFind(L1("QRCode"));
}

// The scan runs in Id order, so if two translations are equal the lower Id wins.
QString TXqvCliModelLibItemBarCode::GetBarcodeIdByLocalizedName(const QString& aLocalizedName) const {
  for (const TXqvBarCodeDescription& d : FBarcodeSymbologyDescriptions)
    if (d.LocalizedName.compare(aLocalizedName, Qt::CaseInsensitive) == 0) return d.Id;
  return L1("QRCode");
}

QString TXqvCliModelLibItemBarCode::GetSymbologyAsString() const { return CurrentDescription().Id; }
QString TXqvCliModelLibItemBarCode::GetSymbologyLocalized() const { return CurrentDescription().LocalizedName; }

// The map lookup is exact: "CodeEAN13" selects EAN-13, but "codeean13" gives the QR code.
void TXqvCliModelLibItemBarCode::SetSymbology(const QString& Value) {
  const auto it = FBarcodeSymbologyDescriptions.constFind(Value);
  FData.Symbology = it == FBarcodeSymbologyDescriptions.constEnd() ? bcsQrCode : it->XqvSymbology;
}

QString TXqvCliModelLibItemBarCode::GetCompactionModeAsString() const {
  return L1(kCompactionNames[FData.CompactionMode]);
}

void TXqvCliModelLibItemBarCode::SetCompactionMode(const QString& Value) {
  const int i = NameIndex(kCompactionNames, Value);
  FData.CompactionMode = i < 0 ? bccmByte : TXqvBarCodeCompactionMode(i);
}

QString TXqvCliModelLibItemBarCode::GetErrorCorrectionLevelAsString() const {
  return L1(kErrorCorrectionNames[FData.ErrorCorrectionLevel]);
}

void TXqvCliModelLibItemBarCode::SetErrorCorrectionLevel(const QString& Value) {
  const int i = NameIndex(kErrorCorrectionNames, Value);
  FData.ErrorCorrectionLevel = i < 0 ? bceM : TXqvBarCodeErrorCorrectionLevel(i);
}

// A quarter turn back is -90, never 270; SetRotation must accept the same numbers for a saved
// rotation to survive.
int TXqvCliModelLibItemBarCode::GetRotationAsInteger() const {
  switch (FData.Rotation) {
    case bcrPlus90: return 90;
    case bcr180: return 180;
    case bcrMinus90: return -90;
    default: return 0;
  }
}

void TXqvCliModelLibItemBarCode::SetRotation(int Value) {
  switch (Value) {
    case 90: FData.Rotation = bcrPlus90; break;
    case 180: FData.Rotation = bcr180; break;
    case -90: FData.Rotation = bcrMinus90; break;
    default: FData.Rotation = bcr0;
  }
}

bool TXqvCliModelLibItemBarCode::IsLegacyBarcodeData(const QString& aBarcodeData) const {
  return aBarcodeData.startsWith(QLatin1String("symbology"), Qt::CaseInsensitive);
}

// Works on top of the present FData without a reset. For "symbology=Code128|Text=A=B|text=C" the
// names are lowered and each item is cut at its first "=", so the text becomes "A=B" and the later
// "C" is ignored.
void TXqvCliModelLibItemBarCode::LoadFromLegacyBarcodeData(const QString& aBarcodeData) {
  // name=value items split at "|" only; the first of a repeated name counts.
  QHash<QString, QString> values;
  for (const QString& item : XqvSplitDelimitedStrict(aBarcodeData, QLatin1Char('|'))) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString name = XqvLowerAscii(item.left(eq));
    if (!values.contains(name)) values.insert(name, item.mid(eq + 1));
  }
  // Fills aValue only when the key exists, so the shared v below is meaningful only after has
  // returned true.
  auto has = [&](const char* aKey, QString& aValue) {
    const auto it = values.constFind(L1(aKey));
    if (it == values.constEnd()) return false;
    aValue = *it;
    return true;
  };
  auto isTrue = [](const QString& s) { return XqvSameTextAscii(s, QStringLiteral("true")); };
  QString v;
  if (has("symbology", v)) SetSymbology(v);
  if (has("text", v)) FData.Text = v;
  if (has("showtext", v)) FData.ShowText = isTrue(v);
  // A key that is present but unreadable sets a fixed default rather than keeping the current
  // value: "fontsize=abc" gives 13 even if the size was 20.
  if (has("fontsize", v)) FData.FontSize = IntOr(v, 13);
  if (has("color", v)) FData.ModuleColor = TColor(IntOr(v, 0));
  if (has("rotation", v)) SetRotation(IntOr(v, 0));
  if (has("modulesize", v)) FData.ModuleSize = IntOr(v, 2);
  if (has("sizeversion", v))
    FData.SizeVersion = XqvSameTextAscii(v, QStringLiteral("Auto")) ? 0 : Utils().ExtractTrailingInt(v, 0);
  // The packed form stores the mode as a number, not a name: "1" is Numeric, while "7" or
  // "Numeric" ends as Byte.
  if (has("compactionmode", v)) {
    const int i = IntOr(v, -1);
    FData.CompactionMode = i >= 0 && i <= 2 ? TXqvBarCodeCompactionMode(i) : bccmByte;
  }
  // There are two different fallbacks here: text that is no number, even "H", gives L, and a
  // number outside 0 to 3 gives M. "2" gives Q.
  if (has("errorcorrection", v)) {
    int i = 0;
    if (!XqvLibItemTryStrToInt(v, i))
      FData.ErrorCorrectionLevel = bceL;
    else
      FData.ErrorCorrectionLevel = i >= 0 && i <= 3 ? TXqvBarCodeErrorCorrectionLevel(i) : bceM;
  }
  // An unreadable ratio becomes 0, not the usual 2; without the key the ratio is left alone.
  if (has("widenarrowratio", v) && !XqvBarCodeRatioFromText(v, FData.WideNarrowRatio)) FData.WideNarrowRatio = 0;
  if (has("checksum", v)) FData.Checksum = isTrue(v);
}

void TXqvCliModelLibItemBarCode::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    // Resetting first makes a missing attribute end at its default, such as font size 13, instead
    // of a value left by an earlier load.
    DoResetAdditionalPayload();
    QString v;
    int number = 0;
    if (XqvLibItemAttr(aNode, "checksum", v)) FData.Checksum = XqvXmlBooleanFromString(v, FData.Checksum);
    if (XqvLibItemAttr(aNode, "compaction", v)) SetCompactionMode(v);
    if (XqvLibItemAttr(aNode, "error_correction", v)) SetErrorCorrectionLevel(v);
    if (XqvLibItemAttr(aNode, "font_size", v)) XqvLibItemTryStrToInt(v, FData.FontSize);
    if (XqvLibItemAttr(aNode, "module_color", v)) ColorFromXml(v, FData.ModuleColor);
    if (XqvLibItemAttr(aNode, "module_size", v)) XqvLibItemTryStrToInt(v, FData.ModuleSize);
    // Unreadable text leaves the reset's zero rotation, and a number such as 45 also ends there.
    if (XqvLibItemAttr(aNode, "rotation", v) && XqvLibItemTryStrToInt(v, number)) SetRotation(number);
    if (XqvLibItemAttr(aNode, "show_text", v)) FData.ShowText = XqvXmlBooleanFromString(v, FData.ShowText);
    if (XqvLibItemAttr(aNode, "symbology", v)) SetSymbology(v);
    if (XqvLibItemAttr(aNode, "size", v)) XqvLibItemTryStrToInt(v, FData.SizeVersion);
    if (XqvLibItemAttr(aNode, "text", v)) FData.Text = v;
    // On failure the default of 2 stays, unlike in the packed form.
    if (XqvLibItemAttr(aNode, "wide_narrow_ratio", v)) XqvBarCodeRatioFromText(v, FData.WideNarrowRatio);
  });
}

void TXqvCliModelLibItemBarCode::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] {
    auto boolText = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // All twelve settings are written, defaults included. The attribute names and text forms must
    // match those the XML load reads, or a setting silently returns to its default.
    XqvLibItemSetAttr(aNode, "checksum", boolText(FData.Checksum));
    XqvLibItemSetAttr(aNode, "compaction", GetCompactionModeAsString());
    XqvLibItemSetAttr(aNode, "error_correction", GetErrorCorrectionLevelAsString());
    XqvLibItemSetAttr(aNode, "font_size", QString::number(FData.FontSize));
    XqvLibItemSetAttr(aNode, "module_color", ColorToXml(FData.ModuleColor));
    XqvLibItemSetAttr(aNode, "module_size", QString::number(FData.ModuleSize));
    XqvLibItemSetAttr(aNode, "rotation", QString::number(GetRotationAsInteger()));
    XqvLibItemSetAttr(aNode, "show_text", boolText(FData.ShowText));
    XqvLibItemSetAttr(aNode, "symbology", GetSymbologyAsString());
    XqvLibItemSetAttr(aNode, "size", QString::number(FData.SizeVersion));
    XqvLibItemSetAttr(aNode, "text", FData.Text);
    XqvLibItemSetAttr(aNode, "wide_narrow_ratio", XqvBarCodeRatioToText(FData.WideNarrowRatio));
  });
}

void TXqvCliModelLibItemBarCode::DoLoadPayloadFromDb(const QString& anItemId) {
  const QString settings = LibraryItems().GetItemSourceContentAsText(anItemId);
  // The meta row counts only while the source content is empty. That branch does not reset FData,
  // so keys absent from the packed text keep what the model holds at that moment.
  if (!settings.isEmpty())
    LoadPayloadFromXml(settings);
  else
    LoadFromLegacyBarcodeData(LibraryItemsMeta().GetItemMetaStringValue(anItemId, kMetaBarcode, QString()));
}

// Writes the source content only. The next load then finds text there and takes the XML branch,
// even if the old meta row still exists.
void TXqvCliModelLibItemBarCode::DoApplyPayloadToDb(const QString& anItemId) {
  LibraryItems().SetItemSourceContentFromText(anItemId, SaveToXml());
}

// The kind number and name given here must agree with GetKindDb and GetKind.
void RegisterModelLibItemBarCode(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemBarcode, TXqvCliModelLibItemBarCode>(aContainer, xlkBarCode,
                                                                                          "barcode");
}
