// TXqvEditor: caret moves, moving table rows and columns, paragraph breaks
// to line breaks, a selection to a snippet library item, style templates,
// syntax highlighting and page breaks.
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>

#include "RVRTFWriter.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.Traced.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

// Runs caret, table, line break, snippet, style, highlighting and page break commands on a control
// passed in as a plain QObject. The TXqvEditor methods resolve it with EditOf, change the document
// through the control's Editor() and do that work inside a Traced call. Snippets and converted
// highlighting are first built in a TTempEditor, so the caller's document is not touched until the
// result is ready. Local structs with destructors close modifications, undo groups and updates, so
// that an early return or an exception leaves none of them open.
constexpr int kSnippetKind = 7;

// Null when the control found for the object is not an edit control, which the commands below take
// as nothing to do.
TCustomRichViewEdit* EditOf(QObject* anObject) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject)); }

// A temporary edit control, destroyed on every way out.
struct TTempEditor {
  // Members are initialised in the order of their declaration, and Edit is derived from Control,
  // so Control has to stay declared before Edit.
  explicit TTempEditor(TXqvEditor& anEditor)
      : Owner(anEditor), Control(anEditor.CreateTemporaryEditor()), Edit(EditOf(Control)) {}
  ~TTempEditor() { Owner.DestroyTemporaryEditor(Control); }
  // A copy would destroy the same control a second time.
  TTempEditor(const TTempEditor&) = delete;
  TTempEditor& operator=(const TTempEditor&) = delete;
  TXqvEditor& Owner;
  // Kept beside Edit because the public methods, such as ConvertParagraphBreaksToLineBreaks, take
  // a QObject.
  QObject* Control;
  TCustomRichViewEdit* Edit;
};

// The current table of an edit control that allows a change, with the data
// holding it and its index there.
TRVTableItemInfo* ChangeableTable(TCustomRichViewEdit* e, TCustomRVData*& aHolder, int& anItemNo) {
  // aHolder and anItemNo have a meaning for the caller when the result is not null.
  if (!e || !e->CanChange()) return nullptr;
  return e->Editor().GetCurrentTable(&aHolder, &anItemNo);
}

// Moves the selected block of rows (aRows) or columns by one place, inside
// one modification of the table, and selects it again.
void MoveTableBlock(TCustomRichViewEdit* e, bool aRows, bool aForward) {
  TCustomRVData* holder = nullptr;
  int itemNo = -1;
  TRVTableItemInfo* t = ChangeableTable(e, holder, itemNo);
  if (!t) return;
  int row = 0, col = 0, colSpan = 0, rowSpan = 0;
  // Without a usable cell selection there is no block to move.
  if (!t->GetNormalizedSelectionBounds(true, row, col, colSpan, rowSpan)) return;
  // From here one set of numbers serves both directions: first and span describe the block, count
  // the rows or columns of the table.
  const int first = aRows ? row : col;
  const int span = aRows ? rowSpan : colSpan;
  const int count = aRows ? t->RowCount() : t->ColCount();
  int target = 0, newFirst = 0;
  if (aForward) {
    // With 5 rows and rows 1 and 2 selected, first is 1 and span 2: the target is row 3, the one
    // just behind the block, and the block then starts at 2. With rows 3 and 4 selected, 3 + 2
    // reaches the count and nothing happens.
    if (first + span >= count) return;
    target = first + span;
    newFirst = first + 1;
  } else {
    // Backwards the target and the new start are the same: a block that starts at 3 goes to 2.
    if (first == 0) return;
    target = newFirst = first - 1;
  }
  TRVEditor& ed = e->Editor();
  bool moved = false;
  {
    // The inner scope makes TEnd close the modification before Change is called and the block is
    // selected again.
    ed.BeginItemModify(*holder, itemNo);
    struct TEnd {
      TRVEditor& Ed;
      TCustomRVData& Holder;
      int ItemNo;
      ~TEnd() { Ed.EndItemModify(Holder, ItemNo); }
    } end{ed, *holder, itemNo};
    moved = aRows ? t->MoveRows(first, span, target) : t->MoveCols(first, span, target);
  }
  e->Change();
  // After a refused move newFirst would select rows or columns other than the user's block.
  if (!moved) return;
  if (aRows)
    t->SelectRows(newFirst, span);
  else
    t->SelectCols(newFirst, span);
}

}  // namespace

