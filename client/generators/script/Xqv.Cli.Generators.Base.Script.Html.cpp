#include "Xqv.Cli.Generators.Base.Script.Html.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "Xqv.Cli.Generators.HtmlSplit.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.Services.Templates.HTML.Tags.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

using LT = TXqvGeneratorLogType;

TXqvTemplateVariableInfo BoolVariable(const char* anId, const char* aDefault, const char* aCaption,
                                      const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QStringLiteral("bool");
  v.default_ = QLatin1String(aDefault);
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// Whether the items of aData from aFirst on, or the cells of its tables,
// hold a conditional marker.
bool HasConditionalMarkers(TCustomRVData& aData, int aFirst) {
  for (int i = aFirst; i < aData.ItemCount(); ++i) {
    TCustomRVItemInfo* item = aData.GetItem(i);
    if (item->IsText()) continue;  // most items; a type test costs more
    if (dynamic_cast<TXqvRVItemConditional*>(item)) return true;
    auto* table = dynamic_cast<TRVTableItemInfo*>(item);
    if (!table) continue;
    for (int r = 0; r < table->RowCount(); ++r)
      for (int c = 0; c < table->ColCount(); ++c)
        if (TRVTableCellData* cell = table->Cell(r, c); cell && HasConditionalMarkers(*cell, 0)) return true;
  }
  return false;
}

// Whether a template script of the folder asks for the plain text of HTML
// (the script language ignores letter case): only then are the pieces'
// texts worked out ahead.
bool TemplateAsksForPlainTexts(const QString& aFolder) {
  QDirIterator it(aFolder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!it.fileName().contains(QLatin1String(".pas"), Qt::CaseInsensitive)) continue;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll().toLower().contains("htmltotext")) return true;
  }
  return false;
}

