/*
 * Lets the user edit one picture as a stack of layers over a background and writes the merged
 * result back to a file and, if given, a buffer. EditFile reads the picture, runs the window
 * modally and writes after a save; FormShow hands the picture to the view imgMain, which owns the
 * layers and the undo stack. Commands change layers through imgMain->Change, and the view's
 * callbacks then refresh the layer list, the property editors and the actions. FRefreshing keeps
 * those refreshes from being taken for user edits, and the layer list is rebuilt later through a
 * timer. The actions must be built before the ribbon and the panels that use them.
 */
#include "Xqv.Cli.Forms.Editor.Image.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Xqv.Cli.Image.Shapes.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Components.ImageEn.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

// The editor's own clipboard format: the copied layers as a layer file.
const QString kLayersMime = QStringLiteral("application/x-xqv-layers");
// Kept without the dot: FillStampList puts "*." in front to list the files, and
// actnStampAddExecute adds the dot when it makes a new name.
const QString kStampExtension = QStringLiteral("xqv-stamp");
const QColor kStampFill(0x83, 0xBE, 0xEC);

// Data roles of the entries in lstStamps. srKind is set on every entry and has to be looked at
// first: srFile exists on user and system stamps, srShape on the built-in shapes. They start one
// above Qt::UserRole, the role the layer list uses for its layer index.
enum TStampRole { srKind = Qt::UserRole + 1, srFile, srShape };
// Passed as a plain int from the align actions to Align. The two centre values name the line the
// centres end up on: alHorzCenters puts them on one horizontal line and so moves layers up or
// down, alVertCenters moves them left or right.
enum TAlign { alTops, alHorzCenters, alBottoms, alLeft, alVertCenters, alRight };

// Gives aDraw a white square of kStampSize with a box inset by 2 pixels on each side, hence the
// size minus 4. The fill comes first because a new QImage has undefined pixels. Used for stamp
// files and shapes alike, so that their icons have the same size and margin.
QImage Thumbnail(const std::function<void(QPainter&, const QRectF&)>& aDraw) {
  QImage image(TwinEditorImage::kStampSize, TwinEditorImage::kStampSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  aDraw(p, QRectF(2, 2, TwinEditorImage::kStampSize - 4, TwinEditorImage::kStampSize - 4));
  return image;
}

// Merges the stamp's layers at the size stored in the file, then fits the result into the
// thumbnail box with its proportions kept and centres it. In a box 60 wide and high, a stamp of
// 200 by 100 is drawn 60 by 30, starting 15 below the top of the box.
QImage StampThumbnail(const QString& aFile) {
  TXqvLayerFile stamp;
  try {
    stamp = XqvLoadLayerFile(aFile);
  } catch (const std::exception&) {
    return Thumbnail([](QPainter&, const QRectF&) {});  // a damaged stamp shows empty; it can still be deleted
  }
  const QImage merged = XqvMergeLayers(stamp.Layers, stamp.Size);
  return Thumbnail([&](QPainter& p, const QRectF& aBox) {
    const QSizeF s = QSizeF(merged.size()).scaled(aBox.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(aBox.center() - QPointF(s.width() / 2, s.height() / 2), s), merged);
  });
}

// The writer's format for a file name's extension ("jpg" is "jpeg").
QByteArray FormatOf(const QString& aFileName) {
  // The suffix is what follows the last dot, in lower case: "Photo.JPG" gives "jpeg" and "a.b.tif"
  // gives "tiff". A name without an extension gives an empty array, which is not among the
  // writer's formats, so the save commands refuse it. WriteResult compares with "jpeg" and "bmp",
  // so the spellings have to be unified here.
  QByteArray ext = QFileInfo(aFileName).suffix().toLower().toLatin1();
  if (ext == "jpg" || ext == "jpe" || ext == "jfif") ext = "jpeg";
  if (ext == "tif") ext = "tiff";
  return ext;
}

// The layer list: rows are reordered by dragging them inside the list, and
// layers whose rows are dragged out of it and dropped where nothing takes
// them are deleted.
class TLayerList : public QListWidget {
 public:
  // Receives layer indexes as stored under Qt::UserRole, not row numbers. The two run in opposite
  // directions, because row 0 shows the top layer while index 0 is the bottom one.
  std::function<void(const QList<int>&)> OnDraggedOut;

 protected:
  // The base call runs the whole drag and returns when it has ended, so the cursor position read
  // after it tells where the drag finished. The indexes are collected before that call, because a
  // drop inside the list moves rows. Ending inside the list's own rectangle is an ordinary reorder
  // and reports nothing here.
  void startDrag(Qt::DropActions anActions) override {
    QList<int> dragged;
    for (QListWidgetItem* i : selectedItems()) dragged << i->data(Qt::UserRole).toInt();
    QListWidget::startDrag(anActions);
    if (dragged.isEmpty() || !OnDraggedOut) return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!rect().contains(at)) OnDraggedOut(dragged);
  }
};

// Draws one layer on its own, on a transparent picture of the layer's size. The size is raised to
// at least 1 by 1 because a QImage without width or height is null and cannot be painted on: a
// level line of 120 by 0 becomes a picture of 120 by 1.
QImage LayerAsImage(const TXqvImageLayerData& aLayer) {
  QImage image(aLayer.Size.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  XqvPaintLayer(&p, aLayer);
  return image;
}

}  // namespace

// The order of the steps matters. The ribbon and the panels take the action pointers BuildActions
// creates, and UpdateActions reads the docks and lstStamps, so the callbacks that lead to it are
// set after BuildPanels. The services come from TryResolve and can be null, which is why they are
// tested before use.
TwinEditorImage::TwinEditorImage(QWidget* aParent) : TXqvRibbonForm(aParent) {
  setObjectName(QStringLiteral("winEditorImage"));
  setWindowTitle(XqvTr("Image editor"));
  resize(1100, 760);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcImageEn = c.TryResolve<IXqvCliServiceImageEn>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  imgMain = new TXqvLayeredImageView(this);
  imgMain->setObjectName(QStringLiteral("imgMain"));
  imgMain->NewTextLayerText = XqvTr("Double-click to edit text");
  setCentralWidget(imgMain);
  BuildActions();
  BuildRibbon();
  BuildPanels();
  imgMain->OnNeedImage = [this] { return AskForPicture(); };
  imgMain->OnLayerCreated = [this](TXqvImageLayerItem*) {
    // Drawing tools work for one layer at a time: once a layer has been created the view returns
    // to the select mode, and UpdateActions moves the check mark from the tool to Select.
    imgMain->SetMouseMode(TXqvLayeredImageView::mmSelect);
    UpdateActions();
  };
  imgMain->OnSelectionChanged = [this] { LayerSelectionChanged(); };
  imgMain->OnChanged = [this] {
    RefreshLayerList();
    RefreshProperties();
    UpdateActions();
  };
  // A double click makes the layer current and brings the properties panel forward. For a text
  // layer the focus goes to edText, since the text is edited there and not in the picture; this is
  // what the initial text of a new text layer refers to.
  imgMain->OnLayerDoubleClick = [this](TXqvImageLayerItem* aLayer) {
    imgMain->SetCurrentLayer(aLayer);
    dockProperties->show();
    dockProperties->raise();
    if (aLayer->Data().Kind == ilkText) edText->setFocus();
  };
  imgMain->OnDropped = [this](QPointF aPoint) { DropStamp(aPoint); };
  // Needs lstStamps, so it comes after BuildPanels. A drop from that list reaches DropStamp with
  // the drop point alone; which stamp is meant is read from the list's current entry.
  imgMain->SetDropSource(lstStamps);
  // Another program can change the clipboard at any time, and whether Paste is enabled depends on
  // its contents.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
  // Every ribbon context starts hidden.
  ctxPolylines->SetVisible(false);
}

