/*
 * Shows a reference to another topic and saves it, where possible, with a live page field.
 * UpdateReferenceText works out the label: from the generator's link target and a format while one
 * is running, otherwise from the cached caption of the topic. It runs before each measure, paint
 * and save, and PageFieldParts relies on the values it leaves behind. The three DOCX methods each
 * repeat both calls and have to reach the same decision, or a field would be opened without being
 * closed.
 */
#include "Xqv.Cli.RVItem.References.h"

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Output.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Topics.h"

namespace {
const QString kFormatReport = QStringLiteral("xqv_ref_ftr");
const QString kFormatHtml = QStringLiteral("xqv_ref_fth");
const QString kReferencedTopicId = QStringLiteral("xqv_ref_reftopicid");
// Placeholders that may stand in either format; they are matched with exact case.
const QString kTitle = QStringLiteral("%topic_title%");
const QString kPage = QStringLiteral("%topic_page_nb%");
constexpr TRVColor kUnderlineColor = 0xFF8000;
constexpr TRVColor kBrokenFrameColor = 0x0000FF;

// Paint compares the label with this text to recognise a broken reference, so both places need to
// use this function.
QString BrokenReferenceText() { return XqvTr("<BROKEN REFERENCE>"); }
}  // namespace

TXqvRVTopicReferenceItem::TXqvRVTopicReferenceItem() : TXqvRVItemBase(XqvRVStyleNoTopicReference) {
  // No topic is set yet, so without a generator a new item starts as a broken reference, whatever
  // text was passed in.
  UpdateReferenceText();
}

TXqvRVTopicReferenceItem::TXqvRVTopicReferenceItem(int aTextStyleNo, const QString& aText)
    : TXqvRVItemBase(XqvRVStyleNoTopicReference, aTextStyleNo, aText) {
  UpdateReferenceText();
}

void TXqvRVTopicReferenceItem::SetReferencedTopicId(const QString& aValue) {
  // An unchanged id skips the caption lookup. The label itself is not touched here; it follows at
  // the next UpdateReferenceText.
  if (aValue == FReferencedTopicId) return;
  FReferencedTopicId = aValue;
  UpdateCachedCaption();
}

QString TXqvRVTopicReferenceItem::FormatReferenceText(const QString& aFormat, const QString& aTitle,
                                                      const QString& aPageText) {
  if (XqvTrimBlanksAndControls(aFormat).isEmpty()) return {};
  // With neither title nor page the result is empty, so the fixed words of a format never appear
  // alone. Otherwise "%topic_title% (p. %topic_page_nb%)" with "Setup" and "5" gives "Setup (p.
  // 5)".
  if (XqvTrimBlanksAndControls(aTitle).isEmpty() && XqvTrimBlanksAndControls(aPageText).isEmpty()) return {};
  QString r = aFormat;
  r.replace(kTitle, aTitle, Qt::CaseSensitive);
  r.replace(kPage, aPageText, Qt::CaseSensitive);
  return r;
}

void TXqvRVTopicReferenceItem::UpdateCachedCaption() {
  // Cleared first, so a missing topic service, an empty id or a failed lookup leaves no caption,
  // which the label then reports as broken.
  FCachedReferencedTopicCaption.clear();
  if (!XqvTopicsEx || FReferencedTopicId.isEmpty()) return;
  try {
    // Captions "Guide" and "Setup" are joined as "Guide › Setup".
    FCachedReferencedTopicCaption =
        XqvTopicsEx->GetTopicCaptionHierarchy(FReferencedTopicId, false).join(QStringLiteral(" \u203A "));
  } catch (...) {
    FCachedReferencedTopicCaption.clear();
  }
}

