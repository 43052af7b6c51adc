// TXqvEditor: swapping library item references for their content while a
// build is generated, refreshing the items that show one library item, and
// the data-level item replacement both rely on.
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <typeinfo>
#include <unordered_map>

#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.Traced.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Xqv_Variables.h"

namespace {

// Which of the replacement's type tests an item passes first depends on its
// class alone: the tests run once per class, so that the many items that
// none takes cost one look-up instead of every cast.
enum class TReplaceKind : unsigned char { None, Some };

TReplaceKind ReplaceKindOf(const TCustomRVItemInfo& anItem) {
  thread_local std::unordered_map<const std::type_info*, TReplaceKind> known;
  const auto [at, fresh] = known.try_emplace(&typeid(anItem), TReplaceKind::None);
  if (fresh) {
    const TCustomRVItemInfo* p = &anItem;
    const bool some = dynamic_cast<const TXqvRVItemInvisibleTopicSeparator*>(p) ||
                      dynamic_cast<const TXqvRVItemLibVariable*>(p) || dynamic_cast<const TXqvRVItemLibDocument*>(p) ||
                      dynamic_cast<const TXqvRVItemLibSnippet*>(p) ||
                      dynamic_cast<const TXqvRVItemLibDynamicContent*>(p) ||
                      dynamic_cast<const TXqvRVItemLibRawCode*>(p) || dynamic_cast<const TXqvRVItemLibCounter*>(p) ||
                      dynamic_cast<const TRVTableItemInfo*>(p);
    at->second = some ? TReplaceKind::Some : TReplaceKind::None;
  }
  return at->second;
}

constexpr int kFileSource = 2;
// A dynamic content file larger than this is not read as a script.
constexpr qint64 kMaxScriptFileBytes = 64 * 1024 * 1024;

TCustomRichViewEdit* EditOf(QObject* anObject) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject)); }

// A script file as text: the encoding its byte-order mark names, else
// UTF-8, else (bytes that are no valid UTF-8) the local 8-bit code page.
bool ReadScriptFile(const QString& aPath, QString& aText) {
  QFile f(aPath);
  if (!QFileInfo(aPath).isFile() || f.size() > kMaxScriptFileBytes || !f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  if (auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder d(*bom);
    aText = d(bytes);
    return true;
  }
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(bytes);
  aText = utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
  return true;
}

// Runs aBody with the running generator's log indented one level more.
template <class F>
auto WithLogIndent(F&& aBody) -> decltype(aBody()) {
  TXqvGeneratorAbstract* g = CurrentGenerator;
  if (g) g->LogIndent(true);
  struct TOutdent {
    TXqvGeneratorAbstract* G;
    ~TOutdent() {
      if (G) G->LogIndent(false);
    }
  } outdent{g};
  return aBody();
}

}  // namespace

struct TXqvEditor::TReplaceRun {
  QObject* Control = nullptr;
  TCustomRichViewEdit* Edit = nullptr;
  QString LastAnnouncedTopic;
  bool Edited = false;
  int Depth = 0;  // of the document being walked: 0 the root, 1 a cell of it, ...
};

// ---------------------------------------------------------- data-level steps

void TXqvEditor::ReplaceItemInPlace(TCustomRVData& aData, int anItemNo, std::unique_ptr<TCustomRVItemInfo> aNewItem) {
  if (!aNewItem || !aData.IsValidItemNo(anItemNo)) return;
  TCustomRVItemInfo* old = aData.GetItem(anItemNo);
  const bool pageBreak = old->PageBreakBefore();
  const bool sameAsPrev = old->SameAsPrev();
  const bool lineBreak = !sameAsPrev && old->BR();
  const int textStyle = old->IsText() ? old->StyleNo : old->GetAssociatedTextStyleNo();
  const int paraNo = old->ParaNo;
  const QString tag = old->Tag;
  aNewItem->Assign(*old);
  aNewItem->SetOption(rvioSameAsPrev, sameAsPrev);
  aNewItem->SetOption(rvioBR, lineBreak);
  aNewItem->SetOption(rvioPageBreakBefore, pageBreak);
  if (aNewItem->IsText())
    aNewItem->StyleNo = qMax(0, textStyle);
  else if (textStyle >= 0)
    aNewItem->SetAssociatedTextStyleNo(textStyle);
  aNewItem->ParaNo = paraNo;
  aNewItem->Tag = tag;
  // An anchor on the old item stays where it was.
  if (old->Checkpoint && !aNewItem->Checkpoint) aNewItem->Checkpoint = std::move(old->Checkpoint);
  aData.ReplaceItem(anItemNo, std::move(aNewItem));
}

void TXqvEditor::ReplaceItemWithText(TCustomRVData& aData, int anItemNo, const QString& aText) {
  if (!aData.IsValidItemNo(anItemNo)) return;
  auto text = std::make_unique<TRVTextItemInfo>(0);
  text->ItemText = aText;
  ReplaceItemInPlace(aData, anItemNo, std::move(text));
}

// ------------------------------------------------------------- replacement

