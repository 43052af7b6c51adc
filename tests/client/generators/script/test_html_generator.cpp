// The website generator over a fixture project with the default template:
// pages judged by tidy, the site walked by linkchecker, the search data run
// by node; pieces of excluded topics, the help-id clash, a failing script
// and a page path taken by a folder.
#include <QImage>

#include <functional>

#include "ScriptFixture.h"
#include "Xqv.Cli.Generators.Html.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace {

using namespace scriptgen;

class THtmlProbe : public TXqvGeneratorHtml {
 public:
  using TXqvGeneratorBaseScriptHtml::AppendHtmlPiece;
  using TXqvGeneratorBaseScriptHtml::HtmlPieces;
  QHash<QString, QString> Seen;

 protected:
  bool DoCompile() override {
    Seen = HtmlPieces();
    return TXqvGeneratorHtml::DoCompile();
  }
};

const QString& RegisteredHtml() {
  static const QString kind = [] {
    User();
    // The program's picture service: sizes and optimisation of pictures.
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    RegisterGeneratorHtml();
    return TXqvGeneratorHtml::ClassKind();
  }();
  return kind;
}

bool Strict() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

bool Have(const char* aTool) {
  return xqvtest::runProcess(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v %1").arg(QLatin1String(aTool))})
             .exitCode == 0;
}

class HtmlGeneratorTest : public ScriptFixture {
 public:
  void SetUp() override {
    RegisteredHtml();
    ScriptFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({"html"}));
    XqvBuilds->SetBuildKind(Build, QStringLiteral("html"));
  }
  QString HtmlTemplate(const char* aName = "default") const { return S + QStringLiteral("html/") + QLatin1String(aName); }
  // The three-level fixture project.
  void Fixture() {
    XqvTopics->SetTopicCaption(T1, QStringLiteral("First <one> & \"quoted\""));
    XqvTopics->SetTopicHelpId(T1, QStringLiteral("first"));
    XqvTopics->SetTopicHelpId(T2, QStringLiteral("second"));
    Child = Topic(QStringLiteral("Child 'a' & b"), QStringLiteral("child"), 0);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Child));
    Grand = Topic(QStringLiteral("Grandchild"), QStringLiteral("grand"), 0);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    Hidden = Topic(QStringLiteral("Hidden one"), QStringLiteral("hidden"), 0);
    XqvTopics->SetTopicVisibility(Hidden, 1);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("pic.png"))));
    Content(T1, QStringLiteral("<h2>Welcome</h2><p>The zebra word lives here &amp; there.</p>"
                               "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>"),
            Hidden);
    Content(T2, QStringLiteral("<p>Second text</p>"), Grand, QStringLiteral("spot"));
    Content(Child, QStringLiteral("<p>Child text</p>"));
    Content(Hidden, QStringLiteral("<p>Only linked</p>"));
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>Grand text</p>"));
    XqvEditor->InsertAnchorBeforeCurrentItem(e, QStringLiteral("spot"));
    XqvEditor->InsertFile(e, dir.file(QStringLiteral("pic.png")));
    XqvEditor->SetAsTopicContent(e, Grand);
    XqvEditor->DestroyTemporaryEditor(e);
    const QString kw = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(kw, QStringLiteral("Zebra & <co>"));
    XqvTopicsKeywords->AssociateTopicWithKeyword(T1, kw);
    XqvTopicsKeywords->AssociateTopicWithKeyword(Grand, kw);
  }
  // The default template's site built on aThreads threads into aFolder of
  // the output folder; its path.
  QString Site(int aThreads, const QString& aFolder) {
    XqvSetParallelThreads(aThreads);
    auto g = Generator<THtmlProbe>();
    const bool ok = Run(*g, HtmlTemplate(), aFolder + QStringLiteral("/index.html"));
    XqvSetParallelThreads(0);
    EXPECT_TRUE(ok) << Lines.join(u'\n').toStdString();
    return out.path() + u'/' + aFolder;
  }
  // 200 topics after T2 ("t0" to "t199"), each linking to the one before:
  // a paragraph and a table, except every 37th from "t5", whose document
  // aSpecial(id, k) sets.
  void ManyTopicsWithSome(const std::function<void(const QString&, int)>& aSpecial) {
    QString previous = T2;
    for (int k = 0; k < 200; ++k) {
      const QString id = Topic(QStringLiteral("Topic %1").arg(k), QStringLiteral("t%1").arg(k), 0);
      if (k % 37 != 5)
        Content(id, QStringLiteral("<p>Text %1</p><table border=\"1\"><tr><td>a%1</td></tr></table>").arg(k), previous);
      else
        aSpecial(id, k);
      previous = id;
    }
  }
  // Both sites hold the same files, byte for byte.
  void ExpectSameSite(const QString& aMany, const QString& aOne, int anAtLeast) {
    const QStringList files = Tree(aOne);
    ASSERT_GT(files.size(), anAtLeast);
    EXPECT_EQ(Tree(aMany), files);
    for (const QString& f : files)
      EXPECT_EQ(xqvtest::readFile(aMany + u'/' + f), xqvtest::readFile(aOne + u'/' + f)) << f.toStdString();
  }
  QString Child, Grand, Hidden;
};

