#include "Xqv.RichText.ReportHelper.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Numbering.h"
#include "Xqv.RichText.Style.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

namespace {

constexpr qreal kEps = 0.01;

enum class TBreakKind { Allowed, Soft, Forced };

// A place where a page may end, in flow coordinates (the body, then the
// endnotes, one after the other). Soft places are used only when no allowed
// one fits (keep-with-next, keep-lines-together, widows and orphans, the
// rows of a merged cell, a float across it).
struct TBreak {
  qreal Y = 0;
  TBreakKind Kind = TBreakKind::Allowed;
  // Blank space just above Y (the space after of the paragraph that ends
  // there): it may run past the foot of the page, so it never pushes the
  // paragraph's last line over.
  qreal Trail = 0;
  // The space before of the paragraph that starts at Y: a page that starts
  // there drops it, unless the author asked for the page break.
  qreal Skip = 0;
};

// A band of a source's layout drawn on a page.
struct TSlice {
  int Source = 0;
  qreal Top = 0, Bottom = 0;   // source coordinates
  qreal Dst = 0;               // its top on the page
  bool Repeated = false;       // heading rows of a continued table
  // A repeated band shows only its table's width (a nested table's heading
  // rows, beside which the other cells of the row go on below).
  qreal Left = 0, Right = 0;
};

// Where a page continues a table whose nested table repeats its heading
// rows, the cells of the tables around it (at nesting depth Depth, 0 for
// those of the source itself) that hold the break's position Y show their
// backgrounds and side borders over the repeated band.
struct TCellSides {
  int Source = 0;
  qreal Y = 0;
  int Depth = 0;
  qreal Dst = 0, Height = 0;
};

struct TPage {
  qreal FlowTop = 0, FlowBottom = 0;
  qreal Height = 0;            // the maximum height it was formatted to
  std::vector<TCellSides> Sides;
  std::vector<TSlice> Slices;
  std::vector<TRVNoteItemInfo*> Footnotes;
};

// The pages made, in order. A page let go of (Trim) keeps only where it
// lies in the flow and the height it was made to: a long report made page
// by page holds a few bytes per page, not its bands and notes.
class TPageList {
 public:
  size_t size() const { return FTops.size(); }
  bool empty() const { return FTops.empty(); }
  void clear() {
    FTops.clear();
    FLive.clear();
    std::vector<std::pair<size_t, qreal>>().swap(FHeights);
    FTrimmed = 0;
    FLastBottom = 0;
  }
  void push_back(TPage&& aPage) {
    if (FHeights.empty() || FHeights.back().second != aPage.Height) FHeights.push_back({FTops.size(), aPage.Height});
    FTops.push_back(aPage.FlowTop);
    FLastBottom = aPage.FlowBottom;
    FLive.push_back(std::move(aPage));
  }
  // Page anIndex; a page let go of comes without bands or notes (the
  // answer stands until the next call).
  const TPage& operator[](size_t anIndex) const {
    if (anIndex >= FTrimmed) return FLive[anIndex - FTrimmed];
    FScratch.FlowTop = FTops[anIndex];
    FScratch.FlowBottom = anIndex + 1 < FTops.size() ? FTops[anIndex + 1] : FLastBottom;
    auto run = std::upper_bound(FHeights.begin(), FHeights.end(), anIndex,
                                [](size_t i, const std::pair<size_t, qreal>& r) { return i < r.first; });
    FScratch.Height = run == FHeights.begin() ? 0 : std::prev(run)->second;
    return FScratch;
  }
  // Every page made so far is let go of.
  void Trim() {
    FLive.clear();
    FTrimmed = FTops.size();
  }
  // The page whose band of the flow holds aY; -1 when none does.
  int PageOf(qreal aY, qreal aFlowEnd) const {
    auto it = std::upper_bound(FTops.begin(), FTops.end(), aY);
    if (it == FTops.begin()) return FTops.empty() ? -1 : 0;
    const size_t k = size_t(it - FTops.begin()) - 1;
    const qreal bottom = k + 1 < FTops.size() ? FTops[k + 1] : FLastBottom;
    if (aY < bottom || (k + 1 == FTops.size() && aY <= bottom + kEps && bottom >= aFlowEnd - kEps)) return int(k);
    return -1;
  }

 private:
  // A deque: a long report's pages never move to a doubled copy.
  std::deque<qreal> FTops;             // every page's top in the flow
  std::deque<TPage> FLive;             // the pages from FTrimmed on
  // The heights pages were made to: (first page, height) of each run of
  // pages made to the same height.
  std::vector<std::pair<size_t, qreal>> FHeights;
  size_t FTrimmed = 0;
  qreal FLastBottom = 0;               // the last page's bottom in the flow
  mutable TPage FScratch;
};

struct TSource {
  const TRVDataLayout* Layout = nullptr;
  qreal Offset = 0;
};

struct TRef {
  qreal Y = 0;
  TRVNoteItemInfo* Note = nullptr;
};

template <class T>
const T& StyleAt(const TRVStyleCollection<T>& aList, int aIndex) {
  static const T kDefault{};
  if (aList.Count() == 0) return kDefault;
  return aList[std::clamp(aIndex, 0, aList.Count() - 1)];
}

}  // namespace

class TRVReportHelper::TPaginator {
 public:
  TPaginator(TRVLayout& aLayout, TRVDocumentData& aDoc, const std::function<bool(TRVDocumentData&)>& aFeed)
      : L(aLayout), Doc(aDoc), Feed(aFeed) {}

