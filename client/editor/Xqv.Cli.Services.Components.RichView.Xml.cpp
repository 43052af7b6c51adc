/*
 * Turns style templates, tables and the insert-table settings into XML and back. Most attributes
 * are described by rows that pair a name with a default, a getter and a setter; TWriter walks the
 * rows to write the values that differ from their default, and TReader walks the same rows to set
 * the properties whose attributes are present. For styles, a set of property flags limits what is
 * written and is rebuilt from what is found. The text forms wrap the node forms in a temporary
 * document, and on loading they drop failures that the node forms let through. Reading leaves
 * absent attributes alone, so the target must hold its defaults beforehand; the last two functions
 * follow that order for the settings kept in the open project's metadata.
 */
#include "Xqv.Cli.Services.Components.RichView.Xml.h"

#include <pugixml.hpp>

#include <limits>
#include <span>
#include <sstream>
#include <vector>

#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Logged when the wrapped object is of another type. The serializers test the type before
// CreateRoot, so a wrong object leaves the target document's present root element in place.
const QString kNotStyleTemplate = QStringLiteral("Object passed as parameter is not a TRVStyleTemplate");
const QString kNotTableItem = QStringLiteral("Object passed as parameter is not a TRVTableItemInfo");
const QString kNotActionInsertTable = QStringLiteral("Object passed as parameter is not a TrvActionInsertTable");

// --- Descriptions of the attributes ------------------------------------------

// A word of a word attribute and the enumerator it stands for.
struct TWord {
  const char* Word;
  int Value;
};
using TWords = std::span<const TWord>;

// Chooses the conversion in both directions. Word and WordAlways read alike; they differ only in
// writing a value that equals the default.
enum class TForm {
  Integer,
  Boolean,
  Color,
  Word,        // written when the value has a word and is not the default
  WordAlways,  // written whenever the value has a word
};

// Marks a row without a read default of its own. It has to be a number no row would want as a
// default, which rules out 0, 1 and -1.
constexpr qint64 kSameAsDefault = std::numeric_limits<qint64>::min();

// One attribute: its name, the valid-property flag it belongs to (-1: none),
// its form and default, and how to get and set its property. Integers are
// read with ReadDefault when it is given (a malformed border offset reads
// as 1 while the writer's default is 0). A word attribute's unlisted text
// reads as the default.
template <class Obj>
struct TField {
  // Names are part of the stored format: after a rename, the reader no longer finds the attribute
  // in XML that was written before.
  const char* Name;
  // A row with -1 is written whatever the valid set holds, and adds nothing to the set that
  // reading returns.
  int Flag;
  TForm Form;
  // Every kind of value travels as qint64, so one row type can serve integers, colours, Booleans
  // and enumerators. Strings do not fit and are handled outside the rows.
  qint64 Default;
  TWords Words;
  // Plain function pointers, so the accessors must be lambdas without captures.
  qint64 (*Get)(const Obj&);
  void (*Set)(Obj&, qint64);
  // Stands last so that rows can leave it out and get the marker; only the four border offsets
  // give a value here.
  qint64 ReadDefault = kSameAsDefault;
};

// Accessors of a plain member (an integer, colour, Boolean or enumerator) and
// of one bit of a set member.
#define XQV_MEMBER(OBJ, MEMBER)                                                         \
  [](const OBJ& o) -> qint64 { return static_cast<qint64>(o.MEMBER); },                 \
      [](OBJ& o, qint64 v) { o.MEMBER = static_cast<std::remove_cvref_t<decltype(o.MEMBER)>>(v); }
// Expands to two lambdas with a comma between them, which fill the Get and Set places of a row at
// once. The getter answers 1 or 0 instead of the masked bits, so that it can be compared with a
// Boolean default. The setter changes the masked bits alone, which lets several rows share one set
// member such as Options.
#define XQV_BIT(OBJ, MEMBER, MASK)                                                       \
  [](const OBJ& o) -> qint64 { return (o.MEMBER & (MASK)) ? 1 : 0; }, [](OBJ& o, qint64 v) { \
    using M = std::remove_cvref_t<decltype(o.MEMBER)>;                                  \
    o.MEMBER = v ? M(o.MEMBER | (MASK)) : M(o.MEMBER & ~(MASK));                        \
  }

// Makes enumerators usable as the plain int of a TWord and as the default of a row.
template <class E>
constexpr int Ord(E aValue) {
  return static_cast<int>(aValue);
}

// The word lists are constexpr arrays at namespace scope, so the spans kept in the rows stay valid
// for the whole run. The words belong to the stored format: a renamed word makes older XML read as
// the default of its attribute.
constexpr TWord kBiDiWords[] = {{"ltr", Ord(TRVBiDiMode::rvbdLeftToRight)}, {"rtl", Ord(TRVBiDiMode::rvbdRightToLeft)}};
constexpr TWord kScriptWords[] = {{"sub", Ord(TRVSubSuperScriptType::rvsssSubscript)},
                                  {"super", Ord(TRVSubSuperScriptType::rvsssSuperScript)}};
// Words are compared as whole texts, so "thickdotted" is never taken for "thick" and the order of
// the entries does not matter.
constexpr TWord kUnderlineWords[] = {
    {"thick", Ord(TRVUnderlineType::rvutThick)},
    {"double", Ord(TRVUnderlineType::rvutDouble)},
    {"dotted", Ord(TRVUnderlineType::rvutDotted)},
    {"thickdotted", Ord(TRVUnderlineType::rvutThickDotted)},
    {"dashed", Ord(TRVUnderlineType::rvutDashed)},
    {"thickdashed", Ord(TRVUnderlineType::rvutThickDashed)},
    {"longdashed", Ord(TRVUnderlineType::rvutLongDashed)},
    {"thicklongdashed", Ord(TRVUnderlineType::rvutThickLongDashed)},
    {"dashdotted", Ord(TRVUnderlineType::rvutDashDotted)},
    {"thickdashdotted", Ord(TRVUnderlineType::rvutThickDashDotted)},
    {"dashdotdotted", Ord(TRVUnderlineType::rvutDashDotDotted)},
    {"thickdashdotdotted", Ord(TRVUnderlineType::rvutThickDashDotDotted)},
};
constexpr TWord kLineSpacingWords[] = {{"spacebetween", Ord(TRVLineSpacingType::rvlsSpaceBetween)},
                                       {"heightatleast", Ord(TRVLineSpacingType::rvlsLineHeightAtLeast)},
                                       {"heightexact", Ord(TRVLineSpacingType::rvlsLineHeightExact)}};
// There is no word for left here, unlike in kLastLineWords. The text "left" therefore matches
// nothing and reads as the row's default, 0.
constexpr TWord kAlignmentWords[] = {{"right", Ord(TRVAlignment::rvaRight)},
                                     {"center", Ord(TRVAlignment::rvaCenter)},
                                     {"justify", Ord(TRVAlignment::rvaJustify)},
                                     {"distribute", Ord(TRVAlignment::rvaDistribute)}};
