<%
// A C header of the project's help contexts: one #define per generated topic
// with a help context other than 0, named "HELP_" and the topic's help id
// (upper-cased; "-" and every character that a C name cannot hold become
// "_"), with "_2", "_3" ... added when two help ids give one name.

// The file part of a path.
function FileNameOf(const aPath: String): String;
var i: Integer;
begin
  Result := aPath;
  for i := Length(aPath) downto 1 do
    if (aPath[i] = '/') or (aPath[i] = '\') then begin
      Result := Copy(aPath, i + 1, MaxInt);
      Exit;
    end;
end;

// aText upper-cased, with "_" for every character other than A-Z, 0-9 and "_".
function CName(const aText: String): String;
var i, o: Integer; c: String;
begin
  Result := '';
  for i := 1 to Length(aText) do begin
    c := UpperCase(aText[i]);
    o := Ord(c[1]);
    if ((o >= 65) and (o <= 90)) or ((o >= 48) and (o <= 57)) or (o = 95) then
      Result := Result + c
    else
      Result := Result + '_';
  end;
end;

// Text that can stand inside a /* */ comment on one line.
function CommentText(const aText: String): String;
begin
  Result := StringReplace(aText, #13#10, ' ', [rfReplaceAll]);
  Result := StringReplace(Result, #13, ' ', [rfReplaceAll]);
  Result := StringReplace(Result, #10, ' ', [rfReplaceAll]);
  Result := StringReplace(Result, '*/', '* /', [rfReplaceAll]);
  Result := StringReplace(Result, '/*', '/ *', [rfReplaceAll]);
  // A trailing backslash would join the next line.
  while StrEndsWith(Result, '\') do
    Result := Copy(Result, 1, Length(Result) - 1);
end;

// One line of the header, ended as C files on this system are.
procedure Line(const aText: String);
begin
  Print(aText + #10);
end;

var taken: TStringList := TStringList.Create;

// aName, or aName with the first free suffix "_2", "_3" ...; taken from now on.
function UniqueName(const aName: String): String;
var n: Integer;
begin
  Result := aName;
  n := 1;
  while taken.IndexOf(Result) >= 0 do begin
    Inc(n);
    Result := aName + '_' + IntToStr(n);
  end;
  taken.Add(Result);
end;

var fileName := FileNameOf(XqvGeneratorInfo.OutputFile);
XqvGeneratorInfo.CurrentFile := fileName;

var guard := CName(fileName);
if (guard = '') or ((Ord(guard[1]) >= 48) and (Ord(guard[1]) <= 57)) then
  guard := 'H_' + guard;
guard := UniqueName(guard + '_INCLUDED');

Line('/* ' + CommentText(fileName) + ': help contexts of the project "' +
        CommentText(XqvProjects.GetProjectTitle) + '"');
Line(' * generated on ' + FormatDateTime('yyyy-mm-dd hh:nn:ss', Now) + ' */');
Line('#ifndef ' + guard);
Line('#define ' + guard);
Line('');

var topics := XqvTopicsEx.GetTopicListGenerated(False, False);
var i: Integer;
for i := 0 to High(topics) do begin
  if topics[i].HelpContext = 0 then
    continue;
  var value := IntToStr(topics[i].HelpContext);
  if topics[i].HelpContext < 0 then
    value := '(' + value + ')';
  Line('#define ' + UniqueName('HELP_' + CName(topics[i].HelpId)) + ' ' + value);
end;

Line('');
Line('#endif');
taken.Free;
%>