#pragma once
// The plain text of HTML, as a reader sees it: blocks apart by an empty line,
// line breaks as line ends, runs of white space as one blank, preformatted
// text as written, the contents of scripts, styles and the title left out.
//
// Any HTML is read by a full HTML5 parser. Markup that is plainly nested and
// uses only elements whose tree the parser builds exactly as written (the
// HTML our own writer makes) is read by a single scan instead, which gives
// the very same text at a small part of the cost; anything else (implied
// ends, misnested or unknown elements, foreign content, references other
// than the few the writer uses, ...) goes to the parser.
#include <QString>
#include <QStringList>

#include <optional>

QString XqvHtmlToText(const QString& aHtml);

// The HTML XqvHtmlToText is about to be asked for, in that order: the texts
// are worked out on worker threads from now on, and XqvHtmlToText answers
// the very same HTML from them; it never waits for a worker: a text whose
// turn has not come, or that a worker is still at, it works out itself. An
// empty list, or a new one, forgets what was there.
void XqvHtmlToTextAhead(const QStringList& aHtmls);

// Always through the HTML5 parser.
QString XqvHtmlToTextByParser(const QString& aHtml);

// Through the single scan only; nothing when the markup needs the parser.
std::optional<QString> XqvHtmlToTextOfPlainMarkup(QStringView aHtml);