TwinEditorImage::~TwinEditorImage() {
  // The children go after this window's own part: nothing they signal while
  // they go may reach it.
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
  // These callbacks capture this window. The view is a child and outlives this destructor's body,
  // so they are emptied first and the view has nothing left to call while it is being destroyed.
  imgMain->OnNeedImage = nullptr;
  imgMain->OnLayerCreated = nullptr;
  imgMain->OnSelectionChanged = nullptr;
  imgMain->OnChanged = nullptr;
  imgMain->OnLayerDoubleClick = nullptr;
  imgMain->OnDropped = nullptr;
  // The child widgets are deleted by the base class, after the members of this class are gone. The
  // slots connected in the Build methods use those members, so a signal sent during that deletion
  // would reach destroyed data.
  for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

// The object name has to start with the four letters "actn": BuildRibbon cuts them off to name the
// buttons, so "actnPaste" becomes "btnPaste". Adding the action to the window itself makes its
// shortcut work even while the ribbon tab with its button is not showing.
QAction* TwinEditorImage::NewAction(const char* aName, const QString& aCaption, const QKeySequence& aShortcut) {
  auto* a = new QAction(aCaption, this);
  a->setObjectName(QLatin1String(aName));
  if (!aShortcut.isEmpty()) {
    a->setShortcut(aShortcut);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  addAction(a);
  return a;
}

void TwinEditorImage::BuildActions() {
  using M = TXqvLayeredImageView;
  actnSaveAndExit = NewAction("actnSaveAndExit", XqvTr("Save and exit"), QKeySequence(Qt::CTRL | Qt::Key_S));
  actnDiscard = NewAction("actnDiscard", XqvTr("Discard and close"));
  actnUndo = NewAction("actnUndo", XqvTr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
  actnRedo = NewAction("actnRedo", XqvTr("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
  actnPaste = NewAction("actnPaste", XqvTr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
  actnCopy = NewAction("actnCopy", XqvTr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
  actnCut = NewAction("actnCut", XqvTr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
  actnSelect = NewAction("actnSelect", XqvTr("Select"));
  actnEditPoints = NewAction("actnEditPoints", XqvTr("Edit points"));
  actnSelectAll = NewAction("actnSelectAll", XqvTr("Select All"));
  actnDeselectAll = NewAction("actnDeselectAll", XqvTr("Deselect All"));
  actnDrawText = NewAction("actnDrawText", XqvTr("Draw text"));
  actnDrawImage = NewAction("actnDrawImage", XqvTr("Draw image"));
  actnDrawShape = NewAction("actnDrawShape", XqvTr("Draw shape"));
  actnDrawLine = NewAction("actnDrawLine", XqvTr("Draw line"));
  actnDrawPolyline = NewAction("actnDrawPolyline", XqvTr("Draw polyline"));
  actnConvertToPolyline = NewAction("actnConvertToPolyline", XqvTr("Convert to Polyline"));
  actnConvertToImage = NewAction("actnConvertToImage", XqvTr("Convert to Image Layer"));
  actnAlignTops = NewAction("actnAlignTops", XqvTr("Align Tops"));
  actnAlignHorzCenters = NewAction("actnAlignHorzCenters", XqvTr("Align Horizontal Centers"));
  actnAlignBottoms = NewAction("actnAlignBottoms", XqvTr("Align Bottoms"));
  actnAlignLeft = NewAction("actnAlignLeft", XqvTr("Align on Left"));
  actnAlignVertCenters = NewAction("actnAlignVertCenters", XqvTr("Align Vertical Centers"));
  actnAlignRight = NewAction("actnAlignRight", XqvTr("Align on Right"));
  actnGroup = NewAction("actnGroup", XqvTr("Group Layers"));
  actnUngroup = NewAction("actnUngroup", XqvTr("Ungroup Layers"));
  actnMerge = NewAction("actnMerge", XqvTr("Merge Layers"));
  actnMergeAll = NewAction("actnMergeAll", XqvTr("Merge All Layers"));
  actnDelete = NewAction("actnDelete", XqvTr("Delete Layers"), QKeySequence(Qt::Key_Delete));
  actnShowRulers = NewAction("actnShowRulers", XqvTr("Show Rulers"));
  actnShowGuidelines = NewAction("actnShowGuidelines", XqvTr("Show Guidelines"));
  actnZoomOut = NewAction("actnZoomOut", XqvTr("Zoom Out"));
  actnZoomIn = NewAction("actnZoomIn", XqvTr("Zoom In"));
  actnZoomFull = NewAction("actnZoomFull", XqvTr("Zoom to Full Size"));
  actnFit = NewAction("actnFit", XqvTr("Fit Image"));
  actnFitWidth = NewAction("actnFitWidth", XqvTr("Fit Image to Width"));
  actnFitHeight = NewAction("actnFitHeight", XqvTr("Fit Image to Height"));
  actnPanelLayers = NewAction("actnPanelLayers", XqvTr("Layers panel"));
  actnPanelProperties = NewAction("actnPanelProperties", XqvTr("Properties panel"));
  actnPanelStamps = NewAction("actnPanelStamps", XqvTr("Stamps panel"));
  actnPolylineClosed = NewAction("actnPolylineClosed", XqvTr("Polyline closed"));
  actnSmoothEdges = NewAction("actnSmoothEdges", XqvTr("Smooth edges"));
  actnStampAdd = NewAction("actnStampAdd", XqvTr("Add stamp"));
  actnStampDelete = NewAction("actnStampDelete", XqvTr("Delete stamp"));
  // These actions show a state. They are in no exclusive action group: UpdateActions sets the
  // marks of the tools and modes from what the view reports, so the view stays the single source
  // of the state.
  for (QAction* a : {actnSelect, actnEditPoints, actnDrawText, actnDrawImage, actnDrawShape, actnDrawLine, actnDrawPolyline,
                     actnShowRulers, actnShowGuidelines, actnPanelLayers, actnPanelProperties, actnPanelStamps,
                     actnPolylineClosed, actnSmoothEdges})
    a->setCheckable(true);

  connect(actnSaveAndExit, &QAction::triggered, this, [this] { actnSaveAndExitExecute(); });
  connect(actnDiscard, &QAction::triggered, this, [this] { actnDiscardExecute(); });
  connect(actnUndo, &QAction::triggered, this, [this] { imgMain->UndoStack()->undo(); });
  connect(actnRedo, &QAction::triggered, this, [this] { imgMain->UndoStack()->redo(); });
  connect(actnPaste, &QAction::triggered, this, [this] { actnPasteExecute(); });
  connect(actnCopy, &QAction::triggered, this, [this] { CopySelected(); });
  // The copy has to come first, because DeleteSelected removes the layers it is taken from. With
  // no layer but the background selected, the copy holds the whole picture and nothing is deleted.
  connect(actnCut, &QAction::triggered, this, [this] {
    CopySelected();
    DeleteSelected();
  });
  // Clicking a checkable action flips its mark before this slot runs. Clicking the tool that is
  // already active would thus leave it unmarked, although the view is still in that mode;
  // UpdateActions puts the mark back.
  const auto mode = [this](QAction* anAction, TXqvLayeredImageView::TMouseMode aMode) {
    connect(anAction, &QAction::triggered, this, [this, aMode] {
      imgMain->SetMouseMode(aMode);
      UpdateActions();
    });
  };
  mode(actnSelect, M::mmSelect);
  mode(actnDrawText, M::mmDrawText);
  mode(actnDrawImage, M::mmDrawImage);
  mode(actnDrawShape, M::mmDrawShape);
  mode(actnDrawLine, M::mmDrawLine);
  mode(actnDrawPolyline, M::mmDrawPolyline);
  // Point editing is a switch of its own beside the mouse mode, so the new state is taken from the
  // view and not from the action's check mark. UpdateActions shows Select as checked only while
  // point editing is off.
  connect(actnEditPoints, &QAction::triggered, this, [this] {
    imgMain->SetPointEditing(!imgMain->PointEditing());
    UpdateActions();
  });
  connect(actnSelectAll, &QAction::triggered, this, [this] { imgMain->SelectAll(); });
  connect(actnDeselectAll, &QAction::triggered, this, [this] { imgMain->DeselectAll(); });
  connect(actnConvertToPolyline, &QAction::triggered, this, [this] { ConvertCurrent(true); });
  connect(actnConvertToImage, &QAction::triggered, this, [this] { ConvertCurrent(false); });
  const auto align = [this](QAction* anAction, int aHow) {
    connect(anAction, &QAction::triggered, this, [this, aHow] { Align(aHow); });
  };
  align(actnAlignTops, alTops);
  align(actnAlignHorzCenters, alHorzCenters);
  align(actnAlignBottoms, alBottoms);
  align(actnAlignLeft, alLeft);
  align(actnAlignVertCenters, alVertCenters);
  align(actnAlignRight, alRight);
  connect(actnGroup, &QAction::triggered, this, [this] { GroupSelected(true); });
  connect(actnUngroup, &QAction::triggered, this, [this] { GroupSelected(false); });
  connect(actnMerge, &QAction::triggered, this, [this] { MergeSelected(); });
  connect(actnMergeAll, &QAction::triggered, this, [this] { MergeAll(); });
  connect(actnDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(actnShowRulers, &QAction::toggled, this, [this](bool on) { imgMain->SetShowRulers(on); });
  connect(actnShowGuidelines, &QAction::toggled, this, [this](bool on) { imgMain->SetShowGuidelines(on); });
  connect(actnZoomOut, &QAction::triggered, this, [this] { imgMain->ZoomOut(); });
  connect(actnZoomIn, &QAction::triggered, this, [this] { imgMain->ZoomIn(); });
  connect(actnZoomFull, &QAction::triggered, this, [this] { imgMain->SetZoom(1); });
  connect(actnFit, &QAction::triggered, this, [this] { imgMain->FitImage(); });
  connect(actnFitWidth, &QAction::triggered, this, [this] { imgMain->FitImageToWidth(); });
  connect(actnFitHeight, &QAction::triggered, this, [this] { imgMain->FitImageToHeight(); });
  // Connected to triggered and not to toggled: UpdateActions calls setChecked whenever another
  // layer becomes current, which emits toggled but not triggered, and must not write the flag into
  // that layer. Inside the change the layer's data is copied, one flag is set and the copy is
  // given back through SetData.
  const auto polylineFlag = [this](QAction* anAction, bool isClosed) {
    connect(anAction, &QAction::triggered, this, [this, isClosed](bool on) {
      TXqvImageLayerItem* c = imgMain->CurrentLayer();
      if (!c || c->Data().Kind != ilkPolyline) return;
      imgMain->Change(isClosed ? actnPolylineClosed->text() : actnSmoothEdges->text(), [&] {
        TXqvImageLayerData d = c->Data();
        (isClosed ? d.Closed : d.Smooth) = on;
        c->SetData(d);
      });
    });
  };
  polylineFlag(actnPolylineClosed, true);
  polylineFlag(actnSmoothEdges, false);
  connect(actnStampAdd, &QAction::triggered, this, [this] { actnStampAddExecute(); });
  connect(actnStampDelete, &QAction::triggered, this, [this] { actnStampDeleteExecute(); });
}

void TwinEditorImage::BuildRibbon() {
  FManager = new TXqvBarManager(this, QStringLiteral("barManager"));
  barRibbon = new TXqvRibbon(FManager, this);
  barRibbon->setObjectName(QStringLiteral("barRibbon"));
  barRibbon->SetApplicationButtonText(XqvTr("File"));
  barRibbon->SetSearchBoxVisible(false);
  barRibbon->SetHelpButtonVisible(false);
  SetRibbon(barRibbon);
  ctxPolylines = barRibbon->AddContext(QStringLiteral("ctxPolylines"), XqvTr("Polylines"), QColor(0, 128, 192));
  FManager->BeginUpdate();
  // Makes one ribbon group with a button for each action, in the order of the list. mid(4) drops
  // "actn" from the action's object name, so "actnZoomIn" gets the button "btnZoomIn".
  const auto group = [this](TXqvRibbonTab* aTab, const char* aName, const QString& aCaption,
                            std::initializer_list<QAction*> anActions) {
    TXqvBar* bar = FManager->AddBar(QLatin1String(aName), aCaption);
    for (QAction* a : anActions) bar->AddLink(FManager->AddButton(QStringLiteral("btn") + a->objectName().mid(4), a));
    aTab->AddGroup(bar);
  };
  FTabHome = barRibbon->AddTab(QStringLiteral("tabHome"), XqvTr("Home"), QStringLiteral("H"));
  group(FTabHome, "grpClipboard", XqvTr("Clipboard"), {actnPaste, actnCopy, actnCut});
  group(FTabHome, "grpSelection", XqvTr("Selection"), {actnSelect, actnEditPoints, actnSelectAll, actnDeselectAll});
  group(FTabHome, "grpBasicShapes", XqvTr("Basic shapes"),
        {actnDrawText, actnDrawImage, actnDrawShape, actnDrawLine, actnDrawPolyline});
  group(FTabHome, "grpConversion", XqvTr("Conversion"), {actnConvertToPolyline, actnConvertToImage});
  TXqvRibbonTab* layers = barRibbon->AddTab(QStringLiteral("tabLayers"), XqvTr("Layers"), QStringLiteral("L"));
  group(layers, "grpAlignment", XqvTr("Alignment"),
        {actnAlignTops, actnAlignHorzCenters, actnAlignBottoms, actnAlignLeft, actnAlignVertCenters, actnAlignRight});
  group(layers, "grpManagement", XqvTr("Management"), {actnGroup, actnUngroup, actnMerge, actnMergeAll, actnDelete});
  TXqvRibbonTab* view = barRibbon->AddTab(QStringLiteral("tabView"), XqvTr("View"), QStringLiteral("V"));
  group(view, "grpShow", XqvTr("Show"), {actnShowRulers, actnShowGuidelines});
  group(view, "grpZoom", XqvTr("Zoom"), {actnZoomOut, actnZoomIn, actnZoomFull, actnFit, actnFitWidth, actnFitHeight});
  group(view, "grpPanels", XqvTr("Panels"), {actnPanelLayers, actnPanelProperties, actnPanelStamps});
  TXqvRibbonTab* manage = barRibbon->AddTab(QStringLiteral("tabManage"), XqvTr("Manage"), QStringLiteral("M"));
  // Ties the Manage tab to the polyline context, so it shows with that context alone.
  // LayerSelectionChanged turns the context on and off as the selection changes.
  manage->SetContext(ctxPolylines);
  group(manage, "grpProperties", XqvTr("Properties"), {actnPolylineClosed, actnSmoothEdges});

  TXqvBar* qat = FManager->AddBar(QStringLiteral("barQuickAccess"), XqvTr("Quick Access"));
  // The quick-access toolbar is narrow: its two commands show as arrows.
  const auto arrow = [](bool isRedo) {
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    // Redo is the undo arrow mirrored: x becomes 16 - x within the 16 pixel glyph, so the tip at
    // 1.5 lands at 14.5. The transform is set before anything is drawn, because it applies to
    // later drawing only.
    if (isRedo) p.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    QPainterPath curve(QPointF(4, 7));
    curve.cubicTo(QPointF(7, 3), QPointF(13, 3), QPointF(13, 9));
    curve.cubicTo(QPointF(13, 12), QPointF(10, 13), QPointF(8, 13));
    p.drawPath(curve);
    p.setBrush(QColor(40, 40, 40));
    p.drawPolygon(QPolygonF({QPointF(1.5, 4), QPointF(6.5, 4.5), QPointF(3.5, 9)}));
    return glyph;
  };
  for (QAction* a : {actnUndo, actnRedo}) {
    // The prefix "btnQat" sets the names of these buttons apart from those the ribbon groups use,
    // and psGlyph makes them show the arrow in place of the caption.
    TXqvBarButton* b = FManager->AddButton(QStringLiteral("btnQat") + a->objectName().mid(4), a);
    b->SetGlyph(arrow(a == actnRedo));
    b->SetPaintStyle(TXqvPaintStyle::psGlyph);
    qat->AddLink(b);
  }
  barRibbon->SetQuickAccessToolbar(qat);

  auto* backstage = new TXqvBackstageView(FManager, QStringLiteral("barBackstageView"), this);
  backstage->AddItem(FManager->AddButton(QStringLiteral("btnSaveAndExit"), actnSaveAndExit));
  backstage->AddItem(FManager->AddButton(QStringLiteral("btnDiscard"), actnDiscard));
  barRibbon->SetBackstageView(backstage);
  FManager->EndUpdate();
  barRibbon->SetActiveTab(FTabHome);
}

void TwinEditorImage::BuildPanels() {
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  // Links a panel and its action in both directions. A user's click arrives as triggered and shows
  // or hides the dock; a change of the dock arrives as visibilityChanged and sets the check mark,
  // and setChecked does not emit triggered, so the two cannot chase each other. The signal also
  // comes when a tabbed panel goes behind its neighbour, so the mark follows isVisible() and not
  // the signal's argument.
  const auto dock = [this](const char* aName, const QString& aCaption, QWidget* aContent, QAction* aToggle) {
    auto* d = new QDockWidget(aCaption, this);
    d->setObjectName(QLatin1String(aName));
    d->setWidget(aContent);
    d->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, d);
    connect(aToggle, &QAction::triggered, d, [d](bool on) { d->setVisible(on); });
    connect(d, &QDockWidget::visibilityChanged, aToggle, [d, aToggle] { aToggle->setChecked(d->isVisible()); });
    return d;
  };
  auto* layerList = new TLayerList;
  layerList->OnDraggedOut = [this](const QList<int>& aLayers) {
    // The indexes are turned into layer pointers before anything is removed, since removing one
    // layer shifts the indexes of those above it. The background is left out, and a drag of
    // nothing else ends without an undo step.
    QList<TXqvImageLayerItem*> gone;
    for (int i : aLayers)
      if (TXqvImageLayerItem* l = imgMain->Layer(i); l && !l->IsBackground()) gone << l;
    if (gone.isEmpty()) return;
    imgMain->Change(actnDelete->text(), [&] {
      for (TXqvImageLayerItem* l : gone) imgMain->RemoveLayer(l);
      imgMain->DeselectAll();
    });
  };
  lstLayers = layerList;
  lstLayers->setObjectName(QStringLiteral("lstLayers"));
  lstLayers->setIconSize(QSize(40, 40));
  lstLayers->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Layers are reordered by dragging them in the list; names are edited in
  // place.
  lstLayers->setDragDropMode(QAbstractItemView::InternalMove);
  lstLayers->setDefaultDropAction(Qt::MoveAction);
  lstLayers->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(lstLayers, &QListWidget::itemSelectionChanged, this, [this] { LayerListSelectionChanged(); });
  // The new order is read at once (the list is rebuilt from the layers
  // later) and applied once the list's own move has ended.
  connect(lstLayers->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    // Each row still carries the layer index it got at the last rebuild, so reading them from top
    // to bottom gives the new order. With a background 0 and layers 1 and 2 the list reads 2, 1,
    // 0; after layer 1 is dragged to the top it reads 1, 2, 0.
    QList<int> order;
    for (int row = 0; row < lstLayers->count(); ++row) order << lstLayers->item(row)->data(Qt::UserRole).toInt();
    QTimer::singleShot(0, this, [this, order] { LayerListReordered(order); });
  });
  connect(lstLayers, &QListWidget::itemChanged, this, [this](QListWidgetItem* anItem) {
    // itemChanged comes for a change of any item data, not just for a finished rename. Changes
    // made by a rebuild are skipped through FRefreshing, and a text equal to the layer's name ends
    // here too, so that no empty undo step is made.
    if (FRefreshing) return;
    TXqvImageLayerItem* l = imgMain->Layer(anItem->data(Qt::UserRole).toInt());
    if (!l || l->Data().Name == anItem->text()) return;
    imgMain->Change(XqvTr("Rename"), [&] {
      TXqvImageLayerData d = l->Data();
      d.Name = anItem->text();
      l->SetData(d);
    });
  });
  dockLayers = dock("dockLayers", XqvTr("Layers"), lstLayers, actnPanelLayers);

  // Creates IELayerProps1, which the next line puts into its dock.
  BuildProperties();
  dockProperties = dock("dockProperties", XqvTr("Properties"), IELayerProps1, actnPanelProperties);

  auto* stamps = new QWidget;
  auto* sl = new QVBoxLayout(stamps);
  sl->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(stamps);
  bar->setObjectName(QStringLiteral("barStamps"));
  bar->addAction(actnStampAdd);
  bar->addAction(actnStampDelete);
  sl->addWidget(bar);
  lstStamps = new QListWidget(stamps);
  lstStamps->setObjectName(QStringLiteral("lstStamps"));
  lstStamps->setViewMode(QListView::IconMode);
  lstStamps->setIconSize(QSize(kStampSize, kStampSize));
  lstStamps->setResizeMode(QListView::Adjust);
  lstStamps->setMovement(QListView::Static);
  lstStamps->setWordWrap(true);
  lstStamps->setSelectionMode(QAbstractItemView::SingleSelection);
  lstStamps->setDragEnabled(true);
  // Entries can be dragged out to the picture, but nothing can be dropped here: the list mirrors
  // the stamp folders and the shapes, and its contents come from FillStampList.
  lstStamps->setDragDropMode(QAbstractItemView::DragOnly);
  connect(lstStamps, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  sl->addWidget(lstStamps);
  dockStamps = dock("dockStamps", XqvTr("Stamps"), stamps, actnPanelStamps);
  // Layers and stamps share the upper place, the properties sit below.
  tabifyDockWidget(dockLayers, dockStamps);
}

// Builds the editors of the current layer. They share one slot, ApplyProperties, which writes the
// whole set of values, so an editor added here also has to be filled in RefreshProperties, or its
// leftover value would be written into the next layer.
void TwinEditorImage::BuildProperties() {
  IELayerProps1 = new QWidget;
  IELayerProps1->setObjectName(QStringLiteral("IELayerProps1"));
  auto* f = new QFormLayout(IELayerProps1);
  const auto number = [this](const char* aName, double aMin, double aMax, int aDecimals = 1) {
    auto* s = new QDoubleSpinBox(IELayerProps1);
    s->setObjectName(QLatin1String(aName));
    s->setRange(aMin, aMax);
    s->setDecimals(aDecimals);
    // Without keyboard tracking a typed value is reported when the entry is finished. Typing 120
    // then makes one change and one undo step, where tracking would make three, for 1, 12 and 120.
    s->setKeyboardTracking(false);
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ApplyProperties(); });
    return s;
  };
  edName = new QLineEdit(IELayerProps1);
  connect(edName, &QLineEdit::editingFinished, this, [this] { ApplyProperties(); });
  f->addRow(XqvTr("Name"), edName);
  f->addRow(XqvTr("Left"), edLeft = number("edLeft", -32768, 32768));
  f->addRow(XqvTr("Top"), edTop = number("edTop", -32768, 32768));
  f->addRow(XqvTr("Width"), edWidth = number("edWidth", 1, 32768));
  f->addRow(XqvTr("Height"), edHeight = number("edHeight", 1, 32768));
  f->addRow(XqvTr("Rotation"), edRotation = number("edRotation", -360, 360));
  edOpacity = new QSpinBox(IELayerProps1);
  edOpacity->setRange(0, 100);
  edOpacity->setSuffix(QStringLiteral(" %"));
  edOpacity->setKeyboardTracking(false);
  connect(edOpacity, &QSpinBox::valueChanged, this, [this] { ApplyProperties(); });
  f->addRow(XqvTr("Opacity"), edOpacity);
  chkVisible = new QCheckBox(XqvTr("Visible"), IELayerProps1);
  connect(chkVisible, &QCheckBox::toggled, this, [this] { ApplyProperties(); });
  f->addRow(QString(), chkVisible);
  // aColor is a reference to a member, FFill or FBorder, and the slot keeps that reference, so the
  // button writes straight into the field ApplyProperties reads. A cancelled dialog returns an
  // invalid colour and leaves the field as it was. Only pass members here: a local variable would
  // be gone by the time of the click.
  const auto colour = [this](QColor& aColor, const QString& aTitle) {
    auto* b = new QPushButton(IELayerProps1);
    connect(b, &QPushButton::clicked, this, [this, &aColor, aTitle] {
      const QColor c = QColorDialog::getColor(aColor, this, aTitle, QColorDialog::ShowAlphaChannel);
      if (!c.isValid()) return;
      aColor = c;
      ApplyProperties();
    });
    return b;
  };
  f->addRow(XqvTr("Fill colour"), btnFill = colour(FFill, XqvTr("Fill colour")));
  f->addRow(XqvTr("Border colour"), btnBorder = colour(FBorder, XqvTr("Border colour")));
  f->addRow(XqvTr("Border width"), edBorderWidth = number("edBorderWidth", 0, 100));
  edText = new QPlainTextEdit(IELayerProps1);
  edText->setMaximumHeight(70);
  // Comes with every keystroke, so the picture follows the typing. The refresh that each change
  // causes leaves the editor's text alone when it is already the same.
  connect(edText, &QPlainTextEdit::textChanged, this, [this] {
    if (!FRefreshing) ApplyProperties();
  });
  f->addRow(XqvTr("Text"), edText);
  edFontSize = new QSpinBox(IELayerProps1);
  edFontSize->setRange(1, 2000);
  edFontSize->setKeyboardTracking(false);
  connect(edFontSize, &QSpinBox::valueChanged, this, [this] { ApplyProperties(); });
  f->addRow(XqvTr("Font size"), edFontSize);
  cmbShape = new QComboBox(IELayerProps1);
  // The shapes are added in number order, so the position in the box is the shape number.
  // RefreshProperties and ApplyProperties use the index as ShapeNo directly; sorting the box would
  // break that.
  for (int i = 0; i < kXqvShapeCount; ++i) cmbShape->addItem(XqvShapeName(i));
  // activated comes for a choice by the user and not for setCurrentIndex, so showing another
  // layer's shape does not count as an edit.
  connect(cmbShape, &QComboBox::activated, this, [this] { ApplyProperties(); });
  f->addRow(XqvTr("Shape"), cmbShape);
}

// ------------------------------------------------------------ calling

bool TwinEditorImage::EditFile(const QString& aFinalFileName, QBuffer* aSource) {
  // Returns true when the picture was saved and false when the user gave it up. A buffer with data
  // is preferred as the source; with a null or empty one the file is read, and if that does not
  // exist either an exception is thrown. aFinalFileName is the target in both cases, and its
  // extension decides the format written. Exceptions are logged here and passed on to the caller.
  try {
    // Clears what an earlier call may have left. The buffer is closed first because
    // QBuffer::setData has no effect on an open one.
    FStreamToLoad.close();
    FStreamToLoad.setData(QByteArray());
    FFileToLoad.clear();
    imgMain->Clear();
    FEditedFileName = aFinalFileName;
    FSaveOnClose = false;
    if (aSource && aSource->size() > 0) {
      FStreamToLoad.setData(aSource->data());
    } else if (QFileInfo(aFinalFileName).isFile()) {
      FFileToLoad = aFinalFileName;
    } else {
      throw Exception(QStringLiteral("Internal Error: no source or final file to load"));
    }
    // The picture is read before the window shows, so that a picture that
    // cannot be read reaches the caller as an error.
    LoadPicture();
    // While this call runs, FormShow gives the picture to the view and FormCloseQuery decides
    // whether the window may close.
    const int result = ShowModal();
    FStreamToLoad.setData(QByteArray());
    FFileToLoad.clear();
    // There are two ways to save. Save and exit ends with mrOk; closing the window and answering
    // Yes ends with another result, so FormCloseQuery leaves its answer in FSaveOnClose.
    if (result != mrOk && !FSaveOnClose) return false;
    WriteResult(aSource);
    return true;
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TwinEditorImage.EditFile(%1)").arg(aFinalFileName));
    throw;
  }
}

void TwinEditorImage::LoadPicture() {
  QImage image;
  QString error;
  // Reads from the buffer or the file that EditFile chose and leaves the picture in FPictureToShow
  // until FormShow takes it.
  if (!FStreamToLoad.data().isEmpty()) {
    FStreamToLoad.open(QIODevice::ReadOnly);
    QImageReader reader(&FStreamToLoad);
    // Applies the orientation stored in the picture, as cameras record it, so a photo taken
    // upright is shown and saved upright.
    reader.setAutoTransform(true);
    image = reader.read();
    error = reader.errorString();
    FStreamToLoad.close();
  } else if (QFileInfo(FFileToLoad).isFile()) {
    QImageReader reader(FFileToLoad);
    reader.setAutoTransform(true);
    image = reader.read();
    error = reader.errorString();
  }
  // Both sources are released before the result is tested, so a failed read leaves no data behind
  // for the next call.
  FStreamToLoad.setData(QByteArray());
  FFileToLoad.clear();
  if (image.isNull()) throw EInOutError(QStringLiteral("The picture cannot be read: %1").arg(error));
  // One pixel format for everything: the layers made by pasting, merging and converting use it as
  // well.
  FPictureToShow = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TwinEditorImage::WriteResult(QBuffer* aSource) {
  // Works in two stages. The merged picture is encoded into memory and then written to the file,
  // so a failure of the encoder is thrown before the target file has been touched.
  QImage merged = imgMain->MergedImage();
  const QByteArray format = FormatOf(FEditedFileName);
  if (format == "jpeg" || format == "bmp") {
    // Formats without transparency get the merged picture over white.
    QImage flat(merged.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, merged);
    p.end();
    merged = flat;
  }
  QByteArray bytes;
  {
    // The inner block closes the buffer and ends the writer before bytes is used below.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    if (!writer.write(merged))
      throw EInOutError(QStringLiteral("The picture cannot be written as \"%1\": %2")
                            .arg(QString::fromLatin1(format), writer.errorString()));
  }
  // QSaveFile writes to a temporary file and puts it in place at commit(), so the earlier picture
  // stays whole if the disk fills up or the write fails half-way. The three tests run in this
  // order, and the first failure skips the rest.
  QSaveFile file(FEditedFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(FEditedFileName, file.errorString()));
  if (aSource) {
    // setData needs a closed buffer, so the open mode is remembered and restored; a buffer that
    // came closed is opened for reading and writing. It is set to position 0, so that the caller
    // reads the new picture from its start.
    const QIODevice::OpenMode mode = aSource->openMode();
    aSource->close();
    aSource->setData(bytes);
    aSource->open(mode == QIODevice::NotOpen ? QIODevice::ReadWrite : mode);
    aSource->seek(0);
  }
}

// Brings the window to the same starting state for each picture: Home tab, full size, select mode,
// no polyline tab. The stamp folders are read again here, so stamps added since the last time
// appear.
void TwinEditorImage::FormShow() {
  FSaveOnClose = false;
  ctxPolylines->SetVisible(false);
  barRibbon->SetActiveTab(FTabHome);
  imgMain->SetAutoUndo(true);
  imgMain->LoadImage(FPictureToShow);
  // The view has the picture now; emptying the field lets go of this reference to it.
  FPictureToShow = QImage();
  imgMain->SetZoom(1);
  imgMain->SetMouseMode(TXqvLayeredImageView::mmSelect);
  FillStampList();
  dockLayers->show();
  dockLayers->raise();
  RefreshLayerList();
  RefreshProperties();
  UpdateActions();
}

// ------------------------------------------------------------ closing

void TwinEditorImage::actnSaveAndExitExecute() {
  // A format the writer lacks would lose the edit at the end: say so while
  // the window is still open.
  if (!QImageWriter::supportedImageFormats().contains(FormatOf(FEditedFileName))) {
    Notify(XqvTr("The picture cannot be saved in this format. Edit a copy of it in another format instead."), mtError,
           {mbOK});
    return;
  }
  // FormCloseQuery lets mrOk and mrIgnore through without a question, so the user is not asked a
  // second time.
  SetModalResult(mrOk);
}

void TwinEditorImage::actnDiscardExecute() {
  // Asks only if something was changed. The result mrIgnore then tells FormCloseQuery that the
  // loss has been accepted, and makes EditFile return false with nothing written.
  if (imgMain->IsModified() &&
      Notify(XqvTr("Modifications haven't been saved. They will be lost when the editor is closed. Continue ?"),
             mtConfirmation, {mbYes, mbNo}) == mrNo)
    return;
  SetModalResult(mrIgnore);
}

bool TwinEditorImage::FormCloseQuery() {
  // Reached by every way of closing. A result set by the two commands, or an unchanged picture,
  // closes at once. Otherwise Yes closes and saves, No closes without saving, and Cancel keeps the
  // window open, as does Yes when the format cannot be written.
  if (GetModalResult() == mrOk || GetModalResult() == mrIgnore || !imgMain->IsModified()) return true;
  const int answer = Notify(XqvTr("This image has been modified. Save modifications made to the image ? Unsaved "
                                  "modifications will be lost."),
                            mtConfirmation, {mbYes, mbNo, mbCancel});
  if (answer == mrYes) {
    if (!QImageWriter::supportedImageFormats().contains(FormatOf(FEditedFileName))) {
      Notify(XqvTr("The picture cannot be saved in this format. Edit a copy of it in another format instead."),
             mtError, {mbOK});
      return false;
    }
    // Set only after the format has been checked, because EditFile takes it as the order to write
    // the picture.
    FSaveOnClose = true;
    return true;
  }
  return answer == mrNo;
}

int TwinEditorImage::Notify(const QString& aText, int aType, std::initializer_list<int> aButtons) {
  // Without the service nobody can be asked, and -1 stands for no answer. It is none of the button
  // results, so code that goes on only after mrYes, such as the deletion of a stamp, does nothing.
  if (!FSvcUserNotification) return -1;
  TMsgDlgButtons buttons;
  for (int b : aButtons) buttons.Include(TMsgDlgBtn(b));
  return FSvcUserNotification->NotifyUser(aText, TMsgDlgType(aType), buttons, -1);
}

// ------------------------------------------------------------ stamps

QString TwinEditorImage::UserStampsFolder() const {
  // An empty path means that no settings are available. FillStampList skips such a folder and
  // actnStampAddExecute reports an error.
  return FOptionsSettings ? FOptionsSettings->GetStampsUserPath() : QString();
}

QString TwinEditorImage::SystemStampsFolder() const {
  return FOptionsSettings ? FOptionsSettings->GetStampsSystemPath() : QString();
}

// Rebuilds the list from the start: the user's stamps, then the system's, each by file name, then
// the shapes in number order. Called when the window shows and after a stamp was added or deleted,
// so the list itself keeps no state of its own.
void TwinEditorImage::FillStampList() {
  lstStamps->setUpdatesEnabled(false);
  lstStamps->clear();
  const auto files = [this](const QString& aFolder, TStampKind aKind) {
    // The test for an empty path is needed as well as the one for existence, because a QDir made
    // from an empty string means the working directory, whose files would be listed as stamps.
    if (aFolder.isEmpty() || !QDir(aFolder).exists()) return;
    const QDir dir(aFolder);
    for (const QString& name : dir.entryList({QStringLiteral("*.") + kStampExtension}, QDir::Files, QDir::Name)) {
      auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(StampThumbnail(dir.filePath(name)))), name, lstStamps);
      item->setData(srKind, aKind);
      item->setData(srFile, dir.filePath(name));
    }
  };
  files(UserStampsFolder(), skUserStamp);
  files(SystemStampsFolder(), skSystemStamp);
  for (int i = 0; i < kXqvShapeCount; ++i) {
    const QImage thumb = Thumbnail([i](QPainter& p, const QRectF& aBox) {
      p.setPen(Qt::NoPen);
      p.setBrush(kStampFill);
      p.drawPath(XqvShapePath(i, aBox));
    });
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), XqvShapeName(i), lstStamps);
    item->setData(srKind, skShape);
    item->setData(srShape, i);
  }
  lstStamps->setUpdatesEnabled(true);
  lstStamps->scrollToTop();
  // The current entry went away with the old list, and the Delete stamp action depends on it.
  UpdateActions();
}

void TwinEditorImage::DropStamp(const QPointF& aPoint) {
  QListWidgetItem* entry = lstStamps->currentItem();
  // An entry can stay current without being selected, and such an entry is not what the user
  // dragged.
  if (!entry || !entry->isSelected()) return;
  if (entry->data(srKind).toInt() == skShape) {
    imgMain->Change(XqvTr("Add stamp"), [&] {
      TXqvImageLayerData d;
      d.Kind = ilkShape;
      d.ShapeNo = entry->data(srShape).toInt();
      d.Name = XqvShapeName(d.ShapeNo);
      // The drop point becomes the layer's position. A shape has no size of its own, so it starts
      // at 150 by 150, in the colour its thumbnail shows.
      d.Pos = aPoint;
      d.Size = QSizeF(150, 150);
      d.BorderWidth = 0;
      d.FillColor = kStampFill;
      imgMain->SetCurrentLayer(imgMain->AddLayer(d));
    });
  } else {
    const QString file = entry->data(srFile).toString();
    TXqvLayerFile stamp;
    // The file is loaded before the change begins, so a stamp that cannot be read gives a message
    // and leaves neither a layer nor an undo step.
    try {
      if (!QFileInfo(file).isFile()) throw EFileNotFoundException(file);
      stamp = XqvLoadLayerFile(file);
    } catch (const std::exception& e) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TwinEditorImage.DropStamp(%1)").arg(file));
      Notify(XqvTr("Couldn't create stamp: the stamp file couldn't be loaded."), mtError, {mbOK});
      return;
    }
    imgMain->Change(XqvTr("Add stamp"), [&] {
      imgMain->DeselectAll();
      for (TXqvImageLayerData d : stamp.Layers) {
        // The positions in the file are moved by the drop point, which keeps the layers'
        // arrangement: layers at 0, 0 and 30, 10 dropped at 200, 100 land at 200, 100 and 230,
        // 110. Passing true to SetCurrentLayer keeps the earlier ones selected, so the stamp ends
        // up selected as a whole.
        d.Pos += aPoint;
        imgMain->SetCurrentLayer(imgMain->AddLayer(d), true);
      }
    });
  }
  imgMain->viewport()->update();
}

void TwinEditorImage::actnStampAddExecute() {
  // Index 0 is the background, which cannot become a stamp.
  if (imgMain->CurrentLayerIndex() <= 0) {
    Notify(XqvTr("No layers are selected. Make sure that you select a layer first."), mtError, {mbOK});
    return;
  }
  try {
    const QString folder = UserStampsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) throw EInOutError(QStringLiteral("No stamps folder: %1").arg(folder));
    if (!FSvcImageEn) throw EInvalidOperation(QStringLiteral("The image-map service is not available"));
    // A new UUID as 32 capital hexadecimal digits makes a name that will not meet an existing
    // stamp, so no file has to be checked for or overwritten.
    const QString file = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::Id128).toUpper() +
                                               QLatin1Char('.') + kStampExtension);
    FSvcImageEn->SaveSelectedLayersToFile(imgMain->Scene(), file);
    FillStampList();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TwinEditorImage.actnStampAddExecute"));
    Notify(XqvTr("An error occurred with this stamp."), mtError, {mbOK});
  }
}

