#pragma once
// The formatting words of the RTF writer: the character block of a text
// style, the paragraph block of a paragraph style, the two style sheets (of
// standard styles, of style templates) and the list table with its list
// overrides. They write into the context of one document save, whose
// running state (current text and paragraph style, list level, cached
// template numbers) they keep.
#include "RVRTFTables.h"
#include "Xqv.RichText.SaveHooks.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TCustomRVData;
class TRVDocumentData;
class TRVStyle;
class TFontInfo;
class TParaInfo;
class TRVListLevel;
class TRVMarkerItemInfo;
class TRVStyleTemplateCollection;

// The six header and footer documents of an RTF save, in their RTF order:
// header, footer, first-page header, first-page footer, even-pages header,
// even-pages footer. Absent ones are nullptr.
struct TRVRTFHeaderFooters {
  static constexpr int Count = 6;
  TCustomRVData* Docs[Count] = {};
  bool Any() const;
};

// The context of one SaveRTFToStream call.
class TRVRTFWriteContext {
 public:
  TRVRTFWriteContext(QByteArray& aOut, TCustomRVData& aData, TRVRTFSavingData& aSavingData, int aLevel,
                     TRVRTFDocType aDocType, bool aHiddenParent);

  QByteArray& Out;
  TCustomRVData& Data;
  TRVStyle& Style;
  TRVDocumentData* Root;
  TRVSaveHooks* Hooks;
  TRVRTFSavingData& SD;
  TRVRTFOptions Options;
  int Level;
  TRVRTFDocType DocType;
  bool HiddenParent;
  bool UseTemplates;

  // Running state.
  int CurTextStyle = -1;
  int CachedTextTemplateId = -2, CachedTextTemplateNo = -1;
  int CachedParaTemplateId = -2, CachedParaTemplateNo = -1;
  int CurParaStyle = -1;
  const TRVListLevel* CurListLevel = nullptr;
  bool InSubSuperGroup = false;

  bool DuplicateUnicode() const { return Options & rvrtfDuplicateUnicode; }
  TCustomRVRTFTables& Tables() const { return *SD.RTFTables; }
  // The extra code of the application for an area, as it is (ANSI).
  void ExtraCode(TRVRTFSaveArea aArea, const void* aObject, int aIndex1, int aIndex2, bool aInStyleSheet);
};

// The character block of text style aStyleNo (or of aTextStyle, a style
// template's style, with aStyleNo -1), ending with a blank.
void WriteTextStyleProps(TRVRTFWriteContext& c, int aStyleNo, bool aInStyleSheet, const TFontInfo* aTextStyle,
                         bool aInheritedStyle);
// The paragraph block of paragraph style aParaNo (or of aParaStyle with
// aParaNo -1); aMarker is the list marker that starts the paragraph.
void WriteParaStyleProps(TRVRTFWriteContext& c, int aParaNo, bool aInStyleSheet, const TRVMarkerItemInfo* aMarker,
                         const TParaInfo* aParaStyle);
void WriteStandardStyleSheet(TRVRTFWriteContext& c);
void WriteStyleTemplateSheet(TRVRTFWriteContext& c, const QList<int>* aStyleTemplateToFont);
// The list table and the list-override table; aListOverrideOffsetsList goes
// from counts to first \ls numbers, and every restarting list marker of the
// documents gets its own override (recorded in the saving data).
void SaveRTFListTable97(TRVRTFWriteContext& c, QList<int>& aListOverrideOffsetsList,
                        const TRVRTFHeaderFooters& aHeaderFooters);

// The list level that marker aMarker stands for (its list's level, or the
// last level when the list has fewer), or nullptr.
const TRVListLevel* RVRTFMarkerLevel(const TRVStyle& aStyle, const TRVMarkerItemInfo* aMarker);
// The RTF number format of a list level (23 for bullets and pictures).
int RVRTFLevelNumberFormat(const TRVListLevel& aLevel);

// The name of the character style linked to a paragraph-and-text template:
// "<name> Text", made unique among the template names.
QString RVLinkedStyleName(const TRVStyleTemplateCollection& aTemplates, const QString& aName);
// A list level's format string with "%N:s" (and "%s", the next one) filled
// with aArg(N); "%%" is "%".
QString RVFormatLevelPlaceholders(const QString& aFormat, const std::function<QString(int)>& aArg);
