#pragma once
// Helpers of the template model tests: the services the models resolve, a
// folder as a map of its entries, "diff -r" and python3's configparser view
// of an INI file.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.HTML.h"
#include "XqvTestSupport.h"

namespace tpltest {

// The files service (deletions) and the HTML service (colour texts) in the
// global container, as the program has them.
inline void EnsureServices() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvServiceFiles>()) RegisterServiceFiles(c);
  if (!c.IsRegistered<IXqvServiceHTML>()) RegisterServiceHTML(c);
}

inline void Put(const QString& aPath, const QByteArray& aBytes) {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  xqvtest::writeFile(aPath, aBytes);
}

// Every entry below aFolder: relative path -> content ("<dir>" for folders,
// "<link>" for links), so that two trees compare with one EXPECT_EQ.
inline QMap<QString, QByteArray> Tree(const QString& aFolder) {
  QMap<QString, QByteArray> r;
  QDirIterator it(aFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo fi = it.fileInfo();
    const QString rel = QDir(aFolder).relativeFilePath(fi.filePath());
    r[rel] = fi.isSymLink() ? QByteArray("<link>") : fi.isDir() ? QByteArray("<dir>") : xqvtest::readFile(fi.filePath());
  }
  return r;
}

// "diff -rq" of two folders as sorted lines (empty when they are equal).
inline QStringList DiffR(const QString& a, const QString& b, const QStringList& anExcluded = {}) {
  QStringList args{QStringLiteral("-rq")};
  for (const QString& x : anExcluded) args << QStringLiteral("-x") << x;
  args << a << b;
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("diff"), args);
  EXPECT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 2) << r.err.toStdString();
  QStringList lines = QString::fromUtf8(r.out).replace(a, QStringLiteral("A")).replace(b, QStringLiteral("B"))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  lines.sort();
  return lines;
}

// What python3's configparser (interpolation off, key case kept) reads:
// section -> key -> value. Empty when it cannot read the file.
inline QMap<QString, QMap<QString, QString>> ConfigParser(const QString& aPath) {
  const QString script = QStringLiteral(
      "import configparser,json,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding='utf-8')\n"
      "print(json.dumps({s:dict(c[s]) for s in c.sections()}))\n");
  const xqvtest::ProcessResult r =
      xqvtest::runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, aPath});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QMap<QString, QMap<QString, QString>> out;
  const QJsonObject o = QJsonDocument::fromJson(r.out).object();
  for (auto s = o.begin(); s != o.end(); ++s) {
    const QJsonObject keys = s.value().toObject();
    for (auto k = keys.begin(); k != keys.end(); ++k) out[s.key()][k.key()] = k.value().toString();
  }
  return out;
}

}  // namespace tpltest
