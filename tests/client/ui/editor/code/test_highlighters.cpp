// The rule tables of the languages: the attribute each kind of construct
// gets, constructs that span lines, the template page's embedded languages,
// and the colour scheme files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "Xqv.Cli.Services.SyntaxHighlighter.h"
#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "XqvTestSupport.h"

namespace {

// The attribute name of every character of every line.
QList<QStringList> AttributeNames(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines) {
  // The whole text goes to the tokenizer in one call, because a construct opened on one line may
  // colour the next. The result is indexed like aLines, so tokens[i] belongs to aLines[i].
  QList<QStringList> result;
  const QList<TXqvSynTokens> tokens = XqvTokenizeText(aHighlighter, aLines);
  for (int i = 0; i < aLines.size(); ++i) {
    // One slot per character, all empty at first. A character that no token covers keeps the empty
    // name, so it also fails the comparison with a named attribute later.
    QStringList names(aLines[i].size());
    int expected = 0;
    for (const TXqvSynToken& t : tokens[i]) {
      // expected is the end of the previous token, so a gap and an overlap both fail here. Tokens
      // (0, 5) and (5, 1) pass, with expected going 0, 5, 6, while a second token at 6 would
      // report a gap. The check is not fatal, so the remaining tokens are still read.
      EXPECT_EQ(t.Start, expected) << "tokens leave a gap in: " << aLines[i].toStdString();
      // A token may carry no attribute, and its characters then get an empty name instead of a
      // null pointer being followed. The token must lie inside the line, because k indexes names
      // directly.
      for (int k = t.Start; k < t.Start + t.Length; ++k) names[k] = t.Attribute ? t.Attribute->Name : QString();
      expected = t.Start + t.Length;
    }
    // The last token must reach the end of the line, trailing blanks included. An empty line
    // passes without any token, since 0 equals 0.
    EXPECT_EQ(expected, aLines[i].size()) << aLines[i].toStdString();
    result.append(names);
  }
  return result;
}

// One expectation about a snippet. Line counts from 0 in the split code. Because the text is
// searched from the start of the line, a short Text must not occur earlier there: "a" in the XML
// row works since no "a" comes before the attribute.
struct TPart {
  int Line;
  const char* Text;  // its first occurrence on that line
  const char* Attribute;
};
// A piece of code with the expectations about it. Language must be spelled exactly as registered,
// and each "\n" in Code starts the next line that TPart::Line counts.
struct TSnippet {
  const char* Language;
  const char* Code;
  std::vector<TPart> Parts;
};

const TSnippet kSnippets[] = {
    {"ObjectPascal",
     "BEGIN // note\n  s := 'it''s'; {$R+} x := $1F; (* long\nline *) end.",
     {{0, "BEGIN", "Reserved_Word"}, {0, "// note", "Comment"}, {1, "'it''s'", "String"}, {1, "{$R+}", "Directive"},
      {1, "$1F", "Number"}, {1, "(* long", "Comment"}, {2, "line *)", "Comment"}, {2, "end", "Reserved_Word"},
      {1, "s", "Identifier"}}},
    {"HTML",
     "<a href=\"x.html\">Link &amp; more</a><!-- c\nstill --> <br/>",
     {{0, "<a", "Tag"}, {0, "href", "Attribute_Name"}, {0, "\"x.html\"", "Attribute_Value"}, {0, "Link", "Text"},
      {0, "&amp;", "Escape"}, {0, "<!-- c", "Comment"}, {1, "still -->", "Comment"}, {1, "<br/>", "Tag"}}},
    {"CascadingStyleSheet",
     "body, p.x { color: #FF0000; margin: 0 auto !important; } /* c\nc */ a:hover {}",
     {{0, "body", "Selector"}, {0, "p.x", "Selector"}, {0, "color", "Property"}, {0, "#FF0000", "Number"},
      {0, "auto", "Value"}, {0, "!important", "Important"}, {0, "/* c", "Comment"}, {1, "c */", "Comment"},
      {1, "a:hover", "Selector"}}},
    {"JavaScript",
     "function greet() { return 'a' + `t\nx` + 1; } // c",
     {{0, "function", "Reserved_Word"}, {0, "'a'", "String"}, {0, "`t", "String"}, {1, "x`", "String"},
      {1, "1", "Number"}, {1, "// c", "Comment"}, {0, "{", "Symbol"}, {0, "greet", "Identifier"}}},
    {"XML",
     "<?xml version=\"1.0\"?><r a='1'>t &lt; <![CDATA[x<y]]></r>",
     {{0, "<?xml version=\"1.0\"?>", "Processing_Instruction"}, {0, "<r", "Element_Name"}, {0, "a", "Attribute_Name"},
      {0, "'1'", "Attribute_Value"}, {0, "&lt;", "Entity_Reference"}, {0, "<![CDATA[x<y]]>", "CDATA_Section"}}},
    {"CandCPlusPlus",
     "#include <x.h>\nint main() { /* c */ return 0x1F; } // end\nchar c = '\\'';",
     {{0, "#include <x.h>", "Preprocessor"}, {1, "int", "Reserved_Word"}, {1, "/* c */", "Comment"},
      {1, "0x1F", "Number"}, {1, "main", "Identifier"}, {1, "// end", "Comment"}, {2, "'\\''", "String"}}},
    {"Python",
     "def f(x):  # c\n    return \"\"\"doc\nmore\"\"\" + 'a'\n@dec",
     {{0, "def", "Reserved_Word"}, {0, "# c", "Comment"}, {1, "\"\"\"doc", "String"}, {2, "more\"\"\"", "String"},
      {2, "'a'", "String"}, {2, "+", "Symbol"}, {3, "@dec", "Decorator"}}},
    {"SQL",
     "select name, CAST(a AS VARCHAR) FROM t WHERE id = 'it''s' -- c\n/* c */ 42",
     {{0, "select", "Reserved_Word"}, {0, "FROM", "Reserved_Word"}, {0, "name", "Identifier"},
      {0, "VARCHAR", "Data_Type"}, {0, "CAST", "Function"}, {0, "'it''s'", "String"}, {0, "-- c", "Comment"},
      {1, "/* c */", "Comment"}, {1, "42", "Number"}}},
    {"JSON",
     "{\"key\": \"value\", \"n\": -1.5e3, \"b\": true}",
     {{0, "\"key\"", "Attribute"}, {0, "\"value\"", "String"}, {0, "-1.5e3", "Number"}, {0, "true", "Reserved_Word"},
      {0, "{", "Symbol"}}},
    {"INI",
     "[Section]\nkey = value\n; comment\nn=42",
     {{0, "[Section]", "Section"}, {1, "key", "Key"}, {1, "value", "String"}, {1, "=", "Symbol"},
      {2, "; comment", "Comment"}, {3, "42", "Number"}}},
    {"UNIXShellScript",
     "if [ -n \"$HOME\" ]; then echo ${x} $1 # c; fi",
     {{0, "if", "Reserved_Word"}, {0, "\"$HOME\"", "String"}, {0, "${x}", "Variable"}, {0, "$1", "Variable"},
      {0, "# c; fi", "Comment"}}},
    {"YAML",
     "key: value # c\n- item: 'q'\n---",
     {{0, "key", "Key"}, {0, "# c", "Comment"}, {1, "item", "Key"}, {1, "'q'", "String"}, {2, "---", "Directive"}}},
    {"MS-DOS_Batch",
     "@echo off\nREM note\n:start\nset X=%PATH%",
     {{0, "echo", "Reserved_Word"}, {1, "REM note", "Comment"}, {2, ":start", "Label"}, {3, "%PATH%", "Variable"}}},
    {"TeX",
     "\\section{Title} % c\n$x$",
     {{0, "\\section", "Control_Sequence"}, {0, "{", "Brace"}, {0, "Title", "Text"}, {0, "% c", "Comment"},
      {1, "$", "Math"}}},
};

}  // namespace

