// A generator's assembly of a build along the whole road: topic contents
// stored in a real project (the server library and the topic content
// store), then appended one after another to one hidden editor through the
// editor API. Time and peak memory must grow linearly with the topics.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>

#include "RichTextFixtures.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.Services.Files.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

const TRVFOptions TopicOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles;

long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

struct Session {
  QTemporaryDir Dir;
  std::unique_ptr<TmodDataConnection> Module;
  QStringList Topics;
  explicit Session(int aCount) {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
    XqvRegisterFuncObjects();
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    Module = std::make_unique<TmodDataConnection>(
        QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
    XqvProjects->NewProject(Dir.filePath(QStringLiteral("bench.xqv")));
    std::vector<QByteArray> streams;
    for (int i = 0; i < 64; ++i) {
      TRVDocumentData t;
      rvtest::AddTopic(t, i);
      streams.push_back(RVSaveToBytes(t, TopicOptions));
    }
    for (int i = 0; i < aCount; ++i) {
      const QString id = XqvTopics->CreateTopic();
      QBuffer b;
      b.setData(streams[size_t(i % 64)]);
      b.open(QIODevice::ReadOnly);
      XqvTopics->SetTopicContent(id, &b);
      Topics << id;
    }
  }
  ~Session() {
    Module.reset();
    XqvUnregisterFuncObjectExtension(24);
    XqvUnregisterFuncObjectExtension(25);
  }
};

void BM_InsertTopicContent(benchmark::State& state) {
  Session s(int(state.range(0)));
  // range(1): equal numbered list styles of the topics merged (the
  // program's default) or each kept as its own.
  TRVStyle::MergeNumberedListStyles = state.range(1) != 0;
  const long before = PeakRssKb();
  int items = 0;
  for (auto _ : state) {
    QObject* editor = XqvEditor->CreateTemporaryEditor();
    for (const QString& id : s.Topics) XqvEditor->InsertTopicContent(editor, id);
    items = dynamic_cast<TCustomRichView*>(editor)->RVData().ItemCount();
    XqvEditor->DestroyTemporaryEditor(editor);
  }
  TRVStyle::MergeNumberedListStyles = true;
  if (items < state.range(0)) state.SkipWithError("topics missing");
  state.counters["items"] = items;
  state.counters["peak_rss_kb"] = double(PeakRssKb());
  state.counters["peak_rss_growth_kb"] = double(PeakRssKb() - before);
}
BENCHMARK(BM_InsertTopicContent)
    ->ArgNames({"topics", "merge"})
    ->ArgsProduct({{625, 1250, 2500, 5000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
