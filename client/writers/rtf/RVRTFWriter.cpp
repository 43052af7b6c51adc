/*
 * Turns a document, or a selected range of it, into RTF by walking its items in order and
 * appending control words and text to one byte buffer. The save functions end up in RunWalk, which
 * builds a TWalk and turns exceptions into a false result. A complete save at level 0 first
 * collects fonts, colours and lists into tables held by the saving data, writes the header from
 * them, then the body. Nested documents run the same walk against those tables, so these must
 * exist first. The context remembers the paragraph and text style last written, and a value of -1
 * there forces the next properties out again.
 */
#include "RVRTFWriter.h"

#include "RVColors.h"
#include "RVHFSavingData.h"
#include "RVLinkTargets.h"
#include "RVRTFFuncs.h"
#include "RVSaveProgress.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <stdexcept>

namespace {

const QByteArray kCRLF = "\r\n";

QByteArray Num(int v) { return QByteArray::number(v); }

// Pixels at 96 per inch (the document parameters) as twips.
int PageTwips(int aPixels) { return RVMulDiv(aPixels, 1440, 96); }

bool IsTable(const TCustomRVItemInfo* aItem) { return aItem && aItem->Payload() == TRVItemPayload::Table; }

// True when aOut ends with a control word that the next character could
// continue (letters, or a number): text written next needs a blank first.
bool EndsWithOpenControlWord(const QByteArray& o) {
  qsizetype i = o.size();
  auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  auto isLetter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
  while (i > 0 && isDigit(o[i - 1])) --i;
  // A minus counts only with digits after it, as the sign of a parameter.
  if (i > 0 && i < o.size() && o[i - 1] == '-') --i;
  const qsizetype lettersEnd = i;
  while (i > 0 && isLetter(o[i - 1])) --i;
  if (i == lettersEnd || i == 0 || o[i - 1] != '\\') return false;
  // An even run of backslashes is made of escaped ones: in "\\b" the b is plain text, while in
  // "\\\b" the third backslash starts a control word.
  int backslashes = 0;
  for (qsizetype b = i - 1; b >= 0 && o[b] == '\\'; --b) ++backslashes;
  return backslashes % 2 == 1;
}

// A reader swallows the one blank that ends a control word, so the added blank doesn't show up in
// the text. Without it "\b" followed by "old" would read as the word "\bold".
void EnsureDelimiter(QByteArray& aOut) {
  if (EndsWithOpenControlWord(aOut)) aOut += ' ';
}

// Failure of a write to the caller's stream: ends the walk.
struct TWriteFailed : std::runtime_error {
  TWriteFailed() : std::runtime_error("RTF stream write failed") {}
};

// One SaveRTFToStream call.
class TWalk {
 public:
  // A null aHF becomes a default set, so later code can loop over FHF.Docs without testing the
  // pointer itself.
  TWalk(QByteArray& aOut, QIODevice* aDevice, TCustomRVData& aData, const TRVRTFSelection* aSelection, int aLevel,
        TRVColor aColor, TRVRTFSavingData& aSD, TRVRTFDocType aDocType, bool aComplete, bool aHiddenParent,
        const TRVRTFHeaderFooters* aHF)
      : c(aOut, aData, aSD, aLevel, aDocType, aHiddenParent),
        FDevice(aDevice),
        FSelection(aSelection),
        FColor(aColor),
        FComplete(aComplete),
        FHF(aHF ? *aHF : TRVRTFHeaderFooters()) {}

  void Run();

 private:
  TRVRTFWriteContext c;
  QIODevice* FDevice;
  const TRVRTFSelection* FSelection;
  TRVColor FColor;
  bool FComplete;
  TRVRTFHeaderFooters FHF;

  // The range is empty until GetRange fills it. FStartOffs and FEndOffs apply only to the first
  // and the last item.
  int FFirst = 0, FLast = -1, FStartOffs = 0, FEndOffs = 0;
  // True until the first item is reached, which keeps a "\par" from being written before the first
  // paragraph.
  bool FFirstParaPending = true;
  bool FParaStartedWithMarker = false;
  // Paragraph style whose direction was last written as "\rtlch" or "\ltrch" for text without a
  // direction of its own; -1 when none was.
  int FRTLPara = -1;
  QString FLinkAddress, FLinkAnchor, FLinkExtras;
  // Encoded instruction of the hyperlink field now open. It starts with a quote even for an empty
  // address, so an empty value means that no field is open.
  QByteArray FLinkInstr;

