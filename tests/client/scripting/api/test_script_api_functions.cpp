// The global functions of "XqvApi" and the class TXqvUtils: one table of
// calls, each made through a script and directly on the services behind it,
// with the same result; a few results the templates rely on are pinned.
#include <gtest/gtest.h>

#include <functional>

#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "XqvApiTestSupport.h"

namespace {

// Looked up in the global container on each call, so the service has to be registered by the time
// a lambda of the table runs, not when the table is built.
IXqvCliServiceUtils& Utils() { return *xqv::di::GlobalContainer().Resolve<IXqvCliServiceUtils>(); }
IXqvCliServiceStrings& Strings() { return *xqv::di::GlobalContainer().Resolve<IXqvCliServiceStrings>(); }
IXqvCliServiceApiUtils& ApiUtils() { return *xqv::di::GlobalContainer().Resolve<IXqvCliServiceApiUtils>(); }

// One row is one comparison. The script text and the lambda must describe the same call with the
// same arguments, default values written out on the C++ side, because nothing else ties the two
// together.
struct TCall {
  const char* script;              // an expression of the script (UTF-8)
  // Returns text because the script's side is captured as printed text; rows with a numeric result
  // convert it with QString::number to match.
  std::function<QString()> direct;  // the same call on the service
  // Null means that only the agreement of both sides is checked. An empty string is a real
  // expectation: the row for FilterAlphaNumericString('') pins an empty result.
  const char* pinned = nullptr;     // the result, where it is fixed
};

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST(ScriptApiFunctions, ThroughAScriptAndDirectlyTheSame) {
  auto host = xqvtest::NewApiHost();
  // The same characters as in the literal of the two HTMLEncode rows. Their lambdas capture it by
  // reference, so it has to stay alive until the loop below has called them.
  const QString text = U("Caf\xc3\xa9 <b>&\"x\"</b> \xe2\x82\xac \xe2\x84\xa2");
  // Colours carry red in the lowest byte: '#0080FF' is 0 + 128 * 256 + 255 * 65536 = 16744448, and
  // '#FF0000' is 255. The three flags of FilterAlphaNumericString keep spaces, underscores and
  // hyphens in that order, so 'a b_c-d' with False, True, False gives "ab_cd". Some literals are
  // split, as in "b\xc3\xbc" "cher", because a hex escape takes in every hex digit that follows
  // and would swallow the c.
  const QList<TCall> calls = {
      // the global functions
      {"HTMLEncode('Caf\xc3\xa9 <b>&\"x\"</b> \xe2\x82\xac \xe2\x84\xa2')", [&] { return Utils().HTMLEncode(text); }},
      {"HTMLDecode('&eacute;&amp;&#x41;&#65;&lt;')", [] { return Utils().HTMLDecode(QStringLiteral("&eacute;&amp;&#x41;&#65;&lt;")); },
       "&eacute;&AA<"},
      {"HTMLEscape('\xc3\xa9\"&''<>')", [] { return Utils().HTMLEscape(U("\xc3\xa9\"&'<>")); }, "\xc3\xa9&quot;&amp;&#39;&lt;&gt;"},
      {"HTMLToText('<p>a<br>b</p><div>c</div>')", [] { return Utils().HTMLToText(QStringLiteral("<p>a<br>b</p><div>c</div>")); }},
      {"JSEncode('a/b 9\xc3\xa9\xe2\x82\xac')", [] { return Utils().JSEncode(U("a/b 9\xc3\xa9\xe2\x82\xac")); }, "a/b%209%u00E9%u20AC"},
      {"JSEscapeQuote('it''s \"x\" \\')", [] { return Utils().JSEscapeQuote(QStringLiteral("it's \"x\" \\")); }, "it\\'s \\\"x\\\" \\"},
      {"HexToTColor('#FF0000')", [] { return QString::number(Utils().HexToTColor(QStringLiteral("#FF0000"))); }, "255"},
      {"HexToTColor('FF0000')", [] { return QString::number(Utils().HexToTColor(QStringLiteral("FF0000"))); }, "255"},
      {"HexToTColor('#F00')", [] { return QString::number(Utils().HexToTColor(QStringLiteral("#F00"))); }, "0"},
      {"HexToTColor('zz0000')", [] { return QString::number(Utils().HexToTColor(QStringLiteral("zz0000"))); }, "0"},
      {"HexToTColor('#0080FF')", [] { return QString::number(Utils().HexToTColor(QStringLiteral("#0080FF"))); }, "16744448"},
      {"TColorToHex(255)", [] { return Utils().TColorToHex(TColor(255)); }, "FF0000"},
      {"TColorToHex(16744448)", [] { return Utils().TColorToHex(TColor(16744448)); }, "0080FF"},
      {"TColorToHex('255')", [] { return Utils().TColorToHex(QStringLiteral("255")); }, "FF0000"},
      {"TColorToHex('abc')", [] { return Utils().TColorToHex(QStringLiteral("abc")); }, "000000"},
      {"FilterString('\xc3\x87\xc3\xa0 va_bien-l\xc3\xa0 !')",
       [] { return Strings().FilterAlphaNumericString(U("\xc3\x87\xc3\xa0 va_bien-l\xc3\xa0 !"), false, true, false); },
       "Cava_bienla"},
      {"FilterString('\xc3\x87\xc3\xa0 va_bien', True)",
       [] { return Strings().FilterAlphaNumericString(U("\xc3\x87\xc3\xa0 va_bien"), true, true, false); }, "Ca va_bien"},
      {"FilterAlphaNumericString('a b_c-d')", [] { return Strings().FilterAlphaNumericString(QStringLiteral("a b_c-d"), false, true, false); },
       "ab_cd"},
      {"FilterAlphaNumericString('a b_c-d', False, False, False)",
       [] { return Strings().FilterAlphaNumericString(QStringLiteral("a b_c-d"), false, false, false); }, "abcd"},
      {"FilterAlphaNumericString('a b_c-d', True, True, True)",
       [] { return Strings().FilterAlphaNumericString(QStringLiteral("a b_c-d"), true, true, true); }, "a b_c-d"},
      {"FilterAlphaNumericString('')", [] { return Strings().FilterAlphaNumericString(QString(), false, true, false); }, ""},
      // TXqvUtils, through its global without an object
      {"XqvUtils.HTMLEncode('Caf\xc3\xa9 <b>&\"x\"</b> \xe2\x82\xac \xe2\x84\xa2')", [&] { return ApiUtils().HTMLEncode(text); }},
      {"XqvUtils.HTMLEscape('\xc3\xa9<')", [] { return ApiUtils().HTMLEscape(U("\xc3\xa9<")); }, "\xc3\xa9&lt;"},
      {"XqvUtils.HTMLDecode('&quot;&#8364;')", [] { return ApiUtils().HTMLDecode(QStringLiteral("&quot;&#8364;")); }},
      {"XqvUtils.HTMLToText('<ul><li>x</li></ul>')", [] { return ApiUtils().HTMLToText(QStringLiteral("<ul><li>x</li></ul>")); }},
      {"XqvUtils.IdnEncode('b\xc3\xbc" "cher.example')", [] { return ApiUtils().IdnEncode(U("b\xc3\xbc" "cher.example")); },
       "xn--bcher-kva.example"},
      {"XqvUtils.IdnDecode('xn--bcher-kva.example')", [] { return ApiUtils().IdnDecode(QStringLiteral("xn--bcher-kva.example")); },
       "b\xc3\xbc" "cher.example"},
      {"XqvUtils.JSEncode('\xc3\xa9')", [] { return ApiUtils().JSEncode(U("\xc3\xa9")); }},
      {"XqvUtils.UrlEncode('a b%zz%41/\xc3\xa9')", [] { return ApiUtils().UrlEncode(U("a b%zz%41/\xc3\xa9")); }},
      {"XqvUtils.UrlDecode('a%20b+c%C3%A9')", [] { return ApiUtils().UrlDecode(QStringLiteral("a%20b+c%C3%A9")); }},
      {"XqvUtils.HexToTColor('#FF0000')", [] { return QString::number(ApiUtils().HexToTColor(QStringLiteral("#FF0000"))); }, "255"},
      {"XqvUtils.TColorToHex(255)", [] { return ApiUtils().TColorToHex(TColor(255)); }, "FF0000"},
      {"XqvUtils.TColorToHex('abc')", [] { return ApiUtils().TColorToHex(QStringLiteral("abc")); }, "000000"},
      {"XqvUtils.FilterAlphaNumericString('a b_c-d')",
       [] { return ApiUtils().FilterAlphaNumericString(QStringLiteral("a b_c-d"), false, true, false); }, "ab_cd"},
      {"XqvUtils.MarkdownSlugify('Hello, World!')", [] { return ApiUtils().MarkdownSlugify(QStringLiteral("Hello, World!")); }},
      {"XqvUtils.MarkdownSlugify('!!!')", [] { return ApiUtils().MarkdownSlugify(QStringLiteral("!!!")); }, "section"},
      {"XqvUtils.MarkdownSlugify('')", [] { return ApiUtils().MarkdownSlugify(QString()); }, "section"},
  };
  // All rows go into one script that is compiled once, so a single row that does not compile fails
  // the whole test at the ASSERT on r.ran.
  QString script;
  QStringList expected;
  for (const TCall& c : calls) {
    // Character 1 ends each value instead of a line break, so a result that itself contains line
    // breaks, as plain text made from HTML can, stays in one piece.
    script += QStringLiteral("Print(") + U(c.script) + QStringLiteral("); Print(#1);\n");
    // Called once and kept, so the pinned check and the later comparison with the script look at
    // the same value.
    const QString direct = c.direct();
    expected << direct;
    // Only the direct result is held against the pinned text; the script's result is tied to it
    // through the comparison at the end. EXPECT lets the remaining rows still be collected, which
    // keeps expected in step with calls.
    if (c.pinned) EXPECT_EQ(direct.toStdString(), c.pinned) << c.script;
  }
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, script);
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // The separator follows each value, also the last one, so n rows split into n + 1 parts.
  QStringList got = r.out.split(QChar(1));
  // Removes the empty part behind the last separator. It has to come before the size check, which
  // would otherwise be off by one; text in that part would mean output after the last row.
  ASSERT_EQ(got.takeLast(), QString());
  // Must stop the test on a mismatch, since the loop uses one index for got, expected and calls.
  ASSERT_EQ(got.size(), expected.size());
  for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << calls[i].script;
}

