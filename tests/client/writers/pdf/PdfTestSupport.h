#pragma once
// Hand-built documents for the PDF writer tests: pages with a standard font,
// text and an optional picture, made only from the object model.
#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QString>

#include "Pdf.Document.h"
#include "Pdf.Objects.h"

namespace pdftest {

// Appends a page with "aText" in Helvetica; with aImage, draws it too.
TPdfDictionary* AddPage(TPdfDocument& aDoc, const QByteArray& aText, TPdfStream* aImage = nullptr);
// Saves to bytes.
QByteArray Save(TPdfDocument& aDoc);
// Runs qpdf --check (with a password when given); empty when it passes,
// else qpdf's output.
QString QpdfCheck(const QByteArray& aPdf, const QString& aPassword = QString());
// Output of a tool run on the bytes: the file stands at "%PDF%" or last;
// "%DIR%" is a scratch folder.
QByteArray RunOnPdf(const QString& aTool, const QStringList& aArgs, const QByteArray& aPdf, int* aExitCode = nullptr);
bool HaveQpdf();
bool HavePoppler();
// The objects of qpdf --json, keyed "obj:N 0 R" and "trailer".
QJsonObject QpdfObjects(const QByteArray& aPdf);
// The value of an object of QpdfObjects ("N 0 R"): its dictionary, or the
// dictionary of its stream.
QJsonObject QpdfObject(const QJsonObject& aObjects, const QString& aRef);

}  // namespace pdftest

// Readable QString values in test failures.
#include <ostream>
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << aText.toStdString(); }
