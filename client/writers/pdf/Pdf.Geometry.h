#pragma once
// Stateless routines shared by the document, the canvas and the metafile
// replay: elliptic arcs as cubic Bézier curves with a bounded error, world
// transforms and rectangles, the default printer resolution, the ANSI code
// page of a locale with its converter, and tests on double-byte strings.
#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

#include "Pdf.Objects.h"

class QLocale;

enum class tcaRes { caMoveto, caLine, caCurve, caPosition };

struct TPdfPointF {
  float x = 0, y = 0;
};

struct teaDrawtype {
  tcaRes res = tcaRes::caMoveto;
  TPdfPointF pts[3];
};
using teaDrawArray = std::vector<teaDrawtype>;

// Arc kinds of the callers.
constexpr int kArcKindArc = 0, kArcKindArcTo = 1, kArcKindPie = 3, kArcKindChord = 4;

// Approximates the arc of the ellipse centred at (CenterX, CenterY) with
// radii (Width - 1)/2 and (Height - 1)/2 between the directions of the start
// and end points; true when more than one element was produced.
bool ArcToBezier(int CenterX, int CenterY, int Width, int Height, int StartX, int StartY, int EndX, int EndY,
                 bool Clockwise, int Kind, teaDrawArray& Elements);

// A world transform; (x, y) maps to (x·eM11 + y·eM21 + eDx, x·eM12 + y·eM22 + eDy).
struct TPdfXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};
// Result = A followed by B.
void CombineTransform(TPdfXForm& Result, const TPdfXForm& A, const TPdfXForm& B);
void IdentityTransform(TPdfXForm& Result);
void TransformScaleOffset(const TPdfXForm* Transform, float& ScaleX, float& ScaleY, float& OffsetX, float& OffsetY);

struct TPdfIntRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
void NormalizeRect(TPdfIntRect& Rect);
void NormalizePdfRect(TPdfRect& Rect);

// No printer is queried on this platform: 300 x 300.
QPoint DefaultPrinterPxPerInch();

// The Windows ANSI code page that a locale's language uses (1252 for the
// Western languages, 932 for Japanese, 1251 for Cyrillic, ...).
int CodePageOfLocale(const QLocale& aLocale);
// The code page of the user's locale.
int SystemAnsiCodePage();
bool IsDoubleByteCodePage(int aCodePage);
bool IsMbcsLeadByte(uint8_t aByte, int aCodePage);

// 1-based Pos: the position of the next character.
int NextMbcsCharPos(const QByteArray& Text, int Pos, int aCodePage = SystemAnsiCodePage());
// 0-based Pos: 0 single byte, 1 lead byte, 2 trail byte.
int MbcsByteKind(const char* Text, int Pos, int aCodePage = SystemAnsiCodePage());
bool HasMbcsLeadByte(const char* Text, int aCodePage = SystemAnsiCodePage());

// WinAnsi (code page 1252): true when every character has a byte there.
bool WinAnsiFromUnicode(const QString& aText, QByteArray& aOut);
// The WinAnsi byte of a character, or -1 when it has none.
int WinAnsiCodeOf(uint32_t aChar);
// The character of a WinAnsi byte (unused bytes stand for themselves).
char16_t WinAnsiCharOf(uint8_t aByte);
// Characters outside WinAnsi become "?".
QByteArray UnicodeToWinAnsi(const QString& aText);
QString WinAnsiToUnicode(const QByteArray& aText);

// Conversion between UTF-16 and one ANSI code page.
class TPdfCodePageConverter {
 public:
  explicit TPdfCodePageConverter(int aCodePage);
  int CodePage() const { return fCodePage; }
  QString ToUnicode(const QByteArray& aText) const;
  QByteArray FromUnicode(const QString& aText) const;

 private:
  int fCodePage;
  QByteArray fEncodingName;  // empty: WinAnsi table
};
