// The content editor window: the ribbon, the two modes, loading and saving
// the document, the close question, the zoom, the colours, the font boxes,
// the style gallery, the table grid and the system variables.
#include "Xqv.Cli.Forms.Editor.Content.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "Xqv.Cli.Editor.ContextMenu.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"
#include "u_Xqv_DevExColorPicker.h"

namespace {

// The built-in system variables among the library items.
constexpr int kKindSystemVariable = 4;
// The grid holds 80 cells in rows of 10, so it offers tables of up to 8 rows by 10 columns. A
// cell's tag is its index counted row by row: index / 10 gives the row and index % 10 the column,
// both from zero. The click and hover handlers rely on this numbering, so the two constants must
// keep fitting the cells BuildLayout adds.
constexpr int kTableColumns = 10, kTableCells = 80;
// The table grid's cell picture in the small image list.
constexpr int kTableCellImage = 153;
// Percentages. SetZoomLevel clamps to this range whatever the source of the value (slider, wheel
// or stored setting), and the slider uses the same limits.
constexpr int kZoomMin = 10, kZoomMax = 500, kZoomStep = 10;
// The style gallery's previews.
constexpr int kStylePreviewWidth = 64, kStylePreviewHeight = 30;
// The conversion code of a font box's change (not one of the helper's).
constexpr int kFontConversion = -0x52564646;

// Suggestions in points. The box is editable, so other sizes can be typed too; chosen and typed
// text alike is parsed by barComboFontSizeChange.
const char* const kFontSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                                  "20", "22", "24", "26", "28", "36", "48", "72"};

// A colour button's picture: a letter or mark over a bar of the colour it
// applies (no colour: an outlined bar).
QIcon ColorIcon(const QString& aMark, TColor aColor) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QApplication::palette().color(QPalette::ButtonText));
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, aMark);
  // clNone has to be tested before the colour is split into bytes, since it stands for the absence
  // of a colour. An outline of 13 by 3 with a one pixel pen covers 14 by 4 pixels, the same area
  // as the filled bar below.
  if (aColor == clNone) {
    p.drawRect(1, 12, 13, 3);
  } else {
    // A TColor keeps red in its lowest byte, then green, then blue, the reverse of the usual RGB
    // number. 0x0000FF therefore gives QColor(255, 0, 0), pure red.
    p.fillRect(1, 12, 14, 4, QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF)));
  }
  return QIcon(pixmap);
}

}  // namespace

QString TXqvContentEdit::ItemHint(TCustomRVData& aData, int anItemNo) const {
  // The inherited hint is the starting text; FHints then gets the variable itself, so what it puts
  // there is what the caller receives.
  QString hint = TXqvRichViewEdit::ItemHint(aData, anItemNo);
  FHints.HintFor(aData, anItemNo, hint);
  return hint;
}

// ------------------------------------------------------------ creation

