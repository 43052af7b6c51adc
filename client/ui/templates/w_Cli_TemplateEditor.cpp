/*
 * Runs the template editor window: a combo box of templates above two page sets, one for
 * HTML-based kinds and one for reports. Choosing an entry first settles unsaved changes, then
 * reads the template's "template.info" into a working copy and lets the page object fill its
 * controls from it. The pages change that working copy and raise FModified, which decides whether
 * switching, renaming or closing asks to save. The commands that create, duplicate, rename or
 * delete work on whole template folders, then rescan the list and select an entry, which loads it
 * by the same path.
 */
#include "w_Cli_TemplateEditor.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_HtmlBasedTemplates.h"
#include "u_Cli_ReportsTemplates.h"
#include "Xqv.Cli.Templates.Ui.HtmlPages.h"
#include "Xqv.Cli.Templates.Ui.ReportPages.h"
#include "w_Cli_TemplateDuplicate.h"

namespace {

// These names are keys in the stored data of a project. With another spelling the selection
// remembered for existing projects would no longer be found.
const char kLastEditedName[] = "LastEditedTemplatedName";
const char kLastEditedKind[] = "LastEditedTemplatedKind";
const char kTemplateInfo[] = "template.info";

// The text is translated, so the code that appends it and the code that strips it must both take
// it from here.
QString StandardSuffix() { return Format(QStringLiteral(" (%s)"), {XqvTr("Standard")}); }

QString OperationDuplicate() { return XqvTr("An error occurred while duplicating the template"); }
QString OperationRename() { return XqvTr("An error occurred while renaming the template"); }
QString OperationDelete() { return XqvTr("An error occurred while deleting the template"); }
QString OperationInvalidName() { return XqvTr("Invalid template name"); }
QString ReasonNoTemplate() { return XqvTr("No template has been selected. Please select an existing template first"); }
QString ReasonStandard() { return XqvTr("Can't modify a Standard template. Please choose another template"); }
QString ReasonBadName() { return XqvTr("Please use alpha-numeric and underscore characters only"); }
QString ReasonNameUsed() { return XqvTr("A template with the same name already exists on this system"); }
QString ReasonNoInfo() { return XqvTr("Template.info file doesn't exist or is not writable for this template"); }

// The large image of each listed kind.
int KindImage(const QString& aKind) {
  static const QHash<QString, int> images{{QStringLiteral("chm"), 136},    {QStringLiteral("html"), 137},
                                          {QStringLiteral("epub"), 165},   {QStringLiteral("mobi"), 166},
                                          {QStringLiteral("pdf"), 66},     {QStringLiteral("word"), 29},
                                          {QStringLiteral("qthelp"), 209}, {QStringLiteral("markdown"), 270}};
  return images.value(aKind, 135);
}

// Repeated slashes go as well, but a lone "/" stays: "/a/b//" becomes "/a/b".
QString WithoutTrailingSlash(QString aPath) {
  while (aPath.size() > 1 && aPath.endsWith(QLatin1Char('/'))) aPath.chop(1);
  return aPath;
}

// An empty path stays empty. A slash added to it would name the root of the file system, and
// callers test for empty to see that no path is set.
QString WithTrailingSlash(const QString& aPath) {
  return aPath.isEmpty() || aPath.endsWith(QLatin1Char('/')) ? aPath : aPath + QLatin1Char('/');
}

// Names the template in its "template.info" ([config] name), with the
// category and extension of aKindDefault when given; false when the file
// is not there or cannot be read or written.
bool WriteTemplateName(const QString& anInfoFile, const QString& aName, const TXqvTemplateInfo* aKindDefault) {
  if (!QFileInfo(anInfoFile).isFile()) return false;
  // The file is loaded before it is written, so its other settings survive the save. An Exception
  // thrown on the way becomes false, which callers turn into their own message.
  try {
    TXqvIniDocument ini;
    ini.Load(anInfoFile);
    ini.Write(QStringLiteral("config"), QStringLiteral("name"), aName);
    if (aKindDefault) {
      ini.Write(QStringLiteral("config"), QStringLiteral("category"), aKindDefault->category);
      ini.Write(QStringLiteral("config"), QStringLiteral("extension"), aKindDefault->extension);
    }
    ini.Save(anInfoFile);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// --- The window ----------------------------------------------------------------

TwinEditTemplate::TwinEditTemplate(QWidget* aParent)
    : TXqvTemplateDialogForm(aParent),
      FTemplateProperties_HtmlBased(std::make_unique<TXqvHtmlBasedTemplate>()),
      FTemplateProperties_Report(std::make_unique<TXqvReportTemplate>()) {
  // Any of these services may be missing, so each use tests for null or goes through a helper that
  // does.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();

  setObjectName(QStringLiteral("winEditTemplate"));
  setWindowTitle(XqvTr("Edit template"));
  XqvSystemMenuOnly(this);
  resize(704, 561);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(
      this, XqvTr("Create or edit a template"),
      XqvTr("Create a new template or update an existing one and specify its name and properties."), 135, header);
  const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);

  // The template row.
  auto* row = new QHBoxLayout();
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(4);
  auto* lblTemplate = new QLabel(XqvTr("Template :"), this);
  lblTemplate->setObjectName(QStringLiteral("lblTemplate"));
  cmbTemplate = new QComboBox(this);
  cmbTemplate->setObjectName(QStringLiteral("cmbTemplate"));
  cmbTemplate->setIconSize(QSize(16, 16));
  cmbTemplate->setMinimumContentsLength(16);
  cmbTemplate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblTemplate->setBuddy(cmbTemplate);
  row->addWidget(lblTemplate);
  row->addWidget(cmbTemplate, 1);
  // A null hint sets no tooltip. Without an image list or with a negative image number the action
  // simply has no icon.
  auto action = [&](QAction*& anAction, const char* aName, const char* aCaption, const char* aHint, int anImage) {
    anAction = new QAction(XqvTr(aCaption), this);
    anAction->setObjectName(QLatin1String(aName));
    if (aHint) anAction->setToolTip(XqvTr(aHint));
    if (small && anImage >= 0) anAction->setIcon(small->Icon(anImage));
  };
  // The buttons carry the short word of their command (or its glyph only).
  auto button = [&](QToolButton*& aButton, const char* aName, QAction* anAction, const char* aCaption) {
    aButton = new QToolButton(this);
    aButton->setObjectName(QLatin1String(aName));
    // This copies the action's text and icon to the button, so the shorter caption has to be set
    // after it. The window later enables and disables the buttons, not the actions.
    aButton->setDefaultAction(anAction);
    if (aCaption) aButton->setText(XqvTr(aCaption));
    aButton->setToolButtonStyle(aCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    aButton->setAutoRaise(false);
    row->addWidget(aButton);
  };
  action(actnTemplateNew, "actnTemplateNew", "New template", "Create a new template", 0);
  // Each entry holds the address of the member to fill, so one loop can create, connect and add
  // all of these actions. The kind must be spelled as in ListedKinds(), or the new template would
  // not appear in the list.
  const struct {
    QAction** Action;
    const char* Name;
    const char* Caption;
    const char* Kind;
  } creates[] = {
      {&actnNewChmTemplate, "actnNewChmTemplate", "Create CHM template", "chm"},
      {&actnNewHtmlTemplate, "actnNewHtmlTemplate", "Create HTML template", "html"},
      {&actnNewEPubTemplate, "actnNewEPubTemplate", "Create ePub template", "epub"},
      {&actnNewMobiTemplate, "actnNewMobiTemplate", "Create MobiPocket/Kindle template", "mobi"},
      {&actnNewPdfTemplate, "actnNewPdfTemplate", "Create PDF template", "pdf"},
      {&actnNewWordTemplate, "actnNewWordTemplate", "Create Word template", "word"},
      {&actnNewQtHelpTemplate, "actnNewQtHelpTemplate", "Create Qt Help template", "qthelp"},
      {&actnNewMarkdownTemplate, "actnNewMarkdownTemplate", "Create Markdown template", "markdown"},
  };
  auto* newMenu = new QMenu(this);
  newMenu->setObjectName(QStringLiteral("pmNewTemplate"));
  for (const auto& c : creates) {
    action(*c.Action, c.Name, c.Caption, nullptr, KindImage(QLatin1String(c.Kind)));
    // Captured by value: the table and the loop variable are gone by the time a menu entry is
    // chosen.
    const QString kind = QLatin1String(c.Kind);
    connect(*c.Action, &QAction::triggered, this, [this, kind] {
      if (AskToSaveModifications()) NewTemplate(kind);
    });
    newMenu->addAction(*c.Action);
  }
  actnTemplateNew->setMenu(newMenu);
  button(btnNew, "btnNew", actnTemplateNew, "New");
  // The New action has no handler of its own, so one click on the button opens the menu of kinds.
  btnNew->setPopupMode(QToolButton::InstantPopup);
  action(actnTemplateRename, "actnTemplateRename", "Rename template", "Rename template", 63);
  action(actnTemplateDelete, "actnTemplateDelete", "Delete template", "Delete template", 27);
  action(actnTemplateDuplicate, "actnTemplateDuplicate", "Duplicate", "Duplicate template", 10);
  action(actnTemplateOpenLocation, "actnTemplateOpenLocation", "Open location", "Open template location", 1);
  connect(actnTemplateRename, &QAction::triggered, this, [this] {
    if (AskToSaveModifications()) RenameTemplate(FCurrentTemplate);
  });
  // Unlike its neighbours this doesn't offer to save first: the command asks its own question and
  // drops pending changes together with the template.
  connect(actnTemplateDelete, &QAction::triggered, this, [this] { DeleteCurrentTemplate(); });
  connect(actnTemplateDuplicate, &QAction::triggered, this, [this] {
    if (AskToSaveModifications()) DuplicateCurrentTemplate();
  });
  connect(actnTemplateOpenLocation, &QAction::triggered, this, [this] { OpenTemplateLocation(); });
  button(btnRename, "btnRename", actnTemplateRename, "Rename");
  button(btnDelete, "btnDelete", actnTemplateDelete, "Delete");
  button(btnDuplicate, "btnDuplicate", actnTemplateDuplicate, "Duplicate");
  button(btnOpenLocation, "btnOpenLocation", actnTemplateOpenLocation, nullptr);
  root->addLayout(row);

  // The two page sets, tabs hidden: a section list on the left and the
  // section's page on the right.
  pcTemplateKind = new QStackedWidget(this);
  pcTemplateKind->setObjectName(QStringLiteral("pcTemplateKind"));
  // Creates one page set and stores its parts in the members passed by reference. The page objects
  // created below look for them there.
  auto pageSet = [&](QWidget*& aPage, const char* aName, const char* aTitle, QListWidget*& aSections,
                     const char* aSectionsName, QStackedWidget*& aPages, const char* aPagesName) {
    aPage = new QWidget(pcTemplateKind);
    aPage->setObjectName(QLatin1String(aName));
    aPage->setWindowTitle(XqvTr(aTitle));
    auto* layout = new QHBoxLayout(aPage);
    layout->setContentsMargins(10, 0, 10, 0);
    auto* left = new QVBoxLayout();
    auto* caption = new QLabel(XqvTr("Edit template..."), aPage);
    left->addWidget(caption);
    aSections = new QListWidget(aPage);
    aSections->setObjectName(QLatin1String(aSectionsName));
    aSections->setFixedWidth(160);
    left->addWidget(aSections, 1);
    layout->addLayout(left);
    aPages = new QStackedWidget(aPage);
    aPages->setObjectName(QLatin1String(aPagesName));
    aPages->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(aPages, 1);
    pcTemplateKind->addWidget(aPage);
  };
  pageSet(tsHtmlTemplates, "tsHtmlTemplates", "HTML Templates", lstHtmlSections, "galHtmlSection", pcHtmlTemplate,
          "pcHtmlTemplate");
  pageSet(tsReportTemplates, "tsReportTemplates", "Report templates", lstReportSections, "galReportSection",
          pcReportTemplate, "pcReportTemplate");
  // Both page sets must exist by now, as the report pages pick up their list and stack from the
  // window in their constructor.
  FHtmlPages = new TXqvTemplateHtmlPages(*this);
  FReportPages = new TXqvTemplateReportPages(*this);
  ShowPage(tsHtmlTemplates);
  root->addWidget(pcTemplateKind, 1);

  // The footer: the warning of a standard template, Save and Close.
  const TXqvDialogFooter footer =
      XqvDialogFooter(this, QStringLiteral("btnSave"), XqvTr("Save"), QStringLiteral("btnClose"), XqvTr("Close"));
  btnSave = footer.Ok;
  btnClose = footer.Cancel;
  imgWarning = new QLabel(footer.Panel);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  if (small) imgWarning->setPixmap(small->Pixmap(190, 16));
  lblWarning = new QLabel(XqvTr("Standard template can't be modified. Duplicate it first."), footer.Panel);
  lblWarning->setObjectName(QStringLiteral("lblWarning"));
  footer.Layout->insertWidget(0, imgWarning);
  footer.Layout->insertWidget(1, lblWarning);
  // Hidden until a template is loaded; RefreshTemplateUI() then shows the warning for standard
  // templates only.
  imgWarning->setVisible(false);
  lblWarning->setVisible(false);
  root->addWidget(footer.Panel);

  // Outside a lock, an index set by code has the same effect as a choice by the user: the template
  // is loaded. SelectTemplate() relies on that. Code that must move the index without loading
  // anything raises FListEventsLocked around it.
  connect(cmbTemplate, &QComboBox::currentIndexChanged, this, [this] {
    if (FListEventsLocked == 0) TemplateListChanged();
  });
}

// Deleting the two working copies needs their complete types, which this file includes. In a
// header that only declares them, the default destructor would not compile.
TwinEditTemplate::~TwinEditTemplate() = default;

// The wish is stored for FormShow(), which uses it once and only when both name and kind are
// given. Whatever modal result comes back is reduced to mrOk or mrCancel.
int TwinEditTemplate::EditTemplates(const QString& anInitialTemplateName, const QString& anInitialTemplateKind) {
  FInitialTemplateName = anInitialTemplateName;
  FInitialTemplateKind = anInitialTemplateKind;
  return ShowModal() == mrOk ? mrOk : mrCancel;
}

// --- The list ----------------------------------------------------------------

const QStringList& TwinEditTemplate::ListedKinds() {
  static const QStringList kinds{QStringLiteral("chm"),    QStringLiteral("html"),    QStringLiteral("epub"),
                                 QStringLiteral("mobi"),   QStringLiteral("pdf"),     QStringLiteral("word"),
                                 QStringLiteral("qthelp"), QStringLiteral("markdown")};
  return kinds;
}

// Packs what identifies a template into the item's data. A standard "pdf" template named Blue
// gives "[pdf] Blue (Standard)" in an English interface, while the list shows "Blue (Standard)".
// ParseTemplateListValue() takes it apart again, so the two must change together.
QString TwinEditTemplate::TemplateListValue(const TXqvTemplateInfo& aTemplate) {
  return Format(QStringLiteral("[%s] %s%s"),
                {aTemplate.kind, aTemplate.name, aTemplate.standard ? StandardSuffix() : QString()});
}

// Takes "[pdf] Blue (Standard)" apart: the bracket closes at index 4, so the kind is the three
// characters from index 1. With the suffix gone, the first blank is at index 5 and the name is all
// that follows, "Blue". Later blanks stay in the name. A value without a closing bracket gives an
// empty kind, one without a blank an empty name.
void TwinEditTemplate::ParseTemplateListValue(const QString& aValue, QString& aName, QString& aKind) {
  const qsizetype close = aValue.indexOf(QLatin1Char(']'));
  aKind = close > 0 ? aValue.mid(1, close - 1).toLower() : QString();
  // The suffix is taken off the end only, so that a name holding its text
  // elsewhere comes back whole.
  QString value = aValue;
  const QString suffix = StandardSuffix();
  if (value.endsWith(suffix, Qt::CaseInsensitive)) value.chop(suffix.size());
  const qsizetype blank = value.indexOf(QLatin1Char(' '));
  aName = blank >= 0 ? value.mid(blank + 1) : QString();
}

void TwinEditTemplate::RefreshTemplateList() {
  // Clearing and filling the combo box moves its index. Without the lock each move would load a
  // template or ask about unsaved changes in the middle of the rebuild. FCurrentTemplate isn't
  // touched here.
  ++FListEventsLocked;
  // Remembered by value and not by index, because a rescan can move the entries. If the template
  // is gone, findData() gives -1 and no entry is selected.
  const QString selected = cmbTemplate->currentData().toString();
  cmbTemplate->clear();
  if (XqvTemplates) {
    try {
      XqvTemplates->UpdateTemplateList();
    } catch (const Exception& e) {
      // An unreadable template folder: told, and the list as far as the scan got.
      if (FSvcUserNotification) FSvcUserNotification->NotifyUser(e.Message(), mtError, {mbOK}, -1);
    }
    struct TEntry {
      QString Description, Value, Kind;
    };
    std::vector<TEntry> entries;
    for (const TXqvTemplateInfo& t : XqvTemplates->GetTemplateList()) {
      if (!ListedKinds().contains(t.kind)) continue;  // exact: code templates and odd spellings stay out
      entries.push_back({t.name + (t.standard ? StandardSuffix() : QString()), TemplateListValue(t), t.kind});
    }
    // Sorts by the visible text without regard to case. Entries with equal text, such as a "pdf"
    // and a "word" template of the same name, keep the order of the scan.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
      return a.Description.compare(b.Description, Qt::CaseInsensitive) < 0;
    });
    const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
    for (const TEntry& e : entries)
      cmbTemplate->addItem(small ? small->Icon(KindImage(e.Kind)) : QIcon(), e.Description, e.Value);
  }
  // The entry shown before stays shown (without making anything current).
  cmbTemplate->setCurrentIndex(cmbTemplate->findData(selected));
  --FListEventsLocked;
}

// Name and kind must match exactly, case included. The standard mark isn't compared, so of two
// entries that share both, the first in the list is found: "Blue" sorts before "Blue (Standard)".
// Gives -1 when there is none.
int TwinEditTemplate::IndexOfTemplate(const QString& aName, const QString& aKind) const {
  for (int i = 0; i < cmbTemplate->count(); ++i) {
    QString name, kind;
    ParseTemplateListValue(cmbTemplate->itemData(i).toString(), name, kind);
    if (name == aName && kind == aKind) return i;
  }
  return -1;
}

// Makes the template current through the combo box's change signal. A template that isn't listed
// leaves the selection alone, and selecting the entry already shown sends no signal and so loads
// nothing.
void TwinEditTemplate::SelectTemplate(const QString& aName, const QString& aKind) {
  const int index = IndexOfTemplate(aName, aKind);
  if (index >= 0) cmbTemplate->setCurrentIndex(index);
}

void TwinEditTemplate::TemplateListChanged() {
  // An index of -1 means that nothing is selected; the current template then stays as it was.
  if (cmbTemplate->currentIndex() < 0 || !XqvTemplates) return;
  QString name, kind;
  ParseTemplateListValue(cmbTemplate->currentData().toString(), name, kind);
  SetCurrentTemplate(XqvTemplates->GetTemplateFromName(name, kind));
}

void TwinEditTemplate::SetCurrentTemplate(const TXqvTemplateInfo& aValue) {
  // This must come before the assignment: saving writes to the folder of FCurrentTemplate, which
  // is still the template being left.
  if (AskToSaveModifications()) {
    FModified = false;
    FCurrentTemplate = aValue;
    RefreshTemplateUI();
    return;
  }
  // The user chose to stay, or saving failed, but the combo box already shows the new entry. It is
  // put back under the lock, as the change would otherwise lead here again and repeat the
  // question.
  ++FListEventsLocked;
  cmbTemplate->setCurrentIndex(IndexOfTemplate(FCurrentTemplate.name, FCurrentTemplate.kind));
  --FListEventsLocked;
}

// --- The current template ----------------------------------------------------------------

void TwinEditTemplate::ShowPage(QWidget* aPage) {
  pcTemplateKind->setCurrentWidget(aPage);
}

void TwinEditTemplate::RefreshTemplateUI() {
  const bool standard = FCurrentTemplate.standard;
  imgWarning->setVisible(standard);
  lblWarning->setVisible(standard);
  btnSave->setEnabled(!standard);
  btnRename->setEnabled(!standard);
  btnDelete->setEnabled(!standard);
  // An Exception from loading is reported and goes no further. The template stays the current one
  // even then.
  try {
    switch (FCurrentTemplate.GetTemplateGroup()) {
      case tgHtml:
      case tgMarkdown:
        LoadHtmlBasedPages();
        break;
      case tgReport:
        LoadReportPages();
        break;
      // There is no page set for this group, and ListedKinds() keeps its templates out of the
      // list.
      case tgCode:
        break;
    }
  } catch (const Exception& e) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(e.Message(), mtError, {mbOK}, -1);
  }
  FModified = false;  // the pages' change handlers set it while they are filled
}

