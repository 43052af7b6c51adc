// The analyzer engine over a new project: the order in which documents and
// items reach the reporters, stops, snippets, progress, and documents stored
// again only on request.
#include "AnalyzerFixture.h"

#include "Xqv.Cli.Analyzer.h"
#include "Xqv.RichText.Control.h"

using namespace analyzertest;

namespace {

// Records what it hears: "start", "doc:<id>", the text (or style) of each
// item, "save?", "finish"; stops at an item whose text is StopAt.
class TRecorder : public TXqvAnalyzerReporter {
 public:
  using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
  QStringList Log;
  // Compared with the logged form, so an item that is not text can be matched by its style number.
  // Empty means no stop.
  QString StopAt;
  bool WantsSnippets = false;
  bool SaveBack = false;
  // Appended to every document it is offered.
  QString Append;
  void Starting() override { Log << QStringLiteral("start"); }
  void Finished() override { Log << QStringLiteral("finish"); }
  // Called before the items of the document are walked. The appended text goes into the shared
  // editor document as a paragraph of its own, so it reaches the project only if the document is
  // stored again.
  void ProcessWholeDocument(TCustomRichViewEdit& anEditor) override {
    Log << QStringLiteral("doc:") + Parent()->CurrentItemId();
    if (!Append.isEmpty()) anEditor.RVData().AddNL(Append, 0, 0);
  }
  // An item that is not text is logged by its style number; a table shows up as "-60". doContinue
  // is only ever set to false here, so a stop already requested is never taken back.
  void CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo* Item, int, bool& doContinue) override {
    const QString t = Item->IsText() ? Item->ItemText : QString::number(Item->StyleNo);
    Log << t;
    if (!StopAt.isEmpty() && t == StopAt) doContinue = false;
  }
  bool DoProcessSnippets() override { return WantsSnippets; }
  // The question itself is logged, which lets the tests see that it comes after the last item
  // heard and before "finish".
  bool DoSaveBack() override {
    Log << QStringLiteral("save?");
    return SaveBack;
  }
};

class AnalyzerEngine : public TAnalyzerFixture {};

TEST_F(AnalyzerEngine, EmptyProjectStillStartsAndFinishes) {
  TXqvAnalyzer a;
  TRecorder r(&a);
  // The constructor has already registered the recorder with the analyzer. A second entry would
  // show up as a doubled "start" and "finish" in the log.
  a.RegisterReporter(&r);  // twice: one entry
  QList<QPair<int, int>> progress;
  a.OnProgress = [&](TXqvAnalyzer*, int p, int m) { progress << qMakePair(p, m); };
  ASSERT_TRUE(a.Analyze());
  EXPECT_EQ(r.Log, (QStringList{"start", "finish"}));
  // With nothing to walk there is still one progress call, with a maximum of 0, so a handler that
  // divides by the maximum has to allow for zero.
  EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 0}}));
  r.Log.clear();
  progress.clear();
  ASSERT_TRUE(a.AnalyzeTopicList({}));
  EXPECT_EQ(r.Log, (QStringList{"start", "finish"}));
  EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 0}}));
  EXPECT_EQ(a.GetSnippetCaptionForLibItemId(QStringLiteral("x")), QString());
}

TEST_F(AnalyzerEngine, ItemsComeFromTheEndAndCellsBeforeTheirTable) {
  TDoc d;
  d.Text(QStringLiteral("first")).Table(2, 2, {"c00", "c01", "c10", "c11"}).Text(QStringLiteral("last"), true);
  const QString t = NewTopic(QStringLiteral("One"), &d);
  TDoc other;
  other.Text(QStringLiteral("other"));
  // It gets real content, so its absence from the log comes from its kind and not from an empty
  // document.
  const QString empty = NewTopic(QStringLiteral("Empty"), &other, 1);  // not a normal topic
  TXqvAnalyzer a;
  TRecorder r(&a);
  QList<QPair<int, int>> progress;
  a.OnProgress = [&](TXqvAnalyzer*, int p, int m) { progress << qMakePair(p, m); };
  ASSERT_TRUE(a.Analyze());
  // The top-level items run backwards: "last", the table, "first". Inside the table the cells run
  // forwards, row by row, and the table's own item (-60) follows its cells.
  EXPECT_EQ(r.Log, (QStringList{"start", "doc:" + t, "last", "c00", "c01", "c10", "c11", "-60", "first", "save?", "finish"}));
  // The maximum of 2 includes the topic that is skipped: one call at 0 before the walk, then one
  // for each topic.
  EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
  // A topic that is not walked can still be looked up by its id.
  EXPECT_EQ(a.GetTopicCaptionForTopicId(empty), QStringLiteral("Empty"));
  EXPECT_EQ(a.GetTopicCaptionForTopicId(t.toLower()), QString()) << "look-ups are exact";
}

