#pragma once
// Tags: the custom tags of the project ("tags") and the system tags, one per
// build kind, which every project has without storing them. Names compare
// without letter case when looked up and keep the case they were written in.
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Base.h"

class TXqvTags : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
  // Lists are sorted without letter case; a name is listed once.
  QStringList GetTagListSystem();
  bool IsSystemTag(const QString& aTagName);
  QStringList GetTagListCustom();
  QStringList GetTagListAll();
  int GetTagCount(bool doIncludeSystemTags);
  QString CreateTag(const QString& aTagName);
  void DeleteCustomTag(const QString& aTagName);
  void DeleteAllCustomTags();
  // Whether a custom tag of that name exists (letter case ignored).
  bool IsCustomTag(const QString& aTagName);
};

// The build kinds, in their order.
const QStringList& XqvSystemTags();

extern TXqvTags* XqvTags;
