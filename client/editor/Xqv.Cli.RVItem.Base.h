#pragma once
// The base of the program's text-like content items (library item
// references, markers, page numbers, topic references): a label item of the
// rich-text layer that resolves the graphics, strings and utility services,
// answers a hint (its title and description), selects as a whole on a click,
// and offers the drawing helpers of the derived classes: scaling from 96
// pixels per inch to the item's document, the test whether the document is
// being rendered for a paginated report, the framed placeholder box of
// library items and the wavy marker line.
//
// Every class of the program's items has two constructors, as the layer's
// items have: one without arguments, which the item factory calls when it
// reads a stream (the class's initial state; the stored properties follow,
// then AfterLoading), and one taking a text style and the label text, which
// program code calls when it creates an item (the editor when it inserts a
// library item, the generators when they assemble a build). Each sets the
// class's fixed style number (XqvRVStyleNo...).
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

#include "Xqv.RichText.Items.h"

class IXqvCliServiceGraphics;
class IXqvCliServiceStrings;
class IXqvCliServiceUtils;
class TRVCanvas;
class TRVMeasureContext;
class TRVPaintContext;
class TXqvSvgImageList;

// The style numbers by which the native stream records the program's items.
// Stored documents depend on them: they never change.
constexpr int XqvRVStyleNoLibRawCode = -50;
constexpr int XqvRVStyleNoLibDocument = -90;
constexpr int XqvRVStyleNoLibMovie = -120;
constexpr int XqvRVStyleNoConditional = -170;
constexpr int XqvRVStyleNoLibVariable = -210;
constexpr int XqvRVStyleNoLibSnippet = -230;
constexpr int XqvRVStyleNoInvisible = -270;
constexpr int XqvRVStyleNoInvisibleTopicBeginner = -280;
constexpr int XqvRVStyleNoInvisibleTopicSeparator = -290;
constexpr int XqvRVStyleNoInvisibleMarkdownTopicSeparator = -295;
constexpr int XqvRVStyleNoTocNumber = -310;
constexpr int XqvRVStyleNoPageNumber = -330;
constexpr int XqvRVStyleNoTotalPagesNumber = -350;
constexpr int XqvRVStyleNoImageMap = -390;
constexpr int XqvRVStyleNoBarCode = -510;
constexpr int XqvRVStyleNoLibCounter = -550;
constexpr int XqvRVStyleNoEquation = -590;
constexpr int XqvRVStyleNoLibDynamicContent = -630;
constexpr int XqvRVStyleNoTopicReference = -670;

// The icon lists that placeholder boxes take their icons from: the
// program's small and large icon lists. The main window registers an
// implementation in the container from its lists; without one, the five
// placeholder icons (XqvRVItemBuiltInPlaceholderIcon) come from the editor's
// own pictures and other boxes are drawn without an icon.
class IXqvRVItemIconLists {
 public:
  virtual ~IXqvRVItemIconLists() = default;
  // The lists (not owned; nullptr when there is none).
  virtual const TXqvSvgImageList* SmallImages() const = 0;
  virtual const TXqvSvgImageList* LargeImages() const = 0;
};

// The editor's own picture for a placeholder icon index: 25 snippet, 29
// document, 33 movie, 256 raw code, 310 dynamic content (32 by 32 pixels);
// a null image for any other index.
QImage XqvRVItemBuiltInPlaceholderIcon(int aIconIndex);

// MulDiv: aValue * aNumerator / aDenominator with a 64-bit intermediate,
// rounded to the nearest integer (halves away from zero); -1 for a zero
// denominator or a result beyond the integer range.
int XqvMulDiv(int aValue, int aNumerator, int aDenominator);

class TXqvRVItemBase : public TRVLabelItemInfo {
 public:
  // Create: the class's style number, no text.
  explicit TXqvRVItemBase(int aStyleNo);
  // CreateEx: the label text aText in text style aTextStyleNo, on the
  // baseline.
  TXqvRVItemBase(int aStyleNo, int aTextStyleNo, const QString& aText);
  TXqvRVItemBase(const TXqvRVItemBase&) = default;
  ~TXqvRVItemBase() override;

