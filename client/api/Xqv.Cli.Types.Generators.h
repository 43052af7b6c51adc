#pragma once
// What the documentation generators share with the rest of the program:
//   - the generator class registry: output kind -> generator class
//     reference, filled once at program start by each generator unit;
//   - TXqvGeneratorCheckPoint: one named jump target of a generated report;
//   - TXqvGeneratorGraphic: the light placeholder that stands for a library
//     picture while a generation assembles every topic in one document. It
//     knows the picture's size, class, type and extension, and loads the
//     picture only for the time of a draw or a save.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Pictures.h"

class QIODevice;
class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;
class TXqvGeneratorClass;

// --- Registry -------------------------------------------------------------------

// Stores aClass under aKind, or under aKind, "-" and aSubKind when a
// sub-kind is given; keys compare without regard to letter case, and a
// second registration of a key replaces the first.
void XqvRegisterGeneratorClass(const QString& aKind, const TXqvGeneratorClass* aClass,
                               const QString& aSubKind = QString());
// The class stored under the key built the same way; null before the first
// registration and for a key with no class. Never raises.
const TXqvGeneratorClass* XqvGetGeneratorClass(const QString& aKind, const QString& aSubKind = QString());

// --- Checkpoints ----------------------------------------------------------------

// Held by the thousand for a whole report build (one per topic and anchor),
// so a checkpoint keeps only what it cannot derive: a topic checkpoint's
// name and its parent's are "_topic_" and a help id, its title a short
// numbering and a caption (the texts shared with the topic records, not
// copied), and its id is made when first asked. Texts that
// were set as they are sit in a block of their own, made only for them.
class TXqvGeneratorCheckPoint {
 public:
  // Every field empty, 0 or false; the id (a new 32-character compact id)
  // is made when first asked.
  TXqvGeneratorCheckPoint();
  TXqvGeneratorCheckPoint(const TXqvGeneratorCheckPoint& aOther);
  TXqvGeneratorCheckPoint& operator=(const TXqvGeneratorCheckPoint& aOther);
  TXqvGeneratorCheckPoint(TXqvGeneratorCheckPoint&&) noexcept;
  TXqvGeneratorCheckPoint& operator=(TXqvGeneratorCheckPoint&&) noexcept;
  ~TXqvGeneratorCheckPoint();

  // "_topic_" and the topic's help id for a topic checkpoint; the anchor's
  // own name for an anchor inside a topic.
  QString Name() const;
  void SetName(const QString& aValue);
  // The name "_topic_" + aHelpId (the help id's text is shared, not copied).
  void SetTopicName(const QString& aHelpId);
  // Whether the name is aName, without making the name's text.
  bool HasName(QStringView aName, Qt::CaseSensitivity aCase = Qt::CaseSensitive) const;
  // Made on first use, the same ever after.
  QString Id() const;
  // The PDF writer's outline entry linked to the checkpoint (not owned).
  void* AssociatedPdfOutline() const { return FAssociatedPdfOutline; }
  void SetAssociatedPdfOutline(void* aValue) { FAssociatedPdfOutline = aValue; }
  QString AssociatedTopicId() const;
  void SetAssociatedTopicId(const QString& aValue);
  bool IsTopicCheckPoint() const { return FIsTopicCheckPoint; }
  void SetIsTopicCheckPoint(bool aValue) { FIsTopicCheckPoint = aValue; }
  // Table-of-contents level of the topic.
  qint32 Level() const { return FLevel; }
  void SetLevel(qint32 aValue) { FLevel = aValue; }
  // Page on which the checkpoint was drawn, and its vertical position there.
  qint32 PageIndex() const { return FPageIndex; }
  void SetPageIndex(qint32 aValue) { FPageIndex = aValue; }
  double PageTop() const { return FPageTop; }
  void SetPageTop(double aValue) { FPageTop = aValue; }
  // "_topic_" and the parent topic's help id.
  QString ParentCheckpointName() const;
  void SetParentCheckpointName(const QString& aValue);
  // The parent's name "_topic_" + aHelpId (the help id's text is shared).
  void SetParentTopicName(const QString& aHelpId);
  // Position of the parent entry in the generated table of contents.
  qint32 ParentIndexInToc() const { return FParentIndexInToc; }
  void SetParentIndexInToc(qint32 aValue) { FParentIndexInToc = aValue; }
  // Index of the matching checkpoint of the rich-text report document.
  qint32 RvCheckPointIndex() const { return FRvCheckPointIndex; }
  void SetRvCheckPointIndex(qint32 aValue) { FRvCheckPointIndex = aValue; }
  // Shown in outlines and tables of contents (numbering, a blank, caption).
  QString Title() const;
  void SetTitle(const QString& aValue);
  // The title aPrefix + aCaption (the caption's text shared, not copied).
  void SetTitle(const QString& aPrefix, const QString& aCaption);
  // Target address; empty for topic checkpoints.
  QString Url() const;
  void SetUrl(const QString& aValue);
  bool VisibleInToc() const { return FVisibleInToc; }
  void SetVisibleInToc(bool aValue) { FVisibleInToc = aValue; }

 private:
  struct TTexts;
  TTexts& Texts() const;

  QString FHelpId;        // a topic checkpoint's (see SetTopicName)
  QString FParentHelpId;  // its parent's (see SetParentTopicName)
  QString FCaption;       // the title after the numbering prefix
  mutable std::unique_ptr<TTexts> FTexts;
  void* FAssociatedPdfOutline = nullptr;
  double FPageTop = 0;
  qint32 FLevel = 0;
  qint32 FPageIndex = 0;
  qint32 FParentIndexInToc = 0;
  qint32 FRvCheckPointIndex = 0;
  // The numbering prefix of the title, in Latin-1, when it is that short.
  static constexpr int kPrefixRoom = 10;
  char FPrefix[kPrefixRoom] = {};
  quint8 FPrefixLength = 0;
  bool FIsTopicCheckPoint = false;
  bool FVisibleInToc = false;
  bool FTopicName = false;        // the name is "_topic_" + FHelpId
  bool FParentTopicName = false;  // the parent's is "_topic_" + FParentHelpId
};

