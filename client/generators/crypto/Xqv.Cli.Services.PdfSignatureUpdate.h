#pragma once
// The incremental update that signs a PDF file: written after the input's
// last byte, it adds an invisible signature widget on the first page, the
// form dictionary with SigFlags 3, and a signature dictionary with its byte
// range and a reserved contents placeholder. Strings it adds to an encrypted
// input are enciphered with the input's file key (the contents excepted,
// which readers expect in clear).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qpdf/QPDF.hh>

struct TXqvPdfSignatureFields {
  QString AuthorName;  // /Name, left out when empty
  QString Reason;      // /Reason, left out when empty
  QDateTime SigningTime;
  int ContentsSize = 8192;  // bytes reserved for the CMS signature
};

class TXqvPdfSignatureUpdate {
 public:
  // Lays out the update of aInput (the file's bytes), which aPdf has opened
  // (with its password when encrypted). Raises on an input it cannot update
  // (no page, no intact cross-reference chain, nesting too deep, ...).
  static TXqvPdfSignatureUpdate Prepare(QPDF& aPdf, const QByteArray& aInput, const TXqvPdfSignatureFields& aFields);

  // The input followed by the update.
  const QByteArray& Bytes() const { return FBytes; }
  // The bytes the signature covers: all but the contents placeholder.
  QByteArray SignedBytes() const;
  // Fills the placeholder with the DER signature; raises when it is larger
  // than the room reserved.
  void SetContents(const QByteArray& aDer);
  // The name of the new signature field.
  const QString& FieldName() const { return FFieldName; }

 private:
  QByteArray FBytes;
  qint64 FContentsStart = 0;  // offset of '<'
  qint64 FContentsEnd = 0;    // offset after '>'
  QString FFieldName;
};
