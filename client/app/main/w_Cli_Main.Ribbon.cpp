/*
 * Builds the main window's ribbon, backstage, status bar, colour pickers and screen tips from
 * tables of names, then drives what changes at run time: skin, zoom, colour bars and topic count.
 * The build steps run in a fixed order, because later ones look up by name what earlier ones made.
 * Layout strings pass through Parse, and buttons are reused by name, so one item can appear in
 * several menus. Layout names that lead to no action or item are collected in FMissing while the
 * build goes on. At run time the slider holds the zoom level, and a picked colour goes to the
 * general module before it reaches the open editor.
 */
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Main.ScrollBars.h"
#include "w_Cli_Main.KeyboardState.h"
#include "w_Cli_Main.Galleries.h"
#include "w_Cli_Main.TopicTools.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QPalette>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "u_Xqv_DevExColorPicker.h"

// The row number is the value of TXqvSkinType: SetSkin indexes with it and IsDarkSkin reads the
// row of skOffice2019Black. Keep rows and enumeration in the same order; a further row also needs
// the range check in SetSkin widened.
const TXqvSkinData XqvSkinData[2] = {
    {"Office2019Colorful", "Yale"},
    {"Office2019Black", "Yale"},
};

namespace {

// Zoom values are percentages. The slider's range, SetZoomPosition and the step requests share
// these limits, so no request asks for a value that the slider would cut off.
constexpr int kZoomMin = 10;
constexpr int kZoomMax = 500;
constexpr int kZoomDefault = 100;
constexpr int kZoomStep = 10;

QPalette LightPalette() { return QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette(); }

QPalette DarkPalette() {
  QPalette p;
  // The base is darker than the window, so lists and edit fields stand out as darker areas inside
  // the lighter frame, and buttons are lighter than both.
  const QColor window(45, 45, 48), base(30, 30, 30), text(232, 232, 232), button(60, 60, 64);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  p.setColor(QPalette::ToolTipBase, QColor(64, 64, 68));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 90, 90));
  p.setColor(QPalette::Highlight, QColor(43, 87, 154));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(110, 170, 255));
  p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  p.setColor(QPalette::Light, QColor(80, 80, 84));
  p.setColor(QPalette::Midlight, QColor(70, 70, 74));
  p.setColor(QPalette::Mid, QColor(90, 90, 94));
  p.setColor(QPalette::Dark, QColor(25, 25, 27));
  p.setColor(QPalette::Shadow, QColor(15, 15, 15));
  // Must come after the colours above: setColor without a group writes the role for every group,
  // so greys set earlier for the disabled group would be overwritten by the normal text colour.
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, QColor(128, 128, 128));
  return p;
}

// The zoom label follows the track bar's enabled state.
class TEnabledFollower : public QObject {
 public:
  // The watched widget becomes the parent, so the filter is deleted together with it and the
  // caller need not keep the pointer.
  TEnabledFollower(QWidget* aWatched, TXqvBarItem* aFollower) : QObject(aWatched), FFollower(aFollower) {
    aWatched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    // Qt sends EnabledChange once the new state is in force, and also when a parent is enabled or
    // disabled, so isEnabled gives the state that the user sees.
    if (aEvent->type() == QEvent::EnabledChange && FFollower)
      FFollower->SetEnabled(static_cast<QWidget*>(aWatched)->isEnabled());
    // The event is only observed; returning true would keep it from the slider, which would then
    // not redraw itself.
    return false;
  }

 private:
  // Becomes null when the label is deleted before the slider, which the test in eventFilter relies
  // on.
  QPointer<TXqvBarItem> FFollower;
};

}  // namespace

TXqvMainRibbon::TXqvMainRibbon(TXqvRibbonForm& aForm, TmodGeneralGui& aGeneral) : FForm(aForm), FGeneral(aGeneral) {
  FEvents = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  FManager = new TXqvBarManager(&aForm, QStringLiteral("barManager"));
  FManager->SetImages(aGeneral.ilSmallImages(), aGeneral.ilLargeImages());
  FRibbon = new TXqvRibbon(FManager, &aForm);
  FRibbon->setObjectName(QStringLiteral("barRibbon"));
  FRibbon->SetApplicationButtonText(QStringLiteral("File"));
  aForm.SetRibbon(FRibbon);
  FStlBold = QFont(QStringLiteral("Tahoma"));
  FStlBold.setBold(true);
  FStlBold.setPixelSize(11);

  FManager->BeginUpdate();
  // The order counts. BuildTabs links submenus, galleries and edits made by BuildMenus,
  // BuildStatusBar fetches the language submenu, BuildPickers takes the colour popups, and
  // BuildScreenTips can attach a tip only to items that exist by then.
  BuildMenus();
  BuildTabs();
  BuildBackstage();
  BuildStatusBar();
  BuildPickers();
  BuildScreenTips();
  FManager->EndUpdate();
  FRibbon->SetActiveTab(Tab(QStringLiteral("barTabHome")));
  // Made once all items exist, and before the hooks below are installed, because the
  // SelectStyleTemplate hook calls into FGalleries without a test.
  FGalleries = std::make_unique<TXqvMainGalleries>(*this, aGeneral);
  FTopicTools = std::make_unique<TXqvMainTopicTools>(*this, aGeneral);

  FRibbon->OnHelpButtonClick().Add([this](TXqvRibbon*) { barRibbonHelpButtonClick(); });

  // The general module reaches the window through these callbacks. They capture this object, so
  // the destructor replaces them with an empty set.
  TXqvGeneralWindowHooks hooks;
  hooks.RepaintTextColorButton = [this] { RepaintTextColorButton(); };
  hooks.RepaintHighlightColorButton = [this] { RepaintHighlightColorButton(); };
  hooks.RepaintParagraphColorButton = [this] { RepaintParagraphColorButton(); };
  hooks.RepaintPictureBackColorButton = [this] { RepaintPictureBackColorButton(); };
  hooks.SelectStyleTemplate = [this](int anId) { FGalleries->SelectStyleTemplateWithId(anId); };
  FGeneral.SetWindowHooks(std::move(hooks));

  if (FEvents) {
    const auto zoom = FEvents->OnZoomLevelChangeNeeded().Add(
        [this](TXqvZoomLevelDirection aDirection) { DoOnZoomLevelChangeNeeded(aDirection); });
    const auto topic = FEvents->OnUICurrentTopicChanged().Add(
        [this](const QString&, const QString& aNewId) { UpdateTopicStats(aNewId); });
    // Each remover keeps its own reference to the service and the token that Add returned, so the
    // destructor can unsubscribe without knowing which events were used.
    auto events = FEvents;
    FUnsubscribe.push_back([events, zoom] { events->OnZoomLevelChangeNeeded().Remove(zoom); });
    FUnsubscribe.push_back([events, topic] { events->OnUICurrentTopicChanged().Remove(topic); });
  }
}

TXqvMainRibbon::~TXqvMainRibbon() {
  // The two helpers were created with a reference to this object and go first, in reverse order of
  // creation, while the manager and the ribbon can still be reached.
  FTopicTools.reset();
  FGalleries.reset();
  for (const auto& leave : FUnsubscribe) leave();
  FGeneral.SetWindowHooks({});
  // The pickers report changes through a callback that captures this object, so they are released
  // here and not left to the order of the members.
  FFontColorPicker.reset();
  FFontBackColorPicker.reset();
  FParaColorPicker.reset();
  FPictureBackColorPicker.reset();
}

QAction* TXqvMainRibbon::Act(const QString& aName) {
  QAction* a = FGeneral.Action(aName);
  // An unknown action is noted once however often it is asked for. The null goes back to the
  // caller, and Button still creates its item with it, so the layout keeps its shape.
  if (!a && !FMissing.contains(aName)) FMissing << aName;
  return a;
}

TXqvRibbonTab* TXqvMainRibbon::Tab(const QString& aName) const { return FRibbon->Tab(aName); }

TXqvBarButton* TXqvMainRibbon::Button(const QString& aName, const QString& anAction, const QString& aKeyTip) {
  // The first call for a name decides: a later one gets the same button, and its action and key
  // tip are ignored. The name must not belong to another kind of item, since the cast then gives
  // null and a second item is added under it.
  if (auto* existing = dynamic_cast<TXqvBarButton*>(FManager->Item(aName))) return existing;
  TXqvBarButton* b = FManager->AddButton(aName, Act(anAction));
  if (!aKeyTip.isEmpty()) b->SetKeyTip(aKeyTip);
  return b;
}

// A menu entry of an action that has no component name of its own in the
// ribbon's layout: one item per action, shared by every menu that shows it.
TXqvBarItem* TXqvMainRibbon::Entry(const QString& anAction) {
  // actnCopy becomes the item "miactnCopy", which is separate from the ribbon button barBtnCopy
  // although both run the same action. The prefix keeps such entries apart from the named buttons.
  return Button(QStringLiteral("mi") + anAction, anAction);
}

