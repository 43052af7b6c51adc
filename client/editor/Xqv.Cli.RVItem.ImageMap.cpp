#include "Xqv.Cli.RVItem.ImageMap.h"

#include <QStringList>

#include "RVHTMLSavingData.h"
#include "RVHTMLWriter.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {
QString AreaText(const QString& aText) {
  QString r = XqvHtmlAttributeText(aText);
  r.replace(QLatin1String("&quot;"), QLatin1String("&#34;"));
  return r;
}

QString AreaAttributes(const QString& aText, const QString& aLink) {
  QString target, extras;
  if (XqvEditorHelper) XqvEditorHelper->GetHyperlinkTargetExtraFromString(aLink, target, extras);
  else target = aLink;
  auto utils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  const QString href = utils ? utils->HTMLEncode(target) : XqvHtmlAttributeText(target);
  const QString text = AreaText(aText);
  return QStringLiteral(" alt=\"%1\" title=\"%1\"").arg(text) + QStringLiteral(" href=\"%1\" %2").arg(href, extras);
}
}  // namespace

QString TXqvRVItemImageMap::ConvertImageMapTextToHtml(const QString& anImageMapText, bool doXhtml) {
  const QStringList t = anImageMapText.split(QLatin1Char('|'));
  const QString close = doXhtml ? QStringLiteral(" />") : QStringLiteral(">");
  QString r;
  qsizetype i = 0;
  auto coords = [&](qsizetype aFirst, qsizetype aCount) {
    QStringList c;
    for (qsizetype k = 0; k < aCount; ++k) c << XqvHtmlAttributeText(t[aFirst + k]);
    return c.join(QLatin1Char(','));
  };
  while (i < t.size()) {
    const QString& shape = t[i];
    qsizetype count = 0;
    const char* name = nullptr;
    qsizetype first = i + 1;
    if (shape == QLatin1String("R")) {
      name = "rect";
      count = 4;
    } else if (shape == QLatin1String("C")) {
      name = "circle";
      count = 3;
    } else if (shape == QLatin1String("P")) {
      name = "poly";
      if (first >= t.size()) break;
      bool ok = false;
      const int n = t[first].trimmed().toInt(&ok);
      if (!ok || n < 0 || n > (t.size() - first) / 2) break;  // more pairs than tokens: they run out
      count = 2 * qsizetype(n);
      ++first;
    } else {
      break;
    }
    // The coordinates, the text and the link must all be there.
    if (first + count + 2 > t.size()) break;
    r += QStringLiteral("<area shape=\"%1\" coords=\"").arg(QLatin1String(name)) + coords(first, count) +
         QLatin1Char('"') + AreaAttributes(t[first + count], t[first + count + 1]) + close;
    i = first + count + 2;
  }
  return r;
}

bool TXqvRVItemImageMap::SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString&,
                                    TRVHTMLSavingData& aSavingData) {
  QByteArray element;
  RVSavePictureToHTML(element, aData, aItemNo, aSavingData, HtmlExtraAttributes(aSavingData));
  if (element.isEmpty()) return true;
  const QString text =
      XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaStringValue(ItemText, QStringLiteral("imagemap"), QString())
                          : QString();
  const QByteArray name = NewCompactId().toLatin1();
  const bool xhtml = aSavingData.IsXHTML() && element.endsWith(" />");
  const QByteArray areas = aSavingData.ToOutput(ConvertImageMapTextToHtml(text, xhtml));
  const QByteArray map = "<map name=\"" + name + "\">" + areas + "</map>";
  if (xhtml) {
    element.insert(element.size() - 3, " usemap=\"#" + name + '"');
    aOut += element + map;
  } else {
    element.chop(1);
    aOut += element + " usemap=\"#" + name + "\">" + map;
  }
  return true;
}
