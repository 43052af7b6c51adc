// TXqvEditor: swapping library item references for their content while a
// build is generated, refreshing the items that show one library item, and
// the data-level item replacement both rely on.
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Parallel.h"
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

// What the replacement does with an item depends on its class alone: the
// type tests run once per class, in the order the walk gives them, so that
// an item costs one look-up instead of every cast. Pictures are none of the
// walk's, but tell it that the picture import after it has work.
enum class TReplaceKind : unsigned char {
  None,
  Picture,
  Separator,
  Variable,
  DocumentOrSnippet,
  DynamicContent,
  RawCode,
  Counter,
  Table
};

TReplaceKind ReplaceKindOf(const TCustomRVItemInfo& anItem) {
  thread_local std::unordered_map<const std::type_info*, TReplaceKind> known;
  const auto [at, fresh] = known.try_emplace(&typeid(anItem), TReplaceKind::None);
  if (fresh) {
    const TCustomRVItemInfo* p = &anItem;
    using K = TReplaceKind;
    at->second = dynamic_cast<const TXqvRVItemInvisibleTopicSeparator*>(p) ? K::Separator
                 : dynamic_cast<const TXqvRVItemLibVariable*>(p)           ? K::Variable
                 : dynamic_cast<const TXqvRVItemLibDocument*>(p) || dynamic_cast<const TXqvRVItemLibSnippet*>(p)
                     ? K::DocumentOrSnippet
                 : dynamic_cast<const TXqvRVItemLibDynamicContent*>(p) ? K::DynamicContent
                 : dynamic_cast<const TXqvRVItemLibRawCode*>(p)        ? K::RawCode
                 : dynamic_cast<const TXqvRVItemLibCounter*>(p)        ? K::Counter
                 : dynamic_cast<const TRVTableItemInfo*>(p)            ? K::Table
                 : XqvIsPictureToImport(anItem)                        ? K::Picture
                                                                       : K::None;
  }
  return at->second;
}

// Whether replacing an item of the kind may read the current topic (a
// variable naming the topic, a snippet or a script, ...): all but the
// separators, which move it, and the tables, whose cells are walked.
bool MayReadTopic(TReplaceKind aKind) {
  return aKind != TReplaceKind::None && aKind != TReplaceKind::Picture && aKind != TReplaceKind::Separator &&
         aKind != TReplaceKind::Table;
}

// Whether the walk has anything to do in a cell: most tables hold text
// only, and a cell of text, pictures and items of no kind of the walk's
// is left as it is (aPictures tells of its pictures).
bool CellNeedsWalk(const TCustomRVData& aCell, bool& aPictures) {
  for (int i = aCell.ItemCount() - 1; i >= 0; --i) {
    const TCustomRVItemInfo* item = aCell.GetItem(i);
    if (!item) return true;
    if (item->IsText()) continue;
    const TReplaceKind kind = ReplaceKindOf(*item);
    if (kind == TReplaceKind::Picture)
      aPictures = true;
    else if (kind != TReplaceKind::None)
      return true;
  }
  return false;
}

// What the walk of a long root (a whole build's topics) does with each of
// its items, worked out side by side before it: the walk does next to
// nothing with most items, so reaching them is most of its work, and a
// table's cells are reached through several pointers each.
enum class TAhead : unsigned char {
  Live,        // worked out by the walk itself
  Skip,        // text, or an item of no kind of the walk's
  Picture,     // a picture to import
  Separator,   // a topic separator
  QuietTable,  // a table none of whose cells needs a walk
  QuietTableWithPictures
};

class TRootAhead {
 public:
  explicit TRootAhead(const TCustomRVData& aRoot) {
    const int n = aRoot.ItemCount();
    // Each entry is written by its part: the memory is first touched there.
    FItems.reset(new const TCustomRVItemInfo*[size_t(n)]);
    FCodes.reset(new TAhead[size_t(n)]);
    FCount = n;
    constexpr int kItemsPerPart = 1 << 13;
    XqvParallelFor((n + kItemsPerPart - 1) / kItemsPerPart, [&](int k) {
      const int from = k * kItemsPerPart, to = std::min(n, from + kItemsPerPart);
      constexpr int kAhead = 16;
      for (int j = from; j < to; ++j) {
        if (j + kAhead < to) __builtin_prefetch(aRoot.GetItem(j + kAhead));
        const TCustomRVItemInfo* item = aRoot.GetItem(j);
        FItems[size_t(j)] = item;
        FCodes[size_t(j)] = CodeOf(item);
      }
    });
  }
  // The code for item i, which must still be the item seen beforehand.
  TAhead At(int i, const TCustomRVItemInfo* anItem) const {
    return FValid && i >= 0 && i < FCount && FItems[size_t(i)] == anItem ? FCodes[size_t(i)] : TAhead::Live;
  }
  bool Valid() const { return FValid; }
  // The document may have changed anywhere: the walk works every item out.
  void Forget() { FValid = false; }

