#include "Xqv.Cli.Services.Components.WebViewHost.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QLayout>
#include <QLockFile>
#include <QPixmap>
#include <QTimer>
#include <QVariant>

#include <optional>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.WebEngine.Intf.h"
#include "Xqv.Color.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

const char* const kXqvWebViewInvalidObjects = "Objects passed as parameter are not a valid web browser and its host";
const char* const kXqvWebViewNoEngine = "The web browser engine is not available";
const char* const kXqvWebViewCreateFailed = "The web browser could not be created";

namespace {

// About ten seconds: a thousand waits of 10 milliseconds after the first.
constexpr int kWaitMilliseconds = 10 * 1001;

struct TEngineModule {
  bool Tried = false;
  IXqvWebEngine* Engine = nullptr;
  QString Error;
};
TEngineModule& EngineModule() {
  static TEngineModule m;
  return m;
}

// The folder of the running program, where the engine module lies.
QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? QFileInfo(QString::fromLocal8Bit(path, n)).absolutePath() : QDir::currentPath();
}

// Takes aPath as a profile folder when it is a real folder of this user
// (made, mode 0700, when missing) that no running process holds.
std::unique_ptr<QLockFile> TakeProfileFolder(const QString& aPath) {
  const QByteArray path = QFile::encodeName(aPath);
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) {
    if (errno != ENOENT || ::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &st) != 0) return nullptr;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return nullptr;
  auto lock = std::make_unique<QLockFile>(aPath + QStringLiteral("/xqv-profile.lock"));
  // Held as long as the program runs, however long: only a lock whose
  // process has ended is taken over, never one that is merely old.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

}  // namespace

QString XqvWebViewProfileFolder(const QString& aTemporaryFolder, std::unique_ptr<QLockFile>& aLock) {
  const QString base = QDir(aTemporaryFolder).absoluteFilePath(QStringLiteral("XqvCustomCache"));
  for (int n = 1; n <= 64; ++n) {
    const QString path = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
    if (auto lock = TakeProfileFolder(path)) {
      aLock = std::move(lock);
      return path + QLatin1Char('/');
    }
  }
  return {};
}

namespace {

// The shared environment of the process.
class TEnvironment {
 public:
  enum TState { esNotStarted, esStarting, esReady, esFailed };
  static TEnvironment& Instance() {
    static TEnvironment e;
    return e;
  }
  TState State() const { return FState; }
  QString ErrorMessage() const { return FError; }

  void Start() {
    if (FState != esNotStarted) return;
    if (!QCoreApplication::instance()) {
      PrepareProcess();
      return;
    }
    PrepareProcess();
    FState = esStarting;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { Create(); });
  }

  int Subscribe(std::function<void()> aOnReady, std::function<void(const QString&)> aOnFailed) {
    FSubscribers.insert(++FLastId, {std::move(aOnReady), std::move(aOnFailed)});
    return FLastId;
  }
  void Unsubscribe(int anId) { FSubscribers.remove(anId); }

  // The engine with the profile every browser shares; the profile is made
  // at once when asked for before the environment reports ready, so that a
  // browser set up early already has its final page. Null without an
  // engine.
  IXqvWebEngine* EngineWithProfile() {
    IXqvWebEngine* engine = XqvWebEngine();
    if (!engine || !QCoreApplication::instance()) return nullptr;
    if (!engine->HasProfile()) {
      PrepareProcess();
      // One profile for every browser, its data in "XqvCustomCache" of the
      // temporary folder (or the next free one; without any, nothing is
      // kept on disk).
      static std::unique_ptr<QLockFile> lock;
      engine->EnsureProfile(XqvWebViewProfileFolder(QDir::tempPath(), lock));
    }
    return engine->HasProfile() ? engine : nullptr;
  }

 private:
  // What the engine needs before its first page: shared OpenGL contexts
  // (only possible before the application object exists), and no sandbox
  // for a process running as root, where the engine refuses to start with
  // one. Software rendering is the engine's own fallback without a GPU.
  // None of this loads the engine.
  void PrepareProcess() {
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }

  void Create() {
    if (EngineWithProfile()) {
      FState = esReady;
      for (const auto& subscriber : QHash(FSubscribers))
        if (subscriber.first) subscriber.first();
      return;
    }
    FState = esFailed;
    FError = XqvTr(kXqvWebViewNoEngine);
    for (const auto& subscriber : QHash(FSubscribers))
      if (subscriber.second) subscriber.second(FError);
  }

  TState FState = esNotStarted;
  QString FError;
  int FLastId = 0;
  QHash<int, std::pair<std::function<void()>, std::function<void(const QString&)>>> FSubscribers;
};

// A property that marks a browser created in its host.
constexpr const char* kCreatedProperty = "xqvWebViewCreated";

}  // namespace

IXqvWebEngine* XqvWebEngine() {
  TEngineModule& m = EngineModule();
  if (m.Tried) return m.Engine;
  m.Tried = true;
  const QByteArray path = QFile::encodeName(QDir(ProgramFolder()).absoluteFilePath(QLatin1String(kXqvWebEngineModule)));
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    m.Error = why ? QString::fromLocal8Bit(why) : QString::fromLocal8Bit(path);
    return nullptr;
  }
  // The module stays loaded until the process ends: the engine's threads
  // and objects live as long.
  const auto create = reinterpret_cast<TXqvWebEngineCreate>(::dlsym(handle, kXqvWebEngineEntry));
  m.Engine = create ? create(kXqvWebEngineInterfaceVersion) : nullptr;
  if (!m.Engine) m.Error = QStringLiteral("%1: no engine of this program's version").arg(QFile::decodeName(path));
  return m.Engine;
}

QString XqvWebEngineError() { return EngineModule().Error; }
bool XqvWebEngineLoaded() { return EngineModule().Engine != nullptr; }

void XqvWebViewStartEnvironment() { TEnvironment::Instance().Start(); }

TXqvCliServiceWebViewHost::TXqvCliServiceWebViewHost() {
  TEnvironment& e = TEnvironment::Instance();
  e.Start();
  FEnvironmentSubscription = e.Subscribe([this] { EnvironmentCreated(); },
                                         [this](const QString& aMessage) { EnvironmentFailed(aMessage); });
}

TXqvCliServiceWebViewHost::~TXqvCliServiceWebViewHost() {
  TEnvironment::Instance().Unsubscribe(FEnvironmentSubscription);
}

void TXqvCliServiceWebViewHost::Inject(xqv::di::Container& aContainer) {
  FSvcGraphics = aContainer.TryResolve<IXqvCliServiceGraphics>();
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvCliServiceWebViewHost::LogError(const QString& aText) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

bool TXqvCliServiceWebViewHost::ValidObjects(QWidget* aBrowser, QWidget* aBrowserView) const {
  // A window asks about its browser: the engine is loaded now if it was not.
  IXqvWebEngine* engine = XqvWebEngine();
  return engine && engine->IsBrowser(aBrowser) && aBrowserView && aBrowserView != aBrowser;
}

void TXqvCliServiceWebViewHost::EnvironmentCreated() {
  while (!FPendingBrowserCreateRequests.isEmpty()) {
    const TPendingBrowserCreateRequest r = FPendingBrowserCreateRequests.takeFirst();
    if (!r.FBrowser || !r.FBrowserView) continue;  // the window went away meanwhile
    if (!CreateBrowser(r.FBrowser, r.FBrowserView) && r.FOnInitializationError)
      r.FOnInitializationError(XqvTr(kXqvWebViewCreateFailed));
  }
}

void TXqvCliServiceWebViewHost::EnvironmentFailed(const QString& aMessage) {
  const QString message = aMessage.isEmpty() ? XqvTr(kXqvWebViewNoEngine) : aMessage;
  while (!FPendingBrowserCreateRequests.isEmpty()) {
    const TPendingBrowserCreateRequest r = FPendingBrowserCreateRequests.takeFirst();
    if (r.FOnInitializationError) r.FOnInitializationError(message);
  }
}

bool TXqvCliServiceWebViewHost::CreateBrowser(QWidget* aBrowser, QWidget* aBrowserView) {
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    return false;
  }
  if (aBrowser->property(kCreatedProperty).toBool()) return true;
  IXqvWebEngine* engine = TEnvironment::Instance().EngineWithProfile();
  if (!engine) return false;
  // A browser that was not set up gets the shared profile now.
  if (!engine->UsesSharedProfile(aBrowser)) SetupWebBrowser(aBrowser, aBrowserView);
  if (aBrowser->parentWidget() != aBrowserView) {
    aBrowser->setParent(aBrowserView);
    if (QLayout* layout = aBrowserView->layout()) layout->addWidget(aBrowser);
    else aBrowser->setGeometry(aBrowserView->rect());
  }
  aBrowser->show();
  aBrowser->setProperty(kCreatedProperty, true);
  return true;
}

