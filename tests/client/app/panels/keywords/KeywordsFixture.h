#pragma once
// The keywords panel, the keyword commands and the keyword association
// dialog over the program's container, the general module and the real
// server library, with a copy of the built sample project open (12 keywords
// on two levels). A stand-in window answers for the main window, and a
// stand-in table of contents (a tree list over the user-interface topics
// table) answers for the table-of-contents panel's tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Xqv.Cli.Forms.KeywordAssociation.h"
#include "Xqv.Cli.Frame.Panel.Keywords.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Di.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvProgramFixture.h"
#include "XqvScriptedDialogs.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.KeywordCommands.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_UI.h"

namespace {

// The editing actions' control panel, naming the editor the commands use.
class TStandInControlPanel : public IXqvRVAControlPanel {
 public:
  TCustomRichView* Default = nullptr;
  void SetLanguageName(const QString&) override {}
  void LocalizeActions() override {}
  void SetContentFiles(const QString&, const QString&, const QString&) override {}
  void SetStyleFiles(const QString&, const QString&) override {}
  void SetSpellChecker(TXqvDictionaries*) override {}
  TCustomRichView* GetDefaultControl() override { return Default; }
};

class KeywordsFixture : public xqvtest::TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    ControlPanel = std::make_shared<TStandInControlPanel>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvRVAControlPanel>(ControlPanel);
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
  }
  void SetUp() override {
    xqvtest::TProgramFixture::SetUp();
    Commands = XqvKeywordCommands(*Gui);
    ASSERT_NE(Commands, nullptr);
    if (OwnWindow()) {
      Window = std::make_unique<QWidget>();
      Window->setObjectName(QStringLiteral("winMain"));
      Window->resize(360, 480);
      auto* layout = new QVBoxLayout(Window.get());
      layout->setContentsMargins(0, 0, 0, 0);
      Frame = dynamic_cast<TfrmKeywords*>(xqv::di::GlobalContainer().Resolve<IXqvCliFrameKeywordsPanel>().get());
      ASSERT_NE(Frame, nullptr);
      layout->addWidget(Frame);
      Frame->SetupAndShowFrame(Window.get(), alClient, clNone);
      Tree = Frame->tvKeywords;
    }
    FAnswers = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType == uiMainForm && Window) anObject.ObjectInstance = Window.get();
      if (aType == uiTreeToc && Toc) {
        anObject.ObjectInstance = Toc.get();
        anObject.Properties.SetValue(QStringLiteral("ColIdTopicsIdx"), TocColumn("idtopics"));
        anObject.Properties.SetValue(QStringLiteral("ColCaptionIdx"), TocColumn("caption"));
        anObject.Properties.SetValue(QStringLiteral("ColIconIndexIdx"), TocColumn("iconindex"));
      }
    });
  }
  void TearDown() override {
    Events->OnUIControlNeeded().Remove(FAnswers);
    Toc.reset();
    TocModel.reset();
    if (XqvProjects) XqvProjects->CloseProject();
    Window.reset();
    xqvtest::TProgramFixture::TearDown();
  }

  // False: the test makes the real main window, which embeds the panel.
  virtual bool OwnWindow() const { return true; }

  // Opens a copy of the built sample; the rows it stores are read first
  // (the server keeps an open project locked).
  QString OpenSampleCopy() {
    Project = xqvtest::TProgramFixture::OpenSampleCopy();
    if (Project.isEmpty()) {
      ADD_FAILURE() << "the copy of the sample does not open";
      return {};
    }
    XqvProjects->CloseProject();
    KeywordsBefore = StoredKeywords();
    AssociationsBefore = StoredAssociations();
    if (XqvProjects->OpenProject(Project, false).isEmpty()) {
      ADD_FAILURE() << "the copy does not open again";
      return {};
    }
    return Project;
  }
  // Shows the window with the panel (its first show sets the tree up).
  void ShowPanel() {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    QApplication::processEvents();
  }
  // The stand-in table of contents over the user-interface topics table.
  void MakeToc() {
    TXqvMemDataTable* topics = Data->DoGetTable_UI(QStringLiteral("topics"));
    ASSERT_NE(topics, nullptr);
    TXqvDataTreeModelFields fields{QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                                   XQV_TREE_ROOT_ID, QString()};
    TocModel = std::make_unique<TXqvDataTreeModel>(topics->Store(), fields);
    Toc = std::make_unique<TXqvTreeList>();
    Toc->SetSourceModel(TocModel.get());
  }
  int TocColumn(const char* aName) const {
    return Data->DoGetTable_UI(QStringLiteral("topics"))->Store()->ColumnIndex(QLatin1String(aName));
  }

  // ---- ids by caption
  QString TopicId(const QString& aCaption) const {
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true))
      if (t.Caption == aCaption) return t.Id;
    ADD_FAILURE() << "no topic " << aCaption.toStdString();
    return {};
  }
  QString KeywordId(const QString& aCaption) const {
    for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false))
      if (k.Caption == aCaption) return k.Id;
    ADD_FAILURE() << "no keyword " << aCaption.toStdString();
    return {};
  }
  QStringList KeywordCaptions(const QStringList& anIds) const {
    QStringList captions;
    for (const QString& id : anIds) captions << XqvKeywords->GetKeywordCaption(id);
    captions.sort();
    return captions;
  }
  QStringList TopicKeywords(const QString& aTopicId) const {
    return KeywordCaptions(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(aTopicId));
  }

  // The current topic, as the table-of-contents panel and the main window
  // announce it.
  void SetTopic(const QString& aTopicId) {
    const QString old = Core->CurrentTopicId();
    if (!aTopicId.isEmpty()) ASSERT_TRUE(XqvUI->SetCurrentTopic(aTopicId));
    Events->OnUICurrentTopicChanged().Invoke(old, aTopicId);
    Events->OnUpdateKeywordsAssociationNeeded().Invoke();
  }
  // Focuses a keyword's node as a click would.
  void FocusKeyword(const QString& anId) {
    const QModelIndex node = Frame->NodeOf(anId);
    ASSERT_TRUE(node.isValid()) << anId.toStdString();
    Tree->SetFocusedSourceIndex(node);
    Tree->selectionModel()->select(Tree->FindProxy()->mapFromSource(node),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
  }
  // The tree's in-place editor that is open (closed ones linger until the
  // event loop deletes them).
  QLineEdit* OpenEditor() const {
    for (QLineEdit* e : Tree->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  void SelectAlso(const QString& anId) {
    Tree->SelectSourceIndex(Frame->NodeOf(anId), true);
  }
  int Image(const QString& anId) const { return Frame->NodeImageIndex(Frame->NodeOf(anId)); }
  // The captions the tree shows, depth-first, "  " per level.
  QStringList Shown() const {
    QStringList lines;
    const QAbstractItemModel* m = Tree->model();
    std::vector<std::pair<QModelIndex, int>> stack;
    for (int r = m->rowCount() - 1; r >= 0; --r) stack.emplace_back(m->index(r, 0), 0);
    while (!stack.empty()) {
      const auto [n, level] = stack.back();
      stack.pop_back();
      lines << QString(level * 2, QLatin1Char(' ')) + n.data().toString();
      for (int r = m->rowCount(n) - 1; r >= 0; --r) stack.emplace_back(m->index(r, 0, n), level + 1);
    }
    return lines;
  }
  // Runs a module action after a pass of the enabling rules; false when it
  // is disabled.
  bool Run(const char* aName) {
    QAction* a = Gui->Action(QString::fromLatin1(aName));
    if (!a) return false;
    Gui->UpdateActions();
    if (!a->isEnabled()) return false;
    a->trigger();
    QApplication::processEvents();
    return true;
  }

  // Runs aBody once the keyword association dialog shows (aBody closes
  // it); *aRan tells whether it ran.
  static void WhenDialogShows(std::function<void(TwinKeywordAssociation&)> aBody, bool* aRan) {
    // The timers hold the polling function; it holds itself only weakly.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak = poll;
    *poll = [weak, aBody = std::move(aBody), aRan] {
      auto* dialog = dynamic_cast<TwinKeywordAssociation*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) {
        if (const auto again = weak.lock()) QTimer::singleShot(20, [again] { (*again)(); });
        return;
      }
      *aRan = true;
      aBody(*dialog);
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
  }

  // ---- the stored project, as sqlite3 reads it (the server keeps it locked
  // while it is open)
  QString Sql(const QString& aQuery) { return Sqlite(Project, aQuery); }
  // The keywords as "parent caption>caption", one per line, sorted.
  QString StoredKeywords() {
    return Sql(QStringLiteral("SELECT coalesce(p.caption, '-') || '>' || k.caption FROM keywords k LEFT JOIN keywords p "
                              "ON p.idkeywords = k.idparent ORDER BY 1"));
  }
  // The associations as "topic caption|keyword caption", sorted.
  QString StoredAssociations() {
    return Sql(QStringLiteral("SELECT t.caption || '|' || k.caption FROM topics_keywords tk JOIN topics t ON "
                              "t.idtopics = tk.idtopic JOIN keywords k ON k.idkeywords = tk.idkeyword ORDER BY 1"));
  }
  void Save() { XqvProjects->SaveProject(); }
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  void Reopen() { ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty()); }
  // The rows of the sample copy before it was opened.
  QString KeywordsBefore, AssociationsBefore;

  QString Project;
  std::shared_ptr<TStandInControlPanel> ControlPanel;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  TXqvGeneralKeywordCommands* Commands = nullptr;
  std::unique_ptr<QWidget> Window;
  TfrmKeywords* Frame = nullptr;
  TXqvMarkedTree* Tree = nullptr;
  std::unique_ptr<TXqvDataTreeModel> TocModel;
  std::unique_ptr<TXqvTreeList> Toc;
  int FAnswers = 0;
};

// Lines of a text, for readable comparisons.
QStringList Lines(const QString& aText) { return aText.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

}  // namespace
