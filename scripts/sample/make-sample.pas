// Makes the sample project "sample.xqv" in the current folder through the
// script API, then saves it: run there as
//   xqv10 -silent script -file=make-sample.pas
// beside logo.svg, workflow.svg and band.png (make-picture.py writes it).
// The topics are normal topics: their content is written in a hidden
// editor (HTML, topic links, the library's pictures and variable) and
// stored as the topic's content.
const ProductName = 'Scrivane Sample';
const ProjectFile = 'sample.xqv';

var pages := TStringList.Create;   // "level|help id|caption", in contents order

procedure Page(aLevel: Integer; const aHelpId, aCaption: String);
begin
  pages.Add(IntToStr(aLevel) + '|' + aHelpId + '|' + aCaption);
end;

Page(1, 'welcome', 'Welcome');
Page(2, 'about', 'About this sample');
Page(2, 'whats-new', 'What is new');
Page(2, 'conventions', 'Conventions');
Page(3, 'keys', 'Keyboard conventions');
Page(2, 'support', 'Getting support');
Page(1, 'getting-started', 'Getting started');
Page(2, 'install', 'Installing');
Page(3, 'requirements', 'System requirements');
Page(2, 'first-project', 'Your first project');
Page(2, 'main-window', 'The main window');
Page(2, 'settings', 'Settings');
Page(1, 'writing', 'Writing topics');
Page(2, 'formatting', 'Formatting text');
Page(2, 'lists', 'Lists');
Page(2, 'tables', 'Tables');
Page(3, 'merged-cells', 'Merged cells');
Page(2, 'pictures', 'Pictures');
Page(1, 'organizing', 'Organizing a project');
Page(2, 'contents', 'The table of contents');
Page(2, 'using-keywords', 'Keywords');
Page(2, 'library', 'The library');
Page(3, 'variables', 'Variables');
Page(2, 'notes', 'Notes for authors');
Page(1, 'publishing', 'Publishing');
Page(2, 'builds', 'Builds');
Page(2, 'website', 'The website');
Page(2, 'code', 'The code header');
Page(3, 'help-contexts', 'Help contexts');
Page(2, 'faq', 'Questions and answers');

function Field(const aLine: String; aIndex: Integer): String;
begin
  Result := aLine;
  for var k := 1 to aIndex do Result := Copy(Result, Pos('|', Result) + 1, Length(Result));
  if Pos('|', Result) > 0 then Result := Copy(Result, 1, Pos('|', Result) - 1);
end;

// Topic links are written the way the program writes them in HTML
// ("xqv-topic://" and the topic's id, "#" and an anchor): the editor's HTML
// reader makes them topic hyperlinks, which follow the topic whatever its
// help id becomes. "install#options" links to the anchor "options" of the
// topic "install".
var ids := TStringList.Create;   // help id=topic id

function Link(const aTarget, aText: String): String;
begin
  var helpId := aTarget;
  var anchor := '';
  if Pos('#', aTarget) > 0 then begin
    helpId := Copy(aTarget, 1, Pos('#', aTarget) - 1);
    anchor := Copy(aTarget, Pos('#', aTarget), Length(aTarget));
  end;
  if ids.Values[helpId] = '' then raise Exception.Create('No topic ' + helpId + ' to link to');
  Result := '<a href="xqv-topic://' + ids.Values[helpId] + anchor + '">' + aText + '</a>';
end;

// A topic's content is written into a hidden editor, block after block.
var ed: TObject;
var started: Boolean;   // whether the editor holds a block yet

// Blocks of HTML. The first paragraph of an inserted fragment joins the
// one at the caret: after the first block a line break comes first, so
// that the blocks start a paragraph of their own.
procedure Html(const aHtml: String);
begin
  XqvEditor.MoveCaretToEnd(ed);
  if started then XqvEditor.InsertContentFromHTML(ed, '<br>' + aHtml)
  else XqvEditor.InsertContentFromHTML(ed, aHtml);
  started := True;
end;

