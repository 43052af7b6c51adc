/*
 * Carries out the general module's editing commands on rich text: pictures, colours, table cells,
 * paragraph breaks, insertion, style templates and spelling. Attach binds them by name to the
 * module's action list, and a command that depends on a separately registered dialog goes through
 * AttachHandlerWhenRegistered. When run, a command looks up its control and services afresh,
 * usually stops if one is missing, edits through XqvEditor or a service, and calls Refresh so that
 * the hosting widget follows. The constructor also subscribes to dictionary changes, which rebuild
 * the dictionary caption and the apostrophe flag; the destructor ends that subscription.
 */
#include "m_Cli_General.EditorCommands.h"

#include <QAction>
#include <QBuffer>

#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Forms.Dictionaries.Install.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Types.Tree.Entities.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Styles.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "Xqv.Spelling.Widgets.h"

namespace {

const QString kImportFailed = QStringLiteral(
    "Some imported files are not recognized by Scrivane or already open by other programs. They couldn't be added to "
    "the topic.");

template <class I>
std::shared_ptr<I> Find() {
  // Resolved at the moment of the call and not cached, so callers must test the result for null
  // each time.
  return xqv::di::GlobalContainer().TryResolve<I>();
}

int Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  const auto ui = Find<IXqvCliServiceUserNotification>();
  // The -1 equals neither mrYes nor mrNo, so a caller that compares with those takes the same path
  // as for a cancelled question.
  return ui ? ui->NotifyUser(aMessage, aType, aButtons, -1) : -1;
}

// Null for a control that is a plain view and not an editor, which lets commands use this one test
// for both "no control" and "read-only control".
TCustomRichViewEdit* EditOf(QObject* anObject) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject)); }

// The widget that shows a control follows an edit made from outside.
void Refresh(TCustomRichView* aControl) {
  if (!aControl) return;
  // A control without a TRVEditWidget as host is left alone.
  if (auto* w = dynamic_cast<TRVEditWidget*>(aControl->Host)) w->AfterEdit();
}

// Runs aBody when leaving the scope, however it is left.
template <class F>
struct TFinally {
  F Body;
  // A destructor is noexcept by default, so a Body that throws here ends the program; keep cleanup
  // bodies from throwing.
  ~TFinally() { Body(); }
};
// The deduction guide lets callers write TFinally name{lambda} without spelling out the lambda's
// type.
template <class F>
TFinally(F) -> TFinally<F>;

// Runs aBody; a failure is logged under aTrace and passed on.
template <class F>
void Logged(const char* aTrace, F&& aBody) {
  try {
    aBody();
  } catch (...) {
    if (const auto log = Find<IXqvServiceDebugLogging>()) log->LogException(QString::fromLatin1(aTrace));
    // Rethrows the same exception object, so nested Logged calls log one failure once per level.
    throw;
  }
}

}  // namespace

// Exact match on the five listed ids; any other value, 0 included, gives false.
// UpdateActiveDictionarySettings uses the answer to decide whether an apostrophe splits a word.
bool XqvLocaleKeepsApostrophes(quint32 aLocaleId) {
  switch (aLocaleId) {
    case 1036: case 2060: case 3084: case 4108: case 5132: return true;
    default: return false;
  }
}

// The QObject parent is the Gui object, which therefore deletes this one. Its action list must
// already exist, since Attach uses it at once.
TXqvGeneralEditorCommands::TXqvGeneralEditorCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  Attach();
  if (const auto events = Find<IXqvCliServiceEvents>()) {
    const auto id = events->OnActiveDictionariesChange().Add([this] { DoOnActiveDictionariesChange(); });
    // The closure holds the service weakly, so this object doesn't keep it alive, and
    // unsubscribing after the service has gone does nothing.
    std::weak_ptr<IXqvCliServiceEvents> weak = events;
    FUnsubscribe = [weak, id] {
      if (const auto e = weak.lock()) e->OnActiveDictionariesChange().Remove(id);
    };
  }
}

TXqvGeneralEditorCommands::~TXqvGeneralEditorCommands() {
  // The subscribed handler captures this, so it must be removed before the object goes.
  // FUnsubscribe is empty when there was no events service at construction.
  if (FUnsubscribe) FUnsubscribe();
}

