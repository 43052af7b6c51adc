// One running instance of ours on a project of its own, for the checks
// between two instances through the display's clipboard.
//   copy FILE   makes a project with a folder holding two pictures and a
//               variable, cuts the folder from the library tree, prints
//               "READY <md5> <md5>" and serves the clipboard until the cut
//               completes ("CUT-COMPLETE").
//   paste FILE  makes a project, pastes the clipboard twice, saves and prints
//               "PASTED".
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Services.Clipboard.Handler.h"
#include "TreeStandIn.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.Files.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

QByteArray Png(QSize aSize, QColor aColor) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(aColor);
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  image.save(&b, "PNG");
  return b.data();
}

QString Md5(const QByteArray& aBytes) {
  return QString::fromLatin1(QCryptographicHash::hash(aBytes, QCryptographicHash::Md5).toHex());
}

QString Item(const QString& aCaption, int aKind, const QString& aParent) {
  const QString id = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(id, aKind);
  XqvLibraryItems->SetItemCaption(id, aCaption);
  if (!aParent.isEmpty()) XqvLibraryItems->MoveItem(id, aParent, xlamAddChild);
  return id;
}

int Copy(QGuiApplication& app, IXqvCliServiceClipboardHandler& aHandler, cliptest::TTreeStandIn& aTree) {
  const QString folder = Item(QStringLiteral("Folder"), xlkFolder, QString());
  const QByteArray red = Png({12, 10}, QColor(200, 0, 0)), blue = Png({8, 30}, QColor(0, 0, 200));
  const QString r = Item(QStringLiteral("Red"), xlkPicture, folder), b = Item(QStringLiteral("Blue"), xlkPicture, folder);
  const QString v = Item(QStringLiteral("Version"), xlkVariable, folder);
  XqvLibraryItems->SetItemContentFromBytes(r, red);
  XqvLibraryItems->SetItemContentFromBytes(b, blue);
  XqvLibraryItems->SetItemContentFromBytes(v, "1.0");
  // The tree's selection: the folder with the nodes below it.
  aTree.Selected = {folder, r, b, v};
  aHandler.CopySelectedLibraryItems(true);
  auto* handler = dynamic_cast<TXqvCliServiceClipboardHandler*>(&aHandler);
  if (!handler || !handler->HasPendingCut()) return 4;
  std::printf("READY %s %s\n", qPrintable(Md5(red)), qPrintable(Md5(blue)));
  std::fflush(stdout);
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (handler->HasPendingCut()) return;
    std::printf("CUT-COMPLETE\n");
    std::fflush(stdout);
    app.quit();
  });
  t.start(20);
  QTimer::singleShot(60000, &app, [&] { app.exit(3); });
  return app.exec();
}

int Paste(IXqvCliServiceClipboardHandler& aHandler) {
  QElapsedTimer t;
  t.start();
  while (!aHandler.CanPaste() && t.elapsed() < 20000) {
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  if (!aHandler.CanPaste()) return 5;
  aHandler.Paste();
  aHandler.Paste();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  std::printf("PASTED\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) return 1;
  const QString role = QString::fromLatin1(argv[1]);
  const QString file = QString::fromLocal8Bit(argv[2]);
  try {
    xqvtest::RegisterClientServices();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    RegisterServiceFiles(c);
    c.RegisterInstance<IXqvCliServiceUserNotification>(std::make_shared<xqvtest::TRecordedNotifications>());
    auto tree = std::make_shared<cliptest::TTreeStandIn>();
    c.RegisterInstance<IXqvCliServiceDevExpress>(tree);
    RegisterServiceClipboard(c);
    RegisterServiceClipboardHandler(c);
    XqvRegisterLibraryItemModels(c);
    XqvRegisterFuncObjects();
    TmodDataConnection m(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libxqv10lsvr.so")));
    if (XqvProjects->NewProject(file).isEmpty()) return 6;
    TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded> controls(
        c.Resolve<IXqvCliServiceEvents>()->OnUIControlNeeded(), [&](TUIControlType aType, TXqvUiObject& anAnswer) {
          if (aType == uiTreeLibrary) anAnswer.ObjectInstance = &tree->Tree;
        });
    auto handler = c.Resolve<IXqvCliServiceClipboardHandler>();
    if (role == QLatin1String("copy")) return Copy(app, *handler, *tree);
    if (role == QLatin1String("paste")) return Paste(*handler);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(e.ClassName()), qPrintable(e.Message()));
    return 2;
  }
  return 1;
}
