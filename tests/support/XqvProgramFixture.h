#pragma once
// For tests of windows and commands over the program's own container: every
// service registered as the program registers them, a fake debug log, the
// notification service answering from a script, the function objects, the
// data connection over the real server library, and a project to work on
// (a copy of the built sample, or a new one). The test target links what
// the program's run target links and depends on xqv10lsvr (and xqv_sample
// for the copy).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "../core/services/XqvFakeDebugLogging.h"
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

namespace xqvtest {

class TProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Events = c.Resolve<IXqvCliServiceEvents>();
    Dialogs = std::make_shared<TScriptedDialogs>();
    c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    XqvRegisterFuncObjects();
    BeforeDataConnection();
    Data = std::make_unique<TmodDataConnection>(QDir(binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  }
  void TearDown() override {
    Data.reset();
    AfterDataConnection();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // What the program makes before the data connection (the general module),
  // and frees after it.
  virtual void BeforeDataConnection() {}
  virtual void AfterDataConnection() {}

  // A copy of the built sample, open; its project file, empty when it does
  // not open.
  QString OpenSampleCopy() {
    const QString project = copySample(FDir.file(QStringLiteral("sample")));
    return project.isEmpty() || XqvProjects->OpenProject(project, false).isEmpty() ? QString() : project;
  }
  // A new project, open; its project file.
  QString NewProject() {
    const QString project = FDir.file(QStringLiteral("p.xqv"));
    return XqvProjects->NewProject(project).isEmpty() ? QString() : project;
  }
  // sqlite3's output for a statement on a project file (closed first: the
  // server keeps an open project locked).
  static QString Sqlite(const QString& aFile, const QString& aSql) {
    const ProcessResult r = runProcess(QStringLiteral("sqlite3"), {aFile, aSql});
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    return QString::fromUtf8(r.out).trimmed();
  }

  TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::shared_ptr<TScriptedDialogs> Dialogs;
  std::unique_ptr<TmodDataConnection> Data;
};

}  // namespace xqvtest
