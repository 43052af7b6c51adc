#pragma once
// A project over the real server library with both clipboard services and
// the editor API, a library tree stand-in whose selection the test sets, and
// a debug log that keeps its lines.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>

#include "LibraryItemsFixture.h"
#include "TreeStandIn.h"
#include "Xqv.Cli.Services.Clipboard.Handler.h"
#include "Xqv.Cli.Services.Clipboard.Legacy.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.IpcPipes.h"
#include "XqvFakeDebugLogging.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

namespace cliptest {

inline std::shared_ptr<TXqvFakeDebugLogging> Log() {
  return xqvtest::RegisteredInstance<TXqvFakeDebugLogging, IXqvServiceDebugLogging>();
}
inline std::shared_ptr<TTreeStandIn> Tree() {
  return xqvtest::RegisteredInstance<TTreeStandIn, IXqvCliServiceDevExpress>();
}

class ClipboardFixture : public libtest::ProjectFixture {
 protected:
  void SetUp() override {
    Log();
    Tree();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvServiceClipboard>()) RegisterServiceClipboard(c);
    if (!c.IsRegistered<IXqvServiceIpcPipesClient>()) RegisterServiceIpcPipes(c);
    if (!c.IsRegistered<IXqvCliServiceClipboardHandler>()) RegisterServiceClipboardHandler(c);
    if (!c.IsRegistered<IXqvCliServiceClipboardLegacy>()) RegisterServiceClipboardLegacy(c);
    static const bool models = [&c] {
      XqvRegisterLibraryItemModels(c);
      return true;
    }();
    (void)models;
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    ProjectFixture::SetUp();
    Bus = c.Resolve<IXqvCliServiceEvents>();
    Controls = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Bus->OnUIControlNeeded(), [](TUIControlType aType, TXqvUiObject& anAnswer) {
          if (aType == uiTreeLibrary) anAnswer.ObjectInstance = &Tree()->Tree;
        });
    Handler = std::dynamic_pointer_cast<TXqvCliServiceClipboardHandler>(c.Resolve<IXqvCliServiceClipboardHandler>());
    Legacy = std::dynamic_pointer_cast<TXqvCliServiceClipboardLegacy>(c.Resolve<IXqvCliServiceClipboardLegacy>());
    Log()->Lines.clear();
    Tree()->Selected.clear();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    Controls.reset();
    ProjectFixture::TearDown();
  }
  QString Picture(const QString& aCaption, const QByteArray& aBytes, const QString& aParent) {
    const QString id = Item(aCaption, xlkPicture);
    XqvLibraryItems->SetItemExtension(id, QStringLiteral("png"));
    XqvLibraryItems->SetItemContentFromBytes(id, aBytes);
    if (!aParent.isEmpty()) XqvLibraryItems->MoveItem(id, aParent, xlamAddChild);
    return id;
  }
  QByteArray Content(const QString& anId) {
    std::unique_ptr<QBuffer> b = XqvLibraryItems->GetItemContent(anId);
    return b ? b->data() : QByteArray();
  }
  // Runs another program while this one keeps answering the display (the
  // clipboard's owner must serve its requests).
  static xqvtest::ProcessResult RunServing(const QString& aProgram, const QStringList& anArgs,
                                           const QByteArray& anInput = {}) {
    QProcess p;
    p.start(aProgram, anArgs);
    xqvtest::ProcessResult r;
    if (!p.waitForStarted(5000)) return r;
    if (!anInput.isEmpty()) p.write(anInput);
    p.closeWriteChannel();
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      p.waitForFinished(10);
    }
    if (p.state() != QProcess::NotRunning) p.kill();
    p.waitForFinished(1000);
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
  }
  void PutOnClipboard(const char* aType, const QByteArray& aBytes) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(aType), aBytes);
    QGuiApplication::clipboard()->setMimeData(mime);
  }

  std::shared_ptr<IXqvCliServiceEvents> Bus;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Controls;
  std::shared_ptr<TXqvCliServiceClipboardHandler> Handler;
  std::shared_ptr<TXqvCliServiceClipboardLegacy> Legacy;
};

}  // namespace cliptest
