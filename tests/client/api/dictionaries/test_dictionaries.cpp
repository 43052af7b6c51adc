// The installed dictionaries over Debian's hunspell-en-us and hunspell-fr
// copied with info files into the two folders: lists, counts and display
// names, the user's folder winning for a locale id, activation by locale
// ids, the user dictionary's rule, the owner's decisions on controls, the
// checker agreeing with hunspell, words added to "custom.dic" surviving a
// reload, and the active list stored in a real project file.
#include <QDateTime>

#include "../../../platform/spelling/XqvSpellingTestSupport.h"
#include "DictionariesFixture.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Marks each active entry with a trailing star and keeps the list's order, so one comparison
// covers names, order and state: an active 1036 reads "French (France)*", an inactive one "French
// (France)".
QStringList Names(const TXqvDictionaryInfoArray& aList) {
  QStringList r;
  for (const TXqvDictionaryInfo& i : aList) r << i.name + (i.active ? QStringLiteral("*") : QString());
  return r;
}

TXqvUserSpellCheckerDictionary& UserDictionary(TXqvSpellChecker& aChecker) {
  TXqvUserSpellCheckerDictionary* u = aChecker.UserDictionary();
  EXPECT_NE(u, nullptr);
  return *u;
}

class Dictionaries : public DictionariesTest {
 protected:
  // en_US (1033 and 2057) and fr_FR (1036) in the program's folder; fr_FR
  // again in the user's folder, its info file in UTF-16 with a BOM.
  bool InstallFixtures() {
    // Checked before any copy is made, so when a word list is missing both folders stay empty and
    // the calling test skips.
    if (!xqvtest::HaveDictionary(QStringLiteral("en_US")) || !xqvtest::HaveDictionary(QStringLiteral("fr_FR")))
      return false;
    EXPECT_TRUE(CopyDebian(QStringLiteral("en_US"), system.path(), QStringLiteral("en_US")));
    EXPECT_TRUE(CopyDebian(QStringLiteral("fr_FR"), system.path(), QStringLiteral("fr_FR")));
    EXPECT_TRUE(CopyDebian(QStringLiteral("fr_FR"), user.path(), QStringLiteral("fr_FR")));
    // Two locale ids in one info file make two installed dictionaries over one word list. With
    // 1036 that gives the count of 3 the tests expect.
    WriteInfo(system.file(QStringLiteral("en_US.info")),
              QStringLiteral("[dictionary]\nlocale=1033, 2057\nname=English\ndescription=English word list\n"
                             "author=SCOWL\nupdated=2022-01-20\n"));
    WriteInfo(system.file(QStringLiteral("fr_FR.info")),
              QStringLiteral("[dictionary]\nlocale=1036\nname=Français (système)\nupdated=2020-12-10\n"));
    // The name differs from the one in the program's folder, which shows whose info file was read.
    // CR LF line ends and the unreadable date "never" are part of the case.
    WriteInfo(user.file(QStringLiteral("fr_FR.info")),
              QStringLiteral("[dictionary]\r\nlocale=1036\r\nname=Français (utilisateur)\r\nupdated=never\r\n"), true);
    return true;
  }
};

