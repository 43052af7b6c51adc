#pragma once
// The document information dictionary, the document catalog and the PDF
// date text. Dates carry the UTC offset of the time they hold.
#include <QDateTime>
#include <QFlags>
#include <QString>

#include "Pdf.Objects.h"

class TPdfDestination;

// "D:YYYYMMDDHHmmSS" and the zone: "Z" for UTC, else "+HH'mm'" or "-HH'mm'".
QByteArray DateTimeToPdfDate(const QDateTime& aDateTime);
// Invalid when the text does not parse; a text without zone is local time.
QDateTime PdfDateToDateTime(const QByteArray& aText);

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  QString Author() const;
  void SetAuthor(const QString& V);
  QDateTime CreationDate() const;
  void SetCreationDate(const QDateTime& V);
  QDateTime ModDate() const;
  void SetModDate(const QDateTime& V);
  QString Creator() const;
  void SetCreator(const QString& V);
  QString Title() const;
  void SetTitle(const QString& V);
  QString Subject() const;
  void SetSubject(const QString& V);
  QString Keywords() const;
  void SetKeywords(const QString& V);
  const QByteArray& CustomMetadata() const { return fCustomMetadata; }
  void SetCustomMetadata(const QByteArray& V) { fCustomMetadata = V; }

 private:
  QByteArray fCustomMetadata;
};

enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TPdfViewerPreference : uint32_t {
  vpHideToolbar = 1u << 0,
  vpHideMenubar = 1u << 1,
  vpHideWindowUI = 1u << 2,
  vpFitWindow = 1u << 3,
  vpCenterWindow = 1u << 4,
  vpEnforcePrintScaling = 1u << 5,
};
using TPdfViewerPreferences = QFlags<TPdfViewerPreference>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TPdfViewerPreferences)

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  explicit TPdfCatalog(TPdfDocument* aOwner) : fOwner(aOwner) {}
  TPdfPageLayout PageLayout() const;
  void SetPageLayout(TPdfPageLayout V);
  TPdfPageMode PageMode() const;
  void SetPageMode(TPdfPageMode V);
  TPdfPageMode NonFullScreenPageMode() const;
  void SetNonFullScreenPageMode(TPdfPageMode V);
  TPdfViewerPreferences ViewerPreference() const;
  void SetViewerPreference(TPdfViewerPreferences V);
  // The root page tree node; EPdfInvalidOperation "GetPages" when absent.
  TPdfDictionary* Pages() const;
  // Stored only when its Type is Pages.
  void SetPages(TPdfDictionary* V);
  // Where the viewer opens the document (owned by the document), or null.
  TPdfDestination* OpenAction() const { return fOpenAction; }
  void SetOpenAction(TPdfDestination* V) { fOpenAction = V; }
  // Writes /OpenAction from the destination, or removes it.
  void SaveOpenAction();

 private:
  TPdfDictionary* ViewerPreferences(bool aCreate) const;
  TPdfDestination* fOpenAction = nullptr;
  TPdfDocument* fOwner;
};