  TRVLayout& L;
  TRVDocumentData& Doc;
  // The parts of a document handed over in parts, and the numbering they
  // carry from one to the next.
  const std::function<bool(TRVDocumentData&)>& Feed;
  bool MoreParts = false;
  TRVListNumbering Lists;
  int NoteCounters[4] = {0, 0, 0, 0};
  qreal Width = 0;
  std::vector<TSource> Sources;
  TPageList Pages;
  // A footnote's layout at the foot of its page, and the number it was
  // laid out with.
  struct TFoot {
    const TRVDataLayout* Layout = nullptr;
    QString Number;
  };
  QHash<const TRVNoteItemInfo*, TFoot> FootLayouts;
  // Where the next page starts, and the break that ended the page before
  // (above it by the space before that the page drops).
  qreal Pos = 0;
  qreal BreakPos = 0;
  // The heading rows that the next page repeats, outermost table first.
  struct THead {
    int Source = 0;
    qreal Top = 0, Bottom = 0, Left = 0, Right = 0;
    int Depth = 0;
  };
  std::vector<THead> ContinueHeads;
  int ContinueSource = 0;

  qreal NoteGap() const { return L.Px(4); }
  qreal SeparatorHeight() const { return L.Px(12); }

  void Start(qreal aWidth, bool anIncremental = false) {
    Width = aWidth;
    Sources.clear();
    Pages.clear();
    FootLayouts.clear();
    Pos = 0;
    BreakPos = 0;
    FMaxTrail = -1;
    ContinueHeads.clear();
    MoreParts = false;
    if (!L.Root()) return;
    Sources.push_back({L.Root(), 0});
    if (anIncremental && Feed) {
      MoreParts = true;
      Lists = {};
      std::fill(std::begin(NoteCounters), std::end(NoteCounters), 0);
      Numbered(0);
    } else {
      for (TRVNoteItemInfo* n : Doc.GetNotes())
        if (n->StyleNo == rvsEndnote) Sources.push_back({L.FormatDetached(n->Document(), Width), 0});
    }
    UpdateOffsets();
  }

  // The root items from aFirstItem on arrived: numbered on from the parts
  // before, their endnotes after the ones known.
  void Numbered(int aFirstItem) {
    RVUpdateListMarkers(Doc, Lists, aFirstItem);
    RVUpdateNoteNumbers(Doc, NoteCounters, aFirstItem);
    for (TRVNoteItemInfo* n : RVNotesFrom(Doc, aFirstItem)) {
      if (n->StyleNo == rvsEndnote) Sources.push_back({L.FormatDetached(n->Document(), Width), 0});
      // Numbered by their pages, as the layout does it for a whole document.
      else if (n->StyleNo == rvsFootnote && FootnotesPerPage()) n->Counter = 1;
    }
  }

  bool FootnotesPerPage() const { return Doc.Style().FootnotePageReset; }

  // Footnotes numbered from 1 in the order of their references, as the
  // page that holds them shows them.
  static void NumberFootnotes(const std::vector<TRVNoteItemInfo*>& aNotes) {
    int n = 0;
    for (TRVNoteItemInfo* note : aNotes) note->Counter = ++n;
  }

  void UpdateOffsets() {
    qreal y = 0;
    for (size_t s = 0; s < Sources.size(); ++s) {
      if (s > 0) y += s == 1 ? SeparatorHeight() : NoteGap();
      Sources[s].Offset = y;
      y += Sources[s].Layout->Height;
    }
  }

  qreal FlowEnd() const {
    if (Sources.empty()) return 0;
    return Sources.back().Offset + Sources.back().Layout->Height;
  }

  // Laid out again when its number changed (numbered per page, a note that
  // moved to the next page), so that the number at the foot is measured as
  // it is drawn.
  const TRVDataLayout* FootLayout(TRVNoteItemInfo* aNote) {
    const QString number = Doc.NoteNumberText(*aNote);
    auto it = FootLayouts.find(aNote);
    if (it != FootLayouts.end() && it->Number == number) return it->Layout;
    const TRVDataLayout* l = L.FormatDetached(aNote->Document(), Width);
    FootLayouts.insert(aNote, {l, number});
    return l;
  }

  // ---- where pages may end

  static bool KeepsWithNext(const TRVStyle& st, const TCustomRVData& d, const TRVParaLayout& p) {
    return StyleAt(st.ParaStyles, d.GetItem(p.FirstItem)->ParaNo).Options & rvpaoKeepWithNext;
  }

  const TParaInfo& ParaStyleOf(const TCustomRVData& d, const TRVParaLayout& p) const {
    return StyleAt(Doc.Style().ParaStyles, d.GetItem(p.FirstItem)->ParaNo);
  }
  // The blank space at the foot of a paragraph: its space after.
  qreal SpaceAfter(const TCustomRVData& d, const TRVParaLayout& p) const {
    return std::clamp<qreal>(L.Px(ParaStyleOf(d, p).SpaceAfter), 0, p.Height);
  }
  // The blank space at the top of a paragraph that a page starting there
  // drops: its space before (none where floats above push it down).
  qreal SpaceBefore(const TCustomRVData& d, const TRVParaLayout& p) const {
    if (p.ClearGap > 0) return 0;
    return std::clamp<qreal>(L.Px(ParaStyleOf(d, p).SpaceBefore), 0, p.ContentTop);
  }
  // The most blank space a break may have above it.
  qreal MaxTrail() const {
    if (FMaxTrail < 0) {
      int most = 0;
      const auto& styles = Doc.Style().ParaStyles;
      for (int i = 0; i < styles.Count(); ++i) most = std::max(most, styles[i].SpaceAfter);
      FMaxTrail = L.Px(most) + SeparatorHeight();
    }
    return FMaxTrail;
  }
  mutable qreal FMaxTrail = -1;
  // The blank space at the end of source aSource (its last paragraph's
  // space after).
  qreal TrailOf(size_t aSource) const {
    const TRVDataLayout& dl = *Sources[aSource].Layout;
    return dl.Paras.empty() ? 0 : SpaceAfter(dl.Data, *dl.Paras.back());
  }

