#pragma once
// The program's editor API and helper over a project in the real server
// library, with one temporary edit control; Blob() writes a library item's
// stored content to a file (through sqlite3, on the closed project).
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "LibraryItemsFixture.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.ProcessExecution.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"

namespace apitest {

class TLibraryEditorFixture : public libtest::ProjectFixture {
 protected:
  void SetUp() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
    if (!c.IsRegistered<IXqvServiceProcessExecution>()) RegisterServiceProcessExecution(c);
    // The program's editor API and helper, made with the function objects.
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    ProjectFixture::SetUp();
    editortest::RegisterItems();
    editor = XqvEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(XqvEditorHelper, nullptr);
    control = editor->CreateTemporaryEditor();
    edit = dynamic_cast<TCustomRichViewEdit*>(control);
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override {
    editor->DestroyTemporaryEditor(control);
    ProjectFixture::TearDown();
    EXPECT_EQ(XqvEditor, nullptr);
    XqvUnregisterFuncObjectExtension(24);
    XqvUnregisterFuncObjectExtension(25);
  }
  QString Blob(const QString& anId, const QString& aName) {
    const QString out = dir.file(aName);
    libtest::Sql(File, QStringLiteral("select writefile('%1', content) from libraryitemscontent "
                                      "where idlibraryitems = '%2'")
                           .arg(out, anId));
    return out;
  }
  TXqvEditor* editor = nullptr;
  QObject* control = nullptr;
  TCustomRichViewEdit* edit = nullptr;
};

}  // namespace apitest
