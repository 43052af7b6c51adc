begin
  PrintLn('a')
  x := ;
end.