TEST_F(Dictionaries, NothingInstalled) {
  Start();
  EXPECT_EQ(XqvDictionaries->GetDictionariesCount(), 0);
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 0);
  EXPECT_TRUE(XqvDictionaries->GetDictionariesList().isEmpty());
  EXPECT_TRUE(XqvDictionaries->GetActiveDictionariesList().isEmpty());
  // The checker holds the user's own word list even with nothing installed, so it counts 1 here
  // while the installed dictionaries count 0.
  ASSERT_EQ(Checker().DictionaryCount(), 1);
  EXPECT_TRUE(Checker().Dictionaries(0).IsUserDictionary());
  EXPECT_FALSE(Checker().Dictionaries(0).Enabled()) << "the user dictionary alone takes no part";
  EXPECT_EQ(UserDictionary(Checker()).DictionaryPath(), user.file(QStringLiteral("custom.dic")));
  // An id that is not installed is reported by the result alone; the check on Messages() below
  // expects no notification for it.
  EXPECT_FALSE(XqvDictionaries->EnableDictionary(1036, true));
  EXPECT_EQ(XqvDictionaryLocaleDisplayName(0), QStringLiteral("<unknown>"));
  EXPECT_EQ(XqvDictionaryLocaleDisplayName(4242), QStringLiteral("<unknown>"));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(Dictionaries, ListsCountsNamesAndActivation) {
  if (!InstallFixtures()) GTEST_SKIP();
  int changes = 0;
  // Subscribed before Start() so that the changes raised by the first load are counted. It is
  // declared after the counter it captures by reference and is therefore destroyed before it.
  TXqvEventSubscription<TXqvEvent<>> sub(DictionaryServices().Bus->OnActiveDictionariesChange(), [&] { ++changes; });
  Start();
  EXPECT_GT(changes, 0);
  // 1033, 2057 and 1036: the two fr_FR copies share a locale id and count once.
  EXPECT_EQ(XqvDictionaries->GetDictionariesCount(), 3);
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 0);
  // The list shows the locale's display name, not the name in the info file, and follows that
  // name: United Kingdom (2057) comes before United States (1033).
  EXPECT_EQ(Names(XqvDictionaries->GetDictionariesList()),
            (QStringList{QStringLiteral("English (United Kingdom)"), QStringLiteral("English (United States)"),
                         QStringLiteral("French (France)")}));
  EXPECT_TRUE(UserDictionary(Checker()).Active()) << "other dictionaries are installed";

  // The info of an inactive dictionary is its info file's; the user's
  // folder wins for 1036; 1033 and 2057 share one word list.
  const TXqvDictionaryInfo fr = XqvDictionaries->GetDictionaryInfo(1036);
  EXPECT_EQ(fr.name, QStringLiteral("Français (utilisateur)"));
  EXPECT_FALSE(fr.active);
  EXPECT_EQ(fr.dictionaryfile, user.file(QStringLiteral("fr_FR.dic")));
  EXPECT_EQ(fr.grammarfile, user.file(QStringLiteral("fr_FR.aff")));
  EXPECT_LT(qAbs(fr.updated.secsTo(QDateTime::currentDateTime())), 600) << "an unreadable date is the time of reading";
  const TXqvDictionaryInfo us = XqvDictionaries->GetDictionaryInfo(1033), uk = XqvDictionaries->GetDictionaryInfo(2057);
  for (const TXqvDictionaryInfo& en : {us, uk}) {
    EXPECT_EQ(en.name, QStringLiteral("English"));
    EXPECT_EQ(en.author, QStringLiteral("SCOWL"));
    EXPECT_EQ(en.description, QStringLiteral("English word list"));
    EXPECT_EQ(en.updated.date(), QDate(2022, 1, 20));
    EXPECT_EQ(en.dictionaryfile, system.file(QStringLiteral("en_US.dic")));
  }
  EXPECT_EQ(us.localeid, 1033u);
  EXPECT_EQ(uk.localeid, 2057u);
  EXPECT_TRUE(XqvDictionaries->GetDictionaryInfo(4242).name.isEmpty());

  // Activation: found ids activate, the others are disabled.
  EXPECT_TRUE(XqvDictionaries->EnableDictionaries({QStringLiteral("1036"), QStringLiteral("1033")}, true));
  // Word lists load on a thread, so enabling returns before they are ready. Wait for the loads
  // before looking at lists or counts.
  Wait();
  EXPECT_EQ(Names(XqvDictionaries->GetActiveDictionariesList()),
            (QStringList{QStringLiteral("English (United States)*"), QStringLiteral("French (France)*")}));
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 2);
  // Once active, the entry carries the locale's display name; while inactive the same call gave
  // "Français (utilisateur)" from the info file.
  EXPECT_EQ(XqvDictionaries->GetDictionaryInfo(1036).name, QStringLiteral("French (France)"));
  EXPECT_TRUE(XqvDictionaries->GetDictionaryInfo(1036).active);
  // 1031 is not installed, so the result is false, yet the call still takes effect: 1036 stays
  // active and 1033, not in the list, is switched off.
  EXPECT_FALSE(XqvDictionaries->EnableDictionaries({QStringLiteral("1036"), QStringLiteral("1031")}, true));
  Wait();
  EXPECT_EQ(Names(XqvDictionaries->GetActiveDictionariesList()), QStringList{QStringLiteral("French (France)*")});
  // With false as second argument the dictionaries already active are kept: 2057 joins 1036, which
  // makes 2.
  EXPECT_TRUE(XqvDictionaries->EnableDictionary(2057, false));
  Wait();
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 2);
  // 1036 is active at this point, so switching turns it off and leaves 2057 alone.
  XqvDictionaries->SwitchDictionaryStatus(1036);
  XqvDictionaries->SwitchDictionaryStatus(4242);  // not installed: nothing
  EXPECT_EQ(Names(XqvDictionaries->GetActiveDictionariesList()), QStringList{QStringLiteral("English (United Kingdom)*")});
  XqvDictionaries->DisableAllDictionaries();
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 0);
  // There is no Wait() after the call above, so the user dictionary may still be loading; either
  // state shows that it was switched on.
  EXPECT_TRUE(UserDictionary(Checker()).Active() || UserDictionary(Checker()).Loading())
      << "switched on again: others are installed";
  // An empty list holds no id that could be missing, so the result is true.
  EXPECT_TRUE(XqvDictionaries->EnableDictionaries({}, true));

  // A new per-user folder reloads; every dictionary ends disabled.
  XqvDictionaries->EnableDictionary(1033, true);
  Wait();
  xqvtest::TempDir other;
  // The setter raises its change event only for a path that differs from the current one, and that
  // event starts the reload. The new folder is empty, so 1036 falls back to the copy in the
  // program's folder, as the name checked below shows.
  DictionaryServices().Options->SetDictionariesUserPath(other.path() + QLatin1Char('/'));
  Wait();
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 0);
  EXPECT_EQ(XqvDictionaries->GetDictionaryInfo(1036).name, QStringLiteral("Français (système)"));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(Dictionaries, ControlsWithANegativeTagAreLeftOut) {
  Start();
  // The first object has no Tag property at all, which must count as allowed.
  QObject plain, excluded;
  excluded.setProperty("Tag", -1);
  EXPECT_TRUE(Checker().CanCheckAsYouType(&plain));
  EXPECT_FALSE(Checker().CanCheckAsYouType(&excluded));
  EXPECT_FALSE(Checker().CanCheckAsYouType(nullptr));
  EXPECT_TRUE(Checker().CanAutoCorrect(&plain));
  EXPECT_FALSE(Checker().CanAutoCorrect(&excluded));
  // Starts as false so that the true after the first call proves the call set it; that true in
  // turn makes the false after the second call meaningful.
  bool goOn = false;
  EXPECT_TRUE(Checker().CanCheckControlInContainer(&plain, goOn));
  EXPECT_TRUE(goOn);
  EXPECT_FALSE(Checker().CanCheckControlInContainer(&excluded, goOn));
  EXPECT_FALSE(goOn) << "a negative Tag ends the container check";
  // The end of a check is told through the notification service.
  EXPECT_TRUE(Checker().SpellingComplete());
  // The recorder is shared by the whole test program; Messages() starts at the count taken in
  // SetUp(), so notifications of earlier tests do not show up here.
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("The spelling check is complete.")});
  EXPECT_TRUE(Checker().CheckAsYouTypeOptions().Active());
  EXPECT_TRUE(Checker().UseThreadedLoad);
}

