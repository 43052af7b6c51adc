/*
 * Finds installed TrueType fonts through fontconfig and reads them through FreeType. The family
 * list is built once and serves as the reference against which a best match is checked.
 * FindFontFace turns a family and style into a file and face index, which TPdfFreeTypeFace opens
 * to deliver raw tables and metrics scaled to 1/1000 em. Failure is reported by empty, zero or
 * false results, so callers have to test for them.
 */
#include "Pdf.FontSystem.h"

#include <QFile>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <memory>

namespace {

// Serves both to narrow fontconfig queries and to check the faces they return, since sorting ranks
// faces by the format without excluding others.
constexpr const char* kTrueTypeFormat = "TrueType";

// These deleters let the functions below return early at any point without leaking fontconfig
// objects.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

// The static runs FcInit once; a failure is remembered and not retried.
bool EnsureFontConfig() {
  static const bool ok = FcInit() == FcTrue;
  return ok;
}

// Copies the text. Fontconfig's string pointers belong to the pattern they were read from and die
// with it, while the QString can be returned.
QString FcString(const FcChar8* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

// A face that does not state its format counts as not TrueType.
bool IsTrueTypeOutline(FcPattern* aFace) {
  FcChar8* format = nullptr;
  return FcPatternGetString(aFace, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         qstrcmp(reinterpret_cast<const char*>(format), kTrueTypeFormat) == 0;
}

// The binary search relies on the list being sorted by this same comparison; changing one without
// the other would make it miss names.
bool IsInstalled(const QString& aFamily) {
  const QStringList& all = InstalledTrueTypeFamilies();
  auto it = std::lower_bound(all.begin(), all.end(), aFamily,
                             [](const QString& a, const QString& b) { return CompareFamilyNames(a, b) < 0; });
  return it != all.end() && CompareFamilyNames(*it, aFamily) == 0;
}

}  // namespace

// The sort, the binary search and the family matching all go through this one rule, so they agree
// on which names are equal.
int CompareFamilyNames(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive); }

const QStringList& InstalledTrueTypeFamilies() {
  // Built at the first call and then kept, even when it came out empty because fontconfig failed
  // to start. Fonts installed later are not seen by the running process.
  static const QStringList families = [] {
    QStringList names;
    if (!EnsureFontConfig()) return names;
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>(kTrueTypeFormat));
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr));
    FontSetPtr faces(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!faces) return names;
    for (int i = 0; i < faces->nfont; ++i) {
      FcChar8* family = nullptr;
      // A face can carry several family names, for example in different languages; n walks through
      // them until fontconfig reports no further value.
      for (int n = 0; FcPatternGetString(faces->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        const QString name = FcString(family);
        // Vertical variants of Far-East faces are not families of their own.
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('@'))) names.append(name);
      }
    }
    // Names equal but for case are ordered by exact comparison, which puts identical spellings
    // side by side. The std::unique below needs that: with "Arial", "arial", "Arial" in a row it
    // would remove nothing. "Arial" and "arial" both stay in the list.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
      const int c = CompareFamilyNames(a, b);
      return c != 0 ? c < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }();
  return families;
}

QStringList FontConfigAliases(const QString& aFamily) {
  QStringList result;
  if (aFamily.isEmpty() || !EnsureFontConfig()) return result;
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = aFamily.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  // Applies the configuration's rules to the pattern, which adds further families to the one name
  // put in above.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  // The configuration's aliases of a name are bound strongly (or "same");
  // the generic families that every name receives are bound weakly.
  FcValue value;
  FcValueBinding binding;
  for (int n = 1; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n) {
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    const QString alias = FcString(value.u.s);
    // The name itself and repeats are dropped without regard to case; the remaining aliases keep
    // fontconfig's order of preference.
    if (CompareFamilyNames(alias, aFamily) != 0 && !result.contains(alias, Qt::CaseInsensitive)) result.append(alias);
  }
  return result;
}

// Walks the installed faces from best to worst match and returns the first one that has TrueType
// outlines and a listed family name. The style is left to fontconfig's defaults, as just the name
// is put in.
QString FontConfigBestTrueTypeFamily(const QString& aFamily) {
  if (!EnsureFontConfig()) return {};
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = aFamily.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off. With trimming, fontconfig would drop faces that add no new
  // characters to those ranked before them, and the one TrueType candidate could be among these.
  FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!sorted) return {};
  for (int i = 0; i < sorted->nfont; ++i) {
    if (!IsTrueTypeOutline(sorted->fonts[i])) continue;
    FcChar8* family = nullptr;
    if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    const QString found = FcString(family);
    // The returned name must be found in InstalledTrueTypeFamilies, so that callers can look it up
    // there; otherwise the next face is tried.
    if (IsInstalled(found)) return found;
  }
  return {};
}

// ---------------------------------------------------------------------------

TPdfFontFile FindFontFace(const QString& aFamily, bool aBold, bool aItalic) {
  // A valid result guarantees the family, not the style. Sorting puts the closest style first, so
  // asking for bold in a family that has just a regular face returns the regular one.
  TPdfFontFile result;
  if (aFamily.isEmpty() || !EnsureFontConfig()) return result;
  PatternPtr pattern(FcPatternCreate());
  const QByteArray name = aFamily.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, aBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, aItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>(kTrueTypeFormat));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult r = FcResultNoMatch;
  // Untrimmed, because a family whose characters are covered by better-ranked faces would
  // otherwise vanish from the list.
  FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &r));
  if (!sorted) return result;
  // The best face of the family itself: another family's face would carry
  // other metrics under this family's name.
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* face = sorted->fonts[i];
    if (!IsTrueTypeOutline(face)) continue;
    bool sameFamily = false;
    FcChar8* family = nullptr;
    // Any of the face's names may match, so a family can also be found by its localized name.
    for (int n = 0; !sameFamily && FcPatternGetString(face, FC_FAMILY, n, &family) == FcResultMatch; ++n)
      sameFamily = CompareFamilyNames(FcString(family), aFamily) == 0;
    if (!sameFamily) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    result.File = FcString(file);
    // Stays 0 when fontconfig names no index; HasIndex then tells the caller that a collection
    // still has to be searched. A value of 0x20001 is cut to face 1 below.
    int index = 0;
    result.HasIndex = FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch;
    // The upper bits of a variable font's index name an instance.
    result.Index = index & 0xFFFF;
    return result;
  }
  return result;
}

