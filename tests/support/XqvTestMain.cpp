// Test entry: every test binary gets a Qt application object, so code that
// needs an event loop, a locale or (with XQV_TEST_GUI) fonts and images runs
// as it does in the program.
// XQV_TEST_WIDGETS gives widget tests a QApplication with the program's
// look, made the same on every machine: Fusion, its light palette, DejaVu
// Sans (fonts-dejavu-core) and 96 dpi; on the offscreen platform the screens
// come from XQV_TEST_SCREENS ("1280x1024@96,1280x1024@144": side by side,
// the first is the primary; one 1280 x 1024 screen at 96 dpi by default). A
// watchdog fails a test that leaves a modal window unanswered instead of
// hanging.
// XQV_TEST_XVFB runs the binary on a real X server of its own (Xvfb on a free
// display, 1280 x 1024 x 24 at 96 dpi or the size of the first screen that
// XQV_TEST_SCREENS names, reached only with a cookie of the run), so
// binaries run side by side; the server ends with the binary.
// Widget tests, and GUI tests given XQV_TEST_FONTS=project (xqv_test's
// PROJECT_FONTS), see only the font files that tests/support/fonts.conf names
// one by one (those the install script brings): fonts that a desktop adds, or
// a user's own fontconfig settings, change no picture, and families that are
// not there ("Consolas", "Arial", ...) resolve to fixed files of those.
#include <gtest/gtest.h>

#if defined(XQV_TEST_WIDGETS)
#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include "XqvWidgetTests.h"
#elif defined(XQV_TEST_GUI)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif
#include <QFile>

#include "Xqv.Di.h"
#include "Xqv.RemoveTree.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#if defined(XQV_TEST_XVFB)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace {

pid_t gXvfb = 0;

void StopXvfb() {
  if (gXvfb > 0) {
    ::kill(gXvfb, SIGTERM);
    ::waitpid(gXvfb, nullptr, 0);
    gXvfb = 0;
  }
}

void WriteField(std::string& aOut, const std::string& aField) {
  aOut.push_back(char((aField.size() >> 8) & 0xFF));
  aOut.push_back(char(aField.size() & 0xFF));
  aOut += aField;
}

// An authority file with one cookie for any display of this host, mode 0600.
bool WriteAuthority(const std::string& aPath) {
  std::random_device random;
  std::string cookie(16, '\0');
  for (char& c : cookie) c = char(random() & 0xFF);
  std::string entry;
  entry.push_back(char(0xFF));  // FamilyWild
  entry.push_back(char(0xFF));
  WriteField(entry, "");  // any address
  WriteField(entry, "");  // any display number
  WriteField(entry, "MIT-MAGIC-COOKIE-1");
  WriteField(entry, cookie);
  const int fd = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, entry.data(), entry.size()) == ssize_t(entry.size());
  ::close(fd);
  return ok;
}

// Starts Xvfb on a display it chooses itself and points DISPLAY at it.
bool StartXvfb(const std::string& aAuthority) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    // The size of the first screen XQV_TEST_SCREENS names ("WxH@dpi,..."),
    // else 1280 x 1024.
    std::string size = "1280x1024";
    if (const char* screens = std::getenv("XQV_TEST_SCREENS")) {
      const std::string first = std::string(screens).substr(0, std::string(screens).find_first_of("@,"));
      if (!first.empty()) size = first;
    }
    const std::string screen = size + "x24";
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-dpi", "96", "-nolisten",
             "tcp", "-noreset", "-auth", aAuthority.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  gXvfb = pid;
  std::string display;
  pollfd p{pipeFds[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0) {
    char buffer[32];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    display.append(buffer, size_t(n));
    if (display.find('\n') != std::string::npos) break;
  }
  ::close(pipeFds[0]);
  while (!display.empty() && (display.back() == '\n' || display.back() == '\r')) display.pop_back();
  if (display.empty()) {
    StopXvfb();
    return false;
  }
  ::setenv("DISPLAY", (":" + display).c_str(), 1);
  ::setenv("XAUTHORITY", aAuthority.c_str(), 1);
  std::atexit(StopXvfb);
  return true;
}

}  // namespace
#endif

#if defined(XQV_TEST_WIDGETS)
namespace {

// "WxH@dpi,..." as the offscreen platform's configuration of screens.
QByteArray OffscreenConfig(const QString& aScreens) {
  QString screens;
  int x = 0;
  int n = 0;
  for (const QString& spec : aScreens.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    int width = 1280, height = 1024, dpi = 96;
    const QStringList sizeAndDpi = spec.trimmed().split(QLatin1Char('@'));
    const QStringList size = sizeAndDpi.value(0).split(QLatin1Char('x'));
    if (size.size() == 2) {
      width = size[0].toInt();
      height = size[1].toInt();
    }
    if (sizeAndDpi.size() == 2) dpi = sizeAndDpi[1].toInt();
    if (n) screens += QLatin1Char(',');
    screens += QStringLiteral(
                   "{\"name\":\"XqvScreen%1\",\"x\":%2,\"y\":0,\"width\":%3,\"height\":%4,"
                   "\"logicalDpi\":%5,\"logicalBaseDpi\":96,\"dpr\":1}")
                   .arg(++n)
                   .arg(x)
                   .arg(width)
                   .arg(height)
                   .arg(dpi);
    x += width;
  }
  return QStringLiteral("{\"synchronousWindowSystemEvents\":false,\"windowFrameMargins\":false,\"screens\":[%1]}")
      .arg(screens)
      .toUtf8();
}

}  // namespace
#endif

