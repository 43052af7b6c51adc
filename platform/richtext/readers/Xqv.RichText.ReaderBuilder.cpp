/*
 * Collects the calls of a format reader into a list of document items, which Finish hands over.
 * Paragraph starts, line breaks, list markers and checkpoints are held as pending flags until
 * Append inserts the next item and turns them into its options. Cells, notes, asides, headers and
 * footers are written into nested data: PushData makes it the current FData and saves the flags,
 * PopData brings the outer ones back. Tables are gathered row by row and laid out in EndTable. The
 * functions at the end read metafile headers, heading names and field instructions.
 */
#include "Xqv.RichText.ReaderBuilder.h"

#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSvgRenderer>
#include <QUrl>

#include <bit>
#include <limits>

namespace {
// The signs repeat every three levels, so level 3 shows the same one as level 0.
const QString kBullets[3] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA")};
constexpr int kListIndent = 24;   // pixels per list level
}  // namespace

// A table while it is being read. Its column count and merged cells are known only when the last
// row is in, so cells wait here as declared, without grid positions, until EndTable places them.
struct TRVFragmentBuilder::TTableBuild {
  struct Cell {
    int ColSpan = 1;
    int RowSpan = 1;
    TRVColor Color = clNone;
    // Null until EndCell stores the finished nested document here.
    std::unique_ptr<TCustomRVData> Data;
  };
  bool Flat = false;   // too deep: cells become paragraphs
  // Set in flat tables as well, where no nested data was pushed, so EndCell has to test Flat
  // before it pops.
  bool InCell = false;
  std::vector<std::vector<Cell>> Rows;
  std::vector<TRVRowLayout> Layouts;   // by row, where the reader gave one
  bool HasLook = false;
  TRVTableLayout Look;
};

// Makes sure that both style collections hold at least one entry, as the bounds below need a valid
// last index. A number out of range is pulled in: 7 with three styles becomes 2.
TRVFragmentBuilder::TRVFragmentBuilder(TRVDocumentData& aRoot, const TRVReaderSettings& aSettings,
                                       TRVReaderFormat aFormat, int aTextStyleNo, int aParaNo, QStringList& aWarnings)
    : FRoot(aRoot),
      FStyle(aRoot.Style()),
      FSettings(aSettings),
      FFormat(aFormat),
      FWarnings(aWarnings),
      FFragment(aRoot.StylePtr()) {
  if (FStyle.TextStyles.Count() == 0) FStyle.TextStyles.Add(TFontInfo());
  if (FStyle.ParaStyles.Count() == 0) FStyle.ParaStyles.Add(TParaInfo());
  FBaseTextStyleNo = qBound(0, aTextStyleNo, FStyle.TextStyles.Count() - 1);
  FBaseParaNo = qBound(0, aParaNo, FStyle.ParaStyles.Count() - 1);
  BaseFont = FStyle.TextStyles[FBaseTextStyleNo];
  BasePara = FStyle.ParaStyles[FBaseParaNo];
  FParaNo = FBaseParaNo;
  FData = &FFragment;
}

// Defined here because TTableBuild is complete only in this file, and deleting a unique_ptr to it
// needs the whole type.
TRVFragmentBuilder::~TRVFragmentBuilder() = default;

// A text already in the list is not added again, and nothing is added once 100 are there, so a
// document with thousands of equal problems gives one line.
void TRVFragmentBuilder::Warn(const QString& aText) {
  if (FWarnings.size() < 100 && !FWarnings.contains(aText)) FWarnings.append(aText);
}

// ------------------------------------------------------------------ styles

TRVFReaderStyleMode TRVFragmentBuilder::StyleMode(bool aText) const {
  if (FFormat != TRVReaderFormat::rvrfRTF && FFormat != TRVReaderFormat::rvrfDocX)
    return aText ? FRoot.RVFTextStylesReadMode : FRoot.RVFParaStylesReadMode;
  switch (aText ? FSettings.RTFTextStyleMode : FSettings.RTFParaStyleMode) {
    case TRVReaderStyleMode::rvrsUseSpecified: return TRVFReaderStyleMode::rvf_sIgnore;
    case TRVReaderStyleMode::rvrsUseClosest: return TRVFReaderStyleMode::rvf_sInsertMap;
    default: return TRVFReaderStyleMode::rvf_sInsertMerge;
  }
}

namespace {

// The style of aStyles that differs from aStyle in the fewest properties.
template <class T>
int Closest(const TRVStyleCollection<T>& aStyles, const T& aStyle, int aDefault) {
  // Counts the bits of the difference mask. The comparison is strict, so among equally close
  // styles the lowest number wins, and with no styles the default is returned.
  int best = aDefault, bestCount = std::numeric_limits<int>::max();
  for (int i = 0; i < aStyles.Count(); ++i) {
    const int n = std::popcount(aStyles[i].DifferentProperties(aStyle));
    if (n < bestCount) {
      best = i;
      bestCount = n;
    }
  }
  return best;
}

}  // namespace

int TRVFragmentBuilder::ClosestTextStyle(const TFontInfo& aFont) const {
  return Closest(FStyle.TextStyles, aFont, FBaseTextStyleNo);
}

int TRVFragmentBuilder::ClosestParaStyle(const TParaInfo& aPara) const {
  return Closest(FStyle.ParaStyles, aPara, FBaseParaNo);
}

// Maps a font to a style number in three ways: the base style, an existing equal style, or one
// found or added. In the second way a font without an equal gets the closest style in RTF and
// DOCX, and the base style in other formats.
int TRVFragmentBuilder::TextStyleNo(const TFontInfo& aFont) {
  // Styles only grow while a fragment is read, so a key seen once keeps its number.
  const QByteArray key = aFont.Key();
  auto it = FTextMap.constFind(key);
  if (it != FTextMap.constEnd()) return *it;
  const bool closest = FFormat == TRVReaderFormat::rvrfRTF || FFormat == TRVReaderFormat::rvrfDocX;
  int no;
  switch (StyleMode(true)) {
    case TRVFReaderStyleMode::rvf_sIgnore: no = FBaseTextStyleNo; break;
    case TRVFReaderStyleMode::rvf_sInsertMap: {
      no = FStyle.TextStyles.FindSuchStyle(aFont);
      if (no < 0) no = closest ? ClosestTextStyle(aFont) : FBaseTextStyleNo;
      break;
    }
    default: no = FStyle.TextStyles.FindOrAdd(aFont); break;
  }
  // The result is remembered under the font's key, so the search through the styles runs once for
  // each distinct font.
  FTextMap.insert(key, no);
  return no;
}

// The paragraph counterpart of TextStyleNo, with a map of its own and the same three ways.
int TRVFragmentBuilder::ParaStyleNo(const TParaInfo& aPara) {
  const QByteArray key = aPara.Key();
  auto it = FParaMap.constFind(key);
  if (it != FParaMap.constEnd()) return *it;
  const bool closest = FFormat == TRVReaderFormat::rvrfRTF || FFormat == TRVReaderFormat::rvrfDocX;
  int no;
  switch (StyleMode(false)) {
    case TRVFReaderStyleMode::rvf_sIgnore: no = FBaseParaNo; break;
    case TRVFReaderStyleMode::rvf_sInsertMap: {
      no = FStyle.ParaStyles.FindSuchStyle(aPara);
      if (no < 0) no = closest ? ClosestParaStyle(aPara) : FBaseParaNo;
      break;
    }
    default: no = FStyle.ParaStyles.FindOrAdd(aPara); break;
  }
  FParaMap.insert(key, no);
  return no;
}

// A level out of range is pulled in, so 9 is read as 6. If the document has a template named
// "heading N", its look is used; otherwise fixed sizes and bold are set, 48 half points being 24
// pt for level 1.
void TRVFragmentBuilder::ApplyHeading(int aLevel, TFontInfo& aFont, TParaInfo& aPara) const {
  aLevel = qBound(1, aLevel, 6);
  aPara.OutlineLevel = aLevel;
  const int t = FStyle.StyleTemplates.FindByName(QStringLiteral("heading %1").arg(aLevel));
  if (t >= 0) {
    const int id = FStyle.StyleTemplates[t].Id;
    aPara.StyleTemplateId = id;
    FStyle.ApplyTemplatesToParaStyle(aPara);
    // Set once more so that the level holds whatever outline level applying the template left.
    aPara.OutlineLevel = aLevel;
    aFont.ParaStyleTemplateId = id;
    FStyle.ApplyTemplatesToTextStyle(aFont);
    return;
  }
  static const int kSizes[6] = {48, 36, 28, 24, 20, 16};   // half points
  aFont.SizeDouble = kSizes[aLevel - 1];
  aFont.Style |= fsBold;
}

// ------------------------------------------------------ paragraphs and runs

