#pragma once
// The conditional-section marker: a label whose text is its operation ("IF",
// "IF NOT", "ELSE IF", "ELSE IF NOT", "ELSE", "END", "RESET_CONDITIONS") and
// whose tag is its condition (a comma-separated list of build tags), both
// upper-case. It has no stored properties of its own. How markers look, what
// they write and how a build resolves them are built on this class by the
// conditional sections.
#include "Xqv.Cli.RVItem.Base.h"

class TXqvRVItemConditional : public TXqvRVItemBase {
 public:
  // A marker with empty operation and condition.
  TXqvRVItemConditional();
  // A marker whose operation is aText (upper-cased) in text style
  // aTextStyleNo.
  TXqvRVItemConditional(int aTextStyleNo, const QString& aText);
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  QString Operation() const { return Text; }
  void SetOperation(const QString& aValue) { SetLabelText(aValue.toUpper()); }
  QString Condition() const { return Tag; }
  void SetCondition(const QString& aValue) {
    if (Tag != aValue.toUpper()) Tag = aValue.toUpper();
  }

  // Operation, one blank, condition.
  QString GetHintText() const override;
};
