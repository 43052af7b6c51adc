// Splits arbitrary text as generated HTML of two topics: the tokenizer and
// the splitter must never crash or loop, every piece belongs to a key that
// was asked for, each key at most once, and text without any "<" is never
// changed by tokenizing. The input also stands in the middle of a build of
// 300 topics (where the split goes in stretches on several threads): the
// pieces must be those of the single walk, also when they may be parts of
// the HTML's text.
#include <QSet>
#include <QString>

#include <cstdlib>

#include "Xqv.Cli.Generators.HtmlSplit.h"
#include "Xqv.Parallel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const QStringList keys = {QStringLiteral("A-C"), QStringLiteral("B-C")};
  TXqvHtmlSplitHooks hooks;
  hooks.NewHref = [](const QString& h) { return h + QStringLiteral("#x"); };
  hooks.AdjustImage = [](const QString& t, const QString&, const QString&) { return t; };
  QSet<QString> seen;
  for (const auto& [key, text] : XqvSplitHtml(html, keys, hooks)) {
    if (!keys.contains(key) || seen.contains(key)) std::abort();
    seen.insert(key);
  }
  QString joined;
  XqvTokenizeHtml(html, [&](const TXqvHtmlToken& t) {
    if (t.Kind == TXqvHtmlTokenKind::Text) joined += t.Text;
  });
  if (!html.contains(u'<') && joined != html) std::abort();

  static const QStringList many = [] {
    QStringList k;
    for (int i = 0; i < 300; ++i) k << QStringLiteral("T%1-C").arg(i);
    return k;
  }();
  QString build;
  for (int i = 0; i < many.size(); ++i) {
    build += QStringLiteral("<p><br class=\"_XqvHtmlSepar\" id=\"%1S\"/></p><p>t</p>").arg(many[i]);
    if (i == 63 || i == 200) build += html;
    build += QStringLiteral("<p><br class=\"_XqvHtmlSepar\" id=\"%1E\"/></p>\r\n").arg(many[i]);
  }
  XqvSetParallelThreads(1);
  const auto one = XqvSplitHtml(build, many, hooks);
  QString own = build;
  if (XqvSplitHtmlSharing(own, many, hooks) != one) std::abort();
  XqvSetParallelThreads(4);
  const auto shared = XqvSplitHtml(build, many, hooks);
  own = build;
  if (XqvSplitHtmlSharing(own, many, hooks) != one) std::abort();
  XqvSetParallelThreads(0);
  if (one != shared) std::abort();
  return 0;
}
