/*
 * Supplies what the text-like items share: services fetched at construction, report detection, and
 * measuring and painting helpers. Both constructors go through ResolveServices, which asks the
 * container or reuses what a live TServicesOnce on the same thread holds. Lengths pass through
 * XqvMulDiv to reach the document's resolution. The placeholder box first checks for report
 * rendering, then paints background, icon and caption in that order, because the caption's place
 * in a small box depends on the icon.
 */
#include "Xqv.Cli.RVItem.Base.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.ImageList.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"

QImage XqvRVItemBuiltInPlaceholderIcon(int aIconIndex) {
  const char* name = nullptr;
  // Unknown indexes leave here, before the cache, so it holds entries for the five known icons
  // only.
  switch (aIconIndex) {
    case 25: name = "LibItemSnippet"; break;
    case 29: name = "LibItemDocument"; break;
    case 33: name = "LibItemMovie"; break;
    case 256: name = "LibItemRawCode"; break;
    case 310: name = "LibItemDynamicContent"; break;
    default: return {};
  }
  static QHash<int, QImage> cache;
  auto it = cache.find(aIconIndex);
  if (it == cache.end()) it = cache.insert(aIconIndex, QImage(QStringLiteral(":/xqv/editor/%1.png").arg(QLatin1String(name))));
  return *it;
}

int XqvMulDiv(int aValue, int aNumerator, int aDenominator) {
  if (aDenominator == 0) return -1;
  // The product is formed in 64 bits, so it cannot overflow. Example: 3 * 144 / 96 gives quotient
  // 4 and remainder 48; twice 48 reaches 96, so the result is 5, and -3 gives -5. The value -1 is
  // also a legitimate result, so callers cannot tell it from failure.
  const qint64 product = qint64(aValue) * aNumerator;
  qint64 q = product / aDenominator;
  const qint64 r = product % aDenominator;
  // Round half away from zero.
  if (2 * std::llabs(r) >= std::llabs(qint64(aDenominator))) q += ((product < 0) != (aDenominator < 0)) ? -1 : 1;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return int(q);
}

TXqvRVItemBase::TXqvRVItemBase(int aStyleNo) : TRVLabelItemInfo(aStyleNo, 0, QString()) { ResolveServices(); }

TXqvRVItemBase::TXqvRVItemBase(int aStyleNo, int aTextStyleNo, const QString& aText)
    : TRVLabelItemInfo(aStyleNo, aTextStyleNo, aText) {
  ResolveServices();
  VAlign = TRVVAlign::rvvaBaseline;
}

TXqvRVItemBase::~TXqvRVItemBase() = default;

namespace {
thread_local TXqvRVItemBase::TServicesOnce* tServicesOnce = nullptr;
}

// Scopes form a per-thread stack linked by FOuter, so they must end in reverse order on the thread
// that created them. An inner scope starts unresolved and does not take over the outer one's
// services.
TXqvRVItemBase::TServicesOnce::TServicesOnce() : FOuter(tServicesOnce) { tServicesOnce = this; }

TXqvRVItemBase::TServicesOnce::~TServicesOnce() { tServicesOnce = FOuter; }

void TXqvRVItemBase::ResolveServices() {
  TServicesOnce* once = tServicesOnce;
  // FResolved is tested rather than the pointers, so that services found to be unregistered are
  // remembered as null and not looked up again.
  if (once && once->FResolved) {
    FSvcGraphics = once->FGraphics;
    FSvcStrings = once->FStrings;
    FSvcUtils = once->FUtils;
    return;
  }
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
  if (once) {
    // The first item made while the scope lives resolves for the others.
    once->FGraphics = FSvcGraphics;
    once->FStrings = FSvcStrings;
    once->FUtils = FSvcUtils;
    once->FResolved = true;
  }
}

QString TXqvRVItemBase::GetHintText() const { return {}; }
QString TXqvRVItemBase::GetHintDescription() const { return {}; }

bool TXqvRVItemBase::GetBoolValue(TRVItemBoolProperty aProperty) const {
  if (aProperty == TRVItemBoolProperty::rvbpClickSelect) return true;
  return TRVLabelItemInfo::GetBoolValue(aProperty);
}

