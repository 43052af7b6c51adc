/*
 * Builds the table of named editor commands and runs them on an edit widget. RVAFindHandler looks
 * a command up in the list that RVAHandlers makes once, and RVAExecute tests whether it is
 * enabled, runs it inside one TCommand and then calls AfterEdit. Character and paragraph commands
 * pass a small change function to ConvertText or ConvertPara, which borrow the editor's conversion
 * event and turn each old style number into a new one. Table commands work on the block that
 * CellRect finds, the cell selection or else the caret's cell. The remaining functions lend the
 * same conversions and lookups to other callers.
 */
#include "Xqv.RichText.ActionHandlers.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QMimeData>

#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"

namespace {

// Points of a font the grow and shrink commands stay within.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 1638;
// One indent step (style units) for paragraphs outside lists.
constexpr int kIndentStep = 24;
// The code our own conversions run under (the set-up's handlers keep theirs).
constexpr int kOwnConversion = -0x52564100;

using TFontChange = std::function<void(TFontInfo&)>;
using TParaChange = std::function<void(TParaInfo&)>;

// Runs a text style conversion whose new style is aChange applied to a copy
// of the old one (an equal style is reused). The editor's own conversion
// handler is put back afterwards.
void ConvertTextBy(TRVEditor& e, const std::function<int(TRVEditor&, int)>& aNewStyle) {
  // The borrowed handler holds references to this call's arguments, so it must not outlive the
  // call. That is why the old one is put back on every way out.
  TRVEditor::TRVStyleConversionEvent saved = e.OnStyleConversion;
  e.OnStyleConversion = [&](TRVEditor& ed, int aStyleNo, int aCode, bool, int& aNew) {
    // Any other code leaves aNew untouched, so only the conversion started below is answered here.
    if (aCode == kOwnConversion) aNew = aNewStyle(ed, aStyleNo);
  };
  // Restoring in a destructor also covers an exception thrown by the conversion. The saved handler
  // is declared earlier and so is destroyed later, which keeps the reference valid.
  struct TRestore {
    TRVEditor& E;
    TRVEditor::TRVStyleConversionEvent& Saved;
    ~TRestore() { E.OnStyleConversion = std::move(Saved); }
  } restore{e, saved};
  e.ApplyStyleConversion(kOwnConversion);
}

void ConvertText(TRVEditor& e, const TFontChange& aChange) {
  // Styles are shared by number among all text that uses them, so the change goes to a copy and
  // never to the style in the sheet. Changing the style in place would reformat text outside the
  // selection as well.
  ConvertTextBy(e, [&](TRVEditor& ed, int aStyleNo) {
    TRVStyle& st = ed.Style();
    TFontInfo copy = st.TextStyles[aStyleNo];
    aChange(copy);
    // A change without effect keeps the old number, for example making bold text bold, and the
    // style list does not grow.
    if (copy.IsEqual(st.TextStyles[aStyleNo])) return aStyleNo;
    // The copy inherits the flag of the style it came from; a style derived by a command must not
    // pass for a standard one.
    copy.Standard = false;
    return st.TextStyles.FindOrAdd(copy);
  });
}

// The text back to the default font with what the paragraph's style template
// sets (a hyperlink stays one).
void ClearFormat(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TRVStyle& st = e.Style();
  // Read once from the caret's paragraph and before the conversion starts, so a selection over
  // several paragraphs gets this one template throughout. A negative id means no template.
  const int paraTemplate = st.ParaStyles[e.CurParaStyleNo()].StyleTemplateId;
  ConvertTextBy(e, [&](TRVEditor&, int aStyleNo) {
    TFontInfo plain;
    // Only the two hyperlink properties are carried over; everything else in the new style is a
    // fresh TFontInfo's default.
    plain.Jump = st.TextStyles[aStyleNo].Jump;
    plain.JumpCursor = st.TextStyles[aStyleNo].JumpCursor;
    // An existing plain style is preferred, and one is added only when the search gives a negative
    // number. Clearing again therefore finds the style that the first clearing left.
    int base = st.TextStyles.FindSuchStyle(plain);
    if (base < 0) {
      plain.Standard = false;
      base = st.TextStyles.Add(plain);
    }
    return paraTemplate >= 0 ? st.TextStyleWithTemplate(base, paraTemplate, true) : base;
  });
}

// The paragraph twin of ConvertTextBy and ConvertText in one: it borrows the other event, changes
// a copy of each paragraph style, keeps the number when nothing differs, and otherwise finds or
// adds the result. The same rule about restoring the handler holds.
void ConvertPara(TRVEditor& e, const TParaChange& aChange) {
  TRVEditor::TRVStyleConversionEvent saved = e.OnParaStyleConversion;
  e.OnParaStyleConversion = [&](TRVEditor& ed, int aStyleNo, int aCode, bool, int& aNew) {
    if (aCode != kOwnConversion) return;
    TRVStyle& st = ed.Style();
    TParaInfo copy = st.ParaStyles[aStyleNo];
    aChange(copy);
    if (copy.IsEqual(st.ParaStyles[aStyleNo])) {
      aNew = aStyleNo;
      return;
    }
    copy.Standard = false;
    aNew = st.ParaStyles.FindOrAdd(copy);
  };
  struct TRestore {
    TRVEditor& E;
    TRVEditor::TRVStyleConversionEvent& Saved;
    ~TRestore() { E.OnParaStyleConversion = std::move(Saved); }
  } restore{e, saved};
  e.ApplyParaStyleConversion(kOwnConversion);
}

const TFontInfo& CurFont(TRVEditWidget& w) { return w.Editor().Style().TextStyles[w.Editor().CurTextStyleNo()]; }
const TParaInfo& CurPara(TRVEditWidget& w) { return w.Editor().Style().ParaStyles[w.Editor().CurParaStyleNo()]; }

// True when the text of the selection (the caret's text style without one)
// is all of a kind. Text only touched at an end of the selection does not
// count.
bool SelectionTextIs(TRVEditWidget& w, const std::function<bool(const TFontInfo&)>& aTest) {
  TRVEditor& e = w.Editor();
  // Without a selection there are no items to test, so the style that CurTextStyleNo names
  // decides.
  if (!e.SelectionExists()) return aTest(CurFont(w));
  TCustomRVData& d = e.GetChosenData();
  const TRVStyle& st = e.Style();
  int si, so, ei, eo;
  e.GetSelectionBounds(si, so, ei, eo, true);
  bool seen = false;
  for (int k = si; k <= ei && k < d.ItemCount(); ++k) {
    const TCustomRVItemInfo* it = d.GetItem(k);
    // Negative style numbers are pictures, tables, breaks and the like. They have no text style,
    // and using the number as an index would be out of range.
    if (it->StyleNo < 0) continue;
    // With a selection from the end of item 3 to the middle of item 5, item 3 contributes no
    // character and is passed over. Without this, plain text before a bold selection would make
    // the bold button look unset. A selection inside one item is always tested.
    if ((k == si && so >= d.GetOffsAfterItem(k) && si != ei) || (k == ei && eo <= d.GetOffsBeforeItem(k) && si != ei))
      continue;
    seen = true;
    if (!aTest(st.TextStyles[it->StyleNo])) return false;
  }
  // When the selection holds no text at all, such as a lone picture, the answer again comes from
  // the caret's style.
  return seen ? true : aTest(CurFont(w));
}

// A font style bit: set on the whole selection unless all of it has it.
TRVAHandler FontStyle(const char* aName, quint8 aBit) {
  auto has = [aBit](const TFontInfo& f) { return bool(f.Style & aBit); };
  return {QString::fromLatin1(aName),
          [aBit, has](TRVEditWidget& w) {
            // Decided once, before any style changes, so the whole selection ends up alike. A
            // half-bold selection gives on = true and becomes all bold; a second run finds it all
            // bold and clears the bit.
            const bool on = !SelectionTextIs(w, has);
            ConvertText(w.Editor(), [&](TFontInfo& f) { f.Style = on ? (f.Style | aBit) : (f.Style & ~aBit); });
          },
          {}, [has](TRVEditWidget& w) { return SelectionTextIs(w, has); }};
}

TRVAHandler SubSuper(const char* aName, TRVSubSuperScriptType aType) {
  // Subscript and superscript are values of one field, so setting one replaces the other. Running
  // the command on text that already has the type returns it to normal.
  auto has = [aType](const TFontInfo& f) { return f.SubSuperScriptType == aType; };
  return {QString::fromLatin1(aName),
          [aType, has](TRVEditWidget& w) {
            const TRVSubSuperScriptType to = SelectionTextIs(w, has) ? TRVSubSuperScriptType::rvsssNormal : aType;
            ConvertText(w.Editor(), [&](TFontInfo& f) { f.SubSuperScriptType = to; });
          },
          {}, [has](TRVEditWidget& w) { return SelectionTextIs(w, has); }};
}

TRVAHandler FontSize(const char* aName, int aDelta) {
  return {QString::fromLatin1(aName), [aDelta](TRVEditWidget& w) {
            ConvertText(w.Editor(), [&](TFontInfo& f) {
              // A pixel size (negative) is left alone: it has no points to step.
              if (f.SizeDouble <= 0) return;
              // The result is held to the limits, so shrinking 1 point stays at 1 and growing 1638
              // stays at 1638. Each style in a mixed selection steps from its own size, which
              // keeps their differences except at the limits.
              f.SetSize(qBound(kMinFontSize, f.Size() + aDelta, kMaxFontSize));
            });
          }};
}

// The change goes through the paragraph conversion, while the checked state looks only at the
// caret's paragraph. LineSpacing below works the same way.
TRVAHandler Align(const char* aName, TRVAlignment anAlignment) {
  return {QString::fromLatin1(aName),
          [anAlignment](TRVEditWidget& w) { ConvertPara(w.Editor(), [&](TParaInfo& p) { p.Alignment = anAlignment; }); },
          {}, [anAlignment](TRVEditWidget& w) { return CurPara(w).Alignment == anAlignment; }};
}

TRVAHandler LineSpacing(const char* aName, int aPercent) {
  return {QString::fromLatin1(aName),
          [aPercent](TRVEditWidget& w) {
            ConvertPara(w.Editor(), [&](TParaInfo& p) {
              p.LineSpacing = aPercent;
              p.LineSpacingType = TRVLineSpacingType::rvlsPercent;
            });
          },
          {},
          [aPercent](TRVEditWidget& w) {
            const TParaInfo& p = CurPara(w);
            // Both fields must match, because LineSpacing is read according to its type: a value
            // of 100 under an exact line height is not 100 percent.
            return p.LineSpacingType == TRVLineSpacingType::rvlsPercent && p.LineSpacing == aPercent;
          }};
}

// The list marker of the caret's paragraph, or null.
const TRVMarkerItemInfo* CaretMarker(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TCustomRVData& d = e.GetChosenData();
  if (d.ItemCount() == 0) return nullptr;
  // A marker is looked for only as the first item of the paragraph. The cast gives null when that
  // item is of another class, which is how callers learn that the paragraph is in no list.
  return dynamic_cast<const TRVMarkerItemInfo*>(d.GetItem(d.GetFirstParaItem(e.CaretItemNo())));
}

// Returns false, leaving aNumbered as it was, when there is no marker or its list number is
// outside the style sheet. A level beyond those the list defines counts as not numbered.
bool CaretListNumbered(TRVEditWidget& w, bool& aNumbered) {
  const TRVMarkerItemInfo* m = CaretMarker(w);
  const TRVStyle& st = w.Editor().Style();
  if (!m || m->ListNo < 0 || m->ListNo >= st.ListStyles.Count()) return false;
  const TRVListInfo& l = st.ListStyles[m->ListNo];
  aNumbered = m->Level < l.Levels.size() && l.Levels[m->Level].HasNumbering();
  return true;
}

// A list style of nine levels, bullets or decimal numbers, one indent step
// deeper per level.
TRVListInfo MakeList(bool aNumbered) {
  TRVListInfo l;
  l.Standard = false;
  static const char* const bullets[] = {"\u2022", "o", "\u25AA"};
  for (int i = 0; i < RVMaxListLevels; ++i) {
    TRVListLevel* lv = l.AddLevel();
    // The text moves one step further than its marker. Level 0 gets a left indent of 24, a first
    // indent of -12 and a marker at 0; level 2 gets 72, -12 and 48.
    lv->LeftIndent = kIndentStep * (i + 1);
    lv->FirstIndent = -kIndentStep / 2;
    lv->MarkerIndent = kIndentStep * i;
    if (aNumbered) {
      lv->ListType = TRVListType::rvlstDecimal;
      // The argument replaces only the "%1" part and the percent sign before it stays, so level 0
      // gives "%0:s." and level 2 gives "%2:s.". Each level thus refers to its own counter.
      lv->FormatString = QStringLiteral("%%1:s.").arg(i);
    } else {
      lv->ListType = TRVListType::rvlstBullet;
      // The three bullets repeat down the levels, so level 3 looks like level 0 again.
      lv->FormatString = QString::fromUtf8(bullets[i % 3]);
      lv->Font.FontName = QStringLiteral("Symbol");
    }
  }
  return l;
}

TRVAHandler List(const char* aName, bool aNumbered) {
  return {QString::fromLatin1(aName),
          [aNumbered](TRVEditWidget& w) {
            TRVEditor& e = w.Editor();
            bool numbered = false;
            // The same kind of list again means taking it off. A list of the other kind falls
            // through and is given the new style, so bullets turn into numbers in one step.
            if (CaretListNumbered(w, numbered) && numbered == aNumbered) {
              e.RemoveLists();
              return;
            }
            e.ApplyListStyle(RVAListStyleNo(e, aNumbered), 0, 1, false);
          },
          {},
          [aNumbered](TRVEditWidget& w) {
            bool numbered = false;
            return CaretListNumbered(w, numbered) && numbered == aNumbered;
          }};
}

TRVAHandler Indent(const char* aName, int aDirection) {
  return {QString::fromLatin1(aName), [aDirection](TRVEditWidget& w) {
            TRVEditor& e = w.Editor();
            // In a list the indent belongs to the level, so the level is changed and the
            // paragraph's own indent is left alone.
            if (CaretMarker(w)) {
              e.ChangeListLevels(aDirection);
              return;
            }
            // The indent stops at zero: a paragraph at 10 that is moved out by 24 ends at 0, not
            // -14.
            ConvertPara(e, [&](TParaInfo& p) { p.LeftIndent = qMax(0, p.LeftIndent + aDirection * kIndentStep); });
          }};
}

// ---- tables

bool InTable(TRVEditWidget& w) {
  // The innermost step of the path tells where the caret is, and a negative row there is no table
  // cell. CanChange is asked here too, because a handler with its own enabled test loses the
  // default one in RVAExecute.
  TRVEditor& e = w.Editor();
  const TRVDataPath& p = e.ChosenPath();
  return e.CanChange() && !p.empty() && p.back().Row >= 0;
}

// The caret cell's rectangle, or the table's cell selection.
void CellRect(const TRVTableItemInfo& t, int aRow, int aCol, int& aTop, int& aLeft, int& aRows, int& aCols) {
  // This call fills the columns before the rows, the reverse of this function's own parameter
  // order. Swapping them would turn a block of 2 rows by 3 columns into 3 by 2.
  if (t.GetNormalizedSelectionBounds(false, aTop, aLeft, aCols, aRows)) return;
  int top = aRow, left = aCol;
  // A position inside a merged cell is moved to that cell's top left corner and the block takes
  // its spans. When no cell is found, the block is the given position, one by one.
  const TRVTableCellData* c = t.GetCellCovering(aRow, aCol, &top, &left);
  aTop = top;
  aLeft = left;
  aRows = c ? c->RowSpan : 1;
  aCols = c ? c->ColSpan : 1;
}

// Wraps a change so that ModifyCurrentTable carries it out on the caret's table; the change
// receives the table with a row and a column and reports success as a bool. The InTable test keeps
// the command disabled elsewhere.
TRVAHandler Table(const char* aName, std::function<bool(TRVTableItemInfo&, int, int)> aChange) {
  return {QString::fromLatin1(aName),
          [aChange](TRVEditWidget& w) { w.Editor().ModifyCurrentTable(aChange); },
          InTable};
}

// The cells a table command works on.
struct TCellBlock {
  int Top, Left, Rows, Cols;
};

// A table command on the selected cells (or the caret's cell).
TRVAHandler TableOnCells(const char* aName, std::function<bool(TRVTableItemInfo&, const TCellBlock&)> aChange) {
  return Table(aName, [aChange](TRVTableItemInfo& t, int r, int c) {
    TCellBlock b{};
    CellRect(t, r, c, b.Top, b.Left, b.Rows, b.Cols);
    return aChange(t, b);
  });
}

TRVAHandler Border(const char* aName, int aSide) {
  // aSide: 0 left, 1 top, 2 right, 3 bottom, 4 all on, 5 all off.
  return Table(aName, [aSide](TRVTableItemInfo& t, int r, int c) {
    int top, left, rows, cols;
    CellRect(t, r, c, top, left, rows, cols);
    bool on = aSide == 4;
    if (aSide < 4) {
      // Toggled from the state of the first cell.
      const TRVTableCellData* first = t.GetCellCovering(top, left);
      const TRVBooleanRect& b = first->VisibleBorders;
      // One value is worked out for the whole block. If the first cell shows its left border, side
      // 0 hides the left border of every cell in the block, whatever the others had.
      on = !(aSide == 0 ? b.Left : aSide == 1 ? b.Top : aSide == 2 ? b.Right : b.Bottom);
    }
    for (int rr = top; rr < top + rows; ++rr)
      for (int cc = left; cc < left + cols; ++cc)
        if (TRVTableCellData* cell = t.Cell(rr, cc)) {
          TRVBooleanRect& b = cell->VisibleBorders;
          // Sides 4 and 5 pass all four tests, and on is true for 4 and false for 5. A single side
          // leaves the other three as they are.
          if (aSide == 0 || aSide >= 4) b.Left = on;
          if (aSide == 1 || aSide >= 4) b.Top = on;
          if (aSide == 2 || aSide >= 4) b.Right = on;
          if (aSide == 3 || aSide >= 4) b.Bottom = on;
        }
    return true;
  });
}

TRVAHandler VAlign(const char* aName, TRVCellVAlign aVAlign) {
  return {QString::fromLatin1(aName), [aVAlign](TRVEditWidget& w) { w.Editor().SetCellsVAlign(aVAlign); }, InTable};
}


// ---- the case of the selected text: lower, then upper, then capitalised

QString Capitalised(const QString& aText, QChar aBefore) {
  QString r = aText;
  QChar prev = aBefore;
  for (QChar& c : r) {
    // A letter after a letter or digit is lowered and any other is raised: "hello wORLD" with a
    // null character before it becomes "Hello World". The caller passes the preceding character so
    // that a word begun earlier is not capitalised in its middle.
    c = prev.isLetterOrNumber() ? c.toLower() : c.toUpper();
    prev = c;
  }
  return r;
}

void ChangeCase(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  if (!e.SelectionExists()) return;
  const QString sel = e.GetSelText();
  enum { kLower, kUpper, kCapital } to = kLower;
  // The second test in each line keeps out text without case, such as "123", which equals both its
  // forms. Mixed case stays at lower, so repeated runs go "Word", "word", "WORD", "Word".
  if (sel == sel.toLower() && sel != sel.toUpper()) to = kUpper;
  else if (sel == sel.toUpper() && sel != sel.toLower()) to = kCapital;
  TCustomRVData& d = e.GetChosenData();
  int si, so, ei, eo;
  e.GetSelectionBounds(si, so, ei, eo, true);
  // Noted before the edits, so that a selection made backwards can be restored with the caret at
  // its start.
  const int ci = e.CaretItemNo(), co = e.CaretOffs();
  const bool caretAtStart = ci == si && co == so;
  // The items change one by one as one undo group.
  e.BeginUndoGroup(TRVUndoType::rvutModifyItem);
  e.SetUndoGroupMode(true);
  QChar before;
  for (int k = si; k <= ei && k < d.ItemCount(); ++k) {
    if (d.GetItemStyle(k) < 0) {
      before = QChar();
      continue;
    }
    const QString text = d.GetItemText(k);
    // Text offsets count from 1 and string positions from 0. With so = 3 and eo = 6 in one item,
    // from is 2 and to_ is 5, which takes three characters.
    const int from = k == si ? so - 1 : 0;
    const int to_ = k == ei ? eo - 1 : int(text.size());
    if (from >= to_) continue;
    // A new paragraph starts a new word. Within a paragraph the last character of the previous
    // item is kept, so a word split over two text styles is capitalised only once.
    if (d.IsParaStart(k) && from == 0) before = QChar();
    else if (from > 0) before = text[from - 1];
    const QString part = text.mid(from, to_ - from);
    const QString changed = to == kLower ? part.toLower() : to == kUpper ? part.toUpper() : Capitalised(part, before);
    before = part.isEmpty() ? before : part.back();
    if (changed != part) e.SetItemTextEd(d, k, text.left(from) + changed + text.mid(to_));
  }
  e.SetUndoGroupMode(false);
  // The second pair is where the caret goes, so passing the end first puts it back at the start.
  if (caretAtStart) e.SetSelectionBounds(ei, eo, si, so);
  else e.SetSelectionBounds(si, so, ei, eo);
}

// ---- notes: an empty note at the caret, the caret in it

void InsertNote(TRVEditWidget& w, int aKind) {
  TRVEditor& e = w.Editor();
  auto note = std::make_unique<TRVNoteItemInfo>(aKind);
  note->TextStyleNo = e.CurTextStyleNo();
  // The note needs one empty paragraph before insertion, since the caret is then placed at item 0,
  // offset 1 of its document.
  note->Document().AddNL(QString(), e.CurTextStyleNo(), 0);
  // Ownership moves into InsertItem, so the pointer is taken first and used only after the
  // insertion succeeded.
  TRVNoteItemInfo* raw = note.get();
  if (!e.InsertItem(QString(), std::move(note))) return;
  e.SetCaretIn(raw->Document(), 0, 1);
}

// ---- table selection and table to text

void SelectInTable(TRVEditWidget& w, int aWhat) {
  TRVEditor& e = w.Editor();
  TRVTableItemInfo* t = e.GetCurrentTable();
  const TRVDataPath& p = e.ChosenPath();
  if (!t || p.empty()) return;
  int top = p.back().Row, left = p.back().Col, rows = 1, cols = 1;
  CellRect(*t, p.back().Row, p.back().Col, top, left, rows, cols);
  switch (aWhat) {
    // The last two arguments are how far the selection reaches beyond its first cell, not counts,
    // hence the minus one here and in the default case.
    case 0: t->Select(0, 0, t->RowCount() - 1, t->ColCount() - 1); break;
    case 1: t->SelectRows(top, rows); break;
    case 2: t->SelectCols(left, cols); break;
    default: t->Select(top, left, rows - 1, cols - 1); break;
  }
}

void TableToText(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TCustomRVData* holder = nullptr;
  int no = -1;
  TRVTableItemInfo* t = e.GetCurrentTable(&holder, &no);
  if (!t || !holder) return;
  QStringList rows;
  for (int r = 0; r < t->RowCount(); ++r) {
    QStringList cells;
    // A position without a cell of its own adds nothing, not even a separator, so a row with
    // merged cells can give fewer columns.
    for (int c = 0; c < t->ColCount(); ++c)
      if (TRVTableCellData* cell = t->Cell(r, c)) cells << cell->GetPlainText(0, true).trimmed();
    rows << cells.join(t->TextColSeparator);
  }
  const QString text = rows.join(t->TextRowSeparator);
  // All text has been collected by now, because the deletion below ends the table's life. The
  // caret must leave the cell first, as the selection that follows is set in the document that
  // holds the table.
  e.LeaveCell();
  e.BeginUndoGroup(TRVUndoType::rvutDelete);
  e.SetUndoGroupMode(true);
  // Offsets 0 and 1 are the two sides of an item that is not text, so this selects exactly the
  // table.
  e.SetSelectionBounds(no, 0, no, 1);
  e.DeleteSelection();
  e.InsertText(text);
  e.SetUndoGroupMode(false);
}

// ---- text flow around floating pictures: the options of each selected
// paragraph's first item

quint8 ClearOptions(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TCustomRVData& d = e.GetChosenData();
  if (d.ItemCount() == 0) return 0;
  return d.GetItem(d.GetFirstParaItem(e.CaretItemNo()))->ItemOptions & (rvioClearLeft | rvioClearRight);
}

TRVAHandler ClearFlow(const char* aName, quint8 aOptions) {
  return {QString::fromLatin1(aName),
          [aOptions](TRVEditWidget& w) {
            TRVEditor& e = w.Editor();
            TCustomRVData& d = e.GetChosenData();
            int si, so, ei, eo;
            e.GetSelectionBounds(si, so, ei, eo, true);
            const int ci = e.CaretItemNo(), co = e.CaretOffs();
            e.BeginUndoGroup(TRVUndoType::rvutPara);
            e.SetUndoGroupMode(true);
            // The flags sit on the first item of a paragraph, so the loop goes back to it when the
            // selection begins in the middle.
            for (int k = d.GetFirstParaItem(si); k <= ei && k < d.ItemCount(); ++k) {
              if (!d.IsParaStart(k)) continue;
              const TCustomRVItemInfo* it = d.GetItem(k);
              if ((it->ItemOptions & (rvioClearLeft | rvioClearRight)) == aOptions) continue;
              // The item is replaced by a changed clone through the editor, inside the open undo
              // group, instead of having its flags altered directly.
              TRVItemPtr copy = it->Clone();
              copy->SetOption(rvioClearLeft, aOptions & rvioClearLeft);
              copy->SetOption(rvioClearRight, aOptions & rvioClearRight);
              TRVItemList items;
              items.push_back(std::move(copy));
              e.ReplaceItemsAt(d, k, 1, std::move(items));
            }
            e.SetUndoGroupMode(false);
            e.SetSelectionBounds(si, so, ei, eo);
            if (ci == si && co == so) e.SetSelectionBounds(ei, eo, si, so);
          },
          {}, [aOptions](TRVEditWidget& w) { return ClearOptions(w) == aOptions; }};
}

// Splits the caret's table above its row into two tables (refused on the
// first row and where a merged cell spans the cut).
void TableSplit(TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TCustomRVData* holder = nullptr;
  int no = -1;
  TRVTableItemInfo* t = e.GetCurrentTable(&holder, &no);
  const TRVDataPath& p = e.ChosenPath();
  if (!t || !holder || p.empty()) return;
  const int row = p.back().Row;
  if (row <= 0 || row >= t->RowCount()) return;
  for (int c = 0; c < t->ColCount(); ++c) {
    int top = row;
    // A covering cell that begins above the row would be cut in two, so nothing is done.
    if (t->GetCellCovering(row, c, &top) && top < row) return;
  }
  TRVItemPtr upper = t->Clone();
  TRVItemPtr lower = t->Clone();
  auto* u = static_cast<TRVTableItemInfo*>(upper.get());
  auto* l = static_cast<TRVTableItemInfo*>(lower.get());
  u->Deselect();
  l->Deselect();
  // Both halves are cut from full clones before the document is touched, so a refusal leaves it
  // unchanged. With five rows and the caret in row 2, the upper table keeps rows 0 and 1 and the
  // lower one rows 2 to 4.
  if (!u->DeleteRows(row, t->RowCount() - row) || !l->DeleteRows(0, row)) return;
  // The clone copied the page break option; without this the lower table would start a new page
  // whenever the original did.
  lower->SetOption(rvioPageBreakBefore, false);
  TRVItemList items;
  items.push_back(std::move(upper));
  items.push_back(std::move(lower));
  e.LeaveCell();
  e.ReplaceItemsAt(*holder, no, 1, std::move(items));
  // The lower table is the item after the upper one, and the caret's old row is now its row 0.
  e.EditCell(no + 1, 0, p.back().Col);
}

std::vector<TRVAHandler> MakeHandlers() {
  std::vector<TRVAHandler> h;
  // The only handler whose enabled test is constantly true, so selecting everything also works
  // where the text cannot be changed.
  h.push_back({QStringLiteral("actnSelectAll"), [](TRVEditWidget& w) { w.SelectAll(); },
               [](TRVEditWidget&) { return true; }});
  h.push_back(FontStyle("rvActionFontBold", fsBold));
  h.push_back(FontStyle("rvActionFontItalic", fsItalic));
  h.push_back(FontStyle("rvActionFontUnderline", fsUnderline));
  h.push_back(FontStyle("rvActionFontStrikeout", fsStrikeOut));
  h.push_back(SubSuper("rvActionSubscript", TRVSubSuperScriptType::rvsssSubscript));
  h.push_back(SubSuper("rvActionSuperscript", TRVSubSuperScriptType::rvsssSuperScript));
  h.push_back(FontSize("rvActionFontGrowOnePoint", 1));
  h.push_back(FontSize("rvActionFontShrinkOnePoint", -1));
  h.push_back(List("rvActionParaBullets", false));
  h.push_back(List("rvActionParaNumbering", true));
  h.push_back(Align("rvActionAlignLeft", TRVAlignment::rvaLeft));
  h.push_back(Align("rvActionAlignRight", TRVAlignment::rvaRight));
  h.push_back(Align("rvActionAlignCenter", TRVAlignment::rvaCenter));
  h.push_back(Align("rvActionAlignJustify", TRVAlignment::rvaJustify));
  h.push_back(Indent("rvActionIndentInc", 1));
  h.push_back(Indent("rvActionIndentDec", -1));
  h.push_back(LineSpacing("rvActionLineSpacing100", 100));
  h.push_back(LineSpacing("rvActionLineSpacing150", 150));
  h.push_back(LineSpacing("rvActionLineSpacing200", 200));
  h.push_back(ClearFlow("rvActionClearLeft", rvioClearLeft));
  h.push_back(ClearFlow("rvActionClearRight", rvioClearRight));
  h.push_back(ClearFlow("rvActionClearBoth", rvioClearLeft | rvioClearRight));
  h.push_back(ClearFlow("rvActionClearNone", 0));
  h.push_back({QStringLiteral("rvActionUndo"), [](TRVEditWidget& w) { w.Undo(); },
               [](TRVEditWidget& w) { return w.Editor().CanChange() && w.Editor().CanUndo(); }});
  h.push_back({QStringLiteral("rvActionRedo"), [](TRVEditWidget& w) { w.Redo(); },
               [](TRVEditWidget& w) { return w.Editor().CanChange() && w.Editor().CanRedo(); }});
  h.push_back({QStringLiteral("rvActionInsertHLine"), [](TRVEditWidget& w) {
                 w.Editor().InsertItem(QString(), std::make_unique<TRVBreakItemInfo>());
               }});
  h.push_back(TableOnCells("rvActionTableInsertRowsBelow", [](TRVTableItemInfo& t, const TCellBlock& b) {
    // One row is added however many are selected. A block at row 1 with 2 rows inserts at index 3,
    // just below it.
    t.InsertRows(b.Top + b.Rows, 1);
    return true;
  }));
  h.push_back(TableOnCells("rvActionTableInsertRowsAbove", [](TRVTableItemInfo& t, const TCellBlock& b) {
    t.InsertRows(b.Top, 1);
    return true;
  }));
  h.push_back(TableOnCells("rvActionTableInsertColLeft", [](TRVTableItemInfo& t, const TCellBlock& b) {
    t.InsertCols(b.Left, 1);
    return true;
  }));
  h.push_back(TableOnCells("rvActionTableInsertColRight", [](TRVTableItemInfo& t, const TCellBlock& b) {
    t.InsertCols(b.Left + b.Cols, 1);
    return true;
  }));
  h.push_back(TableOnCells("rvActionTableDeleteRows", [](TRVTableItemInfo& t, const TCellBlock& b) {
    // Deleting every row is deleting the table: a command of its own.
    return b.Rows < t.RowCount() && t.DeleteRows(b.Top, b.Rows);
  }));
  h.push_back(TableOnCells("rvActionTableDeleteCols", [](TRVTableItemInfo& t, const TCellBlock& b) {
    return b.Cols < t.ColCount() && t.DeleteCols(b.Left, b.Cols);
  }));
  h.push_back({QStringLiteral("rvActionTableDeleteTable"),
               [](TRVEditWidget& w) {
                 TRVEditor& e = w.Editor();
                 TCustomRVData* holder = nullptr;
                 int no = -1;
                 if (!e.GetCurrentTable(&holder, &no) || !holder) return;
                 e.LeaveCell();
                 e.DeleteItemsAt(*holder, no, 1);
               },
               InTable});
  h.push_back(Table("rvActionTableMergeCells", [](TRVTableItemInfo& t, int, int) {
    int top, left, rows, cols;
    // Merging needs a real cell selection of two cells or more, so the selection is asked for
    // directly; CellRect would fall back to the caret's cell.
    if (!t.GetNormalizedSelectionBounds(false, top, left, cols, rows) || rows * cols < 2) return false;
    return t.MergeCells(top, left, cols, rows);
  }));
  h.push_back(Border("rvActionTableCellLeftBorder", 0));
  h.push_back(Border("rvActionTableCellRightBorder", 2));
  h.push_back(Border("rvActionTableCellTopBorder", 1));
  h.push_back(Border("rvActionTableCellBottomBorder", 3));
  h.push_back(Border("rvActionTableCellAllBorders", 4));
  h.push_back(Border("rvActionTableCellNoBorders", 5));
  h.push_back(VAlign("rvActionTableCellVAlignTop", TRVCellVAlign::rvcTop));
  h.push_back(VAlign("rvActionTableCellVAlignMiddle", TRVCellVAlign::rvcMiddle));
  h.push_back(VAlign("rvActionTableCellVAlignBottom", TRVCellVAlign::rvcBottom));
  h.push_back({QStringLiteral("rvActionStyleClearFormat"), ClearFormat});
  h.push_back({QStringLiteral("rvActionCharCase"), ChangeCase,
               [](TRVEditWidget& w) { return w.Editor().CanChange() && w.Editor().SelectionExists(); }});
  h.push_back({QStringLiteral("rvActionInsertFootnote"), [](TRVEditWidget& w) { InsertNote(w, rvsFootnote); }});
  h.push_back({QStringLiteral("rvActionInsertEndnote"), [](TRVEditWidget& w) { InsertNote(w, rvsEndnote); }});
  h.push_back({QStringLiteral("rvActionTableSelectTable"), [](TRVEditWidget& w) { SelectInTable(w, 0); }, InTable});
  h.push_back({QStringLiteral("rvActionTableSelectRows"), [](TRVEditWidget& w) { SelectInTable(w, 1); }, InTable});
  h.push_back({QStringLiteral("rvActionTableSelectCols"), [](TRVEditWidget& w) { SelectInTable(w, 2); }, InTable});
  h.push_back({QStringLiteral("rvActionTableSelectCell"), [](TRVEditWidget& w) { SelectInTable(w, 3); }, InTable});
  h.push_back({QStringLiteral("rvActionTableToText"), TableToText, InTable});
  h.push_back({QStringLiteral("rvActionTableSplit"), TableSplit, InTable});
  h.push_back({QStringLiteral("rvActionInsertPageBreak"), [](TRVEditWidget& w) { w.Editor().InsertPageBreak(); }});
  h.push_back({QStringLiteral("rvActionRemovePageBreak"), [](TRVEditWidget& w) { w.Editor().RemoveCurrentPageBreak(); },
               [](TRVEditWidget& w) {
                 TRVEditor& e = w.Editor();
                 TCustomRVData& d = e.GetChosenData();
                 // Enabled for a break before the caret's paragraph or one at the current table
                 // row.
                 return e.CanChange() && ((d.ItemCount() > 0 && d.PageBreaksBeforeItems(d.GetFirstParaItem(e.CaretItemNo()))) ||
                                          e.CurrentRowPageBreak());
               }});
  return h;
}

}  // namespace