namespace {

// One entry of a layout list: "|" begins a group, "*" makes it large,
// "name:action" is a button bound to an action, "[KT]" its key tip,
// ">menu" a split drop-down, ">>menu" a pure drop-down; a bare action name
// (actn..., acnt..., rvAction...) is a shared menu entry; "-Caption" is a
// separator with that caption; any other bare name is an item made before.
struct TLayoutEntry {
  bool BeginGroup = false;
  bool Large = false;
  QString Name, Action, KeyTip, Menu;
  // Has a meaning only when Menu is filled; a single ">" leaves it true and ">>" clears it.
  bool Split = true;
  bool Separator = false;
};

// "*barBtnAddTopic:actnTocAdd[AT]>mnuAddTopic" gives Large, Menu "mnuAddTopic" with Split, KeyTip
// "AT", Name "barBtnAddTopic" and Action "actnTocAdd". The front marks are read once each and in
// this order, so "|*name" works, while "*|name" would leave the bar in the name.
TLayoutEntry Parse(QString s) {
  TLayoutEntry r;
  if (s.startsWith(QLatin1Char('|'))) {
    r.BeginGroup = true;
    s.remove(0, 1);
  }
  if (s.startsWith(QLatin1Char('*'))) {
    r.Large = true;
    s.remove(0, 1);
  }
  // Returns before the other marks are looked for, so a caption may contain ":", "[" or ">". A
  // lone "-" gives a separator with an empty caption.
  if (s.startsWith(QLatin1Char('-'))) {
    r.Separator = true;
    r.Name = s.mid(1);
    return r;
  }
  // The menu is cut off the end first, then the key tip, so what is left for the colon test is
  // just the name and the action.
  const qsizetype menu = s.indexOf(QLatin1Char('>'));
  if (menu >= 0) {
    r.Menu = s.mid(menu + 1);
    if (r.Menu.startsWith(QLatin1Char('>'))) {
      r.Split = false;
      r.Menu.remove(0, 1);
    }
    s.truncate(menu);
  }
  const qsizetype tip = s.indexOf(QLatin1Char('['));
  if (tip >= 0) {
    // In "barBtnAddTopic:actnTocAdd[AT]" the brackets stand at 25 and 28, so 28 - 25 - 1 = 2
    // characters are taken. Whatever follows the opening bracket is dropped from the text.
    r.KeyTip = s.mid(tip + 1, s.indexOf(QLatin1Char(']')) - tip - 1);
    s.truncate(tip);
  }
  const qsizetype colon = s.indexOf(QLatin1Char(':'));
  // With a colon the action may have any name. Without one the prefix decides: "actnPasteAsText"
  // fills Action and leaves Name empty, which sends fill to Entry, while "barGalTopicIcon" fills
  // Name and is looked up.
  if (colon >= 0) {
    r.Name = s.left(colon);
    r.Action = s.mid(colon + 1);
  } else if (s.startsWith(QLatin1String("actn")) || s.startsWith(QLatin1String("acnt")) ||
             s.startsWith(QLatin1String("rvAction"))) {
    r.Action = s;
  } else {
    r.Name = s;
  }
  return r;
}

}  // namespace

