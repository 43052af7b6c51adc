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

#include "Xqv.Cli.Services.Localization.Intf.h"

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

void RegisterServiceLocalization(xqv::di::Container& aContainer);

// The codes whose "<aProgramName>_<code>.qm" exists in aFolder, by the
// rules of GetLanguageResourceList.
QStringList XqvCliLanguageResourceList(const QString& aFolder, const QString& aProgramName = QStringLiteral("xqv10"));
