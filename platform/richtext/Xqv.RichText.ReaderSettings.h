#pragma once
// What a reader of outside formats is told: the format, the handlers it calls
// (links, pictures it did not load, packages) and its settings. Kept apart
// from the readers so that the controls, which hand their reader properties
// and read-hyperlink handler to the readers, name the same types.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCustomRVItemInfo;
class TRVGraphicItemInfo;

enum class TRVReaderFormat : quint8 { rvrfText, rvrfMarkdown, rvrfHTML, rvrfRTF, rvrfDocX };

// How the RTF and DOCX readers map the text and paragraph styles of what they
// read onto the target's style sheet (and its style templates).
enum class TRVReaderStyleMode : quint8 {
  rvrsUseSpecified,   // everything in the caller's current text or paragraph style
  rvrsUseClosest,     // an equal or else the most similar existing style; nothing added
  rvrsAddIfNeeded,    // an equal existing style, else a new one
};

// The entries of a package (a DOCX file is a zip archive): their names, and
// the bytes of one entry read within a size bound. The rich-text layer does
// not unpack archives itself; the program hands it a reader of this kind.
class IRVEntryReader {
 public:
  virtual ~IRVEntryReader();
  virtual QStringList EntryNames() const = 0;
  // False with aError when the entry is missing, larger than aMaxBytes
  // (checked before and while it is unpacked) or damaged.
  virtual bool ReadEntry(const QString& aName, qint64 aMaxBytes, QByteArray& aBytes, QString& aError) = 0;
};
// Opens the package file aFileName, or the package in aBytes when the name is
// empty; nullptr with aError when it is no package.
using TRVOpenPackageEvent =
    std::function<std::unique_ptr<IRVEntryReader>(const QString& aFileName, const QByteArray& aBytes, QString& aError)>;

// A hyperlink being read: Target (the address as written, or resolved by the
// base path when BasePathLinks is on) and Extras (the other attributes of the
// link, such as target="_blank"). The handler may change the style number of
// the item (a hyperlink text style on entry), its tag (the target on entry)
// and its name (the text of a text item, the name of a picture).
using TRVReadHyperlinkEvent = std::function<void(const QString& aTarget, const QString& aExtras,
                                                 TRVReaderFormat aFormat, int& aStyleNo, QString& aItemTag,
                                                 QString& aItemName)>;
// A picture the reader did not load itself (a web address, a file whose bytes
// are no picture): aLocation as written. The handler may fill the item's
// GraphicData and GraphicFormat; the item keeps aLocation as its name.
using TRVImportPictureEvent = std::function<void(const QString& aLocation, TRVGraphicItemInfo& aItem)>;

// A field being read (RTF \\field), by its instruction as written (blanks
// at both ends trimmed). The handler may answer an item that stands for the
// field in the text; the field's result is then left out. nullptr keeps the
// result as read.
using TRVReadFieldEvent = std::function<std::unique_ptr<TCustomRVItemInfo>(const QString& anInstruction)>;

// A Windows metafile that a document carries (an enhanced metafile, or a
// metafile with its placeable header): the handler draws it and answers the
// picture as bytes in a format the image readers know, or false when it
// cannot draw it. Without a handler, or when it refuses, the picture stays a
// named picture without data.
using TRVConvertMetafileEvent = std::function<bool(const QByteArray& aMetafile, QByteArray& aPicture)>;

// A note of a read that succeeded: content that was left out or not kept as
// it stood (a picture that cannot be drawn, a later section's header, ...).
using TRVReadWarningEvent = std::function<void(const QString& aText)>;

struct TRVReaderSettings {
  // Code page of HTML without byte-order mark or meta charset: 0 is UTF-8
  // with Windows-1252 for bytes that are no UTF-8; 65001 UTF-8; others a
  // Windows code page number.
  int CodePage = 0;
  // Folder against which relative picture and style sheet names are read
  // (a file's own folder when empty and a file is read).
  QString BasePath;

  // Markdown
  bool MDTables = true;
  bool MDFootnotes = true;
  bool MDCollapseWhitespace = true;   // runs of blanks in text become one
  bool MDEnforceListLevels = true;    // list level = nesting depth, at most 9
  bool MDKeepLineBreaks = true;       // soft line breaks stay line breaks

  // HTML
  bool BasePathLinks = false;         // relative link targets get the base path
  bool EnforceListLevels = true;
  bool HalfPointFontSizes = true;     // else whole points
  bool IDAsCheckpoints = true;        // id attributes become checkpoints
  bool ReadBackground = false;        // body background -> document colour
  bool ReadDocParameters = false;     // title -> document parameters
  bool SkipHiddenText = true;         // else kept as hidden text

  // RTF and DOCX
  bool RTFAutoHideTableGridLines = false;   // tables without borders hide their grid lines
  bool RTFBasePathLinks = false;            // relative link targets get the base path
  bool RTFIgnoreNotes = true;               // footnotes and endnotes are left out
  TRVReaderStyleMode RTFTextStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  TRVReaderStyleMode RTFParaStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  // Numbering instances of one list definition share one list style (and an
  // equal list style of the target is reused); off, every instance becomes a
  // list style of its own.
  bool CanReuseNumberedLists = true;
  // DOCX: how a package is opened (the program sets the zip reader's).
  TRVOpenPackageEvent OnOpenPackage;

  // Bounds for outside input.
  qint64 MaxInputBytes = 64 * 1024 * 1024;
  qint64 MaxPictureBytes = 16 * 1024 * 1024;
  int MaxAttributeLength = 1024 * 1024;
  int MaxDepth = 48;                  // nested blocks, lists, tables and notes
  int MaxGroupDepth = 512;            // RTF groups; deeper ones are read in the deepest kept one
  int MaxTableRows = 10000;
  int MaxTableCols = 1000;

  TRVReadHyperlinkEvent OnReadHyperlink;
  TRVImportPictureEvent OnImportPicture;
  TRVReadFieldEvent OnReadField;
  TRVConvertMetafileEvent OnConvertMetafile;
  TRVReadWarningEvent OnReadWarning;
};

