#include "Xqv.RichText.Stream.h"

#include "Xqv.RichText.Binary.h"
#include "Xqv.RichText.ItemFactory.h"
#include "Xqv.RichText.Style.h"

#include <QIODevice>

#include <cstring>
#include <utility>
#include <vector>

namespace {

const char RVMagic[4] = {'X', 'Q', 'R', 'V'};

enum TSection : quint32 {
  secTextStyles = 0x1,
  secParaStyles = 0x2,
  secTemplates = 0x4,
  secLayout = 0x8,
  secPictureBodies = 0x10,
};

void WriteCheckpoint(TRVBinaryWriter& w, const TRVCheckpoint* cp) {
  w.Bool(cp != nullptr);
  if (!cp) return;
  w.Str(cp->Name);
  w.Str(cp->Tag);
  w.Bool(cp->RaiseEvent);
}

std::unique_ptr<TRVCheckpoint> ReadCheckpoint(TRVBinaryReader& r) {
  if (!r.Bool()) return nullptr;
  auto cp = std::make_unique<TRVCheckpoint>();
  cp->Name = r.Str();
  cp->Tag = r.Str();
  cp->RaiseEvent = r.Bool();
  return cp;
}

void WriteItem(TRVBinaryWriter& w, const TCustomRVItemInfo& it) {
  qsizetype at = w.BeginRecord();
  w.I32(it.StyleNo);
  w.U8(quint8(it.Payload()));
  w.I32(it.ParaNo);
  w.U32(it.ItemOptions);
  w.Str(it.ItemText);
  w.Str(it.Tag);
  w.U8(quint8(it.VAlign));
  WriteCheckpoint(w, it.Checkpoint.get());
  const auto& ints = it.ExtraIntProperties();
  w.U32(quint32(ints.size()));
  for (auto i = ints.constBegin(); i != ints.constEnd(); ++i) {
    w.I32(i.key());
    w.I32(i.value());
  }
  const auto& strs = it.ExtraStrProperties();
  w.U32(quint32(strs.size()));
  for (auto i = strs.constBegin(); i != strs.constEnd(); ++i) {
    w.I32(i.key());
    w.Str(i.value());
  }
  TRVCustomProperties props;
  it.GetExtraCustomProperties(props);
  w.U32(quint32(props.size()));
  for (const auto& p : props) {
    w.Str(p.first);
    w.Str(p.second);
  }
  qsizetype pay = w.BeginRecord();
  it.WritePayload(w);
  w.EndRecord(pay);
  w.EndRecord(at);
}

// Set while a stream is read detached (on a worker thread): an item of a
// registered kind ends the reading.
thread_local bool tBuiltInItemsOnly = false;

TRVItemPtr ReadItem(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) {
  qsizetype end = r.BeginRecord();
  int styleNo = r.I32();
  quint8 payload = r.U8();
  if (payload > quint8(TRVItemPayload::NoteReference)) TRVBinaryReader::Fail("unknown item kind");
  if (tBuiltInItemsOnly) {
    TRVItemPayload builtIn;
    if (!TRVItemFactory::BuiltInPayload(styleNo, builtIn)) TRVBinaryReader::Fail("an item of a registered kind");
  }
  TRVItemPtr item = TRVItemFactory::CreateForStream(styleNo, TRVItemPayload(payload));
  if (!item) TRVBinaryReader::Fail("style number does not match the item kind");
  item->ParaNo = r.I32();
  item->ItemOptions = r.U32() & (rvioSameAsPrev | rvioBR | rvioPageBreakBefore | rvioClearLeft | rvioClearRight | rvioHidden);
  item->ItemText = r.Str();
  item->Tag = r.Str();
  quint8 va = r.U8();
  item->VAlign = va <= quint8(TRVVAlign::rvvaRight) ? TRVVAlign(va) : TRVVAlign::rvvaBaseline;
  item->Checkpoint = ReadCheckpoint(r);
  quint32 n = r.Count(8);
  for (quint32 i = 0; i < n; ++i) {
    int id = r.I32();
    int v = r.I32();
    item->SetExtraIntProperty(id, v);
  }
  n = r.Count(8);
  for (quint32 i = 0; i < n; ++i) {
    int id = r.I32();
    QString v = r.Str();
    item->SetExtraStrProperty(id, v);
  }
  n = r.Count(8);
  TRVCustomProperties props;
  if (n) props.reserve(qsizetype(n));
  for (quint32 i = 0; i < n; ++i) {
    QString name = r.Str();
    QString value = r.Str();
    props.append({name, value});
  }
  qsizetype pay = r.BeginRecord();
  item->ReadPayload(r, aOwner, aDepth);
  r.EndRecord(pay);
  r.EndRecord(end);
  // The stored properties go to the item in stream order, after its own
  // payload, and then the item finishes its loading.
  // Read through a const view: a range loop over the list itself detaches it,
  // which allocates even when it is empty (most items have no properties).
  for (const auto& p : std::as_const(props)) item->SetExtraCustomProperty(p.first, p.second);
  item->AfterLoading();
  return item;
}

template <class T>
void WriteStyles(TRVBinaryWriter& w, const TRVStyleCollection<T>& aStyles) {
  w.U32(quint32(aStyles.Count()));
  for (int i = 0; i < aStyles.Count(); ++i) aStyles[i].WriteTo(w);
}

template <class T>
void ReadStyles(TRVBinaryReader& r, TRVStyleCollection<T>& aStyles, bool aNeedOne) {
  quint32 n = r.Count(4);
  if (aNeedOne && n == 0) TRVBinaryReader::Fail("style sheet without styles");
  aStyles.Clear();
  for (quint32 i = 0; i < n; ++i) {
    T s;
    s.ReadFrom(r);
    aStyles.Add(s);
  }
}

// The parsed stream before it meets its target.
struct TParsed {
  quint32 Sections = 0;
  qsizetype StylesEnd = 0;  // where the header and the style sections end
  TRVStyle Style;          // the styles of the stream (when present)
  TRVDocumentData Doc;     // items bound to Style through a shared pointer
  TParsed() : Doc(std::shared_ptr<TRVStyle>(&Style, [](TRVStyle*) {})) {}
};

void WriteAll(TRVBinaryWriter& w, const TRVStyle& aStyle, const TCustomRVData& aBodyData, int aFirst, int aCount,
              const TRVDocumentData* aLayoutDoc, TRVFOptions aOptions) {
  w.Out().append(RVMagic, 4);
  w.U16(RVStreamVersion);
  quint32 sections = 0;
  if (aOptions & rvfoSaveTextStyles) sections |= secTextStyles;
  if (aOptions & rvfoSaveParaStyles) sections |= secParaStyles;
  if (aOptions & rvfoSaveStyleTemplates) sections |= secTemplates;
  if ((aOptions & rvfoSaveLayout) && aLayoutDoc) sections |= secLayout;
  if (aOptions & rvfoSavePicturesBody) sections |= secPictureBodies;
  w.U32(sections);
  qsizetype st = w.BeginRecord();
  w.U8(quint8(aStyle.Units));
  w.I32(aStyle.UnitsPixelsPerInch);
  w.I32(aStyle.DefCodePage);
  w.U8(quint8(aStyle.FootnoteNumbering));
  w.U8(quint8(aStyle.EndnoteNumbering));
  w.Bool(aStyle.FootnotePageReset);
  w.EndRecord(st);
  if (sections & secTextStyles) WriteStyles(w, aStyle.TextStyles);
  if (sections & secParaStyles) {
    WriteStyles(w, aStyle.ParaStyles);
    WriteStyles(w, aStyle.ListStyles);
  }
  if (sections & secTemplates) {
    w.U32(quint32(aStyle.StyleTemplates.Count()));
    for (int i = 0; i < aStyle.StyleTemplates.Count(); ++i) aStyle.StyleTemplates[i].WriteTo(w);
  }
  // The body.
  int last = qMin(aBodyData.ItemCount(), aFirst + aCount);
  w.U32(quint32(qMax(0, last - aFirst)));
  for (int i = aFirst; i < last; ++i) WriteItem(w, *aBodyData.GetItem(i));
  bool whole = aFirst == 0 && last == aBodyData.ItemCount();
  WriteCheckpoint(w, whole ? aBodyData.EndCheckpoint.get() : nullptr);
  if (sections & secLayout) {
    const TRVDocParameters& p = aLayoutDoc->DocParameters;
    qsizetype at = w.BeginRecord();
    w.I32(p.PageWidth); w.I32(p.PageHeight);
    w.I32(p.LeftMargin); w.I32(p.TopMargin); w.I32(p.RightMargin); w.I32(p.BottomMargin);
    w.I32(p.HeaderY); w.I32(p.FooterY);
    w.Bool(p.Landscape); w.Bool(p.TitlePage);
    w.Str(p.Title); w.Str(p.Author); w.Str(p.Comments);
    w.U32(aLayoutDoc->Color);
    w.U8(quint8(aLayoutDoc->BiDiMode));
    w.Bool(p.FacingPages); w.Bool(p.MirrorMargins);
    w.U8(quint8(TRVDocumentData::HeaderFooterCount));
    w.U8(quint8(p.ZoomMode));
    w.I32(p.ZoomPercent);
    w.EndRecord(at);
    for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) {
      const TCustomRVData* hf = aLayoutDoc->FindHeaderFooter(k);
      w.Bool(hf != nullptr);
      if (hf) RVWriteBody(w, *hf);
    }
  }
}

