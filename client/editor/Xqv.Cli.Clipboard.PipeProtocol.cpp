/*
 * Turns library items into the byte stream of one transfer and, on the other side, replays such a
 * stream against a target library. XqvPipeTransferBytes writes each item's commands and a closing
 * DONE. TXqvClipbdPipeReceiver takes the stream in pieces: HandlePiece either gathers counted
 * content or passes a command line to HandleCommand, which calls the target's callbacks. Both
 * modes share FExpected, and the id map filled by NEWLIBITEM decides which later commands have an
 * effect. After DONE or a failure, pieces are ignored until Reset.
 */
#include "Xqv.Cli.Clipboard.PipeProtocol.h"

namespace {

const QByteArray kEol("\r\n");

// Both inserts and lookups in the id map must go through this, or ids differing only in case would
// no longer match.
QString Key(const QString& anId) { return anId.toLower(); }

}  // namespace

QString XqvPipeEscape(const QString& aParam) {
  QString out;
  out.reserve(aParam.size());
  for (const QChar c : aParam) {
    switch (c.unicode()) {
      // The percent sign is escaped too, so a literal "%7C" travels as "%257C" and comes back as
      // "%7C", not as "|".
      case '%': out += QLatin1String("%25"); break;
      case '|': out += QLatin1String("%7C"); break;
      case '\r': out += QLatin1String("%0D"); break;
      case '\n': out += QLatin1String("%0A"); break;
      default: out += c;
    }
  }
  return out;
}

QString XqvPipeUnescape(const QString& aParam) {
  QString out;
  out.reserve(aParam.size());
  for (qsizetype i = 0; i < aParam.size(); ++i) {
    if (aParam[i] == QLatin1Char('%') && i + 2 < aParam.size()) {
      bool ok = false;
      const int v = aParam.mid(i + 1, 2).toInt(&ok, 16);
      // Only the four codes the escaper produces are decoded; something like "%41" or a trailing
      // "%" stays as it is.
      if (ok && (v == '%' || v == '|' || v == '\r' || v == '\n')) {
        out += QChar(v);
        i += 2;
        continue;
      }
    }
    out += aParam[i];
  }
  return out;
}

QString XqvPipeCommandLine(const QString& aCommand, const QStringList& aParams) {
  QString line = QLatin1String(cXqvPipeCmdPrefix) + aCommand;
  for (const QString& p : aParams) line += QLatin1Char('|') + XqvPipeEscape(p);
  return line;
}

QByteArray XqvPipeTransferBytes(const QList<TXqvPipeLibraryItem>& anItems) {
  QByteArray out;
  auto line = [&out](const QString& aCommand, const QStringList& aParams) {
    out += XqvPipeCommandLine(aCommand, aParams).toUtf8() + kEol;
  };
  for (const TXqvPipeLibraryItem& item : anItems) {
    // Must precede the item's other lines, because the receiver drops fields for an id it has not
    // mapped yet.
    line(QStringLiteral("NEWLIBITEM"), {item.Id});
    line(QStringLiteral("SETLIBITEM_CAPTION"), {item.Id, item.Caption});
    line(QStringLiteral("SETLIBITEM_EXTENSION"), {item.Id, item.Extension});
    line(QStringLiteral("SETLIBITEM_URLLINK"), {item.Id, item.UrlLink});
    line(QStringLiteral("SETLIBITEM_URLFILE"), {item.Id, item.UrlFile});
    line(QStringLiteral("SETLIBITEM_KIND"), {item.Id, QString::number(item.Kind)});
    line(QStringLiteral("SETLIBITEM_SOURCE"), {item.Id, QString::number(item.Source)});
    // Empty content with the flag set is still sent, as length 0 and a bare line end; without the
    // flag no content lines go out.
    if (item.HasContent) {
      line(QStringLiteral("SETLIBITEM_CONTENT_START"), {item.Id, QString::number(item.Content.size())});
      out += item.Content + kEol;
      line(QStringLiteral("SETLIBITEM_CONTENT_END"), {});
    }
  }
  line(QStringLiteral("DONE"), {});
  return out;
}

void TXqvClipbdPipeReceiver::Reset() {
  FCopyToPasteId.clear();
  FWaitingForId.clear();
  FWaitingForContent.clear();
  FExpected = -1;
  FHaveContent = false;
  FDone = false;
  FFailed = false;
}

void TXqvClipbdPipeReceiver::Fail(const QString& aMessage) {
  FFailed = true;
  // A failure also counts as done, so the rest of the stream is skipped; the ids mapped so far
  // stay readable.
  FDone = true;
  FWaitingForContent.clear();
  FExpected = -1;
  if (FTarget.Error) FTarget.Error(aMessage);
}

