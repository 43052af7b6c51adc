/*
 * Declares the image editor window, a ribbon form that callers also reach through the image edit
 * interface. The layered view behind imgMain holds the layers and their undo history; the form
 * puts actions, ribbon, docks and a property panel around it. Selection and edits therefore travel
 * both ways, from the view to the lists and fields and from these back to the view. The picture to
 * edit and the result both pass through a QBuffer.
 */
#pragma once
// The image editor: one picture with layers over it (texts, pictures,
// shapes, lines, polylines), the clipboard, reusable stamps (the numbered
// shapes and the user's and the program's stamp files) and "Save and exit",
// which hands the merged picture back to the caller. One window for the
// program's life (container singleton); every EditFile starts afresh.
#include <QBuffer>
#include <QString>

#include <memory>

#include "Xqv.Cli.Image.View.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

// Forward declarations are enough because the form holds such types only by pointer or shared_ptr;
// a member held by value would need its full header here.
class IXqvCliOptionsSettings;
class IXqvCliServiceImageEn;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolBar;
class TXqvBarManager;
class TXqvRibbon;
class TXqvRibbonContext;
class TXqvRibbonTab;

class TwinEditorImage : public TXqvRibbonForm, public IXqvCliFormImageEdit {
 public:
  explicit TwinEditorImage(QWidget* aParent = nullptr);
  ~TwinEditorImage() override;

  bool EditFile(const QString& aFinalFileName, QBuffer* aSource) override;

  // What a stamp list entry is.
  enum TStampKind { skUserStamp, skSystemStamp, skShape };
  static constexpr int kStampSize = 100;

  // The stamp list (refilled at every show and after adding or deleting a
  // stamp).
  void FillStampList();
  // Places the selected stamp list entry at aPoint (picture pixels), as a
  // drop of it on the picture does.
  void DropStamp(const QPointF& aPoint);

  // Command handlers of the program's own.
  void actnPasteExecute();
  void actnStampAddExecute();
  void actnStampDeleteExecute();
  void actnDiscardExecute();
  void actnSaveAndExitExecute();

  TXqvLayeredImageView* imgMain = nullptr;
  QListWidget* lstLayers = nullptr;
  QWidget* IELayerProps1 = nullptr;
  QListWidget* lstStamps = nullptr;
  QDockWidget* dockLayers = nullptr;
  QDockWidget* dockProperties = nullptr;
  QDockWidget* dockStamps = nullptr;
  TXqvRibbon* barRibbon = nullptr;
  TXqvRibbonContext* ctxPolylines = nullptr;

