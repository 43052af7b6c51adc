#include "Xqv.Cli.Generators.Base.Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUuid>
#include <QFileInfo>
#include <QHash>
#include <QRect>

#include <cmath>
#include <cstdio>

#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsMeta.h"

namespace {

using LT = TXqvGeneratorLogType;

const QString kTopicPrefix = QStringLiteral("_topic_");
const QString kPagePrefix = QStringLiteral("P#");
const QString kNoPage = QStringLiteral("XXXXX");

TXqvTemplateVariableInfo Variable(const char* anId, const char* aKind, const QString& aDefault, const char* aCaption,
                                  const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.default_ = aDefault;
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// What loading a stream of the whole document with its style sheet and page
// layout would put into aTo, moved from aFrom (which is left empty).
void MoveDocument(TRVDocumentData& aFrom, TRVDocumentData& aTo) {
  const TRVStyle& from = aFrom.Style();
  TRVStyle& to = aTo.Style();
  if (&from != &to) {
    to.TextStyles = from.TextStyles;
    to.ParaStyles = from.ParaStyles;
    to.ListStyles = from.ListStyles;
    to.TextStyles.InvalidateIndex();
    to.ParaStyles.InvalidateIndex();
    to.ListStyles.InvalidateIndex();
    if (aFrom.RVFOptions & rvfoSaveStyleTemplates) to.StyleTemplates = from.StyleTemplates;
    to.ValidateLinks();
    to.Units = from.Units;
    to.UnitsPixelsPerInch = from.UnitsPixelsPerInch;
    to.DefCodePage = from.DefCodePage;
    to.FootnoteNumbering = from.FootnoteNumbering;
    to.EndnoteNumbering = from.EndnoteNumbering;
    to.FootnotePageReset = from.FootnotePageReset;
  }
  aTo.Clear();
  aTo.InsertItems(0, aFrom.TakeItems(0, aFrom.ItemCount(), false));
  aTo.EndCheckpoint = std::move(aFrom.EndCheckpoint);
  aTo.DocParameters = aFrom.DocParameters;
  aTo.Color = aFrom.Color;
  aTo.BiDiMode = aFrom.BiDiMode;
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (TCustomRVData* hf = aFrom.FindHeaderFooter(k)) {
      TCustomRVData& dst = aTo.HeaderFooter(k);
      dst.Clear();
      dst.InsertItems(0, hf->TakeItems(0, hf->ItemCount(), false));
      dst.EndCheckpoint = std::move(hf->EndCheckpoint);
    } else {
      aTo.DeleteHeaderFooter(k);
    }
}

QString TopicLinkTag(const QString& aTopicId) { return QStringLiteral("topiclink,%1").arg(aTopicId); }

TCustomRichViewEdit* EditOf(QObject* anEditor) {
  return dynamic_cast<TCustomRichViewEdit*>(TXqvEditor::RichViewOf(anEditor));
}

// Runs aStep; an escaping exception goes to the debug log under aTrace and
// is raised again.
template <class F>
auto Traced(IXqvServiceDebugLogging* aLog, const char* aTrace, F&& aStep) -> decltype(aStep()) {
  try {
    return aStep();
  } catch (...) {
    if (aLog) aLog->LogException(QLatin1String(aTrace));
    throw;
  }
}

}  // namespace

TXqvGeneratorBaseReport::TXqvGeneratorBaseReport() {
  FSvcUtils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  FTemplateInfo = std::make_unique<TXqvReportTemplate>();
  if (!XqvEditor) throw EInvalidOperation(QStringLiteral("The editor API is not available"));
  FRVEditor = XqvEditor->CreateTemporaryEditor();
  FRVReport = dynamic_cast<TRVReportHelper*>(XqvEditor->CreateTemporaryReportHelper());
  if (!EditOf(FRVEditor) || !FRVReport) throw EInvalidOperation(QStringLiteral("No temporary editor"));
  FRVReport->TransparentBackground = true;
  FRVReport->OnDrawHyperlink = [this](TRVReportHelper& s, TCustomRVData& d, int i, const QRect& r) {
    DoOnDrawHyperLinks(s, d, i, r);
  };
  FRVReport->OnDrawCheckpoint = [this](TRVReportHelper& s, TCustomRVData& d, int i, int x, int y) {
    DoOnDrawCheckpoints(s, d, i, x, y);
  };
  for (QObject*& hf : FRVHeaderFooter) {
    hf = XqvEditor->CreateTemporaryEditor();
    if (TCustomRichView* v = TXqvEditor::RichViewOf(hf)) v->RVFOptions() |= rvfoSavePicturesBody;
  }
}

TXqvGeneratorBaseReport::~TXqvGeneratorBaseReport() {
  DropBatches();
  FTemplateInfo.reset();
  if (XqvEditor) {
    for (QObject* hf : FRVHeaderFooter) XqvEditor->DestroyTemporaryEditor(hf);
    XqvEditor->DestroyTemporaryReportHelper(FRVReport);
    XqvEditor->DestroyTemporaryEditor(FRVEditor);
  }
}

void TXqvGeneratorBaseReport::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBase::AddCustomVariables(aVariableList);
  aVariableList.push_back(Variable("TocTitle", "string", XqvTr("Table of contents"), "Table of contents title",
                                   "Specify the title to use for the table of contents."));
  aVariableList.push_back(Variable("HideCoverPage", "bool", QStringLiteral("0"), "Hide the cover page",
                                   "Hide the cover page for the generated documentation."));
  aVariableList.push_back(Variable("HideToc", "bool", QStringLiteral("0"), "Hide the table of contents",
                                   "Hide the table of contents for the generated documentation."));
  aVariableList.push_back(Variable("TocMaxLevels", "int", QStringLiteral("9"),
                                   "Number of levels in table of contents",
                                   "Maximum number of levels which will be displayed in the table of contents."));
}