void TRVFragmentBuilder::TrimCollapsedSpace() {
  // The flag says that the last character came from collapsed white space. Without this test a
  // trailing blank from text that was not collapsed would be cut too.
  if (!FCollapsedSpace) return;
  FCollapsedSpace = false;
  const int n = FData->ItemCount();
  if (n == 0) return;
  TCustomRVItemInfo* last = FData->GetItem(n - 1);
  if (last->IsText() && last->ItemText.endsWith(QLatin1Char(' '))) {
    last->ItemText.chop(1);
    // An item that was just this blank goes away, unless it is the only item, starts a paragraph
    // or carries a checkpoint, which would be lost with it.
    if (last->ItemText.isEmpty() && n > 1 && !FData->IsParaStart(n - 1) && !last->Checkpoint) FData->DeleteItems(n - 1, 1);
  }
}

// Inserts nothing: it sets the style and a pending flag, and the next Append makes the paragraph.
// Two starts in a row therefore give one paragraph, and a line break still pending is dropped.
void TRVFragmentBuilder::StartParagraph(const TParaInfo& aPara) {
  TrimCollapsedSpace();
  FParaNo = ParaStyleNo(aPara);
  // The first paragraph of a note goes on after the note's number.
  if (FData->ItemCount() == 1 && FData->GetItemStyle(0) == rvsNoteReference && !FDataStack.empty()) {
    // The number is already in place, so it is its style that changes, and clearing the flag lets
    // the text follow on the same line.
    FData->GetItem(0)->ParaNo = FParaNo;
    FParaPending = false;
    FBRPending = false;
    FLastSpace = true;
    return;
  }
  FParaPending = true;
  FBRPending = false;
  FLastSpace = true;
}

void TRVFragmentBuilder::LineBreak() {
  TrimCollapsedSpace();
  if (FParaPending) {
    // A break at the start of a paragraph: an empty line.
    auto item = std::make_unique<TRVTextItemInfo>(TextStyleNo(BaseFont));
    Append(std::move(item));
  }
  FBRPending = true;
  FLastSpace = true;
}

// The one place where pending state becomes item options. It inserts a waiting list marker,
// decides how the item joins the one before it, attaches waiting checkpoints, inserts the item and
// sets the flags for the next. The item belongs to FData afterwards.
void TRVFragmentBuilder::Append(TRVItemPtr aItem) {
  if (!aItem->IsText()) FCollapsedSpace = false;
  const bool full = RVIsFullWidth(aItem.get());
  // The marker waits for the item's first content, so EndList can still drop it when no content
  // came.
  if (FMarkerPending && (FParaPending || FData->ItemCount() == 0 || !full)) {
    FMarkerPending = false;
    if (FOuterList && !FLists.empty()) {
      auto m = std::make_unique<TRVMarkerItemInfo>();
      m->Level = qMin(ListLevel(), RVMaxListLevels - 1);
      const TListBuild& lb = FLists.back();
      m->StartFrom = lb.StartFrom;
      // Only the first marker of a list restarts the count; the later ones go on from it.
      m->Reset = lb.First;
      FLists.back().First = false;
      m->ParaNo = FParaNo;
      // A plain pointer to an item that FData will own. FinishOuterList writes the list number
      // through it, so the marker must still exist when the outermost list ends.
      FOuterList->Markers.push_back(m.get());
      FParaPending = false;
      FBRPending = false;
      FData->InsertItem(FData->ItemCount(), std::move(m));
      FParaPending = false;
    }
  }
  // The joining bits an item arrives with are dropped and worked out anew from the pending flags.
  quint32 opts = aItem->ItemOptions & ~quint32(rvioSameAsPrev | rvioBR);
  // Full-width items stand alone, so one starts a paragraph itself and so does whatever comes
  // after it.
  if (FParaPending || FData->ItemCount() == 0 || full || RVIsFullWidth(FData->GetItem(FData->ItemCount() - 1))) {
    // new paragraph
    if (FPageBreakPending) {
      // The page break is used up by the first item that starts a paragraph here; an item that
      // continues a line leaves it waiting.
      opts |= rvioPageBreakBefore;
      FPageBreakPending = false;
    }
  } else if (FBRPending) {
    opts |= rvioBR;
  } else {
    opts |= rvioSameAsPrev;
  }
  aItem->ItemOptions = opts;
  aItem->ParaNo = FParaNo;
  if (!FPendingCheckpoints.isEmpty()) {
    aItem->Checkpoint = std::make_unique<TRVCheckpoint>();
    // With the names A, B and C waiting, the item gets A, and two empty items carrying B and C are
    // inserted in front of it.
    aItem->Checkpoint->Name = FPendingCheckpoints.takeFirst();
    // Further names on the same spot go on empty items of their own.
    while (!FPendingCheckpoints.isEmpty()) {
      auto extra = std::make_unique<TRVTextItemInfo>(aItem->IsText() ? aItem->StyleNo : TextStyleNo(BaseFont));
      extra->ItemOptions = opts;
      extra->ParaNo = FParaNo;
      extra->Checkpoint = std::make_unique<TRVCheckpoint>();
      extra->Checkpoint->Name = FPendingCheckpoints.takeFirst();
      FData->InsertItem(FData->ItemCount(), std::move(extra));
      // The first extra item has taken over the paragraph start or line break, so the rest, and
      // the item itself, continue its line.
      opts = (opts & ~quint32(rvioBR)) | rvioSameAsPrev;
      aItem->ItemOptions = opts;
    }
  }
  FData->InsertItem(FData->ItemCount(), std::move(aItem));
  FParaPending = full;
  FBRPending = false;
}

// Adds a run of text in one font. With aCollapse, white space is reduced as in HTML, across calls
// too: "a " followed by " b" gives "a b". Without it blanks are kept, tabs become items and
// newlines become line breaks.
void TRVFragmentBuilder::AddText(const QString& aText, const TFontInfo& aFont, bool aCollapse) {
  if (aText.isEmpty()) return;
  if (aCollapse && FLastSpace) {
    // Blanks between blocks: nothing to add.
    bool blank = true;
    for (QChar ch : aText) {
      const char16_t c = ch.unicode();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
        blank = false;
        break;
      }
    }
    // Returning before TextStyleNo keeps a style from being added to the document for text that
    // leaves nothing behind.
    if (blank) return;
  }
  const TFontInfo font = InLink() ? LinkFont(aFont) : aFont;
  // HTML may skip hidden text; RTF and DOCX keep it as hidden text.
  if (font.IsHidden() && FSettings.SkipHiddenText && FFormat != TRVReaderFormat::rvrfRTF &&
      FFormat != TRVReaderFormat::rvrfDocX)
    return;
  const int style = TextStyleNo(font);
  QString run;
  // Appends the gathered run to the last item when the style is equal and nothing is pending;
  // otherwise it makes a new item. Items before FNoMergeBefore are closed to merging, which keeps
  // the text of a link apart from the text around it.
  auto flush = [&] {
    if (run.isEmpty()) return;
    const int n = FData->ItemCount();
    TCustomRVItemInfo* last = n > 0 ? FData->GetItem(n - 1) : nullptr;
    if (last && last->StyleNo == style && !FParaPending && !FBRPending && FPendingCheckpoints.isEmpty() &&
        !FMarkerPending && n > FNoMergeBefore) {
      last->ItemText += run;
    } else {
      auto item = std::make_unique<TRVTextItemInfo>(style);
      item->ItemText = run;
      Append(std::move(item));
    }
    run.clear();
  };
  for (QChar ch : aText) {
    const char16_t c = ch.unicode();
    if (aCollapse && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
      // FLastSpace is also true at the start of a paragraph or line, so leading white space
      // vanishes. FCollapsedSpace marks the blank so that TrimCollapsedSpace can take it back at
      // the end of the paragraph.
      if (!FLastSpace) {
        run += QLatin1Char(' ');
        FLastSpace = true;
        FCollapsedSpace = true;
      }
      continue;
    }
    // Dropping the carriage return makes a CR LF pair count as one line break.
    if (c == '\r') continue;
    if (c == '\t') {
      // The gathered text has to go in before the tab, or the order of the items would be
      // reversed.
      flush();
      auto tab = std::make_unique<TRVTabItemInfo>();
      tab->TextStyleNo = style;
      Append(std::move(tab));
      FLastSpace = false;
      continue;
    }
    if (c == '\n') {
      flush();
      LineBreak();
      continue;
    }
    run += ch;
    FLastSpace = false;
    FCollapsedSpace = false;
  }
  flush();
}

void TRVFragmentBuilder::AddItem(TRVItemPtr aItem, const TFontInfo* aFont) {
  // A negative number means that the item has no text style of its own, so the font is not applied
  // to it.
  if (aFont && aItem->GetAssociatedTextStyleNo() >= 0) aItem->SetAssociatedTextStyleNo(TextStyleNo(*aFont));
  FLastSpace = false;
  Append(std::move(aItem));
}

void TRVFragmentBuilder::AddBreak() {
  auto br = std::make_unique<TRVBreakItemInfo>();
  br->Color = clNone;
  Append(std::move(br));
  FParaPending = true;
}

