/*
 * Produces the number labels of report documents and writes them out as Word fields. The
 * table-of-contents item shows a stored page number, while the page and total-pages items ask the
 * running report generator again before each measure, paint or save. The total-pages item inherits
 * the drawing and saving methods and changes only the number and the field name. In DOCX one field
 * is spread over three methods, which need to run in the order SaveOOXMLBeforeRun, SaveOOXML,
 * SaveOOXMLAfterRun to give begin, instruction, separate, result and end.
 */
#include "Xqv.Cli.RVItem.Numbers.h"

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Output.h"

namespace {
// These names are written with the item and matched when it is read back, so changing one makes
// existing documents lose that value.
const QString kTopicId = QStringLiteral("xqvtopicid");
const QString kTopicHelpId = QStringLiteral("xqvtopichelpid");
const QString kPageNumber = QStringLiteral("xqvpagenb");

// The running report generator's page or total, as text; empty without one
// or when asking fails.
QString ReportNumber(bool aTotal) {
  IXqvGenerator_Report* report = XqvGeneratorAs<IXqvGenerator_Report>();
  if (!report) return {};
  try {
    // The + 1 belongs to the current page only, which the generator counts from 0: index 4 gives
    // "5", while a total of 12 stays "12".
    return QString::number(aTotal ? report->GetTotalPageNumber() : report->GetCurrentPageNumber() + 1);
  } catch (...) {
    return {};
  }
}
}  // namespace

// ------------------------------------------------- table-of-contents number

void TXqvRVTocNumberItem::Assign(const TCustomRVItemInfo& aSource) {
  // This branch returns before the base Assign, so the label's own text and style stay as they
  // were in the target.
  if (auto t = dynamic_cast<const TXqvRVTocNumberItem*>(&aSource)) {
    TopicId = t->TopicId;
    TopicHelpId = t->TopicHelpId;
    PageNumber = t->PageNumber;
    return;
  }
  TXqvRVItemBase::Assign(aSource);
}

void TXqvRVTocNumberItem::GetExtraCustomProperties(TRVCustomProperties& aProps) const {
  TXqvRVItemBase::GetExtraCustomProperties(aProps);
  aProps.append({kTopicId, TopicId});
  aProps.append({kTopicHelpId, TopicHelpId});
  aProps.append({kPageNumber, PageNumber});
}

// True means the name was taken; a name not known here goes on to the base class, which decides
// the result.
bool TXqvRVTocNumberItem::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  if (aName == kTopicId) TopicId = aValue;
  else if (aName == kTopicHelpId) TopicHelpId = aValue;
  else if (aName == kPageNumber) PageNumber = aValue;
  else return TXqvRVItemBase::SetExtraCustomProperty(aName, aValue);
  return true;
}

bool TXqvRVTocNumberItem::SaveToHTML(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  // True with nothing appended marks the item as handled, so the writer does not add the label
  // itself.
  return true;
}

bool TXqvRVTocNumberItem::SaveRTF(QByteArray& aOut, TCustomRVData& aData, int, int, TRVRTFSavingData&, TRVRTFDocType,
                                  bool) {
  // The four backslashes put two into the RTF, which RTF reads as one literal backslash, so the
  // field instruction ends in the \h switch that makes the number a link. PageNumber is the result
  // shown until the fields are updated.
  aOut += "{\\field{\\*\\fldinst PAGEREF " + XqvRVItemRTFBookmark(aData, BookmarkName()) + " \\\\h }{\\fldrslt " +
          XqvRVItemRTFText(aData, PageNumber) + "}}";
  return true;
}

bool TXqvRVTocNumberItem::SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  aOut += XqvRVItemDocXFieldChar("begin", true);
  aOut += "<w:r><w:instrText xml:space=\"preserve\">PAGEREF " + XqvRVItemDocXBookmark(BookmarkName()) +
          " \\h  \\* MERGEFORMAT </w:instrText></w:r>";
  aOut += XqvRVItemDocXFieldChar("separate", true);
  return true;
}

bool TXqvRVTocNumberItem::SaveOOXML(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  // Only the bare text element is written, unlike the complete runs before and after it, so it has
  // to land inside a w:r element.
  aOut += "<w:t>" + XqvRVItemDocXEscape(PageNumber) + "</w:t>";
  return true;
}

bool TXqvRVTocNumberItem::SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  aOut += XqvRVItemDocXFieldChar("end", true);
  return true;
}

