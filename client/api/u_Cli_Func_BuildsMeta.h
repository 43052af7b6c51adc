#pragma once
// The key/value settings of each build ("buildsmeta"): the per-build options
// of the output formats, the values of template variables, and per-build
// overrides of the project settings and of the project's date and time
// formats (TXqvBuildsMeta). TXqvBuildsMetaEx reads and writes groups of
// those keys: the two HTML Help window masks and the overrides.
#include <QString>

#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_Projects.h"

class TXqvBuildsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idbuild"); }
};

// An empty text (and -1 for the language and the character set) means that
// a key overrides nothing; a value of blanks is an override.
class TXqvBuildsMetaEx : public TXqvBuildsMeta {
 public:
  using TXqvBuildsMeta::TXqvBuildsMeta;

  // The HTML Help window's button mask ("0x304E" for a build without the
  // keys) and property mask ("0x61520"), as "0x" and upper-case hexadecimal.
  QString GetChmButtonVisibilityHex(const QString& aBuildId);
  QString GetChmNavigationPaneStyleHex(const QString& aBuildId);
  // The overridden fields over the project's own values (with the flag) or
  // over empty fields (language and character set -1).
  TXqvProjectDateTimeFormat GetProjectDateTimeFormatOverrides(const QString& aBuildId,
                                                              bool doIncludeDefaultProjectFormat);
  TXqvProjectSettings GetProjectSettingsOverrides(const QString& aBuildId, bool doIncludeDefaultProjectSettings);
  // Store "no override" under every key (the rows stay).
  void ResetProjectDateTimeFormatOverrides(const QString& aBuildId);
  void ResetProjectSettingsOverrides(const QString& aBuildId);
  // Write every key from the record, empty fields included.
  void SetProjectDateTimeOverrides(const QString& aBuildId, const TXqvProjectDateTimeFormat& aDateTimeFormat);
  void SetProjectSettingsOverrides(const QString& aBuildId, const TXqvProjectSettings& aProjectSettings);
};

extern TXqvBuildsMeta* XqvBuildsMeta;
extern TXqvBuildsMetaEx* XqvBuildsMetaEx;
