/*
 * Finds the templates below the system and user roots, reads their info files and answers look-ups
 * by name, kind or folder. ScanRoots fixes the kind folders, ScanKindFolder reads the templates of
 * one of them, MergeInheritedVariables completes their variables and BuildHierarchy groups them.
 * Until the first UpdateTemplateList, look-ups go through KindTemplates, which reads one kind and
 * keeps it, and Complete joins the kinds into the whole list; afterwards FTemplateList alone
 * answers. The public methods take FLock, which is not recursive, so the private helpers must not
 * take it.
 */
#include "u_Cli_Func_Templates.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"

TXqvTemplates* XqvTemplates = nullptr;
TXqvTemplatesEx* XqvTemplatesEx = nullptr;

namespace {

const QString kInfoFile = QStringLiteral("template.info");
const QString kConfig = QStringLiteral("config");
const QString kVarPrefix = QStringLiteral("var_");
// A folder directly below a root counts only when it bears one of these names. XqvSystemTags keeps
// its own list of the same nine, so a new kind has to be added in both.
constexpr const char* kBuildKinds[] = {"chm", "html", "word", "pdf", "epub", "mobi", "qthelp", "markdown", "code"};

bool IsBuildKind(const QString& aName) {
  for (const char* k : kBuildKinds)
    if (XqvSameTextAscii(aName, QLatin1String(k))) return true;
  return false;
}

QString WithSlash(const QString& aPath) {
  // Empty stays empty because an empty root means "not set"; a slash added to it would name the
  // root of the file system.
  return aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

// The sub-folders of a folder in name order (the file system's own order is
// arbitrary here), hidden ones (".svn", ".git") left out.
QStringList SubFolders(const QString& aFolder) {
  return QDir(aFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

template <class T>
void SortByName(std::vector<T>& aItems) {
  // Stable, so entries whose names differ only in the case of ASCII letters keep their earlier
  // order.
  std::stable_sort(aItems.begin(), aItems.end(),
                   [](const T& a, const T& b) { return XqvLowerAscii(a.name) < XqvLowerAscii(b.name); });
}

TXqvTemplateVariableInfoArray ReadVariables(const TXqvIniDocument& aInfo) {
  TXqvTemplateVariableInfoArray r;
  for (const QString& section : aInfo.GroupNames()) {
    if (section.size() < kVarPrefix.size() || !XqvSameTextAscii(section.left(kVarPrefix.size()), kVarPrefix)) continue;
    TXqvTemplateVariableInfo v;
    auto read = [&](const char* aKey, const QString& aDefault = QString()) {
      return aInfo.ReadString(section, QLatin1String(aKey), aDefault);
    };
    // The id keeps its letter case: section "VAR_Color" gives "Color".
    v.id = section.mid(kVarPrefix.size());
    v.name = read("name");
    v.description = read("description");
    v.kind = read("kind");
    v.default_ = read("default");
    v.values = read("values");
    v.extra = read("extra");
    // The translations fall back on the plain texts, so name and description must have been read
    // before.
    v.name_de = read("name.de", v.name);
    v.name_fr = read("name.fr", v.name);
    v.name_es = read("name.es", v.name);
    v.description_de = read("description.de", v.description);
    v.description_fr = read("description.fr", v.description);
    v.description_es = read("description.es", v.description);
    r.push_back(std::move(v));
  }
  return r;
}

TXqvTemplateHierarchy NodeOf(const TXqvTemplateInfo& t) {
  TXqvTemplateHierarchy n;
  n.name = t.name;
  n.folder = t.folder;
  n.kind = t.kind;
  n.extension = t.extension;
  n.topicextension = t.topicextension;
  n.inherits = t.inherits;
  return n;
}

}  // namespace

// --- TXqvTemplates ----------------------------------------------------------------

namespace {

// In list order, so that a parent met earlier gives its merged list and a
// parent met later the list it had before its own merge. A parent is looked
// up within the same kind, so one kind's templates can be merged alone.
void MergeInheritedVariables(TXqvTemplateInfoArray& aList) {
  for (TXqvTemplateInfo& t : aList) {
    if (t.inherits.isEmpty()) continue;
    const TXqvTemplateInfo* parentPtr = nullptr;
    for (const TXqvTemplateInfo& c : aList)
      if (XqvSameTextAscii(c.name, t.inherits) && XqvSameTextAscii(c.kind, t.kind)) {
        parentPtr = &c;
        break;
      }
    // The first template that matches without regard to case is the candidate, but it passes on
    // its variables only if its name is spelled exactly as in "inherits". An unknown parent, or
    // one without variables, leaves the template as it is.
    if (!parentPtr || parentPtr->name != t.inherits || parentPtr->variables.empty()) continue;
    const TXqvTemplateVariableInfoArray parentVariables = parentPtr->variables;
    if (t.variables.empty()) {
      t.variables = parentVariables;
      continue;
    }
    // Starts from the parent's variables and puts the child's in place of those with the same id.
    // Parent a, b and child b, c give the parent's a and the child's b and c, then sorted by name.
    TXqvTemplateVariableInfoArray merged = parentVariables;
    std::vector<bool> used(t.variables.size(), false);
    for (TXqvTemplateVariableInfo& v : merged) {
      // The used marks let each child variable replace one entry at most; those left over are
      // appended below.
      for (size_t i = 0; i < t.variables.size(); ++i) {
        if (!used[i] && t.variables[i].id == v.id) {
          v = t.variables[i];
          used[i] = true;
          break;
        }
      }
    }
    for (size_t i = 0; i < t.variables.size(); ++i)
      if (!used[i]) merged.push_back(t.variables[i]);
    SortByName(merged);
    t.variables = std::move(merged);
  }
}

const TXqvTemplateInfo* FindByName(const TXqvTemplateInfoArray& aList, const QString& aName, const QString& aKind) {
  for (const TXqvTemplateInfo& t : aList)
    if (XqvSameTextAscii(t.name, aName) && XqvSameTextAscii(t.kind, aKind)) return &t;
  return nullptr;
}

TXqvTemplateInfo DefaultIn(const TXqvTemplateInfoArray& aList, const QString& aKind) {
  const TXqvTemplateInfo* first = nullptr;
  for (const TXqvTemplateInfo& t : aList) {
    if (!XqvSameTextAscii(t.kind, aKind)) continue;
    // The stored folder has no trailing slash, so fileName() gives its last element; the display
    // name from the info file plays no part here.
    const QString folderName = QFileInfo(t.folder).fileName();
    if (XqvSameTextAscii(folderName, QStringLiteral("default")) || XqvSameTextAscii(folderName, QStringLiteral("c-consts")))
      return t;
    if (!first) first = &t;
  }
  return first ? *first : TXqvTemplateInfo();
}

}  // namespace

TXqvTemplates::TXqvTemplates() : FOptionsSettings(xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>()) {
  // Only the roots are listed now; a kind's templates are read when asked
  // for. One unreadable template must not keep the program from starting,
  // so a failure of these reads is logged and the list stays as far as it
  // got. Later scans raise.
  ScanRoots();
  // From here on look-ups read their kind when first asked. Without options there are no kind
  // folders, and every look-up gives an empty record.
  FOnDemand = true;
  if (FOptionsSettings)
    FUserPathChanged.emplace(FOptionsSettings->OnTemplatesUserPathChanged(), [this] { UpdateTemplateList(); });
}

TXqvTemplates::~TXqvTemplates() = default;

void TXqvTemplates::ScanRoots() {
  FRoots[0].clear();
  FRoots[1].clear();
  FKinds.clear();
  if (!FOptionsSettings) return;
  FRoots[0] = WithSlash(FOptionsSettings->GetTemplatesSystemPath());
  FRoots[1] = WithSlash(FOptionsSettings->GetTemplatesUserPath());
  for (const QString& root : FRoots) {
    if (root.isEmpty()) continue;
    // The comparison in contains() is exact, so "HTML" in one root and "html" in the other both
    // enter the list; KindTemplates treats them as one kind.
    for (const QString& name : SubFolders(root))
      if (IsBuildKind(name) && !FKinds.contains(name)) FKinds << name;
  }
}

void TXqvTemplates::UpdateTemplateList() {
  std::lock_guard lock(FLock);
  // The flags change before the scan. If it raises, look-ups use the list as far as it got, and
  // Complete does not append the kinds a second time.
  FOnDemand = false;
  FOnDemandFailed = false;
  FComplete = true;
  FKindTemplates.clear();
  FTemplateList.clear();
  FTemplateCategoryHierarchy.clear();
  ScanRoots();
  for (const QString& kind : FKinds)
    for (const QString& root : FRoots)
      if (!root.isEmpty()) ScanKindFolder(FTemplateList, root, kind);
  // Has to wait until all folders are read, because a parent may come later in the list than its
  // child.
  MergeInheritedVariables(FTemplateList);
  BuildHierarchy();
}

void TXqvTemplates::ScanKindFolder(TXqvTemplateInfoArray& aList, const QString& aRoot, const QString& aKind) const {
  const QString kindFolder = aRoot + aKind + QLatin1Char('/');
  if (!QFileInfo(kindFolder).isDir()) return;
  for (const QString& f : SubFolders(kindFolder)) {
    const QString folder = kindFolder + f;
    // The same folder twice when both roots are one.
    auto it = std::find_if(aList.begin(), aList.end(), [&](const TXqvTemplateInfo& t) { return t.folder == folder; });
    if (it == aList.end()) it = aList.insert(aList.end(), TXqvTemplateInfo());
    TXqvTemplateInfo& t = *it;
    t.folder = folder;
    t.kind = aKind;
    t.standard = aRoot == FRoots[0];
    // The folder name stands in until the info file is read. If reading that file raises, the
    // entry is already in the list with this name.
    t.name = f;
    t.category.clear();
    const QString infoPath = folder + QLatin1Char('/') + kInfoFile;
    if (QFileInfo(infoPath).isFile()) {
      TXqvIniDocument info;
      info.Load(infoPath);
      t.name = info.ReadString(kConfig, QStringLiteral("name"), f);
      t.category = info.ReadString(kConfig, QStringLiteral("category"));
      t.extension = info.ReadString(kConfig, QStringLiteral("extension"));
      t.topicextension = info.ReadString(kConfig, QStringLiteral("topicextension"));
      t.inherits = info.ReadString(kConfig, QStringLiteral("inherits"));
      t.variables = ReadVariables(info);
      // The generator adds its variables only to templates that have an info file. They come
      // before the sort so that they are placed by name too.
      if (const TXqvGeneratorClass* c = TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(aKind))
        c->AddCustomVariables(t.variables);
      SortByName(t.variables);
    }
  }
}

const TXqvTemplateInfoArray& TXqvTemplates::KindTemplates(const QString& aKind) const {
  const QString key = XqvLowerAscii(aKind);
  auto found = FKindTemplates.find(key);
  if (found != FKindTemplates.end()) return found->second;
  // The entry is made before the scan, so a kind whose scan failed is found next time and not read
  // again. References into a std::map stay valid when other kinds are added.
  TXqvTemplateInfoArray& list = FKindTemplates[key];
  if (FOnDemandFailed) return list;
  // The kind folders of this kind in list order, each with the system root's
  // templates, then the user root's: the kind's part of the whole list.
  try {
    for (const QString& kind : FKinds) {
      if (!XqvSameTextAscii(kind, aKind)) continue;
      for (const QString& root : FRoots)
        if (!root.isEmpty()) ScanKindFolder(list, root, kind);
    }
    MergeInheritedVariables(list);
  } catch (const Exception&) {
    // The kind keeps the templates read so far, without inherited variables. Kinds not yet asked
    // for then give an empty list without touching the disk.
    FOnDemandFailed = true;
    if (const auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(QStringLiteral("TXqvTemplates.Create"));
  }
  return list;
}

void TXqvTemplates::Complete() const {
  if (FComplete) return;
  FComplete = true;
  // KindTemplates returns the templates of all spellings of a kind. With folders "HTML" and "html"
  // both passes get the same list, and the exact comparison takes each template once, in the order
  // of a full scan.
  for (const QString& kind : FKinds)
    for (const TXqvTemplateInfo& t : KindTemplates(kind))
      if (t.kind == kind) FTemplateList.push_back(t);
  // A scan that failed at the start leaves no hierarchy.
  if (!FOnDemandFailed) BuildHierarchy();
}

const TXqvTemplateInfoArray& TXqvTemplates::GetTemplateList() const {
  std::lock_guard lock(FLock);
  Complete();
  return FTemplateList;
}

const TXqvTemplateHierarchyArray& TXqvTemplates::GetTemplateCategoryHierarchy() const {
  std::lock_guard lock(FLock);
  Complete();
  return FTemplateCategoryHierarchy;
}

void TXqvTemplates::BuildHierarchy() const {
  for (const TXqvTemplateInfo& t : FTemplateList) {
    // A template without a category stands at the top level itself; the others go below a node
    // named after their category, made when first needed.
    if (t.category.isEmpty()) {
      FTemplateCategoryHierarchy.push_back(NodeOf(t));
      continue;
    }
    auto it = std::find_if(FTemplateCategoryHierarchy.begin(), FTemplateCategoryHierarchy.end(),
                           [&](const TXqvTemplateHierarchy& n) { return n.name == t.category; });
    if (it == FTemplateCategoryHierarchy.end()) {
      TXqvTemplateHierarchy category;
      category.name = t.category;
      category.kind = t.kind;
      // The insertion may move the vector's elements, so the iterator is taken anew from its
      // result.
      it = FTemplateCategoryHierarchy.insert(FTemplateCategoryHierarchy.end(), std::move(category));
    }
    it->subtemplates.push_back(NodeOf(t));
  }
  SortByName(FTemplateCategoryHierarchy);
  for (TXqvTemplateHierarchy& n : FTemplateCategoryHierarchy) SortByName(n.subtemplates);
}

TXqvTemplateInfo TXqvTemplates::GetTemplateFromName(const QString& aTemplateName, const QString& aTemplateKind) const {
  std::lock_guard lock(FLock);
  // On demand only the asked kind is read from disk. The record is copied while the lock is held,
  // since a rescan clears the lists.
  const TXqvTemplateInfo* t =
      FindByName(FOnDemand ? KindTemplates(aTemplateKind) : FTemplateList, aTemplateName, aTemplateKind);
  return t ? *t : TXqvTemplateInfo();
}

TXqvTemplateInfo TXqvTemplates::GetDefaultTemplateFor(const QString& aTemplateKind) const {
  std::lock_guard lock(FLock);
  return DefaultIn(FOnDemand ? KindTemplates(aTemplateKind) : FTemplateList, aTemplateKind);
}

TXqvTemplateInfo TXqvTemplates::GetTemplateFromFolder(const QString& aTemplatePath) const {
  // Both sides are compared with a slash at the end, so "/t/html/plain" and "/t/html/plain/" find
  // the same template.
  const QString path = WithSlash(aTemplatePath);
  auto findIn = [&](const TXqvTemplateInfoArray& aList) -> const TXqvTemplateInfo* {
    for (const TXqvTemplateInfo& t : aList)
      if (WithSlash(t.folder) == path) return &t;
    return nullptr;
  };
  std::lock_guard lock(FLock);
  if (!FOnDemand) {
    const TXqvTemplateInfo* t = findIn(FTemplateList);
    return t ? *t : TXqvTemplateInfo();
  }
  // Every template folder is <root><kind folder>/<name>, so only the kind
  // whose folder starts the path can hold it.
  for (const QString& kind : FKinds)
    for (const QString& root : FRoots) {
      // For "/t/html/plain/" only a kind folder "/t/html/" passes, so the other kinds are not read
      // just to answer this.
      if (root.isEmpty() || !path.startsWith(root + kind + QLatin1Char('/'))) continue;
      if (const TXqvTemplateInfo* t = findIn(KindTemplates(kind))) return *t;
    }
  return {};
}

// --- TXqvTemplatesEx ----------------------------------------------------------------

TXqvTemplateInfo TXqvTemplatesEx::GetTemplateInfoFromPath(const QString& aTemplatePath) const {
  // Without a catalogue the answer is the empty record, so the kind taken from it is empty as
  // well.
  return XqvTemplates ? XqvTemplates->GetTemplateFromFolder(aTemplatePath) : TXqvTemplateInfo();
}

QString TXqvTemplatesEx::GetTemplateKindFromPath(const QString& aTemplatePath) const {
  return GetTemplateInfoFromPath(aTemplatePath).kind;
}

QString TXqvTemplatesEx::GetTemplateRawNameFromPath(const QString& aTemplatePath) const {
  if (aTemplatePath.isEmpty()) return {};
  QString path = aTemplatePath;
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  // "/t/html/plain/" gives "plain". Without a slash lastIndexOf gives -1, so the text is taken
  // from position 0.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool TXqvTemplatesEx::CopyAndMergeTemplateToFolder(const TXqvTemplateInfo& aTemplateInfo, const QString& aFolder) const {
  try {
    const QString folder = WithSlash(aFolder);
    if (!QDir().mkpath(folder)) throw EInOutError(Format(XqvTr("Unable to create directory \"%s\""), {folder}));
    const QString infoPath = folder + kInfoFile;
    TXqvIniDocument merged;
    // Must be read before the copy, which overwrites the info file in the target folder.
    merged.Load(infoPath);
    CopyDirectoryRecursive(aTemplateInfo.folder, folder);
    TXqvIniDocument copied;
    copied.Load(infoPath);
    // If the folder held name=Base and extension=.htm and the copied file has only name=Child, the
    // result has name=Child and extension=.htm.
    for (const QString& section : copied.GroupNames())
      for (const QString& key : copied.Keys(section)) merged.Write(section, key, copied.ReadString(section, key));
    merged.Save(infoPath);
    return true;
  } catch (const Exception& E) {
    // The files copied before the failure stay in the folder; nothing is rolled back.
    TXqvGeneratorAbstract::LogException(E);
    return false;
  }
}
