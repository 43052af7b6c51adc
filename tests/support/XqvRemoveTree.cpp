/*
 * Deletes a tree depth first with POSIX calls on raw byte names; failures go unreported, so what
 * cannot be removed stays.
 */
#include "XqvRemoveTree.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace xqvtest {

namespace {

void RemoveAll(const std::string& aPath) {
  struct stat st;
  if (::lstat(aPath.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(aPath.c_str());
    return;
  }
  // Listing and emptying a folder takes all three owner bits: mode 0500 becomes 0700 here.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(aPath.c_str(), st.st_mode | S_IRWXU);
  if (DIR* d = ::opendir(aPath.c_str())) {
    // Names are gathered first, so no folder stays open during the recursion or changes while
    // being read.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) RemoveAll(aPath + '/' + n);
  }
  ::rmdir(aPath.c_str());
}

}  // namespace

void removeTree(const QString& aPath) {
  if (!aPath.isEmpty()) RemoveAll(QFile::encodeName(aPath).toStdString());
}

}  // namespace xqvtest
