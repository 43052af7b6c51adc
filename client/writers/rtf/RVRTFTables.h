#pragma once
// The numbering of one RTF document: fonts, colours and the RTF style numbers
// of style templates (TCustomRVRTFTables, implemented by TRVRTFTables), the
// three passes that fill them from a document (MakeFontTable, MakeRTFTables,
// FillRTFTables; the DOCX writer calls the last two without tables to count
// list overrides), the record that one RTF save hands to every item writer
// (TRVRTFSavingData) and the writers of the font and colour tables.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <vector>

class TCustomRVData;
class TCustomRVItemInfo;
class TFontInfo;
struct TRVMarkerFont;

// The interface every RTF and DOCX writer talks to.
class TCustomRVRTFTables {
 public:
  virtual ~TCustomRVRTFTables() = default;
  virtual void ClearColors() = 0;
  virtual void ClearFonts() = 0;
  virtual void AddColor(TRVColor aColor) = 0;
  virtual int AddFontFromStyle(const TFontInfo& aTextStyle) = 0;
  // For a style template's partial text style: the face when aValidProperties
  // holds rvfiFontName (else "Arial"), the character set when it holds
  // rvfiCharset (else 1); -1 and nothing added when neither is valid and
  // aRoot is false.
  virtual int AddFontFromStyleEx(const TFontInfo& aTextStyle, quint64 aValidProperties, bool aRoot) = 0;
  virtual int AddFont(const QString& aFontName, int aCharset) = 0;
  virtual int AddMarkerFont(const TRVMarkerFont& aFont) = 0;
  virtual int GetMarkerFontIndex(const TRVMarkerFont& aFont) const = 0;
  virtual int GetColorIndex(TRVColor aColor) const = 0;
  virtual int GetFontStyleIndex(const TFontInfo& aTextStyle) const = 0;
  virtual int GetFontIndex(const QString& aFontName, int aCharset) const = 0;
  virtual void ClearStyleSheetMap() {}
  virtual void AddStyleSheetMap(int) {}
  virtual int GetStyleSheetIndex(int, bool) const { return -1; }
};

struct TRVRTFFontTableItem {
  QString FontName;
  quint8 Charset = 1;
};

// The fonts of the document in RTF order: a font's position is its number.
// Face names compare without case; the character set exactly.
class TRVRTFFontTable {
 public:
  int Count() const { return int(FItems.size()); }
  int Find(const QString& aFontName, int aCharset) const;
  int AddUnique(const QString& aFontName, int aCharset);
  const TRVRTFFontTableItem& Get(int aIndex) const { return FItems[size_t(aIndex)]; }
  void Put(int aIndex, const TRVRTFFontTableItem& aItem);
  void Clear();

 private:
  static QString Key(const QString& aFontName, int aCharset);
  std::vector<TRVRTFFontTableItem> FItems;
  QHash<QString, int> FIndex;
};

class TRVRTFTables : public TCustomRVRTFTables {
 public:
  TRVRTFFontTable FFontTable;
  QList<TRVColor> FColorList;
  QList<int> FStyleSheetMap;

  void ClearColors() override;
  void ClearFonts() override { FFontTable.Clear(); }
  void AddColor(TRVColor aColor) override;
  int AddFontFromStyle(const TFontInfo& aTextStyle) override;
  int AddFontFromStyleEx(const TFontInfo& aTextStyle, quint64 aValidProperties, bool aRoot) override;
  int AddFont(const QString& aFontName, int aCharset) override { return FFontTable.AddUnique(aFontName, aCharset); }
  int AddMarkerFont(const TRVMarkerFont& aFont) override;
  int GetMarkerFontIndex(const TRVMarkerFont& aFont) const override;
  int GetColorIndex(TRVColor aColor) const override;
  int GetFontStyleIndex(const TFontInfo& aTextStyle) const override;
  int GetFontIndex(const QString& aFontName, int aCharset) const override { return FFontTable.Find(aFontName, aCharset); }
  void ClearStyleSheetMap() override { FStyleSheetMap.clear(); }
  void AddStyleSheetMap(int aStyleTemplateNo) override { FStyleSheetMap.append(aStyleTemplateNo); }
  int GetStyleSheetIndex(int aStyleTemplateNo, bool aCharStyle) const override;

