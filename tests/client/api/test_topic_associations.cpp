// Topic keywords, tags, custom properties and meta over client tables filled
// from rows; the topic deletion cascade; the statuses and their order.
#include "Xqv.DataSet.Filter.h"
#include "XqvContentFixture.h"

namespace {
// Exercises the topic, tag, property, meta and status functions against client tables that each
// test fills itself, then checks both the answers and the number of rows left behind. Some rows go
// in through the functions, which validate them, and others straight into the tables, to build
// states the functions would refuse or merge. The generation hook and the bus subscription reach
// beyond a single test, so the tests that set them take them back.
class Associations : public ContentFixture {};
}  // namespace

TEST_F(Associations, TopicKeywordPairs) {
  const QString k = Keyword(QStringLiteral("K"), PK);
  Topic(QStringLiteral("T1"), PT);
  EXPECT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), k));
  // Associating an existing pair again reports success but adds no second row, as the count below
  // shows.
  EXPECT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), k));
  EXPECT_EQ(Count("topics_keywords"), 1);
  EXPECT_FALSE(XqvTopicsKeywords->AssociateTopicWithKeyword(PT, k));
  EXPECT_FALSE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), PK));
  // An id that does not exist is refused on either side of the pair, and no row is left behind.
  EXPECT_FALSE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("NOPE"), k));
  EXPECT_FALSE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), QStringLiteral("NOPE")));
  EXPECT_EQ(Count("topics_keywords"), 1);
  EXPECT_TRUE(XqvTopicsKeywords->AreTopicAndKeywordAssociated(QStringLiteral("T1"), k));
  EXPECT_TRUE(XqvTopicsKeywords->DissociateTopicFromKeyword(QStringLiteral("T2"), k));  // nothing to do
  EXPECT_TRUE(XqvTopicsKeywords->DissociateTopicFromKeyword(QStringLiteral("T1"), k));
  EXPECT_EQ(Count("topics_keywords"), 0);

  // Outside a generation: hidden in the contents stays, hidden goes with
  // everything below it; a looping parent chain ends.
  Topic(QStringLiteral("TOC"), PT, 1);
  Topic(QStringLiteral("HID"), PT, 2);
  // This topic carries no flag of its own; it drops out because its parent HID is hidden.
  Topic(QStringLiteral("UNDER"), QStringLiteral("HID"));
  // L1 and L2 name each other as parent, so a walk up the chain has to notice the loop or it would
  // never end.
  Topic(QStringLiteral("L1"), QStringLiteral("L2"));
  Topic(QStringLiteral("L2"), QStringLiteral("L1"));
  for (const char* t : {"T1", "TOC", "HID", "UNDER", "L1"})
    ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(QString::fromLatin1(t), k));
  // Of the five associated topics, HID falls to its own flag and UNDER to its parent's. L1 stays,
  // since no topic in its loop is hidden. The result keeps the order in which the pairs were
  // added.
  EXPECT_EQ(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(k),
            (QStringList{QStringLiteral("T1"), QStringLiteral("TOC"), QStringLiteral("L1")}));
  // Once set, the hook decides alone: HID is listed in spite of its flag, and T1, TOC and L1 drop
  // out.
  XqvTopicIsGeneratedHook() = [](const QString& id) { return id == QLatin1String("HID"); };
  EXPECT_EQ(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(k), QStringList{QStringLiteral("HID")});
  // The hook is shared state, so it is cleared here or later tests would get its answers.
  XqvTopicIsGeneratedHook() = nullptr;
}

