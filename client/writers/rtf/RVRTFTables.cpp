/*
 * Gives fonts, colours and style templates their RTF numbers and writes the font and colour tables
 * from them. The number of a font or colour is its position in its list, so entries are appended
 * once and looked up by value afterwards. MakeFontTable and MakeRTFTables empty what they fill and
 * then walk the document's styles, so FillRTFTables, which adds what the non-text items need, has
 * to come after them. The two writers print the lists in that same order, which keeps the numbers
 * handed out earlier valid. A seed shared by all saves decides whether list ids are repeatable.
 */
#include "RVRTFTables.h"

#include "RVColors.h"
#include "RVRTFFuncs.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

#include <optional>

// ---------------------------------------------------------------- font table

QString TRVRTFFontTable::Key(const QString& aFontName, int aCharset) {
  // The separator keeps name and set apart: without it, "Arial1" with set 2 and "Arial" with set
  // 12 would both give "arial12".
  return aFontName.toLower() + QChar(u'\x1') + QString::number(aCharset);
}

int TRVRTFFontTable::Find(const QString& aFontName, int aCharset) const {
  return FIndex.value(Key(aFontName, aCharset), -1);
}

// Returns the existing number for a known name and set. The first spelling of the name stays in
// the table, since later ones differing only in case find the same key.
int TRVRTFFontTable::AddUnique(const QString& aFontName, int aCharset) {
  const QString key = Key(aFontName, aCharset);
  auto it = FIndex.constFind(key);
  if (it != FIndex.constEnd()) return it.value();
  FItems.push_back({aFontName, quint8(aCharset)});
  FIndex.insert(key, Count() - 1);
  return Count() - 1;
}

// Replaces an existing entry in place, so the numbers of the other fonts do not move; aIndex must
// be below Count().
void TRVRTFFontTable::Put(int aIndex, const TRVRTFFontTableItem& aItem) {
  FItems[size_t(aIndex)] = aItem;
  // The first entry of a name and set wins a look-up.
  FIndex.clear();
  // Runs backwards because insert overwrites: when two entries now share a key, the lowest index
  // is stored last and stays.
  for (int i = Count() - 1; i >= 0; --i) FIndex.insert(Key(FItems[size_t(i)].FontName, FItems[size_t(i)].Charset), i);
}

void TRVRTFFontTable::Clear() {
  FItems.clear();
  FIndex.clear();
}

// ------------------------------------------------------------------- tables

void TRVRTFTables::ClearColors() {
  FColorList.clear();
  FColorIndex.clear();
}

void TRVRTFTables::AddColor(TRVColor aColor) {
  if (aColor == clNone || FColorIndex.contains(aColor)) return;
  // The size before the append is the position the new colour gets, so the index is filled first.
  FColorIndex.insert(aColor, int(FColorList.size()));
  FColorList.append(aColor);
}

int TRVRTFTables::GetColorIndex(TRVColor aColor) const { return FColorIndex.value(aColor, -1); }

int TRVRTFTables::AddFontFromStyle(const TFontInfo& s) { return FFontTable.AddUnique(s.FontName, s.Charset); }

int TRVRTFTables::AddFontFromStyleEx(const TFontInfo& s, quint64 aValid, bool aRoot) {
  const bool name = RVHasProp(aValid, rvfiFontName), charset = RVHasProp(aValid, rvfiCharset);
  if (!name && !charset && !aRoot) return -1;
  return FFontTable.AddUnique(name ? s.FontName : QStringLiteral("Arial"), charset ? s.Charset : 1);
}

int TRVRTFTables::AddMarkerFont(const TRVMarkerFont& f) { return FFontTable.AddUnique(f.FontName, f.Charset); }

int TRVRTFTables::GetMarkerFontIndex(const TRVMarkerFont& f) const { return FFontTable.Find(f.FontName, f.Charset); }

int TRVRTFTables::GetFontStyleIndex(const TFontInfo& s) const { return FFontTable.Find(s.FontName, s.Charset); }

// Relies on BuildStyleSheetMap putting the two entries of a paragraph-and-text template side by
// side: the first is the paragraph style, the second its character style. With the map [0, -1, 1,
// 1, 2], template 1 gives 2, or 3 when aCharStyle is set; template 2 gives 4 either way.
int TRVRTFTables::GetStyleSheetIndex(int aStyleTemplateNo, bool aCharStyle) const {
  const int p = int(FStyleSheetMap.indexOf(aStyleTemplateNo));
  if (p < 0) return -1;
  if (aCharStyle && p + 1 < FStyleSheetMap.size() && FStyleSheetMap[p + 1] == aStyleTemplateNo) return p + 1;
  return p;
}