constexpr TWord kLastLineWords[] = {{"left", Ord(TRVLastLineAlignment::rvllaLeft)},
                                    {"right", Ord(TRVLastLineAlignment::rvllaRight)},
                                    {"center", Ord(TRVLastLineAlignment::rvllaCenter)},
                                    {"justify", Ord(TRVLastLineAlignment::rvllaJustify)}};
constexpr TWord kBorderStyleWords[] = {{"single", Ord(TRVBorderStyle::rvbSingle)},
                                       {"double", Ord(TRVBorderStyle::rvbDouble)},
                                       {"triple", Ord(TRVBorderStyle::rvbTriple)},
                                       {"thickinside", Ord(TRVBorderStyle::rvbThickInside)},
                                       {"thickoutside", Ord(TRVBorderStyle::rvbThickOutside)}};
constexpr TWord kTabAlignWords[] = {{"right", Ord(TRVTabAlign::rvtaRight)},
                                    {"center", Ord(TRVTabAlign::rvtaCenter)},
                                    {"decimal", Ord(TRVTabAlign::rvtaDecimal)}};
// Serves the outer border and the cell border of both table objects. The default styles have words
// as well, because a WordAlways row must be able to write its default: a cell border style of
// rvtbColor in the insert-table settings gives "color".
constexpr TWord kTableBorderWords[] = {{"raised", Ord(TRVTableBorderStyle::rvtbRaised)},
                                       {"lowered", Ord(TRVTableBorderStyle::rvtbLowered)},
                                       {"color", Ord(TRVTableBorderStyle::rvtbColor)},
                                       {"raisedcolor", Ord(TRVTableBorderStyle::rvtbRaisedColor)},
                                       {"loweredcolor", Ord(TRVTableBorderStyle::rvtbLoweredColor)}};
// The default, rvbsColor, has no word, so a table with that style carries no backgroundstyle
// attribute.
constexpr TWord kBackgroundWords[] = {{"stretched", Ord(TRVItemBackgroundStyle::rvbsStretched)},
                                      {"tiled", Ord(TRVItemBackgroundStyle::rvbsTiled)},
                                      {"centered", Ord(TRVItemBackgroundStyle::rvbsCentered)}};
// rvcTop, the default of the rowsvalign row, has no word and is not written.
constexpr TWord kRowsVAlignWords[] = {{"middle", Ord(TRVCellVAlign::rvcMiddle)},
                                      {"bottom", Ord(TRVCellVAlign::rvcBottom)},
                                      {"vdefault", Ord(TRVCellVAlign::rvcVDefault)}};

// The text properties after "fontname", "size" and "sizedouble", in order.
const TField<TFontInfo> kFontFields[] = {
    {"color", rvfiColor, TForm::Color, clWindowText, {}, XQV_MEMBER(TFontInfo, Color)},
    {"backcolor", rvfiBackColor, TForm::Color, clNone, {}, XQV_MEMBER(TFontInfo, BackColor)},
    {"hoverbackcolor", rvfiHoverBackColor, TForm::Color, clNone, {}, XQV_MEMBER(TFontInfo, HoverBackColor)},
    {"hovercolor", rvfiHoverColor, TForm::Color, clNone, {}, XQV_MEMBER(TFontInfo, HoverColor)},
    {"hoverunderline", rvfiHoverUnderline, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, HoverEffects, rvheUnderline)},
    {"jumpcursor", rvfiJumpCursor, TForm::Integer, 101, {}, XQV_MEMBER(TFontInfo, JumpCursor)},
    {"charset", rvfiCharset, TForm::Integer, 1, {}, XQV_MEMBER(TFontInfo, Charset)},
    {"charscale", rvfiCharScale, TForm::Integer, 100, {}, XQV_MEMBER(TFontInfo, CharScale)},
    {"charspacing", rvfiCharSpacing, TForm::Integer, 0, {}, XQV_MEMBER(TFontInfo, CharSpacing)},
    {"bidimode", rvfiBiDiMode, TForm::Word, 0, kBiDiWords, XQV_MEMBER(TFontInfo, BiDiMode)},
    {"bold", rvfiBold, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Style, fsBold)},
    {"underline", rvfiUnderline, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Style, fsUnderline)},
    {"strikeout", rvfiStrikeout, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Style, fsStrikeOut)},
    {"italic", rvfiItalic, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Style, fsItalic)},
    {"overline", rvfiOverline, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, StyleEx, rvfsOverline)},
    {"allcaps", rvfiAllCaps, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, StyleEx, rvfsAllCaps)},
    {"hidden", rvfiHidden, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Options, rvteoHidden)},
    {"rtfcode", rvfiRTFCode, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Options, rvteoRTFCode)},
    {"htmlcode", rvfiHTMLCode, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Options, rvteoHTMLCode)},
    {"docxcode", rvfiDocXCode, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Options, rvteoDocXCode)},
    {"docxinruncode", rvfiDocXCode, TForm::Boolean, 0, {}, XQV_BIT(TFontInfo, Options, rvteoDocXInRunCode)},
    {"vshift", rvfiVShift, TForm::Integer, 0, {}, XQV_MEMBER(TFontInfo, VShift)},
    {"emptywidth", rvfiEmptyWidth, TForm::Integer, 0, {}, XQV_MEMBER(TFontInfo, EmptyWidth)},
    {"script", rvfiSubSuperScriptType, TForm::Word, 0, kScriptWords, XQV_MEMBER(TFontInfo, SubSuperScriptType)},
    {"underlinetype", rvfiUnderlineType, TForm::Word, 0, kUnderlineWords, XQV_MEMBER(TFontInfo, UnderlineType)},
    {"underlinecolor", rvfiUnderlineColor, TForm::Color, clNone, {}, XQV_MEMBER(TFontInfo, UnderlineColor)},
    {"hoverunderlinecolor", rvfiHoverUnderlineColor, TForm::Color, clNone, {},
     XQV_MEMBER(TFontInfo, HoverUnderlineColor)},
};

