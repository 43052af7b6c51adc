#pragma once
// Analyzer reports as an Excel workbook: one sheet per report, each a
// header row and text cells (numbers written as numbers), written with our
// zip writer.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QAbstractItemView;
class QTreeWidget;

struct TXqvAnalyzerSheet {
  QString Name;
  QStringList Header;
  QList<QList<QVariant>> Rows;
  // A report that is a picture (the chart): printed scaled to its page,
  // never written to a workbook.
  QImage Picture;
};

// The rows a grid shows (after its filter), its shown columns only.
TXqvAnalyzerSheet XqvAnalyzerSheetOfGrid(const QString& aName, const QAbstractItemView& aGrid);
// The general information grid: category rows and caption/value rows.
TXqvAnalyzerSheet XqvAnalyzerSheetOfInfo(const QString& aName, const QTreeWidget& aGrid);
// Writes the workbook; false with anError set when the file cannot be
// written.
bool XqvAnalyzerWriteXlsx(const QString& aFileName, const std::vector<TXqvAnalyzerSheet>& aSheets, QString* anError);
