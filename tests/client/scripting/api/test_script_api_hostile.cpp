// Hostile arguments from a script, as one table over a data connection filled
// straight from rows: objects of the wrong class, freed objects, nil, unknown
// ids, values out of range, a 1 MB caption. Each ends with a clear run-time
// error the script can catch or with the neutral result; never a crash, and
// the data stays as it was unless the call is meant to change it.
#include <gtest/gtest.h>

#include "../../api/XqvContentFixture.h"
#include "XqvApiTestSupport.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_Topics.h"
#include "Xqv.Services.Files.h"

namespace {

// Runs short scripts against the topic, build, library and search services and compares what they
// print, and in places the native state, with fixed values. SetUp makes two captioned topics and a
// script host; a test puts the ids it needs into the script text as variables and hands the text
// to RunScript. It then checks that the script ran and compares the whole output. The two table
// tests call TearDown and SetUp themselves after each row, so both methods must stand being called
// many times within one test.
class ScriptApiHostile : public ContentFixture {
 protected:
  // The base fixture comes first, then the API services, and only then the topics and the host
  // that use them. A and B are made next to the project topic, so a topic count of 3 in the tables
  // means that nothing was added or removed.
  void SetUp() override {
    ContentFixture::SetUp();
    xqvtest::RegisterApiServices();
    A = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(A, QStringLiteral("Alpha"));
    B = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(B, QStringLiteral("Beta"));
    host = xqvtest::NewApiHost();
  }
  // The host goes before the base fixture, the reverse of SetUp, so no script object outlives the
  // data it was made over.
  void TearDown() override {
    host.reset();
    ContentFixture::TearDown();
  }
  // Both ids are assigned anew by every SetUp. A script text that holds them is therefore good for
  // one pass only and has to be built inside the loop.
  QString A, B;
  std::shared_ptr<TXqvCliServiceScripter_DWS> host;
};

}  // namespace

