#include "Xqv.Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"

extern char** environ;

// --- Broadcasting -----------------------------------------------------------

namespace {

struct TXqvBroadcastRegistry {
  std::mutex Lock;
  std::vector<IXqvBroadcastReceiver*> Frames;
  TXqvBroadcastFormSource Forms;
};

TXqvBroadcastRegistry& Registry() {
  static TXqvBroadcastRegistry* r = new TXqvBroadcastRegistry();  // lives to the very end
  return *r;
}

std::vector<IXqvBroadcastReceiver*> CurrentFrames() {
  std::lock_guard<std::mutex> g(Registry().Lock);
  return Registry().Frames;
}

QList<IXqvBroadcastReceiver*> CurrentForms() {
  TXqvBroadcastFormSource source;
  {
    std::lock_guard<std::mutex> g(Registry().Lock);
    source = Registry().Forms;
  }
  return source ? source() : QList<IXqvBroadcastReceiver*>();
}

bool IsRegisteredFrame(IXqvBroadcastReceiver* aFrame) {
  const std::vector<IXqvBroadcastReceiver*> frames = CurrentFrames();
  return std::find(frames.begin(), frames.end(), aFrame) != frames.end();
}

// Delivers to each receiver that is still there when its turn comes: a
// handler may close a form or destroy a frame that the pass has not reached.
void Deliver(unsigned aMsg, quintptr aWParam, qintptr aLParam, IXqvBroadcastReceiver* aSkipForm,
             IXqvBroadcastReceiver* aSkipFrame) {
  for (IXqvBroadcastReceiver* form : CurrentForms()) {
    if (form && form != aSkipForm && CurrentForms().contains(form)) form->HandleBroadcastMessage(aMsg, aWParam, aLParam);
  }
  for (IXqvBroadcastReceiver* frame : CurrentFrames()) {
    if (frame != aSkipFrame && IsRegisteredFrame(frame)) frame->HandleBroadcastMessage(aMsg, aWParam, aLParam);
  }
}

}  // namespace

void SetBroadcastFormSource(TXqvBroadcastFormSource aSource) {
  std::lock_guard<std::mutex> g(Registry().Lock);
  Registry().Forms = std::move(aSource);
}

void BroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam, IXqvBroadcastReceiver* aSkipForm,
                      IXqvBroadcastReceiver* aSkipFrame) {
  Deliver(aMsg, aWParam, aLParam, aSkipForm, aSkipFrame);
}

void BroadcastPostMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam, IXqvBroadcastReceiver* aSkipForm,
                          IXqvBroadcastReceiver* aSkipFrame) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // One queued call per receiver, each checking at delivery that its
  // receiver still exists.
  for (IXqvBroadcastReceiver* form : CurrentForms()) {
    if (!form || form == aSkipForm) continue;
    QMetaObject::invokeMethod(
        app,
        [=]() {
          if (CurrentForms().contains(form)) form->HandleBroadcastMessage(aMsg, aWParam, aLParam);
        },
        Qt::QueuedConnection);
  }
  for (IXqvBroadcastReceiver* frame : CurrentFrames()) {
    if (frame == aSkipFrame) continue;
    QMetaObject::invokeMethod(
        app,
        [=]() {
          if (IsRegisteredFrame(frame)) frame->HandleBroadcastMessage(aMsg, aWParam, aLParam);
        },
        Qt::QueuedConnection);
  }
}

void RegisterBroadcastFrame(IXqvBroadcastReceiver* aFrame, bool doUnregister) {
  std::lock_guard<std::mutex> g(Registry().Lock);
  std::vector<IXqvBroadcastReceiver*>& frames = Registry().Frames;
  const auto it = std::find(frames.begin(), frames.end(), aFrame);
  if (doUnregister) {
    if (it != frames.end()) frames.erase(it);
  } else if (aFrame && it == frames.end()) {
    frames.push_back(aFrame);
  }
}

// --- Character sets and locales ---------------------------------------------

