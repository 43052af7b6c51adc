#include "Xqv.Hlp.Sources.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Xqv.Hlp.Archive.h"
#include "Xqv.Hlp.Help.h"
#include "Xqv.Hlp.Names.h"
#include "Xqv.Hlp.Pictures.h"
#include "Xqv.Hlp.Records.h"

namespace {

using K = TXqvHlpPieceKind;

// The help compiler's measures are tenths of a point; RTF's are twips.
constexpr int kTwips = 10;

// RTF text: the group and control characters escaped, bytes beyond ASCII
// as hexadecimal escapes (read in the document's code page), control
// characters left out.
void Escape(QByteArray& anOut, const QByteArray& aText) {
  static const char kHex[] = "0123456789abcdef";
  for (char ch : aText) {
    // Unsigned on purpose: where char is signed, 0xE9 would be negative, miss both tests below and
    // vanish from the text.
    const auto c = uint8_t(ch);
    if (c == '\\' || c == '{' || c == '}') {
      anOut.append('\\');
      anOut.append(ch);
    } else if (c == '\t') {
      // The blank ends the control word and is swallowed by RTF readers; without it, following
      // letters would join the word.
      anOut.append("\\tab ");
    } else if (c >= 0x80) {
      anOut.append("\\'");
      // High half first: 0xE9 gives 14 and 9, so the output is \'e9.
      anOut.append(kHex[c >> 4]);
      anOut.append(kHex[c & 15]);
    } else if (c >= 0x20) {
      anOut.append(ch);
    }
  }
}

QByteArray Escaped(const QByteArray& aText) {
  QByteArray out;
  Escape(out, aText);
  return out;
}

// True for empty text as well. Bytes from 0x80 up count as text because of the unsigned
// comparison.
bool IsBlank(const QByteArray& aText) {
  return std::all_of(aText.cbegin(), aText.cend(), [](char c) { return uint8_t(c) <= 0x20; });
}

// The ids of one topic. Made is filled only while Ids is empty, and First is empty when the topic
// has neither, which callers test for.
struct TTopicIds {
  QList<QByteArray> Ids;  // context ids, in hash order
  QByteArray Made;        // an id made for a topic that has none, when one is needed
  QByteArray First() const { return Ids.isEmpty() ? Made : Ids.first(); }
};

// Writes all topics into one buffer. Font, colour and hotspot state carries over from piece to
// piece, and the buffer is never cleared, so an instance serves for one call of Rtf. The objects
// given to the constructor are held by reference and must outlive it.
class TWriter {
 public:
  TWriter(const TXqvHlpHelp& aHelp, TXqvHlpNames& aNames, QList<TTopicIds>& anIds, IXqvHlpSink& aSink,
          TXqvHlpAllowance& anAllowance, TXqvHlpDecompiled& aResult)
      : FHelp(aHelp), FNames(aNames), FIds(anIds), FSink(aSink), FAllowance(anAllowance), FResult(aResult) {}

  // Picture number to file name, to be filled before Rtf runs. Numbers missing here are still
  // referenced, as "bmN.bmp".
  QMap<int, QString> PictureNames;

  QByteArray Rtf() {
    // Has to come first: it numbers the colours that Font looks up later.
    Header();
    bool first = true;
    for (int i = 0; i < FHelp.Topics.size(); ++i) {
      if (!Worth(i)) continue;
      // Depends on a topic already written, not on the index, so left-out topics at the start
      // cause no empty page.
      if (!first) FOut.append("\\page\n");
      first = false;
      Topic(i);
      ++FResult.Topics;
      // Topic stops by itself after the record that passes the limit, so the buffer overshoots by
      // little before this raises.
      if (FOut.size() > FLimit) throw EXqvHlpTooLargeException(QStringLiteral("the topics: write out to more than such a file can hold"));
    }
    FOut.append("}\n");
    return FOut;
  }

