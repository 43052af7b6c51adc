{$I sub/inc_helper.inc}
begin
  PrintLn(Helper());
end.