// Asked for anew by each command, because the panel's default control can change between two of
// them. The result may be null or a view that can't be edited; commands that need an editor pass
// it through EditOf.
TCustomRichView* TXqvGeneralEditorCommands::Target() const {
  IXqvRVAControlPanel* panel = FGui.RVAControlPanel();
  return panel ? panel->GetDefaultControl() : nullptr;
}

void TXqvGeneralEditorCommands::Attach() {
  TXqvActionList& list = FGui.actnList();
  // Adapts a body that doesn't need its QAction to the list's handler signature. The body is moved
  // into the handler, so it outlives Attach; it may capture this, but not locals of Attach by
  // reference.
  const auto on = [&](const char* aName, std::function<void()> aBody, TXqvActionList::TUpdate anUpdate = {}) {
    list.AttachHandler(QString::fromLatin1(aName), [aBody = std::move(aBody)](QAction*) { aBody(); },
                       std::move(anUpdate));
  };
  const auto always = [](QAction* a) { a->setEnabled(true); };

  // ---- pictures
  on("actnPictureResetProperties", [this] { ResetPicture(true, false); });
  // The first flag chooses the library item's defaults over the fixed ones, the second limits the
  // reset to width and height. The four reset actions are the four combinations.
  on("actnPictureResetPropertiesToOriginal", [this] { ResetPicture(false, false); });
  on("actnPictureResetSize", [this] { ResetPicture(true, true); });
  on("actnPictureResetSizeToOriginal", [this] { ResetPicture(false, true); });
  const std::pair<const char*, TXqvVAlign> aligns[] = {
      {"actnPictureAlignBaseLine", xqvVaBaseline}, {"actnPictureMiddle", xqvVaMiddle},
      {"actnPictureAbsTop", xqvVaAbsTop},          {"actnPictureAbsMiddle", xqvVaAbsMiddle},
      {"actnPictureAbsBottom", xqvVaAbsBottom},    {"actnPictureLeft", xqvVaLeft},
      {"actnPictureRight", xqvVaRight}};
  for (const auto& [name, value] : aligns) {
    // The init-capture copies the value out of the loop's binding, so the handler doesn't depend
    // on the local array after Attach returns.
    list.AttachHandler(QString::fromLatin1(name), [this, value = value](QAction* a) {
      // Triggering a checkable action toggles it, so picking the alignment that is already set
      // could uncheck it; this puts the mark back.
      a->setChecked(true);
      XqvEditor->SetCurrentPictureVAlign(Target(), value);
      Refresh(Target());
    });
  }
  // The width and height boxes of the main window read its check state.
  on("actnPictureConstrainProportions", [] {});

  // ---- colours
  on("actnFontColor", [this] { ApplyColor(TXqvColorPickerKind::Text); });
  on("actnFontHighlight", [this] { ApplyColor(TXqvColorPickerKind::Highlight); });
  on("actnParaBackColor", [this] { ApplyColor(TXqvColorPickerKind::Paragraph); });
  on("actnPictureBackColor", [this] { ApplyColor(TXqvColorPickerKind::PictureBack); });

  // ---- tables
  const std::pair<const char*, TXqvHVAlignment> cells[] = {
      {"actnTableAlignTopLeft", xqvHVaTopLeft},         {"actnTableAlignTopCenter", xqvHVaTopCenter},
      {"actnTableAlignTopRight", xqvHVaTopRight},       {"actnTableAlignCenterLeft", xqvHVaCenterLeft},
      {"actnTableAlignCenter", xqvHVaCenter},           {"actnTableAlignCenterRight", xqvHVaCenterRight},
      {"actnTableAlignBottomLeft", xqvHVaBottomLeft},   {"actnTableAlignBottomCenter", xqvHVaBottomCenter},
      {"actnTableAlignBottomRight", xqvHVaBottomRight}};
  for (const auto& [name, value] : cells) {
    on(
        name,
        [this, value = value] {
          XqvEditor->SetCurrentCellsAlignment(Target(), value);
          Refresh(Target());
        },
        always);
  }
  // The flag gives the direction: false moves up or left, true down or right. The comma operator
  // makes the move finish before the refresh.
  on("actnTableMoveRowsUp", [this] { XqvEditor->MoveSelectedTableRows(Target(), false), Refresh(Target()); });
  on("actnTableMoveRowsDown", [this] { XqvEditor->MoveSelectedTableRows(Target(), true), Refresh(Target()); });
  on("actnTableMoveColsLeft", [this] { XqvEditor->MoveSelectedTableColumns(Target(), false), Refresh(Target()); });
  on("actnTableMoveColsRight", [this] { XqvEditor->MoveSelectedTableColumns(Target(), true), Refresh(Target()); });

  // ---- text and paragraphs
  on("actnConvertParagraphToLineBreaks", [this] {
    XqvEditor->ConvertParagraphBreaksToLineBreaks(Target(), true);
    Refresh(Target());
  });
  on("actnInsertRemovePageBreak", [this] {
    XqvEditor->TogglePageBreak(Target());
    Refresh(Target());
  });
  on("actnShowSpecialChars", [this] { actnShowSpecialCharsExecute(); },
     [this](QAction* a) {
       FGui.actnRichViewEditIsFocusedUpdate(a);
       // The check mark is read from the control's options, so it follows the control now in use;
       // with no control it is cleared.
       const TCustomRichView* t = Target();
       a->setChecked(t && (t->Options & rvoShowSpecialCharacters));
     });

  // ---- insertion (the dialogs' commands only when their dialog exists)
  FGui.AttachHandlerWhenRegistered<IXqvCliFormSyntaxHighlighterEdit>(
      QStringLiteral("actnTextSyntaxHighlightCustomize"), [](QAction*) {
        const auto dialog = Find<IXqvCliFormSyntaxHighlighterEdit>();
        // The cast is needed because ShowModal is called through IXqvForm. It gives null both for
        // a missing dialog and for one that doesn't implement that interface.
        if (const auto form = std::dynamic_pointer_cast<IXqvForm>(dialog)) form->ShowModal();
      });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormAnchors>(QStringLiteral("actnInsertAnchor"), [](QAction*) {
    // Works on the topic editor and not on Target(), so the anchor goes to the topic even when the
    // panel's default control is another one.
    TCustomRichViewEdit* edit = EditOf(XqvUI ? XqvUI->GetTopicEditorObject() : nullptr);
    const auto dialog = Find<IXqvCliFormAnchors>();
    if (edit && dialog) dialog->EditAnchors(edit);
  });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormConditions>(QStringLiteral("actnInsertCondition"),
                                                          [this](QAction*) { actnInsertConditionExecute(); });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormReferenceEditor>(
      QStringLiteral("actnInsertReference"),
      [](QAction*) {
        TCustomRichViewEdit* edit = EditOf(XqvUI ? XqvUI->GetTopicEditorObject() : nullptr);
        const auto dialog = Find<IXqvCliFormReferenceEditor>();
        // CanChange is asked before the dialog opens, so the author isn't led through it for a
        // document that refuses the insertion.
        if (edit && edit->CanChange() && dialog) dialog->InsertNewReferenceItem(edit);
      },
      always);
  FGui.AttachHandlerWhenRegistered<IXqvCliDialogConvertTextToTable>(
      QStringLiteral("actnTableTextToTable"), [this](QAction*) { actnTableTextToTableExecute(); });
  on("actnInsertDocumentInTopic", [this] { actnInsertDocumentInTopicExecute(); });
  on("actnTopicConvertToSnippet", [this] { actnTopicConvertToSnippetExecute(); });

  // ---- styles
  FGui.AttachHandlerWhenRegistered<IXqvRVAStyleTemplatesDialog>(QStringLiteral("actnUpdateStyles"),
                                                                [this](QAction*) { actnUpdateStylesExecute(); });

  // ---- spelling
  on("actnSpellOptions", [] {
    // Without a spell checker there is nothing to set up, and no change is announced either.
    if (!XqvDictionaries || !XqvDictionaries->_SpellChecker()) return;
    XqvShowSpellingOptions(*XqvDictionaries->_SpellChecker());
    XqvDictionaries->_NotifyActiveDictionariesChange(nullptr, true);
  });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormDictionariesInstall>(QStringLiteral("actnManageDictionaries"),
                                                                   [](QAction*) {
                                                                     if (const auto w =
                                                                             Find<IXqvCliFormDictionariesInstall>())
                                                                       w->ShowModal();
                                                                   });
}

