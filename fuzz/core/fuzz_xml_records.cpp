// Feeds arbitrary bytes to the XML readers of the program's own formats:
// the safe loader, build-action templates and contents, library overrides
// and starter kits. Every input must load or fail with an exception, never
// crash, and whatever loads must save again.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>

#include "Xqv.Cli.Types.BuildActions.h"
#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Services.Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const QString text = QString::fromUtf8(bytes);

  TXqvBuildLibraryOverrideProperties bag;
  bag.LoadFromXml(text);
  bag.SaveToXml();
  (void)bag.GetPropWidth();

  TXqvBuildActionContent content;
  content.SetTypeId(kXqvBuildActionFtpUpload);
  content.LoadFromXml(text);
  content.SaveToXml();

  pugi::xml_document doc;
  try {
    XqvXmlLoad(doc, bytes);
  } catch (const Exception&) {
    return 0;
  }
  try {
    TXqvBuildActionTemplate t;
    t.LoadFromXml(doc);
  } catch (const Exception&) {
  }
  try {
    TXqvProjectStarterKit kit;
    kit.LoadFromXml(&doc);
    pugi::xml_document out;
    kit.SaveToXml(&out);
    XqvXmlSaveToString(out);
  } catch (const Exception&) {
  }
  return 0;
}
