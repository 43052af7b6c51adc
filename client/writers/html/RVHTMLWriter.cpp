/*
 * Writes a rich-text document as an HTML page in one of two dialects: one built on CSS classes or
 * inline styles, and a simplified one built on tags and attributes. The public functions and
 * TRVHTMLSaveControl end in SaveAny, which indexes the notes, writes head, body and end as the
 * requested part asks, and hands the bytes to the stream or to a list of parts. The body is a walk
 * over the items in order; headers, footers, notes and table cells are nested walks over documents
 * of their own. One TRVHTMLSavingData travels through all of them, holding indent, list counters,
 * checkpoint number, note numbers and current background, so the order of calls matters. Long root
 * documents may be split into stretches saved by workers, whose output is joined in document
 * order.
 */
#include "RVHTMLWriter.h"
#include "Xqv.Saturate.h"

#include "RVHTMLCSS.h"
#include "RVHTMLFuncs.h"
#include "RVLinkTargets.h"
#include "RVSaveProgress.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Parallel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

const QByteArray kCRLF = "\r\n";

// Appends in place: QByteArray's own append goes through its general insert
// (it checks for overlap), which costs more than the short pieces a page is
// made of. A piece is never the page itself.
inline void PutBytes(QByteArray& aOut, const char* aData, qsizetype aSize) {
  // An empty view may carry a null pointer, and memcpy must not be given one even for zero bytes.
  if (aSize <= 0) return;
  // The old size is where the new piece begins, so it is read before the resize.
  const qsizetype at = aOut.size();
  aOut.resize(at + aSize);
  // The write pointer is fetched after the resize, because growing may have moved the bytes.
  std::memcpy(aOut.data() + at, aData, size_t(aSize));
}
// A literal's length is known where it is written.
template <size_t N>
inline void PutOne(QByteArray& aOut, const char (&aText)[N]) {
  // N counts the closing zero of the literal: "ab" has N = 3 and two bytes are copied.
  PutBytes(aOut, aText, qsizetype(N - 1));
}
inline void PutOne(QByteArray& aOut, const QByteArray& aBytes) { PutBytes(aOut, aBytes.constData(), aBytes.size()); }
inline void PutOne(QByteArray& aOut, QByteArrayView aBytes) { PutBytes(aOut, aBytes.data(), aBytes.size()); }
inline void PutOne(QByteArray& aOut, char aChar) { PutBytes(aOut, &aChar, 1); }
// A pointer (not a literal): its length is counted.
template <class T, std::enable_if_t<std::is_same_v<T, const char*>, int> = 0>
inline void PutOne(QByteArray& aOut, T aText) {
  // The pointer must be non-null and zero-terminated. This overload is met, for example, by a
  // conditional between two literals of different lengths, such as " " and "", which decays to a
  // pointer.
  PutBytes(aOut, aText, qsizetype(std::strlen(aText)));
}
// The comma fold runs from left to right, so the pieces land in the page in the order of the
// arguments.
template <class... P>
void Put(QByteArray& aOut, const P&... aParts) {
  (PutOne(aOut, aParts), ...);
}

// What one save of one document shares between its routines.
struct Ctx {
  // Nested documents get a Ctx of their own but refer to the same buffer, so their text appears at
  // the point where the outer walk stands.
  QByteArray& Out;
  TCustomRVData& Data;
  const TRVStyle& Style;
  // Shared by reference with the nested contexts: what a nested walk changes here stays changed
  // for the outer one unless the caller restores it.
  TRVHTMLSavingData& SD;
  TRVSaveHooks* Hooks;
  // Background of the document being saved. A paragraph without a background of its own falls back
  // to it when CurrentFileColor is set.
  TRVColor Color;
  bool CSS;   // the writer with CSS classes (else simplified)
  // Number handed to OnWriteHyperlink. It starts again at 0 for each nested document, as each gets
  // a new Ctx.
  int LinkNo = 0;
  // Filled in by SaveAny for a root save only. Nested contexts keep nullptr and append to Out.
  std::vector<QByteArray>* Parts = nullptr;  // the root's: stretches are handed over, not appended

  void Line(const QByteArray& s) { Put(Out, s, kCRLF); }
  // Turns text into the bytes of the page's encoding; the code page argument is passed on for text
  // that belongs to a certain charset.
  QByteArray Enc(const QString& s, int aCodePage = 0) const { return SD.ToOutput(s, aCodePage); }
  bool Inline() const { return SD.CSSSavingType == TRVCSSSavingType::rvcssstInline; }
  // When set, style number 0 is not treated as the page's default: its paragraphs and text runs
  // name their class like those of other styles.
  bool NoDef() const { return SD.CSSOptions & rvcsssoNoDefCSSStyle; }
  bool MarkersAsText() const { return SD.ListMarkerSavingType == TRVHTMLListMarkerSavingType::rvhtmlmstAsText; }
};

bool IsRoot(const TCustomRVData& d) { return d.GetRootData() == &d; }

// The cast matters: plain char may be signed, and a byte from 0x80 up would then compare as
// negative.
bool IsAscii(const QByteArray& aBytes) {
  for (char ch : aBytes)
    if (uchar(ch) >= 0x80) return false;
  return true;
}

// An index out of range gives nullptr rather than style 0. The walks rely on that: an item without
// a text style of its own takes another branch than one with a style.
const TFontInfo* TextStyleOf(const TRVStyle& st, int n) {
  return n >= 0 && n < st.TextStyles.Count() ? &st.TextStyles[n] : nullptr;
}
const TParaInfo& ParaStyleOf(const TRVStyle& st, int n) {
  // Falls back to paragraph style 0, and to a default-made one when the document has none, so
  // callers may use the reference without a check. The static is made once even if several stretch
  // threads come here together.
  static const TParaInfo none;
  return n >= 0 && n < st.ParaStyles.Count() ? st.ParaStyles[n] : (st.ParaStyles.Count() ? st.ParaStyles[0] : none);
}

QString ItemHint(const TCustomRVItemInfo* it) {
  // The string stays empty when the item has no such property, and callers take empty as "no
  // hint".
  QString hint;
  it->GetExtraStrProperty(rvespHint, hint);
  return hint;
}

// The list level a marker stands for, or nullptr.
const TRVListLevel* MarkerLevel(const TRVStyle& st, const TRVMarkerItemInfo* m) {
  // Null, a list number out of range and a level out of range all give nullptr, so callers can
  // pass the result of a failed cast. SwitchList and ListOpenLine index without a check and count
  // on this having been asked first.
  if (!m || m->ListNo < 0 || m->ListNo >= st.ListStyles.Count()) return nullptr;
  const TRVListInfo& list = st.ListStyles[m->ListNo];
  if (m->Level < 0 || m->Level >= list.Levels.size()) return nullptr;
  return &list.Levels[m->Level];
}

// ---- shared routines of both writers

void ExtraCode(Ctx& c, TRVHTMLSaveArea aArea, bool aAttribute) {
  // Without a hook, or when the hook leaves the code empty, nothing at all is written.
  if (!c.Hooks || !c.Hooks->OnSaveHTMLExtra) return;
  QString code;
  c.Hooks->OnSaveHTMLExtra(aArea, c.CSS, code);
  if (code.isEmpty()) return;
  // For an attribute area the blank is added here, since the tag written so far ends directly
  // behind its name or last attribute.
  if (aAttribute) c.Out += ' ';
  c.Out += c.Enc(code);
}

// Called with aStart true before a paragraph's tag and false after its end tag. In the closing
// call aItemNo is the item that follows the paragraph, or the item count at the end of the
// document, not the paragraph's last item.
void ParaCode(Ctx& c, int aItemNo, bool aStart) {
  if (!c.Hooks || !c.Hooks->OnSaveParaToHTML) return;
  QString code;
  c.Hooks->OnSaveParaToHTML(c.Data, aItemNo, aStart, c.CSS, code);
  if (!code.isEmpty()) c.Out += c.Enc(code);
}

void HeadInfo(Ctx& c) {
  const QByteArray charset = c.SD.GetHTMLEncoding(c.Style);
  const QByteArray slash = c.SD.GetEndingSlash();
  // XHTML states its encoding in the XML declaration instead, see SaveStart and SaveStartSimple.
  if (!c.SD.IsXHTML() && !charset.isEmpty())
    c.Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + '"' + slash + '>');
  // The title is text: escaped, so that "<" or "&" in it cannot break the page.
  c.Line("<title>" + c.Enc(EscapeHTMLAttrValue(c.SD.Title)) + "</title>");
  // Tested after the conversion: an empty description or author leaves out the whole meta line.
  const QByteArray description = c.Enc(EscapeHTMLAttrValue(c.SD.Description));
  if (!description.isEmpty()) c.Line("<meta name=\"description\" content=\"" + description + '"' + slash + '>');
  const QByteArray author = c.Enc(EscapeHTMLAttrValue(c.SD.Author));
  if (!author.isEmpty()) c.Line("<meta name=\"author\" content=\"" + author + '"' + slash + '>');
}

void CheckpointAnchor(Ctx& c, const TRVCheckpoint* cp) {
  if (!cp) return;
  // A checkpoint uses its own name only when names are asked for and it has one; otherwise it gets
  // the prefix and the running number, so prefix "cp" and number 4 give "cp4".
  const bool named = c.SD.UseCheckpointNames && !cp->Name.isEmpty();
  if (c.SD.Away) {
    // A numbered anchor needs the count of the whole document so far.
    if (!named) {
      // A worker does not know how many checkpoints come before its stretch, so it gives the
      // stretch up and the saving thread writes it again with the right number.
      c.SD.Away->Refused = true;
      return;
    }
    // Logged so that the saving thread can move its own counter on when it takes over the stretch.
    ++c.SD.Away->Checkpoints;
  }
  QString name = named ? cp->Name : c.SD.CheckpointsPrefix + QString::number(c.SD.CheckpointNo);
  // Named checkpoints use up a number too: one named checkpoint followed by an unnamed one gives
  // the second number 1, not 0.
  ++c.SD.CheckpointNo;
  c.Out += "<a name=\"" + c.Enc(EscapeHTMLAttrValue(name)) + "\"></a>";
}

// Makes a link address fit for a double-quoted attribute. Control characters below 0x20 other than
// tab become "?". The result is UTF-8; LinkStartTag converts it when the page has another
// encoding.
QByteArray EscapeTarget(const QString& aTarget, bool aPercentEncoded) {
  QString t;
  t.reserve(aTarget.size() + 8);
  for (QChar ch : aTarget) {
    switch (ch.unicode()) {
      case '&': t += QLatin1String("&amp;"); break;
      case '>': t += QLatin1String("&gt;"); break;
      case '<': t += QLatin1String("&lt;"); break;
      case '"': t += QLatin1String("&quot;"); break;
      case '\'': t += QLatin1String("&apos;"); break;
      default: t += (ch.unicode() < 0x20 && ch.unicode() != 9) ? QChar(u'?') : ch;
    }
  }
  // The "data:" test looks at the address as given, not at the escaped text. Such addresses, and
  // those declared to be percent-encoded already, are left without a second encoding.
  if (!aPercentEncoded && !aTarget.startsWith(QLatin1String("data:"))) t = RVPercentEncodeLinkTarget(t);
  return t.toUtf8();
}

// The link start tag of a hyperlink item, or empty when it has no target.
QByteArray LinkStartTag(Ctx& c, int aItemNo, const QByteArray& aAttribute) {
  // A non-empty result obliges the caller to write "</a>"; both walks test exactly that. An item
  // may also get a tag without href, when only extra attributes are known.
  TCustomRVItemInfo* it = c.Data.GetItem(aItemNo);
  QString target, extras;
  if (c.Hooks && c.Hooks->OnWriteHyperlink) {
    // With the hook set, the item's Tag and hint are not looked at: target and extras are what the
    // hook leaves in them.
    c.Hooks->OnWriteHyperlink(c.LinkNo, c.Data, aItemNo, TRVSaveFormat::rvsfHTML, target, extras);
  } else {
    target = it->Tag;
    QString hint = ItemHint(it);
    // The hint becomes the link's title here, unless the item writes its hint itself. That is why
    // the walks add a hint span only when no link was opened.
    if (!hint.isEmpty() && !it->GetBoolValue(TRVItemBoolProperty::rvbpSavesHintToHTML))
      extras = QStringLiteral("title=\"") + EscapeHTMLAttrValue(hint) + QLatin1Char('"');
  }
  // Moves on even when no tag results, so the number counts the items asked about, not the links
  // written. SaveMiddle adds the count of a worker's stretch to it.
  ++c.LinkNo;
  if (target.isEmpty() && extras.isEmpty()) return {};
  QByteArray ex = extras.isEmpty() ? QByteArray() : ' ' + c.Enc(extras);
  QByteArray attr = aAttribute.isEmpty() ? QByteArray() : ' ' + aAttribute;
  if (target.isEmpty()) return "<a" + attr + ex + '>';
  QByteArray t = EscapeTarget(target, c.SD.PercentEncodedURL);
  // EscapeTarget gave UTF-8, so the text is read back before it is converted for a page in another
  // encoding.
  if (!c.SD.IsUTF8()) t = RVUnicodeToCodePage(QString::fromUtf8(t), 0);
  return "<a" + attr + " href=\"" + t + '"' + ex + '>';
}

// The hook's replacement of an item's HTML, or false.
bool ItemFromHook(Ctx& c, int aItemNo, int aCodePage, QByteArray& aText) {
  if (!c.Hooks || !c.Hooks->OnSaveItemToFile) return false;
  QString out;
  // Starts as true: a hook that does not touch it leaves the item to the normal writer. Once it is
  // set to false even an empty text counts as the replacement.
  bool doDefault = true;
  c.Hooks->OnSaveItemToFile(c.SD.Path, c.Data, aItemNo, TRVSaveFormat::rvsfHTML, c.SD.IsUTF8(), out, doDefault);
  if (doDefault) return false;
  // Replacement text passes through the page's encoding but is not escaped, so a hook can supply
  // markup.
  aText = c.Enc(out, aCodePage);
  return true;
}

void SpecialContent(Ctx& c, int aItemNo) {
  // Items that are not text come through here in both walks, so the hook is asked before any
  // kind-specific code runs.
  QByteArray text;
  if (ItemFromHook(c, aItemNo, 0, text)) c.Out += text;
  else RVSaveItemToHTML(c.Out, c.Data, aItemNo, c.SD);
}

bool FollowsMarker(const Ctx& c, int i) {
  // True only for the item directly behind a marker on the same line. The test of i > 0 comes
  // first because the marker is looked up at i - 1.
  return i > 0 && c.Data.GetItemStyle(i - 1) == rvsListMarker && c.Data.GetItem(i)->SameAsPrev();
}

