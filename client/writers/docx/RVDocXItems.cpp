// The default OOXML of the layer's item kinds that do not write themselves:
// tables (rows, merged and nested cells), pictures and hot pictures, notes
// with their bodies in the note streams, note references, labels, tabs and
// horizontal lines. List markers write nothing: the numbering draws them.
#include "RVDocXStyles.h"
#include "Xqv.Saturate.h"
#include "RVDocXWriter.h"
#include "RVOOXMLHelpers.h"
#include "RVRTFFuncs.h"
#include "RVRTFTables.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

// The parameter is 64-bit so that summed column widths, which are kept as qint64, pass through
// without narrowing.
QByteArray Num(qint64 v) { return QByteArray::number(v); }

// 914400 EMU make an inch, and 914400 / 96 = 9525.
constexpr int kEmuPerPixel = 9525;  // at 96 pixels per inch

// Pixels of a length in the style sheet's units.
int Pixels(const TRVStyle& st, int aValue) { return st.GetAsPixelsEx(aValue, 96); }

// The upper bound keeps the product in range: 100000 * 9525 = 952500000 fits uint32_t and also the
// int that the picture border width is cast to. Negative lengths become 0.
uint32_t Emu(int aPixels) { return uint32_t(qBound(0, aPixels, 100000)) * kEmuPerPixel; }

// Eighths of a point of a border width in the style sheet's units.
int Eighths(const TRVStyle& st, int aWidth) { return int(qBound(qint64(2), qint64(RVGetAsTwips(st, aWidth)) * 2 / 5, qint64(96))); }

// aSide is the element name itself, so the same helper serves the table and cell sides and the run
// border "bdr". aEighths is the width in eighths of a point, as w:sz expects.
QByteArray BorderElement(const char* aSide, int aEighths, TRVColor aColor) {
  return QByteArray("<w:") + aSide + " w:val=\"single\" w:sz=\"" + Num(aEighths) + "\" w:space=\"0\" w:color=\"" +
         DocXColorText(aColor, true) + "\"/>";
}

// The pattern "clear" draws no foreground, so the fill colour alone shows.
QByteArray Shading(TRVColor aColor) {
  return "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + DocXColorText(aColor, false) + "\"/>";
}

// A media extension: the item's own when it is a plain word, else ours.
bool IsPlainExt(const QString& aExt) {
  // The extension becomes part of a media file name inside the package, hence the short limit and
  // the refusal of an empty one.
  if (aExt.isEmpty() || aExt.size() > 8) return false;
  // ASCII letters and digits only: a dot, slash or space would change the name or path of the zip
  // entry.
  for (QChar c : aExt)
    if (!(c.isLetterOrNumber() && c.unicode() < 128)) return false;
  return true;
}

// WordprocessingML needs a paragraph in a table cell even when there is nothing to show. The
// hidden form puts w:vanish on the paragraph mark, so that the mark of a hidden table or note does
// not appear as an empty line.
const char* EmptyParagraph(bool aHidden) {
  return aHidden ? "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>" : "<w:p/>";
}

}  // namespace

// ---------------------------------------------------------------- pictures

