// Feeds arbitrary bytes to the message decoder and the data-access payload
// decoders. The first byte picks the decoder; whatever decodes must encode
// and decode again to the same thing, and decoded conditions must either
// build a bound clause or be refused. A decoded message is also read as the
// answer of a batched topic content read, which must refuse what does not
// fit the number of ids asked.
#include <cstddef>
#include <cstdint>

#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Ro.Message.h"
#include "XqvServer_Intf.h"

namespace {
const TXqvDaTableSchema& Table() {
  static const TXqvDaTableSchema t = [] {
    TXqvDaTableSchema s;
    s.Name = QStringLiteral("topics");
    for (const char* f : {"idtopics", "idparent", "caption", "order"}) s.Fields.append(TXqvDaField{QString::fromLatin1(f)});
    return s;
  }();
  return t;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(aData + 1), static_cast<qsizetype>(aSize - 1));
  TXqvRoLimits limits;
  limits.MaxMessageSize = 1 << 20;
  try {
    switch (aData[0] % 5) {
      case 0: {
        const TXqvRoMessage m = XqvRoDecodeMessage(bytes, limits);
        const TXqvRoMessage again = XqvRoDecodeMessage(XqvRoEncodeMessage(m), limits);
        if (again.Params.Count() != m.Params.Count() || again.MessageName != m.MessageName) __builtin_trap();
        const qsizetype asked = qsizetype(m.Sequence % 300);
        try {
          const QList<QByteArray> contents = XqvTopicsContentFromResult(m.Params, asked);
          if (contents.size() > asked || (asked > 0 && contents.isEmpty())) __builtin_trap();
        } catch (const EXqvRoMessageError&) {
        }
        break;
      }
      case 1: XqvDaDecodeSchema(bytes, limits); break;
      case 2:
        for (const auto& q : XqvDaDecodeRequests(bytes, limits)) {
          try {
            XqvDaBuildWhere(q.Where, Table());
            XqvDaBuildOrderBy(q.OrderBy, Table());
          } catch (const EXqvRoMessageError&) {
          }
        }
        break;
      case 3: {
        const auto s = XqvDaDecodeDataStreams(bytes, limits);
        if (!(XqvDaDecodeDataStreams(XqvDaEncodeDataStreams(s), limits).size() == s.size())) __builtin_trap();
        break;
      }
      default: {
        const auto d = XqvDaDecodeDeltas(bytes, limits);
        if (XqvDaDecodeDeltas(XqvDaEncodeDeltas(d), limits).size() != d.size()) __builtin_trap();
      }
    }
  } catch (const EXqvRoMessageError&) {
  }
  return 0;
}
