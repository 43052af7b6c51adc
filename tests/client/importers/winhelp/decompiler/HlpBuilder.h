#pragma once
// Writes small help files for the tests: the file header, a directory
// B-tree, and internal files made of B-trees, topic blocks (plain or LZ77
// packed, one literal run per flag byte), text records with their
// formatting commands, phrase tables of both forms and pictures. Only what
// the tests need, laid out as the help compiler lays it out.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

namespace hlptest {

inline void Put8(QByteArray& o, int v) { o.append(char(v & 0xFF)); }
inline void Put16(QByteArray& o, int v) {
  Put8(o, v);
  Put8(o, v >> 8);
}
inline void Put32(QByteArray& o, qint64 v) {
  Put16(o, int(v & 0xFFFF));
  Put16(o, int((v >> 16) & 0xFFFF));
}
// The compressed integers, in their short form when the value fits.
inline void PutCU16(QByteArray& o, int v) {
  if (v < 0x80) Put8(o, v << 1);
  else Put16(o, (v << 1) | 1);
}
inline void PutCI16(QByteArray& o, int v) {
  if (v >= -0x40 && v < 0x40) Put8(o, (v + 0x40) << 1);
  else Put16(o, ((v + 0x4000) << 1) | 1);
}
inline void PutCU32(QByteArray& o, qint64 v) {
  if (v < 0x8000) Put16(o, int(v << 1));
  else Put32(o, (v << 1) | 1);
}
inline void PutCI32(QByteArray& o, qint64 v) {
  if (v >= -0x4000 && v < 0x4000) Put16(o, int((v + 0x4000) << 1));
  else Put32(o, ((v + 0x40000000) << 1) | 1);
}

// LZ77 as literals only (eight bytes after each zero flag byte).
inline QByteArray PackLiterals(const QByteArray& aData) {
  QByteArray out;
  for (qsizetype i = 0; i < aData.size(); i += 8) {
    out.append('\0');
    out.append(aData.mid(i, 8));
  }
  return out;
}

// A B-tree with all entries in leaves of at most aPerLeaf entries; with
// more than one leaf, one index page over them (keys: aIndexKeys[i] for
// leaf i + 1).
inline QByteArray BTree(const char* aStructure, const QList<QByteArray>& anEntries, int aPageSize = 1024,
                        int aPerLeaf = 1000, const QList<QByteArray>& anIndexKeys = {}) {
  QList<QList<QByteArray>> leaves;
  for (qsizetype i = 0; i < anEntries.size(); i += aPerLeaf) leaves << anEntries.mid(i, aPerLeaf);
  if (leaves.isEmpty()) leaves << QList<QByteArray>{};
  const bool indexed = leaves.size() > 1;
  const int pages = int(leaves.size()) + (indexed ? 1 : 0);
  QByteArray out;
  Put16(out, 0x293B);
  Put16(out, 0x0002);
  Put16(out, aPageSize);
  QByteArray structure(aStructure);
  structure.resize(16, '\0');
  out.append(structure);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, indexed ? int(leaves.size()) : 0);  // root
  Put16(out, -1);
  Put16(out, pages);
  Put16(out, indexed ? 2 : 1);
  Put32(out, anEntries.size());
  for (int i = 0; i < leaves.size(); ++i) {
    QByteArray page;
    Put16(page, 0);
    Put16(page, int(leaves[i].size()));
    Put16(page, i == 0 ? -1 : i - 1);
    Put16(page, i + 1 < leaves.size() ? i + 1 : -1);
    for (const QByteArray& e : leaves[i]) page.append(e);
    page.resize(aPageSize, '\0');
    out.append(page);
  }
  if (indexed) {
    QByteArray page;
    Put16(page, 0);
    Put16(page, int(leaves.size()) - 1);
    Put16(page, 0);
    for (int i = 1; i < leaves.size(); ++i) {
      page.append(anIndexKeys.value(i - 1));
      Put16(page, i);
    }
    page.resize(aPageSize, '\0');
    out.append(page);
  }
  return out;
}

