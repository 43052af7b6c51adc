#pragma once
// The program's container, the general module with its GUI part and the
// real server library, with a stand-in main window (its bar manager with
// the items the topic commands touch) and a stand-in table-of-contents
// panel: a real tree list over the topics table that answers uiTreeToc and
// uiPanelToc and runs the bus's commands on its selection. Used by the
// offscreen and the Xvfb checks and by the second instance of the clipboard
// check, so it needs no test framework.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "../../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Di.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Utils.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace topictest {

// The table of contents as far as the commands see it.
class TTocStandIn : public QObject, public IXqvCliFrameTableOfContentsPanel {
 public:
  TXqvTreeList Tree;
  std::unique_ptr<TXqvDataTreeModel> Model;
  QStringList Selected;              // what the bus's commands run on
  std::vector<bool> Suspensions;     // doSuspendDataControls of each run
  int CaptionEdits = 0;
  bool Extended = false;
  void EditTopicCaption() override { ++CaptionEdits; }
  void FocusFirstTopic(bool) override {}
  void SetExtendedView(bool isExtended) override { Extended = isExtended; }
};

// Records the private messages broadcast to the frames.
class TBroadcastRecorder : public IXqvBroadcastReceiver {
 public:
  TBroadcastRecorder() { RegisterBroadcastFrame(this); }
  ~TBroadcastRecorder() override { RegisterBroadcastFrame(this, true); }
  void HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) override { Messages.push_back(aMsg); }
  std::vector<unsigned> Messages;
};

// The topic-table columns the stand-in tree shows (the table's own order).
inline int TopicColumn(const char* aField) {
  static const char* const fields[] = {"idtopics", "idparent", "order", "kind", "caption", "description",
                                       "urllink", "urlfile", "urlcontent", "headertext", "headerkind",
                                       "footertext", "footerkind", "helpid", "helpcontext", "visibility",
                                       "iconindex"};
  for (int i = 0; i < int(std::size(fields)); ++i)
    if (qstrcmp(fields[i], aField) == 0) return i;
  return -1;
}

