/*
 * Decodes the bytes of a document, has the reader for its format build items in a fragment
 * builder, and puts the result into a document at the caret or at an index. The insertion calls at
 * the end copy the settings and make a short-lived reader, which loads the source, reads it and
 * inserts the items. A read changes the target's style sheet while it runs but not its content, so
 * a failed read has only styles to take back. Page parameters, headers and footers are kept in the
 * reader from the read until they are applied, which happens only for a document that was empty
 * before the insertion. Warnings and page setup belong to the last read, since each read clears
 * them first.
 */
#include "Xqv.RichText.Readers.h"

#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ReaderBuilder.h"
#include "Xqv.RichText.Style.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

// ------------------------------------------------------------------ decoding

namespace {

// Length of the valid UTF-8 sequence at p (1..4), or 0.
int Utf8SequenceLength(const uchar* p, qsizetype left) {
  // The caller guarantees left >= 1, because the first byte is read before any length check.
  const uchar b = p[0];
  int n;
  uint cp;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
  else return 0;
  // Checked before the loop, so that a sequence cut off at the end of the input is refused without
  // reading past it.
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 2*64+2 = 130, then
    // 130*64+44 = 8364, which is U+20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  static const uint kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // A value below the minimum for its length is an overlong form: C0 80 gives 0, less than 0x80,
  // and is refused. Surrogates and values above U+10FFFF are no characters in UTF-8 either.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// UTF-8, where a byte that starts no valid sequence is read as Windows-1252.
QString DecodeUtf8Or1252(const QByteArray& aBytes) {
  // The choice is made sequence by sequence, so one stray byte does not spoil the valid UTF-8
  // around it. In 41 E9 42 the E9 announces three bytes but none follow, so it alone is read as
  // U+00E9 between "A" and "B".
  QString out;
  out.reserve(aBytes.size());
  const uchar* p = reinterpret_cast<const uchar*>(aBytes.constData());
  const qsizetype n = aBytes.size();
  qsizetype i = 0;
  while (i < n) {
    // Runs of ASCII are appended in one piece; only bytes from 0x80 up go through the sequence
    // check.
    qsizetype j = i;
    while (j < n && p[j] < 0x80) ++j;
    if (j > i) {
      out += QLatin1StringView(reinterpret_cast<const char*>(p + i), j - i);
      i = j;
      // Back to the loop condition, since the run may have ended at the end of the input and p[i]
      // must not be read then.
      continue;
    }
    const int len = Utf8SequenceLength(p + i, n - i);
    if (len == 0) {
      out += QChar(RVWindows1252ToUnicode(p[i]));
      // Exactly one byte is consumed, so the loop always advances and the next byte gets its own
      // chance to start a sequence.
      ++i;
    } else {
      out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), len);
      i += len;
    }
  }
  return out;
}

}  // namespace

// For plain text and Markdown. Invalid bytes become replacement characters here; the Windows-1252
// fallback is for HTML alone.
QString RVDecodeUtf8Text(const QByteArray& aBytes) {
  QByteArrayView v(aBytes);
  if (v.startsWith("\xEF\xBB\xBF")) v = v.sliced(3);
  return QString::fromUtf8(v);
}

