#pragma once
// The style sheet of a rich-text document: text styles, paragraph styles,
// list styles (up to nine levels each) and style templates with their
// valid-property sets and parent and next links. Documents refer to styles
// by index.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class TRVBinaryWriter;
class TRVBinaryReader;
class TCustomRVData;

// Text properties that a style template can hold (TRVStyleTemplate::ValidTextProperties).
enum TRVFontInfoProperty : int {
  rvfiFontName, rvfiSize, rvfiCharset, rvfiUnicode, rvfiBold, rvfiItalic, rvfiUnderline,
  rvfiStrikeout, rvfiOverline, rvfiAllCaps, rvfiSubSuperScriptType, rvfiVShift, rvfiColor,
  rvfiBackColor, rvfiJump, rvfiHoverBackColor, rvfiHoverColor, rvfiHoverUnderline, rvfiJumpCursor,
  rvfiNextStyleNo, rvfiProtection, rvfiCharSpacing, rvfiHTMLCode, rvfiRTFCode, rvfiDocXCode,
  rvfiHidden, rvfiUnderlineType, rvfiUnderlineColor, rvfiHoverUnderlineColor, rvfiBaseStyleNo,
  rvfiBiDiMode, rvfiCharScale, rvfiEmptyWidth, rvfiCustom, rvfiCustom2, rvfiCustom3, rvfiCustom4,
  rvfiCustom5,
  rvfiCount
};
// Paragraph properties that a style template can hold (ValidParaProperties).
enum TRVParaInfoProperty : int {
  rvpiFirstIndent, rvpiLeftIndent, rvpiRightIndent, rvpiSpaceBefore, rvpiSpaceAfter, rvpiAlignment,
  rvpiLastLineAlignment, rvpiNextParaNo, rvpiDefStyleNo, rvpiLineSpacing, rvpiLineSpacingType,
  rvpiBackground_Color, rvpiBackground_Opacity, rvpiBackground_BO_Left, rvpiBackground_BO_Top,
  rvpiBackground_BO_Right, rvpiBackground_BO_Bottom, rvpiBorder_Color, rvpiBorder_Style,
  rvpiBorder_Width, rvpiBorder_InternalWidth, rvpiBorder_BO_Left, rvpiBorder_BO_Top,
  rvpiBorder_BO_Right, rvpiBorder_BO_Bottom, rvpiBorder_Vis_Left, rvpiBorder_Vis_Top,
  rvpiBorder_Vis_Right, rvpiBorder_Vis_Bottom, rvpiNoWrap, rvpiReadOnly, rvpiStyleProtect,
  rvpiDoNotWantReturns, rvpiKeepLinesTogether, rvpiKeepWithNext, rvpiWidowOrphanControl, rvpiTabs,
  rvpiBiDiMode, rvpiOutlineLevel, rvpiCustom, rvpiCustom2, rvpiCustom3, rvpiCustom4, rvpiCustom5,
  rvpiCount
};
// A set of TRVFontInfoProperty or TRVParaInfoProperty values, one bit each.
using TRVPropertySet = quint64;
constexpr TRVPropertySet RVProp(int aProperty) { return TRVPropertySet(1) << aProperty; }
constexpr bool RVHasProp(TRVPropertySet aSet, int aProperty) { return (aSet & RVProp(aProperty)) != 0; }

// A font size as the style sheet stores it (half points; below 1 a pixel
// size at 96 per inch, negative; 0 the default 10 points) in half points.
int RVSizeInHalfPoints(int aSizeDouble);