TEST_F(HtmlGeneratorTest, SiteOfTheDefaultTemplate) {
  Fixture();
  auto g = Generator<THtmlProbe>();
  ASSERT_TRUE(Run(*g, HtmlTemplate(), QStringLiteral("index.html"))) << Lines.join(u'\n').toStdString();
  const QString site = out.path() + u'/';
  for (const char* f : {"index.html", "first.html", "second.html", "child.html", "grand.html", "hidden.html",
                        "keywords.html", "search.html", "search.js", "xqv-project.css", "xqv-layout.css",
                        "xqv-search.js"})
    EXPECT_TRUE(QFileInfo::exists(site + QLatin1String(f))) << f;
  EXPECT_TRUE(g->Seen.contains(QStringLiteral("_Style")));
  EXPECT_TRUE(g->Seen.value(T1 + QStringLiteral("-C")).contains(QStringLiteral("zebra")));
  EXPECT_TRUE(g->HtmlPieces().isEmpty());  // pieces do not outlive the run
  const QString index = QString::fromUtf8(xqvtest::readFile(site + QStringLiteral("index.html")));
  EXPECT_TRUE(index.contains(QStringLiteral("First &lt;one&gt; &amp; &quot;quoted&quot;"))) << index.toStdString();
  EXPECT_FALSE(index.contains(QStringLiteral("Hidden one")));
  EXPECT_TRUE(index.contains(QStringLiteral("grand.html")));

  if (Have("tidy") || Strict()) {
    for (const char* f : {"index.html", "first.html", "second.html", "child.html", "grand.html", "hidden.html",
                          "keywords.html", "search.html"}) {
      const auto r = xqvtest::runProcess(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), site + QLatin1String(f)});
      EXPECT_EQ(r.exitCode, 0) << f << ": " << r.err.toStdString();
    }
  }
  if (Have("linkchecker") || Strict()) {
    // Outside links are not followed (the default); the anchor plugin
    // checks every "#name" against the page's anchors.
    const auto r = xqvtest::runLinkchecker(site + QStringLiteral("index.html"), true, {QStringLiteral("-v")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QString report = QString::fromUtf8(r.out);
    for (const char* f : {"first.html", "second.html", "child.html", "grand.html", "hidden.html", "keywords.html",
                          "search.html"})
      EXPECT_TRUE(report.contains(QLatin1String(f))) << f;
  }
  if (Have("node") || Strict()) {
    const QString js = QString::fromUtf8(xqvtest::readFile(site + QStringLiteral("search.js")));
    EXPECT_TRUE(js.startsWith(QStringLiteral("var aTl=")));
    const auto r = xqvtest::runProcess(QStringLiteral("node"),
        {QStringLiteral("-e"),
         QStringLiteral("var window={};eval(require('fs').readFileSync(process.argv[1],'utf8'));"
                        "for(var i=0;i<oWl.length;i+=2)if(oWl[i]==='zebra'){console.log(aTl[oWl[i+1][0][0]][0]);}"),
         site + QStringLiteral("search.js")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("first.html"))) << r.out.toStdString();
  }
}

// Pieces are asked for mostly in the order they were added; any other
// order, a new start, a missing key and pieces added or grown between asks
// answer what the pieces hold then.
TEST_F(HtmlGeneratorTest, PiecesAskedInAnyOrderAnswerTheirPiece) {
  auto probe = Generator<THtmlProbe>();
  THtmlProbe& g = *probe;
  QHash<QString, QString> model;
  const auto add = [&](const QString& aKey, const QString& aHtml) {
    g.AppendHtmlPiece(aKey, aHtml);
    if (!aKey.isEmpty()) model[aKey] += aHtml;
  };
  const auto key = [](int i) { return QStringLiteral("t%1-C").arg(i); };
  add(QStringLiteral("_Style"), QStringLiteral("p{}"));
  for (int i = 0; i < 40; ++i) add(key(i), QStringLiteral("<p>%1</p>").arg(i));
  add(QString(), QStringLiteral("dropped"));
  QHash<QString, QString> held;  // a copy sharing the pieces
  const std::vector<std::pair<const char*, std::vector<int>>> walks = {
      {"in order", {0, 1, 2, 3, 4, 5}},
      {"on after a gap, again and back", {9, 10, 10, 3, 4, 39, 0, 1}},
      {"missing keys between", {5, -1, 6, 41, 7}},
      {"backwards", {20, 19, 18, 17}},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [name, order] : walks)
      for (int i : order) {
        const QString k = i < 0 ? QStringLiteral("_Style") : key(i);
        EXPECT_EQ(g.GetHtmlPiece(k), model.value(k)) << name << " round " << round << " " << k.toStdString();
      }
    EXPECT_EQ(g.GetHtmlPiece(QStringLiteral("nothing")), QString());
    // Between rounds pieces grow and new ones come, while a copy holds the
    // pieces as they were.
    held = g.HtmlPieces();
    add(key(round + 4), QStringLiteral("<p>more</p>"));
    add(QStringLiteral("late%1-C").arg(round), QStringLiteral("<p>late</p>"));
    add(key(41 + round), QStringLiteral("<p>new</p>"));
    EXPECT_EQ(g.GetHtmlPiece(QStringLiteral("late%1-C").arg(round)), QStringLiteral("<p>late</p>"));
    EXPECT_NE(held.value(key(round + 4)), model.value(key(round + 4)));
  }
  EXPECT_EQ(g.HtmlPieces(), model);
}

