#pragma once
// The SFTP client of the upload action: a server's host key is accepted the
// first time the client meets that server and recorded; a later key with
// another fingerprint is refused (XqvSftpKnownHostsFile).
#include "Xqv.Cli.Services.FtpClient.h"

class TXqvCliServiceSbbSFtpClient : public TXqvCurlTransferClient, public IXqvCliServiceSFtpClient {
 public:
  TXqvCliServiceSbbSFtpClient() : TXqvCurlTransferClient(pSftp) {}
  QString ServiceName() const override { return QStringLiteral("Components.SecureBlackBox.SftpClient"); }
};
