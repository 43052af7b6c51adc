/*
 * Keeps the version text behind a mutex; readers receive their own copy, so threads may read while
 * it is set.
 */
#include "Xqv.Svr.Variables.h"

#include <mutex>

namespace {
std::mutex gLock;
QString& Value() {
  static QString value;
  return value;
}
}  // namespace

QString ProgramVersion() {
  std::lock_guard<std::mutex> g(gLock);
  return Value();
}

void SetProgramVersion(const QString& aValue) {
  std::lock_guard<std::mutex> g(gLock);
  Value() = aValue;
}