// The order of the rows is the order of the written attributes. Reading looks each one up by name,
// so the order in the XML is free. The rows from "nowrap" on share the Options member and each
// touches only its own bit.
const TField<TParaInfo> kParagraphFields[] = {
    {"spacebefore", rvpiSpaceBefore, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, SpaceBefore)},
    {"spaceafter", rvpiSpaceAfter, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, SpaceAfter)},
    {"leftindent", rvpiLeftIndent, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, LeftIndent)},
    {"rightindent", rvpiRightIndent, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, RightIndent)},
    {"firstindent", rvpiFirstIndent, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, FirstIndent)},
    {"linespacing", rvpiLineSpacing, TForm::Integer, 100, {}, XQV_MEMBER(TParaInfo, LineSpacing)},
    {"linespacingtype", rvpiLineSpacingType, TForm::Word, 0, kLineSpacingWords, XQV_MEMBER(TParaInfo, LineSpacingType)},
    {"alignment", rvpiAlignment, TForm::Word, 0, kAlignmentWords, XQV_MEMBER(TParaInfo, Alignment)},
    {"lastlinealignment", rvpiLastLineAlignment, TForm::Word, 0, kLastLineWords,
     XQV_MEMBER(TParaInfo, LastLineAlignment)},
    {"bidimode", rvpiBiDiMode, TForm::Word, 0, kBiDiWords, XQV_MEMBER(TParaInfo, BiDiMode)},
    {"outlinelevel", rvpiOutlineLevel, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, OutlineLevel)},
    {"nowrap", rvpiNoWrap, TForm::Boolean, 0, {}, XQV_BIT(TParaInfo, Options, rvpaoNoWrap)},
    {"readonly", rvpiReadOnly, TForm::Boolean, 0, {}, XQV_BIT(TParaInfo, Options, rvpaoReadOnly)},
    {"styleprotect", rvpiStyleProtect, TForm::Boolean, 0, {}, XQV_BIT(TParaInfo, Options, rvpaoStyleProtect)},
    {"donotwantreturns", rvpiDoNotWantReturns, TForm::Boolean, 0, {},
     XQV_BIT(TParaInfo, Options, rvpaoDoNotWantReturns)},
    // The attribute has "line" in the singular.
    {"keeplinetogether", rvpiKeepLinesTogether, TForm::Boolean, 0, {},
     XQV_BIT(TParaInfo, Options, rvpaoKeepLinesTogether)},
    {"keepwithnext", rvpiKeepWithNext, TForm::Boolean, 0, {}, XQV_BIT(TParaInfo, Options, rvpaoKeepWithNext)},
    {"widoworphancontrol", rvpiWidowOrphanControl, TForm::Boolean, 0, {},
     XQV_BIT(TParaInfo, Options, rvpaoWidowOrphanControl)},
};

// The offsets carry a read default of 1 beside their writing default of 0: an offset of 0 is left
// out, while an offset attribute that is present but unreadable gives 1. The four sides default to
// visible, so only hidden sides are written.
const TField<TParaInfo> kBorderFields[] = {
    {"width", rvpiBorder_Width, TForm::Integer, 1, {}, XQV_MEMBER(TParaInfo, Border.Width)},
    {"style", rvpiBorder_Style, TForm::Word, 0, kBorderStyleWords, XQV_MEMBER(TParaInfo, Border.Style)},
    {"color", rvpiBorder_Color, TForm::Color, clWindowText, {}, XQV_MEMBER(TParaInfo, Border.Color)},
    {"internalwidth", rvpiBorder_InternalWidth, TForm::Integer, 1, {}, XQV_MEMBER(TParaInfo, Border.InternalWidth)},
    {"offsetleft", rvpiBorder_BO_Left, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Border.BorderOffsets.Left), 1},
    {"offsetright", rvpiBorder_BO_Right, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Border.BorderOffsets.Right), 1},
    {"offsettop", rvpiBorder_BO_Top, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Border.BorderOffsets.Top), 1},
    {"offsetbottom", rvpiBorder_BO_Bottom, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Border.BorderOffsets.Bottom),
     1},
    {"left", rvpiBorder_Vis_Left, TForm::Boolean, 1, {}, XQV_MEMBER(TParaInfo, Border.VisibleBorders.Left)},
    {"right", rvpiBorder_Vis_Right, TForm::Boolean, 1, {}, XQV_MEMBER(TParaInfo, Border.VisibleBorders.Right)},
    {"top", rvpiBorder_Vis_Top, TForm::Boolean, 1, {}, XQV_MEMBER(TParaInfo, Border.VisibleBorders.Top)},
    {"bottom", rvpiBorder_Vis_Bottom, TForm::Boolean, 1, {}, XQV_MEMBER(TParaInfo, Border.VisibleBorders.Bottom)},
};

// Unlike the border offsets, these have no read default, so an unreadable offset gives 0. An
// opacity of 100000 is left out, while 50000 is written.
const TField<TParaInfo> kBackgroundFields[] = {
    {"color", rvpiBackground_Color, TForm::Color, clNone, {}, XQV_MEMBER(TParaInfo, Background.Color)},
    {"opacity", rvpiBackground_Opacity, TForm::Integer, 100000, {}, XQV_MEMBER(TParaInfo, Background.Opacity)},
    {"offsetleft", rvpiBackground_BO_Left, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Background.BorderOffsets.Left)},
    {"offsetright", rvpiBackground_BO_Right, TForm::Integer, 0, {},
     XQV_MEMBER(TParaInfo, Background.BorderOffsets.Right)},
    {"offsettop", rvpiBackground_BO_Top, TForm::Integer, 0, {}, XQV_MEMBER(TParaInfo, Background.BorderOffsets.Top)},
    {"offsetbottom", rvpiBackground_BO_Bottom, TForm::Integer, 0, {},
     XQV_MEMBER(TParaInfo, Background.BorderOffsets.Bottom)},
};

// The leader is a string and cannot pass through the qint64 accessors, so WriteParagraph and
// ReadParagraph handle it beside these rows.
const TField<TRVTabInfo> kTabFields[] = {
    {"position", -1, TForm::Integer, 0, {}, XQV_MEMBER(TRVTabInfo, Position)},
    {"alignment", -1, TForm::Word, 0, kTabAlignWords, XQV_MEMBER(TRVTabInfo, Align)},
};

// Used for the table's own visibleborders child. The sides of a paragraph border are rows of
// kBorderFields instead, because there each side has a valid-property flag.
const TField<TRVBooleanRect> kVisibleBorderFields[] = {
    {"top", -1, TForm::Boolean, 1, {}, XQV_MEMBER(TRVBooleanRect, Top)},
    {"right", -1, TForm::Boolean, 1, {}, XQV_MEMBER(TRVBooleanRect, Right)},
    {"bottom", -1, TForm::Boolean, 1, {}, XQV_MEMBER(TRVBooleanRect, Bottom)},
    {"left", -1, TForm::Boolean, 1, {}, XQV_MEMBER(TRVBooleanRect, Left)},
};

// The table colours in writing order, by colour kind.
struct TTableColor {
  const char* Name;
  // Index into the Colors of a table item and argument of ColorOfKind for the insert-table
  // settings.
  int Kind;
};
// The position decides only where the attribute is written; the number decides which colour it is.
// The numbers are out of sequence on purpose of the writing order: "vrulecolor" follows kind 4 but
// is kind 13. Changing a number would send an attribute to a different colour.
constexpr TTableColor kTableColors[] = {
    {"color", 0},           {"bordercolor", 1},       {"borderlightcolor", 2}, {"cellbordercolor", 3},
    {"cellborderlightcolor", 4}, {"vrulecolor", 13},  {"hrulecolor", 14},      {"headingrowcolor", 5},
    {"lastrowcolor", 6},    {"oddrowscolor", 7},      {"evenrowscolor", 8},    {"firstcolumncolor", 9},
    {"lastcolumncolor", 10}, {"oddcolumnscolor", 11}, {"evencolumnscolor", 12}, {"celloverridecolor", 15},
};

