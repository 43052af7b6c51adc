var calls: Integer;

function Add(a, b: Integer): Integer;
begin
  Inc(calls);
  Result := a + b + (calls - 1) * 100;
end;

function Boom: Integer;
begin
  raise Exception.Create('boom');
end;

begin
  PrintLn('main never runs here');
end.
