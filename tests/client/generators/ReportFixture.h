#pragma once
// The report generators' tests (Word, PDF) over the script fixture's
// project: the editor and its items registered, the program's default
// templates of the kind copied into the system root, the build of that kind,
// and the project's title and author that the cover page shows.
#include "script/ScriptFixture.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "Xqv.Cli.Services.Components.RichView.h"

namespace reportgen {

class ReportFixture : public scriptgen::ScriptFixture {
 protected:
  // aRegister enters the generator class once per test program.
  template <class F>
  void SetUpReport(const QString& aKind, F&& aRegister) {
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    static const bool registered = (aRegister(), true);
    (void)registered;
    ScriptFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({aKind}));
    XqvBuilds->SetBuildKind(Build, aKind);
    XqvProjects->SetProjectTitle(QStringLiteral("Sample Guide"));
    XqvProjects->SetProjectAuthor(QStringLiteral("Ada Writer"));
  }
};

}  // namespace reportgen
