#pragma once
// Document data: the item list of a document or of a nested document (a
// table cell, a note, a header or footer), with paragraph access,
// checkpoints, insertion and deletion by index, list numbering, walks over
// nested data and plain-text output. The root document owns the style sheet
// and the stream settings.
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.MarkdownProperties.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TRVStyle;
class TRVDocumentData;
class TRVImageList;

class TCustomRVData {
 public:
  TCustomRVData() = default;
  TCustomRVData(const TCustomRVData&) = delete;
  TCustomRVData& operator=(const TCustomRVData&) = delete;
  virtual ~TCustomRVData();

  // ---- structure
  // The item (table, note) that holds this data, and the data that holds
  // that item; both nullptr for a root document.
  TCustomRVItemInfo* GetParentItem() const { return FParentItem; }
  TCustomRVData* GetParentData() const { return FParentData; }
  void SetParent(TCustomRVData* aData, TCustomRVItemInfo* aItem) { FParentData = aData; FParentItem = aItem; }
  virtual TRVDocumentData* GetRootData();
  const TRVDocumentData* GetRootData() const { return const_cast<TCustomRVData*>(this)->GetRootData(); }
  TRVStyle* GetRVStyle() const;
  // Nesting depth (0 for a root document).
  int GetNestingLevel() const;

  // ---- items
  int ItemCount() const { return int(FItems.size()); }
  bool IsValidItemNo(int i) const { return i >= 0 && i < ItemCount(); }
  TCustomRVItemInfo* GetItem(int i) const { return FItems[size_t(i)].get(); }
  int GetItemStyle(int i) const { return FItems[size_t(i)]->StyleNo; }
  QString GetItemText(int i) const { return FItems[size_t(i)]->ItemText; }
  void SetItemText(int i, const QString& aText) { FItems[size_t(i)]->ItemText = aText; }
  QString GetItemTag(int i) const { return FItems[size_t(i)]->Tag; }
  void SetItemTag(int i, const QString& aTag) { FItems[size_t(i)]->Tag = aTag; }
  int FindItem(const TCustomRVItemInfo* aItem) const;

  // ---- paragraphs
  bool IsParaStart(int i) const;            // first item of a paragraph
  bool IsFromNewLine(int i) const;          // starts a paragraph or a line
  int GetFirstParaItem(int i) const;        // first item of i's paragraph
  int GetLastParaItem(int i) const;         // last item of i's paragraph
  int GetItemPara(int i) const;             // paragraph style of i's paragraph
  bool PageBreaksBeforeItems(int i) const { return FItems[size_t(i)]->PageBreakBefore(); }
  // Offsets inside an item: a text item runs from 1 to length + 1, any other
  // item from 0 (before it) to 1 (after it).
  int GetOffsBeforeItem(int i) const;
  int GetOffsAfterItem(int i) const;

  // ---- adding at the end (not undoable). aParaNo -1 continues the
  // current paragraph; 0 or more starts a paragraph in that style.
  void AddItem(const QString& aName, TRVItemPtr aItem);
  void AddNL(const QString& aText, int aStyleNo, int aParaNo, const QString& aTag = {});
  // Text with line breaks: each line becomes a paragraph (FirstParaNo for
  // the first, OtherParaNo for the others), or with aAsSingleParagraph a
  // line of one paragraph; tabs become tab items.
  void AddTextNL(const QString& aText, int aStyleNo, int aFirstParaNo, int aOtherParaNo,
                 bool aAsSingleParagraph = false, const QString& aTag = {});
  void AddBreak(int aLineWidth, TRVColor aColor, int aParaNo = 0);
  TRVGraphicItemInfo* AddPicture(const QString& aName, int aParaNo = -1, TRVVAlign aVAlign = TRVVAlign::rvvaBaseline);
  void AddTab(int aTextStyleNo, int aParaNo = -1);
  TRVMarkerItemInfo* AddListMarker(int aListNo, int aLevel, int aStartFrom, int aParaNo, bool aReset = false);

  // ---- insertion and deletion by index (not undoable).
  // Puts aItems at aIndex. Paragraph flags stay as the items have them; the
  // first item of the data is always made a paragraph start.
  void InsertItems(int aIndex, TRVItemList&& aItems);
  void InsertItem(int aIndex, TRVItemPtr aItem);
  // Removes and answers the items [aFirst, aFirst + aCount). The item after
  // the range takes over the paragraph start of a removed paragraph start.
  TRVItemList TakeItems(int aFirst, int aCount, bool aRepairParagraph = true);
  void DeleteItems(int aFirst, int aCount, bool aRepairParagraph = true);
  TRVItemPtr ReplaceItem(int aIndex, TRVItemPtr aItem);
  void Clear();
  // Deep copies of [aFirst, aFirst + aCount).
  TRVItemList CopyItems(int aFirst, int aCount) const;
  // Makes this data's items and nested data a copy of aSource's.
  void AssignData(const TCustomRVData& aSource);

