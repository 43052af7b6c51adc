#pragma once
// Cutting the HTML of a whole assembled build back into one piece per topic.
//
// The tokenizer reports the text exactly as read: comments, PHP blocks,
// tags with their attributes (values as written, never decoded), the raw
// contents of script and style elements, and everything else as text. No
// character reference is ever decoded, so a split never changes what a
// topic's HTML says.
//
// The splitter walks those tokens: the separator br elements
// (class "_XqvHtmlSepar", id "<key>S" and "<key>E") open and close the
// piece of a key; everything outside pieces is dropped. A separator only
// counts when it is the one expected next (the start of a topic still to
// come while no piece is open, the end of the open piece), so a
// separator-like tag inside a topic's own HTML stays in that topic's piece.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

struct TXqvHtmlAttribute {
  QString Name;
  QString Value;  // as written, quotes removed
  bool HasValue = false;
};

enum class TXqvHtmlTokenKind { Text, Comment, Php, StartTag, EndTag, RawText, Other };

struct TXqvHtmlToken {
  TXqvHtmlTokenKind Kind = TXqvHtmlTokenKind::Text;
  // Text, RawText (script and style contents) and Other (document type,
  // processing instructions): the text as read. Comment and Php: the
  // content between the delimiters (a PHP block's trimmed). Tags: the text
  // between the brackets.
  QString Text;
  QString Name;  // tags: the element name as written
  std::vector<TXqvHtmlAttribute> Attributes;
  bool SelfClosing = false;  // a start tag written with "/>"

  // The first attribute of that name (letter case ignored), or nullptr.
  const TXqvHtmlAttribute* Attribute(QStringView aName) const;
  // The tag with every attribute value in quotes (double quotes, single
  // ones when the value holds a double quote, "&quot;" when it holds both).
  QString Rebuilt() const;
};

// Calls aSink for each token of aHtml in document order. Never fails: an
// unfinished comment or block runs to the end, an unfinished tag is text.
void XqvTokenizeHtml(const QString& aHtml, const std::function<void(const TXqvHtmlToken&)>& aSink);

struct TXqvHtmlSplitHooks {
  // The new value of an a start tag's href (the tag is rebuilt with it).
  std::function<QString(const QString& aHref)> NewHref;
  // An img start tag, rebuilt, with its width and height attribute values.
  std::function<QString(const QString& aTag, const QString& aWidth, const QString& aHeight)> AdjustImage;
  // Text outside tags gets "&nbsp;" and "&nbsp" as the character U+00A0
  // (for XHTML, which knows no HTML entity names); every other reference
  // stays as written.
  bool NbspAsCharacter = false;
};

// A finished piece: "<p>" dropped from the end (pieces longer than 2
// characters), then "</p>" from the start (longer than 3).
QString XqvTrimPieceParagraphEdges(const QString& aPiece);

// The pieces of aHtml for anExpectedKeys (in the order the build laid them,
// each a topic id followed by "-C"), as (key, text) in document order; a
// key whose separators are not found has no piece.
std::vector<std::pair<QString, QString>> XqvSplitHtml(const QString& aHtml, const QStringList& anExpectedKeys,
                                                      const TXqvHtmlSplitHooks& aHooks);
// The same pieces; those written as they stand in aHtml are parts of its own
// text, which they keep (no copy), each ended by a '\0' written into aHtml
// after it: aHtml is of no use as HTML afterwards. When such parts would hold
// less than three quarters of aHtml, they are copies after all.
std::vector<std::pair<QString, QString>> XqvSplitHtmlSharing(QString& aHtml, const QStringList& anExpectedKeys,
                                                             const TXqvHtmlSplitHooks& aHooks);
