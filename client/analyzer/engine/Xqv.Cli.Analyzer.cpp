/*
 * Runs registered reporters over the project's documents and turns item positions into location
 * strings and back. Analyze or AnalyzeTopicList fills the lists, and DoAnalyze then takes the
 * topics and after them the snippets through ProcessDocument, which loads one document into a
 * shared hidden editor, calls the reporters and may store the result. FMode and the two current
 * ids tell reporters which document is loaded, so they are set before each ProcessDocument call.
 * An exception during the walk ends the run, and DoAnalyze answers false. The free functions at
 * the end work on any item container and need no analyzer.
 */
#include "Xqv.Cli.Analyzer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

// ---------------------------------------------------------------- reporter

TXqvAnalyzerReporter::TXqvAnalyzerReporter(TXqvAnalyzer* aParent) : FParent(aParent) {
  // Only the pointer is stored and no virtual method is called, so it does not matter that the
  // derived part is not constructed yet. A reporter without a parent is not called by any
  // analyzer.
  if (FParent) FParent->RegisterReporter(this);
}

TXqvAnalyzerReporter::~TXqvAnalyzerReporter() {
  // Takes the pointer out of the analyzer's list, which would otherwise keep a dangling entry for
  // the next run.
  if (FParent) FParent->UnregisterReporter(this);
}

// The defaults let a reporter override just the steps it needs. Left as they are, they ask for no
// snippets, store nothing and let the walk go on.
void TXqvAnalyzerReporter::CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo*, int, bool&) {}
bool TXqvAnalyzerReporter::DoProcessSnippets() { return false; }
bool TXqvAnalyzerReporter::DoSaveBack() { return false; }
void TXqvAnalyzerReporter::Finished() {}
void TXqvAnalyzerReporter::ProcessWholeDocument(TCustomRichViewEdit&) {}
void TXqvAnalyzerReporter::Starting() {}

// ---------------------------------------------------------------- analyzer

namespace {

// The picture every picture item gets while a document is analysed: no
// picture body is fetched.
const QByteArray& PlaceholderPicture() {
  // Built on the first call and kept for the rest of the process: a single transparent pixel
  // encoded as PNG.
  static const QByteArray png = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }();
  return png;
}

// The hidden editor of a run, destroyed on every way out.
class TTemporaryEditor {
 public:
  TTemporaryEditor() : FObject(XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr) {
    FEdit = dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(FObject));
    // DoAnalyze catches this, so a run without a usable editor answers false before any reporter
    // has started.
    if (!FEdit) throw std::runtime_error("The analyzer could not create its editor");
    FEdit->OnRVFPictureNeeded() = [](TCustomRVData&, const QString&, TCustomRVItemInfo*, int, int,
                                     QByteArray& aGraphicData, QString& aGraphicFormat) {
      aGraphicData = PlaceholderPicture();
      aGraphicFormat = QStringLiteral("png");
      return true;
    };
  }
  ~TTemporaryEditor() {
    if (FObject && XqvEditor) XqvEditor->DestroyTemporaryEditor(FObject);
  }
  TTemporaryEditor(const TTemporaryEditor&) = delete;
  TTemporaryEditor& operator=(const TTemporaryEditor&) = delete;
  TCustomRichViewEdit& Edit() const { return *FEdit; }
  QObject* Object() const { return FObject; }

 private:
  QObject* FObject;
  TCustomRichViewEdit* FEdit = nullptr;
};

}  // namespace

TXqvAnalyzer::TXqvAnalyzer() = default;

TXqvAnalyzer::~TXqvAnalyzer() = default;

// A null or already listed reporter is ignored, so each reporter is called once per step. The
// order of registration is the order of the calls.
void TXqvAnalyzer::RegisterReporter(TXqvAnalyzerReporter* aReporter) {
  if (!aReporter) return;
  if (std::find(FAnalyzerReporterList.begin(), FAnalyzerReporterList.end(), aReporter) == FAnalyzerReporterList.end())
    FAnalyzerReporterList.push_back(aReporter);
}

void TXqvAnalyzer::UnregisterReporter(TXqvAnalyzerReporter* aReporter) {
  FAnalyzerReporterList.erase(std::remove(FAnalyzerReporterList.begin(), FAnalyzerReporterList.end(), aReporter),
                              FAnalyzerReporterList.end());
}

