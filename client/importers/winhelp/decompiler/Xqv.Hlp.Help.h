#pragma once
// The contents of a compiled help file as the decompiler needs them: the
// system settings, the fonts, the phrase tables, the topics with their text
// records (phrases already expanded), the context hashes and numbers, the
// index keywords and the titles. Reading checks every offset, length and
// count against the internal file it comes from.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>

#include "Xqv.Hlp.Archive.h"

struct TXqvHlpSystem {
  int Minor = 0;  // 15 and below: version 3.0; 21: 3.1; 27 and up: 4.0
  int Major = 0;
  uint16_t Flags = 0;
  QByteArray Title;
  QByteArray Copyright;
  QByteArray IndexSeparators;
  bool HasContents = false;
  int32_t Contents = 0;  // topic offset of the contents topic
  QList<QByteArray> Macros;
  QList<QByteArray> WindowNames;
  int Charset = 0;      // the RTF font character set of the text
  int CodePage = 1252;  // its code page
  bool IsVersion30() const { return Minor <= 16; }
};

struct TXqvHlpFont {
  int Face = 0;          // index into the face names
  int HalfPoints = 20;
  int Family = 0;        // 1 modern, 2 roman, 3 swiss, 4 tech, 5 decorative, 6 script
  uint8_t Attributes = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out, 0x10 double underline, 0x20 small caps
  bool HasColor = false;
  uint8_t Red = 0, Green = 0, Blue = 0;
};

struct TXqvHlpFonts {
  QList<QByteArray> Faces;
  QList<TXqvHlpFont> Fonts;
  bool UnknownForm = false;  // descriptors of a form this reader does not know
};

// One text record of |TOPIC: its type (0x01 and 0x20 text, 0x23 table), its
// formatting bytes and its text.
struct TXqvHlpRecord {
  uint8_t Type = 0;
  int32_t Pos = 0;  // position of the record in the topic file
  QByteArray Format;
  QByteArray Text;
};

struct TXqvHlpTopic {
  int32_t Pos = 0;        // position of its header in the topic file
  uint32_t Offset = 0;    // the topic offset the other tables use
  int32_t NonScroll = -1; // position of the first record of the non-scrolling region
  int32_t Scroll = -1;    // position of the first record of the scrolling region
  QByteArray Title;
  QList<QByteArray> Macros;
  QList<TXqvHlpRecord> Records;
  QList<QByteArray> Keywords;
};

struct TXqvHlpHelp {
  TXqvHlpSystem System;
  TXqvHlpFonts Fonts;
  QList<TXqvHlpTopic> Topics;
  // |CONTEXT: context hash and topic offset, in hash order.
  QList<QPair<uint32_t, uint32_t>> Contexts;
  // |CTXOMAP: context number and topic offset, as stored.
  QList<QPair<int32_t, uint32_t>> Map;
  // The picture files: number -> internal file name.
  QMap<int, QByteArray> Pictures;

  // The topic a topic offset falls in (the last one starting at or before
  // it); -1 before the first.
  int TopicAt(uint32_t anOffset) const;
};

// Reads everything above; raises EXqvHlpDamagedException for a damaged or
// unsupported file. Notes on what could not be read go to aWarnings.
TXqvHlpHelp XqvHlpReadHelp(const TXqvHlpArchive& anArchive, TXqvHlpAllowance& anAllowance, QStringList& aWarnings);

// The code page of a font character set (0 for one without).
int XqvHlpCodePageOfCharset(int aCharset);