// ---- pictures

void TXqvGeneralEditorCommands::ResetPicture(bool doFromLibrary, bool doSizeOnly) {
  TCustomRichView* target = Target();
  QObject* ed = target;
  // A reset needs an editable control and a current item that isn't text; the next test narrows
  // this to graphic items.
  if (!EditOf(ed) || !XqvEditor->GetCurrentItem(ed) || XqvEditor->GetCurrentItem(ed)->IsText()) return;
  if (!dynamic_cast<TRVGraphicItemInfo*>(XqvEditor->GetCurrentItem(ed))) return;
  // Absent defaults: the picture's own size, padding 1, no margins.
  const QString id = doFromLibrary ? XqvEditor->GetCurrentPictureId(ed) : QString();
  // Reads one default of the library item. An empty id, from a reset to original or a picture
  // without one, gives an empty string.
  const auto text = [&](const char* aKey) {
    return id.isEmpty() || !XqvLibraryItemsMeta
               ? QString()
               : XqvLibraryItemsMeta->GetItemMetaStringValue(id, QString::fromLatin1(aKey), QString());
  };
  // As above for numbers, with the fallback chosen by the caller. A reset to original has an empty
  // id, so it sets width 0, height 0, padding 1 and margins 0.
  const auto number = [&](const char* aKey, int aDefault) {
    return id.isEmpty() || !XqvLibraryItemsMeta
               ? aDefault
               : XqvLibraryItemsMeta->GetItemMetaIntValue(id, QString::fromLatin1(aKey), aDefault);
  };
  if (!doSizeOnly) {
    // A reset to original clears the alternative text, since text() returns an empty string then,
    // but leaves the class names as they are.
    XqvEditor->SetCurrentPictureAltText(ed, text("defaultalttext"));
    if (doFromLibrary) XqvEditor->SetCurrentPictureClassNames(ed, text("defaultclassnames"));
  }
  XqvEditor->SetCurrentPictureWidth(ed, number("defaultwidth", 0), false);
  XqvEditor->SetCurrentPictureHeight(ed, number("defaultheight", 0), false);
  if (!doSizeOnly) {
    // The stored number is cast straight to TXqvVAlign, so renumbering that enumeration would
    // change the meaning of existing library defaults.
    XqvEditor->SetCurrentPictureVAlign(ed, TXqvVAlign(number("defaultalign", 0)));
    XqvEditor->SetCurrentPicturePadding(ed, number("defaultpadding", 1));
    XqvEditor->SetCurrentPictureMarginLeftRight(ed, number("defaultmarginleftright", 0));
    XqvEditor->SetCurrentPictureMarginTopBottom(ed, number("defaultmargintopbottom", 0));
  }
  // The document must be up to date before PictureDone, which makes the main window show the
  // picture's new values.
  Refresh(target);
  PictureDone(doSizeOnly);
}