// The name waits for the next item that Append inserts. Empty names and names above 1024
// characters are ignored.
void TRVFragmentBuilder::AddCheckpoint(const QString& aName) {
  if (aName.isEmpty() || aName.size() > 1024) return;
  FPendingCheckpoints.append(aName);
}

// ------------------------------------------------------------- pictures

bool TRVFragmentBuilder::LoadPictureData(const QByteArray& aBytes, TRVGraphicItemInfo& aItem) {
  if (aBytes.isEmpty() || aBytes.size() > FSettings.MaxPictureBytes) return false;
  QByteArray copy = aBytes;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  // Looks at the head of the data without decoding the picture.
  QByteArray fmt = QImageReader::imageFormat(&buf).toLower();
  if (fmt.isEmpty() || fmt == "svg" || fmt == "svgz") {
    fmt.clear();
    // SVG is text, so it has to show "<svg" within the first 4096 bytes and then load in
    // QSvgRenderer before it is accepted.
    if (aBytes.left(4096).contains("<svg")) {
      QSvgRenderer svg(aBytes);
      if (svg.isValid()) fmt = "svg";
    }
  }
  if (fmt.isEmpty()) return false;
  if (fmt == "jpeg") fmt = "jpg";
  aItem.GraphicData = aBytes;
  aItem.GraphicFormat = QString::fromLatin1(fmt);
  return true;
}

// Handles embedded data, local files and remote addresses. A picture that cannot be loaded from a
// file or address is still added, with its source as name; a broken data: address adds no item, as
// its source names nothing that could be looked up.
void TRVFragmentBuilder::AddPicture(const QString& aSource, const QString& aAlt, const QString& aTitle, int aWidth,
                                    int aHeight, const TFontInfo& aFont) {
  auto pic = std::make_unique<TRVGraphicItemInfo>();
  pic->Alt = aAlt;
  pic->Hint = aTitle;
  pic->ImageWidth = qBound(0, aWidth, 20000);
  pic->ImageHeight = qBound(0, aHeight, 20000);
  const QString src = aSource.trimmed();
  bool loaded = false;
  if (src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
    const int comma = src.indexOf(QLatin1Char(','));
    if (comma > 0) {
      // For "data:image/png;base64,AAAA" the head is "image/png;base64" and the body is "AAAA".
      // Without the ";base64" ending the body is read as percent-encoded bytes.
      const QString head = src.mid(5, comma - 5);
      const QByteArray body = src.mid(comma + 1).toLatin1();
      QByteArray bytes = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                             ? QByteArray::fromBase64(body)
                             : QByteArray::fromPercentEncoding(body);
      loaded = LoadPictureData(bytes, *pic);
    }
    if (!loaded) {
      Warn(QStringLiteral("An embedded picture (data: address) holds no picture; it was left out."));
      return;
    }
  } else {
    const QUrl url(src);
    const QString scheme = url.scheme().toLower();
    // A scheme of one letter is taken as a Windows drive, so "C:/a.png" counts as a local path and
    // not as an address.
    const bool remote = src.startsWith(QLatin1String("//")) ||
                        (scheme.size() > 1 && scheme != QLatin1String("file"));
    pic->ItemText = src;
    if (!remote && !src.isEmpty()) {
      QString path = scheme == QLatin1String("file") ? url.toLocalFile() : src;
      if (QFileInfo(path).isRelative() && !FSettings.BasePath.isEmpty()) path = QDir(FSettings.BasePath).filePath(path);
      QFileInfo fi(path);
      // The path is tried as written first, so a file with a real percent sign in its name is
      // found. After that "my%20pic.png" is tried as "my pic.png".
      if (!fi.exists()) {
        const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
        if (QFileInfo::exists(decoded)) fi = QFileInfo(decoded);
      }
      if (fi.exists() && fi.isFile() && fi.size() <= FSettings.MaxPictureBytes) {
        QFile f(fi.absoluteFilePath());
        // One byte more than the limit is asked for, so that a file too large is refused by the
        // size test in LoadPictureData and is not cut short.
        if (f.open(QIODevice::ReadOnly)) loaded = LoadPictureData(f.read(FSettings.MaxPictureBytes + 1), *pic);
        if (loaded) pic->ImageFileName = fi.absoluteFilePath();
        else Warn(QStringLiteral("The file \"%1\" is no picture; it was not loaded.").arg(src));
      } else {
        Warn(QStringLiteral("The picture \"%1\" was not found.").arg(src));
      }
    }
    // The program's handler gets its turn for remote sources and for files that were not loaded,
    // and may fill the item before it is inserted.
    if (!loaded && FSettings.OnImportPicture) FSettings.OnImportPicture(src, *pic);
  }
  (void)aFont;
  FLastSpace = false;
  Append(std::move(pic));
}

// The result tells whether the bytes themselves were a picture. The item is inserted either way,
// and false is returned even if the handler filled it.
bool TRVFragmentBuilder::AddPictureData(const QByteArray& aBytes, const QString& aName, int aWidth, int aHeight,
                                        const QString& aAlt) {
  auto pic = std::make_unique<TRVGraphicItemInfo>();
  pic->Alt = aAlt;
  pic->ImageWidth = qBound(0, aWidth, 20000);
  pic->ImageHeight = qBound(0, aHeight, 20000);
  const bool loaded = !aBytes.isEmpty() && LoadPictureData(aBytes, *pic);
  if (!loaded) {
    pic->ItemText = aName;
    if (FSettings.OnImportPicture) FSettings.OnImportPicture(aName, *pic);
  }
  FLastSpace = false;
  Append(std::move(pic));
  return loaded;
}

// Metafile bytes are not stored as they come: OnConvertMetafile draws them, and what it returns
// goes through AddPictureData like any other picture.
bool TRVFragmentBuilder::AddMetafileData(const QByteArray& aBytes, const QString& aName, int aWidth, int aHeight,
                                         const QString& aAlt) {
  QByteArray drawn;
  if (!aBytes.isEmpty() && aBytes.size() <= FSettings.MaxPictureBytes && FSettings.OnConvertMetafile &&
      FSettings.OnConvertMetafile(aBytes, drawn) && !drawn.isEmpty() && AddPictureData(drawn, aName, aWidth, aHeight, aAlt))
    return true;
  // Not drawn: the picture keeps its place and name.
  AddPictureData({}, aName, aWidth, aHeight, aAlt);
  if (!FMetafileWarned) {
    FMetafileWarned = true;
    Warn(QStringLiteral("A metafile picture that cannot be drawn was kept as a named picture without data."));
  }
  return false;
}

// ------------------------------------------------------------ hyperlinks

QString TRVFragmentBuilder::LinkTarget(const QString& aHref, bool aBasePathLinks) const {
  if (aBasePathLinks && !FSettings.BasePath.isEmpty() && !aHref.isEmpty() && !aHref.startsWith(QLatin1Char('#')) &&
      QUrl(aHref).isRelative() && QFileInfo(aHref).isRelative())
    return QDir(FSettings.BasePath).filePath(aHref);
  return aHref;
}

TFontInfo TRVFragmentBuilder::LinkFont(const TFontInfo& aFont) const {
  TFontInfo f = aFont;
  f.Jump = true;
  return f;
}

// Remembers where the link starts as an item index and a data pointer. The items are added as
// usual and are turned into a link by EndLink, so the two calls have to be paired, also for inner
// links that only count.
void TRVFragmentBuilder::BeginLink(const QString& aTarget, const QString& aExtras) {
  if (FLinkDepth++ > 0) return;   // links do not nest
  FLinkTarget = aTarget;
  FLinkExtras = aExtras;
  FLinkFirst = FData->ItemCount();
  FLinkData = FData;
  // Text of the link must not be merged into the item before it, or that item would lie outside
  // the range EndLink walks.
  FNoMergeBefore = FData->ItemCount();
}

// Lets the program's handler change style, tag and shown text of one item before they are written
// back.
void TRVFragmentBuilder::ApplyLink(TCustomRVItemInfo& aItem) {
  int style = aItem.StyleNo;
  QString tag = FLinkTarget;
  QString name = aItem.ItemText;
  if (FSettings.OnReadHyperlink) FSettings.OnReadHyperlink(FLinkTarget, FLinkExtras, FFormat, style, tag, name);
  aItem.Tag = tag;
  aItem.ItemText = name;
  // The style number may come from the handler, so it is taken only for text items and only if
  // such a style exists.
  if (aItem.IsText() && style >= 0 && style < FStyle.TextStyles.Count()) aItem.StyleNo = style;
  if (aItem.StyleNo == rvsPicture) {
    // A linked picture is a hot picture.
    auto& pic = static_cast<TRVGraphicItemInfo&>(aItem);
    pic.StyleNo = rvsHotPicture;
  }
}

