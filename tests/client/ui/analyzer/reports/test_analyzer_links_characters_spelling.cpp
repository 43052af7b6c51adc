// The incoming links, characters and spelling report frames over new
// projects: the fixed filter on the analysed topic and its refresh, the
// category filters and "Find all", the misspelled words with locating and
// the user dictionary.
#include "ReportsFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Characters.h"
#include "Xqv.Cli.Frame.Analyzer.IncomingLinks.h"
#include "Xqv.Cli.Frame.Analyzer.Spelling.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Spelling.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;
using namespace reportstest;

namespace {

// ---------------------------------------------------------------- incoming links

using FI = TfrmAnalyzerIncomingLinks;

// Main holds four links (to Target, to Other, to the web and to a counter) and Other holds one
// back to Target. That makes five in the project, two of them to Target.
class AnalyzerIncomingLinksFrame : public TReportsFixture<FI> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    Target = NewTopic(QStringLiteral("Target"));
    Other = NewTopic(QStringLiteral("Other"));
    TDoc d;
    // The parts are separated by commas: the kind of link, the topic id and an anchor. The anchor
    // a1 comes back in the extra column as "Anchor: a1".
    d.LinkText(QStringLiteral("to target"), QStringLiteral("topiclink,%1,a1,").arg(Target));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("to other"), QStringLiteral("topiclink,%1,,").arg(Other));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("web"), QStringLiteral("urltopic,http://x.example,,"));
    d.Text(QStringLiteral(" ")).LinkText(QStringLiteral("count"), QStringLiteral("counterlink,C1,,"));
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc o;
    o.LinkText(QStringLiteral("back"), QStringLiteral("topiclink,%1,,").arg(Target));
    // Other is created empty first because Main's link needs its id; its own text is stored here.
    StoreTopic(Other, o);
    SaveAndReopen();
    ShowHost();
  }
  // The frame gets a topic id instead of a finished list and collects the links itself. With
  // aRefresh false it filters the links it already holds.
  void Show(const QString& aTopic, bool aRefresh) {
    TXqvFrameAnalyzerIncomingLinksOptions o;
    o.DoGetTopicCaptionById = [](const QString& anId) { return XqvTopics->GetTopicCaption(anId); };
    o.IncomingLinksNeedRefresh = aRefresh;
    Frame->ShowResults(aTopic, o);
  }
  QString Target, Other, Main;
};

TEST_F(AnalyzerIncomingLinksFrame, OnlyLinksToTheAnalysedTopicShow) {
  Show(Target, true);
  EXPECT_FALSE(Host->Progress.isEmpty()) << "the refresh reports its progress";
  // The model keeps all five links while the filter shows two, so another topic can be followed
  // without a new analysis.
  EXPECT_EQ(Frame->Model()->rowCount(), 5) << "every link of the project is kept";
  QStringList shown = Column(FI::grdLinksColCaption, true);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"back", "to target"}));
  const int toTarget = RowOf(FI::grdLinksColCaption, QStringLiteral("to target"));
  EXPECT_EQ(Frame->Value(toTarget, FI::grdLinksColExtra).toString(), QStringLiteral("Anchor: a1"));
  EXPECT_EQ(Frame->Value(toTarget, FI::grdLinksColFoundIn).toString(), QStringLiteral("Topic: Main"));
  // Links to the web or to a counter have no target topic. Their empty id cannot match the
  // analysed topic, so the filter leaves them out.
  for (const char* caption : {"web", "count"})
    EXPECT_EQ(Frame->Value(RowOf(FI::grdLinksColCaption, QLatin1String(caption)), FI::grdLinksColTargetTopicId).toString(),
              QString()) << caption;
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(FI::grdLinksColKind));
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(FI::grdLinksColTargetTopicId));
  // Remembered to show below that two calls without a refresh add no progress report.
  const int progress = int(Host->Progress.size());
  Show(Main, false);
  EXPECT_EQ(Frame->VisibleRowCount(), 0) << "no link goes to Main";
  Show(Other, false);
  EXPECT_EQ(Column(FI::grdLinksColCaption, true), QStringList{"to other"});
  EXPECT_EQ(int(Host->Progress.size()), progress) << "following a topic re-filters without analysing";
}

