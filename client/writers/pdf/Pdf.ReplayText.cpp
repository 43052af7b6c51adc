// The text records of a replay: the font from the record's logical font (or
// the face the layout measured with), the natural width fitted to the
// advances, alignment, clipping, the opaque background, rotation, underline
// and strike-out, and glyph runs written as the layout placed them.
#include <QFileInfo>
#include <cmath>
#include <memory>

#include "Pdf.Document.h"
#include "Pdf.FontSystem.h"
#include "Pdf.FontTrueType.h"
#include "Pdf.Replay.h"
#include "Pdf.Write.h"

namespace {

// Turns one text record into content-stream operators. TextOut selects a font, preferring through
// FaceFont the face the layout measured with, compares the natural width with the record's
// advances, places the reference point, and sets clip and background before it writes the
// characters or glyphs. DrawFace writes a placed glyph run and relies on FaceFont having selected
// the font on the page. Both read the current device-context state; unusable face files and the
// glyph buffers persist between records. The pen, clip, word space and horizontal scaling changed
// for one record are put back before TextOut ends.
constexpr float kDegree = 0.017453292f;

TPdfLogFont PdfLogFontOf(const TRVDLLogFont& f, int aCharSet) {
  TPdfLogFont l;
  // Rounded and limited before the cast, because converting a float outside the range of int is
  // undefined: -13.6 becomes -14.
  l.lfHeight = int(std::clamp<double>(std::round(double(f.Height)), -1e6, 1e6));
  l.lfWeight = f.Weight;
  l.lfItalic = f.Italic != 0;
  l.lfUnderline = f.Underline != 0;
  l.lfStrikeOut = f.StrikeOut != 0;
  l.lfCharSet = f.CharSet == 1 ? aCharSet : f.CharSet;  // DEFAULT_CHARSET: the document's
  l.lfPitchAndFamily = f.PitchAndFamily;
  l.lfFaceName = f.FaceName;
  return l;
}

// A glyph run that belongs to its text: every part as long as the glyphs,
// clusters inside the text.
bool Consistent(const TRVDLGlyphRun& g) {
  // The loops over the glyphs index Clusters and Positions with the same counter, so unequal
  // lengths would read past an end.
  if (g.Glyphs.empty() || g.Clusters.size() != g.Glyphs.size() || g.Positions.size() != g.Glyphs.size()) return false;
  // A cluster is an index into SourceText; with an empty text the limit is 1, so cluster 0 alone
  // passes.
  for (quint32 c : g.Clusters)
    if (c >= quint32(std::max<qsizetype>(1, g.SourceText.size()))) return false;
  return true;
}

}  // namespace

// Reuses the document's font for the same file and index, or creates one, and selects it at aSize.
// Null means nothing was selected and the caller must set a font itself. An unusable file is
// remembered by name, so later records skip it without touching the disk.
TPdfFontTrueType* TPdfEnum::FaceFont(float aSize) {
  const TPdfEnumState& s = Current();
  if (s.FaceFile.isEmpty() || fUnusableFaces.contains(s.FaceFile)) return nullptr;
  TPdfDocument* doc = Canvas->Doc();
  TPdfFontTrueType* font = nullptr;
  for (const auto& f : doc->Fonts()) {
    auto* t = dynamic_cast<TPdfFontTrueType*>(f.get());
    // Fonts that report Unicode() are passed over; AddPlacedGlyphs asks the selected font for that
    // form itself through CreateUnicodeFont.
    if (t && !t->Unicode() && t->Face() && t->Face()->File().File == s.FaceFile &&
        t->Face()->File().Index == s.FaceIndex) {
      font = t;
      break;
    }
  }
  if (!font) {
    // Only a font file: a device or a pipe could block the replay.
    if (s.FaceFile.contains(QChar(0)) || !QFileInfo(s.FaceFile).isFile()) {
      fUnusableFaces.insert(s.FaceFile);
      return nullptr;
    }
    TPdfFontFile file;
    file.File = s.FaceFile;
    file.Index = s.FaceIndex;
    file.HasIndex = true;
    auto face = std::make_shared<TPdfFontFace>(file);
    const bool fixed = face->FreeType().IsOpen() && face->FreeType().IsFixedWidth();
    int family = doc->TrueTypeFamilyIndex(s.LogFont.FaceName);
    // The canvas chooses a family only when the document does not list the name, with the face's
    // fixed width as a hint.
    if (family < 0) family = Canvas->FamilyIndexFor(s.LogFont.FaceName, fixed);
    if (!face->FreeType().IsOpen() || family < 0) {
      fUnusableFaces.insert(s.FaceFile);
      return nullptr;
    }
    TPdfFontStyles style;
    if (s.LogFont.Weight >= 600) style |= pfsBold;
    if (s.LogFont.Italic) style |= pfsItalic;
    TPdfLogFont logFont = PdfLogFontOf(s.LogFont, doc->CharSet());
    // The search above ignores the size, so one font object serves records of all sizes: it gets a
    // fixed height, and the real size goes to SetPdfFont. Underline and strike-out are cleared
    // because TextOut draws them as lines.
    logFont.lfHeight = -1000;
    logFont.lfUnderline = logFont.lfStrikeOut = false;
    logFont.lfCharSet = doc->CharSet();
    logFont.lfFaceName = doc->TrueTypeFonts().value(family);
    font = new TPdfFontTrueType(doc, family, style, logFont, nullptr, face);
  }
  Canvas->SetPdfFont(font, aSize);
  return font;
}