void TwinEditTemplate::LoadHtmlBasedPages() {
  ShowPage(tsHtmlTemplates);
  // The working copy has to be read first, because the pages fill their controls from it. The same
  // order holds for the report pages below.
  FTemplateProperties_HtmlBased->LoadFromIniFile(WithTrailingSlash(FCurrentTemplate.folder) +
                                                 QLatin1String(kTemplateInfo));
  FHtmlPages->Load();
}

void TwinEditTemplate::LoadReportPages() {
  ShowPage(tsReportTemplates);
  FTemplateProperties_Report->LoadFromIniFile(WithTrailingSlash(FCurrentTemplate.folder) +
                                              QLatin1String(kTemplateInfo));
  FReportPages->Load();
}

void TwinEditTemplate::resizeEvent(QResizeEvent* anEvent) {
  // A resize can arrive before FormShow(), for example from the size set in the constructor, when
  // no template is loaded yet. Such a resize goes to the base class only.
  TXqvTemplateDialogForm::resizeEvent(anEvent);
  // The page numbers of the contents preview follow its right edge.
  if (FInitialized && FReportPages && pcTemplateKind->currentWidget() == tsReportTemplates)
    FReportPages->RenderPreviews();
}

// True means that the caller may go on: nothing was changed, or the changes were saved or given
// up. False means stay, after Cancel or a failed save. Without the notification service Ask()
// gives -1, which is neither Yes nor No, so changes aren't dropped unasked.
bool TwinEditTemplate::AskToSaveModifications() {
  if (!FModified || FCurrentTemplate.standard) return true;
  const int answer = Ask(XqvTr("The template properties have been modified. Unsaved modifications will be lost. "
                               "Save the modifications to disk ?"),
                         mtWarning, {mbYes, mbNo, mbCancel});
  if (answer == mrYes) return SaveModifications();
  if (answer == mrNo) {
    FModified = false;  // dropped: the next load replaces the working copy
    return true;
  }
  return false;
}

