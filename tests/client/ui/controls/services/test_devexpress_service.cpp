// The widget support service on small controls: tree status in the project
// (real server library, read back with sqlite3), toolbar arrangements in
// Bars.ini (read back with python3's configparser), the colour buttons, the
// common set-ups with their remembered find panels, the tree operations,
// dock panels, font names, palette colours and image copies, and what a
// control of the wrong class does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "../../../api/generation/XqvFakeOptions.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "XqvClientServices.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_StatusCache.h"

namespace {

// Fuchsia and lime serve as defaults in the palette test, where getting one back means that no
// palette colour was found. Using two shows that the caller's own value is returned.
constexpr TColor kRed = XqvRGB(255, 0, 0), kFuchsia = XqvRGB(255, 0, 255), kLime = XqvRGB(0, 255, 0);

// Keeps the remembered find panels in memory, so that a test can set them beforehand and read
// afterwards what the controls reported.
class TFindPanelOptions : public TXqvFakeOptions {
 public:
  QSet<QString> Visible;
  bool IsFindPanelVisible(const QString& aName) override { return Visible.contains(aName); }
  // A closed panel is taken out of the set, so it cannot be told from a panel that was never
  // opened; both read as not visible.
  void SetFindPanelVisible(const QString& aName, bool isVisible) override {
    if (isVisible)
      Visible.insert(aName);
    else
      Visible.remove(aName);
  }
};

// Fetches the instance registered in the container, the one the service under test logs to. It is
// shared by all tests, which is why SetUp empties it.
std::shared_ptr<TXqvFakeDebugLogging> Log() {
  return xqvtest::RegisteredInstance<TXqvFakeDebugLogging, IXqvServiceDebugLogging>();
}
std::shared_ptr<TFindPanelOptions> Options() {
  return xqvtest::RegisteredInstance<TFindPanelOptions, IXqvCliOptionsSettings>();
}
// The real class and not a fake; the tests use its reset flag.
std::shared_ptr<TXqvCliOptionsGlobal> Global() {
  return xqvtest::RegisteredInstance<TXqvCliOptionsGlobal, IXqvCliOptionsGlobal>();
}

// Common ground of all tests here: shared instances put back to a known state, a settings
// directory of the test's own and a service injected from the global container.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registered instances outlive a single test, so lines, panels and the reset flag left by
    // an earlier test have to go first.
    Log()->Lines.clear();
    Options()->Visible.clear();
    Global()->SetResetSettings(false);
    // Settings files follow this variable, so pointing it at the temporary directory keeps
    // Bars.ini away from the user's own settings.
    FOldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    Svc.Inject(xqv::di::GlobalContainer());
  }
  void TearDown() override {
    // If the variable was not set before, this leaves it empty, which the XDG convention treats
    // like unset.
    qputenv("XDG_CONFIG_HOME", FOldConfig);
    // The sources are kept outside any fixture, so they would otherwise reach the next test.
    XqvClearColorButtonSources();
  }
  TXqvCliServiceDevExpress Svc;
  xqvtest::TempDir FConfig;
  QByteArray FOldConfig;
};

// --- trees ------------------------------------------------------------------------

// A tree of captions (column 0) and ids (column 1): R > A (A1, A2), B (B1 >
// B11), C (C1), D; then E (E1) as a second top-level node.
std::unique_ptr<QStandardItemModel> Tree() {
  // Twelve nodes, of which six have children: R, A, B, B1, C and E. Both numbers matter to the
  // tests on stored indexes and on collapsed nodes.
  auto m = std::make_unique<QStandardItemModel>(0, 2);
  auto row = [](const QString& id) {
    return QList<QStandardItem*>{new QStandardItem(QStringLiteral("Topic ") + id), new QStandardItem(id)};
  };
  QList<QStandardItem*> r = row(QStringLiteral("R"));
  // The model takes ownership, but the item pointers in the list stay usable for adding children.
  m->appendRow(r);
  QList<QStandardItem*> a = row(QStringLiteral("A")), b = row(QStringLiteral("B")), c = row(QStringLiteral("C"));
  // Children hang on the item in column 0, where a tree view looks for them.
  r[0]->appendRow(a);
  a[0]->appendRow(row(QStringLiteral("A1")));
  a[0]->appendRow(row(QStringLiteral("A2")));
  r[0]->appendRow(b);
  QList<QStandardItem*> b1 = row(QStringLiteral("B1"));
  b[0]->appendRow(b1);
  b1[0]->appendRow(row(QStringLiteral("B11")));
  r[0]->appendRow(c);
  c[0]->appendRow(row(QStringLiteral("C1")));
  r[0]->appendRow(row(QStringLiteral("D")));
  QList<QStandardItem*> e = row(QStringLiteral("E"));
  m->appendRow(e);
  e[0]->appendRow(row(QStringLiteral("E1")));
  return m;
}

