#pragma once
// The library item editor over the program's container, the general module
// and a new project of the real server library; stand-ins for the raw-code
// and dynamic-content frames (a text box each), registered before the
// window resolves them. The window is the container's one instance; the
// modal run is answered by TModalAnswers, the messages by the scripted
// dialogs.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "../../../../support/XqvModalAnswers.h"
#include "Xqv.Cli.Forms.LibItems.Edit.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Frames.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"

namespace libedittest {

// A frame that is a text box: its content is the text as typed.
template <class I>
class TStandInTextFrame : public TXqvFrame, public I {
 public:
  TStandInTextFrame() {
    auto* l = new QVBoxLayout(this);
    Text = new QPlainTextEdit(this);
    l->addWidget(Text);
  }
  QObject* GetFrameObject() override { return this; }
  QString GetContent() override { return Text->toPlainText(); }
  void SetContent(const QString& aContent) override { Text->setPlainText(aContent); }
  QPlainTextEdit* Text = nullptr;
};
using TRawCodeFrame = TStandInTextFrame<IXqvCliFrameLibItemEditorRawCode>;
using TDynamicContentFrame = TStandInTextFrame<IXqvCliFrameLibItemEditorDynamicContent>;

inline QByteArray Png(int aWidth, int aHeight, Qt::GlobalColor aColor = Qt::darkGreen) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(aColor);
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  image.save(&b, "PNG");
  return b.data();
}

class TLibItemEditFixture : public xqvtest::TGeneralModuleFixture {
 protected:
  // The editor API, as the run routine adds it to the function objects.
  void BeforeDataConnection() override {
    TGeneralModuleFixture::BeforeDataConnection();
    XqvRegisterEditor();
  }
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (FStandInFrames) {
      XqvRegisterFrame<IXqvCliFrameLibItemEditorRawCode, TRawCodeFrame>(c);
      XqvRegisterFrame<IXqvCliFrameLibItemEditorDynamicContent, TDynamicContentFrame>(c);
    }
    Editor = c.Resolve<IXqvCliFormLibItemEdit>();
    W = dynamic_cast<TwinLibItemEdit*>(Editor.get());
    ASSERT_NE(W, nullptr);
    RawCode = dynamic_cast<TRawCodeFrame*>(c.Resolve<IXqvCliFrameLibItemEditorRawCode>().get());
    Root = XqvLibraryItems->GetProjectItem();
  }
  void TearDown() override {
    W = nullptr;
    RawCode = nullptr;
    Editor.reset();
    TGeneralModuleFixture::TearDown();
  }

  // Runs anOperation with the window answered: aFill sets the fields, then
  // OK (or Cancel) is pressed as often as asked until the window closes.
  int Run(const std::function<int()>& anOperation, const std::function<void(TwinLibItemEdit&)>& aFill,
          int anOkPresses = 1, bool doCancel = false) {
    std::deque<xqvtest::TModalAnswers::TAnswer> answers;
    answers.push_back([this, aFill, anOkPresses, doCancel](QWidget*) {
      if (aFill) aFill(*W);
      for (int i = 0; i < anOkPresses && W->isVisible(); ++i) W->btnOK->click();
      if (W->isVisible() && doCancel) W->btnCancel->click();
      if (W->isVisible()) {
        Refused = true;
        W->btnCancel->click();
      }
    });
    xqvtest::TModalAnswers modal(std::move(answers));
    return anOperation();
  }

  QString Item(const QString& aCaption, int aKind, const QByteArray& aContent = {}, const QString& anExt = {}) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemCaption(id, aCaption);
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemSource(id, 1);
    if (!aContent.isEmpty()) XqvLibraryItems->SetItemContentFromBytes(id, aContent);
    if (!anExt.isEmpty()) XqvLibraryItems->SetItemExtension(id, anExt);
    return id;
  }
  static QByteArray Content(const QString& anId) {
    auto b = XqvLibraryItems->GetItemContent(anId);
    return b ? b->data() : QByteArray();
  }
  QStringList Messages() const {
    QStringList r;
    for (const xqvtest::TDialogRequest& q : Dialogs->Requests())
      if (q.Kind == QLatin1String("message")) r << q.Text;
    return r;
  }
  static xqvtest::TDialogAnswer Answer(int aResult) {
    xqvtest::TDialogAnswer a;
    a.Result = aResult;
    return a;
  }
  static xqvtest::TDialogAnswer Files(const QStringList& aFiles) {
    xqvtest::TDialogAnswer a;
    a.Confirm = true;
    a.Files = aFiles;
    return a;
  }

  std::shared_ptr<IXqvCliFormLibItemEdit> Editor;
  TwinLibItemEdit* W = nullptr;
  TRawCodeFrame* RawCode = nullptr;
  QString Root;
  bool Refused = false;  // the window had to be cancelled after the OK presses
  // False before SetUp: the program's own editor frames are embedded.
  bool FStandInFrames = true;
};

}  // namespace libedittest