// Also true when there was nothing to write. A false result has already been reported to the user,
// so callers only need to stop.
bool TwinEditTemplate::SaveModifications() {
  if (!FModified || FCurrentTemplate.standard) return true;
  const QString info = WithTrailingSlash(FCurrentTemplate.folder) + QLatin1String(kTemplateInfo);
  // Catches every std::exception, not only the library's own type. That type gives its text
  // through Message(), the others through what().
  try {
    switch (FCurrentTemplate.GetTemplateGroup()) {
      case tgHtml:
      case tgMarkdown:
        FTemplateProperties_HtmlBased->SaveToIniFile(info);
        break;
      case tgReport:
        FTemplateProperties_Report->SaveToIniFile(info);
        break;
      case tgCode:
        break;
    }
  } catch (const std::exception& e) {
    // The changes stay in the working copy, and the window stays open.
    const QString reason = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).Message()
                                                              : QString::fromLocal8Bit(e.what());
    Error(XqvTr("An error occurred while saving the template"), reason);
    return false;
  }
  // Lowered only after the write succeeded, so after a failure the changes count as unsaved and
  // the next attempt writes them again.
  FModified = false;
  return true;
}

// --- Showing and closing ----------------------------------------------------------------

QString TwinEditTemplate::ProjectId() const {
  // Tests both globals although it reads only one. Callers can therefore use XqvProjectsMeta
  // without a test of their own once the result isn't empty.
  return XqvProjects && XqvProjectsMeta ? XqvProjects->GetProjectId() : QString();
}

