#pragma once
// The template editor window: lists the installed templates of the kinds
// chm, html, epub, mobi, word, pdf, qthelp and markdown (standard ones from
// the program's template folder, read-only; the user's own from the user
// templates folder), creates user templates from a kind's default template
// or as copies, renames, deletes and opens their folders, and edits the
// current template through a working copy that reaches the disk only when
// saved. The window is modal; a caller creates it with its own window as
// owner, calls EditTemplates and releases it. The current template at every
// close is kept in the open project ("LastEditedTemplatedName",
// "LastEditedTemplatedKind") and selected again at the next opening.
//
// The pages that edit a template's properties (Xqv.Cli.Templates.Ui.HtmlPages.h,
// Xqv.Cli.Templates.Ui.ReportPages.h) are filled by LoadHtmlBasedPages and
// LoadReportPages.
#include <QString>
#include <memory>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Templates.Ui.Common.h"
#include "Xqv.Cli.Types.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceStrings;
class IXqvCliServiceUtils;
class IXqvServiceFiles;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolButton;
class TXqvHtmlBasedTemplate;
class TXqvReportTemplate;
class TXqvTemplateHtmlPages;
class TXqvTemplateReportPages;

class TwinEditTemplate : public TXqvTemplateDialogForm {
 public:
  explicit TwinEditTemplate(QWidget* aParent = nullptr);
  ~TwinEditTemplate() override;

  // Shows the window modally, selecting the given template (both empty: the
  // one current at the last close in this project, else the first entry);
  // mrOk when closed with Save, mrCancel otherwise.
  int EditTemplates(const QString& anInitialTemplateName, const QString& anInitialTemplateKind);

  const TXqvTemplateInfo& CurrentTemplate() const { return FCurrentTemplate; }
  // Makes aValue current after the save prompt; a cancelled prompt keeps
  // the current one, and the list shows it again.
  void SetCurrentTemplate(const TXqvTemplateInfo& aValue);

  // The list entry's value of a template: "[kind] name", with " (Standard)"
  // after the name of a standard template.
  static QString TemplateListValue(const TXqvTemplateInfo& aTemplate);
  // Name and kind back from a value (the kind lower-cased).
  static void ParseTemplateListValue(const QString& aValue, QString& aName, QString& aKind);
  // The kinds the window lists, in the order of the create commands.
  static const QStringList& ListedKinds();

  // Rescans the catalogue and fills the list (sorted by the text shown).
  void RefreshTemplateList();
  // Selects the first entry of that name and kind (exact comparison), which
  // makes it current; nothing changes when none matches.
  void SelectTemplate(const QString& aName, const QString& aKind);
  // The warning line, the commands and the page of the current template.
  void RefreshTemplateUI();
  // True when the caller may go on: nothing to save, or the prompt was
  // answered No, or Yes and the save went through.
  bool AskToSaveModifications();
  // Writes the working copy of the current user template when modified;
  // false (after an error box) when writing failed, the changes kept.
  bool SaveModifications();

  // The commands.
  void NewTemplate(const QString& aTemplateKind);
  void DuplicateCurrentTemplate();
  void RenameTemplate(const TXqvTemplateInfo& aTemplate);
  // The delete command: confirmation, DeleteTemplate, then the first entry.
  void DeleteCurrentTemplate();
  void DeleteTemplate(const TXqvTemplateInfo& aTemplate);
  void OpenTemplateLocation();
  // Copies aSource's folder to <user root><kind>/<name>/ (name cleaned from
  // aNewName), names the copy in its "template.info" and gives it the
  // category and extension of the kind's default template, then makes it
  // current. False (after an error box) when it could not.
  bool CopyTemplateToUserFolder(const TXqvTemplateInfo& aSource, const QString& aNewName, const QString& aKind);

  // For the pages: the working copies and the modified flag.
  TXqvHtmlBasedTemplate& TemplateProperties_HtmlBased() { return *FTemplateProperties_HtmlBased; }
  TXqvReportTemplate& TemplateProperties_Report() { return *FTemplateProperties_Report; }
  bool GetModified() const { return FModified; }
  void SetModified(bool aValue) { FModified = aValue; }
  bool GetInitialized() const { return FInitialized; }
  TXqvTemplateHtmlPages& HtmlPages() { return *FHtmlPages; }
  TXqvTemplateReportPages& ReportPages() { return *FReportPages; }

  QComboBox* cmbTemplate = nullptr;
  QToolButton* btnNew = nullptr;
  QToolButton* btnRename = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnDuplicate = nullptr;
  QToolButton* btnOpenLocation = nullptr;
  QStackedWidget* pcTemplateKind = nullptr;
  QWidget* tsHtmlTemplates = nullptr;
  QWidget* tsReportTemplates = nullptr;
  QListWidget* lstHtmlSections = nullptr;
  QListWidget* lstReportSections = nullptr;
  QStackedWidget* pcHtmlTemplate = nullptr;
  QStackedWidget* pcReportTemplate = nullptr;
  QLabel* imgWarning = nullptr;
  QLabel* lblWarning = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClose = nullptr;

  QAction* actnTemplateNew = nullptr;
  QAction* actnNewChmTemplate = nullptr;
  QAction* actnNewHtmlTemplate = nullptr;
  QAction* actnNewEPubTemplate = nullptr;
  QAction* actnNewMobiTemplate = nullptr;
  QAction* actnNewPdfTemplate = nullptr;
  QAction* actnNewWordTemplate = nullptr;
  QAction* actnNewQtHelpTemplate = nullptr;
  QAction* actnNewMarkdownTemplate = nullptr;
  QAction* actnTemplateRename = nullptr;
  QAction* actnTemplateDelete = nullptr;
  QAction* actnTemplateDuplicate = nullptr;
  QAction* actnTemplateOpenLocation = nullptr;

 protected:
  void FormShow() override;
  void resizeEvent(QResizeEvent* anEvent) override;
  bool FormCloseQuery() override;
  // Load the working copy of the current template and show its pages.
  virtual void LoadHtmlBasedPages();
  virtual void LoadReportPages();

 private:
  void TemplateListChanged();
  // The list entry of that name and kind, or -1.
  int IndexOfTemplate(const QString& aName, const QString& aKind) const;
  void ShowPage(QWidget* aPage);
  void Error(const QString& anOperation, const QString& aReason);
  int Ask(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons);
  QString UserRoot() const;
  QString ProjectId() const;

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;

  TXqvTemplateInfo FCurrentTemplate;
  QString FInitialTemplateName;
  QString FInitialTemplateKind;
  bool FInitialized = false;
  bool FModified = false;
  int FListEventsLocked = 0;
  std::unique_ptr<TXqvHtmlBasedTemplate> FTemplateProperties_HtmlBased;
  std::unique_ptr<TXqvReportTemplate> FTemplateProperties_Report;
  TXqvTemplateHtmlPages* FHtmlPages = nullptr;      // children of the window
  TXqvTemplateReportPages* FReportPages = nullptr;
};
