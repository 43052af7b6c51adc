#pragma once
// The hyperlink dialog: the author chooses the target of one hyperlink — a
// topic (with an optional anchor in it), a topic relative to the current one
// (navigation), an internet or e-mail address, a file or a counter — and,
// for text in an editor, the text to display and the character style of the
// link. The target comes back as a hyperlink info string; the dialog never
// changes a document. One instance per run (container singleton): what a
// call does not set keeps the state the previous call left.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TRVStyleTemplate;
class TXqvTocTreeCopy;
class TXqvTreeList;

class TwinHyperlink : public TXqvEditorDialog, public IXqvCliFormHyperlinkEdit {
 public:
  explicit TwinHyperlink(QWidget* aParent = nullptr);
  ~TwinHyperlink() override;

  // Raises "Couldn't get main tree toc" before showing anything when the
  // table of contents has no tree to copy.
  bool EditHyperlink(bool isFromEditor, bool insertNew, QString& aText, QString& aTarget,
                     QString& aStyleName) override;

  // The gallery entries, in their order.
  enum TLinkKind { lkSpecificTopic, lkNavigation, lkInternetEmail, lkFile, lkCounter };

  TXqvDialogGallery* galLinkTo = nullptr;
  QStackedWidget* pcMain = nullptr;
  QWidget* tabTopic = nullptr;
  QWidget* tabNavigation = nullptr;
  QWidget* tabInternet = nullptr;
  QWidget* tabFile = nullptr;
  QWidget* tabCounter = nullptr;
  TXqvTreeList* tvTopicLink = nullptr;
  QComboBox* cmbAnchorLink = nullptr;
  QRadioButton* rbNavigationDefault = nullptr;
  QRadioButton* rbNavigationFirst = nullptr;
  QRadioButton* rbNavigationLast = nullptr;
  QRadioButton* rbNavigationParent = nullptr;
  QRadioButton* rbNavigationPrevious = nullptr;
  QRadioButton* rbNavigationNext = nullptr;
  QCheckBox* cbNavigationPreviousSibling = nullptr;
  QCheckBox* cbNavigationNextSibling = nullptr;
  QRadioButton* rbInternetLink = nullptr;
  QLineEdit* edInternetUrl = nullptr;
  QCheckBox* cbInternetNewWindow = nullptr;
  QRadioButton* rbEmailLink = nullptr;
  QLineEdit* edEmailAddress = nullptr;
  QLabel* lblEmailSubject = nullptr;
  QLineEdit* edEmailSubject = nullptr;
  QLineEdit* edFilePath = nullptr;
  QCheckBox* cbFilePathRelative = nullptr;
  QLabel* lblFileInfo = nullptr;
  QLineEdit* edCounterId = nullptr;
  QWidget* lytDisplayedText = nullptr;
  QLineEdit* edDisplayedText = nullptr;
  QWidget* lytStyle = nullptr;
  QComboBox* cmbStyle = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnClearLink = nullptr;

  // The topic of a node of the copied tree.
  QString TopicIdOf(const QModelIndex& aNode) const;
  // The chosen ellipsis of the path box (the open-file dialog), and the
  // "Clear link" button.
  void edFilePathEllipsisClick();
  void btnClearLinkClick();

 protected:
  void FormShow() override;
  bool CanCloseWithOk() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void FillTopicTree();
  void FillStyleList(bool isNewOrEmpty);
  void FillPages(const QString& aTarget);
  void tvTopicLinkFocusedNodeChanged();
  void ShowEmptyAnchorList();
  void UpdateInternetEnabling();
  void UpdateNavigationEnabling();
  // Copies a choice into the displayed text while it follows the choices.
  void Follow(const QString& aText);
  QRadioButton* NavigationRadio(const QString& aWord) const;

  bool FIsFromEditor = false;
  bool FInsertNew = false;
  QString FText;
  QString FTarget;
  QString FStyleName;
  bool FUserEditedText = false;
  bool FClearLink = false;
  // The topic tree is taking the focus: the node it makes current on its
  // own is no choice of the author's.
  bool FTreeTakingFocus = false;
  QPersistentModelIndex FNodeToFocus;
  QString FAnchorToFocus;
  // Owned by the editor API, which frees what is left at its own end.
  QPointer<QObject> FTemporaryEditor;
  TXqvTocTreeCopy* FTree = nullptr;
  QButtonGroup* FNavigation = nullptr;
  QButtonGroup* FInternet = nullptr;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterFormHyperlinkEdit(xqv::di::Container& aContainer);
