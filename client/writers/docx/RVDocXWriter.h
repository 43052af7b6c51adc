#pragma once
// The DOCX writer of a rich-text document: the package (content types,
// relationships, settings, core properties, styles, numbering, font table,
// footnotes, endnotes, the six header and footer slots and the pictures in a
// zip archive), and the body walk that turns one document (the main one, a
// header or footer, a note, a table cell) into WordprocessingML paragraphs,
// runs, breaks, bookmarks and hyperlinks. Every other item writes itself
// through its OOXML hooks, else the default of its kind below.
#include "RVDocXSavingData.h"
#include "RVRTFWriter.h"
#include "RVSaveRange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class TCustomRVData;
class TRVDocumentData;
class TRVEditor;
struct TRVCheckpoint;

// ---- the body
// Writes aData (all of it, or the part aSelection covers) as block content
// into aOut. A root document gets the XML declaration and the root element
// of SavingData.CurPart ("w:document" with "w:body", the page background aColor
// and the section properties for the main part; "w:hdr" or "w:ftr"). aInCell:
// the document is a table cell (it must end with a paragraph); aHiddenParent:
// everything is hidden text. Re-entrant: tables and notes call it for their
// documents. Raises what items, hooks or the packer raise.
void SaveOOXMLDocumentToStream(QByteArray& aOut, TCustomRVData& aData, const QString& aPath,
                               const TRVSaveSelection* aSelection, bool aRootDocument, bool aInCell,
                               bool aHiddenParent, TRVColor aColor, TRVDocXSavingData& aSavingData);
// The bookmark of a named checkpoint (ids from BookmarkIndex); empty without
// a checkpoint or a name.
QByteArray GetOOXMLCheckpointStr(const TRVCheckpoint* aCheckpoint, TRVDocXSavingData& aSavingData);
// The w:rPr of a run in text style aTextStyleNo (-1: none) of aData, with
// aAdditional first; empty when there is nothing to state. A symbol font's
// name is left out (w:sym names it).
QByteArray RVDocXRunProperties(TCustomRVData& aData, TRVDocXSavingData& aSavingData, int aTextStyleNo, bool aSymbol,
                               bool aHidden, const QByteArray& aAdditional);

// ---- notes: the numbering of footnotes and endnotes (w:footnotePr,
// w:endnotePr), in the settings (aInDocProperties, with the separator ids
// when the document has such notes) or in the section properties.
void SaveOOXMLNoteProperties(QByteArray& aOut, const TRVStyle& aStyle, bool aInDocProperties, bool aHasFootnotes,
                             bool aHasEndnotes);
bool HasOOXMLChangedNoteProperties(const TRVStyle& aStyle);

// ---- items. RVSaveItemToOOXML asks the item (SaveOOXML) first and
// otherwise writes the default of its kind; the others are the defaults,
// which custom items may call for their base kind.
void RVSaveItemToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                       bool aHiddenParent);
void RVSaveItemToOOXMLDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                              bool aHiddenParent);
void RVSaveTableToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                        bool aHiddenParent);
void RVSavePictureToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData);
void RVSaveNoteToOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                       bool aHiddenParent);
// The run properties the writer gives an item of its kind (a picture's
// border), put first into its w:rPr.
QByteArray RVDocXDefaultAdditionalRunProperties(TCustomRVData& aData, int aItemNo);

// ---- pictures
// What a picture's data is, read from its header without decoding it.
struct TRVDocXPicture {
  QString Ext;         // media extension ("png", "jpeg", "emf", "svg", ...)
  bool Sized = false;  // Width and Height were read
  int Width = 0;       // pixels at 96 per inch
  int Height = 0;
  bool Svg = false;
  bool Bitmap = false;  // BMP data (Word prefers PNG for bullets)
};
// aFormat is the extension the item stores (may be empty or wrong: the
// content decides where it can). False for empty data or data nothing reads.
bool RVDocXProbePicture(const QByteArray& aData, const QString& aFormat, TRVDocXPicture& aPicture);
// aData as PNG when it is a bitmap (aOut receives the PNG); false otherwise.
bool RVDocXPictureAsPng(const QByteArray& aData, const TRVDocXPicture& aPicture, QByteArray& aOut);

// ---- the save entry points of a control that shows aDocument: its colour,
// options (the document's RTFOptions) and selection. With
// rvrtfSaveHeaderFooter, a whole document writes its six header and footer
// slots (a slot document on another style sheet is copied onto the main one
// for the save, and the styles that brought are removed afterwards).
// Neither raises: a failure answers false, and Messages says why.
class TRVDocXSaveControl {
 public:
  explicit TRVDocXSaveControl(TRVDocumentData& aDocument);
  TRVDocumentData& Document;
  TRVColor Color = clNone;            // none: the document's colour
  bool PercentEncodedURL = false;     // link targets are stored percent-encoded
  const TRVEditor* Editor = nullptr;  // where the selection of a selection save is
  // Header and footer documents to write instead of the document's own
  // slots (by TRVHeaderFooterKind); they may use another style sheet.
  TCustomRVData* HeaderFooters[RVDocXSlotCount] = {};
  // Warnings and the failure of the last save.
  QStringList Messages;

  // Writes the package into the caller's stream from its current position.
  bool SaveDocXToStream(QIODevice& aStream, bool aSelectionOnly = false);
  // Writes the package into a file, which is replaced only when the save
  // succeeds.
  bool SaveDocX(const QString& aFileName, bool aSelectionOnly = false);

 private:
  bool Save(QIODevice& aStream, const QString& aPath, bool aSelectionOnly);
};
