#include "Xqv.Cli.Init.h"

#include <map>
#include <utility>

#include "Xqv.SysUtils.h"

namespace {

std::map<int, std::function<void()>>& AfterCreateProcedures() {
  static std::map<int, std::function<void()>> list;
  return list;
}

}  // namespace

void TXqvCliInit::RegisterAfterCreateProcedure(int aPriority, std::function<void()> aProcedure) {
  auto& list = AfterCreateProcedures();
  if (list.count(aPriority) != 0)
    throw EListError(QStringLiteral("Duplicates not allowed (start-up procedure priority %1)").arg(aPriority));
  list.emplace(aPriority, std::move(aProcedure));
}

void TXqvCliInit::RunAfterCreateProcedures() {
  // A copy, so that a procedure that registers another one cannot invalidate
  // the walk.
  const auto list = AfterCreateProcedures();
  for (const auto& entry : list)
    if (entry.second) entry.second();
}

void TXqvCliInit::ClearAfterCreateProcedures() { AfterCreateProcedures().clear(); }