// The sources of the encoding are tried in falling order: byte-order mark, charset named in the
// page, the caller's code page, then UTF-8 with the Windows-1252 fallback. A charset or code page
// that cannot be decoded passes on to the next one. aCharsetUsed may be null.
QString RVDecodeHtmlBytes(const QByteArray& aBytes, int aCodePage, QString* aCharsetUsed) {
  auto used = [&](const QString& s) {
    if (aCharsetUsed) *aCharsetUsed = s;
  };
  if (aBytes.startsWith("\xEF\xBB\xBF")) {
    used(QStringLiteral("UTF-8"));
    return QString::fromUtf8(aBytes.constData() + 3, aBytes.size() - 3);
  }
  if (aBytes.startsWith("\xFF\xFE") || aBytes.startsWith("\xFE\xFF")) {
    const bool le = aBytes.startsWith("\xFF\xFE");
    used(le ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE"));
    QStringDecoder dec(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    // The two bytes of the mark are cut off, as they have already served to choose the byte order.
    return dec(QByteArrayView(aBytes).sliced(2));
  }
  // A meta charset in the first bytes (<meta charset=...> or the
  // content-type form).
  static const QRegularExpression meta(
      QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.\\-]{1,40})"),
      QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps each byte to one character, so the search works before the encoding is known. A
  // charset named after the first 4096 bytes is not seen.
  const QString head = QString::fromLatin1(aBytes.left(4096));
  const QRegularExpressionMatch m = meta.match(head);
  if (m.hasMatch()) {
    QString name = m.captured(1);
    // A page that names UTF-16 but has no byte-order mark was written by
    // someone who saved it as bytes: read it as UTF-8.
    if (name.startsWith(QLatin1String("utf-16"), Qt::CaseInsensitive)) name = QStringLiteral("utf-8");
    QString text;
    if (RVDecodeCharsetLabel(aBytes, name, text)) {
      used(name);
      return text;
    }
  }
  if (aCodePage != 0) {
    QString text;
    if (RVCodePageToUnicode(aBytes, aCodePage, text)) {
      used(QString::fromLatin1(RVCodePageName(aCodePage)));
      return text;
    }
  }
  // Reported as UTF-8 even when some bytes were read as Windows-1252.
  used(QStringLiteral("UTF-8"));
  return DecodeUtf8Or1252(aBytes);
}

// ---------------------------------------------------------------- plain text

void RVReadPlainText(TRVFragmentBuilder& b, const QString& aText) {
  // Lines become paragraphs in the caller's styles; CR LF, CR and LF end a line.
  QString text = aText;
  // CR LF has to go first; otherwise its CR would become a second line feed and every such line
  // would be followed by an empty paragraph.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // One final line end closes the last line and opens no new one: "a\nb\n" gives two paragraphs,
  // while "a\n\n" gives "a" and an empty one.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  if (text.isEmpty()) return;
  const TFontInfo& font = b.BaseFont;
  qsizetype start = 0;
  // With <= an empty last line is still read: in "a\n" left from "a\n\n", start becomes 2, equal
  // to the size, and gives the empty paragraph. After the last line start is size + 1, which ends
  // the loop.
  while (start <= text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    b.StartParagraph(b.BasePara);
    const QString line = text.mid(start, end - start);
    // StartParagraph only marks where the next item goes, so an empty line needs an empty text
    // item to become a paragraph.
    if (line.isEmpty()) b.AddItem(std::make_unique<TRVTextItemInfo>(b.TextStyleNo(font)));
    else b.AddText(line, font, false);
    start = end + 1;
  }
}

// ------------------------------------------------------------------ reader

IRVEntryReader::~IRVEntryReader() = default;

void TRVReadPageSetup::Clear() {
  HasParameters = false;
  Parameters = TRVDocParameters();
  for (auto& d : HeaderFooter) d.reset();
}

bool TRVReadPageSetup::IsEmpty() const {
  if (HasParameters) return false;
  for (const auto& d : HeaderFooter)
    if (d) return false;
  return true;
}

TRVReader::TRVReader(TRVReaderFormat aFormat, TRVReaderSettings aSettings)
    : Settings(std::move(aSettings)), FFormat(aFormat) {}

TRVReader::~TRVReader() = default;

// Goes by the last extension in any letter case ("Notes.HTM" is HTML). For an unknown one it
// answers false and leaves aFormat as it was.
bool TRVReader::FormatOfFile(const QString& aFileName, TRVReaderFormat& aFormat) {
  const QString ext = QFileInfo(aFileName).suffix().toLower();
  if (ext == QLatin1String("txt")) aFormat = TRVReaderFormat::rvrfText;
  else if (ext == QLatin1String("md") || ext == QLatin1String("markdown")) aFormat = TRVReaderFormat::rvrfMarkdown;
  else if (ext == QLatin1String("htm") || ext == QLatin1String("html") || ext == QLatin1String("xhtml"))
    aFormat = TRVReaderFormat::rvrfHTML;
  else if (ext == QLatin1String("rtf")) aFormat = TRVReaderFormat::rvrfRTF;
  else if (ext == QLatin1String("docx")) aFormat = TRVReaderFormat::rvrfDocX;
  else return false;
  return true;
}

namespace {

// The style sheet as it was before a read, so that a read that fails leaves
// no styles behind.
struct TStyleSnapshot {
  // Only the counts are kept. Restore cuts off what was appended since, and does not undo changes
  // to entries that were already there.
  explicit TStyleSnapshot(const TRVStyle& s)
      : Text(s.TextStyles.Count()), Para(s.ParaStyles.Count()), List(s.ListStyles.Count()),
        Templates(s.StyleTemplates.Count()) {}
  void Restore(TRVStyle& s) const {
    if (s.TextStyles.Count() > Text) s.TextStyles.Resize(Text);
    if (s.ParaStyles.Count() > Para) s.ParaStyles.Resize(Para);
    if (s.ListStyles.Count() > List) s.ListStyles.Resize(List);
    while (s.StyleTemplates.Count() > Templates) s.StyleTemplates.Delete(s.StyleTemplates.Count() - 1);
  }
  int Text, Para, List, Templates;
};

// A document with nothing in it but one empty paragraph.
bool IsEmptyDocument(const TCustomRVData& aData) {
  // A checkpoint makes even an empty paragraph count as content, so that it is not treated as
  // replaceable.
  return aData.ItemCount() == 0 ||
         (aData.ItemCount() == 1 && aData.GetItem(0)->IsText() && aData.GetItemText(0).isEmpty() &&
          !aData.GetItemCheckpoint(0));
}

}  // namespace

// On failure aItems is empty, the styles added by the read are removed and aError, if given, holds
// a text. On success aItems may still be empty, and the caller has to insert the items itself.
bool TRVReader::Read(TRVDocumentData& aTargetRoot, const TSource& aSource, int aTextStyleNo, int aParaNo,
                     TRVItemList& aItems, QString* aError) {
  FWarnings.clear();
  FPageSetup.Clear();
  aItems.clear();
  // Applies to bytes in memory only; a package named by file has no bytes here and is opened by
  // the package handler.
  if (aSource.PackageFile.isEmpty() && aSource.Bytes.size() > Settings.MaxInputBytes) {
    if (aError)
      *aError = QStringLiteral("The input of %1 bytes is larger than the %2 bytes a document may have.")
                    .arg(aSource.Bytes.size())
                    .arg(Settings.MaxInputBytes);
    return false;
  }
  // Has to come before the builder, which works on the same style sheet and may add to it.
  const TStyleSnapshot snapshot(aTargetRoot.Style());
  TRVFragmentBuilder b(aTargetRoot, Settings, FFormat, aTextStyleNo, aParaNo, FWarnings);
  bool ok = true;
  QString error;
  // Only RTF and DOCX can fail; the other formats leave ok true, since any bytes can be read as
  // text.
  switch (FFormat) {
    case TRVReaderFormat::rvrfText: RVReadPlainText(b, RVDecodeUtf8Text(aSource.Bytes)); break;
    case TRVReaderFormat::rvrfMarkdown: RVReadMarkdown(b, RVDecodeUtf8Text(aSource.Bytes)); break;
    case TRVReaderFormat::rvrfHTML: RVReadHtml(b, RVDecodeHtmlBytes(aSource.Bytes, Settings.CodePage)); break;
    case TRVReaderFormat::rvrfRTF: ok = RVReadRtf(b, aSource.Bytes, FPageSetup, error); break;
    case TRVReaderFormat::rvrfDocX: {
      if (!Settings.OnOpenPackage) {
        ok = false;
        error = QStringLiteral("DOCX files cannot be read: no package reader is set up.");
        break;
      }
      // The handler gets both the file name and the bytes, one of them empty. The package is
      // closed at the end of this case, before Finish, so the builder must not keep anything that
      // points into it.
      std::unique_ptr<IRVEntryReader> package = Settings.OnOpenPackage(aSource.PackageFile, aSource.Bytes, error);
      if (!package) {
        ok = false;
        if (error.isEmpty()) error = QStringLiteral("The data is no DOCX package.");
        break;
      }
      ok = RVReadDocx(b, *package, FPageSetup, error);
      break;
    }
  }
  // Finish closes lists and tables still open, and it runs before the styles are restored so that
  // whatever it adds to the sheet is taken back too.
  TRVItemList items = b.Finish();
  if (!ok) {
    // The items go before the styles they refer to by number.
    items.clear();
    snapshot.Restore(aTargetRoot.Style());
    FPageSetup.Clear();
    if (aError) *aError = error.isEmpty() ? QStringLiteral("The document cannot be read.") : error;
    return false;
  }
  // Headers and footers are built aside in the builder and would be lost with it, so they are
  // moved to the page setup now.
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (auto d = b.TakeHeaderFooter(k)) FPageSetup.HeaderFooter[k] = std::move(d);
  aItems = std::move(items);
  // Warnings are passed on only for a read that succeeded.
  if (Settings.OnReadWarning)
    for (const QString& w : FWarnings) Settings.OnReadWarning(w);
  return true;
}

bool TRVReader::ReadFragment(TRVDocumentData& aTargetRoot, const QByteArray& aBytes, int aTextStyleNo, int aParaNo,
                             TRVItemList& aItems, QString* aError) {
  TSource src;
  src.Bytes = aBytes;
  return Read(aTargetRoot, src, aTextStyleNo, aParaNo, aItems, aError);
}

bool TRVReader::LoadSource(const QString& aFileName, TSource& aSource, QString* aError) {
  QFileInfo fi(aFileName);
  if (FFormat == TRVReaderFormat::rvrfDocX) {
    // A package is read entry by entry, each within the bound.
    if (!fi.isFile()) {
      if (aError) *aError = QStringLiteral("The file \"%1\" cannot be read.").arg(aFileName);
      return false;
    }
    // Only the path is kept; the bytes stay empty, which is how Read recognises a package on disk.
    aSource.PackageFile = fi.absoluteFilePath();
    return true;
  }
  QFile f(aFileName);
  if (!fi.isFile() || !f.open(QIODevice::ReadOnly)) {
    if (aError) *aError = QStringLiteral("The file \"%1\" cannot be read.").arg(aFileName);
    return false;
  }
  // The size is checked before anything is read into memory. A file of exactly MaxInputBytes is
  // accepted.
  if (f.size() > Settings.MaxInputBytes) {
    if (aError)
      *aError = QStringLiteral("The file \"%1\" is larger than the %2 bytes a document may have.")
                    .arg(aFileName)
                    .arg(Settings.MaxInputBytes);
    return false;
  }
  aSource.Bytes = f.readAll();
  return true;
}

bool TRVReader::ReadFile(TRVDocumentData& aTargetRoot, const QString& aFileName, int aTextStyleNo, int aParaNo,
                         TRVItemList& aItems, QString* aError) {
  TSource src;
  if (!LoadSource(aFileName, src, aError)) return false;
  // Relative addresses in the file are resolved against its own folder unless the settings name a
  // base path. The builder refers to Settings during the read, so the path is set there and put
  // back afterwards, whether or not the read succeeded; the next file then gets its own folder.
  const QString savedBase = Settings.BasePath;
  if (Settings.BasePath.isEmpty()) Settings.BasePath = QFileInfo(aFileName).absolutePath();
  const bool ok = Read(aTargetRoot, src, aTextStyleNo, aParaNo, aItems, aError);
  Settings.BasePath = savedBase;
  return ok;
}

// aWasEmpty must be found out before the insertion, as the document is no longer empty after it. A
// fragment put into existing content thus leaves that document's page setup alone.
void TRVReader::ApplyPageSetup(TRVDocumentData& aRoot, bool aWasEmpty) {
  if (!aWasEmpty || FPageSetup.IsEmpty()) return;
  if (FPageSetup.HasParameters) aRoot.DocParameters = FPageSetup.Parameters;
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) {
    std::unique_ptr<TCustomRVData>& from = FPageSetup.HeaderFooter[k];
    if (!from) continue;
    TCustomRVData& to = aRoot.HeaderFooter(k);
    to.Clear();
    // The items are moved, not copied, so the headers and footers can be applied only once per
    // read. BindNested follows because the items now live in another document's data.
    to.InsertItems(0, from->TakeItems(0, from->ItemCount(), false));
    to.BindNested();
    from.reset();
  }
}