 private:
  static TAhead CodeOf(const TCustomRVItemInfo* anItem) {
    if (!anItem) return TAhead::Live;
    if (anItem->IsText()) return TAhead::Skip;
    switch (ReplaceKindOf(*anItem)) {
      case TReplaceKind::None: return TAhead::Skip;
      case TReplaceKind::Picture: return TAhead::Picture;
      case TReplaceKind::Separator: return TAhead::Separator;
      case TReplaceKind::Table: {
        if (anItem->StyleNo != rvsTable) return TAhead::QuietTable;  // the walk looks at no cell of it
        const auto* table = static_cast<const TRVTableItemInfo*>(anItem);
        bool pictures = false;
        for (int r = table->RowCount() - 1; r >= 0; --r)
          for (int c = table->ColCount() - 1; c >= 0; --c)
            if (const TRVTableCellData* cell = table->Cell(r, c); cell && CellNeedsWalk(*cell, pictures))
              return TAhead::Live;
        return pictures ? TAhead::QuietTableWithPictures : TAhead::QuietTable;
      }
      default: return TAhead::Live;
    }
  }

  std::unique_ptr<const TCustomRVItemInfo*[]> FItems;
  std::unique_ptr<TAhead[]> FCodes;
  int FCount = 0;
  bool FValid = true;
};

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

// The walk follows the topic separators without moving the topics' cursor
// at each one (a build passes one per topic, and most topics hold nothing
// that reads the current topic): it keeps the topic the cursor would be on,
// and moves the cursor there before an item that may read it, and at the
// end. A separator whose id names no topic leaves the cursor where it was,
// as moving to it would.
struct TXqvEditor::TReplaceRun {
  QObject* Control = nullptr;
  TCustomRichViewEdit* Edit = nullptr;
  QString LastAnnouncedTopic;
  bool Edited = false;
  int Depth = 0;  // of the document being walked: 0 the root, 1 a cell of it, ...
  // The current topic as the cursor has it once the pending move is made.
  QString Topic;
  // Topic's caption when a separator read it (nothing ran since); else read
  // when it is announced.
  QString TopicCaption;
  bool CaptionKnown = false;
  // The topic the cursor is still to be moved to; empty: none.
  QString PendingTopic;
  // Whether the picture import after the walk may find anything: a picture
  // was met, or an item was replaced (its content may bring pictures).
  bool PicturesPossible = false;
  // The root's items worked out beforehand (a long root only).
  std::unique_ptr<TRootAhead> Ahead;

