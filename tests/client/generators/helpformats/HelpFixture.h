#pragma once
// The CHM and Qt Help generators over a new project of the real server
// library: the script fixture with the program's default "chm" and "qthelp"
// templates copied into the test's system root, the compiler paths the test
// sets, and a project of three levels with a hidden topic, a picture, nested
// keywords and help contexts.
#include <QImage>

#include "../script/ScriptFixture.h"
#include "Xqv.Cli.Generators.Chm.h"
#include "Xqv.Cli.Generators.QtHelp.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace helpformats {

using genbase::Write;

inline void Registered() {
  static const bool once = [] {
    scriptgen::User();
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    RegisterGeneratorChm();
    RegisterGeneratorQtHelp();
    return true;
  }();
  (void)once;
}

class HelpFixture : public scriptgen::ScriptFixture {
 public:
  void SetUp() override {
    Registered();
    ScriptFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({"chm", "qthelp"}));
    Options().ChmCompiler.clear();
    Options().QtCompiler.clear();
  }
  static genbase::TOptions& Options() { return *genbase::Services().Options; }
  QString DefaultTemplate(const char* aKind) const { return S + QLatin1String(aKind) + QStringLiteral("/default"); }
  // A fixture template of aKind with its files by relative path.
  QString HelpTemplate(const char* aKind, const char* aName, const QList<QPair<QString, QByteArray>>& aFiles) {
    const QString folder = S + QLatin1String(aKind) + u'/' + QString::fromUtf8(aName).replace(u' ', u'-');
    Write(folder + QStringLiteral("/template.info"), "[config]\nname=Fixture\n");
    for (const auto& f : aFiles) Write(folder + u'/' + f.first, f.second);
    XqvTemplates->UpdateTemplateList();
    return folder;
  }
  // Three levels, a topic hidden in the contents but linked, a picture, a
  // keyword with a sub-keyword, help contexts and an accented caption.
  void Fixture() {
    XqvTopics->SetTopicCaption(T1, QStringLiteral("First <one> & \"quoted\""));
    XqvTopics->SetTopicHelpId(T1, QStringLiteral("first"));
    Child = Topic(QStringLiteral("Child 'a' & b"), QStringLiteral("child"), 30);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Child));
    Grand = Topic(QString::fromUtf8("Grandchild \xc3\xa9t\xc3\xa9"), QStringLiteral("grand"), 0);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    Hidden = Topic(QStringLiteral("Hidden one"), QStringLiteral("hidden"), 50);
    XqvTopics->SetTopicVisibility(Hidden, 1);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("pic.png"))));
    Content(T1, QStringLiteral("<h2>Welcome</h2><p>The zebra word lives here &amp; there.</p>"
                               "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>"),
            Hidden);
    Content(T2, QStringLiteral("<p>Second text</p>"), Grand);
    Content(Child, QStringLiteral("<p>Child text</p>"));
    Content(Hidden, QStringLiteral("<p>Only linked</p>"));
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>Grand text</p>"));
    XqvEditor->InsertFile(e, dir.file(QStringLiteral("pic.png")));
    XqvEditor->SetAsTopicContent(e, Grand);
    XqvEditor->DestroyTemporaryEditor(e);
    const QString kw = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(kw, QStringLiteral("Zebra & <co>"));
    XqvTopicsKeywords->AssociateTopicWithKeyword(T1, kw);
    XqvTopicsKeywords->AssociateTopicWithKeyword(Grand, kw);
    const QString sub = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(sub, QStringLiteral("Stripes"));
    ASSERT_TRUE(XqvKeywords->MoveKeyword(sub, kw, xkamAddChild));
    XqvTopicsKeywords->AssociateTopicWithKeyword(Child, sub);
  }
  // Runs a generator of class G on aTemplate into anOutput (absolute).
  template <class G>
  bool RunHelp(const QString& aTemplate, const QString& anOutput, const QString& aKind) {
    XqvBuilds->SetBuildKind(Build, aKind);
    auto g = Generator<G>();
    g->SetFileName(anOutput);
    g->SetTemplatePath(aTemplate);
    return g->Compile();
  }
  QString Child, Grand, Hidden;
};

}  // namespace helpformats
