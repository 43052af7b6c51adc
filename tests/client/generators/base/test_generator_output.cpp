// What the generator base writes and prepares: the output file pool and its
// encodings (judged by xxd and iconv), HTMLEncode during a run, the merged
// template and the copied assets (diff -r), the build assets, the counters of
// an assembled document, the log helpers and the generated-topic cache.
#include "GeneratorFixture.h"

#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Parallel.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.Services.CancellationToken.h"

using namespace genbase;

namespace {

QString Hex(const QString& aPath, int aBytes) {
  const auto r = xqvtest::runProcess(QStringLiteral("xxd"), {QStringLiteral("-p"), QStringLiteral("-l"),
                                                            QString::number(aBytes), aPath});
  return QString::fromLatin1(r.out).trimmed();
}

// Appends an item of no paragraph style of its own; the item, still owned
// by the document.
TCustomRVItemInfo* AddUnstyled(std::unique_ptr<TCustomRVItemInfo> anItem, TCustomRVData& aData) {
  anItem->ParaNo = -1;
  TCustomRVItemInfo* raw = anItem.get();
  aData.AddItem(QString(), std::move(anItem));
  return raw;
}

}  // namespace

TEST_F(GeneratorFixture, PoolEncodingsAndSpellings) {
  struct Case {
    const char* Name;
    bool Bom, Force;
    int Charset;
    QString FirstBytes;  // by xxd
  };
  const QString text = QStringLiteral("Жук é");
  const Case cases[] = {
      {"utf-8", false, false, 0, QStringLiteral("d096d183d0")},
      {"utf-8 with mark", true, false, 0, QStringLiteral("efbbbfd096")},
      {"cp1251", false, true, 204, QStringLiteral("c6f3ea203f")},
      {"cp1251, no mark", true, true, 204, QStringLiteral("c6f3ea203f")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TXqvProjectSettings settings = XqvProjectsEx->GetProjectSettings();
    settings.Charset = c.Charset;
    XqvProjectsEx->SetProjectSettings(settings);
    auto g = Generator();
    const QString path = OutFile("enc.txt");
    g->Body = [&](TTestGenerator& s) {
      s.GetGeneratorInfo()->BOMOutput = c.Bom;
      s.GetGeneratorInfo()->ForceOutputEncoding = c.Force;
      s.WriteToFile(path, text);
      // Another spelling of the same path goes to the same file.
      s.WriteToFile(out.path() + QStringLiteral("/ENC.TXT"), QStringLiteral("!"));
    };
    ASSERT_TRUE(g->Compile(path, Template("default")));
    EXPECT_EQ(Hex(path, 5), c.FirstBytes);
    EXPECT_FALSE(QFileInfo::exists(out.path() + QStringLiteral("/ENC.TXT")));
    EXPECT_EQ(g->GetGeneratorInfo()->GetGeneratedFiles(), QStringList{path});
    if (c.Force) {
      const auto r = xqvtest::runProcess(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("cp1251"),
                                                                   QStringLiteral("-t"), QStringLiteral("utf-8"), path});
      // "é" is not in code page 1251.
      EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Жук ?!"));
    }
  }
}

// A file printed in pieces: each piece is encoded by itself (a surrogate
// pair split over two pieces stays two halves), the pieces keep their order
// when the encoding changes between them, and a piece whose characters the
// caller changes right after the write is written as it was.
TEST_F(GeneratorFixture, PiecesOfAFileKeepTheirOrderAndTheirOwnEncoding) {
  const QString path = OutFile("pieces.txt");
  char16_t raw[] = u"raw";
  const QString halves[] = {QString(QChar(0xD83D)), QString(QChar(0xDE00))};
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.WriteToFile(path, QStringLiteral("a"));
    s.WriteToFile(path, halves[0]);
    s.WriteToFile(path, halves[1]);
    s.GetGeneratorInfo()->ForceOutputEncoding = true;
    s.WriteToFile(path, QStringLiteral("\u00e9"));
    s.GetGeneratorInfo()->ForceOutputEncoding = false;
    s.WriteToFile(path, QString::fromRawData(reinterpret_cast<const QChar*>(raw), 3));
    raw[0] = u'X';
    s.WriteToFile(path, QStringLiteral("\u00e9"));
  };
  ASSERT_TRUE(g->Compile(path, Template("default")));
  EXPECT_EQ(xqvtest::readFile(path),
            QByteArray("a") + halves[0].toUtf8() + halves[1].toUtf8() + "\xE9" "raw" "\xC3\xA9");
}

// A text longer than the writer's buffer is encoded a stretch at a time,
// and a text of millions of characters in parts on other threads: its bytes
// are those of the whole text encoded at once, with a pair cut by a
// stretch's (or part's) end, a lone high half there and at the text's end,
// and the short pieces around it in their places.
TEST_F(GeneratorFixture, ALongTextIsWrittenAsOneEncodedWhole) {
  for (const qsizetype stretch : {qsizetype(256 * 1024), qsizetype(1024 * 1024)}) {
    SCOPED_TRACE(stretch);
    const QString path = OutFile("long.txt");
    QString text(2 * stretch + 1000, QChar(u'\u00e9'));
    text[stretch - 1] = QChar(0xD83D);  // a pair across the first stretch's end
    text[stretch] = QChar(0xDE00);
    text[2 * stretch] = QChar(0xD83D);  // a lone half where the (longer) second stretch ends
    text[2 * stretch + 1] = QLatin1Char('y');
    text[2 * stretch + 2] = QChar(0xDE00);  // a lone low half
    text.back() = QChar(0xD83D);
    auto g = Generator();
    g->Body = [&](TTestGenerator& s) {
      s.WriteToFile(path, QStringLiteral("<"));
      s.WriteToFile(path, text);
      s.WriteToFile(path, QStringLiteral(">"));
    };
    ASSERT_TRUE(g->Compile(path, Template("default")));
    EXPECT_TRUE(xqvtest::readFile(path) == "<" + text.toUtf8() + ">");
  }
}

