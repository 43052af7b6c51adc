/*
 * Turns a rich-text document into one flat string and runs single search steps over it, each
 * selecting at most one hit. The text and regular-expression steps look through the string from
 * XqvLinearText and select through SelectLinearRange, so a string index has to equal a linear
 * position. The item step does without the string: Flatten lists container and item pairs, and the
 * walk begins at the caret's pair. Start points come from the control's selection or caret, so
 * repeated calls move on through the document.
 */
#include "Xqv.Cli.Forms.FindAndReplace.Search.h"

// Has to be defined before pcre2.h is included. With 16-bit code units PCRE2 offsets are QString
// indices and need no conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr QChar kObjectChar(0xFFFC);

// A table with one row and the cells "x" and "y" gives "\nx\ny\n". A null cell adds nothing.
void AppendLinearText(const TCustomRVData& aData, QString& aOut) {
  for (int i = 0; i < aData.ItemCount(); ++i) {
    if (i > 0 && aData.IsFromNewLine(i)) aOut += QLatin1Char('\n');
    const TCustomRVItemInfo* item = aData.GetItem(i);
    if (item->IsText()) {
      aOut += item->ItemText;
    } else if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (const TRVTableCellData* cell = table->Cell(r, c)) {
            aOut += QLatin1Char('\n');
            AppendLinearText(*cell, aOut);
          }
      aOut += QLatin1Char('\n');
    } else if (dynamic_cast<const TRVTabItemInfo*>(item)) {
      aOut += QLatin1Char('\t');
    } else {
      aOut += kObjectChar;
    }
  }
}

// Selects [aStart, aStart + aLength) when both ends lie in one container.
bool SelectLinearRange(TCustomRichViewEdit& anEdit, int aStart, int aLength) {
  TCustomRVData& root = anEdit.RVData();
  const TRVLinearPlace a = RVLinearToPlace(root, aStart);
  const TRVLinearPlace b = RVLinearToPlace(root, aStart + aLength);
  // Refused before the selection is touched, so the caller can try its next candidate from an
  // unchanged control.
  if (!a.Data || a.Data != b.Data) return false;
  anEdit.SetLinearSelection(aStart, aLength);
  return true;
}

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Looks only at the two neighbours; the text's ends count as boundaries. In "cat_1 cat" the word
// "cat" is refused at 0, because "_" follows, and accepted at 6.
bool IsWholeWord(const QString& aText, int aStart, int aLength) {
  if (aStart > 0 && IsWordChar(aText.at(aStart - 1))) return false;
  const int end = aStart + aLength;
  return end >= aText.size() || !IsWordChar(aText.at(end));
}

// Cells come before their table: text, a table with one single-item cell, text gives (root,0),
// (cell,0), (root,1), (root,2).
void Flatten(TCustomRVData& aData, std::vector<std::pair<TCustomRVData*, int>>& aOut) {
  for (int i = 0; i < aData.ItemCount(); ++i) {
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(aData.GetItem(i))) {
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cell(r, c)) Flatten(*cell, aOut);
    }
    aOut.emplace_back(&aData, i);
  }
}

}  // namespace

QString XqvLinearText(const TCustomRVData& aData) {
  QString out;
  AppendLinearText(aData, out);
  return out;
}

bool XqvSearchTextStep(TCustomRichViewEdit& anEdit, const QString& aText, const TXqvTextSearchOptions& anOptions) {
  QString needle = aText;
  // The pair goes first; replacing single "\r" first would turn one line break into two.
  needle.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  needle.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (needle.isEmpty()) return false;
  const QString text = XqvLinearText(anEdit.RVData());
  const Qt::CaseSensitivity cs = anOptions.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  int selStart = 0, selLength = 0;
  anEdit.GetLinearSelection(selStart, selLength);
  if (selStart < 0) selStart = 0;
  // The word test has to come first, because SelectLinearRange changes the selection when it
  // succeeds.
  const auto accepts = [&](int i) {
    return (!anOptions.WholeWord || IsWholeWord(text, i, int(needle.size()))) &&
           SelectLinearRange(anEdit, i, int(needle.size()));
  };
  if (anOptions.Downward) {
    for (int from = selStart + selLength; from <= text.size();) {
      const int i = int(text.indexOf(needle, from, cs));
      if (i < 0) return false;
      if (accepts(i)) return true;
      from = i + 1;
    }
    return false;
  }
  // With the selection at 10 and a needle of 3 the search starts at 7, so a hit ends at 10 or
  // earlier. After a refused hit at 0 the loop must end: lastIndexOf would count -1 from the end.
  for (int from = selStart - int(needle.size()); from >= 0;) {
    const int i = int(text.lastIndexOf(needle, from, cs));
    if (i < 0) return false;
    if (accepts(i)) return true;
    from = i - 1;
  }
  return false;
}

struct TXqvRegularExpression::TImpl {
  pcre2_code* Code = nullptr;
  pcre2_match_data* MatchData = nullptr;
};

