#pragma once
// The services the base windows and frames stand on, in the global
// container (settings, event bus, debug logging, a recording notification
// service that also receives the application handler's error boxes), a
// configuration folder of the test's own, and the settings as Python's
// configparser reads them back from Settings.ini.
#include <QCoreApplication>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"

namespace xqvtest {

inline constexpr char kUiSettingsKey[] = "Software\\Morvane Software\\Scrivane\\V10\\Settings";

class TUiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvServiceSettings>()) RegisterServiceSettings(c);
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    if (!c.IsRegistered<IXqvCliServiceUserNotification>())
      c.RegisterInstance<IXqvCliServiceUserNotification>(std::make_shared<TRecordedNotifications>());
    Settings = c.Resolve<IXqvServiceSettings>();
    Settings->ClearAll();
    Notified = c.Resolve<IXqvCliServiceUserNotification>()->GetPastNotifications().size();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    qputenv("XDG_CONFIG_HOME", FOldConfig);
  }
  // The notifications told since the test started.
  std::vector<TXqvCliServiceUserNotificationInfo> Told() const {
    const auto& all = xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->GetPastNotifications();
    return {all.begin() + qsizetype(Notified), all.end()};
  }
  // Saves the store and reads its section back with configparser (keys as
  // written).
  QMap<QString, QString> SavedSection(const QString& aSection) {
    Settings->SaveSettingsToRegistry(QLatin1String(kUiSettingsKey));
    const QString file = FConfig.path() + QStringLiteral("/Morvane Software/Scrivane/V10/Settings.ini");
    return configParserSection(file, aSection);
  }

  std::shared_ptr<IXqvServiceSettings> Settings;

 private:
  TempDir FConfig;
  QByteArray FOldConfig;
  size_t Notified = 0;
};

}  // namespace xqvtest