void ReadAll(TRVBinaryReader& r, TParsed& p) {
  if (r.Remaining() < 4) TRVBinaryReader::Fail("no rich-text stream (too short)");
  char magic[4];
  for (char& c : magic) c = char(r.U8());
  if (memcmp(magic, RVMagic, 4) != 0) TRVBinaryReader::Fail("not a rich-text stream (wrong signature)");
  quint16 version = r.U16();
  if (version == 0 || version > RVStreamVersion) TRVBinaryReader::Fail("stream version not supported");
  p.Sections = r.U32();
  qsizetype st = r.BeginRecord();
  quint8 units = r.U8();
  p.Style.Units = units <= quint8(TRVStyleUnits::rvstuEMU) ? TRVStyleUnits(units) : TRVStyleUnits::rvstuPixels;
  p.Style.UnitsPixelsPerInch = r.I32();
  if (p.Style.UnitsPixelsPerInch <= 0) p.Style.UnitsPixelsPerInch = 96;
  p.Style.DefCodePage = r.I32();
  // Note numbering came later: older streams keep the defaults.
  auto seq = [&](TRVSeqType aDefault) {
    if (r.AtRecordEnd()) return aDefault;
    const quint8 v = r.U8();
    return v <= quint8(TRVSeqType::rvseqUpperRoman) ? TRVSeqType(v) : aDefault;
  };
  p.Style.FootnoteNumbering = seq(p.Style.FootnoteNumbering);
  p.Style.EndnoteNumbering = seq(p.Style.EndnoteNumbering);
  if (!r.AtRecordEnd()) p.Style.FootnotePageReset = r.Bool();
  r.EndRecord(st);
  if (p.Sections & secTextStyles) ReadStyles(r, p.Style.TextStyles, true);
  if (p.Sections & secParaStyles) {
    ReadStyles(r, p.Style.ParaStyles, true);
    ReadStyles(r, p.Style.ListStyles, false);
  }
  p.StylesEnd = r.Position();
  if (p.Sections & secTemplates) {
    quint32 n = r.Count(4);
    for (quint32 i = 0; i < n; ++i) {
      TRVStyleTemplate t;
      t.ReadFrom(r);
      p.Style.StyleTemplates.Add(t);
    }
  }
  RVReadBody(r, p.Doc, 0);
  if (p.Sections & secLayout) {
    TRVDocParameters& d = p.Doc.DocParameters;
    qsizetype at = r.BeginRecord();
    d.PageWidth = r.Metric(); d.PageHeight = r.Metric();
    d.LeftMargin = r.Metric(); d.TopMargin = r.Metric(); d.RightMargin = r.Metric(); d.BottomMargin = r.Metric();
    d.HeaderY = r.Metric(); d.FooterY = r.Metric();
    d.Landscape = r.Bool(); d.TitlePage = r.Bool();
    d.Title = r.Str(); d.Author = r.Str(); d.Comments = r.Str();
    p.Doc.Color = r.U32();
    quint8 bidi = r.U8();
    p.Doc.BiDiMode = bidi <= quint8(TRVBiDiMode::rvbdRightToLeft) ? TRVBiDiMode(bidi) : TRVBiDiMode::rvbdUnspecified;
    // Streams written before facing pages and the even-page slots end the
    // record here and carry four header and footer slots.
    int slots = 4;
    if (!r.AtRecordEnd()) {
      d.FacingPages = r.Bool();
      d.MirrorMargins = r.Bool();
      slots = r.U8();
      if (slots > TRVDocumentData::HeaderFooterCount) TRVBinaryReader::Fail("too many header and footer documents");
    }
    // The zoom came later still: older streams keep the default.
    if (!r.AtRecordEnd()) {
      const quint8 zoom = r.U8();
      d.ZoomMode = zoom <= quint8(TRVZoomMode::rvzmCustom) ? TRVZoomMode(zoom) : TRVZoomMode::rvzmCustom;
      d.ZoomPercent = r.I32();
    }
    r.EndRecord(at);
    for (int k = 0; k < slots; ++k)
      if (r.Bool()) RVReadBody(r, p.Doc.HeaderFooter(k), 1);
  }
  if (r.Remaining() != 0) TRVBinaryReader::Fail("data after the end of the document");
}