void TextRun(Ctx& c, int i, const TFontInfo& fs) {
  QByteArray text;
  // The run's charset decides the code page for the hook's text, where SpecialContent passes 0.
  if (ItemFromHook(c, i, RVCharsetToCodePage(fs.Charset), text)) {
    c.Out += text;
    return;
  }
  const TCustomRVItemInfo* it = c.Data.GetItem(i);
  const int n = c.Data.ItemCount();
  // With markers saved as list elements the marker leaves no text, so the item behind it is the
  // first thing inside the <li> and counts as the start of the line.
  const bool lineStart = c.Data.IsFromNewLine(i) || (!c.MarkersAsText() && FollowsMarker(c, i));
  // The test for the last item comes first, which keeps i + 1 within the document.
  const bool lineEnd = i == n - 1 || c.Data.IsFromNewLine(i + 1);
  // A paragraph or line that holds nothing but an empty text item gets a <br>: browsers give an
  // element without content no height, and the blank line would vanish.
  if (it->ItemText.isEmpty() && lineStart && (i == n - 1 || c.Data.IsParaStart(i + 1))) {
    c.Out += "<br" + c.SD.GetEndingSlash() + '>';
    return;
  }
  AppendTextToHTML(c.Out, it->ItemText, fs.Options & rvteoHTMLCode, NextItemFromSpace(c.Data, i), lineStart,
                   lineEnd, true, false, c.SD.IsUTF8(), fs.FontName);
}

// The item's text style is saved to HTML: no code for another format.
bool SavedToHTML(const TFontInfo& fs) {
  // Only the code bits are looked at. Ordinary text has none of them, HTML code has just that one;
  // a style with bits for another format makes the walks write nothing for the item.
  quint8 code = fs.Options & rvteoCodeOptions;
  return code == 0 || code == rvteoHTMLCode;
}

void NotesSections(Ctx& c);
void HeaderFooterPart(Ctx& c, TCustomRVData* aDoc);

TCustomRVData* HeaderOrFooter(Ctx& c, bool aFooter) {
  if (!c.SD.SaveHeaderAndFooter || !IsRoot(c.Data)) return nullptr;
  // The cast rests on the IsRoot test above: nested documents return before it.
  auto* root = static_cast<TRVDocumentData*>(&c.Data);
  // Kinds are numbered 0 header, 1 footer, and 2 and 3 for the same pair of a title page. A
  // document with TitlePage set, asked for its footer, gives 2 + 1 = 3.
  int kind = (root->DocParameters.TitlePage ? 2 : 0) + (aFooter ? 1 : 0);
  TCustomRVData* d = root->FindHeaderFooter(kind);
  // An existing but empty header or footer counts as none, so no separator is written for it
  // either.
  return d && d->ItemCount() > 0 ? d : nullptr;
}


// ---- lists (shared)

struct OpenList {
  // The marker whose list and level are open now, not owned; nullptr means no list is open. ListNo
  // and Level then give -1, which lets the level loops begin at 0 without a special case.
  const TRVMarkerItemInfo* Marker = nullptr;
  int ListNo() const { return Marker ? Marker->ListNo : -1; }
  int Level() const { return Marker ? Marker->Level : -1; }
};

QByteArray ListOpenLine(Ctx& c, const TRVListInfo& list, int lv) {
  const TRVListLevel& l = list.Levels[lv];
  // A level with numbering is an <ol>, others a <ul>; CloseLevel makes the same choice for the end
  // tag and must keep matching this one.
  const QByteArray tag = l.HasNumbering() ? "ol" : "ul";
  QByteArray attr;
  if (c.CSS) {
    QByteArray css = RVListLevelOpenCSS(c.Style, list, lv, TRVBiDiMode::rvbdUnspecified, c.SD.Encoding);
    // The level's CSS text is its key in FListBullets: found at place 2 it gives class "list2".
    // When the table does not hold it, the same declarations are written into the tag.
    int idx = c.SD.FListBullets.indexOf(css);
    attr = idx >= 0 ? QByteArray(" class=\"list" + QByteArray::number(idx) + '"') : QByteArray(" style=\"" + css + '"');
  } else if (c.SD.CSSOptions & rvcsssoForceNonTextCSS) {
    QByteArray type = RVListLevelTypeValue(l, c.SD.Encoding);
    if (!type.isEmpty()) attr = " style=\"list-style-type: " + type + ";\"";
  } else {
    QByteArray type;
    using T = TRVListType;
    // Without CSS only the old type attribute can tell the numbering. Kinds that fall to default
    // get no attribute and show the browser's own style.
    switch (l.ListType) {
      case T::rvlstLowerAlpha: type = "a"; break;
      case T::rvlstUpperAlpha: type = "A"; break;
      case T::rvlstLowerRoman: type = "i"; break;
      case T::rvlstUpperRoman: type = "I"; break;
      case T::rvlstBullet:
      case T::rvlstUnicodeBullet: type = RVBulletClass(l); break;
      default: break;
    }
    if (!type.isEmpty()) attr = " type=\"" + type + '"';
  }
  return '<' + tag + attr + '>';
}

// A deeper level follows the item it belongs to as a sibling list; XHTML
// allows a list only inside an item, so there it sits in an item of its own
// without a marker.
void CloseLevel(Ctx& c, const TRVListInfo& list, int lv) {
  // The exact reverse of OpenLevel: the end tag is written at the inner indent, then the indent
  // steps back, then the XHTML wrapper item ends at the outer one. Level 0 neither moved the
  // indent nor opened a wrapper.
  c.Out += c.SD.Indent;
  if (lv != 0) c.SD.DecIndent();
  c.Line(list.Levels[lv].HasNumbering() ? "</ol>" : "</ul>");
  if (lv != 0 && c.SD.IsXHTML()) c.Line(c.SD.Indent + "</li>");
  // Takes away the item counter that OpenLevel pushed, so the last entry again belongs to the
  // enclosing level.
  if (!c.SD.FListIndexes.isEmpty()) c.SD.FListIndexes.removeLast();
}

void OpenLevel(Ctx& c, const TRVListInfo& list, int lv) {
  // The wrapper stands at the outer indent, so it is written before IncIndent.
  if (lv != 0 && c.SD.IsXHTML()) c.Line(c.SD.Indent + "<li style=\"list-style-type: none;\">");
  if (lv != 0) c.SD.IncIndent();
  c.Line(c.SD.Indent + ListOpenLine(c, list, lv));
  // One counter per open level. IncLastListIndex raises the last one for each item, and
  // ValueAttribute reads it.
  c.SD.FListIndexes.append(0);
}

// Closes the list elements from the open marker down to aToLevel (exclusive;
// -1 closes all).
void CloseListTo(Ctx& c, OpenList& ol, int aToLevel) {
  if (!ol.Marker) return;
  const TRVListInfo& list = c.Style.ListStyles[ol.ListNo()];
  // From the innermost outwards: with level 2 open and aToLevel 0, levels 2 and 1 are closed and 0
  // stays open.
  for (int lv = ol.Level(); lv > aToLevel; --lv) CloseLevel(c, list, lv);
  // Only a full close forgets the marker. After a partial one ol still names the deeper marker
  // until SwitchList stores the new one.
  if (aToLevel < 0) ol.Marker = nullptr;
}

void SwitchList(Ctx& c, OpenList& ol, const TRVMarkerItemInfo* m) {
  // Brings the open elements to the marker's list and level. The marker must have passed
  // MarkerLevel, since list and levels are indexed here unchecked.
  const TRVListInfo& list = c.Style.ListStyles[m->ListNo];
  int from = -1;
  if (ol.Marker && ol.ListNo() == m->ListNo) {
    if (m->Level < ol.Level()) CloseListTo(c, ol, m->Level);
    // The deepest level that may stay open. Open at 0 with a marker at 2, levels 1 and 2 are
    // opened; open at 2 with a marker at 0, two levels were closed and nothing is opened.
    from = qMin(ol.Level(), m->Level);
  } else {
    // Another list shares no elements with the open one, so all are closed and the new list is
    // opened from level 0 down to the marker's level.
    CloseListTo(c, ol, -1);
  }
  for (int lv = from + 1; lv <= m->Level; ++lv) OpenLevel(c, list, lv);
  ol.Marker = m;
}

QByteArray ValueAttribute(Ctx& c, const TRVMarkerItemInfo* m, const TRVListLevel& l) {
  if (!l.HasNumbering()) return {};
  // IncLastListIndex must have run for this item already: a counter of 1 means it is the first in
  // its element.
  const bool first = !c.SD.FListIndexes.isEmpty() && c.SD.FListIndexes.last() == 1;
  // Browsers count on from 1 by themselves, so a value is needed only where that goes wrong: at a
  // marker that resets, or at the first item of a newly opened element with a different number. A
  // list resumed after a paragraph at 4 gets value 4, and the next item needs none.
  if (m->Reset || (first && m->Counter != 1)) return " value=" + c.SD.GetIntAttrVal(m->Counter);
  return {};
}

// ---- attributes of the writer with CSS classes

QByteArray BreakCSS(const TCustomRVItemInfo* it) {
  // Each declaration ends with its own semicolon; the result is empty when the item breaks
  // nothing, and callers then leave the style attribute out.
  QList<QByteArray> parts;
  if (it->PageBreakBefore()) parts << "break-before: always;";
  const bool l = it->ItemOptions & rvioClearLeft, r = it->ItemOptions & rvioClearRight;
  if (l && r) parts << "clear: both;";
  else if (l) parts << "clear: left;";
  else if (r) parts << "clear: right;";
  return parts.join(' ');
}

// aPrefix, the number and a closing quote ("class=\"rvts" and 3 give
// class="rvts3"). A page names the same few style classes on every item:
// those of the first numbers are made once per thread and shared.
QByteArray NumberedAttribute(std::vector<QByteArray>& aMade, const char* aPrefix, int aNumber) {
  // Numbers outside 0 to 255 are built anew each time, which bounds the table.
  if (aNumber < 0 || aNumber >= 256) return aPrefix + QByteArray::number(aNumber) + '"';
  // The prefix is not part of the key, so each caller must bring a table of its own; one shared by
  // two prefixes would hand out the wrong class.
  if (aMade.size() <= size_t(aNumber)) aMade.resize(size_t(aNumber) + 1);
  QByteArray& t = aMade[size_t(aNumber)];
  // An empty entry means not made yet. A made one is never empty, as it holds at least the closing
  // quote.
  if (t.isEmpty()) t = aPrefix + QByteArray::number(aNumber) + '"';
  return t;
}

QByteArray ParaCSSText(Ctx& c, int aParaNo, const TCustomRVItemInfo* it, bool aIgnoreStartIndents) {
  QByteArray css;
  // In class mode the paragraph's formatting is in its rvps class, and only breaks and clears
  // remain to be written here.
  if (c.Inline())
    css = RVParaStyleCSS(c.Style, ParaStyleOf(c.Style, aParaNo), nullptr, false, false, aIgnoreStartIndents,
                         c.SD.BiDiMode, " ")
              .trimmed();
  QByteArray br = BreakCSS(it);
  if (!br.isEmpty()) css = css.isEmpty() ? br : css + ' ' + br;
  return css;
}

QByteArray ParaAttribute(Ctx& c, int aParaNo, const TCustomRVItemInfo* it) {
  if (c.Inline()) {
    // Indents are not ignored here, unlike for list items, whose <li> sets its indents by other
    // declarations.
    QByteArray css = ParaCSSText(c, aParaNo, it, false);
    return css.isEmpty() ? QByteArray() : "style=\"" + css + '"';
  }
  QByteArray br = BreakCSS(it);
  // Paragraph style 0 needs no class while it is the page's default. The attribute comes without a
  // leading blank; the callers put one before it.
  if (aParaNo > 0 || c.NoDef()) {
    // Per thread, because workers saving stretches come here at the same time.
    static thread_local std::vector<QByteArray> made;
    QByteArray a = NumberedAttribute(made, "class=\"rvps", aParaNo);
    if (!br.isEmpty()) a += " style=\"" + br + '"';
    return a;
  }
  return br.isEmpty() ? QByteArray() : "style=\"" + br + '"';
}

QByteArray TextStyleAttribute(Ctx& c, int n) {
  if (c.Inline()) {
    const TFontInfo* fs = TextStyleOf(c.Style, n);
    // Only inline styles need the style itself, so only there can a bad number yield an empty
    // attribute; class mode just writes the number.
    if (!fs) return {};
    return "style=\"" + RVTextStyleCSS(c.Style, *fs, nullptr, false, fs->Jump, c.SD.Encoding, " ") + '"';
  }
  static thread_local std::vector<QByteArray> made;
  return NumberedAttribute(made, "class=\"rvts", n);
}

