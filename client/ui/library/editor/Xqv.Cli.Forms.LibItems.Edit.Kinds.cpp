// The library item editor's pages: files included, external or by address
// (pictures, movies, documents), text kinds (variables, raw code, snippets,
// dynamic content), folders, image maps, and the kinds made by an editor of
// their own (bar codes, equations, counters); how each is loaded, checked
// and stored.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include "Xqv.Cli.Analyzer.Modifiers.h"
#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Forms.LibItems.Edit.h"
#include "Xqv.Cli.ImageMap.Areas.h"
#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Services.YouTube.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "XqvRichViewEdit.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// Each of these four constants is one dialog filter entry: a description, a bar, then the patterns
// parted by semicolons. KindDialogFilter shows them translated in the open dialog, and the drop
// handlers check a dropped file's extension against the images, movies and documents lists. A
// format added to one of them is therefore offered in the dialog and accepted by dropping.
const char kAllFiles[] = "All Files  (*.*)|*.*";
const char kAllDocuments[] = "All documents|*.docx;*.htm;*.html;*.md;*.rtf;*.txt";
const char kAllImages[] = "All images|*.bmp;*.emf;*.gif;*.jpg;*.jpeg;*.png;*.svg;*.tif;*.tiff;*.wmf";
const char kAllMovies[] = "All movie formats|*.avi;*.mov;*.mpg;*.mpeg;*.mp4;*.ogg;*.ogv;*.rm;*.ram;*.swf;*.wmv";
const char kFileMissing[] =
    "No file have been included or the included file doesn't exist on disk. Please include a valid file.";
// The %s is filled by ValidateFileContent with a translated phrase naming the field, so a
// translation of this text has to keep the placeholder.
const char kEmptyField[] = "Empty field. Please enter a valid %s.";
const char kReplaceIncluded[] = "Replace existing included file ? This action can't be undone.";

// True for an existing regular file alone; a folder, a missing path and an empty string all give
// false. Callers also use it to tell a path chosen on disk from the marker that stands for content
// already in the library.
bool IsFile(const QString& aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isFile(); }

// The extension as the library stores it is taken from the file name (the
// last segment of a path or an address), so that a dot in a host name is
// never taken for one.
QString ExtensionOf(const QString& aPathOrUrl) {
  // Returns the extension with its dot, or an empty string when there is none. For an https
  // address whose path ends in /media/clip.mp4 followed by a query, the path alone is examined, so
  // the query can't leak into the result and ".mp4" comes back. A name such as "pack.tar.gz" gives
  // ".gz", the part after the last dot.
  QString name = aPathOrUrl;
  const QUrl url(aPathOrUrl);
  // A scheme of one letter is a Windows drive: "C:/pics/logo.png" parses as an address with scheme
  // "c", and the size check keeps it a plain path. An address with a host but no path leaves an
  // empty name and so an empty extension.
  if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) name = url.path();
  const QString suffix = QFileInfo(name).suffix();
  return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// A file that can't be opened gives the same empty array as an empty file. That suits the preview,
// which shows nothing in either case; code that must report a failed read has to open the file
// itself, as the export does.
QByteArray ReadFileBytes(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the bytes the library holds for an item. A missing library, an empty id and a null buffer
// all end as an empty array, so callers test for emptiness and need no null checks. data() returns
// the whole buffer, wherever its read position stands.
QByteArray StoredContent(const QString& anItemId) {
  if (!XqvLibraryItems || anItemId.isEmpty()) return {};
  std::unique_ptr<QBuffer> b = XqvLibraryItems->GetItemContent(anItemId);
  return b ? b->data() : QByteArray();
}

// Wraps bytes in a buffer owned by the caller, open and positioned at the start. The data must be
// set before the buffer is opened, because QBuffer ignores setData while it is open. Empty input
// still gives an open, empty buffer and not a null pointer, which matters to callers that pass
// get() on to the library.
std::unique_ptr<QBuffer> BufferOf(const QByteArray& aBytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(aBytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

QToolBar* PageToolBar(QWidget* aPage, const QString& aCaption) {
  auto* bar = new QToolBar(aCaption, aPage);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return bar;
}

// The object name is the stable handle of the action, since the caption is translated and may
// change at run time. An empty hint falls back to the caption. The action belongs to the toolbar,
// so nobody has to delete it.
QAction* AddAction(QToolBar* aBar, const char* aName, const QString& aCaption, const QString& aHint) {
  QAction* a = aBar->addAction(aCaption);
  a->setObjectName(QString::fromLatin1(aName));
  a->setToolTip(aHint.isEmpty() ? aCaption : aHint);
  return a;
}

QAction* AddMenuAction(QMenu* aMenu, const char* aName, const QString& aCaption, const QString& aHint = QString()) {
  QAction* a = aMenu->addAction(aCaption);
  a->setObjectName(QString::fromLatin1(aName));
  if (!aHint.isEmpty()) a->setToolTip(aHint);
  return a;
}

QLabel* Description(QWidget* aPage, const QString& aText) {
  auto* l = new QLabel(aText, aPage);
  l->setWordWrap(true);
  return l;
}

// The layout installs itself on the page and is owned by it. The page builders rely on this when
// they cast page->layout() to QVBoxLayout without a check, so a different layout type here would
// break each of them.
QWidget* NewPage(QWidget* aParent, const char* aName) {
  auto* page = new QWidget(aParent);
  page->setObjectName(QString::fromLatin1(aName));
  new QVBoxLayout(page);
  return page;
}

// A picture's bytes as a pixmap at most aMax (own size when smaller).
QPixmap PixmapOf(const QByteArray& aBytes, const QSize& aMax) {
  // Needs the library's picture reader, since it also handles formats that QPixmap may not.
  // Unreadable or empty bytes give a null pixmap, which ShowPreview takes as "nothing to show".
  if (aBytes.isEmpty() || !XqvLibraryItemsEx) return {};
  std::unique_ptr<TXqvPicture> picture = XqvLibraryItemsEx->PictureFromBytes(aBytes);
  if (!picture || picture->GetEmpty()) return {};
  QSize size = picture->Size();
  // Shrinks but never enlarges. With a limit of 480 x 360, a picture of 1000 x 500 becomes 480 x
  // 240, while one of 200 x 100 keeps its size.
  if (size.width() > aMax.width() || size.height() > aMax.height()) size.scale(aMax, Qt::KeepAspectRatio);
  // Integer scaling can round a very flat picture down to no height: 5000 x 2 within 480 x 360
  // gives 480 x 0. A pixmap with a zero side is null and can't be painted on, so each side is
  // raised to at least 1. The transparent fill is needed too, as a new pixmap holds undefined
  // pixels.
  QPixmap pixmap(size.expandedTo(QSize(1, 1)));
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  picture->Draw(painter, QRect(QPoint(0, 0), size));
  return pixmap;
}

// The video service's embed form of a watch address; empty while the
// service offers no conversion.
template <class TService>
QString EmbedAddressOf(TService& aService, const QString& anUrl) {
  // The requires test has to live in a template: there the branch not taken is discarded, so the
  // call may name a method the service type lacks. An empty result makes ValidateFileContent skip
  // the question about converting the address.
  if constexpr (requires { aService.ConvertYouTubeURLToEmbed(anUrl); })
    return aService.ConvertYouTubeURLToEmbed(anUrl);
  else
    return QString();
}

// Raw code is empty when it has no text, or when it is the structured form
// of three empty texts (the frame answers that form for empty editors).
bool IsRawCodeEmpty(const QString& aContent) {
  // Text that isn't in the structured form counts as filled as soon as it has one character. A
  // structured text counts as empty when its HTML, Markdown and plain text parts are all empty, so
  // one filled part is enough to pass ValidateKind.
  if (aContent.isEmpty()) return true;
  QString html, markdown, text;
  return TXqvRawCodeContent::TryLoadStructuredContent(aContent, html, markdown, text) && html.isEmpty() &&
         markdown.isEmpty() && text.isEmpty();
}

}  // namespace

// ------------------------------------------------------------------ pages

QWidget* TwinLibItemEdit::BuildIncludedPage() {
  // Builds the page for a file kept in the project. The image map page has its own buttons but
  // calls the same include, remove, export and edit methods, so a change to those methods affects
  // both pages.
  QWidget* page = NewPage(pcItemSettings, "tabIncluded");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Include a file within the project archive. Note: the more files are "
                                       "included, the larger the project archive becomes.")));
  QToolBar* bar = PageToolBar(page, XqvTr("Included file"));
  actnIncludedIncludeFile = AddAction(bar, "actnIncludedIncludeFile", XqvTr("Include file..."),
                                      XqvTr("Include / Replace file"));
  actnPastePicture = AddAction(bar, "actnPastePicture", XqvTr("Paste"), QString());
  actnIncludedRemoveFile = AddAction(bar, "actnIncludedRemoveFile", XqvTr("Remove file..."),
                                     XqvTr("Remove file from project"));
  btnIncludedActions = new QToolButton(bar);
  btnIncludedActions->setObjectName(QStringLiteral("actnIncludedActions"));
  btnIncludedActions->setText(XqvTr("Actions"));
  btnIncludedActions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btnIncludedActions);
  actnIncludedEditImage = AddMenuAction(menu, "actnIncludedEditImage", XqvTr("Edit image..."));
  actnIncludedConvertToImgMap = AddMenuAction(menu, "actnIncludedConvertToImgMap", XqvTr("Convert to image map..."),
                                              XqvTr("Convert the picture to an image map"));
  menu->addSeparator();
  actnIncludedExportFile = AddMenuAction(menu, "actnIncludedExportFile", XqvTr("Export file..."),
                                         XqvTr("Export file to disk"));
  btnIncludedActions->setMenu(menu);
  bar->addWidget(btnIncludedActions);
  l->addWidget(bar);
  imgIncludedPreview = new TXqvLibItemDropLabel(page);
  imgIncludedPreview->setObjectName(QStringLiteral("imgIncludedPreview"));
  // Entering and dropping work as a pair: the first decides whether the dragged files are
  // acceptable and remembers the answer, the second acts on that answer.
  imgIncludedPreview->OnEnter = [this](const QStringList& aFiles) { return dropTargetIncludedEnter(aFiles); };
  imgIncludedPreview->OnDrop = [this](const QStringList& aFiles) { dropTargetIncludedDrop(aFiles); };
  l->addWidget(imgIncludedPreview, 1);
  connect(actnIncludedIncludeFile, &QAction::triggered, this, [this] { actnIncludedIncludeFileExecute(); });
  connect(actnPastePicture, &QAction::triggered, this, [this] { actnPastePictureExecute(); });
  connect(actnIncludedRemoveFile, &QAction::triggered, this, [this] { actnIncludedRemoveFileExecute(); });
  connect(actnIncludedConvertToImgMap, &QAction::triggered, this, [this] { actnIncludedConvertToImgMapExecute(); });
  connect(actnIncludedExportFile, &QAction::triggered, this, [this] { actnIncludedExportFileExecute(); });
  connect(actnIncludedEditImage, &QAction::triggered, this, [this] { actnIncludedEditImageExecute(); });
  // The menu's actions are brought up to date just before it opens, and the clipboard signal on
  // the next line does the same for Paste whenever the clipboard changes. The clipboard outlives
  // this window; passing "this" as the context object makes Qt drop the connection when the window
  // is destroyed, so the lambda can't run on a dead window.
  connect(menu, &QMenu::aboutToShow, this, [this] { actnDoUpdateWhenFileIncluded(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { actnDoUpdateWhenFileIncluded(); });
  return page;
}

// Builds the page for a file that is read at generation time. Only the path is kept for such an
// item; browsing fills in the path and may propose an item name, while the link below opens the
// file itself in the content editor.
QWidget* TwinLibItemEdit::BuildExternalPage() {
  QWidget* page = NewPage(pcItemSettings, "tabExternal");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Include a file from a drive or a network location at generation time. "
                                       "Specified path can be absolute or relative to the project's location.")));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(XqvTr("File path:"), page));
  edExternalPath = new QLineEdit(page);
  edExternalPath->setObjectName(QStringLiteral("edExternalPath"));
  row->addWidget(edExternalPath, 1);
  btnExternalBrowse = new QPushButton(XqvTr("..."), page);
  btnExternalBrowse->setObjectName(QStringLiteral("btnExternalBrowse"));
  row->addWidget(btnExternalBrowse);
  l->addLayout(row);
  // The label holds an HTML anchor so that Qt emits linkActivated when it is clicked. The "#"
  // target is never followed, and external links must stay off on this label for the signal to
  // arrive.
  lblEditExternalFile = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(XqvTr("Edit file...")), page);
  lblEditExternalFile->setObjectName(QStringLiteral("lblEditExternalFile"));
  l->addWidget(lblEditExternalFile);
  l->addStretch();
  connect(btnExternalBrowse, &QPushButton::clicked, this, [this] { edExternalPathPropertiesButtonClick(); });
  connect(lblEditExternalFile, &QLabel::linkActivated, this, [this] { lblEditExternalFileCaptionClick(); });
  return page;
}

