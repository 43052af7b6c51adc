begin
  PrintLn('a');
  Foo(1);
end.
