// Feeds arbitrary bytes to the small text formats of the core: the legacy
// clipboard topic list, CSS colour texts and import paths. Bad input may
// raise the documented conversion error, never crash.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "Xqv.Cli.Types.ImportInstructions.h"
#include "Xqv.Cli.Types.LegacyClipboard.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  {
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TXqv3ClipboardTopicsInfo info;
    try {
      info.ReadFromStream(buf);
    } catch (const EConvertError&) {
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    info.WriteToStream(out);
  }
  const QString text = QString::fromUtf8(bytes);
  TXqvServiceHTML html;
  TColor c = 0;
  quint8 o = 0;
  html.StringToColorAndOpacity(text, false, c, o);
  html.StringToColorAndOpacity(text, true, c, o);
  html.StringToOpacity(text);
  html.ColorAndOpacityToString(c, o, true);

  TXqvImportInstructionList list;
  list.AddInstruction(text, text);
  (void)list.GetItem(0).FileName();
  return 0;
}