TwinEditorPopup::TwinEditorPopup(QWidget* aParent) : TXqvRibbonForm(aParent) {
  setObjectName(QStringLiteral("winEditorPopup"));
  setWindowTitle(XqvTr("Content Editor"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // The services are optional: TryResolve can leave a pointer null, and the methods test each one
  // before using it. Keep that test when adding a call.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcRichView = c.TryResolve<IXqvCliServiceRichView>();
  FSvcRichViewDevExPopupMenu = c.TryResolve<IXqvCliServiceRichViewDevExpressPopupMenu>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  // The order matters. BuildLayout creates FEdit, which SetupEditor configures, and the popup
  // handlers added afterwards refer to that same editor.
  try {
    BuildLayout();
    SetupEditor();
    SetupPopupMenu();
    if (FSvcEvents) {
      auto events = FSvcEvents;
      const auto id = events->OnPopupNeededForRVEditor().Add([this](QObject* anEditor) {
        TCustomRichView* view = RVControlOf(anEditor);
        // The event is shared, so it may concern an editor in another window. Requests for any
        // control but the one hosted in FEdit are ignored, otherwise this window would open its
        // menu for somebody else's editor.
        if (!view || view != &FEdit->HostedControl() || !FSvcRichViewDevExPopupMenu) return;
        const QPoint at = FEdit->CaretGlobalPos();
        FSvcRichViewDevExPopupMenu->PopupForComponent(at.x(), at.y(), FEdit);
      });
      // The remover holds its own shared pointer to the event service, which keeps the service
      // alive until the handler has been taken off in the destructor.
      FUnsubscribe.push_back([events, id] { events->OnPopupNeededForRVEditor().Remove(id); });
    }
  } catch (...) {
    LogAndRaise(QStringLiteral("TwinEditorPopup.FormCreate"));
  }
  resize(900, 640);
}

TwinEditorPopup::~TwinEditorPopup() {
  // The subscribed handlers captured this window, so they must be gone before its members are
  // destroyed; an event raised later would otherwise call into a dead object.
  for (auto& u : FUnsubscribe) u();
}

QAction* TwinEditorPopup::Command(const QString& aName) const {
  // The window's own commands are searched first, so a shared command of the same name is hidden
  // by them. The result is null when neither place knows the name, and callers have to check for
  // it.
  for (QAction* a : FOwnActions)
    if (a->objectName() == aName) return a;
  return XqvUiShared() ? XqvUiShared()->Action(aName) : nullptr;
}

void TwinEditorPopup::BuildLayout() {
  // Creates a command owned by this window and records it in FOwnActions, which is how Command
  // finds it later by object name. A command made without this helper would not get its icon
  // repainted or its check mark updated.
  const auto own = [this](const char* aName, const QString& aCaption, std::function<void()> aRun) {
    auto* a = new QAction(aCaption, this);
    a->setObjectName(QLatin1String(aName));
    connect(a, &QAction::triggered, this, [run = std::move(aRun)] { run(); });
    FOwnActions.push_back(a);
    return a;
  };
  FBars = new TXqvBarManager(this, QStringLiteral("barManager"));
  QAction* save = own("actnSaveAndClose", XqvTr("Save and Close"), [this] { actnSaveAndCloseExecute(); });
  QAction* cancel = own("actnCancelAndClose", XqvTr("Cancel and Close"), [this] { actnCancelAndCloseExecute(); });
  QAction* textColor = own("actnTextColor", XqvTr("Font color"), [this] { actnTextColorExecute(); });
  QAction* textBack = own("actnTextBackColor", XqvTr("Text Highlight Color"), [this] { actnTextBackColorExecute(); });
  QAction* paraBack =
      own("actnParagraphBackColor", XqvTr("Paragraph Background Color"), [this] { actnParagraphBackColorExecute(); });
  QAction* special =
      own("actnShowSpecialCharacters", XqvTr("&Nonprinting Characters"), [this] { actnShowSpecialCharactersExecute(); });
  special->setCheckable(true);
  special->setIconText(QStringLiteral("\u00B6"));
  QAction* anchors = own("actnInsertAnchor", XqvTr("Insert / Edit anchors"), [this] { actnInsertAnchorExecute(); });
  // Decided once, when the window is built: an anchors form registered later does not enable the
  // command for an existing window.
  anchors->setEnabled(xqv::di::GlobalContainer().IsRegistered<IXqvCliFormAnchors>());
  // Escape presses Cancel and Close.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { actnCancelAndCloseExecute(); });

  FRibbon = new QTabWidget(this);
  FRibbon->setObjectName(QStringLiteral("barRibbon"));
  FRibbon->setDocumentMode(true);
  // A tab's groups in rows (aRow), left to right.
  const auto group = [](QWidget* aTab, const char* aName, const QString& aCaption, int aRow = 0) {
    auto* bar = new QToolBar(aCaption, aTab);
    bar->setObjectName(QLatin1String(aName));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* rows = static_cast<QVBoxLayout*>(aTab->layout());
    // Rows are created on demand until row aRow exists. Each starts with a stretch as its last
    // entry, and a new bar goes in just before that stretch, which keeps the bars packed to the
    // left in the order they were added. The casts hold because the tab lambda gives every tab a
    // QVBoxLayout and just these horizontal lines are put into it.
    while (rows->count() <= aRow) {
      auto* line = new QHBoxLayout;
      line->setSpacing(6);
      line->addStretch(1);
      rows->addLayout(line);
    }
    auto* line = static_cast<QHBoxLayout*>(rows->itemAt(aRow)->layout());
    line->insertWidget(line->count() - 1, bar);
    return bar;
  };
  const auto tab = [this](const char* aName, const QString& aCaption) {
    auto* w = new QWidget(FRibbon);
    w->setObjectName(QLatin1String(aName));
    auto* rows = new QVBoxLayout(w);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(0);
    FRibbon->addTab(w, aCaption);
    return w;
  };
  // The general module's shared commands by name (a name it does not have
  // is left out).
  const auto shared = [this](QToolBar* aBar, std::initializer_list<const char*> aNames) {
    for (const char* n : aNames)
      if (QAction* a = XqvUiShared() ? XqvUiShared()->Action(QLatin1String(n)) : nullptr) aBar->addAction(a);
  };
  const auto dropDown = [this](QToolBar* aBar, const char* aMain, std::initializer_list<const char*> aNames) {
    // Without the main command the whole button is left out, even if some of the menu's commands
    // exist. A missing menu entry is merely skipped.
    QAction* main = XqvUiShared() ? XqvUiShared()->Action(QLatin1String(aMain)) : nullptr;
    if (!main) return;
    auto* button = new QToolButton(aBar);
    button->setDefaultAction(main);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(button);
    for (const char* n : aNames)
      if (QAction* a = XqvUiShared()->Action(QLatin1String(n))) menu->addAction(a);
    button->setMenu(menu);
    aBar->addWidget(button);
  };

  QWidget* home = tab("tabHome", XqvTr("Home"));
  QToolBar* close = group(home, "barGroupClose", XqvTr("Close"));
  close->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  close->addAction(save);
  close->addAction(cancel);

  QWidget* write = tab("tabWrite", XqvTr("Write"));
  QToolBar* clipboard = group(write, "barGroupClipboard", XqvTr("Clipboard"));
  dropDown(clipboard, "actnPaste", {"actnPaste", "actnPasteAsText", "actnPasteMarkdown", "actnPasteSpecial"});
  shared(clipboard, {"actnCut"});
  dropDown(clipboard, "actnCopy", {"actnCopy", "actnCopyMarkdown"});
  shared(clipboard, {"actnSelectAll"});
  QToolBar* font = group(write, "barGroupFont", XqvTr("Font"));
  // The font names with the recently used ones on top.
  FFontName = FBars->Adopt(new TXqvBarFontNameCombo(FBars, QStringLiteral("barComboFontName")));
  // Setting the text from code can arrive here as well as a choice by the user. FUpdatingFontCombo
  // tells them apart in barComboFontNameChange, so code that sets this box has to raise that flag
  // first.
  FFontName->OnTextChanged().Add([this](TXqvBarEdit* anItem) { barComboFontNameChange(anItem->Text()); });
  if (QWidget* view = XqvCreateItemView(FFontName, TXqvItemViewStyle::Small, font)) font->addWidget(view);
  FFontSize = new QComboBox(font);
  FFontSize->setObjectName(QStringLiteral("barComboFontSize"));
  FFontSize->setEditable(true);
  for (const char* s : kFontSizes) FFontSize->addItem(QLatin1String(s));
  FFontSize->setFixedWidth(56);
  font->addWidget(FFontSize);
  // textActivated reports a choice made by the user, not a text set with setCurrentText, so
  // following the caret does not come back through this signal.
  connect(FFontSize, &QComboBox::textActivated, this, [this](const QString& aSize) { barComboFontSizeChange(aSize); });
  shared(font, {"rvActionFontBold", "rvActionFontItalic", "rvActionFontUnderline", "rvActionFontStrikeout",
                "rvActionSubscript", "rvActionSuperscript", "rvActionFontGrowOnePoint", "rvActionFontShrinkOnePoint"});
  // The colour buttons apply the stored colour; their drop-downs choose one.
  const auto colorButton = [this](QToolBar* aBar, QAction* anAction, const char* aMenu) {
    auto* button = new QToolButton(aBar);
    // Drops the four letters "actn" and puts "btn" in their place: actnTextColor gives
    // btnTextColor. A command passed in here needs that prefix for the button name to come out
    // right.
    button->setObjectName(QStringLiteral("btn") + anAction->objectName().mid(4));
    button->setDefaultAction(anAction);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu is returned empty of colours; the picker created further down receives it and
    // offers the colours through it.
    TXqvPopupMenu* menu = FBars->AddPopupMenu(QLatin1String(aMenu));
    button->setMenu(menu->CreateMenu(button));
    aBar->addWidget(button);
    return menu;
  };
  TXqvPopupMenu* popTextColor = colorButton(font, textColor, "popTextColor");
  TXqvPopupMenu* popTextBackColor = colorButton(font, textBack, "popTextBackColor");
  shared(font, {"rvActionFontEx"});
  QToolBar* para = group(write, "barGroupParagraph", XqvTr("Paragraph"), 1);
  shared(para, {"rvActionAlignLeft", "rvActionAlignCenter", "rvActionAlignRight", "rvActionAlignJustify",
                "rvActionParaBorder", "rvActionParaBullets", "rvActionParaNumbering", "rvActionIndentDec",
                "rvActionIndentInc"});
  TXqvPopupMenu* popParagraphBackColor = colorButton(para, paraBack, "popParagraphBackColor");
  dropDown(para, "rvActionLineSpacing100", {"rvActionLineSpacing100", "rvActionLineSpacing150", "rvActionLineSpacing200"});
  dropDown(para, "rvActionClearNone", {"rvActionClearNone", "rvActionClearLeft", "rvActionClearRight", "rvActionClearBoth"});
  para->addAction(special);
  shared(para, {"rvActionParagraph"});
  FStylesGroup = group(write, "barGroupStyles", XqvTr("Styles"), 2);
  // The gallery takes the rest of its row.
  FStylesGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FStylesGallery = FBars->Adopt(new TXqvGalleryItem(FBars, QStringLiteral("barGroupGalleryStyles")));
  FStylesGallery->SetColumnCount(50);
  FStylesGallery->SetInRibbonColumnCount(4);
  FStylesGallery->SetItemTextPosition(TXqvGalleryTextPosition::itpBottom);
  FStylesGallery->SetImageSize(QSize(kStylePreviewWidth, kStylePreviewHeight));
  FStylesGallery->AddGroup(XqvTr("Styles"));
  FStylesGallery->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) {
    // The tag is the style template's id. FollowCaretStyles selects items from code while
    // FSelectingGalleryItem is set; without the test, moving the caret could apply a style to the
    // text.
    if (!FSelectingGalleryItem && anItem) barGroupGalleryStylesClick(anItem->Tag().toInt());
  });
  FStylesGallery->OnPopup().Add([this](TXqvGalleryItem*) { barGroupGalleryStylesPopup(); });
  FStylesGallery->OnCloseUp().Add([this](TXqvGalleryItem*) { barGroupGalleryStylesCloseUp(); });
  if (QWidget* view = XqvCreateItemView(FStylesGallery, TXqvItemViewStyle::Large, FStylesGroup))
    FStylesGroup->addWidget(view);

  QWidget* insert = tab("tabInsert", XqvTr("Insert"));
  QToolBar* items = group(insert, "barGroupItems", XqvTr("Items"));
  shared(items, {"rvActionInsertPictureStandard"});
  // The table grid: a click on a cell inserts a table of that size.
  QAction* insertTable = own("actnInsertTable", XqvTr("Insert table"), [] {});
  FTableGrid = FBars->Adopt(new TXqvGalleryItem(FBars, QStringLiteral("barGalInsertTable")));
  FTableGrid->SetAction(insertTable);
  FTableGrid->SetCollapsed(true);
  FTableGrid->SetLarge(true);
  FTableGrid->SetColumnCount(kTableColumns);
  // Hovering marks a whole rectangle of cells at once, which needs more than one selected cell.
  FTableGrid->SetSelectionMode(TXqvGallerySelectionMode::smMultiple);
  FTableGrid->SetDropDownResizable(false);
  if (XqvUiShared()) FTableGrid->SetImages(XqvUiShared()->ilSmallImages());
  TXqvGalleryGroup* cells = FTableGrid->AddGroup();
  cells->SetCaptionVisible(false);
  for (int i = 0; i < kTableCells; ++i) {
    TXqvGalleryGroupItem* cell = cells->AddItem();
    cell->SetImageIndex(kTableCellImage);
    cell->SetTag(i);
  }
  FTableGrid->OnPopup().Add([this](TXqvGalleryItem*) { barGalInsertTablePopup(); });
  FTableGrid->OnHotTrackedItemChanged().Add(
      [this](TXqvGalleryGroupItem*, TXqvGalleryGroupItem* anItem) { barGalInsertTableHotTrackedItemChanged(anItem); });
  FTableGrid->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) {
    // Cells selected from code while the grid is reset or tracks the pointer must not count as
    // clicks, or hovering could insert tables. The drop-down is closed before the insertion, which
    // moves the caret into the new table.
    if (FSelectingTableItem || !anItem) return;
    FTableGrid->CloseUp();
    barGalInsertTableClick(anItem->Tag().toInt());
  });
  if (QWidget* view = XqvCreateItemView(FTableGrid, TXqvItemViewStyle::Large, items)) items->addWidget(view);
  shared(items, {"rvActionInsertSymbol", "rvActionInsertHLine", "rvActionInsertPageBreak"});
  items->addAction(anchors);
  FSystemVariablesButton = new QToolButton(items);
  FSystemVariablesButton->setObjectName(QStringLiteral("barBtnInsertSytemVariable"));
  FSystemVariablesButton->setText(XqvTr("System variable"));
  FSystemVariablesButton->setPopupMode(QToolButton::InstantPopup);
  FSystemVariablesMenu = new QMenu(FSystemVariablesButton);
  FSystemVariablesButton->setMenu(FSystemVariablesMenu);
  items->addWidget(FSystemVariablesButton);
  QToolBar* links = group(insert, "barGroupLinks", XqvTr("Links"));
  shared(links, {"rvActionInsertHyperlink"});

  // The close buttons also in the tab area.
  auto* corner = new QToolBar(FRibbon);
  corner->setObjectName(QStringLiteral("barCloseButtons"));
  // The same two actions as on the Home tab, not copies, so a change to their state or caption
  // shows in both places.
  corner->addAction(save);
  corner->addAction(cancel);
  FRibbon->setCornerWidget(corner, Qt::TopRightCorner);
  FRibbon->setCurrentWidget(write);

  // The pickers share the general module's colour dialog (its custom
  // colours are the main window's too).
  const auto picker = [this](TXqvPopupMenu* aMenu, void (TwinEditorPopup::*aSetter)(TColor), int aCode) {
    // One builder for the three pickers, which differ in menu, setter and conversion code. The
    // setter runs first because ApplyColor makes this window the source of the current colours,
    // and the conversion should see the new one. ApplyColor also runs when the chosen colour
    // equals the stored one, so the same colour can be applied to another selection.
    auto p = std::make_unique<TXqvDevExColorPicker>(aMenu, nullptr);
    if (XqvUiShared()) p->SetColorDialog(XqvUiShared()->ColorDialog());
    p->SetOnColorChanged([this, aSetter, aCode](TXqvDevExColorPicker* aPicker) {
      (this->*aSetter)(aPicker->Color());
      ApplyColor(aCode);
    });
    return p;
  };
  FTextColorPicker = picker(popTextColor, &TwinEditorPopup::SetCurrentTextColor, TXqvEditorHelper::kConvertTextColor);
  // Matches RepaintColorButtons, which draws the text colour button in black when no colour is
  // stored.
  FTextColorPicker->SetClNoneIsBlack(true);
  FTextBackColorPicker =
      picker(popTextBackColor, &TwinEditorPopup::SetCurrentHighlightColor, TXqvEditorHelper::kConvertTextBackColor);
  FParagraphBackColorPicker =
      picker(popParagraphBackColor, &TwinEditorPopup::SetCurrentParaColor, TXqvEditorHelper::kConvertParaBackColor);
  RepaintColorButtons();
  SetRibbon(FRibbon);

  FEdit = new TXqvContentEdit(this);
  FEdit->setObjectName(QStringLiteral("rvEditor"));
  setCentralWidget(FEdit);

  auto* status = new QStatusBar(this);
  FZoomLabel = new QLabel(status);
  FZoomLabel->setObjectName(QStringLiteral("barLblZoomLevel"));
  FZoom = new QSlider(Qt::Horizontal, status);
  FZoom->setObjectName(QStringLiteral("trackZoomLevel"));
  FZoom->setRange(kZoomMin, kZoomMax);
  FZoom->setFixedWidth(160);
  // Connected after setRange on purpose. A new slider stands at 0, so setting the range moves it
  // to 10 and emits valueChanged; with the connection already made, SetZoomLevel would store 10 %
  // over the user's saved zoom each time the window is built.
  connect(FZoom, &QSlider::valueChanged, this, [this](int aValue) { SetZoomLevel(aValue); });
  status->addPermanentWidget(FZoomLabel);
  status->addPermanentWidget(FZoom);
  setStatusBar(status);
}

