const Max: Integer 5;
PrintLn(Max);
