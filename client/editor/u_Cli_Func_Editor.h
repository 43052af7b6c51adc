#pragma once
// The editor API: the one object (XqvEditor) through which the program
// reads, builds and converts rich-text documents — the topic editor, the
// generators that assemble a whole build in a hidden document, the
// importers and the scripts.
//
// Every operation takes the control to work on as a plain object (a
// QObject*): an edit control (TCustomRichViewEdit), a read-only control
// (TCustomRichView) or a report helper (TRVReportHelper). It tests the class
// itself: changing operations need an edit control, reading and converting
// ones take any rich-text control; anything else, nullptr included, does
// nothing and answers the neutral value (empty text, false, nullptr).
//
// Failures are written to the debug log with a trace naming the operation
// ("TXqvEditor.SetAsTopicContent(OBJECT, "<id>")": controls as OBJECT,
// strings in double quotes) and raised again; IsEmpty logs and answers true.
//
// Temporary controls are headless (1024 by 768), owned by one hidden owner
// object that is made on first use and kept; each has a style sheet of its
// own, the program's control set-up (XqvEditorHelper's, when it exists) and
// the project's style templates.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "u_Cli_Func_Editor.Commands.h"
#include "u_Cli_Func_Editor.Pictures.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceGraphics;
class IXqvCliServiceRichView;
class IXqvCliServiceStrings;
class IXqvCliServiceUtils;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class IXqvServiceSettings;
class QBuffer;
struct TRVDetachedStream;
class QIODevice;
class QObject;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichView;
class TRVTableItemInfo;
class TRVStyleTemplateCollection;

class TXqvEditor {
 public:
  TXqvEditor();
  ~TXqvEditor();
  TXqvEditor(const TXqvEditor&) = delete;
  TXqvEditor& operator=(const TXqvEditor&) = delete;

  // ---- temporary controls; every Create has its Destroy
  QObject* CreateTemporaryEditor();
  QObject* CreateTemporaryViewer();
  QObject* CreateTemporaryReportHelper();
  void DestroyTemporaryEditor(QObject* anEditor);
  void DestroyTemporaryViewer(QObject* aViewer);
  void DestroyTemporaryReportHelper(QObject* aReportHelper);

  // ---- whole documents
  // The body (no head or tail) as HTML, and the style sheet's CSS. During a
  // generation the build variables "NumberingAsText" and "NormalStyleExport"
  // and an ePub generator add their options (HtmlSaveOptions), and the
  // writer's progress goes to the generator.
  QString GetContentAsHtml(QObject* anEditor, QString& aCssContent);
  // UTF-8 Markdown; a leading "&nbsp;" (any case) with up to two line breaks
  // after it and a trailing "&nbsp;\r\n" (exact) are removed.
  QString GetContentAsMarkdown(QObject* anEditor);
  // The same for the editor's selection; empty without a selection.
  QString GetSelectionAsMarkdown(QObject* anEditor);
  // Empties the stream and writes the native stream into it (position at
  // its end).
  void GetContentAsStream(QObject* anEditor, QIODevice* aStream);
  QString GetContentAsText(QObject* anEditor);
  // Replaces the document of an edit control with the native stream read
  // from the stream's position; the load's result.
  bool SetContent(QObject* anEditor, QIODevice* aContentStream);
  // Inserts a native stream at the caret of an edit control (undoable) and
  // imports the pictures it brought; false for an empty stream. During a
  // Word or PDF generation the stream lands in a fresh paragraph at the end.
  bool InsertStream(QObject* anEditor, QIODevice* aStream);
  // Stores the document of an edit control as the topic's content.
  void SetAsTopicContent(QObject* anEditor, const QString& aTopicId);
  bool IsEmpty(QObject* anEditor);
  void Clear(QObject* anEditor);
  // The xqvdoc XML form (Xqv.Cli.Editor.XqvDoc.h).
  void _SaveToXml(QObject* anEditor, const QString& aFilePath);
  void _LoadFromXml(QObject* anEditor, const QString& aFilePath);