TEST_F(Associations, TagsSystemAndCustom) {
  EXPECT_EQ(XqvTags->GetTagListSystem(), XqvSystemTags());
  EXPECT_EQ(XqvSystemTags().size(), 9);
  // Blanks around the name are ignored.
  EXPECT_TRUE(XqvTags->IsSystemTag(QStringLiteral("  QtHelp ")));
  EXPECT_EQ(XqvTags->CreateTag(QStringLiteral("  Print  ")), QStringLiteral("Print"));
  // An empty result means the tag was refused, here and for the name made of blanks below.
  EXPECT_TRUE(XqvTags->CreateTag(QStringLiteral("PDF")).isEmpty());
  EXPECT_TRUE(XqvTags->CreateTag(QStringLiteral("   ")).isEmpty());
  // The name matches "Print" regardless of case. The caller gets back its own trimmed spelling,
  // not the stored one.
  EXPECT_EQ(XqvTags->CreateTag(QStringLiteral(" print")), QStringLiteral("print"));  // exists: nothing stored
  // A name with both kinds of quotes shows that look-ups by tag name cope with either.
  EXPECT_EQ(XqvTags->CreateTag(QStringLiteral("Ann's \"draft\"")), QStringLiteral("Ann's \"draft\""));
  // Nine system tags plus the two stored ones, "Print" and the quoted name, make 11. Passing false
  // leaves the system tags out.
  EXPECT_EQ(XqvTags->GetTagCount(true), 11);
  EXPECT_EQ(XqvTags->GetTagCount(false), 2);
  const QStringList all = XqvTags->GetTagListAll();
  ASSERT_EQ(all.size(), 11);
  EXPECT_EQ(all.first(), QStringLiteral("Ann's \"draft\""));
  // The whole list is sorted without regard to case, system and custom tags mixed, and no two
  // neighbours may be out of order.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  }));
  EXPECT_EQ(XqvTags->GetTagListCustom(), (QStringList{QStringLiteral("Ann's \"draft\""), QStringLiteral("Print")}));

  Topic(QStringLiteral("T1"), PT);
  Topic(QStringLiteral("T2"), PT);
  const QString quoted = QStringLiteral("Ann's \"draft\"");
  EXPECT_FALSE(XqvTopicsTags->AssociateTopicWithTag(PT, QStringLiteral("Print")));
  EXPECT_FALSE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("NOPE"), QStringLiteral("Print")));
  // A tag must exist before it can be associated; the call does not create it.
  EXPECT_FALSE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("unknown")));
  EXPECT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("epub")));
  EXPECT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("epub")));
  EXPECT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), QStringLiteral("Print")));
  EXPECT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T1"), quoted));
  EXPECT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QStringLiteral("T2"), quoted));
  // Five calls succeeded but the second "epub" repeated a pair, which leaves three rows for T1 and
  // one for T2.
  EXPECT_EQ(Count("topics_tags"), 4);
  EXPECT_EQ(Count("tags"), 2);  // system tags are never stored
  EXPECT_TRUE(XqvTopicsTags->AreTopicAndTagAssociated(QStringLiteral("T1"), QStringLiteral("PRINT")));
  // The check above ignores case, but the removal does not: "PRINT" matches no row, and the call
  // still reports success.
  EXPECT_TRUE(XqvTopicsTags->DissociateTopicFromTag(QStringLiteral("T1"), QStringLiteral("PRINT")));
  EXPECT_EQ(Count("topics_tags"), 4);  // exact names only
  EXPECT_EQ(XqvTopicsTags->GetTopicsAssociatedWithTag(quoted), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
  // The start of a tag name finds nothing, because the whole name is compared.
  EXPECT_TRUE(XqvTopicsTags->GetTopicsAssociatedWithTag(QStringLiteral("Ann's")).isEmpty());
  XqvTags->DeleteCustomTag(quoted);
  EXPECT_EQ(Count("tags"), 1);
  EXPECT_EQ(Count("topics_tags"), 4);  // the associations are the caller's
  // Removes the quoted tag from both topics, leaving T1 with its other two tags and T2 with none.
  XqvTopicsTags->DissociateAllForTag(quoted);
  EXPECT_EQ(XqvTopicsTags->GetTagsAssociatedWithTopic(QStringLiteral("T1")),
            (QStringList{QStringLiteral("epub"), QStringLiteral("Print")}));
  EXPECT_TRUE(XqvTopicsTags->GetTagsAssociatedWithTopic(QStringLiteral("T2")).isEmpty());
  XqvTags->DeleteAllCustomTags();
  // The system tags are still counted after all custom tags are deleted.
  EXPECT_EQ(XqvTags->GetTagCount(true), 9);
}

