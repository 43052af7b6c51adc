#pragma once
// The client as the program starts it, for benchmarks that make their
// projects in a child process: the container, the function objects and the
// editor's, the in-process server library, and a new project.
#include <QDir>
#include <QString>

#include <memory>

#include "Xqv.Cli.Init.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

// Needs the application object. The data connection is kept by the caller
// for as long as the project is used; null when no project could be made.
inline std::unique_ptr<TmodDataConnection> XqvBenchStartClient(const QString& aProject) {
  TXqvCliInit::BuildDiContainer();
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  auto data = std::make_unique<TmodDataConnection>(
      QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  TXqvCliInit::RunAfterCreateProcedures();
  if (XqvProjects->NewProject(aProject).isEmpty()) return nullptr;
  return data;
}