  using TBand = std::pair<qreal, qreal>;
  struct TPlace {
    qreal Y = 0;
    TBreakKind Kind = TBreakKind::Allowed;
  };

  // What a row of a table may be split at, from the content of one of its
  // cells laid out with its origin at aTop (the table's source coordinates):
  // the bands no page may cut (lines, pictures, floats, rows of nested
  // tables that do not split) go to aAtoms, the places between the rows of
  // nested tables to aPlaces; a nested table's rows split as a top-level
  // table's do, at every depth. Only what overlaps [aFrom, aTo] is looked
  // at. With aForce, rows that should not split do, between their lines
  // (the last resort for a row taller than a page).
  void CellContent(const TRVDataLayout& aLayout, qreal aTop, qreal aFrom, qreal aTo, bool aForce,
                   std::vector<TBand>& aAtoms, std::vector<TPlace>& aPlaces) const {
    for (const auto& pp : aLayout.Paras) {
      const TRVParaLayout& p = *pp;
      const qreal t = aTop + p.Top;
      if (t > aTo + kEps) break;
      if (t + std::max(p.Height, p.FloatBottom) < aFrom - kEps) continue;
      if (p.Table) NestedRows(aLayout, p, t, aFrom, aTo, aForce, aAtoms, aPlaces);
      else if (p.IsFullWidth()) aAtoms.push_back({t + p.ContentTop, t + p.ContentTop + p.ContentHeight});
      else
        for (const TRVLineBox& b : p.Lines) aAtoms.push_back({t + b.Top, t + b.Top + b.Height});
      for (const TRVObjectBox& o : p.Objects)
        if (o.Float) aAtoms.push_back({t + o.Rect.top(), t + o.Rect.bottom()});
    }
  }

