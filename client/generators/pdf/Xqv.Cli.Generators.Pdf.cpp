/*
 * Makes the PDF in two passes over the same content: the first counts the pages and notes where
 * topics fall, the second lays out each page again, draws it and writes its destinations and
 * links. The writing goes through the PDFEngine hooks, which do next to nothing here and are
 * filled in by a derived engine. DoFinishReport drives it all: WritePdf makes a temporary file,
 * encryption and signing each turn the last file into a new one, and the result is moved to the
 * output name. FCurrentPageNumber, counted from zero, ties what the drawing events collect to the
 * page being written.
 */
#include "Xqv.Cli.Generators.Pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.PdfSigner.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Secrets.h"

namespace {
// Anchor names in the order of their hashes.
constexpr auto kByHash = [](const auto& a, const auto& b) { return a.Hash < b.Hash; };

using LT = TXqvGeneratorLogType;

// Page height given when a header or footer is laid out, so that its content isn't broken into
// pages; DrawHeaderOrFooter then draws page 1 alone.
constexpr int kUnbounded = 2147483647;
// Topics per part of the document: the pages are made from one part at a
// time, so that a long document is never held whole.
constexpr int kTopicsPerPart = 100;

// Clamps before converting, since casting a double outside the range of int is undefined. In the
// default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double aValue) {
  return int(std::nearbyint(std::clamp(aValue, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max()))));
}

// The metadata service is a global that may be absent; a build is then made with the default that
// the caller passes.
QString MetaText(const QString& aBuildId, const char* aKey, const QString& aDefault = QString()) {
  return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(aBuildId, QLatin1String(aKey), aDefault) : aDefault;
}
bool MetaBool(const QString& aBuildId, const char* aKey, bool aDefault) {
  return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaBoolValue(aBuildId, QLatin1String(aKey), aDefault) : aDefault;
}
// The key is the build's id with the name joined straight on, without a separator. Without the
// secrets service the result is empty, like a password that was never set.
QString Secret(const QString& aBuildId, const char* aName) {
  return XqvSecrets ? XqvSecrets->GetSecret(aBuildId + QLatin1String(aName), QString()) : QString();
}

// Exception carries its text as a QString, which is taken as it is; what() of other exceptions is
// bytes, read here in the local encoding.
QString ExceptionText(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

// XqvEditor must exist before a generator is constructed, because NewRenderer uses it at once.
// Each header and footer variant has a renderer of its own, which lives as long as the generator.
TXqvGeneratorPdf::TXqvGeneratorPdf() {
  SetTopicBatchSize(kTopicsPerPart);
  FReportHeaderNormal = NewRenderer();
  FReportHeaderFirst = NewRenderer();
  FReportHeaderEven = NewRenderer();
  FReportFooterNormal = NewRenderer();
  FReportFooterFirst = NewRenderer();
  FReportFooterEven = NewRenderer();
}

// The renderers came from the editor service and go back to it, unless the service is already
// gone. DoFinishReport deletes its engine file and empties the name itself, so the last line
// matters only when a name is still set.
TXqvGeneratorPdf::~TXqvGeneratorPdf() {
  if (XqvEditor)
    for (TRVReportHelper* r : {FReportHeaderNormal, FReportHeaderFirst, FReportHeaderEven, FReportFooterNormal,
                               FReportFooterFirst, FReportFooterEven})
      XqvEditor->DestroyTemporaryReportHelper(r);
  if (!FEngineFileName.isEmpty()) QFile::remove(FEngineFileName);
}

// The pointer returned is given back through DestroyTemporaryReportHelper and never deleted here.
// The background is transparent so that a header or footer doesn't paint over what is already on
// the page.
TRVReportHelper* TXqvGeneratorPdf::NewRenderer() {
  auto* r = dynamic_cast<TRVReportHelper*>(XqvEditor->CreateTemporaryReportHelper());
  if (!r) throw EInvalidOperation(QStringLiteral("No temporary report helper"));
  r->TransparentBackground = true;
  return r;
}

// The base report's variables come first and this one is added after them. WritePdf reads it by
// its id, so the id here and the one there must stay equal.
void TXqvGeneratorPdf::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  try {
    TXqvGeneratorBaseReport::AddCustomVariables(aVariableList);
    TXqvTemplateVariableInfo v;
    v.id = QStringLiteral("DoNotGenerateBkm");
    v.name = XqvTr("Do not generate bookmarks");
    v.kind = QStringLiteral("bool");
    v.default_ = QStringLiteral("0");
    v.description = XqvTr("Do not generate any bookmarks in the PDF reader's bookmarks panel.");
    aVariableList.push_back(v);
  } catch (...) {
    // The method is static and has no logging member to use, so the service is looked up in the
    // container, and the log entry is left out when it isn't registered.
    if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(QStringLiteral("TXqvGeneratorPdf.AddCustomVariables"));
    throw;
  }
}

// ---------------------------------------------------------------- engine hooks (empty)

void TXqvGeneratorPdf::PDFEngineAddBookmark(TXqvGeneratorCheckPoint&) {}
void TXqvGeneratorPdf::PDFEngineAddLinkToCheckpoint(const QRectF&, int, double, const QString&) {}
void TXqvGeneratorPdf::PDFEngineAddLinkToInternet(const QRectF&, const QString&) {}
void TXqvGeneratorPdf::PDFEngineNewPage() {}
void TXqvGeneratorPdf::PDFEngineAddOutline(TXqvGeneratorCheckPoint&, const QString&, int, int, double) {}
void TXqvGeneratorPdf::PDFEngineAddOutlineUrl(TXqvGeneratorCheckPoint&, const QString&, int, const QString&) {}
void TXqvGeneratorPdf::PDFEngineAttachFile(const QString&) {}
void TXqvGeneratorPdf::PDFEnginePagesDrawn() {}
// The bool hooks report success by default, so an engine that leaves a step out doesn't stop the
// build. A false from PDFEngineCreate, PDFEngineStart or PDFEngineFinish does.
bool TXqvGeneratorPdf::PDFEngineCreate() { return true; }
bool TXqvGeneratorPdf::PDFEngineFree() { return true; }
void TXqvGeneratorPdf::PDFEnginePageEnd() {}
// Null here makes WritePdf give up with an exception, so an engine has to override at least this
// hook to produce pages.
TRVCanvas* TXqvGeneratorPdf::PDFEngineGetCanvas() { return nullptr; }
bool TXqvGeneratorPdf::PDFEngineStart() { return true; }
bool TXqvGeneratorPdf::PDFEngineFinish() { return true; }
void TXqvGeneratorPdf::PDFEngineUpdate() {}

// ---------------------------------------------------------------- helpers

