Print('');
PrintLn('x');
Print('');
Print('y');
