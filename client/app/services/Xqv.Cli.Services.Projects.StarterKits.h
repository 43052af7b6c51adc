#pragma once
// The starter-kit catalogue: the system kits shipped in the program's
// "StarterKits" folder and the author's own kits in the per-user one, each
// a sub-folder holding "project.xml" (and optionally "thumbnail.svg").
// Registered as transient: every window keeps a catalogue of its own.
#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"

class IXqvCliOptionsSettings;

namespace xqv::di {
class Container;
}

class TXqvCliServiceProjectsStarterKits : public TXqvCliService, public IXqvCliServiceProjectsStarterKits {
 public:
  void Inject(xqv::di::Container& aContainer) override;

  std::shared_ptr<TXqvProjectStarterKit> GetSystemStarterKitById(const QString& aStarterKitId) override;
  const TStarterKitList& GetSystemStarterKits() override { return FSystemStarterKits; }
  std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitById(const QString& aStarterKitId) override;
  std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitByTitle(const QString& aStarterKitTitle) override;
  const TStarterKitList& GetUserStarterKits() override { return FUserStarterKits; }
  void LoadSystemStarterKits() override;
  void LoadUserStarterKits() override;

  // Fills aList from the kit folders directly inside aFolder (emptied first;
  // a missing folder leaves it empty). A "project.xml" that cannot be read
  // raises, keeping the kits appended before it.
  static void LoadStarterKits(const QString& aFolder, TStarterKitList& aList);

 private:
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  TStarterKitList FUserStarterKits;
  TStarterKitList FSystemStarterKits;
};

void RegisterServiceProjectsStarterKits(xqv::di::Container& aContainer);
