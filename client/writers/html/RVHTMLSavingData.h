#pragma once
#include <cstddef>
#include <functional>
// The options of an HTML save (the option bits callers pass and the option
// object a control keeps), the settings and running state of one save
// (TRVHTMLSavingData) with its attribute and font-tag builders, the
// background properties of a page and the list of shared
// pictures that saves every picture once per save.
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QImage>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRVStyle;
class TFontInfo;
struct TRVMarkerFont;
class TCustomRVData;
class TCustomRVItemInfo;
class TRVNoteItemInfo;

// ---- option bits of a save
using TRVSaveOptions = quint32;
enum TRVSaveOption : quint32 {
  rvsoOverrideImages = 0x1,
  rvsoFirstOnly = 0x2,
  rvsoMiddleOnly = 0x4,
  rvsoLastOnly = 0x8,
  rvsoDefault0Style = 0x10,
  rvsoNoHypertextImageBorders = 0x20,
  rvsoImageSizes = 0x40,
  rvsoForceNonTextCSS = 0x80,
  rvsoUseCheckpointsNames = 0x100,
  rvsoMarkersAsText = 0x200,
  rvsoInlineCSS = 0x400,
  rvsoNoDefCSSStyle = 0x800,
  rvsoUseItemImageFileNames = 0x1000,
  rvsoXHTML = 0x2000,
  rvsoUTF8 = 0x4000,
  rvsoHeaderFooter = 0x8000,
  rvsoInlineImages = 0x10000,
};

enum class TRVHTMLEncoding { rvhtmleUTF8, rvhtmleANSI };
enum class TRVHTMLVersion { rvhtmlvHTML, rvhtmlvXHTML };
enum class TRVHTMLSavingType { rvhtmlstNormal, rvhtmlstSimplified };
enum class TRVHTMLSavingPart { rvhtmlspComplete, rvhtmlspFirst, rvhtmlspMiddle, rvhtmlspLast };
using TRVHTMLSaveImageOptions = quint32;
enum TRVHTMLSaveImageOption : quint32 {
  rvhtmlsioInlineImages = 0x1,
  rvhtmlsioUseItemImageFileNames = 0x2,
  rvhtmlsioImageSizes = 0x4,
  rvhtmlsioImageSizeAttributes = 0x8,
  rvhtmlsioOverrideImages = 0x10,
  rvhtmlsioSuppressLinkUnderline = 0x20,
};
enum class TRVCSSSavingType { rvcssstStyleSheet, rvcssstInline };
using TRVHTMLCSSSaveOptions = quint32;
enum TRVHTMLCSSSaveOption : quint32 { rvcsssoForceNonTextCSS = 0x1, rvcsssoNoDefCSSStyle = 0x2 };
enum class TRVHTMLListMarkerSavingType { rvhtmlmstNormal, rvhtmlmstAsText };
using TRVSaveCSSOptions = quint32;
enum TRVSaveCSSOption : quint32 {
  rvcssOnlyDifference = 0x1,
  rvcssIgnoreLeftAlignment = 0x2,
  rvcssNoDefCSSStyle = 0x4,
  rvcssDefault0Style = 0x8,
  rvcssMarkersAsText = 0x10,
};

// The part of a page that a save with these options writes.
TRVHTMLSavingPart RVSavingPartOf(TRVSaveOptions aOptions);

// The HTML options a control keeps between saves.
class TRVHTMLSaveProperties {
 public:
  explicit TRVHTMLSaveProperties(bool aPreferInlineImages = false);
  virtual ~TRVHTMLSaveProperties() = default;
  TRVHTMLSaveProperties(const TRVHTMLSaveProperties&) = delete;
  TRVHTMLSaveProperties& operator=(const TRVHTMLSaveProperties&) = delete;

  // Copies every field, PreferInlineImages included.
  void Assign(const TRVHTMLSaveProperties& aSource);

