/*
 * Shows the open project's settings on three scrolling tabs and stores each change as soon as the
 * user finishes it, with no apply step. The constructor builds the controls and connects them to
 * handlers that write to the project or its metadata. The first OnShow fills the language and
 * charset lists, and UpdateContent then loads the stored values with signals blocked or edit marks
 * cleared, so that loading is not taken for editing. Text fields write on Enter or focus loss, and
 * CommitFocusedEditor covers a save that arrives while the cursor is still in one.
 */
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "f_Cli_Page_ProjectOptions.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>

#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Forms.Dictionaries.Install.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_DateTimeFormat.h"

namespace {

// QComboBox::addItem puts its user data under Qt::UserRole, so this role must stay the same for
// findData and itemData to find the ids again.
constexpr int kIdRole = Qt::UserRole;
// Size of the custom icon group. The stored icon number is a position in that group, so 0 to 41
// are valid and any other number loads as the default icon.
constexpr int kCustomIconCount = 42;
// Picture shown for the default entry. What gets stored for that entry is -1, not 8; custom entry
// 8 shows the same picture but stores 8.
constexpr int kDefaultIconImage = 8;
constexpr int kSnippetKind = 7;
// Placed between the captions of a topic path: "Guide" and "Setup" show as "Guide › Setup".
const QString kHierarchySeparator = QStringLiteral(" \u203A ");

// A memo that commits its text when it loses the focus.
class TCommitMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  // Set by the constructor's memo helper. It stores the text without testing for a change, so
  // callers test the document's modified flag first.
  std::function<void()> Commit;

 protected:
  // QPlainTextEdit has no editingFinished signal, so focus loss takes its place. The modified flag
  // keeps a mere visit to the memo from writing, and Commit clears it once the text is stored.
  void focusOutEvent(QFocusEvent* aEvent) override {
    QPlainTextEdit::focusOutEvent(aEvent);
    if (Commit && document()->isModified()) Commit();
  }
};

// The build check list: the space bar toggles the current entry as a click
// does.
class TBuildCheckList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  // Receives the row to toggle; the page connects it to ClickBuildEntry, the same method mouse
  // clicks reach.
  std::function<void(int)> Toggle;

 protected:
  // The entries are created without Qt::ItemIsUserCheckable, so the base class would not toggle
  // them on a space. The key is consumed here and other keys, or a space with no current row, go
  // on to the list.
  void keyPressEvent(QKeyEvent* aEvent) override {
    if (aEvent->key() == Qt::Key_Space && Toggle && currentRow() >= 0) {
      Toggle(currentRow());
      aEvent->accept();
      return;
    }
    QListWidget::keyPressEvent(aEvent);
  }
};

// Makes a flat button that looks like a hyperlink; aParent owns it and the caller connects
// clicked. Turning autoDefault off keeps Enter from pressing the link when it sits in a dialog.
QPushButton* MakeLink(const QString& aText, const char* aName, QWidget* aParent) {
  auto* link = new QPushButton(aText, aParent);
  link->setObjectName(QLatin1String(aName));
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setAutoDefault(false);
  link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-align: left; border: none; "
                                     "padding: 0px; text-decoration: underline; }"));
  return link;
}

// With anItems the list is fixed and the position itself is the stored value, so the order of the
// texts must not change. Lists whose rows carry ids are created empty and filled later. Callers
// connect their handler afterwards, so the jump from -1 to row 0 caused by the first item goes
// unheard.
QComboBox* MakeList(const char* aName, QWidget* aParent, const QStringList& anItems = {}) {
  auto* combo = new QComboBox(aParent);
  combo->setObjectName(QLatin1String(aName));
  combo->addItems(anItems);
  return combo;
}

// An id that is not in the list leaves the current row as it is. The callers refill the list just
// before, which selects row 0, so a stored snippet or status that no longer exists shows as the
// first row.
void SelectById(QComboBox* aCombo, const QVariant& anId) {
  const int row = aCombo->findData(anId, kIdRole);
  if (row >= 0) aCombo->setCurrentIndex(row);
}

}  // namespace

// Ids announced as outdated after the project's date and time format changes. The list is built at
// the first call and lives until the program ends, so the returned reference may be kept.
const QStringList& XqvDateTimeVariableIds() {
  static const QStringList ids = {
      QStringLiteral("6B1CCA8480784B0DA83E2D173605ACEC"), QStringLiteral("8A6A46D3C9D34B558D829A3EBDF9440D"),
      QStringLiteral("AE9B94E597074036869BD4F5F6E43ED5"), QStringLiteral("476707ED1F624EE48FF896D15DD5211A"),
      QStringLiteral("3E656C47DBA342D8B1459F4A62A38956"), QStringLiteral("D0BCC520090046CB9857363166EEB75C"),
      QStringLiteral("48024B1A532C487987F5A4AC6F9F5148"), QStringLiteral("CA58D6C455B54579BB715B5963A94A82"),
      QStringLiteral("BF107718A22A4A838A8BCBFB6939F484"), QStringLiteral("7F954CA9E198407099F1CF5A85D20F09"),
      QStringLiteral("09911E0E49C44D75A706105FB8797E5A")};
  return ids;
}

