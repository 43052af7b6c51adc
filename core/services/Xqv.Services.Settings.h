#pragma once
// The per-user settings store of a deliverable: text values grouped in named
// sections (both compared without regard to letter case), typed reads with
// caller-supplied defaults, typed writes with a change notification, and
// loading from / saving to one settings file named by a key path.
//
// A key path such as "Software\Morvane Software\Scrivane\V10\Settings" names
// the INI file "<user config>/Morvane Software/Scrivane/V10/Settings.ini"
// (a leading "Software" is dropped, the last part is the file); each section
// is one INI group. Files are written atomically and readable by their owner
// only, so a failed save leaves the previous file as it was.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Xqv.EventProc.h"
#include "Xqv.Services.h"

using TXqvSettingValueChangedEvent = TXqvEvent<QString, QString, QString, QString>;

class IXqvServiceSettings : public virtual IXqvService {
 public:
  virtual void LoadSettingsFromRegistry(const QString& aKeyPath) = 0;
  virtual void SaveSettingsToRegistry(const QString& aKeyPath) = 0;
  virtual void ClearAll() = 0;
  virtual void ClearSection(const QString& aSection) = 0;
  virtual void BeginLockLoad() = 0;
  virtual void EndLockLoad() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual bool GetSettingValueAsBool(const QString& aSection, const QString& aKey, bool aDefaultValue) = 0;
  virtual double GetSettingValueAsFloat(const QString& aSection, const QString& aKey, double aDefaultValue) = 0;
  virtual int GetSettingValueAsInteger(const QString& aSection, const QString& aKey, int aDefaultValue) = 0;
  virtual QStringList GetSettingValueAsList(const QString& aSection, const QString& aKey,
                                            const QStringList& aDefaultValue = {}) = 0;
  virtual QString GetSettingValueAsString(const QString& aSection, const QString& aKey,
                                          const QString& aDefaultValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, bool aValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, double aValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, int aValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, const QStringList& aValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, const QString& aValue) = 0;
  virtual void SetSettingValue(const QString& aSection, const QString& aKey, const QVariant& aValue) = 0;
  // A literal would otherwise pick the Boolean overload.
  void SetSettingValue(const QString& aSection, const QString& aKey, const char* aValue) {
    SetSettingValue(aSection, aKey, QString::fromUtf8(aValue));
  }
  // Handlers receive section (as the caller passed it), key, old text (empty
  // for a new key) and new text.
  virtual TXqvSettingValueChangedEvent& OnSettingValueChanged() = 0;
};

// Registers TXqvServiceSettings as the singleton for IXqvServiceSettings.
void RegisterServiceSettings(xqv::di::Container& aContainer);

// The INI file that a key path names (see above). Raises EArgumentException
// for an empty key path or one with a part that is not a plain folder name.
QString XqvSettingsFilePath(const QString& aKeyPath);

// The text forms of the typed values, shared with code that reads settings
// files directly.
QString XqvSettingsFloatToText(double aValue);
bool XqvSettingsTextToFloat(const QString& aText, double& aValue);
bool XqvSettingsTextToInteger(const QString& aText, int& aValue);
bool XqvSettingsTextToBool(const QString& aText, bool& aValue);
// Without the blanks and control characters (code 32 and below) at both
// ends: the rule for section names (and for passwords, working folders).
QString XqvTrimBlanksAndControls(const QString& aText);
// Items joined with "|"; an item holding "|" or a double quote is quoted.
QString XqvSettingsListToText(const QStringList& aList);

// The INI token form shared by every INI file of the program: keys, values
// and group names are written as they are unless an INI reader (ours, or
// Python's configparser) would change them; those are written in double
// quotes with backslash escapes that never produce "=" or ":".
enum class TIniToken { Section, Key, Value };
QString XqvIniEncode(const QString& aText, TIniToken aKind);
// Reverses XqvIniEncode; text that is not a well-formed quoted token is taken
// as it stands.
QString XqvIniDecode(const QString& aText);
// Writes a settings file readable by its owner only, atomically (its folder
// made owner-only when missing). A file that already holds exactly these
// bytes with these permissions is left alone: a run that changed no setting
// writes nothing (and waits for no disk flush). Raises EInOutError when the
// folder or the file cannot be written; the previous file is then kept.
void XqvSaveOwnerOnlyFile(const QString& aPath, const QByteArray& aBytes);
