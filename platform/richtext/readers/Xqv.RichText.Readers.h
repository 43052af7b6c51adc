#pragma once
// Readers of outside formats into rich-text fragments: plain text (UTF-8),
// Markdown (CommonMark with tables and footnotes), HTML, RTF and DOCX. A
// reader builds
// the fragment with the target document's style sheet (its styles merged by
// the document's read modes) and inserts it at the caret of an editor
// (undoable) or at an item index. Outside input is bounded: sizes, nesting
// depth, table extents; nothing is fetched from the network, and a picture is
// loaded from a local file or a data: address only when its bytes are a
// picture format the image readers recognise.
#include "Xqv.RichText.Data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRVEditor;
class TRVGraphicItemInfo;

enum class TRVReaderFormat : quint8 { rvrfText, rvrfMarkdown, rvrfHTML, rvrfRTF, rvrfDocX };

// How the RTF and DOCX readers map the text and paragraph styles of what they
// read onto the target's style sheet (and its style templates).
enum class TRVReaderStyleMode : quint8 {
  rvrsUseSpecified,   // everything in the caller's current text or paragraph style
  rvrsUseClosest,     // an equal or else the most similar existing style; nothing added
  rvrsAddIfNeeded,    // an equal existing style, else a new one
};

// The entries of a package (a DOCX file is a zip archive): their names, and
// the bytes of one entry read within a size bound. The rich-text layer does
// not unpack archives itself; the program hands it a reader of this kind.
class IRVEntryReader {
 public:
  virtual ~IRVEntryReader();
  virtual QStringList EntryNames() const = 0;
  // False with aError when the entry is missing, larger than aMaxBytes
  // (checked before and while it is unpacked) or damaged.
  virtual bool ReadEntry(const QString& aName, qint64 aMaxBytes, QByteArray& aBytes, QString& aError) = 0;
};
// Opens the package file aFileName, or the package in aBytes when the name is
// empty; nullptr with aError when it is no package.
using TRVOpenPackageEvent =
    std::function<std::unique_ptr<IRVEntryReader>(const QString& aFileName, const QByteArray& aBytes, QString& aError)>;

// A hyperlink being read: Target (the address as written, or resolved by the
// base path when BasePathLinks is on) and Extras (the other attributes of the
// link, such as target="_blank"). The handler may change the style number of
// the item (a hyperlink text style on entry), its tag (the target on entry)
// and its name (the text of a text item, the name of a picture).
using TRVReadHyperlinkEvent = std::function<void(const QString& aTarget, const QString& aExtras,
                                                 TRVReaderFormat aFormat, int& aStyleNo, QString& aItemTag,
                                                 QString& aItemName)>;
// A picture the reader did not load itself (a web address, a file whose bytes
// are no picture): aLocation as written. The handler may fill the item's
// GraphicData and GraphicFormat; the item keeps aLocation as its name.
using TRVImportPictureEvent = std::function<void(const QString& aLocation, TRVGraphicItemInfo& aItem)>;

struct TRVReaderSettings {
  // Code page of HTML without byte-order mark or meta charset: 0 is UTF-8
  // with Windows-1252 for bytes that are no UTF-8; 65001 UTF-8; others a
  // Windows code page number.
  int CodePage = 0;
  // Folder against which relative picture and style sheet names are read
  // (a file's own folder when empty and a file is read).
  QString BasePath;

  // Markdown
  bool MDTables = true;
  bool MDFootnotes = true;
  bool MDCollapseWhitespace = true;   // runs of blanks in text become one
  bool MDEnforceListLevels = true;    // list level = nesting depth, at most 9
  bool MDKeepLineBreaks = true;       // soft line breaks stay line breaks

  // HTML
  bool BasePathLinks = false;         // relative link targets get the base path
  bool EnforceListLevels = true;
  bool HalfPointFontSizes = true;     // else whole points
  bool IDAsCheckpoints = true;        // id attributes become checkpoints
  bool ReadBackground = false;        // body background -> document colour
  bool ReadDocParameters = false;     // title -> document parameters
  bool SkipHiddenText = true;         // else kept as hidden text

  // RTF and DOCX
  bool RTFAutoHideTableGridLines = false;   // tables without borders hide their grid lines
  bool RTFBasePathLinks = false;            // relative link targets get the base path
  bool RTFIgnoreNotes = true;               // footnotes and endnotes are left out
  TRVReaderStyleMode RTFTextStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  TRVReaderStyleMode RTFParaStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  // Numbering instances of one list definition share one list style (and an
  // equal list style of the target is reused); off, every instance becomes a
  // list style of its own.
  bool CanReuseNumberedLists = true;
  // DOCX: how a package is opened (the program sets the zip reader's).
  TRVOpenPackageEvent OnOpenPackage;

  // Bounds for outside input.
  qint64 MaxInputBytes = 64 * 1024 * 1024;
  qint64 MaxPictureBytes = 16 * 1024 * 1024;
  int MaxAttributeLength = 1024 * 1024;
  int MaxDepth = 48;                  // nested blocks, lists, tables and notes
  int MaxGroupDepth = 512;            // RTF groups; deeper ones are read in the deepest kept one
  int MaxTableRows = 10000;
  int MaxTableCols = 1000;

  TRVReadHyperlinkEvent OnReadHyperlink;
  TRVImportPictureEvent OnImportPicture;
};

