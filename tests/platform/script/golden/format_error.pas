begin
  PrintLn(Format('%d', ['not a number']));
end.
