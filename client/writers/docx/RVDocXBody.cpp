// The body walk: paragraphs and their properties, runs, text, symbol-font
// text, breaks, bookmarks, hyperlinks and direction overrides, the page
// background and the section properties of the main document.
#include "RVDocXStyles.h"
#include "Xqv.Saturate.h"
#include "RVDocXWriter.h"
#include "RVLinkTargets.h"
#include "RVOOXMLHelpers.h"
#include "RVRTFFuncs.h"
#include "RVRTFStyles.h"
#include "RVSaveProgress.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"

namespace {

QByteArray Num(qint64 v) { return QByteArray::number(v); }

constexpr quint8 kSymbolCharset = 2;

bool IsHeaderPart(TRVDocXPart p) {
  return p == TRVDocXPart::rvdocxpHeader || p == TRVDocXPart::rvdocxpHeader1 || p == TRVDocXPart::rvdocxpHeaderEven;
}
bool IsFooterPart(TRVDocXPart p) {
  return p == TRVDocXPart::rvdocxpFooter || p == TRVDocXPart::rvdocxpFooter1 || p == TRVDocXPart::rvdocxpFooterEven;
}

// A text style whose text this format writes: no code option, or WordprocessingML.
bool WritesToDocX(const TFontInfo& f) {
  // A style marked as code for some other format fails this test, and Run then leaves out the
  // content of its items.
  const quint8 code = f.Options & rvteoCodeOptions;
  return code == 0 || code == rvteoDocXCode || code == rvteoDocXInRunCode;
}

QByteArray BreakElement(const TCustomRVItemInfo* it) {
  // Without a clear option this is a plain line break; with one, the text after it continues below
  // the floating objects on that side, or on both sides for "all".
  const bool left = it->ItemOptions & rvioClearLeft, right = it->ItemOptions & rvioClearRight;
  if (!left && !right) return "<w:br/>";
  return QByteArray("<w:br w:type=\"textWrapping\" w:clear=\"") + (left && right ? "all" : left ? "left" : "right") +
         "\"/>";
}

// One call of SaveOOXMLDocumentToStream; nested calls have their own.
class TWalk {
 public:
  // Dereferences the style sheet, so the caller must have checked that the document has one.
  // mainPart is set just for the root walk of the main part, which alone writes the body element,
  // the background, the section properties and the progress.
  TWalk(QByteArray& aOut, TCustomRVData& aData, const QString& aPath, const TRVSaveSelection* aSelection, bool aRoot,
        bool aInCell, bool aHidden, TRVColor aColor, TRVDocXSavingData& aSD)
      : o(aOut),
        d(aData),
        st(*aData.GetRVStyle()),
        root(aData.GetRootData()),
        hooks(RVSaveHooksOf(aData)),
        sd(aSD),
        path(aPath),
        sel(aSelection),
        rootDoc(aRoot),
        inCell(aInCell),
        hidden(aHidden),
        color(aColor),
        useTemplates(root && root->UseStyleTemplates),
        mainPart(aRoot && aSD.CurPart == TRVDocXPart::rvdocxpMain) {}

  void Run();

 private:
  QByteArray& o;
  TCustomRVData& d;
  TRVStyle& st;
  TRVDocumentData* root;
  TRVSaveHooks* hooks;
  TRVDocXSavingData& sd;
  QString path;
  const TRVSaveSelection* sel;
  bool rootDoc, inCell, hidden;
  TRVColor color;
  bool useTemplates;
  bool mainPart;

  // The saved range, set by Run. Text uses it to cut the first and last items when there is a
  // selection.
  int first = 0, last = -1, startOffs = 0, endOffs = 0;
  bool paraOpen = false;
  int paraStyle = -1;
  // The first item of the paragraph in which the range starts, or -1 once ParaProps has used it.
  int pendingFirst = -1;
  // The hyperlink element now open and the values it was written with; the next item is compared
  // with them to see whether it can join.
  bool linkOpen = false;
  QString linkUrl, linkAnchor, linkExtras;
  int bdo = 0;  // 0 none, 1 left to right, 2 right to left

