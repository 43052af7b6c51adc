// Makes the program's own help project "manual.xqv" in the current folder
// through the script API, then saves it: run there as
//   xqv10 -silent script -file=make-manual.pas
// beside the folder "topics", which holds one HTML fragment per topic,
// named after the topic's help id. A link to another topic is written
// href="@help-id" (or href="@help-id#anchor"); the script turns it into a
// topic link, and stops on a help id that no topic has.
//
// The outline below is the one list of the manual's help contexts: the
// program opens its help on a context, and the build writes a page
// "<context>.html" for every topic that has one.
const ProjectFile = 'manual.xqv';

var pages := TStringList.Create;   // "level|help id|help context|caption|keywords", in contents order

procedure Page(aLevel: Integer; const aHelpId: String; aContext: Integer; const aCaption, aKeywords: String);
begin
  pages.Add(IntToStr(aLevel) + '|' + aHelpId + '|' + IntToStr(aContext) + '|' + aCaption + '|' + aKeywords);
end;

// The contexts the program opens its help with: 0 (the contents page),
// 1 (getting started, from the backstage's help page), 38 (the hyperlink
// dialog's file links), 61 (the find and replace window), 97 (the date and
// time formats), 99 (the script editor), 158 (a project open elsewhere),
// 159 (a project of an old version).
Page(1, 'welcome', 0, 'Welcome to Scrivane', 'Scrivane,help');
Page(1, 'getting-started', 1, 'Getting started', 'getting started,project');
Page(2, 'create-project', 0, 'Creating a project', 'project,new project,starter kit');
Page(2, 'open-save', 0, 'Opening and saving projects', 'project,saving,backup');
Page(2, 'main-window', 0, 'The main window', 'main window,ribbon,panels,keyboard shortcuts');
Page(2, 'locked-projects', 158, 'A project that is already open', 'locked project,project,error messages');
Page(2, 'old-projects', 159, 'Projects made with older versions', 'migration,project,error messages');
Page(1, 'writing', 0, 'Writing topics', 'topics,editor');
Page(2, 'topic-editor', 0, 'The topic editor', 'editor,topics,spelling');
Page(3, 'find-replace', 61, 'Finding and replacing', 'find,replace,search,regular expressions');
Page(2, 'formatting', 0, 'Formatting text and paragraphs', 'formatting,editor');
Page(2, 'styles', 0, 'Styles', 'styles,formatting');
Page(2, 'pictures-tables', 0, 'Pictures and tables', 'pictures,tables');
Page(2, 'links', 0, 'Links and anchors', 'links,anchors');
Page(3, 'file-links', 38, 'Links to files', 'links,files');
Page(2, 'conditions', 0, 'Conditional content', 'conditions,build tags');
Page(2, 'topic-properties', 0, 'Topic properties', 'topics,help context,help id,status');
Page(1, 'organizing', 0, 'Organizing a project', 'project');
Page(2, 'table-of-contents', 0, 'The table of contents', 'table of contents,topics');
Page(2, 'index-keywords', 0, 'Keywords', 'keywords,index');
Page(2, 'library', 0, 'The library', 'library');
Page(3, 'library-items', 0, 'Kinds of library items', 'library,pictures,snippets,variables');
Page(3, 'date-time-formats', 97, 'Date and time formats', 'date and time,variables');
Page(1, 'publishing', 0, 'Publishing', 'builds,output');
Page(2, 'builds', 0, 'Builds and output formats', 'builds,output');
Page(2, 'templates', 0, 'Templates', 'templates,builds');
Page(2, 'build-actions', 0, 'Build actions', 'builds,build actions,upload');
Page(2, 'protecting', 0, 'Encrypting and signing documents', 'encryption,signing,PDF,Word');
Page(1, 'importing', 0, 'Importing content', 'import');
Page(1, 'tools', 0, 'Tools', 'tools');
Page(2, 'starter-kits', 0, 'Starter kits', 'starter kit,project');
Page(2, 'analyzer', 0, 'The project analyzer', 'analyzer,spelling,reports');
Page(2, 'ai-assistant', 0, 'The AI assistant', 'AI assistant');
Page(2, 'translation', 0, 'The translation editor', 'translation');
Page(2, 'web-server', 0, 'The built-in web server', 'web server,preview');
Page(2, 'options', 0, 'Program options', 'options,settings');
Page(1, 'automation', 0, 'Automation', 'automation');
Page(2, 'command-line', 0, 'The command line', 'command line,console,builds');
Page(2, 'scripting', 99, 'The script editor and the script language', 'scripts,script editor');
Page(2, 'server-mode', 0, 'Working with a project server', 'server,network');
Page(1, 'limits', 0, 'What Scrivane does not do', 'limits');

function Field(const aLine: String; aIndex: Integer): String;
begin
  Result := aLine;
  for var k := 1 to aIndex do Result := Copy(Result, Pos('|', Result) + 1, Length(Result));
  if Pos('|', Result) > 0 then Result := Copy(Result, 1, Pos('|', Result) - 1);
end;

procedure Check(aOk: Boolean; const aWhat: String);
begin
  if not aOk then raise Exception.Create('Could not ' + aWhat);
end;

var ids := TStringList.Create;   // help id=topic id

