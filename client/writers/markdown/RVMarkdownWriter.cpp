/*
 * Turns a document, or the selected part of it, into Markdown text, encodes that text in the
 * requested code page and writes it to a stream or a file. The whole text is built in memory
 * first: a walker goes through the items paragraph by paragraph, collects text in a line buffer
 * and passes finished pieces to a line writer that adds list and quote prefixes and wraps. Table
 * cells and notes run a walk of their own over the nested document, and its one-line result
 * becomes part of the outer text. One saving-data object is shared by all these walks and carries
 * the nesting level, the note counter, the picture counter and the collected reference
 * definitions. The outermost walk writes those definitions at its end, so nested walks must run
 * with a raised level.
 */
#include "RVMarkdownWriter.h"

#include "RVHTMLFuncs.h"
#include "RVLinkTargets.h"
#include "RVSaveProgress.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <functional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kQuote = QStringLiteral("> ");

bool IsHeadingLevel(int aLevel) { return aLevel >= 1 && aLevel <= 6; }


// Level 0, which is no heading, also covers a paragraph number outside the style sheet.
int OutlineLevelOf(const TRVStyle& st, int aParaNo) {
  return aParaNo >= 0 && aParaNo < st.ParaStyles.Count() ? st.ParaStyles[aParaNo].OutlineLevel : 0;
}

// Sets SingleLine and raises Level while a nested document is saved.
struct TNestedScope {
  TRVMarkdownSavingData& SD;
  bool SingleLine;
  explicit TNestedScope(TRVMarkdownSavingData& aSD) : SD(aSD), SingleLine(aSD.SingleLine) {
    SD.SingleLine = true;
    ++SD.Level;
  }
  // Restoring in the destructor keeps the shared saving data right even when a nested save throws.
  // The raised level also stops a nested walk from writing, and clearing, the references gathered
  // so far.
  ~TNestedScope() {
    SD.SingleLine = SingleLine;
    --SD.Level;
  }
};

// The list state of one walk.
struct TListState {
  int ListNo = -1;          // -1: not in a list
  int Level = -1;
  QStringList Markers;      // marker texts of the open levels, from level 0 down
  bool Toggle = true;       // alternates the marker characters of adjacent lists
};

// One DoSaveMarkdownToStream call.
class TWalk {
 public:
  // Dereferences the style sheet at once, so the caller must have checked that there is one. The
  // root may be null and is tested where it is used.
  TWalk(TCustomRVData& aData, QString& aOut, TRVMarkdownSavingData& aSD, const TRVSaveSelection* aSelection)
      : d(aData), Out(aOut), sd(aSD), FSelection(aSelection), st(*aData.GetRVStyle()), root(aData.GetRootData()),
        hooks(RVSaveHooksOf(aData)) {}
  void Run();

 private:
  TCustomRVData& d;
  QString& Out;
  TRVMarkdownSavingData& sd;
  const TRVSaveSelection* FSelection;
  TRVStyle& st;
  TRVDocumentData* root;
  TRVSaveHooks* hooks;
  TRVSaveRange r;
  TListState list;
  // Counts hyperlink items, not finished links: two items that merge into one link take two
  // numbers, and an item with an empty target takes one too. The hook receives this number.
  int FLinkNo = 0;
  int FParaQuery = -1, FParaNo = 0;  // the last item asked for its paragraph style, and that style

  // ---- the paragraph being written
  QString CurS;              // the output line being built
  int CurStyle = 0;          // its open emphasis
  QString Prefix;            // list marker text with its indentation and a blank
  bool Quote = false;
  int Outline = 0;
  bool IsMarker = false;
  // FirstLine lasts until the first hard line break, AtLineStart until a piece of the current line
  // has gone to Out ahead of a link, and AtSectionStart until some text follows the paragraph
  // start or a hard break.
  bool FirstLine = true, AtLineStart = true, AtSectionStart = true;
  // Length of the longest output line of the paragraph, from which the underline of a Setext
  // heading is made.
  int Longest = 0;
  // Width already written to Out on the unfinished line, so that the next piece wraps at the right
  // place.
  int Column = 0;
  // While this is set, CurS holds the link text alone, and the text before the link is already in
  // Out, so AtLineStart is false.
  bool LinkOpen = false;
  QString LinkTarget, LinkTitle;

  bool UseTemplates() const { return root && root->UseStyleTemplates; }
  int ParaOf(int i);
  int ItemTextStyle(int i);
  bool Hidden(int i);
  bool HasSomethingToSave(int i) const;
  QString SelectedText(int i) const;
  int WriteParagraph(int aFirst, int aLast);
  QString ListPrefix(const TCustomRVItemInfo* aHead);
  QString MarkerText(const TRVListLevel& aLevel, int aNumber) const;
  void LineBreak();
  void Hyperlink(int i);
  bool CloseLink(bool aFinalLineBreak);
  void ItemText(int i, QString& aText, bool& aEncode);
  bool FromHook(int i, QString& aText);
  int EmphasisBits(int i);
  void WriteLine(const QString& aText, bool aFinalLineBreak, bool aNonSpaceAfter);
  void WriteReferences();
};

