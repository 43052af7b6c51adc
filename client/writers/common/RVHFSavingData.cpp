/*
 * Gives a Word save header and footer documents whose styles all live in the main document's style
 * sheet. The constructor notes how many text, paragraph and list styles that sheet has;
 * ProcessRVData then fills one slot, either with the document itself or with a merged copy. FDocs
 * holds what the writer reads and owns nothing, while FCopies owns the copies. The object must
 * outlive the writing, because its destructor frees the copies and cuts the sheet back to the
 * noted counts.
 */
#include "RVHFSavingData.h"

#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

// Compares id, name and kind position by position, so the same templates in another order do not
// match. Formatting properties are not compared.
bool SameTemplates(const TRVStyleTemplateCollection& a, const TRVStyleTemplateCollection& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (a[i].Id != b[i].Id || a[i].Name != b[i].Name || a[i].Kind != b[i].Kind) return false;
  return true;
}

}  // namespace

TRVHFSavingData::TRVHFSavingData(TRVDocumentData& aMain) : FMain(aMain) { StoreStylesCount(aMain.Style()); }

TRVHFSavingData::~TRVHFSavingData() {
  // The copies go first: their items use style numbers that the next step may remove from the
  // sheet.
  for (auto& copy : FCopies) copy.reset();
  RestoreStylesCount(FMain.Style());
}

void TRVHFSavingData::StoreStylesCount(const TRVStyle& aStyle) {
  TextStylesCount = aStyle.TextStyles.Count();
  ParaStylesCount = aStyle.ParaStyles.Count();
  ListStylesCount = aStyle.ListStyles.Count();
}

void TRVHFSavingData::RestoreStylesCount(TRVStyle& aStyle) const {
  // Styles merged during the save sit at the end, so cutting the tail removes them: with 12 stored
  // and 15 present, the last 3 go. A list that has not grown is left alone.
  if (aStyle.TextStyles.Count() > TextStylesCount) aStyle.TextStyles.Resize(TextStylesCount);
  if (aStyle.ParaStyles.Count() > ParaStylesCount) aStyle.ParaStyles.Resize(ParaStylesCount);
  if (aStyle.ListStyles.Count() > ListStylesCount) aStyle.ListStyles.Resize(ListStylesCount);
}

void TRVHFSavingData::CheckStyleTemplates(const TCustomRVData& aDoc) const {
  const TRVDocumentData* root = aDoc.GetRootData();
  if (!root || root == &FMain) return;
  // The address test comes first, since documents on one sheet share its templates and need no
  // comparison.
  if (FMain.UseStyleTemplates && &root->Style() != &FMain.Style() &&
      !SameTemplates(root->Style().StyleTemplates, FMain.Style().StyleTemplates))
    throw ERichTextError(QStringLiteral("Headers/footers must use StyleTemplates of the main document"));
  if (root->UseStyleTemplates != FMain.UseStyleTemplates ||
      (FMain.UseStyleTemplates && root->StyleTemplateInsertMode != FMain.StyleTemplateInsertMode))
    throw ERichTextError(
        QStringLiteral("Headers/footers and main document have mismatched values of UseStyleTemplates and/or "
                       "StyleTemplateInsertMode"));
}

void TRVHFSavingData::ProcessRVData(int aIndex, TCustomRVData* aDoc) {
  if (aIndex < 0 || aIndex >= SlotCount) return;
  FCopies[aIndex].reset();
  FDocs[aIndex] = aDoc;
  if (!aDoc) return;
  CheckStyleTemplates(*aDoc);
  const TRVStyle* style = aDoc->GetRVStyle();
  // A document already on the main sheet is used directly, so its slot has no copy and
  // GetRVByIndex returns nullptr for it.
  if (!style || style == &FMain.Style()) return;
  // A copy on the main style sheet: the stream brings the styles (and the
  // pictures) along, and inserting it merges those styles into the sheet.
  const TRVDocumentData* root = aDoc->GetRootData();
  auto copy = std::make_unique<TRVDocumentData>(FMain.StylePtr());
  copy->RTFOptions = FMain.RTFOptions;
  copy->UseStyleTemplates = FMain.UseStyleTemplates;
  copy->StyleTemplateInsertMode = FMain.StyleTemplateInsertMode;
  copy->RVFTextStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMerge;
  copy->RVFParaStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMerge;
  copy->DocParameters = FMain.DocParameters;
  // Handlers and pictures come from the slot's own root document where it has them, otherwise from
  // the main document.
  copy->Hooks = root && root->Hooks ? root->Hooks : FMain.Hooks;
  copy->ImageList = root && root->ImageList ? root->ImageList : FMain.ImageList;
  TRVFOptions options = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody;
  if (root != &FMain) options |= rvfoSaveStyleTemplates;
  const QByteArray bytes = RVSaveRangeToBytes(*aDoc, 0, aDoc->ItemCount(), options);
  QString error;
  if (!RVInsertFromBytes(*copy, 0, bytes, &error)) throw ERichTextError(error);
  // The end checkpoint is duplicated separately, as it belongs to the document and not to an item.
  copy->EndCheckpoint = aDoc->EndCheckpoint ? std::make_unique<TRVCheckpoint>(*aDoc->EndCheckpoint) : nullptr;
  // The pointer is taken before the move; moving the unique_ptr leaves the document at the same
  // address.
  FDocs[aIndex] = copy.get();
  FCopies[aIndex] = std::move(copy);
}

void TRVHFSavingData::ProcessMainSlots() {
  for (int k = 0; k < SlotCount; ++k) ProcessRVData(k, FMain.FindHeaderFooter(k));
}

TCustomRVData* TRVHFSavingData::GetRVDataByIndex(int aIndex) const {
  return aIndex >= 0 && aIndex < SlotCount ? FDocs[aIndex] : nullptr;
}

bool TRVHFSavingData::SetRVDataByIndex(int aIndex, TCustomRVData* aDoc) {
  if (aIndex < 0 || aIndex >= SlotCount) return false;
  FDocs[aIndex] = aDoc;
  return true;
}

TRVDocumentData* TRVHFSavingData::GetRVByIndex(int aIndex) const {
  return aIndex >= 0 && aIndex < SlotCount ? FCopies[aIndex].get() : nullptr;
}

bool TRVHFSavingData::SetRVByIndex(int aIndex, std::unique_ptr<TRVDocumentData> aCopy) {
  if (aIndex < 0 || aIndex >= SlotCount) return false;
  // Takes ownership of the copy but leaves FDocs as it is; the document to write is set with
  // SetRVDataByIndex.
  FCopies[aIndex] = std::move(aCopy);
  return true;
}
