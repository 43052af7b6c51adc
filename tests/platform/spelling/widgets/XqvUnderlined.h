#pragma once
// Whether check-as-you-type has underlined anything in a document.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace xqvtest {

inline bool Underlined(QTextDocument* aDocument) {
  for (QTextBlock b = aDocument->begin(); b.isValid(); b = b.next())
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
      if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) return true;
  return false;
}

}  // namespace xqvtest