// Other code appends to the generated files list, or replaces it, between
// writes: each file is still listed once, whatever its spelling.
TEST_F(GeneratorFixture, GeneratedFilesListedOnceAcrossOutsideChanges) {
  auto g = Generator();
  const QString picture = OutFile("pic.png");
  g->Body = [&](TTestGenerator& s) {
    QStringList& list = s.GetGeneratorInfo()->_GeneratedFiles();
    s.WriteToFile(OutFile("a.txt"), QStringLiteral("a"));
    list << picture;  // as a picture export lists its file
    s.WriteToFile(out.path() + QStringLiteral("/PIC.PNG"), QStringLiteral("p"));
    s.WriteToFile(OutFile("b.txt"), QStringLiteral("b"));
    list << OutFile("q.png");  // listed, never written before the list is replaced
    // Replaced by a list that no longer holds "q.png", then cleared and refilled.
    list = QStringList{OutFile("x.txt"), OutFile("y.txt"), OutFile("z.txt"), OutFile("v.txt")};
    s.WriteToFile(out.path() + QStringLiteral("/A.TXT"), QStringLiteral("!"));  // still in the pool
    list.clear();
    list << OutFile("x.txt") << OutFile("y.txt") << OutFile("w.txt") << OutFile("q.png").chopped(1);
    s.WriteToFile(OutFile("c.txt"), QStringLiteral("c"));
    s.WriteToFile(OutFile("Y.TXT"), QStringLiteral("y"));
    s.WriteToFile(OutFile("q.png"), QStringLiteral("q"));
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_EQ(g->GetGeneratorInfo()->GetGeneratedFiles(),
            (QStringList{OutFile("x.txt"), OutFile("y.txt"), OutFile("w.txt"), OutFile("q.png").chopped(1),
                         OutFile("c.txt"), OutFile("q.png")}));
}

// A build writes more files than the process may hold open, and a file
// written again after others is continued, not started anew.
TEST_F(GeneratorFixture, PoolWritesMoreFilesThanMayBeOpen) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  const auto open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
  struct rlimit low = old;
  low.rlim_cur = rlim_t(open + 40);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.GetGeneratorInfo()->BOMOutput = true;
    for (int i = 0; i < 200; ++i) s.WriteToFile(out.file(QStringLiteral("%1.txt").arg(i)), QStringLiteral("a"));
    s.WriteToFile(OutFile("0.txt"), QStringLiteral("b"));
    s.WriteToFile(OutFile("1.txt"), QStringLiteral("c"));
    s.WriteToFile(OutFile("0.txt"), QStringLiteral("d"));
  };
  const bool ok = g->Compile(OutFile(), Template("default"));
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(xqvtest::readFile(OutFile("0.txt")), QByteArray("\xEF\xBB\xBF" "abd"));
  EXPECT_EQ(xqvtest::readFile(OutFile("1.txt")), QByteArray("\xEF\xBB\xBF" "ac"));
  EXPECT_EQ(xqvtest::readFile(OutFile("199.txt")), QByteArray("\xEF\xBB\xBF" "a"));
  EXPECT_EQ(g->GetGeneratorInfo()->GetGeneratedFiles().size(), 200);
}

// Bytes that cannot be written (here: past the process's file size limit)
// fail the run and name their file, however far behind the printing the
// file is written; the files around it are written whole.
TEST_F(GeneratorFixture, FilesThatCannotBeWrittenWholeFailTheRun) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  low.rlim_cur = 1024 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.WriteToFile(OutFile("before.txt"), QStringLiteral("b"));
    for (int i = 0; i < 3; ++i) s.WriteToFile(OutFile("big.txt"), QString(700 * 1024, QLatin1Char('x')));
    s.WriteToFile(OutFile("after.txt"), QStringLiteral("a"));
  };
  const bool ok = g->Compile(OutFile(), Template("default"));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Logged(QStringLiteral("Couldn't write to file: \"%1\"").arg(OutFile("big.txt"))))
      << Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(xqvtest::readFile(OutFile("before.txt")), QByteArray("b"));
  EXPECT_EQ(xqvtest::readFile(OutFile("after.txt")), QByteArray("a"));
}

// The pages of the last build are replaced: a longer old page keeps none of
// its tail, a read-only one is made anew, and a link (hard or symbolic) is
// replaced itself, so the file it shares or points at keeps its content.
TEST_F(GeneratorFixture, OldPagesAreReplacedNeverWrittenThrough) {
  const auto put = [](const QString& aPath, const QByteArray& aBytes) {
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
  };
  const QString outside = out.file(QStringLiteral("outside.txt"));
  put(outside, "keep me");
  put(OutFile("long.txt"), QByteArray(5000, 'x'));
  put(OutFile("ro.txt"), "old");
  QFile::setPermissions(OutFile("ro.txt"), QFileDevice::ReadOwner);
  ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(OutFile("hard.txt")).constData()), 0);
  ASSERT_TRUE(QFile::link(outside, OutFile("sym.txt")));
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    for (const char* name : {"long.txt", "ro.txt", "hard.txt", "sym.txt"}) {
      s.WriteToFile(OutFile(name), QStringLiteral("new "));
      s.WriteToFile(OutFile("other.txt"), QStringLiteral("-"));  // the first file is closed between writes
      s.WriteToFile(OutFile(name), QString::fromLatin1(name));
    }
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  for (const char* name : {"long.txt", "ro.txt", "hard.txt", "sym.txt"})
    EXPECT_EQ(xqvtest::readFile(OutFile(name)), QByteArray("new ") + name) << name;
  EXPECT_FALSE(QFileInfo(OutFile("sym.txt")).isSymLink());
  EXPECT_EQ(xqvtest::readFile(outside), QByteArray("keep me"));
  EXPECT_EQ(xqvtest::readFile(OutFile("other.txt")), QByteArray("----"));
}