bool RVDocXProbePicture(const QByteArray& aData, const QString& aFormat, TRVDocXPicture& p) {
  // Results left from an earlier probe are dropped first. Empty data then returns before any
  // extension is chosen.
  p = TRVDocXPicture();
  if (aData.isEmpty()) return false;
  QString detected;
  TRVMetafileInfo meta;
  // The content decides the kind, not aFormat. Metafiles are tried first, then the formats Qt can
  // read, and the SVG test runs only when Qt recognises nothing.
  if (RVAnalyzeMetafile(aData, meta)) {
    detected = meta.IsEmf ? QStringLiteral("emf") : QStringLiteral("wmf");
    // A metafile without a known size is still detected, but Sized stays unset and the caller must
    // have a size from elsewhere.
    if (meta.SizeKnown) {
      p.Sized = true;
      p.Width = meta.PixelWidth;
      p.Height = meta.PixelHeight;
    }
  } else {
    QBuffer buf;
    buf.setData(aData);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (!format.isEmpty()) {
      detected = QString::fromLatin1(format);
      // The reader takes the size without decoding the pixels. Some formats cannot tell it, which
      // gives an invalid size and leaves Sized unset.
      const QSize size = reader.size();
      if (size.isValid() && !size.isEmpty()) {
        p.Sized = true;
        p.Width = size.width();
        p.Height = size.height();
      }
    } else if (RVLooksLikeSvg(aData)) {
      detected = QStringLiteral("svg");
    }
  }
  if (detected == QLatin1String("svgz")) detected = QStringLiteral("svg");
  p.Svg = detected == QLatin1String("svg");
  p.Bitmap = detected == QLatin1String("bmp") || detected == QLatin1String("dib");
  const QString given = aFormat.toLower();
  // Detected content overrides a wrong or missing format name: "png" given for JPEG data yields
  // "jpeg". "jpg" for "jpeg" counts as a match and keeps the given spelling. The comparison
  // ignores the case of aFormat, and "dib" replaces a differing name as "bmp".
  if (!detected.isEmpty() && given != detected && !(given == QLatin1String("jpg") && detected == QLatin1String("jpeg")))
    p.Ext = detected == QLatin1String("dib") ? QStringLiteral("bmp") : detected;
  else
    p.Ext = IsPlainExt(aFormat) ? aFormat : detected;
  // Reached when nothing was detected and the given format is no plain word; the media name still
  // needs an extension.
  if (p.Ext.isEmpty()) p.Ext = QStringLiteral("bin");
  // False means that the content was not recognised. Except for empty data, Ext is filled in all
  // the same, and RVSavePictureToOOXML goes on with it.
  return !detected.isEmpty();
}

// Applies to data that RVDocXProbePicture marked as Bitmap. aOut is touched only after the image
// has loaded, so the earlier failures leave it as it was.
bool RVDocXPictureAsPng(const QByteArray& aData, const TRVDocXPicture& aPicture, QByteArray& aOut) {
  if (!aPicture.Bitmap) return false;
  QImage image;
  if (!image.loadFromData(aData) || image.isNull()) return false;
  QBuffer buf(&aOut);
  buf.open(QIODevice::WriteOnly);
  return image.save(&buf, "PNG");
}

