/*
 * Creates the global function objects of a data connection, ties them together with callbacks and
 * frees them again. XqvRegisterFuncObjects stores CreateFuncObjects and FreeFuncObjects as the
 * connection's factory pair, so nothing is built until the connection calls them. Creation fills
 * the globals in a numbered order, runs the registered extensions at their places and wires the
 * hooks last; freeing takes the hooks out first and then follows an order of its own. A callback
 * that reaches a global tests it first.
 */
#include "u_Cli_Func_Objects.h"

#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <mutex>
#include <utility>
#include <vector>

#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Secrets.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_StatusCache.h"
#include "u_Cli_Func_Styles.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_TopicsTags.h"
#include "u_Cli_Func_UI.h"
#include "u_Xqv_Variables.h"

namespace {

struct TXqvFuncObjectExtension {
  std::function<void()> Create;
  std::function<void()> Free;
};

// By place, so creation runs upwards and freeing downwards.
std::map<int, TXqvFuncObjectExtension>& Extensions() {
  static std::map<int, TXqvFuncObjectExtension> extensions;
  return extensions;
}

// Creates the extensions whose places lie in [aFirst, aLast].
void CreateExtensions(int aFirst, int aLast) {
  auto& all = Extensions();
  // Starts at the first place not below aFirst: with 24 and 50 registered, the range 24 to 25 runs
  // 24 and ends at 50. An exception from a Create leaves the higher places uncreated.
  for (auto it = all.lower_bound(aFirst); it != all.end() && it->first <= aLast; ++it)
    if (it->second.Create) it->second.Create();
}

// Frees the extensions whose places lie in [aFirst, aLast], the highest first.
void FreeExtensions(int aFirst, int aLast) {
  auto& all = Extensions();
  // Walks the whole map backwards and picks by range. No record is kept of which Create succeeded,
  // so Free is also called for a place whose Create never ran.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->first >= aFirst && it->first <= aLast && it->second.Free) it->second.Free();
}

// A cascade of the client rules, run on the object behind aGlobal while it
// exists.
template <class G, class M>
std::function<void(const QString&)> On(G*& aGlobal, M aMethod) {
  // The lambda refers to the global variable itself, not to the pointer it holds now. It therefore
  // sees the object once it is created, does nothing after Free has cleared the global, and works
  // again with a later object.
  return [&aGlobal, aMethod](const QString& anId) {
    if (aGlobal) (aGlobal->*aMethod)(anId);
  };
}

// The cascades of the client rules that the objects below answer.
std::vector<std::pair<const char*, std::function<void(const QString&)>>> Cascades() {
  // WireHooks inserts this list and UnwireHooks removes by the same names, so an entry added here
  // is also taken out again without a second edit.
  return {
      {"XqvTopicsContent.DeleteItem", On(XqvTopicsContent, &TXqvTopicsContent::DeleteItem)},
      {"XqvKeywordsMeta.DeleteAllKeysForItemId", On(XqvKeywordsMeta, &TXqvKeywordsMeta::DeleteAllKeysForItemId)},
      {"XqvTopicsKeywords.DissociateKeywordFromAllTopics",
       On(XqvTopicsKeywords, &TXqvTopicsKeywords::DissociateKeywordFromAllTopics)},
      {"XqvTopicsKeywords.DissociateTopicFromAllKeywords",
       On(XqvTopicsKeywords, &TXqvTopicsKeywords::DissociateTopicFromAllKeywords)},
      {"XqvTopicsMeta.DeleteAllKeysForItemId", On(XqvTopicsMeta, &TXqvTopicsMeta::DeleteAllKeysForItemId)},
      {"XqvTopicsProperties.DeleteAllTopicCustomProperties",
       On(XqvTopicsProperties, &TXqvTopicsProperties::DeleteAllTopicCustomProperties)},
      {"XqvTopicsTags.DissociateAllForTopic", On(XqvTopicsTags, &TXqvTopicsTags::DissociateAllForTopic)},
      {"XqvBuildsStatus.DissociateAllForBuild", On(XqvBuildsStatus, &TXqvBuildsStatus::DissociateAllForBuild)},
      {"XqvBuildsTags.DissociateAllForBuild", On(XqvBuildsTags, &TXqvBuildsTags::DissociateAllForBuild)},
      {"XqvBuildsActions.DeleteAllBuildActions", On(XqvBuildsActions, &TXqvBuildsActions::DeleteAllBuildActions)},
      {"XqvBuildsAssets.DeleteAllBuildAssets", On(XqvBuildsAssets, &TXqvBuildsAssets::DeleteAllBuildAssets)},
      {"XqvBuildsLibraryOverrides.DeleteAllLibraryOverridesForBuild",
       On(XqvBuildsLibraryOverrides, &TXqvBuildsLibraryOverrides::DeleteAllLibraryOverridesForBuild)},
      {"XqvBuildsStyles.DeleteAllBuildStyles", On(XqvBuildsStyles, &TXqvBuildsStyles::DeleteAllBuildStyles)},
      {"XqvBuildsAssetsContent.DeleteItem", On(XqvBuildsAssetsContent, &TXqvBuildsAssetsContent::DeleteItem)},
  };
}

// The global is cleared before its object goes, so that nothing reached
// from the destructor finds a half-freed object through it.
template <class T>
void Free(T*& aGlobal) {
  // std::exchange hands over the old pointer after storing null. Deleting null does nothing, so a
  // global that a broken-off creation never reached can pass through here too.
  delete std::exchange(aGlobal, nullptr);
}

// The hooks that tie one unit's objects to another's; each tests the global
// it reaches, so the objects can be freed in any order.
void WireHooks(TmodDataConnection& m) {
  // Must run after the objects exist: XqvProjects, XqvTopics and XqvTopicsContent are dereferenced
  // here without a test. The lambdas run later, possibly while objects are being freed, and so
  // test for themselves.
  TXqvClientRuleHooks& rules = XqvClientRuleHooks();
  rules.ProjectId = [] { return XqvProjects ? XqvProjects->GetProjectId() : QString(); };
  rules.BuiltInLibraryCaption = GetBuiltInLibraryFolderCaption;
  m.OnDataChanged = [] {
    if (XqvProjects) XqvProjects->SetProjectModified(true);
  };
  m.CloseOpenProject = [] {
    if (XqvProjects) XqvProjects->CloseProject();
  };
  m.LibraryItemsDeferredCache = []() -> TXqvCliDataCache* {
    return XqvLibraryItemsCache ? XqvLibraryItemsCache->DeferredCacheHandler() : nullptr;
  };

  // A project opened or saved goes to the front of the recent lists: its
  // folder first among the places, the file first among the projects.
  XqvProjects->AddToRecentLists = [](const QString& aFileName) {
    // Resolved at each call instead of being kept, so the options may be registered after the
    // wiring. Without them the file is not remembered.
    if (const auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>()) {
      options->AddRecentPlace(aFileName);
      options->AddRecentProject(aFileName);
    }
  };
  XqvWireBuildsAssets(m);
  XqvWireBuildsLibraryOverrides(m);

  XqvTopics->SynchronizeHelpId = [] {
    // True is the answer when an object is missing and also the default handed to the meta
    // look-up, so synchronising is off only when the project's meta data says so.
    if (!XqvProjects || !XqvProjectsMeta) return true;
    return XqvProjectsMeta->GetItemMetaBoolValue(XqvProjects->GetProjectId(), QStringLiteral("SynchronizeHelpId"),
                                                 true);
  };
  XqvTopics->ProjectCopyright = [] { return XqvProjects ? XqvProjects->GetProjectCopyright() : QString(); };
  XqvTopics->StatusExists = [](const QString& id) { return XqvStatus && XqvStatus->GetStatusExists(id); };
  XqvTopicsContent->IsServerMode = [] { return modDataConnection && modDataConnection->IsServerMode(); };
  XqvTopicsContent->SetModificationTime = [](const QString& id, const QDateTime& when) {
    if (XqvTopics) XqvTopics->_SetTopicModificationDateTime(id, when);
  };
  XqvTopicsContent->NotifyUser = [](const QString& aMessage) {
    if (const auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>())
      svc->NotifyUser(aMessage, mtError, {mbOK}, -1);
  };
  // A topic is generated for the running build (with its ancestors).
  XqvTopicIsGeneratedHook() = [](const QString& id) {
    // The leading test makes a topic count as generated when XqvTopicsEx is missing, so its
    // absence leaves no topic out.
    return !XqvTopicsEx || XqvTopicsEx->GetTopicIsGenerated(id, false, true);
  };

  // The documents travel inside the save's transaction and are forgotten
  // only once it is committed.
  m.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents,
                        TXqvApplyUpdatesStepHandler{
                            [] { return XqvTopicsContent && XqvTopicsContent->PendingCount() > 0; },
                            [] {
                              if (XqvTopicsContent) XqvTopicsContent->_SendUpdates();
                            },
                            [] {
                              // The forgetting uses the same _CancelUpdates that slot 3 of the
                              // project's CancelUpdates calls below, so a change to that method
                              // touches both the save and the cancel path.
                              if (XqvTopicsContent) XqvTopicsContent->_CancelUpdates();
                            }});
  XqvProjects->CancelUpdates[3] = [] {
    if (XqvTopicsContent) XqvTopicsContent->_CancelUpdates();
  };

