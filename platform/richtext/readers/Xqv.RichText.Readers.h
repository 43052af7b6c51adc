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
#include "Xqv.RichText.ReaderSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRVEditor;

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
