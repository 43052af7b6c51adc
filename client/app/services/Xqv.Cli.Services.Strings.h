#pragma once
// Text rules that several parts of the main program must apply the same way:
// counter captions (plain, or as WordprocessingML sequence fields), Markdown
// heading slugs, accent stripping and character filters for identifiers,
// file-dialog filter strings, the Vimeo address test, a small in-memory
// string repository, string holder objects for list entries, and the start
// of the string system (clipboard formats and a few program-wide values).
#include <QString>
#include <QStringList>

#include <functional>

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

void RegisterServiceStrings(xqv::di::Container& aContainer);

// --- What the string system needs of the localization ------------------------

// The shell fills this in when the localization service is up, before it
// calls InitStringSystem.
struct TXqvStringsLocalizationHook {
  // True once the localization service is initialised; InitStringSystem
  // refuses to run before (as it does while no hook is set).
  std::function<bool()> IsInitialized;
  // The update-check address for the interface language, with "%s" for the
  // program version; empty (or no function) takes cXqvUpdateCheckAddress.
  std::function<QString()> UpdateCheckAddress;
};
void SetStringsLocalizationHook(TXqvStringsLocalizationHook aHook);

inline constexpr const char* cXqvProductWebSite = "https://www.scrivane.example/";
inline constexpr const char* cXqvUpdateCheckAddress = "https://www.scrivane.example/update-check?version=%s";
inline constexpr const char* cXqvVimeoHost = "vimeo.com";

// --- Program-wide values that InitStringSystem sets ---------------------------

struct TXqvStringSystemValues {
  // The clipboard formats of topics and of library items, as MIME types.
  QString ClipboardFormatTopic;
  QString ClipboardFormatPipeCS;
  // "10.0.0.1"
  QString ProgramVersion;
  // The screen's pixels per inch, and that divided by 72 (points to pixels).
  int PixelsPerInch = 96;
  double PixelsPerPoint = 96.0 / 72.0;
  QString UpdateCheckLink;
  // The footer of the preview web server's pages (HTML).
  QString WebServerFooter;
};
const TXqvStringSystemValues& XqvStringSystem();

// The MIME types standing for the registered clipboard formats.
inline constexpr const char* cXqvMimeTopic = "application/x-CF_Xqv3Topic";
inline constexpr const char* cXqvMimePipeCS = "application/x-CF_Xqv7PipeCS";
