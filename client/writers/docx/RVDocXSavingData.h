#pragma once
// The state of one DOCX save, handed to every part writer and to every item:
// the zip packer, the part being written, one relationship catalog per part
// (hyperlinks and pictures, numbered in the order they are added), the
// image-list pictures stored so far, the counters of bookmarks, pictures,
// drawings and notes, the list numbering, the note streams and the header
// and footer references of the section.
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRVZipPacker;
class TRVImageList;
class TRVSaveProgress;
class TCustomRVItemInfo;

// The part being written: it decides which catalog receives hyperlinks and
// pictures and the root element of a document part. Header1 and Footer1 are
// the first-page ones.
enum class TRVDocXPart : quint8 {
  rvdocxpMain, rvdocxpNumbering, rvdocxpFootnotes, rvdocxpEndnotes, rvdocxpHeader, rvdocxpFooter,
  rvdocxpHeader1, rvdocxpFooter1, rvdocxpHeaderEven, rvdocxpFooterEven
};
constexpr int RVDocXPartCount = 10;

// A set of parts in 16 bits; a part beyond ordinal 15 is not added.
class TRVDocXParts {
 public:
  void Include(TRVDocXPart aPart) {
    if (int(aPart) < 16) FBits = quint16(FBits | (1u << int(aPart)));
  }
  bool Contains(TRVDocXPart aPart) const { return int(aPart) < 16 && (FBits >> int(aPart)) & 1u; }
  bool IsEmpty() const { return FBits == 0; }

 private:
  quint16 FBits = 0;
};

constexpr int RVDocXSlotCount = 6;
// The header and footer slots (0 header, 1 footer, 2 first-page header,
// 3 first-page footer, 4 even-pages header, 5 even-pages footer): their part,
// the part's file name ("word/" name ".xml") and their reference type.
TRVDocXPart RVDocXSlotPart(int aSlot);
const char* RVDocXSlotPartName(int aSlot);
const char* RVDocXSlotReferenceType(int aSlot);
bool RVDocXSlotIsHeader(int aSlot);
// The file name of a part's own XML ("document.xml", "header.xml", ...).
QByteArray RVDocXPartFileName(TRVDocXPart aPart);

// The relationships of one part: the n-th hyperlink has the id "hrId" n, the
// n-th picture "prId" n (counting from 1). The lists exist from their first
// access on.
class TRVDocXRelationCatalog {
 public:
  QStringList& Hyperlinks();
  QStringList& Images();
  const QStringList* HyperlinksIfAny() const { return FHyperlinks.get(); }
  const QStringList* ImagesIfAny() const { return FImages.get(); }
  bool IsEmpty() const { return !FHyperlinks && !FImages; }

 private:
  std::unique_ptr<QStringList> FHyperlinks;
  std::unique_ptr<QStringList> FImages;
};

enum class TRVDocXImageListPicType { rvdxilptBitmap, rvdxilptIcon, rvdxilptPng };
// The media extension of a picture type ("bmp", "ico", "png").
const char* RVDocXImageListPicExt(TRVDocXImageListPicType aType);

// One image list in one picture type, with the parts each image was used in.
class TRVDocXImageListItem {
 public:
  TRVDocXImageListItem(const TRVImageList* aImageList, TRVDocXImageListPicType aPicsType, int aCount);
  const TRVImageList* ImageList;
  TRVDocXImageListPicType PicsType;
  std::vector<TRVDocXParts> SavedIndices;
  void IncludePart(int aIndex, TRVDocXPart aPart);
};

class TRVDocXSavingData {
 public:
  explicit TRVDocXSavingData(TRVZipPacker& aZip);
  ~TRVDocXSavingData();
  TRVDocXSavingData(const TRVDocXSavingData&) = delete;
  TRVDocXSavingData& operator=(const TRVDocXSavingData&) = delete;

  TRVZipPacker& Zip() const { return FZip; }
  // The catalog of a part (created on demand), of CurPart, or nullptr when
  // the part has none yet.
  TRVDocXRelationCatalog& Catalogs(TRVDocXPart aPart);
  TRVDocXRelationCatalog& CurCatalog() { return Catalogs(CurPart); }
  const TRVDocXRelationCatalog* FindCatalog(TRVDocXPart aPart) const;

