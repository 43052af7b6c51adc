#pragma once
// The builds of a project ("builds"): one configured output each, with a
// name, a build kind ("chm", "html", "pdf", ...), an enabled flag, an output
// file, a template and a place in the list.
//
// TXqvBuilds works on the builds table itself: creating, deleting, reading
// and writing a build's columns, listing, and moving builds in the list.
// TXqvBuildsEx adds what needs other objects or services: selection by
// names, the template with its default, and the output file with its
// default.
//
// Names are read through the table's typed interface (IAdvancedBuilds), so
// a build whose stored name is empty is listed, selected and found under
// "Build %s documentation" with its kind. A name written here is cleaned by
// the builds rules when it is posted.
//
// List order is ascending "order"; a null order sorts first and reads as 0.
// Numbers are never compacted: gaps left by moves and deletions stay.
// Builds are located by id with an exact comparison; an id that names no
// build makes a getter answer its empty value and a setter or move do
// nothing.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "u_Cli_Func_Associations.h"
#include "Xqv.Types.Rtti.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceStrings;
class IAdvancedBuilds;

struct TXqvBuildInfo {
  QString Id;
  QString Kind;
  QString Name;
  bool Enabled = false;
  int Order = 0;
  QString Output;
  QString Template;
  bool operator==(const TXqvBuildInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvBuildInfoArray = QList<TXqvBuildInfo>;

class TXqvBuilds : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // A new build named "New build", placed after the last one; its id.
  QString CreateBuild();
  // Deletes the build with its actions, assets, library overrides, status
  // and tag associations and styles (the builds rules' cascade).
  void DeleteBuild(const QString& aBuildId);
  void DeleteAllBuilds();

  // True for an id that names no build.
  bool GetBuildEnabled(const QString& aBuildId);
  QString GetBuildKind(const QString& aBuildId);
  QString GetBuildName(const QString& aBuildId);
  QString GetBuildOutput(const QString& aBuildId);
  QString GetBuildTemplate(const QString& aBuildId);
  // 0 for an id that names no build, or a null order.
  int GetBuildOrder(const QString& aBuildId);

  // Every build, in list order.
  TXqvBuildInfoArray GetBuildList();
  QString GetBuildFirst();
  QString GetBuildLast();
  // The first build in list order whose kind equals aBuildKind, letter case
  // ignored.
  QString GetBuildFirstOfKind(const QString& aBuildKind);
  QString GetBuildNext(const QString& aBuildId);
  QString GetBuildPrevious(const QString& aBuildId);
  // The first build, in the table's current order, whose name equals
  // aBuildName with ASCII letters in any case.
  QString GetBuildWithName(const QString& aBuildName);

  // aBuildId right after the reference: the builds after the reference
  // move up to make room. Nothing when both ids are one build.
  void MoveBuildAfter(const QString& aBuildId, const QString& aAfterBuildId);
  // aBuildId takes the reference's number; the reference and the builds
  // after it move up by one.
  void MoveBuildBefore(const QString& aBuildId, const QString& aBeforeBuildId);
  void MoveBuildFirst(const QString& aBuildId);
  // The last build's number plus one (0 when that number is null); the last
  // build itself therefore moves one number up.
  void MoveBuildLast(const QString& aBuildId);

  void SetBuildEnabled(const QString& aBuildId, bool aIsEnabled);
  void SetBuildKind(const QString& aBuildId, const QString& aBuildKind);
  void SetBuildName(const QString& aBuildId, const QString& aName);
  void SetBuildOutput(const QString& aBuildId, const QString& aOutput);
  void SetBuildTemplate(const QString& aBuildId, const QString& aTemplateName);
  void _SetBuildOrder(const QString& aBuildId, int anOrder);

 private:
  // The typed access to the builds rows (the table's rules).
  IAdvancedBuilds& Typed() const;
  bool LocateBuild(const QString& aBuildId);
  // Filter off, sorted by order.
  void SortByOrder();
  // The ids in list order.
  QStringList IdsInOrder();
  TXqvBuildInfo CurrentInfo() const;
  QString NeighbourOf(const QString& aBuildId, int aStep);
  // Locates, edits, lets aWrite set the columns and posts; the edit is
  // cancelled when a step fails.
  template <class F>
  void WriteBuild(const QString& aBuildId, F&& aWrite);
};

class TXqvBuildsEx : public TXqvFuncBase {
 public:
  // Resolves the options settings and the strings service from the
  // container (each also again when first needed, if missing then).
  explicit TXqvBuildsEx(TXqvMemDataTable* aDataTable);

  // A new build, last in the list, with the source build's name (as read),
  // kind, enabled flag, output and template, and copies of its actions,
  // library overrides with their contents, meta values, statuses, styles and
  // tags, each through the object that owns it; its assets and the secrets
  // kept under its id are not copied. Its id; empty, with nothing created,
  // when aBuildId names no build. A failing copy passes on, the new build
  // holding what was copied before it.
  QString DuplicateBuild(const QString& aBuildId);

  // The builds of GetBuildList whose name is one of aOnlyBuildsNamed (when
  // it holds any) and none of aExceptBuildsNamed; names compared with ASCII
  // letters in any case; list order kept; the enabled flag is not looked at.
  TXqvBuildInfoArray GetBuildListFilteredByName(const QStringList& aOnlyBuildsNamed = {},
                                                const QStringList& aExceptBuildsNamed = {});
  // The build's template; when empty, the name of the default template of
  // its kind; empty without a kind.
  QString GetBuildTemplateOrDefault(const QString& aBuildId);
  // aBuildOutput trimmed when not empty. Otherwise the default
  // "<user output folder><folder>/<title>.<extension>": the folder is the
  // build's name as one folder name (path separators and leading dots
  // removed, so a name cannot lead outside the output folder; the kind when
  // nothing is left); the title is the project title with accents stripped
  // and only ASCII letters, digits, blanks, "_" and "-" kept; the extension
  // is the "extension" of the build's template (empty when the template is
  // not found, the path then ends with ".").
  QString GetValidBuildOutput(const QString& aBuildId, const QString& aBuildOutput);

 private:
  IXqvCliOptionsSettings& Options();
  IXqvCliServiceStrings& Strings();
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
};

// Whether aBuildId names a build (exact id); false while there is no builds
// object. The side tables create rows only for a build that exists.
bool XqvBuildExists(const QString& aBuildId);
// A name as one path component: no path separators, no leading dots (so
// neither ".." nor a hidden entry), no blanks around it.
QString XqvAsOnePathComponent(const QString& aName);

extern TXqvBuilds* XqvBuilds;
extern TXqvBuildsEx* XqvBuildsEx;
