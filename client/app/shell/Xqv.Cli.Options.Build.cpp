#include "Xqv.Cli.Options.Build.h"

bool XqvCliSplitBuildOverride(const QString& aValue, QString& aBuildName, QString& aText) {
  const QString value = aValue.trimmed();
  if (value.isEmpty()) return false;
  // The first colon separates, so the text may hold colons of its own (a URL,
  // a drive letter); a build name with a colon cannot be addressed.
  const qsizetype colon = value.indexOf(QLatin1Char(':'));
  aBuildName = colon < 0 ? value : value.left(colon);
  aText = colon < 0 ? QString() : value.mid(colon + 1);
  return !aBuildName.isEmpty();
}

namespace {

// Statuses and tags are comma-separated captions, kept as written; an empty
// text is an empty list (every association of the build is removed).
QStringList SplitList(const QString& aText) {
  return aText.isEmpty() ? QStringList() : aText.split(QLatin1Char(','));
}

}  // namespace

void TXqvCliOptionsBuild::AddOutputOverride(const QString& aValue) {
  QString name, text;
  if (XqvCliSplitBuildOverride(aValue, name, text)) FOutputOverrides.AddOrSetValue(name, text);
}

void TXqvCliOptionsBuild::AddTemplateOverride(const QString& aValue) {
  QString name, text;
  if (XqvCliSplitBuildOverride(aValue, name, text)) FTemplateOverrides.AddOrSetValue(name, text);
}

void TXqvCliOptionsBuild::AddStatusOverride(const QString& aValue) {
  QString name, text;
  if (XqvCliSplitBuildOverride(aValue, name, text)) FStatusesOverrides.AddOrSetValue(name, SplitList(text));
}

void TXqvCliOptionsBuild::AddTagOverride(const QString& aValue) {
  QString name, text;
  if (XqvCliSplitBuildOverride(aValue, name, text)) FTagOverrides.AddOrSetValue(name, SplitList(text));
}

void RegisterOptionsBuild(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliOptionsBuild, TXqvCliOptionsBuild>();
}
