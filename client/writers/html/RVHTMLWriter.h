#pragma once
// The HTML writers of a rich-text document: with CSS classes
// (SaveHTMLToStreamEx) and simplified, with attributes and font tags
// (SaveHTMLToStream); the default HTML of the item kinds that do not write
// themselves (pictures, tables with their cells, horizontal lines, tabs,
// labels, notes and note references, list markers as text); and the save
// entry points of a control over a document.
#include "RVHTMLSavingData.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;
class TCustomRVData;
class TRVDocumentData;

// The whole document (or one part of it) as HTML with CSS classes. False
// without a style sheet (nothing written) or on any failure (what was
// written stays in the stream).
bool SaveHTMLToStreamEx(TCustomRVData& aData, QIODevice& aStream, TRVColor aColor,
                        const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData,
                        TRVHTMLSavingPart aPart);
// Creates the file, sets aSavingData.Path to its folder and saves.
bool SaveHTMLEx(TCustomRVData& aData, const QString& aFileName, TRVColor aColor,
                const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData, TRVHTMLSavingPart aPart);
// The same without CSS classes.
bool SaveHTMLToStream(TCustomRVData& aData, QIODevice& aStream, TRVColor aColor,
                      const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData,
                      TRVHTMLSavingPart aPart);
bool SaveHTML(TCustomRVData& aData, const QString& aFileName, TRVColor aColor,
              const TRVBackgroundProperties* aBackground, TRVHTMLSavingData& aSavingData, TRVHTMLSavingPart aPart);

// The location of the saved background picture, empty when none.
QString SaveBackgroundToHTML(TCustomRVData& aData, const TRVBackgroundProperties& aBackground, TRVColor aColor,
                             TRVHTMLSavingData& aSavingData);
// " id=\"...\"" with the item's export id, or empty.
QByteArray GetHTMLImgIdAttr(TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
// True when the next item continues the line and starts with a blank (or is a tab).
bool NextItemFromSpace(const TCustomRVData& aData, int aItemNo);

// ---- per-item HTML. RVSaveItemToHTML asks the item (SaveToHTML) first and
// otherwise writes the default HTML of its kind; the others are the default
// writers, which custom items may call for their base kind.
void RVSaveItemToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
void RVSaveItemToHTMLDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
// "<img ...>" of a picture item, with aExtraAttributes (leading blank) before the ">".
void RVSavePictureToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData,
                         const QByteArray& aExtraAttributes = {});
// The location a picture item is written to (hooks, item file name, or a saved copy).
QString RVPictureLocation(TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
void RVSaveLabelToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
void RVSaveTableToHTML(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVHTMLSavingData& aSavingData);
// A nested document (table cell, note) as the middle part, with the
// writer of the save's kind.
void RVSaveSubDocumentHTML(QByteArray& aOut, TCustomRVData& aData, TRVColor aColor, TRVHTMLSavingData& aSavingData);

// aParts read as UTF-8 one after the other, as QString::fromUtf8 reads them
// joined.
QString RVUtf8PartsToString(const std::vector<QByteArray>& aParts);

// ---- the save entry points of a control that shows aDocument: its
// colour, background, margins, direction, options and image list.
class TRVHTMLSaveControl {
 public:
  explicit TRVHTMLSaveControl(TRVDocumentData& aDocument);
  TRVDocumentData& Document;
  TRVHTMLSaveProperties HTMLSaveProperties;
  TRVColor Color = clNone;  // none: the document's colour
  const TRVBackgroundProperties* Background = nullptr;
  int LeftMargin = 5, TopMargin = 5, RightMargin = 5, BottomMargin = 5;
  TRVBiDiMode BiDiMode = TRVBiDiMode::rvbdUnspecified;
  bool PercentEncodedURL = false;  // link targets are stored percent-encoded
  const TRVImageList* ImageList = nullptr;  // none: the document's
  // Where stretches saved side by side may begin (TRVHTMLSavingData::StretchStart).
  std::function<bool(const TCustomRVItemInfo&)> StretchStart;

  // With CSS classes, from option bits.
  bool SaveHTMLToStreamEx(QIODevice& aStream, const QString& aPath, const QString& aTitle,
                          const QString& aImagesPrefix, const QString& aExtraStyles, const QString& aExternalCSS,
                          const QString& aCPPrefix, TRVSaveOptions aOptions);
  // The same HTML read as UTF-8 into aHtml (as QString::fromUtf8 reads the
  // bytes), from the parts it was saved in without joining them first.
  bool SaveHTMLToUtf8StringEx(QString& aHtml, const QString& aPath, const QString& aTitle,
                              const QString& aImagesPrefix, const QString& aExtraStyles, const QString& aExternalCSS,
                              const QString& aCPPrefix, TRVSaveOptions aOptions);
  bool SaveHTMLEx(const QString& aFileName, const QString& aTitle, const QString& aImagesPrefix,
                  const QString& aExtraStyles, const QString& aExternalCSS, const QString& aCPPrefix,
                  TRVSaveOptions aOptions);
  // Simplified, from option bits.
  bool SaveHTMLToStream(QIODevice& aStream, const QString& aPath, const QString& aTitle, const QString& aImagesPrefix,
                        TRVSaveOptions aOptions);
  bool SaveHTML(const QString& aFileName, const QString& aTitle, const QString& aImagesPrefix,
                TRVSaveOptions aOptions);
  // From the control's HTMLSaveProperties (the saving type included); title,
  // description and author from the document parameters.
  bool SaveHTMLToStreamWithProperties(QIODevice& aStream, const QString& aPath,
                                      TRVHTMLSavingPart aPart = TRVHTMLSavingPart::rvhtmlspComplete);
  bool SaveHTMLWithProperties(const QString& aFileName,
                              TRVHTMLSavingPart aPart = TRVHTMLSavingPart::rvhtmlspComplete);

 private:
  void Prepare(TRVHTMLSavingData& aSavingData, const QString& aPath) const;
  bool Run(QIODevice& aStream, TRVHTMLSavingData& aSavingData, TRVHTMLSavingPart aPart);
  // With CSS classes; aParts set: the root's output handed over there.
  bool RunEx(QIODevice& aStream, std::vector<QByteArray>* aParts, const QString& aPath, const QString& aTitle,
             const QString& aImagesPrefix, const QString& aExtraStyles, const QString& aExternalCSS,
             const QString& aCPPrefix, TRVSaveOptions aOptions);
};
