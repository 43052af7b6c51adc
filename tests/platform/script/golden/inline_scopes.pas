// Inline variables end with their loop or compound statement, so the
// same name may be declared again later.
for var i := 1 to 2 do PrintLn(i);
for var i := 3 to 4 do PrintLn(i);
for var s in ['a', 'b'] do PrintLn(s);
for var s in ['c'] do PrintLn(s);
begin
  var k := 'first';
  PrintLn(k);
end;
begin
  var k := 2;
  if k = 2 then begin
    var j := k * 10;
    PrintLn(j);
  end;
  PrintLn(k);
end;
