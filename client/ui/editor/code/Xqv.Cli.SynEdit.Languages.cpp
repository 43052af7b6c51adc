// The language table: one small rule set per language, in the order the
// languages are registered. Colours are TColor numbers (red in the low byte).
#include <QStringList>

#include "Xqv.Cli.SynEdit.Grammar.h"

namespace {

constexpr TColor kGreen = 0x008000, kNavy = 0x800000, kTeal = 0x808000, kBlue = 0xFF0000, kPurple = 0x800080,
                 kMaroon = 0x000080, kRed = 0x0000FF, kOlive = 0x008080, kGray = 0x808080;

class TBuilder {
 public:
  TBuilder(const char* aName, const char* aFriendly, const char* aClass, bool isCaseSensitive)
      : G(std::make_shared<TXqvSynGrammar>()) {
    G->Name = QString::fromLatin1(aName);
    G->FriendlyName = QString::fromLatin1(aFriendly);
    G->ClassType = QString::fromLatin1(aClass);
    G->CaseSensitive = isCaseSensitive;
    G->States.emplace_back();
  }
  int A(const char* aName, const char* aFriendly, TColor aFore = clNone, int aStyle = 0, TColor aBack = clNone) {
    G->Attributes.push_back({QString::fromLatin1(aName), QString::fromLatin1(aFriendly), aFore, aBack, aStyle});
    return int(G->Attributes.size()) - 1;
  }
  int State(int aDefault, int aLineEnd = -1) {
    G->States.push_back({{}, aDefault, aLineEnd});
    return int(G->States.size()) - 1;
  }
  void Default(int aState, int anAttr) { G->States[size_t(aState)].Default = anAttr; }
  void R(int aState, const QString& aPattern, int anAttr, int aNext = -1) {
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    if (!G->CaseSensitive) o |= QRegularExpression::CaseInsensitiveOption;
    G->States[size_t(aState)].Rules.push_back({QRegularExpression(aPattern, o), anAttr, aNext, false});
  }
  void R(int aState, const char* aPattern, int anAttr, int aNext = -1) {
    R(aState, QString::fromUtf8(aPattern), anAttr, aNext);
  }
  // Words: looked up among the key words, else identifiers.
  void W(int aState, const char* aPattern = "[A-Za-z_][A-Za-z0-9_]*") {
    R(aState, aPattern, G->Identifier);
    G->States[size_t(aState)].Rules.back().Words = true;
  }
  void K(int anAttr, const char* aWords) {
    for (const QString& w : QString::fromLatin1(aWords).split(QLatin1Char(' '), Qt::SkipEmptyParts))
      G->KeyWords.insert(G->CaseSensitive ? w : w.toLower(), anAttr);
  }
  // A construct from aStart to anEnd, over several lines when needed.
  int Block(int aFrom, const char* aStart, const char* anEnd, int anAttr) {
    const int s = State(anAttr);
    R(aFrom, aStart, anAttr, s);
    R(s, anEnd, anAttr, aFrom);
    return s;
  }
  // Quoted strings on one line, with backslash escapes or doubled quotes.
  void Strings(int aState, const char* aQuotes, int anAttr, bool isBackslashEscape = true) {
    for (const char* q = aQuotes; *q; ++q) {
      const QString c = QRegularExpression::escape(QString(QLatin1Char(*q)));
      const QString body =
          isBackslashEscape
              ? QString(QStringLiteral("(?:[^") + c + QStringLiteral("\\\\]|\\\\.)*"))
              : QString(QStringLiteral("(?:[^") + c + QStringLiteral("]|") + c + c + QStringLiteral(")*"));
      R(aState, c + body + c + QLatin1Char('?'), anAttr);
    }
  }
  void Numbers(int aState, int anAttr) {
    R(aState, "(?<![\\w.])(?:0[xX][0-9A-Fa-f]+|\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?)[A-Za-z]*", anAttr);
  }
  std::shared_ptr<const TXqvSynGrammar> Done() { return G; }

