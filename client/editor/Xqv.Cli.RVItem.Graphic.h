#pragma once
// The picture class of every plain picture of the program's documents: the
// layer's picture with an HTML id and HTML class names, which travel in the
// native stream ("XqvId", "XqvHtmlClassNames", each only when not empty) and
// which the editor changes as undoable extra string properties 5000 and 5001.
#include <QString>

#include "Xqv.RichText.Items.h"

// aValue for an HTML attribute value in double quotes: "&", "<", ">", '"'
// and "'" as references, control characters as blanks.
QString XqvHtmlAttributeText(const QString& aValue);

// Extra string property numbers of the program's pictures.
constexpr int XqvRVExtraStrPropHtmlClassNames = 5000;
constexpr int XqvRVExtraStrPropId = 5001;

class TXqvRVGraphicItemInfo : public TRVGraphicItemInfo {
 public:
  TXqvRVGraphicItemInfo() = default;
  // CreateEx: a picture of the encoded data (its extension without dot) at
  // the vertical alignment.
  TXqvRVGraphicItemInfo(const QByteArray& aGraphicData, const QString& aGraphicFormat, TRVVAlign aVAlign);
  TRVItemPtr Clone() const override { return CloneOf(*this); }

  QString XqvHtmlClassNames;  // as the author entered them
  QString XqvId;

  // From another picture of this class: both fields; then the layer's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  // 5000 and 5001; other numbers are the layer's.
  bool GetExtraStrPropertyEx(int aProp, QString& aValue) const override;
  bool SetExtraStrPropertyEx(int aProp, const QString& aValue) override;
  // Changing either field needs no reformatting.
  bool GetExtraStrPropertyReformat(int aProp) const override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;

  // The picture element of the HTML writer with the class and id
  // attributes.
  bool SaveToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, const QString& aText,
                  TRVHTMLSavingData& aSavingData) override;
  // ' class="..."' and ' id="..."' (each when not empty), escaped as
  // attribute values, in the writer's output encoding; a trailing blank
  // when asked for and not empty.
  QByteArray HtmlExtraAttributes(const TRVHTMLSavingData& aSavingData, bool doTrailingBlank = false) const;

 protected:
  // The library pictures (bar codes, equations, image maps): their own
  // style number, not resizable with the mouse.
  TXqvRVGraphicItemInfo(int aStyleNo, const QByteArray& aGraphicData, const QString& aGraphicFormat, TRVVAlign aVAlign);
  // What the library pictures answer: rvbpJump when the tag (a hyperlink
  // target) is not empty, rvbpAllowsFocus and rvbpXORFocus; the rest as the
  // picture.
  bool LibraryPictureBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const;
};

// The library pictures (bar codes, equations, image maps) of class T with
// the style number aStyleNo: not resizable, a link when the tag holds a
// hyperlink target, and focusable.
template <class T, int aStyleNo>
class TXqvRVLibraryPictureOf : public TXqvRVGraphicItemInfo {
 public:
  TXqvRVLibraryPictureOf() : TXqvRVGraphicItemInfo(aStyleNo, QByteArray(), QString(), TRVVAlign::rvvaBaseline) {}
  TXqvRVLibraryPictureOf(const QByteArray& aGraphicData, const QString& aGraphicFormat, TRVVAlign aVAlign)
      : TXqvRVGraphicItemInfo(aStyleNo, aGraphicData, aGraphicFormat, aVAlign) {}
  TRVItemPtr Clone() const override { return CloneOf(static_cast<const T&>(*this)); }
  bool GetBoolValueEx(TRVItemBoolPropertyEx aProperty, const TRVStyle* aStyle) const override {
    return LibraryPictureBoolValueEx(aProperty, aStyle);
  }
};