bool SettingIsTrue(TXqvGeneratorInfo& anInfo, const char* anId) {
  const QVariant v = anInfo.GetCustomSettingValue(QLatin1String(anId));
  const QString s = v.toString().trimmed();
  return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- free steps ---------------------------------------------------------------------

QString XqvAdjustImageTagSizes(const QString& aTag, const QString& aWidth, const QString& aHeight, bool asInches) {
  if (!asInches) return aTag;
  QString css;
  bool ok = false;
  const int w = aWidth.trimmed().toInt(&ok);
  if (ok && w > 0) css += QString::asprintf("width:%.3fin;", w / 96.0);
  const int h = aHeight.trimmed().toInt(&ok);
  if (ok && h > 0) css += QString::asprintf("height:%.3fin;", h / 96.0);
  static const QRegularExpression sizes(QStringLiteral("(\\s+)(width=\"|height=\")([0-9]+[A-Za-z]*)(\")"));
  QString r = aTag;
  r.replace(sizes, QString());
  const qsizetype style = r.indexOf(QLatin1String("style=\""), 0, Qt::CaseInsensitive);
  if (style >= 0) {
    r.insert(style + 7, css);
  } else {
    qsizetype close = r.lastIndexOf(u'>');
    if (close < 0) close = r.size();
    if (close > 0 && r[close - 1] == u'/') --close;
    while (close > 0 && r[close - 1] == u' ') --close;
    r.insert(close, QStringLiteral(" style=\"") + css + u'"');
  }
  return r;
}

QString XqvFontSizesToPercent(const QString& aCss, int aBaseSize, bool keepFirst) {
  static const QRegularExpression points(QStringLiteral("(?!font-size:\\s*)\\d+\\s*pt(?=;)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const int base = aBaseSize > 0 ? aBaseSize : 10;
  QString r;
  r.reserve(aCss.size());
  qsizetype last = 0;
  bool first = true;
  auto it = points.globalMatch(aCss);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    r += QStringView(aCss).mid(last, m.capturedStart() - last);
    last = m.capturedEnd();
    QString text = m.captured();
    const bool isFirst = first;
    first = false;
    if (!(isFirst && keepFirst)) {
      bool ok = false;
      const int value = QString(text).remove(QLatin1String("pt"), Qt::CaseInsensitive).trimmed().toInt(&ok);
      if (ok) text = QString::number(qint64(std::nearbyint(double(value) / base * 100.0))) + u'%';
    }
    r += text;
  }
  r += QStringView(aCss).mid(last);
  return r;
}

QString XqvSplitHref(IXqvCliServiceUtils& aUtils, const QString& aHref, bool forChm) {
  QString href = aHref;
  href.replace(QLatin1String("&apos;"), QLatin1String("'"), Qt::CaseInsensitive);
  try {
    href = aUtils.HTMLDecode(href);
  } catch (const std::exception&) {
    // an undecodable value goes on as it was
  }
  for (int guard = 0; guard < 32; ++guard) {
    const QString once = aUtils.UrlDecode(href);
    if (once == href) break;
    href = once;
  }
  href = aUtils.UrlEncode(href);
  if (forChm) {
    const qsizetype hash = href.indexOf(u'#');
    QString head = hash < 0 ? href : href.left(hash);
    head.replace(u' ', QLatin1String("%20"));
    if (hash < 0) return head;
    QString tail = href.mid(hash);
    tail.replace(QLatin1String("%20"), QLatin1String(" "));
    href = head + tail;
  }
  return href;
}

// --- the class ----------------------------------------------------------------------

TXqvGeneratorBaseScriptHtml::TXqvGeneratorBaseScriptHtml() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcUtils = c.Resolve<IXqvCliServiceUtils>();
  FTemplateHtmlTags = XqvNewTemplateHtmlTagList(c);
}

TXqvGeneratorBaseScriptHtml::~TXqvGeneratorBaseScriptHtml() { ForgetTextsAhead(); }

void TXqvGeneratorBaseScriptHtml::ForgetTextsAhead() {
  if (std::exchange(FTextsAhead, false) && FSvcUtils) FSvcUtils->HTMLToTextAhead({});
}

void TXqvGeneratorBaseScriptHtml::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseScript::AddCustomVariables(aVariableList);
  static const struct {
    const char *Id, *Default, *Caption, *Description;
  } variables[] = {
      {"NumberingAsText", "0", "Numbering as text",
       "Generate text for the numbered lists instead of default HTML numbering. Usually looks closer to original."},
      {"NormalStyleExport", "1", "Export normal style",
       "Exports the normal style as the CSS base style if checked. Rely on browser's default style if not."},
      {"FontSizeAsPercent", "0", "Font size as percent",
       "Use percentage for the font size instead of points. Font size will be relative to either normal style or "
       "web-browser's default font."},
      {"ForceImgWidthHeight", "0", "Force image sizes generation",
       "Force generation of image width and height to avoid content shifting and enhance the Core Web Vitals"},
  };
  for (const auto& v : variables) aVariableList.push_back(BoolVariable(v.Id, v.Default, v.Caption, v.Description));
}

QString TXqvGeneratorBaseScriptHtml::GetTemplateHtmlTagContent(TXqvTemplateHtmlTagKind aKind, const QString& aKey) {
  return FTemplateHtmlTags->GetTagContentFor(aKind, aKey);
}

QString TXqvGeneratorBaseScriptHtml::GetDefaultLinkFormat(bool isTopicLink) {
  return isTopicLink ? QStringLiteral("%helpid%.html") : QStringLiteral("%helpid%.html#%anchorname%");
}

void TXqvGeneratorBaseScriptHtml::AppendHtmlPiece(const QString& aKey, const QString& aHtml) {
  if (aKey.isEmpty()) return;
  FPieceOrderPlaced = false;
  if (const auto at = FHtmlPieces.find(aKey); at != FHtmlPieces.end()) {
    *at += aHtml;
    return;
  }
  FHtmlPieces.insert(aKey, aHtml);
  FPieceOrder.push_back({aKey, nullptr});
}

void TXqvGeneratorBaseScriptHtml::ForgetPieces() {
  FHtmlPieces.clear();
  std::vector<TPieceInOrder>().swap(FPieceOrder);
  FPiecePlaces = {};
  FPieceOrderPlaced = false;
  FPieceNext = 0;
}