TEST_F(AnalyzerEngine, AStopEndsTheWalkOfTheDocumentOnly) {
  // For "c00" the remaining cells, the table item and "first" are all dropped. For "first" the
  // stop falls on the final item, so the whole document is heard.
  struct TCase {
    const char* StopAt;
    QStringList Items;  // what the recorder hears of the first document
  } cases[] = {
      {"last", {"last"}},
      {"c00", {"last", "c00"}},   // a stop inside a cell ends the document
      {"first", {"last", "c00", "c01", "c10", "c11", "-60", "first"}},
  };
  TDoc d;
  d.Text(QStringLiteral("first")).Table(2, 2, {"c00", "c01", "c10", "c11"}).Text(QStringLiteral("last"), true);
  const QString t1 = NewTopic(QStringLiteral("One"), &d);
  TDoc d2;
  d2.Text(QStringLiteral("x")).Text(QStringLiteral("last"), true);
  const QString t2 = NewTopic(QStringLiteral("Two"), &d2);
  for (const TCase& c : cases) {
    TXqvAnalyzer a;
    TRecorder r(&a);
    TRecorder second(&a);
    r.StopAt = QLatin1String(c.StopAt);
    ASSERT_TRUE(a.Analyze());
    QStringList expected{"start", "doc:" + t1};
    // A stopped document is still asked about storing, and the next document follows as usual.
    expected << c.Items << "save?" << "doc:" + t2;
    // The second document also ends in "last", so that case stops again there before "x". In the
    // other cases no item matches and both items are heard: a stop does not carry over.
    expected << (r.StopAt == QLatin1String("last") ? QStringList{"last"} : QStringList{"last", "x"});
    expected << "save?" << "finish";
    EXPECT_EQ(r.Log, expected) << c.StopAt;
    // The reporter after the one that stopped does not hear the stopping item.
    EXPECT_FALSE(second.Log.contains(QLatin1String(c.StopAt)) && r.StopAt == QLatin1String("last")) << c.StopAt;
  }
}

TEST_F(AnalyzerEngine, SnippetsAreWalkedWhenAnyReporterWantsThem) {
  TDoc s;
  s.Text(QStringLiteral("in snippet"));
  const QString snippet = NewSnippet(QStringLiteral("Snip"), s);
  TXqvAnalyzer a;
  TRecorder first(&a);
  TRecorder wants(&a);
  wants.WantsSnippets = true;
  ASSERT_TRUE(a.Analyze());
  // This recorder did not ask for snippets but hears them all the same, because one walk serves
  // all reporters.
  EXPECT_EQ(first.Log, (QStringList{"start", "doc:" + snippet, "in snippet", "save?", "finish"}));
  EXPECT_EQ(a.GetSnippetCaptionForLibItemId(snippet), QStringLiteral("Snip"));
  EXPECT_EQ(a.GetLibItemKindFromLibItemId(snippet), xlkSnippet);
  EXPECT_EQ(a.GetLibItemKindFromLibItemId(QStringLiteral("nothing")), -1);
  // A single topic: no lists of builds or library items.
  TDoc d;
  d.Text(QStringLiteral("t"));
  const QString t = NewTopic(QStringLiteral("T"), &d);
  first.Log.clear();
  ASSERT_TRUE(a.AnalyzeSingleTopic(t));
  EXPECT_EQ(first.Log, (QStringList{"start", "doc:" + t, "t", "save?", "finish"}));
  // The same id gave xlkSnippet after the full run. The single-topic run leaves the look-up
  // without it, so it now answers -1, as for an unknown id.
  EXPECT_EQ(a.GetLibItemKindFromLibItemId(snippet), -1);
}

