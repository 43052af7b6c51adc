#pragma once
// The reference editor: creates a topic reference item at the caret or
// edits one — the referenced topic and the two format texts in which
// "%topic_title%" stands for the topic's title and "%topic_page_nb%" for its
// page number (Word and PDF). One instance per run (container singleton).
#include <QString>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceRichView;
class IXqvCliServiceUserNotification;
class QLabel;
class QLineEdit;
class QPushButton;

class TwinEditorReference : public TXqvEditorDialog, public IXqvCliFormReferenceEditor {
 public:
  explicit TwinEditorReference(QWidget* aParent = nullptr);

  int EditReferenceItem(TCustomRVItemInfo* anItem, TCustomRVData* aData) override;
  int InsertNewReferenceItem(TCustomRichViewEdit* anEditor) override;

  QLabel* lblReferencedTopic = nullptr;
  QLineEdit* edFormatHtml = nullptr;
  QLineEdit* edFormatReport = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  QString ReferencedTopicId() const { return FReferencedTopicId; }
  // Opens the topic picker with the current topic.
  void lblReferencedTopicClick();

 protected:
  bool CanCloseWithOk() override;

 private:
  void ShowTopic(const QStringList& aHierarchy, const QString& aCaption);
  QString FReferencedTopicId;
  std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

void RegisterFormEditorReference(xqv::di::Container& aContainer);
