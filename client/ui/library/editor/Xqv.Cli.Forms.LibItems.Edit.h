#pragma once
// The library item editor: the one modal window through which a library
// item of any kind is created or edited. One instance serves every call for
// the life of the program (singleton registration); every entry operation
// resets the state it needs.
//
// An insert prepares an item of its kind under a parent and creates it only
// when OK is accepted; an edit loads the item, and in server mode shows the
// edit lock, which the author takes with the lock label. OK checks the name
// (made unique among the library's captions), runs the kind's validation and
// then its save through the library item API; any close releases the lock
// and moves the library's cursor to the item.
//
// The settings page is chosen by the gallery of the kind's entries: the
// Included, External and URL pages of files, the variable, raw-code,
// snippet, dynamic-content and folder pages, the image-map page and the
// pages of the items made by an editor of their own (bar codes, equations,
// counters). The raw-code and dynamic-content editors are frames resolved
// from the container.
#include <QByteArray>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceEvents;
class IXqvCliServiceStrings;
class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class IXqvCliServiceYouTube;
class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class QAction;
class QBuffer;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;
class TXqvRichViewEdit;

// A label that takes dropped files: the window decides whether a drag is
// accepted (on enter) and what a drop does.
class TXqvLibItemDropLabel : public QLabel {
 public:
  explicit TXqvLibItemDropLabel(QWidget* aParent = nullptr);
  std::function<bool(const QStringList& aFiles)> OnEnter;  // accepted?
  std::function<void(const QStringList& aFiles)> OnDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* anEvent) override;
  void dragMoveEvent(QDragMoveEvent* anEvent) override;
  void dropEvent(QDropEvent* anEvent) override;

 private:
  bool FAccepted = false;
};

// What the window asks of the project server about edit locks; the content
// API by default (tests replace them).
struct TXqvLibItemLockCalls {
  std::function<bool()> IsServerMode;
  std::function<QString()> UserName;
  std::function<bool(const QString& anItemId, QString& aLockUser)> IsLocked;
  std::function<bool(const QString& anItemId, bool doForce)> Lock;
  std::function<void(const QString& anItemId)> Unlock;
};

class TwinLibItemEdit : public TXqvForm, public IXqvCliFormLibItemEdit {
 public:
  // The settings pages, in the gallery's order.
  enum TPage {
    pgIncluded, pgVariable, pgRawCode, pgSnippet, pgFolder, pgImageMap, pgDynamicContent, pgExternal, pgUrl,
    pgBarcode, pgCounter, pgEquation, pgCount
  };

  explicit TwinLibItemEdit(QWidget* aParent = nullptr);
  ~TwinLibItemEdit() override;

