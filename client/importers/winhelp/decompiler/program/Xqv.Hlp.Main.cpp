// helpdeco: decompiles a WinHelp file (".hlp") into its sources in the
// current folder, for the WinHelp importer. Run as
//   helpdeco FILE.hlp
// it writes FILE.hpj, FILE.rtf and the pictures (bmN.bmp, bmN.wmf) and ends
// with 0; a damaged or unsupported file ends with 1 and one line saying why,
// a wrong call with 2, a file that cannot be read or written with 3.
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <new>

#include "Xqv.Hlp.Bytes.h"
#include "Xqv.Hlp.Sources.h"

namespace {

// Larger than any help file the viewer could open.
constexpr qint64 kMaxHelpFile = qint64(1) << 31;

int Fail(int aCode, const QString& aMessage) {
  std::fputs(aMessage.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return aCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail(2, QStringLiteral("usage: helpdeco FILE.hlp"));
  const QString path = QFile::decodeName(argv[1]);
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
    return Fail(3, QStringLiteral("%1: can't be read").arg(name));
  if (file.size() > kMaxHelpFile) return Fail(1, QStringLiteral("%1: too large for a help file").arg(name));
  try {
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) return Fail(3, QStringLiteral("%1: can't be read").arg(name));
    TXqvHlpFolderSink sink(QStringLiteral("."));
    const TXqvHlpDecompiled result = XqvHlpDecompile(bytes, XqvHlpBaseNameOf(path), sink);
    for (const QString& w : result.Warnings) std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(w));
    return 0;
  } catch (const EXqvHlpWriteException& e) {
    return Fail(3, e.Message());
  } catch (const EXqvHlpDamagedException& e) {
    return Fail(1, QStringLiteral("%1: damaged or unsupported help file: %2").arg(name, e.Message()));
  } catch (const std::bad_alloc&) {
    return Fail(1, QStringLiteral("%1: not enough memory to decompile it").arg(name));
  }
}