TEST_F(ScriptApiHostile, ErrorsOrNeutralResultsNeverACrash) {
  struct TCase {
    const char* name;
    const char* body;  // A and B are the ids of two topics
    // The complete output, compared exactly. An empty string means that the body printed nothing
    // and raised nothing, as the wrapper would print any exception it caught.
    const char* printed;
    // Rows that leave this out expect 0, so a call that wrongly stores content fails there as
    // well.
    int pending = 0;   // topic documents stored afterwards
  };
  // Some values traced: only the 3-byte stream for a known topic is stored, so it alone expects
  // one pending document. With a freed id list the line 'X' still becomes a child of A, giving 3 +
  // 1 = 4 topics and one child. The help context 99999999999 comes back as 2147483647, the largest
  // signed 32-bit number. The long caption keeps its 1024 * 1024 = 1048576 characters, while the
  // topic's help id has 32.
  const TCase cases[] = {
      {"a memory stream for a string list", "var o: TObject := TMemoryStream.Create; XqvTopics.CreateMultipleTopics(TStrings(o));",
       "EInvalidCast: Cannot cast instance of type \"TMemoryStream\" to class \"TStrings\""},
      {"a memory stream for a meta list", "var o: TObject := TMemoryStream.Create; XqvTopicsMeta.SetItemMetaListValue(A, 'k', TStringList(o));",
       "EInvalidCast: Cannot cast instance of type \"TMemoryStream\" to class \"TStringList\""},
      {"a freed list", "var l := TStringList.Create; l.Add('X'); l.Free; XqvTopics.CreateMultipleTopics(l); Print(XqvTopics.GetTopicCount);",
       "3"},
      {"a freed id list", "var l := TStringList.Create; l.Add('X'); var ids := TStringList.Create; ids.Free; "
                          "XqvTopics.CreateMultipleTopics(l, A, ids); Print(XqvTopics.GetTopicCount, ' ', XqvTopics.GetTopicDirectChildrenCount(A));",
       "4 1"},
      {"nil lists", "XqvTopics.CreateMultipleTopics(nil, A, nil); XqvTopicsMeta.SetItemMetaListValue(A, 'k', nil); "
                    "Print(XqvTopics.GetTopicCount, ' ', XqvTopicsMeta.GetItemMetaListValue(A, 'k', nil).Count);",
       "3 0"},
      {"a nil stream", "XqvTopics.SetTopicContent(A, nil);", ""},
      {"a plain stream", "XqvTopics.SetTopicContent(A, TStream.Create);", ""},
      {"an empty stream", "XqvTopics.SetTopicContent(A, TMemoryStream.Create);", ""},
      {"a stream", "var m := TMemoryStream.Create; m.Size := 3; XqvTopics.SetTopicContent(A, m);", "", 1},
      {"a stream for an unknown topic", "var m := TMemoryStream.Create; m.Size := 1; XqvTopics.SetTopicContent('NOPE', m); "
                                        "Print(XqvTopics.GetTopicContent('NOPE') = nil);",
       "True"},
      {"unknown ids", "Print('[', XqvTopics.GetTopicCaption('NOPE'), '] ', XqvTopics.GetTopicLevel('NOPE'), ' ', XqvTopics.SetTopicHelpContext('NOPE', 5), ' ', "
                      "XqvTopics.DeleteTopic('NOPE'), ' ', XqvTopics.MoveTopic('NOPE', A, xtamAddChild), ' ', XqvTopics.MoveTopic(A, 'NOPE', xtamAdd), ' ', "
                      "Length(XqvTopics.GetTopicIndexHierarchy('NOPE')), ' [', XqvTopics.GetTopicNext('NOPE'), '] ', XqvTopics.SetTopicKind('NOPE', 1));",
       "[] -1 -1 False False False 0 [] -1"},
      {"unknown ids of the side classes", "Print(Length(XqvTopicsEx.GetTopicCaptionHierarchy('NOPE')), ' ', XqvTopicsEx.FindTopicWithHelpId('NOPE') = '', ' ', "
                                          "XqvTopicsTags.AssociateTopicWithTag('NOPE', 'html'), ' ', XqvTopicsKeywords.AssociateTopicWithKeyword(A, 'NOPE'), ' ', "
                                          "Length(XqvTopicsProperties.GetTopicCustomPropertiesList('NOPE')), ' ', "
                                          "XqvTopicsProperties.SetTopicCustomPropertyValue('NOPE', 'k', 'v'), ' ', "
                                          "XqvTopicsProperties.RenameTopicCustomProperty('NOPE', 'k', 'j'));",
       "0 True False False 0 False False"},
      {"the project topic", "Print(XqvTopics.DeleteTopic(XqvTopics.GetProjectTopic), ' ', XqvTopics.MoveTopicUp(XqvTopics.GetProjectTopic), ' ', "
                            "XqvTopicsTags.AssociateTopicWithTag(XqvTopics.GetProjectTopic, 'html'), ' ', XqvTopics.GetTopicCount);",
       "False False False 3"},
      {"an attach mode out of range", "XqvTopics.MoveTopic(A, B, TXqvTopicsAttachMode(7));", "ERangeError: 7 is no value of TXqvTopicsAttachMode"},
      {"a help context out of range", "Print(XqvTopics.SetTopicHelpContext(A, 99999999999));", "2147483647"},
      {"empty and odd text", "XqvTopics.SetTopicCaption(B, ''); Print('[', XqvTopics.GetTopicCaption(B), '] ', XqvTopics.SetTopicHelpId(B, #0#9'%'''), ' ', "
                             "XqvTopicsProperties.SetTopicCustomPropertyValue(B, '', #0));",
       "[] Newtopic True"},
      {"a 1 MB caption", "XqvTopics.SetTopicCaption(A, StringOfChar('x', 1024 * 1024)); "
                         "Print(Length(XqvTopics.GetTopicCaption(A)), ' ', Length(XqvTopics.GetTopicHelpId(A)));",
       "1048576 32"},
  };
  for (const TCase& c : cases) {
    // The script's own try block turns an exception into printed text, class name first, so rows
    // that expect an error still count as having run. All three texts go into one arg call, which
    // fills the markers in a single pass; a percent sign inside an id or a body is not taken for a
    // marker.
    const QString script = QStringLiteral("var A := '%1'; var B := '%2';\ntry\n%3\nexcept on E: Exception do Print(E.ClassName, ': ', E.Message); end;")
                               .arg(A, B, QString::fromLatin1(c.body));
    const xqvtest::TScriptRun r = xqvtest::RunScript(*host, script);
    // EXPECT rather than ASSERT, so that one failing row neither hides the rest of the table nor
    // skips the reset at the end of the pass.
    EXPECT_TRUE(r.ran) << c.name << "\n" << r.messages.toStdString();
    EXPECT_EQ(r.out.toStdString(), c.printed) << c.name;
    // Looks at the native side, since a script could print the right text and still have left
    // content behind.
    EXPECT_EQ(XqvTopicsContent->PendingCount(), c.pending) << c.name;
    // every case starts from the same two topics
    TearDown();
    // This also runs after the last row, so the TearDown that gtest calls at the end of the test
    // finds a complete fixture.
    SetUp();
  }
}

