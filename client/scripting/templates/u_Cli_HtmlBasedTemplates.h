#pragma once
// The model of an HTML-based template (the template of a script-based build:
// CHM, HTML, ePub, Kindle, Qt Help, Markdown, code) through which the
// template editor loads a template folder, changes it and writes it back.
//
// A template folder holds:
// - "template.info": INI text; [config] with "extension", "inherits",
//   "linkformattopic", "linkformatanchor", "topicextension" (this model) and
//   the keys of others ("name", "category", ...), which a save keeps; one
//   section "var_<id>" per template variable (prefix in any case);
// - script files: every file whose name contains ".pas.";
// - "assets": files the generation copies into the output, any depth;
// - "hooks/hooks.pas": the hook script;
// - "tags": the custom HTML tags (Xqv.Cli.Services.Templates.HTML.Tags.h).
// Text files are read by their byte-order mark, else as UTF-8 when valid,
// else as Windows-1252, and written as UTF-8 without a mark. Loading never
// enters a linked folder.
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.Templates.HTML.Tags.h"

class IXqvServiceFiles;
class TXqvIniDocument;

enum TXqvHtmlBasedTemplateVariableKind {
  vkColor,
  vkBoolean,
  vkEnum,
  vkInteger,
  vkString,
  vkLibraryPicture,
  vkMemo
};

// One template variable: section "var_<id>" of "template.info".
class TXqvHtmlBasedTemplateVariable {
 public:
  // Kind vkString, everything else empty.
  explicit TXqvHtmlBasedTemplateVariable(const QString& anId = QString());

  void Assign(const TXqvHtmlBasedTemplateVariable& Source);
  // Reads the section "var_" + Id (all but the id reset first).
  void LoadFromIni(const TXqvIniDocument& anIniFile);
  // Writes every key of the section, empty values included; "extra" and the
  // keys this model does not know are written back as they were read.
  void SaveToIni(TXqvIniDocument& anIniFile) const;
  // Everything but the id emptied, kind vkString.
  void Reset();
  // "color", "bool", "enum", "int", "string", "libpicture", "memo".
  QString GetKindAsString() const;
  // Letter case ignored; an unknown word gives vkString.
  void SetKindFromString(const QString& aValue);
  QString SectionName() const;

  QString Id, Name, NameDE, NameES, NameFR;
  QString Description, DescriptionDE, DescriptionES, DescriptionFR;
  TXqvHtmlBasedTemplateVariableKind Kind = vkString;
  QString DefaultValue;
  // The choices of an enum; written joined with "|" (a value holding "|" or
  // a double quote in double quotes).
  QStringList EnumValues;
  // The catalogue's "extra" text (kept, not interpreted).
  QString Extra;
  // The section's keys this model does not know, in file order.
  QList<QPair<QString, QString>> OtherKeys;
};

class TXqvHtmlBasedTemplateVariableList {
 public:
  void Assign(const TXqvHtmlBasedTemplateVariableList& Source);
  // Every "var_" section in file order.
  void LoadFromIni(const TXqvIniDocument& anIniFile);
  // Erases every "var_" section, then writes one per variable in list order.
  void SaveToIni(TXqvIniDocument& anIniFile) const;
  void Reset() { Items.clear(); }
  // The index of the variable with that id (letter case ignored), or -1.
  int FindById(const QString& anId) const;

  std::vector<TXqvHtmlBasedTemplateVariable> Items;
};

// The [config] keys of this model.
class TXqvHtmlBasedTemplateGlobalSettings {
 public:
  void Assign(const TXqvHtmlBasedTemplateGlobalSettings& Source);
  void LoadFromIni(const TXqvIniDocument& anIniFile);
  // Writes the five keys, empty values included.
  void SaveToIni(TXqvIniDocument& anIniFile) const;
  void Reset();

  QString FileExtension;       // "extension"
  QString Inherits_From;       // "inherits"
  QString LinkFormatTopics;    // "linkformattopic"
  QString LinkFormatAnchors;   // "linkformatanchor"
  QString TopicFileExtension;  // "topicextension"
};

// The script files of the template folder by file name (letter case counts).
class TXqvHtmlBasedTemplateScripts {
 public:
  void Assign(const TXqvHtmlBasedTemplateScripts& Source) { Scripts = Source.Scripts; }
  // Every file (no folder) of aFolder whose name contains ".pas.".
  void LoadFromFolder(const QString& aFolder);
  // Writes every script, and only then removes the folder's other script
  // files (a failed write leaves every old script in place; failed removals
  // are ignored). A name that would leave the folder raises EInOutError.
  void SaveToFolder(const QString& aFolder) const;
  void Reset() { Scripts.clear(); }