// Probes the data, settles the size in pixels, stores the bytes unchanged as a media entry and
// then writes the drawing that refers to it by relationship id. CurPart must already name the part
// that aOut belongs to.
void RVSavePictureToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& sd) {
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  const TRVStyle* st = aData.GetRVStyle();
  if (!g || !st) return;
  const QString name = g->ItemText.isEmpty() ? QStringLiteral("(unnamed)") : g->ItemText;
  // A picture that cannot be written gives a warning and is skipped, so the rest of the document
  // is still saved.
  if (g->GraphicData.isEmpty()) {
    sd.Warn(QStringLiteral("The picture \"%1\" has no data; it was left out").arg(name));
    return;
  }
  TRVDocXPicture pic;
  RVDocXProbePicture(g->GraphicData, g->GraphicFormat, pic);
  // The item's size is in style sheet units; 0 here marks a side without a size of its own.
  int w = g->ImageWidth > 0 ? Pixels(*st, g->ImageWidth) : 0;
  int h = g->ImageHeight > 0 ? Pixels(*st, g->ImageHeight) : 0;
  // This check comes before AddPicture, so a picture left out uses up no image number,
  // relationship or media entry.
  if (w <= 0 && h <= 0 && !pic.Sized) {
    sd.Warn(QStringLiteral("The size of the picture \"%1\" cannot be read; it was left out").arg(name));
    return;
  }
  // A side without its own size keeps the picture's proportions.
  if (w <= 0) w = pic.Sized && pic.Height > 0 ? int(qint64(pic.Width) * h / pic.Height) : h;
  // With a width of 200 and a picture of 400 x 300, h = 300 * 200 / 400 = 150. The product is
  // taken in 64 bits so that large sizes do not overflow. If the picture's size is unknown, the
  // missing side copies the other one.
  if (h <= 0) h = pic.Sized && pic.Width > 0 ? int(qint64(pic.Height) * w / pic.Width) : w;
  // Both sides are still 0 here when the item sets neither, since the proportion of 0 is 0; the
  // picture's own size then applies.
  if (w <= 0 && pic.Sized) w = pic.Width;
  if (h <= 0 && pic.Sized) h = pic.Height;
  QString fileName;
  // The id counts within the catalog of CurPart and is valid only in that part's XML.
  const QByteArray relId = sd.AddPicture(g->GraphicData, pic.Ext, &fileName);
  TRVDocXDrawing drawing;
  drawing.FileName = DocXEscapeText(fileName);
  drawing.RelId = relId;
  drawing.Alt = g->Alt;
  // The counter runs over the whole save, so drawings written here in different parts do not share
  // an id.
  drawing.DrawingId = ++sd.DrawingIndex;
  drawing.ObjectName = QStringLiteral("Picture %1").arg(drawing.DrawingId);
  // At least one pixel, 9525 EMU, so that rounding a small length down to 0 does not give an empty
  // drawing.
  drawing.Width = Emu(qMax(1, w));
  drawing.Height = Emu(qMax(1, h));
  drawing.VAlign = g->VAlign;
  drawing.VSpacing = Emu(Pixels(*st, g->OuterVSpacing));
  drawing.HSpacing = Emu(Pixels(*st, g->OuterHSpacing));
  drawing.BorderWidth = g->BorderWidth > 0 ? int(Emu(Pixels(*st, g->BorderWidth))) : 0;
  drawing.BorderColor = g->BorderColor;
  drawing.BackgroundColor = g->BackgroundColor;
  drawing.IsSvg = pic.Svg;
  DocXWriteDrawing(aOut, drawing);
}

// Gives the picture's border as a run property, for the caller to place inside w:rPr. The result
// is empty for other items, a missing style sheet, a width of 0 or less, or no colour.
QByteArray RVDocXDefaultAdditionalRunProperties(TCustomRVData& aData, int aItemNo) {
  const auto* g = dynamic_cast<const TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  const TRVStyle* st = aData.GetRVStyle();
  if (!g || !st || g->BorderWidth <= 0 || g->BorderColor == clNone) return {};
  return BorderElement("bdr", Eighths(*st, g->BorderWidth), g->BorderColor);
}

// ------------------------------------------------------------------ tables

namespace {

// Top and the default value both end as "top", which also settles a cell and row that both leave
// the alignment open.
const char* CellVAlign(TRVCellVAlign a) {
  switch (a) {
    case TRVCellVAlign::rvcMiddle: return "center";
    case TRVCellVAlign::rvcBottom: return "bottom";
    default: return "top";
  }
}

// A side that is off is written as "nil" rather than omitted: a cell side left out would take the
// border set for the table. The sides follow the order the schema prescribes.
QByteArray SideBorders(const char* aTag, const TRVBooleanRect& aVisible, int aEighths, TRVColor aColor) {
  QByteArray r = QByteArray("<w:") + aTag + ">";
  auto side = [&](const char* aSide, bool aOn) {
    r += aOn ? BorderElement(aSide, aEighths, aColor) : QByteArray("<w:") + aSide + " w:val=\"nil\"/>";
  };
  side("top", aVisible.Top);
  side("left", aVisible.Left);
  side("bottom", aVisible.Bottom);
  side("right", aVisible.Right);
  return r + "</w:" + aTag + ">";
}

}  // namespace

