#pragma once
// The DOCX parts that carry the style sheet: "word/styles.xml" from the style
// templates, "word/numbering.xml" from the list styles (picture bullets,
// restarts per list marker) and "word/fontTable.xml" from the fonts in use;
// and the run and paragraph properties of text and paragraph styles, which
// the body writer uses for direct formatting too.
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"

#include <QByteArray>
#include <QList>

class TRVDocXSavingData;

// The first line of every part, CR LF included.
extern const char* const kDocXXmlDeclaration;

// The extra WordprocessingML of the application for an area, as UTF-8.
QByteArray GetExtraDocXCode(const TCustomRVData& aData, TRVDocXSaveArea aArea, const void* aObject, int aIndex1,
                            int aIndex2);

// Run-property elements of a text style for the properties of aProperties.
QByteArray GetOOXMLStr(const TFontInfo& aTextStyle, const TRVStyle& aStyle, TRVPropertySet aProperties);
// Paragraph-property elements of a paragraph style for aProperties. Tabs left
// of aMinTabPos are cleared, and so are inherited tabs that the style does
// not have (aInheritedTabs may be nullptr).
QByteArray GetOOXMLStr(const TParaInfo& aParaStyle, const TRVStyle& aStyle, int aMinTabPos,
                       const QList<TRVTabInfo>* aInheritedTabs, TRVPropertySet aProperties);

// The properties a style sets beyond what it inherits: without style
// templates the differences from a fresh style (Arial 10 pt, plain, ...,
// which the document defaults of styles.xml state); with them the
// differences from what its templates give.
TRVPropertySet RVDocXModifiedTextProperties(const TRVStyle& aStyle, const TFontInfo& aTextStyle,
                                            bool aUseTemplates);
TRVPropertySet RVDocXModifiedParaProperties(const TRVStyle& aStyle, const TParaInfo& aParaStyle, bool aUseTemplates,
                                            QList<TRVTabInfo>* aInheritedTabs = nullptr);

// The children of a w:rPr or w:pPr put into the order of the
// WordprocessingML schema (word processors refuse other orders); children
// it does not know keep their order after the known ones. Content that does
// not parse as a sequence of elements comes back unchanged.
QByteArray RVDocXOrderRunProperties(const QByteArray& aContent);
QByteArray RVDocXOrderParaProperties(const QByteArray& aContent);

// The three parts (the XML declaration included).
void SaveOOXMLStylesToStream(QByteArray& aOut, TCustomRVData& aDoc);
void SaveOOXMLFontTableToStream(QByteArray& aOut, TCustomRVData& aDoc);
// aHeaderFooters: the six slot documents (nullptr for an absent one).
// Numbers every restarting list marker of them and of aMain that gets a
// w:num of its own (TRVDocXSavingData::MarkerNumIds) and leaves the w:numId
// of each list style's own w:num in ListOverrideOffsetsList1 and 2.
void SaveOOXMLListTable(QByteArray& aOut, TCustomRVData& aMain, TRVDocXSavingData& aSavingData,
                        TCustomRVData* const* aHeaderFooters);

// The w:numId of a list marker's paragraph, or 0 when it has none.
int RVDocXMarkerNumId(const TRVDocXSavingData& aSavingData, const TRVMarkerItemInfo& aMarker);