// c and k turn the run's logical x and y into page units. The glyphs go into the text object that
// TextOut has already begun.
void TPdfEnum::DrawFace(const TRVDLGlyphRun& aRun, float c, float k) {
  auto* font = dynamic_cast<TPdfFontTrueType*>(Canvas->Page()->Font());
  if (!font) return;
  // Without a face the count is 0, so the loop skips every glyph and nothing is written.
  const quint32 glyphCount = quint32(font->Face() ? font->Face()->FreeType().GlyphCount() : 0);
  const size_t n = aRun.Glyphs.size();
  // Buffers kept between records.
  fGlyphIds.clear();
  fGlyphX.clear();
  fGlyphRise.clear();
  fGlyphStarts.clear();
  bool risen = false;
  for (size_t i = 0; i < n; ++i) {
    // Ids beyond the face's glyphs draw nothing.
    if (aRun.Glyphs[i] >= glyphCount) continue;
    fGlyphIds.push_back(uint16_t(aRun.Glyphs[i]));
    fGlyphX.push_back(aRun.Positions[i].X * c);
    // Run positions count downwards and text rise upwards, hence the sign: Y 2 with k 0.75 gives a
    // rise of -1.5.
    fGlyphRise.push_back(-aRun.Positions[i].Y * k);
    risen = risen || fGlyphRise.back() != 0;
    fGlyphStarts.push_back(aRun.Clusters[i]);
  }
  if (fGlyphIds.empty()) return;
  // Holds pointers into fGlyphStarts and the run's text, so neither may change until
  // AddPlacedGlyphs returns.
  TPdfGlyphStarts clusters{fGlyphStarts.data(), &aRun.SourceText, uint32_t(aRun.SourceText.size()),
                           Canvas->RightToLeftText()};
  Canvas->Contents()->Writer().AddPlacedGlyphs(fGlyphIds.data(), int(fGlyphIds.size()), fGlyphX.data(),
                                               risen ? fGlyphRise.data() : nullptr, Canvas,
                                               aRun.SourceText.isEmpty() ? nullptr : &clusters);
}

