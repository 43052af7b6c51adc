#include "Xqv.Cli.Services.BuildActions.FtpUpload.h"

#include "Xqv.Cli.Services.BuildActions.Support.h"
#include "Xqv.Cli.Services.FtpClient.h"
#include "Xqv.Di.h"

using namespace xqv::buildactions;

TXqvCliServiceBuildActionsFtpUpload::TXqvCliServiceBuildActionsFtpUpload()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

namespace {

// Logs off however the upload ends (a failed log-on never gets here).
class TLogoff {
 public:
  explicit TLogoff(IXqvCliServiceFtpClientBase& aClient) : FClient(aClient) {}
  ~TLogoff() {
    try {
      FClient.Logoff();
    } catch (...) {
    }
  }
  TLogoff(const TLogoff&) = delete;
  TLogoff& operator=(const TLogoff&) = delete;

 private:
  IXqvCliServiceFtpClientBase& FClient;
};

}  // namespace

void TXqvCliServiceBuildActionsFtpUpload::DoOnLog(IXqvCliServiceFtpClientBase*, const QString& aCategory, int aCode,
                                                  const QString& aMessage) {
  if (!FGenerator) return;
  if (aCode < 0)
    FGenerator->Log(aMessage, TXqvGeneratorLogType::ltInfo);
  else if (aCategory == XqvFtpFileOperationCategory())
    FGenerator->Log(aMessage, aCode == 0 ? TXqvGeneratorLogType::ltInfo : TXqvGeneratorLogType::ltError);
  else
    FGenerator->Log(Format(QStringLiteral("%s (%d): %s"), {aCategory, aCode, aMessage}), TXqvGeneratorLogType::ltInfo);
}

bool TXqvCliServiceBuildActionsFtpUpload::RunAction(const TXqvBuildActionContent& aActionContent,
                                                    IXqvGenerator* aGenerator) {
  return Traced(FSvcDebugLogging, "TXqvCliServiceBuildActionsFtpUpload", [&] {
    FGenerator = aGenerator;
    const QString protocol = Text(aActionContent, "Protocol", QStringLiteral("FTP(S)"));
    TXqvFtpClientConfiguration configuration;
    configuration.Username = Text(aActionContent, "UserName");
    configuration.Password_Encrypted = Text(aActionContent, "Password");
    configuration.PathDelimiter = QLatin1Char('/');
    configuration.ServerAddress = Text(aActionContent, "ServerAddress");
    bool isPort = false;
    const int port = Text(aActionContent, "ServerPort").trimmed().toInt(&isPort);
    configuration.ServerPort = isPort ? port : 21;
    configuration.TransferMode =
        Text(aActionContent, "TransferMode", QStringLiteral("Binary")).compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
            ? ftmText
            : ftmBinary;
    const QString encryption = Text(aActionContent, "FtpEncryption", QStringLiteral("None"));
    configuration.FtpEncryption = feNone;
    if (encryption.compare(QLatin1String("Automatic"), Qt::CaseInsensitive) == 0) configuration.FtpEncryption = feAutomatic;
    if (encryption.compare(QLatin1String("Implicit"), Qt::CaseInsensitive) == 0) configuration.FtpEncryption = feImplicit;
    if (encryption.compare(QLatin1String("Explicit"), Qt::CaseInsensitive) == 0) configuration.FtpEncryption = feExplicit;
    configuration.FtpPassiveMode = Flag(aActionContent, "FtpPassiveMode", true);
    const QString remoteDir = Text(aActionContent, "RemoteDir");

    return Guarded(aGenerator, XqvTr("An error occurred while performing the FTP request"), [&] {
      std::shared_ptr<IXqvCliServiceFtpClientBase> client;
      if (protocol == QLatin1String("FTP(S)"))
        client = xqv::di::GlobalContainer().Resolve<IXqvCliServiceFtpsClient>();
      else
        client = xqv::di::GlobalContainer().Resolve<IXqvCliServiceSFtpClient>();
      const TXqvEventSubscription<TXqvFtpClientLogEvent> logged(
          client->OnLog(), [this](IXqvCliServiceFtpClientBase* aSender, QString aCategory, int aCode, QString aMessage) {
            DoOnLog(aSender, aCategory, aCode, aMessage);
          });
      client->Logon(configuration);
      const TLogoff logoff(*client);
      client->UploadDirectory(aGenerator->GetOutputPath(), remoteDir, true);
      return true;
    });
  });
}

void RegisterServiceBuildActionsFtpUpload(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceBuildActionsFtpUpload, TXqvCliServiceBuildActionsFtpUpload>();
  RegisterServiceFtpClients(aContainer);
}
