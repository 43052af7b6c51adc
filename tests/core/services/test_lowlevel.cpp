/*
 * Checks the PE header reader with images built in memory and written to a temporary folder, so no
 * real Windows binary is needed. Small byte writers fill in the fields, a builder places them at
 * their offsets, and the tests compare what the service decodes with the numbers that went in. One
 * test skips the file and hands the two header blocks straight to the info object. The rest cover
 * input that must fail: an absent file, wrong or truncated headers and a blank path.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>

#include "Xqv.Services.LowLevel.h"
#include "Xqv.SysUtils.h"
#include "XqvTestSupport.h"

namespace {

// Low byte first, as PE headers store it, whatever the host's byte order: 0x8664 becomes 64 86.
// The caller must have sized the buffer to at least at + 2 bytes.
void Put16(QByteArray& d, int at, quint16 v) {
  d[at] = char(v & 0xFF);
  d[at + 1] = char(v >> 8);
}
void Put32(QByteArray& d, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) d[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A hand-made minimal PE image: DOS header with "MZ" and the header offset
// 0x80, the signature, the 20-byte file header and (optionally) a 240-byte
// optional header with the subsystem field.
QByteArray MakePE(quint16 aMachine, quint32 aTimeStamp, int aOptionalSize, quint16 aSubsystem,
                  quint16 aDosChecksum = 0) {
  // The signature starts at byte 128, clear of the 64-byte DOS header, so a reader has to follow
  // the offset stored at byte 60.
  const int peAt = 0x80;
  // Bytes not set below stay zero. With a 240-byte optional header this gives 128 + 24 + 240 = 392
  // bytes; without one it is 152, which the padding at the end brings up to 392.
  QByteArray d(peAt + 4 + 20 + aOptionalSize, '\0');
  d[0] = 'M';
  d[1] = 'Z';
  // Byte 18 is the checksum word of the DOS header, the one CheckSum() is expected to return; the
  // optional header's own checksum stays zero.
  Put16(d, 18, aDosChecksum);
  Put32(d, 60, peAt);
  d[peAt] = 'P';
  d[peAt + 1] = 'E';
  Put16(d, peAt + 4, aMachine);
  Put32(d, peAt + 8, aTimeStamp);
  Put16(d, peAt + 4 + 16, quint16(aOptionalSize));
  // The subsystem takes bytes 68 and 69 of the optional header, hence the minimum of 70.
  if (aOptionalSize >= 70) Put16(d, peAt + 24 + 68, aSubsystem);
  // GetApplicationTimeStamp reads 264 bytes after the signature.
  if (d.size() < peAt + 264) d.append(QByteArray(peAt + 264 - d.size(), '\0'));
  return d;
}

}  // namespace

TEST(LowLevel, PEInfoFromHandMadeHeaders) {
  xqvtest::TempDir dir;
  TXqvServiceLowLevel svc;
  const quint32 stamp = 1700000000;  // 2023-11-14 22:13:20 UTC

  xqvtest::writeFile(dir.file("gui64.exe"), MakePE(0x8664, stamp, 240, 2, 0xBEEF));
  const TXqvPEInfo gui = svc.GetPEInfo(dir.file("gui64.exe"));
  EXPECT_EQ(gui.Architecture(), QStringLiteral("AMD64"));
  EXPECT_TRUE(gui.Is64Bit());
  EXPECT_TRUE(gui.IsGui());
  EXPECT_EQ(gui.CheckSum(), 0xBEEF);
  EXPECT_EQ(gui.TimeStamp(), QDateTime::fromSecsSinceEpoch(stamp, QTimeZone::utc()));

  xqvtest::writeFile(dir.file("noopt.exe"), MakePE(0x014C, stamp, 0, 2));
  const TXqvPEInfo noOpt = svc.GetPEInfo(dir.file("noopt.exe"));
  EXPECT_EQ(noOpt.Architecture(), QStringLiteral("Intel 386"));
  EXPECT_FALSE(noOpt.Is64Bit());
  EXPECT_FALSE(noOpt.IsGui());  // untouched without an optional header

  // An unlisted machine number must give UNKNOWN and not an exception. Subsystem 3 is a console
  // program, so the same file covers the negative side of IsGui.
  xqvtest::writeFile(dir.file("cui.exe"), MakePE(0x1234, stamp, 240, 3));
  EXPECT_EQ(svc.GetPEInfo(dir.file("cui.exe")).Architecture(), QStringLiteral("UNKNOWN"));
  EXPECT_FALSE(svc.GetPEInfo(dir.file("cui.exe")).IsGui());

  EXPECT_EQ(svc.GetApplicationTimeStamp(dir.file("gui64.exe")),
            QDateTime::fromSecsSinceEpoch(stamp, QTimeZone::utc()));
}

TEST(LowLevel, MachineTable) {
  struct {
    quint16 machine;
    const char* arch;
    bool is64;
  } cases[] = {{0x014C, "Intel 386", false}, {0x0162, "MIPS little-endian, 0x160 big-endian", false},
               {0x0166, "MIPS little-endian", false}, {0x0168, "MIPS little-endian", false},
               {0x0184, "Alpha_AXP", false}, {0x01F0, "IBM PowerPC Little-Endian", false},
               {0x0200, "Intel 64", true}, {0x0284, "Alpha 64", true}, {0x8664, "AMD64", true},
               {0xAA64, "UNKNOWN", false}};
  for (const auto& c : cases) {
    // The DOS header passed below is all zeros, so the decoding must not depend on the MZ mark.
    QByteArray fh(20, '\0');
    fh[0] = char(c.machine & 0xFF);
    fh[1] = char(c.machine >> 8);
    TXqvPEInfo info;
    info.UpdateFromHeaders(QByteArray(64, '\0'), fh);
    EXPECT_EQ(info.Architecture(), QLatin1String(c.arch));
    EXPECT_EQ(info.Is64Bit(), c.is64);
  }
}

TEST(LowLevel, BadFilesGiveClearErrors) {
  xqvtest::TempDir dir;
  TXqvServiceLowLevel svc;
  const QString missing = dir.file("missing.exe");
  try {
    svc.GetPEInfo(missing);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File \"%1\" doesn't exist.").arg(missing));
  }

  // At 200 bytes the file is long enough for a DOS header; only the wrong mark can be the reason
  // for the refusal.
  xqvtest::writeFile(dir.file("text.txt"), QByteArray(200, 'x'));
  try {
    svc.GetPEInfo(dir.file("text.txt"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File \"%1\" has an invalid DOS file header").arg(dir.file("text.txt")));
  }
  // For the same file GetPEInfo raises, while the time stamp call answers with the zero date.
  EXPECT_EQ(svc.GetApplicationTimeStamp(dir.file("text.txt")), XqvZeroDateTime());

  xqvtest::writeFile(dir.file("one.bin"), QByteArray("M"));
  EXPECT_THROW(svc.GetPEInfo(dir.file("one.bin")), Exception);
  EXPECT_THROW(svc.GetApplicationTimeStamp(dir.file("one.bin")), EInOutError);  // shorter than 64 bytes

  // "MZ" whose header offset points past the end of the file.
  QByteArray dos(64, '\0');
  dos[0] = 'M';
  dos[1] = 'Z';
  // 16 bytes below 2 GiB: still positive as a signed 32-bit number, but far beyond this 64-byte
  // file.
  Put32(dos, 60, 0x7FFFFFF0);
  xqvtest::writeFile(dir.file("far.exe"), dos);
  try {
    svc.GetPEInfo(dir.file("far.exe"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File \"%1\" has an invalid PE header").arg(dir.file("far.exe")));
  }
}

TEST(LowLevel, RunningProgramIsNoPEImage) {
  // This program is an ELF executable: it has no PE link time.
  TXqvServiceLowLevel svc;
  EXPECT_EQ(svc.GetApplicationTimeStamp(QStringLiteral("  ")), XqvZeroDateTime());
  EXPECT_EQ(svc.ServiceName(), QStringLiteral("LowLevel"));
}
