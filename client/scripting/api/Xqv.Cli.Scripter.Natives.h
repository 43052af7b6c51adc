#pragma once
// The native objects behind the classes of the script unit "XqvSystem": a
// picture, a list of script objects, a string list and streams. They are
// plain program objects; the registrar only exposes them.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

#include "Xqv.Script.h"
#include "Xqv.TextDecode.h"

// Root of the natives: the script class that stands for each kind.
class TXqvScriptNative {
 public:
  virtual ~TXqvScriptNative() = default;
  virtual QString ScriptClassName() const = 0;
};

// A picture. A picture of the base kind (made by a script's own Create) has
// no format and refuses every picture operation, as an abstract picture does.
class TXqvGraphic : public TXqvScriptNative {
 public:
  TXqvGraphic() = default;
  explicit TXqvGraphic(QImage aImage, QByteArray aFormat = "PNG")
      : FImage(std::move(aImage)), FFormat(std::move(aFormat)), FIsBaseKind(false) {}
  // A picture read from aSource (its format's bytes): until it is changed,
  // it saves exactly those bytes, so a vector or metafile picture of the
  // program crosses a script unchanged.
  TXqvGraphic(QImage aImage, QByteArray aFormat, QByteArray aSource)
      : FImage(std::move(aImage)), FFormat(std::move(aFormat)), FSource(std::move(aSource)), FIsBaseKind(false) {}
  QString ScriptClassName() const override { return QStringLiteral("TGraphic"); }

  bool IsBaseKind() const { return FIsBaseKind; }
  bool GetEmpty() const;
  int GetWidth() const;
  int GetHeight() const;
  void SetWidth(int aValue);
  void SetHeight(int aValue);
  void SetSize(int aWidth, int aHeight);
  void LoadFromFile(const QString& aFileName);
  void SaveToFile(const QString& aFileName) const;
  void LoadFromBytes(const QByteArray& aBytes);
  QByteArray SaveToBytes() const;
  const QImage& Image() const { return FImage; }

 private:
  void CheckKind() const;
  QImage FImage;
  QByteArray FFormat;
  QByteArray FSource;  // the bytes read, while the picture is unchanged
  bool FIsBaseKind = true;
};

// An object of the user interface handed to a script (a tree, the topic
// editor, a page frame): the window keeps it, the script only refers to it.
// One the window has destroyed since reads as nil.
class TXqvScriptUiHandle : public TXqvScriptNative {
 public:
  explicit TXqvScriptUiHandle(QObject* anObject) : FObject(anObject) {}
  QString ScriptClassName() const override { return QStringLiteral("TObject"); }
  QObject* Object() const { return FObject.data(); }

 private:
  QPointer<QObject> FObject;
};

// A list of references to script objects (a listed object stays alive while
// it is listed); comparisons are by identity.
class TXqvObjectList : public TXqvScriptNative {
 public:
  QString ScriptClassName() const override { return QStringLiteral("TList"); }
  int Add(const TXqvScriptObjectRef& aObj);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  void Delete(int aIndex);
  TXqvScriptObjectRef Get(int aIndex) const;
  int IndexOf(const TXqvScriptObjectRef& aObj) const;
  void Insert(int aIndex, const TXqvScriptObjectRef& aObj);
  int Remove(const TXqvScriptObjectRef& aObj);
  void Set(int aIndex, const TXqvScriptObjectRef& aObj);

 private:
  void Check(int aIndex, int aLimit) const;
  std::vector<TXqvScriptObjectRef> FItems;
};

enum TXqvDuplicates { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// A string list: lines, each with an optional attached native object, and the
// settings sorted, case-sensitive, duplicates, owns-objects and write-BOM.
// Attached objects are shared references, so a line never outlives or frees
// an object that a script still holds.
class TXqvStringList : public TXqvScriptNative {
 public:
  struct TLine {
    QString Text;
    TXqvScriptNativeRef Object;
  };
  QString ScriptClassName() const override { return QStringLiteral("TStringList"); }

