#pragma once
// Helpers of the RTF writer tests: saving a document to bytes with
// repeatable list ids, small pictures, and the tools that judge the output.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "RVRTFWriter.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace rtftest {

// The document saved through the control's stream entry point, list ids
// seeded so that runs are repeatable.
inline QByteArray Save(TRVDocumentData& aDoc, TRVRTFOptions aOptions = 920) {
  aDoc.RTFOptions = aOptions;
  aDoc.BindNested();
  RVSetRTFListIdSeed(1);
  TRVRTFSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  const bool ok = control.SaveRTFToStream(buf);
  RVSetRTFListIdSeed(0);
  EXPECT_TRUE(ok);
  return buf.data();
}

// The body of a saved document: what follows the header's last line break
// (the line with the document's extra code).
inline QByteArray Body(const QByteArray& aRtf) {
  const qsizetype at = aRtf.indexOf("\r\n\r\n\\pard");
  return at < 0 ? aRtf : aRtf.mid(at + 4);
}

inline QByteArray Encoded(const QImage& aImage, const char* aFormat) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  aImage.save(&buf, aFormat);
  return data;
}

inline QImage Picture(int w, int h, QColor aColor) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(aColor);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, Qt::black);
  return img;
}

// A tool the install script installs: under CI its absence is a failure.
inline bool NeedTool(const QString& aTool) {
  if (xqvtest::haveTool(aTool)) return true;
  if (qEnvironmentVariable("CI") == QLatin1String("true")) ADD_FAILURE() << aTool.toStdString() << " is missing";
  return false;
}

}  // namespace rtftest
