/*
 * Moves a movie's height and width between FData, two XML attributes and two integer meta rows.
 * Both load paths end at the same default size when a value is absent, and an XML value that is no
 * integer is treated the same way.
 */
#include "Xqv.Cli.Models.LibItem.Movie.h"

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {
const QString kMetaHeight = QStringLiteral("height");
const QString kMetaWidth = QStringLiteral("width");
// These repeat the initial values in TXqvCliModelLibItemMovieData. The reset uses the struct's and
// the fallbacks below use these, so the two must be changed together.
constexpr int kDefaultHeight = 200;
constexpr int kDefaultWidth = 320;
}  // namespace

QString TXqvCliModelLibItemMovie::GetKind() const { return QStringLiteral("movie"); }
int TXqvCliModelLibItemMovie::GetKindDb() const { return xlkMovie; }

bool TXqvCliModelLibItemMovie::IsPayloadMetaKey(const QString& Key) const {
  // Covers the two keys that the database load and apply use; a new payload row needs its key
  // added here as well.
  return XqvSameTextAscii(Key, kMetaHeight) || XqvSameTextAscii(Key, kMetaWidth);
}

void TXqvCliModelLibItemMovie::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node aNode) {
  GuardedPayload("DoLoadAdditionalItemPayloadFromXml", [&] {
    DoResetAdditionalPayload();
    QString text;
    // An absent height keeps the 200 from the reset. A height of "abc" fails to parse and is set
    // to 200 explicitly, so the result does not depend on what the failed parse left in the field.
    if (XqvLibItemAttr(aNode, "height", text) && !XqvLibItemTryStrToInt(text, FData.Height))
      FData.Height = kDefaultHeight;
    if (XqvLibItemAttr(aNode, "width", text) && !XqvLibItemTryStrToInt(text, FData.Width))
      FData.Width = kDefaultWidth;
  });
}

void TXqvCliModelLibItemMovie::DoSaveAdditionalItemPayloadToXml(pugi::xml_node aNode) {
  GuardedPayload("DoSaveAdditionalItemPayloadToXml", [&] {
    XqvLibItemSetAttr(aNode, "height", QString::number(FData.Height));
    XqvLibItemSetAttr(aNode, "width", QString::number(FData.Width));
  });
}

void TXqvCliModelLibItemMovie::DoLoadPayloadFromDb(const QString& anItemId) {
  FData.Height = LibraryItemsMeta().GetItemMetaIntValue(anItemId, kMetaHeight, kDefaultHeight);
  FData.Width = LibraryItemsMeta().GetItemMetaIntValue(anItemId, kMetaWidth, kDefaultWidth);
}

void TXqvCliModelLibItemMovie::DoApplyPayloadToDb(const QString& anItemId) {
  LibraryItemsMeta().SetItemMetaIntValue(anItemId, kMetaHeight, FData.Height);
  LibraryItemsMeta().SetItemMetaIntValue(anItemId, kMetaWidth, FData.Width);
}

void RegisterModelLibItemMovie(xqv::di::Container& aContainer) {
  XqvRegisterLibraryItemModelType<IXqvCliModelLibItemMovie, TXqvCliModelLibItemMovie>(aContainer, xlkMovie, "movie");
}
