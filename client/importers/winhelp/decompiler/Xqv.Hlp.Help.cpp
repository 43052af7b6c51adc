/*
 * Builds the in-memory model of a help file from the internal files of an archive. The system data
 * is read first, because its version and flags decide how phrases and topic blocks are stored;
 * phrases come before topics, because record texts are expanded with them. The topic blocks are
 * then joined into one stream, whose chain of links yields topics and their records. Titles and
 * keywords are attached last, as they find their topic by its offset. Damage that is detected
 * raises an exception; fonts of an unknown form only add a warning.
 */
#include "Xqv.Hlp.Help.h"

#include <algorithm>

namespace {

constexpr uint16_t kSystemMagic = 0x036C;
constexpr uint8_t kTopicHeader = 0x02;
// Five 32-bit numbers and the type byte, as the link loop reads them.
constexpr qsizetype kTopicLinkSize = 21;
constexpr qsizetype kBlockHeaderSize = 12;
// No text record holds more than this once its phrases are expanded.
constexpr int32_t kMaxRecordText = 1 << 20;

// Fills aSystem from a fixed header, followed in the oldest form by a bare title and in the newer
// ones by typed records. The cursors point into bytes, which must therefore live until the
// function returns.
void ReadSystem(const TXqvHlpArchive& anArchive, TXqvHlpSystem& aSystem) {
  const QByteArray bytes = anArchive.File("|SYSTEM");
  if (bytes.isEmpty()) throw EXqvHlpDamagedException(QStringLiteral("|SYSTEM: missing, so this is no help file"));
  TXqvHlpCursor c(bytes, "|SYSTEM");
  if (c.U16() != kSystemMagic) XqvHlpDamaged("|SYSTEM", "has no system signature");
  aSystem.Minor = c.U16();
  aSystem.Major = c.U16();
  c.I32();  // generation date
  aSystem.Flags = c.U16();
  if (aSystem.Major != 1) XqvHlpDamaged("|SYSTEM", "is of an unknown help file version");
  if (aSystem.IsVersion30()) {
    aSystem.Title = c.StringZ();
    return;
  }
  int lcidCodePage = 0;
  while (c.Left() >= 4) {
    const uint16_t type = c.U16();
    const uint16_t size = c.U16();
    // Each record gets its own cursor, so an unknown type or unread tail is passed by its recorded
    // size and the next record still starts at the right place. Fewer than four bytes left over
    // are ignored.
    TXqvHlpCursor r = c.Sub(size, "|SYSTEM record");
    switch (type) {
      case 1: aSystem.Title = r.FixedString(size); break;
      case 2: aSystem.Copyright = r.FixedString(size); break;
      case 3:
        if (size >= 4) {
          aSystem.HasContents = true;
          aSystem.Contents = r.I32();
        }
        break;
      case 4: {
        const QByteArray macro = r.FixedString(size).trimmed();
        if (!macro.isEmpty()) aSystem.Macros << macro;
        break;
      }
      case 6:
        // A secondary window: its name follows the flags and the type.
        if (size >= 21) {
          // The 12 skipped bytes and the 9-byte name make up the 21 that the size check asks for.
          r.Skip(12);
          aSystem.WindowNames << r.FixedString(9);
        }
        break;
      case 9:
        // Language: the third word is the locale, whose language picks a
        // code page when no character set is given.
        if (size >= 6) {
          r.Skip(4);
          // The low ten bits of a locale are its primary language, so regional variants share a
          // case: 0x0415 gives 0x15 and code page 1250.
          switch (r.U16() & 0x3FF) {
            case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x24: lcidCodePage = 1250; break;
            case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: lcidCodePage = 1251; break;
            case 0x08: lcidCodePage = 1253; break;
            case 0x1F: lcidCodePage = 1254; break;
            case 0x0D: lcidCodePage = 1255; break;
            case 0x01: lcidCodePage = 1256; break;
            case 0x25: case 0x26: case 0x27: lcidCodePage = 1257; break;
            case 0x11: lcidCodePage = 932; break;
            case 0x04: lcidCodePage = 936; break;
            case 0x12: lcidCodePage = 949; break;
            case 0x1E: lcidCodePage = 874; break;
            default: break;
          }
        }
        break;
      case 11:
        if (size >= 1) aSystem.Charset = r.U8();
        break;
      case 14: aSystem.IndexSeparators = r.FixedString(size); break;
      default: break;
    }
  }
  // A recorded character set wins over the language. Zero counts as not given, although the
  // function maps it to 1252, and an unknown set also falls through to the language. With neither,
  // CodePage keeps the value it had.
  if (aSystem.Charset && XqvHlpCodePageOfCharset(aSystem.Charset)) {
    aSystem.CodePage = XqvHlpCodePageOfCharset(aSystem.Charset);
  } else if (lcidCodePage) {
    aSystem.CodePage = lcidCodePage;
    // The reverse mapping needs an entry for every code page the language switch can set; one
    // missing here would give character set 0.
    static const QHash<int, int> kCharsets{{1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177},
                                           {1256, 178}, {1257, 186}, {932, 128},  {936, 134},  {949, 129},
                                           {874, 222}};
    aSystem.Charset = kCharsets.value(lcidCodePage);
  }
}

// Reads the face names, then one font per descriptor. Neither table records its entry width, so
// both widths are worked out from the table's extent and its count. Without a |FONT file aFonts
// stays as it was.
void ReadFonts(const TXqvHlpArchive& anArchive, TXqvHlpFonts& aFonts) {
  const QByteArray bytes = anArchive.File("|FONT");
  if (bytes.isEmpty()) return;
  TXqvHlpCursor c(bytes, "|FONT");
  const int faces = c.U16();
  const int descriptors = c.U16();
  const int facesAt = c.U16();
  const int descriptorsAt = c.U16();
  int descriptorsEnd = int(bytes.size());
  // Four words take 8 bytes, so a face table starting at 12 or later leaves room for two more
  // header words. The second of them can end the descriptor table before the end of the file.
  if (facesAt >= 12) {
    c.U16();  // styles
    descriptorsEnd = std::min<int>(descriptorsEnd, c.U16());
  }
  if (faces > 0) {
    // Faces fill the space up to the descriptors: from 8 to 168 with 5 faces gives 32 bytes each.
    // The check below also catches a descriptor table that starts before the faces.
    const int width = (descriptorsAt - facesAt) / faces;
    if (width <= 0 || width > 256) XqvHlpDamaged("|FONT", "has a damaged face name table");
    c.Seek(facesAt);
    for (int i = 0; i < faces; ++i) aFonts.Faces << c.FixedString(width);
  }
  if (descriptors <= 0) return;
  const int width = (descriptorsEnd - descriptorsAt) / descriptors;
  if (width < 11) {
    // Not even the oldest form fits: the fonts stay the default one.
    aFonts.UnknownForm = true;
    return;
  }
  c.Seek(descriptorsAt);
  for (int i = 0; i < descriptors; ++i) {
    TXqvHlpCursor d = c.Sub(width, "|FONT descriptor");
    TXqvHlpFont f;
    if (width == 11 || facesAt < 12) {
      f.Attributes = d.U8();
      f.HalfPoints = d.U8();
      f.Family = d.U8();
      f.Face = d.U16();
      f.Red = d.U8();
      f.Green = d.U8();
      f.Blue = d.U8();
      // Black (or the compiler's near-black default) is the automatic colour.
      f.HasColor = f.Red > 1 || f.Green > 1 || f.Blue > 1;
    } else {
      aFonts.UnknownForm = true;
    }
    // Twenty half-points are ten points, the size used when the descriptor gives none or was not
    // decoded.
    if (f.HalfPoints <= 0) f.HalfPoints = 20;
    // Face 0 does not prove that a face exists, since the table may be empty.
    if (f.Face < 0 || f.Face >= aFonts.Faces.size()) f.Face = 0;
    // One font is added per descriptor, even an undecoded one, so a font's place in the list
    // remains its descriptor number.
    aFonts.Fonts << f;
  }
}

// The phrases of the older form (|Phrases).
QList<QByteArray> ReadPhrases(const TXqvHlpArchive& anArchive, const TXqvHlpSystem& aSystem,
                              TXqvHlpAllowance& anAllowance) {
  const QByteArray bytes = anArchive.File("|Phrases");
  if (bytes.isEmpty()) return {};
  TXqvHlpCursor c(bytes, "|Phrases");
  const int count = c.U16();
  c.U16();  // always 0x0100
  // A value of -1 marks phrase text that is stored plain, as in the oldest form, which records no
  // unpacked size.
  int32_t unpacked = -1;
  if (!aSystem.IsVersion30()) unpacked = c.I32();
  QList<int> offsets;
  // One offset more than there are phrases is read, because phrase i runs from offset i to offset
  // i + 1.
  for (int i = 0; i <= count; ++i) offsets << c.U16();
  QByteArray image;
  if (unpacked < 0) {
    image = bytes.mid(c.Pos());
  } else {
    if (unpacked > (1 << 24)) XqvHlpDamaged("|Phrases", "claims an impossible size");
    image = XqvHlpUnpackLz77(bytes.constData() + c.Pos(), c.Left(), unpacked, anAllowance, "|Phrases");
  }
  QList<QByteArray> phrases;
  // Offsets count from the first one: 10, 14 and 19 give phrases at bytes 0 to 3 and 4 to 8 of the
  // image.
  const int base = offsets.value(0);
  for (int i = 0; i < count; ++i) {
    const int from = offsets[i] - base, to = offsets[i + 1] - base;
    if (from < 0 || to < from || to > image.size()) XqvHlpDamaged("|Phrases", "has a phrase outside its text");
    phrases << image.mid(from, to - from);
  }
  return phrases;
}

// The phrases of the newer form (|PhrIndex with |PhrImage): the phrase
// lengths are a bit stream after the index header.
QList<QByteArray> ReadHallPhrases(const TXqvHlpArchive& anArchive, TXqvHlpAllowance& anAllowance) {
  const QByteArray index = anArchive.File("|PhrIndex");
  const QByteArray imageFile = anArchive.File("|PhrImage");
  TXqvHlpCursor c(index, "|PhrIndex");
  c.I32();  // magic
  const int32_t count = c.I32();
  c.I32();  // packed size of the index
  const int32_t imageSize = c.I32();
  const int32_t imagePacked = c.I32();
  c.I32();
  const int bits = c.U16() & 0x0F;
  c.U16();
  if (count < 0 || count > (1 << 20) || imageSize < 0 || imageSize > (1 << 24) || imagePacked < 0)
    XqvHlpDamaged("|PhrIndex", "has a damaged header");
  QByteArray image;
  // Equal sizes mean that the image is stored without packing.
  if (imageSize == imagePacked) image = imageFile.left(imageSize);
  else image = XqvHlpUnpackLz77(imageFile.constData(), imageFile.size(), imageSize, anAllowance, "|PhrImage");
  uint32_t word = 0;
  int left = 0;
  // Hands out the stream's bits, lowest first within each 32-bit word. A new word is read only
  // once the last is used up, and running out of words raises through the cursor.
  const auto bit = [&]() -> bool {
    if (left == 0) {
      word = c.U32();
      left = 32;
    }
    --left;
    const bool b = word & 1;
    word >>= 1;
    return b;
  };
  // The list's own slots are charged before they are reserved, since count comes from the file.
  anAllowance.Take(qint64(count) * qint64(sizeof(QByteArray)), "|PhrIndex");
  QList<QByteArray> phrases;
  phrases.reserve(count);
  qsizetype at = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A length starts at 1. Each set bit adds 2 to the power of bits until a clear bit ends the
    // run, then the low part follows, smallest value first. With bits = 2, the stream 1, 0, 1, 1
    // gives 1 + 4 + 1 + 2 = 8.
    qsizetype length = 1;
    while (bit()) {
      length += qsizetype(1) << bits;
      // Checked inside the loop, so that a long run of set bits stops as soon as the length is
      // impossible.
      if (length > image.size()) XqvHlpDamaged("|PhrIndex", "has a phrase longer than all phrases");
    }
    if (bit()) length += 1;
    for (int k = 1; k < bits && k < 5; ++k)
      if (bit()) length += qsizetype(1) << k;
    if (at + length > image.size()) XqvHlpDamaged("|PhrIndex", "has a phrase outside its text");
    phrases << image.mid(at, length);
    at += length;
  }
  return phrases;
}