double TXqvGeneratorPdf::ToDevice(double aValue, const TRVCanvas& aCanvas) const {
  // Scales from the target resolution to the canvas's; a canvas that reports none counts as 96
  // ppi, so that sizes don't collapse to zero. With a target of 96 and a canvas of 600 ppi, 48
  // becomes 48 * 600 / 96 = 300.
  return aValue * (aCanvas.Ppi() > 0 ? aCanvas.Ppi() : 96) / FDpiTarget;
}

// The inverse of ToDevice, used on positions that the drawing events report: 300 at 600 ppi is 48
// again at a target of 96. The fallback of 96 must match the one in ToDevice, and here it also
// keeps the divisor from being zero.
double TXqvGeneratorPdf::FromDevice(double aValue, const TRVCanvas& aCanvas) const {
  return aValue * FDpiTarget / (aCanvas.Ppi() > 0 ? aCanvas.Ppi() : 96);
}

QString TXqvGeneratorPdf::GenerationErrorLine(const QString& aReason) const {
  return Format(XqvTr("An error occurred while generating the documentation: \"%s\"."), {aReason});
}

bool TXqvGeneratorPdf::DoBeforeCompile() {
  try {
    // The engine comes first: when it can't be created, the base report isn't prepared at all.
    if (!PDFEngineCreate()) return false;
    if (!TXqvGeneratorBaseReport::DoBeforeCompile()) return false;
    // Emptied before the topics are assembled, because DoBatchAssembled adds to both lists and
    // would take names left from an earlier run for known ones.
    FContentAnchors.clear();
    FAnchorNames.clear();
    // The layout measures tab stops from the paragraph's indent, not from
    // the text area's left edge as Word does: the right tab of an indented
    // contents line would lie beyond its line and push the page number onto
    // a line of its own.
    if (auto* edit = dynamic_cast<TCustomRichView*>(TXqvEditor::RichViewOf(FRVEditor))) {
      TRVStyle& style = edit->Style();
      for (const TXqvReportTemplateFontInfo& f : FTemplateInfo->FontForTocLevels.Items) {
        // A contents level may name no paragraph style, or one that the style list doesn't have;
        // it is then left as it is.
        if (f.ParaStyleNo < 0 || f.ParaStyleNo >= style.ParaStyles.Count()) continue;
        TParaInfo& para = style.ParaStyles[f.ParaStyleNo];
        if (para.LeftIndent <= 0) continue;
        // With an indent of 40 a tab at 600 moves to 560. A tab at or before the indent would end
        // at zero or below, so it is held at 1.
        for (TRVTabInfo& tab : para.Tabs) tab.Position = std::max(1, tab.Position - para.LeftIndent);
      }
      // The paragraph styles were changed in place, so an index built from their old values no
      // longer fits them.
      style.ParaStyles.InvalidateIndex();
    }
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoBeforeCompile"));
    throw;
  }
}

// ---------------------------------------------------------------- headers, footers, pages

void TXqvGeneratorPdf::SetupHeadersFooters() {
  try {
    // Each of the six renderers gets a copy of one editor slot. A variant marked as same as the
    // default copies the default slot: with FirstPageSameAsDefault the first page's header comes
    // from slot 0 instead of 2. DrawPdfPage can therefore choose a renderer by page number alone,
    // without looking at these flags.
    const TXqvReportTemplateHeadersFootersInfo& headers = FTemplateInfo->HeadersInfo;
    const TXqvReportTemplateHeadersFootersInfo& footers = FTemplateInfo->FootersInfo;
    // Editor slots by kind: 0 header, 1 footer, 2 and 3 first page, 4 and 5
    // even pages.
    const std::pair<TRVReportHelper*, int> copies[6] = {
        {FReportHeaderFirst, headers.FirstPageSameAsDefault ? 0 : 2},
        {FReportHeaderEven, headers.EvenPagesSameAsDefault ? 0 : 4},
        {FReportHeaderNormal, 0},
        {FReportFooterFirst, footers.FirstPageSameAsDefault ? 1 : 3},
        {FReportFooterEven, footers.EvenPagesSameAsDefault ? 1 : 5},
        {FReportFooterNormal, 1}};
    const TRVDocumentData& report = FRVReport->RichView().RVData();
    for (const auto& [renderer, kind] : copies) {
      renderer->Clear();
      TRVDocumentData& target = renderer->RichView().RVData();
      target.Clear();
      // The copy works with the report's own style object, not one of its own. It is set before
      // the data are assigned, so that the items arrive with their styles in place.
      target.SetStyle(report.StylePtr());
      auto* editor = dynamic_cast<TCustomRichView*>(TXqvEditor::RichViewOf(FRVHeaderFooter[kind]));
      // Without an editor for the slot the renderer stays empty, and that header or footer shows
      // nothing.
      if (editor) target.AssignData(editor->RVData());
      target.Normalize();
    }
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.SetupHeadersFooters"));
    throw;
  }
}

// The content is laid out again on every page, against the canvas of that page, so that text which
// changes from page to page is measured as it now stands. The width is that of the body text, not
// of aRect; aRect gives the position and the height.
void TXqvGeneratorPdf::DrawHeaderOrFooter(TRVReportHelper& aRenderer, const TRVRect& aRect, TRVCanvas& aCanvas) {
  const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
  aRenderer.Init(aCanvas, Round(ToDevice(ScaleToDpiTarget(page.CalculatedDocWidthRounded()), aCanvas)));
  // The formatting is done by the calls in the condition; the loop just runs until the content is
  // used up.
  while (aRenderer.FormatNextPage(kUnbounded)) {
  }
  aRenderer.DrawPageAt(Round(ToDevice(ScaleToDpiTarget(aRect.Left), aCanvas)),
                       Round(ToDevice(ScaleToDpiTarget(aRect.Top), aCanvas)), 1, aCanvas,
                       Round(ToDevice(ScaleToDpiTarget(aRect.Bottom - aRect.Top), aCanvas)));
}

