#pragma once
// Removes what a native path names, byte for byte as the file system has it
// (names that are no text in the locale go as well): a file, a link (never
// what it points to) or a folder with all its content. Folders that lack
// write or search permission for the owner get it first, as a locked-down
// folder of our own would otherwise stay behind. An entry of a folder named
// aLast goes after all others. True when everything went.
#include <QByteArray>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

inline bool XqvRemoveTree(const QByteArray& aPath, const char* aLast = nullptr) {
  struct stat st;
  if (::lstat(aPath.constData(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlink(aPath.constData()) == 0;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(aPath.constData(), st.st_mode | S_IRWXU);
  bool ok = true;
  if (DIR* d = ::opendir(aPath.constData())) {
    std::vector<QByteArray> names;
    bool hasLast = false;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (aLast && std::strcmp(e->d_name, aLast) == 0)
        hasLast = true;
      else
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (hasLast) names.emplace_back(aLast);
    for (const QByteArray& n : names) ok = XqvRemoveTree(aPath + '/' + n) && ok;
  } else {
    ok = false;
  }
  return ::rmdir(aPath.constData()) == 0 && ok;
}
