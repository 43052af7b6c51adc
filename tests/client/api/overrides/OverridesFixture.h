#pragma once
// A new project of the real server library with the function objects and
// the services the library items need, its data connection bound to a
// channel that counts calls and refuses on demand, and sqlite3 to read the
// file while the program has it closed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>

#include "../XqvFaultyChannel.h"
#include "../libraryitems/LibraryItemsFixture.h"
#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "XqvRecordedNotifications.h"
#include "XqvServer_Intf.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace overrides {

using libtest::Md5;

// A stream over bytes, for the setters.
inline std::unique_ptr<QBuffer> Stream(const QByteArray& aBytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(aBytes);
  b->open(QIODevice::ReadOnly);
  return b;
}

// Override values as the properties XML holds them.
inline QString Props(const QList<std::pair<const char*, QString>>& aValues) {
  TXqvBuildLibraryOverrideProperties p;
  for (const auto& [key, value] : aValues) p.SetValue(QString::fromLatin1(key), value);
  return p.SaveToXml();
}

inline QStringList TempFiles(const char* aSubFolder) {
  const QString folder =
      xqv::di::GlobalContainer().Resolve<IXqvServiceFiles>()->TempPath_GetSession(QString::fromLatin1(aSubFolder));
  return QDir(folder).entryList(QDir::Files);
}

class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    Notes = libtest::Services();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    channel = std::make_shared<TXqvFaultyChannel>(m->ChannelDLL());
    m->BindServices(channel);
    file = dir.file(QStringLiteral("overrides.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  }
  void TearDown() override { m.reset(); }

  QString Build(const QString& aName, const QString& aKind = QStringLiteral("html")) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(id, aName);
    XqvBuilds->SetBuildKind(id, aKind);
    return id;
  }
  QString Item(const QString& aCaption, int aKind) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    return id;
  }
  void SetContent(const QString& aBuild, const QString& anItem, const QByteArray& aBytes) {
    XqvBuildsLibraryOverrides->SetBuildLibraryOverrideContent(aBuild, anItem, Stream(aBytes).get());
  }
  void SetSource(const QString& aBuild, const QString& anItem, const QByteArray& aBytes) {
    XqvBuildsLibraryOverrides->SetBuildLibraryOverrideSource(aBuild, anItem, Stream(aBytes).get());
  }
  QByteArray Content(const QString& aBuild, const QString& anItem) {
    const auto b = XqvBuildsLibraryOverrides->GetBuildLibraryOverrideContent(aBuild, anItem);
    return b ? b->data() : QByteArray("<none>");
  }
  // Saved and closed, so that sqlite3 can read the file; Reopen opens it
  // again.
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  void Reopen() { ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty()); }
  QString Sql(const QString& aQuery) {
    const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {file, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }
  // The blob of one row written out by sqlite3, judged by md5sum.
  QString BlobMd5(const QString& aTable, const QString& aWhere) {
    const QString out = dir.file(QStringLiteral("blob.bin"));
    QFile::remove(out);
    Sql(QStringLiteral("SELECT writefile('%1', content) FROM %2 WHERE %3").arg(out, aTable, aWhere));
    return QString::fromLatin1(xqvtest::runProcess(QStringLiteral("md5sum"), {out}).out).section(QLatin1Char(' '), 0, 0);
  }

  std::shared_ptr<xqvtest::TRecordedNotifications> Notes;
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
  std::shared_ptr<TXqvFaultyChannel> channel;
};

}  // namespace overrides
