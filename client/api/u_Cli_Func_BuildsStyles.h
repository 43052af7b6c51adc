#pragma once
// The style overrides of the builds ("builds_styles"): for a style template
// of the project, named as the caller passed it, a build can store a
// replacement definition (the XML of one style template) and a switch that
// turns the override on or off. The generators apply the enabled overrides
// whose names match a style template of the document.
//
// A row is found by build id and style name together, letter case ignored
// in both. The two setters create the row when needed; they store nothing
// for a build id or a style name that is blank, or an id that names no
// build. Getters answer the empty text or false for a missing row.
#include <QList>
#include <QString>

#include "u_Cli_Func_Associations.h"
#include "Xqv.Types.Rtti.h"

class IAdvancedBuildsStyles;

struct TXqvBuildStyleInfo {
  QString Name;
  bool Enabled = false;
  QString Content;
  bool operator==(const TXqvBuildStyleInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvBuildStyleInfoArray = QList<TXqvBuildStyleInfo>;

class TXqvBuildsStyles : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // Replaces the destination's overrides by copies of the source's. Nothing
  // when both ids are the same build (the copy would first delete what it
  // is asked to copy).
  void CopyBuildStylesToBuild(const QString& aSourceBuildId, const QString& aDestBuildId);
  // Every row whose build id equals aBuildId exactly.
  void DeleteAllBuildStyles(const QString& aBuildId);
  void DeleteBuildStyle(const QString& aBuildId, const QString& aStyleName);
  QString GetBuildStyleContent(const QString& aBuildId, const QString& aStyleName);
  bool GetBuildStyleEnabled(const QString& aBuildId, const QString& aStyleName);
  // The rows whose build id equals aBuildId exactly, in the table's order.
  TXqvBuildStyleInfoArray GetBuildStyleList(const QString& aBuildId);
  // A new row is not enabled.
  void SetBuildStyleContent(const QString& aBuildId, const QString& aStyleName, const QString& aContent);
  // A new row has an empty definition.
  void SetBuildStyleEnabled(const QString& aBuildId, const QString& aStyleName, bool isEnabled);

 private:
  IAdvancedBuildsStyles& Typed() const;
  // Filter off; the row of the pair (letter case ignored).
  bool LocateStyle(const QString& aBuildId, const QString& aStyleName);
  // Edits the pair's row, or appends it with aNew when there is none, lets
  // aWrite set the columns and posts; a failure cancels the row.
  template <class FNew, class FWrite>
  void WriteStyle(const QString& aBuildId, const QString& aStyleName, FNew&& aNew, FWrite&& aWrite);
};

extern TXqvBuildsStyles* XqvBuildsStyles;