TEST_F(Associations, CustomPropertiesAndMeta) {
  Topic(QStringLiteral("T1"), PT);
  // Setting a property on an unknown topic does nothing. The call returns no result here, so the
  // row count has to show it.
  XqvTopicsProperties->SetTopicCustomPropertyValue(QStringLiteral("NOPE"), QStringLiteral("a"), QStringLiteral("1"));
  EXPECT_EQ(Count("topicsproperties"), 0);
  XqvTopicsProperties->SetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("Owner"), QStringLiteral("Ann"));
  // Property names compare without case, so this updates the first row. The row keeps the spelling
  // "Owner" and takes the value "Bob".
  XqvTopicsProperties->SetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("OWNER"), QStringLiteral("Bob"));
  ASSERT_EQ(XqvTopicsProperties->GetTopicCustomPropertiesList(QStringLiteral("T1")),
            (TXqvTopicsPropertyInfoArray{{QStringLiteral("Owner"), QStringLiteral("Bob"), QStringLiteral("T1")}}));
  // This row is added without a value, to tell a property that exists but is empty from one that
  // is missing.
  Add("topicsproperties", {{"key", QStringLiteral("Empty")}, {"idtopic", QStringLiteral("T1")}});
  EXPECT_TRUE(XqvTopicsProperties->GetTopicCustomPropertyExists(QStringLiteral("T1"), QStringLiteral("empty")));
  EXPECT_TRUE(XqvTopicsProperties->GetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("Empty")).isEmpty());
  // Changing nothing but the case counts as a name already taken. The next two calls fail because
  // "Empty" exists and because "Gone" does not.
  EXPECT_FALSE(XqvTopicsProperties->RenameTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("Owner"), QStringLiteral("owner")));
  EXPECT_FALSE(XqvTopicsProperties->RenameTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("Owner"), QStringLiteral("EMPTY")));
  EXPECT_FALSE(XqvTopicsProperties->RenameTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("Gone"), QStringLiteral("X")));
  // The old name is found without regard to case, and the value moves along to the new name.
  EXPECT_TRUE(XqvTopicsProperties->RenameTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("owner"), QStringLiteral("Author")));
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("author")), QStringLiteral("Bob"));
  XqvTopicsProperties->DeleteTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("EMPTY"));
  EXPECT_EQ(Count("topicsproperties"), 1);

  EXPECT_FALSE(XqvTopicsMeta->GetItemMetaBoolValue(QStringLiteral("T1"), QStringLiteral("PageBreakBefore"), false));
  XqvTopicsMeta->SetItemMetaBoolValue(QStringLiteral("T1"), QStringLiteral("PageBreakBefore"), true);
  // The default passed is false, so a true answer can come only from the stored value.
  EXPECT_TRUE(XqvTopicsMeta->GetItemMetaBoolValue(QStringLiteral("T1"), QStringLiteral("PageBreakBefore"), false));
  XqvTopicsMeta->SetItemMetaListValue(QStringLiteral("T1"), QStringLiteral("Aliases"), {QStringLiteral("one"), QStringLiteral("two words")});
  // Lists are stored as one string with a bar between the items, and an item that contains a space
  // is put in quotes.
  EXPECT_EQ(XqvTopicsMeta->GetItemMetaStringValue(QStringLiteral("T1"), QStringLiteral("Aliases")), QStringLiteral("one|\"two words\""));
}

