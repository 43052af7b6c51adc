#pragma once
// The program's container and a data connection (TProgramFixture) with the
// general module made before the connection, as the program makes it: its
// commands, its answers on the event bus (the file dialogs among them) and
// its image lists are there for the window under test. The test target
// links xqv_client_app_general_gui and xqv_client_app_general.
#include "XqvProgramFixture.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_EditorHelper.h"

namespace xqvtest {

class TGeneralModuleFixture : public TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    XqvRegisterEditorHelper();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
  }
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
};

}  // namespace xqvtest