TEST_F(AnalyzerEngine, OnlyAskedDocumentsAreStoredAgainAndUnreadableOnesAreLeftAlone) {
  TDoc d;
  d.Text(QStringLiteral("kept"));
  const QString t = NewTopic(QStringLiteral("T"), &d);
  const QString broken = NewTopic(QStringLiteral("Broken"));
  QBuffer garbage;
  garbage.setData(QByteArray("not a document"));
  garbage.open(QIODevice::ReadOnly);
  XqvTopics->SetTopicContent(broken, &garbage);
  SaveAndReopen();
  // Taken after reopening, so it describes the content as read from the project file.
  const QString before = XqvTopics->GetTopicContentChecksum(t);
  {
    TXqvAnalyzer a;
    TRecorder none(&a);
    // The document is changed in the editor, so storing it without being asked would change the
    // checksum.
    none.Append = QStringLiteral("not stored");
    ASSERT_TRUE(a.Analyze());
  }
  EXPECT_EQ(XqvTopics->GetTopicContentChecksum(t), before) << "nothing asked for it to be stored";
  {
    // The second reporter asks: the document is written.
    TXqvAnalyzer a;
    TRecorder no(&a);
    // One reporter makes the change and the other asks for storing. Both work on the same
    // document, so a single yes is enough to keep "added".
    no.Append = QStringLiteral("added");
    TRecorder yes(&a);
    yes.SaveBack = true;
    ASSERT_TRUE(a.Analyze());
    EXPECT_EQ(yes.Log.count(QStringLiteral("doc:") + broken), 0) << "an unreadable document is not offered";
  }
  SaveAndReopen();
  std::unique_ptr<QBuffer> g = XqvTopics->GetTopicContent(broken);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->data(), QByteArray("not a document"));
  auto stored = Stored(t);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetItemText(0), QStringLiteral("kept"));
  // "kept" and "added" make two items; a third would mean that "not stored" from the first run had
  // got through.
  ASSERT_EQ(stored->ItemCount(), 2);
  EXPECT_EQ(stored->GetItemText(1), QStringLiteral("added"));
}

// The exception does not leave Analyze: it becomes a false result, and Finished is not called. A
// reporter therefore can't rely on Finished for work that must also happen after a failure.
TEST_F(AnalyzerEngine, AFailingReporterEndsTheRunWithFalse) {
  struct TThrower : TXqvAnalyzerReporter {
    using TXqvAnalyzerReporter::TXqvAnalyzerReporter;
    bool Finish = false;
    void CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo*, int, bool&) override {
      throw std::runtime_error("reporter failed");
    }
    void Finished() override { Finish = true; }
  };
  TDoc d;
  d.Text(QStringLiteral("x"));
  NewTopic(QStringLiteral("T"), &d);
  TXqvAnalyzer a;
  TThrower r(&a);
  EXPECT_FALSE(a.Analyze());
  EXPECT_FALSE(r.Finish);
}

TEST(AnalyzerLocations, WrittenAndReadBack) {
  // The three numbers are the linear position, the selection start and the selection length, in
  // that order.
  EXPECT_EQ(XqvAnalyzerTopicLocation(QStringLiteral("ABC"), {5, 6, 7}), QStringLiteral("topic://ABC#5|6|7"));
  EXPECT_EQ(XqvAnalyzerBuildLocation(QStringLiteral("B1")), QStringLiteral("build://B1"));
  // A number that is absent or can't be read becomes -1 without spoiling those before it: "5|x"
  // gives 5, -1, -1. Text without a scheme gives an empty scheme and id.
  struct TCase {
    const char* Text;
    const char* Scheme;
    const char* Id;
    int Pos, Start, Length;
  } cases[] = {
      {"topic://ABC#5|6|7", "topic", "ABC", 5, 6, 7},
      {"topic://ABC#-1|-1|-1", "topic", "ABC", -1, -1, -1},
      {"topic://ABC#5|x", "topic", "ABC", 5, -1, -1},
      {"build://B1", "build", "B1", -1, -1, -1},
      {"garbage", "", "", -1, -1, -1},
  };
  for (const TCase& c : cases) {
    const TXqvAnalyzerLocation l = XqvAnalyzerParseLocation(QLatin1String(c.Text));
    EXPECT_EQ(l.Scheme, QLatin1String(c.Scheme)) << c.Text;
    EXPECT_EQ(l.Id, QLatin1String(c.Id)) << c.Text;
    EXPECT_EQ(l.LinearPos, c.Pos) << c.Text;
    EXPECT_EQ(l.SelStart, c.Start) << c.Text;
    EXPECT_EQ(l.SelLength, c.Length) << c.Text;
  }
}

}  // namespace
