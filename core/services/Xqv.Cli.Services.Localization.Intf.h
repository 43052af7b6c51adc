#pragma once
// The interface language service as the layers below the application see
// it. The service lives with the application (client/app/settings); the
// windows resolve it from the container.
#include <QList>
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"

struct TXqvLanguageListItem {
  QString DisplayName;
  int Lcid = 0;
};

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