// The options of the options and printoptions children.
struct TOption {
  const char* Name;
  quint16 Mask;
  // The value at which the option is left out of a written child. It is also handed to the reader
  // as the fallback for a present attribute.
  bool Default;
};
// An option left out of the child keeps the bit the target already has, so reading gives back the
// written set when the target starts from the default options.
constexpr TOption kTableOptions[] = {
    {"editing", rvtoEditing, true},
    {"rowsizing", rvtoRowSizing, true},
    {"colsizing", rvtoColSizing, true},
    {"rowselect", rvtoRowSelect, true},
    {"colselect", rvtoColSelect, true},
    {"nocellselect", rvtoNoCellSelect, false},
    {"rtfsavecellpixelbestwidth", rvtoRTFSaveCellPixelBestWidth, false},
    {"rtfallowautofit", rvtoRTFAllowAutofit, false},
    {"hidegridlines", rvtoHideGridLines, false},
    {"overlappingcorners", rvtoOverlappingCorners, false},
    {"cellbelowborders", rvtoCellBelowBorders, false},
    {"ignorecontentwidth", rvtoIgnoreContentWidth, false},
    {"ignorecontentheight", rvtoIgnoreContentHeight, false},
};
constexpr TOption kTablePrintOptions[] = {
    {"halftoneborders", rvtoHalftoneBorders, true},
    {"rowsplit", rvtoRowsSplit, true},
    {"whitebackground", rvtoWhiteBackground, false},
    {"continue", rvtoContinue, false},
};

// The attributes of the table element after the colours, for a table item
// (isAction false) or the insert-table settings; the two objects name their
// properties alike.
template <class Obj, bool isAction>
const std::vector<TField<Obj>>& TableFields() {
  // Built once for each of the two objects, on first use, and kept until the program ends, so
  // callers may hold the returned reference.
  static const std::vector<TField<Obj>> fields = [] {
    std::vector<TField<Obj>> f = {
        {"headingrowcount", -1, TForm::Integer, 0, {}, XQV_MEMBER(Obj, HeadingRowCount)},
        {"rowbandsize", -1, TForm::Integer, 1, {}, XQV_MEMBER(Obj, RowBandSize)},
        {"colbandsize", -1, TForm::Integer, 1, {}, XQV_MEMBER(Obj, ColBandSize)},
        {"opacity", -1, TForm::Integer, 100000, {}, XQV_MEMBER(Obj, Opacity)},
    };
    // The branch is discarded for the insert-table settings, so that type needs no BackgroundStyle
    // member.
    if constexpr (!isAction)
      f.push_back({"backgroundstyle", -1, TForm::Word, Ord(TRVItemBackgroundStyle::rvbsColor), kBackgroundWords,
                   XQV_MEMBER(Obj, BackgroundStyle)});
    // The same missing attribute stands for different styles in the two objects: a table item
    // leaves out a raised border, the insert-table settings leave out a coloured one. The border
    // widths differ in the same way, with 0 for the item and 1 for the settings.
    const qint64 borderStyle = Ord(isAction ? TRVTableBorderStyle::rvtbColor : TRVTableBorderStyle::rvtbRaised);
    const qint64 cellBorderStyle = Ord(isAction ? TRVTableBorderStyle::rvtbColor : TRVTableBorderStyle::rvtbLowered);
    // Kept apart from the first rows so that backgroundstyle can come between "opacity" and
    // "bestwidth" in the written order.
    const TField<Obj> rest[] = {
        {"bestwidth", -1, TForm::Integer, 0, {}, XQV_MEMBER(Obj, BestWidth)},
        {"borderwidth", -1, TForm::Integer, isAction ? 1 : 0, {}, XQV_MEMBER(Obj, BorderWidth)},
        {"borderstyle", -1, TForm::Word, borderStyle, kTableBorderWords, XQV_MEMBER(Obj, BorderStyle)},
        {"bordervspacing", -1, TForm::Integer, 2, {}, XQV_MEMBER(Obj, BorderVSpacing)},
        {"borderhspacing", -1, TForm::Integer, 2, {}, XQV_MEMBER(Obj, BorderHSpacing)},
        {"cellhpadding", -1, TForm::Integer, 1, {}, XQV_MEMBER(Obj, CellHPadding)},
        {"cellvpadding", -1, TForm::Integer, 1, {}, XQV_MEMBER(Obj, CellVPadding)},
        {"cellborderwidth", -1, TForm::Integer, isAction ? 1 : 0, {}, XQV_MEMBER(Obj, CellBorderWidth)},
        {"cellvspacing", -1, TForm::Integer, 2, {}, XQV_MEMBER(Obj, CellVSpacing)},
        {"cellhspacing", -1, TForm::Integer, 2, {}, XQV_MEMBER(Obj, CellHSpacing)},
        // The insert-table settings always say their cell border style.
        {"cellborderstyle", -1, isAction ? TForm::WordAlways : TForm::Word, cellBorderStyle, kTableBorderWords,
         XQV_MEMBER(Obj, CellBorderStyle)},
        {"vrulewidth", -1, TForm::Integer, 0, {}, XQV_MEMBER(Obj, VRuleWidth)},
        {"hrulewidth", -1, TForm::Integer, 0, {}, XQV_MEMBER(Obj, HRuleWidth)},
        {"voutermostrule", -1, TForm::Boolean, 0, {}, XQV_MEMBER(Obj, VOutermostRule)},
        {"houtermostrule", -1, TForm::Boolean, 0, {}, XQV_MEMBER(Obj, HOutermostRule)},
    };
    f.insert(f.end(), std::begin(rest), std::end(rest));
    // These two rows exist for the insert-table settings alone; a table item neither writes nor
    // reads them.
    if constexpr (isAction) {
      f.push_back({"rowskeeptogether", -1, TForm::Boolean, 0, {}, XQV_MEMBER(Obj, RowsKeepTogether)});
      f.push_back({"rowsvalign", -1, TForm::Word, Ord(TRVCellVAlign::rvcTop), kRowsVAlignWords,
                   XQV_MEMBER(Obj, RowsVAlign)});
    }
    return f;
  }();
  return fields;
}

#undef XQV_MEMBER
#undef XQV_BIT

// The two objects of the table element, alike for the generic steps.
// The cell override colour (kind 15) is not one of the insert-table
// settings' colours: nullptr.
template <class Obj>
auto* ColorOf(Obj& anObject, int aKind) {
  // Removing const before the comparison lets one template serve WriteTable, which has a const
  // object, and ReadTable, which changes it. The auto* result keeps the constness. Callers must
  // test for nullptr before using the colour.
  if constexpr (std::is_same_v<std::remove_const_t<Obj>, TRVTableItemInfo>)
    return &anObject.Colors[aKind];
  else
    return anObject.ColorOfKind(aKind);
}
template <class Obj>
auto& OptionsOf(Obj& anObject) {
  // Answers a reference, not a copy, because ReadTable changes the bits in place through it.
  if constexpr (std::is_same_v<std::remove_const_t<Obj>, TRVTableItemInfo>)
    return anObject.Options;
  else
    return anObject.TableOptions;
}
template <class Obj>
auto& PrintOptionsOf(Obj& anObject) {
  if constexpr (std::is_same_v<std::remove_const_t<Obj>, TRVTableItemInfo>)
    return anObject.PrintOptions;
  else
    return anObject.TablePrintOptions;
}

// --- Writing and reading attributes ------------------------------------------

QByteArray Utf8(const QString& aText) { return XqvXmlCleanText(aText).toUtf8(); }