TEST_F(Dictionaries, CheckerAgreesWithHunspellAndKeepsAddedWords) {
  XQV_REQUIRE_TOOL(QStringLiteral("hunspell"));
  if (!StartWithFrench()) GTEST_SKIP();
  const QStringList words = {QStringLiteral("fenêtre"), QStringLiteral("fenetre"), QStringLiteral("dictionnaire"),
                             QStringLiteral("dictionaire"), QStringLiteral("Scrivanesque"), QStringLiteral("écrivain")};
  // hunspell reads the same copied files as the checker, so a difference comes from the checking
  // and not from the word lists.
  const QStringList rejected = xqvtest::HunspellRejects(user.file(QStringLiteral("fr_FR")), words.join(QLatin1Char('\n')));
  // The invented word must be unknown at first, or accepting it after AddWord() would prove
  // nothing.
  ASSERT_TRUE(rejected.contains(QStringLiteral("Scrivanesque")));
  for (const QString& w : words) EXPECT_EQ(Checker().IsValidWord(w), !rejected.contains(w)) << qPrintable(w);

  ASSERT_TRUE(Checker().AddWord(QStringLiteral("Scrivanesque")));
  EXPECT_TRUE(Checker().IsValidWord(QStringLiteral("Scrivanesque")));
  // The file is compared straight after AddWord(), without a save or close: the word is written at
  // once, one to a line.
  EXPECT_EQ(xqvtest::readFile(user.file(QStringLiteral("custom.dic"))), QByteArray("Scrivanesque\n"));
  ASSERT_TRUE(XqvDictionaries->ReloadDictionaries());
  // Enabled again after the reload, because the user dictionary takes no part in checking on its
  // own.
  XqvDictionaries->EnableDictionary(1036, true);
  Wait();
  EXPECT_TRUE(Checker().IsValidWord(QStringLiteral("Scrivanesque"))) << "read back from custom.dic";
  // A misspelling is still refused, so the added word was not accepted merely because everything
  // is.
  EXPECT_FALSE(Checker().IsValidWord(QStringLiteral("dictionaire")));
}