  // The rows of a table in a cell (its paragraph's top at aParaTop).
  void NestedRows(const TRVDataLayout& aLayout, const TRVParaLayout& p, qreal aParaTop, qreal aFrom, qreal aTo,
                  bool aForce, std::vector<TBand>& aAtoms, std::vector<TPlace>& aPlaces) const {
    const TRVTableLayout& T = *p.Table;
    auto* tb = static_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(p.FirstItem));
    const int R = int(T.RowY.size());
    const int hc = std::clamp(tb->HeadingRowCount, 0, R);
    const qreal base = aParaTop + p.ContentTop;
    const bool split = aForce || (tb->PrintOptions & rvtoRowsSplit);
    if (!aForce) {
      // A merged cell holds its rows together, and the heading rows stay
      // together.
      for (const auto& c : T.Cells) {
        TRVTableCellData* cell = tb->Cell(c.Row, c.Col);
        if (cell && std::clamp(cell->RowSpan, 1, R - c.Row) > 1)
          aAtoms.push_back({base + c.Rect.top(), base + c.Rect.bottom()});
      }
      if (hc > 1 && hc < R) aAtoms.push_back({base + T.RowY[0], base + T.RowY[size_t(hc - 1)] + T.RowH[size_t(hc - 1)]});
    }
    for (int r = 0; r < R; ++r) {
      const qreal rowTop = base + T.RowY[size_t(r)], rowBottom = rowTop + T.RowH[size_t(r)];
      if (rowTop > aTo + kEps) break;
      if (r > 0) aPlaces.push_back({rowTop, r <= hc ? TBreakKind::Soft : TBreakKind::Allowed});
      if (rowBottom < aFrom - kEps) continue;
      if (!split || (tb->Row(r).KeepTogether && !aForce)) {
        aAtoms.push_back({rowTop, rowBottom});
        continue;
      }
      for (const auto& c : T.Cells)
        if (c.Row == r && c.Layout)
          CellContent(*c.Layout, aParaTop + c.Layout->OffsetInPara.y(), aFrom, aTo, aForce, aAtoms, aPlaces);
    }
  }

  void TableBreaks(int aSource, const TRVDataLayout& aLayout, const TRVParaLayout& p, qreal aFrom, qreal aTo,
                   bool aForce, std::vector<TBreak>& aOut) const {
    const TRVTableLayout& T = *p.Table;
    auto* tb = static_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(p.FirstItem));
    const int R = int(T.RowY.size());
    const int hc = std::clamp(tb->HeadingRowCount, 0, R);
    const qreal off = Sources[size_t(aSource)].Offset;
    const qreal base = p.Top + p.ContentTop;
    auto add = [&](qreal y, TBreakKind k) {
      if (y + off <= aFrom + kEps || y + off > aTo + kEps) return;
      TBreak b;
      b.Y = y + off;
      b.Kind = k;
      aOut.push_back(b);
    };
    const bool split = aForce || (tb->PrintOptions & rvtoRowsSplit);
    std::vector<TBand> atoms;
    std::vector<TPlace> places;
    for (int r = 0; r < R; ++r) {
      qreal rowTop = base + T.RowY[size_t(r)], rowBottom = rowTop + T.RowH[size_t(r)];
      if (rowTop + off > aTo + kEps) break;
      // Cells over this row; a merged cell over a row boundary holds the
      // rows together.
      bool crossed = false, spanned = false;
      std::vector<const TRVTableLayout::TCell*> cells;
      for (const auto& c : T.Cells) {
        TRVTableCellData* cell = tb->Cell(c.Row, c.Col);
        int span = cell ? std::clamp(cell->RowSpan, 1, R - c.Row) : 1;
        if (c.Row < r && c.Row + span > r) crossed = true;
        if (c.Row <= r && c.Row + span > r) {
          cells.push_back(&c);
          if (span > 1) spanned = true;
        }
      }
      if (r > 0) {
        TBreakKind k = tb->Row(r).PageBreakBefore ? TBreakKind::Forced
                       : (r <= hc || crossed)     ? TBreakKind::Soft
                                                  : TBreakKind::Allowed;
        add(rowTop, k);
      }
      if (rowBottom + off <= aFrom + kEps) continue;
      if (!aForce && (!split || tb->Row(r).KeepTogether || spanned)) continue;
      // Inside the row: where no line (nor unsplit row of a nested table)
      // of any of its cells is cut, below a line or between nested rows.
      atoms.clear();
      places.clear();
      for (const auto* c : cells)
        if (c->Layout)
          CellContent(*c->Layout, p.Top + c->Layout->OffsetInPara.y(), aFrom - off, aTo - off, aForce, atoms, places);
      for (const TBand& a : atoms) places.push_back({a.second, TBreakKind::Allowed});
      places.erase(std::remove_if(places.begin(), places.end(),
                                  [&](const TPlace& pl) { return pl.Y <= rowTop + kEps || pl.Y >= rowBottom - kEps; }),
                   places.end());
      std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) { return a.Y < b.Y; });
      std::sort(atoms.begin(), atoms.end());
      size_t ai = 0;
      qreal reach = -1e18;
      for (size_t i = 0; i < places.size();) {
        // Places within a hair of each other are one; a soft one among them
        // makes it soft.
        const qreal y = places[i].Y;
        bool soft = r < hc;
        for (; i < places.size() && places[i].Y < y + kEps; ++i) soft = soft || places[i].Kind == TBreakKind::Soft;
        while (ai < atoms.size() && atoms[ai].first < y - kEps) reach = std::max(reach, atoms[ai++].second);
        if (reach <= y + kEps) add(y, soft ? TBreakKind::Soft : TBreakKind::Allowed);
      }
    }
  }

  void DataBreaks(int aSource, qreal aFrom, qreal aTo, bool aForce, std::vector<TBreak>& aOut) const {
    const TRVDataLayout& dl = *Sources[size_t(aSource)].Layout;
    const qreal off = Sources[size_t(aSource)].Offset;
    const TRVStyle& st = Doc.Style();
    const auto& P = dl.Paras;
    auto add = [&](qreal y, TBreakKind k, qreal aTrail = 0, qreal aSkip = 0) {
      if (y + off <= aFrom + kEps || y + off > aTo + kEps) return;
      TBreak b;
      b.Y = y + off;
      b.Kind = k;
      b.Trail = aTrail;
      b.Skip = aSkip;
      aOut.push_back(b);
    };
    if (aSource > 0) {
      // The endnotes start below a gap, blank like the space after above it.
      const TSource& above = Sources[size_t(aSource - 1)];
      const qreal gap = off - (above.Offset + above.Layout->Height);
      add(0, TBreakKind::Allowed, gap + TrailOf(size_t(aSource - 1)), P.empty() ? 0 : SpaceBefore(dl.Data, *P[0]));
    }
    for (int k = std::max(0, dl.ParaAtY(aFrom - off)); k < int(P.size()); ++k) {
      const TRVParaLayout& p = *P[size_t(k)];
      if (p.Top + off > aTo + kEps) break;
      const TRVParaLayout* prev = k > 0 ? P[size_t(k - 1)].get() : nullptr;
      // A float of a paragraph above that reaches across y.
      auto across = [&](qreal y) {
        if (prev && prev->Reach > y + kEps) return true;
        for (const TRVObjectBox& o : p.Objects)
          if (o.Float && p.Top + o.Rect.top() < y - kEps && p.Top + o.Rect.bottom() > y + kEps) return true;
        return false;
      };
      if (prev) {
        TBreakKind kind = p.PageBreakBefore                                  ? TBreakKind::Forced
                          : (KeepsWithNext(st, dl.Data, *prev) || across(p.Top)) ? TBreakKind::Soft
                                                                            : TBreakKind::Allowed;
        add(p.Top, kind, SpaceAfter(dl.Data, *prev), SpaceBefore(dl.Data, p));
      } else if (aSource > 0 && p.PageBreakBefore) {
        add(0, TBreakKind::Forced);
      }
      if (p.Table) {
        TableBreaks(aSource, dl, p, aFrom, aTo, aForce, aOut);
        continue;
      }
      if (p.IsFullWidth()) continue;
      const quint8 opts = StyleAt(st.ParaStyles, dl.Data.GetItem(p.FirstItem)->ParaNo).Options;
      const bool together = opts & rvpaoKeepLinesTogether, widows = opts & rvpaoWidowOrphanControl;
      const int n = int(p.Lines.size());
      for (int j = 1; j < n; ++j) {
        qreal y = p.Top + p.Lines[size_t(j)].Top;
        bool soft = together || (widows && (j == 1 || j == n - 1)) || across(y);
        add(y, soft ? TBreakKind::Soft : TBreakKind::Allowed);
      }
    }
  }

  // Every place in (aFrom, aTo] where a page may end, in order; the end of
  // the flow is one.
  void Breaks(qreal aFrom, qreal aTo, bool aForce, std::vector<TBreak>& aOut) const {
    for (size_t s = 0; s < Sources.size(); ++s) {
      qreal top = Sources[s].Offset, bottom = top + Sources[s].Layout->Height;
      if (bottom < aFrom - kEps && s + 1 < Sources.size()) continue;
      if (top > aTo + kEps) break;
      DataBreaks(int(s), aFrom, aTo, aForce, aOut);
    }
    qreal end = FlowEnd();
    if (end > aFrom + kEps && end <= aTo + kEps) {
      TBreak b;
      b.Y = end;
      b.Trail = Sources.empty() ? 0 : TrailOf(Sources.size() - 1);
      aOut.push_back(b);
    }
    std::stable_sort(aOut.begin(), aOut.end(), [](const TBreak& a, const TBreak& b) { return a.Y < b.Y - kEps; });
  }

  // ---- heading rows repeated where a page continues a table

  // The heading rows of the tables (in aLayout, at its origin anOrigin in
  // source coordinates, and nested in their cells) whose body rows hold aY.
  void HeadsAt(int aSource, const TRVDataLayout& aLayout, const QPointF& anOrigin, qreal aY, int aDepth,
               std::vector<THead>& aOut) const {
    if (aLayout.Paras.empty()) return;
    const int k = aLayout.ParaAtY(aY - anOrigin.y());
    if (k < 0) return;
    const TRVParaLayout& p = *aLayout.Paras[size_t(k)];
    if (!p.Table) return;
    const TRVTableLayout& T = *p.Table;
    const qreal base = anOrigin.y() + p.Top + p.ContentTop;
    if (aY <= base + kEps || aY >= base + T.Height - kEps) return;
    auto* tb = static_cast<TRVTableItemInfo*>(aLayout.Data.GetItem(p.FirstItem));
    const int R = int(T.RowY.size());
    const int hc = std::clamp(tb->HeadingRowCount, 0, R);
    if (hc > 0 && hc < R && aY > base + T.RowY[size_t(hc)] + kEps) {
      const qreal left = anOrigin.x() + p.TableLeft;
      aOut.push_back({aSource, base, base + T.RowY[size_t(hc)], left, left + T.Width, aDepth});
    }
    for (const auto& c : T.Cells)
      if (c.Layout && aY > base + c.Rect.top() + kEps && aY < base + c.Rect.bottom() - kEps)
        HeadsAt(aSource, *c.Layout, anOrigin + QPointF(0, p.Top) + c.Layout->OffsetInPara, aY, aDepth + 1, aOut);
  }

  // Puts the heading rows that the page repeats at its top (each nesting
  // depth in a band of its own, the cells around a nested table's heading
  // rows drawn through the bands below theirs); answers their height. They
  // take less than half the page: the deepest go first where they would
  // not.
  qreal PlaceHeads(TPage& aPage, qreal aHeight) const {
    int depths = 0;
    for (const THead& h : ContinueHeads) depths = std::max(depths, h.Depth + 1);
    std::vector<qreal> height(size_t(depths), 0), dst(size_t(depths) + 1, 0);
    for (const THead& h : ContinueHeads) height[size_t(h.Depth)] = std::max(height[size_t(h.Depth)], h.Bottom - h.Top);
    for (;; --depths) {
      for (int d = 0; d < depths; ++d) dst[size_t(d + 1)] = dst[size_t(d)] + height[size_t(d)];
      if (depths == 0 || dst[size_t(depths)] < aHeight / 2) break;
    }
    const qreal total = dst[size_t(depths)];
    if (total <= 0) return 0;
    for (int d = 0; d + 1 < depths; ++d)
      if (total > dst[size_t(d + 1)] + kEps)
        aPage.Sides.push_back({ContinueSource, BreakPos - Sources[size_t(ContinueSource)].Offset, d,
                               dst[size_t(d + 1)], total - dst[size_t(d + 1)]});
    for (const THead& h : ContinueHeads)
      if (h.Depth < depths) aPage.Slices.push_back({h.Source, h.Top, h.Bottom, dst[size_t(h.Depth)], true, h.Left, h.Right});
    return total;
  }

  // ---- footnote references of the body in [aFrom, aTo)

  void Refs(const TRVDataLayout& aLayout, qreal aTop, qreal aFrom, qreal aTo, std::vector<TRef>& aOut) const {
    const auto& P = aLayout.Paras;
    for (int k = std::max(0, aLayout.ParaAtY(aFrom - aTop)); k < int(P.size()); ++k) {
      const TRVParaLayout& p = *P[size_t(k)];
      if (aTop + p.Top >= aTo) break;
      if (p.Table) {
        for (const auto& c : p.Table->Cells)
          if (c.Layout) Refs(*c.Layout, aTop + p.Top + c.Layout->OffsetInPara.y(), aFrom, aTo, aOut);
        continue;
      }
      for (const TRVObjectBox& o : p.Objects) {
        TCustomRVItemInfo* it = aLayout.Data.GetItem(o.ItemNo);
        qreal y = aTop + p.Top + o.Rect.top();
        if (it->StyleNo == rvsFootnote && y >= aFrom - kEps && y < aTo - kEps)
          aOut.push_back({y, static_cast<TRVNoteItemInfo*>(it)});
      }
    }
  }

  std::vector<TRef> FootnoteRefs(qreal aFrom, qreal aTo) const {
    std::vector<TRef> refs;
    if (!Sources.empty()) Refs(*Sources[0].Layout, Sources[0].Offset, aFrom, aTo, refs);
    std::stable_sort(refs.begin(), refs.end(), [](const TRef& a, const TRef& b) { return a.Y < b.Y; });
    return refs;
  }

  // ---- pages

  // An incremental layout lays out the body down to aY (a little beyond the
  // page being made, so that the breaks at its foot are known).
  void Ensure(qreal aY) {
    if (Sources.empty()) return;
    bool grown = L.ExtendRoot(aY);
    // A document handed over in parts gets its next part once the body laid
    // out so far ends above aY.
    while (MoreParts && L.RootComplete() && Sources[0].Layout->Height < aY) {
      const int from = Doc.ItemCount();
      if (!Feed(Doc)) {
        MoreParts = false;
        break;
      }
      Numbered(from);
      L.ExtendRoot(aY);
      grown = true;
    }
    if (grown) UpdateOffsets();
  }

  // The last of aBreaks where the page may end (the first forced one, else
  // the last allowed one that fits, else the last soft one), or nullptr.
  const TBreak* Choose(const std::vector<TBreak>& aBreaks, const std::vector<TRef>& aRefs, qreal y0, qreal aHeadH,
                       qreal aHeight) {
    const TBreak* allowed = nullptr;
    const TBreak* soft = nullptr;
    qreal notes = 0;
    size_t ri = 0;
    for (const TBreak& b : aBreaks) {
      while (ri < aRefs.size() && aRefs[ri].Y < b.Y - kEps) notes += FootLayout(aRefs[ri++].Note)->Height + NoteGap();
      // The blank space after the page's last paragraph may run past its foot.
      qreal used = b.Y - b.Trail - y0 + aHeadH + (ri > 0 ? notes + SeparatorHeight() : 0);
      if (used > aHeight + kEps) break;
      if (b.Kind == TBreakKind::Forced) return &b;
      (b.Kind == TBreakKind::Allowed ? allowed : soft) = &b;
    }
    return allowed ? allowed : soft;
  }

  bool Next(qreal aHeight, bool aUnbounded) {
    const qreal y0 = Pos;
    Ensure(y0 + 2 * aHeight + 1);
    if (!Pages.empty() && y0 >= FlowEnd() - kEps) return false;
    // Footnotes numbered per page get the numbers this page would give
    // them before its items are measured, so that their references are laid
    // out with the numbers they show.
    const bool perPage = FootnotesPerPage();
    if (perPage) {
      std::vector<TRVNoteItemInfo*> notes;
      for (const TRef& r : FootnoteRefs(y0, y0 + aHeight)) notes.push_back(r.Note);
      NumberFootnotes(notes);
    }
    // The items of this page are measured now, for the page being made
    // (from the break above the space before it dropped).
    if (!Sources.empty() && y0 < Sources[0].Layout->Height + kEps &&
        L.RelayoutHooked(std::min(BreakPos, y0) - Sources[0].Offset, y0 - Sources[0].Offset + aHeight))
      UpdateOffsets();
    const qreal end = FlowEnd();
    TPage page;
    page.FlowTop = y0;
    page.Height = aHeight;
    const qreal headH = !aUnbounded && !ContinueHeads.empty() ? PlaceHeads(page, aHeight) : 0;
    TBreak chosen;
    if (aUnbounded || end <= y0 + kEps) {
      chosen.Y = std::max(end, y0);
    } else {
      std::vector<TBreak> breaks;
      // Breaks a little below the page's foot end one whose blank space
      // after runs past it.
      const qreal to = y0 + aHeight - headH + MaxTrail();
      Breaks(y0, to, false, breaks);
      std::vector<TRef> refs = FootnoteRefs(y0, y0 + aHeight);
      const TBreak* fit = Choose(breaks, refs, y0, headH, aHeight);
      if (!fit) {
        // A row that does not split but is taller than the page splits
        // between the lines of its cells all the same.
        breaks.clear();
        Breaks(y0, to, true, breaks);
        fit = Choose(breaks, refs, y0, headH, aHeight);
      }
      if (fit) {
        chosen = *fit;
      } else {
        // Nothing fits: the first unit gets the page of its own, clipped.
        for (qreal to = y0 + std::max<qreal>(aHeight, 1);; to += std::max<qreal>(aHeight, 1) * 4) {
          Ensure(to + 2 * aHeight + 1);
          breaks.clear();
          Breaks(y0, to, true, breaks);
          if (!breaks.empty()) {
            chosen = breaks.front();
            break;
          }
          if (to >= FlowEnd()) {
            chosen.Y = FlowEnd();
            break;
          }
        }
      }
    }
    for (const TRef& r : FootnoteRefs(y0, chosen.Y)) page.Footnotes.push_back(r.Note);
    if (perPage) NumberFootnotes(page.Footnotes);
    for (TRVNoteItemInfo* n : page.Footnotes) FootLayout(n);
    for (size_t s = 0; s < Sources.size(); ++s) {
      qreal top = Sources[s].Offset, bottom = top + Sources[s].Layout->Height;
      qreal a = std::max(y0, top), b = std::min(chosen.Y, bottom);
      if (b > a + kEps) page.Slices.push_back({int(s), a - top, b - top, headH + a - y0, false});
    }
    page.FlowBottom = chosen.Y;
    BreakPos = chosen.Y;
    // The next page drops the space before its first paragraph, unless the
    // author's page break starts it.
    Pos = chosen.Y + (chosen.Kind == TBreakKind::Forced ? 0 : chosen.Skip);
    ContinueHeads.clear();
    for (size_t s = 0; s < Sources.size(); ++s) {
      const qreal top = Sources[s].Offset;
      if (chosen.Y > top + kEps && chosen.Y < top + Sources[s].Layout->Height - kEps) {
        ContinueSource = int(s);
        HeadsAt(int(s), *Sources[s].Layout, QPointF(0, 0), chosen.Y - top, 0, ContinueHeads);
        break;
      }
    }
    Pages.push_back(std::move(page));
    return true;
  }

  qreal FootnotesHeight(const TPage& aPage) {
    qreal h = 0;
    for (TRVNoteItemInfo* n : aPage.Footnotes) h += FootLayout(n)->Height + NoteGap();
    return aPage.Footnotes.empty() ? 0 : h + SeparatorHeight();
  }

  // ---- where an item is

  // The flow position of a position of aData; false when the flow does
  // not hold it.
  bool FlowY(const TCustomRVData& aData, int aItemNo, int aOffs, qreal& aY) const {
    if (!aData.IsValidItemNo(aItemNo)) return false;
    // The document that holds aData in the flow: the body or an endnote;
    // a footnote stands where its reference is.
    const TCustomRVData* d = &aData;
    while (d->GetParentData()) {
      if (auto* note = dynamic_cast<TRVNoteItemInfo*>(d->GetParentItem())) {
        if (note->StyleNo == rvsEndnote) break;
        const TCustomRVData* holder = d->GetParentData();
        int i = holder->FindItem(note);
        return i >= 0 && FlowY(*holder, i, 0, aY);
      }
      d = d->GetParentData();
    }
    int source = -1;
    if (d == &Doc) source = 0;
    else
      for (size_t s = 1; s < Sources.size(); ++s)
        if (&Sources[s].Layout->Data == d) source = int(s);
    if (source < 0 || !L.LayoutOf(aData)) return false;
    qreal top = 0, height = 0;
    if (!L.CaretLine(aData, aItemNo, aOffs, top, height) || height <= 0) return false;
    aY = Sources[size_t(source)].Offset + top + std::min<qreal>(0.5, height / 2);
    return true;
  }

  int PageOf(qreal aY) const { return Pages.PageOf(aY, FlowEnd()); }
};

