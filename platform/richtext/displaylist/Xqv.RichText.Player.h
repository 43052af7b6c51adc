#pragma once
// The reference player of display lists: draws a page's records onto a
// QPainter (the page's device pixels in the painter's coordinates), with
// the device-context state machine of the records (objects, saved states,
// mapping and world transform, paths, clipping, text settings). Tests and
// previews use it; it is what the records mean.
#include "Xqv.RichText.DisplayList.h"

#include <vector>

class QPainter;

// False, with aError, for a list it cannot play (a save past the states a
// list may hold, a restore without its save); what came before is drawn.
// Object indexes outside the table, free entries and pictures outside the
// document's table are ignored.
bool RVPlayDisplayList(const std::vector<TRVDisplayRecord>& aRecords, const TRVDisplayDocument& aDocument,
                       QPainter& aPainter, QString* aError = nullptr);