void TXqvGeneratorPdf::DrawPdfPage(TRVCanvas& aCanvas) {
  try {
    // The events raised while drawing need this canvas to turn device positions back into target
    // units. It is set for the time of the drawing only and reset on both ways out, because the
    // engine may hand out another canvas for the next page.
    FDrawingCanvas = &aCanvas;
    const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
    const int n = FCurrentPageNumber;
    // The index starts at zero, so an odd index is an even page: index 0 is page 1 and takes the
    // first-page variant, index 1 is page 2 and takes the even one, index 2 is page 3 and takes
    // the normal one.
    TRVReportHelper* header = n == 0 ? FReportHeaderFirst : (n % 2 == 1 ? FReportHeaderEven : FReportHeaderNormal);
    TRVReportHelper* footer = n == 0 ? FReportFooterFirst : (n % 2 == 1 ? FReportFooterEven : FReportFooterNormal);
    // Header and footer are drawn before the body, so the body lies on top where they overlap.
    DrawHeaderOrFooter(*header, page.CalculatedHeaderRectRounded(), aCanvas);
    DrawHeaderOrFooter(*footer, page.CalculatedFooterRectRounded(), aCanvas);
    // The report helper counts its pages from 1 while FCurrentPageNumber counts from 0, hence n +
    // 1.
    FRVReport->DrawPageAt(Round(ToDevice(ScaleToDpiTarget(page.CalculatedDocLeftRounded()), aCanvas)),
                          Round(ToDevice(ScaleToDpiTarget(page.CalculatedDocTopRounded()), aCanvas)), n + 1, aCanvas,
                          Round(ToDevice(ScaleToDpiTarget(page.CalculatedDocHeightRounded()), aCanvas)));
    FDrawingCanvas = nullptr;
  } catch (...) {
    FDrawingCanvas = nullptr;
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DrawPdfPage"));
    throw;
  }
}

int TXqvGeneratorPdf::BodyWidth(const TRVCanvas& aCanvas) const {
  // Both passes take their width and height from BodyWidth and BodyHeight. Were one pass to use
  // other values, pages would break elsewhere and the page numbers in the contents would be wrong.
  return Round(ToDevice(ScaleToDpiTarget(FTemplateInfo->PageInfo.CalculatedDocWidthRounded()), aCanvas));
}

int TXqvGeneratorPdf::BodyHeight(const TRVCanvas& aCanvas) const {
  return Round(ToDevice(ScaleToDpiTarget(FTemplateInfo->PageInfo.CalculatedDocHeightRounded()), aCanvas));
}

void TXqvGeneratorPdf::Paginate(TRVCanvas& aCanvas) {
  // The pages are counted (the totals that headers and footers show) and,
  // for the contents, each topic's page is noted as its page is made; the
  // layout above each next page is let go of at once.
  const bool contents = !BoolVariable(QStringLiteral("HideToc"), false);
  // This pass draws nothing. It leaves FCurrentPageNumber at the number of pages made: after three
  // pages it stands at 3.
  FTopicPages.clear();
  const TCustomRVData* body = &FRVReport->RichView().RVData();
  if (contents)
    FRVReport->OnDrawCheckpoint = [this, body](TRVReportHelper&, TCustomRVData& aData, int anItemNo, int, int) {
      // Checkpoints inside nested data, where aData isn't the body itself, are passed over. The
      // page is stored counted from 1: a topic met while FCurrentPageNumber is 4 is noted on page
      // 5. Should a name come up twice, the later page replaces the earlier one.
      const TRVCheckpoint* cp = aData.GetItemCheckpoint(anItemNo);
      if (&aData == body && cp && cp->Name.startsWith(QLatin1String("_topic_")))
        FTopicPages.insert(cp->Name, FCurrentPageNumber + 1);
    };
  // Links are collected by the drawing pass alone: this one's would be
  // written with the first page drawn (its page numbers not filled in yet,
  // as links of their own).
  FRVReport->OnDrawHyperlink = nullptr;
  // Unhooks the handler even when the pagination throws, so that no later drawing writes into
  // FTopicPages.
  struct TUnbind {
    TRVReportHelper* R;
    ~TUnbind() { R->OnDrawCheckpoint = nullptr; }
  } unbind{FRVReport};
  FRVReport->InitIncremental(aCanvas, BodyWidth(aCanvas));
  SetCurrentPageNumber(0);
  const int height = BodyHeight(aCanvas);
  while (FRVReport->FormatNextPage(height)) {
    // The marks have to be reported before the page's layout is released and before the page
    // number moves on, or topics would be lost or noted one page late.
    if (contents) FRVReport->ReportPageMarks(FRVReport->PagesCount());
    Log(XqvTr("Building page") + QStringLiteral(" #") + QString::number(FCurrentPageNumber), LT::ltVolatile);
    // A document in parts is read again for the drawing: what this pass
    // has passed goes at once.
    FRVReport->ReleaseFormattedPages(HasBatches());
    SetCurrentPageNumber(FCurrentPageNumber + 1);
  }
}

// Has entries only from Paginate until WritePdf clears them after UpdatePageNumbers, and stays
// empty when the contents are hidden.
QHash<QString, int> TXqvGeneratorPdf::TopicCheckpointPages() { return FTopicPages; }

// The body and all headers and footers share the same two handlers; the handlers tell them apart
// by the sender, through OriginOf. Binding must follow Paginate, which sets and clears these same
// events on the body.
void TXqvGeneratorPdf::BindEvents(bool aBind) {
  for (TRVReportHelper* r : {FRVReport, FReportHeaderNormal, FReportHeaderFirst, FReportHeaderEven,
                             FReportFooterNormal, FReportFooterFirst, FReportFooterEven}) {
    if (aBind) {
      r->OnDrawHyperlink = [this](TRVReportHelper& s, TCustomRVData& d, int i, const QRect& rc) {
        DoOnDrawHyperLinks(s, d, i, rc);
      };
      r->OnDrawCheckpoint = [this](TRVReportHelper& s, TCustomRVData& d, int i, int x, int y) {
        DoOnDrawCheckpoints(s, d, i, x, y);
      };
    } else {
      r->OnDrawHyperlink = nullptr;
      r->OnDrawCheckpoint = nullptr;
    }
  }
}

// ---------------------------------------------------------------- events

QPointF TXqvGeneratorPdf::OriginOf(const TRVReportHelper& aSender) const {
  // Gives the top left corner of the sender's area in target units, to be added to positions that
  // count from that corner. A sender that is neither a header nor a footer is taken for the body.
  const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
  TRVRect r;
  if (&aSender == FReportHeaderNormal || &aSender == FReportHeaderFirst || &aSender == FReportHeaderEven)
    r = page.CalculatedHeaderRectRounded();
  else if (&aSender == FReportFooterNormal || &aSender == FReportFooterFirst || &aSender == FReportFooterEven)
    r = page.CalculatedFooterRectRounded();
  else
    return QPointF(ScaleToDpiTarget(page.CalculatedDocLeftRounded()), ScaleToDpiTarget(page.CalculatedDocTop()));
  return QPointF(ScaleToDpiTarget(r.Left), ScaleToDpiTarget(r.Top));
}

