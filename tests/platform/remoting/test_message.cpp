// The binary message format: round trips of every wire type, and refusal of
// anything malformed without a crash.
#include <gtest/gtest.h>

#include <QDateTime>

#include "Xqv.Ro.Message.h"
#include "Xqv.Ro.Server.h"

namespace {
// Checks the binary message format by encoding messages, decoding them again and comparing, then
// by feeding the decoder damaged bytes. Sample supplies one message with a wide range of value
// types, which the round-trip, exception, damage and size tests reuse. The decoder reports what it
// refuses as EXqvRoMessageError, and the tests count on that type alone. Further tests cover the
// order of record fields, the conversion between day counts and date-times, and the memory blocks
// that carry a message.
TXqvRoMessage Sample() {
  TXqvRoMessage m;
  m.Kind = TXqvRoMessageKind::Request;
  m.Sequence = 7;
  // A new id on every call, so a test that compares ids has to keep one sample instead of calling
  // Sample twice.
  m.ClientId = QUuid::createUuid();
  m.LibraryName = QStringLiteral("XqvServer");
  m.InterfaceName = QStringLiteral("Xqv.RO.Service.Xqv5");
  m.MessageName = QStringLiteral("OpenProject");
  // Holds letters outside ASCII and a character that takes two UTF-16 units, so a wrong length or
  // encoding shows up.
  m.Params.Add(QStringLiteral("aText"), TXqvRoValue::Text(QStringLiteral("Grüße \U0001F600")));
  m.Params.Add(QStringLiteral("aBool"), TXqvRoValue::Boolean(true));
  m.Params.Add(QStringLiteral("aInt"), TXqvRoValue::Int32(-5));
  // Below the Int32 minimum of -2147483648, so a value cut to 32 bits would come back different.
  m.Params.Add(QStringLiteral("aInt64"), TXqvRoValue::Int64(Q_INT64_C(-9000000000)));
  m.Params.Add(QStringLiteral("aDouble"), TXqvRoValue::Double(2.5));
  m.Params.Add(QStringLiteral("aWhen"), TXqvRoValue::DateTime(45000.75));
  // The length is given because the first byte is zero; without it the array would end there and
  // be empty.
  m.Params.Add(QStringLiteral("aBytes"), TXqvRoValue::Binary(QByteArray("\0\1\2", 3)));
  m.Params.Add(QStringLiteral("aList"), TXqvRoValue::StringArray({QStringLiteral("a"), QString()}));
  m.Params.Add(QStringLiteral("aType"), TXqvRoValue::Enum(QStringLiteral("XqvResourceType"), QStringLiteral("Topic")));
  TXqvRoValue rec = TXqvRoValue::Record(QStringLiteral("SXqvProjectInfo"));
  // FileSize goes in before FileName, which is not alphabetical, so encoding has to change the
  // order.
  rec.AddField(QStringLiteral("FileSize"), TXqvRoValue::Int64(12));
  rec.AddField(QStringLiteral("FileName"), TXqvRoValue::Text(QStringLiteral("a.xqv")));
  m.Params.Add(QStringLiteral("aArray"), TXqvRoValue::Array(QStringLiteral("SXqvProjectInfo"), {rec, rec}));
  // A default-made value with no type set, to show that a parameter without a value keeps its
  // place and name.
  m.Params.Add(QStringLiteral("aNull"), TXqvRoValue());
  return m;
}
}  // namespace

