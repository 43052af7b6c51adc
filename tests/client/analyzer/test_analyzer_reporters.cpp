// The reporters over small projects: one project that shows every finding
// (links, anchors, library items used, unused and broken, conditions,
// counts, keywords), the characters of texts, and misspellings.
#include "AnalyzerFixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Spelling.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"

using namespace analyzertest;

namespace {

// Builds projects whose contents are known to the character, runs reporters over them and compares
// what they collected. A reporter attaches itself to the analyzer passed to its constructor, is
// filled by Analyze or AnalyzeSingleTopic, and is read afterwards. The expected positions and
// counts follow from the order and length of the pieces added to each document, so changing a text
// or inserting an item means working them out again. The ids here name no library item, and the
// web address stands where a library id is expected, so that broken references turn up.
const QString kDeleted = QStringLiteral("DELETED0000000000000000000000000");
const QString kGone = QStringLiteral("GONE00000000000000000000000000000");
const QString kWebPicture = QStringLiteral("http://example.com/x.png");

class AnalyzerReporters : public TAnalyzerFixture {
 protected:
  // The six reporters on one analyzer, as the analyzer windows have them.
  struct TAll {
    // Has to stay the first member: members are built in the order of declaration, and the
    // reporters below take the address of A in their initializers. It is also destroyed after
    // them.
    TXqvAnalyzer A;
    TXqvAnalyzerReporterLinks Links{&A};
    TXqvAnalyzerReporterCounter Counter{&A};
    TXqvAnalyzerReporterConditions Conditions{&A};
    TXqvAnalyzerReporterLibraryItems LibItems{&A};
    TXqvAnalyzerReporterKeywords Keywords{&A};
    TXqvAnalyzerReporterWordsAndSpelling Words{&A};
  };
  // A user template for HTML builds with a picture variable "logo".
  void PictureTemplate() {
    // The template lies in a folder named after it, under one named after the build kind, the same
    // "html" and "Pictured" that the test sets on its build. The ASSERT in here leaves only this
    // helper, so the caller wraps it in ASSERT_NO_FATAL_FAILURE.
    const QString root = FDir.file(QStringLiteral("templates"));
    QDir().mkpath(root + QStringLiteral("/html/Pictured"));
    QFile info(root + QStringLiteral("/html/Pictured/template.info"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[config]\nname=Pictured\n\n[var_logo]\nname=Logo\nkind=libpicture\n");
    // Closed before the path is set, so the whole text is on disk by the time templates are looked
    // up.
    info.close();
    xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetTemplatesUserPath(root);
  }
};

TEST_F(AnalyzerReporters, OneProjectShowsEveryFinding) {
  const QString picture = NewItem(QStringLiteral("Pic"), xlkPicture);
  const QString snippetOnly = NewItem(QStringLiteral("InSnippet"), xlkPicture);
  const QString unused = NewItem(QStringLiteral("Unused"), xlkVariable);
  const QString variable = NewItem(QStringLiteral("Var"), xlkVariable);
  const QString folder = NewItem(QStringLiteral("Folder"), xlkFolder);
  const QString target = NewTopic(QStringLiteral("Target"));
  TDoc d;
  d.Text(QStringLiteral("Hello ")).Anchor(QStringLiteral("top"));
  d.LinkText(QStringLiteral("see"), QStringLiteral("topiclink,%1,a1,").arg(target));
  d.Text(QStringLiteral(" and ")).LinkText(QStringLiteral("site"), QStringLiteral("urltopic,http://example.com,,"));
  // Positions so far: "Hello " fills 0 to 5, "see" starts at 6, " and " at 9 and "site" at 14. The
  // library picture then stands at 18 and the web picture at 19, each taking one position.
  d.Picture(picture).Picture(kWebPicture);
  // The two variables take positions 20 and 21, which puts the condition that follows at 22.
  d.LibRef<TXqvRVItemLibVariable>(variable).LibRef<TXqvRVItemLibVariable>(kDeleted);
  d.Condition(QStringLiteral("IF"), QStringLiteral("HTML"));
  d.Text(QStringLiteral("second"), true);
  d.Table(1, 2, {QStringLiteral("cell"), QString()}, picture);
  const QString topic = NewTopic(QStringLiteral("Main"), &d);
  TDoc s;
  s.Picture(snippetOnly).Condition(QStringLiteral("END"), QString());
  const QString snippet = NewSnippet(QStringLiteral("Snip"), s);
  const QString k1 = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(k1, QStringLiteral("used"));
  const QString k2 = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(k2, QStringLiteral("unused"));
  ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(topic, k1));
  ASSERT_NO_FATAL_FAILURE(PictureTemplate());
  const QString build = XqvBuilds->CreateBuild();
  XqvBuilds->SetBuildKind(build, QStringLiteral("html"));
  XqvBuilds->SetBuildTemplate(build, QStringLiteral("Pictured"));
  // Points the template's picture variable at an id that does not exist, so a build has a broken
  // reference too.
  XqvBuildsMeta->SetItemMetaStringValue(build, QStringLiteral("logo"), kGone);
  SaveAndReopen();

  TAll all;
  // The kinds to report are chosen before Analyze runs.
  all.LibItems.IncludeOnly({1, 2, 3, 13, 4, 5, 6, 7, 9, 10, 11, 12});
  ASSERT_TRUE(all.A.Analyze());

  // Links and anchors, with the ranges of their items.
  std::vector<TXqvAnalyzerReporterLinkInfo> links = all.Links.Links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Caption, QStringLiteral("site")) << "found from the end of the document";
  // Sorted by position so that the checks below can go by index; links is a separate vector, so
  // the reporter's own list keeps its order.
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.LinearPos < b.LinearPos; });
  EXPECT_EQ(links[0].Caption, QStringLiteral("see"));
  EXPECT_EQ(links[0].Info, QStringLiteral("topiclink,%1,a1,").arg(target));
  EXPECT_EQ(links[0].ItemId, topic);
  EXPECT_EQ(links[0].ParentKind, amTopics);
  EXPECT_EQ((QList<int>{links[0].LinearPos, links[0].SelStart, links[0].SelLength}), (QList<int>{6, 6, 3}));
  EXPECT_EQ((QList<int>{links[1].LinearPos, links[1].SelStart, links[1].SelLength}), (QList<int>{14, 14, 4}));
  ASSERT_EQ(all.Links.Anchors().size(), 1u);
  EXPECT_EQ(all.Links.Anchors()[0].Caption, QStringLiteral("top"));
  // An anchor has a place but no selection, which is what the start of -1 says.
  EXPECT_EQ((QList<int>{all.Links.Anchors()[0].LinearPos, all.Links.Anchors()[0].SelStart}), (QList<int>{0, -1}));

  // Conditions, the one in the snippet under "topic" with the snippet's id.
  QStringList conditions;
  // Joins operation, condition and place with blanks. END has no condition, so two blanks follow
  // it. Sorting makes the check independent of the order of the walk.
  for (const auto& c : all.Conditions.Conditions()) conditions << c.Operation + QLatin1Char(' ') + c.Condition + QLatin1Char(' ') + c.UsedInTopic;
  conditions.sort();
  EXPECT_EQ(conditions, (QStringList{QStringLiteral("END  topic://%1#1|1|1").arg(snippet),
                                     QStringLiteral("IF HTML topic://%1#22|22|1").arg(topic)}));

  // Library items: used, unused, broken; snippets do not count as uses.
  const auto& lib = all.LibItems.LibItemList();
  ASSERT_TRUE(lib.contains(picture));
  EXPECT_EQ(lib[picture].UsedInPlaces.size(), 2) << "in the paragraph and in the table cell";
  // A place is written as the document's address, then the linear position, the selection start
  // and the selection length: 18, 18 and 1 for the picture in the paragraph.
  EXPECT_TRUE(lib[picture].UsedInPlaces.contains(QStringLiteral("topic://%1#18|18|1").arg(topic)));
  EXPECT_EQ(lib[variable].UsedInPlaces, QStringList{QStringLiteral("topic://%1#20|20|1").arg(topic)});
  EXPECT_TRUE(lib[snippetOnly].UsedInPlaces.isEmpty()) << "used only inside a snippet";
  EXPECT_TRUE(lib[unused].UsedInPlaces.isEmpty());
  EXPECT_EQ(lib[unused].Caption, QStringLiteral("Unused"));
  EXPECT_EQ(lib[unused].Kind, xlkVariable);
  EXPECT_FALSE(lib.contains(folder)) << "folders are left out";
  // One broken reference each from a variable, a picture and a build. The list's key is the id as
  // it was referred to, while the entry's own Id stays empty and its Kind 0, as there is no item
  // to take them from.
  for (const QString& broken : {kDeleted, kWebPicture, kGone}) {
    ASSERT_TRUE(lib.contains(broken)) << broken.toStdString();
    EXPECT_EQ(lib[broken].Caption, QStringLiteral("<Broken>"));
    EXPECT_TRUE(lib[broken].Id.isEmpty());
    EXPECT_EQ(lib[broken].Kind, 0);
  }
  // A build has no position in a text, so its place is the address alone.
  EXPECT_EQ(lib[kGone].UsedInPlaces, QStringList{QStringLiteral("build://") + build});

  // Keywords.
  const auto& kw = all.Keywords.KeywordsList();
  ASSERT_EQ(kw.size(), 2);
  EXPECT_EQ(kw[k1].UsedInTopics, QStringList{topic});
  EXPECT_EQ(kw[k1].Caption, QStringLiteral("used"));
  // A keyword that no topic uses is still listed, with an empty list of topics.
  EXPECT_TRUE(kw[k2].UsedInTopics.isEmpty());

  // Counts (pictures: two in the topic and one in the snippet).
  const TXqvAnalyzerReporterCounter& c = all.Counter;
  EXPECT_EQ(c.LinkCount(), 2);
  EXPECT_EQ(c.AnchorCount(), 1);
  // The four are the library picture, the web picture, the one in the table cell and the one in
  // the snippet.
  EXPECT_EQ(c.LibItemPictureCount(), 4);
  // The reference to the deleted variable counts as well.
  EXPECT_EQ(c.LibItemVariableCount(), 2);
  EXPECT_EQ(c.ConditionsCount(), 2);
  EXPECT_EQ(c.KeywordsCount(), 2);
  EXPECT_EQ(c.ParagraphCount(), 6) << "two paragraphs, the table, its two cells, the snippet";
  // The terms are "Hello ", "see", " and ", "site", "second" and "cell", 28 in all. Pictures,
  // variables and conditions add no characters. Three of the 28 are spaces: one after "Hello" and
  // two around "and".
  EXPECT_EQ(c.CharacterCount_Total(), 6 + 3 + 5 + 4 + 6 + 4);
  EXPECT_EQ(c.CharacterCount_WithoutSpaces(), 28 - 3);

  // Captions for the report frames.
  EXPECT_EQ(all.A.GetBuildCaptionForBuildId(build), XqvBuilds->GetBuildName(build));
  EXPECT_EQ(all.A.GetSnippetCaptionForLibItemId(snippet), QStringLiteral("Snip"));
}

