#pragma once
// The native binary stream of rich-text documents (see docs/richtext-stream.md):
// magic and version, the style sheet (text, paragraph and list styles, style
// templates), the items with their nested documents, and optionally the
// layout (header, footer, page parameters). Pictures are stored by name;
// their data only when the options ask for picture bodies. Reading checks
// every length against the input and fails with a clear message, leaving
// the target unchanged.
#include "Xqv.RichText.Data.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TRVBinaryWriter;
class TRVBinaryReader;
class QIODevice;

constexpr quint16 RVStreamVersion = 1;
// Documents nested deeper than this (tables in cells in tables ...) are refused.
constexpr int RVMaxNestingDepth = 32;

// The whole document (aOptions: TRVFOption bits; rvfoSaveTextStyles and
// rvfoSaveParaStyles put the style sheet in, rvfoSavePicturesBody picture
// data, rvfoSaveLayout header, footer and page parameters,
// rvfoSaveStyleTemplates the style templates).
QByteArray RVSaveToBytes(const TRVDocumentData& aDoc, TRVFOptions aOptions);
// Items [aFirst, aFirst + aCount) of aData (any document of the root) with
// the root's style sheet.
QByteArray RVSaveRangeToBytes(const TCustomRVData& aData, int aFirst, int aCount, TRVFOptions aOptions);

// Replaces the document (and, when the stream carries them, its styles)
// with the stream's content. False with aError set when the stream is
// invalid; the document is then unchanged.
bool RVLoadFromBytes(TRVDocumentData& aDoc, const QByteArray& aBytes, QString* aError = nullptr);

// Reads a stream as a fragment for aTargetRoot: its styles are merged into
// the target's style sheet by the target's read modes and the items are
// renumbered to them. The items are not inserted. False with aError on an
// invalid stream (the style sheet is then unchanged).
bool RVReadFragment(TRVDocumentData& aTargetRoot, const QByteArray& aBytes, TRVItemList& aItems,
                    QString* aError = nullptr);

// Inserts a stream's items at aIndex of aTarget (not undoable); aIndex
// beyond the end appends. The first inserted item starts a paragraph.
bool RVInsertFromBytes(TCustomRVData& aTarget, int aIndex, const QByteArray& aBytes, QString* aError = nullptr,
                       int* aInsertedCount = nullptr);

// A stream read on its own, to be put into a document later by
// RVInsertDetached. Reading it touches nothing but the stream, so that the
// streams of many documents can be read on worker threads; a stream holding
// items of the kinds the program registers (whose loading may look up what
// they refer to) is not read so, nor is an invalid one: RVReadDetached then
// answers null, and the caller inserts the bytes with RVInsertFromBytes.
struct TRVDetachedStream;
struct TRVDetachedStreamDeleter {
  void operator()(TRVDetachedStream* aStream) const;
};
using TRVDetachedStreamPtr = std::unique_ptr<TRVDetachedStream, TRVDetachedStreamDeleter>;
TRVDetachedStreamPtr RVReadDetached(const QByteArray& aBytes);
// RVInsertFromBytes(aTarget, aIndex, aBytes, ...) for aBytes read by
// RVReadDetached: the same styles merged, items inserted and pictures asked
// for. The stream's items go into the target.
bool RVInsertDetached(TCustomRVData& aTarget, int aIndex, TRVDetachedStream& aStream, const QByteArray& aBytes,
                      QString* aError = nullptr, int* aInsertedCount = nullptr);

// Stream helpers on devices (the whole remaining content is read).
bool RVSaveToDevice(const TRVDocumentData& aDoc, TRVFOptions aOptions, QIODevice& aDevice);
bool RVLoadFromDevice(TRVDocumentData& aDoc, QIODevice& aDevice, QString* aError = nullptr);

// The item list of one document in the stream (used by items that hold
// nested documents).
void RVWriteBody(TRVBinaryWriter& w, const TCustomRVData& aData);
void RVReadBody(TRVBinaryReader& r, TCustomRVData& aData, int aDepth);