// Searches the id column through all levels, stops at the first hit and returns the cell in column
// 0, the one that expanding and collapsing work on. An unknown id gives an invalid index.
QModelIndex Node(const QAbstractItemModel& aModel, const QString& anId) {
  const QModelIndexList found =
      aModel.match(aModel.index(0, 1), Qt::DisplayRole, anId, 1, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.first().siblingAtColumn(0);
}

// Ids of the nodes with children that are collapsed.
QStringList Collapsed(const QTreeView& aView) {
  // Lists the ids in tree order, parents before their children. Leaves are skipped, as they have
  // nothing to collapse, and the walk also enters collapsed nodes, so a collapsed node below
  // another one is found.
  QStringList ids;
  // A std::function, because the lambda has to call itself.
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& p) {
    for (int r = 0; r < aView.model()->rowCount(p); ++r) {
      const QModelIndex n = aView.model()->index(r, 0, p);
      if (aView.model()->rowCount(n) > 0 && !aView.isExpanded(n)) ids << n.siblingAtColumn(1).data().toString();
      walk(n);
    }
  };
  walk(QModelIndex());
  return ids;
}

QString CurrentId(const QTreeView& aView) { return aView.currentIndex().siblingAtColumn(1).data().toString(); }
// The node drawn at the top left of the viewport; it is meaningful once the view has been laid
// out.
QString TopId(const QTreeView& aView) { return aView.indexAt(QPoint(1, 1)).siblingAtColumn(1).data().toString(); }

// Reads the file with the sqlite3 program, so the stored value is checked without the library that
// wrote it.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

// Adds a real data connection and a new project file to the service fixture, for tests whose tree
// status has to pass through the project.
class TreeStatus : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    xqvtest::RegisterClientServices();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("book.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  }
  void TearDown() override {
    // The connection goes while the project file still exists and before the base fixture restores
    // the environment.
    m.reset();
    ServiceTest::TearDown();
  }
  // A small tree view showing the model, every node expanded.
  std::unique_ptr<TXqvTreeList> View(QAbstractItemModel* aModel) {
    auto v = std::make_unique<TXqvTreeList>();
    // The view puts its find proxy between itself and this model. Indexes of the source model
    // therefore have to go through mapFromSource before the view can use them.
    v->SetSourceModel(aModel);
    // Low enough that the twelve expanded nodes do not fit, so there is something to scroll and a
    // top node other than R is possible.
    v->resize(240, 90);
    v->show();
    v->expandAll();
    QApplication::processEvents();
    return v;
  }
  // Writes entries straight into the project under the key that the load calls use, so a test can
  // present lists that saving would not produce.
  void Store(const QStringList& anEntries) {
    XqvProjectsMeta->SetItemMetaListValue(XqvProjects->GetProjectId(), QStringLiteral("StatusTest"), anEntries);
  }
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
};

TEST_F(TreeStatus, SavedInTheProjectAndRestoredAfterReopenWithANewNodeExpanded) {
  auto model = Tree();
  auto view = View(model.get());
  // Three kinds of nodes: A with leaves, B1 one level deeper, and E at the top level.
  for (const char* id : {"A", "B1", "E"}) view->collapse(view->FindProxy()->mapFromSource(Node(*model, QLatin1String(id))));
  view->setCurrentIndex(view->FindProxy()->mapFromSource(Node(*model, QStringLiteral("C"))));
  view->scrollTo(view->FindProxy()->mapFromSource(Node(*model, QStringLiteral("B"))), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  // Without B at the top the stored index checked below would mean nothing, so the test stops here
  // if scrolling failed.
  ASSERT_EQ(TopId(*view), QStringLiteral("B"));
  Svc.TreeList_SaveStatus(view.get(), 1, QStringLiteral("StatusTest"));
  XqvProjects->SaveProject();

  // Closed before sqlite3 opens the file, so the outside reader finds finished data.
  XqvProjects->CloseProject();
  // Absolute indexes count every node: R0 A1 A1'2 A2'3 B4 B1'5 B11'6 C7.
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'StatusTest'")),
            QStringLiteral("focusednode=7|topnode=4|A=0|B1=0|E=0"));
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());

  // A node with a child has been added since; the view starts collapsed.
  auto later = Tree();
  QStandardItem* d = later->itemFromIndex(Node(*later, QStringLiteral("D")));
  // D stands at index 9, behind both stored indexes, so the new D1 moves neither C at 7 nor B at
  // 4.
  d->appendRow({new QStandardItem(QStringLiteral("Topic D1")), new QStandardItem(QStringLiteral("D1"))});
  auto restored = View(later.get());
  // Starting fully collapsed makes the load do the expanding: nodes without an entry, among them
  // the new parent D, must come out expanded, and those listed with 0 stay collapsed.
  restored->collapseAll();
  Svc.TreeList_LoadStatus(restored.get(), 1, QStringLiteral("StatusTest"));
  QApplication::processEvents();
  EXPECT_EQ(Collapsed(*restored), QStringList({QStringLiteral("A"), QStringLiteral("B1"), QStringLiteral("E")}));
  EXPECT_EQ(CurrentId(*restored), QStringLiteral("C"));
  EXPECT_EQ(TopId(*restored), QStringLiteral("B"));
  EXPECT_TRUE(Log()->Lines.isEmpty()) << Log()->Lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TreeStatus, AFocusOrTopOfZeroMissingOrNotANumberChangesNothing) {
  auto model = Tree();
  auto view = View(model.get());
  // Four ways to carry no usable position: zero, no entry, text or nothing after the sign, and
  // numbers outside the twelve nodes. Zero would be the index of R, yet it leaves the focus on A2.
  const QList<QStringList> cases = {
      {QStringLiteral("focusednode=0"), QStringLiteral("topnode=0")},
      {QStringLiteral("A=0")},
      {QStringLiteral("focusednode=x"), QStringLiteral("topnode=")},
      {QStringLiteral("focusednode=99"), QStringLiteral("topnode=-3")},
  };
  for (const QStringList& entries : cases) {
    // Every case needs the same start. The second one collapses A, the parent of the current A2,
    // so the tree has to be expanded again.
    view->expandAll();
    view->setCurrentIndex(view->FindProxy()->mapFromSource(Node(*model, QStringLiteral("A2"))));
    view->scrollToTop();
    QApplication::processEvents();
    Store(entries);
    Svc.TreeList_LoadStatus(view.get(), 1, QStringLiteral("StatusTest"));
    QApplication::processEvents();
    EXPECT_EQ(CurrentId(*view), QStringLiteral("A2")) << entries.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TopId(*view), QStringLiteral("R")) << entries.join(QLatin1Char('|')).toStdString();
  }
  // An id is matched whole: "A" does not take the entry of "A1".
  Store({QStringLiteral("A1=0")});
  Svc.TreeList_LoadStatus(view.get(), 1, QStringLiteral("StatusTest"));
  // A1 is a leaf, so its entry collapses nothing; a match on the beginning of the id would have
  // put A in this list.
  EXPECT_TRUE(Collapsed(*view).isEmpty()) << Collapsed(*view).join(QLatin1Char(',')).toStdString();
  // No stored list: nothing changes.
  view->collapseAll();
  Svc.TreeList_LoadStatus(view.get(), 1, QStringLiteral("NoSuchKey"));
  // All six parents are still collapsed. Without a stored list the load does not expand the
  // unlisted nodes either.
  EXPECT_EQ(Collapsed(*view).size(), 6);
}