// Appends without looking for an attribute of that name, so a second call with the same name would
// give the element two of them. The callers avoid this by filling elements they have just created.
// pugixml copies the value, so the temporary UTF-8 bytes may end with the statement.
void SetAttribute(pugi::xml_node& aNode, const char* aName, const QString& aValue) {
  aNode.append_attribute(aName).set_value(Utf8(aValue).constData());
}

// Holds a reference to the XML service and a light handle to the node, owning neither; it must not
// outlive the document.
class TWriter {
 public:
  TWriter(IXqvServiceXml& aXml, pugi::xml_node aNode) : X(aXml), N(aNode) {}

  // Writes without comparing with a default, so even an empty value gives an attribute. Callers
  // that want to leave something out must test first.
  void Text(const char* aName, const QString& aValue) { SetAttribute(N, aName, aValue); }
  // With a default of 1, a width of 1 writes nothing and a width of 3 writes "3".
  void Integer(const char* aName, qint64 aValue, qint64 aDefault) {
    if (aValue != aDefault) Text(aName, QString::number(aValue));
  }
  void Boolean(const char* aName, bool aValue, bool aDefault) {
    const QString text = X.BooleanToXmlString(aValue);
    if (text != X.BooleanToXmlString(aDefault)) Text(aName, text);
  }
  // Texts alike count as equal (a system colour and its RGB), except that a
  // real colour is never taken for no colour.
  void Color(const char* aName, TColor aValue, TColor aDefault) {
    const QString text = X.ColorToXmlString(aValue);
    // The second condition matters when a real colour has the same text as clNone: the texts alone
    // would drop it, and the colour would be lost on reading.
    if (text != X.ColorToXmlString(aDefault) || (aDefault == clNone && aValue != clNone)) Text(aName, text);
  }
  // A value that has no word writes nothing, even with doAlways set; the loop then simply ends
  // without a match.
  void Word(const char* aName, TWords aWords, qint64 aValue, qint64 aDefault, bool doAlways) {
    if (aValue == aDefault && !doAlways) return;
    for (const TWord& w : aWords)
      if (w.Value == aValue) return Text(aName, QString::fromLatin1(w.Word));
  }

  template <class Obj, class Fields>
  void Fields_(const Obj& anObject, const Fields& aFields, TRVPropertySet aValid) {
    // Rows without a flag ignore aValid, which is why callers whose rows all have -1 pass 0.
    for (const auto& f : aFields) {
      // A property that is not valid stays out of the XML even when its value differs from the
      // default, since the style does not claim it.
      if (f.Flag >= 0 && !RVHasProp(aValid, f.Flag)) continue;
      const qint64 v = f.Get(anObject);
      switch (f.Form) {
        case TForm::Integer: Integer(f.Name, v, f.Default); break;
        case TForm::Boolean: Boolean(f.Name, v != 0, f.Default != 0); break;
        case TForm::Color: Color(f.Name, TColor(v), TColor(f.Default)); break;
        case TForm::Word: Word(f.Name, f.Words, v, f.Default, false); break;
        case TForm::WordAlways: Word(f.Name, f.Words, v, f.Default, true); break;
      }
    }
  }

  IXqvServiceXml& X;
  pugi::xml_node N;
};

class TReader {
 public:
  // The letter case setting applies to the words of word attributes only. Has finds attribute
  // names by exact match. Styles read their words with exact case, tables without regard to case.
  TReader(IXqvServiceXml& aXml, const pugi::xml_node& aNode, Qt::CaseSensitivity aWordCase)
      : X(aXml), N(aNode), FWordCase(aWordCase) {}

  // An attribute with an empty value still counts as present, so its property is set from the
  // fallback of its form.
  bool Has(const char* aName) const { return bool(N.attribute(aName)); }
  QString Text(const char* aName) const {
    return X.GetAttributeAsString(N, QString::fromLatin1(aName), QString());
  }
  int Integer(const char* aName, int aDefault) const {
    return X.GetAttributeAsInteger(N, QString::fromLatin1(aName), aDefault);
  }
  bool Boolean(const char* aName, bool aDefault) const {
    return X.GetAttributeAsBoolean(N, QString::fromLatin1(aName), aDefault);
  }
  TColor Color(const char* aName, TColor aDefault) const {
    return X.GetAttributeAsColor(N, QString::fromLatin1(aName), aDefault);
  }
  // With case ignored, "Raised" gives the raised style; with exact case it matches nothing and
  // gives aElse.
  qint64 Word(const char* aName, TWords aWords, qint64 aElse) const {
    const QString text = Text(aName);
    for (const TWord& w : aWords)
      if (text.compare(QLatin1String(w.Word), FWordCase) == 0) return w.Value;
    return aElse;
  }

  // Sets the property of every attribute present; answers their flags.
  template <class Obj, class Fields>
  TRVPropertySet Fields_(Obj& anObject, const Fields& aFields) const {
    TRVPropertySet found = 0;
    for (const auto& f : aFields) {
      // An absent attribute leaves the property as it was instead of setting the default, so
      // whatever the object held before shows through.
      if (!Has(f.Name)) continue;
      qint64 v = 0;
      switch (f.Form) {
        case TForm::Integer:
          // The marker is replaced before the cast to int, so it never reaches the service. For a
          // border offset the fallback is 1, for "linespacing" it is 100.
          v = Integer(f.Name, int(f.ReadDefault == kSameAsDefault ? f.Default : f.ReadDefault));
          break;
        case TForm::Boolean: v = Boolean(f.Name, f.Default != 0) ? 1 : 0; break;
        case TForm::Color: v = Color(f.Name, TColor(f.Default)); break;
        case TForm::Word:
        case TForm::WordAlways: v = Word(f.Name, f.Words, f.Default); break;
      }
      f.Set(anObject, v);
      // Two rows may share a flag: "docxcode" and "docxinruncode" both belong to rvfiDocXCode, so
      // finding either one marks the property as valid.
      if (f.Flag >= 0) found |= RVProp(f.Flag);
    }
    return found;
  }

  IXqvServiceXml& X;
  pugi::xml_node N;

 private:
  Qt::CaseSensitivity FWordCase;
};

// The element that a serializer fills: a document's new document element
// (replacing the one it had) or an element's new last child.
pugi::xml_node CreateRoot(const pugi::xml_node& aDocumentOrParentNode, const char* aName) {
  // A pugixml node is a handle, so the copy still refers to the caller's tree, and changes made
  // through it appear there although the parameter is const.
  pugi::xml_node node = aDocumentOrParentNode;
  if (node.type() == pugi::node_document) {
    // The next sibling is taken before the removal, because a removed child can no longer be asked
    // for it. Only elements go; a declaration or a comment stays, so SaveText keeps the
    // declaration it put in front.
    for (pugi::xml_node child = node.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element) node.remove_child(child);
      child = next;
    }
    return node.append_child(aName);
  }
  // Children already there are kept, so serializing twice into one parent gives two elements side
  // by side.
  if (node.type() == pugi::node_element) return node.append_child(aName);
  // A null node ends here as well, since its type is neither of the two.
  throw EArgumentException(QStringLiteral("The XML node passed is neither a document nor an element"));
}