// A text style.
class TFontInfo {
 public:
  QString StyleName;
  bool Standard = true;
  QString FontName = QStringLiteral("Arial");
  int SizeDouble = 20;                 // half points; below 1 a pixel size (negative)
  quint8 Charset = 1;                  // default character set
  TRVColor Color = clWindowText;
  TRVColor BackColor = clNone;
  TRVColor HoverColor = clNone;
  TRVColor HoverBackColor = clNone;
  TRVColor UnderlineColor = clNone;
  TRVColor HoverUnderlineColor = clNone;
  quint8 HoverEffects = 0;             // TRVHoverEffect bits
  quint8 Style = 0;                    // TRVFontStyle bits
  quint8 StyleEx = 0;                  // TRVFontStyleEx bits
  quint8 Options = 0;                  // TRVTextOption bits
  quint16 Protection = 0;              // TRVProtectOption bits
  bool Jump = false;                   // a hyperlink style
  qint16 JumpCursor = 101;
  int CharScale = 100;                 // percent
  int CharSpacing = 0;
  int VShift = 0;                      // percent of the font height
  int EmptyWidth = 0;
  TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
  TRVSubSuperScriptType SubSuperScriptType = TRVSubSuperScriptType::rvsssNormal;
  TRVUnderlineType UnderlineType = TRVUnderlineType::rvutNormal;
  int NextStyleNo = -1;
  int BaseStyleNo = -1;
  int StyleTemplateId = -1;
  int ParaStyleTemplateId = -1;
  QString Language;

  int Size() const { return SizeDouble / 2; }
  void SetSize(int aPoints) { SizeDouble = aPoints * 2; }
  bool IsBold() const { return Style & fsBold; }
  bool IsItalic() const { return Style & fsItalic; }
  bool IsUnderlined() const { return Style & fsUnderline; }
  bool IsHidden() const { return Options & rvteoHidden; }

  // Copies the properties of aSet from aSource.
  void AssignProperties(const TFontInfo& aSource, TRVPropertySet aSet);
  // The properties that differ from aOther.
  TRVPropertySet DifferentProperties(const TFontInfo& aOther) const;
  // Equal in every property but the style links (next, base), which are
  // indexes of one particular style sheet.
  bool IsEqual(const TFontInfo& aOther) const;

  void WriteTo(TRVBinaryWriter& w) const;
  void ReadFrom(TRVBinaryReader& r);
  QByteArray Key() const;   // bytes that identify the style for IsEqual
};

struct TRVBorder {
  int Width = 1;
  int InternalWidth = 1;
  TRVBorderStyle Style = TRVBorderStyle::rvbNone;
  TRVColor Color = clWindowText;
  TRVRect BorderOffsets;
  TRVBooleanRect VisibleBorders;
  bool operator==(const TRVBorder&) const = default;
  bool IsVisible() const { return Style != TRVBorderStyle::rvbNone && Color != clNone; }
  // Total drawn width of the border for its style.
  int GetTotalWidth() const;
};
struct TRVBackgroundRect {
  TRVColor Color = clNone;
  int Opacity = 100000;
  TRVRect BorderOffsets;
  bool operator==(const TRVBackgroundRect&) const = default;
};
struct TRVTabInfo {
  int Position = 0;
  TRVTabAlign Align = TRVTabAlign::rvtaLeft;
  QString Leader;
  bool operator==(const TRVTabInfo&) const = default;
};

// A paragraph style.
class TParaInfo {
 public:
  QString StyleName;
  bool Standard = true;
  int FirstIndent = 0;
  int LeftIndent = 0;
  int RightIndent = 0;
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  int LineSpacing = 100;
  TRVLineSpacingType LineSpacingType = TRVLineSpacingType::rvlsPercent;
  TRVAlignment Alignment = TRVAlignment::rvaLeft;
  TRVLastLineAlignment LastLineAlignment = TRVLastLineAlignment::rvllaDefault;
  TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
  int OutlineLevel = 0;
  quint8 Options = 0;                  // TRVParaOption bits
  TRVBorder Border;
  TRVBackgroundRect Background;
  QList<TRVTabInfo> Tabs;              // ordered by position
  int NextParaNo = -1;
  int DefStyleNo = -1;
  int BaseStyleNo = -1;
  int StyleTemplateId = -1;