void TwinEditorImage::actnStampDeleteExecute() {
  QListWidgetItem* entry = lstStamps->currentItem();
  if (!entry) return;
  // Only files in the user's folder may go. Shapes have no file, and system stamps are not the
  // user's own.
  if (entry->data(srKind).toInt() != skUserStamp) {
    Notify(XqvTr("Shapes and system stamps can't be deleted. Select another stamp to delete."), mtError, {mbOK});
    return;
  }
  const QString file = entry->data(srFile).toString();
  // The file can have been removed by someone else since the list was filled; then there is
  // nothing left to ask about or delete.
  if (!QFileInfo(file).isFile()) return;
  if (Notify(XqvTr("The selected stamp will be deleted. This action can't be undone. Continue ?"), mtConfirmation,
             {mbYes, mbNo, mbCancel}) != mrYes)
    return;
  if (!QFile::remove(file)) {
    Notify(XqvTr("An error occurred with this stamp."), mtError, {mbOK});
    return;
  }
  FillStampList();
}

// ------------------------------------------------------------ clipboard

bool TwinEditorImage::ClipboardCanPaste() const {
  // Tells whether either of the two formats PasteAsLayer understands is present. UpdateActions
  // asks this for the Paste action, and actnPasteExecute asks again, since the clipboard may have
  // changed in between.
  const QMimeData* m = QApplication::clipboard()->mimeData();
  return m && (m->hasFormat(kLayersMime) || m->hasImage());
}