bool TRVReader::InsertSourceAtCaret(TRVEditor& aEditor, const TSource& aSource, QString* aError) {
  // Asked before the read, because reading already adds styles to the document.
  if (!aEditor.CanChange()) {
    if (aError) *aError = QStringLiteral("The document is read-only.");
    return false;
  }
  TRVItemList items;
  if (!Read(aEditor.Document(), aSource, aEditor.CurTextStyleNo(), aEditor.CurParaStyleNo(), items, aError))
    return false;
  // Into an empty paragraph the fragment comes with its own first paragraph
  // style (a heading stays a heading); elsewhere its first paragraph joins
  // the caret's.
  TCustomRVData& d = aEditor.GetChosenData();
  // True only when the caret is in the main text itself: an empty table cell in a filled document
  // must not bring in a page setup.
  const bool wasEmpty = &d == static_cast<TCustomRVData*>(&aEditor.Document()) && IsEmptyDocument(d);
  // A source may hold page settings without any content, and these still apply.
  if (items.empty()) {
    ApplyPageSetup(aEditor.Document(), wasEmpty);
    return true;   // nothing to insert
  }
  const int i = aEditor.CaretItemNo();
  bool ok;
  if (!aEditor.SelectionExists() && d.ItemCount() == 0) {
    // Counted before the move, which leaves the list without its items.
    const int n = int(items.size());
    ok = aEditor.InsertItemsAt(d, 0, std::move(items));
    // The caret goes behind the last inserted item.
    if (ok) aEditor.SetCaret(n - 1, d.GetOffsAfterItem(n - 1));
  } else if (!aEditor.SelectionExists() && d.IsValidItemNo(i) && d.GetItem(i)->IsText() &&
             d.GetItemText(i).isEmpty() && d.IsParaStart(i) && (i + 1 >= d.ItemCount() || d.IsParaStart(i + 1)) &&
             !d.GetItemCheckpoint(i)) {
    // The empty text item is a whole paragraph here: it starts one, and the next item, if any,
    // starts another. It is replaced rather than joined, so no empty line remains. With i = 4 and
    // three items the caret ends up behind item 6.
    const int n = int(items.size());
    ok = aEditor.ReplaceItemsAt(d, i, 1, std::move(items));
    if (ok) aEditor.SetCaret(i + n - 1, d.GetOffsAfterItem(i + n - 1));
  } else {
    // Also the way for a selection, whatever the document holds.
    ok = aEditor.InsertFragment(std::move(items));
  }
  if (ok) ApplyPageSetup(aEditor.Document(), wasEmpty);
  return ok;
}

