// XqvDictionaries through a script over Debian's hunspell-en-us and
// hunspell-fr with info files: the lists sorted by name, counts, enabling by
// locale ids (one unknown), a status switched twice, the info of an unknown
// id, a nil list that changes nothing, a missing package refused after its
// notification.
#include "../../../api/dictionaries/DictionariesFixture.h"
#include "../../../../platform/spelling/XqvSpellingTestSupport.h"
#include "../XqvApiTestSupport.h"

namespace {

class ScriptDictionaries : public DictionariesTest {
 protected:
  bool InstallFixtures() {
    if (!xqvtest::HaveDictionary(QStringLiteral("en_US")) || !xqvtest::HaveDictionary(QStringLiteral("fr_FR")))
      return false;
    EXPECT_TRUE(CopyDebian(QStringLiteral("en_US"), system.path(), QStringLiteral("en_US")));
    EXPECT_TRUE(CopyDebian(QStringLiteral("fr_FR"), system.path(), QStringLiteral("fr_FR")));
    WriteInfo(system.file(QStringLiteral("en_US.info")),
              QStringLiteral("[dictionary]\nlocale=1033, 2057\nname=English\nauthor=SCOWL\nupdated=2022-01-20\n"));
    WriteInfo(system.file(QStringLiteral("fr_FR.info")), QStringLiteral("[dictionary]\nlocale=1036\nname=Français\n"));
    return true;
  }
  QString Run(const QString& aScript) {
    if (!FHost) FHost = xqvtest::NewApiHost();
    const xqvtest::TScriptRun r = xqvtest::RunScript(*FHost, aScript);
    EXPECT_TRUE(r.ran) << r.messages.toStdString();
    return r.out;
  }
  std::shared_ptr<TXqvCliServiceScripter_DWS> FHost;
};

const char* const ListHelpers = R"(
procedure Show(const aTitle: String; const a: TXqvDictionaryInfoArray);
var i: Integer;
begin
  Print(aTitle + ':');
  for i := 0 to a.Length - 1 do begin
    Print(' ' + IntToStr(a[i].localeid) + '=' + a[i].name);
    if a[i].active then Print('*');
  end;
  PrintLn('');
end;
)";

}  // namespace

// Activation loads in the background: each step's effects are read by the
// next script, after the loads have finished.
TEST_F(ScriptDictionaries, ListsCountsAndActivation) {
  if (!InstallFixtures()) GTEST_SKIP() << "hunspell-en-us and hunspell-fr are needed";
  Start();
  const QString helpers = QString::fromLatin1(ListHelpers);
  struct TStep {
    const char* script;
    const char* out;
  };
  const TStep steps[] = {
      // en_US is installed for two locale ids; sorted by the locale's name
      {"PrintLn(XqvDictionaries.GetDictionariesCount); Show('all', XqvDictionaries.GetDictionariesList);"
       "var l := TStringList.Create; l.Add('1036'); l.Add('4242');"
       "PrintLn(XqvDictionaries.EnableDictionaries(l)); l.Free;",
       "3\r\nall: 2057=English (United Kingdom) 1033=English (United States) 1036=French (France)\r\nFalse\r\n"},
      {"PrintLn(XqvDictionaries.GetActiveDictionariesCount); Show('active', XqvDictionaries.GetActiveDictionariesList);"
       "PrintLn(XqvDictionaries.EnableDictionaries(nil));",
       "1\r\nactive: 1036=French (France)*\r\nFalse\r\n"},
      {"PrintLn(XqvDictionaries.GetActiveDictionariesCount); PrintLn(XqvDictionaries.EnableDictionary(1033, False));",
       "1\r\nTrue\r\n"},
      {"Show('kept', XqvDictionaries.GetActiveDictionariesList); XqvDictionaries.SwitchDictionaryStatus(2057);",
       "kept: 1033=English (United States)* 1036=French (France)*\r\n"},
      {"Show('switched', XqvDictionaries.GetActiveDictionariesList); XqvDictionaries.SwitchDictionaryStatus(2057);",
       "switched: 1033=English (United States)* 1036=French (France)* 2057=English (United Kingdom)*\r\n"},
      {"Show('back', XqvDictionaries.GetActiveDictionariesList);"
       "var d := XqvDictionaries.GetDictionaryInfo(4242);"
       "PrintLn('[' + d.name + '|' + d.author + '|' + d.dictionaryfile + '|' + IntToStr(d.localeid) + '|'"
       "  + FloatToStr(d.updated) + ']'); PrintLn(d.active);"
       "d := XqvDictionaries.GetDictionaryInfo(1033);"
       "PrintLn(d.name + ', ' + d.author + ' ' + FloatToStr(d.updated) + ' ' + Copy(d.grammarfile, Length(d.grammarfile) - 8, 9));"
       "PrintLn(d.active); PrintLn(XqvDictionaries.EnableDictionary(4242));",
       "back: 1033=English (United States)* 1036=French (France)*\r\n[|||0|0]\r\nFalse\r\n"
       "English (United States), SCOWL 44581 en_US.aff\r\nTrue\r\nFalse\r\n"},
      // an unknown id with DisabledOthers still disables the others
      {"PrintLn(XqvDictionaries.GetActiveDictionariesCount);", "0\r\n"},
  };
  for (const TStep& st : steps) {
    EXPECT_EQ(Run(helpers + QString::fromLatin1(st.script)).toStdString(), st.out) << st.script;
    Wait();
  }
}

TEST_F(ScriptDictionaries, AMissingPackageIsRefusedAfterItsNotification) {
  Start();
  EXPECT_EQ(Run(QStringLiteral("PrintLn(XqvDictionaries.InstallOOoDictionay('%1'));")
                    .arg(work.file(QStringLiteral("missing.oxt"))))
                .toStdString(),
            "False\r\n");
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(QStringLiteral("can't be found"))) << Messages()[0].toStdString();
}
