/*
 * Checks the runtime helpers for exceptions, text formatting and delimited lists, then the
 * multi-handler event type. The helper tests compare fixed input with fixed results, while each
 * event test builds its own event and watches it through captured local variables. The handlers
 * change the state that the assertions read afterwards, so the order of adding, invoking and
 * counting matters.
 */
#include <gtest/gtest.h>

#include "Xqv.EventProc.h"
#include "Xqv.SysUtils.h"

namespace {
XQV_DECLARE_EXCEPTION(EXqvSampleException, Exception);
}

TEST(SysUtils, ExceptionKnowsItsClassName) {
  try {
    throw EXqvSampleException(QStringLiteral("Topic %s missing"), {QStringLiteral("A")});
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), QStringLiteral("EXqvSampleException"));
    EXPECT_EQ(e.Message(), QStringLiteral("Topic A missing"));
    EXPECT_EQ(XqvExceptionClassName(std::current_exception()), QStringLiteral("EXqvSampleException"));
  }
}

// Explicit indexes move the argument cursor: in "%1:s %0:s %s" the last %s takes argument 1, the
// one after 0, giving "y x y". A star takes its width from the list, so {4, 1} pads 1 to four
// places. Lowercase %x still prints uppercase digits.
TEST(SysUtils, FormatDirectives) {
  struct Case {
    const char* fmt;
    QVariantList args;
    const char* expected;
  } cases[] = {
      {"%s=%d", {QStringLiteral("a"), 5}, "a=5"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.3d", {7}, "007"},
      {"%x %.4X", {255, 10}, "FF 000A"},
      {"%.2f", {3.14159}, "3.14"},
      {"%f", {2}, "2.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%1:s %0:s %s", {QStringLiteral("x"), QStringLiteral("y")}, "y x y"},
      {"%*d", {4, 1}, "   1"},
      {"%.2s", {QStringLiteral("abcdef")}, "ab"},
      {"100%%", {}, "100%"},
      {"%d", {qlonglong(-9000000000LL)}, "-9000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.expected)) << c.fmt;
}

TEST(SysUtils, FormatMismatchRaisesConvertError) {
  EXPECT_THROW(Format(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%s %s"), {QStringLiteral("x")}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%"), {}), EConvertError);
  EXPECT_THROW(Format(QStringLiteral("%q"), {1}), EConvertError);
}

TEST(SysUtils, SplitDelimitedStrict) {
  EXPECT_EQ(XqvSplitDelimitedStrict(QStringLiteral("a,b, c"), QLatin1Char(',')),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" c")}));
  EXPECT_EQ(XqvSplitDelimitedStrict(QStringLiteral("\"x,y\",\"say \"\"hi\"\"\""), QLatin1Char(',')),
            (QStringList{QStringLiteral("x,y"), QStringLiteral("say \"hi\"")}));
  // Empty input gives no fields at all, yet a trailing delimiter opens one more, empty field: "a,"
  // gives two.
  EXPECT_TRUE(XqvSplitDelimitedStrict(QString(), QLatin1Char(',')).isEmpty());
  EXPECT_EQ(XqvSplitDelimitedStrict(QStringLiteral("a,"), QLatin1Char(',')),
            (QStringList{QStringLiteral("a"), QString()}));
}

TEST(EventProc, HandlersRunInOrderAndRemovalDuringInvokeIsHonoured) {
  TXqvEvent<int, QString&> ev;
  QStringList calls;
  // Captured by reference in the first handler, because the real id exists only after the second
  // Add returns.
  TXqvEvent<int, QString&>::HandlerId second = 0;
  ev.Add([&](int v, QString& s) {
    calls << QStringLiteral("first");
    s += QString::number(v);
    ev.Remove(second);  // removed while the event runs: not called again
  });
  second = ev.Add([&](int, QString&) { calls << QStringLiteral("second"); });
  ev.Add([&](int, QString& s) {
    calls << QStringLiteral("third");
    s += QLatin1Char('!');
  });
  QString text;
  ev.Invoke(7, text);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
  EXPECT_EQ(text, QStringLiteral("7!"));
  EXPECT_EQ(ev.Count(), 2);
}

TEST(EventProc, SubscriptionRemovesItsHandler) {
  TXqvEvent<> ev;
  int n = 0;
  {
    TXqvEventSubscription<TXqvEvent<>> sub(ev, [&] { ++n; });
    ev();
  }
  // Runs after the inner scope has destroyed sub, so n stays at 1.
  ev();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(ev.IsEmpty());
}
