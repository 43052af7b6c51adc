// The main window's ribbon on a real X server (Xvfb), in a bare window of
// the test's own with a project open: each tab (the two contextual ones with
// their context shown), the backstage view, the status bar and the open
// text colour picker, in the light and the dark skin, against goldens; the
// key tips H then AT run "add topic"; xdotool drops the text colour's menu
// down, clicks a swatch, and the bar under the button's glyph takes it.
// Caps Lock pressed through xdotool turns the CAPS panel on, then off.
// The non-printing characters button, clicked, turns the marks on in the
// editor below the ribbon and off again on the second click.
// The styles gallery and the table grid as seen, the grid hovered and
// clicked by xdotool; the style selection dialog as seen.
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../MainRibbonFixture.h"
#include "w_Cli_Main.KeyboardState.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "XqvRichViewEdit.h"
#include "XqvWidgetTests.h"
#include "m_Cli_General.EditorCommands.h"
#include "Xqv.RichText.Control.h"
#include "u_Cli_Func_Projects.h"
#include "u_Xqv_DevExColorPicker.h"
#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "u_Cli_Func_Topics.h"
#include "w_Cli_StylesSelect.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 150 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

class MainRibbonXvfb : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AttachAll();
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    Gui->_DoFinishLoading();
    Main->RepaintColorButtonsWithDefault();
    Gui->UpdateActions();
    Window->setWindowTitle(QStringLiteral("Main"));
    Window->resize(1280, 330);
    Window->move(0, 0);
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    TMainRibbonFixture::TearDown();
  }

  // The editor as the window's content with the focus (the control
  // panel's default control), the Write tab shown.
  void ShowEditorBelowTheRibbon(TXqvRichViewEdit* anEdit, int aHeight) {
    Window->setCentralWidget(anEdit);
    Window->resize(1280, aHeight);
    Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabWrite")));
    QApplication::processEvents();
    anEdit->Format();
    anEdit->activateWindow();
    anEdit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Gui->RVAControlPanel()->GetDefaultControl() == &anEdit->RichViewEdit(); }));
  }

  void LooksAsItShould(const QString& aSkin) {
    TXqvRibbon* r = Main->barRibbon();
    for (int i = 0; i < r->TabCount(); ++i) {
      TXqvRibbonTab* tab = r->Tab(i);
      Main->PictureTools()->SetVisible(tab->Context() == Main->PictureTools());
      Main->TableTools()->SetVisible(tab->Context() == Main->TableTools());
      r->SetActiveTab(tab);
      Gui->UpdateActions();
      EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()), Golden(tab->objectName() + aSkin))) << tab->objectName().toStdString();
    }
    Main->PictureTools()->SetVisible(false);
    Main->TableTools()->SetVisible(false);
    r->SetActiveTab(Main->Tab(QStringLiteral("barTabHome")));
    EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()).copy(Main->barStatus()->geometry()), Golden(QStringLiteral("status") + aSkin)));

    r->ApplicationButton()->click();
    ASSERT_TRUE(Main->barBackstageView()->IsShown());
    EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()), Golden(QStringLiteral("backstage") + aSkin)));
    Main->barBackstageView()->CloseUp();

    QMenu* menu = M->PopupMenu(QStringLiteral("popFontColor"))->Popup(Window->mapToGlobal(QPoint(300, 120)));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(MatchesGolden(GrabWindow(menu), Golden(QStringLiteral("picker") + aSkin)));
    menu->close();
  }
};

}  // namespace

TEST_F(MainRibbonXvfb, TheRibbonLooksAsItShouldInBothSkins) {
  LooksAsItShould(QStringLiteral("-light"));
  Main->SetSkin(skOffice2019Black);
  QApplication::processEvents();
  LooksAsItShould(QStringLiteral("-dark"));
}

TEST_F(MainRibbonXvfb, KeyTipsHThenATAddATopic) {
  int added = 0;
  Gui->actnList().AttachHandler(QStringLiteral("actnTocAdd"), [&](QAction*) { ++added; });
  Gui->UpdateActions();
  GrabWindow(Window.get());
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("alt")));
  ASSERT_TRUE(WaitFor([&] { return Main->barRibbon()->KeyTipLevel() == 1; }));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("h")));
  ASSERT_TRUE(WaitFor([&] { return Main->barRibbon()->KeyTipLevel() == 2; }));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("a")));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("t")));
  EXPECT_TRUE(WaitFor([&] { return added == 1; }));
}

