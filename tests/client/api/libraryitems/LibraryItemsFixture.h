/*
 * Sets up the two test grounds and the helpers they share. RowsFixture opens a data connection on
 * a library path that does not exist, empties the client tables and adds the root row by hand,
 * while ProjectFixture opens one on the real server library and creates a project file. Both call
 * Services() before the connection is made, and both reach the items through the global
 * XqvLibraryItems. Payloads set by a test wait as files in LibFolder() until they are sent or
 * cancelled, and LibFiles() lets a test count them.
 */
#pragma once
// Two grounds for the library items: a data connection whose tables are
// filled straight from rows (no server; payloads stay pending), and one over
// the real server library with a new project on disk.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Types.BuiltInLibraryItems.h"
#include "XqvClientServices.h"
#include "XqvRecordedNotifications.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace libtest {

inline QString Root() { return QString::fromLatin1(kXqvLibraryRootItemId); }
inline QString FirstSystemVariable() { return XqvBuiltInLibraryItems().first().Id; }

inline QByteArray Encoded(const QImage& anImage, const char* aFormat) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, aFormat).write(anImage);
  return buffer.data();
}
inline QByteArray Picture(QSize aSize, const char* aFormat, QColor aColor = QColor(0, 128, 0)) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(aColor);
  return Encoded(image, aFormat);
}
// Lower-case hexadecimal, the form md5sum prints, so the two compare as plain strings.
inline QString Md5(const QByteArray& aBytes) {
  return QString::fromLatin1(QCryptographicHash::hash(aBytes, QCryptographicHash::Md5).toHex());
}

// The services the library items reach through the global container, and
// a notification service that keeps what it was told.
inline std::shared_ptr<xqvtest::TRecordedNotifications> Services() {
  xqvtest::RegisterClientServices();
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // The container outlives a fixture, so from the second test on the service is already there.
  if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
  // Runs once per process: the tests share one recorder, and its list is not cleared here. A test
  // that counts notifications must take the size first and compare with that.
  static const auto notes = [] {
    auto n = std::make_shared<xqvtest::TRecordedNotifications>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(n);
    return n;
  }();
  return notes;
}

inline QString LibFolder() {
  return xqv::di::GlobalContainer().Resolve<IXqvServiceFiles>()->TempPath_GetSession(QStringLiteral("lib"));
}
inline QStringList LibFiles() { return QDir(LibFolder()).entryList(QDir::Files); }

class RowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Notes = Services();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing.so")));
    // No project is open here, so the client rules get a fixed id. The hook is global and is
    // therefore taken back in TearDown.
    XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
    for (const QString& n : m->Tables().LogicalNames()) m->Tables().Store(n)->LoadRows({});
    Add({{"idlibraryitems", Root()}, {"idparent", QStringLiteral("B83B441ACA1447F09375D76FE462A435")},
         {"caption", QStringLiteral("Library items")}, {"kind", -1}, {"source", 1}});
  }
  void TearDown() override {
    // Comes while the connection still exists: a test's payloads may still be pending here, and
    // their folder belongs to the session, not to this fixture.
    XqvLibraryItems->_CancelUpdates();
    m.reset();
    XqvClientRuleHooks().ProjectId = nullptr;
  }
  TXqvMemDataTable& T(const char* aName = "libraryitems") { return *m->DoGetTable_API(QString::fromLatin1(aName)); }
  void Add(const QList<std::pair<const char*, QVariant>>& aValues, const char* aTable = "libraryitems") {
    TXqvMemDataTable& t = T(aTable);
    t.Append();
    for (const auto& [f, v] : aValues) t.SetValue(QString::fromLatin1(f), v);
    t.Post();
  }
  // A new item of a kind with a caption (the stored one is returned in
  // aStored), under aParent when given.
  QString Item(const QString& aCaption, int aKind, const QString& aParent = QString(), QString* aStored = nullptr) {
    const QString id = XqvLibraryItems->CreateItem();
    EXPECT_FALSE(id.isEmpty());
    XqvLibraryItems->SetItemKind(id, aKind);
    // The stored caption can differ from the one asked for: a second "Doc" becomes "Doc 1".
    const QString stored = XqvLibraryItems->SetItemCaption(id, aCaption);
    if (aStored) *aStored = stored;
    if (!aParent.isEmpty()) {
      EXPECT_TRUE(XqvLibraryItems->MoveItem(id, aParent, xlamAddChild));
    }
    return id;
  }
  std::shared_ptr<xqvtest::TRecordedNotifications> Notes;
  xqvtest::TempDir none;
  xqvtest::TempDir dir;
  std::unique_ptr<TmodDataConnection> m;
};

// The output of sqlite3 for one query on a closed project file.
inline QString Sql(const QString& aFile, const QString& aQuery) {
  // The output ends with a line break, which trimmed() removes so that a count compares equal to
  // "0".
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  return QString::fromUtf8(r.out).trimmed();
}

class ProjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Notes = Services();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    File = dir.file(QStringLiteral("p.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(File).isEmpty());
  }
  // The connection goes before dir, which holds the project file. GoogleTest also runs this when
  // the assertion in SetUp fails.
  void TearDown() override { m.reset(); }
  QString Item(const QString& aCaption, int aKind) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    return id;
  }
  std::shared_ptr<xqvtest::TRecordedNotifications> Notes;
  xqvtest::TempDir dir;
  QString File;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace libtest