// "ForceImgWidthHeight": a picture without sizes of its own gets the
// picture's pixel size on its img element; off, the element has none.

TEST_F(HtmlGeneratorTest, ForcedPictureSizes) {
  Fixture();
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force);
    SetVariable(QStringLiteral("ForceImgWidthHeight"), force ? QStringLiteral("1") : QStringLiteral("0"));
    auto g = Generator<THtmlProbe>();
    ASSERT_TRUE(Run(*g, HtmlTemplate(), QStringLiteral("index.html"))) << Lines.join(u'\n').toStdString();
    const QString page = QString::fromUtf8(xqvtest::readFile(out.path() + QStringLiteral("/grand.html")));
    const qsizetype img = page.indexOf(QLatin1String("<img"));
    ASSERT_GE(img, 0) << page.toStdString();
    const QString tag = page.mid(img, page.indexOf(u'>', img) - img);
    EXPECT_EQ(tag.contains(QLatin1String("width=\"40\"")), force) << tag.toStdString();
    EXPECT_EQ(tag.contains(QLatin1String("height=\"20\"")), force) << tag.toStdString();
  }
}

TEST_F(HtmlGeneratorTest, OutputNamedLikeAHelpIdWarnsOnce) {
  auto g = Generator<THtmlProbe>();
  ASSERT_TRUE(Run(*g, HtmlTemplate(), QStringLiteral("first.html")));
  EXPECT_EQ(LoggedCount(QStringLiteral("same as one of the topics' help id")), 1);
}

TEST_F(HtmlGeneratorTest, AllTopicsExcludedGiveOnlyTheStyle) {
  for (const QString& t : {T1, T2}) XqvTopics->SetTopicVisibility(t, 2);
  auto g = Generator<THtmlProbe>();
  ASSERT_TRUE(Run(*g, HtmlTemplate(), QStringLiteral("index.html")));
  EXPECT_EQ(g->Seen.keys(), QStringList{QStringLiteral("_Style")});
}

