/*
 * Builds icon-and-text galleries for pages and keeps a pair of them filled with the recent
 * projects and places from the settings. Refresh rebuilds both; a click opens the entry's path and
 * reports success through OnOpened, while a context menu remembers its entry in FPopupItem for the
 * removal action, which ends in another Refresh. The entries themselves carry the path and the
 * kind that these steps read back. A separate widget places two columns side by side.
 */
#include "Xqv.Cli.RecentGalleries.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QAction>
#include <QBoxLayout>
#include <QWidget>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_General.Actions.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_UI.h"

namespace {
// Looks the service up anew at each call, so no pointer is kept here between calls; callers test
// the result for null.
template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}
void SetUpListGallery(TXqvGalleryItem* aGallery, int aColumns) {
  aGallery->SetColumnCount(aColumns);
  aGallery->SetItemTextPosition(TXqvGalleryTextPosition::itpRight);
  aGallery->SetSelectionMode(TXqvGallerySelectionMode::smNone);
  // Without the large image list the gallery keeps its own image settings, and its entries still
  // show their texts.
  if (TXqvImageList* large = XqvLargeImages()) {
    aGallery->SetImages(large);
    aGallery->SetImageSize(QSize(32, 32));
  }
}
TXqvGalleryView* NewView(TXqvGalleryItem* aGallery, int aColumns, const QString& aName, QWidget* aParent) {
  auto* view = new TXqvGalleryView(aGallery, aColumns, 0, aParent);
  view->setObjectName(aName);
  // The owner's columns set the width; the entries wrap their texts to it
  // (long paths are shortened, not widening it).
  view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  view->SetFitToWidth(true);
  return view;
}
}  // namespace

// Called from the catch blocks below, which decide themselves whether to raise the failure again;
// without a logging service nothing is recorded.
void XqvPageLogFailure(const QString& aTrace) {
  if (auto log = TryResolve<IXqvServiceDebugLogging>()) log->LogException(aTrace);
}

bool XqvPageIsDarkSkin() { return XqvUI && XqvUI->IsDarkSkin(); }

void XqvPageOpenWeb(const QString& anUrl) {
  if (auto utils = TryResolve<IXqvCliServiceUtils>()) utils->OpenWebBrowser(anUrl);
}

// The action list is requested through an event whose handler puts it into the answer. The cast
// rejects an object of another type, and a name the list does not find triggers nothing.
void XqvRunMainAction(const QString& aName) {
  auto events = TryResolve<IXqvCliServiceEvents>();
  if (!events) return;
  TXqvUiObject answer;
  events->OnUIControlNeeded().Invoke(uiMainActionList, answer);
  if (auto* list = dynamic_cast<TXqvActionList*>(answer.ObjectInstance))
    if (QAction* a = list->FindAction(aName)) a->trigger();
}

TXqvGalleryItem* XqvNewPageGallery(TXqvBarManager* aManager, const QString& aName, int aColumns, QWidget* aParent,
                                   QBoxLayout* aLayout,
                                   std::initializer_list<std::pair<const char*, const char*>> anItems,
                                   std::initializer_list<int> anImages) {
  auto* g = new TXqvGalleryItem(aManager, aName);
  SetUpListGallery(g, aColumns);
  TXqvGalleryGroup* group = g->AddGroup();
  group->SetCaptionVisible(false);
  auto image = anImages.begin();
  for (const auto& [caption, description] : anItems) {
    TXqvGalleryGroupItem* e = group->AddItem(XqvTr(caption));
    e->SetDescription(XqvTr(description));
    // Images pair with entries by position: with three entries and two images, the third entry
    // gets no image index; surplus images are ignored.
    if (image != anImages.end()) e->SetImageIndex(*image++);
  }
  aLayout->addWidget(NewView(g, aColumns, aName, aParent));
  return g;
}

int XqvGalleryIndex(TXqvGalleryGroupItem* anItem) { return anItem ? anItem->Group()->IndexOf(anItem) : -1; }

TXqvImageList* XqvLargeImages() {
  auto events = TryResolve<IXqvCliServiceEvents>();
  if (!events) return nullptr;
  TXqvUiObject answer;
  events->OnUIControlNeeded().Invoke(uiImageListLarge, answer);
  return dynamic_cast<TXqvImageList*>(answer.ObjectInstance);
}

