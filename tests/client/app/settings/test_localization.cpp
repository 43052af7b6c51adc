// The localization service: language codes against Windows locales, locale
// names, the translation files found, the stored choice and its effects.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include "SettingsTestSupport.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"

namespace {

// Loads before writing, so the other entries of Program.ini survive. Call it after TSettingsHome
// is set up and before InitLocalizationSystem, which reads the code.
void StoreCode(const QString& aCode) {
  TXqvIniDocument doc;
  doc.Load(XqvCliProgramIniPath());
  doc.Write(QStringLiteral("Program"), QStringLiteral("Language"), aCode);
  doc.Save(XqvCliProgramIniPath());
}

// Restores the default QLocale a stored code changes.
struct TLocaleGuard {
  // A default-constructed QLocale takes the default of that moment, so the guard has to be created
  // before the service is initialized. Declared ahead of TSettingsStart, it restores the locale
  // after the service is gone.
  QLocale Saved;
  ~TLocaleGuard() { QLocale::setDefault(Saved); }
};

}  // namespace

TEST(Localization, LocaleTableIsOrderedAndConsistent) {
  int previous = 0;
  for (const TXqvWindowsLocale& l : XqvWindowsLocales()) {
    // Strictly greater, so a duplicate id fails as well as a misplaced one. The order of the
    // translation files found, tested below, rests on this.
    EXPECT_GT(l.Lcid, previous) << l.Name;
    previous = l.Lcid;
    EXPECT_EQ(QString::fromLatin1(l.Abbreviation).size(), 3) << l.Name;
    // Only the two ends of the name are compared, which leaves room for a script in the middle, as
    // in sr-Cyrl-CS.
    EXPECT_TRUE(QString::fromLatin1(l.Name).startsWith(QLatin1String(l.Iso639) + QLatin1Char('-'))) << l.Name;
    EXPECT_TRUE(QString::fromLatin1(l.Name).endsWith(QLatin1Char('-') + QLatin1String(l.Iso3166))) << l.Name;
  }
}

TEST(Localization, CodesAndNames) {
  TSettingsHome home;
  TSettingsStart start;
  auto loc = start.Get<IXqvCliServiceLocalization>();
  // A two-letter code gives the bare language, which is the low ten bits of a full locale id: "fr"
  // is 12 and "FRA" is 1036 = 1024 + 12. Letter case and a leading dot do not matter. Unknown
  // codes, the empty one and the underscore form give 0.
  for (const auto& [code, lcid] : std::initializer_list<std::pair<const char*, int>>{
           {"FR", 12}, {"fr", 12}, {"FRA", 1036}, {"fr-FR", 1036}, {"FR-fr", 1036}, {".fra", 1036}, {"DEU", 1031},
           {"de", 7}, {"ES", 10}, {"ESN", 3082}, {"en", 9}, {"ENG", 2057}, {"sr", 26}, {"", 0}, {"xx", 0}, {"fr_FR", 0}})
    EXPECT_EQ(loc->ExtensionToLocale(QString::fromLatin1(code)), lcid) << code;

  EXPECT_EQ(loc->GetLanguageCode(1036, true), QStringLiteral("fr"));
  EXPECT_EQ(loc->GetLanguageCode(1036, false), QStringLiteral("fr-fr"));
  EXPECT_EQ(loc->GetLanguageCode(3098, false), QStringLiteral("sr-cyrl-cs"));
  // An id outside the table falls back to English here, while its locale name, checked at the end,
  // is empty.
  EXPECT_EQ(loc->GetLanguageCode(4711, false), QStringLiteral("en-us"));
  EXPECT_EQ(loc->GetLanguageCode(4711, true), QStringLiteral("en"));
  EXPECT_EQ(loc->GetLanguageCodePage(1036), -1);

  // Serbian and Croatian share the language id 26, so the id alone is ambiguous and the code in
  // the third argument decides between them.
  const QString serbian = loc->GetWindowsLocaleName(26, false, QStringLiteral("SR"));
  EXPECT_TRUE(serbian.startsWith(QStringLiteral("Serbian (Cyrillic)"))) << qPrintable(serbian);
  EXPECT_EQ(loc->GetWindowsLocaleName(26, false, QStringLiteral("hr")), QStringLiteral("Croatian"));
  EXPECT_EQ(loc->GetWindowsLocaleName(26, true, QStringLiteral("sr")).left(6), QStringLiteral("српски"));
  EXPECT_EQ(loc->GetWindowsLocaleName(1036, false, QString()), QStringLiteral("French (France)"));
  EXPECT_EQ(loc->GetWindowsLocaleName(1036, true, QString()), QStringLiteral("français (France)"));
  EXPECT_EQ(loc->GetWindowsLocaleName(12, false, QString()), QStringLiteral("French"));
  // 1034 and 3082 are both Spanish in Spain (language id 10) and differ only in sort order, so the
  // name has to mention the sort.
  EXPECT_EQ(loc->GetWindowsLocaleName(1034, false, QString()), QStringLiteral("Spanish (Spain, Traditional Sort)"));
  EXPECT_EQ(loc->GetWindowsLocaleName(3082, true, QString()), QStringLiteral("español (España, Alfabetización internacional)"));
  EXPECT_TRUE(loc->GetWindowsLocaleName(4711, false, QString()).isEmpty());
}