  bool TopLevel() const { return FComplete && c.Level == 0; }
  bool GetRange();
  void Flush(bool aAll);
  void WriteHeader(const QList<int>* aTemplateFonts);
  void WritePageSetup();
  void WriteInfo();
  void WriteNoteNumbering(const char* aPrefix);
  void WriteBookmark(const TRVCheckpoint* aCheckpoint);
  void Hyperlink(int aItemNo);
  void CloseLink();
  void NewParagraphOrLine(int aItemNo);
  bool ItemFromHook(int aItemNo, int aCodePage);
  void TextRun(int aItemNo, int aStyleNo);
  void OtherItem(int aItemNo);
  bool ReachesEnd() const;
};

// Answers false when there is nothing to save; Run then returns without output, which counts as
// success.
bool TWalk::GetRange() {
  TRVSaveRange r;
  if (!RVGetSaveRange(c.Data, FSelection, r)) return false;
  FFirst = r.First;
  FLast = r.Last;
  FStartOffs = r.StartOffs;
  FEndOffs = r.EndOffs;
  return true;
}

bool TWalk::ReachesEnd() const {
  return TRVSaveRange{FFirst, FLast, FStartOffs, FEndOffs}.ReachesEnd(c.Data);
}

// Without a device the output stays in the buffer for the caller. With one, it goes out in pieces
// of at least 1,048,576 bytes, and aAll sends the rest. The buffer is cleared only after a full
// write; a short write throws.
void TWalk::Flush(bool aAll) {
  if (!FDevice || (!aAll && c.Out.size() < (1 << 20))) return;
  if (FDevice->write(c.Out) != c.Out.size()) throw TWriteFailed();
  c.Out.clear();
}

// Called with "\" for the document-wide words and with "\s" for the section ones: "ftnnalc"
// becomes "\ftnnalc" or "\sftnnalc". The cases without a word are RTF's defaults, decimal for
// footnotes and lower roman for endnotes.
void TWalk::WriteNoteNumbering(const char* aPrefix) {
  auto word = [&](const char* w) { c.Out += QByteArray(aPrefix) + w; };
  switch (c.Style.FootnoteNumbering) {
    case TRVSeqType::rvseqDecimal: break;
    case TRVSeqType::rvseqLowerAlpha: word("ftnnalc"); break;
    case TRVSeqType::rvseqUpperAlpha: word("ftnnauc"); break;
    case TRVSeqType::rvseqLowerRoman: word("ftnnrlc"); break;
    case TRVSeqType::rvseqUpperRoman: word("ftnnruc"); break;
  }
  if (c.Style.FootnotePageReset) word("ftnrstpg");
  switch (c.Style.EndnoteNumbering) {
    case TRVSeqType::rvseqDecimal: word("aftnnar"); break;
    case TRVSeqType::rvseqLowerAlpha: word("aftnnalc"); break;
    case TRVSeqType::rvseqUpperAlpha: word("aftnnauc"); break;
    case TRVSeqType::rvseqLowerRoman: break;
    case TRVSeqType::rvseqUpperRoman: word("aftnnruc"); break;
  }
}

void TWalk::WriteInfo() {
  const TRVDocParameters& p = c.Root->DocParameters;
  QString comments = p.Comments;
  // CRLF is folded to LF first so that a pair isn't counted as two breaks: "a\r\nb\rc" becomes
  // "a\nb\nc", and then each LF becomes CRLF.
  comments.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  comments.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  comments.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const std::pair<const char*, QString> parts[] = {{"author", p.Author}, {"title", p.Title}, {"doccomm", comments}};
  bool any = false;
  for (const auto& [name, text] : parts) any = any || !text.isEmpty();
  if (!any) return;
  c.Out += "{\\info";
  for (const auto& [name, text] : parts) {
    if (text.isEmpty()) continue;
    const QByteArray encoded = RTFEncodeTextToStringEx(text, 0, c.DuplicateUnicode(), false, false, false);
    bool wide = false;
    for (QChar ch : text) wide = wide || ch.unicode() > 127;
    if (wide) {
      const QByteArray ansi = RTFEscapeAnsiString(RVUnicodeToCodePage(text, 0), false, false, false, false);
      c.Out += QByteArray("{\\upr{\\") + name + ' ' + ansi + "}{\\*\\ud{\\" + name + ' ' + encoded + "}}}";
    } else {
      c.Out += QByteArray("{\\") + name + ' ' + encoded + '}';
    }
  }
  c.Out += '}';
}

void TWalk::WritePageSetup() {
  // Only the root document has page parameters; other data gets a fixed page. The test also covers
  // a null Root, so the code below may dereference it.
  if (&c.Data != c.Root) {
    c.Out += "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440" + kCRLF;
    return;
  }
  const TRVDocParameters& p = c.Root->DocParameters;
  if (p.Landscape) c.Out += "\\landscape";
  c.Out += "\\paperw" + Num(PageTwips(p.PageWidth)) + "\\paperh" + Num(PageTwips(p.PageHeight)) + "\\margl" +
           Num(PageTwips(p.LeftMargin)) + "\\margr" + Num(PageTwips(p.RightMargin)) + "\\margt" +
           Num(PageTwips(p.TopMargin)) + "\\margb" + Num(PageTwips(p.BottomMargin));
  // 720 twips is the RTF default and is left out: 48 pixels give 48 * 1440 / 96 = 720.
  if (PageTwips(p.HeaderY) != 720) c.Out += "\\headery" + Num(PageTwips(p.HeaderY));
  if (PageTwips(p.FooterY) != 720) c.Out += "\\footery" + Num(PageTwips(p.FooterY));
  switch (p.ZoomMode) {
    case TRVZoomMode::rvzmFullPage: c.Out += "\\viewzk1"; break;
    case TRVZoomMode::rvzmPageWidth: c.Out += "\\viewzk2"; break;
    case TRVZoomMode::rvzmCustom: c.Out += "\\viewscale" + Num(p.ZoomPercent) + "\\viewzk0"; break;
  }
  if (p.FacingPages) c.Out += "\\facingp";
  if (p.TitlePage) c.Out += "\\titlepg";
  if (p.MirrorMargins) c.Out += "\\margmirror";
  WriteInfo();
  c.Out += kCRLF;
}

// Runs after the tables are filled, since it writes them out as they stand. The order matters to
// readers: font and colour tables come before the style sheet, lists and text that refer to them
// by number.
void TWalk::WriteHeader(const QList<int>* aTemplateFonts) {
  QByteArray& o = c.Out;
  const int lang = CharsetToLanguage(c.Style.TextStyles.Count() ? c.Style.TextStyles[0].Charset : 1);
  o += "{\\rtf1\\fbidis\\ansi\\ansicpg" + Num(c.Style.DefCodePage) + "\\uc" + Num(c.DuplicateUnicode() ? 1 : 0) +
       "\\deff0\\deflang" + Num(lang) + "\\deflangfe" + Num(lang) + "\\notvatxbx";
  if (c.Root && c.Root->BiDiMode == TRVBiDiMode::rvbdLeftToRight) o += "\\ltrdoc";
  else if (c.Root && c.Root->BiDiMode == TRVBiDiMode::rvbdRightToLeft) o += "\\rtldoc";
  bool footnotes = false, endnotes = false;
  // Looks for notes in the body and asks to stop once both kinds were found, as nothing more can
  // be learnt.
  c.Data.IterateForward([&](TCustomRVData& d, int i) {
    const int s = d.GetItemStyle(i);
    footnotes = footnotes || s == rvsFootnote;
    endnotes = endnotes || s == rvsEndnote;
    return !(footnotes && endnotes);
  });
  if (endnotes) o += "\\fet2{\\*\\aftnsep\\pard\\plain\\chftnsep }{\\*\\aftnsepc\\pard\\plain\\chftnsepc}";
  if (footnotes) o += "\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}";
  WriteNoteNumbering("\\");
  if (c.Options & rvrtfSaveDocParameters) WritePageSetup();
  WriteRTFFontTable(o, c.Tables(), c.DuplicateUnicode());
  WriteRTFColorTable(o, c.Tables());
  if (c.UseTemplates) WriteStyleTemplateSheet(c, aTemplateFonts);
  else if (c.Options & rvrtfSaveStyleSheet) WriteStandardStyleSheet(c);
  SaveRTFListTable97(c, c.SD.ListOverrideOffsetsList1, FHF);
  // Copied after the list table is written, so the second list starts from the state that call
  // left in the first.
  c.SD.ListOverrideOffsetsList2 = c.SD.ListOverrideOffsetsList1;
  // Indexed by the same k as FHF.Docs, so the order of these names must match the order of the
  // slots.
  static const char* const kGroups[TRVRTFHeaderFooters::Count] = {"header",  "footer",  "headerf",
                                                                  "footerf", "headerl", "footerl"};
  for (int k = 0; k < TRVRTFHeaderFooters::Count; ++k) {
    TCustomRVData* d = FHF.Docs[k];
    if (RVRTFIsEmptyDocument(d)) continue;
    o += QByteArray("{\\") + kGroups[k] + ' ';
    // Written as an incomplete document, so the nested walk adds no header of its own and leaves
    // the shared tables alone. A false answer becomes an exception, which makes the whole save
    // fail.
    if (!SaveRTFToBytes(*d, o, nullptr, c.Level, clNone, c.SD, TRVRTFDocType::rvrtfdtHeaderFooter, false, false))
      throw std::runtime_error("header or footer");
    o += "\\par}";
  }
  // The page background is written as a filled rectangle shape without an outline. The window
  // colour and clNone mean no background and write nothing.
  if (FColor != clWindow && FColor != clNone) {
    o += "\\viewbksp1{\\*\\background {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0"
         "\\shpbxmargin\\shpbxignore\\shpbymargin\\shpbyignore\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0"
         "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
         "{\\sp{\\sn fillColor}{\\sv " +
         QByteArray::number(quint32(RVColorToRGB(FColor))) +
         "}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn lineWidth}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"
         "{\\sp{\\sn bWMode}{\\sv 9}}{\\sp{\\sn fBackground}{\\sv 1}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}}" +
         kCRLF;
  }
  WriteNoteNumbering("\\s");
  c.ExtraCode(TRVRTFSaveArea::rv_rtfs_Doc, nullptr, -1, -1, false);
  o += kCRLF;
}

// The start and end marks stand side by side, so the bookmark names a position and encloses no
// text. A name that is empty, before or after encoding, writes nothing.
void TWalk::WriteBookmark(const TRVCheckpoint* cp) {
  if (!cp || cp->Name.isEmpty()) return;
  const QByteArray name =
      RTFEncodeTextToString(RTFMakeBookmarkName(cp->Name), c.Style.DefCodePage, c.DuplicateUnicode());
  if (name.isEmpty()) return;
  c.Out += "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + '}';
}

void TWalk::CloseLink() {
  if (!FLinkInstr.isEmpty()) {
    // Closes the result group and the field group. Character formatting set inside them ends with
    // them, so the next run has to state its style again.
    c.Out += "}}";
    c.CurTextStyle = -1;
  }
  FLinkInstr.clear();
  FLinkAddress.clear();
  FLinkAnchor.clear();
  FLinkExtras.clear();
}

// Runs before each item is written. Neighbouring items with the same address, anchor and extras
// share one field; any difference, or an item that is no link, closes the open one.
void TWalk::Hyperlink(int aItemNo) {
  TCustomRVItemInfo* it = c.Data.GetItem(aItemNo);
  if (!it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &c.Style)) {
    CloseLink();
    return;
  }
  QString target, extras;
  // The number advances for each link item, including one that joins the field already open.
  const int id = c.SD.HyperlinkNo++;
  if (c.Hooks && c.Hooks->OnWriteHyperlink)
    c.Hooks->OnWriteHyperlink(id, c.Data, aItemNo, TRVSaveFormat::rvsfRTF, target, extras);
  else target = it->Tag;
  // Encoding is skipped when the targets are stored encoded, as a second pass could encode their
  // percent signs again.
  if (!c.SD.PercentEncodedURL) target = RVPercentEncodeLinkTarget(target);
  QString address, anchor;
  RVSplitLinkTarget(target, address, anchor);
  if (!FLinkInstr.isEmpty() && address == FLinkAddress && anchor == FLinkAnchor && extras == FLinkExtras) return;
  CloseLink();
  if (target.isEmpty() && extras.isEmpty()) return;
  FLinkAddress = address;
  FLinkAnchor = anchor;
  FLinkExtras = extras;
  const int cp = c.Style.DefCodePage;
  const bool dup = c.DuplicateUnicode();
  QByteArray instr = '"' + RTFEncodeFieldString(address, cp, dup) + '"';
  // The four backslashes in the source put two into the file, which is an escaped backslash in
  // RTF. The field itself then reads "\l" followed by the quoted anchor.
  if (!anchor.isEmpty()) instr += " \\\\l \"" + RTFEncodeFieldString(anchor, cp, dup) + '"';
  if (!extras.isEmpty()) instr += ' ' + RTFEncodeTextToStringEx(extras, cp, dup, false, false, false);
  // The result group stays open on purpose: the items written next become the visible text of the
  // link until CloseLink adds the braces.
  c.Out += "{\\field{\\*\\fldinst HYPERLINK " + instr + "}{\\fldrslt ";
  FLinkInstr = instr;
  c.CurTextStyle = -1;
}

