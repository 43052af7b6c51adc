// The table dialogs: insert table, table properties, split cells and sort.
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogCommands.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"

namespace {

constexpr int kMaxLength = 10000;

// The width kinds of a table or cell: automatic, pixels, percent.
void AddWidth(TRVADialog& d, QFormLayout* f, const QString& aPrefix, int aBestWidth, bool aPercent) {
  QStringList kinds{QObject::tr("Automatic"), QObject::tr("Pixels")};
  if (aPercent) kinds << QObject::tr("Percent");
  d.AddCombo(f, QStringLiteral("cmb%1WidthType").arg(aPrefix), QObject::tr("&Width:"), kinds,
             aBestWidth == 0 ? 0 : aBestWidth > 0 ? 1 : 2);
  d.AddNumber(f, QStringLiteral("edt%1Width").arg(aPrefix), QObject::tr("Width &value:"), std::abs(aBestWidth), 0,
              kMaxLength);
}

int WidthOf(TRVADialog& d, const QString& aPrefix) {
  const int kind = d.findChild<QComboBox*>(QStringLiteral("cmb%1WidthType").arg(aPrefix))->currentIndex();
  const int v = d.Number(QStringLiteral("edt%1Width").arg(aPrefix));
  return kind == 0 ? 0 : kind == 1 ? v : -v;
}

bool CheckWidth(TRVADialog& d, const QString& aPrefix, QString& aReason) {
  const int w = WidthOf(d, aPrefix);
  if (w < -100) {
    aReason = QObject::tr("A width in percent must be from 1 to 100.");
    return false;
  }
  const int kind = d.findChild<QComboBox*>(QStringLiteral("cmb%1WidthType").arg(aPrefix))->currentIndex();
  if (kind != 0 && w == 0) {
    aReason = QObject::tr("Enter a width above 0, or choose an automatic width.");
    return false;
  }
  return true;
}

QString CellText(const TCustomRVData* aCell) {
  QString s;
  if (!aCell) return s;
  for (int i = 0; i < aCell->ItemCount(); ++i) {
    if (i > 0 && aCell->IsParaStart(i)) s += QLatin1Char(' ');
    if (aCell->GetItemStyle(i) >= 0) s += aCell->GetItemText(i);
  }
  return s.trimmed();
}

// The caret's table and cell, or false.
bool CaretCell(TRVEditWidget& w, TRVTableItemInfo*& aTable, int& aRow, int& aCol) {
  TRVEditor& e = w.Editor();
  aTable = e.GetCurrentTable();
  const TRVDataPath& p = e.ChosenPath();
  if (!aTable || p.empty() || p.back().Row < 0) return false;
  aRow = p.back().Row;
  aCol = p.back().Col;
  return true;
}

}  // namespace

bool RVAInTable(TRVEditWidget& w) {
  TRVTableItemInfo* t = nullptr;
  int r = 0, c = 0;
  return w.Editor().CanChange() && CaretCell(w, t, r, c);
}

// ---- insert table

void RVAInsertTableCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TRVAInsertTableValues v = a.TableSettings();
  TRVADialog d(a.Panel(), QStringLiteral("RVAInsertTableDialog"), QObject::tr("Insert Table"), &w);
  QFormLayout* f = d.Form();
  d.AddNumber(f, QStringLiteral("edtRows"), QObject::tr("&Rows:"), v.Rows, 1, 1000);
  d.AddNumber(f, QStringLiteral("edtCols"), QObject::tr("&Columns:"), v.Cols, 1, 100);
  AddWidth(d, f, QStringLiteral("Table"), v.BestWidth, true);
  d.AddNumber(f, QStringLiteral("edtBorderWidth"), QObject::tr("&Border width:"), v.BorderWidth, 0, 20);
  d.AddNumber(f, QStringLiteral("edtCellBorderWidth"), QObject::tr("C&ell border width:"), v.CellBorderWidth, 0, 20);
  d.AddNumber(f, QStringLiteral("edtCellPadding"), QObject::tr("Cell &padding:"), v.CellPadding, 0, 100);
  d.AddNumber(f, QStringLiteral("edtCellSpacing"), QObject::tr("Cell &spacing:"), v.CellSpacing, 0, 100);
  d.OnCheck = [&d](QString& aReason) { return CheckWidth(d, QStringLiteral("Table"), aReason); };
  if (!d.Run()) return;
  v.Rows = d.Number(QStringLiteral("edtRows"));
  v.Cols = d.Number(QStringLiteral("edtCols"));
  v.BestWidth = WidthOf(d, QStringLiteral("Table"));
  v.BorderWidth = d.Number(QStringLiteral("edtBorderWidth"));
  v.CellBorderWidth = d.Number(QStringLiteral("edtCellBorderWidth"));
  v.CellPadding = d.Number(QStringLiteral("edtCellPadding"));
  v.CellSpacing = d.Number(QStringLiteral("edtCellSpacing"));
  if (a.WriteTableSettings) a.WriteTableSettings(v);
  else a.Memory().Table = v;

  auto t = std::make_unique<TRVTableItemInfo>(v.Rows, v.Cols);
  if (a.ApplyTableSettings) a.ApplyTableSettings(*t);
  t->BestWidth = v.BestWidth;
  t->BorderWidth = v.BorderWidth;
  t->CellBorderWidth = v.CellBorderWidth;
  t->CellHPadding = t->CellVPadding = v.CellPadding;
  t->CellHSpacing = t->CellVSpacing = v.CellSpacing;
  TRVTableItemInfo* raw = t.get();
  TRVEditor& e = w.Editor();
  if (!e.InsertItem(QString(), std::move(t))) return;
  TCustomRVData& data = e.GetChosenData();
  for (int i = 0; i < data.ItemCount(); ++i)
    if (data.GetItem(i) == raw) {
      e.EditCell(i, 0, 0);
      break;
    }
}