// Writes the table properties and column grid, then walks the grid row by row. Cell contents go
// back through SaveOOXMLDocumentToStream, which is how nested tables are reached.
void RVSaveTableToOOXML(QByteArray& o, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& sd, bool aHiddenParent) {
  TCustomRVItemInfo* item = aData.GetItem(aItemNo);
  const TRVStyle* stp = aData.GetRVStyle();
  if (item->Payload() != TRVItemPayload::Table || !stp) return;
  const TRVStyle& st = *stp;
  auto& t = static_cast<TRVTableItemInfo&>(*item);
  // A table without rows or columns leaves no markup at all.
  if (t.RowCount() == 0 || t.ColCount() == 0) return;
  // Hiding is inherited: the flag is handed to the cell contents, so everything inside a hidden
  // table is written as hidden.
  const bool hidden = aHiddenParent || (t.ItemOptions & rvioHidden);
  const QList<int> widths = RVTableColumnWidthsTwips(t, aData);
  qint64 total = 0;
  for (int w : widths) total += w;
  o += "<w:tbl><w:tblPr>";
  // A negative BestWidth is a percentage, written in fiftieths of a percent: -50 gives 50 * 50 =
  // 2500, and anything beyond 100 percent is held at 5000. The saturating subtraction negates the
  // smallest int without overflow.
  if (t.BestWidth < 0) o += "<w:tblW w:w=\"" + Num(qMin(100, XqvSatSub(0, t.BestWidth)) * 50) + "\" w:type=\"pct\"/>";
  else o += "<w:tblW w:w=\"" + Num(total) + "\" w:type=\"dxa\"/>";
  // The children of w:tblPr have a fixed schema order: width, borders, shading, layout, cell
  // margins. A new property has to go in at its own place.
  if (t.BorderWidth > 0) o += SideBorders("tblBorders", t.VisibleBorders, Eighths(st, t.BorderWidth), t.Colors[1]);
  if (t.Colors[0] != clNone) o += Shading(t.Colors[0]);
  if (!(t.Options & rvtoRTFAllowAutofit)) o += "<w:tblLayout w:type=\"fixed\"/>";
  const QByteArray padH = Num(RVGetAsTwips(st, t.CellHPadding)), padV = Num(RVGetAsTwips(st, t.CellVPadding));
  o += "<w:tblCellMar><w:top w:w=\"" + padV + "\" w:type=\"dxa\"/><w:left w:w=\"" + padH +
       "\" w:type=\"dxa\"/><w:bottom w:w=\"" + padV + "\" w:type=\"dxa\"/><w:right w:w=\"" + padH +
       "\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
  // One w:gridCol for each column width; the w:gridSpan of the cells below counts these columns.
  for (int w : widths) o += "<w:gridCol w:w=\"" + Num(w) + "\"/>";
  o += "</w:tblGrid>";
  const int cellEighths = t.CellBorderWidth > 0 ? Eighths(st, t.CellBorderWidth) : 0;
  QByteArray cellBorders;
  TRVColor cellBordersColor = clNone;
  TRVBooleanRect cellBordersSides;
  for (int r = 0; r < t.RowCount(); ++r) {
    o += "<w:tr>";
    QByteArray trPr;
    if (t.Row(r).KeepTogether) trPr += "<w:cantSplit/>";
    if (t.Row(r).Height > 0) trPr += "<w:trHeight w:val=\"" + Num(RVGetAsTwips(st, t.Row(r).Height)) + "\"/>";
    // Heading rows repeat at the top of each page the table runs onto. With HeadingRowCount 2,
    // rows 0 and 1 are marked.
    if (r < t.HeadingRowCount) trPr += "<w:tblHeader/>";
    if (!trPr.isEmpty()) o += "<w:trPr>" + trPr + "</w:trPr>";
    bool firstCell = true;
    for (int c = 0; c < t.ColCount(); ++c) {
      int top = 0, left = 0;
      TRVTableCellData* cell = t.GetCellCovering(r, c, &top, &left);
      // A position covered from a column further left is skipped, because that cell's w:gridSpan
      // already accounts for it. A cell covered from above has left == c and goes on, since the
      // format wants a w:tc in each row of a vertical merge.
      if (!cell || left != c) continue;
      qint64 width = 0;
      // The span is cut at the last column that has a width, so the sum below stays within the
      // list.
      const int span = qMax(1, qMin(cell->ColSpan, int(widths.size()) - c));
      for (int k = c; k < c + span; ++k) width += widths[k];
      o += "<w:tc><w:tcPr><w:tcW w:w=\"" + Num(width) + "\" w:type=\"dxa\"/>";
      if (span > 1) o += "<w:gridSpan w:val=\"" + Num(span) + "\"/>";
      // For a 2 x 2 merged cell at row 0, column 0, row 0 writes gridSpan 2 with "restart", and
      // row 1 writes gridSpan 2 with a bare w:vMerge, which continues the merge.
      if (cell->RowSpan > 1) o += top == r ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
      if (t.CellBorderWidth > 0) {
        // Cells mostly share their borders: the last markup serves again.
        const TRVColor color = cell->BorderColor != clNone ? cell->BorderColor : t.Colors[3];
        const TRVBooleanRect& v = cell->VisibleBorders;
        // The markup depends on colour and visible sides alone, as the width is the same for the
        // whole table. Empty text means that nothing is kept yet.
        if (cellBorders.isEmpty() || color != cellBordersColor || !(v == cellBordersSides)) {
          cellBorders = SideBorders("tcBorders", v, cellEighths, color);
          cellBordersColor = color;
          cellBordersSides = v;
        }
        o += cellBorders;
      }
      if (cell->Color != clNone) o += Shading(cell->Color);
      o += QByteArray("<w:vAlign w:val=\"") +
           CellVAlign(cell->VAlign != TRVCellVAlign::rvcVDefault ? cell->VAlign : t.Row(r).VAlign) +
           "\"/></w:tcPr>";
      // The first cell of a row that starts a page carries the break.
      if (firstCell && r > 0 && t.Row(r).PageBreakBefore) sd.SavePageBreakBeforePara = true;
      // Cleared by the first cell written, so the other cells of the row do not ask for a page
      // break as well.
      firstCell = false;
      // The contents go into the top row of a merged cell; its continuation cells and cells
      // without items get the one paragraph they need.
      if (top == r && cell->ItemCount() > 0)
        SaveOOXMLDocumentToStream(o, *cell, QString(), nullptr, false, true, hidden, clNone, sd);
      else
        o += EmptyParagraph(hidden);
      // Cleared after each cell, so that a request the contents did not use cannot reach a later
      // paragraph.
      sd.SavePageBreakBeforePara = false;
      o += "</w:tc>";
    }
    o += "</w:tr>";
  }
  o += "</w:tbl>";
}

