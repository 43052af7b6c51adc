#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "m_Cli_General.ClipboardCommands.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "RVMarkdownWriter.h"
#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Services.Clipboard.Handler.Intf.h"
#include "Xqv.Cli.Services.Clipboard.Legacy.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Types.Tree.Entities.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

const QMimeData* ClipboardData() {
  const QClipboard* c = QGuiApplication::clipboard();
  return c ? c->mimeData() : nullptr;
}

bool ClipboardHas(const char* aType) {
  const QMimeData* d = ClipboardData();
  return d && d->hasFormat(QLatin1String(aType));
}

std::shared_ptr<IXqvCliServiceClipboardHandler> Handler() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliServiceClipboardHandler>();
}

bool HandlerCanPaste() {
  const auto h = Handler();
  return h && h->CanPaste();
}

// The text box's own clipboard operation ("copy", "cut", "paste"), as the
// widget's slot of that name; nothing for a widget without one.
void TextControlDo(QWidget* aControl, const char* anOperation) {
  if (aControl) QMetaObject::invokeMethod(aControl, anOperation, Qt::DirectConnection);
}

bool TextControlHasSelection(QWidget* aControl) {
  if (auto* e = qobject_cast<QLineEdit*>(aControl)) return e->hasSelectedText();
  if (auto* e = qobject_cast<QTextEdit*>(aControl)) return e->textCursor().hasSelection();
  if (auto* e = qobject_cast<QPlainTextEdit*>(aControl)) return e->textCursor().hasSelection();
  return false;
}

bool SelectionNotEmpty(QObject* aTree) {
  auto* view = qobject_cast<QAbstractItemView*>(aTree);
  return view && view->selectionModel() && !view->selectionModel()->selectedIndexes().isEmpty();
}

void SetEnabled(QAction* aSender, bool isEnabled) {
  if (aSender) aSender->setEnabled(isEnabled);
}

// Adds options to a value for the scope and puts the value back on every
// way out.
template <class T>
class TOptionsScope {
 public:
  TOptionsScope(T& aOptions, T anAdded, T aRemoved = 0) : FOptions(aOptions), FSaved(aOptions) {
    FOptions = (FOptions | anAdded) & ~aRemoved;
  }
  ~TOptionsScope() { FOptions = FSaved; }
  TOptionsScope(const TOptionsScope&) = delete;
  TOptionsScope& operator=(const TOptionsScope&) = delete;

 private:
  T& FOptions;
  T FSaved;
};

}  // namespace

TXqvGeneralClipboardCommands::TXqvGeneralClipboardCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  Attach();
}

TXqvGeneralClipboardCommands::~TXqvGeneralClipboardCommands() = default;

void TXqvGeneralClipboardCommands::Attach() {
  TXqvActionList& list = FGui.actnList();
  const auto on = [&](const char* aName, void (TXqvGeneralClipboardCommands::*anExecute)(),
                      void (TXqvGeneralClipboardCommands::*anUpdate)(QAction*) = nullptr) {
    TXqvActionList::TUpdate update;
    if (anUpdate) update = [this, anUpdate](QAction* a) { (this->*anUpdate)(a); };
    list.AttachHandler(QString::fromLatin1(aName), [this, anExecute](QAction*) { (this->*anExecute)(); },
                       std::move(update));
  };
  on("actnCut", &TXqvGeneralClipboardCommands::actnCutExecute, &TXqvGeneralClipboardCommands::actnCopyUpdate);
  on("actnCopy", &TXqvGeneralClipboardCommands::actnCopyExecute, &TXqvGeneralClipboardCommands::actnCopyUpdate);
  on("actnCopyMarkdown", &TXqvGeneralClipboardCommands::actnCopyMarkdownExecute,
     &TXqvGeneralClipboardCommands::actnCopyMarkdownUpdate);
  on("actnPaste", &TXqvGeneralClipboardCommands::actnPasteExecute, &TXqvGeneralClipboardCommands::actnPasteUpdate);
  on("actnPasteMarkdown", &TXqvGeneralClipboardCommands::actnPasteMarkdownExecute,
     &TXqvGeneralClipboardCommands::actnPasteMarkdownUpdate);
  // The editor rule of the table decides these two.
  on("actnPasteAsText", &TXqvGeneralClipboardCommands::actnPasteAsTextExecute);
  // The rich-text dialogs' paste special, under the editor rule.
  list.AttachHandler(
      QStringLiteral("actnPasteSpecial"), [this](QAction*) { actnPasteSpecialExecute(); },
      [this](QAction* a) {
        FGui.RunRule(TXqvActionRule::Editor, a);
        if (!XqvRVADialogActions(FGui)) a->setEnabled(false);
      });
  // The editing actions' select all, with their own rule.
  list.AttachHandler(
      QStringLiteral("actnSelectAll"), [this](QAction*) { actnSelectAllExecute(); },
      [this](QAction* a) { a->setEnabled(XqvRVADefaultWidget(FGui.RVAControlPanel()) != nullptr); });
}

