#pragma once
// The twenty system variables: built-in library items whose text is never
// stored but computed when asked for: the project's fields, the current
// topic's title, the date and time in the project's formats and language,
// and two page-number placeholders that only paginated output fills.
// Ids compare exactly (upper-case hexadecimal).
#include <QDateTime>
#include <QString>

#include <functional>

inline constexpr char kXqvSysVarCurrentPageNumber[] = "F8E10321CC6B4D6D981EB13776E2AA16";
inline constexpr char kXqvSysVarTotalNumberOfPages[] = "0A564A207AD24A2C8FA189CD7D5094E5";
inline constexpr char kXqvSysVarTopicTitle[] = "28B12790AD814335B259D5BF8DC67AD1";
inline constexpr char kXqvSysVarProjectTitle[] = "B9235B49A5C64DEEAD6502F78F73EC3D";

// The caption of a system variable in the interface language; empty for any
// other id.
QString GetBuiltInLibraryFolderCaption(const QString& anId);
// The current text of a system variable; empty for any other id; "error"
// when computing it fails (it never raises). "Topic Title" is the caption of
// the topic being generated during a generation, else of the topic selected
// in the user interface; the date and time variables format the clock's time
// with the project's formats in the project language's locale.
QString GetSystemVariableValue(const QString& anId);
bool IsSystemVariableId(const QString& anId);

// The clock of the date and time variables: the current local time unless
// set (tests set a fixed time).
std::function<QDateTime()>& XqvSystemVariablesClock();