  // ---- conditional sections
  // Inserts a marker (operation and condition upper-cased) at the caret of
  // an edit control.
  void InsertCondition(QObject* anEditor, const QString& anOperation, const QString& aCondition);
  // While a generation runs: resolves the markers of an edit control's
  // document for the build's tags and the generator's kind.
  void ProcessConditionalsForCurrentBuild(QObject* anEditor);

  // ---- shared steps
  // The rich view of a control or a report helper (nullptr for others).
  static TCustomRichView* RichViewOf(QObject* anObject);
  // The HTML save and CSS options for the running generation.
  static void HtmlSaveOptions(quint32& aSaveOptions, quint32& aCssOptions);
  // Before a stream or file is inserted: during a Word or PDF generation an
  // empty paragraph is appended and the caret goes to its end; otherwise the
  // document is formatted.
  static void PrepareInsertion(QObject* anEditor);
  // Copies the project's style templates into the control's style sheet
  // (an edit control's document is re-bound to them), unless the control
  // keeps overridden templates (below).
  void UpdateStylesFromTemplate(QObject* anEditor);
  // A build's style overrides, once put into a control's templates, must
  // reach that control's output: after this call its conversions keep its
  // templates instead of putting the project's back. The mark lives as
  // long as the control (or the report helper's rich view).
  static void KeepOverriddenStyleTemplates(QObject* aControl);
  static bool KeepsOverriddenStyleTemplates(QObject* aControl);

  // ---- current picture and table cells (u_Cli_Func_Editor.Pictures.cpp).
  // The item at the caret of an edit control (in the edited cell inside a
  // table), and the innermost table that is the current item or holds the
  // caret. Getters of the picture at the caret answer the neutral value (0,
  // empty, xqvVaBaseline) unless anEditor is an edit control whose caret is
  // on a picture (on one of the program's pictures for class names and id);
  // setters then do nothing. Each setter is one undoable item-property edit.
  TCustomRVItemInfo* GetCurrentItem(QObject* anEditor);
  TRVTableItemInfo* GetCurrentTable(QObject* anEditor);
  QString GetCurrentPictureAltText(QObject* anEditor);
  quint32 GetCurrentPictureBackColor(QObject* anEditor);
  QString GetCurrentPictureClassNames(QObject* anEditor);
  QString GetCurrentPictureId(QObject* anEditor);
  int GetCurrentPictureMarginLeftRight(QObject* anEditor);
  int GetCurrentPictureMarginTopBottom(QObject* anEditor);
  int GetCurrentPicturePadding(QObject* anEditor);
  TXqvVAlign GetCurrentPictureVAlign(QObject* anEditor);
  // The displayed size in pixels at the document's resolution; with
  // doConvertTo96Dpi at 96 pixels per inch (halves to even).
  int GetCurrentPictureWidth(QObject* anEditor, bool doConvertTo96Dpi);
  int GetCurrentPictureHeight(QObject* anEditor, bool doConvertTo96Dpi);
  void SetCurrentPictureAltText(QObject* anEditor, const QString& anAltText);
  void SetCurrentPictureBackColor(QObject* anEditor, quint32 aColor);
  void SetCurrentPictureClassNames(QObject* anEditor, const QString& aClassNames);
  void SetCurrentPictureId(QObject* anEditor, const QString& anId);
  void SetCurrentPictureMarginLeftRight(QObject* anEditor, int aNewMargin);
  void SetCurrentPictureMarginTopBottom(QObject* anEditor, int aNewMargin);
  void SetCurrentPicturePadding(QObject* anEditor, int aNewSpacing);
  void SetCurrentPictureVAlign(QObject* anEditor, TXqvVAlign aNewVAlign);
  // 0 is the picture's own size. Keeping the proportions writes the other
  // dimension too (a second undo step) when the current one is above 0.
  void SetCurrentPictureWidth(QObject* anEditor, int aNewWidth, bool doConstrainProportions);
  void SetCurrentPictureHeight(QObject* anEditor, int aNewHeight, bool doConstrainProportions);
  // The paragraph alignment of the selected (or edited) cells' content and
  // their vertical alignment, in one undo step.
  void SetCurrentCellsAlignment(QObject* anEditor, TXqvHVAlignment anHVAlignment);

