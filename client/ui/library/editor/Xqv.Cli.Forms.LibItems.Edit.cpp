// The library item editor's frame shared by all kinds: layout, entry
// operations, modes, the name rule, the close-and-save flow and the edit
// locks of server mode. The pages of the kinds are in
// Xqv.Cli.Forms.LibItems.Edit.Kinds.cpp.
#include "Xqv.Cli.Forms.LibItems.Edit.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Services.YouTube.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Frames.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "XqvRichViewEdit.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"
#include "Xqv.RichText.Control.h"

namespace {

constexpr int kImageLocked = 266, kImageUnlocked = 267, kImageDefault = 22;
constexpr int kCaptionSize = 45;  // the caption column of the project schema
constexpr int kUrlFieldSize = 512;

int HeaderImageOfKind(int aKind) {
  switch (aKind) {
    case 1: return 32;
    case 2: return 33;
    case 3: return 29;
    case 4: return 248;
    case 5: return 76;
    case 6: return 256;
    case 7: return 25;
    case 8: return 195;
    case 9: return 196;
    case 10: return 261;
    case 11: return 264;
    case 12: return 245;
    case 13: return 310;
    default: return kImageDefault;
  }
}

struct TEntry {
  const char* Group;
  const char* Caption;
  const char* Description;
  QList<int> Kinds;
};

// The gallery, in the order of TwinLibItemEdit::TPage.
const TEntry kEntries[TwinLibItemEdit::pgCount] = {
    {"Included", "Include File", "File is saved within the project archive", {1, 2, 3}},
    {"Variable", "Variable Value", "Specify the value of the variable", {5}},
    {"Raw Code", "Raw Code", "Specify Raw code", {6}},
    {"Snippet", "Snippet Content", "Specify the content of the snippet", {7}},
    {"Folder", "Folder", "Container for various library items", {8}},
    {"Image map", "Image map", "Edit image map's shapes and settings", {9}},
    {"Dynamic content", "Dynamic content", "Display dynamic content", {13}},
    {"External", "External File", "File is loaded at generation time", {1, 2, 3, 6, 7, 13}},
    {"URL", "URL", "Display a URL at viewing time", {1, 2}},
    {"Barcode", "Barcode", "Display barcode or QR code", {10}},
    {"Counter", "Counter", "Manage a documentation wide counter", {11}},
    {"Equation", "Equation", "Display a mathematical equation", {12}},
};

// A gallery entry: its caption in bold, its description below.
class TEntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* aPainter, const QStyleOptionViewItem& anOption, const QModelIndex& anIndex) const override {
    QStyleOptionViewItem o = anOption;
    initStyleOption(&o, anIndex);
    const QString caption = o.text, description = anIndex.data(Qt::UserRole + 1).toString();
    o.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, aPainter, o.widget);
    const QRect r = o.rect.adjusted(6, 4, -6, -4);
    aPainter->save();
    aPainter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    QFont bold = o.font;
    bold.setBold(true);
    aPainter->setFont(bold);
    const int h = QFontMetrics(bold).height();
    aPainter->drawText(QRect(r.left(), r.top(), r.width(), h), Qt::AlignLeft | Qt::AlignVCenter, caption);
    aPainter->setFont(o.font);
    aPainter->drawText(QRect(r.left(), r.top() + h, r.width(), r.height() - h), Qt::AlignLeft | Qt::TextWordWrap,
                       description);
    aPainter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& anOption, const QModelIndex&) const override {
    const QFontMetrics m(anOption.font);
    return QSize(180, m.height() * 3 + 10);
  }
};