// --- toolbar arrangement -------------------------------------------------------

QString BarsKey() { return QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Bars"); }

// The groups of Bars.ini as python3's configparser reads them:
// "group|itemname|visible" per line.
QStringList ReadBarsIni() {
  // RawConfigParser leaves percent signs alone, where the plain parser would try to interpolate
  // them. A section without one of the two keys raises, which shows as a non-zero exit code.
  const QString script = QStringLiteral(
      "import configparser,sys\n"
      "c=configparser.RawConfigParser()\n"
      "c.read(sys.argv[1],encoding='utf-8')\n"
      "for s in c.sections(): print(s+'|'+c.get(s,'ItemName')+'|'+c.get(s,'Visible'))\n");
  const auto r = xqvtest::runProcess(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), script, XqvSettingsFilePath(BarsKey())});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Sorting makes the result independent of the order in the file; the zero-padded link numbers
  // then sort by position.
  lines.sort();
  return lines;
}

class Toolbars : public ServiceTest {
 protected:
  // Each name becomes an item of the manager and a link on the bar. Items that should exist
  // without a link are added to the manager alone.
  void Fill(TXqvBarManager& aManager, TXqvBar& aBar, const QStringList& aNames) {
    for (const QString& n : aNames) aBar.AddLink(aManager.AddButton(n));
  }
  // A hidden link is written with a minus behind its name, so one list shows both order and
  // visibility.
  QStringList Links(const TXqvBar& aBar) {
    QStringList out;
    for (const TXqvItemLinkInfo& l : aBar.GetLinks()) out << l.ItemName + (l.Visible ? QString() : QStringLiteral("-"));
    return out;
  }
};