  // ---- IXqvCliFormLibItemEdit
  int InsertFolder(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertBarcode(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertCounter(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertDocument(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertHtmlCode(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertPicture(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertImageMap(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertMovie(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertVariable(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertSnippet(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertEquation(const QString& aParentItem, bool isInsertedInEditor) override;
  int InsertDynamicContent(const QString& aParentItem, bool isInsertedInEditor) override;
  int EditLibraryItem(const QString& aLibraryItem) override;
  int EditLibraryItem(const QString& aLibraryItem, const TXqvLibItemEditOptions& aOptions) override;
  QString GetLibraryItemId() override { return FLibraryItemId; }
  QString GetCounterCaption() override;
  QString GetCounterId() override;

  // ---- state
  int LibraryItemKind() const { return FLibraryItemKind; }
  void SetLibraryItemKind(int aValue);
  bool InsertMode() const { return FInsertMode; }
  void SetInsertMode(bool aValue);
  bool InsertedInEditor() const { return FInsertedInEditor; }
  void SetInsertedInEditor(bool aValue);
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool aValue);
  QString IncludedFile() const { return FIncludedFile; }
  void SetIncludedFile(const QString& aValue);
  // True in insert mode; else when the included file is no longer the
  // stored content (a file was chosen, dropped, pasted or removed).
  bool IsIncludedFileChanged() const;
  QString ImageMapData() const { return FImageMapData; }
  void SetImageMapData(const QString& aValue);
  QByteArray PictureSource() const { return FPictureSource; }
  QByteArray SnippetData() const { return FSnippetData; }
  void SetSnippetData(const QByteArray& aValue) { FSnippetData = aValue; }
  QString BarcodeData() const { return FBarcodeData; }
  QString EquationData() const { return FEquationData; }
  // The PNG pictures the bar-code and equation pages show (empty: none).
  QByteArray BarcodePicture() const { return FBarcodePicture; }
  QByteArray EquationPicture() const { return FEquationPicture; }
  // The shapes the image-map view draws.
  int ImageMapShapeCount() const { return FImageMapShapes; }
  int HeaderImageIndex() const { return FHeaderImageIndex; }
  int LockImageIndex() const { return FLockImageIndex; }
  TXqvLibItemLockCalls& LockCalls() { return FLock; }

  // ---- gallery and pages
  void CheckEntry(TPage aPage);
  TPage CheckedEntry() const;
  bool IsEntryVisible(TPage aPage) const;
  QWidget* Page(TPage aPage) const;

  // ---- handlers (the buttons and actions call them)
  void lblLockUnlockClick();
  void UpdateLockStatus();
  void actnIncludedIncludeFileExecute();
  void actnIncludedRemoveFileExecute();
  void actnIncludedExportFileExecute();
  void actnDoUpdateWhenFileIncluded();  // captions and enabling of the file actions
  bool dropTargetIncludedEnter(const QStringList& aFiles);
  void dropTargetIncludedDrop(const QStringList& aFiles);
  bool dropTargetImgMapEnter(const QStringList& aFiles);
  void dropTargetImgMapDrop(const QStringList& aFiles);
  void edExternalPathPropertiesButtonClick();
  void edURLPropertiesButtonClick();
  void actnPropertiesResetExecute();
  // Gives every use of the picture or image map in the project's topics the
  // defaults shown in the grid.
  void actnPropertiesApplyToAllExecute();
  void actnSnippetUpdateExecute();
  void actnSnippetClearExecute();
  void lblEditExternalFileCaptionClick();
  void actnFolderExportContentExecute();
  void actnBarcodeUpdateExecute();
  void actnEquationUpdateExecute();
  void actnPastePictureExecute();
  void actnImgMapUpdateExecute();
  void actnIncludedEditImageExecute();
  // The picture that "Edit image..." would edit is an SVG (by the chosen
  // file's or the stored extension).
  bool IncludedPictureIsSvg() const;
  void actnIncludedConvertToImgMapExecute();
  void actnImgMapConvertToPictureExecute();
  void DoLoadSnippetPreview();
  // The file-dialog filter of the current kind (and page) and its folder key.
  QStringList KindDialogFilter(QString* aFolderKey = nullptr) const;

  // ---- controls (named as the form names them)
  QLabel* imgHeader = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QFrame* pnlLock = nullptr;
  QLabel* imgLock = nullptr;
  QPushButton* lblLockUnlock = nullptr;
  QLabel* lblLockInfo = nullptr;
  QWidget* pnlName = nullptr;
  QLineEdit* edItemName = nullptr;
  QWidget* pnlCustomize = nullptr;
  QListWidget* galCustomizeItem = nullptr;
  QWidget* pnlSettings = nullptr;
  QStackedWidget* pcItemSettings = nullptr;
  QWidget* pnlProperties = nullptr;
  QGroupBox* grpMovieProperties = nullptr;
  QGroupBox* grpPictureProperties = nullptr;
  QLineEdit* rowMovieWidth = nullptr;
  QLineEdit* rowMovieHeight = nullptr;
  QComboBox* rowPictureDefaultAlign = nullptr;
  QLineEdit* rowPictureDefaultAltText = nullptr;
  QLineEdit* rowPictureDefaultClassNames = nullptr;
  QLineEdit* rowPictureDefaultMarginsLeftRight = nullptr;
  QLineEdit* rowPictureDefaultMarginsTopBottom = nullptr;
  QLineEdit* rowPictureDefaultPadding = nullptr;
  QLineEdit* rowPictureDefaultWidth = nullptr;
  QLineEdit* rowPictureDefaultHeight = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QProgressBar* pbProgress = nullptr;
  // Included
  TXqvLibItemDropLabel* imgIncludedPreview = nullptr;
  QAction* actnIncludedIncludeFile = nullptr;
  QAction* actnPastePicture = nullptr;
  QAction* actnIncludedRemoveFile = nullptr;
  QAction* actnIncludedEditImage = nullptr;
  QAction* actnIncludedConvertToImgMap = nullptr;
  QAction* actnIncludedExportFile = nullptr;
  QToolButton* btnIncludedActions = nullptr;
  // External, URL
  QLineEdit* edExternalPath = nullptr;
  QPushButton* btnExternalBrowse = nullptr;
  QLabel* lblEditExternalFile = nullptr;
  QLineEdit* edURL = nullptr;
  QPushButton* btnShowURL = nullptr;
  QLabel* lblUrlVideoNote = nullptr;
  // Variable, snippet, folder
  QLineEdit* edVariableValue = nullptr;
  QAction* actnSnippetUpdate = nullptr;
  QAction* actnSnippetClear = nullptr;
  TXqvRichViewEdit* rvSnippet = nullptr;
  QAction* actnFolderExportContent = nullptr;
  // Image map
  TXqvLibItemDropLabel* imgImageMap = nullptr;
  QAction* actnImgMapIncludeFile = nullptr;
  QAction* actnImgMapRemoveFile = nullptr;
  QAction* actnImgMapUpdate = nullptr;
  QAction* actnImgMapEditImage = nullptr;
  QAction* actnImgMapConvertToPicture = nullptr;
  QAction* actnImgMapExportFile = nullptr;
  // Bar code, equation, counter
  QAction* actnBarcodeUpdate = nullptr;
  QLabel* imgBarcode = nullptr;
  QAction* actnEquationUpdate = nullptr;
  QLabel* imgEquation = nullptr;
  QGroupBox* grpCounterGlobal = nullptr;
  QGroupBox* grpCounterInstance = nullptr;
  QLineEdit* edCounterFormatWithCaption = nullptr;
  QLineEdit* edCounterFormatWithoutCaption = nullptr;
  QLineEdit* edCounterCaption = nullptr;
  QLineEdit* edCounterId = nullptr;
  // Properties toolbar
  QAction* actnPropertiesReset = nullptr;
  QAction* actnPropertiesApplyToAll = nullptr;
  // Where the two editor frames sit (their own widgets when resolved).
  QWidget* tabRawCode = nullptr;
  QWidget* tabDynamicContent = nullptr;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void done(int aResult) override;
  void keyPressEvent(QKeyEvent* anEvent) override;

 private:
  void BuildLayout();
  QWidget* BuildIncludedPage();
  QWidget* BuildExternalPage();
  QWidget* BuildUrlPage();
  QWidget* BuildVariablePage();
  QWidget* BuildSnippetPage();
  QWidget* BuildFolderPage();
  QWidget* BuildImageMapPage();
  QWidget* BuildBarcodePage();
  QWidget* BuildEquationPage();
  QWidget* BuildCounterPage();
  QWidget* BuildPropertiesPanel();
  void EmbedFrames();

  // The common steps of every insert, the kind's own clearing between.
  int DoInsert(const QString& aParentItem, int aKind, TPage anEntry, const std::function<void()>& aClear,
               const bool* anInsertedInEditor);
  void LoadLibraryItem(const QString& anItemId);
  void ShowLockState(int anImage, const QColor& aColor, const QString& anAction, const QString& anInfo);
  void AfterClose();
  // Validation and save of the kinds (the close step calls them).
  bool ValidateKind();
  void SaveKind();
  bool ValidateFileContent(bool doCheckSize);
  void SaveFileContent(bool isPicture);
  void LoadPictureProperties();
  void ResetPictureProperties();
  void SavePictureProperties();
  void ResetMovieProperties();
  void ShowPng(QLabel* anImage, const QByteArray& aPng);
  void ShowPreview();
  // The image-map view: the picture with the shapes of the image-map text.
  void DrawImageMapView();
  void UpdateTopicsAfterKindChange(const QString& anItemId);
  void ConvertKind(int aNewKind);
  QByteArray CurrentPictureBytes() const;
  void FillNameFromFile(const QString& aFile);
  bool ConfirmReplaceIncluded();
  QString RawCodeContent() const;
  void SetRawCodeContent(const QString& aContent);
  QString DynamicContent() const;
  void SetDynamicContent(const QString& aContent);

  int Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons);
  QString OpenFile(const QStringList& aFilter, const QString& aFolderKey);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  std::shared_ptr<IXqvCliServiceYouTube> FSvcYouTube;
  std::shared_ptr<IXqvCliFrameLibItemEditorRawCode> FFrameRawCode;
  std::shared_ptr<IXqvCliFrameLibItemEditorDynamicContent> FFrameDynamicContent;
  // The text kept for a kind whose editor frame is not there, so that an
  // edit never loses the stored content.
  QString FRawCodeText, FDynamicContentText;

  QString FLibraryItemId;
  QString FParentId;
  int FLibraryItemKind = 0;
  bool FInsertMode = false;
  bool FInsertedInEditor = false;
  bool FIsReadOnly = false;
  bool FCreating = true;
  int FClosingResult = 0;  // the result a close in progress asks for
  TXqvLibItemEditOptions FEditOptions;
  QString FIncludedFile;
  QByteArray FPictureSource;
  QByteArray FSnippetData;
  QString FImageMapData;
  QPixmap FImageMapPicture;  // the picture as the image-map view shows it
  double FImageMapScale = 1.0;
  int FImageMapShapes = 0;
  QString FBarcodeData, FEquationData;
  QByteArray FBarcodePicture, FEquationPicture;
  bool FDropAcceptIncluded = false, FDropAcceptImgMap = false;
  int FHeaderImageIndex = -1;
  int FLockImageIndex = -1;
  TXqvLibItemLockCalls FLock;
  QListWidgetItem* FEntries[pgCount] = {};
  QWidget* FPages[pgCount] = {};
  quint64 FSubLock = 0;
};

// The marker IncludedFile holds while the stored content stays.
inline constexpr char kXqvIncludedFileMarker[] = "(Included File)";

// Registers the window as the one IXqvCliFormLibItemEdit.
void RegisterFormLibItemEdit(xqv::di::Container& aContainer);
