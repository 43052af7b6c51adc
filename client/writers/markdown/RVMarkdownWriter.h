#pragma once
// The Markdown writer of a rich-text document: paragraphs separated by empty
// lines, ATX or Setext headings from outline levels, bullet and ordered lists
// with nesting, block quotes and emphasis chosen by style-template name (or
// by bold and italic), inline links joined across items, hard line breaks,
// one-line nested documents, and the reference definitions collected on the
// way at the end. Every non-text item writes itself (its AsMarkdown hook,
// else the default Markdown of its kind below). The text is built in UTF-16
// and written in the chosen code page, without a byte-order mark.
#include "RVMarkdownSavingData.h"
#include "RVSaveRange.h"

#include <QString>

class QIODevice;
class TCustomRVData;
class TRVDocumentData;
class TRVEditor;

// The code pages a save takes: 1200 UTF-16 little-endian, 65001 UTF-8, any
// other through the code-page service (0: the ANSI code page).
constexpr int RVMarkdownUTF16CodePage = 1200;
constexpr int RVMarkdownUTF8CodePage = 65001;

// The walk over aData (all of it, or aSelection), appended to aOut. Nested
// documents (table cells, notes) are saved by their items through this call
// with the same saving data (the items set SingleLine and Level around it).
// Failures propagate.
void DoSaveMarkdownToStream(TCustomRVData& aData, QString& aOut, TRVMarkdownSavingData& aSavingData,
                            const TRVSaveSelection* aSelection = nullptr);
// The document (or aSelection) into aStream, with the Markdown properties of
// its root and aPath as the folder of the pictures. A code page no converter
// knows raises ERichTextError, naming it, before anything is saved; so does a
// stream that takes less than it is given. Other failures propagate.
bool SaveMarkdownToStream(TCustomRVData& aData, QIODevice& aStream, const QString& aPath,
                          const TRVSaveSelection* aSelection = nullptr, int aCodePage = RVMarkdownUTF8CodePage,
                          bool aPercentEncodedURL = false);
// The same into a file, whose folder holds the pictures. Any failure gives
// false and leaves no half-written file: an earlier file stays as it was.
bool SaveMarkdown(TCustomRVData& aData, const QString& aFileName, const TRVSaveSelection* aSelection = nullptr,
                  int aCodePage = RVMarkdownUTF8CodePage, bool aPercentEncodedURL = false);

// ---- per-item Markdown. RVItemAsMarkdown asks the item (AsMarkdown) first
// and otherwise gives the default Markdown of its kind; the others are the
// default writers, which custom items may call for their base kind. aText is
// the item's Markdown, aShouldEncode whether the walk still escapes it.
void RVItemAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData, QString& aText,
                      bool& aShouldEncode);
void RVItemAsMarkdownDefault(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData, QString& aText,
                             bool& aShouldEncode);
// "![alt](<location>)" of a picture item (its file saved once per save).
QString RVPictureAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData);
// A pipe table (tables extension), else an HTML table; one line of inline
// HTML inside a one-line document.
QString RVTableAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData);
// "[^n]" with its definition in References (footnotes extension, a note
// kind saved as footnotes), else the note's text in parentheses.
QString RVNoteAsMarkdown(TCustomRVData& aData, int aItemNo, TRVMarkdownSavingData& aSavingData);
// A nested document (table cell, note) as one line.
QString RVSubDocumentAsMarkdownLine(TCustomRVData& aData, TRVMarkdownSavingData& aSavingData);

// ---- the save entry points of a control that shows aDocument: its Markdown
// properties and, for a selection, the selection of its editor.
class TRVMarkdownSaveControl {
 public:
  explicit TRVMarkdownSaveControl(TRVDocumentData& aDocument);
  TRVDocumentData& Document;
  bool PercentEncodedURL = false;     // link targets are stored percent-encoded
  const TRVEditor* Editor = nullptr;  // where the selection of a selection save is

  // Nothing is written for a selection save without a selection.
  bool SaveMarkdownToStream(QIODevice& aStream, const QString& aPath, bool aSelectionOnly = false,
                            int aCodePage = RVMarkdownUTF8CodePage);
  bool SaveMarkdown(const QString& aFileName, bool aSelectionOnly = false, int aCodePage = RVMarkdownUTF8CodePage);
};