// The address typed here is stored as text. The button opens it in the browser just as it stands
// in the field, before any validation or conversion to an embed address.
QWidget* TwinLibItemEdit::BuildUrlPage() {
  QWidget* page = NewPage(pcItemSettings, "tabURL");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Specify the network or online location to display at viewing time. Note: "
                                       "only compatible with CHM and HTML documentation formats as well as some "
                                       "ePub readers.")));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(XqvTr("URL:"), page));
  edURL = new QLineEdit(page);
  edURL->setObjectName(QStringLiteral("edURL"));
  row->addWidget(edURL, 1);
  btnShowURL = new QPushButton(XqvTr("Show URL"), page);
  btnShowURL->setObjectName(QStringLiteral("btnShowURL"));
  row->addWidget(btnShowURL);
  l->addLayout(row);
  lblUrlVideoNote = Description(page, XqvTr("Note: the address of a YouTube or Vimeo video is written with the "
                                            "player's embed code of that service."));
  lblUrlVideoNote->setObjectName(QStringLiteral("lblUrlVideoNote"));
  l->addWidget(lblUrlVideoNote);
  l->addStretch();
  connect(btnShowURL, &QPushButton::clicked, this, [this] { edURLPropertiesButtonClick(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildVariablePage() {
  QWidget* page = NewPage(pcItemSettings, "tabVariable");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Placeholder for textual content: placing a variable in multiple topics and "
                                       "updating its value will update each instance of that variable.")));
  l->addWidget(new QLabel(XqvTr("Value:"), page));
  edVariableValue = new QLineEdit(page);
  edVariableValue->setObjectName(QStringLiteral("edVariableValue"));
  l->addWidget(edVariableValue);
  l->addStretch();
  return page;
}