  int TextStyleOf(int i);
  bool ItemHidden(int i, int aStyleNo) const;
  void CloseBdo();
  void CloseLink();
  void ClosePara();
  void OpenPara(int i);
  QByteArray ParaProps(int i);
  void Hyperlink(int i);
  void Direction(int aStyleNo);
  void Text(int i, int aStyleNo);
  void Other(int i, int aStyleNo);
  bool FromHook(int i, QString& aOut);
  void SectionProperties();
};

// Returns -1 for an item without a text style. A number past the end of the style list falls back
// to style 0, so callers can index TextStyles with any result that is not negative.
int TWalk::TextStyleOf(int i) {
  const int s = d.ReconcileItemTextStyle(i);
  if (s < 0) return -1;
  return s < st.TextStyles.Count() ? s : 0;
}

// An item is hidden by its parent, by its own option or by its text style; any one is enough.
bool TWalk::ItemHidden(int i, int aStyleNo) const {
  if (hidden || (d.GetItem(i)->ItemOptions & rvioHidden)) return true;
  return aStyleNo >= 0 && aStyleNo < st.TextStyles.Count() && st.TextStyles[aStyleNo].IsHidden();
}

void TWalk::CloseBdo() {
  if (bdo) o += "</w:bdo>";
  bdo = 0;
}

void TWalk::CloseLink() {
  // The direction element lies inside the hyperlink, so it has to be closed first or the tags
  // would cross.
  CloseBdo();
  if (linkOpen) o += "</w:hyperlink>";
  linkOpen = false;
  linkUrl.clear();
  linkAnchor.clear();
  linkExtras.clear();
}

void TWalk::ClosePara() {
  // Does nothing when no paragraph is open, so Run and OpenPara can call it without asking.
  if (!paraOpen) return;
  CloseLink();
  o += "</w:p>";
  paraOpen = false;
  paraStyle = -1;
}

// Builds the w:pPr element for the paragraph opened at item i, or nothing when there are no
// properties to write. The pieces are collected in a convenient order and sorted at the end, and
// the finished text is cached for similar paragraphs.
QByteArray TWalk::ParaProps(int i) {
  // A selection may start in the middle of a paragraph. If it starts at item 7 and the paragraph
  // begins with a list marker at item 5, f is 5 and the numbering is still found. Resetting the
  // field keeps later paragraphs on their own first item.
  const int f = pendingFirst >= 0 ? pendingFirst : i;
  pendingFirst = -1;
  int paraNo = d.GetItemPara(i);
  if (paraNo < 0 || paraNo >= st.ParaStyles.Count()) paraNo = 0;
  const TParaInfo& p = st.ParaStyles[paraNo];
  QByteArray r;
  QList<TRVTabInfo> inherited;
  if (useTemplates) {
    const int index = st.StyleTemplates.IndexOfId(p.StyleTemplateId);
    const TRVStyleTemplate* normal = st.StyleTemplates.NormalStyleTemplate();
    // The normal template is the default for paragraphs, so it gets no reference. Other templates
    // are referred to by their index in the collection.
    if (index >= 0 && !(normal && normal->Id == p.StyleTemplateId)) r += DocXIntProp("pStyle", index);
  }
  // The property set and the inherited tabs come out of one call, so both are stored under the
  // same paragraph style number and fetched together.
  auto cached = sd.StyleCache.ParaSets.constFind(paraNo);
  if (cached == sd.StyleCache.ParaSets.constEnd()) {
    cached = sd.StyleCache.ParaSets.insert(paraNo, RVDocXModifiedParaProperties(st, p, useTemplates, &inherited));
    sd.StyleCache.ParaTabs.insert(paraNo, inherited);
  } else {
    inherited = sd.StyleCache.ParaTabs.value(paraNo);
  }
  TRVPropertySet set = cached.value();
  TCustomRVItemInfo* head = d.GetItem(f);
  const auto* marker = head->StyleNo == rvsListMarker ? dynamic_cast<const TRVMarkerItemInfo*>(head) : nullptr;
  // The code below reads marker whenever level is set, so a level may exist only together with a
  // marker.
  const TRVListLevel* level = RVRTFMarkerLevel(st, marker);
  const int numId = level ? RVDocXMarkerNumId(sd, *marker) : 0;
  // The request is good for one paragraph: it is read and cleared here, before the cache can end
  // the method early.
  const bool pageBreak = sd.SavePageBreakBeforePara;
  sd.SavePageBreakBeforePara = false;
  const QByteArray extra = GetExtraDocXCode(d, TRVDocXSaveArea::rv_docxs_ParaStyle, &d, paraNo, f);
  // The paragraph mark: an empty paragraph takes its text item's look,
  // another one (without a marker) the look of its last text.
  QByteArray mark;
  const int paraLast = d.GetLastParaItem(f);
  const int afterMarker = marker ? f + 1 : f;
  const TCustomRVItemInfo* lastItem = d.GetItem(paraLast);
  // True when the paragraph holds nothing but an empty text item, with or without a list marker
  // before it.
  if (afterMarker == paraLast && lastItem->IsText() && lastItem->ItemText.isEmpty()) {
    const int s = TextStyleOf(paraLast);
    mark = RVDocXRunProperties(d, sd, s, s >= 0 && st.TextStyles[s].Charset == kSymbolCharset,
                               ItemHidden(paraLast, s), {});
  } else if (!marker) {
    // Searches backwards for the last text item. The mark is hidden when that text or the
    // paragraph's last item is hidden.
    for (int k = paraLast; k >= f; --k) {
      if (!d.GetItem(k)->IsText()) continue;
      const int s = TextStyleOf(k);
      mark = RVDocXRunProperties(d, sd, s, s >= 0 && st.TextStyles[s].Charset == kSymbolCharset,
                                 ItemHidden(k, s) || ItemHidden(paraLast, TextStyleOf(paraLast)), {});
      break;
    }
  }
  // Paragraphs of one style, list level and mark look alike: their
  // properties are put in order once.
  QByteArray key;
  // Extra code may differ from one paragraph to the next, so such a paragraph gets no key and
  // bypasses the cache.
  if (extra.isEmpty()) {
    key.reserve(24 + mark.size());
    // Everything that can change the result has to be in the key. Paragraph style 3 with list
    // number 2, level 0, a page break and templates gives "3,2,0,b,t," and then the mark; without
    // list, break and templates it is "3,0,-1,,,". A new influence on the result needs a new part
    // here.
    key += Num(paraNo) + ',' + Num(numId) + ',' + Num(level ? marker->Level : -1) + (pageBreak ? ",b," : ",,") +
           (useTemplates ? "t," : ",");
    key += mark;
    const auto hit = sd.StyleCache.ParaProperties.constFind(key);
    if (hit != sd.StyleCache.ParaProperties.constEnd()) return hit.value();
  }
  int minTab = 0;
  if (level) {
    // The list level supplies the indents of a numbered paragraph, so its own are dropped. With a
    // first indent of -18 and a left indent of 36, minTab is 18.
    set &= ~(RVProp(rvpiFirstIndent) | RVProp(rvpiLeftIndent));
    minTab = XqvSatAdd(level->FirstIndent, level->LeftIndent);
  }
  r += GetOOXMLStr(p, st, minTab, useTemplates ? &inherited : nullptr, set);
  // Levels count from 0, hence the cap at RVMaxListLevels - 1.
  if (level && numId > 0)
    r += "<w:numPr><w:ilvl w:val=\"" + Num(qMin(marker->Level, RVMaxListLevels - 1)) + "\"/><w:numId w:val=\"" +
         Num(numId) + "\"/></w:numPr>";
  if (pageBreak) r += "<w:pageBreakBefore/>";
  r += extra;
  r += mark;
  // WordprocessingML prescribes the order of the elements within w:pPr, so they are sorted here.
  // An empty set gives no element at all.
  const QByteArray result = r.isEmpty() ? QByteArray() : "<w:pPr>" + RVDocXOrderParaProperties(r) + "</w:pPr>";
  if (!key.isEmpty()) sd.StyleCache.ParaProperties.insert(key, result);
  return result;
}

// Closes the paragraph before it, then writes the start tag and the properties; the properties
// must come before any run.
void TWalk::OpenPara(int i) {
  ClosePara();
  o += "<w:p>";
  paraOpen = true;
  paraStyle = d.GetItemPara(i);
  o += ParaProps(i);
  const TCustomRVItemInfo* it = d.GetItem(i);
  // The clearing has to be done by a break inside a run. Its size of 1 means half a point, which
  // keeps the extra line very low.
  if (it->ItemOptions & (rvioClearLeft | rvioClearRight))
    o += "<w:r><w:rPr><w:sz w:val=\"1\"/></w:rPr>" + BreakElement(it) + "</w:r>";
}

// Opens, continues or closes the hyperlink element around item i. Neighbouring items with equal
// address, anchor and extras share one element.
void TWalk::Hyperlink(int i) {
  TCustomRVItemInfo* it = d.GetItem(i);
  if (!it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st)) {
    CloseLink();
    return;
  }
  QString target, extras;
  // The number advances for every jump item, including one that joins the open element or ends up
  // without a target.
  const int id = sd.HyperlinkNo++;
  if (hooks && hooks->OnWriteHyperlink) {
    hooks->OnWriteHyperlink(id, d, i, TRVSaveFormat::rvsfDocX, target, extras);
  } else {
    target = it->Tag;
    QString hint;
    if (it->GetExtraStrProperty(rvespHint, hint) && !hint.isEmpty())
      extras = QStringLiteral("w:tooltip=\"") + DocXEscapeUnicode(hint) + QLatin1Char('"');
  }
  QString url, anchor;
  RVSplitLinkTarget(target, url, anchor);
  if (url.size() >= 2 && url[1] == QLatin1Char(':')) url.prepend(QLatin1String("file:///"));
  // A link inside the document goes to the bookmark its checkpoint became.
  if (url.isEmpty() && !anchor.isEmpty()) anchor = RTFMakeBookmarkName(anchor);
  if (linkOpen && url == linkUrl && anchor == linkAnchor && extras == linkExtras) return;
  // This also closes an open direction element, so Run calls Direction after Hyperlink.
  CloseLink();
  if (url.isEmpty() && anchor.isEmpty()) return;
  o += "<w:hyperlink";
  if (!url.isEmpty()) {
    // The address goes into the current part's list and the element refers to it by its position,
    // counted from 1 because the size is read after appending.
    QStringList& links = sd.CurCatalog().Hyperlinks();
    links.append(url);
    o += " r:id=\"" + RVDocXHyperlinkRelId(int(links.size())) + "\"";
  }
  if (!extras.isEmpty()) o += ' ' + extras.toUtf8();
  if (!anchor.isEmpty()) o += " w:anchor=\"" + DocXEncodeURL(anchor, sd.PercentEncodedURL) + "\"";
  o += '>';
  linkOpen = true;
  linkUrl = url;
  linkAnchor = anchor;
  linkExtras = extras;
}

