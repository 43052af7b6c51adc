// The JavaScript search data of HTML output, judged by node: the generated
// text runs in a vm context with a window object and defines aTl, oWl and
// the loaded flag with the expected contents; words and escapes as tables;
// the text is plain ASCII.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

#include "../XqvContentFixture.h"
#include "../XqvFakeGenerator.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_Topics.h"
#include "Xqv.Parallel.h"

namespace {

// Runs the search data in node the way a page loads it and answers what it
// defined, as JSON.
QJsonObject RunInNode(const xqvtest::TempDir& aDir, const QString& aJs) {
  const QString data = aDir.file(QStringLiteral("search.js"));
  xqvtest::writeFile(data, aJs.toLatin1());
  const QString script = QStringLiteral(
      "const vm = require('vm'), fs = require('fs');"
      "const ctx = {window: {}}; vm.createContext(ctx);"
      "vm.runInContext(fs.readFileSync(process.argv[1], 'latin1'), ctx);"
      "console.log(JSON.stringify({aTl: ctx.aTl, oWl: ctx.oWl, loaded: ctx.window.bSearchDataLoaded}));");
  const auto r = xqvtest::runProcess(QStringLiteral("node"), {QStringLiteral("-e"), script, data});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object();
}

QString Json(const QJsonArray& anArray) {
  return QString::fromUtf8(QJsonDocument(anArray).toJson(QJsonDocument::Compact));
}

// The word list as word -> [[topic, count], ...] (its order carries no
// meaning).
QMap<QString, QString> Words(const QJsonArray& anOwl) {
  QMap<QString, QString> r;
  for (int i = 0; i + 1 < anOwl.size(); i += 2)
    r.insert(anOwl[i].toString(), Json(anOwl[i + 1].toArray()));
  return r;
}

// The words of one text for one topic, read back from the written index.
QMap<QString, QString> WordsOf(const QString& aText, int nMinWordLength) {
  TXqvJsSearchEngine e;
  e.AddSearchData(aText, QStringLiteral("T"), nMinWordLength);
  const QString js = e.GetJsData();
  const qsizetype b = js.indexOf(QLatin1String("var oWl=")) + 8, end = js.lastIndexOf(QLatin1String(";window."));
  return Words(QJsonDocument::fromJson(js.mid(b, end - b).toUtf8()).array());
}

class JsSearch : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    Add("topics", {{"idtopics", QStringLiteral("T1")}, {"idparent", PT}, {"helpid", QStringLiteral("intro")},
                   {"kind", 0}, {"caption", QStringLiteral("Intro")}});
    Add("topics", {{"idtopics", QStringLiteral("T2")}, {"idparent", PT}, {"helpid", QStringLiteral("site")},
                   {"kind", 2}, {"urllink", QStringLiteral("https://example.org/a?b=1")},
                   {"caption", QStringLiteral("Caf\u00e9 \"Web\" / site\\")}});
    XqvJsSearchEngine->ClearSearchData();
  }
};

}  // namespace