void TXqvClipbdPipeReceiver::HandlePiece(const QByteArray& aBytes, bool isEol) {
  if (FDone) return;
  if (FExpected >= 0) {
    // Inside content every byte counts, command-like lines included; the
    // counted bytes are followed by one CR LF.
    FWaitingForContent += aBytes;
    // The piece arrives without its line end, so it is put back to keep the count right. For 5
    // bytes "ab", CR, LF, "c", the first piece brings the buffer to 4 and the second to 7, which
    // is 5 plus the closing CR LF.
    if (isEol) FWaitingForContent += kEol;
    if (FWaitingForContent.size() < FExpected + kEol.size()) return;
    if (FWaitingForContent.size() != FExpected + kEol.size() || !FWaitingForContent.endsWith(kEol)) {
      Fail(QStringLiteral("Content of library item \"%1\" does not end where its length says").arg(FWaitingForId));
      return;
    }
    FWaitingForContent.chop(kEol.size());
    FExpected = -1;
    FHaveContent = true;
    return;
  }
  if (!aBytes.startsWith(cXqvPipeCmdPrefix)) return;  // nothing else travels outside content
  HandleCommand(QString::fromUtf8(aBytes));
}

void TXqvClipbdPipeReceiver::HandleCommand(const QString& aLine) {
  // Splitting comes before unescaping, so a "|" inside a parameter cannot be taken for a
  // separator.
  const QStringList fields = aLine.mid(int(qstrlen(cXqvPipeCmdPrefix))).split(QLatin1Char('|'));
  const QString cmd = fields.value(0);
  const QString id = XqvPipeUnescape(fields.value(1));
  const QString value = XqvPipeUnescape(fields.value(2));
  const auto mapped = FCopyToPasteId.constFind(Key(id));
  const bool isMapped = fields.size() >= 2 && mapped != FCopyToPasteId.constEnd();
  if (cmd == QLatin1String("DONE")) {
    FDone = true;
  } else if (cmd == QLatin1String("NEWLIBITEM")) {
    if (fields.size() < 2 || id.isEmpty()) return;
    if (isMapped) {
      // A repeated id is reported but does not end the transfer; the first mapping stays, and
      // later fields for that id go to the item already created.
      if (FTarget.Error) FTarget.Error(QStringLiteral("Library item \"%1\" offered twice").arg(id));
      return;
    }
    const QString newId = FTarget.CreateItem ? FTarget.CreateItem() : QString();
    // With no new id nothing is mapped, so the item's fields and content are passed over.
    if (!newId.isEmpty()) FCopyToPasteId.insert(Key(id), newId);
  } else if (cmd.startsWith(QLatin1String("SETLIBITEM_CONTENT_START"))) {
    bool ok = false;
    const qint64 size = fields.value(2).toLongLong(&ok);
    if (fields.size() < 3 || !ok || size < 0 || size > cXqvPipeMaxContentBytes) {
      Fail(QStringLiteral("Content of library item \"%1\" has no valid length").arg(id));
      return;
    }
    // Content is counted even for an unmapped id, since its bytes would otherwise be read as
    // commands; the end command then discards it.
    FWaitingForId = id;
    FWaitingForContent.clear();
    FHaveContent = false;
    FExpected = size;
  } else if (cmd.startsWith(QLatin1String("SETLIBITEM_CONTENT_END"))) {
    const auto target = FCopyToPasteId.constFind(Key(FWaitingForId));
    if (FHaveContent && target != FCopyToPasteId.constEnd() && FTarget.SetContent)
      FTarget.SetContent(target.value(), FWaitingForContent);
    FWaitingForId.clear();
    FWaitingForContent.clear();
    FHaveContent = false;
  } else if (fields.size() >= 3 && isMapped && FTarget.SetField) {
    static const QList<QPair<QLatin1String, QString>> kFields = {
        {QLatin1String("SETLIBITEM_CAPTION"), QStringLiteral("caption")},
        {QLatin1String("SETLIBITEM_EXTENSION"), QStringLiteral("extension")},
        {QLatin1String("SETLIBITEM_URLFILE"), QStringLiteral("urlfile")},
        {QLatin1String("SETLIBITEM_URLLINK"), QStringLiteral("urllink")},
        {QLatin1String("SETLIBITEM_KIND"), QStringLiteral("kind")},
        {QLatin1String("SETLIBITEM_SOURCE"), QStringLiteral("source")}};
    for (const auto& [command, field] : kFields) {
      if (cmd != command) continue;
      QString v = value;
      if (field == QLatin1String("kind") || field == QLatin1String("source")) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Text is normalised through int, so "007" becomes "7" and "abc" becomes "1".
        v = QString::number(ok ? n : 1);
      }
      FTarget.SetField(mapped.value(), field, v);
      return;
    }
  }
}