// More than the writer may hold waiting (16 MiB) is printed while it is held
// up (here by a named pipe among the pages whose reader comes late): the
// printing side waits for room, and every byte arrives.
TEST_F(GeneratorFixture, OutputBeyondWhatMayWaitIsWrittenWhole) {
  const QString pipe = OutFile("pipe.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QByteArray fromPipe;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile f(pipe);
    if (f.open(QIODevice::ReadOnly)) fromPipe = f.readAll();
  });
  const QString piece(1024 * 1024 - 1, QLatin1Char('x'));
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.WriteToFile(pipe, QStringLiteral("p"));
    for (int i = 0; i < 24; ++i) s.WriteToFile(OutFile("big.txt"), piece + QLatin1Char('\n'));
  };
  const bool ok = g->Compile(OutFile(), Template("default"));
  reader.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(fromPipe, QByteArray("p"));
  EXPECT_EQ(QFileInfo(OutFile("big.txt")).size(), 24 * 1024 * 1024);
}

// A folder that a script removes while the build writes into it is made
// again for the next page printed there.
TEST_F(GeneratorFixture, FoldersRemovedDuringTheBuildAreMadeAgain) {
  const QString folder = out.file(QStringLiteral("sub"));
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.WriteToFile(folder + QStringLiteral("/a.txt"), QStringLiteral("a"));
    static_cast<TXqvGeneratorAbstract&>(s).FinishPendingOutput();  // the first page is on disk
    ASSERT_TRUE(QDir(folder).removeRecursively());
    s.WriteToFile(folder + QStringLiteral("/b.txt"), QStringLiteral("b"));
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/a.txt")));
  EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("/b.txt")), QByteArray("b"));
}

TEST_F(GeneratorFixture, CentralEuropeanHtmlEncodeOnlyDuringARun) {
  TXqvProjectSettings settings = XqvProjectsEx->GetProjectSettings();
  settings.Charset = 238;
  XqvProjectsEx->SetProjectSettings(settings);
  const auto utils = xqv::di::GlobalContainer().Resolve<IXqvCliServiceUtils>();
  const QString text = QStringLiteral("Łódź");
  const QString plain = utils->HTMLEncode(text);
  QString during, duringUtf8;
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    duringUtf8 = utils->HTMLEncode(text);
    s.GetGeneratorInfo()->ForceOutputEncoding = true;
    during = utils->HTMLEncode(text);
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_EQ(duringUtf8, plain);
  EXPECT_EQ(during, QStringLiteral("&pound;&oacute;dź"));
  EXPECT_EQ(utils->HTMLEncode(text), plain);  // the run is over
  EXPECT_FALSE(TXqvGeneratorBase::RunningEncoding());
}

TEST_F(GeneratorFixture, MergedTemplateAndCopiedAssets) {
  Write(Template("default") + "/page.pas.txt", "parent page");
  Write(Template("default") + "/assets/css/site.css", "parent css");
  Write(Template("default") + "/assets/.svn/entries", "svn");
  Write(Template("child") + "/index.pas.txt", "child index");
  Write(Template("child") + "/assets/logo.txt", "logo");
  auto g = Generator();
  ASSERT_TRUE(g->Compile(OutFile("site/doc.txt"), Template("child")));
  // The work folder holds the parent's files under the child's.
  const QString work = g->TemplatePath();
  EXPECT_NE(work, Template("child") + QLatin1Char('/'));
  xqvtest::TempDir expected;
  Write(expected.file(QStringLiteral("page.pas.txt")), "parent page");
  Write(expected.file(QStringLiteral("index.pas.txt")), "child index");
  Write(expected.file(QStringLiteral("assets/css/site.css")), "parent css");
  Write(expected.file(QStringLiteral("assets/logo.txt")), "logo");
  const auto d = xqvtest::runProcess(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-x"),
                                                              QStringLiteral("template.info"), expected.path(), work});
  EXPECT_EQ(d.exitCode, 0) << d.out.toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("Preparing final template with inherited data...")));
  // The assets beside the output (the output file itself excluded).
  xqvtest::TempDir assets;
  Write(assets.file(QStringLiteral("css/site.css")), "parent css");
  Write(assets.file(QStringLiteral("logo.txt")), "logo");
  const auto a = xqvtest::runProcess(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-x"),
                                                              QStringLiteral("doc.txt"), assets.path(),
                                                              out.path() + QStringLiteral("/site")});
  EXPECT_EQ(a.exitCode, 0) << a.out.toStdString();
  QStringList listed = g->GetGeneratorInfo()->GetAssetsList();
  listed.sort();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("css/site.css"), QStringLiteral("logo.txt")}));
  // The generated files: the assets with their full paths, then the output.
  QStringList files = g->GetGeneratorInfo()->GetGeneratedFiles();
  EXPECT_EQ(files.size(), 3);
  EXPECT_TRUE(files.contains(out.path() + QStringLiteral("/site/logo.txt")));
  EXPECT_EQ(files.last(), OutFile("site/doc.txt"));
  // Without an assets folder nothing is copied.
  Lines.clear();
  Write(Template("bare") + "/template.info", "[config]\nname=Bare\nextension=txt\n");
  XqvTemplates->UpdateTemplateList();
  auto plain = Generator();
  ASSERT_TRUE(plain->Compile(OutFile("plain/doc.txt"), Template("bare")));
  EXPECT_TRUE(Logged(QStringLiteral("2 No assets found for this template. Nothing will be copied.")));
  EXPECT_TRUE(plain->GetGeneratorInfo()->GetAssetsList().isEmpty());
}