// Keeps one w:bdo element open across items of the same direction. An item without a text style,
// or with a style that sets no direction, closes it.
void TWalk::Direction(int aStyleNo) {
  int want = 0;
  if (aStyleNo >= 0) {
    const TRVBiDiMode m = st.TextStyles[aStyleNo].BiDiMode;
    want = m == TRVBiDiMode::rvbdLeftToRight ? 1 : m == TRVBiDiMode::rvbdRightToLeft ? 2 : 0;
  }
  if (want == bdo) return;
  CloseBdo();
  if (want) o += QByteArray("<w:bdo w:val=\"") + (want == 1 ? "ltr" : "rtl") + "\">";
  bdo = want;
}

// Offers the item to the save handler. True means that the handler has replaced the default output
// and aOut holds its text; on false, aOut is to be ignored.
bool TWalk::FromHook(int i, QString& aOut) {
  if (!hooks || !hooks->OnSaveItemToFile) return false;
  bool doDefault = true;
  aOut.clear();
  hooks->OnSaveItemToFile(path, d, i, TRVSaveFormat::rvsfDocX, true, aOut, doDefault);
  return !doDefault;
}

void TWalk::Text(int i, int s) {
  const TFontInfo& f = st.TextStyles[s];
  const quint8 code = f.Options & rvteoCodeOptions;
  QString text = d.GetItemText(i);
  if (sel) {
    // Text offsets count from 1. For "Hello" with start 3 and end 5, from is 2 and to is 4, which
    // leaves "ll". Items between the first and the last are kept whole.
    const int from = i == first ? startOffs - 1 : 0;
    const int to = i == last ? endOffs - 1 : int(text.size());
    text = text.mid(qMax(0, from), qMax(0, to - from));
  }
  QString hooked;
  const bool fromHook = FromHook(i, hooked);
  if (fromHook) text = hooked;
  // Handler output and code text are markup already and go out without escaping.
  const bool raw = fromHook || code != 0;
  // Code of this kind stands outside any run and brings its own elements; the in-run kind
  // continues below and is wrapped in w:r.
  if (code == rvteoDocXCode) {
    o += text.toUtf8();
    return;
  }
  const bool symbol = f.Charset == kSymbolCharset;
  o += "<w:r>" + RVDocXRunProperties(d, sd, s, symbol, ItemHidden(i, s), {});
  if (raw) {
    o += text.toUtf8();
  } else if (symbol) {
    const QByteArray font = DocXEscapeText(f.FontName);
    // Each character becomes a symbol element with the font name and a code of at least four
    // hexadecimal digits, for example "00B7".
    for (QChar ch : text)
      o += "<w:sym w:font=\"" + font + "\" w:char=\"" +
           QByteArray::number(ch.unicode(), 16).toUpper().rightJustified(4, '0') + "\"/>";
  } else {
    DocXWriteTextElement(o, "w:t", DocXEscapeText2(text));
  }
  o += "</w:r>";
}

