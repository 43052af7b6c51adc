var ok: Integer;
    first, second Integer;
ok := 1;