QWidget* TwinLibItemEdit::BuildSnippetPage() {
  QWidget* page = NewPage(pcItemSettings, "tabSnippet");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Snippets are reusable pieces of rich text content, including formatted "
                                       "text, tables, images, variables...")));
  QToolBar* bar = PageToolBar(page, XqvTr("Snippet"));
  actnSnippetUpdate = AddAction(bar, "actnSnippetUpdate", XqvTr("Update snippet..."), XqvTr("Update snippet content"));
  actnSnippetClear = AddAction(bar, "actnSnippetClear", XqvTr("Clear snippet"), XqvTr("Clear snippet content"));
  l->addWidget(bar);
  // A preview, not a place to type: DoLoadSnippetPreview leaves it read-only. The content itself
  // lives in FSnippetData and is changed through the content editor or the clear action, each
  // followed by a reload of this control.
  rvSnippet = new TXqvRichViewEdit(page);
  rvSnippet->setObjectName(QStringLiteral("rvSnippet"));
  l->addWidget(rvSnippet, 1);
  connect(actnSnippetUpdate, &QAction::triggered, this, [this] { actnSnippetUpdateExecute(); });
  connect(actnSnippetClear, &QAction::triggered, this, [this] { actnSnippetClearExecute(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildFolderPage() {
  QWidget* page = NewPage(pcItemSettings, "tabFolder");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Folders can contain any library item including sub-folders. They can't be "
                                       "placed in topics.")));
  QToolBar* bar = PageToolBar(page, XqvTr("Folder"));
  // Export walks the children of a stored folder, so the action is disabled in insert mode, when
  // the folder has no item in the library yet.
  actnFolderExportContent = AddAction(bar, "actnFolderExportContent", XqvTr("Export Content..."), QString());
  l->addWidget(bar);
  l->addStretch();
  connect(actnFolderExportContent, &QAction::triggered, this, [this] { actnFolderExportContentExecute(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildImageMapPage() {
  QWidget* page = NewPage(pcItemSettings, "tabImageMap");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Image with clickable shapes linking to topics, files or online content. "
                                       "Note: only compatible with CHM and HTML documentation formats as well as "
                                       "some ePub readers.")));
  QToolBar* bar = PageToolBar(page, XqvTr("Image map"));
  actnImgMapIncludeFile = AddAction(bar, "actnImgMapIncludeFile", XqvTr("Include file..."),
                                    XqvTr("Include / Replace file"));
  actnImgMapRemoveFile = AddAction(bar, "actnImgMapRemoveFile", XqvTr("Remove file..."),
                                   XqvTr("Remove file from project"));
  actnImgMapUpdate = AddAction(bar, "actnImgMapUpdate", XqvTr("Update image map..."),
                               XqvTr("Update image map's shapes"));
  auto* actions = new QToolButton(bar);
  actions->setObjectName(QStringLiteral("actnImgMapActions"));
  actions->setText(XqvTr("Actions"));
  actions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(actions);
  actnImgMapEditImage = AddMenuAction(menu, "actnImgMapEditImage", XqvTr("Edit image..."));
  actnImgMapConvertToPicture = AddMenuAction(menu, "actnImgMapConvertToPicture", XqvTr("Convert to picture..."),
                                             XqvTr("Convert the image map to a picture"));
  menu->addSeparator();
  actnImgMapExportFile = AddMenuAction(menu, "actnImgMapExportFile", XqvTr("Export file..."),
                                       XqvTr("Export file to disk"));
  actions->setMenu(menu);
  bar->addWidget(actions);
  l->addWidget(bar);
  imgImageMap = new TXqvLibItemDropLabel(page);
  imgImageMap->setObjectName(QStringLiteral("imgImageMap"));
  imgImageMap->OnEnter = [this](const QStringList& aFiles) { return dropTargetImgMapEnter(aFiles); };
  imgImageMap->OnDrop = [this](const QStringList& aFiles) { dropTargetImgMapDrop(aFiles); };
  l->addWidget(imgImageMap, 1);
  // These buttons share the handlers of the included file page. That works because the handlers
  // choose by FLibraryItemKind and FIncludedFile, not by the page they were called from.
  connect(actnImgMapIncludeFile, &QAction::triggered, this, [this] { actnIncludedIncludeFileExecute(); });
  connect(actnImgMapRemoveFile, &QAction::triggered, this, [this] { actnIncludedRemoveFileExecute(); });
  connect(actnImgMapExportFile, &QAction::triggered, this, [this] { actnIncludedExportFileExecute(); });
  connect(actnImgMapUpdate, &QAction::triggered, this, [this] { actnImgMapUpdateExecute(); });
  connect(actnImgMapEditImage, &QAction::triggered, this, [this] { actnIncludedEditImageExecute(); });
  connect(actnImgMapConvertToPicture, &QAction::triggered, this, [this] { actnImgMapConvertToPictureExecute(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildBarcodePage() {
  QWidget* page = NewPage(pcItemSettings, "tabBarCode");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Barcode or QR code represent data in a visual, machine-readable form.")));
  QToolBar* bar = PageToolBar(page, XqvTr("Barcode"));
  actnBarcodeUpdate = AddAction(bar, "actnBarcodeUpdate", XqvTr("Update barcode..."), XqvTr("Update barcode content"));
  l->addWidget(bar);
  // Shows the PNG made by the barcode editor. ShowPng replaces its content with "(Empty)" when
  // there is no picture, and ValidateKind refuses to save the item in that state.
  imgBarcode = new QLabel(page);
  imgBarcode->setObjectName(QStringLiteral("imgBarcode"));
  imgBarcode->setAlignment(Qt::AlignCenter);
  l->addWidget(imgBarcode, 1);
  connect(actnBarcodeUpdate, &QAction::triggered, this, [this] { actnBarcodeUpdateExecute(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildEquationPage() {
  QWidget* page = NewPage(pcItemSettings, "tabEquation");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Define mathematical equations and expressions using Scrivane's equation "
                                       "editor.")));
  QToolBar* bar = PageToolBar(page, XqvTr("Equation"));
  actnEquationUpdate = AddAction(bar, "actnEquationUpdate", XqvTr("Update equation..."),
                                 XqvTr("Update equation content"));
  l->addWidget(bar);
  imgEquation = new QLabel(page);
  imgEquation->setObjectName(QStringLiteral("imgEquation"));
  imgEquation->setAlignment(Qt::AlignCenter);
  l->addWidget(imgEquation, 1);
  connect(actnEquationUpdate, &QAction::triggered, this, [this] { actnEquationUpdateExecute(); });
  return page;
}

QWidget* TwinLibItemEdit::BuildCounterPage() {
  QWidget* page = NewPage(pcItemSettings, "tabCounter");
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->addWidget(Description(page, XqvTr("Counters are used throughout the documentation to count and list elements "
                                       "such as tables, figures ...")));
  // The two groups have different reach. The global formats belong to the library item and are
  // stored with it; the caption and id in the second group belong to one placed counter, and
  // SaveKind writes them to that reference and not to the library.
  grpCounterGlobal = new QGroupBox(XqvTr("Global settings"), page);
  grpCounterGlobal->setObjectName(QStringLiteral("grpCounterGlobal"));
  auto* g = new QGridLayout(grpCounterGlobal);
  edCounterFormatWithCaption = new QLineEdit(grpCounterGlobal);
  edCounterFormatWithCaption->setObjectName(QStringLiteral("edCounterFormatWithCaption"));
  edCounterFormatWithoutCaption = new QLineEdit(grpCounterGlobal);
  edCounterFormatWithoutCaption->setObjectName(QStringLiteral("edCounterFormatWithoutCaption"));
  g->addWidget(new QLabel(XqvTr("Caption format:"), grpCounterGlobal), 0, 0);
  g->addWidget(edCounterFormatWithCaption, 0, 1);
  g->addWidget(new QLabel(XqvTr("Empty caption format:"), grpCounterGlobal), 1, 0);
  g->addWidget(edCounterFormatWithoutCaption, 1, 1);
  const std::pair<const char*, const char*> legend[] = {
      {"{caption}", "Replaced by the instance's caption"},
      {"{n}", "Counter number as an integer value"},
      {"{r} or {R}", "Counter number as lowercase or uppercase Roman value"},
      {"{a} or {A}", "Counter number as lowercase or uppercase alpha value"}};
  // The legend continues the grid below the two format fields, which take rows 0 and 1. Its four
  // entries land on rows 2 to 5; r is advanced once per entry, by the second call, so that key and
  // text share a row.
  int r = 2;
  for (const auto& [key, text] : legend) {
    g->addWidget(new QLabel(QString::fromLatin1(key), grpCounterGlobal), r, 0);
    g->addWidget(new QLabel(XqvTr(text), grpCounterGlobal), r++, 1);
  }
  l->addWidget(grpCounterGlobal);
  grpCounterInstance = new QGroupBox(XqvTr("Instance settings"), page);
  grpCounterInstance->setObjectName(QStringLiteral("grpCounterInstance"));
  auto* i = new QGridLayout(grpCounterInstance);
  edCounterCaption = new QLineEdit(grpCounterInstance);
  edCounterCaption->setObjectName(QStringLiteral("edCounterCaption"));
  edCounterId = new QLineEdit(grpCounterInstance);
  edCounterId->setObjectName(QStringLiteral("edCounterId"));
  i->addWidget(new QLabel(XqvTr("Caption:"), grpCounterInstance), 0, 0);
  i->addWidget(edCounterCaption, 0, 1);
  i->addWidget(new QLabel(XqvTr("Id:"), grpCounterInstance), 1, 0);
  i->addWidget(edCounterId, 1, 1);
  l->addWidget(grpCounterInstance);
  l->addStretch();
  return page;
}

// ------------------------------------------------------------------ frames' content

QString TwinLibItemEdit::RawCodeContent() const { return FFrameRawCode ? FFrameRawCode->GetContent() : FRawCodeText; }
void TwinLibItemEdit::SetRawCodeContent(const QString& aContent) {
  // Writes to both places, so the content survives whether or not the frame exists at this moment.
  // The dynamic content pair below keeps the same rule with its own field and frame.
  FRawCodeText = aContent;
  if (FFrameRawCode) FFrameRawCode->SetContent(aContent);
}
QString TwinLibItemEdit::DynamicContent() const {
  return FFrameDynamicContent ? FFrameDynamicContent->GetContent() : FDynamicContentText;
}
void TwinLibItemEdit::SetDynamicContent(const QString& aContent) {
  FDynamicContentText = aContent;
  if (FFrameDynamicContent) FFrameDynamicContent->SetContent(aContent);
}

// ------------------------------------------------------------------ included file

QStringList TwinLibItemEdit::KindDialogFilter(QString* aFolderKey) const {
  // Picks the dialog's filters and the key of the remembered folder by the item's kind. Kinds 6, 7
  // and 13 have filters of their own only while the external page is chosen, since their other
  // page takes typed content and no file. aFolderKey may be null when the caller doesn't need the
  // key.
  QString key;
  QStringList filter;
  const bool external = CheckedEntry() == pgExternal;
  switch (FLibraryItemKind) {
    case 3:
      filter = {XqvTr(kAllDocuments), XqvTr("HTML file  (*.html;*.htm)|*.html;*.htm"),
                XqvTr("Markdown file  (*.md)|*.md"), XqvTr("Text file  (*.txt)|*.txt"),
                XqvTr("Word document  (*.docx;*.rtf)|*.docx;*.rtf"), XqvTr(kAllFiles)};
      key = QStringLiteral("Documents");
      break;
    case 1:
    case 9:
      filter = {XqvTr(kAllImages), XqvTr("Bitmaps  (*.bmp)|*.bmp"), XqvTr("GIF images  (*.gif)|*.gif"),
                XqvTr("JPEG images  (*.jpg; *.jpeg)|*.jpg;*.jpeg"), XqvTr("PNG images  (*.png)|*.png"),
                XqvTr("SVG images  (*.svg)|*.svg"), XqvTr("Windows metafiles  (*.emf; *.wmf)|*.emf;*.wmf"),
                XqvTr("TIFF images  (*.tif; *.tiff)|*.tif;*.tiff"), XqvTr(kAllFiles)};
      key = QStringLiteral("Pictures");
      break;
    case 2:
      filter = {XqvTr(kAllMovies), XqvTr("Audio Video Interleave file  (*.avi)|*.avi"),
                XqvTr("Apple QuickTime movie  (*.mov)|*.mov"),
                XqvTr("MPEG file  (*.mpg;*.mpeg;*.mp4)|*.mpg;*.mpeg;*.mp4"),
                XqvTr("Ogg Vorbis video  (*.ogg;*.ogv)|*.ogg;*.ogv"), XqvTr("RealPlayer video  (*.rm;*.ram)|*.rm;*.ram"),
                XqvTr("Flash media file  (*.swf)|*.swf"), XqvTr("Windows media video  (*.wmv)|*.wmv"),
                XqvTr(kAllFiles)};
      key = QStringLiteral("Movies");
      break;
    case 6:
      if (external) {
        filter = {XqvTr("HTML file  (*.html;*.htm)|*.html;*.htm"), XqvTr("Markdown file  (*.md)|*.md"),
                  XqvTr("Text file  (*.txt)|*.txt"), XqvTr(kAllFiles)};
        key = QStringLiteral("RawCode");
      }
      break;
    case 7:
      if (external) {
        filter = {XqvTr("Scrivane content file  (*.xqc)|*.xqc"), XqvTr(kAllFiles)};
        key = QStringLiteral("DynamicContent");
      }
      break;
    case 13:
      if (external) {
        // A well-formed entry: description, bar, patterns.
        filter = {XqvTr("Dynamic content file  (*.pas-html)|*.pas-html"), XqvTr(kAllFiles)};
        key = QStringLiteral("DynamicContent");
      }
      break;
    default:
      break;
  }
  // Kinds without a case, and the three text kinds away from the external page, end up here with
  // all files and an empty folder key, so the list handed to the dialog is never empty.
  if (filter.isEmpty()) filter = {XqvTr(kAllFiles)};
  if (aFolderKey) *aFolderKey = key;
  return filter;
}

QString TwinLibItemEdit::OpenFile(const QStringList& aFilter, const QString& aFolderKey) {
  // An empty result stands for a missing notification service as well as for a cancelled dialog.
  // Callers return on it before they change anything.
  return FSvcUserNotification ? FSvcUserNotification->OpenDialog(aFilter, QString(), 1, QString(), aFolderKey)
                              : QString();
}

void TwinLibItemEdit::FillNameFromFile(const QString& aFile) {
  // Proposes a name but never overwrites one the user has typed. The base name runs up to the last
  // dot, so "report.v2.docx" proposes "report.v2", which the cache then turns into a caption that
  // is unique in the library.
  if (!edItemName->text().isEmpty() || !XqvLibraryItemsCache) return;
  edItemName->setText(XqvLibraryItemsCache->GenerateUniqueCaption(QFileInfo(aFile).completeBaseName(), {}));
}

bool TwinLibItemEdit::ConfirmReplaceIncluded() {
  // With no file included there is nothing to lose, so the question is skipped and the answer is
  // yes. A closed message box counts as no, since it isn't mrYes.
  return FIncludedFile.isEmpty() || Notify(XqvTr(kReplaceIncluded), mtConfirmation, {mbYes, mbNo}) == mrYes;
}

void TwinLibItemEdit::SetIncludedFile(const QString& aValue) {
  // FIncludedFile has three states: empty for no file, kXqvIncludedFileMarker for content already
  // in the library, or the path of a file chosen on disk. Assign it through this method, so that
  // the preview and the enabled state of the actions follow. Nothing is written to the library
  // here; that waits for SaveKind.
  FIncludedFile = aValue;
  // A new file replaces the editable source made for the old one.
  FPictureSource.clear();
  // Because the source is cleared above, a caller that has an editable source for the new file
  // must set FPictureSource after this method returns. LoadLibraryItem and
  // actnIncludedEditImageExecute both keep that order.
  ShowPreview();
  actnDoUpdateWhenFileIncluded();
}

QByteArray TwinLibItemEdit::CurrentPictureBytes() const {
  // Follows the three states of FIncludedFile: nothing for an empty value, the file's bytes for a
  // path that exists, and the stored content for the marker. A chosen path that has since vanished
  // from disk also falls through to the stored content.
  if (FIncludedFile.isEmpty()) return {};
  if (FIncludedFile != QLatin1String(kXqvIncludedFileMarker) && IsFile(FIncludedFile))
    return ReadFileBytes(FIncludedFile);
  return StoredContent(FLibraryItemId);
}

void TwinLibItemEdit::ShowPreview() {
  // Both labels are refreshed whatever the kind, so that converting between picture and image map
  // finds the other page already drawn. They are cleared first because a picture that can't be
  // read sets no new pixmap, and the old one would otherwise stay visible.
  imgIncludedPreview->clear();
  imgImageMap->clear();
  if (FIncludedFile.isEmpty()) {
    imgIncludedPreview->setText(XqvTr("(No file included)"));
    imgImageMap->setText(QLatin1Char('(') + XqvTr("No file included") + QLatin1Char(')'));
    return;
  }
  // Movies and documents aren't rendered; they get a symbol from the large image list. The shared
  // method draws it into the label, then the pixmap is read back and scaled to fit 128 x 128.
  // Without the image list the label just stays blank.
  const auto icon = [this](int anIndex) {
    if (!XqvUiShared() || !XqvUiShared()->ilLargeImages()) return;
    XqvUiShared()->ImageListImageToCxImage(XqvUiShared()->ilLargeImages(), anIndex, imgIncludedPreview);
    const QPixmap p = imgIncludedPreview->pixmap();
    if (!p.isNull()) imgIncludedPreview->setPixmap(p.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  };
  switch (FLibraryItemKind) {
    case 1:
    case 9: {
      const QByteArray bytes = CurrentPictureBytes();
      const QPixmap shown = PixmapOf(bytes, QSize(480, 360));
      FImageMapPicture = shown;
      // The scale is reset before it is measured, so an unreadable picture can't keep the ratio of
      // the one before. It is never zero, because a shown pixmap is at least 1 pixel wide, and
      // DrawImageMapView divides by it.
      FImageMapScale = 1.0;
      if (!shown.isNull()) {
        imgIncludedPreview->setPixmap(shown);
        if (XqvLibraryItemsEx)
          if (std::unique_ptr<TXqvPicture> p = XqvLibraryItemsEx->PictureFromBytes(bytes); p && p->GetWidth() > 0)
            FImageMapScale = double(shown.width()) / p->GetWidth();
      }
      // Must come after the picture and the scale are set, as both are used to lay the shapes over
      // it.
      DrawImageMapView();
      break;
    }
    case 2: icon(33); break;
    case 3: icon(29); break;
    default: break;
  }
}

// Sets the state of the actions on the included file, image map, snippet and folder pages in one
// go, whichever page is showing. It uses their pointers without checks, so all of those pages have
// to be built before it is first called. Call it after any change to the included file, the
// snippet data or the insert mode.
void TwinLibItemEdit::actnDoUpdateWhenFileIncluded() {
  const bool included = !FIncludedFile.isEmpty();
  const QString caption = (included ? XqvTr("Replace file") : XqvTr("Include file")) + QStringLiteral("...");
  actnIncludedIncludeFile->setText(caption);
  actnImgMapIncludeFile->setText(caption);
  for (QAction* a : {actnIncludedRemoveFile, actnIncludedExportFile, actnIncludedConvertToImgMap,
                     actnImgMapRemoveFile, actnImgMapExportFile, actnImgMapUpdate, actnImgMapConvertToPicture})
    a->setEnabled(included);
  // The image editor works on pixels: an SVG picture is not offered to it.
  const bool svg = included && IncludedPictureIsSvg();
  for (QAction* a : {actnIncludedEditImage, actnImgMapEditImage}) {
    a->setEnabled(included && !svg);
    a->setToolTip(svg ? XqvTr("SVG image editing is not supported. Choose another image format to edit.") : QString());
  }
  btnIncludedActions->setEnabled(included);
  // Asking the clipboard for an image gives a null image when it holds something else, such as
  // text, and that turns Paste off.
  actnPastePicture->setEnabled(!QApplication::clipboard()->image().isNull());
  actnSnippetClear->setEnabled(!FSnippetData.isEmpty());
  actnFolderExportContent->setEnabled(!FInsertMode);
}

void TwinLibItemEdit::actnIncludedIncludeFileExecute() {
  // The question comes before the dialog, so a user who refuses never gets to choose a file.
  // Cancelling the dialog afterwards leaves the included file as it was, and the name is proposed
  // last, once a file is really taken.
  if (!ConfirmReplaceIncluded()) return;
  QString key;
  const QStringList filter = KindDialogFilter(&key);
  const QString file = OpenFile(filter, key);
  if (file.isEmpty()) return;
  SetIncludedFile(file);
  FillNameFromFile(file);
}

void TwinLibItemEdit::actnIncludedRemoveFileExecute() {
  if (Notify(XqvTr("Remove existing included file ? This action can't be undone."), mtConfirmation,
             {mbYes, mbNo}) == mrYes)
    SetIncludedFile(QString());
}

void TwinLibItemEdit::actnIncludedExportFileExecute() {
  // Decides where the bytes come from. A file picked in this session isn't in the library yet, so
  // it is copied from disk; for the marker the stored content is written.
  const bool chosen = FIncludedFile != QLatin1String(kXqvIncludedFileMarker) && IsFile(FIncludedFile);
  const QString ext = chosen ? QFileInfo(FIncludedFile).suffix()
                             : (XqvLibraryItems ? XqvLibraryItems->GetItemExtension(FLibraryItemId) : QString());
  // The single argument fills all three places of the pattern: a chosen "logo.png" gives "png file
  // (*.png)|*.png". The same extension is handed to the save dialog as the default one.
  const QString filter = QStringLiteral("%1 file  (*.%1)|*.%1").arg(ext);
  const QString target = FSvcUserNotification ? FSvcUserNotification->SaveDialog(
                                                    filter, QString(), QString(), ext, 1, QStringLiteral("Pictures"))
                                              : QString();
  if (target.isEmpty()) return;
  if (QFileInfo::exists(target) &&
      Notify(XqvTr("The file you are trying to save to already exists. Do you want to overwrite this file ? All "
                   "information contained in it will be lost."),
             mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  QString reason;
  bool written;
  if (chosen) {
    QFile source(FIncludedFile);
    // Failure to read or write is thrown and not returned, with the reason in the text, so a
    // partial or missing export isn't reported as done. The caller of the action has to let the
    // exception reach a handler that shows it.
    if (!source.open(QIODevice::ReadOnly)) throw EInOutError(Format(XqvTr("Cannot open file \"%s\"."), {FIncludedFile}));
    written = XqvSaveWholeStreamToFile(&source, target, &reason);
  } else {
    const std::unique_ptr<QBuffer> content = BufferOf(StoredContent(FLibraryItemId));
    written = XqvSaveWholeStreamToFile(content.get(), target, &reason);
  }
  if (!written) throw EInOutError(reason);
}

bool TwinLibItemEdit::dropTargetIncludedEnter(const QStringList& aFiles) {
  // Refused until proven acceptable, so an early return can't leave the answer of an earlier drag
  // behind. Only the first of several files is examined, and the drop takes that same one.
  FDropAcceptIncluded = false;
  if (aFiles.isEmpty() || !FSvcStrings) return false;
  const QString ext = QFileInfo(aFiles.first()).suffix();
  // Pictures, movies and documents can be dropped here; for other kinds the list is null and the
  // drag is refused. Image maps have their own pair of methods and their own flag.
  const char* line = FLibraryItemKind == 1 ? kAllImages : FLibraryItemKind == 2 ? kAllMovies
                                                      : FLibraryItemKind == 3 ? kAllDocuments : nullptr;
  FDropAcceptIncluded = line && FSvcStrings->IsExtensionInDialogFilterList(ext, QString::fromLatin1(line));
  return FDropAcceptIncluded;
}

void TwinLibItemEdit::dropTargetIncludedDrop(const QStringList& aFiles) {
  // Relies on the answer given when the drag entered. The files are not examined again, so this
  // must not be called without dropTargetIncludedEnter before it. The question about replacing
  // comes last, and is asked only for a drop that would be taken.
  if (!FDropAcceptIncluded || aFiles.isEmpty() || !ConfirmReplaceIncluded()) return;
  SetIncludedFile(aFiles.first());
  FillNameFromFile(aFiles.first());
}

bool TwinLibItemEdit::dropTargetImgMapEnter(const QStringList& aFiles) {
  // The same rule as on the included file page, but limited to kind 9 and to the list of images.
  // Its separate flag keeps a drag over one label from opening the other one to a drop.
  FDropAcceptImgMap = !aFiles.isEmpty() && FLibraryItemKind == 9 && FSvcStrings &&
                      FSvcStrings->IsExtensionInDialogFilterList(QFileInfo(aFiles.first()).suffix(),
                                                                 QString::fromLatin1(kAllImages));
  return FDropAcceptImgMap;
}

void TwinLibItemEdit::dropTargetImgMapDrop(const QStringList& aFiles) {
  if (!FDropAcceptImgMap || aFiles.isEmpty() || !ConfirmReplaceIncluded()) return;
  SetIncludedFile(aFiles.first());
  FillNameFromFile(aFiles.first());
}

void TwinLibItemEdit::edExternalPathPropertiesButtonClick() {
  QString key;
  const QStringList filter = KindDialogFilter(&key);
  // No question about replacing is needed here: the path is just text in a field, and cancelling
  // the dialog leaves it alone. The filters follow the external page because KindDialogFilter
  // looks at the checked entry.
  const QString file = OpenFile(filter, key);
  if (file.isEmpty()) return;
  edExternalPath->setText(file);
  FillNameFromFile(file);
}

void TwinLibItemEdit::edURLPropertiesButtonClick() {
  if (FSvcUtils) FSvcUtils->OpenWebBrowser(edURL->text());
}

// ------------------------------------------------------------------ properties

void TwinLibItemEdit::ResetMovieProperties() {
  // The same 320 x 200 serves as the fallback in LoadLibraryItem and SaveKind. Change the three
  // places together, or a reset movie and one without stored sizes will differ.
  rowMovieWidth->setText(QStringLiteral("320"));
  rowMovieHeight->setText(QStringLiteral("200"));
}

void TwinLibItemEdit::ResetPictureProperties() {
  // Alignment 0, margins 0 and padding 1 match the fallbacks in LoadPictureProperties, so a reset
  // item looks like one that never had settings. Width and height are left blank and not set to 0,
  // because blank is how the page shows "the picture's own size". The fields alone change; saving
  // stores them.
  rowPictureDefaultAlign->setCurrentIndex(0);
  rowPictureDefaultAltText->clear();
  rowPictureDefaultClassNames->clear();
  rowPictureDefaultMarginsLeftRight->setText(QStringLiteral("0"));
  rowPictureDefaultMarginsTopBottom->setText(QStringLiteral("0"));
  rowPictureDefaultPadding->setText(QStringLiteral("1"));
  rowPictureDefaultWidth->clear();
  rowPictureDefaultHeight->clear();
}

void TwinLibItemEdit::actnPropertiesResetExecute() {
  if (FLibraryItemKind == 2) ResetMovieProperties();
  if (FLibraryItemKind == 1 || FLibraryItemKind == 9) ResetPictureProperties();
}

void TwinLibItemEdit::actnPropertiesApplyToAllExecute() {
  // The values are pushed into references that already exist in topics, which needs an item with
  // an id and, beyond that, a kind that has picture properties. Both are checked before the
  // question, so the user isn't asked to confirm something that will be refused.
  if (FLibraryItemId.isEmpty()) {
    Notify(XqvTr("This library item hasn't been created yet. Only existing library items can be updated."), mtError,
           {mbOK});
    return;
  }
  if (FLibraryItemKind != 1 && FLibraryItemKind != 9) {
    Notify(XqvTr("This library item kind can't be updated. Only pictures and image maps are supported."), mtError,
           {mbOK});
    return;
  }
  if (Notify(XqvTr("This will update all items of this type throughout the project to use the default settings, "
                   "overriding any custom settings previously set. This action can't be undone. Continue ?"),
             mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  // The values as shown, saved or not; an empty size is the picture's own.
  TXqvAnalyzer analyzer;
  // The modifier keeps a pointer to the analyzer, so the analyzer has to be declared first: locals
  // are destroyed in reverse order, and the modifier goes before the object it points to. It must
  // also be fully filled in before Analyze runs, and its count of updated items is read
  // afterwards.
  TXqvAnalyzerModifierApplyDefaultsToLibItems defaults(&analyzer);
  defaults.ItemId = FLibraryItemId;
  defaults.ItemKind = FLibraryItemKind;
  const auto number = [this](QLineEdit* anEdit, int aDefault) {
    return FSvcUtils ? FSvcUtils->VarToIntDef(anEdit->text(), aDefault) : anEdit->text().toInt();
  };
  defaults.DefaultPictureAlign = rowPictureDefaultAlign->currentIndex();
  defaults.DefaultPictureAltText = rowPictureDefaultAltText->text();
  defaults.DefaultPictureClassNames = rowPictureDefaultClassNames->text();
  defaults.DefaultPictureMarginsLeftRight = number(rowPictureDefaultMarginsLeftRight, 0);
  defaults.DefaultPictureMarginsTopBottom = number(rowPictureDefaultMarginsTopBottom, 0);
  defaults.DefaultPicturePadding = number(rowPictureDefaultPadding, 1);
  // A blank width or height becomes 0, the same value SavePictureProperties stores for it, while a
  // width typed as 300 is passed on as 300.
  defaults.DefaultPictureWidth = number(rowPictureDefaultWidth, 0);
  defaults.DefaultPictureHeight = number(rowPictureDefaultHeight, 0);
  bool ok = false;
  {
    // The braces limit how long the wait window is up and the data controls are suspended. At the
    // closing brace the guard closes the window first and the controls resume last, even if
    // Analyze throws, so the messages that follow aren't shown behind or during the wait.
    const TXqvDataControlsSuspended suspended;
    auto wait = xqv::di::GlobalContainer().TryResolve<IXqvCliFormWaitStatus>();
    if (wait) {
      wait->SetPopupParent(this);
      wait->ShowMessage(XqvTr("Updating"), XqvTr("Updating library items"));
    }
    const auto close = qScopeGuard([&wait] {
      if (wait) wait->ForceClose();
    });
    ok = analyzer.Analyze();
  }
  if (!ok) {
    Notify(XqvTr("An error occurred while analyzing this project"), mtError, {mbOK});
    return;
  }
  // The cached item is dropped before anything is drawn again, or the topic editor and the current
  // page could be rebuilt from old values. Both of those are optional: a missing editor or a frame
  // that isn't a page is skipped.
  if (FSvcEvents) FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList{FLibraryItemId});
  if (XqvUI) {
    if (TCustomRichView* topic = RVControlOf(XqvUI->GetTopicEditorObject())) topic->Format();
    if (auto* page = dynamic_cast<IXqvCliFramePage*>(XqvUI->GetCurrentFrame())) page->ReloadContent(true);
  }
  Notify(Format(XqvTr("%d items have been updated throughout the project."), {defaults.UpdatedItemsCount}),
         mtInformation, {mbOK});
}

void TwinLibItemEdit::LoadPictureProperties() {
  TXqvLibraryItemsMeta& m = *XqvLibraryItemsMeta;
  const QString& id = FLibraryItemId;
  const int align = m.GetItemMetaIntValue(id, QStringLiteral("defaultalign"), 0);
  // A stored alignment outside the list is shown as entry 0. This keeps the box from having no
  // selection, which would be saved back as -1.
  rowPictureDefaultAlign->setCurrentIndex(align >= 0 && align < rowPictureDefaultAlign->count() ? align : 0);
  rowPictureDefaultAltText->setText(m.GetItemMetaStringValue(id, QStringLiteral("defaultalttext")));
  rowPictureDefaultClassNames->setText(m.GetItemMetaStringValue(id, QStringLiteral("defaultclassnames")));
  const auto number = [&](QLineEdit* anEdit, const char* aKey, int aDefault, bool isSize) {
    const int v = m.GetItemMetaIntValue(id, QString::fromLatin1(aKey), aDefault);
    // Sizes of 0 or less appear as an empty field, while margins and padding show their number
    // even when it is 0. On saving, the empty size turns into 0 again, so loading and saving
    // without a change keeps the meaning.
    if (isSize && v <= 0)
      anEdit->clear();
    else
      anEdit->setText(QString::number(v));
  };
  number(rowPictureDefaultMarginsLeftRight, "defaultmarginleftright", 0, false);
  number(rowPictureDefaultMarginsTopBottom, "defaultmargintopbottom", 0, false);
  number(rowPictureDefaultPadding, "defaultpadding", 1, false);
  number(rowPictureDefaultWidth, "defaultwidth", 0, true);
  number(rowPictureDefaultHeight, "defaultheight", 0, true);
}

void TwinLibItemEdit::SavePictureProperties() {
  // Needs FLibraryItemId to be set, so SaveKind creates the item before it calls this. The keys
  // have to match those in LoadPictureProperties exactly, as a misspelt key would show up as a
  // setting that falls back to its default at the next load.
  TXqvLibraryItemsMeta& m = *XqvLibraryItemsMeta;
  const QString& id = FLibraryItemId;
  const auto toInt = [this](QLineEdit* anEdit, int aDefault) {
    return FSvcUtils ? FSvcUtils->VarToIntDef(anEdit->text(), aDefault) : anEdit->text().toInt();
  };
  m.SetItemMetaIntValue(id, QStringLiteral("defaultalign"), rowPictureDefaultAlign->currentIndex());
  m.SetItemMetaStringValue(id, QStringLiteral("defaultalttext"), rowPictureDefaultAltText->text());
  m.SetItemMetaStringValue(id, QStringLiteral("defaultclassnames"), rowPictureDefaultClassNames->text());
  m.SetItemMetaIntValue(id, QStringLiteral("defaultmarginleftright"), toInt(rowPictureDefaultMarginsLeftRight, 0));
  m.SetItemMetaIntValue(id, QStringLiteral("defaultmargintopbottom"), toInt(rowPictureDefaultMarginsTopBottom, 0));
  m.SetItemMetaIntValue(id, QStringLiteral("defaultpadding"), toInt(rowPictureDefaultPadding, 1));
  m.SetItemMetaIntValue(id, QStringLiteral("defaultheight"), toInt(rowPictureDefaultHeight, 0));
  m.SetItemMetaIntValue(id, QStringLiteral("defaultwidth"), toInt(rowPictureDefaultWidth, 0));
}

// ------------------------------------------------------------------ loading

void TwinLibItemEdit::LoadLibraryItem(const QString& anItemId) {
  // Fills the window from a stored item. FLibraryItemKind must already be that item's kind: the
  // method switches on it and doesn't ask the library. The id is set first because the picture
  // properties and the preview further down read it from the field.
  FLibraryItemId = anItemId;
  FPictureSource.clear();
  SetInsertMode(false);
  TXqvLibraryItems& items = *XqvLibraryItems;
  const int source = items.GetItemSource(anItemId);
  // Chooses the page from the stored source: 1 is content in the library, 2 an external path, 3 an
  // address. Both text fields are filled whichever page wins, so switching pages shows what was
  // stored there. Documents pass false, since they have no address page, and a source of 3 then
  // shows the included page.
  const auto byPage = [&](bool hasUrl) {
    CheckEntry(source == 2 ? pgExternal : source == 3 && hasUrl ? pgUrl : pgIncluded);
    edExternalPath->setText(items.GetItemUrlFile(anItemId));
    edURL->setText(items.GetItemUrlLink(anItemId));
  };
  // The kind numbers as used here: 1 picture, 2 movie, 3 document, 5 variable, 6 raw code, 7
  // snippet, 8 folder, 9 image map, 10 barcode, 11 counter, 12 equation, 13 dynamic content.
  // ValidateKind and SaveKind switch on the same numbers, so a new kind needs a case in all three.
  switch (FLibraryItemKind) {
    case 1:
      byPage(true);
      LoadPictureProperties();
      break;
    case 2:
      byPage(true);
      rowMovieWidth->setText(QString::number(XqvLibraryItemsMeta->GetItemMetaIntValue(anItemId, QStringLiteral("width"), 320)));
      rowMovieHeight->setText(
          QString::number(XqvLibraryItemsMeta->GetItemMetaIntValue(anItemId, QStringLiteral("height"), 200)));
      break;
    case 3:
      byPage(false);
      break;
    case 5:
      CheckEntry(pgVariable);
      edVariableValue->setText(items.GetItemContentAsText(anItemId));
      break;
    case 6:
    case 13:
      CheckEntry(source == 2 ? pgExternal : FLibraryItemKind == 6 ? pgRawCode : pgDynamicContent);
      edExternalPath->setText(items.GetItemUrlFile(anItemId));
      if (FLibraryItemKind == 6)
        SetRawCodeContent(items.GetItemContentAsText(anItemId));
      else
        SetDynamicContent(items.GetItemContentAsText(anItemId));
      break;
    case 7:
      CheckEntry(source == 2 ? pgExternal : pgSnippet);
      edExternalPath->setText(items.GetItemUrlFile(anItemId));
      FSnippetData = StoredContent(anItemId);
      DoLoadSnippetPreview();
      break;
    case 8:
      CheckEntry(pgFolder);
      break;
    case 9:
      CheckEntry(pgImageMap);
      // SetImageMapData ignores a text equal to the one it has. Emptying the field first makes any
      // non-empty text of the loaded item count as new. The shapes are drawn again at the end of
      // the load, once SetIncludedFile has brought in the right picture.
      FImageMapData.clear();
      SetImageMapData(XqvLibraryItemsMeta->GetItemMetaStringValue(anItemId, QStringLiteral("imagemap")));
      LoadPictureProperties();
      break;
    case 10:
    case 12: {
      const bool barcode = FLibraryItemKind == 10;
      CheckEntry(barcode ? pgBarcode : pgEquation);
      // The text behind the picture is read from the source content first and from the item's meta
      // values when that is empty. SaveKind writes it to the source content and deletes the meta
      // key, so an item that still uses the meta value moves over the first time it is saved.
      QString data = items.GetItemSourceContentAsText(anItemId);
      if (data.isEmpty())
        data = XqvLibraryItemsMeta->GetItemMetaStringValue(anItemId,
                                                           barcode ? QStringLiteral("barcode") : QStringLiteral("equation"));
      const QByteArray png = StoredContent(anItemId);
      if (barcode) {
        FBarcodeData = data;
        // The assignment inside the call both keeps the bytes and passes them on. The kept bytes
        // matter beyond the preview: ValidateKind tests them and SaveKind stores them as the
        // item's content.
        ShowPng(imgBarcode, FBarcodePicture = png);
      } else {
        FEquationData = data;
        ShowPng(imgEquation, FEquationPicture = png);
      }
      break;
    }
    case 11:
      CheckEntry(pgCounter);
      edCounterFormatWithCaption->setText(items.GetItemContentAsText(anItemId));
      edCounterFormatWithoutCaption->setText(
          XqvLibraryItemsMeta->GetItemMetaStringValue(anItemId, QStringLiteral("fmtempty")));
      // Caption and id come from the options the window was opened with, not from the item, since
      // two references to one counter may carry different values.
      edCounterCaption->setText(FEditOptions.CounterCaption);
      edCounterId->setText(FEditOptions.CounterId);
      break;
    default:
      break;
  }
  UpdateLockStatus();
  edItemName->setText(items.GetItemCaption(anItemId));
  // The field gets the marker when the library holds content, and is emptied otherwise. The marker
  // is what lets the rest of the class tell unchanged content from a file newly chosen on disk.
  // This line also draws the preview, which reads the content by FLibraryItemId.
  SetIncludedFile(StoredContent(anItemId).isEmpty() ? QString() : QString::fromLatin1(kXqvIncludedFileMarker));
  std::unique_ptr<QBuffer> pictureSource = items.GetItemSourceContent(anItemId);
  // Has to stay below SetIncludedFile, which empties the picture source. Placed above it, the
  // editable source would be lost on load and then saved as empty for pictures and image maps.
  FPictureSource = pictureSource ? pictureSource->data() : QByteArray();
}

// ------------------------------------------------------------------ validation

bool TwinLibItemEdit::ValidateFileContent(bool doCheckSize) {
  const TPage page = CheckedEntry();
  // Shows the message and returns false, so that a failed check can be reported and answered in
  // one return statement.
  const auto empty = [this](const char* aWhat) {
    Notify(Format(XqvTr(kEmptyField), {XqvTr(aWhat)}), mtError, {mbOK});
    return false;
  };
  // Content that hasn't been changed since loading passes without a look at the disk. A changed
  // value has to name an existing file, which refuses both a file that has vanished and one
  // removed without a replacement, because an empty path is not a file.
  if ((page == pgIncluded || page == pgImageMap) && IsIncludedFileChanged() && !IsFile(FIncludedFile)) {
    Notify(XqvTr(kFileMissing), mtError, {mbOK});
    return false;
  }
  if (page == pgExternal && edExternalPath->text().isEmpty()) return empty("file path to include at generation time");
  if (page == pgUrl && edURL->text().isEmpty()) return empty("URL to display at viewing time");
  if (!doCheckSize) return true;
  // The sizes are checked on whichever page is chosen, since a movie keeps them in all cases. "
  // 320 " passes after trimming and 0 is allowed; an empty field, "12px" and -5 are refused. The
  // loop stops at the first bad field, so one message appears at a time.
  for (const auto& [edit, what] : {std::pair{rowMovieWidth, "item width"}, std::pair{rowMovieHeight, "item height"}}) {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok || v < 0) {
      Notify(Format(XqvTr("Invalid field. Please enter a valid %s."), {XqvTr(what)}), mtError, {mbOK});
      return false;
    }
  }
  if (page == pgUrl && FSvcYouTube && FSvcYouTube->IsUrlFromYouTube(edURL->text())) {
    const QString embed = EmbedAddressOf(*FSvcYouTube, edURL->text());
    // The question is asked only when the service offers an embed form that differs from what was
    // typed. An address that already is the embed form passes silently.
    if (!embed.isEmpty() && embed != edURL->text()) {
      const int answer =
          Notify(Format(XqvTr("Specified YouTube URL is not an embed URL and might not be shown in the final "
                              "documentation. Convert from \"%s\" to \"%s\" to fix this problem ?"),
                        {edURL->text(), embed}),
                 mtWarning, {mbYes, mbNo, mbCancel});
      // Closing the box without an answer gives -1 and counts as Cancel: saving stops and the user
      // returns to the page. No keeps the address as typed, and Yes writes the embed form into the
      // field, from which SaveFileContent later stores it.
      if (answer == mrCancel || answer == -1) return false;
      if (answer == mrYes) edURL->setText(embed);
    }
  }
  return true;
}

bool TwinLibItemEdit::ValidateKind() {
  // Gatekeeper for SaveKind, which stores the fields without checking them again; call this first
  // and save only on true. Each refusal has already told the user why, so the caller needs no
  // message of its own.
  const TPage page = CheckedEntry();
  const auto error = [this](const QString& aMessage) {
    Notify(aMessage, mtError, {mbOK});
    return false;
  };
  switch (FLibraryItemKind) {
    case 1:
    case 3:
    case 9:
      return ValidateFileContent(false);
    case 2:
      return ValidateFileContent(true);
    case 5:
      if (edVariableValue->text().isEmpty())
        return error(XqvTr("A variable's value can't be empty. Please specify a value for the variable."));
      return true;
    case 6:
    case 7:
    case 13:
      // On the external page a path is all that counts, so the typed content isn't looked at even
      // if it is empty. Otherwise raw code and dynamic content must not be empty, while an empty
      // snippet is accepted.
      if (page == pgExternal) return ValidateFileContent(false);
      if (FLibraryItemKind == 6 && page == pgRawCode && IsRawCodeEmpty(RawCodeContent()))
        return error(XqvTr("The HTML code value can't be empty. Please specify an HTML code."));
      if (FLibraryItemKind == 13 && page == pgDynamicContent && DynamicContent().isEmpty())
        return error(XqvTr("The dynamic content value can't be empty. Please specify a dynamic content value."));
      return true;
    case 10:
      // Tests the generated picture and not the text behind it, as the picture is what becomes the
      // item's content. The equation case follows the same rule.
      if (FBarcodePicture.isEmpty()) return error(XqvTr("Empty barcode. Please create a valid barcode first."));
      return true;
    case 12:
      if (FEquationPicture.isEmpty()) return error(XqvTr("Empty equation. Please create a valid equation first."));
      return true;
    default:
      return true;
  }
}

// ------------------------------------------------------------------ saving

void TwinLibItemEdit::SaveFileContent(bool isPicture) {
  TXqvLibraryItems& items = *XqvLibraryItems;
  const QString& id = FLibraryItemId;
  const TPage page = CheckedEntry();
  // Stands before the choice of page, so a removed file is dealt with also when the user has since
  // moved on to the external or address page.
  if (IsIncludedFileChanged() && !IsFile(FIncludedFile)) items.SetItemContent(id, nullptr);
  if (page == pgIncluded || page == pgImageMap) {
    items.SetItemSource(id, 1);
    // Content is copied in only when a new file was chosen. With the marker nothing is written but
    // the source, which leaves the stored bytes and their extension in place and saves rewriting a
    // large file each time the properties change.
    if (IsIncludedFileChanged() && IsFile(FIncludedFile)) {
      items.SetItemContentFromFile(id, FIncludedFile);
      items.SetItemExtension(id, ExtensionOf(FIncludedFile));
    }
  } else if (page == pgExternal) {
    // A picture that is no longer kept in the project has no use for its editable source. The
    // field is emptied here and stored by SaveKind after this method returns, so that order must
    // be kept.
    if (isPicture) FPictureSource.clear();
    items.SetItemSource(id, 2);
    items.SetItemUrlFile(id, edExternalPath->text());
    // The extension comes from the path or address typed, and is stored empty when that has none.
    items.SetItemExtension(id, ExtensionOf(edExternalPath->text()));
  } else if (page == pgUrl) {
    if (isPicture) FPictureSource.clear();
    items.SetItemSource(id, 3);
    items.SetItemUrlLink(id, edURL->text());
    items.SetItemExtension(id, ExtensionOf(edURL->text()));
  }
}

void TwinLibItemEdit::SaveKind() {
  TXqvLibraryItems& items = *XqvLibraryItems;
  TXqvLibraryItemsMeta& meta = *XqvLibraryItemsMeta;
  // An empty id means the item is new. The id is kept in the field as soon as it is created, so a
  // second save after a later failure updates this item and doesn't create another. The new item
  // is placed under FParentId before its values are written.
  if (FLibraryItemId.isEmpty()) {
    FLibraryItemId = items.CreateItem();
    if (FLibraryItemId.isEmpty()) throw Exception(XqvTr("The library item couldn't be created."));
    items.MoveItem(FLibraryItemId, FParentId, xlamAddChild);
  }
  const QString id = FLibraryItemId;
  items.SetItemCaption(id, edItemName->text());
  items.SetItemKind(id, FLibraryItemKind);
  const TPage page = CheckedEntry();
  switch (FLibraryItemKind) {
    case 1:
    case 9: {
      // Shared by pictures and image maps; SaveFileContent is told which of the two it is, because
      // it drops the editable source for a picture alone.
      SavePictureProperties();
      SaveFileContent(FLibraryItemKind == 1);
      if (FLibraryItemKind == 9) meta.SetItemMetaStringValue(id, QStringLiteral("imagemap"), FImageMapData);
      // Must follow SaveFileContent, which may have emptied FPictureSource. An empty source is
      // still written, as an empty buffer, so that a source stored earlier is replaced and can't
      // stay behind next to a different picture.
      const std::unique_ptr<QBuffer> source = BufferOf(FPictureSource);
      items.SetItemSourceContent(id, source.get());
      break;
    }
    case 2: {
      const auto size = [this](QLineEdit* anEdit, int aDefault) {
        return FSvcUtils ? FSvcUtils->VarToIntDef(anEdit->text(), aDefault) : anEdit->text().toInt();
      };
      meta.SetItemMetaIntValue(id, QStringLiteral("width"), size(rowMovieWidth, 320));
      meta.SetItemMetaIntValue(id, QStringLiteral("height"), size(rowMovieHeight, 200));
      SaveFileContent(false);
      break;
    }
    case 3:
      SaveFileContent(false);
      break;
    case 5:
      items.SetItemContentFromText(id, edVariableValue->text());
      break;
    case 6:
    case 13:
      // Path or content, according to the chosen page. The text is taken through the getters,
      // which ask the frame when there is one, so the user's latest typing is what gets stored.
      if (page == pgExternal) {
        items.SetItemSource(id, 2);
        items.SetItemUrlFile(id, edExternalPath->text());
        items.SetItemExtension(id, ExtensionOf(edExternalPath->text()));
      } else {
        items.SetItemSource(id, 1);
        items.SetItemContentFromText(id, FLibraryItemKind == 6 ? RawCodeContent() : DynamicContent());
      }
      break;
    case 7:
      // A snippet is always marked "rvf", even for an external file, where the kinds above derive
      // the extension from the path.
      items.SetItemExtension(id, QStringLiteral("rvf"));
      if (page == pgExternal) {
        items.SetItemSource(id, 2);
        items.SetItemUrlFile(id, edExternalPath->text());
      } else {
        items.SetItemSource(id, 1);
        const std::unique_ptr<QBuffer> snippet = BufferOf(FSnippetData);
        items.SetItemContent(id, snippet.get());
      }
      break;
    case 10:
    case 12: {
      const bool barcode = FLibraryItemKind == 10;
      const QByteArray& png = barcode ? FBarcodePicture : FEquationPicture;
      items.SetItemSource(id, 1);
      // The old content is passed over before the new picture is written, and the extension is set
      // together with the picture. ValidateKind has refused an empty picture by this point, so the
      // test below guards callers that save without validating.
      items.SetItemContent(id, nullptr);
      if (!png.isEmpty()) {
        const std::unique_ptr<QBuffer> b = BufferOf(png);
        items.SetItemContent(id, b.get());
        items.SetItemExtension(id, QStringLiteral("png"));
      }
      items.SetItemSourceContentFromText(id, barcode ? FBarcodeData : FEquationData);
      // Completes the move that LoadLibraryItem starts: the text now lives in the source content,
      // and the meta key it may have been read from is deleted so that two copies can't drift
      // apart.
      meta.DeleteKeyForItemId(id, barcode ? QStringLiteral("barcode") : QStringLiteral("equation"));
      break;
    }
    case 11:
      items.SetItemContentFromText(id, edCounterFormatWithCaption->text());
      meta.SetItemMetaStringValue(id, QStringLiteral("fmtempty"), edCounterFormatWithoutCaption->text());
      // Only the reference the window was opened from gets the instance
      // values; a new reference takes them from the caller.
      if (!FInsertMode && FEditOptions.IsEditingRVItemInstance)
        if (auto* counter = dynamic_cast<TXqvRVItemLibCounter*>(
                static_cast<TCustomRVItemInfo*>(FEditOptions.EditedRVItemInstance))) {
          counter->SetCaption(edCounterCaption->text());
          counter->IdCustom = edCounterId->text();
        }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ snippets

void TwinLibItemEdit::DoLoadSnippetPreview() {
  // Rebuilds the preview from FSnippetData: style first, then content, then cleaning. Both steps
  // catch their own exceptions, so a failure in the first doesn't stop the second, and EndUpdate
  // is reached to match BeginUpdate. Without that match the control would stay in its updating
  // state.
  TCustomRichViewEdit& e = rvSnippet->RichViewEdit();
  TRVEditor& ed = e.Editor();
  ed.BeginUpdate();
  try {
    ed.Clear();
    TRVStyle& style = e.Style();
    style.ResetToDefaults();
    style.ListStyles.Clear();
    style.StyleTemplates.Clear();
    // The project's style templates are copied into the emptied style before the content is
    // loaded, then applied once more by ChangeStyleTemplates, so the preview shows the snippet in
    // the project's present styles.
    if (XqvProjectStyleTemplates()) style.StyleTemplates = *XqvProjectStyleTemplates();
    // Content that can't be loaded is cleared away, so no half-read document remains. FSnippetData
    // itself isn't touched, so a failed preview doesn't cost the user the stored snippet.
    if (!FSnippetData.isEmpty() && !ed.LoadRVF(FSnippetData)) ed.Clear();
    e.ReadOnly() = false;
    // The control is writable just while the templates are applied. The destructor sets it back to
    // read-only at the end of the try block, also when ChangeStyleTemplates throws.
    struct TReadOnly {
      TCustomRichViewEdit& E;
      ~TReadOnly() { E.ReadOnly() = true; }
    } readOnly{e};
    if (XqvProjectStyleTemplates()) ed.ChangeStyleTemplates(*XqvProjectStyleTemplates());
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinLibraryItem.DoLoadSnippetPreview"));
  }
  try {
    if (XqvEditorHelper)
      XqvEditorHelper->CleanContent(rvSnippet);
    else
      ed.NormalizeDocument();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TwinLibraryItem.DoLoadSnippetPreview"));
  }
  ed.EndUpdate();
  rvSnippet->Format();
  rvSnippet->AfterEdit();
  // Brings the clear action in line with FSnippetData, which the callers have just changed.
  actnDoUpdateWhenFileIncluded();
}

void TwinLibItemEdit::actnSnippetUpdateExecute() {
  auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>();
  if (!editor) return;
  QBuffer stream;
  // The buffer holds its own copy of the bytes, so what the editor writes stays apart from
  // FSnippetData until the user confirms. Any result but mrOk leaves the snippet and its preview
  // unchanged.
  stream.setData(FSnippetData);
  stream.open(QIODevice::ReadWrite);
  if (editor->EditStream(stream, true, -1, -1, -1) != mrOk) return;
  FSnippetData = stream.data();
  DoLoadSnippetPreview();
}

void TwinLibItemEdit::actnSnippetClearExecute() {
  FSnippetData.clear();
  DoLoadSnippetPreview();
}

void TwinLibItemEdit::lblEditExternalFileCaptionClick() {
  const QString path = edExternalPath->text();
  // A path that doesn't exist yet is created as an empty file, so the user can start writing at
  // once. The test for existence is essential: opening for writing alone truncates, and without it
  // an existing file would be emptied. The QFile closes at the end of this block, before the
  // editor opens the path.
  if (!path.isEmpty() && !QFileInfo::exists(path)) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      Notify(Format(XqvTr("Couldn't create file \"%s\": %s"), {path, file.errorString()}), mtError, {mbOK});
      return;
    }
  }
  // Catches what the block above lets through: an empty path, and a path that exists but is a
  // folder.
  if (!IsFile(path)) {
    Notify(XqvTr("File not found or unsupported file extension. The file cannot be edited."), mtError, {mbOK});
    return;
  }
  // The content editor reads the file and writes it back, whole, when the
  // author saves.
  if (auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>()) editor->EditFile(path, true);
}

// ------------------------------------------------------------------ folders

void TwinLibItemEdit::actnFolderExportContentExecute() {
  if (FInsertMode || FLibraryItemId.isEmpty() || !FSvcUserNotification) return;
  const QString target = FSvcUserNotification->SelectFolder(XqvTr("Select a folder to import"), QString(), QString());
  if (target.isEmpty()) return;
  // The full list is fetched once and each folder picks its children out of it by parent id, so
  // the visits don't ask the library for lists again.
  const TXqvLibraryItemsInfoArray all = XqvLibraryItems->GetItemList({});
  int count = 0;
  QStringList visited;
  // A std::function because the lambda has to call itself by name. It captures by reference, which
  // is fine as it never outlives this method.
  std::function<void(const QString&)> visit = [&](const QString& aFolder) {
    // A folder is walked once, whatever its tree looks like.
    if (visited.contains(aFolder, Qt::CaseInsensitive)) return;
    visited << aFolder;
    for (const TXqvLibraryItemsInfo& item : all) {
      // Ids are compared without regard to case, here as in the list of visited folders.
      if (XqvLibraryItems->GetItemParent(item.Id).compare(aFolder, Qt::CaseInsensitive) != 0) continue;
      if (item.Kind == 8) {
        visit(item.Id);
        continue;
      }
      // Items with an external path or an address have no content of their own to write, and items
      // with empty content are passed over too; neither is counted. A folder holding one included
      // picture, and a sub-folder with one included and one external picture, reports 2.
      if (item.Source != 1) continue;
      const QByteArray content = StoredContent(item.Id);
      if (content.isEmpty()) continue;
      // Files from sub-folders go directly into the chosen folder; the tree isn't rebuilt on disk.
      // The first failed write throws and ends the export, with the files written before it left
      // in place.
      const QString file = target + QDir::separator() + item.Caption + QLatin1Char('.') + item.Extension;
      const std::unique_ptr<QBuffer> b = BufferOf(content);
      QString reason;
      if (!XqvSaveWholeStreamToFile(b.get(), file, &reason)) throw EInOutError(reason);
      ++count;
    }
  };
  visit(FLibraryItemId);
  Notify(Format(XqvTr("Done. %d item(s) were exported to disk."), {count}), mtInformation, {mbOK});
}

// ------------------------------------------------------------------ bar codes, equations

void TwinLibItemEdit::ShowPng(QLabel* anImage, const QByteArray& aPng) {
  anImage->clear();
  QImage image;
  // Bytes that aren't a readable PNG are shown as "(Empty)", just like no bytes. A larger picture
  // is shrunk for display alone: 960 x 400 is shown at 480 x 200, while the field that keeps the
  // bytes is unaffected.
  if (!aPng.isEmpty() && image.loadFromData(aPng, "PNG")) {
    QPixmap p = QPixmap::fromImage(image);
    if (p.width() > 480 || p.height() > 360) p = p.scaled(480, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    anImage->setPixmap(p);
  } else {
    anImage->setText(XqvTr("(Empty)"));
  }
}

void TwinLibItemEdit::actnBarcodeUpdateExecute() {
  // A window of its own for each edit, released afterwards.
  auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormEditorBarcode>();
  if (!editor) return;
  // Tying the window to this one is optional; an editor that isn't an IXqvForm is used without it.
  if (auto form = std::dynamic_pointer_cast<IXqvForm>(editor)) form->SetPopupParent(this);
  // A null result leaves the kept picture and its preview as they were. A new picture is held in
  // the field until SaveKind stores it together with FBarcodeData.
  if (std::unique_ptr<QBuffer> png = editor->EditBarcodeAndGeneratePNG(FBarcodeData)) {
    FBarcodePicture = png->data();
    ShowPng(imgBarcode, FBarcodePicture);
  }
}

void TwinLibItemEdit::actnEquationUpdateExecute() {
  auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormEquationEditor>();
  if (!editor) {
    Notify(XqvTr("The equation editor is not available. Equations can't be edited."), mtError, {mbOK});
    return;
  }
  if (std::unique_ptr<QBuffer> png = editor->EditEquationAndGeneratePNG(FEquationData)) {
    FEquationPicture = png->data();
    ShowPng(imgEquation, FEquationPicture);
  }
}

// ------------------------------------------------------------------ pictures and image maps

void TwinLibItemEdit::SetImageMapData(const QString& aValue) {
  // An unchanged text returns early, which spares a redraw. Code that needs a redraw for the same
  // text has to call DrawImageMapView itself, as ShowPreview does.
  if (aValue == FImageMapData) return;
  FImageMapData = aValue;
  DrawImageMapView();
}

void TwinLibItemEdit::DrawImageMapView() {
  // The count starts at 0 so that an early return, for want of a picture, doesn't leave the count
  // of an earlier drawing. In that case the label keeps what ShowPreview put there.
  FImageMapShapes = 0;
  if (FImageMapPicture.isNull() || FIncludedFile.isEmpty()) return;
  TXqvImageMapAreas areas;
  try {
    areas = XqvImageMapAreasFromText(FImageMapData);
  } catch (const EXqvImageMapText& e) {
    // What could be read is shown; the text itself stays as stored.
    areas = e.Areas;
    if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QString::fromUtf8(e.what()));
  }
  // Painting happens on a copy. Qt detaches the shared pixels at the first stroke, so
  // FImageMapPicture stays without shapes and each redraw starts from the bare picture; drawing on
  // the field itself would pile up old shapes.
  QPixmap view = FImageMapPicture;
  QPainter painter(&view);
  painter.setRenderHint(QPainter::Antialiasing);
  // The areas are stored in pixels of the full picture and the painter scales them to the preview.
  // At 0.5, a rectangle at 100, 40 of 200 x 80 appears at 50, 20 as 100 x 40. The pen is divided
  // by the same factor, 1.5 / 0.5 = 3, so it ends up 1.5 pixels wide at any scale.
  painter.scale(FImageMapScale, FImageMapScale);
  painter.setPen(QPen(QColor(200, 0, 0), 1.5 / FImageMapScale));
  painter.setBrush(QColor(255, 80, 80, 90));
  for (const TXqvImageMapArea& a : areas) {
    switch (a.Kind) {
      case imakRectangle: painter.drawRect(QRect(a.Left, a.Top, a.Width, a.Height)); break;
      // A circle has one measure: Width serves as its height too, and Left and Top are the corner
      // of the square around it, not its centre.
      case imakCircle: painter.drawEllipse(QRect(a.Left, a.Top, a.Width, a.Width)); break;
      case imakPolygon: painter.drawPolygon(a.Points); break;
    }
  }
  // The painter has to be finished before the pixmap it paints on is handed to the label.
  painter.end();
  FImageMapShapes = int(areas.size());
  imgImageMap->setPixmap(view);
}

void TwinLibItemEdit::actnPastePictureExecute() {
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull() || !FSvcFiles) return;
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  image.save(&stream, "BMP");
  // The image is written as a bitmap first, then the graphics service may turn it into another
  // format and answers that format's extension. A leading dot is removed and an empty answer falls
  // back to "bmp", because the file name below adds its own dot.
  QString ext = FSvcGraphics ? FSvcGraphics->OptimizePicture(QStringLiteral("bmp"), &stream) : QStringLiteral("bmp");
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (ext.isEmpty()) ext = QStringLiteral("bmp");
  // An included file is handled as a path, so the pasted picture has to become a file. The new id
  // keeps two pastes from sharing a name, and the session folder holds the file until saving
  // copies it into the library. No item name is proposed, as it would be that id.
  const QString file = QDir(FSvcFiles->TempPath_GetSession()).filePath(
      QUuid::createUuid().toString(QUuid::Id128).toUpper() + QLatin1Char('.') + ext);
  QString reason;
  if (!XqvSaveWholeStreamToFile(&stream, file, &reason)) throw EInOutError(reason);
  SetIncludedFile(file);
}

void TwinLibItemEdit::actnImgMapUpdateExecute() {
  auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormImageMapEdit>();
  if (!editor) return;
  const std::unique_ptr<QBuffer> picture = BufferOf(CurrentPictureBytes());
  // The editor gets the picture as it stands now, chosen or stored, along with the present shapes.
  // A cancelled edit changes nothing; a confirmed one goes through the setter, which redraws the
  // view, and reaches the library when the item is saved.
  if (editor->EditImageMap(picture.get(), FImageMapData)) SetImageMapData(editor->GetImageMapText());
}

bool TwinLibItemEdit::IncludedPictureIsSvg() const {
  // For a file chosen on disk its own suffix decides; otherwise the extension recorded for the
  // stored item is asked, and a new item without an id gives an empty one. The comparison ignores
  // case, so "SVG" counts as well.
  const bool chosen = FIncludedFile != QLatin1String(kXqvIncludedFileMarker) && IsFile(FIncludedFile);
  const QString extension = chosen ? QFileInfo(FIncludedFile).suffix()
                                   : (XqvLibraryItems && !FLibraryItemId.isEmpty()
                                          ? XqvLibraryItems->GetItemExtension(FLibraryItemId)
                                          : QString());
  return extension.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

void TwinLibItemEdit::actnIncludedEditImageExecute() {
  auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormImageEdit>();
  if (!editor || !FSvcFiles || FIncludedFile.isEmpty()) return;
  // The editor works on a copy in the volatile temporary folder, named so
  // that its extension still says the picture's format.
  const QDir temp(FSvcFiles->TempPath_GetVolatile());
  QString copy;
  if (FIncludedFile != QLatin1String(kXqvIncludedFileMarker) && IsFile(FIncludedFile)) {
    copy = temp.filePath(QUuid::createUuid().toString(QUuid::WithBraces) + QLatin1Char('-') +
                         QFileInfo(FIncludedFile).fileName());
    // QFile::copy refuses to replace an existing file, so any file of that name is removed first.
    // A copy that fails is thrown, since the editor would otherwise open nothing.
    QFile::remove(copy);
    if (!QFile::copy(FIncludedFile, copy)) throw EInOutError(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(FIncludedFile, copy));
  } else {
    const QString ext = XqvLibraryItems ? XqvLibraryItems->GetItemExtension(FLibraryItemId) : QString();
    copy = temp.filePath(QUuid::createUuid().toString(QUuid::WithBraces) + QLatin1Char('.') + ext);
    const std::unique_ptr<QBuffer> stored = BufferOf(StoredContent(FLibraryItemId));
    QString reason;
    if (!XqvSaveWholeStreamToFile(stored.get(), copy, &reason)) throw EInOutError(reason);
  }
  // A second check beside the disabled action, made on the name of the copy, which is what the
  // editor would be given.
  if (QFileInfo(copy).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
    Notify(XqvTr("SVG image editing is not supported. Choose another image format to edit."), mtError, {mbOK});
    return;
  }
  QBuffer source;
  source.setData(FPictureSource);
  source.open(QIODevice::ReadWrite);
  // The editor changes the copy and the source buffer, so the user's original file is never
  // written to. If the edit is cancelled both are dropped from use and the included file stays as
  // it was.
  if (!editor->EditFile(copy, &source)) return;
  SetIncludedFile(copy);  // empties the picture source made for the old file
  // The copy is now the included file, and the source that belongs to it is set after
  // SetIncludedFile for the reason given beside that call. Swapping the two lines would lose the
  // editable source of every edit.
  FPictureSource = source.data();
}

void TwinLibItemEdit::ConvertKind(int aNewKind) {
  // Shared by both directions: 9 turns a picture into an image map, 1 turns it back. The picture
  // itself stays in FIncludedFile and the shapes stay in FImageMapData; what changes is the kind,
  // the page and the references in topics.
  const QString question =
      aNewKind == 9 ? XqvTr("Convert the currently included picture to an image map ? This action could be lengthy "
                            "and it cannot be undone.")
                    : XqvTr("Convert the currently included image map to a picture ? This action could be lengthy "
                            "and it cannot be undone.");
  if (Notify(question, mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // The kind is stored at once: the topics are rewritten for it.
  if (!FLibraryItemId.isEmpty()) XqvLibraryItems->SetItemKind(FLibraryItemId, aNewKind);
  SetLibraryItemKind(aNewKind);
  CheckEntry(aNewKind == 9 ? pgImageMap : pgIncluded);
  // Called after the kind is set, because the preview chooses what to draw by kind.
  ShowPreview();
  UpdateTopicsAfterKindChange(FLibraryItemId);
}

void TwinLibItemEdit::actnIncludedConvertToImgMapExecute() { ConvertKind(9); }
void TwinLibItemEdit::actnImgMapConvertToPictureExecute() { ConvertKind(1); }

void TwinLibItemEdit::UpdateTopicsAfterKindChange(const QString& anItemId) {
  // Rewrites each topic that refers to the item so that the reference is made anew for its present
  // kind. An item without a parent has no place in the library's tree, and is skipped along with a
  // missing editor or topic list.
  if (anItemId.isEmpty() || !XqvLibraryItems || XqvLibraryItems->GetItemParent(anItemId).isEmpty() || !XqvEditor ||
      !XqvTopics)
    return;
  const TXqvDataControlsSuspended suspended;
  // The loop below lets events through to keep the window painted, and with them clicks and keys.
  // Disabling these six widgets keeps the user from confirming, cancelling or editing in the
  // middle of the rewrite. The order counts: the destructor below treats the first two, the
  // buttons, differently from the four panels.
  QWidget* const locked[] = {btnOK, btnCancel, pnlName, pnlCustomize, pnlSettings, pnlProperties};
  for (QWidget* w : locked) w->setEnabled(false);
  QObject* temporary = XqvEditor->CreateTemporaryEditor();
  // Undoes the locking on every way out, including the early return below and an exception. All
  // six widgets are enabled, then the four panels at indexes 2 to 5 are disabled again in a
  // read-only window, where the buttons must still work. The 6 has to follow the length of the
  // array.
  struct TDone {
    TwinLibItemEdit* W;
    QObject* Temporary;
    QWidget* const* Locked;
    ~TDone() {
      W->pbProgress->hide();
      for (int i = 0; i < 6; ++i) Locked[i]->setEnabled(true);
      if (W->IsReadOnly())
        for (int i = 2; i < 6; ++i) Locked[i]->setEnabled(false);
      XqvEditor->DestroyTemporaryEditor(Temporary);
    }
  } done{this, temporary, locked};
  // The temporary editor is asked for its rich view control; without one nothing can be rewritten,
  // and the cleanup above still runs.
  TCustomRichViewEdit* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(temporary));
  if (!edit) return;
  const TXqvTopicsInfoArray topics = XqvTopics->GetTopicList(false);
  pbProgress->setMaximum(int(topics.size()));
  pbProgress->setValue(0);
  pbProgress->show();
  QApplication::processEvents();
  // A reference comes in two forms: an item of the library's own class that knows its id, or a
  // graphic item that carries the id as its text. Both are compared without regard to case.
  const auto references = [&anItemId](TCustomRVItemInfo* anItem) {
    if (auto* lib = dynamic_cast<TXqvRVItemFromLib*>(anItem))
      return lib->LibItemId().compare(anItemId, Qt::CaseInsensitive) == 0;
    if (dynamic_cast<TRVGraphicItemInfo*>(anItem)) return anItem->ItemText.compare(anItemId, Qt::CaseInsensitive) == 0;
    return false;
  };
  for (const TXqvTopicsInfo& topic : topics) {
    // Topics of other kinds are left unread and unwritten.
    if (topic.Kind != 0) continue;
    TRVEditor& ed = edit->Editor();
    ed.Clear();
    XqvEditor->InsertTopicContent(temporary, topic.Id);
    edit->Format();
    // Every reference, last first: each is replaced by one item, so the
    // places of the ones before it stay where they are.
    std::vector<std::pair<TRVDataPath, int>> found;
    edit->RVData().IterateBackward([&](TCustomRVData& aData, int anItemNo) {
      if (references(aData.GetItem(anItemNo))) found.emplace_back(ed.PathOf(aData), anItemNo);
      // Returning true keeps the walk going, so all references are collected before the first one
      // is replaced and the document isn't changed while it is being walked.
      return true;
    });
    for (const auto& [path, itemNo] : found) {
      TCustomRVData* data = ed.ResolvePath(path);
      // A path that no longer leads anywhere, or an item number past the end, is skipped and not
      // forced.
      if (!data || itemNo >= data->ItemCount()) continue;
      ed.SetCaretIn(*data, itemNo, 0);
      // The selection runs from just before the item to just after it and so covers that item
      // alone; the insertion on the next line then takes its place.
      ed.SetSelectionBounds(itemNo, data->GetOffsBeforeItem(itemNo), itemNo, data->GetOffsAfterItem(itemNo));
      XqvEditor->InsertLibraryItem(temporary, anItemId, false);
    }
    // A topic without a reference isn't written back, which keeps the rewrite to those topics the
    // conversion concerns.
    if (!found.empty()) XqvEditor->SetAsTopicContent(temporary, topic.Id);
    pbProgress->setValue(pbProgress->value() + 1);
    QApplication::processEvents();
  }
}