QList<QString> FilesOf(const QMimeData* aData) {
  QStringList files;
  if (!aData) return files;
  for (const QUrl& url : aData->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

// ------------------------------------------------------------------ drop label

TXqvLibItemDropLabel::TXqvLibItemDropLabel(QWidget* aParent) : QLabel(aParent) {
  setAcceptDrops(true);
  setAlignment(Qt::AlignCenter);
  setMinimumSize(160, 120);
  setFrameShape(QFrame::StyledPanel);
}

void TXqvLibItemDropLabel::dragEnterEvent(QDragEnterEvent* anEvent) {
  FAccepted = OnEnter && OnEnter(FilesOf(anEvent->mimeData()));
  if (FAccepted)
    anEvent->acceptProposedAction();
  else
    anEvent->ignore();
}

void TXqvLibItemDropLabel::dragMoveEvent(QDragMoveEvent* anEvent) {
  if (FAccepted)
    anEvent->acceptProposedAction();
  else
    anEvent->ignore();
}

void TXqvLibItemDropLabel::dropEvent(QDropEvent* anEvent) {
  if (!FAccepted) return anEvent->ignore();
  anEvent->acceptProposedAction();
  if (OnDrop) OnDrop(FilesOf(anEvent->mimeData()));
}

// ------------------------------------------------------------------ creation

TwinLibItemEdit::TwinLibItemEdit(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winLibItemEdit"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
  FSvcYouTube = c.TryResolve<IXqvCliServiceYouTube>();
  FFrameRawCode = c.TryResolve<IXqvCliFrameLibItemEditorRawCode>();
  FFrameDynamicContent = c.TryResolve<IXqvCliFrameLibItemEditorDynamicContent>();
  FLock.IsServerMode = [] { return modDataConnection && modDataConnection->IsServerMode(); };
  FLock.UserName = [] { return modDataConnection ? modDataConnection->UserName : QString(); };
  FLock.IsLocked = [](const QString& anId, QString& aUser) {
    QDateTime at;
    return XqvLibraryItems && XqvLibraryItems->GetItemIsLocked(anId, aUser, at);
  };
  FLock.Lock = [](const QString& anId, bool doForce) {
    return XqvProjects && XqvProjects->LockResource(XqvResourceType::LibraryItem, anId, doForce);
  };
  FLock.Unlock = [](const QString& anId) {
    if (XqvProjects) XqvProjects->UnlockResource(XqvResourceType::LibraryItem, anId);
  };

  BuildLayout();
  FHeaderImageIndex = kImageDefault;
  if (XqvUiShared()) XqvUiShared()->ImageListImageToCxImage(XqvUiShared()->ilLargeImages(), kImageDefault, imgHeader);
  FInsertedInEditor = false;
  FIsReadOnly = false;
  pbProgress->hide();
  EmbedFrames();
  if (FSvcEvents)
    FSubLock = FSvcEvents->OnResourceLockedOrUnlocked().Add([this](QString anId, QString, bool) {
      if (!FLibraryItemId.isEmpty() && anId == FLibraryItemId) UpdateLockStatus();
    });
  CheckEntry(pgIncluded);
  SetInsertMode(true);
  edItemName->setMaxLength(kCaptionSize);
  edExternalPath->setMaxLength(kUrlFieldSize);
  edURL->setMaxLength(kUrlFieldSize);
  if (XqvEditorHelper) XqvEditorHelper->SetupEditorProperties(rvSnippet);
  rvSnippet->RichViewEdit().UseStyleTemplates() = true;
  rvSnippet->RichViewEdit().ReadOnly() = true;
  FCreating = false;
}

TwinLibItemEdit::~TwinLibItemEdit() {
  if (FSvcEvents && FSubLock) FSvcEvents->OnResourceLockedOrUnlocked().Remove(FSubLock);
}

void TwinLibItemEdit::EmbedFrames() {
  const auto embed = [this](IXqvFrame* aFrame, QWidget* aPage) {
    auto* frame = aFrame ? dynamic_cast<IXqvFrameBase*>(aFrame->GetFrameObject()) : nullptr;
    if (frame) {
      frame->SetupAndShowFrame(aPage, alClient, GetColorBackground());
      return;
    }
    // Without its editor the page says so; the stored text is kept as it is.
    auto* note = new QLabel(XqvTr("The editor of this kind of library item is not available."), aPage);
    note->setObjectName(QStringLiteral("lblEditorMissing"));
    note->setAlignment(Qt::AlignCenter);
    aPage->layout()->addWidget(note);
  };
  embed(FFrameRawCode.get(), tabRawCode);
  embed(FFrameDynamicContent.get(), tabDynamicContent);
}

void TwinLibItemEdit::BuildLayout() {
  setMinimumSize(640, 480);
  resize(980, 620);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Header
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("pnlHeader"));
  header->setAutoFillBackground(true);
  {
    QPalette p = header->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Base));
    header->setPalette(p);
  }
  auto* hl = new QHBoxLayout(header);
  imgHeader = new QLabel(header);
  imgHeader->setObjectName(QStringLiteral("imgHeader"));
  imgHeader->setFixedSize(48, 48);
  imgHeader->setScaledContents(true);
  hl->addWidget(imgHeader);
  auto* titles = new QVBoxLayout;
  lblTitle = new QLabel(header);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = lblTitle->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  lblTitle->setFont(bold);
  lblSubtitle = new QLabel(header);
  lblSubtitle->setObjectName(QStringLiteral("lblSubtitle"));
  titles->addWidget(lblTitle);
  titles->addWidget(lblSubtitle);
  hl->addLayout(titles, 1);
  root->addWidget(header);

  // Lock bar
  pnlLock = new QFrame(this);
  pnlLock->setObjectName(QStringLiteral("pnlLock"));
  pnlLock->setAutoFillBackground(true);
  auto* ll = new QHBoxLayout(pnlLock);
  imgLock = new QLabel(pnlLock);
  imgLock->setObjectName(QStringLiteral("imgLock"));
  imgLock->setFixedSize(24, 24);
  imgLock->setScaledContents(true);
  lblLockUnlock = new QPushButton(XqvTr("Lock library item"), pnlLock);
  lblLockUnlock->setObjectName(QStringLiteral("lblLockUnlock"));
  lblLockUnlock->setFlat(true);
  lblLockUnlock->setCursor(Qt::PointingHandCursor);
  {
    QFont f = lblLockUnlock->font();
    f.setUnderline(true);
    lblLockUnlock->setFont(f);
  }
  lblLockInfo = new QLabel(XqvTr("This library item is read-only."), pnlLock);
  lblLockInfo->setObjectName(QStringLiteral("lblLockInfo"));
  ll->addWidget(imgLock);
  ll->addWidget(lblLockUnlock);
  ll->addWidget(lblLockInfo, 1);
  connect(lblLockUnlock, &QPushButton::clicked, this, [this] { lblLockUnlockClick(); });
  pnlLock->hide();
  root->addWidget(pnlLock);

  auto* body = new QWidget(this);
  auto* bl = new QVBoxLayout(body);
  root->addWidget(body, 1);

  // Name
  pnlName = new QWidget(body);
  pnlName->setObjectName(QStringLiteral("pnlName"));
  auto* nl = new QHBoxLayout(pnlName);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(new QLabel(XqvTr("Library item name"), pnlName));
  edItemName = new QLineEdit(pnlName);
  edItemName->setObjectName(QStringLiteral("edItemName"));
  nl->addWidget(edItemName, 1);
  bl->addWidget(pnlName);

  auto* split = new QSplitter(Qt::Horizontal, body);
  split->setObjectName(QStringLiteral("splitRight"));
  bl->addWidget(split, 1);
  auto* left = new QWidget(split);
  auto* leftl = new QHBoxLayout(left);
  leftl->setContentsMargins(0, 0, 0, 0);

  // Gallery
  pnlCustomize = new QGroupBox(XqvTr("Customize item"), left);
  pnlCustomize->setObjectName(QStringLiteral("pnlCustomize"));
  auto* cl = new QVBoxLayout(pnlCustomize);
  galCustomizeItem = new QListWidget(pnlCustomize);
  galCustomizeItem->setObjectName(QStringLiteral("galCustomizeItem"));
  galCustomizeItem->setSelectionMode(QAbstractItemView::SingleSelection);
  galCustomizeItem->setWordWrap(true);
  galCustomizeItem->setFixedWidth(200);
  galCustomizeItem->setItemDelegate(new TEntryDelegate(galCustomizeItem));
  for (int i = 0; i < pgCount; ++i) {
    auto* item = new QListWidgetItem(galCustomizeItem);
    item->setText(XqvTr(kEntries[i].Caption));
    item->setData(Qt::UserRole + 1, XqvTr(kEntries[i].Description));
    item->setToolTip(XqvTr(kEntries[i].Group));
    item->setData(Qt::UserRole, i);
    FEntries[i] = item;
  }
  connect(galCustomizeItem, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* anItem) {
    if (FCreating || !anItem) return;
    pcItemSettings->setCurrentIndex(anItem->data(Qt::UserRole).toInt());
  });
  cl->addWidget(galCustomizeItem);
  leftl->addWidget(pnlCustomize);

  // Settings pages
  pnlSettings = new QGroupBox(XqvTr("Item settings"), left);
  pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
  auto* sl = new QVBoxLayout(pnlSettings);
  pcItemSettings = new QStackedWidget(pnlSettings);
  pcItemSettings->setObjectName(QStringLiteral("pcItemSettings"));
  const auto framePage = [this](const char* aName) {
    auto* page = new QWidget(pcItemSettings);
    page->setObjectName(QString::fromLatin1(aName));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    return page;
  };
  tabRawCode = framePage("tabRawCode");
  tabDynamicContent = framePage("tabDynamicContent");
  FPages[pgIncluded] = BuildIncludedPage();
  FPages[pgVariable] = BuildVariablePage();
  FPages[pgRawCode] = tabRawCode;
  FPages[pgSnippet] = BuildSnippetPage();
  FPages[pgFolder] = BuildFolderPage();
  FPages[pgImageMap] = BuildImageMapPage();
  FPages[pgDynamicContent] = tabDynamicContent;
  FPages[pgExternal] = BuildExternalPage();
  FPages[pgUrl] = BuildUrlPage();
  FPages[pgBarcode] = BuildBarcodePage();
  FPages[pgCounter] = BuildCounterPage();
  FPages[pgEquation] = BuildEquationPage();
  // A wide kind's settings scroll rather than holding the window wide.
  for (QWidget* page : FPages) {
    auto* scroll = new QScrollArea(pcItemSettings);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    // Up to a width a page needs it is always shown whole.
    scroll->setMinimumWidth(std::min(page->minimumSizeHint().width() + 2, 360));
    pcItemSettings->addWidget(scroll);
  }
  sl->addWidget(pcItemSettings);
  leftl->addWidget(pnlSettings, 1);
  split->addWidget(left);
  split->addWidget(BuildPropertiesPanel());
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({640, 320});
  // No side is ever squeezed below what its labels need.
  split->setChildrenCollapsible(false);

  // Footer
  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(9, 6, 9, 9);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  footer->addWidget(pbProgress, 1);
  footer->addStretch();
  btnOK = new QPushButton(XqvTr("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(XqvTr("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  footer->addWidget(btnOK);
  footer->addWidget(btnCancel);
  root->addLayout(footer);
  connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // At its smallest the window still shows every label whole (built with
  // every part shown, the layout's minimum holds the widest of them).
  setMinimumSize(minimumSize().expandedTo(root->minimumSize()));
}

QWidget* TwinLibItemEdit::BuildPropertiesPanel() {
  pnlProperties = new QGroupBox(XqvTr("Properties"));
  pnlProperties->setMaximumWidth(380);
  pnlProperties->setObjectName(QStringLiteral("pnlProperties"));
  auto* l = new QVBoxLayout(pnlProperties);
  auto* bar = new QToolBar(pnlProperties);
  actnPropertiesReset = bar->addAction(XqvTr("Reset properties"));
  actnPropertiesReset->setObjectName(QStringLiteral("actnPropertiesReset"));
  actnPropertiesReset->setToolTip(XqvTr("Reset properties to their default values"));
  connect(actnPropertiesReset, &QAction::triggered, this, [this] { actnPropertiesResetExecute(); });
  actnPropertiesApplyToAll = bar->addAction(XqvTr("Apply to every instance"));
  actnPropertiesApplyToAll->setObjectName(QStringLiteral("actnPropertiesApplyToAll"));
  actnPropertiesApplyToAll->setToolTip(XqvTr("Apply to every instance throughout the project"));
  connect(actnPropertiesApplyToAll, &QAction::triggered, this, [this] { actnPropertiesApplyToAllExecute(); });
  l->addWidget(bar);
  const auto intRow = [](QWidget* aParent, const char* aName, const QString& aPlaceholder = QString()) {
    auto* e = new QLineEdit(aParent);
    e->setObjectName(QString::fromLatin1(aName));
    e->setPlaceholderText(aPlaceholder);
    return e;
  };
  const auto row = [](QGroupBox* aBox, const QString& aCaption, QWidget* anEditor, const QString& aUnit = QString()) {
    auto* grid = static_cast<QGridLayout*>(aBox->layout());
    const int r = grid->rowCount();
    grid->addWidget(new QLabel(aCaption, aBox), r, 0);
    grid->addWidget(anEditor, r, 1);
    if (!aUnit.isEmpty()) grid->addWidget(new QLabel(aUnit, aBox), r, 2);
  };
  grpMovieProperties = new QGroupBox(XqvTr("Movie properties"), pnlProperties);
  grpMovieProperties->setObjectName(QStringLiteral("grpMovieProperties"));
  new QGridLayout(grpMovieProperties);
  rowMovieWidth = intRow(grpMovieProperties, "rowMovieWidth");
  rowMovieHeight = intRow(grpMovieProperties, "rowMovieHeight");
  row(grpMovieProperties, XqvTr("Width"), rowMovieWidth, XqvTr(" px"));
  row(grpMovieProperties, XqvTr("Height"), rowMovieHeight, XqvTr(" px"));
  l->addWidget(grpMovieProperties);

  grpPictureProperties = new QGroupBox(XqvTr("Picture properties"), pnlProperties);
  grpPictureProperties->setObjectName(QStringLiteral("grpPictureProperties"));
  new QGridLayout(grpPictureProperties);
  rowPictureDefaultAlign = new QComboBox(grpPictureProperties);
  rowPictureDefaultAlign->setObjectName(QStringLiteral("rowPictureDefaultAlign"));
  rowPictureDefaultAlign->addItems({XqvTr("Bottom to base line of text"), XqvTr("Middle to base line of text"),
                                    XqvTr("Top to line top"), XqvTr("Bottom to line bottom"),
                                    XqvTr("Middle to line middle"), XqvTr("To left side"), XqvTr("To right side")});
  rowPictureDefaultAltText = intRow(grpPictureProperties, "rowPictureDefaultAltText");
  rowPictureDefaultClassNames = intRow(grpPictureProperties, "rowPictureDefaultClassNames");
  rowPictureDefaultMarginsLeftRight = intRow(grpPictureProperties, "rowPictureDefaultMarginsLeftRight");
  rowPictureDefaultMarginsTopBottom = intRow(grpPictureProperties, "rowPictureDefaultMarginsTopBottom");
  rowPictureDefaultPadding = intRow(grpPictureProperties, "rowPictureDefaultPadding");
  rowPictureDefaultWidth = intRow(grpPictureProperties, "rowPictureDefaultWidth", XqvTr("Use picture width"));
  rowPictureDefaultHeight = intRow(grpPictureProperties, "rowPictureDefaultHeight", XqvTr("Use picture height"));
  row(grpPictureProperties, XqvTr("Default align"), rowPictureDefaultAlign);
  row(grpPictureProperties, XqvTr("Default alt text"), rowPictureDefaultAltText);
  row(grpPictureProperties, XqvTr("Default class names"), rowPictureDefaultClassNames);
  row(grpPictureProperties, XqvTr("Default margins: left/right"), rowPictureDefaultMarginsLeftRight, XqvTr(" px"));
  row(grpPictureProperties, XqvTr("Default margins: top/bottom"), rowPictureDefaultMarginsTopBottom, XqvTr(" px"));
  row(grpPictureProperties, XqvTr("Default padding"), rowPictureDefaultPadding, XqvTr(" px"));
  row(grpPictureProperties, XqvTr("Default width"), rowPictureDefaultWidth, XqvTr(" px"));
  row(grpPictureProperties, XqvTr("Default height"), rowPictureDefaultHeight, XqvTr(" px"));
  // A size below 1 or no number means the picture's own size.
  for (QLineEdit* e : {rowPictureDefaultWidth, rowPictureDefaultHeight})
    connect(e, &QLineEdit::editingFinished, this, [e] {
      bool ok = false;
      const int v = e->text().trimmed().toInt(&ok);
      if (!ok || v < 1) e->clear();
    });
  l->addWidget(grpPictureProperties);
  l->addStretch();
  // The choices of the alignment show whole; the panel stays narrow but
  // never narrower than its labels and fields.
  rowPictureDefaultAlign->setMinimumWidth(rowPictureDefaultAlign->sizeHint().width());
  pnlProperties->setMaximumWidth(std::max(380, pnlProperties->minimumSizeHint().width()));
  return pnlProperties;
}

// ------------------------------------------------------------------ state

void TwinLibItemEdit::SetLibraryItemKind(int aValue) {
  if (aValue == FLibraryItemKind) return;
  FLibraryItemKind = aValue;
  FHeaderImageIndex = HeaderImageOfKind(aValue);
  if (XqvUiShared())
    XqvUiShared()->ImageListImageToCxImage(XqvUiShared()->ilLargeImages(), FHeaderImageIndex, imgHeader);
  for (int i = 0; i < pgCount; ++i) FEntries[i]->setHidden(!kEntries[i].Kinds.contains(aValue));
  const bool properties = aValue == 1 || aValue == 2 || aValue == 9;
  pnlProperties->setVisible(properties);
  grpMovieProperties->setVisible(aValue == 2);
  grpPictureProperties->setVisible(aValue == 1 || aValue == 9);
  lblUrlVideoNote->setVisible(aValue == 2);
  actnPastePicture->setVisible(aValue == 1);
  actnIncludedEditImage->setVisible(aValue == 1 || aValue == 9);
  actnIncludedConvertToImgMap->setVisible(aValue == 1);
  actnPropertiesApplyToAll->setVisible(aValue == 1 || aValue == 9);
}

void TwinLibItemEdit::SetInsertMode(bool aValue) {
  FInsertMode = aValue;
  if (aValue) {
    setWindowTitle(XqvTr("Insert an item into the library..."));
    lblTitle->setText(XqvTr("Insert a local or distant item in the library"));
    lblSubtitle->setText(XqvTr("Specify the file name to insert and whether this is a local or distant file."));
  } else {
    setWindowTitle(Format(XqvTr("Edit library item %s"),
                          {XqvLibraryItems ? XqvLibraryItems->GetItemCaption(FLibraryItemId) : QString()}));
    lblTitle->setText(XqvTr("Edit the specified library item"));
    lblSubtitle->setText(XqvTr("Specify the properties of the library item"));
  }
}

void TwinLibItemEdit::SetInsertedInEditor(bool aValue) {
  FInsertedInEditor = aValue;
  grpCounterInstance->setVisible(aValue);
  grpCounterGlobal->setFlat(!aValue);
}

void TwinLibItemEdit::SetIsReadOnly(bool aValue) {
  if (aValue == FIsReadOnly) return;
  FIsReadOnly = aValue;
  for (QWidget* w : {pnlName, pnlCustomize, pnlSettings, pnlProperties}) w->setEnabled(!aValue);
}

bool TwinLibItemEdit::IsIncludedFileChanged() const {
  return FInsertMode || FIncludedFile != QLatin1String(kXqvIncludedFileMarker);
}

void TwinLibItemEdit::CheckEntry(TPage aPage) {
  galCustomizeItem->setCurrentItem(FEntries[aPage]);
  pcItemSettings->setCurrentIndex(aPage);
}

TwinLibItemEdit::TPage TwinLibItemEdit::CheckedEntry() const {
  QListWidgetItem* item = galCustomizeItem->currentItem();
  return item ? TPage(item->data(Qt::UserRole).toInt()) : pgIncluded;
}

bool TwinLibItemEdit::IsEntryVisible(TPage aPage) const { return !FEntries[aPage]->isHidden(); }
QWidget* TwinLibItemEdit::Page(TPage aPage) const { return FPages[aPage]; }

QString TwinLibItemEdit::GetCounterCaption() { return edCounterCaption->text(); }
QString TwinLibItemEdit::GetCounterId() { return edCounterId->text(); }

int TwinLibItemEdit::Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons) {
  if (!FSvcUserNotification) return -1;
  TMsgDlgButtons buttons;
  for (int b : aButtons) buttons.Include(TMsgDlgBtn(b));
  return FSvcUserNotification->NotifyUser(aMessage, TMsgDlgType(aType), buttons, -1);
}

