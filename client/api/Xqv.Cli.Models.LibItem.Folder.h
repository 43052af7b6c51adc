#pragma once
// The model of a folder of the library tree: kind "folder", no payload of its own (an empty
// "folder" element); its contents travel beside the XML.
#include "Xqv.Cli.Models.LibItem.Base.h"

class IXqvCliModelLibItemFolder : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemFolder : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemFolder {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
};

// Xqv.Cli.Models.LibItem.Folder's registration (container and registry).
void RegisterModelLibItemFolder(xqv::di::Container& aContainer);
