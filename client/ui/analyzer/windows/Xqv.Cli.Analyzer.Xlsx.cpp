/*
 * Turns the analyzer's grids into plain TXqvAnalyzerSheet values and writes a list of those as an
 * .xlsx package. The two XqvAnalyzerSheetOf functions read a view once, so the writer needs no
 * widgets. The writer builds the package's index parts as strings, then zips them with one
 * worksheet part per sheet into a QSaveFile. The number i + 1 ties a sheet's part name,
 * relationship id and sheetId together, so the loops that use it must walk the same filtered list.
 */
#include "Xqv.Cli.Analyzer.Xlsx.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QSaveFile>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>

#include "RVOOXMLHelpers.h"
#include "RVZip.h"

namespace {

// QAbstractItemView has no isColumnHidden, so the two view kinds that do are asked in turn; in a
// view of another kind each column counts as shown.
bool ColumnShown(const QAbstractItemView& aGrid, int aColumn) {
  if (auto* t = qobject_cast<const QTableView*>(&aGrid)) return !t->isColumnHidden(aColumn);
  if (auto* t = qobject_cast<const QTreeView*>(&aGrid)) return !t->isColumnHidden(aColumn);
  return true;
}

// "A", "B", ... "Z", "AA", ...
QByteArray ColumnName(int aColumn) {
  QByteArray r;
  // Letters are digits of base 26 without a zero, hence the - 1 before both the remainder and the
  // division. Column 27 starts as c = 28: 27 % 26 = 1 gives B, then c = 27 / 26 = 1 gives A, so
  // the name is AB.
  for (int c = aColumn + 1; c > 0; c = (c - 1) / 26) r.prepend(char('A' + (c - 1) % 26));
  return r;
}

QByteArray Cell(int aRow, int aColumn, const QVariant& aValue) {
  const QByteArray ref = ColumnName(aColumn) + QByteArray::number(aRow + 1);
  const int type = aValue.typeId();
  if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
      type == QMetaType::ULongLong || type == QMetaType::Double)
    return "<c r=\"" + ref + "\"><v>" + aValue.toString().toUtf8() + "</v></c>";
  if (type == QMetaType::Bool) return "<c r=\"" + ref + "\" t=\"b\"><v>" + (aValue.toBool() ? "1" : "0") + "</v></c>";
  // Text sits inside the cell, which spares the package a shared string table; xml:space keeps
  // leading and trailing blanks. Dates end up here too, as their text.
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + DocXEscapeText(aValue.toString()) +
         "</t></is></c>";
}

QByteArray SheetXml(const TXqvAnalyzerSheet& aSheet) {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  int row = 0;
  auto addRow = [&](const QList<QVariant>& aValues) {
    x += "<row r=\"" + QByteArray::number(row + 1) + "\">";
    // An empty value writes no cell, yet c still advances: each cell names its own reference, so
    // later values stay in their column.
    for (int c = 0; c < aValues.size(); ++c)
      if (!aValues[c].isNull() && aValues[c].isValid()) x += Cell(row, c, aValues[c]);
    x += "</row>";
    ++row;
  };
  QList<QVariant> header;
  for (const QString& h : aSheet.Header) header << h;
  if (!header.isEmpty()) addRow(header);
  for (const QList<QVariant>& r : aSheet.Rows) addRow(r);
  x += "</sheetData></worksheet>";
  return x;
}

// Excel's rules for sheet names: at most 31 characters, none of []:*?/\,
// unique regardless of case.
QString SheetName(QString aName, QSet<QString>& aUsed) {
  for (QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) aName.replace(c, QLatin1Char('_'));
  aName = aName.left(31);
  if (aName.isEmpty()) aName = QStringLiteral("Sheet");
  QString name = aName;
  // The base is cut again to make room for the suffix: a second name of 31 characters keeps 27 of
  // them plus " (2)", 31 in all. aUsed holds lower-case names and has to be shared by all sheets
  // of one workbook.
  for (int n = 2; aUsed.contains(name.toLower()); ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    name = aName.left(31 - suffix.size()) + suffix;
  }
  aUsed.insert(name.toLower());
  return name;
}

}  // namespace

