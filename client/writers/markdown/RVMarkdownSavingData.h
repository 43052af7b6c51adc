#pragma once
// The state of one Markdown save (TRVMarkdownSavingData), handed to every
// item's Markdown operation, and the text rules of the Markdown writer: what
// is escaped, how the start of a line is protected, how runs of blanks
// survive, how emphasis delimiters open and close so that a CommonMark reader
// sees them, ATX and Setext headings, wrapping, image links, and the
// character classes those rules rest on (over code points: a surrogate pair
// is one character). All strings are UTF-16.
#include "RVHTMLSavingData.h"
#include "Xqv.RichText.MarkdownProperties.h"

#include <QString>
#include <QStringList>

class TCustomRVData;

// ---- character classes
// ASCII punctuation, or a code point above U+007F in one of Unicode's
// punctuation categories (connector, dash, open, close, initial, final,
// other); symbols are not punctuation.
bool IsMarkdownPunctuation(char32_t aChar);
// U+0009, U+000A, U+000C, U+000D and the space separators (U+0020, U+00A0,
// U+1680, U+2000-U+200A, U+202F, U+205F, U+3000).
bool IsMarkdownWhitespace(char32_t aChar);
// U+0009, U+000B, U+000C, U+0020: line starts, line splitting, runs of blanks.
bool IsMarkdownBlank(char32_t aChar);
// 0 whitespace, 1 punctuation, 2 anything else.
int MarkdownCharClass(char32_t aChar);
// The class of the code point at aIndex of aText (the whole pair when
// aIndex is on either half of one); 0 outside the text.
int MarkdownCharClass(const QString& aText, qsizetype aIndex);
// The class of the first and of the last code point; 0 for an empty text.
int MarkdownFirstCharClass(const QString& aText);
int MarkdownLastCharClass(const QString& aText);

// ---- delimiter runs: the run of "*" or "_" at [aStart, aEnd) of aText; the
// start and the end of the text count as whitespace.
bool IsLeftFlankingRun(const QString& aText, qsizetype aStart, qsizetype aEnd);
bool IsRightFlankingRun(const QString& aText, qsizetype aStart, qsizetype aEnd);
bool CanOpenEmphasis(const QString& aText, qsizetype aStart, qsizetype aEnd);
bool CanCloseEmphasis(const QString& aText, qsizetype aStart, qsizetype aEnd);

// Emphasis bits of a text run.
enum TRVMarkdownEmphasis : int { rvmdemStrong = 1, rvmdemEmphasis = 2 };

// The placeholder of a blank that wrapping must not split at.
constexpr char16_t RVMarkdownProtectedBlank = 0x0001;

class TRVMarkdownSavingData {
 public:
  explicit TRVMarkdownSavingData(const TRVMarkdownProperties& aProperties);
  TRVMarkdownSavingData(const TRVMarkdownSavingData&) = delete;
  TRVMarkdownSavingData& operator=(const TRVMarkdownSavingData&) = delete;

  TRVSharedImageSaveInfoList FSharedImages;  // pictures saved in this save
  int Level = 0;                 // nesting level: 0 for the document itself
  int LineWidth = 80;            // 0: no wrapping
  QString Path;                  // folder of the picture files and base of their links
  bool SaveHiddenText = true;
  bool SingleLine = false;       // a nested document saved as one line (table cell, note)
  int NoteIndex = 1;             // number of the next note reference
  QString CurNoteRefStr;         // reference text of the note being written
  TRVMarkdownSaveOptions Options = 0;
  TRVMarkdownExtensions Extensions = 0;
  TRVMarkdownTableSyntax TableSyntax = TRVMarkdownTableSyntax::rvmdtsStandard;
  TRVMarkdownNoteKinds NotesAsReferences = 0;
  QString imgSavePrefix;
  int imgSaveNo = 0;
  QStringList References;        // reference definitions, written after the document
  bool PercentEncodedURL = false;  // link targets are stored percent-encoded

