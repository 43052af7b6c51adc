#pragma once
// The ribbon over a copy of the built sample project, with an edit widget
// that answers as the topic editor and as the editing actions' default
// control, a stand-in table-of-contents tree (its selection is what the
// UI facade iterates) and scripted dialogs.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QTreeWidget>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "XqvRichViewEdit.h"
#include "XqvScriptedDialogs.h"
#include "Xqv.RichText.ControlPanel.h"
#include "m_Cli_General.RVActions.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.TopicTools.h"

inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

inline QByteArray ToolsPng(int aWidth, int aHeight) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "PNG").write(image);
  return buffer.data();
}

class TTopicToolsFixture : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    // The editor API and its helper are made with the data connection.
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    TMainRibbonFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Dialogs = std::make_shared<xqvtest::TScriptedDialogs>();
    c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    // The module's own control panel (its handlers refer to it), aimed at
    // the edit widget below.
    Adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(Gui->RVAControlPanel());
    ASSERT_TRUE(Adapter);
    T = Main->TopicTools();
    ASSERT_TRUE(T);
    T->OnBeep = [this] { ++Beeps; };
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) Topics << t.Id;
    ASSERT_GE(Topics.size(), 6);
    E = std::make_unique<TXqvRichViewEdit>();
    XqvEditorHelper->SetupEditorProperties(E.get());
    E->resize(480, 320);
    E->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(E.get()));
    Adapter->Panel().SetDefaultWidget(E.get());
    TopicEditor = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });
    // The table of contents: one node per topic, ids in the first column.
    Toc = std::make_unique<QTreeWidget>();
    Toc->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString& id : Topics) new QTreeWidgetItem(Toc.get(), {id});
    TocAnswer = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
      if (aType == uiTreeToc) anAnswer.ObjectInstance = Toc.get();
    });
    MakeCurrent(Topics[1]);
  }
  void TearDown() override {
    Events->OnUIControlNeeded().Remove(TocAnswer);
    Events->OnTopicEditorRvEditorNeeded().Remove(TopicEditor);
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    if (Adapter) Adapter->Panel().SetDefaultWidget(nullptr);
    E.reset();
    Toc.reset();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    TMainRibbonFixture::TearDown();
  }
  // The current topic: the UI table's cursor, then the bus's change.
  void MakeCurrent(const QString& anId) {
    const QString previous = Current;
    Current = anId;
    XqvUI->SetCurrentTopic(anId);
    Events->OnUICurrentTopicChanged().Invoke(previous, anId);
  }
  void SelectInToc(int aCount) {
    Toc->clearSelection();
    for (int i = 0; i < aCount; ++i) Toc->topLevelItem(i)->setSelected(true);
  }
  TXqvBarEdit* Ed(const char* aName) const { return dynamic_cast<TXqvBarEdit*>(I(aName)); }
  // A user's edit of a ribbon box.
  void Type(const char* aName, const QString& aText) {
    TXqvBarEdit* e = Ed(aName);
    ASSERT_TRUE(e) << aName;
    e->UserSetText(aText);
  }
  // The project file is locked while it is open: sqlite3 reads it after.
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  // Opens a copy of the built sample.
  QString OpenSampleCopy() {
    const QString project = xqvtest::copySample(FDir.file(QStringLiteral("sample")));
    if (project.isEmpty()) {
      ADD_FAILURE() << "the sample is not copied";
      return {};
    }
    if (XqvProjects->OpenProject(project, false).isEmpty()) {
      ADD_FAILURE() << "the copy does not open";
      return {};
    }
    Events->OnAfterProjectOpen().Invoke();
    return project;
  }
  TCustomRVData& Doc() { return E->RichViewEdit().RVData(); }
  // "Text " and a 20 x 10 picture; the caret on the picture.
  TXqvRVGraphicItemInfo* LoadPicture() {
    Doc().Clear();
    Doc().AddNL(QStringLiteral("Text "), 0, 0);
    auto picture =
        std::make_unique<TXqvRVGraphicItemInfo>(ToolsPng(20, 10), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
    TXqvRVGraphicItemInfo* raw = picture.get();
    picture->ParaNo = -1;
    Doc().AddItem(QString(), std::move(picture));
    E->Format();
    E->Editor().ClearUndo();
    E->Editor().SetCaret(1, 0);
    return raw;
  }
  // A line of text, all selected.
  void LoadText() {
    Doc().Clear();
    Doc().AddNL(QStringLiteral("Some text here"), 0, 0);
    E->Format();
    E->Editor().ClearUndo();
    E->Editor().SelectAll();
  }
  const TFontInfo& FontOfFirstItem() {
    return E->Editor().Style().TextStyles[Doc().GetItemStyle(0)];
  }

  std::shared_ptr<xqvtest::TScriptedDialogs> Dialogs;
  TXqvRVAControlPanelAdapter* Adapter = nullptr;
  TXqvMainTopicTools* T = nullptr;
  int Beeps = 0;
  QString Project;
  QStringList Topics;
  QString Current;
  std::unique_ptr<TXqvRichViewEdit> E;
  std::unique_ptr<QTreeWidget> Toc;
  quint64 TopicEditor = 0, TocAnswer = 0;
};

}  // namespace