  std::shared_ptr<TXqvSynGrammar> G;
};

// The attributes most languages share, in this order.
struct TStd {
  int Comment, Identifier, Number, Reserved, Space, String, Symbol;
};

TStd Standard(TBuilder& b, TColor aKeyColor = kNavy, TColor aSymbolColor = clNone) {
  TStd s{};
  s.Comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  s.Identifier = b.A("Identifier", "Identifier");
  s.Number = b.A("Number", "Number", kOlive);
  s.Reserved = b.A("Reserved_Word", "Reserved Word", aKeyColor, xfsBold);
  s.Space = b.A("Space", "Space");
  s.String = b.A("String", "String", kBlue);
  s.Symbol = b.A("Symbol", "Symbol", aSymbolColor);
  b.G->Identifier = s.Identifier;
  b.Default(0, s.Symbol);
  return s;
}

// Languages of the C family: // and /* */ comments, quoted strings, numbers,
// words.
void CFamily(TBuilder& b, const TStd& s, const char* aKeyWords, int aPreprocessor = -1) {
  b.R(0, "\\s+", s.Space);
  if (aPreprocessor >= 0) b.R(0, "^\\s*#\\s*[A-Za-z_]\\w*.*", aPreprocessor);
  b.R(0, "//.*", s.Comment);
  b.Block(0, "/\\*", "\\*/", s.Comment);
  b.Strings(0, "\"'", s.String);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved, aKeyWords);
}

// Languages with one line-comment mark and no block comment.
void LineFamily(TBuilder& b, const TStd& s, const char* aCommentPattern, const char* aQuotes, const char* aKeyWords,
                bool isBackslashEscape = true, const char* aWordPattern = "[A-Za-z_][A-Za-z0-9_]*") {
  b.R(0, "\\s+", s.Space);
  b.R(0, aCommentPattern, s.Comment);
  b.Strings(0, aQuotes, s.String, isBackslashEscape);
  b.Numbers(0, s.Number);
  b.W(0, aWordPattern);
  b.K(s.Reserved, aKeyWords);
}

auto Asm() {
  TBuilder b("x86Assembly", "x86 Assembly", "TSynAsmSyn", false);
  const TStd s = Standard(b);
  const int reg = b.A("Register", "Register", kPurple);
  const int dir = b.A("Directive", "Directive", kTeal);
  b.R(0, "\\s+", s.Space);
  b.R(0, ";.*", s.Comment);
  b.R(0, "\\.[A-Za-z_]\\w*", dir);
  b.Strings(0, "\"'", s.String);
  b.R(0, "(?<![\\w.])(?:0[xX][0-9A-Fa-f]+|[0-9][0-9A-Fa-f]*[hH]|\\d+)\\b", s.Number);
  b.W(0, "[A-Za-z_@?$][\\w@?$]*");
  b.K(s.Reserved,
      "mov movzx movsx lea push pop add sub mul imul div idiv inc dec neg not and or xor shl shr sal sar rol ror "
      "cmp test jmp je jne jz jnz jg jge jl jle ja jae jb jbe call ret nop int leave enter loop xchg cdq cwd "
      "section segment db dw dd dq resb resw resd resq equ times global extern byte word dword qword ptr offset");
  b.K(reg,
      "al ah ax eax rax bl bh bx ebx rbx cl ch cx ecx rcx dl dh dx edx rdx si esi rsi di edi rdi bp ebp rbp sp esp "
      "rsp r8 r9 r10 r11 r12 r13 r14 r15 cs ds es fs gs ss");
  return b.Done();
}

auto Awk() {
  TBuilder b("AWK", "AWK", "TSynAWKSyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  b.R(0, "\\s+", s.Space);
  b.R(0, "#.*", s.Comment);
  b.R(0, "\\$(?:\\w+|\\()", var);
  b.Strings(0, "\"", s.String);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "BEGIN END if else while for in do break continue next nextfile exit function func return getline print printf "
      "delete");
  b.K(var, "NR NF FS OFS RS ORS FILENAME FNR SUBSEP RSTART RLENGTH ENVIRON ARGC ARGV");
  return b.Done();
}

auto Batch() {
  TBuilder b("MS-DOS_Batch", "MS-DOS Batch", "TSynBatSyn", false);
  const TStd s = Standard(b);
  const int label = b.A("Label", "Label", kMaroon, xfsBold);
  const int var = b.A("Variable", "Variable", kPurple);
  b.R(0, "^\\s*@?(?:rem(?:\\s.*)?$|::.*)", s.Comment);
  b.R(0, "^\\s*:\\w+", label);
  b.R(0, "\\s+", s.Space);
  b.R(0, "%%?~?[\\w]*%?|![\\w]+!", var);
  b.Strings(0, "\"", s.String, false);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "echo set if else goto call exit for in do not exist errorlevel defined shift pause cls cd chdir copy del "
      "erase move type start setlocal endlocal md mkdir rd rmdir ren rename pushd popd equ neq lss leq gtr geq nul "
      "off on choice title color");
  return b.Done();
}