void TRVFragmentBuilder::EndLink() {
  if (FLinkDepth == 0 || --FLinkDepth > 0) return;
  if (FLinkData != FData) return;   // the link crossed a nested document: dropped
  for (int i = FLinkFirst; i < FData->ItemCount(); ++i) {
    TCustomRVItemInfo* it = FData->GetItem(i);
    // Markers, tables and breaks that fall into the range are not clickable and keep their tags.
    if (it->StyleNo == rvsListMarker || it->StyleNo == rvsTable || it->StyleNo == rvsBreak) continue;
    if (it->StyleNo == rvsPicture) {
      // The model keeps hot pictures in their own class.
      auto hot = std::make_unique<TRVHotGraphicItemInfo>();
      auto& pic = static_cast<TRVGraphicItemInfo&>(*it);
      // Name, paragraph, options and checkpoint are carried over by hand beside Assign, so that
      // the new item takes the exact place of the old one in its line.
      hot->Assign(pic);
      hot->ItemText = pic.ItemText;
      hot->ParaNo = pic.ParaNo;
      hot->ItemOptions = pic.ItemOptions;
      if (pic.Checkpoint) hot->Checkpoint = std::make_unique<TRVCheckpoint>(*pic.Checkpoint);
      FData->ReplaceItem(i, std::move(hot));
      // Replacing the item ends the old one, so the pointer is fetched again before use.
      it = FData->GetItem(i);
    }
    ApplyLink(*it);
  }
  FNoMergeBefore = FData->ItemCount();
}

// ------------------------------------------------------------------ lists

void TRVFragmentBuilder::BeginList(bool aNumbered, int aStartFrom, TRVListType aType) {
  if (FMarkerPending) {
    // An item whose content starts with a nested list: its marker on an empty line.
    AddText(QString(), BaseFont, false);
    auto item = std::make_unique<TRVTextItemInfo>(TextStyleNo(BaseFont));
    Append(std::move(item));
  }
  // Made for the outermost list only; deeper lists add their level to the same one.
  if (FLists.empty()) FOuterList = std::make_unique<TListStyleBuild>();
  TListBuild lb;
  lb.Numbered = aNumbered;
  lb.StartFrom = qBound(0, aStartFrom, 1000000);
  // A numbered list cannot have the bullet type, so such a call is read as decimal.
  lb.Type = aNumbered && aType == TRVListType::rvlstBullet ? TRVListType::rvlstDecimal : aType;
  FLists.push_back(lb);
  const int level = ListLevel();
  if (level >= RVMaxListLevels && !FLevelWarned) {
    FLevelWarned = true;
    Warn(QStringLiteral("Lists nested deeper than %1 levels were kept at level %1.").arg(RVMaxListLevels));
  }
  const int l = qMin(level, RVMaxListLevels - 1);
  // The first list that reaches a level decides its look; later lists at that level within the
  // same outer list share it.
  if (FOuterList && !FOuterList->LevelSet[l]) {
    FOuterList->LevelSet[l] = true;
    while (FOuterList->Info.Levels.size() <= l) FOuterList->Info.Levels.append(TRVListLevel());
    TRVListLevel& lv = FOuterList->Info.Levels[l];
    lv.ListType = lb.Type;
    lv.StartFrom = lb.StartFrom;
    // Puts the level into the pattern: level 0 gives "%0:s.", so each numbered item shows the
    // counter of its own level.
    lv.FormatString = aNumbered ? QStringLiteral("%%1:s.").arg(l) : kBullets[l % 3];
    // Text stands one step right of its marker: level 1 has its marker at 24 and its text at 48
    // pixels.
    lv.LeftIndent = kListIndent * (l + 1);
    lv.MarkerIndent = kListIndent * l;
    lv.FirstIndent = 0;
  }
  FParaPending = true;
}

// A marker still pending belongs to an item without content and is dropped. Extra calls without an
// open list do nothing.
void TRVFragmentBuilder::EndList() {
  if (FLists.empty()) return;
  FMarkerPending = false;
  FLists.pop_back();
  FParaPending = true;
  if (FLists.empty()) FinishOuterList();
}

// Adds the collected list style to the document and gives its number to the markers, whose ListNo
// is not set before this.
void TRVFragmentBuilder::FinishOuterList() {
  if (!FOuterList) return;
  std::unique_ptr<TListStyleBuild> ls = std::move(FOuterList);
  if (ls->Markers.empty()) return;
  // Levels that were filled in only to reach a deeper one get a bullet and the usual indents, so
  // that the style has no blank level.
  for (int l = 0; l < ls->Info.Levels.size(); ++l) {
    if (ls->LevelSet[l]) continue;
    TRVListLevel& lv = ls->Info.Levels[l];
    lv.FormatString = kBullets[l % 3];
    lv.LeftIndent = kListIndent * (l + 1);
    lv.MarkerIndent = kListIndent * l;
  }
  int no;
  // Unless merging is allowed, a numbered list gets a style and an identifier of its own;
  // otherwise two equal lists would share one style. Lists without numbers can share.
  if (ls->Info.HasNumbering() && !TRVStyle::MergeNumberedListStyles) {
    ls->Info.ListID = int(qHash(QString::number(FStyle.ListStyles.Count())) & 0x7FFFFFFF);
    no = FStyle.ListStyles.Add(ls->Info);
  } else {
    no = FStyle.ListStyles.FindOrAdd(ls->Info);
  }
  for (TRVMarkerItemInfo* m : ls->Markers) m->ListNo = no;
}

void TRVFragmentBuilder::BeginListItem() {
  if (FLists.empty()) return;
  FMarkerPending = true;
  FParaPending = true;
}

// Shifts a paragraph by the indent of the current level: 10 pixels at level 1 become 10 + 48 = 58.
// Outside lists it comes back unchanged.
TParaInfo TRVFragmentBuilder::ListPara(const TParaInfo& aPara) const {
  TParaInfo p = aPara;
  if (!FLists.empty()) {
    const int l = qMin(ListLevel(), RVMaxListLevels - 1);
    p.LeftIndent = aPara.LeftIndent + kListIndent * (l + 1);
    p.FirstIndent = 0;
  }
  return p;
}

// ------------------------------------------- lists by definition (RTF, DOCX)

void TRVFragmentBuilder::AddReadList(const QString& aKey, const TRVListInfo& aInfo) {
  // A key given again replaces the earlier definition; beyond 10000 entries further calls are
  // ignored.
  if (FReadLists.size() < 10000) FReadLists.insert(aKey, TRVReadList{aInfo});
}

void TRVFragmentBuilder::AddReadListInstance(const QString& aKey, const TRVReadListInstance& aInstance) {
  if (FReadInstances.size() < 10000) FReadInstances.insert(aKey, aInstance);
}

// Starts a list paragraph from an instance, which points to a definition registered earlier. On
// false nothing was inserted and no paragraph was started, so the caller still has to start one.
bool TRVFragmentBuilder::AddReadListMarker(const QString& aKey, int aLevel, const TParaInfo& aPara) {
  auto inst = FReadInstances.constFind(aKey);
  if (inst == FReadInstances.constEnd()) return false;
  auto def = FReadLists.constFind(inst->ListKey);
  if (def == FReadLists.constEnd() || def->Info.Levels.isEmpty()) return false;
  const TRVListInfo& info = def->Info;
  // Levels beyond those defined use the last one: with three levels, 7 becomes 2.
  const int level = qBound(0, aLevel, int(qMin(info.Levels.size(), qsizetype(RVMaxListLevels))) - 1);
  // A level that shows nothing (no number, no bullet) makes no list paragraph.
  const TRVListLevel& shown = info.Levels[level];
  if (shown.ListType == TRVListType::rvlstBullet && shown.FormatString.isEmpty()) return false;
  // Instances of one definition share its list style (and go on counting)
  // when numbered lists may be reused; otherwise each has its own.
  const bool reuse = FSettings.CanReuseNumberedLists;
  // The prefixes keep definition keys and instance keys apart, as both kinds are stored in the
  // same map.
  const QString styleKey = reuse ? QStringLiteral("d:") + inst->ListKey : QStringLiteral("i:") + aKey;
  int no = FListStyleOf.value(styleKey, -1);
  // A remembered number is checked against the collection before it is used; if it no longer fits,
  // the style is looked up or added again.
  if (no < 0 || no >= FStyle.ListStyles.Count()) {
    TRVListInfo li = info;
    if (reuse) {
      no = FStyle.ListStyles.FindOrAdd(li);
    } else {
      li.ListID = int(qHash(QStringLiteral("%1/%2").arg(FStyle.ListStyles.Count()).arg(aKey)) & 0x7FFFFFFF);
      no = FStyle.ListStyles.Add(li);
    }
    FListStyleOf.insert(styleKey, no);
  }
  auto m = std::make_unique<TRVMarkerItemInfo>();
  m->ListNo = no;
  m->Level = level;
  m->StartFrom = info.Levels[level].StartFrom;
  const int restart = inst->StartOverride[level];
  const QString restartKey = QStringLiteral("%1/%2").arg(aKey).arg(level);
  // An override restarts the count once for each instance and level. Without the set every item of
  // the list would begin at the same number.
  if (restart >= 0 && !FRestarted.contains(restartKey)) {
    FRestarted.insert(restartKey);
    m->Reset = true;
    m->StartFrom = restart;
  }
  StartParagraph(aPara);
  FLastSpace = true;
  Append(std::move(m));
  FLastSpace = true;
  return true;
}