bool TXqvEditor::ReplaceLibraryItems(QObject* anEditor) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e || !e->CanChange()) return true;
  // The layer keeps the item list current at all times, so no layout is
  // built before the walk (the document is laid out when it is written).
  return WithLogIndent([&]() -> bool {
    TReplaceRun run;
    run.Control = anEditor;
    run.Edit = e;
    try {
      bool result = DoReplaceLibraryItems(run, e->RVData());
      if (run.Edited) {
        TRVEditor& ed = e->Editor();
        // Edits in place of the data no longer match the undo steps.
        ed.ClearUndo();
        ed.SetCaretIn(e->RVData(), 0, e->RVData().GetOffsBeforeItem(0));
      }
      XqvImportImagesToLibrary(anEditor);
      return result;
    } catch (...) {
      return false;
    }
  });
}

bool TXqvEditor::DoReplaceLibraryItems(TReplaceRun& aRun, TCustomRVData& aData) {
  bool result = true;
  TRVEditor& ed = aRun.Edit->Editor();
  // Deletes item i through the editor so that the caret is where it was.
  auto deletePlaceholder = [&](int i) {
    ed.SetCaretIn(aData, i, 0);
    ed.SetSelectionBounds(i, 0, i, 1);
    ed.DeleteSelection();
    aRun.Edited = true;
  };
  // The line naming a topic comes before anything logged for its items. Text
  // items (most of them) log nothing and change no topic, so the current
  // topic is looked at before the other items and at the end only.
  auto announce = [&] {
    if (!CurrentGenerator || !XqvTopics) return;
    const QString topic = XqvTopics->GetCurrentTopic();
    if (topic != aRun.LastAnnouncedTopic) {
      aRun.LastAnnouncedTopic = topic;
      CurrentGenerator->Log(QStringLiteral("Updating topic \"%1\"").arg(XqvTopics->GetTopicCaption(topic)),
                            TXqvGeneratorLogType::ltVolatile);
    }
  };
  bool announced = false;
  constexpr int kAhead = 8;  // items asked for early, as in the other walks
  for (int i = aData.ItemCount() - 1; i >= 0; --i) {
    if (i >= aData.ItemCount()) continue;
    if (i >= kAhead) __builtin_prefetch(aData.GetItem(i - kAhead));
    TCustomRVItemInfo* item = aData.GetItem(i);
    if (item && item->IsText()) continue;  // most items; a type test costs more
    // Items of a class that no test below takes (list markers, breaks, ...)
    // log nothing and change no topic either.
    if (item && ReplaceKindOf(*item) == TReplaceKind::None) continue;
    announce();
    announced = true;
    item = aData.GetItem(i);
    if (!item) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(
            Exception(QStringLiteral("No item at %1").arg(i)),
            QStringLiteral("TXqvEditor.ReplaceLibraryItems._DoReplaceLibraryItems.Table"));
      continue;
    }
    if (ReplaceKindOf(*item) == TReplaceKind::None) continue;
    if (auto* sep = dynamic_cast<TXqvRVItemInvisibleTopicSeparator*>(item)) {
      if (!sep->Text.isEmpty() && XqvTopics) XqvTopics->SetCurrentTopic(sep->Text);
    } else if (auto* var = dynamic_cast<TXqvRVItemLibVariable*>(item)) {
      const QString id = var->LibItemId();
      const bool page = id == QLatin1String(kXqvSysVarCurrentPageNumber);
      if (page || id == QLatin1String(kXqvSysVarTotalNumberOfPages)) {
        const int style = qMax(0, var->GetAssociatedTextStyleNo());
        std::unique_ptr<TCustomRVItemInfo> number;
        if (page)
          number = std::make_unique<TXqvRVPageNumberItem>(style, QString());
        else
          number = std::make_unique<TXqvRVTotalPagesNumberItem>(style, QString());
        ReplaceItemInPlace(aData, i, std::move(number));
      } else {
        ReplaceItemWithText(aData, i, var->GetVariableValue());
      }
      aRun.Edited = true;
    } else if (dynamic_cast<TXqvRVItemLibDocument*>(item) || dynamic_cast<TXqvRVItemLibSnippet*>(item)) {
      const QString id = static_cast<TXqvRVItemFromLib*>(item)->LibItemId();
      deletePlaceholder(i);
      if (!InsertFileFromLibraryItem(aRun.Control, id, false)) result = false;
    } else if (auto* dyn = dynamic_cast<TXqvRVItemLibDynamicContent*>(item)) {
      if (!DoReplaceDynamicContent(aRun, aData, i, dyn->LibItemId())) result = false;
    } else if (auto* raw = dynamic_cast<TXqvRVItemLibRawCode*>(item)) {
      if (XqvGeneratorAs<IXqvGenerator_Report>()) {
        QString text;
        if (!raw->GetTextContent(text)) text.clear();
        ReplaceItemWithText(aData, i, text);
        aRun.Edited = true;
      }
    } else if (auto* counter = dynamic_cast<TXqvRVItemLibCounter*>(item)) {
      aData.SetCheckpointInfo(i, QString(), counter->BookmarkName(), false);
      if (FSvcStrings)
        counter->Text = FSvcStrings->FormatCounterCaption(
            counter->LibItemCaptionFormatWithCaption(), counter->LibItemCaptionFormatWithoutCaption(),
            counter->GeneratedCountValue, counter->Caption(), counter->LibItemName(), false);
      aRun.Edited = true;
    } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item); table && item->StyleNo == rvsTable) {
      ++aRun.Depth;
      for (int r = table->RowCount() - 1; r >= 0; --r)
        for (int c = table->ColCount() - 1; c >= 0; --c)
          if (TRVTableCellData* cell = table->Cell(r, c))
            if (!DoReplaceLibraryItems(aRun, *cell)) result = false;
      --aRun.Depth;
    }
  }
  // A cell whose items all were skipped changed no topic: the table holding
  // it was announced before its cells, and every walk that handled an item
  // announces at its end, so nothing new can be said here (a cell is walked
  // for each of the many tables of a build).
  if (aRun.Depth == 0 || announced) announce();
  return result;
}