  // ---- checkpoints
  const TRVCheckpoint* GetItemCheckpoint(int i) const { return FItems[size_t(i)]->Checkpoint.get(); }
  void SetCheckpointInfo(int i, const QString& aTag, const QString& aName, bool aRaiseEvent);
  void RemoveCheckpoint(int i);
  // The item holding the named checkpoint (case-sensitive), or -1.
  int FindCheckpointByName(const QString& aName) const;
  // A checkpoint after the last item (the end of the document).
  std::unique_ptr<TRVCheckpoint> EndCheckpoint;

  // ---- the text style an item is written in: the item's own (a text
  // item) or associated one (labels, tabs, notes ...); rvsDefStyle stands for
  // the paragraph style's default text style (0 when it has none). When the
  // root uses style templates the style is reconciled with the paragraph's
  // template; when that gives another style, the item takes it.
  // -1 for an item without a text style.
  int ReconcileItemTextStyle(int aItemNo);
  // The same for an item whose paragraph style the caller knows, so that a
  // walk over a long paragraph does not look it up for every item.
  int ReconcileItemTextStyle(int aItemNo, int aParaNo);

  // ---- list markers: counters and marker texts in document order.
  void UpdateListMarkers();

  // ---- walks. The callback answers false to stop; the walk answers false
  // when it was stopped. Table cells are visited row by row, column by
  // column, notes after their item; the backward walk allows the callback to
  // remove the item it was given.
  using TRVItemCallback = std::function<bool(TCustomRVData& aData, int aItemNo)>;
  bool IterateForward(const TRVItemCallback& aCallback);
  bool IterateBackward(const TRVItemCallback& aCallback);

  // ---- plain text: paragraphs and lines end with CR LF, tabs are tab
  // characters, other items write their AsText.
  QString GetPlainText(int aLineWidth = 80, bool aTextOnly = false);
  QString GetRangeText(int aFirstItem, int aFirstOffs, int aLastItem, int aLastOffs, int aLineWidth = 80,
                       bool aTextOnly = false);

  // ---- normalisation: merges adjacent text items of one style, removes
  // empty text items that are not alone in their paragraph, repairs
  // paragraph flags (first item, markers, items after full-width items),
  // gives every item of a paragraph its paragraph style, maps invalid style
  // numbers to 0 and leaves no nested document empty. From aFrom on;
  // nested documents included.
  void Normalize(int aFrom = 0);

  // Re-links the nested data of every item to this data (after moves).
  void BindNested();

 protected:
  TRVItemList FItems;

 private:
  TCustomRVData* FParentData = nullptr;
  TCustomRVItemInfo* FParentItem = nullptr;
  void AppendParagraphOf(TRVItemPtr aItem, int aParaNo);
};

// A table cell: a nested document with the cell's own properties.
class TRVTableCellData : public TCustomRVData {
 public:
  int ColSpan = 1;
  int RowSpan = 1;
  int BestWidth = 0;                // > 0 length, < 0 percent, 0 auto
  int BestHeight = 0;
  TRVColor Color = clNone;
  TRVColor BorderColor = clNone;
  TRVColor BorderLightColor = clNone;
  TRVCellVAlign VAlign = TRVCellVAlign::rvcVDefault;
  TRVBooleanRect VisibleBorders;
  QString BackgroundImageFileName;
  QByteArray BackgroundImageData;   // as the table's: answered by the picture-needed event, not stored
  QString BackgroundImageFormat;
  TRVItemBackgroundStyle BackgroundStyle = TRVItemBackgroundStyle::rvbsColor;
  int Opacity = 100000;
  QString Hint;
  QString Tag;

  TRVTableItemInfo* GetTable() const { return static_cast<TRVTableItemInfo*>(GetParentItem()); }
  void AssignProperties(const TRVTableCellData& aSource);
};

// The document of a note (footnote, endnote, sidenote, text box).
class TRVNoteData : public TCustomRVData {};

// How a viewer of a saved document zooms it.
enum class TRVZoomMode : quint8 { rvzmFullPage, rvzmPageWidth, rvzmCustom };

// Page and document parameters of a root document.
struct TRVDocParameters {
  int PageWidth = 816;              // pixels at 96 ppi (8.5 in)
  int PageHeight = 1056;
  int LeftMargin = 96, TopMargin = 96, RightMargin = 96, BottomMargin = 96;
  int HeaderY = 48, FooterY = 48;
  bool Landscape = false;
  bool TitlePage = false;           // the first page has its own header and footer
  bool FacingPages = false;         // even pages have their own header and footer
  bool MirrorMargins = false;       // left and right margins swap on even pages
  QString Title, Author, Comments;
  TRVZoomMode ZoomMode = TRVZoomMode::rvzmCustom;
  int ZoomPercent = 100;
  bool operator==(const TRVDocParameters&) const = default;
};

