begin
  PrintLn('x');
end;
{$I inc/bad.inc}
