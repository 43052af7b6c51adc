// Any bytes read as a PDF file and laid out as a signature update (without
// signing) either give an update that starts with the input and whose byte
// range leaves out exactly the contents placeholder, or raise; never a crash.
#include <QByteArray>
#include <QDateTime>

#include <cstdlib>
#include <exception>

#include "Xqv.Cli.Services.PdfCrypt.h"
#include "Xqv.Cli.Services.PdfSignatureUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray input(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  try {
    QPDF pdf;
    XqvPdfOpenMemory(pdf, QStringLiteral("fuzz.pdf"), input);
    TXqvPdfSignatureFields fields;
    fields.AuthorName = QStringLiteral("Fuzz");
    fields.Reason = QStringLiteral("Reason (with parentheses)");
    fields.SigningTime = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    fields.ContentsSize = 1024;
    TXqvPdfSignatureUpdate update;
    XqvPdfGuard(QStringLiteral("fuzz.pdf"), [&] { update = TXqvPdfSignatureUpdate::Prepare(pdf, input, fields); });
    if (!update.Bytes().startsWith(input)) std::abort();
    if (update.SignedBytes().size() != update.Bytes().size() - 2 * 1024 - 2) std::abort();
    update.SetContents(QByteArray(1024, '\x30'));
  } catch (const std::exception&) {
  }
  return 0;
}