// The rich-text editor's side of live spelling, recorded.
class TFakeEditor : public IXqvLiveSpellingEditor {
 public:
  // Set by the test and read through FocusedEx(); it decides whether the editor checks itself or
  // check-as-you-type covers the other controls.
  bool Focused = false;
  // All calls go into one list in the order they arrive, so a comparison also catches extra or
  // repeated ones.
  QStringList Calls;
  // Runs inside StartLiveSpelling(), after the call is recorded, which lets a test call back into
  // the dictionaries while they are still starting the editor.
  std::function<void()> OnStart;
  void StartLiveSpelling() override {
    Calls << QStringLiteral("start");
    if (OnStart) OnStart();
  }
  void ClearLiveSpellingResults() override { Calls << QStringLiteral("clear"); }
  bool FocusedEx() const override { return Focused; }
  void LiveSpellingValidateWord(const QString& aWord) override { Calls << QStringLiteral("valid ") + aWord; }
};

TEST_F(Dictionaries, LiveSpellingFollowsTheCurrentControl) {
  if (!StartWithFrench()) GTEST_SKIP();
  TXqvCheckAsYouTypeOptions& cayt = Checker().CheckAsYouTypeOptions();
  TFakeEditor editor;
  bool hasPanel = false;
  IXqvLiveSpellingView* current = nullptr;
  // The result says whether the panel exists, the reference parameter hands back the current
  // control. Both come from locals captured by reference, so the test changes the situation by
  // assigning to them.
  XqvDictionariesDefaultControlHook() = [&](IXqvLiveSpellingView*& aControl) {
    aControl = current;
    return hasPanel;
  };
  // The hook is global and refers to this test's locals. Declared after them, this guard clears
  // the hook before they are destroyed, on an early return too.
  struct TUnhook {
    ~TUnhook() { XqvDictionariesDefaultControlHook() = nullptr; }
  } unhook;

  // A general module without its panel: updating does nothing, pausing
  // switches check-as-you-type off.
  cayt.SetActive(false);
  // The hook returns false here, so the update must leave the switch as it was set just above:
  // off.
  XqvDictionaries->UpdateLiveSpell();
  EXPECT_FALSE(cayt.Active());
  hasPanel = true;
  XqvDictionaries->UpdateLiveSpell();
  EXPECT_TRUE(cayt.Active()) << "no current control: every edit control is checked as you type";

  // The focused editor checks itself, once it has a dictionary; its own
  // calls back cannot re-enter.
  current = &editor;
  editor.Focused = true;
  // A nested update that got through would start the editor a second time; the single "start"
  // recorded below shows that it is ignored.
  editor.OnStart = [] { XqvDictionaries->UpdateLiveSpell(); };
  XqvDictionaries->UpdateLiveSpell();
  EXPECT_FALSE(cayt.Active());
  EXPECT_EQ(editor.Calls, QStringList{QStringLiteral("start")});
  XqvDictionaries->DisableAllDictionaries();
  editor.Calls.clear();
  XqvDictionaries->UpdateLiveSpell();
  EXPECT_FALSE(cayt.Active());
  EXPECT_TRUE(editor.Calls.isEmpty()) << "no active dictionary: live spelling is not started";

  // An editor without the focus loses its marks; the others are checked.
  editor.Focused = false;
  XqvDictionaries->UpdateLiveSpell();
  EXPECT_TRUE(cayt.Active());
  EXPECT_EQ(editor.Calls, QStringList{QStringLiteral("clear")});
  editor.Calls.clear();
  // Pausing does both halves at once: check-as-you-type goes off and the editor's marks are
  // cleared.
  XqvDictionaries->PauseLiveSpell();
  EXPECT_FALSE(cayt.Active());
  EXPECT_EQ(editor.Calls, QStringList{QStringLiteral("clear")});

  // Words ignored everywhere or added lose their marks in the current view.
  editor.Calls.clear();
  // Each word carries the number of its action, so the record tells which actions reached the
  // editor: ignoring everywhere gives "mot1" and adding gives "mot2", while ignoring once and the
  // two changes leave no entry.
  for (TXqvSpellFormAction a : {rvdxIgnore, rvdxIgnoreAll, rvdxAdd, rvdxChange, rvdxChangeAll})
    Checker().SpellFormAction(QStringLiteral("mot%1").arg(int(a)), QString(), a, false);
  EXPECT_EQ(editor.Calls, (QStringList{QStringLiteral("valid mot1"), QStringLiteral("valid mot2")}));
}

