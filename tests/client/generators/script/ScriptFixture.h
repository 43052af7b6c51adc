#pragma once
// The code generator over a new project of the real server library, made
// through the API: fixture templates of kind "code" (and a copy of the
// program's default code template) in a system root of the test's own, an
// output folder of its own, a build of the kind, a desktop trash inside the
// test's folders and a user who answers the cleaning question as the test
// says.
#include <QDirIterator>

#include "../base/GeneratorFixture.h"
#include "Xqv.Cli.Generators.Code.h"
#include "u_Cli_Func_Editor.h"

namespace scriptgen {

using genbase::Write;

// Keeps every notification and answers with Answer (-1: nothing shown).
class TAnsweringUser : public xqvtest::TRecordedNotifications {
 public:
  int Answer = -1;
  std::vector<TXqvCliServiceUserNotificationInfo> Asked;
  int NotifyUser(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override {
    Asked.push_back({Msg, DlgType, Buttons, HelpCtx, Answer});
    return Answer;
  }
};

// The code generator with its protected steps reachable, and an after step
// that deletes the temporary files when asked to.
class TProbe : public TXqvGeneratorCode {
 public:
  using TXqvGeneratorBaseScript::DeleteTemporaryFiles;
  using TXqvGeneratorBaseScript::DoCheckOutputDirectory;
  using TXqvGeneratorBaseScript::FSvcScripter;
  bool DeleteAfter = false;
  QString LibPathSeen;
  QString LinkTopicSeen, LinkAnchorSeen;

 protected:
  bool DoCompile() override {
    LibPathSeen = GetLibraryItemsExportPath();
    LinkTopicSeen = GetLinkFormatTopic();
    LinkAnchorSeen = GetLinkFormatAnchor();
    return TXqvGeneratorCode::DoCompile();
  }
  bool DoAfterCompile() override {
    const bool r = TXqvGeneratorCode::DoAfterCompile();
    if (DeleteAfter) DeleteTemporaryFiles();
    return r;
  }
};

// The base tests' services, the user above, and the code generator under
// "code".
inline TAnsweringUser& User() {
  static const std::shared_ptr<TAnsweringUser> user = [] {
    genbase::Services();
    auto made = std::make_shared<TAnsweringUser>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(made);
    RegisterGeneratorCode();
    return made;
  }();
  return *user;
}

class ScriptFixture : public genbase::GeneratorFixture {
 public:
  void SetUp() override {
    User().Answer = -1;
    User().Asked.clear();
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    genbase::GeneratorFixture::SetUp();
    // The program's default code template, as installed beside the program.
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({"code"}));
    for (const auto& [topic, helpId, context] : {std::tuple{T1, "first", 10}, std::tuple{T2, "second", 20}}) {
      XqvTopics->SetTopicHelpId(topic, QLatin1String(helpId));
      XqvTopics->SetTopicHelpContext(topic, context);
    }
  }

  // Copies the templates of these kinds installed beside the program into
  // the fixture's system root, and reads the catalogue again.
  void CopyInstalledTemplates(const QStringList& aKinds) {
    for (const QString& kind : aKinds) {
      const auto copied = xqvtest::runProcess(
          QStringLiteral("cp"), {QStringLiteral("-r"), xqvtest::binDir() + QStringLiteral("/Templates/") + kind, S});
      ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    }
    XqvTemplates->UpdateTemplateList();
  }
  // Stores aHtml as the topic's content, then a link to aLinkedTopic
  // (anchor anAnchor) when given.
  void Content(const QString& aTopic, const QString& aHtml, const QString& aLinkedTopic = {},
               const QString& anAnchor = {}) {
    QObject* e = XqvEditor->CreateTemporaryEditor();
    ASSERT_NE(e, nullptr);
    XqvEditor->InsertContentFromHTML(e, aHtml);
    if (!aLinkedTopic.isEmpty()) XqvEditor->InsertHyperLinkToTopicId(e, QStringLiteral("see also"), aLinkedTopic, anAnchor);
    XqvEditor->SetAsTopicContent(e, aTopic);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  QString Topic(const QString& aCaption, const QString& aHelpId, int aHelpContext) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    XqvTopics->SetTopicHelpId(id, aHelpId);
    XqvTopics->SetTopicHelpContext(id, aHelpContext);
    return id;
  }
  // A fixture template of kind "code": its template.info and files by
  // relative path. The catalogue reads it again.
  QString Template(const QString& aName, const QList<QPair<QString, QByteArray>>& aFiles,
                   const QByteArray& anInfo = "[config]\nname=Fixture\nextension=txt\n") {
    const QString folder = S + QStringLiteral("code/") + aName;
    Write(folder + QStringLiteral("/template.info"), anInfo);
    for (const auto& f : aFiles) Write(folder + QLatin1Char('/') + f.first, f.second);
    XqvTemplates->UpdateTemplateList();
    return folder;
  }
  void SetVariable(const QString& anId, const QString& aValue) {
    XqvBuildsMeta->SetItemMetaStringValue(Build, anId, aValue);
  }
  template <class G = TProbe>
  std::unique_ptr<G> Generator() {
    auto g = std::make_unique<G>();
    g->OnLog = [this](TXqvObject*, const QString& aLine, TXqvGeneratorLogType aType, int) {
      Lines << QStringLiteral("%1 %2").arg(int(aType)).arg(aLine);
    };
    g->SetAssociatedBuildId(Build);
    return g;
  }
  // A whole run into anOutput (relative to the output folder).
  bool Run(TXqvGeneratorBase& g, const QString& aTemplate, const QString& anOutput = QStringLiteral("doc.txt")) {
    g.SetFileName(out.file(anOutput));
    g.SetTemplatePath(aTemplate);
    return g.Compile();
  }
  int LoggedCount(const QString& aText) const {
    int n = 0;
    for (const QString& l : Lines) n += l.contains(aText) ? 1 : 0;
    return n;
  }
  // The files below aFolder, relative, sorted.
  static QStringList Tree(const QString& aFolder) {
    QStringList r;
    QDirIterator it(aFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) r << QDir(aFolder).relativeFilePath(it.next());
    r.sort();
    return r;
  }

  xqvtest::TempDir data;
};

}  // namespace scriptgen