TEST_F(MainRibbonXvfb, AClickedSwatchColoursTheTextColourBar) {
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabWrite")));
  // No editor here: the colour command is enabled by a rule of the test's.
  Gui->actnList().AttachHandler(QStringLiteral("actnFontColor"), [](QAction*) {}, [](QAction* a) { a->setEnabled(true); });
  Gui->UpdateActions();
  GrabWindow(Window.get());
  QWidget* button = Main->barRibbon()->ItemView(I("barBtnTextColor"));
  ASSERT_NE(button, nullptr);
  TXqvGalleryGroupItem* green = Main->FontColorPicker()->StandardColorsGroup()->Item(5);  // 0,176,80
  bool clicked = false;
  QTimer::singleShot(700, [&] {
    auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu open";
    const QList<TXqvGalleryView*> views = XqvFindViews<TXqvGalleryView>(menu);
    ASSERT_FALSE(views.isEmpty()) << "no gallery in " << menu->objectName().toStdString();
    const QRect cell = views.first()->ItemRect(green);
    ASSERT_FALSE(cell.isEmpty());
    clicked = XdoClick(views.first()->mapToGlobal(cell.center()));
  });
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() - 4, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return clicked && !QApplication::activePopupWidget(); }));
  EXPECT_TRUE(WaitFor([&] { return Gui->CurrentTextColor() == XqvRGB(0, 176, 80); }));
  // The bar under the glyph shows the colour on screen.
  QTest::qWait(100);
  const QImage shot = GrabWindow(Window.get()).copy(QRect(button->mapTo(Window.get(), QPoint(0, 0)), button->size()));
  int greens = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (qAbs(c.red() - 0) < 20 && qAbs(c.green() - 176) < 20 && qAbs(c.blue() - 80) < 20) ++greens;
    }
  EXPECT_GE(greens, 10);
}

TEST_F(MainRibbonXvfb, TheNonPrintingCharactersButtonShowsAndHidesTheMarks) {
  // The module's own editor commands over the stand-ins, and an editor with
  // the focus in the window's content: the control panel's target.
  TXqvGeneralEditorCommands commands(*Gui);
  auto* edit = new TXqvRichViewEdit;
  TCustomRVData& d = edit->RichViewEdit().RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Two words\tand a tab"), 0, 0);
  d.AddNL(QStringLiteral("Second  paragraph"), 0, 0);
  edit->Editor().ClearUndo();
  ShowEditorBelowTheRibbon(edit, 520);
  Gui->UpdateActions();
  QAction* action = A(QStringLiteral("actnShowSpecialChars"));
  ASSERT_TRUE(action->isEnabled());
  ASSERT_FALSE(action->isChecked());
  QWidget* button = Main->barRibbon()->ItemView(I("barBtnNonPrintingChars"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return bool(edit->RichViewEdit().Options & rvoShowSpecialCharacters); }));
  EXPECT_TRUE(action->isChecked());
  // The marks are drawn on screen in their own colour: a dot per space, an
  // arrow for the tab and a pilcrow per paragraph; none once switched off.
  const auto markPixels = [&] {
    QTest::qWait(100);
    const QImage shot =
        GrabWindow(Window.get()).copy(QRect(edit->mapTo(Window.get(), QPoint(0, 0)), edit->size()));
    int marks = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (qAbs(c.red() - 0x50) < 24 && qAbs(c.green() - 0x78) < 24 && qAbs(c.blue() - 0xC8) < 24) ++marks;
      }
    return marks;
  };
  EXPECT_GE(markPixels(), 12);

  // A point beside the first: xdotool's synced move waits for a motion.
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() / 2 + 2, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return !(edit->RichViewEdit().Options & rvoShowSpecialCharacters); }));
  EXPECT_FALSE(action->isChecked());
  EXPECT_EQ(markPixels(), 0);
}

namespace {
// What the X server says of a lock's indicator ("xset q": "Caps Lock:   on").
bool XsetSaysOn(const QString& aIndicator) {
  QProcess xset;
  xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
  if (!xset.waitForFinished(5000)) return false;
  const QString out = QString::fromLocal8Bit(xset.readAllStandardOutput());
  const QRegularExpression re(QRegularExpression::escape(aIndicator) + QStringLiteral(":\\s+(on|off)"));
  const QRegularExpressionMatch m = re.match(out);
  EXPECT_TRUE(m.hasMatch()) << out.toStdString();
  return m.captured(1) == QLatin1String("on");
}

// A plain key press of xdotool into the window (no modifier clearing, which
// would toggle the lock itself).
bool XdoPlainKey(QWidget* aWindow, const QString& aKey) {
  aWindow->activateWindow();
  const QString id = QString::number(aWindow->winId());
  if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) != 0)
    return false;
  QTest::qWait(50);
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), aKey}) == 0;
}
}  // namespace

