#pragma once
// List and note numbering for a document that is read a part at a time (a
// report whose body comes in parts): the counters a part ends with are the
// ones the next part starts from, so that the numbers are those the whole
// document would show.
#include <QHash>

#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

// The running counters of the lists of one document.
struct TRVListNumbering {
  struct TState {
    int Counters[RVMaxListLevels] = {};
    bool Started[RVMaxListLevels] = {};
  };
  QHash<int, TState> States;  // by list style
};

// The markers of aData's items from aFirstItem on, counting on from aState
// (which the call advances); nested documents are numbered on their own.
void RVUpdateListMarkers(TCustomRVData& aData, TRVListNumbering& aState, int aFirstItem);

// The notes of aDoc from root item aFirstItem on (each root item followed by
// its nested documents), in document order.
std::vector<TRVNoteItemInfo*> RVNotesFrom(TRVDocumentData& aDoc, int aFirstItem);

// Numbers the notes from root item aFirstItem on, counting on from
// aCounters (footnotes, endnotes, sidenotes, text boxes; the call advances
// them).
void RVUpdateNoteNumbers(TRVDocumentData& aDoc, int (&aCounters)[4], int aFirstItem);
