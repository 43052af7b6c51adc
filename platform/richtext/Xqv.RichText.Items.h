#pragma once
// The items of a rich-text document. Every item has a style number (0 and
// up: a text item in that text style; negative: an item kind), a paragraph
// number, paragraph flags, its text or name, a tag, an optional checkpoint,
// a vertical alignment, extra integer and string properties and named
// stream properties. Custom item classes derive from the label or picture
// item and override the hooks below; the hooks are declared over abstract
// contexts that the layout and the writers define.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class TCustomRVData;
class TRVTableCellData;
class TRVStyle;
class TRVBinaryWriter;
class TRVBinaryReader;
// Contexts of the hooks, defined by the layout and by the writers.
class TRVMeasureContext;
class TRVPaintContext;
class TRVHTMLSavingData;
enum class TRVHTMLAway : quint8 { Default, Written, Refused, WrittenLatest };
class TRVMarkdownSavingData;
class TRVRTFSavingData;
class TCustomRVRTFTables;
class TRVDocXSavingData;

// The kind of document an RTF save is writing (handed to the items).
enum class TRVRTFDocType : quint8 { rvrtfdtMain, rvrtfdtHeaderFooter, rvrtfdtNote, rvrtfdtSidenote, rvrtfdtTextBox };

// A named mark (anchor) attached to an item.
struct TRVCheckpoint {
  QString Name;
  QString Tag;
  bool RaiseEvent = false;
  bool operator==(const TRVCheckpoint&) const = default;
};

// Extra integer properties of items (Get/SetExtraIntProperty).
enum TRVExtraItemProperty : int {
  rvepUnknown, rvepVShift, rvepVShiftAbs, rvepImageWidth, rvepImageHeight, rvepTransparent,
  rvepTransparentMode, rvepTransparentColor, rvepMinHeightOnPage, rvepSpacing, rvepResizable,
  rvepDeleteProtect, rvepNoHTMLImageSize, rvepAnimationInterval, rvepVisible, rvepHidden,
  rvepShared, rvepBorderWidth, rvepColor, rvepBorderColor, rvepOuterHSpacing, rvepOuterVSpacing,
  rvepVAlign
};
// Extra string properties of items (Get/SetExtraStrProperty).
enum TRVExtraItemStrProperty : int { rvespUnknown, rvespHint, rvespAlt, rvespImageFileName };
// Property ids of the label item for SetExtraStrPropertyEx.
constexpr int rvespLabelText = 200;

// Boolean questions the layout and the writers ask an item.
enum class TRVItemBoolProperty {
  rvbpFullWidth, rvbpDrawingChangesFont, rvbpClickSelect, rvbpNoHTML_P, rvbpHasSubRVData,
  rvbpSwitchToAssStyleNo, rvbpResizable, rvbpDocXInRun, rvbpDocXOnlyBeforeAfter,
  rvbpSavesHintToHTML, rvbpAlwaysInText
};
enum class TRVItemBoolPropertyEx { rvbpJump, rvbpAllowsFocus, rvbpXORFocus, rvbpActualPrintSize, rvbpHotColdJump };

// Size of an item laid out at a resolution (device pixels).
struct TRVItemSize {
  int Width = 0;
  int Height = 0;
  int MinWidth = 0;
  int Descent = 0;
};

// Draw states of Paint.
enum TRVItemDrawState : quint32 { rvidsSelected = 0x1, rvidsCurrent = 0x2, rvidsHover = 0x4, rvidsControlFocused = 0x8 };

class TCustomRVItemInfo;
using TRVItemPtr = std::unique_ptr<TCustomRVItemInfo>;
using TRVItemList = std::vector<TRVItemPtr>;
using TRVCustomProperties = QList<QPair<QString, QString>>;

class TCustomRVItemInfo {
 public:
  explicit TCustomRVItemInfo(int aStyleNo) : StyleNo(aStyleNo) {}
  virtual ~TCustomRVItemInfo();

