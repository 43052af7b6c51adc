#pragma once
// A scratch home for the settings tests (HOME and the XDG folders point into
// a temporary folder, so the user's own files are never touched) and a
// container with the settings units, built afresh as a program start would.
#include <QByteArray>
#include <QDir>
#include <QString>

#include <memory>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.Debug.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"
#include "XqvTestSupport.h"

class TSettingsHome {
 public:
  TSettingsHome() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"}) FSaved.append({name, qgetenv(name)});
    QDir().mkpath(Home());
    QDir().mkpath(Config());
    qputenv("HOME", Home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", Config().toLocal8Bit());
    qputenv("XDG_DATA_HOME", FDir.file(QStringLiteral("data")).toLocal8Bit());
  }
  ~TSettingsHome() {
    for (const auto& [name, value] : FSaved) qputenv(name, value);
  }
  QString Home() const { return FDir.file(QStringLiteral("home")); }
  QString Config() const { return FDir.file(QStringLiteral("config")); }
  QString Documents() const { return Home() + QStringLiteral("/Documents/"); }
  QString Scratch(const QString& aName) const { return FDir.file(aName); }

 private:
  xqvtest::TempDir FDir;
  QList<std::pair<const char*, QByteArray>> FSaved;
};

// One "program start": a container with the settings units; Clear (or the
// destructor) ends it, which saves Program.ini.
class TSettingsStart {
 public:
  TSettingsStart() {
    RegisterServiceSettings(FContainer);
    RegisterServiceEvents(FContainer);
    RegisterServiceUtils(FContainer);
    RegisterServiceStrings(FContainer);
    RegisterOptionsSettings(FContainer);
    RegisterServiceLocalization(FContainer);
    RegisterServiceDebug(FContainer);
    FContainer.Build();
  }
  ~TSettingsStart() { FContainer.Clear(); }
  template <class I>
  std::shared_ptr<I> Get() {
    return FContainer.Resolve<I>();
  }
  IXqvCliOptionsSettings& Options() { return *Get<IXqvCliOptionsSettings>(); }

 private:
  xqv::di::Container FContainer;
};