const TXqvCharsetInfo CharsetTable[13] = {
    {"ANSI_CHARSET", "Western European", 0, 1252, "windows-1252"},
    {"SHIFTJIS_CHARSET", "Japanese", 128, 932, "shift-jis"},
    {"HANGUL_CHARSET", "Korean", 129, 949, "euc-kr"},
    {"GB2312_CHARSET", "Chinese Simplified", 134, 936, "gb2312"},
    {"CHINESEBIG5_CHARSET", "Chinese Traditional", 136, 950, "big5"},
    {"GREEK_CHARSET", "Greek", 161, 1253, "windows-1253"},
    {"TURKISH_CHARSET", "Turkish", 162, 1254, "windows-1254"},
    {"HEBREW_CHARSET", "Hebrew", 177, 1255, "windows-1255"},
    {"ARABIC_CHARSET", "Arabic", 178, 1256, "windows-1256"},
    {"BALTIC_CHARSET", "Baltic", 186, 1257, "windows-1257"},
    {"RUSSIAN_CHARSET", "Cyrillic", 204, 1251, "windows-1251"},
    {"THAI_CHARSET", "Thai", 222, 874, "windows-874"},
    {"EE_CHARSET", "Central European", 238, 1250, "windows-1250"},
};

int LanguageIdToCodePage(int aCharset) {
  for (const TXqvCharsetInfo& c : CharsetTable)
    if (c.Charset == aCharset) return c.CodePage;
  return 1252;
}

