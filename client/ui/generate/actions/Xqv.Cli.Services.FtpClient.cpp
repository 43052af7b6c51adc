#include "Xqv.Cli.Services.FtpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include "Xqv.LazyLibrary.h"

XQV_DECLARE_LAZY_LIBRARY(curl);

#include <mutex>

#include "Xqv.Cli.Services.Components.SecureBlackBox.FtpsClient.h"
#include "Xqv.Cli.Services.Components.SecureBlackBox.SftpClient.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Di.h"
#include "Xqv.Services.KnownHosts.h"
#include "Xqv.Services.Settings.h"

namespace {

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A name that would end the command line it is sent on (a carriage return
// or a line feed could add commands of its own) is refused.
void CheckPathText(const QString& aPath) {
  for (const QChar c : aPath)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
      throw EXqvFtpClientException(XqvTr("The remote path \"%s\" holds a line break"), {aPath});
}

size_t Discard(char*, size_t aSize, size_t aCount, void*) { return aSize * aCount; }

size_t Collect(char* aData, size_t aSize, size_t aCount, void* aBuffer) {
  static_cast<QByteArray*>(aBuffer)->append(aData, qsizetype(aSize * aCount));
  return aSize * aCount;
}

size_t ReadFromFile(char* aBuffer, size_t aSize, size_t aCount, void* aFile) {
  const qint64 n = static_cast<QFile*>(aFile)->read(aBuffer, qint64(aSize * aCount));
  return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

}  // namespace

struct TXqvCurlTransferClient::TRequest {
  QString Url;
  QStringList Quote;        // commands sent after the log-on and before the transfer
  QFile* Upload = nullptr;      // the file sent, when the request uploads
  QByteArray* Names = nullptr;  // the folder's names, when the request lists a folder
};

TXqvCurlTransferClient::TXqvCurlTransferClient(TProtocol aProtocol)
    : FProtocol(aProtocol),
      FSvcSymmetricCrypto(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceSymmetricCrypto>()) {
  const QString missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(curl), QStringLiteral("transfer library (libcurl)"));
  if (!missing.isEmpty()) throw EXqvFtpClientException(missing);
  GlobalInit();
  FCurl = curl_easy_init();
  if (!FCurl) throw EXqvFtpClientException(XqvTr("The transfer client can't be created"));
}

TXqvCurlTransferClient::~TXqvCurlTransferClient() {
  if (FCurl) curl_easy_cleanup(Handle(FCurl));
}

void TXqvCurlTransferClient::EnsureLoggedOn() const {
  if (!FLoggedOn) throw EXqvFtpClientException(XqvTr("Not connected to a server"));
}

QString TXqvCurlTransferClient::Absolute(const QString& aPath) const {
  QString p = aPath;
  if (FPathDelimiter != QLatin1Char('/')) p.replace(FPathDelimiter, QLatin1Char('/'));
  if (!p.startsWith(QLatin1Char('/'))) p = FCurrentDir + (FCurrentDir.endsWith(QLatin1Char('/')) ? "" : "/") + p;
  return QDir::cleanPath(p);
}

QString TXqvCurlTransferClient::Base() const {
  QString scheme = QStringLiteral("sftp");
  if (FProtocol == pFtp) scheme = FConfiguration.FtpEncryption == feImplicit ? QStringLiteral("ftps") : QStringLiteral("ftp");
  QString host = FConfiguration.ServerAddress;
  if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = QLatin1Char('[') + host + QLatin1Char(']');
  return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(FConfiguration.ServerPort);
}

QString TXqvCurlTransferClient::Url(const QString& anAbsolutePath, bool isFolder) const {
  QString path;
  for (const QString& part : anAbsolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(part));
  // An FTP path is relative to the log-on folder unless it starts at "%2F".
  if (FProtocol == pFtp) path.prepend(QStringLiteral("/%2F"));
  if (isFolder || path.isEmpty()) path += QLatin1Char('/');
  return Base() + path;
}

int TXqvCurlTransferClient::CheckHostKey(void* aClient, int aKeyType, const char* aKey, size_t aKeyLength) {
  auto* self = static_cast<TXqvCurlTransferClient*>(aClient);
  (void)aKeyType;
  const QString fingerprint =
      QStringLiteral("SHA256:") +
      QString::fromLatin1(QCryptographicHash::hash(QByteArray(aKey, qsizetype(aKeyLength)), QCryptographicHash::Sha256)
                              .toBase64(QByteArray::OmitTrailingEquals));
  const QString server = QStringLiteral("%1:%2").arg(self->FConfiguration.ServerAddress).arg(self->FConfiguration.ServerPort);
  const QString file = XqvSftpKnownHostsFile();
  const TXqvKnownHostResult known = XqvCheckKnownHost(file, server, fingerprint);
  switch (known.Check) {
    case TXqvKnownHostCheck::khMatched: return CURLKHMATCH_OK;
    case TXqvKnownHostCheck::khRecorded:
      self->FOnLog.Invoke(self, XqvTr("Notification"), -1,
                          Format(QStringLiteral("[%s] %s"), {QStringLiteral("HostKeyRecorded"), fingerprint}));
      return CURLKHMATCH_OK;
    case TXqvKnownHostCheck::khChanged:
      self->FHostKeyRefusal =
          Format(XqvTr("The host key of %s has changed (now %s, recorded %s); remove its line from \"%s\" to accept the new key"),
                 {server, fingerprint, known.Recorded, file});
      break;
    case TXqvKnownHostCheck::khNotRecorded:
      self->FHostKeyRefusal = Format(XqvTr("The host key of %s can't be recorded in \"%s\""), {server, file});
      break;
  }
  return CURLKHMATCH_MISMATCH;
}

int TXqvCurlTransferClient::Progress(void* aClient, qint64, qint64, qint64, qint64) {
  return static_cast<TXqvCurlTransferClient*>(aClient)->FAbort ? 1 : 0;
}

int TXqvCurlTransferClient::Perform(const TRequest& aRequest) {
  CURL* c = Handle(FCurl);
  curl_easy_reset(c);
  FAbort = false;
  FHostKeyRefusal.clear();
  const QByteArray url = aRequest.Url.toUtf8();
  const QByteArray user = FConfiguration.Username.toUtf8();
  const QByteArray password = FPassword.toUtf8();
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  if (FProtocol == pFtp) {
    // The server's certificate is checked by the TLS library against the
    // system's trusted authorities (curl's default), never overridden here.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     FConfiguration.FtpEncryption == feAutomatic  ? long(CURLUSESSL_TRY)
                     : FConfiguration.FtpEncryption == feExplicit ? long(CURLUSESSL_ALL)
                                                                  : long(CURLUSESSL_NONE));
    if (!FConfiguration.FtpPassiveMode) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, FConfiguration.TransferMode == ftmText ? 1L : 0L);
  } else {
    curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    curl_easy_setopt(c, CURLOPT_SSH_HOSTKEYFUNCTION, &CheckHostKey);
    curl_easy_setopt(c, CURLOPT_SSH_HOSTKEYDATA, this);
  }
  struct curl_slist* quote = nullptr;
  QList<QByteArray> quoteTexts;
  for (const QString& q : aRequest.Quote) quoteTexts << q.toUtf8();
  for (const QByteArray& q : quoteTexts) quote = curl_slist_append(quote, q.constData());
  if (quote) curl_easy_setopt(c, CURLOPT_QUOTE, quote);
  if (aRequest.Upload) {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, aRequest.Upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(aRequest.Upload->size()));
  } else if (aRequest.Names) {
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, aRequest.Names);
  } else {
    // Only the log-on, the path and the commands: no transfer.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  }
  const CURLcode r = curl_easy_perform(c);
  curl_slist_free_all(quote);
  return int(r);
}

