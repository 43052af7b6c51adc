#pragma once
// The model of a snippet (its rich text is the item's content): kind "snippet", no payload of its own (an empty
// "snippet" element); its contents travel beside the XML.
#include "Xqv.Cli.Models.LibItem.Base.h"

class IXqvCliModelLibItemSnippet : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemSnippet : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemSnippet {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
};

// Xqv.Cli.Models.LibItem.Snippet's registration (container and registry).
void RegisterModelLibItemSnippet(xqv::di::Container& aContainer);
