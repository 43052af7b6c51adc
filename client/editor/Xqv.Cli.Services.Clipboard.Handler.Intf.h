#pragma once
// The library item clipboard handler: puts library items (with their content
// and source content) on the clipboard and pastes them into the open
// project. The editor helper hands it the library items a copied piece of
// document refers to; the clipboard services implement it.
#include <QStringList>

#include "Xqv.Services.h"

class IXqvCliServiceClipboardHandler : public virtual IXqvService {
 public:
  // Adds the listed items to the clipboard the caller has open (no cut);
  // true when anything was copied.
  virtual bool CopyLibraryItems(const QStringList& anItemIds) = 0;
  // Copies (or, with aCut, cuts) the items selected in the library tree,
  // with the items inside selected folders.
  virtual void CopySelectedLibraryItems(bool aCut) = 0;
  // True when the clipboard holds a copy that can be pasted.
  virtual bool CanPaste() = 0;
  // Pastes such a copy into the library.
  virtual void Paste() = 0;
};
