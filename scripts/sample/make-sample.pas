// Makes the sample project "sample.xqv" in the current folder through the
// script API, then saves it: run there as
//   xqv10 -silent script -file=make-sample.pas
// beside logo.svg, workflow.svg and band.png (make-picture.py writes it).
// The topics' content is written as HTML files into "content/" and the
// topics read it from there (file topics).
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

function Link(const aHelpId, aText: String): String;
begin
  Result := '<a href="' + aHelpId + '.html">' + aText + '</a>';
end;

// The body of one topic: a few words for every topic, and what the sample
// shows for some of them.
function Body(const aHelpId, aCaption: String): String;
begin
  // The page gives the topic its title heading.
  Result := '';
  case aHelpId of
    'welcome':
      Result := Result
        + '<p><img src="../logo.svg" alt="Logo" width="96" height="96"></p>' + #10
        + '<p>This is the help of <b>' + ProductName + '</b>, a small project that shows what a help project holds: '
        + 'topics on three levels, <i>formatted</i> text, lists, tables, pictures, keywords and links.</p>' + #10
        + '<p>Start with ' + Link('getting-started', 'Getting started') + ' or read ' + Link('about', 'About this sample')
        + '. The program''s home page is <a href="https://www.example.org/">www.example.org</a>.</p>';
    'about':
      Result := Result + '<p>' + ProductName + ' was made by a script through the script API and saved as '
        + '<i>sample.xqv</i>. Every build of it can be generated again from the console.</p>';
    'install':
      Result := Result
        + '<p>Run the installer and follow its steps.</p>' + #10
        + '<h2 id="options">Installation options</h2>' + #10
        + '<ol><li>Choose the folder.</li><li>Choose the components.</li><li>Confirm.</li></ol>' + #10
        + '<p>See ' + Link('requirements', 'System requirements') + ' first.</p>';
    'first-project':
      Result := Result
        + '<p>Create a project, add a few topics and generate the website. If you changed the defaults, check the '
        + '<a href="install.html#options">installation options</a> again.</p>';
    'formatting':
      Result := Result
        + '<p>Text can be <b>bold</b>, <i>italic</i> or <b><i>both</i></b>.</p>' + #10
        + '<h2>Headings</h2>' + #10 + '<p>Headings give a topic its outline.</p>' + #10
        + '<h3>A third-level heading</h3>' + #10 + '<p>It sits below the second level.</p>';
    'lists':
      Result := Result
        + '<p>A bulleted list with a nested list:</p>' + #10
        + '<ul><li>Topics<ul><li>Normal topics</li><li>File topics</li></ul></li><li>Keywords</li><li>Library items</li></ul>' + #10
        + '<p>A numbered list:</p>' + #10
        + '<ol><li>Write</li><li>Review</li><li>Publish</li></ol>';
    'tables':
      Result := Result
        + '<p>The builds of this project:</p>' + #10
        + '<table border="1"><tr><th>Build</th><th>Kind</th><th>Output</th></tr>'
        + '<tr><td>Web</td><td>html</td><td>Web/index.html</td></tr>'
        + '<tr><td>Code</td><td>code</td><td>Code/sample.h</td></tr>'
        + '<tr><td>Print</td><td>pdf</td><td>Print/sample.pdf</td></tr></table>' + #10
        + '<p>Cells can also be merged: see ' + Link('merged-cells', 'Merged cells') + '.</p>';
    'merged-cells':
      Result := Result
        + '<table border="1"><tr><th colspan="3">Shortcuts</th></tr>'
        + '<tr><td rowspan="2">Editing</td><td>Ctrl+B</td><td>Bold</td></tr>'
        + '<tr><td>Ctrl+I</td><td>Italic</td></tr>'
        + '<tr><td>Files</td><td colspan="2">Ctrl+S saves the project</td></tr></table>';
    'pictures':
      Result := Result
        + '<p>The way of a topic:</p>' + #10
        + '<p><img src="../workflow.svg" alt="Write, review, publish" width="320" height="80"></p>' + #10
        + '<p>A picture drawn at build time:</p>' + #10
        + '<p><img src="../band.png" alt="Three colour bands" width="120" height="60"></p>';
    'contents':
      Result := Result + '<p>Topics are arranged in a tree. A topic can stay out of the contents and still be '
        + 'reached by links, like ' + Link('notes', 'the notes for authors') + '.</p>';
    'notes':
      Result := Result + '<p>This topic is hidden in the table of contents; links and the keyword index still reach it.</p>';
    'variables':
      Result := Result + '<p>The variable <b>ProductName</b> of the library holds the product''s name: '
        + ProductName + '.</p>';
    'help-contexts':
      Result := Result + '<p>Every topic has a help context; the code build writes them as C constants into '
        + '<i>Code/sample.h</i>, so that a program can open its help on the right topic. See '
        + Link('code', 'The code header') + '.</p>';
  else
    Result := Result + '<p>' + aCaption + ' in ' + ProductName + '. Back to ' + Link('welcome', 'Welcome') + '.</p>';
  end;
  Result := Result + #10;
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
var ids := TStringList.Create;   // help id=topic id
var content := TStringList.Create;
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
  content.Text := Body(helpId, caption);
  content.SaveToFile('content/' + helpId + '.html');
  XqvTopics.SetTopicKind(id, 3);
  XqvTopics.SetTopicUrlFile(id, 'content/' + helpId + '.html');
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
procedure Picture(const aCaption, aFile, anExtension: String);
begin
  var pic := XqvLibraryItems.CreateItem;
  XqvLibraryItems.SetItemCaption(pic, aCaption);
  XqvLibraryItems.SetItemKind(pic, 1);
  XqvLibraryItems.SetItemSource(pic, 1);
  XqvLibraryItems.SetItemExtension(pic, anExtension);
  Check(XqvLibraryItems.SetItemContentFromFile(pic, aFile), 'read ' + aFile);
  Check(XqvLibraryItems.MoveItem(pic, folder, xlamAddChild), 'file ' + aCaption);
end;
Picture('Sample logo', 'logo.svg', 'svg');
Picture('Sample workflow', 'workflow.svg', 'svg');
Picture('Sample colour bands', 'band.png', 'png');

// The builds, their outputs relative to the project file.
XqvBuilds.DeleteAllBuilds;
procedure Build(const aName, aKind, anOutput: String);
begin
  var b := XqvBuilds.CreateBuild;
  XqvBuilds.SetBuildName(b, aName);
  XqvBuilds.SetBuildKind(b, aKind);
  XqvBuilds.SetBuildOutput(b, anOutput);
end;
Build('Web', 'html', 'Web/index.html');
Build('Code', 'code', 'Code/sample.h');
Build('Print', 'pdf', 'Print/sample.pdf');

XqvProjects.SaveProject;
PrintLn('Saved ', XqvProjects.GetProjectName, ': ', XqvTopics.GetTopicCount, ' topics, ',
        Length(XqvKeywords.GetKeywordList), ' keywords, ', Length(XqvBuilds.GetBuildList), ' builds.');