auto Cobol() {
  TBuilder b("COBOL", "COBOL", "TSynCobolSyn", false);
  const TStd s = Standard(b);
  LineFamily(b, s, "\\*>.*", "\"'", "", false, "[A-Za-z][A-Za-z0-9-]*");
  b.K(s.Reserved,
      "identification division program-id environment configuration section data working-storage file "
      "linkage procedure pic picture value move to display accept perform until varying from by stop run if "
      "else end-if evaluate when end-evaluate compute add subtract multiply divide giving call using copy "
      "read write open close input output goback exit not and or is zero zeros space spaces");
  return b.Done();
}

auto Cpp() {
  TBuilder b("CandCPlusPlus", "C/C++", "TSynCppSyn", true);
  const TStd s = Standard(b);
  const int pp = b.A("Preprocessor", "Preprocessor", kTeal);
  CFamily(b, s,
          "alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept const "
          "consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default delete do "
          "double dynamic_cast else enum explicit export extern false float for friend goto if inline int long "
          "mutable namespace new noexcept nullptr operator private protected public register reinterpret_cast "
          "requires return short signed sizeof static static_assert static_cast struct switch template this "
          "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t "
          "while override final",
          pp);
  return b.Done();
}

auto CSharp() {
  TBuilder b("CSharp", "C#", "TSynCSSyn", true);
  const TStd s = Standard(b);
  const int pp = b.A("Preprocessor", "Preprocessor", kTeal);
  b.R(0, "@\"(?:[^\"]|\"\")*\"?", s.String);
  CFamily(b, s,
          "abstract as base bool break byte case catch char checked class const continue decimal default delegate do "
          "double else enum event explicit extern false finally fixed float for foreach goto if implicit in int "
          "interface internal is lock long namespace new null object operator out override params private "
          "protected public readonly ref return sbyte sealed short sizeof stackalloc static string struct switch "
          "this throw true try typeof uint ulong unchecked unsafe ushort using var virtual void volatile while "
          "async await get set value yield record",
          pp);
  return b.Done();
}

auto Css() {
  TBuilder b("CascadingStyleSheet", "Cascading Style Sheet", "TSynCssSyn", false);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int atRule = b.A("At_Rule", "At-Rule", kTeal, xfsBold);
  const int number = b.A("Number", "Number", kOlive);
  const int property = b.A("Property", "Property", kRed);
  const int selector = b.A("Selector", "Selector", kNavy, xfsBold);
  const int space = b.A("Space", "Space");
  const int string = b.A("String", "String", kBlue);
  const int symbol = b.A("Symbol", "Symbol");
  const int value = b.A("Value", "Value", kBlue);
  const int important = b.A("Important", "Important", kRed, xfsBold);
  b.Default(0, selector);
  const int body = b.State(symbol);
  for (int st : {0, body}) {
    b.R(st, "\\s+", space);
    b.Block(st, "/\\*", "\\*/", comment);
    b.Strings(st, "\"'", string);
  }
  b.R(0, "@[A-Za-z-]+", atRule);
  b.R(0, "\\{", symbol, body);
  b.R(0, "[,>+~()]", symbol);
  b.R(0, "[^\\s{,>+~()/\"']+", selector);
  b.R(body, "\\}", symbol, 0);
  b.R(body, "-{0,2}[A-Za-z_][\\w-]*(?=\\s*:)", property);
  b.R(body, "!\\s*important", important);
  b.R(body, "#[0-9A-Fa-f]{3,8}\\b", number);
  b.R(body, "[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:%|[A-Za-z]+)?", number);
  b.R(body, "-?[A-Za-z_][\\w-]*", value);
  return b.Done();
}

auto Dfm() {
  TBuilder b("BorlandForms", "Borland Forms", "TSynDfmSyn", false);
  const TStd s = Standard(b);
  LineFamily(b, s, "//.*", "'", "object inherited inline end item", false);
  b.R(0, "#\\d+", s.String);
  b.Block(0, "\\{", "\\}", s.Comment);
  return b.Done();
}

auto Eiffel() {
  TBuilder b("Eiffel", "Eiffel", "TSynEiffelSyn", false);
  const TStd s = Standard(b);
  LineFamily(b, s, "--.*", "\"'",
             "agent alias all and as assign attribute check class convert create current debug deferred do else "
             "elseif end ensure expanded export external false feature from frozen if implies inherit inspect "
             "invariant like local loop not note obsolete old once only or precursor redefine rename require "
             "rescue result retry select separate then true tuple undefine until variant void when xor");
  return b.Done();
}