  // Adds encoded picture data as "word/media/" aFileName; a refused entry
  // raises ERichTextError("Error while saving image to DocX").
  void AddGraphic(const QByteArray& aData, const QString& aFileName);
  // An image of an image list stored once (as PNG) for any number of parts;
  // aFileName and aRelId stay empty for no list or an index outside it.
  // aWidth and aHeight are the size the caller draws it at.
  void AddImageListImage(const TRVImageList* aImageList, int aImageIndex, int aWidth, int aHeight,
                         QString& aFileName, QByteArray& aRelId);
  bool HasImageListImagesFor(TRVDocXPart aPart) const;
  const std::vector<std::unique_ptr<TRVDocXImageListItem>>& ImageLists() const { return FImageLists; }

  // Adds a picture of the current part: the media name "img" N "." aExt
  // (N the next ImageIndex) and its relationship id.
  QByteArray AddPicture(const QByteArray& aData, const QString& aExt, QString* aFileName = nullptr);

  // A warning of the save (a picture left out): kept for the caller and
  // written to the developer log.
  void Warn(const QString& aMessage);

  TRVDocXPart CurPart = TRVDocXPart::rvdocxpMain;
  bool HasNumPics = false;
  bool HasBitmaps = false;
  bool HasIcons = false;
  bool HasPng = false;
  bool CurInTextBox = false;
  // Set by a table around the first cell of a row that starts a page: the
  // next paragraph gets a page break before it.
  bool SavePageBreakBeforePara = false;
  int BookmarkIndex = 0;
  int ImageIndex = 0;
  int DrawingIndex = 0;
  int BreakIndex = 0;
  int NoteBookmarkIndex = 0;
  int FootnoteIndex = 0;
  int EndnoteIndex = 0;
  // Per list style: before the numbering, 1 + the restarting markers it
  // counted; after it, the w:numId of the list style's own w:num.
  QList<int> ListOverrideOffsetsList1;
  QList<int> ListOverrideOffsetsList2;
  // The w:numId of every restarting list marker that has a w:num of its own.
  QHash<const TCustomRVItemInfo*, int> MarkerNumIds;
  QByteArray FootnotesStream;
  QByteArray EndnotesStream;
  QByteArray SectProps;
  // The main document started a progress report; it ends with the save.
  bool CallProgress = false;
  std::unique_ptr<TRVSaveProgress> Progress;

  // Settings of the save.
  bool PercentEncodedURL = false;  // link targets are kept percent-encoded
  QString Path;                    // folder of the output file (for the item hook)
  int HyperlinkNo = 0;             // hyperlink numbers, in writing order
  bool SaveHeadersFooters = false; // header and footer parts are written
  QStringList Messages;

  // Per root document written: what the styles give, worked out once
  // (the style sheet only grows while a document is written).
  struct TStyleCache {
    QHash<int, quint64> TextSets;
    QHash<int, quint64> ParaSets;
    QHash<int, QList<TRVTabInfo>> ParaTabs;
    QHash<quint64, QByteArray> RunProperties;
    // The paragraph properties by paragraph style, list level, page break
    // and mark (without extra code).
    QHash<QByteArray, QByteArray> ParaProperties;
    void Clear() {
      TextSets.clear();
      ParaSets.clear();
      ParaTabs.clear();
      RunProperties.clear();
      ParaProperties.clear();
    }
  } StyleCache;

 private:
  TRVZipPacker& FZip;
  std::unique_ptr<TRVDocXRelationCatalog> FCatalogs[RVDocXPartCount];
  std::vector<std::unique_ptr<TRVDocXImageListItem>> FImageLists;
};

// The relationship id of the n-th picture or hyperlink of a catalog.
inline QByteArray RVDocXPictureRelId(int aCount) { return "prId" + QByteArray::number(aCount); }
inline QByteArray RVDocXHyperlinkRelId(int aCount) { return "hrId" + QByteArray::number(aCount); }