void TXqvGeneratorBaseReport::SetCurrentPageNumber(int aValue) {
  if (aValue == FCurrentPageNumber) return;
  FCurrentPageNumber = aValue;
  if (aValue > FTotalPageNumber) FTotalPageNumber = aValue;
}

bool TXqvGeneratorBaseReport::BoolVariable(const QString& anId, bool aDefault) const {
  const QVariant v = GetGeneratorInfo() ? GetGeneratorInfo()->GetCustomSettingValue(anId) : QVariant();
  return v.isValid() ? v.toBool() : aDefault;
}

int TXqvGeneratorBaseReport::IntVariable(const QString& anId, int aDefault) const {
  const QVariant v = GetGeneratorInfo() ? GetGeneratorInfo()->GetCustomSettingValue(anId) : QVariant();
  return v.isValid() ? v.toInt() : aDefault;
}

QString TXqvGeneratorBaseReport::TextVariable(const QString& anId, const QString& aDefault) const {
  const QVariant v = GetGeneratorInfo() ? GetGeneratorInfo()->GetCustomSettingValue(anId) : QVariant();
  return v.isValid() ? v.toString() : aDefault;
}

TXqvReportTemplateFontInfo& TXqvGeneratorBaseReport::GetFontInfoForLevel(int aLevel) {
  return FTemplateInfo->FontForLevels.GetFontInfoForItem(aLevel - 1);
}

TXqvReportTemplateFontInfo& TXqvGeneratorBaseReport::GetFontInfoForTocLevel(int aLevel) {
  return FTemplateInfo->FontForTocLevels.GetFontInfoForItem(aLevel >= 1 ? aLevel - 1 : std::abs(aLevel) - 1);
}

TXqvTopicsInfoArray TXqvGeneratorBaseReport::GetGeneratedTopics(bool doExcludeHiddenInToc) {
  return XqvTopicsEx ? XqvTopicsEx->GetTopicListGenerated(doExcludeHiddenInToc, false) : TXqvTopicsInfoArray();
}

void TXqvGeneratorBaseReport::DoOnDrawCheckpoints(TRVReportHelper&, TCustomRVData&, int, int, int) {}
void TXqvGeneratorBaseReport::DoOnDrawHyperLinks(TRVReportHelper&, TCustomRVData&, int, const QRect&) {}

bool TXqvGeneratorBaseReport::DoFinishReport() { return true; }

// ---------------------------------------------------------------- preparation

bool TXqvGeneratorBaseReport::DoBeforeCompile() {
  return Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.DoBeforeCompile", [&] {
    if (!TXqvGeneratorBase::DoBeforeCompile()) return false;
    DropBatches();
    FInParts = false;
    if (FTopicBatchSize > 0) {
      // The parts go into one file of the volatile temporary folder; where
      // it cannot be made the document is assembled whole (the same file,
      // more memory).
      const QString folder = FSvcFiles ? FSvcFiles->TempPath_GetVolatile() : QDir::tempPath() + QLatin1Char('/');
      FBatchFileName = folder + QStringLiteral("report-") + NewCompactId(16) + QStringLiteral(".parts");
      FBatchFile = std::make_unique<QFile>(FBatchFileName);
      if (FBatchFile->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        FInParts = true;
      } else {
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogWarning(QStringLiteral("The report is assembled whole: \"%1\" can't be created: %2")
                                           .arg(FBatchFileName, FBatchFile->errorString()));
        FBatchFile.reset();
        FBatchFileName.clear();
      }
    }
    FPartsFinished = 0;
    FLibraryItemsMissing = false;
    FPageNumbersKnown = false;
    FContentsPages.clear();
    const QString info = FTemplatePath + QStringLiteral("template.info");
    if (QFileInfo(info).isFile()) {
      Log(XqvTr("Template info file found. Reading customized settings."), LT::ltInfo);
      FTemplateInfo->LoadFromIniFile(info);
    } else {
      Log(XqvTr("The template folder didn't contain any template info file. Using default values."), LT::ltWarning);
    }
    UpdatePageInfoAndStyles();
    FTopicsGenerated = GetGeneratedTopics(false);
    FTopicsGeneratedInToc = GetGeneratedTopics(true);
    // Siblings follow each other in pre-order, so a topic's index is one
    // more than the number of its siblings seen before it.
    auto hierarchies = [](const TXqvTopicsInfoArray& aList, QHash<QString, QList<int>>& aResult) {
      aResult.clear();
      QHash<QString, int> seen;
      for (const TXqvTopicsInfo& t : aList) {
        QList<int> h = aResult.value(t.ParentId);
        h.append(++seen[t.ParentId]);
        aResult.insert(t.Id, h);
      }
    };
    hierarchies(FTopicsGenerated, FHierarchyAll);
    // A topic's level is its parent's and one (1 under the project topic):
    // asked of the topic API only for a topic whose parent comes before it
    // in neither list, so that the API keeps no levels of its own.
    FLevels.clear();
    for (const TXqvTopicsInfoArray* list : {&FTopicsGenerated, &FTopicsGeneratedInToc})
      for (const TXqvTopicsInfo& t : *list) {
        if (FLevels.contains(t.Id)) continue;
        const auto parent = FLevels.constFind(t.ParentId);
        const int level = parent != FLevels.cend()                  ? (*parent < 0 ? -1 : *parent + 1)
                          : t.ParentId == QLatin1String(kXqvProjectTopicId) ? 1
                                                                      : XqvTopics->GetTopicLevel(t.Id);
        FLevels.insert(t.Id, level);
      }
    hierarchies(FTopicsGeneratedInToc, FHierarchyToc);
    FTocIndex.clear();
    for (size_t i = 0; i < FTopicsGeneratedInToc.size(); ++i) FTocIndex.insert(FTopicsGeneratedInToc[i].Id, int(i));
    return true;
  });
}

