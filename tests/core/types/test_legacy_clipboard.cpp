#include <gtest/gtest.h>

#include <QBuffer>

#include "Xqv.Cli.Types.LegacyClipboard.h"
#include "Xqv.SysUtils.h"

namespace {

using TRec = TXqv3ClipboardTopicsInfo::TXqv3ClipboardTopicsInfoRec;

TRec SampleRecord(int aSeed) {
  TRec r;
  r.idtopics = QStringLiteral("ID%1").arg(aSeed);
  r.idparent = QStringLiteral("PARENT");
  r.order = aSeed;
  r.kind = 2;
  r.caption = QString::fromUtf8("Caf\xc3\xa9 %1").arg(aSeed);
  r.urllink = QStringLiteral("https://example.org/?a=1");
  r.urlfile = QStringLiteral("C:\\docs\\file.htm");
  r.content = QStringLiteral("AAEC/w==");
  r.headertext = QStringLiteral("head");
  r.headerkind = 1;
  r.footertext = QString();
  r.footerkind = -3;
  r.helpid = QStringLiteral("HID");
  r.helpcontext = 1000 + aSeed;
  r.iconindex = 7;
  r.visibility = 1;
  return r;
}

QByteArray Write(const TXqv3ClipboardTopicsInfo& aInfo) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  aInfo.WriteToStream(b);
  return b.data();
}

TXqv3ClipboardTopicsInfo Read(QByteArray aData) {
  QBuffer b(&aData);
  b.open(QIODevice::ReadOnly);
  TXqv3ClipboardTopicsInfo info;
  info.ReadFromStream(b);
  return info;
}

}  // namespace

TEST(LegacyClipboard, EmptyListIsTheFlagLineAlone) {
  TXqv3ClipboardTopicsInfo info;
  info.bIsCut = true;
  EXPECT_EQ(Write(info), QByteArray("True\r\n"));
  EXPECT_TRUE(Read("True\r\n").bIsCut);
  EXPECT_TRUE(Read("True\r\n").aTopicList.empty());
}

TEST(LegacyClipboard, RoundTripWithEveryLineEnding) {
  TXqv3ClipboardTopicsInfo info;
  info.aTopicList = {SampleRecord(1), SampleRecord(2)};
  const QByteArray crlf = Write(info);
  EXPECT_EQ(crlf.count("\r\n"), 35);

  QByteArray lf = crlf;
  lf.replace("\r\n", "\n");
  QByteArray cr = crlf;
  cr.replace("\r\n", "\r");
  const QByteArray bom = QByteArray("\xEF\xBB\xBF") + crlf;
  for (const QByteArray& data : {crlf, lf, cr, bom}) {
    const TXqv3ClipboardTopicsInfo back = Read(data);
    EXPECT_FALSE(back.bIsCut);
    ASSERT_EQ(back.aTopicList.size(), 2u);
    EXPECT_EQ(back.aTopicList[0], info.aTopicList[0]);
    EXPECT_EQ(back.aTopicList[1], info.aTopicList[1]);
  }

  // UTF-16 with its byte order mark reads as well.
  QString text = QString::fromUtf8(crlf);
  QByteArray utf16("\xFF\xFE");
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(Read(utf16).aTopicList[1], info.aTopicList[1]);
}

TEST(LegacyClipboard, LineBreaksInsideTextsDoNotShiftTheList) {
  TXqv3ClipboardTopicsInfo info;
  TRec r = SampleRecord(1);
  r.caption = QStringLiteral("two\r\nlines\nand \\n a backslash\\");
  r.headertext = QStringLiteral("\r");
  info.aTopicList = {r, SampleRecord(2)};
  const QByteArray data = Write(info);
  EXPECT_EQ(data.count("\r\n"), 35);
  const TXqv3ClipboardTopicsInfo back = Read(data);
  ASSERT_EQ(back.aTopicList.size(), 2u);
  EXPECT_EQ(back.aTopicList[0].caption, r.caption);
  EXPECT_EQ(back.aTopicList[0].headertext, r.headertext);
  EXPECT_EQ(back.aTopicList[1], SampleRecord(2));
}

TEST(LegacyClipboard, MalformedInputKeepsEarlierRecords) {
  TXqv3ClipboardTopicsInfo info;
  info.aTopicList = {SampleRecord(1), SampleRecord(2)};
  QByteArray data = Write(info);
  // The second record's order line holds letters.
  data.replace("\r\n2\r\n2\r\n", "\r\nxx\r\n2\r\n");
  QBuffer b(&data);
  b.open(QIODevice::ReadOnly);
  TXqv3ClipboardTopicsInfo back;
  EXPECT_THROW(back.ReadFromStream(b), EConvertError);
  ASSERT_EQ(back.aTopicList.size(), 1u);
  EXPECT_EQ(back.aTopicList[0], SampleRecord(1));

  EXPECT_THROW(Read(QByteArray()), EConvertError);
  EXPECT_THROW(Read("maybe\r\n"), EConvertError);
  EXPECT_TRUE(Read("-1\r\n").bIsCut);
  EXPECT_FALSE(Read("FALSE\r\n").bIsCut);
  // A stream that ends inside a record reaches an empty integer line.
  EXPECT_THROW(Read("True\r\nID\r\nPARENT\r\n"), EConvertError);
}