auto Fortran() {
  TBuilder b("Fortran", "Fortran", "TSynFortranSyn", false);
  const TStd s = Standard(b);
  LineFamily(b, s, "!.*", "\"'",
             "program end subroutine function module use implicit none integer real double precision complex "
             "logical character parameter dimension allocatable allocate deallocate if then else elseif endif do "
             "enddo while call return stop contains type interface intent in out inout print write read format "
             "go to goto continue select case default common data save external intrinsic",
             false);
  return b.Done();
}

auto Haskell() {
  TBuilder b("Haskell", "Haskell", "TSynHaskellSyn", true);
  const TStd s = Standard(b);
  b.Block(0, "\\{-", "-\\}", s.Comment);
  LineFamily(b, s, "--.*", "\"",
             "case class data default deriving do else foreign if import in infix infixl infixr instance let module "
             "newtype of then type where qualified as hiding forall",
             true, "[A-Za-z_][\\w']*");
  return b.Done();
}

auto Html() {
  TBuilder b("HTML", "HTML", "TSynHTMLSyn", false);
  const int attrName = b.A("Attribute_Name", "Attribute Name", kRed);
  const int attrValue = b.A("Attribute_Value", "Attribute Value", kBlue);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int escape = b.A("Escape", "Escape", kTeal, xfsBold);
  const int space = b.A("Space", "Space");
  const int symbol = b.A("Symbol", "Symbol");
  const int tag = b.A("Tag", "Tag", kNavy, xfsBold);
  const int text = b.A("Text", "Text");
  b.Default(0, text);
  const int inTag = b.State(symbol);
  b.R(0, "\\s+", space);
  b.Block(0, "<!--", "-->", comment);
  b.R(0, "&(?:#\\d+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);", escape);
  b.R(0, "</?!?[A-Za-z][A-Za-z0-9:._-]*", tag, inTag);
  b.R(0, "[^<&\\s]+", text);
  b.R(inTag, "\\s+", space);
  b.R(inTag, "/?>", tag, 0);
  b.R(inTag, "\"[^\"]*\"?|'[^']*'?", attrValue);
  b.R(inTag, "=", symbol);
  b.R(inTag, "[A-Za-z_:@][A-Za-z0-9:._-]*", attrName);
  b.R(inTag, "[^\\s>\"'=]+", attrValue);
  return b.Done();
}

auto Ini() {
  TBuilder b("INI", "INI", "TSynIniSyn", false);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int key = b.A("Key", "Key", kMaroon);
  const int number = b.A("Number", "Number", kOlive);
  const int section = b.A("Section", "Section", kNavy, xfsBold);
  const int space = b.A("Space", "Space");
  const int string = b.A("String", "String", kBlue);
  const int symbol = b.A("Symbol", "Symbol");
  const int text = b.A("Text", "Text");
  b.Default(0, text);
  b.R(0, "^\\s*[;#].*", comment);
  b.R(0, "^\\s*\\[[^\\]]*\\]?", section);
  b.R(0, "^[^=\\[;#][^=]*(?==)", key);
  b.R(0, "\\s+", space);
  b.R(0, "=", symbol);
  b.R(0, "(?<==)\\s*[+-]?\\d+(?:\\.\\d+)?\\s*$", number);
  b.R(0, ".+", string);
  return b.Done();
}

auto Inno() {
  TBuilder b("InnoSetupScript", "Inno Setup Script", "TSynInnoSyn", false);
  const TStd s = Standard(b);
  const int section = b.A("Section", "Section", kNavy, xfsBold);
  const int key = b.A("Key", "Key", kMaroon);
  const int pp = b.A("Preprocessor", "Preprocessor", kTeal);
  const int constant = b.A("Constant", "Constant", kPurple);
  b.R(0, "^\\s*;.*", s.Comment);
  b.R(0, "^\\s*\\[[^\\]]*\\]?", section);
  b.R(0, "^\\s*#\\s*\\w+.*", pp);
  b.R(0, "\\s+", s.Space);
  b.R(0, "//.*", s.Comment);
  b.R(0, "\\{[^}\\s]*\\}", constant);
  b.R(0, "[A-Za-z_]\\w*(?=\\s*[:=])", key);
  b.Strings(0, "\"'", s.String, false);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "begin end var const procedure function if then else for to do while repeat until case of and or not true "
      "false result exit");
  return b.Done();
}

auto Java() {
  TBuilder b("Java", "Java", "TSynJavaSyn", true);
  const TStd s = Standard(b);
  const int annotation = b.A("Annotation", "Annotation", kTeal);
  b.R(0, "@[A-Za-z_]\\w*", annotation);
  CFamily(b, s,
          "abstract assert boolean break byte case catch char class const continue default do double else enum "
          "extends final finally float for goto if implements import instanceof int interface long native new "
          "package private protected public return short static strictfp super switch synchronized this throw "
          "throws transient try void volatile while true false null var record sealed permits yield");
  return b.Done();
}

