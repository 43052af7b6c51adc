#pragma once
// The utility service as every layer of the main program sees it: Base64,
// HTML, JavaScript, URL and host-name (IDNA) encoders and decoders, list
// numbers with alphabetic and Roman numerals, colour texts, string-array and
// stream helpers, typed conversions of variant values with defaults, and
// opening a folder or a web address with the desktop. The service itself
// lives with the application (client/app/services); the layers below it
// reach it through this interface and the container.
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "Xqv.Cli.Services.h"
#include "Xqv.Types.h"

class QIODevice;

using TXqvIntegerArray = QList<int>;
// A text encoding, or none for UTF-8.
using TXqvTextEncoding = std::optional<QStringConverter::Encoding>;

class IXqvCliServiceUtils : public virtual IXqvCliService {
 public:
  // Base64 (RFC 4648, standard alphabet, padded, never a line break). Text is
  // encoded as UTF-8 and decoded from UTF-8; the stream forms work on the raw
  // bytes from the streams' current positions. Characters that are not
  // Base64 are skipped when decoding.
  virtual QString Base64Decode(const QString& encoded) = 0;
  virtual void Base64Decode(const QString& encoded, QString& decoded) = 0;
  virtual qint64 Base64Decode(QIODevice* encoded, QIODevice* decoded) = 0;
  virtual int Base64Decode(const QString& encoded, QIODevice* decoded) = 0;
  virtual QString Base64Encode(const QString& decoded) = 0;
  virtual void Base64Encode(const QString& decoded, QString& encoded) = 0;
  virtual QString Base64Encode(QIODevice* decoded) = 0;
  virtual void Base64Encode(QIODevice* decoded, QString& encoded) = 0;
  virtual qint64 Base64Encode(QIODevice* decoded, QIODevice* encoded) = 0;

  // 1 "A", 26 "Z", 27 "AA", 28 "BB"; empty below 1.
  virtual QString DecToAlpha(int aValue, bool isUpperCase) = 0;
  // Classic Roman numerals without an upper bound; empty below 1.
  virtual QString DecToRoman(int aValue, bool isUpperCase) = 0;
  // The digits at the end of S ("Code128" gives 128), else aDefaultValue.
  virtual int ExtractTrailingInt(const QString& S, int aDefaultValue) = 0;
  // A requested web path as a full file path ("/" stays the separator).
  virtual QString FixHttpPath(const QString& aPath) = 0;
  // "n.n.n" with 2, 1, 3 gives "2.1.3"; letters n a A r R take numbers from
  // the end backwards, "\t" writes a TAB.
  virtual QString FormatListNumbers(const QString& aFormatString, const TXqvIntegerArray& aListNumbers) = 0;
  // "#RRGGBB" or "RRGGBB" as a colour; 0 for anything unreadable.
  virtual TColor HexToTColor(const QString& sColor) = 0;

  virtual QString HTMLDecode(const QString& S) = 0;
  // The encoder of the template scripts (named entities of Latin-1 and a few
  // Central European characters).
  virtual QString HTMLEncode(const QString& S) = 0;
  // Only the five characters " & ' < >.
  virtual QString HTMLEscape(const QString& S) = 0;
  // Plain text of an HTML fragment: paragraphs separated by two CR LF pairs,
  // line breaks by one.
  virtual QString HTMLToText(const QString& HtmlInput) = 0;
  // The HTML that HTMLToText is about to be asked for, in the order it will
  // be (a build's topic pieces): their texts may be worked out ahead on
  // worker threads, and HTMLToText answers the very same HTML from them, with
  // the same text. An empty list forgets them.
  virtual void HTMLToTextAhead(const QStringList& aHtmls) { (void)aHtmls; }
  // Host name to its ASCII form ("xn--" labels) and back.
  virtual QString IdnEncode(const QString& S) = 0;
  virtual QString IdnDecode(const QString& S) = 0;
  virtual QString JSEncode(const QString& S) = 0;
  virtual QString JSEscapeQuote(const QString& S) = 0;
  virtual void OpenFolderInExplorer(const QString& aFolderPath) = 0;
  virtual void OpenWebBrowser(const QString& aUrl) = 0;
  virtual QString RecursiveUrlDecode(const QString& anUrl) = 0;
  // The tag with the value of its (lower-case) href attribute replaced.
  virtual QString ReplaceHrefInTag(const QString& aTag, const QString& aNewHref) = 0;
  // Count bytes (negative: the rest of the stream) decoded with Encoding.
  virtual QString StreamReadString(QIODevice* Stream, qint64 Count, TXqvTextEncoding Encoding = std::nullopt) = 0;
  virtual void StreamWriteString(QIODevice* Stream, const QString& S, TXqvTextEncoding Encoding = std::nullopt) = 0;

  virtual QString StringArrayConcat(const QStringList& aStringArray, const QString& aSeparator) = 0;
  virtual void StringArrayDelete(QStringList& aStringArray, const QString& aText, bool isCaseSensitive) = 0;
  virtual void StringArrayDelete(QStringList& aStringArray, int anIndex, int aCount) = 0;
  // Without case sensitivity only the letters A to Z fold.
  virtual bool StringArrayIncludes(const QStringList& aStringArray, const QString& aText, bool isCaseSensitive) = 0;
  virtual int StringArrayIndexOf(const QStringList& aStringArray, const QString& aText, bool isCaseSensitive) = 0;
  virtual void StringArrayPush(QStringList& aStringArray, const QString& aText) = 0;
  virtual void StringArrayPush(QStringList& aStringArray, const QStringList& aList) = 0;
  virtual void StringArraySort(QStringList& aStringArray, bool isCaseSensitive) = 0;
  virtual QStringList StringArrayToStringList(const QStringList& aStringArray) = 0;

  // "RRGGBB" of the colour (a system colour resolved first); the string form
  // reads the text as an integer (0 when it is not one).
  virtual QString TColorToHex(const QString& Color) = 0;
  virtual QString TColorToHex(TColor Color) = 0;
  virtual double TwipsToInches(double aValue) = 0;
  virtual double TwipsToCm(double aValue) = 0;

  virtual QString UrlEncode(const QString& S) = 0;
  virtual QString UrlDecode(const QString& S) = 0;
  // Blanks before the first "#" become "%20"; "%20" after it become blanks.
  virtual QString URLFixSpaceEncodingForChm(const QString& anUrl) = 0;
  virtual QString URLRemoveHash(const QString& anUrl) = 0;

  // A null (or invalid) variant gives the default; only VarToBoolDef raises
  // (EConvertError) for a value without a Boolean meaning.
  virtual bool VarToBoolDef(const QVariant& aValue, bool aDefaultValue) = 0;
  virtual double VarToFloatDef(const QVariant& aValue, double aDefaultValue) = 0;
  virtual int VarToIntDef(const QVariant& aValue, int aDefaultValue) = 0;
  virtual qint64 VarToInt64Def(const QVariant& aValue, qint64 aDefaultValue) = 0;
  virtual QString VarToStrDef(const QVariant& aValue, const QString& aDefaultValue) = 0;
};
