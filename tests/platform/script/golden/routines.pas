// routines: var/const/out/default parameters, overloads, nested, procedural types, forward
type
  TIntFunc = function(x: Integer): Integer;

function Twice(x: Integer): Integer;
begin
  Result := x * 2;
end;

function Describe(i: Integer): String; overload;
begin
  Result := 'int ' + IntToStr(i);
end;

function Describe(s: String): String; overload;
begin
  Result := 'string ' + s;
end;

function Describe(f: Float): String; overload;
begin
  Result := 'float ' + FloatToStr(f);
end;

procedure Greet(const name: String; const greeting: String = 'Hello');
begin
  PrintLn(greeting, ', ', name);
end;

procedure Split(full: String; out first, rest: String);
var p: Integer;
begin
  p := Pos(' ', full);
  first := Copy(full, 1, p - 1);
  rest := Copy(full, p + 1);
end;

function Apply(f: TIntFunc; v: Integer): Integer;
begin
  Result := f(v);
end;

function Outer(n: Integer): Integer;
var acc: Integer;
  procedure AddIt(k: Integer);
  begin
    acc := acc + k * n;
  end;
begin
  acc := 0;
  AddIt(1);
  AddIt(2);
  Result := acc;
end;

procedure Later; forward;

procedure Early;
begin
  Later;
end;

procedure Later;
begin
  PrintLn('later called');
end;

function Fact(n: Integer): Integer;
begin
  if n <= 1 then Exit(1);
  Result := n * Fact(n - 1);
end;

var a, b: String;
var fn: TIntFunc;
begin
  PrintLn(Twice(21));
  PrintLn(Describe(1), '; ', Describe('x'), '; ', Describe(1.5));
  Greet('World');
  Greet('Bob', 'Hi');
  Split('John Smith', a, b);
  PrintLn(a, '|', b);
  fn := Twice;
  PrintLn(Apply(fn, 5), ' ', Apply(@Twice, 6));
  PrintLn(Outer(10));
  Early;
  PrintLn(Fact(10));
  PrintLn(Format('%d items, %s, %5.2f|%-4d|%x', [3, 'ok', 3.14159, 7, 255]));
end.