auto JavaScript() {
  TBuilder b("JavaScript", "JavaScript", "TSynJScriptSyn", true);
  const TStd s = Standard(b, kPurple, kTeal);
  b.Block(0, "`", "`", s.String);
  CFamily(b, s,
          "async await break case catch class const continue debugger default delete do else export extends false "
          "finally for function if import in instanceof let new null of return static super switch this throw "
          "true try typeof undefined var void while with yield");
  return b.Done();
}

auto Json() {
  TBuilder b("JSON", "JSON", "TSynJSONSyn", true);
  const int attribute = b.A("Attribute", "Attribute", kNavy);
  const int number = b.A("Number", "Number", kOlive);
  const int reserved = b.A("Reserved_Word", "Reserved Word", kNavy, xfsBold);
  const int space = b.A("Space", "Space");
  const int string = b.A("String", "String", kBlue);
  const int symbol = b.A("Symbol", "Symbol");
  b.Default(0, symbol);
  b.R(0, "\\s+", space);
  b.R(0, "\"(?:[^\"\\\\]|\\\\.)*\"(?=\\s*:)", attribute);
  b.Strings(0, "\"", string);
  b.R(0, "-?\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?", number);
  b.R(0, "\\b(?:true|false|null)\\b", reserved);
  return b.Done();
}

auto Llvm() {
  TBuilder b("LLVM IR", "LLVM Intermediate Representation", "TSynLLVMIRSyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  const int type = b.A("Type", "Type", kTeal);
  b.R(0, "\\s+", s.Space);
  b.R(0, ";.*", s.Comment);
  b.R(0, "[%@!][-\\w.$]+", var);
  b.R(0, "\\bi\\d+\\b", type);
  b.Strings(0, "\"", s.String);
  b.Numbers(0, s.Number);
  b.W(0, "[A-Za-z_][\\w.]*");
  b.K(s.Reserved,
      "define declare ret br switch label alloca load store call getelementptr icmp fcmp add sub mul udiv sdiv "
      "and or xor shl lshr ashr phi select zext sext trunc bitcast inttoptr ptrtoint global constant private "
      "internal external unreachable to align inbounds nsw nuw eq ne sgt sge slt sle ugt uge ult ule");
  b.K(type, "void ptr half float double label metadata");
  return b.Done();
}

auto Modelica() {
  TBuilder b("Modelica", "Modelica", "TSynModelicaSyn", true);
  const TStd s = Standard(b);
  CFamily(b, s,
          "algorithm and annotation block break class connect connector constant discrete der each else elseif "
          "elsewhen encapsulated end enumeration equation expandable extends external false final flow for "
          "function if import in initial inner input loop model not operator or outer output package parameter "
          "partial protected public record redeclare replaceable return stream then true type when while within "
          "Real Integer Boolean String");
  return b.Done();
}

auto Pascal() {
  TBuilder b("ObjectPascal", "Object Pascal", "TSynPasSyn", false);
  const TStd s = Standard(b);
  const int directive = b.A("Directive", "Directive", kTeal);
  b.R(0, "\\s+", s.Space);
  b.Block(0, "\\{\\$", "\\}", directive);
  b.Block(0, "\\{", "\\}", s.Comment);
  b.Block(0, "\\(\\*", "\\*\\)", s.Comment);
  b.R(0, "//.*", s.Comment);
  b.Strings(0, "'", s.String, false);
  b.R(0, "#(?:\\d+|\\$[0-9A-Fa-f]+)", s.String);
  b.R(0, "\\$[0-9A-Fa-f]+", s.Number);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "and array as asm begin case class const constructor destructor dispinterface div do downto else end "
      "except exports file finalization finally for function goto if implementation in inherited initialization "
      "inline interface is label library mod nil not object of on or out packed procedure program property "
      "raise record repeat resourcestring set shl shr string then threadvar to try type unit until uses var "
      "while with xor private protected public published strict override virtual abstract overload reintroduce "
      "default read write forward helper operator true false exit result");
  return b.Done();
}

