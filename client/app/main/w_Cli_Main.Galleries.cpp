/*
 * Fills the galleries and menus of the main ribbon and turns clicks on them into calls on the
 * topic, editor, project and library functions. The constructor hooks the handlers up; most lists
 * are rebuilt each time their menu opens, while styles and statuses are filled at once and again
 * when the event bus reports a change. Menu entries made at run time come from NewButton, which
 * stores a text in the tag that the click handlers read back through XqvStrObjOf, and FreeLinks
 * removes them before the next fill. Two flags, FStyleClicksLocked and FSelectingTableItem, tell
 * selection changes made by code from real clicks.
 */
#include "w_Cli_Main.Galleries.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <algorithm>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.DesktopApplications.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.Commands.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsTags.h"
#include "statusicons/u_Cli_Func_StatusCache.h"
#include "w_Cli_Main.Ribbon.h"

namespace {

// Used both to lay the grid out and to turn a cell's tag back into rows and columns in
// InsertTableFromGallery, so the gallery has to keep this column count.
constexpr int kTableColumns = 10;
constexpr int kTableCells = 80;
constexpr int kTableCellImage = 153;
constexpr int kScriptImage = 135;
constexpr int kNoLibraryItemImage = 140;
constexpr int kRecentFileImage = 0;
constexpr int kRecentFolderImage = 195;
constexpr int kMaxRecentPlaces = 5;
constexpr int kMaxLibraryColumns = 5;
constexpr int kStatusGroupIndex = -999;
constexpr TXqvDataCtrlGroups kLibraryDataControls = 511;
// The status checked in the menu when the current topic yields no status id of its own.
const char* const kBuiltInStatusId = "921423C5A2124942A3A5AD9457115AB4";
const char* const kStyleSample = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";

// Ties a library gallery to the submenu that shows it. Kinds and Images run in parallel: in the
// variables row, kind 4 gets image 248 and kind 5 gets image 76.
struct TLibraryGallery {
  const char* Gallery;
  const char* Menu;
  std::initializer_list<int> Kinds;
  std::initializer_list<int> Images;
};
const TLibraryGallery kLibraryGalleries[] = {
    {"barBtnInsertPictureFromLib", "barBtnInsertPicture", {1}, {32}},
    {"barBtnInsertFromMovieLib", "barBtnInsertMovie", {2}, {33}},
    {"barBtnInsertDocFromLib", "barBtnInsertDocument", {3}, {29}},
    {"barBtnInsertVariableFromLib", "barBtnInsertVariable", {4, 5}, {248, 76}},
    {"barBtnInsertHtmlCodeFromLib", "barBtnInsertHtmlCode", {6}, {256}},
    {"barBtnInsertSnippetFromLib", "barBtnInsertSnippet", {7}, {25}},
    {"barBtnInsertImageMapFromLib", "barBtnInsertImageMap", {9}, {196}},
    {"barBtnInsertBarcodeFromLib", "barBtnInsertBarcode", {10}, {261}},
    {"barBtnInsertCounterFromLib", "barBtnInsertCounter", {11}, {264}},
    {"barBtnInsertEquationFromLib", "barBtnInsertEquation", {12}, {245}},
    {"barBtnInsertDynamicContentFromLib", "barBtnInsertDynamicContent", {13}, {310}},
};

// Key names the metadata value of the project that holds the path of the last output; an empty
// value leaves the menu entry disabled.
struct TLastGenerated {
  const char* Key;
  const char* Label;
  int Image;
};
const TLastGenerated kLastGenerated[] = {
    {"LastGenerated_chm", "CHM help file", 136},        {"LastGenerated_html", "HTML website", 137},
    {"LastGenerated_word", "Word document", 29},        {"LastGenerated_pdf", "PDF document", 66},
    {"LastGenerated_epub", "ePub eBook", 165},          {"LastGenerated_mobi", "Kindle eBook", 166},
    {"LastGenerated_qthelp", "Qt help file", 209},      {"LastGenerated_markdown", "Markdown document", 270},
};

// The result may be null, and each caller tests it, so a service that is not registered only
// switches its own feature off.
template <class I>
std::shared_ptr<I> Service() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// Lists the script files of a folder by name.
QStringList ScriptFiles(const QString& aFolder) {
  QDir dir(aFolder);
  // Bare names from the folder itself, without its subfolders; mnuScriptsPopup joins them to the
  // folder's path.
  return dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

}  // namespace

// Answers null when the sender is no bar item or its tag holds another type. The types are
// compared exactly, so an integer or empty tag is never read as a pointer; the click handlers take
// null as nothing to do.
TXqvStrObj* XqvStrObjOf(const QObject* aSender) {
  const auto* item = dynamic_cast<const TXqvBarItem*>(aSender);
  if (!item) return nullptr;
  const QVariant tag = item->Tag();
  if (tag.metaType() != QMetaType::fromType<TXqvStrObj*>()) return nullptr;
  return tag.value<TXqvStrObj*>();
}

TXqvMainGalleries::TXqvMainGalleries(TXqvMainRibbon& aRibbon, TmodGeneralGui& aGeneral)
    : FRibbon(aRibbon), FGeneral(aGeneral), FManager(aRibbon.barManager()) {
  FEvents = Service<IXqvCliServiceEvents>();
  // The wiring runs inside one update bracket. Galleries and menus whose name the manager doesn't
  // know are passed over, as Gallery and SubItem answer null for them.
  FManager->BeginUpdate();

  // Styles.
  if (TXqvGalleryItem* styles = Gallery("barGroupGalleryStyles")) {
    styles->OnPopup().Add([this](TXqvGalleryItem*) { barGroupGalleryStylesPopup(); });
    styles->OnCloseUp().Add([this](TXqvGalleryItem*) { barGroupGalleryStylesCloseUp(); });
    styles->OnItemClick().Add([this](TXqvGalleryGroupItem* aItem) { barGroupGalleryStylesGroupItemClick(aItem); });
  }
  // Topic icons.
  if (TXqvGalleryItem* icons = Gallery("barGalTopicIcon"))
    icons->OnItemClick().Add([this](TXqvGalleryGroupItem* aItem) { DoOnIconGalleryItemClick(aItem); });
  // The table grid: 8 rows of 10 cells.
  if (TXqvGalleryItem* table = Gallery("barGalTable")) {
    table->SetColumnCount(kTableColumns);
    table->SetSelectionMode(TXqvGallerySelectionMode::smMultiple);
    TXqvGalleryGroup* group = table->GroupCount() ? table->Group(0) : table->AddGroup();
    group->Clear();
    for (int i = 0; i < kTableCells; ++i) {
      TXqvGalleryGroupItem* cell = group->AddItem();
      cell->SetImageIndex(kTableCellImage);
      // The tag is the position counted row by row from 0. Cell 23 lies in row 3, column 4, which
      // is the table size a click on it inserts.
      cell->SetTag(i);
    }
    table->OnPopup().Add([this](TXqvGalleryItem*) { barGalTablePopup(); });
    table->OnHotTrackedItemChanged().Add([this](TXqvGalleryGroupItem* aPrevious, TXqvGalleryGroupItem* aItem) {
      barGalTableHotTrackedItemChanged(aPrevious, aItem);
    });
    table->OnItemClick().Add([this](TXqvGalleryGroupItem* aItem) { InsertTableFromGallery(aItem); });
  }
  // Insert from library: filled when the submenu (or the gallery) opens.
  for (const TLibraryGallery& l : kLibraryGalleries) {
    TXqvGalleryItem* g = Gallery(l.Gallery);
    if (!g) continue;
    // Copied into lists that the handlers capture by value, since they are called long after this
    // loop has ended.
    const QList<int> kinds(l.Kinds), images(l.Images);
    // The submenu's handler may outlive the gallery, so it holds a guarded pointer and tests it
    // before filling.
    QPointer<TXqvGalleryItem> gallery(g);
    g->OnPopup().Add([this, kinds, images](TXqvGalleryItem* aGallery) { FillLibraryItemGallery(aGallery, kinds, images); });
    g->OnItemClick().Add([this](TXqvGalleryGroupItem* aItem) { InsertLibraryItemFromGallery(aItem); });
    if (TXqvBarSubItem* menu = SubItem(l.Menu))
      menu->OnPopup().Add([this, gallery, kinds, images](TXqvBarSubItem* aMenu) {
        if (!gallery) return;
        FillLibraryItemGallery(gallery, kinds, images);
        // The menu shows the gallery with its new column count.
        aMenu->RebuildViews();
      });
  }

  // The generate menu's static entries, then the generated ones.
  if (TXqvPopupMenu* generate = FManager->PopupMenu(QStringLiteral("mnuGenerateHelp"))) {
    // An item of that name that already exists is used again, so the menu links to it and no
    // second item takes the same name.
    const auto button = [this](const char* aName, const char* anAction) -> TXqvBarItem* {
      if (TXqvBarItem* existing = FManager->Item(QLatin1String(aName))) return existing;
      return FManager->AddButton(QLatin1String(aName), FGeneral.Action(QLatin1String(anAction)));
    };
    // The item's name is derived from the action: actnGeneratePdfDoc becomes
    // "miactnGeneratePdfDoc".
    const auto entry = [this](const char* anAction) -> TXqvBarItem* {
      const QString name = QStringLiteral("mi") + QLatin1String(anAction);
      if (TXqvBarItem* existing = FManager->Item(name)) return existing;
      return FManager->AddButton(name, FGeneral.Action(QLatin1String(anAction)));
    };
    generate->AddLink(button("barBtnGenerateHelp", "actnGenerate"));
    generate->AddLink(FManager->AddSeparator(QStringLiteral("sepQuickGenerate"), QStringLiteral("Quick generate")));
    for (const char* a : {"actnGenerateChmDoc", "actnGenerateHtmlDoc", "actnGenerateWordDoc", "actnGeneratePdfDoc",
                          "actnGenerateEpubDoc", "actnGenerateMobiDoc", "actnGenerateQtHelp", "actnGenerateMarkdown"})
      generate->AddLink(entry(a));
    TXqvBarSubItem* last = FManager->AddSubItem(QStringLiteral("barBtnLastGenerated"));
    last->SetAction(FGeneral.Action(QStringLiteral("actnLastGeneratedList")));
    last->OnPopup().Add([this](TXqvBarSubItem*) { barBtnLastGeneratedPopup(); });
    generate->AddLink(last);
    // Has to stay the last fixed entry: mnuGenerateHelpPopup removes everything behind this
    // separator at each opening.
    generate->AddLink(FManager->AddSeparator(QStringLiteral("sepCodeGeneration"), QStringLiteral("Code generation")));
    generate->OnPopup().Add([this](TXqvPopupMenu*) { mnuGenerateHelpPopup(); });
  }
  if (TXqvPopupMenu* scripts = FManager->PopupMenu(QStringLiteral("mnuScripts")))
    scripts->OnPopup().Add([this](TXqvPopupMenu*) { mnuScriptsPopup(); });
  if (TXqvPopupMenu* places = FManager->PopupMenu(QStringLiteral("mnuHttpServerRecentPlaces"))) {
    // Marks where the generated entries start; mnuHttpServerRecentPlacesPopup finds it by this
    // name and clears what follows.
    places->AddLink(FManager->AddSeparator(QStringLiteral("sepRecentPlaces"), QStringLiteral("Recent places")));
    places->OnPopup().Add([this](TXqvPopupMenu*) { mnuHttpServerRecentPlacesPopup(); });
  }
  if (TXqvBarSubItem* languages = SubItem("barBtnLanguages"))
    languages->OnPopup().Add([this](TXqvBarSubItem*) { barBtnLanguagesPopup(); });
  if (TXqvBarSubItem* highlighters = SubItem("barBtnSyntaxHighlighter"))
    highlighters->OnPopup().Add([this](TXqvBarSubItem*) { barBtnSyntaxHighlighterPopup(); });
  if (TXqvBarSubItem* status = SubItem("barBtnTopicStatus"))
    status->OnPopup().Add([this](TXqvBarSubItem*) { barBtnTopicStatusPopup(); });
  if (TXqvBarSubItem* tags = SubItem("barBtnTopicIncludedInBuilds"))
    tags->OnPopup().Add([this](TXqvBarSubItem*) { FillTopicTagsMenu(); });
  FManager->EndUpdate();

  // These three are filled now and don't wait for a pop-up. The bus events below fill the styles
  // and the statuses again when they change.
  InitIconGallery();
  FillStylesGallery();
  FillTopicStatusMenu();

  if (FEvents) {
    auto events = FEvents;
    const auto styles = FEvents->OnStyleTemplatesChanged().Add([this] { FillStylesGallery(); });
    const auto status = FEvents->OnStatusListCacheUpdated().Add([this] { FillTopicStatusMenu(); });
    const auto topic = FEvents->OnUICurrentTopicChanged().Add([this](const QString&, const QString&) {
      // A failure here is logged and doesn't reach whoever changed the topic. Both calls share one
      // guard, so the tag list is not read when selecting the icon fails.
      Guarded("SelectCurrentTopicIcon", [this] {
        SelectCurrentTopicIcon();
        UpdateCurrentTopicTagList();
      });
    });
    // Each remover keeps the bus alive through its own reference until it has run in the
    // destructor.
    FUnsubscribe.push_back([events, styles] { events->OnStyleTemplatesChanged().Remove(styles); });
    FUnsubscribe.push_back([events, status] { events->OnStatusListCacheUpdated().Remove(status); });
    FUnsubscribe.push_back([events, topic] { events->OnUICurrentTopicChanged().Remove(topic); });
  }
}

// The bus handlers capture this, so they are taken off before the object goes.
TXqvMainGalleries::~TXqvMainGalleries() {
  for (const auto& leave : FUnsubscribe) leave();
}

// Answers null both for an unknown name and for an item that is not a gallery.
TXqvGalleryItem* TXqvMainGalleries::Gallery(const char* aName) const {
  return dynamic_cast<TXqvGalleryItem*>(FManager->Item(QLatin1String(aName)));
}

TXqvBarSubItem* TXqvMainGalleries::SubItem(const char* aName) const {
  return dynamic_cast<TXqvBarSubItem*>(FManager->Item(QLatin1String(aName)));
}

// Logs the exception under aWhere and goes on, so code after the call still runs. Only exceptions
// derived from std::exception are held back; others pass through.
void TXqvMainGalleries::Guarded(const char* aWhere, const std::function<void()>& aWork) {
  try {
    aWork();
  } catch (const std::exception& e) {
    if (auto log = Service<IXqvServiceDebugLogging>()) log->LogException(e, QLatin1String(aWhere));
  }
}

// Null when there is no control panel, when it has no default control, or when that control is not
// a QObject. The callers then do nothing.
QObject* TXqvMainGalleries::DefaultEditor() const {
  IXqvRVAControlPanel* panel = FGeneral.RVAControlPanel();
  return panel ? dynamic_cast<QObject*>(panel->GetDefaultControl()) : nullptr;
}

// The icon, status and tag handlers send this before they write to the topics.
void TXqvMainGalleries::CancelTocEdit() { BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0); }

