// exceptions: raise, try/except/finally, on E: Class do, re-raise, run-time errors
type
  EMyError = class(Exception)
    Code: Integer;
  end;

procedure Fail(code: Integer);
var e: EMyError;
begin
  e := EMyError.Create('failure ' + IntToStr(code));
  e.Code := code;
  raise e;
end;

function SafeDiv(a, b: Integer): Integer;
begin
  try
    Result := a div b;
  except
    on E: EDivByZero do begin
      PrintLn('caught ', E.ClassName, ': ', E.Message);
      Result := 0;
    end;
  end;
end;

var i: Integer;
var a: array of Integer;
begin
  try
    Fail(7);
  except
    on E: EMyError do PrintLn(E.ClassName, ' ', E.Message, ' code ', E.Code);
  end;
  PrintLn(SafeDiv(10, 0));
  try
    try
      PrintLn('in try');
      raise Exception.Create('boom');
    finally
      PrintLn('finally runs');
    end;
  except
    on E: Exception do PrintLn('outer caught ', E.Message);
  end;
  try
    try
      Fail(1);
    except
      PrintLn('re-raising');
      raise;
    end;
  except
    on E: EMyError do PrintLn('re-raised ', E.Code);
  end;
  try
    i := StrToInt('x1');
  except
    on E: EConvertError do PrintLn(E.Message);
  end;
  try
    SetLength(a, 2);
    a[5] := 1;
  except
    on E: ERangeError do PrintLn('range: ', E.Message);
  end;
  for i := 1 to 3 do begin
    try
      if i = 2 then continue;
      PrintLn('loop ', i);
    finally
      PrintLn('finally ', i);
    end;
  end;
  try
    raise EMyError.Create('handled by else');
  except
    on E: EConvertError do PrintLn('wrong');
  else
    PrintLn('else branch');
  end;
  PrintLn('before unhandled');
  raise EMyError.CreateFmt('unhandled %d', [42]);
end.
