// The dock site: layouts saved and restored (and refused whole), close
// queries, auto-hide with its edge bars and slide-out, floating rules, the
// maximised panel, the active panel and keys of floating panels.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

#include "Xqv.Cli.Ui.Controls.Docking.h"

namespace {

// The design of the main window: the table of contents on the left, a
// tabbed container of library and keywords and the topic properties on the
// right, find results below.
struct TSite {
  explicit TSite(bool aWithFindResults = true) {
    window.setObjectName(QStringLiteral("winMain"));
    window.resize(1000, 700);
    window.setCentralWidget(central = new QTextEdit);
    site = std::make_unique<TXqvDockSite>(&window);
    site->AnimationMs = 0;
    toc = Add("pnlToc", "Table of contents", Qt::LeftDockWidgetArea, 233);
    library = Add("pnlLibrary", "Library", Qt::RightDockWidgetArea, 216);
    keywords = Add("pnlKeywords", "Keywords", Qt::RightDockWidgetArea, 216);
    site->TabPanels(library, keywords);
    properties = Add("pnlTopicProperties", "Topic properties", Qt::RightDockWidgetArea, 216);
    if (aWithFindResults) findResults = Add("pnlFindResults", "Find results", Qt::BottomDockWidgetArea, 150);
    window.show();
    window.activateWindow();
    Settle();
  }
  TXqvDockPanel* Add(const char* aName, const char* aCaption, Qt::DockWidgetArea aArea, int aSize) {
    TXqvDockPanel* p = site->AddPanel(QString::fromLatin1(aName), QString::fromLatin1(aCaption), -1, aArea, aSize);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(aName) + QStringLiteral("Edit"));
    p->SetContent(edit);
    return p;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  QStringList Buttons(Qt::DockWidgetArea aArea) const {
    QStringList out;
    for (QToolButton* b : site->AutoHideButtons(aArea))
      if (b->isVisibleTo(&window)) out << b->text();
    return out;
  }
  QMainWindow window;
  QTextEdit* central = nullptr;
  std::unique_ptr<TXqvDockSite> site;
  TXqvDockPanel *toc, *library, *keywords, *properties, *findResults = nullptr;
};

}  // namespace

TEST(DockSite, ALayoutWithAnAutoHiddenContainerAndAFloatingPanelComesBack) {
  TSite s;
  s.site->SetAutoHide(s.keywords, true);  // takes the whole container along
  EXPECT_TRUE(s.library->IsAutoHidden());
  s.properties->setFloating(true);
  s.properties->move(s.window.geometry().topLeft() + QPoint(300, 200));
  s.site->SetPanelVisible(s.findResults, false);
  TSite::Settle();
  const QByteArray layout = s.site->SaveLayout();

  // Something else: everything docked again, the floating panel back.
  s.site->SetAutoHide(s.library, false);
  s.properties->setFloating(false);
  s.site->SetPanelVisible(s.findResults, true);
  s.site->SetAutoHide(s.toc, true);
  TSite::Settle();
  ASSERT_FALSE(s.keywords->IsAutoHidden());

  ASSERT_TRUE(s.site->RestoreLayout(layout));
  TSite::Settle();
  EXPECT_TRUE(s.toc->IsDocked());
  EXPECT_EQ(s.toc->DockArea(), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(s.library->IsAutoHidden());
  EXPECT_TRUE(s.keywords->IsAutoHidden());
  EXPECT_EQ(s.keywords->PanelParent(), s.site->AutoHideBar(Qt::RightDockWidgetArea));
  EXPECT_TRUE(s.properties->IsFloating());
  EXPECT_EQ(s.properties->PanelParent(), s.properties);
  EXPECT_FALSE(s.findResults->IsPanelVisible());
  EXPECT_EQ(s.Buttons(Qt::RightDockWidgetArea), (QStringList{QStringLiteral("Library"), QStringLiteral("Keywords")}));
  EXPECT_TRUE(s.Buttons(Qt::LeftDockWidgetArea).isEmpty());
  // The container docks again where it was, tabbed.
  s.site->SetAutoHide(s.library, false);
  TSite::Settle();
  EXPECT_TRUE(s.keywords->IsDocked());
  EXPECT_TRUE(s.window.tabifiedDockWidgets(s.library).contains(s.keywords));
  EXPECT_EQ(s.library->Content()->parentWidget(), s.library);
}

TEST(DockSite, ARestoreRefusesAnythingButAWholeLayoutOfItsOwnPanels) {
  TSite s;
  s.site->SetAutoHide(s.properties, true);
  TSite::Settle();
  const QByteArray good = s.site->SaveLayout();
  // A layout of a site with one panel less, and one with a panel more.
  QByteArray fewer, more;
  {
    TSite other(false);
    fewer = other.site->SaveLayout();
  }
  {
    TSite other;
    other.Add("pnlExtra", "Extra", Qt::BottomDockWidgetArea, 100);
    more = other.site->SaveLayout();
  }
  QByteArray flipped = good;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x20);
  QByteArray random(good.size(), Qt::Uninitialized);
  for (char& c : random) c = char(QRandomGenerator::global()->bounded(256));
  QByteArray randomWithMagic = good.left(8) + random;

  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {{"empty", QByteArray()},
               {"random bytes", random},
               {"random bytes after the magic", randomWithMagic},
               {"truncated", good.left(good.size() / 2)},
               {"one byte short", good.chopped(1)},
               {"a byte changed", flipped},
               {"a panel the site lacks", more},
               {"a panel of the site left out", fewer}};
  for (const auto& c : cases) {
    const QByteArray before = s.site->SaveLayout();
    EXPECT_FALSE(s.site->RestoreLayout(c.Bytes)) << c.Name;
    TSite::Settle();
    EXPECT_EQ(s.site->SaveLayout(), before) << c.Name;
    EXPECT_TRUE(s.properties->IsAutoHidden()) << c.Name;
    EXPECT_EQ(s.site->UpdateCount(), 0) << c.Name;
  }
  EXPECT_TRUE(s.site->RestoreLayout(good));
}

