#pragma once
// The in-memory PDF objects: values (null, boolean, integer, real, the string
// flavours, name), containers (array, dictionary, stream, object stream), the
// reference placeholder that stands for an indirect object inside a
// container, the object manager interface and the dictionary wrapper base.
//
// Ownership: a container owns every direct child stored in it. An indirect
// object (registered with the cross-reference table, which owns it) is never
// stored in a container: the container stores a placeholder carrying its
// number instead. Adding a direct object hands it to the container.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "Xqv.SysUtils.h"

class QBuffer;
class TPdfDocument;
class TPdfWrite;

XQV_DECLARE_EXCEPTION(EPdfInvalidValue, Exception);
XQV_DECLARE_EXCEPTION(EPdfInvalidOperation, Exception);

// Four 32-bit floats in PDF user space (points, origin bottom-left).
struct TPdfRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TPdfBox {
  float Left = 0, Top = 0, Width = 0, Height = 0;
};
// 0x00BBGGRR; a negative value names a system colour.
using TPdfColor = int32_t;

enum class TPdfObjectType { otDirectObject, otIndirectObject, otVirtualObject };

class TPdfObject;

class TPdfObjectMgr {
 public:
  virtual ~TPdfObjectMgr() = default;
  virtual void AddObject(TPdfObject* AObject) = 0;
  virtual TPdfObject* GetObject(int ObjectID) const = 0;
};

class TPdfObject {
 public:
  TPdfObject();
  virtual ~TPdfObject();
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  // Where the object is used: a reference for an indirect or virtual object,
  // the value otherwise.
  void WriteTo(TPdfWrite& W);
  // The definition "n g obj ... endobj"; only for an indirect object.
  void WriteValueTo(TPdfWrite& W);
  void ForceSaveNow() { fSaveAtTheEnd = false; }
  virtual void WriteBody(TPdfWrite& W);
  virtual bool StartsWithDelimiter() const { return false; }

  int ObjectNumber() const { return fObjectNumber; }
  void SetObjectNumber(int Value);
  int GenerationNumber() const { return fGenerationNumber; }
  TPdfObjectType ObjectType() const { return fObjectType; }
  bool SaveAtTheEnd() const { return fSaveAtTheEnd; }
  void SetSaveAtTheEnd(bool Value) { fSaveAtTheEnd = Value; }
  // True while a container holds this direct object.
  bool IsOwnedByContainer() const { return fInContainer; }
  // What a container stores for an item: the direct item itself (handed
  // over), or a placeholder for an indirect one.
  static std::unique_ptr<TPdfObject> TakeForContainer(TPdfObject* AItem);

 protected:
  TPdfObjectType fObjectType = TPdfObjectType::otDirectObject;
  int fObjectNumber = -1;
  int fGenerationNumber = 0;
  bool fSaveAtTheEnd = false;

 private:
  bool fInContainer = false;
};

class TPdfVirtualObject : public TPdfObject {
 public:
  explicit TPdfVirtualObject(int AObjectId);
};

class TPdfNull : public TPdfObject {
 public:
  void WriteBody(TPdfWrite& W) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool AValue) : fValue(AValue) {}
  bool Value() const { return fValue; }
  void SetValue(bool V) { fValue = V; }
  void WriteBody(TPdfWrite& W) override;

 private:
  bool fValue;
};

// Integers are kept in 64 bits so that lengths and sizes of large files stay
// exact.
class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int64_t AValue) : fValue(AValue) {}
  int64_t Value() const { return fValue; }
  void SetValue(int64_t V) { fValue = V; }
  void WriteBody(TPdfWrite& W) override;

 private:
  int64_t fValue;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double AValue) : fValue(AValue) {}
  double Value() const { return fValue; }
  void SetValue(double V) { fValue = V; }
  void WriteBody(TPdfWrite& W) override;

 private:
  double fValue;
};

// A byte string in the document's ANSI code page.
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(const QByteArray& AValue) : fValue(AValue) {}
  const QByteArray& Value() const { return fValue; }
  void SetValue(const QByteArray& V) { fValue = V; }
  void WriteBody(TPdfWrite& W) override;
  bool StartsWithDelimiter() const override { return true; }

 protected:
  QByteArray fValue;
};

// A ready-made token sequence, written verbatim.
class TPdfRawText : public TPdfText {
 public:
  using TPdfText::TPdfText;
  void WriteBody(TPdfWrite& W) override;
  bool StartsWithDelimiter() const override { return false; }
};