// The text a paragraph's HTML shows: tags left out, an entity one
// character, white space runs one space, none at either end.
function ShownText(const aHtml: String): String;
begin
  Result := '';
  var inTag := False;
  var inEntity := False;
  for var k := 1 to Length(aHtml) do begin
    var c := aHtml[k];
    if inTag then begin
      if c = '>' then inTag := False;
    end else if inEntity then begin
      if c = ';' then inEntity := False;
    end else if c = '<' then
      inTag := True
    else if c = '&' then begin
      inEntity := True;
      Result := Result + '?';
    end else if (c = ' ') or (c = #9) or (c = #10) or (c = #13) then begin
      if (Result <> '') and (Copy(Result, Length(Result), 1) <> ' ') then Result := Result + ' ';
    end else
      Result := Result + c;
  end;
  Result := Trim(Result);
end;

// One paragraph in which every "{ProductName}" is the library's variable.
// A text next to an inserted item would lose its spaces, so the paragraph
// goes in whole with a mark at each place; then, from the end, the caret
// goes back to each mark, selects it and the item replaces it (an item
// takes one caret step, as the mark did).
const Mark = '~';
procedure Para(const aHtml: String);
begin
  if Pos(Mark, aHtml) > 0 then raise Exception.Create('A paragraph holds the mark ' + Mark + ': ' + aHtml);
  var marked := StringReplace(aHtml, '{ProductName}', Mark, [rfReplaceAll]);
  Html('<p>' + marked + '</p>');
  var shown := ShownText(marked);
  var variable := XqvLibraryItems.GetItemByCaption('ProductName');
  if variable = '' then raise Exception.Create('No variable ProductName');
  for var k := Length(shown) downto 1 do
    if shown[k] = Mark then begin
      XqvEditor.MoveCaretToEnd(ed);
      for var step := 1 to Length(shown) - k do XqvEditor.MoveCaret(ed, xcmLeft);
      XqvEditor.MoveCaret(ed, xcmLeft, True);
      XqvEditor.InsertLibraryItem(ed, variable);
    end;
end;

// A picture of the library, in a paragraph of its own.
procedure Picture(const aCaption, anAltText: String);
begin
  var item := XqvLibraryItems.GetItemByCaption(aCaption);
  if item = '' then raise Exception.Create('No picture ' + aCaption);
  XqvEditor.MoveCaretToEnd(ed);
  if started then begin
    XqvEditor.InsertContentFromHTML(ed, '<p><br></p><p><br></p>');
    XqvEditor.MoveCaretToEnd(ed);
  end;
  XqvEditor.InsertLibraryItem(ed, item);
  XqvEditor.SetCurrentPictureAltText(ed, anAltText);
  started := True;
end;

// The content of one topic: a few words for every topic, and what the
// sample shows for some of them (the page gives the topic its title).
procedure Fill(const aHelpId, aCaption: String);
begin
  case aHelpId of
    'welcome': begin
      Picture('Logo', 'Logo');
      Para('This is the help of <b>{ProductName}</b>, a small project that shows what a help project holds: '
        + 'topics on three levels, <i>formatted</i> text, lists, tables, pictures, keywords and links.');
      Html('<p>Start with ' + Link('getting-started', 'Getting started') + ' or read ' + Link('about', 'About this sample')
        + '. The program''s home page is <a href="https://www.example.org/">www.example.org</a>.</p>');
    end;
    'about':
      Para('{ProductName} was made by a script through the script API and saved as '
        + '<i>sample.xqv</i>. Every build of it can be generated again from the console.');
    'install':
      Html('<p>Run the installer and follow its steps.</p>'
        + '<h2 id="options">Installation options</h2>'
        + '<ol><li>Choose the folder.</li><li>Choose the components.</li><li>Confirm.</li></ol>'
        + '<p>See ' + Link('requirements', 'System requirements') + ' first.</p>');
    'first-project':
      Html('<p>Create a project, add a few topics and generate the website. If you changed the defaults, check the '
        + Link('install#options', 'installation options') + ' again.</p>');
    'formatting':
      Html('<p>Text can be <b>bold</b>, <i>italic</i> or <b><i>both</i></b>.</p>'
        + '<h2>Headings</h2><p>Headings give a topic its outline.</p>'
        + '<h3>A third-level heading</h3><p>It sits below the second level.</p>');
    'lists':
      Html('<p>A bulleted list with a nested list:</p>'
        + '<ul><li>Topics<ul><li>Normal topics</li><li>File topics</li></ul></li><li>Keywords</li><li>Library items</li></ul>'
        + '<p>A numbered list:</p>'
        + '<ol><li>Write</li><li>Review</li><li>Publish</li></ol>');
    'tables':
      Html('<p>The builds of this project:</p>'
        + '<table border="1"><tr><th>Build</th><th>Kind</th><th>Output</th></tr>'
        + '<tr><td>Web</td><td>html</td><td>Web/index.html</td></tr>'
        + '<tr><td>Code</td><td>code</td><td>Code/sample.h</td></tr>'
        + '<tr><td>Manual</td><td>word</td><td>Manual/sample.docx</td></tr>'
        + '<tr><td>Help</td><td>chm</td><td>Help/sample.chm</td></tr>'
        + '<tr><td>Book</td><td>epub</td><td>Book/sample.epub</td></tr>'
        + '<tr><td>Print</td><td>pdf</td><td>Print/sample.pdf</td></tr>'
        + '<tr><td>Markdown</td><td>markdown</td><td>Markdown/index.md</td></tr></table>'
        + '<p>Cells can also be merged: see ' + Link('merged-cells', 'Merged cells') + '.</p>');
    'merged-cells':
      Html('<table border="1"><tr><th colspan="3">Shortcuts</th></tr>'
        + '<tr><td rowspan="2">Editing</td><td>Ctrl+B</td><td>Bold</td></tr>'
        + '<tr><td>Ctrl+I</td><td>Italic</td></tr>'
        + '<tr><td>Files</td><td colspan="2">Ctrl+S saves the project</td></tr></table>');
    'pictures': begin
      Html('<p>The way of a topic:</p>');
      Picture('Workflow', 'Write, review, publish');
      Html('<p>A picture drawn at build time:</p>');
      Picture('Colour-bands', 'Three colour bands');
    end;
    'contents':
      Html('<p>Topics are arranged in a tree. A topic can stay out of the contents and still be '
        + 'reached by links, like ' + Link('notes', 'the notes for authors') + '.</p>');
    'notes':
      Html('<p>This topic is hidden in the table of contents; links and the keyword index still reach it.</p>');
    'variables':
      Para('The variable <b>ProductName</b> of the library holds the product''s name: {ProductName}.');
    'help-contexts':
      Html('<p>Every topic has a help context; the code build writes them as C constants into '
        + '<i>Code/sample.h</i>, so that a program can open its help on the right topic. See '
        + Link('code', 'The code header') + '.</p>');
  else
    Para(aCaption + ' in {ProductName}. Back to ' + Link('welcome', 'Welcome') + '.');
  end;
end;

procedure Check(aOk: Boolean; const aWhat: String);
begin
  if not aOk then raise Exception.Create('Could not ' + aWhat);
end;

if XqvProjects.NewProject(ProjectFile) = '' then raise Exception.Create('Could not create ' + ProjectFile);
XqvProjects.SetProjectTitle(ProductName);
XqvProjects.SetProjectAuthor('The Scrivane developers');
XqvProjects.SetProjectVersion('1.0');

// Topics: made one below the other, each under the last one of the level
// above it.
var parents := TStringList.Create;
parents.Add(XqvTopics.GetProjectTopic);
for var i := 0 to pages.Count - 1 do begin
  var level := StrToInt(Field(pages[i], 0));
  var helpId := Field(pages[i], 1);
  var caption := Field(pages[i], 2);
  while parents.Count > level do parents.Delete(parents.Count - 1);
  var id := XqvTopics.CreateTopic;
  Check(id <> '', 'create the topic ' + caption);
  XqvTopics.SetTopicCaption(id, caption);
  Check(XqvTopics.MoveTopic(id, parents[level - 1], xtamAddChild), 'place the topic ' + caption);
  parents.Add(id);
  XqvTopics.SetTopicHelpId(id, helpId);
  XqvTopics.SetTopicHelpContext(id, 1000 + 10 * i);
  ids.Add(helpId + '=' + id);
end;
XqvTopics.SetTopicVisibility(ids.Values['notes'], 1);
XqvProjects.SetProjectDefaultTopic(ids.Values['welcome']);

// Keywords on two levels, each associated with topics.
procedure Keyword(const aParent, aCaption, aTopics: String);
begin
  var kw := XqvKeywords.CreateKeyword;
  XqvKeywords.SetKeywordCaption(kw, aCaption);
  if aParent <> '' then
    Check(XqvKeywords.MoveKeyword(kw, XqvKeywords.GetKeywordByCaption(aParent, XqvKeywords.GetProjectKeyword), xkamAddChild), 'nest ' + aCaption);
  var list := TStringList.Create;
  list.CommaText := aTopics;
  for var t := 0 to list.Count - 1 do
    Check(XqvTopicsKeywords.AssociateTopicWithKeyword(ids.Values[list[t]], kw), 'associate ' + aCaption);
  list.Free;
end;
Keyword('', 'Writing', 'writing,formatting');
Keyword('Writing', 'Formatting', 'formatting,lists');
Keyword('Writing', 'Tables', 'tables,merged-cells');
Keyword('', 'Project', 'organizing,first-project');
Keyword('Project', 'Table of contents', 'contents,notes');
Keyword('Project', 'Keywords', 'using-keywords');
Keyword('', 'Library', 'library');
Keyword('Library', 'Pictures', 'pictures,welcome');
Keyword('Library', 'Variables', 'variables');
Keyword('', 'Output', 'publishing,builds');
Keyword('Output', 'Website', 'website');
Keyword('Output', 'Help contexts', 'code,help-contexts');

// The library: the product's name as a variable, the pictures in a folder.
XqvLibraryItemsEx.SetVariableValueByName('ProductName', ProductName);
var folder := XqvLibraryItems.CreateItem;
XqvLibraryItems.SetItemCaption(folder, 'Pictures');
XqvLibraryItems.SetItemKind(folder, 8);
function LibraryPicture(const aCaption, aFile, anExtension: String): String;
begin
  var pic := XqvLibraryItems.CreateItem;
  Result := pic;
  XqvLibraryItems.SetItemCaption(pic, aCaption);
  XqvLibraryItems.SetItemKind(pic, 1);
  XqvLibraryItems.SetItemSource(pic, 1);
  XqvLibraryItems.SetItemExtension(pic, anExtension);
  Check(XqvLibraryItems.SetItemContentFromFile(pic, aFile), 'read ' + aFile);
  Check(XqvLibraryItems.MoveItem(pic, folder, xlamAddChild), 'file ' + aCaption);
end;
LibraryPicture('Logo', 'logo.svg', 'svg');
LibraryPicture('Workflow', 'workflow.svg', 'svg');
var bands := LibraryPicture('Colour-bands', 'band.png', 'png');

// The topics' content, now that every topic and library item it refers to
// exists.
procedure WriteContent(const aPage: String);
begin
  var helpId := Field(aPage, 1);
  ed := XqvEditor.CreateTemporaryEditor;
  started := False;
  Fill(helpId, Field(aPage, 2));
  XqvEditor.SetAsTopicContent(ed, ids.Values[helpId]);
  XqvEditor.DestroyTemporaryEditor(ed);
end;
for var p := 0 to pages.Count - 1 do WriteContent(pages[p]);

// The builds, their outputs relative to the project file.
XqvBuilds.DeleteAllBuilds;
function Build(const aName, aKind, anOutput: String): String;
begin
  var b := XqvBuilds.CreateBuild;
  Result := b;
  XqvBuilds.SetBuildName(b, aName);
  XqvBuilds.SetBuildKind(b, aKind);
  XqvBuilds.SetBuildOutput(b, anOutput);
end;
Build('Web', 'html', 'Web/index.html');
Build('Code', 'code', 'Code/sample.h');
Build('Manual', 'word', 'Manual/sample.docx');
Build('Help', 'chm', 'Help/sample.chm');
var book := Build('Book', 'epub', 'Book/sample.epub');
// The book's own identifier, and the colour bands as its cover.
XqvBuildsMeta.SetItemMetaStringValue(book, 'BookId', 'urn:uuid:5f0c6e0a-8d3b-4c7e-9a51-3c2f6b1d7e42');
XqvBuildsMeta.SetItemMetaStringValue(book, 'CoverPicture', bands);
Build('Print', 'pdf', 'Print/sample.pdf');
Build('Markdown', 'markdown', 'Markdown/index.md');

XqvProjects.SaveProject;
PrintLn('Saved ', XqvProjects.GetProjectName, ': ', XqvTopics.GetTopicCount, ' topics, ',
        Length(XqvKeywords.GetKeywordList), ' keywords, ', Length(XqvBuilds.GetBuildList), ' builds.');
