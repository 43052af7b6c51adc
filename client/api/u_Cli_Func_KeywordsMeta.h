#pragma once
// The key/value rows of each keyword ("keywordsmeta").
#include "u_Cli_Func_Base.h"

class TXqvKeywordsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idkeywords"); }
};

extern TXqvKeywordsMeta* XqvKeywordsMeta;
