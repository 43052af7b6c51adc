#pragma once
// The process's private temporary tree and the file-system operations the
// rest of the system uses.
//
// Every instance owns one folder named by a new GUID (32 upper-case
// hexadecimal digits) inside the user's temporary folder (QDir::tempPath(),
// which honours TMPDIR), with the sub-folders "session" and "volatile"; the
// tree is removed when the instance ends. The tree holds a marker file that
// the instance keeps locked; trees of this user whose marker nobody holds any
// more (their process ended without removing them: a crash, SIGKILL) are
// removed when a new instance starts. When the tree cannot be created the
// process reports it and ends with exit code 99.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Services.h"

// The attributes of a folder, as a set.
enum class TXqvFileAttribute : unsigned {
  ReadOnly,
  Hidden,
  System,
  Directory,
  Archive,
  Device,
  Normal,
  Temporary,
  SparseFile,
  ReparsePoint,
  Compressed,
  Offline,
  NotContentIndexed,
  Encrypted,
  SymbolicLink
};

class TXqvFileAttributes {
 public:
  bool Contains(TXqvFileAttribute a) const { return (FBits & Bit(a)) != 0; }
  void Include(TXqvFileAttribute a) { FBits |= Bit(a); }
  bool IsEmpty() const { return FBits == 0; }
  bool operator==(const TXqvFileAttributes&) const = default;

 private:
  static unsigned Bit(TXqvFileAttribute a) { return 1u << static_cast<unsigned>(a); }
  unsigned FBits = 0;
};

struct TXqvDirectoryInfo {
  bool Exists = false;
  bool IsEmpty = false;
  TXqvFileAttributes Attributes;
  bool IsWritable = false;
  QString Error;
};

using TXqvGetDirectoryInfoCallback = std::function<void(const QString& aId, const TXqvDirectoryInfo& aInfo)>;

class IXqvServiceFiles : public virtual IXqvService {
 public:
  virtual void AddFilePathToRecentDocs(const QString& aFilePath) = 0;
  // The deletions never raise. They refuse (false) an empty path, the
  // file-system root, the home folder and any folder holding it, judged on the
  // path with its links and ".." steps resolved. A link is deleted, never what
  // it points to. DeleteDirectoryContent empties the folder a path (or link)
  // names: true when every entry went (also when there is no such folder),
  // false when the path is refused, is no folder, cannot be listed, or an
  // entry stayed.
  virtual bool DeleteDirectoryContent(const QString& Path, bool doSendToRecycleBin) = 0;
  virtual bool DeleteFile(const QString& Path, bool doSendToRecycleBin) = 0;
  virtual bool DeleteDirectory(const QString& Path, bool doSendToRecycleBin) = 0;
  virtual bool DeleteFileOrDirectory(const QString& Path, bool doSendToRecycleBin) = 0;
  // Files (never folders) whose names match one of the ";"-separated masks
  // (case-insensitive wildcards), in file-system order; with doRecursive a
  // sub-folder's files come where the sub-folder is met. Raises when Path is
  // empty or names no folder.
  virtual QStringList Directory_GetFiles(const QString& Path, const QString& Masks, bool doRecursive) = 0;
  // The first entry of any kind that matches the mask, or empty text.
  virtual QString FindFirstFileMatching(const QString& aPath, const QString& aMask) = 0;
  virtual TXqvDirectoryInfo GetDirectoryInfo(const QString& aDirectory, bool doCheckIfWritable) = 0;
  // Computes the info on a worker thread; with doSynchronize the callback
  // runs on the main thread (which must be running its event loop).
  virtual void GetDirectoryInfo_Async(const QString& aDirectory, const QString& aId, bool doCheckIfWritable,
                                      TXqvGetDirectoryInfoCallback aCallBack, bool doSynchronize) = 0;
  virtual bool PathIsAnExistentDirectory(const QString& aPath) = 0;
  virtual void TempPath_CleanSession() = 0;
  virtual void TempPath_CleanVolatile() = 0;
  // The session (volatile) folder, or the sub-folder aSubPath inside it,
  // created when missing; always ends with "/".
  virtual QString TempPath_GetSession(const QString& aSubPath = QString()) = 0;
  virtual QString TempPath_GetVolatile(const QString& aSubPath = QString()) = 0;
};

