// Dictionary extension packages built by the test: the spelling entry of a
// package with hyphenation and thesaurus entries installs as base.aff,
// base.dic and base.info (read by Python's configparser, used by the
// hunspell program), and the other cases as one table with their message or
// silence. The binding classes read and write the elements they wrap.
#include <QDirIterator>

#include "../../../platform/spelling/XqvSpellingTestSupport.h"
#include "DictionariesFixture.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Xml.h"
#include "u_Cli_Xml_OOoDictionaries.h"

namespace {

// Locations and Locales are space-separated lists, as the values below show. Xcu() pastes all
// three fields into the XML unescaped, so a value must not contain markup characters such as & or
// <.
struct TEntry {
  const char* Format;
  QByteArray Locations, Locales;
};

// Builds a whole dictionaries.xcu by string concatenation, one node per entry in the order given.
// That order matters: the case with two spelling entries relies on it to tell which one is first.
QByteArray Xcu(const QList<TEntry>& anEntries) {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:component-data xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" oor:name=\"Linguistic\" oor:package=\"org.openoffice.Office\">\n"
      " <node oor:name=\"ServiceManager\">\n  <node oor:name=\"Dictionaries\">\n";
  int n = 0;
  for (const TEntry& e : anEntries) {
    // The counter is raised before use, so two entries become Entry1 and Entry2 and no two nodes
    // share a name.
    x += "   <node oor:name=\"Entry" + QByteArray::number(++n) + "\" oor:op=\"fuse\">\n";
    x += "    <prop oor:name=\"Locations\" oor:type=\"oor:string-list\"><value>" + e.Locations + "</value></prop>\n";
    x += "    <prop oor:name=\"Format\" oor:type=\"xs:string\"><value>" + QByteArray(e.Format) + "</value></prop>\n";
    x += "    <prop oor:name=\"Locales\" oor:type=\"oor:string-list\"><value>" + e.Locales + "</value></prop>\n";
    x += "   </node>\n";
  }
  return x + "  </node>\n </node>\n</oor:component-data>\n";
}

// A small Hunspell dictionary whose words the test knows.
const QByteArray kAff = "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\nSFX S Y 1\nSFX S 0 s .\n";
// Only world and test carry the flag S, whose rule in kAff appends an s. So worlds and tests are
// valid words, while hellos is not.
const QByteArray kDic = "5\nhello\nworld/S\nspelling\ncheck\ntest/S\n";
// Shares no word with kDic, so the content of an installed base.dic tells which of two spelling
// entries was taken.
const QByteArray kOtherDic = "1\nbonjour\n";

const TEntry kHyphenation{"DICT_HYPH", "%origin%/hyph/hyph_en_US.dic", "en-US"};
// Two locales on one pair of files. The tests expect them as the language numbers 1033 (en-US) and
// 2057 (en-GB), in this order.
const TEntry kSpelling{"DICT_SPELL", "%origin%/dict/en_US.aff %origin%/dict/en_US.dic", "en-US en-GB"};
const TEntry kThesaurus{"DICT_THES", "%origin%/th/th_en_US.dat %origin%/th/th_en_US.idx", "en-US"};

// The paths match what the entries name after %origin%/. Every package carries all these files
// whatever its xcu says, so a case differs from the others only by the xcu passed in.
QList<QPair<QByteArray, QByteArray>> Files(const QByteArray& anXcu) {
  return {{"META-INF/manifest.xml", "<manifest/>"}, {"dictionaries.xcu", anXcu}, {"dict/en_US.aff", kAff},
          {"dict/en_US.dic", kDic},                 {"hyph/hyph_en_US.dic", "x"},  {"th/th_en_US.dat", "x"},
          {"th/th_en_US.idx", "x"},                 {"fr/fr.dic", kOtherDic},      {"fr/fr.aff", kAff}};
}

// Paths come back relative and sorted, because a directory iterator promises no order and the
// callers compare whole lists. Hidden files are included so that leftovers show up too. A folder
// that does not exist gives an empty list.
QStringList FilesIn(const QString& aFolder) {
  QStringList r;
  for (QDirIterator it(aFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
    r << QDir(aFolder).relativeFilePath(it.next());
  r.sort();
  return r;
}

const QString kCannotFind =
    QStringLiteral("The specified dictionary can't be found. Please make sure the dictionary file exists and is readable.");
const QString kCannotExtract = QStringLiteral(
    "The specified dictionary file couldn't be extracted. Please make sure to specify a valid OpenOffice.org "
    "dictionary file.");
const QString kNoXcu = QStringLiteral("The specified dictionary is invalid. The dictionaries.xcu file does not exist.");
const QString kBadXcu =
    QStringLiteral("The specified dictionary couldn't be loaded: error while loading the dictionaries.xcu file.");
const QString kBadStructure =
    QStringLiteral("The specified dictionary couldn't be loaded: the dictionaries.xcu file structure is invalid.");
// Stops at the opening quote because the rest is the text of the particular error. The table
// therefore compares only the start of a message.
const QString kCannotInstall = QStringLiteral(
    "The specified dictionary couldn't be installed. Make sure that you have write access to the dictionaries' path "
    "defined in Scrivane's \"File\" / \"Options\" menu. Error message: \"");

class Packages : public DictionariesTest {};

TEST_F(Packages, SpellingEntryInstallsAsThePackagesBaseName) {
  Start();
  const QString package = work.file(QStringLiteral("base.oxt"));
  // The spelling entry stands between the other two, so an installer that simply took the first or
  // the last entry would fail here.
  Zip(package, Files(Xcu({kHyphenation, kSpelling, kThesaurus})));
  // An earlier info file keeps its other keys.
  WriteInfo(user.file(QStringLiteral("base.info")), QStringLiteral("[dictionary]\nname=Kept\nlocale=9\n"));
  // The second round installs over the files left by the first, so replacing existing files must
  // work as well and must leave the same result.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(XqvDictionaries->InstallOOoDictionay(package)) << Messages().join(QLatin1Char('\n')).toStdString();
    Wait();
  }
  EXPECT_TRUE(Messages().isEmpty());
  // The complete listing also proves that nothing of the hyphenation or thesaurus entries was
  // copied, and that en_US.aff and en_US.dic took the package's base name.
  EXPECT_EQ(FilesIn(user.path()), (QStringList{QStringLiteral("base.aff"), QStringLiteral("base.dic"),
                                                QStringLiteral("base.info")}));
  EXPECT_EQ(xqvtest::readFile(user.file(QStringLiteral("base.dic"))), kDic);
  EXPECT_EQ(xqvtest::readFile(user.file(QStringLiteral("base.aff"))), kAff);
  EXPECT_TRUE(FilesIn(DictionaryServices().Files->TempPath_GetVolatile()).isEmpty()) << "the extraction is removed";

  // The checks that need no outside program stand before this line, those that do come after it.
  XQV_REQUIRE_TOOL(QStringLiteral("python3"));
  // Reads the info file with a parser that shares no code with the program. The script prints
  // locale, a space and name, so the old locale=9 must have become 1033,2057 while name=Kept
  // survived. Trimming drops the newline that print adds.
  const auto info = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\n"
                                            "c.read(sys.argv[1], encoding='utf-8')\n"
                                            "print(c['dictionary']['locale'], c['dictionary']['name'])"),
       user.file(QStringLiteral("base.info"))});
  EXPECT_EQ(QString::fromUtf8(info.out).trimmed(), QStringLiteral("1033,2057 Kept")) << info.err.constData();

  // Installed, listed, disabled; the hunspell program reads the files.
  EXPECT_EQ(XqvDictionaries->GetDictionariesCount(), 2);
  EXPECT_EQ(XqvDictionaries->GetActiveDictionariesCount(), 0);
  EXPECT_EQ(XqvDictionaries->GetDictionaryInfo(2057).dictionaryfile, user.file(QStringLiteral("base.dic")));
  EXPECT_EQ(XqvDictionaries->GetDictionaryInfo(2057).name, QStringLiteral("Kept"));
  XQV_REQUIRE_TOOL(QStringLiteral("hunspell"));
  // Seven words, of which two are misspelt: worlds and tests pass through the suffix rule, the
  // others stand in kDic as they are, and chekc and wrld match nothing.
  const QString sample = QStringLiteral("hello worlds, spelling chekc tests wrld test");
  // The path is given without an extension, since the .aff and .dic files are found from their
  // common base name.
  EXPECT_EQ(xqvtest::HunspellRejects(user.file(QStringLiteral("base")), sample),
            (QStringList{QStringLiteral("chekc"), QStringLiteral("wrld")}));
  // Nothing was active until now, as the count of 0 above shows, so the checker's answers below
  // come from this one dictionary.
  XqvDictionaries->EnableDictionary(1033, true);
  Wait();
  EXPECT_FALSE(XqvDictionaries->_SpellChecker()->IsValidWord(QStringLiteral("chekc")));
  EXPECT_TRUE(XqvDictionaries->_SpellChecker()->IsValidWord(QStringLiteral("worlds")));
}