  // A topic with nothing in it and no way to reach it is left out.
  bool Worth(int aTopic) const {
    const TXqvHlpTopic& t = FHelp.Topics[aTopic];
    if (!FIds[aTopic].First().isEmpty() || !t.Title.isEmpty() || !t.Keywords.isEmpty() || !t.Macros.isEmpty())
      return true;
    for (const TXqvHlpRecord& r : t.Records)
      if (!IsBlank(QByteArray(r.Text).replace('\0', ""))) return true;
    return false;
  }

  // Must be called before Rtf: the limit starts at 0, which the first topic written would already
  // exceed.
  void SetLimit(qint64 aLimit) { FLimit = aLimit; }

 private:
  void Header() {
    const int codePage = FHelp.System.CodePage;
    // Text bytes are passed on unconverted, so the code page declared here is what gives the
    // hexadecimal escapes their letters.
    FOut.append("{\\rtf1\\ansi\\ansicpg" + QByteArray::number(codePage) + "\\deff0\n{\\fonttbl");
    const QList<QByteArray>& faces = FHelp.Fonts.Faces;
    // At least one face is written, so that \deff0 and the \f0 of a title paragraph have an entry
    // even when the help file names no face.
    for (int i = 0; i < std::max<qsizetype>(faces.size(), 1); ++i) {
      // RTF keeps the family with the face, the help file with the font: the first font using the
      // face decides. A face no font uses stays "nil".
      int family = 0;
      for (const TXqvHlpFont& f : FHelp.Fonts.Fonts)
        if (f.Face == i) {
          family = f.Family;
          break;
        }
      static const char* const kFamilies[] = {"nil", "modern", "roman", "swiss", "tech", "decor", "script"};
      const char* name = family >= 0 && family <= 6 ? kFamilies[family] : "nil";
      FOut.append("{\\f" + QByteArray::number(i) + "\\f" + name + "\\fcharset" +
                  QByteArray::number(FHelp.System.Charset) + " " +
                  Escaped(faces.isEmpty() ? QByteArray("Arial") : faces[i]) + ";}");
    }
    // The lone semicolon is entry 0, the automatic colour, so the fonts' own colours count from 1.
    FOut.append("}\n{\\colortbl;");
    for (const TXqvHlpFont& f : FHelp.Fonts.Fonts) {
      if (!f.HasColor) continue;
      const uint32_t rgb = (f.Red << 16) | (f.Green << 8) | f.Blue;
      if (FColors.contains(rgb)) continue;
      // The size is taken before the insertion. With fonts in red, red and blue, red becomes 1,
      // the second red is skipped and blue becomes 2.
      FColors.insert(rgb, int(FColors.size()) + 1);
      FOut.append("\\red" + QByteArray::number(f.Red) + "\\green" + QByteArray::number(f.Green) + "\\blue" +
                  QByteArray::number(f.Blue) + ";");
    }
    FOut.append("}\n");
  }

  // The mark stands both in the text and at the start of the note, as the help compiler expects:
  // 'K' with "a;b" gives K{\footnote K a;b}.
  void Footnote(char aMark, const QByteArray& aText) {
    FOut.append(aMark);
    FOut.append("{\\footnote ");
    FOut.append(aMark);
    FOut.append(' ');
    Escape(FOut, aText);
    FOut.append("}\n");
  }