// Lists, pairs and properties read from the indexes give what the reads
// through the cursor give (a batch's reads go through it), also after rows
// were added and removed since the indexes were built; the cursor stays. A
// sort on the table orders the lists, and a filter is replaced by the
// look-up and put back, as before.
TEST_F(Associations, ReadsFromTheIndexesAgreeWithReadsThroughTheCursor) {
  for (const char* t : {"T1", "T2", "T3"}) Topic(QString::fromLatin1(t), PT);
  // Writes the pair straight into the table. The association call would refuse these keyword ids,
  // since no such keywords are created here.
  auto pair = [&](const char* aTopic, const char* aKeyword) {
    Add("topics_keywords", {{"idtopic", QString::fromLatin1(aTopic)}, {"idkeyword", QString::fromLatin1(aKeyword)}});
  };
  auto prop = [&](const char* aTopic, const char* aKey, const char* aValue) {
    Add("topicsproperties", {{"idtopic", QString::fromLatin1(aTopic)}, {"key", QString::fromLatin1(aKey)},
                             {"value", QString::fromLatin1(aValue)}});
  };
  pair("T1", "K2");
  pair("T2", "K1");
  pair("T1", "K1");
  pair("t1", "K3");  // another id: topic ids compare exactly
  prop("T1", "Owner", "Ann");
  // Setting the property through its function would have changed the "Owner" row. Adding the row
  // directly gives T1 two rows whose names differ only in case.
  prop("T1", "OWNER", "Bob");  // the first row of a name counts
  prop("T2", "Stra\u00DFe", "x");
  Add("topics_tags", {{"idtopic", QStringLiteral("T1")}, {"tagName", QStringLiteral("pdf")}});
  TXqvMemDataTable& keywords = *XqvTopicsKeywords->DataTable();
  TXqvMemDataTable& props = *XqvTopicsProperties->DataTable();
  // Flattens the reads into plain strings, one for each topic id and then one each for a keyword
  // and a tag, so two complete sets of answers can be compared at once.
  auto answers = [&] {
    QStringList r;
    // Covers an id that differs only in case, one that has no rows at first, and an empty one.
    for (const char* t : {"T1", "T2", "t1", "T3", ""}) {
      const QString id = QString::fromLatin1(t);
      QStringList list;
      for (const auto& p : XqvTopicsProperties->GetTopicCustomPropertiesList(id)) list << p.key + QLatin1Char('=') + p.value;
      r << QStringList{id, XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(id).join(QLatin1Char(',')),
                       XqvTopicsTags->GetTagsAssociatedWithTopic(id).join(QLatin1Char(',')),
                       XqvTopicsProperties->GetTopicCustomPropertyValue(id, QStringLiteral("owner")),
                       XqvTopicsProperties->GetTopicCustomPropertyExists(id, QStringLiteral("STRASSE")) ? "y" : "n",
                       XqvTopicsProperties->GetTopicCustomPropertyExists(id, QStringLiteral("stra\u00DFE")) ? "y" : "n",
                       list.join(QLatin1Char(','))}
               .join(QLatin1Char('|'));
    }
    r << XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(QStringLiteral("K1")).join(QLatin1Char(','));
    r << XqvTopicsTags->GetTopicsAssociatedWithTag(QStringLiteral("pdf")).join(QLatin1Char(','));
    return r;
  };
  // Takes the answers twice over the same rows, first while the objects are locked and the reads
  // go through the cursor, then unlocked and from the indexes. The two must be equal.
  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    for (TXqvFuncBase* o : std::initializer_list<TXqvFuncBase*>{XqvTopicsKeywords, XqvTopicsTags, XqvTopicsProperties})
      o->LockState();
    const QStringList throughTheCursor = answers();
    // Must come before the second round of answers, or the cursor reads would be compared with
    // themselves.
    for (TXqvFuncBase* o : std::initializer_list<TXqvFuncBase*>{XqvTopicsKeywords, XqvTopicsTags, XqvTopicsProperties})
      o->UnlockState();
    // Both tables hold at least three rows at each check, so record 2 exists. Starting away from
    // the first row makes a cursor that was moved and not put back easier to notice.
    keywords.SetRecNo(2);
    props.SetRecNo(2);
    const qint64 k = keywords.CurrentRowId(), p = props.CurrentRowId();
    EXPECT_EQ(answers(), throughTheCursor);
    EXPECT_EQ(keywords.CurrentRowId(), k);
    EXPECT_EQ(props.CurrentRowId(), p);
  };
  check("as built");
  // Without a sort the keywords come in the order the rows were added: K2 before K1.
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T1")),
            (QStringList{QStringLiteral("K2"), QStringLiteral("K1")}));
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("owner")),
            QStringLiteral("Ann"));
  // These rows arrive after the indexes were first used, so an index that was not brought up to
  // date would miss them.
  pair("T2", "K4");
  prop("T3", "owner", "Cy");
  check("after additions");
  XqvTopicsKeywords->DissociateTopicFromKeyword(QStringLiteral("T1"), QStringLiteral("K2"));
  // Deletes just the first row that matches the name. The "OWNER" row stays, which is why the
  // value read further down changes from "Ann" to "Bob".
  XqvTopicsProperties->DeleteTopicCustomProperty(QStringLiteral("T1"), QStringLiteral("Owner"));
  check("after removals");
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertyValue(QStringLiteral("T1"), QStringLiteral("owner")),
            QStringLiteral("Bob"));

  // A sort orders the list; a filter is replaced for the look-up and stays.
  pair("T1", "K0");
  keywords.Sort({QStringLiteral("idkeyword")}, {TXqvSortDirection::sdAscending});
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T1")),
            (QStringList{QStringLiteral("K0"), QStringLiteral("K1")}));
  // An empty sort brings back the order of adding, so K0, added last, comes after K1 again.
  keywords.Sort({}, {});
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T1")),
            (QStringList{QStringLiteral("K1"), QStringLiteral("K0")}));
  // The filter hides the rows of T1 on purpose: the look-up for T1 must still find them.
  const QString filter = XqvFilterEquals(QStringLiteral("idtopic"), QStringLiteral("T2"));
  keywords.SetFilter(filter);
  keywords.SetFiltered(true);
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T1")),
            (QStringList{QStringLiteral("K1"), QStringLiteral("K0")}));
  EXPECT_EQ(keywords.Filter(), filter);
  // Two rows pass the filter, T2 with K1 and T2 with K4, so the filter is in force again after the
  // look-up.
  EXPECT_EQ(keywords.RecordCount(), 2);
  keywords.SetFiltered(false);
}

