// The typed interfaces of the client tables: every table answers its own
// with its rules object, column for column in the layout's order; typed
// reads, writes, null tests and set-to-null work on the cursor's row; the
// builds rules' read of the name applies to every reader; the library
// overrides' LocateItem.
#include "XqvContentFixture.h"

namespace {

class TypedTables : public ContentFixture {};

template <class I>
bool Answers(TXqvMemDataTable& aTable) {
  return XqvAdvanced<I>(aTable) != nullptr;
}

}  // namespace

TEST_F(TypedTables, EveryTableAnswersItsInterfaceInColumnOrder) {
  // The interface each logical table must answer.
  const QList<std::pair<const char*, bool (*)(TXqvMemDataTable&)>> expected{
      {"xqvmeta", Answers<IAdvancedXqvMeta>},
      {"keywords", Answers<IAdvancedKeywords>},
      {"keywordsmeta", Answers<IAdvancedKeywordsMeta>},
      {"libraryitems", Answers<IAdvancedLibraryItems>},
      {"libraryitemsmeta", Answers<IAdvancedLibraryItemsMeta>},
      {"projects", Answers<IAdvancedProjects>},
      {"projectsmeta", Answers<IAdvancedProjectsMeta>},
      {"status", Answers<IAdvancedstatus>},
      {"topics", Answers<IAdvancedTopics>},
      {"topics_keywords", Answers<IAdvancedTopicsKeywords>},
      {"topicsmeta", Answers<IAdvancedTopicsMeta>},
      {"builds", Answers<IAdvancedBuilds>},
      {"buildsmeta", Answers<IAdvancedBuildsMeta>},
      {"tags", Answers<IAdvancedTags>},
      {"topics_tags", Answers<IAdvancedTopicsTags>},
      {"builds_tags", Answers<IAdvancedBuildsTags>},
      {"builds_status", Answers<IAdvancedBuildsStatus>},
      {"topicsproperties", Answers<IAdvancedTopicsProperties>},
      {"builds_styles", Answers<IAdvancedBuildsStyles>},
      {"secrets", Answers<IAdvancedSecrets>},
      {"builds_actions", Answers<IAdvancedBuildsActions>},
      {"builds_library_overrides", Answers<IAdvancedBuilds_Library_Overrides>},
      {"builds_assets", Answers<IAdvancedBuildsAssets>},
      {"builds_assetsmeta", Answers<IAdvancedBuildsAssetsMeta>},
  };
  ASSERT_EQ(m->Tables().LogicalNames().size(), expected.size());
  for (const auto& [name, answers] : expected) {
    SCOPED_TRACE(name);
    TXqvMemDataTable& api = T(name);
    TXqvMemDataTable& ui = *m->DoGetTable_UI(QString::fromLatin1(name));
    EXPECT_TRUE(answers(api));
    EXPECT_TRUE(answers(ui));  // the UI table and its clone share the rules
    EXPECT_FALSE(XqvAdvanced<IAdvancedBuilds>(api) && QLatin1String(name) != QLatin1String("builds"));
    const auto* typed = dynamic_cast<IXqvTypedTable*>(api.Store()->Rules.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->TypedTableName(), QLatin1String(name));
    QStringList columns;
    for (const TXqvDataColumnDef& c : api.Store()->Columns()) columns << c.Name;
    EXPECT_EQ(typed->TypedColumnNames(), columns);
  }
}

TEST_F(TypedTables, ReadWriteNullAndSetNullOnTheCursorRow) {
  TXqvMemDataTable& t = T("topics");
  IAdvancedTopics* topics = XqvAdvanced<IAdvancedTopics>(t);
  ASSERT_NE(topics, nullptr);
  Topic(QStringLiteral("T1"), PT, 1);
  ASSERT_TRUE(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")}));
  EXPECT_EQ(topics->Get_idtopics(t), QStringLiteral("T1"));
  EXPECT_EQ(topics->Get_visibility(t), 1);
  EXPECT_EQ(topics->Get_iconindex(t), -1);  // the rules' default
  EXPECT_TRUE(topics->IsNull_helpid(t));
  EXPECT_EQ(topics->Get_helpid(t), QString());
  EXPECT_FALSE(topics->Get_datecreated(t).isValid());

  t.Edit();
  topics->Set_helpid(t, QStringLiteral("Intro"));
  topics->Set_visibility(t, 2);
  topics->SetNull_order(t);
  topics->Set_datecreated(t, QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
  EXPECT_EQ(topics->Get_helpid(t), QStringLiteral("Intro"));  // the edit buffer
  t.Post();
  EXPECT_EQ(t.AsString(QStringLiteral("helpid")), QStringLiteral("Intro"));
  EXPECT_EQ(t.AsInteger(QStringLiteral("visibility")), 2);
  EXPECT_TRUE(topics->IsNull_order(t));
  EXPECT_EQ(topics->Get_order(t), 0);
  EXPECT_EQ(topics->Get_datecreated(t), QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
  // A write outside an edit fails like a write by column name.
  EXPECT_ANY_THROW(topics->Set_caption(t, QStringLiteral("x")));
}

TEST_F(TypedTables, TheBuildsNameReadAndWriteGoThroughTheRules) {
  TXqvMemDataTable& t = T("builds");
  IAdvancedBuilds* builds = XqvAdvanced<IAdvancedBuilds>(t);
  ASSERT_NE(builds, nullptr);
  // A row whose stored name is empty (as an older file may hold it) reads
  // under the default name with its kind.
  t.Store()->LoadRows({{QStringLiteral("B1"), 0, QString(), QStringLiteral("html"), 0, QString(), QString(),
                        QStringLiteral("P"), QVariant()}});
  t.First();
  EXPECT_TRUE(t.AsString(QStringLiteral("name")).isEmpty());
  EXPECT_EQ(builds->Get_name(t), QStringLiteral("Build html documentation"));

  // A typed write is cleaned when it is posted.
  t.Edit();
  builds->Set_name(t, QStringLiteral("Web\tsite\r\n"));
  t.Post();
  EXPECT_EQ(t.AsString(QStringLiteral("name")), QStringLiteral("Website"));
  // An emptied name is stored as the default name of its kind.
  t.Edit();
  builds->SetNull_name(t);
  builds->Set_kind(t, QStringLiteral("pdf"));
  t.Post();
  EXPECT_EQ(t.AsString(QStringLiteral("name")), QStringLiteral("Build pdf documentation"));
}

TEST_F(TypedTables, LibraryOverridesLocateAPairInAnyLetterCase) {
  Add("builds_library_overrides", {{"idbuild", QStringLiteral("BUILDA")}, {"idlibraryitem", QStringLiteral("ITEM1")}});
  Add("builds_library_overrides", {{"idbuild", QStringLiteral("BUILDA")}, {"idlibraryitem", QStringLiteral("ITEM2")}});
  TXqvMemDataTable& t = T("builds_library_overrides");
  IAdvancedBuilds_Library_Overrides* overrides = XqvAdvanced<IAdvancedBuilds_Library_Overrides>(t);
  ASSERT_NE(overrides, nullptr);
  ASSERT_TRUE(overrides->LocateItem(t, QStringLiteral("builda"), QStringLiteral("item2")));
  EXPECT_EQ(overrides->Get_idlibraryitem(t), QStringLiteral("ITEM2"));
  EXPECT_FALSE(overrides->LocateItem(t, QStringLiteral("BUILDA"), QStringLiteral("ITEM3")));
}
