/*
 * Covers the settings store in memory and the INI file it is saved to. The fixture points the
 * configuration folder at a temporary one before it resolves the service, so the user's own
 * settings are not touched. Values go in through the setters, are saved under a key path and are
 * often read back by a second store that stands for the next start of the program. Failed loads
 * and saves raise nothing here but leave a line in the fake log, which is why many tests end by
 * looking at it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "XqvFakeDebugLogging.h"
#include "XqvTestSupport.h"
#include "Xqv.Services.Settings.h"

namespace {

// Has the form of a registry path. The first part is dropped, the middle parts become folders and
// the last one becomes the name of the .ini file.
const QString kKeyPath = QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings");

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the next line overwrites it, because the variable belongs to the whole process
    // and not just to this test.
    FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceSettings(FContainer);
    FSvc = FContainer.Resolve<IXqvServiceSettings>();
  }
  // Puts the old value back for later tests. If the variable was not set it is now empty, which
  // the XDG rules treat the same way.
  void TearDown() override { qputenv("XDG_CONFIG_HOME", FOldConfigHome); }

  // A second, independent store (as the next start of the program has).
  std::shared_ptr<IXqvServiceSettings> FreshStore() {
    // A container of its own gives a store that has only the log and the files on disk in common
    // with FSvc.
    xqv::di::Container c;
    c.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceSettings(c);
    return c.Resolve<IXqvServiceSettings>();
  }
  QString IniPath() const { return FConfig.path() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini"); }

  // Declared first and so destroyed last, after the store and the container that work with files
  // in it.
  xqvtest::TempDir FConfig;
  QByteArray FOldConfigHome;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
  std::shared_ptr<IXqvServiceSettings> FSvc;
};

TEST_F(SettingsTest, SectionsAreFoundIgnoringCaseAndBlanks) {
  FSvc->SetSettingValue(QStringLiteral("Forms"), QStringLiteral("Left"), 10);
  // Blanks around the section are dropped and letter case is ignored in both names.
  EXPECT_EQ(FSvc->GetSettingValueAsInteger(QStringLiteral("  forms\t"), QStringLiteral("LEFT"), 0), 10);
  // ClearSection takes the name as passed: with blanks it finds nothing.
  FSvc->ClearSection(QStringLiteral(" Forms "));
  EXPECT_EQ(FSvc->GetSettingValueAsInteger(QStringLiteral("FORMS"), QStringLiteral("Left"), 0), 10);
  FSvc->ClearSection(QStringLiteral("fORMS"));
  // The default of -5 differs from the stored 10 and from a plain 0, so only a value that is
  // really gone passes.
  EXPECT_EQ(FSvc->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("Left"), -5), -5);

  for (const QString& bad : {QString(), QStringLiteral("  \t\n")}) {
    try {
      FSvc->GetSettingValueAsString(bad, QStringLiteral("k"), QString());
      // ADD_FAILURE lets the loop go on, so the second bad name is tried even if the first raises
      // nothing.
      ADD_FAILURE() << "no exception";
    } catch (const EArgumentException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid settings section: empty sections not allowed."));
    }
  }
}

TEST_F(SettingsTest, TypedReadsFollowTheTextRules) {
  const QString s = QStringLiteral("Options");
  struct BoolCase {
    const char* text;
    bool expected;
  };
  // The default given is always the opposite of the expected value.
  for (const BoolCase& c : {BoolCase{"True", true}, BoolCase{"-1", true}, BoolCase{"7", true},
                            BoolCase{"$10", true}, BoolCase{"0", false}, BoolCase{"false", false}}) {
    // Stored as text and read as a truth value: the words true and false count in any letter case,
    // and so do whole numbers, where everything but 0 is true. A dollar sign marks hex, so $10 is
    // 16.
    FSvc->SetSettingValue(s, QStringLiteral("b"), QString::fromLatin1(c.text));
    EXPECT_EQ(FSvc->GetSettingValueAsBool(s, QStringLiteral("b"), !c.expected), c.expected) << c.text;
  }
  FSvc->SetSettingValue(s, QStringLiteral("b"), QStringLiteral("yes"));
  // This word is neither a truth word nor a number, so the default comes back; trying both
  // defaults proves it.
  EXPECT_TRUE(FSvc->GetSettingValueAsBool(s, QStringLiteral("b"), true));
  EXPECT_FALSE(FSvc->GetSettingValueAsBool(s, QStringLiteral("b"), false));
  // A true value is stored as -1, not as a word or as 1.
  FSvc->SetSettingValue(s, QStringLiteral("b"), true);
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("b"), QString()), QStringLiteral("-1"));

  struct IntCase {
    const char* text;
    int expected;
  };
  // Hex is accepted with either prefix. The last four rows give the default: trailing letters, an
  // empty text, one more than the largest 32-bit int, and a fraction.
  for (const IntCase& c : {IntCase{"42", 42}, IntCase{"-17", -17}, IntCase{"$FF", 255}, IntCase{"0x10", 16},
                           IntCase{"12a", 99}, IntCase{"", 99}, IntCase{"2147483648", 99}, IntCase{"1.5", 99}}) {
    FSvc->SetSettingValue(s, QStringLiteral("i"), QString::fromLatin1(c.text));
    EXPECT_EQ(FSvc->GetSettingValueAsInteger(s, QStringLiteral("i"), 99), c.expected) << c.text;
  }

  // Whatever the user's locale, the point is the decimal separator.
  const QLocale old;
  // German writes a decimal comma, so a conversion that followed the locale would store 1,5.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  FSvc->SetSettingValue(s, QStringLiteral("f"), 1.5);
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("f"), QString()), QStringLiteral("1.5"));
  EXPECT_EQ(FSvc->GetSettingValueAsFloat(s, QStringLiteral("f"), 0), 1.5);
  // Large numbers are written with a capital E and no plus sign, and must read back to the same
  // value.
  FSvc->SetSettingValue(s, QStringLiteral("f"), 1.5e20);
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("f"), QString()), QStringLiteral("1.5E20"));
  EXPECT_EQ(FSvc->GetSettingValueAsFloat(s, QStringLiteral("f"), 0), 1.5e20);
  // The comma form is no number for the store, whatever the locale, so the default of 3.0 is
  // returned.
  FSvc->SetSettingValue(s, QStringLiteral("f"), QStringLiteral("1,5"));
  EXPECT_EQ(FSvc->GetSettingValueAsFloat(s, QStringLiteral("f"), 3.0), 3.0);
  FSvc->SetSettingValue(s, QStringLiteral("v"), QVariant(2.25));
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("v"), QString()), QStringLiteral("2.25"));
  // The default locale is process-wide; left in place it would reach every later test in this
  // program.
  QLocale::setDefault(old);
  // A QVariant is stored by the rule for the type it holds, so false gives 0.
  FSvc->SetSettingValue(s, QStringLiteral("v"), QVariant(false));
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("v"), QString()), QStringLiteral("0"));

  // Lists: an item with the delimiter is quoted, blanks are not.
  const QStringList list{QStringLiteral("a|b"), QStringLiteral("c d"), QStringLiteral("say \"hi\"")};
  // Items are joined with a bar. One that contains the bar or a quote is wrapped in quotes and its
  // inner quotes are doubled, which lets the reader find the item borders again.
  FSvc->SetSettingValue(s, QStringLiteral("l"), list);
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("l"), QString()),
            QStringLiteral("\"a|b\"|c d|\"say \"\"hi\"\"\""));
  EXPECT_EQ(FSvc->GetSettingValueAsList(s, QStringLiteral("l")), list);
  // A list of one empty item is stored as a pair of quotes, which keeps it apart from an empty
  // text.
  FSvc->SetSettingValue(s, QStringLiteral("l"), QStringList{QString()});
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("l"), QString()), QStringLiteral("\"\""));
  EXPECT_EQ(FSvc->GetSettingValueAsList(s, QStringLiteral("l")), QStringList{QString()});
  const QStringList fallback{QStringLiteral("x")};
  EXPECT_EQ(FSvc->GetSettingValueAsList(s, QStringLiteral("missing"), fallback), fallback);
  FSvc->SetSettingValue(s, QStringLiteral("empty"), QString());
  // An empty stored text counts as no list and gives the fallback, but read as a string it is a
  // real value and wins over the default.
  EXPECT_EQ(FSvc->GetSettingValueAsList(s, QStringLiteral("empty"), fallback), fallback);
  EXPECT_EQ(FSvc->GetSettingValueAsString(s, QStringLiteral("empty"), QStringLiteral("d")), QString());
}

TEST_F(SettingsTest, ChangeEventFiresOnlyForChangedText) {
  QStringList seen;
  // Takes down section, key, old text and new text of each event, in the order they arrive.
  FSvc->OnSettingValueChanged().Add([&](QString s, QString k, QString o, QString n) {
    seen << s + QLatin1Char('/') + k + QLatin1Char(':') + o + QStringLiteral("->") + n;
  });
  // Three writes, two events. The second write stores the same text and stays silent. The third
  // finds the same key in another spelling, but its text differs in letter case and that counts as
  // a change. The event passes on the section and key as the caller wrote them, blanks included.
  FSvc->SetSettingValue(QStringLiteral(" Forms "), QStringLiteral("Caption"), QStringLiteral("abc"));
  FSvc->SetSettingValue(QStringLiteral("Forms"), QStringLiteral("Caption"), QStringLiteral("abc"));
  FSvc->SetSettingValue(QStringLiteral("Forms"), QStringLiteral("caption"), QStringLiteral("ABC"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral(" Forms /Caption:->abc"), QStringLiteral("Forms/caption:abc->ABC")}));
}

TEST_F(SettingsTest, FileRoundTripIsExactAndReadableByConfigparser) {
  struct Entry {
    QString section, key, value;
  };
  // Each row holds something a simple INI writer would spoil: comment signs inside a value, blanks
  // at its ends, line breaks, a leading quote, an empty value, delimiters or a comment sign in the
  // key, and brackets in the section name.
  const QList<Entry> entries{
      {QStringLiteral("Settings"), QStringLiteral("Plain"), QStringLiteral("C:\\Help\\Out; not a comment # either")},
      {QStringLiteral("Settings"), QStringLiteral("Unicode"), QStringLiteral("Grüße 漢字 \U0001F600")},
      {QStringLiteral("Settings"), QStringLiteral("Blanks"), QStringLiteral("  two around  ")},
      {QStringLiteral("Settings"), QStringLiteral("Lines"), QStringLiteral("one\ntwo\r\nthree\ttab")},
      {QStringLiteral("Settings"), QStringLiteral("Quoted"), QStringLiteral("\"starts with a quote")},
      {QStringLiteral("Settings"), QStringLiteral("Empty"), QString()},
      {QStringLiteral("Settings"), QStringLiteral("Percent"), QStringLiteral("100% of %(x)s")},
      {QStringLiteral("Forms"), QStringLiteral("a=b:c"), QStringLiteral("key with delimiters")},
      {QStringLiteral("Forms"), QStringLiteral("#hash"), QStringLiteral("key like a comment")},
      {QStringLiteral("Forms"), QStringLiteral(" spaced key "), QStringLiteral("x")},
      {QStringLiteral("[odd] section"), QStringLiteral("k"), QStringLiteral("v")},
  };
  for (const Entry& e : entries) FSvc->SetSettingValue(e.section, e.key, e.value);
  // Merely reading from an unknown section creates it; the check on the parsed file below expects
  // to find it.
  FSvc->GetSettingValueAsString(QStringLiteral("NeverWritten"), QStringLiteral("k"), QString());
  FSvc->SaveSettingsToRegistry(kKeyPath);
  ASSERT_TRUE(QFileInfo::exists(IniPath())) << IniPath().toStdString();
  EXPECT_TRUE(FLog->Lines.isEmpty()) << FLog->Lines.join(QLatin1Char('\n')).toStdString();

  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(IniPath()).constData(), &st), 0);
  // Settings are readable and writable by their owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Read back exactly, by a new store.
  auto other = FreshStore();
  other->LoadSettingsFromRegistry(kKeyPath);
  // The default is a text that no entry uses, so a lost key cannot pass for the entry with an
  // empty value.
  for (const Entry& e : entries)
    EXPECT_EQ(other->GetSettingValueAsString(e.section, e.key, QStringLiteral("<missing>")), e.value)
        << e.key.toStdString();

  // Python's configparser reads the file; plain values come out unchanged.
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  // Interpolation is off so that percent signs stay literal, and optionxform is replaced because
  // configparser would otherwise lower all keys. The result comes back as JSON, sections on the
  // outside and keys within.
  const QString script = QStringLiteral(
      "import configparser, json, sys\n"
      "cp = configparser.ConfigParser(interpolation=None)\n"
      "cp.optionxform = str\n"
      "cp.read(sys.argv[1], encoding='utf-8')\n"
      "print(json.dumps({s: dict(cp[s]) for s in cp.sections()}))\n");
  const auto r = xqvtest::runProcess(QStringLiteral("python3"), {QStringLiteral("-c"), script, IniPath()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
  EXPECT_TRUE(doc.contains(QStringLiteral("NeverWritten")));
  const QJsonObject settings = doc.value(QStringLiteral("Settings")).toObject();
  // Only values that need no quoting are compared, since configparser does not undo the store's
  // own quoting.
  for (const char* key : {"Plain", "Unicode", "Empty", "Percent"}) {
    const QString k = QString::fromLatin1(key);
    QString expected;
    for (const Entry& e : entries)
      if (e.key == k) expected = e.value;
    EXPECT_EQ(settings.value(k).toString(), expected) << key;
  }
  // The three awkward keys must still be three separate entries, neither taken for a comment nor
  // merged.
  EXPECT_EQ(doc.value(QStringLiteral("Forms")).toObject().size(), 3);
}

TEST_F(SettingsTest, SaveReplacesTheWholeFileAndLoadReplacesTheStore) {
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Keep"), QStringLiteral("1"));
  FSvc->SaveSettingsToRegistry(kKeyPath);
  // Something else adds a value to the file; the next save drops it.
  QByteArray text = xqvtest::readFile(IniPath());
  text += "[Foreign]\nAdded=yes\n";
  xqvtest::writeFile(IniPath(), text);
  auto other = FreshStore();
  QStringList changes;
  other->OnSettingValueChanged().Add([&](QString s, QString k, QString o, QString n) { changes << k + o + n; });
  other->SetSettingValue(QStringLiteral("Old"), QStringLiteral("Gone"), QStringLiteral("x"));
  other->LoadSettingsFromRegistry(kKeyPath);
  // The first entry comes from the write above, the other two from the load, which reports each
  // value it brings in. The old value that disappears with the load is not reported.
  EXPECT_EQ(changes, (QStringList{QStringLiteral("Gonex"), QStringLiteral("Keep1"),
                                  QStringLiteral("Addedyes")}));
  EXPECT_EQ(other->GetSettingValueAsString(QStringLiteral("Old"), QStringLiteral("Gone"), QStringLiteral("-")),
            QStringLiteral("-"));
  EXPECT_EQ(other->GetSettingValueAsString(QStringLiteral("foreign"), QStringLiteral("added"), QString()),
            QStringLiteral("yes"));
  // FSvc never loaded the added section, and a save writes the store as it is without merging the
  // file into it.
  FSvc->SaveSettingsToRegistry(kKeyPath);
  EXPECT_FALSE(xqvtest::readFile(IniPath()).contains("Foreign"));

  // A missing file empties the store; the load lock keeps it.
  const QString missing = QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Nothing");
  // While the lock is held a load does nothing, so the stored value is still there afterwards.
  FSvc->BeginLockLoad();
  FSvc->LoadSettingsFromRegistry(missing);
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("Settings"), QStringLiteral("Keep"), QString()),
            QStringLiteral("1"));
  FSvc->EndLockLoad();
  FSvc->EndLockLoad();  // extra calls leave the count at 0
  // With the count back at 0 the load runs, and the absent file leaves the store empty.
  FSvc->LoadSettingsFromRegistry(missing);
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("Settings"), QStringLiteral("Keep"), QStringLiteral("-")),
            QStringLiteral("-"));
  // A file that does not exist is an ordinary case, not an error, and nothing is logged.
  EXPECT_TRUE(FLog->Lines.isEmpty());
}

// A save that would write the bytes the file already holds leaves the file
// alone (no new file, no flush); other bytes, or permissions wider than the
// owner's, replace it.
TEST_F(SettingsTest, AnUnchangedFileIsNotWrittenAgain) {
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Keep"), QStringLiteral("1"));
  FSvc->SaveSettingsToRegistry(kKeyPath);
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(IniPath()).constData(), &before), 0);
  // Nothing was set since the last save, so the text to write equals the file.
  FSvc->SaveSettingsToRegistry(kKeyPath);
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(IniPath()).constData(), &after), 0);
  // A new file moved over the old one would have another inode number, so an equal number means
  // the file was left in place.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a replacement";

  // The content still matches, but the permissions are now wider than 0600, and that alone must
  // make the save replace the file.
  ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0644), 0);
  FSvc->SaveSettingsToRegistry(kKeyPath);
  ASSERT_EQ(::stat(QFile::encodeName(IniPath()).constData(), &after), 0);
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  // Taken after the permissions were restored, so the next comparison sees only the effect of the
  // changed value.
  const ino_t restricted = after.st_ino;
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Keep"), QStringLiteral("2"));
  FSvc->SaveSettingsToRegistry(kKeyPath);
  ASSERT_EQ(::stat(QFile::encodeName(IniPath()).constData(), &after), 0);
  EXPECT_NE(after.st_ino, restricted);
  EXPECT_TRUE(xqvtest::readFile(IniPath()).contains("Keep=2"));
  EXPECT_TRUE(FLog->Lines.isEmpty());
}

TEST_F(SettingsTest, DamagedLinesAreSkippedAndTheRestIsKept) {
  // Nothing has been saved yet, so the folder has to be made by hand.
  QDir().mkpath(QFileInfo(IniPath()).absolutePath());
  xqvtest::writeFile(IniPath(), QByteArray("TopLevel=ignored\n"
                                           "[A]\n"
                                           "good=1\n"
                                           "garbage without delimiter\n"
                                           "bad=\"unterminated\\q\"\n"
                                           "[   ]\n"
                                           "lost=1\n"
                                           "[B]\n"
                                           "  spaced  =  value  \n"
                                           "\xff\xfe=binary\n"));
  FSvc->LoadSettingsFromRegistry(kKeyPath);
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("A"), QStringLiteral("good"), QString()), QStringLiteral("1"));
  // A quoted value that cannot be decoded is kept as it stands, quotes and backslash included.
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("A"), QStringLiteral("bad"), QString()),
            QStringLiteral("\"unterminated\\q\""));
  // Unquoted blanks around key and value are dropped, which is why the store has to quote blanks
  // that belong to a value.
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("B"), QStringLiteral("spaced"), QString()),
            QStringLiteral("value"));
  EXPECT_EQ(FSvc->GetSettingValueAsString(QStringLiteral("A"), QStringLiteral("TopLevel"), QStringLiteral("-")),
            QStringLiteral("-"));
  // The log counts lines from 1, the way an editor shows them.
  EXPECT_TRUE(FLog->Contains(QStringLiteral("line 4 skipped")));
  EXPECT_TRUE(FLog->Contains(QStringLiteral("line 6 skipped")));
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNotReplacedBySave) {
  // A folder where the file should be: it exists but cannot be read.
  ASSERT_TRUE(QDir().mkpath(IniPath()));
  // The load fails without raising; the store remembers the failure for the save below.
  FSvc->LoadSettingsFromRegistry(kKeyPath);
  EXPECT_TRUE(FLog->Contains(QStringLiteral("LoadSettingsFromRegistry(\"") + kKeyPath + QStringLiteral("\"; Counter=0)")));
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("k"), QStringLiteral("v"));
  // After a failed load the store does not know what the file held, so a save would destroy
  // settings nobody has read. It has to refuse and log that.
  FSvc->SaveSettingsToRegistry(kKeyPath);
  EXPECT_TRUE(FLog->Contains(QStringLiteral("left unchanged")));
  EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(SettingsTest, FailedSaveKeepsThePreviousFile) {
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Version"), QStringLiteral("first"));
  FSvc->SaveSettingsToRegistry(kKeyPath);
  // The exact bytes are kept, because the failed save must leave the file identical and not merely
  // readable.
  const QByteArray before = xqvtest::readFile(IniPath());
  ASSERT_FALSE(before.isEmpty());

  // The disk "fills up" halfway through the write: files may not grow
  // beyond 4 KiB (this also holds for root).
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Version"), QStringLiteral("second"));
  // 65536 characters, well over the 4096 bytes allowed below, so the write is bound to fail
  // partway.
  FSvc->SetSettingValue(QStringLiteral("Settings"), QStringLiteral("Big"), QString(64 * 1024, QLatin1Char('x')));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit sends SIGXFSZ, which by default ends the process. When it is ignored
  // the write call returns an error instead, and that is what the store has to handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be put back without
  // special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  FSvc->SaveSettingsToRegistry(kKeyPath);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and handler apply to the whole process, so both are restored before any check can leave
  // the test.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(xqvtest::readFile(IniPath()), before);
  EXPECT_TRUE(FLog->Contains(QStringLiteral("SaveSettingsToRegistry(\"") + kKeyPath + QStringLiteral("\")")));
  // A partly written temporary file must not stay behind in the folder.
  EXPECT_EQ(QDir(QFileInfo(IniPath()).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("Settings.ini")});
  auto other = FreshStore();
  // The next start of the program would still get the earlier version, complete and readable.
  other->LoadSettingsFromRegistry(kKeyPath);
  EXPECT_EQ(other->GetSettingValueAsString(QStringLiteral("Settings"), QStringLiteral("Version"), QString()),
            QStringLiteral("first"));
}

TEST(SettingsFilePath, KeyPathsMapToFilesUnderTheConfigFolder) {
  // This test does not use the fixture, so the folder is whatever Qt reports for the current
  // environment.
  const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  EXPECT_EQ(XqvSettingsFilePath(kKeyPath), root + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini"));
  // Slashes separate the parts just as backslashes do.
  EXPECT_EQ(XqvSettingsFilePath(QStringLiteral("Software/Morvane Software/Scrivane/V10/Forms")),
            root + QStringLiteral("/Morvane Software/Scrivane/V10/Forms.ini"));
  // Refused are an empty path, one with nothing after the first part, and parts made of one or two
  // dots, which could lead out of the configuration folder.
  for (const QString& bad : {QString(), QStringLiteral("Software"), QStringLiteral("Software\\..\\..\\etc\\passwd"),
                             QStringLiteral("Software\\a\\.\\b")})
    EXPECT_THROW(XqvSettingsFilePath(bad), EArgumentException) << bad.toStdString();
}

}  // namespace
