// Reading a generated corpus of 5,000 topics (about 1.4 KB of Markdown each:
// headings, paragraphs, a list, a link, a table) as Markdown and as the same
// content in HTML; and the DOCX and RTF that pandoc (and LibreOffice, when
// installed) make of the first 1,000 to 5,000 topics as one document, for
// the growth with the document's size: throughput in MB/s and the process's
// peak memory.
#include "RVZipEntryReader.h"
#include "Xqv.RichText.Readers.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/resource.h>

#include <vector>

namespace {

// Generates topics in Markdown and HTML and times how fast they turn into document items. The
// corpus is built on first use and then shared: two benchmarks read it topic by topic, the others
// read one file that an outside converter made from its first topics. Both paths time the same two
// steps, ReadFragment into a list and InsertItems from that list into a fresh document. Conversion
// happens before the timing loop and its result stays on disk for later runs.
constexpr int kTopics = 5000;

struct TCorpus {
  std::vector<QByteArray> Markdown, Html;
  qint64 MarkdownBytes = 0, HtmlBytes = 0;
};

const TCorpus& Corpus() {
  static TCorpus c = [] {
    TCorpus c;
    // The fixed seed gives the same topics in every run, which keeps timings comparable and lets
    // converted files on disk still match the corpus.
    QRandomGenerator rng(42);
    static const char* words[] = {"project", "topic", "editor", "build", "output", "library", "template",
                                  "window", "setting", "file", "help", "page", "link", "table", "image"};
    auto sentence = [&](int n) {
      QByteArray s;
      for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += words[rng.bounded(15)];
      }
      // Needs at least one word, so n must be 1 or more.
      s[0] = char(toupper(s[0]));
      return s + '.';
    };
    for (int t = 0; t < kTopics; ++t) {
      QByteArray md, html;
      const QByteArray title = "Topic " + QByteArray::number(t) + " " + sentence(3);
      md += "# " + title + "\n\n";
      html += "<h1>" + title + "</h1>\n";
      for (int p = 0; p < 4; ++p) {
        // Sentences are drawn into locals before either format is written. Calling sentence()
        // inside each append would advance the generator and give the two formats different words.
        QByteArray a = sentence(14), b = sentence(10);
        const QByteArray c8 = sentence(12);
        md += a + " *" + b + "* " + c8 + "\n\n";
        html += "<p>" + a + " <em>" + b + "</em> " + c8 + "</p>\n";
      }
      md += "## Steps\n\n";
      html += "<h2>Steps</h2>\n<ul>\n";
      for (int i = 0; i < 4; ++i) {
        const QByteArray s = sentence(6);
        md += "- " + s + "\n";
        html += "<li>" + s + "</li>\n";
      }
      html += "</ul>\n";
      const QByteArray link = "topic-" + QByteArray::number(rng.bounded(kTopics)) + ".html";
      // The leading newline makes a blank line that ends the list; without it the sentence would
      // continue the last list item.
      md += "\nSee [the related topic](" + link + ") for **more**.\n\n| Name | Value |\n|---|---|\n";
      html += "<p>See <a href=\"" + link + "\">the related topic</a> for <strong>more</strong>.</p>\n"
              "<table><tr><th>Name</th><th>Value</th></tr>\n";
      for (int r = 0; r < 3; ++r) {
        const QByteArray k = words[rng.bounded(15)], v = sentence(3);
        md += "| " + k + " | " + v + " |\n";
        html += "<tr><td>" + k + "</td><td>" + v + "</td></tr>\n";
      }
      html += "</table>\n";
      c.MarkdownBytes += md.size();
      c.HtmlBytes += html.size();
      c.Markdown.push_back(md);
      c.Html.push_back(html);
    }
    return c;
  }();
  return c;
}