QString TXqvGeneratorBaseScriptHtml::GetHtmlPiece(const QString& aKey) {
  if (!FPieceOrderPlaced) {
    for (TPieceInOrder& p : FPieceOrder) p.Value = &*FHtmlPieces.constFind(p.Key);
    FPiecePlaces.clear();
    FPieceOrderPlaced = true;
  }
  if (FPieceNext < FPieceOrder.size() && FPieceOrder[FPieceNext].Key == aKey)
    return *FPieceOrder[FPieceNext++].Value;
  const auto at = FHtmlPieces.constFind(aKey);
  if (at == FHtmlPieces.constEnd()) return {};
  // Asked out of order: the walk goes on after this piece.
  if (FPiecePlaces.isEmpty()) {
    FPiecePlaces.reserve(qsizetype(FPieceOrder.size()));
    for (size_t k = 0; k < FPieceOrder.size(); ++k) FPiecePlaces.insert(FPieceOrder[k].Value, k);
  }
  FPieceNext = FPiecePlaces.value(&*at) + 1;
  return *at;
}

bool TXqvGeneratorBaseScriptHtml::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  if (isAfter && aStageName == QLatin1String("GenerationStage_Base_FinalizeGeneration")) {
    ForgetPieces();
    ForgetTextsAhead();
  }
  return TXqvGeneratorBaseScript::DoRunGenerationStage(aStageName, isAfter);
}

void TXqvGeneratorBaseScriptHtml::DoConvertFontSizesToPercent(QString& aCss) {
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  if (!SettingIsTrue(info, "FontSizeAsPercent")) return;
  Log(XqvTr("Converting font sizes to percent") + QStringLiteral("..."), LT::ltInfo);
  aCss = XqvFontSizesToPercent(aCss, FDefaultFontSize, SettingIsTrue(info, "NormalStyleExport"));
}

void TXqvGeneratorBaseScriptHtml::SplitHtml(QString& aHtml, const QStringList& aTopicKeys) {
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  const bool isChm = XqvGeneratorAs<IXqvGenerator_Chm>(this) != nullptr;
  const bool inches = isChm && SettingIsTrue(info, "SaveImgSizeAsInches");
  TXqvHtmlSplitHooks hooks;
  hooks.NbspAsCharacter = FSplitNbspAsCharacter;
  // The href was decoded, so a "&" it holds is written as a reference again
  // (the attribute means the same and the page stays valid).
  hooks.NewHref = [&](const QString& aHref) {
    return XqvSplitHref(*FSvcUtils, aHref, isChm).replace(u'&', QLatin1String("&amp;"));
  };
  hooks.AdjustImage = [&](const QString& aTag, const QString& aWidth, const QString& aHeight) {
    return XqvAdjustImageTagSizes(aTag, aWidth, aHeight, inches);
  };
  std::vector<std::pair<QString, QString>> pieces = XqvSplitHtmlSharing(aHtml, aTopicKeys, hooks);
  FPieceOrderPlaced = false;  // a reserve may move the nodes
  FHtmlPieces.reserve(FHtmlPieces.size() + qsizetype(pieces.size()));
  FPieceOrder.reserve(FPieceOrder.size() + pieces.size());
  for (auto& [key, text] : pieces) AppendHtmlPiece(key, text);
}

bool TXqvGeneratorBaseScriptHtml::DoBeforeCompile() {
  if (!TXqvGeneratorBaseScript::DoBeforeCompile()) return false;
  ForgetPieces();
  ForgetTextsAhead();
  const QString defaultTopic = XqvProjects ? XqvProjects->GetProjectDefaultTopic() : QString();
  if (defaultTopic.isEmpty())
    Log(XqvTr("No default topic setup for this project: this could cause problems with the generated "
              "documentation."),
        LT::ltWarning);
  else if (XqvTopics && XqvTopics->GetTopicKind(defaultTopic) != 0)
    Log(XqvTr("Default topic is not a normal topic: this could cause problems with the generated documentation."),
        LT::ltWarning);
  FTemplateHtmlTags->LoadFromFolder(FTemplatePath);
  MakeTopicPagesAhead();
  return AssembleAndSplit();
}

