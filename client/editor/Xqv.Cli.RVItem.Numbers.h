#pragma once
// The page-number items of report documents (Word and PDF output):
//   TXqvRVTocNumberItem (-310)         the page of a topic in the report's
//                                      table of contents: a PAGEREF field to
//                                      the topic's bookmark "_topic_" + help
//                                      id in RTF and DOCX, nothing in HTML;
//                                      stored: "xqvtopicid" (TopicId),
//                                      "xqvtopichelpid" (TopicHelpId),
//                                      "xqvpagenb" (PageNumber);
//   TXqvRVPageNumberItem (-330)        the current page (PAGE field);
//   TXqvRVTotalPagesNumberItem (-350)  the total pages (NUMPAGES field).
// The page and total-pages items work their number out from the running
// report generator at every size query, paint and save, so that each pass
// of a pagination shows what the generator counted; without a report
// generator their text is empty.
#include "Xqv.Cli.RVItem.Base.h"

class TXqvRVTocNumberItem : public TXqvRVItemBase {
 public:
  TXqvRVTocNumberItem() : TXqvRVItemBase(XqvRVStyleNoTocNumber) {}
  TXqvRVTocNumberItem(int aTextStyleNo, const QString& aText)
      : TXqvRVItemBase(XqvRVStyleNoTocNumber, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  QString TopicId;
  QString TopicHelpId;
  QString PageNumber;
  // The bookmark the field points to.
  QString BookmarkName() const { return QStringLiteral("_topic_") + TopicHelpId; }

  // From another table-of-contents item exactly TopicId, TopicHelpId and
  // PageNumber; from any other item the label item's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;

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
};

// The current page: the running report generator's current page + 1.
class TXqvRVPageNumberItem : public TXqvRVItemBase {
 public:
  TXqvRVPageNumberItem();
  TXqvRVPageNumberItem(int aTextStyleNo, const QString& aText);
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // Works the text out again (and sets the label text when it changed).
  virtual void RefreshNumberText();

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

 protected:
  TXqvRVPageNumberItem(int aStyleNo, int aTextStyleNo, const QString& aText, bool);
  // The field: "PAGE" or "NUMPAGES".
  virtual const char* FieldName() const { return "PAGE"; }
};

// The total number of pages: the running report generator's total.
class TXqvRVTotalPagesNumberItem : public TXqvRVPageNumberItem {
 public:
  TXqvRVTotalPagesNumberItem();
  TXqvRVTotalPagesNumberItem(int aTextStyleNo, const QString& aText);
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void RefreshNumberText() override;

 protected:
  const char* FieldName() const override { return "NUMPAGES"; }
};