bool TRVReader::InsertAtCaret(TRVEditor& aEditor, const QByteArray& aBytes, QString* aError) {
  TSource src;
  src.Bytes = aBytes;
  return InsertSourceAtCaret(aEditor, src, aError);
}

bool TRVReader::InsertFileAtCaret(TRVEditor& aEditor, const QString& aFileName, QString* aError) {
  TSource src;
  if (!LoadSource(aFileName, src, aError)) return false;
  const QString savedBase = Settings.BasePath;
  if (Settings.BasePath.isEmpty()) Settings.BasePath = QFileInfo(aFileName).absolutePath();
  const bool ok = InsertSourceAtCaret(aEditor, src, aError);
  Settings.BasePath = savedBase;
  return ok;
}

// New text is based on text style 0 and on the paragraph style of the item at aIndex, or style 0
// when there is no such item. The page setup read with the bytes is not applied to the document.
bool TRVReader::InsertAt(TRVEditor& aEditor, TCustomRVData& aData, int aIndex, const QByteArray& aBytes,
                         QString* aError) {
  const int para = aData.IsValidItemNo(aIndex) ? aData.GetItemPara(aIndex) : 0;
  TRVItemList items;
  if (!ReadFragment(aEditor.Document(), aBytes, 0, para, items, aError)) return false;
  if (items.empty()) return true;
  return aEditor.InsertItemsAt(aData, aIndex, std::move(items));
}

