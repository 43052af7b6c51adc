/*
 * Keeps the spell checker's dictionaries in step with the info files of the system and user
 * folders, and live spelling in step with the active set. ReloadDictionaries empties both sides,
 * reads the folders into FDictionaryList and creates one checker dictionary per locale id plus the
 * user dictionary; the locale id links the two sides from then on. Methods that change the active
 * set pause live spelling, switch dictionaries and finish with _NotifyActiveDictionariesChange.
 * InstallOOoDictionay unpacks an extension package into a temporary folder, copies its files to
 * the user folder and reloads.
 */
#include "u_Cli_Func_Dictionaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <climits>

#include "RVZip.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Xml_OOoDictionaries.h"

TXqvDictionaries* XqvDictionaries = nullptr;

// Returns a reference so that another module can assign the function that finds the current
// control. Until then the hook is empty, and calling an empty std::function throws, so callers
// test it first. As a function-local static it exists whenever it is first asked for, whatever the
// order of static initialisation.
TXqvDictionariesDefaultControl& XqvDictionariesDefaultControlHook() {
  static TXqvDictionariesDefaultControl hook;
  return hook;
}

QString XqvDictionaryLocaleDisplayName(quint32 aLocaleId) {
  const QString unknown = QStringLiteral("<unknown>");
  // The locale helper takes an int, so ids above INT_MAX are turned away before the cast could
  // change their value.
  if (aLocaleId == 0 || aLocaleId > quint32(INT_MAX)) return unknown;
  const QLocale l = XqvLocaleOfLanguageId(int(aLocaleId));
  // QLocale::C here means that the id gave no real language. Otherwise the name is the language
  // with its territory, as in "French (France)", or the language alone when the locale has no
  // territory.
  if (l.language() == QLocale::C) return unknown;
  QString name = QLocale::languageToString(l.language());
  if (l.territory() != QLocale::AnyTerritory)
    name += QStringLiteral(" (") + QLocale::territoryToString(l.territory()) + QLatin1Char(')');
  return name;
}

namespace {

const QString kSection = QStringLiteral("dictionary");
const QString kXcuFile = QStringLiteral("dictionaries.xcu");

QString BoolText(bool aValue) { return aValue ? QStringLiteral("True") : QStringLiteral("False"); }

// An empty path stays empty: with a slash added, a folder that is not set would turn into the root
// of the file system.
QString WithSlash(const QString& aPath) {
  return aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

// An info file: a byte-order mark chooses the encoding, UTF-8 otherwise. A
// missing file reads as an empty document.
void LoadInfoFile(const QString& aPath, TXqvIniDocument& aDocument) {
  aDocument.Clear();
  QFile f(aPath);
  // Missing and unreadable are kept apart: a missing file returns quietly, which lets
  // OOoInstallFiles start a new one, while a file that exists but cannot be opened throws.
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aPath, f.errorString()));
  const QByteArray bytes = f.readAll();
  const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
  aDocument.LoadFromText(decoder.decode(bytes));
}

// Decimal digits only (no sign, no hexadecimal); 0 otherwise.
quint32 DecimalLocaleId(const QString& aText) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
  if (!digits.match(aText).hasMatch()) return 0;
  bool ok = false;
  const quint32 v = aText.toUInt(&ok);
  return ok ? v : 0;
}

// Month and day may have one digit, and the time is set to midnight. A text that fits the pattern
// but is no real date, such as one with month 13, falls back to the current time just like a
// missing text.
QDateTime UpdatedDate(const QString& aText) {
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
  const QRegularExpressionMatch m = form.match(aText);
  if (m.hasMatch()) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
  }
  return QDateTime::currentDateTime();
}

// Names a sibling of the info file. Only the last extension is replaced, so "fr.classic.info" with
// ".dic" gives "fr.classic.dic" in the same folder.
QString WithExtension(const QFileInfo& anInfo, const char* anExtension) {
  return anInfo.absolutePath() + QLatin1Char('/') + anInfo.completeBaseName() + QLatin1String(anExtension);
}

// Copies a file over any file of the target name (written whole or not at all).
void CopyOverwriting(const QString& aSource, const QString& aTarget) {
  QFile in(aSource);
  if (!in.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aSource, in.errorString()));
  const QByteArray bytes = in.readAll();
  QSaveFile out(aTarget);
  // The conditions run in order, so commit is reached only after every byte was written. A
  // QSaveFile destroyed without a commit leaves an existing target as it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aTarget, out.errorString()));
}

// The extracted package's folder, removed when the installation ends.
class TPackageFolder {
 public:
  // The random part of the name gives each installation its own path. Only the path is obtained
  // here; OOoExtractZipFile creates the folder if it is not there.
  TPackageFolder(IXqvServiceFiles& aFiles)
      : FFiles(aFiles),
        FPath(aFiles.TempPath_GetVolatile(QStringLiteral("Dictionaries/") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces))) {}
  ~TPackageFolder() { FFiles.DeleteDirectory(FPath, false); }
  const QString& Path() const { return FPath; }

 private:
  // Held by reference, so the files service has to outlive this object, whose destructor still
  // calls it.
  IXqvServiceFiles& FFiles;
  QString FPath;
};

}  // namespace

