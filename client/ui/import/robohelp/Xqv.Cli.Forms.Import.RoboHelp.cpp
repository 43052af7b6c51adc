#include "Xqv.Cli.Forms.Import.RoboHelp.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Frame.LibItems.Controls.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_ImporterRobohelp.h"

// ---------------------------------------------------------------- checked drop-down

TXqvCheckedComboBox::TXqvCheckedComboBox(QWidget* aParent) : QComboBox(aParent), FModel(new QStandardItemModel(this)) {
  setModel(FModel);
  view()->viewport()->installEventFilter(this);
}

void TXqvCheckedComboBox::ClearItems() {
  FModel->clear();
  update();
}

void TXqvCheckedComboBox::AddItem(const QString& aDescription, const QString& aShortDescription, bool isEnabled) {
  auto* item = new QStandardItem(aDescription);
  item->setData(aShortDescription, ShortDescriptionRole);
  item->setFlags(Qt::ItemIsUserCheckable | (isEnabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
  item->setData(Qt::Unchecked, Qt::CheckStateRole);
  FModel->appendRow(item);
  update();
}

int TXqvCheckedComboBox::Count() const { return FModel->rowCount(); }

QString TXqvCheckedComboBox::Description(int anIndex) const {
  const QStandardItem* item = FModel->item(anIndex);
  return item ? item->text() : QString();
}

QString TXqvCheckedComboBox::ShortDescription(int anIndex) const {
  const QStandardItem* item = FModel->item(anIndex);
  return item ? item->data(ShortDescriptionRole).toString() : QString();
}

bool TXqvCheckedComboBox::IsChecked(int anIndex) const {
  const QStandardItem* item = FModel->item(anIndex);
  return item && item->checkState() == Qt::Checked;
}

void TXqvCheckedComboBox::SetChecked(int anIndex, bool aChecked) {
  if (QStandardItem* item = FModel->item(anIndex)) item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
  update();
}

QStringList TXqvCheckedComboBox::CheckedShortDescriptions() const {
  QStringList out;
  for (int i = 0; i < Count(); ++i)
    if (IsChecked(i)) out << ShortDescription(i);
  return out;
}

QString TXqvCheckedComboBox::DisplayText() const { return CheckedShortDescriptions().join(QStringLiteral(", ")); }

bool TXqvCheckedComboBox::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // A click on an item toggles its check and keeps the list open.
  if (aWatched == view()->viewport() && anEvent->type() == QEvent::MouseButtonRelease) {
    const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(anEvent)->position().toPoint());
    if (QStandardItem* item = FModel->itemFromIndex(index); item && item->isEnabled()) {
      item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      FKeepOpen = true;
      update();
    }
  }
  return QComboBox::eventFilter(aWatched, anEvent);
}

void TXqvCheckedComboBox::hidePopup() {
  if (FKeepOpen) {
    FKeepOpen = false;
    return;
  }
  QComboBox::hidePopup();
}

void TXqvCheckedComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText = DisplayText();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---------------------------------------------------------------- the dialog

namespace {

const char kFileFilter[] = "RoboHelp project  (*.rhpj;*.xpj)|*.rhpj;*.xpj";
const char kAllFiles[] = "All Files  (*.*)|*.*";

}  // namespace

