/*
 * Gives each service instance its own popup menu and turns the menu's callbacks into service
 * events. Setup creates the menu and must come before PopupForComponent, which otherwise does
 * nothing. Subscribers attach to the service's events, which exist before the menu does.
 */
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"

#include "Xqv.Di.h"
#include "Xqv.RichText.EditWidget.h"

TXqvCliServiceRichViewDevExpressPopupMenu::TXqvCliServiceRichViewDevExpressPopupMenu() = default;

TXqvCliServiceRichViewDevExpressPopupMenu::~TXqvCliServiceRichViewDevExpressPopupMenu() = default;

void TXqvCliServiceRichViewDevExpressPopupMenu::Setup(QObject* aRibbon, QObject* aBarManager,
                                                      const QFont* aDefaultItemStyle,
                                                      std::shared_ptr<IRVAActionList> aActionList) {
  // Later calls are ignored whole: the first menu, action list and font stay in use.
  if (FIsSetup) return;
  FPopupMenu = std::make_unique<TRVADVXPopupMenu>();
  FPopupMenu->SetActionList(std::move(aActionList));
  FRibbon = aRibbon;
  FBarManager = aBarManager;
  // The font is copied, so the caller's pointer is needed only during this call.
  if (aDefaultItemStyle) FPopupMenu->SetDefaultItemStyle(*aDefaultItemStyle);
  TRVADVXPopupMenu* menu = FPopupMenu.get();
  // Once this and the ignore-all callback are set, the helper adds both entries for every
  // misspelled word, whether or not anyone subscribed to the events.
  menu->OnLiveSpellAdd = [this, menu](TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) {
    FOnLiveSpellAdd.Invoke(static_cast<QObject*>(menu), static_cast<QObject*>(anEdit), aWord, aStyleNo);
  };
  // The suggestions travel by reference, so subscribers fill the very list the helper reads next.
  menu->OnLiveSpellGetSuggestions = [this, menu](TRVEditWidget* anEdit, const QString& aWord, int aStyleNo,
                                                 QStringList& aSuggestions) {
    FOnLiveSpellGetSuggestions.Invoke(static_cast<QObject*>(menu), static_cast<QObject*>(anEdit), aWord, aStyleNo,
                                      aSuggestions);
  };
  menu->OnLiveSpellIgnoreAll = [this, menu](TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) {
    FOnLiveSpellIgnoreAll.Invoke(static_cast<QObject*>(menu), static_cast<QObject*>(anEdit), aWord, aStyleNo);
  };
  menu->OnPopup = [this](TRVADVXPopupMenu& aMenu) { FOnPopup.Invoke(static_cast<QObject*>(&aMenu)); };
  FIsSetup = true;
}

void TXqvCliServiceRichViewDevExpressPopupMenu::PopupForComponent(int X, int Y, QObject* aOwnerComponent) {
  if (FPopupMenu) FPopupMenu->PopupForComponent(X, Y, aOwnerComponent);
}

void RegisterServiceRichViewDevExpressPopupMenu(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceRichViewDevExpressPopupMenu, TXqvCliServiceRichViewDevExpressPopupMenu>();
}
