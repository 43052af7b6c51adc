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
};

class TXqvRVItemLibVariable : public TXqvRVItemFromLib {
 public:
  TXqvRVItemLibVariable() : TXqvRVItemFromLib(XqvRVStyleNoLibVariable) {}
  TXqvRVItemLibVariable(int aTextStyleNo, const QString& aText)
      : TXqvRVItemFromLib(XqvRVStyleNoLibVariable, aTextStyleNo, aText) {}
  TRVItemPtr Clone() const override { return CloneOf(*this); }
};

class TXqvRVItemLibCounter : public TXqvRVItemFromLib {
 public:
  TXqvRVItemLibCounter();
  TXqvRVItemLibCounter(int aTextStyleNo, const QString& aText);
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

  // From another counter: Caption, IdCustom and IdInternal (not the
  // number); then the library item's.
  void Assign(const TCustomRVItemInfo& aSource) override;
  void GetExtraCustomProperties(TRVCustomProperties& aProps) const override;
  bool SetExtraCustomProperty(const QString& aName, const QString& aValue) override;

 private:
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