void TXqvMainRibbon::BuildMenus() {
  // Submenus bound to actions, with their key tips (made first: groups and
  // other menus link them).
  const auto sub = [this](const char* aName, const char* anAction, const char* aKeyTip = "") {
    TXqvBarSubItem* s = FManager->AddSubItem(QLatin1String(aName));
    // An empty literal means that nothing is to be set; the test looks at its first character, so
    // a null pointer must not be passed.
    if (*anAction) s->SetAction(Act(QLatin1String(anAction)));
    if (*aKeyTip) s->SetKeyTip(QLatin1String(aKeyTip));
    return s;
  };
  sub("barBtnTopicProperties", "actnTopicProperties", "TP");
  sub("dxBarSubItem2", "actnTopicKind");
  sub("barBtnTopicHeader", "actnTopicHeaderOptions");
  sub("barBtnTopicFooter", "actnTopicFooterOptions");
  sub("barBtnTopicStatus", "actnTopicStatus");
  sub("barBtnTopicIncludedInBuilds", "actnTopicIncludedInBuild");
  sub("barBtnTopicVisibility", "actnTopicVisibility");
  sub("dxBarSubItem3", "actnLibraryAdd", "AI");
  sub("barBtnTextFlow", "actnTextFlow");
  sub("barBtnLineSpacing", "actnLineSpacing", "K");
  sub("barBtnChangeStyles", "actnChangeStyles");
  sub("barBtnFavorites", "actnFavorites");
  // Creates the nine favourite submenus, barBtnFavorite1 to barBtnFavorite9, each with its own
  // action. Their entries, and their links into barBtnFavorites, follow in the second loop further
  // down.
  for (int i = 1; i <= 9; ++i) {
    TXqvBarSubItem* f = FManager->AddSubItem(QStringLiteral("barBtnFavorite%1").arg(i));
    f->SetAction(Act(QStringLiteral("actnFavorite%1").arg(i)));
  }
  sub("barBtnInsertPicture", "actnInsertPicture", "P");
  sub("barBtnInsertDocument", "actnInsertDocument", "D");
  sub("barBtnInsertSnippet", "actnInsertSnippet");
  sub("barBtnInsertDynamicContent", "actnInsertDynamicContent");
  sub("barBtnInsertEquation", "actnInsertEquation");
  sub("barBtnInsertImageMap", "actnInsertImageMap");
  sub("barBtnInsertMovie", "actnInsertMovie", "M");
  sub("barBtnInsertBarcode", "actnInsertBarcode");
  sub("barBtnInsertHtmlCode", "actnInsertHtmlCode", "H");
  sub("barBtnInsertVariable", "actnInsertVariable", "V");
  sub("barBtnInsertCounter", "actnInsertCounter");
  sub("barBtnTransformText", "actnTextTransform");
  sub("barBtnSyntaxHighlighter", "actnTextSyntaxHighlight");
  sub("barBtnChangePicture", "actnPictureChange");
  sub("dxBarSubItem8", "actnPictureAlign");
  sub("dxBarSubItem11", "actnTableSelectDummy");
  sub("dxBarSubItem15", "actnTableDeleteDummy");
  sub("dxBarSubItem17", "actnTableCellBordersDummy");
  sub("barBtnExportTopic", "actnTopicExport");
  sub("barBtnLanguages", "actnSpellLanguage");
  // This submenu has a caption and no action. It is filled below with the four move commands and
  // linked by BuildTabs into the contents popup.
  FManager->AddSubItem(QStringLiteral("dxBarSubItem7"), QStringLiteral("Move topic"));

  // Drop-down menus (the generated ones stay empty here; the code that
  // fills them runs on their popup).
  for (const char* m : {"mnuGenerateHelp", "mnuAddTopic", "mnuAddKeyword", "mnuInsertLibItemInTopic", "mnuPaste",
                        "mnuCopy", "mnuChangeTopicKind", "mnuTopicHeader", "mnuTopicFooter", "mnuScripts",
                        "mnuHttpServerRecentPlaces", "mnuResetPictureProperties",
                        "mnuResetPictureSize", "mnuToc", "popFontColor", "popFontBackColor", "popParaBackColor",
                        "popPictureBackColor"})
    FManager->AddPopupMenu(QLatin1String(m));
  // Kept because BuildTabs fills it at its end; several of its items, such as barBtnDeleteTopic,
  // are first created by the tabs.
  FMnuToc = FManager->PopupMenu(QStringLiteral("mnuToc"));

  // Galleries (filled and driven by the topic-property and gallery code).
  const auto gallery = [this](const char* aName, const char* anAction) {
    // Adopt hands the new gallery to the manager, so that the lookups by name further down can
    // find it.
    auto* g = FManager->Adopt(new TXqvGalleryItem(FManager, QLatin1String(aName)));
    if (*anAction) g->SetAction(Act(QLatin1String(anAction)));
    return g;
  };
  TXqvGalleryItem* styles = gallery("barGroupGalleryStyles", "actnDummyTopicSelected");
  styles->SetColumnCount(50);
  styles->SetInRibbonColumnCount(4);
  styles->SetItemTextPosition(TXqvGalleryTextPosition::itpBottom);
  styles->AddGroup(QStringLiteral("Styles"));
  TXqvGalleryItem* icons = gallery("barGalTopicIcon", "actnTocTopicIcon");
  icons->SetKeyTip(QStringLiteral("TI"));
  icons->SetCollapsed(true);
  icons->SetColumnCount(7);
  icons->SetImages(FGeneral.ilTopicIcons());
  icons->SetImageSize(QSize(16, 16));
  icons->SetGroupSpacing(5);
  icons->AddGroup(QStringLiteral("Icons"));
  icons->DropDownButtons()->AddLink(Button(QStringLiteral("barBtnRestoreIcon"), QStringLiteral("actnTocSetDefaultIcon"), QStringLiteral("RI")));
  TXqvGalleryItem* table = gallery("barGalTable", "actnInsertTable");
  table->SetKeyTip(QStringLiteral("T"));
  table->SetCollapsed(true);
  table->SetLarge(true);
  table->SetColumnCount(10);
  table->SetSelectionMode(TXqvGallerySelectionMode::smMultiple);
  table->SetDropDownResizable(false);
  table->DropDownButtons()->AddLink(Button(QStringLiteral("barBtnInsertTable"), QStringLiteral("rvActionInsertTable")));
  table->DropDownButtons()->AddLink(Button(QStringLiteral("btnConvertTextToTable"), QStringLiteral("actnTableTextToTable")));
  // One row for each kind of library item: the gallery that lists the library's items, its action,
  // the submenu that holds the gallery, and the entry for inserting something else.
  struct TLib {
    const char* Gallery;
    const char* Action;
    const char* Menu;
    const char* Other;
  };
  static const TLib kLib[] = {
      {"barBtnInsertPictureFromLib", "actnInsertPictureFromLibrary", "barBtnInsertPicture", "actnInsertPictureOther"},
      {"barBtnInsertFromMovieLib", "actnInsertMovieFromLibrary", "barBtnInsertMovie", "actnInsertMovieOther"},
      {"barBtnInsertDocFromLib", "actnInsertDocumentFromLibrary", "barBtnInsertDocument", "actnInsertDocumentOther"},
      {"barBtnInsertVariableFromLib", "actnInsertVariableFromLibrary", "barBtnInsertVariable", "actnInsertVariableOther"},
      {"barBtnInsertHtmlCodeFromLib", "actnInsertHtmlCodeFromLibrary", "barBtnInsertHtmlCode", "actnInsertHtmlCodeOther"},
      {"barBtnInsertSnippetFromLib", "actnInsertSnippetFromLibrary", "barBtnInsertSnippet", "actnInsertSnippetOther"},
      {"barBtnInsertImageMapFromLib", "actnInsertImageMapFromLibrary", "barBtnInsertImageMap", "actnInsertImageMapOther"},
      {"barBtnInsertBarcodeFromLib", "actnInsertBarcodeFromLibrary", "barBtnInsertBarcode", "actnInsertBarcodeOther"},
      {"barBtnInsertCounterFromLib", "actnInsertCounterFromLibrary", "barBtnInsertCounter", "actnInsertCounterOther"},
      {"barBtnInsertEquationFromLib", "actnInsertEquationFromLibrary", "barBtnInsertEquation", "actnInsertEquationOther"},
      {"barBtnInsertDynamicContentFromLib", "actnInsertDynamicContentFromLibrary", "barBtnInsertDynamicContent",
       "actnInsertDynamicContentOther"},
  };
  for (const TLib& l : kLib) {
    TXqvGalleryItem* g = gallery(l.Gallery, l.Action);
    g->SetItemTextPosition(TXqvGalleryTextPosition::itpRight);
    g->SetColumnCount(1);
    g->AddGroup();
    // The cast and the use below are unchecked, so a submenu named in the table must already have
    // been created by sub above.
    auto* menu = static_cast<TXqvBarSubItem*>(FManager->Item(QLatin1String(l.Menu)));
    menu->AddLink(g);
    // The true begins a group, which sets this entry apart from the gallery above it.
    menu->AddLink(Entry(QLatin1String(l.Other)), true);
    // Documents alone get a third entry. QLatin1String compares the characters; comparing the two
    // const char pointers would depend on how literals are stored.
    if (QLatin1String(l.Other) == QLatin1String("actnInsertDocumentOther"))
      menu->AddLink(Entry(QStringLiteral("actnInsertDocumentInTopic")));
  }
  // The "other picture" entry of the change-picture submenu has a name of its own.
  Button(QStringLiteral("barBtnInsertOtherPic"), QStringLiteral("actnInsertPictureOther"));

  // Edits and combos.
  TXqvBarFontNameCombo* fontName = FManager->AddFontNameCombo(QStringLiteral("barComboFontName"));
  fontName->SetAction(Act(QStringLiteral("actnDummyTopicSelected")));
  fontName->SetKeyTip(QStringLiteral("FF"));
  fontName->SetWidth(140);
  TXqvBarCombo* fontSize = FManager->AddCombo(QStringLiteral("barComboFontSize"), QString());
  fontSize->SetAction(Act(QStringLiteral("actnDummyTopicSelected")));
  fontSize->SetKeyTip(QStringLiteral("FS"));
  fontSize->SetWidth(50);
  fontSize->SetItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                      QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                      QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                      QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")});
  const auto edit = [this](const char* aName, const char* aCaption, int aWidth = 100) {
    TXqvBarEdit* e = FManager->AddEdit(QLatin1String(aName), QLatin1String(aCaption));
    e->SetWidth(aWidth);
    return e;
  };
  // These edits must exist before the fill calls: a bare name such as "edBarTopicId" is looked up
  // and not created, and would end up in FMissing.
  edit("barEdPictureId", "Id");
  edit("barEdPictureAltText", "Alt text");
  edit("barEdPictureClassNames", "Classes");
  edit("barEdPictureWidth", "Width", 60);
  edit("barEdPictureHeight", "Height", 60);
  edit("barEdPicturePadding", "Padding", 60);
  edit("barEdPictureMarginsLeftRight", "Left/Right Margins", 60);
  edit("barEdPictureMarginsTopBottom", "Top/Bottom Margins", 60);
  edit("edBarTopicDescription", "Description", 160);
  edit("edBarTopicId", "Help Id", 160);
  edit("edBarHelpContext", "Help Context", 80);
  edit("edBarTopicHeaderCustomText", "Custom text", 160);
  edit("edBarTopicFooterCustomText", "Custom text", 160);

  // Fills the submenus and drop-downs.
  const auto fill = [this](TXqvItemLinks* aLinks, std::initializer_list<const char*> anEntries) {
    for (const char* text : anEntries) {
      // An entry takes one of three ways: a separator is made anew each time, an entry with an
      // action becomes a shared or a named button, and a bare name must belong to an item made
      // earlier.
      const TLayoutEntry s = Parse(QLatin1String(text));
      TXqvBarItem* item = nullptr;
      if (s.Separator)
        item = FManager->AddSeparator(QString(), s.Name);
      else if (!s.Action.isEmpty())
        item = s.Name.isEmpty() ? Entry(s.Action) : Button(s.Name, s.Action, s.KeyTip);
      else
        item = FManager->Item(s.Name);
      // Null can come only from the lookup of a bare name. The entry is then left out and its name
      // noted once, and the rest of the menu is still filled.
      if (item) aLinks->AddLink(item, s.BeginGroup);
      else if (!FMissing.contains(s.Name)) FMissing << s.Name;
    }
  };
  // The cast is unchecked, so use it only for names that were created as submenus above.
  const auto subItem = [this](const char* aName) { return static_cast<TXqvBarSubItem*>(FManager->Item(QLatin1String(aName))); };
  const auto popup = [this](const char* aName) { return FManager->PopupMenu(QLatin1String(aName)); };

  fill(subItem("dxBarSubItem2"), {"actnTopicNormal", "actnTopicEmpty", "actnTopicLinkUrl", "actnTopicLinkFile"});
  // The topic editor page's "Change..." and header and footer links open
  // these, the same choices as the topic properties' submenus.
  fill(popup("mnuChangeTopicKind"), {"actnTopicNormal", "actnTopicEmpty", "actnTopicLinkUrl", "actnTopicLinkFile"});
  fill(popup("mnuTopicHeader"),
       {"actnTopicHeaderDefault", "actnTopicHeaderHidden", "-", "actnTopicHeaderCustom", "edBarTopicHeaderCustomText"});
  fill(popup("mnuTopicFooter"),
       {"actnTopicFooterDefault", "actnTopicFooterHidden", "-", "actnTopicFooterCustom", "edBarTopicFooterCustomText"});
  fill(subItem("barBtnTopicHeader"),
       {"actnTopicHeaderDefault", "actnTopicHeaderHidden", "-", "actnTopicHeaderCustom", "edBarTopicHeaderCustomText"});
  fill(subItem("barBtnTopicFooter"),
       {"actnTopicFooterDefault", "actnTopicFooterHidden", "-", "actnTopicFooterCustom", "edBarTopicFooterCustomText"});
  fill(subItem("barBtnTopicStatus"), {"barBtnManageStatus:acntStatusManage", "-Status"});
  fill(subItem("barBtnTopicIncludedInBuilds"),
       {"barBtnManageBuildTags:actnManageBuildTags", "-Builds", "barBtnIncludeAllBuilds:actnTopicIncludedInBuildAll", "-"});
  fill(subItem("barBtnTopicVisibility"), {"actnTopicVisible", "actnTopicHiddenInToc", "actnTopicHidden"});
  // The nested submenus are the same items that the contents popup links in BuildTabs, so an entry
  // added to one of them appears in both places.
  fill(subItem("barBtnTopicProperties"),
       {"barGalTopicIcon", "dxBarSubItem2", "|barBtnTopicHeader", "barBtnTopicFooter", "|barBtnTopicStatus",
        "barBtnTopicIncludedInBuilds", "barBtnTopicVisibility", "|edBarTopicDescription", "edBarTopicId",
        "edBarHelpContext"});
  // These entries carry names of their own, so they do not share the "mi" items, and
  // BuildScreenTips can find them by name to attach the tip for adding a topic.
  fill(popup("mnuAddTopic"), {"barBtnAddTopicSub:actnTocAdd", "barBtnAddTopicBefore:actnTocAddBefore",
                              "barBtnAddTopicAfter:actnTocAddAfter", "barBtnAddTopicChild:actnTocAddChild"});
  fill(popup("mnuAddKeyword"), {"barBtnAddKeyword:actnKeywordAdd", "barBtnKeywordAddChild:actnKeywordAddChild"});
  fill(subItem("dxBarSubItem3"),
       {"actnLibraryAddFolder", "|actnLibraryAddBarcode", "actnLibraryAddCounter", "actnLibraryAddDocument",
        "actnLibraryAddDynamicContent", "actnLibraryAddEquation", "actnLibraryAddImageMap", "actnLibraryAddMovie",
        "actnLibraryAddImage", "actnLibraryAddHtmlCode", "actnLibraryAddSnippet", "actnLibraryAddVariable"});
  fill(popup("mnuInsertLibItemInTopic"), {"actnLibraryInsert", "actnLibraryInsertContentInTopic"});
  // barBtnPasteSub is created here with its action; BuildTabs asks for the same name later and
  // gets this button back for the contents popup.
  fill(popup("mnuPaste"), {"barBtnPasteSub:actnPaste", "actnPasteAsText", "actnPasteMarkdown", "-", "actnPasteSpecial"});
  fill(popup("mnuCopy"), {"actnCopy", "actnCopyMarkdown"});
  fill(subItem("barBtnTextFlow"), {"rvActionClearNone", "|rvActionClearLeft", "rvActionClearRight", "rvActionClearBoth"});
  fill(subItem("barBtnLineSpacing"), {"rvActionLineSpacing100", "rvActionLineSpacing150", "rvActionLineSpacing200"});
  fill(subItem("barBtnChangeStyles"), {"rvActionStyleClearFormat", "rvActionStyleInspector", "|actnUpdateStyles"});
  for (int i = 1; i <= 9; ++i) {
    // Favourite 3 gets the entries actnFavoriteSetTo3 and actnFavoriteNavigateTo3, and the submenu
    // then hangs under barBtnFavorites.
    auto* f = static_cast<TXqvBarSubItem*>(FManager->Item(QStringLiteral("barBtnFavorite%1").arg(i)));
    f->AddLink(Entry(QStringLiteral("actnFavoriteSetTo%1").arg(i)));
    f->AddLink(Entry(QStringLiteral("actnFavoriteNavigateTo%1").arg(i)));
    subItem("barBtnFavorites")->AddLink(f);
  }
  // Found by name because the Button call before the edits created it; as a bare action it would
  // have become the shared "mi" entry instead.
  fill(subItem("barBtnChangePicture"), {"barBtnInsertOtherPic"});
  fill(subItem("dxBarSubItem8"),
       {"actnPictureAlignBaseLine", "actnPictureMiddle", "actnPictureAbsTop", "actnPictureAbsBottom",
        "actnPictureAbsMiddle", "actnPictureLeft", "actnPictureRight", "|barEdPicturePadding",
        "barEdPictureMarginsLeftRight", "barEdPictureMarginsTopBottom"});
  fill(popup("mnuResetPictureProperties"), {"actnPictureResetPropertiesToOriginal"});
  fill(popup("mnuResetPictureSize"), {"actnPictureResetSizeToOriginal"});
  fill(subItem("dxBarSubItem11"),
       {"rvActionTableSelectCell", "rvActionTableSelectCols", "rvActionTableSelectRows", "rvActionTableSelectTable"});
  fill(subItem("dxBarSubItem15"), {"rvActionTableDeleteCols", "rvActionTableDeleteRows", "rvActionTableDeleteTable"});
  fill(subItem("dxBarSubItem17"),
       {"rvActionTableCellBottomBorder", "rvActionTableCellTopBorder", "rvActionTableCellLeftBorder",
        "rvActionTableCellRightBorder", "|rvActionTableCellNoBorders", "rvActionTableCellAllBorders"});
  fill(subItem("barBtnTransformText"), {"rvActionCharCase", "actnConvertParagraphToLineBreaks"});
  fill(subItem("barBtnSyntaxHighlighter"), {"actnTextSyntaxHighlightCustomize"});
  fill(subItem("barBtnExportTopic"), {"actnTopicExportToFile", "actnTopicExportPrint"});
  // The same submenu is linked into the status bar by BuildStatusBar, so these entries show there
  // too.
  fill(subItem("barBtnLanguages"), {"-", "actnManageDictionaries"});
  fill(popup("mnuHttpServerRecentPlaces"), {"barBtnLaunchWebServerItem:actnLaunchWebServer"});
  fill(subItem("dxBarSubItem7"), {"actnMoveUp", "actnMoveDown", "actnMoveLeft", "actnMoveRight"});
}

