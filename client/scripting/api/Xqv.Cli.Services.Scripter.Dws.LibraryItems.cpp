// The project library as scripts see it: items, their contents and
// pictures, the cache of their captions and sizes, and their meta values.
#include <QPainter>

#include <algorithm>

#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_LibraryItems.h"

using namespace xqv::script;

namespace {
using L = TXqvLibraryItems;
using LEx = TXqvLibraryItemsEx;
using LC = TXqvLibraryItemsCache;

// A cache entry as a script holds it. An entry the cache hands out stays
// the cache's: the script object only names it and checks, before any use,
// that the cache still holds that very entry for its id (the cache frees
// entries when items go or the project closes). One a script makes with
// Create is its own.
class TXqvScriptCacheEntry {
 public:
  TXqvScriptCacheEntry() : FOwn(std::make_unique<TXqvLibraryItemsCacheInfo>()) {}
  explicit TXqvScriptCacheEntry(const TXqvLibraryItemsCacheInfo* anEntry) : FId(anEntry->Id()), FEntry(anEntry) {}
  // The entry, or null when the cache has let it go.
  const TXqvLibraryItemsCacheInfo* Entry() const {
    if (FOwn) return FOwn.get();
    const TXqvLibraryItemsCacheInfo* now = XqvLibraryItemsCache ? XqvLibraryItemsCache->GetItemFromCache(FId) : nullptr;
    return now == FEntry ? now : nullptr;
  }

 private:
  QString FId;
  const TXqvLibraryItemsCacheInfo* FEntry = nullptr;
  std::unique_ptr<TXqvLibraryItemsCacheInfo> FOwn;
};

struct TCacheEntryResult {
  const TXqvLibraryItemsCacheInfo* Entry = nullptr;
};

// Pictures of the program cross as the TGraphic of "XqvSystem": a raster
// picture as its image, any other drawn at its own size; the bytes it was
// read from are kept, so an unchanged picture is stored back exactly.
constexpr int kMaxPictureSide = 16384;

std::unique_ptr<TXqvGraphic> ScriptGraphicOf(TXqvPicture& aPicture) {
  const QByteArray bytes = aPicture.SaveToBytes();
  QImage image;
  QByteArray format = "PNG";
  if (auto* raster = dynamic_cast<TXqvRasterPicture*>(&aPicture)) {
    image = raster->Image();
    if (!raster->ImageFormat().isEmpty()) format = raster->ImageFormat().toUpper();
  } else if (!aPicture.GetEmpty() && aPicture.GetWidth() <= kMaxPictureSide && aPicture.GetHeight() <= kMaxPictureSide) {
    image = QImage(aPicture.GetWidth(), aPicture.GetHeight(), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      aPicture.Draw(painter, QRect(0, 0, image.width(), image.height()));
    }
  }
  return std::make_unique<TXqvGraphic>(std::move(image), format, bytes);
}

// A script's content stream for the library: the whole stream, whatever
// its position; nil passes as nil.
template <bool (L::*Set)(const QString&, QIODevice*)>
bool SetPayload(L& o, const QString& anItemId, TXqvStream* aContent) {
  if (!aContent) return (o.*Set)(anItemId, nullptr);
  TXqvWholeStream whole(*aContent);
  return (o.*Set)(anItemId, whole.Device());
}

struct TGraphicResult {
  std::unique_ptr<TXqvPicture> Picture;
};
}  // namespace

template <>
struct xqv::script::TResult<TGraphicResult> {
  static void Write(TXqvScriptCallInfo& c, const TGraphicResult& v) {
    static const QString cls = QStringLiteral("TGraphic");
    if (!v.Picture || !c.HasClass(cls)) return;
    std::unique_ptr<TXqvGraphic> g = ScriptGraphicOf(*v.Picture);
    c.SetResultObject(c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(g.release())));
  }
};