TEST_F(Packages, OtherPackagesWithTheirMessageOrSilence) {
  // Called once for the whole table. The cases share the running services, so whatever one case
  // leaves behind has to be cleared by the loop.
  Start();
  // The UTF-8 byte-order mark. The case using it puts it before the XML declaration and expects a
  // normal installation.
  const QByteArray bom = "\xEF\xBB\xBF";
  // Installed and Message are independent. A package without a usable spelling entry is not
  // installed and yet stays silent, while a broken one is not installed and gives an error. The
  // locale pl_PL, written with an underscore, still ends as 1045.
  const struct {
    const char* Name;
    QList<QPair<QByteArray, QByteArray>> Entries;  // empty: no package file at all
    bool Installed;
    QString Message;     // the start of the one message; empty: silence
    QString Locale;      // base.info's locale when installed
    QByteArray Dic;      // base.dic when installed
  } cases[] = {
      {"two spelling entries, the first wins",
       Files(Xcu({kSpelling, {"DICT_SPELL", "%origin%/fr/fr.aff %origin%/fr/fr.dic", "fr-FR"}})), true, {},
       QStringLiteral("1033,2057"), kDic},
      {"no spelling entry", Files(Xcu({kHyphenation, kThesaurus})), false, {}, {}, {}},
      {"spelling entry without locales", Files(Xcu({{"DICT_SPELL", "%origin%/dict/en_US.dic", ""}})), false, {}, {}, {}},
      {"unknown locales", Files(Xcu({{"DICT_SPELL", kSpelling.Locations, "en_US xx-YY"}})), false,
       QStringLiteral("The locales specified by this dictionary are invalid or unknown: \"en_US xx-YY\"."), {}, {}},
      {"a locale found by its language", Files(Xcu({{"DICT_SPELL", kSpelling.Locations, "pl_PL"}})), true, {},
       QStringLiteral("1045"), kDic},
      {"missing files", Files(Xcu({{"DICT_SPELL", "%origin%/dict/en_US.aff %origin%/dict/gone.dic", "en-US"}})), false,
       kCannotInstall, {}, {}},
      {"a location outside the package",
       Files(Xcu({{"DICT_SPELL", "%origin%/dict/en_US.aff %origin%/../../../../etc/hostname", "en-US"}})), false,
       kCannotInstall, {}, {}},
      {"no dictionaries.xcu", {{"dict/en_US.aff", kAff}, {"dict/en_US.dic", kDic}}, false, kNoXcu, {}, {}},
      {"a byte-order mark", Files(bom + Xcu({kSpelling})), true, {}, QStringLiteral("1033,2057"), kDic},
      {"malformed xcu", Files("<oor:component-data><node>"), false, kBadXcu, {}, {}},
      {"another root", Files("<manifest><node><node/></node></manifest>"), false, kBadXcu, {}, {}},
      {"a document type", Files("<!DOCTYPE x [<!ENTITY e \"e\">]><oor:component-data/>"), false, kBadXcu, {}, {}},
      {"no dictionaries node", Files("<oor:component-data><node oor:name=\"ServiceManager\"/></oor:component-data>"),
       false, kBadStructure, {}, {}},
      {"an entry leaving the folder", {{"dictionaries.xcu", Xcu({kSpelling})}, {"../x", "escaped"}}, false,
       kCannotExtract, {}, {}},
      {"not a zip archive", {{"", ""}}, false, kCannotExtract, {}, {}},
      {"no package", {}, false, kCannotFind, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without a fresh folder, base.info and base.dic from an installing case would still be there
    // when a later case expects them to be absent. An old info file would also pass its other keys
    // on.
    QDir(user.path()).removeRecursively();
    QDir().mkpath(user.path());
    ForgetMessages();
    const QString package = work.file(QStringLiteral("base.oxt"));
    // Each case uses the same package path, so the previous archive has to go. The case with no
    // entries depends on the file really being absent.
    QFile::remove(package);
    // A single entry with an empty name marks the case whose file is not an archive. It is tested
    // first because the list is not empty and would otherwise be zipped. The size check keeps the
    // index valid for the case without entries.
    if (c.Entries.size() == 1 && c.Entries[0].first.isEmpty())
      xqvtest::writeFile(package, "this is no zip archive");
    else if (!c.Entries.isEmpty())
      Zip(package, c.Entries);
    EXPECT_EQ(XqvDictionaries->InstallOOoDictionay(package), c.Installed);
    const QStringList messages = Messages();
    if (c.Message.isEmpty()) {
      EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    } else {
      // An assertion rather than an expectation, because the next line reads the first message.
      // When it fails the test function returns, so the remaining cases do not run.
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].startsWith(c.Message)) << messages[0].toStdString();
      EXPECT_EQ(DictionaryServices().Notes->GetPastNotifications().back().DlgType, mtError);
    }
    if (c.Installed) {
      // A new document for each case, so no value read for an earlier case can answer for this
      // one.
      TXqvIniDocument info;
      info.Load(user.file(QStringLiteral("base.info")));
      EXPECT_EQ(info.ReadString(QStringLiteral("dictionary"), QStringLiteral("locale")), c.Locale);
      EXPECT_EQ(xqvtest::readFile(user.file(QStringLiteral("base.dic"))), c.Dic);
    } else {
      // A refused installation must leave neither file, also when the failure comes late, as with
      // gone.dic, where the .aff file named beside it does exist.
      EXPECT_FALSE(QFile::exists(user.file(QStringLiteral("base.info"))));
      EXPECT_FALSE(QFile::exists(user.file(QStringLiteral("base.dic"))));
    }
    EXPECT_TRUE(FilesIn(DictionaryServices().Files->TempPath_GetVolatile()).isEmpty());
    // Looks for the file that the entry named ../x would have written outside. Only one case packs
    // such an entry, but the check holds for all.
    EXPECT_FALSE(QFile::exists(DictionaryServices().Files->TempPath_GetVolatile() + QStringLiteral("../x")));
    Wait();
  }
}