void TXqvGeneratorBaseScriptHtml::MakeTopicPagesAhead() {
  // A few hundred pages are made in about the time a thread takes to start.
  constexpr size_t kFromPages = 256;
  IXqvCliServiceGeneratorCache* cache = GetGeneratorCache();
  if (!DoNamesPagesAsTopicLinks() || !XqvTopics || !cache || !cache->IsCacheReady()) return;
  QStringList ids;
  {
    const TXqvTopicsInfoArray topics = cache->GetTopicListGenerated(false, false);
    if (topics.size() < kFromPages) return;
    ids.reserve(qsizetype(topics.size()));
    for (const TXqvTopicsInfo& topic : topics) ids.append(topic.Id);
  }
  // Only pages of the output folder itself, named by a topic's ids alone.
  const QString format = GetLinkFormatTopic();
  QString fixed = format;
  for (const char* id : {"%topicid%", "%helpid%"}) fixed.remove(QLatin1String(id), Qt::CaseInsensitive);
  if (fixed.size() == format.size()) return;
  for (const QChar c : fixed)
    if (c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('#') ||
        c == QLatin1Char('?') || c == QLatin1Char(':'))
      return;
  std::shared_ptr<const TXqvTopicHelpIds> helpIds = XqvTopics->PublishedHelpIds();
  if (!helpIds) return;
  MakeFilesAhead([root = FOutputPath, format, ids = std::move(ids), helpIds = std::move(helpIds)] {
    QStringList paths;
    paths.reserve(ids.size());
    for (const QString& id : ids) {
      const QString name = XqvFormatTopicLink(format, id, helpIds->Value(id), QString());
      if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
          name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        continue;
      // As the printing side names the file (OutputFileFor).
      paths.append(QDir::cleanPath(root + QLatin1Char('/') + name));
    }
    return paths;
  });
}