void TXqvMainGalleries::Notify(const QString& aMessage) {
  if (auto notify = Service<IXqvCliServiceUserNotification>()) notify->NotifyUser(aMessage, mtError, {mbOK}, -1);
}

// Makes an unnamed entry whose text payload travels in its tag as a string object. A negative
// image sets no picture and a null aClick adds no handler. The click runs inside Guarded, so the
// handlers passed here need no guard of their own. The entry stays with the manager until
// FreeLinks removes it.
TXqvBarButton* TXqvMainGalleries::NewButton(const QString& aCaption, int anImage, const QString& aPayload,
                                            void (TXqvMainGalleries::*aClick)(QObject*)) {
  TXqvBarButton* b = FManager->AddButton(QString());
  b->SetCaption(aCaption);
  if (anImage >= 0) b->SetImageIndex(anImage);
  // Without the string service the tag stays unset, XqvStrObjOf answers null and a click has no
  // effect.
  if (auto strings = Service<IXqvCliServiceStrings>())
    b->SetTag(QVariant::fromValue(strings->GetStringObject(aPayload)));
  if (aClick)
    b->OnClick().Add([this, aClick](TXqvBarItem* aSender) {
      Guarded("generated menu entry", [this, aClick, aSender] { (this->*aClick)(aSender); });
    });
  return b;
}