  int Count() const { return int(FLines.size()); }
  const QString& Get(int aIndex) const;
  TXqvScriptNativeRef GetObject(int aIndex) const;
  int Add(const QString& aText, const TXqvScriptNativeRef& aObject = {});
  void AddStrings(const TXqvStringList& aOther);
  void Clear() { FLines.clear(); }
  void Delete(int aIndex);
  void Exchange(int aIndex1, int aIndex2);
  void Insert(int aIndex, const QString& aText, const TXqvScriptNativeRef& aObject = {});
  void Move(int aCurIndex, int aNewIndex);
  void Put(int aIndex, const QString& aText);
  void PutObject(int aIndex, const TXqvScriptNativeRef& aObject);
  int IndexOf(const QString& aText) const;
  int IndexOfName(const QString& aName) const;
  int IndexOfObject(const void* aObject) const;
  QString Name(int aIndex) const;
  QString Value(const QString& aName) const;
  void SetValue(const QString& aName, const QString& aValue);
  QString Text() const;
  void SetText(const QString& aText);
  QString CommaText() const;
  void SetCommaText(const QString& aText);
  // Binary search of a sorted list: true with the line's index, else false
  // with the index where the line would go.
  bool Find(const QString& aText, int& aIndex) const;
  void Sort();
  void LoadFromFile(const QString& aFileName);
  void SaveToFile(const QString& aFileName) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool aValue);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool aValue);
  int Duplicates() const { return FDuplicates; }
  void SetDuplicates(int aValue) { FDuplicates = aValue; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool aValue) { FOwnsObjects = aValue; }
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool aValue) { FWriteBOM = aValue; }

 private:
  int Compare(const QString& a, const QString& b) const;
  void Check(int aIndex, int aLimit) const;
  std::vector<TLine> FLines;
  bool FSorted = false;
  bool FCaseSensitive = false;
  int FDuplicates = dupIgnore;
  bool FOwnsObjects = false;
  bool FWriteBOM = true;
};

// A plain stream: it has neither content nor storage, so reading and
// writing fail.
class TXqvStream : public TXqvScriptNative {
 public:
  QString ScriptClassName() const override { return QStringLiteral("TStream"); }
  virtual qint64 Read(char* aBuffer, qint64 aCount);
  virtual qint64 Write(const char* aBuffer, qint64 aCount);
  virtual qint64 Position() const { return 0; }
  virtual void SetPosition(qint64 aValue);
  virtual qint64 Size() const { return 0; }
  // Copies aCount bytes from the source's position (aCount 0 or less: the
  // whole source from its beginning); returns the bytes copied.
  qint64 CopyFrom(TXqvStream& aSource, qint64 aCount);
};

class TXqvMemoryStream : public TXqvStream {
 public:
  QString ScriptClassName() const override { return QStringLiteral("TMemoryStream"); }
  qint64 Read(char* aBuffer, qint64 aCount) override;
  qint64 Write(const char* aBuffer, qint64 aCount) override;
  qint64 Position() const override { return FPosition; }
  void SetPosition(qint64 aValue) override;
  qint64 Size() const override { return FData.size(); }
  void SetSize(qint64 aValue);
  void Clear();
  void LoadFromFile(const QString& aFileName);
  void SaveToFile(const QString& aFileName) const;
  void LoadFromStream(const TXqvMemoryStream& aSource);
  void SaveToStream(TXqvStream& aTarget) const;
  const QByteArray& Data() const { return FData; }
  void SetData(const QByteArray& aData) {
    FData = aData;
    FPosition = 0;
  }

 private:
  QByteArray FData;
  qint64 FPosition = 0;
};

// Reads a text file: a byte-order mark selects UTF-8 or UTF-16; without one
// the bytes are UTF-8 when they are valid UTF-8, else the ANSI code page.
// Raises a script error when the file cannot be read.
QString XqvReadTextFileDetect(const QString& aFileName);
// (The same rule on bytes already read is XqvDecodeTextDetect, Xqv.TextDecode.h.)