// ---- the focused control

QWidget* TXqvGeneralClipboardCommands::FocusedControl() const { return QApplication::focusWidget(); }

bool TXqvGeneralClipboardCommands::IsTocTree(QWidget* aControl) const {
  return aControl && XqvUI && XqvUI->GetControl(uiTreeToc) == aControl;
}

bool TXqvGeneralClipboardCommands::IsLibraryTree(QWidget* aControl) const {
  return aControl && XqvUI && XqvUI->GetControl(uiTreeLibrary) == aControl;
}

TRVEditWidget* TXqvGeneralClipboardCommands::AsRichTextView(QWidget* aControl) {
  return dynamic_cast<TRVEditWidget*>(aControl);
}

TRVEditWidget* TXqvGeneralClipboardCommands::AsRichTextEditor(QWidget* aControl) {
  TRVEditWidget* view = AsRichTextView(aControl);
  return view && !view->RichViewEdit().ReadOnly() ? view : nullptr;
}

bool TXqvGeneralClipboardCommands::IsTextControl(QWidget* aControl) {
  if (auto* combo = qobject_cast<QComboBox*>(aControl)) return combo->isEditable();
  return qobject_cast<QLineEdit*>(aControl) || qobject_cast<QTextEdit*>(aControl) ||
         qobject_cast<QPlainTextEdit*>(aControl);
}

bool TXqvGeneralClipboardCommands::MainWindowExists() const { return XqvUI && XqvUI->GetControl(uiMainForm); }

// ---- commands

void TXqvGeneralClipboardCommands::actnCopyExecute() {
  QWidget* focused = FocusedControl();
  if (IsTocTree(focused)) {
    TXqvDataControlsSuspended quiet;
    // The topic being edited reaches the tables first.
    XqvUI->SaveCurrentFrame();
    XqvTopics->CopyTopicToClipboard(XqvUI->GetCurrentTopic(), false);
  } else if (IsLibraryTree(focused)) {
    if (const auto h = Handler()) h->CopySelectedLibraryItems(false);
  } else if (TRVEditWidget* view = AsRichTextView(focused)) {
    // Pictures travel with the copied content.
    TOptionsScope<TRVFOptions> bodies(view->RichViewEdit().RVFOptions(), TRVFOptions(rvfoSavePicturesBody));
    view->Copy();
  } else {
    TextControlDo(focused, "copy");
  }
}

void TXqvGeneralClipboardCommands::actnCutExecute() {
  QWidget* focused = FocusedControl();
  if (IsTocTree(focused)) {
    TXqvDataControlsSuspended quiet;
    XqvTopics->CopyTopicToClipboard(XqvUI->GetCurrentTopic(), true);
  } else if (IsLibraryTree(focused)) {
    if (const auto h = Handler()) h->CopySelectedLibraryItems(true);
  } else if (AsRichTextView(focused)) {
    // A view that is not an editor is left as it is.
    if (TRVEditWidget* editor = AsRichTextEditor(focused)) editor->Cut();
  } else {
    TextControlDo(focused, "cut");
  }
}

QString TXqvGeneralClipboardCommands::SelectionAsMarkdown(TRVEditWidget& aView) {
  TCustomRichViewEdit& rv = aView.RichViewEdit();
  // Pictures are embedded, also those that name a file of their own.
  TOptionsScope<TRVMarkdownSaveOptions> inline_(rv.MarkdownProperties().SaveOptions,
                                                TRVMarkdownSaveOptions(rvmdsoInlineImages),
                                                TRVMarkdownSaveOptions(rvmdsoUseItemImageFileNames));
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  TRVMarkdownSaveControl save(rv.RVData());
  save.Editor = &rv.Editor();
  save.SaveMarkdownToStream(out, QString(), true, RVMarkdownUTF8CodePage);
  return QString::fromUtf8(out.data());
}