// The state one installation's steps share.
struct TXqvDictionaries::TInstallation {
  // The archive's path as the caller gave it; its base name becomes the name of the installed
  // files.
  QString Package;
  QString Folder;  // ends with "/"
  // Locations and Locales are the raw texts from the package's description, set by OOoLoadXcuFile
  // and split at spaces by OOoInstallFiles.
  QString Locations;
  QString Locales;
};

// Runs the body and hands back its result; the decltype return type lets bodies with and without a
// value share this wrapper. A failure is logged under the title and rethrown, so callers still see
// it. Methods that must swallow a failure use their own try block instead.
template <class F>
auto TXqvDictionaries::Traced(const QString& aTitleFmt, const QVariantList& aArgs, F&& aBody) -> decltype(aBody()) {
  try {
    return aBody();
  } catch (...) {
    LogFailure(aTitleFmt, aArgs);
    throw;
  }
}

void TXqvDictionaries::LogFailure(const QString& aTitleFmt, const QVariantList& aArgs) {
  try {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitleFmt, aArgs);
  } catch (...) {
    // Logging never adds a failure of its own.
  }
}

void TXqvDictionaries::NotifyError(const QString& aMessage) {
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtError, {mbOK}, -1);
}

// --- Life cycle ------------------------------------------------------------------------

TXqvDictionaries::TXqvDictionaries() {
  // TryResolve may leave a service null, and the methods test for that: without notifications
  // messages are dropped, without options no folder is read.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  // The checker has to exist before DoInitSpellChecker sets its handlers and before the path
  // subscription, whose callback reloads into it. No dictionary is loaded by the constructor; that
  // waits for a call of ReloadDictionaries.
  FSpellChecker = std::make_unique<TXqvSpellChecker>();
  DoInitSpellChecker();
  if (FOptionsSettings)
    FUserPathChanged.emplace(FOptionsSettings->OnDictionariesUserPathChanged(), [this] { ReloadDictionaries(); });
}

TXqvDictionaries::~TXqvDictionaries() {
  // The subscription goes first, so that a path change can no longer start a reload while the
  // checker is being taken down. ClearRules needs the checker alive and therefore comes before its
  // reset.
  FUserPathChanged.reset();
  FSpellChecker->ClearRules();
  FSpellChecker.reset();
  FDictionaryList.clear();
}

void TXqvDictionaries::DoInitSpellChecker() {
  Traced(QStringLiteral("TXqvDictionaries.DoInitSpellChecker"), {}, [&] {
    TXqvSpellChecker& s = *FSpellChecker;
    // With threaded loading, LoadDictionaries can return before the dictionaries are usable;
    // OnEnabledDictionariesLoaded reports when they are. The handlers capture this, which is sound
    // because this object owns the checker and destroys it in its own destructor.
    s.UseThreadedLoad = true;
    s.CheckAsYouTypeOptions().SetActive(true);
    s.OnAutoCorrectStart = [this](QObject* c, bool& allow) { DoOnSpellCheckerAutoCorrectStart(c, allow); };
    s.OnCheckAsYouTypeStart = [this](QObject* c, bool& allow) { DoOnSpellCheckerCheckAsYouTypeStart(c, allow); };
    s.OnCheckControlInContainer = [this](QObject* c, bool& allow, bool& goOn) {
      DoOnSpellCheckerCheckControlInContainer(c, allow, goOn);
    };
    s.OnEnabledDictionariesLoaded = [this] { DoOnSpellCheckerEnabledDictionariesLoaded(); };
    s.OnSpellFormAction = [this](const QString& w, const QString& r, TXqvSpellFormAction a, bool replacing) {
      DoOnSpellCheckerSpellFormAction(w, r, a, replacing);
    };
    s.OnSpellingComplete = [this](bool& handled) { DoOnSpellCheckerSpellingComplete(handled); };
  });
}

// --- Checker events ------------------------------------------------------------------------

void TXqvDictionaries::DoOnSpellCheckerAutoCorrectStart(QObject* aControl, bool& aAllow) {
  // A negative tag takes a control out of spelling; a null control is refused as well.
  aAllow = aControl && XqvSpellingControlTag(aControl) >= 0;
}

void TXqvDictionaries::DoOnSpellCheckerCheckAsYouTypeStart(QObject* aControl, bool& aAllow) {
  aAllow = aControl && XqvSpellingControlTag(aControl) >= 0;
}

void TXqvDictionaries::DoOnSpellCheckerCheckControlInContainer(QObject* aControl, bool& aAllow, bool& aContinue) {
  aAllow = true;
  aContinue = true;
  // Here a negative tag clears both flags, so the control is not checked and aContinue is false
  // too.
  if (XqvSpellingControlTag(aControl) < 0) aAllow = aContinue = false;
}

