#include "Xqv.Cli.RVItem.LibraryItems.h"

#include "Xqv.Utils.h"

bool ShowSmallerLibItems = false;

namespace {
const QString kVersion = QStringLiteral("xqv_li_v");
const QString kLibItemId = QStringLiteral("xqv_li_id");
const QString kCaption = QStringLiteral("xqv_caption");
const QString kCount = QStringLiteral("xqv_count");
const QString kIdCustom = QStringLiteral("xqv_id_cst");
const QString kIdInternal = QStringLiteral("xqv_id_int");

void Appearance(int aIcon, TRVColor aBorder, TRVColor aBack, bool aSmall, int& aIconIndex, TRVColor& aBorderColor,
                TRVColor& aBackColor, bool& aIsSmall) {
  aIconIndex = aIcon;
  aBorderColor = aBorder;
  aBackColor = aBack;
  aIsSmall = aSmall;
}
}  // namespace

int XqvRVReadIntProperty(const QString& aValue) {
  bool ok = false;
  const int v = aValue.trimmed().toInt(&ok);
  return ok ? v : -1;
}

// ------------------------------------------------------------ library item

void TXqvRVItemFromLib::SetLibItemId(const QString& aValue) {
  FLibItemId = aValue;
  if (FItemVersion < 1) FItemVersion = 1;
}

bool TXqvRVItemFromLib::GetBoolValue(TRVItemBoolProperty aProperty) const {
  if (aProperty == TRVItemBoolProperty::rvbpDrawingChangesFont) return true;
  return TXqvRVItemBase::GetBoolValue(aProperty);
}

void TXqvRVItemFromLib::Assign(const TCustomRVItemInfo& aSource) {
  if (auto l = dynamic_cast<const TXqvRVItemFromLib*>(&aSource)) {
    SetLibItemId(l->FLibItemId);
    FItemVersion = l->FItemVersion;
  }
  TXqvRVItemBase::Assign(aSource);
}

void TXqvRVItemFromLib::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemBase::GetExtraCustomProperties(aProps);
  aProps.append({kVersion, QString::number(FItemVersion)});
  aProps.append({kLibItemId, FLibItemId});
}

bool TXqvRVItemFromLib::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kVersion) {
    FItemVersion = XqvRVReadIntProperty(aValue);
    return true;
  }
  if (aName == kLibItemId) {
    SetLibItemId(aValue);
    return true;
  }
  return TXqvRVItemBase::SetExtraCustomProperty(aName, aValue);
}

// ------------------------------------------------------------------ counter

TXqvRVItemLibCounter::TXqvRVItemLibCounter() : TXqvRVItemFromLib(XqvRVStyleNoLibCounter), FIdInternal(NewCompactId()) {}

TXqvRVItemLibCounter::TXqvRVItemLibCounter(int aTextStyleNo, const QString& aText)
    : TXqvRVItemFromLib(XqvRVStyleNoLibCounter, aTextStyleNo, aText), FIdInternal(NewCompactId()) {}

void TXqvRVItemLibCounter::SetCaption(const QString& aValue) {
  if (aValue != FCaption) FCaption = aValue;
}

void TXqvRVItemLibCounter::Assign(const TCustomRVItemInfo& aSource) {
  if (auto c = dynamic_cast<const TXqvRVItemLibCounter*>(&aSource)) {
    SetCaption(c->FCaption);
    IdCustom = c->IdCustom;
    FIdInternal = c->FIdInternal;
  }
  TXqvRVItemFromLib::Assign(aSource);
}

void TXqvRVItemLibCounter::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemFromLib::GetExtraCustomProperties(aProps);
  aProps.append({kCaption, FCaption});
  aProps.append({kCount, QString::number(GeneratedCountValue)});
  aProps.append({kIdCustom, IdCustom});
  aProps.append({kIdInternal, FIdInternal});
}

bool TXqvRVItemLibCounter::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kCaption) {
    SetCaption(aValue);
    return true;
  }
  if (aName == kCount) {
    GeneratedCountValue = XqvRVReadIntProperty(aValue);
    return true;
  }
  if (aName == kIdCustom) {
    IdCustom = aValue;
    return true;
  }
  if (aName == kIdInternal) {
    FIdInternal = aValue;
    return true;
  }
  return TXqvRVItemFromLib::SetExtraCustomProperty(aName, aValue);
}

// ------------------------------------------------------------ placeholders

void TXqvRVItemLibMovie::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                  bool& aIsSmall) const {
  Appearance(33, 0xC0C0C0, 0xEEEEEE, false, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibDocument::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                     bool& aIsSmall) const {
  Appearance(29, 0xF1B39B, 0xF3EDE8, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibRawCode::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                    bool& aIsSmall) const {
  Appearance(256, 0xB0DCD4, 0xDEF6F5, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibSnippet::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                                    bool& aIsSmall) const {
  Appearance(25, 0xF19BD9, 0xF3E8EE, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}

void TXqvRVItemLibDynamicContent::GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor,
                                                           TRVColor& aBackColor, bool& aIsSmall) const {
  Appearance(310, 0x07C1FF, 0xCDF3FF, ShowSmallerLibItems, aIconIndex, aBorderColor, aBackColor, aIsSmall);
}
