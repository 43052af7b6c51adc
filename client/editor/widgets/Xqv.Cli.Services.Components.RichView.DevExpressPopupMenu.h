#pragma once
// The editor context menu service: each page or window that resolves it
// gets a menu of its own (transient), set up once with the action list and
// the style of default entries, whose live-spelling requests and opening
// are events of the service.
#include "Xqv.Cli.RVA.PopupMenu.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.EventProc.h"

#include <QFont>
#include <QStringList>

#include <memory>

namespace xqv::di {
class Container;
}

class IXqvCliServiceRichViewDevExpressPopupMenu : public virtual IXqvCliService {
 public:
  // aRibbon and aBarManager are the main window's (kept for it; may be
  // null); aDefaultItemStyle the font of default entries (null: the menu's
  // own); aActionList where the commands are found.
  virtual void Setup(QObject* aRibbon, QObject* aBarManager, const QFont* aDefaultItemStyle,
                     std::shared_ptr<IRVAActionList> aActionList) = 0;
  // Opens the menu for an editor (or a component holding one) at a screen
  // point.
  virtual void PopupForComponent(int X, int Y, QObject* aOwnerComponent) = 0;
  // (menu, editor, word, text style number)
  using TOnLiveSpellAdd = TXqvEvent<QObject*, QObject*, QString, int>;
  virtual TOnLiveSpellAdd& OnLiveSpellAdd() = 0;
  // (menu, editor, word, text style number, suggestions to fill)
  using TOnLiveSpellGetSuggestions = TXqvEvent<QObject*, QObject*, QString, int, QStringList&>;
  virtual TOnLiveSpellGetSuggestions& OnLiveSpellGetSuggestions() = 0;
  using TOnLiveSpellIgnoreAll = TXqvEvent<QObject*, QObject*, QString, int>;
  virtual TOnLiveSpellIgnoreAll& OnLiveSpellIgnoreAll() = 0;
  // (menu): raised when the menu opens, after it was filled.
  using TOnPopup = TXqvEvent<QObject*>;
  virtual TOnPopup& OnPopup() = 0;
  // The menu (null before Setup).
  virtual TRVADVXPopupMenu* PopupMenu() const = 0;
};

class TXqvCliServiceRichViewDevExpressPopupMenu : public TXqvCliService,
                                                  public IXqvCliServiceRichViewDevExpressPopupMenu {
 public:
  TXqvCliServiceRichViewDevExpressPopupMenu();
  ~TXqvCliServiceRichViewDevExpressPopupMenu() override;
  void Setup(QObject* aRibbon, QObject* aBarManager, const QFont* aDefaultItemStyle,
             std::shared_ptr<IRVAActionList> aActionList) override;
  void PopupForComponent(int X, int Y, QObject* aOwnerComponent) override;
  TOnLiveSpellAdd& OnLiveSpellAdd() override { return FOnLiveSpellAdd; }
  TOnLiveSpellGetSuggestions& OnLiveSpellGetSuggestions() override { return FOnLiveSpellGetSuggestions; }
  TOnLiveSpellIgnoreAll& OnLiveSpellIgnoreAll() override { return FOnLiveSpellIgnoreAll; }
  TOnPopup& OnPopup() override { return FOnPopup; }
  TRVADVXPopupMenu* PopupMenu() const override { return FPopupMenu.get(); }
  bool IsSetup() const { return FIsSetup; }

 private:
  bool FIsSetup = false;
  TOnLiveSpellAdd FOnLiveSpellAdd;
  TOnLiveSpellGetSuggestions FOnLiveSpellGetSuggestions;
  TOnLiveSpellIgnoreAll FOnLiveSpellIgnoreAll;
  TOnPopup FOnPopup;
  QPointer<QObject> FRibbon;
  QPointer<QObject> FBarManager;
  std::unique_ptr<TRVADVXPopupMenu> FPopupMenu;
};

// Registers the service with the transient lifetime.
void RegisterServiceRichViewDevExpressPopupMenu(xqv::di::Container& aContainer);