TEST_F(HtmlGeneratorTest, FailuresOfScriptsAndPaths) {
  // A script that fails on its second page: the file and line are named.
  const QString folder = S + QStringLiteral("html/broken");
  Write(folder + QStringLiteral("/template.info"), "[config]\nname=Broken\nextension=html\n");
  Write(folder + QStringLiteral("/index.pas.html"),
        "<%\nvar n := 0;\nvar topics := XqvTopicsEx.GetTopicListGenerated(False, False);\nvar i: Integer;\n"
        "for i := 0 to High(topics) do begin\n  XqvGeneratorInfo.CurrentFile := topics[i].HelpId + '.html';\n"
        "  Print('x');\n  if i = 1 then n := 1 div (n - n);\nend;\n%>");
  XqvTemplates->UpdateTemplateList();
  auto g = Generator<THtmlProbe>();
  EXPECT_FALSE(Run(*g, folder, QStringLiteral("index.html")));
  EXPECT_TRUE(Logged(QStringLiteral("index.pas.html"))) << Lines.join(u'\n').toStdString();
  EXPECT_EQ(XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_html"),
                                                    QStringLiteral("<none>")),
            QStringLiteral("<none>"));

  // A topic page whose path is a folder.
  Lines.clear();
  XqvTopics->SetTopicHelpId(T2, QStringLiteral("taken"));
  ASSERT_TRUE(QDir().mkpath(out.file(QStringLiteral("taken.html"))));
  auto h = Generator<THtmlProbe>();
  EXPECT_FALSE(Run(*h, HtmlTemplate(), QStringLiteral("index.html"))) << Tree(out.path()).join(u' ').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("taken.html"))) << Lines.join(u'\n').toStdString();
}

}  // namespace

namespace {

TEST_F(HtmlGeneratorTest, AConditionLeftOpenEndsWithItsTopic) {
  QObject* e = XqvEditor->CreateTemporaryEditor();
  XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>common</p>"));
  XqvEditor->InsertCondition(e, QStringLiteral("IF"), QStringLiteral("PDF"));
  XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>print only</p>"));
  XqvEditor->SetAsTopicContent(e, T1);
  XqvEditor->DestroyTemporaryEditor(e);
  Content(T2, QStringLiteral("<p>web text</p>"));
  auto g = Generator<THtmlProbe>();
  ASSERT_TRUE(Run(*g, HtmlTemplate(), QStringLiteral("index.html")));
  const QString first = g->Seen.value(T1 + QStringLiteral("-C"));
  EXPECT_TRUE(first.contains(QStringLiteral("common"))) << first.toStdString();
  EXPECT_FALSE(first.contains(QStringLiteral("print only"))) << first.toStdString();
  EXPECT_TRUE(g->Seen.value(T2 + QStringLiteral("-C")).contains(QStringLiteral("web text")));
}

}  // namespace