  void Topic(int anIndex) {
    const TXqvHlpTopic& t = FHelp.Topics[anIndex];
    // Clears paragraph and character formats left over from the topic before.
    FOut.append("\\pard\\plain\n");
    bool any = false;
    for (const QByteArray& id : FIds[anIndex].Ids) {
      Footnote('#', id);
      any = true;
    }
    if (FIds[anIndex].Ids.isEmpty() && !FIds[anIndex].Made.isEmpty()) {
      Footnote('#', FIds[anIndex].Made);
      any = true;
    }
    if (!t.Title.isEmpty()) {
      Footnote('$', t.Title);
      any = true;
    }
    if (!t.Keywords.isEmpty()) {
      // All keywords share one footnote, separated by semicolons, while each macro below gets a
      // footnote of its own.
      Footnote('K', t.Keywords.join(';'));
      any = true;
    }
    for (const QByteArray& macro : t.Macros) {
      Footnote('!', macro);
      any = true;
    }
    // Reached by a topic that was kept for its text alone. It still gets a "#" footnote, "TOPIC7"
    // for index 7.
    if (!any) Footnote('#', "TOPIC" + QByteArray::number(anIndex));
    // Without a non-scrolling region the title is shown nowhere in the
    // topic: it becomes the topic's first paragraph, as the region would
    // show it, so that a reader taking the first paragraph as the heading
    // takes no text of the topic.
    if (t.NonScroll == -1 && !t.Title.isEmpty()) {
      FOut.append("\\pard\\keepn\\plain\\f0\\fs24\\b ");
      Escape(FOut, t.Title);
      FOut.append("\\par\n");
    }
    FFont = -1;
    for (const TXqvHlpRecord& r : t.Records) {
      // A record lies in the non-scrolling region if the topic has one and the record starts
      // before the scrolling part. With Scroll at 5000, a record at 4800 belongs to it and one at
      // 5000 does not; with Scroll at -1, all of the topic's records do.
      const bool nonScroll = t.NonScroll != -1 && (t.Scroll == -1 || r.Pos < t.Scroll);
      bool unknown = false;
      const QList<TXqvHlpPiece> pieces = XqvHlpReadRecord(r, FHelp.System.IsVersion30(), &unknown);
      // One warning covers the whole help file, since the flag is never reset.
      if (unknown && !FWarnedUnknown) {
        FResult.Warnings << QStringLiteral("formatting of an unknown kind is left out");
        FWarnedUnknown = true;
      }
      Record(pieces, nonScroll);
      if (FOut.size() > FLimit) return;
    }
  }

  void Font(int aNumber) {
    FFont = aNumber;
    // Starts from a clean character format, so that bold or colour of the font before does not
    // leak into this one.
    FOut.append("\\plain");
    // A number outside the font table leaves just the plain format.
    if (aNumber >= 0 && aNumber < FHelp.Fonts.Fonts.size()) {
      const TXqvHlpFont& f = FHelp.Fonts.Fonts[aNumber];
      FOut.append("\\f" + QByteArray::number(f.Face) + "\\fs" + QByteArray::number(f.HalfPoints));
      if (f.Attributes & 0x01) FOut.append("\\b");
      if (f.Attributes & 0x02) FOut.append("\\i");
      // Either of the two bits in 0x14 gives a single underline.
      if (f.Attributes & 0x14) FOut.append("\\ul");
      if (f.Attributes & 0x08) FOut.append("\\strike");
      if (f.Attributes & 0x20) FOut.append("\\scaps");
      // The key must be packed exactly as in Header, otherwise the lookup yields 0, the automatic
      // colour.
      if (f.HasColor) FOut.append("\\cf" + QByteArray::number(FColors.value((f.Red << 16) | (f.Green << 8) | f.Blue)));
    }
    // \plain has just removed the underline that marks a jump, so a font change inside a hotspot
    // must put it back.
    if (FInHotspot) FOut.append(FHotspotStyle);
    FOut.append(' ');
  }