// ------------------------------------------------------------ report view

TReportRichView::TReportRichView() { Options &= ~TRVOptions(rvoShowCheckpoints); }

// ------------------------------------------------------------ helper

TRVReportHelper::TRVReportHelper()
    : FPages(std::make_unique<TPaginator>(FView.Layout(), FView.RVData(), OnNeedItems)) {}

TRVReportHelper::~TRVReportHelper() {
  // The layouts of the kept notes go before the notes.
  FView.Layout().Clear();
  FKeptNotes.clear();
}

void TRVReportHelper::Init(TRVCanvas& aCanvas, int aWidth) { Start(aCanvas, aWidth, false); }

void TRVReportHelper::InitIncremental(TRVCanvas& aCanvas, int aWidth, bool aDrawn) {
  Start(aCanvas, aWidth, true, aDrawn);
}

void TRVReportHelper::Start(TRVCanvas& aCanvas, int aWidth, bool anIncremental, bool aDrawn) {
  FKeptNotes.clear();
  FPpi = aCanvas.Ppi() > 0 ? aCanvas.Ppi() : 96;
  qreal width = std::max(1, aWidth) * 96.0 / FPpi;
  FView.PrepareLayout();
  if (anIncremental) FView.Layout().FormatIncrementally(width);
  else FView.Layout().Format(width);
  if (aDrawn) FView.Layout().DrawnAsLaidOut();
  FPages->Start(width, anIncremental);
  FFinished = false;
}

