#pragma once
// The model of a document (its file is the item's content or a linked file): kind "document", no payload of its own (an empty
// "document" element); its contents travel beside the XML.
#include "Xqv.Cli.Models.LibItem.Base.h"

class IXqvCliModelLibItemDocument : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemDocument : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemDocument {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
};

// Xqv.Cli.Models.LibItem.Document's registration (container and registry).
void RegisterModelLibItemDocument(xqv::di::Container& aContainer);
