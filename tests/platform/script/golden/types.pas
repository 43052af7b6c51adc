{ types: enums, sets, records, arrays, variants, constants }
type
  TColor = (clRed, clGreen, clBlue);
  TColors = set of TColor;
  TPoint = record
    X, Y: Integer;
    Name: String;
  end;
  TGrid = array[1..3] of Integer;
  TPoints = array of TPoint;
const
  Greeting = 'Hello';
  Answer = 6 * 7;
var
  c: TColor;
  cs: TColors;
  p, q: TPoint;
  g, h: TGrid;
  pts: TPoints;
  a: array of Integer;
  v: Variant;
  i: Integer;
  f: Float;
  b: Boolean;
  m: array[0..1, 0..2] of Integer;

procedure Move(var pt: TPoint; dx: Integer);
begin
  pt.X := pt.X + dx;
end;

function Sum(const values: array of Integer): Integer;
var x: Integer;
begin
  Result := 0;
  for x in values do Result := Result + x;
end;

begin
  PrintLn(Greeting, ' ', Answer);
  c := clGreen;
  PrintLn(Ord(c), ' ', Ord(High(TColor)));
  cs := [clRed, clBlue];
  if clBlue in cs then PrintLn('blue in set');
  if not (clGreen in cs) then PrintLn('green not in set');
  Include(cs, clGreen);
  for c in cs do Print(Ord(c), ' ');
  PrintLn;
  p.X := 1; p.Y := 2; p.Name := 'p';
  q := p;          // a copy
  q.X := 100;
  PrintLn(p.X, ' ', q.X);
  Move(p, 5);
  PrintLn('moved ', p.X);
  g[1] := 10; g[2] := 20; g[3] := 30;
  h := g;          // static arrays copy too
  h[1] := 0;
  PrintLn(g[1], ' ', h[1], ' ', Low(g), '..', High(g));
  SetLength(a, 3);
  a[0] := 5; a[1] := 6; a[2] := 7;
  PrintLn('sum ', Sum(a), ' ', Sum([1, 2, 3]), ' len ', Length(a));
  a.Add(8);
  PrintLn('after add ', Length(a), ' ', a[3], ' indexof ', a.IndexOf(6));
  SetLength(pts, 2);
  pts[0].X := 3;
  pts[1] := p;
  PrintLn(pts[0].X, ' ', pts[1].X, ' ', pts[1].Name);
  v := 42;
  v := v + 1;
  PrintLn('variant ', v);
  v := 'text';
  PrintLn('variant ', v + '!');
  i := 7;
  f := i / 2;
  PrintLn(FloatToStr(f), ' ', IntToStr(Round(f)), ' ', Trunc(2.9));
  b := (i > 3) xor False;
  PrintLn(b);
  m[1, 2] := 9;
  PrintLn(m[1][2]);
  for i := 0 to 2 do Print(Chr(65 + i));
  PrintLn;
  if 'b' in ['a', 'b'] then PrintLn('in list');
  if i in [1..5] then PrintLn('in range');
end.
