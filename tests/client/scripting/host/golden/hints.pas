function Half(x: Integer): Integer;
var unused: Integer;
begin
end;

begin
  PrintLn(Half(4));
end.
