#pragma once
// The ribbon's lists that exist only at run time: the quick-access style
// templates, the topic icons, the grid that makes new tables, the library
// items of each kind, and the menus rebuilt every time they open (code
// templates, last generated outputs, scripts, recent web-server places,
// dictionaries, syntax highlighters, topic statuses, build tags). Every
// generated entry that needs a payload carries a string object of the
// strings service in its tag; a click whose sender is not such an entry
// does nothing.
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.h"

class QObject;
class IXqvCliServiceEvents;
class TXqvBarButton;
class TXqvBarItem;
class TXqvBarManager;
class TXqvBarSubItem;
class TXqvGalleryGroupItem;
class TXqvGalleryItem;
class TXqvItemLinks;
class TXqvMainRibbon;
class TXqvPopupMenu;
class TmodGeneralGui;

Q_DECLARE_METATYPE(TXqvStrObj*)

// The string object in an entry's tag, or null (no entry, no tag, another
// kind of tag).
TXqvStrObj* XqvStrObjOf(const QObject* aSender);

class TXqvMainGalleries {
 public:
  // Fills the galleries built once (icons, table grid, styles), adds the
  // static entries of the generated menus and hooks every popup and click.
  TXqvMainGalleries(TXqvMainRibbon& aRibbon, TmodGeneralGui& aGeneral);
  ~TXqvMainGalleries();
  TXqvMainGalleries(const TXqvMainGalleries&) = delete;
  TXqvMainGalleries& operator=(const TXqvMainGalleries&) = delete;

  // ---- styles
  void FillStylesGallery();
  void SelectStyleTemplateWithId(int anId);
  void barGroupGalleryStylesPopup();
  void barGroupGalleryStylesCloseUp();
  void barGroupGalleryStylesGroupItemClick(TXqvGalleryGroupItem* aItem);
  // The 64 x 30 sample of a template's text style.
  static QImage StyleGlyph(const QString& aFontName, int aSizeDouble, quint32 aColor, quint8 aStyle);

  // ---- topic icons
  void InitIconGallery();
  void DoOnIconGalleryItemClick(TXqvGalleryGroupItem* aItem);
  void SelectCurrentTopicIcon();

  // ---- table grid
  void barGalTablePopup();
  void barGalTableHotTrackedItemChanged(TXqvGalleryGroupItem* aPrevious, TXqvGalleryGroupItem* aItem);
  void InsertTableFromGallery(TXqvGalleryGroupItem* aItem);
  bool SelectingTableItem() const { return FSelectingTableItem; }

  // ---- insert from library
  // Refills a gallery with the library items of the kinds (one image per
  // kind, the first for a kind not listed).
  void FillLibraryItemGallery(QObject* aSender, const QList<int>& aKinds, const QList<int>& anImages);
  void InsertLibraryItemFromGallery(TXqvGalleryGroupItem* aItem);
  // The kinds and images of one of the eleven galleries (empty when the
  // name is none of them).
  static bool LibraryGalleryKinds(const QString& aGallery, QList<int>& aKinds, QList<int>& anImages);

  // ---- generated menus (each rebuilt when it opens)
  void mnuGenerateHelpPopup();
  void barBtnLastGeneratedPopup();
  void mnuScriptsPopup();
  void mnuHttpServerRecentPlacesPopup();
  void barBtnLanguagesPopup();
  void barBtnSyntaxHighlighterPopup();
  void FillTopicStatusMenu();
  void barBtnTopicStatusPopup();
  void FillTopicTagsMenu();
  void UpdateCurrentTopicTagList();
  QStringList CurrentTopicTagList() const { return FCurrentTopicTagList; }
  QList<TXqvBarButton*> CurrentTopicTagButtons() const;

  // ---- clicks of generated entries (a foreign sender does nothing)
  void CodeTemplateClick(QObject* aSender);
  void LastGeneratedClick(QObject* aSender);
  void ScriptClick(QObject* aSender);
  void RecentPlaceClick(QObject* aSender);
  void DictionaryClick(QObject* aSender);
  void SyntaxHighlighterClick(QObject* aSender);
  void DoOnTopicStatusClick(QObject* aSender);
  void TopicTagButtonClick(QObject* aSender);

  void OpenLastGenerated(const QString& aPath);
  void OpenInQtAssistant(const QString& aPath);
  void OpenInWebServer(const QString& aPath);

 private:
  TXqvGalleryItem* Gallery(const char* aName) const;
  TXqvBarSubItem* SubItem(const char* aName) const;
  // A generated button: caption, image, payload in a string object, click.
  TXqvBarButton* NewButton(const QString& aCaption, int anImage, const QString& aPayload,
                           void (TXqvMainGalleries::*aClick)(QObject*));
  // Removes and frees the entries of a container from aFirst on (keeping
  // aKeepLast entries at the end).
  void FreeLinks(TXqvItemLinks* aLinks, int aFirst, int aKeepLast = 0);
  void Guarded(const char* aWhere, const std::function<void()>& aWork);
  QObject* DefaultEditor() const;
  void CancelTocEdit();
  void Notify(const QString& aMessage);

  TXqvMainRibbon& FRibbon;
  TmodGeneralGui& FGeneral;
  TXqvBarManager* FManager;
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  bool FSelectingTableItem = false;
  bool FStyleClicksLocked = false;
  int FOldBarGroupGalleryStylesColumnCount = 0;
  QStringList FCurrentTopicTagList;
  QList<QPointer<TXqvBarButton>> FCurrentTopicTagButtons;
  std::vector<std::function<void()>> FUnsubscribe;
};
