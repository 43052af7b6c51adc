#pragma once
// The transfer clients of the upload build action: one way to log on to a
// server, walk and change remote folders and upload files, over FTP (plain
// or with TLS) or SFTP. Both clients stand on libcurl; a client keeps one
// connection from its Logon to its Logoff. Every operation raises on failure.
//
// Log lines travel through OnLog (sender, category, code, message): the
// category "File operation" for each file-level result (code 0 on success,
// the transfer's error code otherwise), "Notification" for SFTP
// notifications (code -1), and the empty category for authentication lines
// (code -1) and for errors (code = the error code).
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.EventProc.h"
#include "Xqv.SysUtils.h"

namespace xqv::di {
class Container;
}

XQV_DECLARE_EXCEPTION(EXqvFtpClientException, Exception);

class IXqvCliServiceFtpClientBase;
using TXqvFtpClientLogEvent = TXqvEvent<IXqvCliServiceFtpClientBase*, QString, int, QString>;

class IXqvCliServiceFtpClientBase : public virtual IXqvCliService {
 public:
  virtual void ChangeRemotePath(const QString& aRemotePath) = 0;
  virtual bool CheckRemoteFileExists(const QString& aFilePath) = 0;
  virtual void Logoff() = 0;
  virtual void Logon(const TXqvFtpClientConfiguration& aConfiguration) = 0;
  virtual TXqvFtpClientLogEvent& OnLog() = 0;
  virtual void MakeRemoteDirectory(const QString& aNewDir) = 0;
  virtual QString QueryRemotePath() = 0;
  virtual void RemoveDirectory(const QString& aDirName) = 0;
  virtual void RenameFile(const QString& aOldFileName, const QString& aNewFileName) = 0;
  // The folder's files and subfolders (made where missing) into the remote
  // folder; an existing remote file is replaced with doOverwrite, else left.
  // The first file that fails stops the upload.
  virtual void UploadDirectory(const QString& aLocalDirectory, const QString& aRemoteDirectory, bool doOverwrite) = 0;
  virtual void UploadFile(const QString& aLocalFile, const QString& aRemoteFile, bool doOverwrite) = 0;
};

class IXqvCliServiceFtpsClient : public virtual IXqvCliServiceFtpClientBase {
 public:
  // Stops the running transfer (it ends with an error).
  virtual void Abort() = 0;
};
class IXqvCliServiceSFtpClient : public virtual IXqvCliServiceFtpClientBase {};

class IXqvCliServiceSymmetricCrypto;

// What both clients share: the connection, the remote paths, the file
// walk and the log lines; the protocol decides the address scheme, the
// commands and the checks of the server.
class TXqvCurlTransferClient : public TXqvCliService, public virtual IXqvCliServiceFtpClientBase {
 public:
  enum TProtocol { pFtp, pSftp };
  explicit TXqvCurlTransferClient(TProtocol aProtocol);
  ~TXqvCurlTransferClient() override;

  void ChangeRemotePath(const QString& aRemotePath) override;
  bool CheckRemoteFileExists(const QString& aFilePath) override;
  void Logoff() override;
  void Logon(const TXqvFtpClientConfiguration& aConfiguration) override;
  TXqvFtpClientLogEvent& OnLog() override { return FOnLog; }
  void MakeRemoteDirectory(const QString& aNewDir) override;
  QString QueryRemotePath() override { return FCurrentDir; }
  void RemoveDirectory(const QString& aDirName) override;
  void RenameFile(const QString& aOldFileName, const QString& aNewFileName) override;
  void UploadDirectory(const QString& aLocalDirectory, const QString& aRemoteDirectory, bool doOverwrite) override;
  void UploadFile(const QString& aLocalFile, const QString& aRemoteFile, bool doOverwrite) override;

 protected:
  void RequestAbort() { FAbort = true; }

 private:
  struct TRequest;
  // A remote path made absolute against the current folder, with the
  // client's delimiter turned into "/".
  QString Absolute(const QString& aPath) const;
  QString Base() const;
  QString Url(const QString& anAbsolutePath, bool isFolder) const;
  // The names in a remote folder; false when the folder is not there.
  bool ListFolder(const QString& anAbsolutePath, QStringList& aNames);
  bool RemoteFolderExists(const QString& anAbsolutePath);
  // Makes the remote folder unless it exists, with its file-operation line.
  void MakeFolderOnce(const QString& anAbsolutePath, const QString& aLocalPath);
  // One request on the connection; the curl result (0 for success).
  int Perform(const TRequest& aRequest);
  // Raises the error line and the exception for a failed request.
  [[noreturn]] void Fail(int aCode, const QString& aWhat);
  void RunCommands(const QStringList& aCommands);
  QString Command(const char* aFtp, const char* aSftp, const QString& aPath) const;
  void FileResult(int anOperation, const QString& aRemotePath, const QString& aLocalPath, int anErrorCode,
                  const QString& aComment);
  void UploadTree(const QString& aLocalDir, const QString& aRemoteDir, bool doOverwrite);
  void EnsureLoggedOn() const;
  static int CheckHostKey(void* aClient, int aKeyType, const char* aKey, size_t aKeyLength);
  static int Progress(void* aClient, qint64, qint64, qint64, qint64);

  TProtocol FProtocol;
  void* FCurl = nullptr;  // the easy handle (one connection)
  TXqvFtpClientConfiguration FConfiguration;
  QString FPassword;  // deciphered, only while logged on
  QChar FPathDelimiter = QLatin1Char('/');
  QString FCurrentDir = QStringLiteral("/");
  bool FLoggedOn = false;
  bool FAbort = false;
  QString FHostKeyRefusal;  // why the last host key was refused
  TXqvFtpClientLogEvent FOnLog;
  std::shared_ptr<IXqvCliServiceSymmetricCrypto> FSvcSymmetricCrypto;
};

// The text of the file-operation category (translated; the upload action
// compares with it).
QString XqvFtpFileOperationCategory();

// Where the SFTP host keys met so far are recorded: one line per server,
// "<host>:<port> SHA256:<base64 fingerprint>". A server whose key changed is
// refused until its line is removed.
QString XqvSftpKnownHostsFile();

// Both clients (transient).
void RegisterServiceFtpClients(xqv::di::Container& aContainer);