void TXqvDictionaries::DoOnSpellCheckerEnabledDictionariesLoaded() {
  // Passes false because the end of loading changes nothing about the choice of dictionaries, so
  // the project must not become modified by it.
  Traced(QStringLiteral("TXqvDictionaries.DoOnSpellCheckerEnabledDictionariesLoaded"), {},
         [&] { _NotifyActiveDictionariesChange(this, false); });
}

void TXqvDictionaries::DoOnSpellCheckerSpellFormAction(const QString& aWord, const QString& aReplacement,
                                                      TXqvSpellFormAction aAction, bool aReplacingItemText) {
  Traced(QStringLiteral("TXqvDictionaries.DoOnSpellCheckerSpellFormAction(SENDER, \"%s\", \"%s\", ACTION, %s)"),
         {aWord, aReplacement, BoolText(aReplacingItemText)}, [&] {
           // Ignoring all occurrences or adding a word changes how that word is judged wherever
           // else it stands, so the current control validates it again. The other actions need no
           // such pass.
           if (aAction != rvdxIgnoreAll && aAction != rvdxAdd) return;
           const TXqvDictionariesDefaultControl& hook = XqvDictionariesDefaultControlHook();
           IXqvLiveSpellingView* control = nullptr;
           // Three things must hold: a hook is set, it reports success, and it delivered a
           // control. Success with a null control is possible, so the pointer is tested too.
           if (hook && hook(control) && control) control->LiveSpellingValidateWord(aWord);
         });
}

void TXqvDictionaries::DoOnSpellCheckerSpellingComplete(bool& aHandled) {
  Traced(QStringLiteral("TXqvDictionaries.DoOnSpellCheckerSpellingComplete"), {}, [&] {
    // Set before the service is tested, so the event counts as handled even when no message can be
    // shown.
    aHandled = true;
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("The spelling check is complete."), mtInformation, {mbOK}, -1);
  });
}

// --- Active set ------------------------------------------------------------------------

bool TXqvDictionaries::IsUserDictionary(int aIndex) const {
  return FSpellChecker->Dictionaries(aIndex).IsUserDictionary();
}

void TXqvDictionaries::_NotifyActiveDictionariesChange(const void*, bool doSetProjectAsModified) {
  Traced(QStringLiteral("TXqvDictionaries._NotifyActiveDictionariesChange(SENDER, %s)"),
         {BoolText(doSetProjectAsModified)}, [&] {
           // The order matters: FixUserDictionary may still change the active set, the rules are
           // then updated from the final set, and subscribers are told last so that they find
           // everything in place.
           FixUserDictionary();
           FSpellChecker->UpdateRules();
           if (doSetProjectAsModified && XqvProjects) XqvProjects->SetProjectModified(true);
           if (FSvcEvents) FSvcEvents->OnActiveDictionariesChange().Invoke();
         });
}

// Keeps the user dictionary active only while it has company. The count includes the user
// dictionary itself and dictionaries that are disabled: with a count of 1 an active user
// dictionary is switched off, with 3 an inactive one is switched on. Only the first user
// dictionary found is treated.
void TXqvDictionaries::FixUserDictionary() {
  Traced(QStringLiteral("TXqvDictionaries.FixUserDictionary"), {}, [&] {
    TXqvSpellChecker& s = *FSpellChecker;
    for (int i = 0; i < s.DictionaryCount(); ++i) {
      TXqvSpellCheckerDictionary& d = s.Dictionaries(i);
      if (!d.IsUserDictionary()) continue;
      if (d.Active() && s.DictionaryCount() <= 1)
        d.SetEnabled(false);
      else if (!d.Active() && s.DictionaryCount() > 1)
        d.Activate();
      return;
    }
  });
}

// Stores the active language ids as decimal texts, the same form that EnableDictionaries compares
// with. The user dictionary is left out because FixUserDictionary derives its state. Without a
// project object or its metadata nothing is stored.
void TXqvDictionaries::_SaveToProject() {
  Traced(QStringLiteral("TXqvDictionaries._SaveToProject"), {}, [&] {
    QStringList ids;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
      const TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
      if (d.Active() && !d.IsUserDictionary()) ids << QString::number(d.Language());
    }
    if (XqvProjects && XqvProjectsMeta)
      XqvProjectsMeta->SetItemMetaListValue(XqvProjects->GetProjectId(), QStringLiteral("ActiveDictionaryList"), ids);
  });
}

// Empties both the info list and the checker. Unlike most methods here it logs a failure without
// rethrowing, so a reload that starts with it carries on.
void TXqvDictionaries::ClearDictionaries() {
  try {
    PauseLiveSpell();
    FDictionaryList.clear();
    // Counts down because deleting an entry moves the later ones forward; counting up would skip
    // dictionaries.
    for (int i = FSpellChecker->DictionaryCount() - 1; i >= 0; --i) {
      FSpellChecker->Dictionaries(i).SetEnabled(false);
      FSpellChecker->DeleteDictionary(i);
    }
    _NotifyActiveDictionariesChange(this, true);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvDictionaries.ClearDictionaries"));
  }
}

