// Every member of TXqvUtils.
procedure CheckUtils(const o: TXqvUtils);
var s: String; c: TColor; seen: TStringDynArray;
begin
  s := o.FilterAlphaNumericString('x', True, False, True);
  s := o.FilterAlphaNumericString('x');
  c := o.HexToTColor('#000000');
  s := o.HTMLEncode(s);
  s := o.HTMLDecode(s);
  s := o.HTMLEscape(s);
  s := o.HTMLToText(s);
  s := o.IdnDecode(s);
  s := o.IdnEncode(s);
  s := o.JSEncode(s);
  s := o.MarkdownSlugify(s);
  s := o.MarkdownSlugify(s, seen);
  s := o.TColorToHex(c);
  s := o.TColorToHex(s);
  s := o.UrlEncode(s);
  s := o.UrlDecode(s);
end;

// The global functions.
procedure CheckFunctions;
var s: String; c: TColor;
begin
  s := HTMLEncode(s);
  s := HTMLDecode(s);
  s := HTMLEscape(s);
  s := HTMLToText(s);
  s := JSEncode(s);
  s := JSEscapeQuote(s);
  c := HexToTColor(s);
  s := TColorToHex(c);
  s := TColorToHex(s);
  s := FilterString(s, True);
  s := FilterString(s);
  s := FilterAlphaNumericString(s, True, True, True);
  s := FilterAlphaNumericString(s);
end;

begin
  CheckUtils(XqvUtils);
  CheckFunctions;
end.