  TRVHTMLEncoding Encoding() const { return FEncoding; }
  QString EncodingStr() const { return FEncodingStr; }
  TRVHTMLVersion HTMLVersion() const { return FHTMLVersion; }
  TRVHTMLSavingType HTMLSavingType() const { return FHTMLSavingType; }
  TRVHTMLSaveImageOptions ImageOptions() const { return FImageOptions; }
  TRVCSSSavingType CSSSavingType() const { return FCSSSavingType; }
  TRVHTMLCSSSaveOptions CSSOptions() const { return FCSSOptions; }
  TRVHTMLListMarkerSavingType ListMarkerSavingType() const { return FListMarkerSavingType; }
  bool Default0Style() const { return FDefault0Style; }
  bool SaveHeaderAndFooter() const { return FSaveHeaderAndFooter; }
  bool UseCheckpointNames() const { return FUseCheckpointNames; }
  QString ImagesPrefix() const { return FImagesPrefix; }
  QString CheckpointsPrefix() const { return FCheckpointsPrefix; }
  QString ExtraStyles() const { return FExtraStyles; }
  QString ExternalCSSFileName() const { return FExternalCSSFileName; }
  bool PreferInlineImages() const { return FPreferInlineImages; }

  void SetEncoding(TRVHTMLEncoding v);
  void SetEncodingStr(const QString& v);
  void SetHTMLVersion(TRVHTMLVersion v);
  void SetHTMLSavingType(TRVHTMLSavingType v);
  void SetImageOptions(TRVHTMLSaveImageOptions v);
  void SetCSSSavingType(TRVCSSSavingType v);
  void SetCSSOptions(TRVHTMLCSSSaveOptions v);
  void SetListMarkerSavingType(TRVHTMLListMarkerSavingType v);
  void SetDefault0Style(bool v);
  void SetSaveHeaderAndFooter(bool v);
  void SetUseCheckpointNames(bool v);
  void SetImagesPrefix(const QString& v);
  void SetCheckpointsPrefix(const QString& v);
  void SetExtraStyles(const QString& v);
  void SetExternalCSSFileName(const QString& v);

  // The published properties (in their order) whose value differs from the
  // default, as the control persists them.
  QStringList StoredProperties() const;

 protected:
  // Called after a property changed; a control that owns the object reacts.
  virtual void Changed() {}

 private:
  template <class T>
  void Set(T& aField, const T& aValue) {
    if (aField == aValue) return;
    aField = aValue;
    Changed();
  }
  TRVHTMLEncoding FEncoding = TRVHTMLEncoding::rvhtmleUTF8;
  QString FEncodingStr;
  TRVHTMLVersion FHTMLVersion = TRVHTMLVersion::rvhtmlvHTML;
  TRVHTMLSavingType FHTMLSavingType = TRVHTMLSavingType::rvhtmlstNormal;
  TRVHTMLSaveImageOptions FImageOptions = 0;
  TRVCSSSavingType FCSSSavingType = TRVCSSSavingType::rvcssstStyleSheet;
  TRVHTMLCSSSaveOptions FCSSOptions = 0;
  TRVHTMLListMarkerSavingType FListMarkerSavingType = TRVHTMLListMarkerSavingType::rvhtmlmstNormal;
  bool FDefault0Style = false;
  QString FImagesPrefix = QStringLiteral("img");
  QString FCheckpointsPrefix = QStringLiteral("cp");
  QString FExtraStyles;
  QString FExternalCSSFileName;
  bool FUseCheckpointNames = true;
  bool FSaveHeaderAndFooter = false;
  bool FPreferInlineImages = false;
};

// ---- background of a page
enum class TRVBackgroundHAlign { rvbhaLeft, rvbhaCenter, rvbhaRight };
enum class TRVBackgroundVAlign { rvbvaTop, rvbvaCenter, rvbvaBottom };
enum class TRVDistanceKind { rvdslkAbsolute, rvdslkPercent };
enum class TRVBackgroundRepeat { rvbrpRepeat, rvbrpNoRepeat, rvbrpSpace };
enum class TRVBackgroundSizeKind { rvbszAuto, rvbszContain, rvbszCover, rvbszValue };

