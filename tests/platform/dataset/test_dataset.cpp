/*
 * Tests the in-memory tables: a TXqvMemTableStore owns the rows and the log of changes, and
 * TXqvMemDataTable cursors on it have their own filter, sort order and position. A change runs
 * through Append or Edit, then SetValue, then Post; the store logs it until CommitChange or
 * RevertChanges clears it. Some tests compare indexed answers with those of a plain scan, two of
 * them over long pseudo-random runs with fixed seeds, so a failing step can be repeated.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "Xqv.DataSet.Filter.h"
#include "Xqv.DataSet.h"

namespace {

// Builds a fresh store per call, so tests can't disturb one another. They rely on the row order A,
// B, C, D and on column positions, such as 0 for idtopics and 2 for caption in the change log.
std::shared_ptr<TXqvMemTableStore> Topics() {
  auto s = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  s->SetColumns({{QStringLiteral("idtopics"), TXqvDataType::ftString},
                 {QStringLiteral("idparent"), TXqvDataType::ftString},
                 {QStringLiteral("caption"), TXqvDataType::ftString},
                 {QStringLiteral("order"), TXqvDataType::ftInteger},
                 {QStringLiteral("visible"), TXqvDataType::ftShortInt}});
  // The rows hold the awkward values the tests need: a null parent (A), a null order (C), a
  // caption in lower case (B) and one with a quote (D). Loading them logs no change.
  s->LoadRows({{QStringLiteral("A"), QVariant(), QStringLiteral("Alpha"), 2, -1},
               {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("beta"), 1, 0},
               {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("Gamma"), QVariant(), -1},
               {QStringLiteral("D"), QStringLiteral("B"), QStringLiteral("it's"), 3, 0}});
  return s;
}

// Collects one field in the cursor's current filter and sort order. It moves the cursor and leaves
// it past the last row, so callers must position it again before they edit.
QStringList Walk(TXqvMemDataTable& t, const char* field = "idtopics") {
  QStringList r;
  for (t.First(); !t.Eof(); t.Next()) r << t.AsString(QString::fromLatin1(field));
  return r;
}

}  // namespace

TEST(DataSet, ClonesShareRowsButNotCursors) {
  auto store = Topics();
  TXqvMemDataTable ui(store);
  auto api = ui.Clone();
  api->SetFilter(XqvFilterEquals(QStringLiteral("idparent"), QStringLiteral("A")));
  api->SetFiltered(true);
  api->Sort({QStringLiteral("order")}, {TXqvSortDirection::sdDescending});
  // Puts ui on the last row before api is walked; a shared position would show as a changed RecNo
  // below.
  ui.SetRecNo(4);
  EXPECT_EQ(Walk(*api), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));  // null sorts first ascending
  EXPECT_EQ(ui.RecNo(), 4);
  EXPECT_EQ(ui.RecordCount(), 4);
  // A row changed through one cursor is seen by the other.
  api->First();
  api->Edit();
  api->SetValue(QStringLiteral("caption"), QStringLiteral("Beta!"));
  api->Post();
  ui.Locate(QStringLiteral("idtopics"), {QStringLiteral("B")});
  EXPECT_EQ(ui.AsString(QStringLiteral("caption")), QStringLiteral("Beta!"));
  // Both cursors write to the one log of the store, and the single Post makes a single entry.
  EXPECT_EQ(store->GetChanges().size(), 1);
}

TEST(DataSet, SortNullsAndTypes) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  t.Sort({QStringLiteral("order")}, {TXqvSortDirection::sdAscending});
  EXPECT_EQ(Walk(t), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("D")}));
  // Text sorts without regard to case: by character code "Gamma" would come before "beta".
  t.Sort({QStringLiteral("caption")}, {TXqvSortDirection::sdAscending});
  EXPECT_EQ(Walk(t, "caption"),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma"), QStringLiteral("it's")}));
  // 8-bit columns wrap like the storage they stand for.
  t.First();
  t.Edit();
  // 200 does not fit a signed 8-bit value, so it wraps to 200 - 256 = -56.
  t.SetValue(QStringLiteral("visible"), 200);
  EXPECT_EQ(t.AsInteger(QStringLiteral("visible")), -56);
  // True is stored as -1, not 1, which is also what the filter "visible = TRUE" has to match.
  t.SetValue(QStringLiteral("visible"), true);
  EXPECT_EQ(t.AsInteger(QStringLiteral("visible")), -1);
  EXPECT_THROW(t.SetValue(QStringLiteral("order"), QStringLiteral("x")), EXqvDataSetError);
  t.Cancel();
}

TEST(DataSet, DeletesAppendsAndChangeLog) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  // RecNo counts from 1, so this is B. After the two deletions A and C remain, which is why 9 is
  // clamped to 2.
  t.SetRecNo(2);
  t.Delete();  // the next row becomes current
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("C"));
  EXPECT_EQ(t.RecNo(), 2);
  t.Last();
  t.Delete();  // the last row: the previous one becomes current
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("C"));
  t.SetRecNo(9);  // clamped
  EXPECT_EQ(t.RecNo(), 2);

  t.Append();
  t.SetValue(QStringLiteral("idtopics"), QStringLiteral("N"));
  t.Post();
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("N"));
  t.Edit();
  t.SetValue(QStringLiteral("caption"), QStringLiteral("new"));
  t.Post();
  // The log keeps the order of the changes: B deleted, D deleted, N inserted. The later caption
  // edit is folded into the entry for N, so there are three entries, not four.
  const auto changes = store->GetChanges();
  ASSERT_EQ(changes.size(), 3);
  EXPECT_EQ(changes[0].Kind, TXqvChangeKind::ckDelete);
  EXPECT_EQ(changes[0].OldValues[0].toString(), QStringLiteral("B"));
  EXPECT_EQ(changes[2].Kind, TXqvChangeKind::ckInsert);  // insert then update stays one insert
  EXPECT_EQ(changes[2].NewValues[2].toString(), QStringLiteral("new"));
  t.Delete();  // inserted and deleted before saving: nothing to send
  EXPECT_EQ(store->GetChanges().size(), 2);
  // Reverting brings back B and D, which makes four rows again, and empties the log.
  store->RevertChanges();
  EXPECT_EQ(TXqvMemDataTable(store).RecordCount(), 4);
  EXPECT_FALSE(store->HasChanges());
}

TEST(DataSet, FiltersParseAndQuoteHostileValues) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  // Expected ids are in store order. A comparison with null is plain false, not unknown: C with
  // its null order fails "order > 1", and "NOT (idparent = 'A')" keeps A, whose parent is null.
  // LIKE ignores case, so 'g%' finds "Gamma".
  const struct {
    const char* filter;
    const char* ids;
  } cases[] = {
      {"idparent = 'A'", "B,C"},
      {"[idparent] = 'A' AND order > 1", ""},
      {"order >= 2 OR caption LIKE 'g%'", "A,C,D"},
      {"NOT (idparent = 'A')", "A,D"},
      {"order IS NULL", "C"},
      {"idparent IS NOT NULL AND visible = TRUE", "C"},
      {"idtopics IN ('A', 'D')", "A,D"},
      {"caption = 'it''s'", "D"},
      {"caption <> 'Alpha'", "B,C,D"},
  };
  for (const auto& c : cases) {
    t.SetFilter(QString::fromUtf8(c.filter));
    t.SetFiltered(true);
    EXPECT_EQ(Walk(t).join(QLatin1Char(',')), QString::fromUtf8(c.ids)) << c.filter;
    EXPECT_EQ(t.Filter(), QString::fromUtf8(c.filter));
  }
  // A hostile value stays one literal.
  for (const QString& hostile : {QStringLiteral("x' OR '1'='1"), QStringLiteral("'"), QStringLiteral("A'' OR ''")}) {
    // XqvFilterEquals has to double the quotes. Pasted in as it is, the first value would end its
    // literal early and add an OR condition to the filter. No topic has such a parent, so the
    // count must be 0.
    t.SetFilter(XqvFilterEquals(QStringLiteral("idparent"), hostile));
    EXPECT_EQ(t.RecordCount(), 0) << hostile.toStdString();
  }
  t.SetFilter(XqvFilterEquals(QStringLiteral("caption"), QStringLiteral("it's")));
  EXPECT_EQ(Walk(t), QStringList{QStringLiteral("D")});
  // The filter is parsed when it is set, so a missing value, an open parenthesis, an unknown field
  // or an open string throws here and not later during a walk.
  for (const char* bad : {"idparent = ", "(a = 'x'", "nosuchfield = 1", "caption = 'open"}) {
    EXPECT_THROW(t.SetFilter(QString::fromLatin1(bad)), EXqvDataSetError) << bad;
  }
  EXPECT_EQ(t.Filter(), XqvFilterEquals(QStringLiteral("caption"), QStringLiteral("it's")));  // unchanged
}

TEST(DataSet, LocateOnSeveralFieldsAndCase) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  // Field names are separated by semicolons, and the values follow in the same order. All of them
  // must match in one row.
  EXPECT_TRUE(t.Locate(QStringLiteral("idparent;caption"), {QStringLiteral("A"), QStringLiteral("Gamma")}));
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("C"));
  // Case counts unless the third argument is true.
  EXPECT_FALSE(t.Locate(QStringLiteral("caption"), {QStringLiteral("gamma")}));
  EXPECT_TRUE(t.Locate(QStringLiteral("caption"), {QStringLiteral("gamma")}, true));
  EXPECT_TRUE(t.Locate(QStringLiteral("order"), {QVariant()}));  // null matches null
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("C"));
  // An unknown field is an error, not a failed search, so it throws instead of returning false.
  EXPECT_THROW(t.Locate(QStringLiteral("nosuch"), {1}), EXqvDataSetError);
}

TEST(DataSet, IndexedEqualityFilterAgreesWithScan) {
  auto store = std::make_shared<TXqvMemTableStore>();
  store->SetColumns({{QStringLiteral("id"), TXqvDataType::ftString}, {QStringLiteral("parent"), TXqvDataType::ftString}});
  QList<QVariantList> rows;
  // Parents run from 0 to 6 in turn, so '3' matches rows 3, 10, 17 and so on up to 493, 71 in all.
  for (int i = 0; i < 500; ++i) rows.append({QString::number(i), QString::number(i % 7)});
  store->LoadRows(rows);
  TXqvMemDataTable indexed(store), scanned(store);
  indexed.SetFilter(QStringLiteral("parent = '3'"));
  indexed.SetFiltered(true);
  // No row has the parent 'none', so the second condition changes the form of the filter but not
  // its result.
  scanned.SetFilter(QStringLiteral("parent = '3' OR parent = 'none'"));  // not a pure equality
  scanned.SetFiltered(true);
  EXPECT_EQ(Walk(indexed, "id"), Walk(scanned, "id"));
  // The walk left the cursor past the end; First puts it on row 3. Once that row's parent is 4 it
  // must drop out of both views.
  indexed.First();
  indexed.Edit();
  indexed.SetValue(QStringLiteral("parent"), QStringLiteral("4"));
  indexed.Post();  // the index follows the store's version
  EXPECT_EQ(Walk(indexed, "id"), Walk(scanned, "id"));
}

TEST(DataSet, CommittingRowsOneByOneKeepsTheLogExact) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  std::vector<qint64> ids;
  for (int i = 0; i < 200; ++i) {
    t.Append();
    t.SetValue(QStringLiteral("idtopics"), QStringLiteral("N%1").arg(i));
    t.Post();
    // The id stays with the row while positions shift, so it can name the row to CommitChange and
    // GotoRowId later.
    ids.push_back(t.CurrentRowId());
  }
  // Commits 199 of the 200 inserts. The one left over shows whether commits from the front of the
  // log disturb the entries behind them.
  for (size_t i = 0; i + 1 < ids.size(); ++i) store->CommitChange(ids[i]);  // all but the last
  ASSERT_EQ(store->GetChanges().size(), 1);
  // A committed row changed again is logged once more, as an update.
  ASSERT_TRUE(t.GotoRowId(ids[5]));
  t.Edit();
  t.SetValue(QStringLiteral("caption"), QStringLiteral("again"));
  t.Post();
  const auto changes = store->GetChanges();
  ASSERT_EQ(changes.size(), 2);
  // The insert that was never committed is the older entry, so it comes before the new update.
  EXPECT_EQ(changes[0].RowId, ids.back());
  EXPECT_EQ(changes[1].RowId, ids[5]);
  EXPECT_EQ(changes[1].Kind, TXqvChangeKind::ckUpdate);
  store->RevertChanges();
  // Reverting takes out the one uncommitted row. The 199 committed ones stay beside the 4 loaded
  // ones.
  EXPECT_EQ(TXqvMemDataTable(store).RecordCount(), 4 + 199);
  EXPECT_FALSE(store->HasChanges());
}

// Locates on several columns and without letter case are answered from the
// first column's index too: they find what a scan finds, among texts that
// only case folding tells apart (sharp s, long s, the Kelvin sign, title-case
// digraphs, a letter outside the basic plane, an unpaired surrogate).
TEST(DataSet, IndexedLocatesOnSeveralColumnsAndWithoutCaseAgreeWithAScan) {
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("meta"));
  store->SetColumns({{QStringLiteral("owner"), TXqvDataType::ftString},
                     {QStringLiteral("key"), TXqvDataType::ftString},
                     {QStringLiteral("n"), TXqvDataType::ftInteger}});
  store->LoadRows({});
  // The null QString at the end stands for a row without a key, and for a search for null.
  const QStringList words{QStringLiteral("Aliases"), QStringLiteral("ALIASES"), QStringLiteral("stra\u00DFe"),
                          QStringLiteral("STRASSE"), QStringLiteral("\u017F"), QStringLiteral("S"),
                          QStringLiteral("\u212A"), QStringLiteral("k"), QStringLiteral("\u01C4"),
                          QStringLiteral("\u01C5"), QStringLiteral("\u01C6"), QString::fromUcs4(U"\U00010400"),
                          QString::fromUcs4(U"\U00010428"), QString(QChar(0xD800)), QString()};
  TXqvMemDataTable t(store), scan(store);
  uint seed = 777;
  // A linear congruential generator that wraps in unsigned arithmetic. The low eight bits are
  // shifted out because they repeat after short periods. The result lies in 0 to aBound - 1, so
  // aBound must not be 0.
  auto next = [&seed](uint aBound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % aBound;
  };
  auto word = [&] { return words[int(next(uint(words.size())))]; };
  for (int step = 0; step < 2000; ++step) {
    // 0 to 3 append, 4 and 5 change the owner, 6 deletes, and 7 to 9 locate, with 9 the one that
    // heeds case. An empty table always gets a row first, since next(0) would divide by zero.
    const uint op = next(10);
    if (op < 4 || t.RecordCount() == 0) {
      t.Append();
      t.SetValue(QStringLiteral("owner"), next(3) == 0 ? QStringLiteral("t") : QStringLiteral("T"));
      const QString w = word();
      // A null word leaves the field unset, so that it reads as null.
      if (!w.isNull()) t.SetValue(QStringLiteral("key"), w);
      t.SetValue(QStringLiteral("n"), step);
      t.Post();
    } else if (op < 6) {
      t.SetRecNo(int(next(uint(t.RecordCount()))) + 1);
      t.Edit();
      // The letter U+0163 equals neither "t" nor "T" even without case, so such a row leaves the
      // matches for both owners.
      t.SetValue(QStringLiteral("owner"), next(2) ? QStringLiteral("t") : QStringLiteral("\u0163"));
      t.Post();
    } else if (op < 7) {
      t.SetRecNo(int(next(uint(t.RecordCount()))) + 1);
      t.Delete();
    } else {
      const bool ci = op != 9;
      const QString owner = next(2) ? QStringLiteral("T") : QStringLiteral("t"), key = word();
      // A null key goes in as an invalid QVariant, so that the search is for null and not for a
      // text.
      const QVariantList values{owner, key.isNull() ? QVariant() : QVariant(key)};
      const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
      // RecNo starts at 1, which leaves 0 free to mean not found.
      int expected = 0;
      for (scan.First(); !scan.Eof(); scan.Next()) {
        const bool keyOk = key.isNull() ? scan.IsNull(QStringLiteral("key"))
                                        : !scan.IsNull(QStringLiteral("key")) &&
                                              scan.AsString(QStringLiteral("key")).compare(key, cs) == 0;
        if (scan.AsString(QStringLiteral("owner")).compare(owner, cs) == 0 && keyOk) {
          // Keys repeat, so the first match in view order is the one Locate must stop at.
          expected = scan.RecNo();
          break;
        }
      }
      const bool found = t.Locate(QStringLiteral("owner;key"), values, ci);
      ASSERT_EQ(found, expected != 0) << "step " << step;
      if (found) {
        ASSERT_EQ(t.RecNo(), expected) << "step " << step;
      }
      // The same look-up from the second column's index.
      if (!key.isNull()) {
        // With the fields swapped, key is now the first column and its index answers. A new cursor
        // shows that the result does not hang on where t stood.
        TXqvMemDataTable other(store);
        ASSERT_EQ(other.Locate(QStringLiteral("key;owner"), {key, owner}, ci), found) << "step " << step;
        if (found) {
          ASSERT_EQ(other.RecNo(), expected) << "step " << step;
        }
      }
    }
  }
}

// Views that follow single-row changes, and locates answered from the hash
// index, agree with a cursor that scans: random appends, key changes (with
// duplicate keys), deletions and edits, on cursors that stand anywhere.
TEST(DataSet, FollowedViewsAndIndexedLocatesAgreeWithAScan) {
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("items"));
  store->SetColumns({{QStringLiteral("id"), TXqvDataType::ftString}, {QStringLiteral("n"), TXqvDataType::ftInteger}});
  store->LoadRows({});
  // Changes go through writer alone. The view of other must follow them, and its cursor is moved
  // by nothing but its own locates.
  TXqvMemDataTable writer(store), other(store);
  uint seed = 12345;
  auto next = [&seed](uint aBound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % aBound;
  };
  // Rows get keys K0 to K59, which soon repeat, while searches draw from K0 to K79. K60 and above
  // are never stored, so failed searches are covered as well.
  auto key = [&](uint aBound) { return QStringLiteral("K%1").arg(next(aBound)); };
  for (int step = 0; step < 3000; ++step) {
    const uint op = next(10);
    if (op < 4 || writer.RecordCount() == 0) {
      writer.Append();
      writer.SetValue(QStringLiteral("id"), key(60));
      writer.SetValue(QStringLiteral("n"), step);
      writer.Post();
    } else if (op < 6) {
      writer.SetRecNo(int(next(uint(writer.RecordCount()))) + 1);
      writer.Edit();
      writer.SetValue(QStringLiteral("id"), key(60));
      writer.Post();
    } else if (op < 7) {
      writer.SetRecNo(int(next(uint(writer.RecordCount()))) + 1);
      writer.Edit();
      // Changes a column that is not the key, so the row must still be found under the same id.
      writer.SetValue(QStringLiteral("n"), -step);
      writer.Post();
    } else if (op < 8) {
      writer.SetRecNo(int(next(uint(writer.RecordCount()))) + 1);
      writer.Delete();
    } else {
      const QString k = key(80);
      TXqvMemDataTable scan(store);
      scan.Sort({QStringLiteral("n")}, {TXqvSortDirection::sdAscending});
      scan.Sort({}, {});  // a view built from scratch
      int expected = 0;
      for (scan.First(); !scan.Eof(); scan.Next())
        if (scan.AsString(QStringLiteral("id")) == k) {
          expected = scan.RecNo();
          break;
        }
      TXqvMemDataTable& t = op == 8 ? writer : other;
      // A failed Locate must leave the cursor where it was, so its position is noted first.
      const int before = t.RecNo();
      const bool found = t.Locate(QStringLiteral("id"), {k});
      ASSERT_EQ(found, expected != 0) << "step " << step << " key " << k.toStdString();
      ASSERT_EQ(t.RecNo(), found ? expected : before) << "step " << step;
      if (found) ASSERT_EQ(t.AsString(QStringLiteral("id")), k);
    }
    // Every cursor's view is the store's order and stands on a real row.
    ASSERT_EQ(other.RecordCount(), store->RowCount());
    ASSERT_EQ(writer.RecordCount(), store->RowCount());
    // Comparing the whole order passes over all rows, so it is done on every 97th step, while the
    // counts are checked on each.
    if (store->RowCount() > 0 && step % 97 == 0)
      for (int i = 0; i < store->RowCount(); ++i)
        ASSERT_EQ(other.ValueAt(i, 0), store->RowAt(i)->Value(0)) << "step " << step;
  }
}

TEST(DataSet, LoadedRowsReadBackCoercedWithEqualTextsShared) {
  using DT = TXqvDataType;
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("all"));
  store->SetColumns({{QStringLiteral("s"), DT::ftString},   {QStringLiteral("m"), DT::ftMemo},
                     {QStringLiteral("b"), DT::ftShortInt}, {QStringLiteral("h"), DT::ftSmallInt},
                     {QStringLiteral("i"), DT::ftInteger},  {QStringLiteral("l"), DT::ftLargeInt},
                     {QStringLiteral("f"), DT::ftFloat},    {QStringLiteral("d"), DT::ftDateTime},
                     {QStringLiteral("x"), DT::ftBlob}});
  const QDateTime when(QDate(2026, 12, 27), QTime(18, 59, 18, 945));
  // A case puts one value into one column of a row of its own; the other fields of that row must
  // read back null.
  struct Case {
    int Column;
    QVariant In, Out;  // an invalid Out: the field reads back null
  };
  // Whole numbers that don't fit keep their low bits: 70000 - 65536 = 4464 in 16 bits, and 2 to
  // the power 33 leaves 0 in 32. Integer columns of all widths read back as qlonglong.
  const QList<Case> cases{
      {0, QStringLiteral("P1"), QStringLiteral("P1")}, {0, QString(), QString()},
      {0, 42, QStringLiteral("42")},                    {1, QString(5000, QLatin1Char('m')), QString(5000, QLatin1Char('m'))},
      {2, true, qlonglong(-1)},                         {2, 200, qlonglong(-56)},
      {2, QStringLiteral("7"), qlonglong(7)},           {3, 70000, qlonglong(4464)},
      {4, qlonglong(1) << 33, qlonglong(0)},            {5, qlonglong(1) << 40, qlonglong(1) << 40},
      {6, QStringLiteral("1.25"), 1.25},                {7, when, when},
      {7, when.toString(Qt::ISODateWithMs), when},      {8, QByteArray("\0\1", 2), QByteArray("\0\1", 2)},
      {8, QVariant(), QVariant()},
  };
  QList<QVariantList> rows;
  for (const Case& c : cases) {
    // The parentheses matter: they make a list of Column + 1 empty values, whereas braces would
    // make a list with the number as its one element.
    QVariantList r(c.Column + 1);  // the fields after it are missing: null
    r[c.Column] = c.In;
    rows << r;
  }
  QVariantList longer(12);  // a longer row is cut to the columns
  longer[0] = QStringLiteral("extra");
  longer[11] = QStringLiteral("beyond");
  rows << longer;
  store->LoadRows(rows);
  EXPECT_EQ(rows[4][2].typeId(), QMetaType::Bool);  // a copy handed in stays as it was
  TXqvMemDataTable t(store);
  ASSERT_EQ(t.RecordCount(), cases.size() + 1);
  t.First();
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("column %1, %2").arg(c.Column).arg(c.In.toString()).toStdString());
    for (int col = 0; col < t.FieldCount(); ++col) {
      const QVariant v = t.Value(col);
      // A null QString is still a valid QVariant, so the second case goes on to the comparison
      // below and must read back as a text. Only the invalid QVariant of the last case ends here.
      if (col != c.Column || !c.Out.isValid()) {
        EXPECT_TRUE(v.isNull());
        continue;
      }
      // The type is checked on its own because QVariant equality converts between number types and
      // would accept an int for a qlonglong.
      EXPECT_EQ(v.typeId(), c.Out.typeId());
      EXPECT_EQ(v, c.Out);
    }
    t.Next();
  }
  // Nine columns are defined, so the row of twelve values has lost its last three.
  EXPECT_EQ(store->RowAt(cases.size())->Width(), 9);
  EXPECT_EQ(t.AsString(QStringLiteral("s")), QStringLiteral("extra"));

  // Equal texts of a column share one string; moved in, the rows' own
  // strings are kept.
  QList<QVariantList> many;
  for (int i = 0; i < 600; ++i)
    many << QVariantList{QStringLiteral("id%1").arg(i), QStringLiteral("parent%1").arg(i % 3), QVariant(), QVariant(),
                         i};
  // This copy shares its characters with the list and keeps them alive, so their address can be
  // compared after the load.
  const QString firstId = many[0][0].toString();
  store->LoadRows(std::move(many));
  auto text = [&](int aRow, int aCol) {
    return store->RowAt(aRow)->TextRef(aCol)->constData();
  };
  EXPECT_EQ(text(0, 0), firstId.constData());
  // Addresses are compared, since equal contents would pass without any sharing. Rows 0 to 2 hold
  // the three different parents.
  for (int i = 3; i < 600; ++i) ASSERT_EQ(text(i, 1), text(i % 3, 1)) << i;
  // t was made before this load and must now see the new rows: the last has i = 599, and 599 % 3 =
  // 2.
  t.SetRecNo(600);
  EXPECT_EQ(t.AsString(QStringLiteral("s")), QStringLiteral("id599"));
  EXPECT_EQ(t.AsString(QStringLiteral("m")), QStringLiteral("parent2"));

  // A value that does not fit its column: the rows stay as they were.
  const quint64 version = store->Version();
  // The first row is good and the second fails on "x" in the 8-bit column, so a load that stored
  // rows as it went would show in the count and version below.
  EXPECT_THROW(store->LoadRows({{QStringLiteral("ok")}, {QStringLiteral("bad"), QVariant(), QStringLiteral("x")}}),
               EXqvDataSetError);
  EXPECT_EQ(store->RowCount(), 600);
  EXPECT_EQ(store->Version(), version);
  EXPECT_EQ(TXqvMemDataTable(store).AsString(QStringLiteral("s")), QStringLiteral("id0"));
}

TEST(DataSet, RowsAreFoundByIdAfterDeletesInsertsAndReverts) {
  auto store = Topics();
  TXqvMemDataTable t(store);
  // Finding a row by id and asking for its position must agree with the actual order after any
  // change. The ids 0 and 1000 belong to no row here.
  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    for (int i = 0; i < store->RowCount(); ++i) {
      const TXqvMemRow* r = store->RowAt(i);
      EXPECT_EQ(store->FindRow(r->Id), r);
      EXPECT_EQ(store->PositionOf(r->Id), i);
    }
    EXPECT_EQ(store->FindRow(0), nullptr);
    EXPECT_EQ(store->FindRow(1000), nullptr);
  };
  check("loaded");
  // The id is read before the deletion, because afterwards position 0 holds B.
  const qint64 gone = store->RowAt(0)->Id;
  t.First();
  t.Delete();  // A
  EXPECT_EQ(store->FindRow(gone), nullptr);
  check("deleted");
  t.Append();
  t.SetValue(QStringLiteral("idtopics"), QStringLiteral("N"));
  t.Post();
  check("appended");
  store->RevertChanges();  // A comes back after the others
  EXPECT_EQ(Walk(t), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("A")}));
  check("reverted");
  t.Append();
  t.SetValue(QStringLiteral("idtopics"), QStringLiteral("M"));
  t.Post();
  t.SetRecNo(2);
  t.Delete();  // C
  check("changed after the revert");
  EXPECT_TRUE(t.Locate(QStringLiteral("idtopics"), {QStringLiteral("a")}, true));
  // The rows are now B, D, A, M, so "a" finds A in third place.
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_TRUE(t.Locate(QStringLiteral("caption"), {QStringLiteral("BETA")}, true));
  EXPECT_EQ(t.AsString(QStringLiteral("idtopics")), QStringLiteral("B"));
}