TwinImportRoboHelpProject::TwinImportRoboHelpProject(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winImportRoboHelpProject"));
  setWindowTitle(XqvTr("Import RoboHelp project"));
  resize(620, 440);
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcFormWaitStatus = c.TryResolve<IXqvCliFormWaitStatus>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Import an existing RoboHelp project"),
                                        XqvTr("Define the import options and specify how it will be imported."), 61,
                                        header);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(12, 12, 12, 12);
  root->addLayout(body, 1);

  auto* pathRow = new QFormLayout();
  auto* pathBox = new QHBoxLayout();
  edProjectPath = new QLineEdit(this);
  edProjectPath->setObjectName(QStringLiteral("edProjectPath"));
  btnProjectPath = new QToolButton(this);
  btnProjectPath->setObjectName(QStringLiteral("btnProjectPath"));
  btnProjectPath->setText(QStringLiteral("..."));
  pathBox->addWidget(edProjectPath, 1);
  pathBox->addWidget(btnProjectPath);
  pathRow->addRow(XqvTr("RoboHelp Project:"), pathBox);
  body->addLayout(pathRow);
  connect(btnProjectPath, &QToolButton::clicked, this, [this] { edProjectPathPropertiesButtonClick(); });

  auto* tocs = new QGroupBox(XqvTr("Table of contents import"), this);
  tocs->setObjectName(QStringLiteral("grpTocImport"));
  auto* tl = new QVBoxLayout(tocs);
  // The single choice names the default table of contents in bold: the
  // radio button carries no text of its own, its label beside it does.
  auto* singleRow = new QHBoxLayout();
  rbTocImportSingle = new QRadioButton(tocs);
  rbTocImportSingle->setObjectName(QStringLiteral("rbTocImportSingle"));
  lblTocImportSingle = new QLabel(tocs);
  lblTocImportSingle->setObjectName(QStringLiteral("lblTocImportSingle"));
  lblTocImportSingle->setTextFormat(Qt::RichText);
  lblTocImportSingle->installEventFilter(this);
  singleRow->addWidget(rbTocImportSingle);
  singleRow->addWidget(lblTocImportSingle, 1);
  tl->addLayout(singleRow);
  rbTocImportAll = new QRadioButton(XqvTr("Import all table of contents"), tocs);
  rbTocImportAll->setObjectName(QStringLiteral("rbTocImportAll"));
  tl->addWidget(rbTocImportAll);
  rbTocImportSpecific = new QRadioButton(XqvTr("Import specific table of contents:"), tocs);
  rbTocImportSpecific->setObjectName(QStringLiteral("rbTocImportSpecific"));
  tl->addWidget(rbTocImportSpecific);
  lytCmbImportedTocs = new QWidget(tocs);
  lytCmbImportedTocs->setObjectName(QStringLiteral("lytCmbImportedTocs"));
  auto* cl = new QFormLayout(lytCmbImportedTocs);
  cl->setContentsMargins(20, 0, 0, 0);
  cmbImportedTocs = new TXqvCheckedComboBox(lytCmbImportedTocs);
  cmbImportedTocs->setObjectName(QStringLiteral("cmbImportedTocs"));
  cl->addRow(XqvTr("Available table of contents:"), cmbImportedTocs);
  tl->addWidget(lytCmbImportedTocs);
  body->addWidget(tocs);
  for (QRadioButton* rb : {rbTocImportSingle, rbTocImportAll, rbTocImportSpecific})
    connect(rb, &QRadioButton::toggled, this, [this] { rbTocImportSingleClick(); });

  auto* options = new QGroupBox(XqvTr("Import options"), this);
  options->setObjectName(QStringLiteral("grpImportOptions"));
  auto* ol = new QVBoxLayout(options);
  cbImportKeywords = new QCheckBox(XqvTr("Import keywords"), options);
  cbImportKeywords->setObjectName(QStringLiteral("cbImportKeywords"));
  cbImportVariables = new QCheckBox(XqvTr("Import variables"), options);
  cbImportVariables->setObjectName(QStringLiteral("cbImportVariables"));
  cbImportSnippets = new QCheckBox(XqvTr("Import snippets"), options);
  cbImportSnippets->setObjectName(QStringLiteral("cbImportSnippets"));
  for (QCheckBox* cb : {cbImportKeywords, cbImportVariables, cbImportSnippets}) ol->addWidget(cb);
  body->addWidget(options);
  body->addStretch(1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnCancel", XqvTr("Cancel"), mrCancel}, {"btnImport", XqvTr("Import"), mrOk, true}});
  btnCancel = footer.Buttons.value(0);
  btnImport = footer.Buttons.value(1);

  FInitialCaption_ImportSingleToc = XqvTr("Import single table of contents");
  SetSingleTocCaption(FInitialCaption_ImportSingleToc);
  rbTocImportSingle->setChecked(true);
  rbTocImportSingleClick();
}

TwinImportRoboHelpProject::~TwinImportRoboHelpProject() = default;

void TwinImportRoboHelpProject::SetSingleTocCaption(const QString& aCaption) {
  FSingleTocCaption = aCaption;
  lblTocImportSingle->setText(XqvDescriptionMarkup(aCaption));
}

bool TwinImportRoboHelpProject::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // The label is the radio button's caption: a click on it chooses it.
  if (aWatched == lblTocImportSingle && anEvent->type() == QEvent::MouseButtonRelease &&
      rbTocImportSingle->isEnabled())
    rbTocImportSingle->setChecked(true);
  return TXqvForm::eventFilter(aWatched, anEvent);
}

void TwinImportRoboHelpProject::ShowError(const QString& aFileName, const QString& aReason) {
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(Format(XqvTr("Couldn't import \"%s\": %s"), {aFileName, aReason}), mtError,
                                     {mbOK}, -1);
}

bool TwinImportRoboHelpProject::ImportProject(const QString& aFileName) {
  edProjectPath->setText(aFileName.trimmed());
  try {
    ResetOptions();
  } catch (...) {
    ShowError(aFileName, XqvExceptionMessage(std::current_exception()));
    return false;
  }
  FLastImportResult = false;
  // An import that failed has told the author why; it is no success for
  // the caller either.
  return ShowModal() == mrOk && FLastImportResult;
}

void TwinImportRoboHelpProject::ResetOptions() {
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{rbTocImportSingle, cbImportKeywords, cbImportVariables, cbImportSnippets})
    b->setChecked(true);
  LoadProjectTocs();
}

