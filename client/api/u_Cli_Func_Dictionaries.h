#pragma once
// The spelling dictionaries of the program and its one spell checker
// (TXqvDictionaries, the global XqvDictionaries).
//
// Installed dictionaries are described by info files ("<base>.info", an INI
// text with the section "dictionary": locale, name, description, author,
// updated) lying directly in the program's "Dictionaries" folder or in the
// per-user dictionaries folder, beside "<base>.dic" and "<base>.aff". One
// dictionary is installed per locale id of an info file's comma text; the
// per-user folder is read second, so its dictionaries win for an id. The
// checker holds one Hunspell dictionary per installed id (ascending ids),
// then the user dictionary "custom.dic" of the per-user folder, which takes
// part in checks exactly when some other dictionary is installed. Every
// count and list here leaves the user dictionary out.
//
// The active dictionaries belong to the open project: their ids, in checker
// order and joined by "|", are its projects meta value "ActiveDictionaryList",
// written by _SaveToProject. A reload leaves every dictionary disabled.
//
// Live spelling: the rich-text editor that has the focus checks itself (its
// own live spelling), every other edit control is checked as you type by the
// checker. The current control comes from the general module through
// XqvDictionariesDefaultControlHook.
//
// InstallOOoDictionay installs the spelling dictionary of an office-suite
// extension package (".oxt": a zip archive with "dictionaries.xcu") into the
// per-user folder, named after the package, and reloads.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Xqv.EventProc.h"
#include "Xqv.Spelling.h"
#include "Xqv.Types.Rtti.h"

class IXqvCliOptionsSettings;
class IXqvServiceDebugLogging;
class IXqvCliServiceEvents;
class IXqvServiceFiles;
class IXqvCliServiceUserNotification;

struct TXqvDictionaryInfo {
  QString name;         // info file: its "name" key; in lists: the locale's display name
  QString description;
  QString author;
  QDateTime updated;
  quint32 localeid = 0;  // Windows locale id
  QString dictionaryfile;  // the word list (".dic")
  QString grammarfile;     // the affix file (".aff")
  bool active = false;     // only set in query results
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvDictionaryInfoArray = QList<TXqvDictionaryInfo>;

// The rich-text action panel of the general module, as the dictionaries see
// it: set while that module exists (unset before). It answers false when the
// module has no panel, else true with the panel's default control (null when
// none).
using TXqvDictionariesDefaultControl = std::function<bool(IXqvLiveSpellingView*& aControl)>;
TXqvDictionariesDefaultControl& XqvDictionariesDefaultControlHook();

// The English display name of a locale id ("English (United States)");
// "<unknown>" for an id the locale table does not know.
QString XqvDictionaryLocaleDisplayName(quint32 aLocaleId);

class TXqvDictionaries {
 public:
  // Refreshes the checker's rules, marks the project modified when asked and
  // raises OnActiveDictionariesChange; saves nothing.
  void _NotifyActiveDictionariesChange(const void* Sender, bool doSetProjectAsModified);
  void _SaveToProject();

  // Resolves the services, sets up the checker (background loading,
  // check-as-you-type on, its handlers) and reloads whenever the per-user
  // dictionaries folder changes. The data connection reloads at once.
  TXqvDictionaries();
  ~TXqvDictionaries();
  TXqvDictionaries(const TXqvDictionaries&) = delete;
  TXqvDictionaries& operator=(const TXqvDictionaries&) = delete;

  void ClearDictionaries();
  void DisableAllDictionaries();
  // Activates the dictionaries whose ids (decimal text) are in the list;
  // true when every entry was found.
  bool EnableDictionaries(const QStringList& aLocalIdList, bool DisabledOthers);
  bool EnableDictionary(quint32 aLocaleId, bool DisabledOthers);
  int GetActiveDictionariesCount();
  TXqvDictionaryInfoArray GetActiveDictionariesList();
  int GetDictionariesCount();
  // Sorted by name (ordinal comparison).
  TXqvDictionaryInfoArray GetDictionariesList();
  TXqvDictionaryInfo GetDictionaryInfo(quint32 aLocalId);
  // Installs a dictionary extension package; true when its files were
  // installed and the dictionaries reloaded. Tells the user why not.
  bool InstallOOoDictionay(const QString& aFileName);
  void PauseLiveSpell();
  bool ReloadDictionaries();
  void SwitchDictionaryStatus(quint32 aLocalId);
  void UpdateLiveSpell();
  TXqvSpellChecker* _SpellChecker() const { return FSpellChecker.get(); }

  // The installed dictionaries found by the last reload, by locale id.
  const std::map<quint32, TXqvDictionaryInfo>& DictionaryList() const { return FDictionaryList; }

 private:
  struct TInstallation;
  void DoInitSpellChecker();
  void DoOnSpellCheckerAutoCorrectStart(QObject* aControl, bool& aAllow);
  void DoOnSpellCheckerCheckAsYouTypeStart(QObject* aControl, bool& aAllow);
  void DoOnSpellCheckerCheckControlInContainer(QObject* aControl, bool& aAllow, bool& aContinue);
  void DoOnSpellCheckerEnabledDictionariesLoaded();
  void DoOnSpellCheckerSpellFormAction(const QString& aWord, const QString& aReplacement, TXqvSpellFormAction aAction,
                                       bool aReplacingItemText);
  void DoOnSpellCheckerSpellingComplete(bool& aHandled);
  void FixUserDictionary();
  void ReadDictionaryFolder(const QString& aPath);
  bool IsUserDictionary(int aIndex) const;
  TXqvDictionaryInfo InfoFor(quint32 aLocaleId) const;
  bool OOoExtractZipFile(const QString& anArchive, const QString& aFolder);
  bool OOoLoadXcuFile(const QString& aFileName, TInstallation& anInstallation);
  bool OOoInstallFiles(TInstallation& anInstallation);
  void NotifyError(const QString& aMessage);
  template <class F>
  auto Traced(const QString& aTitleFmt, const QVariantList& aArgs, F&& aBody) -> decltype(aBody());
  void LogFailure(const QString& aTitleFmt, const QVariantList& aArgs = {});

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::map<quint32, TXqvDictionaryInfo> FDictionaryList;
  std::unique_ptr<TXqvSpellChecker> FSpellChecker;
  bool FUpdatingLiveSpell = false;
  std::optional<TXqvEventSubscription<TXqvEvent<>>> FUserPathChanged;
};

extern TXqvDictionaries* XqvDictionaries;
