#pragma once
// The set-up of an editing window's context menu (the rich-text menu
// service): the main window's ribbon, bar manager, bold entry style and
// action list asked for on the event bus, and the spelling hooks every
// editor shares (a word added or ignored passes at once in the editor's
// live spelling; suggestions are cut to nine when there are more than ten).
// An answer of the wrong kind raises "Invalid ... returned".
#include <QFont>
#include <QString>
#include <QStringList>

class QObject;
class IXqvCliServiceEvents;
class IXqvCliServiceRichViewDevExpressPopupMenu;

// Sets the menu up and hooks the spelling entries; aMenuFont is the font
// whose bold form stands in when the repository has no "stlBold".
void XqvSetupEditorContextMenu(IXqvCliServiceRichViewDevExpressPopupMenu& aMenu, IXqvCliServiceEvents& anEvents,
                               const QFont& aMenuFont);

// The spelling hooks by themselves (aView: the editor the word is in).
void XqvContextMenuAddWord(QObject* aView, const QString& aWord);
void XqvContextMenuIgnoreWord(QObject* aView, const QString& aWord);
void XqvContextMenuSuggestions(const QString& aWord, QStringList& aList);