// Brings the main window's picture tools in line after a reset. Without that window the event
// isn't raised either. The width and height are refreshed in both cases, the other properties only
// after a full reset.
void TXqvGeneralEditorCommands::PictureDone(bool doSizeOnly) {
  const auto window = Find<IXqvCliMainWindowEditorTools>();
  if (!window) return;
  if (const auto events = Find<IXqvCliServiceEvents>()) events->OnUIResetPreviouslySelectedTopicEditorItem().Invoke();
  if (!doSizeOnly) window->UpdatePictureInfo();
  window->UpdatePictureInfo_WidthAndHeight();
}

// These four repeat the flag pairs given to the actions in Attach, so a change to one set has to
// be made in the other.
void TXqvGeneralEditorCommands::actnPictureResetPropertiesExecute() { ResetPicture(true, false); }
void TXqvGeneralEditorCommands::actnPictureResetPropertiesToOriginalExecute() { ResetPicture(false, false); }
void TXqvGeneralEditorCommands::actnPictureResetSizeExecute() { ResetPicture(true, true); }
void TXqvGeneralEditorCommands::actnPictureResetSizeToOriginalExecute() { ResetPicture(false, true); }

// ---- colours

void TXqvGeneralEditorCommands::ApplyColor(TXqvColorPickerKind aKind) {
  // Feeds the current colour to the window's picker as though it had just been chosen there. This
  // method makes no edit itself, and without a picker nothing happens.
  const auto window = Find<IXqvCliMainWindowEditorTools>();
  IXqvCliColorPicker* picker = window ? window->ColorPicker(aKind) : nullptr;
  if (!picker) return;
  TColor value = clNone;
  switch (aKind) {
    case TXqvColorPickerKind::Text: value = FGui.CurrentTextColor(); break;
    case TXqvColorPickerKind::Highlight: value = FGui.CurrentHighlightColor(); break;
    case TXqvColorPickerKind::Paragraph: value = FGui.CurrentParaColor(); break;
    case TXqvColorPickerKind::PictureBack: value = FGui.CurrentPictureBackColor(); break;
  }
  // The value must be in place before ColorValueChanged, which takes no argument and so can't be
  // told the colour.
  picker->SetColorValue(value);
  picker->ColorValueChanged();
}

