// The AI tool functions over the program's own container and a new project
// on the real server library: the registry's payload and dispatch, every
// tool group as a table of calls with their JSON results and the project
// state they leave, and the model's bad arguments, which must be answered
// with an error and change nothing.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "../../../support/XqvProgramFixture.h"
#include "../../api/XqvContentFixture.h"
#include "Xqv.Cli.Services.Components.ChatAI.Functions.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.EventProc.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsTags.h"

using namespace xqvtest;

namespace {

// The 20 tool names the registry must offer. PayloadListsEveryToolWithAStrictClosedSchema compares
// them as a set, so their order here is free, while the closed-project and malformed-argument
// tests loop over them to reach each tool. A tool that is added or renamed needs its entry here
// and its new count in the payload test.
const QStringList kToolNames{
    "get_project_info",
    "create_topic",
    "move_topic_tree",
    "get_topic_info",
    "get_current_topic_info",
    "get_current_selected_topic_ids",
    "manage_topic_header_footer",
    "manage_topic_system_properties",
    "get_topic_list",
    "create_keyword",
    "move_keyword_tree",
    "get_keyword_list",
    "manage_tags",
    "manage_topic_tag_associations",
    "manage_status",
    "assign_status_to_topic",
    "associate_topic_with_keyword",
    "dissociate_topic_from_keyword",
    "get_keywords_associated_with_topic_id",
    "get_topics_associated_with_keyword_id",
};

// Parses both the tools' answers and the expected JSON written in the tests, so line breaks and
// spaces in a raw string don't matter to a comparison. The checks are EXPECT because a fatal gtest
// assertion can't be used in a function that returns a value. Text that is not a JSON object is
// recorded as a failure and an empty object comes back.
QJsonObject Parse(const QString& aText) {
  QJsonParseError e{};
  const QJsonDocument d = QJsonDocument::fromJson(aText.toUtf8(), &e);
  EXPECT_EQ(e.error, QJsonParseError::NoError) << aText.toStdString();
  EXPECT_TRUE(d.isObject()) << aText.toStdString();
  return d.object();
}

// Every member of aExpected is in aActual with the same value.
::testing::AssertionResult Has(const QJsonObject& anActual, const QString& anExpected) {
  // The check goes one way: extra members of the answer are ignored, so a test can name just the
  // members it cares about. Members that are objects or arrays are still compared whole. An absent
  // member reads as undefined, which differs from null, so expecting null doesn't match a member
  // that isn't there.
  const QJsonObject expected = Parse(anExpected);
  for (auto it = expected.begin(); it != expected.end(); ++it)
    if (anActual.value(it.key()) != it.value())
      return ::testing::AssertionFailure()
             << "member " << it.key().toStdString() << " of "
             << QJsonDocument(anActual).toJson(QJsonDocument::Compact).toStdString() << " is not "
             << QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact).toStdString();
  return ::testing::AssertionSuccess();
}

// Fixture for the tools with a new, open project. Tests prepare data directly through the content
// API (NewTopic, NewKeyword, XqvStatus and so on), call the tools by name through Run or Error,
// and then look at both the JSON answer and the content API, so a tool that merely claims success
// is caught.
class AiTools : public TProgramFixture {
 protected:
  // As the program's run does: the editor API, for the Markdown of topics.
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
  }
  void SetUp() override {
    // The base fixture comes first, then the project, and only then the two root ids, since they
    // belong to the project just made. If no project could be made, the fatal assertion returns
    // here with Fns still empty and gtest skips the test body; TearDown still runs and resetting
    // the empty pointer does nothing.
    TProgramFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Fns = xqv::di::GlobalContainer().Resolve<IXqvCliServiceGenAIFunctions>();
    PT = XqvTopics->GetProjectTopic();
    PK = XqvKeywords->GetProjectKeyword();
  }
  void TearDown() override {
    // The test's own reference to the service is dropped before the base fixture takes its
    // surroundings down, so it isn't held beyond them.
    Fns.reset();
    TProgramFixture::TearDown();
  }
  // The tool's result, which must be plain ASCII JSON.
  QJsonObject Run(const QString& aName, const QString& anArguments) {
    const QString text = Fns->Execute(aName, anArguments);
    for (const QChar c : text) EXPECT_LT(c.unicode(), 128) << text.toStdString();
    return Parse(text);
  }
  QString Error(const QString& aName, const QString& anArguments) {
    // Gives an empty string when the answer has no "error" member. Comparing with a non-empty
    // message therefore also fails when the tool went ahead and succeeded.
    return Run(aName, anArguments).value(QStringLiteral("error")).toString();
  }
  QString NewTopic(const QString& aCaption, const QString& aParent = QString()) {
    // Built without the tools, so that a fault in create_topic can't spoil the setup of the other
    // tests. Without a parent the topic stays where CreateTopic puts it, which
    // ProjectInfoAndTopicList shows to be directly under the project topic; with one it becomes
    // the last child of that parent.
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    if (!aParent.isEmpty()) XqvTopics->MoveTopic(id, aParent, xtamAddChild);
    return id;
  }
  QString NewKeyword(const QString& aCaption) {
    // The keyword counterpart of NewTopic, without a parent: the new keyword stays at the top
    // level, under the project keyword, as the first get_keyword_list check shows.
    const QString id = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(id, aCaption);
    return id;
  }
  // A fingerprint of what the tools can change, to show that a refused call
  // changed nothing.
  QString State() {
    // One line for each topic, keyword and status, then the tags, joined by line breaks. The lines
    // follow the order in which the content API lists the items, so a changed order shows up as
    // well as a changed value. Tests take the string after their setup and again after the refused
    // calls; once a test has changed the project on purpose, it must take a new one before it
    // compares again.
    QStringList s;
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true))
      s << t.Id + t.Caption + t.ParentId + QString::number(t.Order) + QString::number(t.Visibility) +
               XqvTopics->GetTopicDescription(t.Id) + QString::number(XqvTopics->GetTopicIconIndex(t.Id)) +
               QString::number(XqvTopics->GetTopicHeaderKind(t.Id)) + XqvTopics->GetTopicHeaderText(t.Id) +
               QString::number(XqvTopics->GetTopicFooterKind(t.Id)) + XqvTopics->GetTopicStatusId(t.Id) +
               XqvTopicsMeta->GetItemMetaListValue(t.Id, QStringLiteral("Aliases")).join(u'|') +
               XqvTopicsTags->GetTagsAssociatedWithTopic(t.Id).join(u',') +
               XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(t.Id).join(u',');
    for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(true)) s << k.Id + k.Caption + k.ParentId;
    for (const TXqvStatusInfo& st : XqvStatus->GetStatusList())
      s << st.Id + st.Caption + QString::number(st.Color) + QString::number(st.Order);
    s << XqvTags->GetTagListAll();
    return s.join(u'\n');
  }
  // Shared with the container that resolves it: set in SetUp, released in TearDown.
  std::shared_ptr<IXqvCliServiceGenAIFunctions> Fns;
  // Ids of the project topic and the project keyword, the roots under which items without a given
  // parent end up. They are read once, after the project is made, and belong to that project only.
  QString PT, PK;
};

// ------------------------------------------------------------ registry