TEST_F(GeneratorFixture, BuildAssets) {
  const auto asset = [&](int aSource, const QString& anOutput, const QString& aSourcePath) {
    const QString id = XqvBuildsAssets->CreateBuildAsset(Build);
    XqvBuildsAssets->SetBuildAssetSource(id, aSource);
    XqvBuildsAssets->SetBuildAssetOutputPath(id, anOutput);
    XqvBuildsAssets->SetBuildAssetSourcePath(id, aSourcePath);
    return id;
  };
  const QString stored = asset(1, QStringLiteral("extra\\notes.txt"), QString());
  QBuffer bytes;
  bytes.setData("stored bytes");
  bytes.open(QIODevice::ReadOnly);
  XqvBuildsAssets->SetBuildAssetContent(stored, &bytes);
  asset(1, QStringLiteral("empty.txt"), QString());
  Write(dir.file(QStringLiteral("beside.txt")), "beside the project");
  asset(2, QStringLiteral("copied.txt"), QStringLiteral("beside.txt"));
  asset(2, QStringLiteral("missing.txt"), QStringLiteral("nowhere.txt"));
  const QString attached = asset(2, QStringLiteral("attached.txt"), QStringLiteral("beside.txt"));
  XqvBuildsAssetsMeta->SetItemMetaBoolValue(attached, QStringLiteral("attachtodoc"), true);

  auto g = Generator();
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("extra/notes.txt"))), QByteArray("stored bytes"));
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("copied.txt"))), QByteArray("beside the project"));
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("empty.txt"))));
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("missing.txt"))));
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("attached.txt"))));
  EXPECT_TRUE(Logged(QStringLiteral("3 Empty or invalid content: asset file hasn't been created.")));
  EXPECT_TRUE(Logged(QStringLiteral("3 Source file doesn't exist: asset file hasn't been created.")));
  EXPECT_EQ(LastGenerated(), OutFile());

  // An asset that cannot be written fails the generation, which records
  // nothing.
  QDir().mkpath(out.file(QStringLiteral("blocked/copied.txt")));
  XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_code"),
                                          QStringLiteral("<none>"));
  auto f = Generator();
  f->Body = [](TTestGenerator& s) { s.WriteToFile(s.GetFileName(), QStringLiteral("x")); };
  ASSERT_FALSE(f->Compile(out.file(QStringLiteral("blocked/doc.txt")), Template("default")));
  EXPECT_TRUE(Logged(QStringLiteral("4 An error occurred while exporting build assets: ")));
  EXPECT_EQ(LastGenerated(), QStringLiteral("<none>"));
}

TEST_F(GeneratorFixture, CountersAcrossTopics) {
  const auto counter = [](const QString& aCaption) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, 11);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    return id;
  };
  const QString figures = counter(QStringLiteral("Figure")), tables = counter(QStringLiteral("Table"));
  TCustomRichView view;
  TCustomRVData& d = view.RVData();
  const auto add = AddUnstyled;
  const auto lib = [&](const QString& aLib, const QString& aCaption, TCustomRVData& aData) {
    auto c = std::make_unique<TXqvRVItemLibCounter>(0, QString());
    c->SetLibItemId(aLib);
    c->SetCaption(aCaption);
    return static_cast<TXqvRVItemLibCounter*>(add(std::move(c), aData));
  };
  add(std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, T1), d);
  TXqvRVItemLibCounter* f1 = lib(figures, QStringLiteral("a"), d);
  TXqvRVItemLibCounter* t1 = lib(tables.toLower(), QStringLiteral("b"), d);
  add(std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, T2 + QStringLiteral("-CS")), d);
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  TRVTableItemInfo* tableRaw = table.get();
  add(std::move(table), d);
  TXqvRVItemLibCounter* f2 = lib(figures, QStringLiteral("c"), *tableRaw->Cell(0, 0));
  TXqvRVItemLibCounter* f3 = lib(figures, QStringLiteral("d"), d);
  f3->IdCustom = QStringLiteral("Fig-3 \u00E9");

  auto g = Generator();
  g->Body = [&](TTestGenerator& s) { s.DoUpdateCounters(&view); };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_EQ(f1->GeneratedCountValue, 1);
  EXPECT_EQ(f2->GeneratedCountValue, 2);
  EXPECT_EQ(f3->GeneratedCountValue, 3);
  EXPECT_EQ(t1->GeneratedCountValue, 1);
  const TXqvGeneratedCounterList& list = g->GeneratedCounterList();
  ASSERT_EQ(list.size(), 4);
  const TXqvGenerationCounterInfo& first = list.value(f1->GetId());
  EXPECT_EQ(first.Count, 1);
  EXPECT_EQ(first.Caption, QStringLiteral("a"));
  EXPECT_EQ(first.LibItemName, QStringLiteral("Figure"));
  EXPECT_EQ(first.TopicId, T1);
  EXPECT_EQ(first.TopicCaption, QStringLiteral("First"));
  EXPECT_EQ(list.value(f2->GetId()).TopicId, T2);
  EXPECT_EQ(list.value(f2->GetId()).TopicCaption, QStringLiteral("Second"));
  EXPECT_EQ(list.value(t1->GetId()).LibItemName, QStringLiteral("Table"));  // found without letter case
  // Each counter's bookmark name: its id made a bookmark.
  EXPECT_EQ(first.BookmarkName, f1->IdInternal());
  EXPECT_EQ(list.value(f3->GetId()).BookmarkName, QStringLiteral("Fig3e"));
}

