#pragma once
// Filter expressions of the memory tables, kept as text (callers save and
// restore them) and compiled once per text: comparisons (= <> < > <= >=),
// LIKE with % and _, IS [NOT] NULL, IN (...), AND, OR, NOT, parentheses,
// quoted string literals ('it''s'), numbers, TRUE, FALSE, NULL; field names
// bare or in square brackets.
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct TXqvFilterNode;
class TXqvMemRow;

class TXqvCompiledFilter {
 public:
  // Raises EXqvDataSetError with the position of the first error.
  static std::shared_ptr<TXqvCompiledFilter> Compile(const QString& aText);

  // aColumnOf maps a field name (as written) to a column index, -1 when
  // unknown; Bind fails with EXqvDataSetError for an unknown field.
  void Bind(const std::function<int(const QString&)>& aColumnOf);
  bool Matches(const TXqvMemRow& aRow) const;
  // When the whole filter is "field = literal" (possibly joined by AND),
  // the bound column and value of each term, for index look-ups.
  const std::vector<std::pair<int, QVariant>>& EqualityTerms() const { return FEquality; }
  bool IsPureEquality() const { return FPureEquality; }
  ~TXqvCompiledFilter();

 private:
  std::unique_ptr<TXqvFilterNode> FRoot;
  std::vector<std::pair<int, QVariant>> FEquality;
  bool FPureEquality = false;
};

// A value written into a filter expression as a literal: quotes doubled, so
// no id, name or caption can change the expression.
QString XqvFilterQuote(const QString& aValue);
// "field = 'value'" with the value quoted.
QString XqvFilterEquals(const QString& aField, const QString& aValue);

// Ordering of two values of the memory tables: null first, numbers as
// numbers, texts without letter case (then with it), date-times by time.
int XqvCompareValues(const QVariant& a, const QVariant& b);
