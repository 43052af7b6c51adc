/*
 * Builds the program's main parts afresh for a test and takes them down again. Set-up empties and
 * refills the global container, then makes the general module, its GUI part, the data connection,
 * a bare window and the ribbon, in that order because later parts take references to earlier ones.
 * Tests reach actions by name through the GUI part and ribbon items through the bar manager. The
 * container, the palette, the style and the environment are shared by the whole process, so
 * teardown resets them.
 */
#pragma once
// A bare main window with the ribbon parts built into it, over the general
// module's GUI part (its real action list) and the real server library.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPalette>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Objects.h"
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Main.ScrollBars.h"

namespace {

class TStandInToc : public IXqvCliFrameTableOfContentsPanel {
 public:
  TXqvTopicStats Stats;
  void FocusFirstTopic(bool) override {}
  TXqvTopicStats GetCurrentTopicStats() override { return Stats; }
};

TXqvTopicStats Stats(const QString& anId, int anIndex, bool isProjectTopic) {
  TXqvTopicStats s;
  s.Id = anId;
  s.AbsoluteIndex = anIndex;
  s.IsProjectTopic = isProjectTopic;
  return s;
}

class TMainWindow : public TXqvRibbonForm {
 public:
  TMainWindow() { setObjectName(QStringLiteral("winMain")); }
};

class TMainRibbonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the container is built, so settings looked up through this variable land in the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    FPalette = QApplication::palette();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    // Goes in after the container is built and before the modules are made, so their construction
    // already finds the fake.
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    // Fixtures that script dialogs switch this off again after their base set-up.
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    Events = c.Resolve<IXqvCliServiceEvents>();
    XqvRegisterFuncObjects();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
    Data = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    Window = std::make_unique<TMainWindow>();
    Main = std::make_unique<TXqvMainRibbon>(*Window, *Gui);
    M = Main->barManager();
  }
  void TearDown() override {
    // The main window's scroll-bar style goes with the test (while every
    // widget's module is still there).
    if (dynamic_cast<TXqvScrollBarStyle*>(QApplication::style())) QApplication::setStyle(QStringLiteral("Fusion"));
    // Reverse order of creation: the ribbon was given the window and the GUI part, and the GUI
    // part was given the core.
    Main.reset();
    Window.reset();
    Data.reset();
    Gui.reset();
    Core.reset();
    QApplication::setPalette(FPalette);
    TXqvCliInit::ClearAfterCreateProcedures();
    XqvClearColorButtonSources();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  QAction* A(const QString& aName) const { return Gui->Action(aName); }
  TXqvBarItem* I(const char* aName) const { return M->Item(QLatin1String(aName)); }
  // The component names of a container's links, "|" before a group's start.
  static QStringList Links(const TXqvItemLinks* aLinks) {
    QStringList names;
    for (int i = 0; i < aLinks->LinkCount(); ++i)
      names << (aLinks->Link(i).BeginGroup ? QStringLiteral("|") : QString()) + aLinks->Link(i).Item->Name();
    return names;
  }
  // Gives the Command and Pack actions an empty handler, so that triggering one has no effect of
  // its own. Each listed action must have a definition, as the pointer is used unchecked.
  void AttachAll() {
    for (QAction* a : Gui->actnList().Actions()) {
      const TXqvActionDef* d = Gui->actnList().Definition(a);
      if (d->Kind == TXqvActionKind::Command || d->Kind == TXqvActionKind::Pack)
        Gui->actnList().AttachHandler(a->objectName(), [](QAction*) {});
    }
  }

  // FConfig is the configuration home; FDir holds the files a test makes.
  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  QPalette FPalette;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TmodDataConnection> Data;
  std::unique_ptr<TMainWindow> Window;
  std::unique_ptr<TXqvMainRibbon> Main;
  TXqvBarManager* M = nullptr;
};

}  // namespace
