// class references, method pointers, typed constants, nested records, for-in over strings
type
  TBase = class
    constructor Create; virtual;
    function Name: String; virtual;
  end;
  TDerived = class(TBase)
    constructor Create; override;
    function Name: String; override;
  end;
  TBaseClass = class of TBase;
  TNotify = procedure(const s: String) of object;
  TLogger = class
    Lines: Integer;
    procedure Log(const s: String);
  end;
  TInner = record A, B: Integer; end;
  TOuter = record Inner: TInner; Tag: String; end;
  TDay = (Mon, Tue, Wed);

constructor TBase.Create; begin PrintLn('base create'); end;
function TBase.Name: String; begin Result := 'base'; end;
constructor TDerived.Create; begin inherited Create; PrintLn('derived create'); end;
function TDerived.Name: String; begin Result := 'derived/' + inherited Name; end;
procedure TLogger.Log(const s: String); begin Inc(Lines); PrintLn('log: ', s, ' #', Lines); end;

function Make(c: TBaseClass): TBase;
begin
  Result := c.Create;
end;

procedure Early(n: Integer);
begin
  if n > 1 then begin PrintLn('early exit'); Exit; end;
  PrintLn('no exit');
end;

const Primes: array[0..3] of Integer = [2, 3, 5, 7];
var
  b: TBase;
  logger: TLogger;
  notify: TNotify;
  o, o2: TOuter;
  ch: String;
  d: TDay;
  v1, v2: Variant;
  n: Integer;
begin
  b := Make(TDerived);
  PrintLn(b.Name, ' ', b.ClassName);
  logger := TLogger.Create;
  notify := logger.Log;
  notify('one');
  notify('two');
  o.Inner.A := 1;
  o.Tag := 'x';
  o2 := o;
  o2.Inner.A := 2;
  PrintLn(o.Inner.A, ' ', o2.Inner.A, ' ', o2.Tag);
  for ch in 'abc' do Print('[', ch, ']');
  PrintLn;
  n := 0;
  for n in Primes do Print(n, ' ');
  PrintLn(Length(Primes));
  Early(2);
  Early(1);
  d := Tue;
  case d of
    Mon: PrintLn('monday');
    Tue, Wed: PrintLn('tue or wed');
  end;
  v1 := '10';
  v2 := 10;
  if v1 = v2 then PrintLn('variant equal');
  v1 := Null;
  if VarIsNull(v1) then PrintLn('null');
  PrintLn(Succ(d) = Wed, ' ', Pred(10), ' ', Ord(True));
  PrintLn(Format('%s=%d', ['a', 1]) + Format('', []));
end.
