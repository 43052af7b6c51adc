#pragma once
// The bar-code model (kind "barcode", 10): the settings a bar-code item is
// drawn from (symbology, encoded text, shown text and its font size, module
// colour and size, rotation, size version, compaction, error correction,
// wide-to-narrow ratio, check digit). In the project they are the item's
// source content, stored as the payload-only XML (root "barcode"); older
// projects kept a packed text ("name=value" items joined by "|") in the meta
// row "barcode", which is still read. The rendered picture is the item's
// content and does not pass through the model.
//
// Each symbology has a description: its Id (the text form in the settings),
// its name in the UI language and the libzint symbology that draws it.
#include <QList>
#include <QMap>
#include <QString>

#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemBarCodeData {
  bool Checksum = true;
  TXqvBarCodeCompactionMode CompactionMode = bccmByte;
  TXqvBarCodeErrorCorrectionLevel ErrorCorrectionLevel = bceM;
  int FontSize = 13;
  TColor ModuleColor = 0;
  int ModuleSize = 2;
  TXqvBarCodeRotation Rotation = bcr0;
  bool ShowText = false;
  int SizeVersion = 0;  // 0: automatic
  TXqvBarCodeSymbology Symbology = bcsQrCode;
  QString Text;
  float WideNarrowRatio = 2.0f;
};

using TXqvBarCodeDescriptions = QMap<QString, TXqvBarCodeDescription>;

// The thirteen descriptions, names in the current UI language, in the order
// the program lists them.
QList<TXqvBarCodeDescription> XqvBarCodeDescriptionList();

class IXqvCliModelLibItemBarcode : public virtual IXqvCliModelLibraryItem {
 public:
  // True for text that starts with "symbology" (any letter case): the packed
  // settings of older projects.
  virtual bool IsLegacyBarcodeData(const QString& aBarcodeData) const = 0;
  // Reads packed settings over the current ones (missing keys keep them).
  virtual void LoadFromLegacyBarcodeData(const QString& aBarcodeData) = 0;
  // By Id; owned by the model.
  virtual const TXqvBarCodeDescriptions& GetBarcodeSymbologyDescriptions() const = 0;
  // The Id whose localized name matches (any letter case); the QR code's
  // when none does.
  virtual QString GetBarcodeIdByLocalizedName(const QString& aLocalizedName) const = 0;

  virtual bool GetChecksum() const = 0;
  virtual TXqvBarCodeCompactionMode GetCompactionMode() const = 0;
  virtual QString GetCompactionModeAsString() const = 0;
  virtual TXqvBarCodeErrorCorrectionLevel GetErrorCorrectionLevel() const = 0;
  virtual QString GetErrorCorrectionLevelAsString() const = 0;
  virtual int GetFontSize() const = 0;
  virtual TColor GetModuleColor() const = 0;
  virtual int GetModuleSize() const = 0;
  virtual TXqvBarCodeRotation GetRotation() const = 0;
  virtual int GetRotationAsInteger() const = 0;
  virtual bool GetShowText() const = 0;
  virtual int GetSizeVersion() const = 0;
  virtual TXqvBarCodeSymbology GetSymbology() const = 0;
  // The Id (and name) of the symbology's description, the QR code's when it
  // has none.
  virtual QString GetSymbologyAsString() const = 0;
  virtual QString GetSymbologyLocalized() const = 0;
  virtual QString GetText() const = 0;
  virtual float GetWideNarrowRatio() const = 0;
  virtual void SetChecksum(bool Value) = 0;
  virtual void SetCompactionMode(TXqvBarCodeCompactionMode Value) = 0;
  // "Byte", "Numeric", "AlphaNumeric" (trimmed, any letter case); else Byte.
  virtual void SetCompactionMode(const QString& Value) = 0;
  virtual void SetErrorCorrectionLevel(TXqvBarCodeErrorCorrectionLevel Value) = 0;
  // "L", "M", "Q", "H" (trimmed, any letter case); else M.
  virtual void SetErrorCorrectionLevel(const QString& Value) = 0;
  virtual void SetFontSize(int Value) = 0;
  virtual void SetModuleColor(TColor Value) = 0;
  virtual void SetModuleSize(int Value) = 0;
  virtual void SetRotation(TXqvBarCodeRotation Value) = 0;
  // Degrees: 90, 180 and -90; anything else is 0.
  virtual void SetRotation(int Value) = 0;
  virtual void SetShowText(bool Value) = 0;
  virtual void SetSizeVersion(int Value) = 0;
  virtual void SetSymbology(TXqvBarCodeSymbology Value) = 0;
  // By Id, letter case significant; any other text is the QR code.
  virtual void SetSymbology(const QString& Value) = 0;
  virtual void SetText(const QString& Value) = 0;
  virtual void SetWideNarrowRatio(float Value) = 0;
};