// Works on the data directly, without an editor. The data must belong to a document, because the
// styles are added to that document's sheet.
bool TRVReader::InsertAt(TCustomRVData& aData, int aIndex, const QByteArray& aBytes, QString* aError) {
  TRVDocumentData* root = aData.GetRootData();
  if (!root) {
    if (aError) *aError = QStringLiteral("The data belongs to no document.");
    return false;
  }
  const bool wasEmpty = &aData == static_cast<TCustomRVData*>(root) && IsEmptyDocument(aData);
  const int para = aData.IsValidItemNo(aIndex) ? aData.GetItemPara(aIndex) : 0;
  TRVItemList items;
  if (!ReadFragment(*root, aBytes, 0, para, items, aError)) return false;
  if (!items.empty()) {
    // An index outside the data is moved to its nearest end: with three items, 10 appends at 3 and
    // -1 inserts at 0.
    aIndex = qBound(0, aIndex, aData.ItemCount());
    aData.InsertItems(aIndex, std::move(items));
    aData.BindNested();
  }
  ApplyPageSetup(*root, wasEmpty);
  return true;
}

// ------------------------------------------------- insertion calls by format

namespace {

// Exactly one of aFileName and aBytes is set; aBytes is dereferenced whenever there is no file
// name. The settings are copied, so the caller's base path and code page stay as they are.
bool InsertWith(TRVReaderFormat aFormat, TRVEditor& aEditor, const QString* aFileName, const QByteArray* aBytes,
                const QString& aBasePath, int aCodePage, const TRVReaderSettings& aSettings, QString* aError) {
  TRVReaderSettings s = aSettings;
  if (!aBasePath.isEmpty()) s.BasePath = aBasePath;
  // RTF and DOCX name their code pages themselves.
  // Markdown and text are read as UTF-8 whatever code page the caller names.
  if (aFormat == TRVReaderFormat::rvrfHTML) s.CodePage = aCodePage;
  TRVReader reader(aFormat, s);
  return aFileName ? reader.InsertFileAtCaret(aEditor, *aFileName, aError)
                   : reader.InsertAtCaret(aEditor, *aBytes, aError);
}

}  // namespace