void TXqvGeneratorBaseReport::UpdatePageInfoAndStyles() {
  Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.UpdatePageInfoAndStyles", [&] {
    TCustomRichViewEdit* edit = EditOf(FRVEditor);
    TRVDocumentData& doc = edit->RVData();
    const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
    TRVDocParameters p;
    p.PageWidth = int(std::lround(ScaleToDpiTarget(page.CalculatedWidth())));
    p.PageHeight = int(std::lround(ScaleToDpiTarget(page.CalculatedHeight())));
    p.LeftMargin = int(std::lround(ScaleToDpiTarget(page.MarginLeft())));
    p.TopMargin = int(std::lround(ScaleToDpiTarget(page.MarginTop())));
    p.RightMargin = int(std::lround(ScaleToDpiTarget(page.MarginRight())));
    p.BottomMargin = int(std::lround(ScaleToDpiTarget(page.MarginBottom())));
    p.HeaderY = int(std::lround(ScaleToDpiTarget(page.HeaderFromTop())));
    p.FooterY = int(std::lround(ScaleToDpiTarget(page.FooterFromBottom())));
    if (XqvProjects) {
      p.Title = XqvProjects->GetProjectTitle();
      p.Author = XqvProjects->GetProjectAuthor();
    }
    doc.DocParameters = p;
    TRVStyle& style = doc.Style();
    const bool isPdf = XqvGeneratorAs<IXqvGenerator_Pdf>(this) != nullptr;
    auto addStyles = [&](TXqvReportTemplateFontInfo& aFont, int anOutline, bool isToc) {
      TFontInfo text;
      text.Standard = true;
      TParaInfo para;
      para.Standard = true;
      const int t = style.TextStyles.Add(text);
      const int q = style.ParaStyles.Add(para);
      aFont.ApplyToTextAndParaStyle(style, t, q, anOutline, isToc);
      TParaInfo& added = style.ParaStyles[q];
      if (!isToc) {
        added.Options |= quint8(rvpaoKeepWithNext);
      } else {
        int pos = page.CalculatedDocWidthRounded() - added.RightIndent - 1;
        if (isPdf) pos -= 14;
        added.Tabs.clear();
        added.AddTab(pos, TRVTabAlign::rvtaRight, aFont.LeaderChar);
      }
      style.ParaStyles.InvalidateIndex();
    };
    for (size_t i = 0; i < FTemplateInfo->FontForLevels.Items.size(); ++i)
      addStyles(FTemplateInfo->FontForLevels.Items[i], int(i) + 1, false);
    for (auto& f : FTemplateInfo->FontForTocLevels.Items) addStyles(f, 0, true);
  });
}

// ---------------------------------------------------------------- assembly

QString TXqvGeneratorBaseReport::NumberingPrefix(const QString& aFormat, const QString& aTopicId,
                                                 bool doExcludeHiddenInToc) {
  if (aFormat.isEmpty() || !FSvcUtils || !XqvTopicsEx) return {};
  const QHash<QString, QList<int>>& known = doExcludeHiddenInToc ? FHierarchyToc : FHierarchyAll;
  const auto it = known.constFind(aTopicId);
  const TXqvIntegerArray hierarchy =
      it != known.cend() ? *it : XqvTopicsEx->GetTopicIndexHierarchyGenerated(aTopicId, false, doExcludeHiddenInToc);
  return FSvcUtils->FormatListNumbers(aFormat, hierarchy) + QLatin1Char(' ');
}