// The XML text of a document made for a text form: the declaration, then the
// root element, without indentation.
template <class Fill>
QString SaveText(Fill&& aFill) {
  pugi::xml_document doc;
  doc.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
  // If the callback finds an object of the wrong type it adds no root, and the result is the
  // declaration alone instead of an empty string.
  aFill(doc);
  std::ostringstream out;
  // The flag stops pugixml from adding a declaration of its own to a document without one; the
  // node appended above is still written. The raw format adds no line breaks or indentation.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  const std::string text = out.str();
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Parses the text of a text form and reads its document element; every
// failure is dropped, leaving the object as far as it was read.
template <class Read>
void LoadText(const QString& aXmlContent, Read&& aRead) {
  try {
    pugi::xml_document doc;
    XqvXmlLoad(doc, aXmlContent);
    // Without a root element this passes a null node. The table readers then do nothing, while the
    // style reader throws because the name is missing, and that exception ends in the handler
    // below.
    aRead(doc.document_element());
  } catch (const std::exception&) {
  }
}

// The platform's text-to-Boolean conversion of "quickaccess": "true" or
// "false" in any letter case, or a number (zero is false).
bool StrToBool(const QString& aText) {
  // Both words are tried before the number. "TRUE" gives true, "0.0" gives false and "-1" gives
  // true, while "yes" and an empty text throw.
  if (aText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (aText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double number = aText.toDouble(&ok);
  if (ok) return number != 0;
  throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(aText));
}

template <class Obj, bool isAction>
void WriteTable(IXqvServiceXml& aXml, const Obj& anObject, pugi::xml_node aTableNode) {
  TWriter w(aXml, aTableNode);
  for (const TTableColor& c : kTableColors) {
    // A null colour means that the object has no such property, and its attribute is skipped.
    const TRVColor* color = ColorOf(anObject, c.Kind);
    if (color) w.Color(c.Name, *color, TRVTableItemInfo::GetDefaultColorValue(c.Kind));
  }
  w.Fields_(anObject, TableFields<Obj, isAction>(), 0);
  auto writeOptions = [&](const char* aName, quint16 aValue, quint16 aDefault, std::span<const TOption> aOptions) {
    // The whole child is left out when the set equals the default. When only "rowselect" has been
    // switched off, the options child holds that one attribute, since the other bits still match
    // their defaults.
    if (aValue == aDefault) return;
    TWriter o(aXml, aTableNode.append_child(aName));
    for (const TOption& opt : aOptions) o.Boolean(opt.Name, (aValue & opt.Mask) != 0, opt.Default);
  };
  writeOptions("options", OptionsOf(anObject), rvtoDefaultOptions, kTableOptions);
  writeOptions("printoptions", PrintOptionsOf(anObject), rvtoDefaultPrintOptions, kTablePrintOptions);
  // Compared with a freshly made rectangle of sides, so the child appears only when some side
  // departs from that state.
  if (!(anObject.VisibleBorders == TRVBooleanRect{}))
    TWriter(aXml, aTableNode.append_child("visibleborders")).Fields_(anObject.VisibleBorders, kVisibleBorderFields, 0);
}

template <class Obj, bool isAction>
void ReadTable(IXqvServiceXml& aXml, Obj& anObject, const pugi::xml_node& aTableNode) {
  TReader r(aXml, aTableNode, Qt::CaseInsensitive);
  for (const TTableColor& c : kTableColors) {
    TRVColor* color = ColorOf(anObject, c.Kind);
    // The presence test keeps the object's colour when the attribute is missing; the default
    // colour serves only as the fallback for an attribute that is there.
    if (color && r.Has(c.Name)) *color = r.Color(c.Name, TRVTableItemInfo::GetDefaultColorValue(c.Kind));
  }
  r.Fields_(anObject, TableFields<Obj, isAction>());
  auto readOptions = [&](const char* aName, auto& aValue, std::span<const TOption> aOptions) {
    const pugi::xml_node child = aTableNode.child(aName);
    // No child means no change to the set, not a return to the default options.
    if (!child) return;
    using M = std::remove_cvref_t<decltype(aValue)>;
    // Each option present sets or clears its own bit. The casts through M are needed because the
    // bit operators widen small integer types to int.
    TReader o(aXml, child, Qt::CaseInsensitive);
    for (const TOption& opt : aOptions)
      if (o.Has(opt.Name)) aValue = o.Boolean(opt.Name, opt.Default) ? M(aValue | opt.Mask) : M(aValue & ~opt.Mask);
  };
  readOptions("options", OptionsOf(anObject), kTableOptions);
  readOptions("printoptions", PrintOptionsOf(anObject), kTablePrintOptions);
  if (const pugi::xml_node child = aTableNode.child("visibleborders"))
    TReader(aXml, child, Qt::CaseInsensitive).Fields_(anObject.VisibleBorders, kVisibleBorderFields);
}

// Both ends belong to the range, and the answer depends on how the property numbers are laid out
// between them.
bool HasAnyOf(TRVPropertySet aSet, int aFirst, int aLast) {
  for (int p = aFirst; p <= aLast; ++p)
    if (RVHasProp(aSet, p)) return true;
  return false;
}

}  // namespace

// --- The service -------------------------------------------------------------

void TXqvCliServiceRichViewXml::Inject(xqv::di::Container& aContainer) {
  // Either service may be absent. Without a log, LogError does nothing; without an XML service,
  // Xml() makes one.
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  FSvcXml = aContainer.TryResolve<IXqvServiceXml>();
}

void TXqvCliServiceRichViewXml::LogError(const QString& aText) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

IXqvServiceXml& TXqvCliServiceRichViewXml::Xml() {
  // Creates the standard service at the first need and keeps it, so later calls use the same
  // object and the returned reference stays valid as long as this service holds it.
  if (!FSvcXml) FSvcXml = std::make_shared<TXqvServiceXml>();
  return *FSvcXml;
}

// --- Style templates

void TXqvCliServiceRichViewXml::SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate,
                                                       const pugi::xml_node& aDocumentOrParentNode,
                                                       const QString& aParentStyleName, const QString& aNextStyleName) {
  const TRVStyleTemplate* style = aStyleTemplate.As<const TRVStyleTemplate>();
  if (!style) return LogError(kNotStyleTemplate);
  pugi::xml_node node = CreateRoot(aDocumentOrParentNode, "style");
  TWriter w(Xml(), node);
  // Written even when empty, because DeserializeStyleTemplate refuses an element without a name
  // attribute.
  w.Text("name", style->Name);
  // The caller supplies the names of the related styles. DeserializeStyleTemplate does not read
  // these two attributes, so a caller who needs the links must take them from the XML.
  if (!aParentStyleName.isEmpty()) w.Text("parentstyle", aParentStyleName);
  if (!aNextStyleName.isEmpty()) w.Text("nextstyle", aNextStyleName);
  // A style of both kinds gets no attribute. On reading, a missing kind leaves the present value
  // alone, whereas a text other than "paragraph" or "text" gives rvstkParaText.
  if (style->Kind == TRVStyleTemplateKind::rvstkPara) w.Text("kind", QStringLiteral("paragraph"));
  if (style->Kind == TRVStyleTemplateKind::rvstkText) w.Text("kind", QStringLiteral("text"));
  if (!style->QuickAccess) w.Text("quickaccess", Xml().BooleanToXmlString(false));
  WriteFont(style->TextStyle, style->ValidTextProperties, node);
  WriteParagraph(style->ParaStyle, style->ValidParaProperties, node);
}

