/*
 * Tests the clipboard service on three levels: the metadata block as bytes, copy and paste within
 * one process, and a move between two processes through the probe program. A copy runs BeginCopy,
 * AddStream and EndCopy, and a paste reads the streams and then calls ConfirmPaste. The stream
 * contents lie in shared memory under names that carry the operation's id, so Leftovers can tell
 * whether a cleanup removed them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>

#include "XqvTestSupport.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Clipboard.h"

namespace {
std::shared_ptr<IXqvServiceClipboard> NewClipboard(xqv::di::Container& c) {
  RegisterServiceClipboard(c);
  return c.Resolve<IXqvServiceClipboard>();
}

// What is left in /dev/shm of one operation (tests run in parallel, so only
// the operation's own names are looked at).
QStringList Leftovers(const QUuid& aId) {
  // The name pattern holds the user id and the operation id as 32 uppercase hex digits without
  // dashes.
  return QDir(QStringLiteral("/dev/shm"))
      .entryList({QStringLiteral("*XqvClip_*_%1_%2*").arg(getuid()).arg(aId.toString(QUuid::Id128).toUpper())},
                 QDir::Files);
}

// Compares the whole message text. An exception of another type is not caught here and fails the
// test by itself.
void ExpectMessage(const std::function<void()>& f, const QString& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message.toStdString();
  } catch (const EXqvClipboardException& e) {
    EXPECT_EQ(e.Message(), message);
  }
}
}  // namespace

TEST(Clipboard, MetadataBlockLayoutAndLimits) {
  TXqvClipboardMetadata m;
  m.OperationID = QUuid::createUuid();
  m.Streams << TXqvClipboardStreamInfo();
  m.SectionNames << QStringLiteral("Local\\XqvClip_Data_") + m.OperationID.toString(QUuid::Id128).toUpper() +
                        QStringLiteral("_0");
  const QByteArray block = XqvBuildClipboardMetadata(m);
  // The section name has 53 characters, 106 bytes at two each. With 33 bytes of header and 29
  // fixed bytes for the stream that makes 168.
  EXPECT_EQ(block.size(), 168);
  const TXqvClipboardMetadata back = XqvParseClipboardMetadata(block);
  EXPECT_EQ(back.OperationID, m.OperationID);
  ASSERT_EQ(back.Streams.size(), 1);
  EXPECT_TRUE(back.Streams[0].FileName.isEmpty());
  EXPECT_EQ(back.SectionNames[0], m.SectionNames[0]);

  // Exactly 1 MiB is fine, one byte more is not.
  TXqvClipboardMetadata big;
  big.Streams << TXqvClipboardStreamInfo();
  // (1048576 - 62) / 2 = 524257 characters, which take 1048514 bytes; the 62 fixed bytes fill the
  // block up to the limit exactly.
  big.SectionNames << QString((1048576 - 33 - 29) / 2, QLatin1Char('x'));
  EXPECT_EQ(XqvBuildClipboardMetadata(big).size(), 1048576);
  big.Streams[0].FileName = QStringLiteral("y");
  ExpectMessage([&] { XqvBuildClipboardMetadata(big); }, QStringLiteral("Metadata exceeds maximum size"));

  // Each variant changes one thing in a valid block, so each message can be traced to a single
  // check: byte 0 belongs to the signature, byte 4 to the version.
  QByteArray wrong = block;
  wrong[0] = 'Y';
  QByteArray v2 = block;
  v2[4] = 2;
  QByteArray cut = block.left(block.size() - 3);
  QByteArray huge = block;
  // Bytes 25 to 28, lowest first, now read 0x7FFFFFFF, the largest positive 32-bit count. It has
  // to end in the ordinary error instead of a huge allocation or a read past the block.
  huge[25] = char(0xFF);  // a stream count the block cannot hold
  huge[26] = char(0xFF);
  huge[27] = char(0xFF);
  huge[28] = char(0x7F);
  // 32 bytes are one less than the fixed header.
  ExpectMessage([&] { XqvParseClipboardMetadata(block.left(32)); }, QStringLiteral("Invalid clipboard data: too small"));
  ExpectMessage([&] { XqvParseClipboardMetadata(wrong); }, QStringLiteral("Invalid clipboard data: bad signature"));
  ExpectMessage([&] { XqvParseClipboardMetadata(v2); }, QStringLiteral("Unsupported clipboard format version: 2"));
  ExpectMessage([&] { XqvParseClipboardMetadata(cut); }, QStringLiteral("Invalid clipboard data: truncated"));
  ExpectMessage([&] { XqvParseClipboardMetadata(huge); }, QStringLiteral("Invalid clipboard data: truncated"));
  // Section names from another process must be ours to be opened at all.
  EXPECT_TRUE(XqvClipboardShmName(QStringLiteral("Local\\XqvClip_Data_../../etc_0")).isEmpty());
}

TEST(Clipboard, CopyAndPasteInOneProcess) {
  xqv::di::Container c;
  auto clip = NewClipboard(c);
  ExpectMessage([&] { clip->EndCopy(); }, QStringLiteral("No copy operation in progress. Call BeginCopy first."));
  clip->BeginCopy(false);
  ExpectMessage([&] { clip->BeginCopy(false); },
                QStringLiteral("A copy operation is already in progress. Call EndCopy or CancelCopy first."));
  ExpectMessage([&] { clip->EndCopy(); }, QStringLiteral("No streams added to copy operation."));
  EXPECT_NO_THROW(clip->BeginCopy(false));  // the failed publish ended the copy

  const QByteArray data = QByteArray("0123456789abcdefghijKLMNOPQRST");
  QBuffer src;
  src.setData(data);
  src.open(QIODevice::ReadOnly);
  // A stream is copied from its current position, not from its start: 30 bytes less the 10 skipped
  // leave the 20 expected below. The size is never set in info, so the service fills it in.
  src.seek(10);
  TXqvClipboardStreamInfo info;
  info.UserTag = 77;
  EXPECT_EQ(clip->AddStream(info, &src), 0);
  clip->EndCopy();
  ASSERT_TRUE(clip->CanPaste());
  const TXqvClipboardPasteInfo p = clip->GetPasteInfo();
  EXPECT_EQ(p.StreamCount, 1);
  EXPECT_FALSE(p.WasCut);
  EXPECT_EQ(clip->GetStreamInfo(0).Size, 20);
  EXPECT_EQ(clip->GetStreamInfo(0).UserTag, 77);
  ExpectMessage([&] { clip->GetStreamInfo(1); }, QStringLiteral("Stream index 1 out of range (0..0)"));
  ExpectMessage([&] { clip->GetStreamInfo(-1); }, QStringLiteral("Stream index -1 out of range (0..0)"));
  for (int round = 0; round < 2; ++round) {  // pasting a copy twice works
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    clip->ReadStream(0, &dst);
    EXPECT_EQ(dst.data(), data.mid(10));
    clip->ConfirmPaste();
  }
  // Confirming a plain copy keeps its data for further pastes; it stays in shared memory until
  // Cleanup.
  EXPECT_FALSE(Leftovers(p.OperationID).isEmpty());
  clip->Cleanup(p.OperationID);
  EXPECT_NO_THROW(clip->GetPasteInfo());  // the block is still there
  QBuffer dst;
  dst.open(QIODevice::WriteOnly);
  // The metadata outlives the data: after Cleanup the paste information can still be read, but
  // reading a stream throws.
  EXPECT_THROW(clip->ReadStream(0, &dst), EXqvClipboardException);
  EXPECT_TRUE(Leftovers(p.OperationID).isEmpty());
}

TEST(Clipboard, CutCompletion) {
  xqv::di::Container c;
  auto clip = NewClipboard(c);
  // An id that was never used counts as not complete and raises no error.
  EXPECT_FALSE(clip->IsCutComplete(QUuid::createUuid()));
  const QUuid id = clip->BeginCopy(true);
  QBuffer src;
  src.setData("cut me");
  src.open(QIODevice::ReadOnly);
  clip->AddStream(TXqvClipboardStreamInfo(), &src);
  clip->EndCopy();
  EXPECT_FALSE(clip->IsCutComplete(id));
  EXPECT_TRUE(clip->GetPasteInfo().WasCut);
  clip->ConfirmPaste();
  EXPECT_TRUE(clip->IsCutComplete(id));
  // Asking does not use up the answer, so the copying side may poll as often as it likes.
  EXPECT_TRUE(clip->IsCutComplete(id));
  // A cut can be confirmed once, unlike the plain copy above, which is confirmed after each of its
  // two rounds.
  ExpectMessage([&] { clip->ConfirmPaste(); }, QStringLiteral("No paste operation in progress"));
  // Takes away the completion mark along with the shared memory, so a copying side that asks after
  // this gets false again.
  clip->CleanupStale(0);
  EXPECT_FALSE(clip->IsCutComplete(id));
  EXPECT_TRUE(Leftovers(id).isEmpty());
}

TEST(Clipboard, TwoProcessesMove64MiB) {
  XQV_REQUIRE_TOOL(QStringLiteral("xvfb-run"));
  const QString probe = xqvtest::binDir() + QStringLiteral("/xqv_clipboard_probe");
  // -a lets xvfb-run pick a free display number, so parallel runs do not collide.
  const auto r = xqvtest::runProcess(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), probe, QStringLiteral("driver")},
                                     {}, 180000, {QStringLiteral("QT_QPA_PLATFORM=xcb")});
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  const QList<QByteArray> lines = r.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3) << r.out.constData();
  const QList<QByteArray> ready = lines[0].split(' ');  // READY <sha256> <operation id>
  ASSERT_EQ(ready.size(), 3);
  // ready[1] is the hash of what was copied; its equality with the pasted one covers all 64 MiB.
  // "1 cut" is the stream count and the kind of operation.
  EXPECT_EQ(lines[1], "PASTED 1 cut " + ready[1]);
  EXPECT_EQ(lines[2], "CUT-COMPLETE");
  // The copier calls Cleanup before it quits, so nothing of the operation may be left once the
  // driver has returned.
  EXPECT_TRUE(Leftovers(QUuid::fromString(QString::fromLatin1(ready[2]))).isEmpty());
}
