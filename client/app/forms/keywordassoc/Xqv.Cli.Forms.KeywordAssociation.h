#pragma once
// The keyword association dialog: the whole table of contents, as the
// table-of-contents panel's tree shows it when the dialog opens, with a mark
// on every topic associated with one keyword. The author changes the marks
// (a click on a mark, or Space) and OK makes the keyword's associations
// equal to them; Cancel stores nothing. The caller creates the dialog, calls
// ShowAssociation and releases it; it is not in the container.
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Forms.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class TXqvImageList;
class TXqvMarkedTree;
class TXqvTopicLinkFilter;
class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;

class TwinKeywordAssociation : public TXqvForm {
 public:
  // aKeywordIcons: the marks (3 the project topic, 2 associated, 1 not).
  explicit TwinKeywordAssociation(TXqvImageList* aKeywordIcons, QWidget* aParent = nullptr);
  ~TwinKeywordAssociation() override;

  // Shows the topics of the keyword modally; the modal result.
  int ShowAssociation(const QString& aKeywordId);

  // The columns of the topic tree's model.
  enum TColumn { colCaption = 0, colIdTopics = 1, colIconIndex = 2, colIsAssociated = 3 };

  // ---- components
  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* imgHeader = nullptr;
  QLabel* lblStats = nullptr;
  TXqvMarkedTree* tvTopicLink = nullptr;
  QCheckBox* cbFilterTopics = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // ---- operations
  // Copies the table of contents (the project topic and every topic below
  // it) into the tree.
  void FillTopicTree();
  void UpdateStats();
  // Toggles the topic of a node of the tree's model.
  void ToggleTopicAssociation(const QModelIndex& aNode);
  // The working list: the associated topics' ids, a removed one leaving an
  // empty entry.
  const QStringList& AssociatedTopics() const { return FAssociatedTopics; }
  int AssociatedCount() const;
  QStandardItemModel* Topics() const { return FTopics; }
  // The node of a topic in the tree's model, invalid when not there.
  QModelIndex NodeOf(const QString& aTopicId) const;
  // The image of a node of the tree's model.
  int NodeImageIndex(const QModelIndex& aNode) const;
  // The node in the tree's own terms (for the tree's operations).
  QModelIndex TreeNodeOf(const QModelIndex& aNode) const;

  void done(int aResult) override;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void keyPressEvent(QKeyEvent* aEvent) override;

 private:
  void SetupTree();
  bool IsAssociated(const QString& aTopicId) const;
  void StoreAssociations();

  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  TXqvImageList* FKeywordIcons;
  QStandardItemModel* FTopics = nullptr;
  TXqvTopicLinkFilter* FFilter = nullptr;
  QString FCurrentKeywordId;
  QString FCurrentKeywordCaption;
  QStringList FAssociatedTopics;
  int FClosingResult = 0;
};
