// The whole program as a user meets it: run inside the test by its own run
// routine on an X server with a window manager, the copy of the sample
// named on the command line, driven by real clicks and keys (xdotool).
// - The Home, Write and Insert tabs at 1280 x 720, 1600 x 1000 and
//   maximised: every item's drawn text is its caption, whole and inside
//   the ribbon; at 720 px the table of contents reaches the status bar and
//   the project options page keeps the window's height.
// - "Insert picture" > "Logo" by a click and by the keys inserts the
//   picture at the caret while the drop-down leaves its group enabled; the
//   title marks the change until it is saved; the saved topic holds it.
// - The command box: "table", Down, Down, Enter runs the third hit on the
//   editor, nothing else, and the topic stays visible.
// - A renamed and moved topic shows at once in the navigation bar; "Add
//   keyword" opens the auto-hidden keywords panel on the new keyword's
//   caption.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProxyStyle>
#include <QScreen>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.Frame.Panel.Keywords.h"
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Services.Application.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.EditWidget.h"
#include "XqvTestSupport.h"
#include "XqvWidgetTests.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Main.h"

using namespace xqvtest;

inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

bool WaitFor(const std::function<bool()>& aCondition, int aRounds = 400) {
  for (int i = 0; i < aRounds && !aCondition(); ++i) QTest::qWait(25);
  return aCondition();
}

// Keys to whatever has the keyboard now (a menu that is open stays open).
bool Keys(const QString& aKeys) {
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"),
                                                       QStringLiteral("40"), aKeys}) == 0;
}

// The texts a widget's style draws for it.
class TRecordingStyle : public QProxyStyle {
 public:
  TRecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawItemText(QPainter* aPainter, const QRect& aRect, int aFlags, const QPalette& aPalette, bool isEnabled,
                    const QString& aText, QPalette::ColorRole aRole) const override {
    if (!aText.isEmpty()) Texts << aText;
    QProxyStyle::drawItemText(aPainter, aRect, aFlags, aPalette, isEnabled, aText, aRole);
  }
  mutable QStringList Texts;
};