// The checkpoints of a report, in order, owned. They are stored in blocks
// that never move, so a checkpoint keeps its place (and references to it
// stay good) while more are added; the list is read as a list of owning
// pointers: each entry gives the checkpoint through *, -> and get().
class TXqvGeneratorCheckPointList {
 public:
  class TRef {
   public:
    explicit TRef(TXqvGeneratorCheckPoint* aCheckpoint) : F(aCheckpoint) {}
    TXqvGeneratorCheckPoint& operator*() const { return *F; }
    TXqvGeneratorCheckPoint* operator->() const { return F; }
    TXqvGeneratorCheckPoint* get() const { return F; }
    explicit operator bool() const { return F != nullptr; }

   private:
    TXqvGeneratorCheckPoint* F;
  };
  class TIterator {
   public:
    TIterator(const TXqvGeneratorCheckPointList& aList, size_t anIndex) : L(&aList), I(anIndex) {}
    TRef operator*() const { return (*L)[I]; }
    TIterator& operator++() {
      ++I;
      return *this;
    }
    bool operator!=(const TIterator& aOther) const { return I != aOther.I; }
    bool operator==(const TIterator& aOther) const { return I == aOther.I; }

   private:
    const TXqvGeneratorCheckPointList* L;
    size_t I;
  };

  TXqvGeneratorCheckPointList() = default;
  TXqvGeneratorCheckPointList(const TXqvGeneratorCheckPointList&) = delete;
  TXqvGeneratorCheckPointList& operator=(const TXqvGeneratorCheckPointList&) = delete;

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TRef operator[](size_t anIndex) const {
    return TRef(&FBlocks[anIndex / kBlock][anIndex % kBlock]);
  }
  TRef back() const { return (*this)[FCount - 1]; }
  TIterator begin() const { return TIterator(*this, 0); }
  TIterator end() const { return TIterator(*this, FCount); }
  // A new checkpoint at the end (empty, as constructed).
  TXqvGeneratorCheckPoint& emplace_back();
  // aCheckpoint's content, moved to the end of the list.
  void push_back(std::unique_ptr<TXqvGeneratorCheckPoint> aCheckpoint);
  void clear();

 private:
  static constexpr size_t kBlock = 256;
  std::vector<std::unique_ptr<TXqvGeneratorCheckPoint[]>> FBlocks;
  size_t FCount = 0;
};

// --- Placeholder pictures -------------------------------------------------------

// The picture of a library item: at its natural size for 0 x 0, else at the
// size given; null when the item does not exist or holds no picture. The
// library items set it to TXqvLibraryItemsEx.GetItemContentGraphic; while it
// is unset no item has a picture.
using TXqvItemContentGraphicHook =
    std::function<std::unique_ptr<TXqvPicture>(const QString& anItemId, int aWidth, int aHeight)>;
TXqvItemContentGraphicHook& XqvGeneratorGraphicContentHook();

extern const TXqvPictureClass XqvGeneratorGraphicClass;  // "TXqvGeneratorGraphic"

class TXqvGeneratorGraphic : public TXqvPicture {
 public:
  // Resolves the debug-logging and graphics services, then Reset.
  TXqvGeneratorGraphic();
  ~TXqvGeneratorGraphic() override;

  const TXqvPictureClass& PictureClass() const override { return XqvGeneratorGraphicClass; }

  QString AssociatedLibItemId() const { return FAssociatedLibItemId; }
  // A new id loads the item's picture once for its size, class, type and
  // extension, then frees it; an empty id or an item without a picture
  // gives the reset state. The same id again does nothing.
  void SetAssociatedLibItemId(const QString& Value);
  // The real picture's class (null when there is none), extension and type.
  const TXqvPictureClass* GraphicClass() const { return FCachedGraphicClass; }
  QString GraphicExt() const { return FCachedGraphicExt; }
  TXqvGraphicType GraphicKind() const { return FCachedGraphicKind; }
  // No class, no extension, type "other", 50 x 50.
  void Reset();

  // Copies the id and the cached values of another placeholder without
  // loading anything; other sources go to the base (which refuses them).
  void Assign(const TXqvPicture& aSource) override;
  // The real picture, loaded for the call; without one a 50 x 50 white
  // bitmap crossed by a red line from its top-left to its bottom-right
  // corner, stretched into the rectangle.
  void Draw(QPainter& aCanvas, const QRect& aRect) override;
  bool GetEmpty() const override { return FCachedWidth == 0 && FCachedHeight == 0; }
  int GetHeight() const override { return FCachedHeight; }
  int GetWidth() const override { return FCachedWidth; }
  void SetHeight(int aValue) override;
  void SetWidth(int aValue) override;
  void LoadFromStream(QIODevice& aStream) override;
  // The real picture in its own format; nothing without an id or a picture.
  void SaveToStream(QIODevice& aStream) override;

 private:
  std::unique_ptr<TXqvPicture> LoadPicture() const;

  QString FAssociatedLibItemId;
  const TXqvPictureClass* FCachedGraphicClass = nullptr;
  QString FCachedGraphicExt;
  TXqvGraphicType FCachedGraphicKind = TXqvGraphicType::gtOther;
  qint32 FCachedHeight = 50;
  qint32 FCachedWidth = 50;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
};