// Writes an item that is not text in up to three steps: markup before the run, the run itself, and
// markup after it. Some items have just the outer two, and for them an empty run is avoided.
void TWalk::Other(int i, int s) {
  TCustomRVItemInfo* it = d.GetItem(i);
  it->SaveOOXMLBeforeRun(o, d, i, sd, hidden);
  if (!it->GetBoolValue(TRVItemBoolProperty::rvbpDocXOnlyBeforeAfter)) {
    QByteArray additional;
    // The general extra properties step in when the item does not supply its own.
    if (!it->GetAdditionalOOXMLRunProperties(d, i, sd, additional))
      additional = RVDocXDefaultAdditionalRunProperties(d, i);
    o += "<w:r>" + RVDocXRunProperties(d, sd, s, false, ItemHidden(i, s), additional);
    QString hooked;
    if (FromHook(i, hooked)) o += hooked.toUtf8();
    else RVSaveItemToOOXML(o, d, i, sd, hidden);
    o += "</w:r>";
  }
  it->SaveOOXMLAfterRun(o, d, i, sd, hidden);
}

void TWalk::SectionProperties() {
  const QByteArray extra = GetExtraDocXCode(d, TRVDocXSaveArea::rv_docxs_SectProps, root, -1, -1);
  const bool params = root && (root->RTFOptions & rvrtfSaveDocParameters);
  const bool notes = HasOOXMLChangedNoteProperties(st);
  // Without page parameters, prepared section text, extra code or changed note settings the
  // element is left out.
  if (!params && sd.SectProps.isEmpty() && extra.isEmpty() && !notes) return;
  o += "<w:sectPr>" + sd.SectProps;
  // The schema fixes the order within w:sectPr: note settings stand before page size and margins,
  // and w:titlePg after them.
  SaveOOXMLNoteProperties(o, st, false, false, false);
  if (params) {
    const TRVDocParameters& p = root->DocParameters;
    // Converts pixels at 96 per inch to twentieths of a point at 1440 per inch, a factor of 15: 96
    // becomes 1440.
    auto tw = [](int aPixels) { return Num(RVMulDiv(aPixels, 1440, 96)); };
    o += "<w:pgSz w:w=\"" + tw(p.PageWidth) + "\" w:h=\"" + tw(p.PageHeight) + "\"" +
         (p.Landscape ? " w:orient=\"landscape\"" : "") + "/><w:pgMar w:top=\"" + tw(p.TopMargin) + "\" w:right=\"" +
         tw(p.RightMargin) + "\" w:bottom=\"" + tw(p.BottomMargin) + "\" w:left=\"" + tw(p.LeftMargin) +
         "\" w:header=\"" + tw(p.HeaderY) + "\" w:footer=\"" + tw(p.FooterY) + "\" w:gutter=\"0\"/>";
    if (p.TitlePage) o += "<w:titlePg/>";
  }
  o += extra + "</w:sectPr>";
}