void TXqvCurlTransferClient::Fail(int aCode, const QString& aWhat) {
  QString message = FHostKeyRefusal.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(aCode))) : FHostKeyRefusal;
  if (!aWhat.isEmpty()) message = aWhat + QStringLiteral(": ") + message;
  FOnLog.Invoke(this, QString(), aCode, message);
  throw EXqvFtpClientException(message);
}

QString TXqvCurlTransferClient::Command(const char* aFtp, const char* aSftp, const QString& aPath) const {
  CheckPathText(aPath);
  if (FProtocol == pFtp) return QLatin1String(aFtp) + QLatin1Char(' ') + aPath;
  // SFTP commands take quoted arguments.
  QString quoted = aPath;
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1String(aSftp) + QStringLiteral(" \"") + quoted + QLatin1Char('"');
}

void TXqvCurlTransferClient::RunCommands(const QStringList& aCommands) {
  EnsureLoggedOn();
  TRequest r;
  r.Url = Url(FCurrentDir, true);
  r.Quote = aCommands;
  if (const int code = Perform(r)) Fail(code, aCommands.join(QStringLiteral("; ")));
}

void TXqvCurlTransferClient::Logon(const TXqvFtpClientConfiguration& aConfiguration) {
  FLoggedOn = false;
  FConfiguration = aConfiguration;
  FPassword.clear();
  if (!aConfiguration.Password_Encrypted.isEmpty() && FSvcSymmetricCrypto)
    FPassword = FSvcSymmetricCrypto->Decrypt(aConfiguration.Password_Encrypted, QString(), seaAes256);
  const QChar d = aConfiguration.PathDelimiter;
  FPathDelimiter = (d == QLatin1Char('/') || d == QLatin1Char('\\')) ? d : QLatin1Char('/');
  if (aConfiguration.ServerAddress.trimmed().isEmpty())
    Fail(CURLE_URL_MALFORMAT, XqvTr("No server address is given"));
  CheckPathText(aConfiguration.ServerAddress);
  const QString password = XqvTr("Password");
  if (FProtocol == pSftp)
    FOnLog.Invoke(this, QString(), -1, Format(XqvTr("Authentication attempt using %s authentication type"), {password}));
  // The first request logs on and learns the log-on folder, against which
  // relative remote paths are taken.
  TRequest r;
  r.Url = Base() + QLatin1Char('/');
  const int code = Perform(r);
  if (FProtocol == pSftp) {
    if (code == CURLE_LOGIN_DENIED)
      FOnLog.Invoke(this, QString(), -1, Format(XqvTr("Authentication failed for %s authentication type"), {password}));
    else if (code == CURLE_OK)
      FOnLog.Invoke(this, QString(), -1, XqvTr("Authentication succeeded"));
  }
  if (code) {
    FPassword.clear();
    Fail(code, QString());
  }
  char* entry = nullptr;
  if (curl_easy_getinfo(Handle(FCurl), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry) {
    FCurrentDir = QString::fromUtf8(entry);
    if (!FCurrentDir.startsWith(QLatin1Char('/'))) FCurrentDir.prepend(QLatin1Char('/'));
  } else {
    FCurrentDir = QStringLiteral("/");
  }
  FLoggedOn = true;
}

void TXqvCurlTransferClient::Logoff() {
  FLoggedOn = false;
  FPassword.clear();
  // Closing the handle ends the session (FTP says QUIT); a new one serves the
  // next log-on.
  curl_easy_cleanup(Handle(FCurl));
  FCurl = curl_easy_init();
}

void TXqvCurlTransferClient::ChangeRemotePath(const QString& aRemotePath) {
  EnsureLoggedOn();
  const QString target = Absolute(aRemotePath);
  if (!RemoteFolderExists(target)) Fail(CURLE_REMOTE_ACCESS_DENIED, target);
  FCurrentDir = target;
}

bool TXqvCurlTransferClient::CheckRemoteFileExists(const QString& aFilePath) {
  EnsureLoggedOn();
  const QString target = Absolute(aFilePath);
  CheckPathText(target);
  const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
  const QString parent = slash <= 0 ? QStringLiteral("/") : target.left(slash);
  const QString name = target.mid(slash + 1);
  QStringList names;
  if (!ListFolder(parent, names)) return false;
  // Some servers list "folder/name" for a path argument; compare the last part.
  for (const QString& n : names)
    if (n.section(QLatin1Char('/'), -1) == name) return true;
  return false;
}

bool TXqvCurlTransferClient::ListFolder(const QString& anAbsolutePath, QStringList& aNames) {
  CheckPathText(anAbsolutePath);
  QByteArray listing;
  TRequest r;
  r.Url = Url(anAbsolutePath, true);
  r.Names = &listing;
  const int code = Perform(r);
  // A folder that is not there: FTP refuses to change into it, SFTP to open it.
  if (code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE)
    return false;
  if (code) Fail(code, anAbsolutePath);
  aNames.clear();
  for (const QByteArray& line : listing.split('\n')) {
    const QString n = QString::fromUtf8(line).remove(QLatin1Char('\r'));
    if (!n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..")) aNames << n;
  }
  return true;
}

bool TXqvCurlTransferClient::RemoteFolderExists(const QString& anAbsolutePath) {
  QStringList names;
  return ListFolder(anAbsolutePath, names);
}

void TXqvCurlTransferClient::MakeFolderOnce(const QString& anAbsolutePath, const QString& aLocalPath) {
  if (RemoteFolderExists(anAbsolutePath)) return;
  TRequest r;
  r.Url = Url(FCurrentDir, true);
  r.Quote = {Command("MKD", "mkdir", anAbsolutePath)};
  const int code = Perform(r);
  FileResult(3, anAbsolutePath, aLocalPath, code, QString());
  if (code) Fail(code, anAbsolutePath);
}

void TXqvCurlTransferClient::MakeRemoteDirectory(const QString& aNewDir) {
  RunCommands({Command("MKD", "mkdir", Absolute(aNewDir))});
}

void TXqvCurlTransferClient::RemoveDirectory(const QString& aDirName) {
  RunCommands({Command("RMD", "rmdir", Absolute(aDirName))});
}

void TXqvCurlTransferClient::RenameFile(const QString& aOldFileName, const QString& aNewFileName) {
  const QString from = Absolute(aOldFileName), to = Absolute(aNewFileName);
  if (FProtocol == pFtp) {
    RunCommands({Command("RNFR", "", from), Command("RNTO", "", to)});
    return;
  }
  CheckPathText(to);
  QString quoted = to;
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  RunCommands({Command("", "rename", from) + QStringLiteral(" \"") + quoted + QLatin1Char('"')});
}

void TXqvCurlTransferClient::FileResult(int anOperation, const QString& aRemotePath, const QString& aLocalPath,
                                        int anErrorCode, const QString& aComment) {
  QString text;
  switch (anOperation) {
    case 0: text = Format(XqvTr("Downloading file from \"%s\" to \"%s\""), {aRemotePath, aLocalPath}); break;
    case 1: text = Format(XqvTr("Uploading file from \"%s\" to \"%s\""), {aLocalPath, aRemotePath}); break;
    case 2: text = Format(XqvTr("Deleting file \"%s\""), {aRemotePath}); break;
    case 3: text = Format(XqvTr("Making directory \"%s\""), {aRemotePath}); break;
    default: break;
  }
  if (!aComment.isEmpty()) text += QStringLiteral(" => ") + aComment;
  if (anErrorCode != 0) text += QStringLiteral(" (%1)").arg(anErrorCode);
  FOnLog.Invoke(this, XqvFtpFileOperationCategory(), anErrorCode, text);
}

void TXqvCurlTransferClient::UploadFile(const QString& aLocalFile, const QString& aRemoteFile, bool doOverwrite) {
  EnsureLoggedOn();
  const QString target = Absolute(aRemoteFile);
  CheckPathText(target);
  if (!doOverwrite && CheckRemoteFileExists(target)) return;
  QFile file(aLocalFile);
  if (!file.open(QIODevice::ReadOnly)) {
    FileResult(1, target, aLocalFile, CURLE_READ_ERROR, file.errorString());
    throw EXqvFtpClientException(XqvTr("The file \"%s\" can't be read: %s"), {aLocalFile, file.errorString()});
  }
  TRequest r;
  r.Url = Url(target, false);
  r.Upload = &file;
  const int code = Perform(r);
  const QString comment = code ? QString::fromUtf8(curl_easy_strerror(CURLcode(code))) : QString();
  FileResult(1, target, aLocalFile, code, comment);
  // The first file that fails ends the whole upload.
  if (code) throw EXqvFtpClientException(XqvTr("The file \"%s\" can't be uploaded to \"%s\": %s"), {aLocalFile, target, comment});
}

void TXqvCurlTransferClient::UploadTree(const QString& aLocalDir, const QString& aRemoteDir, bool doOverwrite) {
  const QFileInfoList entries =
      QDir(aLocalDir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsLast);
  for (const QFileInfo& e : entries) {
    const QString remote = aRemoteDir + (aRemoteDir.endsWith(QLatin1Char('/')) ? "" : "/") + e.fileName();
    if (e.isDir() && !e.isSymLink()) {
      MakeFolderOnce(remote, e.absoluteFilePath());
      UploadTree(e.absoluteFilePath(), remote, doOverwrite);
    } else if (e.isFile()) {
      UploadFile(e.absoluteFilePath(), remote, doOverwrite);
    }
  }
}

void TXqvCurlTransferClient::UploadDirectory(const QString& aLocalDirectory, const QString& aRemoteDirectory,
                                             bool doOverwrite) {
  EnsureLoggedOn();
  if (!QFileInfo(aLocalDirectory).isDir())
    throw EXqvFtpClientException(XqvTr("The folder \"%s\" doesn't exist"), {aLocalDirectory});
  QString remote = aRemoteDirectory;
  if (!remote.endsWith(FPathDelimiter)) remote += FPathDelimiter;
  const QString root = Absolute(remote);
  MakeFolderOnce(root, aLocalDirectory);
  UploadTree(aLocalDirectory, root, doOverwrite);
}

QString XqvFtpFileOperationCategory() { return XqvTr("File operation"); }

QString XqvSftpKnownHostsFile() {
  const QString settings = XqvSettingsFilePath(QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings"));
  return QFileInfo(settings).absolutePath() + QStringLiteral("/SftpKnownHosts");
}

void RegisterServiceFtpClients(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceFtpsClient, TXqvCliServiceSbbFtpsClient>();
  aContainer.RegisterTransient<IXqvCliServiceSFtpClient, TXqvCliServiceSbbSFtpClient>();
}
