// The modifiers over small projects, each change read back from the project
// file after a save: merging library items, picture defaults, hyperlinks.
#include "AnalyzerFixture.h"

#include "Xqv.Cli.Analyzer.Modifiers.h"
#include "Xqv.Cli.Analyzer.Reporters.h"

using namespace analyzertest;

namespace {

// Each test builds topics and snippets with the fixture's helpers, saves and reopens the project,
// and runs one analyzer with one modifier attached to it through its constructor. The modifier's
// settings have to be filled in before Analyze, which does the changing. The analyzer lives in an
// inner block, so it is gone before the project is saved and reopened a second time. The
// expectations are then read from the stored documents, which shows that a change reached the file
// and not only memory.
class AnalyzerModifiers : public TAnalyzerFixture {
 protected:
  // Gives the id of the first system variable in the library, or an empty string if there is none,
  // so callers have to check for that before they use it.
  static QString SystemVariable() {
    const TXqvLibraryItemsInfoArray list = XqvLibraryItems->GetItemList({xlkSystemVariable});
    return list.isEmpty() ? QString() : list.first().Id;
  }
  // The library item ids a stored document refers to, in document order.
  static QStringList References(const TRVDocumentData& aDoc) {
    QStringList ids;
    // The cast is there only for the walk, as the callback reads items and changes none. Returning
    // true keeps the walk going, and it also enters table cells.
    const_cast<TRVDocumentData&>(aDoc).IterateForward([&](TCustomRVData& d, int i) {
      const QString id = XqvAnalyzerReferencedLibItemId(*d.GetItem(i));
      if (!id.isEmpty()) ids << id;
      return true;
    });
    return ids;
  }
  // The pointers belong to the items of aDoc, so the document has to outlive the returned vector.
  // Pictures in table cells are found as well, in document order.
  static std::vector<TRVGraphicItemInfo*> Pictures(TRVDocumentData& aDoc) {
    std::vector<TRVGraphicItemInfo*> found;
    aDoc.IterateForward([&](TCustomRVData& d, int i) {
      if (auto g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(i))) found.push_back(g);
      return true;
    });
    return found;
  }
};

TEST_F(AnalyzerModifiers, MergingKeepsTheFinalItemAndRewritesTopicsOnly) {
  const QString a = NewItem(QStringLiteral("A"), xlkPicture);
  const QString b = NewItem(QStringLiteral("B"), xlkPicture);
  const QString v = NewItem(QStringLiteral("V"), xlkVariable);
  const QString untouched = NewItem(QStringLiteral("D"), xlkPicture);
  const QString system = SystemVariable();
  ASSERT_FALSE(system.isEmpty());
  TDoc d;
  d.Text(QStringLiteral("x")).Picture(a).Picture(b).LibRef<TXqvRVItemLibVariable>(v);
  // In document order the references are now a, b, v, system, untouched and, inside the table
  // cell, b again.
  d.LibRef<TXqvRVItemLibVariable>(system).Picture(untouched).Table(1, 1, {QString()}, b);
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  TDoc s;
  s.Picture(b);
  const QString snippet = NewSnippet(QStringLiteral("S"), s);
  SaveAndReopen();
  {
    TXqvAnalyzer an;
    TXqvAnalyzerModifierMergeLibItems merge(&an);
    // Letter case does not matter; the final item in the list stays.
    merge.ItemListToMerge = {a, b.toLower(), v, system};
    merge.FinalItem = a;
    ASSERT_TRUE(an.Analyze());
  }
  SaveAndReopen();
  EXPECT_EQ(XqvLibraryItems->GetItemKind(a), xlkPicture);
  // GetItemKind gives -1 for an id that the library no longer has.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(b), -1) << "merged away";
  EXPECT_EQ(XqvLibraryItems->GetItemKind(v), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(system), xlkSystemVariable) << "built-in variables are never deleted";
  EXPECT_EQ(XqvLibraryItems->GetItemKind(untouched), xlkPicture);
  auto stored = Stored(topic);
  ASSERT_TRUE(stored);
  // The places of b, v and system now name a, the cell included, while the fifth reference was not
  // in the list and stays. The system variable loses its reference here although the item itself
  // is kept.
  EXPECT_EQ(References(*stored), (QStringList{a, a, a, a, untouched, a}));
  auto storedSnippet = Stored(snippet, true);
  ASSERT_TRUE(storedSnippet);
  EXPECT_EQ(References(*storedSnippet), QStringList{b}) << "snippets are not walked by the merge";
}