// ---- table properties

namespace {

struct TRowValues {
  int VAlign;  // 0 top, 1 middle, 2 bottom
  bool KeepTogether;
  int Height;
  bool operator==(const TRowValues&) const = default;
};
struct TCellValues {
  quint32 Color;
  int VAlign;  // TRVCellVAlign
  int BestWidth;
  TRVBooleanRect Borders;
};

}  // namespace

void RVATablePropertiesCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TRVTableItemInfo* t = nullptr;
  int row = 0, col = 0;
  if (!CaretCell(w, t, row, col)) return;
  int top = 0, left = 0, rows = 1, cols = 1;
  RVACellBlock(*t, row, col, top, left, rows, cols);
  const TRVTableCellData* cell = t->GetCellCovering(top, left);
  const TRVTableRowInfo& ri = t->Row(top);
  const TRowValues row0{int(ri.VAlign) > 2 ? 0 : int(ri.VAlign), ri.KeepTogether, ri.Height};
  const TCellValues cell0{cell->Color, int(cell->VAlign), cell->BestWidth, cell->VisibleBorders};

  TRVADialog d(a.Panel(), QStringLiteral("RVATablePropertiesDialog"), QObject::tr("Table Properties"), &w);
  auto* tabs = new QTabWidget(&d);
  tabs->setObjectName(QStringLiteral("tabs"));
  d.Body()->insertWidget(0, tabs);
  auto page = [&](const QString& aName, const QString& aCaption) {
    auto* p = new QWidget(tabs);
    p->setObjectName(aName);
    auto* form = new QFormLayout(p);
    tabs->addTab(p, aCaption);
    return form;
  };
  QFormLayout* ft = page(QStringLiteral("pgTable"), QObject::tr("Table"));
  AddWidth(d, ft, QStringLiteral("Table"), t->BestWidth, true);
  d.AddNumber(ft, QStringLiteral("edtBorderWidth"), QObject::tr("&Border width:"), t->BorderWidth, 0, 20);
  TRVAColorButton* borderColor =
      d.AddColor(ft, QStringLiteral("btnBorderColor"), QObject::tr("Border c&olor:"), t->Colors[1], false);
  TRVAColorButton* tableColor =
      d.AddColor(ft, QStringLiteral("btnTableColor"), QObject::tr("&Background:"), t->Colors[0], true);
  d.AddNumber(ft, QStringLiteral("edtCellBorderWidth"), QObject::tr("C&ell border width:"), t->CellBorderWidth, 0,
              20);
  d.AddNumber(ft, QStringLiteral("edtCellPadding"), QObject::tr("Cell &padding:"), t->CellHPadding, 0, 100);
  d.AddNumber(ft, QStringLiteral("edtCellSpacing"), QObject::tr("Cell &spacing:"), t->CellHSpacing, 0, 100);
  d.AddNumber(ft, QStringLiteral("edtHeadingRows"), QObject::tr("&Heading rows:"), t->HeadingRowCount, 0,
              t->RowCount());
  QCheckBox* asDefault =
      d.AddCheck(ft, QStringLiteral("chkDefault"), QObject::tr("Use as the &default for new tables"), false);
  QFormLayout* fr = page(QStringLiteral("pgRow"), QObject::tr("Row"));
  QComboBox* rowVAlign = d.AddCombo(fr, QStringLiteral("cmbRowVAlign"), QObject::tr("&Vertical alignment:"),
                                    {QObject::tr("Top"), QObject::tr("Middle"), QObject::tr("Bottom")}, row0.VAlign);
  QCheckBox* keep = d.AddCheck(fr, QStringLiteral("chkKeepTogether"), QObject::tr("&Keep the row on one page"),
                               row0.KeepTogether);
  d.AddNumber(fr, QStringLiteral("edtRowHeight"), QObject::tr("Minimum &height:"), row0.Height, 0, kMaxLength);
  QFormLayout* fc = page(QStringLiteral("pgCell"), QObject::tr("Cell"));
  TRVAColorButton* cellColor =
      d.AddColor(fc, QStringLiteral("btnCellColor"), QObject::tr("&Background:"), cell0.Color, true);
  QComboBox* cellVAlign =
      d.AddCombo(fc, QStringLiteral("cmbCellVAlign"), QObject::tr("&Vertical alignment:"),
                 {QObject::tr("Top"), QObject::tr("Middle"), QObject::tr("Bottom"), QObject::tr("As the row")},
                 cell0.VAlign);
  d.AddNumber(fc, QStringLiteral("edtCellWidth"), QObject::tr("&Width (0 automatic):"), qMax(0, cell0.BestWidth), 0,
              kMaxLength);
  QCheckBox* bl = d.AddCheck(fc, QStringLiteral("chkCellLeft"), QObject::tr("&Left border"), cell0.Borders.Left);
  QCheckBox* bt = d.AddCheck(fc, QStringLiteral("chkCellTop"), QObject::tr("&Top border"), cell0.Borders.Top);
  QCheckBox* br = d.AddCheck(fc, QStringLiteral("chkCellRight"), QObject::tr("&Right border"), cell0.Borders.Right);
  QCheckBox* bb =
      d.AddCheck(fc, QStringLiteral("chkCellBottom"), QObject::tr("B&ottom border"), cell0.Borders.Bottom);
  d.OnCheck = [&d](QString& aReason) { return CheckWidth(d, QStringLiteral("Table"), aReason); };
  if (!d.Run()) return;

  const TRowValues row1{rowVAlign->currentIndex(), keep->isChecked(), d.Number(QStringLiteral("edtRowHeight"))};
  TCellValues cell1{cellColor->Color(), cellVAlign->currentIndex(),
                    d.Number(QStringLiteral("edtCellWidth")), {}};
  cell1.Borders.Left = bl->isChecked();
  cell1.Borders.Top = bt->isChecked();
  cell1.Borders.Right = br->isChecked();
  cell1.Borders.Bottom = bb->isChecked();
  TRVTableItemInfo before(*t);
  w.Editor().ModifyCurrentTable([&](TRVTableItemInfo& tt, int, int) {
    tt.BestWidth = WidthOf(d, QStringLiteral("Table"));
    tt.BorderWidth = d.Number(QStringLiteral("edtBorderWidth"));
    tt.Colors[1] = borderColor->Color();
    tt.Colors[0] = tableColor->Color();
    tt.CellBorderWidth = d.Number(QStringLiteral("edtCellBorderWidth"));
    tt.CellHPadding = tt.CellVPadding = d.Number(QStringLiteral("edtCellPadding"));
    tt.CellHSpacing = tt.CellVSpacing = d.Number(QStringLiteral("edtCellSpacing"));
    tt.HeadingRowCount = d.Number(QStringLiteral("edtHeadingRows"));
    bool changed = tt.BestWidth != before.BestWidth || tt.BorderWidth != before.BorderWidth ||
                   tt.Colors[1] != before.Colors[1] || tt.Colors[0] != before.Colors[0] ||
                   tt.CellBorderWidth != before.CellBorderWidth || tt.CellHPadding != before.CellHPadding ||
                   tt.CellVPadding != before.CellVPadding || tt.CellHSpacing != before.CellHSpacing ||
                   tt.CellVSpacing != before.CellVSpacing || tt.HeadingRowCount != before.HeadingRowCount;
    // Rows and cells take only what the user changed, so a block of cells
    // that differ keeps what it was not asked to change.
    for (int r = top; r < top + rows; ++r) {
      TRVTableRowInfo& info = tt.Row(r);
      if (row1.VAlign != row0.VAlign) info.VAlign = TRVCellVAlign(row1.VAlign);
      if (row1.KeepTogether != row0.KeepTogether) info.KeepTogether = row1.KeepTogether;
      if (row1.Height != row0.Height) info.Height = row1.Height;
      for (int c = left; c < left + cols; ++c) {
        TRVTableCellData* cd = tt.Cell(r, c);
        if (!cd) continue;
        if (cell1.Color != cell0.Color) cd->Color = cell1.Color;
        if (cell1.VAlign != cell0.VAlign) cd->VAlign = TRVCellVAlign(cell1.VAlign);
        if (cell1.BestWidth != qMax(0, cell0.BestWidth)) cd->BestWidth = cell1.BestWidth;
        if (!(cell1.Borders == cell0.Borders)) cd->VisibleBorders = cell1.Borders;
      }
    }
    changed = changed || !(row1 == row0) || cell1.Color != cell0.Color || cell1.VAlign != cell0.VAlign ||
              cell1.BestWidth != qMax(0, cell0.BestWidth) || !(cell1.Borders == cell0.Borders);
    return changed;
  });
  if (asDefault->isChecked()) {
    TRVAInsertTableValues v = a.TableSettings();
    v.BestWidth = t->BestWidth;
    v.BorderWidth = t->BorderWidth;
    v.CellBorderWidth = t->CellBorderWidth;
    v.CellPadding = t->CellHPadding;
    v.CellSpacing = t->CellHSpacing;
    if (a.WriteTableSettings) a.WriteTableSettings(v);
    else a.Memory().Table = v;
  }
}