// The paragraph style of item i; forward from the last item asked, so that
// a walk through a paragraph of many items stays linear.
int TWalk::ParaOf(int i) {
  // A question about an earlier item cannot use the remembered style and asks the document again.
  // Going forward, the style changes just at paragraph starts: after item 4, a question about item
  // 6 looks at items 5 and 6.
  if (FParaQuery < 0 || i < FParaQuery) {
    FParaNo = d.GetItemPara(i);
  } else {
    for (int k = FParaQuery + 1; k <= i; ++k)
      if (d.IsParaStart(k)) FParaNo = d.GetItem(k)->ParaNo;
  }
  FParaQuery = i;
  return FParaNo;
}

// The text style an item is written in (reconciled with its paragraph's
// template), or -1 for an item without one.
int TWalk::ItemTextStyle(int i) {
  const int s = d.ReconcileItemTextStyle(i, ParaOf(i));
  if (s < 0) return -1;
  return s < st.TextStyles.Count() ? s : 0;
}

// An item is hidden by its own option or, for text, by its text style; both have to be looked at.
bool TWalk::Hidden(int i) {
  const TCustomRVItemInfo* it = d.GetItem(i);
  if (it->ItemOptions & rvioHidden) return true;
  if (!it->IsText()) return false;
  const int s = ItemTextStyle(i);
  return s >= 0 && st.TextStyles[s].IsHidden();
}

// Its selected part is not empty, or it is a text item with empty text.
bool TWalk::HasSomethingToSave(int i) const {
  const TCustomRVItemInfo* it = d.GetItem(i);
  if (!it->IsText() || it->ItemText.isEmpty()) return true;
  return !SelectedText(i).isEmpty();
}

// Selection offsets count from 1 and the end offset is exclusive: offsets 3 and 5 in "abcdef" give
// from 2, to 4 and the text "cd". They apply to the first and last item of the range; items
// between are taken whole. The clamping turns a reversed or too small offset into an empty or
// shorter text instead of a negative length.
QString TWalk::SelectedText(int i) const {
  const QString& text = d.GetItem(i)->ItemText;
  if (!FSelection) return text;
  const int from = i == r.First ? r.StartOffs - 1 : 0;
  const int to = i == r.Last ? r.EndOffs - 1 : int(text.size());
  return text.mid(qMax(0, from), qMax(0, to - qMax(0, from)));
}

void TWalk::Run() {
  // Markers are refreshed when the whole document is saved, before their counters are read for the
  // list numbers.
  if (!FSelection) d.UpdateListMarkers();
  if (!RVGetSaveRange(d, FSelection, r)) return;
  TRVSaveProgress progress(hooks, TRVLongOperation::rvloMarkdownWrite, r.Last - r.First + 1, sd.Level);
  bool firstPara = true;
  for (int i = r.First; i <= r.Last;) {
    // In single-line mode the whole range is handled as one paragraph, so no blank line can get
    // between its parts; LineBreak joins them.
    const int last = sd.SingleLine ? r.Last : qMin(d.GetLastParaItem(i), r.Last);
    // A paragraph with nothing to write (all of it hidden) is left out.
    bool any = false;
    for (int k = i; k <= last && !any; ++k) any = (sd.SaveHiddenText || !Hidden(k)) && HasSomethingToSave(k);
    if (any) {
      // Paragraphs are separated by an empty line. After a list item this is left to ListPrefix,
      // which knows whether the list goes on, changes level or ends.
      if (!firstPara && list.ListNo < 0) Out += kCRLF;
      firstPara = false;
      WriteParagraph(i, last);
    }
    progress.Step(last - r.First);
    i = last + 1;
  }
  if (sd.Level == 0 && !sd.SingleLine) WriteReferences();
}

