#include <gtest/gtest.h>

#include "Xqv.SysUtils.h"
#include "Xqv.Types.Rtti.h"

namespace rttitest {

enum TColour { coRed, coGreen, coBlue };
XQV_RTTI_ENUM(TColour, "RttiTest.TColour", "coRed", "coGreen", "coBlue")

struct TPoint {
  int X = 0;
  int Y = 0;
  static const TXqvRttiType& StaticRtti() {
    static const TXqvRttiType& t =
        TXqvRttiRecordBuilder<TPoint>(QStringLiteral("RttiTest.TPoint")).Field(QStringLiteral("X"), &TPoint::X)
            .Field(QStringLiteral("Y"), &TPoint::Y)
            .Build();
    return t;
  }
};

class TBase : public TXqvObject {
 public:
  TBase() = default;
  explicit TBase(const QString& aName) : FName(aName) {}
  TBase(const QString& aName, int aCount) : FName(aName), FCount(aCount) {}
  QString FName;
  int FCount = 0;
  static const TXqvRttiType& StaticRtti() {
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TBase>(QStringLiteral("RttiTest.TBase"))
                                       .Constructor([] { return std::make_shared<TBase>(); })
                                       .Constructor<QString>([](QString n) { return std::make_shared<TBase>(n); })
                                       .Constructor<QString, int>([](QString n, int c) {
                                         return std::make_shared<TBase>(n, c);
                                       })
                                       .Field(QStringLiteral("FName"), &TBase::FName)
                                       .Field(QStringLiteral("FCount"), &TBase::FCount)
                                       .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TBase);

class TDerived : public TBase {
 public:
  double FRatio = 0;
  TColour FColour = coRed;
  static const TXqvRttiType& StaticRtti() {
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TDerived, TBase>(QStringLiteral("RttiTest.TDerived"))
                                       .Constructor([] { return std::make_shared<TDerived>(); })
                                       .Field(QStringLiteral("FRatio"), &TDerived::FRatio)
                                       .Field(QStringLiteral("FColour"), &TDerived::FColour)
                                       .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TDerived);

// Offers no constructor to generic creation.
class TNoCtor : public TXqvObject {
 public:
  static const TXqvRttiType& StaticRtti() {
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TNoCtor>(QStringLiteral("RttiTest.TNoCtor")).Build();
    return t;
  }
};

}  // namespace rttitest

using namespace rttitest;

TEST(Rtti, CreateNewValueByKind) {
  const TXqvValue e = TXqvRttiUtils::CreateNewValue(&XqvRttiTypeOf<TColour>());
  EXPECT_EQ(e.Type, &TXqvRtti::Integer(TXqvOrdType::UByte));  // typed as Byte, not the enumeration
  EXPECT_EQ(e.Ordinal, 0);
  EXPECT_EQ(TXqvRttiUtils::CreateNewValue(&XqvRttiTypeOf<qint64>()).Type->Kind, TXqvTypeKind::Int64);
  EXPECT_TRUE(TXqvRttiUtils::CreateNewValue(&XqvRttiTypeOf<QString>()).Text.isEmpty());
  EXPECT_FALSE(TXqvRttiUtils::CreateNewValue(&XqvRttiTypeOf<QVariant>()).Variant.isValid());

  const TXqvValue rec = TXqvRttiUtils::CreateNewValue(&TPoint::StaticRtti());
  ASSERT_TRUE(rec.Record);
  EXPECT_EQ(XqvFromValue<TPoint>(rec).X, 0);

  const TXqvValue obj = TXqvRttiUtils::CreateNewValue(&TDerived::StaticRtti());
  EXPECT_TRUE(std::dynamic_pointer_cast<TDerived>(obj.Object));
  EXPECT_FALSE(TXqvRttiUtils::CreateNewValue(&TNoCtor::StaticRtti()).Object);

  try {
    TXqvRttiUtils::CreateNewValue(&XqvRttiTypeOf<TXqvSet<TColour>>());
    FAIL() << "a set has no neutral value";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("Error creating type [set of TColour]"));
  }
}

TEST(Rtti, CreateInstanceByNameAndArguments) {
  auto byName = TXqvRttiUtils::CreateInstance(QStringLiteral("RttiTest.TBase"), QStringLiteral("alpha"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(std::dynamic_pointer_cast<TBase>(byName)->FName, QStringLiteral("alpha"));
  EXPECT_EQ(TXqvRttiUtils::CreateInstance(QStringLiteral("RttiTest.Nothing"), QStringLiteral("x")), nullptr);
  EXPECT_EQ(TXqvRttiUtils::CreateInstance(QStringLiteral("RttiTest.Nothing")), nullptr);

  auto two = TXqvRttiUtils::CreateInstance(&TBase::StaticRtti(),
                                           std::vector<TXqvValue>{XqvToValue(QStringLiteral("b")), XqvToValue(7)});
  EXPECT_EQ(std::dynamic_pointer_cast<TBase>(two)->FCount, 7);
  // TDerived offers only its parameterless constructor.
  try {
    TXqvRttiUtils::CreateInstance(&TDerived::StaticRtti(), std::vector<TXqvValue>{XqvToValue(1)});
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("TXqvRttiUtils.CreateInstance: can't create object [TDerived]"));
  }
  EXPECT_EQ(TXqvRttiUtils::CreateInstance(&TDerived::StaticRtti(), QStringLiteral("x")), nullptr);
}

TEST(Rtti, ForEachFieldStopsAtFirstRejection) {
  TDerived d;
  QStringList seen;
  const int accepted = TXqvRttiUtils::ForEachField(&d, [&seen](const TXqvRttiMember& f) {
    seen << f.Name;
    return seen.size() < 3;
  });
  EXPECT_EQ(accepted, 2);
  // Own fields first, then the ancestor's; the fourth is never seen.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("FRatio"), QStringLiteral("FColour"), QStringLiteral("FName")}));
  EXPECT_EQ(TXqvRttiUtils::ForEachField(&d, nullptr), 0);
}

TEST(Rtti, ClassRelations) {
  EXPECT_EQ(TXqvRttiUtils::ClassDistanceFromRoot(&TXqvRtti::RootClass()), 0);
  EXPECT_EQ(TXqvRttiUtils::ClassDistanceFromRoot(&TDerived::StaticRtti()), 2);
  EXPECT_EQ(TXqvRttiUtils::ClassDistanceFromRoot(&TPoint::StaticRtti()), -1);

  const TXqvRttiType* base = &TBase::StaticRtti();
  const TXqvRttiType* derived = &TDerived::StaticRtti();
  EXPECT_TRUE(TXqvRttiUtils::IsObjectOfType(derived, base, true));
  EXPECT_FALSE(TXqvRttiUtils::IsObjectOfType(derived, base, false));
  EXPECT_TRUE(TXqvRttiUtils::IsObjectOfType(base, base, false));
  const TXqvRttiType* arr = &XqvRttiTypeOf<std::vector<std::shared_ptr<TDerived>>>();
  EXPECT_TRUE(TXqvRttiUtils::IsDynamicArrayOf(arr, base, true));
  EXPECT_FALSE(TXqvRttiUtils::IsDynamicArrayOf(arr, base, false));
  EXPECT_EQ(TXqvRttiUtils::GetSetElementType(&XqvRttiTypeOf<TXqvSet<TColour>>()), &XqvRttiTypeOf<TColour>());

  const TXqvRttiMember* f = TDerived::StaticRtti().GetFields().front();
  EXPECT_EQ(TXqvRttiUtils::GetType(f), &XqvRttiTypeOf<double>());
  EXPECT_THROW(TXqvRttiUtils::GetType(&TDerived::StaticRtti()), Exception);

  TDerived obj;
  EXPECT_EQ(TXqvRtti::TypeOfObject(static_cast<TXqvObject*>(&obj)), derived);

  TXqvValue items = XqvToValue(std::vector<std::shared_ptr<TDerived>>{std::make_shared<TDerived>(), nullptr});
  TXqvRttiUtils::FreeArrayItems(items);
  ASSERT_EQ(items.Items.size(), 2u);
  EXPECT_FALSE(items.Items[0].Object);
}
