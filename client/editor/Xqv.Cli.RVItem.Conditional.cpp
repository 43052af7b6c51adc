#include "Xqv.Cli.RVItem.Conditional.h"

TXqvRVItemConditional::TXqvRVItemConditional() : TXqvRVItemBase(XqvRVStyleNoConditional) {
  ParaNo = -1;
  ProtectTextStyleNo = true;
}

TXqvRVItemConditional::TXqvRVItemConditional(int aTextStyleNo, const QString& aText)
    : TXqvRVItemBase(XqvRVStyleNoConditional, aTextStyleNo, aText.toUpper()) {
  ParaNo = -1;
  ProtectTextStyleNo = true;
}

QString TXqvRVItemConditional::GetHintText() const { return Operation() + QLatin1Char(' ') + Condition(); }
