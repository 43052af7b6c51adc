/*
 * Turns input bytes into a fresh document and flattens documents into short strings that tests can
 * compare. Describe walks the paragraphs and has ItemText write each item; for notes and tables
 * ItemText calls Describe again on the inner document, so the two recurse together. The
 * hidden-text choice travels between them in one file-level flag, which Describe sets on entry and
 * puts back before it returns. The remaining helpers collect single aspects, such as markers,
 * picture sizes or checkpoint names, mostly by walking with IterateForward.
 */
#include "ReaderTestSupport.h"

#include "RVZipEntryReader.h"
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
bool gSkipHidden = false;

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
      QString inner = Describe(n->Document(), gSkipHidden);
      // A note becomes one line: the paragraphs inside it are joined with a slash, because
      // Describe uses a line feed to part the paragraphs of the outer document.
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
          // Cell answers null for a place covered by a merged cell, so such a place adds no entry:
          // a row of three columns whose first cell spans two lists two cells.
          if (!cell) continue;
          QString s = Describe(*cell, gSkipHidden);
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
  if (gSkipHidden && f.IsHidden()) return {};
  // Blank runs stay unmarked, so bold or italic spaces make no difference in a comparison. Bold is
  // wrapped before italic, so a run with both has its bold marks inside the italic ones.
  if (f.IsBold() && !s.trimmed().isEmpty()) s = QStringLiteral("**%1**").arg(s);
  if (f.IsItalic() && !s.trimmed().isEmpty()) s = QStringLiteral("_%1_").arg(s);
  return s;
}

}  // namespace

QString Describe(TCustomRVData& d, bool aSkipHidden) {
  const bool saved = gSkipHidden;
  gSkipHidden = aSkipHidden;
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
    // Writes out the link gathered so far. Items in a row with the same tag are gathered into one
    // link, so a link made of two differently formatted runs still reads [text](tag).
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
    // Two bold runs side by side give **a****b**; dropping the inner four asterisks makes it
    // **ab**, the same as one run.
    body.replace(QStringLiteral("****"), QString());
    line += body.simplified();
    paras << line.trimmed();
    i = last + 1;
  }
  gSkipHidden = saved;
  return paras.join(QLatin1Char('\n'));
}

QString Numbering(TCustomRVData& aData) {
  aData.UpdateListMarkers();
  QStringList out;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsListMarker) {
      auto* m = static_cast<TRVMarkerItemInfo*>(d.GetItem(i));
      out << QStringLiteral("%1:%2").arg(m->Level).arg(m->MarkerText);
    }
    return true;
  });
  return out.join(QLatin1Char('|'));
}

QStringList PictureSizes(TCustomRVData& aData) {
  QStringList out;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    const int s = d.GetItemStyle(i);
    if (s == rvsPicture || s == rvsHotPicture) {
      auto* p = static_cast<TRVGraphicItemInfo*>(d.GetItem(i));
      out << QStringLiteral("%1x%2").arg(p->ImageWidth).arg(p->ImageHeight);
    }
    return true;
  });
  return out;
}

QStringList Checkpoints(TCustomRVData& aData) {
  QStringList out;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    if (const TRVCheckpoint* c = d.GetItemCheckpoint(i)) out << c->Name;
    return true;
  });
  return out;
}

QString HeadersFooters(TRVDocumentData& aDoc) {
  QStringList out;
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (TCustomRVData* d = aDoc.FindHeaderFooter(k)) out << QStringLiteral("%1: %2").arg(k).arg(Describe(*d));
  return out.join(QLatin1Char('\n'));
}

// A match is a text item that contains aText, so a short search text can hit an earlier, longer
// item. Returning false ends the walk at the first hit; aOwner is written only then.
TCustomRVItemInfo* FindItem(TCustomRVData& aData, const QString& aText, TCustomRVData** aOwner) {
  TCustomRVItemInfo* found = nullptr;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItem(i)->IsText() && d.GetItemText(i).contains(aText)) {
      found = d.GetItem(i);
      if (aOwner) *aOwner = &d;
      return false;
    }
    return true;
  });
  return found;
}

// Each cell counts one for its table plus the depth found inside it, so a table within a cell of
// another gives 2.
int TableDepth(const TCustomRVData& aData) {
  int depth = 0;
  for (int i = 0; i < aData.ItemCount(); ++i)
    if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(aData.GetItem(i)))
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->Cell(r, c)) depth = std::max(depth, 1 + TableDepth(*cell));
  return depth;
}

TRVReaderSettings OfficeSettings() {
  TRVReaderSettings s;
  s.RTFIgnoreNotes = false;
  s.OnOpenPackage = &TRVZipEntryReader::Open;
  return s;
}

QString NormalizedText(const QString& aText) {
  QStringList out;
  // Takes off one marker per line: a bullet, hyphen or asterisk, or digits with a full stop or
  // bracket. No blank is needed after it, so 3.5 becomes 5; compare texts only when both went
  // through here.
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
