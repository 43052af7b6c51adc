#include "m_Cli_General.RVActions.h"

#include <QAction>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.StyleInspector.h"
#include "Xqv.SysUtils.h"

TXqvRVAControlPanelAdapter::TXqvRVAControlPanelAdapter(TXqvActionList* anActions)
    : FPanel(std::make_unique<TRVAControlPanel>()), FActions(anActions) {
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

int XqvAttachRVAHandlers(TmodGeneralGui& aModule) {
  int n = 0;
  TmodGeneralGui* m = &aModule;
  for (const TRVAHandler& h : RVAHandlers()) {
    const TRVAHandler* hp = &h;
    const bool ok = aModule.actnList().AttachHandler(
        h.Name,
        [m, hp](QAction*) {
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
