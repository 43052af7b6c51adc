#pragma once
// The fragment builder the readers share: it turns a stream of paragraphs,
// runs of text, line breaks, pictures, list items, tables and notes into
// items of the target style sheet. Readers keep their own format state and
// tell the builder the font and paragraph properties of each piece.
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

class TRVMarkerItemInfo;
class IRVEntryReader;

// The layout of a table row as the RTF and DOCX readers know it: where each
// cell starts and ends (edges in one unit for the whole table) or how many
// grid columns it spans, how it merges with its neighbours, its width, colour
// and alignment.
struct TRVCellLayout {
  int Left = -1, Right = -1;         // -1: unknown (ColSpan holds)
  int ColSpan = 1;
  bool MergeLeft = false;            // continues the cell to its left
  bool MergeUp = false;              // continues the cell above it
  int BestWidth = 0;                 // as TRVTableCellData::BestWidth
  TRVColor Color = clNone;
  TRVCellVAlign VAlign = TRVCellVAlign::rvcVDefault;
  bool NoBorders = false;            // an empty cell that only keeps the row's place on the grid
};
struct TRVRowLayout {
  std::vector<TRVCellLayout> Cells;
  int Height = 0;
  bool KeepTogether = false;
  bool Heading = false;              // repeated at the top of each page
};
struct TRVTableLayout {
  int BestWidth = 0;                 // as TRVTableItemInfo::BestWidth
  bool Borders = false;              // visible table and cell borders
  int BorderWidth = 1;
  TRVColor BorderColor = clNone;     // clNone: the table's default
  int CellHPadding = -1, CellVPadding = -1;   // -1: the table's default
  int CellSpacing = 0;
};

// A style of a document being read (RTF style sheet, DOCX styles part) as a
// style template: its name, kind, parent and next (by the document's own
// keys) and the properties it sets.
struct TRVReadStyle {
  QString Key;
  QString Name;
  TRVStyleTemplateKind Kind = TRVStyleTemplateKind::rvstkParaText;
  QString ParentKey, NextKey;
  TFontInfo Font;
  TParaInfo Para;
  TRVPropertySet ValidText = 0, ValidPara = 0;
};

// The numbering of a document being read: list definitions (RTF \listid,
// DOCX abstract numbering) and their instances (RTF \ls, DOCX numId) with the
// levels they restart. With CanReuseNumberedLists the instances of one
// definition share a list style and go on counting; without it every instance
// is a list style of its own.
struct TRVReadList {
  TRVListInfo Info;
};
struct TRVReadListInstance {
  QString ListKey;                   // the definition
  int StartOverride[RVMaxListLevels];
  TRVReadListInstance() { std::fill(std::begin(StartOverride), std::end(StartOverride), -1); }
};

class TRVFragmentBuilder {
 public:
  TRVFragmentBuilder(TRVDocumentData& aRoot, const TRVReaderSettings& aSettings, TRVReaderFormat aFormat,
                     int aTextStyleNo, int aParaNo, QStringList& aWarnings);
  ~TRVFragmentBuilder();

  TRVStyle& Style() const { return FStyle; }
  const TRVReaderSettings& Settings() const { return FSettings; }
  TRVDocumentData& Root() const { return FRoot; }
  void Warn(const QString& aText);

  // The properties of the caller's styles, from which every reader starts.
  TFontInfo BaseFont;
  TParaInfo BasePara;

  // Style numbers by the document's read modes.
  int TextStyleNo(const TFontInfo& aFont);
  int ParaStyleNo(const TParaInfo& aPara);
  // A font and paragraph for heading level 1..6 ("heading n" templates when
  // the sheet has them).
  void ApplyHeading(int aLevel, TFontInfo& aFont, TParaInfo& aPara) const;

  // ---- paragraphs and runs
  // The next item starts a paragraph in aPara.
  void StartParagraph(const TParaInfo& aPara);
  // Ends the current paragraph (the next item starts one in the last style);
  // the text read aside while it was open follows it.
  void EndParagraph() {
    TrimCollapsedSpace();
    FlushAsides();
    FParaPending = true;
    FLastSpace = true;
  }
  void LineBreak();
  // Text in aFont: tabs become tab items, line feeds line breaks. With
  // aCollapse runs of blanks become one and blanks at a paragraph's start go.
  void AddText(const QString& aText, const TFontInfo& aFont, bool aCollapse);
  void AddItem(TRVItemPtr aItem, const TFontInfo* aFont = nullptr);
  void AddBreak();
  // A picture from src: a local file (against the base path) or data: URI
  // loaded when it is a picture; anything else stays named by its address.
  void AddPicture(const QString& aSource, const QString& aAlt, const QString& aTitle, int aWidth, int aHeight,
                  const TFontInfo& aFont);
  // A picture from bytes the document carries: loaded when they are a
  // picture format the image readers know; otherwise (or with no bytes) a
  // picture named aName without data, offered to the import handler.
  // Answers whether the data was loaded.
  bool AddPictureData(const QByteArray& aBytes, const QString& aName, int aWidth, int aHeight,
                      const QString& aAlt = {});
  // A Windows metafile the document carries (EMF, or WMF with its placeable
  // header), drawn by the settings' metafile handler into a picture with
  // data. One that is not drawn stays a named picture without data, and the
  // read notes it. Answers whether it was drawn.
  bool AddMetafileData(const QByteArray& aBytes, const QString& aName, int aWidth, int aHeight,
                       const QString& aAlt = {});
  // The next paragraph starts on a new page.
  void PageBreak() { FPageBreakPending = true; }
  // A checkpoint on the next item (or the end of the fragment).
  void AddCheckpoint(const QString& aName);

