#include "Xqv.Cli.Services.Localization.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"

namespace {

const QString LanguageKey = QStringLiteral("Language");
constexpr int PrimaryLangMask = 0x3FF;
constexpr int SerbianCyrillic = 3098;

TXqvWebLinks& ActiveWebLinks() {
  static TXqvWebLinks links = XqvWebLinksFor(9);
  return links;
}

const TXqvWindowsLocale* FindLocale(int aLcid) {
  for (const TXqvWindowsLocale& l : XqvWindowsLocales())
    if (l.Lcid == aLcid) return &l;
  return nullptr;
}

const TXqvWindowsLocale* FindPrimary(int aPrimary) {
  for (const TXqvWindowsLocale& l : XqvWindowsLocales())
    if ((l.Lcid & PrimaryLangMask) == aPrimary) return &l;
  return nullptr;
}

QString CountryCode(const TXqvWindowsLocale& l) {
  return QLatin1String(l.Iso639) + QLatin1Char('-') + QLatin1String(l.Iso3166);
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int LocaleOfCode(const QString& aValue) {
  QString v = aValue;
  if (v.startsWith(QLatin1Char('.'))) v.remove(0, 1);
  if (v.isEmpty()) return 0;
  for (const TXqvWindowsLocale& l : XqvWindowsLocales())
    if (Same(v, QLatin1String(l.Abbreviation)) || Same(v, CountryCode(l))) return l.Lcid;
  // Only then the shorter forms, which name a language without its country:
  // the result is the primary language id.
  for (const TXqvWindowsLocale& l : XqvWindowsLocales())
    if (Same(v, QLatin1String(l.Abbreviation).chopped(1)) || Same(v, QLatin1String(l.Iso639)))
      return l.Lcid & PrimaryLangMask;
  return 0;
}

class TXqvCliServiceLocalization : public TXqvCliService, public IXqvCliServiceLocalization {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  ~TXqvCliServiceLocalization() override {
    if (FTranslator && QCoreApplication::instance()) QCoreApplication::removeTranslator(FTranslator.get());
    if (FInitialized) XqvSetActiveLangIdProvider(nullptr);
  }

  void Inject(xqv::di::Container& aContainer) override {
    FOptionsSettings = aContainer.Resolve<IXqvCliOptionsSettings>();
    FSvcEvents = aContainer.Resolve<IXqvCliServiceEvents>();
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
    // The code of this run: what was stored when the program started.
    try {
      TXqvIniDocument doc;
      doc.Load(XqvCliProgramIniPath());
      FStoredCode = doc.ReadString(QLatin1String(XqvCliProgramGroup), LanguageKey).trimmed();
    } catch (...) {
      LogFailure(QStringLiteral("TXqvCliServiceLocalization.ReadStoredCode"));
    }
  }

  void ClearRibbonCustomCaptionFromRegistry() override {
    try {
      const QString path = XqvCliBarsIniPath();
      if (!QFileInfo::exists(path)) return;
      TXqvIniDocument doc;
      doc.Load(path);
      bool changed = false;
      for (const QString& group : doc.GroupNames())
        for (const QString& key : doc.Keys(group))
          if (Same(key, QLatin1String("caption"))) {
            doc.DeleteKey(group, key);
            changed = true;
          }
      if (changed) doc.Save(path);
    } catch (...) {
      LogFailure(QStringLiteral("TXqvCliServiceLocalization.ClearRibbonCustomCaptionFromRegistry"));
    }
  }

  int ExtensionToLocale(const QString& aValue) override { return LocaleOfCode(aValue); }

  int GetActiveLangId(int aDefaultLangId) override {
    return FStoredCode.isEmpty() ? aDefaultLangId : ExtensionToLocale(FStoredCode);
  }

  QString GetLanguageCode(int aLcid, bool doGetShortFormat) override {
    const TXqvWindowsLocale* l = FindLocale(aLcid);
    const QString code = l ? QString::fromLatin1(l->Name).toLower() : QStringLiteral("en-us");
    return doGetShortFormat ? code.section(QLatin1Char('-'), 0, 0) : code;
  }

  int GetLanguageCodePage(int) override { return -1; }

  const QList<TXqvLanguageListItem>& GetLanguageList() override { return FLanguageList; }

  QStringList GetLanguageResourceList() override {
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("xqv10");
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    QStringList codes = XqvCliLanguageResourceList(folder, program);
    if (codes.isEmpty()) codes = XqvCliLanguageResourceList(GetDocumentsFolderPath() + QStringLiteral("Sisulizer"), program);
    return codes;
  }

  QString GetWindowsLocaleName(int aLocale, bool DoUseNative, const QString& aCode) override {
    if (aLocale == 26 && Same(aCode, QLatin1String("sr"))) aLocale = SerbianCyrillic;
    const TXqvWindowsLocale* exact = FindLocale(aLocale);
    const TXqvWindowsLocale* lang = exact ? exact : FindPrimary(aLocale & PrimaryLangMask);
    const QString language =
        lang ? QString::fromUtf8(DoUseNative ? lang->NativeLanguage : lang->EnglishLanguage) : QString();
    QString country = exact ? QString::fromUtf8(DoUseNative ? exact->NativeCountry : exact->EnglishCountry) : QString();
    if ((aLocale >> 10) != 0 && !country.isEmpty()) {
      if (aLocale == 1034)
        country += DoUseNative ? QStringLiteral(", Alfabetización tradicional") : QStringLiteral(", ") + XqvTr("Traditional Sort");
      else if (aLocale == 3082)
        country += DoUseNative ? QStringLiteral(", Alfabetización internacional")
                               : QStringLiteral(", ") + XqvTr("International Sort");
      return language.isEmpty() ? country : language + QStringLiteral(" (") + country + QLatin1Char(')');
    }
    return language;
  }

  void InitLocalizationSystem() override {
    FLanguageList.clear();
    if (!FStoredCode.isEmpty()) {
      const int lcid = ExtensionToLocale(FStoredCode);
      const TXqvWindowsLocale* l = FindLocale(lcid);
      if (!l) l = FindPrimary(lcid);
      if (l) QLocale::setDefault(QLocale(QString::fromLatin1(l->Name).replace(QLatin1Char('-'), QLatin1Char('_'))));
      LoadTranslation();
    }
    const int active = GetActiveLangId(9);
    ActiveWebLinks() = XqvWebLinksFor(active);
    for (const TXqvWindowsLocale& l : XqvWindowsLocales())
      FLanguageList.append({GetWindowsLocaleName(l.Lcid, false, QString()), l.Lcid});
    // The rest of the program asks for the active language through these.
    const QString code = FStoredCode;
    const int codeLocale = code.isEmpty() ? 0 : ExtensionToLocale(code);
    XqvSetActiveLangIdProvider([code, codeLocale](int aDefault) { return code.isEmpty() ? aDefault : codeLocale; });
    const QString updateCheck = ActiveWebLinks().UpdateCheck;
    SetStringsLocalizationHook({[] { return true; }, [updateCheck] { return updateCheck; }});
    FInitialized = true;
  }

  bool IsInitialized() override { return FInitialized; }

  void LocalizeFormsAndModules() override { FSvcEvents->OnLocalizationNeeded().Invoke(); }

  void SaveAppLocaleToRegistry(const QString& aLocaleCode) override {
    try {
      FOptionsSettings->SetLanguageChangedSinceLastRun(true);
      TXqvIniDocument doc;
      doc.Load(XqvCliProgramIniPath());
      doc.Write(QLatin1String(XqvCliProgramGroup), LanguageKey, aLocaleCode.isEmpty() ? QStringLiteral(" ") : aLocaleCode);
      doc.Save(XqvCliProgramIniPath());
    } catch (...) {
      LogFailure(QStringLiteral("TXqvCliServiceLocalization.SaveAppLocaleToRegistry(\"%s\")"), {aLocaleCode});
    }
  }

 private:
  // The translation file of the stored code; English (built in) when the
  // file is missing or unreadable.
  void LoadTranslation() {
    // The code becomes part of a file name: only the forms a language code
    // takes, never a path.
    static const QRegularExpression codeForm(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z]{2,4})?$"));
    if (!QCoreApplication::instance() || !codeForm.match(FStoredCode).hasMatch()) return;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(program + QLatin1Char('_') + FStoredCode, QCoreApplication::applicationDirPath(),
                          QString(), QStringLiteral(".qm")))
      return;
    QCoreApplication::installTranslator(translator.get());
    FTranslator = std::move(translator);
  }

