// The main window's ribbon offscreen, built into a bare ribbon window over
// the general module's GUI part (its real action list) and the real server
// library: every bound item finds its action, the layout, the search box,
// the skins, the caption buttons, the colour pickers and bars, the
// table-of-contents toolbar, the zoom and the topic statistics.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "w_Cli_Main.KeyboardState.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Xqv_DevExColorPicker.h"
#include "w_Cli_Main.Ribbon.h"
#include "MainRibbonFixture.h"

// Drives a complete main window through its ribbon and checks what reaches the module's actions,
// the settings, the palette and the event bus. Each test gets its own fixture object, where M
// finds items, bars and menus, Main is the ribbon window and Gui is the module that owns the
// actions. Commands are set off from one end, such as a picker click or a bus event, and read back
// at the other, such as a colour or a label. Handlers added to the shared Events capture locals by
// reference, so those tests remove them by id before returning. PrintTo lets gtest show a QString
// as quoted text when a comparison fails.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

using MainRibbon = TMainRibbonFixture;

}  // namespace

TEST_F(MainRibbon, EveryBoundItemFindsItsActionAndTheLayoutIsInPlace) {
  EXPECT_TRUE(Main->MissingActions().isEmpty()) << Main->MissingActions().join(QLatin1Char(' ')).toStdString();
  // One walk over every item of the manager: bound actions are the module's.
  QSet<QAction*> actions;
  // A set makes the membership check below cheap and compares by pointer: an item bound to a
  // different action with the same name would fail.
  for (QAction* a : Gui->actnList().Actions()) actions.insert(a);
  int bound = 0;
  for (TXqvBarItem* item : M->Items()) {
    // Items without a bound action are left out of both the check and the count.
    if (!item->HasBoundAction()) continue;
    ++bound;
    EXPECT_TRUE(actions.contains(item->Action())) << item->Name().toStdString();
  }
  // The lower bound keeps the loop from passing on a nearly empty manager, where there would be
  // little to compare.
  EXPECT_GT(bound, 250);
  // The null check comes first, so a renamed or absent item fails with its name in the message
  // instead of crashing the run.
  for (const char* n : {"barBtnSave", "barBtnUndo", "barBtnTopicStats", "barBtnSpellOptions", "barBtnLanguages",
                        "barBtnExit", "barBtnPasteSub", "barGalTable", "barGroupGalleryStyles", "barComboFontName"})
    EXPECT_TRUE(I(n) && I(n)->HasBoundAction()) << n;

  // Tabs, contexts and groups in order.
  QStringList tabs;
  // Each tab becomes one string of caption, key tip and group count: "Home[H]4" is the tab Home
  // with key tip H and four groups. One list comparison then covers the number of tabs, their
  // order and all three values.
  for (int i = 0; i < Main->barRibbon()->TabCount(); ++i) {
    TXqvRibbonTab* t = Main->barRibbon()->Tab(i);
    tabs << t->Caption() + QLatin1Char('[') + t->KeyTip() + QLatin1Char(']') + QString::number(t->GroupCount());
  }
  EXPECT_EQ(tabs, (QStringList{"Home[H]4", "Write[W]5", "Insert[N]3", "Tools[T]6", "Format[F]3", "Layout[L]6"}));
  EXPECT_EQ(Main->Tab(QStringLiteral("barTabPictureFormat"))->Context()->Caption(), QStringLiteral("Picture Tools"));
  EXPECT_EQ(Main->Tab(QStringLiteral("barTabTableLayout"))->Context()->Caption(), QStringLiteral("Table Tools"));
  EXPECT_FALSE(Main->PictureTools()->IsVisible());
  EXPECT_EQ(Links(M->Bar(QStringLiteral("barGroupToc"))),
            (QStringList{"barBtnAddTopic", "barBtnDeleteTopic", "barBtnRenameTopic", "barBtnTopicProperties",
                         "barBtnTopicMoveUp", "barBtnTopicMoveLeft", "barBtnTopicMoveRight", "barBtnTopicMoveDown",
                         "barBtnExtendedView", "|barBtnExportTopic", "barBtnTopicAnalyzer"}));
  // Only the entries carrying the mark are counted here, so other rows may be added to this bar
  // without touching the test, but not another marked one.
  EXPECT_EQ(Links(M->Bar(QStringLiteral("barGroupTableRows"))).filter(QStringLiteral("|")).size(), 2);
  EXPECT_EQ(I("barBtnAddTopic")->KeyTip(), QStringLiteral("AT"));
  EXPECT_EQ(static_cast<TXqvBarButton*>(I("barBtnAddTopic"))->DropDownMenu(), M->PopupMenu(QStringLiteral("mnuAddTopic")));
  EXPECT_EQ(I("barBtnTopicProperties")->KeyTip(), QStringLiteral("TP"));
  EXPECT_EQ(I("barBtnTopicStatus")->Action(), A(QStringLiteral("actnTopicStatus")));
  EXPECT_EQ(I("barBtnManageStatus")->Action(), A(QStringLiteral("acntStatusManage")));
  EXPECT_EQ(Links(M->PopupMenu(QStringLiteral("mnuAddTopic"))),
            (QStringList{"barBtnAddTopicSub", "barBtnAddTopicBefore", "barBtnAddTopicAfter", "barBtnAddTopicChild"}));
  EXPECT_EQ(Links(Main->mnuToc()).size(), 18);
  EXPECT_EQ(Links(M->Bar(QStringLiteral("barQuickAccess"))).size(), 3);
  // Links are numbered from 0, so this is the last of the three quick access links.
  EXPECT_EQ(M->Bar(QStringLiteral("barQuickAccess"))->Link(2).Item->Action(), A(QStringLiteral("rvActionRedo")));
  EXPECT_EQ(Main->barRibbon()->SearchKeyTip(), QStringLiteral("Q"));
  EXPECT_EQ(Main->barRibbon()->SearchBox()->placeholderText(), QStringLiteral("Type a command to execute..."));
  EXPECT_EQ(I("barBtnVacuumProject")->ScreenTip()->Description(),
            QStringLiteral("Clean the project to lower the file size using the vacuum command."));
  // The tips themselves are compared, not their texts: the child command has to share the tip of
  // the main button.
  EXPECT_EQ(I("barBtnAddTopicChild")->ScreenTip(), I("barBtnAddTopic")->ScreenTip());
  // The backstage column and its sheets.
  QStringList column;
  // The backstage items are compared by name and in order, so inserting a command in the column
  // means changing this list too.
  for (TXqvBarItem* item : Main->barBackstageView()->Items()) column << item->Name();
  EXPECT_EQ(column, (QStringList{"barBtnSave", "barBtnSaveAs", "barBtnNewProject", "barBtnOpen", "barBtnImport",
                                 "barBtnClose", "barBtnServerConnect", "barBtnServerDisconnect", "barBtnOptions",
                                 "barBtnExit"}));
  // An assertion, because the next two lines index the sheets and must not run on a shorter list.
  ASSERT_EQ(Main->barBackstageView()->SheetCount(), 2);
  EXPECT_EQ(Main->barBackstageView()->Sheet(0)->Caption(), QStringLiteral("Recent projects"));
  EXPECT_EQ(Main->barBackstageView()->Sheet(1)->KeyTip(), QStringLiteral("H"));
  EXPECT_EQ(Links(M->Bar(QStringLiteral("barFile"))).size(), 10);
  EXPECT_EQ(Main->stlBold().pixelSize(), 11);
  EXPECT_TRUE(Main->stlBold().bold());

  // No project open: the project commands show disabled.
  AttachAll();
  // Enabled states are read only after this update, which brings the actions in line with there
  // being no project.
  Gui->UpdateActions();
  for (const char* n : {"barBtnCompile", "barBtnSave", "barBtnAddTopic", "barBtnVacuumProject", "barBtnClose"})
    EXPECT_FALSE(I(n)->IsEnabled()) << n;
  EXPECT_TRUE(I("barBtnOpen")->IsEnabled());
  EXPECT_TRUE(I("barBtnNewProject")->IsEnabled());
}