// Sorts a copy of the definitions, because a note inside another note adds its definition before
// the outer one does. Each definition is preceded by an empty line, and the shared list is emptied
// afterwards.
void TWalk::WriteReferences() {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  QStringList refs = sd.References;
  std::stable_sort(refs.begin(), refs.end(),
                   [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  for (const QString& ref : std::as_const(refs)) Out += kCRLF + ref + kCRLF;
  sd.References.clear();
}

// A list that directly follows another must differ in its delimiter, or a CommonMark reader joins
// the two; hence "1." against "1)" and "*" against "-". A negative number becomes 1, since
// Markdown list numbers have no sign.
QString TWalk::MarkerText(const TRVListLevel& aLevel, int aNumber) const {
  if (aLevel.HasNumbering())
    return QString::number(aNumber < 0 ? 1 : aNumber) + QLatin1Char(list.Toggle ? '.' : ')');
  return QString(QLatin1Char(list.Toggle ? '*' : '-'));
}

// Returns the indented marker of a list paragraph, or an empty string when the paragraph is not in
// a valid list, and moves the list state on. It also writes to Out: separating empty lines and any
// missing parent items. It must therefore run once per paragraph, before that paragraph's text is
// written.
QString TWalk::ListPrefix(const TCustomRVItemInfo* aHead) {
  const auto* m = aHead->StyleNo == rvsListMarker ? dynamic_cast<const TRVMarkerItemInfo*>(aHead) : nullptr;
  const TRVListInfo* li = m && m->ListNo >= 0 && m->ListNo < st.ListStyles.Count() ? &st.ListStyles[m->ListNo]
                                                                                   : nullptr;
  if (!li || m->Level < 0 || m->Level >= li->Levels.size()) {
    // Run left out the empty line because a list was open, so it is written here as the list ends.
    // Resetting the state also makes the next list start with the first marker style.
    if (list.ListNo >= 0) Out += kCRLF;
    list = TListState();
    return {};
  }
  const int level = m->Level;
  const bool open = list.ListNo >= 0;
  const bool sameList = open && m->ListNo == list.ListNo;
  if (open && !sameList) list.Toggle = !list.Toggle;
  // The parent levels: entries of deeper levels go when the list goes up;
  // a missing parent becomes an empty item of its own.
  if (!sameList) list.Markers.clear();
  else if (list.Markers.size() > level + 1) list.Markers.resize(level + 1);
  const bool listInQuote = sd.HasOption(rvmdsoListInBlockQuote);
  const QString quote = Quote ? kQuote : QString();
  int w = 0;
  // Adds up the indentation the item needs to sit inside its parents: each takes its marker and
  // one blank. Under "1." and "*" that is 3 + 2 = 5 columns. A first item at level 2 finds no
  // parents, so two items holding "&nbsp;" are written first; without them the deep indentation
  // would not nest.
  for (int k = 0; k < level; ++k) {
    if (k >= list.Markers.size()) {
      const QString mt = MarkerText(li->Levels[k], li->Levels[k].StartFrom);
      list.Markers.append(mt);
      if (k > 0) Out += kCRLF;
      Out += (listInQuote ? quote : QString()) + QString(w, QLatin1Char(' ')) + mt + QLatin1Char(' ') +
             (listInQuote ? QString() : quote) + QStringLiteral("&nbsp;") + kCRLF;
    }
    w += int(list.Markers[k].size()) + 1;
  }
  if (open && (!sameList || level != list.Level)) Out += kCRLF;
  QString mt;
  // A new marker text is made when a level is opened. Later items of that level repeat it, number
  // included: "3." followed by "3." is shown as 3 and 4, because a reader takes the start number
  // from the first item and counts on. Repeating it also keeps the indentation of child items
  // constant.
  if (!sameList || level > list.Level || list.Markers.size() <= level) {
    mt = MarkerText(li->Levels[level], m->Counter);
    list.Markers.resize(level);
    list.Markers.append(mt);
  } else {
    mt = list.Markers[level];
  }
  list.ListNo = m->ListNo;
  list.Level = level;
  return QString(w, QLatin1Char(' ')) + mt;
}

// Writes the items aFirst to aLast as one paragraph. Text gathers in CurS and goes to Out at a
// link boundary, at a hard break and at the end. The per-paragraph state is reset first, while the
// list state lives on from paragraph to paragraph.
int TWalk::WriteParagraph(int aFirst, int aLast) {
  CurS.clear();
  CurStyle = 0;
  FirstLine = AtLineStart = AtSectionStart = true;
  Longest = Column = 0;
  LinkOpen = false;
  // A selection may begin inside a paragraph, so the style and the list marker come from the
  // paragraph's real first item, even when that item is outside the range.
  const TCustomRVItemInfo* head = d.GetItem(d.GetFirstParaItem(aFirst));
  const int paraNo = head->ParaNo;
  // A table or a line stands alone: never a heading or a quote.
  const bool fullWidth = RVIsFullWidth(head);
  Outline = fullWidth ? 0 : OutlineLevelOf(st, paraNo);
  IsMarker = head->StyleNo == rvsListMarker;
  Quote = false;
  if (!sd.SingleLine && !fullWidth && UseTemplates() && paraNo >= 0 && paraNo < st.ParaStyles.Count())
    if (const TRVStyleTemplate* t = st.StyleTemplates.FindItemById(st.ParaStyles[paraNo].StyleTemplateId))
      Quote = TRVMarkdownSavingData::IsBlockQuoteStyleTemplate(t->Name);
  Prefix.clear();
  if (!sd.SingleLine) {
    Prefix = ListPrefix(head);
    if (!Prefix.isEmpty()) Prefix += QLatin1Char(' ');
  }
  for (int i = aFirst; i <= aLast; ++i) {
    if (!HasSomethingToSave(i) || (!sd.SaveHiddenText && Hidden(i))) continue;
    // The order matters: the break ends the old line and closes its link, then Hyperlink may flush
    // CurS, and after that the item's text can be appended to the right buffer.
    if (i > aFirst && d.IsFromNewLine(i)) LineBreak();
    Hyperlink(i);
    QString text;
    bool encode = true;
    ItemText(i, text, encode);
    TRVMarkdownSavingData::AppendString(CurS, text, CurStyle, EmphasisBits(i), encode, AtSectionStart);
    // Until something lands on the line (a list marker writes nothing) the
    // next text still starts it.
    if (!text.isEmpty()) AtSectionStart = false;
  }
  TRVMarkdownSavingData::FinalizeFormatting(CurS, CurStyle);
  // An open link has to end the paragraph itself, because CurS holds its text; CloseLink then
  // writes the line with the final break. It answers false when no link was open, and the plain
  // text is written instead.
  if (!CloseLink(!sd.SingleLine)) WriteLine(CurS, !sd.SingleLine, false);
  CurS.clear();
  if (!sd.SingleLine) {
    // Must follow the last line of the paragraph, since Longest is complete only then. The string
    // is empty when no underline is wanted.
    const QString underline = sd.GetSetextHeadingString(Outline, Longest, IsMarker);
    if (!underline.isEmpty()) Out += (Quote ? kQuote : QString()) + underline + kCRLF;
  }
  return aLast;
}

// Ends the current line inside a paragraph. Emphasis and link are closed first, so neither spans
// the break; a link that goes on is opened again by the next item.
void TWalk::LineBreak() {
  TRVMarkdownSavingData::FinalizeFormatting(CurS, CurStyle);
  // A nested one-line document cannot contain a line end, and a heading inside a list item is kept
  // on one line too, so the break becomes "<br>" or a blank.
  if (sd.SingleLine || (IsMarker && IsHeadingLevel(Outline))) {
    // The line goes on.
    CloseLink(false);
    CurS += sd.HasOption(rvmdsoUseBR) ? QStringLiteral("<br>") : QStringLiteral(" ");
    return;
  }
  CloseLink(false);
  // The backslash is Markdown's hard break. An ATX heading ends with its line, where a backslash
  // would show as text.
  if (!sd.UseATXHeadingFor(Outline, IsMarker)) CurS += QLatin1Char('\\');
  WriteLine(CurS, true, false);
  CurS.clear();
  FirstLine = false;
  AtLineStart = AtSectionStart = true;
  Column = 0;
}

// Brings the link state in line with item i before its text is appended: closes the open link,
// keeps it, or opens a new one.
void TWalk::Hyperlink(int i) {
  TCustomRVItemInfo* it = d.GetItem(i);
  if (!it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st)) {
    CloseLink(false);
    return;
  }
  QString target, title;
  if (hooks && hooks->OnWriteHyperlink) hooks->OnWriteHyperlink(FLinkNo, d, i, TRVSaveFormat::rvsfMarkdown, target, title);
  else target = it->Tag;
  ++FLinkNo;
  if (target.isEmpty()) {
    CloseLink(false);
    return;
  }
  // A target that is not yet percent-encoded is encoded first, and the backslash escapes come
  // after. In the other order the escapes themselves would go through the percent-encoding.
  if (!sd.PercentEncodedURL) target = RVPercentEncodeLinkTarget(target);
  TRVMarkdownSavingData::Encode(target, true);
  // Line ends in the title become blanks, and all its blanks are then protected, so that wrapping
  // cannot cut the title in two.
  title.replace(QLatin1Char('\r'), QLatin1Char(' '));
  title.replace(QLatin1Char('\n'), QLatin1Char(' '));
  TRVMarkdownSavingData::Encode(title, true);
  TRVMarkdownSavingData::ChangeSpaces(title);
  // Neighbouring items with the same target and title share one link, so a link with a bold word
  // in the middle stays whole. Both sides of the comparison are already encoded.
  if (LinkOpen && target == LinkTarget && title == LinkTitle) return;
  if (!CloseLink(false)) {
    // The text before the link begins the output line.
    TRVMarkdownSavingData::FinalizeFormatting(CurS, CurStyle);
    // Flushing the text leaves CurS to the link alone. The last argument says that something
    // follows on this line, so a blank before the link, as in "see ", is not at the line's end.
    WriteLine(CurS, false, true);
    AtLineStart = false;
  }
  CurS.clear();
  LinkOpen = true;
  LinkTarget = target;
  LinkTitle = title;
}

// Wraps the collected text as [text](<target> "title") and writes it; answers false, with nothing
// written, when no link is open. The blank before the title is a protected one, so the line cannot
// be broken there.
bool TWalk::CloseLink(bool aFinalLineBreak) {
  if (!LinkOpen) return false;
  TRVMarkdownSavingData::FinalizeFormatting(CurS, CurStyle);
  QString link = QLatin1Char('[') + CurS + QStringLiteral("](<") + LinkTarget + QLatin1Char('>');
  if (!LinkTitle.isEmpty())
    link += QChar(RVMarkdownProtectedBlank) + QLatin1Char('"') + LinkTitle + QLatin1Char('"');
  link += QLatin1Char(')');
  LinkOpen = false;
  CurS.clear();
  WriteLine(link, aFinalLineBreak, false);
  return true;
}

// Offers the item to the application. The default output is used unless the hook clears doDefault;
// an empty string from a hook that did so counts as the item's text.
bool TWalk::FromHook(int i, QString& aText) {
  if (!hooks || !hooks->OnSaveItemToFile) return false;
  QString out;
  bool doDefault = true;
  hooks->OnSaveItemToFile(sd.Path, d, i, TRVSaveFormat::rvsfMarkdown, true, out, doDefault);
  if (doDefault) return false;
  aText = out;
  return true;
}

// Gets the Markdown of one item and tells whether it still needs escaping. Text from the hook is
// taken as finished Markdown and goes out unescaped. Ordinary text is escaped later by
// AppendString, after symbol-font characters have been mapped to Unicode.
void TWalk::ItemText(int i, QString& aText, bool& aEncode) {
  TCustomRVItemInfo* it = d.GetItem(i);
  aEncode = true;
  if (it->IsText()) {
    const int s = ItemTextStyle(i);
    const TFontInfo& fs = st.TextStyles[s];
    if (fs.IsHidden() && !sd.SaveHiddenText) return;
    if (FromHook(i, aText)) {
      aEncode = false;
      return;
    }
    aText = RVSymbolTextToUnicode(SelectedText(i), fs.FontName);
    return;
  }
  if (FromHook(i, aText)) {
    aEncode = false;
    return;
  }
  RVItemAsMarkdown(d, i, sd, aText, aEncode);
}

// Decides which emphasis an item is written in. A character template for emphasis or strong text
// wins outright; otherwise bold and italic count where they stand out from what the surrounding
// templates give.
int TWalk::EmphasisBits(int i) {
  const int s = ItemTextStyle(i);
  if (s < 0) return 0;
  const TFontInfo& fs = st.TextStyles[s];
  const int paraNo = ParaOf(i);
  const int outline = OutlineLevelOf(st, paraNo);
  const int plain = (fs.IsBold() ? rvmdemStrong : 0) | (fs.IsItalic() ? rvmdemEmphasis : 0);
  if (UseTemplates()) {
    const TRVStyleTemplateCollection& t = st.StyleTemplates;
    if (const TRVStyleTemplate* own = t.FindItemById(fs.StyleTemplateId)) {
      if (TRVMarkdownSavingData::IsEmphasisStyleTemplate(own->Name)) return rvmdemEmphasis;
      if (TRVMarkdownSavingData::IsStrongStyleTemplate(own->Name)) return rvmdemStrong;
    }
    if (!plain) return 0;
    auto byName = [&](const QString& aName) -> const TRVStyleTemplate* {
      const int k = t.FindByName(aName);
      return k >= 0 ? &t[k] : nullptr;
    };
    // What the templates already give the text: bold or italic counts only
    // where the style differs from them.
    const TRVStyleTemplate* link = fs.Jump ? byName(QStringLiteral("Hyperlink")) : nullptr;
    const TRVStyleTemplate* para = nullptr;
    if (Quote && paraNo >= 0 && paraNo < st.ParaStyles.Count())
      para = t.FindItemById(st.ParaStyles[paraNo].StyleTemplateId);
    else if (IsHeadingLevel(outline)) para = byName(QStringLiteral("heading %1").arg(outline));
    else para = byName(QStringLiteral("Normal"));
    if (!para) para = t.NormalStyleTemplate();
    if (link || para) {
      TFontInfo ref;
      // The paragraph's template is applied first and the hyperlink's on top of it. If "heading 1"
      // is bold, bold italic text in such a heading yields emphasis alone, as the heading already
      // implies the bold.
      if (para) t.ApplyTextChain(para->Id, ref);
      if (link) t.ApplyTextChain(link->Id, ref);
      return (fs.IsBold() && !ref.IsBold() ? rvmdemStrong : 0) | (fs.IsItalic() && !ref.IsItalic() ? rvmdemEmphasis : 0);
    }
  }
  // Without templates to compare with, a heading's bold and italic are taken as part of its look
  // and dropped.
  return IsHeadingLevel(outline) ? 0 : plain;
}

// Writes a piece of the paragraph to Out, wrapped into as many lines as it needs. The piece may
// continue a line begun by an earlier call, and without aFinalLineBreak its own last line stays
// open for the next one.
void TWalk::WriteLine(const QString& aText, bool aFinalLineBreak, bool aNonSpaceAfter) {
  QString text = aText;
  // Runs of blanks are encoded before the text is cut, while neighbouring blanks can still be seen
  // together. The cursor refers to this local string, which must not change until the loop is
  // done.
  TRVMarkdownSavingData::EncodeLineBeforeSplitting(text, aNonSpaceAfter);
  const bool compact = sd.HasOption(rvmdsoCompact);
  const bool listInQuote = sd.HasOption(rvmdsoListInBlockQuote);
  TRVMarkdownSavingData::TLineCursor cursor(text);
  bool firstPiece = true;
  // The body runs at least once, so an empty text still writes its prefix and line end.
  do {
    const bool atStart = !firstPiece || AtLineStart;
    const bool paraFirstLine = FirstLine && firstPiece;
    QString lead;
    if (atStart) {
      // Continuation lines are indented to the width of the list prefix: three blanks under "1. ".
      // In compact mode they get neither indentation nor quote mark, which Markdown accepts for
      // the lines of a running paragraph.
      const QString pre = paraFirstLine ? Prefix : (!compact ? QString(Prefix.size(), QLatin1Char(' ')) : QString());
      const QString quote = Quote && (paraFirstLine || !compact) ? kQuote : QString();
      lead = listInQuote ? quote + pre : pre + quote;
    }
    QString line = sd.ExtractFirstLine(cursor, atStart ? int(lead.size()) : Column, Outline, IsMarker);
    const bool last = cursor.AtEnd();
    const bool protect = !firstPiece || (line.isEmpty() && atStart && !aNonSpaceAfter);
    sd.EncodeLineBeforeSaving(line, Outline, IsMarker, protect, firstPiece && atStart, last && aFinalLineBreak);
    const int column = atStart ? 0 : Column;
    Longest = qMax(Longest, int(line.size()) + column);
    Out += lead;
    Out += line;
    if (!last || aFinalLineBreak) {
      Out += kCRLF;
      Column = 0;
    } else {
      // With the lead "> " and the piece "see " the column becomes 6, and the next call wraps as
      // if six characters were used.
      Column = column + int(lead.size() + line.size());
    }
    firstPiece = false;
  } while (!cursor.AtEnd());
}

}  // namespace