namespace {

// A build of many topics shares its work out over threads (documents read
// ahead, the split in stretches, the plain texts of the search data worked
// out ahead): the site is byte for byte the site of the single-threaded
// path. 500 topics of lists, tables, links to each other and anchors, among
// the fixture's (a picture from the library, a hidden topic, keywords). The
// documents are saved to the project server (read there on worker threads),
// some changed again and not sent (those copies are the ones built). The
// threaded build replaces the pages of an earlier build.
TEST_F(HtmlGeneratorTest, ManyTopicsOnThreadsMakeTheSameSite) {
  Fixture();
  QString previous = T2;
  QStringList ids;
  for (int k = 0; k < 500; ++k) {
    const QString id = Topic(QStringLiteral("Topic %1 & co").arg(k), QStringLiteral("t%1").arg(k), 0);
    if (k % 7 == 3) ASSERT_TRUE(XqvTopics->MoveTopicRight(id));
    QString html = QStringLiteral("<h2>Part %1</h2><p>Text of <b>topic</b> %1 with <i>words</i> w%2.</p>")
                       .arg(k)
                       .arg(k % 13);
    if (k % 3 == 0) html += QStringLiteral("<ul><li>one %1</li><li>two</li></ul><ol><li>first</li></ol>").arg(k);
    if (k % 5 == 0) html += QStringLiteral("<table border=\"1\"><tr><td>a%1</td><td>b</td></tr></table>").arg(k);
    if (k % 11 == 0) html += QStringLiteral("<pre>code  %1</pre>").arg(k);
    Content(id, html, previous);
    previous = id;
    ids << id;
  }
  XqvProjects->SaveProject();
  ASSERT_EQ(XqvTopicsContent->PendingCount(), 0);
  for (int k = 1; k < 500; k += 97) Content(ids[k], QStringLiteral("<p>Changed %1, not sent.</p>").arg(k));
  const QString one = Site(1, QStringLiteral("one"));
  // The threaded build goes over the pages of an earlier one, each longer
  // than its new page: every page is written over and cut to its length.
  QDir().mkpath(out.path() + QStringLiteral("/many"));
  for (int k = 0; k < 500; k += 2)
    xqvtest::writeFile(out.path() + QStringLiteral("/many/t%1.html").arg(k), QByteArray(20000, 'x'));
  xqvtest::writeFile(out.path() + QStringLiteral("/many/search.js"), QByteArray(2000000, 'x'));
  const QString many = Site(4, QStringLiteral("many"));
  ExpectSameSite(many, one, 500);
  EXPECT_TRUE(xqvtest::readFile(many + QStringLiteral("/t98.html")).contains("Changed 98, not sent."));
  EXPECT_TRUE(xqvtest::readFile(many + QStringLiteral("/t99.html")).contains("Part 99"));
}

// Counters in some topics of a build of many topics, the others read ahead
// on worker threads: the counters are numbered in topic order across the
// site, each page showing its numbers, as the single-threaded build does.
TEST_F(HtmlGeneratorTest, CountersAmongManyTopicsOnThreads) {
  const QString figure = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(figure, xlkCounter);
  XqvLibraryItems->SetItemCaption(figure, QStringLiteral("Figure"));
  XqvLibraryItems->SetItemSource(figure, xlsStored);
  XqvLibraryItems->SetItemContentFromText(figure, QStringLiteral("Fig. {n}: {caption}"));
  ManyTopicsWithSome([&](const QString& id, int k) {
    // Two counters, one of them in a table's cell.
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>Before %1</p><table><tr><td>cell</td></tr></table>").arg(k));
    TCustomRVData& d = TXqvEditor::RichViewOf(e)->RVData();
    TCustomRVData* cell = nullptr;
    for (int i = 0; i < d.ItemCount() && !cell; ++i)
      if (auto* table = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) cell = table->Cell(0, 0);
    ASSERT_NE(cell, nullptr);
    for (TCustomRVData* in : {&d, cell}) {
      auto c = std::make_unique<TXqvRVItemLibCounter>(0, QString());
      c->SetLibItemId(figure);
      c->SetCaption(QStringLiteral("%1 of %2").arg(in == cell ? "cell" : "body").arg(k));
      c->ParaNo = 0;
      in->AddItem(QString(), std::move(c));
    }
    XqvEditor->SetAsTopicContent(e, id);
    XqvEditor->DestroyTemporaryEditor(e);
  });
  XqvProjects->SaveProject();
  const QString one = Site(1, QStringLiteral("one"));
  const QString many = Site(4, QStringLiteral("many"));
  int n = 0;
  for (int k = 5; k < 200; k += 37) {
    const QByteArray page = xqvtest::readFile(many + QStringLiteral("/t%1.html").arg(k));
    // The cell's counter follows the body's table in the document.
    EXPECT_TRUE(page.contains(QStringLiteral("Fig. %1: cell of %2").arg(++n).arg(k).toUtf8())) << k;
    EXPECT_TRUE(page.contains(QStringLiteral("Fig. %1: body of %2").arg(++n).arg(k).toUtf8())) << k;
  }
  ExpectSameSite(many, one, 200);
}

// Conditions left open in some topics of a build of many topics on threads
// (the other topics decoded ahead): each ends with its topic, so the topic
// after it shows its text, and the site is the single-threaded build's.
TEST_F(HtmlGeneratorTest, ConditionsLeftOpenAmongManyTopicsOnThreads) {
  ManyTopicsWithSome([&](const QString& id, int k) {
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>common %1</p>").arg(k));
    XqvEditor->InsertCondition(e, QStringLiteral("IF"), QStringLiteral("PDF"));
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>print only %1</p>").arg(k));
    XqvEditor->SetAsTopicContent(e, id);
    XqvEditor->DestroyTemporaryEditor(e);
  });
  XqvProjects->SaveProject();
  const QString one = Site(1, QStringLiteral("one"));
  const QString many = Site(4, QStringLiteral("many"));
  for (int k = 5; k < 199; k += 37) {
    const QByteArray page = xqvtest::readFile(many + QStringLiteral("/t%1.html").arg(k));
    EXPECT_TRUE(page.contains(QStringLiteral("common %1").arg(k).toUtf8())) << k;
    EXPECT_FALSE(page.contains(QStringLiteral("print only").toUtf8())) << k;
    EXPECT_TRUE(xqvtest::readFile(many + QStringLiteral("/t%1.html").arg(k + 1)).contains(
        QStringLiteral("Text %1").arg(k + 1).toUtf8()))
        << k + 1;
  }
  ExpectSameSite(many, one, 200);
}

// A build long enough to be saved in three stretches side by side: a link to
// the topic before in every topic, and links to the next topic in some
// topics of the middle stretch. Their targets are those of the build on one
// thread, each from the topic it stands in.
TEST_F(HtmlGeneratorTest, LinksOfALongBuildSavedInStretches) {
  QString previous = T2;
  for (int k = 0; k < 180; ++k) {
    const QString id = Topic(QStringLiteral("Long %1").arg(k), QStringLiteral("long%1").arg(k), 0);
    QString html;
    for (int p = 0; p < 70; ++p) html += QStringLiteral("<p>Text %1.%2</p>").arg(k).arg(p);
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, html);
    XqvEditor->InsertHyperLinkToTopicId(e, QStringLiteral("see also"), previous, QString());
    if (k >= 60 && k < 70) {
      auto* edit = dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(e));
      ASSERT_NE(edit, nullptr);
      TXqvHyperlinkInfo next;
      next.Kind = TXqvHyperlinkKind::xlkNavigation;
      next.Param1 = QStringLiteral("next");
      edit->Editor().SetCurTextStyleNo(edit->Editor().GetHyperlinkStyleNo(-1));
      edit->Editor().InsertStringTag(QStringLiteral("onwards"), XqvEditorHelper->SetHyperlinkInfoToString(next));
    }
    XqvEditor->SetAsTopicContent(e, id);
    XqvEditor->DestroyTemporaryEditor(e);
    previous = id;
  }
  XqvProjects->SaveProject();
  const QString one = Site(1, QStringLiteral("one"));
  const QString many = Site(4, QStringLiteral("many"));
  const auto page = [&](int k) { return xqvtest::readFile(many + QStringLiteral("/long%1.html").arg(k)); };
  for (int k : {1, 65, 100, 150, 179})
    EXPECT_TRUE(page(k).contains(QStringLiteral("long%1.html\">see also").arg(k - 1).toUtf8())) << k;
  for (int k : {60, 65, 69}) EXPECT_TRUE(page(k).contains(QStringLiteral("long%1.html\">onwards").arg(k + 1).toUtf8())) << k;
  ExpectSameSite(many, one, 180);
}