TEST_F(AnalyzerIncomingLinksFrame, ANewLinkShowsAfterRefreshList) {
  Show(Target, true);
  TDoc d;
  d.LinkText(QStringLiteral("new"), QStringLiteral("topiclink,%1,,").arg(Target));
  // Replaces the text of Main, so its link "to target" is gone and "new" takes its place.
  StoreTopic(Main, d);
  Show(Target, false);
  // Still the old pair, "back" and "to target". The count would be 2 after a refresh as well,
  // which is why the captions are compared next.
  EXPECT_EQ(Frame->VisibleRowCount(), 2);
  Frame->actnRefresh->trigger();
  QStringList shown = Column(FI::grdLinksColCaption, true);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"back", "new"}));
  ASSERT_TRUE(XqvUI);
  // This link stands in Other, so locating it has to make Other the current topic.
  SelectRows({RowOf(FI::grdLinksColCaption, QStringLiteral("back"))});
  ASSERT_TRUE(Frame->actnLocateAndSelect->isEnabled());
  Frame->actnLocateAndSelect->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Other);
  Host->close();
  EXPECT_EQ(Frame->Model()->rowCount(), 0);
}

// ---------------------------------------------------------------- characters

using FC = TfrmAnalyzerCharacters;

// Records what the frame hands over instead of searching.
class TFakeFind : public IXqvCliFormFindAndReplace {
 public:
  QString Text;
  bool ProjectWide = false;
  void FindAllText(const QString& aText, bool doFindProjectWide) override {
    Text = aText;
    ProjectWide = doFindProjectWide;
  }
};

// Counts one literal string, so no project has to be analysed and the number of occurrences is
// known.
class AnalyzerCharactersFrame : public TReportsFixture<FC> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    ShowHost();
    counter = std::make_unique<TXqvAnalyzerReporterCounter>(&analyzer);
    // Letters, a digit, punctuation, a currency sign, a character outside
    // the basic plane, a base letter with a combining mark, a space.
    counter->CountCharacters(QStringLiteral("aB1!\u20AC \U0001F600e\u0301a"));
    Frame->ShowResults(counter->CharacterDictionary(), true);
  }
  // Declared before the counter, which is given its address and is therefore destroyed first.
  TXqvAnalyzer analyzer;
  std::unique_ptr<TXqvAnalyzerReporterCounter> counter;
};

TEST_F(AnalyzerCharactersFrame, CategoryFiltersKeepTheirFamilies) {
  ASSERT_EQ(Frame->Model()->rowCount(), counter->CharacterDictionary().size());
  const int a = RowOf(FC::grdCharactersColCharacter, QStringLiteral("a"));
  // The string begins and ends with an a, hence 2.
  EXPECT_EQ(Frame->Value(a, FC::grdCharactersColOccurrences).toInt(), 2);
  EXPECT_EQ(Frame->Value(a, FC::grdCharactersColUniRepresentation).toString(), QStringLiteral("U+0061"));
  // The smiley takes two UTF-16 code units but must appear as one row, not as two halves.
  const int smiley = RowOf(FC::grdCharactersColCharacter, QStringLiteral("\U0001F600"));
  EXPECT_EQ(Frame->Value(smiley, FC::grdCharactersColUniCategory).toString(), QStringLiteral("Surrogate pair"));
  // Pointers to members name the action for each case. The e with its combining mark is expected
  // under neither letters nor marks, and the surrogate pair counts as a symbol.
  struct TCase {
    QAction* FC::*Action;
    QStringList Kept;
  } cases[] = {
      {&FC::actnFilterLetters, {"B", "a"}},
      {&FC::actnFilterNumbers, {"1"}},
      {&FC::actnFilterPunctuations, {"!"}},
      {&FC::actnFilterSymbols, {"\u20AC", "\U0001F600"}},
      {&FC::actnFilterMarks, {}},
  };
  EXPECT_FALSE(Frame->actnFilterClear->isEnabled());
  // The filters are triggered one after another without clearing, so each must replace the one
  // before. If they added up, numbers after letters would leave nothing.
  for (const TCase& c : cases) {
    (Frame->*c.Action)->trigger();
    QStringList kept = Column(FC::grdCharactersColCharacter, true);
    kept.sort();
    QStringList expected = c.Kept;
    expected.sort();
    EXPECT_EQ(kept, expected) << (Frame->*c.Action)->text().toStdString();
  }
  EXPECT_TRUE(Frame->actnFilterClear->isEnabled());
  Frame->actnFilterClear->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), Frame->Model()->rowCount());
}

