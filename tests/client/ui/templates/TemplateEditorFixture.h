#pragma once
// What the template editor tests stand on: a system and a user template
// root of the test's own (through options settings that name them), a new
// project of the real server library (so that the window reads and writes
// its project values), the files, strings and utility services, and the
// user notification service with its dialogs answered by a script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../../api/generation/XqvFakeOptions.h"
#include "../../ui/UiTestFixture.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "XqvClientServices.h"
#include "XqvScriptedDialogs.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace xqvtest {

// The process-wide services, registered once in the global container
// before the UI fixture would register a plain recording notification.
inline std::shared_ptr<TXqvFakeOptions> TemplateEditorServices() {
  static const std::shared_ptr<TXqvFakeOptions> options = [] {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    RegisterClientServices();
    if (!c.IsRegistered<IXqvServiceSettings>()) RegisterServiceSettings(c);
    if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
    RegisterOptionsGlobal(c);
    RegisterServiceConsole(c);
    RegisterServiceLogging(c);
    RegisterServiceUserNotification(c);
    auto made = std::make_shared<TXqvFakeOptions>();
    c.RegisterInstance<IXqvCliOptionsSettings>(made);
    return made;
  }();
  return options;
}

class TTemplateEditorFixture : public TUiFixture {
 protected:
  void SetUp() override {
    Options = TemplateEditorServices();
    TUiFixture::SetUp();
    SystemRoot = Roots.path() + QStringLiteral("/system/");
    UserRoot = Roots.path() + QStringLiteral("/user/");
    QDir().mkpath(SystemRoot);
    QDir().mkpath(UserRoot);
    Options->TemplatesSystem = SystemRoot;
    Options->TemplatesUser = UserRoot;
    MakeTemplates();
    Service = xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>();
    Dialogs = std::make_shared<TScriptedDialogs>();
    Service->SetDialogProvider(Dialogs);
    XqvRegisterFuncObjects();
    Connection = std::make_unique<TmodDataConnection>(QDir(binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    ProjectFile = Project.file(QStringLiteral("book.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(ProjectFile).isEmpty());
  }
  void TearDown() override {
    Connection.reset();
    Service->SetDialogProvider(nullptr);
    Dialogs.reset();
    TUiFixture::TearDown();
  }

  // <root><kind>/<folder>/template.info with a [config] section.
  static void Template(const QString& aRoot, const QString& aKind, const QString& aFolder, const QString& aName,
                       const QString& aCategory, const QString& anExtension) {
    const QString folder = aRoot + aKind + QLatin1Char('/') + aFolder;
    QDir().mkpath(folder);
    writeFile(
        folder + QStringLiteral("/template.info"),
        QStringLiteral("[config]\nname=%1\ncategory=%2\nextension=%3\n").arg(aName, aCategory, anExtension).toUtf8());
    writeFile(folder + QStringLiteral("/index.pas.html"), "<% PrintLn('x'); %>\n");
  }
  // Standard templates of html, pdf, word, markdown and code (none of
  // epub), and one user template of html.
  void MakeTemplates() {
    Template(SystemRoot, QStringLiteral("html"), QStringLiteral("default"), QStringLiteral("Web Site"),
             QStringLiteral("Web"), QStringLiteral(".html"));
    Template(SystemRoot, QStringLiteral("html"), QStringLiteral("classic"), QStringLiteral("Classic Web"),
             QStringLiteral("Web"), QStringLiteral(".htm"));
    Template(SystemRoot, QStringLiteral("pdf"), QStringLiteral("default"), QStringLiteral("Book Pdf"),
             QStringLiteral("Print"), QStringLiteral(".pdf"));
    Template(SystemRoot, QStringLiteral("word"), QStringLiteral("default"), QStringLiteral("Office Word"),
             QStringLiteral("Office"), QStringLiteral(".docx"));
    Template(SystemRoot, QStringLiteral("markdown"), QStringLiteral("default"), QStringLiteral("Markdown Pages"),
             QStringLiteral("Text"), QStringLiteral(".md"));
    Template(SystemRoot, QStringLiteral("code"), QStringLiteral("default"), QStringLiteral("Aaa Code"),
             QStringLiteral("Code"), QStringLiteral(".h"));
    Template(UserRoot, QStringLiteral("html"), QStringLiteral("Mine"), QStringLiteral("Mine"), QStringLiteral("Web"),
             QStringLiteral(".html"));
  }
  // A message box answered with aResult (mrOk for boxes with OK only).
  void Answer(int aResult) {
    TDialogAnswer a;
    a.Result = aResult;
    Dialogs->Then(std::move(a));
  }
  // An input box answered with a typed text, or cancelled.
  void Type(const QString& aText) {
    TDialogAnswer a;
    a.Confirm = true;
    a.Values = QStringList{aText};
    Dialogs->Then(std::move(a));
  }
  void CancelInput() { Dialogs->Then(TDialogAnswer()); }
  // The message boxes shown so far.
  QStringList Messages() const {
    QStringList m;
    for (const TDialogRequest& r : Dialogs->Requests())
      if (r.Kind == u"message") m << r.Text;
    return m;
  }

  std::shared_ptr<TXqvFakeOptions> Options;
  std::shared_ptr<IXqvCliServiceUserNotification> Service;
  std::shared_ptr<TScriptedDialogs> Dialogs;
  TempDir Roots;
  TempDir Project;
  QString SystemRoot, UserRoot, ProjectFile;
  std::unique_ptr<TmodDataConnection> Connection;
};

}  // namespace xqvtest
