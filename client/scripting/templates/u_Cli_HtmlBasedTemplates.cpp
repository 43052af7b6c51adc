/*
 * Loads an HTML-based template folder into memory and writes the edited model back.
 * TXqvHtmlBasedTemplate directs the work: it hands one INI document to the settings and variables,
 * and the folder to the assets, scripts and tags, on loading as on saving. Settings, variables,
 * scripts and tags hold their full content and replace what is on disk, whereas the assets hold a
 * tree of what was found plus a list of pending actions that a save carries out in order. The
 * parts empty themselves before they load, so nothing of a former template remains.
 */
#include "u_Cli_HtmlBasedTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <exception>

#include "Xqv.Cli.Templates.Files.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"

namespace {

const QString kConfig = QStringLiteral("config");
const QString kVarPrefix = QStringLiteral("var_");
const QString kAssets = QStringLiteral("assets");
// May stand anywhere in a name: "topic.pas.html" is a script file, while "hooks.pas" is not,
// because no dot follows.
const QString kScriptMark = QStringLiteral(".pas.");

// The keys of a variable section in the order they are written.
constexpr const char* kVariableKeys[] = {"name",           "name.de",        "name.es",        "name.fr",
                                         "description",    "description.de", "description.es", "description.fr",
                                         "default",        "kind",           "values",         "extra"};

// Indexed by TXqvHtmlBasedTemplateVariableKind, so both must keep the same order: vkLibraryPicture
// is 5 and gives "libpicture".
constexpr const char* kKindWords[] = {"color", "bool", "enum", "int", "string", "libpicture", "memo"};

// The bare prefix "var_" counts as well and stands for a variable with an empty id.
bool IsVariableSection(const QString& aSection) {
  return aSection.size() >= kVarPrefix.size() && XqvSameTextAscii(aSection.left(kVarPrefix.size()), kVarPrefix);
}

// Decides what LoadFromIni puts into OtherKeys. A key read into a field of its own must be in the
// table, or it would be kept and written a second time.
bool IsVariableKey(const QString& aKey) {
  for (const char* k : kVariableKeys)
    if (XqvSameTextAscii(aKey, QLatin1String(k))) return true;
  return false;
}

// A path of an asset action below the template folder. Refuses a path that
// would leave the folder.
QString AssetTarget(const QString& aFolder, const QString& aRelativePath) {
  // Slashes at both ends are dropped first, so "/assets/site.css" in the folder "/t" becomes
  // "/t/assets/site.css". An empty path or a plain "/" leaves nothing and is refused, as it would
  // name the template folder itself.
  QString rel = aRelativePath;
  while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
  while (rel.endsWith(QLatin1Char('/'))) rel.chop(1);
  bool bad = rel.isEmpty() || rel.contains(QChar(0));
  // Compares whole steps, so a name such as "a..b" is still accepted.
  for (const QString& step : rel.split(QLatin1Char('/')))
    if (step == QLatin1String("..")) bad = true;
  if (bad) throw EInOutError(QStringLiteral("The asset path \"%1\" does not name an entry of the template").arg(aRelativePath));
  return XqvTemplateWithSlash(aFolder) + rel;
}

bool EntryExists(const QString& aPath) {
  const QFileInfo fi(aPath);
  // exists() follows a link and is false when its target is gone; isSymLink() still reports such a
  // link, which occupies the name all the same.
  return fi.exists() || fi.isSymLink();
}

void CheckFree(const QString& aPath) {
  if (EntryExists(aPath)) throw EInOutError(QStringLiteral("Cannot create \"%1\": it already exists").arg(aPath));
}

// Copies aSource over aTarget through a temporary sibling, so that a failed
// copy leaves the old file.
void CopyFileOver(const QString& aSource, const QString& aTarget) {
  // The temporary file lies beside the target so that the rename stays within one file system. A
  // remnant of an earlier run has to go first, because QFile::copy refuses an existing
  // destination.
  const QString temp = aTarget + QStringLiteral(".xqv-update");
  QFile::remove(temp);
  // std::rename is used because QFile::rename refuses an existing target, whereas the POSIX call
  // replaces it in one step.
  if (!QFile::copy(aSource, temp) || std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(aTarget).constData()) != 0) {
    QFile::remove(temp);
    throw EInOutError(QStringLiteral("Cannot copy \"%1\" over \"%2\"").arg(aSource, aTarget));
  }
}