// A literal string that is never encrypted (the O and U entries).
class TPdfClearText : public TPdfText {
 public:
  TPdfClearText(const void* Buffer, int Len);
  void WriteBody(TPdfWrite& W) override;
};

// A name, stored without its leading slash.
class TPdfName : public TPdfText {
 public:
  using TPdfText::TPdfText;
  void WriteBody(TPdfWrite& W) override;
  // Prefixes the name in place with a random subset tag ("KLMBCD+").
  QByteArray AppendPrefix();
  static QByteArray SubsetTag(uint32_t aRandom);
};

// A UTF-8 string: a literal when every character reads back the same in
// WinAnsi and PDFDocEncoding, otherwise a UTF-16 hex text string.
class TPdfTextUtf8 : public TPdfObject {
 public:
  explicit TPdfTextUtf8(const QByteArray& AValue) : fValue(AValue) {}
  const QByteArray& Value() const { return fValue; }
  void SetValue(const QByteArray& V) { fValue = V; }
  void WriteBody(TPdfWrite& W) override;
  bool StartsWithDelimiter() const override { return true; }

 protected:
  QByteArray fValue;
};

class TPdfTextString : public TPdfTextUtf8 {
 public:
  explicit TPdfTextString(const QString& AValue) : TPdfTextUtf8(AValue.toUtf8()) {}
  QString Value() const { return QString::fromUtf8(fValue); }
  void SetValue(const QString& V) { fValue = V.toUtf8(); }
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr* AObjectMgr = nullptr);
  TPdfArray(TPdfObjectMgr* AObjectMgr, std::initializer_list<int64_t> AArray);
  TPdfArray(TPdfObjectMgr* AObjectMgr, const uint16_t* AArray, int AArrayCount);
  static TPdfArray* CreateNames(TPdfObjectMgr* AObjectMgr, std::initializer_list<QByteArray> AArray);
  static TPdfArray* CreateReals(TPdfObjectMgr* AObjectMgr, std::initializer_list<double> AArray);
  ~TPdfArray() override;

  // Appends an item (a direct one is handed over; an indirect one is stored
  // as a placeholder); the very item already present is not added twice.
  int AddItem(TPdfObject* AItem);
  void InsertItem(int Index, TPdfObject* AItem);
  // The item, a placeholder resolved through the manager; null outside.
  TPdfObject* Items(int Index) const;
  int ItemCount() const { return int(fArray.size()); }
  TPdfName* FindName(const QByteArray& AName) const;
  bool RemoveName(const QByteArray& AName);
  TPdfObjectMgr* ObjectMgr() const { return fObjectMgr; }
  void SetObjectMgr(TPdfObjectMgr* M) { fObjectMgr = M; }

  void WriteBody(TPdfWrite& W) override;
  bool StartsWithDelimiter() const override { return true; }

 private:
  std::vector<std::unique_ptr<TPdfObject>> fArray;
  TPdfObjectMgr* fObjectMgr;
};

// An array of references alone, such as the kids of a page tree: a number
// per item instead of a placeholder object, for a list as long as the
// document's pages.
class TPdfReferences : public TPdfObject {
 public:
  void Add(int anObjectNumber) { fNumbers.push_back(anObjectNumber); }
  int ItemCount() const { return int(fNumbers.size()); }
  int Number(int anIndex) const { return fNumbers[size_t(anIndex)]; }
  void WriteBody(TPdfWrite& W) override;
  bool StartsWithDelimiter() const override { return true; }

 private:
  std::vector<int32_t> fNumbers;
};

class TPdfDictionaryElement {
 public:
  TPdfDictionaryElement(const QByteArray& AKey, TPdfObject* AValue, bool AInternal);
  ~TPdfDictionaryElement();
  const QByteArray& Key() const;
  TPdfObject* Value() const { return fValue.get(); }
  bool IsInternal() const { return fIsInternal; }
  TPdfName* KeyName() const { return fKey.get(); }

 private:
  std::unique_ptr<TPdfName> fKey;
  std::unique_ptr<TPdfObject> fValue;
  bool fIsInternal;
};

