for var i := 1 to 2 do PrintLn(i);
PrintLn(i);
