// The editor API as scripts see it: hidden editors, viewers and report
// helpers the script makes and destroys, their content in and out (HTML,
// Markdown, text, native streams, topics, library items), and the item at the
// caret.
//
// Handles: a control reaches a script as a script object of class TObject
// that refers to it through a guarded pointer, so a control destroyed since
// reaches the native method as nil, never as a freed object. Dropping a
// handle frees nothing. Items and tables at the caret are handles of their
// own kind that no editor method takes: passed as an editor they read as nil.
#include <QBuffer>
#include <QPointer>

#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "Xqv.Color.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

using namespace xqv::script;

namespace {
using E = TXqvEditor;
using H = TXqvEditorHelper;

// A control the script made with CreateTemporary...: only such a handle is
// given to the destroy methods, so a script cannot free the window's own
// editors through a handle XqvUI gave it.
class TXqvScriptTemporaryControl : public TXqvScriptUiHandle {
 public:
  using TXqvScriptUiHandle::TXqvScriptUiHandle;
};

// An item (or table) of a document, valid while its control exists.
class TXqvScriptItemHandle : public TXqvScriptNative {
 public:
  // Neither pointer is owned: when the script object goes away, the control and the item stay as
  // they are. The control is held through a QPointer, which turns null by itself once the control
  // is destroyed.
  TXqvScriptItemHandle(QObject* aControl, const void* anItem) : FControl(aControl), FItem(anItem) {}
  // Scripts see a plain TObject, the same as for a control handle; the two kinds are told apart by
  // their C++ class only.
  QString ScriptClassName() const override { return QStringLiteral("TObject"); }

 private:
  QPointer<QObject> FControl;
  const void* FItem;
};

// The control behind an editor argument (nil for nil, a destroyed script
// object, a destroyed control, or any other object).
struct TEd {
  // A type of its own, so that the TArg specialisation below is chosen for editor arguments.
  QObject* Object = nullptr;
  // The implicit conversion lets the lambdas pass the argument straight to native methods that
  // expect a QObject*.
  operator QObject*() const { return Object; }
};
// The control of a handle from CreateTemporary... (else nil).
struct TTempEd {
  // Has no conversion to QObject*, unlike TEd, so the destroy lambdas must name Object explicitly,
  // and a change from one argument type to the other does not slip by unnoticed.
  QObject* Object = nullptr;
};

// Marks a control as made by the script. Returning this type, and not a bare pointer, is what
// makes the result writer below wrap it in a handle that the destroy methods accept.
struct TTemporaryResult {
  QObject* Object = nullptr;
};
// Carries the control along with the item, because the handle made from it needs both.
struct TItemResult {
  QObject* Control = nullptr;
  const void* Item = nullptr;
};
// Keeps "no list" apart from "a list without lines", which a plain QStringList could not do.
struct TOptionalListResult {
  std::optional<QStringList> Lines;
};

// A handle that XqvUI gave out is of another class, so the cast yields null and the destroy method
// receives nullptr. The same happens for a nil argument, since a dynamic_cast of a null pointer is
// null. For a temporary control already destroyed, the cast succeeds but Object() gives null.
QObject* TemporaryOf(TXqvScriptCallInfo& c, int i) {
  auto* h = dynamic_cast<TXqvScriptTemporaryControl*>(XqvScriptNativeOf(TDwsReg_ObjectExposer::NativeObjectParam(c, i)));
  return h ? h->Object() : nullptr;
}
}  // namespace

