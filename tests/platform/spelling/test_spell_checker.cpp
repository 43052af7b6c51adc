// The spell checker over Debian's Hunspell dictionaries: its word checks
// agree with the hunspell program, loading on worker threads hands each
// completion back to the owner's thread (also when the dictionary went
// meanwhile), the user dictionary keeps added words in its file, and the
// rules decide which words are looked up at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include "Xqv.Spelling.h"
#include "XqvSpellingTestSupport.h"

namespace {

TXqvHunspellDictionary& AddHunspell(TXqvSpellChecker& aChecker, const QString& aBase, quint32 aLanguage) {
  auto& d = aChecker.AddDictionary<TXqvHunspellDictionary>();
  d.SetDictionaryPath(xqvtest::HunspellFolder() + aBase + QStringLiteral(".dic"));
  d.SetGrammarPath(xqvtest::HunspellFolder() + aBase + QStringLiteral(".aff"));
  d.SetLanguage(aLanguage);
  return d;
}

QStringList Errors(const TXqvSpellChecker& aChecker, const QString& aText) {
  QStringList r;
  TXqvSpellingError e;
  int from = 0;
  while (aChecker.FindNextError(aText, from, e)) {
    EXPECT_EQ(aText.mid(e.Start, e.Length), e.Word);
    r << (e.Kind == TXqvSpellingErrorKind::Repeated ? QStringLiteral("=") : QString()) + e.Word;
    from = e.Start + e.Length;
  }
  return r;
}

TEST(SpellChecker, AgreesWithTheHunspellProgram) {
  XQV_REQUIRE_TOOL(QStringLiteral("hunspell"));
  const struct {
    const char* Base;
    quint32 Language;
    QStringList Words;
  } cases[] = {
      {"fr_FR", 1036,
       {QStringLiteral("maison"), QStringLiteral("maisonn"), QStringLiteral("mangèrent"), QStringLiteral("mangérent"),
        QStringLiteral("éléphant"), QStringLiteral("elephant"), QStringLiteral("aujourd'hui"),
        QStringLiteral("porte-monnaie"), QStringLiteral("œuvre"), QStringLiteral("xqzt"), QStringLiteral("Paris"),
        QStringLiteral("téléphoner"), QStringLiteral("telephoner")}},
      {"en_US", 1033,
       {QStringLiteral("color"), QStringLiteral("colour"), QStringLiteral("spelling"), QStringLiteral("speling"),
        QStringLiteral("receive"), QStringLiteral("recieve"), QStringLiteral("don't"), QStringLiteral("Monday"),
        QStringLiteral("accommodate"), QStringLiteral("acommodate")}},
  };
  for (const auto& c : cases) {
    const QString base = QString::fromLatin1(c.Base);
    if (!xqvtest::HaveDictionary(base)) continue;
    const QStringList rejected = xqvtest::HunspellRejects(xqvtest::HunspellFolder() + base, c.Words.join(QLatin1Char('\n')));
    ASSERT_FALSE(rejected.isEmpty()) << c.Base;  // each table holds misspelled words
    ASSERT_LT(rejected.size(), c.Words.size()) << c.Base;
    TXqvSpellChecker checker;
    AddHunspell(checker, base, c.Language).Activate();
    ASSERT_EQ(checker.ActiveDictionaryCount(), 1);
    for (const QString& w : c.Words)
      EXPECT_EQ(checker.IsValidWord(w), !rejected.contains(w)) << c.Base << " " << qPrintable(w);
  }
  if (xqvtest::HaveDictionary(QStringLiteral("en_US"))) {
    TXqvSpellChecker checker;
    AddHunspell(checker, QStringLiteral("en_US"), 1033).Activate();
    EXPECT_TRUE(checker.GetSuggestions(QStringLiteral("speling")).contains(QStringLiteral("spelling")));
    EXPECT_EQ(checker.GetSuggestions(QStringLiteral("speling"), 2).size(), 2);
    // The typographic apostrophe is read as the plain one.
    EXPECT_TRUE(checker.IsValidWord(QStringLiteral("don\u2019t")));
  }
}

TEST(SpellChecker, ThreadedLoadsCompleteOnTheOwnersThread) {
  if (!xqvtest::HaveDictionary(QStringLiteral("fr_FR"))) GTEST_SKIP();
  TXqvSpellChecker checker;
  checker.UseThreadedLoad = true;
  int loadedEvents = 0;
  QThread* eventThread = nullptr;
  checker.OnEnabledDictionariesLoaded = [&] {
    ++loadedEvents;
    eventThread = QThread::currentThread();
  };
  TXqvHunspellDictionary& fr = AddHunspell(checker, QStringLiteral("fr_FR"), 1036);
  fr.SetEnabled(false);
  auto& missing = checker.AddDictionary<TXqvHunspellDictionary>();
  missing.SetDictionaryPath(QStringLiteral("/nonexistent/xx.dic"));
  missing.SetGrammarPath(QStringLiteral("/nonexistent/xx.aff"));
  checker.LoadDictionaries();  // loads only what is enabled: the missing one
  fr.Activate();
  EXPECT_TRUE(fr.Enabled());
  EXPECT_FALSE(fr.Active()) << "enabled at once, active once loaded";
  EXPECT_TRUE(checker.IsLoading());
  EXPECT_TRUE(checker.IsValidWord(QStringLiteral("maisonn"))) << "nothing active to check against yet";
  ASSERT_TRUE(checker.WaitForLoads());
  EXPECT_EQ(loadedEvents, 1);
  EXPECT_EQ(eventThread, QThread::currentThread());
  EXPECT_TRUE(fr.Active());
  EXPECT_FALSE(missing.Loaded()) << "missing files never load";
  EXPECT_EQ(checker.ActiveDictionaryCount(), 1);
  EXPECT_FALSE(checker.IsValidWord(QStringLiteral("maisonn")));

  // A dictionary deleted while it loads: its completion is dropped, the
  // event still comes.
  AddHunspell(checker, QStringLiteral("fr_FR"), 1036).Activate();
  ASSERT_TRUE(checker.IsLoading());
  checker.DeleteDictionary(checker.DictionaryCount() - 1);
  ASSERT_TRUE(checker.WaitForLoads());
  EXPECT_EQ(loadedEvents, 2);
  EXPECT_EQ(checker.DictionaryCount(), 2);
  // And a checker destroyed while one loads waits for it and drops it.
  {
    TXqvSpellChecker other;
    other.UseThreadedLoad = true;
    AddHunspell(other, QStringLiteral("fr_FR"), 1036).Activate();
  }
  // Disabling keeps the words: enabling again is immediate.
  fr.SetEnabled(false);
  EXPECT_EQ(checker.ActiveDictionaryCount(), 0);
  fr.Activate();
  EXPECT_TRUE(fr.Active());
  EXPECT_FALSE(checker.IsLoading());
}

TEST(SpellChecker, UserDictionaryKeepsAddedWordsInItsFile) {
  xqvtest::TempDir dir;
  const QString file = dir.file(QStringLiteral("sub/custom.dic"));
  TXqvSpellChecker checker;
  auto& user = checker.AddDictionary<TXqvUserSpellCheckerDictionary>();
  user.SetDictionaryPath(file);
  checker.LoadDictionaries();
  ASSERT_TRUE(user.Active()) << "a missing file loads as an empty list";
  for (const QString& bad : {QString(), QStringLiteral("two words"), QStringLiteral("tab\there"), QStringLiteral("a\nb")})
    EXPECT_FALSE(user.AddWord(bad)) << qPrintable(bad);
  EXPECT_TRUE(user.AddWord(QStringLiteral("Scrivane")));
  EXPECT_TRUE(user.AddWord(QStringLiteral("xqvfile")));
  EXPECT_TRUE(user.AddWord(QStringLiteral("xqvfile")));  // once only
  EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(file)), QStringLiteral("Scrivane\nxqvfile\n"));

  TXqvSpellChecker again;
  auto& reread = again.AddDictionary<TXqvUserSpellCheckerDictionary>();
  reread.SetDictionaryPath(file);
  reread.Activate();
  const struct {
    const char* Word;
    bool Known;
  } forms[] = {{"Scrivane", true}, {"SCRIVANE", true}, {"scrivane", false}, {"xqvfile", true},
               {"Xqvfile", true},  {"XQVFILE", true},  {"xqvfil", false}};
  for (const auto& f : forms) EXPECT_EQ(reread.HasWord(QString::fromUtf8(f.Word)), f.Known) << f.Word;

  // The checker adds to its active user dictionary; a word of a user
  // dictionary alone is no language to check against.
  EXPECT_TRUE(again.IsValidWord(QStringLiteral("anything"))) << "no language dictionary is active";
  EXPECT_TRUE(again.AddWord(QStringLiteral("third")));
  reread.SetEnabled(false);
  EXPECT_FALSE(again.AddWord(QStringLiteral("fourth"))) << "no active user dictionary";
  EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(file)), QStringLiteral("Scrivane\nxqvfile\nthird\n"));
}

