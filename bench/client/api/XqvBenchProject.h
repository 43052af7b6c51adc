#pragma once
// A new project through the real server library for the client-API
// benchmarks (the services the function objects resolve registered first),
// and a tree of topics appended straight into its topics table.
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

struct TXqvBenchProject {
  QTemporaryDir Dir;
  std::unique_ptr<TmodDataConnection> Module;

  explicit TXqvBenchProject(const QString& aFileName) {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
    XqvRegisterFuncObjects();
    Module = std::make_unique<TmodDataConnection>(
        QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
    XqvProjects->NewProject(Dir.filePath(aFileName));
  }
};

// Appends aTopics topics: topic i hangs below topic (i - 10) / 10, the first
// ten below the project topic; ids "T" and 31 digits, orders i, captions
// "Topic i", help ids "Topici". aMore sets other columns of row i before it
// is posted. Answers the ids in row order.
inline QStringList XqvBenchAppendTopicTree(int aTopics,
                                           const std::function<void(TXqvMemDataTable&, int)>& aMore = {}) {
  QStringList ids;
  TXqvMemDataTable& t = *XqvTopics->DataTable();
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  for (int i = 0; i < aTopics; ++i) {
    const QString id = QStringLiteral("T%1").arg(i, 31, 10, QLatin1Char('0'));
    t.Append();
    t.SetValue(QStringLiteral("idtopics"), id);
    t.SetValue(QStringLiteral("idparent"), i < 10 ? project : ids[(i - 10) / 10]);
    t.SetValue(QStringLiteral("order"), i);
    t.SetValue(QStringLiteral("caption"), QStringLiteral("Topic %1").arg(i));
    t.SetValue(QStringLiteral("helpid"), QStringLiteral("Topic%1").arg(i));
    if (aMore) aMore(t, i);
    t.Post();
    ids << id;
  }
  return ids;
}