QString DrawnText(QWidget* aWidget) {
  TRecordingStyle style;
  aWidget->setStyle(&style);
  aWidget->grab();
  aWidget->setStyle(nullptr);
  return style.Texts.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Every text of a tab's page that is not drawn as it should be.
QStringList CaptionFaults(QWidget* aPage) {
  QStringList faults;
  const auto inside = [&](QWidget* aView, const QString& aWhat) {
    const QRect r(aView->mapTo(aPage, QPoint(0, 0)), aView->size());
    if (r.right() >= aPage->width()) faults << aWhat + QStringLiteral(" beyond the ribbon's edge");
  };
  for (TXqvRibbonGroupView* group : XqvFindViews<TXqvRibbonGroupView>(aPage)) {
    if (group->parentWidget() != aPage || !group->isVisible() || !group->Bar()) continue;
    const QString caption = XqvPlainCaption(group->Bar()->Caption());
    inside(group, caption);
    if (QToolButton* collapsed = group->CollapsedButton()) {
      if (DrawnText(collapsed) != caption) faults << caption + QStringLiteral(" drawn \"") + DrawnText(collapsed) + '"';
      continue;
    }
    if (auto* label = group->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly); label && label->isVisible())
      if (DrawnText(label) != caption) faults << caption + QStringLiteral(" drawn \"") + DrawnText(label) + '"';
    for (QWidget* view : group->ItemViews()) {
      TXqvBarItem* item = XqvItemOfView(view);
      if (!item || !view->isVisible()) continue;
      const QString text = XqvPlainCaption(item->Caption());
      inside(view, text);
      if (auto* button = dynamic_cast<TXqvButtonView*>(view)) {
        if (button->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;  // the tool tip names it
        if (DrawnText(button) != text) faults << text + QStringLiteral(" drawn \"") + DrawnText(button) + '"';
      } else if (auto* edit = dynamic_cast<TXqvEditView*>(view); edit && !text.isEmpty()) {
        if (!DrawnText(edit).startsWith(text)) faults << text + QStringLiteral(" drawn \"") + DrawnText(edit) + '"';
      }
    }
  }
  return faults;
}

TRVEditWidget* TopicEditor() {
  return XqvUI ? dynamic_cast<TRVEditWidget*>(XqvUI->GetTopicEditorObject()) : nullptr;
}

// How often a library item's id stands in a topic's stored document.
int Occurrences(const QString& aTopicId, const QString& anItemId) {
  if (!XqvTopics) return -1;
  std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(aTopicId);
  if (!content) return -1;
  const QByteArray data = content->data();
  const QByteArray id(reinterpret_cast<const char*>(anItemId.utf16()), anItemId.size() * 2);
  return int(data.count(id));
}

class ProgramXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const char* tool : {"openbox", "xdotool", "xprop"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " missing (scripts/install-deps.sh installs it)";
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    FPreviousHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    qputenv("HOME", FConfig.path().toLocal8Bit());
    const QString sample =
        QDir(binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv"));
    FProject = FDir.file(QStringLiteral("sample.xqv"));
    ASSERT_TRUE(QFile::copy(sample, FProject));
    QFile::setPermissions(FProject, QFile::ReadOwner | QFile::WriteOwner);
    // The window manager, running once it owns the screen.
    FWindowManager.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(FWindowManager.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([] {
      QProcess xprop;
      xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
      return xprop.waitForFinished(2000) && xprop.readAllStandardOutput().contains("window id");
    }));
  }
  void TearDown() override {
    xqv::di::GlobalContainer().Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    if (FWindowManager.state() != QProcess::NotRunning) {
      FWindowManager.terminate();
      FWindowManager.waitForFinished(5000);
    }
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
    qputenv("HOME", FPreviousHome);
  }

  // Runs the program on the copy; aScenario runs once the window shows the
  // project's first topic in the editor. The program is then left as a user
  // leaves it, and must end with 0.
  void RunProgram(const std::function<void()>& aScenario) {
    xqv::di::GlobalContainer().Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    XqvCliSetProcessArguments({FProject});
    bool ran = false;
    QTimer::singleShot(0, [&] {
      ran = true;
      const bool ready = WaitFor([] {
        return winMain && winMain->isVisible() && TXqvProjects::GetProjectIsOpen() && TopicEditor() &&
               TopicEditor()->isVisible();
      });
      EXPECT_TRUE(ready) << "the program did not show the project";
      if (ready) {
        winMain->showNormal();
        winMain->resize(1280, 720);
        QTest::qWait(200);
        aScenario();
      }
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      if (TXqvProjects::GetProjectIsOpen()) XqvProjects->SetProjectModified(false);
      if (winMain) winMain->close();
    });
    const int result = xqv::di::Resolve<IXqvCliServiceApplication>()->Run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
  }

  TXqvRibbon* Ribbon() const { return winMain->MainRibbon().barRibbon(); }
  TXqvBarItem* Item(const char* aName) const {
    return winMain->MainRibbon().barManager()->Item(QLatin1String(aName));
  }
  bool ClickTab(const char* aName) {
    TXqvRibbonTab* tab = winMain->MainRibbon().Tab(QLatin1String(aName));
    return tab && XdoClick(Ribbon()->TabStrip()->mapToGlobal(Ribbon()->TabRect(tab).center())) &&
           WaitFor([&] { return Ribbon()->ActiveTab() == tab; });
  }
  // The caret at the end of the topic, the editor with the focus.
  bool CaretAtTheEnd() {
    TRVEditWidget* edit = TopicEditor();
    return edit && XdoClickWidget(edit) && WaitFor([&] { return edit->isAncestorOf(QApplication::focusWidget()) || edit->hasFocus(); }) &&
           XdoKey(winMain, QStringLiteral("ctrl+End"));
  }
  bool EditorHasFocus() const {
    TRVEditWidget* edit = TopicEditor();
    QWidget* f = QApplication::focusWidget();
    return edit && f && (f == edit || edit->isAncestorOf(f));
  }
  // Closes whatever modal window a command opens, keeping its title.
  void AnswerModals() {
    auto* timer = new QTimer(winMain);
    QObject::connect(timer, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != winMain) {
        FModalTitles << modal->windowTitle();
        modal->close();
      }
    });
    timer->start(100);
  }

  TempDir FConfig, FDir;
  QByteArray FPreviousConfig, FPreviousHome;
  QString FProject;
  QProcess FWindowManager;
  QStringList FModalTitles;
};

}  // namespace

