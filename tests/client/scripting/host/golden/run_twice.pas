var n: Integer;
begin
  Inc(n);
  PrintLn('run ' + IntToStr(n));
end.
