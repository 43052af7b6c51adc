#pragma once
// The internal file system of a compiled help file: the file header, the
// directory of internal files (a B-tree of names and offsets) and the
// B-trees that several internal files are made of. Every offset, size,
// page number and count is checked against the file before it is used; a
// B-tree's pages are each visited at most once, so a forged chain of pages
// cannot loop.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

#include "Xqv.Hlp.Bytes.h"

class TXqvHlpArchive {
 public:
  // Reads the file header and the directory; raises EXqvHlpDamagedException
  // when the bytes are no help file or their directory is damaged.
  explicit TXqvHlpArchive(const QByteArray& aFile);

  // The internal file of that name ("|SYSTEM"); files of the oldest form
  // also go without the leading "|", so either spelling finds it.
  bool Has(const QByteArray& aName) const;
  // Its bytes (empty when there is none); its recorded size is checked
  // against the file.
  QByteArray File(const QByteArray& aName) const;
  QList<QByteArray> Names() const { return FFiles.keys(); }
  qsizetype FileSize() const { return FFile.size(); }

  // Calls aLeafEntry for each entry of the leaf pages of the B-tree held in
  // anInternalFile, in key order. The cursor given covers the rest of the
  // page and stands at the entry, which aLeafEntry reads (and so passes).
  static void WalkBTree(const QByteArray& anInternalFile, const char* aPart,
                        const std::function<void(TXqvHlpCursor&)>& aLeafEntry);

 private:
  QByteArray FFile;
  QMap<QByteArray, qsizetype> FFiles;  // name -> offset of its file header
};