TEST_F(MainRibbonXvfb, CapsLockTurnsTheCapsPanelOnAndOff) {
  TXqvKeyboardStatePanel* panel = Main->barKeyboardState();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->text(), QStringLiteral("CAPS"));
  GrabWindow(Window.get());
  ASSERT_FALSE(XsetSaysOn(QStringLiteral("Caps Lock")));
  ASSERT_FALSE(panel->IsOn(TXqvLockKey::Caps));
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Caps_Lock")));
    EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Caps) == on; }));
    EXPECT_EQ(XsetSaysOn(QStringLiteral("Caps Lock")), on);
    EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->isEnabled(), on);
    EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->text(), QStringLiteral("CAPS"));
    EXPECT_FALSE(panel->IsOn(TXqvLockKey::Scroll));
  }
  // Num Lock through the same indicators.
  const bool numBefore = XsetSaysOn(QStringLiteral("Num Lock"));
  ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Num_Lock")));
  EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Num) == !numBefore; }));
  EXPECT_EQ(XsetSaysOn(QStringLiteral("Num Lock")), !numBefore);
  ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Num_Lock")));
  EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Num) == numBefore; }));
}

// ---- the galleries ----------------------------------------------------------------

namespace {
// Moves the pointer without a click (xdotool waits for the motion).
bool XdoMove(const QPoint& aGlobalPos) {
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                       QString::number(aGlobalPos.x()),
                                                       QString::number(aGlobalPos.y())}) == 0;
}
}  // namespace