// Content crosses as a copy both ways: the script's stream stays its own,
// and the stream a script gets is a new one each time.
TEST_F(ScriptApiHostile, ContentStreamsAreCopies) {
  // The sizes differ on purpose. The topic is given 5 bytes, then the script empties its stream
  // and makes it 14 bytes long; if the topic shared that stream, got.Size would not be 5. The
  // script frees both streams it was given, which it may do only because they are its own.
  const QString script = QStringLiteral(R"(
var m := TMemoryStream.Create;
m.Size := 5;
XqvTopics.SetTopicContent(A, m);
m.Clear;
m.Size := 14;
var got := XqvTopics.GetTopicContent(A);
var again := XqvTopics.GetTopicContent(A);
Print(got.Size, ' ', got.Position, ' ', got <> again, ' ', m.Size);
got.Free;
again.Free;
)");
  // The marker is filled in the header alone and the body is appended afterwards, so the body is
  // never searched for markers.
  const xqvtest::TScriptRun r =
      xqvtest::RunScript(*host, QStringLiteral("var A := '%1';\n").arg(A) + script);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // In order: the stored size, a position at the start and ready for reading, two calls giving two
  // different objects, and the script's own stream still at its later size.
  EXPECT_EQ(r.out.toStdString(), "5 0 True 14");
}

// AddSearchData without its third argument takes words of three characters
// or more; the script's index is the one the native calls make.
TEST_F(ScriptApiHostile, SearchDataWithItsDefault) {
  // The leading clear drops whatever the index held before. The trailing one comes after the
  // print, so the native calls below start from an empty index and can be compared with the
  // printed text.
  const QString script = QStringLiteral(R"(
XqvJsSearchEngine.ClearSearchData;
XqvJsSearchEngine.AddSearchData('An alpha be gamma, Alpha!', A);
XqvJsSearchEngine.AddSearchData('be or not', B, 2);
Print(XqvJsSearchEngine.GetJsData);
XqvJsSearchEngine.ClearSearchData;
)");
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QStringLiteral("var A := '%1'; var B := '%2';\n").arg(A, B) + script);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // Zero here shows that the script worked on the same engine object as the native code, and that
  // its last clear took effect.
  EXPECT_EQ(XqvJsSearchEngine->TopicCount(), 0);
  // The 3 is spelled out here and left out in the script, so equal data proves the default. 'An'
  // and 'be' are too short, and 'alpha' and 'Alpha' count as one word.
  XqvJsSearchEngine->AddSearchData(QStringLiteral("An alpha be gamma, Alpha!"), A, 3);
  XqvJsSearchEngine->AddSearchData(QStringLiteral("be or not"), B, 2);
  EXPECT_EQ(r.out.toStdString(), XqvJsSearchEngine->GetJsData().toStdString());
  EXPECT_EQ(XqvJsSearchEngine->WordCount(), 5);  // alpha gamma (3 or more); be or not (2 or more)
  // Equality alone would also hold if both sides gave the same useless text, so the start of the
  // data is checked too.
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("var aTl="))) << r.out.toStdString();
  // Leaves the shared index empty for whatever test runs next.
  XqvJsSearchEngine->ClearSearchData();
}