// ---- text and paragraphs

void TXqvGeneralEditorCommands::actnShowSpecialCharsExecute() {
  TCustomRichView* target = Target();
  if (!target) return;
  // The new state is the opposite of the control's own option, not of the saved setting or of the
  // action's check mark.
  const bool show = !(target->Options & rvoShowSpecialCharacters);
  if (const auto settings = Find<IXqvServiceSettings>())
    settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("ShowSpecialChars"), show);
  // A cell being edited is drawn by the control that holds its table, so
  // the control's options reach every nested cell.
  const TRVOptions marks = rvoShowSpecialCharacters | rvoShowHiddenText;
  // Both marks are set or cleared together, though only rvoShowSpecialCharacters decides the
  // direction. If just rvoShowHiddenText was on, show is true and both end up on; the next run
  // turns both off.
  target->Options = show ? (target->Options | marks) : (target->Options & ~marks);
  target->Format();
  if (auto* w = dynamic_cast<TRVEditWidget*>(target->Host)) w->Format();
  // Set here as well as in the update handler, so the mark is right without waiting for the next
  // update.
  if (QAction* a = FGui.Action(QStringLiteral("actnShowSpecialChars"))) a->setChecked(show);
}

// ---- insertion

void TXqvGeneralEditorCommands::actnInsertConditionExecute() {
  TCustomRichViewEdit* edit = EditOf(Target());
  if (!edit) return;
  const auto dialog = Find<IXqvCliFormConditions>();
  if (!dialog) return;
  TRVEditor& editor = edit->Editor();
  // With the cursor on an existing condition marker the command edits that marker; otherwise it
  // asks for a new condition and inserts it.
  if (auto* marker = dynamic_cast<TXqvRVItemConditional*>(editor.GetCurrentItem())) {
    TCustomRVData& data = editor.GetChosenData();
    editor.BeginUpdate();
    {
      // EndUpdate runs even if the dialog throws, so the BeginUpdate above is matched. The inner
      // block ends the update before Change and Refresh.
      TFinally end{[&] { editor.EndUpdate(); }};
      dialog->EditConditionalOperation(marker, &data);
    }
    edit->Change();
    Refresh(edit);
    return;
  }
  QString operation, condition;
  // Anything but mrOk leaves the document untouched.
  if (dialog->InsertConditionalOperation(operation, condition) != mrOk) return;
  XqvEditor->InsertCondition(edit, operation, condition);
  Refresh(edit);
}

void TXqvGeneralEditorCommands::actnTableTextToTableExecute() {
  TCustomRichViewEdit* edit = EditOf(Target());
  if (!edit) return;
  const auto service = Find<IXqvCliServiceRichView>();
  const auto dialog = Find<IXqvCliDialogConvertTextToTable>();
  if (!service || !dialog) return;
  TXqvRichViewTextToTableOptions options;
  // The service fills options from the selection, the dialog then lets the author alter the same
  // object, and the conversion reads it. A selection the service can't handle is reported before
  // any dialog opens.
  if (!service->SuggestConvertTextToTableOptions(edit, options)) {
    Notify(QStringLiteral("Selected content can't be converted to table"), mtError, {mbOK});
    return;
  }
  if (!dialog->DefineConversionOptions(options)) return;
  service->ConvertSelectedTextToTable(edit, options);
  Refresh(edit);
}