TEST_F(JsSearch, NodeFindsTheTopicListTheWordIndexAndTheLoadedFlag) {
  XQV_REQUIRE_TOOL(QStringLiteral("node"));
  XqvJsSearchEngine->AddSearchData(QStringLiteral("Hello, hello world"), QStringLiteral("T1"), 3);
  XqvJsSearchEngine->AddSearchData(QStringLiteral("World"), QStringLiteral("T2"), 3);
  XqvJsSearchEngine->AddSearchData(QString(), QStringLiteral("T3"), 3);
  XqvJsSearchEngine->AddSearchData(QStringLiteral("ignored"), QString(), 3);

  // During a generation the links of normal topics get the template's topic
  // extension, trimmed of blanks, dots and slashes.
  TXqvFakeGenerator generator;
  TXqvTemplateInfo info;
  info.topicextension = QStringLiteral(" ./html/ ");
  generator.GetGeneratorInfo()->SetTemplateInfo(info);
  QString js;
  {
    TXqvCurrentGeneratorScope running(&generator);
    js = XqvJsSearchEngine->GetJsData();
  }
  EXPECT_TRUE(js.startsWith(QLatin1String("var aTl=[[\"intro.html\",\"Intro\"],")));
  EXPECT_TRUE(js.endsWith(QLatin1String(";window.bSearchDataLoaded=true;")));
  EXPECT_FALSE(js.contains(QLatin1Char('\n')) || js.contains(QLatin1Char('\t')));
  for (const QChar c : js) ASSERT_LT(c.unicode(), 128) << "not ASCII";

  const QJsonObject got = RunInNode(dir, js);
  ASSERT_FALSE(got.isEmpty()) << js.toStdString();
  EXPECT_TRUE(got.value(QStringLiteral("loaded")).toBool());
  EXPECT_EQ(Json(got.value(QStringLiteral("aTl")).toArray()).toStdString(),
            Json(QJsonArray({QJsonArray({QStringLiteral("intro.html"), QStringLiteral("Intro")}),
                             QJsonArray({QStringLiteral("https://example.org/a?b=1"),
                                         QStringLiteral("Caf\u00e9 \"Web\" / site\\")})}))
                .toStdString());
  const QMap<QString, QString> words = Words(got.value(QStringLiteral("oWl")).toArray());
  EXPECT_EQ(words, (QMap<QString, QString>{{QStringLiteral("hello"), QStringLiteral("[[0,2]]")},
                                           {QStringLiteral("world"), QStringLiteral("[[0,1],[1,1]]")}}));

  // Without a running generator the links are the bare help ids; cleared,
  // both lists are empty.
  EXPECT_TRUE(XqvJsSearchEngine->GetJsData().startsWith(QLatin1String("var aTl=[[\"intro\",\"Intro\"],")));
  XqvJsSearchEngine->ClearSearchData();
  EXPECT_EQ(XqvJsSearchEngine->GetJsData(), QStringLiteral("var aTl=[];var oWl=[];window.bSearchDataLoaded=true;"));
  const QJsonObject empty = RunInNode(dir, XqvJsSearchEngine->GetJsData());
  EXPECT_EQ(empty.value(QStringLiteral("aTl")).toArray(), QJsonArray());
  EXPECT_EQ(empty.value(QStringLiteral("oWl")).toArray(), QJsonArray());
}

TEST(JsSearchWords, SeparatorsCaseAndMinimumLength) {
  using W = QMap<QString, QString>;
  const QString one = QStringLiteral("[[0,1]]");
  struct Case {
    QString text;
    int minLength;
    W words;
  };
  const Case cases[] = {
      {QStringLiteral("a+b"), 1, W{{QStringLiteral("a"), one}, {QStringLiteral("b"), one}}},
      {QStringLiteral("snake_case #tag @me 50% a&b x|y ~z `q`"), 1,
       W{{QStringLiteral("snake_case"), one}, {QStringLiteral("#tag"), one}, {QStringLiteral("@me"), one},
         {QStringLiteral("50%"), one}, {QStringLiteral("a&b"), one}, {QStringLiteral("x|y"), one},
         {QStringLiteral("~z"), one}, {QStringLiteral("`q`"), one}}},
      {QStringLiteral("3.5"), 1, W{{QStringLiteral("3"), one}, {QStringLiteral("5"), one}}},
      {QStringLiteral("it's a-b/c\\d"), 1,
       W{{QStringLiteral("it"), one}, {QStringLiteral("s"), one}, {QStringLiteral("a"), one}, {QStringLiteral("b"), one},
         {QStringLiteral("c"), one}, {QStringLiteral("d"), one}}},
      {QStringLiteral("(x)[y]{z}<w>=v?u:t;s!r\"q$p^o"), 1,
       W{{QStringLiteral("x"), one}, {QStringLiteral("y"), one}, {QStringLiteral("z"), one}, {QStringLiteral("w"), one},
         {QStringLiteral("v"), one}, {QStringLiteral("u"), one}, {QStringLiteral("t"), one}, {QStringLiteral("s"), one},
         {QStringLiteral("r"), one}, {QStringLiteral("q"), one}, {QStringLiteral("p"), one}, {QStringLiteral("o"), one}}},
      // Only ASCII capitals are lowered.
      {QStringLiteral("\u00c9COLE \u00e9cole"), 1,
       W{{QStringLiteral("\u00c9cole"), one}, {QStringLiteral("\u00e9cole"), one}}},
      {QStringLiteral("go Tea TEA tea"), 3, W{{QStringLiteral("tea"), QStringLiteral("[[0,3]]")}}},
      // With no minimum, the empty text between two separators is a word;
      // the text's end offers only a word that is not empty.
      {QStringLiteral("a,,b,"), 0,
       W{{QStringLiteral("a"), one}, {QString(), one}, {QStringLiteral("b"), one}}},
      {QStringLiteral(",,"), 0, W{{QString(), QStringLiteral("[[0,2]]")}}},
      {QStringLiteral("tab\there\r\nnul") + QChar(0) + QStringLiteral("end"), 1,
       W{{QStringLiteral("tab"), one}, {QStringLiteral("here"), one}, {QStringLiteral("nul"), one},
         {QStringLiteral("end"), one}}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordsOf(c.text, c.minLength), c.words) << c.text.toStdString();
}

TEST(JsSearchWords, StringsAreWrittenInPlainAscii) {
  const struct {
    QString text;
    const char* written;
  } cases[] = {
      {QStringLiteral("a/b"), "\"a\\/b\""},
      {QStringLiteral("tab\tend"), "\"tab\\tend\""},
      {QStringLiteral("\b\f\n\r"), "\"\\b\\f\\n\\r\""},
      {QStringLiteral("q\"b\\"), "\"q\\\"b\\\\\""},
      {QString(QChar(1)) + QChar(31), "\"\\u0001\\u001F\""},
      {QStringLiteral("~\x7f"), "\"~\x7f\""},
      {QStringLiteral("\u00e9\u00ff"), "\"\\u00E9\\u00FF\""},
      {QStringLiteral("\u20ac"), "\"\\u20AC\""},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\\uD83D\\uDE00\""},
  };
  for (const auto& c : cases) EXPECT_EQ(XqvJsSearchString(c.text), QString::fromLatin1(c.written)) << c.written;
}

