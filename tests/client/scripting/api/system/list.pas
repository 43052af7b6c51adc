begin
var l := TList.Create;
var a := TObject.Create;
var b := TObject.Create;
PrintLn(l.Add(a), l.Add(b), l.Add(a), l.Add(nil));
PrintLn(l.Count, ' ', l.IndexOf(a), ' ', l.IndexOf(nil));
PrintLn(l.Remove(a), ' ', l.Count, ' ', l.IndexOf(a));
l -= a;
PrintLn(l.Count, ' ', a in l, ' ', b in l);
l += a;
l.Insert(0, a);
PrintLn(l.Count, ' ', l[0] = a, ' ', l.Items[1] = b);
l[1] := a;
PrintLn(l.IndexOf(b));
l.Delete(0);
PrintLn(l.Count);
try
  l.Delete(99);
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
l.Clear;
PrintLn(l.Count, ' ', l.Contains(a));
l.Free;
end.