void TXqvGeneratorBaseReport::AddTopicCheckpoint(const TXqvTopicsInfo& aTopic) {
  const QString& topicId = aTopic.Id;
  try {
    // Every topic's checkpoint lives to the end of the file: it shares the
    // texts of the topic's record where they are the same (its help id, its
    // parent's, its caption), and keeps its own texts without spare room.
    auto shared = [](const QString& aText, const QString& aRecordText) {
      if (aText == aRecordText) return aRecordText;
      QString own = aText;
      own.squeeze();
      return own;
    };
    const QString helpId = shared(XqvTopics->GetTopicHelpId(topicId), aTopic.HelpId);
    const QString parent = XqvTopics->GetTopicParent(topicId);
    const int level = TopicLevel(topicId);
    // The parent's checkpoint mostly came just before at the level above,
    // as in a tree generated in order: its help id is shared; so is the
    // last one asked for, which the next topics of a parent out of the
    // list (the project topic) ask for again.
    const size_t at = size_t(std::max(level, 0));
    const int above = at >= 1 && at - 1 < FCheckpointAtLevel.size() ? FCheckpointAtLevel[at - 1] : -1;
    QString parentHelpId;
    if (above >= 0 && FTopicAtLevel[at - 1] == parent) {
      parentHelpId = FHelpIdAtLevel[at - 1];
    } else {
      parentHelpId = XqvTopics->GetTopicHelpId(parent);
      if (parentHelpId == FLastParentHelpId) parentHelpId = FLastParentHelpId;
      else {
        parentHelpId.squeeze();
        FLastParentHelpId = parentHelpId;
      }
    }
    const QString title = shared(XqvTopics->GetTopicCaption(topicId), aTopic.Caption);
    const QString prefix = NumberingPrefix(GetFontInfoForTocLevel(level).NumberingFormat, topicId, false);

    const int index = int(FCheckpointList.size());
    TXqvGeneratorCheckPoint& cp = FCheckpointList.emplace_back();
    cp.SetTopicName(helpId);
    cp.SetParentTopicName(parentHelpId);
    cp.SetIsTopicCheckPoint(true);
    cp.SetLevel(level);
    cp.SetParentIndexInToc(FTocIndex.value(parent, -1));
    // Shown in the contents: generated with every ancestor, none hidden
    // there, which is what the contents list holds.
    cp.SetVisibleInToc(FTocIndex.contains(topicId));
    cp.SetTitle(prefix, title);
    if (FCheckpointAtLevel.size() <= at) {
      FCheckpointAtLevel.resize(at + 1, -1);
      FTopicAtLevel.resize(at + 1);
      FHelpIdAtLevel.resize(at + 1);
    }
    FCheckpointAtLevel[at] = index;
    FTopicAtLevel[at] = topicId;
    FHelpIdAtLevel[at] = helpId;
    FPendingCheckpointName = cp.Name();
    FPendingCheckpointTag = QString::number(index);
    FHasPendingCheckpoint = true;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorBaseReport.AddTopicCheckpoint(\"%s\")"),
                                     {topicId});
    throw;
  }
}

int TXqvGeneratorBaseReport::TopicLevel(const QString& aTopicId) {
  const auto known = FLevels.constFind(aTopicId);
  return known != FLevels.cend() ? *known : XqvTopics->GetTopicLevel(aTopicId);
}

bool TXqvGeneratorBaseReport::DoCompile() {
  // A failed or cancelled assembly leaves no stored part behind.
  struct TDropUnlessDone {
    TXqvGeneratorBaseReport& G;
    bool Done = false;
    ~TDropUnlessDone() {
      if (!Done) G.DropBatches();
    }
  } drop{*this};
  return drop.Done = Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.DoCompile", [&] {
    if (!TXqvGeneratorBase::DoCompile()) return false;
    TCustomRichViewEdit* edit = EditOf(FRVEditor);
    bool pendingPageBreak = false;
    if (!BoolVariable(QStringLiteral("HideCoverPage"), false)) {
      QBuffer cover;
      cover.setData(FTemplateInfo->Cover.CoverRVF);
      cover.open(QIODevice::ReadOnly);
      if (cover.size() > 0) XqvEditor->InsertStream(FRVEditor, &cover);
      pendingPageBreak = true;
    }
    // The insertion lays the editor out; a laid-out editor is kept laid out
    // by every later step (each topic inserted, the conditions resolved, the
    // library items replaced), each time in full. The assembly is laid out
    // only where it is needed: for fitting pictures and for pagination.
    edit->Layout().Clear();
    if (!BoolVariable(QStringLiteral("HideToc"), false)) AddTableOfContents(pendingPageBreak);
    // In parts, the cover and the contents are the first part.
    if (FInParts) FinishAssembledPart();
    AddTopics(pendingPageBreak);
    FinishAssembledPart();
    if (FInParts) {
      // The parts were finished silently; the log tells the steps once.
      Log(XqvTr("Replacing library items"), LT::ltInfo);
      if (FLibraryItemsMissing) LogLibraryItemsMissing();
      Log(XqvTr("Resizing pictures"), LT::ltInfo);
    }
    return true;
  });
}

void TXqvGeneratorBaseReport::LogLibraryItemsMissing() {
  Log(XqvTr("Some library items couldn't be replaced. Make sure associated files are available and handled by "
            "Scrivane."),
      LT::ltWarning);
}

void TXqvGeneratorBaseReport::FinishAssembledPart() {
  TCustomRichViewEdit* edit = EditOf(FRVEditor);
  edit->Layout().Clear();
  const bool parts = FInParts;
  TRVDocumentData& data = edit->RVData();
  data.Normalize();
  XqvEditor->ProcessConditionalsForCurrentBuild(FRVEditor);
  // Counters number on across the parts.
  DoUpdateCounters(edit, FPartsFinished > 0);
  if (!parts) Log(XqvTr("Replacing library items"), LT::ltInfo);
  if (!XqvEditor->ReplaceLibraryItems(FRVEditor)) {
    if (parts) FLibraryItemsMissing = true;
    else LogLibraryItemsMissing();
  }
  if (!parts) Log(XqvTr("Resizing pictures"), LT::ltInfo);
  // Each topic's heading clears the floats above it, so that the pictures
  // of a part fit as they would in the whole document.
  ResizeFitPictures();
  DoBatchAssembled(data);
  ++FPartsFinished;
  if (parts) StoreBatch(data);
}

void TXqvGeneratorBaseReport::DoBatchAssembled(TCustomRVData&) {}

