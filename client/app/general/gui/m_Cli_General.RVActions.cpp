#include "m_Cli_General.RVActions.h"

#include <QAction>
#include <QColorDialog>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.StyleInspector.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.h"

TXqvRVAControlPanelAdapter::TXqvRVAControlPanelAdapter(TXqvActionList* anActions)
    : FPanel(std::make_unique<TRVAControlPanel>()),
      FDialogs(std::make_unique<TRVADialogActions>(*FPanel)),
      FActions(anActions) {
  FPanel->OnLanguageChanged.push_back([this] { LocalizeActions(); });
}

TXqvRVAControlPanelAdapter::~TXqvRVAControlPanelAdapter() = default;

TRVAStyleInspector& TXqvRVAControlPanelAdapter::StyleInspector() {
  if (!FInspector) {
    FInspector = std::make_unique<TRVAStyleInspector>(*FPanel);
    FPanel->DoCreateForm(FInspector.get());
  }
  return *FInspector;
}

bool TXqvRVAControlPanelAdapter::StyleInspectorVisible() const { return FInspector && FInspector->isVisible(); }

void TXqvRVAControlPanelAdapter::SetLanguageName(const QString& aLanguageName) { FPanel->SetLanguageName(aLanguageName); }

void TXqvRVAControlPanelAdapter::LocalizeActions() {
  if (!FActions) return;
  for (QAction* a : FActions->Actions()) {
    const TXqvActionDef* d = FActions->Definition(a);
    if (!d || d->Kind != TXqvActionKind::Pack) continue;
    const bool english = FPanel->LanguageName() == TRVAControlPanel::LanguageNames().first();
    auto text = [&](const char* s) { return english ? XqvTr(s) : FPanel->Translate(QString::fromUtf8(s)); };
    a->setText(text(d->Caption));
    a->setToolTip(text(d->Hint));
    a->setStatusTip(text(d->Hint));
  }
}

void TXqvRVAControlPanelAdapter::SetContentFiles(const QString& aDefaultExt, const QString& aFilter,
                                                 const QString& aFormatTitle) {
  FPanel->RVFDefaultExt = aDefaultExt;
  FPanel->RVFFilter = aFilter;
  FPanel->RVFFormatTitle = aFormatTitle;
}

void TXqvRVAControlPanelAdapter::SetStyleFiles(const QString& aDefaultExt, const QString& aFilter) {
  FPanel->StyleFileDefaultExt = aDefaultExt;
  FPanel->StyleFileFilter = aFilter;
}

void TXqvRVAControlPanelAdapter::SetSpellChecker(TXqvDictionaries* aDictionaries) { FSpellChecker = aDictionaries; }

TCustomRichView* TXqvRVAControlPanelAdapter::GetDefaultControl() { return FPanel->DefaultControl(); }

TRVEditWidget* XqvRVADefaultWidget(IXqvRVAControlPanel* aPanel) {
  TCustomRichView* c = aPanel ? aPanel->GetDefaultControl() : nullptr;
  return c ? dynamic_cast<TRVEditWidget*>(c->Host) : nullptr;
}

namespace {

// The notification service, or null.
std::shared_ptr<IXqvCliServiceUserNotification> Notifications() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
}

// The module's side of the dialog commands: its dialogs, colour dialog,
// messages, hyperlink events and insert-table settings.
void ConnectDialogActions(TmodGeneralGui& aModule, TXqvRVAControlPanelAdapter& anAdapter) {
  TmodGeneralGui* m = &aModule;
  TRVAControlPanel& panel = anAdapter.Panel();
  panel.OnCreateForm = [m](TRVAControlPanel&, QWidget* aForm) {
    if (m->EditorCommands()) m->EditorCommands()->RVAControlPanelCreateForm(aForm);
  };
  panel.OnChoosePicture = [m](TRVAControlPanel&, QString& aFileName, bool& aHandled) {
    if (!m->EditorCommands()) return;
    aFileName = m->EditorCommands()->RVAControlPanelChoosePicture();
    aHandled = !aFileName.isEmpty();
  };
  panel.OnChooseColor = [m](QWidget*, quint32& aColor, bool) {
    QColorDialog* d = m->ColorDialog();
    if (!d) return false;
    d->setCurrentColor(RVAQColor(aColor == clNone ? clWhite : aColor));
    if (d->exec() != QDialog::Accepted) return false;
    aColor = RVAColorOf(d->selectedColor());
    return true;
  };
  panel.OnOpenFile = [](QWidget*, const QString& aFilter, const QString& aDefaultExt) {
    const auto ui = Notifications();
    return ui ? ui->OpenDialog(aFilter, QString(), 1, aDefaultExt, QStringLiteral("RichTextActions")) : QString();
  };
  panel.OnError = [](QWidget*, const QString& aMessage) {
    if (const auto ui = Notifications()) ui->NotifyUser(aMessage, mtWarning, {mbOK}, -1);
  };
  TRVADialogActions& a = anAdapter.DialogActions();
  a.OnApplyHyperlinkToItem = [m](TCustomRichViewEdit& anEdit, TCustomRVData& aData, int anItemNo,
                                 const QString& aTarget) {
    return m->EditorCommands() &&
           m->EditorCommands()->rvActionInsertHyperlinkApplyHyperlinkToItem(&anEdit, aData, anItemNo, aTarget);
  };
  TrvActionInsertTable* settings = &m->Core().ActionInsertTable();
  a.ReadTableSettings = [settings] {
    TRVAInsertTableValues v;
    v.Rows = settings->RowCount;
    v.Cols = settings->ColCount;
    v.BestWidth = settings->BestWidth;
    v.BorderWidth = settings->BorderWidth;
    v.CellBorderWidth = settings->CellBorderWidth;
    v.CellPadding = settings->CellHPadding;
    v.CellSpacing = settings->CellHSpacing;
    return v;
  };
  a.WriteTableSettings = [settings](const TRVAInsertTableValues& v) {
    settings->RowCount = v.Rows;
    settings->ColCount = v.Cols;
    settings->BestWidth = v.BestWidth;
    settings->BorderWidth = v.BorderWidth;
    settings->CellBorderWidth = v.CellBorderWidth;
    settings->CellHPadding = settings->CellVPadding = v.CellPadding;
    settings->CellHSpacing = settings->CellVSpacing = v.CellSpacing;
  };
  a.ApplyTableSettings = [settings](TRVTableItemInfo& aTable) { settings->ApplyToTable(aTable, settings->BestWidth); };
}