// An assembled document tells the numbering which stretches hold built-in
// items only: passing over them gives what the whole walk gives, whatever
// stretches are named, up to the counter right after one and the separator
// right before one.
TEST_F(GeneratorFixture, CountersPassOverStretchesOfBuiltInItems) {
  const QString figures = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(figures, 11);
  TCustomRichView view;
  TCustomRVData& d = view.RVData();
  const auto add = AddUnstyled;
  const auto text = [&](TCustomRVData& aData) {
    auto t = std::make_unique<TRVTextItemInfo>(0);
    t->ItemText = QStringLiteral("text");
    add(std::move(t), aData);
  };
  const auto counter = [&](TCustomRVData& aData) {
    auto c = std::make_unique<TXqvRVItemLibCounter>(0, QString());
    c->SetLibItemId(figures);
    return static_cast<TXqvRVItemLibCounter*>(add(std::move(c), aData));
  };
  const auto table = [&] {
    auto t = std::make_unique<TRVTableItemInfo>(1, 2);
    TRVTableItemInfo* raw = t.get();
    add(std::move(t), d);
    return raw;
  };
  add(std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, T1), d);  // 0
  text(d);                                                             // 1
  text(*table()->Cell(0, 1));                                          // 2
  TXqvRVItemLibCounter* f1 = counter(d);                               // 3
  add(std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, T2 + QStringLiteral("-CS")), d);  // 4
  text(d);                                                                              // 5
  text(d);                                                                              // 6
  TXqvRVItemLibCounter* f2 = counter(*table()->Cell(0, 1));                             // 7
  text(d);                                                                              // 8
  TXqvRVItemLibCounter* f3 = counter(d);                                                // 9

  using TRanges = std::vector<std::pair<int, int>>;
  const std::vector<TRanges> cases{
      {}, {{1, 3}}, {{1, 3}, {5, 7}, {8, 9}}, {{0, 0}, {4, 4}, {5, 7}}, {{2, 3}, {8, 9}}};
  struct TSeen {
    int F1, F2, F3;
    QString T1, T2, T3;
    qsizetype Listed;
  };
  std::vector<TSeen> seen;
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    for (const TRanges& r : cases) {
      s.DoUpdateCounters(&view, false, &r);
      const TXqvGeneratedCounterList& list = s.GeneratedCounterList();
      seen.push_back({f1->GeneratedCountValue, f2->GeneratedCountValue, f3->GeneratedCountValue,
                      list.value(f1->GetId()).TopicId, list.value(f2->GetId()).TopicId,
                      list.value(f3->GetId()).TopicId, list.size()});
    }
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  ASSERT_EQ(seen.size(), cases.size());
  for (size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(seen[k].F1, 1);
    EXPECT_EQ(seen[k].F2, 2);
    EXPECT_EQ(seen[k].F3, 3);
    EXPECT_EQ(seen[k].T1, T1);
    EXPECT_EQ(seen[k].T2, T2);
    EXPECT_EQ(seen[k].T3, T2);
    EXPECT_EQ(seen[k].Listed, 3);
  }
}

TEST_F(GeneratorFixture, LogIndentCountersAndScriptMessages) {
  auto g = Generator();
  g->LogIndent(false);
  EXPECT_EQ(g->LogIndentLevel(), 0);
  g->Log(QStringLiteral("v"), TXqvGeneratorLogType::ltVolatile);
  g->Log(QStringLiteral("i"), TXqvGeneratorLogType::ltInfo);
  EXPECT_EQ(g->GetGeneratorInfo()->GetLogInfoCount(), 1);
  EXPECT_EQ(g->GetGeneratorInfo()->GetLogWarningCount() + g->GetGeneratorInfo()->GetLogErrorCount(), 0);
  Lines.clear();
  g->LogScriptMessages({{3, 2, QStringLiteral("careful"), QStringLiteral("unit"), llWarning},
                        {1, 9, QStringLiteral("wrong"), QStringLiteral("unit"), llError},
                        {5, 4, QStringLiteral("note"), QStringLiteral("unit"), llInfo}});
  EXPECT_EQ(Lines, (QStringList{QStringLiteral("3 [Warning] unit (2, 3): careful"),
                                QStringLiteral("4 [Error] unit (9, 1): wrong"), QStringLiteral("0 unit (4, 5): note")}));
  // LogException reaches only a running generation.
  Lines.clear();
  TXqvGeneratorBase::LogException(Exception(QStringLiteral("outside")));
  EXPECT_TRUE(Lines.isEmpty());
  g->Body = [](TTestGenerator&) { TXqvGeneratorBase::LogException(EInOutError(QStringLiteral("inside"))); };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_TRUE(Logged(QStringLiteral("4 An exception occurred: [ EInOutError: inside ]")));
}