void TXqvRVTopicReferenceItem::UpdateReferenceText() {
  FTopicTitle.clear();
  FTopicPageNb.clear();
  FBookmarkName.clear();
  Text.clear();
  if (CurrentGenerator) {
    try {
      QString title, bookmark;
      // A negative page means unknown and gives an empty page text; pages count from 0, so 0
      // becomes "1".
      int page = -1;
      if (CurrentGenerator->GetTopicLinkTarget(FReferencedTopicId, title, page, bookmark)) {
        FTopicTitle = title;
        FTopicPageNb = page < 0 ? QString() : QString::number(page + 1);
        FBookmarkName = bookmark;
      }
    } catch (...) {
      FTopicTitle.clear();
      FTopicPageNb.clear();
      FBookmarkName.clear();
    }
    // A generator that is not a report one uses the HTML format. If no target was found, title and
    // page are empty here and so is the label; the broken text belongs to the case without a
    // generator.
    const QString& format = XqvGeneratorAs<IXqvGenerator_Report>() ? FormatText_Report : FormatText_Html;
    SetLabelText(FormatReferenceText(format, FTopicTitle, FTopicPageNb));
    return;
  }
  if (!FCachedReferencedTopicCaption.isEmpty())
    SetLabelText(QStringLiteral("Reference to \"%1\"").arg(FCachedReferencedTopicCaption));
  else
    SetLabelText(BrokenReferenceText());
}

QString TXqvRVTopicReferenceItem::GetHintText() const { return Text; }

// Blank formats are left out, and the line break is added only when both are present.
QString TXqvRVTopicReferenceItem::GetHintDescription() const {
  QString r;
  const QString html = XqvTrimBlanksAndControls(FormatText_Html), report = XqvTrimBlanksAndControls(FormatText_Report);
  if (!html.isEmpty()) r = XqvTr("HTML Format: ") + html;
  if (!report.isEmpty()) {
    if (!r.isEmpty()) r += QStringLiteral("\r\n");
    r += XqvTr("Report Format: ") + report;
  }
  return r;
}

void TXqvRVTopicReferenceItem::Assign(const TCustomRVItemInfo& aSource) {
  if (auto r = dynamic_cast<const TXqvRVTopicReferenceItem*>(&aSource)) {
    FormatText_Report = r->FormatText_Report;
    FormatText_Html = r->FormatText_Html;
    // Goes through the setter so that the cached caption follows the copied id. The base Assign
    // below runs for this kind of source too.
    SetReferencedTopicId(r->FReferencedTopicId);
  }
  TXqvRVItemBase::Assign(aSource);
}

void TXqvRVTopicReferenceItem::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemBase::GetExtraCustomProperties(aProps);
  aProps.append({kFormatReport, FormatText_Report});
  aProps.append({kFormatHtml, FormatText_Html});
  aProps.append({kReferencedTopicId, FReferencedTopicId});
}

bool TXqvRVTopicReferenceItem::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kFormatReport) FormatText_Report = aValue;
  else if (aName == kFormatHtml) FormatText_Html = aValue;
  else if (aName == kReferencedTopicId) SetReferencedTopicId(aValue);
  else return TXqvRVItemBase::SetExtraCustomProperty(aName, aValue);
  return true;
}

void TXqvRVTopicReferenceItem::AfterLoading() {
  TXqvRVItemBase::AfterLoading();
  // Looked up again directly, because an id set while XqvTopicsEx was null left the caption empty
  // and the setter would ignore the same id.
  UpdateCachedCaption();
}

bool TXqvRVTopicReferenceItem::GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) {
  UpdateReferenceText();
  // Measured here so that every pass of a pagination measures it again.
  MeasureLabel(aContext, aSize);
  return true;
}

bool TXqvRVTopicReferenceItem::Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) {
  UpdateReferenceText();
  PaintLabelText(aContext, aRect);
  // The wavy line is an aid on screen and is kept out of rendered reports.
  if (!IsReportRendering(aContext)) DrawWavyUnderline(aContext.Canvas(), aRect, kUnderlineColor);
  // The half-pixel inset keeps the one-pixel frame inside the item's rectangle.
  if (Text == BrokenReferenceText())
    aContext.Canvas().DrawRect(QRectF(aRect).adjusted(0.5, 0.5, -0.5, -0.5), QPen(RVColorToQColor(kBrokenFrameColor), 1));
  return true;
}

