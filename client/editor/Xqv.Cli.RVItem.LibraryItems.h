#pragma once
// The items that refer to a project library item: variables and counters
// (shown as marked words), movies, documents, raw code, snippets and dynamic
// content (shown as placeholder boxes). This unit holds their classes, style
// numbers and stored properties; what they show and write, and their
// conversion of older documents when read, are built on these classes by the
// library item references.
//
// Stream properties (written after the label item's, parent class first):
//   every library item   "xqv_li_v" (ItemVersion, integer), "xqv_li_id"
//                        (LibItemId), both always;
//   counters, then       "xqv_caption", "xqv_count" (GeneratedCountValue,
//                        integer), "xqv_id_cst" (IdCustom), "xqv_id_int"
//                        (IdInternal), all always.
// An integer that does not parse reads as -1.
#include <QSize>
#include <QString>

#include "Xqv.Cli.RVItem.Base.h"

// Small placeholder boxes (the topic editor page follows the setting
// "ShowSmallerLibItems" of section "General"); false at start.
extern bool ShowSmallerLibItems;

// Abstract: an item that names a library item.
class TXqvRVItemFromLib : public TXqvRVItemBase {
 public:
  using TXqvRVItemBase::TXqvRVItemBase;

  // The referenced library item's id (32-character entity id).
  QString LibItemId() const { return FLibItemId; }
  // Stores the id and raises ItemVersion to 1 when it is lower.
  void SetLibItemId(const QString& aValue);
  // The version of the item's stored form: -1 when created, 1 once an id
  // is set or an older item was converted; below 1 after reading marks an
  // item from a document older than the stored properties.
  int ItemVersion() const { return FItemVersion; }
  void SetItemVersion(int aValue) { FItemVersion = aValue; }

  // rvbpDrawingChangesFont.
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  // From another library item: LibItemId (through SetLibItemId) and
  // ItemVersion; then the label item's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;

  // The library cache's hint title and description of the item; for an id
  // the cache does not know, the two texts of a deleted item. Empty while a
  // paginated report is rendered.
  QString GetHintText() const override;
  QString GetHintDescription() const override;
  // Whether the library item is gone (the hint says so).
  bool IsLibraryItemDeleted() const;
  // Converts the tag of an older item ("<id>#/<tag>\\#") and refreshes the
  // caption (the cache's, else the library's).
  void AfterLoading() override;
  // The library item's caption: the cache's when it holds the item, else
  // the library's (empty without a library).
  QString LibItemCaption() const;
  static QString DeletedHintText();
  static QString DeletedHintDescription();

 private:
  QString FLibItemId;
  int FItemVersion = -1;
};

// Abstract: a library item shown as a placeholder box.
class TXqvRVItemFromLibPlaceholder : public TXqvRVItemFromLib {
 public:
  using TXqvRVItemFromLib::TXqvRVItemFromLib;
  // The box's icon index (into the program's icon lists), border and back
  // colours (0xBBGGRR) and whether it is small.
  virtual void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                        bool& aIsSmall) const = 0;

  // 320 x 80 (200 x 20 when small) at 96 pixels per inch, converted by the
  // document's style; 0 while a paginated report is rendered.
  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override;
  // The framed box; nothing for a report.
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;
  bool Print(TRVPaintContext& aContext, const QRect& aRect) override;
  // rvbpActualPrintSize is false.
  bool GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const override;

 protected:
  // The box's size in style units (96 pixels per inch).
  virtual QSize PlaceholderSize() const;
};

// Variables and counters: their label, underlined by a wavy line, framed
// in red when the library item is gone.
class TXqvRVItemFromLibMarked : public TXqvRVItemFromLib {
 public:
  using TXqvRVItemFromLib::TXqvRVItemFromLib;
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32 aDrawState) override;
  bool Print(TRVPaintContext& aContext, const QRect& aRect) override;

 protected:
  virtual TRVColor MarkColor() const = 0;
};

