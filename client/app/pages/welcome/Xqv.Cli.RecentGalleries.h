#pragma once
// The recent projects and recent places as two one-column galleries, shared
// by the welcome page and the backstage recent page: rebuilding from the
// program settings, a click opening the project (or the open dialog in the
// place), and the context menu whose one command removes the entry under
// the mouse from its own list.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QMenu;
class QWidget;
class TXqvBarManager;
class TXqvGalleryGroupItem;
class TXqvGalleryItem;
class TXqvGalleryView;

inline constexpr int XqvRecentProjectTag = -111;
inline constexpr int XqvRecentPlaceTag = -222;

// The open-project dialog started in aFolder, then the chosen project
// opened; false when the current project may not be closed, nothing was
// chosen or the open failed.
bool XqvOpenProjectFromFolder(const QString& aFolder);

class TXqvRecentGalleries : public QObject {
 public:
  // aTrace names the owner in logged failures ("TfrmWelcome").
  TXqvRecentGalleries(QWidget* anOwner, const QString& aProjectsName, const QString& aPlacesName, int aMaxEntries,
                      const QString& aTrace);
  ~TXqvRecentGalleries() override;

  TXqvGalleryItem* Projects() const { return FProjects; }
  TXqvGalleryItem* Places() const { return FPlaces; }
  TXqvGalleryView* ProjectsView() const { return FProjectsView; }
  TXqvGalleryView* PlacesView() const { return FPlacesView; }
  QMenu* PopupMenu() const { return FPopup; }
  TXqvGalleryGroupItem* PopupGalleryItem() const { return FPopupItem; }

  // Both lists again from the settings (most recent first, at most the
  // maximum each). A failure is logged and raised.
  void Refresh();
  // The context request at aGlobalPos over aView: remembers the entry under
  // it and opens the menu; false (nothing opens) over empty space.
  bool ContextPopup(TXqvGalleryView* aView, const QPoint& aGlobalPos, bool doShowMenu = true);
  // "Remove item from list" on the remembered entry.
  void RemoveFromList();
  // Runs after a click opened a project.
  std::function<void()> OnOpened;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void Fill(TXqvGalleryItem* aGallery, bool isProjects);
  void Clicked(TXqvGalleryGroupItem* anItem, bool isProjects);
  QString FTrace;
  int FMax;
  TXqvBarManager* FManager;
  TXqvGalleryItem* FProjects;
  TXqvGalleryItem* FPlaces;
  TXqvGalleryView* FProjectsView;
  TXqvGalleryView* FPlacesView;
  QMenu* FPopup;
  QPointer<TXqvGalleryGroupItem> FPopupItem;
};

// The large image list of the general module (null without it).
class TXqvImageList;
TXqvImageList* XqvLargeImages();

// Helpers the welcome and backstage pages share.
void XqvPageLogFailure(const QString& aTrace);
bool XqvPageIsDarkSkin();
void XqvPageOpenWeb(const QString& anUrl);
// Triggers the general module's action of that name (from the action list
// the bus answers for uiMainActionList); nothing without it.
void XqvRunMainAction(const QString& aName);
// A gallery of aColumns columns, text right of the large pictures, no
// selection, one group without caption holding anItems (caption and
// description, the pictures anImages of the large list in turn); its view
// goes into aLayout and never widens its owner.
class QBoxLayout;
TXqvGalleryItem* XqvNewPageGallery(TXqvBarManager* aManager, const QString& aName, int aColumns, QWidget* aParent,
                                   QBoxLayout* aLayout,
                                   std::initializer_list<std::pair<const char*, const char*>> anItems,
                                   std::initializer_list<int> anImages);
// The index of an entry in its group (-1 for none).
int XqvGalleryIndex(TXqvGalleryGroupItem* anItem);

// Two columns side by side whose first column's width follows a rule of the
// owner (a third or a half of a page's width) while the second takes the
// rest; neither column's content can widen the pair, so the rule holds at
// any size.
class TXqvColumns : public QWidget {
 public:
  TXqvColumns(QWidget* aParent, std::function<int()> aFirstWidth, bool isFirstOnRight, int aSpacing = 8);
  void SetColumns(QWidget* aFirst, QWidget* aSecond);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void resizeEvent(QResizeEvent* anEvent) override;

 private:
  void Place();
  std::function<int()> FFirstWidth;
  bool FFirstOnRight;
  int FSpacing;
  QPointer<QWidget> FFirst, FSecond;
};
