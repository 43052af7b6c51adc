/*
 * Implements items that leave no visible trace but let a build follow which topic is being
 * written. The marker base answers the HTML, Markdown, RTF and DOCX writers with success and no
 * output. The derived items override single writers, either to put a findable mark into the output
 * or to set the current topic in the running generator's info. That info is shared state, so the
 * order of the items in the document decides which topic is current.
 */
#include "Xqv.Cli.RVItem.Invisible.h"

#include "Xqv.Cli.Generators.Running.h"
#include "u_Cli_Func_Generator.h"

namespace {
// The running generator's info when the generator answers I, else nullptr.
template <class I>
TXqvGeneratorInfo* InfoOfRunning() {
  // A generator of another kind gives nullptr, so its current topic is left alone by marks that
  // are not meant for its format.
  if (!CurrentGenerator || !XqvGeneratorAs<I>()) return nullptr;
  return CurrentGenerator->GetGeneratorInfo();
}
}  // namespace

// ----------------------------------------------------------------- markers

bool TXqvRVItemMarker::GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const {
  if (aProperty == TRVItemBoolPropertyEx::rvbpActualPrintSize) return false;
  return TXqvRVItemBase::GetBoolValueEx(aProperty, aStyle);
}

bool TXqvRVItemMarker::Print(TRVPaintContext&, const QRect&) { return true; }

bool TXqvRVItemMarker::SaveToHTML(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  return true;
}

bool TXqvRVItemMarker::AsMarkdown(TCustomRVData&, int, const QString&, TRVMarkdownSavingData&, QString& aText,
                                  bool& aShouldEncode) {
  // The result is cleared and not just left alone, so that no text the caller had in it gets into
  // the Markdown.
  aText.clear();
  aShouldEncode = false;
  return true;
}

bool TXqvRVItemMarker::SaveRTF(QByteArray&, TCustomRVData&, int, int, TRVRTFSavingData&, TRVRTFDocType, bool) {
  return true;
}

bool TXqvRVItemMarker::SaveOOXML(QByteArray&, TCustomRVData&, int, TRVDocXSavingData&, bool) { return true; }

TXqvRVItemInvisible::TXqvRVItemInvisible(int aStyleNo) : TXqvRVItemMarker(aStyleNo) { ParaNo = -1; }

TXqvRVItemInvisible::TXqvRVItemInvisible(int aStyleNo, int aTextStyleNo, const QString& aText)
    : TXqvRVItemMarker(aStyleNo, aTextStyleNo, aText) {
  ParaNo = -1;
}

bool TXqvRVItemInvisible::GetSize(TRVMeasureContext&, TRVItemSize& aSize) {
  // Resetting the whole structure also clears values left from an earlier measurement.
  aSize = TRVItemSize{};
  return true;
}

bool TXqvRVItemInvisible::Paint(TRVPaintContext&, const QRect&, quint32) { return true; }

// ------------------------------------------------------------ topic beginner

void TXqvRVItemInvisibleTopicBeginner::FollowTopic(const TCustomRVData* aData) const {
  // Saving a document outside a report, or with no generator running, must not move the current
  // topic. Both the RTF and the DOCX writer come through here.
  if (!CurrentGenerator || !aData || !IsReportRendering(aData)) return;
  CurrentGenerator->GetGeneratorInfo()->SetCurrentTopic(Text);
}

bool TXqvRVItemInvisibleTopicBeginner::Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) {
  // On screen nothing happens; only drawing for a report goes on to Print.
  if (IsReportRendering(aContext)) return Print(aContext, aRect);
  return true;
}

bool TXqvRVItemInvisibleTopicBeginner::Print(TRVPaintContext& aContext, const QRect&) {
  // The conditions are tested again because Print can also be called directly, without passing
  // through Paint.
  if (CurrentGenerator && IsReportRendering(aContext)) CurrentGenerator->GetGeneratorInfo()->SetCurrentTopic(Text);
  return true;
}

bool TXqvRVItemInvisibleTopicBeginner::SaveRTF(QByteArray&, TCustomRVData& aData, int, int, TRVRTFSavingData&,
                                               TRVRTFDocType, bool) {
  FollowTopic(&aData);
  return true;
}

bool TXqvRVItemInvisibleTopicBeginner::SaveOOXML(QByteArray&, TCustomRVData& aData, int, TRVDocXSavingData&, bool) {
  FollowTopic(&aData);
  return true;
}

// --------------------------------------------------- Markdown topic separator

QString TXqvRVItemInvisibleMarkdownTopicSeparator::TopicComment(const QString& aTopicId) {
  // The line breaks put the comment on a line of its own, and the differing start and end marks
  // enclose the id: "AB12" gives <!--XQV-MARKDOWN-TOPIC:AB12:XQV-MARKDOWN-TOPIC-->.
  return QStringLiteral("\r\n<!--XQV-MARKDOWN-TOPIC:") + aTopicId + QStringLiteral(":XQV-MARKDOWN-TOPIC-->\r\n");
}

bool TXqvRVItemInvisibleMarkdownTopicSeparator::AsMarkdown(TCustomRVData&, int, const QString&,
                                                           TRVMarkdownSavingData&, QString& aText,
                                                           bool& aShouldEncode) {
  aText = TopicComment(Text);
  // Encoding would alter the "<!--" and the mark could no longer be found.
  aShouldEncode = false;
  // The comment is written in any case; only the change of topic needs the Markdown generator.
  if (TXqvGeneratorInfo* info = InfoOfRunning<IXqvGenerator_Markdown>()) info->SetCurrentTopic(Text);
  return true;
}

// ------------------------------------------------------------ HTML split

QString TXqvRVItemInvisibleHtmlSepar::AssociatedTopicId() const {
  // "12AB-CS" gives "12AB". The last three characters are cut off without a look at them, so a
  // text lacking the suffix loses part of its id.
  return Text.size() < 3 ? QString() : Text.left(Text.size() - 3);
}

bool TXqvRVItemInvisibleHtmlSepar::IsTopicStart() const {
  return Text.endsWith(QLatin1String("-CS"), Qt::CaseInsensitive);
}

bool TXqvRVItemInvisibleHtmlSepar::IsTopicEnd() const {
  return Text.endsWith(QLatin1String("-CE"), Qt::CaseInsensitive);
}

// Saving in one go is made of the two halves used for threaded saving, so both ways give the same
// element and the same current topic.
bool TXqvRVItemInvisibleHtmlSepar::SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int anItemNo,
                                              const QString& aText, TRVHTMLSavingData& aSavingData) {
  SaveToHTMLAway(aOut, aData, anItemNo, aText, aSavingData);
  AfterHTMLSavedAway();
  return true;
}

TRVHTMLAway TXqvRVItemInvisibleHtmlSepar::SaveToHTMLAway(QByteArray& aOut, TCustomRVData&, int, const QString&,
                                                         TRVHTMLSavingData&) {
  // The text goes into the attribute unescaped, which relies on it being a hexadecimal id plus
  // suffix. No generator state is touched here, which is what lets this half run on another
  // thread.
  aOut += QByteArray("<br class=\"") + cXqvHtmlSeparClass + "\" id=\"" + Text.toUtf8() + "\"/>";
  return TRVHTMLAway::WrittenLatest;  // the current topic: the last separator's
}

void TXqvRVItemInvisibleHtmlSepar::AfterHTMLSavedAway() {
  // Start and end marks of a topic both yield the same id, so the topic stays current after its
  // end mark until the next separator.
  if (TXqvGeneratorInfo* info = InfoOfRunning<IXqvGenerator_ScriptHtml>()) info->SetCurrentTopic(AssociatedTopicId());
}