void TPdfEnum::TextOut(const TRVDLExtTextOutW& r, const TRVDLGlyphRun* aGlyphRun) {
  const qsizetype n = r.Text.size();
  // This return and the next one write nothing and leave the current position where it was.
  if (n == 0) return;
  // Advances that do not match the text: the record is skipped.
  if (!r.Dx.empty() && r.Dx.size() != size_t(n)) return;
  // An inconsistent run is ignored without losing the record: the text is then written from its
  // characters.
  const TRVDLGlyphRun* run = aGlyphRun && Consistent(*aGlyphRun) ? aGlyphRun : nullptr;
  TPdfEnumState& s = Current();
  TPdfCanvas& cv = *Canvas;
  TPdfPage* page = cv.Page();
  TPdfDocument* doc = cv.Doc();
  // Page units per logical unit, vertical and horizontal. The absolute values keep sizes and
  // widths positive under a mirrored mapping; its direction is handled with the alignment below.
  const float k = std::fabs(cv.fFactorY * cv.fWorldFactorY * cv.fDevScaleY);
  const float c = std::fabs(cv.fFactorX * cv.fWorldFactorX * cv.fDevScaleX);
  const float height = std::fabs(s.LogFont.Height);
  // A negative height gives the size directly, otherwise the measured cell does: height -16 with k
  // 0.75 gives size 12.
  const float size = (s.LogFont.Height < 0 ? height : std::fabs(s.FontSpec.cell)) * k;
  const bool glyphIndex = r.Options & rvdl::EtoGlyphIndex;

  // The font: the face the layout measured with, else the logical font's.
  TPdfFontTrueType* face = FaceFont(size);
  if (!face) cv.SetFont(PdfLogFontOf(s.LogFont, doc->CharSet()), size);
  if (!page->Font()) return;
  // A glyph run is written as it is when its face goes into the file.
  const bool glyphs = run && face && face->WillEmbed();

  float sumDx = 0;
  for (float d : r.Dx) sumDx += d;
  // The natural width in logical units, comparable with sumDx. Glyph advances are thousandths of
  // the size: 1500 at size 12 is 18 page units, or 24 logical units with c 0.75. Glyph indices
  // without a usable run leave it 0, which turns the fitting off.
  float d = 0;
  if (glyphs) {
    for (quint32 g : run->Glyphs) d += float(face->GlyphAdvance(uint16_t(std::min<quint32>(g, 0xFFFF))));
    d = c > 0 ? d * size / 1000.0f / c : 0;
  } else if (!glyphIndex) {
    d = c > 0 ? cv.UnicodeTextWidth(r.Text) / c : 0;
  }
  auto mode = cv.fUseMetaFileTextPositioning;
  using P = TPdfCanvasRenderMetaFileTextPositioning;
  float W = d;
  const float boundsWidth = r.Bounds.Right - r.Bounds.Left;
  // When the advances are not taken, W stays the natural width and exact positioning is given up,
  // since that route reads Dx for each character and Dx may be empty.
  if (glyphs ? !r.Dx.empty() : !r.Dx.empty() && (!doc->UseUniscribe() || glyphIndex) && boundsWidth <= sumDx) {
    W = sumDx;
  } else if (mode == P::tpExactTextCharacterPositining) {
    mode = P::tpSetTextJustification;
  }

  // Fitting the natural width to the advances.
  bool wordSpace = false;
  const float angle = s.FontSpec.angle;
  if (!glyphs && d != 0) {
    const int spaces = int(r.Text.count(QLatin1Char(' ')));
    // Word space serves only when there is at least one logical unit to add per space. With 4
    // spaces, 10 units to fill give 2.5 each; 3 units, or text that is too wide, go to horizontal
    // scaling.
    if (mode == P::tpSetTextJustification && (spaces == 0 || float(spaces) > W - d))
      mode = P::tpKerningFromAveragePosition;
    // Exact positioning steps along x alone, which cannot follow a rotated baseline.
    if (mode == P::tpExactTextCharacterPositining && angle != 0) mode = P::tpKerningFromAveragePosition;
    if (mode == P::tpSetTextJustification) {
      cv.SetWordSpace((W - d) * c / float(spaces));
      wordSpace = true;
    } else if (mode == P::tpKerningFromAveragePosition) {
      // A percentage: W 90 over d 100 gives 90, outside the default band of 99 to 101, so it is
      // written. Deviations inside the band are left alone.
      const float h = W * 100.0f / d;
      if ((h < cv.fKerningHScaleBottom || h > cv.fKerningHScaleTop) && angle == 0) cv.SetHorizontalScaling(h);
    }
  } else if (!glyphs) {
    mode = P::tpSetTextJustification;
  }

  // Alignment of the reference point.
  float ox = 0, oy = 0;
  // ox and oy lead from the start of the baseline to the reference point. Each field is compared
  // whole, because in GDI TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24)
  // that of TA_BOTTOM (8).
  switch (s.TextAlign & 0x06) {
    case rvdl::TaCenter: ox = W / 2; break;
    case rvdl::TaRight: ox = W; break;
    default: break;
  }
  switch (s.TextAlign & 0x18) {
    case rvdl::TaBaseline: oy = height - std::fabs(s.FontSpec.cell); break;
    case rvdl::TaBottom: oy = std::fabs(s.FontSpec.descent); break;
    default: oy = -std::fabs(s.FontSpec.ascent); break;
  }
  if (cv.fWorldFactorY < 0) oy += height;
  if (cv.fWorldFactorX < 0) ox += W;
  const QPointF ref = (s.TextAlign & rvdl::TaUpdateCp) ? s.Position : QPointF(r.Reference.X, r.Reference.Y);
  const float rx = float(ref.x()), ry = float(ref.y());
  const float sx = cv.fViewSize.width() < 1 ? rx + ox : rx - ox;
  const float sy = cv.fViewSize.height() < 1 ? ry + oy : ry - oy;

  // Clipping.
  using C = TPdfCanvasRenderMetaFileTextClipping;
  const auto clipping = cv.fUseMetaFileTextClipping;
  bool clipped = false;
  TPdfBox clip;
  auto nonEmpty = [](const TRVDLRect& x) { return x.Left < x.Right && x.Top < x.Bottom; };
  if (clipping != C::tcNeverClip) {
    if (nonEmpty(r.Clip)) {
      clip = BoxOf(r.Clip);
      clipped = true;
    } else if (clipping == C::tcClipExplicit && nonEmpty(r.Bounds)) {
      clip = BoxOf(r.Bounds);
      clipped = true;
    } else if (clipping == C::tcAlwaysClip && !s.ClipRgnNull) {
      clip = GetClipRect();
      clipped = true;
    }
  }
  // The opaque background, behind the text's cell.
  const bool opaque = !s.BrushNull && s.BrushColor != 0xFFFFFF &&
                      ((r.Options & rvdl::EtoOpaque) || (s.BkMode == rvdl::Opaque && s.BkColor == s.BrushColor));
  auto fillBox = [&](const TPdfBox& b) {
    cv.NewPath();
    SetFillColor(s.BrushColor);
    cv.Rectangle(b.Left, b.Top, b.Width, b.Height);
    cv.Fill();
  };
  // Clipped text has its whole clip box filled; unclipped text gets a box W wide and one font
  // height tall, starting at the ascent above the baseline.
  TPdfBox back = clip;
  if (opaque && !clipped) {
    const float top = sy - std::fabs(s.FontSpec.ascent);
    back = BoxOf(TRVDLRect{sx, top, sx + W, top + height});
  }
  if (clipped) {
    // Within one graphics state a PDF clip can only shrink, so it is set inside a saved state.
    // This must precede BeginText, as path and save operators are not allowed in a text object.
    cv.GSave();
    cv.NewPath();
    cv.Rectangle(clip.Left, clip.Top, clip.Width, clip.Height);
    cv.Closepath();
    cv.Clip();
    if (opaque)
      fillBox(back);
    else
      cv.NewPath();
    LeavePath();
  } else if (opaque) {
    fillBox(back);
    LeavePath();
  }

  // Set after the background, which uses the same fill colour.
  SetFillColor(s.TextColor);
  cv.SetRightToLeftText(r.Options & rvdl::EtoRtlReading);
  cv.BeginText();
  float lineX = sx, lineY = sy, cosA = 1, sinA = 0;
  const TPdfXForm& m = s.WorldTransform;
  const bool worldRotation = angle == 0 && m.eM11 == m.eM22 && m.eM21 == -m.eM12 &&
                             std::fabs(std::acos(std::clamp(m.eM11, -1.0f, 1.0f))) > 0.0001f;
  if (angle != 0) {
    cosA = std::cos(angle * kDegree);
    sinA = std::sin(angle * kDegree);
    // The alignment offset turns with the text: at 90 degrees with ox 10 and oy 0, the text starts
    // 10 units below the reference point and runs up to it.
    lineX = rx - (ox * cosA + oy * sinA);
    lineY = ry - (oy * cosA - ox * sinA);
    cv.SetTextMatrix(cosA, sinA, -sinA, cosA, cv.DeviceToPageX(lineX), cv.DeviceToPageY(lineY));
  } else if (worldRotation) {
    // The page's y axis runs upwards: the rotation seen from it.
    const float x = rx * m.eM11 + ry * m.eM21 + m.eDx, y = rx * m.eM12 + ry * m.eM22 + m.eDy;
    cv.SetTextMatrix(m.eM11, -m.eM12, -m.eM21, m.eM22, cv.DeviceToPageX(x), cv.DeviceToPageY(y));
  } else {
    cv.MoveTextPoint(cv.DeviceToPageX(sx), cv.DeviceToPageY(sy));
  }

  if (glyphs) {
    DrawFace(*run, c, k);
  } else if (glyphIndex) {
    // In a glyph-index record the text's code units are themselves the glyph ids.
    std::vector<uint16_t> ids(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) ids[size_t(i)] = r.Text[i].unicode();
    cv.Contents()->Writer().AddGlyphs(ids.data(), int(n), &cv);
  } else if (mode == P::tpExactTextCharacterPositining) {
    float x = sx;
    for (qsizetype i = 0; i < n;) {
      // Dx has one entry per UTF-16 unit, so a surrogate pair is shown once but moves x by both
      // its advances.
      const qsizetype len = r.Text[i].isHighSurrogate() && i + 1 < n && r.Text[i + 1].isLowSurrogate() ? 2 : 1;
      if (i > 0) {
        // A new text object resets the text matrix, so the next move can be given as a page
        // position instead of a step from the last one.
        cv.EndText();
        cv.BeginText();
        cv.MoveTextPoint(cv.DeviceToPageX(x), cv.DeviceToPageY(sy));
      }
      cv.ShowText(r.Text.mid(i, len));
      for (qsizetype j = i; j < i + len; ++j) x += r.Dx[size_t(j)];
      i += len;
    }
  } else {
    cv.ShowText(r.Text);
  }
  cv.EndText();

  // Underline and strike-out: lines in the text colour as thick as a
  // fifteenth of the font size.
  if (s.LogFont.Underline || s.LogFont.StrikeOut) {
    // The state's own pen is borrowed for the lines and put back afterwards, with NeedPen called
    // after both changes.
    const bool penNull = s.PenNull;
    const TPdfColor penColor = s.PenColor;
    const int penStyle = s.PenStyle;
    const float penWidth = s.PenWidth;
    const float scale = cv.fWorldFactorX * cv.fDevScaleX;
    s.PenColor = s.TextColor;
    s.PenStyle = rvdl::PsSolid;
    s.PenNull = false;
    s.PenWidth = scale != 0 ? size / 15.0f / scale : 0;
    NeedPen();
    // aOffset is in page units, positive below the baseline: at size 12 the underline lies 1.5
    // under it and the strike-out 4 above it.
    auto line = [&](float aOffset) {
      const float off = scale != 0 ? aOffset / scale : 0;
      const float x0 = lineX + off * sinA, y0 = lineY + off * cosA;
      cv.MoveToDevice(x0, y0);
      cv.LineToDevice(x0 + W * cosA, y0 - W * sinA);
      cv.Stroke();
    };
    if (s.LogFont.Underline) line(size / 8.0f);
    if (s.LogFont.StrikeOut) line(-size / 3.0f);
    s.PenNull = penNull;
    s.PenColor = penColor;
    s.PenStyle = penStyle;
    s.PenWidth = penWidth;
    NeedPen();
  }
  if (clipped) {
    cv.GRestore();
    // The restore brought back the colours and pen from before the clip, so the cached values no
    // longer match the stream.
    ResetCaches();
  }
  // Word space and horizontal scaling outlast a text object and would otherwise alter the next
  // text.
  if (wordSpace) cv.SetWordSpace(0);
  if (page->HorizontalScaling() != 0 && page->HorizontalScaling() != 100) cv.SetHorizontalScaling(100);
  LeavePath();
  // Moves by the fitted width, in logical units, so that the next record using the current
  // position continues there.
  if (s.TextAlign & rvdl::TaUpdateCp) s.Position = QPointF(ref.x() + W, ref.y());
}