namespace {

struct TXqvLocaleRow {
  const char* Name;
  int Lcid;
  int CodePage;
};

// The locale table, in its fixed order (some rows share a name prefix with
// others; the last row of a name wins a look-up).
const TXqvLocaleRow kLocales[] = {
    {"af", 1078, 1252}, {"am", 1118, 0}, {"ar-sa", 1025, 1256}, {"ar-iq", 2049, 1256}, {"ar-eg", 3073, 1256},
    {"ar-ly", 4097, 1256}, {"ar-dz", 5121, 1256}, {"ar-ma", 6145, 1256}, {"ar-tn", 7169, 1256},
    {"ar-om", 8193, 1256}, {"ar-ye", 9217, 1256}, {"ar-sy", 10241, 1256}, {"ar-jo", 11265, 1256},
    {"ar-lb", 12289, 1256}, {"ar-kw", 13313, 1256}, {"ar-ae", 14337, 1256}, {"ar-bh", 15361, 1256},
    {"ar-qa", 16385, 1256}, {"as", 1101, 0}, {"az-az", 1068, 1254}, {"be", 1059, 1251}, {"bg", 1026, 1251},
    {"bn", 1093, 0}, {"bo", 1105, 0}, {"bs", 5146, 0}, {"ca", 1027, 1252}, {"cs", 1029, 1250},
    {"cy", 1106, 0}, {"da", 1030, 1252}, {"de-de", 1031, 1252}, {"de-ch", 2055, 1252}, {"de-at", 3079, 1252},
    {"de-lu", 4103, 1252}, {"de-li", 5127, 1252}, {"dv", 1125, 0}, {"el", 1032, 1253}, {"en-us", 1033, 1252},
    {"en-gb", 2057, 1252}, {"en-au", 3081, 1252}, {"en-ca", 4105, 1252}, {"en-nz", 5129, 1252},
    {"en-ie", 6153, 1252}, {"en-za", 7177, 1252}, {"en-jm", 8201, 1252}, {"en-cb", 9225, 1252},
    {"en-bz", 10249, 1252}, {"en-tt", 11273, 1252}, {"en-ph", 13321, 1252}, {"en-in", 16393, 0},
    {"es-es", 1034, 1252}, {"es-mx", 2058, 1252}, {"es-gt", 4106, 1252}, {"es-cr", 5130, 1252},
    {"es-pa", 6154, 1252}, {"es-do", 7178, 1252}, {"es-ve", 8202, 1252}, {"es-co", 9226, 1252},
    {"es-pe", 10250, 1252}, {"es-ar", 11274, 1252}, {"es-ec", 12298, 1252}, {"es-cl", 13322, 1252},
    {"es-uy", 14346, 1252}, {"es-py", 15370, 1252}, {"es-bo", 16394, 1252}, {"es-sv", 17418, 1252},
    {"es-hn", 18442, 1252}, {"es-ni", 19466, 1252}, {"es-pr", 20490, 1252}, {"et", 1061, 1257},
    {"eu", 1069, 1252}, {"fa", 1065, 1256}, {"fi", 1035, 1252}, {"fo", 1080, 1252}, {"fr-fr", 1036, 1252},
    {"fr-be", 2060, 1252}, {"fr-ca", 3084, 1252}, {"fr-ch", 4108, 1252}, {"fr-lu", 5132, 1252},
    {"fr-mc", 6156, 1252}, {"gd", 1084, 0}, {"gd-ie", 2108, 0}, {"gl", 1110, 1252}, {"gn", 1140, 0},
    {"gu", 1095, 0}, {"he", 1037, 1255}, {"hi", 1081, 0}, {"hr", 1050, 1250}, {"hu", 1038, 1250},
    {"hy", 1067, 0}, {"id", 1057, 1252}, {"is", 1039, 1252}, {"it-it", 1040, 1252}, {"it-ch", 2064, 1252},
    {"ja", 1041, 0}, {"ka", 1079, 0}, {"kk", 1087, 1251}, {"km", 1107, 0}, {"kn", 1099, 0}, {"ko", 1042, 0},
    {"ks", 1120, 0}, {"la", 1142, 0}, {"lb", 110, 1251}, {"lb-lu", 1134, 1251}, {"lo", 1108, 0},
    {"lt", 1063, 1257}, {"lv", 1062, 1257}, {"mi", 1153, 0}, {"mk", 1071, 1251}, {"ml", 1100, 0},
    {"mn", 1104, 1251}, {"mr", 1102, 0}, {"ms-my", 1086, 1252}, {"ms-bn", 2110, 1252}, {"mt", 1082, 0},
    {"my", 1109, 0}, {"ne", 1121, 0}, {"nl-nl", 1043, 1252}, {"nl-be", 2067, 1252}, {"no-no", 1044, 1252},
    {"nb-no", 1044, 1252}, {"nn-no", 2068, 1252}, {"or", 1096, 0}, {"pa", 1094, 0}, {"pl", 1045, 1250},
    {"pt-br", 1046, 1252}, {"pt-pt", 2070, 1252}, {"rm", 1047, 0}, {"ro", 1048, 1250}, {"ro-mo", 2072, 0},
    {"ru", 1049, 1251}, {"ru-mo", 2073, 0}, {"sa", 1103, 0}, {"sb", 1070, 0}, {"sd", 1113, 0},
    {"si", 1115, 0}, {"sk", 1051, 1250}, {"sl", 1060, 1250}, {"so", 1143, 0}, {"sq", 1052, 1250},
    {"sr-sp", 2074, 1250}, {"sv-se", 1053, 1252}, {"sv-fi", 2077, 1252}, {"sw", 1089, 1252}, {"ta", 1097, 0},
    {"te", 1098, 0}, {"tg", 1064, 0}, {"th", 1054, 0}, {"tk", 1090, 0}, {"tn", 1074, 0}, {"tr", 1055, 1254},
    {"ts", 1073, 0}, {"tt", 1092, 1251}, {"uk", 1058, 1251}, {"ur", 1056, 1256}, {"uz-uz", 1091, 1254},
    {"vi", 1066, 1258}, {"xh", 1076, 0}, {"yi", 1085, 0}, {"zh-tw", 1028, 0}, {"zh-c", 2052, 0},
    {"zh-h", 3076, 0}, {"zh-s", 4100, 0}, {"zh-m", 5124, 0}, {"zu", 1077, 0}
};

}  // namespace

TXqvLocaleInfo FindLocaleInfo(const QString& aLanguageCode) {
  QString shortForm, fullForm;
  if (aLanguageCode.size() == 2) {
    shortForm = aLanguageCode.toLower();
    fullForm = shortForm + QLatin1Char('-') + shortForm;
  } else {
    fullForm = aLanguageCode.toLower();
    shortForm = fullForm.left(2);
  }
  // The table by name, the last row of a name winning as a walk through it
  // would give: the callers look up every locale that Qt knows.
  static const QHash<QLatin1String, const TXqvLocaleRow*> byName = [] {
    QHash<QLatin1String, const TXqvLocaleRow*> m;
    for (const TXqvLocaleRow& row : kLocales) m.insert(QLatin1String(row.Name), &row);
    return m;
  }();
  // (The table's names are plain ASCII, so a character that the Latin-1
  // form cannot carry matches nothing, as before.)
  const QByteArray fullName = fullForm.toLatin1(), shortName = shortForm.toLatin1();
  const TXqvLocaleRow* found = byName.value(QLatin1String(fullName), nullptr);
  if (!found) found = byName.value(QLatin1String(shortName), nullptr);
  if (!found) return TXqvLocaleInfo();
  return TXqvLocaleInfo{QString::fromLatin1(found->Name), found->Lcid, found->CodePage};
}