void TwinEditorImage::CopySelected() {
  // Offers the selection in two forms: as layers, which this editor can paste and go on editing,
  // and as a plain picture for other programs. That picture has the size of the whole image, so
  // the layers keep their places in it.
  QList<TXqvImageLayerData> layers;
  for (TXqvImageLayerItem* l : imgMain->SelectedLayers())
    if (!l->IsBackground()) layers << l->Data();
  auto* mime = new QMimeData;
  if (layers.isEmpty()) {
    // The background current: the whole picture.
    mime->setImageData(imgMain->MergedImage());
  } else {
    TXqvLayerFile file;
    file.Size = imgMain->ImageSize();
    file.Layers = layers;
    mime->setData(kLayersMime, XqvLayerFileBytes(file));
    mime->setImageData(XqvMergeLayers(layers, imgMain->ImageSize()));
  }
  // The clipboard takes ownership of mime, so it must not be deleted or used after this call.
  QApplication::clipboard()->setMimeData(mime);
}

void TwinEditorImage::PasteAsLayer() {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  if (!m) return;
  // The layer format is tried first, since the plain picture beside it has lost the separate
  // layers. If the layer data cannot be read or holds no layer, the method goes on to the picture
  // below.
  if (m->hasFormat(kLayersMime)) {
    TXqvLayerFile file;
    try {
      file = XqvLayerFileFromBytes(m->data(kLayersMime));
    } catch (const std::exception& e) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TwinEditorImage.PasteAsLayer"));
      file.Layers.clear();
    }
    if (!file.Layers.isEmpty()) {
      imgMain->Change(actnPaste->text(), [&] {
        imgMain->DeselectAll();
        // The layers are added with the positions they were copied from, and together they become
        // the selection in place of the old one.
        for (const TXqvImageLayerData& d : file.Layers) imgMain->SetCurrentLayer(imgMain->AddLayer(d), true);
      });
      return;
    }
  }
  const QImage image = qvariant_cast<QImage>(m->imageData());
  // The conversion gives a null picture when the clipboard holds none, and the paste then ends
  // without an undo step.
  if (image.isNull()) return;
  imgMain->Change(actnPaste->text(), [&] {
    TXqvImageLayerData d;
    d.Kind = ilkImage;
    d.Name = XqvTr("Image");
    d.Image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    d.Size = image.size();
    d.BorderWidth = 0;
    imgMain->SetCurrentLayer(imgMain->AddLayer(d));
  });
}

