#pragma once
// The topic editor page from the program's container, with the general
// module (its control panel a stand-in) and the editor functions, over a
// copy of the built sample project and the real server library.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTest>

#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.Services.Settings.h"
#include "../../../app/general/gui/EditorCommandsFixture.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace xqvtest {

class TTopicEditorFixture : public TEditorCommandsFixture {
 protected:
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    Events->OnAfterProjectOpen().Invoke();
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) Topics << t.Id;
    ASSERT_GE(Topics.size(), 4);
    Held = xqv::di::GlobalContainer().Resolve<IXqvCliFramePageTopicEditor>();
    P = dynamic_cast<TfrmTopicEditor*>(Held.get());
    ASSERT_TRUE(P);
    XqvUI->SetCurrentTopic(Topics[0]);
    P->resize(800, 600);
    P->Show();
  }
  void TearDown() override {
    if (P && P->IsVisible()) P->Hide();
    Held.reset();
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    TEditorCommandsFixture::TearDown();
  }
  // The current topic changes as the main window passes it on.
  void MakeCurrent(const QString& anId) {
    XqvUI->SetCurrentTopic(anId);
    P->UpdateContent();
  }
  TRVEditor& Ed() const { return P->rvTopicContent()->Editor(); }
  QString EditorText() const { return XqvEditor->GetContentAsText(P->rvTopicContent()); }
  // An edit as the author makes it: at the end of the document.
  void Type(const QString& aText) {
    Ed().SetCaretIn(P->rvTopicContent()->RichViewEdit().RVData(), P->rvTopicContent()->RichViewEdit().RVData().ItemCount() - 1,
                    P->rvTopicContent()->RichViewEdit().RVData().GetOffsAfterItem(
                        P->rvTopicContent()->RichViewEdit().RVData().ItemCount() - 1));
    ASSERT_TRUE(Ed().InsertText(aText));
  }
  // The text of what the project stores for a topic.
  QString StoredText(const QString& anId) {
    std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(anId);
    if (!content || content->size() == 0) return {};
    QObject* temp = XqvEditor->CreateTemporaryEditor();
    XqvEditor->SetContent(temp, content.get());
    const QString text = XqvEditor->GetContentAsText(temp);
    XqvEditor->DestroyTemporaryEditor(temp);
    return text;
  }
  std::shared_ptr<IXqvServiceSettings> Settings() const {
    return xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  }

  QString Project;
  QStringList Topics;
  std::shared_ptr<IXqvCliFramePageTopicEditor> Held;
  TfrmTopicEditor* P = nullptr;
};

}  // namespace xqvtest