class TRig {
 public:
  // aDialogs answers the notifications (null: the program's own provider).
  explicit TRig(std::shared_ptr<IXqvCliUserNotificationDialogs> aDialogs = nullptr) {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Events = c.Resolve<IXqvCliServiceEvents>();
    if (aDialogs) c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(aDialogs);
    XqvRegisterFuncObjects();
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    MakeGui();
    Data = std::make_unique<TmodDataConnection>(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libxqv10lsvr.so")));
    MainForm.setObjectName(QStringLiteral("winMain"));
    MakeBars();
    Answer(uiMainForm, &MainForm);
    Answer(uiMainBarManager, &Bars);
    Answer(uiPanelToc, &Toc);
    TXqvPairList columns;
    columns.SetValue(QStringLiteral("ColIdTopicsIdx"), TopicColumn("idtopics"));
    columns.SetValue(QStringLiteral("ColCaptionIdx"), TopicColumn("caption"));
    columns.SetValue(QStringLiteral("ColIconIndexIdx"), TopicColumn("iconindex"));
    Answer(uiTreeToc, &Toc.Tree, columns);
    Subscribe(Events->OnExecuteForEachSelectedTopics(), [this](bool doSuspend, TXqvSelectedExecMethod aProc) {
      Toc.Suspensions.push_back(doSuspend);
      if (Toc.Selected.isEmpty()) return;
      if (doSuspend) modDataConnection->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
      for (const QString& id : QStringList(Toc.Selected))
        if (aProc(id)) break;
      if (doSuspend) modDataConnection->EndUpdateDataControls(kXqvAllDataCtrlGroups);
    });
    Subscribe(Events->OnToggleTocTreeViewExtendedMode(), [this](bool& isExtended) {
      Toc.Extended = !Toc.Extended;
      isExtended = Toc.Extended;
    });
  }
  ~TRig() {
    for (auto it = FUnsubscribe.rbegin(); it != FUnsubscribe.rend(); ++it) (*it)();
    Toc.Tree.SetSourceModel(nullptr);
    Toc.Model.reset();
    Data.reset();
    Gui.reset();
    Core.reset();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
  }
  TRig(const TRig&) = delete;
  TRig& operator=(const TRig&) = delete;

  // A new GUI part, which attaches the commands over what the container
  // holds now.
  void MakeGui() {
    Gui.reset();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }

  // The stand-in tree over the open project's topics.
  void ShowTree() {
    Toc.Tree.SetSourceModel(nullptr);
    TXqvMemDataTable* ui = modDataConnection->DoGetTable_UI(QStringLiteral("topics"));
    TXqvDataTreeModelFields fields;
    fields.KeyField = QStringLiteral("idtopics");
    fields.ParentField = QStringLiteral("idparent");
    fields.OrderField = QStringLiteral("order");
    fields.RootValue = XqvTopics->GetTopicParent(XQV_PROJECT_TOPIC_ID);
    fields.ImageField = QStringLiteral("iconindex");
    Toc.Model = std::make_unique<TXqvDataTreeModel>(ui->Store(), fields);
    Toc.Tree.SetSourceModel(Toc.Model.get());
    Toc.Tree.SetIdColumn(0);
    Toc.Tree.expandAll();
  }

  // The current topic of the user interface and of the module.
  void SetCurrentTopic(const QString& anId) {
    XqvUI->SetCurrentTopic(anId);
    Events->OnUICurrentTopicChanged().Invoke(Core->CurrentTopicId(), anId);
  }

  QAction* Action(const char* aName) const { return Gui->Action(QString::fromLatin1(aName)); }
  bool Enabled(const char* aName) {
    Gui->UpdateActions();
    QAction* a = Action(aName);
    return a && a->isEnabled();
  }
  // Runs the command when it is enabled; false otherwise.
  bool Run(const char* aName) {
    if (!Enabled(aName)) return false;
    Action(aName)->trigger();
    return true;
  }

  template <class Event, class Handler>
  void Subscribe(Event& anEvent, Handler&& aHandler) {
    const auto id = anEvent.Add(std::forward<Handler>(aHandler));
    FUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
  }
  void Answer(TUIControlType aType, QObject* anObject, const TXqvPairList& aProperties = {}) {
    Subscribe(Events->OnUIControlNeeded(), [=](TUIControlType t, TXqvUiObject& o) {
      if (t != aType) return;
      o.ObjectInstance = anObject;
      o.Properties = aProperties;
    });
  }

  TXqvBarButton* TagButton(int anIndex) const { return FTagButtons.at(size_t(anIndex)); }

  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TmodDataConnection> Data;
  QWidget MainForm;
  TXqvBarManager Bars;
  TTocStandIn Toc;

 private:
  // The items of the main window's ribbon the topic commands reach.
  void MakeBars() {
    Bars.AddEdit(QStringLiteral("edBarTopicHeaderCustomText"), QStringLiteral("Custom text"));
    Bars.AddEdit(QStringLiteral("edBarTopicFooterCustomText"), QStringLiteral("Custom text"));
    TXqvBarSubItem* menu = Bars.AddSubItem(QStringLiteral("barBtnTopicIncludedInBuilds"));
    menu->AddLink(Bars.AddButton(QStringLiteral("barBtnManageBuildTags")));
    menu->AddLink(Bars.AddSeparator(QString(), QStringLiteral("Builds")));
    TXqvBarButton* all = Bars.AddButton(QStringLiteral("barBtnIncludeAllBuilds"));
    all->SetCheckable(true);
    menu->AddLink(all);
    menu->AddLink(Bars.AddSeparator(QString()));
    for (int i = 0; i < 2; ++i) {
      TXqvBarButton* tag = Bars.AddButton(QString());
      tag->SetCheckable(true);
      tag->SetChecked(true);
      menu->AddLink(tag);
      FTagButtons.push_back(tag);
    }
  }

  std::vector<TXqvBarButton*> FTagButtons;
  std::vector<std::function<void()>> FUnsubscribe;
};

// Copies the built sample project into aFolder and answers the project
// file; empty when the sample is not built.
inline QString CopySample(const QString& aFolder) { return xqvtest::copySample(aFolder); }

}  // namespace topictest
