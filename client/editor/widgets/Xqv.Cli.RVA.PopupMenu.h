#pragma once
// The editor context menu: a QMenu that the popup helper fills through the
// popup-menu operations (running tags, separators, bold default entries),
// with the commands taken by name from an action list.
//
// The helper's order: the spelling entries for a misspelled word at the
// caret (its suggestions in bold, ignore all, add to the dictionary, the
// spelling check); cut, copy, paste, font, paragraph, bullets and
// numbering; caption and properties of the current item; the table
// commands; insert hyperlink. A command whose action the list does not have
// is left out.
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class TRVEditWidget;

// Where the menu finds its commands: the action module's table answers
// actions by their names (the names below), nullptr for one it lacks.
class IRVAActionList {
 public:
  virtual ~IRVAActionList() = default;
  virtual QAction* FindAction(const QString& aName) const = 0;
};

// The names the menu asks for, per command (the first one found is used).
namespace rvamenu {
inline const QStringList kCut = {QStringLiteral("rvActionCut"), QStringLiteral("actnCut")};
inline const QStringList kCopy = {QStringLiteral("rvActionCopy"), QStringLiteral("actnCopy")};
inline const QStringList kPaste = {QStringLiteral("rvActionPaste"), QStringLiteral("actnPaste")};
inline const QStringList kFont = {QStringLiteral("rvActionFontEx")};
inline const QStringList kParagraph = {QStringLiteral("rvActionParagraph")};
inline const QStringList kParaList = {QStringLiteral("rvActionParaList")};
inline const QStringList kSpellingCheck = {QStringLiteral("rvActionSpellingCheck")};
inline const QStringList kInsertCaption = {QStringLiteral("rvActionInsertCaption")};
inline const QStringList kItemProperties = {QStringLiteral("rvActionItemProperties")};
inline const QStringList kTableInsertRowsAbove = {QStringLiteral("rvActionTableInsertRowsAbove")};
inline const QStringList kTableInsertRowsBelow = {QStringLiteral("rvActionTableInsertRowsBelow")};
inline const QStringList kTableInsertColLeft = {QStringLiteral("rvActionTableInsertColLeft")};
inline const QStringList kTableInsertColRight = {QStringLiteral("rvActionTableInsertColRight")};
inline const QStringList kTableDeleteCols = {QStringLiteral("rvActionTableDeleteCols")};
inline const QStringList kTableDeleteRows = {QStringLiteral("rvActionTableDeleteRows")};
inline const QStringList kTableCellColor = {QStringLiteral("rvActionTableCellColor")};
inline const QStringList kTableMergeCells = {QStringLiteral("rvActionTableMergeCells")};
inline const QStringList kTableSplitCells = {QStringLiteral("rvActionTableSplitCells")};
inline const QStringList kTableProperties = {QStringLiteral("rvActionTableProperties")};
inline const QStringList kInsertHyperlink = {QStringLiteral("rvActionInsertHyperlink")};
// The captions of the spelling entries.
inline const QString kIgnoreAllCaption = QStringLiteral("Ignore All");
inline const QString kAddCaption = QStringLiteral("Add to Dictionary");
}  // namespace rvamenu

// An action list over the QAction objects below an owner (its children,
// at any depth), found by object name.
class TRVAObjectActionList : public IRVAActionList {
 public:
  explicit TRVAObjectActionList(QObject* anOwner) : FOwner(anOwner) {}
  QAction* FindAction(const QString& aName) const override;

 private:
  QPointer<QObject> FOwner;
};

// The popup-menu operations the helper fills a menu through.
class IRVAPopupMenu {
 public:
  virtual ~IRVAPopupMenu() = default;
  virtual TRVEditWidget* GetRichViewEdit() const = 0;
  virtual std::shared_ptr<IRVAActionList> GetActionList() const = 0;
  virtual void SetActionList(std::shared_ptr<IRVAActionList> aList) = 0;
  virtual int GetMaxSuggestionsCount() const = 0;
  virtual void SetMaxSuggestionsCount(int aValue) = 0;
  virtual void ClearItems() = 0;
  // Answers the entry's tag (the running number).
  virtual int AddActionItem(QAction* anAction, const QString& aCaption = {}) = 0;
  virtual void AddSeparatorItem() = 0;
  virtual void DeleteLastSeparator() = 0;
  virtual QString GetItemCaption(QAction* anEntry) const = 0;
  virtual int GetItemIndex(QAction* anEntry) const = 0;
  virtual int AddClickItem(std::function<void()> aClick, const QString& aCaption, bool anEnabled,
                           bool aDefault) = 0;
  using TSuggestions = std::function<void(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo,
                                          QStringList& aSuggestions)>;
  using TWordEvent = std::function<void(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo)>;
  using TReplaceEvent = std::function<void(TRVEditWidget* anEdit, const QString& aWord, const QString& aCorrection,
                                           int aStyleNo)>;
  virtual bool HasLiveSpellGetSuggestionsEvent() const = 0;
  virtual void LiveSpellGetSuggestions(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo,
                                       QStringList& aSuggestions) = 0;
  virtual void LiveSpellWordReplaced(TRVEditWidget* anEdit, const QString& aWord, const QString& aCorrection,
                                     int aStyleNo) = 0;
  virtual bool HasLiveSpellIgnoreAllEvent() const = 0;
  virtual void LiveSpellIgnoreAll(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) = 0;
  virtual bool HasLiveSpellAddEvent() const = 0;
  virtual void LiveSpellAdd(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) = 0;
};