// ------------------------------------------------------------------ the walk

void DoSaveMarkdownToStream(TCustomRVData& aData, QString& aOut, TRVMarkdownSavingData& aSavingData,
                            const TRVSaveSelection* aSelection) {
  // Checked before the walker is built, because its constructor already dereferences the style
  // sheet.
  if (!aData.GetRVStyle()) throw ERichTextError(QStringLiteral("The document has no style sheet"));
  TWalk walk(aData, aOut, aSavingData, aSelection);
  walk.Run();
}

namespace {

// Saves through a file that replaces aFileName only once all is written;
// any failure gives false.
bool SaveToFile(const QString& aFileName, const std::function<bool(QIODevice&, const QString&)>& aSave) {
  // An exception from the save, such as an unknown code page, ends as false here. The unfinished
  // QSaveFile is then discarded, so an existing file keeps its content. The save function also
  // gets the file's folder, with a slash at the end, as the base for pictures.
  try {
    QSaveFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (!aSave(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'))) {
      f.cancelWriting();
      return false;
    }
    return f.commit();
  } catch (...) {
    return false;
  }
}

// Both UTF forms are written without a byte order mark; other code pages go through the library's
// own conversion.
QByteArray Encoded(const QString& aText, int aCodePage) {
  if (aCodePage == RVMarkdownUTF16CodePage) {
    QStringEncoder utf16(QStringConverter::Utf16LE);
    return utf16.encode(aText);
  }
  if (aCodePage == RVMarkdownUTF8CodePage) return aText.toUtf8();
  return RVUnicodeToCodePage(aText, aCodePage);
}

}  // namespace

// Reports failure by an exception, not by false: for an unknown code page, a missing style sheet
// or a short write.
bool SaveMarkdownToStream(TCustomRVData& aData, QIODevice& aStream, const QString& aPath,
                          const TRVSaveSelection* aSelection, int aCodePage, bool aPercentEncodedURL) {
  QByteArray probe;
  // The code page is tried before the walk starts, so an unknown one is refused before any text
  // has been produced or a picture saved.
  if (aCodePage != RVMarkdownUTF16CodePage && aCodePage != RVMarkdownUTF8CodePage &&
      !RVTryUnicodeToCodePage(QString(), aCodePage, probe))
    throw ERichTextError(QStringLiteral("The code page %1 is not known; the Markdown is not saved").arg(aCodePage));
  const TRVDocumentData* root = aData.GetRootData();
  TRVMarkdownSavingData sd(root ? root->MarkdownProperties : TRVMarkdownProperties());
  sd.Path = aPath;
  if (!sd.Path.isEmpty() && !sd.Path.endsWith(QLatin1Char('/'))) sd.Path += QLatin1Char('/');
  sd.PercentEncodedURL = aPercentEncodedURL;
  QString text;
  DoSaveMarkdownToStream(aData, text, sd, aSelection);
  const QByteArray bytes = Encoded(text, aCodePage);
  if (aStream.write(bytes) != bytes.size())
    throw ERichTextError(QStringLiteral("The Markdown could not be written: %1").arg(aStream.errorString()));
  return true;
}

bool SaveMarkdown(TCustomRVData& aData, const QString& aFileName, const TRVSaveSelection* aSelection, int aCodePage,
                  bool aPercentEncodedURL) {
  return SaveToFile(aFileName, [&](QIODevice& aStream, const QString& aPath) {
    return SaveMarkdownToStream(aData, aStream, aPath, aSelection, aCodePage, aPercentEncodedURL);
  });
}

// ------------------------------------------------------------------ items

void RVItemAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData, QString& aText,
                      bool& aShouldEncode) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  aShouldEncode = true;
  // The item's own operation comes first. If it declines, the flag is set again, since the attempt
  // may have changed it, and the default below takes over.
  if (it->AsMarkdown(aData, aItemNo, it->ItemText, aSavingData, aText, aShouldEncode)) return;
  aShouldEncode = true;
  RVItemAsMarkdownDefault(aData, aItemNo, aSavingData, aText, aShouldEncode);
}

