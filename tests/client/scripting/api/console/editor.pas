// A hidden editor on the library fixture: HTML, a topic's content and a
// library item in; HTML with its CSS, Markdown, text and the native stream
// out to files; the document stored as another topic's content and saved.
function TopicId(const aCaption: String): String;
begin
  var found := XqvTopics.GetTopicListWithCaption(aCaption, False);
  if Length(found) = 0 then raise Exception.Create('no topic ' + aCaption);
  Result := found[0].Id;
end;

function ItemId(const aCaption: String): String;
var i: Integer;
begin
  var items := XqvLibraryItems.GetItemList([]);
  for i := 0 to High(items) do
    if items[i].Caption = aCaption then Exit(items[i].Id);
  raise Exception.Create('no library item ' + aCaption);
end;

procedure Save(const aText, aFile: String);
begin
  var l := TStringList.Create;
  l.Text := aText;
  l.SaveToFile(aFile);
  l.Free;
end;

var ed := XqvEditor.CreateTemporaryEditor;
XqvEditor.InsertContentFromHTML(ed, '<h1>Guide</h1><ul><li>First step</li><li>Second step</li></ul>' +
  '<p>See <a href="https://example.org/guide">the site</a>.</p>');
XqvEditor.MoveCaretToEnd(ed);
XqvEditor.InsertTopicContent(ed, TopicId('Intro'));
XqvEditor.MoveCaretToEnd(ed);
XqvEditor.InsertLibraryItem(ed, ItemId('Logo'));
// the picture at the caret (24 by 16)
PrintLn('picture ', XqvEditor.GetCurrentPictureWidth(ed), ' x ', XqvEditor.GetCurrentPictureHeight(ed), ' ',
        XqvEditor.GetCurrentPictureVAlign(ed) = xqvVaBaseline);
XqvEditor.SetCurrentPictureHeight(ed, 32, True);
PrintLn('proportional ', XqvEditor.GetCurrentPictureWidth(ed), ' x ', XqvEditor.GetCurrentPictureHeight(ed));
XqvEditor.SetCurrentPictureHeight(ed, 64);
PrintLn('height only ', XqvEditor.GetCurrentPictureWidth(ed), ' x ', XqvEditor.GetCurrentPictureHeight(ed));
XqvEditor.SetCurrentPictureVAlign(ed, xqvVaAbsMiddle);
PrintLn('aligned ', XqvEditor.GetCurrentPictureVAlign(ed) = xqvVaAbsMiddle);
var used := XqvEditor.GetUsedLibraryItems(ed);
PrintLn('used ', used.Count, ' ', used.IndexOf(ItemId('Logo')) >= 0);
var css: String;
var html := XqvEditor.GetContentAsHtml(ed, css);
PrintLn('css ', css <> '');
Save('<!DOCTYPE html><html><head><title>t</title><style>' + css + '</style></head><body>' + html + '</body></html>',
     '@DIR@/editor.html');
Save(XqvEditor.GetContentAsMarkdown(ed), '@DIR@/editor.md');
var text := XqvEditor.GetContentAsText(ed);
PrintLn('text ', Pos('Second step', text) > 0);
var ms := TMemoryStream.Create;
XqvEditor.GetContentAsStream(ed, ms);
ms.SaveToFile('@DIR@/editor.bin');
XqvEditor.SetAsTopicContent(ed, TopicId('Install'));
XqvEditor.DestroyTemporaryEditor(ed);
XqvProjects.SaveProject;
PrintLn('saved');