template <>
struct xqv::script::TResult<TCacheEntryResult> {
  static void Write(TXqvScriptCallInfo& c, const TCacheEntryResult& v) {
    static const QString cls = QStringLiteral("TXqvLibraryItemsCacheInfo");
    if (!v.Entry || !c.HasClass(cls)) return;
    c.SetResultObject(c.CreateObject(cls, TXqvScriptNativeRef::Owned(new TXqvScriptCacheEntry(v.Entry))));
  }
};

TDwsReg_XqvLibraryItems::TDwsReg_XqvLibraryItems() = default;
TDwsReg_XqvLibraryItems::~TDwsReg_XqvLibraryItems() = default;

void TDwsReg_XqvLibraryItems::DoRegister() {
  TXqvScriptUnit& u = U();
  FExposer_TXqvLibraryItemsInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvLibraryItemsInfo>>(&u);
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvLibraryItemAttachMode>());
  // No published members: a script can make one, or hold one of the
  // cache's and compare it with nil.
  u.AddClass(QStringLiteral("TXqvLibraryItemsCacheInfo"))
      .Constructor(QStringLiteral("Create"), {}, TDwsReg_ObjectExposer::Handler([](TXqvScriptCallInfo& c) {
                     if (TXqvScriptNativeRef* n = c.Native()) *n = TXqvScriptNativeRef::Owned(new TXqvScriptCacheEntry());
                   }));

  const auto id = P("anItemId", "String");
  DeclareApiClass(
      u, {"TXqvLibraryItems", "TXqvFuncBase", true,
          {
              Fn("CreateItem", {}, "String", Native(&L::CreateItem)),
              Fn("DeleteItem", {id}, "Boolean", Native(&L::DeleteItem)),
              Fn("GetItemByCaption", {P("aCaption", "String")}, "String", Native(&L::GetItemByCaption)),
              Fn("GetItemCaption", {id}, "String", Native(&L::GetItemCaption)),
              Fn("GetItemContent", {id}, "TMemoryStream", Native(&L::GetItemContent)),
              Fn("GetItemContentAsText", {id}, "String", Native(&L::GetItemContentAsText)),
              Fn("GetItemContentChecksum", {id}, "String", Native(&L::GetItemContentChecksum)),
              Fn("GetItemExtension", {id}, "String", Native(&L::GetItemExtension)),
              Fn("GetItemKind", {id}, "Integer", Native(&L::GetItemKind)),
              // an empty array: every item
              Fn("GetItemList", {P("aIncludingKinds", "array of Integer")}, "TXqvLibraryItemsInfoArray",
                 Native(&L::GetItemList)),
              Fn("GetItemParent", {id}, "String", Native(&L::GetItemParent)),
              Fn("GetItemSource", {id}, "Integer", Native(&L::GetItemSource)),
              Fn("GetItemSourceContent", {id}, "TMemoryStream", Native(&L::GetItemSourceContent)),
              Fn("GetItemSourceContentChecksum", {id}, "String", Native(&L::GetItemSourceContentChecksum)),
              Fn("GetItemsWithSameContent", {id, P("aFilteredItems", "array of String")}, "TXqvLibraryItemsInfoArray",
                 Native(&L::GetItemsWithSameContent)),
              Fn("GetItemUrlFile", {id}, "String", Native(&L::GetItemUrlFile)),
              Fn("GetItemUrlFileAbsolute", {id}, "String", Native(&L::GetItemUrlFileAbsolute)),
              Fn("GetItemUrlLink", {id}, "String", Native(&L::GetItemUrlLink)),
              Fn("GetProjectItem", {}, "String", Native(&L::GetProjectItem)),
              Fn("MoveItem", {id, P("aReferencedItemId", "String"), P("oAttachMode", "TXqvLibraryItemAttachMode")},
                 "Boolean", Native(&L::MoveItem)),
              Fn("SetItemCaption", {id, P("aCaption", "String")}, "String", Native(&L::SetItemCaption)),
              // the whole stream, whatever its position; the script keeps it
              Fn("SetItemContent", {id, P("aContent", "TStream")}, "Boolean", Native(&SetPayload<&L::SetItemContent>)),
              Fn("SetItemContentFromFile", {id, P("aContentFile", "String")}, "Boolean", Native(&L::SetItemContentFromFile)),
              Fn("SetItemContentFromText", {id, P("aContentText", "String")}, "Boolean", Native(&L::SetItemContentFromText)),
              Fn("SetItemExtension", {id, P("anExtension", "String")}, "Boolean", Native(&L::SetItemExtension)),
              Fn("SetItemKind", {id, P("aKind", "Integer")}, "Boolean", Native(&L::SetItemKind)),
              Fn("SetItemSource", {id, P("aSource", "Integer")}, "Boolean", Native(&L::SetItemSource)),
              Fn("SetItemSourceContent", {id, P("aContent", "TStream")}, "Boolean",
                 Native(&SetPayload<&L::SetItemSourceContent>)),
              Fn("SetItemUrlFile", {id, P("anUrlFile", "String")}, "Boolean", Native(&L::SetItemUrlFile)),
              Fn("SetItemUrlLink", {id, P("anUrlLink", "String")}, "Boolean", Native(&L::SetItemUrlLink)),
          }});
  DeclareApiClass(
      u, {"TXqvLibraryItemsEx", "TXqvFuncBase", true,
          {
              Fn("FilterCaptionString", {P("aCaption", "String")}, "String",
                 Native([](LEx&, QString aCaption) { return LEx::FilterCaptionString(aCaption); })),
              Fn("GetItemContentGraphic",
                 {id, P("anEditorDisplayWidth", "Integer", 0), P("anEditorDisplayHeight", "Integer", 0)}, "TGraphic",
                 Native([](LEx& o, QString anItemId, int aWidth, int aHeight) {
                   return TGraphicResult{o.GetItemContentGraphic(anItemId, aWidth, aHeight)};
                 })),
              // nil, or a graphic without a picture: nothing stored (False)
              Fn("SetItemContentGraphic", {id, P("aGraphic", "TGraphic")}, "Boolean",
                 Native([](LEx& o, QString anItemId, TXqvGraphic* aGraphic) {
                   // the picture class of the graphic's bytes
                   std::unique_ptr<TXqvPicture> picture = aGraphic ? o.PictureFromBytes(aGraphic->SaveToBytes()) : nullptr;
                   return o.SetItemContentGraphic(anItemId, picture.get());
                 })),
              Proc("SetVariableValueByName", {P("aVariableName", "String"), P("aVariableValue", "String")},
                   Native(&LEx::SetVariableValueByName)),
          }});
  DeclareApiClass(
      u, {"TXqvLibraryItemsCache", "TXqvFuncBase", true,
          {
              Fn("GenerateUniqueCaption", {P("aBaseCaption", "String"), P("aFilteredItems", "array of String")}, "String",
                 Native(&LC::GenerateUniqueCaption)),
              // the cache's own entry, never freed by the script
              Fn("GetItemFromCache", {id}, "TXqvLibraryItemsCacheInfo",
                 Native([](LC& o, QString anItemId) { return TCacheEntryResult{o.GetItemFromCache(anItemId)}; })),
          }});
  DeclareApiClass(u, {"TXqvLibraryItemsMeta", "TXqvFuncBaseMetaWithId", true, {}});
}

TXqvScriptNativeRef TDwsReg_XqvLibraryItems::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvLibraryItems") return GlobalRef(XqvLibraryItems);
  if (aGlobalName == u"XqvLibraryItemsEx") return GlobalRef(XqvLibraryItemsEx);
  if (aGlobalName == u"XqvLibraryItemsCache") return GlobalRef(XqvLibraryItemsCache);
  if (aGlobalName == u"XqvLibraryItemsMeta") return GlobalRef(XqvLibraryItemsMeta);
  return {};
}