// Chooses the first template in three steps: the one the caller asked for, else the one last
// edited in this project, else the first in the list. The list is filled before that, since
// SelectTemplate() only finds what is in the combo box.
void TwinEditTemplate::FormShow() {
  FInitialized = true;
  FReportPages->FollowSkin();
  ResetClosingResult();
  RefreshTemplateList();
  if (!FInitialTemplateName.isEmpty() && !FInitialTemplateKind.isEmpty()) {
    SelectTemplate(FInitialTemplateName, FInitialTemplateKind);
    // Used up, so that showing the window again without a new wish falls back to the remembered
    // template.
    FInitialTemplateName.clear();
    FInitialTemplateKind.clear();
    return;
  }
  QString name, kind;
  const QString project = ProjectId();
  if (!project.isEmpty()) {
    name = XqvProjectsMeta->GetItemMetaStringValue(project, QLatin1String(kLastEditedName), QString());
    kind = XqvProjectsMeta->GetItemMetaStringValue(project, QLatin1String(kLastEditedKind), QString());
  }
  if (!name.isEmpty() && !kind.isEmpty())
    SelectTemplate(name, kind);  // a template that is gone leaves nothing selected
  else if (cmbTemplate->count() > 0)
    cmbTemplate->setCurrentIndex(0);
}