  // ---- inserting topics, files, library items, links and anchors
  // (u_Cli_Func_Editor.Insert.cpp). Everything but InsertTopicContent goes
  // to the caret of an edit control as undoable edits.
  // Appends the topic's content after the last item of an edit control:
  // a normal topic's native stream (not undoable, not formatted: the
  // caller formats the assembled document once), a file topic's file; other
  // kinds and unknown topics add nothing.
  void InsertTopicContent(QObject* anEditor, const QString& aTopicId);
  // InsertTopicContent of a normal topic whose stored document was read
  // before: aContent, and aDetached when it could be read on its own (on a
  // worker thread). The document gets what InsertTopicContent gives it.
  void InsertTopicDocument(QObject* anEditor, const QString& aTopicId, const QByteArray& aContent,
                           TRVDetachedStream* aDetached);
  // A file by its extension (a name not found as it stands is taken
  // relative to the open project's folder): pictures become picture
  // library items, documents are read by their readers (other office
  // formats through the import converters), anything else as UTF-8 text.
  bool InsertFile(QObject* anEditor, const QString& aFile);
  // The document a library item holds (its stored content or its file).
  bool InsertFileFromLibraryItem(QObject* anEditor, const QString& aLibraryItem, bool doImportNewImagesToLibrary);
  // HTML text (read as UTF-8), relative references against the project's
  // folder; never raises for bad content.
  void InsertContentFromHTML(QObject* anEditor, const QString& aHtmlContent);
  bool InsertContentFromHTMLFile(QObject* anEditor, const QString& aFilePath);
  // The placeholder or picture of a library item; the counter item for a
  // counter, nullptr otherwise.
  TCustomRVItemInfo* InsertLibraryItem(QObject* anEditor, const QString& aLibraryItem, bool OnlyReplaceContent);
  // What the item stands for (a document, a variable's text, HTML code, a
  // snippet) in place of a placeholder.
  bool InsertLibraryItemContent(QObject* anEditor, const QString& aLibraryItem);
  void InsertHyperLinkToTopicId(QObject* anEditor, const QString& aText, const QString& aLinkedTopicId,
                                const QString& aLinkedAnchor);
  void InsertHyperLinkToUrl(QObject* anEditor, const QString& aText, const QString& anUrl);
  // Anchor names in document order, table cells included.
  QStringList GetAnchorList(QObject* anEditor);
  QString GetCurrentAnchorName(QObject* anEditor);
  void InsertAnchorBeforeCurrentItem(QObject* anEditor, const QString& aName);
  void RemoveCurrentAnchor(QObject* anEditor);
  void InsertPageBreakBeforeCurrentItem(QObject* anEditor);
  // The library item ids the document uses, in document order with
  // duplicates; nullopt when anEditor is no rich-text control.
  std::optional<QStringList> GetUsedLibraryItems(QObject* anEditor);

  // ---- caret, tables, line breaks, snippets, styles, syntax highlighting
  // and page breaks (u_Cli_Func_Editor.Commands.cpp). The keyboard focus
  // belongs to the widget that shows a control; these headless controls
  // take none.
  // The component's move; doMakeSelection extends the selection.
  void MoveCaret(QObject* anEditor, TXqvCaretMovement aDirection, bool doMakeSelection);
  // An empty selection at the item under the client point.
  void MoveCaretTo(QObject* anEditor, int X, int Y);
  void MoveCaretToEnd(QObject* anEditor);
  // The selected block of columns (rows) of the current table one place to
  // the right or left (down or up), selected again; nothing where the
  // block cannot go.
  void MoveSelectedTableColumns(QObject* anEditor, bool doMoveRight);
  void MoveSelectedTableRows(QObject* anEditor, bool doMoveDown);
  // Paragraph starts become line breaks (of the selection only, or of the
  // whole current document), except list items and the paragraph after a
  // full-width item; one undo group.
  void ConvertParagraphBreaksToLineBreaks(QObject* anEditor, bool doProcessSelectionOnly);
  // A new snippet library item holding the selection (library references
  // inside converted or removed, counted); with doReplaceSelection the
  // selection becomes its placeholder. The new id, or empty.
  QString ConvertSelectionToSnippet(QObject* anEditor, bool doReplaceSelection, int& nbItemsConverted,
                                    int& nbItemsDeleted);
  // The style template with the id; with Ctrl held down the selection
  // first loses the formatting of its previous template.
  void ApplyStyleToSelection(QObject* anEditor, int aStyleId);
  // The selected text replaced by its highlighted form (through the
  // syntax highlighter service).
  void SyntaxHighlightSelection(QObject* anEditor, const QString& aLanguageCode);
  // Sets or clears the page break before the current paragraph, or, in a
  // table cell, before the row holding the cell.
  void TogglePageBreak(QObject* anEditor);