TEST_F(AnalyzerReporters, CharactersAreCountedAsTheReaderSeesThem) {
  struct TCase {
    QString Text;
    int Total, WithoutSpaces;
    QString Character, Representation, Category;
  } cases[] = {
      {QStringLiteral("e\u0301"), 1, 1, QStringLiteral("e\u0301"), QStringLiteral("U+0065 / U+0301"),
       QStringLiteral("Lowercase letter / Non-spacing mark")},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), 1, 1, QString::fromUtf8("\xF0\x9F\x98\x80"),
       QStringLiteral("U+D83D / U+DE00"), QStringLiteral("Surrogate pair")},
      {QStringLiteral("  ab"), 4, 2, QStringLiteral(" "), QStringLiteral("U+0020"), QStringLiteral("Space separator")},
      {QStringLiteral("\u00A0a"), 2, 1, QStringLiteral("\u00A0"), QStringLiteral("U+00A0"), QStringLiteral("Space separator")},
  };
  for (const TCase& k : cases) {
    TDoc d;
    d.Text(k.Text);
    const QString t = NewTopic(QStringLiteral("C"), &d);
    // A new analyzer and counter for each case, so counts start at zero, and only the topic just
    // made is analyzed, which keeps the earlier cases' topics out.
    TXqvAnalyzer a;
    TXqvAnalyzerReporterCounter counter(&a);
    ASSERT_TRUE(a.AnalyzeSingleTopic(t));
    EXPECT_EQ(counter.CharacterCount_Total(), k.Total) << k.Representation.toStdString();
    EXPECT_EQ(counter.CharacterCount_WithoutSpaces(), k.WithoutSpaces) << k.Representation.toStdString();
    ASSERT_TRUE(counter.CharacterDictionary().contains(k.Character)) << k.Representation.toStdString();
    const TXqvAnalyzerCharacterInfo info = counter.CharacterDictionary()[k.Character];
    EXPECT_EQ(info.UnicodeRepresentation, k.Representation);
    EXPECT_EQ(info.UnicodeCategoryAsString, k.Category);
  }
  // Three runs of one paragraph and a line break in it: one paragraph.
  TDoc d;
  d.Text(QStringLiteral("one"));
  // A paragraph number of -1 continues the current paragraph instead of starting a new one.
  d.Data.AddNL(QStringLiteral("two"), d.Link, -1);
  d.Text(QStringLiteral("three"));
  // Item 2 is "three". The option puts it on a new line within the same paragraph, and the break
  // is no character: 3 + 3 + 5 gives 11.
  d.Data.GetItem(2)->SetOption(rvioBR, true);
  const QString t = NewTopic(QStringLiteral("P"), &d);
  TXqvAnalyzer a;
  TXqvAnalyzerReporterCounter counter(&a);
  ASSERT_TRUE(a.AnalyzeSingleTopic(t));
  EXPECT_EQ(counter.ParagraphCount(), 1);
  EXPECT_EQ(counter.CharacterCount_Total(), 11);
}

