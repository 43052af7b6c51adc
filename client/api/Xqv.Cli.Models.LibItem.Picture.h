#pragma once
// The picture model (kind "picture", 1): besides the item, the default
// presentation of a newly inserted picture (alignment in its line,
// alternative text, class names, margins, padding, size), kept in the
// project as the item's meta rows "defaultalign" ... "defaultwidth" and in
// the XML as attributes of the "picture" element. The picture bytes are the
// item's content and do not pass through the model.
#include <QString>

#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemPictureData {
  TXqvPictureAlignment DefaultAlignment = paBottomToBaseLine;
  QString DefaultAltText;
  QString DefaultClassNames;
  int DefaultMarginLeftRight = 0;
  int DefaultMarginTopBottom = 0;
  int DefaultPadding = 1;
  int DefaultHeight = 0;
  int DefaultWidth = 0;
};

// The XML name of an alignment ("bottom_to_baseline" ... "right_side"); the
// reader ignores letter case and takes any other text as the first.
QString XqvPictureAlignmentName(TXqvPictureAlignment aValue);
TXqvPictureAlignment XqvPictureAlignmentFromName(const QString& aName);
// By ordinal; outside 0 to 6 the first.
TXqvPictureAlignment XqvPictureAlignmentFromInt(int aValue);

class IXqvCliModelLibItemPicture : public virtual IXqvCliModelLibraryItem {
 public:
  virtual TXqvPictureAlignment GetDefaultAlignment() const = 0;
  virtual QString GetDefaultAlignmentAsString() const = 0;
  virtual int GetDefaultAlignmentAsInteger() const = 0;
  virtual QString GetDefaultAltText() const = 0;
  virtual QString GetDefaultClassNames() const = 0;
  virtual int GetDefaultMarginLeftRight() const = 0;
  virtual int GetDefaultMarginTopBottom() const = 0;
  virtual int GetDefaultPadding() const = 0;
  virtual int GetDefaultHeight() const = 0;
  virtual int GetDefaultWidth() const = 0;
  virtual void SetDefaultAlignment(TXqvPictureAlignment Value) = 0;
  virtual void SetDefaultAlignment(const QString& Value) = 0;
  virtual void SetDefaultAlignment(int Value) = 0;
  virtual void SetDefaultAltText(const QString& Value) = 0;
  virtual void SetDefaultClassNames(const QString& Value) = 0;
  virtual void SetDefaultMarginLeftRight(int Value) = 0;
  virtual void SetDefaultMarginTopBottom(int Value) = 0;
  virtual void SetDefaultPadding(int Value) = 0;
  virtual void SetDefaultHeight(int Value) = 0;
  virtual void SetDefaultWidth(int Value) = 0;
};

class TXqvCliModelLibItemPicture : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemPicture {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;

  TXqvPictureAlignment GetDefaultAlignment() const override { return FData.DefaultAlignment; }
  QString GetDefaultAlignmentAsString() const override { return XqvPictureAlignmentName(FData.DefaultAlignment); }
  int GetDefaultAlignmentAsInteger() const override { return int(FData.DefaultAlignment); }
  QString GetDefaultAltText() const override { return FData.DefaultAltText; }
  QString GetDefaultClassNames() const override { return FData.DefaultClassNames; }
  int GetDefaultMarginLeftRight() const override { return FData.DefaultMarginLeftRight; }
  int GetDefaultMarginTopBottom() const override { return FData.DefaultMarginTopBottom; }
  int GetDefaultPadding() const override { return FData.DefaultPadding; }
  int GetDefaultHeight() const override { return FData.DefaultHeight; }
  int GetDefaultWidth() const override { return FData.DefaultWidth; }
  void SetDefaultAlignment(TXqvPictureAlignment Value) override { FData.DefaultAlignment = XqvPictureAlignmentFromInt(Value); }
  void SetDefaultAlignment(const QString& Value) override { FData.DefaultAlignment = XqvPictureAlignmentFromName(Value); }
  void SetDefaultAlignment(int Value) override { FData.DefaultAlignment = XqvPictureAlignmentFromInt(Value); }
  void SetDefaultAltText(const QString& Value) override { FData.DefaultAltText = Value; }
  void SetDefaultClassNames(const QString& Value) override { FData.DefaultClassNames = Value; }
  void SetDefaultMarginLeftRight(int Value) override { FData.DefaultMarginLeftRight = Value; }
  void SetDefaultMarginTopBottom(int Value) override { FData.DefaultMarginTopBottom = Value; }
  void SetDefaultPadding(int Value) override { FData.DefaultPadding = Value; }
  void SetDefaultHeight(int Value) override { FData.DefaultHeight = Value; }
  void SetDefaultWidth(int Value) override { FData.DefaultWidth = Value; }

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemPictureData(); }
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;
  // The picture attributes alone (the image map adds its regions).
  void LoadPictureAttributes(const pugi::xml_node& aNode);
  void SavePictureAttributes(pugi::xml_node aNode);

  TXqvCliModelLibItemPictureData FData;
};

// Xqv.Cli.Models.LibItem.Picture's registration (container and registry).
void RegisterModelLibItemPicture(xqv::di::Container& aContainer);