// ---- split cells

namespace {

// Splits the cell covering (aRow, aCol) into aRows x aCols cells: its merged
// cells are taken apart, rows and columns added where it has too few (the
// cells beside them grow to keep the table's shape), and the parts merged
// into the grid asked for.
bool SplitCell(TRVTableItemInfo& t, int aRow, int aCol, int aRows, int aCols) {
  int top = 0, left = 0;
  const TRVTableCellData* c = t.GetCellCovering(aRow, aCol, &top, &left);
  if (!c) return false;
  const int rs = c->RowSpan, cs = c->ColSpan;
  if (rs == aRows && cs == aCols) return false;
  t.UnmergeCells(top, left, cs, rs);
  if (aRows > rs) {
    const int at = top + rs;
    t.InsertRows(at, aRows - rs);
    for (int x = 0; x < t.ColCount(); ++x) {
      if (x >= left && x < left + cs) continue;
      int tt = 0, ll = 0;
      const TRVTableCellData* above = t.GetCellCovering(at - 1, x, &tt, &ll);
      if (!above || ll != x || !t.Cell(at, x)) continue;
      t.MergeCells(tt, ll, above->ColSpan, at - tt + aRows - rs);
    }
  }
  const int blockRows = qMax(aRows, rs);
  if (aCols > cs) {
    const int at = left + cs;
    t.InsertCols(at, aCols - cs);
    for (int y = 0; y < t.RowCount(); ++y) {
      if (y >= top && y < top + blockRows) continue;
      int tt = 0, ll = 0;
      const TRVTableCellData* before = t.GetCellCovering(y, at - 1, &tt, &ll);
      if (!before || tt != y || !t.Cell(y, at)) continue;
      t.MergeCells(tt, ll, at - ll + aCols - cs, before->RowSpan);
    }
  }
  const int blockCols = qMax(aCols, cs);
  for (int i = 0; i < aRows; ++i) {
    const int r0 = top + i * blockRows / aRows, r1 = top + (i + 1) * blockRows / aRows;
    for (int j = 0; j < aCols; ++j) {
      const int c0 = left + j * blockCols / aCols, c1 = left + (j + 1) * blockCols / aCols;
      if (r1 - r0 > 1 || c1 - c0 > 1) t.MergeCells(r0, c0, c1 - c0, r1 - r0);
    }
  }
  return true;
}

}  // namespace

void RVASplitCellsCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TRVTableItemInfo* t = nullptr;
  int row = 0, col = 0;
  if (!CaretCell(w, t, row, col)) return;
  TRVADialogMemory& m = a.Memory();
  TRVADialog d(a.Panel(), QStringLiteral("RVASplitCellsDialog"), QObject::tr("Split Cells"), &w);
  d.AddNumber(d.Form(), QStringLiteral("edtRows"), QObject::tr("&Rows:"), m.SplitRows, 1, 50);
  d.AddNumber(d.Form(), QStringLiteral("edtCols"), QObject::tr("&Columns:"), m.SplitCols, 1, 50);
  if (!d.Run()) return;
  m.SplitRows = d.Number(QStringLiteral("edtRows"));
  m.SplitCols = d.Number(QStringLiteral("edtCols"));
  w.Editor().ModifyCurrentTable([&](TRVTableItemInfo& tt, int r, int c) { return SplitCell(tt, r, c, m.SplitRows, m.SplitCols); });
}

// ---- sort

namespace {

// The number a cell starts with; false when it starts with none.
bool LeadingNumber(const QString& aText, double& aValue) {
  static const QRegularExpression kNumber(QStringLiteral("^[-+]?(\\d+([.,]\\d*)?|[.,]\\d+)"));
  const QRegularExpressionMatch m = kNumber.match(aText);
  if (!m.hasMatch()) return false;
  QString s = m.captured(0);
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  aValue = s.toDouble(&ok);
  return ok;
}

}  // namespace

void RVASortCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TRVTableItemInfo* t = nullptr;
  int row = 0, col = 0;
  if (!CaretCell(w, t, row, col)) return;
  TRVADialogMemory& m = a.Memory();
  QStringList columns;
  for (int c = 0; c < t->ColCount(); ++c) columns << QObject::tr("Column %1").arg(c + 1);
  TRVADialog d(a.Panel(), QStringLiteral("RVASortDialog"), QObject::tr("Sort"), &w);
  QFormLayout* f = d.Form();
  QComboBox* column = d.AddCombo(f, QStringLiteral("cmbColumn"), QObject::tr("Sort &by:"), columns,
                                 qBound(0, m.SortColumn, t->ColCount() - 1));
  QComboBox* type = d.AddCombo(f, QStringLiteral("cmbType"), QObject::tr("&Type:"),
                               {QObject::tr("Text"), QObject::tr("Number")}, m.SortNumbers ? 1 : 0);
  QComboBox* order = d.AddCombo(f, QStringLiteral("cmbOrder"), QObject::tr("&Order:"),
                                {QObject::tr("Ascending"), QObject::tr("Descending")}, m.SortDescending ? 1 : 0);
  d.AddNumber(f, QStringLiteral("edtHeadingRows"), QObject::tr("&Heading rows (kept at the top):"),
              t->HeadingRowCount, 0, t->RowCount());
  if (!d.Run()) return;
  m.SortColumn = column->currentIndex();
  m.SortNumbers = type->currentIndex() == 1;
  m.SortDescending = order->currentIndex() == 1;
  const int heading = d.Number(QStringLiteral("edtHeadingRows"));
  // Rows joined by a merged cell cannot change places.
  for (int r = heading; r < t->RowCount(); ++r)
    for (int c = 0; c < t->ColCount(); ++c) {
      int tt = 0;
      const TRVTableCellData* cell = t->GetCellCovering(r, c, &tt);
      if (cell && (cell->RowSpan > 1 || tt < heading)) {
        a.Panel().ShowError(&w, QObject::tr("The table cannot be sorted: merged cells join some of its rows."));
        return;
      }
    }
  w.Editor().ModifyCurrentTable([&](TRVTableItemInfo& tt, int, int) {
    std::vector<int> order(size_t(tt.RowCount() - heading));
    std::iota(order.begin(), order.end(), heading);
    std::vector<QString> keys(size_t(tt.RowCount()));
    for (int r = heading; r < tt.RowCount(); ++r) keys[size_t(r)] = CellText(tt.GetCellCovering(r, m.SortColumn));
    auto less = [&](int x, int y) {
      const QString& kx = keys[size_t(x)];
      const QString& ky = keys[size_t(y)];
      if (m.SortNumbers) {
        double vx = 0, vy = 0;
        const bool nx = LeadingNumber(kx, vx), ny = LeadingNumber(ky, vy);
        // Cells without a number go last either way.
        if (nx != ny) return nx;
        if (nx && vx != vy) return m.SortDescending ? vx > vy : vx < vy;
        return false;
      }
      const int cmp = kx.compare(ky, Qt::CaseInsensitive);
      return m.SortDescending ? cmp > 0 : cmp < 0;
    };
    std::stable_sort(order.begin(), order.end(), less);
    // The rows go to their places one step at a time.
    std::vector<int> now(order.size());
    std::iota(now.begin(), now.end(), heading);
    bool moved = false;
    for (size_t p = 0; p < order.size(); ++p) {
      size_t q = size_t(std::find(now.begin(), now.end(), order[p]) - now.begin());
      for (; q > p; --q) {
        if (!tt.MoveRows(heading + int(q), 1, heading + int(q) - 1)) return moved;
        std::swap(now[q], now[q - 1]);
        moved = true;
      }
    }
    return moved;
  });
}
