// The browser engine module over Qt WebEngine (libxqv10webengine.so): the
// one place of the program that touches the engine, so that only a window
// that shows a browser loads it.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "Xqv.Cli.WebEngine.Intf.h"

namespace {

// The JSON text of a value the page gave back.
QString JsonOf(const QVariant& aValue) {
  // A script without a value, such as one ending in undefined, takes this way, so a caller can
  // tell "null" from the empty text that stands for a failure or time-out.
  if (!aValue.isValid() || aValue.isNull()) return QStringLiteral("null");
  // QJsonDocument holds only an array or an object at its top, so a bare value is wrapped in an
  // array and the two brackets are cut off again: 42 becomes [42], and mid(1, 2) gives 42.
  const QByteArray wrapped = QJsonDocument(QJsonArray{QJsonValue::fromVariant(aValue)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The leading dot in the last test matters: "app.localhost" passes, "mylocalhost" does not. QUrl
// gives an IPv6 host without its brackets, hence "::1".
bool IsLocalHost(const QUrl& aUrl) {
  const QString host = aUrl.host().toLower();
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host.endsWith(QLatin1String(".localhost"));
}

// Gives null for a null widget as well as for one of another class; the methods below rely on this
// to ignore widgets that are not browsers.
QWebEngineView* ViewOf(QWidget* aWidget) { return qobject_cast<QWebEngineView*>(aWidget); }
const QWebEngineView* ViewOf(const QWidget* aWidget) { return qobject_cast<const QWebEngineView*>(aWidget); }

class TWebEngine final : public IXqvWebEngine {
 public:
  QWidget* NewBrowser(QWidget* aParent) override { return new QWebEngineView(aParent); }
  bool IsBrowser(const QWidget* aWidget) const override { return ViewOf(aWidget) != nullptr; }

  bool EnsureProfile(const QString& aFolder) override {
    // The first successful call decides the folder; a later call with another one changes nothing.
    if (FProfile) return true;
    if (!QCoreApplication::instance()) return false;
    if (aFolder.isEmpty()) {
      // No folder of its own: the browsers keep their data in memory.
      FProfile = new QWebEngineProfile(QCoreApplication::instance());
    } else {
      // A profile with a storage name keeps its data on disk, while the one made without a name
      // above is off the record.
      FProfile = new QWebEngineProfile(QStringLiteral("XqvCustomCache"), QCoreApplication::instance());
      FProfile->setPersistentStoragePath(aFolder);
      FProfile->setCachePath(aFolder);
    }
    QWebEngineSettings* s = FProfile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, true);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    return true;
  }
  bool HasProfile() const override { return FProfile != nullptr; }
  bool UsesSharedProfile(const QWidget* aBrowser) const override {
    const QWebEngineView* view = ViewOf(aBrowser);
    // False for every browser until EnsureProfile has run.
    return view && FProfile && view->page()->profile() == FProfile;
  }

  void Setup(QWidget* aBrowser) override {
    QWebEngineView* view = ViewOf(aBrowser);
    if (!view) return;
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // This must come before the connections below, which belong to one page. A new page starts
    // empty, so an address loaded earlier is lost: set up first, then load.
    if (FProfile && view->page()->profile() != FProfile) view->setPage(new QWebEnginePage(FProfile, view));
    QWebEnginePage* page = view->page();
    // With the page as context the connection ends with it, so the captured pointer is not used
    // after the page is gone.
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& anOrigin, QWebEnginePage::Feature aFeature) {
                       if (page->url().isLocalFile() || anOrigin.isLocalFile())
                         page->setFeaturePermission(anOrigin, aFeature, QWebEnginePage::PermissionGrantedByUser);
                     });
    QObject::connect(page, &QWebEnginePage::certificateError, page, [](const QWebEngineCertificateError& anError) {
      // Accepting and rejecting are not const, so they need a copy of the signal's argument.
      auto error = anError;
      if (IsLocalHost(error.url())) error.acceptCertificate();
      else error.rejectCertificate();
    });
    // Clears the HTTP cache for all browsers of this profile; cookies and other stored data stay.
    page->profile()->clearHttpCache();
  }

  void Load(QWidget* aBrowser, const QUrl& aUrl) override {
    if (QWebEngineView* view = ViewOf(aBrowser)) view->setUrl(aUrl);
  }
  void OnLoadFinished(QWidget* aBrowser, QObject* aContext, std::function<void(bool)> aHandler) override {
    // Connected to the view, not its page, so the handler outlasts the page change in Setup. Each
    // call adds another handler.
    if (QWebEngineView* view = ViewOf(aBrowser))
      QObject::connect(view, &QWebEngineView::loadFinished, aContext ? aContext : view, std::move(aHandler));
  }
  void RunScript(QWidget* aBrowser, const QString& aScript, std::function<void(const QString&)> aResult) override {
    QWebEngineView* view = ViewOf(aBrowser);
    if (!view) return;
    if (!aResult) {
      view->page()->runJavaScript(aScript);
      return;
    }
    // The main world is where the page's own globals live, such as xqvWebView. The answer comes
    // later through the event loop.
    view->page()->runJavaScript(aScript, QWebEngineScript::MainWorld,
                                [aResult = std::move(aResult)](const QVariant& aValue) { aResult(JsonOf(aValue)); });
  }
  double ZoomFactor(const QWidget* aBrowser) const override {
    const QWebEngineView* view = ViewOf(aBrowser);
    return view ? view->zoomFactor() : 1.0;
  }
  void SetZoomFactor(QWidget* aBrowser, double aFactor) override {
    if (QWebEngineView* view = ViewOf(aBrowser)) view->setZoomFactor(aFactor);
  }

 private:
  // Owned by the application object, its parent; null until EnsureProfile succeeds.
  QWebEngineProfile* FProfile = nullptr;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IXqvWebEngine* XqvWebEngineCreate(int aInterfaceVersion) {
  // Checked before anything is made, since calls through a differing interface would reach the
  // wrong virtual methods.
  if (aInterfaceVersion != kXqvWebEngineInterfaceVersion) return nullptr;
  static TWebEngine engine;
  return &engine;
}