// A whole help file from its internal files.
inline QByteArray HelpFile(const QMap<QByteArray, QByteArray>& aFiles) {
  QByteArray body;
  QList<QByteArray> entries;
  qint64 at = 16;
  for (auto it = aFiles.cbegin(); it != aFiles.cend(); ++it) {
    QByteArray entry = it.key();
    entry.append('\0');
    Put32(entry, at);
    entries << entry;
    Put32(body, it.value().size() + 9);
    Put32(body, it.value().size());
    Put8(body, 0);
    body.append(it.value());
    at += it.value().size() + 9;
  }
  const QByteArray directory = BTree("z4", entries);
  QByteArray out;
  Put32(out, 0x00035F3F);
  Put32(out, at);
  Put32(out, -1);
  Put32(out, at + 9 + directory.size());
  out.append(body);
  Put32(out, directory.size() + 9);
  Put32(out, directory.size());
  Put8(out, 4);
  out.append(directory);
  return out;
}

inline QByteArray System(int aMinor, int aFlags, const QList<QPair<int, QByteArray>>& aRecords) {
  QByteArray out;
  Put16(out, 0x036C);
  Put16(out, aMinor);
  Put16(out, 1);
  Put32(out, 0);
  Put16(out, aFlags);
  for (const auto& [type, data] : aRecords) {
    Put16(out, type);
    Put16(out, int(data.size()));
    out.append(data);
  }
  return out;
}
inline QByteArray Z(const QByteArray& aText) { return aText + QByteArray(1, '\0'); }

// A text record: runs of text and formatting commands in turn.
struct TRecord {
  int Type = 0x20;
  QByteArray Commands;  // after the paragraph format
  QByteArray Text;      // runs, each ended by a zero byte
  QByteArray Head;      // table columns (0x23)
  QByteArray Paragraph = QByteArray("\x00\x80\x00\x00\x00\x00", 6);  // no paragraph properties
  QByteArray StoredText;  // when set, the text as stored (phrase-packed)
  QByteArray Cells;       // a table's cells, each with its paragraph and commands (0x23)
  TRecord& Run(const QByteArray& aText) {
    FRun += aText;
    return *this;
  }
  TRecord& Cmd(const QByteArray& aCommand) {
    Text += FRun + QByteArray(1, '\0');
    FRun.clear();
    Commands += aCommand;
    return *this;
  }
  int TextLength() const { return int(Text.size()); }
  QByteArray Format() const {
    QByteArray tail = Head;
    if (Type == 0x23) tail += Cells;
    else tail += Paragraph + Commands;
    QByteArray out;
    PutCI32(out, tail.size() + 2);
    if (Type != 0x01) PutCU16(out, TextLength());  // the oldest form's records go without
    return out + tail;
  }

 private:
  QByteArray FRun;
};

inline QByteArray Font(int aNumber) {
  QByteArray c(1, char(0x80));
  Put16(c, aNumber);
  return c;
}
inline QByteArray Jump(uint32_t aHash, int aCommand = 0xE3) {
  QByteArray c(1, char(aCommand));
  Put32(c, aHash);
  return c;
}