TEST(Localization, TranslationFilesFound) {
  TSettingsHome home;
  const QString dir = home.Scratch(QStringLiteral("program"));
  QDir().mkpath(dir);
  // "fr" and "FR" are two files where file names are case-sensitive. "readme" has the right prefix
  // but is no language code.
  for (const char* code : {"fr", "FR", "de-DE", "DEU", "ESN", "ES", "pt-BR", "readme"})
    xqvtest::writeFile(dir + QStringLiteral("/xqv10_%1.qm").arg(QLatin1String(code)), "qm");
  // A valid code behind another prefix, which must not be listed.
  xqvtest::writeFile(dir + QStringLiteral("/other_it.qm"), "qm");
  // In table order (de 1031, fr 1036, pt-BR 1046, es 3082); the shortened
  // abbreviations "FR" and "ES" are not tried, being the ISO codes but for
  // the letter case.
  EXPECT_EQ(XqvCliLanguageResourceList(dir),
            (QStringList{QStringLiteral("de-DE"), QStringLiteral("DEU"), QStringLiteral("fr"), QStringLiteral("pt-BR"),
                         QStringLiteral("ESN")}));
  EXPECT_TRUE(XqvCliLanguageResourceList(home.Scratch(QStringLiteral("none"))).isEmpty());
}

TEST(Localization, NoStoredCodeKeepsEnglish) {
  TSettingsHome home;
  TLocaleGuard guard;
  TSettingsStart start;
  auto loc = start.Get<IXqvCliServiceLocalization>();
  EXPECT_FALSE(loc->IsInitialized());
  loc->InitLocalizationSystem();
  EXPECT_TRUE(loc->IsInitialized());
  EXPECT_EQ(loc->GetActiveLangId(9), 9);
  EXPECT_EQ(XqvGetActiveLangId(9), 9);
  EXPECT_EQ(XqvWebLinks().HomePage, XqvWebLinksFor(9).HomePage);
  ASSERT_EQ(loc->GetLanguageList().size(), qsizetype(XqvWindowsLocales().size()));
  // The list follows the table, so the lowest id comes first.
  EXPECT_EQ(loc->GetLanguageList().first().Lcid, 1025);
  EXPECT_EQ(loc->GetLanguageList().first().DisplayName, QStringLiteral("Arabic (Saudi Arabia)"));
}

