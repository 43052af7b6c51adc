#pragma once
// The invisible markers with which generators assemble every topic of a
// build into one document and find the topics again in what the writers
// produce:
//   TXqvRVItemInvisible (-270)            no size, draws and writes nothing
//                                         (plain text: its label text);
//   TXqvRVItemInvisibleTopicBeginner      start of a topic (text: topic id);
//   (-280)                                while a report is drawn or saved as
//                                         RTF or DOCX it makes its topic the
//                                         generator info's current topic;
//   TXqvRVItemInvisibleTopicSeparator     end of a topic (text: topic id);
//   (-290)
//   TXqvRVItemInvisibleMarkdownTopicSeparator (-295)
//                                         start of a topic in Markdown:
//                                         "\r\n<!--XQV-MARKDOWN-TOPIC:" id
//                                         ":XQV-MARKDOWN-TOPIC-->\r\n";
//   TXqvRVItemInvisibleHtmlSepar          the HTML split marker (text: topic
//   (the label's -200, never stored)      id + "-CS" or "-CE"): writes
//                                         <br class="_XqvHtmlSepar" id="..."/>.
// None has stored properties of its own; they keep what they need in the
// label text.
#include "Xqv.Cli.RVItem.Base.h"

// The class of the HTML split element.
inline constexpr const char* cXqvHtmlSeparClass = "_XqvHtmlSepar";

// What every marker shares: it writes nothing into HTML, Markdown, RTF or
// DOCX, prints nothing and has no actual print size (plain text still gets
// its label text).
class TXqvRVItemMarker : public TXqvRVItemBase {
 public:
  using TXqvRVItemBase::TXqvRVItemBase;
  bool GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const override;
  bool Print(TRVPaintContext& aContext, const QRect& aRect) override;
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  TRVHTMLAway SaveToHTMLAway(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) override {
    return TRVHTMLAway::Written;  // nothing, on any thread
  }
  bool AsMarkdown(TCustomRVData& aData, int aItemNo, const QString& aItemText, TRVMarkdownSavingData& aSavingData,
                  QString& aText, bool& aShouldEncode) override;
  bool SaveRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
               TRVRTFDocType aDocType, bool aHiddenParent) override;
  bool SaveOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                 bool aHiddenParent) override;
};

class TXqvRVItemInvisible : public TXqvRVItemMarker {
 public:
  TXqvRVItemInvisible() : TXqvRVItemInvisible(XqvRVStyleNoInvisible) {}
  TXqvRVItemInvisible(int aTextStyleNo, const QString& aText)
      : TXqvRVItemInvisible(XqvRVStyleNoInvisible, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // No width, height or minimum width; draw nothing.
  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override;
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;

 protected:
  // Both constructors put the item in no paragraph of its own (paragraph
  // index -1), so that an item added at the end continues the paragraph.
  explicit TXqvRVItemInvisible(int aStyleNo);
  TXqvRVItemInvisible(int aStyleNo, int aTextStyleNo, const QString& aText);
};

class TXqvRVItemInvisibleTopicBeginner : public TXqvRVItemInvisible {
 public:
  TXqvRVItemInvisibleTopicBeginner() : TXqvRVItemInvisible(XqvRVStyleNoInvisibleTopicBeginner) {}
  TXqvRVItemInvisibleTopicBeginner(int aTextStyleNo, const QString& aText)
      : TXqvRVItemInvisible(XqvRVStyleNoInvisibleTopicBeginner, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // Drawn for a report: as Print.
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;
  // While a generator runs and the document renders for a report, the
  // generator info's current topic becomes the item's text; nothing is
  // drawn or written.
  bool Print(TRVPaintContext& aContext, const QRect& aRect) override;
  bool SaveRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
               TRVRTFDocType aDocType, bool aHiddenParent) override;
  bool SaveOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                 bool aHiddenParent) override;

 protected:
  using TXqvRVItemInvisible::TXqvRVItemInvisible;
  // Makes the text the current topic when the rules above allow it.
  void FollowTopic(const TCustomRVData* aData) const;
};

class TXqvRVItemInvisibleTopicSeparator : public TXqvRVItemInvisible {
 public:
  TXqvRVItemInvisibleTopicSeparator() : TXqvRVItemInvisible(XqvRVStyleNoInvisibleTopicSeparator) {}
  TXqvRVItemInvisibleTopicSeparator(int aTextStyleNo, const QString& aText)
      : TXqvRVItemInvisible(XqvRVStyleNoInvisibleTopicSeparator, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
};

class TXqvRVItemInvisibleMarkdownTopicSeparator : public TXqvRVItemInvisibleTopicBeginner {
 public:
  TXqvRVItemInvisibleMarkdownTopicSeparator()
      : TXqvRVItemInvisibleTopicBeginner(XqvRVStyleNoInvisibleMarkdownTopicSeparator) {}
  TXqvRVItemInvisibleMarkdownTopicSeparator(int aTextStyleNo, const QString& aText)
      : TXqvRVItemInvisibleTopicBeginner(XqvRVStyleNoInvisibleMarkdownTopicSeparator, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // The topic comment, taken verbatim; while the Markdown generator runs,
  // its generator info's current topic becomes the item's text.
  bool AsMarkdown(TCustomRVData& aData, int aItemNo, const QString& aItemText, TRVMarkdownSavingData& aSavingData,
                  QString& aText, bool& aShouldEncode) override;
  // The comment of a topic id.
  static QString TopicComment(const QString& aTopicId);
};

class TXqvRVItemInvisibleHtmlSepar : public TXqvRVItemBase {
 public:
  TXqvRVItemInvisibleHtmlSepar() : TXqvRVItemBase(rvsLabel) {}
  TXqvRVItemInvisibleHtmlSepar(int aTextStyleNo, const QString& aText)
      : TXqvRVItemBase(rvsLabel, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // The text without its last three characters (empty for a shorter text).
  QString AssociatedTopicId() const;
  // The text ends with "-CS" (before a topic's content) or "-CE" (after
  // it), letter case ignored.
  bool IsTopicStart() const;
  bool IsTopicEnd() const;

  // <br class="_XqvHtmlSepar" id="<text>"/> in UTF-8 (the text as it is:
  // topic ids are hexadecimal); while an HTML-family generator runs, its
  // generator info's current topic becomes AssociatedTopicId.
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  // The same element on any thread; the current topic follows on the
  // saving thread.
  TRVHTMLAway SaveToHTMLAway(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                             TRVHTMLSavingData& aSavingData) override;
  void AfterHTMLSavedAway() override;
};
