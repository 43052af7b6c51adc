/*
 * Runs the new project window against a starter-kit catalogue whose content and speed the test
 * decides. The fixture puts this catalogue into the global container before the data connection is
 * opened, so a window resolved later loads its kits from here. Tests set the switches on the
 * shared catalogue before they show the window, and each load then rebuilds its list from the
 * fixture folders.
 */
#pragma once
// What the new project window tests share: a stand-in starter-kit catalogue
// over the fixture kits (read by TXqvProjectStarterKit; "manual" has a
// thumbnail), optionally slow, and the fixture folder.
#include <QDir>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "XqvProgramFixture.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"

namespace xqvnewproject {

inline QString FixtureDir() { return QStringLiteral(XQV_NEWPROJECT_FIXTURES); }

// The thumbnail path is set whether or not the kit's folder has such a file.
inline std::shared_ptr<TXqvProjectStarterKit> FixtureKit(const QString& aName) {
  auto kit = std::make_shared<TXqvProjectStarterKit>();
  const QString folder = FixtureDir() + QLatin1Char('/') + aName;
  kit->LoadFromXml(folder + QStringLiteral("/project.xml"));
  kit->SetThumbnailPath(folder + QStringLiteral("/thumbnail.svg"));
  return kit;
}

class TStandInKits : public IXqvCliServiceProjectsStarterKits {
 public:
  bool WithUserKits = true;
  int DelayMs = 0;
  // Atomic because a load may run on another thread while the test polls the counter.
  std::atomic<int> Loads{0};
  QString ServiceName() const override { return QStringLiteral("StandInStarterKits"); }
  void LoadUserStarterKits() override {
    // Counted before the delay, so a test that sees the number rise knows that a load has begun,
    // not that it is finished.
    ++Loads;
    if (DelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    // Cleared first, so repeated loads do not list a kit twice.
    FUser.clear();
    if (WithUserKits) FUser << FixtureKit(QStringLiteral("manual"));
  }
  void LoadSystemStarterKits() override {
    FSystem.clear();
    FSystem << FixtureKit(QStringLiteral("api"));
  }
  const TStarterKitList& GetUserStarterKits() override { return FUser; }
  const TStarterKitList& GetSystemStarterKits() override { return FSystem; }
  std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitById(const QString& anId) override { return Find(FUser, anId); }
  std::shared_ptr<TXqvProjectStarterKit> GetSystemStarterKitById(const QString& anId) override {
    return Find(FSystem, anId);
  }
  std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitByTitle(const QString& aTitle) override {
    // Compares the English title without regard to case; no match gives a null pointer.
    for (const auto& k : FUser)
      if (k->Title().English().compare(aTitle, Qt::CaseInsensitive) == 0) return k;
    return nullptr;
  }

 private:
  static std::shared_ptr<TXqvProjectStarterKit> Find(const TStarterKitList& aList, const QString& anId) {
    for (const auto& k : aList)
      if (k->Id().compare(anId, Qt::CaseInsensitive) == 0) return k;
    return nullptr;
  }
  TStarterKitList FUser, FSystem;
};

// The program's container with the real server library, the catalogue, the
// language list and the general module with its GUI part (which hands out
// the file dialogs).
class TNewProjectFixture : public xqvtest::TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.RegisterInstance<IXqvCliServiceProjectsStarterKits>(Kits);
    c.Resolve<IXqvCliServiceLocalization>()->InitLocalizationSystem();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    // The GUI part holds on to the general module, so it is created after it and released before
    // it below.
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
    modGeneral = nullptr;
  }
  std::shared_ptr<TStandInKits> Kits = std::make_shared<TStandInKits>();
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
};

}  // namespace xqvnewproject