// Services are resolved with TryResolve and may be missing, hence the null tests at their uses.
// The order matters further down: helpers first, then the controls, then the hidden rows, which
// need their entries in FRowLayouts, and the save event last, when the controls it may commit
// exist.
TfrmProjectOptions::TfrmProjectOptions(QWidget* aParent) : TXqvFrame(aParent) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcLocalization = c.TryResolve<IXqvCliServiceLocalization>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
  FSvcLog = c.TryResolve<IXqvServiceDebugLogging>();
  setObjectName(QStringLiteral("frmProjectOptions"));
  // Filling the controls below writes nothing.
  FIsLoading = true;

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("lcMainGroup_Root"));
  root->addWidget(tabs);

  // Each sheet scrolls when the window is short: the page never holds the
  // main window taller than the screen.
  auto page = [this](const QString& aCaption, const char* aName) {
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QLatin1String(aName) + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner sheet follow the width of the scroll area; otherwise it would stay at its own
    // preferred size.
    scroll->setWidgetResizable(true);
    auto* w = new QWidget();
    w->setObjectName(QLatin1String(aName));
    scroll->setWidget(w);
    tabs->addTab(scroll, aCaption);
    // The inner widget is returned, not the scroll area: the caller's layout and controls belong
    // inside the part that scrolls.
    return w;
  };
  // Makes a field that calls aCommit once per finished edit. The commit is both connected to the
  // field and filed in FCommits, so that a save can trigger it without the field losing the focus.
  auto lineEdit = [this](const char* aName, QWidget* aParent, std::function<void()> aCommit) {
    auto* edit = new QLineEdit(aParent);
    edit->setObjectName(QLatin1String(aName));
    // editingFinished can come without a change, as on Enter in an untouched field, so isModified
    // decides whether to write. Clearing the flag afterwards keeps the focus loss that follows an
    // Enter from storing the same text twice.
    auto commit = [edit, aCommit] {
      if (edit->isModified()) aCommit();
      edit->setModified(false);
    };
    // Enter and leaving the field both finish the edit.
    connect(edit, &QLineEdit::editingFinished, this, commit);
    FCommits.insert(edit, commit);
    return edit;
  };
  // The multi-line counterpart of lineEdit. Here the modified test sits with the two callers,
  // focusOutEvent and the FCommits entry, and Commit itself stores unconditionally.
  auto memo = [this](const char* aName, QWidget* aParent, std::function<void()> aCommit) {
    auto* m = new TCommitMemo(aParent);
    m->setObjectName(QLatin1String(aName));
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m->Commit = [m, aCommit] {
      aCommit();
      m->document()->setModified(false);
    };
    FCommits.insert(m, [m] {
      if (m->document()->isModified()) m->Commit();
    });
    return m;
  };
  // Files the field's form so that SetRowVisible, IsRowVisible and RowCaption can find its row.
  // Rows added straight to the form, such as author with version or the project language, are
  // unknown to them: IsRowVisible answers false for those fields.
  auto addRow = [this](QFormLayout* aForm, const QString& aCaption, QWidget* aField) {
    aForm->addRow(aCaption, aField);
    FRowLayouts.insert(aField, aForm);
  };

  // ---- Project settings
  QWidget* tabProject = page(XqvTr("Project settings"), "lcMainGroup_Project");
  auto* fProject = new QFormLayout(tabProject);
  // Shared commit of the project's one-line texts: the member pointers choose the property, and
  // aTrace is the name logged if the setter or getter throws.
  auto text = [this](QLineEdit* anEdit, void (TXqvProjects::*aSetter)(const QString&),
                     QString (TXqvProjects::*aGetter)(), const char* aTrace) {
    Guarded(aTrace, [=, this] {
      if (Ignoring() || !XqvProjects) return;
      (XqvProjects->*aSetter)(anEdit->text());
      // Reads the value back so that the field shows what the project kept, should it differ from
      // what was typed. setText also leaves the field unmodified.
      anEdit->setText((XqvProjects->*aGetter)());
    });
  };
  // The helper "text" is a local of the constructor, while this commit runs long after it. The
  // copy capture [=] carries the helper along; a reference capture would dangle.
  edProjectTitle = lineEdit("edProjectTitle", tabProject, [=, this] {
    text(edProjectTitle, &TXqvProjects::SetProjectTitle, &TXqvProjects::GetProjectTitle,
         "edProjectTitlePropertiesValidate");
  });
  addRow(fProject, XqvTr("Project title :"), edProjectTitle);
  lblDefaultTopic = MakeLink(XqvTr("Click to set default topic..."), "lblDefaultTopic", tabProject);
  connect(lblDefaultTopic, &QPushButton::clicked, this, [this] { lblDefaultTopicClick(); });
  addRow(fProject, XqvTr("Default topic :"), lblDefaultTopic);
  edProjectAuthor = lineEdit("edProjectAuthor", tabProject, [=, this] {
    text(edProjectAuthor, &TXqvProjects::SetProjectAuthor, &TXqvProjects::GetProjectAuthor,
         "edProjectAuthorPropertiesValidate");
  });
  edProjectVersion = lineEdit("edProjectVersion", tabProject, [=, this] {
    text(edProjectVersion, &TXqvProjects::SetProjectVersion, &TXqvProjects::GetProjectVersion,
         "edProjectVersionPropertiesValidate");
  });
  {
    // Author and version share one form row, so they sit in a container widget with a layout of
    // its own. Zero margins keep it aligned with the other rows.
    auto* pair = new QWidget(tabProject);
    auto* h = new QHBoxLayout(pair);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(edProjectAuthor, 1);
    h->addSpacing(16);
    h->addWidget(new QLabel(XqvTr("Version :"), pair));
    h->addWidget(edProjectVersion, 1);
    fProject->addRow(XqvTr("Author"), pair);
  }
  edProjectCopyright = lineEdit("edProjectCopyright", tabProject, [=, this] {
    text(edProjectCopyright, &TXqvProjects::SetProjectCopyright, &TXqvProjects::GetProjectCopyright,
         "edProjectCopyrightPropertiesValidate");
  });
  addRow(fProject, XqvTr("Copyright :"), edProjectCopyright);
  edProjectSummary = lineEdit("edProjectSummary", tabProject, [=, this] {
    text(edProjectSummary, &TXqvProjects::SetProjectSummary, &TXqvProjects::GetProjectSummary,
         "edProjectSummaryPropertiesValidate");
  });
  addRow(fProject, XqvTr("Summary :"), edProjectSummary);
  edProjectComment = memo("edProjectComment", tabProject, [this] {
    Guarded("edProjectCommentPropertiesValidate", [this] {
      if (Ignoring() || !XqvProjects) return;
      XqvProjects->SetProjectComment(edProjectComment->toPlainText());
      const QString back = XqvProjects->GetProjectComment();
      // Replaces the text only when the project returned something different, because setPlainText
      // moves the cursor to the start and drops the undo history.
      if (back != edProjectComment->toPlainText()) edProjectComment->setPlainText(back);
    });
  });
  addRow(fProject, XqvTr("Comment :"), edProjectComment);
  auto* separ = new QFrame(tabProject);
  separ->setFrameShape(QFrame::HLine);
  separ->setFrameShadow(QFrame::Sunken);
  fProject->addRow(separ);
  // Stored as project metadata, unlike the comment above it, and not read back. LoadProjectOptions
  // supplies a default text when it reads this key.
  edProjectAiAgentInstructions = memo("edProjectAiAgentInstructions", tabProject, [this] {
    Guarded("edProjectAiAgentInstructionsPropertiesValidate", [this] {
      if (Ignoring() || !XqvProjectsMeta) return;
      XqvProjectsMeta->SetItemMetaStringValue(ProjectId(), QStringLiteral("AiInstructions"),
                                              edProjectAiAgentInstructions->toPlainText());
    });
  });
  addRow(fProject, XqvTr("AI agent instructions :"), edProjectAiAgentInstructions);

  // ---- Language settings
  QWidget* tabLanguage = page(XqvTr("Language settings"), "lcMainGroup_Language");
  auto* fLanguage = new QFormLayout(tabLanguage);
  cbProjectLanguage = MakeList("cbProjectLanguage", tabLanguage);
  lblUpdateDictionary = MakeLink(XqvTr("Update Dictionary"), "lblUpdateDictionary", tabLanguage);
  // Stays hidden until the user picks a language; UpdateDictionaryLink then decides whether there
  // is something to offer.
  lblUpdateDictionary->setVisible(false);
  connect(lblUpdateDictionary, &QPushButton::clicked, this, [this] { lblUpdateDictionaryCaptionClick(); });
  {
    auto* row = new QWidget(tabLanguage);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(cbProjectLanguage, 1);
    h->addWidget(lblUpdateDictionary);
    fLanguage->addRow(XqvTr("Project language :"), row);
  }
  connect(cbProjectLanguage, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    Guarded("cbProjectLanguagePropertiesChange", [this, anIndex] {
      // The index is -1 when no row is current, which has no language id behind it, so nothing may
      // be written then.
      if (Ignoring() || anIndex < 0 || !XqvProjects) return;
      const int id = cbProjectLanguage->itemData(anIndex, kIdRole).toInt();
      XqvProjects->SetProjectLanguage(id);
      // Follows the stored language at once, so that the link beside the list offers the
      // dictionary of the language just chosen.
      UpdateDictionaryLink(id);
    });
  });
  cbProjectLanguageCharset = MakeList("cbProjectLanguageCharset", tabLanguage);
  addRow(fLanguage, XqvTr("Project charset :"), cbProjectLanguageCharset);
  connect(cbProjectLanguageCharset, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    Guarded("cbProjectLanguageCharsetPropertiesChange", [this, anIndex] {
      if (Ignoring() || anIndex < 0 || !XqvProjects) return;
      XqvProjects->SetProjectCharset(cbProjectLanguageCharset->itemData(anIndex, kIdRole).toInt());
    });
  });
  lblDateTimeFormatCustomize = MakeLink(XqvTr("Customize..."), "lblDateTimeFormatCustomize", tabLanguage);
  connect(lblDateTimeFormatCustomize, &QPushButton::clicked, this, [this] { lblDateTimeFormatCustomizeCaptionClick(); });
  addRow(fLanguage, XqvTr("Date / Time format :"), lblDateTimeFormatCustomize);

  // ---- Automated settings
  QWidget* tabAuto = page(XqvTr("Automated settings"), "lcMainGroup_Automated");
  auto* autoLayout = new QVBoxLayout(tabAuto);
  auto* grpDefaults = new QGroupBox(XqvTr("Default properties for new topics"), tabAuto);
  grpDefaults->setObjectName(QStringLiteral("grpDefaultTopicProperties"));
  autoLayout->addWidget(grpDefaults);
  auto* fDefaults = new QFormLayout(grpDefaults);
  // Adds a separating line to the defaults form. It captures the constructor's locals by reference
  // and is therefore called only while the constructor runs.
  auto rule = [&] {
    auto* r = new QFrame(grpDefaults);
    r->setFrameShape(QFrame::HLine);
    r->setFrameShadow(QFrame::Sunken);
    fDefaults->addRow(r);
  };

  FBars = new TXqvBarManager(this, QStringLiteral("barsProjectOptions"));
  galTopicIcon = new TXqvGalleryItem(FBars, QStringLiteral("galTopicIcon"));
  galTopicIcon->SetSelectionMode(TXqvGallerySelectionMode::smSingle);
  galTopicIcon->SetItemTextPosition(TXqvGalleryTextPosition::itpNone);
  galTopicIcon->SetImages(const_cast<TXqvImageList*>(XqvProgramImageList(TXqvImageListKind::Topic)));
  galTopicIcon->SetImageSize(QSize(16, 16));
  FCustomIcons = galTopicIcon->AddGroup(XqvTr("Custom icon"));
  // Position, image index and tag are the same number on purpose. The click handler stores the tag
  // and the loader uses the stored number as a position: clicking entry 5 stores 5, and loading 5
  // selects entry 5.
  for (int i = 0; i < kCustomIconCount; ++i) {
    TXqvGalleryGroupItem* entry = FCustomIcons->AddItem();
    entry->SetImageIndex(i);
    entry->SetTag(i);
  }
  TXqvGalleryGroup* defaultGroup = galTopicIcon->AddGroup(XqvTr("Default icon"));
  FDefaultIcon = defaultGroup->AddItem();
  FDefaultIcon->SetCaption(XqvTr("Default"));
  FDefaultIcon->SetImageIndex(kDefaultIconImage);
  // The tag matches the value stored for "no icon of its own"; CheckedIcon reports the same -1.
  FDefaultIcon->SetTag(-1);
  galTopicIconView = new TXqvGalleryView(galTopicIcon, 14, 0, grpDefaults);
  galTopicIconView->setObjectName(QStringLiteral("galTopicIcon"));
  galTopicIcon->OnItemClick().Add([this](TXqvGalleryGroupItem* anItem) {
    if (Ignoring() || !anItem || !XqvProjectsMeta) return;
    // The group decides, not the tag alone: anything outside the custom group is stored as -1.
    const int icon = anItem->Group() == FCustomIcons ? anItem->Tag().toInt() : -1;
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId(), QStringLiteral("TDP_Icon"), icon);
  });
  addRow(fDefaults, XqvTr("Icon :"), galTopicIconView);

  // The position is stored as TDP_Kind: 0 normal, 1 empty, 2 external URL, 3 external file.
  // ApplyKindRows tests these numbers, so new kinds go at the end.
  cmbTopicKind = MakeList("cmbTopicKind", grpDefaults,
                          {XqvTr("Normal topic"), XqvTr("Empty topic"), XqvTr("Show external URL"),
                           XqvTr("Include external file")});
  addRow(fDefaults, XqvTr("Kind :"), cmbTopicKind);
  connect(cmbTopicKind, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || !XqvProjectsMeta) return;
    // Shows the rows that fit the new kind. The hidden ones keep their stored values, so going
    // back to the former kind brings its snippet or address back.
    ApplyKindRows(anIndex);
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId(), QStringLiteral("TDP_Kind"), anIndex);
  });
  cmbTopicContent = MakeList("cmbTopicContent", grpDefaults);
  addRow(fDefaults, XqvTr("Snippet :"), cmbTopicContent);
  connect(cmbTopicContent, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || anIndex < 0 || !XqvProjectsMeta) return;
    const QVariant id = cmbTopicContent->itemData(anIndex, kIdRole);
    // A row without an id must not overwrite the stored snippet. The "(Empty)" row passes this
    // test, since its data is a valid variant that holds an empty string.
    if (!id.isValid()) return;
    XqvProjectsMeta->SetItemMetaStringValue(ProjectId(), QStringLiteral("TDP_Content"), id.toString());
  });
  // The three new-topic texts store whatever the author finishes typing.
  auto newTopicText = [&](QLineEdit* TfrmProjectOptions::*aField, const char* aName, const char* aKey) {
    const QString key = QString::fromLatin1(aKey);
    // The pointer to member serves twice: to assign the new field now, and to reach it later when
    // the commit runs. The key is captured as a QString of its own, independent of aKey.
    this->*aField = lineEdit(aName, grpDefaults, [this, aField, key] {
      // Loading does not lead here, because the loader leaves the fields unmodified and the commit
      // of lineEdit then skips the call. What remains to be tested is that a project is open to
      // take the value.
      if (!XqvProjectsMeta || !TXqvProjects::GetProjectIsOpen()) return;
      XqvProjectsMeta->SetItemMetaStringValue(ProjectId(), key, (this->*aField)->text());
    });
  };
  newTopicText(&TfrmProjectOptions::edTopicFileOrUrl, "edTopicFileOrUrl", "TDP_FileOrUrl");
  addRow(fDefaults, XqvTr("URL") + QStringLiteral(" :"), edTopicFileOrUrl);
  rule();
  // The position is stored as TDP_Header, and position 2 is the one that uses the custom text row
  // below. The footer list follows the same numbering.
  cmbTopicHeader = MakeList("cmbTopicHeader", grpDefaults,
                            {XqvTr("Display topic title"), XqvTr("Hide the header"), XqvTr("Display custom text")});
  addRow(fDefaults, XqvTr("Header :"), cmbTopicHeader);
  newTopicText(&TfrmProjectOptions::edTopicHeaderText, "edTopicHeaderText", "TDP_HeaderText");
  addRow(fDefaults, XqvTr("Custom text :"), edTopicHeaderText);
  connect(cmbTopicHeader, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || !XqvProjectsMeta) return;
    // Hiding the row does not erase TDP_HeaderText: after switching to "Hide the header" and back
    // to custom text, the earlier text is still there.
    SetRowVisible(edTopicHeaderText, anIndex == 2);
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId(), QStringLiteral("TDP_Header"), anIndex);
  });
  cmbTopicFooter = MakeList("cmbTopicFooter", grpDefaults,
                            {XqvTr("Display project copyright"), XqvTr("Hide the footer"), XqvTr("Display custom text")});
  addRow(fDefaults, XqvTr("Footer :"), cmbTopicFooter);
  newTopicText(&TfrmProjectOptions::edTopicFooterText, "edTopicFooterText", "TDP_FooterText");
  addRow(fDefaults, XqvTr("Custom text :"), edTopicFooterText);
  connect(cmbTopicFooter, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || !XqvProjectsMeta) return;
    SetRowVisible(edTopicFooterText, anIndex == 2);
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId(), QStringLiteral("TDP_Footer"), anIndex);
  });
  rule();
  cmbTopicStatus = MakeList("cmbTopicStatus", grpDefaults);
  addRow(fDefaults, XqvTr("Status :"), cmbTopicStatus);
  connect(cmbTopicStatus, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || anIndex < 0 || !XqvProjectsMeta) return;
    const QVariant id = cmbTopicStatus->itemData(anIndex, kIdRole);
    if (!id.isValid()) return;
    XqvProjectsMeta->SetItemMetaStringValue(ProjectId(), QStringLiteral("TDP_Status"), id.toString());
  });
  // Kept in a local of the derived type because Toggle is not a member of QListWidget. The space
  // bar arrives through Toggle and the mouse through itemClicked, both as a row number for
  // ClickBuildEntry.
  auto* buildList = new TBuildCheckList(grpDefaults);
  buildList->Toggle = [this](int aRow) { ClickBuildEntry(aRow); };
  cmbTopicIncludedInBuild = buildList;
  cmbTopicIncludedInBuild->setObjectName(QStringLiteral("cmbTopicIncludedInBuild"));
  cmbTopicIncludedInBuild->setMaximumHeight(96);
  connect(cmbTopicIncludedInBuild, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* anItem) { ClickBuildEntry(cmbTopicIncludedInBuild->row(anItem)); });
  addRow(fDefaults, XqvTr("Included in builds :"), cmbTopicIncludedInBuild);
  // The position is the stored TDP_Visibility value, 0 to 2, so the order of these texts is part
  // of the project's data.
  cmbTopicVisibility = MakeList("cmbTopicVisibility", grpDefaults,
                                {XqvTr("Visible"), XqvTr("Hidden in table of contents"), XqvTr("Hidden")});
  addRow(fDefaults, XqvTr("Visibility :"), cmbTopicVisibility);
  connect(cmbTopicVisibility, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
    if (Ignoring() || !XqvProjectsMeta) return;
    XqvProjectsMeta->SetItemMetaIntValue(ProjectId(), QStringLiteral("TDP_Visibility"), anIndex);
  });

  cbProjectHelpIdSynchronize = new QCheckBox(XqvTr("Always synchronize Help ID with topic caption"), tabAuto);
  cbProjectHelpIdSynchronize->setObjectName(QStringLiteral("cbProjectHelpIdSynchronize"));
  autoLayout->addWidget(cbProjectHelpIdSynchronize);
  // clicked is emitted for the user's action and not for setChecked, so loading the box does not
  // write its value back. The same holds for the picture compression box below.
  connect(cbProjectHelpIdSynchronize, &QCheckBox::clicked, this, [this](bool aChecked) {
    Guarded("cbProjectHelpIdSynchronizePropertiesChange", [this, aChecked] {
      if (Ignoring() || !XqvProjectsMeta) return;
      XqvProjectsMeta->SetItemMetaBoolValue(ProjectId(), QStringLiteral("SynchronizeHelpId"), aChecked);
    });
  });
  lblHelpIdSynchronizeNow = MakeLink(XqvTr("Synchronize now..."), "lblHelpIdSynchronizeNow", tabAuto);
  connect(lblHelpIdSynchronizeNow, &QPushButton::clicked, this, [this] { lblHelpIdSynchronizeNowCaptionClick(); });
  {
    auto* h = new QHBoxLayout();
    h->addSpacing(24);
    h->addWidget(lblHelpIdSynchronizeNow);
    h->addStretch(1);
    autoLayout->addLayout(h);
  }
  cbProjectCompressIncludedPictures =
      new QCheckBox(XqvTr("Compress un-compressed included library pictures"), tabAuto);
  cbProjectCompressIncludedPictures->setObjectName(QStringLiteral("cbProjectCompressIncludedPictures"));
  autoLayout->addWidget(cbProjectCompressIncludedPictures);
  connect(cbProjectCompressIncludedPictures, &QCheckBox::clicked, this, [this](bool aChecked) {
    Guarded("cbProjectCompressIncludedPicturesPropertiesChange", [this, aChecked] {
      if (Ignoring() || !XqvProjectsMeta) return;
      XqvProjectsMeta->SetItemMetaBoolValue(ProjectId(), QStringLiteral("CompressIncludedPics"), aChecked);
    });
  });
  autoLayout->addStretch(1);

  // Rows that depend on another choice start hidden. The first load shows those that fit the
  // stored kind, header and footer.
  SetRowVisible(cmbTopicContent, false);
  SetRowVisible(edTopicFileOrUrl, false);
  SetRowVisible(edTopicHeaderText, false);
  SetRowVisible(edTopicFooterText, false);

  // A save may start while the cursor is still in a field, from a shortcut for instance, when no
  // focus loss has stored the text yet. The callback captures this, so the destructor has to
  // remove it.
  if (FSvcEvents) FBeforeSave = FSvcEvents->OnBeforeProjectSave().Add([this] { CommitFocusedEditor(); });
  FIsLoading = false;
}