auto Perl() {
  TBuilder b("Perl", "Perl", "TSynPerlSyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  b.R(0, "^=[A-Za-z]\\w*.*", s.Comment);
  b.R(0, "[$@%](?:\\{\\w+\\}|[\\w:]+)", var);
  LineFamily(b, s, "#.*", "\"'`",
             "my our local sub if elsif else unless while until for foreach do last next redo return use require "
             "package no print printf say die warn eval defined undef shift push pop and or not eq ne lt gt le ge");
  return b.Done();
}

auto Php() {
  TBuilder b("PHP", "PHP", "TSynPHPSyn", false);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  const int marker = b.A("Marker", "Marker", kMaroon, xfsBold);
  b.R(0, "<\\?(?:php|=)?|\\?>", marker);
  b.R(0, "\\$[A-Za-z_]\\w*", var);
  b.R(0, "#.*", s.Comment);
  CFamily(b, s,
          "abstract and array as break callable case catch class clone const continue declare default do echo else "
          "elseif empty enddeclare endfor endforeach endif endswitch endwhile extends final finally fn for foreach "
          "function global goto if implements include include_once instanceof insteadof interface isset list "
          "match namespace new or print private protected public readonly require require_once return static "
          "switch throw trait try unset use var while xor yield true false null");
  return b.Done();
}

auto Python() {
  TBuilder b("Python", "Python", "TSynPythonSyn", true);
  const TStd s = Standard(b);
  const int decorator = b.A("Decorator", "Decorator", kTeal);
  b.R(0, "\\s+", s.Space);
  b.R(0, "#.*", s.Comment);
  b.Block(0, "[rRbBuUfF]{0,2}\"\"\"", "\"\"\"", s.String);
  b.Block(0, "[rRbBuUfF]{0,2}'''", "'''", s.String);
  b.R(0, "[rRbBuUfF]{1,2}(?=[\"'])", s.String);
  b.Strings(0, "\"'", s.String);
  b.R(0, "@[A-Za-z_][\\w.]*", decorator);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "False None True and as assert async await break class continue def del elif else except finally for from "
      "global if import in is lambda nonlocal not or pass raise return try while with yield match case self");
  return b.Done();
}

auto Resource() {
  TBuilder b("Resource", "Resource", "TSynRCSyn", true);
  const TStd s = Standard(b);
  const int pp = b.A("Preprocessor", "Preprocessor", kTeal);
  CFamily(b, s,
          "ACCELERATORS BITMAP BEGIN END CAPTION CHARACTERISTICS CLASS CONTROL CURSOR DIALOG DIALOGEX EXSTYLE FONT "
          "ICON LANGUAGE MENU MENUEX MENUITEM POPUP RCDATA SEPARATOR STRINGTABLE STYLE VERSION VERSIONINFO "
          "FILEVERSION PRODUCTVERSION BLOCK VALUE DEFPUSHBUTTON PUSHBUTTON LTEXT RTEXT CTEXT EDITTEXT GROUPBOX "
          "CHECKBOX LISTBOX COMBOBOX DISCARDABLE MOVEABLE PURE",
          pp);
  return b.Done();
}