// ------------------------------------------------------------- page number

TXqvRVPageNumberItem::TXqvRVPageNumberItem() : TXqvRVItemBase(XqvRVStyleNoPageNumber) {
  TXqvRVPageNumberItem::RefreshNumberText();
}

TXqvRVPageNumberItem::TXqvRVPageNumberItem(int aTextStyleNo, const QString& aText)
    : TXqvRVItemBase(XqvRVStyleNoPageNumber, aTextStyleNo, aText) {
  // Replaces the aText just handed to the base: the label always starts as the generator's number,
  // or empty without a report.
  TXqvRVPageNumberItem::RefreshNumberText();
}

// For derived classes: it leaves the text alone, because a virtual call made here would still run
// this class's version and fetch the current page instead of the total. The bool is not read.
TXqvRVPageNumberItem::TXqvRVPageNumberItem(int aStyleNo, int aTextStyleNo, const QString& aText, bool)
    : TXqvRVItemBase(aStyleNo, aTextStyleNo, aText) {}

void TXqvRVPageNumberItem::RefreshNumberText() { SetLabelText(ReportNumber(false)); }

bool TXqvRVPageNumberItem::GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) {
  // Refreshed before measuring, so the width fits the number about to be shown, such as "10" after
  // "9".
  RefreshNumberText();
  // Answered here (not left to the layer) so that a pagination measures the
  // item again on every page.
  MeasureLabel(aContext, aSize);
  return true;
}

bool TXqvRVPageNumberItem::Paint(TRVPaintContext&, const QRect&, quint32) {
  RefreshNumberText();
  return false;  // the layer paints the label
}

bool TXqvRVPageNumberItem::Print(TRVPaintContext&, const QRect&) {
  RefreshNumberText();
  return false;
}

bool TXqvRVPageNumberItem::SaveToHTML(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  RefreshNumberText();
  return true;
}

bool TXqvRVPageNumberItem::SaveRTF(QByteArray& aOut, TCustomRVData& aData, int, int, TRVRTFSavingData&, TRVRTFDocType,
                                   bool) {
  RefreshNumberText();
  // FieldName is virtual, so this same line writes PAGE or NUMPAGES. On the fifth page it gives
  // {\field{\*\fldinst PAGE}{\fldrslt 5}}.
  aOut += QByteArray("{\\field{\\*\\fldinst ") + FieldName() + "}{\\fldrslt " + XqvRVItemRTFText(aData, Text) + "}}";
  return true;
}

bool TXqvRVPageNumberItem::SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  RefreshNumberText();
  aOut += XqvRVItemDocXFieldChar("begin", true);
  // The Arabic switch keeps plain digits even where a section numbers its pages in another style.
  aOut += QByteArray("<w:r><w:instrText xml:space=\"preserve\">") + FieldName() +
          "  \\* Arabic  \\* MERGEFORMAT</w:instrText></w:r>";
  aOut += XqvRVItemDocXFieldChar("separate", true);
  return true;
}

bool TXqvRVPageNumberItem::SaveOOXML(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  RefreshNumberText();
  aOut += "<w:t>" + XqvRVItemDocXEscape(Text) + "</w:t>";
  return true;
}

bool TXqvRVPageNumberItem::SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData&, int, TRVDocXSavingData&, bool) {
  RefreshNumberText();
  aOut += XqvRVItemDocXFieldChar("end", true);
  return true;
}

// ------------------------------------------------------------- total pages

TXqvRVTotalPagesNumberItem::TXqvRVTotalPagesNumberItem()
    : TXqvRVPageNumberItem(XqvRVStyleNoTotalPagesNumber, 0, QString(), true) {
  TXqvRVTotalPagesNumberItem::RefreshNumberText();
}

TXqvRVTotalPagesNumberItem::TXqvRVTotalPagesNumberItem(int aTextStyleNo, const QString& aText)
    : TXqvRVPageNumberItem(XqvRVStyleNoTotalPagesNumber, aTextStyleNo, aText, true) {
  TXqvRVTotalPagesNumberItem::RefreshNumberText();
}

void TXqvRVTotalPagesNumberItem::RefreshNumberText() {
  // Emptied first, so SetLabelText starts from an empty Text even when the total is the same as
  // last time.
  Text.clear();
  SetLabelText(ReportNumber(true));
}