TEST_F(GeneratorFixture, BuiltInScriptRuns) {
  auto g = Generator();
  QString printed;
  bool failed = false;
  g->Body = [&](TTestGenerator& s) {
    printed = s.RunBuiltInScript(QStringLiteral("<b><%= 6 * 7 %></b>"), QStringLiteral("Dynamic Content: \"Answer\""));
    try {
      s.RunBuiltInScript(QStringLiteral("<% undefinedThing; %>"), QStringLiteral("Broken"));
    } catch (const Exception& E) {
      failed = E.Message() == QStringLiteral("An error occurred during script excecution for \"Broken\"");
    }
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_EQ(printed, QStringLiteral("<b>42</b>"));
  EXPECT_TRUE(failed);
  EXPECT_TRUE(Logged(QStringLiteral("errors occurred while building script")));
}

TEST_F(GeneratorFixture, CacheNeighboursOfTopicsHiddenInTheContents) {
  const QString hidden = Topic(QStringLiteral("Hidden in the contents"));
  const QString last = Topic(QStringLiteral("Last"));
  XqvTopics->SetTopicVisibility(hidden, 1);
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  auto cache = xqv::di::GlobalContainer().Resolve<IXqvCliServiceGeneratorCache>();
  EXPECT_NE(cache, xqv::di::GlobalContainer().Resolve<IXqvCliServiceGeneratorCache>());  // one per resolve
  EXPECT_FALSE(cache->IsCacheReady());
  EXPECT_TRUE(cache->GetTopicListGenerated(false, true).empty());
  cache->BuildCache();
  ASSERT_TRUE(cache->IsCacheReady());
  const auto ids = [](const TXqvTopicsInfoArray& aList) {
    QStringList r;
    for (const auto& t : aList) r << t.Id;
    return r;
  };
  EXPECT_EQ(ids(cache->GetTopicListGenerated(false, true)), (QStringList{project, T1, T2, hidden, last}));
  EXPECT_EQ(ids(cache->GetTopicListGenerated(false, false)), (QStringList{T1, T2, hidden, last}));
  EXPECT_EQ(ids(cache->GetTopicListGenerated(true, true)), (QStringList{project, T1, T2, last}));
  EXPECT_EQ(ids(cache->GetTopicListGenerated(true, false)), (QStringList{T1, T2, last}));
  const struct {
    QString Topic;
    bool Exclude;
    QString Next, Previous;
  } rows[] = {
      {T2, false, hidden, T1},
      {T2, true, last, T1},
      {hidden, false, last, T2},
      {hidden, true, QString(), QString()},  // not in that list
      {last, false, QString(), hidden},
      {project, true, T1, QString()},
      {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), false, QString(), QString()},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Topic.toStdString() + (r.Exclude ? " excluded" : ""));
    EXPECT_EQ(cache->GetTopicNextGenerated(r.Topic, r.Exclude), r.Next);
    EXPECT_EQ(cache->GetTopicPreviousGenerated(r.Topic, r.Exclude), r.Previous);
  }
  TXqvTopicsInfo info;
  EXPECT_TRUE(cache->GetTopicInfo(hidden, info));
  EXPECT_EQ(info.Caption, QStringLiteral("Hidden in the contents"));
  EXPECT_FALSE(cache->GetTopicInfo(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), info));
  EXPECT_TRUE(info.Id.isEmpty());
  cache->Clear();
  EXPECT_FALSE(cache->IsCacheReady());
  EXPECT_TRUE(cache->GetTopicListGenerated(true, false).empty());

  // A running generator answers link targets from its own cache.
  auto g = Generator();
  QString title, bookmark;
  int page = 0;
  bool found = false, unknown = true;
  g->Body = [&](TTestGenerator& s) {
    found = s.GetTopicLinkTarget(T2, title, page, bookmark);
    QString t, b;
    int p = 0;
    unknown = s.GetTopicLinkTarget(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), t, p, b);
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  EXPECT_TRUE(found);
  EXPECT_FALSE(unknown);
  EXPECT_EQ(title, QStringLiteral("Second"));
  EXPECT_EQ(page, -1);
  EXPECT_EQ(bookmark, QStringLiteral("_topic_") + XqvTopics->GetTopicHelpId(T2));
}

// A topic whose id stands twice in the table, first below a topic hidden in
// the contents and then where the contents show it: its neighbours in the
// shown list are those of its shown place, and its record is the first one.
TEST_F(GeneratorFixture, CacheNeighboursOfAnIdThatStandsTwice) {
  const QString hidden = Topic(QStringLiteral("Hidden in the contents"));
  const QString twice = Topic(QStringLiteral("Twice"));
  const QString last = Topic(QStringLiteral("Last"));
  XqvTopics->SetTopicVisibility(hidden, 1);
  TXqvMemDataTable& t = *XqvTopics->DataTable();
  t.Append();
  t.SetValue(QStringLiteral("idtopics"), twice);
  t.SetValue(QStringLiteral("idparent"), hidden);
  t.SetValue(QStringLiteral("order"), 0);
  t.SetValue(QStringLiteral("caption"), QStringLiteral("Twice below the hidden one"));
  t.Post();
  auto cache = xqv::di::GlobalContainer().Resolve<IXqvCliServiceGeneratorCache>();
  cache->BuildCache();
  QStringList all, shown;
  for (const auto& i : cache->GetTopicListGenerated(false, false)) all << i.Id;
  for (const auto& i : cache->GetTopicListGenerated(true, false)) shown << i.Id;
  ASSERT_EQ(all, (QStringList{T1, T2, hidden, twice, twice, last}));
  ASSERT_EQ(shown, (QStringList{T1, T2, twice, last}));
  EXPECT_EQ(cache->GetTopicNextGenerated(twice, true), last);
  EXPECT_EQ(cache->GetTopicPreviousGenerated(twice, true), T2);
  EXPECT_EQ(cache->GetTopicNextGenerated(twice, false), twice);
  EXPECT_EQ(cache->GetTopicPreviousGenerated(twice, false), hidden);
  TXqvTopicsInfo info;
  ASSERT_TRUE(cache->GetTopicInfo(twice, info));
  EXPECT_EQ(info.ParentId, hidden);
}

