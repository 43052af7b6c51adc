#pragma once
// The RTF writer of a rich-text document: the document header (font, colour
// and style tables, list table, page setup, headers and footers, notes and
// background), then the body paragraph by paragraph with text runs, line and
// page breaks, bookmarks and hyperlink fields; every other item writes
// itself (its SaveRTF hook, else the default RTF of its kind below). The
// save entry points of a control over a document close the file.
#include "RVRTFStyles.h"
#include "RVSaveRange.h"
#include "RVRTFTables.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class TCustomRVData;
class TRVDocumentData;
class TRVEditor;
class TRVTableItemInfo;

// A part of a document to save (the writers' common selection).
using TRVRTFSelection = TRVSaveSelection;

// The walk over aData (all of it, or aSelection), appended to aOut. aLevel
// is the table nesting level; a complete document at level 0 gets the
// header, the tables (created in aSavingData and emptied at the end) and the
// closing brace; nested documents (cells, notes, headers and footers) are
// written with aCompleteDocument false into the tables of the save. aColor
// is the document's background colour (clNone or the window colour: none).
// An empty document writes nothing and answers true. Never raises: a
// failure answers false, what was written stays.
bool SaveRTFToBytes(TCustomRVData& aData, QByteArray& aOut, const TRVRTFSelection* aSelection, int aLevel,
                    TRVColor aColor, TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aCompleteDocument,
                    bool aHiddenParent, const TRVRTFHeaderFooters* aHeaderFooters = nullptr);
// The same into a stream (written in pieces as the walk goes on).
bool SaveRTFToStream(TCustomRVData& aData, QIODevice& aStream, const TRVRTFSelection* aSelection, int aLevel,
                     TRVColor aColor, TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aCompleteDocument,
                     bool aHiddenParent, const TRVRTFHeaderFooters* aHeaderFooters = nullptr);
// A whole document (or a selection of it) into a file, without headers and
// footers. The file is replaced only when the save succeeds.
bool SaveRTF(TCustomRVData& aData, const QString& aFileName, const TRVRTFSelection* aSelection, TRVColor aColor,
             bool aPercentEncodedURL = false);

// ---- per-item RTF. RVSaveItemToRTF asks the item (SaveRTF) first and
// otherwise writes the default RTF of its kind; the others are the default
// writers, which custom items may call for their base kind.
void RVSaveItemToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
                     TRVRTFDocType aDocType, bool aHiddenParent);
void RVSaveItemToRTFDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel,
                            TRVRTFSavingData& aSavingData, TRVRTFDocType aDocType, bool aHiddenParent);
void RVSavePictureToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& aSavingData);
void RVSaveTableToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
                      TRVRTFDocType aDocType, bool aHiddenParent);
void RVSaveListMarkerToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& aSavingData);
void RVSaveNoteToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& aSavingData,
                     TRVRTFDocType aDocType, bool aHiddenParent);
// The column widths of a table in twips (aHolder: the document that holds
// it): cells of one column with a width of their own fix it (the widest
// wins, a negative width is a percentage of the table); the other columns
// share what is left of the table's width.
QList<int> RVTableColumnWidthsTwips(const TRVTableItemInfo& aTable, TCustomRVData& aHolder);

// ---- the save entry points of a control that shows aDocument: its colour,
// options (the document's RTFOptions) and selection. With
// rvrtfSaveHeaderFooter, a whole document writes its six header and footer
// slots (a slot document on another style sheet is copied onto the main one
// for the save, and the styles that brought are removed afterwards).
class TRVRTFSaveControl {
 public:
  explicit TRVRTFSaveControl(TRVDocumentData& aDocument);
  TRVDocumentData& Document;
  TRVColor Color = clNone;          // none: the document's colour
  bool PercentEncodedURL = false;   // link targets are stored percent-encoded
  const TRVEditor* Editor = nullptr;  // where the selection of a selection save is
  // Header and footer documents to write instead of the document's own
  // slots (by TRVHeaderFooterKind); they may use another style sheet.
  TCustomRVData* HeaderFooters[TRVRTFHeaderFooters::Count] = {};

  bool SaveRTF(const QString& aFileName, bool aSelectionOnly = false);
  bool SaveRTFToStream(QIODevice& aStream, bool aSelectionOnly = false);

 private:
  bool Save(QIODevice& aStream, const QString& aPath, bool aSelectionOnly);
};
