program UnitsAndIncludes;
uses Helpers;
{$I inc_common.inc}
begin
  PrintLn(IncludedValue);
  PrintLn(Nested);
  PrintLn(Shout('hey'), ' ', Helpers.Counter);
end.
