// The table-of-contents panel in the real main window on an X server of the
// test's own, over a copy of the sample project: what a person sees (the
// filter menu open, a hidden topic, a status image, the extended view)
// against a golden, and real input through xdotool (drags, a Ctrl+click
// selection, F2 and a typed caption, Ctrl+Down) whose result sqlite3 reads
// from the saved file, with nothing else changed.
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>

#include "../TocPanelFixture.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_UI.h"

using namespace toctest;
using namespace xqvtest;

namespace {

QString Golden(const QString& aName) { return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png"); }

bool Xdo(const QStringList& anArgs) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), anArgs);
  const bool ok = p.waitForFinished(15000) && p.exitCode() == 0;
  if (!ok) ADD_FAILURE() << "xdotool " << anArgs.join(QLatin1Char(' ')).toStdString() << " failed";
  QTest::qWait(100);
  return ok;
}

bool XdoMove(const QPoint& aPos) {
  return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(aPos.x()), QString::number(aPos.y())});
}

class TocPanelXvfb : public TocPanel {
 protected:
  void SetUp() override {
    TocPanel::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Win->move(0, 0);
    Win->resize(1200, 1000);
    Tree->expandAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Win.get()));
    Settle();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    TocPanel::TearDown();
  }
  QPoint Centre(const QString& anId) const {
    Tree->scrollTo(Cap(anId));
    Settle();
    const QRect r = Tree->visualRect(Cap(anId));
    return Tree->viewport()->mapToGlobal(QPoint(r.left() + 30, r.center().y()));
  }
  QPoint Bottom(const QString& anId) const {
    Tree->scrollTo(Cap(anId));
    Settle();
    const QRect r = Tree->visualRect(Cap(anId));
    return Tree->viewport()->mapToGlobal(QPoint(r.left() + 30, r.bottom() - 1));
  }
  QPoint Top(const QString& anId) const {
    Tree->scrollTo(Cap(anId));
    Settle();
    const QRect r = Tree->visualRect(Cap(anId));
    return Tree->viewport()->mapToGlobal(QPoint(r.left() + 30, r.top() + 1));
  }
  // The file as sqlite3 dumps it with the project closed (the server holds
  // it while open); then the project again, every node expanded.
  QStringList DumpClosed() {
    XqvProjects->CloseProject();
    const QStringList d = Dump();
    EXPECT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
    Tree->expandAll();
    Settle();
    return d;
  }
  // Every table of the file as sqlite3 dumps it, but the view states the
  // panels store before each save (tree status, the keywords' filter).
  QStringList Dump() const {
    QStringList lines = Sql(QStringLiteral(".dump")).split(QLatin1Char('\n'));
    static const QStringList kViewStates{QStringLiteral("'StatusToc'"), QStringLiteral("'StatusKw'"),
                                         QStringLiteral("'StatusLib'"), QStringLiteral("'KeywordsFilterActive'")};
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) {
                                 return l.startsWith(QLatin1String("INSERT INTO projectsmeta")) &&
                                        std::any_of(kViewStates.begin(), kViewStates.end(),
                                                    [&](const QString& k) { return l.contains(k); });
                               }),
                lines.end());
    return lines;
  }
  QString Row(const QString& anId) const {
    return Sql(QStringLiteral("SELECT idparent || '|' || \"order\" || '|' || caption || '|' || helpid FROM topics WHERE idtopics = '%1'")
                   .arg(anId));
  }
};

}  // namespace

TEST_F(TocPanelXvfb, ThePanelAsAPersonSeesIt) {
  XqvTopics->SetTopicStatusId(kWhatsNew, kNeedsReview);
  XqvTopics->SetTopicStatusId(kGettingStarted, kInProgress);
  Panel->SetExtendedView(true);
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttTableOfContents, tvShow);
  Tree->collapse(Node(kGettingStarted));
  Tree->collapse(Node(kWriting));
  Focus(kAbout);
  Tree->scrollToTop();
  Settle();
  TXqvButtonView* filters = nullptr;
  for (TXqvButtonView* v : XqvFindViews<TXqvButtonView>(Panel->barDockTop()))
    if (XqvItemOfView(v) == Panel->barBtnFilters()) filters = v;
  ASSERT_NE(filters, nullptr);
  QWidget* panel = Win->pnlToc();
  const QRect area(panel->mapToGlobal(QPoint(0, 0)), QSize(panel->width() + 230, panel->height()));
  QImage shot;
  // The menu runs a loop of its own: the picture is taken from inside it
  // once the menu is up and painted, however long a busy machine takes.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu || !menu->isVisible()) return;
    poll.stop();
    GrabWindow(menu);  // waits until it is exposed and painted
    shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  poll.start(20);
  ASSERT_TRUE(XdoClickWidget(filters));
  QTRY_VERIFY(!shot.isNull());
  EXPECT_TRUE(MatchesGolden(shot, Golden(QStringLiteral("toc-panel-filters"))));
}