TEST_F(Toolbars, FiveLinksOneItemGoneLoadFourAndSaveOverPositionsWithoutRemoving) {
  {
    // This manager lives in a block of its own, so the first arrangement reaches the second
    // manager through the file alone.
    TXqvBarManager manager;
    TXqvBar* bar = manager.AddBar(QStringLiteral("barQuickAccess"));
    Fill(manager, *bar, {"btnSave", "btnUndo", "btnRedo", "btnPrint", "btnHelp"});
    // Position 1 is btnUndo.
    bar->SetLinkVisible(1, false);
    Svc.SaveToRegistry_BarItems(bar, BarsKey());
  }
  EXPECT_EQ(QFileInfo(XqvSettingsFilePath(BarsKey())).fileName(), QStringLiteral("Bars.ini"));
  // The program's window: "btnHelp" no longer exists, the designed bar
  // differs.
  TXqvBarManager manager;
  TXqvBar* bar = manager.AddBar(QStringLiteral("barQuickAccess"));
  Fill(manager, *bar, {"btnPrint", "btnSave"});
  // Undo and Redo exist in the manager but not on the bar, so the load has to find items by name
  // and link them itself.
  manager.AddButton(QStringLiteral("btnUndo"));
  manager.AddButton(QStringLiteral("btnRedo"));
  Svc.LoadFromRegistry_BarItems(bar, BarsKey());
  // The designed links are replaced by the stored order, Undo comes back hidden, and the entry for
  // the missing btnHelp is passed over.
  EXPECT_EQ(Links(*bar), QStringList({"btnSave", "btnUndo-", "btnRedo", "btnPrint"}));

  // Moves btnPrint from the end to the front, giving Print, Save, Undo, Redo.
  bar->MoveLink(3, 0);
  Svc.SaveToRegistry_BarItems(bar, BarsKey());
  // Four links overwrite positions 000 to 003. Position 004 is left from the first save, which is
  // how btnHelp keeps its place while it does not exist.
  EXPECT_EQ(ReadBarsIni(), QStringList({"barQuickAccess\\ItemLink000|btnPrint|1", "barQuickAccess\\ItemLink001|btnSave|1",
                                        "barQuickAccess\\ItemLink002|btnUndo|0", "barQuickAccess\\ItemLink003|btnRedo|1",
                                        "barQuickAccess\\ItemLink004|btnHelp|1"}));

  // Once "btnHelp" exists again, the position left in place offers it.
  manager.AddButton(QStringLiteral("btnHelp"));
  Svc.LoadFromRegistry_BarItems(bar, BarsKey());
  EXPECT_EQ(Links(*bar), QStringList({"btnPrint", "btnSave", "btnUndo-", "btnRedo", "btnHelp"}));
  EXPECT_TRUE(Log()->Lines.isEmpty()) << Log()->Lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Toolbars, ARootWithoutLinksKeepsTheDesignedBarAndWrongClassesLog) {
  TXqvBarManager manager;
  TXqvBar* bar = manager.AddBar(QStringLiteral("barQuickAccess"));
  Fill(manager, *bar, {"btnSave", "btnUndo"});
  TXqvBar* other = manager.AddBar(QStringLiteral("barOther"));
  Fill(manager, *other, {"btnX"});
  // Gives the file a section for barOther and none for barQuickAccess, so the load below finds the
  // file but no links for its bar and must not empty it.
  Svc.SaveToRegistry_BarItems(other, BarsKey());
  Svc.LoadFromRegistry_BarItems(bar, BarsKey());
  EXPECT_EQ(Links(*bar), QStringList({"btnSave", "btnUndo"}));

  QObject notABar;
  // Removed so that the last check can show that saving a wrong object writes no file.
  QFile::remove(XqvSettingsFilePath(BarsKey()));
  Svc.SaveToRegistry_BarItems(&notABar, BarsKey());
  Svc.LoadFromRegistry_BarItems(manager.Item(QStringLiteral("btnSave")), BarsKey());
  EXPECT_EQ(Log()->Lines.count(QStringLiteral("Object passed as parameter is not a TcxBar")), 2);
  EXPECT_FALSE(QFileInfo::exists(XqvSettingsFilePath(BarsKey())));
}

// --- colour buttons -----------------------------------------------------------

class ColourButtons : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // New lists for each test, because repainting a button changes the picture texts in them.
    small = TXqvImageList::Create(TXqvImageListKind::Small);
    large = TXqvImageList::Create(TXqvImageListKind::Large);
    manager.SetImages(small.get(), large.get());
    button = manager.AddButton(QStringLiteral("btnTextColor"));
    button->SetImageIndex(44);
    // Registers the untouched grey texts as the source of each repaint. Starting from the list's
    // current text would fail the second time, when the greys are already replaced.
    for (int i : {43, 44, 55}) XqvSetColorButtonSources(i, small->GetSvgText(i), large->GetSvgText(i));
  }
  // Declared before the manager, which is given plain pointers to them, so they are destroyed
  // after it.
  std::unique_ptr<TXqvImageList> small, large;
  TXqvBarManager manager;
  TXqvBarButton* button = nullptr;
};