// A build of many pages makes its pages' files ahead, while it puts the
// topics together. Whatever the template prints, and however its run ends,
// the output holds only what was printed: no empty page of a topic the
// template left out, none where the run stopped, and none that a script
// reading the folder meets. Files that were there before stay as they were.
TEST_F(HtmlGeneratorTest, PagesMadeAheadLeaveOnlyWhatWasPrinted) {
  for (int k = 0; k < 300; ++k)
    Content(Topic(QStringLiteral("Ahead %1").arg(k), QStringLiteral("ahead%1").arg(k), 0),
            QStringLiteral("<p>Text %1</p>").arg(k));
  XqvProjects->SaveProject();
  // Page(i) prints the page of the i-th topic of the list.
  const QByteArray pages =
      "var topics := XqvTopicsEx.GetTopicListGenerated(False, False);\n"
      "var i: Integer;\n"
      "function Number(i: Integer): Integer; begin Result := StrToInt(Copy(XqvTopics.GetTopicHelpId(topics[i].Id), 6, 9)); end;\n"
      "function Ahead(i: Integer): Boolean; begin Result := Pos('ahead', XqvTopics.GetTopicHelpId(topics[i].Id)) = 1; end;\n"
      "procedure Page(i: Integer); begin\n"
      "  XqvGeneratorInfo.CurrentFile := XqvTopics.GetTopicHelpId(topics[i].Id) + '.html';\n"
      "  Print('page ' + XqvTopics.GetTopicHelpId(topics[i].Id)); end;\n";
  const struct {
    const char* Name;
    const char* Script;
    bool Succeeds;
    QList<int> Printed;  // a sample of the pages printed, by number
  } cases[] = {
      {"every other", "for i := 0 to High(topics) do if Ahead(i) and (Number(i) mod 2 = 0) then Page(i);", true,
       {0, 2, 150, 298}},
      {"stops half-way", "for i := 0 to High(topics) do if Ahead(i) and (Number(i) < 100) then Page(i);\n"
                         "raise Exception.Create('stop here');",
       false, {0, 1, 99}},
      {"reads a page first", "XqvGeneratorInfo.CurrentFile := 'probe.txt';\n"
                             "var l := TStringList.Create;\n"
                             "try l.LoadFromFile('FOLDER/ahead150.html'); Print('read'); except Print('absent'); end;\n"
                             "for i := 0 to High(topics) do if Ahead(i) and (Number(i) <> 201) and (Number(i) <> 203) then Page(i);",
       true, {0, 150, 299}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QStringLiteral("ahead%1").arg(++n);
    const QString folder = out.path() + u'/' + name;
    const QString tmpl = S + QStringLiteral("html/") + name;
    Write(tmpl + QStringLiteral("/template.info"), xqvtest::readFile(HtmlTemplate() + QStringLiteral("/template.info")));
    Write(tmpl + QStringLiteral("/index.pas.html"),
          "<% " + pages + QByteArray(c.Script).replace("FOLDER", folder.toUtf8()) + " %>");
    XqvTemplates->UpdateTemplateList();
    // Pages of an earlier build that this one does not print.
    QDir().mkpath(folder);
    xqvtest::writeFile(folder + QStringLiteral("/ahead201.html"), "kept");
    xqvtest::writeFile(folder + QStringLiteral("/ahead203.html"), QByteArray());
    XqvSetParallelThreads(4);
    auto g = Generator<THtmlProbe>();
    const bool ok = Run(*g, tmpl, name + QStringLiteral("/index.html"));
    XqvSetParallelThreads(0);
    EXPECT_EQ(ok, c.Succeeds) << Lines.join(u'\n').toStdString();
    for (const QString& f : Tree(folder))
      if (f != QLatin1String("ahead203.html")) EXPECT_GT(QFileInfo(folder + u'/' + f).size(), 0) << f.toStdString();
    EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("/ahead201.html")), "kept");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ahead203.html")));
    for (int k : c.Printed)
      EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("/ahead%1.html").arg(k)), QStringLiteral("page ahead%1").arg(k).toUtf8());
    if (n == 3) EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("/probe.txt")), "absent");
  }
}

TEST_F(HtmlGeneratorTest, BuildVariablesAndLinkFormats) {
  TXqvTemplateVariableInfoArray vars;
  TXqvGeneratorHtml::AddCustomVariables(vars);
  ASSERT_EQ(vars.size(), 10u);
  const char* const ids[] = {"NumberingAsText", "NormalStyleExport", "FontSizeAsPercent", "ForceImgWidthHeight"};
  const char* const defaults[] = {"0", "1", "0", "0"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(vars[size_t(6 + i)].id, QLatin1String(ids[i]));
    EXPECT_EQ(vars[size_t(6 + i)].kind, QStringLiteral("bool"));
    EXPECT_EQ(vars[size_t(6 + i)].default_, QLatin1String(defaults[i]));
  }
  TXqvGeneratorHtml g;
  EXPECT_EQ(g.GetDefaultLinkFormat(true), QStringLiteral("%helpid%.html"));
  EXPECT_EQ(g.GetDefaultLinkFormat(false), QStringLiteral("%helpid%.html#%anchorname%"));
}

}  // namespace