void TXqvMainRibbon::BuildTabs() {
  // Both contexts must be created before the tab calls that take them: the pointer is read when
  // the call is made, and a null would make an ordinary tab that belongs to no context.
  FPictureTools = FRibbon->AddContext(QStringLiteral("barContextPictureTools"), QStringLiteral("Picture Tools"),
                                      QColor(128, 0, 128));
  FTableTools = FRibbon->AddContext(QStringLiteral("barContextTableTools"), QStringLiteral("Table Tools"),
                                    QColor(230, 190, 0));
  struct TGroup {
    const char* Bar;
    const char* Caption;
    // An initializer_list does not own its strings' array, so a TGroup must not be kept; tab reads
    // the lists during the call and stores only the bars made from them.
    std::initializer_list<const char*> Items;
  };
  const auto tab = [this](const char* aName, const char* aCaption, const char* aKeyTip,
                          std::initializer_list<TGroup> aGroups, TXqvRibbonContext* aContext = nullptr) {
    TXqvRibbonTab* t = FRibbon->AddTab(QLatin1String(aName), QLatin1String(aCaption), QLatin1String(aKeyTip));
    if (aContext) t->SetContext(aContext);
    for (const TGroup& g : aGroups) {
      TXqvBar* bar = FManager->AddBar(QLatin1String(g.Bar), QLatin1String(g.Caption));
      for (const char* text : g.Items) {
        const TLayoutEntry s = Parse(QLatin1String(text));
        // There is no branch for shared entries here, so an action in a tab list needs a name in
        // front of it. "actnCopy" alone would ask Button for an item with an empty name.
        TXqvBarItem* item = s.Action.isEmpty() ? FManager->Item(s.Name) : Button(s.Name, s.Action, s.KeyTip);
        // An unknown bare name is noted and skipped, so one wrong entry costs a single item and
        // not the whole group.
        if (!item) {
          FMissing << s.Name;
          continue;
        }
        // The flag belongs to the item and not to the link, so it holds wherever the item is
        // shown; FillTocToolbar also copies it from here. It is set and never cleared by a layout
        // entry.
        if (s.Large) item->SetLarge(true);
        // Drop-downs are given to buttons alone, so a menu mark on a submenu or gallery has no
        // effect. The popup named after ">" must be one of those that BuildMenus created.
        if (!s.Menu.isEmpty())
          if (auto* b = dynamic_cast<TXqvBarButton*>(item)) b->SetDropDownMenu(FManager->PopupMenu(s.Menu), s.Split);
        bar->AddLink(item, s.BeginGroup);
      }
      t->AddGroup(bar);
    }
    return t;
  };

  // Read the entries by the rules of Parse: "*barBtnCompile:actnGenerate[G]>mnuGenerateHelp" is a
  // large split button with key tip G. The button runs actnGenerate and its arrow opens
  // mnuGenerateHelp. Entries without an action, such as "*barBtnTopicProperties", come from
  // BuildMenus.
  tab("barTabHome", "Home", "H",
      {{"barGroupProject", "Project",
        {"*barBtnCompile:actnGenerate[G]>mnuGenerateHelp", "*barBtnProjectOptions:actnProjectOptions[O]",
         "*barBtnAnalyzeProject:actnAnalyze"}},
       {"barGroupToc", "Table of contents",
        {"*barBtnAddTopic:actnTocAdd[AT]>mnuAddTopic", "*barBtnDeleteTopic:actnTocDelete[DT]",
         "*barBtnRenameTopic:actnTocRename[RT]", "*barBtnTopicProperties", "barBtnTopicMoveUp:actnMoveUp[TU]",
         "barBtnTopicMoveLeft:actnMoveLeft[TL]", "barBtnTopicMoveRight:actnMoveRight[TR]",
         "barBtnTopicMoveDown:actnMoveDown[TB]", "barBtnExtendedView:actnTocExtendedView[SV]",
         "|barBtnExportTopic", "barBtnTopicAnalyzer:actnTopicAnalyze"}},
       {"barGroupKeywords", "Keywords",
        {"*barBtnKeywordAdd:actnKeywordAdd[AK]>mnuAddKeyword", "barBtnKeywordDelete:actnKeywordDelete[DK]",
         "barBtnKeywordRename:actnKeywordRename[RK]", "barBtnKeywordAssociate:actnKeywordAssociation[AW]",
         "barBtnKeywordMoveLeft:actnKeywordMoveLeft[KL]", "barBtnKeywordMoveRight:actnKeywordMoveRight[KR]",
         "barBtnKeywordsAssociatedTopics:actnKeywordAssociatedTopics"}},
       {"barGroupLibrary", "Library",
        {"*dxBarSubItem3", "barBtnLibraryItemDelete:actnLibraryDelete[DI]",
         "barBtnLibraryItemRename:actnLibraryRename[RI]", "barBtnItemProparties:actnLibraryEdit[IP]",
         "*barBtnInsertInTopic:actnLibraryInsert[IT]>mnuInsertLibItemInTopic", "|*barBtnImportFiles:actnLibraryImport"}}});
  // The font boxes and the styles gallery were made by BuildMenus. The colour popups named here
  // are still empty at this point; the buttons hold the popup itself, and BuildPickers gives it a
  // picker afterwards.
  tab("barTabWrite", "Write", "W",
      {{"barGroupClipboard", "Clipboard",
        {"*barBtnPaste:actnPaste>mnuPaste", "barBtnCut:actnCut", "barBtnCopy:actnCopy>mnuCopy",
         "barBtnSelectAll:actnSelectAll[SL]"}},
       {"barGroupFont", "Font",
        {"barComboFontName", "barComboFontSize", "barBtnFontGrow:rvActionFontGrowOnePoint[FG]",
         "barBtnFontShrink:rvActionFontShrinkOnePoint[FK]", "barBtnBold:rvActionFontBold[1]",
         "barBtnItalic:rvActionFontItalic[2]", "barBtnUderline:rvActionFontUnderline[3]",
         "barBtnStrikeout:rvActionFontStrikeout[4]", "barBtnSubscript:rvActionSubscript[5]",
         "barBtnSuperscript:rvActionSuperscript[6]", "barBtnTextHighlight:actnFontHighlight[I]>popFontBackColor",
         "barBtnTextColor:actnFontColor[FC]>popFontColor"}},
       {"barGroupParagraph", "Paragraph",
        {"barBtnBullets:rvActionParaBullets[U]", "barBtnNumbering:rvActionParaNumbering[N]",
         "barBtnDecIndent:rvActionIndentDec[AO]", "barBtnIncIndent:rvActionIndentInc[AI]", "barBtnTextFlow",
         "barBtnNonPrintingChars:actnShowSpecialChars[8]", "barBtnAlignLeft:rvActionAlignLeft[AL]",
         "barBtnAlignCenter:rvActionAlignCenter[AC]", "barBtnRight:rvActionAlignRight[AR]",
         "barBtnJustify:rvActionAlignJustify[AJ]", "barBtnLineSpacing", "barBtnParaAndBorders:rvActionParaBorder[B]",
         "barBtnParagraphColor:actnParaBackColor[H]>popParaBackColor"}},
       {"barGroupStyles", "Styles", {"barGroupGalleryStyles", "*barBtnChangeStyles"}},
       {"barGroupEditing", "Editing",
        {"*barBtnFindReplace:actnSearchFindAndReplace[FD]", "*barBtnFavorites"}}});
  // The library group shows the submenus that the library table in BuildMenus filled. A new kind
  // of library item therefore needs a submenu there, a row in that table and an entry in this
  // list.
  tab("barTabInsert", "Insert", "N",
      {{"barGroupInsertLibraryItems", "Library Items",
        {"*barBtnInsertPicture", "*barBtnInsertDocument", "*barBtnInsertSnippet", "*barBtnInsertDynamicContent",
         "*barBtnInsertEquation", "*barBtnInsertImageMap", "*barBtnInsertMovie", "*barBtnInsertBarcode",
         "*barBtnInsertHtmlCode", "*barBtnInsertVariable", "*barBtnInsertCounter"}},
       {"barGroupInsertItems", "Items",
        {"barGalTable", "*barBtnSymbol:rvActionInsertSymbol[U]", "*barBtnHLine:rvActionInsertHLine[L]",
         "*barBtnPageBreak:actnInsertRemovePageBreak[B]", "*barBtnInsertEditCondition:actnInsertCondition"}},
       {"barGroupInsertLinks", "Links",
        {"*barBtnHyperlink:rvActionInsertHyperlink[I]", "*barBtnAnchors:actnInsertAnchor",
         "*barBtnReference:actnInsertReference"}}});
  // barBtnLaunchWebServer and the entry barBtnLaunchWebServerItem inside its drop-down are two
  // items on one action, so each name can be addressed separately while both do the same.
  tab("barTabTools", "Tools", "T",
      {{"barGroupToolsText", "Text", {"*barBtnTransformText", "*barBtnSyntaxHighlighter"}},
       {"barGroupTranslation", "Translation", {"*barBtnTranslationEditor:actnTranslationEditor"}},
       {"barGroupToolsLowLevel", "Low level",
        {"*barBtnScriptEditor:actnScriptEditor>mnuScripts", "*barBtnBackupProject:actnBackupProject",
         "*barBtnVacuumProject:actnVacuumProject"}},
       {"barGroupToolsTemplates", "Templates",
        {"*barBtnReportTemplatesEditor:actnReportTemplateEditor", "*barBtnStarterKitEditor:actnStarterKitEditor"}},
       {"barGroupToolsExtra", "Extra", {"*barBtnLaunchWebServer:actnLaunchWebServer>mnuHttpServerRecentPlaces"}},
       {"barGroupServices", "Services", {"*barBtnAiAssistant:actnAiAssistant"}}});
  // The context passed as the last argument ties the tab to Picture Tools; the table tab below
  // does the same with Table Tools.
  tab("barTabPictureFormat", "Format", "F",
      {{"barGroupPictureAdjust", "Adjust",
        {"*barBtnChangePicture", "*barBtnResetPicProps:actnPictureResetProperties>mnuResetPictureProperties",
         "*barBtnResetPicSize:actnPictureResetSize>mnuResetPictureSize", "*dxBarSubItem8"}},
       {"barGroupPictureProperties", "Properties",
        {"barEdPictureId", "barEdPictureAltText", "barEdPictureClassNames", "|barEdPictureWidth",
         "barBtnConstrainProportions:actnPictureConstrainProportions", "barEdPictureHeight"}},
       {"barGroupPictureStyles", "Picture Styles",
        {"*barBtnPicBackColor:actnPictureBackColor>popPictureBackColor"}}},
      FPictureTools);
  tab("barTabTableLayout", "Layout", "L",
      {{"barGroupTable", "Table", {"*dxBarSubItem11", "*barBtnProperties:rvActionTableProperties"}},
       {"barGroupTableRows", "Rows & Columns",
        {"*dxBarSubItem15", "|barBtnInsertAbove:rvActionTableInsertRowsAbove",
         "barBtnInsertBelow:rvActionTableInsertRowsBelow", "barBtnInsertLeft:rvActionTableInsertColLeft",
         "barBtnInsertRight:rvActionTableInsertColRight", "|barBtnMoveRowsUp:actnTableMoveRowsUp",
         "barBtnMoveRowsDown:actnTableMoveRowsDown", "barBtnMoveColsLeft:actnTableMoveColsLeft",
         "barBtnMoveColsRight:actnTableMoveColsRight"}},
       {"barGroupTableMerge", "Merge",
        {"*barBtnMergeCells:rvActionTableMergeCells", "*barBtnSplitCells:rvActionTableSplitCells",
         "*barBtnSplitTable:rvActionTableSplit"}},
       {"barGroupTableAlignment", "Alignment",
        {"barBtnAlignTopLeft:actnTableAlignTopLeft", "barBtnAlignTopCenter:actnTableAlignTopCenter",
         "barBtnAlignTopRight:actnTableAlignTopRight", "barBtnAlignMiddleLeft:actnTableAlignCenterLeft",
         "barBtnAlignMiddleCenter:actnTableAlignCenter", "barBtnAlignMiddleRight:actnTableAlignCenterRight",
         "barBtnAlignBottomLeft:actnTableAlignBottomLeft", "barBtnAlignBottomCenter:actnTableAlignBottomCenter",
         "barBtnAlignBottomRight:actnTableAlignBottomRight"}},
       {"barGroupTableDesign", "Design", {"*dxBarSubItem17"}},
       {"barManagerBar2", "Data", {"*barBtnSort:rvActionTableSort", "*barBtnConvertToText:rvActionTableToText"}}},
      FTableTools);

  // Caption buttons (dialog launchers).
  const auto launcher = [this](const char* aBar, const char* aHint, const char* aKeyTip, const char* aTip,
                               const char* aDescription, QString anAction, bool onlyWhenModule) {
    // The bar is looked up and used without a test, so launchers can be added only for groups that
    // the tab calls above have created.
    TXqvBar* bar = FManager->Bar(QLatin1String(aBar));
    bar->SetCaptionButton(QLatin1String(aHint), QLatin1String(aKeyTip),
                          FManager->AddScreenTip(QLatin1String(aTip), QString(), QLatin1String(aDescription)));
    // The handler outlives this call, so it holds copies of the action's name and the flag. The
    // action is looked up at each click, and a click does nothing when there is none of that name.
    bar->OnCaptionButtonClick().Add([this, anAction, onlyWhenModule](TXqvBar*) {
      if (onlyWhenModule && !modGeneralGui) return;
      if (QAction* a = FGeneral.Action(anAction)) a->trigger();
    });
  };
  launcher("barGroupFont", "Font", "FN", "barTipsFontDialog", "Show the Font dialog box.", QStringLiteral("rvActionFontEx"), false);
  launcher("barGroupParagraph", "Paragraph", "PG", "barTipsParagraph", "Show the paragraph dialog box.",
           QStringLiteral("rvActionParagraph"), false);
  launcher("barGroupStyles", "Styles", "FY", "barTipsStyles", "Show the styles window.", QStringLiteral("actnUpdateStyles"), true);

  // The table-of-contents popup handed to the panel.
  TXqvItemLinks* toc = FMnuToc;
  // A second button for actnTocAdd, separate from barBtnAddTopic on the Home tab: it stays small
  // and without a key tip in the popup, yet opens the same drop-down.
  TXqvBarButton* add = Button(QStringLiteral("barBtnAddTopicToc"), QStringLiteral("actnTocAdd"));
  add->SetDropDownMenu(FManager->PopupMenu(QStringLiteral("mnuAddTopic")), true);
  toc->AddLink(add);
  // All of these come from BuildMenus or from the Home tab above. The result of the lookup is
  // linked without a test, so a renamed item must be renamed here as well.
  for (const char* n : {"barBtnDeleteTopic", "barBtnRenameTopic", "dxBarSubItem7", "barGalTopicIcon", "dxBarSubItem2",
                        "barBtnTopicHeader", "barBtnTopicFooter", "barBtnTopicStatus", "barBtnTopicIncludedInBuilds",
                        "barBtnTopicVisibility", "edBarTopicDescription", "edBarTopicId", "edBarHelpContext"})
    toc->AddLink(FManager->Item(QLatin1String(n)));
  toc->AddLink(Button(QStringLiteral("btnTopicAnalyzer"), QStringLiteral("actnTopicAnalyze")), true);
  // Cut and copy are the buttons of the Write tab, so this popup can be filled only after that tab
  // has been built.
  toc->AddLink(FManager->Item(QStringLiteral("barBtnCut")), true);
  toc->AddLink(FManager->Item(QStringLiteral("barBtnCopy")));
  toc->AddLink(Button(QStringLiteral("barBtnPasteSub"), QStringLiteral("actnPaste")));

  // Quick access and the search box.
  TXqvBar* qat = FManager->AddBar(QStringLiteral("barQuickAccess"), QStringLiteral("Quick Access"));
  qat->AddLink(Button(QStringLiteral("barBtnSaveQuickAccess"), QStringLiteral("actnSave")));
  qat->AddLink(Button(QStringLiteral("barBtnUndo"), QStringLiteral("rvActionUndo")));
  qat->AddLink(Button(QStringLiteral("barBtnRedo"), QStringLiteral("rvActionRedo")));
  FRibbon->SetQuickAccessToolbar(qat);
  FManager->AddBar(QStringLiteral("barSearchToolbar"), QStringLiteral("Search"));
  FRibbon->SearchBox()->setObjectName(QStringLiteral("barEditSearchBox"));
  FRibbon->SearchBox()->setAccessibleName(QStringLiteral("Search Box"));
  FRibbon->SetSearchKeyTip(QStringLiteral("Q"));
  FRibbon->SetSearchWidth(204);
  FRibbon->SetSearchPrompt(QStringLiteral("Type a command to execute..."));
  // A hit that cannot run says why in the words of its action's rule.
  FRibbon->SetUnavailableReason(
      [this](const TXqvBarItem* anItem) { return anItem ? FGeneral.UnavailableReason(anItem->Action()) : QString(); });
}

