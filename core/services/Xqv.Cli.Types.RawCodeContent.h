#pragma once
// The structured content of a raw-code library item: one text per output
// format (HTML, Markdown, plain text) in one small XML document,
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <RawCodeContent>
//     <HTML><![CDATA[...]]></HTML>
//     <Markdown><![CDATA[...]]></Markdown>
//     <Text><![CDATA[...]]></Text>
//   </RawCodeContent>
//
// Content that is not in this form is older raw code whose whole text is
// HTML. The raw-code editor, the raw-code content item and the library
// overrides of the builds all read and write it through this one codec.
#include <QString>

class TXqvRawCodeContent {
 public:
  // The document of the three texts, indented; all three elements are
  // always written, each text as CDATA (an empty text as an empty section).
  // A text holding "]]>" is split over two sections there, so that it reads
  // back unchanged; characters XML 1.0 cannot carry (C0 controls other than
  // tab, CR and LF, unpaired surrogates) are dropped.
  static QString SaveStructuredContent(const QString& aHtmlContent, const QString& aMarkdownContent,
                                       const QString& aTextContent);
  // The three texts when aContent is structured content: it must contain
  // "<RawCodeContent" (letter case counts) and parse as XML whose document
  // element is named exactly "RawCodeContent". A missing element gives an
  // empty text; anything else in the document is ignored. False, with the
  // three texts empty, for anything else (never raises).
  static bool TryLoadStructuredContent(const QString& aContent, QString& aHtmlContent, QString& aMarkdownContent,
                                       QString& aTextContent);
};
