/*
 * Turns a build's stored keys into two hexadecimal window masks, and moves whole records of
 * overrides in and out of those keys. Constant tables pair each key with a mask bit or a record
 * field, and the methods loop over them, so reading, resetting and writing use the same key names.
 * Reading lays non-empty values over a base record, and resetting stores the values that reading
 * skips. Each method logs a failure with its arguments and throws it on to the caller.
 */
#include "u_Cli_Func_BuildsMeta.h"

TXqvBuildsMeta* XqvBuildsMeta = nullptr;
TXqvBuildsMetaEx* XqvBuildsMetaEx = nullptr;

namespace {

// Default is the answer used for a build without the key, so changing it alters the mask of builds
// that never stored that button.
struct TMaskFlag {
  const char* Key;
  bool Default;
  quint32 Flag;
};

// The HTML Help window buttons (HHWIN_BUTTON_*).
constexpr TMaskFlag kButtons[] = {
    {"WinBtnShowHideVisible", true, 0x2},   {"WinBtnPreviousVisible", true, 0x4},
    {"WinBtnNextVisible", true, 0x8},       {"WinBtnStopVisible", false, 0x10},
    {"WinBtnRefreshVisible", false, 0x20},  {"WinBtnHomeVisible", true, 0x40},
    {"WinBtnLocateVisible", false, 0x800},  {"WinBtnOptionsVisible", true, 0x1000},
    {"WinBtnPrintVisible", true, 0x2000},   {"WinBtnJump1Visible", false, 0x40000},
    {"WinBtnJump2Visible", false, 0x80000},
};

// The member pointer lets one loop read or write different fields. A field added to the table
// below is at once covered by the get, reset and set methods; one left out is handled by none of
// them.
struct TDateTimeField {
  const char* Name;
  QString TXqvProjectDateTimeFormat::*Field;
};
constexpr TDateTimeField kDateTimeFields[] = {
    {"CurrentDateTime", &TXqvProjectDateTimeFormat::CurrentDateTime},
    {"Date", &TXqvProjectDateTimeFormat::Date},
    {"DateLong", &TXqvProjectDateTimeFormat::DateLong},
    {"Day", &TXqvProjectDateTimeFormat::Day},
    {"DayLong", &TXqvProjectDateTimeFormat::DayLong},
    {"Month", &TXqvProjectDateTimeFormat::Month},
    {"MonthLong", &TXqvProjectDateTimeFormat::MonthLong},
    {"Time", &TXqvProjectDateTimeFormat::Time},
    {"TimeLong", &TXqvProjectDateTimeFormat::TimeLong},
    {"Year", &TXqvProjectDateTimeFormat::Year},
    {"YearLong", &TXqvProjectDateTimeFormat::YearLong},
};

struct TSettingsField {
  const char* Name;
  QString TXqvProjectSettings::*Field;
};
// The names are parts of stored keys and need not match the field: "caption" holds Title and
// "iddefaulttopic" holds DefaultTopic. Changing a name here would leave values stored under the
// old key unread.
constexpr TSettingsField kSettingsTextFields[] = {
    {"caption", &TXqvProjectSettings::Title},         {"author", &TXqvProjectSettings::Author},
    {"iddefaulttopic", &TXqvProjectSettings::DefaultTopic}, {"version", &TXqvProjectSettings::Version},
    {"copyright", &TXqvProjectSettings::Copyright},   {"summary", &TXqvProjectSettings::Summary},
    {"comment", &TXqvProjectSettings::Comment},
};

// The prefix keeps these keys apart from the build's other settings; the field DayLong, for
// instance, is stored under "DateTimeOverride_DayLong".
QString DateTimeKey(const TDateTimeField& f) { return QStringLiteral("DateTimeOverride_") + QLatin1String(f.Name); }
QString SettingsKey(const char* aName) { return QStringLiteral("ProjectSettingsOverride_") + QLatin1String(aName); }
// Language and character set are integers, so they cannot sit in the text table; the get, reset
// and set methods each handle them after their loop.
const QString kLanguageKey = QStringLiteral("ProjectSettingsOverride_language");
const QString kCharsetKey = QStringLiteral("ProjectSettingsOverride_charset");

// Only the digits are raised to upper case, so the prefix keeps its small x. There is no padding:
// 0x40 gives "0x40".
QString HexMask(quint32 aMask) { return QStringLiteral("0x") + QString::number(aMask, 16).toUpper(); }
QString BoolWord(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

// Adds up the bits of the buttons that are switched on. If a build stores only WinBtnHomeVisible
// as false, the defaults lose 0x40 and the result is "0x300E".
QString TXqvBuildsMetaEx::GetChmButtonVisibilityHex(const QString& aBuildId) {
  try {
    quint32 mask = 0;
    for (const TMaskFlag& b : kButtons)
      if (GetItemMetaBoolValue(aBuildId, QLatin1String(b.Key), b.Default)) mask |= b.Flag;
    return HexMask(mask);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.GetChmButtonVisibilityHex(\"%s\")"), {aBuildId});
    throw;
  }
}

QString TXqvBuildsMetaEx::GetChmNavigationPaneStyleHex(const QString& aBuildId) {
  try {
    // Tri-pane, automatic synchronisation and the advanced search tab
    // (HHWIN_PROP_*) always; the rest by the keys.
    quint32 mask = 0x20120;
    if (GetItemMetaBoolValue(aBuildId, QStringLiteral("WinPosSave"), true)) mask |= 0x40000;
    if (GetItemMetaBoolValue(aBuildId, QStringLiteral("WinTabSearchVisible"), true)) mask |= 0x400;
    if (GetItemMetaBoolValue(aBuildId, QStringLiteral("WinTabFavoriteVisible"), true)) mask |= 0x1000;
    // This test is reversed: the bit is set when captions are switched off. With the other keys at
    // their defaults, that turns 0x61520 into 0x61560.
    if (!GetItemMetaBoolValue(aBuildId, QStringLiteral("WinBtnCaptionVisible"), true)) mask |= 0x40;
    return HexMask(mask);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.GetChmNavigationPaneStyleHex(\"%s\")"), {aBuildId});
    throw;
  }
}