void TXqvCliServiceWebViewHost::CreateBrowserWhenReady(QWidget* aBrowser, QWidget* aBrowserView,
                                                       TXqvWebViewInitializationError aOnInitializationError) {
  TEnvironment& e = TEnvironment::Instance();
  if (e.State() == TEnvironment::esFailed) {
    if (aOnInitializationError) aOnInitializationError(e.ErrorMessage());
    return;
  }
  if (!XqvWebEngine()) {
    // Without an engine nothing can be created: say so rather than that the
    // objects are wrong.
    LogError(XqvTr(kXqvWebViewNoEngine) + QStringLiteral(" (") + XqvWebEngineError() + QLatin1Char(')'));
    if (aOnInitializationError) aOnInitializationError(XqvTr(kXqvWebViewNoEngine));
    return;
  }
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    if (aOnInitializationError) aOnInitializationError(XqvTr(kXqvWebViewInvalidObjects));
    return;
  }
  if (aBrowser->property(kCreatedProperty).toBool()) return;
  if (e.State() != TEnvironment::esReady) {
    e.Start();
    for (const TPendingBrowserCreateRequest& r : FPendingBrowserCreateRequests)
      if (r.FBrowser == aBrowser && r.FBrowserView == aBrowserView) return;
    FPendingBrowserCreateRequests << TPendingBrowserCreateRequest{aBrowser, aBrowserView, aOnInitializationError};
    return;
  }
  if (!CreateBrowser(aBrowser, aBrowserView) && aOnInitializationError)
    aOnInitializationError(XqvTr(kXqvWebViewCreateFailed));
}

void TXqvCliServiceWebViewHost::SetupWebBrowser(QWidget* aBrowser, QWidget* aBrowserView) {
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    return;
  }
  TEnvironment::Instance().EngineWithProfile();
  XqvWebEngine()->Setup(aBrowser);
}

bool TXqvCliServiceWebViewHost::WaitFor(const std::function<bool()>& aDone) {
  if (aDone()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (aDone()) loop.quit();
  });
  QTimer::singleShot(kWaitMilliseconds, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec(QEventLoop::AllEvents);
  return aDone();
}

QString TXqvCliServiceWebViewHost::ExecuteScriptWithResult(QWidget* aBrowser, const QString& aScriptContent) {
  IXqvWebEngine* engine = XqvWebEngine();
  if (!engine || !engine->IsBrowser(aBrowser) || FBusy) return {};
  FBusy = true;
  // Each script has its own id: a late answer to an earlier script that
  // timed out cannot end this wait.
  const int id = ++FScriptId;
  auto answer = std::make_shared<std::optional<QString>>();
  engine->RunScript(aBrowser, aScriptContent, [this, id, answer](const QString& aJson) {
    if (id == FScriptId) *answer = aJson;
  });
  WaitFor([&] { return answer->has_value(); });
  FBusy = false;
  return answer->value_or(QString());
}

