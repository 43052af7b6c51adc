/*
 * Gives tests a data connection that works on tables in memory, with the function objects on top
 * of it. SetUp registers the services and function objects, opens the connection on a library path
 * that does not exist, loads every table empty and then adds the project's own keyword and topic.
 * Tests add rows directly with Add and Topic, or go through the function objects as Keyword does.
 */
#pragma once
// A data connection whose tables are filled straight from rows (no server),
// with the content-index function objects created over them.
#include <gtest/gtest.h>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Di.h"
#include "Xqv.Types.Tree.h"
#include "XqvClientServices.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_TopicsTags.h"

inline std::shared_ptr<IXqvCliServiceEvents> XqvTestBus() { return xqvtest::RegisterClientServices(); }


class ContentFixture : public ::testing::Test {
 protected:
  const QString PK = QString::fromLatin1(kXqvProjectKeywordId);
  const QString PT = QString::fromLatin1(kXqvProjectTopicId);
  void SetUp() override {
    XqvTestBus();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing.so")));
    // No project is opened here, so the hook supplies a project id. It is shared by the whole
    // process, which is why TearDown clears it again.
    XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
    // Every table is loaded with no rows before the first Add, so each test starts from the same
    // two rows.
    for (const QString& n : m->Tables().LogicalNames()) m->Tables().Store(n)->LoadRows({});
    Add("keywords", {{"idkeywords", PK}, {"idparent", XQV_TREE_ROOT_ID}});
    Add("topics", {{"idtopics", PT}});
  }
  void TearDown() override {
    m.reset();
    XqvClientRuleHooks().ProjectId = nullptr;
  }
  TXqvMemDataTable& T(const char* aName) { return *m->DoGetTable_API(QString::fromLatin1(aName)); }
  void Add(const char* aTable, const QList<std::pair<const char*, QVariant>>& aValues) {
    TXqvMemDataTable& t = T(aTable);
    t.Append();
    for (const auto& [f, v] : aValues) t.SetValue(QString::fromLatin1(f), v);
    t.Post();
  }
  int Count(const char* aTable) {
    auto c = T(aTable).Clone();
    return c->RecordCount();
  }
  // Creates the keyword through the function objects, so their rules apply, and makes it a child
  // of aParent before giving it its caption.
  QString Keyword(const QString& aCaption, const QString& aParent) {
    const QString id = XqvKeywords->CreateKeyword();
    XqvKeywords->MoveKeyword(id, aParent, xkamAddChild);
    XqvKeywords->SetKeywordCaption(id, aCaption);
    return id;
  }
  void Topic(const QString& anId, const QString& aParent, int aVisibility = 0) {
    Add("topics", {{"idtopics", anId}, {"idparent", aParent}, {"visibility", aVisibility}});
  }
  xqvtest::TempDir none;
  xqvtest::TempDir dir;
  std::unique_ptr<TmodDataConnection> m;
};