TXqvProjectDateTimeFormat TXqvBuildsMetaEx::GetProjectDateTimeFormatOverrides(const QString& aBuildId,
                                                                             bool doIncludeDefaultProjectFormat) {
  try {
    TXqvProjectDateTimeFormat r;
    // The project's formats must be loaded before the loop, which then replaces just the fields
    // the build overrides. If the project object is null, the base stays empty even with the flag
    // set.
    if (doIncludeDefaultProjectFormat && XqvProjectsMetaEx) r = XqvProjectsMetaEx->GetProjectDateTimeFormat();
    for (const TDateTimeField& f : kDateTimeFields) {
      const QString v = GetItemMetaStringValue(aBuildId, DateTimeKey(f), QString());
      if (!v.isEmpty()) r.*f.Field = v;
    }
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.GetProjectDateTimeFormatOverrides(\"%s\", %s)"),
               {aBuildId, BoolWord(doIncludeDefaultProjectFormat)});
    throw;
  }
}

TXqvProjectSettings TXqvBuildsMetaEx::GetProjectSettingsOverrides(const QString& aBuildId,
                                                                 bool doIncludeDefaultProjectSettings) {
  try {
    TXqvProjectSettings r;
    if (doIncludeDefaultProjectSettings && XqvProjectsEx) {
      r = XqvProjectsEx->GetProjectSettings();
    } else {
      // Also reached when the flag is set but the project object is null. The -1 lets a caller
      // tell a number that is not overridden from a real value such as 0.
      r.Language = -1;
      r.Charset = -1;
    }
    for (const TSettingsField& f : kSettingsTextFields) {
      const QString v = GetItemMetaStringValue(aBuildId, SettingsKey(f.Name), QString());
      if (!v.isEmpty()) r.*f.Field = v;
    }
    // A missing key and a stored -1 both come back as -1 and leave the base value alone, while a
    // stored 0 does override it.
    const int language = GetItemMetaIntValue(aBuildId, kLanguageKey, -1);
    if (language != -1) r.Language = language;
    const int charset = GetItemMetaIntValue(aBuildId, kCharsetKey, -1);
    if (charset != -1) r.Charset = charset;
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.GetProjectSettingsOverrides(\"%s\", %s)"),
               {aBuildId, BoolWord(doIncludeDefaultProjectSettings)});
    throw;
  }
}

void TXqvBuildsMetaEx::ResetProjectDateTimeFormatOverrides(const QString& aBuildId) {
  try {
    for (const TDateTimeField& f : kDateTimeFields) SetItemMetaStringValue(aBuildId, DateTimeKey(f), QString());
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.ResetProjectDateTimeFormatOverrides(\"%s\")"), {aBuildId});
    throw;
  }
}

// The two numbers need -1 rather than an empty text or 0, because 0 would be read back as an
// override.
void TXqvBuildsMetaEx::ResetProjectSettingsOverrides(const QString& aBuildId) {
  try {
    for (const TSettingsField& f : kSettingsTextFields) SetItemMetaStringValue(aBuildId, SettingsKey(f.Name), QString());
    SetItemMetaIntValue(aBuildId, kLanguageKey, -1);
    SetItemMetaIntValue(aBuildId, kCharsetKey, -1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.ResetProjectSettingsOverrides(\"%s\")"), {aBuildId});
    throw;
  }
}

// A record read with the project's defaults included would store those defaults as overrides too,
// and later changes to the project's formats would no longer reach this build. For editing, read
// the record without them.
void TXqvBuildsMetaEx::SetProjectDateTimeOverrides(const QString& aBuildId,
                                                   const TXqvProjectDateTimeFormat& aDateTimeFormat) {
  try {
    for (const TDateTimeField& f : kDateTimeFields)
      SetItemMetaStringValue(aBuildId, DateTimeKey(f), aDateTimeFormat.*f.Field);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.SetProjectDateTimeOverrides(\"%s\", DATETIME_FORMAT)"), {aBuildId});
    throw;
  }
}

// The numbers are written as they stand, so a caller that wants no override for language or
// character set must have put -1 in the record.
void TXqvBuildsMetaEx::SetProjectSettingsOverrides(const QString& aBuildId,
                                                   const TXqvProjectSettings& aProjectSettings) {
  try {
    for (const TSettingsField& f : kSettingsTextFields)
      SetItemMetaStringValue(aBuildId, SettingsKey(f.Name), aProjectSettings.*f.Field);
    SetItemMetaIntValue(aBuildId, kLanguageKey, aProjectSettings.Language);
    SetItemMetaIntValue(aBuildId, kCharsetKey, aProjectSettings.Charset);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsMetaEx.SetProjectSettingsOverrides(\"%s\", PROJECT_SETTINGS)"), {aBuildId});
    throw;
  }
}
