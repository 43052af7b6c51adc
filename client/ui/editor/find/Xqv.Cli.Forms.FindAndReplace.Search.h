#pragma once
// The search steps of the find and replace window over one rich-text edit
// control: plain text and regular expressions over the document's text in
// linear positions, and the item walk that tests items one by one (library
// items, hyperlinks, styles). Each step starts at the caret or after the
// selection and, when it finds, selects the occurrence.
#include <QString>
#include <functional>
#include <memory>

class TCustomRVData;
class TCustomRichViewEdit;
class TCustomRVItemInfo;

// The document's text with one character per linear position step
// (Xqv.RichText.Linear.h): text items their characters, a paragraph or line
// start "\n", a tab item "\t", another item U+FFFC, and inside a table "\n"
// for each cell start and for the table's end. Character i lies between the
// linear positions i and i + 1.
QString XqvLinearText(const TCustomRVData& aData);

struct TXqvTextSearchOptions {
  bool MatchCase = false;
  bool WholeWord = false;
  bool Downward = true;
};

// One text search step: downward the first occurrence after the selection
// (from the caret when there is none), upward the last one that ends before
// it. An occurrence whose ends lie in different text containers (two cells)
// is passed over. True when one was selected.
bool XqvSearchTextStep(TCustomRichViewEdit& anEdit, const QString& aText, const TXqvTextSearchOptions& anOptions);

// A compiled regular expression (multi-line, caseless unless aMatchCase).
// The constructor raises the compiler's message for a bad pattern.
class TXqvRegularExpression {
 public:
  TXqvRegularExpression(const QString& aPattern, bool aMatchCase);
  ~TXqvRegularExpression();
  TXqvRegularExpression(const TXqvRegularExpression&) = delete;
  TXqvRegularExpression& operator=(const TXqvRegularExpression&) = delete;
  // The first non-empty match at or after aFrom: its start and length;
  // false when there is none.
  bool Match(const QString& aSubject, int aFrom, int& aStart, int& aLength) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// One regular-expression step, always forward from the caret: the first
// non-empty match whose ends lie in one text container is selected.
bool XqvSearchRegExStep(TCustomRichViewEdit& anEdit, const TXqvRegularExpression& anExpression);

// One item-walk step: the items of the document in order (a table's cells
// row by row and column by column, each from its first item, then the table
// itself), from the item after the selection's last one, else from the
// caret's item, to the end. The first item the test accepts is selected as a
// whole (a text item from before its first character to after its last).
using TXqvItemTest = std::function<bool(TCustomRVData& aData, int anItemNo)>;
bool XqvSearchItemStep(TCustomRichViewEdit& anEdit, const TXqvItemTest& aTest);

// The caret's line and column (both from 1) as the linear text counts them.
void XqvCaretLineAndColumn(TCustomRichViewEdit& anEdit, int& aLine, int& aColumn);

// After a step moved the selection: the showing widget scrolls to it and
// repaints (nothing for a headless control).
void XqvShowSelection(TCustomRichViewEdit& anEdit);
