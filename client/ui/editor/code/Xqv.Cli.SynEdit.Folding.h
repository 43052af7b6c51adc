#pragma once
// Code folding: the regions of a text that the code editor can fold, found
// from the language of its highlighter. Script-like languages fold what
// their braces or block words open and close (comments and strings do not
// count), HTML and XML fold elements that span lines, Python and YAML fold
// the lines indented below a line.
#include <QList>
#include <QString>
#include <QStringList>

#include "Xqv.Cli.SynEdit.Highlighters.h"

struct TXqvSynFoldRegion {
  int FirstLine = 0;  // 0-based: the line that stays shown, with the mark
  int LastLine = 0;   // the last line hidden while folded (> FirstLine)
  bool operator==(const TXqvSynFoldRegion&) const = default;
};
using TXqvSynFoldRegions = QList<TXqvSynFoldRegion>;

enum class TXqvSynFoldKind { None, Blocks, Markup, Indentation };
TXqvSynFoldKind XqvSynFoldKind(const QString& aLanguageName);

// The regions in order of their first line; at most one per first line (the
// widest), each spanning at least two lines. A region whose closing line
// opens the next one (as "} else {") ends on the line before it.
TXqvSynFoldRegions XqvSynFoldRegions(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines);