class TXqvCliModelLibItemBarCode : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemBarcode {
 public:
  TXqvCliModelLibItemBarCode();
  QString GetKind() const override;
  int GetKindDb() const override;

  bool IsLegacyBarcodeData(const QString& aBarcodeData) const override;
  void LoadFromLegacyBarcodeData(const QString& aBarcodeData) override;
  const TXqvBarCodeDescriptions& GetBarcodeSymbologyDescriptions() const override { return FBarcodeSymbologyDescriptions; }
  QString GetBarcodeIdByLocalizedName(const QString& aLocalizedName) const override;

  bool GetChecksum() const override { return FData.Checksum; }
  TXqvBarCodeCompactionMode GetCompactionMode() const override { return FData.CompactionMode; }
  QString GetCompactionModeAsString() const override;
  TXqvBarCodeErrorCorrectionLevel GetErrorCorrectionLevel() const override { return FData.ErrorCorrectionLevel; }
  QString GetErrorCorrectionLevelAsString() const override;
  int GetFontSize() const override { return FData.FontSize; }
  TColor GetModuleColor() const override { return FData.ModuleColor; }
  int GetModuleSize() const override { return FData.ModuleSize; }
  TXqvBarCodeRotation GetRotation() const override { return FData.Rotation; }
  int GetRotationAsInteger() const override;
  bool GetShowText() const override { return FData.ShowText; }
  int GetSizeVersion() const override { return FData.SizeVersion; }
  TXqvBarCodeSymbology GetSymbology() const override { return FData.Symbology; }
  QString GetSymbologyAsString() const override;
  QString GetSymbologyLocalized() const override;
  QString GetText() const override { return FData.Text; }
  float GetWideNarrowRatio() const override { return FData.WideNarrowRatio; }
  void SetChecksum(bool Value) override { FData.Checksum = Value; }
  void SetCompactionMode(TXqvBarCodeCompactionMode Value) override { FData.CompactionMode = Value; }
  void SetCompactionMode(const QString& Value) override;
  void SetErrorCorrectionLevel(TXqvBarCodeErrorCorrectionLevel Value) override { FData.ErrorCorrectionLevel = Value; }
  void SetErrorCorrectionLevel(const QString& Value) override;
  void SetFontSize(int Value) override { FData.FontSize = Value; }
  void SetModuleColor(TColor Value) override { FData.ModuleColor = Value; }
  void SetModuleSize(int Value) override { FData.ModuleSize = Value; }
  void SetRotation(TXqvBarCodeRotation Value) override { FData.Rotation = Value; }
  void SetRotation(int Value) override;
  void SetShowText(bool Value) override { FData.ShowText = Value; }
  void SetSizeVersion(int Value) override { FData.SizeVersion = Value; }
  void SetSymbology(TXqvBarCodeSymbology Value) override { FData.Symbology = Value; }
  void SetSymbology(const QString& Value) override;
  void SetText(const QString& Value) override { FData.Text = Value; }
  void SetWideNarrowRatio(float Value) override { FData.WideNarrowRatio = Value; }

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemBarCodeData(); }
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  TXqvCliModelLibItemBarCodeData FData;
  TXqvBarCodeDescriptions FBarcodeSymbologyDescriptions;

 private:
  // The description of the current symbology, or the QR code's.
  const TXqvBarCodeDescription& CurrentDescription() const;
};

// The ratio as the settings write it ("2", "2.5", "2.20000004768372"), and
// read back: the point form whatever the locale, else the user's regional
// form; false for anything else (or a value that is no finite number).
QString XqvBarCodeRatioToText(float aValue);
bool XqvBarCodeRatioFromText(const QString& aText, float& aValue);

// Xqv.Cli.Models.LibItem.BarCode's registration (container and registry).
void RegisterModelLibItemBarCode(xqv::di::Container& aContainer);
