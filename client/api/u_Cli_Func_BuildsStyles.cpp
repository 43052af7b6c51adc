/*
 * Stores per-build replacements of style definitions as rows of the inherited FDataTable, keyed by
 * build id plus style name. Both setters go through WriteStyle, which finds or appends the row and
 * posts it, while single-row reads and deletes act on the row that LocateStyle leaves current.
 * Listing or deleting a whole build works by filter expression instead. Copying combines these
 * paths: clear the destination, list the source, then call both setters for each style. Every
 * public method logs a failure with its arguments and rethrows it.
 */
#include "u_Cli_Func_BuildsStyles.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Services.Settings.h"  // XqvTrimBlanksAndControls
#include "u_Cli_Func_Builds.h"

TXqvBuildsStyles* XqvBuildsStyles = nullptr;

namespace {
const QString kBuild = QStringLiteral("idbuild");
const QString kName = QStringLiteral("name");
}  // namespace

// Typed column accessors for the table. The result is a reference in both cases, so callers need
// no null check. The accessors take the table as a parameter, which lets one static fallback
// object serve every caller.
IAdvancedBuildsStyles& TXqvBuildsStyles::Typed() const {
  if (IAdvancedBuildsStyles* typed = XqvAdvanced<IAdvancedBuildsStyles>(*FDataTable)) return *typed;
  static TBizBuildsStylesClientRules plain;  // a table without the client rules
  return plain;
}

// A row hidden by a leftover filter could not be found, so the filter goes off first. On true the
// row is current and can be read, edited or deleted at once. Neither filter nor cursor is put back
// here, so callers create a TXqvFuncStateGuard beforehand.
bool TXqvBuildsStyles::LocateStyle(const QString& aBuildId, const QString& aStyleName) {
  FDataTable->SetFiltered(false);
  return FDataTable->Locate(kBuild + QLatin1Char(';') + kName, {aBuildId, aStyleName}, true);
}

template <class FNew, class FWrite>
void TXqvBuildsStyles::WriteStyle(const QString& aBuildId, const QString& aStyleName, FNew&& aNew, FWrite&& aWrite) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return;
  // The trimmed texts serve only this test: a name made of spaces is refused, but an accepted one
  // is searched and stored as passed.
  if (XqvTrimBlanksAndControls(aBuildId).isEmpty() || XqvTrimBlanksAndControls(aStyleName).isEmpty() ||
      !XqvBuildExists(aBuildId))
    return;
  TXqvMemDataTable& t = *FDataTable;
  // Exactly one callback runs: aWrite on a row that exists, aNew on an appended one. So aNew has
  // to set every column besides the two keys.
  if (LocateStyle(aBuildId, aStyleName)) {
    t.Edit();
    XqvPostOrCancel(t, [&] { aWrite(Typed(), t); });
    return;
  }
  t.Append();
  XqvPostOrCancel(t, [&] {
    Typed().Set_idbuild(t, aBuildId);
    Typed().Set_name(t, aStyleName);
    aNew(Typed(), t);
  });
}

void TXqvBuildsStyles::CopyBuildStylesToBuild(const QString& aSourceBuildId, const QString& aDestBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || aSourceBuildId == aDestBuildId) return;
    // Clearing first keeps styles the source lacks from surviving in the destination. A source
    // without rows therefore leaves the destination with no overrides.
    DeleteAllBuildStyles(aDestBuildId);
    FDataTable->SetFiltered(false);
    if (FDataTable->IsEmpty()) return;
    // The list is a finished copy, so the setters may move the cursor during the loop. The first
    // setter appends the row with its switch, the second finds that row and fills in the
    // definition without touching the switch.
    for (const TXqvBuildStyleInfo& s : GetBuildStyleList(aSourceBuildId)) {
      SetBuildStyleEnabled(aDestBuildId, s.Name, s.Enabled);
      SetBuildStyleContent(aDestBuildId, s.Name, s.Content);
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.CopyBuildStylesToBuild(\"%s\", \"%s\")"),
               {aSourceBuildId, aDestBuildId});
    throw;
  }
}

