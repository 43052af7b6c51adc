#pragma once
// The fragment builder the readers share: it turns a stream of paragraphs,
// runs of text, line breaks, pictures, list items, tables and notes into
// items of the target style sheet. Readers keep their own format state and
// tell the builder the font and paragraph properties of each piece.
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"

#include <QHash>

#include <memory>
#include <vector>

class TRVMarkerItemInfo;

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
  // Ends the current paragraph (the next item starts one in the last style).
  void EndParagraph() {
    TrimCollapsedSpace();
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
  // A checkpoint on the next item (or the end of the fragment).
  void AddCheckpoint(const QString& aName);

  // ---- hyperlinks: items added in between carry the link.
  void BeginLink(const QString& aTarget, const QString& aExtras);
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

  // ---- tables
  void BeginTable();
  void BeginRow();
  void BeginCell(int aColSpan, int aRowSpan, TRVColor aColor = clNone);
  void EndCell();
  void EndRow();
  void EndTable();
  bool InTable() const { return !FTables.empty(); }

  // ---- notes
  void BeginNote();
  void EndNote(const TFontInfo& aFont);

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
  bool LoadPictureData(const QByteArray& aBytes, TRVGraphicItemInfo& aItem);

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
};

// The format readers over the builder (text already decoded).
void RVReadPlainText(TRVFragmentBuilder& aBuilder, const QString& aText);
void RVReadMarkdown(TRVFragmentBuilder& aBuilder, const QString& aText);
void RVReadHtml(TRVFragmentBuilder& aBuilder, const QString& aHtml);
