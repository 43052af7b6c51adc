// The library item replacement of an assembled build: N topics of three
// paragraphs, each with 20 references (variables and counters) and its
// closing topic separator, replaced in one hidden editor over a real
// project. Time must grow linearly with the topics.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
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
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Only ReplaceLibraryItems is timed. The benchmark library calls this function again for each
// topic count, so the application object and the services, which outlast a call, are made only
// when absent.
void BM_ReplaceLibraryItems(benchmark::State& state) {
  const int topics = int(state.range(0));
  // The picture import after the replacement lays the document out (fonts).
  static int argc = 1;
  // Static because QGuiApplication keeps using argc and argv as long as it lives, and it outlives
  // this call.
  static char name[] = "bench_client_editor";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
  }
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliServiceEvents>()) RegisterServiceEvents(c);
  if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
  if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
  if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  QTemporaryDir dir;
  auto module = std::make_unique<TmodDataConnection>(
      QDir(QStringLiteral(XQV_BIN_DIR)).filePath(QStringLiteral("libxqv10lsvr.so")));
  XqvProjects->NewProject(dir.filePath(QStringLiteral("bench.xqv")));
  const QString variable = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(variable, xlkVariable);
  {
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    StreamWriteLengthPrefixedString(b, QStringLiteral("1.2.3"));
    // Writing leaves the buffer at its end, where a read would find nothing.
    b.seek(0);
    XqvLibraryItems->SetItemContent(variable, &b);
  }
  const QString counter = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(counter, xlkCounter);
  QStringList ids;
  for (int i = 0; i < topics; ++i) ids << XqvTopics->CreateTopic();

  long items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new editor in each pass gives the replacement the full set of references again, whatever
    // the pass before did to its own; filling it stays outside the time.
    QObject* editor = XqvEditor->CreateTemporaryEditor();
    TRVDocumentData& d = dynamic_cast<TCustomRichView*>(editor)->RVData();
    d.Clear();
    for (const QString& topic : ids) {
      for (int p = 0; p < 3; ++p) {
        d.AddNL(QStringLiteral("Paragraph text of the topic "), 0, 0);
        // The second test ends the third paragraph early: 7 + 7 + 6 = 20 references. k == 3 occurs
        // once per paragraph, so 3 are counters and 17 are variables.
        for (int k = 0; k < 7 && p * 7 + k < 20; ++k) {
          std::unique_ptr<TXqvRVItemFromLib> ref;
          if (k == 3)
            ref = std::make_unique<TXqvRVItemLibCounter>(0, QString());
          else
            ref = std::make_unique<TXqvRVItemLibVariable>(0, QString());
          ref->SetLibItemId(k == 3 ? counter : variable);
          // -1 keeps the reference in the paragraph of the text before it; the separator's 0 below
          // starts a new paragraph.
          ref->ParaNo = -1;
          d.AddItem(QString(), std::move(ref));
        }
      }
      auto sep = std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, topic);
      sep->ParaNo = 0;
      d.AddItem(QString(), std::move(sep));
    }
    // Counted before the replacement: 3 texts, 20 references and 1 separator per topic, so 625
    // topics give 15,000 items.
    items = d.ItemCount();
    state.ResumeTiming();
    benchmark::DoNotOptimize(XqvEditor->ReplaceLibraryItems(editor));
    // Destroying the editor is not timed. The timer must run again at the end of the pass, because
    // the next one begins with PauseTiming, which expects a running timer.
    state.PauseTiming();
    XqvEditor->DestroyTemporaryEditor(editor);
    state.ResumeTiming();
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["items"] = double(items);
  state.counters["peak_rss_kb"] = double(ru.ru_maxrss);
  // Reset by hand so that the module goes before the extensions are unregistered and while the
  // temporary folder still exists.
  module.reset();
  XqvUnregisterFuncObjectExtension(24);
  XqvUnregisterFuncObjectExtension(25);
}
BENCHMARK(BM_ReplaceLibraryItems)->ArgName("topics")->Arg(625)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