void TwinEditorPopup::SetupEditor() {
  // The shared setup comes first, so that the options, undo limit and change handler set below are
  // the ones that remain in force for this window.
  if (XqvEditorHelper) XqvEditorHelper->SetupEditorProperties(FEdit);
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  e.Options |= rvoShowItemHints;
  e.UndoLimit() = 0;  // unlimited
  // Pictures travel inside the stream: what is edited here is no topic
  // whose pictures the library keeps.
  e.RVFOptions() |= rvfoSavePicturesBody;
  FEdit->OnAfterPaste = [this](QObject*) { rvEditorAfterPaste(); };
  FEdit->OnContextPopup = [this](TRVEditWidget& aSender, const QPoint& aGlobalPos) {
    if (FSvcRichViewDevExPopupMenu) FSvcRichViewDevExPopupMenu->PopupForComponent(aGlobalPos.x(), aGlobalPos.y(), &aSender);
  };
  // The handler already present is kept and called first; replacing it outright would drop
  // whatever was hooked up before. During LoadDocument the font boxes and the gallery are not
  // refreshed, as the document's styles are then still being rebuilt.
  const auto previous = e.Editor().OnChange;
  e.Editor().OnChange = [this, previous](TRVEditor& anEditor) {
    if (previous) previous(anEditor);
    if (!FLoading) FollowCaretStyles();
  };
  // Wheel events reach a scrolling widget through its viewport, so the filter sits there as well
  // as on the editor itself. Both lead to eventFilter, which turns Ctrl and wheel into zoom steps.
  FEdit->viewport()->installEventFilter(this);
  FEdit->installEventFilter(this);
}