namespace {

// Points fontconfig at the tests' own configuration (tests/support/fonts.conf),
// which sees only the font files it names; false (with the reason) when one
// of them is missing.
bool UseProjectFonts() {
  const QString config = QStringLiteral(XQV_TEST_FONTS_CONF);
  QFile f(config);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(config));
    return false;
  }
  const QString text = QString::fromUtf8(f.readAll());
  const QString accepted = text.section(QStringLiteral("<acceptfont>"), 1).section(QStringLiteral("</acceptfont>"), 0, 0);
  bool complete = true;
  for (QString file : accepted.split(QStringLiteral("<glob>")).mid(1)) {
    file = file.section(QStringLiteral("</glob>"), 0, 0);
    if (!QFile::exists(file)) {
      std::fprintf(stderr, "font file missing: %s (scripts/install-deps.sh installs it)\n", qPrintable(file));
      complete = false;
    }
  }
  qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
  qunsetenv("FONTCONFIG_PATH");
  qunsetenv("FONTCONFIG_SYSROOT");
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  // The variables ctest gives the test, "NAME=value|NAME=value".
  if (const char* packed = std::getenv("XQV_TEST_ENV")) {
    const std::string all = packed;
    size_t start = 0;
    while (start <= all.size()) {
      const size_t end = std::min(all.find('|', start), all.size());
      const std::string item = all.substr(start, end - start);
      const size_t eq = item.find('=');
      if (eq != std::string::npos && eq > 0) setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
      start = end + 1;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The process's own temporary folder, removed at its end with whatever
  // is left in it: the trees of the program's runs that a test kills on
  // purpose, the browser engine's data (kept in the temporary folder from
  // run to run), Qt's runtime folder where the session has none. Others
  // may pass through it (tests that run as another user), not list it.
  const std::string tmpParent = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string ownTmp = tmpParent + "/xqvtest-run-XXXXXX";
  if (::mkdtemp(ownTmp.data()) && ::chmod(ownTmp.c_str(), 0711) == 0)
    setenv("TMPDIR", ownTmp.c_str(), 1);
  else
    ownTmp.clear();
#if defined(XQV_TEST_WIDGETS)
  const bool projectFonts = true;
#else
  const bool projectFonts = qEnvironmentVariable("XQV_TEST_FONTS") == QLatin1String("project");
#endif
  if (projectFonts && !UseProjectFonts()) return 1;
#if defined(XQV_TEST_WIDGETS)
  // Sizes in the tests are pixels: no scaling of the desktop applies.
  for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI"})
    unsetenv(v);
  // A screen of 144 dpi is a screen of 144 dpi, not one scaled to look like 96.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
#endif
#if defined(XQV_TEST_XVFB)
  char authority[] = "/tmp/xqv-xvfb-auth-XXXXXX";
  const int authorityFd = ::mkstemp(authority);
  if (authorityFd < 0 || !WriteAuthority(authority)) {
    std::fprintf(stderr, "cannot write the X authority file\n");
    return 1;
  }
  ::close(authorityFd);
  const bool started = StartXvfb(authority);
  if (!started) {
    ::unlink(authority);
    std::fprintf(stderr, "Xvfb did not start (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
#elif defined(XQV_TEST_WIDGETS)
  QTemporaryDir configDir;
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == QLatin1String("offscreen")) {
    const QString config = configDir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly)) f.write(OffscreenConfig(qEnvironmentVariable("XQV_TEST_SCREENS", QStringLiteral("1280x1024@96"))));
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  }
#elif defined(XQV_TEST_GUI)
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
  int result = 1;
  {
#if defined(XQV_TEST_WIDGETS)
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    // A blinking caret would make pictures of windows differ from run to
    // run; the checks of the blinking switch it on themselves.
    QApplication::setCursorFlashTime(0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new xqvtest::TModalWatchdogListener());
#elif defined(XQV_TEST_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    result = RUN_ALL_TESTS();
    // Services and windows go before the application object, as in the
    // program: a window left in the container until the process ends would
    // be destroyed after the application (an embedded browser then hangs
    // the exit), and services that tests register once for the whole
    // process would never end (the files service's temporary tree, settings
    // saved at the end, would stay behind).
    xqv::di::GlobalContainer().Clear();
  }
#if defined(XQV_TEST_XVFB)
  StopXvfb();
  ::unlink(authority);
#endif
  if (!ownTmp.empty()) XqvRemoveTree(QByteArray(ownTmp.c_str()));
  return result;
}