bool Parse(const QByteArray& aBytes, TParsed& p, QString* aError) {
  try {
    TRVBinaryReader r(aBytes.constData(), aBytes.size());
    ReadAll(r, p);
    return true;
  } catch (const ERichTextError& e) {
    if (aError) *aError = e.Message();
  } catch (const std::bad_alloc&) {
    if (aError) *aError = QStringLiteral("Invalid rich-text stream: out of memory");
  }
  return false;
}

// Calls fn for every document of the parsed content (body, nested, header
// and footer documents).
void ForEachItem(TCustomRVData& aData, const std::function<void(TCustomRVItemInfo&)>& fn) {
  aData.IterateForward([&](TCustomRVData& d, int i) {
    fn(*d.GetItem(i));
    return true;
  });
}

TRVMarkerItemInfo* MarkerOf(TCustomRVItemInfo& it) {
  if (it.IsText()) return nullptr;  // a text is no marker; a type test costs more
  return dynamic_cast<TRVMarkerItemInfo*>(&it);
}

// Brings an item's style numbers into range of the counts of the style
// sheet they will use: out-of-range numbers become 0 (or -1 for list
// numbers) when aConvert, else the stream is refused. aMarker is the item
// when it is a list marker.
void FixItem(TCustomRVItemInfo& it, TRVMarkerItemInfo* aMarker, int aText, int aPara, int aList, bool aConvert) {
  auto fix = [&](int& v, int count, int repl) {
    if (v >= count || v < -1) {
      if (!aConvert) TRVBinaryReader::Fail("style number outside the style sheet");
      v = repl;
    }
  };
  if (it.StyleNo >= 0) fix(it.StyleNo, aText, 0);
  int a = it.GetAssociatedTextStyleNo();
  if (a >= 0 || a < -1) {
    fix(a, aText, 0);
    it.SetAssociatedTextStyleNo(a);
  }
  if (it.ParaNo < -1 || it.ParaNo >= aPara) fix(it.ParaNo, aPara, 0);
  if (it.ParaNo < 0) it.ParaNo = 0;
  if (aMarker) fix(aMarker->ListNo, aList, -1);
}