// The events service can outlive the page; without the removal the next save would call into a
// destroyed object.
TfrmProjectOptions::~TfrmProjectOptions() {
  if (FSvcEvents) FSvcEvents->OnBeforeProjectSave().Remove(FBeforeSave);
}

// The key under which the page reads and writes metadata; an empty string when there is no
// projects object.
QString TfrmProjectOptions::ProjectId() const { return XqvProjects ? XqvProjects->GetProjectId() : QString(); }

// Logs the exception under the given method name and throws it on, so callers still see the
// failure. Nested calls log once per level: a failure in LoadProjectOptions during a show is
// logged there, then in UpdateContent, then in OnShow.
void TfrmProjectOptions::Guarded(const char* aName, const std::function<void()>& aBody) {
  try {
    aBody();
  } catch (...) {
    if (FSvcLog) FSvcLog->LogException(QStringLiteral("TfrmProjectOptions.") + QLatin1String(aName));
    throw;
  }
}

QString TfrmProjectOptions::GetCaption() { return XqvTr("Project options"); }

// Does not refill the controls, which is the work of UpdateContent; it adds the current place to
// the navigation history. Both the hook and the history it returns may be missing, and then
// nothing happens.
void TfrmProjectOptions::ReloadContent(bool doRestorePositionAndSelection) {
  (void)doRestorePositionAndSelection;
  TXqvNavigationHistory* history = XqvUINavigationHistoryHook() ? XqvUINavigationHistoryHook()() : nullptr;
  if (history && XqvUI) history->Push(XqvUI->GetCurrentTopicAsUrl());
}