// ------------------------------------------------------------ the calls

int TwinEditorPopup::EditFile(const QString& aDocumentFile, bool isSnippetMode) {
  try {
    // The mode has to be set before loading, because LoadDocument decides by FSnippetMode whether
    // to bring in the project's style templates.
    SetMode(isSnippetMode);
    // File and stream are alternatives. Clearing the other target makes sure that saving cannot go
    // to a document from an earlier call.
    FDocumentStream = nullptr;
    FDocumentFile = aDocumentFile;
    LoadDocument();
    return Run();
  } catch (...) {
    LogAndRaise(QStringLiteral("TwinEditorPopup.EditFile(%1, %2)").arg(aDocumentFile).arg(isSnippetMode));
  }
}

int TwinEditorPopup::EditStream(QBuffer& aDocumentStream, bool isSnippetMode, int aSelStart, int aSelLength,
                                int aLinearPos) {
  try {
    SetMode(isSnippetMode);
    // SaveDocument looks at the file name first, so a name left from EditFile would send the
    // stream's content to that file.
    FDocumentFile.clear();
    FDocumentStream = &aDocumentStream;
    if (!aDocumentStream.isOpen()) aDocumentStream.open(QIODevice::ReadWrite);
    aDocumentStream.seek(0);
    LoadDocument();
    TCustomRichViewEdit& e = FEdit->RichViewEdit();
    // Applied after LoadDocument, which puts the caret at the start. A selection wins over
    // aLinearPos and needs both of its values to be zero or more: (5, 0, 20) selects zero
    // characters at 5 and ignores 20, while (-1, 0, 20) places the caret at 20. With all of them
    // negative the caret stays at the start.
    if (aSelStart >= 0 && aSelLength >= 0) {
      e.SetLinearSelection(aSelStart, aSelLength);
      e.ScrollToSelection();
    } else if (aLinearPos >= 0) {
      e.SetLinearCaretPos(aLinearPos);
      e.ShowCaret();
    }
    return Run();
  } catch (...) {
    LogAndRaise(QStringLiteral("TwinEditorPopup.EditStream(%1, %2, %3, %4)")
                    .arg(isSnippetMode)
                    .arg(aSelStart)
                    .arg(aSelLength)
                    .arg(aLinearPos));
  }
}

int TwinEditorPopup::Run() {
  // Cleared for every call, since the window can be used again and a Yes from an earlier close
  // question must not colour this result.
  FSavedOnClose = false;
  const int result = ShowModal();
  // The stream belongs to the caller and may not outlive the call, so the pointer is dropped as
  // soon as the window has closed.
  FDocumentStream = nullptr;
  // Choosing Cancel and then answering Yes to the question leaves the modal result at cancel
  // although the document was saved. FSavedOnClose turns that into mrOk, so the caller knows that
  // the content changed.
  return FSavedOnClose ? int(mrOk) : result;
}

void TwinEditorPopup::SetMode(bool isSnippetMode) {
  // Stored first because RebuildStyleGallery, called at the end, reads it. Snippet mode works with
  // style templates and shows their gallery; the other mode shows the system variables instead and
  // switches the shared hyperlink command to its standard behaviour until the window closes.
  FSnippetMode = isSnippetMode;
  if (!isSnippetMode) BuildSystemVariables();
  FSystemVariablesButton->setVisible(!isSnippetMode);
  if (XqvUiShared()) XqvUiShared()->SetHyperlinkUseStandardAction(!isSnippetMode);
  FEdit->RichViewEdit().UseStyleTemplates() = isSnippetMode;
  FStylesGroup->setVisible(isSnippetMode);
  RebuildStyleGallery();
}

void TwinEditorPopup::LoadDocument() {
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  TRVEditor& ed = e.Editor();
  // Set for the whole load. The guard below ends the update first and lowers the flag afterwards,
  // so a change reported by EndUpdate still counts as loading. Being a guard, it also runs when
  // reading throws, and the editor is not left locked.
  FLoading = true;
  ed.BeginUpdate();
  const auto done = qScopeGuard([&] {
    ed.EndUpdate();
    FLoading = false;
  });
  ed.Clear();
  TRVStyle& style = e.Style();
  // The editor is reused between calls, so styles, lists and templates of the previous document
  // are removed before the new one is read. In snippet mode the project's templates are put in
  // place before reading.
  style.ResetToDefaults();
  style.ListStyles.Clear();
  style.StyleTemplates.Clear();
  if (FSnippetMode && XqvProjectStyleTemplates()) style.StyleTemplates = *XqvProjectStyleTemplates();
  // What cannot be read opens as an empty document: the caller's content
  // stays untouched unless the author saves.
  bool loaded = false;
  if (!FDocumentFile.isEmpty()) {
    QFile file(FDocumentFile);
    // A missing file has size 0 and therefore takes the same path as an empty one: nothing is read
    // and loaded stays false.
    if (file.size() > 0 && file.open(QIODevice::ReadOnly)) loaded = ed.LoadRVF(file.readAll());
  } else if (FDocumentStream && FDocumentStream->size() > 0) {
    FDocumentStream->seek(0);
    loaded = ed.LoadRVF(FDocumentStream->readAll());
    FDocumentStream->seek(0);
  }
  // A read that failed midway may have left part of a document behind; it is removed so that the
  // author starts from an empty one.
  if (!loaded) ed.Clear();
  if (FSnippetMode && XqvProjectStyleTemplates()) {
    // Done again after reading, so that the document follows the project's present templates and
    // not whatever set the read left in the style.
    ed.ChangeStyleTemplates(*XqvProjectStyleTemplates());
    const int normal = style.StyleTemplates.FindByName(QStringLiteral("Normal"));
    // Just a document that starts out empty is given the Normal template; one that was read keeps
    // the styles it came with. A project without a template of that name leaves the empty document
    // as it is.
    if (!loaded && normal >= 0) {
      ed.SetCaret(0, e.RVData().GetOffsBeforeItem(0));
      ed.ApplyStyleTemplate(normal, false);
    }
  }
  if (XqvEditorHelper)
    XqvEditorHelper->CleanContent(FEdit);
  else
    ed.NormalizeDocument();
  // Comes after the cleaning and the template changes. Otherwise the first Undo would take back
  // these preparations, or even the load, instead of something the author did.
  ed.ClearUndo();
  FEdit->Format();
  ed.SetCaret(0, e.RVData().GetOffsBeforeItem(0));
  e.HScrollPos = 0;
  e.SetVScrollPos(0);
  // The steps above may have marked the document as changed. Reset here, the flag means a change
  // by the author, which is what FormCloseQuery asks about.
  ed.Modified = false;
  FEdit->AfterEdit();
}