// The topic links of a fragment: every href="@help-id" (with or without an
// anchor) becomes the program's own topic link "xqv-topic://<topic id>",
// which the editor's HTML reader makes a topic hyperlink.
function ResolveLinks(const aHtml, aHelpId: String): String;
begin
  Result := '';
  var rest := aHtml;
  var at := Pos('href="@', rest);
  while at > 0 do begin
    Result := Result + Copy(rest, 1, at + 5);
    rest := Copy(rest, at + 7, Length(rest));
    var target := Copy(rest, 1, Pos('"', rest) - 1);
    rest := Copy(rest, Length(target) + 1, Length(rest));
    var helpId := target;
    var anchor := '';
    if Pos('#', target) > 0 then begin
      helpId := Copy(target, 1, Pos('#', target) - 1);
      anchor := Copy(target, Pos('#', target), Length(target));
    end;
    if ids.Values[helpId] = '' then
      raise Exception.Create('The topic ' + aHelpId + ' links to ' + target + ', which is no topic');
    Result := Result + 'xqv-topic://' + ids.Values[helpId] + anchor;
    at := Pos('href="@', rest);
  end;
  Result := Result + rest;
end;

function TopicSource(const aHelpId: String): String;
begin
  var fileName := 'topics/' + aHelpId + '.html';
  var lines := TStringList.Create;
  lines.LoadFromFile(fileName);
  Result := Trim(lines.Text);
  lines.Free;
  if Result = '' then raise Exception.Create('No source ' + fileName);
end;

if XqvProjects.NewProject(ProjectFile) = '' then raise Exception.Create('Could not create ' + ProjectFile);
XqvProjects.SetProjectTitle('Scrivane Help');
XqvProjects.SetProjectAuthor('The Scrivane developers');
XqvProjects.SetProjectVersion('10');

// Topics: made one below the other, each under the last one of the level
// above it.
var parents := TStringList.Create;
parents.Add(XqvTopics.GetProjectTopic);
for var i := 0 to pages.Count - 1 do begin
  var level := StrToInt(Field(pages[i], 0));
  var helpId := Field(pages[i], 1);
  var caption := Field(pages[i], 3);
  Check(ids.Values[helpId] = '', 'use the help id ' + helpId + ' twice');
  // The website's own pages have these names.
  Check((helpId <> 'index') and (helpId <> 'keywords') and (helpId <> 'search'), 'name a topic ' + helpId);
  while parents.Count > level do parents.Delete(parents.Count - 1);
  Check(parents.Count = level, 'place ' + caption + ' at level ' + IntToStr(level));
  var id := XqvTopics.CreateTopic;
  Check(id <> '', 'create the topic ' + caption);
  XqvTopics.SetTopicCaption(id, caption);
  Check(XqvTopics.MoveTopic(id, parents[level - 1], xtamAddChild), 'place the topic ' + caption);
  parents.Add(id);
  XqvTopics.SetTopicHelpId(id, helpId);
  // Out of the way of the contexts the program opens, which come next
  // (the script API answers with the context it set, as text).
  Check(XqvTopics.SetTopicHelpContext(id, 1000 + 10 * i) = IntToStr(1000 + 10 * i), 'number the topic ' + caption);
  ids.Add(helpId + '=' + id);
end;
for var i := 0 to pages.Count - 1 do begin
  var context := StrToInt(Field(pages[i], 2));
  if context > 0 then
    Check(XqvTopics.SetTopicHelpContext(ids.Values[Field(pages[i], 1)], context) = IntToStr(context),
          'give ' + Field(pages[i], 3) + ' the help context ' + IntToStr(context));
end;
XqvProjects.SetProjectDefaultTopic(ids.Values['welcome']);

// Keywords: one level, each associated with the topics that name it.
var keywords := TStringList.Create;   // caption=keyword id
for var p := 0 to pages.Count - 1 do begin
  var list := TStringList.Create;
  list.CommaText := StringReplace(Field(pages[p], 4), ' ', '_', [rfReplaceAll]);
  for var k := 0 to list.Count - 1 do begin
    var caption := StringReplace(list[k], '_', ' ', [rfReplaceAll]);
    if keywords.Values[caption] = '' then begin
      var kw := XqvKeywords.CreateKeyword;
      XqvKeywords.SetKeywordCaption(kw, caption);
      keywords.Add(caption + '=' + kw);
    end;
    Check(XqvTopicsKeywords.AssociateTopicWithKeyword(ids.Values[Field(pages[p], 1)], keywords.Values[caption]),
          'associate ' + caption);
  end;
  list.Free;
end;

// The topics' content, now that every topic a link refers to exists.
for var p := 0 to pages.Count - 1 do begin
  var helpId := Field(pages[p], 1);
  var ed := XqvEditor.CreateTemporaryEditor;
  XqvEditor.InsertContentFromHTML(ed, ResolveLinks(TopicSource(helpId), helpId));
  XqvEditor.SetAsTopicContent(ed, ids.Values[helpId]);
  XqvEditor.DestroyTemporaryEditor(ed);
end;

// One website build; the program's build writes it into its Help folder
// with the manual's own template (the default website and the context
// pages).
XqvBuilds.DeleteAllBuilds;
var build := XqvBuilds.CreateBuild;
XqvBuilds.SetBuildName(build, 'Manual');
XqvBuilds.SetBuildKind(build, 'html');
XqvBuilds.SetBuildOutput(build, 'Help/index.html');
XqvBuilds.SetBuildTemplate(build, 'Scrivane manual');

XqvProjects.SaveProject;
PrintLn('Saved ', XqvProjects.GetProjectName, ': ', XqvTopics.GetTopicCount, ' topics, ',
        Length(XqvKeywords.GetKeywordList), ' keywords.');