// ------------------------------------------------------------------- caret

void TXqvEditor::MoveCaret(QObject* anEditor, TXqvCaretMovement aDirection, bool doMakeSelection) {
  Traced(QStringLiteral("TXqvEditor.MoveCaret(OBJECT, %1, %2)")
             .arg(int(aDirection))
             .arg(doMakeSelection ? QStringLiteral("True") : QStringLiteral("False")),
         [&] {
           if (TCustomRichViewEdit* e = EditOf(anEditor))
             e->Editor().MoveCaret(TRVCaretMovement(int(aDirection)), doMakeSelection);
         });
}

void TXqvEditor::MoveCaretTo(QObject* anEditor, int X, int Y) {
  Traced(QStringLiteral("TXqvEditor.MoveCaretTo(OBJECT, %1, %2)").arg(X).arg(Y), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return;
    // GetItemAt takes client coordinates and adds the scroll position.
    e->Format();
    TCustomRVData* data = nullptr;
    int itemNo = -1, offs = 0;
    // A point that hits no item leaves the caret where it was.
    if (!e->GetItemAt(X, Y, data, itemNo, offs, false) || !data) return;
    e->Editor().SetCaretIn(*data, itemNo, offs);
  });
}

void TXqvEditor::MoveCaretToEnd(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.MoveCaretToEnd(OBJECT)"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    // An empty document has no last item; the index below would be -1.
    if (!e || e->RVData().ItemCount() == 0) return;
    e->Format();
    TRVDocumentData& d = e->RVData();
    const int last = d.ItemCount() - 1;
    // The position belongs to the root document, so a table at the end gets the caret behind it
    // and not in its last cell.
    e->Editor().SetCaretIn(d, last, d.GetOffsAfterItem(last));
  });
}

// ------------------------------------------------------------------ tables

void TXqvEditor::MoveSelectedTableColumns(QObject* anEditor, bool doMoveRight) {
  Traced(QStringLiteral("TXqvEditor.MoveSelectedTableColumns(OBJECT, %1)")
             .arg(doMoveRight ? QStringLiteral("True") : QStringLiteral("False")),
         [&] { MoveTableBlock(EditOf(anEditor), false, doMoveRight); });
}

void TXqvEditor::MoveSelectedTableRows(QObject* anEditor, bool doMoveDown) {
  Traced(QStringLiteral("TXqvEditor.MoveSelectedTableRows(OBJECT, %1)")
             .arg(doMoveDown ? QStringLiteral("True") : QStringLiteral("False")),
         [&] { MoveTableBlock(EditOf(anEditor), true, doMoveDown); });
}

// ------------------------------------------------------------- line breaks

