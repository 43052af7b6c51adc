#pragma once
// The topic list that the table of contents places on the clipboard when
// topics are copied or cut ("CF_Xqv3Topic"): a line-based UTF-8 text, one
// value per line, that another running instance of the program reads back.
#include <QString>

#include <vector>

class QIODevice;

class TXqv3ClipboardTopicsInfo {
 public:
  // One copied topic: the values of its columns in the topics table.
  struct TXqv3ClipboardTopicsInfoRec {
    QString caption;
    QString content;  // Base64 of the rich-text stream; empty without content
    int footerkind = 0;
    QString footertext;
    int headerkind = 0;
    QString headertext;
    int helpcontext = 0;
    QString helpid;
    int iconindex = 0;
    QString idparent;
    QString idtopics;
    int kind = 0;
    int order = 0;
    QString urlfile;
    QString urllink;
    int visibility = 0;
    bool operator==(const TXqv3ClipboardTopicsInfoRec&) const = default;
  };

  // Parents precede their descendants (depth first).
  std::vector<TXqv3ClipboardTopicsInfoRec> aTopicList;
  bool bIsCut = false;

  // Writes at the device's position. A backslash, CR or LF inside a text
  // value is written as "\\", "\r" or "\n", so that a caption with a line
  // break cannot shift the lines of the list; the reader reverses it.
  void WriteToStream(QIODevice& aStream) const;
  // Empties the list and reads it from the device's position. A malformed
  // Boolean or integer line raises EConvertError; the records read before
  // it stay in the list.
  void ReadFromStream(QIODevice& aStream);
};