// ------------------------------------------------------------ saving record

namespace {
std::optional<quint32> gListIdSeed;
}

void RVSetRTFListIdSeed(quint32 aSeed) {
  if (aSeed == 0) gListIdSeed.reset();
  else gListIdSeed = aSeed;
}

// With a seed set, every call starts the same sequence again, so each save gets the same ids. The
// seed is read when the saving data is constructed, so setting it later does not affect that save.
QRandomGenerator RVNewRTFListIdGenerator() {
  return gListIdSeed ? QRandomGenerator(*gListIdSeed) : QRandomGenerator(QRandomGenerator::global()->generate());
}

TRVRTFSavingData::TRVRTFSavingData() : Random(RVNewRTFListIdGenerator()) {}
TRVRTFSavingData::~TRVRTFSavingData() = default;

// ------------------------------------------------------------------- passes

namespace {

// Picture and image-list levels draw no text, so neither their font nor its colour goes into the
// tables.
bool UsesFont(const TRVListLevel& l) {
  return l.ListType != TRVListType::rvlstPicture && l.ListType != TRVListType::rvlstImageList;
}

}  // namespace

std::unique_ptr<QList<int>> MakeFontTable(TCustomRVData& aData, TCustomRVRTFTables& aTables,
                                          QList<int>* aStyleToFont) {
  aTables.ClearFonts();
  if (aStyleToFont) aStyleToFont->clear();
  const TRVStyle* st = aData.GetRVStyle();
  if (!st) return nullptr;
  for (int i = 0; i < st->TextStyles.Count(); ++i) {
    const int f = aTables.AddFontFromStyle(st->TextStyles[i]);
    // One entry per text style, even when several styles share a font number, so the list can be
    // indexed by style number.
    if (aStyleToFont) aStyleToFont->append(f);
  }
  std::unique_ptr<QList<int>> templateFonts;
  const TRVDocumentData* root = aData.GetRootData();
  if (root && root->UseStyleTemplates) {
    templateFonts = std::make_unique<QList<int>>();
    for (int i = 0; i < st->StyleTemplates.Count(); ++i) {
      const TRVStyleTemplate& t = st->StyleTemplates[i];
      // A template without a parent has nothing to inherit a font from, so it gets one even when
      // it sets none: "Arial" with set 1. Pure text templates are left out of this.
      const bool isRoot = st->StyleTemplates.FindItemById(t.ParentId) == nullptr &&
                          t.Kind != TRVStyleTemplateKind::rvstkText;
      // Templates that add no font append -1, which keeps the list parallel to the style
      // templates.
      templateFonts->append(aTables.AddFontFromStyleEx(t.TextStyle, t.ValidTextProperties, isRoot));
    }
  }
  for (int i = 0; i < st->ListStyles.Count(); ++i)
    for (const TRVListLevel& l : st->ListStyles[i].Levels)
      if (UsesFont(l)) aTables.AddMarkerFont(l.Font);
  return templateFonts;
}

void MakeRTFTables(TCustomRVData& aData, TCustomRVRTFTables* aTables, QList<int>* aCounts, bool aAddDefColors) {
  if (aCounts) aCounts->clear();
  const TRVStyle* st = aData.GetRVStyle();
  if (!st) return;
  if (aTables) {
    aTables->ClearColors();
    // Goes first to take position 0, the one WriteRTFColorTable writes as the empty default entry.
    if (aAddDefColors) aTables->AddColor(clWindowText);
    for (int i = 0; i < st->TextStyles.Count(); ++i) {
      const TFontInfo& f = st->TextStyles[i];
      for (TRVColor c : {f.Color, f.BackColor, f.HoverColor, f.HoverBackColor, f.UnderlineColor, f.HoverUnderlineColor})
        aTables->AddColor(c);
    }
    for (int i = 0; i < st->ParaStyles.Count(); ++i) {
      const TParaInfo& p = st->ParaStyles[i];
      // A border colour counts only when a border is drawn. The background needs no such test, as
      // AddColor drops clNone.
      if (p.Border.Style != TRVBorderStyle::rvbNone) aTables->AddColor(p.Border.Color);
      aTables->AddColor(p.Background.Color);
    }
    const TRVDocumentData* root = aData.GetRootData();
    if (root && root->UseStyleTemplates) {
      for (int i = 0; i < st->StyleTemplates.Count(); ++i) {
        const TRVStyleTemplate& t = st->StyleTemplates[i];
        const TFontInfo& f = t.TextStyle;
        const std::pair<int, TRVColor> text[] = {
            {rvfiColor, f.Color},           {rvfiBackColor, f.BackColor},
            {rvfiHoverColor, f.HoverColor}, {rvfiHoverBackColor, f.HoverBackColor},
            {rvfiUnderlineColor, f.UnderlineColor}, {rvfiHoverUnderlineColor, f.HoverUnderlineColor}};
        for (const auto& [prop, color] : text)
          if (RVHasProp(t.ValidTextProperties, prop)) aTables->AddColor(color);
        if (RVHasProp(t.ValidParaProperties, rvpiBorder_Color)) aTables->AddColor(t.ParaStyle.Border.Color);
        if (RVHasProp(t.ValidParaProperties, rvpiBackground_Color)) aTables->AddColor(t.ParaStyle.Background.Color);
      }
    }
  }
  for (int i = 0; i < st->ListStyles.Count(); ++i) {
    // Each list style starts with one override, also when there are no tables and only the counts
    // are wanted.
    if (aCounts) aCounts->append(1);
    if (aTables)
      for (const TRVListLevel& l : st->ListStyles[i].Levels)
        if (UsesFont(l)) aTables->AddColor(l.Font.Color);
  }
}

