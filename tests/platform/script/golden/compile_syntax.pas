var s: String;
begin
  s := 'unterminated;
end.
