#include "Xqv.Cli.Services.Debug.h"

#include <QObject>
#include <QSize>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"

namespace {

// The demonstration projects' file names, kept encoded.
constexpr char DemoTutorial[] = "U2NyaXZhbmUgVHV0b3JpYWwueHF2";
constexpr char DemoUserManual[] = "U2NyaXZhbmUgVXNlciBNYW51YWwueHF2";

class TXqvCliServiceDebug : public TXqvCliService, public IXqvCliServiceDebug {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  void Inject(xqv::di::Container& aContainer) override {
    FOptionsSettings = aContainer.Resolve<IXqvCliOptionsSettings>();
    FSvcEvents = aContainer.Resolve<IXqvCliServiceEvents>();
    FSvcUtils = aContainer.Resolve<IXqvCliServiceUtils>();
  }

  void CleanMainFormCaption() override {
    if (QObject* form = MainForm()) form->setProperty("windowTitle", QStringLiteral("Scrivane"));
  }

  void PrepareForScreencast() override {
    CleanMainFormCaption();
    SetMainFormSize(1280, 720);
    FOptionsSettings->ResetRecentHistory();
    const QString folder = XqvCliDefaultProjectsFolder();
    FOptionsSettings->AddRecentProject(folder + FSvcUtils->Base64Decode(QLatin1String(DemoTutorial)));
    FOptionsSettings->AddRecentProject(folder + FSvcUtils->Base64Decode(QLatin1String(DemoUserManual)));
    FOptionsSettings->AddRecentPlace(folder);
    BroadcastPostMessage(CM_RefreshHistory, 0, 0);
  }

  void SetMainFormSize(int aWidth, int aHeight) override {
    if (QObject* form = MainForm()) form->setProperty("size", QSize(aWidth, aHeight));
  }

 private:
  QObject* MainForm() {
    TXqvUiObject answer;
    FSvcEvents->OnUIControlNeeded().Invoke(uiMainForm, answer);
    return answer.ObjectInstance;
  }

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
};

}  // namespace

void RegisterServiceDebug(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceDebug, TXqvCliServiceDebug>();
}
