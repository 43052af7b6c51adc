function Down(n: Integer): Integer;
begin
  Result := Down(n + 1);
end;

begin
  PrintLn('going down');
  Down(0);
end.
