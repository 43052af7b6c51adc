#pragma once
// What both reader fuzz targets check: the bytes are read into a document
// (no crash, no unbounded growth), the result writes to the native stream and
// reads back, and the insertion undoes to the empty document.
#include "Xqv.RichText.Readers.h"

void FuzzReaderInit(int* argc, char*** argv);
void FuzzRead(TRVReaderFormat aFormat, const QByteArray& aBytes);
