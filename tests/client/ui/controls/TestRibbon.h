/*
 * Builds a complete ribbon window in one constructor and keeps pointers to the parts that checks
 * want to reach. Actions are made first, then items on those actions, then bars that link the
 * items, and the bars become groups of tabs, the quick-access toolbar or status panels. A check
 * creates a TTestRibbon, calls Show and then works through the pointers or through Act. The window
 * owns what is built, so the pointers are good for as long as the struct lives. DarkPalette and
 * OpenPopup are helpers that do not depend on the struct.
 */
#pragma once
// A small ribbon window as the checks use it: two tabs and a contextual
// one, large, small, split, check and drop-down buttons, a submenu two
// levels deep, a font-name combo, a caption button, a collapsed grid
// gallery with a button below it, the quick-access toolbar, a backstage
// view with two sheets and a status bar - every button on an action of the
// test, as a window's action module would hold them.
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include <map>
#include <memory>

#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Forms.h"

namespace xqvtest {

// Adds nothing to the ribbon form but a fixed object name.
class TTestRibbonForm : public TXqvRibbonForm {
 public:
  TTestRibbonForm() { setObjectName(QStringLiteral("winRibbonTest")); }
};

// Keep an instance where it was built: the handler of the caption button captures this, so a
// struct moved elsewhere would leave the handler pointing at the old place.
struct TTestRibbon {
  // The one owning member. The raw pointers below refer to objects made for this window or its
  // manager and must not be deleted or used after it is gone.
  std::unique_ptr<TTestRibbonForm> Window;
  TXqvBarManager* Manager = nullptr;
  TXqvRibbon* Ribbon = nullptr;
  TXqvRibbonContext* PictureTools = nullptr;
  TXqvRibbonTab* Home = nullptr;
  TXqvRibbonTab* Tools = nullptr;
  TXqvRibbonTab* Format = nullptr;
  TXqvBar* Qat = nullptr;
  TXqvBar* Font = nullptr;
  TXqvGalleryItem* Table = nullptr;
  TXqvPopupMenu* PasteMenu = nullptr;
  TXqvBackstageView* Backstage = nullptr;
  TXqvRibbonStatusBar* Status = nullptr;
  TXqvBarFontNameCombo* FontName = nullptr;
  // Keyed by object name and filled by the action lambda in the constructor; the window owns the
  // actions.
  std::map<QString, QAction*> Actions;

  // at() throws std::out_of_range for an unknown name, so a mistyped name stops the check at once
  // and no null action is handed on.
  QAction* Act(const QString& aName) const { return Actions.at(aName); }