class TXqvRVItemLibVariable : public TXqvRVItemFromLibMarked {
 public:
  TXqvRVItemLibVariable() : TXqvRVItemFromLibMarked(XqvRVStyleNoLibVariable) {}
  TXqvRVItemLibVariable(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibMarked(XqvRVStyleNoLibVariable, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  // The variable's value: the library item's content as text.
  QString GetVariableValue() const;

 protected:
  TRVColor MarkColor() const override { return 0x990099; }
};

class TXqvRVItemLibCounter : public TXqvRVItemFromLibMarked {
 public:
  TXqvRVItemLibCounter();
  TXqvRVItemLibCounter(int aTextStyleNo, const QString& aText);
  TXqvRVItemLibCounter(const TXqvRVItemLibCounter&) = default;
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  // The counter instance's own caption ("{caption}" of the numbering
  // format).
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aValue);
  // The number the generator gave the counter; -1 when created.
  int GeneratedCountValue = -1;
  // An id given by the author.
  QString IdCustom;
  // A new entity id made by the constructors.
  QString IdInternal() const { return FIdInternal; }
  // IdCustom when not empty, else IdInternal.
  QString GetId() const { return IdCustom.isEmpty() ? FIdInternal : IdCustom; }

  // The id as a bookmark name: accents stripped, only ASCII letters,
  // digits and underscores kept.
  QString BookmarkName() const;
  // The numbering format for instances with a caption (the library item's
  // content as text) and without one (its meta value "fmtempty").
  QString LibItemCaptionFormatWithCaption() const;
  QString LibItemCaptionFormatWithoutCaption() const;
  // The library item's caption.
  QString LibItemName() const;
  // The shown text: in a Word or PDF generation the formatted caption with
  // the generated number; otherwise the library item's caption, followed
  // by ": " and Caption when Caption holds more than blanks.
  void UpdateCounterText();

  // From another counter: Caption, IdCustom and IdInternal (not the
  // number); then the library item's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;
  void AfterLoading() override;
  // In a generation that writes counters as fields, the counter's DOCX runs
  // (with the SEQ fields) are written before the run, and no run of its own.
  bool GetBoolValue(TRVItemBoolProperty aProperty) const override;
  bool SaveOOXMLBeforeRun(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                          bool aHiddenParent) override;

 protected:
  TRVColor MarkColor() const override { return 0x0080FF; }

 private:
  // Counters are written as Word fields (a generation runs and its template
  // setting "CountersAsText" is false).
  static bool WritesFields();
  QString FormattedCaption(bool doOOXML) const;

  QString FCaption;
  QString FIdInternal;
};

class TXqvRVItemLibMovie : public TXqvRVItemFromLibPlaceholder {
 public:
  TXqvRVItemLibMovie() : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibMovie) {}
  TXqvRVItemLibMovie(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibMovie, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                bool& aIsSmall) const override;
  // The player code of the template for the movie, during an HTML-family
  // generation.
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  // The player code with "%LOCATION%", "%WIDTH%" and "%HEIGHT%" (any
  // letter case) filled in; the location with '"', '\'', '<' and '>'
  // percent-encoded.
  static QString FillPlayerCode(const QString& aCode, const QString& aLocation, int aWidth, int aHeight);

 protected:
  // The cached movie size (320 x 200 when not cached).
  QSize PlaceholderSize() const override;
};

class TXqvRVItemLibDocument : public TXqvRVItemFromLibPlaceholder {
 public:
  TXqvRVItemLibDocument() : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibDocument) {}
  TXqvRVItemLibDocument(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibDocument, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                bool& aIsSmall) const override;
};

// Raw code (stored under its older class name "TXqvRVItemLibHtmlCode" too).
class TXqvRVItemLibRawCode : public TXqvRVItemFromLibPlaceholder {
 public:
  TXqvRVItemLibRawCode() : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibRawCode) {}
  TXqvRVItemLibRawCode(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibRawCode, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                bool& aIsSmall) const override;

  enum class TPart { HTML, Markdown, Text };
  // The structured content of the three texts, and back (the raw-code
  // codec of the core services).
  static QString SaveStructuredContent(const QString& aHtmlContent, const QString& aMarkdownContent,
                                       const QString& aTextContent);
  static bool TryLoadStructuredContent(const QString& aContent, QString& aHtmlContent, QString& aMarkdownContent,
                                       QString& aTextContent);
  // The library item's code: its stored content as text, or a linked
  // file's bytes as UTF-8; false without an id, for a missing file (logged
  // as a warning in a generation) and for any other source.
  bool LoadRawCodeContent(QString& aContent) const;
  // The part for an output: of structured content the part (even empty);
  // of plain code the whole code for HTML and nothing (false) otherwise.
  bool GetContentForOutput(TPart aPart, QString& aContent) const;
  // The text part for plain-text, RTF and DOCX output.
  bool GetTextContent(QString& aContent) const;

  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  bool AsMarkdown(TCustomRVData& aData, int aItemNo, const QString& aItemText, TRVMarkdownSavingData& aSavingData,
                  QString& aText, bool& aShouldEncode) override;
  bool AsText(TCustomRVData& aData, int aItemNo, int aLineWidth, bool aTextOnly, QString& aText) override;
  bool SaveRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& aSavingData,
               TRVRTFDocType aDocType, bool aHiddenParent) override;
  bool SaveOOXML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVDocXSavingData& aSavingData,
                 bool aHiddenParent) override;
};

class TXqvRVItemLibSnippet : public TXqvRVItemFromLibPlaceholder {
 public:
  TXqvRVItemLibSnippet() : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibSnippet) {}
  TXqvRVItemLibSnippet(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibSnippet, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                bool& aIsSmall) const override;
};

class TXqvRVItemLibDynamicContent : public TXqvRVItemFromLibPlaceholder {
 public:
  TXqvRVItemLibDynamicContent() : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibDynamicContent) {}
  TXqvRVItemLibDynamicContent(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLibPlaceholder(XqvRVStyleNoLibDynamicContent, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
  void GetPlaceholderAppearance(int& aIconIndex, TRVColor& aBorderColor, TRVColor& aBackColor,
                                bool& aIsSmall) const override;
};

// An integer stored property: its decimal text, or -1 when it is none.
int XqvRVReadIntProperty(const QString& aValue);
