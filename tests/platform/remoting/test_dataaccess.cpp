// Data-access payloads: schema, requests, data streams and deltas round trip;
// conditions become SQL with bound values and only the schema's field names.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <limits>

#include "Xqv.Parallel.h"
#include "Xqv.Ro.DataAccess.h"

namespace {
TXqvDaTableSchema Topics() {
  TXqvDaTableSchema t;
  t.Name = QStringLiteral("topics");
  TXqvDaField id{QStringLiteral("idtopics"), TXqvDaFieldType::String, 32, true, true, {}};
  TXqvDaField caption{QStringLiteral("caption"), TXqvDaFieldType::String, 255, false, false, {}};
  TXqvDaField order{QStringLiteral("order"), TXqvDaFieldType::Int32, 0, false, false, {}};
  TXqvDaField kind{QStringLiteral("kind"), TXqvDaFieldType::Int8, 0, false, false, 0};
  TXqvDaField when{QStringLiteral("datecreated"), TXqvDaFieldType::DateTime, 0, false, false, {}};
  TXqvDaField blob{QStringLiteral("content"), TXqvDaFieldType::Blob, 0, false, false, {}};
  t.Fields = {id, caption, order, kind, when, blob};
  return t;
}
}  // namespace

TEST(RemotingDataAccess, PayloadsRoundTrip) {
  TXqvDaSchema s;
  s.Tables = {Topics()};
  EXPECT_EQ(XqvDaDecodeSchema(XqvDaEncodeSchema(s)), s);
  EXPECT_EQ(XqvDaDecodeSchema(XqvDaEncodeSchema(s)).Tables[0].KeyFields(), QStringList{QStringLiteral("idtopics")});

  TXqvDaTableRequest q;
  q.TableName = QStringLiteral("topics");
  q.FieldNames = {QStringLiteral("idtopics"), QStringLiteral("caption")};
  q.Where = TXqvDaCondition::And({TXqvDaCondition::Equal(QStringLiteral("idproject"), QStringLiteral("P1")),
                                  TXqvDaCondition::Not(TXqvDaCondition::Compare(
                                      QStringLiteral("caption"), TXqvDaOperator::IsNull))});
  q.OrderBy = {{QStringLiteral("order"), true}};
  q.MaxRecords = 10;
  EXPECT_EQ(XqvDaDecodeRequests(XqvDaEncodeRequests({q, TXqvDaTableRequest{}})),
            (QList<TXqvDaTableRequest>{q, TXqvDaTableRequest{}}));

  TXqvDaDataStream d;
  d.TableName = QStringLiteral("topics");
  d.Fields = Topics().Fields;
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
  d.Rows = {{QStringLiteral("A"), QStringLiteral("Caption"), 3, 0, when, QByteArray("xyz")},
            {QStringLiteral("B"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
  const auto back = XqvDaDecodeDataStreams(XqvDaEncodeDataStreams({d}));
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].Rows[0][4].toDateTime(), when);
  EXPECT_EQ(back[0].Rows[0][5].toByteArray(), QByteArray("xyz"));
  EXPECT_TRUE(back[0].Rows[1][1].isNull());
  EXPECT_EQ(back[0].Rows[0][2].toInt(), 3);

  TXqvDaDelta delta;
  delta.TableName = QStringLiteral("topics");
  delta.FieldNames = {QStringLiteral("idtopics"), QStringLiteral("caption")};
  delta.KeyFields = {QStringLiteral("idtopics")};
  delta.Changes = {{1, TXqvDaChangeKind::Insert, {}, {QStringLiteral("A"), QStringLiteral("x")}},
                   {2, TXqvDaChangeKind::Update, {QStringLiteral("A"), QStringLiteral("x")},
                    {QStringLiteral("A"), QStringLiteral("y")}, TXqvDaChangeStatus::Failed, QStringLiteral("refused")},
                   {3, TXqvDaChangeKind::Delete, {QStringLiteral("A"), QStringLiteral("y")}, {}}};
  EXPECT_EQ(XqvDaDecodeDeltas(XqvDaEncodeDeltas({delta})), QList<TXqvDaDelta>{delta});
}

// Each value a row may hold travels with its type: what is decoded is what
// a value list of the same values would have sent (rows shorter than the
// fields are padded with nulls).
TEST(RemotingDataAccess, RowValuesOfEveryTypeTravelWithTheirType) {
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 500));
  struct Case {
    QVariant Sent, Received;
  };
  const QList<Case> cases{
      {QVariant(), QVariant()},
      {QString(), QStringLiteral("")},
      {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00e9t\u00e9")},
      {true, true},
      {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::min()},
      {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
      {uint(7), qint64(7)},
      {-0.5, -0.5},
      {when, when},
      {QDate(2024, 5, 6), QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
      {QByteArray("\0z", 2), QByteArray("\0z", 2)},
  };
  TXqvDaDataStream d;
  d.TableName = QStringLiteral("t");
  QVariantList row;
  for (const Case& c : cases) {
    TXqvDaField f;
    f.Name = QStringLiteral("f%1").arg(d.Fields.size());
    d.Fields.append(f);
    row << c.Sent;
  }
  d.Rows = {row, {QStringLiteral("short")}};
  const QByteArray bytes = XqvDaEncodeDataStreams({d});
  const auto back = XqvDaDecodeDataStreams(bytes);
  ASSERT_EQ(back.size(), 1);
  ASSERT_EQ(back[0].Rows.size(), 2);
  for (int i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const QVariant got = back[0].Rows.Row(0).Value(i);
    EXPECT_EQ(got.typeId(), cases[i].Received.typeId());
    EXPECT_EQ(got, cases[i].Received);
    EXPECT_EQ(back[0].Rows.Row(1).IsNull(i), i > 0);
  }
  EXPECT_EQ(XqvDaEncodeDataStreams(back), bytes);
}

TEST(RemotingDataAccess, MalformedPayloadsAreRefused) {
  TXqvDaDelta delta;
  delta.TableName = QStringLiteral("t");
  delta.FieldNames = {QStringLiteral("a"), QStringLiteral("b")};
  delta.KeyFields = {QStringLiteral("zzz")};  // not a field of the delta
  EXPECT_THROW(XqvDaDecodeDeltas(XqvDaEncodeDeltas({delta})), EXqvRoMessageError);
  delta.KeyFields = {QStringLiteral("a")};
  delta.Changes = {{1, TXqvDaChangeKind::Insert, {}, {QStringLiteral("only one")}}};
  EXPECT_THROW(XqvDaDecodeDeltas(XqvDaEncodeDeltas({delta})), EXqvRoMessageError);

  // A stream payload is not a delta payload, and truncations are refused.
  const QByteArray streams = XqvDaEncodeDataStreams({TXqvDaDataStream{QStringLiteral("t"), Topics().Fields, {}}});
  EXPECT_THROW(XqvDaDecodeDeltas(streams), EXqvRoMessageError);
  for (int n = 0; n < streams.size(); ++n) EXPECT_THROW(XqvDaDecodeDataStreams(streams.left(n)), EXqvRoMessageError);
}

// A table of many rows is read in stretches side by side: it reads as one
// pass reads it, row for row and value for value, and a payload broken
// anywhere in a later stretch is refused with the message one pass gives.
TEST(RemotingDataAccess, ManyRowsReadAsOnePassReadsThem) {
  TXqvDaDataStream d;
  d.TableName = QStringLiteral("t");
  for (const char* f : {"id", "caption", "order", "big", "ratio", "made", "blob", "shown"})
    d.Fields.append(TXqvDaField{QString::fromLatin1(f)});
  const QDateTime first(QDate(2024, 5, 6), QTime(7, 8, 9));
  // Past two stretches, the last one short; every kind of value, nulls and
  // empty texts among them, and dates some rows share.
  for (int i = 0; i < 3 * 4096 + 77; ++i)
    d.Rows.append({QStringLiteral("row %1").arg(i), i % 5 ? QVariant(QStringLiteral("\u00e9 %1").arg(i % 13)) : QVariant(),
                   i % 3 ? QVariant(i) : QVariant(QString()), qint64(i) << 33, i / 7.0,
                   i % 4 ? QVariant(first.addSecs(i % 2 ? i : i / 100)) : QVariant(),
                   i % 9 ? QVariant() : QVariant(QByteArray(i % 4, 'x')), i % 2 == 0});
  const QByteArray bytes = XqvDaEncodeDataStreams({d, d});
  auto decode = [](const QByteArray& aBytes, int aThreads) {
    XqvSetParallelThreads(aThreads);
    QString refusal;
    QList<TXqvDaDataStream> streams;
    try {
      streams = XqvDaDecodeDataStreams(aBytes);
    } catch (const EXqvRoMessageError& e) {
      refusal = e.Message();
    }
    XqvSetParallelThreads(0);
    return std::make_pair(streams, refusal);
  };
  const auto [alone, aloneRefusal] = decode(bytes, 1);
  const auto [sideBySide, refusal] = decode(bytes, 4);
  ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
  ASSERT_EQ(sideBySide.size(), 2);
  EXPECT_EQ(sideBySide, alone);
  EXPECT_EQ(sideBySide[1].Rows, d.Rows);
  EXPECT_EQ(sideBySide[0].Rows.Row(5).Value(5).toDateTime(), first.addSecs(5));
  EXPECT_EQ(XqvDaEncodeDataStreams(sideBySide), bytes);

  // The last cell of the second table is a Boolean: its value byte is the
  // payload's last, its type the one before.
  QByteArray badBoolean = bytes, badType = bytes;
  badBoolean[bytes.size() - 1] = 2;
  badType[bytes.size() - 2] = 99;
  for (const QByteArray& broken : QList<QByteArray>
       {badBoolean, badType, bytes.left(bytes.size() - 1), bytes.left(bytes.size() - 2), bytes.left(bytes.size() * 3 / 4),
        bytes.left(bytes.size() / 2 + 3), QByteArray(bytes + QByteArray(1, '\0'))}) {
    SCOPED_TRACE(broken.size());
    const QString expected = decode(broken, 1).second;
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(decode(broken, 4).second, expected);
  }
}

// The writer the server fills row by row gives the bytes of the encoded
// streams, over many growths of its buffer; a response carrying it is
// written around the payload where it lies, with the same bytes as a copy.
TEST(RemotingDataAccess, StreamsWrittenByCellTravelInTheirMessageInPlace) {
  TXqvDaDataStream d;
  d.TableName = QStringLiteral("t");
  for (const char* f : {"id", "order", "made", "other"}) d.Fields.append(TXqvDaField{QString::fromLatin1(f)});
  const QDateTime first(QDate(2024, 5, 6), QTime(7, 8, 9));
  for (int i = 0; i < 5000; ++i)
    d.Rows.append({i % 7 ? QVariant(QStringLiteral("r\u00e9 %1").arg(i)) : QVariant(QString()),
                   i % 5 ? QVariant(i - 2500) : QVariant(), QVariant(first.addSecs(i / 10)),
                   i % 3 ? QVariant(qint64(i) << 33) : QVariant(QByteArray(i % 4, 'x'))});
  TXqvDaDataStream empty;
  empty.TableName = QStringLiteral("none");
  empty.Fields = d.Fields;
  // Texts of megabytes: the buffer leaps past its first megabyte and grows
  // on beyond that leap, on large pages.
  TXqvDaDataStream large;
  large.TableName = QStringLiteral("large");
  large.Fields = d.Fields;
  for (int i = 0; i < 9; ++i)
    large.Rows.append({QVariant(QString(3000000 + i * 77777, QChar(u'a' + i))), QVariant(i), QVariant(first),
                       QVariant(QByteArray(i, 'b'))});

  TXqvDaStreamsWriter out(4);
  for (const TXqvDaDataStream* s : {&d, &empty, &d, &large}) {
    out.BeginStream(s->TableName, s->Fields);
    for (qsizetype k = 0; k < s->Rows.size(); ++k) {
      const QVariantList row = s->Rows.Row(k).ToList();
      out.BeginRow();
      const QString id = row[0].toString();
      char16_t* units = out.BeginText(id.size() + 3);  // room to spare, as a UTF-8 source asks
      std::copy(id.utf16(), id.utf16() + id.size(), units);
      out.EndText(id.size());
      if (row[1].isNull()) out.Null(); else out.Int32(row[1].toInt());
      const QByteArray made = out.CellOf(row[2]);  // a date many rows share, made once
      out.Cell(made);
      out.Value(row[3]);
    }
  }
  QByteArray payload = out.Take();
  const QByteArray encoded = XqvDaEncodeDataStreams({d, empty, d, large});
  ASSERT_GT(payload.size(), qsizetype(40) << 20);
  ASSERT_EQ(payload, encoded);

  TXqvRoMessage request;
  request.ClientId = QUuid::createUuid();
  request.LibraryName = QStringLiteral("XqvServer");
  request.InterfaceName = QStringLiteral("Xqv5");
  request.MessageName = QStringLiteral("GetData");
  auto response = [&](const QByteArray& aBytes) {
    TXqvRoMessage m = XqvRoMakeResponse(request);
    m.Params.Add(QStringLiteral("Note"), TXqvRoValue::Text(QStringLiteral("n")));
    m.Params.Add(QStringLiteral("Result"), TXqvRoValue::Binary(aBytes));
    return m;
  };
  const QByteArray copied = XqvRoEncodeMessage(response(payload));  // payload still held: copied
  const char* at = payload.constData();
  TXqvRoMessage m = response(payload);
  payload = QByteArray();
  const QByteArray inPlace = XqvRoEncodeMessage(std::move(m));
  EXPECT_EQ(inPlace, copied);
  EXPECT_EQ(inPlace.constData() + inPlace.size() - encoded.size(), at);
  EXPECT_EQ(XqvRoDecodeMessage(inPlace).Params.GetBinary(QStringLiteral("Result")), encoded);
  // A binary without room in front, or a small one, is copied as before.
  for (const QByteArray& plain : {QByteArray(200000, 'p'), QByteArray(10, 'q')}) {
    const QByteArray expected = XqvRoEncodeMessage(response(plain));
    EXPECT_EQ(XqvRoEncodeMessage(response(QByteArray(plain.constData(), plain.size()))), expected);
  }
}

TEST(RemotingDataAccess, ConditionsBecomeBoundSql) {
  const TXqvDaTableSchema t = Topics();
  const QString hostile = QStringLiteral("x' OR 1=1; DROP TABLE topics; --");
  struct Case {
    TXqvDaCondition where;
    const char* sql;
    int binds;
  } cases[] = {
      {TXqvDaCondition::Equal(QStringLiteral("CAPTION"), hostile), "`caption` = ?", 1},
      {TXqvDaCondition::Compare(QStringLiteral("order"), TXqvDaOperator::GreaterOrEqual, {2}), "`order` >= ?", 1},
      {TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::Like, {QStringLiteral("A%")}),
       "`caption` LIKE ?", 1},
      {TXqvDaCondition::Compare(QStringLiteral("kind"), TXqvDaOperator::In, {1, 2, 3}), "`kind` IN (?, ?, ?)", 3},
      {TXqvDaCondition::Or({TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::IsNull),
                            TXqvDaCondition::Not(TXqvDaCondition::Equal(QStringLiteral("kind"), 0))}),
       "(`caption` IS NULL OR NOT (`kind` = ?))", 1},
      {TXqvDaCondition::And({}), "1", 0},
  };
  for (const auto& c : cases) {
    const TXqvDaSqlClause w = XqvDaBuildWhere(c.where, t);
    EXPECT_EQ(w.Sql, QString::fromLatin1(c.sql));
    EXPECT_EQ(w.Binds.size(), c.binds);
  }
  EXPECT_EQ(XqvDaBuildWhere(cases[0].where, t).Binds[0].toString(), hostile);
  EXPECT_TRUE(XqvDaBuildWhere(TXqvDaCondition{}, t).Sql.isEmpty());

  // Anything that is not a field of the table, or the wrong number of values.
  for (const TXqvDaCondition& bad :
       {TXqvDaCondition::Equal(QStringLiteral("caption` = '' OR 1 --"), 1),
        TXqvDaCondition::Equal(QStringLiteral("nosuchfield"), 1),
        TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::Equal, {}),
        TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::IsNull, {1}),
        TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::In, {}),
        TXqvDaCondition::Compare(QStringLiteral("caption"), TXqvDaOperator::Like, {5})})
    EXPECT_THROW(XqvDaBuildWhere(bad, t), EXqvRoMessageError);
  EXPECT_EQ(XqvDaBuildOrderBy({{QStringLiteral("ORDER"), false}, {QStringLiteral("caption"), true}}, t),
            QStringLiteral("`order` ASC, `caption` DESC"));
  EXPECT_THROW(XqvDaBuildOrderBy({{QStringLiteral("1; DROP"), false}}, t), EXqvRoMessageError);
}