TEST_F(MainRibbon, TheSearchBoxFindsAndRunsVacuumProject) {
  // Counts the runs of the command, so the last check shows that the hit ran it exactly once.
  int runs = 0;
  Gui->actnList().AttachHandler(QStringLiteral("actnVacuumProject"), [&](QAction*) { ++runs; });
  // The vacuum command is disabled while no project is open, so a project is created and the
  // actions are updated before the search result is run.
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  Gui->UpdateActions();
  const QList<TXqvRibbonSearchHit> hits = Main->barRibbon()->Search(QStringLiteral("Vacuum Project"));
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].Item, I("barBtnVacuumProject"));
  // The path leads from the tab down to the place of the item within it, outermost name first.
  EXPECT_EQ(hits[0].Path, (QStringList{"Tools", "Low level"}));
  Main->barRibbon()->RunSearchHit(hits[0]);
  EXPECT_EQ(runs, 1);
}

TEST_F(MainRibbon, SkinsSwitchThePaletteAndTellTheBus) {
  QList<TXqvSkinType> told;
  const auto id = Events->OnSkinChanged().Add([&](TXqvSkinType s) { told << s; });
  // Written out as try and catch because the message is checked as well as the throw. The value 2
  // is outside the known skins, and the check after the block shows that the refused call left the
  // light skin in place.
  try {
    Main->SetSkin(TXqvSkinType(2));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unknown skin type => 2"));
  }
  EXPECT_FALSE(Main->IsDarkSkin());
  // Taken before any switch, so the return to the light skin can be compared with the exact
  // starting colour.
  const QColor light = QApplication::palette().color(QPalette::Window);
  Main->SetSkin(skOffice2019Colorful);
  EXPECT_TRUE(told.isEmpty()) << "the current skin does nothing";
  Main->SetSkin(skOffice2019Black);
  EXPECT_TRUE(Main->IsDarkSkin());
  EXPECT_EQ(Main->SkinName(), QStringLiteral("Office2019Black"));
  // Qt's lightness runs from 0 to 255. Limits of 80 and 180 demand a dark window with light text
  // without fixing the exact shades.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
  EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
  // Repeats the skin already set and must tell nobody. Of the four valid calls only the second and
  // the fourth change the skin, so the bus hears black and then colourful, two entries in all.
  Main->SetSkin(skOffice2019Black);
  Main->SetSkin(skOffice2019Colorful);
  EXPECT_FALSE(Main->IsDarkSkin());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), light);
  EXPECT_EQ(told, (QList<TXqvSkinType>{skOffice2019Black, skOffice2019Colorful}));
  EXPECT_EQ(QString::fromLatin1(XqvSkinData[0].PaletteName), QStringLiteral("Yale"));
  Events->OnSkinChanged().Remove(id);
}