void TWalk::Run() {
  const char* rootElement = IsHeaderPart(sd.CurPart) ? "hdr" : IsFooterPart(sd.CurPart) ? "ftr" : "document";
  if (rootDoc) {
    // The cached texts are keyed by style numbers, which mean something within one style sheet
    // only. Nested walks, such as those for cells, do not clear the cache and so share it.
    sd.StyleCache.Clear();
    o += kDocXXmlDeclaration;
    o += QByteArray("<w:") + rootElement + ' ' +
         DocXNamespaces({"o", "r", "m", "v", "wp", "w10", "w", "wp14", "w14", "wne", "wps", "mc"}) +
         " mc:Ignorable=\"wp14\">";
    if (mainPart) {
      if (color != clNone && color != clWindow) o += "<w:background w:color=\"" + DocXColorText(color, true) + "\"/>";
      o += "<w:body>";
    }
  }
  TRVSaveRange range;
  if (RVGetSaveRange(d, sel, range)) {
    first = range.First;
    last = range.Last;
    startOffs = range.StartOffs;
    endOffs = range.EndOffs;
    if (mainPart) {
      // The object is kept in the saving data and not in this walk, with its on state copied to
      // CallProgress; the total is the number of items in the range, not in the document.
      sd.Progress = std::make_unique<TRVSaveProgress>(hooks, TRVLongOperation::rvloDocXWrite, last - first + 1, 0);
      sd.CallProgress = sd.Progress->IsOn();
    }
    const bool topLevel = &d == d.GetRootData();
    // Looks up the true start of the paragraph, which can lie before the range; ParaProps needs it
    // for the marker and the mark.
    pendingFirst = d.GetFirstParaItem(first);
    for (int i = first; i <= last; ++i) {
      TCustomRVItemInfo* it = d.GetItem(i);
      // A break before the very first item of the top-level document would produce an empty page,
      // so it is ignored. Others get a paragraph of their own.
      if (it->PageBreakBefore() && !(i == 0 && topLevel)) {
        ClosePara();
        o += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        // An item that starts a new line rather than a new paragraph continues in a bare paragraph
        // after the break, without properties of its own.
        if (it->BR()) {
          o += "<w:p>";
          paraOpen = true;
          paraStyle = d.GetItemPara(i);
        }
      }
      if (!it->GetBoolValue(TRVItemBoolProperty::rvbpDocXInRun)) {
        // An item that cannot stand in a run is written between paragraphs. It also uses up
        // pendingFirst, so the next paragraph starts from its own first item.
        ClosePara();
        RVSaveItemToOOXML(o, d, i, sd, hidden);
        pendingFirst = -1;
      } else {
        bool opened = false;
        // A paragraph is opened for the first item, for an item that begins one, and for any item
        // that follows a block.
        if (i == first || (!it->SameAsPrev() && !it->BR()) || !paraOpen) {
          OpenPara(i);
          opened = true;
        }
        const int s = it->IsText() || it->GetAssociatedTextStyleNo() >= 0 ? TextStyleOf(i) : -1;
        // The order matters: the hyperlink encloses the direction element, and that one encloses
        // the break, the bookmark and the run.
        Hyperlink(i);
        Direction(s);
        // When the paragraph has just been opened, OpenPara has already written any clearing
        // break, and a second one would add a line.
        if (it->BR() && !opened) o += "<w:r>" + BreakElement(it) + "</w:r>";
        // Written before the style test, so a bookmark survives even when the item's content is
        // left out.
        o += GetOOXMLCheckpointStr(it->Checkpoint.get(), sd);
        if (s < 0 || WritesToDocX(st.TextStyles[s])) {
          if (it->IsText()) Text(i, s);
          else Other(i, s);
        }
      }
      if (sd.Progress && mainPart) sd.Progress->Step(i - first);
    }
    // Noted before the end checkpoint is handled, because a bookmark paragraph written for it
    // already gives a cell its closing paragraph.
    bool endsWithBlock = !paraOpen;
    if (d.EndCheckpoint && range.ReachesEnd(d)) {
      const QByteArray mark = GetOOXMLCheckpointStr(d.EndCheckpoint.get(), sd);
      // After a block there is no paragraph to hold the bookmark, so it gets one.
      if (!paraOpen && !mark.isEmpty()) {
        o += "<w:p>" + mark + "</w:p>";
        endsWithBlock = false;
      } else {
        o += mark;
      }
    }
    ClosePara();
    // A cell ends with a paragraph.
    if (inCell && endsWithBlock) o += hidden ? "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>" : "<w:p/>";
  }
  if (rootDoc) {
    if (mainPart) {
      SectionProperties();
      o += "</w:body>";
    }
    o += QByteArray("</w:") + rootElement + '>';
  }
}

}  // namespace

