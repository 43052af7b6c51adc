// Splits arbitrary text as generated HTML of two topics: the tokenizer and
// the splitter must never crash or loop, every piece belongs to a key that
// was asked for, each key at most once, and text without any "<" is never
// changed by tokenizing.
#include <QSet>
#include <QString>

#include <cstdlib>

#include "Xqv.Cli.Generators.HtmlSplit.h"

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
  return 0;
}
