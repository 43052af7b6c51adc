#pragma once
// The registrars of the areas of "XqvApi": each declares its script types
// from its class tables (Xqv.Cli.Services.Scripter.Dws.Binding.h) and answers
// the native objects of its globals from the function layer's globals, read
// at every compile.
#include <memory>

#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.Cli.Types.h"

class IXqvCliServiceApiUtils;
class IXqvCliServiceDebug;
struct TXqvDictionaryInfo;
class IXqvCliServiceUtils;
struct TXqvTopicsPropertyInfo;
struct TXqvBuildActionInstanceInfo;
struct TXqvBuildInfo;
struct TXqvBuildLibraryOverrideInfo;
struct TXqvBuildStyleInfo;
struct TXqvLibraryItemsInfo;
struct TXqvKeywordsInfo;
struct TXqvStatusInfo;

// The global functions HTMLEncode ... FilterAlphaNumericString, over the
// utility service (resolved when the registrar is made) and the strings
// service (resolved at every call).
class TDwsReg_Functions : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_Functions();

 protected:
  void DoRegister() override;

 private:
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
};

// TXqvFuncBase, TXqvFuncBaseMeta and TXqvFuncBaseMetaWithId.
class TDwsReg_XqvBase : public TDwsReg_ObjectExposer {
 protected:
  void DoRegister() override;
};

// The records TXqvProjectSettings and TXqvProjectDateTimeFormat; TXqvProjects,
// TXqvProjectsEx, TXqvProjectsMeta and TXqvProjectsMetaEx.
class TDwsReg_XqvProjects : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// TXqvTemplateGroup, the template records with their arrays (the hierarchy's
// nodes carry their children in "subtemplates"); TXqvTemplates and
// TXqvTemplatesEx.
class TDwsReg_XqvTemplates : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvTemplateVariableInfo>> FExposer_TXqvTemplateVariableInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvTemplateInfo>> FExposer_TXqvTemplateInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvTemplateHierarchy>> FExposer_TXqvTemplateHierarchyArray;
};

// The records of builds and their side tables with their arrays (Booleans
// as Variant members); TXqvBuilds, TXqvBuildsEx, TXqvBuildsMeta,
// TXqvBuildsMetaEx, then the side-table classes TXqvBuildsActions,
// TXqvBuildsLibraryOverrides, TXqvBuildsStatus, TXqvBuildsStyles,
// TXqvBuildsStatusEx, TXqvBuildsTags (a TObject: no LockState) and
// TXqvBuildsTagsEx.
class TDwsReg_XqvBuilds : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvBuilds();
  ~TDwsReg_XqvBuilds() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvBuildActionInstanceInfo>> FExposer_TXqvBuildActionInstanceInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvBuildInfo>> FExposer_TXqvBuildInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvBuildStyleInfo>> FExposer_TXqvBuildStyleInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvBuildLibraryOverrideInfo>> FExposer_TXqvBuildLibraryOverrideInfo;
};

// TXqvDebug over the debug service (resolved when the registrar is made);
// its global has no object.
class TDwsReg_XqvDebug : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvDebug();

 protected:
  void DoRegister() override;

 private:
  std::shared_ptr<IXqvCliServiceDebug> FSvcDebug;
};

// TXqvDictionaryInfo with its array and TXqvDictionaries over the dictionary
// manager.
class TDwsReg_XqvDictionaries : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvDictionaries();
  ~TDwsReg_XqvDictionaries() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvDictionaryInfo>> FExposer_TXqvDictionaryInfoArray;
};

// The four enumerations of the editor API, TXqvHyperlinkInfo, TXqvEditor and
// TXqvEditorHelper over the editor API's two objects.
class TDwsReg_XqvEditor : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// TXqvLibraryItemsInfo with its array, TXqvLibraryItemAttachMode, the
// cache entry class TXqvLibraryItemsCacheInfo, TXqvLibraryItems,
// TXqvLibraryItemsEx (pictures cross as the TGraphic of "XqvSystem"),
// TXqvLibraryItemsCache and TXqvLibraryItemsMeta.
class TDwsReg_XqvLibraryItems : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvLibraryItems();
  ~TDwsReg_XqvLibraryItems() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvLibraryItemsInfo>> FExposer_TXqvLibraryItemsInfoArray;
};

// TXqvKeywordsInfo with its array, TXqvKeywordsAttachMode and TXqvKeywords.
class TDwsReg_XqvKeywords : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvKeywords();
  ~TDwsReg_XqvKeywords() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvKeywordsInfo>> FExposer_TXqvKeywordsInfoArray;
};

// TXqvStatusInfo with its array and TXqvStatus.
class TDwsReg_XqvStatus : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvStatus();
  ~TDwsReg_XqvStatus() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvStatusInfo>> FExposer_TXqvStatusInfoArray;
};

// TXqvTags.
class TDwsReg_XqvTags : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// TUIControlType and TXqvUI: the user interface's objects cross as handles
// (class TObject) that never keep a window's object alive; the selection
// walks call the script's function back for every selected id.
class TDwsReg_XqvUI : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// TXqvGeneratorInfo: three methods and fourteen properties over private
// accessors. Its global is bound by the registration service (the owner's
// generator-info field).
class TDwsReg_XqvGeneratorInfo : public TDwsReg_ObjectExposer {
 protected:
  void DoRegister() override;
};

// TXqvJsSearchEngine over the search-data object.
class TDwsReg_XqvJsSearchEngine : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// TXqvSecrets over the store of enciphered secrets.
class TDwsReg_XqvSecrets : public TDwsReg_ObjectExposer {
 public:
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;
};

// The eight topic classes: TXqvTopics, TXqvTopicsEx, TXqvTopicsKeywords,
// TXqvTopicsKeywordsEx, TXqvKeywordsMeta, TXqvTopicsMeta,
// TXqvTopicsProperties, TXqvTopicsTags; TXqvTopicsInfo and
// TXqvTopicsPropertyInfo with their arrays; TXqvTopicsAttachMode.
class TDwsReg_XqvTopics : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvTopics();
  ~TDwsReg_XqvTopics() override;
  TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const override;

 protected:
  void DoRegister() override;

 private:
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvTopicsInfo>> FExposer_TXqvTopicsInfoArray;
  std::unique_ptr<TDwsDynamicArrayExposer<TXqvTopicsPropertyInfo>> FExposer_TXqvTopicsPropertyInfoArray;
};

// TXqvUtils over the API utility service (resolved when the registrar is
// made); its global has no object.
class TDwsReg_XqvUtils : public TDwsReg_ObjectExposer {
 public:
  TDwsReg_XqvUtils();

 protected:
  void DoRegister() override;

 private:
  std::shared_ptr<IXqvCliServiceApiUtils> FSvcApiUtils;
};
