#pragma once
// A page of the document with its media box and text state, and the canvas
// that writes the content stream of the current page: one operation per PDF
// graphics and text operator, text measuring, font selection with the
// standard-font replacement and family substitution, XObjects, ellipses and
// rounded rectangles, marked content, and the conversion of device
// coordinates (pixels at the screen resolution) into page coordinates.
#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Pdf.Fonts.h"
#include "Pdf.Geometry.h"
#include "Pdf.Objects.h"

class QBuffer;
class TPdfCanvas;
class TPdfDocument;
class TPdfFontTrueType;
class TPdfOptionalContentGroup;
class TPdfStream;

enum class TPdfAlignment { paLeftJustify, paRightJustify, paCenter };
enum class TLineCapStyle { lcButt_End, lcRound_End, lcProjectingSquareEnd };
enum class TLineJoinStyle { ljMiterJoin, ljRoundJoin, ljBevelJoin };
enum class TTextRenderingMode { trFill, trStroke, trFillThenStroke, trInvisible, trFillClipping, trStrokeClipping,
                                trFillStrokeClipping, trClipping };
enum class TPdfCanvasRenderMetaFileTextPositioning {
  tpKerningFromAveragePosition,
  tpSetTextJustification,
  tpExactTextCharacterPositining
};
enum class TPdfCanvasRenderMetaFileTextClipping { tcClipReference, tcClipExplicit, tcAlwaysClip, tcNeverClip };

class TPdfPage : public TPdfDictionary {
 public:
  // A page of the document's default size, kept for the end of the file;
  // without a document an empty detached dictionary.
  explicit TPdfPage(TPdfDocument* ADoc);
  ~TPdfPage() override;

  TPdfDocument* Doc() const { return fDoc; }
  float WordSpace() const { return fWordSpace; }
  void SetWordSpace(float V);
  float CharSpace() const { return fCharSpace; }
  void SetCharSpace(float V);
  // 0 stands for 100.
  float HorizontalScaling() const { return fHorizontalScaling; }
  void SetHorizontalScaling(float V);
  float Leading() const { return fLeading; }
  void SetLeading(float V);
  float FontSize() const { return fFontSize; }
  void SetFontSize(float V);
  TPdfFont* Font() const { return fFont; }
  void SetFont(TPdfFont* V) { fFont = V; }
  int PageWidth() const;
  virtual void SetPageWidth(int V);
  int PageHeight() const;
  virtual void SetPageHeight(int V);
  bool PageLandscape() const { return PageHeight() < PageWidth(); }
  void SetPageLandscape(bool V);

  // The width of code-page text in the current font and text state.
  float TextWidth(const QByteArray& Text) const;
  // The 1-based position of the first character that no longer fits in
  // Width: length + 1 when all fit, 0 when not even the first does.
  int MeasureText(const QByteArray& Text, float Width) const;

 protected:
  TPdfDocument* fDoc;
  TPdfArray* fMediaBox = nullptr;
  float fWordSpace = 0;
  float fCharSpace = 0;
  float fFontSize = 0;
  TPdfFont* fFont = nullptr;
  float fLeading = 0;
  float fHorizontalScaling = 0;

 private:
  // The width of each character of Text in turn (with its spacing).
  template <typename F>
  void ForEachCharWidth(const QByteArray& Text, F&& aVisit) const;
};

struct TPdfIntPoint {
  int x = 0, y = 0;
};

