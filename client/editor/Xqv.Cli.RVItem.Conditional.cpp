/*
 * Measures, draws and edits the marker of a conditional section. The operation is the label text
 * and the condition is the tag. The shape is not stored: ShapeOf derives it from the operation
 * whenever it is needed. GetSize and Paint share BadgeFont, GetHintText and the same scaled pixel
 * amounts, so a change to the padding or arrows in one must be made in the other.
 * UpdateOperationAndCondition goes through the editor's undo for an item found in a document and
 * otherwise writes the fields directly.
 */
#include "Xqv.Cli.RVItem.Conditional.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"

namespace {

// n pixels at 96 ppi, at aPpi, rounded to the nearest integer.
int Scaled(int n, int aPpi) { return int(std::lround(double(n) * aPpi / 96.0)); }

// Markers always show in 10-point Arial, whatever their text style.
QFont BadgeFont(int aPpi) {
  // The size is set in pixels so that it follows aPpi and not the resolution of the paint device:
  // 10 points at 96 ppi give 13.33, hence 13 pixels. QFont rejects a pixel size of 0, so 1 is the
  // least.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(std::max(1, int(std::lround(10.0 * aPpi / 72.0))));
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

bool HasLeftArrow(TXqvRVItemConditional::TShape s) {
  return s == TXqvRVItemConditional::TShape::Middle || s == TXqvRVItemConditional::TShape::Closing;
}
bool HasRightArrow(TXqvRVItemConditional::TShape s) {
  return s == TXqvRVItemConditional::TShape::Middle || s == TXqvRVItemConditional::TShape::Opening;
}

}  // namespace

TXqvRVItemConditional::TXqvRVItemConditional() : TXqvRVItemMarker(XqvRVStyleNoConditional) {
  ParaNo = -1;
  ProtectTextStyleNo = true;
}

// The text is upper-cased here because UpdateOperationAndCondition compares its upper-cased input
// with the stored text to find out whether anything changed.
TXqvRVItemConditional::TXqvRVItemConditional(int aTextStyleNo, const QString& aText)
    : TXqvRVItemMarker(XqvRVStyleNoConditional, aTextStyleNo, aText.toUpper()) {
  ParaNo = -1;
  ProtectTextStyleNo = true;
}

// The blank is there even without a condition, so "END" gives "END ". Measuring and painting both
// use this string, so the badge is wide enough for it.
QString TXqvRVItemConditional::GetHintText() const { return Operation() + QLatin1Char(' ') + Condition(); }

// Only outer blanks and letter case are forgiven: " end if " is Closing, but "IF  NOT" with two
// inner blanks is Plain, as is "RESET_CONDITIONS".
TXqvRVItemConditional::TShape TXqvRVItemConditional::ShapeOf(const QString& anOperation) {
  const QString op = anOperation.trimmed().toUpper();
  if (op == QLatin1String("IF") || op == QLatin1String("IF NOT")) return TShape::Opening;
  if (op == QLatin1String("ELSE IF") || op == QLatin1String("ELSE IF NOT") || op == QLatin1String("ELSE"))
    return TShape::Middle;
  if (op == QLatin1String("END") || op == QLatin1String("END IF") || op == QLatin1String("ENDIF"))
    return TShape::Closing;
  return TShape::Plain;
}

void TXqvRVItemConditional::UpdateOperationAndCondition(const QString& anOperation, const QString& aCondition,
                                                        TCustomRVData* aRVData) {
  const QString op = anOperation.toUpper();
  const QString cond = aCondition.toUpper();
  // Equal values leave before the undo group opens, so confirming a dialog without changes adds no
  // undo step.
  if (op == Operation() && cond == Condition()) return;
  const int itemNo = aRVData ? aRVData->FindItem(this) : -1;
  if (itemNo < 0) {
    SetOperation(op);
    SetCondition(cond);
    return;
  }
  // The root data must belong to an edit control and also be that control's own document, since
  // the undo group below is opened on that control's editor. The exception comes before the first
  // change.
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(aRVData->GetRootData()->Owner());
  if (!edit || &edit->RVData() != aRVData->GetRootData())
    throw EInvalidOperation(
        QStringLiteral("Cannot update conditional item because its owning RichViewEdit is not available."));
  // Both flags are taken before the first edit, because afterwards this object may no longer be
  // the item in the document and its fields would say nothing about the new state.
  const bool opChanged = op != Operation();
  const bool condChanged = cond != Condition();
  TRVEditor& ed = edit->Editor();
  ed.BeginUpdate();
  ed.BeginUndoGroup(TRVUndoType::rvutModifyItem);
  ed.SetUndoGroupMode(true);
  try {
    // The undoable edits may put a copy in the item's place: only the data
    // and the index are used from here on.
    if (condChanged) ed.SetItemTagEd(*aRVData, itemNo, cond);
    // The label edit comes after the tag edit, so the condition is already in place when the
    // operation changes. Both belong to one group and are undone together.
    if (opChanged) ed.SetItemExtraStrPropertyExEd(*aRVData, itemNo, rvespLabelText, op);
    ed.SetUndoGroupMode(false);
    ed.EndUpdate();
  } catch (...) {
    // The failure path closes the group mode and the update just as the normal path does. Without
    // this the editor would stay locked in its update after an exception.
    ed.SetUndoGroupMode(false);
    ed.EndUpdate();
    throw;
  }
  // A new condition alone changes the badge's width through the tag, so the document is laid out
  // explicitly. When the operation changed too, layout is left to the label edit.
  if (!opChanged) edit->Format();
}

bool TXqvRVItemConditional::GetBoolValue(TRVItemBoolProperty aProperty) const {
  if (aProperty == TRVItemBoolProperty::rvbpDrawingChangesFont) return true;
  return TXqvRVItemMarker::GetBoolValue(aProperty);
}

// At 96 ppi the frame is 6 pixels, so an "IF" marker with its one arrow is the text width plus 13.
// Each part is rounded on its own, as in Paint: at 144 ppi the frame is 2 * 2 + 2 * 3 = 10,
// whereas scaling 6 at once would give 9.
QSize TXqvRVItemConditional::BadgeSize(int aPpi, int* aDescent) const {
  const QFontMetricsF fm(BadgeFont(aPpi));
  const QString text = GetHintText();
  const TShape shape = Shape();
  const int arrows = (HasLeftArrow(shape) ? 1 : 0) + (HasRightArrow(shape) ? 1 : 0);
  const int frame = 2 * Scaled(1, aPpi) + 2 * Scaled(2, aPpi);
  const int textHeight = int(std::ceil(fm.height()));
  // The border and padding below the text count as descent, which puts the label's baseline on
  // that of the surrounding text.
  if (aDescent) *aDescent = int(std::ceil(fm.descent())) + Scaled(1, aPpi) + Scaled(2, aPpi);
  return QSize(int(std::ceil(fm.horizontalAdvance(text))) + arrows * Scaled(7, aPpi) + frame, textHeight + frame);
}

bool TXqvRVItemConditional::GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) {
  aSize = TRVItemSize{};
  if (IsReportRendering(aContext)) return true;
  int descent = 0;
  const QSize size = BadgeSize(aContext.Ppi(), &descent);
  aSize.Width = size.width();
  aSize.Height = size.height();
  // The minimum width equals the full width because a badge cannot be broken across lines.
  aSize.MinWidth = size.width();
  aSize.Descent = std::min(descent, size.height());
  return true;
}

