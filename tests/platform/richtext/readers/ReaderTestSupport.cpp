#include "ReaderTestSupport.h"

#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"

#include <QRegularExpression>

namespace rvreadtest {

TReadDoc Read(TRVReaderFormat aFormat, const QByteArray& aBytes, const TRVReaderSettings& aSettings) {
  TReadDoc r;
  TRVEditor ed(*r.Doc);
  TRVReader reader(aFormat, aSettings);
  r.Ok = reader.InsertAtCaret(ed, aBytes, &r.Error);
  r.Warnings = reader.Warnings();
  r.Doc->Normalize();
  return r;
}

namespace {
QString Run(TCustomRVData& d, int first, int last);

QString ItemText(TCustomRVData& d, int i) {
  TCustomRVItemInfo* it = d.GetItem(i);
  TRVStyle& st = *d.GetRVStyle();
  switch (it->StyleNo) {
    case rvsTab: return QStringLiteral("\\t");
    case rvsListMarker: return {};
    case rvsNoteReference: return {};
    case rvsBreak: return QStringLiteral("---");
    case rvsPicture:
    case rvsHotPicture: return QStringLiteral("<img>");
    case rvsFootnote:
    case rvsEndnote: {
      auto* n = static_cast<TRVNoteItemInfo*>(it);
      QString inner = Describe(n->Document());
      inner.replace(QLatin1Char('\n'), QLatin1Char('/'));
      return QStringLiteral("^{%1}").arg(inner);
    }
    case rvsTable: {
      auto* t = static_cast<TRVTableItemInfo*>(it);
      QStringList rows;
      for (int r = 0; r < t->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->ColCount(); ++c) {
          TRVTableCellData* cell = t->Cell(r, c);
          if (!cell) continue;
          QString s = Describe(*cell);
          s.replace(QLatin1Char('\n'), QLatin1Char('/'));
          if (cell->ColSpan > 1 || cell->RowSpan > 1) s += QStringLiteral("(%1x%2)").arg(cell->ColSpan).arg(cell->RowSpan);
          cells << s;
        }
        rows << cells.join(QLatin1Char(';'));
      }
      return QStringLiteral("{%1}").arg(rows.join(QLatin1Char('|')));
    }
    default: break;
  }
  if (!it->IsText()) return {};
  QString s = it->ItemText;
  const TFontInfo& f = st.TextStyles[it->StyleNo];
  if (f.IsBold() && !s.trimmed().isEmpty()) s = QStringLiteral("**%1**").arg(s);
  if (f.IsItalic() && !s.trimmed().isEmpty()) s = QStringLiteral("_%1_").arg(s);
  return s;
}

}  // namespace

QString Describe(TCustomRVData& d) {
  QStringList paras;
  TRVStyle& st = *d.GetRVStyle();
  for (int i = 0; i < d.ItemCount();) {
    int last = d.GetLastParaItem(i);
    QString line;
    const TParaInfo& p = st.ParaStyles[d.GetItemPara(i)];
    if (d.GetItemStyle(i) == rvsListMarker)
      line += QStringLiteral("L%1 ").arg(static_cast<TRVMarkerItemInfo*>(d.GetItem(i))->Level);
    else if (p.OutlineLevel > 0)
      line += QStringLiteral("H%1 ").arg(p.OutlineLevel);
    QString body;
    QString linkTag, linkText;
    auto flushLink = [&] {
      if (!linkTag.isNull()) body += QStringLiteral("[%1](%2)").arg(linkText, linkTag);
      linkTag = QString();
      linkText.clear();
    };
    for (int j = i; j <= last; ++j) {
      if (j > i && d.GetItem(j)->BR()) {
        flushLink();
        body += QStringLiteral("<br>");
      }
      TCustomRVItemInfo* it = d.GetItem(j);
      const bool jump = it->IsText() ? st.TextStyles[it->StyleNo].Jump : it->StyleNo == rvsHotPicture;
      const QString text = ItemText(d, j);
      if (jump) {
        if (linkTag != it->Tag) flushLink();
        linkTag = it->Tag;
        linkText += text;
      } else {
        flushLink();
        body += text;
      }
    }
    flushLink();
    body.replace(QStringLiteral("****"), QString());
    line += body.simplified();
    paras << line.trimmed();
    i = last + 1;
  }
  return paras.join(QLatin1Char('\n'));
}

QString NormalizedText(const QString& aText) {
  QStringList out;
  static const QRegularExpression marker(QStringLiteral("^\\s*(?:[\\x{2022}\\x{25E6}\\x{25AA}\\-*]|[0-9]+[.)])\\s*"));
  QString t = aText;
  t.remove(QChar(0xFEFF));
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  for (QString line : t.split(QLatin1Char('\n'))) {
    line.replace(QChar(0xA0), QLatin1Char(' '));
    line = line.simplified();
    line.remove(marker);
    if (!line.isEmpty()) out << line;
  }
  return out.join(QLatin1Char('\n'));
}

}  // namespace rvreadtest