// Clears aText but sets aShouldEncode just for finished markup, so the caller must pass it in as
// true for tabs and labels to be escaped.
void RVItemAsMarkdownDefault(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& sd, QString& aText,
                             bool& aShouldEncode) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  aText.clear();
  switch (it->Payload()) {
    case TRVItemPayload::Break:
      // "***" needs a line of its own to be read as a rule, so a one-line document uses the HTML
      // tag.
      aText = sd.SingleLine ? QStringLiteral("<hr>") : QStringLiteral("***");
      aShouldEncode = false;
      return;
    case TRVItemPayload::Picture:
      aText = RVPictureAsMarkdown(aData, aItemNo, sd);
      aShouldEncode = false;
      return;
    case TRVItemPayload::Table:
      aText = RVTableAsMarkdown(aData, aItemNo, sd);
      aShouldEncode = false;
      return;
    case TRVItemPayload::Note:
      aText = RVNoteAsMarkdown(aData, aItemNo, sd);
      aShouldEncode = false;
      return;
    case TRVItemPayload::Tab: aText = QStringLiteral("\t"); return;
    case TRVItemPayload::Label: {
      auto* label = static_cast<TRVLabelItemInfo*>(it);
      const TRVStyle* st = aData.GetRVStyle();
      const int s = label->TextStyleNo;
      aText = st && s >= 0 && s < st->TextStyles.Count() ? RVSymbolTextToUnicode(label->Text, st->TextStyles[s].FontName)
                                                         : label->Text;
      return;
    }
    default: return;  // list markers, note references: the walk writes what they stand for
  }
}