// Returns false when the file could not be written. Modified then stays set, and FormCloseQuery
// keeps the window open.
bool TwinEditorPopup::SaveDocument() {
  TRVEditor& ed = FEdit->Editor();
  if (XqvEditorHelper) XqvEditorHelper->CleanContent(FEdit);
  const QByteArray bytes = ed.SaveRVF(false, FEdit->RichViewEdit().RVFOptions());
  if (!FDocumentFile.isEmpty()) {
    // Written whole or not at all: a failed write keeps the file as it was
    // and the window open, so that nothing typed is lost.
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QString reason;
    if (!XqvSaveWholeStreamToFile(&source, FDocumentFile, &reason)) {
      if (FSvcUserNotification)
        FSvcUserNotification->NotifyUser(Format(XqvTr("Couldn't create file \"%s\": %s"), {FDocumentFile, reason}),
                                         mtError, {mbOK}, -1);
      return false;
    }
  } else if (FDocumentStream) {
    // The old bytes go first: writing 300 bytes over 900 would leave 600 stale ones behind the new
    // document. The position ends at 0, so the caller can read the result straight away.
    FDocumentStream->buffer().clear();
    FDocumentStream->seek(0);
    FDocumentStream->write(bytes);
    FDocumentStream->seek(0);
  }
  ed.Modified = false;
  return true;
}

// ------------------------------------------------------------ closing

void TwinEditorPopup::actnSaveAndCloseExecute() { SetModalResult(mrOk); }

// Sets the result and leaves the rest to the close query, which asks about unsaved changes and may
// keep the window open.
void TwinEditorPopup::actnCancelAndCloseExecute() { SetModalResult(mrCancel); }

bool TwinEditorPopup::FormCloseQuery() {
  bool canClose = true;
  try {
    // Save and Close writes without asking, even when nothing was changed. For other results the
    // question comes up if the document is modified: Yes saves and closes, No closes without
    // saving, and any other answer keeps the window open.
    if (GetModalResult() == mrOk) {
      canClose = SaveDocument();
    } else if (FEdit->Editor().Modified && FSvcUserNotification) {
      const int answer = FSvcUserNotification->NotifyUser(
          XqvTr("The content has been modified. Do you want to save it first ?"), mtConfirmation,
          {mbYes, mbNo, mbCancel}, -1);
      if (answer == mrYes) {
        // One result for two uses: a failed save keeps the window open and also leaves
        // FSavedOnClose false, so Run does not report mrOk for it.
        canClose = FSavedOnClose = SaveDocument();
      } else if (answer != mrNo) {
        canClose = false;
      }
    }
  } catch (...) {
    LogOnly(QStringLiteral("TwinEditorPopup.FormCloseQuery"));
  }
  // The hyperlink switch lives in the shared module and affects the other editors too, so it is
  // put back once the window is really going to close, whatever mode it was in.
  if (canClose && XqvUiShared()) XqvUiShared()->SetHyperlinkUseStandardAction(false);
  return canClose;
}

// ------------------------------------------------------------ showing, zoom, activation

void TwinEditorPopup::FormShow() {
  FEdit->SetDarkMode(XqvUI && XqvUI->IsDarkSkin());
  // Each call starts with no recently used fonts.
  if (auto devEx = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>())
    devEx->BarEditItem_SetMRUFontNames(FFontName, {});
  else
    FFontName->SetMRUFontNames({});
  const int zoom = GetFormSettingValueAsInteger(QStringLiteral("ZoomLevel"), 100);
  {
    // Blocked because the signal would call SetZoomLevel too. The explicit call below is needed
    // anyway, since a slider already at the value emits nothing and the zoom would not be applied.
    const QSignalBlocker block(FZoom);
    FZoom->setValue(std::clamp(zoom, kZoomMin, kZoomMax));
  }
  SetZoomLevel(zoom);
  // Moved to a screen of another resolution (or its resolution changed):
  // the same zoom at the new resolution.
  if (QWindow* handle = windowHandle(); handle && !FScreenConnection) {
    FScreenConnection = connect(handle, &QWindow::screenChanged, this, [this](QScreen* aScreen) { FollowScreen(aScreen); });
    FollowScreen(handle->screen());
  }
  FEdit->setFocus(Qt::OtherFocusReason);
}

void TwinEditorPopup::SetZoomLevel(int aPercent) {
  // Every way of zooming ends here, so this clamp covers them all: a stored 700 becomes 500 and is
  // written back as 500.
  aPercent = std::clamp(aPercent, kZoomMin, kZoomMax);
  FZoomLevel = aPercent;
  // Brings the slider along when the change came from the wheel or the settings. The block keeps
  // its signal from entering this method again.
  if (FZoom->value() != aPercent) {
    const QSignalBlocker block(FZoom);
    FZoom->setValue(aPercent);
  }
  SetFormSettingValue(QStringLiteral("ZoomLevel"), aPercent);
  // The number is padded to three places, so 50 and 100 take the same number of characters in the
  // status bar.
  FZoomLabel->setText(QString::asprintf("%3d %%", aPercent));
  ApplyZoom();
}

int TwinEditorPopup::WindowDpi() const {
  // 96 is the fallback when the window has no screen.
  const QScreen* screen = this->screen();
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// Adding 50 before dividing by 100 rounds to the nearest whole number. At 96 dots per inch, 125 %
// gives (12000 + 50) / 100 = 120, and 33 % gives (3168 + 50) / 100 = 32, where plain division
// would give 31.
void TwinEditorPopup::ApplyZoom() {
  // Integer multiply-divide, rounded: the window's resolution at the zoom.
  FEdit->SetDocumentPixelsPerInch(int((qint64(FZoomLevel) * WindowDpi() + 50) / 100));
}

void TwinEditorPopup::FollowScreen(QScreen* aScreen) {
  // The screen just left must no longer trigger a rescale, so its connection goes first.
  // Disconnecting is harmless on the first call, when there is none yet, and a null screen simply
  // leaves nothing connected.
  QObject::disconnect(FDpiConnection);
  if (aScreen) FDpiConnection = connect(aScreen, &QScreen::logicalDotsPerInchChanged, this, [this] { ApplyZoom(); });
  ApplyZoom();
}

// The result may fall outside the range, as SetZoomLevel clamps it: from 495 a step up asks for
// 505 and ends at 500.
void TwinEditorPopup::ZoomStep(bool isUp) { SetZoomLevel(FZoomLevel + (isUp ? kZoomStep : -kZoomStep)); }

bool TwinEditorPopup::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (anEvent->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(anEvent);
    // With Ctrl held the event is consumed even when its vertical delta is 0, so the document does
    // not scroll while the user zooms. Each event counts as one step, however large its delta is.
    if (wheel->modifiers() & Qt::ControlModifier) {
      if (wheel->angleDelta().y() != 0) ZoomStep(wheel->angleDelta().y() > 0);
      return true;
    }
  }
  return TXqvRibbonForm::eventFilter(aWatched, anEvent);
}