class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDocument* ADoc);
  virtual ~TPdfCanvas();
  TPdfCanvas(const TPdfCanvas&) = delete;
  TPdfCanvas& operator=(const TPdfCanvas&) = delete;

  // Binds the canvas to a page (null: to none).
  virtual void SetPage(TPdfPage* APage);
  // Binds the canvas to a page that is not part of the document, writing
  // into AContents with AFonts as its font resources (a form XObject).
  void SetDetachedPage(TPdfPage* APage, TPdfStream* AContents, TPdfDictionary* AFonts);
  TPdfStream* Contents() const { return fContents; }
  // EPdfInvalidOperation "GetPage" / "GetDoc" when there is none.
  TPdfPage* Page() const;
  TPdfPage* PageOrNull() const { return fPage; }
  TPdfDocument* Doc() const;
  TPdfDictionary* PageFontList() const { return fPageFontList; }
  bool RightToLeftText() const { return fRightToLeftText; }
  void SetRightToLeftText(bool V) { fRightToLeftText = V; }

  // Fonts.
  void SetPdfFont(TPdfFont* AFont, float ASize);
  // The font for a family and style, made current (unless a family index is
  // forced); null when no usable family exists.
  TPdfFont* SetFont(const QString& AName, float ASize, TPdfFontStyles AStyle, int ACharSet = -1,
                    int AForceTtf = -1, bool AIsFixedWidth = false);
  TPdfFont* SetFont(const TPdfLogFont& ALogFont, float ASize);
  // The installed family that SetFont uses for a name (0-based index into
  // the document's family list), or -1.
  int FamilyIndexFor(const QString& AName, bool AIsFixedWidth);

  // Text.
  void TextOut(float X, float Y, const QByteArray& Text);
  void TextOutW(float X, float Y, const QString& Text);
  void TextRect(const TPdfRect& ARect, const QByteArray& Text, TPdfAlignment Alignment, bool Clipping);
  void MultilineTextRect(const TPdfRect& ARect, const QByteArray& Text, bool WordWrap);
  // Code-page text.
  void ShowText(const QByteArray& Text, bool NextLine = false);
  // Unicode text.
  void ShowText(const QString& Text, bool NextLine = false);
  void ShowGlyph(const uint16_t* PW, int Count);
  float TextWidth(const QByteArray& Text) const;
  float UnicodeTextWidth(const QString& PW);
  int MeasureText(const QByteArray& Text, float AWidth) const;
  // The bytes from Index up to and including the next space or CR LF (or
  // the end); Index (0-based) moves past them.
  QByteArray GetNextWord(const QByteArray& S, int& Index) const;

  // Operators.
  void GSave();
  void GRestore();
  void ConcatToCTM(float a, float b, float c, float d, float e, float f, int Decimals = 6);
  void SetFlat(int flatness);
  void SetLineCap(TLineCapStyle linecap);
  void SetLineJoin(TLineJoinStyle linejoin);
  void SetDash(const std::vector<int>& aarray, int phase);
  void SetLineWidth(float linewidth);
  void SetMiterLimit(float miterlimit);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void CurveToC(float x1, float y1, float x2, float y2, float x3, float y3);
  void CurveToV(float x2, float y2, float x3, float y3);
  void CurveToY(float x1, float y1, float x3, float y3);
  void Rectangle(float x, float y, float width, float height);
  void Closepath();
  void NewPath();
  void Stroke();
  void ClosePathStroke();
  void Fill();
  void EoFill();
  void FillStroke();
  void ClosepathFillStroke();
  void EofillStroke();
  void ClosepathEofillStroke();
  void Clip();
  void EoClip();
  void SetCharSpace(float charSpace);
  void SetWordSpace(float wordSpace);
  void SetHorizontalScaling(float hScaling);
  void SetLeading(float leading);
  void SetFontAndSize(const QByteArray& fontshortcut, float size);
  void SetTextRenderingMode(TTextRenderingMode mode);
  void SetTextRise(float rise);
  void BeginText();
  void EndText();
  void MoveTextPoint(float tx, float ty);
  void SetTextMatrix(float a, float b, float c, float d, float x, float y);
  void MoveToNextLine();
  void ExecuteXObject(const QByteArray& xObject);
  // Draws an XObject of the document through the matrix (a b c d e f).
  void DrawXObjectMatrix(float a, float b, float c, float d, float e, float f, const QByteArray& AXObjectName);
  void SetRGBFillColor(TPdfColor Value);
  void SetRGBStrokeColor(TPdfColor Value);
  void SetCMYKFillColor(int C, int M, int Y, int K);
  void SetCMYKStrokeColor(int C, int M, int Y, int K);

  // XObjects of the document drawn on the page.
  void DrawXObject(float X, float Y, float AWidth, float AHeight, const QByteArray& AXObjectName);
  void DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY, float ClipWidth,
                     float ClipHeight, const QByteArray& AXObjectName);

  // Shapes.
  void Ellipse(float x, float y, float width, float height);
  void RoundRect(float x1, float y1, float x2, float y2, float cx, float cy);

  // Marked content of an optional content group (nothing unless the
  // document uses optional content).
  void BeginMarkedContent(TPdfOptionalContentGroup* Group = nullptr);
  void EndMarkedContent();

  // Device coordinates.
  float WindowToViewportX(float x) const;
  float WindowToViewportY(float y) const;
  float DeviceToPageX(float x) const;
  float DeviceToPageY(float y) const;
  void MoveToDevice(float x, float y);
  void LineToDevice(float x, float y);
  void CurveToDevice(float x1, float y1, float x2, float y2, float x3, float y3);
  TPdfRect RectToPdfRect(const TPdfIntRect& R, bool Normalize) const;
  // A rectangle of fractional device pixels, its edges where they lie (a
  // display list draws rectangles exactly, not one pixel short).
  TPdfRect DeviceRectToPdfRect(const TPdfRect& R, bool Normalize) const;
  void RoundRectDevice(float x1, float y1, float x2, float y2, float cx, float cy);
  void ArcDevice(int cx, int cy, int width, int height, TPdfIntPoint start, TPdfIntPoint end, bool clockwise,
                 int kind, TPdfIntPoint& position);

  // Replay state: the mapping from device units to page units, set by the
  // metafile replay.
  float fFactor = 0.75f;
  float fFactorX = 0.75f;
  float fFactorY = 0.75f;
  float fOffsetXDef = 0;
  float fOffsetYDef = 0;
  float fWorldFactorX = 1;
  float fWorldFactorY = 1;
  float fWorldOffsetX = 0;
  float fWorldOffsetY = 0;
  float fDevScaleX = 1;
  float fDevScaleY = 1;
  // Extents and origins of the mapping; fractional, as the display list's
  // coordinates are.
  QSizeF fWinSize{1, 1};
  QSizeF fViewSize{1, 1};
  QPointF fWinOrg;
  QPointF fViewOrg;
  TPdfIntRect fEmfBounds;
  QPoint fPrinterPxPerInch;
  bool fNewPath = false;
  bool fRightToLeftText = false;
  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning =
      TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = TPdfCanvasRenderMetaFileTextClipping::tcClipReference;
  float fKerningHScaleBottom = 99;
  float fKerningHScaleTop = 101;
  // While set, path construction operators wait until their path is
  // painted or made the clip, so that what a replay writes on the way
  // (colours, pen, text, pictures) never falls inside a path object.
  bool fHoldPathConstruction = false;
  // Forgets a held path that was never painted.
  void DiscardHeldPath();

 protected:
  // The content writer of the current page, or null.
  TPdfWrite* W() const;
  // Writes the operands, each followed by a space, and the operator.
  void Op(std::initializer_list<double> aOperands, const char* aOperator);
  void RegisterPageXObject(const QByteArray& AName);
  // The TrueType font of a family index, style and character set: found
  // among the document's fonts or created (null when none can be).
  TPdfFont* TrueTypeFontFor(int AFamilyIndex, TPdfFontStyles AStyle, int ACharSet);
  static bool IsTrueType(const TPdfFont* AFont) { return AFont && AFont->TrueTypeFontsIndex() > 0; }
  // The font that literal (WinAnsi) text is shown in, selected when the
  // current font is a Unicode companion.
  TPdfFont* WinAnsiFontForLiteral(TPdfFont* AFont);
  // Code-page text shown as Unicode with a TrueType font.
  void ShowCodePageTextAsUnicode(const QByteArray& Text, bool NextLine);

  TPdfStream* fContents = nullptr;
  TPdfPage* fPage = nullptr;
  // The held path construction, in content-stream syntax.
  std::unique_ptr<QBuffer> fHeldPathDevice;
  std::unique_ptr<TPdfWrite> fHeldPath;
  TPdfDictionary* fPageFontList = nullptr;
  TPdfDocument* fDoc;
  QString fPreviousRasterFontName;
  int fPreviousRasterFontIndex = -1;
};