TEST_F(AiTools, PayloadListsEveryToolWithAStrictClosedSchema) {
  const QJsonArray payload = QJsonDocument::fromJson(Fns->GetPayload()).array();
  // Fatal, because the checks below say little about a payload of the wrong size. Together with
  // the comparison of the name set at the end of the loop it also rules out duplicates: 20
  // definitions that yield 20 distinct names can't contain one name twice.
  ASSERT_EQ(payload.size(), 20);
  QSet<QString> names;
  for (const QJsonValue& v : payload) {
    const QJsonObject def = v.toObject();
    EXPECT_EQ(def.value(QStringLiteral("type")).toString(), QStringLiteral("function"));
    const QJsonObject fn = def.value(QStringLiteral("function")).toObject();
    const QString name = fn.value(QStringLiteral("name")).toString();
    // Adds the tool's name to any failure reported in this pass, which the messages of the plain
    // checks below would not tell.
    SCOPED_TRACE(name.toStdString());
    names.insert(name);
    EXPECT_TRUE(fn.value(QStringLiteral("strict")).toBool());
    const QString description = fn.value(QStringLiteral("description")).toString();
    EXPECT_FALSE(description.isEmpty());
    EXPECT_FALSE(description.contains(u'"') || description.contains(u'\\'));
    ASSERT_TRUE(fn.value(QStringLiteral("parameters")).isObject());
    // Every object of the schema, nested ones too, lists all its properties
    // as required and allows no others.
    std::function<void(const QJsonObject&)> check = [&](const QJsonObject& aSchema) {
      const QJsonObject props = aSchema.value(QStringLiteral("properties")).toObject();
      QStringList required;
      for (const QJsonValue& r : aSchema.value(QStringLiteral("required")).toArray()) required << r.toString();
      QStringList keys = props.keys();
      keys.sort();
      // Both lists are sorted, as the order of "required" carries no meaning. They stay lists
      // instead of sets, so a name written twice in "required" makes them differ: kind, kind, text
      // is not kind, text.
      required.sort();
      EXPECT_EQ(required, keys);
      // Compared with a JSON false instead of being converted with toBool, since a schema without
      // the member would also convert to false and slip through.
      EXPECT_EQ(aSchema.value(QStringLiteral("additionalProperties")), QJsonValue(false));
      // Goes down only into properties that have properties of their own, as an object such as a
      // header with its kind and text does. A property without that member ends the descent.
      for (const QJsonValue& p : props)
        if (p.toObject().contains(QStringLiteral("properties"))) check(p.toObject());
    };
    const QJsonObject schema = fn.value(QStringLiteral("parameters")).toObject();
    EXPECT_EQ(schema.value(QStringLiteral("type")).toString(), QStringLiteral("object"));
    check(schema);
  }
  EXPECT_EQ(names, QSet<QString>(kToolNames.begin(), kToolNames.end()));
  // Each definition goes out with its members in the request format's order
  // and each schema as its tool writes it (an ordered JSON value compares
  // equal only with its members in the same order).
  using TJson = nlohmann::ordered_json;
  // The payload is parsed a second time because QJsonObject keeps its members sorted by key, so
  // the order in which they were sent can't be seen through it.
  const TJson sent = TJson::parse(Fns->GetPayload().toStdString());
  // The registry holds factories. Each one makes a fresh tool, owned here for one pass, whose name
  // finds its definition in the payload and whose own schema text is then compared with what was
  // sent.
  for (const TXqvGenAiFn_BaseClass& make : XqvGenAiFunctionClasses()) {
    const std::unique_ptr<TXqvGenAiFn_Base> tool = make();
    const auto def = std::find_if(sent.begin(), sent.end(), [&](const TJson& d) {
      return d["function"]["name"] == tool->GetName().toStdString();
    });
    // Must be fatal: the lines below dereference the iterator, which is not allowed at the end of
    // the array.
    ASSERT_NE(def, sent.end()) << tool->GetName().toStdString();
    std::vector<std::string> keys;
    for (const auto& [key, value] : (*def)["function"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "parameters", "strict"}));
    // An ordered comparison, so a schema whose members were sorted on the way into the payload
    // would fail here even though its content is the same.
    EXPECT_EQ((*def)["function"]["parameters"], TJson::parse(tool->GetParameters().toStdString()))
        << tool->GetName().toStdString();
  }
}