// Looks up each part of each snippet and compares the attribute of all its characters, so a token
// that ends too early or starts too late is caught too.
TEST(CodeHighlighters, SnippetsGetTheAttributesOfTheirConstructs) {
  for (const TSnippet& s : kSnippets) {
    SCOPED_TRACE(s.Language);
    const auto h = XqvCreateSynHighlighter(QString::fromLatin1(s.Language));
    ASSERT_TRUE(h);
    const QStringList lines = XqvSplitCodeLines(QString::fromUtf8(s.Code));
    const QList<QStringList> names = AttributeNames(*h, lines);
    for (const TPart& p : s.Parts) {
      const QString text = QString::fromUtf8(p.Text);
      const int at = int(lines[p.Line].indexOf(text));
      // A part that is not on its line would give -1 and index in front of the list. The assertion
      // is fatal and ends the whole test, so the snippets after it are not checked in that run.
      ASSERT_GE(at, 0) << p.Text;
      for (int k = at; k < at + text.size(); ++k)
        EXPECT_EQ(names[p.Line][k].toStdString(), p.Attribute) << p.Text << " at " << k - at;
    }
  }
}

// Pins the registry's names and their order, then runs one mixed sample through each language. The
// sample has no expected colours; what counts is that the tokens cover it without gaps.
TEST(CodeHighlighters, EveryLanguageIsRegisteredUnderItsCodeAndTokenizesAnyText) {
  const QStringList expected = {
      "x86Assembly", "AWK",      "MS-DOS_Batch", "COBOL",         "CandCPlusPlus",   "CSharp",     "CascadingStyleSheet",
      "BorlandForms", "Eiffel",  "Fortran",      "Haskell",       "HTML",            "INI",        "InnoSetupScript",
      "Java",        "JavaScript", "JSON",       "LLVM IR",       "Modelica",        "ObjectPascal", "Perl",
      "PHP",         "Python",   "Resource",     "Ruby",          "SQL",             "TclTk",      "TeX",
      "UNIXShellScript", "Unreal", "VisualBasic", "Web IDL",      "XML",             "YAML"};
  QStringList names;
  for (const TXqvSynLanguage& l : XqvSynLanguages()) names << l.Name;
  // The lists are compared in order, so a new language has to be entered in expected at the same
  // position it has in the registry.
  EXPECT_EQ(names, expected);
  // A text with a bit of every language's syntax, unterminated constructs
  // included: every language covers every character and keeps its state.
  const QStringList sample = XqvSplitCodeLines(QStringLiteral(
      "<%= x %> <tag a=\"1\" b='2'> &amp; {$I x} (* c *) { c } /* c */ // c # c ; c -- c ' c\n"
      "\"unterminated 'str `tick \\\"esc\\\" $var ${v} %v% @a [s] key: v = 1.5e3 0x1F #FF0000\n"
      "\"\"\" ''' <!-- <![CDATA[ {- =begin \\cmd{x} $m$ \xc3\xa9\xe2\x82\xac\t\ttabs   "));
  for (const TXqvSynLanguage& l : XqvSynLanguages()) {
    SCOPED_TRACE(l.Name.toStdString());
    const auto h = l.Create();
    // The name in the registry and the one the highlighter reports must agree, since scheme files
    // are named after the first and highlighters are created by it.
    ASSERT_EQ(h->LanguageName(), l.Name);
    // The set drops duplicates, so it is smaller than the attribute list as soon as two share a
    // name. Names must be unique because a scheme file's sections address attributes by name.
    QSet<QString> attributes;
    for (const TXqvSynAttribute& a : h->Attributes()) attributes.insert(a.Name);
    EXPECT_EQ(attributes.size(), int(h->Attributes().size())) << "attribute names repeat";
    // The returned names are not needed here; the coverage checks inside AttributeNames do the
    // testing.
    AttributeNames(*h, sample);
  }
  // The lookup minds the case: "ObjectPascal" is registered, "objectpascal" gives null and no
  // fallback highlighter.
  EXPECT_EQ(XqvCreateSynHighlighter(QStringLiteral("objectpascal")), nullptr);
}