  int StyleNo;
  int ParaNo = 0;
  quint32 ItemOptions = 0;      // TRVItemOption bits
  QString ItemText;             // the text of a text item, the name of other items
  QString Tag;
  TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
  std::unique_ptr<TRVCheckpoint> Checkpoint;

  bool SameAsPrev() const { return ItemOptions & rvioSameAsPrev; }
  bool BR() const { return ItemOptions & rvioBR; }
  bool PageBreakBefore() const { return ItemOptions & rvioPageBreakBefore; }
  void SetOption(TRVItemOption aOption, bool aOn) { ItemOptions = aOn ? ItemOptions | aOption : ItemOptions & ~quint32(aOption); }
  bool IsText() const { return StyleNo >= 0; }

  // What the item carries in the stream.
  virtual TRVItemPayload Payload() const = 0;
  // A deep copy of the item, of the same class.
  virtual TRVItemPtr Clone() const = 0;
  // Takes over the general properties of aSource (paragraph and line flags,
  // tag, vertical alignment, extra properties); a class copies its own
  // fields when aSource is of its class.
  virtual void Assign(const TCustomRVItemInfo& aSource);
  // The text style in which a non-text item shows, or -1.
  virtual int GetAssociatedTextStyleNo() const { return -1; }
  virtual void SetAssociatedTextStyleNo(int) {}
  virtual bool GetBoolValue(TRVItemBoolProperty aProperty) const;
  virtual bool GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const;

  // Extra properties by id. Ids that a class keeps in fields go there; the
  // others are stored by number and travel in the stream.
  virtual bool GetExtraIntProperty(int aProp, int& aValue) const;
  virtual bool SetExtraIntProperty(int aProp, int aValue);
  virtual bool GetExtraStrProperty(int aProp, QString& aValue) const;
  virtual bool SetExtraStrProperty(int aProp, const QString& aValue);
  // Extended string properties of custom classes (ids of their own).
  virtual bool GetExtraStrPropertyEx(int aProp, QString& aValue) const { return GetExtraStrProperty(aProp, aValue); }
  virtual bool SetExtraStrPropertyEx(int aProp, const QString& aValue) { return SetExtraStrProperty(aProp, aValue); }
  virtual bool GetExtraStrPropertyReformat(int) const { return true; }
  const QMap<int, int>& ExtraIntProperties() const { return FExtraInt; }
  const QMap<int, QString>& ExtraStrProperties() const { return FExtraStr; }

  // Named stream properties: a class appends its own after its parent's and
  // takes its own names back in SetExtraCustomProperty (true), passing the
  // others to its parent. Names nobody takes are kept and written again.
  virtual void GetExtraCustomProperties(TRVCustomProperties& aProps) const;
  virtual bool SetExtraCustomProperty(const QString& aName, const QString& aValue);