QByteArray TagNameOf(const TParaInfo& p) {
  // The simplified walk recognises headings by a tag beginning with "h", so tags for other
  // paragraphs must not begin with that letter.
  if (!p.IsHeading()) return QByteArrayLiteral("p");
  static const QByteArray levels[] = {"h0", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
  if (p.OutlineLevel >= 0 && p.OutlineLevel < 10) return levels[p.OutlineLevel];
  return "h" + QByteArray::number(p.OutlineLevel);
}

// The list item CSS of a marker; aNoIndent asks for the "noindent" class.
QByteArray LICSS(Ctx& c, int aItemNo, const TRVMarkerItemInfo* m, const TRVListLevel& l, bool& aNoIndent) {
  // The declarations joined by "; ".
  QByteArray css;
  // The separator goes before every declaration but the first, so the text ends without a
  // semicolon. Item adds "; " before it appends paragraph CSS.
  const auto part = [&css](const auto&... aPieces) {
    if (!css.isEmpty()) css += "; ";
    ((css += aPieces), ...);
  };
  TRVListType t = l.ListType;
  // Picture markers become a list-style-image. The hook is asked first; only if it declines is a
  // picture of the level or an entry of the image list saved.
  if (t == TRVListType::rvlstPicture || t == TRVListType::rvlstImageList || t == TRVListType::rvlstImageListCounter) {
    QString location;
    bool doDefault = true;
    if (c.Hooks && c.Hooks->OnHTMLSaveImage)
      c.Hooks->OnHTMLSaveImage(&c.Data, aItemNo, c.SD.Path, c.SD.CurrentFileColor, location, doDefault);
    if (doDefault) {
      if (t == TRVListType::rvlstPicture) {
        TRVGraphicRef g;
        g.Name = l.PictureName;
        if (!l.PictureName.isEmpty()) location = c.SD.SaveSharedImage(nullptr, -1, &g, &c.Data, aItemNo, c.SD.CurrentFileColor);
      } else if (c.SD.ImageList) {
        location = c.SD.SaveSharedImage(c.SD.ImageList, l.ImageIndex, nullptr, &c.Data, aItemNo, c.SD.CurrentFileColor);
      }
    }
    // The address sits between single quotes inside url(), so a single quote within it is written
    // as %27. Without any address the property is left out.
    if (!location.isEmpty()) part("list-style-image: url('", c.Enc(location).replace('\'', "%27"), "')");
  }
  const TParaInfo& para = ParaStyleOf(c.Style, m->ParaNo);
  // The paragraph's own direction wins; an unspecified one takes the direction of the whole save.
  const bool rtl = (para.BiDiMode != TRVBiDiMode::rvbdUnspecified ? para.BiDiMode : c.SD.BiDiMode) ==
                   TRVBiDiMode::rvbdRightToLeft;
  const int M = RVListMarkerIndent(c.Style);
  // The space left between marker and text after M is taken off, never below 0. LeftIndent 48,
  // MarkerIndent 24 and M = 20 give 4; with M = 30 the result is 0. A marker at or beyond the
  // text's indent gives 0 as well.
  int H = l.MarkerIndent < l.LeftIndent ? qMax(0, XqvSatSub(XqvSatSub(l.LeftIndent, l.MarkerIndent), M)) : 0;
  aNoIndent = false;
  // A zero indent is left to the "noindent" class, but right-to-left items spell it out, as their
  // margin and padding are on the other side.
  if (H != 0 || rtl) {
    const char* const side = rtl ? "right" : "left";
    part("margin-", side, ": 0");
    part("padding-", side, ": ", RVGetCSSSize(c.Style, H));
  } else {
    aNoIndent = true;
  }
  // A marker left of the text leaves the first line to FirstIndent. Otherwise the first line moves
  // in by the distance between them: MarkerIndent 30 and LeftIndent 10 give 20.
  const int first = l.MarkerIndent < l.LeftIndent ? l.FirstIndent : XqvSatSub(l.MarkerIndent, l.LeftIndent);
  if (first != para.FirstIndent) part("text-indent: ", RVGetCSSSize(c.Style, first));
  if (m->ItemOptions & rvioHidden) part("display : none");
  return css;
}

void DirectionMark(Ctx& c, int i, const TFontInfo& fs) {
  const int n = c.Data.ItemCount();
  // A run that ends its line has no neighbour to be kept apart from, and a run without a direction
  // cannot clash with the paragraph.
  if (i >= n - 1 || c.Data.IsFromNewLine(i + 1) || fs.BiDiMode == TRVBiDiMode::rvbdUnspecified) return;
  const TParaInfo& para = ParaStyleOf(c.Style, c.Data.GetItemPara(i));
  const bool paraRTL = (para.BiDiMode != TRVBiDiMode::rvbdUnspecified ? para.BiDiMode : c.SD.BiDiMode) ==
                       TRVBiDiMode::rvbdRightToLeft;
  const bool runRTL = fs.BiDiMode == TRVBiDiMode::rvbdRightToLeft;
  if (runRTL == paraRTL) return;
  const int next = c.Data.GetItemStyle(i + 1);
  // A neighbour that is not text is judged by its associated text style. If that does not exist
  // either, the mark is written.
  const TFontInfo* nfs = TextStyleOf(c.Style, next >= 0 ? next : c.Data.GetItem(i + 1)->GetAssociatedTextStyleNo());
  if (nfs && nfs->BiDiMode == fs.BiDiMode) return;
  // The mark has the paragraph's direction, as the run is known to have the opposite one here. It
  // ends the run's influence on neutral characters behind it. For XHTML SaveAny turns both names
  // into numbers.
  c.Out += runRTL ? "&lrm;" : "&rlm;";
}

void SaveMiddle(Ctx& c);
void SaveMiddleSimple(Ctx& c);

// Saves a nested document (header, footer, note, cell) as the middle part.
void SaveNested(Ctx& c, TCustomRVData& aDoc, TRVColor aColor) {
  // Parts is left out and stays nullptr: nested text must go to Out in place, not be handed over
  // as a piece of its own.
  Ctx sub{c.Out, aDoc, c.Style, c.SD, c.Hooks, aColor, c.CSS};
  // This is the same saving data as the outer walk's, and the colour is not put back here. The
  // walks set it anew at each paragraph start.
  sub.SD.CurrentFileColor = aColor;
  if (c.CSS) SaveMiddle(sub);
  else SaveMiddleSimple(sub);
}

void HeaderFooterPart(Ctx& c, TCustomRVData* aDoc) {
  c.SD.BeginSavingSubDoc(false);
  // Nested parts carry their styles inline; the former saving type is kept for the way back.
  TRVCSSSavingType old = c.SD.BeginInlineStyles();
  // Undoes both steps in reverse order, also when saving the nested document throws.
  struct Restore {
    Ctx& C;
    TRVCSSSavingType Old;
    ~Restore() {
      C.SD.EndInlineStyles(Old);
      C.SD.EndSavingSubDoc(false);
    }
  } restore{c, old};
  SaveNested(c, *aDoc, c.Color);
}

void NotesSections(Ctx& c) {
  // Both body walks end by calling this, nested ones too. Only the root may write the sections, or
  // the notes would appear again in every cell and header.
  if (!IsRoot(c.Data)) return;
  const std::vector<TRVNoteItemInfo*>& notes = c.SD.Notes;
  if (notes.empty()) return;
  const int kinds[3] = {rvsFootnote, rvsEndnote, rvsSidenote};
  const char* const names[3] = {"_footnote", "_endnote", "_sidenote"};
  for (int k = 0; k < 3; ++k) {
    std::vector<std::pair<int, TRVNoteItemInfo*>> ofKind;
    // The position in the whole list is kept, not the one within the kind, because the references
    // link to it. Footnote, endnote, footnote give the anchors _footnote0, _footnote2 and
    // _endnote1.
    for (size_t i = 0; i < notes.size(); ++i)
      if (notes[i]->StyleNo == kinds[k]) ofKind.emplace_back(int(i), notes[i]);
    // A kind without notes gets no rule line.
    if (ofKind.empty()) continue;
    const QByteArray colour = c.SD.UseCSS()
                                  ? QByteArray("style= \"color: " + ColorToCSS(0xC0C0C0) + "; border-width: 0px\"")
                                  : QByteArray("color=" + ColorToHTMLHex(0xC0C0C0, true));
    c.Line("<hr " + c.SD.GetNoValueAttribute("noshade") + ' ' + colour + " width=\"30%\" align=\"left\" size=\"2\" " +
           c.SD.GetEndingSlash() + '>');
    c.SD.BeginSavingSubDoc(false);
    TRVCSSSavingType old = c.SD.BeginInlineStyles();
    struct Restore {
      Ctx& C;
      TRVCSSSavingType Old;
      ~Restore() {
        C.SD.EndInlineStyles(Old);
        C.SD.EndSavingSubDoc(false);
      }
    } restore{c, old};
    for (auto& [index, note] : ofKind) {
      // The name must equal the address that RVSaveItemToHTMLDefault writes for the note's
      // reference.
      c.Out += QByteArray("<a name=\"") + names[k] + QByteArray::number(index) + "\"></a>";
      SaveNested(c, note->Document(), c.Color);
    }
  }
}

// Every note of items [aFrom, aTo) in document order, nested documents
// included. Only items of the negative kinds can hold nested documents.
void CollectNotes(const TCustomRVData& aData, int aFrom, int aTo, std::vector<TRVNoteItemInfo*>& aNotes) {
  // Each level of the recursion has its own list, so the loop over it below is not disturbed by
  // the nested calls.
  std::vector<TCustomRVData*> subs;
  constexpr int kAhead = 8;  // items live apart: the one a few steps on is asked for early
  for (int i = aFrom; i < aTo; ++i) {
    if (i + kAhead < aTo) __builtin_prefetch(aData.GetItem(i + kAhead));
    TCustomRVItemInfo* it = aData.GetItem(i);
    // Text items are left at once, which is what makes the walk cheap for long documents.
    if (it->StyleNo >= 0) continue;
    // The note is added before its nested documents are searched, so a note comes ahead of the
    // notes inside it.
    if (it->Payload() == TRVItemPayload::Note) aNotes.push_back(static_cast<TRVNoteItemInfo*>(it));
    subs.clear();
    it->GetSubData(subs);
    for (TCustomRVData* d : subs) CollectNotes(*d, 0, d->ItemCount(), aNotes);
  }
}

// The notes of the root of a save, in document order. A long root's are
// looked for by workers, each in a stretch of its items, from the moment
// this is made: meanwhile the saving thread numbers the list markers
// (that walk writes only the markers' numbers and texts, which this one
// never reads).
class TRootNotes {
 public:
  TRootNotes(const TCustomRVData& aData, const TRVHTMLSavingData& sd) : FData(aData) {
    constexpr int kAheadFrom = 1 << 15;
    constexpr int kItemsPerPart = 1 << 14;
    const int n = aData.ItemCount();
    // Below 32768 items, for nested saves and with one thread no job is started, and Take does the
    // search itself.
    if (!IsRoot(aData) || sd.Level != 0 || n < kAheadFrom || XqvParallelThreads() <= 1) return;
    // Rounded up: 40000 items make 3 parts, the last covering items 32768 to 39999.
    const int parts = (n + kItemsPerPart - 1) / kItemsPerPart;
    // Sized before the job starts, so that each worker writes to its own slot and no slot moves.
    // The workers keep the address of this object, which therefore must stay where it was made.
    FFound.resize(size_t(parts));
    FLooking = std::make_unique<TXqvParallelJob>(parts, [this, n](int k) {
      CollectNotes(FData, k * kItemsPerPart, std::min(n, (k + 1) * kItemsPerPart), FFound[size_t(k)]);
    });
  }
  void Take(std::vector<TRVNoteItemInfo*>& aNotes) {
    aNotes.clear();
    if (!FLooking) {
      CollectNotes(FData, 0, FData.ItemCount(), aNotes);
      return;
    }
    // FFound may be read only after all workers are done; joined in part order the lists are in
    // document order.
    FLooking->WaitAll();
    for (const std::vector<TRVNoteItemInfo*>& f : FFound) aNotes.insert(aNotes.end(), f.begin(), f.end());
  }

 private:
  const TCustomRVData& FData;
  std::vector<std::vector<TRVNoteItemInfo*>> FFound;
  // Declared after FFound and so destroyed before it: the job goes first, then the lists its
  // workers write to.
  std::unique_ptr<TXqvParallelJob> FLooking;
};

// Notes of the root by document order: positions and shown numbers.
void IndexNotes(TCustomRVData& aData, TRVHTMLSavingData& sd, TRootNotes& aRootNotes) {
  // Nested saves leave the tables alone, so they keep the root's positions and numbers.
  if (!IsRoot(aData) || sd.Level != 0) return;
  sd.NoteIndexes.clear();
  sd.NoteNumbers.clear();
  QHash<int, int> perKind;
  std::vector<TRVNoteItemInfo*>& notes = sd.Notes;
  // Must come before the body is saved: the references read the two tables filled here.
  aRootNotes.Take(notes);
  for (size_t i = 0; i < notes.size(); ++i) {
    sd.NoteIndexes.insert(notes[i], int(i));
    // Counts each kind on its own. A note with a positive Counter shows that number but still
    // takes a place in the count: footnote, endnote, footnote without counters show 1, 1 and 2.
    int shown = ++perKind[notes[i]->StyleNo];
    sd.NoteNumbers.insert(notes[i], notes[i]->Counter > 0 ? notes[i]->Counter : shown);
  }
}

// ---- the body walk of the writer with CSS classes

enum class OpenedBy { None, Tag, Div, Nothing };

// The walk over the items of one document with the writer with CSS classes:
// the element open at the current item, and the open list.
struct MiddleWalk {
  Ctx& c;
  TCustomRVData& d;
  // True when text of style 0 can stand without a span: the style is no link, has no background,
  // and the page's defaults describe it.
  const bool plain0;
  const QByteArray slash;
  // None means no paragraph is open. Nothing means one is open that has no element of its own:
  // CloseOpen then writes no tag but still reports the paragraph's end to the hook.
  OpenedBy opened = OpenedBy::None;
  // Tag name for the end tag, used only while opened is Tag.
  QByteArray openTag;
  OpenList ol;
  // An open <li> and an open paragraph exclude each other: Item closes what is open before it sets
  // either.
  bool liOpen = false;

  explicit MiddleWalk(Ctx& aCtx)
      : c(aCtx),
        d(aCtx.Data),
        plain0(aCtx.Style.TextStyles.Count() > 0 && !aCtx.Style.TextStyles[0].Jump &&
               aCtx.Style.TextStyles[0].BackColor == clNone && !aCtx.NoDef()),
        slash(aCtx.SD.GetEndingSlash()) {}

  void CloseOpen(int aItemNo) {
    if (liOpen) {
      c.Line("</li>");
      // Takes back the IncIndent that Item made for the list item.
      c.SD.DecIndent();
      // The state is cleared before the hook is called, so a second CloseOpen writes nothing.
      liOpen = false;
      ParaCode(c, aItemNo, false);
    } else if (opened != OpenedBy::None) {
      // A paragraph ends on the line of its text and gets no indent; a <div> stands on lines of
      // its own.
      if (opened == OpenedBy::Tag) Put(c.Out, "</", openTag, ">\r\n");
      else if (opened == OpenedBy::Div) c.Line(c.SD.Indent + "</div>");
      opened = OpenedBy::None;
      ParaCode(c, aItemNo, false);
    }
  }

  // What item i (a stretch start: a paragraph of its own outside lists)
  // writes before its own HTML: the end of what is open. Afterwards the walk
  // is as fresh, so the stretch from i on can be saved by a walk of its own
  // (with aFirstClosed).
  void CloseBefore(int i) {
    // Nothing is open after a break item, whose line still has to be ended. Item makes the same
    // test, and its aFirstClosed keeps this line end from being written twice.
    if (i > 0 && !liOpen && opened == OpenedBy::None) c.Out += kCRLF;
    CloseOpen(i);
    // The list is closed after the item in it, as its end tags enclose the </li>.
    CloseListTo(c, ol, -1);
  }

  // Item i; aFirstClosed: CloseBefore(i) was written by the walk before.
  void Item(int i, bool aFirstClosed) {
    TCustomRVItemInfo* it = d.GetItem(i);
    const int styleNo = it->StyleNo;
    // True at the start of a paragraph or line. The first item counts as one whatever its flags
    // say, so content has its opening step.
    if (!it->SameAsPrev() || i == 0) {
      if (i > 0 && !liOpen && opened == OpenedBy::None && !aFirstClosed) c.Out += kCRLF;
      // A line break inside a paragraph becomes <br> and leaves the open element as it is. The
      // first item cannot be one, since nothing is open yet.
      if (it->BR() && i > 0) {
        QByteArray clear;
        const bool l = it->ItemOptions & rvioClearLeft, r = it->ItemOptions & rvioClearRight;
        if (l && r) clear = " style=\"clear: both;\"";
        else if (l) clear = " style=\"clear: left;\"";
        else if (r) clear = " style=\"clear: right;\"";
        c.Out += "<br" + clear + slash + '>';
      } else {
        CloseOpen(i);
        const int paraNo = it->ParaNo;
        const TParaInfo& para = ParaStyleOf(c.Style, paraNo);
        // Pictures saved within this paragraph are given this background.
        c.SD.CurrentFileColor = para.Background.Color != clNone ? para.Background.Color : c.Color;
        const auto* marker = styleNo == rvsListMarker ? static_cast<const TRVMarkerItemInfo*>(it) : nullptr;
        const TRVListLevel* level = MarkerLevel(c.Style, marker);
        if (marker && level && !c.MarkersAsText()) {
          // The order matters: the list elements are written at the outer indent, then the indent
          // grows for the <li>, and the item is counted before ValueAttribute looks whether it is
          // the first.
          SwitchList(c, ol, marker);
          ParaCode(c, i, true);
          c.SD.IncIndent();
          c.SD.IncLastListIndex();
          bool noIndent = false;
          const QByteArray liCSS = LICSS(c, i, marker, *level, noIndent);
          // CSS of ASCII only (only a picture's address can hold more) is its
          // own UTF-8 output: no round trip through UTF-16.
          QByteArray style = c.SD.IsUTF8() && IsAscii(liCSS) ? liCSS : c.Enc(QString::fromUtf8(liCSS));
          // Start indents are left out, as LICSS has already expressed them through margin,
          // padding and text-indent.
          const QByteArray paraCSS = ParaCSSText(c, paraNo, it, true);
          if (!paraCSS.isEmpty()) {
            // The CSS from LICSS ends without a semicolon, so one is needed before the paragraph's
            // declarations.
            if (!style.isEmpty()) style += "; ";
            style += paraCSS;
          }
          // <li value="n" style="..." class="rvpsN noindent">, each part only when
          // it has something to say.
          const bool paraClass = !c.Inline() && (paraNo > 0 || c.NoDef());
          Put(c.Out, c.SD.Indent, "<li", ValueAttribute(c, marker, *level));
          if (!style.isEmpty()) Put(c.Out, " style=\"", style, "\"");
          if (paraClass || noIndent) {
            Put(c.Out, " class=\"");
            if (paraClass) Put(c.Out, "rvps", QByteArray::number(paraNo), noIndent ? " " : "");
            if (noIndent) Put(c.Out, "noindent");
            Put(c.Out, "\"");
          }
          Put(c.Out, ">");
          // From here CloseOpen has to write </li> and step the indent back, also if the item has
          // no further content.
          liOpen = true;
        } else if (marker && level) {
          ParaCode(c, i, true);
          openTag = TagNameOf(para);
          // The marker is saved as text at the start of an ordinary paragraph, so the level's
          // indents have to be put on that paragraph.
          const QByteArray indentCSS = RVListLevelIndentCSSForTextVersion(c.Style, *level, para.BiDiMode);
          if ((paraNo != 0 || c.NoDef()) && !c.Inline())
            c.Out += c.SD.Indent + '<' + openTag + ' ' + ParaAttribute(c, paraNo, it) + " style=\"" + indentCSS + "\">";
          else
            c.Out += c.SD.Indent + '<' + openTag + " style=\"" + ParaCSSText(c, paraNo, it, true) + ' ' + indentCSS +
                     "\">";
          opened = OpenedBy::Tag;
        } else if (marker) {
          // The marker names no existing list level: any open list ends and the line is saved as a
          // normal paragraph.
          CloseListTo(c, ol, -1);
          ParaCode(c, i, true);
          openTag = TagNameOf(para);
          QByteArray attr = ParaAttribute(c, paraNo, it);
          c.Out += c.SD.Indent + '<' + openTag + (attr.isEmpty() ? QByteArray() : ' ' + attr) + '>';
          opened = OpenedBy::Tag;
        } else if (styleNo == rvsBreak) {
          // A break is written without a paragraph around it, so opened stays None and the next
          // item adds the line end.
          CloseListTo(c, ol, -1);
        } else {
          CloseListTo(c, ol, -1);
          ParaCode(c, i, true);
          QByteArray attr = ParaAttribute(c, paraNo, it);
          if (!attr.isEmpty()) attr = ' ' + attr;
          // Such an item does without a <p>. A <div> is written only when there is an attribute to
          // carry; otherwise the content stands bare.
          if (it->GetBoolValue(TRVItemBoolProperty::rvbpNoHTML_P)) {
            if (!attr.isEmpty()) {
              c.Line(c.SD.Indent + "<div" + attr + '>');
              opened = OpenedBy::Div;
            } else {
              opened = OpenedBy::Nothing;
            }
          } else {
            openTag = TagNameOf(para);
            Put(c.Out, c.SD.Indent, "<", openTag, attr, ">");
            opened = OpenedBy::Tag;
          }
        }
      }
    }
    // Written after the opening tag, so the anchor lies inside the paragraph or list item it
    // marks.
    CheckpointAnchor(c, it->Checkpoint.get());
    // A text item's style number is the item's StyleNo itself; other items may name a text style
    // they go with.
    const int assoc = styleNo < 0 ? it->GetAssociatedTextStyleNo() : styleNo;
    const TFontInfo* fs = TextStyleOf(c.Style, assoc);
    const bool jump = it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &c.Style);
    // Content without any text style: neither span nor class, just an optional link around it.
    if (styleNo < 0 && !fs) {
      QByteArray link;
      if (jump)
        link = LinkStartTag(c, i, (c.SD.ImageOptions & rvhtmlsioSuppressLinkUnderline)
                                      ? QByteArray("style=\"text-decoration: none;\"")
                                      : QByteArray());
      c.Out += link;
      SpecialContent(c, i);
      if (!link.isEmpty()) c.Out += "</a>";
    } else if (fs && SavedToHTML(*fs)) {
      const bool heading = ParaStyleOf(c.Style, d.GetItemPara(i)).IsHeading();
      // A heading is wrapped in a span of style 0, so the run's own style builds on the document's
      // base text and not on the browser's heading font.
      if (heading) Put(c.Out, "<span ", TextStyleAttribute(c, 0), ">");
      // The text style's attribute goes into the <a> itself, which is why a link gets no span of
      // its own.
      QByteArray link = jump ? LinkStartTag(c, i, TextStyleAttribute(c, assoc)) : QByteArray();
      bool styleSpan = false;
      if (!link.isEmpty()) {
        c.Out += link;
      } else if (assoc != 0 || !plain0 || c.Inline()) {
        Put(c.Out, "<span ", TextStyleAttribute(c, assoc), ">");
        styleSpan = true;
      }
      bool hintSpan = false;
      // A link already carries the hint as its title, and some items write it themselves. Only in
      // the remaining cases does a span hold it.
      if (link.isEmpty() && !it->GetBoolValue(TRVItemBoolProperty::rvbpSavesHintToHTML)) {
        QString hint = ItemHint(it);
        if (!hint.isEmpty()) {
          c.Out += "<span title=\"" + c.Enc(EscapeHTMLAttrValue(hint)) + "\">";
          hintSpan = true;
        }
      }
      if (styleNo < 0) SpecialContent(c, i);
      else TextRun(c, i, *fs);
      // The end tags follow in reverse order of opening: hint, link or style, heading.
      if (hintSpan) Put(c.Out, "</span>");
      if (!link.isEmpty()) Put(c.Out, "</a>");
      else if (styleSpan) Put(c.Out, "</span>");
      if (heading) Put(c.Out, "</span>");
      // Comes after the spans are closed, so the mark belongs to the paragraph and not to the run.
      if (styleNo >= 0) DirectionMark(c, i, *fs);
    }
  }

  void Finish(int n) {
    // The open item or paragraph has to end before the list around it. With nothing open both
    // calls write nothing, so this is harmless after an empty document.
    CloseOpen(n);
    CloseListTo(c, ol, -1);
  }
};