  TTestRibbon() {
    Window = std::make_unique<TTestRibbonForm>();
    Window->setWindowTitle(QStringLiteral("Ribbon"));
    Manager = new TXqvBarManager(Window.get(), QStringLiteral("barManager"));
    Ribbon = new TXqvRibbon(Manager, Window.get());
    Window->SetRibbon(Ribbon);
    auto* client = new QLabel(QStringLiteral("Client area"), Window.get());
    client->setAlignment(Qt::AlignCenter);
    Window->setCentralWidget(client);

    // Makes an action owned by the window and files it under its object name. A second call with
    // the same name would replace the map entry while the first action lived on in the window.
    const auto action = [this](const QString& aName, const QString& aText, int aImage, bool isCheckable = false) {
      auto* a = new QAction(aText, Window.get());
      a->setObjectName(aName);
      a->setCheckable(isCheckable);
      XqvSetActionImageIndex(a, aImage);
      Actions[aName] = a;
      return a;
    };
    // For items placed directly on a bar, which need a size and perhaps a key tip. Entries of
    // menus and of the backstage view call AddButton themselves, as they need neither.
    const auto button = [this](const QString& aName, QAction* aAction, bool isLarge, const QString& aKeyTip = {}) {
      TXqvBarButton* b = Manager->AddButton(aName, aAction);
      b->SetLarge(isLarge);
      b->SetKeyTip(aKeyTip);
      return b;
    };
    // All actions come before the first bar, because Act throws for a name that is not in the map
    // yet. This is the one text with an ampersand, Qt's mark for a mnemonic.
    action(QStringLiteral("actnSave"), QStringLiteral("&Save"), 4);
    action(QStringLiteral("actnUndo"), QStringLiteral("Undo"), 211);
    action(QStringLiteral("actnRedo"), QStringLiteral("Redo"), 313);
    action(QStringLiteral("actnPaste"), QStringLiteral("Paste"), 10);
    action(QStringLiteral("actnPasteAsText"), QStringLiteral("Paste as text"), 25);
    action(QStringLiteral("actnCut"), QStringLiteral("Cut"), 27);
    action(QStringLiteral("actnCopy"), QStringLiteral("Copy"), 10);
    // The one checkable action of the set.
    action(QStringLiteral("actnBold"), QStringLiteral("Bold"), 44, true);
    action(QStringLiteral("actnFontDialog"), QStringLiteral("Font..."), 44);
    action(QStringLiteral("actnTocAdd"), QStringLiteral("Add topic"), 0);
    action(QStringLiteral("actnTocAddChild"), QStringLiteral("Add child topic"), 0);
    action(QStringLiteral("actnTocDelete"), QStringLiteral("Delete topic"), 27);
    action(QStringLiteral("actnBackup"), QStringLiteral("Backup Project"), 195);
    action(QStringLiteral("actnVacuum"), QStringLiteral("Vacuum Project"), 220);
    action(QStringLiteral("actnInsertTable"), QStringLiteral("Insert table"), 81);
    action(QStringLiteral("actnInsertTableDialog"), QStringLiteral("Insert Table..."), 81);
    action(QStringLiteral("actnPictureReset"), QStringLiteral("Reset picture"), 32);
    action(QStringLiteral("actnOpen"), QStringLiteral("Open"), 1);
    action(QStringLiteral("actnOptions"), QStringLiteral("Options"), 8);
    action(QStringLiteral("actnTopicStats"), QStringLiteral("Topic : 3 of 10"), 21);

    // Quick access.
    Qat = Manager->AddBar(QStringLiteral("barQuickAccess"), QStringLiteral("Quick Access"));
    // Kept in a variable because the same item is linked twice, here and at the end of the
    // clipboard group; both links show one item.
    TXqvBarButton* save = button(QStringLiteral("barBtnSave"), Act(QStringLiteral("actnSave")), false);
    Qat->AddLink(save);
    Qat->AddLink(button(QStringLiteral("barBtnUndo"), Act(QStringLiteral("actnUndo")), false));
    Qat->AddLink(button(QStringLiteral("barBtnRedo"), Act(QStringLiteral("actnRedo")), false));
    Ribbon->SetQuickAccessToolbar(Qat);

    // Home: clipboard (a split paste), font (caption button), topics.
    Home = Ribbon->AddTab(QStringLiteral("barTabHome"), QStringLiteral("Home"), QStringLiteral("H"));
    PasteMenu = Manager->AddPopupMenu(QStringLiteral("mnuPaste"));
    // An item of its own on the action that the large Paste button uses as well. Triggering either
    // reaches the same QAction, and a change to that action concerns both.
    PasteMenu->AddLink(Manager->AddButton(QStringLiteral("barBtnPasteSub"), Act(QStringLiteral("actnPaste"))));
    PasteMenu->AddLink(Manager->AddButton(QStringLiteral("barBtnPasteAsText"), Act(QStringLiteral("actnPasteAsText"))));
    TXqvBarButton* paste = button(QStringLiteral("barBtnPaste"), Act(QStringLiteral("actnPaste")), true, QStringLiteral("V"));
    // Paste has an action of its own besides the menu, which is what makes it a split button and
    // not a plain drop-down.
    paste->SetDropDownMenu(PasteMenu, true);
    TXqvBar* clipboard = Manager->AddBar(QStringLiteral("barGroupClipboard"), QStringLiteral("Clipboard"));
    clipboard->AddLink(paste);
    clipboard->AddLink(button(QStringLiteral("barBtnCut"), Act(QStringLiteral("actnCut")), false, QStringLiteral("X")));
    clipboard->AddLink(button(QStringLiteral("barBtnCopy"), Act(QStringLiteral("actnCopy")), false, QStringLiteral("C")));
    clipboard->AddLink(save, true);
    Home->AddGroup(clipboard);

    Font = Manager->AddBar(QStringLiteral("barGroupFont"), QStringLiteral("Font"));
    FontName = Manager->AddFontNameCombo(QStringLiteral("barComboFontName"));
    // FF here and FN on the caption button share their first letter, so F alone cannot decide
    // between them and the second letter has to be typed.
    FontName->SetKeyTip(QStringLiteral("FF"));
    FontName->SetWidth(120);
    Font->AddLink(FontName);
    TXqvBarButton* bold = button(QStringLiteral("barBtnBold"), Act(QStringLiteral("actnBold")), false, QStringLiteral("1"));
    // Shown by its picture, so the screen tip below is where the user finds words for it.
    bold->SetPaintStyle(TXqvPaintStyle::psGlyph);
    bold->SetScreenTip(Manager->AddScreenTip(QStringLiteral("barTipsBold"), QString(), QStringLiteral("Make the selected text bold.")));
    Font->AddLink(bold);
    Font->SetCaptionButton(QStringLiteral("Font"), QStringLiteral("FN"),
                           Manager->AddScreenTip(QStringLiteral("barTipsFontDialog"), QString(), QStringLiteral("Show the Font dialog box.")));
    // A caption button is not an item and carries no action, so the handler triggers one. The
    // action is looked up when the click comes.
    Font->OnCaptionButtonClick().Add([this](TXqvBar*) { Act(QStringLiteral("actnFontDialog"))->trigger(); });
    Home->AddGroup(Font);

    TXqvBar* topics = Manager->AddBar(QStringLiteral("barGroupToc"), QStringLiteral("Table of contents"));
    TXqvPopupMenu* addMenu = Manager->AddPopupMenu(QStringLiteral("mnuAddTopic"));
    addMenu->AddLink(Manager->AddButton(QStringLiteral("barBtnAddTopicSub"), Act(QStringLiteral("actnTocAdd"))));
    addMenu->AddLink(Manager->AddButton(QStringLiteral("barBtnAddTopicChild"), Act(QStringLiteral("actnTocAddChild"))));
    // Built like Paste: a split button whose menu repeats the button's own action through a
    // separate item and adds a second command.
    TXqvBarButton* add = button(QStringLiteral("barBtnAddTopic"), Act(QStringLiteral("actnTocAdd")), true, QStringLiteral("AT"));
    add->SetDropDownMenu(addMenu, true);
    topics->AddLink(add);
    topics->AddLink(button(QStringLiteral("barBtnDeleteTopic"), Act(QStringLiteral("actnTocDelete")), true, QStringLiteral("DT")));
    Home->AddGroup(topics);

    // Tools: a submenu two levels deep and a grid gallery.
    Tools = Ribbon->AddTab(QStringLiteral("barTabTools"), QStringLiteral("Tools"), QStringLiteral("T"));
    TXqvBar* lowLevel = Manager->AddBar(QStringLiteral("barGroupToolsLowLevel"), QStringLiteral("Low level"));
    TXqvBarSubItem* maintenance = Manager->AddSubItem(QStringLiteral("barSubMaintenance"), QStringLiteral("Maintenance"));
    maintenance->SetImageIndex(23);
    maintenance->SetLarge(true);
    maintenance->SetKeyTip(QStringLiteral("M"));
    maintenance->AddLink(Manager->AddButton(QStringLiteral("barBtnBackupProject"), Act(QStringLiteral("actnBackup"))));
    TXqvBarSubItem* database = Manager->AddSubItem(QStringLiteral("barSubDatabase"), QStringLiteral("Database"));
    database->AddLink(Manager->AddButton(QStringLiteral("barBtnVacuumProject"), Act(QStringLiteral("actnVacuum"))));
    // Gives the path Maintenance, Database, Vacuum Project. The inner item has no picture, size or
    // key tip of its own.
    maintenance->AddLink(database, true);
    lowLevel->AddLink(maintenance);
    Tools->AddGroup(lowLevel);

    TXqvBar* items = Manager->AddBar(QStringLiteral("barGroupInsertItems"), QStringLiteral("Items"));
    // The gallery is created by hand and passed to the manager through Adopt, where the other
    // items come from the manager's Add methods. Adopt returns the pointer with its type, so it
    // can be set up further.
    Table = Manager->Adopt(new TXqvGalleryItem(Manager, QStringLiteral("barGalTable")));
    Table->SetAction(Act(QStringLiteral("actnInsertTable")));
    // Collapsed, the gallery takes the place of one large button on the ribbon and its cells
    // appear in the drop-down.
    Table->SetCollapsed(true);
    Table->SetLarge(true);
    Table->SetKeyTip(QStringLiteral("TB"));
    // The 40 cells added below fill four rows of ten.
    Table->SetColumnCount(10);
    Table->SetSelectionMode(TXqvGallerySelectionMode::smMultiple);
    Table->SetDropDownResizable(false);
    TXqvGalleryGroup* cells = Table->AddGroup();
    for (int i = 0; i < 40; ++i) {
      TXqvGalleryGroupItem* cell = cells->AddItem();
      cell->SetImageIndex(153);
      // The tag holds the cell's position, from which a check can work out row and column: tag 23
      // is row 2, column 3, both counted from 0.
      cell->SetTag(i);
    }
    // This button sits on the dialog action while the gallery is on actnInsertTable, so a check
    // can tell by the triggered action which of the two was used.
    Table->DropDownButtons()->AddLink(
        Manager->AddButton(QStringLiteral("barBtnInsertTable"), Act(QStringLiteral("actnInsertTableDialog"))));
    items->AddLink(Table);
    Tools->AddGroup(items);

    // The contextual tab.
    PictureTools = Ribbon->AddContext(QStringLiteral("ctxPictureTools"), QStringLiteral("Picture Tools"), QColor(128, 64, 160));
    Format = Ribbon->AddTab(QStringLiteral("barTabPictureFormat"), QStringLiteral("Format"), QStringLiteral("JP"));
    // An ordinary tab becomes contextual by this call, so the context has to exist first.
    Format->SetContext(PictureTools);
    TXqvBar* adjust = Manager->AddBar(QStringLiteral("barGroupPictureAdjust"), QStringLiteral("Adjust"));
    adjust->AddLink(button(QStringLiteral("barBtnResetPicProps"), Act(QStringLiteral("actnPictureReset")), true, QStringLiteral("R")));
    Format->AddGroup(adjust);

    // Backstage.
    Backstage = new TXqvBackstageView(Manager, QStringLiteral("barBackstageView"), Window.get());
    // Items and sheets are mixed in the order of these calls: Save, Open, Recent projects, Help,
    // Options. Save is a new item on the action that the quick-access button uses.
    Backstage->AddItem(Manager->AddButton(QStringLiteral("barBtnSaveFile"), Act(QStringLiteral("actnSave"))));
    Backstage->AddItem(Manager->AddButton(QStringLiteral("barBtnOpen"), Act(QStringLiteral("actnOpen"))));
    TXqvBackstageSheet* recent = Backstage->AddSheet(QStringLiteral("barStageRecent"), QStringLiteral("Recent projects"), QStringLiteral("R"));
    recent->layout()->addWidget(new QLabel(QStringLiteral("No project opened yet"), recent));
    // The cast is unchecked and holds as long as a sheet is laid out by a box layout. The stretch
    // takes the spare height and keeps the label at the top.
    static_cast<QBoxLayout*>(recent->layout())->addStretch(1);
    Backstage->AddSheet(QStringLiteral("barStageHelp"), QStringLiteral("Help"), QStringLiteral("H"));
    Backstage->AddItem(Manager->AddButton(QStringLiteral("barBtnOptions"), Act(QStringLiteral("actnOptions"))));
    Ribbon->SetBackstageView(Backstage);

    Ribbon->SetSearchPrompt(QStringLiteral("Type a command to execute..."));
    Ribbon->SetSearchKeyTip(QStringLiteral("Q"));
    Ribbon->SetSearchWidth(170);

    Status = new TXqvRibbonStatusBar(Manager, Window.get());
    TXqvBar* stats = Manager->AddBar(QStringLiteral("barTopicStats"), QStringLiteral("Topic stats"));
    stats->AddLink(Manager->AddButton(QStringLiteral("barBtnTopicStats"), Act(QStringLiteral("actnTopicStats"))));
    Status->AddToolbarPanel(stats, 67);
    TXqvBar* zoom = Manager->AddBar(QStringLiteral("barZoom"), QStringLiteral("Zoom level"));
    // A static text without an action, unlike the topic statistics beside it, whose text comes
    // from actnTopicStats.
    zoom->AddLink(Manager->AddStatic(QStringLiteral("barLblZoomLevel"), QStringLiteral("100 %")));
    Status->AddToolbarPanel(zoom);
    Window->setStatusBar(Status);
    // Done last, when all tabs exist, so that the window opens on Home whatever adding the other
    // tabs did.
    Ribbon->SetActiveTab(Home);
  }