bool TXqvRVItemConditional::Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) {
  if (IsReportRendering(aContext) || aRect.width() <= 0 || aRect.height() <= 0) return true;
  const int ppi = aContext.Ppi();
  const TRVStyle& style = aContext.Style();
  const bool selected = aDrawState & rvidsSelected;
  const bool current = aDrawState & rvidsCurrent;
  const bool focused = aDrawState & rvidsControlFocused;
  // Type 2 highlights every unselected marker, type 1 only the current one while the control has
  // the focus. A selected marker is not highlighted.
  const bool highlight =
      !selected && (style.FieldHighlightType == 2 || (style.FieldHighlightType == 1 && current && focused));
  QColor pen = RVColorToQColor(cXqvConditionalPen);
  QColor fill = RVColorToQColor(cXqvConditionalFill);
  QColor text = RVColorToQColor(cXqvConditionalText);
  if (highlight) {
    fill = RVColorToQColor(style.SelColor);
    text = RVColorToQColor(style.SelTextColor);
  } else if (current) {
    // A current marker without highlight, selected or not, changes only its outline; fill and text
    // keep their usual colours.
    pen = RVColorToQColor(style.SelColor);
  }

  // Below 48 ppi one scaled pixel rounds to 0, so the outline is held at 1.
  const int penWidth = std::max(1, Scaled(1, ppi));
  const int arrow = Scaled(7, ppi);
  // The corner cut is half of three scaled pixels, but at least one scaled pixel: 1 at 96 ppi, 3
  // at 192 ppi.
  const int cut = std::max(Scaled(3, ppi) / 2, Scaled(1, ppi));
  const TShape shape = Shape();
  const QString label = GetHintText();
  const QFont font = BadgeFont(ppi);
  // Border, padding and left arrow are the same amounts that BadgeSize adds, so the label starts
  // exactly where room was measured for it.
  const int textLeft = Scaled(1, ppi) + Scaled(2, ppi) + (HasLeftArrow(shape) ? arrow : 0);

  aContext.Canvas().DrawWithPainter(QRectF(aRect), [&](QPainter& p) {
    p.save();
    p.setClipRect(aRect);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The shape inside the rectangle less one pen width at the right and bottom.
    const qreal l = aRect.left(), t = aRect.top();
    // Left plus width is used because QRect::right() is one less. With left 10, width 40 and a pen
    // of 1, r is 49, which keeps the right half of the stroke inside the clip.
    const qreal r = aRect.left() + aRect.width() - penWidth, b = aRect.top() + aRect.height() - penWidth;
    const qreal mid = (t + b) / 2.0;
    QPolygonF poly;
    // The points run clockwise from the left side over the top and the right side to the bottom
    // left. The left side is therefore split into two parts around the right one; joining them
    // would make the outline cross itself.
    if (HasLeftArrow(shape)) {
      poly << QPointF(l, mid) << QPointF(l + arrow, t);
    } else {
      poly << QPointF(l, t + cut) << QPointF(l + cut, t);
    }
    if (HasRightArrow(shape)) {
      poly << QPointF(r - arrow, t) << QPointF(r, mid) << QPointF(r - arrow, b);
    } else {
      poly << QPointF(r - cut, t) << QPointF(r, t + cut) << QPointF(r, b - cut) << QPointF(r - cut, b);
    }
    if (HasLeftArrow(shape)) {
      poly << QPointF(l + arrow, b);
    } else {
      poly << QPointF(l + cut, b) << QPointF(l, b - cut);
    }
    p.setPen(QPen(pen, penWidth));
    p.setBrush(fill);
    p.drawPolygon(poly);
    p.setFont(font);
    // drawText takes its colour from the pen, so the pen is changed only after the outline is
    // drawn.
    p.setPen(text);
    p.drawText(QRectF(l + textLeft, t, r - l - textLeft, b - t), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               label);
    p.restore();
  });
  return true;
}
