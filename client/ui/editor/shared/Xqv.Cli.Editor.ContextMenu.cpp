/*
 * Connects the rich-text menu service to the main window and to the program-wide spelling checker.
 * The set-up collects its four objects over the event bus before it touches the menu, then
 * registers three handlers that forward to the free functions below. Those functions reach the
 * checker through the global dictionaries object on each call, and do without it when it is
 * absent.
 */
#include "Xqv.Cli.Editor.ContextMenu.h"

#include <QVariant>

#include <memory>

#include "Xqv.Cli.RVA.PopupMenu.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.Actions.h"
#include "u_Cli_Func_Dictionaries.h"

namespace {

// A name asked for through the bus: the answer must be of class T (no
// answer is taken as none).
template <class T>
T* Answered(IXqvCliServiceEvents& anEvents, TUIControlType aType, const char* aMessage) {
  TXqvUiObject answer;
  anEvents.OnUIControlNeeded().Invoke(aType, answer);
  if (!answer.ObjectInstance) return nullptr;
  // The bus hands back a plain object pointer, so its class is checked at run time; a mismatch
  // raises here, before the menu has been changed.
  T* typed = dynamic_cast<T*>(answer.ObjectInstance);
  if (!typed) throw Exception(QString::fromLatin1(aMessage));
  return typed;
}

}  // namespace

void XqvSetupEditorContextMenu(IXqvCliServiceRichViewDevExpressPopupMenu& aMenu, IXqvCliServiceEvents& anEvents,
                               const QFont& aMenuFont) {
  auto* ribbon = Answered<TXqvRibbon>(anEvents, uiMainRibbon, "Invalid TdxRibbon returned");
  auto* manager = Answered<TXqvBarManager>(anEvents, uiMainBarManager, "Invalid TdxBarManager returned");
  QObject* repository = Answered<QObject>(anEvents, uiMainBarStyleRepository, "Invalid TcxStyleRepository returned");
  auto* actions = Answered<TXqvActionList>(anEvents, uiMainActionList, "Invalid TActionList returned");
  // The bold style of the repository, else a bold form of the menu font.
  QFont bold = aMenuFont;
  bold.setBold(true);
  // The bold menu font also stays when the style is found but its "font" property does not convert
  // to a QFont.
  if (repository)
    if (QObject* style = repository->findChild<QObject*>(QStringLiteral("stlBold")))
      if (const QVariant f = style->property("font"); f.canConvert<QFont>()) bold = f.value<QFont>();
  aMenu.Setup(ribbon, manager, &bold, std::make_shared<TRVAObjectActionList>(actions));
  // The handlers capture nothing, so they do not depend on this function's reference parameters
  // once it has returned.
  aMenu.OnLiveSpellAdd().Add([](QObject*, QObject* aView, QString aWord, int) { XqvContextMenuAddWord(aView, aWord); });
  aMenu.OnLiveSpellGetSuggestions().Add(
      [](QObject*, QObject*, QString aWord, int, QStringList& aList) { XqvContextMenuSuggestions(aWord, aList); });
  aMenu.OnLiveSpellIgnoreAll().Add(
      [](QObject*, QObject* aView, QString aWord, int) { XqvContextMenuIgnoreWord(aView, aWord); });
}

void XqvContextMenuAddWord(QObject* aView, const QString& aWord) {
  if (XqvDictionaries)
    if (TXqvSpellChecker* checker = XqvDictionaries->_SpellChecker()) checker->AddWord(aWord);
  // Runs even without a checker; a null view or one of another class fails the cast and is
  // skipped.
  if (auto* view = dynamic_cast<TRVEditWidget*>(aView)) view->LiveSpellingValidateWord(aWord);
}

void XqvContextMenuIgnoreWord(QObject* aView, const QString& aWord) {
  if (XqvDictionaries)
    if (TXqvSpellChecker* checker = XqvDictionaries->_SpellChecker()) checker->IgnoreAll(aWord);
  if (auto* view = dynamic_cast<TRVEditWidget*>(aView)) view->LiveSpellingValidateWord(aWord);
}

void XqvContextMenuSuggestions(const QString& aWord, QStringList& aList) {
  if (XqvDictionaries)
    if (TXqvSpellChecker* checker = XqvDictionaries->_SpellChecker()) aList = checker->GetSuggestions(aWord);
  // Eleven suggestions become nine, while exactly ten stay ten. Without a checker the caller's own
  // list goes through the same cut.
  if (aList.size() > 10)
    while (aList.size() > 9) aList.removeLast();
}