bool TwinEditorPopup::event(QEvent* anEvent) {
  // Handled here and then passed on to the base class, which still needs to see both events.
  if (anEvent->type() == QEvent::WindowActivate)
    FormActivate();
  else if (anEvent->type() == QEvent::WindowDeactivate)
    FormDeactivate();
  return TXqvRibbonForm::event(anEvent);
}

void TwinEditorPopup::AttachToControlPanel(bool doAttach) {
  // The shared ribbon commands act on the control panel's default widget, so this editor has to be
  // registered there while its window is active. On detaching, the entry is cleared just if it is
  // still this editor; another window may have registered its own in the meantime.
  TRVAControlPanel* panel = XqvUiShared() ? XqvUiShared()->ControlPanel() : nullptr;
  if (!panel) return;
  if (doAttach)
    panel->SetDefaultWidget(FEdit);
  else if (panel->DefaultWidget() == FEdit)
    panel->SetDefaultWidget(nullptr);
}

void TwinEditorPopup::FormActivate() {
  FEdit->Hints().Forget();
  AttachToControlPanel(true);
  FEdit->ClearLiveSpellingResults();
  // A failure in the spelling service is logged and swallowed, so that switching windows still
  // works without live spelling.
  try {
    if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
  } catch (...) {
    LogOnly(QStringLiteral("TwinEditorPopup.FormActivate"));
  }
}

void TwinEditorPopup::FormDeactivate() {
  // The counterpart of FormActivate: the editor is detached before the spelling state is renewed.
  AttachToControlPanel(false);
  FEdit->ClearLiveSpellingResults();
  try {
    if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
  } catch (...) {
    LogOnly(QStringLiteral("TwinEditorPopup.FormDeactivate"));
  }
}

// ------------------------------------------------------------ colours

void TwinEditorPopup::RepaintColorButtons() {
  // The text colour shows no colour as black.
  if (QAction* a = Command(QStringLiteral("actnTextColor")))
    a->setIcon(ColorIcon(QStringLiteral("A"), FCurrentTextColor == clNone ? clBlack : FCurrentTextColor));
  // The two background colours are passed on as they are, so clNone shows as an outlined bar. The
  // buttons are found through Command, and a name it does not know is skipped.
  if (QAction* a = Command(QStringLiteral("actnTextBackColor"))) a->setIcon(ColorIcon(QStringLiteral("ab"), FCurrentTextBackColor));
  if (QAction* a = Command(QStringLiteral("actnParagraphBackColor")))
    a->setIcon(ColorIcon(QStringLiteral("\u00B6"), FCurrentParagraphBackColor));
}

// Stores the colour and redraws the button but leaves the document alone; applying it is the job
// of ApplyColor. The other two setters work the same way.
void TwinEditorPopup::SetCurrentTextColor(TColor aValue) {
  if (aValue == FCurrentTextColor) return;
  FCurrentTextColor = aValue;
  RepaintColorButtons();
}

void TwinEditorPopup::SetCurrentHighlightColor(TColor aValue) {
  if (aValue == FCurrentTextBackColor) return;
  FCurrentTextBackColor = aValue;
  RepaintColorButtons();
}

void TwinEditorPopup::SetCurrentParaColor(TColor aValue) {
  if (aValue == FCurrentParagraphBackColor) return;
  FCurrentParagraphBackColor = aValue;
  RepaintColorButtons();
}

void TwinEditorPopup::ApplyColor(int aCode) {
  // The helper's conversions ask the active window for its colours; this
  // window answers while it is the one applying them.
  TXqvCurrentColorSources& sources = XqvCurrentColorSources();
  // The previous source is put back by the guard even if a conversion throws. Without that, later
  // colour commands elsewhere would keep asking this window, possibly after it has been destroyed.
  const auto saved = sources.ActiveForm;
  sources.ActiveForm = [this]() -> IXqvFormHandlesTextAndParagraphColors* { return this; };
  const auto restore = qScopeGuard([&] { sources.ActiveForm = saved; });
  TRVEditor& ed = FEdit->Editor();
  // The paragraph background belongs to the paragraph style and goes through the paragraph
  // conversion; the two text colours are part of the text style.
  if (aCode == TXqvEditorHelper::kConvertParaBackColor)
    ed.ApplyParaStyleConversion(aCode);
  else
    ed.ApplyStyleConversion(aCode);
  FEdit->AfterEdit();
  FEdit->setFocus();
}

void TwinEditorPopup::actnTextColorExecute() { ApplyColor(TXqvEditorHelper::kConvertTextColor); }
void TwinEditorPopup::actnTextBackColorExecute() { ApplyColor(TXqvEditorHelper::kConvertTextBackColor); }
void TwinEditorPopup::actnParagraphBackColorExecute() { ApplyColor(TXqvEditorHelper::kConvertParaBackColor); }

void TwinEditorPopup::actnShowSpecialCharactersExecute() {
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  // The editor's option decides, not the action's check mark, which Qt has already flipped when
  // the command was triggered. Setting the mark from the option afterwards keeps the two in step,
  // also when the method is called directly.
  const bool show = !(e.Options & rvoShowSpecialCharacters);
  if (show)
    e.Options |= rvoShowSpecialCharacters;
  else
    e.Options &= ~TRVOptions(rvoShowSpecialCharacters);
  if (QAction* a = Command(QStringLiteral("actnShowSpecialCharacters"))) a->setChecked(show);
  FEdit->Format();
}

void TwinEditorPopup::actnInsertAnchorExecute() {
  if (auto anchors = xqv::di::GlobalContainer().TryResolve<IXqvCliFormAnchors>())
    anchors->EditAnchors(&FEdit->RichViewEdit());
}

// ------------------------------------------------------------ font boxes

void TwinEditorPopup::ApplyFont(const std::function<void(TFontInfo&)>& aChange) {
  TRVEditor& e = FEdit->Editor();
  // The editor has a single conversion handler, so it is borrowed for one call. The temporary one
  // captures local variables by reference and must be gone before the method returns; the guard
  // sees to that on an exception as well.
  TRVEditor::TRVStyleConversionEvent saved = e.OnStyleConversion;
  e.OnStyleConversion = [&](TRVEditor& ed, int aStyleNo, int aCode, bool, int& aNew) {
    if (aCode != kFontConversion) return;
    TRVStyle& st = ed.Style();
    // Works on a copy, because other text may share the style and must not change with the
    // selection. An unchanged copy leaves aNew untouched; otherwise FindOrAdd reuses an equal
    // style or adds one, so repeated changes do not pile up duplicates.
    TFontInfo copy = st.TextStyles[aStyleNo];
    aChange(copy);
    if (copy.IsEqual(st.TextStyles[aStyleNo])) return;
    copy.Standard = false;
    aNew = st.TextStyles.FindOrAdd(copy);
  };
  const auto restore = qScopeGuard([&] { e.OnStyleConversion = std::move(saved); });
  e.ApplyStyleConversion(kFontConversion);
  FEdit->AfterEdit();
  FEdit->setFocus();
}

void TwinEditorPopup::barComboFontNameChange(const QString& aName) {
  // Ignores texts set by FollowCaretStyles, and a box that is empty or holds just spaces, as while
  // a name is being retyped.
  if (FUpdatingFontCombo || aName.trimmed().isEmpty()) return;
  const QString name = aName.trimmed();
  ApplyFont([&](TFontInfo& f) { f.FontName = name; });
}

