#pragma once
// The main program's application event bus: one multicast event per
// notification, so that the program's parts notify one another (and ask one
// another for UI objects) without holding references to one another.
//
// Handlers run synchronously on the raising thread, in the order of adding,
// over a snapshot of the handler list. A handler that raises ends the
// invocation: the handlers after it are not called and the exception reaches
// the raiser. A "...Needed" event is a request: the raiser clears its
// reference argument, invokes, and treats an unchanged value as unanswered.
// A subscriber that can die before the bus holds its handlers in
// TXqvEventSubscription objects, which remove them on destruction.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.EventProc.h"
#include "Xqv.Types.h"

class QObject;
class TXqvMemDataTable;  // a client memory table (platform/dataset)
class IXqvCliFramePage;  // a page frame of the main window (Xqv.Cli.Windows.Intf.h)

// UI controls that the bus's UI-control request asks for.
enum TUIControlType {
  uiActionInsertHyperlink, uiMainForm, uiPanelToc, uiMainRibbon, uiMainBarManager,
  uiMainBarStyleRepository, uiMainActionList, uiTreeToc, uiTreeKeywords, uiTreeLibrary,
  uiTopicEditor, uiStyleRepository, uiImageListSmall, uiImageListLarge, uiPopupToc,
  uiDialogOpen, uiDialogSave, uiDialogColor, uiDialogPrint
};
XQV_RTTI_ENUM(TUIControlType, "Xqv.Cli.Services.TUIControlType", "uiActionInsertHyperlink", "uiMainForm", "uiPanelToc",
              "uiMainRibbon", "uiMainBarManager", "uiMainBarStyleRepository", "uiMainActionList", "uiTreeToc",
              "uiTreeKeywords", "uiTreeLibrary", "uiTopicEditor", "uiStyleRepository", "uiImageListSmall",
              "uiImageListLarge", "uiPopupToc", "uiDialogOpen", "uiDialogSave", "uiDialogColor", "uiDialogPrint")

// (getter, handler arguments); a reference argument is the raiser's own
// variable (var and out arguments). Object arguments are not owned.
#define XQV_CLI_EVENTS(X)                                                              \
  X(OnActiveDictionariesChange)                                                        \
  X(OnAddWordToKeywords, QObject*, QString)                                            \
  X(OnAfterProjectClose)                                                               \
  X(OnAfterProjectNew)                                                                 \
  X(OnAfterProjectOpen)                                                                \
  X(OnAfterProjectSave)                                                                \
  X(OnAutoCompletionNeeded, QObject*, QString)                                         \
  X(OnBackstageViewCloseUp)                                                            \
  X(OnBackstageViewPopUp)                                                              \
  X(OnBeforeProjectClose)                                                              \
  X(OnBeforeProjectNew)                                                                \
  X(OnBeforeProjectOpen)                                                               \
  X(OnBeforeProjectSave)                                                               \
  X(OnCurrentFrameNeeded, IXqvCliFramePage*&)                                          \
  X(OnDataTableNeeded, QString, bool, TXqvMemDataTable*&)                                  \
  X(OnDebugInspectObject, QObject*)                                                    \
  X(OnDebugInspectCurrentStyle, int, int, int)                                         \
  X(OnExecuteForEachSelectedKeywords, TXqvSelectedExecMethod)                          \
  X(OnExecuteForEachSelectedLibraryItems, TXqvSelectedExecMethod)                      \
  X(OnExecuteForEachSelectedTopics, bool, TXqvSelectedExecMethod)                      \
  X(OnFilterStatusChanged, TXqvUiFilterableControl, bool)                              \
  X(OnLibraryItemCacheDeletionNeeded, QStringList)                                     \
  X(OnLibraryItemCacheInvalidationNeeded, QStringList)                                 \
  X(OnLibraryItemCaptionChanged, QString, QString)                                     \
  X(OnLocalizationNeeded)                                                              \
  X(OnMainFormDpiChanged, QObject*)                                                    \
  X(OnMainRVStyleTemplateNeeded, QObject*&)                                            \
  X(OnPanelShowNeeded, TXqvPanelType, bool)                                            \
  X(OnPopupNeededForRVEditor, QObject*)                                                \
  X(OnProjectModificationChanged)                                                      \
  X(OnProjectNameChanged)                                                              \
  X(OnResourceLockedOrUnlocked, QString, QString, bool)                                \
  X(OnSettingsChanged)                                                                 \
  X(OnSkinChanged, TXqvSkinType)                                                       \
  X(OnStatusListBeginUpdate)                                                           \
  X(OnStatusListCacheUpdated)                                                          \
  X(OnStatusListChanged)                                                               \
  X(OnStatusListEndUpdate)                                                             \
  X(OnStyleTemplatesChanged)                                                           \
  X(OnToggleTocTreeViewExtendedMode, bool&)                                            \
  X(OnToolbarVisibilityChangeNeeded, TXqvToolbarType, TXqvToolbarVisibilityAction)     \
  X(OnTopicDescriptionChanged, QString, QString, QString)                              \
  X(OnTopicCustomPropertiesChanged, QString)                                           \
  X(OnTopicEditorContextToolsChanged, QObject*, TXqvEventEditorContext)                \
  X(OnTopicEditorReady, QObject*)                                                      \
  X(OnTopicEditorRvEditorNeeded, QObject*&)                                            \
  X(OnTopicFooterKindChanged, QString, int, int)                                       \
  X(OnTopicHeaderKindChanged, QString, int, int)                                       \
  X(OnTopicHelpContextChanged, QString, int, int)                                      \
  X(OnTopicHelpIdChanged, QString, QString, QString)                                   \
  X(OnTopicKindChanged, QString, int, int)                                             \
  X(OnTopicVisibilityChanged, QString, int, int)                                       \
  X(OnUIControlNeeded, TUIControlType, TXqvUiObject&)                                  \
  X(OnUICurrentEditorFontChanged, QString, double)                                     \
  X(OnUICurrentTopicChanged, QString, QString)                                         \
  X(OnUIResetPreviouslySelectedTopicEditorItem)                                        \
  X(OnUpdateKeywordsAssociationNeeded)                                                 \
  X(OnZoomLevelChanged, int)                                                           \
  X(OnZoomLevelChangeNeeded, TXqvZoomLevelDirection)

class IXqvCliServiceEvents : public virtual IXqvCliService {
 public:
#define XQV_DECLARE_EVENT_GETTER(NAME, ...) \
  using T##NAME = TXqvEvent<__VA_ARGS__>;   \
  virtual T##NAME& NAME() = 0;
  XQV_CLI_EVENTS(XQV_DECLARE_EVENT_GETTER)
#undef XQV_DECLARE_EVENT_GETTER
};

// Every event exists from the construction of the bus, so two calls of a
// getter always return the same event and no first request can race.
class TXqvCliServiceEvents : public TXqvCliService, public IXqvCliServiceEvents {
 public:
#define XQV_DEFINE_EVENT_GETTER(NAME, ...) \
  T##NAME& NAME() override { return F##NAME; }
  XQV_CLI_EVENTS(XQV_DEFINE_EVENT_GETTER)
#undef XQV_DEFINE_EVENT_GETTER

 private:
#define XQV_DEFINE_EVENT_FIELD(NAME, ...) T##NAME F##NAME;
  XQV_CLI_EVENTS(XQV_DEFINE_EVENT_FIELD)
#undef XQV_DEFINE_EVENT_FIELD
};

void RegisterServiceEvents(xqv::di::Container& aContainer);