// The renumbering of a merge: stream's style number to target's, for text,
// paragraph and list styles; an empty map keeps the numbers.
struct TStyleMaps {
  std::vector<int> Text, Para, List;
  // Whether every map keeps every number.
  bool KeepAll() const {
    for (const std::vector<int>* m : {&Text, &Para, &List})
      for (size_t k = 0; k < m->size(); ++k)
        if ((*m)[k] != int(k)) return false;
    return true;
  }
};

// Renumbers an item's style numbers (in range) to the target's.
void MapItem(TCustomRVItemInfo& it, TRVMarkerItemInfo* aMarker, const TStyleMaps& aMaps) {
  auto map = [](const std::vector<int>& m, int v, int dflt) {
    if (m.empty()) return v;
    return v >= 0 && v < int(m.size()) ? m[size_t(v)] : dflt;
  };
  if (it.StyleNo >= 0) it.StyleNo = map(aMaps.Text, it.StyleNo, 0);
  if (int a = it.GetAssociatedTextStyleNo(); a >= 0) it.SetAssociatedTextStyleNo(map(aMaps.Text, a, 0));
  it.ParaNo = map(aMaps.Para, it.ParaNo, 0);
  if (aMarker) aMarker->ListNo = map(aMaps.List, aMarker->ListNo, -1);
}

// Checks the style numbers of parsed content against the counts of the
// style sheet they will use; out-of-range numbers become 0 (or -1 for list
// numbers) when aConvert, else the stream is refused.
void CheckStyleNumbers(TCustomRVData& aData, int aText, int aPara, int aList, bool aConvert) {
  ForEachItem(aData, [&](TCustomRVItemInfo& it) { FixItem(it, MarkerOf(it), aText, aPara, aList, aConvert); });
}

// Brings the style numbers of parsed content into range of the counts of the
// style sheet they come with (as CheckStyleNumbers converting), then
// renumbers them to the target's: one walk does both.
void CheckAndRemapItems(TCustomRVData& aData, int aText, int aPara, int aList, const TStyleMaps& aMaps) {
  ForEachItem(aData, [&](TCustomRVItemInfo& it) {
    TRVMarkerItemInfo* m = MarkerOf(it);
    FixItem(it, m, aText, aPara, aList, true);
    MapItem(it, m, aMaps);
  });
}

// What the reading of a detached stream prepares for its insertion, so that
// the thread that inserts it walks no nested documents and makes no type
// tests: the items in the order of the whole walk (a table, then its cells'
// items), and those that may ask for pictures.
struct TPrepared {
  struct TItem {
    TCustomRVItemInfo* Item;
    TRVMarkerItemInfo* Marker;
  };
  std::vector<TItem> Items;
  std::vector<std::pair<TCustomRVData*, TCustomRVItemInfo*>> Pictures;  // graphics and tables, with their document
  // The stream brings its text and paragraph styles, and the items' numbers
  // were brought into their range already.
  bool InRange = false;
  bool NumberedLists = false;  // a list style of the stream has numbering
};

template <class T>
std::vector<int> MergeStyles(TRVStyleCollection<T>& aTarget, const TRVStyleCollection<T>& aSource,
                             TRVFReaderStyleMode aMode, const std::function<bool(const T&)>& aAlwaysAdd) {
  std::vector<int> map(size_t(aSource.Count()), 0);
  for (int i = 0; i < aSource.Count(); ++i) {
    const T& s = aSource[i];
    switch (aMode) {
      case TRVFReaderStyleMode::rvf_sIgnore: map[size_t(i)] = i < aTarget.Count() ? i : 0; break;
      case TRVFReaderStyleMode::rvf_sInsertMap: {
        int j = aTarget.FindSuchStyle(s);
        map[size_t(i)] = j >= 0 ? j : 0;
        break;
      }
      case TRVFReaderStyleMode::rvf_sInsertMerge:
        map[size_t(i)] = (aAlwaysAdd && aAlwaysAdd(s)) ? aTarget.Add(s) : aTarget.FindOrAdd(s);
        break;
    }
  }
  return map;
}