TEST(JsSearchWords, ATopicAddedAgainKeepsItsIndex) {
  TXqvJsSearchEngine e;
  e.AddSearchData(QStringLiteral("alpha beta"), QStringLiteral("A"), 1);
  e.AddSearchData(QStringLiteral("beta"), QStringLiteral("B"), 1);
  e.AddSearchData(QStringLiteral("alpha"), QStringLiteral("a"), 1);  // ids without letter case
  e.AddSearchData(QStringLiteral("Beta"), QStringLiteral("A"), 1);
  EXPECT_EQ(e.TopicCount(), 2);
  const QString js = e.GetJsData();
  EXPECT_TRUE(js.contains(QLatin1String("\"alpha\",[[0,2]]"))) << js.toStdString();
  EXPECT_TRUE(js.contains(QLatin1String("\"beta\",[[0,2],[1,1]]"))) << js.toStdString();
}

// A topic's texts one after another, its id spelt otherwise, and the same
// id again after the data was cleared: each text joins the right topic.
TEST(JsSearchWords, TextsOfOneTopicInARowAndAfterAClear) {
  TXqvJsSearchEngine e;
  e.AddSearchData(QStringLiteral("alpha"), QStringLiteral("A"), 1);
  e.AddSearchData(QStringLiteral("beta "), QStringLiteral("B"), 1);
  e.AddSearchData(QStringLiteral("beta"), QStringLiteral("B"), 1);
  e.AddSearchData(QStringLiteral("alpha"), QStringLiteral("b"), 1);
  EXPECT_EQ(e.TopicCount(), 2);
  EXPECT_TRUE(e.GetJsData().contains(QLatin1String("\"alpha\",[[0,1],[1,1]],\"beta\",[[1,2]]")))
      << e.GetJsData().toStdString();
  e.ClearSearchData();
  e.AddSearchData(QStringLiteral("gamma"), QStringLiteral("b"), 1);
  EXPECT_EQ(e.TopicCount(), 1);
  EXPECT_TRUE(e.GetJsData().endsWith(QLatin1String("]];var oWl=[\"gamma\",[[0,1]]];window.bSearchDataLoaded=true;")))
      << e.GetJsData().toStdString();
}