  XqvWireLibraryItems(m);

  for (auto& [name, run] : Cascades()) rules.Cascades.insert(QString::fromLatin1(name), std::move(run));
}

// Runs before the first object is freed, so the connection and the rules no longer call into a set
// that is partly gone. The hooks set on XqvProjects, XqvTopics and XqvTopicsContent are not reset
// here; those objects are freed right after.
void UnwireHooks() {
  TXqvClientRuleHooks& rules = XqvClientRuleHooks();
  for (const auto& cascade : Cascades()) rules.Cascades.remove(QString::fromLatin1(cascade.first));
  rules.ProjectId = nullptr;
  rules.BuiltInLibraryCaption = nullptr;
  XqvUnwireBuildsAssets();
  XqvUnwireBuildsLibraryOverrides();
  XqvTopicIsGeneratedHook() = nullptr;
  XqvUnwireLibraryItems();
  if (modDataConnection) {
    modDataConnection->OnDataChanged = nullptr;
    modDataConnection->CloseOpenProject = nullptr;
    modDataConnection->LibraryItemsDeferredCache = nullptr;
    modDataConnection->SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents, nullptr);
  }
}

// In the fixed order of creation; a unit that is not in the tree yet keeps
// its place as a comment and is created there when it lands.
void CreateFuncObjects(TmodDataConnection& m) {
  // The tables are asked for by name, and several objects ask for the same one: XqvTopics,
  // XqvTopicsEx, XqvTopicsContent and XqvTopics_Fast all take "topics".
  auto api = [&m](const char* aName) { return m.DoGetTable_API(QString::fromLatin1(aName)); };
  // The numbers at the right are the places that XqvRegisterFuncObjectExtension checks against, so
  // an object added in between needs that check and the extension ranges changed with it. If a
  // constructor throws, the globals set so far keep their objects for FreeFuncObjects.
  XqvUI = new TXqvUI();                                                          // 1
  XqvStyles = new TXqvStyles();                                                  // 2
  XqvMeta = new TXqvMeta(api("xqvmeta"));                                        // 3
  XqvProjects = new TXqvProjects(api("projects"));                               // 4
  XqvProjectsEx = new TXqvProjectsEx(api("projects"));                           // 5
  XqvProjectsMeta = new TXqvProjectsMeta(api("projectsmeta"));                   // 6
  XqvProjectsMetaEx = new TXqvProjectsMetaEx(api("projectsmeta"));               // 7
  XqvBuilds = new TXqvBuilds(api("builds"));                                     // 8
  XqvBuildsEx = new TXqvBuildsEx(api("builds"));                                 // 9
  XqvBuildsMeta = new TXqvBuildsMeta(api("buildsmeta"));                         // 10
  XqvBuildsMetaEx = new TXqvBuildsMetaEx(api("buildsmeta"));                     // 11
  XqvBuildsActions = new TXqvBuildsActions(api("builds_actions"));               // 12
  XqvBuildsAssets = new TXqvBuildsAssets(api("builds_assets"));                  // 13
  XqvBuildsAssetsContent = new TXqvBuildsAssetsContent(api("builds_assets"));    // 14
  XqvBuildsAssetsMeta = new TXqvBuildsAssetsMeta(api("builds_assetsmeta"));      // 15
  XqvBuildsLibraryOverrides = new TXqvBuildsLibraryOverrides(api("builds_library_overrides"));  // 16
  XqvBuildsStatus = new TXqvBuildsStatus(api("builds_status"));                  // 17
  XqvBuildsStatusEx = new TXqvBuildsStatusEx();                                  // 18
  XqvBuildsStyles = new TXqvBuildsStyles(api("builds_styles"));                  // 19
  XqvBuildsTags = new TXqvBuildsTags(api("builds_tags"));                        // 20
  XqvBuildsTagsEx = new TXqvBuildsTagsEx();                                      // 21
  XqvTemplates = new TXqvTemplates();                                            // 22
  XqvTemplatesEx = new TXqvTemplatesEx();                                        // 23
  // Extensions at these places can use the objects numbered 1 to 23, but not the topics and later
  // ones, which are created below.
  CreateExtensions(24, 25);                                                      // 24 XqvEditor, 25 XqvEditorHelper
  XqvTopics = new TXqvTopics(api("topics"));                                      // 26
  XqvTopicsEx = new TXqvTopicsEx(api("topics"));                                  // 27
  XqvTopicsContent = new TXqvTopicsContent(api("topics"));                        // 28
  XqvTopics_Fast = new TXqvTopics_Fast(api("topics"));                            // 29
  XqvTopicsMeta = new TXqvTopicsMeta(api("topicsmeta"));                          // 30
  XqvTopicsProperties = new TXqvTopicsProperties(api("topicsproperties"), api("topics"));  // 31
  XqvTopicsTags = new TXqvTopicsTags(api("topics_tags"), api("topics"));          // 32
  XqvDictionaries = new TXqvDictionaries();                                       // 33
  // Called through the global once it is set, so code reached from the loading can already find
  // XqvDictionaries.
  XqvDictionaries->ReloadDictionaries();
  XqvJsSearchEngine = new TXqvJsSearchEngine();                                  // 34
  XqvKeywords = new TXqvKeywords(api("keywords"));                                // 35
  XqvKeywordsEx = new TXqvKeywordsEx(api("keywords"));                            // 36
  XqvKeywordsMeta = new TXqvKeywordsMeta(api("keywordsmeta"));                    // 37
  // The tables all have the same type here, so the compiler does not notice a swap; keep the
  // association table first, then topics, then keywords.
  XqvTopicsKeywords = new TXqvTopicsKeywords(api("topics_keywords"), api("topics"), api("keywords"));  // 38
  XqvTopicsKeywordsEx = new TXqvTopicsKeywordsEx(api("topics_keywords"));         // 39
  XqvLibraryItems = new TXqvLibraryItems(api("libraryitems"));                    // 40
  XqvLibraryItemsEx = new TXqvLibraryItemsEx(api("libraryitems"));                // 41
  XqvLibraryItemsCache = new TXqvLibraryItemsCache(api("libraryitems"));          // 42
  XqvLibraryItemsMeta = new TXqvLibraryItemsMeta(api("libraryitemsmeta"));        // 43
  XqvSecrets = new TXqvSecrets(api("secrets"));                                  // 44
  XqvStatus = new TXqvStatus(api("status"));                                      // 45
  XqvStatusCache = new TXqvStatusCache();                                         // 46
  XqvTags = new TXqvTags(api("tags"));                                            // 47
  // INT_MAX takes in whatever place above 47 is registered. The hooks are not wired yet at this
  // point, so a Create callback must not count on them.
  CreateExtensions(48, INT_MAX);
  WireHooks(m);
}