// Imports by way of a temporary editor: the file is read there, its links are corrected, and the
// result is streamed into the target. A file that fails to load therefore leaves the topic as it
// was.
void TXqvGeneralEditorCommands::actnInsertDocumentInTopicExecute() {
  TCustomRichViewEdit* target = EditOf(Target());
  if (!target) return;
  const auto ui = Find<IXqvCliServiceUserNotification>();
  if (!ui) return;
  const QString file = ui->OpenDialog(
      QStringList{QStringLiteral("All documents|*.docx;*.htm;*.html;*.md;*.rtf;*.txt"),
                  QStringLiteral("HTML file  (*.html;*.htm)|*.html;*.htm"), QStringLiteral("Markdown file  (*.md)|*.md"),
                  QStringLiteral("Text file  (*.txt)|*.txt"),
                  QStringLiteral("Word document  (*.docx;*.rtf)|*.docx;*.rtf"),
                  QStringLiteral("All Files  (*.*)|*.*")},
      QString(), 1, QString(), QStringLiteral("Import"));
  // An empty name means that no file was chosen; nothing has been created or switched yet, so
  // there is nothing to undo.
  if (file.isEmpty()) return;

  // Must be read before the switch to the project topic below; it serves both to put the current
  // topic back and as the new target of the corrected links.
  const QString current = FGui.Core().CurrentTopicId();
  QObject* temp = XqvEditor->CreateTemporaryEditor();
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  // Declared before the topic is switched, so the failed import's early return, an exception and
  // the normal end all destroy the temporary editor and put the topic back.
  TFinally restore{[&] {
    XqvEditor->DestroyTemporaryEditor(temp);
    if (XqvTopics) XqvTopics->SetCurrentTopic(current);
  }};
  // Links the reader makes to places inside the file point at the project
  // topic: they are turned into links to the topic being edited below.
  if (XqvTopics) XqvTopics->SetCurrentTopic(XQV_PROJECT_TOPIC_ID);
  bool inserted = false;
  try {
    // A standard exception counts the same as a false result and leads to the warning. Any other
    // kind passes on to the caller, with the cleanup above still run.
    inserted = XqvEditor->InsertFile(temp, file);
  } catch (const std::exception&) {
    inserted = false;
  }
  if (!inserted) {
    Notify(kImportFailed, mtWarning, {mbOK});
    return;
  }
  TCustomRichViewEdit* tempEdit = EditOf(temp);
  tempEdit->Format();
  const TRVStyle& style = tempEdit->Style();
  const auto service = Find<IXqvCliServiceRichView>();
  const auto fixAnchors = [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
    // _DoFixAnchorsToSingleTopic
    if (!anItem || anItem->Tag.isEmpty() || !anItem->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &style))
      return true;
    // The link is decoded from the item's tag, altered and encoded again, so parts other than
    // Param1 are carried over.
    TXqvHyperlinkInfo link = XqvEditorHelper->GetHyperlinkInfoFromString(anItem->Tag);
    if (link.Kind != TXqvHyperlinkKind::xlkTopic) return true;
    // Only links with no topic or with the project topic are redirected. While editing topic "A",
    // a link to the project topic becomes a link to "A", and one that names topic "B" stays.
    if (!link.Param1.isEmpty() && link.Param1 != XQV_PROJECT_TOPIC_ID) return true;
    link.Param1 = current;
    anItem->Tag = XqvEditorHelper->SetHyperlinkInfoToString(link);
    return true;
  };
  // Has to run before the content is streamed out, since the target receives a copy of what the
  // temporary editor holds at that point.
  if (service && XqvEditorHelper) service->IterateRVItems_Backward(&tempEdit->RVData(), fixAnchors, 0);
  XqvEditor->GetContentAsStream(temp, &stream);
  // Writing leaves the buffer's position at its end; without going back to 0 the insertion would
  // find nothing to read.
  stream.seek(0);
  XqvEditor->InsertStream(target, &stream);
  target->Format();
  target->Change();
  Refresh(target);
  if (XqvUI) XqvUI->SaveCurrentFrame();
}

void TXqvGeneralEditorCommands::actnTopicConvertToSnippetExecute() {
  QObject* editor = XqvUI ? XqvUI->GetTopicEditorObject() : nullptr;
  if (!editor) return;
  const int answer = Notify(
      QStringLiteral("This will convert the selected content to a snippet. Replace the content with the snippet "
                     "after the conversion ?"),
      mtConfirmation, {mbYes, mbNo, mbCancel});
  // Yes replaces the selection, No leaves it in place, and both convert. Cancel, or the -1 of a
  // missing notification service, stops before anything is changed.
  if (answer != mrYes && answer != mrNo) return;
  int converted = 0, deleted = 0;
  XqvEditor->ConvertSelectionToSnippet(editor, answer == mrYes, converted, deleted);
  Refresh(RVControlOf(editor));
  // The conversion reports through these two counters; the author is told only if an item was
  // turned into an image or dropped.
  if (converted > 0 || deleted > 0)
    Notify(QStringLiteral("Some library items are not supported here. %1 items were converted to raw images and %2 "
                          "items were deleted.")
               .arg(converted)
               .arg(deleted),
           mtWarning, {mbOK});
}

