/*
 * Checks how the XML-backed records load, save and fail: translatable strings, build action
 * templates and contents, library override bags and starter kits. The tests write small documents
 * into a string or a temporary folder, pass them through a record, and often save and load again
 * to compare. The fixture tests share two pieces of global state: one fake debug log in the global
 * container and the provider of the active language. The fixture empties the log before a test and
 * removes the provider after it, so no test sees what an earlier one left.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "XqvFakeDebugLogging.h"
#include "XqvXmllint.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Types.BuildActions.h"
#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Cli.Types.TranslatableString.h"

namespace {

// The locator's debug log, seen by the records.
TXqvFakeDebugLogging& Log() {
  // The initialiser runs once, on the first call, and registers that single instance. Later tests
  // get the same object, which is why they clear its lines instead of replacing it.
  static std::shared_ptr<TXqvFakeDebugLogging> log = [] {
    auto l = std::make_shared<TXqvFakeDebugLogging>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvServiceDebugLogging>(l);
    return l;
  }();
  return *log;
}

// The constructor's call to Log() also registers the fake before the test body runs. The
// destructor drops the language provider even when a failed assertion ends the test early.
struct TXmlRecordsTest : ::testing::Test {
  TXmlRecordsTest() { Log().Lines.clear(); }
  ~TXmlRecordsTest() override { XqvSetActiveLangIdProvider(nullptr); }
};

// The lambda holds the id by value and ignores its argument, so it outlives this call. The
// language stays in force until another provider or nullptr is set.
void UseLanguage(int aLangId) {
  XqvSetActiveLangIdProvider([aLangId](int) { return aLangId; });
}

// The checker takes a path, so the text goes to a temporary file as UTF-8 first. An empty result
// means that it had nothing to report.
QByteArray XmllintText(const QString& aXml) {
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("x.xml"), aXml.toUtf8());
  return Xmllint(dir.file("x.xml"));
}

// Lists child nodes of any kind in document order, so comparing the result also catches extra
// children and a wrong order.
QStringList ChildNames(const pugi::xml_node& aNode) {
  QStringList names;
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling()) names << XqvXmlName(c);
  return names;
}

}  // namespace

TEST_F(TXmlRecordsTest, TranslatableStringChildrenAndLanguages) {
  pugi::xml_document doc;
  // The tags EN and Fr are matched without regard to case, x is ignored, and the empty Fr counts
  // as present. German and Spanish are absent, so their getters below fall back to English.
  XqvXmlLoad(doc, QStringLiteral("<name><EN>Hello</EN><x>skip</x><Fr></Fr></name>"));
  TXqvTranslatableString s;
  s.LoadFromXml(doc.document_element());
  EXPECT_EQ(s.English(), QStringLiteral("Hello"));
  EXPECT_EQ(s.GetGermanOrDefault(), QStringLiteral("Hello"));
  EXPECT_EQ(s.GetSpanishOrDefault(), QStringLiteral("Hello"));
  EXPECT_EQ(s.GetFrenchOrDefault(), QString());  // an empty variant has a value

  // Each row pairs a language id with the expected text. Id 16 has no text of its own in the
  // string and falls back to English.
  struct {
    int lang;
    const char* text;
  } langs[] = {{7, "Hallo"}, {10, "Hola"}, {12, "Bonjour"}, {9, "Hello"}, {16, "Hello"}};
  TXqvTranslatableString all;
  all.SetEnglish(QStringLiteral("Hello"));
  all.SetGerman(QStringLiteral("Hallo"));
  all.SetSpanish(QStringLiteral("Hola"));
  all.SetFrench(QStringLiteral("Bonjour"));
  for (const auto& l : langs) {
    UseLanguage(l.lang);
    // The conversion asks the provider at the moment it runs, so one unchanged object gives a
    // different text in each round.
    EXPECT_EQ(QString(all), QLatin1String(l.text)) << l.lang;
  }
  XqvSetActiveLangIdProvider(nullptr);
  EXPECT_EQ(all.GetLocalizedText(), QStringLiteral("Hello"));

  // Saved in lower case, en always, then de, es, fr; other children go.
  pugi::xml_document out;
  pugi::xml_node e = out.append_child("caption");
  // This child must be gone after the save. The string has English and an empty French text, so
  // exactly en and fr are expected: an empty variant is written, a missing one is not.
  e.append_child("old");
  s.SaveToXml(e);
  EXPECT_EQ(ChildNames(e), (QStringList{QStringLiteral("en"), QStringLiteral("fr")}));
  // Saving into the same element again replaces the two children of the first save. Appending
  // would give six.
  all.SaveToXml(e);
  EXPECT_EQ(ChildNames(e), (QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                        QStringLiteral("fr")}));
  TXqvTranslatableString back;
  back.LoadFromXml(e);
  EXPECT_EQ(back, all);

  // A null node resets.
  back.LoadFromXml(pugi::xml_node());
  // The string held four texts before this load, so equality with a new one shows that all of them
  // were dropped.
  EXPECT_EQ(back, TXqvTranslatableString());
}

TEST_F(TXmlRecordsTest, TranslatableStringAttributes) {
  pugi::xml_document doc;
  // One element carries two sets of attributes: those with the prefix title and those that start
  // with the bare underscore.
  XqvXmlLoad(doc, QStringLiteral("<v title_en='T' title_de='' _en='bare' _es='nu'/>"));
  TXqvTranslatableString s;
  s.LoadFromXml(doc.document_element(), tslmAttributes, QStringLiteral("title"));
  EXPECT_EQ(s.English(), QStringLiteral("T"));
  // The attribute title_de is empty but present, and that is enough for the variant to exist.
  EXPECT_TRUE(s.HasGerman());
  EXPECT_FALSE(s.HasSpanish());
  EXPECT_FALSE(s.HasFrench());
  // With an empty prefix the attribute name is just the underscore and the language, as in _en.
  // The load replaces the earlier texts, it does not merge with them.
  s.LoadFromXml(doc.document_element(), tslmAttributes, QString());
  EXPECT_EQ(s.English(), QStringLiteral("bare"));
  EXPECT_EQ(s.GetSpanishOrDefault(), QStringLiteral("nu"));
  // A prefix without any matching attribute leaves an empty string; the texts of the previous load
  // do not survive.
  s.LoadFromXml(doc.document_element(), tslmAttributes, QStringLiteral("missing"));
  EXPECT_EQ(s, TXqvTranslatableString());

  // The cast makes a mode the loader does not know. The call must return normally, with the log
  // entry as the only sign of the error.
  s.LoadFromXml(doc.document_element(), TXqvTransatableStringXmlLoadingMode(5));
  EXPECT_TRUE(Log().Contains(QStringLiteral(
      "TXqvTranslatableString.LoadFromXml(OBJECT): Unknown loading mode for translatable strings")));
}

TEST_F(TXmlRecordsTest, BuildActionTemplateFile) {
  xqvtest::TempDir dir;
  const QString file = dir.file("ftp.xml");
  // The tag of a child of properties does not matter: the anything element becomes the second
  // property. Type names match in any case, so INT and Choice are both recognised.
  xqvtest::writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<BuildAction id="06391F621B4547A0A63D71024DA7A3B3">
  <Name><en>FTP upload</en><de>FTP-Upload</de></Name>
  <description><en>Uploads the output</en></description>
  <unknown><en>ignored</en></unknown>
  <properties>
    <property id="ServerPort" type="INT" default="21">
      <name><en>Port</en></name>
      <validation><AllowEmpty>false</AllowEmpty><MaxSize>abc</MaxSize><MinSize>2</MinSize></validation>
    </property>
    <anything id="Notes" type="string" default="">
      <display><Multiline>True</Multiline><Spellcheck>no</Spellcheck></display>
    </anything>
    <property id="Mode" type="Choice" default="0">
      <values><v>Text</v><w>Binary</w></values>
      <display/>
    </property>
  </properties>
</BuildAction>)");
  TXqvBuildActionTemplate t;
  t.LoadFromXml(file);
  EXPECT_EQ(t.Id(), QStringLiteral("06391F621B4547A0A63D71024DA7A3B3"));
  // The document has no icon element, so the index does not come from the file's content. It goes
  // back to -1 on a reset, as checked at the end.
  EXPECT_EQ(t.IconIndex(), 309);
  EXPECT_EQ(t.Name().GetGermanOrDefault(), QStringLiteral("FTP-Upload"));
  EXPECT_EQ(t.Description().English(), QStringLiteral("Uploads the output"));
  // This has to be an ASSERT, because the code below indexes the first three entries.
  ASSERT_EQ(t.Properties().size(), 3u);
  const auto& port = t.Properties()[0];
  EXPECT_EQ(port.Kind(), bapInteger);
  // The default stays a text even for an integer property; nothing converts it while loading.
  EXPECT_EQ(port.DefaultValue(), QVariant(QStringLiteral("21")));
  EXPECT_FALSE(port.ValidationRules().AllowEmpty());
  // The text abc is no number and reads as 0 without failing the load, while the valid MinSize
  // beside it is kept.
  EXPECT_EQ(port.ValidationRules().MaxSize(), 0);
  EXPECT_EQ(port.ValidationRules().MinSize(), 2);
  // This property has no display element, so the value is the built-in default, which is true for
  // spellcheck.
  EXPECT_TRUE(port.DisplayRules().Spellcheck());
  const auto& notes = t.Properties()[1];
  EXPECT_EQ(notes.Kind(), bapString);
  // An empty default attribute becomes a null variant, not an empty text.
  EXPECT_TRUE(notes.DefaultValue().isNull());
  EXPECT_TRUE(notes.DisplayRules().Multiline());
  EXPECT_FALSE(notes.DisplayRules().Spellcheck());
  const auto& mode = t.Properties()[2];
  EXPECT_EQ(mode.Kind(), bapChoice);
  EXPECT_EQ(mode.DefaultValue(), QVariant(QStringLiteral("0")));
  // The choice texts are collected by position, so the tags v and w are both accepted.
  EXPECT_EQ(mode.Values().Values(), (QStringList{QStringLiteral("Text"), QStringLiteral("Binary")}));
  // An empty display element gives the same defaults as a missing one: multiline off, spellcheck
  // on.
  EXPECT_FALSE(mode.DisplayRules().Multiline());
  EXPECT_TRUE(mode.DisplayRules().Spellcheck());

  // A missing file: reset, no error.
  t.LoadFromXml(dir.file("none.xml"));
  // The object still held the FTP template before this load, so these checks show that the old id,
  // properties and icon are gone.
  EXPECT_TRUE(t.Id().isEmpty());
  EXPECT_TRUE(t.Properties().empty());
  EXPECT_EQ(t.IconIndex(), -1);
}

TEST_F(TXmlRecordsTest, BuildActionTemplateErrorsFailTheLoad) {
  // The id is checked before the type: the first row has a valid type and still fails on the id.
  // The name integer is refused, although INT loads in the test above.
  struct {
    const char* property;
    const char* message;
  } cases[] = {{"<p type='int'/>", "Property ID is missing"},
               {"<p id='a'/>", "Property type is missing"},
               {"<p id='a' type='integer'/>", "Property type is unknown"}};
  for (const auto& c : cases) {
    xqvtest::TempDir dir;
    const QString file = dir.file("t.xml");
    xqvtest::writeFile(file, QByteArray("<t id='x'><properties>") + c.property + "</properties></t>");
    // Emptied in each round, otherwise the entries of an earlier case could satisfy the checks
    // below.
    Log().Lines.clear();
    TXqvBuildActionTemplate t;
    // EXPECT_THROW could not compare the message, hence the explicit try. The failure line is
    // reached only if the load does not throw.
    try {
      t.LoadFromXml(file);
      ADD_FAILURE() << c.property;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QLatin1String(c.message));
    }
    // The error passes through three levels, property, template element and file, and each logs
    // its own entry. Only the last one names the file.
    EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildActionProperty.LoadFromXml(OBJECT)")));
    EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildActionTemplate.LoadFromXml(OBJECT)")));
    EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildActionTemplate.LoadFromXml(\"%1\")").arg(file)));
  }
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("bad.xml"), "<t><properties>");
  TXqvBuildActionTemplate t;
  // A malformed template file raises to the caller. Build action contents and override bags,
  // tested below, only log such an error.
  EXPECT_THROW(t.LoadFromXml(dir.file("bad.xml")), EXqvXmlException);
}

TEST_F(TXmlRecordsTest, BuildActionContentRoundTrip) {
  TXqvBuildActionContent c;
  c.SetTypeId(kXqvBuildActionFtpUpload);
  c.SetValue(QStringLiteral("ServerPort"), 21);
  // The characters & and < must be escaped on saving and come back unchanged after loading.
  c.SetValue(QStringLiteral("UserName"), QStringLiteral("me & <you>"));
  c.SetValue(QStringLiteral("Passive"), true);
  c.SetValue(QStringLiteral("Empty"), QVariant());
  const QString xml = c.SaveToXml();
  EXPECT_EQ(XmllintText(xml), QByteArray());
  pugi::xml_document doc;
  XqvXmlLoad(doc, xml);
  // The root name comes from the type id, not from any of the values.
  EXPECT_EQ(XqvXmlName(doc.document_element()), QStringLiteral("FtpUpload"));
  EXPECT_EQ(XqvXmlText(doc.document_element().child("ServerPort")), QStringLiteral("21"));
  // A boolean is written with a capital letter. BuildActionValueAsBoolean accepts that text, since
  // it ignores case.
  EXPECT_EQ(XqvXmlText(doc.document_element().child("Passive")), QStringLiteral("True"));

  TXqvBuildActionContent back;
  back.LoadFromXml(xml);
  EXPECT_TRUE(back.TypeId().isEmpty());  // loading does not set the type
  EXPECT_EQ(back.GetValue(QStringLiteral("serverport")), QVariant(QStringLiteral("21")));  // a text now
  EXPECT_EQ(back.GetValue(QStringLiteral("UserName")).toString(), QStringLiteral("me & <you>"));
  EXPECT_EQ(back.GetValue(QStringLiteral("absent"), 5).toInt(), 5);
  // Keys are found without regard to case. Writing under another spelling changes the existing
  // entry and keeps the spelling it was created with.
  back.SetValue(QStringLiteral("SERVERPORT"), 22);
  EXPECT_EQ(back.Keys().front(), QStringLiteral("ServerPort"));

  // Every known template has its root; an unknown or empty id saves nothing.
  for (const QString* id : {&kXqvBuildActionHttpRequest, &kXqvBuildActionRunProgram, &kXqvBuildActionRunScript,
                            &kXqvBuildActionShowMessage}) {
    TXqvBuildActionContent k;
    k.SetTypeId(*id);
    EXPECT_FALSE(k.SaveToXml().isEmpty());
  }
  TXqvBuildActionContent none;
  // Without a type id there is no root name to write, so the result is an empty text and a log
  // entry, not an exception.
  EXPECT_EQ(none.SaveToXml(), QString());
  EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildActionContent.SaveToXml(): Unknown action template ID")));

  // An empty column holds no values and is no error.
  Log().Lines.clear();
  back.LoadFromXml(QString());
  // The four are ServerPort, UserName, Passive and Empty. So the null value was saved as an
  // element too, and SERVERPORT did not add a fifth key.
  EXPECT_EQ(back.Count(), 4);
  EXPECT_TRUE(Log().Lines.isEmpty());

  // Malformed content: logged without its text, values kept.
  back.LoadFromXml(QStringLiteral("<FtpUpload><Password>secret</Password>"));
  // The root is never closed, so parsing fails before any value is stored, and Password does not
  // show up as a fifth key.
  EXPECT_EQ(back.Count(), 4);
  EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildActionContent.LoadFromXml(VALUE)")));
  EXPECT_FALSE(Log().Contains(QStringLiteral("secret")));
}

TEST(BuildActionValues, Conversions) {
  EXPECT_TRUE(BuildActionValueIsEmpty(QVariant()));
  // Only a null variant counts as empty; a variant that holds an empty text does not.
  EXPECT_FALSE(BuildActionValueIsEmpty(QVariant(QString())));
  // As a boolean, a text is true only for "true" in any case or "1", while a number is true when
  // it is not zero. A text must be numeric as a whole, with a point as the decimal sign, so "1,5"
  // and "12abc" give 0. The text "1.5" has a float value but no integer one. Real numbers round
  // half to even: 2.5 gives 2 and 3.5 gives 4.
  struct {
    QVariant v;
    bool b;
    double f;
    int i;
    const char* s;
  } cases[] = {
      {QVariant(), false, 0, 0, ""},
      {QVariant(QStringLiteral("TRUE")), true, 0, 0, "TRUE"},
      {QVariant(QStringLiteral("1")), true, 1, 1, "1"},
      {QVariant(QStringLiteral("yes")), false, 0, 0, "yes"},
      {QVariant(QStringLiteral("1.5")), false, 1.5, 0, "1.5"},
      {QVariant(QStringLiteral("1,5")), false, 0, 0, "1,5"},
      {QVariant(QStringLiteral("12abc")), false, 0, 0, "12abc"},
      {QVariant(2.5), true, 2.5, 2, "2.5"},
      {QVariant(3.5), true, 3.5, 4, "3.5"},
      {QVariant(0), false, 0, 0, "0"},
      {QVariant(true), true, 1, 1, "True"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildActionValueAsBoolean(c.v), c.b) << c.s;
    // An exact comparison works here because 1.5, 2.5 and 3.5 have exact binary forms.
    EXPECT_EQ(BuildActionValueAsFloat(c.v), c.f) << c.s;
    EXPECT_EQ(BuildActionValueAsInteger(c.v), c.i) << c.s;
    EXPECT_EQ(BuildActionValueAsString(c.v), QLatin1String(c.s));
  }
}

TEST_F(TXmlRecordsTest, LibraryOverrideBag) {
  TXqvBuildLibraryOverrideProperties bag;
  // The typed getters return defaults without storing them: the bag saved below has a root but no
  // children.
  EXPECT_EQ(bag.GetPropWidth(), 320);
  EXPECT_EQ(bag.GetPropHeight(), 200);
  EXPECT_EQ(bag.GetPropSource(), 1);
  EXPECT_TRUE(bag.GetPropFilePath().isEmpty());
  pugi::xml_document empty;
  XqvXmlLoad(empty, bag.SaveToXml());
  EXPECT_EQ(XqvXmlName(empty.document_element()), QStringLiteral("properties"));
  EXPECT_FALSE(empty.document_element().first_child());

  // The untyped key is stored first. SetPropWidth then finds it, so there is still one entry, with
  // the value 500.
  bag.SetValue(QStringLiteral("Width"), 1);
  bag.SetPropWidth(500);
  EXPECT_EQ(bag.Keys(), QStringList{QStringLiteral("Width")});
  EXPECT_EQ(bag.GetPropWidth(), 500);
  bag.SetPropFileURL(QStringLiteral("https://example.org/?a=1&b=<2>"));
  bag.SetPropHtmlContent(QStringLiteral("<b>x</b> & y"));
  const QString xml = bag.SaveToXml();
  EXPECT_EQ(XmllintText(xml), QByteArray());

  TXqvBuildLibraryOverrideProperties back;
  back.LoadFromXml(xml);
  EXPECT_EQ(back.GetPropWidth(), 500);  // parsed back from its text
  // The loaded value stays a text in the bag, and GetPropWidth converts it when it is asked for.
  EXPECT_EQ(back.GetValue(QStringLiteral("width")).typeId(), QMetaType::QString);
  EXPECT_EQ(back.GetPropFileURL(), bag.GetPropFileURL());
  EXPECT_EQ(back.GetPropHtmlContent(), bag.GetPropHtmlContent());

  // A second load adds; unknown keys stay in the bag; bad numbers give defaults.
  back.LoadFromXml(QStringLiteral("<other><height>12px</height><fileurl>f</fileurl><urlfile>c:\\a.png</urlfile></other>"));
  // The second text has no width, so 500 can only come from the first load. The root name other is
  // accepted as well.
  EXPECT_EQ(back.GetPropWidth(), 500);
  // The bag now holds the text 12px, which does not parse, so the getter returns its default of
  // 200.
  EXPECT_EQ(back.GetPropHeight(), 200);
  // The file path is stored under the key urlfile, not under a key that matches the getter's name.
  EXPECT_EQ(back.GetPropFilePath(), QStringLiteral("c:\\a.png"));
  EXPECT_EQ(back.GetValue(QStringLiteral("fileurl")).toString(), QStringLiteral("f"));
  back.Clear();
  EXPECT_EQ(back.Count(), 0);

  // Malformed and hostile texts are logged; the bag keeps what it had.
  bag.LoadFromXml(QStringLiteral("<properties><width>1</width>"));
  bag.LoadFromXml(QStringLiteral("<!DOCTYPE p [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><properties><data>&e;</data></properties>"));
  // The first text would have set the width to 1, so 500 shows that nothing from a text that fails
  // to parse reaches the bag. The second is refused for its document type declaration, and the
  // file it names never becomes data.
  EXPECT_EQ(bag.GetPropWidth(), 500);
  EXPECT_TRUE(bag.GetPropData().isEmpty());
  // The override bag logs the text it could not parse, whereas the build action content above
  // keeps its text out of the log.
  EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildLibraryOverrideProperties.LoadFromXml(\"<properties><width>1</width>\")")));

  // A key that is no XML name cannot be written: logged, empty text.
  bag.SetValue(QStringLiteral("two words"), 1);
  EXPECT_EQ(bag.SaveToXml(), QString());
  EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvBuildLibraryOverrideProperties.SaveToXml()")));
}

namespace {

// The topics form the tree Intro, Welcome, Deep with Second beside Intro. Tags vary in case and
// the root is not called project. The topic inside note must not be loaded, because note is no
// topic itself.
const char* const kThreeLevels = R"(<?xml version="1.0"?>
<kit id="K1">
  <Settings>
    <title><en>Manual</en><de>Handbuch</de></title>
    <description><en>A manual</en></description>
  </Settings>
  <toc>
    <Topic>
      <settings><caption><en>Intro</en><fr>Introduction</fr></caption></settings>
      <children>
        <topic>
          <settings><caption><en>Welcome</en></caption><description><en>Hi</en></description></settings>
          <children>
            <topic><settings><caption><en>Deep</en></caption></settings><children/></topic>
          </children>
        </topic>
        <note><topic><settings><caption><en>Skipped</en></caption></settings></topic></note>
      </children>
    </Topic>
    <topic><settings><caption><en>Second</en></caption></settings></topic>
  </toc>
  <extra/>
</kit>)";

// The root node has no parent and is left out, so a top entry has level 0. Welcome, one step below
// Intro, gives "1:Welcome".
QStringList Captions(const TXqvProjectStarterKit& aKit) {
  QStringList out;
  aKit.Toc().ForEach(aKit.Toc().Root(), [&out](TXqvProjectStarterKit::TTocNode* n, void*) {
    if (n->Parent()) out << QStringLiteral("%1:%2").arg(n->Level()).arg(n->Data()->FCaption.English());
    return true;
  }, nullptr);
  return out;
}

}  // namespace

TEST_F(TXmlRecordsTest, StarterKitThreeLevelsRoundTrip) {
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("in.xml"), kThreeLevels);
  TXqvProjectStarterKit kit;
  // Set before the load to show that loading clears it; the path does not come from the file.
  kit.SetThumbnailPath(QStringLiteral("/x/thumbnail.svg"));
  kit.LoadFromXml(dir.file("in.xml"));
  EXPECT_TRUE(kit.ThumbnailPath().isEmpty());
  EXPECT_EQ(kit.Id(), QStringLiteral("K1"));
  EXPECT_EQ(kit.Title().GetGermanOrDefault(), QStringLiteral("Handbuch"));
  // Parents come before their children and siblings keep file order. Skipped is absent.
  const QStringList expected{QStringLiteral("0:Intro"), QStringLiteral("1:Welcome"), QStringLiteral("2:Deep"),
                             QStringLiteral("0:Second")};
  EXPECT_EQ(Captions(kit), expected);

  // This points into the tree of kit. It may be used to the end of the test because only the other
  // kit, again, is loaded after this point.
  const auto* intro = kit.Toc().Root()->First();
  UseLanguage(7);
  // Intro has no German caption, so language 7 shows the English one, while language 12 finds the
  // French one.
  EXPECT_EQ(QString(intro->Data()->FCaption), QStringLiteral("Intro"));
  UseLanguage(12);
  EXPECT_EQ(QString(intro->Data()->FCaption), QStringLiteral("Introduction"));
  XqvSetActiveLangIdProvider(nullptr);
  EXPECT_TRUE(intro->Data()->Id().isEmpty());

  // Set again because the load cleared it. Saving must leave it in memory and keep it out of the
  // file.
  kit.SetThumbnailPath(QStringLiteral("/x/thumbnail.svg"));
  const QString out = dir.file("project.xml");
  kit.SaveToXml(out);
  EXPECT_EQ(kit.ThumbnailPath(), QStringLiteral("/x/thumbnail.svg"));
  EXPECT_EQ(Xmllint(out), QByteArray());

  pugi::xml_document written;
  XqvXmlLoadFile(written, out);
  const pugi::xml_node root = written.document_element();
  // The root is written as project although the kit was read from a kit element, and the unknown
  // extra element is not carried over.
  EXPECT_EQ(XqvXmlName(root), QStringLiteral("project"));
  EXPECT_EQ(ChildNames(root), (QStringList{QStringLiteral("settings"), QStringLiteral("toc")}));
  EXPECT_FALSE(QString::fromUtf8(xqvtest::readFile(out)).contains(QStringLiteral("thumbnail")));
  const pugi::xml_node second = root.child("toc").last_child();
  EXPECT_EQ(ChildNames(second), QStringList{QStringLiteral("settings")});  // a leaf has no children element
  // Second was loaded without a description, yet the element is written.
  EXPECT_EQ(ChildNames(second.child("settings")), (QStringList{QStringLiteral("caption"), QStringLiteral("description")}));

  TXqvProjectStarterKit again;
  again.LoadFromXml(out);
  EXPECT_EQ(Captions(again), expected);
  EXPECT_EQ(again.Title(), kit.Title());
  EXPECT_EQ(again.Toc().Root()->First()->Data()->FCaption, intro->Data()->FCaption);

  // Loading another file first removes all entries of the first.
  xqvtest::writeFile(dir.file("small.xml"), "<project><toc><topic/></toc></project>");
  again.LoadFromXml(dir.file("small.xml"));
  // A topic without settings still counts as an entry. The missing id gives an empty one, not the
  // K1 of the previous file.
  EXPECT_EQ(again.Toc().Root()->Count(), 1);
  EXPECT_TRUE(again.Id().isEmpty());
}

TEST_F(TXmlRecordsTest, StarterKitBadFiles) {
  xqvtest::TempDir dir;
  TXqvProjectStarterKit kit;
  kit.LoadFromXml(dir.file("missing.xml"));  // no error
  EXPECT_EQ(kit.Toc().Root()->Count(), 0);

  // Well formed, but with 10000 nested elements inside toc, so only the depth can be the reason to
  // refuse it.
  const QByteArray deep = "<project><toc>" + QByteArray("<topic><children>").repeated(5000) +
                          QByteArray("</children></topic>").repeated(5000) + "</toc></project>";
  // Three reasons to refuse a file: an unclosed element, too deep a nesting and a document type
  // declaration. All must end in the same exception type.
  for (const QByteArray& bad : {QByteArray("<project><toc><topic>"), deep,
                                QByteArray("<!DOCTYPE p [<!ENTITY a 'aaaa'>]><project id='&a;'/>")}) {
    xqvtest::writeFile(dir.file("bad.xml"), bad);
    Log().Lines.clear();
    EXPECT_THROW(kit.LoadFromXml(dir.file("bad.xml")), EXqvXmlException);
    EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvProjectStarterKit.LoadFromXml(\"%1\")").arg(dir.file("bad.xml"))));
    // A failed load leaves no partial tree, even though the first file breaks off after a topic
    // has begun.
    EXPECT_EQ(kit.Toc().Root()->Count(), 0);
  }

  // A file that cannot be written raises after logging.
  EXPECT_THROW(kit.SaveToXml(dir.file("no/such/folder/project.xml")), EInOutError);
  EXPECT_TRUE(Log().Contains(QStringLiteral("TXqvProjectStarterKit.SaveToXml(\"%1\")").arg(dir.file("no/such/folder/project.xml"))));
}
