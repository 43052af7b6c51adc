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
constexpr const char* kBuildKinds[] = {"chm", "html", "word", "pdf", "epub", "mobi", "qthelp", "markdown", "code"};

bool IsBuildKind(const QString& aName) {
  for (const char* k : kBuildKinds)
    if (XqvSameTextAscii(aName, QLatin1String(k))) return true;
  return false;
}

QString WithSlash(const QString& aPath) {
  return aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

// The sub-folders of a folder in name order (the file system's own order is
// arbitrary here), hidden ones (".svn", ".git") left out.
QStringList SubFolders(const QString& aFolder) {
  return QDir(aFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

template <class T>
void SortByName(std::vector<T>& aItems) {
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
    v.id = section.mid(kVarPrefix.size());
    v.name = read("name");
    v.description = read("description");
    v.kind = read("kind");
    v.default_ = read("default");
    v.values = read("values");
    v.extra = read("extra");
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

TXqvTemplates::TXqvTemplates() : FOptionsSettings(xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>()) {
  // The first scan runs while the data connection starts: one unreadable
  // template must not keep the program from starting, so its failure is
  // logged and the list stays as far as it got. Later scans raise.
  try {
    UpdateTemplateList();
  } catch (const Exception&) {
    if (const auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(QStringLiteral("TXqvTemplates.Create"));
  }
  if (FOptionsSettings)
    FUserPathChanged.emplace(FOptionsSettings->OnTemplatesUserPathChanged(), [this] { UpdateTemplateList(); });
}

TXqvTemplates::~TXqvTemplates() = default;

void TXqvTemplates::UpdateTemplateList() {
  FTemplateList.clear();
  FTemplateCategoryHierarchy.clear();
  if (!FOptionsSettings) return;
  const QString roots[] = {WithSlash(FOptionsSettings->GetTemplatesSystemPath()),
                           WithSlash(FOptionsSettings->GetTemplatesUserPath())};
  QStringList kinds;
  for (const QString& root : roots) {
    if (root.isEmpty()) continue;
    for (const QString& name : SubFolders(root))
      if (IsBuildKind(name) && !kinds.contains(name)) kinds << name;
  }
  for (const QString& kind : kinds)
    for (const QString& root : roots)
      if (!root.isEmpty()) ScanKindFolder(root, kind);
  MergeInheritedVariables();
  BuildHierarchy();
}

void TXqvTemplates::ScanKindFolder(const QString& aRoot, const QString& aKind) {
  const QString kindFolder = aRoot + aKind + QLatin1Char('/');
  if (!QFileInfo(kindFolder).isDir()) return;
  const QString systemRoot = WithSlash(FOptionsSettings->GetTemplatesSystemPath());
  for (const QString& f : SubFolders(kindFolder)) {
    const QString folder = kindFolder + f;
    auto it = std::find_if(FTemplateList.begin(), FTemplateList.end(),
                           [&](const TXqvTemplateInfo& t) { return t.folder == folder; });
    if (it == FTemplateList.end()) it = FTemplateList.insert(FTemplateList.end(), TXqvTemplateInfo());
    TXqvTemplateInfo& t = *it;
    t.standard = aRoot == systemRoot;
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
      if (const TXqvGeneratorClass* c = TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(aKind))
        c->AddCustomVariables(t.variables);
      SortByName(t.variables);
    }
    t.folder = folder;
    t.kind = aKind;
  }
}

void TXqvTemplates::MergeInheritedVariables() {
  // In list order, so that a parent met earlier gives its merged list and a
  // parent met later the list it had before its own merge.
  for (TXqvTemplateInfo& t : FTemplateList) {
    if (t.inherits.isEmpty()) continue;
    const TXqvTemplateInfo parent = GetTemplateFromName(t.inherits, t.kind);
    if (parent.name != t.inherits || parent.variables.empty()) continue;
    if (t.variables.empty()) {
      t.variables = parent.variables;
      continue;
    }
    TXqvTemplateVariableInfoArray merged = parent.variables;
    std::vector<bool> used(t.variables.size(), false);
    for (TXqvTemplateVariableInfo& v : merged) {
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

void TXqvTemplates::BuildHierarchy() {
  for (const TXqvTemplateInfo& t : FTemplateList) {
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
      it = FTemplateCategoryHierarchy.insert(FTemplateCategoryHierarchy.end(), std::move(category));
    }
    it->subtemplates.push_back(NodeOf(t));
  }
  SortByName(FTemplateCategoryHierarchy);
  for (TXqvTemplateHierarchy& n : FTemplateCategoryHierarchy) SortByName(n.subtemplates);
}

TXqvTemplateInfo TXqvTemplates::GetTemplateFromName(const QString& aTemplateName, const QString& aTemplateKind) const {
  for (const TXqvTemplateInfo& t : FTemplateList)
    if (XqvSameTextAscii(t.name, aTemplateName) && XqvSameTextAscii(t.kind, aTemplateKind)) return t;
  return {};
}

TXqvTemplateInfo TXqvTemplates::GetDefaultTemplateFor(const QString& aTemplateKind) const {
  const TXqvTemplateInfo* first = nullptr;
  for (const TXqvTemplateInfo& t : FTemplateList) {
    if (!XqvSameTextAscii(t.kind, aTemplateKind)) continue;
    const QString folderName = QFileInfo(t.folder).fileName();
    if (XqvSameTextAscii(folderName, QStringLiteral("default")) || XqvSameTextAscii(folderName, QStringLiteral("c-consts")))
      return t;
    if (!first) first = &t;
  }
  return first ? *first : TXqvTemplateInfo();
}

// --- TXqvTemplatesEx ----------------------------------------------------------------

TXqvTemplateInfo TXqvTemplatesEx::GetTemplateInfoFromPath(const QString& aTemplatePath) const {
  if (!XqvTemplates) return {};
  const QString path = WithSlash(aTemplatePath);
  for (const TXqvTemplateInfo& t : XqvTemplates->GetTemplateList())
    if (WithSlash(t.folder) == path) return t;
  return {};
}

QString TXqvTemplatesEx::GetTemplateKindFromPath(const QString& aTemplatePath) const {
  return GetTemplateInfoFromPath(aTemplatePath).kind;
}

QString TXqvTemplatesEx::GetTemplateRawNameFromPath(const QString& aTemplatePath) const {
  if (aTemplatePath.isEmpty()) return {};
  QString path = aTemplatePath;
  if (path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool TXqvTemplatesEx::CopyAndMergeTemplateToFolder(const TXqvTemplateInfo& aTemplateInfo, const QString& aFolder) const {
  try {
    const QString folder = WithSlash(aFolder);
    if (!QDir().mkpath(folder)) throw EInOutError(Format(XqvTr("Unable to create directory \"%s\""), {folder}));
    const QString infoPath = folder + kInfoFile;
    TXqvIniDocument merged;
    merged.Load(infoPath);
    CopyDirectoryRecursive(aTemplateInfo.folder, folder);
    TXqvIniDocument copied;
    copied.Load(infoPath);
    for (const QString& section : copied.GroupNames())
      for (const QString& key : copied.Keys(section)) merged.Write(section, key, copied.ReadString(section, key));
    merged.Save(infoPath);
    return true;
  } catch (const Exception& E) {
    TXqvGeneratorAbstract::LogException(E);
    return false;
  }
}