// Fills a menu for the state of its editor (the order above).
class TRVAPopupMenuHelper {
 public:
  std::shared_ptr<IRVAActionList> ActionList;
  int MaxSuggestionsCount = 0;  // 0: no limit
  void PreparePopup(IRVAPopupMenu& aMenu) const;

 private:
  QAction* Find(const QStringList& aNames) const;
  void AddAction(IRVAPopupMenu& aMenu, const QStringList& aNames) const;
};

// The menu itself.
class TRVADVXPopupMenu : public QMenu, public IRVAPopupMenu {
 public:
  explicit TRVADVXPopupMenu(QWidget* aParent = nullptr);
  ~TRVADVXPopupMenu() override;

  // Bold entries (the suggestions) get this font.
  void SetDefaultItemStyle(std::optional<QFont> aFont) { FDefaultItemStyle = std::move(aFont); }
  const std::optional<QFont>& DefaultItemStyle() const { return FDefaultItemStyle; }
  TRVAPopupMenuHelper& PopupMenuHelper() { return FPopupMenuHelper; }
  QObject* OwnerComponent() const { return FOwnerComponent; }

  TSuggestions OnLiveSpellGetSuggestions;
  TWordEvent OnLiveSpellIgnoreAll;
  TWordEvent OnLiveSpellAdd;
  TReplaceEvent OnLiveSpellWordReplace;
  // The menu is about to open, filled by the helper.
  std::function<void(TRVADVXPopupMenu& aMenu)> OnPopup;

  // Remembers the component, fills the menu and opens it at aX, aY (screen
  // coordinates); it does not wait for a choice.
  void PopupForComponent(int aX, int aY, QObject* aComponent);
  // Fills the menu for a component without opening it.
  void PrepareForComponent(QObject* aComponent);

  // ---- IRVAPopupMenu
  TRVEditWidget* GetRichViewEdit() const override;
  std::shared_ptr<IRVAActionList> GetActionList() const override { return FPopupMenuHelper.ActionList; }
  void SetActionList(std::shared_ptr<IRVAActionList> aList) override { FPopupMenuHelper.ActionList = std::move(aList); }
  int GetMaxSuggestionsCount() const override { return FPopupMenuHelper.MaxSuggestionsCount; }
  void SetMaxSuggestionsCount(int aValue) override { FPopupMenuHelper.MaxSuggestionsCount = aValue; }
  void ClearItems() override;
  int AddActionItem(QAction* anAction, const QString& aCaption = {}) override;
  void AddSeparatorItem() override;
  void DeleteLastSeparator() override;
  QString GetItemCaption(QAction* anEntry) const override;
  int GetItemIndex(QAction* anEntry) const override;
  int AddClickItem(std::function<void()> aClick, const QString& aCaption, bool anEnabled, bool aDefault) override;
  bool HasLiveSpellGetSuggestionsEvent() const override { return bool(OnLiveSpellGetSuggestions); }
  void LiveSpellGetSuggestions(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo,
                               QStringList& aSuggestions) override;
  void LiveSpellWordReplaced(TRVEditWidget* anEdit, const QString& aWord, const QString& aCorrection,
                             int aStyleNo) override;
  bool HasLiveSpellIgnoreAllEvent() const override { return bool(OnLiveSpellIgnoreAll); }
  void LiveSpellIgnoreAll(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) override;
  bool HasLiveSpellAddEvent() const override { return bool(OnLiveSpellAdd); }
  void LiveSpellAdd(TRVEditWidget* anEdit, const QString& aWord, int aStyleNo) override;

 private:
  int FCurrentIndex = 0;
  std::optional<QFont> FDefaultItemStyle;
  QPointer<QObject> FOwnerComponent;
  TRVAPopupMenuHelper FPopupMenuHelper;
};
