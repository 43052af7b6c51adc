/*
 * Adds an HTML id and class names to the layer's picture. The two fields are reached by number as
 * extra string properties, by name as custom properties of the stream, and end up as attributes of
 * the written element. Property numbers and names other than these go on to the base class.
 * HtmlExtraAttributes is where the raw values become escaped HTML, so the fields themselves hold
 * the text as entered.
 */
#include "Xqv.Cli.RVItem.Graphic.h"

#include "RVHTMLWriter.h"

namespace {
// These names are the keys in stored documents: one method writes them and another compares them
// exactly. After a rename, values in existing documents would no longer reach the fields.
const QString kHtmlClassNames = QStringLiteral("XqvHtmlClassNames");
const QString kId = QStringLiteral("XqvId");
}  // namespace

TXqvRVGraphicItemInfo::TXqvRVGraphicItemInfo(const QByteArray& aGraphicData, const QString& aGraphicFormat,
                                             TRVVAlign aVAlign) {
  GraphicData = aGraphicData;
  GraphicFormat = aGraphicFormat;
  VAlign = aVAlign;
}

TXqvRVGraphicItemInfo::TXqvRVGraphicItemInfo(int aStyleNo, const QByteArray& aGraphicData,
                                             const QString& aGraphicFormat, TRVVAlign aVAlign)
    : TXqvRVGraphicItemInfo(aGraphicData, aGraphicFormat, aVAlign) {
  // Set after the delegated constructor has run, which leaves the style number and resizability of
  // an ordinary picture.
  StyleNo = aStyleNo;
  Resizable = false;
}

// Whether the picture is a link depends on its tag at the time of the call, while it can take the
// focus with or without a link.
bool TXqvRVGraphicItemInfo::LibraryPictureBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const {
  switch (aProperty) {
    case TRVItemBoolPropertyEx::rvbpJump: return !Tag.isEmpty();
    case TRVItemBoolPropertyEx::rvbpAllowsFocus:
    case TRVItemBoolPropertyEx::rvbpXORFocus: return true;
    default: return TRVGraphicItemInfo::GetBoolValueEx(aProperty, aStyle);
  }
}

void TXqvRVGraphicItemInfo::Assign(const TCustomRVItemInfo& aSource) {
  // A source of another class has no such fields, so the present values stay; the base still
  // copies its own part.
  if (auto g = dynamic_cast<const TXqvRVGraphicItemInfo*>(&aSource)) {
    XqvHtmlClassNames = g->XqvHtmlClassNames;
    XqvId = g->XqvId;
  }
  TRVGraphicItemInfo::Assign(aSource);
}

bool TXqvRVGraphicItemInfo::GetExtraStrPropertyEx(int aProp, QString& aValue) const {
  switch (aProp) {
    case XqvRVExtraStrPropHtmlClassNames: aValue = XqvHtmlClassNames; return true;
    case XqvRVExtraStrPropId: aValue = XqvId; return true;
    default: return TRVGraphicItemInfo::GetExtraStrPropertyEx(aProp, aValue);
  }
}

bool TXqvRVGraphicItemInfo::SetExtraStrPropertyEx(int aProp, const QString& aValue) {
  switch (aProp) {
    // Stored without checks or escaping. Escaping here as well would turn "&" into "&amp;amp;" in
    // the HTML.
    case XqvRVExtraStrPropHtmlClassNames: XqvHtmlClassNames = aValue; return true;
    case XqvRVExtraStrPropId: XqvId = aValue; return true;
    default: return TRVGraphicItemInfo::SetExtraStrPropertyEx(aProp, aValue);
  }
}

bool TXqvRVGraphicItemInfo::GetExtraStrPropertyReformat(int aProp) const {
  // Neither field affects the picture's size or look, so the layout stays valid.
  if (aProp == XqvRVExtraStrPropHtmlClassNames || aProp == XqvRVExtraStrPropId) return false;
  return TRVGraphicItemInfo::GetExtraStrPropertyReformat(aProp);
}

void TXqvRVGraphicItemInfo::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TRVGraphicItemInfo::GetExtraCustomProperties(aProps);
  // Empty fields are left out of the stream, and a newly created item that loads it simply keeps
  // its empty default.
  if (!XqvHtmlClassNames.isEmpty()) aProps.append({kHtmlClassNames, XqvHtmlClassNames});
  if (!XqvId.isEmpty()) aProps.append({kId, XqvId});
}

bool TXqvRVGraphicItemInfo::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kHtmlClassNames) {
    XqvHtmlClassNames = aValue;
    return true;
  }
  if (aName == kId) {
    XqvId = aValue;
    return true;
  }
  return TRVGraphicItemInfo::SetExtraCustomProperty(aName, aValue);
}

// One pass over the source characters, so the "&" of an inserted reference is not escaped again:
// a<&b becomes a&lt;&amp;b.
QString XqvHtmlAttributeText(const QString& aValue) {
  QString r;
  r.reserve(aValue.size());
  for (QChar c : aValue) {
    switch (c.unicode()) {
      case '&': r += QLatin1String("&amp;"); break;
      case '<': r += QLatin1String("&lt;"); break;
      case '>': r += QLatin1String("&gt;"); break;
      case '"': r += QLatin1String("&quot;"); break;
      case '\'': r += QLatin1String("&#39;"); break;
      // Tabs stay, while a line break becomes a blank and so still separates two class names.
      default: r += (c.unicode() < 0x20 && c.unicode() != 0x09) ? QChar(QLatin1Char(' ')) : c;
    }
  }
  return r;
}

QByteArray TXqvRVGraphicItemInfo::HtmlExtraAttributes(const TRVHTMLSavingData& aSavingData, bool doTrailingBlank) const {
  // Escaped (an entered quote or "<" would break the element); blanks stay,
  // so a class list stays a list.
  QByteArray r;
  if (!XqvHtmlClassNames.isEmpty())
    r += " class=\"" + aSavingData.ToOutput(XqvHtmlAttributeText(XqvHtmlClassNames)) + '"';
  if (!XqvId.isEmpty()) r += " id=\"" + aSavingData.ToOutput(XqvHtmlAttributeText(XqvId)) + '"';
  // Each attribute brings its own leading blank. With class names "a b" and id "x" the result is [
  // class="a b" id="x"]; with both empty it stays empty, even if a trailing blank was asked for.
  if (doTrailingBlank && !r.isEmpty()) r += ' ';
  return r;
}

bool TXqvRVGraphicItemInfo::SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString&,
                                       TRVHTMLSavingData& aSavingData) {
  RVSavePictureToHTML(aOut, aData, aItemNo, aSavingData, HtmlExtraAttributes(aSavingData));
  return true;
}