TEST_F(ProgramXvfb, EveryRibbonCaptionShowsWholeAtTheUsualWindowSizes) {
  RunProgram([this] {
    const auto check = [&](const QString& aSize) {
      for (const char* name : {"barTabHome", "barTabWrite", "barTabInsert"}) {
        TXqvRibbonTab* tab = winMain->MainRibbon().Tab(QLatin1String(name));
        Ribbon()->SetActiveTab(tab);
        QTest::qWait(150);
        const QStringList faults = CaptionFaults(tab->Page());
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(aSize) << " " << name << ": "
                                      << qPrintable(faults.join(QStringLiteral("; ")));
      }
    };
    for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
      winMain->resize(size);
      ASSERT_TRUE(WaitFor([&] { return winMain->size() == size; })) << size.width() << "x" << size.height();
      check(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }
    const QRect screen = winMain->screen()->availableGeometry();
    winMain->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return winMain->isMaximized() && winMain->frameGeometry().width() >= screen.width() - 4; }));
    check(QStringLiteral("maximised"));

    // At 720 px the table of contents reaches the status bar, and the
    // project options page leaves the window its height.
    winMain->showNormal();
    winMain->resize(1280, 720);
    ASSERT_TRUE(WaitFor([] { return winMain->size() == QSize(1280, 720); }));
    XqvUI->SetCurrentTopic(QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"));
    QTest::qWait(400);
    EXPECT_EQ(winMain->height(), 720);
    const QRect toc(winMain->pnlToc()->mapTo(winMain, QPoint(0, 0)), winMain->pnlToc()->size());
    const QRect status(winMain->MainRibbon().barStatus()->mapTo(winMain, QPoint(0, 0)),
                       winMain->MainRibbon().barStatus()->size());
    EXPECT_GE(toc.bottom(), status.top() - 8) << toc.bottom() << " above " << status.top();
  });
}

TEST_F(ProgramXvfb, TheLogoChosenFromInsertPictureGoesIntoTheTopicAndIsSaved) {
  RunProgram([this] {
    const QString topic = XqvUI->GetCurrentTopic();
    const QString logo = XqvLibraryItems->GetItemByCaption(QStringLiteral("Logo"));
    ASSERT_FALSE(logo.isEmpty());
    const int before = Occurrences(topic, logo);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(CaretAtTheEnd());
    ASSERT_TRUE(ClickTab("barTabInsert"));
    QWidget* button = Ribbon()->ItemView(Item("barBtnInsertPicture"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(winMain->windowTitle(), QStringLiteral("sample.xqv - Scrivane"));

    // By a click: the drop-down leaves its group enabled, the entry goes in.
    bool clicked = false, groupEnabled = false, otherEnabled = false;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitFor([] { return dynamic_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
      auto* menu = static_cast<QMenu*>(QApplication::activePopupWidget());
      groupEnabled = button->isEnabled() && Ribbon()->ItemView(Item("barBtnInsertMovie"))->isEnabled();
      for (QAction* a : menu->actions())
        if (a->text().startsWith(QStringLiteral("Insert another picture"))) otherEnabled = a->isEnabled();
      const QList<TXqvGalleryView*> grids = XqvFindViews<TXqvGalleryView>(menu);
      ASSERT_FALSE(grids.isEmpty());
      TXqvGalleryGroupItem* entry = nullptr;
      for (TXqvGalleryGroupItem* e : static_cast<TXqvGalleryItem*>(grids.first()->Item())->AllItems())
        if (e->Caption() == QStringLiteral("Logo")) entry = e;
      ASSERT_NE(entry, nullptr);
      clicked = XdoClick(grids.first()->mapToGlobal(grids.first()->ItemRect(entry).center()));
    });
    ASSERT_TRUE(XdoClickWidget(button));
    ASSERT_TRUE(WaitFor([&] { return clicked && !QApplication::activePopupWidget(); }));
    EXPECT_TRUE(groupEnabled);
    EXPECT_TRUE(otherEnabled);
    EXPECT_TRUE(WaitFor([] { return winMain->windowTitle() == QStringLiteral("*sample.xqv - Scrivane"); }))
        << qPrintable(winMain->windowTitle());

    // By the keys: into the grid, to the second entry, Enter.
    bool typed = false;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(WaitFor([] { return dynamic_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
      typed = Keys(QStringLiteral("Down Right Return"));
    });
    ASSERT_TRUE(XdoClickWidget(button));
    ASSERT_TRUE(WaitFor([&] { return typed && !QApplication::activePopupWidget(); }));

    // Saved: the title loses its mark, the stored topic holds both.
    ASSERT_TRUE(XdoKey(winMain, QStringLiteral("ctrl+s")));
    EXPECT_TRUE(WaitFor([] { return winMain->windowTitle() == QStringLiteral("sample.xqv - Scrivane"); }))
        << qPrintable(winMain->windowTitle());
    EXPECT_EQ(Occurrences(topic, logo), before + 2);
  });
}

TEST_F(ProgramXvfb, TheCommandBoxRunsTheHighlightedHitOnTheEditorAndTheTopicStaysVisible) {
  RunProgram([this] {
    const QString topic = XqvUI->GetCurrentTopic();
    ASSERT_EQ(XqvTopics->GetTopicVisibility(topic), 0);
    ASSERT_TRUE(CaretAtTheEnd());
    QLineEdit* box = Ribbon()->SearchBox();
    ASSERT_TRUE(XdoClickWidget(box));
    ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }));
    ASSERT_TRUE(XdoType(winMain, QStringLiteral("table")));
    ASSERT_TRUE(WaitFor([&] { return box->text() == QStringLiteral("table") && Ribbon()->SearchHits().size() >= 3; }));
    const QList<TXqvRibbonSearchHit> hits = Ribbon()->SearchHits();
    // Listed as the editor left them: its commands are available.
    for (const TXqvRibbonSearchHit& h : hits) EXPECT_TRUE(h.IsAvailable()) << qPrintable(h.Item->PlainCaption());
    std::vector<std::unique_ptr<QSignalSpy>> runs;
    for (const TXqvRibbonSearchHit& h : hits) runs.push_back(std::make_unique<QSignalSpy>(h.Item->Action(), &QAction::triggered));
    AnswerModals();
    ASSERT_TRUE(Keys(QStringLiteral("Down Down Return")));
    ASSERT_TRUE(WaitFor([&] { return runs.at(2)->count() == 1; })) << qPrintable(hits.at(2).Item->PlainCaption());
    QTest::qWait(300);
    for (int i = 0; i < int(runs.size()); ++i)
      EXPECT_EQ(runs.at(i)->count(), i == 2 ? 1 : 0) << qPrintable(hits.at(i).Item->PlainCaption());
    EXPECT_EQ(XqvTopics->GetTopicVisibility(topic), 0);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(WaitFor([this] { return EditorHasFocus(); }));
  });
}

