/*
 * A record is read with two cursors that advance together, one over the formatting bytes and one
 * over the zero-terminated runs of text. Before each command one run is taken, even an empty one,
 * so the two stay in step only if every command consumes exactly its own operands. An ordinary
 * record is one paragraph format followed by commands up to 0xFF; a table repeats that for each
 * cell until the column number -1. ReadFormat, Piece and Hotspot build the pieces, which are
 * appended in reading order.
 */
#include "Xqv.Hlp.Records.h"

namespace {

using K = TXqvHlpPieceKind;

// The bit word tells which fields follow, in the order of the tests below; absent ones keep their
// defaults. With bits 0x0012 only the space above and the left indent are stored. Reordering the
// tests would misread everything after them.
TXqvHlpParagraphFormat ReadFormat(TXqvHlpCursor& f) {
  TXqvHlpParagraphFormat p;
  f.U8();
  f.U8();
  f.U16();  // paragraph id
  const uint16_t bits = f.U16();
  if (bits & 0x0001) f.CI32();
  if (bits & 0x0002) p.SpaceAbove = f.CI16();
  if (bits & 0x0004) p.SpaceBelow = f.CI16();
  if (bits & 0x0008) p.LineSpacing = f.CI16();
  if (bits & 0x0010) p.LeftIndent = f.CI16();
  if (bits & 0x0020) p.RightIndent = f.CI16();
  if (bits & 0x0040) p.FirstIndent = f.CI16();
  if (bits & 0x0100) {
    p.Border = f.U8();
    p.BorderWidth = f.I16();
  }
  if (bits & 0x0200) {
    const int count = f.CI16();
    for (int i = 0; i < count; ++i) {
      const uint16_t stop = f.CU16();
      int kind = 0;
      // Bit 0x4000 announces a word with the kind, and the low 14 bits are the position: 0x4168
      // followed by 1 is a right tab at 360. Without the bit the tab is a left one.
      if (stop & 0x4000) kind = f.CU16() == 1 ? 1 : 2;
      p.Tabs << qMakePair(int(stop & 0x3FFF), kind);
    }
  }
  // These bits have no stored field. If both alignments are set, centred wins.
  if (bits & 0x0400) p.Align = 1;
  if (bits & 0x0800) p.Align = 2;
  if (bits & 0x1000) p.Keep = true;
  return p;
}

TXqvHlpPiece Piece(K aKind) {
  TXqvHlpPiece p;
  p.Kind = aKind;
  return p;
}

// A jump or popup: odd commands jump, even ones pop up; from
// aFirstWithoutFont on they show without the jump's colour and underline.
TXqvHlpPiece Hotspot(uint8_t aCommand, uint8_t aFirstWithoutFont) {
  // For example, 0xE3 with a limit of 0xE6 is a jump in the usual colour, and 0xE6 a popup without
  // it.
  TXqvHlpPiece p = Piece(K::HotspotStart);
  p.Hotspot = (aCommand & 1) ? TXqvHlpHotspot::Jump : TXqvHlpHotspot::Popup;
  p.NoFontChange = aCommand >= aFirstWithoutFont;
  return p;
}

}  // namespace