void SaveOOXMLDocumentToStream(QByteArray& aOut, TCustomRVData& aData, const QString& aPath,
                               const TRVSaveSelection* aSelection, bool aRootDocument, bool aInCell,
                               bool aHiddenParent, TRVColor aColor, TRVDocXSavingData& aSavingData) {
  // Has to come before the walk is created, as its constructor dereferences the style sheet.
  if (!aData.GetRVStyle()) throw ERichTextError(QStringLiteral("The document has no style sheet"));
  TWalk walk(aOut, aData, aPath, aSelection, aRootDocument, aInCell, aHiddenParent, aColor, aSavingData);
  walk.Run();
}

// Writes a checkpoint as an empty bookmark whose start and end share one id. The counter in the
// saving data keeps ids distinct for everything written with it. Names pass through the same
// function as internal link anchors in Hyperlink, so the two must be changed together.
QByteArray GetOOXMLCheckpointStr(const TRVCheckpoint* aCheckpoint, TRVDocXSavingData& sd) {
  if (!aCheckpoint || aCheckpoint->Name.isEmpty()) return {};
  const QByteArray name = DocXEscapeText2(RTFMakeBookmarkName(aCheckpoint->Name));
  const QByteArray id = Num(sd.BookmarkIndex++);
  return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + name + "\"/><w:bookmarkEnd w:id=\"" + id + "\"/>";
}

