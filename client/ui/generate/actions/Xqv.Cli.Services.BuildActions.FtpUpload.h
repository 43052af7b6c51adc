#pragma once
// The upload build action: the whole output folder of the build being
// generated, with its subfolders, into a remote folder over FTP(S) or SFTP,
// replacing remote files of the same name. The transfer client's lines go
// to the generator's log.
#include "Xqv.Cli.Services.BuildActions.h"

class IXqvCliServiceFtpClientBase;

class TXqvCliServiceBuildActionsFtpUpload : public TXqvCliService, public IXqvCliServiceBuildActionsFtpUpload {
 public:
  TXqvCliServiceBuildActionsFtpUpload();
  QString ServiceName() const override { return QStringLiteral("BuildActions.FtpUpload"); }
  bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) override;

 private:
  void DoOnLog(IXqvCliServiceFtpClientBase* aSender, const QString& aCategory, int aCode, const QString& aMessage);
  IXqvGenerator* FGenerator = nullptr;  // the run's generator (not owned)
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceBuildActionsFtpUpload(xqv::di::Container& aContainer);
