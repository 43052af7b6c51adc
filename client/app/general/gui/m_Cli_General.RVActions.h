#pragma once
// The rich-text editing actions in the general module: the control panel
// behind the module's panel interface, and the handlers of the commands that
// need no dialog attached to the module's actions by name.
#include <memory>

#include "m_Cli_General.Gui.h"

class TRVAControlPanel;
class TRVEditWidget;
class TRVAStyleInspector;

class TXqvRVAControlPanelAdapter : public IXqvRVAControlPanel {
 public:
  explicit TXqvRVAControlPanelAdapter(TXqvActionList* anActions = nullptr);
  ~TXqvRVAControlPanelAdapter() override;

  TRVAControlPanel& Panel() const { return *FPanel; }
  TXqvDictionaries* SpellChecker() const { return FSpellChecker; }
  // The style inspector window (made on first use).
  TRVAStyleInspector& StyleInspector();
  bool StyleInspectorVisible() const;

  void SetLanguageName(const QString& aLanguageName) override;
  void LocalizeActions() override;
  void SetContentFiles(const QString& aDefaultExt, const QString& aFilter, const QString& aFormatTitle) override;
  void SetStyleFiles(const QString& aDefaultExt, const QString& aFilter) override;
  void SetSpellChecker(TXqvDictionaries* aDictionaries) override;
  TCustomRichView* GetDefaultControl() override;

 private:
  std::unique_ptr<TRVAControlPanel> FPanel;
  std::unique_ptr<TRVAStyleInspector> FInspector;
  TXqvActionList* FActions;
  TXqvDictionaries* FSpellChecker = nullptr;
};

// The edit widget behind a panel's default control, or null.
TRVEditWidget* XqvRVADefaultWidget(IXqvRVAControlPanel* aPanel);

// Attaches every handler to the module's actions; each works on the module's
// panel's default control at the time it runs (disabled without one).
// Answers the number attached.
int XqvAttachRVAHandlers(TmodGeneralGui& aModule);
