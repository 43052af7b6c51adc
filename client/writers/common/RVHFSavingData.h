#pragma once
// The header and footer documents of a Word save (RTF or DOCX), prepared on
// the main document's style sheet: a slot document that uses another style
// sheet is copied onto the main one through the native stream, which adds
// the styles it needs to the main style sheet; those styles are removed
// again when the save ends.
#include "Xqv.RichText.Data.h"

#include <memory>

class TRVStyle;

class TRVHFSavingData {
 public:
  // Slot index: 0 header, 1 footer, 2 first-page header, 3 first-page
  // footer, 4 even-pages header, 5 even-pages footer (TRVHeaderFooterKind).
  static constexpr int SlotCount = TRVDocumentData::HeaderFooterCount;

  // Remembers the style counts of aMain's style sheet.
  explicit TRVHFSavingData(TRVDocumentData& aMain);
  // Frees the copies and removes the styles they added.
  ~TRVHFSavingData();
  TRVHFSavingData(const TRVHFSavingData&) = delete;
  TRVHFSavingData& operator=(const TRVHFSavingData&) = delete;

  // Puts aDoc (nullptr: the slot stays empty) into slot aIndex, copied onto
  // the main style sheet when it has another one. Raises ERichTextError when
  // its style templates cannot meet the main document's.
  void ProcessRVData(int aIndex, TCustomRVData* aDoc);
  // Every slot from the main document's own header and footer documents.
  void ProcessMainSlots();

  TCustomRVData* GetRVDataByIndex(int aIndex) const;
  bool SetRVDataByIndex(int aIndex, TCustomRVData* aDoc);
  TRVDocumentData* GetRVByIndex(int aIndex) const;
  bool SetRVByIndex(int aIndex, std::unique_ptr<TRVDocumentData> aCopy);

  void StoreStylesCount(const TRVStyle& aStyle);
  void RestoreStylesCount(TRVStyle& aStyle) const;
  // The checks a slot document's style templates must pass.
  void CheckStyleTemplates(const TCustomRVData& aDoc) const;

  int TextStylesCount = 0;
  int ParaStylesCount = 0;
  int ListStylesCount = 0;

 private:
  TRVDocumentData& FMain;
  TCustomRVData* FDocs[SlotCount] = {};
  std::unique_ptr<TRVDocumentData> FCopies[SlotCount];
};