TEST_F(Dictionaries, ActiveListStoredInTheProject) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  if (!InstallFixtures()) GTEST_SKIP();
  // Projects need the real server library; the other tests start with a path to a library that
  // does not exist.
  Start(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  const QString file = work.file(QStringLiteral("spelling.xqv"));
  const QString id = XqvProjects->NewProject(file);
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(XqvDictionaries->EnableDictionaries({QStringLiteral("1036"), QStringLiteral("1033")}, true));
  Wait();
  // The user dictionary is active as well, but the stored value below holds just the two locale
  // ids.
  ASSERT_TRUE(UserDictionary(Checker()).Active());
  // Puts the active list into the open project, so it has to come before SaveProject(), which
  // writes the file and leaves the project unmodified.
  XqvDictionaries->_SaveToProject();
  XqvProjects->SaveProject();
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  XqvDictionaries->SwitchDictionaryStatus(4242);
  EXPECT_TRUE(XqvProjects->GetProjectModified()) << "changes mark the project, even one that changes nothing";
  XqvProjects->CloseProject();
  const auto r = xqvtest::runProcess(
      QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT value FROM projectsmeta WHERE key='ActiveDictionaryList'")});
  // The ids are joined with a bar, 1033 first, although they were enabled in the order 1036, 1033.
  EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QStringLiteral("1033|1036"));

  // Reopened: the stored list brings the same dictionaries back.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  // Everything is switched off first, so the 2 active dictionaries counted at the end can only
  // come from the stored list.
  XqvDictionaries->DisableAllDictionaries();
  const QStringList stored = XqvProjectsMeta->GetItemMetaListValue(id, QStringLiteral("ActiveDictionaryList"));
  EXPECT_EQ(stored, (QStringList{QStringLiteral("1033"), QStringLiteral("1036")}));
  EXPECT_TRUE(XqvDictionaries->EnableDictionaries(stored, true));
  Wait();
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 2);
  XqvProjects->CloseProject();
}

}  // namespace