  // The fixed position and default size keep runs comparable. Events are processed before
  // returning so that the show and layout events already queued are handled when the caller
  // measures or grabs.
  void Show(const QSize& aSize = QSize(760, 330)) {
    Window->resize(aSize);
    Window->move(40, 40);
    Window->show();
    QApplication::processEvents();
  }
};

// The program's dark look on Fusion, for the checks of both palettes.
inline QPalette DarkPalette() {
  // setColor without a colour group sets the active, inactive and disabled groups together.
  QPalette p;
  p.setColor(QPalette::Window, QColor(53, 53, 53));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(36, 36, 36));
  p.setColor(QPalette::AlternateBase, QColor(60, 60, 60));
  p.setColor(QPalette::ToolTipBase, QColor(70, 70, 70));
  p.setColor(QPalette::ToolTipText, QColor(240, 240, 240));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 60));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(42, 110, 190));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(80, 80, 80));
  p.setColor(QPalette::Midlight, QColor(70, 70, 70));
  p.setColor(QPalette::Mid, QColor(90, 90, 90));
  p.setColor(QPalette::Dark, QColor(30, 30, 30));
  p.setColor(QPalette::Shadow, QColor(20, 20, 20));
  // These must follow the calls above, which also wrote the disabled group; placed earlier, they
  // would be overwritten and disabled text would look like enabled text.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  return p;
}

// The popup (menu, drop-down) open now, of a type.
template <class T>
T* OpenPopup() {
  // Gives null both when no popup is open and when the open one is of another type, since
  // dynamic_cast passes a null pointer through.
  return dynamic_cast<T*>(QApplication::activePopupWidget());
}

}  // namespace xqvtest