namespace {

bool HoldsNote(const TCustomRVItemInfo& anItem) {
  if (dynamic_cast<const TRVNoteItemInfo*>(&anItem)) return true;
  std::vector<TCustomRVData*> nested;
  anItem.GetSubData(nested);
  for (TCustomRVData* d : nested)
    for (int i = 0; i < d->ItemCount(); ++i)
      if (HoldsNote(*d->GetItem(i))) return true;
  return false;
}

}  // namespace

void TRVReportHelper::ReleaseFormattedPages(bool aDropItems) {
  TPaginator& P = *FPages;
  if (P.Pages.empty() || P.Sources.empty()) return;
  // In batches: each release moves the paragraphs that remain.
  const int released = FView.Layout().ReleaseRootAbove(std::min(P.Pos, P.Sources[0].Layout->Height), 512);
  if (aDropItems && released > 0)
    for (TRVItemPtr& item : FView.Layout().TakeReleasedRootItems())
      if (!item->IsText() && HoldsNote(*item)) FKeptNotes.push_back(std::move(item));
  // The pages made keep only where they lie in the flow.
  P.Pages.Trim();
}

bool TRVReportHelper::FormatNextPage(int aMaxHeight) {
  if (FFinished || !FView.Layout().IsFormatted()) return false;
  const bool unbounded = aMaxHeight == INT_MAX;
  qreal height = unbounded ? 1e12 : std::max(1, aMaxHeight) * 96.0 / FPpi;
  bool made = FPages->Next(height, unbounded);
  if (!made || FPages->Pos >= FPages->FlowEnd() - kEps) FFinished = true;
  return made;
}

