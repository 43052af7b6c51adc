#pragma once
// The corpus of the generator benches: from a fixed seed, N topics of about
// 1.4 KB of Markdown each (two headings, paragraphs, a list, a link to the
// next topic, a table, bold and italic) read into a project through the
// Markdown reader, with the builds asked for; and the measurement of a whole
// process (wall time, CPU time, peak resident size from wait4).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "Xqv.Cli.Init.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace xqvbench {

inline QString Words(std::mt19937& aRandom, int aCount) {
  static const char* const kWords[] = {"alpha",   "river",  "stone",  "cloud",  "garden", "window", "signal", "paper",
                                       "orbit",   "lantern", "meadow", "copper", "harbor", "violet", "engine", "forest",
                                       "marble",  "pocket", "summit", "thread", "valley", "winter", "canvas", "needle"};
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  QString r;
  for (int i = 0; i < aCount; ++i) {
    if (i) r += u' ';
    r += QLatin1String(kWords[pick(aRandom)]);
  }
  return r;
}

inline QString HelpId(int i) { return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')); }

// The Markdown body of topic i (about 1.4 KB); aNextLink: the link to the
// next topic's help id.
inline QByteArray TopicMarkdown(std::mt19937& aRandom, const QString& aNextLink) {
  QString md;
  md += QStringLiteral("## ") + Words(aRandom, 3) + QStringLiteral("\n\n");
  md += Words(aRandom, 40) + QStringLiteral(" **") + Words(aRandom, 2) + QStringLiteral("** and *") +
        Words(aRandom, 2) + QStringLiteral("* ") + Words(aRandom, 30) + QStringLiteral(".\n\n");
  for (int k = 0; k < 4; ++k) md += QStringLiteral("- ") + Words(aRandom, 5) + u'\n';
  md += QStringLiteral("\nSee [the next topic](") + aNextLink + QStringLiteral(").\n\n");
  md += QStringLiteral("## ") + Words(aRandom, 2) + QStringLiteral("\n\n") + Words(aRandom, 45) +
        QStringLiteral(".\n\n");
  md += QStringLiteral("| Name | Value | Note |\n|---|---|---|\n");
  for (int k = 0; k < 3; ++k)
    md += QStringLiteral("| %1 | %2 | %3 |\n").arg(Words(aRandom, 1)).arg(k * 7).arg(Words(aRandom, 2));
  md += u'\n' + Words(aRandom, 25) + QStringLiteral(".\n");
  return md.toUtf8();
}

struct TUsage {
  double Wall = 0, Cpu = 0, PeakMiB = 0;
  int Status = -1;
};

// Runs aChild in a forked process and measures it.
template <class F>
TUsage Measure(F&& aChild) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(aChild());
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  TUsage u;
  u.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.Cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.PeakMiB = ru.ru_maxrss / 1024.0;
  u.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return u;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TBuild {
  QString Name, Kind, Output;  // output relative to the project's folder
};

// Makes the project in the calling (forked) process: container, function
// objects, data connection, aTopics topics read through the Markdown
// reader, the builds. Answers the exit status (0: made).
inline int MakeProject(const QString& aProject, int aTopics, const std::vector<TBuild>& aBuilds,
                       const QString& aLinkSuffix) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "bench_client_generators";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  TXqvCliInit::BuildDiContainer();
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  auto data = std::make_unique<TmodDataConnection>(
      QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  TXqvCliInit::RunAfterCreateProcedures();
  if (XqvProjects->NewProject(aProject).isEmpty()) return 3;
  std::mt19937 random(20261227);
  XqvTopics_Fast->RefreshCache();
  QString first;
  const QString md = QDir(QFileInfo(aProject).absolutePath()).filePath(QStringLiteral("topic.md"));
  for (int i = 0; i < aTopics; ++i) {
    const QString id = XqvTopics_Fast->CreateTopic_Fast(QStringLiteral("Topic %1").arg(i), 0, QString(), QString(), -1);
    XqvTopics->SetTopicHelpId(id, HelpId(i));
    if (first.isEmpty()) first = id;
    QFile f(md);
    if (!f.open(QIODevice::WriteOnly)) return 4;
    f.write(TopicMarkdown(random, HelpId((i + 1) % aTopics) + aLinkSuffix));
    f.close();
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertFile(e, md);
    XqvEditor->SetAsTopicContent(e, id);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  XqvProjects->SetProjectDefaultTopic(first);
  for (const TBuild& b : aBuilds) {
    const QString build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(build, b.Name);
    XqvBuilds->SetBuildKind(build, b.Kind);
    XqvBuilds->SetBuildOutput(build, QFileInfo(aProject).absoluteDir().filePath(b.Output));
  }
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  return 0;
}

}  // namespace xqvbench