void TXqvMainRibbon::BuildBackstage() {
  FBackstage = new TXqvBackstageView(FManager, QStringLiteral("barBackstageView"), &FForm);
  TXqvBar* file = FManager->AddBar(QStringLiteral("barFile"), QStringLiteral("File"));
  // Every button goes into the backstage and also into the bar barFile, in the same order. Button
  // gives back an item that already exists under the name, so nothing is created twice.
  const auto item = [&](const char* aName, const char* anAction) {
    TXqvBarButton* b = Button(QLatin1String(aName), QLatin1String(anAction));
    FBackstage->AddItem(b);
    file->AddLink(b);
  };
  item("barBtnSave", "actnSave");
  item("barBtnSaveAs", "actnSaveAs");
  item("barBtnNewProject", "actnNewProject");
  item("barBtnOpen", "actnOpen");
  item("barBtnImport", "actnImport");
  item("barBtnClose", "actnClose");
  // Connect and disconnect are both added here; TXqvMainMessages::ApplyServerMode later finds them
  // by these names and shows the one that suits the mode.
  item("barBtnServerConnect", "actnServerConnect");
  item("barBtnServerDisconnect", "actnServerDisconnect");
  FBackstage->AddSheet(QStringLiteral("barStageRecent"), QStringLiteral("Recent projects"), QStringLiteral("R"));
  FBackstage->AddSheet(QStringLiteral("barStageHelp"), QStringLiteral("Help"), QStringLiteral("H"));
  item("barBtnOptions", "actnOptions");
  item("barBtnExit", "actnExit");
  // Handed to the ribbon after all items and sheets are in place.
  FRibbon->SetBackstageView(FBackstage);
}

