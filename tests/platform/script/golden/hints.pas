{$HINT 'a hint of the author'}
{$WARNING 'a warning of the author'}
procedure P;
var unused: Integer;
begin
  PrintLn('p');
end;
function NoResult: Integer;
begin
end;
begin
  P;
  PrintLn(NoResult);
end.