namespace xqv::script {
// The specialisations must stand in xqv::script, where the templates live, and ahead of the first
// handler that uses them; once a template has been instantiated for a type, it can no longer be
// specialised for it. That is why the unnamed namespace is closed above and opened again below.
template <>
struct TArg<TEd> {
  // Performs the real check on an editor argument. The script signature says only TObject, so a
  // script may pass an object of another kind; it arrives here as a null Object.
  static TEd Read(TXqvScriptCallInfo& c, int i) { return {TDwsReg_ObjectExposer::NativeUiObjectParam(c, i)}; }
};
template <>
struct TArg<TTempEd> {
  static TTempEd Read(TXqvScriptCallInfo& c, int i) { return {TemporaryOf(c, i)}; }
};
template <>
struct TResult<TTemporaryResult> {
  static void Write(TXqvScriptCallInfo& c, const TTemporaryResult& v) {
    static const QString cls = QStringLiteral("TObject");
    // When the native call made no control, no result is set and no handle is created around a
    // null pointer.
    if (!v.Object || !c.HasClass(cls)) return;
    // Owned gives the script object the handle, not the control. The control lives on until it is
    // destroyed natively, for instance through the matching DestroyTemporary method.
    c.SetResultObject(
        c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvScriptTemporaryControl(v.Object))));
  }
};
template <>
struct TResult<TItemResult> {
  static void Write(TXqvScriptCallInfo& c, const TItemResult& v) {
    static const QString cls = QStringLiteral("TObject");
    // The test is on the item, not on the control: an editor with nothing suitable at the caret
    // gives a null item and therefore no script object.
    if (!v.Item || !c.HasClass(cls)) return;
    c.SetResultObject(
        c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvScriptItemHandle(v.Control, v.Item))));
  }
};
template <>
struct TResult<TOptionalListResult> {
  static void Write(TXqvScriptCallInfo& c, const TOptionalListResult& v) {
    // An empty optional leaves the result unset, while an optional holding zero lines gives the
    // script a real, empty string list.
    if (v.Lines) TResult<TXqvScriptStringListResult>::Write(c, {*v.Lines});
  }
};
}  // namespace xqv::script

namespace {
// A var argument is read in, the native call changes it, and it goes back.
template <class F>
TXqvScriptHandler WithSelf(F f) {
  // For methods with var parameters, which need the call itself to write values back. The function
  // object is copied into the handler, so it stays usable after registration. Argument numbers
  // start at 0 with the first declared parameter; the XqvEditor object is not counted.
  return TDwsReg_ObjectExposer::Handler([f](TXqvScriptCallInfo& c) { f(c, SelfOf<E>(c)); });
}
// The same for the methods of XqvEditorHelper, with its object as self.
template <class F>
TXqvScriptHandler WithHelper(F f) {
  return TDwsReg_ObjectExposer::Handler([f](TXqvScriptCallInfo& c) { f(c, SelfOf<H>(c)); });
}

// A native stream argument: the whole memory stream, whatever its position.
template <bool (E::*Load)(QObject*, QIODevice*)>
bool LoadStream(E& o, TEd anEditor, TXqvMemoryStream* aStream) {
  // The native method is not called for a nil stream, so the editor keeps its content and the
  // script gets False.
  if (!aStream) return false;
  // Lends the bytes to the native call only. Nothing here moves the script's stream position
  // afterwards, unlike the library override setters, which leave it at the end.
  TXqvWholeStream whole(*aStream);
  return (o.*Load)(anEditor, whole.Device());
}
}  // namespace

