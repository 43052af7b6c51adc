#pragma once
// The model of raw HTML code (the code is the item's content): kind "html_code", no payload of its own (an empty
// "html_code" element); its contents travel beside the XML.
#include "Xqv.Cli.Models.LibItem.Base.h"

class IXqvCliModelLibItemRawCode : public virtual IXqvCliModelLibraryItem {};

class TXqvCliModelLibItemRawCode : public TXqvCliModelLibraryItemBase, public virtual IXqvCliModelLibItemRawCode {
 public:
  QString GetKind() const override;
  int GetKindDb() const override;
};

// Xqv.Cli.Models.LibItem.RawCode's registration (container and registry).
void RegisterModelLibItemRawCode(xqv::di::Container& aContainer);