void TXqvGeneralClipboardCommands::actnCopyMarkdownExecute() {
  TRVEditWidget* view = AsRichTextView(FocusedControl());
  if (!view) return;
  const QString markdown = SelectionAsMarkdown(*view);
  auto* mime = new QMimeData;
  mime->setText(markdown);
  mime->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TXqvGeneralClipboardCommands::actnPasteExecute() {
  QWidget* focused = FocusedControl();
  TRVEditWidget* editor = AsRichTextEditor(focused);
  // 1. Native content the editor takes.
  if (editor && ClipboardHas(kRVNativeMimeType) && editor->CanPaste()) {
    RVAPaste(*editor);
    return;
  }
  // 2. Library items of this program.
  if (const auto h = Handler(); h && h->CanPaste()) {
    h->Paste();
    return;
  }
  // 3. Nothing of the program's own: the control's paste.
  if (!ClipboardHas(cXqvMimeTopic) && !ClipboardHas(cXqvMimePipeCS)) {
    if (editor)
      RVAPaste(*editor);
    else if (!AsRichTextView(focused))
      TextControlDo(focused, "paste");
    return;
  }
  // 4. Topics, or library items another instance offers.
  if (const auto legacy = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceClipboardLegacy>())
    legacy->Paste(QString());
}

void TXqvGeneralClipboardCommands::actnPasteMarkdownExecute() {
  TRVEditWidget* editor = AsRichTextEditor(FocusedControl());
  const QMimeData* data = ClipboardData();
  if (!editor || !data || !data->hasText()) return;
  InsertMarkdownFromStreamEd(editor->Editor(), data->text().toUtf8(), QString(), 65001,
                             editor->RichViewEdit().ReaderSettings());
  editor->AfterEdit();
}

void TXqvGeneralClipboardCommands::actnPasteAsTextExecute() {
  if (TRVEditWidget* view = AsRichTextView(FocusedControl())) RVAPasteAsText(*view);
}

void TXqvGeneralClipboardCommands::actnPasteSpecialExecute() {
  TRVEditWidget* view = AsRichTextView(FocusedControl());
  TRVADialogActions* dialogs = XqvRVADialogActions(FGui);
  if (view && dialogs) dialogs->PasteSpecial(*view);
}

void TXqvGeneralClipboardCommands::actnSelectAllExecute() {
  if (TRVEditWidget* w = XqvRVADefaultWidget(FGui.RVAControlPanel())) w->SelectAll();
}

// ---- enabling

void TXqvGeneralClipboardCommands::actnCopyUpdate(QAction* aSender) {
  QWidget* focused = FocusedControl();
  bool enabled = false;
  if (IsTextControl(focused)) {
    auto* combo = qobject_cast<QComboBox*>(focused);
    enabled = TextControlHasSelection(combo ? combo->lineEdit() : focused);
  } else if (IsTocTree(focused)) {
    const QString topic = XqvUI->GetCurrentTopic();
    enabled = SelectionNotEmpty(focused) && !topic.isEmpty() && topic != XQV_PROJECT_TOPIC_ID;
  } else if (IsLibraryTree(focused)) {
    const QString item = XqvUI->GetCurrentLibraryItemId();
    enabled = SelectionNotEmpty(focused) && !item.isEmpty() && item != XQV_ROOT_LIBRARY_ITEM_ID;
  } else if (TRVEditWidget* view = AsRichTextView(focused)) {
    enabled = view->CanCopy();
  }
  SetEnabled(aSender, enabled);
}

void TXqvGeneralClipboardCommands::actnPasteUpdate(QAction* aSender) {
  QWidget* focused = FocusedControl();
  const QMimeData* data = ClipboardData();
  bool enabled = false;
  if (IsTextControl(focused)) enabled = data && data->hasText();
  if (TRVEditWidget* editor = AsRichTextEditor(focused)) enabled = editor->CanPaste();
  if (HandlerCanPaste()) enabled = true;
  if (ClipboardHas(cXqvMimePipeCS)) enabled = true;
  if (MainWindowExists() && IsTocTree(focused)) enabled = enabled || ClipboardHas(cXqvMimeTopic);
  SetEnabled(aSender, enabled);
}

void TXqvGeneralClipboardCommands::actnCopyMarkdownUpdate(QAction* aSender) {
  TRVEditWidget* view = AsRichTextView(FocusedControl());
  SetEnabled(aSender, view && view->CanCopy());
}

void TXqvGeneralClipboardCommands::actnPasteMarkdownUpdate(QAction* aSender) {
  TRVEditWidget* editor = AsRichTextEditor(FocusedControl());
  SetEnabled(aSender, editor && editor->CanPaste());
}
