const s = 'Apple and apple';
begin
PrintLn(StringReplace(s, 'a', '_', []));
PrintLn(StringReplace(s, 'a', '_', [rfIgnoreCase]));
PrintLn(StringReplace(s, 'a', '_', [rfReplaceAll, rfIgnoreCase]));
PrintLn(StringReplace(s, 'a', '_', [rfIgnoreCase, rfReplaceAll, rfIgnoreCase]));
PrintLn(StringReplace(s, 'a', '_', [rfReplaceAll]));
PrintLn(StringReplace(s, 'a', '_', [7]));
PrintLn(StringReplace(s, '', '_', [rfReplaceAll]));
var c: Char := 'x';
var k: TColor := 255;
var d: TDateTime := 1.5;
var ids: TXqvIntegerArray := [1, 2];
var names: TStringDynArray := ['a'];
PrintLn(c + ' ' + IntToStr(k) + ' ' + FloatToStr(d) + ' ' + IntToStr(Length(ids) + Length(names)));
PrintLn(IntToStr(dupIgnore) + IntToStr(dupAccept) + IntToStr(dupError));
end.
