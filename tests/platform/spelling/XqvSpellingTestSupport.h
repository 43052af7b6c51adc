#pragma once
// Debian's Hunspell dictionaries as the spelling tests use them, and what
// the hunspell program itself says of a list of words.
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include "XqvTestSupport.h"

namespace xqvtest {

// The folder of Debian's dictionaries (hunspell-en-us, hunspell-fr).
inline QString HunspellFolder() { return QStringLiteral("/usr/share/hunspell/"); }

// Whether the dictionary (base name such as "fr_FR") is installed; under
// CI=true a missing one is a failure (the install script installs both).
inline bool HaveDictionary(const QString& aBase) {
  const bool there = QFile::exists(HunspellFolder() + aBase + QStringLiteral(".dic")) &&
                     QFile::exists(HunspellFolder() + aBase + QStringLiteral(".aff"));
  if (!there && isCi()) ADD_FAILURE() << qPrintable(aBase) << " dictionary missing";
  return there;
}

// The words of aText that "hunspell -d <aDictionary> -l" lists as misspelled
// (aDictionary: the path without extension).
inline QStringList HunspellRejects(const QString& aDictionary, const QString& aText) {
  const ProcessResult r = runProcess(QStringLiteral("hunspell"),
                                     {QStringLiteral("-i"), QStringLiteral("utf-8"), QStringLiteral("-d"), aDictionary,
                                      QStringLiteral("-l")},
                                     aText.toUtf8() + '\n', 60000, {QStringLiteral("LC_ALL=C.UTF-8")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  QStringList words = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (QString& w : words) w = w.trimmed();
  return words;
}

}  // namespace xqvtest