void TXqvMainRibbon::BuildStatusBar() {
  FStatus = new TXqvRibbonStatusBar(FManager, &FForm);
  FStatus->setObjectName(QStringLiteral("barStatus"));
  TXqvBar* stats = FManager->AddBar(QStringLiteral("barTopicStats"), QStringLiteral("Topic stats"));
  stats->AddLink(Button(QStringLiteral("barBtnTopicStats"), QStringLiteral("actnTopicStats")));
  FStatus->AddToolbarPanel(stats, 67);
  TXqvBar* spell = FManager->AddBar(QStringLiteral("barGroupSpell"), QStringLiteral("Spell check options"));
  spell->AddLink(Button(QStringLiteral("barBtnSpellOptions"), QStringLiteral("actnSpellOptions")));
  // The language submenu comes from BuildMenus and is linked without a test, which is one reason
  // why the status bar is built later.
  spell->AddLink(FManager->Item(QStringLiteral("barBtnLanguages")));
  FStatus->AddToolbarPanel(spell);
  TXqvBar* zoom = FManager->AddBar(QStringLiteral("barZoom"), QStringLiteral("Zoom level"));
  FLblZoom = FManager->AddStatic(QStringLiteral("barLblZoomLevel"), QStringLiteral("100%"));
  FLblZoom->SetHint(QStringLiteral("Zoom level"));
  FTrackZoom = new QSlider(Qt::Horizontal);
  FTrackZoom->setObjectName(QStringLiteral("trackZoomLevel"));
  // The range must be set before the value: a new slider runs from 0 to 99 and would cut the
  // default of 100 down to 99.
  FTrackZoom->setRange(kZoomMin, kZoomMax);
  FTrackZoom->setValue(kZoomDefault);
  FTrackZoom->setFixedWidth(140);
  FTrackZoom->setToolTip(QStringLiteral("Zoom level"));
  TXqvBarControlContainer* container = FManager->AddControlContainer(QStringLiteral("barZoomContainer"), FTrackZoom);
  container->SetHint(QStringLiteral("Zoom level"));
  zoom->AddLink(FLblZoom);
  zoom->AddLink(container);
  FStatus->AddToolbarPanel(zoom);
  // Not leaked: the slider is the follower's parent and deletes it.
  new TEnabledFollower(FTrackZoom, FLblZoom);
  // Connected after the starting value is set, so building the window does not run the change
  // handler and write 100 over the zoom level in the settings. The slider is also the context
  // object, so the connection ends with it.
  QObject::connect(FTrackZoom, &QSlider::valueChanged, FTrackZoom, [this](int) { trackZoomLevelPropertiesChange(); });
  FKeyboardState = new TXqvKeyboardStatePanel(FStatus);
  FStatus->addWidget(FKeyboardState);
  FForm.setStatusBar(FStatus);
}