struct TRVBackgroundProperties {
  QByteArray ImageData;           // encoded picture; empty: none
  QString ImageFormat;            // extension without dot
  bool Visible = true;
  bool AttachToOwner = false;     // fixed, not scrolled with the content
  TRVBackgroundHAlign HAlign = TRVBackgroundHAlign::rvbhaLeft;
  TRVBackgroundVAlign VAlign = TRVBackgroundVAlign::rvbvaTop;
  int HOffset = 0, VOffset = 0;   // length, or percent × 100 for the percent kind
  TRVDistanceKind HOffsetKind = TRVDistanceKind::rvdslkAbsolute;
  TRVDistanceKind VOffsetKind = TRVDistanceKind::rvdslkAbsolute;
  TRVBackgroundRepeat HRepeat = TRVBackgroundRepeat::rvbrpRepeat;
  TRVBackgroundRepeat VRepeat = TRVBackgroundRepeat::rvbrpRepeat;
  TRVBackgroundSizeKind HSizeKind = TRVBackgroundSizeKind::rvbszAuto;
  TRVBackgroundSizeKind VSizeKind = TRVBackgroundSizeKind::rvbszAuto;
  int ImageWidth = 0, ImageHeight = 0;  // > 0 length, <= 0 percent × -100
  bool IsVisible() const { return Visible && !ImageData.isEmpty(); }
  // A percentage (hundredths of a percent) as CSS text: "12.5%".
  static QByteArray PercentText(int aHundredths);
};


// ---- shared pictures
class TRVSharedImageSaveInfo {
 public:
  QString FileName;
  QByteArray GraphicKey;             // the picture's identity (empty for image-list images)
  const TRVImageList* ImageList = nullptr;
  int ImageIndex = -1;
  TRVColor BackColor = clNone;
  QString Location;
  // Whether the picture looks the same on any background (-1: not asked
  // yet); asked once, since the answer decodes the picture.
  mutable int IgnoresBackColor = -1;
  bool IsEqual(const TRVImageList* aImageList, int aImageIndex, const QByteArray& aGraphicKey,
               bool aIgnoreBackColor, TRVColor aBackColor) const;
};

// A picture to save: its encoded data, format (extension without dot) and
// the name it is known by (library item id or address), which with the data
// is its identity.
struct TRVGraphicRef {
  QByteArray Data;
  QString Format;
  QString Name;
  QByteArray Key() const;
};

class TRVHTMLSavingData;

// Whether browsers show pictures of this format as they are.
bool RVIsWebNativeFormat(const QString& aFormat);
// True when the picture exists and has transparent pixels.
bool RVIsTransparentGraphic(const TRVGraphicRef& aGraphic);

class TRVSharedImageSaveInfoList {
 public:
  int Count() const { return int(FItems.size()); }
  TRVSharedImageSaveInfo& Items(int i) { return *FItems[size_t(i)]; }
  void Add(const TRVImageList* aImageList, int aImageIndex, const QByteArray& aGraphicKey, TRVColor aBackColor,
           const QString& aLocation);
  int FindItem(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
               TRVColor aBackColor, TRVSaveFormat aFormat) const;
  QString FindLocation(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
                       TRVColor aBackColor, TRVSaveFormat aFormat) const;
  // Saves an image-list image (composed onto aBackColor) or a picture once
  // and answers its location.
  QString SaveSharedImage(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
                          TRVColor aBackColor, TCustomRVData* aData, int aItemNo, const QString& aPath,
                          const QString& aImgSavePrefix, int& aImgSaveNo, bool aOverrideFiles, bool aInlineImages,
                          TRVSaveFormat aFormat);

 private:
  std::vector<std::unique_ptr<TRVSharedImageSaveInfo>> FItems;
};