// Tries the sources in order: the picture's own file name if the option asks for it, then a web
// address without data, and last saving the picture data and linking to the result.
QString RVPictureAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& sd) {
  auto* pic = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  if (!pic) return {};
  if (sd.HasOption(rvmdsoUseItemImageFileNames) && !pic->ImageFileName.isEmpty()) {
    // An absolute name is made relative to the output folder: with the folder "/a/b/" the file
    // "/a/c/p.png" is linked as "../c/p.png". Without a folder the name stays as it is.
    const bool relative = !sd.Path.isEmpty() && QFileInfo(pic->ImageFileName).isAbsolute();
    return TRVMarkdownSavingData::GetImageStr(
        relative ? QDir(sd.Path).relativeFilePath(pic->ImageFileName) : pic->ImageFileName, pic->Alt, pic->Hint);
  }
  // A picture that names a web address and carries no data is referred to.
  if (pic->GraphicData.isEmpty() && pic->ItemText.contains(QLatin1String("://")))
    return TRVMarkdownSavingData::GetImageStr(pic->ItemText, pic->Alt, pic->Hint);
  const TRVGraphicRef g{pic->GraphicData, pic->GraphicFormat, pic->ItemText};
  TRVStyle* st = aData.GetRVStyle();
  // Tells the style sheet which item is being saved. The destructor resets this on every way out,
  // including an exception.
  struct TSaving {
    TRVStyle* St;
    ~TSaving() {
      if (!St) return;
      St->SavingRVData = nullptr;
      St->SavingItemNo = -1;
    }
  } saving{st};
  if (st) {
    st->SavingRVData = &aData;
    st->SavingItemNo = aItemNo;
  }
  if (sd.HasOption(rvmdsoInlineImages))
    return TRVMarkdownSavingData::GetImageStr(
        RVSavePicture(&aData, TRVSaveFormat::rvsfMarkdown, sd.imgSavePrefix, sd.Path, sd.imgSaveNo,
                      sd.HasOption(rvmdsoOverrideImages), true, clWhite, g, false),
        pic->Alt, pic->Hint);
  return sd.GetSharedImgStr(nullptr, -1, &g, &aData, aItemNo, pic->Alt, pic->Hint);
}