auto Ruby() {
  TBuilder b("Ruby", "Ruby", "TSynRubySyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  const int symbolName = b.A("Symbol_Name", "Symbol Name", kTeal);
  b.Block(0, "^=begin\\b", "^=end\\b.*", s.Comment);
  b.R(0, "@@?[A-Za-z_]\\w*|\\$[A-Za-z_]\\w*", var);
  b.R(0, "(?<!:):[A-Za-z_]\\w*[?!]?", symbolName);
  LineFamily(b, s, "#.*", "\"'`",
             "BEGIN END alias and begin break case class def defined? do else elsif end ensure false for if in "
             "module next nil not or redo rescue retry return self super then true undef unless until when while "
             "yield require attr_accessor attr_reader puts");
  return b.Done();
}

auto Sql() {
  TBuilder b("SQL", "SQL", "TSynSQLSyn", false);
  const TStd s = Standard(b);
  const int type = b.A("Data_Type", "Data Type", kPurple);
  const int function = b.A("Function", "Function", kTeal);
  b.R(0, "\\s+", s.Space);
  b.R(0, "--.*", s.Comment);
  b.Block(0, "/\\*", "\\*/", s.Comment);
  b.Strings(0, "'", s.String, false);
  b.R(0, "\"(?:[^\"]|\"\")*\"?|`[^`]*`?|\\[[^\\]]*\\]?", s.Identifier);
  b.Numbers(0, s.Number);
  b.W(0);
  b.K(s.Reserved,
      "add all alter and any as asc autoincrement begin between by cascade case check collate column commit "
      "constraint create cross current_date current_time current_timestamp database default delete desc "
      "distinct drop else end escape except exists foreign from full glob group having if in index inner insert "
      "intersect into is join key left like limit natural not null offset on or order outer primary references "
      "replace right rollback select set table then to transaction trigger union unique update using values "
      "view when where with vacuum pragma returning");
  b.K(type,
      "int integer smallint bigint tinyint real float double decimal numeric char varchar nchar nvarchar text "
      "blob date time datetime timestamp boolean bit binary varbinary clob");
  b.K(function, "count sum avg min max coalesce ifnull nullif length lower upper substr substring trim abs round cast");
  return b.Done();
}

auto Tcl() {
  TBuilder b("TclTk", "Tcl/Tk", "TSynTclTkSyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  b.R(0, "(?<![^\\s;{])#.*", s.Comment);
  b.R(0, "\\$(?:\\{[^}]*\\}?|[\\w:]+)", var);
  LineFamily(b, s, "^\\s*#.*", "\"",
             "after append array break catch cd close concat continue else elseif error eval exec exit expr for "
             "foreach format gets global if incr info join lappend lindex linsert list llength lrange lreplace "
             "lsearch lsort namespace open package proc puts regexp regsub rename return set source split string "
             "switch unset uplevel upvar variable while button label entry frame pack grid bind wm");
  return b.Done();
}

auto Tex() {
  TBuilder b("TeX", "TeX", "TSynTeXSyn", true);
  const int brace = b.A("Brace", "Brace", kMaroon);
  const int bracket = b.A("Bracket", "Bracket", kTeal);
  const int command = b.A("Control_Sequence", "Control Sequence", kNavy, xfsBold);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int math = b.A("Math", "Math", kPurple);
  const int space = b.A("Space", "Space");
  const int text = b.A("Text", "Text");
  b.Default(0, text);
  b.R(0, "\\s+", space);
  b.R(0, "%.*", comment);
  b.R(0, "\\\\(?:[A-Za-z@]+|.)", command);
  b.R(0, "[{}]", brace);
  b.R(0, "[\\[\\]]", bracket);
  b.R(0, "\\$\\$?", math);
  b.R(0, "[^\\s%\\\\{}\\[\\]$]+", text);
  return b.Done();
}

auto Shell() {
  TBuilder b("UNIXShellScript", "UNIX Shell Script", "TSynUNIXShellScriptSyn", true);
  const TStd s = Standard(b);
  const int var = b.A("Variable", "Variable", kPurple);
  b.R(0, "\\s+", s.Space);
  b.R(0, "(?<![\\w$#{])#.*", s.Comment);
  b.R(0, "\\$(?:\\{[^}]*\\}?|\\(\\(?|[A-Za-z_]\\w*|[0-9#?$!@*-])", var);
  b.Strings(0, "\"`", s.String);
  b.R(0, "'[^']*'?", s.String);
  b.Numbers(0, s.Number);
  b.W(0, "[A-Za-z_][\\w-]*");
  b.K(s.Reserved,
      "if then else elif fi case esac for while until do done in function select return exit break continue "
      "export local readonly declare unset shift source alias echo printf read test eval exec set trap cd pwd "
      "true false");
  return b.Done();
}

auto Unreal() {
  TBuilder b("Unreal", "Unreal", "TSynUnrealSyn", false);
  const TStd s = Standard(b);
  const int pp = b.A("Preprocessor", "Preprocessor", kTeal);
  CFamily(b, s,
          "abstract array bool break byte case class config const continue default defaultproperties delegate do "
          "else enum event exec extends false final float for foreach function global if ignores int local name "
          "native new none object optional out private protected public reliable replication return self simulated "
          "singular state static string struct super switch true until var while",
          pp);
  return b.Done();
}

auto VisualBasic() {
  TBuilder b("VisualBasic", "Visual Basic", "TSynVBSyn", false);
  const TStd s = Standard(b);
  b.R(0, "^\\s*rem\\b.*", s.Comment);
  LineFamily(b, s, "'.*", "\"",
             "addhandler addressof alias and andalso as boolean byref byte byval call case catch cbool cbyte cchar "
             "cdate cdbl cdec char cint class clng const continue csng cstr date decimal declare default dim do "
             "double each else elseif end enum erase error event exit false finally for friend function get "
             "gosub goto handles if implements imports in inherits integer interface is let lib like long loop me "
             "mod module new next not nothing object of on option optional or orelse overrides private property "
             "protected public raiseevent readonly redim resume return select set shared short single static step "
             "stop string structure sub then throw to true try type typeof until variant wend when while with "
             "withevents xor",
             false);
  return b.Done();
}

auto WebIdl() {
  TBuilder b("Web IDL", "Web IDL", "TSynWebIDLSyn", true);
  const TStd s = Standard(b);
  const int type = b.A("Type", "Type", kPurple);
  CFamily(b, s,
          "interface partial dictionary enum typedef callback attribute readonly const static getter setter deleter "
          "stringifier inherit optional required includes namespace mixin iterable maplike setlike async "
          "constructor true false null Infinity NaN");
  b.K(type,
      "any boolean byte octet short long float double unsigned unrestricted DOMString USVString ByteString "
      "object void undefined sequence record Promise FrozenArray bigint");
  return b.Done();
}

auto Xml() {
  TBuilder b("XML", "XML", "TSynXMLSyn", true);
  const int attrName = b.A("Attribute_Name", "Attribute Name", kRed);
  const int attrValue = b.A("Attribute_Value", "Attribute Value", kBlue);
  const int cdata = b.A("CDATA_Section", "CDATA Section", kGray);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int doctype = b.A("DOCTYPE_Section", "DOCTYPE Section", kTeal);
  const int element = b.A("Element_Name", "Element Name", kNavy, xfsBold);
  const int entity = b.A("Entity_Reference", "Entity Reference", kTeal, xfsBold);
  const int pi = b.A("Processing_Instruction", "Processing Instruction", kTeal);
  const int space = b.A("Space", "Space");
  const int symbol = b.A("Symbol", "Symbol");
  const int text = b.A("Text", "Text");
  b.Default(0, text);
  const int inTag = b.State(symbol);
  b.R(0, "\\s+", space);
  b.Block(0, "<!--", "-->", comment);
  b.Block(0, "<!\\[CDATA\\[", "\\]\\]>", cdata);
  b.Block(0, "<\\?", "\\?>", pi);
  b.Block(0, "<!DOCTYPE", ">", doctype);
  b.R(0, "&(?:#\\d+|#x[0-9A-Fa-f]+|[A-Za-z_][\\w.-]*);", entity);
  b.R(0, "</?[A-Za-z_][\\w:.-]*", element, inTag);
  b.R(0, "[^<&\\s]+", text);
  b.R(inTag, "\\s+", space);
  b.R(inTag, "/?>", element, 0);
  b.R(inTag, "\"[^\"]*\"?|'[^']*'?", attrValue);
  b.R(inTag, "=", symbol);
  b.R(inTag, "[A-Za-z_][\\w:.-]*", attrName);
  return b.Done();
}

auto Yaml() {
  TBuilder b("YAML", "YAML", "TSynYAMLSyn", true);
  const int anchor = b.A("Anchor", "Anchor", kPurple);
  const int comment = b.A("Comment", "Comment", kGreen, xfsItalic);
  const int directive = b.A("Directive", "Directive", kTeal);
  const int key = b.A("Key", "Key", kNavy, xfsBold);
  const int number = b.A("Number", "Number", kOlive);
  const int reserved = b.A("Reserved_Word", "Reserved Word", kMaroon);
  const int space = b.A("Space", "Space");
  const int string = b.A("String", "String", kBlue);
  const int symbol = b.A("Symbol", "Symbol");
  const int text = b.A("Text", "Text");
  b.Default(0, text);
  b.R(0, "^(?:---|\\.\\.\\.|%\\w+.*)", directive);
  b.R(0, "\\s+", space);
  b.R(0, "(?<!\\S)#.*", comment);
  // Keys are bounded, so that a long line without a colon stays linear.
  b.R(0, "[^\\s:#\"'{}\\[\\],&*!|>-][^:#]{0,200}?(?=\\s*:(?:\\s|$))", key);
  b.R(0, "[&*][\\w-]+|![\\w!]*", anchor);
  b.Strings(0, "\"", string);
  b.Strings(0, "'", string, false);
  b.R(0, "(?<![\\w.])[+-]?\\d+(?:\\.\\d+)?(?![\\w.])", number);
  b.R(0, "\\b(?:true|false|null|yes|no|on|off|True|False|Null|~)\\b", reserved);
  b.R(0, "[-:{}\\[\\],|>?]", symbol);
  b.R(0, "[^\\s#:{}\\[\\],]+", text);
  return b.Done();
}

}  // namespace

std::vector<std::shared_ptr<const TXqvSynGrammar>> XqvBuildSynGrammars() {
  return {Asm(),      Awk(),     Batch(),  Cobol(),       Cpp(),    CSharp(),   Css(),        Dfm(),  Eiffel(),
          Fortran(),  Haskell(), Html(),   Ini(),         Inno(),   Java(),     JavaScript(), Json(), Llvm(),
          Modelica(), Pascal(),  Perl(),   Php(),         Python(), Resource(), Ruby(),       Sql(),  Tcl(),
          Tex(),      Shell(),   Unreal(), VisualBasic(), WebIdl(), Xml(),      Yaml()};
}