// Finished edits are stored already, so at most the field that has the focus can hold text not yet
// written.
void TfrmProjectOptions::SaveContent(bool doForceSaving) {
  (void)doForceSaving;
  CommitFocusedEditor();
}

void TfrmProjectOptions::UpdateContent() {
  Guarded("UpdateContent", [this] {
    TXqvDataControlsSuspended suspended;
    LoadProjectOptions();
  });
}

// SetupFields has to run before UpdateContent: the loader finds the project's language and charset
// by searching the rows it creates. The first tab is chosen on the first show only, so a returning
// user finds the tab last used.
void TfrmProjectOptions::OnShow(bool aIsFirstTime) {
  Guarded("OnShow", [this, aIsFirstTime] {
    TXqvFrame::OnShow(aIsFirstTime);
    if (aIsFirstTime) {
      SetupFields();
      tabs->setCurrentIndex(0);
    }
    UpdateContent();
  });
}

void TfrmProjectOptions::OnHide() { TXqvFrame::OnHide(); }

void TfrmProjectOptions::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (aMsg == WM_XQV_PROJECT_TITLE_CHANGED) {
    Guarded("CMsg_Field_ProjectTitle_Changed", [this] {
      // Shows a title that was changed elsewhere. setText leaves the field unmodified, so this
      // does not write the title back and set off another change.
      if (XqvProjects && TXqvProjects::GetProjectIsOpen()) edProjectTitle->setText(XqvProjects->GetProjectTitle());
    });
    return;
  }
  TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam);
}