TEST_F(AnalyzerCharactersFrame, FindAllHandsTheCharacterOverAndClosesTheWindow) {
  auto find = std::make_shared<TFakeFind>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormFindAndReplace>(find);
  EXPECT_FALSE(Frame->actnFindAll->isEnabled());
  // Both scopes are tried, so a flag that is ignored or fixed would fail one of the passes.
  for (bool projectWide : {true, false}) {
    // Find all closed the window in the previous pass, so it is shown again before the frame is
    // filled.
    Host->show();
    Frame->ShowResults(counter->CharacterDictionary(), projectWide);
    SelectRows({RowOf(FC::grdCharactersColCharacter, QStringLiteral("B"))});
    ASSERT_TRUE(Frame->actnFindAll->isEnabled());
    Frame->actnFindAll->trigger();
    EXPECT_EQ(find->Text, QStringLiteral("B"));
    EXPECT_EQ(find->ProjectWide, projectWide);
    EXPECT_FALSE(Host->isVisible());
  }
}

// ---------------------------------------------------------------- spelling

using FS = TfrmAnalyzerSpelling;

// Main contains the same misspelled word twice and a snippet contains another, which gives three
// rows. The checker uses the system's English Hunspell files.
class AnalyzerSpellingFrame : public TReportsFixture<FS> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    // The user dictionary of this test only (it is written at once).
    xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetDictionariesUserPath(UserDir.path());
    TXqvSpellChecker* checker = XqvDictionaries ? XqvDictionaries->_SpellChecker() : nullptr;
    ASSERT_TRUE(checker);
    auto& en = checker->AddDictionary<TXqvHunspellDictionary>();
    en.SetDictionaryPath(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    en.SetGrammarPath(QStringLiteral("/usr/share/hunspell/en_US.aff"));
    en.Activate();
    // Dictionaries may still be loading after Activate, and words checked too early would make the
    // report unreliable.
    ASSERT_TRUE(checker->WaitForLoads());
    // Stops the setup if a user dictionary lies outside the temporary folder, before a test can
    // add a word to somebody's real one.
    for (int i = 0; i < checker->DictionaryCount(); ++i)
      if (auto* user = dynamic_cast<TXqvUserSpellCheckerDictionary*>(&checker->Dictionaries(i)))
        ASSERT_TRUE(user->DictionaryPath().startsWith(UserDir.path())) << "no user dictionary outside the test";
    ASSERT_TRUE(en.Active()) << "Debian's hunspell-en-us is needed";
    TDoc d;
    d.Text(QStringLiteral("One mispeled word and mispeled again"));
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc s;
    s.Text(QStringLiteral("anothr"));
    Snippet = NewSnippet(QStringLiteral("Snip"), s);
    ShowHost();
    Fill(true);
  }
  // Analyses anew at each call, so words added to the dictionary in between are taken into
  // account. aAll switches the filters and the "found in" column together.
  void Fill(bool aAll) {
    TXqvAnalyzer a;
    TXqvAnalyzerReporterWordsAndSpelling words(&a);
    ASSERT_TRUE(a.Analyze());
    TXqvFrameAnalyzerSpellingOptions o;
    o.DoGetTopicCaptionById = TopicCaptions(a);
    o.DoGetSnippetCaptionById = SnippetCaptions(a);
    o.ShowFilters = o.ShowColumnFoundIn = aAll;
    Frame->ShowResults(words.MisspelledWordList(), o);
  }
  // The folder and the dictionary written into it are removed when this member is destroyed.
  QTemporaryDir UserDir;
  QString Main, Snippet;
};