bool TXqvAnalyzer::Analyze() {
  // Covers the loading of the lists, which happens before DoAnalyze suspends the controls itself.
  // As a local object it also ends the suspension when a list raises.
  TXqvDataControlsSuspended suspended;
  // One reporter that asks for snippets is enough, and the snippets are then walked for all
  // reporters.
  bool snippetsWanted = false;
  for (TXqvAnalyzerReporter* r : FAnalyzerReporterList)
    if (r->DoProcessSnippets()) {
      snippetsWanted = true;
      break;
    }
  FBuildList = LoadBuildList();
  FLibItemList = LoadLibItemList();
  FTopicList = LoadTopicList();
  FSnippetList = LoadSnippetList(snippetsWanted);
  return DoAnalyze();
}

bool TXqvAnalyzer::AnalyzeSingleTopic(const QString& aTopicId) { return AnalyzeTopicList(QStringList{aTopicId}); }

// The build, library and snippet lists are emptied, so look-ups by library item id answer -1 or
// empty text after such a run. An id given twice gets two entries and is handled twice.
bool TXqvAnalyzer::AnalyzeTopicList(const QStringList& aTopicIdList) {
  FBuildList.clear();
  FLibItemList.clear();
  FSnippetList.clear();
  FTopicList.clear();
  for (const QString& id : aTopicIdList) FTopicList.push_back(XqvTopics ? XqvTopics->GetTopicInfo(id) : TXqvTopicsInfo());
  return DoAnalyze();
}

TXqvBuildInfoArray TXqvAnalyzer::LoadBuildList() { return XqvBuilds ? XqvBuilds->GetBuildList() : TXqvBuildInfoArray(); }

TXqvLibraryItemsInfoArray TXqvAnalyzer::LoadLibItemList() {
  return XqvLibraryItems ? XqvLibraryItems->GetItemList({}) : TXqvLibraryItemsInfoArray();
}

// When no reporter wants snippets the list stays empty: the snippet loop in DoAnalyze does nothing
// and GetSnippetCaptionForLibItemId answers empty text.
TXqvLibraryItemsInfoArray TXqvAnalyzer::LoadSnippetList(bool aWanted) {
  if (!aWanted || !XqvLibraryItems) return {};
  return XqvLibraryItems->GetItemList({xlkSnippet});
}

TXqvTopicsInfoArray TXqvAnalyzer::LoadTopicList() { return XqvTopics ? XqvTopics->GetTopicList(false) : TXqvTopicsInfoArray(); }

bool TXqvAnalyzer::DoAnalyze() {
  try {
    TTemporaryEditor editor;
    TXqvDataControlsSuspended suspended;
    // Every list entry counts, also a topic that is not loaded because its Kind is not 0. With 3
    // topics and 2 snippets the reports run from 0 of 5 to 5 of 5.
    const int max = int(FTopicList.size() + FSnippetList.size());
    int position = 0;
    ReportProgress(position, max);
    // The loop runs over a copy, so a reporter registered or unregistered inside Starting does not
    // invalidate the iteration.
    for (TXqvAnalyzerReporter* r : std::vector<TXqvAnalyzerReporter*>(FAnalyzerReporterList)) r->Starting();
    FMode = amTopics;
    // Clears the id left by an earlier run. The topic id, by contrast, keeps its last value while
    // the snippets are walked, so CurrentItemId chooses by FMode.
    FCurrentSnippetId.clear();
    for (const TXqvTopicsInfo& topic : FTopicList) {
      FCurrentTopicId = topic.Id;
      if (topic.Kind == 0) ProcessDocument(editor.Edit());
      ReportProgress(++position, max);
    }
    FMode = amSnippets;
    for (const TXqvLibraryItemsInfo& snippet : FSnippetList) {
      FCurrentSnippetId = snippet.Id;
      ProcessDocument(editor.Edit());
      ReportProgress(++position, max);
    }
    for (TXqvAnalyzerReporter* r : std::vector<TXqvAnalyzerReporter*>(FAnalyzerReporterList)) r->Finished();
    return true;
  } catch (...) {
    return false;
  }
}