// Items [aFrom, aTo) of the root saved on another thread into aOut, with
// the writer state of a stretch start; ends with CloseBefore(aTo), or the
// end of the walk when aTo is the end of the document. False
// when an item refused (aOut is then of no use).
bool SaveStretchAway(const Ctx& c, int aFrom, int aTo, QByteArray& aOut, TRVHTMLSavingData& aSD) {
  // Own output, own saving data and a link count from 0; document, style and hooks are shared with
  // the saving thread.
  Ctx sc{aOut, c.Data, c.Style, aSD, c.Hooks, c.Color, c.CSS};
  // The hooks asked here may refuse too.
  const TRVSavingAwayScope away(aSD.Away->Refused);
  MiddleWalk w(sc);
  for (int i = aFrom; i < aTo; ++i) {
    // Only the first item may skip its line end: the walk before this stretch has written it.
    w.Item(i, i == aFrom);
    // Tested after each item, so a refused stretch costs no more than the items up to there.
    if (aSD.Away->Refused) return false;
  }
  // CloseBefore writes what belongs to the end of this stretch although item aTo causes it.
  // Without it the next stretch could not begin from a fresh walk.
  if (aTo < c.Data.ItemCount()) w.CloseBefore(aTo);
  else w.Finish(aTo);
  // Added to the saving thread's own link number when the stretch is taken over.
  aSD.Away->Links = sc.LinkNo;
  return !aSD.Away->Refused;
}

// The items where stretches begin: stretch starts at least StretchItems
// apart, the first stretch from 0. Fewer than two: none.
std::vector<int> StretchStarts(Ctx& c) {
  std::vector<int> starts;
  TRVHTMLSavingData& sd = c.SD;
  // Stretches are made only for the root, only if the caller supplied a test for fitting items,
  // and never from within a stretch or on a single thread.
  if (!sd.StretchStart || sd.Away || sd.Level != 0 || !IsRoot(c.Data) || XqvParallelThreads() <= 1) return starts;
  const int n = c.Data.ItemCount();
  // At least 1, so the loop below begins past item 0.
  const int step = std::max(1, sd.StretchItems);
  if (n < 2 * step) return starts;
  starts.push_back(0);
  // No start is sought in the last half step, so the final stretch does not become tiny. With n =
  // 10000 and step = 4000 the starts are 0 and at best 4000, as 8000 is already excluded.
  for (int i = step; i < n - step / 2; ++i) {
    const TCustomRVItemInfo* it = c.Data.GetItem(i);
    // From the earliest allowed item the search goes on until one fits: it must begin a paragraph
    // that is neither a line break, a list marker nor a break, as those depend on what is open
    // before them.
    if (i - starts.back() < step || it->SameAsPrev() || it->BR() || it->StyleNo == rvsListMarker ||
        it->StyleNo == rvsBreak || !sd.StretchStart(*it))
      continue;
    starts.push_back(i);
  }
  // A single stretch would be the whole document, which the plain loop saves without copies.
  if (starts.size() < 2) starts.clear();
  return starts;
}

void SaveMiddle(Ctx& c) {
  const int n = c.Data.ItemCount();
  TRVSaveProgress progress(c.Hooks, TRVLongOperation::rvloHTMLWrite, n, c.SD.Level);
  MiddleWalk w(c);
  // An empty result selects the plain walk, which is also what nested documents get.
  const std::vector<int> starts = StretchStarts(c);
  if (starts.empty()) {
    for (int i = 0; i < n; ++i) {
      w.Item(i, false);
      progress.Step(i);
    }
  } else {
    // Stretches after the first are saved on other threads, each from a
    // fresh walk and a copy of the saving data as it stands at a stretch
    // start (no list open, the base indent). This thread saves the first
    // and then takes the others in order (saving one away itself when no
    // worker has begun it); a stretch whose item refused, or which would
    // begin from another state, is saved again in the walk of this thread.
    const int count = int(starts.size());
    struct TStretch {
      QByteArray Out;
      TRVHTMLAwayLog Log;
      std::unique_ptr<TRVHTMLSavingData> SD;
      bool Saved = false;
    };
    // Made at full size once: the workers hold references to their entries, which must not move.
    std::vector<TStretch> stretches(static_cast<size_t>(count));
    // State at a stretch start. A stretch's output may be used only if the walk reaches its start
    // with exactly these values.
    const QByteArray baseIndent = c.SD.Indent;
    const QList<int> baseLists = c.SD.FListIndexes;
    // The workers copy the saving data from this copy, which no thread changes.
    TRVHTMLAwayLog unused;
    // Taken before the job starts, because this thread goes on changing c.SD while the workers
    // run.
    const TRVHTMLSavingData base(c.SD, unused);
    // A stretch ends where the next one begins, and the last at the item count, so no item is left
    // out or saved twice.
    const auto endOf = [&](int k) { return k + 1 < count ? starts[size_t(k + 1)] : n; };
    // A stretch's bytes go where there is room for them from the start, as
    // many as the stretches saved so far made per item (and a little more):
    // grown step by step, each stretch copied most of itself again, into
    // fresh memory.
    std::atomic<qsizetype> savedBytes{0}, savedItems{0};
    TXqvParallelJob job(
        count,
        [&](int k) {
          TStretch& s = stretches[size_t(k)];
          // The first stretch belongs to the saving thread and is written by its own walk below.
          if (k == 0) return;
          try {
            const qsizetype items = endOf(k) - starts[size_t(k)];
            // Only an estimate, so relaxed order is enough. If 1000 saved items made 200000 bytes,
            // that is 200 each, and a stretch of 4000 items reserves 900000 bytes. Until a stretch
            // is done nothing is reserved.
            if (const qsizetype done = savedItems.load(std::memory_order_relaxed); done > 0)
              s.Out.reserve(items * (savedBytes.load(std::memory_order_relaxed) / done) * 9 / 8);
            // Built by the thread that uses it. The log is passed in, so refusals and counts of
            // this stretch end up in its own entry.
            s.SD = std::make_unique<TRVHTMLSavingData>(base, s.Log);
            s.Saved = SaveStretchAway(c, starts[size_t(k)], endOf(k), s.Out, *s.SD);
            savedBytes.fetch_add(s.Out.size(), std::memory_order_relaxed);
            savedItems.fetch_add(items, std::memory_order_relaxed);
          } catch (...) {
            s.Saved = false;  // saved again here, where a real failure is raised
          }
        },
        // About a dozen: more workers did not make the save of a long
        // document any faster (they wait for memory then).
        std::min(XqvParallelThreads() - 1, 12));
    bool closed = false;    // CloseBefore of the current stretch's start is written
    bool finished = false;  // the last stretch ended the walk
    for (int k = 0; k < count; ++k) {
      // Taken strictly in document order whichever worker finished first, as text, counters and
      // state of one stretch build on those before.
      TStretch& s = stretches[size_t(k)];
      const int from = starts[size_t(k)], to = endOf(k);
      bool here = k == 0;
      if (!here) {
        job.Wait(k);  // a stretch no worker has begun is saved away here
        // Ends what the walk of this thread still has open. It must come before the comparison
        // below, since an open list would make indent and counters differ from the base.
        if (s.Saved && !closed) {
          w.CloseBefore(from);
          closed = true;
        }
        // Saved again here if the worker gave up or failed, or if the walk does not stand where
        // the worker assumed it would. The worker's bytes are then ignored.
        here = !s.Saved || c.SD.Indent != baseIndent || c.SD.FListIndexes != baseLists;
      }
      if (here) {
        for (int i = from; i < to; ++i) {
          // If the end of the previous part was already written, the first item must not write the
          // line end again.
          w.Item(i, i == from && closed);
          progress.Step(i);
        }
        // This walk now has its last paragraph still open, so the next stretch needs a
        // CloseBefore.
        closed = false;
        continue;
      }
      if (c.Parts) {
        // Text gathered so far comes ahead of the stretch, so it is handed over first. The
        // exchange leaves Out empty for what follows.
        if (!c.Out.isEmpty()) c.Parts->push_back(std::exchange(c.Out, QByteArray()));
        c.Parts->push_back(std::move(s.Out));
      } else {
        c.Out += s.Out;
      }
      // The worker counted links and checkpoints from its own start; adding them makes later
      // numbers the same as in a save by one thread.
      c.LinkNo += s.Log.Links;
      c.SD.CheckpointNo += s.Log.Checkpoints;
      // The state the stretch ended with replaces this thread's, as if its own walk had passed
      // over the items.
      c.SD.CurrentFileColor = s.SD->CurrentFileColor;
      c.SD.Indent = s.SD->Indent;
      c.SD.FListIndexes = s.SD->FListIndexes;
      // Called here, on the saving thread and only for stretches really used. Entries are null
      // where a later item of the same stretch took the place of an earlier one.
      for (TCustomRVItemInfo* it : s.Log.Written)
        if (it) it->AfterHTMLSavedAway();
      // The stretch's walk ended where a fresh one begins (or at the end).
      w.opened = OpenedBy::None;
      w.liOpen = false;
      w.ol.Marker = nullptr;
      // A stretch that is not the last ended with CloseBefore for the next start, so it must not
      // be written again.
      closed = to < n;
      finished = to == n;
      progress.Step(to - 1);
      // The bytes and the copied saving data are given up as soon as they are used, which keeps
      // the memory of a long save down.
      s.Out.clear();
      s.SD.reset();
    }
    // The last stretch ended with Finish, so only the end checkpoint and the notes remain.
    if (finished) {
      // Left to this thread because a numbered anchor needs the full count, which is known only
      // now.
      CheckpointAnchor(c, c.Data.EndCheckpoint.get());
      NotesSections(c);
      return;
    }
  }
  w.Finish(n);
  CheckpointAnchor(c, c.Data.EndCheckpoint.get());
  NotesSections(c);
}

