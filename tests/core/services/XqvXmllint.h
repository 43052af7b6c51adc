#pragma once
// xmllint's verdict on a written XML file: empty when it is well-formed (or
// when xmllint is not installed), else its messages.
#include <QByteArray>
#include <QString>

#include "XqvTestSupport.h"

inline QByteArray Xmllint(const QString& aFile) {
  if (!xqvtest::useTool(QStringLiteral("xmllint"))) return {};
  const auto r = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), aFile});
  return r.exitCode == 0 ? QByteArray() : r.err + r.out + "(exit code)";
}