// Closing with mrOk saves without a question, any other result asks first. A failed save or Cancel
// returns false and keeps the window open.
bool TwinEditTemplate::FormCloseQuery() {
  if (ClosingResult() == mrOk) {
    if (!SaveModifications()) return false;
  } else if (!AskToSaveModifications()) {
    return false;
  }
  // Reached only when the window may close. If no template was ever current, empty texts are
  // stored, and the next FormShow() then takes the first entry.
  const QString project = ProjectId();
  if (!project.isEmpty()) {
    XqvProjectsMeta->SetItemMetaStringValue(project, QLatin1String(kLastEditedName), FCurrentTemplate.name);
    XqvProjectsMeta->SetItemMetaStringValue(project, QLatin1String(kLastEditedKind), FCurrentTemplate.kind);
  }
  return true;
}

// --- Messages ----------------------------------------------------------------

void TwinEditTemplate::Error(const QString& anOperation, const QString& aReason) {
  // Adds the colon and the final full stop itself, so the texts passed in come without one.
  Ask(Format(QStringLiteral("%s: %s."), {anOperation, aReason}), mtError, {mbOK});
}

int TwinEditTemplate::Ask(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  // Callers compare the answer with the button they need. The -1 of a missing service matches none
  // of them and so works like a refusal.
  return FSvcUserNotification ? FSvcUserNotification->NotifyUser(aText, aType, aButtons, -1) : -1;
}