// Saves a whole nested document as one line. The walk is new but the saving data is shared, so
// note numbers and picture counters run on across cells and notes.
QString RVSubDocumentAsMarkdownLine(TCustomRVData& aData, TRVMarkdownSavingData& sd) {
  TNestedScope scope(sd);
  QString out;
  DoSaveMarkdownToStream(aData, out, sd, nullptr);
  return out;
}

QString RVTableAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& sd) {
  TCustomRVItemInfo* item = aData.GetItem(aItemNo);
  if (item->Payload() != TRVItemPayload::Table) return {};
  auto* table = static_cast<TRVTableItemInfo*>(item);
  const int rows = table->RowCount(), cols = table->ColCount();
  if (rows == 0 || cols == 0) return {};
  const bool oneLine = sd.SingleLine;
  auto cellText = [&](TRVTableCellData* aCell) { return aCell ? RVSubDocumentAsMarkdownLine(*aCell, sd) : QString(); };
  QString out;
  // A pipe table needs several lines, so a table nested in a cell or a note takes the HTML branch.
  if (!oneLine && (sd.Extensions & rvmdeTables)) {
    // A pipe table: a merged cell keeps its text in its first cell, the
    // cells it covers stay empty.
    const bool atlassian = sd.TableSyntax == TRVMarkdownTableSyntax::rvmdtsAtlassian;
    // In the Atlassian form heading rows are marked by "||" and at least the first row counts as
    // one. The standard form knows a single heading row, closed by the delimiter line: two columns
    // give "| --- | --- |".
    const int headingRows = qMax(1, table->HeadingRowCount);
    for (int r = 0; r < rows; ++r) {
      const QString sep = atlassian && r < headingRows ? QStringLiteral("||") : QStringLiteral("|");
      QString line = sep;
      for (int c = 0; c < cols; ++c) line += QLatin1Char(' ') + cellText(table->Cell(r, c)) + QLatin1Char(' ') + sep;
      if (r > 0) out += kCRLF;
      out += line;
      if (r == 0 && !atlassian) {
        out += kCRLF + QLatin1Char('|');
        for (int c = 0; c < cols; ++c) out += QStringLiteral(" --- |");
      }
    }
  } else {
    // HTML: on lines of their own, with each cell's Markdown between empty
    // lines so that a reader takes it as Markdown; one line of inline HTML
    // inside a one-line document.
    const QString nl = oneLine ? QString() : kCRLF;
    out = QStringLiteral("<table>") + nl;
    for (int r = 0; r < rows; ++r) {
      out += QStringLiteral("<tr>") + nl;
      for (int c = 0; c < cols; ++c) {
        TRVTableCellData* cell = table->Cell(r, c);
        // A cell covered by a merged one is left out here, because colspan and rowspan already
        // account for its place.
        if (!cell) continue;
        QString td = QStringLiteral("<td");
        if (cell->ColSpan > 1) td += QStringLiteral(" colspan=\"%1\"").arg(cell->ColSpan);
        if (cell->RowSpan > 1) td += QStringLiteral(" rowspan=\"%1\"").arg(cell->RowSpan);
        const QString text = cellText(cell);
        out += td + QLatin1Char('>') + (oneLine ? text : nl + nl + text + nl + nl) + QStringLiteral("</td>") + nl;
      }
      out += QStringLiteral("</tr>") + nl;
    }
    out += QStringLiteral("</table>");
  }
  // The table's lines must not be wrapped.
  TRVMarkdownSavingData::ChangeSpaces(out);
  return out;
}