TEST_F(AnalyzerReporters, MisspelledWordsOfTopicsAndSnippetsButNotOfLinks) {
  TXqvSpellChecker* checker = XqvDictionaries ? XqvDictionaries->_SpellChecker() : nullptr;
  ASSERT_TRUE(checker);
  auto& en = checker->AddDictionary<TXqvHunspellDictionary>();
  en.SetDictionaryPath(QStringLiteral("/usr/share/hunspell/en_US.dic"));
  en.SetGrammarPath(QStringLiteral("/usr/share/hunspell/en_US.aff"));
  en.Activate();
  // Dictionaries may still be loading after Activate, so Active is checked only once the wait is
  // over.
  ASSERT_TRUE(checker->WaitForLoads());
  ASSERT_TRUE(en.Active()) << "Debian's hunspell-en-us is needed";
  TDoc d;
  // The wrong word starts at 20, after "This " (5), "sentence " (9), "has " (4) and "a " (2), and
  // is 8 long.
  d.Text(QStringLiteral("This sentence has a mispeled word "));
  d.LinkText(QStringLiteral("linkk"), QStringLiteral("urltopic,http://example.com,,"));
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  TDoc s;
  s.Text(QStringLiteral("anothr"));
  const QString snippet = NewSnippet(QStringLiteral("S"), s);
  TXqvAnalyzer a;
  TXqvAnalyzerReporterWordsAndSpelling words(&a);
  ASSERT_TRUE(a.Analyze());
  // Six words in the topic's plain text, the link's one and the snippet's one.
  EXPECT_EQ(words.WordCount(), 8u) << "every word counts, the link's too";
  // "linkk" is no English word either, but it is a link's text and must not be listed.
  ASSERT_EQ(words.MisspelledWordList().size(), 2u);
  const TXqvAnalyzerRvItemSelection& w = words.MisspelledWordList()[0];
  EXPECT_EQ(w.MisspelledWord, QStringLiteral("mispeled"));
  EXPECT_EQ(w.Kind, amTopics);
  EXPECT_EQ(w.ItemId, topic);
  EXPECT_EQ((QList<int>{w.SelectionStart, w.SelectionLength}), (QList<int>{20, 8}));
  const TXqvAnalyzerRvItemSelection& w2 = words.MisspelledWordList()[1];
  EXPECT_EQ(w2.MisspelledWord, QStringLiteral("anothr"));
  EXPECT_EQ(w2.Kind, amSnippets);
  EXPECT_EQ(w2.ItemId, snippet);
}

}  // namespace