QString TXqvCliServiceRichViewXml::SerializeStyleTemplate(TXqvRVXmlObject aStyleTemplate,
                                                          const QString& aParentStyleName,
                                                          const QString& aNextStyleName) {
  // Hands the document itself to the node form, which CreateRoot recognises by its type and gives
  // a root element.
  return SaveText([&](pugi::xml_document& aDoc) {
    SerializeStyleTemplate(aStyleTemplate, aDoc, aParentStyleName, aNextStyleName);
  });
}

void TXqvCliServiceRichViewXml::DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate,
                                                         const pugi::xml_node& aParentNode) {
  TRVStyleTemplate* style = aStyleTemplate.As<TRVStyleTemplate>();
  if (!style) return LogError(kNotStyleTemplate);
  // Checked before anything is changed, so a style without a name attribute leaves the object
  // untouched. The node form lets the exception out; the text form drops it.
  if (!aParentNode.attribute("name"))
    throw EXqvXmlException(QStringLiteral("Invalid style XML: name attribute missing"));
  style->Name = QString::fromUtf8(aParentNode.attribute("name").value());
  if (const pugi::xml_attribute kind = aParentNode.attribute("kind")) {
    const QString text = QString::fromUtf8(kind.value());
    style->Kind = text == QLatin1String("paragraph") ? TRVStyleTemplateKind::rvstkPara
                  : text == QLatin1String("text")    ? TRVStyleTemplateKind::rvstkText
                                                     : TRVStyleTemplateKind::rvstkParaText;
  }
  // Text that is no Boolean throws here, after the name and kind have been set but before the font
  // and paragraph are read.
  if (const pugi::xml_attribute quickAccess = aParentNode.attribute("quickaccess"))
    style->QuickAccess = StrToBool(QString::fromUtf8(quickAccess.value()));
  // The sets are replaced, not merged. Without a font child the valid set becomes 0, although the
  // values in TextStyle stay; they merely no longer count as set by the style.
  style->ValidTextProperties = ReadFont(style->TextStyle, aParentNode.child("font"));
  style->ValidParaProperties = ReadParagraph(style->ParaStyle, aParentNode.child("paragraph"));
}

void TXqvCliServiceRichViewXml::DeserializeStyleTemplate(TXqvRVXmlObject aStyleTemplate, const QString& aXmlContent) {
  LoadText(aXmlContent, [&](const pugi::xml_node& aRoot) { DeserializeStyleTemplate(aStyleTemplate, aRoot); });
}

void TXqvCliServiceRichViewXml::WriteFont(const TFontInfo& aFont, TRVPropertySet aValid, pugi::xml_node& aStyleNode) {
  // The font element is created even when no property is valid.
  TWriter w(Xml(), aStyleNode.append_child("font"));
  if (RVHasProp(aValid, rvfiFontName)) w.Text("fontname", aFont.FontName);
  // SizeDouble counts half points: 24 gives size "12", 21 gives sizedouble "21", and 20 gives
  // nothing because 10 points is the default.
  if (RVHasProp(aValid, rvfiSize)) {
    // Whole points as "size", a half point as "sizedouble".
    if (aFont.SizeDouble % 2 == 0)
      w.Integer("size", aFont.SizeDouble / 2, 10);
    else
      w.Integer("sizedouble", aFont.SizeDouble, 20);
  }
  w.Fields_(aFont, kFontFields, aValid);
}

TRVPropertySet TXqvCliServiceRichViewXml::ReadFont(TFontInfo& aFont, const pugi::xml_node& aFontNode) {
  if (!aFontNode) return 0;
  TReader r(Xml(), aFontNode, Qt::CaseSensitive);
  TRVPropertySet found = 0;
  if (r.Has("fontname")) {
    aFont.FontName = r.Text("fontname");
    found |= RVProp(rvfiFontName);
  }
  if (r.Has("size")) {
    // Twice the points, wrapping like the size property for absurd values.
    aFont.SizeDouble = int(qint64(r.Integer("size", 10)) * 2);
    found |= RVProp(rvfiSize);
  }
  // Read after "size", so it wins when an element has both. Either attribute marks the same
  // property, rvfiSize.
  if (r.Has("sizedouble")) {
    aFont.SizeDouble = r.Integer("sizedouble", 20);
    found |= RVProp(rvfiSize);
  }
  // The name and sizes found above are joined with the flags of the remaining rows; the result
  // becomes the style's valid set.
  return found | r.Fields_(aFont, kFontFields);
}

void TXqvCliServiceRichViewXml::WriteParagraph(const TParaInfo& aPara, TRVPropertySet aValid,
                                               pugi::xml_node& aStyleNode) {
  pugi::xml_node node = aStyleNode.append_child("paragraph");
  TWriter(Xml(), node).Fields_(aPara, kParagraphFields, aValid);
  // Tests the flags from the border colour to the visible bottom side. A border property with a
  // number outside this range would not cause the element to be made by itself.
  if (HasAnyOf(aValid, rvpiBorder_Color, rvpiBorder_Vis_Bottom))
    TWriter(Xml(), node.append_child("borders")).Fields_(aPara, kBorderFields, aValid);
  if (HasAnyOf(aValid, rvpiBackground_Color, rvpiBackground_BO_Bottom))
    TWriter(Xml(), node.append_child("background")).Fields_(aPara, kBackgroundFields, aValid);
  // A valid but empty list writes no tabs element.
  if (RVHasProp(aValid, rvpiTabs) && !aPara.Tabs.isEmpty()) {
    pugi::xml_node tabs = node.append_child("tabs");
    for (const TRVTabInfo& tab : aPara.Tabs) {
      TWriter w(Xml(), tabs.append_child("tab"));
      // The tab rows have no flags, so the empty set passed here holds nothing back. A tab at
      // position 0 with the default alignment gives an element without these two attributes.
      w.Fields_(tab, kTabFields, 0);
      if (!tab.Leader.isEmpty()) w.Text("leader", tab.Leader);
    }
  }
}