  // The hooks. A hook that answers false leaves the work to the layout or
  // writer, which then treats the item by its kind.
  virtual bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) { return false; }
  virtual bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) { return false; }
  virtual bool Print(TRVPaintContext& aContext, const QRect& aRect) { return false; }
  virtual bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                          TRVHTMLSavingData& aSavingData) { return false; }
  // A stretch of a document saved as HTML on another thread: the item's
  // HTML written without touching anything but aOut and aSavingData
  // (Written), the writer's default for the item's kind (Default), or
  // refused, which sends the whole stretch back to the saving thread. The
  // default: the kinds whose default HTML needs nothing beyond the
  // stretch's own saving data. WrittenLatest is Written for an item whose
  // after-step only sets a current position that the after-step of the
  // next such item sets again (and no other after-step reads).
  virtual TRVHTMLAway SaveToHTMLAway(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                                     TRVHTMLSavingData& aSavingData);
  // Called on the saving thread, in document order, for each item that was
  // Written away, and for the last of a stretch's WrittenLatest ones:
  // whatever its SaveToHTML does besides writing.
  virtual void AfterHTMLSavedAway() {}
  virtual bool AsMarkdown(TCustomRVData& aData, int aItemNo, const QString& aItemText,
                          TRVMarkdownSavingData& aSavingData, QString& aText, bool& aShouldEncode) { return false; }
  // Plain text of the item; aTextOnly leaves out what is not text.
  virtual bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) { return false; }
  // The item's whole RTF form (one self-contained fragment). aLevel is the
  // table nesting level, aHiddenParent says that the container is hidden.
  virtual bool SaveRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel,
                       TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aHiddenParent) { return false; }
  // Adds the fonts and colours that SaveRTF will refer to, and counts the
  // list overrides the item needs (by list style). Either pointer may be
  // nullptr (the DOCX writer counts overrides only).
  virtual bool FillRTFTables(TCustomRVRTFTables* aTables, QList<int>* aListOverrideCountList,
                             TCustomRVData& aData) { return false; }
  virtual bool SaveOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                         bool aHiddenParent) { return false; }
  virtual bool SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData& aData, int aItemNo,
                                  TRVDocXSavingData& aSavingData, bool aHiddenParent) { return false; }
  virtual bool SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData& aData, int aItemNo,
                                 TRVDocXSavingData& aSavingData, bool aHiddenParent) { return false; }
  // Run-property elements put first into the w:rPr of the item's run. False
  // leaves them to the writer (the defaults of the item's kind, such as a
  // picture's border).
  virtual bool GetAdditionalOOXMLRunProperties(TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                                               QByteArray& aProperties) { return false; }
  // Called once a stream has set every stored property of the item.
  virtual void AfterLoading() {}
  // Called after an insertion by code put the item into a document.
  virtual void Inserted(TCustomRVData* aData, int aItemNo) {}

  // Nested documents (table cells, note documents), in document order.
  virtual void GetSubData(std::vector<TCustomRVData*>& aList) const {}
  // Links the nested documents to aOwner, the data that now holds the item.
  virtual void BindSubData(TCustomRVData* aOwner) {}

  // The payload of the item's kind in the native stream.
  virtual void WritePayload(TRVBinaryWriter& w) const {}
  virtual void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) {}

 protected:
  TCustomRVItemInfo(const TCustomRVItemInfo& aOther);
  template <class T>
  static TRVItemPtr CloneOf(const T& aItem) { return TRVItemPtr(new T(aItem)); }

 private:
  QMap<int, int> FExtraInt;
  QMap<int, QString> FExtraStr;
  TRVCustomProperties FCustomProps;
};

// A run of text in the text style StyleNo.
class TRVTextItemInfo : public TCustomRVItemInfo {
 public:
  explicit TRVTextItemInfo(int aStyleNo = 0) : TCustomRVItemInfo(aStyleNo) {}
  TRVItemPayload Payload() const override { return TRVItemPayload::Text; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
};

class TRVNonTextItemInfo : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  bool DeleteProtect = false;
};

// A horizontal line.
class TRVBreakItemInfo : public TRVNonTextItemInfo {
 public:
  TRVBreakItemInfo() : TRVNonTextItemInfo(rvsBreak) {}
  TRVColor Color = clNone;
  int LineWidth = 1;
  quint8 Style = 0;                 // 0 line, 1 rectangle, 2 3d, 3 dotted, 4 dashed
  TRVItemPayload Payload() const override { return TRVItemPayload::Break; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};

// A picture, named by a library item id or a web address (ItemText); its
// data travels only when a save asks for picture bodies.
class TRVGraphicItemInfo : public TRVNonTextItemInfo {
 public:
  TRVGraphicItemInfo() : TRVNonTextItemInfo(rvsPicture) {}
  QByteArray GraphicData;           // encoded picture (PNG, JPEG, ...), may be empty
  QString GraphicFormat;            // extension of the data without dot ("png")
  QString ImageFileName;            // file the picture was read from
  int ImageWidth = 0;               // display size; 0 = the picture's own
  int ImageHeight = 0;
  int Spacing = 1;                  // padding
  int OuterHSpacing = 0;            // margins
  int OuterVSpacing = 0;
  int BorderWidth = 0;
  TRVColor BorderColor = clBlack;
  TRVColor BackgroundColor = clNone;
  QString Alt;
  QString Hint;
  bool NoHTMLImageSize = false;
  bool Resizable = true;