bool RenameEntry(const QString& aFrom, const QString& aTo) {
  // isDir() follows links, so a link to a folder has to be told apart by isSymLink(); it is then
  // renamed as an entry of its own through QFile.
  return QFileInfo(aFrom).isDir() && !QFileInfo(aFrom).isSymLink() ? QDir().rename(aFrom, aTo) : QFile::rename(aFrom, aTo);
}

// Walks depth first: a node's children are complete before the node is moved into its parent's
// list. A link to a folder has isFolder set but no children.
void ListAssets(const QString& aFolder, std::vector<TXqvHtmlBasedTemplateAssetsNode>& aNodes) {
  for (const QFileInfo& fi : XqvTemplateFolderEntries(aFolder)) {
    TXqvHtmlBasedTemplateAssetsNode node;
    node.Item.sName = fi.fileName();
    node.Item.isFolder = fi.isDir();
    node.Item.sFullPath = fi.absoluteFilePath() + (fi.isDir() ? QStringLiteral("/") : QString());
    // A linked folder is listed but never entered: a link up the tree would
    // make the walk endless.
    if (XqvTemplateIsRealFolder(fi)) ListAssets(fi.absoluteFilePath(), node.Children);
    aNodes.push_back(std::move(node));
  }
}

}  // namespace

// --- Variables ---------------------------------------------------------------

TXqvHtmlBasedTemplateVariable::TXqvHtmlBasedTemplateVariable(const QString& anId) : Id(anId) {}

void TXqvHtmlBasedTemplateVariable::Assign(const TXqvHtmlBasedTemplateVariable& Source) { *this = Source; }

QString TXqvHtmlBasedTemplateVariable::SectionName() const { return kVarPrefix + Id; }

void TXqvHtmlBasedTemplateVariable::Reset() {
  // The assignment replaces every field, Id included, so the id is set aside first. LoadFromIni
  // depends on it, since it resets the variable and then builds the section name from Id.
  const QString id = Id;
  *this = TXqvHtmlBasedTemplateVariable(id);
}

QString TXqvHtmlBasedTemplateVariable::GetKindAsString() const {
  const int k = int(Kind);
  // A value outside the table is written as "string" instead of reading past the array.
  return QLatin1String(k >= 0 && k < int(std::size(kKindWords)) ? kKindWords[k] : "string");
}

void TXqvHtmlBasedTemplateVariable::SetKindFromString(const QString& aValue) {
  // Set first, so that it remains when no word matches.
  Kind = vkString;
  for (int k = 0; k < int(std::size(kKindWords)); ++k)
    if (XqvSameTextAscii(aValue, QLatin1String(kKindWords[k]))) Kind = TXqvHtmlBasedTemplateVariableKind(k);
}

void TXqvHtmlBasedTemplateVariable::LoadFromIni(const TXqvIniDocument& anIniFile) {
  Reset();
  const QString section = SectionName();
  auto read = [&](const char* aKey) { return anIniFile.ReadString(section, QLatin1String(aKey)); };
  Name = read("name");
  NameDE = read("name.de");
  NameES = read("name.es");
  NameFR = read("name.fr");
  Description = read("description");
  DescriptionDE = read("description.de");
  DescriptionES = read("description.es");
  DescriptionFR = read("description.fr");
  DefaultValue = read("default");
  SetKindFromString(read("kind"));
  EnumValues = XqvSplitDelimitedStrict(read("values"), QLatin1Char('|'));
  Extra = read("extra");
  // SaveToIni of the list deletes the whole section before writing it anew, so keys not collected
  // here would be lost on the next save.
  for (const QString& key : anIniFile.Keys(section))
    if (!IsVariableKey(key)) OtherKeys.append({key, anIniFile.ReadString(section, key)});
}

void TXqvHtmlBasedTemplateVariable::SaveToIni(TXqvIniDocument& anIniFile) const {
  const QString section = SectionName();
  // Runs parallel to kVariableKeys: values[9] is the kind and kVariableKeys[9] is "kind". There
  // are eleven values for twelve keys; the last key, "extra", is written separately below and only
  // when it is not empty. A new field has to go to the same position in both arrays.
  const QString values[] = {Name,          NameDE,        NameES,        NameFR,        Description,      DescriptionDE,
                            DescriptionES, DescriptionFR, DefaultValue,  GetKindAsString(),
                            XqvDelimitedTextBuild(EnumValues, QLatin1Char('|'), QLatin1Char('"'), true)};
  for (size_t i = 0; i < std::size(values); ++i) anIniFile.Write(section, QLatin1String(kVariableKeys[i]), values[i]);
  if (!Extra.isEmpty()) anIniFile.Write(section, QStringLiteral("extra"), Extra);
  for (const auto& kv : OtherKeys) anIniFile.Write(section, kv.first, kv.second);
}