bool TXqvEditor::DoReplaceDynamicContent(TReplaceRun& aRun, TCustomRVData& aData, int anItemNo, const QString& anId) {
  TRVEditor& ed = aRun.Edit->Editor();
  ed.SetCaretIn(aData, anItemNo, 0);
  ed.SetSelectionBounds(anItemNo, 0, anItemNo, 1);
  ed.DeleteSelection();
  aRun.Edited = true;
  if (!CurrentGenerator || !XqvLibraryItems) return false;
  const QString caption = XqvLibraryItems->GetItemCaption(anId);
  QString script;
  if (XqvLibraryItems->GetItemSource(anId) == kFileSource) {
    if (!ReadScriptFile(XqvLibraryItems->GetItemUrlFileAbsolute(anId), script)) {
      CurrentGenerator->Log(QStringLiteral("The file \"%1\" couldn't be found on this system.").arg(caption),
                            TXqvGeneratorLogType::ltWarning);
      return false;
    }
  } else {
    script = XqvLibraryItems->GetItemContentAsText(anId);
  }
  try {
    const QString html =
        CurrentGenerator->RunBuiltInScript(script, QStringLiteral("%1: \"%2\"").arg(XqvTr("Dynamic Content"), caption));
    InsertContentFromHTML(aRun.Control, html);
  } catch (const std::exception& x) {
    const auto* ex = dynamic_cast<const Exception*>(&x);
    CurrentGenerator->Log(ex ? ex->Message() : QString::fromLocal8Bit(x.what()), TXqvGeneratorLogType::ltError);
  }
  return true;
}

// ------------------------------------------------------------------ refresh

void TXqvEditor::UpdateLibraryItem(QObject* anEditor, const QString& anItemId) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e) return;
  Traced(QStringLiteral("TXqvEditor.UpdateLibraryItem(OBJECT, \"%1\")").arg(anItemId), [&] {
    TRVEditor& ed = e->Editor();
    ed.BeginUpdate();
    struct TUnlock {
      TCustomRichViewEdit* E;
      ~TUnlock() {
        E->Editor().EndUpdate();
        E->Format();
      }
    } unlock{e};
    auto visit = [&](TCustomRVData& aData, TCustomRVItemInfo* anItem, int anItemNo) {
      if (!anItem || aData.FindItem(anItem) < 0) return true;
      auto* lib = dynamic_cast<TXqvRVItemFromLib*>(anItem);
      auto* pic = dynamic_cast<TRVGraphicItemInfo*>(anItem);
      // Reference items carry the id as their own property, library
      // pictures as their name; older documents may carry it as the tag.
      const bool shows = anItem->Tag == anItemId || (lib && lib->LibItemId() == anItemId) ||
                         (pic && pic->ItemText == anItemId);
      if (!shows) return true;
      if (pic) {
        TRVPictureNeededEvent& needed = e->OnRVFPictureNeeded();
        if (e->CanChange() && needed) {
          QByteArray data;
          QString format;
          if (needed(aData, pic->ItemText, pic, -1, -1, data, format)) {
            pic->GraphicData = data;
            pic->GraphicFormat = format;
            pic->ImageFileName.clear();
            e->Change();
          }
        }
      } else if (auto* var = dynamic_cast<TXqvRVItemLibVariable*>(anItem)) {
        TXqvLibraryItemsCacheInfo* info = XqvLibraryItemsCache ? XqvLibraryItemsCache->GetItemFromCache(anItemId) : nullptr;
        if (info && e->CanChange()) {
          var->Text = info->Caption();
          e->Change();
        }
      }
      (void)anItemNo;
      return true;
    };
    if (FSvcRichView)
      FSvcRichView->IterateRVItems_Backward(
          &e->RVData(), [&](TCustomRVData& d, TCustomRVItemInfo* it, int n, int) { return visit(d, it, n); }, 0);
    else
      e->RVData().IterateBackward([&](TCustomRVData& d, int n) { return visit(d, d.GetItem(n), n); });
  });
}