// Removes the links from aFirst on, except the last aKeepLast, and then the items behind them. It
// counts down so that a removal doesn't shift the links still to be visited: 7 links with aFirst 0
// and aKeepLast 2 lose numbers 4 to 0.
void TXqvMainGalleries::FreeLinks(TXqvItemLinks* aLinks, int aFirst, int aKeepLast) {
  if (!aLinks) return;
  QList<TXqvBarItem*> doomed;
  for (int i = aLinks->LinkCount() - 1 - aKeepLast; i >= aFirst; --i) {
    TXqvBarItem* item = aLinks->Link(i).Item.data();
    aLinks->RemoveLink(i);
    // An item that is linked twice is noted once, so it is removed from the manager only once.
    if (item && !doomed.contains(item)) doomed << item;
  }
  for (TXqvBarItem* item : doomed) {
    // A submenu is emptied first; otherwise its entries would stay in the manager after their menu
    // is gone.
    if (auto* sub = dynamic_cast<TXqvBarSubItem*>(item)) FreeLinks(sub, 0);
    FManager->RemoveItem(item);
  }
}

// ---- styles -----------------------------------------------------------------------------

QImage TXqvMainGalleries::StyleGlyph(const QString& aFontName, int aSizeDouble, quint32 aColor, quint8 aStyle) {
  // Starts from a white background, so the sample looks the same under a light and a dark skin.
  QImage glyph(64, 30, QImage::Format_ARGB32_Premultiplied);
  glyph.fill(Qt::white);
  QFont font(aFontName);
  // Half points at 96 pixels per inch; below 1 a pixel size.
  const int pixels = aSizeDouble >= 1 ? qMax(1, qRound(aSizeDouble / 2.0 * 96.0 / 72.0)) : qMax(1, -aSizeDouble);
  // A SizeDouble of 24 means 12 points and gives 16 pixels; -20 gives 20 pixels and 0 gives 1, so
  // the font never gets a size below one pixel.
  font.setPixelSize(pixels);
  font.setBold(aStyle & fsBold);
  font.setItalic(aStyle & fsItalic);
  font.setUnderline(aStyle & fsUnderline);
  font.setStrikeOut(aStyle & fsStrikeOut);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(RVColorToQColor(TRVColor(aColor)));
  // The rectangle is far wider than the 64 pixels of the image: the sample starts at the left edge
  // and is cut off at the right one.
  p.drawText(QRect(0, 0, 4096, glyph.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QLatin1String(kStyleSample));
  p.end();
  return glyph.convertToFormat(QImage::Format_RGB32);
}

void TXqvMainGalleries::FillStylesGallery() {
  TXqvGalleryItem* styles = Gallery("barGroupGalleryStyles");
  if (!styles) return;
  FManager->BeginUpdate();
  TXqvGalleryGroup* group = styles->GroupCount() ? styles->Group(0) : styles->AddGroup(QStringLiteral("Styles"));
  group->Clear();
  auto* adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(FGeneral.RVAControlPanel());
  if (TRVStyle* style = &FGeneral.Core().RVStyleTemplates().Style) {
    const TRVStyleTemplateCollection& templates = style->StyleTemplates;
    for (int i = 0; i < templates.Count(); ++i) {
      const TRVStyleTemplate& t = templates[i];
      // Only templates marked for quick access are offered, so a position in the gallery is not an
      // index into the collection.
      if (!t.QuickAccess) continue;
      TXqvGalleryGroupItem* item = group->AddItem(adapter ? adapter->Panel().StyleTemplateDisplayName(t.Name) : t.Name);
      // The template's Id is stored because both the click handler and SelectStyleTemplateWithId
      // work with ids.
      item->SetTag(t.Id);
      item->SetGlyph(StyleGlyph(t.TextStyle.FontName, t.TextStyle.SizeDouble, quint32(t.TextStyle.Color), t.TextStyle.Style));
    }
  }
  FManager->EndUpdate();
  // Clearing the group dropped the selection along with the items, so the style in use is marked
  // again.
  SelectStyleTemplateWithId(FGeneral.CurrentStyleTemplateId());
}

void TXqvMainGalleries::barGroupGalleryStylesPopup() {
  TXqvGalleryItem* styles = Gallery("barGroupGalleryStyles");
  if (!styles) return;
  // Remembered for the close-up, which puts the column count back. While open the gallery has at
  // least two columns: 1 in the ribbon becomes 2, and 5 stays 5.
  FOldBarGroupGalleryStylesColumnCount = styles->ColumnCount();
  styles->SetColumnCount(qMax(2, styles->InRibbonColumnCount()));
}

void TXqvMainGalleries::barGroupGalleryStylesCloseUp() {
  TXqvGalleryItem* styles = Gallery("barGroupGalleryStyles");
  if (styles && FOldBarGroupGalleryStylesColumnCount > 0) styles->SetColumnCount(FOldBarGroupGalleryStylesColumnCount);
}

void TXqvMainGalleries::barGroupGalleryStylesGroupItemClick(TXqvGalleryGroupItem* aItem) {
  // The lock is set while SelectStyleTemplateWithId marks an item, so a click raised by that
  // marking doesn't format the user's text.
  if (FStyleClicksLocked || !aItem || !XqvEditor) return;
  QObject* editor = DefaultEditor();
  if (!editor) return;
  Guarded("barGroupGalleryStylesGroupItemClick",
          [&] { XqvEditor->ApplyStyleToSelection(editor, aItem->Tag().toInt()); });
}

void TXqvMainGalleries::SelectStyleTemplateWithId(int anId) {
  TXqvGalleryItem* styles = Gallery("barGroupGalleryStyles");
  if (!styles) return;
  FStyleClicksLocked = true;
  // Goes through all items so that the old mark disappears too. An id without an entry, such as a
  // template outside quick access, leaves nothing marked.
  for (TXqvGalleryGroupItem* item : styles->AllItems()) item->SetSelected(item->Tag().toInt() == anId);
  FStyleClicksLocked = false;
}

// ---- topic icons ------------------------------------------------------------------------

void TXqvMainGalleries::InitIconGallery() {
  TXqvGalleryItem* icons = Gallery("barGalTopicIcon");
  if (!icons) return;
  FManager->BeginUpdate();
  TXqvGalleryGroup* group = icons->GroupCount() ? icons->Group(0) : icons->AddGroup(QStringLiteral("Icons"));
  group->Clear();
  // Without an image list the count is 0 and the loop adds nothing; 40 pictures give the tags 0 to
  // 38. The tag is the icon index that is written to the topic.
  const int count = icons->Images() ? icons->Images()->Count() : 0;
  // The last picture is not offered.
  for (int i = 0; i < count - 1; ++i) {
    TXqvGalleryGroupItem* item = group->AddItem();
    item->SetImageIndex(i);
    item->SetTag(i);
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::DoOnIconGalleryItemClick(TXqvGalleryGroupItem* aItem) {
  // A click that takes the selection off an icon names no icon to set, so it is ignored.
  if (!aItem || !aItem->IsSelected() || !FEvents || !XqvTopics) return;
  const int icon = aItem->Tag().toInt();
  CancelTocEdit();
  // Unlike the generated menu entries, gallery clicks don't pass through NewButton's guard, so
  // this handler brings its own.
  Guarded("DoOnIconGalleryItemClick", [&] {
    FEvents->OnExecuteForEachSelectedTopics().Invoke(true, [icon](const QString& aTopicId) {
      XqvTopics->SetTopicIconIndex(aTopicId, icon);
      return false;
    });
  });
}

void TXqvMainGalleries::SelectCurrentTopicIcon() {
  TXqvGalleryItem* icons = Gallery("barGalTopicIcon");
  if (!icons) return;
  const QString topic = FGeneral.Core().CurrentTopicId();
  // Without a topic or an open project the icon is -1, which matches no tag, as these start at 0.
  // All icons then end up unselected.
  const int icon = XqvTopics && !topic.isEmpty() && TXqvProjects::GetProjectIsOpen() ? XqvTopics->GetTopicIconIndex(topic) : -1;
  // Clears in a first pass and selects in a second, so the old icon is no longer marked when the
  // new one is set.
  for (TXqvGalleryGroupItem* item : icons->AllItems()) item->SetSelected(false);
  for (TXqvGalleryGroupItem* item : icons->AllItems())
    if (item->Tag().toInt() == icon) item->SetSelected(true);
}

// ---- table grid -------------------------------------------------------------------------

void TXqvMainGalleries::barGalTablePopup() {
  TXqvGalleryItem* table = Gallery("barGalTable");
  if (!table) return;
  // Tells InsertTableFromGallery that the selection is being changed by code, so that clearing the
  // grid can't insert a table.
  FSelectingTableItem = true;
  for (TXqvGalleryGroupItem* item : table->AllItems()) item->SetSelected(false);
  FSelectingTableItem = false;
}

void TXqvMainGalleries::barGalTableHotTrackedItemChanged(TXqvGalleryGroupItem*, TXqvGalleryGroupItem* aItem) {
  TXqvGalleryItem* table = Gallery("barGalTable");
  // When the pointer leaves the cells there is no new item, and the last rectangle stays marked.
  if (!table || !aItem || aItem->Gallery() != table) return;
  const int columns = qMax(1, table->ColumnCount());
  const int hot = aItem->Index();
  const int hotColumn = hot < columns ? hot : hot % columns;
  FSelectingTableItem = true;
  const QList<TXqvGalleryGroupItem*> cells = table->AllItems();
  for (int i = 0; i < cells.size(); ++i) {
    const int column = i < columns ? i : i % columns;
    // Marks the rectangle from the top left cell to the one under the pointer. With 10 columns and
    // hot cell 23 the hot column is 3, so cells 0-3, 10-13 and 20-23 are selected: cell 15 lies
    // too far right and cell 33 lies behind the hot one.
    const bool selected = !(column > hotColumn || i > hot);
    // Only cells whose state differs are touched; the single Changed() after the loop then reports
    // the new picture.
    if (cells[i]->IsSelected() != selected) cells[i]->SetSelected(selected);
  }
  FSelectingTableItem = false;
  table->Changed();
}

void TXqvMainGalleries::InsertTableFromGallery(TXqvGalleryGroupItem* aItem) {
  if (FSelectingTableItem || !aItem || aItem->Gallery() != Gallery("barGalTable")) return;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(DefaultEditor());
  if (!edit) return;
  const int tag = aItem->Tag().toInt();
  // Rounds up to whole rows. Tag 9 gives 1 row and 10 columns, tag 10 gives 2 rows and 1 column,
  // and tag 23 gives 3 rows and 4 columns.
  const int rows = (tag + 1 + kTableColumns - 1) / kTableColumns;
  const int columns = tag % kTableColumns + 1;
  Guarded("InsertTableFromGallery", [&] {
    auto table = std::make_unique<TRVTableItemInfo>(rows, columns);
    TrvActionInsertTable& settings = FGeneral.Core().ActionInsertTable();
    settings.ApplyToTable(*table, settings.BestWidth);
    // Called after the project's settings have been applied, so the hook sees the table with them
    // and has the last word.
    if (settings.OnInserting) settings.OnInserting(settings, *table);
    // The editor takes ownership of the table below. This pointer serves only to recognise the
    // table among the items afterwards.
    TRVTableItemInfo* inserted = table.get();
    TRVEditor& ed = edit->Editor();
    // When the editor refuses the item, for whatever reason, there is no table to move into.
    if (!ed.InsertItem(QString(), std::move(table))) return;
    TCustomRVData& data = ed.GetChosenData();
    // InsertItem doesn't tell where the table landed, so it is searched for by address, from the
    // end. The caret then goes into its first cell.
    for (int i = data.ItemCount() - 1; i >= 0; --i)
      if (data.GetItem(i) == inserted) {
        ed.EditCell(i, 0, 0);
        break;
      }
  });
}

// ---- insert from library ----------------------------------------------------------------

bool TXqvMainGalleries::LibraryGalleryKinds(const QString& aGallery, QList<int>& aKinds, QList<int>& anImages) {
  // For an unknown gallery the answer is false and both output lists keep what they held.
  for (const TLibraryGallery& l : kLibraryGalleries)
    if (aGallery == QLatin1String(l.Gallery)) {
      aKinds = QList<int>(l.Kinds);
      anImages = QList<int>(l.Images);
      return true;
    }
  return false;
}

void TXqvMainGalleries::FillLibraryItemGallery(QObject* aSender, const QList<int>& aKinds, const QList<int>& anImages) {
  auto* gallery = dynamic_cast<TXqvGalleryItem*>(aSender);
  if (!gallery) return;
  TXqvLibraryItemsInfoArray items;
  if (XqvLibraryItems && TXqvProjects::GetProjectIsOpen()) {
    if (modDataConnection) modDataConnection->BeginUpdateDataControls(kLibraryDataControls);
    // Guarded inside the bracket, so a failed query still reaches EndUpdateDataControls. The list
    // then stays empty and the placeholder entry is shown.
    Guarded("FillLibraryItemGallery", [&] { items = XqvLibraryItems->GetItemList(aKinds); });
    if (modDataConnection) modDataConnection->EndUpdateDataControls(kLibraryDataControls);
  }
  FManager->BeginUpdate();
  gallery->ClearGroups();
  TXqvGalleryGroup* group = gallery->AddGroup();
  for (const TXqvLibraryItemsInfo& info : items) {
    TXqvGalleryGroupItem* item = group->AddItem(info.Caption);
    // The image is taken from the kind's position: with kinds {4, 5} and images {248, 76}, an item
    // of kind 5 gets 76. A kind that isn't listed gets the first image, and an empty image list
    // gives -1.
    const int at = aKinds.indexOf(info.Kind);
    item->SetImageIndex(anImages.value(at < 0 ? 0 : at, anImages.value(0, -1)));
    item->SetTag(info.Id);
  }
  if (items.isEmpty()) {
    TXqvGalleryGroupItem* none = group->AddItem(QStringLiteral("(no item in the library)"));
    none->SetImageIndex(kNoLibraryItemImage);
    // The placeholder has no library id, so InsertLibraryItemFromGallery would return early even
    // if it were called for it.
    none->SetEnabled(false);
  }
  // Three items give three columns and twelve give five. The group holds at least the placeholder,
  // so the count never drops to 0. From five entries on, the drop-down can also be resized.
  gallery->SetColumnCount(qMin(group->Count(), kMaxLibraryColumns));
  gallery->SetDropDownResizable(group->Count() >= kMaxLibraryColumns);
  FManager->EndUpdate();
}

void TXqvMainGalleries::InsertLibraryItemFromGallery(TXqvGalleryGroupItem* aItem) {
  if (!aItem || !XqvEditor) return;
  const QString id = aItem->Tag().toString();
  QObject* editor = DefaultEditor();
  if (id.isEmpty() || !editor) return;
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(kLibraryDataControls);
  // The insertion is guarded so that the data controls are released again after a failure as well.
  Guarded("InsertLibraryItemFromGallery", [&] { XqvEditor->InsertLibraryItem(editor, id, true); });
  if (modDataConnection) modDataConnection->EndUpdateDataControls(kLibraryDataControls);
  if (auto tools = Service<IXqvCliMainWindowEditorTools>()) tools->UpdatePictureInfo();
}

// ---- generate menu ----------------------------------------------------------------------

void TXqvMainGalleries::mnuGenerateHelpPopup() {
  TXqvPopupMenu* menu = FManager->PopupMenu(QStringLiteral("mnuGenerateHelp"));
  TXqvBarItem* separator = FManager->Item(QStringLiteral("sepCodeGeneration"));
  if (!menu || !separator) return;
  FManager->BeginUpdate();
  // The entries behind the separator date from the last opening; the fixed ones before it stay.
  FreeLinks(menu, menu->IndexOfItem(separator) + 1);
  // Without the generate form the templates are still listed, but disabled.
  const bool canGenerate = xqv::di::GlobalContainer().IsRegistered<IXqvCliFormGenerate>();
  if (XqvTemplates) {
    for (const TXqvTemplateHierarchy& t : XqvTemplates->GetTemplateCategoryHierarchy()) {
      if (t.kind != QLatin1String("code")) continue;
      const auto button = [&](const TXqvTemplateHierarchy& aTemplate) {
        TXqvBarButton* b = NewButton(aTemplate.name, kScriptImage, aTemplate.folder, &TXqvMainGalleries::CodeTemplateClick);
        b->SetEnabled(canGenerate);
        return b;
      };
      // A template without subtemplates becomes a button of its own. One that has them becomes a
      // submenu, which lists just the subtemplates.
      if (t.subtemplates.empty()) {
        menu->AddLink(button(t));
        continue;
      }
      TXqvBarSubItem* sub = FManager->AddSubItem(QString(), t.name);
      sub->SetImageIndex(kScriptImage);
      for (const TXqvTemplateHierarchy& s : t.subtemplates) sub->AddLink(button(s));
      menu->AddLink(sub);
    }
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::CodeTemplateClick(QObject* aSender) {
  // The payload is the template's folder, which the quick generation gets together with the "code"
  // generator.
  TXqvStrObj* folder = XqvStrObjOf(aSender);
  if (!folder) return;
  auto form = Service<IXqvCliFormGenerate>();
  if (!form) return;
  form->QuickGenerate(XqvGetGeneratorClass(QStringLiteral("code")), folder->FValue);
}

// ---- last generated ---------------------------------------------------------------------

void TXqvMainGalleries::barBtnLastGeneratedPopup() {
  TXqvBarSubItem* menu = SubItem("barBtnLastGenerated");
  if (!menu) return;
  FManager->BeginUpdate();
  FreeLinks(menu, 0);
  // Without an open project all formats are still listed, but with empty paths and therefore
  // disabled.
  const bool open = XqvProjectsMeta && XqvProjects && TXqvProjects::GetProjectIsOpen();
  const QString project = open ? XqvProjects->GetProjectId() : QString();
  for (const TLastGenerated& g : kLastGenerated) {
    QString path;
    // Guarded per format, so a value that can't be read disables its own entry and leaves the
    // others usable.
    if (open) Guarded("barBtnLastGeneratedPopup", [&] {
        path = XqvProjectsMeta->GetItemMetaStringValue(project, QLatin1String(g.Key));
      });
    TXqvBarButton* b = NewButton(QLatin1String(g.Label) + QStringLiteral("..."), g.Image, path,
                                 &TXqvMainGalleries::LastGeneratedClick);
    b->SetHint(path);
    b->SetEnabled(!path.isEmpty());
    menu->AddLink(b);
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::LastGeneratedClick(QObject* aSender) {
  if (TXqvStrObj* path = XqvStrObjOf(aSender)) OpenLastGenerated(path->FValue);
}

void TXqvMainGalleries::OpenLastGenerated(const QString& aPath) {
  // Checked at the click, as the file may have been deleted or the project moved to another
  // computer since the path was stored. A folder doesn't pass either.
  if (aPath.isEmpty() || !QFileInfo(aPath).isFile()) {
    Notify(QStringLiteral("Last generated file doesn't exist for this format anymore. Either it has been deleted or it "
                          "was generated on another computer."));
    return;
  }
  // The part after the last dot, compared without regard to case, picks the viewer: "Index.HTML"
  // goes to the built-in web server, a .qhc file to Qt Assistant, and anything else, .htm
  // included, to the desktop's default application.
  const QString suffix = QFileInfo(aPath).suffix();
  if (suffix.compare(QLatin1String("qhc"), Qt::CaseInsensitive) == 0) OpenInQtAssistant(aPath);
  else if (suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) OpenInWebServer(aPath);
  else QDesktopServices::openUrl(QUrl::fromLocalFile(aPath));
}

void TXqvMainGalleries::OpenInQtAssistant(const QString& aPath) {
  auto settings = Service<IXqvCliOptionsSettings>();
  // The path travels as one argument, whatever quotes or blanks it holds.
  if (!XqvStartQtAssistant(aPath, settings ? settings->GetQtCompilerUserPath() : QString()))
    Notify(QStringLiteral("QtHelp's assistant.exe program can't be found on this system. Make sure that the QtHelp "
                          "generator path is correctly setup in the options dialog."));
}

void TXqvMainGalleries::OpenInWebServer(const QString& aPath) {
  auto server = Service<IXqvCliFormHttpServer>();
  if (!server) return;
  auto settings = Service<IXqvServiceSettings>();
  // The same port, 8080, is passed to the settings call and used when there is no settings service
  // at all.
  const int port = settings ? settings->GetSettingValueAsInteger(QStringLiteral("General"), QStringLiteral("HttpServerPort"), 8080)
                            : 8080;
  server->LaunchServer(aPath, port, true);
}

// ---- scripts and recent places ----------------------------------------------------------

void TXqvMainGalleries::mnuScriptsPopup() {
  TXqvPopupMenu* menu = FManager->PopupMenu(QStringLiteral("mnuScripts"));
  auto settings = Service<IXqvCliOptionsSettings>();
  if (!menu) return;
  FManager->BeginUpdate();
  FreeLinks(menu, 0);
  const bool canRun = xqv::di::GlobalContainer().IsRegistered<IXqvCliFormScriptEdit>();
  const auto folder = [&](const QString& aFolder, const char* aCaption) {
    // An unset or missing folder adds nothing, not even its heading; an existing folder without
    // scripts still shows the heading.
    if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) return;
    menu->AddLink(FManager->AddSeparator(QString(), QLatin1String(aCaption)));
    for (const QString& file : ScriptFiles(aFolder)) {
      // The caption is the bare file name while the payload is the full path, so equal names in
      // the user and system folders stay distinct.
      TXqvBarButton* b = NewButton(file, kScriptImage, QDir(aFolder).filePath(file), &TXqvMainGalleries::ScriptClick);
      b->SetEnabled(canRun);
      menu->AddLink(b);
    }
  };
  if (settings) {
    folder(settings->GetScriptsUserPath(), "User scripts");
    folder(settings->GetScriptsSystemPath(), "System scripts");
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::ScriptClick(QObject* aSender) {
  TXqvStrObj* path = XqvStrObjOf(aSender);
  if (!path) return;
  // The menu may have been filled before the file was removed, so the path is tested again.
  if (!QFileInfo(path->FValue).isFile()) {
    Notify(QStringLiteral("File \"%1\" doesn't exist").arg(path->FValue));
    return;
  }
  if (auto editor = Service<IXqvCliFormScriptEdit>()) editor->ShowAndRunScript(path->FValue);
}

void TXqvMainGalleries::mnuHttpServerRecentPlacesPopup() {
  TXqvPopupMenu* menu = FManager->PopupMenu(QStringLiteral("mnuHttpServerRecentPlaces"));
  TXqvBarItem* separator = FManager->Item(QStringLiteral("sepRecentPlaces"));
  auto settings = Service<IXqvCliOptionsSettings>();
  if (!menu || !separator) return;
  FManager->BeginUpdate();
  FreeLinks(menu, menu->IndexOfItem(separator) + 1);
  if (settings) {
    const TXqvCliOptionsSettingsRecentList places = settings->GetRecentHttpServerPaths();
    // Takes the first entries of the stored list: 3 places give 3 entries, and 12 give 5.
    for (int i = 0; i < places.size() && i < kMaxRecentPlaces; ++i) {
      const QString& path = places[i].path;
      // A trailing slash is enough to show the folder picture, so a folder that no longer exists
      // keeps it; other paths are looked up on the disk.
      const bool folder = path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir();
      menu->AddLink(NewButton(places[i].name, folder ? kRecentFolderImage : kRecentFileImage, path,
                              &TXqvMainGalleries::RecentPlaceClick));
    }
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::RecentPlaceClick(QObject* aSender) {
  if (TXqvStrObj* path = XqvStrObjOf(aSender)) OpenInWebServer(path->FValue);
}

// ---- dictionaries and highlighters ------------------------------------------------------

void TXqvMainGalleries::barBtnLanguagesPopup() {
  TXqvBarSubItem* menu = SubItem("barBtnLanguages");
  if (!menu) return;
  FManager->BeginUpdate();
  // The separator and the manage entry stay at the end.
  FreeLinks(menu, 0, 2);
  if (XqvDictionaries) {
    const TXqvDictionaryInfoArray list = XqvDictionaries->GetDictionariesList();
    // Runs backwards and inserts at position 0, which puts the dictionaries before the two fixed
    // entries and keeps their order: for A and B, B goes in first and A then lands in front of it.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
      TXqvBarButton* b =
          NewButton(list[i].name, -1, QString::number(list[i].localeid), &TXqvMainGalleries::DictionaryClick);
      b->SetCheckable(true);
      b->SetChecked(list[i].active);
      // The menu stays open so that several dictionaries can be switched in one go.
      b->SetKeepsMenuOpen(true);
      menu->InsertLink(0, b);
    }
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::DictionaryClick(QObject* aSender) {
  TXqvStrObj* locale = XqvStrObjOf(aSender);
  bool ok = false;
  // The locale id travels as decimal text. The flag is needed because 0 is also the result for a
  // missing or unreadable text; without it such a click would switch id 0.
  const uint id = locale ? locale->FValue.toUInt(&ok) : 0;
  if (ok && XqvDictionaries) XqvDictionaries->SwitchDictionaryStatus(id);
}

void TXqvMainGalleries::barBtnSyntaxHighlighterPopup() {
  TXqvBarSubItem* menu = SubItem("barBtnSyntaxHighlighter");
  if (!menu) return;
  FManager->BeginUpdate();
  // The first link is a fixed entry and stays.
  FreeLinks(menu, 1);
  TXqvSyntaxHighlighterClassArray list;
  if (auto svc = Service<IXqvCliServiceSyntaxHighlighter>()) list = svc->GetAvailableHighlighters();
  for (int i = 0; i < list.size(); ++i)
    menu->AddLink(NewButton(list[i].FriendlyName, -1, list[i].Name, &TXqvMainGalleries::SyntaxHighlighterClick), i == 0);
  if (list.isEmpty()) {
    TXqvBarButton* none = NewButton(QStringLiteral("(no highlighters available)"), -1, QString(), nullptr);
    // Replaces the empty text that NewButton stored, so the placeholder carries no payload.
    none->SetTag(QVariant());
    none->SetEnabled(false);
    menu->AddLink(none, true);
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::SyntaxHighlighterClick(QObject* aSender) {
  TXqvStrObj* name = XqvStrObjOf(aSender);
  QObject* editor = DefaultEditor();
  if (name && editor && XqvEditor) XqvEditor->SyntaxHighlightSelection(editor, name->FValue);
}

// ---- topic status -----------------------------------------------------------------------

void TXqvMainGalleries::FillTopicStatusMenu() {
  TXqvBarSubItem* menu = SubItem("barBtnTopicStatus");
  if (!menu) return;
  FManager->BeginUpdate();
  // The first two links are fixed. barBtnTopicStatusPopup starts at the same position, so the two
  // numbers have to change together.
  FreeLinks(menu, 2);
  if (XqvStatusCache) {
    const TXqvStatusInfoArray& list = XqvStatusCache->StatusList();
    for (int i = 0; i < list.size(); ++i) {
      TXqvBarButton* b = NewButton(list[i].Caption, -1, list[i].Id, &TXqvMainGalleries::DoOnTopicStatusClick);
      // The description holds the status id, which barBtnTopicStatusPopup compares with the
      // topic's status.
      b->SetDescription(list[i].Id);
      // The status pictures come from the cache's own list.
      b->SetGlyph(XqvStatusCache->ImgListStatus().Image(i, 16));
      b->SetCheckable(true);
      // All status entries share one group index, as a topic has one status at a time.
      b->SetGroupIndex(kStatusGroupIndex, false);
      menu->AddLink(b);
    }
  }
  FManager->EndUpdate();
}

void TXqvMainGalleries::barBtnTopicStatusPopup() {
  TXqvBarSubItem* menu = SubItem("barBtnTopicStatus");
  if (!menu) return;
  const QString topic = FGeneral.Core().CurrentTopicId();
  QString status;
  if (XqvTopics && !topic.isEmpty() && TXqvProjects::GetProjectIsOpen())
    Guarded("barBtnTopicStatusPopup", [&] { status = XqvTopics->GetTopicStatusId(topic); });
  // Covers a topic without a status, no current topic, no open project and a failed read alike, so
  // the built-in status is checked in each of these cases.
  if (status.isEmpty()) status = QLatin1String(kBuiltInStatusId);
  for (int i = 2; i < menu->LinkCount(); ++i)
    if (TXqvBarItem* b = menu->Link(i).Item.data()) b->SetChecked(b->Description() == status);
}

void TXqvMainGalleries::DoOnTopicStatusClick(QObject* aSender) {
  TXqvStrObj* status = XqvStrObjOf(aSender);
  if (!status || !FEvents || !XqvTopics) return;
  const QString id = status->FValue;
  CancelTocEdit();
  // Sets the status on the selected topics, not just the current one. An exception is caught by
  // the guard that NewButton puts around the click.
  FEvents->OnExecuteForEachSelectedTopics().Invoke(true, [id](const QString& aTopicId) {
    XqvTopics->SetTopicStatusId(aTopicId, id);
    return false;
  });
}

// ---- build tags -------------------------------------------------------------------------

QList<TXqvBarButton*> TXqvMainGalleries::CurrentTopicTagButtons() const {
  // Refilling the menu removes the old buttons, so the list holds guarded pointers and those that
  // have turned null are left out.
  QList<TXqvBarButton*> buttons;
  for (const QPointer<TXqvBarButton>& b : FCurrentTopicTagButtons)
    if (b) buttons << b.data();
  return buttons;
}

void TXqvMainGalleries::UpdateCurrentTopicTagList() {
  // Cleared first: without a topic or a project, or when the query fails, the list stays empty and
  // doesn't show the tags of the previous topic.
  FCurrentTopicTagList.clear();
  const QString topic = FGeneral.Core().CurrentTopicId();
  if (!XqvTopicsTags || topic.isEmpty() || !TXqvProjects::GetProjectIsOpen()) return;
  FCurrentTopicTagList = XqvTopicsTags->GetTagsAssociatedWithTopic(topic);
}

void TXqvMainGalleries::FillTopicTagsMenu() {
  TXqvBarSubItem* menu = SubItem("barBtnTopicIncludedInBuilds");
  if (!menu) return;
  Guarded("FillTopicTagsMenu", [this] { UpdateCurrentTopicTagList(); });
  FManager->BeginUpdate();
  FCurrentTopicTagButtons.clear();
  // The first four links are fixed; what follows, the custom tags heading included, is built anew
  // at each opening.
  FreeLinks(menu, 4);
  // No tag on the topic means it belongs to all builds, so the action for that is checked exactly
  // when the list is empty.
  if (QAction* all = FGeneral.Action(QStringLiteral("actnTopicIncludedInBuildAll")))
    if (all->isCheckable()) all->setChecked(FCurrentTopicTagList.isEmpty());
  const auto add = [&](const QString& aTag) {
    TXqvBarButton* b = NewButton(aTag, -1, aTag, &TXqvMainGalleries::TopicTagButtonClick);
    b->SetCheckable(true);
    b->SetChecked(FCurrentTopicTagList.contains(aTag, Qt::CaseInsensitive));
    b->SetKeepsMenuOpen(true);
    menu->AddLink(b);
    FCurrentTopicTagButtons << b;
  };
  // System tags come first and custom tags after the heading, each sorted on its own; only the
  // custom ones are sorted without regard to case.
  QStringList system = XqvSystemTags();
  system.sort();
  for (const QString& tag : system) add(tag);
  menu->AddLink(FManager->AddSeparator(QString(), QStringLiteral("Custom tags")));
  QStringList custom;
  if (XqvTags && TXqvProjects::GetProjectIsOpen()) Guarded("FillTopicTagsMenu", [&] { custom = XqvTags->GetTagListCustom(); });
  custom.sort(Qt::CaseInsensitive);
  for (const QString& tag : custom) add(tag);
  FManager->EndUpdate();
}

void TXqvMainGalleries::TopicTagButtonClick(QObject* aSender) {
  auto* button = dynamic_cast<TXqvBarButton*>(aSender);
  TXqvStrObj* name = XqvStrObjOf(aSender);
  if (!button || !name || !XqvTopicsTags) return;
  // Unlike the icon and the status, a tag is changed on the current topic alone.
  const QString topic = FGeneral.Core().CurrentTopicId();
  if (topic.isEmpty()) return;
  const QString tag = name->FValue;
  CancelTocEdit();
  // The stored association decides the direction, not the check mark of the button, which may
  // already have been flipped by the click.
  if (XqvTopicsTags->AreTopicAndTagAssociated(topic, tag)) XqvTopicsTags->DissociateTopicFromTag(topic, tag);
  else XqvTopicsTags->AssociateTopicWithTag(topic, tag);
  // The tags are read back and the button is set from them, so it shows what was really stored.
  UpdateCurrentTopicTagList();
  button->SetChecked(FCurrentTopicTagList.contains(tag, Qt::CaseInsensitive));
  // Removing the last tag puts the topic back into all builds: with only tag A set, a click on A
  // empties the list and checks this action.
  if (QAction* all = FGeneral.Action(QStringLiteral("actnTopicIncludedInBuildAll")))
    if (all->isCheckable() && FCurrentTopicTagList.isEmpty()) all->setChecked(true);
}
