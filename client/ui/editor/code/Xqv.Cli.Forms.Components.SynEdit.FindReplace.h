#pragma once
// TwinSynEditFindAndReplace: the small modeless find and replace dialog of
// the code editors. Every search starts at the caret of the editor of the
// last ShowFindReplaceDialog, in the chosen direction; "Replace" offers each
// match to the editor's replace-text event (which its host window answers)
// and replaces the accepted ones. The entries stay as the user left them.
#include <QPointer>

#include <memory>

#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TwinSynEditFindAndReplace : public TXqvForm, public IXqvCliFormSynEditFindReplace {
 public:
  explicit TwinSynEditFindAndReplace(QWidget* aParent = nullptr);
  ~TwinSynEditFindAndReplace() override;
  void ShowFindReplaceDialog(QObject* aSynEditControl) override;

  TXqvSynEdit* Target() const { return FSynEditControl; }
  // The search options the dialog's entries give (without the replace ones).
  quint32 SearchOptions() const;
  void FindNext();
  void Replace();

  QLineEdit* edSearch = nullptr;
  QLineEdit* edReplace = nullptr;
  QCheckBox* cbCaseSensitive = nullptr;
  QCheckBox* cbWholeWords = nullptr;
  QCheckBox* cbSelectedOnly = nullptr;
  QRadioButton* rbForward = nullptr;
  QRadioButton* rbBackward = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnReplace = nullptr;
  QPushButton* btnClose = nullptr;

 private:
  void NoMoreResults();
  QPointer<TXqvSynEdit> FSynEditControl;  // forgets an editor that goes
  std::shared_ptr<TXqvSynEditSearch> FSynEditSearch;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterFormSynEditFindReplace(xqv::di::Container& aContainer);