// ---------------------------------------------------------------------------

namespace {

// One library for the process, started with the first face and closed at exit. If it fails to
// start, the pointer stays null and faces remain closed.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
  }
};

FT_Library Library() {
  static FreeTypeLibrary lib;
  return lib.library;
}

FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

}  // namespace

TPdfFreeTypeFace::TPdfFreeTypeFace(const QString& aFile, int aIndex) {
  FT_Library lib = Library();
  if (!lib || aFile.isEmpty()) return;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, QFile::encodeName(aFile).constData(), aIndex, &face) != 0) return;
  // Table access needs an SFNT font, and Scaled divides by units_per_EM. Refusing both cases here
  // lets the other methods rely on a non-null fFace alone.
  if (!FT_IS_SFNT(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return;
  }
  fFace = face;
}

TPdfFreeTypeFace::~TPdfFreeTypeFace() {
  if (fFace) FT_Done_Face(Face(fFace));
}

bool TPdfFreeTypeFace::HasTrueTypeOutlines() const {
  if (!fFace) return false;
  const char* format = FT_Get_Font_Format(Face(fFace));
  // The format name alone does not prove that outlines exist: a TrueType file may hold bitmaps
  // only and have an empty or missing glyf table.
  if (!format || qstrcmp(format, "TrueType") != 0) return false;
  // The table's length is enough: the glyphs need not be read.
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(Face(fFace), FT_MAKE_TAG('g', 'l', 'y', 'f'), 0, nullptr, &length) == 0 && length > 0;
}

QByteArray TPdfFreeTypeFace::PostScriptName() const {
  const char* name = fFace ? FT_Get_Postscript_Name(Face(fFace)) : nullptr;
  return name ? QByteArray(name) : QByteArray();
}

// aTag needs at least four characters. The first load asks for the length alone, the second fills
// the buffer; an absent table, an empty one and a failed read all give an empty result.
QByteArray TPdfFreeTypeFace::Table(const char* aTag) const {
  if (!fFace) return {};
  const FT_ULong tag = FT_MAKE_TAG(aTag[0], aTag[1], aTag[2], aTag[3]);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(Face(fFace), tag, 0, nullptr, &length) != 0 || length == 0) return {};
  QByteArray data(qsizetype(length), '\0');
  if (FT_Load_Sfnt_Table(Face(fFace), tag, 0, reinterpret_cast<FT_Byte*>(data.data()), &length) != 0) return {};
  return data;
}

int TPdfFreeTypeFace::FaceCount() const { return fFace ? int(Face(fFace)->num_faces) : 0; }

int TPdfFreeTypeFace::GlyphCount() const { return fFace ? int(Face(fFace)->num_glyphs) : 0; }

bool TPdfFreeTypeFace::IsFixedWidth() const { return fFace && FT_IS_FIXED_WIDTH(Face(fFace)); }

// Needs an open face. Half an em is added away from zero before the division, so values round to
// the nearest on both sides: with 2048 units per em, 1466 gives 716 and -434 gives -212. Plain
// integer division would cut towards zero.
int TPdfFreeTypeFace::Scaled(long aUnits) const {
  const long em = Face(fFace)->units_per_EM;
  return int((aUnits * 1000 + (aUnits >= 0 ? em / 2 : -em / 2)) / em);
}

int TPdfFreeTypeFace::Ascent() const { return fFace ? Scaled(Face(fFace)->ascender) : 0; }
int TPdfFreeTypeFace::Descent() const { return fFace ? Scaled(Face(fFace)->descender) : 0; }

int TPdfFreeTypeFace::BBox(int aIndex) const {
  if (!fFace) return 0;
  const FT_BBox& b = Face(fFace)->bbox;
  const long v[4] = {b.xMin, b.yMin, b.xMax, b.yMax};
  // An index outside 0 to 3 is moved to the nearest end, so 7 reads the top edge.
  return Scaled(v[std::clamp(aIndex, 0, 3)]);
}

double TPdfFreeTypeFace::ItalicAngle() const {
  const auto* post = fFace ? static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(Face(fFace), FT_SFNT_POST)) : nullptr;
  // FreeType delivers the angle as 16.16 fixed point: -786432 / 65536 is -12 degrees. Without a
  // post table the angle is 0.
  return post ? double(post->italicAngle) / 65536.0 : 0;
}

unsigned TPdfFreeTypeFace::GlyphOf(uint32_t aCode) const {
  return fFace ? FT_Get_Char_Index(Face(fFace), aCode) : 0;
}

int TPdfFreeTypeFace::Advance(unsigned aGlyph) const {
  FT_Fixed advance = 0;
  // FT_LOAD_NO_SCALE yields the advance in font units, which is what Scaled expects, and needs no
  // character size to be set on the face.
  if (!fFace || FT_Get_Advance(Face(fFace), aGlyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return Scaled(long(advance));
}