QByteArray BodyCSS(Ctx& c, const TRVBackgroundProperties* aBack, const QByteArray& aSep, char aQuote) {
  // The 96 asks for CSS pixels, whatever unit the document's style keeps its lengths in.
  auto px = [&](int v) -> QByteArray { return QByteArray::number(c.Style.GetAsPixelsEx(v, 96)) + "px"; };
  // In CSS order: top, right, bottom, left. aSep stands between declarations, a line end with
  // indent in a style sheet and a blank in an attribute.
  QByteArray css = "margin: " + px(c.SD.TopMargin) + ' ' + px(c.SD.RightMargin) + ' ' + px(c.SD.BottomMargin) + ' ' +
                   px(c.SD.LeftMargin) + ';';
  css += aSep + "background-color: " + ColorToCSS(c.Color) + ';';
  if (aBack && aBack->IsVisible()) {
    QString location = SaveBackgroundToHTML(c.Data, *aBack, c.Color, c.SD);
    // Without an address the position, repeat and size properties would have nothing to act on, so
    // they are left out together.
    if (!location.isEmpty()) {
      // aQuote must differ from the quote around the whole text: a single quote when this goes
      // into style="...", a double one inside the style sheet.
      css += aSep + "background-image: url(" + aQuote + c.Enc(location) + aQuote + ");";
      if (aBack->AttachToOwner) css += aSep + "background-attachment: fixed;";
      for (const QByteArray& v : {BackgroundPositionXToCSS(*aBack, c.Style, false, false),
                                  BackgroundPositionYToCSS(*aBack, c.Style, false, false),
                                  BackgroundRepeatToCSS(*aBack, false, false),
                                  BackgroundSizeToCSS(*aBack, c.Style, false, false)})
        if (!v.isEmpty()) css += aSep + v;
    }
  }
  if (c.SD.BiDiMode != TRVBiDiMode::rvbdUnspecified) css += aSep + "direction: " + BiDiModeToCSS(c.SD.BiDiMode) + ';';
  return css;
}

void SaveStart(Ctx& c, const TRVBackgroundProperties* aBack) {
  const QByteArray slash = c.SD.GetEndingSlash();
  // The XML declaration has to be the very first thing in an XHTML page, ahead of the document
  // type.
  if (c.SD.IsXHTML()) {
    QByteArray enc = c.SD.GetHTMLEncoding(c.Style);
    c.Out += "<?xml version=\"1.0\"";
    if (!enc.isEmpty()) c.Out += " encoding=\"" + enc.toUpper() + '"';
    c.Line("?>");
    if (c.SD.IsStrict())
      c.Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    else
      c.Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    c.Out += "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  } else {
    if (c.SD.IsStrict())
      c.Line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">");
    else
      c.Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    c.Out += "<html";
  }
  // The opening tag is left unfinished until the hook has added its attributes; the same is done
  // for <body>.
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_HtmlAttribute, true);
  c.Line(">");
  c.Line("<head>");
  HeadInfo(c);
  c.Line("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"" + slash + '>');
  if (!c.SD.ExternalCSSFileName.isEmpty())
    c.Line("<link href=\"" + c.Enc(EscapeHTMLAttrValue(c.SD.ExternalCSSFileName)) + "\" rel=\"stylesheet\"" + slash +
           '>');
  // With inline styles and no extra ones there is nothing to put into a style element.
  if (!c.Inline() || !c.SD.ExtraStyles.isEmpty()) {
    c.Line("<style type=\"text/css\">");
    if (!c.Inline()) {
      // The body rule is written into the page even with an external style sheet, as margins,
      // colour and background belong to this save.
      c.Line("body {");
      c.Line(c.SD.CSSIndentStep + BodyCSS(c, aBack, kCRLF + c.SD.CSSIndentStep, '"'));
      c.Line("}");
      if (c.SD.ExternalCSSFileName.isEmpty()) {
        TRVSaveCSSOptions o = c.SD.GetCSSOptions();
        // FListBullets is passed in before the body is written; ListOpenLine and the text form of
        // the markers later look their CSS up in it to get a class number.
        if (c.SD.Level == 0) RVListStylesCSS(c.Style, nullptr, c.SD.FListBullets, o, c.SD.Encoding, {});
        c.Out += RVStyleCSS(c.Style, o, c.SD.Encoding, c.SD.CSSIndentStep);
      }
    }
    // Put after the generated rules, so that of two equally specific rules the caller's one wins.
    if (!c.SD.ExtraStyles.isEmpty()) c.Line(c.Enc(c.SD.ExtraStyles));
    c.Line("</style>");
  }
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_Head, false);
  c.Line("</head>");
  c.Out += "<body";
  if (c.Inline()) c.Out += " style=\"" + BodyCSS(c, aBack, " ", '\'') + '"';
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_BodyAttribute, true);
  c.Line(">");
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_Body, false);
}

void SaveContent(Ctx& c) {
  // Both are looked up on the root's own parameters, so a title page's pair takes the place of the
  // usual one for the whole page.
  TCustomRVData* header = HeaderOrFooter(c, false);
  TCustomRVData* footer = HeaderOrFooter(c, true);
  const QByteArray separator = "<br clear=\"all\"" + c.SD.GetEndingSlash() + '>';
  if (header) {
    HeaderFooterPart(c, header);
    c.Line(separator);
  }
  // The notes are written at the end of the body walk and so stand before the footer.
  if (c.CSS) SaveMiddle(c);
  else SaveMiddleSimple(c);
  if (footer) {
    c.Line(separator);
    HeaderFooterPart(c, footer);
  }
}

// ---- the simplified writer

QByteArray AlignAttr(const TParaInfo& p) {
  switch (p.Alignment) {
    case TRVAlignment::rvaRight: return " align=\"right\"";
    case TRVAlignment::rvaCenter: return " align=\"center\"";
    case TRVAlignment::rvaJustify:
    // HTML has no value for distributed text; justified is the closest it offers. Left alignment
    // is the default and gets no attribute.
    case TRVAlignment::rvaDistribute: return " align=\"justify\"";
    default: return {};
  }
}

QByteArray SimpleParaAttrs(Ctx& c, const TParaInfo& p, const TCustomRVItemInfo* it) {
  // Each attribute begins with a blank, so the result can follow the tag name directly, and an
  // empty one leaves a bare tag.
  QByteArray a = AlignAttr(p);
  if (p.BiDiMode == TRVBiDiMode::rvbdLeftToRight) a += " dir=\"LTR\"";
  else if (p.BiDiMode == TRVBiDiMode::rvbdRightToLeft) a += " dir=\"RTL\"";
  // Even the simplified writer may use a style here, but only when CSS for things other than text
  // is allowed.
  if ((c.SD.CSSOptions & rvcsssoForceNonTextCSS) && it->PageBreakBefore()) a += " style=\"break-before: always;\"";
  return a;
}

QByteArray SimpleClearAttr(const TCustomRVItemInfo* it) {
  // The simplified counterpart of the clear part in BreakCSS: both sides together become "all".
  const bool l = it->ItemOptions & rvioClearLeft, r = it->ItemOptions & rvioClearRight;
  if (l && r) return " clear=\"all\"";
  if (l) return " clear=\"left\"";
  if (r) return " clear=\"right\"";
  return {};
}

void SaveMiddleSimple(Ctx& c) {
  TCustomRVData& d = c.Data;
  const int n = d.ItemCount();
  const QByteArray slash = c.SD.GetEndingSlash();
  const TFontInfo* normal = TextStyleOf(c.Style, 0);
  QByteArray docOpen, docClose;
  // The font tag of text style 0 encloses the whole document, unless the caller declares that
  // style to be the default or the document has no styles.
  if (!c.SD.Default0Style && normal) {
    docOpen = RVToOutput(c.SD.OpenFontTag(*normal, *normal, false), c.SD.IsUTF8(), 0);
    docClose = c.SD.CloseFontTag(*normal, *normal, false);
  }
  TRVSaveProgress progress(c.Hooks, TRVLongOperation::rvloHTMLWrite, c.Data.ItemCount(), c.SD.Level);
  if (!docOpen.isEmpty()) c.Line(c.SD.Indent + docOpen);
  OpenList ol;
  // liWrapped and paraDiv keep what was opened until it is closed, since the attributes that
  // decided it are not at hand any more by then.
  bool liOpen = false, liWrapped = false, paraOpen = false, paraDiv = false;
  QByteArray paraTag;

  auto closeParagraph = [&]() {
    QByteArray closing;
    // openParagraph repeats the document's font tag inside a heading, so it has to be closed
    // before the heading's end tag. A paragraph without a tag ends with just the line end.
    if (paraTag.startsWith('h')) closing = docClose + "</" + paraTag + '>';
    else if (!paraTag.isEmpty()) closing = "</" + paraTag + '>';
    if (paraDiv) closing = c.SD.Indent + closing;
    c.Line(closing);
  };
  auto closeOpen = [&](int aItemNo) {
    if (liOpen) {
      c.Line("</li>");
      // The <div> was opened around the <li>, so it ends after it, still at the item's indent.
      if (liWrapped) c.Line(c.SD.Indent + "</div>");
      c.SD.DecIndent();
      liOpen = false;
      ParaCode(c, aItemNo, false);
    }
    if (paraOpen) {
      closeParagraph();
      ParaCode(c, aItemNo, false);
      paraOpen = false;
    }
  };
  auto openParagraph = [&](const TParaInfo& p, const TCustomRVItemInfo* it) {
    QByteArray attrs = SimpleParaAttrs(c, p, it);
    paraDiv = false;
    if (it->GetBoolValue(TRVItemBoolProperty::rvbpNoHTML_P)) {
      // Mirrors the class writer: a <div> only if it has an attribute to carry, otherwise no tag
      // at all, which an empty paraTag records.
      paraTag = attrs.isEmpty() ? QByteArray() : QByteArray("div");
      paraDiv = !attrs.isEmpty();
    } else {
      paraTag = TagNameOf(p);
    }
    QByteArray text = paraTag.isEmpty() ? QByteArray() : '<' + paraTag + attrs + '>';
    QByteArray clear = SimpleClearAttr(it);
    // A paragraph tag cannot clear floats by an attribute, so a <br> that can is put before it, in
    // the smallest font to take little height.
    if (!clear.isEmpty()) text = "<font size=1><br" + clear + slash + "></font>" + text;
    if (paraDiv) text += kCRLF;
    // Repeats the base font inside the heading, which would otherwise show the browser's heading
    // font.
    if (p.IsHeading()) text += docOpen;
    if (!text.isEmpty()) c.Out += c.SD.Indent + text;
    paraOpen = true;
  };

  for (int i = 0; i < n; ++i) {
    TCustomRVItemInfo* it = d.GetItem(i);
    const int styleNo = it->StyleNo;
    if (!it->SameAsPrev() || i == 0) {
      if (it->BR() && i > 0) {
        // A break within a paragraph; the open paragraph or list item goes on.
        c.Out += "<br" + SimpleClearAttr(it) + slash + '>';
      } else {
        closeOpen(i);
        const TParaInfo& para = ParaStyleOf(c.Style, it->ParaNo);
        c.SD.CurrentFileColor = para.Background.Color != clNone ? para.Background.Color : c.Color;
        const auto* marker = styleNo == rvsListMarker ? static_cast<const TRVMarkerItemInfo*>(it) : nullptr;
        const TRVListLevel* level = MarkerLevel(c.Style, marker);
        if (marker && level && !c.MarkersAsText()) {
          SwitchList(c, ol, marker);
          ParaCode(c, i, true);
          c.SD.IncIndent();
          // An <li> here carries no alignment or direction, so these go to a <div> around it,
          // which is written only when needed.
          QByteArray wrap = SimpleParaAttrs(c, para, it);
          liWrapped = !wrap.isEmpty();
          if (liWrapped) c.Line(c.SD.Indent + "<div" + wrap + '>');
          // Must run before ValueAttribute, which takes a count of 1 as the first item of the
          // list.
          c.SD.IncLastListIndex();
          QByteArray pageBreak =
              it->PageBreakBefore() && (c.SD.CSSOptions & rvcsssoForceNonTextCSS) ? " style=\"break-before: always;\"" : "";
          c.Out += c.SD.Indent + "<li" + pageBreak + ValueAttribute(c, marker, *level) + '>';
          liOpen = true;
        } else if (marker) {
          ParaCode(c, i, true);
          openParagraph(para, it);
        } else if (styleNo == rvsBreak) {
          CloseListTo(c, ol, -1);
        } else {
          CloseListTo(c, ol, -1);
          ParaCode(c, i, true);
          openParagraph(para, it);
        }
      }
    }
    CheckpointAnchor(c, it->Checkpoint.get());
    const bool jump = it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &c.Style);
    // The link is opened outside the font and hint tags and closed after them, for items of any
    // kind.
    QByteArray link = jump ? LinkStartTag(c, i, {}) : QByteArray();
    c.Out += link;
    QByteArray hintAttr;
    if (link.isEmpty() && !it->GetBoolValue(TRVItemBoolProperty::rvbpSavesHintToHTML)) {
      QString hint = ItemHint(it);
      if (!hint.isEmpty()) hintAttr = "title=\"" + c.Enc(EscapeHTMLAttrValue(hint)) + '"';
    }
    const int assoc = styleNo < 0 ? it->GetAssociatedTextStyleNo() : styleNo;
    const TFontInfo* fs = TextStyleOf(c.Style, assoc);
    if (styleNo < 0 && !fs) {
      SpecialContent(c, i);
      // A break has no paragraph whose end would finish the line, so the line end is written here.
      if (styleNo == rvsBreak) c.Out += kCRLF;
    } else if (fs && SavedToHTML(*fs) && normal) {
      if (!hintAttr.isEmpty()) c.Out += "<span " + hintAttr + '>';
      // Text of style 0 needs no tag: the document's font tag or the default already describes it.
      if (assoc != 0) c.Out += RVToOutput(c.SD.OpenFontTag(*fs, *normal, true), c.SD.IsUTF8(), 0);
      if (styleNo < 0) SpecialContent(c, i);
      else TextRun(c, i, *fs);
      if (assoc != 0) c.Out += c.SD.CloseFontTag(*fs, *normal, true);
      if (!hintAttr.isEmpty()) c.Out += "</span>";
    }
    if (!link.isEmpty()) c.Out += "</a>";
    progress.Step(i);
  }
  // Nothing follows that would close the last item, so it is done here; the closing hook gets the
  // item count as its number.
  if (liOpen) {
    c.Line("</li>");
    if (liWrapped) c.Line(c.SD.Indent + "</div>");
    c.SD.DecIndent();
    liOpen = false;
    ParaCode(c, n, false);
    CloseListTo(c, ol, -1);
  } else {
    if (paraOpen) {
      closeParagraph();
      ParaCode(c, n, false);
      paraOpen = false;
    }
    CloseListTo(c, ol, -1);
  }
  // Closes the font tag around the whole document, before the end checkpoint and the notes.
  if (!docClose.isEmpty()) c.Line(c.SD.Indent + docClose);
  CheckpointAnchor(c, d.EndCheckpoint.get());
  NotesSections(c);
}