void TwinImportRoboHelpProject::LoadProjectTocs() {
  SetSingleTocCaption(FInitialCaption_ImportSingleToc);
  // Every listed table of contents starts checked, also when the listing
  // fails half-way.
  struct TCheckAll {
    TXqvCheckedComboBox* Combo;
    ~TCheckAll() {
      for (int i = 0; i < Combo->Count(); ++i) Combo->SetChecked(i, true);
    }
  } checkAll{cmbImportedTocs};
  TXqvImporterRobohelpTocInfos infos;
  cmbImportedTocs->setUpdatesEnabled(false);
  cmbImportedTocs->ClearItems();
  struct TResume {
    QWidget* Widget;
    ~TResume() { Widget->setUpdatesEnabled(true); }
  } resume{cmbImportedTocs};
  TXqvImporterRobohelp::GetProjectTocInfos(edProjectPath->text(), &infos);
  bool defaultNamed = false;
  for (const TXqvImporterRobohelpTocInfo& info : infos) {
    QString description = info.FName;
    const QString type = info.GetTocTypeAsString();
    if (!type.isEmpty()) description += Format(QStringLiteral(" (%s)"), {type});
    if (info.FIsDefault) description += Format(QStringLiteral(" [%s]"), {XqvTr("Default")});
    cmbImportedTocs->AddItem(description, info.FName);
    if (info.FIsDefault && !defaultNamed) {
      defaultNamed = true;
      SetSingleTocCaption(FInitialCaption_ImportSingleToc + Format(QStringLiteral(": [B]%s[/B]"), {info.FName}));
    }
  }
}

void TwinImportRoboHelpProject::edProjectPathPropertiesButtonClick() {
  if (!FSvcUserNotification) return;
  const QString file = FSvcUserNotification->OpenDialog(
      QStringList{XqvTr(kFileFilter), XqvTr(kAllFiles)}, QString(), 1, QStringLiteral("rhpj"), QStringLiteral("Import"));
  if (file.isEmpty()) return;
  edProjectPath->setText(file);
  // An exception must not leave a click handler: a file no importer reads
  // is said so, and the list stays empty.
  try {
    LoadProjectTocs();
  } catch (...) {
    ShowError(file, XqvExceptionMessage(std::current_exception()));
  }
}

void TwinImportRoboHelpProject::rbTocImportSingleClick() {
  cmbImportedTocs->setEnabled(rbTocImportSpecific->isChecked());
}

bool TwinImportRoboHelpProject::ValidateTocSelection() {
  if (!rbTocImportSpecific->isChecked() || !cmbImportedTocs->CheckedShortDescriptions().isEmpty()) return true;
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(
        XqvTr("No table of contents selected. Select at least one when importing specific table of contents."),
        mtError, {mbOK}, -1);
  return false;
}

void TwinImportRoboHelpProject::done(int aResult) {
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

bool TwinImportRoboHelpProject::FormCloseQuery() {
  if (FClosingResult != mrOk) return true;
  if (!ValidateTocSelection()) return false;
  try {
    FLastImportResult = RunImport();
  } catch (...) {
    // A path typed by hand may name no RoboHelp project at all: the dialog
    // stays open so that it can be put right.
    ShowError(edProjectPath->text(), XqvExceptionMessage(std::current_exception()));
    return false;
  }
  return true;
}

bool TwinImportRoboHelpProject::RunImport() {
  const auto wait = FSvcFormWaitStatus.lock();
  struct TCloseWait {
    std::shared_ptr<IXqvCliFormWaitStatus> Wait;
    ~TCloseWait() {
      // The shared wait window must not stay this dialog's child: it would
      // go when the dialog is freed.
      if (Wait) {
        Wait->ForceClose();
        Wait->SetPopupParent(nullptr);
      }
    }
  } closeWait{wait};
  if (wait) {
    wait->SetPopupParent(this);
    wait->Show();
  }
  std::unique_ptr<TXqvImporterRobohelp> importer = TXqvImporterRobohelp::CreateImporterForFileName(edProjectPath->text());
  importer->SetImportKeywords(cbImportKeywords->isChecked());
  importer->SetImportSnippets(cbImportSnippets->isChecked());
  importer->SetImportVariables(cbImportVariables->isChecked());
  if (rbTocImportSingle->isChecked()) {
    importer->SetTocImportMode(timSingle);
  } else if (rbTocImportAll->isChecked()) {
    importer->SetTocImportMode(timAll);
  } else {
    importer->SetTocImportMode(timSpecific);
    importer->TocNamesToImport().clear();
    importer->TocNamesToImport() << cmbImportedTocs->CheckedShortDescriptions();
  }
  return importer->Import();
}

void RegisterFormImportRoboHelpProject(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormImportRoboHelpProject, TwinImportRoboHelpProject>(aContainer,
                                                                              xqv::di::Lifetime::Transient);
}