void TwinEditorImage::actnPasteExecute() {
  if (!ClipboardCanPaste()) return;
  // With a layer above the background current the paste adds to the picture without asking. With
  // the background or nothing current it could also mean a replacement, so the user decides: Yes
  // replaces, No adds a layer, Cancel does neither.
  if (imgMain->CurrentLayerIndex() > 0) {
    PasteAsLayer();
    return;
  }
  const int answer = Notify(XqvTr("Replace the background image? Select No to paste the image as a new layer instead."),
                            mtConfirmation, {mbYes, mbNo, mbCancel});
  if (answer == mrNo) {
    PasteAsLayer();
    return;
  }
  if (answer != mrYes) return;
  // Read after the question was answered, so it is what the clipboard holds at that moment. Layers
  // copied in this editor work here too, because CopySelected puts a merged picture beside them.
  const QImage image = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
  if (image.isNull()) return;
  // One step for the whole replacement.
  imgMain->Change(actnPaste->text(),
                  [&] { imgMain->SetBackground(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)); });
  imgMain->viewport()->update();
}

QImage TwinEditorImage::AskForPicture() {
  // Called by the view when it needs a picture. A null picture is the answer for a missing
  // service, a cancelled dialog and an unreadable file; just the last of these shows a message.
  if (!FSvcUserNotification) return {};
  const QString file = FSvcUserNotification->OpenDialog(
      QStringList{XqvTr("Pictures  (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp"),
                  XqvTr("All files  (*.*)|*.*")},
      QString(), 1, QString(), QStringLiteral("Pictures"));
  if (file.isEmpty()) return {};
  QImageReader reader(file);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) Notify(XqvTr("The picture cannot be read: %1").arg(reader.errorString()), mtError, {mbOK});
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ------------------------------------------------------------ layer commands