// ------------------------------------------------------------------ entry operations

int TwinLibItemEdit::DoInsert(const QString& aParentItem, int aKind, TPage anEntry,
                              const std::function<void()>& aClear, const bool* anInsertedInEditor) {
  FLibraryItemId.clear();
  FParentId = aParentItem;
  edItemName->clear();
  if (aClear) aClear();
  if (anInsertedInEditor) SetInsertedInEditor(*anInsertedInEditor);
  SetInsertMode(true);
  SetIncludedFile(QString());
  SetLibraryItemKind(aKind);
  CheckEntry(anEntry);
  SetIsReadOnly(false);
  return ShowModal();
}

int TwinLibItemEdit::InsertPicture(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 1, pgIncluded, [this] {
    edExternalPath->clear();
    edURL->clear();
    ResetPictureProperties();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertMovie(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 2, pgIncluded, [this] {
    edExternalPath->clear();
    edURL->clear();
    ResetMovieProperties();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertDocument(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 3, pgIncluded, [this] {
    edExternalPath->clear();
    edURL->clear();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertVariable(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 5, pgVariable, [this] { edVariableValue->clear(); }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertHtmlCode(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 6, pgRawCode, [this] {
    SetRawCodeContent(QString());
    edExternalPath->clear();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertSnippet(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 7, pgSnippet, [this] {
    edExternalPath->clear();
    FSnippetData.clear();
    DoLoadSnippetPreview();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertFolder(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 8, pgFolder, [this] {
    edExternalPath->clear();
    edURL->clear();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertImageMap(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 9, pgImageMap, [this] {
    rowPictureDefaultAltText->clear();
    rowPictureDefaultClassNames->clear();
    SetImageMapData(QString());
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertBarcode(const QString& aParentItem, bool) {
  // Whether the item goes into a topic only matters to the counter page.
  return DoInsert(aParentItem, 10, pgBarcode, [this] {
    FBarcodeData.clear();
    ShowPng(imgBarcode, FBarcodePicture = QByteArray());
  }, nullptr);
}

int TwinLibItemEdit::InsertCounter(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 11, pgCounter, [this] {
    edCounterCaption->clear();
    edCounterId->clear();
    edCounterFormatWithCaption->clear();
    edCounterFormatWithoutCaption->clear();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::InsertEquation(const QString& aParentItem, bool) {
  return DoInsert(aParentItem, 12, pgEquation, [this] {
    FEquationData.clear();
    ShowPng(imgEquation, FEquationPicture = QByteArray());
  }, nullptr);
}

int TwinLibItemEdit::InsertDynamicContent(const QString& aParentItem, bool isInsertedInEditor) {
  return DoInsert(aParentItem, 13, pgDynamicContent, [this] {
    SetDynamicContent(QString());
    edExternalPath->clear();
    edURL->clear();
  }, &isInsertedInEditor);
}

int TwinLibItemEdit::EditLibraryItem(const QString& aLibraryItem) {
  return EditLibraryItem(aLibraryItem, TXqvLibItemEditOptions{});
}

int TwinLibItemEdit::EditLibraryItem(const QString& aLibraryItem, const TXqvLibItemEditOptions& aOptions) {
  FEditOptions = aOptions;
  const int kind = XqvLibraryItems ? XqvLibraryItems->GetItemKind(aLibraryItem) : -1;
  if (kind == -1) {
    Notify(XqvTr("The associated library item has been deleted (it isn't included in the library anymore) and "
                 "therefore can't be edited. You can safely remove or replace its instances in your topics."),
           mtError, {mbOK});
    return mrCancel;
  }
  if (kind == 4) {
    Notify(XqvTr("This kind of library item can't be edited. Choose another library item."), mtError, {mbOK});
    return mrCancel;
  }
  FParentId.clear();
  FIncludedFile.clear();
  FLibraryItemId = aLibraryItem;
  // Editable unless the server's lock says otherwise (the lock bar decides).
  SetIsReadOnly(false);
  SetInsertMode(false);
  SetLibraryItemKind(kind);
  SetInsertedInEditor(aOptions.IsEditingRVItemInstance);
  LoadLibraryItem(aLibraryItem);
  const int result = ShowModal();
  if (result == mrOk) {
    if (FSvcEvents) FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList{aLibraryItem});
    // The references in the topic on screen show the new state.
    if (XqvUiShared() && XqvUiShared()->DefaultControl() && XqvEditor)
      if (TCustomRichView* control = XqvUiShared()->DefaultControl())
        XqvEditor->UpdateLibraryItem(control->Host, aLibraryItem);
  }
  return result;
}

// ------------------------------------------------------------------ showing and closing

void TwinLibItemEdit::FormShow() {
  if (XqvUI && XqvUI->IsDarkSkin()) {
    QPalette p = rvSnippet->palette();
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Text, Qt::white);
    rvSnippet->setPalette(p);
  } else {
    rvSnippet->setPalette(palette());
  }
  edItemName->selectAll();
  edItemName->setFocus(Qt::OtherFocusReason);
  // The topic on screen is stored before the item changes.
  if (XqvUI) XqvUI->SaveCurrentFrame();
  lblEditExternalFile->setVisible(FLibraryItemKind == 7);
  pnlLock->setVisible(FLock.IsServerMode && FLock.IsServerMode() && !FInsertMode);
  actnDoUpdateWhenFileIncluded();
}

void TwinLibItemEdit::keyPressEvent(QKeyEvent* anEvent) {
  if (anEvent->key() == Qt::Key_Escape) {
    btnCancel->click();
    return;
  }
  TXqvForm::keyPressEvent(anEvent);
}

bool TwinLibItemEdit::FormCloseQuery() {
  if (pbProgress->isVisible()) return false;
  if (FClosingResult == mrOk) {
    const TXqvDataControlsSuspended suspended;
    const QString proposed = edItemName->text().trimmed();
    const QStringList excluded = FInsertMode ? QStringList() : QStringList{FLibraryItemId};
    const QString unique = XqvLibraryItemsCache ? XqvLibraryItemsCache->GenerateUniqueCaption(proposed, excluded)
                                                : proposed;
    const auto refuse = [this] {
      edItemName->setFocus(Qt::OtherFocusReason);
      edItemName->selectAll();
      return false;
    };
    if (proposed.isEmpty()) {
      Notify(XqvTr("Empty name. Please enter a valid library item name."), mtError, {mbOK});
      return refuse();
    }
    if (edItemName->text() != unique) {
      const QString old = edItemName->text();
      edItemName->setText(unique);
      Notify(Format(XqvTr("Invalid name. The library item name entered was invalid or already used and has been "
                          "corrected from \"%s\" to \"%s\". Please check the library item name."),
                    {old, unique}),
             mtWarning, {mbOK});
      return refuse();
    }
    if (!ValidateKind()) return false;
    SaveKind();
  }
  if (FLock.Unlock && !FLibraryItemId.isEmpty()) FLock.Unlock(FLibraryItemId);
  if (FSvcEvents && !FLibraryItemId.isEmpty()) {
    TXqvMemDataTable* table = nullptr;
    FSvcEvents->OnDataTableNeeded().Invoke(QStringLiteral("libraryitems"), true, table);
    if (table && table->Active()) table->Locate(QStringLiteral("idlibraryitems"), {FLibraryItemId});
  }
  return true;
}

void TwinLibItemEdit::done(int aResult) {
  const bool wasVisible = isVisible();
  FClosingResult = aResult;
  TXqvForm::done(aResult);
  FClosingResult = mrNone;
  if (wasVisible && !isVisible()) AfterClose();
}

void TwinLibItemEdit::AfterClose() {
  FSnippetData.clear();
  FBarcodeData.clear();
  FEquationData.clear();
  FImageMapData.clear();
  FPictureSource.clear();
  imgImageMap->clear();
  rvSnippet->Editor().Clear();
  rvSnippet->Format();
  IXqvCliFramePage* page = nullptr;
  if (FSvcEvents) FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
  if (!page) return;
  // A counter reference changed in the topic is stored before the reload.
  if (FLibraryItemKind == 11) page->SaveContent(true);
  page->ReloadContent(true);
}

// ------------------------------------------------------------------ edit locks

void TwinLibItemEdit::ShowLockState(int anImage, const QColor& aColor, const QString& anAction,
                                    const QString& anInfo) {
  FLockImageIndex = anImage;
  if (XqvUiShared()) XqvUiShared()->ImageListImageToCxImage(XqvUiShared()->ilLargeImages(), anImage, imgLock);
  QPalette p = pnlLock->palette();
  p.setColor(QPalette::Window, aColor);
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::black);
  pnlLock->setPalette(p);
  lblLockUnlock->setText(anAction);
  lblLockInfo->setText(anInfo);
}

void TwinLibItemEdit::UpdateLockStatus() {
  if (!FLock.IsServerMode || !FLock.IsServerMode()) return;
  SetIsReadOnly(true);
  QString holder;
  const bool locked = FLock.IsLocked && FLock.IsLocked(FLibraryItemId, holder) && !holder.isEmpty();
  const QString readOnly = XqvTr("This library item is read-only. Lock it to edit it.");
  if (!locked)
    ShowLockState(kImageLocked, QColor(207, 226, 255), XqvTr("Lock library item"), readOnly);
  else if (holder != (FLock.UserName ? FLock.UserName() : QString()))
    ShowLockState(kImageLocked, QColor(248, 215, 218), XqvTr("Lock library item"),
                  readOnly + QLatin1Char(' ') + Format(XqvTr("It is currently locked by \"%s\"."), {holder}));
  else {
    SetIsReadOnly(false);
    ShowLockState(kImageUnlocked, QColor(209, 231, 221), XqvTr("Unlock library item"),
                  XqvTr("This library item is open for editing. It is currently locked by you."));
  }
}

void TwinLibItemEdit::lblLockUnlockClick() {
  struct TRefresh {
    TwinLibItemEdit* W;
    ~TRefresh() { W->UpdateLockStatus(); }
  } refresh{this};
  if (lblLockUnlock->text() == XqvTr("Unlock library item")) {
    if (FLock.Unlock) FLock.Unlock(FLibraryItemId);
    return;
  }
  const QString available = XqvTr("This library item is now available for exclusive editing. Close editor or click "
                                  "\"Unlock\" to release it.");
  const QString refused = XqvTr("This resource couldn't be locked and is currently read-only.");
  if (FLock.Lock && FLock.Lock(FLibraryItemId, false)) {
    Notify(available, mtInformation, {mbOK});
    return;
  }
  QString holder;
  if (FLock.IsLocked) FLock.IsLocked(FLibraryItemId, holder);
  if (holder == (FLock.UserName ? FLock.UserName() : QString())) return;
  const QString question = Format(XqvTr("This resource is already locked by \"%s\". Force resource lock ? Note: "
                                        "this could overwrite the modifications done by someone else."),
                                  {holder});
  if (Notify(question, mtWarning, {mbYes, mbNo}) == mrYes && FLock.Lock && FLock.Lock(FLibraryItemId, true)) {
    Notify(available, mtInformation, {mbOK});
    return;
  }
  Notify(refused, mtError, {mbOK});
}

void RegisterFormLibItemEdit(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormLibItemEdit, TwinLibItemEdit>(aContainer);
}
