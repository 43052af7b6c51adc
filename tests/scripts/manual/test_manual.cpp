// The program's help that the build ships beside the program (Help/, made
// from build/manual/manual.xqv): the contents page, a page for every help
// context of the manual that leads to its topic, every help context that
// the program's code opens covered by the manual, and every page judged by
// tidy and linkchecker. The tests only read what the build made.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "XqvTestSupport.h"

namespace {

QString HelpDir() { return QDir(xqvtest::binDir() + QStringLiteral("/Help")).absolutePath(); }
QString ManualProject() { return QDir(xqvtest::binDir() + QStringLiteral("/../manual/manual.xqv")).absolutePath(); }

// Help context -> help id of the manual's topics, as the project holds them.
QMap<int, QString> ManualContexts() {
  QMap<int, QString> contexts;
  const auto r = xqvtest::runProcess(
      QStringLiteral("sqlite3"),
      {QStringLiteral("-batch"), QStringLiteral("-separator"), QStringLiteral("|"), ManualProject(),
       QStringLiteral("SELECT helpcontext, helpid FROM topics WHERE helpcontext > 0 AND helpid <> '';")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    contexts.insert(line.section(QLatin1Char('|'), 0, 0).toInt(), line.section(QLatin1Char('|'), 1).trimmed());
  return contexts;
}

// The help contexts the program's code opens: the numbers it hands to the
// help directly, and its named help-context constants.
QSet<int> ContextsTheCodeOpens() {
  static const QRegularExpression direct(QStringLiteral("XqvShowProgramHelp\\((\\d+)\\)"));
  static const QRegularExpression named(QStringLiteral("\\b\\w*Help(?:Ctx|Context)\\w*\\s*=\\s*(\\d+)\\s*;"));
  QSet<int> contexts;
  QDirIterator it(QStringLiteral(XQV_TEST_DATA_DIR "/../../../client"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString text = QString::fromUtf8(xqvtest::readFile(it.next()));
    for (const QRegularExpression* re : {&direct, &named})
      for (auto m = re->globalMatch(text); m.hasNext();) contexts << m.next().captured(1).toInt();
  }
  return contexts;
}

class ShippedHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(HelpDir() + QStringLiteral("/index.html")).isFile()) << "the build makes the help";
    XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  }
};

}  // namespace

TEST_F(ShippedHelp, EveryHelpContextHasAPageThatLeadsToItsTopic) {
  const QMap<int, QString> contexts = ManualContexts();
  ASSERT_FALSE(contexts.isEmpty());
  const QDir help(HelpDir());
  for (auto c = contexts.cbegin(); c != contexts.cend(); ++c) {
    const QString page = help.filePath(QString::number(c.key()) + QStringLiteral(".html"));
    ASSERT_TRUE(QFileInfo(page).isFile()) << c.key();
    const QString target = c.value() + QStringLiteral(".html");
    EXPECT_TRUE(QFileInfo(help.filePath(target)).isFile()) << target.toStdString();
    const QString text = QString::fromUtf8(xqvtest::readFile(page));
    EXPECT_TRUE(text.contains(QStringLiteral("url=") + target)) << c.key() << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<a href=\"") + target + QLatin1Char('"'))) << c.key();
  }
  // No page is left over from a context the manual no longer has.
  static const QRegularExpression numbered(QStringLiteral("^(\\d+)\\.html$"));
  for (const QString& name : help.entryList({QStringLiteral("*.html")}, QDir::Files)) {
    const auto m = numbered.match(name);
    if (m.hasMatch()) EXPECT_TRUE(contexts.contains(m.captured(1).toInt())) << name.toStdString();
  }
}

TEST_F(ShippedHelp, CoversEveryHelpContextTheProgramOpens) {
  const QMap<int, QString> manual = ManualContexts();
  const QSet<int> opened = ContextsTheCodeOpens();
  // The code names several; a scan that finds none has lost its way.
  ASSERT_GE(opened.size(), 5) << "the scan of the client code found too few help contexts";
  for (const int context : opened)
    if (context > 0) EXPECT_TRUE(manual.contains(context)) << "the manual has no topic for the help context " << context;
}

TEST_F(ShippedHelp, PagesAreValidAndTheirLinksHold) {
  const QString help = HelpDir() + QLatin1Char('/');
  const QStringList pages = QDir(help).entryList({QStringLiteral("*.html")}, QDir::Files);
  ASSERT_GT(pages.size(), 30);
  if (xqvtest::useTool(QStringLiteral("tidy")))
    for (const QString& page : pages) {
      const auto t = xqvtest::runProcess(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), help + page});
      EXPECT_EQ(t.exitCode, 0) << page.toStdString() << ": " << t.err.toStdString();
    }
  if (xqvtest::useTool(QStringLiteral("linkchecker"))) {
    // Pages and anchors from the contents page.
    const auto l = xqvtest::runLinkchecker(help + QStringLiteral("index.html"));
    EXPECT_EQ(l.exitCode, 0) << l.out.toStdString() << l.err.toStdString();
  }
}
