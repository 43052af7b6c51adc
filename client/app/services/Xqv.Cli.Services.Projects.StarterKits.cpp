/*
 * Finds starter kits on disk and keeps them in two lists, one for the system folder and one for
 * the user folder. Injection supplies the settings that name these folders; a load call then
 * empties its list and reads the folder afresh. The lookups search only what the last load left,
 * so before the first load they find nothing, and a folder added later appears only after another
 * load.
 */
#include "Xqv.Cli.Services.Projects.StarterKits.h"

#include <QDir>
#include <QFileInfo>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Di.h"

namespace {

// Returns the first match ignoring case, or null. byTitle compares the English title, whatever the
// language of the interface.
std::shared_ptr<TXqvProjectStarterKit> FindKit(const IXqvCliServiceProjectsStarterKits::TStarterKitList& aList,
                                               const QString& aValue, bool byTitle) {
  for (const auto& kit : aList) {
    const QString& key = byTitle ? kit->Title().English() : kit->Id();
    if (key.compare(aValue, Qt::CaseInsensitive) == 0) return kit;
  }
  return nullptr;
}

}  // namespace

void TXqvCliServiceProjectsStarterKits::Inject(xqv::di::Container& aContainer) {
  // The settings may be missing; the two load methods then pass an empty path, which leaves their
  // list empty.
  FOptionsSettings = aContainer.TryResolve<IXqvCliOptionsSettings>();
}

void TXqvCliServiceProjectsStarterKits::LoadStarterKits(const QString& aFolder, TStarterKitList& aList) {
  aList.clear();
  if (aFolder.isEmpty()) return;
  const QDir dir(aFolder);
  if (!dir.exists()) return;
  // File-system order, as the folder lists them; the galleries and the
  // editor sort for themselves where they want to.
  const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& folder : folders) {
    const QString base = folder.absoluteFilePath() + QLatin1Char('/');
    // A sub-folder without this file is no kit and is passed over quietly.
    if (!QFileInfo(base + QStringLiteral("project.xml")).isFile()) continue;
    auto kit = std::make_shared<TXqvProjectStarterKit>();
    kit->LoadFromXml(base + QStringLiteral("project.xml"));
    if (QFileInfo(base + QStringLiteral("thumbnail.svg")).isFile())
      kit->SetThumbnailPath(base + QStringLiteral("thumbnail.svg"));
    // Appended only after loading, so a kit whose LoadFromXml raises does not enter the list half
    // filled.
    aList << kit;
  }
}

void TXqvCliServiceProjectsStarterKits::LoadSystemStarterKits() {
  LoadStarterKits(FOptionsSettings ? FOptionsSettings->GetStarterKitsSystemPath() : QString(), FSystemStarterKits);
}

void TXqvCliServiceProjectsStarterKits::LoadUserStarterKits() {
  LoadStarterKits(FOptionsSettings ? FOptionsSettings->GetStarterKitsUserPath() : QString(), FUserStarterKits);
}

std::shared_ptr<TXqvProjectStarterKit> TXqvCliServiceProjectsStarterKits::GetSystemStarterKitById(
    const QString& aStarterKitId) {
  return FindKit(FSystemStarterKits, aStarterKitId, false);
}

std::shared_ptr<TXqvProjectStarterKit> TXqvCliServiceProjectsStarterKits::GetUserStarterKitById(
    const QString& aStarterKitId) {
  return FindKit(FUserStarterKits, aStarterKitId, false);
}

std::shared_ptr<TXqvProjectStarterKit> TXqvCliServiceProjectsStarterKits::GetUserStarterKitByTitle(
    const QString& aStarterKitTitle) {
  return FindKit(FUserStarterKits, aStarterKitTitle, true);
}

void RegisterServiceProjectsStarterKits(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceProjectsStarterKits, TXqvCliServiceProjectsStarterKits>();
}