  void Paragraph(const TXqvHlpParagraphFormat& p, bool isCell, bool isNonScroll) {
    FOut.append(isCell ? "\\pard\\intbl" : "\\pard");
    // Zero is left out because \pard has already reset the measure. A left indent of 36 is written
    // as \li360.
    const auto measure = [&](const char* aWord, int aValue) {
      if (aValue) FOut.append(QByteArray(aWord) + QByteArray::number(aValue * kTwips));
    };
    measure("\\sb", p.SpaceAbove);
    measure("\\sa", p.SpaceBelow);
    measure("\\sl", p.LineSpacing);
    measure("\\li", p.LeftIndent);
    measure("\\ri", p.RightIndent);
    measure("\\fi", p.FirstIndent);
    if (p.Align == 1) FOut.append("\\qr");
    if (p.Align == 2) FOut.append("\\qc");
    if (p.Keep) FOut.append("\\keep");
    // In help topics this word marks the paragraph as part of the non-scrolling region.
    if (isNonScroll) FOut.append("\\keepn");
    if (p.Border) {
      // Double wins over thick when both bits are set. RTF applies a line style to the side named
      // before it, so the style is repeated for each side: 0x22 gives \brdrt\brdrth.
      const QByteArray line = (p.Border & 0x40) ? "\\brdrdb" : (p.Border & 0x20) ? "\\brdrth" : "\\brdrs";
      if (p.Border & 0x01) FOut.append("\\box" + line);
      if (p.Border & 0x02) FOut.append("\\brdrt" + line);
      if (p.Border & 0x04) FOut.append("\\brdrl" + line);
      if (p.Border & 0x08) FOut.append("\\brdrb" + line);
      if (p.Border & 0x10) FOut.append("\\brdrr" + line);
    }
    for (const auto& [position, kind] : p.Tabs) {
      // The alignment applies to the tab stop that follows, so it has to precede \tx: position 72
      // of kind 1 gives \tqr\tx720.
      if (kind == 1) FOut.append("\\tqr");
      if (kind == 2) FOut.append("\\tqc");
      FOut.append("\\tx" + QByteArray::number(position * kTwips));
    }
    // The font in force stays: a paragraph's start resets no character format.
    FOut.append(' ');
  }

  QByteArray TargetOf(const TXqvHlpPiece& p) {
    QByteArray target;
    if (p.NoFontChange) target.append('%');
    if (p.Hotspot == TXqvHlpHotspot::Macro) return target + "!" + p.Text;
    if (p.ByOffset) {
      const int topic = FHelp.TopicAt(p.Target);
      target.append(topic >= 0 ? FIds[topic].First() : FNames.NameOf(p.Target));
    } else {
      target.append(FNames.NameOf(p.Target));
    }
    if (!p.File.isEmpty()) target.append("@" + p.File);
    QByteArray window = p.Window;
    // A window given by name wins over a number. A number without an entry yields an empty name,
    // and the target then goes without a window.
    if (window.isEmpty() && p.WindowNumber >= 0) window = FHelp.System.WindowNames.value(p.WindowNumber);
    if (!window.isEmpty()) target.append(">" + window);
    return target;
  }

  void EndHotspot() {
    if (!FInHotspot) return;
    FOut.append("}{\\v ");
    Escape(FOut, FTarget);
    FOut.append('}');
    FInHotspot = false;
  }

  // A piece without data refers to a numbered picture. One with data carries the picture itself,
  // which is converted and stored here, once per occurrence.
  QString PictureName(const TXqvHlpPiece& p) {
    if (p.Data.isEmpty()) {
      return PictureNames.value(p.Number, QStringLiteral("bm%1.bmp").arg(p.Number));
    }
    // The number is used up even if the conversion fails, so names stay unique and the reference
    // in the text still has a name.
    const int number = ++FEmbedded;
    try {
      const TXqvHlpPictureFile file = XqvHlpConvertPicture(p.Data, FAllowance);
      const QString name = QStringLiteral("embedded%1.%2").arg(number).arg(file.IsMetafile ? "wmf" : "bmp");
      FSink.Put(name, file.Data);
      ++FResult.Pictures;
      return name;
    } catch (const EXqvHlpDamagedException& e) {
      FResult.Warnings << QStringLiteral("a picture in a topic is left out (%1)").arg(e.Message());
      return QStringLiteral("embedded%1.bmp").arg(number);
    }
  }