const std::vector<TRVAHandler>& RVAHandlers() {
  // Made on the first call and never changed afterwards, so pointers from RVAFindHandler stay
  // valid while the program runs.
  static const std::vector<TRVAHandler> handlers = MakeHandlers();
  return handlers;
}

const TRVAHandler* RVAFindHandler(const QString& aName) {
  for (const TRVAHandler& h : RVAHandlers())
    if (h.Name == aName) return &h;
  return nullptr;
}

bool RVAExecute(const TRVAHandler& aHandler, TRVEditWidget& aTarget) {
  // A handler without a test of its own is enabled whenever the editor can be changed.
  const bool enabled = aHandler.Enabled ? aHandler.Enabled(aTarget) : aTarget.Editor().CanChange();
  if (!enabled || !aHandler.Execute) return false;
  {
    // Whatever the command changes is one undo step, taken back when it fails.
    TRVEditor::TCommand command(aTarget.Editor());
    aHandler.Execute(aTarget);
  }
  // Runs after the command scope has closed, and is skipped when Execute throws. The true result
  // says that the command ran, not that it changed something.
  aTarget.AfterEdit();
  return true;
}

bool RVAPaste(TRVEditWidget& aTarget) {
  if (!aTarget.Editor().CanChange() || !aTarget.CanPaste()) return false;
  aTarget.Paste();
  return true;
}

