// Statements may follow top-level declarations directly, without "begin".
uses unit_Sections;

type
  TItem = class
    Foo: Integer;
    procedure Show;
  end;

procedure TItem.Show;
begin
  PrintLn('Foo=', Foo);
end;

var t: Integer;
t := 1;
PrintLn(t);

var a, b: Integer;
    s: String = 'joined';
a := 2; b := 3;
PrintLn(a + b, ' ', s);

var x: TItem;
x := TItem.Create;
x.Foo := 7;
x.Show;

const Limit = 3;
      Label: String = 'n';
for t := 1 to Limit do
  Print(Label, t, ' ');
PrintLn('');

type TNumber = Integer;
var n: TNumber;
n := Limit * 2;
PrintLn(n);

var y := 5;
Inc(y);
PrintLn(y);

const Greeting = 'hi';
PrintLn(Greeting);

type TKind = (kA, kB);
PrintLn(Ord(kB));

PrintLn(SectionsTotal);