// ------------------------------------------------------------------- notes

void RVSaveNoteToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& sd,
                       bool aHiddenParent) {
  auto* note = dynamic_cast<TRVNoteItemInfo*>(aData.GetItem(aItemNo));
  if (!note || (note->StyleNo != rvsFootnote && note->StyleNo != rvsEndnote)) return;
  // Notes belong to the main text (headers, footers and notes cannot hold
  // them); sidenotes and text boxes have no form here.
  if (sd.CurPart != TRVDocXPart::rvdocxpMain) return;
  const bool foot = note->StyleNo == rvsFootnote;
  // Footnotes and endnotes count separately from 1. The same id goes into the reference in the
  // text and onto the note body, which ties the two together.
  const int id = foot ? ++sd.FootnoteIndex : ++sd.EndnoteIndex;
  const QByteArray kind = foot ? "footnote" : "endnote";
  aOut += "<w:" + kind + "Reference w:id=\"" + Num(id) + "\"/>";
  // The destructor restores CurPart on every way out, including an ERichTextError thrown while a
  // picture of the note is stored.
  struct TPartGuard {
    TRVDocXSavingData& SD;
    TRVDocXPart Old;
    ~TPartGuard() { SD.CurPart = Old; }
  } guard{sd, sd.CurPart};
  // Must be set before the body is written: pictures then register with the notes part, note
  // references inside write their mark, and a note nested in this one is turned away by the check
  // above.
  sd.CurPart = foot ? TRVDocXPart::rvdocxpFootnotes : TRVDocXPart::rvdocxpEndnotes;
  TRVNoteData& doc = note->Document();
  const bool hidden = aHiddenParent || (note->ItemOptions & rvioHidden);
  // Built apart, so that a note written while another one is built cannot
  // land inside it.
  QByteArray body = "<w:" + kind + " w:id=\"" + Num(id) + "\">";
  // Remembers the length of the opening tag, to tell below whether the document wrote anything.
  const qsizetype start = body.size();
  SaveOOXMLDocumentToStream(body, doc, QString(), nullptr, false, false, hidden, clNone, sd);
  // A closing paragraph is added when the body is empty or its last item is not of the kind
  // written inside a run.
  if (body.size() == start ||
      (doc.ItemCount() > 0 && !doc.GetItem(doc.ItemCount() - 1)->GetBoolValue(TRVItemBoolProperty::rvbpDocXInRun)))
    body += EmptyParagraph(hidden);
  body += "</w:" + kind + ">";
  (foot ? sd.FootnotesStream : sd.EndnotesStream) += body;
}

