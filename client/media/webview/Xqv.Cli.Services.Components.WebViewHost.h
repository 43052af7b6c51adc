#pragma once
// The embedded-browser service: hosts web browsers (Qt WebEngine views) for
// the program's windows. It prepares the shared browser environment once
// per process, creates browsers once that environment is ready, runs
// JavaScript in a page and waits for its JSON result, and captures the
// rendered page as a PNG picture, optionally trimmed to its content.
//
// Calling order of a window: SetupWebBrowser when it is created (before it
// sets the page address), CreateBrowserWhenReady when it is shown, then
// scripts and captures once the page has loaded. The browser is the web
// view; its host is the widget it is shown in (the capture resizes both).
//
// The page contract for captures: a global object xqvWebView with a method
// SetCapturing(Boolean) and a method GetCaptureSize() that returns an object
// with numeric width and height (the pixel size of what is to be captured).
//
// Everything runs on the UI thread. Waits for scripts and captures process
// window messages (so other UI events may run meanwhile) and end after about
// ten seconds with an empty result; a script or capture started while
// another one waits gets an empty result at once.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "Xqv.Cli.Services.h"

class QLockFile;

class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;

namespace xqv::di {
class Container;
}

// The messages a window's callback may receive.
extern const char* const kXqvWebViewInvalidObjects;  // not a web view and a host
extern const char* const kXqvWebViewNoEngine;        // no browser engine in this build
extern const char* const kXqvWebViewCreateFailed;    // the browser could not be created

using TXqvWebViewInitializationError = std::function<void(const QString& aMessage)>;

class IXqvCliServiceWebViewHost : public virtual IXqvCliService {
 public:
  // Captures the page as PNG (a new buffer owned by the caller, rewound):
  // the page is told it is being captured, browser and host are resized to
  // the page's capture size (the browser's own size where the page gives
  // none), the picture is taken, trimmed to its content plus aCropPadding
  // pixels when doCropCapture, and everything is restored, also when a step
  // fails. A capture that produced nothing gives an empty buffer.
  virtual QByteArray CaptureToPng(QWidget* aBrowser, bool doCropCapture, int aCropPadding, QWidget* aBrowserView) = 0;
  // Creates the browser in its host, now when the environment is ready, or
  // when it becomes ready (one waiting request per browser and host);
  // failures go to aOnInitializationError when given.
  virtual void CreateBrowserWhenReady(QWidget* aBrowser, QWidget* aBrowserView,
                                      TXqvWebViewInitializationError aOnInitializationError) = 0;
  // Runs the script in the page and answers its value as JSON (a string in
  // double quotes, a number as its digits, "null" for no value), or empty
  // after a failure or time-out.
  virtual QString ExecuteScriptWithResult(QWidget* aBrowser, const QString& aScriptContent) = 0;
  // Prepares a browser: no context menu, feature requests of pages loaded
  // from local files granted, the shared environment's profile with its
  // cache cleared.
  virtual void SetupWebBrowser(QWidget* aBrowser, QWidget* aBrowserView) = 0;
};

class TXqvCliServiceWebViewHost : public TXqvCliService, public IXqvCliServiceWebViewHost {
 public:
  TXqvCliServiceWebViewHost();
  ~TXqvCliServiceWebViewHost() override;
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  QByteArray CaptureToPng(QWidget* aBrowser, bool doCropCapture, int aCropPadding, QWidget* aBrowserView) override;
  void CreateBrowserWhenReady(QWidget* aBrowser, QWidget* aBrowserView,
                              TXqvWebViewInitializationError aOnInitializationError) override;
  QString ExecuteScriptWithResult(QWidget* aBrowser, const QString& aScriptContent) override;
  void SetupWebBrowser(QWidget* aBrowser, QWidget* aBrowserView) override;

  // How many creation requests wait for the environment.
  int PendingRequestCount() const { return int(FPendingBrowserCreateRequests.size()); }

 private:
  struct TPendingBrowserCreateRequest {
    QPointer<QWidget> FBrowser;
    QPointer<QWidget> FBrowserView;
    TXqvWebViewInitializationError FOnInitializationError;
  };
  void EnvironmentCreated();
  void EnvironmentFailed(const QString& aMessage);
  bool CreateBrowser(QWidget* aBrowser, QWidget* aBrowserView);
  bool ValidObjects(QWidget* aBrowser, QWidget* aBrowserView) const;
  void LogError(const QString& aText);
  // Waits, processing window messages, until aDone() or about ten seconds.
  bool WaitFor(const std::function<bool()>& aDone);

  QList<TPendingBrowserCreateRequest> FPendingBrowserCreateRequests;
  int FEnvironmentSubscription = 0;
  bool FBusy = false;   // a script or capture is waiting
  int FScriptId = 0;    // the script whose result is awaited
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// The shared browser environment of the process: started by the first
// service (or by XqvWebViewStartEnvironment, which the program entry may
// call before any window exists), ready on a later turn of the event loop.
// Before the application object exists, it only sets what the engine needs
// then (shared OpenGL contexts, software rendering where no GPU is usable).
void XqvWebViewStartEnvironment();

// The folder (with a trailing separator) where the engine keeps a
// process's browser data: "XqvCustomCache" in aTemporaryFolder, or
// "XqvCustomCache-2", "-3", ... when a running process holds it or a link,
// a file or another user's folder stands there. The engine maps some of its
// files into memory, and two processes sharing them truncate each other's
// files (a bus error) or wait on each other's locks. aLock receives the
// lock on the folder, to be kept as long as the folder is used. Empty when
// no folder could be taken.
QString XqvWebViewProfileFolder(const QString& aTemporaryFolder, std::unique_ptr<QLockFile>& aLock);

// Registers TXqvCliServiceWebViewHost as the singleton for
// IXqvCliServiceWebViewHost.
void RegisterServiceWebViewHost(xqv::di::Container& aContainer);
