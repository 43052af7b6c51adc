// classes: fields, methods, constructors, destructors, virtual/override/abstract,
// inherited, properties (indexed, default), class methods, is/as, nil
type
  TShape = class
  private
    FName: String;
  public
    constructor Create(const aName: String); virtual;
    destructor Destroy; override;
    function Area: Float; virtual; abstract;
    function Describe: String; virtual;
    class function Kind: String;
    property Name: String read FName write FName;
  end;

  TRect = class(TShape)
  private
    FW, FH: Float;
  public
    constructor Create(const aName: String); override;
    procedure SetSize(w, h: Float);
    function Area: Float; override;
    function Describe: String; override;
  end;

  TCircle = class(TShape)
    R: Float;
    function Area: Float; override;
  end;

  TBag = class
  private
    FItems: array of String;
    function GetItem(i: Integer): String;
    procedure SetItem(i: Integer; const v: String);
    function GetCount: Integer;
  public
    procedure Add(const s: String);
    property Items[i: Integer]: String read GetItem write SetItem; default;
    property Count: Integer read GetCount;
  end;

constructor TShape.Create(const aName: String);
begin
  FName := aName;
end;

destructor TShape.Destroy;
begin
  PrintLn('destroying ', FName);
  inherited;
end;

function TShape.Describe: String;
begin
  Result := ClassName + ' ' + FName + ' area ' + FloatToStr(Area);
end;

class function TShape.Kind: String;
begin
  Result := 'shape';
end;

constructor TRect.Create(const aName: String);
begin
  inherited Create(aName);
  FW := 1;
  FH := 1;
end;

procedure TRect.SetSize(w, h: Float);
begin
  FW := w;
  FH := h;
end;

function TRect.Area: Float;
begin
  Result := FW * FH;
end;

function TRect.Describe: String;
begin
  Result := '[' + inherited Describe + ']';
end;

function TCircle.Area: Float;
begin
  Result := 3 * R * R;
end;

function TBag.GetItem(i: Integer): String;
begin
  Result := FItems[i];
end;

procedure TBag.SetItem(i: Integer; const v: String);
begin
  FItems[i] := v;
end;

function TBag.GetCount: Integer;
begin
  Result := Length(FItems);
end;

procedure TBag.Add(const s: String);
begin
  FItems.Add(s);
end;

// a constructor without arguments passed on as an argument
function CountOf(const aBag: TBag): Integer;
begin
  Result := aBag.Count;
end;

var
  shapes: array of TShape;
  s: TShape;
  r: TRect;
  bag: TBag;
  i: Integer;
begin
  r := TRect.Create('r1');
  r.SetSize(2, 3);
  shapes.Add(r);
  s := TCircle.Create('c1');
  TCircle(s).R := 2;
  shapes.Add(s);
  for s in shapes do PrintLn(s.Describe);
  PrintLn(TShape.Kind, ' ', r.Kind, ' ', r.ClassName);
  if shapes[1] is TCircle then PrintLn('is circle');
  if not (shapes[0] is TCircle) then PrintLn('rect is no circle');
  PrintLn((shapes[1] as TCircle).R);
  r.Name := 'renamed';
  PrintLn(r.Name);
  bag := TBag.Create;
  bag.Add('a');
  bag.Add('b');
  bag[1] := 'B';
  for i := 0 to bag.Count - 1 do Print(bag[i], bag.Items[i], ' ');
  PrintLn;
  s := nil;
  if not Assigned(s) then PrintLn('nil');
  r.Free;
  try
    PrintLn(r.Name);
  except
    on E: Exception do PrintLn('after free: ', E.Message);
  end;
  try
    (shapes[0] as TCircle).R := 1;
  except
    on E: EInvalidCast do PrintLn(E.ClassName, ': ', E.Message);
  end;
  PrintLn('new bag: ', CountOf(TBag.Create));
end.