TEST_F(MainRibbon, CaptionButtonsAndTheHelpButtonRunTheirCommands) {
  AttachAll();
  // The two arrays run in parallel: names[i] is the action that the caption button of bars[i] has
  // to trigger.
  const char* const names[] = {"rvActionFontEx", "rvActionParagraph", "actnUpdateStyles"};
  const char* const bars[] = {"barGroupFont", "barGroupParagraph", "barGroupStyles"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = A(QLatin1String(names[i]));
    // A disabled QAction does not emit triggered, so the action is enabled by hand to make the
    // click visible to the spy.
    a->setEnabled(true);
    // Created inside the loop, so each button starts from a count of 0.
    QSignalSpy spy(a, &QAction::triggered);
    TXqvBar* bar = M->Bar(QLatin1String(bars[i]));
    ASSERT_TRUE(bar->HasCaptionButton());
    bar->ClickCaptionButton();
    EXPECT_EQ(spy.count(), 1) << names[i];
  }
  EXPECT_EQ(M->Bar(QStringLiteral("barGroupFont"))->CaptionButtonKeyTip(), QStringLiteral("FN"));
  EXPECT_EQ(M->Bar(QStringLiteral("barGroupStyles"))->CaptionButtonScreenTip()->Description(),
            QStringLiteral("Show the styles window."));
  int helps = 0;
  XqvSetProgramHelpHook([&](int) { ++helps; });
  Main->barRibbon()->HelpButton()->click();
  // The hook is global and its lambda refers to the local counter, so it is emptied before the
  // test returns.
  XqvSetProgramHelpHook({});
  EXPECT_EQ(helps, 1);
}

