/*
 * Connects the main window to requests from elsewhere: broadcasts, clipboard changes, filter
 * events, migration requests and program help. The constructor registers the receiver, sets the
 * hooks and subscribes; the destructor takes these back after the clipboard formats are rendered.
 * Services come from the global container and may be absent, so each use tests the pointer first.
 * The broadcast, clipboard and migration handlers stop every exception and log it with a trace
 * text, while the filter handler lets its own through. A migration request is queued, so the
 * caller gets control back before the project is opened.
 */
#include "w_Cli_Main.Messages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Options.Global.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Main.h"

namespace {

template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// Called from catch blocks, so the exception is still the current one while the service runs; only
// the trace text is handed over. Without a logging service nothing is recorded.
void LogFailure(const QString& aTrace) {
  if (auto log = TryResolve<IXqvServiceDebugLogging>()) log->LogException(aTrace);
}

}  // namespace

QStringList XqvProjectTitleLibraryItemIds() { return {QStringLiteral("B9235B49A5C64DEEAD6502F78F73EC3D")}; }

QStringList XqvProjectPropertiesLibraryItemIds() {
  return {QStringLiteral("CF7150479D3B46889E6D1C41742D7173"), QStringLiteral("76216A9BE275454EA7B940F39655BE9E"),
          QStringLiteral("AC51F826D7DC46FE87CA564F5541A6B7"), QStringLiteral("3F8D1A5F6D97428C86FFC2BF75EA047C"),
          QStringLiteral("EEAE286DB25D4A9AB26A596ED5E76F39")};
}

// ---- program help -----------------------------------------------------------

QString XqvProgramHelpFolder() {
  // Qt needs an application object to know the program's folder; before there is one, the current
  // directory stands in.
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return QDir(dir).filePath(QStringLiteral("Help"));
}

QString XqvProgramHelpPage(const QString& aFolder, int aHelpCtx) {
  const QDir dir(aFolder);
  // Context 120 tries "120.html" and falls back to the index when that is not a file; 0 and
  // negative contexts go straight to the index.
  if (aHelpCtx > 0) {
    const QString page = dir.filePath(QString::number(aHelpCtx) + QStringLiteral(".html"));
    if (QFileInfo(page).isFile()) return page;
  }
  const QString index = dir.filePath(QStringLiteral("index.html"));
  return QFileInfo(index).isFile() ? index : QString();
}

void XqvOpenProgramHelp(int aHelpCtx, const QString& aFolder) {
  const QString page = XqvProgramHelpPage(aFolder, aHelpCtx);
  auto utils = TryResolve<IXqvCliServiceUtils>();
  if (!page.isEmpty() && utils) {
    utils->OpenWebBrowser(QUrl::fromLocalFile(page).toString());
    return;
  }
  // No Help button here: the box must not ask for the help it reports missing.
  if (auto notify = TryResolve<IXqvCliServiceUserNotification>())
    notify->NotifyUser(XqvTr("The help of Scrivane is not installed."), mtInformation, {mbOK}, -1);
}

// ---- the receiver -----------------------------------------------------------

TXqvMainMessages::TXqvMainMessages(TwinMain& aWindow, TmodGeneral& aGeneral)
    : QObject(nullptr), FWindow(aWindow), FGeneral(aGeneral) {
  setObjectName(QStringLiteral("MainMessages"));
  RegisterBroadcastFrame(this);
  FGeneral.SetMigrationRequestHook([this](const QString& aFileName) { PostMigration(aFileName); });
  XqvSetProgramHelpHook([](int aHelpCtx) { XqvOpenProgramHelp(aHelpCtx); });
  FEvents = TryResolve<IXqvCliServiceEvents>();
  FSvcClipboard = TryResolve<IXqvServiceClipboard>();
  // The clipboard taken by another program: what this one had put there is
  // gone (a cut pasted meanwhile is complete).
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app->clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode aMode) {
      // The signal also comes for this program's own copies, so ownership is tested; changes of
      // the selection and find buffers are ignored.
      if (aMode == QClipboard::Clipboard && !QGuiApplication::clipboard()->ownsClipboard()) HandleDestroyClipboard();
    });
  if (FEvents) {
    // The remover holds its own reference to the service, so the service outlives the
    // subscription.
    auto events = FEvents;
    const auto filter = FEvents->OnFilterStatusChanged().Add(
        [this](TXqvUiFilterableControl aControl, bool isFiltered) { DoOnFilterStatusChanged(aControl, isFiltered); });
    FUnsubscribe.push_back([events, filter] { events->OnFilterStatusChanged().Remove(filter); });
  }
}

TXqvMainMessages::~TXqvMainMessages() {
  // The program goes: its clipboard formats are rendered while it still can.
  HandleRenderAllFormats();
  // The filter handler and the migration hook capture this object, so both must be gone before its
  // members are destroyed.
  for (const auto& leave : FUnsubscribe) leave();
  XqvSetProgramHelpHook(nullptr);
  FGeneral.SetMigrationRequestHook(nullptr);
  RegisterBroadcastFrame(this, true);
}

