/*
 * Builds zip archives with TRVZipPacker, reads them with TRVZipUnpacker, and checks both sides
 * against outside tools and against fixed byte offsets of the zip format. A packer goes through
 * create, Add and Close, and a failed Add makes the later Close fail too. An unpacker is opened on
 * a file or stream, then asked for entries by name or index, and gives its reason in LastError
 * when it refuses. Pack and MemoryZip keep this in memory, so a test can pack a sample, change
 * single bytes with SetLe32 and see how the reader takes the damage.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

#include <thread>
#include <vector>

#include "RVZip.h"
#include "XqvTestSupport.h"

using namespace xqvtest;

namespace {

// The same seed gives the same bytes on each run, so a failure can be repeated. Random bytes
// hardly compress, which makes the deflate output about as long as its input.
QByteArray RandomBytes(int aSize, quint32 aSeed) {
  QRandomGenerator gen(aSeed);
  QByteArray r(aSize, '\0');
  for (char& c : r) c = char(gen.bounded(256));
  return r;
}

// Each byte goes through uint8_t because a signed char of 0x80 or more would spread its sign bit
// over the result. The top byte is widened to uint32_t before the shift, since a shift by 24 could
// overflow int. The caller must make sure that p + 3 is inside the array.
uint32_t Le32(const QByteArray& a, int p) {
  return uint8_t(a[p]) | (uint8_t(a[p + 1]) << 8) | (uint8_t(a[p + 2]) << 16) | (uint32_t(uint8_t(a[p + 3])) << 24);
}
// Overwrites four bytes in place, lowest byte first. The length of the array stays the same, so
// offsets read from the archive earlier still hold after the change.
void SetLe32(QByteArray& a, int p, uint32_t v) {
  for (int i = 0; i < 4; ++i) a[p + i] = char((v >> (8 * i)) & 0xFF);
}

// The bytes are taken after Close, because the central directory and the end record are complete
// only then. EXPECT is used instead of ASSERT since ASSERT needs a function returning void; after
// a failed Add the function still returns what the buffer holds.
QByteArray Pack(const QList<QPair<QByteArray, QByteArray>>& aEntries) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  TRVZipPacker zip;
  zip.CreateZipInStream(&buf);
  for (const auto& e : aEntries) EXPECT_TRUE(zip.Add(e.first, e.second)) << e.first.constData();
  EXPECT_TRUE(zip.Close());
  return buf.data();
}

// Opens an archive held in memory; the buffer must outlive the reader.
struct MemoryZip {
  // Members are destroyed in reverse order, so declaring the buffer first lets it outlive the
  // unpacker that reads from it.
  QBuffer buf;
  TRVZipUnpacker zip;
  explicit MemoryZip(const QByteArray& aData) {
    // QBuffer refuses setData while it is open, so the data has to be set before open.
    buf.setData(aData);
    buf.open(QIODevice::ReadOnly);
  }
  bool Open() { return zip.OpenZipStream(&buf); }
};

// The order matters: the hostile-archive test patches the first entry by offset and counts on its
// 19-character name. The four entries cover a short text, a highly compressible one, no content at
// all, and 300000 bytes that hardly shrink.
const QList<QPair<QByteArray, QByteArray>> kSample = {
    {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
    {"word/document.xml", QByteArray(5000, 'a') + "tail"},
    {"word/media/empty.bin", QByteArray()},
    {"word/media/noise.bin", RandomBytes(300000, 7)},
};

}  // namespace

TEST(ZipPacker, ArchiveIsReadByStandardTools) {
  if (!useTool("unzip") || !useTool("zipinfo") || !useTool("python3")) GTEST_SKIP() << "zip tools missing";
  TempDir dir;
  const QString path = dir.file("out.zip");
  TRVZipPacker zip;
  ASSERT_TRUE(zip.CreateZipFile(path));
  for (const auto& e : kSample) ASSERT_TRUE(zip.Add(e.first, e.second));
  ASSERT_TRUE(zip.Close());
  EXPECT_FALSE(zip.Close()) << "a second close has no stream";

  ProcessResult t = runProcess("unzip", {"-t", path});
  EXPECT_EQ(t.exitCode, 0) << t.out.constData() << t.err.constData();
  EXPECT_TRUE(t.out.contains("No errors detected"));
  ProcessResult info = runProcess("zipinfo", {"-v", path});
  EXPECT_EQ(info.exitCode, 0);
  // The run of spaces is part of zipinfo's column layout and has to match exactly.
  EXPECT_TRUE(info.out.contains("compression method:                             deflated")) << info.out.constData();

  // testzip returns None when every entry's CRC matches; otherwise the assert makes python3 exit
  // with an error. Contents travel as hex because JSON strings cannot carry arbitrary bytes.
  const QByteArray script =
      "import sys, zipfile, json\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(json.dumps({i.filename: [z.read(i).hex(), i.compress_type, i.flag_bits] for i in z.infolist()}))\n";
  ProcessResult py = runProcess("python3", {"-c", QString::fromLatin1(script), path});
  ASSERT_EQ(py.exitCode, 0) << py.err.constData();
  const QJsonObject read = QJsonDocument::fromJson(py.out).object();
  ASSERT_EQ(read.size(), kSample.size());
  for (const auto& e : kSample) {
    const QJsonArray v = read.value(QString::fromLatin1(e.first)).toArray();
    EXPECT_EQ(QByteArray::fromHex(v[0].toString().toLatin1()), e.second) << e.first.constData();
    // Method 8 is deflate, and it is expected even for the entry without content, as Add is called
    // here without a method.
    EXPECT_EQ(v[1].toInt(), 8);
    EXPECT_EQ(v[2].toInt(), 0) << "no data descriptor, no UTF-8 flag";
  }
}

TEST(ZipPacker, EmptyArchiveAndEmptyEntryLayout) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  buf.write("abc");  // the archive begins after what the stream already holds
  {
    TRVZipPacker zip;
    zip.CreateZipInStream(&buf);
    ASSERT_TRUE(zip.Close());
  }
  const QByteArray a = buf.data();
  // An archive without entries is just the end record, 22 bytes when it has no comment, so 3 + 22
  // = 25 bytes in the buffer.
  ASSERT_EQ(a.size(), 3 + 22);
  EXPECT_EQ(Le32(a, 3), 0x06054B50u);
  // Within the end record the directory size is at offset 12 and the directory offset at 16. The
  // latter is counted from the start of the stream, so it is 3 here and not 0.
  EXPECT_EQ(Le32(a, 3 + 12), 0u) << "directory size";
  EXPECT_EQ(Le32(a, 3 + 16), 3u) << "directory offset = where the archive began";

  const QByteArray e = Pack({{"e", QByteArray()}});
  // In a local header the CRC is at offset 14, the compressed size at 18 and the uncompressed size
  // at 22.
  EXPECT_EQ(Le32(e, 14), 0u) << "CRC of nothing";
  EXPECT_EQ(Le32(e, 18), 2u) << "the empty final deflate block";
  EXPECT_EQ(Le32(e, 22), 0u);
  // The header takes 30 bytes and the name "e" one more, so the data begins at 31. The length is
  // passed explicitly because the second byte is a zero, which would otherwise end the string.
  EXPECT_EQ(e.mid(31, 2), QByteArray("\x03\x00", 2));
}

TEST(ZipPacker, Crc32IsTheStandardOne) {
  // This is the usual check value of CRC-32; a wrong polynomial, bit order, start value or final
  // inversion would give another number.
  EXPECT_EQ(ZipCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(ZipCrc32("", 0), 0u);
}

TEST(ZipPacker, DosDateTime) {
  // The date is the high half: day 5, month 3 shifted by 5, and 2024 - 1980 = 44 shifted by 9,
  // giving 0x5865. The time is the low half: 10 seconds stored as 5 two-second steps, minute 8
  // shifted by 5, hour 7 shifted by 11, giving 0x3905.
  EXPECT_EQ(ZipDosDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 10))),
            (uint32_t(5 | (3 << 5) | (44 << 9)) << 16) | uint32_t(5 | (8 << 5) | (7 << 11)));
  // Seven bits hold the year counted from 1980, so 1980 to 2107 can be expressed. The day before
  // that range and the day after it both give 0 instead of a wrapped date.
  EXPECT_EQ(ZipDosDateTime(QDateTime(QDate(1979, 12, 31), QTime(23, 0))), 0u);
  EXPECT_EQ(ZipDosDateTime(QDateTime(QDate(2108, 1, 1), QTime(0, 0))), 0u);
}

TEST(ZipPacker, OverflowIsAReportedFailureNeverATruncatedArchive) {
  TempDir dir;
  const QString path = dir.file("big.zip");
  {
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(path));
    ASSERT_TRUE(zip.Add("a.txt", QByteArray("first")));
    static const char dummy = 0;  // never read: the size is refused first
    // 1 << 32 is 4294967296, one more than a 32-bit size field can hold.
    EXPECT_FALSE(zip.Add("huge.bin", &dummy, int64_t(1) << 32));
    EXPECT_TRUE(zip.Failed());
    EXPECT_FALSE(zip.LastError().isEmpty());
    // The failure sticks: even a small, valid entry is refused afterwards, and Close reports
    // failure as well.
    EXPECT_FALSE(zip.Add("b.txt", QByteArray("later entries are refused")));
    EXPECT_FALSE(zip.Close());
  }
  EXPECT_FALSE(QFile::exists(path)) << "a failed archive of our own is deleted";

  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  TRVZipPacker zip;
  zip.CreateZipInStream(&buf);
  // The names count up from "0", so no two entries share one, and the loop ends at the first
  // refusal. The last accepted name is therefore "65533".
  int added = 0;
  while (zip.Add(QByteArray::number(added), QByteArray())) ++added;
  EXPECT_EQ(added, 65534) << "0xFFFF would mean Zip64 to every reader";
  // The one refused entry is enough to fail the whole archive, although 65534 entries went in.
  EXPECT_FALSE(zip.Close());
}

TEST(ZipPacker, WriteErrorFailsTheEntry) {
  QBuffer buf;
  // A buffer opened for reading rejects each write, which stands for a full disk or a broken
  // stream.
  buf.open(QIODevice::ReadOnly);
  TRVZipPacker zip;
  zip.CreateZipInStream(&buf);
  EXPECT_FALSE(zip.Add("a", QByteArray("x")));
  EXPECT_FALSE(zip.Close());
  // A packer on which no archive was ever created returns false from both calls.
  TRVZipPacker none;
  EXPECT_FALSE(none.Add("a", QByteArray("x")));
  EXPECT_FALSE(none.Close());
}

TEST(ZipUnpacker, ReadsItsOwnArchives) {
  // The extra entry is named with backslashes and mixed case. It is appended after the sample, so
  // its index is kSample.size().
  MemoryZip m(Pack(kSample + QList<QPair<QByteArray, QByteArray>>{{"Dir\\Sub\\Name.TXT", "back"}}));
  ASSERT_TRUE(m.Open()) << m.zip.LastError().toStdString();
  ASSERT_EQ(m.zip.FileCount(), kSample.size() + 1);
  EXPECT_EQ(m.zip.FileNames(kSample.size()), QByteArray("Dir/Sub/Name.TXT"));
  // An index past the end gives an empty name, while an unknown name or a negative index passed to
  // extraction gives a null pointer.
  EXPECT_EQ(m.zip.FileNames(99), QByteArray());
  EXPECT_TRUE(m.zip.FileExists("dir/sub/name.txt"));
  EXPECT_FALSE(m.zip.FileExists("missing"));
  EXPECT_EQ(m.zip.ExtractFile("missing"), nullptr);
  for (const auto& e : kSample) {
    auto s = m.zip.ExtractFile(e.first);
    ASSERT_NE(s, nullptr) << m.zip.LastError().toStdString();
    EXPECT_EQ(s->data(), e.second);
    // The returned stream stands at its end. A caller that wants to read from it, instead of
    // taking data(), has to seek to 0 first.
    EXPECT_EQ(s->pos(), s->size());
  }
  EXPECT_EQ(m.zip.ExtractFileByIndex(-1), nullptr);
}

TEST(ZipUnpacker, ReadsArchivesOfZipAndLibreOffice) {
  TempDir dir;
  // Without the zip tool just this block is left out; the document below is still read.
  if (useTool("zip")) {
    writeFile(dir.file("stored.txt"), "stored content");
    writeFile(dir.file("deflated.txt"), QByteArray(20000, 'z') + "end");
    const QString archive = dir.file("a.zip");
    // -j drops the folder part, so the entry is called "stored.txt" and not by its temporary path.
    // -0 stores it uncompressed, and the next call adds a deflated entry to the same archive.
    ASSERT_EQ(runProcess("zip", {"-q", "-j", "-0", archive, dir.file("stored.txt")}).exitCode, 0);
    ASSERT_EQ(runProcess("zip", {"-q", "-j", "-9", archive, dir.file("deflated.txt")}).exitCode, 0);
    // A streamed entry: its sizes follow the data in a data descriptor.
    ASSERT_EQ(runProcess("zip", {"-q", archive, "-"}, "from a pipe").exitCode, 0);
    TRVZipUnpacker zip;
    ASSERT_TRUE(zip.OpenZipFile(dir.file("a.zip"))) << zip.LastError().toStdString();
    ASSERT_EQ(zip.FileCount(), 3);
    EXPECT_EQ(zip.ExtractFile("stored.txt")->data(), QByteArray("stored content"));
    EXPECT_EQ(zip.ExtractFile("DEFLATED.txt")->data(), QByteArray(20000, 'z') + "end");
    // zip names an entry that it reads from standard input "-".
    EXPECT_EQ(zip.ExtractFile("-")->data(), QByteArray("from a pipe"));
  }
  TRVZipUnpacker docx;
  ASSERT_TRUE(docx.OpenZipFile(QStringLiteral(XQV_TEST_DATA_DIR "/libreoffice-sample.docx")))
      << docx.LastError().toStdString();
  auto types = docx.ExtractFile("[Content_Types].xml");
  ASSERT_NE(types, nullptr) << docx.LastError().toStdString();
  EXPECT_TRUE(types->data().contains("wordprocessingml.document.main+xml"));
  auto body = docx.ExtractFile("word/document.xml");
  ASSERT_NE(body, nullptr) << docx.LastError().toStdString();
  EXPECT_TRUE(body->data().contains(QStringLiteral("Second paragraph with é and €.").toUtf8()));
}

TEST(ZipUnpacker, HostileArchivesAreRefusedWithAReason) {
  const QByteArray good = Pack(kSample);
  struct Case {
    const char* what;
    QByteArray data;
    bool opens;  // the directory reads, the entry does not
    QByteArray entry;
    // A part of the expected LastError text, so that a refusal for some unrelated cause does not
    // pass as the right one.
    const char* reason;
  };
  QList<Case> cases;
  cases.append({"empty", QByteArray(), false, {}, "empty"});
  cases.append({"not a zip", QByteArray(1000, 'x'), false, {}, "no end of central directory"});
  // The end record is at the tail, so the first half of the file has none.
  cases.append({"truncated", good.left(good.size() / 2), false, {}, "no end of central directory"});
  {
    QByteArray cut = good;
    // The last 22 bytes, the end record, stay whole. Four directory records of at least 46 bytes
    // each make 184 or more, so a cut starting 122 bytes from the end falls inside the directory.
    cut.remove(good.size() - 22 - 100, 50);  // the directory no longer fits
    cases.append({"directory cut", cut, false, {}, ""});
  }
  {
    QByteArray bad = good;
    // 30 bytes of fixed header, 19 of name and 10 into the data give offset 59. A sample with
    // another first name needs another number here.
    const int data = 30 + 19 + 10;  // inside the first entry's deflate data
    // XOR with a nonzero mask changes the byte whatever it was, so the case cannot turn into an
    // intact archive.
    bad[data] = char(bad[data] ^ 0x55);
    cases.append({"corrupted entry", bad, true, "[Content_Types].xml", ""});
  }
  {
    // A bomb: 20 MB of zeros that claim to be 1000 bytes.
    QByteArray bomb = Pack({{"bomb.bin", QByteArray(20 << 20, '\0')}});
    // The end record has no comment and so fills the last 22 bytes; its field at 16 leads to the
    // first directory record, whose uncompressed size is at offset 24.
    const int central = int(Le32(bomb, bomb.size() - 22 + 16));
    SetLe32(bomb, central + 24, 1000);
    cases.append({"zip bomb", bomb, true, "bomb.bin", "beyond its declared size"});
  }
  {
    QByteArray lying = good;
    const int central = int(Le32(lying, lying.size() - 22 + 16));
    // The first entry has 29 bytes and now claims 30, so inflating ends one byte short. This is
    // the opposite of the bomb, which runs past its claim.
    SetLe32(lying, central + 24, Le32(lying, central + 24) + 1);
    cases.append({"declared size too long", lying, true, "[Content_Types].xml", "bytes instead of"});
  }
  // Pack expects Add to accept this name, so the refusal belongs to the reader. One such name
  // makes Open fail for the whole archive, including the harmless ok.txt.
  cases.append({"parent folder", Pack({{"ok.txt", "a"}, {"../x", "escape"}}), false, {}, "leaves its folder"});
  cases.append({"absolute", Pack({{"/etc/x", "escape"}}), false, {}, "leaves its folder"});
  // Read with slashes this is a/../../x: one folder down, then two up, which ends above the start.
  cases.append({"backslashes", Pack({{"a\\..\\..\\x", "escape"}}), false, {}, "leaves its folder"});
  {
    QByteArray comment = good;
    comment[comment.size() - 2] = char(0xFF);
    comment[comment.size() - 1] = char(0xFF);
    comment += QByteArray(65535, 'c');
    cases.append({"end record too far from the end", comment, false, {}, ""});
  }
  for (const Case& c : cases) {
    MemoryZip m(c.data);
    const bool opened = m.Open();
    EXPECT_EQ(opened, c.opens) << c.what;
    // Where the directory is readable, the failure has to come from extraction. LastError is
    // checked after both steps, so it covers whichever of them refused.
    if (opened) {
      EXPECT_EQ(m.zip.ExtractFile(c.entry), nullptr) << c.what;
    }
    EXPECT_FALSE(m.zip.LastError().isEmpty()) << c.what;
    EXPECT_TRUE(m.zip.LastError().contains(QLatin1String(c.reason))) << c.what << ": " << m.zip.LastError().toStdString();
  }

  MemoryZip big(good);
  ASSERT_TRUE(big.Open());
  // The limit is set after opening and acts on each extraction: 5004 bytes are refused, 29 bytes
  // still pass. Unlike a packer, an unpacker stays usable after a refusal.
  big.zip.SetMaxEntrySize(1000);
  EXPECT_EQ(big.zip.ExtractFile("word/document.xml"), nullptr);
  EXPECT_TRUE(big.zip.LastError().contains(QLatin1String("larger than")));
  EXPECT_NE(big.zip.ExtractFile("[Content_Types].xml"), nullptr) << "small entries still read";
}

TEST(ZipUnpacker, SafeEntryNames) {
  // Two dots count only when they are a whole path segment, so "x..y" and "..a" are ordinary
  // names.
  for (const char* ok : {"word/document.xml", "a/./b", "x..y", "..a/b"}) EXPECT_TRUE(TRVZipUnpacker::IsSafeEntryName(ok)) << ok;
  // "a/.." is refused even though it climbs no higher than the start, and "c:x" because of its
  // drive letter, even without a slash.
  for (const char* bad : {"", "/abs", "..", "../x", "a/../../x", "a/..", "C:/x", "c:x"})
    EXPECT_FALSE(TRVZipUnpacker::IsSafeEntryName(bad)) << bad;
  // The explicit length keeps the zero byte in the name; passed as a C string, the name would end
  // after "a".
  EXPECT_FALSE(TRVZipUnpacker::IsSafeEntryName(QByteArray("a\0b", 3)));
}

TEST(ZipPacker, RepackedDocxOpensInLibreOffice) {
  XQV_REQUIRE_TOOL("soffice");
  TRVZipUnpacker in;
  ASSERT_TRUE(in.OpenZipFile(QStringLiteral(XQV_TEST_DATA_DIR "/libreoffice-sample.docx")));
  TempDir dir;
  TRVZipPacker out;
  ASSERT_TRUE(out.CreateZipFile(dir.file("repacked.docx")));
  // Entries are copied by index, so the new archive keeps their order as well as their names.
  for (int i = 0; i < in.FileCount(); ++i) {
    QByteArray content;
    ASSERT_TRUE(in.ExtractBytes(i, content)) << in.LastError().toStdString();
    ASSERT_TRUE(out.Add(in.FileNames(i), content));
  }
  ASSERT_TRUE(out.Close());
  const ProcessResult r =
      runProcess("soffice", {"--headless", "--norestore", "-env:UserInstallation=file://" + dir.file("profile"),
                             "--convert-to", "txt:Text", "--outdir", dir.path(), dir.file("repacked.docx")},
                 {}, 120000);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // Finding the sentence shows that the body was really read, which the exit code alone would not.
  EXPECT_TRUE(readFile(dir.file("repacked.txt")).contains(QStringLiteral("Second paragraph with é").toUtf8()));
}

// The ePub form: a stored first entry, a name that is not ASCII marked as
// UTF-8, a progress call per entry and a handler's exception passed on.
TEST(ZipPacker, StoredEntriesUtf8NamesAndProgress) {
  if (!useTool("python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  const QString path = dir.file("book.zip");
  TRVZipPacker zip;
  QList<QPair<QByteArray, qint64>> progress;
  zip.OnProgress = [&](const QByteArray& aName, const TRVZipCommonFileHeader& aHeader, int64_t aPosition) {
    // The position equals the full uncompressed size, so the handler hears of an entry when its
    // content is done, not in the middle of it.
    EXPECT_EQ(int64_t(aHeader.UncompressedSize), aPosition);
    progress.append({aName, aPosition});
  };
  ASSERT_TRUE(zip.CreateZipFile(path));
  const QByteArray accented = QStringLiteral("OEBPS/caf\u00e9.png").toUtf8();
  ASSERT_TRUE(zip.Add("mimetype", QByteArray("application/epub+zip"), TRVZipMethod::Stored));
  ASSERT_TRUE(zip.Add(accented, QByteArray(3000, 'x')));
  ASSERT_TRUE(zip.Add("empty", QByteArray(), TRVZipMethod::Stored));
  ASSERT_TRUE(zip.Close());
  // One call per entry in the order of adding, including the empty one; "application/epub+zip" is
  // 20 bytes long.
  EXPECT_EQ(progress, (QList<QPair<QByteArray, qint64>>{{"mimetype", 20}, {accented, 3000}, {"empty", 0}}));

  const QByteArray bytes = readFile(path);
  // The first local header: stored, and the name and content follow at once.
  EXPECT_EQ(bytes.mid(26 + 4, 8), QByteArray("mimetype"));
  // 30 bytes of header and the 8 of "mimetype" give 38, which leaves no room for an extra field.
  // Programs that recognise an ePub by its first bytes look for the type at this place.
  EXPECT_EQ(bytes.mid(38, 20), QByteArray("application/epub+zip"));
  const QByteArray script =
      "import sys, zipfile, json\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(json.dumps([[i.filename, i.compress_type, i.flag_bits, len(z.read(i))] for i in z.infolist()]))\n";
  ProcessResult py = runProcess("python3", {"-c", QString::fromLatin1(script), path});
  ASSERT_EQ(py.exitCode, 0) << py.err.constData();
  const QJsonArray read = QJsonDocument::fromJson(py.out).array();
  ASSERT_EQ(read.size(), 3);
  const QJsonArray first = read[0].toArray(), second = read[1].toArray(), third = read[2].toArray();
  EXPECT_EQ(first[0].toString(), QStringLiteral("mimetype"));
  EXPECT_EQ(first[1].toInt(), 0);
  EXPECT_EQ(first[2].toInt(), 0);
  EXPECT_EQ(second[0].toString(), QString::fromUtf8(accented));
  EXPECT_EQ(second[1].toInt(), 8);
  // Bit 11 of the flags marks the name as UTF-8. The ASCII name above must leave it clear.
  EXPECT_EQ(second[2].toInt(), 0x800);
  EXPECT_EQ(third[3].toInt(), 0);

  TRVZipUnpacker back;
  ASSERT_TRUE(back.OpenZipFile(path));
  QByteArray mime;
  ASSERT_TRUE(back.ExtractBytes(0, mime));
  EXPECT_EQ(mime, QByteArray("application/epub+zip"));

  // A handler that raises: the exception reaches the caller.
  TRVZipPacker cancelled;
  cancelled.OnProgress = [](const QByteArray&, const TRVZipCommonFileHeader&, int64_t) {
    throw std::runtime_error("stop");
  };
  ASSERT_TRUE(cancelled.CreateZipFile(dir.file("cancelled.zip")));
  EXPECT_THROW(cancelled.Add("a", QByteArray("b")), std::runtime_error);
}

// Entries made ready on several threads and added in order give the archive
// that adding them one by one gives, byte for byte; a content that cannot be
// an entry fails as Add fails with it.
TEST(ZipPacker, PreparedEntriesMakeTheSameArchive) {
  const QList<QPair<QByteArray, QByteArray>> entries = kSample + QList<QPair<QByteArray, QByteArray>>{
      {"OEBPS/t1.xhtml", QByteArray(70000, 'x') + RandomBytes(1000, 3)}, {"OEBPS/\xc3\xa9.css", "p{}"}};
  const auto prepared = [&] {
    // The vector gets its full size before any thread starts. Each thread then writes its own
    // element, and no reallocation can move the elements, so no lock is needed.
    std::vector<TRVZipPreparedEntry> ready(size_t(entries.size()));
    std::vector<std::thread> threads;
    for (qsizetype k = 0; k < entries.size(); ++k)
      threads.emplace_back([&, k] { ready[size_t(k)] = TRVZipPacker::Prepare(entries[k].second); });
    // All threads must be joined before their results are read; destroying a thread that is still
    // joinable would also terminate the program.
    for (std::thread& t : threads) t.join();
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    TRVZipPacker zip;
    zip.CreateZipInStream(&buf);
    EXPECT_TRUE(zip.Add("mimetype", TRVZipPacker::Prepare(QByteArray("application/epub+zip"), TRVZipMethod::Stored)));
    // The order of the archive comes from this loop, not from which thread finished first.
    for (qsizetype k = 0; k < entries.size(); ++k) EXPECT_TRUE(zip.Add(entries[k].first, ready[size_t(k)]));
    EXPECT_TRUE(zip.Close());
    return buf.data();
  };
  const auto oneByOne = [&] {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    TRVZipPacker zip;
    zip.CreateZipInStream(&buf);
    EXPECT_TRUE(zip.Add("mimetype", QByteArray("application/epub+zip"), TRVZipMethod::Stored));
    for (const auto& e : entries) EXPECT_TRUE(zip.Add(e.first, e.second));
    EXPECT_TRUE(zip.Close());
    return buf.data();
  };
  // The entries' times are the clock's (two seconds a step): a second try
  // cannot meet a step again.
  QByteArray a = prepared(), b = oneByOne();
  if (a != b) a = prepared(), b = oneByOne();
  EXPECT_EQ(a.toHex(), b.toHex());

  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  TRVZipPacker zip;
  zip.CreateZipInStream(&buf);
  // Prepare itself reports nothing for a null pointer with a length of 5; the error comes out when
  // the prepared entry is added.
  EXPECT_FALSE(zip.Add("bad", TRVZipPacker::Prepare(nullptr, 5)));
  EXPECT_EQ(zip.LastError(), QStringLiteral("Invalid entry content"));
  TRVZipPacker none;
  EXPECT_FALSE(none.Add("a", TRVZipPacker::Prepare(QByteArray("x"))));
  EXPECT_EQ(none.LastError(), QStringLiteral("No archive is open"));
}