// Merges the parsed styles into the target's style sheet and renumbers the
// parsed items to it (those aPrepared lists, when the stream was read
// detached).
void MergeInto(TRVDocumentData& aTargetRoot, TParsed& p, const QByteArray& aBytes, const TPrepared* aPrepared) {
  TRVStyle& target = aTargetRoot.Style();
  const bool hasText = p.Sections & secTextStyles;
  const bool hasPara = p.Sections & secParaStyles;
  // Many documents merged into one mostly bring the same styles: when this
  // stream's header and styles are byte for byte those of the last merge and
  // the target has not changed since, the look-ups would answer as then.
  // Not for styles that templates change first, nor for lists that are
  // always added.
  bool memoable = !((p.Sections & secTemplates) && p.Style.StyleTemplates.Count() > 0);
  if (hasPara && !TRVStyle::MergeNumberedListStyles) {
    if (aPrepared) {
      if (aPrepared->NumberedLists) memoable = false;
    } else {
      for (const TRVListInfo& l : p.Style.ListStyles.Items())
        if (l.HasNumbering()) memoable = false;
    }
  }
  TRVStyle::TMergeMemo& memo = target.MergeMemo;
  const int textMode = int(aTargetRoot.RVFTextStylesReadMode), paraMode = int(aTargetRoot.RVFParaStylesReadMode);
  const bool reuse = memoable && memo.TextMode == textMode && memo.ParaMode == paraMode &&
                     memo.TextStamp == target.TextStyles.Stamp() && memo.ParaStamp == target.ParaStyles.Stamp() &&
                     memo.ListStamp == target.ListStyles.Stamp() && memo.StyleBytes.size() == p.StylesEnd &&
                     std::memcmp(memo.StyleBytes.constData(), aBytes.constData(), size_t(p.StylesEnd)) == 0;
  // Style templates of the stream meet the target's by name.
  if ((p.Sections & secTemplates) && p.Style.StyleTemplates.Count() > 0) {
    auto remap = [&](int aId) {
      const TRVStyleTemplate* t = p.Style.StyleTemplates.FindItemById(aId);
      if (!t) return -1;
      if (aTargetRoot.StyleTemplateInsertMode == TRVStyleTemplateInsertMode::rvstimIgnoreSourceStyleTemplates)
        return -1;
      int j = target.StyleTemplates.FindByName(t->Name);
      if (j < 0 && aTargetRoot.StyleTemplateInsertMode == TRVStyleTemplateInsertMode::rvstimUseSourceFormatting) {
        TRVStyleTemplate copy = *t;
        copy.Id = -1;
        copy.ParentId = copy.NextId = -1;
        return target.StyleTemplates.Add(copy).Id;
      }
      return j < 0 ? -1 : target.StyleTemplates[j].Id;
    };
    for (int i = 0; i < p.Style.TextStyles.Count(); ++i) {
      TFontInfo& f = p.Style.TextStyles[i];
      f.StyleTemplateId = remap(f.StyleTemplateId);
      f.ParaStyleTemplateId = remap(f.ParaStyleTemplateId);
      if (aTargetRoot.StyleTemplateInsertMode == TRVStyleTemplateInsertMode::rvstimUseTargetFormatting)
        target.ApplyTemplatesToTextStyle(f);
    }
    for (int i = 0; i < p.Style.ParaStyles.Count(); ++i) {
      TParaInfo& ps = p.Style.ParaStyles[i];
      ps.StyleTemplateId = remap(ps.StyleTemplateId);
      if (aTargetRoot.StyleTemplateInsertMode == TRVStyleTemplateInsertMode::rvstimUseTargetFormatting)
        target.ApplyTemplatesToParaStyle(ps);
    }
  }
  // The counts the parsed numbers must be within: those of the stream's own
  // styles, else of the target's.
  const int textCount = hasText ? p.Style.TextStyles.Count() : target.TextStyles.Count();
  const int paraCount = hasPara ? p.Style.ParaStyles.Count() : target.ParaStyles.Count();
  const int listCount = hasPara ? p.Style.ListStyles.Count() : target.ListStyles.Count();
  const int oldText = target.TextStyles.Count(), oldPara = target.ParaStyles.Count();
  TStyleMaps maps;
  std::vector<int>& tmap = maps.Text;
  std::vector<int>& pmap = maps.Para;
  std::vector<int>& lmap = maps.List;
  if (reuse) {
    tmap = memo.TextMap;
    pmap = memo.ParaMap;
    lmap = memo.ListMap;
  } else if (hasText) {
    tmap = MergeStyles<TFontInfo>(target.TextStyles, p.Style.TextStyles, aTargetRoot.RVFTextStylesReadMode, nullptr);
  }
  if (hasPara && !reuse) {
    pmap = MergeStyles<TParaInfo>(target.ParaStyles, p.Style.ParaStyles, aTargetRoot.RVFParaStylesReadMode, nullptr);
    lmap = MergeStyles<TRVListInfo>(target.ListStyles, p.Style.ListStyles, aTargetRoot.RVFParaStylesReadMode,
                                    [](const TRVListInfo& l) {
                                      return !TRVStyle::MergeNumberedListStyles && l.HasNumbering();
                                    });
  }
  // The links of added styles point into the stream's numbering.
  auto link = [](int v, const std::vector<int>& m) {
    if (v < 0) return v;
    if (m.empty()) return v;
    return v < int(m.size()) ? m[size_t(v)] : -1;
  };
  // A style is written to only when a link changes: a write marks it as
  // changed for the merge index, which then checks its key again.
  for (int i = oldText; i < target.TextStyles.Count(); ++i) {
    const TFontInfo& f = std::as_const(target.TextStyles)[i];
    const int next = link(f.NextStyleNo, tmap), base = link(f.BaseStyleNo, tmap);
    if (next == f.NextStyleNo && base == f.BaseStyleNo) continue;
    TFontInfo& w = target.TextStyles[i];
    w.NextStyleNo = next;
    w.BaseStyleNo = base;
  }
  for (int i = oldPara; i < target.ParaStyles.Count(); ++i) {
    const TParaInfo& ps = std::as_const(target.ParaStyles)[i];
    const int next = link(ps.NextParaNo, pmap), base = link(ps.BaseStyleNo, pmap), def = link(ps.DefStyleNo, tmap);
    if (next == ps.NextParaNo && base == ps.BaseStyleNo && def == ps.DefStyleNo) continue;
    TParaInfo& w = target.ParaStyles[i];
    w.NextParaNo = next;
    w.BaseStyleNo = base;
    w.DefStyleNo = def;
  }
  target.ValidateLinks();
  if (memoable && !reuse) {
    memo.StyleBytes = aBytes.first(p.StylesEnd);
    memo.TextMode = textMode;
    memo.ParaMode = paraMode;
    memo.TextStamp = target.TextStyles.Stamp();
    memo.ParaStamp = target.ParaStyles.Stamp();
    memo.ListStamp = target.ListStyles.Stamp();
    memo.TextMap = tmap;
    memo.ParaMap = pmap;
    memo.ListMap = lmap;
  }
  if (!aPrepared) {
    CheckAndRemapItems(p.Doc, textCount, paraCount, listCount, maps);
  } else if (!aPrepared->InRange) {
    for (const TPrepared::TItem& k : aPrepared->Items) {
      FixItem(*k.Item, k.Marker, textCount, paraCount, listCount, true);
      MapItem(*k.Item, k.Marker, maps);
    }
  } else if (!maps.KeepAll()) {
    // The numbers are in the range of the maps, which an unchanged target
    // (a merge that only found the stream's styles) often keeps as they are.
    for (const TPrepared::TItem& k : aPrepared->Items) MapItem(*k.Item, k.Marker, maps);
  }
}

