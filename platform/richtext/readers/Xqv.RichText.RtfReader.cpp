// RTF: a tokenizer of our own and a reader over the fragment builder. The
// reader keeps the RTF group state (character, paragraph and destination
// properties) on a bounded stack; text is decoded in the code page of the
// current font (its \fcharset or \cpg) or of the document (\ansicpg) through
// the layer's code-page service, with \u and its \uc fallback bytes.
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.ReaderBuilder.h"

#include <QHash>

#include <array>

namespace {

// ------------------------------------------------------------------ tokens

enum class TTok : quint8 { End, Open, Close, Word, Symbol, Hex, Text, Bin };

// One token object serves the whole read. Next clears HasParam and Param and sets Kind, while
// Word, Symbol and Byte keep what an earlier token left, so read them just for the kinds that set
// them: Word for Word, Text and Bin, Symbol for Symbol, Byte for Hex.
struct TToken {
  TTok Kind = TTok::End;
  // Made with fromRawData: it points into the data being read and is valid while that buffer
  // lives. Code that keeps the bytes longer has to copy them.
  QByteArray Word;          // control word (raw data view), or the text run
  bool HasParam = false;
  int Param = 0;
  char Symbol = 0;          // control symbol
  uchar Byte = 0;           // \'hh
};

// Cuts the bytes into tokens in one forward pass without copying them. It does not track groups or
// destinations. The one control word it treats specially is \bin, whose block may hold braces and
// backslashes and so has to be taken by its length.
class TRtfTokenizer {
 public:
  // Keeps a bare pointer into the buffer of aData, so the array has to outlive the tokenizer and
  // stay unchanged.
  explicit TRtfTokenizer(const QByteArray& aData)
      : FP(reinterpret_cast<const uchar*>(aData.constData())), FN(aData.size()) {}

  qsizetype Position() const { return FI; }
  bool AtEnd() const { return FI >= FN; }

  // False with aError when the data is cut short inside a \bin block.
  bool Next(TToken& t, QString& aError) {
    // The token still holds the previous word's parameter; left there, "\b" after "\fs0" would
    // look like "\b0".
    t.HasParam = false;
    t.Param = 0;
    while (FI < FN && (FP[FI] == '\r' || FP[FI] == '\n')) ++FI;
    if (FI >= FN) {
      t.Kind = TTok::End;
      return true;
    }
    const uchar c = FP[FI];
    if (c == '{') {
      ++FI;
      t.Kind = TTok::Open;
      return true;
    }
    if (c == '}') {
      ++FI;
      t.Kind = TTok::Close;
      return true;
    }
    if (c != '\\') {
      // A run also stops at a line end, because a bare line end is no text in RTF. The next call
      // steps over it, so "ab", a line end and "cd" come out as the two runs "ab" and "cd".
      const qsizetype start = FI;
      while (FI < FN && FP[FI] != '{' && FP[FI] != '}' && FP[FI] != '\\' && FP[FI] != '\r' && FP[FI] != '\n') ++FI;
      t.Kind = TTok::Text;
      t.Word = QByteArray::fromRawData(reinterpret_cast<const char*>(FP + start), FI - start);
      return true;
    }
    ++FI;
    // A single backslash as the last byte ends the data without an error.
    if (FI >= FN) {
      t.Kind = TTok::End;
      return true;
    }
    const uchar d = FP[FI];
    if (IsLetter(d)) {
      const qsizetype start = FI;
      while (FI < FN && IsLetter(FP[FI]) && FI - start < 32) ++FI;
      // The view holds at most 32 letters. The loop after it consumes the rest, which would
      // otherwise come out as document text.
      t.Word = QByteArray::fromRawData(reinterpret_cast<const char*>(FP + start), FI - start);
      while (FI < FN && IsLetter(FP[FI])) ++FI;   // an overlong word is cut
      bool neg = false;
      // A minus belongs to the word only when a digit follows. In "\emdash-x" it stays in the data
      // and is read as text.
      if (FI < FN && FP[FI] == '-' && FI + 1 < FN && IsDigit(FP[FI + 1])) {
        neg = true;
        ++FI;
      }
      if (FI < FN && IsDigit(FP[FI])) {
        qint64 v = 0;
        int digits = 0;
        while (FI < FN && IsDigit(FP[FI])) {
          // Eleven digits fit easily into 64 bits, so v cannot overflow; further digits are
          // consumed but not counted. The clamp below then brings the value into int range, so
          // "\fs99999999999" gives 2147483647.
          if (digits++ < 11) v = v * 10 + (FP[FI] - '0');
          ++FI;
        }
        v = neg ? -v : v;
        t.HasParam = true;
        t.Param = int(qBound(qint64(-2147483647), v, qint64(2147483647)));
      }
      // One blank after a control word is its delimiter and no text; a second blank is text. It
      // has to be consumed before the \bin check, since the binary block starts right after it.
      if (FI < FN && FP[FI] == ' ') ++FI;
      t.Kind = TTok::Word;
      if (t.Word == "bin" && t.HasParam && t.Param > 0) {
        // The length is checked against the bytes that are left before a view is made over them.
        // With 10 bytes left, "\bin20" ends the read with an error.
        if (qint64(t.Param) > FN - FI) {
          aError = QStringLiteral("The RTF data ends inside a \\bin block of %1 bytes (%2 are left).")
                       .arg(t.Param)
                       .arg(FN - FI);
          return false;
        }
        t.Kind = TTok::Bin;
        t.Word = QByteArray::fromRawData(reinterpret_cast<const char*>(FP + FI), t.Param);
        FI += t.Param;
      }
      return true;
    }
    ++FI;
    if (d == '\'') {
      int v = 0;
      for (int k = 0; k < 2; ++k) {
        // At the end of the data the digit counts as invalid, like a character that is no hex
        // digit. Digits already taken stay consumed: "\'4g" drops the 4 and leaves "g" to be read
        // as text.
        const int h = FI < FN ? HexValue(FP[FI]) : -1;
        if (h < 0) {
          t.Kind = TTok::Symbol;   // a broken escape: nothing
          t.Symbol = 0;
          return true;
        }
        v = v * 16 + h;
        ++FI;
      }
      t.Kind = TTok::Hex;
      t.Byte = uchar(v);
      return true;
    }
    t.Kind = TTok::Symbol;
    // A letter after the backslash was taken as a control word above, so 'P' cannot come from a
    // real control symbol and is free to mean the paragraph end.
    t.Symbol = (d == '\r' || d == '\n') ? 'P' : char(d);   // "\<line end>" is a paragraph
    return true;
  }