TEST_F(MainRibbon, PickersSetTheModuleColoursAndTheBarsFollow) {
  Gui->_DoFinishLoading();
  EXPECT_EQ(Main->FontColorPicker()->NoColorButton()->Caption(), QStringLiteral("&Automatic"));
  for (TXqvDevExColorPicker* p : {Main->FontBackColorPicker(), Main->ParaColorPicker(), Main->PictureBackColorPicker()})
    EXPECT_EQ(p->NoColorButton()->Caption(), QStringLiteral("&Transparent"));
  // The picker uses the module's own colour dialog rather than one of its own.
  EXPECT_EQ(Main->FontColorPicker()->ColorDialog(), Gui->ColorDialog());
  EXPECT_EQ(Main->ParaColorPicker()->ColorGalleryItem(), I("barGalParaBackColor"));
  EXPECT_EQ(M->PopupMenu(QStringLiteral("popFontColor"))->Link(1).Item, I("barGalleryFontColor"));

  struct TCase {
    TXqvDevExColorPicker* Picker;
    // Held as a function so the colour is read at the moment of the check; a plain value would be
    // frozen when the table is built, before any click.
    std::function<TColor()> Current;
  };
  const TCase cases[] = {
      {Main->FontColorPicker(), [&] { return Gui->CurrentTextColor(); }},
      {Main->FontBackColorPicker(), [&] { return Gui->CurrentHighlightColor(); }},
      {Main->ParaColorPicker(), [&] { return Gui->CurrentParaColor(); }},
      {Main->PictureBackColorPicker(), [&] { return Gui->CurrentPictureBackColor(); }},
  };
  for (const TCase& c : cases) {
    // Standard colours are numbered from 0, and number 1 is pure red. All four pickers must hand
    // the same choice to their own module colour.
    c.Picker->ColorGalleryItem()->ClickItem(c.Picker->StandardColorsGroup()->Item(1));
    EXPECT_EQ(c.Current(), XqvRGB(255, 0, 0));
    // The button has two captions, automatic for the text colour and transparent for the others,
    // yet it stores clNone in every case.
    c.Picker->NoColorButton()->Click();
    EXPECT_EQ(c.Current(), clNone);
  }
  // The module's setters repaint through the hooks: the text colour's bar
  // in the small list takes the colour.
  Main->FontColorPicker()->ColorGalleryItem()->ClickItem(Main->FontColorPicker()->StandardColorsGroup()->Item(5));
  // The images are SVG, so a repainted bar can be found as the colour's hex value in the text. The
  // comparison ignores case because #00b050 and #00B050 are the same colour.
  EXPECT_TRUE(Gui->ilSmallImages()->GetSvgText(44).contains(QStringLiteral("#00B050"), Qt::CaseInsensitive));
  Main->FontBackColorPicker()->ColorGalleryItem()->ClickItem(Main->FontBackColorPicker()->StandardColorsGroup()->Item(3));
  EXPECT_TRUE(Gui->ilLargeImages()->GetSvgText(43).contains(QStringLiteral("#FFFF00"), Qt::CaseInsensitive));
  // The picture button's picture carries no bar: nothing is painted, nothing raised.
  EXPECT_NO_THROW(Main->RepaintPictureBackColorButton());
}

TEST_F(MainRibbon, FillTocToolbarCopiesEightButtonsInOneUpdate) {
  // A second manager, separate from the main window's, owns the target bar. The copy therefore has
  // to work across managers.
  TXqvBarManager other(nullptr, QStringLiteral("barManagerToc"));
  TXqvBar* bar = other.AddBar(QStringLiteral("barToc"));
  int changes = 0;
  // Counts change notices: eight links added one by one without a shared update would give more
  // than the single notice expected below.
  bar->OnLinksChanged().Add([&] { ++changes; });
  Main->FillTocToolbar(bar);
  ASSERT_EQ(bar->LinkCount(), 8);
  EXPECT_EQ(changes, 1) << "one update";
  // These are eight of the eleven links of barGroupToc, in the same order; the topic properties,
  // the export and the analyzer are left out.
  const char* const sources[] = {"barBtnAddTopic",      "barBtnDeleteTopic",   "barBtnRenameTopic",  "barBtnTopicMoveUp",
                                 "barBtnTopicMoveLeft", "barBtnTopicMoveRight", "barBtnTopicMoveDown", "barBtnExtendedView"};
  for (int i = 0; i < 8; ++i) {
    // Actions are compared rather than items, since the two bars belong to different managers and
    // only the command behind each button has to be the same.
    EXPECT_EQ(bar->Link(i).Item->Action(), I(sources[i])->Action()) << sources[i];
    // Separators fall before links 1, 3 and 7, which gives four groups: add; delete and rename;
    // the four moves; the extended view.
    EXPECT_EQ(bar->Link(i).BeginGroup, i == 1 || i == 3 || i == 7) << sources[i];
  }
  EXPECT_EQ(static_cast<TXqvBarButton*>(bar->Link(0).Item.data())->DropDownMenu(), M->PopupMenu(QStringLiteral("mnuAddTopic")));
}

