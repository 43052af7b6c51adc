#pragma once
// The movie model (kind "movie", 2): the display size, kept in the meta rows
// "height" and "width" and in the XML as attributes of the "movie" element.
// The movie itself (content, linked file or web address) travels beside it.
#include "Xqv.Cli.Models.LibItem.Base.h"

struct TXqvCliModelLibItemMovieData {
  int Height = 200;
  int Width = 320;
};

class IXqvCliModelLibItemMovie : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemMovie : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemMovie {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;

  int GetHeight() const { return FData.Height; }
  int GetWidth() const { return FData.Width; }
  void SetHeight(int Value) { FData.Height = Value; }
  void SetWidth(int Value) { FData.Width = Value; }

 protected:
  void DoResetAdditionalPayload() override { FData = TXqvCliModelLibItemMovieData(); }
  bool IsPayloadMetaKey(const QString& Key) const override;
  void DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) override;
  void DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) override;
  void DoLoadPayloadFromDb(const QString& anItemId) override;
  void DoApplyPayloadToDb(const QString& anItemId) override;

  TXqvCliModelLibItemMovieData FData;
};

// Xqv.Cli.Models.LibItem.Movie's registration (container and registry).
void RegisterModelLibItemMovie(xqv::di::Container& aContainer);