void TwinEditorImage::Align(int aHow) {
  // Needs at least two layers besides the background, and the current one must be among them, as
  // it stays in place and gives the line.
  QList<TXqvImageLayerItem*> layers;
  for (TXqvImageLayerItem* l : imgMain->SelectedLayers())
    if (!l->IsBackground()) layers << l;
  TXqvImageLayerItem* anchor = imgMain->CurrentLayer();
  if (layers.size() < 2 || !layers.contains(anchor)) return;
  // The other layers line up with the current one.
  const QRectF a = anchor->sceneBoundingRect();
  imgMain->Change(XqvTr("Align"), [&] {
    for (TXqvImageLayerItem* l : layers) {
      if (l == anchor) continue;
      // Compares bounding rectangles in the scene, so a rotated layer is aligned by its visible
      // extent. For alHorzCenters, with the current layer from 100 to 150 and another from 10 to
      // 40, the centres are 125 and 25, so the other moves down by 100 and its left edge stays.
      const QRectF r = l->sceneBoundingRect();
      QPointF delta;
      switch (aHow) {
        case alTops: delta.setY(a.top() - r.top()); break;
        case alHorzCenters: delta.setY(a.center().y() - r.center().y()); break;
        case alBottoms: delta.setY(a.bottom() - r.bottom()); break;
        case alLeft: delta.setX(a.left() - r.left()); break;
        case alVertCenters: delta.setX(a.center().x() - r.center().x()); break;
        case alRight: delta.setX(a.right() - r.right()); break;
        default: break;
      }
      l->setPos(l->pos() + delta);
    }
  });
}

void TwinEditorImage::GroupSelected(bool aGroup) {
  QList<TXqvImageLayerItem*> layers;
  for (TXqvImageLayerItem* l : imgMain->SelectedLayers())
    if (!l->IsBackground()) layers << l;
  // A group needs two layers, while a single one is enough to be taken out of its group.
  if (layers.isEmpty() || (aGroup && layers.size() < 2)) return;
  // Finds the highest group number in use, over all layers and not just the selected ones, so that
  // the new group cannot join an existing one. With the numbers 0, 0 and 2 the new group gets 3.
  // Number 0 means no group, and a layer that was in another group simply gets the new number.
  int next = 0;
  for (TXqvImageLayerItem* l : imgMain->Layers()) next = std::max(next, l->Data().GroupId);
  imgMain->Change(aGroup ? actnGroup->text() : actnUngroup->text(), [&] {
    for (TXqvImageLayerItem* l : layers) {
      TXqvImageLayerData d = l->Data();
      d.GroupId = aGroup ? next + 1 : 0;
      l->SetData(d);
    }
  });
}