void TXqvGeneratorBaseReport::StoreBatch(TRVDocumentData& aData) {
  Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.StoreBatch", [&] {
    if (!FBatchFile) throw EInvalidOperation(QStringLiteral("Internal Error: no file for the report's parts"));
    // The style sheet stays the editor's (it only grows while topics come
    // in): the parts are stored without it and read back in its numbering.
    const QByteArray bytes = RVSaveRangeToBytes(aData, 0, aData.ItemCount(), TRVFOptions(rvfoSavePicturesBody));
    const qint64 at = FBatchFile->size();
    if (!FBatchFile->seek(at) || FBatchFile->write(bytes) != bytes.size())
      throw EInOutError(QStringLiteral("\"%1\" can't be written: %2").arg(FBatchFileName, FBatchFile->errorString()));
    // The last part holding page-number items of the contents: once it has
    // been read with its numbers, the pages of the topics are not needed.
    bool pageItems = false;
    FSvcRichView->IterateRVItems_Forward(
        &aData,
        [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
          pageItems = anItem->Tag.startsWith(kPagePrefix);
          return !pageItems;
        },
        0);
    if (pageItems) FLastPartWithPageItems = FBatches.size();
    FBatches.push_back({at, qint64(bytes.size())});
    // The items go; the end checkpoint stays for the report.
    aData.TakeItems(0, aData.ItemCount(), false);
    EditOf(FRVEditor)->Editor().ClearUndo();
  });
}

bool TXqvGeneratorBaseReport::AppendNextBatch(TRVDocumentData& aTo) {
  if (!FBatchFile || FNextBatch >= FBatches.size()) {
    // Every part has its page numbers once the last has been read after
    // them.
    if (FPageNumbersKnown) FContentsPages.clear();
    return false;
  }
  const auto [at, size] = FBatches[FNextBatch++];
  QByteArray bytes;
  if (FBatchFile->seek(at)) bytes = FBatchFile->read(size);
  if (bytes.size() != size)
    throw EInOutError(QStringLiteral("\"%1\" can't be read: %2").arg(FBatchFileName, FBatchFile->errorString()));
  TRVItemList items;
  QString error;
  if (!RVReadFragment(aTo, bytes, items, &error))
    throw EInvalidOperation(QStringLiteral("A stored part of the report could not be read: ") + error);
  if (items.empty()) return true;
  items.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  aTo.InsertItems(aTo.ItemCount(), std::move(items));
  if (FPageNumbersKnown) {
    WritePageNumbers(aTo);
    if (FNextBatch > FLastPartWithPageItems) QHash<QString, int>().swap(FContentsPages);
  }
  return true;
}

void TXqvGeneratorBaseReport::DropBatches() {
  FBatchFile.reset();
  if (!FBatchFileName.isEmpty()) QFile::remove(FBatchFileName);
  FBatchFileName.clear();
  FBatches.clear();
  FNextBatch = 0;
  FLastPartWithPageItems = 0;
}

namespace {
// Adds text as paragraphs: the first in aParaNo, the lines after a break in
// paragraph style 0; answers the index of the first and last items added.
void AddParagraphs(TRVDocumentData& aData, const QString& aText, int aTextNo, int aParaNo, const QString& aTag,
                   int& aFirst, int& aLast) {
  aFirst = aData.ItemCount();
  aData.AddTextNL(aText, aTextNo, aParaNo, 0, false, aTag);
  aLast = aData.ItemCount() - 1;
}
}  // namespace

void TXqvGeneratorBaseReport::AddTableOfContents(bool& aPendingPageBreak) {
  TRVDocumentData& data = EditOf(FRVEditor)->RVData();
  Log(XqvTr("Generating the table of contents") + QStringLiteral("..."), LT::ltInfo);
  TXqvReportTemplateFontInfo& titleFont = GetFontInfoForLevel(1);
  const QString title = TextVariable(QStringLiteral("TocTitle"), XqvTr("Table of contents"));
  int first = 0, last = 0;
  AddParagraphs(data, title, titleFont.TextStyleNo, titleFont.ParaStyleNo, QString(), first, last);
  if (last >= first && last >= 0) {
    TCustomRVItemInfo* item = data.GetItem(last);
    item->SetOption(rvioClearLeft, true);
    item->SetOption(rvioClearRight, true);
    if (aPendingPageBreak) item->SetOption(rvioPageBreakBefore, true);
  }
  aPendingPageBreak = true;
  const int maxLevels = IntVariable(QStringLiteral("TocMaxLevels"), 9);
  const bool forWord = XqvGeneratorAs<IXqvGenerator_Word>(this) != nullptr;
  // In parts, the contents go in parts too (as many lines as a part has
  // topics): the contents of thousands of topics would otherwise be the
  // largest part, resident while its pages are made.
  int inPart = 0;
  for (const TXqvTopicsInfo& topic : FTopicsGeneratedInToc) {
    CheckCancellation();
    if (topic.Kind == 2) continue;
    const int level = qMax(0, TopicLevel(topic.Id));
    if (level > maxLevels) continue;
    if (FInParts && inPart == FTopicBatchSize) {
      FinishAssembledPart();
      inPart = 0;
    }
    ++inPart;
    TXqvReportTemplateFontInfo& font = GetFontInfoForTocLevel(level);
    const QString text = NumberingPrefix(font.NumberingFormat, topic.Id, true) + topic.Caption;
    data.AddNL(text, font.TextStyleNo, font.ParaStyleNo, TopicLinkTag(topic.Id));
    if (font.ShowPageNumber) {
      data.AddTab(font.TextStyleNo, -1);
      auto number = std::make_unique<TXqvRVTocNumberItem>(font.TextStyleNo, kNoPage);
      number->TopicId = topic.Id;
      QString helpId = XqvTopics->GetTopicHelpId(topic.Id);
      if (forWord) helpId.replace(QLatin1Char('-'), QLatin1Char('_'));
      number->TopicHelpId = helpId;
      number->Tag = kPagePrefix + topic.Id;
      number->ParaNo = -1;
      data.AddItem(kNoPage, std::move(number));
    }
  }
}

