#pragma once
// The generator benches' corpus and measuring: from a fixed seed, topic i
// gets about 1.4 KB of Markdown (two headings, paragraphs, a list, a link to
// the next topic, a table, bold and italic); a project of N such topics is
// made in a child process through the Markdown reader with one build; a
// child process is measured by wait4 (wall time, CPU time, peak resident
// size).
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../XqvBenchClient.h"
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
  static const char* const kWords[] = {"alpha",  "river",  "stone",  "cloud",  "garden",  "window", "signal", "paper",
                                       "orbit",  "lantern", "meadow", "copper", "harbor", "violet", "engine", "forest",
                                       "marble", "pocket", "summit", "thread", "valley",  "winter", "canvas", "needle"};
  std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
  QString r;
  for (int i = 0; i < aCount; ++i) {
    if (i) r += u' ';
    r += QLatin1String(kWords[pick(aRandom)]);
  }
  return r;
}

inline QString HelpId(int i) { return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')); }

// The Markdown body of topic i; its link names the next topic's page with
// aLinkSuffix after the help id (".html", ".xhtml").
inline QByteArray TopicMarkdown(std::mt19937& aRandom, int i, int aCount, const QString& aLinkSuffix) {
  const QString link = HelpId((i + 1) % aCount) + aLinkSuffix;
  QString md;
  md += QStringLiteral("## ") + Words(aRandom, 3) + QStringLiteral("\n\n");
  md += Words(aRandom, 40) + QStringLiteral(" **") + Words(aRandom, 2) + QStringLiteral("** and *") +
        Words(aRandom, 2) + QStringLiteral("* ") + Words(aRandom, 30) + QStringLiteral(".\n\n");
  for (int k = 0; k < 4; ++k) md += QStringLiteral("- ") + Words(aRandom, 5) + u'\n';
  md += QStringLiteral("\nSee [the next topic](") + link + QStringLiteral(").\n\n");
  md += QStringLiteral("## ") + Words(aRandom, 2) + QStringLiteral("\n\n") + Words(aRandom, 45) +
        QStringLiteral(".\n\n");
  md += QStringLiteral("| Name | Value | Note |\n|---|---|---|\n");
  for (int k = 0; k < 3; ++k)
    md += QStringLiteral("| %1 | %2 | %3 |\n").arg(Words(aRandom, 1)).arg(k * 7 + i % 13).arg(Words(aRandom, 2));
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

// A build of the project: name, kind, output beside the project.
struct TBuild {
  QString Name, Kind, Output;
};

// Run in a child process: container, function objects, data connection,
// aTopics topics read through the Markdown reader, and the builds.
inline int MakeProject(const QString& aProject, int aTopics, const QString& aLinkSuffix,
                       const std::vector<TBuild>& aBuilds) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "bench_client_generators";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const auto data = XqvBenchStartClient(aProject);
  if (!data) return 3;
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
    f.write(TopicMarkdown(random, i, aTopics, aLinkSuffix));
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

// The same with one build.
inline int MakeProject(const QString& aProject, int aTopics, const QString& aLinkSuffix, const QString& aBuildName,
                       const QString& aKind, const QString& anOutput) {
  return MakeProject(aProject, aTopics, aLinkSuffix, {TBuild{aBuildName, aKind, anOutput}});
}

// The console build of one build, as a user runs it (in a child process);
// XQV_BENCH_LOG=1 keeps its log lines.
inline int RunXqv10(const QByteArray& aProject, const QByteArray& anOnly) {
  const QByteArray exe = QByteArrayLiteral(XQV_BIN_DIR "/xqv10");
  if (!qEnvironmentVariableIsSet("XQV_BENCH_LOG")) {
    const int nul = open("/dev/null", O_WRONLY);
    if (nul >= 0) {
      dup2(nul, 1);
      close(nul);
    }
  }
  const QByteArray only = "-only=" + anOnly;
  execl(exe.constData(), "xqv10", aProject.constData(), "-silent", "build", only.constData(), static_cast<char*>(nullptr));
  return 8;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall and CPU times of several runs and their highest peak, reported as
// "<name>_wall_s", "<name>_cpu_s" (medians) and "<name>_peak_MiB".
struct TSeries {
  std::vector<double> Wall, Cpu;
  double PeakMiB = 0;
  void Add(const TUsage& aUsage) {
    Wall.push_back(aUsage.Wall);
    Cpu.push_back(aUsage.Cpu);
    PeakMiB = std::max(PeakMiB, aUsage.PeakMiB);
  }
  void Report(benchmark::State& aState, const std::string& aName) const {
    if (Wall.empty()) return;
    aState.counters[aName + "_wall_s"] = Median(Wall);
    aState.counters[aName + "_cpu_s"] = Median(Cpu);
    aState.counters[aName + "_peak_MiB"] = PeakMiB;
  }
};

// The corpus as one Markdown document for pandoc: each topic a heading whose
// identifier is its help id, so the links between topics resolve; aHead
// (front matter) first.
inline bool WriteBookMarkdown(const QString& aPath, int aTopics, const QByteArray& aHead = {}) {
  QFile f(aPath);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(aHead);
  std::mt19937 random(20261227);
  for (int i = 0; i < aTopics; ++i) {
    f.write(QStringLiteral("# Topic %1 {#%2}\n\n").arg(i).arg(HelpId(i)).toUtf8());
    QByteArray md = TopicMarkdown(random, i, aTopics, QString());
    md.replace("](t", "](#t");
    f.write(md + '\n');
  }
  return true;
}

inline bool HavePandoc() { return std::system("command -v pandoc > /dev/null 2>&1") == 0; }

}  // namespace xqvbench