TEST_F(ColourButtons, TheColourAndItsShadeReplaceTheGreysInBothTextsAndOnScreen) {
  struct TCase {
    TColor Color;
    bool NoneIsBlack;
    const char* Fill;
    const char* Shade;  // each channel at 70 %, a black one lightened
  };
  // The shade is cut down, not rounded: 238 times 0.7 is 166.6 and gives A6, 255 times 0.7 is
  // 178.5 and gives B2. Black would stay black at 70 %, so it gets 4C. The black switch matters
  // for clNone alone; red gives the same result either way.
  const TCase cases[] = {{clNone, false, "#EEEEEE", "#A6A6A6"},
                         {clNone, true, "#000000", "#4C4C4C"},
                         {XqvRGB(255, 0, 0), false, "#FF0000", "#B20000"},
                         {kRed, true, "#FF0000", "#B20000"}};
  TXqvBar* bar = manager.AddBar(QStringLiteral("barColours"));
  bar->AddLink(button);
  button->SetLarge(true);
  // A real view on the bar, to see that a changed list also reaches a button already on screen.
  TXqvToolbarView view(bar, TXqvItemViewStyle::Large, nullptr);
  view.show();
  for (const TCase& c : cases) {
    Svc.RepaintBarButtonColor(button, c.Color, c.NoneIsBlack);
    const QString fill = QLatin1String(c.Fill);
    const QString expectedShade = QLatin1String(c.Shade);
    for (TXqvImageList* list : {small.get(), large.get()}) {
      const QString svg = list->GetSvgText(44);
      EXPECT_TRUE(svg.contains(fill)) << c.Fill;
      EXPECT_TRUE(svg.contains(expectedShade)) << c.Fill << " " << expectedShade.toStdString();
      EXPECT_FALSE(svg.contains(QLatin1String("#CCCCCC"), Qt::CaseInsensitive)) << c.Fill;
      EXPECT_FALSE(svg.contains(QLatin1String("#999999"), Qt::CaseInsensitive)) << c.Fill;
    }
    // The middle of the colour bar, in the list and on the button.
    EXPECT_EQ(large->Pixmap(44).toImage().pixelColor(16, 27).name().toUpper(), fill) << c.Fill;
    // Lets the view handle the change before it is grabbed.
    QApplication::processEvents();
    const QImage shown = view.ItemView(button)->grab().toImage();
    // Looks for one pixel of the exact colour anywhere, so the test does not depend on where the
    // button places its picture.
    bool found = false;
    for (int y = 0; y < shown.height() && !found; ++y)
      for (int x = 0; x < shown.width() && !found; ++x) found = shown.pixelColor(x, y).name().toUpper() == fill;
    EXPECT_TRUE(found) << c.Fill;
  }
  // The other buttons' sources are left as they were.
  EXPECT_TRUE(small->GetSvgText(43).contains(QLatin1String("#CCCCCC")));
  EXPECT_TRUE(Log()->Lines.isEmpty()) << Log()->Lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ColourButtons, WrongInputRaisesOrLogsAsItShould) {
  // SetUp registered sources for 43, 44 and 55. For an index outside these the service raises an
  // exception and does not merely log.
  button->SetImageIndex(12);
  try {
    Svc.RepaintBarButtonColor(button, kRed, false);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Internal Error: Unknown color icon index."));
  }
  // A known index again, so what follows tests the wrong object and the bad texts. These cases log
  // and do not raise.
  button->SetImageIndex(55);
  QObject notAnItem;
  Svc.RepaintBarButtonColor(&notAnItem, kRed, false);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("Object passed as parameter is not a TdxBarItem")));

  // Only the small source is emptied; the large one keeps its text.
  XqvSetColorButtonSources(55, QString(), large->GetSvgText(55));
  Svc.RepaintBarButtonColor(button, kRed, false);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("TXqvCliServiceDevExpress.RepaintBarButtonColor => Invalid image string content")));

  // A small text that is no SVG costs the small picture only.
  const QString before = small->GetSvgText(55);
  XqvSetColorButtonSources(55, QStringLiteral("not an svg #CCCCCC"), large->GetSvgText(55));
  Svc.RepaintBarButtonColor(button, kRed, false);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("TXqvCliServiceDevExpress.RepaintBarButtonColor => Load 16x")));
  // The log is not cleared within this test, so each check looks for a message that no earlier
  // step could have written.
  EXPECT_FALSE(Log()->Contains(QStringLiteral("Load 32x")));
  // The failed load leaves the small picture as it was, while the large one is still repainted.
  EXPECT_EQ(small->GetSvgText(55), before);
  EXPECT_TRUE(large->GetSvgText(55).contains(QLatin1String("#FF0000")));
}

// --- common set-ups and find panels ---------------------------------------------