// ----------------------------------------------------------------- dispatch

void RVSaveItemToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& sd,
                       bool aHiddenParent) {
  // An item gets the first chance to write itself; returning false hands it to the default below.
  if (!aData.GetItem(aItemNo)->SaveOOXML(aOut, aData, aItemNo, sd, aHiddenParent))
    RVSaveItemToOOXMLDefault(aOut, aData, aItemNo, sd, aHiddenParent);
}

void RVSaveItemToOOXMLDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& sd,
                              bool aHiddenParent) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  const TRVStyle* st = aData.GetRVStyle();
  // Sizes and colours are worked out from the style sheet, so without one no item is written.
  if (!st) return;
  switch (it->Payload()) {
    // Text has no default form here, so a text item that reaches this point adds nothing.
    case TRVItemPayload::Text:
    case TRVItemPayload::Marker: return;
    case TRVItemPayload::Break: {
      // A horizontal line: a VML rule of the line's width and colour.
      auto* br = static_cast<TRVBreakItemInfo*>(it);
      // A line without a colour of its own takes the window text colour.
      const TRVColor color = br->Color == clNone ? clWindowText : br->Color;
      // A pixel at 96 per inch is 0.75 points: a width of 2 pixels gives 1.5pt, and the minimum of
      // one pixel gives 0.75pt.
      const double points = qMax(1, Pixels(*st, br->LineWidth)) * 0.75;
      aOut += "<w:pict><v:rect style=\"width:0;height:" + QByteArray::number(points, 'g', 6) +
              "pt\" o:hralign=\"center\" o:hrstd=\"t\" o:hr=\"t\" fillcolor=\"#" + DocXColorText(color, false) +
              "\" stroked=\"f\"/></w:pict>";
      return;
    }
    case TRVItemPayload::Picture: RVSavePictureToOOXML(aOut, aData, aItemNo, sd); return;
    case TRVItemPayload::Tab: aOut += "<w:tab/>"; return;
    case TRVItemPayload::Table: RVSaveTableToOOXML(aOut, aData, aItemNo, sd, aHiddenParent); return;
    case TRVItemPayload::Label:
      // The text is escaped first, since it may hold characters that are markup in XML.
      DocXWriteTextElement(aOut, "w:t", DocXEscapeText2(static_cast<TRVLabelItemInfo*>(it)->Text));
      return;
    case TRVItemPayload::Note: RVSaveNoteToOOXML(aOut, aData, aItemNo, sd, aHiddenParent); return;
    case TRVItemPayload::NoteReference:
      // The mark has meaning only inside a note body, which CurPart tells; in other parts the item
      // writes nothing.
      if (sd.CurPart == TRVDocXPart::rvdocxpFootnotes) aOut += "<w:footnoteRef/>";
      else if (sd.CurPart == TRVDocXPart::rvdocxpEndnotes) aOut += "<w:endnoteRef/>";
      return;
  }
}
