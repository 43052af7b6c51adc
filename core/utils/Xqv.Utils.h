#pragma once
// Class-less routines used all over the program: message broadcasting to
// every open form and registered frame, entity ids, trailing numbers of
// captions, version comparison, character-set and locale look-ups, line-break
// and name clean-up, URL and extension tests, shell folders, a recursive
// folder copy, a file-in-use probe and running a program while capturing its
// output (always with an argument list, never through a shell).
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <functional>
#include <optional>

// --- Broadcasting -----------------------------------------------------------

// Something that takes the program's private messages: the forms of the GUI
// and the frames that register themselves.
class IXqvBroadcastReceiver {
 public:
  virtual ~IXqvBroadcastReceiver() = default;
  virtual void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) = 0;
};

// The open forms in the screen's order; the GUI installs it (without one
// there are no forms).
using TXqvBroadcastFormSource = std::function<QList<IXqvBroadcastReceiver*>()>;
void SetBroadcastFormSource(TXqvBroadcastFormSource aSource);

// Calls every open form except aSkipForm, then every registered frame except
// aSkipFrame, before it returns.
void BroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam, IXqvBroadcastReceiver* aSkipForm = nullptr,
                      IXqvBroadcastReceiver* aSkipFrame = nullptr);
// As BroadcastMessage, but each receiver gets the message later from the
// event loop; a receiver that has gone away by then is not called.
void BroadcastPostMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam,
                          IXqvBroadcastReceiver* aSkipForm = nullptr, IXqvBroadcastReceiver* aSkipFrame = nullptr);
// Appends the frame (unless null or listed), or with doUnregister removes it.
// Frames unregister before they are destroyed.
void RegisterBroadcastFrame(IXqvBroadcastReceiver* aFrame, bool doUnregister = false);

// --- Character sets and locales ---------------------------------------------

struct TXqvCharsetInfo {
  const char* Name;
  const char* Description;
  int Charset;
  int CodePage;
  const char* WebName;
};
// The 13 character sets a project may use, in the order they are offered.
extern const TXqvCharsetInfo CharsetTable[13];

// The code page of the character set; 1252 when the table does not know it.
int LanguageIdToCodePage(int aCharset);

struct TXqvLocaleInfo {
  QString Name;
  int Lcid = 0;
  int CodePageId = 0;
  bool operator==(const TXqvLocaleInfo&) const = default;
};
// "de" finds "de-de"; "EN-GB" finds "en-gb"; nothing found gives {"", 0, 0}.
TXqvLocaleInfo FindLocaleInfo(const QString& aLanguageCode);

// --- Text --------------------------------------------------------------------

// -1, 0 or 1; parts split at "." compare as numbers (unreadable ones as 0).
int CompareVersionStrings(const QString& aVersionA, const QString& aVersionB);
// 32 upper-case hexadecimal digits of a new GUID, cut to aLength.
QString NewCompactId(int aLength = 32);
// The digits at the very end (only the last 9 count); -1 when none.
int GetTrailingNumber(const QString& aText);
// Trailing blanks and control characters removed, then the final ASCII
// digits are the number and the rest the prefix; -1 without digits (or when
// they do not fit an Integer).
int SplitTrailingNumber(const QString& aText, QString& aPrefix);
// No CR CR, no empty CR LF lines, no leading or trailing line breaks.
QString NormalizeLineBreaks(const QString& aText);
// Drops TAB, LF, FF and CR; a no-break space becomes a space.
QString SanitizeName(const QString& aText);
// Keeps characters 32 to 127, CR and LF.
QString StripNonPrintableChars(const QString& aText);
// Sorts, then drops duplicates ignoring case (the first of each group stays).
void SortStrings(QStringList& aList);

bool IsMailToLink(const QString& aText);
bool IsImageFileExtension(const QString& anExtension);
bool IsUrl(const QString& aText);

// --- Files and folders --------------------------------------------------------

// The program's version for an empty name or the program's own file,
// formatted with aFormat and the four version parts; empty for any other
// file (files carry no version resource here).
QString GetFileVersionString(const QString& aFileName, const QString& aFormat = QStringLiteral("%d.%d.%d.%d"));

// Shell folder ids the program asks for (their classic numbers).
enum TXqvShellFolder {
  CSIDL_DESKTOPDIRECTORY = 0x0010,
  CSIDL_PERSONAL = 0x0005,
  CSIDL_MYMUSIC = 0x000d,
  CSIDL_MYVIDEO = 0x000e,
  CSIDL_FONTS = 0x0014,
  CSIDL_TEMPLATES = 0x0015,
  CSIDL_APPDATA = 0x001a,
  CSIDL_LOCAL_APPDATA = 0x001c,
  CSIDL_COMMON_APPDATA = 0x0023,
  CSIDL_WINDOWS = 0x0024,
  CSIDL_PROGRAM_FILES = 0x0026,
  CSIDL_MYPICTURES = 0x0027,
  CSIDL_PROFILE = 0x0028,
  CSIDL_PROGRAM_FILESX86 = 0x002a,
};
// The folder with a trailing "/"; empty when the system has no such folder.
QString GetSpecialFolderPath(int aFolder);
// The user's Documents folder with a trailing "/"; "/" alone when unknown.
QString GetDocumentsFolderPath();
// The system root folder ("/"), where a Windows folder would be.
QString GetWindowsFolderPath();
// Linux has no short names: the path itself when it exists, else empty.
QString GetShortPath(const QString& aLongPath);

// Copies the folder tree (".svn" folders never); each copied file's path is
// appended to aCopiedFiles when given, also when its copy failed.
void CopyDirectoryRecursive(const QString& aSource, const QString& aDestination,
                            QStringList* aCopiedFiles = nullptr);
// False for a missing file; true when the file cannot be opened for reading
// and writing or another holder has an exclusive lock on it.
bool IsFileInUse(const QString& aFileName);

// --- Processes ---------------------------------------------------------------

using TXqvExitCodeJudge = std::function<bool(int anExitCode)>;

// Runs aProgramFile with the argument list in aWorkingFolder and waits for it
// (no time-out); standard output and standard error go to one capture file in
// the volatile temporary folder, read back into anOutput (with anEncoding, or
// by byte-order mark and else as UTF-8). The result is the judge's answer for
// the exit code, or exit code 0 without a judge. Never raises; failure texts
// start with "System Error: " or "Warning: ". doUseAnsi is kept for callers
// written for narrow process creation; the argument list is passed as is.
bool RunProcessAndCaptureOutput(const QString& aWorkingFolder, const QString& aProgramFile,
                                const QStringList& aParameters, QString& anOutput, bool doUseAnsi = false,
                                const TXqvExitCodeJudge& anExitCodeJudge = nullptr,
                                std::optional<QStringConverter::Encoding> anEncoding = std::nullopt);