// The same for builds, their side tables and the library: objects of the
// wrong class, nil and freed lists and streams, a 10 MB stream, a picture
// the script made itself, enumerations out of range.
TEST_F(ScriptApiHostile, BuildAndLibraryArgumentsNeverCrash) {
  // pending contents are files of the session
  if (!xqv::di::GlobalContainer().IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(xqv::di::GlobalContainer());
  // This table has no column for native state; where an effect matters, the body reads it back and
  // prints it.
  struct TCase {
    const char* name;
    const char* body;  // Bd: a build, Li: a picture item
    const char* printed;
  };
  // Some rows traced: removing 'chm' finds 'CHM' whatever the letter case, and 'pdf' is added as
  // 'PDF' without an object, while 'HTML' keeps its own. The 10 MB stream is handed over with its
  // position at the end and is still stored whole, 10 * 1024 * 1024 = 10485760 bytes, and its
  // position does not move. Of the unknown ids, the output name ' x ' comes back trimmed, and the
  // build list with nil filters holds the one build added below.
  const TCase cases[] = {
      {"a string list for a memory stream",
       "var o: TObject := TStringList.Create; XqvBuildsLibraryOverrides.SetBuildLibraryOverrideContent(Bd, Li, TMemoryStream(o));",
       "EInvalidCast: Cannot cast instance of type \"TStringList\" to class \"TMemoryStream\""},
      {"a string list for a stream", "var o: TObject := TStringList.Create; XqvLibraryItems.SetItemContent(Li, TStream(o));",
       "EInvalidCast: Cannot cast instance of type \"TStringList\" to class \"TStream\""},
      {"nil condition lists",
       "var l: TStringList; Print(XqvBuildsTagsEx.ConditionAdd('html', l), ' ', XqvBuildsTagsEx.ConditionRemove('html', l)); "
       "XqvBuildsTagsEx.ConditionReset(l); XqvBuildsTagsEx.ConditionInvert(l); Print(' ', l = nil);",
       "False False True"},
      {"a freed condition list",
       "var l := TStringList.Create; l.Free; XqvBuildsTagsEx.ConditionReset(l); Print(XqvBuildsTagsEx.ConditionAdd('html', l));",
       "False"},
      {"a condition list with objects keeps them",
       "var l := TStringList.Create; var k := TStringList.Create; l.AddObject('HTML', k); l.AddObject('CHM', k); "
       "Print(XqvBuildsTagsEx.ConditionRemove('chm', l), XqvBuildsTagsEx.ConditionAdd('pdf', l), ' ', l.CommaText, ' ', "
       "l.Objects[0] <> nil, l.Objects[1] = nil);",
       "TrueTrue HTML,PDF TrueTrue"},
      {"a freed stream",
       "var m := TMemoryStream.Create; m.Size := 4; m.Free; Print(XqvLibraryItems.SetItemContent(Li, m), ' '); "
       "XqvBuildsLibraryOverrides.SetBuildLibraryOverrideContent(Bd, Li, m); "
       "Print(XqvBuildsLibraryOverrides.GetBuildLibraryOverrideContent(Bd, Li).Size);",
       "True 0"},  // nil reaches the library: empty content
      {"a 10 MB stream",
       "var m := TMemoryStream.Create; m.Size := 10 * 1024 * 1024; m.Position := m.Size; "
       "Print(XqvLibraryItems.SetItemContent(Li, m), ' ', XqvLibraryItems.GetItemContent(Li).Size, ' '); "
       "XqvBuildsLibraryOverrides.SetBuildLibraryOverrideSource(Bd, Li, m); "
       "Print(XqvBuildsLibraryOverrides.GetBuildLibraryOverrideSource(Bd, Li).Size, ' ', m.Position = m.Size);",
       "True 10485760 10485760 True"},
      {"a picture the script made", "Print(XqvLibraryItemsEx.SetItemContentGraphic(Li, TGraphic.Create));",
       "Exception: Abstract error"},
      {"no picture", "Print(XqvLibraryItemsEx.SetItemContentGraphic(Li, nil), ' ', XqvLibraryItemsEx.GetItemContentGraphic('NOPE') = nil);",
       "False False"},  // an unknown id gives the placeholder picture
      {"an attach mode out of range", "XqvLibraryItems.MoveItem(Li, Li, TXqvLibraryItemAttachMode(9));",
       "ERangeError: 9 is no value of TXqvLibraryItemAttachMode"},
      {"a keyword attach mode out of range", "XqvKeywords.MoveKeyword('a', 'b', TXqvKeywordsAttachMode(-1));",
       "ERangeError: -1 is no value of TXqvKeywordsAttachMode"},
      {"a control type out of range", "XqvUI.GetControl(TUIControlType(19));", "ERangeError: 19 is no value of TUIControlType"},
      {"unknown ids", "Print('[', XqvBuildsActions.CreateBuildAction('NOPE'), '] ', XqvBuildsActions.DeleteBuildAction('NOPE'), ' ', "
                      "XqvBuildsLibraryOverrides.GetBuildLibraryOverrideContent('NOPE', Li) = nil, ' ', "
                      "Length(XqvBuildsEx.GetBuildListFilteredByName(nil, nil)), ' [', XqvBuildsEx.GetValidBuildOutput('NOPE', ' x '), '] ', "
                      "XqvLibraryItems.DeleteItem('NOPE'), ' ', XqvKeywords.DeleteKeyword('NOPE'), ' ', XqvStatus.DeleteStatus('NOPE'));",
       "[] False True 1 [x] False False False"},
      {"a 1 MB style and tag name", "var s := StringOfChar('x', 1024 * 1024); XqvBuildsStyles.SetBuildStyleContent(Bd, s, s); "
                                    "Print(XqvBuildsTags.AssociateBuildWithTag(Bd, s), ' ', Length(XqvBuildsStyles.GetBuildStyleList(Bd)));",
       "False 1"},
  };
  for (const TCase& c : cases) {
    // The rows are added inside the loop because the reset at its end starts the fixture over.
    // Their ids are the literals used in the script header below.
    Add("builds", {{"idbuilds", QStringLiteral("BUILD1")}, {"name", QStringLiteral("Web")}, {"kind", QStringLiteral("html")}});
    Add("libraryitems", {{"idlibraryitems", QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF")}, {"caption", QStringLiteral("Library")},
                         {"kind", -1}, {"source", 1}});
    // The item names the row above as its parent, so the two ids must be kept the same.
    Add("libraryitems", {{"idlibraryitems", QStringLiteral("ITEM1")}, {"caption", QStringLiteral("Logo")}, {"kind", 1}, {"source", 1},
                         {"idparent", QStringLiteral("0DD8935649914C1C90BDAF93AE2E51BF")}});
    const QString script = QStringLiteral("var Bd := 'BUILD1'; var Li := 'ITEM1';\ntry\n%1\nexcept on E: Exception do Print(E.ClassName, ': ', E.Message); end;")
                               .arg(QString::fromLatin1(c.body));
    // The host is read from the member in every pass, as SetUp replaces it; a reference kept from
    // before the loop would dangle.
    const xqvtest::TScriptRun r = xqvtest::RunScript(*host, script);
    EXPECT_TRUE(r.ran) << c.name << "\n" << r.messages.toStdString();
    EXPECT_EQ(r.out.toStdString(), c.printed) << c.name;
    TearDown();
    SetUp();
  }
}