// Called while DrawPdfPage draws. A checkpoint with a tag is an entry already in FCheckpointList,
// which now learns its page and position; one without a tag is an anchor from the content and gets
// a new entry at the end. An error costs just this anchor and a warning, but a cancellation goes
// on up.
void TXqvGeneratorPdf::DoOnDrawCheckpoints(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, int,
                                           int aY) {
  QString name;
  try {
    const TRVCheckpoint* cp = aData.IsValidItemNo(aItemNo) ? aData.GetItemCheckpoint(aItemNo) : nullptr;
    if (!cp) return;
    name = cp->Name;
    // With a target of 96 and a canvas of 600 ppi, an aY of 300 becomes 48; in an area whose top
    // is at 100 the checkpoint lies at 148. Outside a page drawing aY is taken as target units
    // already.
    const double y = (FDrawingCanvas ? FromDevice(aY, *FDrawingCanvas) : aY) + OriginOf(aSender).y();
    if (!cp->Tag.isEmpty()) {
      bool ok = false;
      const int index = cp->Tag.toInt(&ok);
      // Thrown to reach the handler below, which turns a tag that isn't a number into a warning.
      if (!ok) throw EConvertError(Format(QStringLiteral("'%s' is not a valid integer value"), {cp->Tag}));
      // A tag with an index outside the list is ignored without a message.
      if (index >= 0 && index < int(FCheckpointList.size())) {
        TXqvGeneratorCheckPoint& c = *FCheckpointList[size_t(index)];
        c.SetName(name);
        c.SetPageIndex(FCurrentPageNumber);
        c.SetPageTop(y);
        // Only noted here; WriteCheckpointsForCurrentPage passes it to the engine once the page is
        // drawn.
        FDrawnOnPage.push_back(index);
      }
      return;
    }
    // An anchor of a topic's content: a destination, never an outline entry.
    auto c = std::make_unique<TXqvGeneratorCheckPoint>();
    c->SetName(name);
    c->SetIsTopicCheckPoint(false);
    c->SetPageIndex(FCurrentPageNumber);
    c->SetPageTop(y);
    FCheckpointList.push_back(std::move(c));
    FDrawnOnPage.push_back(int(FCheckpointList.size()) - 1);
    const QString key = name.toLower();
    const uint32_t hash = AnchorHash(key);
    const int index = int(FCheckpointList.size()) - 1;
    if (TAnchorName* known = FindAnchor(key, hash)) {
      // An anchor noted at assembly has no checkpoint until it is drawn. The first one drawn under
      // a name stays the target of its links; a later one of the same name doesn't replace it.
      if (known->Checkpoint < 0) known->Checkpoint = index;
    } else {
      // Reached for a name that the index lacks, for example when DoBatchAssembled had no rich
      // view service to walk the items with. From here on links can find it.
      InsertAnchor({hash, index, -1});
    }
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoOnDrawCheckpoints"));
    Log(Format(XqvTr("An error occurred while generating anchor %s."), {name}), LT::ltWarning);
  }
}

// Called while DrawPdfPage draws. The links are only collected here, with their page, and written
// after the page is finished. As with checkpoints, an error costs one link and a warning.
void TXqvGeneratorPdf::DoOnDrawHyperLinks(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo,
                                          const QRect& aRect) {
  QString target;
  try {
    QString extras;
    auto& hook = aSender.RichView().OnWriteHyperlink();
    // The drawn item doesn't tell its target; the control's hook for writing hyperlinks is asked,
    // as it would be for saving as RTF. No hook, or an empty answer, means no link.
    if (hook) hook(0, aData, aItemNo, TRVSaveFormat::rvsfRTF, target, extras);
    if (target.isEmpty()) return;
    // Where the link is drawn on the page: the box relative to the origin
    // of the renderer that drew it.
    QRectF area(aRect);
    // The far edges are left + width and top + height, because QRect::right() and bottom() lie one
    // unit short: for a left of 100 and a width of 50, right() is 149 while the box ends at 150.
    if (FDrawingCanvas)
      area = QRectF(QPointF(FromDevice(aRect.left(), *FDrawingCanvas), FromDevice(aRect.top(), *FDrawingCanvas)),
                    QPointF(FromDevice(aRect.left() + aRect.width(), *FDrawingCanvas),
                            FromDevice(aRect.top() + aRect.height(), *FDrawingCanvas)));
    area.translate(OriginOf(aSender));
    // A leading # marks a target inside the document: "#a%20b" is kept as the anchor "a b". Other
    // targets are kept unchanged for the outside links.
    if (target.startsWith(QLatin1Char('#'))) {
      // Targets come percent-encoded; an anchor is named as written.
      FLinksToCheckpoints.push_back({area, QUrl::fromPercentEncoding(target.mid(1).toUtf8()), FCurrentPageNumber});
    } else {
      FLinksToInternet.push_back({area, FCurrentPageNumber, target});
    }
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoOnDrawHyperLinks"));
    Log(Format(XqvTr("An error occurred while generating link %s."), {target}), LT::ltWarning);
  }
}

// ---------------------------------------------------------------- per-page writers

void TXqvGeneratorPdf::WriteCheckpointsForCurrentPage() {
  // The checkpoints drawn on this page, in list order; one never drawn gets
  // no destination.
  std::sort(FDrawnOnPage.begin(), FDrawnOnPage.end());
  // Removing duplicates this way relies on the sorting above, since unique drops only equal
  // neighbours: 7, 3, 7 is sorted to 3, 7, 7 and ends as 3, 7. A checkpoint drawn twice on a page
  // is thus written once.
  FDrawnOnPage.erase(std::unique(FDrawnOnPage.begin(), FDrawnOnPage.end()), FDrawnOnPage.end());
  const std::vector<int> drawn = std::move(FDrawnOnPage);
  // A vector that was moved from has no promised content, so it is emptied expressly to start the
  // next page with nothing.
  FDrawnOnPage.clear();
  for (int i : drawn)
    if (i >= 0 && i < int(FCheckpointList.size()) && FCheckpointList[size_t(i)]->PageIndex() == FCurrentPageNumber)
      PDFEngineAddBookmark(*FCheckpointList[size_t(i)]);
}

// Expects a name already in lower case, which is what makes lookups ignore letter case. The seed
// is fixed at 0 so that equal names give equal hashes wherever they are computed. The upper half
// of a 64-bit hash is folded into the lower; the widening cast keeps the shift by 32 defined where
// size_t has 32 bits.
uint32_t TXqvGeneratorPdf::AnchorHash(const QString& aLowerName) {
  const size_t h = qHash(QStringView(aLowerName), 0);
  return uint32_t(h ^ (uint64_t(h) >> 32));
}