// Ends in a slash so that kind and name can be appended. An empty result means that no user folder
// is known, and callers must refuse to build a path from it.
QString TwinEditTemplate::UserRoot() const {
  return FOptionsSettings ? WithTrailingSlash(FOptionsSettings->GetTemplatesUserPath()) : QString();
}

// --- The folder operations ----------------------------------------------------------------

void TwinEditTemplate::NewTemplate(const QString& aTemplateKind) {
  // A new template is a copy of the default template of its kind. A record with an empty name
  // means that there is no such default.
  const TXqvTemplateInfo source =
      XqvTemplates ? XqvTemplates->GetDefaultTemplateFor(aTemplateKind) : TXqvTemplateInfo();
  if (source.name.isEmpty()) {
    Ask(Format(QStringLiteral("%s."), {XqvTr("Can't create a new template: no default template found")}), mtError,
        {mbOK});
    return;
  }
  QString answer;
  if (!FSvcUserNotification ||
      !FSvcUserNotification->SelectQuery(XqvTr("New template name"), XqvTr("New name"), {}, answer, true, nullptr))
    answer.clear();  // a cancelled box answers empty, which the copy refuses
  CopyTemplateToUserFolder(source, answer, aTemplateKind);
  // After a successful copy the new template is already selected under its filtered name. This
  // call uses the text as typed: if the filter changed it, no entry may match and the selection
  // stays. If the copy was refused because the name is in use, it can bring up the template that
  // has it.
  SelectTemplate(answer, aTemplateKind);
}

