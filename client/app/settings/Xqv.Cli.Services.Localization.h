#pragma once
// The interface language. English is built in; further languages are Qt
// translation files beside the program ("xqv10_<code>.qm"). The chosen code
// is kept as "Language" in Program.ini and takes effect at the next start:
// InitLocalizationSystem loads that file with QTranslator before any window
// exists, makes QLocale follow the language, installs the active language
// for the rest of the program and switches the web links to it.
//
// A language code is an ISO 639 code ("fr"), that code with an ISO 3166
// country ("fr-FR"), a Windows three-letter abbreviation ("FRA") or the
// abbreviation without its last letter ("FR").
#include <QList>
#include <QString>
#include <QStringList>

#include <span>

#include "Xqv.Cli.Services.h"

// One Windows locale of our table (written once from the public list of
// locale ids): id, three-letter abbreviation, ISO 639 and 3166 codes, locale
// name, English and native language and country names (UTF-8).
struct TXqvWindowsLocale {
  int Lcid;
  const char* Abbreviation;
  const char* Iso639;
  const char* Iso3166;
  const char* Name;
  const char* EnglishLanguage;
  const char* EnglishCountry;
  const char* NativeLanguage;
  const char* NativeCountry;
};
// In ascending id order.
std::span<const TXqvWindowsLocale> XqvWindowsLocales();

struct TXqvLanguageListItem {
  QString DisplayName;
  int Lcid = 0;
};

// Addresses on the maker's web site; "%s" in UpdateCheck and NewsPage is
// the program version.
struct TXqvWebLinks {
  QString HomePage;
  QString ContactPage;
  QString DownloadPage;
  QString UpdateCheck;
  QString NewsFeed;
  QString NewsPage;
  QString NewsRss;
};
// The variants of a primary language id (7 German, 10 Spanish, 12 French;
// any other id gives English).
TXqvWebLinks XqvWebLinksFor(int aPrimaryLangId);
// The links of the active language (English until InitLocalizationSystem).
const TXqvWebLinks& XqvWebLinks();

class IXqvCliServiceLocalization : public virtual IXqvCliService {
 public:
  // Deletes every value named "caption" (any letter case) in every group of
  // Bars.ini, so the toolbars take their captions from the active language.
  virtual void ClearRibbonCustomCaptionFromRegistry() = 0;
  // The locale of a language code; 0 when none matches.
  virtual int ExtensionToLocale(const QString& aValue) = 0;
  // ExtensionToLocale of the stored code, or aDefaultLangId without one.
  virtual int GetActiveLangId(int aDefaultLangId) = 0;
  // "fr-fr" ("fr" in short form); "en-us" for an unknown locale.
  virtual QString GetLanguageCode(int aLcid, bool doGetShortFormat) = 0;
  virtual int GetLanguageCodePage(int aLcid) = 0;
  virtual const QList<TXqvLanguageListItem>& GetLanguageList() = 0;
  // The codes of the installed translation files, in the order found.
  virtual QStringList GetLanguageResourceList() = 0;
  virtual QString GetWindowsLocaleName(int aLocale, bool DoUseNative, const QString& aCode) = 0;
  virtual void InitLocalizationSystem() = 0;
  virtual bool IsInitialized() = 0;
  // Raises the event bus's OnLocalizationNeeded.
  virtual void LocalizeFormsAndModules() = 0;
  // Stores the code for the next start (an empty code as one blank) and
  // sets the language-changed flag.
  virtual void SaveAppLocaleToRegistry(const QString& aLocaleCode) = 0;
};

void RegisterServiceLocalization(xqv::di::Container& aContainer);

// The codes whose "<aProgramName>_<code>.qm" exists in aFolder, by the
// rules of GetLanguageResourceList.
QStringList XqvCliLanguageResourceList(const QString& aFolder, const QString& aProgramName = QStringLiteral("xqv10"));
