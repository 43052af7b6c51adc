#pragma once
// What the rest of the program asks of the main window through its private
// messages and the bus: opening a project with migration under the wait
// window, the backstage buttons of the server mode, the library variables
// of the project's properties, saving the shown page when another window
// shows, the panels beside the welcome page, the panels' filtered captions,
// the clipboard's owner messages, and the program's help.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Utils.h"

class IXqvCliServiceEvents;
class IXqvServiceClipboard;
class TXqvBarManager;
class TmodGeneral;
class TwinMain;

// The built-in library items that show the project's title and, in this
// order, its author, comment, copyright, summary and version.
QStringList XqvProjectTitleLibraryItemIds();
QStringList XqvProjectPropertiesLibraryItemIds();

// The program's help: the folder "Help" beside the program, which the build
// fills with the manual (scripts/manual): "index.html" is its contents page,
// and every topic with a help context has a page "<context>.html" that leads
// to it. The page for a context, else "index.html"; empty when the folder
// has neither.
QString XqvProgramHelpFolder();
QString XqvProgramHelpPage(const QString& aFolder, int aHelpCtx);
// Opens the page of aFolder (the program's help folder unless given) in the
// browser through the utility service; without a help (or without the
// service) the user is told that the help is not installed.
void XqvOpenProgramHelp(int aHelpCtx, const QString& aFolder = XqvProgramHelpFolder());

// A receiver of the broadcasts for the window's lifetime; it leaves the
// window alone once the window starts to go.
class TXqvMainMessages : public QObject, public IXqvBroadcastReceiver {
 public:
  TXqvMainMessages(TwinMain& aWindow, TmodGeneral& aGeneral);
  ~TXqvMainMessages() override;

  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // The general module's request: the migration runs later from the event
  // loop, over its own copy of the file name.
  void PostMigration(const QString& aFileName);
  // Opens the project with migrations under the wait window, the main
  // window disabled meanwhile and enabled again on every way out.
  void RunMigration(const QString& aFileName);
  // Server mode: connect, new project, open and save as without a server;
  // disconnect with one. The window's set-up applies it for the mode it
  // starts in, a switch of the mode again.
  static void ApplyServerMode(TXqvBarManager& aBars, bool isServerMode);
  // "Caption" or "Caption (filtered)"; an unknown panel raises.
  void DoOnFilterStatusChanged(TXqvUiFilterableControl aControl, bool isFiltered);
  // The clipboard service hears that another program took the clipboard,
  // and renders its formats before the window goes.
  void HandleDestroyClipboard();
  void HandleRenderAllFormats();
  // The command line's help id (first) or help context selects a topic of
  // the project just opened.
  void SelectCommandLineTopic();

 private:
  TwinMain& FWindow;
  TmodGeneral& FGeneral;
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::shared_ptr<IXqvServiceClipboard> FSvcClipboard;
  std::vector<std::function<void()>> FUnsubscribe;
};