TEST_F(AnalyzerSpellingFrame, EachOccurrenceIsARowWithItsPlace) {
  ASSERT_EQ(Column(FS::grdSpellingColMisspelledWord), (QStringList{"mispeled", "mispeled", "anothr"}));
  EXPECT_EQ(Column(FS::grdSpellingColFoundIn), (QStringList{"Topic: Main", "Topic: Main", "Snippet: Snip"}));
  // The two rows have the same word and the same topic; the start of the selection is what tells
  // them apart.
  EXPECT_NE(Frame->Value(0, FS::grdSpellingColSelectionStart).toInt(), Frame->Value(1, FS::grdSpellingColSelectionStart).toInt());
  EXPECT_EQ(Frame->Value(2, FS::grdSpellingColSnippetId).toString(), Snippet);
  EXPECT_FALSE(Frame->actnFilterClear->isEnabled());
  Frame->actnFilterSnippets->trigger();
  EXPECT_EQ(Column(FS::grdSpellingColMisspelledWord, true), QStringList{"anothr"});
  EXPECT_TRUE(Frame->actnFilterClear->isEnabled());
  // Replaces the snippet filter and leaves the two rows from Main.
  Frame->actnFilterTopics->trigger();
  EXPECT_EQ(Frame->VisibleRowCount(), 2);
  Frame->actnFilterClear->trigger();
  Fill(false);
  EXPECT_FALSE(InBar(Frame->actnFilter));
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(FS::grdSpellingColFoundIn));
}

TEST_F(AnalyzerSpellingFrame, LocatingSelectsTheWordOrOpensTheSnippet) {
  ASSERT_TRUE(XqvUI);
  const QString other = NewTopic(QStringLiteral("Other"));
  // A topic other than Main is made current first, so that the move to Main can be seen. The rows
  // were filled before it was created and are not affected.
  XqvUI->SetCurrentTopic(other);
  SelectRows({1});
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Main);
  SelectRows({2});
  Frame->actnLocate->trigger();
  // The snippet editor receives the start of the word and its length, 6 for "anothr".
  EXPECT_EQ(Editor->Args, (QList<int>{Frame->Value(2, FS::grdSpellingColSelectionStart).toInt(), 6, -1}));
  // The report window has to be hidden while the editor is open and visible again afterwards.
  EXPECT_FALSE(Editor->WindowShownMeanwhile);
  EXPECT_TRUE(Host->isVisible());
  EXPECT_TRUE(Host->Tabs.isEmpty()) << "no report-tab request after a snippet";
}

TEST_F(AnalyzerSpellingFrame, TheSpellingOptionsReturnToTheReport) {
  EXPECT_TRUE(Frame->actnSpellingOptions->isEnabled());
  Frame->actnSpellingOptions->trigger();
  EXPECT_TRUE(Host->isVisible());
  // One request, for tab 3, brings the user back to this report.
  EXPECT_EQ(Host->Tabs, QList<int>{3});
}

TEST_F(AnalyzerSpellingFrame, AWordAddedToTheDictionaryIsNoLongerReported) {
  // Rows 0 and 2 are both selected, so the result tells whether the action follows the focus or
  // the whole selection.
  SelectRows({0, 2});  // the focus on the snippet's word
  Frame->actnAddToDictionary->trigger();
  EXPECT_EQ(Frame->Model()->rowCount(), 3) << "rows stay until the next analysis";
  Fill(true);
  // Both rows of "mispeled" remain although one of them was selected, so its word was not added.
  EXPECT_EQ(Column(FS::grdSpellingColMisspelledWord), (QStringList{"mispeled", "mispeled"}));
  // Read while the program still has its dictionaries open, so the word must already be on disk.
  QFile user(UserDir.filePath(QStringLiteral("custom.dic")));
  ASSERT_TRUE(user.open(QIODevice::ReadOnly));
  // Trimmed because a line break after the word does not matter here.
  EXPECT_EQ(user.readAll().trimmed(), QByteArray("anothr")) << "only the focused row's word";
}

}  // namespace