// ---------------------------------------------- style templates of the source

void TRVFragmentBuilder::AddReadStyles(const std::vector<TRVReadStyle>& aStyles) {
  if (!FRoot.UseStyleTemplates) return;
  TRVStyleTemplateCollection& coll = FStyle.StyleTemplates;
  // Names looked up once (documents may carry thousands of styles).
  QHash<QString, int> byName;
  int nextId = 1;
  // Runs backwards, so that of several templates with one name the first stays in the map, because
  // each insert replaces the one before.
  for (int i = coll.Count() - 1; i >= 0; --i) {
    byName.insert(coll[i].Name.toLower(), i);
    nextId = qMax(nextId, coll[i].Id + 1);
  }
  std::vector<std::pair<int, const TRVReadStyle*>> added;   // template index, style
  for (const TRVReadStyle& rs : aStyles) {
    const QString name = rs.Name.trimmed();
    if (name.isEmpty() || FTemplateIds.contains(rs.Key)) continue;
    const bool text = rs.Kind == TRVStyleTemplateKind::rvstkText;
    const TRVReaderStyleMode mode = text ? FSettings.RTFTextStyleMode : FSettings.RTFParaStyleMode;
    if (mode == TRVReaderStyleMode::rvrsUseSpecified) continue;
    const auto existing = byName.constFind(name.toLower());
    if (existing != byName.constEnd()) {
      FTemplateIds.insert(rs.Key, coll[*existing].Id);
      continue;
    }
    if (mode != TRVReaderStyleMode::rvrsAddIfNeeded || coll.Count() >= 10000) continue;
    TRVStyleTemplate t;
    // Ids are counted up from above the highest one in use, so a new template does not take the id
    // of an old one.
    t.Id = nextId++;
    t.Name = name;
    t.Kind = rs.Kind;
    t.TextStyle = rs.Font;
    t.ParaStyle = rs.Para;
    t.ValidTextProperties = rs.ValidText;
    t.ValidParaProperties = text ? 0 : rs.ValidPara;
    coll.Add(t);
    const int index = coll.Count() - 1;
    byName.insert(name.toLower(), index);
    FTemplateIds.insert(rs.Key, coll[index].Id);
    added.emplace_back(index, &rs);
  }
  // Parents and next templates once every template has its id.
  for (const auto& [index, rs] : added) {
    const int id = coll[index].Id;
    const int parent = FTemplateIds.value(rs->ParentKey, -1);
    coll[index].ParentId = parent == id ? -1 : parent;
    coll[index].NextId = FTemplateIds.value(rs->NextKey, -1);
  }
}

// ------------------------------------------------------ nested documents

void TRVFragmentBuilder::SaveState(TDataState& s) {
  s.ParaPending = FParaPending;
  s.BRPending = FBRPending;
  s.LastSpace = FLastSpace;
  s.ParaNo = FParaNo;
  s.Lists = std::move(FLists);
  s.Outer = std::move(FOuterList);
  s.MarkerPending = FMarkerPending;
  s.Checkpoints = FPendingCheckpoints;
  s.NoMergeBefore = FNoMergeBefore;
  s.PageBreakPending = FPageBreakPending;
  s.Asides = std::move(FAsides);
  // A moved-from vector is valid but its content is not specified, so it is cleared; the same
  // holds for FLists below.
  FAsides.clear();
  FPageBreakPending = false;
  FLists.clear();
  FMarkerPending = false;
  FPendingCheckpoints.clear();
  FParaPending = true;
  FBRPending = false;
  FLastSpace = true;
  FNoMergeBefore = 0;
}

void TRVFragmentBuilder::RestoreState(TDataState& s) {
  while (!FLists.empty()) EndList();
  FParaPending = s.ParaPending;
  FBRPending = s.BRPending;
  FLastSpace = s.LastSpace;
  FParaNo = s.ParaNo;
  FLists = std::move(s.Lists);
  FOuterList = std::move(s.Outer);
  FMarkerPending = s.MarkerPending;
  FPendingCheckpoints = s.Checkpoints + FPendingCheckpoints;
  FNoMergeBefore = s.NoMergeBefore;
  FPageBreakPending = s.PageBreakPending;
  FAsides = std::move(s.Asides);
}

// Data, state and kind stacks grow and shrink together. The kind is 'c' for a cell; BeginNote,
// BeginAside and BeginHeaderFooter overwrite it straight afterwards.
void TRVFragmentBuilder::PushData(std::unique_ptr<TCustomRVData> aData) {
  // The collapsed blank is settled before FData changes, because its flag is not among the saved
  // state and would otherwise act on the wrong data.
  TrimCollapsedSpace();
  FStateStack.emplace_back();
  SaveState(FStateStack.back());
  FData = aData.get();
  FDataStack.push_back(std::move(aData));
  FKinds.push_back('c');
}

// The caller becomes the owner of the data. The stacks must not be empty, which callers check
// through the kind or the open cell.
std::unique_ptr<TCustomRVData> TRVFragmentBuilder::PopData() {
  TrimCollapsedSpace();
  // Has to come before RestoreState, which puts the outer list of asides back, and before FData
  // points elsewhere.
  FlushAsides();   // the end of a cell or note ends its last paragraph
  std::unique_ptr<TCustomRVData> d = std::move(FDataStack.back());
  FDataStack.pop_back();
  FKinds.pop_back();
  // Checkpoints still waiting inside the nested data go after it.
  RestoreState(FStateStack.back());
  FStateStack.pop_back();
  FData = FDataStack.empty() ? static_cast<TCustomRVData*>(&FFragment) : FDataStack.back().get();
  return d;
}

int TRVFragmentBuilder::MaxNested() const {
  // Keeps the limit between 1 and two below the model's own maximum, whatever the setting says: a
  // MaxDepth of 0 still allows one level.
  return qBound(1, FSettings.MaxDepth, RVMaxNestingDepth - 2);
}

void TRVFragmentBuilder::BeginTable() {
  auto tb = std::make_unique<TTableBuild>();
  // A table that is too deep is still pushed, so that its row, cell and end calls find their
  // partner.
  tb->Flat = NestedDepth() >= MaxNested();
  if (tb->Flat) Warn(QStringLiteral("Tables nested too deeply were read as paragraphs."));
  FTables.push_back(std::move(tb));
}

void TRVFragmentBuilder::BeginRow() {
  if (FTables.empty()) return;
  TTableBuild& tb = *FTables.back();
  // A row may begin while a cell is still open; that cell is then ended here.
  if (tb.InCell) EndCell();
  if (tb.Flat) {
    FParaPending = true;
    return;
  }
  if (int(tb.Rows.size()) >= FSettings.MaxTableRows) {
    Warn(QStringLiteral("Table rows beyond %1 were left out.").arg(FSettings.MaxTableRows));
    tb.Flat = true;   // the rest of the rows go on as paragraphs
    return;
  }
  tb.Rows.emplace_back();
}

// Opens a cell and sends what follows into its nested data, ending an open cell first. Spans below
// 1 become 1, and large ones are cut to the table limits.
void TRVFragmentBuilder::BeginCell(int aColSpan, int aRowSpan, TRVColor aColor) {
  if (FTables.empty()) return;
  TTableBuild* tb = FTables.back().get();
  if (tb->InCell) EndCell();
  if (tb->Flat) {
    FParaPending = true;
    tb->InCell = true;
    return;
  }
  if (tb->Rows.empty()) {
    // A cell without a row gets one. BeginRow may refuse it because of the row limit and turn the
    // table flat, hence the second test.
    BeginRow();
    if (tb->Flat) {
      tb->InCell = true;
      return;
    }
  }
  TTableBuild::Cell c;
  c.ColSpan = qBound(1, aColSpan, FSettings.MaxTableCols);
  c.RowSpan = qBound(1, aRowSpan, FSettings.MaxTableRows);
  c.Color = aColor;
  tb->Rows.back().push_back(std::move(c));
  tb->InCell = true;
  PushData(std::make_unique<TRVNoteData>());
}

void TRVFragmentBuilder::EndCell() {
  if (FTables.empty()) return;
  TTableBuild& tb = *FTables.back();
  if (!tb.InCell) return;
  tb.InCell = false;
  if (tb.Flat) {
    FParaPending = true;
    return;
  }
  // A link opened in this cell ends while its data is still current; later EndLink would find
  // other data and drop it.
  if (InLink() && FLinkData == FData) EndLink();
  tb.Rows.back().back().Data = PopData();
}