void Read(benchmark::State& state, TRVReaderFormat aFormat) {
  const TCorpus& c = Corpus();
  const auto& inputs = aFormat == TRVReaderFormat::rvrfMarkdown ? c.Markdown : c.Html;
  qint64 items = 0;
  for (auto _ : state) {
    // One reader serves all topics of an iteration, so its construction is spread over the whole
    // corpus.
    TRVReader reader(aFormat);
    for (const QByteArray& in : inputs) {
      TRVDocumentData doc;
      TRVItemList list;
      reader.ReadFragment(doc, in, 0, 0, list);
      // Counted before the move below hands the list's contents over.
      items += qint64(list.size());
      doc.InsertItems(0, std::move(list));
      benchmark::DoNotOptimize(doc.ItemCount());
    }
  }
  // Each format is measured against its own bytes, so the HTML rate includes its longer markup.
  // Compare the time per iteration to compare the same content.
  state.SetBytesProcessed(state.iterations() *
                          (aFormat == TRVReaderFormat::rvrfMarkdown ? c.MarkdownBytes : c.HtmlBytes));
  state.counters["topics"] = double(inputs.size());
  state.counters["avg_topic_bytes"] =
      double(aFormat == TRVReaderFormat::rvrfMarkdown ? c.MarkdownBytes : c.HtmlBytes) / double(inputs.size());
  state.counters["items_per_topic"] = double(items) / double(state.iterations() * qint64(inputs.size()));
  rusage ru{};
  // On Linux ru_maxrss is in kilobytes and is the peak of the whole process, so it includes
  // whatever ran earlier.
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

void BM_ReadMarkdownCorpus(benchmark::State& state) { Read(state, TRVReaderFormat::rvrfMarkdown); }
void BM_ReadHtmlCorpus(benchmark::State& state) { Read(state, TRVReaderFormat::rvrfHTML); }

// The first aTopics topics as one document converted by a tool, made once
// and kept in the temporary folder (a conversion takes a while). Empty when
// the tool is missing or fails.
QString Converted(int aTopics, const QString& aTool, const QString& aFormat) {
  const QString dir = QDir::temp().filePath(QStringLiteral("xqv-bench-readers"));
  QDir().mkpath(dir);
  const QString md = QStringLiteral("%1/corpus-%2.md").arg(dir).arg(aTopics);
  const QString out = QStringLiteral("%1/corpus-%2-%3.%4").arg(dir).arg(aTopics).arg(aTool, aFormat);
  // An empty file counts as not made. The name holds only topic count, tool and format, as in
  // corpus-1000-pandoc.docx, so after a change to the corpus the folder has to be cleared.
  if (QFileInfo(out).size() > 0) return out;
  if (QStandardPaths::findExecutable(aTool).isEmpty()) return {};
  if (!QFileInfo::exists(md)) {
    QFile f(md);
    if (!f.open(QIODevice::WriteOnly)) return {};
    const TCorpus& c = Corpus();
    // aTopics must not exceed kTopics, the number of entries in the corpus.
    for (int t = 0; t < aTopics; ++t) {
      f.write(c.Markdown[size_t(t)]);
      f.write("\n");
    }
  }
  QProcess p;
  if (aTool == QLatin1String("pandoc")) {
    QStringList args = {QStringLiteral("-f"), QStringLiteral("commonmark+pipe_tables"), QStringLiteral("-t"), aFormat,
                        QStringLiteral("-o"), out, md};
    // Without -s pandoc writes only an RTF fragment, with no document header.
    if (aFormat == QLatin1String("rtf")) args.prepend(QStringLiteral("-s"));
    p.start(aTool, args);
  } else {
    // LibreOffice converts pandoc's DOCX of the same topics.
    const QString docx = Converted(aTopics, QStringLiteral("pandoc"), QStringLiteral("docx"));
    if (docx.isEmpty()) return {};
    // A separate output folder is needed because LibreOffice keeps the input's base name:
    // converting DOCX to DOCX beside the source would target the source itself.
    const QString work = QStringLiteral("%1/lo-%2").arg(dir).arg(aTopics);
    QDir().mkpath(work);
    // A profile of its own keeps the conversion apart from the user's LibreOffice settings and any
    // running instance.
    p.start(aTool, {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile"),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), aFormat, QStringLiteral("--outdir"),
                    work, docx});
    p.waitForFinished(30 * 60 * 1000);
    // Moves, for example, lo-1000/corpus-1000-pandoc.rtf to corpus-1000-soffice.rtf, the name
    // looked up at the top.
    QFile::rename(QStringLiteral("%1/%2.%3").arg(work, QFileInfo(docx).completeBaseName(), aFormat), out);
    return QFileInfo(out).size() > 0 ? out : QString();
  }
  p.waitForFinished(30 * 60 * 1000);
  return p.exitCode() == 0 && QFileInfo(out).size() > 0 ? out : QString();
}

void ReadOffice(benchmark::State& state, TRVReaderFormat aFormat, const char* aTool) {
  const int topics = int(state.range(0));
  const QString file = Converted(topics, QLatin1String(aTool),
                                 aFormat == TRVReaderFormat::rvrfRTF ? QStringLiteral("rtf") : QStringLiteral("docx"));
  if (file.isEmpty()) {
    state.SkipWithError("the converter is missing or failed");
    return;
  }
  QFile f(file);
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  TRVReaderSettings s;
  s.RTFIgnoreNotes = false;
  // Raises the input limit to 1 GiB.
  s.MaxInputBytes = qint64(1) << 30;   // one document of thousands of topics
  s.OnOpenPackage = &TRVZipEntryReader::Open;
  qint64 items = 0;
  for (auto _ : state) {
    TRVDocumentData doc;
    TRVReader reader(aFormat, s);
    TRVItemList list;
    if (!reader.ReadFragment(doc, bytes, 0, 0, list)) {
      state.SkipWithError("the document was not read");
      return;
    }
    // Assigned rather than summed, since every iteration reads the same bytes; taken before the
    // list is moved away.
    items = qint64(list.size());
    doc.InsertItems(0, std::move(list));
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  // The topic count is the N of the linear fit requested at registration.
  state.SetComplexityN(topics);
  state.counters["file_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
  state.counters["items"] = double(items);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ReadMarkdownCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHtmlCorpus)->Unit(benchmark::kMillisecond);
// Runs at 1000, 2000, 3000, 4000 and 5000 topics, five points for the fit.
BENCHMARK_CAPTURE(ReadOffice, pandoc_docx, TRVReaderFormat::rvrfDocX, "pandoc")
    ->DenseRange(1000, 5000, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOffice, pandoc_rtf, TRVReaderFormat::rvrfRTF, "pandoc")
    ->DenseRange(1000, 5000, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
// Measures the DOCX that LibreOffice writes after loading pandoc's, so this case needs both tools.
BENCHMARK_CAPTURE(ReadOffice, libreoffice_docx, TRVReaderFormat::rvrfDocX, "soffice")
    ->DenseRange(1000, 5000, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOffice, libreoffice_rtf, TRVReaderFormat::rvrfRTF, "soffice")
    ->DenseRange(1000, 5000, 1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