void TXqvAnalyzer::ProcessDocument(TCustomRichViewEdit& anEditor) {
  // The exception leaves through DoAnalyze and ends the whole run, unlike an empty or unreadable
  // document, which is merely passed over.
  if (!XqvTopics || !XqvLibraryItems) throw std::runtime_error("No project content to analyse");
  std::unique_ptr<QBuffer> content = FMode == amTopics ? XqvTopics->GetTopicContent(FCurrentTopicId)
                                                       : XqvLibraryItems->GetItemContent(FCurrentSnippetId);
  if (!content || content->size() == 0) return;
  TRVEditor& e = anEditor.Editor();
  // The same editor serves every document, so the previous one has to go first.
  e.Clear();
  // A document that does not read is left alone: storing the half-read
  // document again would lose the author's content.
  if (!e.LoadRVF(content->data())) return;
  content.reset();
  e.NormalizeDocument();
  const std::vector<TXqvAnalyzerReporter*> reporters(FAnalyzerReporterList);
  for (TXqvAnalyzerReporter* r : reporters) r->ProcessWholeDocument(anEditor);
  WalkItems(anEditor.RVData());
  // The first reporter that answers true causes the one store, and the rest are not asked. That is
  // enough, because all reporters worked on the same loaded document and their changes are stored
  // together. An ended walk does not prevent this step.
  for (TXqvAnalyzerReporter* r : reporters) {
    if (!r->DoSaveBack()) continue;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    XqvEditor->GetContentAsStream(&anEditor, &stream);
    // Writing left the position at the end of the buffer; the reader has to start at 0.
    stream.seek(0);
    if (FMode == amTopics) XqvTopics->SetTopicContent(FCurrentTopicId, &stream);
    else XqvLibraryItems->SetItemContent(FCurrentSnippetId, &stream);
    break;
  }
}

bool TXqvAnalyzer::WalkItems(TCustomRVData& aData) {
  const QString id = CurrentItemId();
  // Going downwards keeps the indexes still to be visited valid when a callback adds or removes
  // items at or after i.
  for (int i = aData.ItemCount() - 1; i >= 0; --i) {
    TCustomRVItemInfo* item = aData.GetItem(i);
    if (item->StyleNo == rvsTable) {
      auto* table = static_cast<TRVTableItemInfo*>(item);
      // Cells are walked by recursion before the table itself is offered. A false from a cell is
      // passed up through all levels, so a stop inside a nested table ends the walk of the whole
      // document.
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cell(r, c); cell && !WalkItems(*cell)) return false;
    }
    bool doContinue = true;
    for (TXqvAnalyzerReporter* r : FAnalyzerReporterList) {
      r->CallBack(id, aData, item, i, doContinue);
      // The stop holds for every reporter: those later in the list do not get this item either.
      if (!doContinue) return false;
    }
  }
  return true;
}

void TXqvAnalyzer::ReportProgress(int aPosition, int aMax) {
  if (OnProgress) OnProgress(this, aPosition, aMax);
  // Runs handlers of pending events in the middle of the analysis, so other UI code may execute
  // between two documents.
  QCoreApplication::processEvents();
}

namespace {

// The field of the first record whose Id is anId, or aNotFound.
template <class TList, class TResult, class TGet>
TResult FieldOf(const TList& aList, const QString& anId, TResult aNotFound, TGet aGet) {
  for (const auto& r : aList)
    if (r.Id == anId) return aGet(r);
  return aNotFound;
}

}  // namespace

QString TXqvAnalyzer::GetBuildCaptionForBuildId(const QString& aBuildId) const {
  return FieldOf(FBuildList, aBuildId, QString(), [](const TXqvBuildInfo& b) { return b.Name; });
}

// -1 stands for an unknown id and also for a run that loaded no library list.
int TXqvAnalyzer::GetLibItemKindFromLibItemId(const QString& anItemId) const {
  return FieldOf(FLibItemList, anItemId, -1, [](const TXqvLibraryItemsInfo& i) { return i.Kind; });
}

QString TXqvAnalyzer::GetSnippetCaptionForLibItemId(const QString& anItemId) const {
  return FieldOf(FSnippetList, anItemId, QString(), [](const TXqvLibraryItemsInfo& i) { return i.Caption; });
}

