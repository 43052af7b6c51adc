#pragma once
// The topic analyzer window: analyses one topic (its own content, no
// snippets) and shows general information and statistics, the reports of
// that topic, the links pointing to it and the generation matrix; it can
// follow the topic the author selects in the main window. One instance per
// run (container singleton); closing only hides it and keeps the analysed
// topic and the follow switch.
#include "Xqv.Cli.Forms.Analyzer.Window.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_LibraryItems.h"

class QCheckBox;
class QPushButton;
class TXqvDBBreadCrumb;

class TwinAnalyzerTopic : public TwinAnalyzerWindow, public IXqvCliFormAnalyzerTopic {
 public:
  TwinAnalyzerTopic();
  ~TwinAnalyzerTopic() override;

  void AnalyzeTopic(const QString& aTopicId) override;
  void HandleRefreshRequest() override;

  QAction* actnRefresh = nullptr;
  QAction* actnAutoFollow = nullptr;
  QPushButton* btnRefresh = nullptr;
  QCheckBox* chkAutoFollow = nullptr;
  // The path of the main window's current topic in the table of contents,
  // with the history buttons, shown while following.
  TXqvDBBreadCrumb* BreadCrumbTopic = nullptr;

  QString AnalyzedTopicId() const { return FAnalyzedTopicId; }
  void actnRefreshExecute();
  void actnAutoFollowExecute();

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* anEvent) override;

 private:
  void CurrentTopicChanged(const QString& aTopicId);
  // Binds the breadcrumb to the topics of the main window's table and the
  // history actions; a failure is logged and raised again.
  void DoSetup_BreadCrumb();
  void UpdateBreadCrumb();
  QString CachedTopicCaption(const QString& anId) const;
  QString CachedSnippetCaption(const QString& anId) const;
  QString CachedBuildCaption(const QString& anId) const;

  QString FAnalyzedTopicId;
  TXqvBuildInfoArray FCachedBuildList;
  TXqvLibraryItemsInfoArray FCachedSnippetList;
  TXqvTopicsInfoArray FCachedTopicList;
  bool FIncomingLinksNeedRefresh = true;
  quint64 FSubTopicChanged = 0;
};

void RegisterFormAnalyzerTopic(xqv::di::Container& aContainer);