  // ---- library item replacement during generation
  // (u_Cli_Func_Editor.Replace.cpp). Swaps the reference items of an edit
  // control's document (table cells included) for what they stand for:
  // variables become their text (the two page variables page-number
  // items), documents and snippets their content, dynamic content the HTML
  // its script prints, raw code its text in Word and PDF output; counters
  // get their numbered caption and an anchor. Topic separators set the
  // content API's current topic: it is on the topic of the last separator
  // passed whenever an item is replaced, and at the end. False when an
  // insertion, a dynamic content item or a cell failed; true for anything
  // that is no edit control, and for a read-only one (left unchanged).
  bool ReplaceLibraryItems(QObject* anEditor);
  // Refreshes the pictures and variable captions that show the library
  // item anItemId, then reformats the control.
  void UpdateLibraryItem(QObject* anEditor, const QString& anItemId);
  // Data-level steps without undo: the new item (or a text item with
  // aText) takes the place of item anItemNo with its paragraph, line-break
  // and page-break state, its text style, paragraph, tag and anchor. An
  // index outside the data does nothing.
  static void ReplaceItemInPlace(TCustomRVData& aData, int anItemNo, std::unique_ptr<TCustomRVItemInfo> aNewItem);
  static void ReplaceItemWithText(TCustomRVData& aData, int anItemNo, const QString& aText);

 private:
  QObject* DoGetTempForm();
  // Runs aBody, logging a failure under aTrace before it passes on.
  template <class F>
  auto Traced(const QString& aTrace, F&& aBody) -> decltype(aBody());
  // As Traced, the trace made by aMakeTrace only when the body fails: for
  // the operations a build calls for each of its topics.
  template <class T, class F>
  auto TracedLazily(T&& aMakeTrace, F&& aBody) -> decltype(aBody());
  void SetupControl(TCustomRichView& aView);
  template <class TControl>
  QObject* CreateTemporaryControl(const QString& aTrace);

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  std::unique_ptr<QObject> FTempForm;

  // The shared steps of the insertions (u_Cli_Func_Editor.Insert.cpp).
  bool DoInsertHTML(QObject* anEditor, const QString& aFilePath, const QByteArray* aStream);
  bool DoInsertSnippet(QObject* anEditor, const QByteArray* aStream);
  // One replacement walk (the state kept through the table cells).
  struct TReplaceRun;
  bool DoReplaceLibraryItems(TReplaceRun& aRun, TCustomRVData& aData);
  bool DoReplaceDynamicContent(TReplaceRun& aRun, TCustomRVData& aData, int anItemNo, const QString& anId);
  bool DoInsertByConverters(QObject* anEditor, const QString& aFile, const QString& anExtension, bool doPrepare,
                            bool& aConverterFailed);
};

extern TXqvEditor* XqvEditor;

// The Markdown clean-up of GetContentAsMarkdown: a leading "&nbsp;" (any
// letter case) goes with up to two CR LF after it; a trailing "&nbsp;" CR LF
// (exact case) goes.
QString XqvTrimMarkdownNbsp(QString aText);

// The project's style template set that temporary controls and conversions
// copy: the general module sets this to answer its style sheet's templates
// (nullptr: no set, the control keeps its own).
std::function<const TRVStyleTemplateCollection*()>& XqvEditorStyleTemplatesHook();

// Makes the data connection create XqvEditor at its place among the function
// objects (24) and free it with them. Call before the data connection is
// created (with XqvRegisterFuncObjects).
void XqvRegisterEditor();