  // While one lives, the items made on its thread take the services the
  // first of them resolved (null for one not registered, as each would
  // get) instead of asking the container each: a build makes a few items
  // for every topic. Registrations made meanwhile are not seen.
  class TServicesOnce {
   public:
    TServicesOnce();
    ~TServicesOnce();
    TServicesOnce(const TServicesOnce&) = delete;
    TServicesOnce& operator=(const TServicesOnce&) = delete;

   private:
    friend class TXqvRVItemBase;
    std::shared_ptr<IXqvCliServiceGraphics> FGraphics;
    std::shared_ptr<IXqvCliServiceStrings> FStrings;
    std::shared_ptr<IXqvCliServiceUtils> FUtils;
    TServicesOnce* FOuter;
    bool FResolved = false;
  };

  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // The two lines of a placeholder box and the hint the topic editor shows
  // for the item (empty in the base).
  QString HintText() const { return GetHintText(); }
  QString HintDescription() const { return GetHintDescription(); }
  virtual QString GetHintText() const;
  virtual QString GetHintDescription() const;

  // rvbpClickSelect: a click selects the whole item.
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;

  // ---- helpers of the derived classes
  // A length meant for 96 pixels per inch, at aDocumentPpi (MulDiv).
  static int ScaleToDocumentPixels(int aValue, int aDocumentPpi);
  // Whether the item of aRVData is laid out or drawn for a paginated report:
  // its document is shown by a report helper's view, or the running
  // generator is a report generator (Word, PDF). False for nullptr data
  // when no report generator runs.
  static bool IsReportRendering(const TCustomRVData* aRVData);
  // The same for a hook's context (a layout that renders for a report also
  // counts).
  static bool IsReportRendering(const TRVMeasureContext& aContext);
  static bool IsReportRendering(const TRVPaintContext& aContext);
  // The framed box of library item placeholders over aRect (right and
  // bottom exclusive): filled, outlined, crossed by both diagonals, the icon
  // aIconIndex of the small or large icon list, the caption (HintText) in
  // bold and, when large, the description (HintDescription) below; text in
  // "Tahoma" at 11 pixels (fontconfig's substitute where it is missing),
  // single lines with an ellipsis. Nothing when the context renders for a
  // report or the rectangle is empty. Colours 0xBBGGRR.
  void DrawPlaceholderBox(TRVPaintContext& aContext, const QRect& aRect, int aIconIndex, TRVColor aBackColor,
                          TRVColor aBorderColor, quint32 aDrawState, bool aIsDeleted, bool aIsSmall) const;
  // One polyline along the bottom edge of aRect (right and bottom
  // exclusive), two pixels up and down: points k = 0 .. width / 2 at x =
  // left + 2k, y = bottom - 2 for even k and bottom for odd k, the last one
  // at x = right. Nothing for a rectangle 1 pixel wide or less. Pen width 1.
  static void DrawWavyUnderline(TRVCanvas& aCanvas, const QRect& aRect, TRVColor aColor);
  // The points DrawWavyUnderline draws.
  static QList<QPoint> WavyUnderlinePoints(const QRect& aRect);

 protected:
  // The label as the layer measures it: its text in its text style, at
  // least MinWidth wide (what a size hook answers to be asked at every
  // format).
  void MeasureLabel(TRVMeasureContext& aContext, TRVItemSize& aSize) const;
  // The label text painted as the layer paints labels.
  void PaintLabelText(TRVPaintContext& aContext, const QRect& aRect) const;
  // The label text is aText from now on (nothing when it already is).
  void SetLabelText(const QString& aText) {
    if (Text != aText) Text = aText;
  }

  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;

 private:
  void ResolveServices();
};