QByteArray RVDocXRunProperties(TCustomRVData& aData, TRVDocXSavingData& sd, int aTextStyleNo, bool aSymbol,
                               bool aHidden, const QByteArray& aAdditional) {
  const TRVStyle& st = *aData.GetRVStyle();
  // A style number past the end counts as no style, and the result then holds the additional and
  // hidden properties alone.
  if (aTextStyleNo >= st.TextStyles.Count()) aTextStyleNo = -1;
  const TRVSaveHooks* hooks = RVSaveHooksOf(aData);
  // Runs of one style look alike, unless extra code or an item adds to them.
  const bool cacheable = aAdditional.isEmpty() && !(hooks && hooks->OnSaveDocXExtra);
  // Packs style and flags into one number: style 5 with symbol and hidden gives 5 * 4 + 2 + 1 =
  // 23. The cast turns -1 into a large value that no real style has.
  const quint64 key = quint64(quint32(aTextStyleNo)) << 2 | (aSymbol ? 2 : 0) | (aHidden ? 1 : 0);
  if (cacheable) {
    const auto it = sd.StyleCache.RunProperties.constFind(key);
    if (it != sd.StyleCache.RunProperties.constEnd()) return it.value();
  }
  const TRVDocumentData* root = aData.GetRootData();
  const bool templates = root && root->UseStyleTemplates;
  QByteArray r = aAdditional;
  if (aTextStyleNo >= 0) {
    const TFontInfo& f = st.TextStyles[aTextStyleNo];
    if (templates) {
      const int index = st.StyleTemplates.IndexOfId(f.StyleTemplateId);
      // A run cannot refer to a paragraph style. The "c" before the index keeps character style
      // ids apart from the bare numbers used for paragraphs.
      if (index >= 0 && st.StyleTemplates[index].Kind != TRVStyleTemplateKind::rvstkPara)
        r += DocXValProp("rStyle", "c" + Num(index));
    }
    auto cached = sd.StyleCache.TextSets.constFind(aTextStyleNo);
    if (cached == sd.StyleCache.TextSets.constEnd())
      cached = sd.StyleCache.TextSets.insert(aTextStyleNo, RVDocXModifiedTextProperties(st, f, templates));
    TRVPropertySet set = cached.value();
    // The symbol elements written by Text name the font themselves, so the run does not repeat it.
    if (aSymbol) set &= ~RVProp(rvfiFontName);
    r += GetOOXMLStr(f, st, set);
    r += GetExtraDocXCode(aData, TRVDocXSaveArea::rv_docxs_TextStyle, &f, aTextStyleNo, -1);
  }
  if (aHidden) r += "<w:vanish/>";
  if (!r.isEmpty()) r = "<w:rPr>" + RVDocXOrderRunProperties(r) + "</w:rPr>";
  // An empty result is stored too, which spares plain styles the same work next time.
  if (cacheable) sd.StyleCache.RunProperties.insert(key, r);
  return r;
}