TRVPropertySet TXqvCliServiceRichViewXml::ReadParagraph(TParaInfo& aPara, const pugi::xml_node& aParagraphNode) {
  if (!aParagraphNode) return 0;
  TRVPropertySet found = TReader(Xml(), aParagraphNode, Qt::CaseSensitive).Fields_(aPara, kParagraphFields);
  // Goes through the children in document order and ignores elements with other names. The three
  // children may come in any order.
  for (pugi::xml_node child = aParagraphNode.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const TReader r(Xml(), child, Qt::CaseSensitive);
    if (qstrcmp(child.name(), "borders") == 0) {
      found |= r.Fields_(aPara, kBorderFields);
    } else if (qstrcmp(child.name(), "background") == 0) {
      found |= r.Fields_(aPara, kBackgroundFields);
    } else if (qstrcmp(child.name(), "tabs") == 0) {
      // The element's tabs replace those the paragraph had. If the element occurs twice, the later
      // one wins.
      aPara.Tabs.clear();
      for (pugi::xml_node t = child.child("tab"); t; t = t.next_sibling("tab")) {
        // A new object for each tab, so an attribute missing on one tab does not take its value
        // from the tab before it.
        TRVTabInfo tab;
        const TReader tr(Xml(), t, Qt::CaseSensitive);
        tr.Fields_(tab, kTabFields);
        if (tr.Has("leader")) tab.Leader = tr.Text("leader");
        aPara.AddTab(tab.Position, tab.Align, tab.Leader);
      }
      // Set even when the element has no tab children, so an empty tabs element means a valid,
      // empty list.
      found |= RVProp(rvpiTabs);
    }
  }
  return found;
}

// --- Tables

void TXqvCliServiceRichViewXml::SerializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aDocumentOrParentNode) {
  const TRVTableItemInfo* table = aTableInfo.As<const TRVTableItemInfo>();
  if (!table) return LogError(kNotTableItem);
  // The second template argument picks the rows and defaults of a table item. It must fit the
  // object type, since only a table item has the background style row.
  WriteTable<TRVTableItemInfo, false>(Xml(), *table, CreateRoot(aDocumentOrParentNode, "table"));
}

QString TXqvCliServiceRichViewXml::SerializeTable(TXqvRVXmlObject aTableInfo) {
  return SaveText([&](pugi::xml_document& aDoc) { SerializeTable(aTableInfo, aDoc); });
}

void TXqvCliServiceRichViewXml::DeserializeTable(TXqvRVXmlObject aTableInfo, const pugi::xml_node& aParentNode) {
  TRVTableItemInfo* table = aTableInfo.As<TRVTableItemInfo>();
  if (!table) return LogError(kNotTableItem);
  // A null node is ignored without a message. The element's name is not checked, so the caller
  // must pass the table element itself.
  if (aParentNode) ReadTable<TRVTableItemInfo, false>(Xml(), *table, aParentNode);
}

void TXqvCliServiceRichViewXml::DeserializeTable(TXqvRVXmlObject aTableInfo, const QString& aXmlContent) {
  LoadText(aXmlContent, [&](const pugi::xml_node& aRoot) { DeserializeTable(aTableInfo, aRoot); });
}

void TXqvCliServiceRichViewXml::SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable,
                                                           const pugi::xml_node& aDocumentOrParentNode) {
  const TrvActionInsertTable* action = aActionInsertTable.As<const TrvActionInsertTable>();
  if (!action) return LogError(kNotActionInsertTable);
  // Uses the same element name as a table item but other rows and defaults, so the XML does not
  // tell which of the two objects it came from. The reader must know.
  WriteTable<TrvActionInsertTable, true>(Xml(), *action, CreateRoot(aDocumentOrParentNode, "table"));
}

QString TXqvCliServiceRichViewXml::SerializeActionInsertTable(TXqvRVXmlObject aActionInsertTable) {
  return SaveText([&](pugi::xml_document& aDoc) { SerializeActionInsertTable(aActionInsertTable, aDoc); });
}

void TXqvCliServiceRichViewXml::DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable,
                                                             const pugi::xml_node& aParentNode) {
  TrvActionInsertTable* action = aActionInsertTable.As<TrvActionInsertTable>();
  if (!action) return LogError(kNotActionInsertTable);
  if (aParentNode) ReadTable<TrvActionInsertTable, true>(Xml(), *action, aParentNode);
}

void TXqvCliServiceRichViewXml::DeserializeActionInsertTable(TXqvRVXmlObject aActionInsertTable,
                                                             const QString& aXmlContent) {
  LoadText(aXmlContent, [&](const pugi::xml_node& aRoot) { DeserializeActionInsertTable(aActionInsertTable, aRoot); });
}

void RegisterServiceRichViewXml(xqv::di::Container& aContainer) {
  // The load and save functions below resolve this interface from the global container, so it must
  // be registered there before they handle a project's settings.
  aContainer.RegisterSingleton<IXqvCliServiceRichViewXml, TXqvCliServiceRichViewXml>();
}

// --- The project's insert-table settings ---------------------------------------

namespace {

// The key of the settings in the project's metadata. With another key, settings stored earlier
// would no longer be found.
const QString kDefaultTableProps = QStringLiteral("DefaultTableProps");

// The open project's id, or empty.
QString OpenProjectId() {
  // Both objects are tested although only one is used here, because the callers go on to use
  // XqvProjectsMeta once they have an id.
  if (!XqvProjects || !XqvProjectsMeta) return {};
  return XqvProjects->GetProjectId();
}

bool IsBlank(const QString& aText) {
  // Control characters such as tabs and line ends count as blank along with the space. An empty
  // text is blank too, while a non-breaking space is not.
  for (QChar c : aText)
    if (c.unicode() > ' ') return false;
  return true;
}

}  // namespace

void XqvLoadDefaultTableProps(TrvActionInsertTable& aActionInsertTable) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Must come before the reading, which changes only the properties whose attributes are present.
  // Without it, values from the previous use would remain wherever the stored text says nothing.
  c.Resolve<IXqvCliServiceRichView>()->ResetTableProperties(&aActionInsertTable);
  // The reset keeps the heading rows and the width, but both belong to the
  // stored settings: another project's values must not pass into this one.
  // A project without settings gets the program's; stored settings leave
  // both out when they are 0.
  aActionInsertTable.HeadingRowCount = 0;
  aActionInsertTable.BestWidth = TrvActionInsertTable::DefaultBestWidth;
  const QString projectId = OpenProjectId();
  // Without an open project the object keeps the reset values and the program's width.
  if (projectId.isEmpty()) return;
  const QString text = XqvProjectsMeta->GetItemMetaStringValue(projectId, kDefaultTableProps);
  if (IsBlank(text)) return;
  // The writer leaves out a width of 0, so stored settings without "bestwidth" mean 0. Without
  // this line, a project saved with 0 would come back with DefaultBestWidth.
  aActionInsertTable.BestWidth = 0;
  // The text form drops failures, so unreadable settings raise nothing here; the object keeps the
  // values set above and whatever was read before the failure.
  c.Resolve<IXqvCliServiceRichViewXml>()->DeserializeActionInsertTable(&aActionInsertTable, text);
}

void XqvSaveDefaultTableProps(const TrvActionInsertTable& aActionInsertTable) {
  const QString projectId = OpenProjectId();
  // Settings belong to a project, so without one there is nowhere to keep them and nothing is
  // written.
  if (projectId.isEmpty()) return;
  const QString text =
      xqv::di::GlobalContainer().Resolve<IXqvCliServiceRichViewXml>()->SerializeActionInsertTable(&aActionInsertTable);
  // The text holds at least the declaration and the table element, so it is never blank. Loading
  // can thus tell a project saved with all defaults from one that has no settings.
  XqvProjectsMeta->SetItemMetaStringValue(projectId, kDefaultTableProps, text);
}
