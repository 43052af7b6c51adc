/*
 * Paints a laid-out rich-text document in a widget and turns a left click into the tag of the item
 * under it. Callers fill the document through View(), for instance with XqvAddReportLevelLine(),
 * and then call FormatView(). Until the view counts as formatted, painting shows just the page
 * colour and the frame. A resize only hands the new size to the view; a new layout waits for the
 * next FormatView().
 */
#include "Xqv.Cli.Templates.Ui.Preview.h"

#include <QMouseEvent>
#include <QPainter>

#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_ReportsTemplates.h"

TXqvRichTextPreview::TXqvRichTextPreview(QWidget* aParent) : QWidget(aParent) {
  FView.Host = this;
  FView.RVData().Color = 0xFFFFFF;
  setMinimumHeight(60);
}

void TXqvRichTextPreview::SetDark(bool isDark) {
  FView.RVData().Color = isDark ? 0x2D2D2D : 0xFFFFFF;
  update();
}

void TXqvRichTextPreview::FormatView() {
  // A widget without an area yet still gives the view a size of 1 by 1.
  FView.SetClientSize(std::max(1, width()), std::max(1, height()));
  FView.Format();
  update();
}

void TXqvRichTextPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), RVColorToQColor(FView.RVData().Color, QColor(Qt::white)));
  if (FView.IsFormatted()) p.drawImage(0, 0, FView.RenderDocument(width()));
  p.setPen(palette().color(QPalette::Mid));
  // QPainter draws the right and bottom lines one pixel beyond the rectangle, so a widget 200 wide
  // needs a rectangle 199 wide to show its frame.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TXqvRichTextPreview::resizeEvent(QResizeEvent* anEvent) {
  QWidget::resizeEvent(anEvent);
  FView.SetClientSize(std::max(1, width()), std::max(1, height()));
}

QString TXqvRichTextPreview::TagAt(const QPoint& aPoint) const {
  TCustomRVData* data = nullptr;
  int item = -1, offs = 0;
  if (!FView.IsFormatted() || !FView.GetItemAt(aPoint.x(), aPoint.y(), data, item, offs, false) || !data ||
      !data->IsValidItemNo(item))
    return {};
  return data->GetItemTag(item);
}

void TXqvRichTextPreview::mouseReleaseEvent(QMouseEvent* anEvent) {
  QWidget::mouseReleaseEvent(anEvent);
  // A click beside the items still calls the handler, with an empty tag, so handlers must accept
  // that.
  if (anEvent->button() == Qt::LeftButton && OnItemClick && isEnabled())
    OnItemClick(TagAt(anEvent->position().toPoint()));
}

QString XqvReportLevelPrefix(IXqvCliServiceUtils* aSvcUtils, const TXqvReportTemplateFontInfo& anInfo) {
  if (anInfo.NumberingFormat.isEmpty() || !aSvcUtils) return {};
  return aSvcUtils->FormatListNumbers(anInfo.NumberingFormat, {1, 2, 3, 4}) + QLatin1Char(' ');
}

void XqvAddReportLevelLine(TXqvRichTextPreview& aPreview, TXqvReportTemplateFontInfo& anInfo, const QString& aText,
                           bool doPageNumber, bool isJump, const QString& aTag) {
  TRichView& view = aPreview.View();
  TRVStyle& style = view.Style();
  const int textNo = style.TextStyles.Add(TFontInfo());
  const int paraNo = style.ParaStyles.Add(TParaInfo());
  anInfo.ApplyToTextAndParaStyle(style, textNo, paraNo, 0, isJump);
  view.RVData().AddNL(aText, textNo, paraNo, aTag);
  if (!doPageNumber) return;
  TParaInfo& para = style.ParaStyles[paraNo];
  view.SetClientSize(std::max(1, aPreview.width()), std::max(1, aPreview.height()));
  // The stop is derived from the view's text width, hence the client size set just before. The
  // right indent is taken off after the conversion to units.
  const int position = style.PixelsToUnits(view.TextWidth() - 1, 96) - para.RightIndent;
  para.AddTab(position, TRVTabAlign::rvtaRight, anInfo.LeaderChar);
  view.RVData().AddTab(textNo, -1);
  // Paragraph number -1 continues the line begun above, and the same tag makes the page number
  // clickable as part of the level.
  view.RVData().AddNL(QStringLiteral("123"), textNo, -1, aTag);
}
