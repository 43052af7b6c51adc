#pragma once
// The content editor (TwinEditorPopup, container singleton behind
// IXqvCliFormContentEditor): a modal window that edits one native rich-text
// stream that is not a topic (a snippet, a library override's snippet, the
// cover page or a header or footer of a report template) with its own
// ribbon of editing commands.
//
// Snippet mode uses the project's style templates (offered in the style
// group) and the program's hyperlink dialog; template mode uses no style
// templates, the standard hyperlink form and offers the built-in system
// variables. While the window is active its editor is the editing actions'
// default control and its own colours are the colour buttons' colours.
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Editor.DarkSkin.h"
#include "Xqv.Cli.Editor.ItemHints.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Forms.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_EditorHelper.h"

class QAction;
class QImage;
class TXqvBarFontNameCombo;
class TXqvBarManager;
class TXqvGalleryGroupItem;
class TXqvDevExColorPicker;
class TXqvGalleryItem;
class TFontInfo;
class QBuffer;
class QComboBox;
class QLabel;
class QMenu;
class QScreen;
class QSlider;
class QTabWidget;
class QToolBar;
class QToolButton;
class IXqvCliServiceEvents;
class IXqvCliServiceRichView;
class IXqvCliServiceRichViewDevExpressPopupMenu;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;

// The window's edit control: the program's edit control with the item hints
// of the editing windows, shown in the dark skin while the program has it.
class TXqvContentEdit : public TXqvDarkSkinView<TXqvRichViewEdit> {
 public:
  using TXqvDarkSkinView<TXqvRichViewEdit>::TXqvDarkSkinView;
  TXqvItemHints& Hints() const { return FHints; }
  QString HintFor(TCustomRVData& aData, int anItemNo) const { return ItemHint(aData, anItemNo); }

 protected:
  QString ItemHint(TCustomRVData& aData, int anItemNo) const override;

 private:
  mutable TXqvItemHints FHints;
};

