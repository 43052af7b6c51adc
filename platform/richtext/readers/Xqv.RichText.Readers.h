#pragma once
// Readers of outside formats into rich-text fragments: plain text (UTF-8),
// Markdown (CommonMark with tables and footnotes) and HTML. A reader builds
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

class TRVEditor;
class TRVGraphicItemInfo;

enum class TRVReaderFormat : quint8 { rvrfText, rvrfMarkdown, rvrfHTML };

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

  // Bounds for outside input.
  qint64 MaxInputBytes = 64 * 1024 * 1024;
  qint64 MaxPictureBytes = 16 * 1024 * 1024;
  int MaxAttributeLength = 1024 * 1024;
  int MaxDepth = 48;                  // nested blocks, lists, tables and notes
  int MaxTableRows = 10000;
  int MaxTableCols = 1000;

  TRVReadHyperlinkEvent OnReadHyperlink;
  TRVImportPictureEvent OnImportPicture;
};

class TRVReader {
 public:
  explicit TRVReader(TRVReaderFormat aFormat, TRVReaderSettings aSettings = {});

  TRVReaderFormat Format() const { return FFormat; }
  TRVReaderSettings Settings;
  // Notes of the last read (content dropped or not loaded: a picture that is
  // no picture, a nesting cut at the bound, ...).
  const QStringList& Warnings() const { return FWarnings; }

  // The fragment for aTargetRoot's style sheet, starting from the text style
  // aTextStyleNo and paragraph style aParaNo (new styles merged into the
  // sheet by the document's read modes). False with aError on input that
  // cannot be read (too large, a file missing); the items are then empty.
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

  // The format of a file by its extension (.txt, .md/.markdown, .htm/.html/.xhtml).
  static bool FormatOfFile(const QString& aFileName, TRVReaderFormat& aFormat);

 private:
  bool ReadFileBytes(const QString& aFileName, QByteArray& aBytes, QString* aError);
  TRVReaderFormat FFormat;
  QStringList FWarnings;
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
