procedure Inner(a: array of Integer);
begin
  PrintLn('len ', Length(a));
  PrintLn(a[3]);
end;

begin
  PrintLn('start');
  Inner([1, 2]);
  PrintLn('not reached');
end.
