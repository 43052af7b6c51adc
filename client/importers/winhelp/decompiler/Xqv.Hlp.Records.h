#pragma once
// The text records of a topic read as a sequence of pieces: paragraph
// formats, runs of text, font changes, breaks, pictures, hotspots (jumps,
// popups, macros) and table rows and cells. The formatting bytes and the
// text of a record interleave: a run of text up to a zero byte comes before
// each formatting command.
#include <QByteArray>
#include <QList>
#include <QPair>

#include "Xqv.Hlp.Help.h"

struct TXqvHlpParagraphFormat {
  // In the help compiler's units (tenths of a point).
  int SpaceAbove = 0, SpaceBelow = 0, LineSpacing = 0;
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  int Align = 0;  // 0 left, 1 right, 2 centred
  bool Keep = false;
  uint8_t Border = 0;  // 1 box, 2 top, 4 left, 8 bottom, 0x10 right, 0x20 thick, 0x40 double
  int BorderWidth = 0;
  QList<QPair<int, int>> Tabs;  // position, kind (0 left, 1 right, 2 centred)
};

enum class TXqvHlpPieceKind {
  Paragraph,  // a paragraph format for what follows (a cell's when Number >= 0)
  Text,
  Font,
  LineBreak,
  ParagraphEnd,
  Tab,
  NonBreakingSpace,
  NonBreakingHyphen,
  Picture,
  Window,  // an embedded window
  HotspotStart,
  HotspotEnd,
  RowStart,
  CellEnd,
  RowEnd,
};

enum class TXqvHlpHotspot { Jump, Popup, Macro };

struct TXqvHlpPiece {
  TXqvHlpPieceKind Kind = TXqvHlpPieceKind::Text;
  QByteArray Text;       // a run of text; a macro; an embedded window's text
  int Number = -1;       // font; picture; cell column
  char Placement = 'c';  // pictures and windows: c(urrent line), l(eft), r(ight)
  QByteArray Data;       // a picture held in the record itself
  TXqvHlpHotspot Hotspot = TXqvHlpHotspot::Jump;
  bool NoFontChange = false;  // a hotspot shown without the jump's colour and underline
  bool ByOffset = false;      // the target is a topic offset, not a context hash
  uint32_t Target = 0;
  QByteArray File, Window;  // of a jump into another file or window
  int WindowNumber = -1;
  TXqvHlpParagraphFormat Format;
  QList<QPair<int, int>> Columns;  // a row's columns: gap, width
};

// The pieces of one record. A formatting command this reader does not know
// ends the formatting of the record: the rest of its text follows as plain
// runs and anUnknownCommand is set. Damaged formatting bytes raise
// EXqvHlpDamagedException.
QList<TXqvHlpPiece> XqvHlpReadRecord(const TXqvHlpRecord& aRecord, bool isVersion30, bool* anUnknownCommand);