// The topic file: topic headers and records chained by position, in
// blocks of aBlockSize (4096 for the newer forms), packed when asked.
class TTopics {
 public:
  // isOld: the oldest form, whose positions run on through its 2048-byte
  // blocks and whose topic offsets are the positions of the topic headers.
  explicit TTopics(bool isPacked = false, int aBlockSize = 4096, bool isOld = false)
      : FPacked(isPacked), FBlockSize(aBlockSize), FOld(isOld) {}
  // A topic header; returns its topic offset.
  uint32_t Topic(const QByteArray& aTitle, const QList<QByteArray>& aMacros = {}, int aNonScroll = -1) {
    QByteArray text = aTitle;
    for (const QByteArray& m : aMacros) text += '\0' + m;
    QByteArray header;
    Put32(header, 0);
    Put32(header, -1);
    Put32(header, -1);
    Put32(header, FTopics++);
    FPendingNonScroll = aNonScroll;
    Put32(header, -1);  // non-scroll, set below when asked
    Put32(header, -1);  // scroll
    Put32(header, -1);
    FHeaderAt = Link(0x02, header, text, text);
    FFirstRecordOfTopic = true;
    if (FOld) return uint32_t(PosOf(FHeaderAt));
    return uint32_t(FHeaderAt / Per()) * 0x8000u + FCharacters;
  }
  // A record; aNonScrollEnd marks the first record of the scrolling region.
  void Record(const TRecord& aRecord, bool isFirstScrolling = false) {
    const qsizetype at = Link(uint8_t(aRecord.Type), aRecord.Format(), aRecord.Text,
                              aRecord.StoredText.isEmpty() ? aRecord.Text : aRecord.StoredText);
    if (FPendingNonScroll != -1 && FFirstRecordOfTopic) SetField(FHeaderAt, 16, PosOf(at));
    if (isFirstScrolling) SetField(FHeaderAt, 20, PosOf(at));
    FFirstRecordOfTopic = false;
    FCharacters += uint32_t(aRecord.TextLength());
  }
  QByteArray File() const {
    // Cut the stream into blocks, each with its header.
    QByteArray out;
    const qsizetype per = (FPacked ? 0x4000 : FBlockSize) - 12;
    for (qsizetype at = 0, block = 0; at < FStream.size(); at += per, ++block) {
      QByteArray b;
      Put32(b, -1);
      Put32(b, block == 0 ? 12 : -1);
      Put32(b, 0);
      const QByteArray data = FStream.mid(at, per);
      b += FPacked ? PackLiterals(data) : data;
      if (b.size() > FBlockSize) qFatal("topic block too large for the test");
      if (at + per < FStream.size()) b.resize(FBlockSize, '\0');
      out += b;
    }
    return out;
  }
  qsizetype StreamSize() const { return FStream.size(); }

 private:
  int Block() const { return int(FStream.size() / Per()); }
  qsizetype Per() const { return (FPacked ? 0x4000 : FBlockSize) - 12; }
  int32_t PosOf(qsizetype anIndex) const {
    return int32_t((anIndex / Per()) * (FOld ? FBlockSize : 0x4000) + anIndex % Per() + 12);
  }
  void SetField(qsizetype aLinkAt, int aField, int32_t aValue) {
    QByteArray v;
    Put32(v, aValue);
    FStream.replace(aLinkAt + 21 + aField, 4, v);
  }
  qsizetype Link(uint8_t aType, const QByteArray& aFormat, const QByteArray& aText, const QByteArray& aStored) {
    const qsizetype at = FStream.size();
    if (FLastAt >= 0) {
      QByteArray v;
      Put32(v, PosOf(at));
      FStream.replace(FLastAt + 12, 4, v);
    }
    if (Block() != FCharactersBlock) {
      FCharactersBlock = Block();
      FCharacters = 0;
    }
    QByteArray link;
    Put32(link, 21 + aFormat.size() + aStored.size());
    Put32(link, aText.size());
    Put32(link, FLastAt >= 0 ? PosOf(FLastAt) : -1);
    Put32(link, -1);
    Put32(link, 21 + aFormat.size());
    Put8(link, aType);
    FStream += link + aFormat + aStored;
    FLastAt = at;
    return at;
  }
  bool FPacked;
  int FBlockSize;
  bool FOld;
  QByteArray FStream;
  qsizetype FLastAt = -1;
  qsizetype FHeaderAt = -1;
  int FTopics = 0;
  uint32_t FCharacters = 0;
  int FCharactersBlock = 0;
  int FPendingNonScroll = -1;
  bool FFirstRecordOfTopic = false;
};

}  // namespace hlptest