// --- Text --------------------------------------------------------------------

int CompareVersionStrings(const QString& aVersionA, const QString& aVersionB) {
  const QStringList a = aVersionA.split(QLatin1Char('.'));
  const QStringList b = aVersionB.split(QLatin1Char('.'));
  const qsizetype n = std::max(a.size(), b.size());
  auto part = [](const QStringList& l, qsizetype i) {
    if (i >= l.size()) return 0;
    bool ok = false;
    const int v = l.at(i).trimmed().toInt(&ok);
    return ok ? v : 0;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const int x = part(a, i), y = part(b, i);
    if (x < y) return -1;
    if (x > y) return 1;
  }
  return 0;
}

QString NewCompactId(int aLength) {
  if (aLength <= 0) return QString();
  const QUuid id = QUuid::createUuid();
  if (id.isNull()) return QString();
  return id.toString(QUuid::Id128).toUpper().left(aLength);
}

int GetTrailingNumber(const QString& aText) {
  static const QRegularExpression rx(QStringLiteral("[0-9]+$"));
  const QRegularExpressionMatch m = rx.match(aText);
  if (!m.hasMatch()) return -1;
  return m.captured(0).right(9).toInt();
}

namespace {
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }
bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
}  // namespace

int SplitTrailingNumber(const QString& aText, QString& aPrefix) {
  qsizetype end = aText.size();
  while (end > 0 && IsBlankOrControl(aText.at(end - 1))) --end;
  qsizetype start = end;
  while (start > 0 && IsAsciiDigit(aText.at(start - 1))) --start;
  aPrefix = aText.left(start);
  if (start == end) return -1;
  bool ok = false;
  const int value = aText.mid(start, end - start).toInt(&ok);
  return ok ? value : -1;
}

QString NormalizeLineBreaks(const QString& aText) {
  QString s = aText;
  while (s.contains(QLatin1String("\r\r"))) s.replace(QLatin1String("\r\r"), QLatin1String("\r"));
  while (s.contains(QLatin1String("\r\n\r\n"))) s.replace(QLatin1String("\r\n\r\n"), QLatin1String("\r\n"));
  qsizetype first = 0;
  while (first < s.size() && (s.at(first) == QLatin1Char('\r') || s.at(first) == QLatin1Char('\n'))) ++first;
  qsizetype last = s.size();
  while (last > first && (s.at(last - 1) == QLatin1Char('\r') || s.at(last - 1) == QLatin1Char('\n'))) --last;
  return s.mid(first, last - first);
}

QString SanitizeName(const QString& aText) {
  QString s;
  s.reserve(aText.size());
  for (QChar c : aText) {
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') || c == QLatin1Char('\r'))
      continue;
    s.append(c == QChar(0x00A0) ? QChar(0x0020) : c);
  }
  return s;
}

QString StripNonPrintableChars(const QString& aText) {
  QString s;
  s.reserve(aText.size());
  for (QChar c : aText) {
    const char16_t u = c.unicode();
    if ((u >= 32 && u <= 127) || u == '\r' || u == '\n') s.append(c);
  }
  return s;
}

