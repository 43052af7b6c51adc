#pragma once
// The status filter of the builds. A build associated with no status
// generates topics of every status; a build associated with some statuses
// generates only the topics whose status is one of them.
//
// TXqvBuildsStatus keeps the associations ("builds_status": one row per
// build and status id). TXqvBuildsStatusEx answers the one question a
// generation asks of them: is a topic included in a build by its status.
//
// A topic whose status id is empty, or names no status of the project,
// counts as having the built-in status; an association that names a status
// no longer in the project therefore matches no topic.
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Associations.h"

class TXqvBuildsStatus : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // Ids compared without letter case.
  bool AreBuildAndStatusAssociated(const QString& aBuildId, const QString& aStatusId);
  // True when the build (exact id) and the status (id in any letter case)
  // exist; the pair is then associated once, also when asked again. False,
  // with nothing added, otherwise.
  bool AssociateBuildWithStatus(const QString& aBuildId, const QString& aStatusId);
  // Deletes the rows of the exact pair; true once the table could be used.
  bool DissociateBuildFromStatus(const QString& aBuildId, const QString& aStatusId);
  void DissociateAllForBuild(const QString& aBuildId);
  void DissociateAllForStatus(const QString& aStatusId);
  // In the table's current order.
  QStringList GetStatusAssociatedWithBuild(const QString& aBuildId);
  QStringList GetBuildsAssociatedWithStatus(const QString& aStatusId);
};

class TXqvBuildsStatusEx {
 public:
  // The project topic is in every build; a build without statuses includes
  // every topic; otherwise the topic's effective status must be one of the
  // build's (ASCII letters in any case). Raises nothing of its own.
  bool IsTopicIncludedInBuild(const QString& aTopicId, const QString& aBuildId);
};

// The status a topic counts as having: its stored status id when the
// project has that status, else the built-in status.
QString XqvEffectiveTopicStatusId(const QString& aStoredStatusId);
// Whether a topic's effective status passes a build's status list (an empty
// list passes every status).
bool XqvStatusPassesBuild(const QString& anEffectiveStatusId, const QStringList& aBuildStatusIds);

extern TXqvBuildsStatus* XqvBuildsStatus;
extern TXqvBuildsStatusEx* XqvBuildsStatusEx;
