begin
var g := MakePicture(3, 2);
PrintLn(g.Width, 'x', g.Height, ' ', g.Empty);
g.SetSize(5, 4);
g.Width := 6;
PrintLn(g.Width, 'x', g.Height);
g.SaveToFile('%TMP%/p.png');
var m := TMemoryStream.Create;
g.SaveToStream(m);
var h := MakePicture(1, 1);
m.Position := 0;
h.LoadFromStream(m);
PrintLn(h.Width, 'x', h.Height, ' ', m.Size > 0);
h.LoadFromFile('%TMP%/p.png');
PrintLn(h.Width);
try
  h.LoadFromFile('%TMP%/not_a_picture.txt');
except
  on E: Exception do PrintLn(E.ClassName);
end;
g.Free; h.Free; m.Free;
// a picture of the base kind has no format: its picture operations fail
var base := TGraphic.Create;
try
  PrintLn(base.Width);
except
  on E: Exception do PrintLn(E.Message);
end;
base.Free;
end.
