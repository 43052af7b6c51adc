#pragma once
// Class-less helpers of the server library.
#include <QString>

#include <cstdint>

// A new GUID's 32 upper-case hexadecimal digits, cut to aLength characters.
QString NewCompactId(int aLength = 32);
// Removes TAB, LF, FF and CR and turns a no-break space into a space.
QString SanitizeName(const QString& aText);
// The version of a module formatted with four integers (major, minor,
// release, build). An empty name means this library itself; other files
// carry no version record here and give empty text.
QString GetFileVersionString(const QString& aFileName, const QString& aFormat);
// The user's Documents folder with a trailing delimiter ("/" alone when it
// cannot be resolved).
QString GetDocumentsFolderPath();

// Kind of a project file from its first two bytes.
enum TXqvProjectFileKind : int {
  pfkUnknown = -1,  // missing, shorter than two bytes, or anything else
  pfkXml = 1,       // "<?": a file of the oldest releases
  pfkZip = 2,       // "PK": a package of the older releases
  pfkSQLite = 3,    // "SQ": a SQLite database
};
// Raises EInOutError when the file exists but cannot be read.
int DetectProjectFileKind(const QString& aFileName);

// Bytes in use by the heap allocator (wraps above 4 GiB).
std::uint32_t GetMemoryManagerUsage();
// Private memory committed by the process (wraps above 4 GiB); 0 when the
// figure cannot be read.
std::uint32_t GetProcessPageFileUsage();
