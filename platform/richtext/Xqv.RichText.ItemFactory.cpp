/*
 * Turns style numbers and class names into new document items. Registration fills one shared
 * registry, with a map from style number to class and another from lower-case name to style
 * number, so a search by name goes through the number. A stream's style number is checked against
 * the built-in ones first, then the registry, and last gets a stock class of the requested
 * payload. A class has to be registered before its aliases.
 */
#include "Xqv.RichText.ItemFactory.h"

#include <QHash>

namespace {

struct TRegisteredClass {
  QString ClassName;
  TRVItemCreator Create;
  // Taken from a probe item at registration, so CreateForStream can compare payloads without
  // creating anything.
  TRVItemPayload Payload;
};

struct TRegistry {
  QHash<int, TRegisteredClass> ByStyle;
  QHash<QString, int> ByName;       // class names and aliases, lower case
  // Empty means that plain pictures become TRVGraphicItemInfo.
  TRVItemCreator PictureClass;
};

TRegistry& Registry() {
  // Built on first use, so registrations made during static initialization find it ready.
  static TRegistry r;
  return r;
}

TRVItemPtr CreateBase(TRVItemPayload aPayload, int aStyleNo) {
  TRVItemPtr item;
  switch (aPayload) {
    case TRVItemPayload::Text: item = std::make_unique<TRVTextItemInfo>(aStyleNo); break;
    case TRVItemPayload::Break: item = std::make_unique<TRVBreakItemInfo>(); break;
    case TRVItemPayload::Picture:
      if (aStyleNo == rvsHotPicture || aStyleNo == rvsHotspot) item = std::make_unique<TRVHotGraphicItemInfo>();
      else if (aStyleNo == rvsPicture && Registry().PictureClass) item = Registry().PictureClass();
      else item = std::make_unique<TRVGraphicItemInfo>();
      break;
    case TRVItemPayload::Marker: item = std::make_unique<TRVMarkerItemInfo>(); break;
    case TRVItemPayload::Tab: item = std::make_unique<TRVTabItemInfo>(); break;
    case TRVItemPayload::Table: item = std::make_unique<TRVTableItemInfo>(); break;
    case TRVItemPayload::Label: item = std::make_unique<TRVLabelItemInfo>(); break;
    case TRVItemPayload::Note: item = std::make_unique<TRVNoteItemInfo>(aStyleNo); break;
    case TRVItemPayload::NoteReference: item = std::make_unique<TRVNoteReferenceItemInfo>(); break;
  }
  // A hotspot is turned into a hot picture; other numbers are kept even when the class is only a
  // fallback. The item is null here if the picture creator returned null.
  if (item) item->StyleNo = aStyleNo == rvsHotspot ? rvsHotPicture : aStyleNo;
  return item;
}

}  // namespace

bool TRVItemFactory::BuiltInPayload(int aStyleNo, TRVItemPayload& p) {
  // Zero and positive numbers index text styles, so they carry text whether or not such a style
  // exists.
  if (aStyleNo >= 0) { p = TRVItemPayload::Text; return true; }
  switch (aStyleNo) {
    case rvsBreak: p = TRVItemPayload::Break; return true;
    case rvsPicture: case rvsHotspot: case rvsHotPicture: p = TRVItemPayload::Picture; return true;
    case rvsListMarker: p = TRVItemPayload::Marker; return true;
    case rvsTab: p = TRVItemPayload::Tab; return true;
    case rvsTable: p = TRVItemPayload::Table; return true;
    case rvsLabel: p = TRVItemPayload::Label; return true;
    case rvsFootnote: case rvsEndnote: case rvsSidenote: case rvsTextBox: p = TRVItemPayload::Note; return true;
    case rvsNoteReference: p = TRVItemPayload::NoteReference; return true;
    default: return false;
  }
}

void TRVItemFactory::RegisterItemClass(int aStyleNo, const QString& aClassName, TRVItemCreator aCreate) {
  if (!aCreate) return;
  // The probe is made before aCreate is moved into the map and can no longer be relied on. A
  // creator that yields null registers nothing.
  TRVItemPtr probe = aCreate();
  if (!probe) return;
  TRegistry& r = Registry();
  r.ByStyle.insert(aStyleNo, TRegisteredClass{aClassName, std::move(aCreate), probe->Payload()});
  r.ByName.insert(aClassName.toLower(), aStyleNo);
}

void TRVItemFactory::RegisterClassAlias(const QString& aAlias, const QString& aClassName) {
  TRegistry& r = Registry();
  auto it = r.ByName.constFind(aClassName.toLower());
  // The alias is bound to the number found now, so an alias for a class not yet registered has no
  // effect.
  if (it != r.ByName.constEnd()) r.ByName.insert(aAlias.toLower(), it.value());
}

void TRVItemFactory::SetPictureClass(TRVItemCreator aCreate) { Registry().PictureClass = std::move(aCreate); }

bool TRVItemFactory::IsRegistered(int aStyleNo) { return Registry().ByStyle.contains(aStyleNo); }

QString TRVItemFactory::ClassNameOf(int aStyleNo) {
  auto it = Registry().ByStyle.constFind(aStyleNo);
  return it == Registry().ByStyle.constEnd() ? QString() : it->ClassName;
}

TRVItemPtr TRVItemFactory::CreateForStream(int aStyleNo, TRVItemPayload aPayload) {
  TRVItemPayload builtIn;
  if (BuiltInPayload(aStyleNo, builtIn)) {
    // The payload decides how the following bytes are read, so rvsTab with a Table payload gives
    // null instead of a tab.
    if (builtIn != aPayload) return nullptr;
    return CreateBase(aPayload, aStyleNo);
  }
  auto it = Registry().ByStyle.constFind(aStyleNo);
  if (it != Registry().ByStyle.constEnd() && it->Payload == aPayload) {
    // If the creator returns null, control falls through to the layer's own class below.
    TRVItemPtr item = it->Create();
    if (item) {
      item->StyleNo = aStyleNo;
      return item;
    }
  }
  // A text payload under a negative number would make a text item of an
  // invalid style: refused.
  if (aPayload == TRVItemPayload::Text) return nullptr;
  return CreateBase(aPayload, aStyleNo);
}

TRVItemPtr TRVItemFactory::CreateByClassName(const QString& aClassName) {
  TRegistry& r = Registry();
  auto it = r.ByName.constFind(aClassName.toLower());
  if (it == r.ByName.constEnd()) return nullptr;
  auto c = r.ByStyle.constFind(it.value());
  return c == r.ByStyle.constEnd() ? nullptr : c->Create();
}

void TRVItemFactory::UnregisterAll() {
  Registry().ByStyle.clear();
  Registry().ByName.clear();
  Registry().PictureClass = nullptr;
}
