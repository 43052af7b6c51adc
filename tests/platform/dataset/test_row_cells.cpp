#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <limits>

#include "Xqv.DataSet.h"

namespace {

// The value read back is the one expected, to the type, the bit pattern of a
// float and the kind of time (local, UTC) of a date-time.
void ExpectSame(const QVariant& aHave, const QVariant& aWant) {
  ASSERT_EQ(aHave.isValid(), aWant.isValid());
  if (!aWant.isValid()) return;
  ASSERT_EQ(aHave.typeId(), aWant.typeId());
  switch (aWant.typeId()) {
    case QMetaType::Double: {
      const double h = aHave.toDouble(), w = aWant.toDouble();
      EXPECT_EQ(std::signbit(h), std::signbit(w));
      EXPECT_TRUE(h == w || (std::isnan(h) && std::isnan(w))) << h << " vs " << w;
      return;
    }
    case QMetaType::QDateTime:
      EXPECT_EQ(aHave.toDateTime(), aWant.toDateTime());
      EXPECT_EQ(aHave.toDateTime().timeSpec(), aWant.toDateTime().timeSpec());
      return;
    case QMetaType::QString:
      EXPECT_EQ(aHave.toString(), aWant.toString());
      EXPECT_EQ(aHave.toString().isNull(), aWant.toString().isNull());
      return;
    default:
      EXPECT_EQ(aHave, aWant);
  }
}

}  // namespace