int TRVReportHelper::PagesCount() const { return int(FPages->Pages.size()); }

int TRVReportHelper::GetPageNo(const TCustomRVData& aData, int aItemNo, int aOffs) const {
  qreal y = 0;
  if (FPages->Pages.empty() || !FPages->FlowY(aData, aItemNo, aOffs, y)) return -1;
  int k = FPages->PageOf(y);
  return k < 0 ? -1 : k + 1;
}

void TRVReportHelper::DrawPageAt(int aLeft, int aTop, int aPageNo, TRVCanvas& aCanvas, int aHeight) {
  TPaginator& P = *FPages;
  if (aPageNo < 1 || aPageNo > int(P.Pages.size()) || !FView.Layout().IsFormatted()) return;
  const TPage& page = P.Pages[size_t(aPageNo - 1)];
  const int ppi = aCanvas.Ppi() > 0 ? aCanvas.Ppi() : 96;
  const qreal toLayout = 96.0 / ppi;
  const qreal w = P.Width;
  const qreal h = std::min<qreal>(std::max(0, aHeight) * toLayout, std::max(page.Height, 1.0));
  TRVLayout& L = FView.Layout();
  aCanvas.Save();
  aCanvas.Translate(QPointF(aLeft * toLayout, aTop * toLayout));
  aCanvas.ClipRect(QRectF(-w, 0, 3 * w, h));
  if (!TransparentBackground && FView.RVData().Color != clNone)
    aCanvas.FillRect(QRectF(0, 0, w, h), RVColorToQColor(FView.RVData().Color));
  for (const TCellSides& c : page.Sides)
    L.PaintCellSides(aCanvas, *P.Sources[size_t(c.Source)].Layout, c.Y, c.Depth, c.Dst, c.Height);
  for (const TSlice& s : page.Slices) {
    const TRVDataLayout& layout = *P.Sources[size_t(s.Source)].Layout;
    aCanvas.Save();
    const qreal left = s.Right > s.Left ? s.Left : -w, width = s.Right > s.Left ? s.Right - s.Left : 3 * w;
    aCanvas.ClipRect(QRectF(left, s.Dst, width, s.Bottom - s.Top));
    L.PaintLayout(aCanvas, layout, QPointF(0, s.Dst - s.Top), QRectF(left, s.Top, width, s.Bottom - s.Top));
    aCanvas.Restore();
  }
  // Footnotes at the foot of the page, under a short rule.
  std::vector<std::pair<const TRVDataLayout*, qreal>> notes;
  if (!page.Footnotes.empty()) {
    qreal y = page.Height - P.FootnotesHeight(page);
    QPen pen(QColor(Qt::black), 1);
    aCanvas.DrawLine(QPointF(0, y + P.SeparatorHeight() / 2), QPointF(w / 3, y + P.SeparatorHeight() / 2), pen);
    y += P.SeparatorHeight();
    for (TRVNoteItemInfo* n : page.Footnotes) {
      const TRVDataLayout* l = P.FootLayout(n);
      L.PaintLayout(aCanvas, *l, QPointF(0, y), QRectF(-w, 0, 3 * w, l->Height));
      notes.push_back({l, y});
      y += l->Height + P.NoteGap();
    }
  }
  aCanvas.Restore();
  ReportMarks(aPageNo - 1, h, ppi, notes);
}

