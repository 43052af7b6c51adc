#pragma once
// Names of entries in archives and help files that an importer writes below
// a folder of its own. The name comes from the file, which anyone may have
// made: it is written only when it cannot lead out of that folder.
#include <QByteArray>
#include <QByteArrayView>

// True for a relative name whose every part stays below the folder: not
// empty, no NUL, no backslash (a separator elsewhere, never part of a name
// here), not absolute, no drive prefix ("C:") and no ".." part.
inline bool XqvIsSafeRelativeName(QByteArrayView aName) {
  if (aName.isEmpty() || aName.contains('\0') || aName.contains('\\') || aName.front() == '/') return false;
  if (aName.size() >= 2 && aName[1] == ':') return false;
  qsizetype start = 0;
  while (start <= aName.size()) {
    qsizetype end = aName.indexOf('/', start);
    if (end < 0) end = aName.size();
    if (aName.sliced(start, end - start) == QByteArrayView("..")) return false;
    start = end + 1;
  }
  return true;
}