void TRVFragmentBuilder::EndRow() {
  if (!FTables.empty() && FTables.back()->InCell) EndCell();
}

void TRVFragmentBuilder::SetRowLayout(TRVRowLayout aRow) {
  if (FTables.empty()) return;
  TTableBuild& tb = *FTables.back();
  if (tb.Flat || tb.Rows.empty()) return;
  // Rows before this one that had no layout get default entries, so that the index still matches
  // Rows.
  if (tb.Layouts.size() < tb.Rows.size()) tb.Layouts.resize(tb.Rows.size());
  tb.Layouts.back() = std::move(aRow);
}

void TRVFragmentBuilder::SetTableLayout(const TRVTableLayout& aLayout) {
  if (FTables.empty()) return;
  FTables.back()->HasLook = true;
  FTables.back()->Look = aLayout;
}

bool TRVFragmentBuilder::InCell() const { return !FTables.empty() && FTables.back()->InCell; }

namespace {

// True when a cell's document holds more than one empty paragraph.
bool HasContent(const TCustomRVData* aData) {
  if (!aData || aData->ItemCount() == 0) return false;
  if (aData->ItemCount() > 1) return true;
  const TCustomRVItemInfo* it = aData->GetItem(0);
  return !(it->IsText() && it->ItemText.isEmpty() && !it->Checkpoint);
}

}  // namespace

// Lays the gathered cells out on a grid in one pass from top to bottom, then builds the table
// item, merges cells and moves their contents in. Unfinished cells are ended first, and a table
// without rows or columns leaves nothing behind.
void TRVFragmentBuilder::EndTable() {
  if (FTables.empty()) return;
  if (FTables.back()->InCell) EndCell();
  std::unique_ptr<TTableBuild> tb = std::move(FTables.back());
  FTables.pop_back();
  FParaPending = true;
  const int rows = int(tb->Rows.size());
  // Rows and cells without a layout give null, so callers test the pointer unless byEdges is set,
  // which proves that every cell has one.
  auto layoutOf = [&](int r, int k) -> const TRVCellLayout* {
    if (r >= int(tb->Layouts.size()) || k >= int(tb->Layouts[size_t(r)].Cells.size())) return nullptr;
    return &tb->Layouts[size_t(r)].Cells[size_t(k)];
  };
  // With the edges of every cell known, the grid columns are the edges of
  // all rows together (a cell spans the columns between its edges);
  // otherwise cells span the columns they say.
  bool byEdges = rows > 0;
  std::vector<int> edges;
  for (int r = 0; r < rows && byEdges; ++r)
    for (int k = 0; k < int(tb->Rows[size_t(r)].size()) && byEdges; ++k) {
      const TRVCellLayout* l = layoutOf(r, k);
      // One cell without usable edges is enough to go back to the declared spans for the whole
      // table.
      if (!l || l->Left < 0 || l->Right <= l->Left) byEdges = false;
      else {
        edges.push_back(l->Left);
        edges.push_back(l->Right);
      }
    }
  if (byEdges) {
    // The edges 0, 100, 104, 200 become 0, 100, 200, which makes two columns, because 104 lies
    // within 10 of 100.
    std::sort(edges.begin(), edges.end());
    std::vector<int> merged;
    for (int e : edges)
      if (merged.empty() || e - merged.back() > 10) merged.push_back(e);   // edges a hair apart are one
    edges = std::move(merged);
    if (int(edges.size()) - 1 > FSettings.MaxTableCols) byEdges = false;
  }
  auto edgeIndex = [&](int x) {
    // Looks up with the same tolerance of 10: an edge at 104 searches from 94, finds 100 and gives
    // index 1. With a right edge at 200, index 2, that cell spans one column.
    auto it = std::lower_bound(edges.begin(), edges.end(), x - 10);
    return int(it - edges.begin());
  };
  // Place the cells on a grid: a cell takes the first column its row has
  // free (or the column of its left edge), spans are cut at the table's last
  // row and at the column bound; a cell that continues its left or upper
  // neighbour widens or lengthens it and gives it its content.
  struct Placed {
    int Row, Col, ColSpan, RowSpan;
    TTableBuild::Cell* Cell;
    const TRVCellLayout* Layout;
  };
  std::vector<Placed> placed;
  // For each grid position the index in placed of the cell that covers it, or -1. Rows grow as
  // columns are marked, so a position past the end counts as free.
  std::vector<std::vector<int>> owner(static_cast<size_t>(rows));
  auto mark = [&](int r, int c, int idx) {
    auto& o = owner[size_t(r)];
    if (int(o.size()) <= c) o.resize(size_t(c + 1), -1);
    o[size_t(c)] = idx;
  };
  auto ownerAt = [&](int r, int c) {
    const auto& o = owner[size_t(r)];
    return c < int(o.size()) ? o[size_t(c)] : -1;
  };
  auto fold = [&](Placed& aInto, TTableBuild::Cell& aFrom) {
    if (!HasContent(aFrom.Data.get()) || !aInto.Cell->Data) return;
    TCustomRVData& d = *aInto.Cell->Data;
    TRVItemList items = aFrom.Data->TakeItems(0, aFrom.Data->ItemCount(), false);
    // The first item moved in must start a paragraph, or it would run on in the last line of the
    // cell it joins.
    if (!items.empty()) items.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
    d.InsertItems(d.ItemCount(), std::move(items));
  };
  int cols = 0;
  for (int r = 0; r < rows; ++r) {
    int c = 0;
    int lastInRow = -1;
    auto& row = tb->Rows[size_t(r)];
    for (int k = 0; k < int(row.size()); ++k) {
      TTableBuild::Cell& cell = row[size_t(k)];
      const TRVCellLayout* l = layoutOf(r, k);
      int want = -1, cs = cell.ColSpan;
      if (byEdges) {
        want = edgeIndex(l->Left);
        cs = qMax(1, edgeIndex(l->Right) - want);
      } else if (l) {
        cs = qBound(1, l->ColSpan, FSettings.MaxTableCols);
      }
      // Only a cell of this very row with a height of one row is widened; widening a taller one
      // would cover positions in other rows as well.
      if (l && l->MergeLeft && lastInRow >= 0 && placed[size_t(lastInRow)].RowSpan == 1 &&
          placed[size_t(lastInRow)].Row == r) {
        Placed& p = placed[size_t(lastInRow)];
        const int add = qMin(cs, FSettings.MaxTableCols - (p.Col + p.ColSpan));
        // If there is no room to widen, the cell is placed on its own below, so its content is
        // kept.
        bool free = add > 0;
        for (int cc = p.Col + p.ColSpan; free && cc < p.Col + p.ColSpan + add; ++cc) free = ownerAt(r, cc) < 0;
        if (free) {
          for (int cc = p.Col + p.ColSpan; cc < p.Col + p.ColSpan + add; ++cc) mark(r, cc, lastInRow);
          p.ColSpan += add;
          fold(p, cell);
          c = p.Col + p.ColSpan;
          cols = qMax(cols, c);
          continue;
        }
      }
      while (ownerAt(r, c) >= 0) ++c;
      // Moves right to the column of the left edge, which leaves a gap where the row starts later.
      // It does not move left over positions already taken.
      if (want > c) c = want;
      if (c >= FSettings.MaxTableCols) break;
      if (l && l->MergeUp && r > 0) {
        const int above = ownerAt(r - 1, c);
        if (above >= 0) {
          Placed& p = placed[size_t(above)];
          // The upper cell can be lengthened only if it begins in the same column and ends in the
          // row just above; otherwise the result would not be a rectangle.
          bool free = p.Col == c && p.Row + p.RowSpan == r;
          for (int cc = c; free && cc < c + p.ColSpan; ++cc) free = ownerAt(r, cc) < 0;
          if (free) {
            for (int cc = c; cc < c + p.ColSpan; ++cc) mark(r, cc, above);
            ++p.RowSpan;
            fold(p, cell);
            c += p.ColSpan;
            // A MergeLeft cell that follows must not widen the tall cell, so there is no left
            // neighbour any more.
            lastInRow = -1;
            continue;
          }
        }
      }
      cs = qMin(cs, FSettings.MaxTableCols - c);
      // Cuts the height at the last row: in a table of 3 rows, a cell in row 1 with a span of 5
      // gets 2.
      const int rs = qMin(cell.RowSpan, rows - r);
      const int idx = int(placed.size());
      for (int rr = r; rr < r + rs; ++rr)
        for (int cc = c; cc < c + cs; ++cc)
          if (ownerAt(rr, cc) < 0) mark(rr, cc, idx);
      placed.push_back({r, c, cs, rs, &cell, l});
      lastInRow = idx;
      cols = qMax(cols, c + cs);
      c += cs;
    }
  }
  if (rows == 0 || cols == 0) return;
  // The product is formed in 64 bits, since rows times columns could overflow an int before the
  // comparison.
  if (qint64(rows) * cols > 1000000) {
    Warn(QStringLiteral("A table of more than a million cells was left out."));
    return;
  }
  auto table = std::make_unique<TRVTableItemInfo>(rows, cols);
  table->BorderWidth = 1;
  table->CellBorderWidth = 1;
  // Without a look from the reader the table keeps borders one pixel wide.
  if (tb->HasLook) {
    const TRVTableLayout& look = tb->Look;
    table->BestWidth = look.BestWidth;
    if (look.Borders) {
      table->BorderWidth = table->CellBorderWidth = qBound(1, look.BorderWidth, 20);
      if (look.BorderColor != clNone) {
        table->Colors[1] = table->Colors[2] = look.BorderColor;
        table->Colors[3] = table->Colors[4] = look.BorderColor;
      }
    } else {
      table->BorderWidth = table->CellBorderWidth = 0;
      if (FSettings.RTFAutoHideTableGridLines) table->Options |= rvtoHideGridLines;
    }
    // A negative padding means that the source gave none, so the table's default stays.
    if (look.CellHPadding >= 0) table->CellHPadding = qMin(look.CellHPadding, 1000);
    if (look.CellVPadding >= 0) table->CellVPadding = qMin(look.CellVPadding, 1000);
    table->CellHSpacing = table->CellVSpacing = qBound(0, look.CellSpacing, 1000);
    table->BorderHSpacing = table->BorderVSpacing = 0;
  }
  for (int r = 0; r < rows && r < int(tb->Layouts.size()); ++r) {
    const TRVRowLayout& rl = tb->Layouts[size_t(r)];
    table->Row(r).Height = qBound(0, rl.Height, 20000);
    table->Row(r).KeepTogether = rl.KeepTogether;
    // Counts heading rows only as an unbroken run from the top: with rows 0, 1 and 3 marked, the
    // count is 2.
    if (rl.Heading && table->HeadingRowCount == r) table->HeadingRowCount = r + 1;
  }
  // Merging comes before filling: positions that a merge covers then have no cell, and the grid
  // pass below skips them.
  for (const Placed& p : placed)
    if (p.ColSpan > 1 || p.RowSpan > 1) table->MergeCells(p.Row, p.Col, p.ColSpan, p.RowSpan);
  for (const Placed& p : placed) {
    TRVTableCellData* cell = table->Cell(p.Row, p.Col);
    if (!cell) continue;
    // A new cell may hold a default paragraph, which would stand before the moved content.
    cell->Clear();
    cell->Color = p.Cell->Color;
    if (p.Layout) {
      if (p.Layout->Color != clNone) cell->Color = p.Layout->Color;
      cell->BestWidth = p.Layout->BestWidth;
      cell->VAlign = p.Layout->VAlign;
      if (p.Layout->NoBorders) cell->VisibleBorders = {false, false, false, false};
    }
    if (p.Cell->Data && p.Cell->Data->ItemCount() > 0)
      cell->InsertItems(0, p.Cell->Data->TakeItems(0, p.Cell->Data->ItemCount(), false));
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = table->Cell(r, c); cell && cell->ItemCount() == 0)
        cell->AddNL(QString(), TextStyleNo(BaseFont), ParaStyleNo(BasePara));
  // The table's cells are tied to the data they will live in, while the pointer is still at hand;
  // Append takes it away.
  table->BindSubData(FData);
  Append(std::move(table));
  FParaPending = true;
}