bool XqvOpenProjectFromFolder(const QString& aFolder) {
  // The current project must agree to be closed before the file dialog appears; a refusal, like a
  // cancelled dialog, returns false.
  if (!modGeneral || !modGeneral->CanCloseCurrentProject()) return false;
  auto notify = TryResolve<IXqvCliServiceUserNotification>();
  if (!notify) return false;
  const QString file =
      notify->OpenDialog(QStringList{XqvTr("Scrivane project  (*.xqv)|*.xqv"), XqvTr("All Files  (*.*)|*.*")},
                         aFolder, 1, QStringLiteral("xqv"), QStringLiteral("Projects"));
  if (file.isEmpty()) return false;
  return modGeneral->OpenProject(file, true, false);
}

// The views and the menu become children of anOwner, as does this object. The galleries stay empty
// until Refresh is called.
TXqvRecentGalleries::TXqvRecentGalleries(QWidget* anOwner, const QString& aProjectsName, const QString& aPlacesName,
                                         int aMaxEntries, const QString& aTrace)
    : QObject(anOwner), FTrace(aTrace), FMax(aMaxEntries), FManager(new TXqvBarManager(this)) {
  const auto make = [&](const QString& aName, bool isProjects, TXqvGalleryView*& aView) {
    auto* g = new TXqvGalleryItem(FManager, aName);
    SetUpListGallery(g, 1);
    // The handler outlives the constructor, so it captures isProjects by value, unlike the
    // enclosing lambda, which captures by reference.
    g->OnItemClick().Add([this, isProjects](TXqvGalleryGroupItem* anItem) { Clicked(anItem, isProjects); });
    aView = NewView(g, 1, aName, anOwner);
    aView->installEventFilter(this);
    return g;
  };
  FProjects = make(aProjectsName, true, FProjectsView);
  FPlaces = make(aPlacesName, false, FPlacesView);
  FPopup = new QMenu(anOwner);
  FPopup->setObjectName(QStringLiteral("popRecentItems"));
  QAction* remove = FPopup->addAction(XqvTr("Remove item from list"));
  remove->setObjectName(QStringLiteral("actnRemoveRecentFromList"));
  QObject::connect(remove, &QAction::triggered, this, [this] {
    // An exception must not leave a slot, so it ends here after logging. A failure inside Refresh
    // has by then been logged there too, under its own name.
    try {
      RemoveFromList();
    } catch (...) {
      XqvPageLogFailure(FTrace + QStringLiteral(".actnRemoveFromListExecute"));
    }
  });
}

TXqvRecentGalleries::~TXqvRecentGalleries() = default;

void TXqvRecentGalleries::Fill(TXqvGalleryItem* aGallery, bool isProjects) {
  auto settings = TryResolve<IXqvCliOptionsSettings>();
  // Cleared before the settings are checked, so without them the gallery shows one empty group
  // rather than old entries.
  aGallery->ClearGroups();
  TXqvGalleryGroup* group = aGallery->AddGroup();
  group->SetCaptionVisible(false);
  if (!settings) return;
  const TXqvCliOptionsSettingsRecentList& list = isProjects ? settings->GetRecentProjects() : settings->GetRecentPlaces();
  // Takes entries from the front of the list: with FMax 5 and eight stored projects, list[0] to
  // list[4] appear.
  for (int i = 0; i < list.size() && i < FMax; ++i) {
    TXqvGalleryGroupItem* e = group->AddItem(list[i].name);
    // The path is more than display text: Clicked opens it and RemoveFromList deletes by it, so it
    // must stay exactly as stored.
    e->SetDescription(list[i].path);
    e->SetImageIndex(isProjects ? 24 : 1);
    e->SetTag(isProjects ? XqvRecentProjectTag : XqvRecentPlaceTag);
  }
}

void TXqvRecentGalleries::Refresh() {
  try {
    // Fill discards the existing entries, so a remembered one must be forgotten first or the
    // pointer would dangle.
    FPopupItem = nullptr;
    Fill(FProjects, true);
    Fill(FPlaces, false);
  } catch (...) {
    XqvPageLogFailure(FTrace + QStringLiteral(".DoRefreshHistory"));
    throw;
  }
}

