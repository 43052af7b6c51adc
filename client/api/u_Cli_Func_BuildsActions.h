#pragma once
// The actions a build runs before (kind 0, pre-build) and after (kind 1,
// post-build) its generation ("builds_actions"): instances of the
// build-action templates with their property values as XML ("content").
//
// Order numbers belong to the build, not to a group: both groups share one
// sequence, ascending "order" is the run and display order, and gaps are
// allowed (deleting an action renumbers nothing). A group's list is the
// build's list without the other group; rows of any other kind are in
// every selection. Moving up and down stays within the action's group
// while the renumbering covers the whole build.
//
// Actions are found by id with an exact comparison, builds likewise. An id
// that names no action or build is no failure: getters answer their
// defaults, setters and moves do nothing, a creation answers the empty
// text. A null order sorts first and reads as 0.
#include <QList>
#include <QString>
#include <QStringList>

#include "u_Cli_Func_Associations.h"
#include "Xqv.Types.Rtti.h"

class IAdvancedBuildsActions;

struct TXqvBuildActionInstanceInfo {
  QString id;
  QString name;
  QString description;
  QString actiontype;
  QString content;
  int kind = 0;
  bool enabled = false;
  int order = 0;
  bool operator==(const TXqvBuildActionInstanceInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvBuildActionInstanceInfoArray = QList<TXqvBuildActionInstanceInfo>;

class TXqvBuildsActions : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // A new post-build action, enabled, placed after the build's last one.
  QString CreateBuildAction(const QString& aBuildId);
  void DeleteAllBuildActions(const QString& aBuildId);
  // True when the action was found and deleted; a failing delete gives false.
  bool DeleteBuildAction(const QString& aBuildActionId);
  // Replaces the destination's actions by copies of the source's with new
  // ids, numbered from 0 in the source's order. Nothing when both ids are
  // the same build (the copy would first delete what it is asked to copy).
  void CopyBuildActionsToBuild(const QString& aSourceBuildId, const QString& aDestBuildId);
  TXqvBuildActionInstanceInfo GetBuildActionInfo(const QString& aBuildActionId);
  // The build's actions of the selected groups, ascending by order.
  TXqvBuildActionInstanceInfoArray GetBuildActionsList(const QString& aBuildId, bool doIncludePreBuildActions,
                                                       bool doIncludePostBuildActions);

  // Before the previous (after the next) action of its own group.
  void MoveBuildActionUp(const QString& aBuildActionId);
  void MoveBuildActionDown(const QString& aBuildActionId);
  void MoveBuildActionFirst(const QString& aBuildActionId);
  // The highest order of the build plus one (0 when that order is null).
  void MoveBuildActionLast(const QString& aBuildActionId);
  // The reference keeps its number, the actions after it move up.
  void MoveBuildActionAfter(const QString& aBuildActionId, const QString& aAfterBuildActionId);
  // The action takes the reference's number; the reference and the actions
  // after it move up by one.
  void MoveBuildActionBefore(const QString& aBuildActionId, const QString& aBeforeBuildActionId);

  QString GetBuildActionFirst(const QString& aBuildId, bool doIncludePreBuildActions, bool doIncludePostBuildActions);
  // Empty at the end, and for an action outside the selected groups.
  QString GetBuildActionNext(const QString& aBuildActionId, bool doIncludePreBuildActions,
                             bool doIncludePostBuildActions);
  QString GetBuildActionPrevious(const QString& aBuildActionId, bool doIncludePreBuildActions,
                                 bool doIncludePostBuildActions);

  QString GetBuildActionName(const QString& aBuildActionId);
  QString GetBuildActionDescription(const QString& aBuildActionId);
  QString GetBuildActionContent(const QString& aBuildActionId);
  QString GetBuildActionActionType(const QString& aBuildActionId);
  // 1 for an id that names no action.
  int GetBuildActionKind(const QString& aBuildActionId);
  // True for an id that names no action.
  bool GetBuildActionEnabled(const QString& aBuildActionId);
  int GetBuildActionOrder(const QString& aBuildActionId);

  void SetBuildActionName(const QString& aBuildActionId, const QString& aBuildActionName);
  void SetBuildActionDescription(const QString& aBuildActionId, const QString& aBuildActionDescription);
  // The content can hold upload passwords: traces write it as VALUE.
  void SetBuildActionContent(const QString& aBuildActionId, const QString& aBuildActionContent);
  void SetBuildActionActionType(const QString& aBuildActionId, const QString& aBuildActionActionType);
  // Stored in 8 bits (256 is stored as 0).
  void SetBuildActionKind(const QString& aBuildActionId, int aBuildActionKind);
  void SetBuildActionEnabled(const QString& aBuildActionId, bool aBuildActionEnabled);

 protected:
  void _SetBuildActionOrder(const QString& aBuildActionId, int anOrder);

 private:
  IAdvancedBuildsActions& Typed() const;
  // Filter off; the action's row.
  bool LocateAction(const QString& aBuildActionId);
  // The build's actions of the selected groups, ascending by order.
  void SelectActions(const QString& aBuildId, bool doIncludePre, bool doIncludePost);
  // The ids of the current selection, in its order.
  QStringList SelectedIds();
  TXqvBuildActionInstanceInfo CurrentInfo() const;
  QString Neighbour(const QString& aBuildActionId, bool doIncludePre, bool doIncludePost, int aStep);
  template <class F>
  void WriteAction(const QString& aBuildActionId, F&& aWrite);
  template <class R, class F>
  R ReadAction(const QString& aBuildActionId, R aDefault, F&& aRead);
};

extern TXqvBuildsActions* XqvBuildsActions;