// Called for an item that begins a new line. A paragraph is closed here, when its successor
// starts, rather than after its last item; Run closes the last one.
void TWalk::NewParagraphOrLine(int i) {
  TCustomRVData& d = c.Data;
  TCustomRVItemInfo* it = d.GetItem(i);
  const bool fullWidth = RVIsFullWidth(it);
  const bool pageBreak = it->PageBreakBefore();
  // A table ends its own last paragraph (its last row); what follows starts
  // a new one without "\par".
  const bool afterTable = i > FFirst && IsTable(d.GetItem(i - 1));
  // Properties an item left behind (a table's last cell, a line's border)
  // give way to the paragraph's own: its block is written whatever the
  // current style; after a table they go before a page break too.
  auto resetIfPending = [&](bool aNow) {
    // Works once per pending reset: the flag is cleared on the first call, so the later call in
    // the same pass does nothing. Setting CurParaStyle to -1 makes the comparison further down
    // fail and the properties go out.
    if (!c.SD.ResetParagraphProperties) return;
    c.SD.ResetParagraphProperties = false;
    if (aNow) c.Out += "\\pard";
    c.CurParaStyle = -1;
  };
  c.Out += kCRLF;
  // A full-width item gets its page break before the "\par" that ends the previous paragraph;
  // other items get it after that "\par", inside their own paragraph.
  if (fullWidth && pageBreak) {
    CloseLink();
    if (afterTable) resetIfPending(true);
    c.Out += "\\page ";
    // Between two tables no "\par" is written further down, so the page break gets a paragraph of
    // its own here.
    if (IsTable(it) && afterTable) c.Out += "\\par ";
  }
  // A line break inside a paragraph keeps its properties, so the method ends here. A pending reset
  // stays pending until the next real paragraph.
  if (!d.IsParaStart(i)) {
    CloseLink();
    c.Out += "\\line ";
    return;
  }
  if (!FFirstParaPending && !afterTable) {
    CloseLink();
    c.Out += "\\par";
    // "\par" doesn't end character formatting, so "\plain" keeps the formatting of a marker
    // paragraph out of the next one.
    if (FParaStartedWithMarker) {
      c.Out += "\\plain";
      c.CurTextStyle = -1;
    }
  }
  if (!fullWidth && pageBreak) {
    if (afterTable) resetIfPending(true);
    c.Out += "\\page";
  }
  resetIfPending(false);
  const int paraNo = it->ParaNo;
  const auto* marker = it->StyleNo == rvsListMarker ? dynamic_cast<const TRVMarkerItemInfo*>(it) : nullptr;
  const TRVListLevel* level = RVRTFMarkerLevel(c.Style, marker);
  // A paragraph without a marker needs a new block if a list level is still in force, even when
  // its style is unchanged; otherwise it would stay in the list.
  const bool levelChanged = marker ? level != c.CurListLevel : c.CurListLevel != nullptr;
  if (paraNo != c.CurParaStyle || levelChanged) {
    c.Out += "\\pard";
    WriteParaStyleProps(c, paraNo, false, marker, nullptr);
  }
  FParaStartedWithMarker = marker != nullptr;
}

