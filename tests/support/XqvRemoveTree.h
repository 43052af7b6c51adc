#pragma once
#include <QString>

namespace xqvtest {

// Removes what the path names, byte for byte as the file system has it:
// names that are no text in the locale (an archive unpacked with its raw
// names, say) and folders a test made unreadable go as well. Links are
// removed, never followed.
void removeTree(const QString& aPath);

}  // namespace xqvtest
