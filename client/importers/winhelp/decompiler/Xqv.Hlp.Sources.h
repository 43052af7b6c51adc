#pragma once
// The sources of a compiled help file written back: a help project file
// (".hpj": options, file list, context-number map, configuration macros),
// one RTF topic file in the help compiler's conventions ("#", "$", "K" and
// "!" footnotes, a page break between topics, jumps as double-underlined
// text followed by the target id as hidden text, picture references
// "\{bmc name\}") and the pictures as ".bmp" or ".wmf" files. Every name
// written is a plain file name: nothing goes outside the folder given.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Xqv.SysUtils.h"

// A file that could not be written.
XQV_DECLARE_EXCEPTION(EXqvHlpWriteException, Exception);

// Where the decompiled files go.
class IXqvHlpSink {
 public:
  virtual ~IXqvHlpSink() = default;
  // aName is always a plain name (XqvHlpIsPlainName).
  virtual void Put(const QString& aName, const QByteArray& aData) = 0;
};

// Writes into a folder. A name that is not plain is refused, and an entry
// already there (a link, say) is replaced rather than written through.
class TXqvHlpFolderSink : public IXqvHlpSink {
 public:
  explicit TXqvHlpFolderSink(const QString& aFolder) : FFolder(aFolder) {}
  void Put(const QString& aName, const QByteArray& aData) override;

 private:
  QString FFolder;
};

// A file name without any folder part: not empty, no "/" or "\", not "."
// or "..", no control characters.
bool XqvHlpIsPlainName(const QString& aName);
// The name the files are given after the help file: its base name made
// plain ("help" when nothing is left of it).
QString XqvHlpBaseNameOf(const QString& aHelpPath);

struct TXqvHlpDecompiled {
  int Topics = 0;
  int Pictures = 0;
  QStringList Warnings;
};

// Decompiles the bytes of a help file into aSink: aBaseName + ".hpj",
// aBaseName + ".rtf" and the pictures. Raises EXqvHlpDamagedException (one
// line, saying what is wrong) for a damaged or unsupported file and
// EXqvHlpWriteException when the sink cannot write.
TXqvHlpDecompiled XqvHlpDecompile(const QByteArray& aHelpFile, const QString& aBaseName, IXqvHlpSink& aSink);
