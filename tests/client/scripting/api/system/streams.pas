begin
var a := TMemoryStream.Create;
var b := TMemoryStream.Create;
a.Size := 10;
a.Position := a.Size;
PrintLn(b.CopyFrom(a, 0), ' ', b.Size, ' ', b.Position);
a.Position := 2;
PrintLn(b.CopyFrom(a, 3), ' ', b.Size);
try
  b.CopyFrom(a, 100);
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
a.SaveToFile('%TMP%/bytes.bin');
b.LoadFromFile('%TMP%/bytes.bin');
PrintLn(b.Size, ' ', b.Position);
b.Clear;
PrintLn(b.Size, ' ', b.Position);
a.SaveToStream(b);
b.SaveToStream(b);
PrintLn(b.Size);
var c := TMemoryStream.Create;
c.LoadFromStream(b);
PrintLn(c.Size);
c.Size := 4;
PrintLn(c.Size, ' ', c.Position);
var l := TList.Create;
try
  c.LoadFromStream(WrongKind);
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
try
  c.LoadFromFile('%TMP%/none.bin');
except
  on E: Exception do PrintLn(E.ClassName);
end;
var plain := TStream.Create;
try
  plain.CopyFrom(c, 0);
except
  on E: Exception do PrintLn(E.ClassName, ': ', E.Message);
end;
a.Free; b.Free; c.Free; l.Free; plain.Free;
end.