bool TXqvGeneratorBaseScriptHtml::AssembleAndSplit() {
  QObject* editor = XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr;
  if (!editor) return false;
  struct TFree {
    QObject* E;
    void Now() {
      if (E) XqvEditor->DestroyTemporaryEditor(std::exchange(E, nullptr));
    }
    ~TFree() { Now(); }
  } freeEditor{editor};
  DoPrepareTemporaryEditor(editor);
  TCustomRichView* view = TXqvEditor::RichViewOf(editor);
  if (!view) return false;
  TRVDocumentData& doc = view->RVData();
  Log(XqvTr("Preparing topics") + QStringLiteral("..."), LT::ltInfo);
  const auto add = [&](TRVItemPtr anItem, bool aNewParagraph) {
    anItem->ParaNo = aNewParagraph ? 0 : -1;
    const QString text = anItem->ItemText;
    doc.AddItem(text, std::move(anItem));
  };
  const QString reset = QStringLiteral("RESET_CONDITIONS");
  QStringList keys;
  bool anyMarkers = false;
  IXqvCliServiceGeneratorCache* cache = GetGeneratorCache();
  const TXqvTopicsInfoArray topics = cache && cache->IsCacheReady()
                                         ? cache->GetTopicListGenerated(false, false)
                                         : XqvTopicsEx->GetTopicListGenerated(false, false);
  keys.reserve(qsizetype(topics.size()));
  // From a project server over the network, the documents are read a few
  // topics ahead, one round trip for several (only one batch is held). The
  // library server in this process gains nothing from it: its calls cost
  // about what the larger messages of a batch cost to copy.
  constexpr size_t kContentsReadAhead = 8;
  const bool readAhead =
      XqvTopics && XqvTopicsContent && XqvTopicsContent->IsServerMode && XqvTopicsContent->IsServerMode();
  struct TForgetPrefetched {
    ~TForgetPrefetched() {
      if (XqvTopicsContent) XqvTopicsContent->ForgetPrefetchedContents();
    }
  } forgetPrefetched;
  size_t readAheadEnd = 0;
  const auto readAheadAt = [&](size_t i) {
    if (!readAhead || i != readAheadEnd) return;
    readAheadEnd = std::min(topics.size(), i + kContentsReadAhead);
    QStringList ahead;
    for (size_t j = i; j < readAheadEnd; ++j)
      if (topics[j].Kind == 0) ahead << topics[j].Id;
    XqvTopics->PrefetchTopicContents(ahead);
  };
  // A build of many topics reads their stored documents a batch ahead, and
  // worker threads decode the next batch while this thread puts the current
  // one into the document, in topic order as before (where the styles are
  // merged). A document whose decoding no worker has begun when its turn
  // comes is decoded here the same way; one a worker is decoding is waited
  // for, which ends sooner than a decoding here. A document holding items
  // of the program's own kinds (they look up what they refer to while
  // loading) is always decoded here in full, as is every document of a
  // build of a few topics.
  constexpr size_t kDecodedAhead = 64;
  constexpr size_t kDecodeAheadFrom = 128;
  constexpr int kDecodeWorkers = 3;  // enough to stay a batch ahead
  const bool decodeAhead = XqvTopics && topics.size() >= kDecodeAheadFrom && XqvParallelThreads() > 1;
  struct TRead {
    bool Normal = false;        // a normal topic, read ahead
    bool FromServer = false;    // its document is read by a reader
    bool ServerFailed = false;  // written by the reader: read again here
    QByteArray Content;
    TRVDetachedStreamPtr Decoded;  // written by the part that decodes it
    std::exception_ptr Failure;    // raised when the topic's turn comes
  };
  struct TBatch {
    size_t First = 0;
    std::vector<TRead> Read;
    QStringList FromServer;  // the ids of the documents the readers read
    std::once_flag ServerRead;
    // Made once the batch's documents are there: with the batch when none
    // is read from the server, else by whoever reads them (in ServerRead).
    std::unique_ptr<TXqvParallelJob> Decoding;
  };
  // In this process the server's documents are read by a few long-lived
  // readers, one batch per call (the server library serves any thread, one
  // call at a time). They take the batches in topic order as this thread
  // makes them, so that the server is kept busy and what is needed next is
  // read next; a batch no reader has begun when its turn comes is read
  // here. This thread only takes what needs no server, such as unsent local
  // copies. Every read has ended when the assembly does, however it ends.
  struct TServerReads {
    std::function<QList<QByteArray>(const QStringList&)> Read;
    std::mutex Lock;
    std::condition_variable Changed;
    int Active = 0;
    bool Closed = false;
    // The batches made so far by their place; a batch let go of is gone.
    std::vector<std::shared_ptr<TBatch>> Made;
    bool Enter() {
      const std::lock_guard g(Lock);
      if (Closed) return false;
      ++Active;
      return true;
    }
    void Leave() {
      const std::lock_guard g(Lock);
      if (--Active == 0) Changed.notify_all();
    }
    // The batch of place aPlace once it is made (null when it is already
    // gone, or the reads are closed).
    std::shared_ptr<TBatch> WhenMade(size_t aPlace) {
      std::unique_lock g(Lock);
      Changed.wait(g, [&] { return Closed || Made.size() > aPlace; });
      return Closed ? nullptr : Made[aPlace];
    }
    void Offer(std::shared_ptr<TBatch> aBatch) {
      {
        const std::lock_guard g(Lock);
        Made.push_back(std::move(aBatch));
      }
      Changed.notify_all();
    }
    void Forget(size_t aPlace) {
      const std::lock_guard g(Lock);
      if (aPlace < Made.size()) Made[aPlace].reset();
    }
    void Close() {
      std::unique_lock g(Lock);
      Closed = true;
      Made.clear();
      Changed.notify_all();
      Changed.wait(g, [this] { return Active == 0; });
    }
  };
  std::shared_ptr<TServerReads> serverReads;
  if (decodeAhead && !readAhead && XqvTopicsContent)
    if (auto reader = XqvTopicsContent->ServerReaderForThreads()) {
      serverReads = std::make_shared<TServerReads>();
      serverReads->Read = std::move(reader);
    }
  struct TCloseServerReads {
    const std::shared_ptr<TServerReads>& Reads;
    ~TCloseServerReads() {
      if (Reads) Reads->Close();
    }
  } closeServerReads{serverReads};
  const int decodeWorkers = std::min(XqvParallelThreads() - 1, kDecodeWorkers);
  // The parts hold the batch: a part still running when the batch is done
  // with keeps it until the part ends.
  const auto startDecoding = [decodeWorkers](const std::shared_ptr<TBatch>& b) {
    b->Decoding = std::make_unique<TXqvParallelJob>(
        int(b->Read.size()),
        [keep = std::weak_ptr<TBatch>(b)](int j) {
          if (const std::shared_ptr<TBatch> held = keep.lock()) {
            TRead& r = held->Read[size_t(j)];
            if (r.Normal && !r.ServerFailed && !r.Content.isEmpty()) r.Decoded = RVReadDetached(r.Content);
          }
        },
        decodeWorkers, false);
  };
  // Reads the batch's documents unless that is done or being done, then
  // starts their decoding; returns when both have happened.
  const auto readAndDecode = [startDecoding](TServerReads* aReads, const std::shared_ptr<TBatch>& b) {
    std::call_once(b->ServerRead, [&] {
      QList<QByteArray> contents;
      if (aReads && aReads->Enter()) {
        try {
          contents = aReads->Read(b->FromServer);
        } catch (...) {
          contents.clear();
        }
        aReads->Leave();
      }
      // A short answer is a failure: each of them is read again.
      const bool whole = contents.size() == b->FromServer.size();
      qsizetype next = 0;
      for (TRead& r : b->Read)
        if (r.FromServer) {
          if (whole)
            r.Content = std::move(contents[next++]);
          else
            r.ServerFailed = true;
        }
      startDecoding(b);
    });
  };
  const auto readBatch = [&](size_t aFirst) {
    auto b = std::make_shared<TBatch>();
    b->First = aFirst;
    b->Read.resize(std::min(kDecodedAhead, topics.size() - aFirst));
    for (size_t j = 0; j < b->Read.size(); ++j) {
      TRead& r = b->Read[j];
      try {
        readAheadAt(aFirst + j);
        const QString& id = topics[aFirst + j].Id;
        if (XqvTopics->GetTopicKind(id) != 0) continue;
        r.Normal = true;
        if (serverReads) {
          r.FromServer = !XqvTopics->GetTopicContentWithoutServer(id, r.Content);
          if (r.FromServer) b->FromServer << id;
        } else if (std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(id)) {
          r.Content = content->data();
        }
      } catch (...) {
        r.Failure = std::current_exception();
      }
    }
    if (b->FromServer.isEmpty()) startDecoding(b);
    if (serverReads) serverReads->Offer(b);
    return b;
  };
  // The batches after the current one are made this many ahead: their
  // reads and decodings have the time of several batches here, and a
  // moment this thread is slower leaves the readers work to do.
  const size_t batchesAhead = serverReads ? 6 : 1;
  std::shared_ptr<TBatch> batch;
  std::deque<std::shared_ptr<TBatch>> nextBatches;
  // Three readers: while one is served, the others pass their answers on.
  // They hold their threads for the whole assembly, so at least one thread
  // is left for the decoding; with fewer, the batches are read here.
  const int threads = std::min(XqvParallelThreads(), xqvparallel::Pool().maxThreadCount());
  const int serverReaders = threads < 2 ? 0 : std::clamp(threads - 2, 1, 3);
  std::unique_ptr<TXqvParallelJob> readers;
  if (serverReads && serverReaders > 0)
    readers = std::make_unique<TXqvParallelJob>(
        int((topics.size() + kDecodedAhead - 1) / kDecodedAhead),
        [reads = serverReads, readAndDecode](int aPlace) {
          if (const std::shared_ptr<TBatch> b = reads->WhenMade(size_t(aPlace)); b && !b->FromServer.isEmpty())
            readAndDecode(reads.get(), b);
        },
        serverReaders, false);
  // A batch put in is let go of on a part: freeing what the decoding of its
  // documents leaves (their style sheets; the items went into the document)
  // and their bytes would otherwise take this thread a good share of the
  // loop. Nothing here refers to them any more.
  std::unique_ptr<TXqvParallelJob> freeing;
  const auto letGo = [&freeing](std::shared_ptr<TBatch>&& aDone) {
    if (!aDone) return;
    freeing = std::make_unique<TXqvParallelJob>(1, [done = std::move(aDone)](int) mutable { done.reset(); }, 1, false);
  };
  // The items of the documents put in from their detached decoding: built-in
  // items only, which the numbering of counters has no need to walk.
  std::vector<std::pair<int, int>> builtInOnly;
  // The separators (three for each topic) take the services the first one
  // resolves.
  std::optional<TXqvRVItemBase::TServicesOnce> servicesOnce(std::in_place);
  for (size_t i = 0; i < topics.size(); ++i) {
    const TXqvTopicsInfo& t = topics[i];
    TRead* ahead = nullptr;
    if (decodeAhead) {
      if (!batch || i == batch->First + batch->Read.size()) {
        if (batch && serverReads) serverReads->Forget(batch->First / kDecodedAhead);
        letGo(std::move(batch));
        if (nextBatches.empty()) {
          batch = readBatch(i);
        } else {
          batch = std::move(nextBatches.front());
          nextBatches.pop_front();
        }
        while (nextBatches.size() < batchesAhead) {
          const TBatch& last = nextBatches.empty() ? *batch : *nextBatches.back();
          const size_t after = last.First + last.Read.size();
          if (after >= topics.size()) break;
          nextBatches.push_back(readBatch(after));
        }
      }
      ahead = &batch->Read[i - batch->First];
      if (i == batch->First && !batch->FromServer.isEmpty()) {
        // The batch's documents are needed now: read here unless a reader
        // has (or wait for the reader that is reading them).
        readAndDecode(serverReads.get(), batch);
      }
      if (ahead->Normal) {
        try {
          batch->Decoding->Wait(int(i - batch->First));
        } catch (...) {
          // Decoded again below, which reports the failure.
        }
      }
    } else {
      readAheadAt(i);
    }
    Log(XqvTr("Preparing") + u' ' + t.Caption, LT::ltVolatile);
    const QString key = t.Id + QStringLiteral("-C");
    keys << key;
    add(std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, key + u'S'), true);
    const int first = doc.ItemCount();
    if (ahead && ahead->ServerFailed) {
      // Read again the way that reports a failure, at the topic's turn.
      try {
        std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(t.Id);
        ahead->Content = content ? content->data() : QByteArray();
      } catch (...) {
        ahead->Failure = std::current_exception();
      }
    }
    if (ahead && ahead->Failure) std::rethrow_exception(ahead->Failure);
    bool builtIn = false;
    if (ahead && ahead->Normal) {
      // Its part has ended. A document it did not decode (one holding items
      // of the program's own kinds, or a failure) is decoded here in full.
      TRVDetachedStream* detached = ahead->Decoded.get();
      XqvEditor->InsertTopicDocument(editor, t.Id, ahead->Content, detached);
      if (detached) builtInOnly.emplace_back(first, doc.ItemCount());
      builtIn = detached != nullptr;
    } else {
      // A file topic is inserted at the caret, into the caret's paragraph:
      // give it a paragraph of its own after the separator.
      if (XqvTopics && XqvTopics->GetTopicKind(t.Id) == 3) {
        doc.AddTextNL(QString(), 0, 0, 0, false, QString());
        XqvEditor->MoveCaretToEnd(editor);
      }
      XqvEditor->InsertTopicContent(editor, t.Id);
    }
    // Only a topic with conditional markers can leave a condition open, so
    // only such a topic needs the reset after it; a build without markers
    // is not resolved at all (it would only lay out the whole document).
    // Built-in items are never markers.
    const bool marked = !builtIn && HasConditionalMarkers(doc, first);
    anyMarkers = anyMarkers || marked;
    if (marked) add(std::make_unique<TXqvRVItemConditional>(0, reset), true);
    add(std::make_unique<TXqvRVItemInvisibleHtmlSepar>(0, key + u'E'), !marked);
    add(std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, t.Id), false);
  }
  servicesOnce.reset();
  // Resolving the conditions removes items: the ranges no longer hold.
  if (anyMarkers) XqvEditor->ProcessConditionalsForCurrentBuild(editor);
  DoUpdateCounters(view, false, anyMarkers ? nullptr : &builtInOnly);
  Log(XqvTr("Replacing library items"), LT::ltInfo);
  if (!XqvEditor->ReplaceLibraryItems(editor))
    Log(XqvTr("Some library items couldn't be replaced. Make sure associated files are available and handled by "
              "Scrivane."),
        LT::ltWarning);
  DoOverrideStyles(view, false);
  Log(XqvTr("Extracting HTML content") + QStringLiteral("..."), LT::ltInfo);
  QString css;
  QString html = XqvEditor->GetContentAsHtml(editor, css);
  FDefaultFontSize = 10;
  if (view->Style().TextStyles.Count() > 0) FDefaultFontSize = view->Style().TextStyles[0].Size();
  // The split needs only the HTML. A long document's items (each owns only
  // itself) are freed in stretches by a few workers while the split goes
  // on: freeing them takes long (they were made on other threads). The most
  // memory was in use during the save, when the document, its HTML bytes
  // and the text lived together; the split with the items still there
  // stays below that. Then the editor, empty. The freeing ends before the
  // build goes on (this thread helps with what is left of it).
  constexpr int kFreedItemsFrom = 1 << 12;
  TRVItemList items;
  std::optional<TXqvParallelJob> freeingItems;
  if (doc.ItemCount() >= kFreedItemsFrom && XqvParallelThreads() > 1) {
    items = doc.TakeItems(0, doc.ItemCount(), false);
    constexpr size_t kFreedPerPart = 1 << 11;
    const int parts = int((items.size() + kFreedPerPart - 1) / kFreedPerPart);
    freeingItems.emplace(
        parts,
        [&items](int k) {
          const size_t from = size_t(k) * kFreedPerPart, to = std::min(items.size(), from + kFreedPerPart);
          for (size_t j = from; j < to; ++j) items[j].reset();
        },
        std::min(XqvParallelThreads() - 1, 4));
  }
  freeEditor.Now();
  DoConvertFontSizesToPercent(css);
  AppendHtmlPiece(QStringLiteral("_Style"), css);
  DoBeforeHtmlSplit();
  if (!html.isEmpty()) SplitHtml(html, keys);
  DoAfterHtmlSplit();
  // A template that asks for plain texts mostly asks for every topic's piece
  // (the search data), after the pages: worker threads work the texts out
  // meanwhile. A build of a few topics is not worth the threads.
  constexpr qsizetype kTextAheadFrom = 64;
  if (keys.size() >= kTextAheadFrom && XqvParallelThreads() > 1 && TemplateAsksForPlainTexts(FTemplatePath)) {
    QStringList pieces;
    pieces.reserve(keys.size());
    for (const QString& key : std::as_const(keys))
      if (const auto at = FHtmlPieces.constFind(key); at != FHtmlPieces.constEnd()) pieces << *at;
    FSvcUtils->HTMLToTextAhead(pieces);
    FTextsAhead = true;
  }
  if (freeingItems) freeingItems->WaitAll();
  // The whole build's HTML is given back on a thread of its own: a large
  // text takes long to give back, and nothing here needs it any more (the
  // pieces that are parts of it keep its text).
  constexpr qsizetype kFreedAwayFrom = qsizetype(1) << 22;
  if (html.size() >= kFreedAwayFrom) XqvReleaseAside(std::move(html));
  return true;
}
