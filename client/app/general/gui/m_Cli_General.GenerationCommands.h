#pragma once
// The general module's generation, tools, search and navigation commands:
// the generate window and the one-click generation per output format, the
// tool windows (build tags, import, analyzer, AI assistant, web server,
// options, script, template, starter-kit and translation editors, the
// status dialog), find and replace with the main window's result list, the
// back and forward moves in the navigation history and the nine numbered
// favourites. A command whose window is not registered in the container is
// not attached, so its action stays disabled.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Intf.h"

class QAction;
class QWidget;
class TXqvGeneratorClass;
class TmodGeneralGui;
struct TXqvFindResult;

class TXqvGeneralGenerationCommands : public QObject {
 public:
  // Attaches every command it can to the module's actions, and hands the
  // module's navigation history to the user-interface facade.
  explicit TXqvGeneralGenerationCommands(TmodGeneralGui& aGui);
  ~TXqvGeneralGenerationCommands() override;

  // ---- generation
  void actnGenerateExecute();
  // Has the generate window generate with aGeneratorClass (null reaches it
  // as is) while the data-aware controls are suspended.
  void DoQuickGenerate(const TXqvGeneratorClass* aGeneratorClass);
  // The quick generation of an output kind ("chm", "html", ...).
  void QuickGenerateKind(const QString& aKind);
  // ---- search
  // The main window's result list, or null when there is none.
  IXqvCliFindResultsList* FindResultsList();
  void actnSearchClearResultsExecute();
  void actnSearchLocateExecute();
  // ---- navigation
  void actnHistoryPreviousExecute();
  void actnHistoryNextExecute();
  // The favourite's number is the sender's tag; a sender that is not an
  // action does nothing.
  void actnFavoriteSetToExecute(QObject* aSender);
  void actnFavoriteNavigateToExecute(QObject* aSender);

 private:
  void Attach();
  void MoveInHistory(bool doForward);

  TmodGeneralGui& FGui;
  QPointer<QWidget> FFindResults;
  bool FHandsHistory = false;
};

// The project meta key of favourite aNumber (1 to 9).
QString XqvFavoriteKey(int aNumber);