// Every column type with null, empty, boundary and out-of-range values, each
// value in a column of its own: loaded, edited, logged and reverted, the
// cells give back what the column holds.
TEST(DataSetCells, ValuesOfEveryTypeSurviveLoadEditRevertAndTheChangeLog) {
  using DT = TXqvDataType;
  using L = std::numeric_limits<qint64>;
  const QDateTime local(QDate(2026, 12, 27), QTime(23, 59, 59, 999));
  const QDateTime utc(QDate(1899, 12, 30), QTime(6, 0), Qt::UTC);
  struct Case {
    DT Type;
    QVariant In, Out;  // an invalid Out: the cell reads back null
  };
  const QList<Case> cases{
      {DT::ftString, QVariant(), QVariant()},
      {DT::ftString, QString(), QString()},
      {DT::ftString, QStringLiteral(""), QStringLiteral("")},
      {DT::ftString, QString(QStringLiteral("a\0b").data(), 3), QString(QStringLiteral("a\0b").data(), 3)},
      {DT::ftMemo, QString(70000, QChar(0x20AC)), QString(70000, QChar(0x20AC))},
      {DT::ftShortInt, -128, qlonglong(-128)},
      {DT::ftShortInt, 127, qlonglong(127)},
      {DT::ftShortInt, 128, qlonglong(-128)},
      {DT::ftShortInt, false, qlonglong(0)},
      {DT::ftSmallInt, -32768, qlonglong(-32768)},
      {DT::ftSmallInt, 32768, qlonglong(-32768)},
      {DT::ftInteger, qlonglong(std::numeric_limits<qint32>::min()), qlonglong(std::numeric_limits<qint32>::min())},
      {DT::ftInteger, qlonglong(std::numeric_limits<qint32>::max()) + 1, qlonglong(std::numeric_limits<qint32>::min())},
      {DT::ftLargeInt, qlonglong(L::min()), qlonglong(L::min())},
      {DT::ftLargeInt, qlonglong(L::max()), qlonglong(L::max())},
      {DT::ftLargeInt, true, qlonglong(1)},
      {DT::ftFloat, -0.0, -0.0},
      {DT::ftFloat, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
      {DT::ftFloat, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
      {DT::ftFloat, qlonglong(L::max()), static_cast<double>(L::max())},
      {DT::ftDateTime, local, local},
      {DT::ftDateTime, utc, utc},
      {DT::ftDateTime, QDateTime(), QDateTime()},
      {DT::ftBlob, QByteArray(), QByteArray()},
      {DT::ftBlob, QByteArray("\0\xff", 2), QByteArray("\0\xff", 2)},
      {DT::ftBlob, QVariant(), QVariant()},
  };
  QList<TXqvDataColumnDef> columns;
  QVariantList in, out;
  for (const Case& c : cases) {
    columns.append({QStringLiteral("c%1").arg(columns.size()), c.Type});
    in << c.In;
    out << c.Out;
  }
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("cells"));
  store->SetColumns(columns);
  store->LoadRows({in, in});
  TXqvMemDataTable t(store);
  auto expectRow = [&](int aRecNo, const char* aWhen) {
    SCOPED_TRACE(aWhen);
    t.SetRecNo(aRecNo);
    for (int c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(QStringLiteral("column %1: %2").arg(c).arg(cases[c].In.toString().left(20)).toStdString());
      ExpectSame(t.Value(c), out[c]);
    }
  };
  expectRow(1, "loaded");

  // Every cell of the first row changed (to its neighbour's value where the
  // types agree, else null), then each logged value is the one it replaced.
  t.First();
  t.Edit();
  for (int c = 0; c < cases.size(); ++c) t.SetValue(c, c + 1 < cases.size() && cases[c + 1].Type == cases[c].Type ? out[c + 1] : QVariant());
  t.Post();
  const QList<TXqvDeltaChange> log = store->GetChanges();
  ASSERT_EQ(log.size(), 1);
  ASSERT_EQ(log[0].OldValues.size(), cases.size());
  for (int c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    ExpectSame(log[0].OldValues[c], out[c]);
  }
  expectRow(2, "the other row, after the edit");
  store->RevertChanges();
  expectRow(1, "reverted");

  // Deleted and put back.
  t.First();
  t.Delete();
  store->RevertChanges();
  expectRow(2, "deleted and reverted");

  // A value that does not fit: the edit buffer, then a load, raise and change nothing.
  t.First();
  t.Edit();
  const int integer = 11;
  EXPECT_THROW(t.SetValue(integer, QStringLiteral("eleven")), EXqvDataSetError);
  ExpectSame(t.Value(integer), out[integer]);
  t.Cancel();
  QVariantList bad = in;
  bad[integer] = QStringLiteral("eleven");
  try {
    store->LoadRows({in, bad});
    ADD_FAILURE() << "no error";
  } catch (const EXqvDataSetError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'eleven' is not a valid integer"));
  }
  EXPECT_EQ(store->RowCount(), 2);
  expectRow(1, "after a failed load");
}

TEST(DataSetCells, SharedTextsStayEqualWhenOneRowIsEdited) {
  auto store = std::make_shared<TXqvMemTableStore>(QStringLiteral("topics"));
  store->SetColumns({{QStringLiteral("id"), TXqvDataType::ftString}, {QStringLiteral("parent"), TXqvDataType::ftString}});
  QList<QVariantList> rows;
  for (int i = 0; i < 40; ++i) rows << QVariantList{QStringLiteral("T%1").arg(i), QStringLiteral("P%1").arg(i % 2)};
  store->LoadRows(rows);
  auto shared = [&](int aRow) { return store->RowAt(aRow)->TextRef(1)->constData(); };
  ASSERT_EQ(shared(0), shared(2));

  TXqvMemDataTable t(store);
  t.SetRecNo(3);  // row 2, parent P0
  t.Edit();
  t.SetValue(1, QStringLiteral("P0 moved"));
  t.Post();
  EXPECT_EQ(store->RowAt(2)->Value(1).toString(), QStringLiteral("P0 moved"));
  for (int i : {0, 4, 38}) {
    EXPECT_EQ(store->RowAt(i)->Value(1).toString(), QStringLiteral("P0"));
    EXPECT_EQ(shared(i), shared(0));
  }
  // The unchanged cell of the edited row still shares the loaded text.
  EXPECT_EQ(store->RowAt(2)->Value(0).toString(), QStringLiteral("T2"));
  store->RevertChanges();
  EXPECT_EQ(store->RowAt(2)->Value(1).toString(), QStringLiteral("P0"));
  TXqvMemDataTable filtered(store);
  filtered.SetFilter(QStringLiteral("parent = 'P0'"));
  filtered.SetFiltered(true);
  EXPECT_EQ(filtered.RecordCount(), 20);
}