// Checks which highlighter owns a piece of a mixed page. Attributes are compared by address, not
// by name, because names like "Comment" or "String" occur in several languages and would not tell
// them apart.
TEST(CodeHighlighters, TemplatePagesHandTheirPartsToTheEmbeddedLanguages) {
  const auto multi = XqvCreateTemplateHighlighter();
  // Fatal, because the schemes are taken by fixed index below, up to 5.
  ASSERT_EQ(multi->Schemes().size(), 6u);
  const QStringList lines = XqvSplitCodeLines(QStringLiteral(
      "<p class=\"a\"><% PrintLn('x'); { c\n} %></P>\n<STYLE>\nbody { color: red; }\n</style><script>var s = 'j';</script>"));
  const QList<TXqvSynTokens> tokens = XqvTokenizeText(*multi, lines);
  // Finds the token that covers the first character of aText, its range being Start up to but not
  // including Start + Length. For text that is not on the line, at is -1, no token matches and the
  // result is null.
  const auto attributeAt = [&](int aLine, const QString& aText) -> const TXqvSynAttribute* {
    const int at = int(lines[aLine].indexOf(aText));
    for (const TXqvSynToken& t : tokens[aLine])
      if (at >= t.Start && at < t.Start + t.Length) return t.Attribute;
    return nullptr;
  };
  // The positions are part of what is tested: 5 is the Pascal part, 1 the style sheet and 4 the
  // script. The references point into multi, which has to stay alive as long as they are used.
  TXqvSynHighlighter& pascal = *multi->Schemes()[5].Highlighter;
  TXqvSynHighlighter& css = *multi->Schemes()[1].Highlighter;
  TXqvSynHighlighter& js = *multi->Schemes()[4].Highlighter;
  EXPECT_EQ(attributeAt(0, QStringLiteral("<p")), multi->Attribute(QStringLiteral("Tag")));
  EXPECT_EQ(attributeAt(0, QStringLiteral("'x'")), pascal.Attribute(QStringLiteral("String")));
  EXPECT_EQ(attributeAt(0, QStringLiteral("{ c")), pascal.Attribute(QStringLiteral("Comment")));
  // The comment and the Pascal part go on to the next line; the end marker
  // belongs to the page again (compared without regard to case).
  EXPECT_EQ(attributeAt(1, QStringLiteral("}")), pascal.Attribute(QStringLiteral("Comment")));
  // The tag directly follows "%>", so the change back to the page's own rules has to happen in the
  // middle of a line.
  EXPECT_EQ(attributeAt(1, QStringLiteral("</P>")), multi->Attribute(QStringLiteral("Tag")));
  EXPECT_EQ(attributeAt(3, QStringLiteral("color")), css.Attribute(QStringLiteral("Property")));
  EXPECT_EQ(attributeAt(4, QStringLiteral("var")), js.Attribute(QStringLiteral("Reserved_Word")));
  // The end tag closes the script part on the line where that part began, and is itself coloured
  // by the page.
  EXPECT_EQ(attributeAt(4, QStringLiteral("</script>")), multi->Attribute(QStringLiteral("Tag")));
}

