/*
 * Provides a code editor for dynamic content with a build log under it. The constructor creates
 * the actions first, then the widgets that use them, and last ties the script host to the log and
 * to a generator info owned by the frame. Content enters through SetContent or LoadContent and
 * leaves through GetContent, and the editor's modified flag decides whether CanDiscard has to ask
 * before text is replaced. Build hands the current text to the log, whose lines lead back to the
 * editor on a double click.
 */
#include "Xqv.Cli.Frame.LibItems.DynamicContent.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidgetItem>

#include "Xqv.Cli.Frame.LibItems.Controls.h"
#include "Xqv.Cli.ScriptBuildLog.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"
#include "Xqv.TextDecode.h"
#include "u_Cli_Func_Generator.h"

namespace {

// Pages larger than this are not read into the editor.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

}  // namespace

TfrmLibItemEditorDynamicContent::TfrmLibItemEditorDynamicContent(QWidget* aParent) : TXqvFrame(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Each service may be missing, in which case the pointer stays null; the code tests these
  // pointers before calling through them.
  FSvcScripter = c.TryResolve<IXqvCliServiceScripter>();
  FSvcSynEdit = c.TryResolve<IXqvCliServiceSynEdit>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("frmLibItemEditorDynamicContent"));
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  const auto action = [this](QAction*& aField, const char* aName, const QString& aCaption, int anImage,
                             const QString& aHint = QString(), const QKeySequence& aKey = QKeySequence()) {
    aField = XqvFrameAction(this, aName, aCaption, anImage, aHint, aKey);
  };
  action(actnNew, "actnNew", XqvTr("New"), 0);
  action(actnLoad, "actnLoad", XqvTr("Load"), 1);
  action(actnBuild, "actnBuild", XqvTr("Build"), 88, XqvTr("Build dynamic content to check its syntax"));
  action(actnFindReplace, "actnFindReplace", XqvTr("Find / Replace"), 144);
  action(actnEditCut, "actnEditCut", XqvTr("Cu&t"), 50, XqvTr("Cut|Cuts the selection and puts it on the Clipboard"),
         QKeySequence(Qt::CTRL | Qt::Key_X));
  action(actnEditCopy, "actnEditCopy", XqvTr("&Copy"), 10,
         XqvTr("Copy|Copies the selection and puts it on the Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C));
  action(actnEditPaste, "actnEditPaste", XqvTr("&Paste"), 52, XqvTr("Paste|Inserts Clipboard contents"),
         QKeySequence(Qt::CTRL | Qt::Key_V));
  action(actnEditSelectAll, "actnEditSelectAll", XqvTr("Select &All"), 98,
         XqvTr("Select All|Selects the entire document"), QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(actnNew, &QAction::triggered, this, [this] { NewContent(); });
  connect(actnLoad, &QAction::triggered, this, [this] { LoadContent(); });
  connect(actnBuild, &QAction::triggered, this, [this] { Build(); });
  connect(actnFindReplace, &QAction::triggered, this, [this] { FindReplace(); });

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  // The bold marks and the line break stay outside the translated strings, so a translation cannot
  // disturb them.
  header->addWidget(XqvDescriptionLabel(this, QStringLiteral("lblDescription"),
                                        QStringLiteral("[B]") + XqvTr("Dynamic content") + QStringLiteral("[/B]\n") +
                                            XqvTr("Write HTML and Scrivane API code to produce dynamic content which is "
                                                  "executed and added to the final output at generation time.")),
                    1);
  if (TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large)) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("imgDescription"));
    image->setPixmap(large->Pixmap(310));
    header->addWidget(image, 0, Qt::AlignTop);
  }
  root->addLayout(header);

  barDynamicContent = new QToolBar(XqvTr("Dynamic content editor"), this);
  barDynamicContent->setObjectName(QStringLiteral("barDynamicContent"));
  barDynamicContent->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  barDynamicContent->setIconSize(QSize(16, 16));
  barDynamicContent->addAction(actnNew);
  barDynamicContent->addAction(actnLoad);
  barDynamicContent->addSeparator();
  barDynamicContent->addAction(actnBuild);
  barDynamicContent->addSeparator();
  barDynamicContent->addAction(actnFindReplace);
  root->addWidget(barDynamicContent);

  splMain = new QSplitter(Qt::Vertical, this);
  splMain->setObjectName(QStringLiteral("splMain"));
  edScriptEditor = new TXqvSynEdit(splMain);
  edScriptEditor->setObjectName(QStringLiteral("edScriptEditor"));
  edScriptEditor->SetExtraLineSpacing(3);
  edScriptEditor->SetCodeFolding(true);
  edScriptEditor->SetBookmarkOptions(true, true);
  edScriptEditor->Gutter().ShowLineNumbers = true;
  edScriptEditor->Gutter().ShowChanges = true;
  edScriptEditor->GutterChanged();
  edScriptEditor->SetHighlighter(XqvCreateTemplateHighlighter());
  // With this policy Qt sends right-button events to the widget as ordinary mouse events instead
  // of asking for a context menu. The event filter on the viewport then opens pmEditor, so the two
  // lines belong together.
  edScriptEditor->setContextMenuPolicy(Qt::PreventContextMenu);
  edScriptEditor->viewport()->installEventFilter(this);
  // The editing actions go straight to this one editor, which is why they are connected here and
  // not with the others above: the editor did not exist yet.
  connect(actnEditCut, &QAction::triggered, edScriptEditor, &QPlainTextEdit::cut);
  connect(actnEditCopy, &QAction::triggered, edScriptEditor, &QPlainTextEdit::copy);
  connect(actnEditPaste, &QAction::triggered, edScriptEditor, &QPlainTextEdit::paste);
  connect(actnEditSelectAll, &QAction::triggered, edScriptEditor, &QPlainTextEdit::selectAll);
  pmEditor = new QMenu(this);
  pmEditor->setObjectName(QStringLiteral("pmEditor"));
  pmEditor->addAction(actnEditCut);
  pmEditor->addAction(actnEditCopy);
  pmEditor->addAction(actnEditPaste);
  pmEditor->addAction(actnEditSelectAll);

  tvLog = new TXqvScriptBuildLog(splMain);
  tvLog->setObjectName(QStringLiteral("tvLog"));
  // The image list pointer is captured by value and may be null; log lines then get an empty icon.
  tvLog->SetIconProvider([small](TXqvGeneratorLogType aKind) {
    if (!small) return QIcon();
    switch (aKind) {
      case TXqvGeneratorLogType::ltInfo:
        return small->Icon(140);
      case TXqvGeneratorLogType::ltWarning:
        return small->Icon(141);
      case TXqvGeneratorLogType::ltError:
        return small->Icon(142);
      default:
        return QIcon();
    }
  });
  connect(tvLog, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* anItem) { LogLineActivated(anItem); });
  splMain->addWidget(edScriptEditor);
  splMain->addWidget(tvLog);
  // The indexes follow the order of the addWidget calls, editor 0 and log 1, and the larger factor
  // favours the editor when the frame grows.
  splMain->setStretchFactor(0, 3);
  splMain->setStretchFactor(1, 1);
  root->addWidget(splMain, 1);

  // The frame's own script host with the whole API and a generator info of
  // its own, so that a page compiles as it would in a build.
  FDummyGeneratorInfo = std::make_unique<TXqvGeneratorInfo>();
  if (FSvcScripter) {
    FSvcScripter->RegisterAll();
    // The script host receives the address of the member itself, so the member must stay in place
    // while the host uses it. It is declared before FSvcScripter, hence destroyed after the frame
    // has released its reference to the host.
    FSvcScripter->SetVariableAddress_GeneratorInfo(&FDummyGeneratorInfo);
    FSvcScripter->OnPrint().Add([this](const QString& aText) { tvLog->AddPrintedText(aText); });
  }
  if (FSvcSynEdit) FSvcSynEdit->SetupSynEdit(edScriptEditor);
}