  bool HasOption(TRVMarkdownSaveOption aOption) const { return Options & aOption; }

  // ---- text rules
  // A backslash before ! & * < > [ \ ] ^ _ ` | (and " with aEncodeDblQuotes).
  static void Encode(QString& S, bool aEncodeDblQuotes);
  // The first character of a line: a digit becomes its character reference,
  // a blank "&nbsp;", and # + - = ~ get a backslash.
  static void EncodeLineStart(QString& S);
  // Blanks become the protected blank.
  static void ChangeSpaces(QString& S);
  // Runs of blanks: every second blank counted from the end (from the last
  // one when aNonSpaceAfter is false) becomes "&nbsp;".
  static void EncodeLineBeforeSplitting(QString& S, bool aNonSpaceAfter);
  // The last step on one output line: line-start protection, protected
  // blanks back to blanks, the ATX hashes of a heading.
  void EncodeLineBeforeSaving(QString& S, int aOutlineLevel, bool aParaHasMarker, bool aEncodeLineStart,
                              bool aIsParaSectionStart, bool aIsParaSectionEnd) const;
  // Appends the run S in the emphasis aStyle to CurS, whose open emphasis is
  // aCurStyle: closes and opens delimiters where a CommonMark reader sees them.
  static void AppendString(QString& CurS, const QString& S, int& aCurStyle, int aStyle, bool aEncodeS,
                           bool aIsParaSectionStart);
  // Closes the open emphasis of CurS.
  static void FinalizeFormatting(QString& CurS, int& aCurStyle);

  // ---- headings
  bool UseATXHeadingFor(int aOutlineLevel, bool aParaHasMarker) const;
  bool UseSetextHeadingFor(int aOutlineLevel, bool aParaHasMarker) const;
  QString GetSetextHeadingString(int aOutlineLevel, int aTextLength, bool aIsMarker) const;

  // ---- wrapping. A cursor over a text that yields one output line at a
  // time, linear in the text however many lines it gives.
  struct TLineCursor {
    explicit TLineCursor(const QString& aText) : Text(aText) {}
    const QString& Text;
    qsizetype Pos = 0;
    QString Head;  // the protected first character of the rest after a wrap
    bool AtEnd() const { return Head.isEmpty() && Pos >= Text.size(); }
    qsizetype Length() const { return Head.size() + Text.size() - Pos; }
  };
  // The next output line; the cursor moves past it and the blank it broke
  // at. aIndent is the width already taken on the line.
  QString ExtractFirstLine(TLineCursor& aCursor, int aIndent, int aOutlineLevel, bool aParaHasMarker) const;
  // The same on a string: S gets the first line, CurS keeps the rest (with
  // its line start protected); false when CurS is not wrapped (S is all of
  // it, CurS empty).
  bool ExtractFirstLine(QString& CurS, QString& S, int aIndent, int aOutlineLevel, bool aParaHasMarker) const;

  // ---- style-template names (exact, case-sensitive)
  static bool IsStrongStyleTemplate(const QString& aName);
  static bool IsEmphasisStyleTemplate(const QString& aName);
  static bool IsStrongEmphasisStyleTemplate(const QString& aName);
  static bool IsBlockQuoteStyleTemplate(const QString& aName);

  // ---- pictures
  // "![alt](<location> "title")"; empty for an empty location.
  static QString GetImageStr(const QString& aLocation, const QString& aAlt, const QString& aTitle);
  // Saves an image-list image or a picture once in this save (white
  // background, the save's folder, prefix and counter) and answers its location.
  QString SaveSharedImage(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
                          TCustomRVData* aData, int aItemNo);
  QString GetSharedImgStr(const TRVImageList* aImageList, int aImageIndex, const TRVGraphicRef* aGraphic,
                          TCustomRVData* aData, int aItemNo, const QString& aAlt, const QString& aTitle);
};