TEST(DockSite, ARefusedCloseKeepsThePanelDockedOrFloating) {
  TSite s;
  int asked = 0;
  s.toc->OnCloseQuery = [&](TXqvDockPanel&) {
    ++asked;
    return false;
  };
  QTest::mouseClick(s.toc->CaptionBar()->CloseButton(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(s.toc->isVisible());
  EXPECT_TRUE(s.toc->IsPanelVisible());
  s.toc->setFloating(true);
  TSite::Settle();
  EXPECT_FALSE(s.toc->close());
  EXPECT_TRUE(s.toc->isVisible());
  // A panel without a query closes.
  EXPECT_TRUE(s.properties->close());
  EXPECT_FALSE(s.properties->IsPanelVisible());
}

TEST(DockSite, AutoHideOnAndOffWithTheEdgeBarAndTheSlideOut) {
  TSite s;
  const QPoint tocBefore = s.toc->geometry().topLeft();
  QTest::mouseClick(s.properties->CaptionBar()->PinButton(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_TRUE(s.properties->IsAutoHidden());
  EXPECT_FALSE(s.properties->isVisible());
  EXPECT_EQ(s.Buttons(Qt::RightDockWidgetArea), QStringList{QStringLiteral("Topic properties")});
  EXPECT_TRUE(s.site->AutoHideBar(Qt::RightDockWidgetArea)->isVisible());

  // A click on its button slides it out over the central area, focused.
  QToolButton* button = s.site->AutoHideButtons(Qt::RightDockWidgetArea).value(0);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  TSite::Settle();
  EXPECT_EQ(s.site->SlidOutPanel(), s.properties);
  QFrame* slide = s.site->SlideWindow();
  EXPECT_TRUE(slide->isVisible());
  EXPECT_GE(slide->geometry().right(), s.central->geometry().right());
  EXPECT_LT(slide->geometry().right(), s.site->AutoHideBar(Qt::RightDockWidgetArea)->geometry().left());
  EXPECT_EQ(slide->width(), 216);
  EXPECT_TRUE(slide->isAncestorOf(s.properties->Content()));
  EXPECT_EQ(s.site->ActivePanel(), s.properties);
  // It slides back when the focus goes elsewhere.
  s.central->setFocus();
  TSite::Settle();
  EXPECT_EQ(s.site->SlidOutPanel(), nullptr);
  EXPECT_FALSE(slide->isVisible());

  // Slid out without the focus, it slides back when the pointer leaves.
  s.site->LeaveDelayMs = 10;
  s.site->SlideOut(s.properties, false);
  TSite::Settle();
  ASSERT_EQ(s.site->SlidOutPanel(), s.properties);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(slide, &leave);
  QTRY_COMPARE(s.site->SlidOutPanel(), static_cast<TXqvDockPanel*>(nullptr));

  // The pin of the slid-out caption docks it again where it was.
  s.site->SlideOut(s.properties);
  TSite::Settle();
  auto* pin = slide->findChild<QToolButton*>(QStringLiteral("CaptionPin"));
  ASSERT_NE(pin, nullptr);
  QTest::mouseClick(pin, Qt::LeftButton);
  TSite::Settle();
  EXPECT_FALSE(s.properties->IsAutoHidden());
  EXPECT_TRUE(s.properties->IsDocked());
  EXPECT_EQ(s.properties->DockArea(), Qt::RightDockWidgetArea);
  EXPECT_EQ(s.properties->Content()->parentWidget(), s.properties);
  EXPECT_FALSE(s.site->AutoHideBar(Qt::RightDockWidgetArea)->isVisible());
  EXPECT_EQ(s.toc->geometry().topLeft(), tocBefore);

  // Hidden while auto-hidden: no button; shown again: the button is back.
  s.site->SetAutoHide(s.toc, true);
  s.site->SetPanelVisible(s.toc, false);
  EXPECT_TRUE(s.Buttons(Qt::LeftDockWidgetArea).isEmpty());
  s.site->SetPanelVisible(s.toc, true);
  EXPECT_EQ(s.Buttons(Qt::LeftDockWidgetArea), QStringList{QStringLiteral("Table of contents")});
}

TEST(DockSite, DoubleClickFloatsOnlyPanelsThatMayFloat) {
  TSite s;
  s.findResults->SetAllowFloating(false);
  QTest::mouseDClick(s.findResults->CaptionBar(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_TRUE(s.findResults->IsDocked());
  EXPECT_FALSE(s.findResults->isFloating());
  QTest::mouseDClick(s.toc->CaptionBar(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_TRUE(s.toc->IsFloating());
  EXPECT_FALSE(s.toc->CaptionBar()->PinButton()->isVisibleTo(s.toc));
  QTest::mouseDClick(s.toc->CaptionBar(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_TRUE(s.toc->IsDocked());
}

TEST(DockSite, MaximiseActivePanelAndKeysOfFloatingPanels) {
  TSite s;
  // Maximised within the right edge, the other container steps aside.
  QTest::mouseClick(s.properties->CaptionBar()->MaximizeButton(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_TRUE(s.site->IsMaximized(s.properties));
  EXPECT_FALSE(s.library->isVisible());
  EXPECT_TRUE(s.toc->isVisible());
  // Saved while maximised: the layout beneath, and the panel stays so.
  const QByteArray layout = s.site->SaveLayout();
  EXPECT_TRUE(s.site->IsMaximized(s.properties));
  EXPECT_FALSE(s.library->isVisible());
  QTest::mouseClick(s.properties->CaptionBar()->MaximizeButton(), Qt::LeftButton);
  TSite::Settle();
  EXPECT_FALSE(s.site->IsMaximized(s.properties));
  EXPECT_TRUE(s.library->isVisible() || s.keywords->isVisible());
  EXPECT_EQ(s.site->SaveLayout(), layout);

  // The active panel follows the focus and can be set by code.
  QList<TXqvDockPanel*> told;
  s.site->OnActivePanelChanged = [&](TXqvDockPanel* p) { told << p; };
  s.toc->Content()->setFocus();
  TSite::Settle();
  EXPECT_EQ(s.site->ActivePanel(), s.toc);
  s.site->SetActivePanel(s.keywords);
  TSite::Settle();
  EXPECT_EQ(s.site->ActivePanel(), s.keywords);
  EXPECT_TRUE(s.keywords->isVisible());
  EXPECT_EQ(told, (QList<TXqvDockPanel*>{s.toc, s.keywords}));

  // Keys pressed in a floating panel reach the site's handler and still
  // the control.
  QList<int> keys;
  s.site->OnFloatingKeyPress = [&](QKeyEvent& k) { keys << k.key(); };
  s.toc->setFloating(true);
  s.toc->show();
  s.toc->activateWindow();
  TSite::Settle();
  auto* edit = static_cast<QLineEdit*>(s.toc->Content());
  QTest::keyClick(edit, Qt::Key_A);
  QTest::keyClick(s.central, Qt::Key_B);  // the window's own: not this handler's
  EXPECT_EQ(keys, QList<int>{Qt::Key_A});
  EXPECT_EQ(edit->text(), QStringLiteral("a"));
}
