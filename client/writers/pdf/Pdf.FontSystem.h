#pragma once
// The writer's view of the installed fonts, through fontconfig: the families
// of faces with TrueType outlines, the families that fontconfig's alias rules
// bind a name to, and its best match for a generic family.
#include <QString>
#include <QStringList>

#include <cstdint>

// Every family name of an installed face with TrueType outlines, sorted
// without regard to case, each name once. Read once per process.
const QStringList& InstalledTrueTypeFamilies();

// The families that fontconfig's configuration binds aFamily to (metric
// aliases such as Arial to Liberation Sans), strongest first, without the
// generic fall-backs that any unknown name gets.
QStringList FontConfigAliases(const QString& aFamily);

// The family of the best installed TrueType-outline face for aFamily
// (a generic name such as "sans-serif" works), or empty.
QString FontConfigBestTrueTypeFamily(const QString& aFamily);

// Case-insensitive order of the family list.
int CompareFamilyNames(const QString& A, const QString& B);

// A face in a font file: the file and the face's index inside a collection.
struct TPdfFontFile {
  QString File;
  int Index = 0;
  bool HasIndex = false;  // fontconfig named the index
  bool IsValid() const { return !File.isEmpty(); }
};

// The file of an installed family's face in a style, found by fontconfig;
// invalid when there is none.
TPdfFontFile FindFontFace(const QString& aFamily, bool aBold, bool aItalic);

// A face opened by FreeType. A file that FreeType refuses leaves it closed.
class TPdfFreeTypeFace {
 public:
  TPdfFreeTypeFace(const QString& aFile, int aIndex);
  ~TPdfFreeTypeFace();
  TPdfFreeTypeFace(const TPdfFreeTypeFace&) = delete;
  TPdfFreeTypeFace& operator=(const TPdfFreeTypeFace&) = delete;

  bool IsOpen() const { return fFace != nullptr; }
  // TrueType outlines ("glyf"), not CFF: only such faces are embedded.
  bool HasTrueTypeOutlines() const;
  QByteArray PostScriptName() const;
  // The raw bytes of a table ("cmap", "head", ...), empty when absent.
  QByteArray Table(const char* aTag) const;
  int FaceCount() const;
  int GlyphCount() const;
  bool IsFixedWidth() const;
  // Metrics in 1/1000 em.
  int Ascent() const;
  int Descent() const;
  int BBox(int aIndex) const;  // left, bottom, right, top
  // Degrees, counter-clockwise from vertical.
  double ItalicAngle() const;
  // The glyph of a character (0 when the face lacks it) and its advance in
  // 1/1000 em.
  unsigned GlyphOf(uint32_t aCode) const;
  int Advance(unsigned aGlyph) const;

 private:
  int Scaled(long aUnits) const;
  void* fFace = nullptr;
};
