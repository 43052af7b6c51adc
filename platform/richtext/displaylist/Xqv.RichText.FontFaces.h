#pragma once
// Font files behind the fonts Qt draws with: fontconfig names the files of
// a family, and a file's face is taken only when its own tables are those
// of the face Qt uses (QRawFont::fontTable). HarfBuzz shapes text with such
// a face, which gives the clusters that Qt's glyph runs do not carry.
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

struct hb_face_t;

struct TRVFontFile {
  QString Path;
  int Index = -1;
  bool IsValid() const { return Index >= 0; }
};

// Glyphs of a shaped text in visual order: ids, the first UTF-16 code unit
// of each glyph's cluster, and positions in pixels from the text's start.
struct TRVShapedText {
  std::vector<quint32> Glyphs;
  std::vector<quint32> Clusters;
  std::vector<QPointF> Positions;
  qreal Width = 0;
};

class TRVFontFaces {
 public:
  TRVFontFaces();
  ~TRVFontFaces();
  TRVFontFaces(const TRVFontFaces&) = delete;
  TRVFontFaces& operator=(const TRVFontFaces&) = delete;

  // The file and face index of aFont; invalid when no file matches.
  TRVFontFile Locate(const QRawFont& aFont);
  // Shapes aText with the face of aFile at aPixelSize (right to left when
  // aRightToLeft); false when the face cannot be opened.
  bool Shape(const TRVFontFile& aFile, qreal aPixelSize, const QString& aText, bool aRightToLeft,
             TRVShapedText& aOut);

 private:
  hb_face_t* Face(const TRVFontFile& aFile);
  QHash<QString, TRVFontFile> FLocated;
  QHash<QString, hb_face_t*> FFaces;
};
