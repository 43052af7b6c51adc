/*
 * Writes tool definition files into a temporary folder, lets the registry scan them and checks the
 * loaded tools, the logged errors and the JSON produced for a chat request. Most tests start from
 * the one sample definition below, whose odd values exercise type conversion, optional parameters
 * and order. Scanning comes first, because ToJSONArray() writes out the tools loaded so far, and
 * SetStrictSchema() can then switch the form of the output without another scan.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "XqvTestSupport.h"
#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"

namespace {

// The irregular parts are deliberate test input: "TOPIC_ID" differs in case from its property,
// "enum" lists mix texts with a number and hold values that do not fit their type, and "note" has
// no type. The properties are not in alphabetical order, which the order test depends on.
const QByteArray kSetStatus = R"({
  "name": "set_status",
  "description": "Sets the status of a topic",
  "parameters": {
    "required": ["TOPIC_ID"],
    "properties": {
      "topic_id": {"type": "string", "description": "The topic"},
      "priority": {"type": "integer", "enum": ["1", "2", "x"], "description": "How urgent"},
      "weight": {"type": "number", "enum": ["0.5", 2]},
      "final": {"type": "boolean", "enum": ["TRUE", "no"]},
      "tags": {"type": "array", "items": {"type": "string"}},
      "note": {"description": "Free text"}
    }
  }
})";

class ToolDefinitions : public ::testing::Test {
 protected:
  // The ASSERT leaves this helper but not the test that called it, so after a failed open the test
  // goes on, already marked as failed.
  void Write(const QString& aName, const QByteArray& aBytes) {
    QFile f(QDir(FDir.path()).filePath(aName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
  }
  void SetUp() override {
    // Attached before any scan so that no message is missed. A message of a type other than
    // ltError fails the test at once, and FLog keeps the texts in the order they come.
    FRegistry.OnLog().Add([this](IXqvCliServiceAiToolsRegistry*, TXqvLogType aType, const QString& aText) {
      EXPECT_EQ(aType, ltError);
      FLog << aText;
    });
  }
  // Steps down to one parameter's schema. A missing level gives an empty object instead of an
  // error, so a wrong name shows up as a failed comparison in the caller.
  QJsonObject Property(const QJsonObject& aTool, const char* aName) {
    return aTool.value("function").toObject().value("parameters").toObject().value("properties").toObject().value(
        QLatin1String(aName)).toObject();
  }
  QStringList Required(const QJsonObject& aTool) {
    QStringList names;
    for (const QJsonValue& v :
         aTool.value("function").toObject().value("parameters").toObject().value("required").toArray())
      names << v.toString();
    return names;
  }

  xqvtest::TempDir FDir;
  TXqvCliServiceAiToolsRegistry_Dws FRegistry;
  QStringList FLog;
};

// The letter at the start of each name fixes the order in which the files are expected to be
// handled, so the five messages can be compared as one list, from b to f.
TEST_F(ToolDefinitions, BadFilesAreLoggedAndSkipped) {
  Write("a_valid.json", kSetStatus);
  Write("b_malformed.json", "{\"name\": \"cut");
  Write("c_array.json", "[1, 2]");
  Write("d_nameless.json", R"({"description": "no name", "parameters": {}})");
  Write("e_name_not_text.json", R"({"name": 12})");
  // The length is given because the first byte is zero; without it the text would be taken as
  // empty.
  Write("f_binary.json", QByteArray("\x00\xff\xfe{", 4));
  Write("ignored.txt", kSetStatus);
  // A folder whose name ends like a definition file. It must be neither loaded nor logged, and
  // neither must the .txt file above, though its content is valid.
  QDir(FDir.path()).mkdir("sub.json");
  FRegistry.ScanDirectory(FDir.path());
  ASSERT_EQ(FRegistry.Tools().size(), 1u);
  EXPECT_EQ(FRegistry.Tools()[0]->Name(), QStringLiteral("set_status"));
  EXPECT_EQ(FLog, (QStringList{"Invalid JSON content", "Invalid JSON content", "Missing \"name\" in tool definition.",
                               "Missing \"name\" in tool definition.", "Invalid JSON content"}));
  // A second scan appends; a missing folder loads nothing.
  FLog.clear();
  FRegistry.ScanDirectory(FDir.path());
  FRegistry.ScanDirectory(FDir.path() + "/none");
  // The same folder scanned twice gives the same tool twice: tools are not matched by name, and
  // the missing folder leaves the list as it was.
  EXPECT_EQ(FRegistry.Tools().size(), 2u);
  EXPECT_EQ(FLog.last(), QStringLiteral("Directory not found: ") + FDir.path() + "/none");
}

TEST_F(ToolDefinitions, ParametersAreReadWithTheirDefaultsTypesAndValues) {
  Write("t.json", kSetStatus);
  FRegistry.ScanDirectory(FDir.path());
  ASSERT_EQ(FRegistry.Tools().size(), 1u);
  const TXqvAiToolFunction& tool = *FRegistry.Tools()[0];
  EXPECT_EQ(tool.Description(), QStringLiteral("Sets the status of a topic"));
  ASSERT_EQ(tool.Parameters().size(), 6u);
  // "required" names are matched ignoring case.
  EXPECT_FALSE(tool.FindParameter("topic_id")->HasDefault());
  EXPECT_TRUE(tool.FindParameter("priority")->HasDefault());
  EXPECT_EQ(tool.FindParameter("note")->DataType(), QStringLiteral("string"));
  EXPECT_EQ(tool.FindParameter("tags")->ItemDataType(), QStringLiteral("string"));
  // Enum values are held as texts, whichever way the file writes them: the number 2 is read as
  // "2".
  EXPECT_EQ(tool.FindParameter("weight")->EnumValues(), (QStringList{"0.5", "2"}));
}

TEST_F(ToolDefinitions, StrictAndLooseOutput) {
  Write("t.json", kSetStatus);
  FRegistry.ScanDirectory(FDir.path());
  const QJsonObject strict = QJsonDocument::fromJson(FRegistry.ToJSONArray()).array().at(0).toObject();
  EXPECT_EQ(strict.value("type").toString(), QStringLiteral("function"));
  const QJsonObject fn = strict.value("function").toObject();
  EXPECT_EQ(fn.value("name").toString(), QStringLiteral("set_status"));
  EXPECT_TRUE(fn.value("strict").toBool());
  EXPECT_EQ(fn.value("parameters").toObject().value("type").toString(), QStringLiteral("object"));
  EXPECT_EQ(fn.value("parameters").toObject().value("additionalProperties"), QJsonValue(false));
  // In strict form an optional parameter stays in "required" but also accepts null, so "priority"
  // becomes integer or null, while the required "topic_id" keeps its single type.
  EXPECT_EQ(Property(strict, "priority").value("type").toArray(), (QJsonArray{"integer", "null"}));
  EXPECT_EQ(Property(strict, "topic_id").value("type").toString(), QStringLiteral("string"));
  // The texts are turned into the parameter's own type: "1" and "2" become numbers and "x", which
  // is no integer, becomes 0. In the same way "TRUE" becomes true and "no" becomes false.
  EXPECT_EQ(Property(strict, "priority").value("enum").toArray(), (QJsonArray{1, 2, 0}));
  EXPECT_EQ(Property(strict, "weight").value("enum").toArray(), (QJsonArray{0.5, 2.0}));
  EXPECT_EQ(Property(strict, "final").value("enum").toArray(), (QJsonArray{true, false}));
  EXPECT_EQ(Property(strict, "tags").value("items").toObject().value("type").toString(), QStringLiteral("string"));
  EXPECT_EQ(Property(strict, "note").value("type").toArray(), (QJsonArray{"string", "null"}));
  EXPECT_EQ(Property(strict, "note").value("description").toString(), QStringLiteral("Free text"));
  EXPECT_EQ(Required(strict).size(), 6);

  FRegistry.SetStrictSchema(false);
  const QJsonObject loose = QJsonDocument::fromJson(FRegistry.ToJSONArray()).array().at(0).toObject();
  EXPECT_FALSE(loose.value("function").toObject().contains("strict"));
  EXPECT_FALSE(loose.value("function").toObject().value("parameters").toObject().contains("additionalProperties"));
  EXPECT_EQ(Property(loose, "priority").value("type").toString(), QStringLiteral("integer"));
  // Loose form lists just the parameters without a default, and with the property's spelling
  // "topic_id", not the file's "TOPIC_ID".
  EXPECT_EQ(Required(loose), QStringList{"topic_id"});
}

TEST_F(ToolDefinitions, ParametersKeepTheFilesOrderInAndOut) {
  // Not the names' sorted order.
  const QStringList order{"topic_id", "priority", "weight", "final", "tags", "note"};
  Write("t.json", kSetStatus);
  FRegistry.ScanDirectory(FDir.path());
  ASSERT_EQ(FRegistry.Tools().size(), 1u);
  QStringList read;
  for (const auto& p : FRegistry.Tools()[0]->Parameters()) read << p->Name();
  EXPECT_EQ(read, order);
  // The written definition keeps that order, and its own members come as
  // the request format lists them.
  for (const bool strict : {true, false}) {
    FRegistry.SetStrictSchema(strict);
    const QByteArray text = FRegistry.ToJSONArray();
    // Starts below zero so that a first match at any position passes, while a name that is not
    // found gives -1 and fails. Positions must then rise from name to name.
    qsizetype at = -1;
    for (const QString& name : order) {
      const qsizetype next = text.indexOf(QByteArray(QByteArray("\"") + name.toUtf8() + "\":{"));
      EXPECT_GT(next, at) << name.toStdString() << " in " << text.toStdString();
      at = next;
    }
    // Compared as raw text, since parsing would lose the order of the members. The strict form
    // differs in this stretch by the "strict" and "additionalProperties" members.
    const QByteArray head = strict ? R"([{"type":"function","function":{"name":"set_status","description":"Sets the status of a topic","strict":true,"parameters":{"type":"object","additionalProperties":false,"properties":{"topic_id":)"
                                   : R"([{"type":"function","function":{"name":"set_status","description":"Sets the status of a topic","parameters":{"type":"object","properties":{"topic_id":)";
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
  }
}

}  // namespace
