#pragma once
// The AI assistant window: a stay-on-top, modeless window with the
// conversation above a rich-text input. Each message is shown as a captioned
// entry read from Markdown; an answer offers to copy it, to insert it into
// the topic being edited, or to replace the selection it was asked about.
// The window owns one chat service, hence one conversation, restarted at
// every ShowAssistant and "Clear chat history". Before it is used the author
// must have consented to the provider's terms (the consent dialog).
#include <QString>
#include <QWidget>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.EventProc.h"
#include "Xqv.Forms.h"
#include "Xqv.Services.Settings.h"
#include "XqvRichViewEdit.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;
class QTreeWidget;
class TRVStyle;

namespace xqv::di {
class Container;
}

// The input: Enter without a modifier asks for a send (queued, so the key
// has finished first); an empty input shows a placeholder.
class TXqvAiInputEdit : public TXqvRichViewEdit {
 public:
  using TXqvRichViewEdit::TXqvRichViewEdit;
  std::function<void()> OnSendRequested;
  QString Placeholder;
  // Exactly one line whose first item is an empty text item.
  bool ShowsPlaceholder() const;

 protected:
  bool KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) override;
  void paintEvent(QPaintEvent* anEvent) override;
};

// A ring of dots that turns while a request runs.
class TXqvActivityIndicator : public QWidget {
 public:
  explicit TXqvActivityIndicator(QWidget* aParent);
  void SetActive(bool aValue);
  bool Active() const;

 protected:
  void paintEvent(QPaintEvent* anEvent) override;

 private:
  QTimer* FTimer = nullptr;
  int FStep = 0;
};

class TwinAiAssistant : public TXqvForm, public IXqvCliFormAiAssistant {
 public:
  enum class TEntryKind { Assistant, Tool, InitialContent, Author, Error };

  explicit TwinAiAssistant(QWidget* aParent = nullptr);
  ~TwinAiAssistant() override;

  void ShowAssistant(const QString& anInitialMarkdownContent) override;

  void actnClearHistoryExecute();
  void actnSendMessageExecute();
  // Follows the tag of a clicked link of the conversation.
  void rvOutputJump(const QString& aTag);
  // The tag a link of an entry's Markdown gets.
  QString rvOutputReadHyperlink(const QString& aTarget, const QString& anExtras) const;
  void ShowEntry(TEntryKind aKind, const QString& aText);
  // Bare addresses ("scheme://...") written as Markdown links.
  static QString LinkBareAddresses(const QString& aMarkdown);
  bool HasInitialSelection() const { return FHasInitialSelection; }
  bool IsBusy() const;

  QLabel* imgHeader = nullptr;
  QToolBar* barAiAssistant = nullptr;
  QTreeWidget* tvChatHistory = nullptr;
  QWidget* splitLeft = nullptr;
  TXqvRichViewEdit* rvOutput = nullptr;
  QWidget* pnlBottom = nullptr;
  TXqvAiInputEdit* rvInput = nullptr;
  QPushButton* btnSendMessage = nullptr;
  QPushButton* btnClose = nullptr;
  QAction* actnClearHistory = nullptr;
  QAction* actnSendMessage = nullptr;
  QAction* actnClose = nullptr;

 protected:
  void FormShow() override;
  void OnAfterShow() override;
  // Hidden or closed (not minimised): the conversation ends there, so that
  // an answer still on its way runs no tools and asks for no further round.
  void hideEvent(QHideEvent* anEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void SetupChat();
  static void ClearControl(TRVEditWidget& aControl);
  void ResetConversation();
  void BeginWork();
  void EndWork();
  void ApplySkin();
  void AppendMarkdown(const QString& aMarkdown);
  void AppendAction(int aSmallImage, const QString& aCaption, const QString& aTag, bool aFirst);
  void InsertIntoTopicEditor(const QString& aMarkdown, bool aReplaceSelection);

  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceOpenAI> FSvcOpenAi;
  TXqvActivityIndicator* FActivityIndicator = nullptr;
  bool FHasInitialSelection = false;
  std::shared_ptr<TRVStyle> FStyle;
  std::unique_ptr<TXqvEventSubscription<TXqvSettingValueChangedEvent>> FSettingsChanged;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceOpenAI::TNotifyEvent>> FBeginWork, FEndWork;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceOpenAI::TErrorEvent>> FError;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceOpenAI::TChatEvent>> FChat;
};

// Registers the window as a singleton for IXqvCliFormAiAssistant.
void RegisterFormAiAssistant(xqv::di::Container& aContainer);