// Asks for the pictures an item of d lacks (a graphic's, the backgrounds of
// a table and its cells).
void RequestPicturesOf(TRVDocumentData& aRoot, TCustomRVData& d, TCustomRVItemInfo* it) {
  if (auto g = dynamic_cast<TRVGraphicItemInfo*>(it)) {
    if (g->GraphicData.isEmpty() && !g->ItemText.isEmpty())
      aRoot.OnRVFPictureNeeded(d, g->ItemText, g, -1, -1, g->GraphicData, g->GraphicFormat);
  } else if (auto t = dynamic_cast<TRVTableItemInfo*>(it)) {
    // Backgrounds: an empty name, the table, and -1, -1 for the table or
    // the row and column of a cell; the answer stays with the table or cell.
    if (!t->BackgroundImageFileName.isEmpty() && t->BackgroundImageData.isEmpty())
      aRoot.OnRVFPictureNeeded(d, QString(), t, -1, -1, t->BackgroundImageData, t->BackgroundImageFormat);
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->Cell(r, c);
            cell && !cell->BackgroundImageFileName.isEmpty() && cell->BackgroundImageData.isEmpty())
          aRoot.OnRVFPictureNeeded(d, QString(), t, r, c, cell->BackgroundImageData, cell->BackgroundImageFormat);
  }
}

bool MayNeedPictures(TCustomRVItemInfo* it) {
  if (it->IsText()) return false;  // most items; a type test costs more
  return dynamic_cast<TRVGraphicItemInfo*>(it) || dynamic_cast<TRVTableItemInfo*>(it);
}

void RequestPictures(TRVDocumentData& aRoot, TCustomRVData& aData) {
  if (!aRoot.OnRVFPictureNeeded) return;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    TCustomRVItemInfo* it = d.GetItem(i);
    if (MayNeedPictures(it)) RequestPicturesOf(aRoot, d, it);
    return true;
  });
}

void RequestPictures(TRVDocumentData& aRoot, const TPrepared& aPrepared) {
  if (!aRoot.OnRVFPictureNeeded) return;
  for (const auto& [d, it] : aPrepared.Pictures) RequestPicturesOf(aRoot, *d, it);
}

