#pragma once
// A new project of the real server library with the function objects, and
// sqlite3 to read the file from outside once the program has closed it.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace buildside {

inline QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

inline QString Md5(const QByteArray& aBytes) {
  return QString::fromLatin1(QCryptographicHash::hash(aBytes, QCryptographicHash::Md5).toHex());
}

// A notification service that keeps what it was told (one per process).
inline std::shared_ptr<xqvtest::TRecordedNotifications> Notes() {
  static const auto notes = [] {
    auto n = std::make_shared<xqvtest::TRecordedNotifications>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(n);
    return n;
  }();
  return notes;
}

class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    xqvtest::RegisterClientServices();
    Notes();
    BeforeConnection();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("side.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  }
  void TearDown() override { m.reset(); }
  virtual void BeforeConnection() {}
  QString Build(const QString& aName) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(id, aName);
    return id;
  }
  // Saved and closed: sqlite3 reads the file while the program has it closed.
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  QString Sql(const QString& aQuery) { return buildside::Sql(file, aQuery); }
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace buildside