// The styles gallery of the sample's templates as shown in the ribbon; the
// table grid dropped down by a click and hovered at cell 23 by xdotool; a
// click there puts a table of 3 rows of 4 cells into the topic open in the
// edit widget, which the Web build of the saved project shows.
TEST_F(MainRibbonXvfb, TheStylesGalleryAndTheTableGridAsSeenAndUsed) {
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  XqvRegisterRichViewItemClasses();
  const QString sample = QDir(xqvtest::binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv"));
  ASSERT_TRUE(QFile::exists(sample)) << sample.toStdString();
  const QString project = FDir.file(QStringLiteral("sample.xqv"));
  ASSERT_TRUE(QFile::copy(sample, project));
  XqvProjects->CloseProject();
  ASSERT_TRUE(Core->OpenProject(project, true, false));
  const QString topic = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("about"));
  ASSERT_FALSE(topic.isEmpty());

  // The topic in an edit widget below the ribbon, with the focus.
  auto* edit = new TXqvRichViewEdit;
  Events->OnUICurrentTopicChanged().Invoke(QString(), topic);
  ShowEditorBelowTheRibbon(edit, 560);
  edit->Editor().SetCaret(0, 0);
  Gui->UpdateActions();

  TXqvGalleryItem* styles = dynamic_cast<TXqvGalleryItem*>(I("barGroupGalleryStyles"));
  ASSERT_GT(styles->AllItems().size(), 2);
  QWidget* stylesView = Main->barRibbon()->ItemView(styles);
  ASSERT_NE(stylesView, nullptr);
  QTest::qWait(50);
  EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()).copy(QRect(stylesView->mapTo(Window.get(), QPoint(0, 0)), stylesView->size())),
                            Golden(QStringLiteral("styles-gallery"))));

  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabInsert")));
  Gui->UpdateActions();
  QApplication::processEvents();
  TXqvGalleryItem* table = dynamic_cast<TXqvGalleryItem*>(I("barGalTable"));
  ASSERT_TRUE(table->IsEnabled());
  QWidget* button = Main->barRibbon()->ItemView(table);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(XdoClickWidget(button));
  ASSERT_TRUE(WaitFor([&] { return table->IsDroppedDown() && table->DropDownWindow()->isVisible(); }));
  const QList<TXqvGalleryView*> grids = XqvFindViews<TXqvGalleryView>(table->DropDownWindow());
  ASSERT_FALSE(grids.isEmpty());
  TXqvGalleryGroupItem* cell = table->AllItems()[23];
  const QRect rect = grids.first()->ItemRect(cell);
  ASSERT_FALSE(rect.isEmpty());
  ASSERT_TRUE(XdoMove(grids.first()->mapToGlobal(rect.center())));
  ASSERT_TRUE(WaitFor([&] { return table->HotItem() == cell && table->SelectedItems().size() == 12; }));
  QTest::qWait(100);
  EXPECT_TRUE(MatchesGolden(GrabWindow(table->DropDownWindow()), Golden(QStringLiteral("table-grid-23"))));

  // The click (beside the hovered point: a synced move needs a motion).
  ASSERT_TRUE(XdoClick(grids.first()->mapToGlobal(rect.center() + QPoint(1, 1))));
  ASSERT_TRUE(WaitFor([&] { return edit->Editor().GetCurrentTable() != nullptr; }));
  TRVTableItemInfo* inserted = edit->Editor().GetCurrentTable();
  EXPECT_EQ(inserted->RowCount(), 3);
  EXPECT_EQ(inserted->ColCount(), 4);
  EXPECT_EQ(&edit->Editor().GetChosenData(), inserted->Cell(0, 0));
  edit->Editor().InsertText(QStringLiteral("first cell"));
  {
    // The table spans the text width and its columns keep an even share
    // with text in one of them.
    TCustomRichViewEdit& rv = edit->RichViewEdit();
    const TRVDataLayout* dl = rv.Layout().Root();
    ASSERT_NE(dl, nullptr);
    const TRVParaLayout& para = *dl->Paras[size_t(dl->ParaOfItem(rv.RVData().FindItem(inserted)))];
    ASSERT_TRUE(para.Table);
    const std::vector<qreal>& w = para.Table->ColW;
    EXPECT_LE(*std::max_element(w.begin(), w.end()) - *std::min_element(w.begin(), w.end()), 1.0);
    EXPECT_NEAR(para.Table->Width, dl->Width, 1.0);
  }

  // Stored, saved and built.
  XqvEditor->SetAsTopicContent(edit, topic);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString out = FDir.file(QStringLiteral("out/"));
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      xqvtest::binDir() + QStringLiteral("/xqv10"),
      {project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Web"),
       QStringLiteral("-output=Web:") + out + QStringLiteral("index.html")},
      {}, 240000);
  ASSERT_EQ(r.exitCode, 0) << r.out.constData();
  const auto xpath = [&](const QString& anExpression) {
    const auto x = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                                                   anExpression, out + QStringLiteral("about.html")});
    return QString::fromUtf8(x.out).trimmed();
  };
  const QString built = QStringLiteral("//table[.//td[normalize-space(.)='first cell']]");
  EXPECT_EQ(xpath(QStringLiteral("count(%1)").arg(built)), QStringLiteral("1"));
  EXPECT_EQ(xpath(QStringLiteral("count(%1/tr | %1/tbody/tr)").arg(built)), QStringLiteral("3"));
  for (int row = 1; row <= 3; ++row)
    EXPECT_EQ(xpath(QStringLiteral("count((%1/tr | %1/tbody/tr)[%2]/td)").arg(built).arg(row)), QStringLiteral("4")) << row;
}

// The style selection dialog on screen, over a repository of four styles.
TEST_F(MainRibbonXvfb, TheStyleSelectionDialogAsSeen) {
  TXqvStyleRepository repository;
  int id = 1;
  for (const char* name : {"Normal", "heading 1", "Body", "apple"}) {
    TRVStyleTemplate t;
    t.Id = id++;
    t.Name = QLatin1String(name);
    repository.Style.StyleTemplates.Add(t);
  }
  const auto answer = Events->OnUIControlNeeded().Add([&](TUIControlType aType, TXqvUiObject& anAnswer) {
    if (aType == uiStyleRepository) anAnswer.ObjectInstance = &repository;
  });
  auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormStylesSelect>();
  auto* win = dynamic_cast<TwinStylesSelect*>(form.get());
  ASSERT_NE(win, nullptr);
  TXqvStyleArray result;
  bool seen = false;
  QTimer::singleShot(0, win, [&] {
    win->actnCheckInvert->trigger();
    win->resize(420, 360);
    QTest::qWait(200);
    EXPECT_TRUE(MatchesGolden(GrabWindow(win), Golden(QStringLiteral("styles-select"))));
    seen = true;
    // OK by a real click.
    EXPECT_TRUE(XdoClickWidget(win->btnOK));
  });
  EXPECT_TRUE(form->SelectStyles({QStringLiteral("BODY")}, result));
  EXPECT_TRUE(seen);
  EXPECT_EQ(result.size(), 3u);
  Events->OnUIControlNeeded().Remove(answer);
}
