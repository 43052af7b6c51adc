// Calls and statements that take the engine's shortest paths: each result
// is the one the general path gives.
type
  TBase = class
    FTotal: Integer;
    procedure Add(v: Integer); virtual;
  end;
  TDouble = class(TBase)
    procedure Add(v: Integer); override;
  end;
  TItem = record Key: Integer; Name: String; end;

procedure TBase.Add(v: Integer); begin FTotal := FTotal + v; end;
procedure TDouble.Add(v: Integer); begin FTotal := FTotal + 2 * v; end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Diff(n: Integer): Integer;
begin
  if n <= 0 then Result := 0 else Result := Diff(n - 1) - Diff(n - 2) + n;
end;

function Twice(n: Integer): Integer;
begin
  n := n * 2;  // the caller's variable keeps its value
  Result := n;
end;

function Unset(n: Integer): Integer;
begin
  if n = 1 then Result := 5;
end;

function Deep(n: Integer): Integer;
begin
  if n = 0 then raise Exception.Create('bottom');
  Result := Deep(n - 1) + 1;
end;

function Compare(n: Integer): String;
begin
  Result := '';
  if n = 3 then Result := Result + '=';
  if n <> 3 then Result := Result + '#';
  if n < 3 then Result := Result + '<';
  if n > 3 then Result := Result + '>';
  if n <= 3 then Result := Result + 'l';
  if n >= 3 then Result := Result + 'g';
  if n > -2 then else Result := Result + 'n';
end;

var calls: Integer;
function NextIndex: Integer;
begin
  Inc(calls);
  Result := 1;
end;

procedure Bump(var x: Integer);
begin
  Inc(x);
end;

var i, k, caught: Integer;
  a: array of Integer;
  items: array of TItem;
  t: TItem;
  b: TBase;
  s: String;
begin
  PrintLn(Fib(20));
  PrintLn(Diff(12));
  k := 21;
  PrintLn(IntToStr(Twice(k)) + ' ' + IntToStr(k));
  PrintLn(IntToStr(Unset(1)) + ' ' + IntToStr(Unset(2)));
  s := '';
  for i := -3 to 5 do s := s + IntToStr(i) + Compare(i) + ' ';
  PrintLn(s);
  // every frame of an interrupted call chain is given back
  caught := 0;
  for i := 1 to 1000 do
    try
      Deep(20);
    except
      on E: Exception do Inc(caught);
    end;
  PrintLn(caught);
  PrintLn(Fib(15));
  // a var argument's index is found once
  SetLength(a, 3);
  calls := 0;
  Bump(a[NextIndex]);
  PrintLn(IntToStr(calls) + ' ' + IntToStr(a[1]));
  // the last values of Integer end the loop
  k := 0;
  for i := MaxInt - 2 to MaxInt do Inc(k);
  PrintLn(k);
  k := 0;
  for i := -MaxInt + 1 downto -MaxInt - 1 do Inc(k);
  PrintLn(k);
  // a record copied from an element is its own
  SetLength(items, 2);
  items[0].Key := 1; items[0].Name := 'one';
  items[1].Key := 2; items[1].Name := 'two';
  t := items[0];
  items[0] := items[1];
  items[1] := t;
  t.Name := 'changed';
  PrintLn(items[0].Name + ' ' + items[1].Name + ' ' + t.Name);
  // methods on a variable's object, overridden or not
  b := TBase.Create;
  for i := 1 to 4 do b.Add(i);
  PrintLn(b.FTotal);
  b := TDouble.Create;
  for i := 1 to 4 do b.Add(i);
  PrintLn(b.FTotal);
  b := nil;
  b.Add(1);
end.