TEST_F(ServiceTest, AFindPanelTheUserClosedStaysHiddenAndResetStartsEveryPanelHidden) {
  Options()->Visible = {QStringLiteral("grdTopics"), QStringLiteral("tlKeywords")};
  {
    TXqvGridView grid;
    // The object name is the key under which the panel's state is remembered, so it has to be set
    // before the set-up call.
    grid.setObjectName(QStringLiteral("grdTopics"));
    // Switched on beforehand so that the set-up has something to switch off.
    grid.setAlternatingRowColors(true);
    Svc.SetupCommonProperties_GridView(&grid);
    EXPECT_TRUE(grid.IsFindPanelVisible());
    EXPECT_TRUE(grid.FindProxy()->CaseInsensitive());
    EXPECT_FALSE(grid.alternatingRowColors());
    grid.HideFindPanel();  // the user closes it
  }
  // Closing the panel reached the options without a further call, so the set-up has tied the view
  // to them.
  EXPECT_FALSE(Options()->Visible.contains(QStringLiteral("grdTopics")));
  TXqvGridView again;
  again.setObjectName(QStringLiteral("grdTopics"));
  Svc.SetupCommonProperties_GridView(&again);
  EXPECT_FALSE(again.IsFindPanelVisible());
  again.ShowFindPanel();
  EXPECT_TRUE(Options()->Visible.contains(QStringLiteral("grdTopics")));

  TXqvTreeList tree;
  tree.setObjectName(QStringLiteral("tlKeywords"));
  Svc.SetupCommonProperties_TreeList(&tree);
  EXPECT_TRUE(tree.IsFindPanelVisible());
  // The grid searches without regard to case, the tree does not.
  EXPECT_FALSE(tree.FindProxy()->CaseInsensitive());

  // Started with -reset: every panel starts hidden.
  Global()->SetResetSettings(true);
  TXqvGridView afterReset;
  afterReset.setObjectName(QStringLiteral("grdTopics"));
  Svc.SetupCommonProperties_GridView(&afterReset);
  TXqvTreeList treeAfterReset;
  treeAfterReset.setObjectName(QStringLiteral("tlKeywords"));
  Svc.SetupCommonProperties_TreeList(&treeAfterReset);
  EXPECT_FALSE(afterReset.IsFindPanelVisible());
  EXPECT_FALSE(treeAfterReset.IsFindPanelVisible());
  EXPECT_TRUE(Log()->Lines.isEmpty()) << Log()->Lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServiceTest, ControlsOfTheWrongClassLogAndChangeNothing) {
  QObject plain;
  // The right class but without a model; it is treated like an object of the wrong class.
  QTreeView noModel;
  TXqvGridView grid;
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    // The calls marked null are the silent ones: they return an empty list or do nothing, and
    // leave no line in the log.
    const char* Logged;  // nullptr: nothing logged
  };
  const QString notATree = QStringLiteral("Object passed as parameter is not a TcxCustomTreeList");
  const TCase cases[] = {
      {"bar manager", [&] { Svc.SetupCommonProperties_BarManager(&plain); }, "is not a TdxBarManager"},
      {"grid view", [&] { Svc.SetupCommonProperties_GridView(&plain); }, "is not a TcxGridTableView"},
      {"tree set-up", [&] { Svc.SetupCommonProperties_TreeList(&grid); }, "is not a TcxCustomTreeList"},
      {"vertical grid", [&] { Svc.SetupCommonProperties_VerticalGrid(&grid); }, "is not a TcxCustomVerticalGrid"},
      {"expand", [&] { Svc.TreeList_ExpandFirstLevelAndSelectFirstChild(&noModel); }, "is not a TcxCustomTreeList"},
      {"save status", [&] { Svc.TreeList_SaveStatus(&plain, 0, QStringLiteral("K")); }, "is not a TcxCustomTreeList"},
      {"load status", [&] { Svc.TreeList_LoadStatus(&grid, 0, QStringLiteral("K")); }, "is not a TcxCustomTreeList"},
      {"select", [&] { Svc.TreeList_SelectNodesByColumnIds(&plain, {QStringLiteral("A")}, 0, true, true); },
       "is not a TcxCustomTreeList"},
      {"save checks", [&] { EXPECT_TRUE(Svc.TreeList_SaveCheckStatus(&plain, 0).isEmpty()); }, nullptr},
      {"restore checks", [&] { Svc.TreeList_RestoreCheckStatus(&plain, 0, {QStringLiteral("A")}); }, nullptr},
      {"save selection", [&] { EXPECT_TRUE(Svc.TreeList_SaveSelection(&grid).isEmpty()); }, nullptr},
      {"restore selection", [&] { Svc.TreeList_RestoreSelection(&plain, {}); }, nullptr},
      {"font names", [&] { EXPECT_TRUE(Svc.BarEditItem_GetMRUFontNames(&plain).isEmpty()); }, nullptr},
      {"dock hide", [&] { Svc.DockPanelHide(&plain); }, nullptr},
      {"dock show", [&] { Svc.DockPanelShow(&plain, &plain, xdtLeft, 0); }, nullptr},
  };
  for (const TCase& c : cases) {
    // Cleared for each case, since exactly one line is expected from a logging call.
    Log()->Lines.clear();
    c.Call();
    if (c.Logged)
      EXPECT_TRUE(Log()->Lines.size() == 1 && Log()->Lines.first().contains(QLatin1String(c.Logged)))
          << c.Name << ": " << Log()->Lines.join(QLatin1Char('\n')).toStdString();
    else
      EXPECT_TRUE(Log()->Lines.isEmpty()) << c.Name;
  }
  EXPECT_FALSE(grid.IsFindPanelVisible());
  // The counterpart: the same set-up calls with controls of the right class log nothing.
  TXqvVerticalGrid vertical;
  Log()->Lines.clear();
  Svc.SetupCommonProperties_VerticalGrid(&vertical);
  TXqvBarManager manager;
  Svc.SetupCommonProperties_BarManager(&manager);
  EXPECT_TRUE(Log()->Lines.isEmpty());
}

// --- tree operations ------------------------------------------------------------