void TXqvHtmlBasedTemplateVariableList::Assign(const TXqvHtmlBasedTemplateVariableList& Source) { Items = Source.Items; }

void TXqvHtmlBasedTemplateVariableList::LoadFromIni(const TXqvIniDocument& anIniFile) {
  Items.clear();
  for (const QString& section : anIniFile.GroupNames()) {
    if (!IsVariableSection(section)) continue;
    // Cuts the prefix by length, whatever its letter case: "Var_Color" gives the id "Color".
    TXqvHtmlBasedTemplateVariable v(section.mid(kVarPrefix.size()));
    v.LoadFromIni(anIniFile);
    Items.push_back(std::move(v));
  }
}

void TXqvHtmlBasedTemplateVariableList::SaveToIni(TXqvIniDocument& anIniFile) const {
  // Deleting all the old sections first is what makes a removed or renamed variable disappear from
  // the document, which still holds the groups it was loaded with.
  for (const QString& section : anIniFile.GroupNames())
    if (IsVariableSection(section)) anIniFile.DeleteGroup(section);
  for (const TXqvHtmlBasedTemplateVariable& v : Items) v.SaveToIni(anIniFile);
}

int TXqvHtmlBasedTemplateVariableList::FindById(const QString& anId) const {
  // With duplicate ids the first one in list order is found.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Id.compare(anId, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// --- Settings ----------------------------------------------------------------

void TXqvHtmlBasedTemplateGlobalSettings::Assign(const TXqvHtmlBasedTemplateGlobalSettings& Source) { *this = Source; }

void TXqvHtmlBasedTemplateGlobalSettings::Reset() { *this = TXqvHtmlBasedTemplateGlobalSettings(); }

void TXqvHtmlBasedTemplateGlobalSettings::LoadFromIni(const TXqvIniDocument& anIniFile) {
  Reset();
  FileExtension = anIniFile.ReadString(kConfig, QStringLiteral("extension"));
  Inherits_From = anIniFile.ReadString(kConfig, QStringLiteral("inherits"));
  LinkFormatTopics = anIniFile.ReadString(kConfig, QStringLiteral("linkformattopic"));
  LinkFormatAnchors = anIniFile.ReadString(kConfig, QStringLiteral("linkformatanchor"));
  TopicFileExtension = anIniFile.ReadString(kConfig, QStringLiteral("topicextension"));
}

void TXqvHtmlBasedTemplateGlobalSettings::SaveToIni(TXqvIniDocument& anIniFile) const {
  anIniFile.Write(kConfig, QStringLiteral("extension"), FileExtension);
  anIniFile.Write(kConfig, QStringLiteral("inherits"), Inherits_From);
  anIniFile.Write(kConfig, QStringLiteral("linkformattopic"), LinkFormatTopics);
  anIniFile.Write(kConfig, QStringLiteral("linkformatanchor"), LinkFormatAnchors);
  anIniFile.Write(kConfig, QStringLiteral("topicextension"), TopicFileExtension);
}

// --- Scripts -----------------------------------------------------------------

void TXqvHtmlBasedTemplateScripts::LoadFromFolder(const QString& aFolder) {
  Scripts.clear();
  // Only the folder's own level is searched. A file that cannot be read ends the load with an
  // exception, leaving the scripts read up to then in the map.
  for (const QFileInfo& fi : XqvTemplateFolderEntries(aFolder))
    if (fi.isFile() && fi.fileName().contains(kScriptMark)) Scripts[fi.fileName()] = XqvTemplateReadTextFile(fi.filePath());
}

void TXqvHtmlBasedTemplateScripts::SaveToFolder(const QString& aFolder) const {
  const QString folder = XqvTemplateWithSlash(aFolder);
  // Every target is checked before anything is written, so that a name in
  // the way fails the save while the old scripts are still all there.
  for (const auto& [name, text] : Scripts) {
    XqvTemplateCheckFileName(name, QStringLiteral("script"));
    if (QFileInfo(folder + name).isDir())
      throw EInOutError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(folder + name));
  }
  // Each file is replaced as a whole, but the set is not: if the third write fails, two scripts
  // are new and the rest old. The removal below is then not reached, so no file disappears.
  for (const auto& [name, text] : Scripts) XqvTemplateWriteTextFile(folder + name, text);
  for (const QFileInfo& fi : XqvTemplateFolderEntries(folder))
    if (!fi.isDir() && fi.fileName().contains(kScriptMark) && !Scripts.count(fi.fileName())) QFile::remove(fi.filePath());
}