TEST_F(AnalyzerModifiers, PictureDefaultsReachEveryUseOfThatPictureOnly) {
  const QString p = NewItem(QStringLiteral("P"), xlkPicture);
  const QString q = NewItem(QStringLiteral("Q"), xlkPicture);
  TDoc d;
  // The pictures come out as p, q and the p in the cell, at indexes 0, 1 and 2. With two uses of
  // p, a run that applies the defaults has to report 2.
  d.Picture(p).Picture(q).Table(1, 1, {QString()}, p);
  // The first picture starts with values that differ from the defaults, so both keeping and
  // overwriting them can be seen.
  d.Data.GetItem(0)->VAlign = TRVVAlign::rvvaAbsTop;
  static_cast<TRVGraphicItemInfo*>(d.Data.GetItem(0))->ImageHeight = 40;
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  SaveAndReopen();
  // The cases run in this order on one project, each starting from what the one before it saved.
  // The case that changes nothing comes first because it expects an empty Alt and a height of 40,
  // and the null alignment comes before the set one because it expects rvvaAbsTop to be still
  // there.
  struct TCase {
    const char* Name;
    QVariant Align;
    int Kind;
    int Updated;
    TRVVAlign AlignAfter;
  } cases[] = {
      {"another kind changes nothing", QVariant(1), xlkImageMap, 0, TRVVAlign::rvvaAbsTop},
      {"a null alignment keeps each one's", QVariant(), xlkPicture, 2, TRVVAlign::rvvaAbsTop},
      {"an alignment is set", QVariant(QStringLiteral("1")), xlkPicture, 2, TRVVAlign::rvvaMiddle},
  };
  for (const TCase& c : cases) {
    {
      TXqvAnalyzer an;
      TXqvAnalyzerModifierApplyDefaultsToLibItems defaults(&an);
      defaults.ItemId = p;
      defaults.ItemKind = c.Kind;
      defaults.DefaultPictureAlign = c.Align;
      defaults.DefaultPictureAltText = QStringLiteral("alt text");
      defaults.DefaultPictureClassNames = QStringLiteral("wide");
      defaults.DefaultPictureMarginsLeftRight = 3;
      // Given as a string on purpose: it has to arrive as the number 4, just as the alignment "1"
      // arrives as rvvaMiddle.
      defaults.DefaultPictureMarginsTopBottom = QStringLiteral("4");
      defaults.DefaultPicturePadding = 5;
      defaults.DefaultPictureWidth = 100;
      ASSERT_TRUE(an.Analyze());
      EXPECT_EQ(defaults.UpdatedItemsCount, c.Updated) << c.Name;
    }
    SaveAndReopen();
    auto stored = Stored(topic);
    ASSERT_TRUE(stored);
    const std::vector<TRVGraphicItemInfo*> pictures = Pictures(*stored);
    // Has to stop the test on a mismatch, since indexes 0 to 2 are used below.
    ASSERT_EQ(pictures.size(), 3u);
    TRVGraphicItemInfo& first = *pictures[0];
    EXPECT_EQ(first.VAlign, c.AlignAfter) << c.Name;
    if (c.Updated == 0) {
      EXPECT_EQ(first.ImageHeight, 40) << c.Name;
      EXPECT_TRUE(first.Alt.isEmpty()) << c.Name;
      continue;
    }
    for (TRVGraphicItemInfo* g : {pictures[0], pictures[2]}) {
      EXPECT_EQ(g->Alt, QStringLiteral("alt text")) << c.Name;
      QString classes;
      g->GetExtraStrPropertyEx(XqvRVExtraStrPropHtmlClassNames, classes);
      EXPECT_EQ(classes, QStringLiteral("wide")) << c.Name;
      EXPECT_EQ((QList<int>{g->OuterHSpacing, g->OuterVSpacing, g->Spacing}), (QList<int>{3, 4, 5})) << c.Name;
      EXPECT_EQ(g->ImageWidth, 100) << c.Name;
      EXPECT_EQ(g->ImageHeight, 0) << c.Name << ": a null height is the picture's own";
    }
    EXPECT_TRUE(pictures[1]->Alt.isEmpty()) << "another picture";
  }
}

