// Reads arbitrary bytes as a topic content stream with the program's item
// classes registered: loading must fail cleanly or give a document that
// writes back to a stream which reads and writes again to the same bytes;
// its items write HTML, Markdown and RTF, with and without a running report
// generator, and turning its library references into plain content leaves a
// document that still round-trips. Pictures the writers save as files go to
// a temporary folder of each input's own, never to the working folder.
#include <QBuffer>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RVHTMLWriter.h"
#include "RVMarkdownWriter.h"
#include "RVRTFWriter.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Stream.h"

namespace {

// A report generator at page 3 of 7 that knows every topic, or none.
class TReport : public TXqvGeneratorAbstract, public IXqvGenerator_Report {
 public:
  QString Kind() const override { return QStringLiteral("word"); }
  bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) override {
    aTitle = aTopicId;
    aPage = int(aTopicId.size()) - 2;
    aBookmarkName = QStringLiteral("_topic_") + aTopicId;
    return !aTopicId.isEmpty();
  }
  int GetCurrentPageNumber() override { return 2; }
  int GetTotalPageNumber() override { return 7; }

 protected:
  void WriteLogLine(const QString&, TXqvGeneratorLogType) override {}
};

const TRVFOptions kAll = rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates | rvfoSaveLayout |
                         rvfoSavePicturesBody;

void RoundTrip(const TRVDocumentData& aDoc) {
  const QByteArray first = RVSaveToBytes(aDoc, kAll);
  TRVDocumentData back;
  if (!RVLoadFromBytes(back, first)) std::abort();
  if (RVSaveToBytes(back, kAll) != first) std::abort();
}

void Outputs(TRVDocumentData& aDoc) {
  const QTemporaryDir folder;
  if (!folder.isValid()) std::abort();
  const QString path = folder.path() + QLatin1Char('/');
  QBuffer html;
  html.open(QIODevice::WriteOnly);
  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(0x5124);
  sd.Path = path;
  SaveHTMLToStreamEx(aDoc, html, clNone, nullptr, sd, TRVHTMLSavingPart::rvhtmlspMiddle);
  QBuffer md;
  md.open(QIODevice::WriteOnly);
  try {
    SaveMarkdownToStream(aDoc, md, path);
  } catch (const std::exception&) {
  }
  aDoc.RTFOptions = 920;
  QBuffer rtf;
  rtf.open(QIODevice::WriteOnly);
  TRVRTFSaveControl(aDoc).SaveRTFToStream(rtf);
  (void)aDoc.GetPlainText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static const bool registered = [] {
    XqvRegisterRichViewItemClasses();
    return true;
  }();
  (void)registered;
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TRVDocumentData doc;
  doc.RVFOptions |= rvfoConvUnknownStylesToZero;
  if (!RVLoadFromBytes(doc, bytes)) return 0;
  RoundTrip(doc);
  Outputs(doc);
  {
    TReport report;
    TXqvCurrentGeneratorScope running(&report);
    Outputs(doc);
  }
  static TXqvCliServiceRichView service;
  for (bool allowSystemVariables : {true, false}) {
    int converted = 0, deleted = 0;
    service.ConvertLibraryItemsToRawItemsOrRemoveThem(&doc, allowSystemVariables, converted, deleted);
    if (converted < 0 || deleted < 0) std::abort();
    RoundTrip(doc);
  }
  return 0;
}
