#pragma once
// The system properties of each topic ("topicsmeta"): key/value rows that
// the program itself defines, such as "Aliases" (a list) and
// "PageBreakBefore" (a Boolean, false when absent).
#include "u_Cli_Func_Base.h"

class TXqvTopicsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idtopic"); }
};

extern TXqvTopicsMeta* XqvTopicsMeta;