// Reads the view's own model, so a filtering proxy set on the view limits the rows. Columns follow
// the model's order, not one the user dragged them into, and a view without a model gives a named,
// empty sheet.
TXqvAnalyzerSheet XqvAnalyzerSheetOfGrid(const QString& aName, const QAbstractItemView& aGrid) {
  TXqvAnalyzerSheet s;
  s.Name = aName;
  const QAbstractItemModel* m = aGrid.model();
  if (!m) return s;
  QList<int> columns;
  for (int c = 0; c < m->columnCount(); ++c)
    if (ColumnShown(aGrid, c)) columns << c;
  for (int c : columns) s.Header << m->headerData(c, Qt::Horizontal).toString();
  for (int r = 0; r < m->rowCount(); ++r) {
    QList<QVariant> row;
    for (int c : columns) {
      // The edit role comes first because it can carry a real number where the display role has
      // formatted text; Cell picks the cell's type from it.
      const QVariant v = m->index(r, c).data(Qt::EditRole);
      row << (v.isValid() ? v : m->index(r, c).data(Qt::DisplayRole));
    }
    s.Rows << row;
  }
  return s;
}

TXqvAnalyzerSheet XqvAnalyzerSheetOfInfo(const QString& aName, const QTreeWidget& aGrid) {
  TXqvAnalyzerSheet s;
  s.Name = aName;
  for (int g = 0; g < aGrid.topLevelItemCount(); ++g) {
    const QTreeWidgetItem* group = aGrid.topLevelItem(g);
    s.Rows << QList<QVariant>{group->text(0)};
    for (int r = 0; r < group->childCount(); ++r) {
      bool isNumber = false;
      // The texts are parsed back: "12" becomes the number 12, while "12 pages" fails the
      // conversion and stays text.
      const qlonglong n = group->child(r)->text(1).toLongLong(&isNumber);
      s.Rows << QList<QVariant>{group->child(r)->text(0),
                                isNumber ? QVariant(n) : QVariant(group->child(r)->text(1))};
    }
  }
  return s;
}

bool XqvAnalyzerWriteXlsx(const QString& aFileName, const std::vector<TXqvAnalyzerSheet>& aSheets,
                          QString* anError) {
  QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  QByteArray workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  QByteArray workbookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  QSet<QString> used;
  std::vector<TXqvAnalyzerSheet> sheets;
  for (const TXqvAnalyzerSheet& s : aSheets)
    if (s.Picture.isNull()) sheets.push_back(s);
  // A workbook needs at least one sheet, so a list that is empty or holds only pictures still
  // gives a blank one.
  if (sheets.empty()) sheets.push_back({QStringLiteral("Sheet1"), {}, {}, {}});
  for (size_t i = 0; i < sheets.size(); ++i) {
    const QByteArray n = QByteArray::number(static_cast<qulonglong>(i + 1));
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    // Escaping comes after SheetName, so the limit of 31 counts real characters and not entities.
    workbook += "<sheet name=\"" + DocXEscapeText(SheetName(sheets[i].Name, used)) + "\" sheetId=\"" + n +
                "\" r:id=\"rId" + n + "\"/>";
    workbookRels += "<Relationship Id=\"rId" + n +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet" + n + ".xml\"/>";
  }
  types += "</Types>";
  workbook += "</sheets></workbook>";
  workbookRels += "</Relationships>";
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";

  // Written beside and moved in place at the end: a failure leaves an
  // existing file as it was.
  QSaveFile file(aFileName);
  if (!file.open(QIODevice::WriteOnly)) {
    if (anError) *anError = file.errorString();
    return false;
  }
  TRVZipPacker zip;
  zip.CreateZipInStream(&file);
  bool ok = zip.Add("[Content_Types].xml", types) && zip.Add("_rels/.rels", rels) &&
            zip.Add("xl/workbook.xml", workbook) && zip.Add("xl/_rels/workbook.xml.rels", workbookRels);
  for (size_t i = 0; ok && i < sheets.size(); ++i)
    ok = zip.Add("xl/worksheets/sheet" + QByteArray::number(static_cast<qulonglong>(i + 1)) + ".xml",
                 SheetXml(sheets[i]));
  // Close comes first in the expression so that the archive is closed even after a failed Add.
  ok = zip.Close() && ok && !zip.Failed();
  if (!ok) {
    if (anError) *anError = zip.LastError();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (anError) *anError = file.errorString();
    return false;
  }
  return true;
}