void TRVReportHelper::ReportPageMarks(int aPageNo) {
  TPaginator& P = *FPages;
  if (aPageNo < 1 || aPageNo > int(P.Pages.size()) || !FView.Layout().IsFormatted()) return;
  const TPage& page = P.Pages[size_t(aPageNo - 1)];
  std::vector<std::pair<const TRVDataLayout*, qreal>> notes;
  if (!page.Footnotes.empty()) {
    qreal y = page.Height - P.FootnotesHeight(page) + P.SeparatorHeight();
    for (TRVNoteItemInfo* n : page.Footnotes) {
      const TRVDataLayout* l = P.FootLayout(n);
      notes.push_back({l, y});
      y += l->Height + P.NoteGap();
    }
  }
  ReportMarks(aPageNo - 1, std::max(page.Height, 1.0), FPpi, notes);
}

void TRVReportHelper::ReportMarks(int aPageIndex, qreal h, int ppi,
                                  const std::vector<std::pair<const TRVDataLayout*, qreal>>& notes) {
  if (!OnDrawCheckpoint && !OnDrawHyperlink) return;
  TPaginator& P = *FPages;
  const TPage& page = P.Pages[size_t(aPageIndex)];
  TRVLayout& L = FView.Layout();
  const qreal toDevice = ppi / 96.0;
  // The checkpoints and links drawn, relative to the page's origin.
  auto report = [&](const std::vector<TRVLayoutMark>& aMarks, qreal aShift, bool aCheckpoints, qreal aLeft = 0,
                    qreal aRight = 0) {
    for (const TRVLayoutMark& m : aMarks) {
      QRectF r = m.Rect.translated(0, aShift);
      if (r.top() >= h) continue;
      // A band that shows only its table's width shows only its links.
      if (aRight > aLeft && (r.left() < aLeft - kEps || r.left() >= aRight)) continue;
      if (m.Checkpoint) {
        if (aCheckpoints && OnDrawCheckpoint)
          OnDrawCheckpoint(*this, *m.Data, m.ItemNo, qRound(r.left() * toDevice), qRound(r.top() * toDevice));
      } else if (OnDrawHyperlink) {
        QRect dr(QPoint(qRound(r.left() * toDevice), qRound(r.top() * toDevice)),
                 QPoint(qRound(r.right() * toDevice) - 1, qRound(r.bottom() * toDevice) - 1));
        OnDrawHyperlink(*this, *m.Data, m.ItemNo, dr);
      }
    }
  };
  for (const TSlice& s : page.Slices) {
    std::vector<TRVLayoutMark> marks;
    L.CollectMarks(*P.Sources[size_t(s.Source)].Layout, s.Top, s.Bottom, marks);
    report(marks, s.Dst - s.Top, !s.Repeated, s.Left, s.Right);
  }
  for (const auto& [layout, y] : notes) {
    std::vector<TRVLayoutMark> marks;
    L.CollectMarks(*layout, 0, layout->Height + 1, marks);
    report(marks, y, true);
  }
}

void TRVReportHelper::Clear() {
  FView.Layout().Clear();
  FPages->Start(0);
  FKeptNotes.clear();
  FFinished = false;
}