// --- Assets ------------------------------------------------------------------

TXqvHtmlBasedTemplateAssets::TXqvHtmlBasedTemplateAssets()
    : FSvcFiles(xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>()) {}

void TXqvHtmlBasedTemplateAssets::Reset() {
  FileTree.clear();
  ActionList.clear();
}

void TXqvHtmlBasedTemplateAssets::LoadFromFolder(const QString& aFolder) {
  Reset();
  const QFileInfo assets(XqvTemplateWithSlash(aFolder) + kAssets);
  if (!assets.isDir()) return;
  // The "assets" folder itself is the single top node, so FileTree holds either one node or none.
  TXqvHtmlBasedTemplateAssetsNode root;
  root.Item = {kAssets, assets.absoluteFilePath() + QLatin1Char('/'), true};
  // When "assets" is itself a link, the root is shown without children.
  if (XqvTemplateIsRealFolder(assets)) ListAssets(assets.absoluteFilePath(), root.Children);
  FileTree.push_back(std::move(root));
}

void TXqvHtmlBasedTemplateAssets::SaveToFolder(const QString& aFolder) const {
  if (!QFileInfo(aFolder).isDir()) return;
  const QString assets = XqvTemplateWithSlash(aFolder) + kAssets;
  // Made even without pending actions, so that "/assets/site.css" finds its parent folder. Deeper
  // parents are not made for a file: "/assets/img/a.png" needs "/assets/img" to exist or to be
  // added by an earlier action.
  if (!QDir().mkpath(assets)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(assets));
  // Each action sees the result of those before it: adding "/assets/a.css" and then renaming it
  // works, while in the reverse order the rename finds nothing and is passed over. The list is not
  // emptied here, so a Reset or a reload belongs between two saves; otherwise an added file would
  // meet itself in CheckFree.
  for (const TXqvHtmlBasedTemplateAssetsAction& a : ActionList) {
    const QString target = AssetTarget(aFolder, a.path);
    switch (a.kind) {
      // An empty source path asks for a new, empty entry. A folder that already exists is
      // accepted, because mkpath succeeds on it, but an existing file is refused. A source that is
      // not a regular file is passed over without an error.
      case akAddFile:
        if (a.added_FilePath.isEmpty()) {
          if (a.is_folder) {
            if (!QDir().mkpath(target)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(target));
          } else {
            CheckFree(target);
            // NewOnly makes the open itself fail if the name has been taken since CheckFree. The
            // file stays empty and is closed when f goes out of scope.
            QFile f(target);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
              throw EInOutError(QStringLiteral("Cannot create \"%1\": %2").arg(target, f.errorString()));
          }
        } else if (QFileInfo(a.added_FilePath).isFile()) {
          CheckFree(target);
          if (!QFile::copy(a.added_FilePath, target))
            throw EInOutError(QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(a.added_FilePath, target));
        }
        break;
      case akDeleteFile:
        // An entry that is already gone counts as deleted. EntryExists also sees a link without a
        // target, so that one is removed too.
        if (EntryExists(target)) XqvTemplateDeleteEntry(FSvcFiles.get(), target);
        break;
      case akMoveFile:
        if (EntryExists(target)) {
          const QString to = AssetTarget(aFolder, a.moved_NewPath);
          // The file system would replace an existing entry without a word.
          if (EntryExists(to)) throw EInOutError(QStringLiteral("Cannot move \"%1\": \"%2\" already exists").arg(target, to));
          if (!RenameEntry(target, to)) throw EInOutError(QStringLiteral("Cannot move \"%1\" to \"%2\"").arg(target, to));
        }
        break;
      case akRenameFile:
        if (EntryExists(target)) {
          // The new name is a path from the template folder, not a bare name: "/assets/b.css"
          // stays in the assets, while "b.css" would put the entry beside "template.info".
          const QString to = AssetTarget(aFolder, a.renamed_NewFileName);
          if (!EntryExists(to)) RenameEntry(target, to);
        }
        break;
      case akUpdateFile:
        if (QFileInfo(target).isFile() && QFileInfo(a.updated_ContentPath).isFile()) CopyFileOver(a.updated_ContentPath, target);
        break;
    }
  }
}

// --- Template ----------------------------------------------------------------