// The hook replaces the default output only if it clears doDefault. Its text goes in unescaped, so
// it must be valid RTF with balanced braces. An empty text then leaves the item out.
bool TWalk::ItemFromHook(int aItemNo, int aCodePage) {
  if (!c.Hooks || !c.Hooks->OnSaveItemToFile) return false;
  QString out;
  bool doDefault = true;
  c.Hooks->OnSaveItemToFile(c.SD.Path, c.Data, aItemNo, TRVSaveFormat::rvsfRTF, false, out, doDefault);
  if (doDefault) return false;
  Q_UNUSED(aCodePage);
  EnsureDelimiter(c.Out);
  c.Out += RVUnicodeToCodePage(out, 0);
  return true;
}

// Writes an item that has a text style: plain text, or another kind of item that takes its
// formatting from an associated style.
void TWalk::TextRun(int i, int aStyleNo) {
  TCustomRVData& d = c.Data;
  TCustomRVItemInfo* it = d.GetItem(i);
  const TFontInfo& fs = c.Style.TextStyles[aStyleNo];
  const int paraNo = d.GetItemPara(i);
  const TRVBiDiMode paraDir = paraNo >= 0 && paraNo < c.Style.ParaStyles.Count() ? c.Style.ParaStyles[paraNo].BiDiMode
                                                                                 : TRVBiDiMode::rvbdUnspecified;
  const bool subSuper = fs.SubSuperScriptType != TRVSubSuperScriptType::rvsssNormal;
  // Subscript and superscript text gets a group of its own, so the effect ends at the closing
  // brace. InSubSuperGroup has to be set before the style properties are written and cleared with
  // that brace.
  if (subSuper) {
    c.Out += '{';
    c.InSubSuperGroup = true;
  }
  if (aStyleNo != c.CurTextStyle) {
    c.Out += "\\plain ";
    WriteTextStyleProps(c, aStyleNo, false, nullptr, false);
    // Text without its own direction follows its paragraph. FRTLPara records which paragraph style
    // that direction came from.
    if (fs.BiDiMode == TRVBiDiMode::rvbdUnspecified && paraDir != TRVBiDiMode::rvbdUnspecified) {
      c.Out += paraDir == TRVBiDiMode::rvbdRightToLeft ? "\\rtlch " : "\\ltrch ";
      FRTLPara = paraNo;
    }
  } else if (paraNo != FRTLPara && FRTLPara >= 0 && fs.BiDiMode == TRVBiDiMode::rvbdUnspecified) {
    // The text style is unchanged, so no properties are written, but the paragraph style may
    // differ. Going from a left-to-right style to a right-to-left one writes just "\rtlch"; equal
    // directions write nothing.
    const TRVBiDiMode old = FRTLPara < c.Style.ParaStyles.Count() ? c.Style.ParaStyles[FRTLPara].BiDiMode
                                                                  : TRVBiDiMode::rvbdUnspecified;
    if (old != paraDir) {
      c.Out += paraDir == TRVBiDiMode::rvbdRightToLeft ? "\\rtlch " : "\\ltrch ";
      FRTLPara = paraNo;
    }
  }
  const int codePage = RVCharsetToCodePage(fs.Charset);
  if (!ItemFromHook(i, codePage)) {
    if (!it->IsText()) {
      RVSaveItemToRTF(c.Out, d, i, c.Level, c.SD, c.DocType, c.HiddenParent);
    } else {
      QString text = it->ItemText;
      // Offsets count from 1 and the end is exclusive. For "Hello" with start 2 and end 5, from is
      // 1 and to is 4, which gives "ell". When one item is both first and last, both limits apply.
      if (FSelection) {
        const int from = i == FFirst ? FStartOffs - 1 : 0;
        const int to = i == FLast ? FEndOffs - 1 : int(text.size());
        text = text.mid(qMax(0, from), qMax(0, to - from));
      }
      if (!text.isEmpty()) {
        EnsureDelimiter(c.Out);
        RTFWriteUnicodeText(c.Out, text, codePage, c.DuplicateUnicode(), false, fs.Options & rvteoRTFCode, false,
                            false, false);
      }
    }
  }
  if (subSuper) {
    c.Out += '}';
    c.InSubSuperGroup = false;
  }
}