bool TwinEditTemplate::CopyTemplateToUserFolder(const TXqvTemplateInfo& aSource, const QString& aNewName,
                                                const QString& aKind) {
  // Filters the name here for all callers, even if a dialog has done so before. Every way out with
  // false has shown its message, so callers may ignore the result.
  const QString name = XqvTemplateNameFromTyped(FSvcStrings.get(), aNewName, true);
  const QString root = UserRoot();
  if (name.isEmpty() || root.isEmpty()) {
    Error(OperationInvalidName(), ReasonBadName());
    return false;
  }
  // Kind "pdf" and name "Blue" give "pdf/Blue/" below the user's folder. The kind is that of the
  // copy, which can differ from the source's when a report template changes between PDF and Word.
  const QString folder = root + aKind + QLatin1Char('/') + name + QLatin1Char('/');
  // Two checks are needed. The template list knows names used in other folders, such as those of
  // standard templates, while the disk shows a folder that the list doesn't hold as a template.
  // Without its slash the path also matches a plain file of that name.
  const bool taken = XqvTemplates && !XqvTemplates->GetTemplateFromName(name, aKind).name.isEmpty();
  if (taken || QFileInfo::exists(WithoutTrailingSlash(folder))) {
    Error(OperationInvalidName(), ReasonNameUsed());
    return false;
  }
  // Creates missing parents too, such as the folder of a kind that has no user template yet.
  if (!QDir().mkpath(folder)) {
    Ask(Format(QStringLiteral("%s: %s \"%s\"."),
               {OperationDuplicate(), XqvTr("Couldn't create template directory"), folder}),
        mtError, {mbOK});
    return false;
  }
  CopyDirectoryRecursive(WithTrailingSlash(aSource.folder), folder);
  // The copy takes the category and output extension of its kind.
  const TXqvTemplateInfo kindDefault = XqvTemplates ? XqvTemplates->GetDefaultTemplateFor(aKind) : TXqvTemplateInfo();
  // A "pdf" template copied as "word" brings the category and extension of its source along in the
  // copied file. The default of the new kind replaces both; if there is none, null is passed and
  // they stay as copied.
  if (!WriteTemplateName(folder + QLatin1String(kTemplateInfo), name,
                         kindDefault.name.isEmpty() ? nullptr : &kindDefault)) {
    Error(OperationDuplicate(), ReasonNoInfo());  // the copied folder stays
    return false;
  }
  // The rescan has to come first, or the new template would not be in the combo box to be
  // selected.
  RefreshTemplateList();
  SelectTemplate(name, aKind);
  return true;
}

void TwinEditTemplate::DuplicateCurrentTemplate() {
  if (FCurrentTemplate.name.isEmpty()) {
    Error(OperationDuplicate(), ReasonNoTemplate());
    return;
  }
  // The name check in the copy asks the template list, so the list is read from disk again first.
  if (XqvTemplates) XqvTemplates->UpdateTemplateList();
  TwinTemplateDuplicate dialog(this);
  QString name, kind;
  if (dialog.DuplicateTemplate(FCurrentTemplate, name, kind) != mrOk) return;
  CopyTemplateToUserFolder(FCurrentTemplate, name, kind);
}

