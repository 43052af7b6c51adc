unit Helpers;

interface

function Shout(const s: String): String;

var Counter: Integer;

implementation

function Shout(const s: String): String;
begin
  Inc(Counter);
  Result := UpperCase(s) + '!';
end;

initialization
  Counter := 100;
end.