void TwinEditorImage::MergeSelected() {
  // Two cases: a selection with the background is merged into it, any other becomes a new image
  // layer. The test below looks at the first entry alone, so it relies on SelectedLayers() giving
  // the lowest layer first.
  const QList<TXqvImageLayerItem*> selected = imgMain->SelectedLayers();
  if (selected.size() < 2) return;
  if (selected.first()->IsBackground()) {
    // Into the background: the picture keeps its size.
    imgMain->Change(actnMerge->text(), [&] {
      // The data is copied and merged before the layers are removed, since they are the source of
      // the picture.
      QList<TXqvImageLayerData> data;
      for (TXqvImageLayerItem* l : selected) data << l->Data();
      const QImage merged = XqvMergeLayers(data, imgMain->ImageSize());
      for (TXqvImageLayerItem* l : selected)
        if (!l->IsBackground()) imgMain->RemoveLayer(l);
      imgMain->SetBackground(merged);
      imgMain->SetCurrentLayer(imgMain->Layer(0));
    });
    return;
  }
  // The smallest box around the selected layers, widened to whole pixels so that the merged
  // picture has a whole size. A box from 10.4, 5.2 to 50.6, 30.1 becomes 10, 5 to 51, 31, which is
  // 41 by 26 pixels. The first rectangle is taken as it is, because there is nothing to unite it
  // with yet.
  QRectF box;
  for (TXqvImageLayerItem* l : selected) box = box.isNull() ? l->sceneBoundingRect() : box.united(l->sceneBoundingRect());
  box = box.toAlignedRect();
  imgMain->Change(actnMerge->text(), [&] {
    QList<TXqvImageLayerData> data;
    for (TXqvImageLayerItem* l : selected) {
      TXqvImageLayerData d = l->Data();
      // Moves the copies so that the corner of the box is the origin of the new picture: with the
      // box at 50, a layer at 60 is drawn at 10. The merged layer gets the box's corner as its
      // position, so on the screen nothing shifts.
      d.Pos -= box.topLeft();
      data << d;
    }
    TXqvImageLayerData m;
    m.Kind = ilkImage;
    m.Name = selected.first()->Data().Name;
    m.Image = XqvMergeLayers(data, box.size().toSize());
    m.Pos = box.topLeft();
    m.Size = box.size();
    m.BorderWidth = 0;
    // Read before the layers are removed. The merged layer takes over the name and the stacking
    // height of the first selected one.
    const double z = selected.first()->zValue();
    for (TXqvImageLayerItem* l : selected) imgMain->RemoveLayer(l);
    TXqvImageLayerItem* made = imgMain->AddLayer(m);
    made->setZValue(z);
    imgMain->SetCurrentLayer(made);
  });
}

void TwinEditorImage::MergeAll() {
  if (imgMain->LayerCount() < 2) return;
  imgMain->Change(actnMergeAll->text(), [&] {
    // Taken while the layers still exist; after the loop the picture would hold the background
    // alone.
    const QImage merged = imgMain->MergedImage();
    for (TXqvImageLayerItem* l : imgMain->Layers())
      if (!l->IsBackground()) imgMain->RemoveLayer(l);
    imgMain->SetBackground(merged);
    imgMain->DeselectAll();
  });
}

void TwinEditorImage::DeleteSelected() {
  QList<TXqvImageLayerItem*> layers;
  for (TXqvImageLayerItem* l : imgMain->SelectedLayers())
    if (!l->IsBackground()) layers << l;  // the background stays: it is the picture
  if (layers.isEmpty()) return;
  imgMain->Change(actnDelete->text(), [&] {
    for (TXqvImageLayerItem* l : layers) imgMain->RemoveLayer(l);
    imgMain->DeselectAll();
  });
}

void TwinEditorImage::ConvertCurrent(bool toPolyline) {
  TXqvImageLayerItem* c = imgMain->CurrentLayer();
  if (!c || c->IsBackground()) return;
  // Works on a copy of the data, and the layer is changed at the very end. If the layer is already
  // of the wanted kind or cannot be turned into a polyline, the method leaves with no trace and no
  // undo step.
  TXqvImageLayerData d = c->Data();
  if (toPolyline) {
    if (d.Kind == ilkPolyline || !XqvLayerToPolyline(d)) return;
  } else {
    if (d.Kind == ilkImage) return;
    // The layer is drawn while d still describes the old kind with its points; setting Kind or
    // clearing Points earlier would change what is painted.
    d.Image = LayerAsImage(d);
    d.Kind = ilkImage;
    d.Points.clear();
  }
  imgMain->Change(toPolyline ? actnConvertToPolyline->text() : actnConvertToImage->text(), [&] { c->SetData(d); });
}

// ------------------------------------------------------------ panels

void TwinEditorImage::LayerSelectionChanged() {
  TXqvImageLayerItem* c = imgMain->CurrentLayer();
  // A layer can be current with nothing selected, so the polyline tab asks for both: a selection
  // and a current layer that is a polyline.
  const bool anySelected = !imgMain->SelectedLayers().isEmpty();
  ctxPolylines->SetVisible(anySelected && c && c->Data().Kind == ilkPolyline);
  RefreshLayerList();
  RefreshProperties();
  UpdateActions();
}

void TwinEditorImage::RefreshLayerList() {
  // Rebuilt after the event that changed the layers: the list's own
  // signals (a rename, a selection) may be what changed them.
  if (FLayerListPending) return;
  // Further requests before the timer fires are covered by the rebuild already waiting, so a
  // command that changes both the selection and the layers rebuilds the list once. The flag is
  // cleared before the rebuild, so a change made from then on can ask for another.
  FLayerListPending = true;
  QTimer::singleShot(0, this, [this] {
    FLayerListPending = false;
    RebuildLayerList();
  });
}

void TwinEditorImage::RebuildLayerList() {
  // Both guards are needed while the rows are replaced: the blocker silences the list widget's own
  // signals, and FRefreshing stops the handlers that test it. Without them, filling the list would
  // rename layers or change the selection.
  FRefreshing = true;
  const QSignalBlocker block(lstLayers);
  const QList<TXqvImageLayerItem*> layers = imgMain->Layers();
  const int scroll = lstLayers->verticalScrollBar()->value();
  lstLayers->clear();
  TXqvImageLayerItem* current = imgMain->CurrentLayer();
  // Top layer first, the background last.
  for (int i = int(layers.size()) - 1; i >= 0; --i) {
    const TXqvImageLayerData d = layers[i]->Data();
    // An image layer shows its own picture; any other kind is drawn first. The larger version
    // serves the tooltip, and the icon is scaled down from it.
    const QImage hint = (d.Kind == ilkImage ? d.Image : LayerAsImage(d))
                            .scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(hint.scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation))),
                                     d.Name.isEmpty() ? XqvTr("Layer %1").arg(i) : d.Name, lstLayers);
    // The link from a row back to its layer. With three layers, row 0 holds index 2 and the last
    // row index 0. The number is valid until layers are added, removed or reordered, after which
    // the list has to be rebuilt.
    item->setData(Qt::UserRole, i);
    // The hint shows the layer larger, with its name.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    hint.save(&buffer, "PNG");
    item->setToolTip(QStringLiteral("<b>%1</b><br><img src=\"data:image/png;base64,%2\">")
                         .arg(item->text().toHtmlEscaped(), QString::fromLatin1(png.toBase64())));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // The background has no drag flag, so it cannot be moved from the bottom or dragged out of the
    // list to be deleted.
    if (!layers[i]->IsBackground()) flags |= Qt::ItemIsDragEnabled;
    if (i != 0) flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    // The background's row is also marked when it is merely current, so that the list shows what
    // the commands will act on.
    item->setSelected(layers[i]->isSelected() || (layers[i] == current && i == 0));
    // NoUpdate leaves the selection alone; a plain setCurrentItem would replace the rows selected
    // one by one here.
    if (layers[i] == current) lstLayers->setCurrentItem(item, QItemSelectionModel::NoUpdate);
  }
  lstLayers->verticalScrollBar()->setValue(scroll);
  FRefreshing = false;
}

void TwinEditorImage::LayerListSelectionChanged() {
  if (FRefreshing) return;
  QListWidgetItem* current = lstLayers->currentItem();
  // The chosen layers are collected before DeselectAll. The view's answer to that call asks for a
  // rebuild, but the rebuild waits for the timer, so the rows and the pointer to the current one
  // stay valid until the end of this method.
  QList<TXqvImageLayerItem*> chosen;
  for (QListWidgetItem* i : lstLayers->selectedItems())
    if (TXqvImageLayerItem* l = imgMain->Layer(i->data(Qt::UserRole).toInt())) chosen << l;
  imgMain->DeselectAll();
  for (TXqvImageLayerItem* l : chosen) imgMain->SetCurrentLayer(l, true);
  // Repeated last for the list's current row, because each call above made another layer current.
  // The properties panel then shows the row the user clicked last.
  if (current && current->isSelected())
    if (TXqvImageLayerItem* l = imgMain->Layer(current->data(Qt::UserRole).toInt())) imgMain->SetCurrentLayer(l, true);
}

