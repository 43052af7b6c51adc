#pragma once
// Project paths named by network peers. A peer works inside the network
// server's project folder only: whatever it names (a project to open,
// create, copy to, move to, delete or back up to, a folder to migrate) is
// resolved there, links followed, and refused when it lies outside. Peers of
// the in-process channel (the program's own library) keep any path.
#include <QString>

#include "Xqv.SysUtils.h"

XQV_DECLARE_EXCEPTION(EXqvSvrPathOutsideProjectFolderException, Exception);

// What a peer's path is expected to name.
enum class TXqvSvrPeerPathKind {
  File,    // a project file, existing or to be written
  Folder,  // a folder: the project folder itself or one inside it
};

// The project folder of the network server of this process (empty: none
// configured, so a peer may name no path at all).
void XqvSvrSetPeerProjectFolder(const QString& aFolder);
QString XqvSvrPeerProjectFolder();

// The path the server uses for aPeerPath: a relative path is taken inside
// aFolder; an existing entry (also a link, dangling or not) is resolved with
// its links and must lie strictly inside the folder (a Folder may also be
// the folder itself); a file that does not exist yet must have its parent
// resolved inside (or equal to) the folder and a plain name. An empty file
// path stays empty (the caller's own meaning: the session's project, or a
// temporary file the server names); an empty folder is refused. Raises
// EXqvSvrPathOutsideProjectFolderException otherwise.
QString XqvSvrConfinePeerPath(const QString& aFolder, const QString& aPeerPath, TXqvSvrPeerPathKind aKind);