// The page set-up that an RTF or DOCX document carries besides its body: its
// parameters (page size, margins, the first-page, facing-pages and
// mirrored-margins flags) and its header and footer documents by
// TRVHeaderFooterKind. An insertion into an empty document (a document being
// loaded) gives them to that document; an insertion into existing content
// keeps the target's own.
struct TRVReadPageSetup {
  bool HasParameters = false;
  TRVDocParameters Parameters;
  std::unique_ptr<TCustomRVData> HeaderFooter[TRVDocumentData::HeaderFooterCount];
  void Clear();
  bool IsEmpty() const;
};

class TRVReader {
 public:
  explicit TRVReader(TRVReaderFormat aFormat, TRVReaderSettings aSettings = {});
  ~TRVReader();

  TRVReaderFormat Format() const { return FFormat; }
  TRVReaderSettings Settings;
  // Notes of the last read (content dropped or not loaded: a picture that is
  // no picture, a nesting cut at the bound, ...).
  const QStringList& Warnings() const { return FWarnings; }
  // The page set-up of the last read (RTF and DOCX; empty for the others).
  TRVReadPageSetup& PageSetup() { return FPageSetup; }

  // The fragment for aTargetRoot's style sheet, starting from the text style
  // aTextStyleNo and paragraph style aParaNo (new styles merged into the
  // sheet by the document's read modes). False with aError on input that
  // cannot be read (too large, a file missing, no document of the format);
  // the items are then empty and the style sheet is as it was.
  bool ReadFragment(TRVDocumentData& aTargetRoot, const QByteArray& aBytes, int aTextStyleNo, int aParaNo,
                    TRVItemList& aItems, QString* aError = nullptr);
  bool ReadFile(TRVDocumentData& aTargetRoot, const QString& aFileName, int aTextStyleNo, int aParaNo,
                TRVItemList& aItems, QString* aError = nullptr);

  // Insertion at the caret of an editor, in its current styles (undoable).
  bool InsertAtCaret(TRVEditor& aEditor, const QByteArray& aBytes, QString* aError = nullptr);
  bool InsertFileAtCaret(TRVEditor& aEditor, const QString& aFileName, QString* aError = nullptr);
  // Insertion at an item index of any data of the editor's document
  // (undoable), in text style 0 and the paragraph style at that index.
  bool InsertAt(TRVEditor& aEditor, TCustomRVData& aData, int aIndex, const QByteArray& aBytes,
                QString* aError = nullptr);
  // Insertion at an item index without undo (assembling documents).
  bool InsertAt(TCustomRVData& aData, int aIndex, const QByteArray& aBytes, QString* aError = nullptr);

  // The format of a file by its extension (.txt, .md/.markdown,
  // .htm/.html/.xhtml, .rtf, .docx).
  static bool FormatOfFile(const QString& aFileName, TRVReaderFormat& aFormat);

 private:
  // What is read: bytes, or (DOCX) a package file opened entry by entry.
  struct TSource {
    QByteArray Bytes;
    QString PackageFile;
  };
  bool LoadSource(const QString& aFileName, TSource& aSource, QString* aError);
  bool Read(TRVDocumentData& aTargetRoot, const TSource& aSource, int aTextStyleNo, int aParaNo,
            TRVItemList& aItems, QString* aError);
  bool InsertSourceAtCaret(TRVEditor& aEditor, const TSource& aSource, QString* aError);
  // Gives the page set-up to aRoot when aWasEmpty (see TRVReadPageSetup).
  void ApplyPageSetup(TRVDocumentData& aRoot, bool aWasEmpty);
  TRVReaderFormat FFormat;
  QStringList FWarnings;
  TRVReadPageSetup FPageSetup;
};

// Text decoding shared by the readers.
// UTF-8 with or without byte-order mark; invalid bytes become U+FFFD.
QString RVDecodeUtf8Text(const QByteArray& aBytes);
// HTML bytes as text: byte-order mark, then a meta charset in the first
// bytes, then aCodePage (0: UTF-8 with Windows-1252 for invalid bytes).
QString RVDecodeHtmlBytes(const QByteArray& aBytes, int aCodePage, QString* aCharsetUsed = nullptr);

// The editor's insertion calls by format, at the caret and undoable; the
// settings give the handlers and the reader settings of the program.
// aCodePage: Markdown takes UTF-8 (65001); HTML as TRVReaderSettings::CodePage.
bool InsertTextFromFileUTF8(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings = {},
                            QString* aError = nullptr);
bool InsertMarkdownFromFileEd(TRVEditor& aEditor, const QString& aFileName, int aCodePage,
                              const TRVReaderSettings& aSettings = {}, QString* aError = nullptr);
bool InsertMarkdownFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const QString& aBasePath,
                                int aCodePage, const TRVReaderSettings& aSettings = {}, QString* aError = nullptr);
bool InsertHTMLFromFileEd(TRVEditor& aEditor, const QString& aFileName, int aCodePage,
                          const TRVReaderSettings& aSettings = {}, QString* aError = nullptr);
bool InsertHTMLFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const QString& aBasePath, int aCodePage,
                            const TRVReaderSettings& aSettings = {}, QString* aError = nullptr);
bool InsertRTFFromFileEd(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings = {},
                         QString* aError = nullptr);
bool InsertRTFFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const TRVReaderSettings& aSettings = {},
                           QString* aError = nullptr);
// DOCX needs aSettings.OnOpenPackage (the zip reader's adapter).
bool InsertDocXFromFileEd(TRVEditor& aEditor, const QString& aFileName, const TRVReaderSettings& aSettings = {},
                          QString* aError = nullptr);
bool InsertDocXFromStreamEd(TRVEditor& aEditor, const QByteArray& aBytes, const TRVReaderSettings& aSettings = {},
                            QString* aError = nullptr);
