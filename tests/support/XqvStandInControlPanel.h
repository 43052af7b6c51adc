#pragma once
// The editing actions' control panel as the general module's commands see
// it: it only names the editor they work on (set by the test).
#include <QString>

#include "m_Cli_General.Gui.h"

namespace xqvtest {

class TStandInControlPanel : public IXqvRVAControlPanel {
 public:
  TCustomRichView* Default = nullptr;
  void SetLanguageName(const QString&) override {}
  void LocalizeActions() override {}
  void SetContentFiles(const QString&, const QString&, const QString&) override {}
  void SetStyleFiles(const QString&, const QString&) override {}
  void SetSpellChecker(TXqvDictionaries*) override {}
  TCustomRichView* GetDefaultControl() override { return Default; }
};

}  // namespace xqvtest