// A cache of thousands of topics makes its id index on another thread while
// it walks the topics shown: it answers as one made on a single thread, with
// an id that stands twice, and when a help id hook answers the second walk
// anew (whose records are then kept apart from the whole list).
TEST_F(GeneratorFixture, CacheOfThousandsOfTopicsAnswersAsOneMadeOnOneThread) {
  const QString hidden = Topic(QStringLiteral("Hidden in the contents"));
  XqvTopics->SetTopicVisibility(hidden, 1);
  const auto idOf = [](int i) { return QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0')); };
  TXqvMemDataTable& t = *XqvTopics->DataTable();
  for (int i = 0; i < 5000; ++i) {
    t.Append();
    t.SetValue(QStringLiteral("idtopics"), idOf(i == 4321 ? 17 : i));
    t.SetValue(QStringLiteral("idparent"), i % 4 ? T1 : hidden);
    t.SetValue(QStringLiteral("order"), i);
    t.SetValue(QStringLiteral("caption"), QStringLiteral("Topic %1").arg(i));
    t.Post();
  }
  const auto answers = [&](int aThreads, bool answersAnew) {
    XqvSetParallelThreads(aThreads);
    auto g = Generator();
    int calls = 0;
    if (answersAnew) g->HelpIdHook = [&](const QString&, const QString& aStored) -> QString {
      return aStored + u'#' + QString::number(++calls);
    };
    QStringList r;
    g->Body = [&](TTestGenerator& s) {
      IXqvCliServiceGeneratorCache* cache = s.GetGeneratorCache();
      ASSERT_TRUE(cache);
      cache->BuildCache();
      for (int k = 0; k < 4; ++k)
        for (const TXqvTopicsInfo& i : cache->GetTopicListGenerated(k >= 2, k % 2 == 0)) r << i.Id + u'=' + i.HelpId;
      for (const int i : {1, 4, 17, 18, 4320, 4321, 4322, 4999})
        for (const bool exclude : {false, true})
          r << cache->GetTopicPreviousGenerated(idOf(i), exclude) + u'<' + cache->GetTopicNextGenerated(idOf(i), exclude);
      TXqvTopicsInfo info;
      r << (cache->GetTopicInfo(idOf(17), info) ? info.Caption : QStringLiteral("none"));
    };
    EXPECT_TRUE(g->Compile(OutFile(), Template("default")));
    XqvSetParallelThreads(0);
    return r;
  };
  for (const bool answersAnew : {false, true}) {
    SCOPED_TRACE(answersAnew ? "hook answering anew" : "stored help ids");
    const QStringList alone = answers(1, answersAnew);
    ASSERT_GT(alone.size(), 12000);
    EXPECT_EQ(alone.last(), QStringLiteral("Topic 17"));
    EXPECT_TRUE(alone == answers(4, answersAnew));
  }
}

// The cache keeps one record per topic and the other lists as places in the
// whole one: every list, neighbour and record must be what the walks
// answered, also under a topic hidden in the contents with a subtree, and
// when a help id hook answers the second walk differently from the first.
TEST_F(GeneratorFixture, CacheListsAreWhatTheWalksAnswered) {
  const QString hidden = Topic(QStringLiteral("Hidden in the contents"));
  const QString child = Topic(QStringLiteral("Child of the hidden one"));
  ASSERT_TRUE(XqvTopics->MoveTopic(child, hidden, xtamAddChild));
  const QString gone = Topic(QStringLiteral("Not generated"));
  const QString last = Topic(QStringLiteral("Last"));
  XqvTopics->SetTopicVisibility(hidden, 1);
  XqvTopics->SetTopicVisibility(gone, 2);
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  const auto ids = [](const TXqvTopicsInfoArray& aList) {
    QStringList r;
    for (const auto& t : aList) r << t.Id + u'=' + t.HelpId;
    return r;
  };
  for (const bool answersAnew : {false, true}) {
    SCOPED_TRACE(answersAnew ? "hook answering anew" : "stored help ids");
    auto g = Generator();
    int calls = 0;
    if (answersAnew) g->HelpIdHook = [&](const QString&, const QString& aStored) -> QString {
      return aStored + u'#' + QString::number(++calls);
    };
    QStringList lists[4], walks[4], neighbours;
    TXqvTopicsInfo info;
    g->Body = [&](TTestGenerator& s) {
      IXqvCliServiceGeneratorCache* cache = s.GetGeneratorCache();
      ASSERT_TRUE(cache && cache->IsCacheReady());
      // The walks themselves, the cache put aside; then the cache made again.
      cache->Clear();
      for (int k = 0; k < 4; ++k) walks[k] = ids(XqvTopicsEx->GetTopicListGenerated(k >= 2, k % 2 == 0));
      cache->BuildCache();
      for (int k = 0; k < 4; ++k) lists[k] = ids(cache->GetTopicListGenerated(k >= 2, k % 2 == 0));
      for (const QString& t : {project, T1, T2, hidden, child, gone, last})
        for (const bool exclude : {false, true})
          neighbours << cache->GetTopicPreviousGenerated(t, exclude) + u'<' + cache->GetTopicNextGenerated(t, exclude);
      cache->GetTopicInfo(child, info);
    };
    ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
    const auto idsOnly = [](QStringList aList) {
      for (QString& e : aList) e = e.section(u'=', 0, 0);
      return aList;
    };
    EXPECT_EQ(idsOnly(lists[0]), (QStringList{project, T1, T2, hidden, child, last}));
    EXPECT_EQ(idsOnly(lists[1]), (QStringList{T1, T2, hidden, child, last}));
    EXPECT_EQ(idsOnly(lists[2]), (QStringList{project, T1, T2, last}));
    EXPECT_EQ(idsOnly(lists[3]), (QStringList{T1, T2, last}));
    const QString none;
    EXPECT_EQ(neighbours, (QStringList{none + u'<' + T1, none + u'<' + T1, project + u'<' + T2, project + u'<' + T2,
                                       T1 + u'<' + hidden, T1 + u'<' + last, T2 + u'<' + child, QStringLiteral("<"), hidden + u'<' + last,
                                       QStringLiteral("<"), QStringLiteral("<"), QStringLiteral("<"), child + u'<' + none, T2 + u'<' + none}));
    EXPECT_EQ(info.Id, child);
    EXPECT_EQ(info.ParentId, hidden);
    EXPECT_EQ(info.Caption, QStringLiteral("Child of the hidden one"));
    EXPECT_EQ(info.Visibility, 0);
    if (!answersAnew) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(lists[k].join(u' ').toStdString(), walks[k].join(u' ').toStdString()) << k;
    } else {
      // The whole list was walked first, then the one shown in the contents:
      // the shown list keeps the second walk's answers.
      const auto call = [](const QString& anEntry) { return anEntry.section(u'#', 1).toInt(); };
      const int first = call(lists[0][0]);
      for (int i = 0; i < int(lists[0].size()); ++i) EXPECT_EQ(call(lists[0][i]), first + i);
      for (int i = 0; i < int(lists[2].size()); ++i) EXPECT_EQ(call(lists[2][i]), first + int(lists[0].size()) + i);
      EXPECT_EQ(lists[1], lists[0].mid(1));
      EXPECT_EQ(lists[3], lists[2].mid(1));
      EXPECT_EQ(info.HelpId, lists[0][4].section(u'=', 1));
    }
  }
}