void FillRTFTables(TCustomRVData& aData, TCustomRVRTFTables* aTables, QList<int>* aCounts) {
  for (int i = 0; i < aData.ItemCount(); ++i) {
    TCustomRVItemInfo* it = aData.GetItem(i);
    if (it->StyleNo < 0) RVFillItemRTFTables(*it, aData, aTables, aCounts);
  }
}

// Paragraph, paragraph-and-text and text templates, in that order, give [0, -1, 1, 1, 2]: the -1
// entry comes once, just before the first template that is not paragraph-only.
void BuildStyleSheetMap(const TCustomRVData& aData, TCustomRVRTFTables& aTables) {
  aTables.ClearStyleSheetMap();
  const TRVStyle* st = aData.GetRVStyle();
  if (!st) return;
  bool defaultFont = false;
  for (int i = 0; i < st->StyleTemplates.Count(); ++i) {
    const TRVStyleTemplateKind kind = st->StyleTemplates[i].Kind;
    if (kind != TRVStyleTemplateKind::rvstkPara && !defaultFont) {
      aTables.AddStyleSheetMap(-1);
      defaultFont = true;
    }
    aTables.AddStyleSheetMap(i);
    if (kind == TRVStyleTemplateKind::rvstkParaText) aTables.AddStyleSheetMap(i);
  }
}

bool RVRTFIsEmptyDocument(const TCustomRVData* d) {
  // The order of the tests matters: the text is asked for only once the single item is known to be
  // a text item.
  return !d || d->ItemCount() == 0 || (d->ItemCount() == 1 && d->GetItemStyle(0) >= 0 && d->GetItemText(0).isEmpty());
}

// ------------------------------------------------------------------ writers

void WriteRTFFontTable(QByteArray& aOut, const TCustomRVRTFTables& aTables, bool aDuplicateUnicode) {
  const auto* t = dynamic_cast<const TRVRTFTables*>(&aTables);
  if (!t) return;
  aOut += "{\\fonttbl";
  for (int i = 0; i < t->FFontTable.Count(); ++i) {
    const TRVRTFFontTableItem& f = t->FFontTable.Get(i);
    aOut += "{\\f" + QByteArray::number(i) + "\\fnil";
    // Set 1 is left unstated. Font 2, "Arial" with set 204, becomes {\f2\fnil\fcharset204 Arial;}.
    if (f.Charset != 1) aOut += "\\fcharset" + QByteArray::number(f.Charset);
    // The blank ends the control word; without it the name would be read as part of it.
    aOut += ' ';
    aOut += RTFEncodeTextToString(f.FontName, 0, aDuplicateUnicode);
    aOut += ";}";
  }
  aOut += '}';
}

void WriteRTFColorTable(QByteArray& aOut, const TCustomRVRTFTables& aTables) {
  const auto* t = dynamic_cast<const TRVRTFTables*>(&aTables);
  if (!t) return;
  aOut += "{\\colortbl;";
  // Starts at 1 because the lone semicolon above already stands for entry 0, so a colour's list
  // position equals its number in the RTF table.
  for (int i = 1; i < t->FColorList.size(); ++i) {
    const TRVColor c = RVColorToRGB(t->FColorList[i]);
    // Red is in the lowest byte: 0x336699 is written as \red153\green102\blue51.
    aOut += "\\red" + QByteArray::number(c & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF) + "\\blue" +
            QByteArray::number((c >> 16) & 0xFF) + ';';
  }
  aOut += '}';
}