  std::map<QString, QString> Scripts;
};

struct TXqvHtmlBasedTemplateAssetsFileItem {
  QString sName;      // entry name
  QString sFullPath;  // absolute; folders end with "/"
  bool isFolder = false;
};

// One entry of the assets tree with the entries below it.
struct TXqvHtmlBasedTemplateAssetsNode {
  TXqvHtmlBasedTemplateAssetsFileItem Item;
  std::vector<TXqvHtmlBasedTemplateAssetsNode> Children;
};

enum TXqvHtmlBasedTemplateAssetsActionKind { akAddFile, akDeleteFile, akMoveFile, akRenameFile, akUpdateFile };

// A pending change of the assets, applied by the next save. Paths are
// relative to the template folder and start with "/" ("/assets/site.css").
struct TXqvHtmlBasedTemplateAssetsAction {
  TXqvHtmlBasedTemplateAssetsActionKind kind = akAddFile;
  QString path;
  bool is_folder = false;
  QString added_FilePath;       // file to copy in; empty: a new empty file or folder
  QString moved_NewPath;        // relative, like path
  QString updated_ContentPath;  // file whose content replaces the entry's
  QString renamed_NewFileName;  // relative, like path
};

class TXqvHtmlBasedTemplateAssets {
 public:
  TXqvHtmlBasedTemplateAssets();
  // The tree of aFolder's "assets" folder (empty without one), entries in
  // name order; hidden entries included; a linked folder is listed but not
  // entered. The action list is emptied.
  void LoadFromFolder(const QString& aFolder);
  // Applies the pending actions in order (nothing when aFolder does not
  // exist). Raises EInOutError when one fails (an import or a new entry onto
  // an existing one, a move onto an existing entry, a copy or deletion that
  // does not happen, a path leaving the template folder); the actions after
  // it are not applied. A refused rename is ignored. The list stays.
  void SaveToFolder(const QString& aFolder) const;
  void Reset();

  std::vector<TXqvHtmlBasedTemplateAssetsNode> FileTree;
  std::vector<TXqvHtmlBasedTemplateAssetsAction> ActionList;

 private:
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
};

class TXqvHtmlBasedTemplate {
 public:
  // Resolves a tag list (the container's, or one of its own).
  TXqvHtmlBasedTemplate();

  // Resets, then reads the template whose "template.info" is at that path
  // (nothing more when the file does not exist). Raises EInOutError when a
  // file cannot be read.
  void LoadFromIniFile(const QString& anIniFilePath);
  // Writes the template into the folder of anIniFilePath (created when
  // missing): "template.info" (keys and sections this model does not know
  // stay), the pending asset actions, the scripts, the tags and the hook
  // script (only when not empty; "<%" and "%>" added where missing). Once
  // the file has been opened, "template.info" is written on every way out;
  // a failed step raises after that and the later steps do not run.
  void SaveToIniFile(const QString& anIniFilePath);
  void Reset();
  // Copies settings, variables, scripts, tags and the hook script (not the
  // assets).
  void Assign(const TXqvHtmlBasedTemplate& Source);

  TXqvHtmlBasedTemplateAssets& Assets() { return FAssets; }
  TXqvHtmlBasedTemplateGlobalSettings& GlobalSettings() { return FGlobalSettings; }
  QString Hooks() const { return FHooks; }
  void SetHooks(const QString& aValue) { FHooks = aValue; }
  IXqvCliServiceTemplateHtmlTagList& HtmlTags() { return *FHtmlTags; }
  TXqvHtmlBasedTemplateScripts& Scripts() { return FScripts; }
  TXqvHtmlBasedTemplateVariableList& VariableList() { return FVariableList; }

 private:
  std::shared_ptr<IXqvCliServiceTemplateHtmlTagList> FHtmlTags;
  TXqvHtmlBasedTemplateAssets FAssets;
  TXqvHtmlBasedTemplateGlobalSettings FGlobalSettings;
  QString FHooks;
  TXqvHtmlBasedTemplateVariableList FVariableList;
  TXqvHtmlBasedTemplateScripts FScripts;
};

// The hook text as it is saved: blanks, tabs, CR and LF trimmed at both
// ends; "<%" and two CR LF put in front when it does not start with "<%",
// two CR LF and "%>" appended when it does not end with "%>".
QString XqvHtmlBasedTemplateNormalizeHooks(const QString& aText);