QString XqvHtmlBasedTemplateNormalizeHooks(const QString& aText) {
  auto isTrimmed = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
  };
  // b and e close in on the text from both sides. For text of blanks only they meet, r becomes
  // empty and the result consists of the two marks with the line breaks between them.
  qsizetype b = 0, e = aText.size();
  while (b < e && isTrimmed(aText[b])) ++b;
  while (e > b && isTrimmed(aText[e - 1])) --e;
  QString r = aText.mid(b, e - b);
  // Each mark is tested on its own, so text that has just one of them gets only the other. Text
  // that has already been through here comes back unchanged, which lets every save call this
  // again.
  if (!r.startsWith(QLatin1String("<%"))) r.prepend(QStringLiteral("<%\r\n\r\n"));
  if (!r.endsWith(QLatin1String("%>"))) r.append(QStringLiteral("\r\n\r\n%>"));
  return r;
}

TXqvHtmlBasedTemplate::TXqvHtmlBasedTemplate() : FHtmlTags(XqvNewTemplateHtmlTagList(xqv::di::GlobalContainer())) {
  Reset();
}

void TXqvHtmlBasedTemplate::Reset() {
  FGlobalSettings.Reset();
  FVariableList.Reset();
  FScripts.Reset();
  FAssets.Reset();
  // Empties the list but keeps the object, so a reference obtained from HtmlTags() stays valid
  // through a reset or a load.
  FHtmlTags->Clear();
  FHooks.clear();
}

void TXqvHtmlBasedTemplate::Assign(const TXqvHtmlBasedTemplate& Source) {
  // Without this test, assigning a template to itself would clear its tags below before copying
  // them.
  if (&Source == this) return;
  FGlobalSettings.Assign(Source.FGlobalSettings);
  FVariableList.Assign(Source.FVariableList);
  FScripts.Assign(Source.FScripts);
  FHooks = Source.FHooks;
  FHtmlTags->Clear();
  // The tags are copied one by one because FHtmlTags is a shared pointer; copying the pointer
  // would make both templates edit the same list.
  for (const TXqvCliServiceTemplateHtmlTag& tag : Source.FHtmlTags->GetItems()) FHtmlTags->AddItem(tag);
}

void TXqvHtmlBasedTemplate::LoadFromIniFile(const QString& anIniFilePath) {
  Reset();
  const QFileInfo info(anIniFilePath);
  if (!info.isFile()) return;
  // The absolute path lets the parts below find their files even when the INI path was given
  // relative to the current folder.
  const QString folder = info.absolutePath();
  TXqvIniDocument ini;
  ini.Load(anIniFilePath);
  FGlobalSettings.LoadFromIni(ini);
  FVariableList.LoadFromIni(ini);
  FAssets.LoadFromFolder(folder);
  FScripts.LoadFromFolder(folder);
  FHtmlTags->LoadFromFolder(folder);
  const QFileInfo hooks(folder + QStringLiteral("/hooks/hooks.pas"));
  // Without the file the hook text stays empty, as Reset left it.
  if (hooks.isFile()) FHooks = XqvTemplateReadTextFile(hooks.filePath());
}

void TXqvHtmlBasedTemplate::SaveToIniFile(const QString& anIniFilePath) {
  const QString folder = QFileInfo(anIniFilePath).absolutePath();
  if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
  // An existing file that cannot be read fails here, before anything is
  // written over it.
  TXqvIniDocument ini;
  ini.Load(anIniFilePath);
  // Holds the first exception of the steps below, so that the INI file can still be saved before
  // the error goes on to the caller.
  std::exception_ptr failure;
  try {
    // Settings and variables change only the document in memory; the first step that touches the
    // template's files is the one for the assets.
    FGlobalSettings.SaveToIni(ini);
    FVariableList.SaveToIni(ini);
    // Asset actions may name any path in the template folder, not just those below "assets". As
    // the scripts come afterwards, their text wins over a file an action put there, and an added
    // file with ".pas." in its name is removed again unless the script map has it.
    FAssets.SaveToFolder(folder);
    FScripts.SaveToFolder(folder);
    FHtmlTags->SaveToFolder(folder);
    if (!FHooks.isEmpty()) {
      // The normalized text is put back into the field, so that Hooks() afterwards returns what
      // the file holds.
      FHooks = XqvHtmlBasedTemplateNormalizeHooks(FHooks);
      const QString hooks = folder + QStringLiteral("/hooks");
      if (!QDir().mkpath(hooks)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(hooks));
      XqvTemplateWriteTextFile(hooks + QStringLiteral("/hooks.pas"), FHooks);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    ini.Save(anIniFilePath);
  } catch (...) {
    // The first failure is the one the caller needs to see.
    if (!failure) throw;
  }
  // Reached with a stored failure whether or not the INI file could be saved; an error of the INI
  // save alone has already left through the throw above.
  if (failure) std::rethrow_exception(failure);
}