void SaveStartSimple(Ctx& c, const TRVBackgroundProperties* aBack) {
  if (c.SD.IsXHTML()) {
    QByteArray enc = c.SD.GetHTMLEncoding(c.Style);
    c.Out += "<?xml version=\"1.0\"";
    if (!enc.isEmpty()) c.Out += " encoding=\"" + enc.toUpper() + '"';
    c.Line("?>");
  }
  c.Out += "<html";
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_HtmlAttribute, true);
  c.Line(">");
  c.Line("<head>");
  HeadInfo(c);
  // The simplified page has no styles of its own, so the style element appears only for the
  // caller's.
  if (!c.SD.ExtraStyles.isEmpty()) {
    c.Line("<style type=\"text/css\">");
    c.Line(c.Enc(c.SD.ExtraStyles));
    c.Line("</style>");
  }
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_Head, false);
  c.Line("</head>");
  c.Out += "<body";
  if (c.Color != clNone) c.Out += " bgcolor=" + ColorToHTMLHex(c.Color, true);
  if (aBack && aBack->IsVisible()) {
    // May save the picture, so it is called only for a visible background. Without an address no
    // attribute is written.
    QString location = SaveBackgroundToHTML(c.Data, *aBack, c.Color, c.SD);
    if (!location.isEmpty()) {
      c.Out += " background=\"" + c.Enc(EscapeHTMLAttrValue(location)) + '"';
      if (aBack->AttachToOwner) c.Out += " bgproperties=\"fixed\"";
    }
  }
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_BodyAttribute, true);
  // The margins become plain pixel numbers, in attributes of the body tag that old browsers know.
  auto px = [&](int v) { return c.SD.GetIntAttrVal(c.Style.GetAsPixelsEx(v, 96)); };
  c.Line(" leftmargin=" + px(c.SD.LeftMargin) + " topmargin=" + px(c.SD.TopMargin) + " rightmargin=" +
         px(c.SD.RightMargin) + " bottommargin=" + px(c.SD.BottomMargin) + '>');
  ExtraCode(c, TRVHTMLSaveArea::rv_thms_Body, false);
}

bool SaveAny(TCustomRVData& aData, QIODevice& aStream, TRVColor aColor, const TRVBackgroundProperties* aBackground,
             TRVHTMLSavingData& sd, TRVHTMLSavingPart aPart, bool aCSS) {
  TRVStyle* style = aData.GetRVStyle();
  // Without a style nothing can be resolved, so the save fails before anything is written.
  if (!style) return false;
  // Made before the markers are numbered, so that a long document's notes are looked for while
  // that walk runs.
  TRootNotes rootNotes(aData, sd);
  if (sd.Level == 0) aData.UpdateListMarkers();
  QByteArray out;
  Ctx c{out, aData, *style, sd, RVSaveHooksOf(aData), aColor, aCSS};
  // Parts are honoured for a root save only; a nested save always writes to its stream.
  std::vector<QByteArray>* parts = sd.Level == 0 ? sd.RootParts : nullptr;
  // The caller's list may already hold parts. Only those added from here on are touched below.
  const size_t partsBefore = parts ? parts->size() : 0;
  c.Parts = parts;
  sd.CurrentFileColor = aColor;
  // Kept for the failure path, as an exception can leave the save in the middle of a nested
  // document or list.
  const int level = sd.Level;
  const QByteArray indent = sd.Indent;
  const TRVCSSSavingType cssType = sd.CSSSavingType;
  bool ok = true;
  try {
    // Comes before any content, since references to notes are written with the positions and
    // numbers found here.
    IndexNotes(aData, sd, rootNotes);
    using P = TRVHTMLSavingPart;
    // A page can be made by three calls, first, middle and last, whose outputs joined give the
    // same structure as a complete save.
    if (aPart == P::rvhtmlspComplete || aPart == P::rvhtmlspFirst) {
      if (aCSS) SaveStart(c, aBackground);
      else SaveStartSimple(c, aBackground);
    }
    if (aPart == P::rvhtmlspComplete || aPart == P::rvhtmlspMiddle) SaveContent(c);
    if (aPart == P::rvhtmlspComplete || aPart == P::rvhtmlspLast) {
      ExtraCode(c, TRVHTMLSaveArea::rv_thms_End, false);
      c.Line("</body></html>");
    }
  } catch (...) {
    // The save reports failure, but what was written so far is still delivered. The caller's
    // saving data gets back its level, indent and CSS mode.
    ok = false;
    sd.Level = level;
    sd.Indent = indent;
    sd.CSSSavingType = cssType;
  }
  // The text behind the last handed-over stretch, or the whole page when there were none.
  if (parts) parts->push_back(std::move(out));
  if (sd.IsXHTML() && sd.Level == 0) {
    // XHTML is read as XML, which knows no HTML entity names (a reference
    // never spans two parts: each is written whole by one walk).
    const auto named = [](QByteArray& aText) {
      aText.replace("&nbsp;", "&#160;");
      aText.replace("&rlm;", "&#8207;");
      aText.replace("&lrm;", "&#8206;");
    };
    if (parts) {
      // On this thread: the parts were written by the stretch workers.
      for (size_t k = partsBefore; k < parts->size(); ++k) named((*parts)[k]);
    } else {
      named(out);
    }
  }
  // The bytes went into the parts, so the stream is not touched.
  if (parts) return ok;
  // A stream that takes fewer bytes than offered counts as a failure.
  if (aStream.write(out) != out.size()) ok = false;
  return ok;
}

