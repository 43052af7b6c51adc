#pragma once
// The FTP client of the upload action: plain FTP, or FTP over TLS (explicit,
// implicit, or when the server offers it); the server's certificate must
// pass the TLS library's own chain validation.
#include "Xqv.Cli.Services.FtpClient.h"

class TXqvCliServiceSbbFtpsClient : public TXqvCurlTransferClient, public IXqvCliServiceFtpsClient {
 public:
  TXqvCliServiceSbbFtpsClient() : TXqvCurlTransferClient(pFtp) {}
  QString ServiceName() const override { return QStringLiteral("Components.SecureBlackBox.FtpsClient"); }
  void Abort() override { RequestAbort(); }
};
