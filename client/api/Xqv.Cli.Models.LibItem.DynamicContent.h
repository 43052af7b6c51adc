#pragma once
// The model of dynamic content (its script is the item's content): kind "dynamic_content", no payload of its own (an empty
// "dynamic_content" element); its contents travel beside the XML.
#include "Xqv.Cli.Models.LibItem.Base.h"

class IXqvCliModelLibItemDynamicContent : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemDynamicContent : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemDynamicContent {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
};

// Xqv.Cli.Models.LibItem.DynamicContent's registration (container and registry).
void RegisterModelLibItemDynamicContent(xqv::di::Container& aContainer);