  void Record(const QList<TXqvHlpPiece>& aPieces, bool isNonScroll) {
    int nextColumn = 0;
    for (const TXqvHlpPiece& p : aPieces) {
      switch (p.Kind) {
        case K::Paragraph:
          // A number from 0 up is the table column of the paragraph. After column 0, a paragraph
          // in column 3 first writes empty cells for 1 and 2. The bound of 64 keeps a damaged
          // column number from filling the output.
          if (p.Number >= 0) {
            // Cells the row leaves out stay empty.
            for (; nextColumn < p.Number && nextColumn < 64; ++nextColumn) FOut.append("\\pard\\intbl\\cell\n");
            nextColumn = p.Number + 1;
          }
          Paragraph(p.Format, p.Number >= 0, isNonScroll);
          break;
        case K::Text: Escape(FOut, p.Text); break;
        case K::Font: Font(p.Number); break;
        case K::LineBreak: FOut.append("\\line\n"); break;
        case K::ParagraphEnd:
          // Closed before the paragraph mark, so that the hotspot's group does not span two
          // paragraphs.
          EndHotspot();
          FOut.append("\\par\n");
          break;
        case K::Tab: FOut.append("\\tab "); break;
        case K::NonBreakingSpace: FOut.append("\\~"); break;
        case K::NonBreakingHyphen: FOut.append("\\_"); break;
        case K::Picture:
          // The braces are escaped, so the reference is text and not a group, for instance \{bmc
          // bm3.bmp\}. XqvWinhelpReplacePictureReferences looks for exactly this form.
          FOut.append("\\{bm");
          FOut.append(p.Placement);
          FOut.append(' ');
          Escape(FOut, PictureName(p).toUtf8());
          FOut.append("\\}");
          break;
        case K::Window:
          FOut.append("\\{ew");
          FOut.append(p.Placement);
          FOut.append(' ');
          Escape(FOut, p.Text);
          FOut.append("\\}");
          break;
        case K::HotspotStart:
          // A start without an end before it closes the open hotspot first, which keeps the braces
          // balanced.
          EndHotspot();
          FTarget = TargetOf(p);
          // Single underline means a popup, double underline a jump or macro. Font repeats this
          // style, so it is kept until the hotspot ends.
          FHotspotStyle = p.Hotspot == TXqvHlpHotspot::Popup ? "\\ul" : "\\uldb";
          FOut.append("{" + FHotspotStyle + " ");
          FInHotspot = true;
          break;
        case K::HotspotEnd: EndHotspot(); break;
        case K::RowStart: {
          FOut.append("\\trowd");
          int x = 0;
          for (const auto& [gap, width] : p.Columns) {
            // \cellx takes the right edge of a cell, not its width, so gaps and widths add up:
            // (10, 100) and (20, 200) give 110 and 330, written as 1100 and 3300. Negative values
            // count as 0, so the edges never run backwards.
            x += std::max(0, gap) + std::max(0, width);
            FOut.append("\\cellx" + QByteArray::number(qint64(x) * kTwips));
          }
          FOut.append('\n');
          nextColumn = 0;
          break;
        }
        case K::CellEnd:
          EndHotspot();
          FOut.append("\\cell\n");
          break;
        case K::RowEnd: FOut.append("\\row\n"); break;
      }
    }
    // A hotspot never reaches into the next record.
    EndHotspot();
  }

