#pragma once
// The program's container over a copy of the sample project, the project
// options page embedded in a shown host, and a stand-in topic chooser that
// answers what the test sets.
#include <QApplication>
#include <QWidget>

#include <memory>

#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "XqvProgramFixture.h"
#include "f_Cli_Page_ProjectOptions.h"
#include "u_Cli_Func_Projects.h"

class TStandInTopicChooser : public IXqvCliFormTopicsSelect {
 public:
  TXqvSelectTopicReturnValue SelectTopic(const QString& aInitialTopicId) override {
    Asked << aInitialTopicId;
    return Answer;
  }
  TXqvSelectTopicReturnValue Answer;
  QStringList Asked;
};

class TProjectOptionsFixture : public xqvtest::TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    Chooser = std::make_shared<TStandInTopicChooser>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormTopicsSelect>(Chooser);
    // As the program does at start: the language list.
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceLocalization>()->InitLocalizationSystem();
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    ProjectId = XqvProjects->GetProjectId();
  }
  void TearDown() override {
    Page = nullptr;
    Host.reset();
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    TProgramFixture::TearDown();
  }
  // The page shown in a host window, as the main window shows it.
  TfrmProjectOptions& ShowPage() {
    Host = std::make_unique<QWidget>();
    Host->resize(760, 620);
    Page = new TfrmProjectOptions();
    Page->SetupAndShowFrame(Host.get(), alClient, clWhite);
    Host->show();
    QApplication::processEvents();
    return *Page;
  }
  void SetMeta(const char* aKey, const QString& aValue) {
    XqvProjectsMeta->SetItemMetaStringValue(ProjectId, QString::fromLatin1(aKey), aValue);
  }
  QString Meta(const char* aKey) {
    return XqvProjectsMeta->GetItemMetaStringValue(ProjectId, QString::fromLatin1(aKey), QStringLiteral("<none>"));
  }
  // Saves and closes the project, then runs sqlite3 on it.
  QString SaveAndQuery(const QString& aSql) {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return Sqlite(Project, aSql);
  }

  std::shared_ptr<TStandInTopicChooser> Chooser;
  std::unique_ptr<QWidget> Host;
  TfrmProjectOptions* Page = nullptr;  // owned by the host
  QString Project, ProjectId;
};