// Declares the enumerations and the hyperlink record before the two classes, since their method
// signatures refer to these types by name.
void TDwsReg_XqvEditor::DoRegister() {
  TXqvScriptUnit& u = U();
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvHyperlinkKind>());
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvCaretMovement>());
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvVAlign>());
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvHVAlignment>());
  DeclareRecord(u, TXqvHyperlinkInfo::StaticRtti());

  // Used by both classes. TObject is as narrow as the signature gets; whether the object really is
  // an editor is decided when the argument is read, through TEd or, for the destroy methods,
  // TTempEd.
  const auto ed = P("anEditor", "TObject");
  const auto item = P("aLibraryItem", "String");
  // Optional for scripts, with False as the default, and shared by the width and height getters
  // and setters.
  const auto proportions = P("doConstrainProportions", "Boolean", false);
  // One handler for two script names, the current one and the deprecated misspelling, so both
  // behave the same and older scripts keep running.
  const auto moveToEnd = Native([](E& o, TEd e) { o.MoveCaretToEnd(e); });
  // The rows are lambdas because the native methods take a QObject*; only a parameter of type TEd
  // brings in the check of the handle. Results are converted where the script type asks for it: an
  // alignment goes out as its integer value, a colour as a 64-bit integer. On the way in, a colour
  // is cut to its low 32 bits, so -1 arrives as 4294967295.
  DeclareApiClass(
      u,
      {"TXqvEditor", "TObject", true,
       {
           Proc("ApplyStyleToSelection", {ed, P("aStyleId", "Integer")},
                Native([](E& o, TEd e, int anId) { o.ApplyStyleToSelection(e, anId); })),
           Proc("Clear", {ed}, Native([](E& o, TEd e) { o.Clear(e); })),
           Proc("ConvertParagraphBreaksToLineBreaks", {ed, P("doProcessSelectionOnly", "Boolean")},
                Native([](E& o, TEd e, bool aSelectionOnly) { o.ConvertParagraphBreaksToLineBreaks(e, aSelectionOnly); })),
           // the new item's id is not returned; the counts are written back
           // only when a snippet was made (the native zeroes them first)
           Proc("ConvertSelectionToSnippet",
                {ed, P("doReplaceSelection", "Boolean"), V("nbItemsConverted", "Integer"), V("nbItemsDeleted", "Integer")},
                WithSelf([](TXqvScriptCallInfo& c, E& o) {
                  const TEd e = TArg<TEd>::Read(c, 0);
                  // Both counts are read into locals, so the native call works on these and not on
                  // the script's variables.
                  int converted = TArg<int>::Read(c, 2), deleted = TArg<int>::Read(c, 3);
                  // An empty id means that no snippet was made. If the script passed 5 and 7, the
                  // locals may be zero by now, yet the script still sees 5 and 7 because the
                  // return comes before both SetVar calls.
                  if (o.ConvertSelectionToSnippet(e, c.AsBoolean(1), converted, deleted).isEmpty()) return;
                  c.SetVar(2, qint64(converted));
                  c.SetVar(3, qint64(deleted));
                })),
           Fn("CreateTemporaryEditor", {}, "TObject",
              Native([](E& o) { return TTemporaryResult{o.CreateTemporaryEditor()}; })),
           Fn("CreateTemporaryReportHelper", {}, "TObject",
              Native([](E& o) { return TTemporaryResult{o.CreateTemporaryReportHelper()}; })),
           Fn("CreateTemporaryViewer", {}, "TObject",
              Native([](E& o) { return TTemporaryResult{o.CreateTemporaryViewer()}; })),
           Proc("DestroyTemporaryEditor", {ed}, Native([](E& o, TTempEd e) { o.DestroyTemporaryEditor(e.Object); })),
           Proc("DestroyTemporaryReportHelper", {ed},
                Native([](E& o, TTempEd e) { o.DestroyTemporaryReportHelper(e.Object); })),
           Proc("DestroyTemporaryViewer", {ed}, Native([](E& o, TTempEd e) { o.DestroyTemporaryViewer(e.Object); })),
           Fn("GetAnchorList", {ed}, "TStringList",
              Native([](E& o, TEd e) { return TXqvScriptStringListResult{o.GetAnchorList(e)}; })),
           Fn("GetContentAsHtml", {ed, V("aCssContent", "String")}, "String",
              WithSelf([](TXqvScriptCallInfo& c, E& o) {
                const TEd e = TArg<TEd>::Read(c, 0);
                // The script's current text goes in as the starting value, so the native method
                // can read it as well as change it.
                QString css = c.AsString(1);
                c.SetResult(o.GetContentAsHtml(e, css));
                // Must follow the native call, which may have changed css. It is written back in
                // every case, also when the returned HTML is empty.
                c.SetVar(1, css);
              })),
           Fn("GetContentAsMarkdown", {ed}, "String", Native([](E& o, TEd e) { return o.GetContentAsMarkdown(e); })),
           // the stream holds the document afterwards, its position at the end
           Proc("GetContentAsStream", {ed, P("aStream", "TMemoryStream")},
                Native([](E& o, TEd e, TXqvMemoryStream* aStream) {
                  // Without a stream there is nowhere to put the document, and the native call is
                  // skipped altogether.
                  if (!aStream) return;
                  // The native method writes through a QBuffer over this copy, so the script's
                  // stream does not change until SetData below.
                  QByteArray bytes = aStream->Data();
                  QBuffer buffer(&bytes);
                  // Opened this way, a QBuffer starts at position 0 and allows both reading and
                  // writing.
                  buffer.open(QIODevice::ReadWrite);
                  o.GetContentAsStream(e, &buffer);
                  buffer.close();
                  // The buffer is closed first, so the bytes are final when they replace the
                  // stream's data.
                  aStream->SetData(bytes);
                  // Size() is asked for after SetData, so this is the end of the new content. A
                  // script that wants to read the stream has to move back to the start first.
                  aStream->SetPosition(aStream->Size());
                })),
           Fn("GetContentAsText", {ed}, "String", Native([](E& o, TEd e) { return o.GetContentAsText(e); })),
           Fn("GetCurrentAnchorName", {ed}, "String", Native([](E& o, TEd e) { return o.GetCurrentAnchorName(e); })),
           Fn("GetCurrentItem", {ed}, "TObject",
              Native([](E& o, TEd e) { return TItemResult{e, o.GetCurrentItem(e)}; })),
           Fn("GetCurrentPictureAltText", {ed}, "String",
              Native([](E& o, TEd e) { return o.GetCurrentPictureAltText(e); })),
           Fn("GetCurrentPictureBackColor", {ed}, "TColor",
              Native([](E& o, TEd e) { return qint64(TColor(o.GetCurrentPictureBackColor(e))); })),
           Fn("GetCurrentPictureHeight", {ed, proportions}, "Integer",
              Native([](E& o, TEd e, bool aTo96) { return o.GetCurrentPictureHeight(e, aTo96); })),
           Fn("GetCurrentPictureMarginLeftRight", {ed}, "Integer",
              Native([](E& o, TEd e) { return o.GetCurrentPictureMarginLeftRight(e); })),
           Fn("GetCurrentPictureMarginTopBottom", {ed}, "Integer",
              Native([](E& o, TEd e) { return o.GetCurrentPictureMarginTopBottom(e); })),
           Fn("GetCurrentPicturePadding", {ed}, "Integer",
              Native([](E& o, TEd e) { return o.GetCurrentPicturePadding(e); })),
           Fn("GetCurrentPictureVAlign", {ed}, "TXqvVAlign",
              Native([](E& o, TEd e) { return int(o.GetCurrentPictureVAlign(e)); })),
           Fn("GetCurrentPictureWidth", {ed, proportions}, "Integer",
              Native([](E& o, TEd e, bool aTo96) { return o.GetCurrentPictureWidth(e, aTo96); })),
           Fn("GetCurrentTable", {ed}, "TObject",
              Native([](E& o, TEd e) { return TItemResult{e, o.GetCurrentTable(e)}; })),
           Fn("GetUsedLibraryItems", {ed}, "TStringList",
              Native([](E& o, TEd e) { return TOptionalListResult{o.GetUsedLibraryItems(e)}; })),
           Proc("InsertAnchorBeforeCurrentItem", {ed, P("aName", "String")},
                Native([](E& o, TEd e, QString aName) { o.InsertAnchorBeforeCurrentItem(e, aName); })),
           Proc("InsertCondition", {ed, P("anOperation", "String"), P("aCondition", "String")},
                Native([](E& o, TEd e, QString anOperation, QString aCondition) {
                  // Operation and condition are both strings and go on in the order of the
                  // signature, the operation first.
                  o.InsertCondition(e, anOperation, aCondition);
                })),
           Proc("InsertContentFromHTML", {ed, P("aHtmlContent", "String")},
                Native([](E& o, TEd e, QString aHtml) { o.InsertContentFromHTML(e, aHtml); })),
           Proc("InsertContentFromHTMLFile", {ed, P("aFilePath", "String")},
                Native([](E& o, TEd e, QString aPath) { o.InsertContentFromHTMLFile(e, aPath); })),
           Fn("InsertFile", {ed, P("aFile", "String")}, "Boolean",
              Native([](E& o, TEd e, QString aFile) { return o.InsertFile(e, aFile); })),
           Fn("InsertFileFromLibraryItem", {ed, item, P("doImportNewImagesToLibrary", "Boolean")}, "Boolean",
              Native([](E& o, TEd e, QString anId, bool doImport) { return o.InsertFileFromLibraryItem(e, anId, doImport); })),
           Proc("InsertHyperLinkToTopicId",
                {ed, P("aText", "String"), P("aLinkedTopicId", "String"), P("aLinkedAnchor", "String", QString())},
                Native([](E& o, TEd e, QString aText, QString aTopicId, QString anAnchor) {
                  // The visible text comes before the topic id and the anchor. All three are
                  // strings, so only the order keeps them apart.
                  o.InsertHyperLinkToTopicId(e, aText, aTopicId, anAnchor);
                })),
           Proc("InsertHyperLinkToUrl", {ed, P("aText", "String"), P("anUrl", "String")},
                Native([](E& o, TEd e, QString aText, QString anUrl) { o.InsertHyperLinkToUrl(e, aText, anUrl); })),
           Proc("InsertLibraryItem", {ed, item, P("OnlyReplaceContent", "Boolean", false)},
                Native([](E& o, TEd e, QString anId, bool doOnlyContent) { o.InsertLibraryItem(e, anId, doOnlyContent); })),
           Fn("InsertLibraryItemContent", {ed, item}, "Boolean",
              Native([](E& o, TEd e, QString anId) { return o.InsertLibraryItemContent(e, anId); })),
           Proc("InsertPageBreakBeforeCurrentItem", {ed},
                Native([](E& o, TEd e) { o.InsertPageBreakBeforeCurrentItem(e); })),
           Fn("InsertStream", {ed, P("aStream", "TStream")}, "Boolean", Native(&LoadStream<&E::InsertStream>)),
           Proc("InsertTopicContent", {ed, P("aTopicId", "String")},
                Native([](E& o, TEd e, QString anId) { o.InsertTopicContent(e, anId); })),
           Fn("IsEmpty", {ed}, "Boolean", Native([](E& o, TEd e) { return o.IsEmpty(e); })),
           Proc("MoveCaret", {ed, P("aDirection", "TXqvCaretMovement"), P("doMakeSelection", "Boolean", false)},
                Native([](E& o, TEd e, TXqvCaretMovement aDirection, bool doSelect) { o.MoveCaret(e, aDirection, doSelect); })),
           Proc("MoveCaretTo", {ed, P("X", "Integer"), P("Y", "Integer")},
                Native([](E& o, TEd e, int x, int y) { o.MoveCaretTo(e, x, y); })),
           Proc("MoveCaretToEnd", {ed}, moveToEnd),
           Proc("MoveCarretToEnd", {ed}, moveToEnd).Deprecated("Use MoveCaretToEnd instead"),
           Proc("MoveSelectedTableColumns", {ed, P("doMoveRight", "Boolean")},
                Native([](E& o, TEd e, bool doRight) { o.MoveSelectedTableColumns(e, doRight); })),
           Proc("MoveSelectedTableRows", {ed, P("doMoveDown", "Boolean")},
                Native([](E& o, TEd e, bool doDown) { o.MoveSelectedTableRows(e, doDown); })),
           Proc("ProcessConditionalsForCurrentBuild", {ed},
                Native([](E& o, TEd e) { o.ProcessConditionalsForCurrentBuild(e); })),
           Proc("RemoveCurrentAnchor", {ed}, Native([](E& o, TEd e) { o.RemoveCurrentAnchor(e); })),
           Fn("ReplaceLibraryItems", {ed}, "Boolean", Native([](E& o, TEd e) { return o.ReplaceLibraryItems(e); })),
           Proc("SetAsTopicContent", {ed, P("aTopicId", "String")},
                Native([](E& o, TEd e, QString anId) { o.SetAsTopicContent(e, anId); })),
           Fn("SetContent", {ed, P("aContentStream", "TStream")}, "Boolean", Native(&LoadStream<&E::SetContent>)),
           Proc("SetCurrentCellsAlignment", {ed, P("anHVAlignment", "TXqvHVAlignment")},
                Native([](E& o, TEd e, TXqvHVAlignment anAlignment) { o.SetCurrentCellsAlignment(e, anAlignment); })),
           Proc("SetCurrentPictureAltText", {ed, P("anAltText", "String")},
                Native([](E& o, TEd e, QString aText) { o.SetCurrentPictureAltText(e, aText); })),
           Proc("SetCurrentPictureBackColor", {ed, P("aColor", "TColor")},
                Native([](E& o, TEd e, qint64 aColor) { o.SetCurrentPictureBackColor(e, quint32(aColor)); })),
           Proc("SetCurrentPictureHeight", {ed, P("aNewHeight", "Integer"), proportions},
                Native([](E& o, TEd e, int aHeight, bool doKeep) { o.SetCurrentPictureHeight(e, aHeight, doKeep); })),
           Proc("SetCurrentPictureMarginLeftRight", {ed, P("aNewMargin", "Integer")},
                Native([](E& o, TEd e, int aMargin) { o.SetCurrentPictureMarginLeftRight(e, aMargin); })),
           Proc("SetCurrentPictureMarginTopBottom", {ed, P("aNewMargin", "Integer")},
                Native([](E& o, TEd e, int aMargin) { o.SetCurrentPictureMarginTopBottom(e, aMargin); })),
           Proc("SetCurrentPicturePadding", {ed, P("aNewSpacing", "Integer")},
                Native([](E& o, TEd e, int aSpacing) { o.SetCurrentPicturePadding(e, aSpacing); })),
           Proc("SetCurrentPictureVAlign", {ed, P("aNewVAlign", "TXqvVAlign")},
                Native([](E& o, TEd e, TXqvVAlign anAlign) { o.SetCurrentPictureVAlign(e, anAlign); })),
           Proc("SetCurrentPictureWidth", {ed, P("aNewWidth", "Integer"), proportions},
                Native([](E& o, TEd e, int aWidth, bool doKeep) { o.SetCurrentPictureWidth(e, aWidth, doKeep); })),
           Proc("SyntaxHighlightSelection", {ed, P("aLanguageCode", "String")},
                Native([](E& o, TEd e, QString aCode) { o.SyntaxHighlightSelection(e, aCode); })),
           Proc("TogglePageBreak", {ed}, Native([](E& o, TEd e) { o.TogglePageBreak(e); })),
           Proc("UpdateLibraryItem", {ed, P("anItemId", "String")},
                Native([](E& o, TEd e, QString anId) { o.UpdateLibraryItem(e, anId); })),
       }});

  // Shared by the three methods that take a hyperlink in string form.
  const auto str = P("aString", "String");
  // These methods run on the helper object, but take the same editor handles as XqvEditor and read
  // them through the same TEd check. A hyperlink can go from string to record with
  // GetHyperlinkInfoFromString and back with SetHyperlinkInfoToString.
  DeclareApiClass(
      u, {"TXqvEditorHelper", "TObject", true,
          {
              Proc("CleanContent", {ed}, Native([](H& o, TEd e) { o.CleanContent(e); })),
              Proc("GetCurrentStyleTemplateInfo", {ed, V("aStyleTemplateId", "Integer"), V("aStyleTemplateName", "String")},
                   WithHelper([](TXqvScriptCallInfo& c, H& o) {
                     const TEd e = TArg<TEd>::Read(c, 0);
                     // Id and name start from the script's own values, so whatever the native call
                     // leaves alone goes back unchanged.
                     int id = TArg<int>::Read(c, 1);
                     QString name = c.AsString(2);
                     o.GetCurrentStyleTemplateInfo(e, id, name);
                     // Written back without a condition, unlike the counts of
                     // ConvertSelectionToSnippet; there is no result here that could tell whether
                     // a style template was found.
                     c.SetVar(1, qint64(id));
                     c.SetVar(2, name);
                   })),
              Fn("GetHyperlinkDetailedTextFromString", {str}, "String", Native(&H::GetHyperlinkDetailedTextFromString)),
              Fn("GetHyperlinkInfoFromString", {str}, "TXqvHyperlinkInfo", Native(&H::GetHyperlinkInfoFromString)),
              Proc("GetHyperlinkTargetExtraFromString", {str, V("Target", "String"), V("Extras", "String")},
                   WithHelper([](TXqvScriptCallInfo& c, H& o) {
                     // Argument 0 is the hyperlink string and is only read; 1 and 2 are the var
                     // parameters for target and extras, and the same numbers are used below to
                     // write them back.
                     QString target = c.AsString(1), extras = c.AsString(2);
                     o.GetHyperlinkTargetExtraFromString(c.AsString(0), target, extras);
                     c.SetVar(1, target);
                     c.SetVar(2, extras);
                   })),
              Proc("ImportImagesToLibrary", {ed}, Native([](H& o, TEd e) { o.ImportImagesToLibrary(e); })),
              Proc("ReplaceAnchorsToLowercase", {ed}, Native([](H& o, TEd e) { o.ReplaceAnchorsToLowercase(e); })),
              Proc("ScrollToSelection", {ed}, Native([](H& o, TEd e) { o.ScrollToSelection(e); })),
              Fn("SetHyperlinkInfoToString", {P("anHyperLinkInfo", "TXqvHyperlinkInfo")}, "String",
                 Native([](H& o, TXqvHyperlinkInfo anInfo) { return o.SetHyperlinkInfoToString(anInfo); })),
              Proc("SetupEditorProperties", {ed}, Native([](H& o, TEd e) { o.SetupEditorProperties(e); })),
          }});
}

// Serves the two globals of this registrar by exact name; other names give an empty reference. The
// enumerations and the record declared above have no global object.
TXqvScriptNativeRef TDwsReg_XqvEditor::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvEditor") return GlobalRef(XqvEditor);
  if (aGlobalName == u"XqvEditorHelper") return GlobalRef(XqvEditorHelper);
  return {};
}