class TXqvServiceFiles : public TXqvService, public IXqvServiceFiles {
 public:
  // Creates the temporary tree; ends the process with exit code 99 when it
  // cannot (after showing the reason through the fatal-error presenter).
  TXqvServiceFiles();
  // The tree under aTempRoot instead of the user's temporary folder; raises
  // EInOutError when it cannot be created (no exit).
  explicit TXqvServiceFiles(const QString& aTempRoot);
  ~TXqvServiceFiles() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  void AddFilePathToRecentDocs(const QString& aFilePath) override;
  bool DeleteDirectoryContent(const QString& Path, bool doSendToRecycleBin) override;
  bool DeleteFile(const QString& Path, bool doSendToRecycleBin) override;
  bool DeleteDirectory(const QString& Path, bool doSendToRecycleBin) override;
  bool DeleteFileOrDirectory(const QString& Path, bool doSendToRecycleBin) override;
  QStringList Directory_GetFiles(const QString& Path, const QString& Masks, bool doRecursive) override;
  QString FindFirstFileMatching(const QString& aPath, const QString& aMask) override;
  TXqvDirectoryInfo GetDirectoryInfo(const QString& aDirectory, bool doCheckIfWritable) override;
  void GetDirectoryInfo_Async(const QString& aDirectory, const QString& aId, bool doCheckIfWritable,
                              TXqvGetDirectoryInfoCallback aCallBack, bool doSynchronize) override;
  bool PathIsAnExistentDirectory(const QString& aPath) override;
  void TempPath_CleanSession() override;
  void TempPath_CleanVolatile() override;
  QString TempPath_GetSession(const QString& aSubPath = QString()) override;
  QString TempPath_GetVolatile(const QString& aSubPath = QString()) override;

  QString TempPathBase() const { return FTempPathBase; }
  // Waits until the desktop's recently-used list has every document handed
  // over so far (the list is updated beside the caller).
  void WaitForRecentDocs();

 private:
  void CreateTree(const QString& aTempRoot);

  QString FTempPathBase;
  QString FTempPathSession;
  QString FTempPathVolatile;
  int FOwnerMarker = -1;  // the locked marker that tells other processes the tree is in use
  // Work done beside the caller and finished before the service ends: the
  // removal of the trees that ended processes left in the same temporary
  // folder (listing a crowded system folder would hold up every start), and
  // the updates of the recently-used list (read and written whole, however
  // long the desktop has made it).
  class TBackground;
  class TRecentDocs;
  std::unique_ptr<TBackground> FSweep;
  std::unique_ptr<TRecentDocs> FRecentDocs;
};

// Shows a message that ends the process (the console prints it to standard
// error; the GUI installs a message box). Returns the previous presenter.
using TXqvFatalErrorPresenter = std::function<void(const QString& aMessage)>;
TXqvFatalErrorPresenter SetFatalErrorPresenter(TXqvFatalErrorPresenter aPresenter);

// The exit code of a process that cannot create its temporary folders.
constexpr int XqvExitCodeNoTempFolder = 99;

// Registers TXqvServiceFiles as the singleton for IXqvServiceFiles.
void RegisterServiceFiles(xqv::di::Container& aContainer);

// The guard of the deletions: false for an empty path, the root, the home
// folder and the folders holding it, once links and ".." are resolved (the
// last step of the path only with doFollowLast, as when a folder's content is
// deleted: a link named last is otherwise deleted itself).
bool XqvIsDeletablePath(const QString& aPath, bool doFollowLast);

// Case-insensitive wildcard match of a file name ("*", "?", "[set]").
bool XqvMatchesMask(const QString& aFileName, const QString& aMask);