bool RVAPasteAsText(TRVEditWidget& aTarget) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!aTarget.Editor().CanChange() || !data || !data->hasText()) return false;
  // Only the text is copied into a new data object, so richer formats on the clipboard cannot be
  // chosen for the insertion.
  QMimeData text;
  text.setText(data->text());
  const bool ok = aTarget.InsertMimeData(&text, rvddText | rvddUnicodeText);
  aTarget.AfterEdit();
  return ok;
}

// Unlike RVAExecute, this opens no command and does not call AfterEdit; that is left to the
// caller. The same goes for RVAConvertPara.
void RVAConvertText(TRVEditor& anEditor, const std::function<void(TFontInfo&)>& aChange) { ConvertText(anEditor, aChange); }

bool RVASelectionTextIs(TRVEditWidget& aTarget, const std::function<bool(const TFontInfo&)>& aTest) {
  return SelectionTextIs(aTarget, aTest);
}

void RVAConvertPara(TRVEditor& anEditor, const std::function<void(TParaInfo&)>& aChange) { ConvertPara(anEditor, aChange); }

int RVAListStyleNo(TRVEditor& anEditor, bool aNumbered) {
  TRVStyle& st = anEditor.Style();
  const TRVListInfo l = MakeList(aNumbered);
  // Only the levels are compared, so any list style with the same nine levels is reused, and
  // repeated use of the command does not add another.
  for (int i = 0; i < st.ListStyles.Count(); ++i)
    if (st.ListStyles[i].Levels == l.Levels) return i;
  return st.ListStyles.Add(l);
}

void RVACellBlock(const TRVTableItemInfo& aTable, int aRow, int aCol, int& aTop, int& aLeft, int& aRows, int& aCols) {
  CellRect(aTable, aRow, aCol, aTop, aLeft, aRows, aCols);
}