void TXqvDictionaries::DisableAllDictionaries() {
  Traced(QStringLiteral("TXqvDictionaries.DisableAllDictionaries"), {}, [&] {
    PauseLiveSpell();
    // Counts down because a disabled dictionary drops out of the active set, which would shift the
    // entries behind it.
    for (int i = FSpellChecker->ActiveDictionaryCount() - 1; i >= 0; --i)
      FSpellChecker->ActiveDictionaries(i).SetEnabled(false);
    _NotifyActiveDictionariesChange(this, true);
  });
}

bool TXqvDictionaries::EnableDictionaries(const QStringList& aLocalIdList, bool DisabledOthers) {
  // True means that as many dictionaries were activated as the list has entries. For "1036" and
  // "1031" with only 1036 present the answer is false, yet 1036 stays active. A repeated id also
  // gives false, since it adds to the size but activates one dictionary. An empty list gives true
  // and, with DisabledOthers, switches every language dictionary off.
  return Traced(QStringLiteral("TXqvDictionaries.EnableDictionaries(LIST, %s)"), {BoolText(DisabledOthers)}, [&] {
    PauseLiveSpell();
    int activated = 0;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
      if (IsUserDictionary(i)) continue;
      TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
      if (aLocalIdList.contains(QString::number(d.Language()))) {
        d.Activate();
        ++activated;
      } else if (DisabledOthers) {
        d.SetEnabled(false);
      }
    }
    // Needed after PauseLiveSpell, which turned checking as you type off; this call decides again
    // which kind of live spelling runs.
    UpdateLiveSpell();
    _NotifyActiveDictionariesChange(this, true);
    return activated == aLocalIdList.size();
  });
}

bool TXqvDictionaries::EnableDictionary(quint32 aLocaleId, bool DisabledOthers) {
  return Traced(QStringLiteral("TXqvDictionaries.EnableDictionary(%d, %s)"),
                {qint64(aLocaleId), BoolText(DisabledOthers)}, [&] {
                  PauseLiveSpell();
                  bool found = false;
                  for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
                    if (IsUserDictionary(i)) continue;
                    TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
                    // The loop does not stop at the match, because with DisabledOthers the
                    // remaining dictionaries still have to be switched off. That also happens when
                    // the id is not found, in which case the result is false.
                    if (d.Language() == aLocaleId) {
                      d.Activate();
                      found = true;
                    } else if (DisabledOthers) {
                      d.SetEnabled(false);
                    }
                  }
                  UpdateLiveSpell();
                  _NotifyActiveDictionariesChange(this, true);
                  return found;
                });
}

void TXqvDictionaries::SwitchDictionaryStatus(quint32 aLocalId) {
  Traced(QStringLiteral("TXqvDictionaries.SwitchDictionaryStatus(%d)"), {qint64(aLocalId)}, [&] {
    PauseLiveSpell();
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
      if (IsUserDictionary(i)) continue;
      TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
      if (d.Language() != aLocalId) continue;
      if (d.Active())
        d.SetEnabled(false);
      else
        d.Activate();
      // One dictionary at most is switched. An id that matches nothing switches none, but live
      // spelling is still restarted and the change announced.
      break;
    }
    UpdateLiveSpell();
    _NotifyActiveDictionariesChange(this, true);
  });
}

// --- Queries ------------------------------------------------------------------------
//
// The counts leave out the user dictionary by what it is, not by its
// position: it may still be loading, or its file may be unreadable, while a
// language dictionary is active.

int TXqvDictionaries::GetActiveDictionariesCount() {
  return Traced(QStringLiteral("TXqvDictionaries.GetActiveDictionariesCount"), {}, [&] {
    int n = 0;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i)
      if (!IsUserDictionary(i) && FSpellChecker->Dictionaries(i).Active()) ++n;
    return n;
  });
}

int TXqvDictionaries::GetDictionariesCount() {
  return Traced(QStringLiteral("TXqvDictionaries.GetDictionariesCount"), {}, [&] {
    int n = 0;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i)
      if (!IsUserDictionary(i)) ++n;
    return n;
  });
}

// Returns a copy, so callers can set name and active without altering FDictionaryList. An unknown
// id gives a default record.
TXqvDictionaryInfo TXqvDictionaries::InfoFor(quint32 aLocaleId) const {
  const auto it = FDictionaryList.find(aLocaleId);
  return it == FDictionaryList.end() ? TXqvDictionaryInfo() : it->second;
}

TXqvDictionaryInfoArray TXqvDictionaries::GetActiveDictionariesList() {
  return Traced(QStringLiteral("TXqvDictionaries.GetActiveDictionariesList"), {}, [&] {
    TXqvDictionaryInfoArray r;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
      const TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
      if (d.IsUserDictionary() || !d.Active()) continue;
      TXqvDictionaryInfo info = InfoFor(d.Language());
      // The display name replaces the one from the info file, so lists show language and territory
      // whatever the dictionary's author wrote. The active flag comes from the checker, as
      // FDictionaryList does not follow it.
      info.name = XqvDictionaryLocaleDisplayName(d.Language());
      info.active = true;
      r << info;
    }
    return r;
  });
}