  // ---- hyperlinks: items added in between carry the link.
  void BeginLink(const QString& aTarget, const QString& aExtras);
  // A link target as read: relative targets get the base path when aBasePathLinks.
  QString LinkTarget(const QString& aHref, bool aBasePathLinks) const;
  void EndLink();
  bool InLink() const { return FLinkDepth > 0; }
  TFontInfo LinkFont(const TFontInfo& aFont) const;

  // ---- lists: levels from 0; BeginListItem puts a marker before the next item.
  void BeginList(bool aNumbered, int aStartFrom, TRVListType aType = TRVListType::rvlstBullet);
  void EndList();
  void BeginListItem();
  int ListLevel() const { return int(FLists.size()) - 1; }
  // The paragraph of list content at the current level.
  TParaInfo ListPara(const TParaInfo& aPara) const;

  // ---- lists by definition and instance (RTF, DOCX): the list style of
  // an instance and a marker that starts the next paragraph.
  void AddReadList(const QString& aKey, const TRVListInfo& aInfo);
  void AddReadListInstance(const QString& aKey, const TRVReadListInstance& aInstance);
  // Starts the next paragraph (in aPara) with the marker of instance aKey at
  // aLevel; false (nothing added) when the instance is unknown.
  bool AddReadListMarker(const QString& aKey, int aLevel, const TParaInfo& aPara);

  // ---- style templates of the document being read, by the style modes:
  // mapped by name onto the target's templates, missing ones added when
  // styles may be added. The answer is the template id for a key, or -1.
  void AddReadStyles(const std::vector<TRVReadStyle>& aStyles);
  int TemplateIdOf(const QString& aKey) const { return FTemplateIds.value(aKey, -1); }

  // ---- tables
  void BeginTable();
  void BeginRow();
  void BeginCell(int aColSpan, int aRowSpan, TRVColor aColor = clNone);
  void EndCell();
  void EndRow();
  // The layout of the row being read (the last row of the innermost table);
  // the cells are placed by it when the table ends.
  void SetRowLayout(TRVRowLayout aRow);
  void SetTableLayout(const TRVTableLayout& aLayout);
  void EndTable();
  bool InTable() const { return !FTables.empty(); }
  bool InCell() const;

  // ---- notes: aNoteStyle rvsFootnote or rvsEndnote.
  void BeginNote();
  void EndNote(const TFontInfo& aFont, int aNoteStyle = rvsFootnote);

  // ---- text beside the flow (text boxes, shapes with text). The layer has
  // no floating frames: what is read between BeginAside and EndAside comes,
  // as paragraphs of its own, after the paragraph it is anchored in (at the
  // end of that paragraph, or of the document that holds it).
  void BeginAside();
  void EndAside();

  // ---- header and footer documents (TRVHeaderFooterKind), read aside. A
  // document keeps one set: the first section's, and a later section's of a
  // kind no section before had (aSection counts from 1). A later one that
  // differs from the one kept is left out, and the read names it.
  void BeginHeaderFooter();
  void EndHeaderFooter(int aKind, int aSection = 1);
  std::unique_ptr<TCustomRVData> TakeHeaderFooter(int aKind);

  // Depth of nested documents (cells, notes).
  int NestedDepth() const { return int(FDataStack.size()); }

  // Answers the fragment (lists and tables still open are closed).
  TRVItemList Finish();

 private:
  struct TListBuild {
    bool Numbered = false;
    int StartFrom = 1;
    TRVListType Type = TRVListType::rvlstBullet;
    bool First = true;
  };
  // The list style of an outermost list and the markers that will name it.
  struct TListStyleBuild {
    TRVListInfo Info;
    bool LevelSet[RVMaxListLevels] = {};
    std::vector<TRVMarkerItemInfo*> Markers;
  };
  struct TTableBuild;
  void PushData(std::unique_ptr<TCustomRVData> aData);
  std::unique_ptr<TCustomRVData> PopData();
  void Append(TRVItemPtr aItem);
  void ApplyLink(TCustomRVItemInfo& aItem);
  int MaxNested() const;
  // A blank that collapsing left at the end of a line goes.
  void TrimCollapsedSpace();
  // The asides read in the paragraph that ended go after it.
  void FlushAsides();
  bool LoadPictureData(const QByteArray& aBytes, TRVGraphicItemInfo& aItem);
  TRVFReaderStyleMode StyleMode(bool aText) const;
  int ClosestTextStyle(const TFontInfo& aFont) const;
  int ClosestParaStyle(const TParaInfo& aPara) const;