// Fills the two lists that do not depend on the project, once per page. The rows are sorted by
// displayed text in the user's locale, so a row number means nothing outside this list and the id
// in the row's data identifies the entry.
void TfrmProjectOptions::SetupFields() {
  Guarded("SetupFields", [this] {
    {
      // Adding the first item makes it current and would emit currentIndexChanged; unblocked, that
      // could store the first language of the list as the project's.
      const QSignalBlocker lock(cbProjectLanguage);
      cbProjectLanguage->clear();
      QList<TXqvLanguageListItem> languages;
      if (FSvcLocalization) languages = FSvcLocalization->GetLanguageList();
      std::stable_sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.DisplayName, b.DisplayName) < 0;
      });
      for (const TXqvLanguageListItem& l : languages) cbProjectLanguage->addItem(l.DisplayName, l.Lcid);
      // Undoes the automatic selection of the first row, so that no language appears chosen until
      // a project's value is loaded.
      cbProjectLanguage->setCurrentIndex(-1);
    }
    {
      const QSignalBlocker lock(cbProjectLanguageCharset);
      cbProjectLanguageCharset->clear();
      // Sorts pointers and leaves CharsetTable itself in its own order. The comparison uses the
      // translated descriptions, the same texts the user sees.
      QList<const TXqvCharsetInfo*> rows;
      for (const TXqvCharsetInfo& info : CharsetTable) rows << &info;
      std::stable_sort(rows.begin(), rows.end(), [](const TXqvCharsetInfo* a, const TXqvCharsetInfo* b) {
        return QString::localeAwareCompare(XqvTr(a->Description), XqvTr(b->Description)) < 0;
      });
      for (const TXqvCharsetInfo* info : rows) cbProjectLanguageCharset->addItem(XqvTr(info->Description), info->Charset);
      cbProjectLanguageCharset->setCurrentIndex(-1);
    }
  });
}