int TXqvRVItemBase::ScaleToDocumentPixels(int aValue, int aDocumentPpi) { return XqvMulDiv(aValue, aDocumentPpi, 96); }

bool TXqvRVItemBase::IsReportRendering(const TCustomRVData* aRVData) {
  // The document's own report flag is checked first; without data, or without a root, the running
  // generator alone decides.
  if (aRVData) {
    const TRVDocumentData* root = aRVData->GetRootData();
    if (root && root->IsShownForReport()) return true;
  }
  return XqvGeneratorAs<IXqvGenerator_Report>() != nullptr;
}

bool TXqvRVItemBase::IsReportRendering(const TRVMeasureContext& aContext) {
  return aContext.IsReportRendering() || IsReportRendering(&aContext.Data());
}

bool TXqvRVItemBase::IsReportRendering(const TRVPaintContext& aContext) {
  return aContext.IsReportRendering() || IsReportRendering(&aContext.Data());
}

void TXqvRVItemBase::DrawPlaceholderBox(TRVPaintContext& aContext, const QRect& aRect, int aIconIndex,
                                        TRVColor aBackColor, TRVColor aBorderColor, quint32 aDrawState,
                                        bool aIsDeleted, bool aIsSmall) const {
  if (IsReportRendering(aContext)) return;
  if (aRect.width() <= 0 || aRect.height() <= 0) return;
  const int ppi = aContext.Ppi();
  auto scaled = [ppi](int v) { return ScaleToDocumentPixels(v, ppi); };
  const int left = aRect.x(), top = aRect.y();
  const int right = left + aRect.width(), bottom = top + aRect.height();
  TRVCanvas& canvas = aContext.Canvas();

  const bool selected = aDrawState & rvidsSelected;
  const QColor brush = RVColorToQColor(selected ? clHighlight : aBackColor);
  // Selection overrides the deleted text colour, but the pen below keeps its deleted colour even
  // when selected. In 0xBBGGRR order 0x0000FF is red.
  const QColor text = RVColorToQColor(selected ? clHighlightText : aIsDeleted ? TRVColor(0x0000FF) : clWindowText);
  // At 40 pixels per inch scaled(1) rounds to 0, so the minimum keeps the pen one pixel wide.
  const QPen pen(RVColorToQColor(aIsDeleted ? TRVColor(0xB2B2F2) : aBorderColor), std::max(1, scaled(1)));

  // The box, its outline (inside the rectangle, as a one-pixel GDI pen
  // draws it) and both diagonals.
  const QRectF box(left, top, right - left, bottom - top);
  canvas.FillRect(box, brush);
  // The pen is centred on its path, so insetting by half its width keeps the outline inside the
  // box.
  const qreal h = pen.widthF() / 2;
  canvas.DrawRect(box.adjusted(h, h, -h, -h), pen);
  canvas.DrawLine(QPointF(left, top), QPointF(right - 1, bottom - 1), pen);
  canvas.DrawLine(QPointF(right - 1, top), QPointF(left, bottom - 1), pen);

  // The icon.
  auto lists = xqv::di::GlobalContainer().TryResolve<IXqvRVItemIconLists>();
  const TXqvSvgImageList* list = lists ? (aIsSmall ? lists->SmallImages() : lists->LargeImages()) : nullptr;
  // Right edge of the icon, where a small box's caption begins; without an icon it stays at the
  // left border.
  int iconRight = left + 1;
  // The built-in pictures serve only when no list provider is registered. A provider that returns
  // a null list gives a box without an icon.
  const QImage builtIn = lists ? QImage() : XqvRVItemBuiltInPlaceholderIcon(aIconIndex);
  if (!builtIn.isNull()) {
    const int size = scaled(aIsSmall ? 16 : 32);
    const int iconLeft = aIsSmall ? left + 1 : left + (aRect.width() - size) / 2;
    const int iconTop = top + (aRect.height() - size) / 2;
    iconRight = iconLeft + size;
    if (size > 0) canvas.DrawImage(QRectF(iconLeft, iconTop, size, size), builtIn);
  } else if (list) {
    const int w = scaled(list->Width()), ih = scaled(list->Height());
    const int iconLeft = aIsSmall ? left + 1 : left + (aRect.width() - w) / 2;
    const int iconTop = top + (aRect.height() - ih) / 2;
    // Moved on even if the index is outside the list, so the caption keeps its place when no icon
    // is drawn.
    iconRight = iconLeft + w;
    if (aIconIndex >= 0 && aIconIndex < list->Count() && w > 0 && ih > 0)
      canvas.DrawImage(QRectF(iconLeft, iconTop, w, ih), list->Image(aIconIndex, std::max(w, ih)));
  }

  // The caption and, in a large box, the description.
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(std::max(1, scaled(11)));
  font.setBold(true);
  auto drawLine = [&](const QRect& aBand, const QString& aLine, const QFont& aFont) {
    if (aBand.width() <= 0 || aBand.height() <= 0 || aLine.isEmpty()) return;
    const QString elided = QFontMetricsF(aFont).elidedText(aLine, Qt::ElideRight, aBand.width());
    canvas.DrawText(QRectF(aBand), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, elided, aFont, text);
  };
  if (aIsSmall) {
    // QRect's two-point constructor includes its bottom-right corner, so one pixel is taken off
    // the exclusive edge here and in the bands below. At 96 pixels per inch with a 16-pixel icon
    // and left 0, iconRight is 17 and the caption starts at 19.
    drawLine(QRect(QPoint(iconRight + 2, top + 1), QPoint(right - 2, bottom - 1) - QPoint(1, 1)), HintText(), font);
  } else {
    // A large box has a title band along its top and a description band along its bottom, each
    // reaching 25 scaled pixels in from the edge.
    drawLine(QRect(QPoint(left + 1, top + 1), QPoint(right - 1, top + scaled(25)) - QPoint(1, 1)), HintText(), font);
    font.setBold(false);
    drawLine(QRect(QPoint(left + 1, bottom - scaled(25)), QPoint(right - 1, bottom) - QPoint(1, 1)),
             HintDescription(), font);
  }
}