  TRVItemPayload Payload() const override { return TRVItemPayload::Picture; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;

  // The displayed width and height in pixels at aPpi: a set size converted
  // by aStyle; with one of them 0 that one follows the picture's
  // proportions, with both 0 the decoded picture's own size (0 when it
  // does not decode).
  int GetImageWidth(const TRVStyle& aStyle, int aPpi) const;
  int GetImageHeight(const TRVStyle& aStyle, int aPpi) const;
  // The decoded picture's own size in pixels, or an empty size. The model
  // does not decode pictures: the layout installs the decoder.
  QSize OwnImageSize() const;
  using TRVImageSizeDecoder = QSize (*)(const QByteArray& aGraphicData);
  static void SetImageSizeDecoder(TRVImageSizeDecoder aDecoder);

  bool GetExtraIntProperty(int aProp, int& aValue) const override;
  bool SetExtraIntProperty(int aProp, int aValue) override;
  bool GetExtraStrProperty(int aProp, QString& aValue) const override;
  bool SetExtraStrProperty(int aProp, const QString& aValue) override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};

// A picture that is a hyperlink.
class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
 public:
  TRVHotGraphicItemInfo() { StyleNo = rvsHotPicture; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  bool GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const override;
};

// The marker that starts a list paragraph.
class TRVMarkerItemInfo : public TRVNonTextItemInfo {
 public:
  TRVMarkerItemInfo() : TRVNonTextItemInfo(rvsListMarker) {}
  int ListNo = -1;
  int Level = 0;
  int StartFrom = 1;
  bool Reset = false;               // numbering restarts at StartFrom
  int Counter = 0;                  // worked out by TCustomRVData::UpdateListMarkers
  QString MarkerText;               // worked out with the counter

  TRVItemPayload Payload() const override { return TRVItemPayload::Marker; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  // In a Word document the numbering draws the marker: no run of its own.
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};

// A tab character in a text style.
class TRVTabItemInfo : public TRVNonTextItemInfo {
 public:
  TRVTabItemInfo() : TRVNonTextItemInfo(rvsTab) {}
  int TextStyleNo = 0;
  TRVItemPayload Payload() const override { return TRVItemPayload::Tab; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(int aStyleNo) override { TextStyleNo = aStyleNo; }
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};

// An item that shows a text in a text style; base of the program's
// text-like items.
class TRVLabelItemInfo : public TRVNonTextItemInfo {
 public:
  TRVLabelItemInfo() : TRVNonTextItemInfo(rvsLabel) {}
  TRVLabelItemInfo(int aStyleNo, int aTextStyleNo, const QString& aText)
      : TRVNonTextItemInfo(aStyleNo), Text(aText), TextStyleNo(aTextStyleNo) {}
  QString Text;
  int TextStyleNo = 0;
  int MinWidth = 0;
  TRVAlignment Alignment = TRVAlignment::rvaLeft;
  bool ProtectTextStyleNo = false;

