/*
 * Finds the font file and face index behind a Qt raw font, and shapes text with such a face
 * through HarfBuzz. Locate asks fontconfig for the files of the family and picks the one whose
 * tables match, byte for byte, those Qt reads. Face opens a file for both Locate and Shape and
 * keeps the result until the object is destroyed. Shape returns glyph ids, clusters and positions
 * in pixels, starting from x = 0.
 */
#include "Xqv.RichText.FontFaces.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <QFileInfo>

#include <cmath>

namespace {

// The bytes are copied into the result because the blob is released before returning. A table the
// face lacks comes back empty.
QByteArray FaceTable(hb_face_t* aFace, const char* aTag) {
  hb_blob_t* blob = hb_face_reference_table(aFace, HB_TAG(aTag[0], aTag[1], aTag[2], aTag[3]));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  QByteArray out(data, qsizetype(length));
  hb_blob_destroy(blob);
  return out;
}

// The faces fontconfig knows for a family: file and index, those of the
// given style first.
std::vector<TRVFontFile> Candidates(const QString& aFamily, const QString& aStyle) {
  std::vector<TRVFontFile> first, others;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(aFamily.toUtf8().constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* style = nullptr;
      int index = 0;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      TRVFontFile f{QString::fromUtf8(reinterpret_cast<const char*>(file)), index};
      bool sameStyle = false;
      // One pattern can carry several style names, such as translated ones, so each is compared
      // until the lookup runs out.
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_STYLE, k, &style) == FcResultMatch; ++k)
        sameStyle = sameStyle || QString::fromUtf8(reinterpret_cast<const char*>(style)) == aStyle;
      (sameStyle ? first : others).push_back(f);
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // Locate takes the first match, so this order decides which file is opened and compared first.
  first.insert(first.end(), others.begin(), others.end());
  return first;
}

}  // namespace

TRVFontFaces::TRVFontFaces() { FcInit(); }

TRVFontFaces::~TRVFontFaces() {
  for (hb_face_t* f : FFaces)
    if (f) hb_face_destroy(f);
}

// The faces stay owned by the cache, so callers must not destroy them. A failure is stored as null
// too, and the file is not tried again.
hb_face_t* TRVFontFaces::Face(const TRVFontFile& aFile) {
  const QString key = aFile.Path + QLatin1Char('#') + QString::number(aFile.Index);
  auto it = FFaces.constFind(key);
  if (it != FFaces.constEnd()) return *it;
  hb_face_t* face = nullptr;
  if (aFile.IsValid() && QFileInfo(aFile.Path).isFile()) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(aFile.Path).constData());
    if (blob) {
      // With two faces in the file, indexes 0 and 1 pass; the cast turns -1 into a huge number,
      // which is refused. The face holds its own reference to the blob, so ours can be dropped.
      if (unsigned(aFile.Index) < hb_face_count(blob)) face = hb_face_create(blob, unsigned(aFile.Index));
      hb_blob_destroy(blob);
    }
  }
  FFaces.insert(key, face);
  return face;
}

TRVFontFile TRVFontFaces::Locate(const QRawFont& aFont) {
  const QString key = aFont.familyName() + QLatin1Char('|') + aFont.styleName() + QLatin1Char('|') +
                      QString::number(aFont.weight()) + QLatin1Char('|') + QString::number(int(aFont.style()));
  auto it = FLocated.constFind(key);
  if (it != FLocated.constEnd()) return *it;
  TRVFontFile found;
  // The face is the one whose own tables are those Qt reads.
  const QByteArray head = aFont.fontTable("head"), name = aFont.fontTable("name"), cmap = aFont.fontTable("cmap");
  if (!head.isEmpty()) {
    for (const TRVFontFile& c : Candidates(aFont.familyName(), aFont.styleName())) {
      hb_face_t* face = Face(c);
      if (!face || FaceTable(face, "head") != head) continue;
      if (!name.isEmpty() && FaceTable(face, "name") != name) continue;
      if (!cmap.isEmpty() && FaceTable(face, "cmap") != cmap) continue;
      found = c;
      break;
    }
  }
  // A font without a match is remembered as well, as a default TRVFontFile, which saves repeating
  // the search.
  FLocated.insert(key, found);
  return found;
}

bool TRVFontFaces::Shape(const TRVFontFile& aFile, qreal aPixelSize, const QString& aText, bool aRightToLeft,
                         TRVShapedText& aOut) {
  aOut = {};
  hb_face_t* face = Face(aFile);
  if (!face || aText.isEmpty()) return false;
  hb_font_t* font = hb_font_create(face);
  // Scale is in 1/64 pixel: 12 pixels give 768, and an advance of 480 then reads back as 7.5
  // pixels.
  const int scale = int(std::lround(aPixelSize * 64));
  hb_font_set_scale(font, scale, scale);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(aText.utf16()), int(aText.size()), 0,
                      int(aText.size()));
  hb_buffer_guess_segment_properties(buffer);
  // Set after the guess, which also fills in a direction, so that the caller's choice wins.
  hb_buffer_set_direction(buffer, aRightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_shape(font, buffer, nullptr, 0);
  unsigned int n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  qreal x = 0;
  for (unsigned int i = 0; i < n; ++i) {
    aOut.Glyphs.push_back(info[i].codepoint);
    aOut.Clusters.push_back(info[i].cluster);
    // HarfBuzz counts y upwards, hence the minus sign for y growing downwards.
    aOut.Positions.push_back(QPointF(x + pos[i].x_offset / 64.0, -pos[i].y_offset / 64.0));
    x += pos[i].x_advance / 64.0;
  }
  aOut.Width = x;
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  return true;
}
