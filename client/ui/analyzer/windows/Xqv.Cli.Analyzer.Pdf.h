#pragma once
// Analyzer reports on paper: US Letter pages with half-inch margins, an
// optional cover, then each report under its title, as a table of its rows
// (cells cut to their column, continued on further pages as needed) or as
// its picture scaled to the page. One layout serves the PDF file and the
// printer (and so the print preview).
#include <QString>

#include <vector>

#include "Xqv.Cli.Analyzer.Xlsx.h"

class QPrinter;

struct TXqvAnalyzerPdfOptions {
  QString Title;    // the document title
  QString Creator;  // the creator and producer of the document
  QString Cover;    // the cover's text; no cover when empty
};

// False with anError set when the file cannot be written.
bool XqvAnalyzerWritePdf(const QString& aFileName, const std::vector<TXqvAnalyzerSheet>& aReports,
                         const TXqvAnalyzerPdfOptions& anOptions, QString* anError);
// Lays the same pages out on aPrinter (US Letter, no margins of its own).
void XqvAnalyzerPrint(QPrinter& aPrinter, const std::vector<TXqvAnalyzerSheet>& aReports,
                      const TXqvAnalyzerPdfOptions& anOptions);