  TRVItemPayload Payload() const override { return TRVItemPayload::Label; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(int aStyleNo) override { TextStyleNo = aStyleNo; }
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool GetExtraStrPropertyEx(int aProp, QString& aValue) const override;
  bool SetExtraStrPropertyEx(int aProp, const QString& aValue) override;
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};

// A table row's own properties.
struct TRVTableRowInfo {
  TRVCellVAlign VAlign = TRVCellVAlign::rvcTop;
  bool KeepTogether = false;
  bool PageBreakBefore = false;
  int Height = 0;
  bool operator==(const TRVTableRowInfo&) const = default;
};

// A table; every existing cell is a nested document. A cell merged into
// another (covered by its row or column span) is absent (nullptr).
class TRVTableItemInfo : public TRVNonTextItemInfo {
 public:
  TRVTableItemInfo(int aRows = 0, int aCols = 0);
  TRVTableItemInfo(const TRVTableItemInfo& aOther);
  ~TRVTableItemInfo() override;

  // 0 Color, 1 BorderColor, 2 BorderLightColor, 3 CellBorderColor,
  // 4 CellBorderLightColor, 5 HeadingRowColor, 6 LastRowColor,
  // 7 OddRowsColor, 8 EvenRowsColor, 9 FirstColumnColor, 10 LastColumnColor,
  // 11 OddColumnsColor, 12 EvenColumnsColor, 13 VRuleColor, 14 HRuleColor,
  // 15 CellOverrideColor.
  static constexpr int ColorCount = 16;
  TRVColor Colors[ColorCount];
  static TRVColor GetDefaultColorValue(int aColorKind);
  TRVColor& Color() { return Colors[0]; }
  int HeadingRowCount = 0;
  int RowBandSize = 1;
  int ColBandSize = 1;
  int Opacity = 100000;
  TRVItemBackgroundStyle BackgroundStyle = TRVItemBackgroundStyle::rvbsColor;
  QString BackgroundImageFileName;
  // The background picture (encoded, and its extension) that the
  // picture-needed event answered for BackgroundImageFileName; not stored.
  QByteArray BackgroundImageData;
  QString BackgroundImageFormat;
  quint16 Options = rvtoDefaultOptions;
  quint8 PrintOptions = rvtoDefaultPrintOptions;
  int BestWidth = 0;                // > 0 length, < 0 percent
  int BorderWidth = 0;
  TRVTableBorderStyle BorderStyle = TRVTableBorderStyle::rvtbRaised;
  int BorderVSpacing = 2;
  int BorderHSpacing = 2;
  TRVBooleanRect VisibleBorders;
  int CellHPadding = 1;
  int CellVPadding = 1;
  TRVTableBorderStyle CellBorderStyle = TRVTableBorderStyle::rvtbLowered;
  int CellBorderWidth = 0;
  int CellVSpacing = 2;
  int CellHSpacing = 2;
  int HRuleWidth = 0;
  int VRuleWidth = 0;
  bool VOutermostRule = false;
  bool HOutermostRule = false;
  QString TextRowSeparator = QStringLiteral("\r\n");
  QString TextColSeparator = QStringLiteral("\r\n");

  int RowCount() const { return int(FRows.size()); }
  int ColCount() const { return FColCount; }
  TRVTableRowInfo& Row(int r) { return FRowInfo[size_t(r)]; }
  const TRVTableRowInfo& Row(int r) const { return FRowInfo[size_t(r)]; }
  // The cell at (r, c), or nullptr when it is merged away or out of range.
  TRVTableCellData* Cell(int r, int c) const;
  // The cell that covers (r, c) (itself or the merged cell over it).
  TRVTableCellData* GetCellCovering(int r, int c, int* aTopRow = nullptr, int* aLeftCol = nullptr) const;
  // Finds the position of a cell; false when it is not one of this table's.
  bool GetCellPosition(const TRVTableCellData* aCell, int& aRow, int& aCol) const;