// Without an open project it returns at once and the controls keep what they showed. Otherwise it
// copies the project's values into the controls without storing anything.
void TfrmProjectOptions::LoadProjectOptions() {
  Guarded("LoadProjectOptions", [this] {
    if (!XqvProjects || !TXqvProjects::GetProjectIsOpen()) return;
    TXqvDataControlsSuspended suspended;
    const bool wasLoading = FIsLoading;
    FIsLoading = true;
    // Puts the flag back when the block is left, by an exception too. It restores the earlier
    // value and not simply false, so a load started while the page is already loading does not end
    // that state early.
    struct TRestore {
      bool& Flag;
      bool Value;
      ~TRestore() { Flag = Value; }
    } restore{FIsLoading, wasLoading};
    const QString id = ProjectId();

    // Text set by the program must count as unmodified, or leaving the field would store it as if
    // the user had typed it.
    auto setText = [](QLineEdit* anEdit, const QString& aText) {
      anEdit->setText(aText);
      anEdit->setModified(false);
    };
    auto setMemo = [](QPlainTextEdit* aMemo, const QString& aText) {
      aMemo->setPlainText(aText);
      aMemo->document()->setModified(false);
    };
    setText(edProjectTitle, XqvProjects->GetProjectTitle());
    DisplayDefaultTopic();
    setText(edProjectAuthor, XqvProjects->GetProjectAuthor());
    setText(edProjectVersion, XqvProjects->GetProjectVersion());
    setText(edProjectCopyright, XqvProjects->GetProjectCopyright());
    setText(edProjectSummary, XqvProjects->GetProjectSummary());
    setMemo(edProjectComment, XqvProjects->GetProjectComment());
    // The default instructions passed here are only displayed: the memo is marked unmodified, so
    // they are not stored in the project until the user edits them.
    setMemo(edProjectAiAgentInstructions,
            XqvProjectsMeta->GetItemMetaStringValue(id, QStringLiteral("AiInstructions"),
                                                    XqvDefaultAiInstructions()));
    {
      const QSignalBlocker lock(cbProjectLanguage);
      // findData returns -1 for a language that is not in the list. The list then shows no choice,
      // and the project keeps its value until the user picks another.
      cbProjectLanguage->setCurrentIndex(cbProjectLanguage->findData(XqvProjects->GetProjectLanguage(), kIdRole));
    }
    {
      const QSignalBlocker lock(cbProjectLanguageCharset);
      cbProjectLanguageCharset->setCurrentIndex(
          cbProjectLanguageCharset->findData(XqvProjects->GetProjectCharset(), kIdRole));
    }
    LoadDefaultTopicProperties();
    {
      const QSignalBlocker lock(cbProjectHelpIdSynchronize);
      cbProjectHelpIdSynchronize->setChecked(
          XqvProjectsMeta->GetItemMetaBoolValue(id, QStringLiteral("SynchronizeHelpId"), true));
    }
    {
      const QSignalBlocker lock(cbProjectCompressIncludedPictures);
      cbProjectCompressIncludedPictures->setChecked(
          XqvProjectsMeta->GetItemMetaBoolValue(id, QStringLiteral("CompressIncludedPics"), true));
    }
  });
}

// An empty hierarchy stands for "no default topic" and shows the invitation to choose one.
// Otherwise the path goes on the link and the caption in the tooltip: {"Guide", "Setup"} with
// "Setup" shows "Guide › Setup" and the hint "Setup".
void TfrmProjectOptions::ShowDefaultTopic(const QStringList& aHierarchy, const QString& aCaption) {
  if (aHierarchy.isEmpty()) {
    lblDefaultTopic->setText(XqvTr("Click to set default topic..."));
    lblDefaultTopic->setToolTip(QString());
    return;
  }
  lblDefaultTopic->setText(aHierarchy.join(kHierarchySeparator));
  lblDefaultTopic->setToolTip(aCaption);
}

void TfrmProjectOptions::DisplayDefaultTopic() {
  const QString topicId = XqvProjects ? XqvProjects->GetProjectDefaultTopic() : QString();
  QString caption;
  if (!topicId.isEmpty() && XqvTopics) caption = XqvTopics->GetTopicCaption(topicId).trimmed();
  // A topic that has no caption, or one made of blanks, is shown as if no default topic were set.
  // The project's setting itself is not touched.
  if (caption.isEmpty()) {
    ShowDefaultTopic({}, {});
    return;
  }
  QStringList hierarchy = XqvTopicsEx ? XqvTopicsEx->GetTopicCaptionHierarchy(topicId, false) : QStringList();
  // Without a path the caption alone serves as one; an empty list would make ShowDefaultTopic show
  // the invitation in spite of a valid topic.
  if (hierarchy.isEmpty()) hierarchy << caption;
  ShowDefaultTopic(hierarchy, caption);
}

// Runs at each load, so that snippets added, renamed or deleted since the last show are reflected.
// It ends on row 0, which is the fallback SelectById relies on.
void TfrmProjectOptions::FillSnippetList() {
  const QSignalBlocker lock(cmbTopicContent);
  cmbTopicContent->clear();
  // This row comes first, ahead of the sorted snippets, and lets the user choose to have no
  // snippet.
  cmbTopicContent->addItem(QStringLiteral("(") + XqvTr("Empty") + QStringLiteral(")"), QString());
  if (XqvLibraryItems) {
    TXqvLibraryItemsInfoArray items = XqvLibraryItems->GetItemList({kSnippetKind});
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
    });
    for (const TXqvLibraryItemsInfo& item : items)
      if (item.Kind == kSnippetKind) cmbTopicContent->addItem(item.Caption, item.Id);
  }
  cmbTopicContent->setCurrentIndex(0);
}

// Keeps the order in which GetStatusList delivers the statuses and selects the first, or nothing
// when there are none. The selection is for display; the blocker keeps it from being stored.
void TfrmProjectOptions::FillStatusList() {
  const QSignalBlocker lock(cmbTopicStatus);
  cmbTopicStatus->clear();
  if (XqvStatus)
    for (const TXqvStatusInfo& s : XqvStatus->GetStatusList()) cmbTopicStatus->addItem(s.Caption, s.Id);
  cmbTopicStatus->setCurrentIndex(cmbTopicStatus->count() > 0 ? 0 : -1);
}