void TwinEditorPopup::barComboFontSizeChange(const QString& aSize) {
  if (FUpdatingFontCombo) return;
  bool ok = false;
  // Read with the user's number format, so where the comma is the decimal sign 10,5 is accepted.
  // Sizes are kept in half points: 10.5 becomes 21, while 0.2 rounds to 0 and is refused with a
  // beep, as is text that is no number.
  const double size = QLocale().toDouble(aSize.trimmed(), &ok);
  const int halfPoints = ok ? int(std::nearbyint(size * 2)) : 0;
  if (halfPoints < 1) {
    QApplication::beep();
    return;
  }
  ApplyFont([&](TFontInfo& f) { f.SizeDouble = halfPoints; });
}

void TwinEditorPopup::FollowCaretStyles() {
  TRVEditor& ed = FEdit->Editor();
  const TRVStyle& style = ed.Style();
  const int text = ed.CurTextStyleNo();
  // The caret may briefly have no valid style number; the boxes then keep what they showed last.
  if (text < 0 || text >= style.TextStyles.Count()) return;
  const TFontInfo& f = style.TextStyles[text];
  // Writing the font name can raise the box's change event. Without the flag, moving the caret
  // would apply the font it lands on to the selection.
  FUpdatingFontCombo = true;
  FFontName->SetText(f.FontName);
  // Half points back to points in the user's number format: 21 shows as 10.5, or as 10,5 where a
  // comma is used. This is the form barComboFontSizeChange reads.
  FFontSize->setCurrentText(QLocale().toString(f.SizeDouble / 2.0));
  FUpdatingFontCombo = false;
  // The gallery shows the caret's style template (the text's, else the
  // paragraph's).
  int id = f.StyleTemplateId;
  const int para = ed.CurParaStyleNo();
  // A negative id means that the text has no template of its own. If the paragraph has none
  // either, the id matches no template and no item is selected.
  if (id < 0 && para >= 0 && para < style.ParaStyles.Count()) id = style.ParaStyles[para].StyleTemplateId;
  FSelectingGalleryItem = true;
  for (TXqvGalleryGroupItem* item : FStylesGallery->AllItems()) item->SetSelected(item->Tag().toInt() == id);
  FSelectingGalleryItem = false;
}

// ------------------------------------------------------------ style gallery

