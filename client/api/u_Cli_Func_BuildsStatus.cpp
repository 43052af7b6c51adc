/*
 * Stores which statuses a build is limited to and decides from them whether a topic belongs in the
 * build. The association methods work on rows of build and status id through the filter helpers of
 * the base class. The inclusion test fetches the build's list, maps the topic's stored status to
 * an effective one and compares the two. An empty list means no restriction, so removing
 * associations can widen a build.
 */
#include "u_Cli_Func_BuildsStatus.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Topics.h"

TXqvBuildsStatus* XqvBuildsStatus = nullptr;
TXqvBuildsStatusEx* XqvBuildsStatusEx = nullptr;

namespace {
// These are the columns of the association table. The builds table names its own id column
// "idbuilds", while the status table shares the name in kStatus.
const QString kBuild = QStringLiteral("idbuild");
const QString kStatus = QStringLiteral("idstatus");
}  // namespace

// The built-in status is also the answer while the status object is null.
QString XqvEffectiveTopicStatusId(const QString& aStoredStatusId) {
  if (!aStoredStatusId.isEmpty() && XqvStatus && XqvStatus->GetStatusExists(aStoredStatusId)) return aStoredStatusId;
  return QString::fromLatin1(kXqvBuiltInStatusId);
}

bool XqvStatusPassesBuild(const QString& anEffectiveStatusId, const QStringList& aBuildStatusIds) {
  // Without this test the loop would find no match in an empty list and shut out every topic.
  if (aBuildStatusIds.isEmpty()) return true;
  for (const QString& s : aBuildStatusIds)
    if (XqvSameTextAscii(s, anEffectiveStatusId)) return true;
  return false;
}

bool TXqvBuildsStatus::AreBuildAndStatusAssociated(const QString& aBuildId, const QString& aStatusId) {
  try {
    return HasPair(kBuild, aBuildId, kStatus, aStatusId, true);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.AreBuildAndStatusAssociated(\"%s\", \"%s\")"), {aBuildId, aStatusId});
    throw;
  }
}

bool TXqvBuildsStatus::AssociateBuildWithStatus(const QString& aBuildId, const QString& aStatusId) {
  try {
    // The current filter and row of three tables are involved, so each gets a guard before it is
    // touched; if one state could not be saved, nothing is added.
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !XqvBuilds || !XqvStatus) return false;
    TXqvFuncStateGuard builds(*this, XqvBuilds->DataTable());
    TXqvFuncStateGuard statuses(*this, XqvStatus->DataTable());
    if (!builds.Saved() || !statuses.Saved()) return false;
    TXqvMemDataTable& b = *XqvBuilds->DataTable();
    TXqvMemDataTable& s = *XqvStatus->DataTable();
    // Filters come off first, as a row hidden by one would look like a missing build or status.
    b.SetFiltered(false);
    s.SetFiltered(false);
    if (aBuildId.isEmpty() || !b.Locate(QStringLiteral("idbuilds"), {aBuildId})) return false;
    if (aStatusId.isEmpty() || !s.Locate(kStatus, {aStatusId}, true)) return false;
    // The id is stored in the caller's spelling. As the check ignores letter case, asking for
    // "Draft" after "draft" adds no second row and still returns true.
    if (!AreBuildAndStatusAssociated(aBuildId, aStatusId)) AppendPair(kBuild, aBuildId, kStatus, aStatusId);
    return true;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.AssociateBuildWithStatus(\"%s\", \"%s\")"), {aBuildId, aStatusId});
    throw;
  }
}

bool TXqvBuildsStatus::DissociateBuildFromStatus(const QString& aBuildId, const QString& aStatusId) {
  try {
    return DeleteWhere(PairFilter(kBuild, aBuildId, kStatus, aStatusId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.DissociateBuildFromStatus(\"%s\", \"%s\")"), {aBuildId, aStatusId});
    throw;
  }
}

void TXqvBuildsStatus::DissociateAllForBuild(const QString& aBuildId) {
  try {
    DeleteWhere(XqvFilterEquals(kBuild, aBuildId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.DissociateAllForBuild(\"%s\")"), {aBuildId});
    throw;
  }
}

// Rows left behind for a deleted status would keep a build restricted to a status that no topic
// can count as having.
void TXqvBuildsStatus::DissociateAllForStatus(const QString& aStatusId) {
  try {
    DeleteWhere(XqvFilterEquals(kStatus, aStatusId));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.DissociateAllForStatus(\"%s\")"), {aStatusId});
    throw;
  }
}

QStringList TXqvBuildsStatus::GetStatusAssociatedWithBuild(const QString& aBuildId) {
  try {
    return ListWhere(XqvFilterEquals(kBuild, aBuildId), kStatus);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.GetStatusAssociatedWithBuild(\"%s\")"), {aBuildId});
    throw;
  }
}

QStringList TXqvBuildsStatus::GetBuildsAssociatedWithStatus(const QString& aStatusId) {
  try {
    return ListWhere(XqvFilterEquals(kStatus, aStatusId), kBuild);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsStatus.GetBuildsAssociatedWithStatus(\"%s\")"), {aStatusId});
    throw;
  }
}

// A topic whose stored status was deleted counts as built-in: it passes a build listing the
// built-in status and fails one listing just another. If the association object is null, the list
// is empty and the topic is included.
bool TXqvBuildsStatusEx::IsTopicIncludedInBuild(const QString& aTopicId, const QString& aBuildId) {
  if (aTopicId == QLatin1String(kXqvProjectTopicId)) return true;
  const QStringList buildStatuses = XqvBuildsStatus ? XqvBuildsStatus->GetStatusAssociatedWithBuild(aBuildId) : QStringList();
  const QString stored = XqvTopics ? XqvTopics->GetTopicStatusId(aTopicId) : QString();
  return XqvStatusPassesBuild(XqvEffectiveTopicStatusId(stored), buildStatuses);
}