void TXqvGeneratorBaseReport::AddTopics(bool& aPendingPageBreak) {
  TRVDocumentData& data = EditOf(FRVEditor)->RVData();
  // Items added from here on as paragraphs of their own (paragraph 0); the
  // checkpoint waiting for the next item goes onto it.
  auto append = [&](TRVItemPtr anItem, const QString& aText) {
    anItem->ParaNo = 0;
    data.AddItem(aText, std::move(anItem));
  };
  auto takeCheckpoint = [&](int anItemNo) {
    if (!FHasPendingCheckpoint || !data.IsValidItemNo(anItemNo)) return;
    data.SetCheckpointInfo(anItemNo, FPendingCheckpointTag, FPendingCheckpointName, true);
    FCheckpointList.back()->SetRvCheckPointIndex(anItemNo);
    FHasPendingCheckpoint = false;
  };
  auto reset = [&] {
    const int at = data.ItemCount();
    append(std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("RESET_CONDITIONS")),
           QStringLiteral("RESET_CONDITIONS"));
    return at;
  };
  Log(XqvTr("Preparing topics") + QStringLiteral("..."), LT::ltInfo);
  bool firstTopic = true;
  TXqvGeneratorInfo* info = GetGeneratorInfo();
  int inPart = 0;
  for (const TXqvTopicsInfo& topic : FTopicsGenerated) {
    // In parts: the topics so far are finished and stored before the next.
    if (FInParts && inPart == FTopicBatchSize) {
      FinishAssembledPart();
      inPart = 0;
    }
    ++inPart;
    Log(XqvTr("Preparing") + QLatin1Char(' ') + topic.Caption, LT::ltVolatile);
    CheckCancellation();
    if (info) info->SetCurrentTopic(topic.Id);
    reset();
    AddTopicCheckpoint(topic);
    if (topic.Kind == 0 || topic.Kind == 3) {
      const QString heading = XqvTopics->GetTopicHeaderTextCalculated(topic.Id).trimmed();
      const int level = qBound(0, TopicLevel(topic.Id), 9);
      TXqvReportTemplateFontInfo& font = GetFontInfoForLevel(level);
      const int remembered = data.ItemCount();
      if (!heading.isEmpty()) {
        int first = 0, last = 0;
        AddParagraphs(data, NumberingPrefix(font.NumberingFormat, topic.Id, false) + heading, font.TextStyleNo,
                      font.ParaStyleNo, QString(), first, last);
      } else {
        append(std::make_unique<TXqvRVItemInvisible>(0, QString()), QString());
      }
      takeCheckpoint(remembered);
      TCustomRVItemInfo* item = data.GetItem(remembered);
      const bool metaBreak = XqvTopicsMeta &&
                             XqvTopicsMeta->GetItemMetaBoolValue(topic.Id, QStringLiteral("PageBreakBefore"), false);
      if (aPendingPageBreak || (!firstTopic && (font.PageBreakBefore || metaBreak))) {
        item->SetOption(rvioPageBreakBefore, true);
        aPendingPageBreak = false;
      }
      item->SetOption(rvioClearLeft, true);
      item->SetOption(rvioClearRight, true);
      firstTopic = false;
      append(std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, topic.Id), topic.Id);
      XqvEditor->InsertTopicContent(FRVEditor, topic.Id);
      reset();
    }
    const int sep = data.ItemCount();
    append(std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, topic.Id), topic.Id);
    takeCheckpoint(sep);
  }
}

