// Any INI text loads as a style-template collection without a crash; the
// collection it gives has unique ids and links that name templates of the
// set; and what a load keeps survives a save and a second load exactly.
#include <QString>

#include <cstdlib>

#include "Xqv.RichText.StyleTemplates.h"
#include "Xqv.Services.IniDocument.h"

namespace {
const QString kSection = QStringLiteral("Styles");

TRVKeyValueList Section(const TXqvIniDocument& aIni) {
  TRVKeyValueList values;
  for (const QString& key : aIni.Keys(kSection)) values.append({key, aIni.ReadString(kSection, key)});
  return values;
}

void Check(const TRVStyleTemplateCollection& aTemplates) {
  for (int i = 0; i < aTemplates.Count(); ++i) {
    const TRVStyleTemplate& t = aTemplates[i];
    if (t.Id < 0 || aTemplates.IndexOfId(t.Id) != i) std::abort();
    if (t.ParentId != -1 && !aTemplates.FindItemById(t.ParentId)) std::abort();
    if (t.NextId != -1 && !aTemplates.FindItemById(t.NextId)) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TXqvIniDocument ini;
  ini.LoadFromText(QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
  TRVStyleTemplateCollection first;
  RVStyleTemplatesFromKeyValues(first, Section(ini));
  Check(first);

  const TRVKeyValueList once = RVStyleTemplatesToKeyValues(first);
  TXqvIniDocument written;
  for (const auto& [key, value] : once) written.Write(kSection, key, value);
  TXqvIniDocument reread;
  reread.LoadFromText(written.SaveToText());
  TRVStyleTemplateCollection second;
  RVStyleTemplatesFromKeyValues(second, Section(reread));
  Check(second);
  if (RVStyleTemplatesToKeyValues(second) != once) std::abort();
  return 0;
}
