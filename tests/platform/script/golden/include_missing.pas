begin
  PrintLn('x');
end;
{$I does_not_exist.inc}