 private:
  QHash<TRVColor, int> FColorIndex;
};

// What one RTF save hands to every item writer, into nested documents
// (cells, notes, headers and footers) included. The top-level save fills
// the tables and lists and empties them when it ends.
class TRVRTFSavingData {
 public:
  TRVRTFSavingData();
  ~TRVRTFSavingData();
  TRVRTFSavingData(const TRVRTFSavingData&) = delete;
  TRVRTFSavingData& operator=(const TRVRTFSavingData&) = delete;

  QString Path;  // folder of the output file, with the separator; empty for a caller's stream
  std::unique_ptr<TCustomRVRTFTables> RTFTables;
  QList<int> StyleToFont;
  // Per list style: before the list table the number of \ls overrides the
  // style needs, after it the \ls number of its first override.
  QList<int> ListOverrideOffsetsList1;
  QList<int> ListOverrideOffsetsList2;  // a copy taken after the list table
  // Set by an item writer: the next paragraph written carries \pagebb.
  bool SavePageBreakBeforePara = false;

  // Link targets are kept percent-encoded by the document (else the writer
  // encodes them).
  bool PercentEncodedURL = false;
  // Set by an item writer that changed paragraph properties (a horizontal
  // line's border): the next paragraph states its own again.
  bool ResetParagraphProperties = false;
  // The \ls number of each list marker that restarts its numbering.
  QHash<const TCustomRVItemInfo*, int> MarkerOverrides;
  // Hyperlink numbers of the save, in writing order.
  int HyperlinkNo = 0;
  // The list and list-template ids of the list table.
  QRandomGenerator Random;
};

// Seeds the pseudo-random list ids of the saves that start afterwards, so
// that a save is repeatable (tests); aSeed 0 goes back to random ids.
void RVSetRTFListIdSeed(quint32 aSeed);
// The generator a new save starts with.
QRandomGenerator RVNewRTFListIdGenerator();

// ---- the filling passes
// Fonts: every text style (StyleToFont receives their numbers), the style
// templates' fonts when the root uses style templates (the answered list,
// else nullptr), and the fonts of list levels drawn with a font.
std::unique_ptr<QList<int>> MakeFontTable(TCustomRVData& aData, TCustomRVRTFTables& aTables,
                                          QList<int>* aStyleToFont);
// Colours (window text first when aAddDefColors) of the styles, templates
// and list levels; one override per list style into aListOverrideCountList.
void MakeRTFTables(TCustomRVData& aData, TCustomRVRTFTables* aTables, QList<int>* aListOverrideCountList,
                   bool aAddDefColors);
// What the non-text items of aData (nested documents included) add.
void FillRTFTables(TCustomRVData& aData, TCustomRVRTFTables* aTables, QList<int>* aListOverrideCountList);
// The contribution of one item: its own hook, else the default of its kind.
void RVFillItemRTFTables(TCustomRVItemInfo& aItem, TCustomRVData& aData, TCustomRVRTFTables* aTables,
                         QList<int>* aListOverrideCountList);

// The style-sheet map of the style templates of aData's root: [-1 (Default
// Paragraph Font) before the first template with a character part,] each
// template's number, a paragraph-and-text template's number twice.
void BuildStyleSheetMap(const TCustomRVData& aData, TCustomRVRTFTables& aTables);

// A document with no items, or with one text item without text.
bool RVRTFIsEmptyDocument(const TCustomRVData* aData);

// ---- the table writers (nothing for tables that are not TRVRTFTables)
void WriteRTFFontTable(QByteArray& aOut, const TCustomRVRTFTables& aTables, bool aDuplicateUnicode);
void WriteRTFColorTable(QByteArray& aOut, const TCustomRVRTFTables& aTables);