TEST_F(AiTools, DispatchIgnoresAsciiCaseAndAnswersUnknownNames) {
  // One topic makes the expected count 1, so the answers show that the real tool ran and looked at
  // this project. The first call passes empty argument text, which is taken like an empty object.
  NewTopic(QStringLiteral("One"));
  EXPECT_TRUE(Has(Run(QStringLiteral("GET_TOPIC_LIST"), QString()), R"({"count":1})"));
  EXPECT_TRUE(Has(Run(QStringLiteral("Get_Topic_List"), QStringLiteral("{}")), R"({"count":1})"));
  const QString before = State();
  for (const QString& name : {QStringLiteral("no_such_tool"), QStringLiteral("get_topic_lis\u0130t"), QString()})
    EXPECT_EQ(Run(name, QStringLiteral("{}")),
              Parse(QStringLiteral(R"({"error":"Function \"%1\" doesn't exist"})").arg(name)));
  EXPECT_EQ(State(), before);
}

TEST_F(AiTools, ClosedProjectIsReportedByEveryTool) {
  XqvProjects->CloseProject();
  ASSERT_FALSE(TXqvProjects::GetProjectIsOpen());
  // The tools use two wordings for a closed project, and both are pinned to the letter. The five
  // list tools and the five in closedB answer with b, the other ten with a.
  const QString a = QStringLiteral("Project isn't opened yet. Open a new project or create a new one first");
  const QString b = QStringLiteral("Project is not opened yet. Open a project or create a new one first");
  // Tools whose answer is a list, with the name of its array member. They add that array, empty,
  // to the error, so a reader of the answer finds the list member in either case.
  const QHash<QString, QString> lists{{"get_topic_list", "topics"},
                                      {"get_current_selected_topic_ids", "topic_ids"},
                                      {"get_keyword_list", "keywords"},
                                      {"get_keywords_associated_with_topic_id", "keywords"},
                                      {"get_topics_associated_with_keyword_id", "topics"}};
  const QSet<QString> closedB{"manage_topic_header_footer", "manage_topic_system_properties", "manage_tags",
                              "manage_topic_tag_associations", "manage_status"};
  for (const QString& name : kToolNames) {
    SCOPED_TRACE(name.toStdString());
    QJsonObject expected{{"error", lists.contains(name) || closedB.contains(name) ? b : a}};
    if (lists.contains(name)) expected.insert(lists.value(name), QJsonArray());
    // The same arguments go to each tool and fit few of them.
    // get_keywords_associated_with_topic_id gets no topic_id, for example, yet must report the
    // closed project and not the missing id, so the project check has to come first. The whole
    // object is compared, which rules out additional members.
    EXPECT_EQ(Run(name, QStringLiteral(R"({"caption":"x","action":"list"})")), expected);
  }
}

// Arguments that are no JSON object, or members of the wrong JSON type, are
// refused by every tool before it acts.
TEST_F(AiTools, MalformedArgumentsAreRefusedAndChangeNothing) {
  // A real topic, so that the calls below fail because of the one member with the wrong type and
  // not because of an unknown id.
  const QString topic = NewTopic(QStringLiteral("T"));
  const QString before = State();
  for (const QString& name : kToolNames) {
    SCOPED_TRACE(name.toStdString());
    // An array, a string, a cut-off object, a number and null. Apart from the third they are valid
    // JSON, so it is not enough for a tool that the text parses: it must be an object. Empty text
    // is a different case and is accepted, as the dispatch test shows.
    for (const char* text : {"[1,2]", "\"text\"", "{\"caption\":", "42", "null"})
      EXPECT_EQ(Error(name, QString::fromLatin1(text)), QStringLiteral("Invalid JSON arguments")) << text;
  }
  // Each row has one member of the wrong type, and the message must name it, with its path if it
  // is nested, as in header.text. Several rows put a valid value next to the bad one, such as
  // icon_index 3 beside help_context 1.5: the types must be checked before anything is stored.
  // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold, and is
  // refused like a fraction instead of being cut down to 0.
  const struct {
    const char* Name;
    QString Args;
    const char* Error;
  } cases[] = {
      {"create_topic", R"({"caption":["x"]})", "Invalid caption. Expected a string or null"},
      {"create_topic", R"({"caption":"x","parent_topic_id":{"a":1}})",
       "Invalid parent_topic_id. Expected a string or null"},
      {"create_keyword", R"({"caption":"k","associated_topic_ids":["a",1]})",
       "Invalid associated_topic_ids. Expected an array of strings or null"},
      {"create_keyword", R"({"caption":"k","associated_topic_ids":"a"})",
       "Invalid associated_topic_ids. Expected an array of strings or null"},
      {"get_topic_info", R"({"topic_id":[]})", "Invalid topic_id. Expected a string or null"},
      {"manage_topic_system_properties",
       QStringLiteral(R"({"action":"set","topic_id":"%1","description":"d","icon_index":"seven"})").arg(topic),
       "Invalid icon_index. Expected an integer or null"},
      {"manage_topic_system_properties",
       QStringLiteral(R"({"action":"set","topic_id":"%1","icon_index":3,"help_context":1.5})").arg(topic),
       "Invalid help_context. Expected an integer or null"},
      {"manage_topic_system_properties",
       QStringLiteral(R"({"action":"set","topic_id":"%1","icon_index":3,"help_context":4294967296})").arg(topic),
       "Invalid help_context. Expected an integer or null"},
      {"manage_topic_system_properties",
       QStringLiteral(R"({"action":"set","topic_id":"%1","icon_index":3,"page_break_before":"yes"})").arg(topic),
       "Invalid page_break_before. Expected true, false or null"},
      {"manage_topic_system_properties",
       QStringLiteral(R"({"action":"set","topic_id":"%1","description":"d","aliases":["a",2]})").arg(topic),
       "Invalid aliases. Expected an array of strings or null"},
      {"manage_topic_header_footer",
       QStringLiteral(R"({"action":"set","topic_id":"%1","header":"hidden"})").arg(topic),
       "Invalid header. Expected an object or null"},
      {"manage_topic_header_footer",
       QStringLiteral(R"({"action":"set","topic_id":"%1","header":{"kind":"hidden","text":["t"]}})").arg(topic),
       "Invalid header.text. Expected a string or null"},
      {"manage_status", R"({"action":{"list":1}})", "Invalid action. Expected a string or null"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Error(QString::fromLatin1(c.Name), c.Args), QString::fromLatin1(c.Error)) << c.Name;
  // Covers both loops: neither the malformed texts nor the mistyped members may have left a trace,
  // such as the icon index 3 or the description "d" of the rows above.
  EXPECT_EQ(State(), before);
}

TEST_F(AiTools, ResultsEscapeEveryNonAsciiCharacter) {
  // One character from the Latin-1 range, one further up in the basic plane and one beyond it,
  // which UTF-16 stores as two units, plus quotes, which JSON must escape in its own way.
  const QString caption = QStringLiteral("Caf\u00e9 \u2615 \U0001F600 \"q\"");
  // Calls the service directly instead of through Run, because the raw text is needed to see the
  // escapes.
  const QString text = Fns->Execute(QStringLiteral("create_topic"),
                                    QString::fromUtf8(QJsonDocument(QJsonObject{{"caption", caption}}).toJson()));
  // U+1F600 must come out as the surrogate pair d83d, de00, since a JSON escape holds just four
  // hex digits. The searched part stops before the quotes; the parsed comparison below covers
  // those.
  EXPECT_TRUE(text.contains(QStringLiteral("Caf\\u00e9 \\u2615 \\ud83d\\ude00"))) << text.toStdString();
  EXPECT_EQ(Parse(text).value(QStringLiteral("caption")).toString(), caption);
}

// ------------------------------------------------------------ project, topics

TEST_F(AiTools, ProjectInfoAndTopicList) {
  // The project topic exists already, but the list leaves it out, so a new project counts 0.
  EXPECT_TRUE(Has(Run(QStringLiteral("get_topic_list"), QStringLiteral("{}")), R"({"count":0,"topics":[]})"));
  XqvProjects->SetProjectAuthor(QStringLiteral("Ann"));
  XqvProjects->SetProjectCopyright(QStringLiteral("(c) Ann"));
  const QString a = NewTopic(QStringLiteral("A"));
  const QString b = NewTopic(QStringLiteral("B"), a);
  // The stored numbers reach the model as words: visibility 1 as "Hidden in the table of contents"
  // and kind 2 as "Link to a URL". Topic A keeps the defaults and shows the words for those.
  XqvTopics->SetTopicVisibility(b, 1);
  XqvTopics->SetTopicKind(b, 2);
  const QJsonObject info = Run(QStringLiteral("get_project_info"), QStringLiteral("{}"));
  // topic_count is 3 although two topics were made, one more than the count of get_topic_list
  // below, which leaves out the project topic. The project has no file yet, so "path" holds a
  // sentence instead of a path.
  EXPECT_TRUE(Has(info, QStringLiteral(R"({"id":"%1","author":"Ann","copyright":"(c) Ann","topic_count":3,
      "path":"Unknown: Project hasn't been saved yet","title":"%2"})")
                            .arg(XqvProjects->GetProjectId(), XqvProjects->GetProjectTitle())));
  // Only the type is checked: the charset must go out as a number, whatever its value is in this
  // project.
  EXPECT_TRUE(info.value(QStringLiteral("charset")).isDouble());
  const QJsonObject list = Run(QStringLiteral("get_topic_list"), QStringLiteral("{}"));
  ASSERT_EQ(list.value(QStringLiteral("count")).toInt(), 2);
  const QJsonArray topics = list.value(QStringLiteral("topics")).toArray();
  EXPECT_TRUE(Has(topics.at(0).toObject(),
                  QStringLiteral(R"({"id":"%1","caption":"A","kind":"Normal topic","visibility":"Visible",
                      "parent_topic_id":"%2"})")
                      .arg(a, PT)));
  EXPECT_TRUE(Has(topics.at(1).toObject(),
                  QStringLiteral(R"({"id":"%1","caption":"B","kind":"Link to a URL",
                      "visibility":"Hidden in the table of contents","parent_topic_id":"%2"})")
                      .arg(b, a)));
}

