/*
 * Edits one library item as three separate texts, for HTML, Markdown and plain text output, on
 * three tabs. SetContent splits the stored string into the editors and GetContent joins them
 * again. A single set of actions serves all tabs: VisibleEditor picks the target from the tab
 * index, and UpdateActions keeps the enabled states in step with the selection, tab and clipboard.
 * Files are handled on two levels, the text of one tab or the structured content of all three, and
 * both share the last used path.
 */
#include "Xqv.Cli.Frame.LibItems.RawCodeEditor.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Frame.LibItems.Controls.h"
#include "Xqv.Cli.Frame.LibItems.DynamicContent.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"
#include "Xqv.TextDecode.h"

namespace {

const QString kTag = QStringLiteral("RawCode");
const QString kAllFiles = QStringLiteral("All Files  (*.*)|*.*");
const QString kXmlFilter = QStringLiteral("XML file  (*.xml)|*.xml");
// Files larger than this are not read into an editor.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

struct TTabFiles {
  QStringList LoadFilters;
  QStringList SaveFilters;
  QString DefaultExt;
};

// The case numbers are tab positions and must match VisibleEditor and the order in which the
// constructor adds the tabs. Any other index is treated as the text tab.
TTabFiles FilesOfTab(int aTab) {
  switch (aTab) {
    case 0: {
      const QStringList single = {QStringLiteral("HTML file  (*.html;*.htm)|*.html;*.htm"),
                                  QStringLiteral("CSS file  (*.css)|*.css"),
                                  QStringLiteral("JavaScript file  (*.js)|*.js"), kAllFiles};
      // Loading offers one combined filter ahead of the four single ones, five in all. Saving gets
      // just the four, since a saved file has one type.
      return {QStringList{QStringLiteral("HTML-related files  (*.html;*.htm;*.css;*.js)|*.html;*.htm;*.css;*.js")} +
                  single,
              single, QStringLiteral("html")};
    }
    case 1: {
      const QStringList filters = {QStringLiteral("Markdown file  (*.md)|*.md"), kAllFiles};
      return {filters, filters, QStringLiteral("md")};
    }
    default: {
      const QStringList filters = {QStringLiteral("Text file  (*.txt)|*.txt"), kAllFiles};
      return {filters, filters, QStringLiteral("txt")};
    }
  }
}

QString NormalizedBreaks(QString aText) {
  // Pairs are replaced first. In the other order "a\r\nb" would turn into "a\n\nb" and gain an
  // empty line.
  aText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  aText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return aText;
}

// The whole file as text (a byte-order mark chooses the encoding, UTF-8
// otherwise); raises when it cannot be read.
QString ReadTextFile(const QString& aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly)) throw Exception(XqvTr("Cannot open file \"%1\". %2").arg(aFileName, f.errorString()));
  // The size is tested before readAll, so an oversized file is not loaded into memory; exactly
  // 67,108,864 bytes is still accepted.
  if (f.size() > kMaxFileSize) throw Exception(XqvTr("The file \"%1\" is too large.").arg(aFileName));
  return NormalizedBreaks(XqvDecodeTextDetect(f.readAll()));
}

// Replaces the file only once all of it is written; raises on failure.
void WriteTextFile(const QString& aFileName, const QByteArray& aBytes) {
  QSaveFile f(aFileName);
  // The steps stop at the first failure, and write must report the full byte count, as a short
  // write or -1 is an error. Without a successful commit QSaveFile discards its temporary data and
  // an existing file keeps its old content.
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit())
    throw Exception(XqvTr("Cannot create file \"%1\". %2").arg(aFileName, f.errorString()));
}

TXqvSynEdit* NewCodeEditor(QWidget* aParent, const char* aName, const QString& aLanguage) {
  auto* editor = new TXqvSynEdit(aParent);
  editor->setObjectName(QLatin1String(aName));
  editor->SetWordWrap(true);
  editor->SetExtraLineSpacing(3);
  editor->SetCodeFolding(true);
  editor->SetBookmarkOptions(true, true);
  editor->Gutter().ShowLineNumbers = true;
  editor->Gutter().ShowChanges = true;
  // The gutter settings above are plain fields, so the editor is told of the change once they are
  // all set.
  editor->GutterChanged();
  // An empty language leaves the editor without a highlighter, as the text tab needs.
  if (!aLanguage.isEmpty()) editor->SetHighlighter(XqvCreateSynHighlighter(aLanguage));
  return editor;
}

}  // namespace