  TRVDocumentData& FRoot;
  TRVStyle& FStyle;
  const TRVReaderSettings& FSettings;
  TRVReaderFormat FFormat;
  QStringList& FWarnings;
  int FBaseTextStyleNo;
  int FBaseParaNo;

  TRVDocumentData FFragment;
  TCustomRVData* FData;              // the data being filled
  std::vector<std::unique_ptr<TCustomRVData>> FDataStack;
  struct TDataState {
    bool ParaPending = true;
    bool BRPending = false;
    bool LastSpace = true;
    int ParaNo = 0;
    std::vector<TListBuild> Lists;
    std::unique_ptr<TListStyleBuild> Outer;
    bool MarkerPending = false;
    QStringList Checkpoints;
    int NoMergeBefore = 0;
    bool PageBreakPending = false;
    TRVItemList Asides;
  };
  void SaveState(TDataState& aState);
  void RestoreState(TDataState& aState);
  void FinishOuterList();
  std::vector<TDataState> FStateStack;
  bool FParaPending = true;
  bool FBRPending = false;
  bool FLastSpace = true;
  bool FCollapsedSpace = false;      // the last character added is a collapsed blank
  int FParaNo = 0;
  QStringList FPendingCheckpoints;

  int FNoMergeBefore = 0;            // text is not merged into items before this index
  std::vector<char> FKinds;          // per nested data: 'c' cell, 'n' note
  int FFlatNotes = 0;                // notes too deep, read inline
  int FFlatAsides = 0;               // asides too deep, read inline
  TRVItemList FAsides;               // asides waiting for their paragraph's end
  bool FMetafileWarned = false;
  int FLinkFirst = 0;
  TCustomRVData* FLinkData = nullptr;
  int FLinkDepth = 0;
  QString FLinkTarget, FLinkExtras;

  std::vector<TListBuild> FLists;                        // open lists, outermost first
  std::unique_ptr<TListStyleBuild> FOuterList;           // the list style being built
  bool FLevelWarned = false;
  bool FMarkerPending = false;
  std::vector<std::unique_ptr<TTableBuild>> FTables;
  QHash<QByteArray, int> FTextMap, FParaMap;
  bool FPageBreakPending = false;
  std::unique_ptr<TCustomRVData> FHeaderFooter[TRVDocumentData::HeaderFooterCount];
  // Numbering of the document being read.
  QHash<QString, TRVReadList> FReadLists;
  QHash<QString, TRVReadListInstance> FReadInstances;
  QHash<QString, int> FListStyleOf;      // definition or instance key -> list style
  QSet<QString> FRestarted;              // "instance/level" restarts already given
  QHash<QString, int> FTemplateIds;
};

// The format readers over the builder (text already decoded).
void RVReadPlainText(TRVFragmentBuilder& aBuilder, const QString& aText);
void RVReadMarkdown(TRVFragmentBuilder& aBuilder, const QString& aText);
void RVReadHtml(TRVFragmentBuilder& aBuilder, const QString& aHtml);
// RTF and DOCX answer false with aError for input that is no document of
// their format (nothing is inserted then).
bool RVReadRtf(TRVFragmentBuilder& aBuilder, const QByteArray& aRtf, TRVReadPageSetup& aPageSetup, QString& aError);
bool RVReadDocx(TRVFragmentBuilder& aBuilder, IRVEntryReader& aPackage, TRVReadPageSetup& aPageSetup,
                QString& aError);

// Shared by the RTF and DOCX readers.
// The heading level (1..9) that a style name gives ("heading 2", "Heading2"), or 0.
int RVHeadingLevelOfStyleName(const QString& aName);
// A HYPERLINK field instruction: the target ("#name" for a place in the
// document) and the extras as attributes (target="...", title="...").
// False when the instruction is no HYPERLINK.
bool RVParseHyperlinkField(const QString& aInstruction, QString& aTarget, QString& aExtras);
// A bullet as its Unicode character: the bullets of the symbol fonts
// (Symbol, Wingdings; 8-bit or private-area codes) become the characters
// they show.
QString RVBulletText(const QString& aText, const QString& aFont);
// The first word of a field instruction, upper case ("PAGE", "SEQ").
QString RVFieldName(const QString& aInstruction);
// A Windows metafile as the metafile handler takes it: an enhanced metafile
// or a metafile with its placeable header as it stands; a metafile without
// that header (RTF \\wmetafile data) gets one whose box is the metafile's
// window and whose scale gives the display size in twips (aWidthTwips,
// aHeightTwips; 0 when unknown). Empty for bytes that are no metafile.
QByteArray RVPlaceableMetafile(const QByteArray& aBytes, qint64 aWidthTwips, qint64 aHeightTwips);
// Twentieths of a point as pixels at 96 ppi.
inline int RVTwipsToPixels(qint64 aTwips) {
  const qint64 px = aTwips >= 0 ? (aTwips + 7) / 15 : -((-aTwips + 7) / 15);
  return int(qBound(qint64(-1000000), px, qint64(1000000)));
}
