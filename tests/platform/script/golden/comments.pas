(* all three comment forms *)
{ braces
  over lines }
var X: integer; // line comment
BEGIN
  x := 3; (* case-insensitive identifiers *)
  PRINTLN(X * 2);
END.