void TXqvMainMessages::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr) {
  try {
    switch (aMsg) {
      case WM_XQV_WELCOME_PAGE_SHOWN: FWindow.DoOnWelcomePageShown(aWParam); break;
      case WM_XQV_SERVER_MODE_CHANGED: ApplyServerMode(*FWindow.MainRibbon().barManager(), aWParam != 0); break;
      case WM_XQV_PROJECT_TITLE_CHANGED:
        if (FEvents) FEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(XqvProjectTitleLibraryItemIds());
        break;
      case WM_XQV_PROJECT_PROPERTIES_CHANGED:
        if (FEvents) FEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(XqvProjectPropertiesLibraryItemIds());
        break;
      case CM_FormShown:
        // Another window came up: what the shown page holds is stored first.
        if (XqvUI) XqvUI->SaveCurrentFrame();
        break;
      default: break;
    }
  } catch (...) {
    // The message number is logged in hexadecimal: 1024 appears as 400.
    LogFailure(QStringLiteral("TwinMain.HandleBroadcastMessage(%1)").arg(aMsg, 0, 16));
  }
}

void TXqvMainMessages::HandleDestroyClipboard() {
  try {
    if (FSvcClipboard) FSvcClipboard->HandleDestroyClipboard();
  } catch (...) {
    LogFailure(QStringLiteral("TwinMain.WMDestroyClipboard"));
  }
}

void TXqvMainMessages::HandleRenderAllFormats() {
  try {
    if (FSvcClipboard) FSvcClipboard->HandleRenderAllFormats();
  } catch (...) {
    LogFailure(QStringLiteral("TwinMain.WMRenderAllFormats"));
  }
}

void TXqvMainMessages::PostMigration(const QString& aFileName) {
  const QString fileName = aFileName;  // the receiver's own copy
  // Queued with this object as context: the caller returns first, and Qt drops the call if the
  // receiver is destroyed before the event loop reaches it.
  QMetaObject::invokeMethod(this, [this, fileName] { RunMigration(fileName); }, Qt::QueuedConnection);
}

void TXqvMainMessages::RunMigration(const QString& aFileName) {
  // Enabled again and the wait window closed however the open ends.
  struct TRestore {
    // Runs at the end of RunMigration, after a failure has been logged. The main window is enabled
    // before the wait window closes, so an enabled window is there to take the focus.
    TwinMain& Window;
    std::shared_ptr<IXqvCliFormWaitStatus> Wait;
    ~TRestore() {
      Window.setEnabled(true);
      if (Wait) Wait->ForceClose();
    }
  } restore{FWindow, TryResolve<IXqvCliFormWaitStatus>()};
  if (restore.Wait) {
    restore.Wait->SetPopupParent(&FWindow);
    restore.Wait->Show();
  }
  FWindow.setEnabled(false);
  try {
    if (restore.Wait)
      restore.Wait->ShowMessage(XqvTr("Migrating project"),
                                XqvTr("Scrivane is currently migrating a project. This can take some time."));
    // Lets the wait window paint its message before OpenProject occupies this thread.
    QCoreApplication::processEvents();
    FGeneral.OpenProject(aFileName, true, true);
  } catch (...) {
    LogFailure(QStringLiteral("TwinMain.WMOpenProjectWithMigration"));
  }
}

void TXqvMainMessages::ApplyServerMode(TXqvBarManager& aBars, bool isServerMode) {
  const auto show = [&aBars](const char* aName, bool aVisible) {
    if (TXqvBarItem* item = aBars.Item(QLatin1String(aName))) item->SetVisible(aVisible);
  };
  for (const char* name : {"barBtnServerConnect", "barBtnNewProject", "barBtnOpen", "barBtnSaveAs"})
    show(name, !isServerMode);
  show("barBtnServerDisconnect", isServerMode);
}

void TXqvMainMessages::DoOnFilterStatusChanged(TXqvUiFilterableControl aControl, bool isFiltered) {
  TXqvDockPanel* panel = nullptr;
  QString key;
  switch (aControl) {
    case fcToc: panel = FWindow.pnlToc(), key = QStringLiteral("OriginalTocCaption"); break;
    case fcLibrary: panel = FWindow.pnlLibrary(), key = QStringLiteral("OriginalLibraryCaption"); break;
    case fcKeywords: panel = FWindow.pnlKeywords(), key = QStringLiteral("OriginalKeywordsCaption"); break;
  }
  if (!panel) throw Exception(QStringLiteral("Unknown panel specified in filter status changed event"));
  auto strings = TryResolve<IXqvCliServiceStrings>();
  const QString caption = strings ? strings->StringRepositoryGet(key, panel->Caption()) : panel->Caption();
  // The suffix is the translated word in the locale's lower case; isFiltered false puts the bare
  // caption back.
  panel->SetCaption(isFiltered ? Format(QStringLiteral("%s (%s)"), {caption, QLocale().toLower(XqvTr("Filtered"))})
                               : caption);
}

void TXqvMainMessages::SelectCommandLineTopic() {
  auto global = TryResolve<IXqvCliOptionsGlobal>();
  if (!global || !XqvUI) return;
  const QString helpId = global->GetOpenHelpId();
  if (!helpId.isEmpty()) {
    XqvUI->SetCurrentTopicByHelpId(helpId);
    return;
  }
  bool ok = false;
  // " 12 " selects context 12 and "0" is accepted; empty text, other text that is no number, and
  // negative numbers leave the selection as it is.
  const int context = global->GetOpenHelpCtx().trimmed().toInt(&ok);
  if (ok && context >= 0) XqvUI->SetCurrentTopicByHelpContext(context);
}
