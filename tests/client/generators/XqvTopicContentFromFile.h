#pragma once
// Generator tests give a topic its content from a file the editor reads
// (Markdown, HTML, ...), as an author would insert it.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include "u_Cli_Func_Editor.h"

namespace xqvtest {

inline void SetTopicContentFromFile(const QString& aTopic, const QString& aPath) {
  QObject* e = XqvEditor->CreateTemporaryEditor();
  ASSERT_TRUE(XqvEditor->InsertFile(e, aPath));
  XqvEditor->SetAsTopicContent(e, aTopic);
  XqvEditor->DestroyTemporaryEditor(e);
}

}  // namespace xqvtest