// Defined here because the header only forward-declares TXqvGeneratorInfo, and the unique_ptr
// needs the complete type to delete it.
TfrmLibItemEditorDynamicContent::~TfrmLibItemEditorDynamicContent() = default;

// The editor setup is applied again at each show, not just the first, and messages left from an
// earlier build are dropped.
void TfrmLibItemEditorDynamicContent::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  if (FSvcSynEdit) FSvcSynEdit->SetupSynEdit(edScriptEditor);
  tvLog->ClearLog();
}

QString TfrmLibItemEditorDynamicContent::GetContent() { return edScriptEditor->toPlainText(); }

void TfrmLibItemEditorDynamicContent::SetContent(const QString& aContent) {
  edScriptEditor->setPlainText(aContent);
  edScriptEditor->ClearUndo();
  // The text just set counts as unmodified, so an item that is opened and left alone causes no
  // question in CanDiscard.
  edScriptEditor->SetModified(false);
  tvLog->ClearLog();
}

// The flag tells of edits since the last SetContent, New or Load, not of differences from the
// stored item.
bool TfrmLibItemEditorDynamicContent::CanDiscard() {
  if (!edScriptEditor->Modified()) return true;
  // With nobody to ask, modified text is kept. Below, only Yes allows the discard; No and Cancel
  // both keep the text.
  if (!FSvcUserNotification) return false;
  return FSvcUserNotification->NotifyUser(
             XqvTr("The content has been modified. Any modified content will be lost. Continue ?"), mtInformation,
             {mbYes, mbNo, mbCancel}, -1) == mrYes;
}