TEST(Localization, StoredCodeDecidesLanguageLinksAndFormats) {
  // LinksOf is the language whose web links are expected, and a null LocaleName leaves the default
  // locale unchecked.
  struct TCase {
    const char* Code;
    int ActiveId;
    int LinksOf;
    const char* LocaleName;
  };
  // Links exist for the bare language: "FR" (12) gets the French ones, while "FRA" (1036) gets the
  // English ones although its formats are French. A single blank stands for no choice and gives
  // English.
  for (const TCase& c : {TCase{"FR", 12, 12, "fr_FR"}, TCase{"FRA", 1036, 9, "fr_FR"}, TCase{"de", 7, 7, "de_DE"},
                         TCase{"en", 9, 9, "en_US"}, TCase{" ", 9, 9, nullptr}}) {
    // Home, guard and start are built anew for each case and destroyed in reverse order, so no
    // case sees the language of the one before.
    TSettingsHome home;
    TLocaleGuard guard;
    StoreCode(QString::fromLatin1(c.Code));
    TSettingsStart start;
    auto loc = start.Get<IXqvCliServiceLocalization>();
    loc->InitLocalizationSystem();
    EXPECT_EQ(loc->GetActiveLangId(9), c.ActiveId) << c.Code;
    EXPECT_EQ(XqvGetActiveLangId(9), c.ActiveId) << c.Code;
    EXPECT_EQ(XqvWebLinks().NewsRss, XqvWebLinksFor(c.LinksOf).NewsRss) << c.Code;
    if (c.LocaleName) EXPECT_EQ(QLocale().name(), QLatin1String(c.LocaleName)) << c.Code;
  }
  // If the French and English pages were the same, comparing links would say little about the
  // language chosen.
  EXPECT_NE(XqvWebLinksFor(12).HomePage, XqvWebLinksFor(9).HomePage);
  // The link still holds its placeholder here; the strings service fills in the version, as the
  // next test shows.
  EXPECT_TRUE(XqvWebLinksFor(10).UpdateCheck.contains(QStringLiteral("version=%s")));
}

TEST(Localization, StringsServiceStartsAfterItWithTheLanguagesLink) {
  TSettingsHome home;
  TLocaleGuard guard;
  StoreCode(QStringLiteral("es"));
  TSettingsStart start;
  auto strings = start.Get<IXqvCliServiceStrings>();
  start.Get<IXqvCliServiceLocalization>()->InitLocalizationSystem();
  // Has to follow InitLocalizationSystem, because the update link is built from the active
  // language. Getting the service earlier, as above, does no harm.
  strings->InitStringSystem();
  EXPECT_EQ(XqvStringSystem().UpdateCheckLink,
            XqvWebLinksFor(10).UpdateCheck.replace(QStringLiteral("%s"), XqvStringSystem().ProgramVersion));
  EXPECT_TRUE(XqvStringSystem().UpdateCheckLink.contains(QStringLiteral("/es/")));
}

TEST(Localization, SavedChoiceAndFlag) {
  TSettingsHome home;
  TSettingsStart start;
  auto loc = start.Get<IXqvCliServiceLocalization>();
  // An empty choice is stored as one blank, the value that the cases above read as English. In the
  // file it stands in quotes, which make the blank visible.
  loc->SaveAppLocaleToRegistry(QString());
  TXqvIniDocument doc;
  doc.Load(XqvCliProgramIniPath());
  EXPECT_EQ(doc.ReadString(QStringLiteral("Program"), QStringLiteral("Language")), QStringLiteral(" "));
  EXPECT_TRUE(xqvtest::readFile(XqvCliProgramIniPath()).contains("Language=\" \"\n"));
  EXPECT_TRUE(start.Options().GetLanguageChangedSinceLastRun());
  loc->SaveAppLocaleToRegistry(QStringLiteral("fr"));
  // Loaded again, since doc still holds the content from before the second save.
  doc.Load(XqvCliProgramIniPath());
  EXPECT_EQ(doc.ReadString(QStringLiteral("Program"), QStringLiteral("Language")), QStringLiteral("fr"));
  EXPECT_EQ(loc->GetActiveLangId(9), 9) << "takes effect at the next start";
}

TEST(Localization, RibbonCaptionsCleared) {
  TSettingsHome home;
  TXqvIniDocument bars;
  bars.Write(QStringLiteral("Bars"), QStringLiteral("Caption"), QStringLiteral("Fichier"));
  bars.Write(QStringLiteral("Bars"), QStringLiteral("Visible"), QStringLiteral("1"));
  // The key differs in letter case and sits in a nested section, and must be cleared all the same.
  // CaptionFont only begins with the word and must stay.
  bars.Write(QStringLiteral("Bars\\Tab1\\Group2"), QStringLiteral("CAPTION"), QStringLiteral("Police"));
  bars.Write(QStringLiteral("Bars\\Tab1\\Group2"), QStringLiteral("CaptionFont"), QStringLiteral("Arial"));
  bars.Save(XqvCliBarsIniPath());
  TSettingsStart start;
  start.Get<IXqvCliServiceLocalization>()->ClearRibbonCustomCaptionFromRegistry();
  // A fresh document, so that the checks see what was written to disk and not the content of bars.
  TXqvIniDocument back;
  back.Load(XqvCliBarsIniPath());
  EXPECT_EQ(back.Keys(QStringLiteral("Bars")), QStringList{QStringLiteral("Visible")});
  EXPECT_EQ(back.Keys(QStringLiteral("Bars\\Tab1\\Group2")), QStringList{QStringLiteral("CaptionFont")});
}

