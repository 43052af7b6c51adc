/*
 * Serves the table of contents of project files named by path, and the list of projects a network
 * peer may name. Each request's path first goes through PeerPath, which leaves in-process paths
 * alone and confines the others to the project folder. The reader then opens that file for the one
 * call and returns plain rows, which become either a flat list of entries or an indented text.
 * Failures are logged with the method's name and raised again to the caller.
 */
#include "Xqv.Svr.Remoting.Projects.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include "Xqv.Di.h"
#include "Xqv.Ro.DataAccess.h"
#include "Xqv.Services.Database.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.Wire.h"
#include "Xqv.Svr.Schema.PeerPaths.h"
#include "Xqv.SysUtils.h"

// ---- reader ----

TXqvDaDataStream TXqvSvrProjectFileReaderSQLite::ReadTopics(const QString& aProjectPath, const QStringList& aColumns) {
  // Closes the handle on each way out. A failed open can still leave a handle that holds the error
  // text and needs closing; closing a null one does nothing.
  struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close_v2(h); }
  } db;
  const QByteArray path = aProjectPath.toUtf8();
  if (sqlite3_open_v2(path.constData(), &db.h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    throw EInOutError(QStringLiteral("Unable to open the database file \"%1\": %2")
                          .arg(aProjectPath, QString::fromUtf8(db.h ? sqlite3_errmsg(db.h) : "out of memory")));
  // Waits up to a second for a lock held by another connection before the read fails as busy.
  sqlite3_busy_timeout(db.h, 1000);
  QString sql = QStringLiteral("SELECT ");
  TXqvDaDataStream s;
  s.TableName = QStringLiteral("topics");
  for (int i = 0; i < aColumns.size(); ++i) {
    if (i) sql += QLatin1Char(',');
    // The quotes are needed because a name such as order is an SQL keyword. A quote inside a name
    // is doubled to keep it part of the name.
    sql += QLatin1Char('"') + QString(aColumns[i]).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    TXqvDaField f;
    f.Name = aColumns[i];
    s.Fields.append(f);
  }
  sql += QStringLiteral(" FROM `topics`");
  // Declared after db and therefore destroyed before it, so the statement is finalized before its
  // connection is closed.
  struct Stmt {
    sqlite3_stmt* h = nullptr;
    ~Stmt() { sqlite3_finalize(h); }
  } st;
  const QByteArray sqlUtf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(db.h, sqlUtf8.constData(), -1, &st.h, nullptr) != SQLITE_OK)
    throw EInOutError(QString::fromUtf8(sqlite3_errmsg(db.h)));
  int rc;
  while ((rc = sqlite3_step(st.h)) == SQLITE_ROW) {
    QVariantList row;
    row.reserve(aColumns.size());
    for (int c = 0; c < aColumns.size(); ++c) {
      switch (sqlite3_column_type(st.h, c)) {
        case SQLITE_NULL: row.append(QVariant()); break;
        case SQLITE_INTEGER: row.append(static_cast<qint64>(sqlite3_column_int64(st.h, c))); break;
        case SQLITE_FLOAT: row.append(sqlite3_column_double(st.h, c)); break;
        // Text and blobs are both read as UTF-8. The explicit byte count keeps a value with a zero
        // byte inside it whole.
        default:
          row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.h, c)),
                                       sqlite3_column_bytes(st.h, c)));
      }
    }
    s.Rows.append(std::move(row));
  }
  // The loop also ends on errors such as a busy or damaged file. Raising here keeps a partial list
  // from passing as the complete one.
  if (rc != SQLITE_DONE) throw EInOutError(QString::fromUtf8(sqlite3_errmsg(db.h)));
  return s;
}

// ---- service ----

TXqvSvrRemotingProjects::TXqvSvrRemotingProjects() {
  auto& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  try {
    FSvcDatabase = c.TryResolve<IXqvServiceDatabase>();
    // Registered services take precedence; the built-in ones step in only when the container has
    // none, so both pointers are set once construction succeeds.
    if (!FSvcDatabase) FSvcDatabase = std::make_shared<TXqvServiceDatabase>();
    FReader = c.TryResolve<IXqvSvrProjectFileReader>();
    if (!FReader) FReader = std::make_shared<TXqvSvrProjectFileReaderSQLite>();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingProjects.Create"));
    throw;
  }
  RegisterOperation(QStringLiteral("GetTableOfContents"), [this](TXqvRoCallContext& ctx, const TXqvRoParams& in, TXqvRoParams& out) {
    out.Add(QStringLiteral("Result"), XqvSvrTocEntriesToValue(GetTableOfContents(PeerPath(ctx, in.GetText(QStringLiteral("aProjectPath"))))));
  });
  RegisterOperation(QStringLiteral("GetTableOfContentsAsIndentedString"),
                    [this](TXqvRoCallContext& ctx, const TXqvRoParams& in, TXqvRoParams& out) {
                      out.Add(QStringLiteral("Result"), TXqvRoValue::Text(GetTableOfContentsAsIndentedString(
                                                            PeerPath(ctx, in.GetText(QStringLiteral("aProjectPath"))))));
                    });
  RegisterOperation(QStringLiteral("ListProjects"), [this](TXqvRoCallContext& ctx, const TXqvRoParams&, TXqvRoParams& out) {
    // In-process callers get the empty list and network peers the content of the project folder.
    out.Add(QStringLiteral("Result"), XqvSvrProjectInfosToValue(ctx.IsInProcess ? ListProjects() : ListPeerProjects()));
  });
}