bool InsertTextFromFileUTF8(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings,
                            QString* aError) {
  // The code page is passed for form only, as InsertWith hands it on for HTML alone.
  return InsertWith(TRVReaderFormat::rvrfText, aEditor, &aFileName, nullptr, {}, 65001, aSettings, aError);
}

bool InsertMarkdownFromFileEd(TRVEditor& aEditor, const QString& aFileName, int aCodePage,
                              const TRVReaderSettings& aSettings, QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfMarkdown, aEditor, &aFileName, nullptr, {}, aCodePage, aSettings, aError);
}

// Bytes have no folder of their own, so aBasePath says where relative addresses start; when it is
// empty, the base path of the settings holds.
bool InsertMarkdownFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const QString& aBasePath,
                                int aCodePage, const TRVReaderSettings& aSettings, QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfMarkdown, aEditor, nullptr, &aBytes, aBasePath, aCodePage, aSettings,
                    aError);
}

bool InsertHTMLFromFileEd(TRVEditor& aEditor, const QString& aFileName, int aCodePage,
                          const TRVReaderSettings& aSettings, QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfHTML, aEditor, &aFileName, nullptr, {}, aCodePage, aSettings, aError);
}

// aCodePage counts only when the bytes have no byte-order mark and name no charset that can be
// decoded; 0 means none is given.
bool InsertHTMLFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const QString& aBasePath, int aCodePage,
                            const TRVReaderSettings& aSettings, QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfHTML, aEditor, nullptr, &aBytes, aBasePath, aCodePage, aSettings, aError);
}

bool InsertRTFFromFileEd(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings,
                         QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfRTF, aEditor, &aFileName, nullptr, {}, 0, aSettings, aError);
}

bool InsertRTFFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const TRVReaderSettings& aSettings,
                           QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfRTF, aEditor, nullptr, &aBytes, {}, 0, aSettings, aError);
}

bool InsertDocXFromFileEd(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings,
                          QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfDocX, aEditor, &aFileName, nullptr, {}, 0, aSettings, aError);
}

// The whole package is in memory here, so the MaxInputBytes limit applies to it, unlike in the
// call with a file name. Both need OnOpenPackage in the settings.
bool InsertDocXFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const TRVReaderSettings& aSettings,
                            QString* aError) {
  return InsertWith(TRVReaderFormat::rvrfDocX, aEditor, nullptr, &aBytes, {}, 0, aSettings, aError);
}