TEST_F(TocPanelXvfb, RealInputChangesOnlyWhatItMeans) {
  const QString lists = IdByCaption(QStringLiteral("Lists"));
  const QString pictures = IdByCaption(QStringLiteral("Pictures"));
  const QString formatting = IdByCaption(QStringLiteral("Formatting text"));
  const QString tables = IdByCaption(QStringLiteral("Tables"));
  // The topic commands' move down, as the command module attaches it.
  Gui->actnList().AttachHandler(QStringLiteral("actnMoveDown"),
                                [](QAction*) { XqvTopics->MoveTopicDown(XqvUI->GetCurrentTopic()); },
                                [](QAction* a) { a->setEnabled(true); });
  const QStringList before = DumpClosed();
  ASSERT_FALSE(before.join(QString()).contains(QLatin1String("ERROR")));

  // One topic dragged onto another: its last child.
  ASSERT_TRUE(XdoDragAsync(Centre(lists), Centre(pictures)));
  Settle();
  EXPECT_EQ(XqvTopics->GetTopicParent(lists), pictures)
      << XqvTopics->GetTopicCaption(XqvTopics->GetTopicParent(lists)).toStdString();

  // Two topics chosen with Ctrl+click, dragged below the last topic of Welcome.
  ASSERT_TRUE(XdoClick(Centre(formatting)));
  ASSERT_TRUE(XdoMove(Centre(tables)));
  ASSERT_TRUE(Xdo({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("1"),
                   QStringLiteral("keyup"), QStringLiteral("ctrl")}));
  QStringList chosen;
  for (const QModelIndex& i : Tree->SelectedSourceRows()) chosen << XqvTopics->GetTopicCaption(Tree->IdOf(i));
  ASSERT_EQ(chosen.size(), 2) << chosen.join(QLatin1Char(',')).toStdString();
  ASSERT_TRUE(XdoDragAsync(Centre(tables), Bottom(kSupport)));
  Settle();
  EXPECT_EQ(Children(kWelcome).mid(4), (QStringList{formatting, tables}));

  // F2, a new caption, Enter; then Ctrl+Down.
  ASSERT_TRUE(XdoClick(Centre(kWhatsNew)));
  ASSERT_TRUE(XdoKey(Win.get(), QStringLiteral("F2")));
  ASSERT_TRUE(Tree->IsEditing());
  ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Release notes")}));
  ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("Return")}));
  Settle();
  EXPECT_EQ(XqvTopics->GetTopicCaption(kWhatsNew), QStringLiteral("Release notes"));
  ASSERT_TRUE(XdoKey(Win.get(), QStringLiteral("ctrl+Down")));
  Settle();
  EXPECT_EQ(Children(kWelcome).mid(0, 3), (QStringList{kAbout, kConventions, kWhatsNew}));

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QStringList after = Dump();
  // sqlite3 reads the new places, caption and help id.
  EXPECT_TRUE(Row(lists).startsWith(pictures + QStringLiteral("|"))) << Row(lists).toStdString();
  EXPECT_EQ(Sql(QStringLiteral("SELECT group_concat(caption, ',') FROM (SELECT caption FROM topics WHERE idparent = '%1' "
                               "ORDER BY \"order\")")
                    .arg(kWelcome)),
            QStringLiteral("About this sample,Conventions,Release notes,Getting support,Formatting text,Tables"));
  EXPECT_FALSE(Row(kWhatsNew).endsWith(QStringLiteral("|whats-new"))) << Row(kWhatsNew).toStdString();
  // A topic nothing touched keeps its row as it was.
  auto rowLine = [&](const QStringList& aDump, const QString& anId) {
    for (const QString& l : aDump)
      if (l.startsWith(QLatin1String("INSERT INTO topics VALUES('") + anId)) return l;
    return QString();
  };
  const QString website = IdByCaption(QStringLiteral("The website"));
  EXPECT_FALSE(rowLine(before, website).isEmpty());
  EXPECT_EQ(rowLine(after, website), rowLine(before, website));
  // Nothing else: the lines that differ are rows of the topics moved or
  // renamed, or the siblings whose order made room.
  const QSet<QString> was(before.begin(), before.end()), is(after.begin(), after.end());
  const QStringList touched{lists, formatting, tables, kWhatsNew, kConventions};
  for (const QString& line : (is - was).values() + (was - is).values()) {
    const bool isTopicRow = line.startsWith(QLatin1String("INSERT INTO topics VALUES"));
    bool known = false;
    for (const QString& id : touched) known = known || line.contains(id);
    // Siblings after a moved topic are renumbered.
    const bool sibling = isTopicRow && (line.contains(kWelcome) || line.contains(IdByCaption(QStringLiteral("Writing topics"))));
    EXPECT_TRUE(isTopicRow && (known || sibling)) << line.left(300).toStdString();
  }
}

TEST_F(TocPanelXvfb, DropsBesideTheProjectTopicOrFromElsewhereChangeNothing) {
  XqvProjects->SaveProject();
  const QStringList before = DumpClosed();
  ASSERT_FALSE(before.join(QString()).contains(QLatin1String("ERROR")));
  // Above the project topic (an insert before it) and below it onto nothing.
  ASSERT_TRUE(XdoDragAsync(Centre(kAbout), Top(kProject)));
  Settle();
  TXqvTestDragSource foreign(TXqvTreeList::DragMimeType());
  foreign.move(Win->geometry().right() - 200, 100);
  foreign.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&foreign));
  foreign.raise();
  Settle();
  ASSERT_TRUE(XdoDragAsync(foreign.mapToGlobal(foreign.rect().center()), Centre(kWriting)));
  Settle();
  EXPECT_EQ(XqvTopics->GetTopicParent(kAbout), kWelcome);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QStringList after = Dump();
  const QSet<QString> was(before.begin(), before.end()), is(after.begin(), after.end());
  EXPECT_TRUE((is - was).isEmpty()) << QStringList((is - was).values()).join(QLatin1Char('\n')).left(2000).toStdString();
  EXPECT_TRUE((was - is).isEmpty()) << QStringList((was - is).values()).join(QLatin1Char('\n')).left(2000).toStdString();
}