void TXqvEditor::ConvertParagraphBreaksToLineBreaks(QObject* anEditor, bool doProcessSelectionOnly) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e) {
    // The other commands ignore a wrong control silently; this one reports it.
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(QStringLiteral("EDITOR must be a TCustomRichViewEdit to use this method"));
    return;
  }
  Traced(QStringLiteral("TXqvEditor.ConvertParagraphBreaksToLineBreaks(OBJECT, %1)")
             .arg(doProcessSelectionOnly ? QStringLiteral("True") : QStringLiteral("False")),
         [&] {
           TRVEditor& ed = e->Editor();
           // Asked before the undo group is opened, so a refusal leaves nothing to close.
           if (!ed.BeforeChange()) return;
           // The indexes below count in this data alone; the loop does not descend into the cells
           // of tables it meets.
           TCustomRVData& d = ed.GetChosenData();
           int first = 0, last = d.ItemCount() - 1;
           if (doProcessSelectionOnly && ed.SelectionExists()) {
             int so = 0, eo = 0;
             ed.GetSelectionBounds(first, so, last, eo, true);
             // The break before the first selected item lies outside the selection. With items 3
             // to 6 selected, the breaks before 4, 5 and 6 are candidates and item 3 keeps its
             // own.
             first += 1;
           }
           // Item 0 has no paragraph before it to join, and the loop reads the item at i - 1.
           first = qMax(first, 1);
           ed.BeginUndoGroup(TRVUndoType::rvutPara);
           // Collects the single changes into one undo step; TEnd leaves the mode, then reports
           // the change and formats the document once for the whole loop.
           ed.SetUndoGroupMode(true);
           struct TEnd {
             TCustomRichViewEdit* E;
             ~TEnd() {
               E->Editor().SetUndoGroupMode(false);
               E->Change();
               E->Format();
             }
           } end{e};
           for (int i = qMin(last, d.ItemCount() - 1); i >= first; --i) {
             // An item inside a paragraph has no break to convert, and a list marker keeps
             // starting its paragraph.
             if (!d.IsParaStart(i) || d.GetItemStyle(i) == rvsListMarker) continue;
             // What follows a full-width item stays a paragraph of its own.
             if (d.GetItem(i - 1)->GetBoolValue(TRVItemBoolProperty::rvbpFullWidth)) continue;
             ed.SetBRToItemEd(d, i, true);
           }
         });
}

// ------------------------------------------------------------------ snippets

QString TXqvEditor::ConvertSelectionToSnippet(QObject* anEditor, bool doReplaceSelection, int& nbItemsConverted,
                                              int& nbItemsDeleted) {
  // Set before the first return, so the caller reads zeros when nothing was converted.
  nbItemsConverted = 0;
  nbItemsDeleted = 0;
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e || !e->Editor().SelectionExists() || !XqvLibraryItems) return {};
  return Traced(QStringLiteral("TXqvEditor.ConvertSelectionToSnippet(OBJECT, %1)")
                    .arg(doReplaceSelection ? QStringLiteral("True") : QStringLiteral("False")),
                [&]() -> QString {
    TTempEditor temp(*this);
    TCustomRichViewEdit* t = temp.Edit;
    // The flag is set for both steps, the selection going in and the snippet coming out, so that
    // picture data travels with them. The caller's own options stay as they are.
    t->RVFOptions() |= rvfoSavePicturesBody;
    const QByteArray selection = e->Editor().SaveRVF(true, e->RVFOptions() | rvfoSavePicturesBody);
    if (!t->Editor().LoadRVF(selection)) return {};
    t->RVData().Normalize(0);
    t->Format();
    if (FSvcRichView) {
      // Fills both counters; without the service they stay 0 and the library items remain as they
      // are.
      FSvcRichView->ConvertLibraryItemsToRawItemsOrRemoveThem(&t->RVData(), false, nbItemsConverted, nbItemsDeleted);
      t->Format();
    }
    QBuffer content;
    content.setData(t->Editor().SaveRVF(false, t->RVFOptions()));
    content.open(QIODevice::ReadOnly);
    // The library item is created after the content could be loaded and saved, so a failed load
    // leaves no empty item behind.
    const QString id = XqvLibraryItems->CreateItem();
    if (id.isEmpty()) return {};
    // InsertLibraryItem turns an item of this kind into a TXqvRVItemLibSnippet, and source 1 makes
    // InsertLibraryItemContent read the bytes stored here.
    XqvLibraryItems->SetItemKind(id, kSnippetKind);
    XqvLibraryItems->SetItemSource(id, 1);
    XqvLibraryItems->SetItemExtension(id, QStringLiteral("rvf"));
    XqvLibraryItems->SetItemContent(id, &content);
    if (doReplaceSelection) InsertLibraryItem(anEditor, id, false);
    return id;
  });
}

// ------------------------------------------------------------------- styles