void TXqvGeneratorBaseReport::ResizeFitPictures() {
  Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.ResizeFitPictures", [&] {
    TCustomRichViewEdit* edit = EditOf(FRVEditor);
    // The boxes of the pictures need a formatted document; without any
    // picture there is nothing to fit and no reason to format it here.
    bool anyPicture = false;
    FSvcRichView->IterateRVItems_Forward(
        &edit->RVData(),
        [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
          anyPicture = anItem->StyleNo == rvsPicture && dynamic_cast<TRVGraphicItemInfo*>(anItem);
          return !anyPicture;
        },
        0);
    if (!anyPicture) return;
    // The layout is made as the walk goes down the document and let go of
    // behind it, so that a long document is never laid out whole here; the
    // sizes change once every box is known, as with one layout made first.
    edit->FormatIncrementally();
    TRVLayout& layout = edit->Layout();
    TRVStyle& style = edit->Style();
    TCustomRVData& root = edit->RVData();
    const int textWidth = ScaleToDpiTarget(FTemplateInfo->PageInfo.CalculatedDocWidthRounded());
    const int unitsPerInch = style.Units == TRVStyleUnits::rvstuPixels ? style.UnitsPixelsPerInch : 1440;
    // Lays the root out to item anItemNo's paragraph at least.
    auto layOutTo = [&](int anItemNo) {
      while (!layout.RootComplete() &&
             (!layout.Root() || layout.Root()->Paras.empty() || layout.Root()->Paras.back()->LastItem < anItemNo))
        layout.ExtendRoot(layout.Height() + 1);
    };
    struct TFit {
      TRVGraphicItemInfo* Picture;
      int Width, Height;
    };
    std::vector<TFit> fits;
    int lastRoot = -1;
    FSvcRichView->IterateRVItems_Forward(
        &root,
        [&](TCustomRVData& aData, TCustomRVItemInfo* anItem, int anItemNo, int) {
          CheckCancellation();
          if (&aData == &root) {
            lastRoot = anItemNo;
            layOutTo(anItemNo);
            const TRVDataLayout* dl = layout.Root();
            const int para = dl ? dl->ParaOfItem(anItemNo) : -1;
            if (para > 0) layout.ReleaseRootAbove(dl->Paras[size_t(para)]->Top, 512);
          } else {
            // A nested item belongs to the root item being visited, or to
            // the next one when nested items come first.
            layOutTo(lastRoot + 1);
          }
          auto* picture = dynamic_cast<TRVGraphicItemInfo*>(anItem);
          if (!picture || anItem->StyleNo != rvsPicture) return true;
          const QRectF box = layout.GetItemCoords(aData, anItemNo);
          if (box.isNull()) return true;
          const int left = int(ScaleToDpiTarget(box.left()));
          const int width = ScaleToDpiTarget(picture->GetImageWidth(style, 96));
          const int height = ScaleToDpiTarget(picture->GetImageHeight(style, 96));
          int room;
          if (dynamic_cast<TRVTableCellData*>(&aData)) {
            const TRVDataLayout* cell = layout.LayoutOf(aData);
            if (!cell) return true;
            room = ScaleToDpiTarget(int(cell->Width));
          } else {
            room = textWidth - left;
          }
          if (width <= room || width <= 0 || room <= 0) return true;
          const int newHeight = int(std::nearbyint(double(room) / width * height));
          fits.push_back({picture, int(qint64(room) * unitsPerInch / FDpiTarget),
                          int(qint64(newHeight) * unitsPerInch / FDpiTarget)});
          return true;
        },
        0);
    layout.Clear();
    for (const TFit& f : fits) {
      f.Picture->ImageWidth = f.Width;
      f.Picture->ImageHeight = f.Height;
    }
  });
}

// ---------------------------------------------------------------- finishing

void TXqvGeneratorBaseReport::LoadHeaderFooter(int aKind, const QByteArray& aStream) {
  QObject* editor = FRVHeaderFooter[aKind];
  TCustomRichViewEdit* edit = EditOf(editor);
  edit->RVData().Clear();
  // Inserted, so that the stream's styles merge into the shared style sheet
  // instead of replacing it.
  QString error;
  if (!aStream.isEmpty() && !RVInsertFromBytes(edit->RVData(), 0, aStream, &error))
    throw EInvalidOperation(QStringLiteral("A header or footer of the template could not be read: ") + error);
  edit->RVData().Normalize();
  XqvEditor->ReplaceLibraryItems(editor);
}

bool TXqvGeneratorBaseReport::DoAfterCompile() {
  return Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.DoAfterCompile", [&] {
    // The stored parts go with the run, whatever its end.
    struct TDrop {
      TXqvGeneratorBaseReport& G;
      ~TDrop() { G.DropBatches(); }
    } drop{*this};
    // What only the assembly needed goes before the pages are made.
    // (Swapped out: a cleared list keeps its room.)
    TXqvTopicsInfoArray().swap(FTopicsGenerated);
    TXqvTopicsInfoArray().swap(FTopicsGeneratedInToc);
    FHierarchyAll.clear();
    FHierarchyToc.clear();
    FTocIndex.clear();
    std::vector<int>().swap(FCheckpointAtLevel);
    std::vector<QString>().swap(FTopicAtLevel);
    std::vector<QString>().swap(FHelpIdAtLevel);
    FLevels.clear();
    FLastParentHelpId.clear();
    FRVReport->Clear();
    FRVReport->RichView().Clear();
    CheckCancellation();
    TCustomRichViewEdit* edit = EditOf(FRVEditor);
    TReportRichView& view = FRVReport->RichView();
    TRVDocumentData& report = view.RVData();

    // The body first: its styles merge into the report's style sheet, which
    // the headers and footers then load into.
    TRVDocumentData& doc = edit->RVData();
    // Stored parts keep the numbering of the editor's style sheet.
    if (!HasBatches()) doc.DeleteUnusedStyles(true, true, true);
    const TRVDocParameters parameters = doc.DocParameters;
    // Moved, not copied through a stream: a long document never exists
    // twice. The editor's layout goes first, as it refers to the items.
    edit->Layout().Clear();
    MoveDocument(doc, report);
    // The build's style overrides go onto the report's own style sheet: its
    // templates become the styles of the Word file, its text styles those
    // of every page.
    DoOverrideStyles(&view, true);
    XqvEditor->Clear(FRVEditor);
    edit->Format();
    report.DocParameters = parameters;

    for (QObject* hf : FRVHeaderFooter) EditOf(hf)->RVData().SetStyle(report.StylePtr());
    const TXqvReportTemplateHeadersFootersInfo& headers = FTemplateInfo->HeadersInfo;
    const TXqvReportTemplateHeadersFootersInfo& footers = FTemplateInfo->FootersInfo;
    // The default header and footer always, the others when the template
    // gives them content of their own.
    const QByteArray* streams[6] = {
        &headers.DefaultRVF,
        &footers.DefaultRVF,
        headers.FirstPageSameAsDefault ? nullptr : &headers.FirstPageRVF,
        footers.FirstPageSameAsDefault ? nullptr : &footers.FirstPageRVF,
        headers.EvenPagesSameAsDefault ? nullptr : &headers.EvenPagesRVF,
        footers.EvenPagesSameAsDefault ? nullptr : &footers.EvenPagesRVF};
    for (int k = 0; k < 6; ++k) {
      report.DeleteHeaderFooter(k);
      if (!streams[k]) continue;
      LoadHeaderFooter(k, *streams[k]);
      report.HeaderFooter(k).AssignData(EditOf(FRVHeaderFooter[k])->RVData());
    }
    report.BindNested();
    const bool result = DoFinishReport();
    TXqvGeneratorBase::DoAfterCompile();
    return result;
  });
}