void TfrmLibItemEditorDynamicContent::NewContent() {
  if (!CanDiscard()) return;
  edScriptEditor->clear();
  // Clearing counts as a change too, so the flag is reset after it.
  edScriptEditor->SetModified(false);
}

void TfrmLibItemEditorDynamicContent::LoadContent() {
  // The question about modified text comes before the file dialog, so a refusal ends the step
  // without choosing a file.
  if (!CanDiscard() || !FSvcUserNotification) return;
  const QString file = FSvcUserNotification->OpenDialog(
      QStringList{QStringLiteral("Dynamic content file  (*.pas-html)|*.pas-html"), QStringLiteral("All Files  (*.*)|*.*")},
      QString(), 1, QStringLiteral("pas-html"), QStringLiteral("DynamicContent"));
  if (file.isEmpty()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(XqvTr("Cannot open file \"%1\". %2").arg(file, f.errorString()));
  // Checked before readAll, so an oversized file is never pulled into memory. A file of exactly
  // 67,108,864 bytes still passes. Either exception leaves the editor untouched, because its text
  // is replaced only after reading and decoding.
  if (f.size() > kMaxFileSize) throw Exception(XqvTr("The file \"%1\" is too large.").arg(file));
  QString text = XqvDecodeTextDetect(f.readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  edScriptEditor->setPlainText(text);
  edScriptEditor->SetModified(false);
}

// Compiles what the editor holds now, including edits not yet taken over through GetContent.
bool TfrmLibItemEditorDynamicContent::Build() {
  return tvLog->Build(FSvcScripter.get(), edScriptEditor->toPlainText(), true);
}

void TfrmLibItemEditorDynamicContent::FindReplace() {
  const auto dialog = xqv::di::GlobalContainer().TryResolve<IXqvCliFormSynEditFindReplace>();
  if (!dialog) return;
  // The parent must be set before the dialog is shown. A dialog that does not implement IXqvForm
  // is still shown, just without this step.
  if (const auto form = std::dynamic_pointer_cast<IXqvForm>(dialog)) form->SetPopupParent(GetParentForm());
  dialog->ShowFindReplaceDialog(edScriptEditor);
}

void TfrmLibItemEditorDynamicContent::LogLineActivated(QTreeWidgetItem* anItem) {
  TXqvScriptBuildLog::GoToLine(anItem, edScriptEditor);
}

bool TfrmLibItemEditorDynamicContent::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // The menu opens on release of the right button. Returning true ends the event here, so the
  // editor does not see that release; other events go on to the base class.
  if (aWatched == edScriptEditor->viewport() && anEvent->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(anEvent);
    if (mouse->button() == Qt::RightButton) {
      pmEditor->popup(mouse->globalPosition().toPoint());
      return true;
    }
  }
  return TXqvFrame::eventFilter(aWatched, anEvent);
}