void TWalk::OtherItem(int i) {
  const bool rtl = c.CurParaStyle >= 0 && c.CurParaStyle < c.Style.ParaStyles.Count() &&
                   c.Style.ParaStyles[c.CurParaStyle].BiDiMode == TRVBiDiMode::rvbdRightToLeft;
  // In a right-to-left paragraph the item is written under "\ltrpar", and the direction is put
  // back afterwards.
  if (rtl) c.Out += "\\ltrpar";
  if (!ItemFromHook(i, 0)) RVSaveItemToRTF(c.Out, c.Data, i, c.Level, c.SD, c.DocType, c.HiddenParent);
  if (rtl) c.Out += "\\rtlpar";
  // The item may have written character formatting of its own, so the next text run states its
  // style in full.
  c.CurTextStyle = -1;
}

void TWalk::Run() {
  TCustomRVData& d = c.Data;
  // Markers are updated before the range is taken, and only when the whole document is saved.
  if (!FSelection) d.UpdateListMarkers();
  if (!GetRange()) return;
  const bool top = TopLevel();
  std::unique_ptr<QList<int>> templateFonts;
  if (top) {
    c.SD.RTFTables = std::make_unique<TRVRTFTables>();
    c.SD.StyleToFont.clear();
    c.SD.ListOverrideOffsetsList1.clear();
    c.SD.ListOverrideOffsetsList2.clear();
    // Items are bound to their paragraphs' templates before anything is
    // numbered, so that the walk adds no style the tables lack.
    for (TCustomRVData* doc : FHF.Docs)
      if (doc)
        doc->IterateForward([](TCustomRVData& x, int k) {
          x.ReconcileItemTextStyle(k);
          return true;
        });
    d.IterateForward([](TCustomRVData& x, int k) {
      x.ReconcileItemTextStyle(k);
      return true;
    });
  }
  // A nested walk relies on the tables its caller made; without them it fails here instead of
  // writing numbers that refer to nothing.
  if (!c.SD.RTFTables) throw std::runtime_error("RTF tables missing");
  TRVSaveProgress progress(c.Hooks, TRVLongOperation::rvloRTFWrite, FLast - FFirst + 1, c.Level, FComplete);
  if (top) {
    // Everything the header and the text will refer to is collected before WriteHeader: fonts,
    // then header and footer documents, then the body and the background colour. An entry added
    // after that call would be missing from the tables already written.
    templateFonts = MakeFontTable(d, c.Tables(), &c.SD.StyleToFont);
    MakeRTFTables(d, c.SD.RTFTables.get(), &c.SD.ListOverrideOffsetsList1, true);
    for (TCustomRVData* doc : FHF.Docs)
      if (doc) FillRTFTables(*doc, c.SD.RTFTables.get(), &c.SD.ListOverrideOffsetsList1);
    FillRTFTables(d, c.SD.RTFTables.get(), &c.SD.ListOverrideOffsetsList1);
    if (FColor != clWindow) c.Tables().AddColor(FColor);
    WriteHeader(templateFonts.get());
  }
  // A selection that starts inside a paragraph states the paragraph's
  // properties first (and its list marker, when it has one).
  bool prelude = false;
  if (FSelection && !d.IsParaStart(FFirst)) {
    const int first = d.GetFirstParaItem(FFirst);
    const TCustomRVItemInfo* head = d.GetItem(first);
    const auto* marker = head->StyleNo == rvsListMarker ? dynamic_cast<const TRVMarkerItemInfo*>(head) : nullptr;
    c.Out += kCRLF + "\\pard";
    WriteParaStyleProps(c, head->ParaNo, false, marker, nullptr);
    // The marker lies before FFirst, so the loop below won't reach it and it has to be written
    // here.
    if (marker) OtherItem(first);
    FParaStartedWithMarker = marker != nullptr;
    FFirstParaPending = false;
    prelude = true;
  }
  for (int i = FFirst; i <= FLast; ++i) {
    TCustomRVItemInfo* it = d.GetItem(i);
    // The prelude has already opened the paragraph. Without this test, a selection that starts
    // just after a line break inside a paragraph would begin with a needless "\line".
    if (d.IsFromNewLine(i) && !(prelude && i == FFirst)) NewParagraphOrLine(i);
    FFirstParaPending = false;
    WriteBookmark(it->Checkpoint.get());
    Hyperlink(i);
    int styleNo = -1;
    bool textRun = false;
    if (it->StyleNo >= 0 || it->GetAssociatedTextStyleNo() >= 0) {
      styleNo = d.ReconcileItemTextStyle(i);
      // An unusable style number falls back to style 0, because TextRun indexes the style list
      // without a check.
      if (styleNo < 0 || styleNo >= c.Style.TextStyles.Count()) styleNo = 0;
      // Styles with no code option, or with rvteoRTFCode alone, go through TextRun. Any other code
      // option sends the item to OtherItem.
      const quint8 code = c.Style.TextStyles[styleNo].Options & rvteoCodeOptions;
      textRun = code == 0 || code == rvteoRTFCode;
    }
    if (textRun) TextRun(i, styleNo);
    else OtherItem(i);
    progress.Step(i - FFirst);
    Flush(false);
  }
  // The bookmark at the document's end belongs to the output only if the range really gets there.
  if (d.EndCheckpoint && ReachesEnd()) WriteBookmark(d.EndCheckpoint.get());
  CloseLink();
  if (top) {
    // A selection that stops inside a paragraph gets no final "\par", so the saved part doesn't
    // end in an extra paragraph break.
    if (!FSelection || ReachesEnd()) {
      if (c.SD.ResetParagraphProperties) c.Out += "\\pard";
      c.Out += "\\par";
    }
    // Matches the brace opened with "\rtf1" in WriteHeader.
    c.Out += '}';
  }
  Flush(true);
}

