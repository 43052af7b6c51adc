#pragma once
// The program's container with the general module (its GUI part given the
// stand-in control panel, unless the test asks for the program's own) and
// the editor functions, over the real server library; a shown edit widget,
// set up as the program sets its editors, is the stand-in panel's editor.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Di.h"
#include "XqvRichViewEdit.h"
#include "XqvProgramFixture.h"
#include "XqvStandInControlPanel.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

namespace xqvtest {

class TEditorCommandsFixture : public TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    if (FStandInPanel) {
      Panel = std::make_shared<TStandInControlPanel>();
      xqv::di::GlobalContainer().RegisterInstance<IXqvRVAControlPanel>(Panel);
    }
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
  }
  void TearDown() override {
    E.reset();
    TProgramFixture::TearDown();
  }
  // Call under ASSERT_NO_FATAL_FAILURE.
  void ShowEditor() {
    E = std::make_unique<TXqvRichViewEdit>();
    XqvEditorHelper->SetupEditorProperties(E.get());
    E->resize(480, 320);
    E->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(E.get()));
    if (Panel) Panel->Default = &E->HostedControl();
  }

  // False before SetUp: the module makes the program's own control panel
  // (the editing actions' adapter), which follows the focused editor.
  bool FStandInPanel = true;

  std::shared_ptr<TStandInControlPanel> Panel;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TXqvRichViewEdit> E;
};

}  // namespace xqvtest
