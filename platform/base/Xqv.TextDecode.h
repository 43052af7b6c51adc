#pragma once
// The one rule by which the program reads the text files it did not write
// itself (scripts and their includes, the files of templates, INI files):
// a byte-order mark selects UTF-8 or UTF-16; without one the bytes are UTF-8
// when they are valid UTF-8, else Windows-1252 (the program's ANSI code
// page).
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

inline QString XqvDecodeTextDetect(const QByteArray& b) {
  if (b.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(b.mid(3));
  if (b.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(b.mid(2));
  if (b.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(b.mid(2));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(b);
  if (!utf8.hasError()) return s;
  // Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
  // bytes read as the C1 controls, as browsers read them.
  static constexpr char16_t k80to9F[] = u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                                        u"\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                                        u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
  QString r(b.size(), Qt::Uninitialized);
  QChar* d = r.data();
  for (qsizetype i = 0; i < b.size(); ++i) {
    const uchar c = uchar(b[i]);
    d[i] = QChar(c >= 0x80 && c <= 0x9F ? k80to9F[c - 0x80] : char16_t(c));
  }
  return r;
}