bool RunWalk(QByteArray& aOut, QIODevice* aDevice, TCustomRVData& aData, const TRVRTFSelection* aSelection,
             int aLevel, TRVColor aColor, TRVRTFSavingData& aSD, TRVRTFDocType aDocType, bool aComplete,
             bool aHiddenParent, const TRVRTFHeaderFooters* aHF) {
  // Without a style object there are no fonts or paragraph styles to look up, so the save fails
  // before anything is written.
  if (!aData.GetRVStyle()) return false;
  const bool top = aComplete && aLevel == 0;
  // Empties the save's tables on each way out, exceptions included. It acts only for the top walk;
  // a nested one would otherwise destroy tables that its caller is still using.
  struct TRelease {
    TRVRTFSavingData& SD;
    bool On;
    ~TRelease() {
      if (!On) return;
      SD.RTFTables.reset();
      SD.StyleToFont.clear();
      SD.ListOverrideOffsetsList1.clear();
      SD.ListOverrideOffsetsList2.clear();
      SD.MarkerOverrides.clear();
    }
  } release{aSD, top};
  try {
    TWalk walk(aOut, aDevice, aData, aSelection, aLevel, aColor, aSD, aDocType, aComplete, aHiddenParent, aHF);
    walk.Run();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool SaveRTFToBytes(TCustomRVData& aData, QByteArray& aOut, const TRVRTFSelection* aSelection, int aLevel,
                    TRVColor aColor, TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aCompleteDocument,
                    bool aHiddenParent, const TRVRTFHeaderFooters* aHeaderFooters) {
  // The null device keeps Flush from doing anything, so the result gathers in aOut after whatever
  // the caller already had there.
  return RunWalk(aOut, nullptr, aData, aSelection, aLevel, aColor, aSavingData, aDocType, aCompleteDocument,
                 aHiddenParent, aHeaderFooters);
}

bool SaveRTFToStream(TCustomRVData& aData, QIODevice& aStream, const TRVRTFSelection* aSelection, int aLevel,
                     TRVColor aColor, TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aCompleteDocument,
                     bool aHiddenParent, const TRVRTFHeaderFooters* aHeaderFooters) {
  // Holds what the walk has not yet sent. After a successful walk it is empty, because Run ends
  // with a full flush.
  QByteArray buf;
  const bool ok = RunWalk(buf, &aStream, aData, aSelection, aLevel, aColor, aSavingData, aDocType, aCompleteDocument,
                          aHiddenParent, aHeaderFooters);
  // What was written before a failure reaches the stream too.
  if (!buf.isEmpty() && aStream.write(buf) != buf.size()) return false;
  return ok;
}

bool SaveRTF(TCustomRVData& aData, const QString& aFileName, const TRVRTFSelection* aSelection, TRVColor aColor,
             bool aPercentEncodedURL) {
  try {
    // QSaveFile collects the output in a temporary file, and commit() puts it in place of the
    // target. Leaving before that keeps an existing file as it was.
    QSaveFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    TRVRTFSavingData sd;
    sd.Path = QFileInfo(aFileName).absolutePath() + QLatin1Char('/');
    sd.PercentEncodedURL = aPercentEncodedURL;
    if (!SaveRTFToStream(aData, f, aSelection, 0, aColor, sd, TRVRTFDocType::rvrtfdtMain, true, false)) {
      f.cancelWriting();
      return false;
    }
    return f.commit();
  } catch (...) {
    return false;
  }
}

// ------------------------------------------------------------------ control

TRVRTFSaveControl::TRVRTFSaveControl(TRVDocumentData& aDocument) : Document(aDocument) {}

bool TRVRTFSaveControl::Save(QIODevice& aStream, const QString& aPath, bool aSelectionOnly) {
  try {
    TRVRTFSavingData sd;
    sd.Path = aPath;
    sd.PercentEncodedURL = PercentEncodedURL;
    const TRVColor color = Color != clNone ? Color : Document.Color;
    if (aSelectionOnly) {
      // No editor or no selection counts as success with nothing written.
      if (!Editor || !Editor->SelectionExists()) return true;
      TRVRTFSelection s;
      Editor->GetSelectionBounds(s.StartItemNo, s.StartOffs, s.EndItemNo, s.EndOffs, true);
      // The "::" is needed because the member of the same name hides the free function. The data
      // comes from the editor, as the selection may lie in a nested document, and no headers or
      // footers are passed.
      return ::SaveRTFToStream(Editor->GetChosenData(), aStream, &s, 0, color, sd, TRVRTFDocType::rvrtfdtMain, true,
                             false);
    }
    // Must live until the save returns, since docs holds pointers obtained from it.
    TRVHFSavingData hf(Document);
    TRVRTFHeaderFooters docs;
    if (Document.RTFOptions & rvrtfSaveHeaderFooter) {
      // Each slot prefers the control's own document over the one stored in the saved document.
      // All slots are processed before the first pointer is taken.
      for (int k = 0; k < TRVRTFHeaderFooters::Count; ++k)
        hf.ProcessRVData(k, HeaderFooters[k] ? HeaderFooters[k] : Document.FindHeaderFooter(k));
      for (int k = 0; k < TRVRTFHeaderFooters::Count; ++k) docs.Docs[k] = hf.GetRVDataByIndex(k);
    }
    return ::SaveRTFToStream(Document, aStream, nullptr, 0, color, sd, TRVRTFDocType::rvrtfdtMain, true, false,
                             &docs);
  } catch (...) {
    return false;
  }
}

bool TRVRTFSaveControl::SaveRTFToStream(QIODevice& aStream, bool aSelectionOnly) {
  return Save(aStream, QString(), aSelectionOnly);
}

bool TRVRTFSaveControl::SaveRTF(const QString& aFileName, bool aSelectionOnly) {
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (!Save(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'), aSelectionOnly)) {
    f.cancelWriting();
    return false;
  }
  // Putting the file in place can still fail, so the answer of commit() is the result of the save.
  return f.commit();
}