TXqvDictionaryInfoArray TXqvDictionaries::GetDictionariesList() {
  return Traced(QStringLiteral("TXqvDictionaries.GetDictionariesList"), {}, [&] {
    TXqvDictionaryInfoArray r;
    for (int i = 0; i < FSpellChecker->DictionaryCount(); ++i) {
      const TXqvSpellCheckerDictionary& d = FSpellChecker->Dictionaries(i);
      if (d.IsUserDictionary()) continue;
      TXqvDictionaryInfo info = InfoFor(d.Language());
      info.name = XqvDictionaryLocaleDisplayName(d.Language());
      info.active = d.Active();
      r << info;
    }
    // Names are compared by character code, so letter case counts; entries with equal names keep
    // the checker's order.
    std::stable_sort(r.begin(), r.end(),
                     [](const TXqvDictionaryInfo& a, const TXqvDictionaryInfo& b) { return a.name < b.name; });
    return r;
  });
}

TXqvDictionaryInfo TXqvDictionaries::GetDictionaryInfo(quint32 aLocalId) {
  return Traced(QStringLiteral("TXqvDictionaries.GetDictionaryInfo(%d)"), {qint64(aLocalId)}, [&] {
    TXqvDictionaryInfo r = InfoFor(aLocalId);
    r.active = false;
    // An active dictionary is answered from the active list and carries the display name. For an
    // inactive one the record read from the info file is returned, with that file's own name.
    for (const TXqvDictionaryInfo& a : GetActiveDictionariesList())
      if (a.localeid == aLocalId) return a;
    return r;
  });
}

// --- Reload ------------------------------------------------------------------------

void TXqvDictionaries::ReadDictionaryFolder(const QString& aPath) {
  // A folder that is not set or does not exist simply contributes no dictionaries.
  if (aPath.isEmpty() || !QFileInfo(aPath).isDir()) return;
  // Sorting by name fixes which file wins when two in one folder give the same locale: the later
  // one.
  const QFileInfoList files =
      QDir(aPath).entryInfoList({QStringLiteral("*.info")}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& file : files) {
    TXqvIniDocument info;
    try {
      LoadInfoFile(file.absoluteFilePath(), info);
    } catch (...) {
      // One unreadable info file costs its own dictionary, not the others.
      LogFailure(QStringLiteral("TXqvDictionaries.ReadDictionaryFolder(\"%s\")"), {file.absoluteFilePath()});
      continue;
    }
    const QStringList locales =
        XqvDelimitedTextParse(info.ReadString(kSection, QStringLiteral("locale")), QLatin1Char(','), QLatin1Char('"'), false);
    // One info file can serve several locales. With "1036,2060" it yields two entries that share
    // the same .dic and .aff files.
    for (const QString& entry : locales) {
      TXqvDictionaryInfo d;
      d.name = info.ReadString(kSection, QStringLiteral("name"));
      d.description = info.ReadString(kSection, QStringLiteral("description"));
      d.author = info.ReadString(kSection, QStringLiteral("author"));
      d.localeid = DecimalLocaleId(entry);
      d.dictionaryfile = WithExtension(file, ".dic");
      d.grammarfile = WithExtension(file, ".aff");
      d.updated = UpdatedDate(info.ReadString(kSection, QStringLiteral("updated")));
      // A later entry replaces an earlier one of the same id. As ReloadDictionaries reads the
      // system folder first, the user's dictionary takes precedence.
      FDictionaryList[d.localeid] = d;
    }
  }
}

bool TXqvDictionaries::ReloadDictionaries() {
  return Traced(QStringLiteral("TXqvDictionaries.ReloadDictionaries"), {}, [&] {
    // Everything from the last load has to go first, or each reload would add the same
    // dictionaries again. Since language dictionaries are added disabled, none is active
    // afterwards until one of the enabling methods is called.
    ClearDictionaries();
    QString userFolder;
    if (FOptionsSettings) {
      ReadDictionaryFolder(WithSlash(FOptionsSettings->GetDictionariesSystemPath()));
      userFolder = WithSlash(FOptionsSettings->GetDictionariesUserPath());
      ReadDictionaryFolder(userFolder);
    }
    TXqvSpellChecker& s = *FSpellChecker;
    for (const auto& [id, info] : FDictionaryList) {
      auto& d = s.AddDictionary<TXqvHunspellDictionary>();
      d.SetEnabled(false);
      d.SetDictionaryPath(info.dictionaryfile);
      d.SetGrammarPath(info.grammarfile);
      // The key of FDictionaryList becomes the checker's language, and InfoFor relies on that to
      // find the record again.
      d.SetLanguage(id);
    }
    auto& user = s.AddDictionary<TXqvUserSpellCheckerDictionary>();
    user.SetEnabled(true);
    // Without a user folder the path is left empty; joining would give a bare "custom.dic", which
    // refers to the current directory.
    user.SetDictionaryPath(userFolder.isEmpty() ? QString() : userFolder + QStringLiteral("custom.dic"));
    user.SetLanguage(0);
    // Called once all paths and languages are set. When loading ends, the checker's event
    // announces the active set again, in addition to the call below.
    s.LoadDictionaries();
    s.UpdateRules();
    UpdateLiveSpell();
    _NotifyActiveDictionariesChange(this, true);
    // Any return is a success; failures leave as exceptions, apart from those that the clearing,
    // folder and live spelling steps log themselves.
    return true;
  });
}