TXqvRegularExpression::TXqvRegularExpression(const QString& aPattern, bool aMatchCase)
    : FImpl(std::make_unique<TImpl>()) {
  quint32 options = PCRE2_UTF | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF;
  if (!aMatchCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  FImpl->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(aPattern.utf16()), PCRE2_SIZE(aPattern.size()), options,
                              &error, &offset, nullptr);
  // The destructor does not run after this throw, but neither PCRE2 pointer holds anything yet.
  if (!FImpl->Code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(error, buffer, sizeof buffer / sizeof buffer[0]);
    const QString message = n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n) : QString();
    throw Exception(QStringLiteral("Invalid regular expression at offset %1: %2").arg(offset).arg(message));
  }
  FImpl->MatchData = pcre2_match_data_create_from_pattern(FImpl->Code, nullptr);
}

TXqvRegularExpression::~TXqvRegularExpression() {
  if (FImpl->MatchData) pcre2_match_data_free(FImpl->MatchData);
  if (FImpl->Code) pcre2_code_free(FImpl->Code);
}

// Writes into the shared MatchData although it is const, so one object serves one match at a time.
// PCRE2_NOTEMPTY keeps patterns such as "x*" from returning empty hits.
bool TXqvRegularExpression::Match(const QString& aSubject, int aFrom, int& aStart, int& aLength) const {
  if (aFrom < 0 || aFrom > aSubject.size()) return false;
  const int rc = pcre2_match(FImpl->Code, reinterpret_cast<PCRE2_SPTR>(aSubject.utf16()), PCRE2_SIZE(aSubject.size()),
                             PCRE2_SIZE(aFrom), PCRE2_NOTEMPTY, FImpl->MatchData, nullptr);
  // "No match" and matching errors are both negative, and both are reported as false.
  if (rc < 0) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FImpl->MatchData);
  aStart = int(ov[0]);
  aLength = int(ov[1] - ov[0]);
  return aLength > 0;
}

bool XqvSearchRegExStep(TCustomRichViewEdit& anEdit, const TXqvRegularExpression& anExpression) {
  const QString text = XqvLinearText(anEdit.RVData());
  // From the caret to the end: a match may end the document.
  int from = anEdit.GetLinearCaretPos();
  if (from < 0 || from >= text.size()) return false;
  int start = 0, length = 0;
  while (anExpression.Match(text, from, start, length)) {
    if (SelectLinearRange(anEdit, start, length)) return true;
    // A match across two containers cannot be selected: the search goes on
    // after its first character.
    from = start + (text.at(start).isHighSurrogate() ? 2 : 1);
  }
  return false;
}

bool XqvSearchItemStep(TCustomRichViewEdit& anEdit, const TXqvItemTest& aTest) {
  std::vector<std::pair<TCustomRVData*, int>> items;
  Flatten(anEdit.RVData(), items);
  TRVEditor& editor = anEdit.Editor();
  TCustomRVData* chosen = &editor.GetChosenData();
  std::pair<TCustomRVData*, int> from{chosen, editor.CaretItemNo()};
  bool after = false;
  if (editor.SelectionExists()) {
    int si = 0, so = 0, ei = 0, eo = 0;
    editor.GetSelectionBounds(si, so, ei, eo, true);
    from.second = ei;
    // Starting at the selected item again would return the same hit forever.
    after = true;
  }
  size_t first = 0;
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k] == from) {
      first = k + (after ? 1 : 0);
      break;
    }
  for (size_t k = first; k < items.size(); ++k) {
    auto [data, itemNo] = items[k];
    if (!aTest(*data, itemNo)) continue;
    const TCustomRVItemInfo* item = data->GetItem(itemNo);
    // Text offsets count from 1: "abc" is selected from 1 to 4, another item from 0 to 1.
    const int so = item->IsText() ? 1 : 0;
    const int eo = item->IsText() ? int(item->ItemText.size()) + 1 : 1;
    editor.SetCaretIn(*data, itemNo, so);
    editor.SetSelectionBounds(itemNo, so, itemNo, eo);
    return true;
  }
  return false;
}

void XqvCaretLineAndColumn(TCustomRichViewEdit& anEdit, int& aLine, int& aColumn) {
  const QString text = XqvLinearText(anEdit.RVData());
  const int caret = std::clamp(anEdit.GetLinearCaretPos(), 0, int(text.size()));
  // lastIndexOf counts a negative start from the end.
  const int lineStart = caret > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), caret - 1)) + 1 : 0;
  aLine = int(text.left(caret).count(QLatin1Char('\n'))) + 1;
  aColumn = caret - lineStart + 1;
}

void XqvShowSelection(TCustomRichViewEdit& anEdit) {
  if (auto* widget = dynamic_cast<TRVEditWidget*>(anEdit.Host)) {
    anEdit.ScrollToSelection();
    widget->AfterEdit();
  }
}