QImage TwinEditorPopup::StylePreview(const TFontInfo& aFont) {
  QImage preview(kStylePreviewWidth, kStylePreviewHeight, QImage::Format_ARGB32_Premultiplied);
  preview.fill(Qt::white);
  QFont font(aFont.FontName);
  // Half points at 96 pixels per inch; a negative size is in pixels.
  const int pixels =
      aFont.SizeDouble >= 1 ? qMax(1, qRound(aFont.SizeDouble / 2.0 * 96.0 / 72.0)) : qMax(1, -aFont.SizeDouble);
  // A 12 point font is stored as 24 half points and gives 24 / 2 * 96 / 72 = 16 pixels. The cap is
  // four times the preview's height, 120 pixels, which keeps huge fonts from being rendered for a
  // picture 30 pixels high.
  font.setPixelSize(std::min(pixels, 4 * kStylePreviewHeight));
  font.setBold(aFont.Style & fsBold);
  font.setItalic(aFont.Style & fsItalic);
  font.setUnderline(aFont.Style & fsUnderline);
  font.setStrikeOut(aFont.Style & fsStrikeOut);
  {
    // The painter lives in its own block so that it has finished before the pixels are read and
    // changed below.
    QPainter p(&preview);
    p.setFont(font);
    p.setPen(RVColorToQColor(aFont.Color, QColor(Qt::black)));
    // The rectangle is far wider than the picture, so the sample stays on one line and is simply
    // cut off at the right edge.
    p.drawText(QRect(0, 0, 4096, preview.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz"));
  }
  // White stands for the gallery's own background.
  for (int y = 0; y < preview.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(preview.scanLine(y));
    for (int x = 0; x < preview.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
  }
  return preview;
}

void TwinEditorPopup::RebuildStyleGallery() {
  TXqvGalleryGroup* group = FStylesGallery->Group(0);
  FBars->BeginUpdate();
  // A guard, because the method can return early below and the bars would otherwise stay locked in
  // their update.
  const auto done = qScopeGuard([this] { FBars->EndUpdate(); });
  // Cleared before the mode is checked, so the templates of an earlier snippet do not remain when
  // the window is used in the other mode.
  group->Clear();
  if (!FSnippetMode || !XqvProjectStyleTemplates()) return;
  const TRVStyleTemplateCollection& templates = *XqvProjectStyleTemplates();
  TRVAControlPanel* panel = XqvUiShared() ? XqvUiShared()->ControlPanel() : nullptr;
  for (int i = 0; i < templates.Count(); ++i) {
    const TRVStyleTemplate& t = templates[i];
    if (!t.QuickAccess) continue;
    TXqvGalleryGroupItem* item = group->AddItem(panel ? panel->StyleTemplateDisplayName(t.Name) : t.Name);
    // The id and not the position in the collection: skipped templates shift the positions, and
    // both the click handler and FollowCaretStyles compare ids.
    item->SetTag(t.Id);
    item->SetGlyph(StylePreview(t.TextStyle));
  }
}

QList<int> TwinEditorPopup::GalleryStyleIds() const {
  QList<int> ids;
  for (TXqvGalleryGroupItem* item : FStylesGallery->AllItems()) ids << item->Tag().toInt();
  return ids;
}

int TwinEditorPopup::GallerySelectedStyleId() const {
  const QList<TXqvGalleryGroupItem*> selected = FStylesGallery->SelectedItems();
  // -1 stands for no selection, as when the caret's template is not in the gallery.
  return selected.isEmpty() ? -1 : selected.front()->Tag().toInt();
}

void TwinEditorPopup::barGroupGalleryStylesPopup() {
  // Dropped down, the gallery is as wide as it shows in the ribbon.
  FOldBarGroupGalleryStylesColumnCount = FStylesGallery->ColumnCount();
  // The ribbon count can be small in a narrow window, so at least two columns are kept. With 4
  // columns showing in the ribbon, the count goes from 50 to 4 here and back to 50 on closing.
  FStylesGallery->SetColumnCount(std::max(2, FStylesGallery->InRibbonColumnCount()));
}

void TwinEditorPopup::barGroupGalleryStylesCloseUp() {
  // -1 marks that no count is stored, so a close without a preceding popup changes nothing.
  if (FOldBarGroupGalleryStylesColumnCount > 0) FStylesGallery->SetColumnCount(FOldBarGroupGalleryStylesColumnCount);
  FOldBarGroupGalleryStylesColumnCount = -1;
}

void TwinEditorPopup::barGroupGalleryStylesClick(int aStyleTemplateId) {
  if (XqvEditor) XqvEditor->ApplyStyleToSelection(FEdit, aStyleTemplateId);
  FEdit->AfterEdit();
  // Refreshes the font boxes and the gallery's selection from what the document now holds, rather
  // than from the item that was clicked.
  FollowCaretStyles();
  FEdit->setFocus();
}

// ------------------------------------------------------------ table grid

void TwinEditorPopup::barGalInsertTableClick(int anIndex) {
  if (anIndex < 0 || anIndex >= kTableCells) return;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(&FEdit->HostedControl());
  // Index 23 gives 23 / 10 + 1 = 3 rows and 23 % 10 + 1 = 4 columns, the rectangle highlighted
  // while the pointer was over that cell.
  const int rows = anIndex / kTableColumns + 1, columns = anIndex % kTableColumns + 1;
  auto table = std::make_unique<TRVTableItemInfo>(rows, columns);
  if (XqvUiShared()) {
    TrvActionInsertTable& settings = XqvUiShared()->ActionInsertTable();
    settings.ApplyToTable(*table, -100);
  }
  // Ownership passes to the editor with the move below; this plain pointer stays behind to
  // recognise the table among the items and is compared, not dereferenced.
  TRVTableItemInfo* inserted = table.get();
  TRVEditor& ed = edit->Editor();
  if (!ed.InsertItem(QString(), std::move(table))) return;
  TCustomRVData& data = ed.GetChosenData();
  // The insertion does not tell the item's number, so the table is looked up by its address, and
  // the caret then goes into its first cell.
  for (int i = data.ItemCount() - 1; i >= 0; --i)
    if (data.GetItem(i) == inserted) {
      ed.EditCell(i, 0, 0);
      break;
    }
  FEdit->AfterEdit();
}

void TwinEditorPopup::barGalInsertTablePopup() {
  // Every opening starts without the rectangle of the last one. The flag keeps the item click
  // handler from taking the clearing for a choice.
  FSelectingTableItem = true;
  FTableGrid->ClearSelection();
  FSelectingTableItem = false;
}

void TwinEditorPopup::barGalInsertTableHotTrackedItemChanged(TXqvGalleryGroupItem* anItem) {
  // The pointer leaving the grid keeps what it showed last.
  if (!anItem || anItem->Gallery() != FTableGrid) return;
  const int hot = anItem->Tag().toInt();
  FSelectingTableItem = true;
  for (TXqvGalleryGroupItem* cell : FTableGrid->AllItems()) {
    const int i = cell->Tag().toInt();
    // A cell belongs to the rectangle if neither its row nor its column lies beyond the hovered
    // cell. Hovering 23 (row 2, column 3) selects rows 0 to 2 and columns 0 to 3, 12 cells: 13 is
    // inside, while 14 is not, although its index is smaller than 23.
    const bool inside = i / kTableColumns <= hot / kTableColumns && i % kTableColumns <= hot % kTableColumns;
    if (cell->IsSelected() != inside) cell->SetSelected(inside);
  }
  FSelectingTableItem = false;
}

QList<int> TwinEditorPopup::HighlightedTableCells() const {
  QList<int> cells;
  for (TXqvGalleryGroupItem* cell : FTableGrid->SelectedItems()) cells << cell->Tag().toInt();
  // Sorted, so the result does not depend on the order in which the cells were selected.
  std::sort(cells.begin(), cells.end());
  return cells;
}

// ------------------------------------------------------------ system variables

void TwinEditorPopup::BuildSystemVariables() {
  // Once per program run, at the first call that shows them (a project is
  // open by then).
  if (FSystemVariablesBuilt) return;
  // Removes the placeholder that an earlier call without an open project may have left.
  FSystemVariablesMenu->clear();
  TXqvLibraryItemsInfoArray items;
  if (XqvLibraryItems && TXqvProjects::GetProjectIsOpen()) {
    items = XqvLibraryItems->GetItemList({kKindSystemVariable});
    // Set just when the library could really be asked. Without an open project the menu shows its
    // placeholder and the next call tries again.
    FSystemVariablesBuilt = true;
  }
  // The captions are ordered by the rules of the user's language; items with equal captions keep
  // the order of the library.
  std::stable_sort(items.begin(), items.end(), [](const TXqvLibraryItemsInfo& a, const TXqvLibraryItemsInfo& b) {
    return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
  });
  for (const TXqvLibraryItemsInfo& item : items) {
    QAction* a = FSystemVariablesMenu->addAction(item.Caption);
    a->setData(item.Id);
    // The id is captured by value, because the list is local and gone by the time an entry is
    // chosen.
    connect(a, &QAction::triggered, this, [this, id = item.Id] {
      if (XqvEditor) XqvEditor->InsertLibraryItem(FEdit, id, true);
      FEdit->AfterEdit();
    });
  }
  if (items.isEmpty()) FSystemVariablesMenu->addAction(XqvTr("(no item in the library)"))->setEnabled(false);
}

// ------------------------------------------------------------ context menu

void TwinEditorPopup::SetupPopupMenu() {
  if (!FSvcRichViewDevExPopupMenu || !FSvcEvents) return;
  XqvSetupEditorContextMenu(*FSvcRichViewDevExPopupMenu, *FSvcEvents, font());
  FSvcRichViewDevExPopupMenu->OnPopup().Add([this](QObject* aMenu) { DoOnPopup(aMenu); });
}

void TwinEditorPopup::DoOnPopup(QObject* aMenu) {
  auto* menu = qobject_cast<QMenu*>(aMenu);
  // Anything that is no QMenu is left alone, and without the shared module there are no commands
  // to add.
  if (!menu || !XqvUiShared()) return;
  // Cut starts a group; copy and paste come with what their drop-downs in
  // the ribbon offer.
  static const char* const entries[] = {"actnCut",          "actnCopy",          "actnCopyMarkdown", "actnPaste",
                                        "actnPasteAsText", "actnPasteMarkdown", "actnPasteSpecial"};
  bool first = true;
  for (const char* name : entries) {
    QAction* action = XqvUiShared()->Action(QLatin1String(name));
    // An entry the standard part already shows is not repeated.
    if (!action || menu->actions().contains(action)) continue;
    // One separator goes before the first command actually added, even if that is not Cut. An
    // empty menu, or one that already ends in a separator, gets none.
    if (first && !menu->actions().isEmpty() && !menu->actions().last()->isSeparator()) menu->addSeparator();
    first = false;
    menu->addAction(action);
  }
}

// ------------------------------------------------------------ paste

void TwinEditorPopup::rvEditorAfterPaste() {
  if (!FSvcRichView) return;
  int converted = 0, deleted = 0;
  try {
    // The two counters are filled in by the call and feed the message below. The flag passed is
    // the opposite of snippet mode, so the two modes treat pasted library items differently.
    FSvcRichView->ConvertLibraryItemsToRawItemsOrRemoveThem(&FEdit->RichViewEdit().RVData(), !FSnippetMode, converted,
                                                            deleted);
  } catch (...) {
    LogOnly(QStringLiteral("TwinEditorPopup.rvEditorAfterPaste"));
    return;
  }
  // Runs even when both counts are 0, and before the message, so the editor is up to date while
  // the user reads it.
  FEdit->AfterEdit();
  if ((converted > 0 || deleted > 0) && FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("Some library items are not supported here. %1 items were converted to "
                                           "raw images and %2 items were deleted.")
                                         .arg(converted)
                                         .arg(deleted),
                                     mtWarning, {mbOK}, -1);
}

// ------------------------------------------------------------ failures

void TwinEditorPopup::LogAndRaise(const QString& aTrace) {
  // The bare throw below passes on the exception being handled, with its type intact. This may
  // therefore be called from inside a catch block alone; elsewhere it would end the program.
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
  throw;
}

void TwinEditorPopup::LogOnly(const QString& aTrace) {
  // For places where the window should carry on: the exception is logged and goes no further. Like
  // LogAndRaise it is meant to be called from a catch block.
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

// ------------------------------------------------------------ registration

void RegisterFormEditorContent(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormContentEditor, TwinEditorPopup>(aContainer);
}