// --- Live spelling ------------------------------------------------------------------------

void TXqvDictionaries::PauseLiveSpell() {
  // Failures end in the log, so trouble with the editor cannot stop the change of dictionaries
  // that asked for the pause.
  try {
    const TXqvDictionariesDefaultControl& hook = XqvDictionariesDefaultControlHook();
    if (!hook) return;  // no general module yet
    IXqvLiveSpellingView* control = nullptr;
    hook(control);
    // The hook's result is not needed: if it delivers no control, the pointer stays null and
    // dynamic_cast of null gives null.
    if (auto* editor = dynamic_cast<IXqvLiveSpellingEditor*>(control)) editor->ClearLiveSpellingResults();
    FSpellChecker->CheckAsYouTypeOptions().SetActive(false);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvDictionaries.PauseLiveSpell"));
  }
}

void TXqvDictionaries::UpdateLiveSpell() {
  // A call that arrives while another is running is ignored. TReset clears the flag on every way
  // out, the early returns and exceptions included; a flag left set would block all later updates.
  if (FUpdatingLiveSpell) return;
  FUpdatingLiveSpell = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FUpdatingLiveSpell};
  try {
    const TXqvDictionariesDefaultControl& hook = XqvDictionariesDefaultControlHook();
    IXqvLiveSpellingView* control = nullptr;
    if (!hook || !hook(control)) return;  // no general module or no panel yet
    TXqvCheckAsYouTypeOptions& cayt = FSpellChecker->CheckAsYouTypeOptions();
    // The hook succeeded but there is no control, so the checker's own checking as you type is
    // turned on for whatever else is edited.
    if (!control) {
      cayt.SetActive(true);
      return;
    }
    auto* editor = dynamic_cast<IXqvLiveSpellingEditor*>(control);
    // An editor with the focus does its own live spelling, so checking as you type is switched off
    // to keep the two from working at once. The rules are updated before the editor starts, and it
    // starts only with an active language dictionary, as the user dictionary is not counted.
    if (editor && editor->FocusedEx()) {
      cayt.SetActive(false);
      FSpellChecker->UpdateRules();
      if (GetActiveDictionariesCount() >= 1) editor->StartLiveSpelling();
    } else {
      // Away from a focused editor the roles swap: old marks are cleared and checking as you type
      // takes over.
      if (editor) editor->ClearLiveSpellingResults();
      cayt.SetActive(true);
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvDictionaries.UpdateLiveSpell"));
  }
}

// --- Installation of extension packages ------------------------------------------------
//
// Each package is extracted into a fresh, empty folder of its own that is
// removed afterwards, so nothing an earlier package left behind can be
// installed with a later one.

bool TXqvDictionaries::InstallOOoDictionay(const QString& aFileName) {
  return Traced(QStringLiteral("TXqvDictionaries.InstallOOoDictionay(\"%s\")"), {aFileName}, [&] {
    if (aFileName.isEmpty() || !QFileInfo::exists(aFileName)) {
      NotifyError(XqvTr("The specified dictionary can't be found. Please make sure the dictionary file exists and "
                        "is readable."));
      return false;
    }
    if (!FSvcFiles) throw EInvalidOperation(QStringLiteral("No files service for the extraction folder"));
    // Lives until the lambda ends, on every return and on exceptions. Whatever is to last must be
    // in the user folder by then.
    const TPackageFolder folder(*FSvcFiles);
    TInstallation state{aFileName, folder.Path(), {}, {}};
    if (!OOoExtractZipFile(aFileName, state.Folder)) {
      NotifyError(XqvTr("The specified dictionary file couldn't be extracted. Please make sure to specify a valid "
                        "OpenOffice.org dictionary file."));
      return false;
    }
    // Each step runs only if the one before succeeded, because OOoInstallFiles needs the locations
    // and locales that OOoLoadXcuFile stores in state. These two steps tell the user about their
    // own failures; the extraction step only logs, which is why its message is given above.
    if (OOoLoadXcuFile(state.Folder + kXcuFile, state) && OOoInstallFiles(state)) return ReloadDictionaries();
    return false;
  });
}