// The word list of a large site is written in runs of about a megabyte (by
// their size, mostly postings; here three) and joined in order: runs end
// inside the common words, and the words of one topic each follow.
TEST(JsSearchWords, TheWordListOfALargeSiteIsWhole) {
  constexpr int kTopics = 3000, kCommon = 60;
  TXqvJsSearchEngine e;
  QString common;
  for (int w = 0; w < kCommon; ++w) common += QStringLiteral("w%1 ").arg(w);
  for (int t = 0; t < kTopics; ++t)
    e.AddSearchData(common + QStringLiteral("u%1").arg(t), QStringLiteral("T%1").arg(t), 1);
  QString expected = QStringLiteral("];var oWl=[");
  for (int w = 0; w < kCommon; ++w) {
    expected += QStringLiteral("%1\"w%2\",[").arg(w ? QStringLiteral(",") : QString()).arg(w);
    for (int t = 0; t < kTopics; ++t) expected += QStringLiteral("%1[%2,1]").arg(t ? QStringLiteral(",") : QString()).arg(t);
    expected += QLatin1Char(']');
  }
  for (int t = 0; t < kTopics; ++t) expected += QStringLiteral(",\"u%1\",[[%1,1]]").arg(t);
  expected += QStringLiteral("];window.bSearchDataLoaded=true;");
  const QString js = e.GetJsData();
  EXPECT_TRUE(js.endsWith(expected));
  EXPECT_EQ(js.indexOf(QLatin1String("];var oWl=[")), js.size() - expected.size());
}

// Many texts are read into words on worker threads and merged in the order
// added: the index is the one that one thread makes, also when a topic comes
// back after others, the minimum length changes from text to text and the
// index is read in between.
TEST(JsSearchWords, TextsReadOnThreadsMakeTheSameIndex) {
  const auto index = [](int aThreads) -> QString {
    XqvSetParallelThreads(aThreads);
    TXqvJsSearchEngine e;
    QStringList counts;
    std::mt19937 random(7);
    const QStringList words{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("GAMMA"),
                            QStringLiteral("d"), QStringLiteral("\u00e9t\u00e9"), QStringLiteral("x1")};
    for (int i = 0; i < 700; ++i) {
      QString text;
      for (int w = 0; w < 40; ++w)
        text += words[int(random() % words.size())] + QString::number(random() % 50) +
                QLatin1String(random() % 5 ? " " : ",,");
      // Every 5th text goes to a topic added much earlier.
      const int topic = i % 5 == 4 ? i / 10 : i;
      e.AddSearchData(text, QStringLiteral("T%1").arg(topic), int(i % 4) - 1);
      if (i == 300) counts << QString::number(e.WordCount());
    }
    counts << QString::number(e.WordCount()) << QString::number(e.TopicCount());
    const QString js = e.GetJsData();
    XqvSetParallelThreads(0);
    return counts.join(u',') + js;
  };
  const QString one = index(1);
  EXPECT_GT(one.size(), 10000);
  EXPECT_EQ(index(4), one);
}

// Data cleared while thousands of texts are still being read and merged on
// other threads: what was added before the clear is gone, what comes after
// it is the whole index, and the engine can go while texts are in flight.
TEST(JsSearchWords, AClearWhileTextsAreMergedKeepsOnlyTheLaterTexts) {
  XqvSetParallelThreads(4);
  const auto fill = [](TXqvJsSearchEngine& e, const QString& aWord, int aTexts) {
    for (int i = 0; i < aTexts; ++i)
      e.AddSearchData(QStringLiteral("%1 w%2 common").arg(aWord).arg(i % 97), QStringLiteral("T%1").arg(i), 1);
  };
  TXqvJsSearchEngine fresh;
  fill(fresh, QStringLiteral("after"), 900);
  TXqvJsSearchEngine e;
  fill(e, QStringLiteral("before"), 3000);
  e.ClearSearchData();
  fill(e, QStringLiteral("after"), 900);
  EXPECT_EQ(e.WordCount(), fresh.WordCount());
  EXPECT_EQ(e.GetJsData(), fresh.GetJsData());
  {
    TXqvJsSearchEngine gone;
    fill(gone, QStringLiteral("x"), 3000);
  }
  XqvSetParallelThreads(0);
}