void TXqvMainRibbon::BuildPickers() {
  struct TPicker {
    // Points to the member that receives the picker, so one loop can fill four separate members.
    // PickerChanged later tells the pickers apart by comparing with these members.
    std::unique_ptr<TXqvDevExColorPicker>* Field;
    const char* Menu;
    const char* Gallery;
    const char* Caption;
    bool NoneIsBlack;
  };
  // Only the font colour picker has the none-is-black flag set; the three background pickers leave
  // it off.
  const TPicker pickers[] = {
      {&FFontColorPicker, "popFontColor", "barGalleryFontColor", "Font Color", true},
      {&FFontBackColorPicker, "popFontBackColor", "barGalFontBackColor", "Font Highlight Color", false},
      {&FParaColorPicker, "popParaBackColor", "barGalParaBackColor", "Paragraph background color", false},
      {&FPictureBackColorPicker, "popPictureBackColor", "barGalPictureBackColor", "Picture background color", false},
  };
  for (const TPicker& p : pickers) {
    // The gallery is adopted by the manager, while the picker that works on it belongs to this
    // object through its unique_ptr.
    auto* gallery = FManager->Adopt(new TXqvGalleryItem(FManager, QLatin1String(p.Gallery)));
    gallery->SetCaption(QLatin1String(p.Caption));
    *p.Field = std::make_unique<TXqvDevExColorPicker>(FManager->PopupMenu(QLatin1String(p.Menu)), FRibbon, gallery);
    (*p.Field)->SetClNoneIsBlack(p.NoneIsBlack);
    (*p.Field)->SetOnColorChanged([this](TXqvDevExColorPicker* aPicker) { PickerChanged(aPicker); });
  }
  // Must follow the loop, since it passes over pickers that have not been created.
  SetPickersColorDialog();
}

void TXqvMainRibbon::SetPickersColorDialog() {
  // Hands each existing picker the dialog that the general module has at this moment; if that
  // dialog is replaced, this has to be called again.
  for (TXqvDevExColorPicker* p : {FFontColorPicker.get(), FFontBackColorPicker.get(), FParaColorPicker.get(),
                                  FPictureBackColorPicker.get()})
    if (p) p->SetColorDialog(FGeneral.ColorDialog());
}

void TXqvMainRibbon::BuildScreenTips() {
  // One row makes one tip and attaches it to every item listed, so the buttons for moving a topic,
  // for instance, share a single text.
  struct TTip {
    const char* Name;
    std::initializer_list<const char*> Items;
    const char* Description;
  };
  const TTip tips[] = {
      {"barTipsTopicStats", {"barBtnTopicStats"}, "Provide information on the currently viewed topic and the number of topics in the project."},
      {"barTipsSpellOptions", {"barBtnSpellOptions"}, "Customize spelling behavior, edit custom dictionary and select which dictionaries are enabled."},
      {"barTipsManageDictionaries", {"barBtnLanguages"}, "Change the currently activated dictionaries."},
      {"barTipsGenerateHelp", {"barBtnCompile"}, "Generates the documentation into selected output formats."},
      {"barTipsProjectOptions", {"barBtnProjectOptions"}, "Change project specific settings and customize the documentation generators."},
      {"barTipsTopicAdd", {"barBtnAddTopic", "barBtnAddTopicSub", "barBtnAddTopicBefore", "barBtnAddTopicAfter", "barBtnAddTopicChild"}, "Adds a topic to the table of contents."},
      {"barTipsTopicDelete", {"barBtnDeleteTopic"}, "Delete the topic and its children from the table of contents."},
      {"barTipsTopicRename", {"barBtnRenameTopic"}, "Change the caption of the selected topic."},
      {"barTipsTopicProperties", {"barBtnTopicProperties"}, "Change various properties of the selected topics."},
      {"barTipsTopicMove", {"barBtnTopicMoveUp", "barBtnTopicMoveLeft", "barBtnTopicMoveDown", "barBtnTopicMoveRight"}, "Change the topic's position in the table of contents."},
      {"barTipsKeywordAdd", {"barBtnKeywordAdd", "barBtnAddKeyword", "barBtnKeywordAddChild"}, "Adds a keyword to the hierarchy and associate it with the current topic."},
      {"barTipsKeywordDelete", {"barBtnKeywordDelete"}, "Deletes the currently selected keyword."},
      {"barTipsKeywordRename", {"barBtnKeywordRename"}, "Change the selected keyword's caption."},
      {"barTipsKeywordAssociate", {"barBtnKeywordAssociate"}, "Specify whether the selected keyword is associated with the current topic or not."},
      {"barTipsKeywordsMove", {"barBtnKeywordMoveLeft", "barBtnKeywordMoveRight"}, "Move the currently selected keyword in the hierarchy."},
      {"barTipsLibraryAdd", {"dxBarSubItem3"}, "Create a new reusable library item."},
      {"barTipsLibraryDelete", {"barBtnLibraryItemDelete"}, "Delete the currently selected library item."},
      {"barTipsLibraryItemRename", {"barBtnLibraryItemRename"}, "Rename the currently selected library item."},
      {"barTipsLibraryItemProperties", {"barBtnItemProparties"}, "Change the currently selected library item's properties."},
      {"barTipsLibraryItemInsert", {"barBtnInsertInTopic"}, "Insert the currently selected library item in the topic."},
      {"barTipsPaste", {"barBtnPaste"}, "Paste the contents of the clipboard."},
      {"barTipsCut", {"barBtnCut"}, "Cut the selection and put it on the Clipboard."},
      {"barTipsCopy", {"barBtnCopy"}, "Copy the selection and put it to the Clipboard."},
      {"barTipsSelectAll", {"barBtnSelectAll"}, "Select all the content of the current editor."},
      {"barTipsFindReplace", {"barBtnFindReplace"}, "Find and replace text and other content from the current topic or project."},
      {"barTipsInsertPicture", {"barBtnInsertPicture"}, "Insert an existing picture from the library or a new picture to the library and topic."},
      {"barTipsInsertMovie", {"barBtnInsertMovie"}, "Insert an existing movie from the library or a new movie to the library and topic."},
      {"barTipsIndentIncrease", {"barBtnIncIndent"}, "Increase the indent level of the paragraph."},
      {"barTipsIndentDecrease", {"barBtnDecIndent"}, "Decrease the indent level of the paragraph."},
      {"barTipsTocSwitchView", {"barBtnExtendedView"}, "Update the table of contents hierarchy to display either compact or extended topic information."},
      {"barTipsVacuumProject", {"barBtnVacuumProject"}, "Clean the project to lower the file size using the vacuum command."},
      {"barTipsConstrainProportions", {"barBtnConstrainProportions"}, "When checked, changing width or height will update each others to constrain proportions."},
      {"barTipsPictureAltText", {"barEdPictureAltText"}, "Web browsers display alternative text while pictures are loading or if they are missing."},
      {"barTipsAnalyzeProject", {"barBtnAnalyzeProject"}, "Get various information and statistics about the project and solve common problems."},
      {"barTipsAssociatedTopics", {"barBtnKeywordsAssociatedTopics"}, "Manage topics associated with the currently selected keyword."},
      {"barTipsScriptEditor", {"barBtnScriptEditor"}, "Write and execute scripts to automate Scrivane."},
      {"barTipsTemplateEditor", {"barBtnReportTemplatesEditor"}, "Create and modify templates used to customize the generated documentation files."},
      {"barTipsLaunchWebServer", {"barBtnLaunchWebServer", "barBtnLaunchWebServerItem"}, "Launch Scrivane's internal web server to debug local HTML files as if they were located on a real web server."},
  };
  for (const TTip& t : tips) {
    TXqvScreenTip* tip = FManager->AddScreenTip(QLatin1String(t.Name), QString(), QLatin1String(t.Description));
    // A name without an item is passed over and, unlike in the layout lists, not noted in
    // FMissing. Check the spelling here when an item is renamed.
    for (const char* n : t.Items)
      if (TXqvBarItem* item = FManager->Item(QLatin1String(n))) item->SetScreenTip(tip);
  }
}

// ---- skins --------------------------------------------------------------------------

bool TXqvMainRibbon::IsDarkSkin() const {
  // Before the first SetSkin the name is empty, so the answer is false and the window counts as
  // light.
  return FSkinName.compare(QLatin1String(XqvSkinData[skOffice2019Black].SkinName), Qt::CaseInsensitive) == 0;
}

void TXqvMainRibbon::SetSkin(TXqvSkinType aSkinType) {
  const int index = int(aSkinType);
  // Checked before anything is changed, so a value out of range raises and leaves the present skin
  // in force.
  if (index != 0 && index != 1) throw Exception(QStringLiteral("Unknown skin type => %1").arg(index));
  const TXqvSkinData& row = XqvSkinData[index];
  // Choosing the present skin again does nothing, so listeners get no second event. The first call
  // always passes, because the name is still empty.
  if (FSkinName.compare(QLatin1String(row.SkinName), Qt::CaseInsensitive) == 0) return;
  // Must be stored before the palette is chosen, because IsDarkSkin reads it.
  FSkinName = QLatin1String(row.SkinName);
  // Fusion draws its controls from the palette, which native styles do only in part, so the dark
  // colours depend on it. The style is changed first and the palette is then laid over it.
  if (!XqvIsFusionStyle(QApplication::style())) QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(IsDarkSkin() ? DarkPalette() : LightPalette());
  // Sent last, so a listener that asks for the skin or the palette already gets the new one.
  if (FEvents) FEvents->OnSkinChanged().Invoke(aSkinType);
}

