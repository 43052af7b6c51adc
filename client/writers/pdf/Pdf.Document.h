#pragma once
// The root object of the PDF writer: the object registry, catalog, Info, page
// tree, the one canvas, fonts, image and form XObjects, outlines, bookmarks,
// links, attachments, optional content and the PDF/A scaffolding, written by
// direct streaming: the header first, each finished page as soon as it is
// flushed (a document of thousands of pages never holds their contents), and
// outlines, fonts, the cross-reference section and the trailer at the end.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QColor>
#include <QImage>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Pdf.Canvas.h"
#include "Pdf.Encryption.h"
#include "Pdf.Fonts.h"
#include "Pdf.Objects.h"
#include "Pdf.Outlines.h"

class QIODevice;
class TPdfCatalog;
class TPdfCodePageConverter;
class TPdfEncryption;
class TPdfFontTrueType;
class TPdfImage;
class TPdfInfo;
class TPdfTrailer;
class TPdfXref;
class TPdfXObject;

enum class TPdfCompressionMethod { cmNone, cmFlateDecode };
enum class TPdfFileFormat { pdf13, pdf14, pdf15, pdf16, pdf17 };
enum class TPdfALevel { pdfaNone, pdfa1A, pdfa1B, pdfa2A, pdfa2B, pdfa3A, pdfa3B };
enum class TPdfPaperSize { psA4, psA5, psA3, psA2, psA1, psA0, psLetter, psLegal, psUserDefined };

// The reuse hash of a picture: four CRC-32C lanes.
using TPdfImageHash = std::array<uint32_t, 4>;
TPdfImageHash PdfImageReuseHash(const QImage& aImage);
// CRC-32C (Castagnoli) of a buffer, continuing from aCrc.
uint32_t Crc32c(uint32_t aCrc, const void* aData, size_t aLen);

class TPdfDocument {
 public:
  // ACodePage 0: the code page of the user's locale. Takes the encryption;
  // PDF/A with an encryption fails.
  explicit TPdfDocument(bool AUseOutlines = false, int ACodePage = 0, TPdfALevel APdfA = TPdfALevel::pdfaNone,
                        std::unique_ptr<TPdfEncryption> AEncryption = nullptr);
  virtual ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Discards every object and starts an empty document.
  void NewDoc();