  bool IsHeading() const { return OutlineLevel >= 1 && OutlineLevel <= 6; }
  void AddTab(int aPosition, TRVTabAlign aAlign, const QString& aLeader);
  void AssignProperties(const TParaInfo& aSource, TRVPropertySet aSet);
  TRVPropertySet DifferentProperties(const TParaInfo& aOther) const;
  bool IsEqual(const TParaInfo& aOther) const;
  void WriteTo(TRVBinaryWriter& w) const;
  void ReadFrom(TRVBinaryReader& r);
  QByteArray Key() const;
};

// The font of a list marker.
struct TRVMarkerFont {
  QString FontName = QStringLiteral("Arial");
  int SizeDouble = 20;
  TRVColor Color = clWindowText;
  quint8 Style = 0;
  quint8 Charset = 1;
  bool operator==(const TRVMarkerFont&) const = default;
};

// One level of a list style.
class TRVListLevel {
 public:
  TRVListType ListType = TRVListType::rvlstBullet;
  int StartFrom = 1;
  QString FormatString;          // bullet text, or the number format ("%0:s.")
  int LeftIndent = 0;
  int FirstIndent = 0;
  int MarkerIndent = 0;
  TRVMarkerAlignment MarkerAlignment = TRVMarkerAlignment::rvmaLeft;
  TRVMarkerFont Font;
  quint8 Options = rvloContinuous | rvloLevelReset;
  QString PictureName;           // picture bullet: library item id or address
  int ImageIndex = 0;

  bool HasNumbering() const;
  bool operator==(const TRVListLevel&) const = default;
};

constexpr int RVMaxListLevels = 9;

// A list style: up to nine levels.
class TRVListInfo {
 public:
  QString StyleName;
  bool Standard = true;
  bool OneLevelPreview = false;
  int ListID = 0;                // identity kept across copies
  QList<TRVListLevel> Levels;

  // True when at least one level is numbered.
  bool HasNumbering() const;
  // Adds a level (at most nine); answers the new level or nullptr.
  TRVListLevel* AddLevel();
  bool IsEqual(const TRVListInfo& aOther) const;
  void WriteTo(TRVBinaryWriter& w) const;
  void ReadFrom(TRVBinaryReader& r);
  QByteArray Key() const;
};

// A style template: named text and paragraph properties, valid-property
// sets saying which of them it sets, and links to its parent and next
// templates by id.
class TRVStyleTemplate {
 public:
  int Id = -1;
  QString Name;
  TRVStyleTemplateKind Kind = TRVStyleTemplateKind::rvstkParaText;
  int ParentId = -1;
  int NextId = -1;
  bool QuickAccess = true;
  TFontInfo TextStyle;
  TParaInfo ParaStyle;
  TRVPropertySet ValidTextProperties = 0;
  TRVPropertySet ValidParaProperties = 0;

  void WriteTo(TRVBinaryWriter& w) const;
  void ReadFrom(TRVBinaryReader& r);
};

class TRVStyleTemplateCollection {
 public:
  int Count() const { return int(FItems.size()); }
  TRVStyleTemplate& operator[](int i) { return FItems[size_t(i)]; }
  const TRVStyleTemplate& operator[](int i) const { return FItems[size_t(i)]; }
  // Adds a template; an id of -1 gets a fresh one.
  TRVStyleTemplate& Add(const TRVStyleTemplate& aTemplate);
  void Delete(int aIndex);
  void Clear() { FItems.clear(); }
  int IndexOfId(int aId) const;
  const TRVStyleTemplate* FindItemById(int aId) const;
  // Case-insensitive name look-up; -1 when absent.
  int FindByName(const QString& aName) const;
  // The template named "Normal", or nullptr.
  const TRVStyleTemplate* NormalStyleTemplate() const;
  // The chain from the root ancestor down to the template (cycles cut).
  QList<const TRVStyleTemplate*> Chain(int aId) const;
  // The text properties that the chain of aId sets, applied to aStyle.
  TRVPropertySet ApplyTextChain(int aId, TFontInfo& aStyle) const;
  TRVPropertySet ApplyParaChain(int aId, TParaInfo& aStyle) const;