bool TXqvDictionaries::OOoExtractZipFile(const QString& anArchive, const QString& aFolder) {
  try {
    if (!QFileInfo::exists(anArchive)) return false;
    if (!QDir(aFolder).exists() && !QDir().mkpath(aFolder)) return false;
    // The closing slash matters for the prefix test below: with root "/t/p/" a path in "/t/pq"
    // does not match, which it would without the slash.
    const QString root = WithSlash(QDir(aFolder).absolutePath());
    TRVZipUnpacker zip;
    if (!zip.OpenZipFile(anArchive)) throw EInOutError(zip.LastError());
    for (int i = 0; i < zip.FileCount(); ++i) {
      const QString name = QString::fromUtf8(zip.FileNames(i));
      // Cleaning resolves ".." before the comparison: with root "/t/p/" the name "../x" becomes
      // "/t/x" and is rejected. A slash is added to the path when comparing so that an entry for
      // the root folder itself, cleaned to "/t/p", still matches.
      const QString path = QDir::cleanPath(root + name);
      // The reader refuses names that leave the folder; this stays true for
      // whatever the file system makes of the name.
      if (!TRVZipUnpacker::IsSafeEntryName(zip.FileNames(i)) || !QString(path + QLatin1Char('/')).startsWith(root))
        throw EInOutError(QStringLiteral("The entry \"%1\" leaves the folder").arg(name));
      // A closing slash marks a folder entry, which has no content to write.
      if (name.endsWith(QLatin1Char('/'))) {
        if (!QDir().mkpath(path)) throw EInOutError(QStringLiteral("Cannot create \"%1\"").arg(path));
        continue;
      }
      QByteArray content;
      if (!zip.ExtractBytes(i, content)) throw EInOutError(zip.LastError());
      // An archive can list a file without an entry for its folder, so the parent is created here
      // in any case.
      if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EInOutError(QStringLiteral("Cannot create the folder of \"%1\"").arg(path));
      QFile out(path);
      // A short write counts as a failure. One failing entry ends the whole extraction, and what
      // was already written goes away with the temporary folder.
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, out.errorString()));
    }
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvDictionaries.InstallOOoDictionay.OOoExtractZipFile(\"%s\", \"%s\")"),
               {anArchive, aFolder});
    return false;
  }
}

bool TXqvDictionaries::OOoLoadXcuFile(const QString& aFileName, TInstallation& anInstallation) {
  try {
    if (!QFileInfo(aFileName).isFile()) {
      NotifyError(Format(XqvTr("The specified dictionary is invalid. The %s file does not exist."), {kXcuFile}));
      return false;
    }
    pugi::xml_document document;
    std::shared_ptr<IXMLComponentdataType> root;
    try {
      QFile f(aFileName);
      if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aFileName, f.errorString()));
      QString text = QString::fromUtf8(f.readAll());
      // Dropping the prefix from the text turns names such as "oor:name" into "name", so the
      // reader need not deal with the namespace. The replacement is textual and also reaches
      // values.
      text.remove(QStringLiteral("oor:"), Qt::CaseInsensitive);
      text.remove(QChar(0xFEFF));
      XqvXmlLoad(document, text);
      root = GetComponentDataRoot(document);
      if (!root) throw EXqvXmlException(QStringLiteral("The root element is not \"component-data\""));
    } catch (...) {
      NotifyError(Format(XqvTr("The specified dictionary couldn't be loaded: error while loading the %s file."),
                         {kXcuFile}));
      // The user has been told at this point; the outer handler adds the log entry and turns the
      // failure into false.
      throw;
    }
    const std::shared_ptr<IXMLNodeType> services = root->GetNode();
    if (services->GetNode()->Count() == 0) {
      NotifyError(Format(XqvTr("The specified dictionary couldn't be loaded: the %s file structure is invalid."),
                         {kXcuFile}));
      return false;
    }
    // Only the first child node is searched; its own children are the dictionary entries.
    const std::shared_ptr<IXMLNodeTypeList> entries = services->GetNode()->Get_Item(0)->GetNode();
    for (int i = 0; i < entries->Count(); ++i) {
      // Declared inside the loop so that an entry lacking a property does not inherit the value of
      // the entry before it.
      QString locations, locales, format;
      const std::shared_ptr<IXMLPropTypeList> props = entries->Get_Item(i)->GetProp();
      for (int j = 0; j < props->Count(); ++j) {
        const std::shared_ptr<IXMLPropType> p = props->Get_Item(j);
        const QString name = p->GetName();
        if (name == QLatin1String("Locations"))
          locations = p->GetValue();
        else if (name == QLatin1String("Format"))
          format = p->GetValue();
        else if (name == QLatin1String("Locales"))
          locales = p->GetValue();
      }
      // The first entry of this format decides. If its locations or locales are blank the result
      // is false, and later entries are not tried.
      if (format == QLatin1String("DICT_SPELL")) {
        anInstallation.Locations = locations;
        anInstallation.Locales = locales;
        return !locations.trimmed().isEmpty() && !locales.trimmed().isEmpty();
      }
    }
    return false;  // no spelling dictionary in the package: nothing to say
  } catch (...) {
    LogFailure(QStringLiteral("TXqvDictionaries.InstallOOoDictionay.OOoLoadXcuFile(\"%s\")"), {aFileName});
    return false;
  }
}