TEST_F(ProgramXvfb, ARenamedAndMovedTopicShowsInTheNavigationBarAndANewKeywordOpensItsPanel) {
  RunProgram([this] {
    auto* toc = dynamic_cast<TfrmTableOfContents*>(xqv::di::Resolve<IXqvCliFrameTableOfContentsPanel>().get());
    ASSERT_NE(toc, nullptr);
    auto* crumb = dynamic_cast<TXqvTopicBreadCrumb*>(winMain->findChild<QFrame*>(QStringLiteral("BreadCrumbTopic")));
    ASSERT_NE(crumb, nullptr);
    // The topic after the first one shown.
    const QString firstTopic = XqvUI->GetCurrentTopic();
    const QString first = XqvTopics->GetTopicCaption(firstTopic);
    const QString second = XqvTopics->GetTopicNextSibbling(firstTopic);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(XqvUI->SetCurrentTopic(second));
    ASSERT_TRUE(WaitFor([&] { return crumb->PathText().endsWith(XqvTopics->GetTopicCaption(second)); }));
    toc->FocusContent();
    ASSERT_TRUE(XdoKey(winMain, QStringLiteral("F2")));
    ASSERT_TRUE(WaitFor([&] { return toc->tvToc()->IsEditing(); }));
    ASSERT_TRUE(XdoKey(winMain, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(XdoType(winMain, QStringLiteral("Renamed topic")));
    ASSERT_TRUE(XdoKey(winMain, QStringLiteral("Return")));
    EXPECT_TRUE(WaitFor([&] { return crumb->PathText().endsWith(QStringLiteral("Renamed topic")); }))
        << qPrintable(crumb->PathText());
    // Moved under the topic before it: the path grows by that topic.
    ASSERT_TRUE(ClickTab("barTabHome"));
    ASSERT_TRUE(XdoClickWidget(Ribbon()->ItemView(Item("barBtnTopicMoveRight"))));
    EXPECT_TRUE(WaitFor([&] {
      return crumb->PathText().contains(first + QStringLiteral(" \u203a Renamed topic"));
    })) << qPrintable(crumb->PathText());

    // "Add keyword" with the keywords panel auto-hidden: it slides out on
    // the new keyword's caption, ready for typing.
    ASSERT_TRUE(winMain->pnlKeywords()->IsAutoHidden());
    auto* keywords = dynamic_cast<TfrmKeywords*>(xqv::di::Resolve<IXqvCliFrameKeywordsPanel>().get());
    ASSERT_NE(keywords, nullptr);
    QWidget* add = Ribbon()->ItemView(Item("barBtnKeywordAdd"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(XdoClick(add->mapToGlobal(QPoint(add->width() / 3, add->height() / 3))));
    EXPECT_TRUE(WaitFor([&] {
      return keywords->tvKeywords->isVisible() && keywords->tvKeywords->IsEditing();
    }));
  });
}