TEST(SpellChecker, RulesDecideWhatIsLookedUp) {
  if (!xqvtest::HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP();
  const QString text = QStringLiteral(
      "Ths text has the the word tset, HTTPX, iPhoneX, abc123, 42, see www.exmple.com or "
      "mail jdoe@exmple.org; (recieve).");
  TXqvSpellChecker checker;
  AddHunspell(checker, QStringLiteral("en_US"), 1033).Activate();
  EXPECT_EQ(Errors(checker, text), (QStringList{QStringLiteral("Ths"), QStringLiteral("=the"), QStringLiteral("tset"),
                                                QStringLiteral("recieve")}));
  // A check that starts after the first of two repeated words still sees it.
  TXqvSpellingError e;
  ASSERT_TRUE(checker.FindNextError(QStringLiteral("one the the end"), 7, e));
  EXPECT_EQ(e.Start, 8);
  EXPECT_EQ(e.Kind, TXqvSpellingErrorKind::Repeated);
  TXqvSpellingOptions& o = checker.SpellingOptions;
  o.IgnoreRepeatedWords = true;
  o.IgnoreUpperCaseWords = false;
  o.IgnoreMixedCaseWords = false;
  o.IgnoreWordsWithNumbers = false;
  o.IgnoreUrls = false;
  o.IgnoreEmails = false;
  checker.UpdateRules();
  EXPECT_EQ(Errors(checker, text),
            (QStringList{QStringLiteral("Ths"), QStringLiteral("tset"), QStringLiteral("HTTPX"),
                         QStringLiteral("iPhoneX"), QStringLiteral("abc123"), QStringLiteral("www"), QStringLiteral("exmple"),
                         QStringLiteral("jdoe"), QStringLiteral("exmple"), QStringLiteral("recieve")}));
  // The ignore list is the checker's, for every later check.
  checker.IgnoreAll(QStringLiteral("Ths"));
  EXPECT_EQ(Errors(checker, QStringLiteral("Ths tset")), QStringList{QStringLiteral("tset")});
  // Words and their positions: joiners stay inside, surrogate pairs count twice.
  const QList<TXqvSpellingWord> words = XqvSpellingWords(QStringLiteral("l'été -x- \U0001D400bc don't-"));
  ASSERT_EQ(words.size(), 4);
  EXPECT_EQ(words[0].Length, 5);
  EXPECT_EQ(words[2].Start, 10);
  EXPECT_EQ(words[2].Length, 4);
  EXPECT_EQ(words[3].Length, 5);
}

}  // namespace