  QAction* actnSaveAndExit = nullptr;
  QAction* actnDiscard = nullptr;
  QAction* actnUndo = nullptr;
  QAction* actnRedo = nullptr;
  QAction* actnPaste = nullptr;
  QAction* actnCopy = nullptr;
  QAction* actnCut = nullptr;
  QAction* actnSelect = nullptr;
  QAction* actnEditPoints = nullptr;
  QAction* actnSelectAll = nullptr;
  QAction* actnDeselectAll = nullptr;
  QAction* actnDrawText = nullptr;
  QAction* actnDrawImage = nullptr;
  QAction* actnDrawShape = nullptr;
  QAction* actnDrawLine = nullptr;
  QAction* actnDrawPolyline = nullptr;
  QAction* actnConvertToPolyline = nullptr;
  QAction* actnConvertToImage = nullptr;
  QAction* actnAlignTops = nullptr;
  QAction* actnAlignHorzCenters = nullptr;
  QAction* actnAlignBottoms = nullptr;
  QAction* actnAlignLeft = nullptr;
  QAction* actnAlignVertCenters = nullptr;
  QAction* actnAlignRight = nullptr;
  QAction* actnGroup = nullptr;
  QAction* actnUngroup = nullptr;
  QAction* actnMerge = nullptr;
  QAction* actnMergeAll = nullptr;
  QAction* actnDelete = nullptr;
  QAction* actnShowRulers = nullptr;
  QAction* actnShowGuidelines = nullptr;
  QAction* actnZoomOut = nullptr;
  QAction* actnZoomIn = nullptr;
  QAction* actnZoomFull = nullptr;
  QAction* actnFit = nullptr;
  QAction* actnFitWidth = nullptr;
  QAction* actnFitHeight = nullptr;
  QAction* actnPanelLayers = nullptr;
  QAction* actnPanelProperties = nullptr;
  QAction* actnPanelStamps = nullptr;
  QAction* actnPolylineClosed = nullptr;
  QAction* actnSmoothEdges = nullptr;
  QAction* actnStampAdd = nullptr;
  QAction* actnStampDelete = nullptr;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  void BuildActions();
  void BuildRibbon();
  void BuildPanels();
  void BuildProperties();
  // Without aShortcut the key sequence is empty, and an action with an empty sequence has no
  // shortcut.
  QAction* NewAction(const char* aName, const QString& aCaption, const QKeySequence& aShortcut = {});
  void LoadPicture();
  void WriteResult(QBuffer* aSource);
  void UpdateActions();
  void RefreshLayerList();
  // Spin boxes and text fields emit their change signals for values set in code too, so filling
  // them can set off the handlers meant for the user's typing.
  void RefreshProperties();
  void ApplyProperties();
  void LayerSelectionChanged();
  // The view calls OnSelectionChanged before SetCurrentLayer returns, so code that selects layers
  // in answer to a list click can be entered again from the view.
  void LayerListSelectionChanged();
  // The view counts layers from the background at index 0, the reverse of a list that starts with
  // the top one: with four layers, the first row stands for index 3.
  void LayerListReordered(const QList<int>& aTopFirst);
  void RebuildLayerList();
  void Align(int aHow);
  void GroupSelected(bool aGroup);
  void MergeSelected();
  void MergeAll();
  void DeleteSelected();
  void ConvertCurrent(bool toPolyline);
  void CopySelected();
  void PasteAsLayer();
  bool ClipboardCanPaste() const;
  // The button list is only a view of the caller's temporary array, so it must not be kept after
  // the call.
  int Notify(const QString& aText, int aType, std::initializer_list<int> aButtons);
  QString UserStampsFolder() const;
  QString SystemStampsFolder() const;
  // Gives the type that the view's OnNeedImage hook wants. For that hook a null image means no
  // picture, and the view drops the layer being drawn.
  QImage AskForPicture();

  QString FEditedFileName;
  // A QBuffer keeps its read position, so it has to go back to 0 before the same bytes are read a
  // second time.
  QBuffer FStreamToLoad;
  QString FFileToLoad;
  // QImage copies share their pixels until one is changed, so keeping one here is cheap.
  QImage FPictureToShow;
  bool FSaveOnClose = false;
  bool FRefreshing = false;
  bool FLayerListPending = false;
  TXqvBarManager* FManager = nullptr;
  TXqvRibbonTab* FTabHome = nullptr;
  // Property panel.
  QLineEdit* edName = nullptr;
  // QDoubleSpinBox starts with the range 0 to 99.99 and clamps what it is given. A layer at x =
  // -20 or 640 pixels wide shows correctly only once a wider range is set.
  QDoubleSpinBox* edLeft = nullptr;
  QDoubleSpinBox* edTop = nullptr;
  QDoubleSpinBox* edWidth = nullptr;
  QDoubleSpinBox* edHeight = nullptr;
  QDoubleSpinBox* edRotation = nullptr;
  QSpinBox* edOpacity = nullptr;
  QCheckBox* chkVisible = nullptr;
  QPushButton* btnFill = nullptr;
  QPushButton* btnBorder = nullptr;
  QDoubleSpinBox* edBorderWidth = nullptr;
  QPlainTextEdit* edText = nullptr;
  QSpinBox* edFontSize = nullptr;
  QComboBox* cmbShape = nullptr;
  // A QColor made without arguments is invalid, which is not the same as black; isValid tells the
  // two apart.
  QColor FFill;
  QColor FBorder;
  // Shared ownership keeps these services alive at least as long as the form holds them.
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceImageEn> FSvcImageEn;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// Has to run before the form is first asked for from aContainer.
void RegisterFormEditorImage(xqv::di::Container& aContainer);