// The header and footer slots of a root document (the slot numbers are
// those of the native stream and of the Word writers).
enum TRVHeaderFooterKind : int {
  rvhfHeader = 0,
  rvhfFooter = 1,
  rvhfFirstPageHeader = 2,
  rvhfFirstPageFooter = 3,
  rvhfEvenPagesHeader = 4,
  rvhfEvenPagesFooter = 5,
};

// The control that shows a root document (a rich view or an edit control of
// the layout layer); the model knows it through this interface only, and
// custom items reach their control through it.
class TRVDocumentOwner {
 public:
  virtual ~TRVDocumentOwner();
  // True for the rich view of a report helper: the document is laid out,
  // drawn and written for paginated output.
  virtual bool IsReportView() const { return false; }
};

// Hooks that the writers and the program attach to a root document.
class TRVDocumentHooks {
 public:
  virtual ~TRVDocumentHooks();
};

// A picture that a stream names but does not carry: the handler answers the
// picture's data and format (the extension, without dot).
using TRVPictureNeededEvent =
    std::function<bool(TCustomRVData& aData, const QString& aItemName, TCustomRVItemInfo* aItem, int aIndex1,
                       int aIndex2, QByteArray& aGraphicData, QString& aGraphicFormat)>;

// A root document: owns its style sheet (shared with controls that show it),
// its header and footer documents, and its stream settings.
class TRVDocumentData : public TCustomRVData {
 public:
  TRVDocumentData();
  explicit TRVDocumentData(std::shared_ptr<TRVStyle> aStyle);
  ~TRVDocumentData() override;

  TRVDocumentData* GetRootData() override { return this; }
  TRVStyle& Style() const { return *FStyle; }
  const std::shared_ptr<TRVStyle>& StylePtr() const { return FStyle; }
  void SetStyle(std::shared_ptr<TRVStyle> aStyle);

  TRVFOptions RVFOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles;
  TRVFReaderStyleMode RVFTextStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMerge;
  TRVFReaderStyleMode RVFParaStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMerge;
  TRVStyleTemplateInsertMode StyleTemplateInsertMode = TRVStyleTemplateInsertMode::rvstimUseTargetFormatting;
  bool UseStyleTemplates = true;
  TRVDocParameters DocParameters;
  TRVColor Color = clNone;          // background colour
  TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
  // RTF writer options (TRVRTFOption bits); the controls forward theirs here.
  TRVRTFOptions RTFOptions = rvrtfDefaultOptions;
  // Markdown reader and writer properties; the controls forward theirs here.
  TRVMarkdownProperties MarkdownProperties;
  // The image list of the control that shows the document (image-list
  // bullets of list levels), or nullptr; not owned.
  const TRVImageList* ImageList = nullptr;
  TRVPictureNeededEvent OnRVFPictureNeeded;
  std::shared_ptr<TRVDocumentHooks> Hooks;

  // Header and footer documents, one per TRVHeaderFooterKind. HeaderFooter
  // creates the document on demand and refuses a kind that is not one of
  // them (ERichTextError); FindHeaderFooter answers nullptr for it.
  static constexpr int HeaderFooterCount = 6;
  TCustomRVData& HeaderFooter(int aKind);
  TCustomRVData* FindHeaderFooter(int aKind) const {
    return aKind >= 0 && aKind < HeaderFooterCount ? FHeaderFooter[aKind].get() : nullptr;
  }
  void DeleteHeaderFooter(int aKind) {
    if (aKind >= 0 && aKind < HeaderFooterCount) FHeaderFooter[aKind].reset();
  }

  // Every note of the document in document order (tables included).
  std::vector<TRVNoteItemInfo*> GetNotes();
  // Numbers the notes in document order: footnotes, endnotes, sidenotes
  // and text boxes each from 1 (TRVNoteItemInfo::Counter).
  void UpdateNoteNumbers();
  // A note's number as it shows, in the style sheet's numbering of its kind.
  QString NoteNumberText(const TRVNoteItemInfo& aNote) const;

  // The control that shows the document (nullptr for a bare document).
  TRVDocumentOwner* Owner() const { return FOwner; }
  void SetOwner(TRVDocumentOwner* aOwner) { FOwner = aOwner; }
  // Shown by a report view: custom items render for a report.
  bool IsShownForReport() const { return FOwner && FOwner->IsReportView(); }

  // Removes text, paragraph and list styles that nothing uses (style 0 of
  // each kind stays) and renumbers the references of every document of the
  // root (nested, header and footer documents included).
  void DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles);
  // The same, with the items of aKept (and their nested documents) counted
  // as used and renumbered too (an editor's undo history).
  void DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles, const std::vector<TRVItemList*>& aKept);

 private:
  std::shared_ptr<TRVStyle> FStyle;
  std::unique_ptr<TCustomRVData> FHeaderFooter[HeaderFooterCount];
  TRVDocumentOwner* FOwner = nullptr;
};

// True for a full-width item (table, horizontal line): it stands alone on its lines.
bool RVIsFullWidth(const TCustomRVItemInfo* aItem);