bool TXqvRVTopicReferenceItem::Print(TRVPaintContext& aContext, const QRect& aRect) {
  return Paint(aContext, aRect, 0);
}

bool TXqvRVTopicReferenceItem::SaveToHTML(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  UpdateReferenceText();
  return false;  // the writer writes the label
}

// Splits the report format at the first page placeholder so that a field can take its place. "See
// %topic_title%, page %topic_page_nb%." with title "Setup" gives "See Setup, page " and ".".
// False, with both parts empty, means there is no placeholder or no bookmark to point to, and the
// callers then write Text whole. Without a generator the bookmark is always empty after
// UpdateReferenceText, so no field is written.
bool TXqvRVTopicReferenceItem::PageFieldParts(QString& aBefore, QString& aAfter) const {
  aBefore.clear();
  aAfter.clear();
  const int at = FormatText_Report.indexOf(kPage, 0, Qt::CaseSensitive);
  if (at < 0 || FBookmarkName.isEmpty()) return false;
  aBefore = FormatReferenceText(FormatText_Report.left(at), FTopicTitle, QString());
  aAfter = FormatReferenceText(FormatText_Report.mid(at + kPage.size()), FTopicTitle, QString());
  return true;
}

bool TXqvRVTopicReferenceItem::SaveRTF(QByteArray& aOut, TCustomRVData& aData, int, int, TRVRTFSavingData&,
                                       TRVRTFDocType, bool) {
  UpdateReferenceText();
  QString before, after;
  if (!PageFieldParts(before, after)) {
    aOut += XqvRVItemRTFText(aData, Text);
    return true;
  }
  if (!before.isEmpty()) aOut += XqvRVItemRTFText(aData, before);
  // Only the page number sits inside the field, so updating the fields in Word leaves the words
  // around it alone.
  aOut += "{\\field{\\*\\fldinst PAGEREF " + XqvRVItemRTFBookmark(aData, FBookmarkName) + " \\\\h}{\\fldrslt " +
          XqvRVItemRTFText(aData, FTopicPageNb) + "}}";
  if (!after.isEmpty()) aOut += XqvRVItemRTFText(aData, after);
  return true;
}

bool TXqvRVTopicReferenceItem::SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  UpdateReferenceText();
  QString before, after;
  // Without a field nothing goes in front; SaveOOXML then writes the whole label.
  if (!PageFieldParts(before, after)) return true;
  if (!before.isEmpty()) aOut += XqvRVItemDocXPlainRun(before);
  aOut += XqvRVItemDocXFieldChar("begin", false);
  // The instruction helper does not escape, so the bookmark has to arrive escaped, as it does
  // here.
  aOut += XqvRVItemDocXInstruction("PAGEREF " + XqvRVItemDocXBookmark(FBookmarkName) + " \\h");
  aOut += XqvRVItemDocXFieldChar("separate", false);
  return true;
}

bool TXqvRVTopicReferenceItem::SaveOOXML(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  UpdateReferenceText();
  QString before, after;
  // With a field this is just its result, since the words around it go out as runs of their own.
  aOut += XqvRVItemDocXText(PageFieldParts(before, after) ? FTopicPageNb : Text);
  return true;
}

bool TXqvRVTopicReferenceItem::SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  UpdateReferenceText();
  QString before, after;
  if (!PageFieldParts(before, after)) return true;
  aOut += XqvRVItemDocXFieldChar("end", false);
  // The trailing words follow the end mark, so they are not part of the field's result.
  if (!after.isEmpty()) aOut += XqvRVItemDocXPlainRun(after);
  return true;
}
