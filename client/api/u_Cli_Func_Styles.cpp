/*
 * Moves the style templates of a rich-text style sheet between a project's meta data, style files
 * and the built-in set. Each stored form passes through an INI document: text or a file fills it,
 * and LoadStyleTemplatesFromIni turns its section into templates; saving runs the other way.
 * _LoadFromProject falls back on _ResetStyleTemplates when the project yields no template. Loading
 * raises the change event afterwards, a reset does so only when asked, and saving raises none.
 */
#include "u_Cli_Func_Styles.h"

#include <QFileInfo>
#include <QStringList>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "Xqv.Services.IniDocument.h"
#include "u_Cli_Func_Projects.h"

TXqvStyles* XqvStyles = nullptr;

namespace {

// Section and meta key are part of the stored data: under other names, existing projects would
// yield no templates and be given the default set.
const QString kSection = QStringLiteral("Styles");
const QString kMetaKey = QStringLiteral("StyleTemplates");
const QString kDefaultStyleSet = QStringLiteral("default");

}  // namespace

TXqvStyles::TXqvStyles() {
  auto& c = xqv::di::GlobalContainer();
  // Both may come later than the function objects (tests, console runs);
  // the options are asked for again when a reset needs the folders.
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
}

TXqvStyles::~TXqvStyles() = default;

std::shared_ptr<IXqvCliOptionsSettings> TXqvStyles::Options() {
  // A found service is kept; a null result is not, so a later call asks the container again.
  if (!FOptionsSettings) FOptionsSettings = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>();
  return FOptionsSettings;
}

// ---------------------------------------------------------------- INI form

void TXqvStyles::LoadStyleTemplatesFromIni(TRVStyleTemplateCollection& aTemplates, const TXqvIniDocument& aIni) {
  TRVKeyValueList values;
  for (const QString& key : aIni.Keys(kSection)) values.append({key, aIni.ReadString(kSection, key)});
  RVStyleTemplatesFromKeyValues(aTemplates, values);
}

void TXqvStyles::SaveStyleTemplatesToIni(const TRVStyleTemplateCollection& aTemplates, TXqvIniDocument& aIni) {
  // Without this, keys of templates that have left the collection would stay in the section and
  // come back at the next load.
  aIni.DeleteGroup(kSection);
  for (const auto& [key, value] : RVStyleTemplatesToKeyValues(aTemplates)) aIni.Write(kSection, key, value);
}

void TXqvStyles::LoadStyleFile(TRVStyleTemplateCollection& aTemplates, const QString& aPath) {
  TXqvIniDocument ini;
  ini.Load(aPath);
  LoadStyleTemplatesFromIni(aTemplates, ini);
}

void TXqvStyles::SaveStyleFile(const TRVStyleTemplateCollection& aTemplates, const QString& aPath) {
  TXqvIniDocument ini;
  SaveStyleTemplatesToIni(aTemplates, ini);
  ini.Save(aPath);
}

void TXqvStyles::AddBuiltInStyleTemplates(TRVStyleTemplateCollection& aTemplates) {
  const QString numbered = QStringLiteral("%d");
  for (const QString& name : RVStandardStyleTemplateNames()) {
    if (!name.endsWith(numbered)) {
      RVAddStandardStyleTemplate(aTemplates, name);
      continue;
    }
    // A name of the form "Abc %d" is cut to "Abc " and gives the nine templates "Abc 1" to "Abc
    // 9".
    const QString stem = name.left(name.size() - numbered.size());
    for (int i = 1; i <= 9; ++i) RVAddStandardStyleTemplate(aTemplates, stem + QString::number(i));
  }
}

// ---------------------------------------------------------------- project

void TXqvStyles::_LoadFromProject(TRVStyle* aRVStyle) {
  if (!aRVStyle) return;
  QStringList lines;
  // Without the project objects the lines stay empty, which leads to the default set below.
  if (XqvProjects && XqvProjectsMeta) lines = XqvProjectsMeta->GetItemMetaListValue(XqvProjects->GetProjectId(), kMetaKey);
  TXqvIniDocument ini;
  ini.LoadFromText(lines.join(QLatin1Char('\n')));
  LoadStyleTemplatesFromIni(aRVStyle->StyleTemplates, ini);
  if (aRVStyle->StyleTemplates.Count() == 0) _ResetStyleTemplates(aRVStyle, true);
  _NotifyStyleTemplatesChange(nullptr);
}

void TXqvStyles::_SaveToProject(TRVStyle* aRVStyle) {
  if (!aRVStyle || !XqvProjects || !XqvProjectsMeta) return;
  const QString project = XqvProjects->GetProjectId();
  if (project.isEmpty()) return;
  TXqvIniDocument ini;
  SaveStyleTemplatesToIni(aRVStyle->StyleTemplates, ini);
  // Blank lines carry nothing in an INI document.
  const QStringList lines = ini.SaveToText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One list entry per line, the form that _LoadFromProject joins with line feeds again.
  XqvProjectsMeta->SetItemMetaListValue(project, kMetaKey, lines);
}

void TXqvStyles::_ResetStyleTemplates(TRVStyle* aRVStyle, bool doNotify) {
  if (!aRVStyle) return;
  QString userFile, systemFile;
  if (const auto options = Options()) {
    // The parts are joined as they are, so the folder paths must already end with a separator.
    userFile = options->GetStylesUserPath() + kDefaultStyleSet + StyleFileExtension();
    systemFile = options->GetStylesSystemPath() + kDefaultStyleSet + StyleFileExtension();
  }
  TRVStyleTemplateCollection& templates = aRVStyle->StyleTemplates;
  // The built-in set is appended, so the old templates must go first.
  templates.Clear();
  auto notify = [&] {
    if (doNotify) _NotifyStyleTemplatesChange(nullptr);
  };
  try {
    // The first file that exists decides, even if it holds no templates. Without options both
    // paths are empty and the built-in set is taken.
    auto isFile = [](const QString& aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isFile(); };
    if (isFile(userFile)) LoadStyleFile(templates, userFile);
    else if (isFile(systemFile)) LoadStyleFile(templates, systemFile);
    else AddBuiltInStyleTemplates(templates);
  } catch (...) {
    // The old templates are already gone here, so listeners must hear of the change although the
    // load failed.
    notify();
    throw;
  }
  notify();
}

void TXqvStyles::_NotifyStyleTemplatesChange(QObject* Sender) {
  (void)Sender;
  if (FSvcEvents) FSvcEvents->OnStyleTemplatesChanged().Invoke();
}