TEST_F(AnalyzerModifiers, HyperlinksAreRemovedOrRetargetedWhereTheLinksReporterFoundThem) {
  TDoc d;
  // A link's tag is a comma-separated list that starts with the kind, the target and a second
  // parameter, which is the anchor for a topic link.
  d.Text(QStringLiteral("Read ")).LinkText(QStringLiteral("see"), QStringLiteral("urltopic,http://a.example,,"));
  d.Text(QStringLiteral(" and ")).LinkText(QStringLiteral("site"), QStringLiteral("urltopic,http://b.example,,"));
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->Tag = QStringLiteral("urltopic,http://e.example,,");
  d.Item(std::move(hot), QStringLiteral("HOTPICTURE"));
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  TDoc other;
  other.LinkText(QStringLiteral("keep"), QStringLiteral("urltopic,http://c.example,,"));
  const QString untouched = NewTopic(QStringLiteral("U"), &other);
  const QString emptyTopic = NewTopic(QStringLiteral("E"), &other, 1);
  TDoc s;
  s.Text(QStringLiteral("in ")).LinkText(QStringLiteral("snippet"), QStringLiteral("urltopic,http://d.example,,"));
  const QString snippet = NewSnippet(QStringLiteral("S"), s);
  SaveAndReopen();
  // Taken after the reopen, so it is the sum of the content as stored and can be compared with the
  // one after the modifier has run.
  const QString untouchedSum = XqvTopics->GetTopicContentChecksum(untouched);

  // Declared outside the block because the positions are needed after the reporter and its
  // analyzer are gone.
  std::vector<TXqvAnalyzerReporterLinkInfo> found;
  {
    TXqvAnalyzer an;
    TXqvAnalyzerReporterLinks links(&an);
    TXqvAnalyzerReporterWordsAndSpelling words(&an);  // for the snippets
    ASSERT_TRUE(an.Analyze());
    found = links.Links();
  }
  // Looks a link up by its caption. A missing caption is recorded as a failure and an empty record
  // is returned, so the test runs on.
  auto at = [&](const char* aCaption) {
    for (const auto& l : found)
      if (l.Caption == QLatin1String(aCaption)) return l;
    ADD_FAILURE() << aCaption;
    return TXqvAnalyzerReporterLinkInfo();
  };
  // Places the change by a selection: the start and length the reporter gave for "see".
  TXqvUpdateHyperLinkAction remove;
  remove.Remove = true;
  remove.TopicOrSnippetId = topic.toLower();  // letter case does not matter
  remove.SelStart = at("see").SelStart;
  remove.SelLength = at("see").SelLength;
  TXqvUpdateHyperLinkAction retarget;
  retarget.NewKind = TXqvHyperlinkKind::xlkTopic;
  retarget.NewParam1 = untouched;
  retarget.NewParam2 = QStringLiteral("anchor");
  retarget.TopicOrSnippetId = topic;
  retarget.SelStart = -1;  // the caret alone
  retarget.LinearPos = at("site").LinearPos;
  TXqvUpdateHyperLinkAction inSnippet;
  inSnippet.NewKind = TXqvHyperlinkKind::xlkInternetMail;
  inSnippet.NewParam1 = QStringLiteral("mailto:a@b.example");
  inSnippet.TopicOrSnippetId = snippet;
  inSnippet.SelStart = at("snippet").SelStart;
  inSnippet.SelLength = at("snippet").SelLength;
  TXqvUpdateHyperLinkAction unlinkPicture;
  unlinkPicture.Remove = true;
  unlinkPicture.TopicOrSnippetId = topic;
  unlinkPicture.SelStart = at("HOTPICTURE").SelStart;
  unlinkPicture.SelLength = at("HOTPICTURE").SelLength;
  // Has the same place and target as retarget but names the topic E, and it must add nothing to
  // the counts.
  TXqvUpdateHyperLinkAction notWalked = retarget;
  notWalked.TopicOrSnippetId = emptyTopic;
  TXqvUpdateHyperLinkAction nowhere;
  nowhere.TopicOrSnippetId = topic;  // no place given: passed over
  {
    TXqvAnalyzer an;
    TXqvAnalyzerModifierUpdateHyperlinks update(&an);
    update.UpdateList = {remove, retarget, inSnippet, notWalked, nowhere, unlinkPicture};
    ASSERT_TRUE(an.Analyze());
    // Of the six actions, remove, retarget, inSnippet and unlinkPicture take effect. Three of them
    // fall in the same topic and one in the snippet, hence two changed documents.
    EXPECT_EQ(update.UpdatedItemsCount, 4);
    EXPECT_EQ(update.UpdatedTopicsOrSnippetsCount, 2);
  }
  SaveAndReopen();
  EXPECT_EQ(XqvTopics->GetTopicContentChecksum(untouched), untouchedSum) << "unchanged documents are not stored";
  auto stored = Stored(topic);
  ASSERT_TRUE(stored);
  QStringList links, texts;
  stored->IterateForward([&](TCustomRVData& data, int i) {
    texts << data.GetItemText(i);
    if (XqvAnalyzerIsHyperlink(data, i)) links << data.GetItemText(i) + QLatin1Char('=') + data.GetItemTag(i);
    return true;
  });
  // One link is left in the topic: "see" and the picture have lost theirs, and "site" has the new
  // kind, target and anchor in its tag.
  EXPECT_EQ(links, QStringList{QStringLiteral("site=topiclink,%1,anchor,").arg(untouched)});
  // The texts are joined first, so it does not matter whether the unlinked "see" is still an item
  // of its own or has been merged with its neighbours.
  EXPECT_TRUE(texts.join(QString()).contains(QStringLiteral("Read see and "))) << texts.join(QLatin1Char('|')).toStdString();
  // The picture was added last, so it is the last item whatever happened to the text items before
  // it.
  const int picture = stored->ItemCount() - 1;
  EXPECT_EQ(stored->GetItemStyle(picture), rvsPicture) << "the hot picture is a picture again";
  EXPECT_EQ(stored->GetItemText(picture), QStringLiteral("HOTPICTURE"));
  EXPECT_TRUE(stored->GetItemTag(picture).isEmpty());
  auto storedSnippet = Stored(snippet, true);
  ASSERT_TRUE(storedSnippet);
  int last = storedSnippet->ItemCount() - 1;
  EXPECT_EQ(storedSnippet->GetItemTag(last), QStringLiteral("urltopic,mailto:a@b.example,,"));
}

}  // namespace