// The walk of a stream read detached, done while reading it.
void Prepare(TParsed& p, TPrepared& aPrepared) {
  if (p.Sections & secParaStyles)
    for (const TRVListInfo& l : p.Style.ListStyles.Items())
      if (l.HasNumbering()) aPrepared.NumberedLists = true;
  // With its own styles, the numbers' range does not depend on the target.
  aPrepared.InRange = (p.Sections & secTextStyles) && (p.Sections & secParaStyles);
  const int text = p.Style.TextStyles.Count(), para = p.Style.ParaStyles.Count(), list = p.Style.ListStyles.Count();
  p.Doc.IterateForward([&](TCustomRVData& d, int i) {
    TCustomRVItemInfo* it = d.GetItem(i);
    TRVMarkerItemInfo* m = MarkerOf(*it);
    if (aPrepared.InRange) FixItem(*it, m, text, para, list, true);
    aPrepared.Items.push_back({it, m});
    if (MayNeedPictures(it)) aPrepared.Pictures.emplace_back(&d, it);
    return true;
  });
}

}  // namespace

void RVWriteBody(TRVBinaryWriter& w, const TCustomRVData& aData) {
  w.U32(quint32(aData.ItemCount()));
  for (int i = 0; i < aData.ItemCount(); ++i) WriteItem(w, *aData.GetItem(i));
  WriteCheckpoint(w, aData.EndCheckpoint.get());
}

void RVReadBody(TRVBinaryReader& r, TCustomRVData& aData, int aDepth) {
  if (aDepth > RVMaxNestingDepth) TRVBinaryReader::Fail("documents nested too deeply");
  // An item takes at least its two record lengths and its fixed fields.
  quint32 n = r.Count(40);
  TRVItemList items;
  items.reserve(n);
  for (quint32 i = 0; i < n; ++i) items.push_back(ReadItem(r, aData, aDepth));
  aData.Clear();
  aData.InsertItems(0, std::move(items));
  aData.EndCheckpoint = ReadCheckpoint(r);
}

QByteArray RVSaveToBytes(const TRVDocumentData& aDoc, TRVFOptions aOptions) {
  QByteArray out;
  TRVBinaryWriter w(out, aOptions);
  WriteAll(w, aDoc.Style(), aDoc, 0, aDoc.ItemCount(), &aDoc, aOptions);
  return out;
}

QByteArray RVSaveRangeToBytes(const TCustomRVData& aData, int aFirst, int aCount, TRVFOptions aOptions) {
  QByteArray out;
  TRVBinaryWriter w(out, aOptions & ~TRVFOptions(rvfoSaveLayout));
  const TRVStyle* style = aData.GetRVStyle();
  TRVStyle fallback;
  WriteAll(w, style ? *style : fallback, aData, qMax(0, aFirst), aCount, nullptr, aOptions & ~TRVFOptions(rvfoSaveLayout));
  return out;
}

bool RVLoadFromBytes(TRVDocumentData& aDoc, const QByteArray& aBytes, QString* aError) {
  auto p = std::make_unique<TParsed>();
  if (!Parse(aBytes, *p, aError)) return false;
  TRVStyle& st = aDoc.Style();
  const bool convert = aDoc.RVFOptions & rvfoConvUnknownStylesToZero;
  try {
    int text = (p->Sections & secTextStyles) ? p->Style.TextStyles.Count() : st.TextStyles.Count();
    int para = (p->Sections & secParaStyles) ? p->Style.ParaStyles.Count() : st.ParaStyles.Count();
    int list = (p->Sections & secParaStyles) ? p->Style.ListStyles.Count() : st.ListStyles.Count();
    CheckStyleNumbers(*p->Doc.GetRootData(), text, para, list, convert);
    for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
      if (TCustomRVData* hf = p->Doc.FindHeaderFooter(k)) CheckStyleNumbers(*hf, text, para, list, convert);
  } catch (const ERichTextError& e) {
    if (aError) *aError = e.Message();
    return false;
  }
  if (p->Sections & secTextStyles) {
    st.TextStyles = p->Style.TextStyles;
    st.TextStyles.InvalidateIndex();
  }
  if (p->Sections & secParaStyles) {
    st.ParaStyles = p->Style.ParaStyles;
    st.ListStyles = p->Style.ListStyles;
    st.ParaStyles.InvalidateIndex();
    st.ListStyles.InvalidateIndex();
  }
  if (p->Sections & secTemplates) st.StyleTemplates = p->Style.StyleTemplates;
  st.ValidateLinks();
  if (p->Sections & (secTextStyles | secParaStyles)) {
    st.Units = p->Style.Units;
    st.UnitsPixelsPerInch = p->Style.UnitsPixelsPerInch;
    st.DefCodePage = p->Style.DefCodePage;
    st.FootnoteNumbering = p->Style.FootnoteNumbering;
    st.EndnoteNumbering = p->Style.EndnoteNumbering;
    st.FootnotePageReset = p->Style.FootnotePageReset;
  }
  aDoc.Clear();
  aDoc.InsertItems(0, p->Doc.TakeItems(0, p->Doc.ItemCount(), false));
  aDoc.EndCheckpoint = std::move(p->Doc.EndCheckpoint);
  if (p->Sections & secLayout) {
    aDoc.DocParameters = p->Doc.DocParameters;
    aDoc.Color = p->Doc.Color;
    aDoc.BiDiMode = p->Doc.BiDiMode;
    // The layout replaces every slot: one the stream leaves empty goes.
    for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
      if (TCustomRVData* hf = p->Doc.FindHeaderFooter(k)) {
        TCustomRVData& dst = aDoc.HeaderFooter(k);
        dst.Clear();
        dst.InsertItems(0, hf->TakeItems(0, hf->ItemCount(), false));
        dst.EndCheckpoint = std::move(hf->EndCheckpoint);
      } else {
        aDoc.DeleteHeaderFooter(k);
      }
  }
  RequestPictures(aDoc, aDoc);
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (TCustomRVData* hf = aDoc.FindHeaderFooter(k)) RequestPictures(aDoc, *hf);
  return true;
}

