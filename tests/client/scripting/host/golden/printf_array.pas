var a: array of Variant;
begin
  SetLength(a, 1);
  a[0] := 5;
  Printf('%d|', [1]);
  Printf('%d', a);
  PrintLn('never');
end.
