// runtime library: strings, math, dates, JSON
var s: String;
var d: TDateTime;
var y, m, dd: Integer;
var j: Variant;
begin
  s := '  Hello World  ';
  PrintLn('[', Trim(s), '][', TrimLeft(s), '][', TrimRight(s), ']');
  s := Trim(s);
  PrintLn(Copy(s, 7, 5), ' ', Pos('World', s), ' ', LowerCase(s));
  Insert('Big ', s, 7);
  PrintLn(s);
  Delete(s, 7, 4);
  PrintLn(s);
  PrintLn(StringReplace('aAaA', 'a', 'x', []), ' ', StringReplace('aAaA', 'a', 'x', [rfReplaceAll]),
          ' ', StringReplace('aAaA', 'a', 'x', [rfReplaceAll, rfIgnoreCase]));
  PrintLn(StrToIntDef('12', 0), ' ', StrToIntDef('zz', -1), ' ', IntToHex(255, 4), ' ', Chr(72), Ord('i'));
  PrintLn(Sqrt(16), ' ', Power(2, 10), ' ', Abs(-3), ' ', Abs(-2.5), ' ', Max(3, 9), ' ', Min(2.5, 1.5), ' ', Floor(-1.5), ' ', Ceil(1.2));
  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);
  PrintLn(FormatDateTime('yyyy-mm-dd hh:nn:ss', d), ' ', FormatDateTime('d mmm yyyy', d));
  DecodeDate(IncDay(d, 1), y, m, dd);
  PrintLn(y, '/', m, '/', dd, ' ', DayOfWeek(d));
  j := JSON.Parse('{"name": "x", "list": [1, 2, 3], "nested": {"ok": true}}');
  PrintLn(j.name, ' ', j.list[1], ' ', j.list.Length, ' ', j.nested.ok);
  PrintLn(JSON.Stringify(j.list));
  j.extra := 5;
  PrintLn(JSON.Stringify(j));
  PrintLn(Format('%e|%g|%n|%.3d|%8s|%-8s|', [1234.5, 0.5, 1234567.891, 7, 'r', 'l']));
  PrintLn(Format('%d|%.3d|%u|%5d|', [-5, -7, 3, -42]));
  PrintLn(QuotedStr('it''s'), ' ', DupeString('ab', 3), ' ', ReverseString('abc'));
  PrintLn(StrJoin(StrSplit('a,b,c', ','), '+'));
end.