// An entry holds positions instead of a string, to avoid keeping names twice. A name noted at
// assembly goes before the checkpoint's, so the spelling stays the same once the anchor has been
// drawn. An entry with neither gives an empty name.
QString TXqvGeneratorPdf::AnchorNameOf(const TAnchorName& anAnchor) const {
  if (anAnchor.Content >= 0) return FContentAnchors[size_t(anAnchor.Content)];
  return anAnchor.Checkpoint >= 0 && anAnchor.Checkpoint < int(FCheckpointList.size())
             ? FCheckpointList[size_t(anAnchor.Checkpoint)]->Name()
             : QString();
}

// Needs FAnchorNames in hash order and aHash to be the hash of aLowerName. The pointer returned
// goes into the vector, so it holds only until the next insertion or swap; null means the name is
// unknown.
TXqvGeneratorPdf::TAnchorName* TXqvGeneratorPdf::FindAnchor(const QString& aLowerName, uint32_t aHash) {
  auto it = std::lower_bound(FAnchorNames.begin(), FAnchorNames.end(), aHash,
                             [](const TAnchorName& a, uint32_t h) { return a.Hash < h; });
  // Names of one hash are told apart by their text.
  for (; it != FAnchorNames.end() && it->Hash == aHash; ++it)
    if (AnchorNameOf(*it).toLower() == aLowerName) return &*it;
  return nullptr;
}

// Puts the entry behind those of the same hash, which keeps the order and lets earlier names win.
// It doesn't look for duplicates: the caller has to ask FindAnchor first.
void TXqvGeneratorPdf::InsertAnchor(const TAnchorName& anAnchor) {
  const auto at = std::upper_bound(FAnchorNames.begin(), FAnchorNames.end(), anAnchor.Hash,
                                   [](uint32_t h, const TAnchorName& a) { return h < a.Hash; });
  FAnchorNames.insert(at, anAnchor);
}

void TXqvGeneratorPdf::IndexAnchorNames() {
  // The checkpoints' names in list order, then the contents' anchors noted
  // at assembly: of names equal but for letter case, the first wins, and a
  // checkpoint's name before an anchor's.
  std::vector<TAnchorName> named;
  named.reserve(FCheckpointList.size() + FContentAnchors.size());
  for (size_t i = 0; i < FCheckpointList.size(); ++i) {
    const QString name = FCheckpointList[i]->Name();
    // Topics without a name are left out, since no link could reach them.
    if (!name.isEmpty()) named.push_back({AnchorHash(name.toLower()), int(i), -1});
  }
  for (size_t i = 0; i < FContentAnchors.size(); ++i)
    named.push_back({AnchorHash(FContentAnchors[i].toLower()), -1, int(i)});
  // The sort must be stable: it keeps the order of insertion within one hash, and the first-wins
  // rule of the loop below rests on that order.
  std::stable_sort(named.begin(), named.end(), kByHash);
  // Of the names of one hash, those equal to one kept before go.
  size_t kept = 0;
  for (size_t i = 0; i < named.size();) {
    size_t end = i;
    while (end < named.size() && named[end].Hash == named[i].Hash) ++end;
    // Where the kept names of the current hash begin; a name is compared with these alone, as
    // names of other hashes can't be equal.
    const size_t first = kept;
    for (size_t k = i; k < end; ++k) {
      bool seen = false;
      // A hash that occurs once needs no comparison, which spares building the lower-case strings
      // for most names when collisions and duplicates are rare.
      if (end - i > 1) {
        const QString lower = AnchorNameOf(named[k]).toLower();
        for (size_t j = first; j < kept && !seen; ++j) seen = AnchorNameOf(named[j]).toLower() == lower;
      }
      // Kept entries are moved to the front of the same vector, and kept never passes k, so no
      // unread entry is overwritten. For Intro, intro, Usage with hashes 5, 5, 9, the second is
      // dropped and Usage moves from place 2 to place 1.
      if (!seen) named[kept++] = named[k];
    }
    i = end;
  }
  named.resize(kept);
  named.shrink_to_fit();
  // Replaces the index that DoBatchAssembled built up, which had no checkpoints in it.
  FAnchorNames.swap(named);
}

// Notes the anchors of a part before its pages are drawn, so that a link to a later page can be
// told from one to an anchor that doesn't exist. Names already known are skipped, so a part read
// again for the drawing pass adds none of its names a second time.
void TXqvGeneratorPdf::DoBatchAssembled(TCustomRVData& aData) {
  if (!FSvcRichView) return;
  // The anchors of this part in hash order, to be merged into those of the
  // parts before.
  std::vector<TAnchorName> found;
  // Looks in the index and in this part's own finds, because the latter are merged only at the
  // end.
  auto known = [&](const QString& aLower, uint32_t aHash) {
    if (FindAnchor(aLower, aHash)) return true;
    for (const TAnchorName& a : found)
      if (a.Hash == aHash && AnchorNameOf(a).toLower() == aLower) return true;
    return false;
  };
  FSvcRichView->IterateRVItems_Forward(
      &aData,
      [&](TCustomRVData& aNested, TCustomRVItemInfo*, int anItemNo, int) {
        const TRVCheckpoint* cp = aNested.GetItemCheckpoint(anItemNo);
        // Checkpoints with a tag stand in FCheckpointList already and get into the index from
        // there.
        if (cp && cp->Tag.isEmpty() && !cp->Name.isEmpty()) {
          const QString key = cp->Name.toLower();
          const uint32_t hash = AnchorHash(key);
          if (!known(key, hash)) {
            FContentAnchors.push_back(cp->Name);
            // The entry stores the place of the name just added to FContentAnchors; -1 says that
            // it hasn't been drawn yet.
            found.push_back({hash, -1, int(FContentAnchors.size()) - 1});
          }
        }
        return true;
      },
      0);
  if (found.empty()) return;
  std::stable_sort(found.begin(), found.end(), kByHash);
  std::vector<TAnchorName> merged;
  merged.reserve(FAnchorNames.size() + found.size());
  // Both ranges must be in hash order, hence the sort above. For equal hashes the merge takes the
  // entries of the earlier parts first. One merge for the part also avoids shifting the vector for
  // each name.
  std::merge(FAnchorNames.begin(), FAnchorNames.end(), found.begin(), found.end(), std::back_inserter(merged), kByHash);
  FAnchorNames.swap(merged);
}