// ---------------------------------------------------------------- file helpers

QString TXqvGeneratorBaseReport::TemporaryNameBeside(const QString& aFileName) {
  const QFileInfo fi(aFileName);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
         QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

bool TXqvGeneratorBaseReport::MoveFileOver(const QString& aFrom, const QString& aTo) {
  return std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) == 0;
}

int TXqvGeneratorBaseReport::ScreenDpi() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const int ppi = int(std::lround(s->logicalDotsPerInch()));
      if (ppi > 0) return ppi;
    }
  return 96;
}

// ---------------------------------------------------------------- page numbers

void TXqvGeneratorBaseReport::UpdatePageNumbers() {
  Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.UpdatePageNumbers", [&] {
    if (BoolVariable(QStringLiteral("HideToc"), false)) return;
    Log(XqvTr("Updating the table of contents") + QStringLiteral("..."), LT::ltInfo);
    FContentsPages = TopicCheckpointPages();
    FPageNumbersKnown = true;
    WritePageNumbers(FRVReport->RichView().RVData());
    if (!HasBatches()) FContentsPages.clear();
  });
}

void TXqvGeneratorBaseReport::WritePageNumbers(TCustomRVData& aData) {
  Traced(FSvcDebugLogging.get(), "TXqvGeneratorBaseReport.UpdatePageNumbers", [&] {
    const QHash<QString, int>& checkpointToPage = FContentsPages;
    FSvcRichView->IterateRVItems_Backward(
        &aData,
        [&](TCustomRVData& aData, TCustomRVItemInfo* anItem, int anItemNo, int) {
          CheckCancellation();
          if (!anItem->Tag.startsWith(kPagePrefix)) return true;
          const QString topicId = anItem->Tag.mid(2);
          const int page = checkpointToPage.value(kTopicPrefix + XqvTopics->GetTopicHelpId(topicId), 0);
          if (page <= 0) return true;
          const QString text = QString::number(page);
          anItem->SetExtraCustomProperty(QStringLiteral("xqvpagenb"), text);
          aData.SetItemText(anItemNo, text);
          if (auto* label = dynamic_cast<TRVLabelItemInfo*>(anItem)) label->Text = text;
          anItem->Tag = TopicLinkTag(topicId);
          return true;
        },
        0);
  });
}

QHash<QString, int> TXqvGeneratorBaseReport::TopicCheckpointPages() {
  TRVDocumentData& data = FRVReport->RichView().RVData();
  QHash<QString, int> checkpointToPage;
  for (int i = 0; i < data.ItemCount(); ++i) {
    const TRVCheckpoint* cp = data.GetItemCheckpoint(i);
    if (!cp || !cp->Name.startsWith(kTopicPrefix)) continue;
    try {
      const int page = FRVReport->GetPageNo(data, i, data.GetItem(i)->IsText() ? 1 : 0);
      if (page >= 0) checkpointToPage.insert(cp->Name, page);
    } catch (const std::exception& e) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("UpdateCheckPointToPage"));
    }
  }
  return checkpointToPage;
}

int TXqvGeneratorBaseReport::GetTopicTitlePageNb(const QString& aTopicId) {
  if (!XqvTopics) return -1;
  const QString name = kTopicPrefix + XqvTopics->GetTopicHelpId(aTopicId);
  TRVDocumentData& data = FRVReport->RichView().RVData();
  for (int i = 0; i < data.ItemCount(); ++i) {
    const TRVCheckpoint* cp = data.GetItemCheckpoint(i);
    if (!cp || cp->Name != name) continue;
    try {
      return FRVReport->GetPageNo(data, i, data.GetItem(i)->IsText() ? 1 : 0);
    } catch (const std::exception& e) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("GetTopicTitlePageNb exception"));
    }
  }
  return -1;
}

bool TXqvGeneratorBaseReport::GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage,
                                                 QString& aBookmarkName) {
  TXqvTopicsInfo topic;
  if (!FSvcGeneratorCache || !FSvcGeneratorCache->GetTopicInfo(aTopicId, topic)) return false;
  aTitle = topic.Caption;
  aBookmarkName = kTopicPrefix + topic.HelpId;
  aPage = -1;
  for (const auto& cp : FCheckpointList)
    if (cp->HasName(aBookmarkName, Qt::CaseInsensitive)) {
      aPage = cp->PageIndex();
      break;
    }
  return true;
}