QByteArray TXqvCliServiceWebViewHost::CaptureToPng(QWidget* aBrowser, bool doCropCapture, int aCropPadding,
                                                   QWidget* aBrowserView) {
  IXqvWebEngine* engine = XqvWebEngine();
  if (!engine || !engine->IsBrowser(aBrowser) || FBusy) return {};
  QWidget* view = aBrowser;
  // What the capture changes, to put back on every way out.
  const QRect viewBounds = view->geometry();
  const double zoom = engine->ZoomFactor(view) > 0 ? engine->ZoomFactor(view) : 1.0;
  const bool hasHost = aBrowserView && aBrowserView != aBrowser;
  const QRect hostBounds = hasHost ? aBrowserView->geometry() : QRect();
  const QSize hostMin = hasHost ? aBrowserView->minimumSize() : QSize();
  const QSize hostMax = hasHost ? aBrowserView->maximumSize() : QSize();
  QLayout* hostLayout = hasHost ? aBrowserView->layout() : nullptr;
  const bool layoutEnabled = hostLayout && hostLayout->isEnabled();
  auto restore = [&] {
    engine->SetZoomFactor(view, zoom);
    if (hasHost) {
      aBrowserView->setMinimumSize(hostMin);
      aBrowserView->setMaximumSize(hostMax);
      aBrowserView->setGeometry(hostBounds);
      if (hostLayout) hostLayout->setEnabled(layoutEnabled);
    }
    view->setGeometry(viewBounds);
    if (hasHost && hostLayout) hostLayout->activate();
    engine->RunScript(view, QStringLiteral("xqvWebView.SetCapturing(false)"), {});
  };
  QByteArray result;
  try {
    ExecuteScriptWithResult(aBrowser, QStringLiteral("xqvWebView.SetCapturing(true); true"));
    auto size = [&](const char* aSide, int aCurrent) {
      bool ok = false;
      const int v =
          ExecuteScriptWithResult(aBrowser, QStringLiteral("xqvWebView.GetCaptureSize().%1").arg(QLatin1String(aSide)))
              .toInt(&ok);
      return ok && v >= 1 ? v : qMax(1, aCurrent);
    };
    const int width = size("width", view->width());
    const int height = size("height", view->height());
    // The whole content in one picture: the host and the browser take the
    // page's own capture size (the host's layout would fight that).
    if (hasHost) {
      if (hostLayout) hostLayout->setEnabled(false);
      aBrowserView->setMinimumSize(0, 0);
      aBrowserView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      aBrowserView->setGeometry(hostBounds.left(), hostBounds.top(), qMax(width, hostBounds.width()),
                                qMax(height, hostBounds.height()));
    }
    view->setGeometry(0, 0, width, height);
    engine->SetZoomFactor(view, zoom);
    QCoreApplication::processEvents();
    // The page draws at its new size on a later frame: ask it for two
    // animation frames before taking the picture.
    FBusy = true;
    bool painted = false;
    engine->RunScript(
        view,
        QStringLiteral("new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); 0"),
        [&painted](const QString&) { painted = true; });
    WaitFor([&] { return painted; });
    QElapsedTimer settle;
    settle.start();
    WaitFor([&] { return settle.elapsed() >= 50; });
    FBusy = false;
    QImage picture = view->grab(QRect(0, 0, width, height)).toImage();
    if (!picture.isNull()) {
      QBuffer png(&result);
      png.open(QIODevice::WriteOnly);
      picture.save(&png, "PNG");
    }
    if (doCropCapture && !result.isEmpty()) {
      QBuffer crop(&result);
      crop.open(QIODevice::ReadWrite);
      if (FSvcGraphics) FSvcGraphics->CropPngImage(&crop, clNone, aCropPadding);
      else TXqvCliServiceGraphics().CropPngImage(&crop, clNone, aCropPadding);
      result = crop.data();
    }
  } catch (...) {
    FBusy = false;
    restore();
    throw;
  }
  restore();
  return result;
}

void RegisterServiceWebViewHost(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceWebViewHost, TXqvCliServiceWebViewHost>();
}
