#pragma once
// The cross-reference to another topic (style -670). The author gives two
// formats, one for HTML-like outputs and one for paginated reports, in which
// "%topic_title%" stands for the referenced topic's title and
// "%topic_page_nb%" for its page (both case-sensitive). In an editor the item
// shows which topic it points to (Reference to "<caption path>", or
// "<BROKEN REFERENCE>" in a red frame); during a generation it shows and
// writes the formatted text, worked out again at every size query, paint
// and save from the running generator. In RTF and DOCX reports the page
// becomes a PAGEREF field to the topic's bookmark.
//
// Stream properties, after the label item's: "xqv_ref_ftr"
// (FormatText_Report), "xqv_ref_fth" (FormatText_Html),
// "xqv_ref_reftopicid" (ReferencedTopicId), all always.
#include "Xqv.Cli.RVItem.Base.h"

class TXqvRVTopicReferenceItem : public TXqvRVItemBase {
 public:
  TXqvRVTopicReferenceItem();
  TXqvRVTopicReferenceItem(int aTextStyleNo, const QString& aText);
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  QString ReferencedTopicId() const { return FReferencedTopicId; }
  // A new id is stored and the cached caption refreshed.
  void SetReferencedTopicId(const QString& aValue);
  QString FormatText_Html;
  QString FormatText_Report;

  // The format with every "%topic_title%" replaced by aTitle, then every
  // "%topic_page_nb%" by aPageText; empty when the trimmed format is empty
  // or when both the trimmed title and the trimmed page text are.
  static QString FormatReferenceText(const QString& aFormat, const QString& aTitle, const QString& aPageText);
  // The caption path of the referenced topic ("A › B › C", project topic
  // left out), as last refreshed.
  QString CachedReferencedTopicCaption() const { return FCachedReferencedTopicCaption; }
  void UpdateCachedCaption();
  // Works the shown text out (see the unit's comment).
  void UpdateReferenceText();

  // The label text.
  QString GetHintText() const override;
  // "HTML Format: " and the trimmed HTML format, then (on a line of its
  // own) "Report Format: " and the trimmed report format, each when not
  // empty.
  QString GetHintDescription() const override;
  // From another reference: both formats and the referenced topic; then the
  // label item's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;
  void AfterLoading() override;

  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override;
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;
  bool Print(TRVPaintContext& aContext, const QRect& aRect) override;
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  bool SaveRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
               TRVRTFDocType aDocType, bool aHiddenParent) override;
  bool SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                          bool aHiddenParent) override;
  bool SaveOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                 bool aHiddenParent) override;
  bool SaveOOXMLAfterRun(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                         bool aHiddenParent) override;

 private:
  // The report format around its first page placeholder, each part with
  // the title filled in; false (both empty) unless the item has a bookmark
  // and the report format holds the placeholder.
  bool PageFieldParts(QString& aBefore, QString& aAfter) const;

  QString FReferencedTopicId;
  QString FCachedReferencedTopicCaption;
  QString FTopicTitle;
  QString FTopicPageNb;
  QString FBookmarkName;
};