QList<QPoint> TXqvRVItemBase::WavyUnderlinePoints(const QRect& aRect) {
  QList<QPoint> points;
  if (aRect.width() <= 1) return points;
  const int left = aRect.x(), right = aRect.x() + aRect.width(), bottom = aRect.y() + aRect.height();
  // For left 0, width 7 and bottom 20, n is 3 and the points are (0,18), (2,20), (4,18) and
  // (6,20); the last is then moved to x 7, so an odd width is covered too.
  const int n = aRect.width() / 2;
  for (int k = 0; k <= n; ++k) points.append(QPoint(left + 2 * k, k % 2 == 0 ? bottom - 2 : bottom));
  points.last().setX(right);
  return points;
}

void TXqvRVItemBase::DrawWavyUnderline(TRVCanvas& aCanvas, const QRect& aRect, TRVColor aColor) {
  const QList<QPoint> points = WavyUnderlinePoints(aRect);
  if (points.isEmpty()) return;
  QPolygonF line;
  for (const QPoint& p : points) line.append(QPointF(p));
  aCanvas.DrawPolyline(line, QPen(RVColorToQColor(aColor), 1));
}

void TXqvRVItemBase::MeasureLabel(TRVMeasureContext& aContext, TRVItemSize& aSize) const {
  const QSizeF size = aContext.TextSize(Text, TextStyleNo);
  // A zero or negative MinWidth sets no lower limit. Sizes are rounded up so that fractional text
  // extents are not cut off.
  const int minWidth = MinWidth > 0 ? MinWidth : 0;
  aSize.Width = std::max(minWidth, int(std::ceil(size.width())));
  aSize.Height = int(std::ceil(size.height()));
  aSize.MinWidth = aSize.Width;
  // The descent is what remains below the ascent: height 15 with ascent 12 gives 3. It is held at
  // 0 if the ascent exceeds the height.
  aSize.Descent = std::max(0, aSize.Height - aContext.Ascent(TextStyleNo));
}

void TXqvRVItemBase::PaintLabelText(TRVPaintContext& aContext, const QRect& aRect) const {
  // Uses the same Text and TextStyleNo that MeasureLabel measures, so both must change together or
  // the text no longer fits its rectangle.
  aContext.Canvas().DrawText(QRectF(aRect), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text,
                             aContext.TextFont(TextStyleNo), aContext.TextColor(TextStyleNo));
}