TEST_F(AiTools, CreateTopicStoresMarkdownAndReadsItBack) {
  const QString parent = NewTopic(QStringLiteral("Parent"));
  // The \n sequences stand in a raw string, so they reach the tool as JSON escapes and become line
  // breaks there. The real line break after the parent id is mere space between two members.
  const QJsonObject made = Run(QStringLiteral("create_topic"),
                               QStringLiteral(R"({"caption":"Install","parent_topic_id":"%1",
      "content_as_markdown":"# Setup\n\nRun **make** first.\n\n- one\n- two\n"})")
                                   .arg(parent));
  ASSERT_TRUE(Has(made, QStringLiteral(R"({"success":true,"caption":"Install","parent_topic_id":"%1",
      "kind":"Normal topic"})")
                            .arg(parent)));
  // The id is known only from the answer. It is used below to read the topic back through the
  // content API and through get_topic_info.
  const QString id = made.value(QStringLiteral("topic_id")).toString();
  EXPECT_EQ(made.value(QStringLiteral("topic_url")).toString(), QStringLiteral("xqv-topic://") + id);
  EXPECT_EQ(XqvTopics->GetTopicParent(id), parent);

  const QJsonObject info = Run(QStringLiteral("get_topic_info"), QStringLiteral(R"({"topic_id":"%1"})").arg(id));
  EXPECT_TRUE(Has(info, QStringLiteral(R"({"id":"%1","caption":"Install","parent_topic_id":"%2"})").arg(id, parent)));
  // The Markdown is turned into a topic document and back again, so the checks look for the
  // heading's text, the bold mark and a list item and don't fix the exact layout of what returns.
  const QString md = info.value(QStringLiteral("content_as_markdown")).toString();
  EXPECT_TRUE(md.contains(QStringLiteral("Setup"))) << md.toStdString();
  EXPECT_TRUE(md.contains(QStringLiteral("**make**"))) << md.toStdString();
  EXPECT_TRUE(md.contains(QStringLiteral("two"))) << md.toStdString();
  EXPECT_FALSE(info.contains(QStringLiteral("links_to_url")));

  // Null content and parent, and an empty caption: a last child of the
  // project topic with an empty document and an empty caption.
  const QJsonObject bare = Run(QStringLiteral("create_topic"),
                               QStringLiteral(R"({"caption":"","content_as_markdown":null,"parent_topic_id":null})"));
  ASSERT_TRUE(Has(bare, QStringLiteral(R"({"success":true,"caption":"","parent_topic_id":"%1"})").arg(PT)));
  const QString bareId = bare.value(QStringLiteral("topic_id")).toString();
  EXPECT_EQ(XqvTopics->GetTopicList(false).back().Id, bareId);
  EXPECT_TRUE(Has(Run(QStringLiteral("get_topic_info"), QStringLiteral(R"({"topic_id":"%1"})").arg(bareId)),
                  R"({"content_as_markdown":"","caption":""})"));
  // The project topic's id in other letter case is the project topic.
  EXPECT_TRUE(Has(Run(QStringLiteral("create_topic"),
                      QStringLiteral(R"({"caption":"c","parent_topic_id":"%1"})").arg(PT.toLower())),
                  QStringLiteral(R"({"parent_topic_id":"%1"})").arg(PT)));
  // Defaults when nothing is given.
  EXPECT_TRUE(Has(Run(QStringLiteral("create_topic"), QStringLiteral("{}")), R"({"caption":"New topic"})"));

  // An unknown parent is refused before a topic is made.
  const QString before = State();
  EXPECT_EQ(Error(QStringLiteral("create_topic"), R"({"caption":"x","parent_topic_id":"NOPE"})"),
            QStringLiteral("Parent topic with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(State(), before);
}

TEST_F(AiTools, TopicInfoOfLinksAndTheCurrentAndSelectedTopics) {
  // Two topics that link elsewhere. Their kinds 2 and 3 decide which member carries the target,
  // links_to_url or links_to_file, and the Markdown is then empty.
  const QString url = NewTopic(QStringLiteral("Web"));
  XqvTopics->SetTopicKind(url, 2);
  XqvTopics->SetTopicUrlLink(url, QStringLiteral("https://example.org/"));
  const QString file = NewTopic(QStringLiteral("File"));
  XqvTopics->SetTopicKind(file, 3);
  XqvTopics->SetTopicUrlFile(file, QStringLiteral("doc.pdf"));
  EXPECT_TRUE(Has(Run(QStringLiteral("get_topic_info"), QStringLiteral(R"({"topic_id":"%1"})").arg(url)),
                  R"({"content_as_markdown":"","links_to_url":"https://example.org/","kind":"Link to a URL"})"));
  EXPECT_TRUE(Has(Run(QStringLiteral("get_topic_info"), QStringLiteral(R"({"topic_id":"%1"})").arg(file)),
                  R"({"content_as_markdown":"","links_to_file":"doc.pdf","kind":"Link to a file"})"));
  // An unknown id, an empty one, null and no member at all. The last three count as the empty id,
  // so the message then shows nothing between its quotes.
  for (const char* args : {R"({"topic_id":"NOPE"})", R"({"topic_id":""})", R"({"topic_id":null})", "{}"})
    EXPECT_EQ(Error(QStringLiteral("get_topic_info"), QString::fromLatin1(args)),
              QStringLiteral("Topic with id \"%1\" couldn't be found in this project")
                  .arg(QString::fromLatin1(args).contains(QLatin1String("NOPE")) ? QStringLiteral("NOPE") : QString()));

  // The current topic is the main window's: the cursor of the UI topics
  // table; no topics tree, no selection.
  TXqvMemDataTable* ui = Data->DoGetTable_UI(QStringLiteral("topics"));
  // Moves the table's cursor to the Web topic, which makes it the current one for the tool. Fatal,
  // since the checks below would otherwise concern whichever record the cursor happened to be on.
  ASSERT_TRUE(ui->Locate(QStringLiteral("idtopics"), {url}));
  const QJsonObject current = Run(QStringLiteral("get_current_topic_info"), QStringLiteral("{}"));
  EXPECT_TRUE(Has(current, QStringLiteral(R"({"id":"%1","caption":"Web","links_to_url":"https://example.org/"})").arg(url)));
  // The answer for the current topic is not the same as that of get_topic_info, which does include
  // the parent.
  EXPECT_FALSE(current.contains(QStringLiteral("parent_topic_id")));
  // Nothing has answered the request for the tree control at this point, and the tool takes that
  // as an empty selection, not as an error.
  EXPECT_EQ(Run(QStringLiteral("get_current_selected_topic_ids"), QStringLiteral("{}")),
            Parse(R"({"count":0,"topic_ids":[]})"));

  // The table-of-contents tree, whose first column holds the topic ids,
  // with two of its three rows selected.
  QStandardItemModel model;
  for (const QString& id : {url, file, PT}) model.appendRow(new QStandardItem(id));
  QTreeView tree;
  tree.setModel(&model);
  tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int row : {0, 1})
    tree.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Stands in for the main window: the tool asks for a control by its type through the event, and
  // the handler hands over the tree for uiTreeToc alone. The handler refers to the tree, so the
  // subscription is declared after it and goes away before it.
  TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded> answer(
      Events->OnUIControlNeeded(), [&tree](TUIControlType aType, TXqvUiObject& anAnswer) {
        if (aType == uiTreeToc) anAnswer.ObjectInstance = &tree;
      });
  EXPECT_EQ(Run(QStringLiteral("get_current_selected_topic_ids"), QStringLiteral("{}")),
            Parse(QStringLiteral(R"({"count":2,"topic_ids":["%1","%2"]})").arg(url, file)));
}

TEST_F(AiTools, MoveTopicTreeChecksInOrderAndMoves) {
  const QString a = NewTopic(QStringLiteral("A"));
  const QString b = NewTopic(QStringLiteral("B"));
  const QString c = NewTopic(QStringLiteral("C"), a);
  // Fills in all three members. An empty string stands for an id the model left blank, which the
  // tool must report as missing.
  const auto args = [](const QString& anId, const QString& aRef, const QString& aMode) {
    return QStringLiteral(R"({"topic_id":"%1","reference_topic_id":"%2","attach_mode":"%3"})").arg(anId, aRef, aMode);
  };
  const QString before = State();
  // The rows pin the order of the checks by carrying more than one mistake. The project topic with
  // reference "NOPE" and mode "bogus" must be answered with the root message, so that check
  // precedes the other two. Ids are compared without regard to letter case, as the rows with
  // PT.toLower() and a.toLower() show. In the last row the arguments are valid, but C is a child
  // of A, and a topic can't go below its own descendant.
  const struct {
    QString Args;
    QString Error;
  } refused[] = {
      {args("", b, "xtamAdd"), "Missing topic_id"},
      {args(a, "", "xtamAdd"), "Missing reference_topic_id"},
      {args(PT.toLower(), "NOPE", "bogus"), "The project root topic cannot be moved"},
      {args(a, a.toLower(), "xtamAdd"), "A topic cannot be moved relative to itself"},
      {args(a, b, "xtamInsert"),
       "Invalid attach_mode \"xtamInsert\". Expected one of: xtamAdd, xtamAddFirst, xtamAddChild, xtamAddChildFirst, "
       "xtamInsertBefore"},
      {args("NOPE", b, "xtamAdd"), "Topic with id \"NOPE\" couldn't be found in this project"},
      {args(a, "NOPE", "xtamAdd"), "Reference topic with id \"NOPE\" couldn't be found in this project"},
      {args(a, c, "xtamAddChild"),
       QStringLiteral("Topic \"%1\" couldn't be moved using attach_mode \"xtamAddChild\" relative to topic \"%2\"")
           .arg(a, c)},
  };
  for (const auto& r : refused)
    EXPECT_EQ(Error(QStringLiteral("move_topic_tree"), r.Args), r.Error) << r.Args.toStdString();
  EXPECT_EQ(State(), before);

  // A and its child C go under B, as its first child; the mode word in
  // capitals is accepted and answered as sent.
  EXPECT_EQ(Run(QStringLiteral("move_topic_tree"), args(a, b, "XTAMADDCHILDFIRST")),
            Parse(QStringLiteral(R"({"success":true,"topic_id":"%1","caption":"A","reference_topic_id":"%2",
                "attach_mode":"XTAMADDCHILDFIRST","parent_topic_id":"%2","order":%3})")
                      .arg(a, b)
                      .arg(XqvTopics->GetTopicOrder(a))));
  // The children travel along: C still hangs under A, which itself now hangs under B.
  EXPECT_EQ(XqvTopics->GetTopicParent(c), a);
  // Before B means next to it, so A leaves B's children and is again directly under the project
  // topic. With B the only topic that was ahead of it, A must then open the list.
  EXPECT_TRUE(Has(Run(QStringLiteral("move_topic_tree"), args(a, b, "xtamInsertBefore")),
                  QStringLiteral(R"({"parent_topic_id":"%1"})").arg(PT)));
  EXPECT_EQ(XqvTopics->GetTopicList(false).front().Id, a);
}

// ------------------------------------------------------------ keywords

TEST_F(AiTools, KeywordsAreCreatedMovedAndAssociated) {
  const QString t1 = NewTopic(QStringLiteral("T1"));
  const QString t2 = NewTopic(QStringLiteral("T2"));
  const QString root = NewKeyword(QStringLiteral("Root"));
  // The keywords array is compared whole, so the members of its entry and their number are fixed
  // here, not just the count.
  EXPECT_TRUE(Has(Run(QStringLiteral("get_keyword_list"), QStringLiteral("{}")),
                  QStringLiteral(R"({"count":1,"keywords":[{"id":"%1","caption":"Root","parent_keyword_id":"%2"}]})")
                      .arg(root, PK)));

  const QJsonObject made = Run(QStringLiteral("create_keyword"),
                               QStringLiteral(R"({"caption":"Child","parent_keyword_id":"%1",
      "associated_topic_ids":["%2","%3"]})")
                                   .arg(root, t1, t2));
  ASSERT_TRUE(Has(made, QStringLiteral(R"({"success":true,"caption":"Child","parent_keyword_id":"%1"})").arg(root)));
  const QString child = made.value(QStringLiteral("keyword_id")).toString();
  // The order in which associated topics come back is not part of the test, so both lists are
  // sorted before they are compared.
  QStringList topics = XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(child);
  topics.sort();
  QStringList expected{t1, t2};
  expected.sort();
  EXPECT_EQ(topics, expected);
  // A sibling of the same caption is made unique.
  const QJsonObject twin = Run(QStringLiteral("create_keyword"),
                               QStringLiteral(R"({"caption":"Child","parent_keyword_id":"%1"})").arg(root));
  EXPECT_NE(twin.value(QStringLiteral("caption")).toString(), QStringLiteral("Child"));
  EXPECT_TRUE(Has(Run(QStringLiteral("create_keyword"), QStringLiteral("{}")),
                  QStringLiteral(R"({"caption":"New keyword","parent_keyword_id":"%1"})").arg(PK)));

  // Refused before anything is made.
  QString before = State();
  EXPECT_EQ(Error(QStringLiteral("create_keyword"), R"({"caption":"x","parent_keyword_id":"NOPE"})"),
            QStringLiteral("Parent keyword with id \"NOPE\" couldn't be found in this project"));
  // A valid topic stands before the unknown one, so the complete list has to be checked before the
  // keyword is made or T1 is associated with it. Otherwise a half-finished keyword would remain
  // and the state would differ.
  EXPECT_EQ(Error(QStringLiteral("create_keyword"),
                  QStringLiteral(R"({"caption":"x","associated_topic_ids":["%1","NOPE"]})").arg(t1)),
            QStringLiteral("Topic with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(State(), before);

  // Lists of one side of the index.
  EXPECT_EQ(Run(QStringLiteral("get_keywords_associated_with_topic_id"), QStringLiteral(R"({"topic_id":"%1"})").arg(t1)),
            Parse(QStringLiteral(R"({"count":1,"keywords":["%1"]})").arg(child)));
  // Root itself has no topics, although its child keyword has two: associations of children are
  // not counted for the parent.
  EXPECT_EQ(Run(QStringLiteral("get_topics_associated_with_keyword_id"), QStringLiteral(R"({"keyword_id":"%1"})").arg(root)),
            Parse(R"({"count":0,"topics":[]})"));
  // An error from the list tools keeps the empty array beside it, as with a closed project.
  EXPECT_EQ(Run(QStringLiteral("get_keywords_associated_with_topic_id"), R"({"topic_id":"NOPE"})"),
            Parse(R"({"keywords":[],"error":"Topic with id \"NOPE\" couldn't be found in this project"})"));
  EXPECT_EQ(Run(QStringLiteral("get_topics_associated_with_keyword_id"), R"({"keyword_id":null})"),
            Parse(R"({"topics":[],"error":"Missing keyword_id"})"));

  // Associations: unknown ids and refused pairs are errors, not successes.
  const auto pair = [](const QString& aTopic, const QString& aKeyword) {
    return QStringLiteral(R"({"topic_id":"%1","keyword_id":"%2"})").arg(aTopic, aKeyword);
  };
  before = State();
  // The first row has two unknown ids, and the message names the topic, so the topic is looked up
  // before the keyword. In the last row both ids exist, but the content API refuses the project
  // topic; the tool must pass that on as an error.
  const struct {
    const char* Tool;
    QString Args;
    QString Error;
  } refused[] = {
      {"associate_topic_with_keyword", pair("NOPE", "NADA"),
       "Topic with id \"NOPE\" couldn't be found in this project"},
      {"associate_topic_with_keyword", pair(t1, "NADA"), "Keyword with id \"NADA\" couldn't be found in this project"},
      {"associate_topic_with_keyword", pair("", root), "Missing topic_id"},
      {"dissociate_topic_from_keyword", pair(t1, ""), "Missing keyword_id"},
      {"associate_topic_with_keyword", pair(PT, root),
       "Unable to associate the topic with the keyword. The association may be forbidden for this topic or keyword."},
  };
  for (const auto& r : refused) EXPECT_EQ(Error(QString::fromLatin1(r.Tool), r.Args), r.Error) << r.Args.toStdString();
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Run(QStringLiteral("associate_topic_with_keyword"), pair(t2, root)), Parse(R"({"success":true})"));
  EXPECT_TRUE(XqvTopicsKeywords->AreTopicAndKeywordAssociated(t2, root));
  // Undoes the association made just above, and the content API confirms each of the two steps.
  EXPECT_EQ(Run(QStringLiteral("dissociate_topic_from_keyword"), pair(t2, root)), Parse(R"({"success":true})"));
  EXPECT_FALSE(XqvTopicsKeywords->AreTopicAndKeywordAssociated(t2, root));

  // Moving keywords: the same checks as topics, in the keyword words.
  const auto move = [](const QString& anId, const QString& aRef, const QString& aMode) {
    return QStringLiteral(R"({"keyword_id":"%1","reference_keyword_id":"%2","attach_mode":"%3"})").arg(anId, aRef, aMode);
  };
  before = State();
  EXPECT_EQ(Error(QStringLiteral("move_keyword_tree"), move(PK, root, "xkamAdd")),
            QStringLiteral("The project root keyword cannot be moved"));
  EXPECT_EQ(Error(QStringLiteral("move_keyword_tree"), move(root, root, "xkamAdd")),
            QStringLiteral("A keyword cannot be moved relative to itself"));
  // The mode names of topics and keywords differ in their prefix, and a topic's mode is not
  // accepted here. The pair itself could not be moved either, since Child lies under Root, so the
  // mode is checked before the move is tried.
  EXPECT_EQ(Error(QStringLiteral("move_keyword_tree"), move(root, child, "xtamAdd")),
            QStringLiteral("Invalid attach_mode \"xtamAdd\". Expected one of: xkamAdd, xkamAddFirst, xkamAddChild, "
                           "xkamAddChildFirst, xkamInsertBefore"));
  EXPECT_EQ(Error(QStringLiteral("move_keyword_tree"), move(root, "NOPE", "xkamAdd")),
            QStringLiteral("Reference keyword with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(Error(QStringLiteral("move_keyword_tree"), move(root, child, "xkamAddChild")),
            QStringLiteral("Keyword \"%1\" couldn't be moved using attach_mode \"xkamAddChild\" relative to keyword "
                           "\"%2\"")
                .arg(root, child));
  EXPECT_EQ(State(), before);
  // Added beside Root, Child becomes a top-level keyword, so its parent is the project keyword and
  // not the reference. It keeps its caption, as no other keyword on that level has it.
  EXPECT_TRUE(Has(Run(QStringLiteral("move_keyword_tree"), move(child, root, "xkamAdd")),
                  QStringLiteral(R"({"success":true,"keyword_id":"%1","caption":"Child","attach_mode":"xkamAdd",
                      "parent_keyword_id":"%2","reference_keyword_id":"%3"})")
                      .arg(child, PK, root)));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(child), PK);
}

// ------------------------------------------------------------ statuses

TEST_F(AiTools, StatusesAreListedCreatedUpdatedMovedAndAssigned) {
  // Only the built-in status, which cannot be deleted, stays.
  for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) XqvStatus->DeleteStatus(s.Id);
  // The remaining built-in status is the first entry of the list and the fixed point for the order
  // checked further down.
  const QString s0 = XqvStatus->GetStatusFirst();
  ASSERT_EQ(XqvStatus->GetStatusCount(), 1);
  const QString s1 = XqvStatus->CreateStatus();
  XqvStatus->SetStatusCaption(s1, QStringLiteral("Draft"));
  // A colour number holds blue, green and red from the high byte to the low one, while the hex
  // form starts with red: 0x0000FF is therefore listed as #ff0000.
  XqvStatus->SetStatusColor(s1, 0x0000FF);  // red in the low byte
  const auto call = [&](const QString& anArgs) { return Run(QStringLiteral("manage_status"), anArgs); };
  // Sends each of the six members, as the strict schema demands of the model, with an empty string
  // for those that don't apply. The given members then replace the defaults. The tool must thus
  // read an empty string as not given, not as a value to store.
  const auto full = [](const QString& aMembers) {
    QJsonObject o{{"action", QJsonValue()}, {"status_id", ""}, {"caption", ""}, {"color_hex", ""},
                  {"move_position", ""}, {"reference_status_id", ""}};
    const QJsonObject m = Parse(aMembers);
    for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(o).toJson());
  };
  const QJsonObject listed = call(full(R"({"action":"LIST"})"));
  EXPECT_TRUE(Has(listed, R"({"count":2})"));
  // Index 0 is the built-in status; the created one was added after it. The action was sent in
  // capitals, so this also shows that its letter case is ignored.
  EXPECT_TRUE(Has(listed.value(QStringLiteral("statuses")).toArray().at(1).toObject(),
                  QStringLiteral(R"({"status_id":"%1","caption":"Draft","color_hex":"#ff0000"})").arg(s1)));

  // Create with a caption and no colour, then with a colour.
  const QJsonObject made = call(full(R"({"action":"create","caption":"Review"})"));
  ASSERT_TRUE(Has(made, R"({"success":true,"caption":"Review"})"));
  const QString s2 = made.value(QStringLiteral("status_id")).toString();
  // The colour stays as the content API chose it.
  EXPECT_EQ(made.value(QStringLiteral("color_hex")).toString(),
            XqvColorToHex(TColor(XqvStatus->GetStatusColor(s2))).toLower());
  const QJsonObject colored = call(full(R"({"action":"create","caption":"Done","color_hex":"#00FF00"})"));
  ASSERT_TRUE(Has(colored, R"({"success":true,"caption":"Done","color_hex":"#00ff00"})"));
  const QString s3 = colored.value(QStringLiteral("status_id")).toString();

  // Refused: nothing is made or changed, a bad colour included.
  const QString before = State();
  // The colour must be checked before anything is written: the first row would otherwise leave a
  // status "Bad", the second would rename Draft to X. A reference status is demanded only for the
  // positions that need one. "delete" is no action of this tool, though the content API can delete
  // a status.
  const struct {
    QString Args;
    QString Error;
  } refused[] = {
      {full(R"({"action":"create","caption":"Bad","color_hex":"00ff00"})"),
       "Invalid color_hex \"00ff00\". Expected an HTML color string such as #RRGGBB"},
      {full(QStringLiteral(R"({"action":"update","status_id":"%1","caption":"X","color_hex":"#zz"})").arg(s1)),
       "Invalid color_hex \"#zz\". Expected an HTML color string such as #RRGGBB"},
      {full(R"({"action":"get"})"), "Missing status_id"},
      {full(R"({"action":"update","status_id":"NOPE"})"), "Status with id \"NOPE\" couldn't be found in this project"},
      {full(QStringLiteral(R"({"action":"move","status_id":"%1","move_position":"middle"})").arg(s1)),
       "Invalid move_position \"middle\". Expected one of: first, last, before, after"},
      {full(QStringLiteral(R"({"action":"move","status_id":"%1","move_position":"before"})").arg(s1)),
       "Missing reference_status_id for move_position \"before\""},
      {full(QStringLiteral(R"({"action":"move","status_id":"%1","move_position":"after","reference_status_id":"NOPE"})")
                .arg(s1)),
       "Reference status with id \"NOPE\" couldn't be found in this project"},
      {full(R"({"action":"delete"})"), "Invalid action \"delete\". Expected one of: list, get, create, update, move"},
  };
  for (const auto& r : refused) EXPECT_EQ(call(r.Args).value(QStringLiteral("error")).toString(), r.Error);
  EXPECT_EQ(State(), before);

  // A colour name is accepted as well as a hex value. The caption is sent empty by the helper and
  // must leave "Draft" as it is.
  EXPECT_TRUE(Has(call(full(QStringLiteral(R"({"action":"update","status_id":"%1","color_hex":"blue"})").arg(s1))),
                  R"({"success":true,"caption":"Draft","color_hex":"#0000ff"})"));
  EXPECT_TRUE(Has(call(full(QStringLiteral(R"({"action":"move","status_id":"%1","move_position":"First"})").arg(s3))),
                  R"({"success":true})"));
  EXPECT_TRUE(Has(call(full(QStringLiteral(R"({"action":"move","status_id":"%1","move_position":"after",
      "reference_status_id":"%2"})")
                                .arg(s1, s2))),
                  R"({"success":true})"));
  QStringList order;
  for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) order << s.Id;
  // The order started as s0, s1, s2, s3. Moving s3 first gave s3, s0, s1, s2, and placing s1 after
  // s2 gives s3, s0, s2, s1.
  EXPECT_EQ(order, (QStringList{s3, s0, s2, s1}));
  EXPECT_TRUE(Has(call(full(QStringLiteral(R"({"action":"get","status_id":"%1"})").arg(s3))),
                  QStringLiteral(R"({"status_id":"%1","caption":"Done","order":%2})")
                      .arg(s3)
                      .arg(XqvStatus->GetStatusOrder(s3))));

  // Assigning a status to a topic.
  const QString t = NewTopic(QStringLiteral("T"));
  const auto assign = [](const QString& aTopic, const QString& aStatus) {
    return QStringLiteral(R"({"topic_id":"%1","status_id":"%2"})").arg(aTopic, aStatus);
  };
  // An empty id is reported as missing before any lookup; an unknown one is named in the message,
  // as the next calls show.
  EXPECT_EQ(Error(QStringLiteral("assign_status_to_topic"), assign("", s1)), QStringLiteral("Missing topic_id"));
  EXPECT_EQ(Error(QStringLiteral("assign_status_to_topic"), assign(t, "")), QStringLiteral("Missing status_id"));
  EXPECT_EQ(Error(QStringLiteral("assign_status_to_topic"), assign("NOPE", s1)),
            QStringLiteral("Topic with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(Error(QStringLiteral("assign_status_to_topic"), assign(t, "NOPE")),
            QStringLiteral("Status with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(Run(QStringLiteral("assign_status_to_topic"), assign(t, s2)),
            Parse(QStringLiteral(R"({"success":true,"topic_id":"%1","topic_caption":"T","status_id":"%2",
                "status_caption":"Review"})")
                      .arg(t, s2)));
  EXPECT_EQ(XqvTopics->GetTopicStatusId(t), s2);
}

// ------------------------------------------------------------ tags

TEST_F(AiTools, TagsAndTheirTopicAssociations) {
  const auto tags = [&](const QString& anArgs) { return Run(QStringLiteral("manage_tags"), anArgs); };
  const QStringList system = XqvTags->GetTagListSystem();
  // Fatal, because the first system tag is used below to test what is refused for system tags.
  ASSERT_FALSE(system.isEmpty());
  // A null scope means all tags. No custom tag exists yet, so the count equals the number of
  // system tags.
  EXPECT_TRUE(Has(tags(R"({"action":"list","scope":null,"tag_name":null})"),
                  QStringLiteral(R"({"scope":"all","count":%1})").arg(system.size())));
  // The spaces around the name are removed before it is stored. Later lookups ignore letter case,
  // and the answers give the stored spelling: "BETA" is answered with "Beta".
  const QJsonObject made = tags(R"({"action":"create","scope":null,"tag_name":"  Beta  "})");
  EXPECT_EQ(made, Parse(R"({"success":true,"tag_name":"Beta","is_system":false})"));
  EXPECT_TRUE(Has(tags(R"({"action":"list","scope":"Custom"})"),
                  R"({"scope":"custom","count":1,"tags":[{"tag_name":"Beta","is_system":false}]})"));
  EXPECT_EQ(tags(R"({"action":"get","tag_name":"BETA"})"), Parse(R"({"tag_name":"Beta","is_system":false})"));

  const QString before = State();
  const QString sys = system.first();
  // The two rows with "rename" show the order of the checks: with a name of spaces only, the name
  // is reported as missing, and only with a usable name does the unknown action come up. The
  // system tag is sent with spaces around it for the delete, to show that trimming can't be used
  // to get past the check.
  const struct {
    QString Args;
    QString Error;
  } refused[] = {
      {R"({"action":""})", "Missing action"},
      {R"({"action":"list","scope":"some"})", "Invalid scope \"some\". Expected one of: all, custom, system"},
      {R"({"action":"rename","tag_name":"  "})", "Missing tag_name"},
      {R"({"action":"rename","tag_name":"Beta"})", "Invalid action \"rename\". Expected one of: list, get, create, delete"},
      {QStringLiteral(R"({"action":"delete","tag_name":"  %1 "})").arg(sys),
       QStringLiteral("Tag \"%1\" is a system tag and cannot be deleted").arg(sys)},
      {QStringLiteral(R"({"action":"create","tag_name":"%1"})").arg(sys),
       "Unable to create the tag. The name may be empty or reserved by a system tag."},
      {R"({"action":"get","tag_name":"Gamma"})", "Tag \"Gamma\" couldn't be found in this project"},
      {R"({"action":"delete","tag_name":"Gamma"})", "Tag \"Gamma\" couldn't be found in this project"},
  };
  for (const auto& r : refused) EXPECT_EQ(tags(r.Args).value(QStringLiteral("error")).toString(), r.Error);
  EXPECT_EQ(State(), before);

  // Associations.
  const QString t = NewTopic(QStringLiteral("T"));
  // Builds the arguments from the three values and sends a null string as JSON null, which is not
  // the same as an empty string. Actions that concern only a topic or only a tag get null for the
  // other id.
  const auto assoc = [&](const QString& anAction, const QString& aTopic, const QString& aTag) {
    QJsonObject o{{"action", anAction}, {"topic_id", aTopic.isNull() ? QJsonValue() : QJsonValue(aTopic)},
                  {"tag_name", aTag.isNull() ? QJsonValue() : QJsonValue(aTag)}};
    return Run(QStringLiteral("manage_topic_tag_associations"), QString::fromUtf8(QJsonDocument(o).toJson()));
  };
  const QString n;  // null
  // A second fingerprint is needed because topic T was added after the first one.
  const QString before2 = State();
  EXPECT_EQ(assoc("associate", n, "beta").value("error").toString(), QStringLiteral("Missing topic_id"));
  EXPECT_EQ(assoc("check", t, n).value("error").toString(), QStringLiteral("Missing tag_name"));
  EXPECT_EQ(assoc("associate", "NOPE", "beta").value("error").toString(),
            QStringLiteral("Topic with id \"NOPE\" couldn't be found in this project"));
  EXPECT_EQ(assoc("associate", t, "Gamma").value("error").toString(),
            QStringLiteral("Tag \"Gamma\" couldn't be found in this project"));
  EXPECT_EQ(assoc("associate", PT, "beta").value("error").toString(),
            QStringLiteral("Unable to associate the topic with the tag. The association may be forbidden for this "
                           "topic or invalid for the current project."));
  // Only the start of the message is compared, so the list of valid actions that follows is not
  // fixed here.
  EXPECT_TRUE(
      assoc("tag_everything", t, "beta").value("error").toString().startsWith("Invalid action \"tag_everything\""));
  EXPECT_EQ(State(), before2);

  // The name is trimmed and matched without regard to case, and the answer shows the stored
  // spelling, so " beta " comes back as "Beta".
  EXPECT_EQ(assoc("associate", t, " beta "),
            Parse(QStringLiteral(R"({"success":true,"topic_id":"%1","topic_caption":"T","tag_name":"Beta",
                "associated":true})")
                      .arg(t)));
  EXPECT_TRUE(XqvTopicsTags->AreTopicAndTagAssociated(t, QStringLiteral("Beta")));
  EXPECT_TRUE(Has(assoc("check", t, "Beta"), R"({"associated":true})"));
  EXPECT_EQ(assoc("list_tags_for_topic", t, n),
            Parse(QStringLiteral(R"({"topic_id":"%1","topic_caption":"T","count":1,"tag_names":["Beta"]})").arg(t)));
  EXPECT_EQ(assoc("list_topics_for_tag", n, "BETA"),
            Parse(QStringLiteral(R"({"tag_name":"Beta","is_system":false,"count":1,"topic_ids":["%1"]})").arg(t)));
  EXPECT_TRUE(Has(assoc("dissociate", t, "Beta"), R"({"success":true,"associated":false})"));
  EXPECT_FALSE(XqvTopicsTags->AreTopicAndTagAssociated(t, QStringLiteral("Beta")));
  // Associated again, as the step before removed the link and the next call needs something to
  // remove. The same is done once more below for the removal by topic.
  assoc("associate", t, "Beta");
  EXPECT_EQ(assoc("dissociate_all_for_tag", n, "beta"),
            Parse(R"({"success":true,"tag_name":"Beta","is_system":false})"));
  EXPECT_TRUE(XqvTopicsTags->GetTagsAssociatedWithTopic(t).isEmpty());
  assoc("associate", t, "Beta");
  EXPECT_EQ(assoc("dissociate_all_for_topic", t, n),
            Parse(QStringLiteral(R"({"success":true,"topic_id":"%1","topic_caption":"T"})").arg(t)));
  EXPECT_TRUE(XqvTopicsTags->GetTagsAssociatedWithTopic(t).isEmpty());

  EXPECT_EQ(tags(R"({"action":"delete","tag_name":"beta"})"), Parse(R"({"success":true,"tag_name":"Beta"})"));
  EXPECT_FALSE(XqvTags->IsCustomTag(QStringLiteral("Beta")));
}

// ------------------------------------------------------------ headers, footers, system properties

TEST_F(AiTools, HeaderAndFooterAreReadAndSet) {
  XqvProjects->SetProjectCopyright(QStringLiteral("(c) Us"));
  const QString t = NewTopic(QStringLiteral("Guide"));
  const auto call = [&](const QString& anArgs) {
    // The topic id is put in with replace instead of arg, because many of the texts are plain
    // literals shared with the table below and not all of them need to hold the placeholder. The
    // expected messages of the table are treated in the same way.
    return Run(QStringLiteral("manage_topic_header_footer"), QString(anArgs).replace(QLatin1String("%1"), t));
  };
  EXPECT_EQ(call(QStringLiteral(R"({"action":"Get","topic_id":"%1"})")),
            Parse(QStringLiteral(R"({"topic_id":"%1","topic_caption":"Guide",
      "header":{"kind":"default","kind_id":0,"kind_description":"Header displays the topic's title.","text":"",
                "calculated_text":"Guide"},
      "footer":{"kind":"default","kind_id":0,"kind_description":"Footer displays the project's copyright.","text":"",
                "calculated_text":"(c) Us"}})")
                      .arg(t)));

  const QString before = State();
  // A null header and a header whose members are null both count as nothing to set, with the same
  // message. A kind may be a word or its number as a string; "3" is outside the range 0 to 2 and
  // so is refused like an unknown word.
  const struct {
    QString Args;
    QString Error;
  } refused[] = {
      {R"({"action":null,"topic_id":"%1"})", "Missing action"},
      {R"({"action":"get","topic_id":""})", "Missing topic_id"},
      {R"({"action":"get","topic_id":"NOPE%1"})", "Topic with id \"NOPE%1\" couldn't be found in this project"},
      {R"({"action":"put","topic_id":"%1"})", "Invalid action \"put\". Expected one of: get, set"},
      {R"({"action":"set","topic_id":"%1","header":null,"footer":null})",
       "Missing header.kind, header.text, footer.kind, or footer.text for action \"set\""},
      {R"({"action":"set","topic_id":"%1","header":{"kind":null,"text":null},"footer":{"kind":null,"text":null}})",
       "Missing header.kind, header.text, footer.kind, or footer.text for action \"set\""},
      {R"({"action":"set","topic_id":"%1","header":{"kind":"big","text":"x"}})",
       "Invalid header.kind \"big\". Expected one of: default, custom, hidden"},
      // The header is valid, the footer is not: neither is stored.
      {R"({"action":"set","topic_id":"%1","header":{"kind":"hidden","text":"x"},"footer":{"kind":"3","text":null}})",
       "Invalid footer.kind \"3\". Expected one of: default, custom, hidden"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(call(r.Args).value(QStringLiteral("error")).toString(), QString(r.Error).replace(QLatin1String("%1"), t))
        << r.Args.toStdString();
  EXPECT_EQ(State(), before);

  // The header's kind is given by number, the footer's by a word in capitals; both forms must
  // work. The header's null text is not a value to store.
  const QJsonObject set = call(QStringLiteral(R"({"action":"set","topic_id":"%1","header":{"kind":"2","text":null},
      "footer":{"kind":"CUSTOM","text":"Page footer"}})"));
  EXPECT_TRUE(Has(set, R"({"success":true})"));
  // A hidden header has an empty calculated_text, although the topic's caption would be shown with
  // the default kind.
  EXPECT_TRUE(Has(set.value(QStringLiteral("header")).toObject(),
                  R"({"kind":"hidden","kind_id":2,"kind_description":"Header is hidden.","calculated_text":""})"));
  EXPECT_TRUE(Has(set.value(QStringLiteral("footer")).toObject(),
                  R"({"kind":"custom","kind_id":1,"text":"Page footer","calculated_text":"Page footer"})"));
  EXPECT_EQ(XqvTopics->GetTopicHeaderKind(t), 2);
  EXPECT_EQ(XqvTopics->GetTopicFooterKind(t), 1);
  EXPECT_EQ(XqvTopics->GetTopicFooterText(t), QStringLiteral("Page footer"));
}

TEST_F(AiTools, SystemPropertiesAreReadAndSet) {
  const QString t = NewTopic(QStringLiteral("Props"));
  const QString other = NewTopic(QStringLiteral("Other"));
  // Occupies the help id that the set call below asks for, to force a clash.
  XqvTopics->SetTopicHelpId(other, QStringLiteral("taken"));
  const auto call = [&](const QString& anArgs) {
    return Run(QStringLiteral("manage_topic_system_properties"), QString(anArgs).replace(QLatin1String("%1"), t));
  };
  const QJsonObject got = call(QStringLiteral(R"({"action":"get","topic_id":"%1"})"));
  EXPECT_TRUE(Has(got, QStringLiteral(R"({"topic_id":"%1","topic_caption":"Props","visibility":"Visible",
      "visibility_id":0,"page_break_before":false,"aliases":[]})")
                           .arg(t)));

  const QString before = State();
  // The visibility ids are valid from 0 to 2, so 5 and -1 fall on either side of the range. The
  // row with icon_index 4 has a good value ahead of the bad one, and the unchanged icon index in
  // the fingerprint shows that values are checked before any is stored. With null for each member
  // the call has nothing to set, which is an error of its own.
  const struct {
    QString Args;
    QString Error;
  } refused[] = {
      {R"({"action":"set","topic_id":"%1","visibility_id":5})",
       "Invalid visibility_id \"5\". Expected one of: 0, 2, 1"},
      // Nothing before the bad visibility is stored either.
      {R"({"action":"set","topic_id":"%1","icon_index":4,"visibility_id":-1})",
       "Invalid visibility_id \"-1\". Expected one of: 0, 2, 1"},
      {R"({"action":"set","topic_id":"%1","icon_index":null,"visibility_id":null,"description":null,"help_id":null,
          "help_context":null,"aliases":null,"page_break_before":null})",
       "Missing icon_index, visibility_id, description, help_id, help_context, aliases, or page_break_before for "
       "action \"set\""},
      {R"({"action":"reset","topic_id":"%1"})", "Invalid action \"reset\". Expected one of: get, set"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(call(r.Args).value(QStringLiteral("error")).toString(), r.Error) << r.Args.toStdString();
  EXPECT_EQ(State(), before);

  // A number or a truth value sent as a string is accepted if it can be read as one: "2" gives
  // visibility 2 and "TRUE" gives true, while "seven" and "yes" are refused in the test of
  // malformed arguments. The alias "a|b" holds a separator character and must still be stored as
  // one alias, not two.
  const QJsonObject set = call(QStringLiteral(R"({"action":"set","topic_id":"%1","icon_index":3,"visibility_id":"2",
      "description":"About","help_id":"taken","help_context":77,"aliases":["old-name","a|b"],
      "page_break_before":"TRUE"})"));
  EXPECT_TRUE(Has(set, QStringLiteral(R"({"success":true,"topic_id":"%1","icon_index":3,"visibility":"Hidden",
      "visibility_id":2,"description":"About","help_context":77,"page_break_before":true,
      "aliases":["old-name","a|b"]})")
                           .arg(t)));
  // The help id is made unique against the other topics.
  EXPECT_NE(set.value(QStringLiteral("help_id")).toString(), QStringLiteral("taken"));
  // The answer must show the id that was really stored, not the one that was asked for.
  EXPECT_EQ(set.value(QStringLiteral("help_id")).toString(), XqvTopics->GetTopicHelpId(t));
  EXPECT_EQ(XqvTopicsMeta->GetItemMetaListValue(t, QStringLiteral("Aliases")), (QStringList{"old-name", "a|b"}));
  EXPECT_TRUE(XqvTopicsMeta->GetItemMetaBoolValue(t, QStringLiteral("PageBreakBefore"), false));
  // An empty description is a value to store, not a missing one.
  EXPECT_TRUE(Has(call(QStringLiteral(R"({"action":"set","topic_id":"%1","description":""})")),
                  R"({"success":true,"description":""})"));
}

// ------------------------------------------------------------ failures inside a tool

// Tables filled from rows and no server: a topic document that was never
// stored here must be fetched, and the fetch fails.
class AiToolsWithoutServer : public ContentFixture {
 protected:
  // Leaves one topic, T1, known by its row alone, so its properties can be read from the tables
  // but its document can't.
  void SetUp() override {
    XqvRegisterEditor();
    ContentFixture::SetUp();
    Topic(QStringLiteral("T1"), PT);
    T("topics").Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")});
  }
};

TEST_F(AiToolsWithoutServer, AFailureOfTheContentApiIsAnsweredAsAnError) {
  // Needed so that the error below comes from the failed fetch: with a closed project the tool
  // would answer with an error too, though of another kind.
  ASSERT_TRUE(TXqvProjects::GetProjectIsOpen());
  // Made directly, not resolved from the container as in the other fixture.
  TXqvCliServiceGenAIFunctions functions;
  const QString text = functions.Execute(QStringLiteral("get_topic_info"), QStringLiteral(R"({"topic_id":"T1"})"));
  const QJsonObject result = Parse(text);
  // The answer holds the error and nothing else, so no half-filled topic data that was gathered
  // before the failure gets out.
  EXPECT_EQ(result.keys(), QStringList{QStringLiteral("error")}) << text.toStdString();
  // Only the start is fixed, with the name of the tool; what follows depends on the failure
  // itself.
  EXPECT_TRUE(result.value(QStringLiteral("error")).toString().startsWith(
      QStringLiteral("The tool \"get_topic_info\" failed: ")))
      << text.toStdString();
}

}  // namespace
