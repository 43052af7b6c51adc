begin
var s := TStringList.Create;
s.Add('name=value');
s.Add('plain');
s.Add('a=1=2');
PrintLn(s.Names[0], '|', s.Values['name'], '|', s.Names[1], '|', s.Values['missing'], '|', s.Values['A']);
s.SetValues('a', '');
PrintLn(s.Count, ' ', s.IndexOfName('a'));
s.SetValues('new', 'x');
PrintLn(s.CommaText);
PrintLn(s.Objects[0] = nil);
var other: TStringList;
s.AddStrings(other);
PrintLn(s.Count);
s.CommaText := 'one "two three",four,"say ""hi"""';
PrintLn(s.Count, ' [', s[1], '] [', s[3], ']');
PrintLn(s.CommaText);
s.Text := 'l1'#13#10'l2'#10'l3'#13'l4'#13#10;
PrintLn(s.Count, ' ', s.Text = 'l1'#13#10'l2'#13#10'l3'#13#10'l4'#13#10);
s += 'added';
s -= 'l1';
PrintLn('added' in s, ' ', 'l1' in s, ' ', s.IndexOf('L2'));
s.Exchange(0, 1);
s.Move(0, 3);
PrintLn(s.CommaText);
// objects attached to lines come back as script objects of their class
var m := TMemoryStream.Create;
m.Size := 7;
s.AddObject('stream', m);
var back := s.Objects[s.IndexOf('stream')];
PrintLn(back.ClassName, ' ', (back as TMemoryStream).Size, ' ', s.IndexOfObject(m));
try
  PrintLn(s[99]);
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
s.Free;
m.Free;
// sorted lists
var t := TStringList.Create;
PrintLn(t.Duplicates = dupIgnore, ' ', t.WriteBOM, ' ', t.OwnsObjects, ' ', t.CaseSensitive);
t.Sorted := True;
t.Add('pear');
t.Add('Apple');
t.Add('fig');
PrintLn(t.Add('fig'), ' ', t.Count, ' ', t.CommaText);
var at: Integer;
PrintLn(t.Find('banana', at), ' ', at, ' ', t.Find('FIG', at), ' ', at);
t.Duplicates := dupAccept;
t.Add('fig');
PrintLn(t.Count);
t.Duplicates := dupError;
try
  t.Add('pear');
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
try
  t.Insert(0, 'zz');
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
// a file without a byte-order mark reads back
t.Clear;
t.Sorted := False;
t.Add('Grüße');
t.Add('naïve');
t.WriteBOM := False;
t.SaveToFile('%TMP%/nobom.txt');
var u := TStringList.Create;
u.LoadFromFile('%TMP%/nobom.txt');
PrintLn(u.Count, ' ', u[0], ' ', u[1]);
try
  u.LoadFromFile('%TMP%/missing.txt');
except
  on E: Exception do PrintLn(E.ClassName);
end;
t.Free;
u.Free;
end.
