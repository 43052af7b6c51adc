#pragma once
// The counter model (kind "counter", 11): the display formats of counter
// references with and without a caption. The first is the item's text
// content, the second the meta row "fmtempty"; in the XML both are
// attributes of the "counter" element.
#include <QString>

#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemCounterData {
  QString FormatWithCaption;
  QString FormatWithoutCaption;
};

class IXqvCliModelLibItemCounter : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemCounter : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemCounter {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
  bool SkipsSourceStream() const override { return true; }

  QString GetFormatWithCaption() const { return FData.FormatWithCaption; }
  QString GetFormatWithoutCaption() const { return FData.FormatWithoutCaption; }
  void SetFormatWithCaption(const QString& Value) { FData.FormatWithCaption = Value; }
  void SetFormatWithoutCaption(const QString& Value) { FData.FormatWithoutCaption = Value; }

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemCounterData(); }
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  TXqvCliModelLibItemCounterData FData;
};

// Xqv.Cli.Models.LibItem.Counter's registration (container and registry).
void RegisterModelLibItemCounter(xqv::di::Container& aContainer);
