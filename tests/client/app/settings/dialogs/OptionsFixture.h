#pragma once
// What the options dialog tests stand on: a scratch home (so Settings.ini
// and Program.ini are the test's own), the real settings units in the global
// container, a stand-in localization service with a language list of the
// test's choosing, the real user notification service with its dialogs
// answered by script, and the files read back with python3's configparser.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "../SettingsTestSupport.h"
#include "Xqv.Cli.Forms.Options.ShortcutPopup.h"
#include "Xqv.Cli.Forms.Options.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.SecretStore.Keychain.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Services.DebugLogging.h"
#include "XqvScriptedDialogs.h"
#include "XqvTestSupport.h"

namespace xqvtest {

inline constexpr char kSettingsKey[] = "Software\\Morvane Software\\Scrivane\\V10\\Settings";

// Languages: "en" 9, "fr" 12, "de" 7; what was saved for the next start.
class TLocalizationStandIn : public TXqvCliService, public IXqvCliServiceLocalization {
 public:
  QStringList Resources;
  int ActiveLangId = 0;  // 0: none stored
  QStringList Saved;
  void ClearRibbonCustomCaptionFromRegistry() override {}
  int ExtensionToLocale(const QString& aValue) override {
    if (aValue == QLatin1String("en")) return 9;
    if (aValue == QLatin1String("fr")) return 12;
    if (aValue == QLatin1String("de")) return 7;
    return 0;
  }
  int GetActiveLangId(int aDefaultLangId) override { return ActiveLangId ? ActiveLangId : aDefaultLangId; }
  QString GetLanguageCode(int, bool) override { return QString(); }
  int GetLanguageCodePage(int) override { return 0; }
  const QList<TXqvLanguageListItem>& GetLanguageList() override { return FList; }
  QStringList GetLanguageResourceList() override { return Resources; }
  QString GetWindowsLocaleName(int aLocale, bool DoUseNative, const QString&) override {
    switch (aLocale) {
      case 9: return QStringLiteral("english");
      case 12: return DoUseNative ? QStringLiteral("français") : QStringLiteral("french");
      case 7: return DoUseNative ? QStringLiteral("deutsch") : QStringLiteral("german");
      default: return QString();
    }
  }
  void InitLocalizationSystem() override {}
  bool IsInitialized() override { return true; }
  void LocalizeFormsAndModules() override {}
  void SaveAppLocaleToRegistry(const QString& aLocaleCode) override { Saved << aLocaleCode; }

 private:
  QList<TXqvLanguageListItem> FList;
};

// The process's home and services, made once (ctest runs each test in a
// process of its own).
struct TOptionsProcess {
  TSettingsHome Home;
  std::shared_ptr<TLocalizationStandIn> Localization = std::make_shared<TLocalizationStandIn>();
  TOptionsProcess() {
    // The desktop's secret service only where a test starts its own.
    if (qgetenv("XQV_SECRET_CHILD").isEmpty())
      qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/xqv-no-bus");
    xqv::di::Container& c = xqv::di::GlobalContainer();
    RegisterServiceSettings(c);
    RegisterServiceEvents(c);
    RegisterServiceUtils(c);
    RegisterServiceStrings(c);
    RegisterServiceDebugLogging(c, TXqvLogIdentity::Client);
    RegisterOptionsSettings(c);
    RegisterOptionsGlobal(c);
    RegisterServiceConsole(c);
    RegisterServiceLogging(c);
    RegisterServiceUserNotification(c);
    RegisterServiceSymmetricCrypto(c);
    RegisterServiceSecretStore(c);
    c.RegisterInstance<IXqvCliServiceLocalization>(Localization);
    RegisterFormOptionsShortcutPopup(c);
    RegisterFormOptions(c);
  }
};

inline TOptionsProcess& OptionsProcess() {
  // Ends with the process, after the test main has ended the services (the
  // settings are saved then), and takes the scratch home with it.
  static TOptionsProcess process;
  return process;
}

class TOptionsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionsProcess();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    Settings = c.Resolve<IXqvServiceSettings>();
    Options = c.Resolve<IXqvCliOptionsSettings>();
    Events = c.Resolve<IXqvCliServiceEvents>();
    Notification = c.Resolve<IXqvCliServiceUserNotification>();
    Dialogs = std::make_shared<TScriptedDialogs>();
    Notification->SetDialogProvider(Dialogs);
    Settings->ClearAll();
    SettingsChanged = 0;
    FChanged = Events->OnSettingsChanged().Add([this] { ++SettingsChanged; });
  }
  void TearDown() override {
    Events->OnSettingsChanged().Remove(FChanged);
    QCoreApplication::processEvents();
    Notification->SetDialogProvider(nullptr);
    Dialogs.reset();
  }

  TwinOptions& Dialog() {
    auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormOptions>();
    return *dynamic_cast<TwinOptions*>(form.get());
  }
  // Shows the dialog modally; aWhile runs once it is shown, then the
  // dialog ends with aResult unless aWhile closed it.
  int Run(const std::function<void(TwinOptions&)>& aWhile, int aResult = mrOk) {
    TwinOptions& d = Dialog();
    // The show may wait for the secret store inside its own event loop:
    // the test acts once every tab is loaded.
    auto* poll = new QTimer(&d);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, &d, [&d, poll, aWhile, aResult] {
      if (!d.isVisible() || !d.IsLoaded()) return;
      poll->stop();
      poll->deleteLater();
      if (aWhile) aWhile(d);
      if (d.isVisible()) d.done(aResult);
    });
    poll->start();
    return d.ShowModal();
  }
  // A message box answered with aResult.
  void Answer(int aResult) {
    TDialogAnswer a;
    a.Result = aResult;
    Dialogs->Then(std::move(a));
  }
  QStringList Messages() const {
    QStringList m;
    for (const TDialogRequest& r : Dialogs->Requests())
      if (r.Kind == QLatin1String("message")) m << r.Text;
    return m;
  }

  // A section of an ini file as configparser reads it (keys as written).
  static QMap<QString, QString> IniSection(const QString& aFile, const QString& aSection) {
    return configParserSection(aFile, aSection);
  }
  QString SettingsIni() const {
    return OptionsProcess().Home.Config() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini");
  }
  // What the run routine does at exit, then the section as stored.
  QMap<QString, QString> Saved(const QString& aSection) {
    Settings->SaveSettingsToRegistry(QLatin1String(kSettingsKey));
    return IniSection(SettingsIni(), aSection);
  }
  QMap<QString, QString> SavedProgram(const QString& aSection) {
    Options->SaveToRegistry();
    return IniSection(XqvCliProgramIniPath(), aSection);
  }
  TLocalizationStandIn& Localization() { return *OptionsProcess().Localization; }

  std::shared_ptr<IXqvServiceSettings> Settings;
  std::shared_ptr<IXqvCliOptionsSettings> Options;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::shared_ptr<IXqvCliServiceUserNotification> Notification;
  std::shared_ptr<TScriptedDialogs> Dialogs;
  int SettingsChanged = 0;

 private:
  TXqvEvent<>::HandlerId FChanged = 0;
};

}  // namespace xqvtest
