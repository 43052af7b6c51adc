#pragma once
// The image-map model (kind "image_map", 9): the picture model's payload and
// the map's regions, an opaque text kept in the meta row "imagemap" and in
// the XML as the text of a "regions" child of the "image_map" element.
#include <QString>

#include "Xqv.Cli.Models.LibItem.Picture.h"

class IXqvCliModelLibItemImageMap : public virtual IXqvCliModelLibItemPicture {
 public:
  virtual QString GetRegions() const = 0;
  virtual void SetRegions(const QString& Value) = 0;
};

class TXqvCliModelLibItemImageMap : public TXqvCliModelLibItemPicture, public virtual IXqvCliModelLibItemImageMap {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
  QString GetRegions() const override { return FRegions; }
  void SetRegions(const QString& Value) override { FRegions = Value; }

 protected:
  void DoResetAdditionalPayload() override;
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  QString FRegions;
};

// Xqv.Cli.Models.LibItem.ImageMap's registration (container and registry).
void RegisterModelLibItemImageMap(xqv::di::Container& aContainer);