void TXqvRecentGalleries::Clicked(TXqvGalleryGroupItem* anItem, bool isProjects) {
  if (!anItem) return;
  // Copied before opening, because a Refresh during the opening would remove the entry.
  const QString path = anItem->Description();
  try {
    // A project is opened directly by its path; a place is only a folder, from which the user
    // still picks a file.
    const bool opened = isProjects ? (modGeneral && modGeneral->OpenProject(path, false, false))
                                   : XqvOpenProjectFromFolder(path);
    // A cancelled or failed opening does not reach OnOpened.
    if (opened && OnOpened) OnOpened();
  } catch (...) {
    XqvPageLogFailure(FTrace + (isProjects ? QStringLiteral(".backViewRecentProjectsItemClick")
                                    : QStringLiteral(".backViewRecentPlacesItemClick")));
    throw;
  }
}

// Returns whether an entry lies under the point. With doShowMenu false the entry is only
// remembered, ready for RemoveFromList.
bool TXqvRecentGalleries::ContextPopup(TXqvGalleryView* aView, const QPoint& aGlobalPos, bool doShowMenu) {
  FPopupItem = nullptr;
  if (!aView) return false;
  TXqvGalleryGroupItem* item = aView->ItemAt(aView->mapFromGlobal(aGlobalPos));
  if (!item) return false;
  FPopupItem = item;
  // popup returns at once, so the entry has to wait in FPopupItem until the action is triggered.
  if (doShowMenu) FPopup->popup(aGlobalPos);
  return true;
}

void TXqvRecentGalleries::RemoveFromList() {
  if (!FPopupItem) return;
  auto settings = TryResolve<IXqvCliOptionsSettings>();
  if (!settings) return;
  // The path is copied because Refresh discards the entry. Refresh also resets FPopupItem, so a
  // second call does nothing until ContextPopup finds another entry.
  const QString path = FPopupItem->Description();
  if (FPopupItem->Tag().toInt() == XqvRecentProjectTag)
    settings->DeleteRecentProject(path);
  else
    settings->DeleteRecentPlace(path);
  Refresh();
}

bool TXqvRecentGalleries::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if (anEvent->type() == QEvent::ContextMenu) {
    auto* view = aWatched == FProjectsView ? FProjectsView : aWatched == FPlacesView ? FPlacesView : nullptr;
    if (view) {
      ContextPopup(view, static_cast<QContextMenuEvent*>(anEvent)->globalPos());
      // The event counts as handled even where no entry was hit, so it does not travel on to the
      // view.
      return true;
    }
  }
  return QObject::eventFilter(aWatched, anEvent);
}

// aFirstWidth is asked again at each placement, so the first column can follow a changing width;
// without it the first column takes half.
TXqvColumns::TXqvColumns(QWidget* aParent, std::function<int()> aFirstWidth, bool isFirstOnRight, int aSpacing)
    : QWidget(aParent), FFirstWidth(std::move(aFirstWidth)), FFirstOnRight(isFirstOnRight), FSpacing(aSpacing) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TXqvColumns::SetColumns(QWidget* aFirst, QWidget* aSecond) {
  FFirst = aFirst;
  FSecond = aSecond;
  // Qt hides a widget that moves to a new parent, so columns given to an already visible
  // TXqvColumns need showing afterwards.
  aFirst->setParent(this);
  aSecond->setParent(this);
  Place();
}

QSize TXqvColumns::sizeHint() const {
  int h = 0;
  for (QWidget* w : {FFirst.data(), FSecond.data()})
    if (w) h = std::max(h, w->sizeHint().height());
  // Only the height comes from the columns, the taller one deciding; the width is a fixed hint,
  // since the expanding policy lets the layout widen it.
  return QSize(200, h);
}

void TXqvColumns::resizeEvent(QResizeEvent* anEvent) {
  QWidget::resizeEvent(anEvent);
  Place();
}

// Does nothing until both columns are set. With width 1000, first width 300 and spacing 20, the
// second column gets 680: it starts at 320, or at 0 when the first sits on the right at 700.
void TXqvColumns::Place() {
  if (!FFirst || !FSecond) return;
  // A first width beyond the widget is cut to it: 1200 in 1000 gives 1000, and the second column's
  // -20 is then raised to 0.
  const int first = std::clamp(FFirstWidth ? FFirstWidth() : width() / 2, 0, width());
  const int second = std::max(0, width() - first - FSpacing);
  if (FFirstOnRight) {
    FFirst->setGeometry(width() - first, 0, first, height());
    FSecond->setGeometry(0, 0, second, height());
  } else {
    FFirst->setGeometry(0, 0, first, height());
    FSecond->setGeometry(width() - second, 0, second, height());
  }
}
