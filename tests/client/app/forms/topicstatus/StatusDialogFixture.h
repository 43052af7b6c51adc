/*
 * Prepares the global container with scripted dialogs, loads the server library through the data
 * connection and gives tests a project to work on in a temporary folder. SetUp moves the
 * configuration folder first, then builds the container, then connects; TearDown takes the
 * subscriptions off before the connection and the container go. Three event handlers count the
 * status list's updates while a test runs. What the program holds is read through StoredCaptions,
 * and what reached the file through Sqlite.
 */
#pragma once
// The program's container with the real server library and an open
// project (a copy of the sample, or a new one), for the status dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "XqvScriptedDialogs.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"

class TStatusDialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the container is built, so that a configuration path looked up from here on leads
    // to the temporary folder and not to the user's own.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Events = c.Resolve<IXqvCliServiceEvents>();
    Dialogs = std::make_shared<xqvtest::TScriptedDialogs>();
    c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    XqvRegisterFuncObjects();
    Data = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    // The order matters: TearDown removes the handlers by position, 0 for begin, 1 for end and 2
    // for the rebuilt cache. The handlers capture this, so they must not outlive the fixture.
    Subscriptions = {Events->OnStatusListBeginUpdate().Add([this] { ++Begins; }),
                     Events->OnStatusListEndUpdate().Add([this] { ++Ends; }),
                     Events->OnStatusListCacheUpdated().Add([this] { ++Rebuilds; })};
  }
  void TearDown() override {
    Events->OnStatusListBeginUpdate().Remove(Subscriptions[0]);
    Events->OnStatusListEndUpdate().Remove(Subscriptions[1]);
    Events->OnStatusListCacheUpdated().Remove(Subscriptions[2]);
    Data.reset();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // A copy of the built sample (four statuses), open; its project file.
  QString OpenSampleCopy() {
    const QString sample = QDir(xqvtest::binDir() + QStringLiteral("/../sample")).absolutePath();
    const QString copy = FDir.file(QStringLiteral("sample"));
    QDirIterator it(sample, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      const QString rel = QDir(sample).relativeFilePath(from);
      // Build results are left out by their path relative to the sample: "Web/index.html" is
      // skipped, "sample.xqv" is copied.
      if (rel.startsWith(QLatin1String("Web/")) || rel.startsWith(QLatin1String("Manual/"))) continue;
      // QFile::copy does not create folders, so the target's folder is made first.
      QDir().mkpath(QFileInfo(copy + QLatin1Char('/') + rel).path());
      QFile::copy(from, copy + QLatin1Char('/') + rel);
    }
    const QString project = copy + QStringLiteral("/sample.xqv");
    // A project that does not open gives an empty string, which the caller has to check.
    if (XqvProjects->OpenProject(project, false).isEmpty()) return {};
    return project;
  }
  // A new project (the built-in status only); its project file.
  QString NewProject() {
    const QString project = FDir.file(QStringLiteral("p.xqv"));
    return XqvProjects->NewProject(project).isEmpty() ? QString() : project;
  }
  QStringList StoredCaptions() {
    QStringList out;
    for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) out << s.Caption;
    return out;
  }
  // A failing sqlite3 is recorded but does not stop the test; the output is still returned, one
  // line for each row, without the final line break.
  static QString Sqlite(const QString& aFile, const QString& aSql) {
    const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aSql});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    return QString::fromUtf8(r.out).trimmed();
  }

  // Declared first and so destroyed last, after the members that may still use files in these
  // folders.
  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::shared_ptr<xqvtest::TScriptedDialogs> Dialogs;
  std::unique_ptr<TmodDataConnection> Data;
  std::vector<int> Subscriptions;
  int Begins = 0, Ends = 0, Rebuilds = 0;
};