// The Rename command passes FCurrentTemplate itself by reference. Once SelectTemplate() at the end
// has loaded the renamed template, aTemplate holds the new values, so nothing after that call may
// count on the old ones.
void TwinEditTemplate::RenameTemplate(const TXqvTemplateInfo& aTemplate) {
  if (aTemplate.name.isEmpty()) {
    Error(OperationRename(), ReasonNoTemplate());
    return;
  }
  QString answer = aTemplate.name;
  // A cancelled box renames nothing (also when the current name itself
  // would not pass the filter).
  if (!FSvcUserNotification ||
      !FSvcUserNotification->SelectQuery(XqvTr("New template name"), XqvTr("New name"), {}, answer, true, nullptr))
    return;
  const QString name = XqvTemplateNameFromTyped(FSvcStrings.get(), answer, true);
  // An unchanged name ends quietly, before the checks below could report it as already used.
  if (name == aTemplate.name) return;
  if (name.isEmpty()) {
    Error(OperationInvalidName(), ReasonBadName());
    return;
  }
  if (aTemplate.standard) {
    Error(OperationRename(), ReasonStandard());
    return;
  }
  const TXqvTemplateInfo same =
      XqvTemplates ? XqvTemplates->GetTemplateFromName(name, aTemplate.kind) : TXqvTemplateInfo();
  if (!same.name.isEmpty() && same.name.compare(name, Qt::CaseInsensitive) == 0) {
    Error(OperationRename(), ReasonNameUsed());
    return;
  }
  // The folder stays within its kind; only the last part of the path changes.
  const QString target = UserRoot() + aTemplate.kind + QLatin1Char('/') + name;
  // One move; a target already there counts as a failure (a move would
  // replace an empty folder).
  if (UserRoot().isEmpty() || QFileInfo::exists(target) ||
      !QDir().rename(WithoutTrailingSlash(aTemplate.folder), target)) {
    // One message covers a missing user folder, a target already there and a failed move.
    Error(OperationRename(), XqvTr("Can't rename the template folder. Make sure the folder is not used or read-only"));
    RefreshTemplateList();
    return;
  }
  // Written after the move, because the file now lies in the target folder. Null leaves category
  // and extension alone, as a rename doesn't change the kind.
  if (!WriteTemplateName(target + QLatin1Char('/') + QLatin1String(kTemplateInfo), name, nullptr)) {
    Error(OperationRename(), ReasonNoInfo());  // the folder keeps its new name
    RefreshTemplateList();
    return;
  }
  // The rescan no longer finds the old name, so no entry is selected. Selecting the new one then
  // sends a change signal and reloads the template, which gives FCurrentTemplate its new folder.
  RefreshTemplateList();
  SelectTemplate(name, aTemplate.kind);
}

void TwinEditTemplate::DeleteCurrentTemplate() {
  // Anything but Yes stops here, including the -1 that Ask() gives without the notification
  // service.
  if (Ask(XqvTr("The selected template will be deleted from the file system. This action can't be undone. "
                "Delete the template ?"),
          mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  DeleteTemplate(FCurrentTemplate);
  // After a deletion the rescan left no entry selected, so setting index 0 counts as a change and
  // loads the first template.
  if (cmbTemplate->count() > 0) cmbTemplate->setCurrentIndex(0);
}

void TwinEditTemplate::DeleteTemplate(const TXqvTemplateInfo& aTemplate) {
  if (aTemplate.name.isEmpty()) {
    Error(OperationDelete(), ReasonNoTemplate());
    return;
  }
  if (aTemplate.standard) {
    Error(OperationDelete(), ReasonStandard());
    return;
  }
  // Lowered before the folder goes. Otherwise the next selection would ask to save the changes
  // into a template that no longer exists.
  FModified = false;
  // A missing file service is reported like a failed deletion.
  if (FSvcFiles && FSvcFiles->DeleteFileOrDirectory(WithoutTrailingSlash(aTemplate.folder), false))
    Ask(Format(QStringLiteral("%s."), {XqvTr("The selected template has been deleted from the file system")}),
        mtInformation, {mbOK});
  else
    Error(OperationDelete(), XqvTr("Can't delete the template folder. Make sure the folder is not used or read-only"));
  // Done after a failure as well, so that the list shows what is on the disk now.
  RefreshTemplateList();
}

void TwinEditTemplate::OpenTemplateLocation() {
  // Cancel, or a failed save, leaves the window open and opens no folder. In all other cases the
  // window closes, even if the folder doesn't exist and nothing could be opened.
  if (!AskToSaveModifications()) return;
  if (!FCurrentTemplate.folder.isEmpty() && QFileInfo(FCurrentTemplate.folder).isDir() && FSvcUtils)
    FSvcUtils->OpenFolderInExplorer(FCurrentTemplate.folder);
  // The question about unsaved changes has been settled above. With the flag down FormCloseQuery()
  // lets the window close without asking again.
  FModified = false;
  done(mrCancel);
}