// Returns the topics flat, in the order the query delivers them, which is not sorted. The tree has
// to be built from ParentId and Order.
AXqvProjectTocEntry TXqvSvrRemotingProjects::GetTableOfContents(const QString& aProjectPath) {
  try {
    AXqvProjectTocEntry result;
    const TXqvDaDataStream rows = FReader->ReadTopics(
        aProjectPath, {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"),
                       QStringLiteral("kind"), QStringLiteral("caption"), QStringLiteral("description"),
                       QStringLiteral("iconindex")});
    result.reserve(rows.Rows.size());
    for (const auto& r : rows.Rows) {
      SXqvProjectTocEntry e;
      // The indexes follow the column list passed to ReadTopics above, so the two must change
      // together. A NULL column becomes an empty string or 0.
      e.Id = r.value(0).toString();
      e.ParentId = r.value(1).toString();
      e.Order = r.value(2).toInt();
      e.Kind = r.value(3).toInt();
      e.Caption = r.value(4).toString();
      e.Description = r.value(5).toString();
      e.IconIndex = r.value(6).toInt();
      result.append(e);
    }
    return result;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingProjects.GetTableOfContents(\"%s\")"), {aProjectPath});
    throw;
  }
}

QString TXqvSvrRemotingProjects::GetTableOfContentsAsIndentedString(const QString& aProjectPath) {
  try {
    const TXqvDaDataStream rows = FReader->ReadTopics(
        aProjectPath,
        {QStringLiteral("idtopics"), QStringLiteral("idparent"), QStringLiteral("order"), QStringLiteral("caption")});
    // A project without topics gives an empty string, and the tree builder is not called.
    if (rows.Rows.isEmpty()) return {};
    return FSvcDatabase->DataSetToTreeStringIndented(rows, QStringLiteral("idtopics"), QStringLiteral("idparent"),
                                                     QStringLiteral("order"), QStringLiteral("caption"),
                                                     QString::fromLatin1(kXqvProjectTopicId));
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(
          QStringLiteral("TXqvSvrRemotingProjects.GetTableOfContentsAsIndentedString(\"%s\")"), {aProjectPath});
    throw;
  }
}

AXqvProjectInfo TXqvSvrRemotingProjects::ListProjects() { return {}; }

// A path that cannot be confined raises here, before the reader has touched a file.
QString TXqvSvrRemotingProjects::PeerPath(const TXqvRoCallContext& aContext, const QString& aPath) const {
  if (aContext.IsInProcess) return aPath;
  try {
    return XqvSvrConfinePeerPath(XqvSvrPeerProjectFolder(), aPath, TXqvSvrPeerPathKind::File);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingProjects.PeerPath(\"%s\")"), {aPath});
    throw;
  }
}

AXqvProjectInfo TXqvSvrRemotingProjects::ListPeerProjects() {
  try {
    AXqvProjectInfo result;
    const QString folder = XqvSvrPeerProjectFolder();
    // With no project folder there is nothing to list, which is not an error.
    if (folder.isEmpty()) return result;
    // Regular files only (a link is listed when it stays inside the folder).
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.xqv")}, QDir::Files, QDir::Name);
    for (const QFileInfo& e : entries) {
      try {
        // Called only for its check, the same one PeerPath makes, so a listed name is one that a
        // later request can pass. An entry leading outside the folder is left out; other
        // exceptions end the whole listing.
        XqvSvrConfinePeerPath(folder, e.fileName(), TXqvSvrPeerPathKind::File);
      } catch (const EXqvSvrPathOutsideProjectFolderException&) {
        continue;
      }
      // Carries the bare file name, so the peer does not learn the server's folder from the list.
      result.append(SXqvProjectInfo{e.fileName(), e.size()});
    }
    return result;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvSvrRemotingProjects.ListProjects"));
    throw;
  }
}

void XqvSvrRegisterRemotingProjects(TXqvRoClassFactories& aFactories) {
  // One object answers all requests, so its members are shared between sessions and should hold
  // nothing that belongs to a single client.
  aFactories.Register(TXqvRoServiceClass{QString::fromLatin1(kXqvServiceProjects), TXqvRoServiceLifetime::Singleton,
                                         true, [] { return std::make_shared<TXqvSvrRemotingProjects>(); }});
}
