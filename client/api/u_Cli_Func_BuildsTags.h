#pragma once
// The tag filter of the builds. A build can be restricted to the topics
// that carry certain tags: a topic without tags is in every build; a tagged
// topic is in a build when one of its tags is among the build's included
// tags or is the build's kind (ASCII letters in any case). There is no list
// of excluded tags.
//
// TXqvBuildsTags keeps the build-tag associations ("builds_tags": one row
// per build and included tag name, the name stored as given).
// TXqvBuildsTagsEx holds no data: it answers the tag filter of a build and
// maintains a caller's condition list.
//
// A condition list is a string list the caller owns; names in it are
// compared without letter case. "All tags" below is the tags object's full
// list: the nine system tags (the build kinds) and the project's own tags,
// sorted, each in its stored letter case.
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Associations.h"

class TXqvBuildsTags : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // Build id and tag name compared without letter case.
  bool AreBuildAndTagAssociated(const QString& aBuildId, const QString& aTagName);
  // True when the build (exact id) exists and the tag is a project tag (in
  // any letter case) or a system tag; the pair is then stored once, with
  // the name as passed. False, with nothing added, otherwise.
  bool AssociateBuildWithTag(const QString& aBuildId, const QString& aTagName);
  // The deletions and lists select exact values (letter case counts).
  void DissociateAllForTag(const QString& aTagName);
  void DissociateAllForBuild(const QString& aBuildId);
  // True once the table could be used, whether or not a row matched.
  bool DissociateBuildFromTag(const QString& aBuildId, const QString& aTagName);
  QStringList GetTagsAssociatedWithBuild(const QString& aBuildId);
  QStringList GetBuildsAssociatedWithTag(const QString& aTagName);
};

class TXqvBuildsTagsEx {
 public:
  // Adds aCondition in upper case (ASCII letters) when it names a tag and
  // the list does not hold it yet; whether it was added. Nothing (false)
  // for a null list.
  bool ConditionAdd(const QString& aCondition, QStringList* aConditionList);
  // Replaces the list by all the tags it does not hold.
  void ConditionInvert(QStringList* aConditionList);
  // Removes the first entry equal to aCondition in upper case; whether it
  // was there. False for a null list.
  bool ConditionRemove(const QString& aCondition, QStringList* aConditionList);
  // Replaces the list by all tags.
  void ConditionReset(QStringList* aConditionList);
  // The tag filter of a build; the project topic is in every build.
  bool IsTopicIncludedInBuild(const QString& aTopicId, const QString& aBuildId);
};

// The tags a build includes: its own, then its kind (always last, the empty
// text when no build has that id).
QStringList XqvBuildTagList(const QString& aBuildId);
// The tags of aTopicTags that the build's list holds (ASCII letters in any
// case), in the topic's order.
QStringList XqvMatchingBuildTags(const QStringList& aTopicTags, const QStringList& aBuildTags);
// Whether a topic with these tags passes the build's list: no tags, or one
// of them among the build's.
bool XqvTagsPassBuild(const QStringList& aTopicTags, const QStringList& aBuildTags);

extern TXqvBuildsTags* XqvBuildsTags;
extern TXqvBuildsTagsEx* XqvBuildsTagsEx;