TEST(Localization, LocalizeFormsAndModulesRaisesTheEvent) {
  TSettingsHome home;
  TSettingsStart start;
  int calls = 0;
  start.Get<IXqvCliServiceEvents>()->OnLocalizationNeeded().Add([&] { ++calls; });
  start.Get<IXqvCliServiceLocalization>()->LocalizeFormsAndModules();
  EXPECT_EQ(calls, 1);
}

namespace {

// A Qt translation file with one message of the context "Xqv" (the one
// XqvTr uses), written by hand: magic, the hash table, the messages.
QByteArray TinyQm(const QByteArray& aSource, const QString& aTranslation) {
  const auto be32 = [](QByteArray& b, quint32 v) {
    // Highest byte first, whatever the byte order of the machine: 8 becomes 00 00 00 08.
    for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
  };
  // The hash by which QTranslator looks up a message, so it has to match Qt's own step for step or
  // the text is not found. The top four bits are folded back into the lower ones and cleared,
  // which keeps the value within 28 bits.
  uint h = 0;
  for (unsigned char c : aSource) {
    h = (h << 4) + c;
    if (const uint g = h & 0xF0000000) h ^= g >> 24;
    h &= 0x0FFFFFFF;
  }
  // Qt turns a hash of 0 into 1 as well.
  if (!h) h = 1;
  QByteArray msg;
  msg.append(char(3));  // translation, UTF-16 big-endian
  // The length counts bytes, not characters: the 14 characters of "Errore interno" give 28.
  be32(msg, quint32(aTranslation.size() * 2));
  for (QChar ch : aTranslation) msg.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
  msg.append(char(6));  // source text
  be32(msg, quint32(aSource.size()));
  msg.append(aSource);
  msg.append(char(7));  // context
  be32(msg, 3);
  msg.append("Xqv");
  msg.append(char(1));  // end
  QByteArray qm = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
  qm.append(char(0x42));  // hashes: (hash, offset) pairs
  // The size of the block in bytes: a single pair of two 32-bit numbers.
  be32(qm, 8);
  be32(qm, h);
  // The offset counts from the start of the message data, and the only message begins there.
  be32(qm, 0);
  qm.append(char(0x69));  // messages
  // Known only once the message is complete, which is why msg is built first.
  be32(qm, quint32(msg.size()));
  qm.append(msg);
  return qm;
}

}  // namespace

TEST(Localization, TranslationBesideTheProgramIsLoaded) {
  TSettingsHome home;
  TLocaleGuard guard;
  // Named after the executable, with its full file name: a program "app" looks for "app_it.qm".
  // The file lies in the program's real folder and not in the test home, so it is removed at the
  // end.
  const QString file = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                       QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral("_it.qm");
  xqvtest::writeFile(file, TinyQm("Internal Error", QStringLiteral("Errore interno")));
  StoreCode(QStringLiteral("it"));
  {
    // The block ends the service's life before the last check, which expects the translation to be
    // gone with it.
    TSettingsStart start;
    auto loc = start.Get<IXqvCliServiceLocalization>();
    EXPECT_TRUE(loc->GetLanguageResourceList().contains(QStringLiteral("it")));
    loc->InitLocalizationSystem();
    EXPECT_EQ(XqvTr("Internal Error"), QStringLiteral("Errore interno"));
    // A text missing from the file comes back as its English source.
    EXPECT_EQ(XqvTr("Log initialization error"), QStringLiteral("Log initialization error"));
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
    // Italian as a bare language, 1040 - 1024.
    EXPECT_EQ(loc->GetActiveLangId(9), 16);
  }
  EXPECT_EQ(XqvTr("Internal Error"), QStringLiteral("Internal Error")) << "removed with the service";
  QFile::remove(file);
}