 private:
  std::vector<TRVStyleTemplate> FItems;
};

// A stamp no collection had before: collections are stamped anew on every
// change, so an equal stamp means an unchanged collection (copies included).
inline quint64 RVNewStyleStamp() {
  static std::atomic<quint64> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A collection of styles with an index of their keys, so that merging many
// documents into one finds equal styles in constant time.
template <class T>
class TRVStyleCollection {
 public:
  int Count() const { return int(FItems.size()); }
  // Write access marks the style as possibly changed: a changed style's
  // indexed key may be stale, so a look-up checks it again (see FindSuchStyle).
  T& operator[](int i) {
    FTouched[size_t(i)] = 1;
    FStamp = RVNewStyleStamp();
    return FItems[size_t(i)];
  }
  const T& operator[](int i) const { return FItems[size_t(i)]; }
  int Add(const T& aStyle) {
    FItems.push_back(aStyle);
    FTouched.push_back(0);
    FStamp = RVNewStyleStamp();
    return Count() - 1;
  }
  void Delete(int aIndex) {
    FItems.erase(FItems.begin() + aIndex);
    FTouched.erase(FTouched.begin() + aIndex);
    InvalidateIndex();
  }
  void Clear() {
    FItems.clear();
    FTouched.clear();
    InvalidateIndex();
  }
  void Resize(int aCount) {
    FItems.resize(size_t(aCount));
    FTouched.resize(size_t(aCount), 0);
    InvalidateIndex();
  }
  // Changes with every change of the styles or of their index (see
  // RVNewStyleStamp): what a look-up answers depends on nothing else.
  quint64 Stamp() const { return FStamp; }
  // The first style equal to aStyle, searched from aFrom; -1 when none.
  // A style changed in place after it was indexed is checked again before it
  // is answered, so a stale entry never gives a wrong match. A style never
  // written to since it was added still has the key it was indexed under.
  int FindSuchStyle(const T& aStyle, int aFrom = 0) const {
    UpdateIndex();
    QByteArray key = aStyle.Key();
    auto range = FIndex.equal_range(key);
    int best = -1;
    for (auto it = range.first; it != range.second; ++it) {
      int i = it.value();
      // IsEqual is equality of keys: aStyle's is at hand already.
      if (i >= aFrom && i < Count() && (best < 0 || i < best) &&
          (!FTouched[size_t(i)] || FItems[size_t(i)].Key() == key))
        best = i;
    }
    return best;
  }
  // aStyle's index: an equal existing one or a new one.
  int FindOrAdd(const T& aStyle, int aFrom = 0) {
    int i = FindSuchStyle(aStyle, aFrom);
    return i >= 0 ? i : Add(aStyle);
  }
  void InvalidateIndex() {
    FIndex.clear();
    FIndexed = 0;
    FStamp = RVNewStyleStamp();
  }
  const std::vector<T>& Items() const { return FItems; }

 private:
  void UpdateIndex() const {
    for (; FIndexed < Count(); ++FIndexed) FIndex.insert(FItems[size_t(FIndexed)].Key(), FIndexed);
  }
  std::vector<T> FItems;
  // Per style: written to through operator[] since it was added (never reset
  // while the style stays, so a reference kept across a re-index stays safe).
  std::vector<char> FTouched;
  mutable QMultiHash<QByteArray, int> FIndex;
  mutable int FIndexed = 0;
  quint64 FStamp = RVNewStyleStamp();
};

// The style sheet.
class TRVStyle {
 public:
  TRVStyle();

  TRVStyleCollection<TFontInfo> TextStyles;
  TRVStyleCollection<TParaInfo> ParaStyles;
  TRVStyleCollection<TRVListInfo> ListStyles;
  TRVStyleTemplateCollection StyleTemplates;

  // The last merge of a stream's styles into this sheet (kept by the stream
  // reader): a stream whose style part has the same bytes, met while the
  // collections keep the stamps they had after that merge, maps the same way,
  // so its styles need not be looked up again.
  struct TMergeMemo {
    QByteArray StyleBytes;
    int TextMode = -1, ParaMode = -1;
    quint64 TextStamp = 0, ParaStamp = 0, ListStamp = 0;
    std::vector<int> TextMap, ParaMap, ListMap;
  };
  TMergeMemo MergeMemo;

  TRVStyleUnits Units = TRVStyleUnits::rvstuPixels;
  int UnitsPixelsPerInch = 96;
  int DefCodePage = 1252;
  TRVColor SelColor = clHighlight;
  TRVColor SelTextColor = clHighlightText;
  TRVColor InactiveSelColor = 0xA4A0A0;
  TRVColor InactiveSelTextColor = clWhite;
  TRVColor HoverColor = clNone;
  TRVColor CheckpointColor = 0x008000;
  TRVColor PageBreakColor = 0x808080;
  TRVColor GridColor = 0xC0C0C0;
  int FieldHighlightType = 0;          // 0 never, 1 current, 2 always
  // Numbering of notes as writers of paginated formats state it.
  TRVSeqType FootnoteNumbering = TRVSeqType::rvseqDecimal;
  TRVSeqType EndnoteNumbering = TRVSeqType::rvseqLowerRoman;
  bool FootnotePageReset = false;      // footnote numbers restart on every page
  // The item whose picture a writer is saving (set by the writers for their
  // picture hooks, cleared afterwards).
  TCustomRVData* SavingRVData = nullptr;
  int SavingItemNo = -1;

  // A length in the style sheet's units as device pixels at aPpi, and back.
  int GetAsPixelsEx(int aValue, int aPpi) const;
  int PixelsToUnits(int aPixels, int aPpi) const;

  // Resets to one text style, one paragraph style and no lists or templates.
  void ResetToDefaults();
  // Copies everything from aSource.
  void Assign(const TRVStyle& aSource);

  // Links between styles (next, base, default text style) that name no
  // style of this sheet become -1.
  void ValidateLinks();

  // Re-applies the templates of every style: properties that a style's
  // templates set come from the templates again; ids of templates that no
  // longer exist become -1.
  void UpdateStylesFromTemplates();
  // Replaces the template set and binds the styles to the new set by
  // template name (a style whose template has no namesake loses its link).
  void ChangeStyleTemplates(const TRVStyleTemplateCollection& aNew);
  // The text style that results from aTextStyle (template ids set) with the
  // properties of its templates applied.
  void ApplyTemplatesToTextStyle(TFontInfo& aStyle) const;
  void ApplyTemplatesToParaStyle(TParaInfo& aStyle) const;
  // The text style that is aStyleNo bound to the template aTemplateId (its
  // own template, or with aParaTemplate the template of its paragraph):
  // the properties the old templates set go back to the defaults before the
  // new templates apply theirs, other formatting stays. An equal existing
  // style or a new one.
  int TextStyleWithTemplate(int aStyleNo, int aTemplateId, bool aParaTemplate);
  int ParaStyleWithTemplate(int aParaNo, int aTemplateId);
  // The text style aStyleNo as it must be inside a paragraph of style
  // aParaNo: bound to the paragraph's template. aStyleNo itself when it
  // already is, or when either number is outside the sheet.
  int ReconcileTextStyleWithPara(int aStyleNo, int aParaNo);

  // Whether numbered list styles of inserted content are matched with equal
  // existing list styles (the program keeps each inserted numbering apart).
  static bool MergeNumberedListStyles;
};