bool SaveFile(TCustomRVData& aData, const QString& aFileName, TRVColor aColor,
              const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& sd, TRVHTMLSavingPart aPart, bool aCSS) {
  try {
    QFile f(aFileName);
    // The file is emptied on opening, so a save that fails later leaves a partial file and not the
    // former one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The folder of the page, with a closing slash; pictures are saved and made relative against
    // it.
    sd.Path = QFileInfo(aFileName).absolutePath() + QLatin1Char('/');
    bool ok = SaveAny(aData, f, aColor, aBackground, sd, aPart, aCSS);
    // The flush runs even after a failed save; buffered data that cannot be written also turns the
    // result to false.
    return f.flush() && ok;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ------------------------------------------------------------------ public writers

namespace {
// True when the bytes end with a whole, valid character: a decoder carried
// over the end reads the next bytes as a read of both joined would.
bool EndsWithWholeCharacter(const QByteArray& aBytes) {
  // An ASCII byte is always a character of its own in UTF-8, so it can end a part.
  if (aBytes.isEmpty() || uchar(aBytes.back()) < 0x80) return true;
  // Steps back over at most three continuation bytes to where the last character should begin, as
  // no UTF-8 character is longer than four bytes.
  qsizetype lead = aBytes.size() - 1;
  while (lead > 0 && aBytes.size() - lead < 4 && (uchar(aBytes[lead]) & 0xC0) == 0x80) --lead;
  const QString last = QString::fromUtf8(aBytes.constData() + lead, aBytes.size() - lead);
  // Accepts exactly one character: one unit, or a surrogate pair. A part ending in E2 82 decodes
  // to a replacement character and is refused, while E2 82 AC gives one unit and passes.
  return !last.isEmpty() && last.size() <= 2 && !last.contains(QChar::ReplacementCharacter) &&
         (last.size() == 1 || last.front().isHighSurrogate());
}

// The UTF-16 units that valid UTF-8 decodes to: one per character, two for
// one beyond the basic plane (a 4-byte sequence).
qsizetype Utf16UnitsOfValidUtf8(const QByteArray& aBytes) {
  // Eight bytes at a time: a continuation byte has its top bits 10, the
  // first of 4 bytes its top bits 1111 (the shifts bring each byte's lower
  // bits to its top bit).
  constexpr quint64 kTop = 0x8080808080808080ULL;
  // The marked top bits are counted by moving them to the bytes' lowest
  // bits and summing the eight bytes in the highest one (a multiplication):
  // the processors this is built for need not have a counting instruction,
  // and its stand-in in the compiler's library is slower.
  const auto count = [](quint64 aTops) { return qsizetype(((aTops >> 7) * 0x0101010101010101ULL) >> 56); };
  const char* p = aBytes.constData();
  const qsizetype size = aBytes.size();
  qsizetype continuations = 0, fours = 0, i = 0;
  for (; i + 8 <= size; i += 8) {
    quint64 w;
    std::memcpy(&w, p + i, 8);
    // Shifting left by one brings each byte's second bit under its top bit; top set and second
    // clear marks a continuation byte. Bits that cross into the next byte land in its lowest bits,
    // which the mask drops.
    continuations += count(w & ~(w << 1) & kTop);
    fours += count(w & (w << 1) & (w << 2) & (w << 3) & kTop);
  }
  // The last up to seven bytes one by one, by the same two rules.
  for (; i < size; ++i) {
    const uchar b = uchar(p[i]);
    continuations += (b & 0xC0) == 0x80;
    fours += b >= 0xF0;
  }
  // Every byte that is not a continuation starts a character, and 4-byte ones make a second unit.
  // "a" followed by a 3-byte character is 4 - 2 + 0 = 2 units; one 4-byte character is 4 - 3 + 1 =
  // 2.
  return size - continuations + fours;
}

bool StartsWithByteOrderMark(const QByteArray& aBytes) { return aBytes.startsWith("\xEF\xBB\xBF"); }

// Reads parts of valid UTF-8 side by side, each into its own stretch of the
// text (worked out from the bytes beforehand), so that neither the reading
// nor the making of the text's pages waits for the others. False (the text
// unusable) when a part turns out not to be what was counted.
bool ReadValidPartsSideBySide(const std::vector<QByteArray>& aParts, QString& aText) {
  std::vector<qsizetype> units(aParts.size());
  XqvParallelFor(int(aParts.size()), [&](int k) {
    const QByteArray& p = aParts[size_t(k)];
    // Counting is right only for valid bytes, so others are marked with -1. A byte-order mark at
    // the very start is taken off, because the decoder below drops it there.
    units[size_t(k)] = p.isValidUtf8() ? Utf16UnitsOfValidUtf8(p) - (k == 0 && StartsWithByteOrderMark(p)) : -1;
  });
  // Running sums: parts of 5 and 3 units give 0, 5 and 8, so each part knows where its text begins
  // and the last entry is the full length.
  std::vector<qsizetype> at(aParts.size() + 1, 0);
  for (size_t k = 0; k < units.size(); ++k) {
    if (units[k] < 0) return false;
    at[k + 1] = at[k] + units[k];
  }
  aText = QString(at.back(), Qt::Uninitialized);
  // Taken once, on this thread: the workers write through the bare pointer into ranges that do not
  // overlap and never touch the string object.
  QChar* const text = aText.data();
  std::atomic<bool> same{true};
  XqvParallelFor(int(aParts.size()), [&](int k) {
    // A mark is dropped only where the whole text starts, as one read of
    // the joined bytes does; elsewhere it is a character.
    QStringDecoder decoder(QStringDecoder::Utf8, k == 0 ? QStringDecoder::Flag::Default
                                                        : QStringDecoder::Flag::ConvertInitialBom);
    QChar* const end = decoder.appendToBuffer(text + at[size_t(k)], aParts[size_t(k)]);
    // A part that did not fill its range exactly would leave a gap of unset characters or run into
    // its neighbour, so the whole text is then rejected.
    if (end != text + at[size_t(k) + 1]) same = false;
  });
  return same;
}
}  // namespace

QString RVUtf8PartsToString(const std::vector<QByteArray>& aParts) {
  // Read straight into the text: joining the parts first would copy the
  // whole document once more, into memory of its own.
  if (aParts.size() == 1) return QString::fromUtf8(aParts.front());
  qsizetype size = 0;
  bool whole = true;
  for (const QByteArray& p : aParts) {
    size += p.size();
    // Once one part has failed the others are no longer examined, only their sizes are still
    // added.
    whole = whole && EndsWithWholeCharacter(p);
  }
  // One decoder across the parts drops a byte-order mark only where the text
  // starts, as one read of the joined bytes does. A part that ends inside a
  // character (never so for saved pages) is read joined: the decoder reads
  // what follows an unfinished character otherwise.
  if (!whole) {
    QByteArray all;
    all.reserve(size);
    for (const QByteArray& p : aParts) all += p;
    return QString::fromUtf8(all);
  }
  // The saved pages of a large build (valid UTF-8, every part ending with a
  // whole character) are read side by side.
  constexpr qsizetype kSideBySideFrom = 1 << 20;
  // Below a megabyte, or with one thread, the decoder in sequence is used.
  if (size >= kSideBySideFrom && XqvParallelThreads() > 1) {
    QString text;
    // If the parts do not hold up to the count, the text is dropped and read again in sequence
    // below, which copes with invalid bytes.
    if (ReadValidPartsSideBySide(aParts, text)) return text;
  }
  // No more UTF-16 units than bytes: every byte starts at most one unit,
  // a 4-byte character makes two.
  QString text(size, Qt::Uninitialized);
  QStringDecoder decoder(QStringDecoder::Utf8);
  QChar* at = text.data();
  // The one decoder is carried from part to part, each writing where the last one stopped. An
  // empty list of parts gives an empty string.
  for (const QByteArray& p : aParts) at = decoder.appendToBuffer(at, p);
  // Cuts off the unset rest: text with characters of two or more bytes needs fewer units than the
  // size in bytes.
  text.truncate(at - text.constData());
  return text;
}

bool SaveHTMLToStreamEx(TCustomRVData& aData, QIODevice& aStream, TRVColor aColor,
                        const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData,
                        TRVHTMLSavingPart aPart) {
  // The four free functions differ only in the writer, chosen by the last argument, and in the
  // target, stream or file.
  return SaveAny(aData, aStream, aColor, aBackground, aSavingData, aPart, true);
}

bool SaveHTMLEx(TCustomRVData& aData, const QString& aFileName, TRVColor aColor,
                const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData, TRVHTMLSavingPart aPart) {
  return SaveFile(aData, aFileName, aColor, aBackground, aSavingData, aPart, true);
}

bool SaveHTMLToStream(TCustomRVData& aData, QIODevice& aStream, TRVColor aColor,
                      const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData,
                      TRVHTMLSavingPart aPart) {
  return SaveAny(aData, aStream, aColor, aBackground, aSavingData, aPart, false);
}

bool SaveHTML(TCustomRVData& aData, const QString& aFileName, TRVColor aColor,
              const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData, TRVHTMLSavingPart aPart) {
  return SaveFile(aData, aFileName, aColor, aBackground, aSavingData, aPart, false);
}

QString SaveBackgroundToHTML(TCustomRVData& aData, const TRVBackgroundProperties& aBackground, TRVColor aColor,
                             TRVHTMLSavingData& sd) {
  if (TRVSaveHooks* hooks = RVSaveHooksOf(aData); hooks && hooks->OnHTMLSaveImage) {
    QString location;
    bool doDefault = true;
    // The item number -1 tells the hook that no item is meant but the background. It is asked even
    // if the background holds no picture data.
    hooks->OnHTMLSaveImage(&aData, -1, sd.Path, aColor, location, doDefault);
    if (!doDefault) return location;
  }
  // An empty address makes the callers leave out the background picture altogether.
  if (aBackground.ImageData.isEmpty()) return {};
  TRVGraphicRef g{aBackground.ImageData, aBackground.ImageFormat, {}};
  QString location = RVSavePicture(&aData, TRVSaveFormat::rvsfHTML, sd.ImagesPrefix, sd.Path, sd.ImgSaveNo,
                                   sd.ImageOptions & rvhtmlsioOverrideImages, sd.ImageOptions & rvhtmlsioInlineImages,
                                   aColor, g, true);
  // Network paths and paths with a drive letter keep their backslashes. Others are turned into
  // addresses: "images\a.png" becomes "images/a.png", while "C:\a.png" stays.
  const bool keep = location.startsWith(QLatin1String("\\\\")) ||
                    (location.size() >= 2 && location[1] == QLatin1Char(':') && location[0].isLetter());
  if (!keep) location.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return location;
}

QByteArray GetHTMLImgIdAttr(TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  QString id, name;
  if (TRVSaveHooks* hooks = RVSaveHooksOf(aData); hooks && hooks->OnWriteObjectProperties)
    hooks->OnWriteObjectProperties(aData, aItemNo, TRVSaveFormat::rvsfHTML, id, name);
  // Without an id no attribute is written; otherwise it starts with a blank, ready to follow the
  // others in the tag.
  if (id.isEmpty()) return {};
  return " id=\"" + sd.ToOutput(EscapeHTMLAttrValue(id)) + '"';
}

bool NextItemFromSpace(const TCustomRVData& aData, int aItemNo) {
  // Tells whether the next item on the same line starts with a blank. Browsers merge blanks that
  // meet across items, so the text conversion is told about it for the end of the current run. A
  // tab counts as a blank, as it is saved as spaces.
  if (aItemNo + 1 >= aData.ItemCount()) return false;
  const TCustomRVItemInfo* next = aData.GetItem(aItemNo + 1);
  if (!next->SameAsPrev()) return false;
  if (next->StyleNo == rvsTab) return true;
  return next->StyleNo >= 0 && next->ItemText.startsWith(QLatin1Char(' '));
}

// ------------------------------------------------------------------ items

void RVSaveSubDocumentHTML(QByteArray& aOut, TCustomRVData& aData, TRVColor aColor, TRVHTMLSavingData& sd) {
  // Entry for cells, which have no Ctx at hand: the writer is chosen from the saving data again.
  // The caller brackets it with BeginSavingSubDoc and EndSavingSubDoc and puts CurrentFileColor
  // back.
  TRVStyle* style = aData.GetRVStyle();
  if (!style) return;
  Ctx c{aOut, aData, *style, sd, RVSaveHooksOf(aData), aColor,
        sd.HTMLSavingType == TRVHTMLSavingType::rvhtmlstNormal};
  sd.CurrentFileColor = aColor;
  if (c.CSS) SaveMiddle(c);
  else SaveMiddleSimple(c);
}

void RVSaveItemToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  // In a stretch the item is asked through a call of its own, as it may be saved on a worker; it
  // can write, refuse, or leave the work to the default writer.
  if (sd.Away) {
    switch (it->SaveToHTMLAway(aOut, aData, aItemNo, it->ItemText, sd)) {
      // Remembered so that SaveMiddle can call AfterHTMLSavedAway for it, on the saving thread, if
      // the stretch is used.
      case TRVHTMLAway::Written: sd.Away->Written.push_back(it); return;
      case TRVHTMLAway::WrittenLatest: {
        TRVHTMLAwayLog& log = *sd.Away;
        // Of these items only the last in a stretch is to be told. The earlier entry is set to
        // null, not erased, so that positions in the list stay valid.
        if (log.Latest >= 0) log.Written[size_t(log.Latest)] = nullptr;
        log.Latest = std::ptrdiff_t(log.Written.size());
        log.Written.push_back(it);
        return;
      }
      // Whatever the item wrote is of no account: the whole stretch will be saved again.
      case TRVHTMLAway::Refused: sd.Away->Refused = true; return;
      case TRVHTMLAway::Default: break;
    }
  } else if (it->SaveToHTML(aOut, aData, aItemNo, it->ItemText, sd)) {
    return;
  }
  // Reached when the item did not save itself; the kind of its payload then decides.
  RVSaveItemToHTMLDefault(aOut, aData, aItemNo, sd);
}

QString RVPictureLocation(TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  // The first answer wins: the hook, the picture's own file name if asked for, a web address, and
  // only then a saved picture. An item of another class gives an empty address.
  auto* pic = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  if (!pic) return {};
  if (TRVSaveHooks* hooks = RVSaveHooksOf(aData); hooks && hooks->OnHTMLSaveImage) {
    QString location;
    bool doDefault = true;
    hooks->OnHTMLSaveImage(&aData, aItemNo, sd.Path, sd.CurrentFileColor, location, doDefault);
    if (!doDefault) return location;
  }
  if ((sd.ImageOptions & rvhtmlsioUseItemImageFileNames) && !pic->ImageFileName.isEmpty()) {
    // An absolute file name is made relative to the page's folder so that both can be moved
    // together; without a known folder it stays as it is.
    if (!sd.Path.isEmpty() && QFileInfo(pic->ImageFileName).isAbsolute())
      return QDir(sd.Path).relativeFilePath(pic->ImageFileName);
    return pic->ImageFileName;
  }
  // A picture that names a web address and carries no data is referred to.
  if (pic->GraphicData.isEmpty() && pic->ItemText.contains(QLatin1String("://"))) return pic->ItemText;
  TRVGraphicRef g{pic->GraphicData, pic->GraphicFormat, pic->ItemText};
  // The current background goes along with the picture, so CurrentFileColor must be that of the
  // paragraph or cell around it.
  return sd.SaveSharedImage(nullptr, -1, &g, &aData, aItemNo, sd.CurrentFileColor);
}

void RVSavePictureToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd,
                         const QByteArray& aExtraAttributes) {
  auto* pic = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  if (!pic) return;
  const TRVStyle* st = aData.GetRVStyle();
  QString location = RVPictureLocation(aData, aItemNo, sd);
  QByteArray out = "<img src=\"" + sd.ToOutput(EscapeHTMLAttrValue(location)) + '"';
  out += " alt=\"" + sd.ToOutput(EscapeHTMLAttrValue(pic->Alt)) + '"';
  if (!pic->Hint.isEmpty()) out += " title=\"" + sd.ToOutput(EscapeHTMLAttrValue(pic->Hint)) + '"';
  const bool sizes = (sd.ImageOptions & rvhtmlsioImageSizes) || pic->ImageWidth > 0 || pic->ImageHeight > 0;
  if (sizes && !pic->NoHTMLImageSize) {
    // Without a style no conversion is possible, and the stored number is used as it is.
    auto px = [&](int v) { return st ? st->GetAsPixelsEx(v, 96) : v; };
    if (pic->ImageWidth > 0) out += " width=\"" + QByteArray::number(px(pic->ImageWidth)) + '"';
    if (pic->ImageHeight > 0) out += " height=\"" + QByteArray::number(px(pic->ImageHeight)) + '"';
  }
  // Position, spacing and border are written either as CSS or as attributes, never both; without a
  // style object the attributes are used.
  if (sd.UseCSS() && st) {
    QList<QByteArray> css;
    switch (pic->VAlign) {
      case TRVVAlign::rvvaMiddle:
      case TRVVAlign::rvvaAbsMiddle: css << "vertical-align: middle;"; break;
      case TRVVAlign::rvvaAbsTop: css << "vertical-align: top;"; break;
      case TRVVAlign::rvvaAbsBottom: css << "vertical-align: bottom;"; break;
      case TRVVAlign::rvvaLeft: css << "float: left;"; break;
      case TRVVAlign::rvvaRight: css << "float: right;"; break;
      default: break;
    }
    if (pic->Spacing > 0) css << "padding: " + RVGetCSSSize(*st, pic->Spacing) + ';';
    // The vertical value comes first, as the two-value form of margin expects.
    if (pic->OuterHSpacing > 0 || pic->OuterVSpacing > 0)
      css << "margin: " + RVGetCSSSize(*st, pic->OuterVSpacing) + ' ' + RVGetCSSSize(*st, pic->OuterHSpacing) + ';';
    if (pic->BorderWidth > 0)
      css << "border: " + RVGetCSSSize(*st, pic->BorderWidth) + " solid " + ColorToCSS(pic->BorderColor) + ';';
    else css << "border-width: 0px;";
    if (pic->BackgroundColor != clNone) css << "background-color: " + ColorToCSS(pic->BackgroundColor) + ';';
    out += " style=\"" + css.join(' ') + '"';
  } else {
    switch (pic->VAlign) {
      case TRVVAlign::rvvaMiddle:
      case TRVVAlign::rvvaAbsMiddle: out += " align=\"middle\""; break;
      case TRVVAlign::rvvaLeft: out += " align=\"left\""; break;
      case TRVVAlign::rvvaRight: out += " align=\"right\""; break;
      default: break;
    }
    out += " border=\"" + QByteArray::number(pic->BorderWidth) + '"';
    if (pic->OuterHSpacing > 0) out += " hspace=\"" + QByteArray::number(pic->OuterHSpacing) + '"';
    if (pic->OuterVSpacing > 0) out += " vspace=\"" + QByteArray::number(pic->OuterVSpacing) + '"';
  }
  // The id and the caller's attributes come last; both must bring their own leading blank.
  out += GetHTMLImgIdAttr(aData, aItemNo, sd);
  out += aExtraAttributes;
  out += sd.GetEndingSlash() + '>';
  aOut += out;
}

void RVSaveLabelToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  auto* label = dynamic_cast<TRVLabelItemInfo*>(aData.GetItem(aItemNo));
  if (!label) return;
  const TRVStyle* st = aData.GetRVStyle();
  // Without a matching text style the label is still written, with an empty font name.
  const TFontInfo* fs = st ? TextStyleOf(*st, label->TextStyleNo) : nullptr;
  // The flags are worked out as in TextRun: blank ahead in the next item, start of a line, end of
  // a line.
  aOut += TextToHTML(label->Text, false, NextItemFromSpace(aData, aItemNo), aData.IsFromNewLine(aItemNo),
                     aItemNo + 1 >= aData.ItemCount() || aData.IsFromNewLine(aItemNo + 1), true, false, sd.IsUTF8(),
                     fs ? fs->FontName : QString());
}

void RVSaveTableToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  TCustomRVItemInfo* item = aData.GetItem(aItemNo);
  // The payload is checked before the cast; for another kind of item, or without a style, nothing
  // is written.
  auto* table = item->Payload() == TRVItemPayload::Table ? static_cast<TRVTableItemInfo*>(item) : nullptr;
  const TRVStyle* st = aData.GetRVStyle();
  if (!table || !st) return;
  auto size = [&](int v) { return RVGetCSSSize(*st, v); };
  // Positive widths are lengths, negative ones percentages, and zero means none: -50 gives "50%".
  // Callers leave the property out when the result is empty.
  auto width = [&](int v) -> QByteArray {
    if (v > 0) return size(v);
    if (v < 0) return QByteArray::number(-v) + '%';
    return {};
  };
  const bool css = sd.UseCSS();
  // XHTML readers (e-books) know no cellpadding and cellspacing, and a
  // border only as "1": with CSS they become styles.
  const bool xhtmlCss = css && sd.IsXHTML();
  const int border = st->GetAsPixelsEx(table->BorderWidth, 96);
  const QByteArray padding = QByteArray::number(st->GetAsPixelsEx(table->CellHPadding, 96));
  const QByteArray spacing = QByteArray::number(st->GetAsPixelsEx(table->CellHSpacing, 96));
  QByteArray open = "<table";
  QList<QByteArray> tableCSS;
  if (xhtmlCss) {
    if (border > 0) open += " border=\"1\"";
    tableCSS << "border-spacing: " + spacing + "px;";
    if (border > 1) tableCSS << "border-width: " + QByteArray::number(border) + "px;";
  } else {
    open += " border=\"" + QByteArray::number(border) + '"';
    open += " cellpadding=\"" + padding + '"';
    open += " cellspacing=\"" + spacing + '"';
  }
  const QByteArray w = width(table->BestWidth);
  if (css) {
    if (!w.isEmpty()) tableCSS << "width: " + w + ';';
    if (table->Colors[0] != clNone) tableCSS << "background-color: " + ColorToCSS(table->Colors[0]) + ';';
    if (!tableCSS.isEmpty()) open += " style=\"" + tableCSS.join(' ') + '"';
  } else {
    if (!w.isEmpty()) open += " width=\"" + w + '"';
    if (table->Colors[0] != clNone) open += " bgcolor=" + ColorToHTMLHex(table->Colors[0], true);
  }
  aOut += sd.Indent + open + '>' + kCRLF;
  // Base for cells without a colour: the table's own, else that of the surrounding text. It is
  // read before the cells change CurrentFileColor.
  const TRVColor tableColor = table->Colors[0] != clNone ? table->Colors[0] : sd.CurrentFileColor;
  const bool cellBorder = table->CellBorderWidth > 0;
  // A border thinner than half a pixel could round to 0 and vanish, so one that is set shows at
  // least 1px.
  const QByteArray cellBorderWidth =
      QByteArray::number(qMax(1, st->GetAsPixelsEx(table->CellBorderWidth, 96))) + "px";
  // Colour for which line was made. It starts as clNone, which a cell may really have, so an empty
  // line is tested too before the stored one is used.
  TRVColor lineColor = clNone;
  QByteArray line;
  // Every piece is appended where it goes: a table is mostly cells, and a
  // cell's tag made of joined temporaries cost more than its content. The
  // pieces are short and never the page itself: they are copied in place
  // (QByteArray's general append checks for overlap and inserts).
  const auto put = [&](const auto&... aParts) { Put(aOut, aParts...); };
  for (int r = 0; r < table->RowCount(); ++r) {
    sd.IncIndent();
    put(sd.Indent, "<tr>", kCRLF);
    for (int col = 0; col < table->ColCount(); ++col) {
      TRVTableCellData* cell = table->Cell(r, col);
      // A place without a cell of its own gets no <td>.
      if (!cell) continue;
      sd.IncIndent();
      put(sd.Indent, "<td");
      if (cell->ColSpan > 1) put(" colspan=\"", QByteArray::number(cell->ColSpan), '"');
      if (cell->RowSpan > 1) put(" rowspan=\"", QByteArray::number(cell->RowSpan), '"');
      // The cell's own alignment wins, then the row's; whatever is neither middle nor bottom is
      // written as top.
      TRVCellVAlign va = cell->VAlign != TRVCellVAlign::rvcVDefault ? cell->VAlign : table->Row(r).VAlign;
      const char* valign = va == TRVCellVAlign::rvcMiddle ? "middle" : va == TRVCellVAlign::rvcBottom ? "bottom" : "top";
      const QByteArray cw = width(cell->BestWidth);
      if (css) {
        // The declarations, one blank between two.
        put(" style=\"");
        if (!cw.isEmpty()) put("width: ", cw, "; ");
        put("vertical-align: ", valign, ';');
        if (xhtmlCss) put(" padding: ", padding, "px;");
        if (cellBorder) {
          // The cell's own borders: the table's cell border width, the
          // cell's colour (else the table's), only the sides it shows.
          const TRVColor bc = cell->BorderColor != clNone ? cell->BorderColor : table->Colors[3];
          // Cells mostly share one border colour: its line is made once.
          if (lineColor != bc || line.isEmpty()) {
            lineColor = bc;
            line = cellBorderWidth + " solid" + (bc != clNone ? ' ' + ColorToCSS(bc) : QByteArray());
          }
          const TRVBooleanRect& vb = cell->VisibleBorders;
          // Hidden sides are named explicitly, so that all four are settled by the cell itself.
          const QByteArray none = QByteArrayLiteral("none");
          if (vb.Left && vb.Top && vb.Right && vb.Bottom) {
            put(" border: ", line, ';');
          } else {
            put(" border-left: ", vb.Left ? line : none, ';');
            put(" border-top: ", vb.Top ? line : none, ';');
            put(" border-right: ", vb.Right ? line : none, ';');
            put(" border-bottom: ", vb.Bottom ? line : none, ';');
          }
        }
        if (cell->Color != clNone) put(" background-color: ", ColorToCSS(cell->Color), ';');
        put('"');
      } else {
        if (!cw.isEmpty()) put(" width=\"", cw, '"');
        put(" valign=\"", valign, '"');
        if (cell->Color != clNone) put(" bgcolor=", ColorToHTMLHex(cell->Color, true));
      }
      if (!cell->Hint.isEmpty()) put(" title=\"", sd.ToOutput(EscapeHTMLAttrValue(cell->Hint)), '"');
      put('>', kCRLF);
      // The cell sets its own background for what is saved in it; the former one is needed again
      // for the next cell and after the table.
      const TRVColor saved = sd.CurrentFileColor;
      sd.BeginSavingSubDoc(true);
      // Runs at the end of each turn of the column loop, after </td> is written, and also when the
      // cell's content throws.
      struct Restore {
        TRVHTMLSavingData& SD;
        TRVColor Saved;
        ~Restore() {
          SD.EndSavingSubDoc(true);
          SD.CurrentFileColor = Saved;
        }
      } restore{sd, saved};
      RVSaveSubDocumentHTML(aOut, *cell, cell->Color != clNone ? cell->Color : tableColor, sd);
      // A cell's content may or may not end its last line; this lets </td> always begin a new one
      // without leaving an empty line.
      if (!aOut.endsWith(kCRLF)) aOut += kCRLF;
      // One step to the left of the current indent, and never less than nothing when the indent is
      // shorter than a step.
      put(QByteArrayView(sd.Indent).first(qMax<qsizetype>(0, sd.Indent.size() - sd.IndentStep.size())), "</td>", kCRLF);
      sd.DecIndent();
    }
    put(sd.Indent, "</tr>", kCRLF);
    sd.DecIndent();
  }
  aOut += sd.Indent + "</table>" + kCRLF;
}

void RVSaveItemToHTMLDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& sd) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  const TRVStyle* st = aData.GetRVStyle();
  // Chosen by payload, which tells the item's class, so the static casts below match. Kinds not
  // named here write nothing.
  switch (it->Payload()) {
    case TRVItemPayload::Break: {
      auto* br = static_cast<TRVBreakItemInfo*>(it);
      const int h = st ? st->GetAsPixelsEx(br->LineWidth, 96) : br->LineWidth;
      if (sd.UseCSS()) {
        // A line thinner than a pixel would disappear, so the height is at least 1.
        QByteArray css = "height: " + QByteArray::number(qMax(h, 1)) + "px; border-width: 0px";
        if (br->Color != clNone)
          css += "; color: " + ColorToCSS(br->Color) + "; background-color: " + ColorToCSS(br->Color);
        else css += "; background-color: " + ColorToCSS(clWindowText);
        aOut += sd.Indent + "<hr style=\"" + css + '"' + sd.GetEndingSlash() + '>';
      } else {
        aOut += sd.Indent + "<hr " + sd.GetNoValueAttribute("noshade") + " size=\"" + QByteArray::number(qMax(h, 1)) +
                '"' + sd.GetEndingSlash() + '>';
      }
      return;
    }
    case TRVItemPayload::Picture: RVSavePictureToHTML(aOut, aData, aItemNo, sd); return;
    case TRVItemPayload::Table: RVSaveTableToHTML(aOut, aData, aItemNo, sd); return;
    // Browsers merge ordinary blanks, so a tab is made of four that do not break. SaveAny turns
    // the entity into its number for XHTML.
    case TRVItemPayload::Tab: aOut += "&nbsp;&nbsp;&nbsp;&nbsp;"; return;
    case TRVItemPayload::Label: RVSaveLabelToHTML(aOut, aData, aItemNo, sd); return;
    case TRVItemPayload::Note: {
      // Text boxes share the payload of notes but have no reference in the text.
      if (it->StyleNo == rvsTextBox) return;
      const char* prefix = it->StyleNo == rvsEndnote ? "_endnote" : it->StyleNo == rvsSidenote ? "_sidenote" : "_footnote";
      // The address uses the position among all notes, the shown text the number within the kind.
      // A third note that is the second footnote gives "#_footnote2" with the text 2.
      const int index = sd.NoteIndexes.value(it, 0);
      const int number = sd.NoteNumbers.value(it, index + 1);
      aOut += QByteArray("<a href=\"#") + prefix + QByteArray::number(index) + "\">" + QByteArray::number(number) +
              "</a>";
      return;
    }
    case TRVItemPayload::NoteReference: {
      // This item stands inside the note's own document, so the note is found as the parent item
      // there; with none the number shown is 1.
      TCustomRVItemInfo* note = aData.GetParentItem();
      const int number = note ? sd.NoteNumbers.value(note, 1) : 1;
      aOut += QByteArray::number(number);
      return;
    }
    case TRVItemPayload::Marker: {
      // When markers are saved as list elements, the <li> already stands for them and no text may
      // be added.
      if (sd.ListMarkerSavingType != TRVHTMLListMarkerSavingType::rvhtmlmstAsText || !st) return;
      auto* m = static_cast<TRVMarkerItemInfo*>(it);
      const TRVListLevel* l = MarkerLevel(*st, m);
      if (!l || m->MarkerText.isEmpty()) return;
      const QByteArray css = RVListLevelMarkerTextCSS(*st, *l);
      if (css.isEmpty()) return;
      // The same table as for the list elements, with the CSS text as key; what is not in it is
      // written into the span.
      const int idx = sd.FListBullets.indexOf(css);
      aOut += idx >= 0 ? QByteArray("<span class=\"bullet" + QByteArray::number(idx) + "\">")
                      : QByteArray("<span style=\"" + css + "\">");
      aOut += TextToHTML(m->MarkerText, false, false, false, false, true, false, sd.IsUTF8(), l->Font.FontName);
      aOut += "</span>";
      return;
    }
    default: return;
  }
}

// ------------------------------------------------------------------ control

TRVHTMLSaveControl::TRVHTMLSaveControl(TRVDocumentData& aDocument) : Document(aDocument) {}

void TRVHTMLSaveControl::Prepare(TRVHTMLSavingData& sd, const QString& aPath) const {
  // Copies the control's settings for one save. The callers run it after AssignHTMLOptions or
  // AssignProps, so the values set here win.
  sd.LeftMargin = LeftMargin;
  sd.TopMargin = TopMargin;
  sd.RightMargin = RightMargin;
  sd.BottomMargin = BottomMargin;
  sd.Path = aPath;
  sd.BiDiMode = BiDiMode;
  sd.PercentEncodedURL = PercentEncodedURL;
  // The control's own image list has priority; the document's is the fallback.
  sd.ImageList = ImageList ? ImageList : Document.ImageList;
  sd.StretchStart = StretchStart;
}

bool TRVHTMLSaveControl::Run(QIODevice& aStream, TRVHTMLSavingData& sd, TRVHTMLSavingPart aPart) {
  // The document's colour is used unless the control names one.
  const TRVColor color = Color != clNone ? Color : Document.Color;
  return sd.HTMLSavingType == TRVHTMLSavingType::rvhtmlstNormal
             ? ::SaveHTMLToStreamEx(Document, aStream, color, Background, sd, aPart)
             : ::SaveHTMLToStream(Document, aStream, color, Background, sd, aPart);
}

bool TRVHTMLSaveControl::RunEx(QIODevice& aStream, std::vector<QByteArray>* aParts, const QString& aPath,
                               const QString& aTitle, const QString& aImagesPrefix, const QString& aExtraStyles,
                               const QString& aExternalCSS, const QString& aCPPrefix, TRVSaveOptions aOptions) {
  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(aOptions);
  // Set after the options are assigned, so the writer with CSS is used whatever they contain.
  sd.HTMLSavingType = TRVHTMLSavingType::rvhtmlstNormal;
  sd.Title = aTitle;
  sd.ImagesPrefix = aImagesPrefix;
  sd.ExtraStyles = aExtraStyles;
  sd.ExternalCSSFileName = aExternalCSS;
  sd.CheckpointsPrefix = aCPPrefix;
  Prepare(sd, aPath);
  // With nullptr the page goes to the stream; otherwise it ends up in the parts and the stream
  // gets nothing.
  sd.RootParts = aParts;
  return Run(aStream, sd, RVSavingPartOf(aOptions));
}

bool TRVHTMLSaveControl::SaveHTMLToStreamEx(QIODevice& aStream, const QString& aPath, const QString& aTitle,
                                            const QString& aImagesPrefix, const QString& aExtraStyles,
                                            const QString& aExternalCSS, const QString& aCPPrefix,
                                            TRVSaveOptions aOptions) {
  return RunEx(aStream, nullptr, aPath, aTitle, aImagesPrefix, aExtraStyles, aExternalCSS, aCPPrefix, aOptions);
}

bool TRVHTMLSaveControl::SaveHTMLToUtf8StringEx(QString& aHtml, const QString& aPath, const QString& aTitle,
                                                const QString& aImagesPrefix, const QString& aExtraStyles,
                                                const QString& aExternalCSS, const QString& aCPPrefix,
                                                TRVSaveOptions aOptions) {
  std::vector<QByteArray> parts;
  QBuffer unused;  // the parts are handed over instead
  unused.open(QIODevice::WriteOnly);
  const bool ok =
      RunEx(unused, &parts, aPath, aTitle, aImagesPrefix, aExtraStyles, aExternalCSS, aCPPrefix, aOptions);
  // The text is filled even when the save failed, with what was written by then; the result tells
  // the caller.
  aHtml = RVUtf8PartsToString(parts);
  // A long document's bytes are given back on a thread of their own: that
  // takes long, and the caller waits for the text only.
  constexpr qsizetype kReleasedAsideFrom = qsizetype(1) << 22;
  // The parts may be moved away only now that the text is made. Below 4194304 characters, or with
  // one part, they are freed here as usual.
  if (parts.size() > 1 && aHtml.size() >= kReleasedAsideFrom) XqvReleaseAside(std::move(parts));
  return ok;
}

bool TRVHTMLSaveControl::SaveHTMLEx(const QString& aFileName, const QString& aTitle, const QString& aImagesPrefix,
                                    const QString& aExtraStyles, const QString& aExternalCSS,
                                    const QString& aCPPrefix, TRVSaveOptions aOptions) {
  QFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The folder of the file is passed as the path for pictures. A failed save skips the flush, and
  // a failed flush fails the save.
  return SaveHTMLToStreamEx(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'), aTitle, aImagesPrefix,
                            aExtraStyles, aExternalCSS, aCPPrefix, aOptions) &&
         f.flush();
}

bool TRVHTMLSaveControl::SaveHTMLToStream(QIODevice& aStream, const QString& aPath, const QString& aTitle,
                                          const QString& aImagesPrefix, TRVSaveOptions aOptions) {
  TRVHTMLSavingData sd;
  sd.AssignHTMLOptions(aOptions);
  // Set after the options, as in RunEx, so this call always uses the simplified writer.
  sd.HTMLSavingType = TRVHTMLSavingType::rvhtmlstSimplified;
  sd.Title = aTitle;
  sd.ImagesPrefix = aImagesPrefix;
  // Checkpoints without a name of their own get this fixed prefix, as this call has no argument
  // for one.
  sd.CheckpointsPrefix = QStringLiteral("RichViewCheckpoint");
  Prepare(sd, aPath);
  return Run(aStream, sd, RVSavingPartOf(aOptions));
}

bool TRVHTMLSaveControl::SaveHTML(const QString& aFileName, const QString& aTitle, const QString& aImagesPrefix,
                                  TRVSaveOptions aOptions) {
  QFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return SaveHTMLToStream(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'), aTitle, aImagesPrefix,
                          aOptions) &&
         f.flush();
}

bool TRVHTMLSaveControl::SaveHTMLToStreamWithProperties(QIODevice& aStream, const QString& aPath,
                                                        TRVHTMLSavingPart aPart) {
  TRVHTMLSavingData sd;
  // Here the properties decide which writer Run takes; the other calls fix it themselves. Title,
  // description and author come from the document instead of arguments.
  sd.AssignProps(HTMLSaveProperties);
  sd.Title = Document.DocParameters.Title;
  sd.Description = Document.DocParameters.Comments;
  sd.Author = Document.DocParameters.Author;
  Prepare(sd, aPath);
  return Run(aStream, sd, aPart);
}

bool TRVHTMLSaveControl::SaveHTMLWithProperties(const QString& aFileName, TRVHTMLSavingPart aPart) {
  // As in the other file versions, the old content is gone once the file is open, even if the save
  // then fails.
  QFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return SaveHTMLToStreamWithProperties(f, QFileInfo(aFileName).absolutePath() + QLatin1Char('/'), aPart) &&
         f.flush();
}