// The text of a record with its phrases expanded, at most aSize bytes.
QByteArray ExpandPhrases(const QByteArray& aPacked, int32_t aSize, const QList<QByteArray>& aPhrases, bool isHall) {
  // Every branch below clips what it appends to the room left, so the result never exceeds aSize;
  // it may be shorter when the packed bytes run out first.
  QByteArray out;
  out.reserve(aSize);
  const auto* in = reinterpret_cast<const uint8_t*>(aPacked.constData());
  const qsizetype n = aPacked.size();
  const auto phrase = [&](qsizetype aNumber) {
    if (aNumber < 0 || aNumber >= aPhrases.size()) XqvHlpDamaged("|TOPIC", "uses a phrase that does not exist");
    out.append(aPhrases[aNumber].left(aSize - out.size()));
  };
  qsizetype i = 0;
  while (i < n && out.size() < aSize) {
    const uint8_t c = in[i++];
    if (isHall) {
      // The low bits of the code pick the case. 0x0C is phrase 6; 0x05 followed by 0x10 is phrase
      // 128 + 256 + 16 = 400; 0x1B copies the next 4 bytes; 0x37 writes 4 spaces, and 0x3F would
      // write 4 zero bytes.
      if ((c & 1) == 0) {
        phrase(c / 2);
      } else if ((c & 3) == 1) {
        if (i >= n) break;
        phrase(128 + (c / 4) * 256 + in[i++]);
      } else if ((c & 7) == 3) {
        const qsizetype count = std::min<qsizetype>({c / 8 + 1, n - i, aSize - out.size()});
        out.append(aPacked.constData() + i, count);
        i += c / 8 + 1;
      } else {
        out.append(std::min<qsizetype>(c / 16 + 1, aSize - out.size()), (c & 15) == 7 ? ' ' : '\0');
      }
    } else if (c > 0 && c < 0x10 && i < n) {
      // The lowest bit of the number asks for a space after the phrase: bytes 0x02 0x05 give 261,
      // which is phrase 130 and a space. A lead byte with nothing after it is taken as a literal.
      const qsizetype number = 256 * (c - 1) + in[i++];
      phrase(number / 2);
      if ((number & 1) && out.size() < aSize) out.append(' ');
    } else {
      out.append(char(c));
    }
  }
  return out;
}

}  // namespace

