#pragma once
// The registry of item classes by style number. The program registers its
// own content items under fixed negative style numbers before any document
// is read; a stream names items by style number, and a class can also be
// found by its class name or an older alias.
#include "Xqv.RichText.Items.h"

#include <QString>

#include <functional>

using TRVItemCreator = std::function<TRVItemPtr()>;

class TRVItemFactory {
 public:
  // Registers (or replaces) the class of a negative style number. The
  // creator makes an item whose StyleNo is aStyleNo.
  static void RegisterItemClass(int aStyleNo, const QString& aClassName, TRVItemCreator aCreate);
  // Another name under which a registered class is found.
  static void RegisterClassAlias(const QString& aAlias, const QString& aClassName);
  // The class created for every plain picture (style number -3); nullptr
  // restores the layer's own picture class.
  static void SetPictureClass(TRVItemCreator aCreate);
  static bool IsRegistered(int aStyleNo);
  static QString ClassNameOf(int aStyleNo);
  // The item for a style number read from a stream: the registered class
  // when its payload is aPayload, else the layer's class of that payload
  // with the style number kept (so an unknown class loses no data). Nullptr
  // when a built-in style number does not match its payload.
  static TRVItemPtr CreateForStream(int aStyleNo, TRVItemPayload aPayload);
  // A new item of the registered class of that name or alias, or nullptr.
  static TRVItemPtr CreateByClassName(const QString& aClassName);
  // The payload kind that a built-in style number carries, or false.
  static bool BuiltInPayload(int aStyleNo, TRVItemPayload& aPayload);
  // Forgets every registration (tests).
  static void UnregisterAll();
};