QString TXqvAnalyzer::GetTopicCaptionForTopicId(const QString& aTopicId) const {
  return FieldOf(FTopicList, aTopicId, QString(), [](const TXqvTopicsInfo& t) { return t.Caption; });
}

// ---------------------------------------------------------------- places

const TCustomRVData& XqvAnalyzerRootOf(const TCustomRVData& aData) {
  const TCustomRVData* d = &aData;
  while (d->GetParentData()) d = d->GetParentData();
  return *d;
}

TXqvAnalyzerItemRange XqvAnalyzerItemRange(const TCustomRVData& aRoot, const TCustomRVData& aData, int anItemNo) {
  TXqvAnalyzerItemRange r;
  // An invalid index leaves all three fields at -1.
  if (!aData.IsValidItemNo(anItemNo)) return r;
  const int start = RVGetLinearPosition(aRoot, aData, anItemNo, aData.GetOffsBeforeItem(anItemNo));
  int end = RVGetLinearPosition(aRoot, aData, anItemNo, aData.GetOffsAfterItem(anItemNo));
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  // An empty text has no characters to measure, so its length comes from the style. At start 12 it
  // ends at 13 if the style gives empty items a width, otherwise at 12.
  if (item->IsText() && item->ItemText.isEmpty()) {
    const TRVStyle* style = aData.GetRVStyle();
    const bool hasWidth = style && item->StyleNo < style->TextStyles.Count() && style->TextStyles[item->StyleNo].EmptyWidth > 0;
    end = start + (hasWidth ? 1 : 0);
  }
  r.LinearPos = start;
  r.SelStart = start;
  // If either end has no linear position the length is -1, since the difference would look like a
  // real one. Normal case: start 10 and end 14 give 4.
  r.SelLength = start < 0 || end < 0 ? -1 : end - start;
  return r;
}

QString XqvAnalyzerTopicLocation(const QString& aDocumentId, const TXqvAnalyzerItemRange& aRange) {
  return QStringLiteral("topic://%1#%2|%3|%4").arg(aDocumentId).arg(aRange.LinearPos).arg(aRange.SelStart).arg(aRange.SelLength);
}

QString XqvAnalyzerBuildLocation(const QString& aBuildId) { return QStringLiteral("build://%1").arg(aBuildId); }

TXqvAnalyzerLocation XqvAnalyzerParseLocation(const QString& aLocation) {
  TXqvAnalyzerLocation l;
  const int sep = aLocation.indexOf(QLatin1String("://"));
  if (sep < 0) return l;
  l.Scheme = aLocation.left(sep);
  const QString rest = aLocation.mid(sep + 3);
  const int hash = rest.indexOf(QLatin1Char('#'));
  l.Id = hash < 0 ? rest : rest.left(hash);
  if (hash < 0) return l;
  const QStringList parts = rest.mid(hash + 1).split(QLatin1Char('|'));
  int* fields[] = {&l.LinearPos, &l.SelStart, &l.SelLength};
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    const int v = parts[i].toInt(&ok);
    *fields[i] = ok ? v : -1;
  }
  return l;
}

// ---------------------------------------------------------------- items

bool XqvAnalyzerIsHyperlink(const TCustomRVData& aData, int anItemNo) {
  if (!aData.IsValidItemNo(anItemNo)) return false;
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  // A hot picture is a link by its kind alone. Other items are asked together with the style
  // sheet, because a text item is a link through its text style.
  if (item->StyleNo == rvsHotPicture) return true;
  return item->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, aData.GetRVStyle());
}

bool XqvAnalyzerIsPictureItem(const TCustomRVItemInfo& anItem) {
  return dynamic_cast<const TRVGraphicItemInfo*>(&anItem) != nullptr;
}

QString XqvAnalyzerReferencedLibItemId(const TCustomRVItemInfo& anItem) {
  // The library reference is tested first, so its own id wins over the item text.
  if (auto lib = dynamic_cast<const TXqvRVItemFromLib*>(&anItem)) return lib->LibItemId();
  if (XqvAnalyzerIsPictureItem(anItem)) return anItem.ItemText;
  return {};
}