QList<TXqvHlpPiece> XqvHlpReadRecord(const TXqvHlpRecord& aRecord, bool isVersion30, bool* anUnknownCommand) {
  QList<TXqvHlpPiece> out;
  TXqvHlpCursor f(aRecord.Format, "|TOPIC formatting");
  TXqvHlpCursor t(aRecord.Text, "|TOPIC text");
  const bool isTable = aRecord.Type == 0x23;
  // The run of text before the next command.
  const auto run = [&]() {
    // An empty run yields no piece but must still be taken, or later text would land before the
    // wrong command.
    const QByteArray text = t.StringZ();
    if (!text.isEmpty()) {
      TXqvHlpPiece p = Piece(K::Text);
      p.Text = text;
      out << p;
    }
  };
  f.CI32();  // size of the formatting
  // Only type 0x01 records of version 3.0 lack this field.
  if (!isVersion30 || aRecord.Type != 0x01) f.CU16();  // length of the text
  if (isTable) {
    TXqvHlpPiece row = Piece(K::RowStart);
    const int columns = f.U8();
    const int kind = f.U8();
    if (kind == 0 || kind == 2) f.I16();  // least width of the table
    for (int i = 0; i < columns; ++i) {
      // Read in a statement of its own, because the order in which function arguments are
      // evaluated is not fixed and the gap is stored before the width.
      const int gap = f.I16();
      row.Columns << qMakePair(gap, int(f.I16()));
    }
    out << row;
  }
  bool unknown = false;
  for (;;) {
    int column = -1;
    if (isTable) {
      column = f.I16();
      if (column == -1) break;
      f.I16();
      f.U8();
    }
    TXqvHlpPiece paragraph = Piece(K::Paragraph);
    paragraph.Format = ReadFormat(f);
    // Stays -1 outside tables, which tells an ordinary paragraph from a cell's.
    paragraph.Number = column;
    out << paragraph;
    bool endOfCell = false;
    while (!endOfCell && !unknown) {
      run();
      const uint8_t command = f.U8();
      switch (command) {
        case 0x20: f.I32(); break;  // a field
        case 0x21: f.I16(); break;  // a data type
        case 0x80: {
          TXqvHlpPiece p = Piece(K::Font);
          p.Number = f.U16();
          out << p;
          break;
        }
        case 0x81: out << Piece(K::LineBreak); break;
        case 0x82:
          // The end of a cell's last paragraph is the end of the cell.
          if (isTable && f.Peek() == 0xFF) break;
          out << Piece(K::ParagraphEnd);
          break;
        case 0x83: out << Piece(K::Tab); break;
        case 0x86:
        case 0x87:
        case 0x88: {
          const char placement = command == 0x86 ? 'c' : command == 0x87 ? 'l' : 'r';
          const uint8_t kind = f.U8();
          const int32_t size = f.CI32();
          if (kind == 0x22) f.CU16();  // hotspots, counted as characters
          if (size < 0) XqvHlpDamaged("|TOPIC", "has a picture of a negative size");
          // The picture gets a cursor limited to its own bytes, so a kind that yields no piece is
          // passed over whole.
          TXqvHlpCursor p = f.Sub(size, "|TOPIC picture");
          if (kind == 0x03 || kind == 0x22) {
            TXqvHlpPiece piece = Piece(K::Picture);
            piece.Placement = placement;
            // A zero word means that the number of a picture file follows; otherwise the remaining
            // bytes are the picture itself and Number stays -1.
            if (p.I16() == 0) piece.Number = p.U16();
            else piece.Data = p.Bytes(p.Left());
            out << piece;
          } else if (kind == 0x05) {
            TXqvHlpPiece piece = Piece(K::Window);
            piece.Placement = placement;
            p.Skip(6);
            piece.Text = p.StringZ();
            out << piece;
          }
          break;
        }
        case 0x89: out << Piece(K::HotspotEnd); break;
        case 0x8B: out << Piece(K::NonBreakingSpace); break;
        case 0x8C: out << Piece(K::NonBreakingHyphen); break;
        case 0xC8:
        case 0xCC: {
          TXqvHlpPiece p = Piece(K::HotspotStart);
          p.Hotspot = TXqvHlpHotspot::Macro;
          p.NoFontChange = command == 0xCC;
          const int16_t length = f.I16();
          if (length < 0) XqvHlpDamaged("|TOPIC", "has a macro of a negative length");
          p.Text = f.Sub(length).StringZ();
          out << p;
          break;
        }
        case 0xE0:
        case 0xE1:
        case 0xE2:
        case 0xE3:
        case 0xE6:
        case 0xE7: {
          TXqvHlpPiece p = Hotspot(command, 0xE6);
          // 0xE0 and 0xE1 carry a topic offset, the others a context hash.
          p.ByOffset = command <= 0xE1;
          p.Target = f.U32();
          out << p;
          break;
        }
        case 0xEA:
        case 0xEB:
        case 0xEE:
        case 0xEF: {
          TXqvHlpPiece p = Hotspot(command, 0xEE);
          const int16_t length = f.I16();
          if (length < 0) XqvHlpDamaged("|TOPIC", "has a jump of a negative length");
          TXqvHlpCursor j = f.Sub(length, "|TOPIC jump");
          const uint8_t kind = j.U8();
          p.Target = j.U32();
          // The kind decides what follows the hash: 1 a window number, 4 a file name, 6 a window
          // name and then a file name. Other kinds add nothing.
          if (kind == 1) {
            p.WindowNumber = j.U8();
          } else if (kind == 4 || kind == 6) {
            if (kind == 6) p.Window = j.StringZ();
            p.File = j.StringZ();
          }
          out << p;
          break;
        }
        case 0xFF:
          endOfCell = true;
          break;
        default:
          // The length of its operands is unknown, so the next command cannot be located and both
          // loops have to end.
          unknown = true;
          break;
      }
    }
    if (unknown) break;
    if (!isTable) break;
    out << Piece(K::CellEnd);
  }
  if (unknown) {
    // The rest of the text as it stands.
    while (!t.AtEnd()) run();
    // Set but never cleared here, so the caller has to start with false.
    if (anUnknownCommand) *anUnknownCommand = true;
  }
  // Also reached after an unknown command, so each RowStart gets its RowEnd even when the last
  // cell has no CellEnd.
  if (isTable) out << Piece(K::RowEnd);
  return out;
}