// ---- hyperlinks

bool TXqvGeneralEditorCommands::rvActionInsertHyperlinkApplyHyperlinkToItem(TCustomRichViewEdit* anEditor,
                                                                           TCustomRVData& aData, int anItemNo,
                                                                           const QString& aTarget) {
  // Handles the item kinds that take a link as a whole: barcodes, image maps and equations. False
  // means that nothing was changed, either for lack of an editor, because the number is out of
  // range, or because the item is of another kind.
  if (!anEditor || !aData.IsValidItemNo(anItemNo)) return false;
  TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  if (!dynamic_cast<TXqvRVItemBarCode*>(item) && !dynamic_cast<TXqvRVItemImageMap*>(item) &&
      !dynamic_cast<TXqvRVItemEquation*>(item))
    return false;
  anEditor->Editor().SetItemTagEd(aData, anItemNo, aTarget);
  Refresh(anEditor);
  return true;
}

// ---- styles

void TXqvGeneralEditorCommands::actnUpdateStylesExecute() {
  const auto dialog = Find<IXqvRVAStyleTemplatesDialog>();
  // Points at the style held by the module's core, so a change made through it is a change to the
  // project's templates.
  TRVStyle* repository = &FGui.Core().RVStyleTemplates().Style;
  if (!dialog || !repository) return;
  QObject* temp = XqvEditor->CreateTemporaryEditor();
  {
    // The inner scope destroys the temporary editor before the notification below, and also if the
    // dialog throws.
    TFinally destroy{[&] { XqvEditor->DestroyTemporaryEditor(temp); }};
    TCustomRichViewEdit* edit = EditOf(temp);
    // The temporary editor's own style sheet takes the project's templates
    // for the dialog; what the author confirmed goes back to the project.
    edit->Style().ChangeStyleTemplates(repository->StyleTemplates);
    // The dialog works on the temporary editor's templates, so refusing it leaves the project's
    // own untouched.
    if (dialog->EditStyleTemplates(edit)) repository->ChangeStyleTemplates(edit->Style().StyleTemplates);
  }
  if (XqvStyles) XqvStyles->_NotifyStyleTemplatesChange(nullptr);
}

// ---- spelling

void TXqvGeneralEditorCommands::UpdateActiveDictionaryList() {
  Logged("TmodGeneral.UpdateActiveDictionaryList", [&] {
    QStringList names;
    if (XqvDictionaries)
      for (const TXqvDictionaryInfo& d : XqvDictionaries->GetActiveDictionariesList()) names << d.name;
    // Shows the active dictionaries in the language action's text: two named "A" and "B" give "A;
    // B". A missing dictionary service reads the same as an empty list.
    if (QAction* a = FGui.Action(QStringLiteral("actnSpellLanguage")))
      a->setText(names.isEmpty() ? QStringLiteral("No dictionaries enabled") : names.join(QStringLiteral("; ")));
  });
}

void TXqvGeneralEditorCommands::UpdateActiveDictionarySettings() {
  Logged("TmodGeneral.UpdateActiveDictionarySettings", [&] {
    bool keep = false;
    // One matching dictionary is enough. Active locale ids 1033 and 1036 make keep true through
    // the second, so the flag below becomes false; with no active dictionary keep stays false and
    // apostrophes do split words.
    if (XqvDictionaries)
      for (const TXqvDictionaryInfo& d : XqvDictionaries->GetActiveDictionariesList())
        keep = keep || XqvLocaleKeepsApostrophes(d.localeid);
    FApostrophesAreDelimiters = !keep;
  });
}

// Runs when the dictionaries event fires. The caption comes first, so if it throws, the apostrophe
// flag keeps its earlier value; such a failure is logged by the inner call and again here before
// it reaches whoever raised the event.
void TXqvGeneralEditorCommands::DoOnActiveDictionariesChange() {
  Logged("TmodGeneral.DoOnActiveDictionariesChange", [&] {
    UpdateActiveDictionaryList();
    UpdateActiveDictionarySettings();
  });
}

void TXqvGeneralEditorCommands::RVAControlPanelCreateForm(QObject* aForm) {
  // Leaves the new form to the rich-view service; without that service the form stays as it was
  // created.
  if (const auto service = Find<IXqvCliServiceRichView>()) service->HandleControlPanelOnCreateForm(aForm);
}