void SortStrings(QStringList& aList) {
  std::stable_sort(aList.begin(), aList.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  QStringList unique;
  for (const QString& s : std::as_const(aList)) {
    if (unique.isEmpty() || unique.last().compare(s, Qt::CaseInsensitive) != 0) unique.append(s);
  }
  aList = unique;
}

bool IsMailToLink(const QString& aText) {
  static const QRegularExpression rx(QStringLiteral("^mailto:.+"));
  return rx.match(aText).hasMatch();
}

bool IsImageFileExtension(const QString& anExtension) {
  if (anExtension.isEmpty()) return false;
  QString ext = anExtension;
  if (ext.startsWith(QLatin1Char('.')))
    ext.prepend(QLatin1Char('*'));
  else if (!ext.startsWith(QLatin1Char('*')))
    ext.prepend(QLatin1String("*."));
  const QStringList pieces = XqvSplitDelimitedStrict(
      XqvTr("All images|*.bmp;*.emf;*.gif;*.jpg;*.jpeg;*.png;*.svg;*.tif;*.tiff;*.wmf"), QLatin1Char('|'));
  if (pieces.size() < 2) return false;
  for (const QString& pattern : pieces.at(1).split(QLatin1Char(';'))) {
    if (pattern.compare(ext, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool IsUrl(const QString& aText) {
  qsizetype b = 0, e = aText.size();
  while (b < e && IsBlankOrControl(aText.at(b))) ++b;
  while (e > b && IsBlankOrControl(aText.at(e - 1))) --e;
  const QString s = aText.mid(b, e - b);
  if (s.size() < 5 || s.endsWith(QLatin1Char('.')) || s.contains(QLatin1String(".."))) return false;
  for (QChar c : s)
    if (c.unicode() < 33 || c.unicode() > 126) return false;
  const qsizetype dot = s.indexOf(QLatin1Char('.')) + 1;  // counted from 1; 0 when none
  auto starts = [&](const char* p) { return s.startsWith(QLatin1String(p), Qt::CaseInsensitive); };
  if (starts("www.")) return true;
  if (starts("news:") && s.size() > 6) return true;
  if (starts("http://") && s.size() > 10 && dot > 7) return true;
  if (starts("https://") && s.size() > 11 && dot > 8) return true;
  if (starts("ftp://") && s.size() > 10 && dot > 7) return true;
  return IsMailToLink(s);
}

// --- Files and folders --------------------------------------------------------

namespace {

QString WithDelimiter(const QString& aPath) {
  return aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

QString SystemMessage(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

}  // namespace

QString GetFileVersionString(const QString& aFileName, const QString& aFormat) {
  const QString name = aFileName.trimmed();
  if (!name.isEmpty()) {
    // Only the program's own files carry its version.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString file = QFileInfo(name).canonicalFilePath();
    const QString library = QFileInfo(program).absolutePath() + QStringLiteral("/libxqv10lsvr.so");
    if (file.isEmpty() || (file != program && file != QFileInfo(library).canonicalFilePath())) return QString();
  }
  const TXqvVersion v = XqvProgramVersionParts();
  return Format(aFormat, {v.Major, v.Minor, v.Release, v.Build});
}

QString GetSpecialFolderPath(int aFolder) {
  QString path;
  auto location = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
  switch (aFolder) {
    case CSIDL_PERSONAL: path = location(QStandardPaths::DocumentsLocation); break;
    case CSIDL_DESKTOPDIRECTORY: path = location(QStandardPaths::DesktopLocation); break;
    case CSIDL_MYMUSIC: path = location(QStandardPaths::MusicLocation); break;
    case CSIDL_MYVIDEO: path = location(QStandardPaths::MoviesLocation); break;
    case CSIDL_MYPICTURES: path = location(QStandardPaths::PicturesLocation); break;
    case CSIDL_FONTS: path = location(QStandardPaths::FontsLocation); break;
    case CSIDL_APPDATA: path = location(QStandardPaths::GenericConfigLocation); break;
    case CSIDL_LOCAL_APPDATA: path = location(QStandardPaths::GenericDataLocation); break;
    case CSIDL_PROFILE: path = location(QStandardPaths::HomeLocation); break;
    case CSIDL_COMMON_APPDATA: {
      const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
      if (all.size() > 1) path = all.last();
      break;
    }
    case CSIDL_WINDOWS: path = GetWindowsFolderPath(); break;
    default: break;  // no counterpart here (program files, templates, ...)
  }
  return path.isEmpty() ? QString() : WithDelimiter(path);
}

QString GetDocumentsFolderPath() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QStringLiteral("/") : WithDelimiter(docs);
}

QString GetWindowsFolderPath() { return QStringLiteral("/"); }

QString GetShortPath(const QString& aLongPath) {
  return !aLongPath.isEmpty() && QFileInfo::exists(aLongPath) ? aLongPath : QString();
}

void CopyDirectoryRecursive(const QString& aSource, const QString& aDestination, QStringList* aCopiedFiles) {
  const QString source = WithDelimiter(aSource);
  const QString destination = WithDelimiter(aDestination);
  if (source.right(5).toLower() == QLatin1String(".svn/")) return;
  if (!QDir().mkpath(destination))
    throw EInOutError(Format(XqvTr("Unable to create directory \"%s\""), {destination}));
  if (!QFileInfo(source).isDir())
    throw EInOutError(Format(XqvTr("The directory \"%s\" does not exist"), {aSource}));
  QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    const QString target = destination + fi.fileName();
    if (fi.isDir()) {
      // Linked folders are not followed: a link back up the tree would
      // copy forever.
      if (!fi.isSymLink()) CopyDirectoryRecursive(fi.filePath(), target, aCopiedFiles);
      continue;
    }
    if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink()) QFile::remove(target);
    QFile::copy(fi.filePath(), target);
    if (aCopiedFiles) aCopiedFiles->append(target);
  }
}

bool IsFileInUse(const QString& aFileName) {
  if (aFileName.isEmpty() || !QFileInfo::exists(aFileName)) return false;
  const int fd = ::open(QFile::encodeName(aFileName).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  // Holders mark files as taken with an exclusive advisory lock.
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // also drops our probe lock
  return taken;
}

// --- Processes ---------------------------------------------------------------

namespace {

// Spawns the program with its own file name as argv[0], standard input from
// /dev/null and both output streams into aOutputFd; waits for it. Returns 0
// with the exit code set, or the errno of a failed start.
int SpawnAndWait(const QString& aWorkingFolder, const QString& aProgram, const QStringList& aParameters,
                 int aOutputFd, int& anExitCode) {
  const QByteArray program = QFile::encodeName(QFileInfo(aProgram).absoluteFilePath());
  std::vector<QByteArray> args;
  args.push_back(QFile::encodeName(QFileInfo(aProgram).fileName()));
  for (const QString& p : aParameters) args.push_back(p.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, aOutputFd, 1);
  posix_spawn_file_actions_adddup2(&actions, aOutputFd, 2);
  const QByteArray folder = QFile::encodeName(aWorkingFolder);
  if (!aWorkingFolder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.constData(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc;

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  // A program ended by a signal reports 128 + the signal, as shells do.
  anExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 0;
}

QString DecodeCapture(const QByteArray& aBytes, std::optional<QStringConverter::Encoding> anEncoding) {
  std::optional<QStringConverter::Encoding> encoding = anEncoding;
  if (!encoding) encoding = QStringConverter::encodingForData(aBytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::System));
  return decoder.decode(aBytes);
}

}  // namespace

bool RunProcessAndCaptureOutput(const QString& aWorkingFolder, const QString& aProgramFile,
                                const QStringList& aParameters, QString& anOutput, bool doUseAnsi,
                                const TXqvExitCodeJudge& anExitCodeJudge,
                                std::optional<QStringConverter::Encoding> anEncoding) {
  (void)doUseAnsi;
  anOutput.clear();
  bool result = false;
  QString capture;
  int fd = -1;
  const QString systemError = XqvTr("System Error: %s");
  try {
    capture = xqv::di::Resolve<IXqvServiceFiles>()->TempPath_GetVolatile() + NewCompactId(32);
    fd = ::open(QFile::encodeName(capture).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EInOutError(SystemMessage(errno));
    int exitCode = -1;
    const int rc = SpawnAndWait(aWorkingFolder, aProgramFile, aParameters, fd, exitCode);
    if (rc != 0) {
      anOutput = Format(systemError, {SystemMessage(rc)});
    } else {
      result = anExitCodeJudge ? anExitCodeJudge(exitCode) : exitCode == 0;
      ::close(fd);
      fd = -1;
      QFile f(capture);
      if (f.open(QIODevice::ReadOnly)) {
        anOutput = DecodeCapture(f.readAll(), anEncoding);
      } else {
        anOutput = Format(XqvTr("Warning: %s"),
                          {QString(XqvTr("Compiler output couldn't be retrieved.") + QLatin1Char(' ') + f.errorString())});
      }
      if (!result && anOutput.isEmpty())
        anOutput = Format(systemError, {Format(XqvTr("The program ended with exit code %d"), {exitCode})});
    }
  } catch (...) {
    result = false;
    if (anOutput.isEmpty()) anOutput = Format(systemError, {XqvExceptionMessage(std::current_exception())});
  }
  if (fd >= 0) ::close(fd);
  if (!capture.isEmpty()) QFile::remove(capture);
  anOutput = NormalizeLineBreaks(anOutput);
  return result;
}
