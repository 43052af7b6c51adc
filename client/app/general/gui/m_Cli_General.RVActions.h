#pragma once
// The rich-text editing actions in the general module: the control panel
// behind the module's panel interface, and the handlers of the commands that
// need no dialog attached to the module's actions by name.
#include <memory>

#include "Xqv.Di.h"
#include "m_Cli_General.Gui.h"

class TRVAControlPanel;
class TRVADialogActions;
class TRVEditWidget;
class TRVAStyleInspector;

class TXqvRVAControlPanelAdapter : public IXqvRVAControlPanel {
 public:
  explicit TXqvRVAControlPanelAdapter(TXqvActionList* anActions = nullptr);
  ~TXqvRVAControlPanelAdapter() override;

  TRVAControlPanel& Panel() const { return *FPanel; }
  // The commands with dialogs and what they keep for the run.
  TRVADialogActions& DialogActions() const { return *FDialogs; }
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
  std::unique_ptr<TRVADialogActions> FDialogs;
  TXqvActionList* FActions;
  TXqvDictionaries* FSpellChecker = nullptr;
};

// The edit widget behind a panel's default control, or null.
TRVEditWidget* XqvRVADefaultWidget(IXqvRVAControlPanel* aPanel);

// Attaches every handler to the module's actions; each works on the module's
// panel's default control at the time it runs (disabled without one).
// Answers the number attached.
int XqvAttachRVAHandlers(TmodGeneralGui& aModule);

// The dialog commands of the module's panel (null when the panel is not
// ours): the topic tools restrict the font action's valid properties there.
TRVADialogActions* XqvRVADialogActions(TmodGeneralGui& aModule);

// The style templates dialog for "Update styles", over the general module's
// panel (registered as IXqvRVAStyleTemplatesDialog).
void RegisterRVAStyleTemplatesDialog(xqv::di::Container& aContainer);
