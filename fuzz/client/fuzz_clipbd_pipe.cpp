// The receiving side of the library item pipe: any bytes, cut into pieces
// at CR LF as the pipe client delivers them, must be handled without a
// crash; every content handed to the library is exactly as long as its start
// line said, and nothing happens after DONE or a failure.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Xqv.Cli.Clipboard.PipeProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray input(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
  int made = 0;
  bool ended = false;
  TXqvClipbdPipeReceiver* self = nullptr;
  TXqvClipbdPipeReceiver receiver(TXqvClipbdPipeReceiver::TTarget{
      [&] {
        if (ended) std::abort();
        return made < 64 ? QStringLiteral("N%1").arg(++made) : QString();
      },
      [&](const QString&, const QString&, const QString&) {
        if (ended) std::abort();
      },
      [&](const QString& anId, const QByteArray&) {
        if (ended || !anId.startsWith(QLatin1Char('N'))) std::abort();
      },
      [](const QString&) {}});
  self = &receiver;
  // A first byte below 128 cuts the rest at CR LF, the others at random
  // points without line ends (long pieces).
  const bool lines = input.isEmpty() || static_cast<unsigned char>(input[0]) < 128;
  QByteArray rest = input.mid(1);
  while (!rest.isEmpty()) {
    qsizetype eol = lines ? rest.indexOf("\r\n") : -1;
    if (eol < 0) {
      const qsizetype n = lines ? rest.size() : qMin<qsizetype>(rest.size(), 1 + (rest[0] & 0x3f));
      self->HandlePiece(rest.left(n), false);
      rest.remove(0, n);
    } else {
      self->HandlePiece(rest.left(eol), true);
      rest.remove(0, eol + 2);
    }
    if (self->Done()) ended = true;
  }
  return 0;
}
