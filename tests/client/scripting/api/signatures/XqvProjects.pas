// Every member of the project classes and their records.
procedure CheckProjects(const o: TXqvProjects);
var b: Boolean; i: Integer; s: String;
begin
  o.LockState;
  o.UnlockState;
  o.CloseProject;
  b := o.CopyProject('n', True);
  b := o.DeleteProject;
  s := o.GetProjectAuthor;
  b := o.GetProjectBusy;
  i := o.GetProjectCharset;
  s := o.GetProjectCharsetAsHtml;
  b := o.GetProjectClosing;
  s := o.GetProjectComment;
  s := o.GetProjectCopyright;
  b := o.GetProjectCreating;
  s := o.GetProjectCssContent;
  s := o.GetProjectDefaultTopic;
  s := o.GetProjectId;
  b := o.GetProjectIsOpen;
  i := o.GetProjectLanguage;
  s := o.GetProjectLanguageCode;
  s := o.GetProjectLanguageCodeAsHtml(True);
  b := o.GetProjectModified;
  s := o.GetProjectName;
  b := o.GetProjectNeverSaved;
  b := o.GetProjectOpenning;
  s := o.GetProjectSummary;
  s := o.GetProjectTitle;
  s := o.GetProjectVersion;
  b := o.MoveProject('n');
  s := o.NewProject('n');
  s := o.OpenProject('n', False);
  o.SaveProject;
  o.SetProjectAuthor(s);
  o.SetProjectCharset(i);
  o.SetProjectComment(s);
  o.SetProjectCopyright(s);
  o.SetProjectDefaultTopic(s);
  o.SetProjectLanguage(i);
  o.SetProjectModified(b);
  o.SetProjectModified;
  o.SetProjectNeverSaved(b);
  o.SetProjectNeverSaved;
  o.SetProjectSummary(s);
  o.SetProjectTitle(s);
  o.SetProjectVersion(s);
  b := o.VacuumProject;
end;

procedure CheckProjectsEx(const o: TXqvProjectsEx);
var r: TXqvProjectSettings;
begin
  o.LockState;
  o.UnlockState;
  r := o.GetProjectSettings;
  r.Title := r.Author + r.DefaultTopic + r.Version + r.Copyright + r.Summary + r.Comment;
  r.Language := r.Language + r.Charset;
  o.SetProjectSettings(r);
end;

procedure CheckProjectsMeta(const o: TXqvProjectsMeta);
var s: String;
begin
  o.LockState;
  o.DeleteAllKeysForItemId('id');
  s := o.GetItemMetaStringValue('id', 'k');
end;

procedure CheckProjectsMetaEx(const o: TXqvProjectsMetaEx);
var f: TXqvProjectDateTimeFormat; s: String;
begin
  CheckProjectsMeta(o);
  f := o.GetProjectDateTimeFormat;
  s := f.CurrentDateTime + f.Date + f.DateLong + f.Day + f.DayLong + f.Month + f.MonthLong + f.Time + f.TimeLong + f.Year + f.YearLong;
  o.SetProjectDateTimeFormat(f);
end;

begin
  CheckProjects(XqvProjects);
  CheckProjectsEx(XqvProjectsEx);
  CheckProjectsMeta(XqvProjectsMeta);
  CheckProjectsMetaEx(XqvProjectsMetaEx);
end.