void TwinEditorImage::LayerListReordered(const QList<int>& aTopFirst) {
  const QList<TXqvImageLayerItem*> layers = imgMain->Layers();
  QList<TXqvImageLayerItem*> order;  // top first, as the list shows them
  // Unknown indexes, the background and repeats are dropped, so order holds each movable layer at
  // most once.
  for (int index : aTopFirst)
    if (TXqvImageLayerItem* l = layers.value(index); l && !l->IsBackground() && !order.contains(l)) order << l;
  // The order is applied only if it names every layer but the background. With a background and
  // three layers it must have three entries; if layers came or went before the timer fired, the
  // numbers no longer fit and the move is ignored.
  if (order.size() != layers.size() - (layers.isEmpty() || !layers.first()->IsBackground() ? 0 : 1)) return;
  imgMain->Change(XqvTr("Move layer"), [&] {
    // The top row gets the highest value: three layers get 3, 2 and 1, so the background needs no
    // new value.
    for (int i = 0; i < order.size(); ++i) order[i]->setZValue(order.size() - i);
  });
}

void TwinEditorImage::RefreshProperties() {
  TXqvImageLayerItem* c = imgMain->CurrentLayer();
  FRefreshing = true;
  const bool has = c != nullptr;
  // Without a current layer the panel is disabled and keeps showing the last values;
  // ApplyProperties does nothing in that state.
  IELayerProps1->setEnabled(has);
  if (has) {
    const TXqvImageLayerData d = c->Data();
    // Setting a value would make its editor report a change, and ApplyProperties would then write
    // a half-filled panel into the layer. edName needs no blocker, since setText does not emit
    // editingFinished.
    const QSignalBlocker b1(edLeft), b2(edTop), b3(edWidth), b4(edHeight), b5(edRotation), b6(edOpacity),
        b7(chkVisible), b8(edBorderWidth), b9(edText), b10(edFontSize), b11(cmbShape);
    edName->setText(d.Name);
    edLeft->setValue(d.Pos.x());
    edTop->setValue(d.Pos.y());
    edWidth->setValue(d.Size.width());
    edHeight->setValue(d.Size.height());
    edRotation->setValue(d.Rotation);
    edOpacity->setValue(int(std::lround(d.Opacity * 100)));
    chkVisible->setChecked(d.Visible);
    // The buttons show the colours just as text; these two fields hold the values that
    // ApplyProperties writes back.
    FFill = d.FillColor;
    FBorder = d.BorderColor;
    btnFill->setText(d.FillColor.name(QColor::HexArgb));
    btnBorder->setText(d.BorderColor.name(QColor::HexArgb));
    edBorderWidth->setValue(d.BorderWidth);
    // Setting the text moves the cursor to the start. This method runs after each keystroke in the
    // same editor, so equal text must be left alone for typing to work.
    if (edText->toPlainText() != d.Text) edText->setPlainText(d.Text);
    edFontSize->setValue(int(std::lround(d.FontSize)));
    cmbShape->setCurrentIndex(d.ShapeNo);
    // The background is the picture itself, so its place, size and rotation are locked. The
    // editors below are enabled by the kind of the layer, as the other values have no use for it.
    const bool background = c->IsBackground();
    for (QWidget* w : std::initializer_list<QWidget*>{edLeft, edTop, edWidth, edHeight, edRotation})
      w->setEnabled(!background);
    edText->setEnabled(d.Kind == ilkText);
    edFontSize->setEnabled(d.Kind == ilkText);
    cmbShape->setEnabled(d.Kind == ilkShape);
    btnFill->setEnabled(d.Kind != ilkImage && d.Kind != ilkLine);
    btnBorder->setEnabled(d.Kind == ilkShape || d.Kind == ilkLine || d.Kind == ilkPolyline);
    edBorderWidth->setEnabled(d.Kind == ilkShape || d.Kind == ilkLine || d.Kind == ilkPolyline);
  }
  FRefreshing = false;
}

void TwinEditorImage::ApplyProperties() {
  // Every property editor ends up here, and the whole panel is written into a copy of the layer's
  // data, which is then set in one undo step.
  if (FRefreshing) return;
  TXqvImageLayerItem* c = imgMain->CurrentLayer();
  if (!c) return;
  const TXqvImageLayerData old = c->Data();
  TXqvImageLayerData d = old;
  d.Name = edName->text();
  if (!c->IsBackground()) {
    d.Pos = QPointF(edLeft->value(), edTop->value());
    const QSizeF size(edWidth->value(), edHeight->value());
    // Lines and polylines are defined by their points, so a new size has to scale those as well:
    // widening from 100 to 200 moves a point at x 25 to 50. The test for an empty old size avoids
    // a division by zero for a line that is exactly level or upright.
    if (size != d.Size && (d.Kind == ilkLine || d.Kind == ilkPolyline) && !d.Size.isEmpty()) {
      QPolygonF scaled;
      for (const QPointF& p : d.Points)
        scaled << QPointF(p.x() * size.width() / d.Size.width(), p.y() * size.height() / d.Size.height());
      d.Points = scaled;
    }
    d.Size = size;
    d.Rotation = edRotation->value();
  }
  // The editor shows per cent and the layer keeps a fraction, so 50 becomes 0.5; RefreshProperties
  // does the reverse with rounding.
  d.Opacity = edOpacity->value() / 100.0;
  d.Visible = chkVisible->isChecked();
  d.FillColor = FFill;
  d.BorderColor = FBorder;
  d.BorderWidth = edBorderWidth->value();
  if (d.Kind == ilkText) {
    d.Text = edText->toPlainText();
    d.FontSize = edFontSize->value();
  }
  // The box has index -1 when nothing is chosen, which the clamp turns into shape 0, so ShapeNo
  // stays a valid number.
  if (d.Kind == ilkShape) d.ShapeNo = std::clamp(cmbShape->currentIndex(), 0, kXqvShapeCount - 1);
  imgMain->Change(XqvTr("Properties"), [&] { c->SetData(d); });
}

void TwinEditorImage::UpdateActions() {
  using M = TXqvLayeredImageView;
  const QList<TXqvImageLayerItem*> selected = imgMain->SelectedLayers();
  // Counts the selection without the background, while selected.size() includes it. With the
  // background and one layer selected, Merge is enabled because the background can take the layer
  // in, but Align and Group are not, as they need two movable layers.
  int layersSelected = 0;
  for (TXqvImageLayerItem* l : selected) layersSelected += l->IsBackground() ? 0 : 1;
  TXqvImageLayerItem* c = imgMain->CurrentLayer();
  // With no current layer the kind falls back to ilkImage. The tests for ilkPolyline further down
  // can therefore read the layer's data without testing c again.
  const TXqvImageLayerKind kind = c ? c->Data().Kind : ilkImage;
  const bool onLayer = c && !c->IsBackground();
  actnUndo->setEnabled(imgMain->UndoStack()->canUndo());
  actnRedo->setEnabled(imgMain->UndoStack()->canRedo());
  actnPaste->setEnabled(ClipboardCanPaste());
  actnCopy->setEnabled(imgMain->LayerCount() > 0);
  actnCut->setEnabled(layersSelected > 0);
  // setChecked does not emit triggered, so setting these marks does not run the commands behind
  // them.
  actnSelect->setChecked(imgMain->MouseMode() == M::mmSelect && !imgMain->PointEditing());
  actnDrawText->setChecked(imgMain->MouseMode() == M::mmDrawText);
  actnDrawImage->setChecked(imgMain->MouseMode() == M::mmDrawImage);
  actnDrawShape->setChecked(imgMain->MouseMode() == M::mmDrawShape);
  actnDrawLine->setChecked(imgMain->MouseMode() == M::mmDrawLine);
  actnDrawPolyline->setChecked(imgMain->MouseMode() == M::mmDrawPolyline);
  actnEditPoints->setEnabled(!selected.isEmpty() && onLayer && (kind == ilkLine || kind == ilkPolyline));
  actnEditPoints->setChecked(imgMain->PointEditing());
  actnConvertToPolyline->setEnabled(onLayer && (kind == ilkShape || kind == ilkLine));
  actnConvertToImage->setEnabled(onLayer && kind != ilkImage);
  for (QAction* a : {actnAlignTops, actnAlignHorzCenters, actnAlignBottoms, actnAlignLeft, actnAlignVertCenters,
                     actnAlignRight, actnGroup})
    a->setEnabled(layersSelected >= 2);
  actnUngroup->setEnabled(layersSelected > 0);
  actnMerge->setEnabled(selected.size() >= 2);
  actnMergeAll->setEnabled(imgMain->LayerCount() >= 2);
  actnDelete->setEnabled(layersSelected > 0);
  actnPolylineClosed->setChecked(kind == ilkPolyline && c->Data().Closed);
  actnSmoothEdges->setChecked(kind == ilkPolyline && c->Data().Smooth);
  actnStampAdd->setEnabled(imgMain->CurrentLayerIndex() > 0);
  actnStampDelete->setEnabled(lstStamps->currentItem() != nullptr);
  // Sets the marks from the docks' present state, in addition to the signal connected in
  // BuildPanels, so they are also right when the window is first shown.
  actnPanelLayers->setChecked(dockLayers->isVisible());
  actnPanelProperties->setChecked(dockProperties->isVisible());
  actnPanelStamps->setChecked(dockStamps->isVisible());
}

// Makes the window available from the container under its interface, so callers need not know the
// class.
void RegisterFormEditorImage(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormImageEdit, TwinEditorImage>(aContainer);
}