// MarkdownSlugify with Seen: the array is written back, one entry per
// title; the numbers continue after the highest one already used.
TEST(ScriptApiFunctions, SlugsAreMadeUniqueAgainstSeen) {
  auto host = xqvtest::NewApiHost();
  // The arguments of PrintLn are evaluated from left to right, which the script depends on:
  // Length(seen) and seen[0] are read after the three calls have changed the array.
  const xqvtest::TScriptRun r = xqvtest::RunScript(*host, QStringLiteral(R"(
var seen: TStringDynArray;
PrintLn(XqvUtils.MarkdownSlugify('Intro', seen), ' ', XqvUtils.MarkdownSlugify('Intro', seen), ' ',
        XqvUtils.MarkdownSlugify('Intro', seen), ' ', Length(seen), ' ', seen[0]);
var other: TStringDynArray := ['intro-5', 'Other'];
PrintLn(XqvUtils.MarkdownSlugify('Intro', other), ' ', Length(other), ' ', other[0], ' ', other[1]);
PrintLn(XqvUtils.MarkdownSlugify('Other', other), ' ', other[1]);
)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // The same list is handed to all three calls and carries the state between them; a fresh one per
  // call would give "intro" three times.
  QStringList seen;
  QStringList direct;
  for (int i = 0; i < 3; ++i) direct << ApiUtils().MarkdownSlugify(QStringLiteral("Intro"), seen);
  EXPECT_EQ(direct, QStringList({QStringLiteral("intro"), QStringLiteral("intro-2"), QStringLiteral("intro-3")}));
  // Three calls for 'Intro' leave one entry, rewritten to the last slug, "intro-3". With 'intro-5'
  // already present the next slug is "intro-6", which replaces entry 0 and leaves 'Other' alone.
  // 'Other' then matches without regard to case, gives "other-2" and is itself overwritten.
  EXPECT_EQ(r.out.toStdString(), "intro intro-2 intro-3 1 intro-3\r\nintro-6 2 intro-6 Other\r\nother-2 other-2\r\n");
  // a literal cannot stand for the var parameter
  EXPECT_FALSE(xqvtest::RunScript(*host, QStringLiteral("PrintLn(XqvUtils.MarkdownSlugify('a', ['b']));"), false).compiled);
}
