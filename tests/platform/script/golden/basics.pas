// statements, operators, strings
var i, total: Integer;
var s: String;
begin
  total := 0;
  for i := 1 to 10 do
    total += i;
  PrintLn('sum ', total);
  s := 'abc';
  s += 'def';
  PrintLn(s, ' ', Length(s), ' ', UpperCase(s), ' ', s[2]);
  PrintLn(17 div 5, ' ', 17 mod 5, ' ', 1 shl 10, ' ', 1024 shr 3, ' ', 7 / 2);
  if (total > 50) and not (total = 0) then PrintLn('big') else PrintLn('small');
  i := 0;
  while i < 3 do begin Inc(i); if i = 2 then continue; PrintLn('while ', i); end;
  repeat Dec(i) until i <= 0;
  PrintLn('repeat ', i);
  for i := 3 downto 1 do Print(i, ' ');
  PrintLn;
  case total of
    0..10: PrintLn('low');
    55: PrintLn('exact');
  else PrintLn('other');
  end;
  case s of
    'x': PrintLn('x');
    'abcdef': PrintLn('string case');
  end;
end.
