#pragma once
// Navigation and embedding: destinations, the outline tree, link and URI
// annotations, file attachments and optional content groups. Everything is
// owned by the document and belongs to the page the canvas is bound to when
// it is created.
#include <QByteArray>
#include <QString>

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Pdf.Objects.h"

class TPdfDocument;

enum class TPdfDestinationType { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };
enum class TPdfAnnotationSubType { asTextNotes, asLink };
enum class TPdfAnnotationBorder { abSolid, abDashed, abBeveled, abInset, abUnderline };

class TPdfDestination {
 public:
  // On the canvas's current page: EPdfInvalidOperation "TPdfDestination"
  // without a document, "GetPage" without a page.
  explicit TPdfDestination(TPdfDocument* APdfDoc);
  ~TPdfDestination();

  TPdfDocument* Doc() const { return fDoc; }
  // The page's object number: the page itself is let go of once written.
  int PageObjectNumber() const { return fPageNumber; }
  TPdfDestinationType DestinationType() const { return fType; }
  void SetDestinationType(TPdfDestinationType V) { fType = V; }
  int Left() const { return fValues[0]; }
  int Top() const { return fValues[1]; }
  int Right() const { return fValues[2]; }
  int Bottom() const { return fValues[3]; }
  // A negative value is stored as -1.
  void SetLeft(int V) { SetElement(0, V); }
  void SetTop(int V) { SetElement(1, V); }
  void SetRight(int V) { SetElement(2, V); }
  void SetBottom(int V) { SetElement(3, V); }
  int PageWidth() const { return fPageWidth; }
  int PageHeight() const { return fPageHeight; }
  float Zoom() const { return fZoom; }
  // 0 ... 10: EPdfInvalidValue "Zoom<0" / "Zoom>10" outside.
  void SetZoom(float V);
  TPdfObject* Reference() const { return fReference.get(); }
  void SetReference(std::unique_ptr<TPdfObject> V) { fReference = std::move(V); }

  // The destination array written for /Dest and /OpenAction.
  TPdfArray* GetValue() const;
  // The array of a destination of that type on the page of that number;
  // aValues: left, top, right, bottom.
  static TPdfArray* Value(TPdfObjectMgr* aXref, int aPageNumber, TPdfDestinationType aType,
                          const std::array<int, 4>& aValues, float aZoom);

 private:
  void SetElement(int Index, int Value) { fValues[size_t(Index)] = Value < 0 ? -1 : Value; }
  TPdfDocument* fDoc;
  int fPageNumber = 0;
  int fPageWidth = 0;
  int fPageHeight = 0;
  TPdfDestinationType fType = TPdfDestinationType::dtXYZ;
  std::array<int, 4> fValues{};
  float fZoom = 1.0f;
  std::unique_ptr<TPdfObject> fReference;
};

// Names kept once each: the bytes of every distinct name in blocks, and a
// table that finds a name's index from its bytes. Bookmarks and the links
// that wait for them refer to names by index, so a document of thousands of
// named destinations holds each name one time.
class TPdfNameTable {
 public:
  // The index of the name; -1 when it was never added.
  int Find(QByteArrayView aName) const;
  // The index of the name, added when new.
  int Add(QByteArrayView aName);
  QByteArrayView Name(int aIndex) const;
  int Count() const { return int(fPlaces.size()); }
  void Clear();

 private:
  static constexpr uint32_t kBlockSize = 1u << 16;
  size_t Slot(QByteArrayView aName, size_t aHash) const;
  void Rehash(size_t aSlots);
  // Each name as its length (one byte below 128, else 0x80 and four bytes)
  // and its bytes, at a place: block << 16 | offset (a name longer than a
  // block has a block of its own).
  std::vector<std::unique_ptr<char[]>> fBlocks;
  uint32_t fUsed = kBlockSize;  // of the last block
  std::deque<uint32_t> fPlaces;
  // Open addressing: index + 1 of the name there, 0 when empty.
  std::vector<uint32_t> fSlots;
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  // EPdfInvalidValue "CreateEntry" without a parent.
  TPdfOutlineEntry(TPdfOutlineEntry* AParent, TPdfDocument* ADoc);
  ~TPdfOutlineEntry() override;

  TPdfDocument* Doc() const { return fDoc; }
  TPdfOutlineEntry* Parent() const { return fParent; }
  TPdfOutlineEntry* Next() const { return fNext; }
  TPdfOutlineEntry* Prev() const { return fPrev; }
  TPdfOutlineEntry* First() const { return fFirst; }
  TPdfOutlineEntry* Last() const { return fLast; }
  TPdfDestination* Dest() const { return fDest; }
  void SetDest(TPdfDestination* V) { fDest = V; }
  // A bookmark of the document as the destination (its index; -1 none).
  int BookMark() const { return fBookMark; }
  void SetBookMark(int V) { fBookMark = V; }
  const QString& Title() const { return fTitle; }
  void SetTitle(const QString& V) { fTitle = V; }
  bool Opened() const { return fOpened; }
  void SetOpened(bool V) { fOpened = V; }
  int Count() const { return fCount; }
  int Level() const { return fLevel; }
  void SetLevel(int V) { fLevel = V; }
  TPdfObject* Reference() const { return fReference.get(); }
  void SetReference(std::unique_ptr<TPdfObject> V) { fReference = std::move(V); }

  // Appends a child; TopPosition >= 0 gives it an XYZ destination at that
  // height on the current page.
  TPdfOutlineEntry* AddChild(int TopPosition = -1);
  // Writes the entry's links into its dictionary.
  virtual void Save();
  // The number of the entry's dictionary, which stays once the dictionary
  // is written and let go of.
  int ObjectNumber() const { return fObjectNumber; }
  // Once written: the dictionary goes (its neighbours refer to the number).
  void ReleaseData() { fData = nullptr; }

 protected:
  // The root, which has no parent.
  explicit TPdfOutlineEntry(TPdfDocument* ADoc);
  TPdfOutlineEntry* fParent = nullptr;
  TPdfOutlineEntry* fNext = nullptr;
  TPdfOutlineEntry* fPrev = nullptr;
  TPdfOutlineEntry* fFirst = nullptr;
  TPdfOutlineEntry* fLast = nullptr;
  TPdfDestination* fDest = nullptr;
  int fBookMark = -1;
  TPdfDocument* fDoc;
  QString fTitle;
  bool fOpened = false;
  int fCount = 0;
  std::unique_ptr<TPdfObject> fReference;
  int fLevel = 0;
  int fObjectNumber = 0;

 private:
  void Register();
};

class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  // Registers /Type /Outlines; created opened.
  explicit TPdfOutlineRoot(TPdfDocument* ADoc);
  void Save() override;
};

class TPdfOptionalContentGroup : public TPdfDictionary {
 public:
  using TPdfDictionary::TPdfDictionary;
};