TEST(RemotingMessage, RoundTripKeepsEveryTypeAndTheParameterOrder) {
  const TXqvRoMessage m = Sample();
  const TXqvRoMessage d = XqvRoDecodeMessage(XqvRoEncodeMessage(m));
  EXPECT_EQ(d.Kind, m.Kind);
  EXPECT_EQ(d.Sequence, 7u);
  EXPECT_EQ(d.ClientId, m.ClientId);
  EXPECT_EQ(d.InterfaceName, m.InterfaceName);
  EXPECT_EQ(d.MessageName, m.MessageName);
  ASSERT_EQ(d.Params.Count(), m.Params.Count());
  for (int i = 0; i < m.Params.Count(); ++i) {
    EXPECT_EQ(d.Params.Items()[i].Name, m.Params.Items()[i].Name);
    // Arrays are left out because their records come back with the fields in alphabetical order,
    // not as they were added. The records are checked by field name below.
    if (m.Params.Items()[i].Value.Type != TXqvRoType::Array) EXPECT_TRUE(d.Params.Items()[i].Value == m.Params.Items()[i].Value) << i;
  }
  // Records are found by field name whatever the order on the wire.
  const TXqvRoValue& rec = d.Params.Get(QStringLiteral("AARRAY")).Items[1];
  // The record was fetched as AARRAY although it was added as aArray: parameter names are matched
  // without regard to case.
  EXPECT_EQ(rec.Field(QStringLiteral("FileName")).AsText(), QStringLiteral("a.xqv"));
  EXPECT_EQ(rec.Field(QStringLiteral("FileSize")).AsInt64(), 12);
  EXPECT_EQ(d.Params.GetEnum(QStringLiteral("aType"), QStringLiteral("XqvResourceType")), QStringLiteral("Topic"));
  // Getters do not convert: asking an Int32 for a Boolean is an error, and so is Get on a missing
  // name. Find is the way to ask for an optional parameter.
  EXPECT_THROW(d.Params.GetBoolean(QStringLiteral("aInt")), EXqvRoMessageError);
  EXPECT_THROW(d.Params.Get(QStringLiteral("missing")), EXqvRoMessageError);
}

TEST(RemotingMessage, RecordFieldsTravelAlphabeticallyUnlessStrictOrder) {
  TXqvRoMessage m;
  TXqvRoValue rec = TXqvRoValue::Record(QStringLiteral("SXqvProjectTocEntry"));
  // Neither sorted nor reversed, so the two expected results cannot be mistaken for each other.
  // IconIndex sorts before Id because c comes before d.
  for (const char* f : {"Id", "ParentId", "Order", "Kind", "Caption", "Description", "IconIndex"})
    rec.AddField(QString::fromLatin1(f), TXqvRoValue::Text({}));
  m.Params.Add(QStringLiteral("Result"), rec);
  auto names = [](const TXqvRoMessage& x) {
    QStringList l;
    for (const auto& f : x.Params.Get(QStringLiteral("Result")).Fields) l << f.Name;
    return l.join(QLatin1Char(','));
  };
  EXPECT_EQ(names(XqvRoDecodeMessage(XqvRoEncodeMessage(m))),
            QStringLiteral("Caption,Description,IconIndex,Id,Kind,Order,ParentId"));
  // The flag belongs to the message, so the same record now keeps the order in which its fields
  // were added.
  m.Flags = kXqvRoFlagStrictOrder;
  EXPECT_EQ(names(XqvRoDecodeMessage(XqvRoEncodeMessage(m))),
            QStringLiteral("Id,ParentId,Order,Kind,Caption,Description,IconIndex"));
}

TEST(RemotingMessage, ExceptionCarriesClassMessageAndProperties) {
  TXqvRoParams props;
  props.Add(QStringLiteral("VersionToUseToMigrate"), TXqvRoValue::Int32(3));
  // Built from the request it answers and takes over its sequence number, checked as 7 at the end,
  // so a client can match the exception to its call.
  const TXqvRoMessage e = XqvRoMakeException(Sample(), QStringLiteral("EXqvProjectIsTooOldException"),
                                             QStringLiteral("too old"), props);
  const TXqvRoMessage d = XqvRoDecodeMessage(XqvRoEncodeMessage(e));
  EXPECT_EQ(d.Kind, TXqvRoMessageKind::Exception);
  EXPECT_EQ(d.ExceptionClass, QStringLiteral("EXqvProjectIsTooOldException"));
  EXPECT_EQ(d.ExceptionMessage, QStringLiteral("too old"));
  EXPECT_EQ(d.Params.GetInt32(QStringLiteral("VersionToUseToMigrate")), 3);
  EXPECT_EQ(d.Sequence, 7u);
}

TEST(RemotingMessage, EveryTruncationAndCorruptionIsRefused) {
  const QByteArray good = XqvRoEncodeMessage(Sample());
  // Tries every shorter prefix, from no bytes at all to one byte missing.
  for (int n = 0; n < good.size(); ++n) EXPECT_THROW(XqvRoDecodeMessage(good.left(n)), EXqvRoMessageError) << n;
  // A complete message with a byte left over is refused too, so the decoder has to use up its
  // input exactly.
  EXPECT_THROW(XqvRoDecodeMessage(good + 'x'), EXqvRoMessageError);
  // Each single byte flipped either decodes or is refused, never crashes.
  for (int i = 0; i < good.size(); ++i) {
    // A fresh copy each time, so just one byte differs from the good message.
    QByteArray bad = good;
    // Turns over all eight bits, for example 0x01 into 0xFE. Some results are still valid, such as
    // another letter in a text, so success is allowed; an exception of another type would fail the
    // test.
    bad[i] = static_cast<char>(bad[i] ^ 0xFF);
    try {
      XqvRoDecodeMessage(bad);
    } catch (const EXqvRoMessageError&) {
    }
  }
}