  // Pages and saving.
  virtual TPdfPage* AddPage();
  virtual void SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate = QDateTime());
  bool SaveToFile(const QString& aFileName);
  void SaveToStreamDirectBegin(QIODevice* AStream, const QDateTime& ForceModDate = QDateTime());
  // Writes every object not written yet and not kept for the end; with
  // FlushCurrentPageNow the current page dictionary too.
  virtual void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false);
  void SaveToStreamDirectEnd();
  bool IsStreaming() const { return bool(fSaveToStreamWriter); }

  TPdfXref* XRef() const { return fXRef.get(); }
  TPdfTrailer* Trailer() const { return fTrailer.get(); }
  TPdfInfo* Info() const { return fInfo.get(); }
  TPdfCatalog* Root() const { return fRoot.get(); }
  TPdfCanvas* Canvas() const { return fCanvas.get(); }
  TPdfDictionary* CurrentPages() const { return fCurrentPages; }
  // EPdfInvalidOperation "TPdfDocument.Document is null" with outlines off.
  TPdfOutlineRoot* OutlineRoot() const;
  // Every page in order; a page written and let go of by a flush is null.
  const std::vector<TPdfPage*>& RawPages() const { return fRawPages; }
  TPdfArray* OutputIntents() const { return fOutputIntents; }
  TPdfStream* MetaData() const { return fMetaData; }
  TPdfDictionary* StructTree() const { return fStructTree; }
  TPdfEncryption* Encryption() const { return fEncryption.get(); }
  TPdfDictionary* EncryptionObject() const { return fEncryptionObject; }
  void SetEncryptionObject(TPdfDictionary* D) { fEncryptionObject = D; }
  const QByteArray& FileID() const { return fFileID; }

  // Settings.
  unsigned DefaultPageWidth() const { return fDefaultPageWidth; }
  void SetDefaultPageWidth(unsigned V);
  unsigned DefaultPageHeight() const { return fDefaultPageHeight; }
  void SetDefaultPageHeight(unsigned V);
  bool DefaultPageLandscape() const { return fDefaultPageHeight < fDefaultPageWidth; }
  void SetDefaultPageLandscape(bool V);
  TPdfPaperSize DefaultPaperSize() const { return fDefaultPaperSize; }
  void SetDefaultPaperSize(TPdfPaperSize V);
  TPdfCompressionMethod CompressionMethod() const { return fCompressionMethod; }
  void SetCompressionMethod(TPdfCompressionMethod V) { fCompressionMethod = V; }
  bool EmbeddedTtf() const { return fEmbeddedTtf; }
  void SetEmbeddedTtf(bool V) { fEmbeddedTtf = V; }
  bool EmbeddedWholeTtf() const { return fEmbeddedWholeTtf; }
  void SetEmbeddedWholeTtf(bool V) { fEmbeddedWholeTtf = V; }
  // Family names never embedded (compared without case).
  QStringList& EmbeddedTtfIgnore() { return fEmbeddedTtfIgnore; }
  bool UseOutlines() const { return fUseOutlines; }
  void SetUseOutlines(bool V) { fUseOutlines = V; }
  bool UseOptionalContent() const { return fUseOptionalContent; }
  // Restarts the document.
  void SetUseOptionalContent(bool V);
  int CodePage() const;
  const TPdfCodePageConverter& Engine() const { return *fEngine; }
  int CharSet() const { return fCharSet; }
  bool StandardFontsReplace() const { return fStandardFontsReplace; }
  // Stored only for the ANSI character set; false otherwise.
  void SetStandardFontsReplace(bool V) { fStandardFontsReplace = fCharSet == 0 ? V : false; }
  bool UseUniscribe() const { return fUseUniscribe; }
  void SetUseUniscribe(bool V) { fUseUniscribe = V; }
  bool UseFontFallBack() const { return fUseFontFallBack; }
  void SetUseFontFallBack(bool V) { fUseFontFallBack = V; }
  QString FontFallBackName() const;
  void SetFontFallBackName(const QString& V);
  int FontFallBackIndex() const { return fFontFallBackIndex; }
  int ForceJPEGCompression() const { return fForceJPEGCompression; }
  void SetForceJPEGCompression(int V) { fForceJPEGCompression = V; }
  bool ForceNoBitmapReuse() const { return fForceNoBitmapReuse; }
  void SetForceNoBitmapReuse(bool V) { fForceNoBitmapReuse = V; }
  int ScreenLogPixels() const { return fScreenLogPixels; }
  QPoint PrinterPxPerInch() const { return fPrinterPxPerInch; }
  void SetPrinterPxPerInch(QPoint V) { fPrinterPxPerInch = V; }
  TPdfALevel PdfA() const { return fPdfA; }
  // Restarts the document; EPdfInvalidOperation with an encryption.
  void SetPdfA(TPdfALevel V);
  TPdfFileFormat FileFormat() const { return fFileFormat; }
  // The header's version; set before content is added (features such as
  // encryption, optional content and PDF/A raise it again).
  void SetFileFormat(TPdfFileFormat V) { fFileFormat = V; }
  // The format only grows through this call.
  void RaiseFileFormat(TPdfFileFormat aAtLeast);
  bool GeneratePdf15File() const { return fFileFormat > TPdfFileFormat::pdf14; }
  void SetGeneratePdf15File(bool V);

  // UTF-8 text in the document's code page.
  QByteArray ToPdfString(const QByteArray& aUtf8) const;

  // A /Pages node: appended to aParent when that is one, else the root.
  TPdfDictionary* CreatePages(TPdfDictionary* aParent);

  // XObjects.
  int RegisterXObject(TPdfXObject* AObject, const QByteArray& AName);
  int AddXObject(const QByteArray& AName, TPdfXObject* AXObject);
  TPdfXObject* GetXObject(const QByteArray& AName) const;
  int GetXObjectIndex(const QByteArray& AName) const;
  QByteArray GetXObjectImageName(const TPdfImageHash& Hash, int Width, int Height) const;
  // The XObject name of a picture, made once per identical picture; drawn
  // in DrawAt (clipped to ClipRc) when given. Empty for a null picture. A
  // valid ATransparent colour is masked out (not in JPEG pictures).
  QByteArray CreateOrGetImage(const QImage& B, const TPdfBox* DrawAt = nullptr, const TPdfBox* ClipRc = nullptr,
                              const QColor& ATransparent = QColor());
  int XObjectCount() const { return int(fXObjectList.size()); }

  // Navigation, annotations, attachments and optional content.
  TPdfDestination* CreateDestination();
  // A named destination on the current page at that height (left 0, zoom
  // 0); EPdfInvalidValue for a void name or one that exists.
  void CreateBookMark(float TopPosition, const QByteArray& aBookmarkName);
  // Bookmarks by index: -1 when there is none of that name.
  int FindBookMark(const QByteArray& aBookmarkName) const;
  bool IsBookMark(int aIndex) const;
  // The object number of its page and its height.
  int BookMarkPage(int aIndex) const;
  int BookMarkTop(int aIndex) const;
  // Its destination array, for /Dest (the caller owns it).
  TPdfArray* BookMarkValue(int aIndex) const;
  // The names of bookmarks and of the links' targets (an index is a name's
  // place here).
  const TPdfNameTable& BookMarkNames() const { return fNames; }
  // Names every bookmark in the catalog's /Dests (so that "file.pdf#name"
  // opens there), those made later included: the dictionary is written at
  // the end of the file.
  void AddNamedDestinations();
  // A link on the current page to the bookmark of that name, which may come
  // later (or never: then the link has no destination). Returns its object
  // number: the link is written once final, as soon as its bookmark exists
  // while the file is written, else when it is saved.
  int CreateLink(const TPdfRect& ARect, const QByteArray& aBookmarkName,
                 TPdfAnnotationBorder BorderStyle = TPdfAnnotationBorder::abSolid, int BorderWidth = 1);
  // The annotations below belong to the current page; in direct streaming
  // they are written and let go of with their page: the pointers returned
  // serve until then.
  TPdfDictionary* CreateHyperLink(const TPdfRect& ARect, const QByteArray& url,
                                  TPdfAnnotationBorder BorderStyle = TPdfAnnotationBorder::abSolid,
                                  int BorderWidth = 1);
  TPdfDictionary* CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect& ARect,
                                   TPdfAnnotationBorder BorderStyle = TPdfAnnotationBorder::abSolid,
                                   int BorderWidth = 1);
  TPdfOutlineEntry* CreateOutline(const QString& Title, int Level, float TopPosition);
  TPdfDictionary* CreateFileAttachment(const QString& AttachFile, const QString& Description = QString());
  TPdfDictionary* CreateFileAttachmentFromBuffer(const QByteArray& Buffer, const QString& Title,
                                                 const QString& Description, const QString& MimeType,
                                                 const QDateTime& CreationDate, const QDateTime& ModDate);
  TPdfOptionalContentGroup* CreateOptionalContentGroup(TPdfOptionalContentGroup* ParentContentGroup,
                                                       const QString& Title, bool Visible);
  void CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup*>& ContentGroups);

  // Font registry.
  void AddFontToDocument(TPdfFont* AFont);
  const std::vector<std::unique_ptr<TPdfFont>>& Fonts() const { return fFontList; }
  TPdfFont* FindStandardFont(const QByteArray& AName) const;
  TPdfFontTrueType* FindTrueTypeFontByIndex(int AIndex, TPdfFontStyles AStyle, int ACharSet) const;
  TPdfFontTrueType* FindTrueTypeFontByLogFont(const TPdfLogFont& ALogFont) const;
  // The installed TrueType families, sorted without regard to case.
  const QStringList& TrueTypeFonts() const { return fTrueTypeFonts; }
  int TrueTypeFamilyIndex(const QString& AName) const;
  bool AddTrueTypeFont(const QString& TtfName);
  // Removes what a PDF name cannot hold and appends the style.
  static QByteArray NormalizeFontName(const QByteArray& AName, TPdfFontStyles AStyle);
  // The base-font name of a family and style.
  QByteArray TrueTypeBaseFontName(int AIndex, TPdfFontStyles AStyle, TPdfFontTrueType* AFont) const;

  // Ownership of the navigation objects created for the document.
  TPdfDestination* AdoptDestination(std::unique_ptr<TPdfDestination> ADest);
  TPdfOutlineEntry* AdoptOutlineEntry(std::unique_ptr<TPdfOutlineEntry> AEntry);

  // The object being written, for the encryption.
  int fCurrentObjectNumber = 0;
  int fCurrentGenerationNumber = 0;

 protected:
  // Creates the page object of AddPage.
  virtual TPdfPage* CreatePageObject();

 private:
  void DiscardObjects();
  void WritePendingObjects(bool aAll);
  // Writes and releases the pages that can no longer change.
  void FinishPages();
  void CreateInfo();
  void CreatePdfAScaffolding();
  QByteArray XmpPacket() const;
  void SaveOutlines();
  void PrepareFontsForSave();
  // An empty annotation object in the current page's /Annots, and its
  // elements (type, flags, border, rectangle) put into it.
  TPdfDictionary* NewAnnotationObject();
  void AddToAnnots(TPdfObject* anAnnot);
  void FillAnnotation(TPdfDictionary* aAnnot, TPdfAnnotationSubType AType, const TPdfRect& ARect,
                      TPdfAnnotationBorder BorderStyle, int BorderWidth);
  // Writes the link of that record (with its destination when its bookmark
  // exists) and frees the record.
  void WriteLink(int aSlot);
  // Writes every link not written yet.
  void WriteLinks();

  std::unique_ptr<TPdfCatalog> fRoot;
  TPdfDictionary* fCurrentPages = nullptr;
  TPdfArray* fOutputIntents = nullptr;
  TPdfStream* fMetaData = nullptr;
  std::unique_ptr<TPdfCanvas> fCanvas;
  std::unique_ptr<TPdfTrailer> fTrailer;
  std::unique_ptr<TPdfXref> fXRef;
  std::unique_ptr<TPdfInfo> fInfo;
  std::vector<std::unique_ptr<TPdfFont>> fFontList;
  std::vector<std::unique_ptr<TPdfDestination>> fDestinations;
  std::vector<std::unique_ptr<TPdfOutlineEntry>> fOutlineEntries;
  TPdfOutlineRoot* fOutlineRoot = nullptr;
  TPdfDictionary* fStructTree = nullptr;
  std::vector<TPdfXObject*> fXObjectList;
  QHash<QByteArray, int> fXObjectNames;
  unsigned fDefaultPageWidth = 0;
  unsigned fDefaultPageHeight = 0;
  TPdfPaperSize fDefaultPaperSize = TPdfPaperSize::psA4;
  TPdfCompressionMethod fCompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  int fCharSet = 0;
  std::unique_ptr<TPdfCodePageConverter> fEngine;
  QStringList fTrueTypeFonts;
  mutable QString fTrueTypeFontLastName;
  mutable int fTrueTypeFontLastIndex = -1;
  mutable QHash<QString, int> fAliasIndexes;
  int fScreenLogPixels = 96;
  QPoint fPrinterPxPerInch;
  bool fStandardFontsReplace = false;
  bool fEmbeddedTtf = false;
  bool fEmbeddedWholeTtf = false;
  QStringList fEmbeddedTtfIgnore;
  std::vector<TPdfPage*> fRawPages;
  int fForceJPEGCompression = 0;
  bool fUseOutlines = false;
  bool fUseOptionalContent = false;
  bool fUseUniscribe = false;
  bool fForceNoBitmapReuse = false;
  bool fUseFontFallBack = true;
  int fFontFallBackIndex = -1;
  // Per name of fNames: its bookmark (the page's object number, 0 for none,
  // and the height) and the first link waiting for it.
  struct TNamed {
    int32_t Page = 0;
    int32_t Top = 0;
    int32_t FirstWaiting = -1;
  };
  TNamed& Named(int aName);
  TPdfNameTable fNames;
  std::deque<TNamed> fNamed;
  TPdfOutlineEntry* fLastOutline = nullptr;
  TPdfFileFormat fFileFormat = TPdfFileFormat::pdf14;
  TPdfALevel fPdfA = TPdfALevel::pdfaNone;
  std::unique_ptr<TPdfWrite> fSaveToStreamWriter;
  // Flushing: objects kept back for their end-of-file mark, and the first
  // number not looked at yet.
  std::vector<int> fDeferredObjects;
  int fScanFrom = 1;
  // Pages before this index are written and released.
  size_t fFinishedPages = 0;
  // Links not written yet: while the file is written, those whose bookmark
  // does not exist yet; in a document saved at once, all. A contents of
  // thousands of lines drawn before the topics it links to holds a small
  // record per line, not an annotation. Next chains the links waiting for
  // one name, and the free records.
  struct TLink {
    TPdfRect Rect;
    int32_t Number = 0;  // 0: a free record
    int32_t Next = -1;
    // The name's index, and above it the place of the border in fLinkBorders.
    uint32_t NameAndBorder = 0;
  };
  static_assert(sizeof(TLink) == 28, "a waiting link stays small: a contents may hold thousands");
  static constexpr int kLinkNameBits = 24;
  std::deque<TLink> fLinks;
  int fFreeLink = -1;
  int fLinksHeld = 0;
  std::vector<std::pair<TPdfAnnotationBorder, int>> fLinkBorders;
  std::unique_ptr<TPdfEncryption> fEncryption;
  TPdfDictionary* fEncryptionObject = nullptr;
  QByteArray fFileID;
};

// Names the writer in the Info dictionary.
QString PdfProducerBanner();
// The sRGB display profile (ICC version 2) of the PDF/A output intent.
QByteArray PdfSrgbIccProfile();
// The GDI character set of an ANSI code page (0 for the Western one).
int CharSetOfCodePage(int aCodePage);
