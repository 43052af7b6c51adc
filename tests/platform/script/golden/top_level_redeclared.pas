var t: Integer;
    t: String;
t := 1;
