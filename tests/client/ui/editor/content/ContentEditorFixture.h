#pragma once
// The content editor window from the program's container, with the general
// module (its control panel a stand-in) and the editor functions, over a
// copy of the built sample project and the real server library; a call is
// run with what the test does inside the modal window.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTimer>

#include <functional>

#include "../../../app/general/gui/EditorCommandsFixture.h"
#include "Xqv.Cli.Forms.Editor.Content.h"
#include "Xqv.RichText.Edit.h"
#include "u_Cli_Func_Projects.h"

namespace xqvtest {

class TContentEditorFixture : public TEditorCommandsFixture {
 protected:
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    Events->OnAfterProjectOpen().Invoke();
    Held = xqv::di::GlobalContainer().Resolve<IXqvCliFormContentEditor>();
    W = dynamic_cast<TwinEditorPopup*>(Held.get());
    ASSERT_TRUE(W);
  }
  void TearDown() override {
    Held.reset();
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    TEditorCommandsFixture::TearDown();
  }
  // A native stream of one paragraph of text.
  static QByteArray Document(const QString& aText) {
    QObject* temp = XqvEditor->CreateTemporaryEditor();
    auto* view = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(temp));
    view->Editor().InsertText(aText);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    XqvEditor->GetContentAsStream(temp, &out);
    XqvEditor->DestroyTemporaryEditor(temp);
    return out.data();
  }
  static QString TextOf(const QByteArray& aStream) {
    QObject* temp = XqvEditor->CreateTemporaryEditor();
    QBuffer in;
    in.setData(aStream);
    in.open(QIODevice::ReadOnly);
    const bool loaded = XqvEditor->SetContent(temp, &in);
    const QString text = loaded ? XqvEditor->GetContentAsText(temp).trimmed() : QStringLiteral("<unreadable>");
    XqvEditor->DestroyTemporaryEditor(temp);
    return text;
  }
  // Runs a call with aWhile done inside the modal window.
  int Edit(QByteArray& aStream, bool isSnippet, const std::function<void()>& aWhile, int aSelStart = -1,
           int aSelLength = -1, int aLinearPos = -1) {
    QBuffer buffer(&aStream);
    buffer.open(QIODevice::ReadWrite);
    QTimer::singleShot(0, W, [&] {
      aWhile();
      // A close the window refused leaves it open: end it without saving.
      if (W->isVisible()) {
        W->rvEditor()->Editor().Modified = false;
        W->actnCancelAndCloseExecute();
      }
    });
    return W->EditStream(buffer, isSnippet, aSelStart, aSelLength, aLinearPos);
  }
  // Typing at the end of the document.
  void Type(const QString& aText) {
    TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
    const int last = e.RVData().ItemCount() - 1;
    e.Editor().SetCaretIn(e.RVData(), last, e.RVData().GetOffsAfterItem(last));
    ASSERT_TRUE(e.Editor().InsertText(aText));
  }
  QString EditorText() const { return XqvEditor->GetContentAsText(W->rvEditor()).trimmed(); }

  std::shared_ptr<IXqvCliFormContentEditor> Held;
  TwinEditorPopup* W = nullptr;
};

}  // namespace xqvtest
