var x: Integer;
begin
  x := 1;
  x := 'text';
end.