// The module's hyperlink window answers the hyperlink action while one is
// registered and the module has not switched to the action's own dialog.
void SyncHyperlinkForm(TmodGeneralGui& aModule, TRVADialogActions& a) {
  const bool registered = bool(xqv::di::GlobalContainer().TryResolve<IXqvCliFormHyperlinkEdit>());
  if (registered && aModule.HyperlinkFormHandler()) a.OnHyperlinkForm = aModule.HyperlinkFormHandler();
  else a.OnHyperlinkForm = nullptr;
}

}  // namespace

TRVADialogActions* XqvRVADialogActions(TmodGeneralGui& aModule) {
  auto* adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(aModule.RVAControlPanel());
  return adapter ? &adapter->DialogActions() : nullptr;
}

int XqvAttachRVAHandlers(TmodGeneralGui& aModule) {
  int n = 0;
  TmodGeneralGui* m = &aModule;
  std::vector<const TRVAHandler*> handlers;
  for (const TRVAHandler& h : RVAHandlers()) handlers.push_back(&h);
  // The dialog commands belong to our own panel; a panel of another kind
  // leaves them without handler.
  if (auto* adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(aModule.RVAControlPanel())) {
    ConnectDialogActions(aModule, *adapter);
    for (const TRVAHandler& h : adapter->DialogActions().Handlers()) handlers.push_back(&h);
  }
  for (const TRVAHandler* hp : handlers) {
    const TRVAHandler& h = *hp;
    const bool ok = aModule.actnList().AttachHandler(
        h.Name,
        [m, hp](QAction*) {
          if (TRVADialogActions* a = XqvRVADialogActions(*m)) SyncHyperlinkForm(*m, *a);
          if (TRVEditWidget* w = XqvRVADefaultWidget(m->RVAControlPanel())) RVAExecute(*hp, *w);
          m->actnList().UpdateActions();
        },
        [m, hp](QAction* a) {
          TRVEditWidget* w = XqvRVADefaultWidget(m->RVAControlPanel());
          a->setEnabled(w && (hp->Enabled ? hp->Enabled(*w) : w->Editor().CanChange()));
          if (hp->Checked && a->isCheckable()) a->setChecked(w && hp->Checked(*w));
        });
    if (!ok) continue;
    ++n;
    // A command that shows a state shows it as a check.
    if (h.Checked)
      if (QAction* a = aModule.Action(h.Name)) a->setCheckable(true);
  }
  // The inspector belongs to our own panel; a panel of another kind has none.
  auto adapter = [m] { return dynamic_cast<TXqvRVAControlPanelAdapter*>(m->RVAControlPanel()); };
  const bool ok = aModule.actnList().AttachHandler(
      QStringLiteral("rvActionStyleInspector"),
      [adapter](QAction*) {
        TXqvRVAControlPanelAdapter* p = adapter();
        if (!p) return;
        TRVAStyleInspector& i = p->StyleInspector();
        if (i.isVisible()) {
          i.hide();
        } else {
          i.show();
          i.raise();
        }
      },
      [adapter](QAction* a) {
        TXqvRVAControlPanelAdapter* p = adapter();
        a->setEnabled(p && p->GetDefaultControl());
        if (a->isCheckable()) a->setChecked(p && p->StyleInspectorVisible());
        // Edits through the actions move no input through the editor: the
        // pass after them brings the inspector up to date.
        if (p && p->StyleInspectorVisible()) p->StyleInspector().Refresh();
      });
  if (ok) {
    ++n;
    if (QAction* a = aModule.Action(QStringLiteral("rvActionStyleInspector"))) a->setCheckable(true);
  }
  return n;
}

namespace {

// "Update styles" runs the style templates dialog on a temporary editor.
class TXqvRVAStyleTemplatesDialog : public IXqvRVAStyleTemplatesDialog {
 public:
  bool EditStyleTemplates(TCustomRichViewEdit* anEditor) override {
    if (!anEditor) return false;
    if (modGeneralGui)
      if (TRVADialogActions* a = XqvRVADialogActions(*modGeneralGui)) return a->EditStyleTemplates(*anEditor);
    TRVAControlPanel panel;
    return TRVADialogActions(panel).EditStyleTemplates(*anEditor);
  }
};

}  // namespace

void RegisterRVAStyleTemplatesDialog(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvRVAStyleTemplatesDialog, TXqvRVAStyleTemplatesDialog>();
}

TRVAControlPanel* TmodGeneralGui::ControlPanel() const {
  auto* adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(FControlPanel.get());
  return adapter ? &adapter->Panel() : nullptr;
}

TrvActionInsertTable& TmodGeneralGui::ActionInsertTable() { return FCore.ActionInsertTable(); }