class TwinEditorPopup : public TXqvRibbonForm,
                        public virtual IXqvCliFormContentEditor,
                        public IXqvFormHandlesTextAndParagraphColors {
 public:
  explicit TwinEditorPopup(QWidget* aParent = nullptr);
  ~TwinEditorPopup() override;

  // ---- the window's operations
  int EditFile(const QString& aDocumentFile, bool isSnippetMode) override;
  int EditStream(QBuffer& aDocumentStream, bool isSnippetMode, int aSelStart, int aSelLength,
                 int aLinearPos) override;

  // ---- the colours its colour buttons apply
  TColor GetCurrentParaColor() override { return FCurrentParagraphBackColor; }
  TColor GetCurrentHighlightColor() override { return FCurrentTextBackColor; }
  TColor GetCurrentTextColor() override { return FCurrentTextColor; }
  void SetCurrentParaColor(TColor aValue) override;
  void SetCurrentHighlightColor(TColor aValue) override;
  void SetCurrentTextColor(TColor aValue) override;

  // ---- commands (also for checks)
  void actnSaveAndCloseExecute();
  void actnCancelAndCloseExecute();
  void actnTextColorExecute();
  void actnTextBackColorExecute();
  void actnParagraphBackColorExecute();
  void actnShowSpecialCharactersExecute();
  void actnInsertAnchorExecute();
  // A click on the table grid's cell anIndex (from 0): a table of
  // anIndex div 10 + 1 rows and anIndex mod 10 + 1 columns.
  void barGalInsertTableClick(int anIndex);
  // The pointer over a cell of the grid: the cells from the first row and
  // column up to it are highlighted; dropping the grid down clears them.
  void barGalInsertTableHotTrackedItemChanged(TXqvGalleryGroupItem* anItem);
  void barGalInsertTablePopup();
  // A font name or size typed or chosen in the boxes.
  void barComboFontNameChange(const QString& aName);
  void barComboFontSizeChange(const QString& aSize);
  // The style gallery's item of a style template.
  void barGroupGalleryStylesClick(int aStyleTemplateId);
  // The zoom as the track bar sets it (clamped to 10..500).
  void SetZoomLevel(int aPercent);
  int ZoomLevel() const { return FZoomLevel; }
  // Ctrl with the mouse wheel: one step of 10 up or down.
  void ZoomStep(bool isUp);
  // The logical resolution of the screen the window is on.
  int WindowDpi() const;
  // After a paste: the document cleaned of the items it cannot hold here.
  void rvEditorAfterPaste();
  // Activation and deactivation of the window.
  void FormActivate();
  void FormDeactivate();

  // ---- parts (for checks)
  TXqvContentEdit* rvEditor() const { return FEdit; }
  QTabWidget* barRibbon() const { return FRibbon; }
  QToolBar* barGroupStyles() const { return FStylesGroup; }
  QToolButton* barBtnInsertSytemVariable() const { return FSystemVariablesButton; }
  QMenu* SystemVariablesMenu() const { return FSystemVariablesMenu; }
  TXqvBarFontNameCombo* barComboFontName() const { return FFontName; }
  QComboBox* barComboFontSize() const { return FFontSize; }
  QSlider* trackZoomLevel() const { return FZoom; }
  QLabel* barLblZoomLevel() const { return FZoomLabel; }
  bool SnippetMode() const { return FSnippetMode; }
  // The style gallery's entries: style template ids in order; the one shown
  // selected (-1: none).
  QList<int> GalleryStyleIds() const;
  int GallerySelectedStyleId() const;
  TXqvGalleryItem* barGroupGalleryStyles() const { return FStylesGallery; }
  TXqvGalleryItem* barGalInsertTable() const { return FTableGrid; }
  // The cells the grid shows highlighted (indexes from 0).
  QList<int> HighlightedTableCells() const;
  // The window's entries appended to the context menu as it opens.
  void DoOnPopup(QObject* aMenu);
  IXqvCliServiceRichViewDevExpressPopupMenu* PopupMenuService() const { return FSvcRichViewDevExPopupMenu.get(); }
  void barGroupGalleryStylesPopup();
  void barGroupGalleryStylesCloseUp();
  // The 64 x 30 preview of a style template's font (white left transparent).
  static QImage StylePreview(const TFontInfo& aFont);
  // The colour pickers of the three colour buttons' drop-downs.
  TXqvDevExColorPicker* TextColorPicker() const { return FTextColorPicker.get(); }
  TXqvDevExColorPicker* TextBackColorPicker() const { return FTextBackColorPicker.get(); }
  TXqvDevExColorPicker* ParagraphBackColorPicker() const { return FParagraphBackColorPicker.get(); }
  QAction* Command(const QString& aName) const;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  bool event(QEvent* anEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void BuildLayout();
  void BuildSystemVariables();
  void SetupEditor();
  void SetupPopupMenu();
  void SetMode(bool isSnippetMode);
  void LoadDocument();
  // False, with the author told why, when the file cannot be written.
  bool SaveDocument();
  void RebuildStyleGallery();
  void FollowCaretStyles();
  // The document's resolution from the zoom and the window's resolution.
  void ApplyZoom();
  void FollowScreen(QScreen* aScreen);
  int Run();
  void AttachToControlPanel(bool doAttach);
  void ApplyColor(int aCode);
  void RepaintColorButtons();
  void ApplyFont(const std::function<void(TFontInfo&)>& aChange);
  [[noreturn]] void LogAndRaise(const QString& aTrace);
  void LogOnly(const QString& aTrace);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  std::shared_ptr<IXqvCliServiceRichViewDevExpressPopupMenu> FSvcRichViewDevExPopupMenu;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::vector<std::function<void()>> FUnsubscribe;

  QString FDocumentFile;
  QBuffer* FDocumentStream = nullptr;  // not owned
  bool FSnippetMode = true;
  bool FSavedOnClose = false;
  bool FLoading = false;
  bool FSystemVariablesBuilt = false;
  bool FUpdatingFontCombo = false;
  TColor FCurrentTextColor = clBlack;
  TColor FCurrentTextBackColor = clNone;
  TColor FCurrentParagraphBackColor = clNone;
  int FZoomLevel = 100;
  QMetaObject::Connection FScreenConnection;
  QMetaObject::Connection FDpiConnection;

  TXqvContentEdit* FEdit = nullptr;
  QTabWidget* FRibbon = nullptr;
  QToolBar* FStylesGroup = nullptr;
  QToolButton* FSystemVariablesButton = nullptr;
  QMenu* FSystemVariablesMenu = nullptr;
  TXqvBarFontNameCombo* FFontName = nullptr;
  QComboBox* FFontSize = nullptr;
  QSlider* FZoom = nullptr;
  QLabel* FZoomLabel = nullptr;
  std::vector<QAction*> FOwnActions;
  TXqvBarManager* FBars = nullptr;
  TXqvGalleryItem* FStylesGallery = nullptr;
  bool FSelectingGalleryItem = false;
  TXqvGalleryItem* FTableGrid = nullptr;
  bool FSelectingTableItem = false;
  int FOldBarGroupGalleryStylesColumnCount = -1;
  std::unique_ptr<TXqvDevExColorPicker> FTextColorPicker;
  std::unique_ptr<TXqvDevExColorPicker> FTextBackColorPicker;
  std::unique_ptr<TXqvDevExColorPicker> FParagraphBackColorPicker;
};

// The container registration (singleton).
void RegisterFormEditorContent(xqv::di::Container& aContainer);