// Returns the note's text in parentheses, or a reference such as "[^1]" whose definition is stored
// for the end of the document.
QString RVNoteAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& sd) {
  auto* note = dynamic_cast<TRVNoteItemInfo*>(aData.GetItem(aItemNo));
  if (!note) return {};
  TRVMarkdownNoteKinds kind = rvmdnFootnotes;
  switch (note->StyleNo) {
    case rvsEndnote: kind = rvmdnEndnotes; break;
    case rvsSidenote: kind = rvmdnSidenotes; break;
    case rvsTextBox: kind = rvmdnTextBoxes; break;
    default: break;
  }
  if (!(sd.Extensions & rvmdeFootnotes) || !(sd.NotesAsReferences & kind))
    return QLatin1Char('(') + RVSubDocumentAsMarkdownLine(note->Document(), sd) + QLatin1Char(')');
  // The number is taken before the note's text is saved, so a note inside note 1 becomes 2 and
  // cannot take the same number.
  const QString ref = QStringLiteral("[^%1]").arg(sd.NoteIndex++);
  const QString saved = sd.CurNoteRefStr;
  sd.CurNoteRefStr = ref;
  // The enclosing note's reference text comes back when this note is done, even if saving its text
  // throws.
  struct TRestore {
    TRVMarkdownSavingData& SD;
    QString Saved;
    ~TRestore() { SD.CurNoteRefStr = Saved; }
  } restore{sd, saved};
  const QString text = RVSubDocumentAsMarkdownLine(note->Document(), sd);
  sd.References.append(ref + QStringLiteral(": ") + text);
  return ref;
}

// ------------------------------------------------------------------ control

TRVMarkdownSaveControl::TRVMarkdownSaveControl(TRVDocumentData& aDocument) : Document(aDocument) {}

bool TRVMarkdownSaveControl::SaveMarkdownToStream(QIODevice& aStream, const QString& aPath, bool aSelectionOnly,
                                                  int aCodePage) {
  if (aSelectionOnly) {
    // With no selection there is nothing to write and this counts as success, so saving to a file
    // then leaves an empty file.
    if (!Editor || !Editor->SelectionExists()) return true;
    TRVSaveSelection s;
    Editor->GetSelectionBounds(s.StartItemNo, s.StartOffs, s.EndItemNo, s.EndOffs, true);
    // The selection's item numbers belong to the data the editor has chosen, which is therefore
    // saved instead of Document. The "::" is needed because the member function hides the free one
    // of the same name.
    return ::SaveMarkdownToStream(Editor->GetChosenData(), aStream, aPath, &s, aCodePage, PercentEncodedURL);
  }
  return ::SaveMarkdownToStream(Document, aStream, aPath, nullptr, aCodePage, PercentEncodedURL);
}

bool TRVMarkdownSaveControl::SaveMarkdown(const QString& aFileName, bool aSelectionOnly, int aCodePage) {
  return SaveToFile(aFileName, [&](QIODevice& aStream, const QString& aPath) {
    return SaveMarkdownToStream(aStream, aPath, aSelectionOnly, aCodePage);
  });
}
