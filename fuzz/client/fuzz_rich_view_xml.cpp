// Reads arbitrary bytes with the three text-form readers of the rich-text
// XML service (style template, table item, insert-table settings): nothing
// may raise or crash, every text written must be well-formed, and from the
// second writing on the text no longer changes (the first may drop empty
// children that carry no property).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <pugixml.hpp>

#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Xml.h"

namespace {

TXqvCliServiceRichViewXml& Service() {
  static TXqvCliServiceRichViewXml* service = [] {
    auto* s = new TXqvCliServiceRichViewXml;
    s->FSvcXml = std::make_shared<TXqvServiceXml>();
    return s;
  }();
  return *service;
}

void ExpectWellFormed(const QString& aText) {
  pugi::xml_document doc;
  XqvXmlLoad(doc, aText);  // raises, and so fails the run, for a bad text
}

template <class T, class Write, class Read>
void RoundTrip(const T& anObject, Write&& aWrite, Read&& aRead) {
  const QString first = aWrite(anObject);
  ExpectWellFormed(first);
  T once;
  aRead(once, first);
  const QString second = aWrite(once);
  T twice;
  aRead(twice, second);
  if (aWrite(twice) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  TXqvCliServiceRichViewXml& x = Service();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  try {
    TRVStyleTemplate style;
    x.DeserializeStyleTemplate(&style, text);
    TRVTableItemInfo table;
    x.DeserializeTable(&table, text);
    TrvActionInsertTable action;
    x.DeserializeActionInsertTable(&action, text);

    RoundTrip(
        style, [&](const TRVStyleTemplate& s) { return x.SerializeStyleTemplate(&s, QString(), QString()); },
        [&](TRVStyleTemplate& s, const QString& t) { x.DeserializeStyleTemplate(&s, t); });
    RoundTrip(
        table, [&](const TRVTableItemInfo& t) { return x.SerializeTable(&t); },
        [&](TRVTableItemInfo& t, const QString& xml) { x.DeserializeTable(&t, xml); });
    RoundTrip(
        action, [&](const TrvActionInsertTable& a) { return x.SerializeActionInsertTable(&a); },
        [&](TrvActionInsertTable& a, const QString& xml) { x.DeserializeActionInsertTable(&a, xml); });
  } catch (...) {
    std::abort();
  }
  return 0;
}
