#pragma once
// The generated document of the rich-text benchmarks: topics of a heading,
// paragraphs with runs in two styles, a list and a 2x2 table (5,000 topics
// are about 7 MB of text). The report form adds what the report generator
// puts around each topic: a heading paragraph style that keeps with the
// next paragraph, a named checkpoint on the heading and float clearing,
// a 12-point body with 10 pixels after each paragraph and a table of contents of every topic with its page
// number field (about 3,700 US Letter pages with 1-inch margins).
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"

#include <QStringList>

#include <memory>

namespace rvbench {

inline QString Sentence(int& aSeed, int aWords) {
  static const QStringList kWords = {
      QStringLiteral("topic"), QStringLiteral("help"), QStringLiteral("project"), QStringLiteral("window"),
      QStringLiteral("the"), QStringLiteral("settings"), QStringLiteral("of"), QStringLiteral("build"),
      QStringLiteral("output"), QStringLiteral("and"), QStringLiteral("library"), QStringLiteral("item"),
      QStringLiteral("picture"), QStringLiteral("chapter"), QStringLiteral("a"), QStringLiteral("generated")};
  QString s;
  for (int i = 0; i < aWords; ++i) {
    aSeed = aSeed * 1103515245 + 12345;
    if (i) s += QLatin1Char(' ');
    s += kWords[(aSeed >> 16) & 15];
  }
  return s + QStringLiteral(". ");
}

inline void AddTopic(TCustomRichView& v, int aTopic, int aBold, int aList, int aHeadingPara, bool aReport) {
  TRVDocumentData& d = v.RVData();
  int seed = aTopic;
  d.AddNL(QStringLiteral("Topic %1").arg(aTopic), aBold, aHeadingPara);
  if (aReport) {
    d.SetCheckpointInfo(d.ItemCount() - 1, QString::number(aTopic), QStringLiteral("_topic_%1").arg(aTopic), true);
    d.GetItem(d.ItemCount() - 1)->ItemOptions |= rvioClearLeft | rvioClearRight;
  }
  for (int p = 0; p < 5; ++p) {
    d.AddNL(Sentence(seed, 18) + Sentence(seed, 8), 0, 0);
    d.AddNL(Sentence(seed, 6), aBold, -1);
    d.AddNL(Sentence(seed, 12), 0, -1);
  }
  for (int i = 0; i < 3; ++i) {
    d.AddListMarker(aList, 0, 1, 0);
    d.AddNL(Sentence(seed, 8), 0, -1);
  }
  auto t = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = t->Cell(r, c);
      if (cell->ItemCount() == 0) cell->AddNL(Sentence(seed, 5), 0, 0);
    }
  d.AddItem(QString(), std::move(t));
}

// Fills the view's document; answers its number of characters.
inline qint64 FillBigDocument(TCustomRichView& v, int aTopics, bool aReport = false) {
  TRVStyle& s = v.Style();
  TFontInfo bold;
  bold.Style = fsBold;
  int b = s.TextStyles.Add(bold);
  TRVListInfo list;
  list.AddLevel()->ListType = TRVListType::rvlstDecimal;
  int l = s.ListStyles.Add(list);
  int heading = 0;
  v.RVData().Clear();
  if (aReport) {
    s.TextStyles[0].SetSize(12);
    s.TextStyles[b].SetSize(12);
    s.ParaStyles[0].SpaceAfter = 10;
    TParaInfo h;
    h.Options = rvpaoKeepWithNext;
    h.SpaceBefore = 12;
    h.SpaceAfter = 6;
    h.Standard = false;
    heading = s.ParaStyles.Add(h);
    TParaInfo toc;
    toc.Standard = false;
    toc.AddTab(620, TRVTabAlign::rvtaRight, QStringLiteral("."));
    int tocPara = s.ParaStyles.Add(toc);
    for (int i = 0; i < aTopics; ++i) {
      v.RVData().AddNL(QStringLiteral("Topic %1").arg(i), 0, tocPara);
      v.RVData().AddTab(0, -1);
      auto number = std::make_unique<TRVLabelItemInfo>(rvsLabel, 0, QStringLiteral("XXXXX"));
      number->ParaNo = -1;
      v.RVData().AddItem(QString(), std::move(number));
    }
  }
  for (int i = 0; i < aTopics; ++i) AddTopic(v, i, b, l, heading, aReport);
  v.RVData().Normalize();
  qint64 chars = 0;
  for (int i = 0; i < v.RVData().ItemCount(); ++i) chars += v.RVData().GetItemText(i).size();
  return chars;
}

}  // namespace rvbench
