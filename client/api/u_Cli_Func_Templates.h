#pragma once
// The catalogue of the templates installed on the machine (TXqvTemplates):
// the program's template folder ("Templates" beside the executable) and the
// user's template folder are scanned, each template's "template.info" read,
// and the catalogue answers which templates exist for an output kind, which
// one is a kind's default, how they group into categories and which template
// lives in a folder. TXqvTemplatesEx adds path look-ups and the
// copy-and-merge step that turns an inheriting template into a folder of its
// own. A template is identified by its name and its kind together.
//
// Layout: <root>/<kind>/<template>/, kind folders named after one of the
// nine build kinds (letter case ignored). Sub-folders are taken in name
// order (letter case ignored); hidden ones are skipped. "template.info" is an INI text: [config] with
// name (default: the folder's name), category, extension, topicextension,
// inherits; every section "var_<id>" (prefix in any case) one variable with
// name, description, kind, default, values, extra, and the translations
// name.de, name.fr, name.es, description.de, description.fr, description.es
// (default: the untranslated text). Paths use "/".
//
// The list is built at creation and again by UpdateTemplateList (also when
// the user's template folder changes); between two scans it does not follow
// the disk. A scan raises what the file system raises (an unreadable
// "template.info"; the list is then left as far as it got), except the one
// at creation, which logs it; missing roots, kind folders and info files are
// no failures. The scan at creation fixes the roots and the kind folders
// only and reads a kind's templates when that kind is first asked about (a
// console build needs one kind of nine); the whole list is put together, in
// the same order, when it is first asked for. Every answer is the one a
// complete scan at creation would give; the look-ups are safe from several
// threads.
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Xqv.Cli.Types.h"
#include "Xqv.EventProc.h"

class IXqvCliOptionsSettings;

class TXqvTemplates {
 public:
  // Resolves the options settings from the container (no roots without
  // them), scans (a failure is logged), and rescans whenever the user's
  // template folder changes.
  TXqvTemplates();
  ~TXqvTemplates();
  TXqvTemplates(const TXqvTemplates&) = delete;
  TXqvTemplates& operator=(const TXqvTemplates&) = delete;

  // Rebuilds the list and the category hierarchy from disk.
  void UpdateTemplateList();
  // Kinds in the order the system root, then the user root lists them; per
  // kind the system root's templates, then the user root's. Variables are
  // sorted by name; the hierarchy is sorted by name at both levels.
  const TXqvTemplateInfoArray& GetTemplateList() const;
  const TXqvTemplateHierarchyArray& GetTemplateCategoryHierarchy() const;
  // The first template in list order with that name and kind (ASCII letters
  // in any case); an empty record when none.
  TXqvTemplateInfo GetTemplateFromName(const QString& aTemplateName, const QString& aTemplateKind) const;
  // The first template of the kind whose folder is named "default" or
  // "c-consts" (any case); without one the first template of the kind; an
  // empty record only when the kind has no template.
  TXqvTemplateInfo GetDefaultTemplateFor(const QString& aTemplateKind) const;
  // The template whose folder equals the path (a trailing "/" on either
  // side ignored; letter case counts); an empty record when none.
  TXqvTemplateInfo GetTemplateFromFolder(const QString& aTemplatePath) const;

 private:
  void ScanRoots();
  void ScanKindFolder(TXqvTemplateInfoArray& aList, const QString& aRoot, const QString& aKind) const;
  void BuildHierarchy() const;
  // The templates of one kind (kind folders whose names differ in letter
  // case only are one kind), scanned on first use; FLock held.
  const TXqvTemplateInfoArray& KindTemplates(const QString& aKind) const;
  // Puts the whole list together from the kinds' templates; FLock held.
  void Complete() const;

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  mutable std::mutex FLock;
  // The system root, then the user root ("/" at the end; empty when unset).
  QString FRoots[2];
  // The kind folders in list order.
  QStringList FKinds;
  // Between creation and the first rescan the kinds are read on demand.
  bool FOnDemand = false;
  // A kind's scan failed on demand: the kinds not read yet stay empty.
  mutable bool FOnDemandFailed = false;
  mutable bool FComplete = false;
  mutable std::map<QString, TXqvTemplateInfoArray> FKindTemplates;
  mutable TXqvTemplateHierarchyArray FTemplateCategoryHierarchy;
  mutable TXqvTemplateInfoArray FTemplateList;
  std::optional<TXqvEventSubscription<TXqvEvent<>>> FUserPathChanged;
};

// Works on the global catalogue (XqvTemplates).
class TXqvTemplatesEx {
 public:
  // The template whose folder equals the path (a trailing "/" on either
  // side ignored; letter case counts); an empty record when none.
  TXqvTemplateInfo GetTemplateInfoFromPath(const QString& aTemplatePath) const;
  QString GetTemplateKindFromPath(const QString& aTemplatePath) const;
  // The last element of the path (one trailing "/" removed); the whole text
  // when it holds no "/"; empty for an empty path.
  QString GetTemplateRawNameFromPath(const QString& aTemplatePath) const;
  // Copies the template's folder tree into aFolder (created when missing;
  // existing files overwritten, ".svn" folders skipped) and merges the
  // copied "template.info" into the one aFolder held before: every key of
  // both, the copied value winning. Called with a parent and then its
  // inheriting child on an empty folder, it gives a self-contained child.
  // A failure goes to the running generation's log and gives false.
  bool CopyAndMergeTemplateToFolder(const TXqvTemplateInfo& aTemplateInfo, const QString& aFolder) const;
};

extern TXqvTemplates* XqvTemplates;
extern TXqvTemplatesEx* XqvTemplatesEx;