// The document is declared first and so outlives the wrappers, which are destroyed before it at
// the end of the test. The attributes have no oor: prefix here, unlike those that Xcu() writes.
TEST(DictionaryXcuBinding, ReadsAndWritesItsElements) {
  pugi::xml_document doc;
  XqvXmlLoad(doc, QStringLiteral("<component-data name=\"Linguistic\"><node name=\"S\"><node name=\"D\"/></node>"
                                 "</component-data>"));
  const std::shared_ptr<IXMLComponentdataType> root = GetComponentDataRoot(doc);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), QStringLiteral("Linguistic"));
  root->SetPackage(QStringLiteral("org.example"));
  // Walks from the root to node S, takes its first child D, and ends at the list of D's own
  // children, which is still empty.
  const std::shared_ptr<IXMLNodeTypeList> entries = root->GetNode()->GetNode()->Get_Item(0)->GetNode();
  entries->Add()->SetName(QStringLiteral("second"));
  // Inserting at 0 after the Add moves the earlier element to index 1, which the checks below
  // confirm by name.
  const std::shared_ptr<IXMLNodeType> first = entries->Insert(0);
  first->SetName(QStringLiteral("first"));
  first->SetOp(QStringLiteral("fuse"));
  const std::shared_ptr<IXMLPropType> p = first->GetProp()->Add();
  p->SetName(QStringLiteral("Format"));
  p->SetType(QStringLiteral("xs:string"));
  p->SetValue(QStringLiteral("DICT_SPELL"));
  ASSERT_EQ(entries->Count(), 2);
  EXPECT_EQ(entries->Get_Item(1)->GetName(), QStringLiteral("second"));
  EXPECT_EQ(entries->Get_Item(0)->GetProp()->Get_Item(0)->GetValue(), QStringLiteral("DICT_SPELL"));
  // Only indexes 0 and 1 exist. An index past the end still gives an object that can be called,
  // with an empty name and no properties, so callers can chain calls without testing each step.
  EXPECT_EQ(entries->Get_Item(5)->GetName(), QString()) << "an absent element reads as empty";
  EXPECT_EQ(entries->Get_Item(5)->GetProp()->Count(), 0);
  // Checks the text of the document itself, so the setters must have changed the XML and not just
  // values held in the wrappers. The name comes before op because it was set first.
  EXPECT_TRUE(XqvXmlSaveToString(doc).contains(
      QStringLiteral("<node name=\"first\" op=\"fuse\">")));
  pugi::xml_document other;
  XqvXmlLoad(other, QStringLiteral("<manifest/>"));
  // A different root element gives null instead of a wrapper, so the result has to be tested
  // before use.
  EXPECT_EQ(GetComponentDataRoot(other), nullptr);
}

}  // namespace