TfrmLibRawCodeEditor::TfrmLibRawCodeEditor(QWidget* aParent) : TXqvFrame(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcSynEdit = c.TryResolve<IXqvCliServiceSynEdit>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("frmLibRawCodeEditor"));
  const auto action = [this](QAction*& aField, const char* aName, const QString& aCaption, int anImage,
                             const QString& aHint = QString(), const QKeySequence& aKey = QKeySequence()) {
    aField = XqvFrameAction(this, aName, aCaption, anImage, aHint, aKey);
  };
  action(actnLoadFromFile, "actnLoadFromFile", XqvTr("Load..."), 1);
  action(actnSaveToFile, "actnSaveToFile", XqvTr("Save as..."), 3);
  action(actnSelectAll, "actnSelectAll", XqvTr("Select all"), 98, XqvTr("Select all"), QKeySequence(Qt::CTRL | Qt::Key_A));
  action(actnCut, "actnCut", XqvTr("Cut"), 50, XqvTr("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
  action(actnCopy, "actnCopy", XqvTr("Copy"), 10, XqvTr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
  action(actnPaste, "actnPaste", XqvTr("Paste"), 52, XqvTr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
  action(actnLoadRawCodeFromFile, "actnLoadRawCodeFromFile", XqvTr("Load from file..."), 1,
         XqvTr("Load raw code content from file"));
  action(actnSaveRawCodeToFile, "actnSaveRawCodeToFile", XqvTr("Save to file..."), 2,
         XqvTr("Save raw code content to file"));
  action(actnClearRawCode, "actnClearRawCode", XqvTr("Clear content"), 91,
         XqvTr("Clear all HTML, Markdown and Text content"));
  action(actnOptions, "actnOptions", QString(), 8);
  connect(actnLoadFromFile, &QAction::triggered, this, [this] { LoadFromFile(); });
  connect(actnSaveToFile, &QAction::triggered, this, [this] { SaveToFile(); });
  // The target editor is looked up when the action fires, not when it is connected, so one action
  // follows the user from tab to tab.
  connect(actnSelectAll, &QAction::triggered, this, [this] { VisibleEditor()->selectAll(); });
  connect(actnCut, &QAction::triggered, this, [this] { VisibleEditor()->cut(); });
  connect(actnCopy, &QAction::triggered, this, [this] { VisibleEditor()->copy(); });
  connect(actnPaste, &QAction::triggered, this, [this] { VisibleEditor()->paste(); });
  connect(actnLoadRawCodeFromFile, &QAction::triggered, this, [this] { LoadRawCodeFromFile(); });
  connect(actnSaveRawCodeToFile, &QAction::triggered, this, [this] { SaveRawCodeToFile(); });
  connect(actnClearRawCode, &QAction::triggered, this, [this] { ClearRawCode(); });

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->addWidget(XqvDescriptionLabel(this, QStringLiteral("lblRawCodeDescription"),
                                     XqvTr("Raw Code Content.") + QLatin1Char('\n') +
                                         XqvTr("Specify content for each format type. Each block is exported only "
                                               "for its corresponding format.")),
                 1);
  btnOptions = new QToolButton(this);
  btnOptions->setObjectName(QStringLiteral("btnOptions"));
  btnOptions->setDefaultAction(actnOptions);
  btnOptions->setPopupMode(QToolButton::MenuButtonPopup);
  auto* options = new QMenu(btnOptions);
  options->setObjectName(QStringLiteral("pmOptions"));
  options->addAction(actnLoadRawCodeFromFile);
  options->addAction(actnSaveRawCodeToFile);
  options->addSeparator();
  options->addAction(actnClearRawCode);
  btnOptions->setMenu(options);
  top->addWidget(btnOptions, 0, Qt::AlignTop);
  root->addLayout(top);

  pmEditor = new QMenu(this);
  pmEditor->setObjectName(QStringLiteral("pmEditor"));
  pmEditor->addAction(actnSelectAll);
  pmEditor->addSeparator();
  pmEditor->addAction(actnCut);
  pmEditor->addAction(actnCopy);
  pmEditor->addAction(actnPaste);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  // Builds one page around an existing editor. The three tool bars hold the same action objects,
  // so enabling or disabling one shows on every tab and in the context menu.
  const auto tab = [this](const char* aName, const QString& aCaption, const QString& aDescription,
                          TXqvSynEdit* anEditor) {
    auto* page = new QWidget(pcMain);
    page->setObjectName(QLatin1String(aName));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(XqvDescriptionLabel(page, QLatin1String(aName) + QStringLiteral("Description"), aDescription));
    auto* bar = new QToolBar(aCaption, page);
    bar->setObjectName(QLatin1String(aName) + QStringLiteral("Bar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->addAction(actnLoadFromFile);
    bar->addAction(actnSaveToFile);
    bar->addSeparator();
    bar->addAction(actnSelectAll);
    bar->addSeparator();
    bar->addAction(actnCut);
    bar->addAction(actnCopy);
    bar->addAction(actnPaste);
    layout->addWidget(bar);
    // The editor was created as a child of the frame and now moves to its page, which owns it from
    // here on.
    anEditor->setParent(page);
    layout->addWidget(anEditor, 1);
    anEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The editor is captured by value because the slot runs long after this helper has returned.
    connect(anEditor, &QWidget::customContextMenuRequested, this, [this, anEditor](const QPoint& aPos) {
      // Refreshes the actions first, so the menu opens with states that fit the current selection
      // and clipboard.
      UpdateActions();
      // Qt reports this position in viewport coordinates for scroll areas, so the viewport has to
      // do the mapping, not the editor.
      pmEditor->popup(anEditor->viewport()->mapToGlobal(aPos));
    });
    connect(anEditor, &QPlainTextEdit::selectionChanged, this, [this] { UpdateActions(); });
    pcMain->addTab(page, aCaption);
  };
  const QString note = QStringLiteral("\n[B]") + XqvTr("Note:") + QStringLiteral("[/B] ");
  // All three editors exist before the first tab is added, since UpdateActions may ask for any of
  // them.
  edHtmlCodeValue = NewCodeEditor(this, "edHtmlCodeValue", QStringLiteral("HTML"));
  edMarkdownCodeValue = NewCodeEditor(this, "edMarkdownCodeValue", QStringLiteral("HTML"));
  edTextValue = NewCodeEditor(this, "edTextValue", QString());
  // The order of these three calls fixes the tab indexes 0, 1 and 2 that VisibleEditor and
  // FilesOfTab rely on.
  tab("tabHtml", XqvTr("HTML"),
      XqvTr("Custom HTML / CSS / Javascript code.") + note +
          XqvTr("only compatible with CHM and HTML documentation formats as well as some ePub readers."),
      edHtmlCodeValue);
  tab("tabMarkdown", XqvTr("Markdown"),
      XqvTr("Custom Markdown code.") + note + XqvTr("this content is only exported for the Markdown documentation format."),
      edMarkdownCodeValue);
  tab("tabText", XqvTr("Text"),
      XqvTr("Custom Text.") + note +
          XqvTr("this content is exported for documentation formats other than HTML-based and Markdown formats."),
      edTextValue);
  root->addWidget(pcMain, 1);
  connect(pcMain, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
  // Whether pasting is possible depends on the clipboard, which other programs can change at any
  // time.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });

  for (TXqvSynEdit* e : {edHtmlCodeValue, edMarkdownCodeValue, edTextValue})
    if (FSvcSynEdit) FSvcSynEdit->SetupSynEdit(e);
  FLastUsedFilePath.clear();
  pcMain->setCurrentIndex(0);
  UpdateActions();
}

TfrmLibRawCodeEditor::~TfrmLibRawCodeEditor() = default;

// Each show starts afresh on the HTML tab and forgets the last path, so the first file dialog gets
// no starting folder.
void TfrmLibRawCodeEditor::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  FLastUsedFilePath.clear();
  pcMain->setCurrentIndex(0);
  UpdateActions();
}

// The result is in structured form even if SetContent was given a plain string.
QString TfrmLibRawCodeEditor::GetContent() {
  return TXqvRawCodeContent::SaveStructuredContent(edHtmlCodeValue->toPlainText(), edMarkdownCodeValue->toPlainText(),
                                                   edTextValue->toPlainText());
}

void TfrmLibRawCodeEditor::SetContent(const QString& aContent) {
  ClearEditors();
  QString html, markdown, text;
  // A string that is not structured content goes whole into the HTML editor and leaves the other
  // two empty. If "<p>Hi</p>" is not recognised, it shows on the HTML tab and GetContent later
  // returns it wrapped in the structured form.
  if (TXqvRawCodeContent::TryLoadStructuredContent(aContent, html, markdown, text))
    SetTexts(html, markdown, text);
  else
    SetTexts(aContent, QString(), QString());
}

void TfrmLibRawCodeEditor::ClearEditors() { SetTexts(QString(), QString(), QString()); }

void TfrmLibRawCodeEditor::SetTexts(const QString& aHtml, const QString& aMarkdown, const QString& aText) {
  const auto set = [](TXqvSynEdit* anEditor, const QString& aValue) {
    anEditor->setPlainText(aValue);
    // Dropping the undo steps keeps the user from undoing back into the text of the item shown
    // before.
    anEditor->ClearUndo();
    anEditor->SetModified(false);
  };
  set(edHtmlCodeValue, aHtml);
  set(edMarkdownCodeValue, aMarkdown);
  set(edTextValue, aText);
  // One refresh after all three texts are in place, because replacing the text also removes the
  // selection.
  UpdateActions();
}

TXqvSynEdit* TfrmLibRawCodeEditor::VisibleEditor() const {
  switch (pcMain->currentIndex()) {
    case 0:
      return edHtmlCodeValue;
    case 1:
      return edMarkdownCodeValue;
    default:
      return edTextValue;
  }
}

// Copy needs a selection, cut needs a selection and a writable editor, and paste is left to the
// editor's own check. The remaining actions do not depend on these states and are not touched.
void TfrmLibRawCodeEditor::UpdateActions() {
  TXqvSynEdit* editor = VisibleEditor();
  const bool selection = editor->textCursor().hasSelection();
  actnCopy->setEnabled(selection);
  actnCut->setEnabled(selection && !editor->isReadOnly());
  actnPaste->setEnabled(editor->canPaste());
}

int TfrmLibRawCodeEditor::Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons) {
  // Without the notification service no question can be asked. The -1 is not a Yes, so callers
  // that wait for mrYes do not go on.
  if (!FSvcUserNotification) return -1;
  TMsgDlgButtons buttons;
  for (int b : aButtons) buttons.Include(TMsgDlgBtn(b));
  return FSvcUserNotification->NotifyUser(aMessage, TMsgDlgType(aType), buttons, -1);
}

QString TfrmLibRawCodeEditor::LastUsedFolder() const {
  // For "/docs/page.html" this is "/docs"; before any file was used it is empty.
  return FLastUsedFilePath.isEmpty() ? QString() : QFileInfo(FLastUsedFilePath).absolutePath();
}

// Guards the steps that end in SetTexts, which drops the undo history, so the warning that the
// action can't be undone holds.
bool TfrmLibRawCodeEditor::ConfirmReplace() {
  return Notify(XqvTr("This will replace the existing content. This action can't be undone. Do you want to continue?"),
                mtWarning, {mbYes, mbNo}) == mrYes;
}

void TfrmLibRawCodeEditor::LoadFromFile() {
  if (!FSvcUserNotification) return;
  const TTabFiles files = FilesOfTab(pcMain->currentIndex());
  // The filters and the target editor are both taken from the current tab before the dialog opens,
  // so they belong together.
  TXqvSynEdit* editor = VisibleEditor();
  const QString file = FSvcUserNotification->OpenDialog(files.LoadFilters, LastUsedFolder(), 1, files.DefaultExt, kTag);
  if (file.isEmpty()) return;
  // Reading comes before any change to the editor. If it raises, the text and the last used path
  // stay as they were.
  const QString text = ReadTextFile(file);
  // One undoable replacement of the whole text.
  QTextCursor cursor(editor->document());
  // Selecting the document and inserting over it keeps the undo history, unlike SetTexts, so no
  // confirmation is asked for here.
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  FLastUsedFilePath = file;
}

void TfrmLibRawCodeEditor::SaveToFile() {
  if (!FSvcUserNotification) return;
  const TTabFiles files = FilesOfTab(pcMain->currentIndex());
  TXqvSynEdit* editor = VisibleEditor();
  const QString file =
      FSvcUserNotification->SaveDialog(files.SaveFilters, LastUsedFolder(), QString(), files.DefaultExt, 1, kTag);
  if (file.isEmpty()) return;
  // Written as UTF-8 without a byte-order mark and with the editor's "\n" line breaks. A failed
  // write raises, and the path is then not remembered.
  WriteTextFile(file, editor->toPlainText().toUtf8());
  FLastUsedFilePath = file;
}

void TfrmLibRawCodeEditor::ClearRawCode() {
  if (ConfirmReplace()) ClearEditors();
}

void TfrmLibRawCodeEditor::LoadRawCodeFromFile() {
  if (!ConfirmReplace()) return;
  ClearEditors();
  if (!FSvcUserNotification) return;
  const QString file =
      FSvcUserNotification->OpenDialog(QStringList{kXmlFilter, kAllFiles}, LastUsedFolder(), 1, QStringLiteral("xml"), kTag);
  if (file.isEmpty()) return;
  // Stored before the file is read, so the next dialog starts in this folder even when the file
  // turns out to be unusable.
  FLastUsedFilePath = file;
  try {
    QString html, markdown, text;
    // Unlike SetContent there is no fallback to the HTML tab: a file in another format raises and
    // ends in the same message as a read error.
    if (!TXqvRawCodeContent::TryLoadStructuredContent(ReadTextFile(file), html, markdown, text))
      throw Exception(XqvTr("Unknown file format"));
    SetTexts(html, markdown, text);
  } catch (const std::exception& e) {
    // The program's own exceptions carry their message as a QString; for other standard exceptions
    // what() is read as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&e);
    Notify(XqvTr("An error occurred while loading the file: \"%1\"").arg(own ? own->Message() : QString::fromUtf8(e.what())),
           mtError, {mbOK});
  }
}

void TfrmLibRawCodeEditor::SaveRawCodeToFile() {
  if (!FSvcUserNotification) return;
  const QString file = FSvcUserNotification->SaveDialog(QStringList{kXmlFilter, kAllFiles}, LastUsedFolder(), QString(),
                                                        QStringLiteral("xml"), 1, kTag);
  if (file.isEmpty()) return;
  // The question comes up only for an existing file, and any answer but Yes leaves that file
  // alone.
  if (QFileInfo::exists(file) &&
      Notify(XqvTr("This file already exists. Do you want to replace the existing file ?"), mtWarning, {mbYes, mbNo}) !=
          mrYes)
    return;
  try {
    // The three leading bytes are the UTF-8 byte-order mark, from which ReadTextFile can tell the
    // encoding when the file is loaded again.
    WriteTextFile(file, QByteArray("\xEF\xBB\xBF") + GetContent().toUtf8());
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    Notify(XqvTr("An error occurred while saving the file: \"%1\"").arg(own ? own->Message() : QString::fromUtf8(e.what())),
           mtError, {mbOK});
  }
}

// Registers both editor frames of library item code under their interfaces, which is why the
// dynamic content header is included here.
void RegisterFramesLibItemsCode(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameLibItemEditorRawCode, TfrmLibRawCodeEditor>(aContainer);
  XqvRegisterFrame<IXqvCliFrameLibItemEditorDynamicContent, TfrmLibItemEditorDynamicContent>(aContainer);
}
