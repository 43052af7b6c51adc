#pragma once
// Documents for the rich-text tests: one that uses every item kind and
// property, and a custom item class of the kind the program registers.
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.ItemFactory.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

#include <memory>

namespace rvtest {

// A label-based custom item with two stored properties, like the program's
// library item references.
class TTestRefItem : public TRVLabelItemInfo {
 public:
  static constexpr int StyleNumber = -210;
  TTestRefItem() { StyleNo = StyleNumber; }
  QString LibItemId;
  int ItemVersion = -1;
  int AfterLoadingCalls = 0;
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override {
    TRVLabelItemInfo::GetExtraCustomProperties(aProps);
    aProps.append({QStringLiteral("xqv_li_v"), QString::number(ItemVersion)});
    aProps.append({QStringLiteral("xqv_li_id"), LibItemId});
  }
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override {
    if (aName == QLatin1String("xqv_li_v")) {
      bool ok = false;
      ItemVersion = aValue.toInt(&ok);
      if (!ok) ItemVersion = -1;
      return true;
    }
    if (aName == QLatin1String("xqv_li_id")) {
      LibItemId = aValue;
      return true;
    }
    return TRVLabelItemInfo::SetExtraCustomProperty(aName, aValue);
  }
  void AfterLoading() override { ++AfterLoadingCalls; }
};

inline void RegisterTestClasses() {
  TRVItemFactory::RegisterItemClass(TTestRefItem::StyleNumber, QStringLiteral("TTestRefItem"),
                                    [] { return std::make_unique<TTestRefItem>(); });
  TRVItemFactory::RegisterClassAlias(QStringLiteral("TTestOldRefItem"), QStringLiteral("TTestRefItem"));
}

// Fills the style sheet with styles whose every property differs from the defaults.
void FillStyles(TRVStyle& s);
// A document with every item kind and property.
std::unique_ptr<TRVDocumentData> MakeFullDocument();
// A small topic: a heading, two paragraphs, a list of three items, a link,
// a 2x2 table; aSeed varies the text.
void AddTopic(TRVDocumentData& aDoc, int aSeed);

}  // namespace rvtest