TEST_F(Associations, DeletingATopicRemovesExactlyItsRows) {
  const QString k = Keyword(QStringLiteral("K"), PK);
  XqvTags->CreateTag(QStringLiteral("web"));
  // Gives both topics the same set of rows, one in each dependent table, so that T2 shows whether
  // the deletion takes too much.
  for (const char* id : {"T1", "T2"}) {
    const QString t = QString::fromLatin1(id);
    Topic(t, PT);
    XqvTopicsKeywords->AssociateTopicWithKeyword(t, k);
    XqvTopicsTags->AssociateTopicWithTag(t, QStringLiteral("web"));
    XqvTopicsProperties->SetTopicCustomPropertyValue(t, QStringLiteral("p"), t);
    XqvTopicsMeta->SetItemMetaStringValue(t, QStringLiteral("Aliases"), t);
  }
  QStringList events;
  const int sub = XqvTestBus()->OnTopicCustomPropertiesChanged().Add([&](QString id) { events << id; });
  // Delete works on the current row, so the test stops here if T1 is not found.
  ASSERT_TRUE(T("topics").Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")}));
  // The row is deleted on the table itself and not through a topic function, so the clean-up has
  // to follow from the table deletion.
  T("topics").Delete();
  XqvTestBus()->OnTopicCustomPropertiesChanged().Remove(sub);
  for (const char* table : {"topics_keywords", "topics_tags", "topicsproperties", "topicsmeta"}) {
    auto c = T(table).Clone();
    // One row per table must remain, and the check below makes sure it is the one that belongs to
    // T2.
    ASSERT_EQ(c->RecordCount(), 1) << table;
    c->First();
    EXPECT_EQ(c->AsString(QStringLiteral("idtopic")), QStringLiteral("T2")) << table;
  }
  // The deletion raises a single change event, and it carries an empty id, not "T1".
  EXPECT_EQ(events, QStringList{QString()});
  // The keywords and the tag outlive the topic; what goes is their link to it.
  EXPECT_EQ(Count("keywords"), 2);
  EXPECT_EQ(Count("tags"), 1);
}

TEST_F(Associations, StatusesAndTheirOrder) {
  const QString builtIn = QString::fromLatin1(kXqvBuiltInStatusId);
  Add("status", {{"idstatus", builtIn}, {"caption", QStringLiteral("Complete")}, {"order", 0}, {"color", 0x00FF00}});
  // With a single status there is no neighbour on either side, and the answer is an empty id.
  EXPECT_TRUE(XqvStatus->GetStatusNext(builtIn).isEmpty());
  EXPECT_TRUE(XqvStatus->GetStatusPrevious(builtIn).isEmpty());
  // The caption differs from the built-in one only in case, which sets up the look-up by caption
  // below.
  Add("status", {{"idstatus", QStringLiteral("B")}, {"caption", QStringLiteral("complete")}, {"order", 1}});
  Add("status", {{"idstatus", QStringLiteral("C")}, {"caption", QStringLiteral("Draft")}, {"order", 2}});
  Add("status", {{"idstatus", QStringLiteral("D")}, {"caption", QStringLiteral("Review")}, {"order", 3}});
  const QString n = XqvStatus->CreateStatus();
  // The four existing statuses hold orders 0 to 3, so the new one goes to the end with 4.
  EXPECT_EQ(XqvStatus->GetStatusOrder(n), 4);
  EXPECT_EQ(XqvStatus->GetStatusCaption(n), QStringLiteral("New status"));
  EXPECT_EQ(XqvStatus->GetStatusCount(), 5);
  EXPECT_EQ(XqvStatus->GetStatusByCaption(QStringLiteral("COMPLETE")), builtIn);  // the lower order wins
  EXPECT_EQ(XqvStatus->GetStatusFirst(), builtIn);
  EXPECT_EQ(XqvStatus->GetStatusNext(QStringLiteral("C")), QStringLiteral("D"));
  EXPECT_EQ(XqvStatus->GetStatusPrevious(QStringLiteral("C")), QStringLiteral("B"));
  // The built-in status cannot be deleted. An ordinary one can, but a second attempt fails because
  // it is gone.
  EXPECT_FALSE(XqvStatus->DeleteStatus(builtIn));
  EXPECT_TRUE(XqvStatus->GetStatusExists(builtIn));
  EXPECT_TRUE(XqvStatus->DeleteStatus(n));
  EXPECT_FALSE(XqvStatus->DeleteStatus(n));

  // Prints each status as the first character of its id and its order. The built-in id starts with
  // 9, so "90" is the built-in status at order 0.
  auto orders = [] {
    QStringList r;
    for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) r << s.Id.left(1) + QString::number(s.Order);
    return r;
  };
  XqvStatus->DeleteStatus(QStringLiteral("D"));
  // A 0, B 1, C 2 with the built-in status as A.
  XqvStatus->MoveStatusAfter(builtIn, builtIn);
  XqvStatus->MoveStatusBefore(builtIn, builtIn);
  EXPECT_EQ(orders(), (QStringList{QStringLiteral("90"), QStringLiteral("B1"), QStringLiteral("C2")}));
  // The built-in status takes the order after C, 2 + 1 = 3. Nothing else shifts, and the gap at 0
  // is not closed.
  XqvStatus->MoveStatusAfter(builtIn, QStringLiteral("C"));
  EXPECT_EQ(orders(), (QStringList{QStringLiteral("B1"), QStringLiteral("C2"), QStringLiteral("93")}));
  // C takes the order 3 of the built-in status, which is pushed up to 4. B lies below that point
  // and keeps 1.
  XqvStatus->MoveStatusBefore(QStringLiteral("C"), builtIn);
  EXPECT_EQ(orders(), (QStringList{QStringLiteral("B1"), QStringLiteral("C3"), QStringLiteral("94")}));
  // With A 0, B 1, C 2: C before A gives C 0, A 1, B 2.
  for (const auto& [id, o] : {std::pair{builtIn, 0}, std::pair{QStringLiteral("B"), 1}, std::pair{QStringLiteral("C"), 2}}) {
    auto row = T("status").Clone();
    ASSERT_TRUE(row->Locate(QStringLiteral("idstatus"), {id}));
    row->Edit();
    row->SetValue(QStringLiteral("order"), o);
    row->Post();
  }
  // The target holds the lowest order, so C takes 0 and the two others each move up by one.
  XqvStatus->MoveStatusBefore(QStringLiteral("C"), builtIn);
  EXPECT_EQ(orders(), (QStringList{QStringLiteral("C0"), QStringLiteral("91"), QStringLiteral("B2")}));
  XqvStatus->MoveStatusFirst(builtIn);
  EXPECT_EQ(XqvStatus->GetStatusFirst(), builtIn);
  XqvStatus->MoveStatusLast(QStringLiteral("B"));
  EXPECT_EQ(XqvStatus->GetStatusList().last().Id, QStringLiteral("B"));
  XqvStatus->SetStatusCaption(QStringLiteral("B"), QString());  // stored unchanged
  EXPECT_TRUE(XqvStatus->GetStatusCaption(QStringLiteral("B")).isEmpty());
  XqvStatus->SetStatusColor(QStringLiteral("B"), 0x123456);
  EXPECT_EQ(XqvStatus->GetStatusColor(QStringLiteral("B")), 0x123456);
  XqvStatus->DeleteAllStatus();
  // Deleting all statuses spares the built-in one, so the list never becomes empty this way.
  EXPECT_EQ(XqvStatus->GetStatusList().size(), 1);
  EXPECT_EQ(XqvStatus->GetStatusFirst(), builtIn);
}