bool TXqvDictionaries::OOoInstallFiles(TInstallation& anInstallation) {
  const QStringList locations = XqvDelimitedTextParse(anInstallation.Locations, QLatin1Char(' '), QLatin1Char('"'), false);
  const QStringList locales = XqvDelimitedTextParse(anInstallation.Locales, QLatin1Char(' '), QLatin1Char('"'), false);
  QStringList ids;
  for (const QString& locale : locales) {
    // Unknown locales are passed over; the package is refused only when none is recognised. A list
    // of one known and one unknown locale is installed for the known one.
    const TXqvLocaleInfo info = FindLocaleInfo(locale);
    if (info.Lcid > 0) ids << QString::number(info.Lcid);
  }
  if (ids.isEmpty()) {
    NotifyError(
        Format(XqvTr("The locales specified by this dictionary are invalid or unknown: \"%s\"."), {anInstallation.Locales}));
    return false;
  }
  try {
    if (!FOptionsSettings) throw EInvalidOperation(QStringLiteral("No dictionaries folder is set"));
    const QString userFolder = WithSlash(FOptionsSettings->GetDictionariesUserPath());
    // All files of the package are renamed after the archive: from "dict-fr.oxt", "fr.aff" and
    // "fr.dic" become "dict-fr.aff" and "dict-fr.dic". ReadDictionaryFolder depends on this, as it
    // derives both names from "dict-fr.info".
    const QString base = QFileInfo(anInstallation.Package).completeBaseName();
    // The canonical form resolves symbolic links. The source files are compared in that form too,
    // so a link in the temporary path does not make them look foreign.
    const QString packageRoot = QFileInfo(anInstallation.Folder).canonicalFilePath() + QLatin1Char('/');
    for (const QString& location : locations) {
      // Only the last part of the location is searched for a dot, so "%origin%/v1.2/fr" has no
      // extension rather than ".2/fr".
      const QString lastPart = location.section(QLatin1Char('/'), -1);
      const qsizetype dot = lastPart.lastIndexOf(QLatin1Char('.'));
      const QString extension = dot < 0 ? QString() : lastPart.mid(dot);
      QString source = location;
      // Folder already ends with a slash, so "%origin%/fr.aff" gets a double one; the canonical
      // path below removes it.
      source.replace(QStringLiteral("%origin%"), anInstallation.Folder, Qt::CaseInsensitive);
      const QFileInfo sourceInfo(source);
      const QString canonical = sourceInfo.canonicalFilePath();
      // The canonical path is empty for a file that does not exist. A location outside the
      // extracted folder fails the prefix test, so only files that came with the package are
      // copied.
      if (!sourceInfo.isFile() || canonical.isEmpty() || !canonical.startsWith(packageRoot))
        throw EInOutError(QStringLiteral("\"%1\" is not a file of the dictionary package").arg(location));
      CopyOverwriting(canonical, userFolder + base + extension);
    }
    // Written after all copies: dictionaries are found by their info file, so a copy that fails
    // leaves no new entry behind.
    const QString infoPath = userFolder + base + QStringLiteral(".info");
    TXqvIniDocument info;
    // Reading the existing file first preserves its other values, such as name and author, when a
    // package is installed again; only the locale value is replaced.
    LoadInfoFile(infoPath, info);
    // Joined by commas, the form ReadDictionaryFolder splits, for example "1036,2060".
    info.Write(kSection, QStringLiteral("locale"), ids.join(QLatin1Char(',')));
    info.Save(infoPath);
    return true;
  } catch (...) {
    // Reports and returns false instead of throwing, so the caller skips the reload and the loaded
    // dictionaries stay as they are.
    NotifyError(Format(XqvTr("The specified dictionary couldn't be installed. Make sure that you have write access to "
                             "the dictionaries' path defined in Scrivane's \"File\" / \"Options\" menu. Error "
                             "message: \"%s\"."),
                       {XqvExceptionMessage(std::current_exception())}));
    LogFailure(QStringLiteral("TXqvDictionaries.InstallOOoDictionay.OOoInstallFiles"));
    return false;
  }
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvDictionaryInfo::StaticRtti() {
  using T = TXqvDictionaryInfo;
  // Built once, on the first call. Each quoted name is tied to its member here, so a new field of
  // the record stays invisible to scripts until it is added to this chain.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Dictionaries.TXqvDictionaryInfo"))
                                     .Field(QStringLiteral("name"), &T::name)
                                     .Field(QStringLiteral("description"), &T::description)
                                     .Field(QStringLiteral("author"), &T::author)
                                     .Field(QStringLiteral("updated"), &T::updated)
                                     .Field(QStringLiteral("localeid"), &T::localeid)
                                     .Field(QStringLiteral("dictionaryfile"), &T::dictionaryfile)
                                     .Field(QStringLiteral("grammarfile"), &T::grammarfile)
                                     .Field(QStringLiteral("active"), &T::active)
                                     .Build();
  return t;
}