// ------------------------------------------------------------------ notes

void TRVFragmentBuilder::BeginNote() {
  if (NestedDepth() >= MaxNested()) {
    ++FFlatNotes;
    return;
  }
  PushData(std::make_unique<TRVNoteData>());
  FKinds.back() = 'n';
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
  TFontInfo f = BaseFont;
  f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  ref->TextStyleNo = TextStyleNo(f);
  Append(std::move(ref));
  FLastSpace = true;
}

void TRVFragmentBuilder::EndNote(const TFontInfo& aFont, int aNoteStyle) {
  // Flat notes lie deepest, so they are counted off before a real note is closed.
  if (FFlatNotes > 0) {
    --FFlatNotes;
    return;
  }
  if (FKinds.empty() || FKinds.back() != 'n') return;
  // A link begun in the note is ended while the note's data is current.
  if (InLink() && FLinkData == FData) EndLink();
  std::unique_ptr<TCustomRVData> d = PopData();
  // Any style number other than rvsEndnote gives a footnote.
  auto note = std::make_unique<TRVNoteItemInfo>(aNoteStyle == rvsEndnote ? rvsEndnote : rvsFootnote);
  note->Document().InsertItems(0, d->TakeItems(0, d->ItemCount(), false));
  TFontInfo f = aFont;
  f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  // The sign in the text is the caller's font raised to superscript; the number inside the note
  // was made from the base font.
  note->TextStyleNo = TextStyleNo(f);
  note->BindSubData(FData);
  FLastSpace = false;
  Append(std::move(note));
}

// ------------------------------------------------------------ asides

void TRVFragmentBuilder::BeginAside() {
  if (NestedDepth() >= MaxNested()) {
    ++FFlatAsides;
    return;
  }
  PushData(std::make_unique<TRVNoteData>());
  FKinds.back() = 'a';
}

void TRVFragmentBuilder::EndAside() {
  if (FFlatAsides > 0) {
    --FFlatAsides;
    return;
  }
  if (FKinds.empty() || FKinds.back() != 'a') return;
  if (InLink() && FLinkData == FData) EndLink();
  std::unique_ptr<TCustomRVData> d = PopData();
  if (d->ItemCount() == 0) return;
  TRVItemList items = d->TakeItems(0, d->ItemCount(), false);
  items.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  // PopData has put the outer FAsides back, so the items wait there until FlushAsides inserts them
  // into the surrounding data.
  for (TRVItemPtr& it : items) FAsides.push_back(std::move(it));
}

void TRVFragmentBuilder::FlushAsides() {
  if (FAsides.empty()) return;
  TRVItemList items = std::move(FAsides);
  FAsides.clear();
  // The items go in with the options they already have, past Append, so the pending flags are set
  // by hand below to make the next text start its own paragraph.
  FData->InsertItems(FData->ItemCount(), std::move(items));
  FNoMergeBefore = FData->ItemCount();
  FParaPending = true;
  FBRPending = false;
  FLastSpace = true;
}

// ------------------------------------------------------ headers and footers

void TRVFragmentBuilder::BeginHeaderFooter() {
  PushData(std::make_unique<TRVNoteData>());
  FKinds.back() = 'h';
}

// Keeps the first content of each kind. Later content is compared by its text and only named in a
// warning if it differs. A kind out of range or empty content is thrown away, and Finish uses -1
// for this.
void TRVFragmentBuilder::EndHeaderFooter(int aKind, int aSection) {
  if (FKinds.empty() || FKinds.back() != 'h') return;
  if (InLink() && FLinkData == FData) EndLink();
  std::unique_ptr<TCustomRVData> d = PopData();
  if (aKind < 0 || aKind >= TRVDocumentData::HeaderFooterCount || d->ItemCount() == 0) return;
  if (!FHeaderFooter[aKind]) {
    // The first of its kind: the first section's, or a later section's
    // where no section before had one.
    FHeaderFooter[aKind] = std::move(d);
    return;
  }
  // One set per document: the one kept stands. A later one that says the
  // same is no loss; one that differs is named.
  auto textOf = [](TCustomRVData& aData) {
    QString t;
    // Stops once 4096 characters are gathered, so texts that differ only after that count as
    // equal.
    aData.IterateForward([&t](TCustomRVData& dd, int i) {
      if (dd.GetItemStyle(i) < 0) return true;
      if (!t.isEmpty() && dd.IsFromNewLine(i)) t += QLatin1Char(' ');
      t += dd.GetItemText(i);
      return t.size() < 4096;
    });
    return t.simplified();
  };
  const QString text = textOf(*d);
  if (textOf(*FHeaderFooter[aKind]) == text) return;
  // The order has to follow the numbering of aKind.
  static const char* const kinds[TRVDocumentData::HeaderFooterCount] = {
      "header", "footer", "first-page header", "first-page footer", "even-page header", "even-page footer"};
  const QString shown = text.isEmpty() ? QStringLiteral("without text")
                                       : QStringLiteral("\"%1\"").arg(text.size() > 80 ? text.left(77) + "..." : text);
  Warn(QStringLiteral("The %1 of section %2 (%3) was not kept: the document keeps the first section's headers and "
                      "footers.")
           .arg(QLatin1String(kinds[aKind]))
           .arg(qMax(1, aSection))
           .arg(shown));
}

std::unique_ptr<TCustomRVData> TRVFragmentBuilder::TakeHeaderFooter(int aKind) {
  if (aKind < 0 || aKind >= TRVDocumentData::HeaderFooterCount) return nullptr;
  // Hands over ownership and leaves the slot empty, so a second call for the same kind returns
  // null.
  return std::move(FHeaderFooter[aKind]);
}