// In the fixed order of destruction (not the reverse of creation). Also
// frees what a creation that failed half-way made.
void FreeFuncObjects() {
  UnwireHooks();
  // The extensions above 47 go while the numbered objects still exist, so their Free callbacks can
  // still reach those.
  FreeExtensions(48, INT_MAX);
  Free(XqvUI);
  Free(XqvMeta);
  Free(XqvProjects);
  Free(XqvProjectsEx);
  Free(XqvProjectsMetaEx);
  Free(XqvProjectsMeta);
  Free(XqvBuildsStatus);
  Free(XqvBuildsStatusEx);
  Free(XqvBuildsStyles);
  Free(XqvBuildsTags);
  Free(XqvBuildsTagsEx);
  Free(XqvBuildsLibraryOverrides);
  Free(XqvBuildsAssets);
  Free(XqvBuildsAssetsContent);
  Free(XqvBuildsAssetsMeta);
  Free(XqvBuildsActions);
  Free(XqvBuilds);
  Free(XqvBuildsEx);
  Free(XqvBuildsMeta);
  Free(XqvBuildsMetaEx);
  Free(XqvTemplates);
  Free(XqvTemplatesEx);
  // By now the project, build and template globals are null, while the topic objects still live;
  // the Free callbacks of places 24 and 25 run in that state.
  FreeExtensions(24, 25);  // XqvEditorHelper, XqvEditor
  Free(XqvTopics);
  Free(XqvTopicsEx);
  Free(XqvTopicsProperties);
  Free(XqvTopics_Fast);
  Free(XqvTopicsContent);
  Free(XqvTopicsMeta);
  Free(XqvTopicsTags);
  Free(XqvDictionaries);
  Free(XqvJsSearchEngine);
  Free(XqvKeywords);
  Free(XqvKeywordsEx);
  Free(XqvKeywordsMeta);
  Free(XqvTopicsKeywords);
  Free(XqvTopicsKeywordsEx);
  // The cache's global is cleared before it goes (Free clears every global
  // first): the refresh timer and the library-item rules test it.
  Free(XqvLibraryItemsCache);
  Free(XqvLibraryItemsEx);
  Free(XqvLibraryItems);
  Free(XqvLibraryItemsMeta);
  Free(XqvStyles);
  Free(XqvSecrets);
  // Goes before XqvStatus, whose list it reads: its destructor removes the event subscriptions, so
  // no event triggers a rebuild after the status object is gone.
  Free(XqvStatusCache);
  Free(XqvStatus);
  Free(XqvTags);
}

}  // namespace

// Stores the callbacks and creates nothing. Places 24, 25 and 48 pass; 47, 26, 0 and negative ones
// raise.
void XqvRegisterFuncObjectExtension(int aPlace, std::function<void()> aCreate, std::function<void()> aFree) {
  // Only the places no object of the function layer holds.
  if (aPlace != 24 && aPlace != 25 && aPlace <= 47)
    throw std::invalid_argument("XqvRegisterFuncObjectExtension: place " + std::to_string(aPlace) +
                                " belongs to a function object");
  // Replacing an entry does not run the old Free, so an object that the old callbacks made is not
  // freed here.
  Extensions()[aPlace] = TXqvFuncObjectExtension{std::move(aCreate), std::move(aFree)};
}

// Forgets the callbacks without calling Free, so an object already created stays, and
// FreeExtensions no longer reaches it. An empty place is no error.
void XqvUnregisterFuncObjectExtension(int aPlace) { Extensions().erase(aPlace); }

// Only the first call in the process assigns the factory; a later one leaves untouched whatever
// the factory holds by then.
void XqvRegisterFuncObjects() {
  static std::once_flag once;
  std::call_once(once, [] { TmodDataConnection::FuncObjectFactory() = {CreateFuncObjects, FreeFuncObjects}; });
}