// Covers the order of the two folders, entries that cannot be read, and a save and load round
// trip. The same SQL.ini in the user folder is overwritten on the way, so the order of the steps
// matters.
TEST(CodeHighlighters, SchemeFilesChangeOnlyWhatTheyName) {
  xqvtest::TempDir user, system;
  // The file is closed when f goes out of scope, so its content is complete before a scheme is
  // loaded. A failed open leaves only this lambda, and the test goes on.
  const auto write = [](const QString& aFile, const QByteArray& aText) {
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aText);
  };
  const auto builtIn = XqvCreateSynHighlighter(QStringLiteral("SQL"));
  // Only a style for one attribute: its colours and every other attribute stay.
  write(user.file(QStringLiteral("SQL.ini")), "[Reserved_Word]\r\nStyle=6\r\n[Unknown]\r\nStyle=1\r\n");
  write(system.file(QStringLiteral("SQL.ini")), "[Comment]\r\nForeground=255\r\n[Number]\r\nForeground=65280\r\n");
  auto sql = XqvCreateSynHighlighter(QStringLiteral("SQL"));
  ASSERT_TRUE(XqvLoadSynScheme(*sql, user.path(), system.path()));
  for (size_t i = 0; i < sql->Attributes().size(); ++i) {
    TXqvSynAttribute expected = builtIn->Attributes()[i];
    // Style=6 in the file is a set of bits, 2 + 4, and must come back as these two flags together.
    // The unknown section has no counterpart and must not disturb the others.
    if (expected.Name == QLatin1String("Reserved_Word")) expected.Style = xfsItalic | xfsUnderline;
    // The user file shadows the program's one completely.
    EXPECT_EQ(sql->Attributes()[i], expected) << expected.Name.toStdString();
  }
  // Without a user file the program's file is read.
  auto fromSystem = XqvCreateSynHighlighter(QStringLiteral("SQL"));
  // The first folder is a fresh, empty one, so no user file is found. The temporary lives until
  // the end of the full expression, thus through the call.
  ASSERT_TRUE(XqvLoadSynScheme(*fromSystem, xqvtest::TempDir().path(), system.path()));
  EXPECT_EQ(fromSystem->Attribute(QStringLiteral("Comment"))->Foreground, 255u);
  EXPECT_EQ(fromSystem->Attribute(QStringLiteral("Number"))->Foreground, 65280u);
  // A broken file changes nothing it cannot read.
  write(user.file(QStringLiteral("SQL.ini")),
        "[[[\n=\n[Comment]\nForeground=abc\nBackground=-5\nStyle=x\n\x01\x02binary\n[Number]\nBackground=536870911\n");
  auto broken = XqvCreateSynHighlighter(QStringLiteral("SQL"));
  // The result is not checked, as only the attributes matter here. The empty second path offers no
  // program file that could hide what the broken one did.
  XqvLoadSynScheme(*broken, user.path(), QString());
  EXPECT_EQ(broken->Attributes(), builtIn->Attributes());
  // Written and read again, every attribute comes back.
  sql->Attribute(QStringLiteral("String"))->Background = 0x123456;
  // By now sql differs from the built-in scheme in a style and a background. The new highlighter
  // starts with built-in values, so equality below shows that the file carried both.
  ASSERT_TRUE(sql->SaveToFile(user.file(QStringLiteral("again.ini"))));
  auto again = XqvCreateSynHighlighter(QStringLiteral("SQL"));
  ASSERT_TRUE(again->LoadFromFile(user.file(QStringLiteral("again.ini"))));
  EXPECT_EQ(again->Attributes(), sql->Attributes());
}