  const TXqvHlpHelp& FHelp;
  TXqvHlpNames& FNames;
  QList<TTopicIds>& FIds;
  IXqvHlpSink& FSink;
  TXqvHlpAllowance& FAllowance;
  TXqvHlpDecompiled& FResult;
  QByteArray FOut;
  // Packed colour to its place in the colour table, counted from 1.
  QHash<uint32_t, int> FColors;
  int FFont = -1;
  bool FInHotspot = false;
  QByteArray FHotspotStyle;
  QByteArray FTarget;
  // Counts through all topics, so names of embedded pictures do not repeat.
  int FEmbedded = 0;
  bool FWarnedUnknown = false;
  qint64 FLimit = 0;
};

// A value on one line of the project file: control characters (a line end
// in a damaged title, say) become blanks, so no value starts a line of its
// own.
QByteArray Line(const QByteArray& aValue) {
  QByteArray out = aValue;
  for (char& c : out)
    if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

bool IsAscii(const QByteArray& aText) {
  return std::all_of(aText.cbegin(), aText.cend(), [](char c) { return uint8_t(c) < 0x80; });
}

// The project file's text, whose values come in the help file's code page
// and whose file name (aFiles) in Unicode, as the importer reads it: the
// help file's own bytes for a Western file with a plain ASCII file name,
// else all of it as UTF-8 (the bytes of other code pages would be read as
// Western letters, and one file cannot hold two encodings).
QByteArray ProjectText(const QByteArray& aBefore, const QString& aFiles, const QByteArray& anAfter, int aCodePage) {
  const QByteArray files = aFiles.toUtf8();
  // XqvWinhelpDecodeText tries UTF-8 first and Windows-1252 second, so those are the only two
  // encodings worth writing.
  if (IsAscii(files) && (aCodePage == 1252 || (IsAscii(aBefore) && IsAscii(anAfter))))
    return aBefore + files + anAfter;
  // The converter may know the code page under either name, "windows-1251" or "cp1251". Latin-1
  // stands in for 1252 alone; for other pages without a converter the bytes go out unchanged.
  QStringDecoder decoder(QByteArray(QByteArray("windows-") + QByteArray::number(aCodePage)).constData());
  if (!decoder.isValid()) decoder = QStringDecoder(QByteArray(QByteArray("cp") + QByteArray::number(aCodePage)).constData());
  if (!decoder.isValid() && aCodePage == 1252) decoder = QStringDecoder(QStringDecoder::Latin1);
  if (!decoder.isValid()) return aBefore + files + anAfter;
  QString text = decoder.decode(aBefore);
  text += aFiles;
  text += decoder.decode(anAfter);
  return text.toUtf8();
}

// Names found in the file, for the context ids: what macros name first,
// then the words of titles, keywords and text.
void CollectCandidates(const TXqvHlpHelp& aHelp, TXqvHlpNames& aNames) {
  // Must run before names are asked for, as it supplies the words that hashes are matched against.
  for (const QByteArray& m : aHelp.System.Macros) aNames.AddCandidatesOf(m, 0);
  for (const TXqvHlpTopic& t : aHelp.Topics)
    for (const QByteArray& m : t.Macros) aNames.AddCandidatesOf(m, 0);
  for (const TXqvHlpTopic& t : aHelp.Topics) {
    for (const TXqvHlpRecord& r : t.Records) {
      bool unknown = false;
      // Macros behind hotspots sit in the formatting, so each record has to be decoded here too.
      // The unknown flag is ignored because TWriter warns about it later.
      for (const TXqvHlpPiece& p : XqvHlpReadRecord(r, aHelp.System.IsVersion30(), &unknown)) {
        if (p.Kind == K::HotspotStart && p.Hotspot == TXqvHlpHotspot::Macro) aNames.AddCandidatesOf(p.Text, 0);
      }
    }
  }
  for (const TXqvHlpTopic& t : aHelp.Topics) {
    aNames.AddCandidatesOf(t.Title, 1);
    for (const QByteArray& k : t.Keywords) aNames.AddCandidatesOf(k, 1);
    // Zero bytes separate stretches of text. As blanks they keep the words on both sides apart.
    for (const TXqvHlpRecord& r : t.Records) aNames.AddCandidatesOf(QByteArray(r.Text).replace('\0', ' '), 1);
  }
}

}  // namespace

// The length is measured in UTF-8 bytes: 128 two-byte letters make 256 and are refused.
bool XqvHlpIsPlainName(const QString& aName) {
  if (aName.isEmpty() || aName == QLatin1String(".") || aName == QLatin1String("..") || aName.toUtf8().size() > 255)
    return false;
  return std::none_of(aName.cbegin(), aName.cend(), [](QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F;
  });
}

QString XqvHlpBaseNameOf(const QString& aHelpPath) {
  // Drops only the last suffix, so "a.b.hlp" becomes "a.b".
  QString name = QFileInfo(aHelpPath).completeBaseName();
  for (QChar& c : name)
    if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
  name = name.trimmed();
  // Also catches names that are empty after trimming, too long, or would be hidden files because
  // of a leading dot.
  if (!XqvHlpIsPlainName(name) || name.startsWith(QLatin1Char('.'))) name = QStringLiteral("help");
  return name;
}

void TXqvHlpFolderSink::Put(const QString& aName, const QByteArray& aData) {
  if (!XqvHlpIsPlainName(aName)) throw EXqvHlpWriteException(QStringLiteral("refused to write \"%1\"").arg(aName));
  const QByteArray path = QFile::encodeName(FFolder + QLatin1Char('/') + aName);
  // Reports errno as it stands at the call, so nothing that may change it can come between the
  // failure and this.
  const auto fail = [&]() {
    throw EXqvHlpWriteException(
        QStringLiteral("can't write \"%1\": %2").arg(aName, QString::fromLocal8Bit(std::strerror(errno))));
  };
  // Whatever is there (a link to elsewhere included) is removed, and the
  // new file is created afresh, never opened through a link.
  struct stat st;
  // lstat looks at the entry itself; stat would follow a link and describe its target.
  if (::lstat(path.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      // No system call has failed here, so the error is set by hand. A directory is never removed.
      errno = EISDIR;
      fail();
    }
    if (::unlink(path.constData()) != 0) fail();
  }
  // O_EXCL makes this fail if something has appeared under the name since the removal above.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) fail();
  qsizetype done = 0;
  while (done < aData.size()) {
    // write may take fewer bytes than offered, so the loop goes on from what was done, and an
    // interrupted call is repeated. Empty data skips the loop and leaves an empty file.
    const ssize_t n = ::write(fd, aData.constData() + done, size_t(aData.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close may overwrite errno, so the write error is kept across it.
      const int error = errno;
      ::close(fd);
      errno = error;
      fail();
    }
    done += n;
  }
  // Some file systems report a failed write only on closing.
  if (::close(fd) != 0) fail();
}

TXqvHlpDecompiled XqvHlpDecompile(const QByteArray& aHelpFile, const QString& aBaseName, IXqvHlpSink& aSink) {
  TXqvHlpDecompiled result;
  TXqvHlpAllowance allowance(aHelpFile.size());
  const TXqvHlpArchive archive(aHelpFile);
  const TXqvHlpHelp help = XqvHlpReadHelp(archive, allowance, result.Warnings);

  TXqvHlpNames names(4 * aHelpFile.size() + 65536);
  CollectCandidates(help, names);
  QList<TTopicIds> ids(help.Topics.size());
  // Several contexts can lie in one topic, which then gets several ids. Offsets outside every
  // topic are skipped, and so is a name the topic already has.
  for (const auto& [hash, offset] : help.Contexts) {
    const int topic = help.TopicAt(offset);
    if (topic < 0) continue;
    const QByteArray name = names.NameOf(hash);
    if (!ids[topic].Ids.contains(name)) ids[topic].Ids << name;
  }
  // Topics reached by offset (the oldest form's jumps) need an id of their
  // own when they have none.
  QSet<QByteArray> taken;
  for (const TTopicIds& t : ids)
    for (const QByteArray& id : t.Ids) taken.insert(id.toLower());
  // Leaves topics with an id alone. For topic 4 it makes "TOPIC4", or "TOPIC4_" if some topic
  // already uses that name in any letter case.
  const auto makeId = [&](int aTopic) {
    if (!ids[aTopic].First().isEmpty()) return;
    QByteArray id = "TOPIC" + QByteArray::number(aTopic);
    while (taken.contains(id.toLower())) id += '_';
    taken.insert(id.toLower());
    ids[aTopic].Made = id;
  };
  if (help.System.IsVersion30()) {
    for (const TXqvHlpTopic& t : help.Topics) {
      for (const TXqvHlpRecord& r : t.Records) {
        bool unknown = false;
        for (const TXqvHlpPiece& p : XqvHlpReadRecord(r, true, &unknown))
          if (p.Kind == K::HotspotStart && p.ByOffset && help.TopicAt(p.Target) >= 0) makeId(help.TopicAt(p.Target));
      }
    }
  }

  TWriter writer(help, names, ids, aSink, allowance, result);
  // Read before the pictures are converted, so what they use up does not lower the limit for the
  // text.
  writer.SetLimit(allowance.Left());
  for (auto it = help.Pictures.cbegin(); it != help.Pictures.cend(); ++it) {
    try {
      const TXqvHlpPictureFile file = XqvHlpConvertPicture(archive.File(it.value()), allowance);
      const QString name = QStringLiteral("bm%1.%2").arg(it.key()).arg(file.IsMetafile ? "wmf" : "bmp");
      aSink.Put(name, file.Data);
      writer.PictureNames.insert(it.key(), name);
      ++result.Pictures;
    } catch (const EXqvHlpDamagedException& e) {
      // A damaged picture costs a warning, not the whole run.
      result.Warnings << QStringLiteral("%1 is left out (%2)").arg(QString::fromLatin1(it.value()), e.Message());
    }
  }
  const QByteArray rtf = writer.Rtf();

  // The project file.
  const QByteArray crlf = "\r\n";
  QByteArray hpj;
  hpj += "[OPTIONS]" + crlf;
  if (!help.System.Title.isEmpty()) hpj += "TITLE=" + Line(help.System.Title) + crlf;
  if (!help.System.Copyright.isEmpty()) hpj += "COPYRIGHT=" + Line(help.System.Copyright) + crlf;
  if (help.System.HasContents) {
    const int topic = help.TopicAt(uint32_t(help.System.Contents));
    if (topic >= 0 && !ids[topic].First().isEmpty()) hpj += "CONTENTS=" + Line(ids[topic].First()) + crlf;
  }
  if (!help.System.IndexSeparators.isEmpty()) hpj += "INDEX_SEPARATORS=\"" + Line(help.System.IndexSeparators) + "\"" + crlf;
  hpj += crlf + "[FILES]" + crlf;
  // The text is split where the base name belongs, because the name is Unicode and the rest is
  // code page bytes. ProjectText joins them, so "guide" and the ".rtf" below form the line
  // "guide.rtf".
  const QByteArray options = hpj;
  hpj.clear();
  hpj += ".rtf" + crlf;
  if (!help.Map.isEmpty()) {
    hpj += crlf + "[MAP]" + crlf;
    for (const auto& [number, offset] : help.Map) {
      // The id the number was given to: the context at that very offset,
      // else the first of the topic's.
      QByteArray id;
      for (const auto& [hash, at] : help.Contexts)
        if (at == offset) {
          id = names.NameOf(hash);
          break;
        }
      const int topic = help.TopicAt(offset);
      if (id.isEmpty() && topic >= 0) id = ids[topic].First();
      // Id, blank, number: the form XqvWinhelpReadProject splits. A number that leads to no id is
      // left out.
      if (!id.isEmpty()) hpj += Line(id) + " " + QByteArray::number(number) + crlf;
    }
  }
  if (!help.System.Macros.isEmpty()) {
    hpj += crlf + "[CONFIG]" + crlf;
    for (const QByteArray& m : help.System.Macros) hpj += Line(m) + crlf;
  }
  aSink.Put(aBaseName + QStringLiteral(".rtf"), rtf);
  aSink.Put(aBaseName + QStringLiteral(".hpj"), ProjectText(options, aBaseName, hpj, help.System.CodePage));
  return result;
}
