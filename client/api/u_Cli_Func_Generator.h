#pragma once
// The state of one running generation as template scripts see it (the
// script API's global object XqvGeneratorInfo): the build being generated,
// the output file and topic the script is working on, where the output goes,
// which files were written and copied, how many lines of each level the
// generation has logged, and the values of the template's variables for the
// build. Each generator owns one; places that run scripts outside a
// generation make an empty one of their own.
//
// Fill order during a generation (the generator's work): CurrentBuildId
// before compiling; at the start of each compilation the assets and
// generated-files lists are cleared, BOMOutput and ForceOutputEncoding set
// to false, ScrivaneVersion, OutputFile and OutputDir set, SeenTopics
// emptied and TemplateInfo taken from the template catalogue; the assets
// copy fills the assets list and OutputDirLib comes from the template
// variable "LibOutputSubDirectory"; the scripts then set CurrentFile and
// CurrentTopic. The log counters are never reset.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "Xqv.Cli.Types.h"

class IXqvCliServiceUtils;

class TXqvGeneratorInfo {
 public:
  TXqvGeneratorInfo();
  ~TXqvGeneratorInfo();
  TXqvGeneratorInfo(const TXqvGeneratorInfo&) = delete;
  TXqvGeneratorInfo& operator=(const TXqvGeneratorInfo&) = delete;

  // Copies of the two lists, in list order.
  QStringList GetAssetsList() const { return FAssetsList; }
  QStringList GetGeneratedFiles() const { return FGeneratedFiles; }
  // The lists themselves (full paths: files copied from the template's
  // "assets" folder; output files in the order of first opening).
  QStringList& _AssetsList() { return FAssetsList; }
  QStringList& _GeneratedFiles() { return FGeneratedFiles; }

  QString GetCurrentBuildId() const { return FCurrentBuildId; }
  void SetCurrentBuildId(const QString& aValue) { FCurrentBuildId = aValue; }
  QString GetCurrentFile() const { return FCurrentFile; }
  // Stores the value without its leading ".", "/" and "\" characters
  // ("./index.html" is stored as "index.html").
  void SetCurrentFile(const QString& Value);
  QString GetCurrentTopic() const { return FCurrentTopic; }
  // Stores the id and makes it the content API's current topic.
  void SetCurrentTopic(const QString& Value);
  int GetLogInfoCount() const { return FLogInfoCount; }
  void SetLogInfoCount(int aValue) { FLogInfoCount = aValue; }
  int GetLogWarningCount() const { return FLogWarningCount; }
  void SetLogWarningCount(int aValue) { FLogWarningCount = aValue; }
  int GetLogErrorCount() const { return FLogErrorCount; }
  void SetLogErrorCount(int aValue) { FLogErrorCount = aValue; }
  QString GetOutputDirLib() const { return FOutputDirLib; }
  void SetOutputDirLib(const QString& aValue) { FOutputDirLib = aValue; }
  // Topic ids for the scripts' own bookkeeping.
  QStringList GetSeenTopics() const { return FSeenTopics; }
  void SetSeenTopics(const QStringList& aValue) { FSeenTopics = aValue; }
  const TXqvTemplateInfo& GetTemplateInfo() const { return FTemplateInfo; }
  void SetTemplateInfo(const TXqvTemplateInfo& aValue) { FTemplateInfo = aValue; }

  // The value of one template variable for the current build: the variable
  // named aCustomSetting by its id or by "var_" and its id (ASCII letters in
  // any case); the build meta is read under aCustomSetting exactly as
  // written, with the variable's default. By kind: "string", "libpicture",
  // "memo", "enum" text; "int" integer (default 0 when not a number); "bool"
  // Boolean (default true when not a Boolean text); "color" integer (default
  // from the hexadecimal colour text); any other kind the empty text. An
  // invalid variant when the template has no such variable.
  QVariant GetCustomSettingValue(const QString& aCustomSetting) const;

  bool BOMOutput = false;            // output files start with a byte-order mark
  bool ForceOutputEncoding = false;  // output in the project's character set
  QString ScrivaneVersion;           // program name and version text
  QString OutputDir;                 // output folder of the generation
  QString OutputFile;                // main output file of the generation

 private:
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  QStringList FAssetsList;
  QString FCurrentBuildId;
  QString FCurrentFile;
  QString FCurrentTopic;
  QStringList FGeneratedFiles;
  int FLogInfoCount = 0;
  int FLogWarningCount = 0;
  int FLogErrorCount = 0;
  QString FOutputDirLib;
  QStringList FSeenTopics;
  TXqvTemplateInfo FTemplateInfo;
};