// Saves a picture of a document (the OnSaveImage2 hook first): a "data:"
// address for inline pictures, else a file prefix + number + extension in
// the folder (a prefix that starts with "/" is absolute); pictures browsers
// cannot show are composed onto aBackColor and saved as JPEG. An empty
// picture gives an empty location for a background, else one pixel of the
// back colour. The location is relative to aPath unless the prefix is absolute.
QString RVSavePicture(TCustomRVData* aData, TRVSaveFormat aFormat, const QString& aImgSavePrefix,
                      const QString& aPath, int& aImgSaveNo, bool aOverrideFiles, bool aInlineImages,
                      TRVColor aBackColor, const TRVGraphicRef& aGraphic, bool aIsBackground);

// The list CSS texts of the style sheet (the ".list%d" classes).
using TRVHTMLListCSSList = QList<QByteArray>;

// The fewest items to a stretch of a document saved side by side.
constexpr int kRVHTMLStretchItems = 4096;

// What a stretch of the root saved on another thread leaves for the saving
// thread: whether an item refused (the stretch is then saved again there),
// the links and anchors it counted, and the items that wrote themselves
// away (their AfterHTMLSavedAway runs there, in order; a WrittenLatest
// item's place is emptied when the next one comes).
struct TRVHTMLAwayLog {
  bool Refused = false;
  int Links = 0;
  int Checkpoints = 0;
  std::vector<TCustomRVItemInfo*> Written;
  std::ptrdiff_t Latest = -1;  // the place in Written of the last WrittenLatest item
};

// The settings and the running state of one HTML save.
class TRVHTMLSavingData {
 public:
  TRVHTMLSavingData();
  // The saving data of a stretch saved away: aFrom's settings and running
  // state, no shared pictures; what it leaves goes to aLog.
  TRVHTMLSavingData(const TRVHTMLSavingData& aFrom, TRVHTMLAwayLog& aLog);
  ~TRVHTMLSavingData();
  TRVHTMLSavingData(const TRVHTMLSavingData&) = delete;
  TRVHTMLSavingData& operator=(const TRVHTMLSavingData&) = delete;

  TRVSharedImageSaveInfoList FSharedImages;
  TRVHTMLListCSSList FListBullets;
  QList<int> FListIndexes;

  QString Path;
  QString ImagesPrefix;
  QString CheckpointsPrefix;
  QString Title, Description, Author;
  QString ExtraStyles;
  QString ExternalCSSFileName;
  QString EncodingStr;
  TRVHTMLEncoding Encoding = TRVHTMLEncoding::rvhtmleUTF8;
  TRVHTMLVersion HTMLVersion = TRVHTMLVersion::rvhtmlvHTML;
  TRVHTMLSavingType HTMLSavingType = TRVHTMLSavingType::rvhtmlstNormal;
  TRVHTMLSaveImageOptions ImageOptions = 0;
  TRVCSSSavingType CSSSavingType = TRVCSSSavingType::rvcssstStyleSheet;
  TRVHTMLCSSSaveOptions CSSOptions = 0;
  TRVHTMLListMarkerSavingType ListMarkerSavingType = TRVHTMLListMarkerSavingType::rvhtmlmstNormal;
  bool Default0Style = false;
  bool UseCheckpointNames = false;
  bool SaveHeaderAndFooter = false;
  int LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  int ImgSaveNo = 0;
  TRVColor CurrentFileColor = clNone;
  QByteArray Indent;
  QByteArray IndentStep = " ";
  QByteArray CSSIndentStep = " ";
  int Level = 0;

  // What the control brings besides its options: the document's direction,
  // whether link targets are already percent-encoded, the image list of
  // image-list bullets.
  TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
  bool PercentEncodedURL = false;
  const TRVImageList* ImageList = nullptr;
  // Running numbers of one save: unnamed anchors, and the position of every
  // note of the root in the document's note list.
  int CheckpointNo = 0;
  QHash<const void*, int> NoteIndexes;
  QHash<const void*, int> NoteNumbers;   // shown number within its kind
  std::vector<TRVNoteItemInfo*> Notes;   // the notes of the root in document order