// ------------------------------------------------------------------ finish

TRVItemList TRVFragmentBuilder::Finish() {
  TrimCollapsedSpace();
  // Without this, EndNote would only count down for flat notes and not close the real one.
  FFlatNotes = 0;
  // The kind on top tells which end call will pop it; for a cell that is EndTable, which ends the
  // cell first. If no table is open for it, the loop stops rather than run for ever.
  while (!FDataStack.empty()) {
    if (FKinds.back() == 'n') EndNote(BaseFont);
    else if (FKinds.back() == 'h') EndHeaderFooter(-1);
    else if (FKinds.back() == 'a') EndAside();
    else if (!FTables.empty()) EndTable();
    else break;
  }
  while (!FTables.empty()) EndTable();
  while (!FLists.empty()) EndList();
  TrimCollapsedSpace();
  FlushAsides();
  if (!FPendingCheckpoints.isEmpty() && FFragment.ItemCount() > 0) {
    // Names at the very end go on an empty item of a paragraph of their own.
    FParaPending = true;
    auto item = std::make_unique<TRVTextItemInfo>(TextStyleNo(BaseFont));
    Append(std::move(item));
  }
  return FFragment.TakeItems(0, FFragment.ItemCount(), false);
}

// ------------------------------------------------- shared by RTF and DOCX

QByteArray RVPlaceableMetafile(const QByteArray& aBytes, qint64 aWidthTwips, qint64 aHeightTwips) {
  const auto* p = reinterpret_cast<const uchar*>(aBytes.constData());
  const qint64 n = aBytes.size();
  // Reading past the end gives 0, so the tests below need no length checks of their own for each
  // field.
  auto u16 = [&](qint64 at) { return at + 2 <= n ? quint16(p[at] | p[at + 1] << 8) : quint16(0); };
  auto u32 = [&](qint64 at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
  if (n >= 44 && u32(0) == 1 && u32(40) == 0x464D4520u) return aBytes;   // enhanced metafile
  if (n >= 22 && u32(0) == 0x9AC6CDD7u) return aBytes;                   // placeable already
  // The standard header: type 1 (memory) or 2 (disk), nine words long.
  if (n < 18 || (u16(0) != 1 && u16(0) != 2) || u16(2) != 9) return {};
  // The window the metafile draws in (SetWindowOrg, SetWindowExt).
  int orgX = 0, orgY = 0, extX = 0, extY = 0;
  qint64 at = 18;
  for (int k = 0; k < 100000 && at + 6 <= n; ++k) {
    const qint64 words = u32(at);
    const quint16 function = u16(at + 4);
    // A record is at least three words long. Stopping at smaller sizes also keeps a length of 0
    // from holding the loop in place.
    if (words < 3 || function == 0) break;
    if (function == 0x020B) {
      // These records store y before x. If several set the window, the last one counts.
      orgY = qint16(u16(at + 6));
      orgX = qint16(u16(at + 8));
    } else if (function == 0x020C) {
      extY = qint16(u16(at + 6));
      extX = qint16(u16(at + 8));
    }
    at += words * 2;
  }
  qint64 left = orgX, top = orgY, right = orgX + extX, bottom = orgY + extY;
  qint64 inch = 0;
  if (extX != 0 && extY != 0 && aWidthTwips > 0) {
    // Drawing units per inch: a window 2000 units wide shown at 2880 twips, two inches, gives
    // 1000.
    inch = qRound64(qAbs(extX) * 1440.0 / double(aWidthTwips));
  } else {
    // No window: the drawing is in device units, pixels at 96 ppi.
    left = top = 0;
    // A pixel is 15 twips at 96 per inch, so 1440 twips give 96 pixels, which is also used when no
    // size is known.
    right = aWidthTwips > 0 ? aWidthTwips / 15 : 96;
    bottom = aHeightTwips > 0 ? aHeightTwips / 15 : 96;
    inch = 96;
  }
  inch = qBound(qint64(1), inch, qint64(65535));
  auto clip = [](qint64 v) { return quint16(qint16(qBound(qint64(-32768), v, qint64(32767)))); };
  const quint16 header[10] = {0xCDD7, 0x9AC6, 0, clip(left), clip(top), clip(right), clip(bottom), quint16(inch), 0, 0};
  quint16 sum = 0;
  // The checksum is the XOR of the ten words before it.
  for (quint16 w : header) sum ^= w;
  QByteArray out;
  out.reserve(22 + n);
  // Written byte by byte, low byte first, so the result does not depend on the machine. Ten words
  // and the checksum make the 22 bytes reserved above.
  for (quint16 w : header) out.append(char(w & 0xFF)).append(char(w >> 8));
  out.append(char(sum & 0xFF)).append(char(sum >> 8));
  return out + aBytes;
}

// Blanks and case do not count: "Heading 2" becomes "heading2" and gives 2. Names with other text
// or two digits, such as "heading 10", give 0.
int RVHeadingLevelOfStyleName(const QString& aName) {
  QString n = aName.trimmed().toLower();
  n.remove(QLatin1Char(' '));
  if (!n.startsWith(QLatin1String("heading")) || n.size() != 8) return 0;
  const QChar d = n.at(7);
  return d >= QLatin1Char('1') && d <= QLatin1Char('9') ? d.digitValue() : 0;
}

namespace {

// The words of a field instruction: quoted arguments (with \\ and \" read as
// the characters they stand for), switches ("\l") and bare words.
QStringList FieldWords(const QString& aInstruction) {
  QStringList words;
  // Words are read from the first 64K characters at most.
  const qsizetype n = qMin(aInstruction.size(), qsizetype(64 * 1024));
  qsizetype i = 0;
  while (i < n) {
    const QChar c = aInstruction.at(i);
    if (c.isSpace()) {
      ++i;
      continue;
    }
    QString w;
    if (c == QLatin1Char('"')) {
      ++i;
      // An escaped quote does not end the argument, because the backslash is skipped and the quote
      // is taken as text. A quote that is never closed takes the rest.
      while (i < n && aInstruction.at(i) != QLatin1Char('"')) {
        if (aInstruction.at(i) == QLatin1Char('\\') && i + 1 < n &&
            (aInstruction.at(i + 1) == QLatin1Char('\\') || aInstruction.at(i + 1) == QLatin1Char('"')))
          ++i;
        w += aInstruction.at(i++);
      }
      ++i;
      // Added even when empty, so that "" still counts as the argument of the switch before it.
      words << w;
      continue;
    }
    while (i < n && !aInstruction.at(i).isSpace()) {
      // A quote ends a bare word, so a switch written directly against its argument, \l"x", still
      // gives two words.
      if (aInstruction.at(i) == QLatin1Char('"')) break;
      w += aInstruction.at(i++);
    }
    words << w;
  }
  return words;
}

}  // namespace

// Only the first 256 characters are split, since the name stands at the start. An empty
// instruction gives an empty name.
QString RVFieldName(const QString& aInstruction) {
  const QStringList w = FieldWords(aInstruction.left(256));
  return w.isEmpty() ? QString() : w.first().toUpper();
}

// Returns false and leaves both outputs untouched if the field is not a hyperlink. The first word
// that is neither a switch nor its argument is the address; further ones are ignored.
bool RVParseHyperlinkField(const QString& aInstruction, QString& aTarget, QString& aExtras) {
  const QStringList w = FieldWords(aInstruction);
  if (w.isEmpty() || w.first().compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0) return false;
  QString url, anchor, tip, frame;
  for (int i = 1; i < w.size(); ++i) {
    const QString& s = w[i];
    const bool sw = s.size() == 2 && s.startsWith(QLatin1Char('\\'));
    if (!sw) {
      if (url.isEmpty()) url = s;
      continue;
    }
    const QChar k = s.at(1).toLower();
    const QString arg = i + 1 < w.size() ? w[i + 1] : QString();
    // These three switches take the next word as their argument, and the extra step keeps it from
    // being read as the address. Other switches are passed over alone.
    if (k == QLatin1Char('l')) anchor = arg, ++i;
    else if (k == QLatin1Char('o')) tip = arg, ++i;
    else if (k == QLatin1Char('t')) frame = arg, ++i;
  }
  // "a.htm" with the anchor "s2" gives "a.htm#s2"; an anchor alone gives "#s2", a place in the
  // same document.
  aTarget = anchor.isEmpty() ? url : url + QLatin1Char('#') + anchor;
  QStringList extras;
  // Frame and tip are escaped because they stand between quotes in the extras string, as in
  // target="_blank" title="Help".
  if (!frame.isEmpty()) extras << QStringLiteral("target=\"%1\"").arg(frame.toHtmlEscaped());
  if (!tip.isEmpty()) extras << QStringLiteral("title=\"%1\"").arg(tip.toHtmlEscaped());
  aExtras = extras.join(QLatin1Char(' '));
  return true;
}