class TPdfBoolean;
class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr* AObjectMgr = nullptr);
  ~TPdfDictionary() override;

  // Replaces an element of the same key (moving it to the end). A null
  // value raises EPdfInvalidValue.
  void AddItem(const QByteArray& AKey, TPdfObject* AValue, bool AInternal = false);
  void AddItem(const QByteArray& AKey, const QByteArray& AName);  // a name
  void AddItem(const QByteArray& AKey, const char* AName) { AddItem(AKey, QByteArray(AName)); }
  void AddItem(const QByteArray& AKey, int AValue) { AddItem(AKey, int64_t(AValue)); }
  void AddItem(const QByteArray& AKey, int64_t AValue);
  void AddItemText(const QByteArray& AKey, const QByteArray& AValue);
  void AddItemTextUtf8(const QByteArray& AKey, const QByteArray& AValue);
  void AddItemTextString(const QByteArray& AKey, const QString& AValue);
  void RemoveItem(const QByteArray& AKey);
  // Frees every element but the one under aKeep (once written, a dictionary
  // need not hold its values any longer).
  void ClearItems(const QByteArray& aKeep = QByteArray());

  TPdfObject* ValueByName(const QByteArray& AKey) const;
  TPdfNumber* PdfNumberByName(const QByteArray& AKey) const;
  TPdfText* PdfTextByName(const QByteArray& AKey) const;
  TPdfReal* PdfRealByName(const QByteArray& AKey) const;
  TPdfName* PdfNameByName(const QByteArray& AKey) const;
  TPdfDictionary* PdfDictionaryByName(const QByteArray& AKey) const;
  TPdfArray* PdfArrayByName(const QByteArray& AKey) const;
  TPdfBoolean* PdfBooleanByName(const QByteArray& AKey) const;
  QByteArray PdfTextValueByName(const QByteArray& AKey) const;
  QByteArray PdfTextUtf8ValueByName(const QByteArray& AKey) const;
  QString PdfTextStringValueByName(const QByteArray& AKey) const;
  QByteArray TypeOf() const;

  TPdfDictionaryElement* Items(int Index) const;
  int ItemCount() const { return int(fArray.size()); }
  TPdfObjectMgr* ObjectMgr() const { return fObjectMgr; }
  void SetObjectMgr(TPdfObjectMgr* M) { fObjectMgr = M; }

  void WriteBody(TPdfWrite& W) override;
  // Writes the own elements, then those of aSecond, inside one << >>.
  void WriteMergedTo(TPdfWrite& W, TPdfDictionary* aSecond);
  bool StartsWithDelimiter() const override { return true; }

 private:
  void WriteElements(TPdfWrite& W);
  std::vector<std::unique_ptr<TPdfDictionaryElement>> fArray;
  TPdfObjectMgr* fObjectMgr;
};

class TPdfStream : public TPdfObject {
 public:
  // Registers itself with the document's cross-reference table unless
  // DontAddToFXref; compressed when the document compresses.
  explicit TPdfStream(TPdfDocument* ADoc, bool DontAddToFXref = false);
  ~TPdfStream() override;

  TPdfDictionary* Attributes() const { return fAttributes.get(); }
  void SetSecondaryAttributes(TPdfDictionary* A) { fSecondaryAttributes = A; }
  TPdfWrite& Writer() const { return *fWriter; }
  const QByteArray& Filter() const { return fFilter; }
  void SetFilter(const QByteArray& F) { fFilter = F; }
  void SetDoNotEncrypt(bool V) { fDoNotEncrypt = V; }
  bool DoNotEncrypt() const { return fDoNotEncrypt; }
  TPdfDocument* Doc() const { return fDoc; }

  void WriteBody(TPdfWrite& W) override;

 protected:
  TPdfDocument* fDoc;
  std::unique_ptr<TPdfDictionary> fAttributes;
  TPdfDictionary* fSecondaryAttributes = nullptr;
  bool fDoNotEncrypt = false;
  QByteArray fFilter;
  std::unique_ptr<QBuffer> fContent;
  std::unique_ptr<TPdfWrite> fWriter;
};

class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};

// Gathers the bodies of indirect dictionaries into one compressed stream.
class TPdfObjectStream : public TPdfXObject {
 public:
  explicit TPdfObjectStream(TPdfDocument* aDoc);
  ~TPdfObjectStream() override;
  // The object's zero-based index inside this stream.
  int64_t AddObject(TPdfObject* Value);
  int ObjectCount() const { return fObjectCount; }
  void WriteBody(TPdfWrite& W) override;

 private:
  int fObjectCount = 0;
  std::unique_ptr<QBuffer> fAddingContent;
  std::unique_ptr<TPdfWrite> fAddingStream;
  std::vector<std::pair<int, int64_t>> fObject;
};

// Base of the Info, catalog, font and outline wrappers: the wrapped
// dictionary belongs to the cross-reference table and is written last.
class TPdfDictionaryWrapper {
 public:
  virtual ~TPdfDictionaryWrapper() = default;
  TPdfDictionary* Data() const { return fData; }
  void SetData(TPdfDictionary* Value);

 protected:
  TPdfDictionary* fData = nullptr;
};