  void InsertRows(int aIndex, int aCount);
  void InsertCols(int aIndex, int aCount);
  // Rows or columns crossed by a merged cell that reaches outside them are
  // not deleted; the answer says whether the deletion took place.
  bool DeleteRows(int aIndex, int aCount);
  bool DeleteCols(int aIndex, int aCount);
  // Merges the rectangle into its top-left cell; false when the rectangle
  // cuts through another merged cell.
  bool MergeCells(int aTopRow, int aLeftCol, int aColSpan, int aRowSpan);
  // Splits every merged cell of the rectangle back into single cells.
  void UnmergeCells(int aTopRow, int aLeftCol, int aColSpan, int aRowSpan);
  // Moves the block of rows [aFirst, aFirst + aCount) past the row aTarget
  // (after it when aTarget is below the block, before it when above): the
  // block moves by one row per call as the editor uses it. False, and no
  // change, when a merged cell would be torn apart.
  bool MoveRows(int aFirst, int aCount, int aTarget);
  bool MoveCols(int aFirst, int aCount, int aTarget);

  // Cell selection (a rectangle of cells; not stored).
  void Select(int aStartRow, int aStartCol, int aRowOffs, int aColOffs);
  void SelectRows(int aFirst, int aCount);
  void SelectCols(int aFirst, int aCount);
  void Deselect();
  bool HasSelection() const { return FSelStartRow >= 0; }
  // The selected rectangle, widened to whole merged cells; false without a
  // selection. With aIncludeEditedCell the cell being edited counts as a
  // selection of one cell.
  bool GetNormalizedSelectionBounds(bool aIncludeEditedCell, int& aTopRow, int& aLeftCol, int& aColSpan,
                                    int& aRowSpan) const;
  // The cell whose document holds the caret (set by the editor), or -1.
  int EditedRow = -1;
  int EditedCol = -1;

  TRVItemPayload Payload() const override { return TRVItemPayload::Table; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  // Copies every table property (no rows or cells).
  void AssignProperties(const TRVTableItemInfo& aSource);
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  void GetSubData(std::vector<TCustomRVData*>& aList) const override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
  // Makes every cell know its table and owner data (after copies and moves).
  void BindSubData(TCustomRVData* aOwner) override;

 private:
  std::vector<std::vector<std::unique_ptr<TRVTableCellData>>> FRows;
  std::vector<TRVTableRowInfo> FRowInfo;
  int FColCount = 0;
  int FSelStartRow = -1, FSelStartCol = -1, FSelRowOffs = 0, FSelColOffs = 0;
  bool CanPermute(const std::vector<int>& aNewToOld, bool aRows) const;
};

class TRVNoteData;

// A footnote, endnote, sidenote or text box: its document is nested.
class TRVNoteItemInfo : public TRVNonTextItemInfo {
 public:
  explicit TRVNoteItemInfo(int aStyleNo = rvsFootnote);
  TRVNoteItemInfo(const TRVNoteItemInfo& aOther);
  ~TRVNoteItemInfo() override;
  int TextStyleNo = 0;
  int Counter = 0;                  // numbering in document order (not stored)
  TRVNoteData& Document() const { return *FDocument; }
  TRVItemPayload Payload() const override { return TRVItemPayload::Note; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(int aStyleNo) override { TextStyleNo = aStyleNo; }
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  void GetSubData(std::vector<TCustomRVData*>& aList) const override;
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
  void BindSubData(TCustomRVData* aOwner) override;

 private:
  std::unique_ptr<TRVNoteData> FDocument;
};

// The number of a note, inside the note's own document.
class TRVNoteReferenceItemInfo : public TRVNonTextItemInfo {
 public:
  TRVNoteReferenceItemInfo() : TRVNonTextItemInfo(rvsNoteReference) {}
  int TextStyleNo = 0;
  TRVItemPayload Payload() const override { return TRVItemPayload::NoteReference; }
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void Assign(const TCustomRVItemInfo& aSource) override;
  int GetAssociatedTextStyleNo() const override { return TextStyleNo; }
  void SetAssociatedTextStyleNo(int aStyleNo) override { TextStyleNo = aStyleNo; }
  void WritePayload(TRVBinaryWriter& w) const override;
  void ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) override;
};