// Zero means that the character set is unknown; ReadSystem relies on this to fall back to the
// language.
int XqvHlpCodePageOfCharset(int aCharset) {
  switch (aCharset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// Finds the last topic that starts at or before anOffset, so an offset inside a topic finds that
// topic: with starts 0, 100 and 250, 180 gives 1. The result is -1 before the first topic or when
// there are none. The binary search needs Topics in ascending order of Offset.
int TXqvHlpHelp::TopicAt(uint32_t anOffset) const {
  const auto it = std::upper_bound(Topics.cbegin(), Topics.cend(), anOffset,
                                   [](uint32_t v, const TXqvHlpTopic& t) { return v < t.Offset; });
  return int(it - Topics.cbegin()) - 1;
}

TXqvHlpHelp XqvHlpReadHelp(const TXqvHlpArchive& anArchive, TXqvHlpAllowance& anAllowance, QStringList& aWarnings) {
  TXqvHlpHelp help;
  TXqvHlpSystem& system = help.System;
  ReadSystem(anArchive, system);
  ReadFonts(anArchive, help.Fonts);
  if (help.Fonts.UnknownForm) aWarnings << QStringLiteral("fonts of an unknown form are written in the default font");

  // The newer phrase form needs both of its files; with only one of them the older form is tried.
  const bool isHall = anArchive.Has("|PhrIndex") && anArchive.Has("|PhrImage");
  const QList<QByteArray> phrases = isHall ? ReadHallPhrases(anArchive, anAllowance)
                                           : ReadPhrases(anArchive, system, anAllowance);

  // The topic file as one stream of unpacked blocks; a position in it is
  // the block number times the unpacked block size plus the offset in the
  // block, its 12-byte header included.
  const QByteArray topicFile = anArchive.File("|TOPIC");
  if (topicFile.isEmpty()) throw EXqvHlpDamagedException(QStringLiteral("|TOPIC: missing, so there are no topics"));
  const bool isOld = system.IsVersion30();
  const bool packed = !isOld && (system.Flags & 0x0C);
  const qsizetype blockSize = isOld || (system.Flags & 0x08) ? 2048 : 4096;
  // In the newer forms positions advance by 0x4000 per block, however few bytes the block really
  // unpacks to. Positions therefore have gaps that the joined stream lacks, and blockStart is what
  // translates between the two.
  const qsizetype unpackedBlock = isOld ? blockSize : 0x4000;
  QByteArray stream;
  QList<qsizetype> blockStart;
  int32_t firstLink = -1;
  for (qsizetype at = 0; at + kBlockHeaderSize <= topicFile.size(); at += blockSize) {
    const qsizetype end = std::min(at + blockSize, topicFile.size());
    if (at == 0) firstLink = TXqvHlpCursor(topicFile.constData() + 4, 4, "|TOPIC").I32();
    blockStart << stream.size();
    if (packed) {
      stream += XqvHlpUnpackLz77(topicFile.constData() + at + kBlockHeaderSize, end - at - kBlockHeaderSize,
                                 unpackedBlock - kBlockHeaderSize, anAllowance, "|TOPIC");
    } else {
      anAllowance.Take(end - at, "|TOPIC");
      stream += topicFile.mid(at + kBlockHeaderSize, end - at - kBlockHeaderSize);
    }
  }
  // The closing entry gives the last block an end, so block b spans blockStart[b] to blockStart[b
  // + 1].
  blockStart << stream.size();
  const int blocks = int(blockStart.size()) - 1;
  // Turns a position into a stream index, or -1 if it is negative, falls in a block header or lies
  // past the block's data. With 0x4000-byte blocks, 0x4010 is block 1, offset 16, so it gives
  // blockStart[1] + 4. The very end of the last block is accepted, which lets a chain pointing
  // there simply finish.
  const auto indexOf = [&](int32_t aPos) -> qsizetype {
    if (aPos < 0) return -1;
    const qsizetype block = aPos / unpackedBlock, offset = aPos % unpackedBlock;
    if (block >= blocks || offset < kBlockHeaderSize) return -1;
    const qsizetype index = blockStart[block] + offset - kBlockHeaderSize;
    return index < blockStart[block + 1] || (index == blockStart[block + 1] && block + 1 == blocks) ? index : -1;
  };
  const auto posOf = [&](qsizetype anIndex) -> int32_t {
    // The closing entry is left out of the search, so that the end of the stream still belongs to
    // the last block.
    const auto it = std::upper_bound(blockStart.cbegin(), blockStart.cend() - 1, anIndex);
    const qsizetype block = (it - blockStart.cbegin()) - 1;
    return int32_t(block * unpackedBlock + (anIndex - blockStart[block]) + kBlockHeaderSize);
  };

  // The chain of topic links. The newer forms chain them by position; the
  // oldest one lays them end to end. Each link must lie after the one
  // before, so no forged chain can loop.
  qsizetype index = isOld ? 0 : indexOf(firstLink);
  if (index < 0) XqvHlpDamaged("|TOPIC", "its first topic lies outside it");
  int32_t currentBlock = -1;
  uint32_t characters = 0;
  QMap<uint32_t, QByteArray> titles;
  while (index >= 0 && index + kTopicLinkSize <= stream.size()) {
    TXqvHlpCursor link(stream.constData() + index, stream.size() - index, "|TOPIC link");
    const int32_t size = link.I32();
    const int32_t textSize = link.I32();
    link.I32();  // previous
    const int32_t next = link.I32();
    const int32_t formatSize = link.I32();
    const uint8_t type = link.U8();
    // The format size includes the link header, so these checks keep both lengths cut out below
    // from being negative. A size of at least 21 also makes the oldest form's walk move forward.
    if (size < kTopicLinkSize || formatSize < kTopicLinkSize || formatSize > size || size > stream.size() - index)
      XqvHlpDamaged("|TOPIC", "has a damaged topic link");
    if (textSize < 0 || textSize > kMaxRecordText) XqvHlpDamaged("|TOPIC", "has a record of an impossible size");
    const int32_t pos = posOf(index);
    const QByteArray format = stream.mid(index + kTopicLinkSize, formatSize - kTopicLinkSize);
    const QByteArray stored = stream.mid(index + formatSize, size - formatSize);
    QByteArray text;
    // A text longer than its stored bytes must have been packed with phrases: 40 stored bytes for
    // a text of 65 are expanded, while 65 for 65 are taken as they are.
    if (textSize > stored.size()) {
      anAllowance.Take(textSize, "|TOPIC");
      text = ExpandPhrases(stored, textSize, phrases, isHall);
    } else {
      text = stored.left(textSize);
    }
    const int32_t block = pos / int32_t(unpackedBlock);
    // Characters are counted afresh in every block, because topic offsets are made of a block
    // number and a count within that block.
    if (block != currentBlock) {
      currentBlock = block;
      characters = 0;
    }
    if (type == kTopicHeader) {
      TXqvHlpTopic topic;
      topic.Pos = pos;
      TXqvHlpCursor h(format, "|TOPIC topic header");
      if (isOld) {
        topic.Offset = uint32_t(pos);
      } else {
        h.I32();  // size
        h.I32();  // browse back
        h.I32();  // browse forward
        h.I32();  // topic number
        topic.NonScroll = h.I32();
        topic.Scroll = h.I32();
        // In block 2 with 300 characters counted before the header, the offset is 2 * 32768 + 300
        // = 65836. Titles and keywords are looked up by this number, not by Pos.
        topic.Offset = uint32_t(block) * 0x8000u + characters;
      }
      // The title, then the entry macros, each ending with a zero byte.
      TXqvHlpCursor t(text, "|TOPIC title");
      topic.Title = t.StringZ();
      while (!t.AtEnd()) {
        const QByteArray macro = t.StringZ().trimmed();
        if (!macro.isEmpty()) topic.Macros << macro;
      }
      help.Topics << topic;
    } else if (type == 0x01 || type == 0x20 || type == 0x23) {
      // Records ahead of the first topic header have no owner and are dropped, but their
      // characters still count below, as later offsets in the block include them.
      if (!help.Topics.isEmpty()) {
        help.Topics.last().Records << TXqvHlpRecord{type, pos, format, text};
      }
      if (!isOld) {
        TXqvHlpCursor f(format, "|TOPIC record");
        f.CI32();
        characters += f.CU16();
      }
    }
    if (isOld) {
      index += size;
    } else {
      if (next == -1) break;
      const qsizetype following = indexOf(next);
      // A position that indexOf rejects gives -1 and is caught here too.
      if (following <= index) XqvHlpDamaged("|TOPIC", "has a chain of topic links that goes back");
      index = following;
    }
  }
  if (help.Topics.isEmpty()) throw EXqvHlpDamagedException(QStringLiteral("|TOPIC: holds no topic"));

  // Titles by topic offset, for the form whose topic headers hold none.
  if (anArchive.Has("|TTLBTREE")) {
    TXqvHlpArchive::WalkBTree(anArchive.File("|TTLBTREE"), "|TTLBTREE", [&](TXqvHlpCursor& c) {
      const uint32_t offset = c.U32();
      titles.insert(offset, c.StringZ());
    });
    // Only an exact offset supplies a title, and a title from the topic header is kept.
    for (TXqvHlpTopic& t : help.Topics)
      if (t.Title.isEmpty()) t.Title = titles.value(t.Offset);
  }

  if (anArchive.Has("|CONTEXT")) {
    TXqvHlpArchive::WalkBTree(anArchive.File("|CONTEXT"), "|CONTEXT", [&](TXqvHlpCursor& c) {
      // Read in a statement of its own, because C++ does not fix the order in which a call's
      // arguments are evaluated; two reads in one call could swap hash and offset.
      const uint32_t hash = c.U32();
      help.Contexts << qMakePair(hash, c.U32());
    });
  }
  if (anArchive.Has("|CTXOMAP")) {
    const QByteArray bytes = anArchive.File("|CTXOMAP");
    TXqvHlpCursor c(bytes, "|CTXOMAP");
    const int count = c.U16();
    // Each entry takes 8 bytes, so the whole count is checked before anything is added.
    if (qint64(count) * 8 > c.Left()) XqvHlpDamaged("|CTXOMAP", "counts more entries than it holds");
    for (int i = 0; i < count; ++i) {
      const int32_t number = c.I32();
      help.Map << qMakePair(number, c.U32());
    }
  }

  // Index keywords: the B-tree gives each keyword's count of topic offsets
  // and where they start in |KWDATA.
  if (anArchive.Has("|KWBTREE")) {
    const QByteArray data = anArchive.File("|KWDATA");
    TXqvHlpArchive::WalkBTree(anArchive.File("|KWBTREE"), "|KWBTREE", [&](TXqvHlpCursor& c) {
      const QByteArray keyword = c.StringZ();
      const int count = c.I16();
      const int32_t at = c.I32();
      // The sum is made in 64 bits, so a large start cannot wrap round and pass the check.
      if (count < 0 || at < 0 || qint64(at) + qint64(count) * 4 > data.size())
        XqvHlpDamaged("|KWBTREE", "points outside |KWDATA");
      TXqvHlpCursor d(data.constData() + at, qsizetype(count) * 4, "|KWDATA");
      for (int i = 0; i < count; ++i) {
        // The offset is read before any entry is skipped, which keeps the cursor in step with the
        // loop.
        const int topic = help.TopicAt(d.U32());
        if (topic < 0 || keyword.isEmpty()) continue;
        QList<QByteArray>& list = help.Topics[topic].Keywords;
        // Several offsets of one keyword can fall in the same topic, which should list it once.
        if (!list.contains(keyword)) list << keyword;
      }
    });
  }

  for (const QByteArray& name : anArchive.Names()) {
    const QByteArray bare = name.startsWith('|') ? name.mid(1) : name;
    // A length of 3 to 7 leaves one to five digits, so the conversion to a number cannot overflow.
    if (!bare.startsWith("bm") || bare.size() < 3 || bare.size() > 7) continue;
    const QByteArray digits = bare.mid(2);
    if (!std::all_of(digits.cbegin(), digits.cend(), [](char d) { return d >= '0' && d <= '9'; })) continue;
    const int number = digits.toInt();
    // Spellings such as bm12 and |bm12 share a number, and the first in name order is kept. The
    // full name is stored, not the bare one, as that is the archive's own key.
    if (!help.Pictures.contains(number)) help.Pictures.insert(number, name);
  }
  return help;
}