void TXqvBuildsStyles::DeleteAllBuildStyles(const QString& aBuildId) {
  try {
    DeleteWhere(XqvFilterEquals(kBuild, aBuildId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.DeleteAllBuildStyles(\"%s\")"), {aBuildId});
    throw;
  }
}

void TXqvBuildsStyles::DeleteBuildStyle(const QString& aBuildId, const QString& aStyleName) {
  try {
    TXqvFuncStateGuard guard(*this);
    // The order of the conditions matters: Delete acts on the current row, which is the wanted one
    // only after LocateStyle succeeded.
    if (guard.Saved() && LocateStyle(aBuildId, aStyleName)) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.DeleteBuildStyle(\"%s\", \"%s\")"), {aBuildId, aStyleName});
    throw;
  }
}

QString TXqvBuildsStyles::GetBuildStyleContent(const QString& aBuildId, const QString& aStyleName) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateStyle(aBuildId, aStyleName)) return {};
    return Typed().Get_content(*FDataTable);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.GetBuildStyleContent(\"%s\", \"%s\")"), {aBuildId, aStyleName});
    throw;
  }
}

bool TXqvBuildsStyles::GetBuildStyleEnabled(const QString& aBuildId, const QString& aStyleName) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateStyle(aBuildId, aStyleName)) return false;
    // The column is a number and any nonzero value counts as on, including the -1 that
    // SetBuildStyleEnabled writes.
    return Typed().Get_enabled(*FDataTable) != 0;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.GetBuildStyleEnabled(\"%s\", \"%s\")"), {aBuildId, aStyleName});
    throw;
  }
}

TXqvBuildStyleInfoArray TXqvBuildsStyles::GetBuildStyleList(const QString& aBuildId) {
  try {
    return RecordsWhere<TXqvBuildStyleInfo>(XqvFilterEquals(kBuild, aBuildId), [this](const TXqvMemDataTable& t) {
      return TXqvBuildStyleInfo{Typed().Get_name(t), Typed().Get_enabled(t) != 0, Typed().Get_content(t)};
    });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.GetBuildStyleList(\"%s\")"), {aBuildId});
    throw;
  }
}

void TXqvBuildsStyles::SetBuildStyleContent(const QString& aBuildId, const QString& aStyleName,
                                            const QString& aContent) {
  try {
    WriteStyle(
        aBuildId, aStyleName,
        [&](IAdvancedBuildsStyles& s, TXqvMemDataTable& t) {
          s.Set_content(t, aContent);
          s.Set_enabled(t, 0);
        },
        [&](IAdvancedBuildsStyles& s, TXqvMemDataTable& t) { s.Set_content(t, aContent); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.SetBuildStyleContent(\"%s\", \"%s\", \"%s\")"),
               {aBuildId, aStyleName, aContent});
    throw;
  }
}

void TXqvBuildsStyles::SetBuildStyleEnabled(const QString& aBuildId, const QString& aStyleName, bool isEnabled) {
  try {
    const int value = isEnabled ? -1 : 0;
    WriteStyle(
        aBuildId, aStyleName,
        [&](IAdvancedBuildsStyles& s, TXqvMemDataTable& t) {
          s.Set_content(t, QString());
          s.Set_enabled(t, value);
        },
        [&](IAdvancedBuildsStyles& s, TXqvMemDataTable& t) { s.Set_enabled(t, value); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStyles.SetBuildStyleEnabled(\"%s\", \"%s\", %s)"),
               {aBuildId, aStyleName, XqvMetaBoolText(isEnabled)});
    throw;
  }
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvBuildStyleInfo::StaticRtti() {
  using T = TXqvBuildStyleInfo;
  // Built once, on the first call. The quoted names are what a reader of the reflection sees,
  // independent of the C++ member names.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_BuildsStyles.TXqvBuildStyleInfo"))
                                     .Field(QStringLiteral("Name"), &T::Name)
                                     .Field(QStringLiteral("Enabled"), &T::Enabled)
                                     .Field(QStringLiteral("Content"), &T::Content)
                                     .Build();
  return t;
}
