#include "Xqv.Cli.RVItem.Graphic.h"

namespace {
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
  StyleNo = aStyleNo;
  Resizable = false;
}

bool TXqvRVGraphicItemInfo::LibraryPictureBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const {
  switch (aProperty) {
    case TRVItemBoolPropertyEx::rvbpJump: return !Tag.isEmpty();
    case TRVItemBoolPropertyEx::rvbpAllowsFocus:
    case TRVItemBoolPropertyEx::rvbpXORFocus: return true;
    default: return TRVGraphicItemInfo::GetBoolValueEx(aProperty, aStyle);
  }
}

void TXqvRVGraphicItemInfo::Assign(const TCustomRVItemInfo& aSource) {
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
    case XqvRVExtraStrPropHtmlClassNames: XqvHtmlClassNames = aValue; return true;
    case XqvRVExtraStrPropId: XqvId = aValue; return true;
    default: return TRVGraphicItemInfo::SetExtraStrPropertyEx(aProp, aValue);
  }
}

bool TXqvRVGraphicItemInfo::GetExtraStrPropertyReformat(int aProp) const {
  if (aProp == XqvRVExtraStrPropHtmlClassNames || aProp == XqvRVExtraStrPropId) return false;
  return TRVGraphicItemInfo::GetExtraStrPropertyReformat(aProp);
}

void TXqvRVGraphicItemInfo::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TRVGraphicItemInfo::GetExtraCustomProperties(aProps);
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
