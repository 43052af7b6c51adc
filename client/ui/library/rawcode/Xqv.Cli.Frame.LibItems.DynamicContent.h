#pragma once
// TfrmLibItemEditorDynamicContent: the editor of a dynamic-content library
// item, a page of HTML mixed with template-language code between "<%" and
// "%>" that runs at generation time. The content is the code editor's text
// unchanged. "Build" compiles the page with the frame's own script host (the
// script is never run) so that syntax errors show in the log below the
// editor with their position. One instance serves every dynamic-content
// item.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class IXqvCliServiceScripter;
class IXqvCliServiceUserNotification;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidgetItem;
class TXqvGeneratorInfo;
class TXqvScriptBuildLog;
class TXqvSynEdit;

class TfrmLibItemEditorDynamicContent : public TXqvFrame, public IXqvCliFrameLibItemEditorDynamicContent {
 public:
  explicit TfrmLibItemEditorDynamicContent(QWidget* aParent = nullptr);
  ~TfrmLibItemEditorDynamicContent() override;

  QString GetContent() override;
  void SetContent(const QString& aContent) override;
  void OnShow(bool aIsFirstTime) override;

  // The actions' steps.
  void NewContent();
  void LoadContent();  // a file that cannot be read raises
  bool Build();
  void FindReplace();
  // False when the author keeps modified content.
  bool CanDiscard();
  // The effect of a double click on a log line.
  void LogLineActivated(QTreeWidgetItem* anItem);

  TXqvSynEdit* edScriptEditor = nullptr;
  TXqvScriptBuildLog* tvLog = nullptr;
  QToolBar* barDynamicContent = nullptr;
  QMenu* pmEditor = nullptr;
  QAction* actnNew = nullptr;
  QAction* actnLoad = nullptr;
  QAction* actnBuild = nullptr;
  QAction* actnFindReplace = nullptr;
  QAction* actnEditCut = nullptr;
  QAction* actnEditCopy = nullptr;
  QAction* actnEditPaste = nullptr;
  QAction* actnEditSelectAll = nullptr;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  std::unique_ptr<TXqvGeneratorInfo> FDummyGeneratorInfo;
  std::shared_ptr<IXqvCliServiceScripter> FSvcScripter;
  std::shared_ptr<IXqvCliServiceSynEdit> FSvcSynEdit;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QSplitter* splMain = nullptr;
};