  void LogFailure(const QString& aTitle, const QVariantList& aArgs = {}) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, aArgs);
  }

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QString FStoredCode;
  bool FInitialized = false;
  QList<TXqvLanguageListItem> FLanguageList;
  std::unique_ptr<QTranslator> FTranslator;
};

}  // namespace

TXqvWebLinks XqvWebLinksFor(int aPrimaryLangId) {
  QString lang;
  switch (aPrimaryLangId) {
    case 7: lang = QStringLiteral("de/"); break;
    case 10: lang = QStringLiteral("es/"); break;
    case 12: lang = QStringLiteral("fr/"); break;
    default: break;
  }
  const QString site = QString::fromLatin1(cXqvProductWebSite) + lang;
  return {site,
          site + QStringLiteral("contact/"),
          site + QStringLiteral("download/"),
          site + QStringLiteral("update-check?version=%s&id=xqv10"),
          site + QStringLiteral("news/feed.xml"),
          site + QStringLiteral("news/?version=%s&id=xqv10"),
          site + QStringLiteral("news/rss.xml")};
}

const TXqvWebLinks& XqvWebLinks() { return ActiveWebLinks(); }

QStringList XqvCliLanguageResourceList(const QString& aFolder, const QString& aProgramName) {
  QStringList codes;
  if (aFolder.isEmpty()) return codes;
  const QString base = aFolder + QLatin1Char('/') + aProgramName + QLatin1Char('_');
  const auto exists = [&](const QString& aCode) { return QFileInfo(base + aCode + QStringLiteral(".qm")).isFile(); };
  for (const TXqvWindowsLocale& l : XqvWindowsLocales()) {
    const QString iso = QLatin1String(l.Iso639);
    const QString abbr = QLatin1String(l.Abbreviation);
    const QString shortAbbr = abbr.chopped(1);
    // The language-only forms are shared by the locales of one language:
    // each is listed once.
    if (exists(iso) && !codes.contains(iso)) codes << iso;
    if (exists(CountryCode(l)) && !codes.contains(CountryCode(l))) codes << CountryCode(l);
    if (exists(abbr) && !codes.contains(abbr)) codes << abbr;
    if (!Same(shortAbbr, iso) && exists(shortAbbr) && !codes.contains(shortAbbr)) codes << shortAbbr;
  }
  return codes;
}

void RegisterServiceLocalization(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceLocalization, TXqvCliServiceLocalization>();
}