namespace {

bool FragmentOfParsed(TRVDocumentData& aTargetRoot, TParsed& p, const QByteArray& aBytes, TRVItemList& aItems,
                      QString* aError, const TPrepared* aPrepared = nullptr) {
  try {
    MergeInto(aTargetRoot, p, aBytes, aPrepared);
  } catch (const ERichTextError& e) {
    if (aError) *aError = e.Message();
    return false;
  }
  if (aPrepared)
    RequestPictures(aTargetRoot, *aPrepared);
  else
    RequestPictures(aTargetRoot, p.Doc);
  aItems = p.Doc.TakeItems(0, p.Doc.ItemCount(), false);
  return true;
}

bool InsertParsed(TCustomRVData& aTarget, int aIndex, TParsed* aParsed, const TPrepared* aPrepared,
                  const QByteArray& aBytes, QString* aError, int* aInsertedCount) {
  TRVDocumentData* root = aTarget.GetRootData();
  if (aInsertedCount) *aInsertedCount = 0;
  if (!root) {
    if (aError) *aError = QStringLiteral("The target document has no style sheet");
    return false;
  }
  TRVItemList items;
  if (aParsed ? !FragmentOfParsed(*root, *aParsed, aBytes, items, aError, aPrepared)
              : !RVReadFragment(*root, aBytes, items, aError))
    return false;
  if (items.empty()) return true;
  items.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  int n = int(items.size());
  aTarget.InsertItems(qBound(0, aIndex, aTarget.ItemCount()), std::move(items));
  if (aInsertedCount) *aInsertedCount = n;
  return true;
}

}  // namespace

struct TRVDetachedStream {
  TParsed Parsed;
  TPrepared Prepared;
  bool Inserted = false;  // the prepared list names items that went into a document
};

void TRVDetachedStreamDeleter::operator()(TRVDetachedStream* aStream) const { delete aStream; }

TRVDetachedStreamPtr RVReadDetached(const QByteArray& aBytes) {
  TRVDetachedStreamPtr s(new TRVDetachedStream);
  struct TOnly {
    TOnly() { tBuiltInItemsOnly = true; }
    ~TOnly() { tBuiltInItemsOnly = false; }
  } only;
  if (!Parse(aBytes, s->Parsed, nullptr)) return nullptr;
  Prepare(s->Parsed, s->Prepared);
  return s;
}

bool RVInsertDetached(TCustomRVData& aTarget, int aIndex, TRVDetachedStream& aStream, const QByteArray& aBytes,
                      QString* aError, int* aInsertedCount) {
  const TPrepared* prepared = std::exchange(aStream.Inserted, true) ? nullptr : &aStream.Prepared;
  return InsertParsed(aTarget, aIndex, &aStream.Parsed, prepared, aBytes, aError, aInsertedCount);
}

bool RVReadFragment(TRVDocumentData& aTargetRoot, const QByteArray& aBytes, TRVItemList& aItems, QString* aError) {
  auto p = std::make_unique<TParsed>();
  if (!Parse(aBytes, *p, aError)) return false;
  return FragmentOfParsed(aTargetRoot, *p, aBytes, aItems, aError);
}

bool RVInsertFromBytes(TCustomRVData& aTarget, int aIndex, const QByteArray& aBytes, QString* aError,
                       int* aInsertedCount) {
  return InsertParsed(aTarget, aIndex, nullptr, nullptr, aBytes, aError, aInsertedCount);
}

bool RVSaveToDevice(const TRVDocumentData& aDoc, TRVFOptions aOptions, QIODevice& aDevice) {
  QByteArray b = RVSaveToBytes(aDoc, aOptions);
  return aDevice.write(b) == b.size();
}

bool RVLoadFromDevice(TRVDocumentData& aDoc, QIODevice& aDevice, QString* aError) {
  return RVLoadFromBytes(aDoc, aDevice.readAll(), aError);
}