// The program's scheme files are the built-in colours as the save routine
// writes them (XQV_UPDATE_GOLDEN=1 writes them again after a change).
TEST(CodeHighlighters, TheProgramsSchemeFilesAreTheBuiltInSchemes) {
  const QString source = QStringLiteral(XQV_TEST_DATA_DIR "/../../../../../resources/Syntax");
  // Only the value 1 switches to writing; an unset or non-numeric variable reads as 0.
  const bool update = qEnvironmentVariableIntValue("XQV_UPDATE_GOLDEN") == 1;
  if (update) QDir().mkpath(source);
  for (const TXqvSynLanguage& l : XqvSynLanguages()) {
    const auto h = l.Create();
    const QString file = QDir(source).filePath(l.Name + QStringLiteral(".ini"));
    // In update mode the file is written first and then goes through the same comparison, so a
    // save routine that disagrees with SchemeText still fails.
    if (update) ASSERT_TRUE(h->SaveToFile(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    // The file is opened without text translation, so line ends count in the comparison as well.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), h->SchemeText()) << file.toStdString();
    // Installed beside the program.
    EXPECT_TRUE(QFile::exists(QDir(xqvtest::binDir()).filePath(QStringLiteral("Syntax/") + l.Name + ".ini")));
  }
  // The loop finds a missing file but not a surplus one. Equal counts also catch the file of a
  // language that is no longer registered.
  EXPECT_EQ(QDir(source).entryList({QStringLiteral("*.ini")}, QDir::Files).size(), XqvSynLanguages().size());
}
