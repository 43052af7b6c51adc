#include "Xqv.Version.h"

TXqvVersion XqvProgramVersionParts() {
  return {XQV_VERSION_MAJOR, XQV_VERSION_MINOR, XQV_VERSION_PATCH, XQV_VERSION_TWEAK};
}

QString XqvProgramVersion() {
  const TXqvVersion v = XqvProgramVersionParts();
  return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}
