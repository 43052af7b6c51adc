// The editor classes through a script on the editor API's own objects (no
// data connection): the neutral answers of nil and stale handles, content in
// and out, the memory-stream argument, var arguments written back and the
// deprecated spelling of MoveCaretToEnd.
#include <gtest/gtest.h>

#include "XqvApiTestSupport.h"
#include "XqvTestSupport.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {
// Fills the two global pointers for as long as one object lives, so a test declares it as a local.
// The globals are null again at the end of the scope, also when a failed ASSERT returns early.
struct TEditorObjects {
  TEditorObjects() {
    XqvEditor = new TXqvEditor();
    XqvEditorHelper = new TXqvEditorHelper();
  }
  ~TEditorObjects() {
    // std::exchange nulls the global before the delete starts, so code that runs during
    // destruction finds null there and not a half-destroyed object. The helper goes first, in the
    // reverse order of creation.
    delete std::exchange(XqvEditorHelper, nullptr);
    delete std::exchange(XqvEditor, nullptr);
  }
};
}  // namespace

TEST(ScriptApiEditor, EdgeCasesAndHostileHandlesAsOneTranscript) {
  // Declared before the host so that it is destroyed after it: the host never outlives the objects
  // its scripts work on.
  TEditorObjects objects;
  auto host = xqvtest::NewApiHost();
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QStringLiteral(R"(
var ed, ed2, item: TObject; css, name: String; id, a, b: Integer; ms: TMemoryStream; info: TXqvHyperlinkInfo;
begin
  css := 'x';
  PrintLn(XqvEditor.IsEmpty(nil));
  PrintLn('[' + XqvEditor.GetContentAsHtml(nil, css) + '][' + css + ']');
  PrintLn(XqvEditor.GetAnchorList(nil).Count);
  PrintLn(XqvEditor.GetUsedLibraryItems(nil) = nil);
  id := 5; name := 'n';
  XqvEditorHelper.GetCurrentStyleTemplateInfo(nil, id, name);
  PrintLn(IntToStr(id) + '[' + name + ']');
  ed := XqvEditor.CreateTemporaryEditor;
  PrintLn(XqvEditor.IsEmpty(ed));
  PrintLn('[' + XqvEditor.GetContentAsText(ed) + ']');
  XqvEditor.InsertContentFromHTML(ed, '<h1>Title</h1><ul><li>one</li></ul><p><a href="http://example.org/">link</a></p>');
  PrintLn(XqvEditor.IsEmpty(ed));
  PrintLn(Pos('# Title', XqvEditor.GetContentAsMarkdown(ed)) > 0);
  PrintLn(Pos('example.org', XqvEditor.GetContentAsHtml(ed, css)) > 0);
  PrintLn(css <> '');
  // on text: no picture
  PrintLn(XqvEditor.GetCurrentPictureHeight(ed));
  PrintLn(XqvEditor.GetCurrentPictureVAlign(ed) = xqvVaBaseline);
  // streams: out, and in again into a second editor
  ms := TMemoryStream.Create;
  XqvEditor.GetContentAsStream(ed, ms);
  PrintLn(ms.Size > 0);
  PrintLn(ms.Position = ms.Size);
  ed2 := XqvEditor.CreateTemporaryEditor;
  PrintLn(XqvEditor.SetContent(ed2, ms));
  PrintLn(XqvEditor.GetContentAsText(ed2) = XqvEditor.GetContentAsText(ed));
  PrintLn(XqvEditor.InsertStream(ed, nil));
  try
    item := TStringList.Create;
    XqvEditor.InsertStream(ed, TStream(item));
    PrintLn('inserted');
  except
    on E: Exception do PrintLn('refused');
  end;
  // without a selection the counts keep their values
  a := 7; b := 8;
  XqvEditor.ConvertSelectionToSnippet(ed, True, a, b);
  PrintLn(IntToStr(a) + ',' + IntToStr(b));
  // the topic link's target read back
  info.Kind := 0; info.Param1 := 'T1'; info.Param2 := ''; info.Param3 := '';
  info := XqvEditorHelper.GetHyperlinkInfoFromString(XqvEditorHelper.SetHyperlinkInfoToString(info));
  PrintLn(IntToStr(info.Kind) + '[' + info.Param1 + '][' + info.Param2 + ']');
  XqvEditor.InsertHyperLinkToTopicId(ed, 'go', 'T1');
  XqvEditor.MoveCarretToEnd(ed2);
  XqvEditor.InsertContentFromHTML(ed2, '<p>tail</p>');
  PrintLn(Pos('tail', XqvEditor.GetContentAsText(ed2)) > Pos('Title', XqvEditor.GetContentAsText(ed2)));
  // hostile handles
  item := XqvEditor.GetCurrentItem(ed2);
  PrintLn(item <> nil);
  XqvEditor.Clear(ed2);
  PrintLn('[' + XqvEditor.GetContentAsText(item) + ']');
  XqvEditor.DestroyTemporaryEditor(item);
  XqvEditor.DestroyTemporaryEditor(ed);
  XqvEditor.DestroyTemporaryEditor(ed);
  PrintLn('[' + XqvEditor.GetContentAsText(ed) + ']');
  PrintLn(XqvEditor.IsEmpty(ed));
  PrintLn(XqvEditor.GetUsedLibraryItems(ed) = nil);
  XqvEditor.InsertContentFromHTML(ed, '<p>x</p>');
  PrintLn(XqvEditor.IsEmpty(ed2));
  XqvEditor.DestroyTemporaryEditor(ed2);
end;
)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // The script calls MoveCarretToEnd and still runs, so the old spelling compiles and only leaves
  // this message.
  EXPECT_TRUE(r.messages.contains(QStringLiteral("Use MoveCaretToEnd instead"))) << r.messages.toStdString();
  // One entry per PrintLn, in script order; the last line break makes the final empty entry.
  // "-1[]" shows that a nil editor overwrites id (5 before) and name ('n' before), while "7,8"
  // shows a and b left as they were. The four True around the streams include Position = Size:
  // SetContent gets the stream standing at its end, without a rewind, and the texts still match.
  // The closing "[]", "[]", True, True, True come from the item taken before Clear, from the
  // editor destroyed twice, and from the cleared ed2. A new PrintLn needs its entry at the same
  // place.
  EXPECT_EQ(r.out.split(QStringLiteral("\r\n")),
            QStringList({"True", "[][]", "0", "True", "-1[]", "True", "[]", "False", "True", "True", "True", "0",
                         "True", "True", "True", "True", "True", "False", "refused", "7,8", "0[T1][]", "True", "True",
                         "[]", "[]", "True", "True", "True", ""}));
}
