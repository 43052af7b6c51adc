#pragma once
// The strings service as every layer of the main program sees it: text rules
// that several parts must apply the same way (counter captions, Markdown
// heading slugs, accent stripping and identifier filters, file-dialog filter
// strings, the Vimeo address test, a small in-memory string repository,
// string holder objects) and the start of the string system. The service
// itself lives with the application (client/app/services); the layers below
// it reach it through this interface and the container.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"

class IXqvCliServiceStrings : public virtual IXqvCliService {
 public:
  // "." appended unless empty or already there.
  virtual QString CleanSentence(const QString& aSentence) = 0;
  // True when the filter contains the extension anywhere, ignoring case.
  virtual bool FileExtensionInDialogFilter(const QString& aFileExtension, const QString& aDialogFilter) = 0;
  // Accents stripped, then only ASCII letters and digits (and the kept ones).
  virtual QString FilterAlphaNumericString(const QString& aStr, bool doKeepSpaces, bool doKeepUnderscore,
                                           bool doKeepDash) = 0;
  // Accents stripped, then only "-", "_", ASCII letters and digits.
  virtual QString FilterHelpId(const QString& aHelpId) = 0;
  // The caption of a counter; with doOOXML a fragment of WordprocessingML
  // paragraph content with SEQ fields.
  virtual QString FormatCounterCaption(const QString& aFormatWithCaption, const QString& aFormatWithoutCaption,
                                       int aCount, const QString& aCaption, const QString& aItemKind,
                                       bool doOOXML) = 0;
  virtual QString FormatDialogFilter(const QStringList& aFilterList) = 0;
  // The first extension of the filter entry (one-based index; out of range
  // takes the first entry): "Pictures|*.png;*.jpg" gives "png".
  virtual QString GetFirstExtensionFromFilterList(const QString& FormattedFilter, int FilterIndex) = 0;
  virtual QString GetFirstExtensionFromFilterList(const QStringList& Filters, int FilterIndex) = 0;
  // A string object owned by the service until it is destroyed.
  virtual TXqvStrObj* GetStringObject(const QString& aCaption) = 0;
  // Raises when the localization is not ready.
  virtual void InitStringSystem() = 0;
  virtual bool IsExtensionInDialogFilterList(const QString& anExtension, const QString& aDialogFilterList) = 0;
  virtual bool IsUrlVimeo(const QString& anUrl) = 0;
  virtual QString MarkdownSlugify(const QString& Title) = 0;
  // Unique within a document: Seen holds the slugs given so far.
  virtual QString MarkdownSlugify(const QString& Title, QStringList& Seen) = 0;
  // Letters with diacritics become their base letters; "?" for characters
  // without an ASCII counterpart.
  virtual QString StripAccents(const QString& aStr) = 0;
  virtual void StringRepositoryDelete(const QString& aKey) = 0;
  virtual QString StringRepositoryGet(const QString& aKey, const QString& aDefaultValue) = 0;
  virtual void StringRepositorySet(const QString& aKey, const QString& aValue) = 0;
};