  // Where a stretch of the root may begin that other threads save side by
  // side with the saving thread (the writer with CSS classes): items that
  // start a paragraph of their own outside lists. Unset (or one thread),
  // the root is saved in one walk. Whoever sets it vouches that the
  // control's save hooks may run on any thread. The output is the same.
  std::function<bool(const TCustomRVItemInfo&)> StretchStart;
  int StretchItems = kRVHTMLStretchItems;  // at least this many items to a stretch
  TRVHTMLAwayLog* Away = nullptr;  // set while saving a stretch away
  // Set: the root's output is appended here, in order, in the parts it was
  // made in (each stretch saved away is one), instead of being written to
  // the stream: the parts are read side by side and nothing is joined twice.
  std::vector<QByteArray>* RootParts = nullptr;

  void AssignHTMLOptions(TRVSaveOptions aOptions);
  void AssignProps(const TRVHTMLSaveProperties& aProps);
  bool UseCSS() const;
  bool IsStrict() const;
  TRVSaveCSSOptions GetCSSOptions() const;
  QByteArray GetHTMLEncoding(const TRVStyle& aStyle) const;
  bool IsUTF8() const { return Encoding == TRVHTMLEncoding::rvhtmleUTF8; }
  bool IsXHTML() const { return HTMLVersion == TRVHTMLVersion::rvhtmlvXHTML; }
  // Text in the output encoding (ANSI: aCodePage, 0 the program's).
  QByteArray ToOutput(const QString& aText, int aCodePage = 0) const;

  QByteArray GetEndingSlash() const;
  QByteArray GetIntAttrVal(int aValue) const;
  QString GetIntAttrVal2(int aValue) const;
  QByteArray GetNoValueAttribute(const QByteArray& aAttr) const;
  QByteArray AddAttribute(const QByteArray& aName, const QByteArray& aValue, const QByteArray& aDefValue) const;
  QByteArray AddIntAttribute(const QByteArray& aName, int aValue, int aDefValue) const;
  QByteArray AddColorAttribute(const QByteArray& aName, TRVColor aValue) const;
  QByteArray AddColorAttributeDef(const QByteArray& aName, TRVColor aValue, TRVColor aDefValue) const;
  QByteArray AddStrAttribute(const TRVStyle& aStyle, const QByteArray& aName, const QString& aValue,
                             const QString& aDefValue) const;

  // Font and style tags of simplified HTML.
  QString OpenFontTag(const TFontInfo& aStyle, const TFontInfo& aNormalStyle, bool aRelative) const;
  QByteArray CloseFontTag(const TFontInfo& aStyle, const TFontInfo& aNormalStyle, bool aRelative) const;
  // A font with a separate colour against the normal style; always relative,
  // without sub- and superscript; the name counts when aCompareName.
  QString OpenFontTag2(const TFontInfo& aFont, TRVColor aColor, const TFontInfo& aNormalStyle, bool aCompareName) const;
  QByteArray CloseFontTag2(const TFontInfo& aFont, TRVColor aColor, const TFontInfo& aNormalStyle,
                           bool aCompareName) const;
  // A list marker's font against the normal style; always relative.
  QString OpenFontTag3(const TRVMarkerFont& aFont, const TFontInfo& aNormalStyle, bool aCompareName) const;
  QByteArray CloseFontTag3(const TRVMarkerFont& aFont, const TFontInfo& aNormalStyle, bool aCompareName) const;

  void BeginSavingSubDoc(bool aChangeIndent);
  void EndSavingSubDoc(bool aChangeIndent);
  TRVCSSSavingType BeginInlineStyles();
  void EndInlineStyles(TRVCSSSavingType aOldValue);
  void IncIndent() { Indent += IndentStep; }
  void DecIndent() { Indent.chop(IndentStep.size()); }
  void IncLastListIndex() {
    if (!FListIndexes.isEmpty()) ++FListIndexes.last();
  }
  QString SaveSharedImage(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
                          TCustomRVData* aData, int aItemNo, TRVColor aBackgroundColor);
};