// Row 0 must be "All Builds": ClickBuildEntry, StoreBuildList and the loader recognise it by its
// position. The tags follow, sorted without regard to case, and their texts are the values stored.
void TfrmProjectOptions::FillBuildTagList() {
  const QSignalBlocker lock(cmbTopicIncludedInBuild);
  cmbTopicIncludedInBuild->clear();
  QStringList tags = XqvTags ? XqvTags->GetTagListAll() : QStringList();
  std::stable_sort(tags.begin(), tags.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  auto add = [this](const QString& aText, bool aChecked) {
    auto* item = new QListWidgetItem(aText, cmbTopicIncludedInBuild);
    // The page toggles the entries itself, after the "All Builds" rule.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
  };
  add(XqvTr("All Builds"), true);
  for (const QString& t : tags) add(t, false);
}

// The lists are refilled before the stored values are looked up, because filling resets the
// selection. The caller has already checked that a project is open.
void TfrmProjectOptions::LoadDefaultTopicProperties() {
  if (!XqvProjectsMeta) return;
  const QString id = ProjectId();
  auto metaInt = [&](const char* aKey, int aDefault) {
    return XqvProjectsMeta->GetItemMetaIntValue(id, QString::fromLatin1(aKey), aDefault);
  };
  auto metaText = [&](const char* aKey) { return XqvProjectsMeta->GetItemMetaStringValue(id, QString::fromLatin1(aKey)); };
  FillSnippetList();
  FillStatusList();
  FillBuildTagList();

  const int icon = metaInt("TDP_Icon", -1);
  // Selects by position, so the range test must come first. A stored 5 selects custom entry 5; -1
  // or 60 selects the default icon.
  if (icon >= 0 && icon < kCustomIconCount)
    FCustomIcons->Item(icon)->SetSelected(true);
  else
    FDefaultIcon->SetSelected(true);

  // A stored position outside the list clears the choice: 7 in the list of four kinds gives -1.
  // The signal is blocked, so the stored 7 stays until the user chooses something.
  auto selectPosition = [](QComboBox* aCombo, int aPosition) {
    const QSignalBlocker lock(aCombo);
    aCombo->setCurrentIndex(aPosition >= 0 && aPosition < aCombo->count() ? aPosition : -1);
  };
  const int kind = metaInt("TDP_Kind", 0);
  selectPosition(cmbTopicKind, kind);
  {
    const QSignalBlocker lock(cmbTopicContent);
    SelectById(cmbTopicContent, metaText("TDP_Content"));
  }
  edTopicFileOrUrl->setText(metaText("TDP_FileOrUrl"));
  edTopicFileOrUrl->setModified(false);
  // Takes the stored number and not the list's position. An unknown kind such as 7 hides both the
  // snippet row and the address row.
  ApplyKindRows(kind);

  selectPosition(cmbTopicHeader, metaInt("TDP_Header", 0));
  edTopicHeaderText->setText(metaText("TDP_HeaderText"));
  edTopicHeaderText->setModified(false);
  // Uses the list's position after the range test, so an invalid stored value also hides the text
  // row.
  SetRowVisible(edTopicHeaderText, cmbTopicHeader->currentIndex() == 2);
  selectPosition(cmbTopicFooter, metaInt("TDP_Footer", 0));
  edTopicFooterText->setText(metaText("TDP_FooterText"));
  edTopicFooterText->setModified(false);
  SetRowVisible(edTopicFooterText, cmbTopicFooter->currentIndex() == 2);

  {
    const QSignalBlocker lock(cmbTopicStatus);
    SelectById(cmbTopicStatus, metaText("TDP_Status"));
  }
  {
    const QSignalBlocker lock(cmbTopicIncludedInBuild);
    const QStringList builds =
        XqvProjectsMeta->GetItemMetaListValue(id, QStringLiteral("TDP_IncludedInBuilds"), {}, true);
    // Notes whether a stored build still exists in the list. With the tags Print and Web, a stored
    // Web checks just Web; a stored name that is no longer a tag matches nothing, and "All Builds"
    // is checked instead.
    bool any = false;
    for (int i = 0; i < cmbTopicIncludedInBuild->count(); ++i) {
      QListWidgetItem* item = cmbTopicIncludedInBuild->item(i);
      const bool on = builds.contains(item->text());
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      any = any || on;
    }
    if (!any && cmbTopicIncludedInBuild->count() > 0) cmbTopicIncludedInBuild->item(0)->setCheckState(Qt::Checked);
  }
  selectPosition(cmbTopicVisibility, metaInt("TDP_Visibility", 0));
}

// Hides or shows the label together with the field. A field that was not added through addRow has
// no form here and is silently skipped.
void TfrmProjectOptions::SetRowVisible(QWidget* aField, bool aVisible) {
  if (QFormLayout* form = FRowLayouts.value(aField)) form->setRowVisible(aField, aVisible);
}

bool TfrmProjectOptions::IsRowVisible(QWidget* aField) const {
  QFormLayout* form = FRowLayouts.value(aField);
  if (!form) return false;
  return form->isRowVisible(aField);
}

// Gives an empty string when the field is unknown or its row has no text label.
QString TfrmProjectOptions::RowCaption(QWidget* aField) const {
  QFormLayout* form = FRowLayouts.value(aField);
  if (!form) return {};
  auto* label = qobject_cast<QLabel*>(form->labelForField(aField));
  return label ? label->text() : QString();
}

// Kind 0 shows the snippet row, 2 and 3 the address row, 1 neither. The address row serves both
// kinds, so its label changes between "File" for 3 and "URL" for the rest.
void TfrmProjectOptions::ApplyKindRows(int aKind) {
  SetRowVisible(cmbTopicContent, aKind == 0);
  SetRowVisible(edTopicFileOrUrl, aKind == 2 || aKind == 3);
  if (auto* label = qobject_cast<QLabel*>(FRowLayouts.value(edTopicFileOrUrl)->labelForField(edTopicFileOrUrl)))
    label->setText((aKind == 3 ? XqvTr("File") : XqvTr("URL")) + QStringLiteral(" :"));
}

// Keeps "All Builds" and the single tags exclusive, with at least one entry checked. Take the tags
// Print and Web, starting from "All Builds": clicking Web checks it and unchecks row 0, clicking
// Print adds it, clicking Web leaves Print alone, and clicking Print again brings "All Builds"
// back.
void TfrmProjectOptions::ClickBuildEntry(int aRow) {
  if (aRow < 0 || aRow >= cmbTopicIncludedInBuild->count()) return;
  QListWidgetItem* all = cmbTopicIncludedInBuild->item(0);
  QListWidgetItem* clicked = cmbTopicIncludedInBuild->item(aRow);
  // Read before the rules below change any entry; the final line of the block flips the clicked
  // entry from this remembered state.
  const bool wasChecked = clicked->checkState() == Qt::Checked;
  {
    const QSignalBlocker lock(cmbTopicIncludedInBuild);
    if (aRow == 0) {
      if (wasChecked) return;  // "All Builds" is never unchecked by itself
      for (int i = 1; i < cmbTopicIncludedInBuild->count(); ++i)
        cmbTopicIncludedInBuild->item(i)->setCheckState(Qt::Unchecked);
    } else if (wasChecked) {
      // Unchecking the last tag would leave nothing checked, so row 0 takes over when no other tag
      // remains.
      bool otherChecked = false;
      for (int i = 1; i < cmbTopicIncludedInBuild->count(); ++i)
        if (i != aRow && cmbTopicIncludedInBuild->item(i)->checkState() == Qt::Checked) otherChecked = true;
      all->setCheckState(otherChecked ? Qt::Unchecked : Qt::Checked);
    } else {
      all->setCheckState(Qt::Unchecked);
    }
    clicked->setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
  }
  // Stores after the whole rule has been applied, so an intermediate state never reaches the
  // project.
  if (!Ignoring()) StoreBuildList();
}

// Row 0 is left out: an empty list stands for all builds, and the loader turns it back into a
// checked "All Builds". This keeps the translated caption out of the project, where it would not
// match in another language.
void TfrmProjectOptions::StoreBuildList() {
  if (!XqvProjectsMeta) return;
  QStringList checked;
  for (int i = 1; i < cmbTopicIncludedInBuild->count(); ++i)
    if (cmbTopicIncludedInBuild->item(i)->checkState() == Qt::Checked) checked << cmbTopicIncludedInBuild->item(i)->text();
  XqvProjectsMeta->SetItemMetaListValue(ProjectId(), QStringLiteral("TDP_IncludedInBuilds"), checked, true);
}

// Selects through the gallery's own click, not by setting the selection directly. A position
// outside 0 to 41 means the default icon.
void TfrmProjectOptions::ClickIcon(int aCustomIndex) {
  galTopicIcon->ClickItem(aCustomIndex >= 0 && aCustomIndex < kCustomIconCount ? FCustomIcons->Item(aCustomIndex)
                                                                                : FDefaultIcon);
}

// Returns the position of the selected custom icon, or -1 for the default icon or no selection, in
// line with the numbers stored as TDP_Icon.
int TfrmProjectOptions::CheckedIcon() const {
  for (int i = 0; i < FCustomIcons->Count(); ++i)
    if (FCustomIcons->Item(i)->IsSelected()) return i;
  return -1;
}

// The link is hidden only for a dictionary that is both installed, meaning it has a name, and
// active. A missing or inactive one leaves something to do. Without the dictionaries object the
// link stays as it is.
void TfrmProjectOptions::UpdateDictionaryLink(int aLanguageId) {
  if (!XqvDictionaries) return;
  const TXqvDictionaryInfo info = XqvDictionaries->GetDictionaryInfo(quint32(aLanguageId));
  lblUpdateDictionary->setVisible(!(!info.name.isEmpty() && info.active));
}

// The format is edited in a local variable, so cancelling the dialog leaves the project untouched.
// The inner block destroys the dialog before the result is stored.
void TfrmProjectOptions::lblDateTimeFormatCustomizeCaptionClick() {
  if (!XqvProjectsMetaEx || !TXqvProjects::GetProjectIsOpen()) return;
  TXqvProjectDateTimeFormat format = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  bool accepted = false;
  {
    TwinDateTimeFormat dialog(window());
    accepted = dialog.EditDateTimeFormat(format, false);
  }
  if (!accepted) return;
  XqvProjectsMetaEx->SetProjectDateTimeFormat(format);
  // Sent after the new format is stored, so that whoever rebuilds the listed items in response
  // reads the new format and not the old one.
  if (FSvcEvents) FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(XqvDateTimeVariableIds());
}

void TfrmProjectOptions::lblHelpIdSynchronizeNowCaptionClick() {
  Guarded("lblHelpIdSynchronizeNowCaptionClick", [this] {
    if (!FSvcUserNotification || !XqvTopicsEx) return;
    // The action cannot be undone, so anything but an explicit Yes, closing the question included,
    // ends here. Data controls are suspended only after the answer, not while the question is
    // open.
    if (FSvcUserNotification->NotifyUser(XqvTr("The help IDs from all topics will be synchronized with their caption. "
                                               "This action can't be undone. Proceed with help IDs synchronization ?"),
                                         mtConfirmation, {mbYes, mbNo}, -1) != mrYes)
      return;
    TXqvDataControlsSuspended suspended;
    XqvTopicsEx->SynchronizeAllHelpIds();
  });
}

// The chooser is looked up at each click and opens on the current default topic. An empty topic id
// means nothing was chosen and keeps the present setting, so the default topic cannot be cleared
// from here.
void TfrmProjectOptions::lblDefaultTopicClick() {
  auto chooser = xqv::di::GlobalContainer().TryResolve<IXqvCliFormTopicsSelect>();
  if (!chooser || !XqvProjects) return;
  const TXqvSelectTopicReturnValue chosen = chooser->SelectTopic(XqvProjects->GetProjectDefaultTopic());
  if (chosen.TopicId.isEmpty()) return;
  XqvProjects->SetProjectDefaultTopic(chosen.TopicId);
  // Displays the path the chooser returned without asking the topics again, and falls back to the
  // caption when there is no path.
  ShowDefaultTopic(chosen.TopicHierarchy.isEmpty() ? QStringList{chosen.TopicCaption} : chosen.TopicHierarchy,
                   chosen.TopicCaption);
}

// Uses the same two facts as UpdateDictionaryLink. A dictionary without a name is not installed,
// so its download page is offered; an installed but inactive one can be activated for the project.
// If it is active by now, nothing happens.
void TfrmProjectOptions::lblUpdateDictionaryCaptionClick() {
  Guarded("lblUpdateDictionaryCaptionClick", [this] {
    const int row = cbProjectLanguage->currentIndex();
    if (row < 0 || !XqvDictionaries || !FSvcUserNotification) return;
    const quint32 id = quint32(cbProjectLanguage->itemData(row, kIdRole).toInt());
    const TXqvDictionaryInfo info = XqvDictionaries->GetDictionaryInfo(id);
    if (info.name.isEmpty()) {
      // Opening the browser is all that happens here, so the link stays visible: the dictionary is
      // still not installed when this returns.
      if (FSvcUserNotification->NotifyUser(XqvTr("The corresponding dictionary is not installed on this system. "
                                                 "Would you like to download it now ?"),
                                           mtInformation, {mbYes, mbNo}, -1) == mrYes &&
          FSvcUtils)
        FSvcUtils->OpenWebBrowser(XqvDictionariesDownloadPage().toString());
    } else if (!info.active) {
      if (FSvcUserNotification->NotifyUser(XqvTr("The corresponding dictionary is not currently active for this "
                                                 "project. Would you like to activate it now ?"),
                                           mtInformation, {mbYes, mbNo}, -1) == mrYes) {
        XqvDictionaries->EnableDictionary(id, true);
        // The dictionary has just been enabled, so the link is hidden directly instead of being
        // worked out again.
        lblUpdateDictionary->setVisible(false);
      }
    }
  });
}

// Stores the text of the field being edited without moving the focus. It climbs from the focused
// widget towards the page and runs the first commit it finds; with the focus outside the page, or
// nowhere, nothing is stored.
void TfrmProjectOptions::CommitFocusedEditor() {
  QWidget* focused = QApplication::focusWidget();
  // The focus may sit on the viewport of a memo.
  for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
    const auto it = FCommits.constFind(w);
    if (it != FCommits.constEnd()) {
      // The filed commits test the modified flag themselves, so calling one for an unchanged field
      // writes nothing.
      it.value()();
      return;
    }
  }
}

// Makes the page available under its interface, so that other code can resolve it from the
// container without knowing this class.
void RegisterFramePageProjectOptions(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFramePageProjectOptions, TfrmProjectOptions>(aContainer);
}