TEST_F(GeneratorFixture, StyleOverrides) {
  // Override contents as the rich-text XML service writes them.
  const auto xml = xqv::di::GlobalContainer().Resolve<IXqvCliServiceRichViewXml>();
  const auto content = [&](const char* aName, int aSizeDouble) {
    TRVStyleTemplate t;
    t.Name = QLatin1String(aName);
    t.TextStyle.SizeDouble = aSizeDouble;
    t.ValidTextProperties = RVProp(rvfiSize);
    return xml->SerializeStyleTemplate(&t, QString(), QString());
  };
  TCustomRichView view;
  TRVStyleTemplate normal, heading;
  normal.Name = QStringLiteral("Normal");
  heading.Name = QStringLiteral("heading 1");
  view.Style().StyleTemplates.Add(normal);
  const int headingId = view.Style().StyleTemplates.Add(heading).Id;
  XqvBuildsStyles->SetBuildStyleContent(Build, QStringLiteral("Heading 1"), content("Heading 1", 40));
  XqvBuildsStyles->SetBuildStyleEnabled(Build, QStringLiteral("Heading 1"), true);
  XqvBuildsStyles->SetBuildStyleContent(Build, QStringLiteral("Normal"), content("Normal", 30));
  XqvBuildsStyles->SetBuildStyleEnabled(Build, QStringLiteral("Normal"), false);
  XqvBuildsStyles->SetBuildStyleContent(Build, QStringLiteral("Missing"), content("Missing", 50));
  XqvBuildsStyles->SetBuildStyleEnabled(Build, QStringLiteral("Missing"), true);
  auto g = Generator();
  g->Body = [&](TTestGenerator& s) {
    s.DoOverrideStyles(&view, false);
    s.DoOverrideStyles(nullptr, true);  // no editor: the line, nothing else
  };
  ASSERT_TRUE(g->Compile(OutFile(), Template("default")));
  const TRVStyleTemplateCollection& t = view.Style().StyleTemplates;
  const int at = t.FindByName(QStringLiteral("heading 1"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(t[at].Id, headingId);
  EXPECT_EQ(t[at].TextStyle.SizeDouble, 40);
  EXPECT_EQ(t[t.FindByName(QStringLiteral("Normal"))].TextStyle.SizeDouble, normal.TextStyle.SizeDouble);
  EXPECT_TRUE(Logged(QStringLiteral("2 Overriding styles")));
  EXPECT_TRUE(Logged(QStringLiteral("5 Overriding Heading 1")));
  EXPECT_TRUE(Logged(QStringLiteral("5 Overriding styles")));
  EXPECT_FALSE(Logged(QStringLiteral("Overriding Missing")));
  EXPECT_FALSE(Logged(QStringLiteral("Overriding Normal")));
}

TEST_F(GeneratorFixture, ProgressLinesAndCancellationRaiseOnce) {
  auto g = Generator();
  g->DoOnRvProgress(TRVLongOperation::rvloHTMLWrite, TRVProgressStage::rvpstgStarting, 40);
  g->DoOnRvProgress(TRVLongOperation::rvloHTMLWrite, TRVProgressStage::rvpstgRunning, 40);
  g->DoOnRvProgress(TRVLongOperation::rvloHTMLWrite, TRVProgressStage::rvpstgEnding, 40);
  EXPECT_EQ(Lines, (QStringList{QStringLiteral("5 Progress: 0%"), QStringLiteral("5 Progress: 40%"),
                                QStringLiteral("5 Progress: 100%")}));
  g->Cancel();
  EXPECT_THROW(g->DoOnRvProgress(TRVLongOperation::rvloHTMLWrite, TRVProgressStage::rvpstgRunning, 50), EOperationCancelled);
  EXPECT_NO_THROW(g->Log(QStringLiteral("after"), TXqvGeneratorLogType::ltInfo));  // only once
}