// ---- colour pickers and bars --------------------------------------------------------

void TXqvMainRibbon::PickerChanged(TXqvDevExColorPicker* aPicker) {
  if (!aPicker) return;
  const TColor color = aPicker->Color();
  // There may be no user interface service, no open editor, or an editor of another kind. In each
  // case rich ends up null: the colour is still remembered below, but no text is changed.
  QObject* editor = XqvUI ? XqvUI->GetTopicEditorObject() : nullptr;
  auto* rich = dynamic_cast<TCustomRichViewEdit*>(editor);
  if (aPicker == FFontColorPicker.get()) {
    // The colour is stored before the conversion is started, because ApplyStyleConversion is given
    // only a code that says what to convert and not the colour. The highlight and paragraph
    // branches keep the same order.
    FGeneral.SetCurrentTextColor(color);
    if (rich) rich->Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextColor);
  } else if (aPicker == FFontBackColorPicker.get()) {
    FGeneral.SetCurrentHighlightColor(color);
    if (rich) rich->Editor().ApplyStyleConversion(TXqvEditorHelper::kConvertTextBackColor);
  } else if (aPicker == FParaColorPicker.get()) {
    FGeneral.SetCurrentParaColor(color);
    if (rich) rich->Editor().ApplyParaStyleConversion(TXqvEditorHelper::kConvertParaBackColor);
  } else if (aPicker == FPictureBackColorPicker.get()) {
    FGeneral.SetCurrentPictureBackColor(color);
    // The picture branch differs from the others: the colour is passed directly, through the
    // editor helper, which may also be absent.
    if (rich && XqvEditor) XqvEditor->SetCurrentPictureBackColor(rich, quint32(color));
  }
  // The popup has taken the focus; giving it back lets the user go on typing in the topic.
  if (rich) rich->SetFocus();
}

void TXqvMainRibbon::RepaintButton(const QString& aButton, TColor aColor, bool isText) {
  TXqvBarItem* item = FManager->Item(aButton);
  // An unknown button is ignored, so a colour change does not fail when the layout lacks the item.
  if (!item) return;
  // Only the three colour pictures carry a bar to paint.
  const int index = item->ImageIndex();
  if (index != 43 && index != 44 && index != 55) return;
  if (auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    svc->RepaintBarButtonColor(item, aColor, isText);
}

void TXqvMainRibbon::RepaintTextColorButton() {
  // Text colour is the one case that passes true for isText; the highlight, paragraph and picture
  // buttons pass false.
  RepaintButton(QStringLiteral("barBtnTextColor"), FGeneral.CurrentTextColor(), true);
}
void TXqvMainRibbon::RepaintHighlightColorButton() {
  RepaintButton(QStringLiteral("barBtnTextHighlight"), FGeneral.CurrentHighlightColor(), false);
}
void TXqvMainRibbon::RepaintParagraphColorButton() {
  RepaintButton(QStringLiteral("barBtnParagraphColor"), FGeneral.CurrentParaColor(), false);
}
void TXqvMainRibbon::RepaintPictureBackColorButton() {
  RepaintButton(QStringLiteral("barBtnPicBackColor"), FGeneral.CurrentPictureBackColor(), false);
}
void TXqvMainRibbon::RepaintColorButtonsWithDefault() {
  // Resets the bars of the text, highlight and paragraph buttons to the default colour. The
  // picture button is left as it is, and the colours stored in the general module do not change.
  RepaintButton(QStringLiteral("barBtnTextColor"), clDefault, true);
  RepaintButton(QStringLiteral("barBtnTextHighlight"), clDefault, false);
  RepaintButton(QStringLiteral("barBtnParagraphColor"), clDefault, false);
}

// ---- the table-of-contents toolbar ---------------------------------------------------

void TXqvMainRibbon::FillTocToolbar(TXqvBar* aToolbar) {
  // A toolbar that belongs to no manager cannot be given new items, so the call ends without
  // effect.
  if (!aToolbar || !aToolbar->LinksManager()) return;
  // The buttons are created in the toolbar's own manager, as copies of the ribbon's buttons, and
  // not linked across from FManager.
  TXqvBarManager* other = aToolbar->LinksManager();
  struct TCopy {
    const char* Name;
    bool BeginGroup;
  };
  // Gives the order on the toolbar and where a group begins: add stands alone, delete and rename
  // follow, then the four moves, then the view switch.
  static const TCopy kCopies[] = {{"barBtnAddTopic", false},     {"barBtnDeleteTopic", true},
                                  {"barBtnRenameTopic", false},  {"barBtnTopicMoveUp", true},
                                  {"barBtnTopicMoveLeft", false}, {"barBtnTopicMoveRight", false},
                                  {"barBtnTopicMoveDown", false}, {"barBtnExtendedView", true}};
  other->BeginUpdate();
  for (const TCopy& c : kCopies) {
    auto* source = dynamic_cast<TXqvBarButton*>(FManager->Item(QLatin1String(c.Name)));
    if (!source) continue;
    // The copy shares the action of its source, so both trigger the same command. It has no name,
    // so it cannot be found by name later; look, size and drop-down are taken over once, as they
    // are at this moment.
    TXqvBarButton* copy = other->AddButton(QString(), source->Action());
    copy->SetPaintStyle(source->PaintStyle());
    copy->SetLarge(source->IsLarge());
    // The popup itself is shared and not copied, so an entry added to mnuAddTopic shows in the
    // ribbon and on this toolbar.
    if (source->DropDownMenu()) copy->SetDropDownMenu(source->DropDownMenu(), source->IsSplit());
    aToolbar->AddLink(copy, c.BeginGroup);
  }
  other->EndUpdate();
}

// ---- status bar -----------------------------------------------------------------------

void TXqvMainRibbon::SetZoomPosition(int aPosition) { FTrackZoom->setValue(qBound(kZoomMin, aPosition, kZoomMax)); }

int TXqvMainRibbon::ZoomPosition() const { return FTrackZoom->value(); }

// The label needs no call of its own: the change of state reaches TEnabledFollower, which enables
// or disables it too.
void TXqvMainRibbon::SetZoomEnabled(bool aEnabled) { FTrackZoom->setEnabled(aEnabled); }

void TXqvMainRibbon::trackZoomLevelPropertiesChange() {
  const int position = FTrackZoom->value();
  // Stored before the event is sent, so a listener that reads the zoom level from the settings
  // finds the new value.
  if (auto settings = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>()) settings->SetZoomLevel(position);
  // The number is padded to three places: 50 gives " 50 %" and 100 gives "100 %", so the text
  // keeps its number of characters.
  FLblZoom->SetCaption(QString::asprintf("%3d %%", position));
  if (FEvents) FEvents->OnZoomLevelChanged().Invoke(position);
}

void TXqvMainRibbon::DoOnZoomLevelChangeNeeded(TXqvZoomLevelDirection aDirection) {
  // From 495 an increase stops at 500, and from 15 a decrease stops at 10. Setting a different
  // value runs the change handler through the slider's signal; an equal value gives no signal, so
  // the handler is called directly. Either way it runs once for each request.
  int position = FTrackZoom->value();
  switch (aDirection) {
    case zdResetZoomLevel: position = kZoomDefault; break;
    case zdIncreaseZoomLevel: position = qMin(position + kZoomStep, kZoomMax); break;
    case zdDecreaseZoomLevel: position = qMax(position - kZoomStep, kZoomMin); break;
  }
  // Every request runs the change handler, even when the position stays.
  if (position == FTrackZoom->value()) trackZoomLevelPropertiesChange();
  else FTrackZoom->setValue(position);
}

void TXqvMainRibbon::UpdateTopicStats(const QString& aTopicId) {
  // Remembered even when the test below ends the call. The figures themselves are not looked up by
  // this id but come from the contents frame's current topic.
  FCurrentTopicId = aTopicId;
  if (!modGeneral || !FTocFrame || !XqvTopics) return;
  // One is taken off the count, and qMax keeps an empty project at 0 instead of -1: a count of 13
  // is shown as 12.
  const int count = qMax(0, XqvTopics->GetTopicCount() - 1);
  const TXqvTopicStats stats = FTocFrame->GetCurrentTopicStats();
  // With 12 topics, the third one gives "Topic : 3 of 12"; with no current topic, or with the
  // project topic selected, the text is "Topics : 12".
  const QString text = stats.Id.isEmpty() || stats.IsProjectTopic
                           ? QString::asprintf("Topics : %d", count)
                           : QString::asprintf("Topic : %d of %d", stats.AbsoluteIndex, count);
  // The text is set on the action, to which BuildStatusBar bound the button barBtnTopicStats.
  if (QAction* a = FGeneral.Action(QStringLiteral("actnTopicStats"))) a->setText(text);
}

// Context 0 stands for no particular topic; XqvProgramHelpPage answers it with the index page.
void TXqvMainRibbon::barRibbonHelpButtonClick() { XqvShowProgramHelp(0); }