TEST_F(MainRibbon, WithoutAnXDisplayTheLockKeysShowOff) {
  TXqvKeyboardStatePanel* panel = Main->barKeyboardState();
  ASSERT_NE(panel, nullptr);
  // The fourth panel of the status bar, after the zoom.
  Window->show();
  // Lets the pending layout work run after the window is shown; the x positions compared below
  // have no meaning before that.
  QApplication::processEvents();
  EXPECT_EQ(panel->parentWidget(), Main->barStatus());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_GT(panel->x(), Main->barStatus()->Panel(2)->x());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
  // The key press goes straight to the window and must not switch CAPS on: the panel does not take
  // the lock state from the key event.
  QApplication::sendEvent(Window.get(), &press);
  panel->Refresh();
  const struct {
    TXqvLockKey Key;
    const char* Caption;
  } keys[] = {{TXqvLockKey::Caps, "CAPS"}, {TXqvLockKey::Num, "NUM"}, {TXqvLockKey::Scroll, "SCRL"}};
  for (const auto& k : keys) {
    EXPECT_EQ(panel->KeyLabel(k.Key)->text(), QLatin1String(k.Caption));
    EXPECT_FALSE(panel->IsOn(k.Key)) << k.Caption;
    // A lock that is off keeps its caption and shows it on a disabled label, so text and enabled
    // state are checked separately.
    EXPECT_FALSE(panel->KeyLabel(k.Key)->isEnabled()) << k.Caption;
  }
}

TEST_F(MainRibbon, ZoomRequestsAreClampedStoredAndShown) {
  QList<int> told;
  const auto id = Events->OnZoomLevelChanged().Add([&](int z) { told << z; });
  Main->SetZoomPosition(480);
  // Moving to the starting value has also been told to the bus; it is cleared so the list holds
  // the five steps alone.
  told.clear();
  struct TStep {
    TXqvZoomLevelDirection Direction;
    int Position;
    const char* Label;
  };
  // Each step moves by 10, starting at 480: 490, then 500, then held at 500 by the upper limit;
  // the reset goes to 100 and a decrease to 90. Labels pad the number to three places, hence the
  // space before 90.
  const TStep steps[] = {{zdIncreaseZoomLevel, 490, "490 %"}, {zdIncreaseZoomLevel, 500, "500 %"},
                         {zdIncreaseZoomLevel, 500, "500 %"}, {zdResetZoomLevel, 100, "100 %"},
                         {zdDecreaseZoomLevel, 90, " 90 %"}};
  for (const TStep& s : steps) {
    Events->OnZoomLevelChangeNeeded().Invoke(s.Direction);
    EXPECT_EQ(Main->ZoomPosition(), s.Position);
    EXPECT_EQ(Main->barLblZoomLevel()->Caption(), QLatin1String(s.Label));
  }
  // 500 appears twice: a request that meets the limit still tells the bus, even though the
  // position stays the same.
  EXPECT_EQ(told, (QList<int>{490, 500, 500, 100, 90}));
  Main->SetZoomPosition(50);
  EXPECT_EQ(Main->barLblZoomLevel()->Caption(), QStringLiteral(" 50 %"));
  // Read from the settings service instead of the window, which shows that the position is stored
  // and not just displayed.
  EXPECT_EQ(xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->GetZoomLevel(), 50);
  // 5 is under the lower limit and becomes 10. The three decreases after it, called directly and
  // not through the bus, must not go below that either.
  Main->SetZoomPosition(5);
  EXPECT_EQ(Main->ZoomPosition(), 10);
  for (int i = 0; i < 3; ++i) Main->DoOnZoomLevelChangeNeeded(zdDecreaseZoomLevel);
  EXPECT_EQ(Main->ZoomPosition(), 10);
  EXPECT_EQ(Main->trackZoomLevel()->minimum(), 10);
  EXPECT_EQ(Main->trackZoomLevel()->maximum(), 500);
  // The label follows the track bar's enabled state.
  Main->SetZoomEnabled(false);
  EXPECT_FALSE(Main->barLblZoomLevel()->IsEnabled());
  Main->SetZoomEnabled(true);
  EXPECT_TRUE(Main->barLblZoomLevel()->IsEnabled());
  Events->OnZoomLevelChanged().Remove(id);
}