  static bool IsLetter(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(uchar c) { return c >= '0' && c <= '9'; }
  // Returns -1 for anything but a hex digit; callers use that to skip blanks in picture data and
  // to detect broken escapes.
  static int HexValue(uchar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

 private:
  const uchar* FP;
  qsizetype FN;
  qsizetype FI = 0;
};

// ------------------------------------------------------------ control words

#define XQV_RTF_WORDS(X)                                                                                         \
  X(rtf) X(ansi) X(mac) X(pc) X(pca) X(ansicpg) X(deff) X(uc) X(u) X(upr) X(ud)                                 \
  X(fonttbl) X(f) X(fcharset) X(cpg) X(colortbl) X(red) X(green) X(blue)                                       \
  X(stylesheet) X(s) X(cs) X(ds) X(ts) X(tsrowd) X(sbasedon) X(snext) X(additive)                              \
  X(listtable) X(list) X(listid) X(listtemplateid) X(listsimple) X(listlevel) X(levelnfc) X(levelnfcn)         \
  X(leveljc) X(leveljcn) X(levelstartat) X(levelnorestart) X(levellegal) X(leveltext) X(levelnumbers)          \
  X(listname) X(listoverridetable) X(listoverride) X(listoverridecount) X(lfolevel) X(listoverridestartat)     \
  X(ls) X(ilvl) X(listtext)                                                                                     \
  X(pn) X(pntext) X(pnlvl) X(pnlvlblt) X(pnlvlbody) X(pnlvlcont) X(pndec) X(pnucltr) X(pnlcltr) X(pnucrm)     \
  X(pnlcrm) X(pnstart) X(pnf) X(pntxta) X(pntxtb)                                                              \
  X(info) X(title) X(author) X(doccomm)                                                                        \
  X(header) X(headerl) X(headerr) X(headerf) X(footer) X(footerl) X(footerr) X(footerf)                        \
  X(footnote) X(ftnalt) X(chftn)                                                                                \
  X(field) X(fldinst) X(fldrslt) X(bkmkstart) X(bkmkend)                                                        \
  X(pict) X(shppict) X(nonshppict) X(shp) X(shpgrp) X(shpinst) X(shptxt) X(shprslt) X(sp) X(sn) X(sv)         \
  X(object) X(result)                                                                                          \
  X(picw) X(pich) X(picwgoal) X(pichgoal) X(picscalex) X(picscaley) X(pngblip) X(jpegblip) X(emfblip)          \
  X(wmetafile) X(macpict) X(pmmetafile) X(dibitmap) X(wbitmap) X(nesttableprops) X(nonesttables)              \
  X(plain) X(b) X(i) X(ul) X(ulnone) X(uld) X(uldb) X(ulth) X(ulw) X(ulwave) X(uldash) X(uldashd) X(uldashdd) \
  X(ulthd) X(ulthdash) X(ulldash) X(ulthldash) X(ulthdashd) X(ulthdashdd) X(strike) X(striked) X(sub)          \
  X(super) X(nosupersub) X(up) X(dn) X(fs) X(cf) X(cb) X(chcbpat) X(highlight) X(v) X(caps) X(charscalex)     \
  X(expndtw) X(protect) X(ulc)                                                                                         \
  X(pard) X(ql) X(qr) X(qc) X(qj) X(qd) X(li) X(ri) X(fi) X(lin) X(rin) X(sb) X(sa) X(sl) X(slmult) X(keep)   \
  X(keepn) X(widctlpar) X(nowidctlpar) X(pagebb) X(outlinelevel) X(tx) X(tb) X(tqr) X(tqc) X(tqdec) X(tldot) \
  X(tlhyph) X(tlul) X(tlth) X(tleq) X(tlmdot) X(intbl) X(itap) X(rtlpar) X(cbpat) X(brdrt) X(brdrb) X(brdrl)  \
  X(brdrr) X(box) X(brdrs) X(brdrdb) X(brdrth) X(brdrtriple) X(brdrsh) X(brdrdot) X(brdrdash) X(brdrnone)     \
  X(brdrw) X(brdrcf) X(brsp)                                                                                    \
  X(trowd) X(cellx) X(clmgf) X(clmrg) X(clvmgf) X(clvmrg) X(clcbpat) X(clvertalt) X(clvertalc) X(clvertalb)   \
  X(clwWidth) X(clftsWidth) X(trleft) X(trrh) X(trkeep) X(trhdr) X(trwWidth) X(trftsWidth) X(trgaph)          \
  X(trpaddl) X(trpaddt) X(clbrdrt) X(clbrdrb) X(clbrdrl) X(clbrdrr) X(trbrdrt) X(trbrdrb) X(trbrdrl)          \
  X(trbrdrr) X(trbrdrh) X(trbrdrv) X(cell) X(row) X(nestcell) X(nestrow)                                      \
  X(sect) X(sectd) X(sbknone) X(sbkpage) X(sbkcol) X(sbkeven) X(sbkodd) X(page) X(titlepg) X(facingp)         \
  X(margmirror) X(landscape) X(lndscpsxn) X(paperw) X(paperh) X(margl) X(margr) X(margt) X(margb) X(pgwsxn)   \
  X(pghsxn) X(marglsxn) X(margrsxn) X(margtsxn) X(margbsxn) X(headery) X(footery)                             \
  X(par) X(line) X(tab) X(emdash) X(endash) X(bullet) X(lquote) X(rquote) X(ldblquote) X(rdblquote)           \
  X(emspace) X(enspace) X(qmspace) X(zwj) X(zwnj) X(ltrmark) X(rtlmark)

enum class W : int {
  Unknown,
#define XQV_RTF_ENUM(n) n,
  XQV_RTF_WORDS(XQV_RTF_ENUM)
#undef XQV_RTF_ENUM
};

// The table is built once, on the first call, from the same list as the enumeration, so the two
// cannot drift apart. The lookup is case-sensitive, and a word not in the list gives Unknown.
W WordOf(const QByteArray& aWord) {
  static const QHash<QByteArray, W> words = [] {
    QHash<QByteArray, W> h;
#define XQV_RTF_HASH(n) h.insert(QByteArrayLiteral(#n), W::n);
    XQV_RTF_WORDS(XQV_RTF_HASH)
#undef XQV_RTF_HASH
    return h;
  }();
  return words.value(aWord, W::Unknown);
}

// Destinations that hold nothing for us even without the \* mark.
bool IsSkippedDestination(const QByteArray& aWord) {
  // Asked only for words that WordOf does not know. A word that is also in the word list would
  // never be looked up here, so one moved into that list needs its own case in Destination.
  static const QSet<QByteArray> skipped = {
      "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "creatim", "revtim", "printim", "buptim",
      "xe", "tc", "txe", "rxe", "bxe", "atnid", "atnauthor", "annotation", "falt", "panose", "fname",
      "keywords", "comment", "operator", "company", "manager", "category", "hlinkbase", "subject", "fldtype",
      "datafield", "template", "docvar", "private", "objdata", "objclass", "objname", "picprop",
      "blipuid", "revtbl", "filetbl", "themedata", "colorschememapping", "latentstyles", "datastore",
      "xmlnstbl", "rsidtbl", "mmathPr", "pgdsctbl", "userprops", "generator", "listpicture", "fontemb",
      "fontfile", "leveltemplateid"};
  return skipped.contains(aWord);
}

// ------------------------------------------------------------------- state

enum class TDest : quint8 {
  Text,            // the flow of the document (body, field results, notes, headers)
  Skip,
  Container,       // a group whose own text is nothing (field, shape, object)
  FontTable, FontEntry, ColorTable, StyleSheet, StyleEntry,
  ListTable, List, ListLevel, LevelText, ListName, OverrideTable, Override, OverrideLevel,
  Info, InfoText, FieldInst, Picture, ShapeProp, ShapePropName, Bookmark, Pn, PnText, Upr, NestTableProps
};

// Character properties in RTF units, as the control words give them. They are turned into a font
// by MakeFont when a run is flushed, so a font table or colour table only has to be complete by
// then.
struct TCharProps {
  int Font = -1;              // font number; -1: \deff
  int Size = 24;              // half points
  quint8 Style = 0;
  TRVUnderlineType Ul = TRVUnderlineType::rvutNormal;
  TRVSubSuperScriptType Sss = TRVSubSuperScriptType::rvsssNormal;
  int Up = 0;                 // half points, negative down
  int Color = 0;              // colour table index; 0 automatic
  int Back = -1;
  int UlColor = -1;
  bool Hidden = false;
  bool Caps = false;
  bool Protect = false;
  int Scale = 100;
  int Spacing = 0;            // twips
  int CharStyle = -1;
  // OnText compares the properties of the waiting run with the current ones: equal ones let text
  // from several tokens grow into one run, and a difference flushes it. A new field takes part by
  // itself.
  bool operator==(const TCharProps&) const = default;
};

// The list set-up of the older \pn form. It is filled inside the \pn group and handed to the
// enclosing group when that group closes.
struct TPnProps {
  bool On = false;
  int Level = 0;              // 0-based
  bool Bullet = false;
  bool Cont = false;
  TRVListType Type = TRVListType::rvlstDecimal;
  int Start = 1;
  int Font = -1;
  QString Before, After;
};

struct TParaProps {
  TRVAlignment Align = TRVAlignment::rvaLeft;
  int Li = 0, Ri = 0, Fi = 0, Sb = 0, Sa = 0;   // twips
  int Sl = 0;
  bool SlMult = false;
  quint8 Options = 0;
  bool PageBB = false;
  int Outline = -1;           // 0-based; -1 none
  int Style = 0;
  QList<TRVTabInfo> Tabs;
  // Alignment and leader wait here for the next \tx or \tb, which puts them into the tab and
  // resets both. "\tqr\tldot\tx4320\tx5760" gives a right tab with dots and then a plain left one.
  TRVTabAlign TabAlign = TRVTabAlign::rvtaLeft;
  QString TabLeader;
  // Table nesting depth of the paragraph: 0 outside tables, 1 in a table, 2 in a table within a
  // cell.
  int Itap = 0;
  // List override number from \ls; values above 0 refer to a list instance, and 0 means no list.
  int Ls = 0;
  int Ilvl = 0;
  bool Rtl = false;
  int Back = -1;
  TRVBorder Border;
  bool BorderSides[4] = {};   // left, top, right, bottom
  TPnProps Pn;
};

enum class TBorderTarget : quint8 { None, Para, Cell, Row };

// The state of one group. OnOpen copies the parent's state, so properties and destination are
// inherited, and closing the group drops the changes. The Owns flags, HeaderKind and Border are
// reset in the copy; otherwise a child would end its parent's note or field a second time.
struct TState {
  TDest Dest = TDest::Text;
  TCharProps Ch;
  TParaProps Pa;
  int Uc = 1;
  bool Ignorable = false;     // "\*" seen: an unknown destination is skipped
  // What the group owns and ends when it closes.
  bool OwnsField = false, OwnsNote = false, OwnsContext = false, OwnsPict = false, OwnsShape = false;
  bool OwnsAside = false;     // a shape's text (\\shptxt), read beside the flow
  int HeaderKind = -1;
  bool NoteEnd = false;       // \ftnalt: an endnote
  int PnTextKind = 0;         // 1 before, 2 after
  int InfoKind = 0;           // 1 title, 2 author, 3 comments
  TDest UprDest = TDest::Skip;  // the destination that \upr's Unicode text goes to
  TBorderTarget Border = TBorderTarget::None;
  TRVPropertySet TouchedText = 0, TouchedPara = 0;
};

// One font of the font table. A CodePage above 0 from \cpg takes precedence over the code page of
// the charset.
struct TFontEntry {
  QString Name;
  int Charset = -1;
  int CodePage = 0;
};

struct TStyleEntry {
  bool Para = true;
  // An entry without \s or \cs stays paragraph style 0, which is how RTF writes its default style.
  int Number = 0;
  int BasedOn = -1, Next = -1;
  QString Name;
  TFontInfo Font;
  TParaInfo ParaInfo;
  int Outline = -1;           // 1-based; -1 none
  // The properties that the entry's own words have set, collected by Touch. They tell which values
  // of Font and ParaInfo the style states itself.
  TRVPropertySet ValidText = 0, ValidPara = 0;
};

// One cell of a row definition, in twips. Right is the position of the right edge, not a width;
// EndRow takes the left edge from the cell before.
struct TCellDef {
  int Right = 0;
  bool Mgf = false, Mrg = false, Vmgf = false, Vmrg = false;
  int Back = -1;
  TRVCellVAlign VAlign = TRVCellVAlign::rvcVDefault;
  // WidthUnit says how Width is counted: 2 for fiftieths of a percent, 3 for twips. With other
  // units EndRow derives the width from the cell's edges.
  int Width = 0, WidthUnit = 0;
};

struct TRowDef {
  int Left = 0;
  std::vector<TCellDef> Cells;
  // Cell words come before the \cellx they belong to. They gather here until \cellx moves the cell
  // into Cells and starts a new one.
  TCellDef Pending;
  int Height = 0;
  bool Keep = false, Header = false;
  int Width = 0, WidthUnit = 0;
  // Values of -1 mean not given, so that an explicit padding of 0 can be told from a missing one.
  int Gap = -1, PadL = -1, PadT = -1;
  bool Borders = false;
  int BorderWidth = 1;
  int BorderColor = -1;
};

struct TPicture {
  enum Kind { None, Png, Jpeg, Emf, Wmf, Dib, Other } Type = None;
  int W = 0, H = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
  QByteArray Data;
  // The first hex digit of a byte whose second digit has not arrived yet, or -1. It is kept
  // between calls because a line end may split the pair over two text tokens.
  int Nibble = -1;
  bool TooLarge = false;
};

// One open table. A row stays closed between \row and the next cell content, while the table
// itself stays open so that following rows join it.
struct TTableLevel {
  bool RowOpen = false, CellOpen = false;
};

// A flow of paragraphs: the body, a note or a header or footer.
struct TContext {
  int Kind = 0;               // 0 body, 1 note, 2 header or footer, 3 text of a shape
  bool ParaOpen = false;
  bool AfterPageBreak = false;
  // Set when a note begins and cleared by its first text that is not blank, or by the end of its
  // first paragraph.
  bool TrimLeading = false;   // a note's text starts after its number
  std::vector<TTableLevel> Tables;
  QString LastPn;             // the \pn list of the previous paragraph
  // Counts the \pn lists of this flow and is part of the instance key, so a list that starts again
  // after other text gets an instance of its own.
  int PnRun = 0;
};

// Fields nest, so they are kept on a stack. The instruction may arrive in many pieces and is
// collected in full before the result group asks for it.
struct TField {
  QString Instruction;
  bool Link = false;
  bool Asked = false;      // the read-field handler had its say
  bool Replaced = false;   // an item of the handler stands for the field
};

constexpr int kMaxRtfTables = 32;   // \itap beyond is read at this depth
constexpr int kMaxNameLength = 1024;
constexpr int kMaxInstruction = 64 * 1024;

// Turns tokens into calls to the fragment builder. OnOpen, OnClose, OnWord and OnSymbol change the
// state stack; text goes through AddByte or AddChars to OnText, which sends it to the current
// destination. Body text gathers in FRun and reaches the builder when the formatting, the group or
// the paragraph changes.
class TRtfReader {
 public:
  TRtfReader(TRVFragmentBuilder& aBuilder, TRVReadPageSetup& aPage)
      : B(aBuilder), S(aBuilder.Settings()), FPage(aPage) {}

  // Meant for one call per object: the tables, styles, fields and flags are not cleared at the
  // start.
  bool Run(const QByteArray& aData, QString& aError);

 private:
  TRVFragmentBuilder& B;
  const TRVReaderSettings& S;
  TRVReadPageSetup& FPage;

  // The last element is the group being read. St() needs at least one element, so steps that run
  // after the last group has closed push one first.
  std::vector<TState> FStack;
  // Number of open groups beyond the depth bound. They have no state of their own and are just
  // counted, so that their closing braces do not pop groups that were kept.
  int FOverflow = 0;
  bool FDeepWarned = false;
  int FDocCodePage = 1252;
  int FDefFont = -1;
  QHash<int, TFontEntry> FFonts;
  TFontEntry FFontEntry;
  int FFontNumber = -1;
  std::vector<TRVColor> FColors;
  // Components of the colour being read. All three at -1 means that no component was given, which
  // makes the entry an automatic colour.
  int FRed = -1, FGreen = -1, FBlue = -1;
  QHash<int, TStyleEntry> FStyles;      // paragraph styles by number
  QHash<int, TStyleEntry> FCharStyles;  // character styles by number
  TStyleEntry FStyleEntry;
  bool FStylesDone = false;
  // lists
  TRVListInfo FList;
  int FListId = 0;
  TRVListLevel FLevel;
  QString FLevelText;
  int FLevelFont = -1;
  int FOverrideListId = 0, FOverrideLs = 0, FOverrideLevel = -1;
  TRVReadListInstance FOverride;
  bool FOverrideStartAt = false;
  // text
  QByteArray FBytes;                    // \'hh and 8-bit bytes waiting to be decoded
  int FBytesCodePage = 0;
  bool FLeadPending = false;            // the last byte starts a double-byte character
  // Counts down over plain bytes, \'hh escapes, control symbols and character words. Other control
  // words and the end of a group set it back to 0.
  int FSkip = 0;                        // fallback characters of \u still to skip
  QString FRun;
  // The properties FRun was collected with. The state may have changed by the time the run is
  // flushed, so the font is made from this copy.
  TCharProps FRunProps;
  bool FRunSet = false;
  // Shared by the destinations that collect a name or a short text. Whoever reads it in EndGroup
  // clears it afterwards, so that it does not run into the next one.
  QString FText;                        // text of the destination being collected
  std::vector<TContext> FContexts;
  std::vector<TField> FFields;
  // Indexed by table depth from 1 to kMaxRtfTables; element 0 is not used. A definition stays in
  // force until the next \trowd at its depth, so later rows can go without one.
  TRowDef FRowDef[kMaxRtfTables + 1];
  TPicture FPict;
  QString FShapeProp;
  bool FShapePicture = false;
  bool FShapeText = false;              // the shape's text was read: its result is not
  int FSection = 1;                     // the body's section being read
  bool FSectPageBreak = true;          // the section being defined starts on a new page
  // Set by \sect and acted on in EnsurePara. The break waits for the next body paragraph because
  // the words that give its kind come after \sect, and a \sect at the very end then adds no page.
  bool FSectPending = false;            // a section ended; the next paragraph starts the next
  bool FPictureWarned = false;

  TState& St() { return FStack.back(); }
  TContext& Ctx() { return FContexts.back(); }

  // ---- text decoding
  int CodePage() {
    // An explicit \cpg wins, then the charset, then the document's code page. A font number
    // missing from the table also gives the document's code page.
    const int f = St().Ch.Font >= 0 ? St().Ch.Font : FDefFont;
    auto it = FFonts.constFind(f);
    if (it == FFonts.constEnd()) return FDocCodePage;
    if (it->CodePage > 0) return it->CodePage;
    // The default character set is the document's code page.
    return it->Charset >= 0 && it->Charset != 1 ? RVCharsetToCodePage(it->Charset) : FDocCodePage;
  }
  void AddByte(uchar aByte) {
    // The second byte of a double-byte character stays in the code page of the first.
    const int cp = FLeadPending ? FBytesCodePage : CodePage();
    // Bytes of different code pages cannot be decoded together, so the waiting ones are decoded
    // before the new byte is added.
    if (!FBytes.isEmpty() && cp != FBytesCodePage) FlushBytes();
    FBytesCodePage = cp;
    FBytes.append(char(aByte));
    // A byte that completes a pair is not tested as a lead byte itself. In code page 932 the bytes
    // 0x83 0x83 are one character, not the start of two.
    FLeadPending = !FLeadPending && IsLeadByte(cp, aByte);
  }
  // Covers the double-byte code pages. For the others the answer is false and each byte stands
  // alone.
  static bool IsLeadByte(int aCodePage, uchar aByte) {
    switch (aCodePage) {
      case 932: return (aByte >= 0x81 && aByte <= 0x9F) || (aByte >= 0xE0 && aByte <= 0xFC);
      case 936:
      case 949:
      case 950:
      case 1361: return aByte >= 0x81 && aByte <= 0xFE;
      default: return false;
    }
  }
  void FlushBytes() {
    // A lead byte still waiting for its partner is decoded as it stands.
    FLeadPending = false;
    if (FBytes.isEmpty()) return;
    QString s;
    // When the conversion reports failure, the bytes are read as Windows-1252, so the text is kept
    // in some form.
    if (!RVCodePageToUnicode(FBytes, FBytesCodePage, s)) RVCodePageToUnicode(FBytes, 1252, s);
    // Cleared before OnText, which may flush the run and come back here through FlushRun; bytes
    // still in the buffer would then be added twice.
    FBytes.clear();
    OnText(s);
  }
  // Adds text that is Unicode already. The waiting bytes come earlier in the document, so they are
  // decoded first.
  void AddChars(const QString& aText) {
    FlushBytes();
    OnText(aText);
  }

  // ---- formatting
  TFontInfo MakeFont(const TCharProps& c);
  // Offers a field to the read-field handler once; true when the handler's
  // item now stands for it.
  bool AskFieldHandler(TField& aField);
  TParaInfo MakePara(const TParaProps& p);
  // Index 0 is the automatic colour in RTF. It gives the default, as do a negative index, one past
  // the table and an entry without components.
  TRVColor ColorAt(int aIndex, TRVColor aDefault) const {
    return aIndex > 0 && aIndex < int(FColors.size()) && FColors[size_t(aIndex)] != clNone ? FColors[size_t(aIndex)]
                                                                                            : aDefault;
  }

  // ---- the flow
  void OnText(const QString& aText);
  void FlushRun();
  void EnsurePara();
  void EndPara(bool aEmptyToo);
  void SyncTables(int aItap);
  void CloseTableLevel();
  void EndCell(int aDepth);
  void EndRow(int aDepth);
  void CloseContext();
  void ListMarkerOrPara(const TParaInfo& aPara);

  // ---- tokens
  void OnOpen();
  void OnClose();
  void OnWord(const TToken& t);
  void OnSymbol(char aSymbol);
  void OnBin(const QByteArray& aData);
  bool Destination(W w, const QByteArray& aWord);
  void EndGroup(TState& aClosed);
  void FinishStyles();
  // The template id of a paragraph or character style number (-1: none).
  QHash<int, int> FParaTemplates, FCharTemplates;
  // Caches the builder's answer per style number, -1 included, because the lookup builds a string
  // key and is made for every run and paragraph. FinishStyles empties both caches.
  int TemplateOf(int aStyle, bool aPara) {
    QHash<int, int>& cache = aPara ? FParaTemplates : FCharTemplates;
    auto it = cache.constFind(aStyle);
    if (it != cache.constEnd()) return *it;
    const int id = B.TemplateIdOf((aPara ? QStringLiteral("s%1") : QStringLiteral("cs%1")).arg(aStyle));
    if (cache.size() < 10000) cache.insert(aStyle, id);
    return id;
  }
  // Ends a font entry at its semicolon. Setting FFontNumber back to -1 keeps the close of the
  // entry's group from storing the font again without its name.
  void CommitFont() {
    QString name = FText.trimmed();
    FText.clear();
    if (FFontNumber >= 0 && FFonts.size() < 10000) {
      FFontEntry.Name = name;
      FFonts.insert(FFontNumber, FFontEntry);
    }
    FFontNumber = -1;
    FFontEntry = {};
  }
  void AddPicture();
  // Records a property as stated by a style. Outside a style entry it does nothing, so the
  // formatting code can call it for direct formatting as well.
  void Touch(int aTextProp, int aParaProp = -1) {
    if (St().Dest != TDest::StyleEntry) return;
    if (aTextProp >= 0) St().TouchedText |= RVProp(aTextProp);
    if (aParaProp >= 0) St().TouchedPara |= RVProp(aParaProp);
  }
};

// -------------------------------------------------------------- formatting

TFontInfo TRtfReader::MakeFont(const TCharProps& c) {
  // Starts from the builder's base font, so whatever RTF does not describe keeps the base values.
  // Note that the paragraph style comes from St() and not from c: the current group has to be the
  // one the text belongs to.
  TFontInfo f = B.BaseFont;
  const int fn = c.Font >= 0 ? c.Font : FDefFont;
  auto it = FFonts.constFind(fn);
  if (it != FFonts.constEnd() && !it->Name.isEmpty()) {
    f.FontName = it->Name;
    f.Charset = quint8(it->Charset >= 0 ? it->Charset : 1);
  }
  // Sizes are in half points here, so 24 is 12 pt. The lower bound of 2 also keeps the division
  // for VShift below away from zero.
  f.SizeDouble = qBound(2, c.Size, 3276);
  f.Style = c.Style;
  f.UnderlineType = c.Ul;
  f.UnderlineColor = c.UlColor > 0 ? ColorAt(c.UlColor, clNone) : clNone;
  f.SubSuperScriptType = c.Sss;
  f.VShift = c.Up == 0 ? 0 : qBound(-1000, c.Up * 100 / f.SizeDouble, 1000);
  f.Color = ColorAt(c.Color, clWindowText);
  f.BackColor = ColorAt(c.Back, clNone);
  f.Options = c.Hidden ? quint8(f.Options | rvteoHidden) : quint8(f.Options & ~rvteoHidden);
  f.StyleEx = c.Caps ? quint8(f.StyleEx | rvfsAllCaps) : quint8(f.StyleEx & ~rvfsAllCaps);
  f.Protection = c.Protect ? quint16(rvprModifyProtect | rvprDeleteProtect) : quint16(0);
  f.CharScale = qBound(1, c.Scale, 600);
  f.CharSpacing = RVTwipsToPixels(c.Spacing);
  f.Jump = false;
  f.StyleTemplateId = c.CharStyle >= 0 ? TemplateOf(c.CharStyle, false) : -1;
  f.ParaStyleTemplateId = TemplateOf(St().Pa.Style, true);
  return f;
}

// Converts the twips of the control words to pixels on top of the builder's base paragraph.
// Negative indents are kept, as hanging indents need them, while negative space before or after
// becomes 0.
TParaInfo TRtfReader::MakePara(const TParaProps& p) {
  TParaInfo a = B.BasePara;
  a.Alignment = p.Align;
  a.LeftIndent = RVTwipsToPixels(p.Li);
  a.RightIndent = RVTwipsToPixels(p.Ri);
  a.FirstIndent = RVTwipsToPixels(p.Fi);
  a.SpaceBefore = qMax(0, RVTwipsToPixels(p.Sb));
  a.SpaceAfter = qMax(0, RVTwipsToPixels(p.Sa));
  if (p.Sl == 0) {
    a.LineSpacingType = TRVLineSpacingType::rvlsPercent;
    a.LineSpacing = 100;
  } else if (p.SlMult) {
    a.LineSpacingType = TRVLineSpacingType::rvlsPercent;
    // With \slmult the value counts in 240ths of a line: "\sl360\slmult1" gives 360 * 100 / 240 =
    // 150 percent.
    a.LineSpacing = qBound(10, qAbs(p.Sl) * 100 / 240, 1000);
  } else {
    // Without \slmult the sign chooses the kind: positive is a least height, negative an exact
    // one. "\sl-240" is exactly 240 twips.
    a.LineSpacingType = p.Sl > 0 ? TRVLineSpacingType::rvlsLineHeightAtLeast : TRVLineSpacingType::rvlsLineHeightExact;
    a.LineSpacing = RVTwipsToPixels(qAbs(p.Sl));
  }
  a.Options = p.Options;
  a.BiDiMode = p.Rtl ? TRVBiDiMode::rvbdRightToLeft : TRVBiDiMode::rvbdUnspecified;
  a.Background.Color = ColorAt(p.Back, clNone);
  a.Border = p.Border;
  a.Border.VisibleBorders = {p.BorderSides[0], p.BorderSides[1], p.BorderSides[2], p.BorderSides[3]};
  // With no side named, the border is switched off, whatever style, width or colour the border
  // words have set.
  if (!(p.BorderSides[0] || p.BorderSides[1] || p.BorderSides[2] || p.BorderSides[3]))
    a.Border.Style = TRVBorderStyle::rvbNone;
  a.Tabs.clear();
  for (const TRVTabInfo& t : p.Tabs) a.AddTab(t.Position, t.Align, t.Leader);
  // The word counts from 0 and OutlineLevel from 1, with 0 for none: "\outlinelevel1" becomes
  // level 2. A level given by the paragraph wins over the one of its style.
  int outline = p.Outline >= 0 ? p.Outline + 1 : 0;
  auto st = FStyles.constFind(p.Style);
  if (outline == 0 && st != FStyles.constEnd() && st->Outline > 0) outline = st->Outline;
  a.OutlineLevel = qBound(0, outline, 9);
  a.StyleTemplateId = TemplateOf(p.Style, true);
  return a;
}

// ----------------------------------------------------------------- the flow

void TRtfReader::OnText(const QString& aText) {
  if (aText.isEmpty()) return;
  TState& s = St();
  switch (s.Dest) {
    case TDest::Text: {
      QString text = aText;
      // A note's text starts with its number mark and usually a blank. When a piece is all blanks
      // nothing is added and no paragraph is opened, and trimming goes on with the next piece.
      if (Ctx().TrimLeading) {
        qsizetype k = 0;
        while (k < text.size() &&
               (text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t') || text[k] == QChar(0xA0)))
          ++k;
        text.remove(0, k);
        if (text.isEmpty()) return;
        Ctx().TrimLeading = false;
      }
      // The paragraph has to be open before the run starts, because opening it may close tables,
      // break the page or add a list marker, and these belong before the text.
      EnsurePara();
      Ctx().AfterPageBreak = false;
      // Text in other formatting was collected before, so it goes to the builder under its own
      // properties first.
      if (FRunSet && !(FRunProps == s.Ch)) FlushRun();
      if (!FRunSet) {
        FRunProps = s.Ch;
        FRunSet = true;
      }
      FRun += text;
      return;
    }
    case TDest::FontTable:
    case TDest::FontEntry:
      // Entries end with ";" (in groups or, in old files, one after another).
      for (QChar ch : aText) {
        // Clearing the name and number at the semicolon lets several fonts follow one another in
        // one group.
        if (ch == QLatin1Char(';')) CommitFont();
        else if (FText.size() < kMaxNameLength) FText += ch;
      }
      return;
    case TDest::StyleEntry:
    case TDest::LevelText:
    case TDest::InfoText:
    case TDest::Bookmark:
    case TDest::ShapePropName:
    case TDest::PnText:
      // The length is tested before the piece is added and the piece is cut to the limit as well,
      // so the text stays below twice kMaxNameLength (at most 1023 + 1024 characters).
      if (FText.size() < kMaxNameLength) FText += aText.left(kMaxNameLength);
      return;
    case TDest::FieldInst:
      if (!FFields.empty() && FFields.back().Instruction.size() < kMaxInstruction)
        FFields.back().Instruction += aText.left(kMaxInstruction);
      return;
    case TDest::ColorTable:
      for (QChar ch : aText)
        if (ch == QLatin1Char(';') && FColors.size() < 10000) {
          // Packs the colour with red in the low byte: "\red255\green128\blue0;" gives 0x0080FF. A
          // semicolon with no component before it stores clNone, which keeps the index of later
          // colours right; a component missing beside others counts as 0.
          FColors.push_back(FRed < 0 && FGreen < 0 && FBlue < 0
                                ? clNone
                                : TRVColor(qBound(0, FRed, 255) | (qBound(0, FGreen, 255) << 8) |
                                           (qBound(0, FBlue, 255) << 16)));
          FRed = FGreen = FBlue = -1;
        }
      return;
    case TDest::Picture:
      if (FPict.TooLarge) return;
      for (QChar ch : aText) {
        // Characters outside ASCII are mapped to 0, which is no hex digit, so they are skipped
        // like blanks instead of being cut to a byte that might look like one.
        const int h = TRtfTokenizer::HexValue(uchar(ch.unicode() < 128 ? ch.unicode() : 0));
        if (h < 0) continue;
        if (FPict.Nibble < 0) {
          FPict.Nibble = h;
        } else {
          FPict.Data.append(char(FPict.Nibble * 16 + h));
          FPict.Nibble = -1;
          // Past the limit the bytes are released at once and later ones ignored; AddPicture warns
          // about it when the group closes.
          if (FPict.Data.size() > S.MaxPictureBytes) {
            FPict.TooLarge = true;
            FPict.Data.clear();
          }
        }
      }
      return;
    default: return;
  }
}

void TRtfReader::FlushRun() {
  // Waiting bytes belong to the end of the run, so they are decoded into it first. This may open a
  // paragraph and start a run even when none was there before.
  FlushBytes();
  if (!FRunSet) return;
  FRunSet = false;
  if (FRun.isEmpty()) return;
  const QString run = FRun;
  FRun.clear();
  B.AddText(run, MakeFont(FRunProps), false);
}

// Starts the paragraph in the builder, with a list marker when it is a list item. If the builder
// does not accept the \ls reference, the older \pn form is tried, and then a plain paragraph is
// started.
void TRtfReader::ListMarkerOrPara(const TParaInfo& aPara) {
  TParaProps& p = St().Pa;
  TContext& c = Ctx();
  if (p.Ls > 0 && B.AddReadListMarker(QStringLiteral("ls%1").arg(p.Ls), p.Ilvl, aPara)) {
    // A paragraph of another kind ends the \pn list, so the same definition later on starts a new
    // one.
    c.LastPn.clear();
    return;
  }
  if (p.Pn.On && !p.Pn.Cont) {
    // The older form: consecutive paragraphs of one \pn kind form one list.
    const TPnProps& pn = p.Pn;
    // The key leaves out the level and the start number, so paragraphs that differ in these alone
    // stay in one list.
    const QString def = QStringLiteral("pn:%1:%2:%3:%4")
                            .arg(pn.Bullet ? -1 : int(pn.Type))
                            .arg(pn.Before, pn.After)
                            .arg(pn.Font);
    if (def != c.LastPn) {
      c.LastPn = def;
      ++c.PnRun;
      TRVListInfo info;
      // All levels get the same kind of marker, each indented 24 pixels deeper. "%%1:s" with the
      // level filled in gives "%0:s" for the first one, the place where the level's number goes.
      for (int l = 0; l < RVMaxListLevels; ++l) {
        TRVListLevel* lv = info.AddLevel();
        lv->ListType = pn.Bullet ? TRVListType::rvlstBullet : pn.Type;
        lv->StartFrom = qBound(0, pn.Start, 1000000);
        lv->FormatString = pn.Bullet ? (pn.Before.isEmpty() ? QStringLiteral("\u2022") : RVBulletText(pn.Before, {}))
                                     : pn.Before + QStringLiteral("%%1:s").arg(l) + pn.After;
        lv->LeftIndent = 24 * (l + 1);
        lv->MarkerIndent = 24 * l;
      }
      B.AddReadList(def, info);
      TRVReadListInstance inst;
      inst.ListKey = def;
      inst.StartOverride[qBound(0, pn.Level, RVMaxListLevels - 1)] = qBound(0, pn.Start, 1000000);
      // The definition is shared by its key, while the instance key adds the run number: the
      // second list of the same kind is "#2" and starts from its own start number instead of
      // counting on.
      B.AddReadListInstance(QStringLiteral("%1#%2").arg(def).arg(c.PnRun), inst);
    }
    if (B.AddReadListMarker(QStringLiteral("%1#%2").arg(def).arg(c.PnRun), pn.Level, aPara)) return;
  }
  c.LastPn.clear();
  B.StartParagraph(aPara);
}

// Opens the paragraph on first content and does nothing when one is open. Tables are matched
// first, so that a page break and the paragraph land at the right nesting depth.
void TRtfReader::EnsurePara() {
  TContext& c = Ctx();
  if (c.ParaOpen) return;
  SyncTables(St().Pa.Itap);
  if (St().Pa.PageBB) B.PageBreak();
  // A section that ends while a note or header is read waits for the next paragraph of the body.
  if (FSectPending && c.Kind == 0) {
    FSectPending = false;
    if (FSectPageBreak) B.PageBreak();
  }
  ListMarkerOrPara(MakePara(St().Pa));
  c.ParaOpen = true;
}

// With aEmptyToo a paragraph without content is created, as \par asks for. Cell, row and section
// ends pass false, since they just finish what is open.
void TRtfReader::EndPara(bool aEmptyToo) {
  // Has to come before the test of ParaOpen, because decoding the last bytes may open the
  // paragraph.
  FlushRun();
  TContext& c = Ctx();
  if (!c.ParaOpen) {
    if (!aEmptyToo) return;
    if (c.AfterPageBreak) {
      // "text\page\par": the paragraph ended at the page break already.
      c.AfterPageBreak = false;
      return;
    }
    // The empty text item gives the blank paragraph the current font, and with it the line height.
    EnsurePara();
    B.AddItem(std::make_unique<TRVTextItemInfo>(B.TextStyleNo(MakeFont(St().Ch))));
  }
  c.ParaOpen = false;
  c.TrimLeading = false;
  B.EndParagraph();
}

// Opens and closes tables until aItap of them are open, and leaves a row and a cell open at that
// depth. Going from 0 to 2 calls BeginTable, BeginRow, BeginCell, BeginTable, BeginRow, BeginCell.
// At equal depth after a row end it just starts the next row of the same table.
void TRtfReader::SyncTables(int aItap) {
  TContext& c = Ctx();
  aItap = qBound(0, aItap, kMaxRtfTables);
  while (int(c.Tables.size()) > aItap) CloseTableLevel();
  while (int(c.Tables.size()) < aItap) {
    if (!c.Tables.empty()) {
      // A nested table stands in a cell of the outer one, so that cell is opened first. The
      // reference must not be used after emplace_back below, which may move the levels.
      TTableLevel& outer = c.Tables.back();
      if (!outer.RowOpen) B.BeginRow(), outer.RowOpen = true;
      if (!outer.CellOpen) B.BeginCell(1, 1), outer.CellOpen = true;
    }
    B.BeginTable();
    c.Tables.emplace_back();
  }
  if (aItap > 0) {
    TTableLevel& inner = c.Tables.back();
    if (!inner.RowOpen) B.BeginRow(), inner.RowOpen = true;
    if (!inner.CellOpen) B.BeginCell(1, 1), inner.CellOpen = true;
  }
}

// Ends the innermost table from the inside out: paragraph, cell, row, table. Needs at least one
// open table.
void TRtfReader::CloseTableLevel() {
  TContext& c = Ctx();
  if (c.ParaOpen && !c.Tables.empty() && c.Tables.back().CellOpen) EndPara(false);
  TTableLevel& lv = c.Tables.back();
  if (lv.CellOpen) B.EndCell();
  if (lv.RowOpen) B.EndRow();
  B.EndTable();
  c.Tables.pop_back();
}

// Ends the current cell at aDepth. Tables nested deeper are closed first, because they stand
// inside that cell.
void TRtfReader::EndCell(int aDepth) {
  FlushRun();
  TContext& c = Ctx();
  aDepth = qBound(1, aDepth, kMaxRtfTables);
  if (c.ParaOpen) EndPara(false);
  while (int(c.Tables.size()) > aDepth) CloseTableLevel();
  // Two \cell words in a row mean an empty cell; this opens a cell for the second, and a row or
  // table if need be, so that EndCell has one to close.
  SyncTables(aDepth);   // an empty cell: open it to end it
  TTableLevel& lv = c.Tables.back();
  B.EndCell();
  lv.CellOpen = false;
}

// Ends the row and gives the builder its layout. The definition is read here and not at the first
// cell, so it may come before the cells or, as with nested tables, after them.
void TRtfReader::EndRow(int aDepth) {
  FlushRun();
  TContext& c = Ctx();
  aDepth = qBound(1, aDepth, kMaxRtfTables);
  if (c.ParaOpen) EndPara(false);
  while (int(c.Tables.size()) > aDepth) CloseTableLevel();
  if (int(c.Tables.size()) < aDepth) return;   // a row end without a row
  TTableLevel& lv = c.Tables.back();
  if (lv.CellOpen) {
    B.EndCell();
    lv.CellOpen = false;
  }
  if (!lv.RowOpen) return;
  const TRowDef& def = FRowDef[aDepth];
  TRVRowLayout row;
  // Each cell runs from the right edge of the one before: "\trleft0\cellx2000\cellx5000" gives 0
  // to 2000 and 2000 to 5000. A cell is at least one twip wide.
  int left = def.Left;
  for (const TCellDef& cd : def.Cells) {
    TRVCellLayout l;
    l.Left = left;
    l.Right = qMax(cd.Right, left + 1);
    left = l.Right;
    l.MergeLeft = cd.Mrg;
    l.MergeUp = cd.Vmrg;
    l.Color = ColorAt(cd.Back, clNone);
    l.VAlign = cd.VAlign;
    if (cd.WidthUnit == 3 && cd.Width > 0) l.BestWidth = RVTwipsToPixels(cd.Width);
    else if (cd.WidthUnit == 2 && cd.Width > 0) l.BestWidth = -qBound(1, cd.Width / 50, 100);
    else l.BestWidth = RVTwipsToPixels(l.Right - l.Left);
    row.Cells.push_back(l);
  }
  // Edges that do not grow from left to right are no edges to place by.
  for (size_t k = 0; k < row.Cells.size(); ++k)
    if (k > 0 && def.Cells[k].Right <= def.Cells[k - 1].Right) {
      // One edge out of order makes the positions of the whole row unusable, so they are set to -1
      // for all of its cells. BestWidth keeps the value found above.
      for (TRVCellLayout& l : row.Cells) l.Left = l.Right = -1;
      break;
    }
  // The sign, by which RTF tells an exact height from a least one, is dropped here.
  row.Height = RVTwipsToPixels(qAbs(def.Height));
  row.KeepTogether = def.Keep;
  row.Heading = def.Header;
  B.SetRowLayout(std::move(row));
  TRVTableLayout look;
  look.Borders = def.Borders;
  look.BorderWidth = qMax(1, RVTwipsToPixels(def.BorderWidth));
  look.BorderColor = ColorAt(def.BorderColor, clNone);
  if (def.WidthUnit == 3 && def.Width > 0) look.BestWidth = RVTwipsToPixels(def.Width);
  else if (def.WidthUnit == 2 && def.Width > 0) look.BestWidth = -qBound(1, def.Width / 50, 100);
  // \trpaddl is the padding itself; half the gap between columns, \trgaph, stands in when it is
  // missing.
  const int pad = def.PadL >= 0 ? def.PadL : def.Gap;
  if (pad >= 0) look.CellHPadding = RVTwipsToPixels(pad);
  if (def.PadT >= 0) look.CellVPadding = RVTwipsToPixels(def.PadT);
  B.SetTableLayout(look);
  B.EndRow();
  lv.RowOpen = false;
}

// Ends what is open in the current flow, paragraph before tables. The caller removes the context
// afterwards.
void TRtfReader::CloseContext() {
  FlushRun();
  if (Ctx().ParaOpen) EndPara(false);
  SyncTables(0);
}

// ------------------------------------------------------------------ groups

void TRtfReader::OnOpen() {
  // The waiting text belongs to the enclosing group, so it is flushed while that group's state is
  // still on top.
  FlushRun();
  if (int(FStack.size()) >= qMax(2, S.MaxGroupDepth)) {
    // No state is pushed, so words in such a group change the deepest kept one. The count lets
    // OnClose match the braces.
    ++FOverflow;
    if (!FDeepWarned) {
      FDeepWarned = true;
      B.Warn(QStringLiteral("RTF groups nested deeper than %1 levels were read in the deepest kept one.")
                 .arg(qMax(2, S.MaxGroupDepth)));
    }
    return;
  }
  // A copy and not a reference: push_back below may move the stack.
  TState next = St();
  next.Ignorable = false;
  next.OwnsField = next.OwnsNote = next.OwnsContext = next.OwnsPict = next.OwnsShape = next.OwnsAside = false;
  next.HeaderKind = -1;
  next.Border = TBorderTarget::None;
  // Containers hand a fresh destination to their groups.
  switch (next.Dest) {
    // Fields of the font table's own groups start clean, so a font without \fcharset does not take
    // that of the font before.
    case TDest::FontTable: next.Dest = TDest::FontEntry; FText.clear(); FFontEntry = {}; FFontNumber = -1; break;
    case TDest::StyleSheet:
      next.Dest = TDest::StyleEntry;
      FText.clear();
      FStyleEntry = {};
      // A style states its properties from the defaults, not from what the words before the style
      // sheet have set.
      next.Ch = TCharProps();
      next.Pa = TParaProps();
      next.TouchedText = next.TouchedPara = 0;
      break;
    case TDest::Upr: next.Dest = TDest::Skip; break;   // the 8-bit form; \ud below is read
    default: break;
  }
  FStack.push_back(std::move(next));
}

// Pops the group and then lets EndGroup finish what it owned. By then St() is the parent, and
// results such as bookmarks, notes and pictures go there.
void TRtfReader::OnClose() {
  FlushRun();
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  TState closed = std::move(FStack.back());
  FStack.pop_back();
  if (FStack.empty()) {
    // EndGroup calls St(), which needs an element, so the outermost state is put back for the time
    // of the call.
    FStack.push_back(closed);   // the document group: ended by the caller
    EndGroup(closed);
    FStack.pop_back();
    return;
  }
  EndGroup(closed);
}

void TRtfReader::EndGroup(TState& c) {
  switch (c.Dest) {
    case TDest::FontEntry:
      // Groups inside an entry inherit its destination. Their end must not store the font, so it
      // waits until the parent is something else. A font already stored at its semicolon has
      // number -1 here.
      if (FStack.empty() || St().Dest != TDest::FontEntry) {
        if (FFontNumber >= 0 && !FText.trimmed().isEmpty()) CommitFont();
        FText.clear();
        FFontNumber = -1;
      }
      break;
    case TDest::StyleEntry: {
      QString name = FText.trimmed();
      if (name.endsWith(QLatin1Char(';'))) name.chop(1);
      FStyleEntry.Name = name.trimmed();
      FText.clear();
      // The properties of the entry are those of its group.
      FStack.push_back(c);
      // MakeFont takes the paragraph style from St(), so the entry's state is put back on the
      // stack around these calls.
      FStyleEntry.Font = MakeFont(c.Ch);
      // The entry becomes a template itself, so it must not refer to one; its parent is given by
      // key in FinishStyles.
      FStyleEntry.Font.StyleTemplateId = FStyleEntry.Font.ParaStyleTemplateId = -1;
      FStyleEntry.ParaInfo = MakePara(c.Pa);
      FStyleEntry.ParaInfo.StyleTemplateId = -1;
      FStack.pop_back();
      FStyleEntry.ValidText = c.TouchedText;
      FStyleEntry.ValidPara = c.TouchedPara;
      // An explicit level wins and is turned from 0-based to 1-based: "\outlinelevel0" becomes 1.
      // Without one, a paragraph style may be known as a heading by its name.
      if (c.Pa.Outline >= 0) FStyleEntry.Outline = c.Pa.Outline + 1;
      else if (FStyleEntry.Para) FStyleEntry.Outline = RVHeadingLevelOfStyleName(FStyleEntry.Name);
      if (FStyleEntry.Outline > 0) FStyleEntry.ValidPara |= RVProp(rvpiOutlineLevel);
      auto& table = FStyleEntry.Para ? FStyles : FCharStyles;
      // An entry without a name is not stored. A number used twice keeps the later entry.
      if (FStyleEntry.Number >= 0 && table.size() < 10000 && !FStyleEntry.Name.isEmpty())
        table.insert(FStyleEntry.Number, FStyleEntry);
      break;
    }
    case TDest::StyleSheet: FinishStyles(); break;
    case TDest::LevelText: {
      // The first character is the length, then the text, where characters
      // below 9 stand for the numbers of the levels.
      QString t = FText;
      FText.clear();
      if (t.endsWith(QLatin1Char(';'))) t.chop(1);
      if (!t.isEmpty()) {
        // The stated length is limited to what is there. With length 3 the characters 0, "." and 1
        // follow, which the level's end turns into "%0:s.%1:s".
        const int len = qMin(int(t.at(0).unicode()), int(t.size()) - 1);
        t = t.mid(1, qMax(0, len));
      }
      FLevelText = t;
      break;
    }
    case TDest::ListLevel: {
      TRVListLevel lv = FLevel;
      const QString t = FLevelText;
      if (lv.ListType == TRVListType::rvlstBullet) {
        // A level without numbers shows its text without the number places.
        QString plain;
        for (QChar ch : t)
          if (ch.unicode() >= 9) plain += ch;
        // The name t now means the text without number places; the comparison further down uses it
        // to see whether RVBulletText changed anything.
        const QString t = plain;
        auto f = FFonts.constFind(FLevelFont);
        const QString font = f != FFonts.constEnd() ? f->Name : QString();
        lv.FormatString = RVBulletText(t, font);
        // A bullet of a text font keeps its font; symbol fonts' bullets are Unicode now.
        if (f != FFonts.constEnd() && !font.isEmpty() && f->Charset != 2 && lv.FormatString == t)
          lv.Font.FontName = font;
      } else {
        QString fmt;
        for (QChar ch : t) {
          if (ch.unicode() < 9) fmt += QStringLiteral("%%1:s").arg(int(ch.unicode()));
          else fmt += ch;
        }
        lv.FormatString = fmt;
      }
      // Levels have no number of their own in the table; their order gives it. Those beyond
      // RVMaxListLevels are dropped.
      if (FList.Levels.size() < RVMaxListLevels) FList.Levels.append(lv);
      break;
    }
    case TDest::List:
      if (FListId != 0 && !FList.Levels.isEmpty()) B.AddReadList(QStringLiteral("list%1").arg(FListId), FList);
      break;
    case TDest::OverrideLevel:
      // The start number counts only when \listoverridestartat was given. Without this test a
      // level listed for other reasons would restart at the default.
      if (FOverrideLevel >= 0 && FOverrideLevel < RVMaxListLevels && FOverrideStartAt)
        FOverride.StartOverride[FOverrideLevel] = qBound(0, FLevel.StartFrom, 1000000);
      break;
    case TDest::Override:
      if (FOverrideLs > 0) {
        // The list is referred to by its key alone, so the override needs nothing but the number
        // from \listid.
        FOverride.ListKey = QStringLiteral("list%1").arg(FOverrideListId);
        B.AddReadListInstance(QStringLiteral("ls%1").arg(FOverrideLs), FOverride);
      }
      break;
    case TDest::InfoText: {
      const QString t = FText.trimmed();
      FText.clear();
      if (c.InfoKind == 1) FPage.Parameters.Title = t;
      else if (c.InfoKind == 2) FPage.Parameters.Author = t;
      else if (c.InfoKind == 3) FPage.Parameters.Comments = t;
      if (!t.isEmpty()) FPage.HasParameters = true;
      break;
    }
    case TDest::Bookmark: {
      const QString name = FText.trimmed();
      FText.clear();
      // A bookmark becomes a checkpoint at its start; Destination skips the matching \bkmkend.
      if (!name.isEmpty()) B.AddCheckpoint(name);
      break;
    }
    case TDest::ShapePropName:
      FShapeProp = FText.trimmed();
      FText.clear();
      break;
    case TDest::PnText:
      if (!FStack.empty()) {
        // The parent is the \pn group, which passes the finished set on when it closes in turn.
        if (c.PnTextKind == 1) St().Pa.Pn.Before = FText;
        else St().Pa.Pn.After = FText;
      }
      FText.clear();
      break;
    case TDest::Pn:
      // The \pn group sets the list of the paragraph it is in.
      if (!FStack.empty()) St().Pa.Pn = c.Pa.Pn;
      break;
    default: break;
  }
  // Runs after the switch, when the parent is on top: the picture takes its place in the parent's
  // flow and not in the picture data destination.
  if (c.OwnsPict) AddPicture();
  if (c.OwnsField && !FFields.empty()) {
    // A field without a result is offered to the handler at its end.
    if (St().Dest == TDest::Text) AskFieldHandler(FFields.back());
    // The link spans the whole field and not just its result group, so it ends here. The flag
    // keeps a field that opened no link from closing the link of an outer one.
    if (FFields.back().Link) B.EndLink();
    FFields.pop_back();
  }
  if (c.OwnsNote) {
    // The note's paragraphs and tables have to be finished before its context goes, and EndNote
    // comes last, when the host paragraph is current again. Its font is that of the text around
    // the note.
    CloseContext();
    FContexts.pop_back();
    B.EndNote(MakeFont(St().Ch), c.NoteEnd ? rvsEndnote : rvsFootnote);
  } else if (c.HeaderKind >= 0) {
    CloseContext();
    FContexts.pop_back();
    B.EndHeaderFooter(c.HeaderKind, FSection);
  } else if (c.OwnsAside) {
    CloseContext();
    FContexts.pop_back();
    B.EndAside();
  }
  if (c.OwnsShape) FShapePicture = FShapeText = false;
}

void TRtfReader::FinishStyles() {
  // Templates are handed over once; a further style sheet in the same data does not add any.
  if (FStylesDone) return;
  FStylesDone = true;
  std::vector<TRVReadStyle> styles;
  auto add = [&](const TStyleEntry& e, bool aPara) {
    TRVReadStyle rs;
    rs.Key = (aPara ? QStringLiteral("s%1") : QStringLiteral("cs%1")).arg(e.Number);
    rs.Name = e.Name;
    rs.Kind = aPara ? TRVStyleTemplateKind::rvstkParaText : TRVStyleTemplateKind::rvstkText;
    // A style based on itself gets no parent, which would otherwise be a loop of one.
    if (e.BasedOn >= 0 && e.BasedOn != e.Number)
      rs.ParentKey = (aPara ? QStringLiteral("s%1") : QStringLiteral("cs%1")).arg(e.BasedOn);
    if (aPara && e.Next >= 0 && e.Next != e.Number) rs.NextKey = QStringLiteral("s%1").arg(e.Next);
    rs.Font = e.Font;
    rs.Para = e.ParaInfo;
    if (e.Outline > 0) rs.Para.OutlineLevel = qBound(0, e.Outline, 9);
    rs.ValidText = e.ValidText;
    rs.ValidPara = e.ValidPara;
    styles.push_back(std::move(rs));
  };
  // In number order, so that a read gives the same templates every time.
  QList<int> keys = FStyles.keys();
  std::sort(keys.begin(), keys.end());
  for (int k : keys) add(FStyles[k], true);
  keys = FCharStyles.keys();
  std::sort(keys.begin(), keys.end());
  for (int k : keys) add(FCharStyles[k], false);
  B.AddReadStyles(styles);
  // Fonts made while the sheet was being read have cached answers from before the styles were
  // added. They are dropped, so the text that follows finds its templates.
  FParaTemplates.clear();
  FCharTemplates.clear();
}

// The handler is asked at most once per field: before its result is read or, with no result, when
// the field closes. Asked is set before the call, so a refusal is final too.
bool TRtfReader::AskFieldHandler(TField& aField) {
  if (aField.Asked || !S.OnReadField) return false;
  aField.Asked = true;
  TRVItemPtr item = S.OnReadField(aField.Instruction.trimmed());
  if (!item) return false;
  aField.Replaced = true;
  // Text collected before the field has to reach the builder before the item does.
  FlushRun();
  EnsurePara();
  Ctx().AfterPageBreak = false;
  const TFontInfo font = MakeFont(St().Ch);
  B.AddItem(std::move(item), &font);
  return true;
}

void TRtfReader::AddPicture() {
  // The picture is moved out and the shared member reset first, so that the early returns below
  // leave nothing behind for the next one.
  TPicture p = std::move(FPict);
  FPict = TPicture();
  if (St().Dest == TDest::Skip) return;
  if (p.TooLarge) {
    B.Warn(QStringLiteral("A picture larger than %1 bytes was left out.").arg(S.MaxPictureBytes));
    return;
  }
  // The display size: the goal size (twips) scaled, else the picture's own.
  int w = p.GoalW > 0 ? RVTwipsToPixels(qint64(p.GoalW) * p.ScaleX / 100) : 0;
  int h = p.GoalH > 0 ? RVTwipsToPixels(qint64(p.GoalH) * p.ScaleY / 100) : 0;
  // For these types \picw counts pixels and can stand in for a missing goal size; for metafiles it
  // is another unit and is handled below.
  if (w == 0 && (p.Type == TPicture::Png || p.Type == TPicture::Jpeg || p.Type == TPicture::Dib) && p.W > 0)
    w = p.W * p.ScaleX / 100;
  if (h == 0 && (p.Type == TPicture::Png || p.Type == TPicture::Jpeg || p.Type == TPicture::Dib) && p.H > 0)
    h = p.H * p.ScaleY / 100;
  QByteArray data = p.Data;
  if (p.Type == TPicture::Dib && data.size() >= 40) {
    // A device-independent bitmap: the BMP file header in front makes it a file.
    const uchar* d = reinterpret_cast<const uchar*>(data.constData());
    // Put together byte by byte in little-endian order, so neither the host's byte order nor the
    // alignment of the data matters. The test for 40 bytes above covers the highest index read,
    // 35.
    const quint32 headerSize = d[0] | d[1] << 8 | d[2] << 16 | quint32(d[3]) << 24;
    const int bits = d[14] | d[15] << 8;
    const quint32 compression = d[16] | d[17] << 8 | d[18] << 16 | quint32(d[19]) << 24;
    quint32 colors = d[32] | d[33] << 8 | d[34] << 16 | quint32(d[35]) << 24;
    // With up to 8 bits per pixel, a count of 0 stands for the full palette: 8 bits give 256
    // colours, 1 bit gives 2.
    if (colors == 0 && bits <= 8) colors = 1u << bits;
    // Start of the pixels from the start of the file: file header, bitmap header, palette at 4
    // bytes a colour. A 40-byte header with 8 bits and count 0 gives 14 + 40 + 1024 = 1078.
    // Compression 3 has three 4-byte colour masks after a 40-byte header.
    const quint64 offset = 14 + quint64(qMin<quint32>(headerSize, 1024)) + quint64(qMin<quint32>(colors, 256)) * 4 +
                           (compression == 3 && headerSize == 40 ? 12 : 0);
    const quint64 size = 14 + quint64(data.size());
    QByteArray bmp("BM");
    for (int k = 0; k < 4; ++k) bmp.append(char((size >> (8 * k)) & 0xFF));
    // The two reserved fields of the file header, which lie between the size and the pixel offset.
    bmp.append(4, '\0');
    for (int k = 0; k < 4; ++k) bmp.append(char((offset >> (8 * k)) & 0xFF));
    data = bmp + data;
  }
  FlushRun();
  EnsurePara();
  Ctx().AfterPageBreak = false;
  if (p.Type == TPicture::Emf || p.Type == TPicture::Wmf) {
    // A WMF picture's \\picw and \\pich are hundredths of millimetres.
    const qint64 tw = p.GoalW > 0 ? qint64(p.GoalW) * p.ScaleX / 100 : qint64(p.W) * 1440 / 2540 * p.ScaleX / 100;
    const qint64 th = p.GoalH > 0 ? qint64(p.GoalH) * p.ScaleY / 100 : qint64(p.H) * 1440 / 2540 * p.ScaleY / 100;
    B.AddMetafileData(RVPlaceableMetafile(data, tw, th),
                      p.Type == TPicture::Emf ? QStringLiteral("picture.emf") : QStringLiteral("picture.wmf"), w, h);
    return;
  }
  // A type that cannot be read is passed with empty data, so the picture keeps its place and size
  // in the text. The warning is given once per document.
  if (!B.AddPictureData(p.Type == TPicture::Other ? QByteArray() : data, QStringLiteral("picture"), w, h) &&
      !FPictureWarned) {
    FPictureWarned = true;
    B.Warn(QStringLiteral("A picture in a format that cannot be read was kept as a named picture without data."));
  }
}

// ------------------------------------------------------------ destinations

bool TRtfReader::Destination(W w, const QByteArray& aWord) {
  TState& s = St();
  auto setDest = [&](TDest d) {
    // The run was collected for the old destination and has to be flushed before the change;
    // decoded bytes would otherwise land in the new one.
    FlushRun();
    s.Dest = d;
    return true;
  };
  switch (w) {
    case W::fonttbl: return setDest(TDest::FontTable);
    case W::colortbl: FColors.clear(); return setDest(TDest::ColorTable);
    case W::stylesheet: return setDest(TDest::StyleSheet);
    case W::listtable: return setDest(TDest::ListTable);
    case W::listoverridetable: return setDest(TDest::OverrideTable);
    case W::list:
      if (s.Dest == TDest::ListTable) {
        FList = TRVListInfo();
        FListId = 0;
        return setDest(TDest::List);
      }
      return true;
    case W::listlevel:
      // In an override the level's words fill FLevel too, but the destination stays OverrideLevel,
      // so its end updates the start number and does not append a level to FList.
      if (s.Dest == TDest::List || s.Dest == TDest::OverrideLevel) {
        FLevel = TRVListLevel();
        FLevel.ListType = TRVListType::rvlstDecimal;
        FLevelText.clear();
        FLevelFont = -1;
        s.Ch = TCharProps();
        s.Pa = TParaProps();
        if (s.Dest == TDest::List) return setDest(TDest::ListLevel);
      }
      return true;
    case W::leveltext:
      if (s.Dest == TDest::ListLevel) {
        FText.clear();
        return setDest(TDest::LevelText);
      }
      return setDest(TDest::Skip);
    case W::levelnumbers: return setDest(TDest::Skip);
    case W::listname: return setDest(TDest::Skip);
    case W::listoverride:
      if (s.Dest != TDest::OverrideTable) return setDest(TDest::Skip);
      FOverride = TRVReadListInstance();
      FOverrideListId = FOverrideLs = 0;
      FOverrideLevel = -1;
      return setDest(TDest::Override);
    case W::lfolevel:
      if (s.Dest == TDest::Override) {
        // Override levels are numbered by their order, so the count starts at -1 and the first
        // \lfolevel makes it 0.
        ++FOverrideLevel;
        FOverrideStartAt = false;
        FLevel = TRVListLevel();
        return setDest(TDest::OverrideLevel);
      }
      return true;
    case W::info: return setDest(TDest::Info);
    case W::title:
    case W::author:
    case W::doccomm:
      if (s.Dest != TDest::Info) return false;
      FText.clear();
      s.InfoKind = w == W::title ? 1 : w == W::author ? 2 : 3;
      return setDest(TDest::InfoText);
    case W::header:
    case W::headerr:
    case W::headerl:
    case W::headerf:
    case W::footer:
    case W::footerr:
    case W::footerl:
    case W::footerf: {
      // Headers and footers of the body only (not inside tables, notes, fields).
      if (s.Dest != TDest::Text || FContexts.size() != 1 || !Ctx().Tables.empty() || !FFields.empty())
        return setDest(TDest::Skip);
      int kind = rvhfHeader;
      switch (w) {
        case W::headerl: kind = rvhfEvenPagesHeader; break;
        case W::headerf: kind = rvhfFirstPageHeader; break;
        case W::footer:
        case W::footerr: kind = rvhfFooter; break;
        case W::footerl: kind = rvhfEvenPagesFooter; break;
        case W::footerf: kind = rvhfFirstPageFooter; break;
        default: break;
      }
      FlushRun();
      // Left-page headers are the facing pages' (writers leave out \facingp).
      if (kind == rvhfEvenPagesHeader || kind == rvhfEvenPagesFooter) {
        FPage.Parameters.FacingPages = true;
        FPage.HasParameters = true;
      }
      B.BeginHeaderFooter();
      // The header gets a flow of its own, so its paragraphs and tables do not touch an open body
      // paragraph. EndGroup removes it by HeaderKind; the formatting starts from the defaults, not
      // from the body's.
      FContexts.emplace_back();
      Ctx().Kind = 2;
      s.HeaderKind = kind;
      s.Pa = TParaProps();
      s.Ch = TCharProps();
      return true;
    }
    case W::footnote: {
      // Notes of the body and of table cells; none inside notes or headers.
      if (s.Dest != TDest::Text || S.RTFIgnoreNotes || Ctx().Kind != 0) return setDest(TDest::Skip);
      // The note mark stands in a paragraph of the host flow, which therefore has to exist, with
      // its text delivered, before BeginNote switches the builder over.
      EnsurePara();
      FlushRun();
      B.BeginNote();
      FContexts.emplace_back();
      Ctx().Kind = 1;
      Ctx().TrimLeading = true;
      s.OwnsNote = true;
      s.Pa = TParaProps();
      return true;
    }
    case W::field:
      if (s.Dest != TDest::Text) return setDest(TDest::Skip);
      FlushRun();
      // Beyond 64 nested fields no entry is added, and OwnsField stays false, so the close of this
      // group pops nothing.
      if (FFields.size() >= 64) return setDest(TDest::Container);
      FFields.emplace_back();
      s.OwnsField = true;
      return setDest(TDest::Container);
    case W::fldinst:
      if (s.Dest != TDest::Container || FFields.empty()) return setDest(TDest::Skip);
      return setDest(TDest::FieldInst);
    case W::fldrslt: {
      if (s.Dest != TDest::Container || FFields.empty()) return setDest(TDest::Skip);
      TField& f = FFields.back();
      // Replaced is tested as well because the handler is asked once: a second result group gets
      // false from it, yet has to be skipped when the item already stands for the field.
      if (AskFieldHandler(f) || f.Replaced) return setDest(TDest::Skip);
      QString target, extras;
      // A link does not start inside another one. The inner field's result is then read as plain
      // text of the outer link.
      if (!f.Link && RVParseHyperlinkField(f.Instruction, target, extras) && !target.isEmpty() && !B.InLink()) {
        FlushRun();
        B.BeginLink(B.LinkTarget(target, S.RTFBasePathLinks), extras);
        f.Link = true;
      }
      return setDest(TDest::Text);
    }
    case W::bkmkstart:
      if (s.Dest != TDest::Text) return setDest(TDest::Skip);
      FText.clear();
      return setDest(TDest::Bookmark);
    case W::bkmkend: return setDest(TDest::Skip);
    case W::pict:
      if (s.Dest != TDest::Text) return setDest(TDest::Skip);
      FPict = TPicture();
      s.OwnsPict = true;
      return setDest(TDest::Picture);
    case W::shppict: return true;   // the picture inside is read as it stands
    case W::nonshppict: return setDest(TDest::Skip);
    case W::shp:
    case W::shpgrp:
      // A shape may stand in the text or inside a group of shapes, which has the Container
      // destination.
      if (s.Dest != TDest::Text && !(w == W::shp && s.Dest == TDest::Container)) return setDest(TDest::Skip);
      s.OwnsShape = true;
      FShapePicture = false;
      FShapeText = false;
      return setDest(TDest::Container);
    case W::shptxt:
      // A text box's paragraphs follow the paragraph the shape is anchored in.
      if (s.Dest != TDest::Container || FContexts.size() > 16) return setDest(TDest::Skip);
      FlushRun();
      // The text is read in its own flow with default formatting, so the anchor paragraph stays
      // open and goes on after the shape.
      B.BeginAside();
      FContexts.emplace_back();
      Ctx().Kind = 3;
      s.OwnsAside = true;
      s.Pa = TParaProps();
      s.Ch = TCharProps();
      FShapeText = true;
      return setDest(TDest::Text);
    case W::shpinst: return setDest(s.Dest == TDest::Container ? TDest::Container : TDest::Skip);
    case W::sp: return setDest(s.Dest == TDest::Container ? TDest::ShapeProp : TDest::Skip);
    case W::sn:
      if (s.Dest != TDest::ShapeProp) return setDest(TDest::Skip);
      FText.clear();
      return setDest(TDest::ShapePropName);
    case W::sv:
      // Only the picture of a shape ("pib") is read.
      if (s.Dest == TDest::ShapeProp && FShapeProp == QLatin1String("pib")) {
        // The value holds a \pict group, and that is accepted only where the destination is Text.
        // The flag makes \shprslt, the same picture for older readers, be skipped.
        FShapePicture = true;
        return setDest(TDest::Text);
      }
      return setDest(TDest::Skip);
    case W::shprslt:
      // The result repeats the shape for readers that do not know shapes. It is used when neither
      // a picture nor a text was found, as reading both would double the content.
      return setDest(FShapePicture || FShapeText || s.Dest != TDest::Container ? TDest::Skip : TDest::Text);
    case W::object: return setDest(s.Dest == TDest::Text ? TDest::Container : TDest::Skip);
    case W::result: return setDest(s.Dest == TDest::Container ? TDest::Text : TDest::Skip);
    case W::listtext:
    case W::pntext:
    case W::nonesttables: return setDest(TDest::Skip);
    case W::nesttableprops: return setDest(s.Dest == TDest::Text ? TDest::NestTableProps : TDest::Skip);
    case W::pn:
      if (s.Dest != TDest::Text && s.Dest != TDest::StyleEntry) return setDest(TDest::Skip);
      s.Pa.Pn = TPnProps();
      s.Pa.Pn.On = true;
      return setDest(TDest::Pn);
    case W::pntxta:
    case W::pntxtb:
      if (s.Dest != TDest::Pn) return setDest(TDest::Skip);
      FText.clear();
      s.PnTextKind = w == W::pntxtb ? 1 : 2;
      return setDest(TDest::PnText);
    case W::upr:
      s.UprDest = s.Dest;
      return setDest(TDest::Upr);
    default: break;
  }
  if (w == W::Unknown && IsSkippedDestination(aWord)) return setDest(TDest::Skip);
  return false;
}

// ------------------------------------------------------------- control words

void TRtfReader::OnWord(const TToken& t) {
  TState& s = St();
  const W w = WordOf(t.Word);
  const bool has = t.HasParam;
  // Lengths beyond any page (a million twips) are cut there, so that sums
  // of them cannot overflow.
  const int v = w == W::listid || w == W::listtemplateid || w == W::u ? t.Param : qBound(-1000000, t.Param, 1000000);
  // A toggle without a parameter switches on: "\b" and "\b1" give bold, "\b0" ends it.
  const bool on = !has || v != 0;
  // \u and the skipping of its fallback.
  if (w == W::uc) {
    s.Uc = qBound(0, v, 16);
    return;
  }
  if (w == W::u && has) {
    FSkip = 0;
    if (s.Dest != TDest::Skip) AddChars(QString(QChar(char16_t(v < 0 ? v + 65536 : v))));
    FSkip = s.Uc;
    return;
  }
  // A control word that stands for a character may be the fallback of \u.
  const bool charWord = w == W::tab || (w >= W::emdash && w <= W::rtlmark);
  if (charWord && FSkip > 0) {
    --FSkip;
    return;
  }
  FSkip = 0;
  if (s.Dest == TDest::Skip) return;
  if (s.Dest == TDest::Upr) {
    // {\upr{8-bit form}{\*\ud{Unicode form}}}: only the Unicode form is read.
    if (t.Word == "ud") s.Dest = s.UprDest;
    return;
  }
  // "\*" marks the one word after it: an unknown destination is skipped.
  const bool ignorable = s.Ignorable;
  s.Ignorable = false;
  // Tried before the formatting words, since a destination decides how the rest of its group is
  // read.
  if (Destination(w, t.Word)) return;
  if (ignorable && w == W::Unknown) {
    s.Dest = TDest::Skip;
    return;
  }
  TCharProps& ch = s.Ch;
  TParaProps& pa = s.Pa;
  auto charChange = [&] { FlushBytes(); };
  switch (w) {
    // ---- document
    case W::rtf: return;
    case W::ansi: FDocCodePage = 1252; return;
    case W::mac: FDocCodePage = 10000; return;
    case W::pc: FDocCodePage = 437; return;
    case W::pca: FDocCodePage = 850; return;
    case W::ansicpg:
      if (has && v > 0) FDocCodePage = v;
      return;
    case W::deff: FDefFont = v; return;
    // ---- font and colour tables
    case W::f:
      // Inside the font table \f names the entry being defined; elsewhere it selects a font. In a
      // list level it does both jobs: the level remembers it for a bullet, and the text's code
      // page follows it.
      if (s.Dest == TDest::FontEntry || s.Dest == TDest::FontTable) {
        FFontNumber = v;
        return;
      }
      if (s.Dest == TDest::ListLevel) FLevelFont = v;
      charChange();
      ch.Font = v;
      Touch(rvfiFontName);
      return;
    case W::fcharset:
      if (s.Dest == TDest::FontEntry || s.Dest == TDest::FontTable) FFontEntry.Charset = qBound(0, v, 255);
      return;
    case W::cpg:
      if ((s.Dest == TDest::FontEntry || s.Dest == TDest::FontTable) && v > 0) FFontEntry.CodePage = v;
      return;
    case W::red: FRed = v; return;
    case W::green: FGreen = v; return;
    case W::blue: FBlue = v; return;
    // ---- style sheet
    case W::s:
      // In the style sheet \s numbers the entry, in the text it selects a style. The paragraph's
      // Style therefore stays 0 while an entry is read.
      if (s.Dest == TDest::StyleEntry) {
        FStyleEntry.Para = true;
        FStyleEntry.Number = v;
      } else {
        pa.Style = v;
      }
      return;
    case W::cs:
      if (s.Dest == TDest::StyleEntry) {
        FStyleEntry.Para = false;
        FStyleEntry.Number = v;
      } else {
        charChange();
        ch.CharStyle = v;
      }
      return;
    case W::ds:
    case W::ts:
    case W::tsrowd:
      // The rest of the entry is skipped, and as its destination is no longer StyleEntry, EndGroup
      // stores nothing.
      if (s.Dest == TDest::StyleEntry) s.Dest = TDest::Skip;   // section and table styles
      return;
    case W::sbasedon: FStyleEntry.BasedOn = v; return;
    case W::snext: FStyleEntry.Next = v; return;
    // ---- lists
    case W::listid:
      if (s.Dest == TDest::List) FListId = v;
      else if (s.Dest == TDest::Override) FOverrideListId = v;
      return;
    case W::levelnfc:
    case W::levelnfcn:
      switch (v) {
        case 0: FLevel.ListType = TRVListType::rvlstDecimal; break;
        case 1: FLevel.ListType = TRVListType::rvlstUpperRoman; break;
        case 2: FLevel.ListType = TRVListType::rvlstLowerRoman; break;
        case 3: FLevel.ListType = TRVListType::rvlstUpperAlpha; break;
        case 4: FLevel.ListType = TRVListType::rvlstLowerAlpha; break;
        case 22: FLevel.ListType = TRVListType::rvlstDecimalLeadingZero; break;
        case 23:
        // 23 is a bullet and 255 a level without a number; both show just their text.
        case 255: FLevel.ListType = TRVListType::rvlstBullet; break;
        default: FLevel.ListType = TRVListType::rvlstDecimal; break;
      }
      return;
    case W::leveljc:
    case W::leveljcn:
      FLevel.MarkerAlignment = v == 1 ? TRVMarkerAlignment::rvmaCenter
                               : v == 2 ? TRVMarkerAlignment::rvmaRight
                                        : TRVMarkerAlignment::rvmaLeft;
      return;
    case W::levelstartat: FLevel.StartFrom = qBound(0, v, 1000000); return;
    case W::levelnorestart:
      if (on) FLevel.Options &= ~quint8(rvloLevelReset);
      return;
    case W::levellegal:
      if (on) FLevel.Options |= rvloLegalStyleNumbering;
      return;
    case W::listoverridestartat: FOverrideStartAt = true; return;
    case W::ls:
      if (s.Dest == TDest::Override) FOverrideLs = v;
      else pa.Ls = v;
      return;
    case W::ilvl: pa.Ilvl = qBound(0, v, RVMaxListLevels - 1); return;
    case W::listsimple:
    case W::listtemplateid:
    case W::listoverridecount: return;
    // ---- older lists
    case W::pnlvl: pa.Pn.Level = qBound(0, v - 1, RVMaxListLevels - 1); return;
    case W::pnlvlblt: pa.Pn.Bullet = true; pa.Pn.Level = 0; return;
    case W::pnlvlbody: pa.Pn.Level = 0; return;
    case W::pnlvlcont: pa.Pn.Cont = true; return;
    case W::pndec: pa.Pn.Type = TRVListType::rvlstDecimal; return;
    case W::pnucltr: pa.Pn.Type = TRVListType::rvlstUpperAlpha; return;
    case W::pnlcltr: pa.Pn.Type = TRVListType::rvlstLowerAlpha; return;
    case W::pnucrm: pa.Pn.Type = TRVListType::rvlstUpperRoman; return;
    case W::pnlcrm: pa.Pn.Type = TRVListType::rvlstLowerRoman; return;
    case W::pnstart: pa.Pn.Start = v; return;
    case W::pnf: pa.Pn.Font = v; return;
    // ---- pictures
    case W::picw: FPict.W = qBound(0, v, 100000); return;
    case W::pich: FPict.H = qBound(0, v, 100000); return;
    case W::picwgoal: FPict.GoalW = qBound(0, v, 1000000); return;
    case W::pichgoal: FPict.GoalH = qBound(0, v, 1000000); return;
    // The lower bound of 1 keeps a scale of 0 from making the picture vanish.
    case W::picscalex: FPict.ScaleX = qBound(1, has ? v : 100, 10000); return;
    case W::picscaley: FPict.ScaleY = qBound(1, has ? v : 100, 10000); return;
    case W::pngblip: FPict.Type = TPicture::Png; return;
    case W::jpegblip: FPict.Type = TPicture::Jpeg; return;
    case W::emfblip: FPict.Type = TPicture::Emf; return;
    case W::wmetafile: FPict.Type = TPicture::Wmf; return;
    case W::dibitmap: FPict.Type = TPicture::Dib; return;
    case W::macpict:
    case W::pmmetafile:
    case W::wbitmap: FPict.Type = TPicture::Other; return;
    case W::chftn: return;   // the note's number is the note item's own
    case W::ftnalt:
      // \ftnalt marks the note that its group holds.
      for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
        if (it->OwnsNote) {
          it->NoteEnd = true;
          break;
        }
      return;
    default: break;
  }
  // ---- character formatting
  auto style = [&](quint8 aBit, int aProp) {
    // Bytes still waiting are decoded under the old properties. The run itself needs no flush
    // here; OnText compares the properties when more text comes.
    charChange();
    ch.Style = on ? quint8(ch.Style | aBit) : quint8(ch.Style & ~aBit);
    Touch(aProp);
  };
  auto underline = [&](TRVUnderlineType aType) {
    charChange();
    ch.Style = on ? quint8(ch.Style | fsUnderline) : quint8(ch.Style & ~fsUnderline);
    ch.Ul = aType;
    Touch(rvfiUnderline);
  };
  switch (w) {
    case W::plain:
      charChange();
      ch = TCharProps();
      return;
    case W::b: style(fsBold, rvfiBold); return;
    case W::i: style(fsItalic, rvfiItalic); return;
    case W::strike:
    case W::striked: style(fsStrikeOut, rvfiStrikeout); return;
    case W::ul:
    case W::ulw: underline(TRVUnderlineType::rvutNormal); return;
    case W::uldb: underline(TRVUnderlineType::rvutDouble); return;
    case W::uld: underline(TRVUnderlineType::rvutDotted); return;
    case W::ulth: underline(TRVUnderlineType::rvutThick); return;
    case W::ulthd: underline(TRVUnderlineType::rvutThickDotted); return;
    case W::uldash: underline(TRVUnderlineType::rvutDashed); return;
    case W::ulthdash: underline(TRVUnderlineType::rvutThickDashed); return;
    case W::ulldash: underline(TRVUnderlineType::rvutLongDashed); return;
    case W::ulthldash: underline(TRVUnderlineType::rvutThickLongDashed); return;
    case W::uldashd: underline(TRVUnderlineType::rvutDashDotted); return;
    case W::ulthdashd: underline(TRVUnderlineType::rvutThickDashDotted); return;
    case W::uldashdd: underline(TRVUnderlineType::rvutDashDotDotted); return;
    case W::ulthdashdd: underline(TRVUnderlineType::rvutThickDashDotDotted); return;
    case W::ulwave: underline(TRVUnderlineType::rvutNormal); return;
    case W::ulnone:
      charChange();
      ch.Style &= ~quint8(fsUnderline);
      Touch(rvfiUnderline);
      return;
    case W::sub:
      charChange();
      ch.Sss = on ? TRVSubSuperScriptType::rvsssSubscript : TRVSubSuperScriptType::rvsssNormal;
      Touch(rvfiSubSuperScriptType);
      return;
    case W::super:
      charChange();
      ch.Sss = on ? TRVSubSuperScriptType::rvsssSuperScript : TRVSubSuperScriptType::rvsssNormal;
      Touch(rvfiSubSuperScriptType);
      return;
    case W::nosupersub:
      charChange();
      ch.Sss = TRVSubSuperScriptType::rvsssNormal;
      return;
    // The default shift is 6 half points, that is 3 pt. \dn uses the same field with the sign
    // turned.
    case W::up: charChange(); ch.Up = has ? qBound(-1000, v, 1000) : 6; Touch(rvfiVShift); return;
    case W::dn: charChange(); ch.Up = -(has ? qBound(-1000, v, 1000) : 6); Touch(rvfiVShift); return;
    case W::fs: charChange(); ch.Size = has ? qBound(2, v, 3276) : 24; Touch(rvfiSize); return;
    case W::cf: charChange(); ch.Color = v; Touch(rvfiColor); return;
    case W::cb:
    case W::chcbpat:
    case W::highlight: charChange(); ch.Back = v; Touch(rvfiBackColor); return;
    case W::ulc: return;
    case W::v: charChange(); ch.Hidden = on; Touch(rvfiHidden); return;
    case W::caps: charChange(); ch.Caps = on; Touch(rvfiAllCaps); return;
    case W::charscalex: charChange(); ch.Scale = has ? v : 100; Touch(rvfiCharScale); return;
    case W::expndtw: charChange(); ch.Spacing = qBound(-20000, v, 20000); Touch(rvfiCharSpacing); return;
    case W::protect: charChange(); ch.Protect = on; Touch(rvfiProtection); return;
    default: break;
  }
  // ---- paragraph formatting
  auto para = [&](int aProp) { Touch(-1, aProp); };
  switch (w) {
    case W::pard: pa = TParaProps(); return;
    case W::ql: pa.Align = TRVAlignment::rvaLeft; para(rvpiAlignment); return;
    case W::qr: pa.Align = TRVAlignment::rvaRight; para(rvpiAlignment); return;
    case W::qc: pa.Align = TRVAlignment::rvaCenter; para(rvpiAlignment); return;
    case W::qj: pa.Align = TRVAlignment::rvaJustify; para(rvpiAlignment); return;
    case W::qd: pa.Align = TRVAlignment::rvaDistribute; para(rvpiAlignment); return;
    case W::li:
    case W::lin:
      if (s.Dest == TDest::ListLevel && w == W::li) FLevel.LeftIndent = RVTwipsToPixels(v);
      pa.Li = v;
      para(rvpiLeftIndent);
      // Worked out again from both indents, so \li and \fi may come in either order:
      // "\li720\fi-360" puts the text at 720 twips and the marker at 360.
      if (s.Dest == TDest::ListLevel) FLevel.MarkerIndent = RVTwipsToPixels(pa.Li + pa.Fi);
      return;
    case W::ri:
    case W::rin: pa.Ri = v; para(rvpiRightIndent); return;
    case W::fi:
      pa.Fi = v;
      para(rvpiFirstIndent);
      if (s.Dest == TDest::ListLevel) {
        FLevel.LeftIndent = RVTwipsToPixels(pa.Li);
        FLevel.MarkerIndent = RVTwipsToPixels(pa.Li + pa.Fi);
      }
      return;
    case W::sb: pa.Sb = v; para(rvpiSpaceBefore); return;
    case W::sa: pa.Sa = v; para(rvpiSpaceAfter); return;
    case W::sl: pa.Sl = qBound(-100000, v, 100000); para(rvpiLineSpacing); return;
    case W::slmult: pa.SlMult = on; return;
    case W::keep:
      pa.Options = on ? quint8(pa.Options | rvpaoKeepLinesTogether) : quint8(pa.Options & ~rvpaoKeepLinesTogether);
      para(rvpiKeepLinesTogether);
      return;
    case W::keepn:
      pa.Options = on ? quint8(pa.Options | rvpaoKeepWithNext) : quint8(pa.Options & ~rvpaoKeepWithNext);
      para(rvpiKeepWithNext);
      return;
    case W::widctlpar: pa.Options |= rvpaoWidowOrphanControl; para(rvpiWidowOrphanControl); return;
    case W::nowidctlpar: pa.Options &= ~quint8(rvpaoWidowOrphanControl); return;
    case W::pagebb: pa.PageBB = on; return;
    case W::outlinelevel:
      // Values outside 0 to 8 mean body text and clear the level.
      pa.Outline = v >= 0 && v < 9 ? v : -1;
      para(rvpiOutlineLevel);
      return;
    case W::tqr: pa.TabAlign = TRVTabAlign::rvtaRight; return;
    case W::tqc: pa.TabAlign = TRVTabAlign::rvtaCenter; return;
    case W::tqdec: pa.TabAlign = TRVTabAlign::rvtaDecimal; return;
    case W::tldot: pa.TabLeader = QStringLiteral("."); return;
    case W::tlhyph: pa.TabLeader = QStringLiteral("-"); return;
    case W::tlul:
    case W::tlth: pa.TabLeader = QStringLiteral("_"); return;
    case W::tleq: pa.TabLeader = QStringLiteral("="); return;
    case W::tlmdot: pa.TabLeader = QStringLiteral("\u00B7"); return;
    case W::tx:
    case W::tb:
      // Tabs beyond 64 and negative positions are dropped, but the waiting alignment and leader
      // are still reset below, so they do not slip to the next tab.
      if (pa.Tabs.size() < 64 && v >= 0) pa.Tabs.append({RVTwipsToPixels(v), pa.TabAlign, pa.TabLeader});
      pa.TabAlign = TRVTabAlign::rvtaLeft;
      pa.TabLeader.clear();
      para(rvpiTabs);
      return;
    case W::intbl:
      // \intbl means at least depth 1 and must not lower a deeper \itap given before it.
      if (pa.Itap == 0) pa.Itap = 1;
      return;
    case W::itap: pa.Itap = qBound(0, v, 1000); return;
    case W::rtlpar: pa.Rtl = true; return;
    case W::cbpat:
      pa.Back = v;
      para(rvpiBackground_Color);
      return;
    // ---- borders
    case W::brdrt:
    case W::brdrb:
    case W::brdrl:
    case W::brdrr:
    case W::box: {
      s.Border = TBorderTarget::Para;
      // The index follows the order of BorderSides: left, top, right, bottom.
      const int side = w == W::brdrl ? 0 : w == W::brdrt ? 1 : w == W::brdrr ? 2 : 3;
      if (w == W::box) std::fill(std::begin(pa.BorderSides), std::end(pa.BorderSides), true);
      else pa.BorderSides[side] = true;
      pa.Border.Style = TRVBorderStyle::rvbSingle;
      para(rvpiBorder_Style);
      return;
    }
    case W::clbrdrt:
    case W::clbrdrb:
    case W::clbrdrl:
    case W::clbrdrr: s.Border = TBorderTarget::Cell; return;
    case W::trbrdrt:
    case W::trbrdrb:
    case W::trbrdrl:
    case W::trbrdrr:
    case W::trbrdrh:
    case W::trbrdrv: s.Border = TBorderTarget::Row; return;
    case W::brdrs:
    case W::brdrdb:
    case W::brdrth:
    case W::brdrtriple:
    case W::brdrsh:
    case W::brdrdot:
    case W::brdrdash:
    case W::brdrnone: {
      const bool none = w == W::brdrnone;
      // Border words do not say what they apply to; the last word that named a side of a
      // paragraph, cell or row decides it through s.Border.
      if (s.Border == TBorderTarget::Para) {
        pa.Border.Style = none                 ? TRVBorderStyle::rvbNone
                          : w == W::brdrdb     ? TRVBorderStyle::rvbDouble
                          : w == W::brdrtriple ? TRVBorderStyle::rvbTriple
                                               : TRVBorderStyle::rvbSingle;
      } else if (s.Border != TBorderTarget::None && !none) {
        // Definitions of nested rows stand in a \nesttableprops group and go to the paragraph's
        // depth; those outside it are for the outermost table.
        const int d = qBound(1, pa.Itap, kMaxRtfTables);
        FRowDef[s.Dest == TDest::NestTableProps ? d : 1].Borders = true;
      }
      return;
    }
    case W::brdrw:
      if (s.Border == TBorderTarget::Para) pa.Border.Width = qMax(1, RVTwipsToPixels(v));
      else if (s.Border != TBorderTarget::None) {
        const int d = qBound(1, pa.Itap, kMaxRtfTables);
        TRowDef& rd = FRowDef[s.Dest == TDest::NestTableProps ? d : 1];
        // The table has one border width, so the widest of those given for the row wins.
        if (v > 0) rd.BorderWidth = qMax(rd.BorderWidth, v);
      }
      return;
    case W::brdrcf:
      if (s.Border == TBorderTarget::Para) pa.Border.Color = ColorAt(v, clWindowText);
      else if (s.Border != TBorderTarget::None) {
        const int d = qBound(1, pa.Itap, kMaxRtfTables);
        FRowDef[s.Dest == TDest::NestTableProps ? d : 1].BorderColor = v;
      }
      return;
    case W::brsp:
      if (s.Border == TBorderTarget::Para) {
        const int px = RVTwipsToPixels(v);
        pa.Border.BorderOffsets = {px, px, px, px};
      }
      return;
    default: break;
  }
  // ---- table rows (the definition of the row being read at its depth)
  TRowDef& rd = FRowDef[s.Dest == TDest::NestTableProps ? qBound(1, pa.Itap, kMaxRtfTables) : 1];
  switch (w) {
    case W::trowd: rd = TRowDef(); return;
    case W::cellx:
      // Cells beyond the bound are not stored, but Pending is still emptied below.
      if (int(rd.Cells.size()) < S.MaxTableCols) {
        rd.Pending.Right = v;
        rd.Cells.push_back(rd.Pending);
      }
      // The next cell starts from the defaults, so merge flags, colour and width do not carry
      // over.
      rd.Pending = TCellDef();
      return;
    case W::clmgf: rd.Pending.Mgf = true; return;
    case W::clmrg: rd.Pending.Mrg = true; return;
    case W::clvmgf: rd.Pending.Vmgf = true; return;
    case W::clvmrg: rd.Pending.Vmrg = true; return;
    case W::clcbpat: rd.Pending.Back = v; return;
    case W::clvertalt: rd.Pending.VAlign = TRVCellVAlign::rvcTop; return;
    case W::clvertalc: rd.Pending.VAlign = TRVCellVAlign::rvcMiddle; return;
    case W::clvertalb: rd.Pending.VAlign = TRVCellVAlign::rvcBottom; return;
    case W::clwWidth: rd.Pending.Width = v; return;
    case W::clftsWidth: rd.Pending.WidthUnit = v; return;
    case W::trleft: rd.Left = v; return;
    case W::trrh: rd.Height = v; return;
    case W::trkeep: rd.Keep = true; return;
    case W::trhdr: rd.Header = true; return;
    case W::trwWidth: rd.Width = v; return;
    case W::trftsWidth: rd.WidthUnit = v; return;
    case W::trgaph: rd.Gap = qMax(0, v); return;
    case W::trpaddl: rd.PadL = qMax(0, v); return;
    case W::trpaddt: rd.PadT = qMax(0, v); return;
    default: break;
  }
  // ---- characters (in any destination that takes text: list level texts, names)
  switch (w) {
    case W::emdash: AddChars(QStringLiteral("\u2014")); return;
    case W::endash: AddChars(QStringLiteral("\u2013")); return;
    case W::bullet: AddChars(QStringLiteral("\u2022")); return;
    case W::lquote: AddChars(QStringLiteral("\u2018")); return;
    case W::rquote: AddChars(QStringLiteral("\u2019")); return;
    case W::ldblquote: AddChars(QStringLiteral("\u201C")); return;
    case W::rdblquote: AddChars(QStringLiteral("\u201D")); return;
    case W::emspace: AddChars(QStringLiteral("\u2003")); return;
    case W::enspace: AddChars(QStringLiteral("\u2002")); return;
    case W::qmspace: AddChars(QStringLiteral("\u2005")); return;
    case W::zwj: AddChars(QStringLiteral("\u200D")); return;
    case W::zwnj: AddChars(QStringLiteral("\u200C")); return;
    case W::ltrmark: AddChars(QStringLiteral("\u200E")); return;
    case W::rtlmark: AddChars(QStringLiteral("\u200F")); return;
    default: break;
  }
  // ---- the flow
  if (s.Dest == TDest::NestTableProps) {
    // A nested row is at least at depth 2; the depth comes from the paragraph's \itap, which the
    // group inherits.
    if (w == W::nestrow) EndRow(qMax(2, pa.Itap));
    return;
  }
  if (s.Dest != TDest::Text) return;
  switch (w) {
    case W::par: EndPara(true); return;
    case W::line:
      FlushRun();
      EnsurePara();
      B.LineBreak();
      return;
    case W::tab: AddChars(QStringLiteral("\t")); return;
    case W::cell: EndCell(1); return;
    case W::nestcell: EndCell(qMax(2, pa.Itap)); return;
    case W::row: EndRow(1); return;
    case W::nestrow: EndRow(qMax(2, pa.Itap)); return;
    case W::page:
      FlushRun();
      // The break ends the open paragraph, and the flag then makes a \par right after it add no
      // empty one. With no paragraph open the flag stays as it was, so a \par after the break does
      // give an empty paragraph.
      if (Ctx().ParaOpen) {
        EndPara(false);
        Ctx().AfterPageBreak = true;
      }
      B.PageBreak();
      return;
    case W::sect:
      // The kind of break is the next section's (\sbkpage, \sbknone after \sect).
      FlushRun();
      if (Ctx().ParaOpen) EndPara(false);
      FSectPending = true;
      // A new page is the default until a word of the next section says otherwise.
      FSectPageBreak = true;
      // Headers and footers that follow belong to the new section, as EndHeaderFooter is given
      // this number.
      if (FContexts.size() == 1 && FSection < 1000000) ++FSection;
      return;
    // ---- section and document
    case W::sectd: FSectPageBreak = true; return;
    case W::sbknone:
    case W::sbkcol: FSectPageBreak = false; return;
    case W::sbkpage:
    case W::sbkeven:
    case W::sbkodd: FSectPageBreak = true; return;
    default: break;
  }
  // Page set-up words count for the document, wherever they stand.
  TRVDocParameters& dp = FPage.Parameters;
  auto pageWord = [&](int& aField) {
    // A size of 0 or less leaves the value that the parameters had before, which RVReadRtf takes
    // from the target document.
    if (v > 0) aField = RVTwipsToPixels(v);
    FPage.HasParameters = true;
  };
  switch (w) {
    case W::titlepg: dp.TitlePage = on; FPage.HasParameters = true; return;
    case W::facingp: dp.FacingPages = on; FPage.HasParameters = true; return;
    case W::margmirror: dp.MirrorMargins = on; FPage.HasParameters = true; return;
    case W::landscape:
    case W::lndscpsxn: dp.Landscape = on; FPage.HasParameters = true; return;
    case W::paperw:
    case W::pgwsxn: pageWord(dp.PageWidth); return;
    case W::paperh:
    case W::pghsxn: pageWord(dp.PageHeight); return;
    case W::margl:
    case W::marglsxn: pageWord(dp.LeftMargin); return;
    case W::margr:
    case W::margrsxn: pageWord(dp.RightMargin); return;
    case W::margt:
    case W::margtsxn: pageWord(dp.TopMargin); return;
    case W::margb:
    case W::margbsxn: pageWord(dp.BottomMargin); return;
    case W::headery: pageWord(dp.HeaderY); return;
    case W::footery: pageWord(dp.FooterY); return;
    default: break;
  }
}

void TRtfReader::OnSymbol(char aSymbol) {
  TState& s = St();
  if (aSymbol == '*') {
    // Applies to the next word; OnWord takes the flag back when it handles one.
    s.Ignorable = true;
    return;
  }
  if (s.Dest == TDest::Skip) return;
  // A control symbol that stands for a character counts as one skipped
  // fallback character of \u.
  auto text = [&](const QString& t) {
    if (FSkip > 0) {
      --FSkip;
      return;
    }
    AddChars(t);
  };
  switch (aSymbol) {
    case '\\': text(QStringLiteral("\\")); return;
    case '{': text(QStringLiteral("{")); return;
    case '}': text(QStringLiteral("}")); return;
    case '~': text(QStringLiteral("\u00A0")); return;
    case '-': text(QStringLiteral("\u00AD")); return;
    case '_': text(QStringLiteral("\u2011")); return;
    case 'P':
      // Ends a paragraph exactly as \par does, and ends the skipping of a fallback as well.
      FSkip = 0;
      if (s.Dest == TDest::Text) EndPara(true);
      return;
    case '\t': text(QStringLiteral("\t")); return;
    default: FSkip = 0; return;
  }
}

void TRtfReader::OnBin(const QByteArray& aData) {
  FSkip = 0;
  if (St().Dest != TDest::Picture || FPict.TooLarge) return;
  // Binary blocks count towards the same limit as hex digits, and the size is tested before the
  // bytes are added.
  if (FPict.Data.size() + aData.size() > S.MaxPictureBytes) {
    FPict.TooLarge = true;
    FPict.Data.clear();
    return;
  }
  FPict.Data.append(aData);
}

// --------------------------------------------------------------------- run

bool TRtfReader::Run(const QByteArray& aData, QString& aError) {
  // The document is one group that starts with \rtf (after blanks).
  qsizetype start = 0;
  if (aData.startsWith("\xEF\xBB\xBF")) start = 3;
  while (start < aData.size() && (aData[start] == ' ' || aData[start] == '\r' || aData[start] == '\n' ||
                                  aData[start] == '\t'))
    ++start;
  // This also guarantees that the first token opens a group, so the stack has an element before
  // any word or text is handled.
  if (!QByteArrayView(aData).sliced(start).startsWith("{\\rtf")) {
    aError = QStringLiteral("The data is no RTF document (it does not start with \"{\\rtf\").");
    return false;
  }
  // The tokens point into this array, so it has to live until the loops below are done.
  const QByteArray data = start > 0 ? aData.mid(start) : aData;
  TRtfTokenizer tok(data);
  TToken t;
  // The body's context. It stays the first one during the read, which is why a size of 1 means
  // that the body is current.
  FContexts.emplace_back();
  bool started = false;
  while (true) {
    // Fails only for a \bin block that is cut short; other damage is read as far as it goes.
    if (!tok.Next(t, aError)) return false;
    if (t.Kind == TTok::End) break;
    switch (t.Kind) {
      case TTok::Open:
        FlushBytes();
        if (!started) {
          started = true;
          // The document group starts from the default state, as there is no parent to copy.
          FStack.emplace_back();
        } else {
          OnOpen();
        }
        break;
      case TTok::Close:
        FlushBytes();
        FSkip = 0;
        OnClose();
        break;
      case TTok::Word:
        if (WordOf(t.Word) != W::u) FlushBytes();
        OnWord(t);
        break;
      case TTok::Symbol:
        if (t.Symbol != '*') FlushBytes();
        OnSymbol(t.Symbol);
        break;
      case TTok::Hex:
        // A \'hh escape counts as one fallback character, like a plain byte.
        if (FSkip > 0) {
          --FSkip;
          break;
        }
        if (St().Dest != TDest::Skip) AddByte(t.Byte);
        break;
      case TTok::Text: {
        if (St().Dest == TDest::Skip) {
          FSkip = 0;
          break;
        }
        const QByteArray& run = t.Word;
        const qsizetype n = run.size();
        qsizetype k = 0;
        while (k < n && FSkip > 0) {
          ++k;
          --FSkip;
        }
        // ASCII goes straight through; 8-bit bytes are decoded in the code
        // page (the trail byte of a double-byte character may be ASCII).
        while (k < n) {
          const uchar b = uchar(run[k]);
          // After the lead byte 0x83 in code page 932 the byte 0x41 completes a character and is
          // not the letter A.
          if (FLeadPending || b >= 0x80) {
            AddByte(b);
            ++k;
            continue;
          }
          const qsizetype from = k;
          while (k < n && uchar(run[k]) < 0x80 && run[k] != 0) ++k;
          if (k > from) AddChars(QString::fromLatin1(run.constData() + from, k - from));
          // Zero bytes in the text are dropped.
          if (k < n && run[k] == 0) ++k;
        }
        break;
      }
      case TTok::Bin: OnBin(t.Word); break;
      case TTok::End: break;
    }
    // Reading stops at the brace that closes the document group; what follows is checked below.
    if (started && FStack.empty()) break;   // the document group closed
  }
  FlushBytes();
  if (!FStack.empty()) {
    const int open = int(FStack.size()) + FOverflow;
    B.Warn(QStringLiteral("The RTF data ends inside %1 open groups; they were closed.").arg(open));
    // The overflow groups have no state to close. With the count at 0, each OnClose pops a kept
    // group and ends the notes, fields and links it owns.
    FOverflow = 0;
    while (!FStack.empty()) OnClose();
  } else {
    // Anything but blanks after the document's group is not read.
    while (!tok.AtEnd()) {
      if (!tok.Next(t, aError)) break;
      if (t.Kind == TTok::End) break;
      if (t.Kind != TTok::Text || !t.Word.trimmed().isEmpty()) {
        B.Warn(QStringLiteral("Data after the end of the RTF document was not read."));
        break;
      }
    }
  }
  // A cut \bin block behind the document may have set an error, but the document itself was read
  // in full.
  aError.clear();
  FStack.emplace_back();   // a state for the closing steps
  while (FContexts.size() > 1) {
    CloseContext();
    FContexts.pop_back();
  }
  // Ends a last paragraph that has no \par and tables that are still open.
  CloseContext();
  while (!FFields.empty()) {
    if (FFields.back().Link) B.EndLink();
    FFields.pop_back();
  }
  FStack.clear();
  return true;
}

}  // namespace

// Uses a fresh reader for each document. The page parameters start as the target's, so a value
// that the RTF does not mention stays as it is there; HasParameters is set by the reader once a
// page or info word is found.
bool RVReadRtf(TRVFragmentBuilder& aBuilder, const QByteArray& aRtf, TRVReadPageSetup& aPageSetup, QString& aError) {
  aPageSetup.Parameters = aBuilder.Root().DocParameters;
  TRtfReader reader(aBuilder, aPageSetup);
  return reader.Run(aRtf, aError);
}