class TreeOperations : public ServiceTest {
 protected:
  // The view shows the model directly, without a find proxy, so indexes from Node can be used as
  // they are, unlike in the tests on stored status.
  void SetUp() override {
    ServiceTest::SetUp();
    model = Tree();
    view.setModel(model.get());
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.resize(240, 300);
    view.show();
    QApplication::processEvents();
  }
  // selectedRows counts fully selected rows, which is why Select adds the Rows flag. The result is
  // sorted, because selection order is not what these tests compare.
  QStringList Selected() {
    QStringList ids;
    for (const QModelIndex& i : view.selectionModel()->selectedRows(1)) ids << i.data().toString();
    ids.sort();
    return ids;
  }
  void Select(const QStringList& anIds) {
    view.selectionModel()->clearSelection();
    for (const QString& id : anIds)
      view.selectionModel()->select(Node(*model, id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Declared before the view so that it is destroyed after it.
  std::unique_ptr<QStandardItemModel> model;
  QTreeView view;
};

TEST_F(TreeOperations, NodesAreSelectedByTheirIds) {
  struct TCase {
    QStringList Ids;
    int Column;
    bool Clear, CaseInsensitive;
    QStringList Expected;
  };
  // Every case starts with A and C selected. In the third, b1 finds B1 without regard to case, zz
  // finds nothing and A and C stay. A column that does not exist leaves the selection alone even
  // when clearing is asked for.
  const TCase cases[] = {
      {{}, 1, false, false, {"A", "C"}},                           // empty list, no clearing: unchanged
      {{QString(), QString()}, 1, true, false, {}},                // only empty ids: cleared
      {{"b1", "E1", "zz"}, 1, false, true, {"A", "B1", "C", "E1"}},  // kept, added without case
      {{"b1", "E1"}, 1, true, false, {"E1"}},                      // exact comparison
      {{"A1", "B11"}, 2, true, false, {"A", "C"}},                 // no such column: ignored
      {{"A1", "B11"}, -1, true, false, {"A", "C"}},
  };
  for (const TCase& c : cases) {
    Select({QStringLiteral("A"), QStringLiteral("C")});
    Svc.TreeList_SelectNodesByColumnIds(&view, c.Ids, c.Column, c.Clear, c.CaseInsensitive);
    EXPECT_EQ(Selected(), c.Expected) << c.Ids.join(QLatin1Char(',')).toStdString() << " " << c.Column;
  }
  // Save and restore give back exactly the nodes saved.
  Select({QStringLiteral("B11"), QStringLiteral("D")});
  const QList<QPersistentModelIndex> saved = Svc.TreeList_SaveSelection(&view);
  // A different selection in between shows that restoring replaces what is selected: R must be
  // gone afterwards.
  Select({QStringLiteral("R")});
  Svc.TreeList_RestoreSelection(&view, saved);
  EXPECT_EQ(Selected(), QStringList({QStringLiteral("B11"), QStringLiteral("D")}));
}

TEST_F(TreeOperations, ChecksExpansionAndTheCancelledEdit) {
  // Every text contains the empty string, so this finds the column 0 item of every node at every
  // level.
  for (QStandardItem* item : model->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive, 0))
    item->setCheckable(true);
  for (const char* id : {"A2", "B11", "E"}) model->itemFromIndex(Node(*model, QLatin1String(id)))->setCheckState(Qt::Checked);
  const QStringList checked = Svc.TreeList_SaveCheckStatus(&view, 1);
  EXPECT_EQ(checked, QStringList({"A2", "B11", "E"}));
  for (QStandardItem* item : model->findItems(QString(), Qt::MatchContains | Qt::MatchRecursive, 0))
    item->setCheckState(Qt::Unchecked);
  // Checked but not in the list restored next, to show that restoring adds checks and does not
  // remove others.
  model->itemFromIndex(Node(*model, QStringLiteral("D")))->setCheckState(Qt::Checked);
  // The lower-case a2 does not match A2, so ids are compared exactly here and A2 stays unchecked.
  Svc.TreeList_RestoreCheckStatus(&view, 1, {QStringLiteral("a2"), QStringLiteral("B11"), QStringLiteral("E")});
  EXPECT_EQ(Svc.TreeList_SaveCheckStatus(&view, 1), QStringList({"B11", "D", "E"}));

  view.collapseAll();
  Svc.TreeList_ExpandFirstLevelAndSelectFirstChild(&view);
  EXPECT_TRUE(view.isExpanded(Node(*model, QStringLiteral("R"))));
  EXPECT_FALSE(view.isExpanded(Node(*model, QStringLiteral("A"))));
  // The first child of R is current, yet A itself stays collapsed: one level is opened and no
  // more.
  EXPECT_EQ(CurrentId(view), QStringLiteral("A"));

  // The first top-level node without children is focused itself.
  QStandardItemModel flat;
  flat.appendRow(new QStandardItem(QStringLiteral("Only")));
  QTreeView flatView;
  flatView.setModel(&flat);
  Svc.TreeList_ExpandFirstLevelAndSelectFirstChild(&flatView);
  EXPECT_EQ(flatView.currentIndex().data().toString(), QStringLiteral("Only"));

  // An edit in place cancelled: the editor goes and the text stays.
  const QModelIndex a = Node(*model, QStringLiteral("A"));
  view.setCurrentIndex(a);
  view.edit(a);
  QApplication::processEvents();
  // The guarded pointer turns null when the editor is deleted, which is how its end is seen below.
  QPointer<QLineEdit> editor = view.viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Changed"));
  Svc.TreeList_CancelEdit(&view);
  // The editor is removed by a deferred delete, which processEvents does not carry out at this
  // loop level, so the event has to be sent explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_EQ(a.data().toString(), QStringLiteral("Topic A"));
  EXPECT_TRUE(editor.isNull());
  Svc.TreeList_CancelEdit(&view);  // nothing to cancel
}

// --- dock panels, font names, palette colours, images --------------------------

TEST_F(ServiceTest, DockPanelsAreShownDockedAgainAndActivated) {
  QMainWindow window;
  window.setCentralWidget(new QTextEdit);
  TXqvDockSite site(&window);
  // Without animation a sliding panel arrives at once and the checks need not wait.
  site.AnimationMs = 0;
  TXqvDockPanel* toc = site.AddPanel(QStringLiteral("pnlToc"), QStringLiteral("Contents"), 21, Qt::LeftDockWidgetArea, 200);
  auto* tree = new QTreeView;
  toc->SetContent(tree);
  TXqvDockPanel* props = site.AddPanel(QStringLiteral("pnlProps"), QStringLiteral("Properties"), 71,
                                       Qt::RightDockWidgetArea, 180);
  props->SetContent(new QTextEdit);
  window.resize(800, 500);
  window.show();
  QApplication::processEvents();

  Svc.DockPanelHide(toc);
  EXPECT_FALSE(toc->IsPanelVisible());
  // Called with the content and not the panel, so the service has to find the panel that contains
  // the tree.
  Svc.DockPanel_ShowParentDockPanel(tree);
  EXPECT_TRUE(toc->IsPanelVisible());
  EXPECT_EQ(site.ActivePanel(), toc);

  // Undocked: docked to the side asked for first.
  window.removeDockWidget(props);
  ASSERT_EQ(props->PanelParent(), nullptr);
  // The panel was on the right before, so the bottom area shows that the side asked for is used
  // for a panel without a parent.
  Svc.DockPanelShow(props, &site, xdtBottom, 0);
  EXPECT_EQ(window.dockWidgetArea(props), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(props->isVisible());
  EXPECT_EQ(site.ActivePanel(), props);

  // Auto-hidden and hidden: its button comes back and it slides out.
  site.SetAutoHide(toc, true);
  Svc.DockPanelHide(toc);
  EXPECT_FALSE(toc->IsPanelVisible());
  // The panel stays auto-hidden, although a side is passed; it is not docked there.
  Svc.DockPanelShow(toc, &site, xdtRight, 0);
  EXPECT_TRUE(toc->IsPanelVisible());
  EXPECT_TRUE(toc->IsAutoHidden());
  EXPECT_EQ(site.SlidOutPanel(), toc);
  // Each begun update must have been ended, or the site would stay locked.
  EXPECT_EQ(site.UpdateCount(), 0);
}

TEST_F(ServiceTest, FontNamesKeepTheirOrder) {
  TXqvBarManager manager;
  TXqvBarFontNameCombo* combo = manager.AddFontNameCombo(QStringLiteral("cbxFontName"));
  // Neither sorted nor reversed order would give this list back.
  Svc.BarEditItem_SetMRUFontNames(combo, {QStringLiteral("Verdana"), QStringLiteral("Arial"), QStringLiteral("Courier New")});
  EXPECT_EQ(Svc.BarEditItem_GetMRUFontNames(combo), QStringList({"Verdana", "Arial", "Courier New"}));
  Svc.BarEditItem_SetMRUFontNames(combo, {});
  EXPECT_TRUE(Svc.BarEditItem_GetMRUFontNames(combo).isEmpty());
}

TEST_F(ServiceTest, PaletteColoursFollowTheCurrentPalette) {
  // The palette belongs to the whole application and is put back below. The checks in between are
  // EXPECTs, so a failing one does not skip that.
  const QPalette old = QApplication::palette();
  QPalette dark = old;
  dark.setColor(QPalette::Base, QColor(36, 36, 36));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  for (const QPalette& p : {old, dark}) {
    QApplication::setPalette(p);
    const QColor base = p.color(QPalette::Active, QPalette::Base), text = p.color(QPalette::Active, QPalette::Text);
    // The names are written in unusual case on purpose of the check: fuchsia would come back if
    // they were compared exactly.
    EXPECT_EQ(Svc.GetSkinColorFor(QStringLiteral("editor"), QStringLiteral("BACKGROUND"), kFuchsia),
              XqvRGB(base.red(), base.green(), base.blue()));
    const TXqvSkinSettings s = Svc.GetSkinSettings();
    EXPECT_EQ(s.EditorBackgroundColor, XqvRGB(base.red(), base.green(), base.blue()));
    EXPECT_EQ(s.EditorTextColor, XqvRGB(text.red(), text.green(), text.blue()));
  }
  QApplication::setPalette(old);
  // A known group with an unknown colour and an unknown group with a known colour both end at the
  // default.
  EXPECT_EQ(Svc.GetSkinColorFor(QStringLiteral("Editor"), QStringLiteral("Sparkle"), kFuchsia), kFuchsia);
  EXPECT_EQ(Svc.GetSkinColorFor(QStringLiteral("NoGroup"), QStringLiteral("Text"), kLime), kLime);
}

TEST_F(ServiceTest, ImagesAreCopiedIntoImageControlsAndImages) {
  auto list = TXqvImageList::Create(TXqvImageListKind::Large);
  QLabel label;
  Svc.ImageListToImage(list.get(), 21, &label);
  EXPECT_EQ(label.pixmap().size(), QSize(32, 32));
  QImage image;
  // A QImage is no QObject, so this goes by another pointer type than the label does; the pixels
  // must equal the list's own picture.
  Svc.ImageListToImage(list.get(), 21, &image);
  EXPECT_EQ(image, list->Pixmap(21).toImage());

  QObject plain;
  struct TCase {
    std::function<void()> Call;
    const char* Message;
  };
  // The null image is cast because a bare nullptr would not say which pointer type is meant.
  const TCase cases[] = {
      {[&] { Svc.ImageListToImage(&plain, 3, &label); }, "Invalid image list object"},
      {[&] { Svc.ImageListToImage(list.get(), 3, &plain); }, "Invalid image object"},
      {[&] { Svc.ImageListToImage(list.get(), 3, static_cast<QImage*>(nullptr)); }, "Invalid image object"},
  };
  for (const TCase& c : cases) {
    Log()->Lines.clear();
    try {
      c.Call();
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QLatin1String(c.Message));
    }
    // A failure is both raised and logged, and the log line carries the index of the call, 3, with
    // the objects written as OBJECT.
    EXPECT_TRUE(Log()->Contains(QStringLiteral("TXqvCliServiceDevExpress.ImageListToImage(OBJECT, 3, OBJECT)")));
  }
}

}  // namespace
