/*
 * Writes a library picture together with an HTML map of its clickable areas. SaveToHTML lets the
 * writer produce the picture element, fetches the area text from the library item's meta data,
 * converts it and joins element and map by a new name. The conversion does not depend on the item
 * and can be called on its own.
 */
#include "Xqv.Cli.RVItem.ImageMap.h"

#include <QStringList>

#include "RVHTMLSavingData.h"
#include "RVHTMLWriter.h"
#include "Xqv.Cli.ImageMap.Areas.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {
QString AreaText(const QString& aText) {
  QString r = XqvHtmlAttributeText(aText);
  // A literal "&quot;" in the text has already become "&amp;quot;", so this replaces only
  // references made from real quotes.
  r.replace(QLatin1String("&quot;"), QLatin1String("&#34;"));
  return r;
}

QString AreaAttributes(const QString& aText, const QString& aLink) {
  QString target, extras;
  // Without the helper the whole link serves as the target and there are no extras.
  if (XqvEditorHelper) XqvEditorHelper->GetHyperlinkTargetExtraFromString(aLink, target, extras);
  else target = aLink;
  auto utils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  const QString href = utils ? utils->HTMLEncode(target) : XqvHtmlAttributeText(target);
  const QString text = AreaText(aText);
  // The title is filled into a string of its own, and href and extras go in with one call. A "%1"
  // in a title or a "%20" in an address is thus not taken for a placeholder.
  return QStringLiteral(" alt=\"%1\" title=\"%1\"").arg(text) + QStringLiteral(" href=\"%1\" %2").arg(href, extras);
}
}  // namespace

QString TXqvRVItemImageMap::ConvertImageMapTextToHtml(const QString& anImageMapText, bool doXhtml) {
  // The one reader of the image-map text: quoted titles and links may hold
  // "|" and quotes. Text that stops being a list of whole areas gives the
  // areas before the bad item, as the editor loads them.
  TXqvImageMapAreas areas;
  try {
    areas = XqvImageMapAreasFromText(anImageMapText);
  } catch (const EXqvImageMapText& e) {
    areas = e.Areas;
  }
  const QString close = doXhtml ? QStringLiteral(" />") : QStringLiteral(">");
  QString r;
  for (const TXqvImageMapArea& a : areas) {
    QStringList coords;
    const char* name = "rect";
    switch (a.Kind) {
      case imakRectangle:
        // HTML wants corners, not sizes: left 10, top 20, width 30 and height 40 give 10,20,40,60.
        // The sums are 64-bit so that large values do not overflow int.
        coords << QString::number(a.Left) << QString::number(a.Top) << QString::number(qint64(a.Left) + a.Width)
               << QString::number(qint64(a.Top) + a.Height);
        break;
      case imakCircle:
        name = "circle";
        // The width is the diameter and the height is not used: left 10, top 20, width 30 give
        // centre 25,35 and radius 15.
        coords << QString::number(qint64(a.Left) + a.Width / 2) << QString::number(qint64(a.Top) + a.Width / 2)
               << QString::number(a.Width / 2);
        break;
      case imakPolygon:
        name = "poly";
        for (const QPoint& p : a.Points) coords << QString::number(p.x()) << QString::number(p.y());
        break;
    }
    r += QStringLiteral("<area shape=\"%1\" coords=\"").arg(QLatin1String(name)) + coords.join(QLatin1Char(',')) +
         QLatin1Char('"') + AreaAttributes(a.Title, a.Link) + close;
  }
  return r;
}

bool TXqvRVItemImageMap::SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString&,
                                    TRVHTMLSavingData& aSavingData) {
  QByteArray element;
  RVSavePictureToHTML(element, aData, aItemNo, aSavingData, HtmlExtraAttributes(aSavingData));
  // No picture element was written, so a map would have nothing to refer to it.
  if (element.isEmpty()) return true;
  const QString text =
      XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaStringValue(ItemText, QStringLiteral("imagemap"), QString())
                          : QString();
  // A new name per save keeps two uses of the same library item on one page from sharing a map
  // name.
  const QByteArray name = NewCompactId().toLatin1();
  // The element's real ending is tested too, because the insertion below counts back exactly the
  // three characters of " />".
  const bool xhtml = aSavingData.IsXHTML() && element.endsWith(" />");
  const QByteArray areas = aSavingData.ToOutput(ConvertImageMapTextToHtml(text, xhtml));
  const QByteArray map = "<map name=\"" + name + "\">" + areas + "</map>";
  if (xhtml) {
    element.insert(element.size() - 3, " usemap=\"#" + name + '"');
    aOut += element + map;
  } else {
    // The closing ">" is taken off and written again after the usemap attribute.
    element.chop(1);
    aOut += element + " usemap=\"#" + name + "\">" + map;
  }
  return true;
}
