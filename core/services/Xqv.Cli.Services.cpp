#include "Xqv.Cli.Services.h"

#include "Xqv.SysUtils.h"

QString TXqvCliServiceTemplateHtmlTag::ExtensionsAsString() const {
  return ExtensionsAsStringList().join(QLatin1Char(','));
}

QStringList TXqvCliServiceTemplateHtmlTag::ExtensionsAsStringList() const {
  QStringList r;
  r.reserve(Extensions.size());
  for (const QString& e : Extensions) r.append(e.toLower());
  return r;
}

void TXqvCliServiceTemplateHtmlTag::ExtensionsFromString(const QString& anExtensionString) {
  Extensions = XqvSplitDelimitedStrict(anExtensionString.toLower(), QLatin1Char(','));
}

bool TXqvCliServiceTemplateHtmlTag::HasExtension(const QString& anExtension) const {
  for (const QString& e : Extensions)
    if (e.compare(anExtension, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString TXqvCliServiceTemplateHtmlTag::KindAsString() const {
  switch (Kind) {
    case htkMovie:
      return XqvTr("Movie");
  }
  return XqvTr("Unknown");
}