TEST(RemotingMessage, LimitsAreEnforced) {
  const QByteArray good = XqvRoEncodeMessage(Sample());
  TXqvRoLimits small;
  // One byte less than the message needs, which tests the limit right at its edge.
  small.MaxMessageSize = good.size() - 1;
  EXPECT_THROW(XqvRoDecodeMessage(good, small), EXqvRoMessageError);

  // A count that claims more items than the bytes could hold.
  QByteArray hdr = XqvRoEncodeMessage(TXqvRoMessage{});
  // A message without parameters ends in its four-byte parameter count; it is cut off so that
  // another count can take its place.
  hdr.chop(4);
  // Read with the low byte first this is 2147483647, the largest Int32, with no bytes behind it.
  QByteArray huge = hdr + QByteArray("\xff\xff\xff\x7f", 4);
  EXPECT_THROW(XqvRoDecodeMessage(huge), EXqvRoMessageError);

  // Nesting deeper than the limit.
  TXqvRoValue v = TXqvRoValue::Array(QStringLiteral("x"));
  // One array wrapped 40 times makes 41 levels.
  for (int i = 0; i < 40; ++i) v = TXqvRoValue::Array(QStringLiteral("x"), {v});
  TXqvRoMessage deep;
  deep.Params.Add(QStringLiteral("p"), v);
  EXPECT_THROW(XqvRoDecodeMessage(XqvRoEncodeMessage(deep)), EXqvRoMessageError);

  // A Boolean other than 0 and 1.
  TXqvRoMessage b;
  b.Params.Add(QStringLiteral("p"), TXqvRoValue::Boolean(true));
  QByteArray raw = XqvRoEncodeMessage(b);
  // The only parameter is a Boolean, so its value is the last byte of the message. It was 1 and
  // becomes 2.
  raw[raw.size() - 1] = 2;
  EXPECT_THROW(XqvRoDecodeMessage(raw), EXqvRoMessageError);
}

TEST(RemotingMessage, DateTimeIsADayCountFromTheEpoch) {
  // The whole part counts days from 30 December 1899 and the fraction is the time of day, counted
  // forward even for negative values. So -1.25 is one day back, 29 December, at 06:00; plain
  // addition would give 28 December at 18:00.
  struct Case {
    double days;
    QDateTime when;
  } cases[] = {
      {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {1.25, QDateTime(QDate(1899, 12, 31), QTime(6, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XqvRoDaysToDateTime(c.days), c.when) << c.days;
    EXPECT_DOUBLE_EQ(XqvRoDateTimeToDays(c.when), c.days) << c.days;
  }
  // Not a number gives an invalid date-time instead of an exception.
  EXPECT_FALSE(XqvRoDaysToDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
}

TEST(RemotingMessage, BlocksCarryMessagesOfEverySize) {
  // Small ones, and large ones (from two large pages on, placed and asked
  // for differently), around that bound.
  for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(4093), 2 * kXqvRoLargePage - 5,
                               2 * kXqvRoLargePage - 4, 2 * kXqvRoLargePage - 3, 5 * kXqvRoLargePage + 7}) {
    QByteArray message(size, Qt::Uninitialized);
    // i * 7 repeats every 256 bytes, so all 4096-byte pages would look alike; adding i / 4096
    // shifts each by one. Byte 0 is 0 and byte 4096 is 1, so swapped or repeated pages are
    // noticed.
    for (qsizetype i = 0; i < size; ++i) message[i] = char(i * 7 + i / 4096);
    void* block = XqvRoMakeBlock(message);
    ASSERT_NE(block, nullptr);
    QByteArray read;
    ASSERT_TRUE(XqvRoReadBlock(block, read, size)) << size;
    EXPECT_EQ(read, message) << size;
    // The last argument is the largest size accepted: the exact size passes and one byte less is
    // refused. Size 0 is skipped, as its limit would be -1.
    if (size > 0) EXPECT_FALSE(XqvRoReadBlock(block, read, size - 1)) << size;
    // The block belongs to the caller and is freed once per round, after the last read.
    XqvRoFreeBlock(block);
  }
}
