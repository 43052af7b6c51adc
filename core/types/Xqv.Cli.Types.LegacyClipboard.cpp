#include "Xqv.Cli.Types.LegacyClipboard.h"

#include <QIODevice>
#include <QStringDecoder>

#include "Xqv.SysUtils.h"

namespace {

QString Escape(const QString& aText) {
  QString out;
  out.reserve(aText.size());
  for (QChar c : aText) {
    if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
    else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
    else out += c;
  }
  return out;
}

QString Unescape(const QString& aText) {
  if (!aText.contains(QLatin1Char('\\'))) return aText;
  QString out;
  out.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText[i];
    if (c == QLatin1Char('\\') && i + 1 < aText.size()) {
      const QChar n = aText[i + 1];
      if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
      if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; continue; }
      if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
    }
    out += c;
  }
  return out;
}

// Lines of the rest of the device: UTF-8 unless a byte order mark says
// otherwise; CR, LF and CR LF all end a line.
class TLineReader {
 public:
  explicit TLineReader(QIODevice& aStream) {
    const QByteArray data = aStream.readAll();
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    if (auto bom = QStringConverter::encodingForData(data)) enc = *bom;
    QStringDecoder dec(enc, QStringConverter::Flag::Stateless);
    FText = dec.decode(data);
    if (FText.startsWith(QChar(0xFEFF))) FPos = 1;
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  QString ReadLine() {
    const qsizetype start = FPos;
    while (FPos < FText.size() && FText[FPos] != QLatin1Char('\r') && FText[FPos] != QLatin1Char('\n')) ++FPos;
    const QString line = FText.mid(start, FPos - start);
    if (FPos < FText.size()) {
      if (FText[FPos] == QLatin1Char('\r') && FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\n')) ++FPos;
      ++FPos;
    }
    return line;
  }

 private:
  QString FText;
  qsizetype FPos = 0;
};

bool StrToBool(const QString& aText) {
  if (aText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (aText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const qlonglong n = aText.toLongLong(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(aText));
  return n != 0;
}

int StrToInt(const QString& aText) {
  bool ok = false;
  const int n = aText.toInt(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(aText));
  return n;
}

}  // namespace

void TXqv3ClipboardTopicsInfo::WriteToStream(QIODevice& aStream) const {
  QString out;
  auto line = [&out](const QString& v) { out += v + QStringLiteral("\r\n"); };
  auto text = [&line](const QString& v) { line(Escape(v)); };
  auto num = [&line](int v) { line(QString::number(v)); };
  line(bIsCut ? QStringLiteral("True") : QStringLiteral("False"));
  for (const TXqv3ClipboardTopicsInfoRec& r : aTopicList) {
    text(r.idtopics);
    text(r.idparent);
    num(r.order);
    num(r.kind);
    text(r.caption);
    text(r.urllink);
    text(r.urlfile);
    text(r.content);
    text(r.headertext);
    num(r.headerkind);
    text(r.footertext);
    num(r.footerkind);
    text(r.helpid);
    num(r.helpcontext);
    num(r.iconindex);
    num(r.visibility);
    line(QString());
  }
  const QByteArray bytes = out.toUtf8();
  if (aStream.write(bytes) != bytes.size())
    throw EInOutError(QStringLiteral("Stream write error: %1").arg(aStream.errorString()));
}

void TXqv3ClipboardTopicsInfo::ReadFromStream(QIODevice& aStream) {
  aTopicList.clear();
  TLineReader reader(aStream);
  bIsCut = StrToBool(reader.ReadLine());
  while (!reader.AtEnd()) {
    TXqv3ClipboardTopicsInfoRec r;
    auto text = [&reader] { return Unescape(reader.ReadLine()); };
    auto num = [&reader] { return StrToInt(reader.ReadLine()); };
    r.idtopics = text();
    r.idparent = text();
    r.order = num();
    r.kind = num();
    r.caption = text();
    r.urllink = text();
    r.urlfile = text();
    r.content = text();
    r.headertext = text();
    r.headerkind = num();
    r.footertext = text();
    r.footerkind = num();
    r.helpid = text();
    r.helpcontext = num();
    r.iconindex = num();
    r.visibility = num();
    reader.ReadLine();
    aTopicList.push_back(std::move(r));
  }
}
