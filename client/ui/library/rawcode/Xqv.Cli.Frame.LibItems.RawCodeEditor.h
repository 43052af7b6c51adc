#pragma once
// TfrmLibRawCodeEditor: the editor of a raw-code library item's three
// alternative texts — HTML/CSS/JavaScript for the HTML-based outputs,
// Markdown for the Markdown output, plain text for the others — each in a
// code editor on a tab of its own. The item's content is the structured
// raw-code content of the three; content in another form is older raw code
// that is all HTML. One instance serves every raw-code item, so SetContent
// always replaces all three texts.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class IXqvCliServiceUserNotification;
class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class TXqvSynEdit;

class TfrmLibRawCodeEditor : public TXqvFrame, public IXqvCliFrameLibItemEditorRawCode {
 public:
  explicit TfrmLibRawCodeEditor(QWidget* aParent = nullptr);
  ~TfrmLibRawCodeEditor() override;

  QString GetContent() override;
  void SetContent(const QString& aContent) override;
  void OnShow(bool aIsFirstTime) override;

  // The editor of the visible tab: HTML, else Markdown, else Text.
  TXqvSynEdit* VisibleEditor() const;
  // Enables the clipboard actions for the visible editor.
  void UpdateActions();

  // The actions' steps.
  void LoadFromFile();  // per tab; file errors raise
  void SaveToFile();    // per tab; file errors raise
  void LoadRawCodeFromFile();
  void SaveRawCodeToFile();
  void ClearRawCode();
  const QString& LastUsedFilePath() const { return FLastUsedFilePath; }

  QTabWidget* pcMain = nullptr;
  TXqvSynEdit* edHtmlCodeValue = nullptr;
  TXqvSynEdit* edMarkdownCodeValue = nullptr;
  TXqvSynEdit* edTextValue = nullptr;
  QToolButton* btnOptions = nullptr;
  QMenu* pmEditor = nullptr;
  QAction* actnLoadFromFile = nullptr;
  QAction* actnSaveToFile = nullptr;
  QAction* actnSelectAll = nullptr;
  QAction* actnCut = nullptr;
  QAction* actnCopy = nullptr;
  QAction* actnPaste = nullptr;
  QAction* actnLoadRawCodeFromFile = nullptr;
  QAction* actnSaveRawCodeToFile = nullptr;
  QAction* actnClearRawCode = nullptr;
  QAction* actnOptions = nullptr;

 private:
  void ClearEditors();
  void SetTexts(const QString& aHtml, const QString& aMarkdown, const QString& aText);
  // "This will replace the existing content..." answered Yes.
  bool ConfirmReplace();
  int Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons);
  QString LastUsedFolder() const;

  QString FLastUsedFilePath;
  std::shared_ptr<IXqvCliServiceSynEdit> FSvcSynEdit;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// Registers the raw-code and the dynamic-content editor frames (singletons).
void RegisterFramesLibItemsCode(xqv::di::Container& aContainer);
