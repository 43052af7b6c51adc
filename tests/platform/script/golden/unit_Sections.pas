unit unit_Sections;

interface

var SectionsTotal: Integer;

implementation

initialization
  var k: Integer;
  k := 4;
  SectionsTotal := k;
  var m := 10;
  for k := 1 to 2 do
    Inc(m, k);
  SectionsTotal := SectionsTotal + m;
end.
