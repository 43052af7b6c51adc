#pragma once
// The Markdown properties of a root document: the extensions the reader
// accepts and the writer uses, the reader's load options, and the writer's
// save options, wrapping width, picture file prefix, table form and the note
// kinds written as footnote references. The controls forward theirs here, so
// that a writer finds them on the document it saves.
#include <QString>
#include <QtGlobal>

enum TRVMarkdownExtension : quint32 {
  rvmdeTables = 0x1,
  rvmdeFootnotes = 0x2,
  rvmdeStrikethrough = 0x4,
  rvmdeTaskLists = 0x8,
};
using TRVMarkdownExtensions = quint32;

enum TRVMarkdownLoadOption : quint32 {
  rvmdloCollapseWhitespace = 0x1,
  rvmdloEnforceListLevels = 0x2,
  rvmdloKeepLineBreaks = 0x4,
};
using TRVMarkdownLoadOptions = quint32;

enum TRVMarkdownSaveOption : quint32 {
  rvmdsoUseSetextHeadings = 0x1,     // "===" and "---" underlines for levels 1 and 2
  rvmdsoCompact = 0x2,               // no closing hashes, no indentation of continued lines
  rvmdsoListInBlockQuote = 0x4,      // "> " before a list marker, not after it
  rvmdsoUseBR = 0x8,                 // "<br>" for a line break on a line that must not end
  rvmdsoOverrideImages = 0x10,       // picture files of an earlier save are overwritten
  rvmdsoUseItemImageFileNames = 0x20,  // a picture that names its file links to that file
  rvmdsoInlineImages = 0x40,         // pictures as "data:" addresses
};
using TRVMarkdownSaveOptions = quint32;

// The form of the pipe tables a save writes.
enum class TRVMarkdownTableSyntax : quint8 {
  rvmdtsStandard,   // GitHub form: "| a | b |" with a "| --- |" delimiter row
  rvmdtsAtlassian,  // "|| heading ||" rows, "| cell |" rows, no delimiter row
};

// Note kinds (TRVMarkdownProperties::NotesSavedAsFootnotes).
enum TRVMarkdownNoteKind : quint32 {
  rvmdnFootnotes = 0x1,
  rvmdnEndnotes = 0x2,
  rvmdnSidenotes = 0x4,
  rvmdnTextBoxes = 0x8,
};
using TRVMarkdownNoteKinds = quint32;

struct TRVMarkdownProperties {
  // With aPreferInlineImages pictures are written as "data:" addresses.
  explicit TRVMarkdownProperties(bool aPreferInlineImages = false)
      : SaveOptions(rvmdsoUseSetextHeadings | rvmdsoUseItemImageFileNames |
                    (aPreferInlineImages ? TRVMarkdownSaveOptions(rvmdsoInlineImages) : 0)) {}

  TRVMarkdownExtensions Extensions = rvmdeTables | rvmdeFootnotes;
  QString ImagesPrefix = QStringLiteral("img");
  int LineWidth = 80;               // wrapping width in characters; 0: no wrapping
  TRVMarkdownLoadOptions LoadOptions = 0;
  bool SaveHiddenText = true;
  TRVMarkdownSaveOptions SaveOptions;
  TRVMarkdownTableSyntax TableSyntax = TRVMarkdownTableSyntax::rvmdtsStandard;
  TRVMarkdownNoteKinds NotesSavedAsFootnotes = rvmdnFootnotes | rvmdnEndnotes | rvmdnSidenotes;
};