void TXqvGeneratorPdf::WriteLinksToCheckpointsForCurrentPage() {
  try {
    for (const TXqvGeneratorPdfLinkToCheckpoint& link : FLinksToCheckpoints) {
      // The links carry their page because the engine adds them to the page at hand; those of
      // another page are passed over.
      if (link.PageIndex != FCurrentPageNumber) continue;
      const QString key = link.CheckpointName.toLower();
      const TAnchorName* found = FindAnchor(key, AnchorHash(key));
      if (!found) continue;  // no such anchor: no link
      // The destination bears the checkpoint's own name: a link written in
      // other letter case must still reach it.
      const int index = found->Checkpoint;
      // An anchor known from assembly but not drawn yet has no checkpoint, so the engine gets page
      // 0 and has to find the place by the name. Otherwise the page is counted from 1: a page
      // index of 4 is passed as 5.
      const TXqvGeneratorCheckPoint* cp =
          index >= 0 && index < int(FCheckpointList.size()) ? FCheckpointList[size_t(index)].get() : nullptr;
      PDFEngineAddLinkToCheckpoint(link.Area, cp ? cp->PageIndex() + 1 : 0, cp ? cp->PageTop() : 0,
                                   AnchorNameOf(*found));
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.WriteLinksToCheckpointsForCurrentPage"));
    throw;
  }
}

// Outside targets need no lookup and go to the engine just as the hyperlink hook gave them.
void TXqvGeneratorPdf::WriteLinksToInternetForCurrentPage() {
  try {
    for (const TXqvGeneratorPdfLinkToInternet& link : FLinksToInternet)
      if (link.PageIndex == FCurrentPageNumber) PDFEngineAddLinkToInternet(link.Area, link.URI);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.WriteLinksToInternetForCurrentPage"));
    throw;
  }
}

// Runs after the last page is drawn, because an entry needs the page and position that the drawing
// events filled in.
void TXqvGeneratorPdf::SavePdfToc() {
  try {
    for (size_t i = 0; i < FCheckpointList.size(); ++i) {
      TXqvGeneratorCheckPoint& cp = *FCheckpointList[i];
      // The anchors that DoOnDrawCheckpoints added share this list but aren't topics, so this test
      // keeps them out of the outline.
      if (!cp.VisibleInToc() || !cp.IsTopicCheckPoint()) continue;
      if (!cp.Url().isEmpty())
        PDFEngineAddOutlineUrl(cp, cp.Title(), cp.ParentIndexInToc(), cp.Url());
      else
        PDFEngineAddOutline(cp, cp.Title(), cp.ParentIndexInToc(), cp.PageIndex() + 1, cp.PageTop());
    }
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.SavePdfToc"));
    throw;
  }
}

// ---------------------------------------------------------------- attachments

bool TXqvGeneratorPdf::DoAttachBuildAssets() {
  try {
    // The fresh id gives the copies a folder name of their own. File names are joined straight on
    // further down, so the path has to end with a separator.
    const QString work =
        FSvcFiles ? FSvcFiles->TempPath_GetVolatile(NewCompactId(32)) : QDir::tempPath() + QLatin1Char('/');
    Log(XqvTr("Attaching selected build assets to document"), LT::ltInfo);
    // Takes the log's indent back on every way out, exceptions included.
    struct TIndent {
      TXqvGeneratorPdf& G;
      explicit TIndent(TXqvGeneratorPdf& g) : G(g) { G.LogIndent(true); }
      ~TIndent() { G.LogIndent(false); }
    } indent(*this);
    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    const TXqvBuildAssetInfoArray assets =
        XqvBuildsAssets ? XqvBuildsAssets->GetBuildAssetInfoList(build) : TXqvBuildAssetInfoArray();
    if (assets.isEmpty()) {
      Log(XqvTr("No assets have been attached to this build."), LT::ltInfo);
      return true;
    }
    for (const TXqvBuildAssetInfo& asset : assets) {
      // Assets are attached only when marked for it; one without the mark, or a build without the
      // metadata service, attaches nothing.
      if (!XqvBuildsAssetsMeta ||
          !XqvBuildsAssetsMeta->GetItemMetaBoolValue(asset.idbuildasset, QString::fromLatin1(kXqvBuildAssetAttachToDoc),
                                                     false))
        continue;
      QString path;
      try {
        // Source 1 is content held by the assets service, source 2 a file on disk; an asset of
        // another kind is passed over.
        if (asset.source == 1)
          Log(XqvTr("Attaching included content"), LT::ltVolatile);
        else if (asset.source == 2)
          Log(Format(XqvTr("Attaching file \"%s\""), {asset.sourcepath}), LT::ltVolatile);
        else
          continue;
        // Only the name of the stored output path is used: the file lands
        // in the work folder whatever the path holds.
        QString name = QFileInfo(QString(asset.outputpath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        // The name comes from the output path, else from the source path, else it is the asset's
        // id. Backslashes count as separators on every platform, so docs\a.png gives a.png. A path
        // such as out/.. yields "..", which would name a folder and is therefore refused.
        if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
          name = QFileInfo(QString(asset.sourcepath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral("."))
          name = asset.idbuildasset;
        path = work + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Holds a reference to path, not a copy, so emptying path calls the deletion off. The work
        // file goes at the end of each round, so an engine must be done with it when
        // PDFEngineAttachFile returns.
        struct TRemove {
          QString& Path;
          ~TRemove() {
            if (!Path.isEmpty()) QFile::remove(Path);
          }
        } remove{path};
        if (asset.source == 1) {
          const std::unique_ptr<QBuffer> content = XqvBuildsAssets->GetBuildAssetContent(asset.idbuildasset);
          // Empty content is a warning, not a failure: the next asset is still tried.
          if (!content || content->size() <= 0) {
            Log(XqvTr("Empty or invalid content: asset file hasn't been created."), LT::ltWarning);
            continue;
          }
          QString reason;
          if (!XqvSaveWholeStreamToFile(content.get(), path, &reason))
            throw EInOutError(QStringLiteral("\"%1\" can't be written: %2").arg(path, reason));
          PDFEngineAttachFile(path);
          continue;
        }
        QString source = asset.sourcepath;
        // The path is tried as it stands first, and only if no such file exists is it taken as
        // relative to the project's folder.
        if (!QFileInfo(source).isFile() && XqvProjects)
          source = QFileInfo(XqvProjects->GetProjectName()).absolutePath() + QLatin1Char('/') + asset.sourcepath;
        if (asset.sourcepath.isEmpty() || !QFileInfo(source).isFile()) {
          // Nothing has been written yet, so TRemove must not delete a file that happens to have
          // this name.
          path.clear();
          Log(XqvTr("Source file doesn't exist: asset file hasn't been created."), LT::ltWarning);
          continue;
        }
        // QFile::copy refuses to overwrite, so a file left under this name, say from another asset
        // with the same file name, has to go first.
        QFile::remove(path);
        if (!QFile::copy(source, path))
          throw EInOutError(QStringLiteral("\"%1\" can't be copied to \"%2\"").arg(source, path));
        PDFEngineAttachFile(path);
      } catch (const EOperationCancelled&) {
        throw;
      } catch (const std::exception& e) {
        Log(Format(XqvTr("An error occurred while exporting build assets: \"%s\""), {ExceptionText(e)}),
            LT::ltError);
        // The first asset that fails ends the attaching; those already passed to the engine stay.
        return false;
      }
    }
    return true;
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoAttachBuildAssets"));
    return false;
  }
}

// ---------------------------------------------------------------- encryption and signing

bool TXqvGeneratorPdf::DoEncryptDocument(const QString& anInput, const QString& anOutput, bool& aSkipped) {
  try {
    CheckCancellation();
    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    // A return of false with aSkipped set tells DoFinishReport to go on with the same input file.
    // Real failures leave by exception, so that their text reaches the user.
    if (!MetaBool(build, "CryptEnabled", false)) {
      Log(XqvTr("Skipping document encrypting"), LT::ltInfo);
      aSkipped = true;
      return false;
    }
    Log(XqvTr("Encrypting document..."), LT::ltInfo);
    auto encryptor = xqv::di::GlobalContainer().Resolve<IXqvCliServicePdfEncryptor>();
    encryptor->SetEncryptionAlgorithmAsString(MetaText(build, "PdfCryptAlgo", QStringLiteral("AES 256 bits (Acrobat 9)")));
    encryptor->SetEncryptMetadata(MetaBool(build, "PdfCryptMetadata", true));
    // Passwords and certificate are both handed over whichever is in use; PdfCryptUseCert, passed
    // with the call to EncryptDocument, tells the encryptor which way was chosen.
    encryptor->SetPasswords(Secret(build, "PdfOwnerPass"), Secret(build, "PdfUserPass"));
    encryptor->SetSigningCertificate(MetaText(build, "PdfCertificatePath"), Secret(build, "PdfCertPass"));
    // A permission without a stored setting is granted, so a build restricts only what it
    // expressly turns off.
    TXqvPdfEncryptionPermissions p;
    p.Annotations = MetaBool(build, "PdfPermAnnotation", true);
    p.Assemble = MetaBool(build, "PdfPermDocAssembly", true);
    p.Extract = MetaBool(build, "PdfPermCopy", true);
    p.ExtractForAccessibility = MetaBool(build, "PdfPermAccessibility", true);
    p.FillInForms = MetaBool(build, "PdfPermFormFill", true);
    p.HighQualityPrint = MetaBool(build, "PdfPermHighResPrint", true);
    p.LowQualityPrint = MetaBool(build, "PdfPermPrint", true);
    p.Modify = MetaBool(build, "PdfPermModify", true);
    encryptor->SetPermissions(p);
    if (!encryptor->EncryptDocument(anInput, anOutput, MetaBool(build, "PdfCryptUseCert", false)))
      throw Exception(XqvTr("The document could not be encrypted"));
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoEncryptDocument"));
    throw;
  }
}

// Reports skipping and failure in the same way as DoEncryptDocument. It has to be the last step:
// rewriting a PDF after it is signed would break the signature, so encryption can't follow.
bool TXqvGeneratorPdf::DoSignDocument(const QString& anInput, const QString& anOutput, bool& aSkipped) {
  try {
    CheckCancellation();
    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    if (!MetaBool(build, "SignDocumentEnabled", false)) {
      Log(XqvTr("Skipping document signing"), LT::ltInfo);
      aSkipped = true;
      return false;
    }
    Log(XqvTr("Signing document..."), LT::ltInfo);
    auto signer = xqv::di::GlobalContainer().Resolve<IXqvCliServicePdfSigner>();
    // The signing certificate has its own settings, apart from the certificate used for
    // encryption.
    signer->SetSigningCertificate(MetaText(build, "SignCertPath"), Secret(build, "SignCertPass"));
    signer->SetTimeStamp(MetaBool(build, "TimestampEnabled", false), MetaText(build, "TimestampServerUrl"));
    signer->SetAuthorName(MetaText(build, "SignerRole"));
    signer->SetReason(MetaText(build, "SignPurpose"));
    // A file this build encrypted with passwords opens with the owner
    // password when there is one, else with the user password.
    if (MetaBool(build, "CryptEnabled", false) && !MetaBool(build, "PdfCryptUseCert", false)) {
      const QString owner = Secret(build, "PdfOwnerPass");
      signer->SetEncryptionPassword(owner.isEmpty() ? Secret(build, "PdfUserPass") : owner);
    }
    if (!signer->SignDocument(anInput, anOutput)) throw Exception(XqvTr("The document could not be signed"));
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdf.DoSignDocument"));
    throw;
  }
}

// ---------------------------------------------------------------- the report

bool TXqvGeneratorPdf::WritePdf() {
  // Becomes true only through PDFEngineFinish. Errors inside the try are logged and end as false,
  // while those of PDFEngineUpdate and PDFEngineStart go up to DoFinishReport.
  bool result = false;
  // Frees the engine on every way out, also when it didn't start. Its exceptions are swallowed
  // because one leaving a destructor would end the program.
  struct TFree {
    TXqvGeneratorPdf& G;
    ~TFree() {
      try {
        G.PDFEngineFree();
      } catch (...) {
      }
    }
  } freeEngine{*this};
  PDFEngineUpdate();
  if (!PDFEngineStart()) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("PDF Engine didn't start"));
    Log(XqvTr("An error occurred while starting the PDF generator. Make sure the file is not already in use."),
        LT::ltError);
    return false;
  }
  try {
    // This first canvas serves to measure the text in Paginate; the drawing loop asks for the
    // canvas again on each page.
    TRVCanvas* canvas = PDFEngineGetCanvas();
    if (!canvas) throw EInvalidOperation(QStringLiteral("The PDF engine has no canvas"));
    SetupHeadersFooters();
    // Page breaks are where pages end, not dashed lines on the page.
    for (TRVReportHelper* r : {FRVReport, FReportHeaderNormal, FReportHeaderFirst, FReportHeaderEven,
                               FReportFooterNormal, FReportFooterFirst, FReportFooterEven})
      r->RichView().Options &= ~TRVOptions(rvoShowPageBreaks);
    Log(XqvTr("Building PDF report") + QStringLiteral("..."), LT::ltInfo);
    // A document in parts comes into the report helper a part at a time,
    // as each pagination reaches its end.
    const bool parts = HasBatches();
    if (parts) FRVReport->OnNeedItems = [this](TRVDocumentData& aDoc) { return AppendNextBatch(aDoc); };
    // Removes the callback on errors too, so that the report helper doesn't ask for parts after
    // this method has ended.
    struct TNoParts {
      TRVReportHelper* R;
      ~TNoParts() { R->OnNeedItems = nullptr; }
    } noParts{FRVReport};
    Paginate(*canvas);
    const bool contents = !BoolVariable(QStringLiteral("HideToc"), false);
    // Has to come between the two passes: the page numbers are known only after Paginate, and the
    // contents must hold them before they are drawn.
    if (contents) UpdatePageNumbers();
    FTopicPages.clear();  // the contents have their page numbers
    if (parts) {
      // The drawing pass reads the parts again; the parts read after this
      // get their page numbers as they come.
      FRVReport->Clear();
      // The items of the first pass must be gone before the rewind, or the parts read again would
      // be appended to them and the text would appear twice.
      FRVReport->RichView().RVData().Clear();
      RewindBatches();
    }

    // The last pagination makes each page and draws it at once, collecting
    // where its checkpoints and links are: a link to an anchor drawn on a
    // later page names its destination, which the writer fills in once that
    // page is made. Neither the layout of the pages drawn nor their display
    // lists are kept.
    IndexAnchorNames();
    BindEvents(true);
    struct TUnbind {
      TXqvGeneratorPdf& G;
      ~TUnbind() { G.BindEvents(false); }
    } unbind{*this};
    Log(XqvTr("Creating PDF pages") + QStringLiteral("..."), LT::ltInfo);
    FRVReport->InitIncremental(*canvas, BodyWidth(*canvas), true);
    const int height = BodyHeight(*canvas);
    for (int i = 0;; ++i) {
      CheckCancellation();
      // Set before the page is laid out, so that layout, drawing and the events all see the same
      // number. When there are no more pages it stands at their count.
      SetCurrentPageNumber(i);
      if (!FRVReport->FormatNextPage(height)) break;
      if (contents)
        Log(XqvTr("Updating page") + QStringLiteral(" #") + QString::number(i), LT::ltVolatile);
      Log(XqvTr("Creating page") + QStringLiteral(" #") + QString::number(i), LT::ltVolatile);
      // The first page is not asked for: the engine counts as having one open since its start.
      if (i > 0) PDFEngineNewPage();
      canvas = PDFEngineGetCanvas();
      if (!canvas) throw EInvalidOperation(QStringLiteral("The PDF engine has no canvas"));
      DrawPdfPage(*canvas);
      PDFEnginePageEnd();
      // The three writers run after the drawing, whose events fill their lists, and before the
      // page number moves on, since they pick entries by it.
      WriteCheckpointsForCurrentPage();
      WriteLinksToCheckpointsForCurrentPage();
      WriteLinksToInternetForCurrentPage();
      // Written: the page's links need no memory any more, nor the layout
      // and the items of what lies above the next page (this pagination is
      // the last), so that what the writer keeps of the pages made grows
      // into the room the document leaves.
      FLinksToCheckpoints.clear();
      FLinksToInternet.clear();
      FRVReport->ReleaseFormattedPages(true);
    }
    // Closes the work on pages before the outline, the attachments and the end of the file are
    // passed to the engine.
    PDFEnginePagesDrawn();
    FRVReport->Clear();
    // The pages are made: what found their places goes before the outline
    // and the end of the file are written.
    FAnchorNames = {};
    FContentAnchors = {};
    if (!BoolVariable(QStringLiteral("DoNotGenerateBkm"), false)) {
      Log(XqvTr("Saving table of contents"), LT::ltInfo);
      SavePdfToc();
    }
    // The result isn't used: an asset that fails is logged there, and the PDF is still finished.
    DoAttachBuildAssets();
    Log(XqvTr("Generating PDF file"), LT::ltInfo);
    result = PDFEngineFinish();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("PDF Generation Exception"));
    Log(Format(XqvTr("An error occurred while generating the PDF documentation: \"%s\"."), {ExceptionText(e)}),
        LT::ltError);
    result = false;
  }
  return result;
}

// Works on temporary files alone; the output name is touched only by MoveFileOver, so a cancelled
// run leaves an earlier output as it was.
bool TXqvGeneratorPdf::DoFinishReport() {
  if (!TXqvGeneratorBaseReport::DoFinishReport()) return false;
  const QString output = GetFileName();
  QStringList temporaries;
  // Deletes the temporary files on every way out. One that was moved to the output name no longer
  // exists under its own, so removing it does nothing. Emptying the name tells the destructor that
  // no file is left.
  struct TCleanUp {
    QStringList& Files;
    QString& Engine;
    ~TCleanUp() {
      for (const QString& t : Files) QFile::remove(t);
      Engine.clear();
    }
  } cleanUp{temporaries, FEngineFileName};
  try {
    FEngineFileName = TemporaryNameBeside(output);
    // Listed before the file is written, so that a half-written one is removed as well.
    temporaries << FEngineFileName;
    if (!WritePdf()) {
      Log(GenerationErrorLine(XqvTr("Make sure the file is not already in use")), LT::ltError);
      return false;
    }
    // Each step reads the file the one before wrote; a failed step leaves
    // the file as it stood before it under the output name.
    QString current = FEngineFileName;
    using TStep = bool (TXqvGeneratorPdf::*)(const QString&, const QString&, bool&);
    // Encryption goes before signing. With encryption off and signing on, the first step is
    // skipped and current stays the engine's file; the second signs that file into next, which
    // becomes current and is moved to the output name below.
    for (TStep step : {&TXqvGeneratorPdf::DoEncryptDocument, &TXqvGeneratorPdf::DoSignDocument}) {
      const QString next = TemporaryNameBeside(output);
      temporaries << next;
      bool skipped = false;
      QString error;
      bool ok = false;
      try {
        ok = (this->*step)(current, next, skipped);
      } catch (const EOperationCancelled&) {
        throw;
      } catch (const std::exception& e) {
        error = ExceptionText(e);
      }
      if (ok) {
        current = next;
        continue;
      }
      // A skipped step wrote nothing to next, so current must keep pointing at the file before it.
      if (skipped) continue;
      // If signing fails after encryption, for instance, the encrypted but unsigned file lands
      // under the output name, and the build still reports failure.
      MoveFileOver(current, output);
      Log(GenerationErrorLine(error.isEmpty() ? XqvTr("Make sure the file is not already in use") : error),
          LT::ltError);
      return false;
    }
    if (!MoveFileOver(current, output)) {
      Log(GenerationErrorLine(XqvTr("Make sure the file is not already in use")), LT::ltError);
      return false;
    }
    return true;
  } catch (const EOperationCancelled&) {
    throw;
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TXqvGeneratorPdf.DoFinishReport"));
    Log(GenerationErrorLine(ExceptionText(e)), LT::ltError);
    return false;
  }
}