  void PassSeparator(const QString& aTopicId) {
    bool found = false;
    QString caption = XqvTopics->FindTopicCaption(aTopicId, found);
    if (!found) return;
    Topic = aTopicId;
    TopicCaption = std::move(caption);
    CaptionKnown = true;
    PendingTopic = aTopicId;
  }
  // Moves the cursor where the separators passed put it.
  void SettleTopic() {
    if (PendingTopic.isEmpty()) return;
    const QString id = std::exchange(PendingTopic, QString());
    if (XqvTopics) XqvTopics->SetCurrentTopic(id);
  }
  // After a replacement, which may have moved the cursor or renamed topics.
  void ReadTopicAgain() {
    Topic = XqvTopics ? XqvTopics->GetCurrentTopic() : QString();
    CaptionKnown = false;
  }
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
      run.ReadTopicAgain();
      constexpr int kAheadFrom = 1 << 15;
      if (e->RVData().ItemCount() >= kAheadFrom && XqvParallelThreads() > 1)
        run.Ahead = std::make_unique<TRootAhead>(e->RVData());
      bool result = DoReplaceLibraryItems(run, e->RVData());
      run.Ahead.reset();
      if (run.Edited) {
        TRVEditor& ed = e->Editor();
        // Edits in place of the data no longer match the undo steps.
        ed.ClearUndo();
        ed.SetCaretIn(e->RVData(), 0, e->RVData().GetOffsBeforeItem(0));
      }
      // A document without pictures, of which nothing was replaced, holds
      // none to import: the import's own walk would find nothing.
      if (run.PicturesPossible) XqvImportImagesToLibrary(anEditor);
      return result;
    } catch (...) {
      // The cursor is where the separators passed put it, however the walk ended.
      try {
        run.SettleTopic();
      } catch (...) {
      }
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
    if (!CurrentGenerator || !XqvTopics || aRun.Topic == aRun.LastAnnouncedTopic) return;
    aRun.LastAnnouncedTopic = aRun.Topic;
    const QString caption = aRun.CaptionKnown ? aRun.TopicCaption : XqvTopics->GetTopicCaption(aRun.Topic);
    CurrentGenerator->Log(QStringLiteral("Updating topic \"") + caption + QLatin1Char('"'),
                          TXqvGeneratorLogType::ltVolatile);
  };
  bool announced = false;
  // Items asked for early: the walk does next to nothing per item, so the
  // item asked for must lie further on than in the other walks.
  constexpr int kAhead = 32;
  for (int i = aData.ItemCount() - 1; i >= 0; --i) {
    if (i >= aData.ItemCount()) continue;
    const bool known = aRun.Depth == 0 && aRun.Ahead && aRun.Ahead->Valid();
    // (the items worked out beforehand are mostly not reached at all)
    if (i >= kAhead && !known) __builtin_prefetch(aData.GetItem(i - kAhead));
    TCustomRVItemInfo* item = aData.GetItem(i);
    const TAhead ahead = known ? aRun.Ahead->At(i, item) : TAhead::Live;
    // A table whose cells were found to need no walk.
    bool quietTable = false;
    TReplaceKind kind = TReplaceKind::None;
    switch (ahead) {
      case TAhead::Skip: continue;
      case TAhead::Picture: aRun.PicturesPossible = true; continue;
      case TAhead::Separator: kind = TReplaceKind::Separator; break;
      case TAhead::QuietTableWithPictures: aRun.PicturesPossible = true; [[fallthrough]];
      case TAhead::QuietTable:
        kind = TReplaceKind::Table;
        quietTable = true;
        break;
      case TAhead::Live:
        if (item && item->IsText()) continue;  // most items; a type test costs more
        kind = item ? ReplaceKindOf(*item) : TReplaceKind::None;
        // Items of a class that no test below takes (list markers, breaks, ...)
        // log nothing and change no topic either.
        if (item && kind == TReplaceKind::None) continue;
        if (kind == TReplaceKind::Picture) {
          aRun.PicturesPossible = true;
          continue;
        }
        break;
    }
    bool readsTopic = MayReadTopic(kind);
    if (readsTopic) aRun.SettleTopic();
    announce();
    announced = true;
    TCustomRVItemInfo* const seen = item;
    item = aData.GetItem(i);
    if (!item) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(
            Exception(QStringLiteral("No item at %1").arg(i)),
            QStringLiteral("TXqvEditor.ReplaceLibraryItems._DoReplaceLibraryItems.Table"));
      continue;
    }
    if (item != seen) {  // (what took the log line changed the document)
      if (aRun.Ahead) aRun.Ahead->Forget();
      quietTable = false;
      kind = ReplaceKindOf(*item);
      if (kind == TReplaceKind::Picture) aRun.PicturesPossible = true;
      if (!readsTopic && MayReadTopic(kind)) aRun.SettleTopic();
      readsTopic = readsTopic || MayReadTopic(kind);
    }
    switch (kind) {
      case TReplaceKind::Separator: {
        const auto* sep = static_cast<TXqvRVItemInvisibleTopicSeparator*>(item);
        if (!sep->Text.isEmpty() && XqvTopics) aRun.PassSeparator(sep->Text);
        break;
      }
      case TReplaceKind::Variable: {
        auto* var = static_cast<TXqvRVItemLibVariable*>(item);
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
        break;
      }
      case TReplaceKind::DocumentOrSnippet: {
        const QString id = static_cast<TXqvRVItemFromLib*>(item)->LibItemId();
        // What the editor puts in may join the items before it.
        if (aRun.Ahead) aRun.Ahead->Forget();
        deletePlaceholder(i);
        if (!InsertFileFromLibraryItem(aRun.Control, id, false)) result = false;
        break;
      }
      case TReplaceKind::DynamicContent:
        if (aRun.Ahead) aRun.Ahead->Forget();  // (as a document or snippet)
        if (!DoReplaceDynamicContent(aRun, aData, i, static_cast<TXqvRVItemLibDynamicContent*>(item)->LibItemId()))
          result = false;
        break;
      case TReplaceKind::RawCode:
        if (XqvGeneratorAs<IXqvGenerator_Report>()) {
          QString text;
          if (!static_cast<TXqvRVItemLibRawCode*>(item)->GetTextContent(text)) text.clear();
          ReplaceItemWithText(aData, i, text);
          aRun.Edited = true;
        }
        break;
      case TReplaceKind::Counter: {
        auto* counter = static_cast<TXqvRVItemLibCounter*>(item);
        aData.SetCheckpointInfo(i, QString(), counter->BookmarkName(), false);
        if (FSvcStrings)
          counter->Text = FSvcStrings->FormatCounterCaption(
              counter->LibItemCaptionFormatWithCaption(), counter->LibItemCaptionFormatWithoutCaption(),
              counter->GeneratedCountValue, counter->Caption(), counter->LibItemName(), false);
        aRun.Edited = true;
        break;
      }
      case TReplaceKind::Table:
        if (item->StyleNo == rvsTable && !quietTable) {
          auto* table = static_cast<TRVTableItemInfo*>(item);
          ++aRun.Depth;
          for (int r = table->RowCount() - 1; r >= 0; --r)
            for (int c = table->ColCount() - 1; c >= 0; --c)
              if (TRVTableCellData* cell = table->Cell(r, c); cell && CellNeedsWalk(*cell, aRun.PicturesPossible))
                if (!DoReplaceLibraryItems(aRun, *cell)) result = false;
          --aRun.Depth;
        }
        break;
      case TReplaceKind::None:
      case TReplaceKind::Picture: break;
    }
    if (readsTopic) {
      aRun.PicturesPossible = true;
      aRun.ReadTopicAgain();
    }
  }
  // A cell whose items all were skipped changed no topic: the table holding
  // it was announced before its cells, and every walk that handled an item
  // announces at its end, so nothing new can be said here.
  if (aRun.Depth == 0) aRun.SettleTopic();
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
