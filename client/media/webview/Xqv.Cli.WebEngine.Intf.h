#pragma once
// The browser engine as the program sees it. The engine (Qt WebEngine and
// the thirty-odd libraries below it) lives in a module of its own beside
// the program, libxqv10webengine.so, opened the first time a window needs a
// browser: a console run or a window without a browser never loads it.
//
// Browsers are QWidgets made by the engine; every operation takes one and
// does nothing (or answers nothing) for a widget that is not a browser.
// Everything runs on the UI thread, with an application object.
#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

class IXqvWebEngine {
 public:
  virtual ~IXqvWebEngine() = default;

  // A new browser in aParent.
  virtual QWidget* NewBrowser(QWidget* aParent) = 0;
  virtual bool IsBrowser(const QWidget* aWidget) const = 0;

  // The profile every browser shares, its data and cache in aFolder (kept
  // in memory when aFolder is empty); made at the first call. False when the
  // engine cannot make it.
  virtual bool EnsureProfile(const QString& aFolder) = 0;
  virtual bool HasProfile() const = 0;
  virtual bool UsesSharedProfile(const QWidget* aBrowser) const = 0;
  // Prepares a browser: no context menu, a page of the shared profile,
  // feature requests of pages loaded from local files granted, certificate
  // errors accepted only for the local host, the profile's cache cleared.
  virtual void Setup(QWidget* aBrowser) = 0;

  virtual void Load(QWidget* aBrowser, const QUrl& aUrl) = 0;
  // aHandler runs (with whether the page loaded) each time a page finished
  // loading, while aContext lives.
  virtual void OnLoadFinished(QWidget* aBrowser, QObject* aContext, std::function<void(bool)> aHandler) = 0;
  // Runs a script in the page's main world; aResult, when given, receives
  // its value as JSON (a string in double quotes, a number as its digits,
  // "null" for no value).
  virtual void RunScript(QWidget* aBrowser, const QString& aScript, std::function<void(const QString&)> aResult) = 0;
  virtual double ZoomFactor(const QWidget* aBrowser) const = 0;
  virtual void SetZoomFactor(QWidget* aBrowser, double aFactor) = 0;
};

// The module's one entry: the engine (one per process, never freed), or
// null when the module was built for another version of this interface.
inline constexpr int kXqvWebEngineInterfaceVersion = 1;
inline constexpr const char* kXqvWebEngineEntry = "XqvWebEngineCreate";
inline constexpr const char* kXqvWebEngineModule = "libxqv10webengine.so";
extern "C" {
using TXqvWebEngineCreate = IXqvWebEngine* (*)(int aInterfaceVersion);
}

// The engine of the process, the module opened at the first call; null
// when there is none (the module is missing or cannot be loaded: see
// XqvWebEngineError).
IXqvWebEngine* XqvWebEngine();
// Why XqvWebEngine gave null (empty before the first call or after success).
QString XqvWebEngineError();
// Whether the module has been opened (for checks that a run did not need it).
bool XqvWebEngineLoaded();
