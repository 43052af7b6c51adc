#include "Xqv.Hlp.Archive.h"

#include <QSet>

namespace {

constexpr uint32_t kHelpMagic = 0x00035F3F;
constexpr uint16_t kBTreeMagic = 0x293B;
constexpr qsizetype kFileHeaderSize = 9;    // reserved and used sizes, flags
constexpr qsizetype kBTreeHeaderSize = 38;  // magic to entry count

// The used bytes of the internal file whose header is at anOffset.
TXqvHlpCursor InternalFile(const QByteArray& aFile, qsizetype anOffset, const char* aPart) {
  TXqvHlpCursor c(aFile, aPart);
  c.Seek(anOffset);
  c.I32();  // reserved space, which the used size must fit
  const int32_t used = c.I32();
  c.U8();
  if (used < 0) XqvHlpDamaged(aPart, "has a negative size");
  return c.Sub(used);
}

}  // namespace

TXqvHlpArchive::TXqvHlpArchive(const QByteArray& aFile) : FFile(aFile) {
  TXqvHlpCursor header(aFile, "file header");
  if (aFile.size() < 16 || header.U32() != kHelpMagic)
    throw EXqvHlpDamagedException(QStringLiteral("not a WinHelp file (no help file signature)"));
  const int32_t directory = header.I32();
  header.I32();  // first free block
  const int32_t recorded = header.I32();
  if (recorded > aFile.size())
    throw EXqvHlpDamagedException(
        QStringLiteral("the file is cut short (%1 of its %2 bytes)").arg(aFile.size()).arg(recorded));
  if (directory < 16 || directory >= aFile.size()) XqvHlpDamaged("file header", "the directory lies outside the file");
  TXqvHlpCursor dir = InternalFile(aFile, directory, "directory");
  const QByteArray bytes = dir.Bytes(dir.Size());
  WalkBTree(bytes, "directory", [&](TXqvHlpCursor& c) {
    const QByteArray name = c.StringZ();
    const int32_t offset = c.I32();
    if (offset < 16 || offset > aFile.size() - kFileHeaderSize) XqvHlpDamaged("directory", "names a file outside the file");
    if (!name.isEmpty() && !FFiles.contains(name)) FFiles.insert(name, offset);
  });
}

bool TXqvHlpArchive::Has(const QByteArray& aName) const {
  return FFiles.contains(aName) || (aName.startsWith('|') && FFiles.contains(aName.mid(1)));
}

QByteArray TXqvHlpArchive::File(const QByteArray& aName) const {
  auto it = FFiles.constFind(aName);
  if (it == FFiles.cend() && aName.startsWith('|')) it = FFiles.constFind(aName.mid(1));
  if (it == FFiles.cend()) return {};
  const QByteArray part = aName + QByteArrayLiteral(" file");
  TXqvHlpCursor c = InternalFile(FFile, it.value(), part.constData());
  return c.Bytes(c.Size());
}

void TXqvHlpArchive::WalkBTree(const QByteArray& anInternalFile, const char* aPart,
                               const std::function<void(TXqvHlpCursor&)>& aLeafEntry) {
  TXqvHlpCursor h(anInternalFile, aPart);
  if (h.U16() != kBTreeMagic) XqvHlpDamaged(aPart, "is no B-tree");
  h.U16();  // flags
  const int pageSize = h.U16();
  h.Skip(16);  // structure of the entries
  h.I16();     // must be zero
  h.I16();     // page splits
  const int root = h.I16();
  h.I16();  // must be -1
  const int totalPages = h.I16();
  const int levels = h.I16();
  h.I32();  // total entries
  if (pageSize < 8 || totalPages < 0 || levels < 0 || levels > 64) XqvHlpDamaged(aPart, "has a damaged header");
  if (totalPages == 0 || levels == 0) return;  // an empty tree
  // Every page must lie in the file.
  if (qint64(kBTreeHeaderSize) + qint64(totalPages) * pageSize > anInternalFile.size())
    XqvHlpDamaged(aPart, "has pages beyond its end");
  const auto page = [&](int aNumber) {
    if (aNumber < 0 || aNumber >= totalPages) XqvHlpDamaged(aPart, "names a page it does not have");
    return TXqvHlpCursor(anInternalFile.constData() + kBTreeHeaderSize + qsizetype(aNumber) * pageSize, pageSize, aPart);
  };
  // Down the first child of each index page to the first leaf.
  int number = root;
  for (int level = 1; level < levels; ++level) {
    TXqvHlpCursor p = page(number);
    p.U16();  // free bytes
    p.I16();  // entries
    number = p.I16();
  }
  // Along the chain of leaves.
  QSet<int> seen;
  while (number != -1) {
    if (seen.contains(number)) XqvHlpDamaged(aPart, "has a chain of pages that loops");
    seen.insert(number);
    TXqvHlpCursor p = page(number);
    p.U16();
    const int entries = p.I16();
    p.I16();  // previous page
    const int next = p.I16();
    if (entries < 0) XqvHlpDamaged(aPart, "has a page with a negative count");
    for (int i = 0; i < entries; ++i) aLeafEntry(p);
    number = next;
  }
}