void TXqvEditor::ApplyStyleToSelection(QObject* anEditor, int aStyleId) {
  Traced(QStringLiteral("TXqvEditor.ApplyStyleToSelection(OBJECT, %1)").arg(aStyleId), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return;
    const int index = e->Style().StyleTemplates.IndexOfId(aStyleId);
    // An unknown id leaves the text unchanged.
    if (index < 0) return;
    TRVEditor& ed = e->Editor();
    // The keyboard state exists only with a GUI application.
    const bool ctrl = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                      (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    // Without Ctrl the template is applied directly. With Ctrl the call with index -1 goes first,
    // and both calls form one undo step.
    if (!ctrl) {
      ed.ApplyStyleTemplate(index, true);
      return;
    }
    ed.BeginUpdate();
    ed.BeginUndoGroup(TRVUndoType::rvutStyleTemplate);
    ed.SetUndoGroupMode(true);
    struct TEnd {
      TRVEditor& Ed;
      ~TEnd() {
        Ed.SetUndoGroupMode(false);
        Ed.EndUpdate();
      }
    } end{ed};
    ed.ApplyStyleTemplate(-1, true);
    ed.ApplyStyleTemplate(index, true);
  });
}

// ------------------------------------------------------- syntax highlighting

void TXqvEditor::SyntaxHighlightSelection(QObject* anEditor, const QString& aLanguageCode) {
  Traced(QStringLiteral("TXqvEditor.SyntaxHighlightSelection(OBJECT, \"%1\")").arg(aLanguageCode), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !e->Editor().BeforeChange()) return;
    auto highlighter = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceSyntaxHighlighter>();
    if (!highlighter) return;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    // Nothing has been inserted yet, so an unknown language leaves the selection as it was.
    if (!highlighter->HighlightCodeToRTFStream(e->Editor().GetSelText(), aLanguageCode, stream)) return;
    QByteArray rtf = stream.data();
    // Conversion is on when there is no settings service or no stored value.
    const bool convert = !FSvcSettings || FSvcSettings->GetSettingValueAsBool(QStringLiteral("SyntaxHighlighters"),
                                                                             QStringLiteral("ConvertParagraphs"), true);
    // The RTF makes a round trip through a temporary editor: three code lines that arrive as three
    // paragraphs come back as one paragraph with two line breaks. The temporary control is gone
    // before the final insertion, which needs just the bytes in rtf.
    if (convert) {
      TTempEditor temp(*this);
      TCustomRichViewEdit* t = temp.Edit;
      t->Editor().Clear();
      TRVEditor& ted = t->Editor();
      if (!InsertRTFFromStreamEd(ted, rtf, t->ReaderSettings())) return;
      ConvertParagraphBreaksToLineBreaks(temp.Control, false);
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      TRVRTFSaveControl save(t->RVData());
      if (!save.SaveRTFToStream(out)) return;
      rtf = out.data();
    }
    InsertRTFFromStreamEd(e->Editor(), rtf, e->ReaderSettings());
  });
}

// -------------------------------------------------------------- page breaks

void TXqvEditor::TogglePageBreak(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.TogglePageBreak(OBJECT)"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return;
    TRVEditor& ed = e->Editor();
    TCustomRVData& d = ed.GetChosenData();
    bool hasBreak = false;
    // The break is looked up at the first item of the paragraph, wherever in it the caret stands.
    if (d.IsValidItemNo(ed.CaretItemNo())) hasBreak = d.PageBreaksBeforeItems(d.GetFirstParaItem(ed.CaretItemNo()));
    // Inside a table the break can belong to the current row instead; an exception from that query
    // counts as no break.
    if (!hasBreak && !ed.ChosenPath().empty()) {
      try {
        hasBreak = ed.CurrentRowPageBreak();
      } catch (...) {
        hasBreak = false;
      }
    }
    if (hasBreak)
      ed.RemoveCurrentPageBreak();
    else
      ed.InsertPageBreak();
  });
}
