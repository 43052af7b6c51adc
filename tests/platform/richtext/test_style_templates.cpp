// The style-template collection as key/value pairs: every property back
// after a round trip, damaged values that cost only themselves, and the
// standard templates by name.
#include <gtest/gtest.h>

#include <functional>

#include "RichTextFixtures.h"
#include "Xqv.RichText.Binary.h"
#include "Xqv.RichText.StyleTemplates.h"

namespace {

QByteArray Bytes(const TRVStyleTemplate& t) {
  QByteArray b;
  TRVBinaryWriter w(b);
  t.WriteTo(w);
  return b;
}

// Templates whose text and paragraph styles differ from the defaults in
// every property, with parents, next links (one a cycle) and partial
// valid-property sets.
TRVStyleTemplateCollection Sample() {
  TRVStyle s;
  rvtest::FillStyles(s);
  TRVStyleTemplateCollection c;
  TRVStyleTemplate normal;
  normal.Id = 5;
  normal.Name = QStringLiteral("Normal");
  normal.TextStyle = s.TextStyles[1];
  normal.ParaStyle = s.ParaStyles[1];
  normal.ValidTextProperties = ~TRVPropertySet(0) >> (64 - rvfiCount);
  normal.ValidParaProperties = RVProp(rvpiSpaceAfter) | RVProp(rvpiTabs) | RVProp(rvpiBorder_Vis_Top);
  c.Add(normal);
  TRVStyleTemplate heading;
  heading.Id = 9;
  heading.Name = QStringLiteral("heading 1");
  heading.Kind = TRVStyleTemplateKind::rvstkPara;
  heading.ParentId = 5;
  heading.NextId = 5;
  heading.QuickAccess = false;
  heading.ParaStyle.OutlineLevel = 1;
  heading.ParaStyle.Alignment = TRVAlignment::rvaCenter;
  heading.ValidParaProperties = RVProp(rvpiOutlineLevel) | RVProp(rvpiAlignment);
  c.Add(heading);
  TRVStyleTemplate loop;
  loop.Id = 12;
  loop.Name = QStringLiteral("Loop = \"quoted\"; [not a section]");
  loop.Kind = TRVStyleTemplateKind::rvstkText;
  loop.ParentId = 12;
  loop.NextId = 9;
  loop.TextStyle.Style = fsBold;
  loop.TextStyle.Color = clNone;
  loop.ValidTextProperties = RVProp(rvfiBold) | RVProp(rvfiCustom5);
  c.Add(loop);
  TRVStyleTemplate plain;  // all defaults but its name
  plain.Id = 3;
  plain.Name = QStringLiteral("Plain");
  c.Add(plain);
  return c;
}

void ExpectSame(const TRVStyleTemplateCollection& a, const TRVStyleTemplateCollection& b) {
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(Bytes(a[i]), Bytes(b[i])) << a[i].Name.toStdString();
}

TEST(RichTextStyleTemplates, EveryPropertyComesBack) {
  const TRVStyleTemplateCollection sample = Sample();
  const TRVKeyValueList values = RVStyleTemplatesToKeyValues(sample);
  TRVStyleTemplateCollection back;
  back.Add(TRVStyleTemplate());  // replaced, not added to
  RVStyleTemplatesFromKeyValues(back, values);
  ExpectSame(sample, back);
  EXPECT_EQ(back[0].ParaStyle.Tabs.size(), 2);
  EXPECT_EQ(back[1].ParentId, 5);
  EXPECT_EQ(back[2].ParentId, 12);

  // Only what differs from a new template is written, besides id, name, kind.
  QStringList plainKeys;
  for (const auto& kv : values)
    if (kv.first.startsWith(QLatin1String("StyleTemplate3."))) plainKeys << kv.first;
  EXPECT_EQ(plainKeys, (QStringList{QStringLiteral("StyleTemplate3.Id"), QStringLiteral("StyleTemplate3.Name"),
                                    QStringLiteral("StyleTemplate3.Kind")}));

  // Keys in another letter case, in another order, read the same.
  TRVKeyValueList shuffled;
  for (qsizetype i = values.size(); i-- > 0;) shuffled.append({values[i].first.toUpper(), values[i].second});
  RVStyleTemplatesFromKeyValues(back, shuffled);
  ExpectSame(sample, back);

  // An empty collection writes nothing and reads back empty.
  RVStyleTemplatesFromKeyValues(back, RVStyleTemplatesToKeyValues(TRVStyleTemplateCollection()));
  EXPECT_EQ(back.Count(), 0);
}

TEST(RichTextStyleTemplates, ADamagedValueCostsOnlyItself) {
  const TRVStyleTemplateCollection sample = Sample();
  const TRVKeyValueList values = RVStyleTemplatesToKeyValues(sample);
  const TRVStyleTemplate fresh;
  struct Case {
    const char* key;
    const char* value;  // nullptr: the key is removed
    std::function<void(TRVStyleTemplateCollection&)> expect;  // what the damage changes
  };
  const Case cases[] = {
      {"StyleTemplate0.Text.Size", "large", [&](auto& c) { c[0].TextStyle.SizeDouble = fresh.TextStyle.SizeDouble; }},
      {"StyleTemplate1.Para.Alignment", "99", [&](auto& c) { c[1].ParaStyle.Alignment = fresh.ParaStyle.Alignment; }},
      {"StyleTemplate0.Text.Color", "0x1FFFFFFFF", [&](auto& c) { c[0].TextStyle.Color = fresh.TextStyle.Color; }},
      {"StyleTemplate0.Text.Charset", "256", [&](auto& c) { c[0].TextStyle.Charset = fresh.TextStyle.Charset; }},
      {"StyleTemplate2.Kind", "-1", [&](auto& c) { c[2].Kind = fresh.Kind; }},
      {"StyleTemplate1.QuickAccess", "perhaps", [&](auto& c) { c[1].QuickAccess = fresh.QuickAccess; }},
      {"StyleTemplate0.ValidPara", "SpaceAfter,,NoSuchProperty, tabs",
       [&](auto& c) { c[0].ValidParaProperties = RVProp(rvpiSpaceAfter) | RVProp(rvpiTabs); }},
      {"StyleTemplate0.Para.Tab1.Position", "left", [&](auto& c) { c[0].ParaStyle.Tabs.removeAt(1); }},
      // A link to no template of the set leads nowhere.
      {"StyleTemplate1.Parent", "777", [&](auto& c) { c[1].ParentId = -1; }},
      // A lost id: a fresh one, and the links to the old one are gone.
      {"StyleTemplate0.Id", "-7",
       [&](auto& c) {
         c[0].Id = 13;
         c[1].ParentId = c[1].NextId = -1;
       }},
      {"StyleTemplate1.Id", "2147483647",
       [&](auto& c) {
         c[1].Id = 13;
         c[2].NextId = -1;
       }},
      {"StyleTemplate3.Id", "5", [&](auto& c) { c[3].Id = 13; }},  // taken
      // Without its name there is no template; the others stay.
      {"StyleTemplate2.Name", nullptr, [&](auto& c) { c.Delete(2); }},
      {"StyleTemplate1.Text.NoSuchField", "1", [&](auto&) {}},
      {"StyleTemplateX.Name", "junk", [&](auto&) {}},
      {"StyleTemplate9999999999.Name", "junk", [&](auto&) {}},
  };
  for (const Case& k : cases) {
    TRVKeyValueList damaged;
    bool replaced = false;
    for (const auto& kv : values) {
      if (kv.first != QLatin1String(k.key)) {
        damaged.append(kv);
      } else {
        replaced = true;
        if (k.value) damaged.append({kv.first, QLatin1String(k.value)});
      }
    }
    if (!replaced && k.value) damaged.append({QLatin1String(k.key), QLatin1String(k.value)});
    TRVStyleTemplateCollection expected = sample;
    k.expect(expected);
    TRVStyleTemplateCollection back;
    RVStyleTemplatesFromKeyValues(back, damaged);
    SCOPED_TRACE(k.key);
    ExpectSame(expected, back);
  }
}

TEST(RichTextStyleTemplates, StandardTemplatesByName) {
  const QStringList names = RVStandardStyleTemplateNames();
  ASSERT_EQ(names.size(), 36);
  EXPECT_EQ(names.first(), QStringLiteral("Normal"));
  EXPECT_EQ(names[3], QStringLiteral("heading %d"));
  EXPECT_EQ(names.last(), QStringLiteral("Sidenote Text"));

  TRVStyleTemplateCollection c;
  // Linked to Normal only once the collection holds it.
  EXPECT_EQ(RVAddStandardStyleTemplate(c, QStringLiteral("Quote")).ParentId, -1);
  const int normal = RVAddStandardStyleTemplate(c, QStringLiteral("Normal")).Id;
  const TRVStyleTemplate h3 = RVAddStandardStyleTemplate(c, QStringLiteral("HEADING 3"));
  EXPECT_EQ(h3.Name, QStringLiteral("HEADING 3"));
  EXPECT_EQ(h3.ParaStyle.OutlineLevel, 3);
  EXPECT_EQ(h3.ParentId, normal);
  EXPECT_EQ(h3.NextId, normal);
  EXPECT_TRUE(h3.TextStyle.IsBold() && RVHasProp(h3.ValidTextProperties, rvfiBold));
  const TRVStyleTemplate h9 = RVAddStandardStyleTemplate(c, QStringLiteral("heading 9"));
  EXPECT_LT(h9.TextStyle.SizeDouble, h3.TextStyle.SizeDouble);
  const TRVStyleTemplate link = RVAddStandardStyleTemplate(c, QStringLiteral("Hyperlink"));
  EXPECT_EQ(link.Kind, TRVStyleTemplateKind::rvstkText);
  EXPECT_TRUE(link.TextStyle.Jump && link.TextStyle.IsUnderlined());
  EXPECT_EQ(link.ParentId, -1);
  // "heading 10" and other names are no standard ones.
  for (const char* name : {"heading 10", "heading 0", "Something else"}) {
    const TRVStyleTemplate t = RVAddStandardStyleTemplate(c, QLatin1String(name));
    EXPECT_EQ(t.Kind, TRVStyleTemplateKind::rvstkPara) << name;
    EXPECT_EQ(t.ValidTextProperties | t.ValidParaProperties, 0u) << name;
    EXPECT_EQ(t.ParentId, -1) << name;
  }
}

}  // namespace