TEST_F(MainRibbon, TopicStatisticsCountTheTopicsBelowTheProjectTopic) {
  // Stands in for the table of contents and answers with whatever its Stats field holds, so each
  // case sets that field before the update.
  TStandInToc toc;
  QAction* stats = A(QStringLiteral("actnTopicStats"));
  const QString before = stats->text();
  // No table-of-contents frame: only the id is kept.
  Main->UpdateTopicStats(QStringLiteral("x"));
  EXPECT_EQ(Main->CurrentTopicId(), QStringLiteral("x"));
  EXPECT_EQ(stats->text(), before);
  Main->SetTocFrame(&toc);

  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  // A new project has no topics below the project topic, so the count shown is 0, not 1.
  toc.Stats = Stats(XQV_PROJECT_TOPIC_ID, 0, true);
  Main->UpdateTopicStats(XQV_PROJECT_TOPIC_ID);
  EXPECT_EQ(stats->text(), QStringLiteral("Topics : 0"));
  XqvProjects->CloseProject();

  const QString sample = QDir(xqvtest::binDir() + QStringLiteral("/../sample")).absoluteFilePath(QStringLiteral("sample.xqv"));
  ASSERT_TRUE(QFile::exists(sample)) << sample.toStdString();
  const QString copy = FDir.file(QStringLiteral("sample.xqv"));
  // The project is opened from a copy in the test's directory, which leaves the sample untouched
  // for other tests.
  ASSERT_TRUE(QFile::copy(sample, copy));
  ASSERT_FALSE(XqvProjects->OpenProject(copy, false).isEmpty());
  struct TCase {
    TXqvTopicStats Stats;
    const char* Text;
  };
  // The total is 30 throughout. The project topic and the case with no topic, position -1, show
  // just the total; an ordinary topic shows its position before it.
  const TCase cases[] = {
      {Stats(XQV_PROJECT_TOPIC_ID, 0, true), "Topics : 30"},
      {Stats(QStringLiteral("t7"), 7, false), "Topic : 7 of 30"},
      {Stats(QString(), -1, false), "Topics : 30"},
  };
  for (const TCase& c : cases) {
    toc.Stats = c.Stats;
    // A current-topic change on the bus runs the statistics.
    Events->OnUICurrentTopicChanged().Invoke(QString(), c.Stats.Id);
    EXPECT_EQ(stats->text(), QLatin1String(c.Text));
    EXPECT_EQ(Main->CurrentTopicId(), c.Stats.Id);
  }
  XqvProjects->CloseProject();
}

TEST_F(MainRibbon, PickerChoicesConvertTheTopicEditorsSelectionAndFocusIt) {
  TRichViewEdit edit;
  edit.Editor().InsertText(QStringLiteral("abc"));
  edit.Editor().SelectAll();
  QList<int> text, para;
  // The handler notes the user data of each conversion and returns the style it was given, so the
  // text keeps its style while the test sees which conversion was asked for.
  edit.Editor().OnStyleConversion = [&](TRVEditor&, int aStyleNo, int aUserData, bool, int& aNewStyleNo) {
    text << aUserData;
    aNewStyleNo = aStyleNo;
  };
  edit.Editor().OnParaStyleConversion = [&](TRVEditor&, int aStyleNo, int aUserData, bool, int& aNewStyleNo) {
    para << aUserData;
    aNewStyleNo = aStyleNo;
  };
  int focused = 0;
  // Agrees to take the focus, so a focus request is carried through to the counter in this
  // offscreen run.
  edit.OnCanFocus = [] { return true; };
  edit.OnSetFocus = [&] { ++focused; };
  // The pickers find their editor by asking the bus; this handler answers with the local widget
  // and must be gone before the widget is.
  const auto id = Events->OnTopicEditorRvEditorNeeded().Add([&](QObject*& anEditor) { anEditor = &edit; });

  const auto choose = [](TXqvDevExColorPicker* aPicker) {
    aPicker->ColorGalleryItem()->ClickItem(aPicker->StandardColorsGroup()->Item(2));
  };
  choose(Main->FontColorPicker());
  choose(Main->FontBackColorPicker());
  ASSERT_FALSE(text.isEmpty());
  // Sets are compared because one choice may convert several pieces of text. The text colour and
  // its background account for 999 and 1000, and the paragraph colour below for 1001.
  EXPECT_EQ(QSet<int>(text.begin(), text.end()), (QSet<int>{999, 1000}));
  EXPECT_TRUE(para.isEmpty());
  choose(Main->ParaColorPicker());
  ASSERT_FALSE(para.isEmpty());
  EXPECT_EQ(QSet<int>(para.begin(), para.end()), QSet<int>{1001});
  // No picture at the caret: the background is only remembered.
  choose(Main->PictureBackColorPicker());
  EXPECT_EQ(Gui->CurrentPictureBackColor(), XqvRGB(255, 192, 0));
  // Four choices, four focus calls: the editor gets the focus back even from the picture colour,
  // which had no picture to change.
  EXPECT_EQ(focused, 4);
  Events->OnTopicEditorRvEditorNeeded().Remove(id);
}
