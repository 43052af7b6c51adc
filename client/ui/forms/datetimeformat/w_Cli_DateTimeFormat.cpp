/*
 * Runs a modal dialog that edits the text patterns of a TXqvProjectDateTimeFormat and previews one
 * of them against the current moment. The constructor pairs every field with its record member in
 * FRows, and filling, storing and placeholder texts all walk that list. EditDateTimeFormat puts a
 * working copy in FDateTimeFormat, FormShow spreads it over the fields, and done gathers the
 * fields back before the caller's record is overwritten. FFilling tells program writes from
 * typing, so that FModified, which decides whether a cancel asks first, reflects the user's
 * changes.
 */
#include "w_Cli_DateTimeFormat.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

QLocale ProjectLocale() {
  // XqvProjects is tested before the open check because it is dereferenced afterwards; with no
  // project open there is no language to ask for and the fixed id 1033 is used.
  return XqvLocaleOfLanguageId(XqvProjects && TXqvProjects::GetProjectIsOpen() ? XqvProjects->GetProjectLanguage()
                                                                               : 1033);
}

}  // namespace

TwinDateTimeFormat::TwinDateTimeFormat(QWidget* aParent) : TXqvForm(aParent) {
  // The pointer may stay empty; btnResetClick and done test it before asking the user anything.
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winDateTimeFormat"));
  setWindowTitle(XqvTr("Date / Time format options"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Define date and time formats"),
                                        XqvTr("Specify custom date and time formats for system variables."), 194,
                                        header);

  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(12, 8, 12, 8);

  auto* grpPreview = new QGroupBox(XqvTr("Preview"), body);
  grpPreview->setObjectName(QStringLiteral("grpPreview"));
  auto* previewLayout = new QVBoxLayout(grpPreview);
  lblPreview = new QLabel(grpPreview);
  lblPreview->setObjectName(QStringLiteral("lblPreview"));
  QFont strong = lblPreview->font();
  strong.setBold(true);
  lblPreview->setFont(strong);
  lblPreview->setAlignment(Qt::AlignCenter);
  lblPreview->setMinimumHeight(24);
  previewLayout->addWidget(lblPreview);
  bodyLayout->addWidget(grpPreview);

  auto* form = new QFormLayout();
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // One entry ties together the class's field pointer, the object name, the caption and the record
  // member. A further pattern needs an entry here to be shown, filled and stored.
  const struct {
    QLineEdit** Edit;
    const char* Name;
    const char* Caption;
    QString TXqvProjectDateTimeFormat::*Member;
  } rows[] = {
      {&edCurrentDateTime, "edCurrentDateTime", "Current Date/Time", &TXqvProjectDateTimeFormat::CurrentDateTime},
      {&edDate, "edDate", "Date", &TXqvProjectDateTimeFormat::Date},
      {&edDateLong, "edDateLong", "Date - long", &TXqvProjectDateTimeFormat::DateLong},
      {&edDay, "edDay", "Day", &TXqvProjectDateTimeFormat::Day},
      {&edDayLong, "edDayLong", "Day - long", &TXqvProjectDateTimeFormat::DayLong},
      {&edMonth, "edMonth", "Month", &TXqvProjectDateTimeFormat::Month},
      {&edMonthLong, "edMonthLong", "Month - long", &TXqvProjectDateTimeFormat::MonthLong},
      {&edTime, "edTime", "Time", &TXqvProjectDateTimeFormat::Time},
      {&edTimeLong, "edTimeLong", "Time - long", &TXqvProjectDateTimeFormat::TimeLong},
      {&edYear, "edYear", "Year", &TXqvProjectDateTimeFormat::Year},
      {&edYearLong, "edYearLong", "Year - long", &TXqvProjectDateTimeFormat::YearLong},
  };
  for (const auto& r : rows) {
    auto* edit = new QLineEdit(body);
    edit->setObjectName(QLatin1String(r.Name));
    edit->setMinimumWidth(260);
    // The filter catches FocusIn, so entering a field is enough to preview its pattern.
    edit->installEventFilter(this);
    // textChanged also fires for setText, not just for typing, so without the FFilling test
    // loading the fields would mark the dialog as modified.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
      if (FFilling) return;
      FModified = true;
      UpdatePreview(edit);
    });
    *r.Edit = edit;
    form->addRow(XqvTr(r.Caption) + QStringLiteral(" :"), edit);
    FRows.append({edit, r.Member});
  }
  bodyLayout->addLayout(form);

  auto* pnlInfo = new QFrame(body);
  pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
  pnlInfo->setFrameShape(QFrame::StyledPanel);
  auto* infoLayout = new QHBoxLayout(pnlInfo);
  auto* imgInfo = new QLabel(pnlInfo);
  imgInfo->setObjectName(QStringLiteral("imgInfo"));
  if (const TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large)) imgInfo->setPixmap(large->Pixmap(121));
  infoLayout->addWidget(imgInfo, 0, Qt::AlignTop);
  lblHelp = new QLabel(XqvTr("Initial format is based on project language. Click to launch the help file and learn "
                             "more about formatting options."),
                       pnlInfo);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);
  lblHelp->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the click that opens the help is picked up in eventFilter.
  lblHelp->installEventFilter(this);
  infoLayout->addWidget(lblHelp, 1);
  bodyLayout->addWidget(pnlInfo);
  root->addWidget(body, 1);

  const TXqvFooterPanel footer = XqvAddFooterPanel(
      this, root, {{"btnOK", XqvTr("OK"), QDialog::Accepted, true}, {"btnCancel", XqvTr("Cancel")}});
  // The indexes follow the order of the list given to XqvAddFooterPanel: OK first, Cancel second.
  btnOK = footer.Buttons[0];
  btnCancel = footer.Buttons[1];
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  btnReset = new QPushButton(XqvTr("Reset"), footer.Panel);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setMinimumWidth(115);
  // Keeps Reset from becoming the button that Enter presses.
  btnReset->setAutoDefault(false);
  btnReset->setToolTip(XqvTr("Reset format settings based on project language"));
  footer.Layout->insertWidget(0, btnReset);
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });

  UpdatePreview(nullptr);
  // The window keeps the layout's size hint and follows it when the contents change; the user
  // cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TwinDateTimeFormat::~TwinDateTimeFormat() = default;

bool TwinDateTimeFormat::EditDateTimeFormat(TXqvProjectDateTimeFormat& aDateTimeFormat, bool isOverridenEdit) {
  // Both members must be set before ShowModal, because FormShow reads them. On any result but
  // Accepted the caller's record is left as it was.
  FDateTimeFormat = aDateTimeFormat;
  FIsOverridenEdit = isOverridenEdit;
  if (ShowModal() != QDialog::Accepted) return false;
  aDateTimeFormat = FDateTimeFormat;
  return true;
}

void TwinDateTimeFormat::FormShow() {
  // The hint shows in empty fields only, where override mode falls back to the default value.
  const QString hint = FIsOverridenEdit ? XqvTr("<use default value>") : QString();
  for (const TRow& r : FRows) r.Edit->setPlaceholderText(hint);
  FillFields(FDateTimeFormat);
  // Reset after the fill, so that each showing starts out unmodified even when the form is used
  // again.
  FModified = false;
}

void TwinDateTimeFormat::FillFields(const TXqvProjectDateTimeFormat& aFormat) {
  // setText emits textChanged before it returns, so raising the flag around the loop is enough to
  // mute the handler.
  FFilling = true;
  for (const TRow& r : FRows) r.Edit->setText(aFormat.*r.Member);
  FFilling = false;
}

void TwinDateTimeFormat::StoreFields() {
  // Texts are stored exactly as typed, without trimming or checking, and reach only the working
  // copy; EditDateTimeFormat passes them on.
  for (const TRow& r : FRows) FDateTimeFormat.*r.Member = r.Edit->text();
}

void TwinDateTimeFormat::UpdatePreview(QObject* aSender) {
  // The cast gives null for a null sender as well as for another kind of object, so the
  // constructor can pass nullptr to get the invitation.
  auto* edit = qobject_cast<QLineEdit*>(aSender);
  if (!edit) {
    lblPreview->setText(XqvTr("Click a value to preview"));
    return;
  }
  // The moment is taken anew on each call and no timer runs, so the preview stands still until the
  // next keystroke or focus change.
  lblPreview->setText(XqvFormatDateTime(edit->text(), QDateTime::currentDateTime(), ProjectLocale()));
}

void TwinDateTimeFormat::btnResetClick() {
  // Override mode goes back to a default-constructed record without a question; project mode asks
  // first and goes on only after an explicit Yes, so a missing service leaves the fields alone.
  if (FIsOverridenEdit) {
    FillFields(TXqvProjectDateTimeFormat{});
  } else {
    if (!FSvcUserNotification ||
        FSvcUserNotification->NotifyUser(
            XqvTr("This will discard all currently defined formats, and use the project's current language to define "
                  "date / time formats. Do you want to continue?"),
            mtConfirmation, {mbYes, mbNo}, -1) != mrYes)
      return;
    FillFields(XqvDefaultProjectDateTimeFormat(ProjectLocale()));
  }
  // FillFields mutes the change handler, so the modified mark and the preview of the focused field
  // have to be brought up to date by hand.
  FModified = true;
  if (auto* focused = qobject_cast<QLineEdit*>(focusWidget())) UpdatePreview(focused);
}

void TwinDateTimeFormat::done(int aResult) {
  if (aResult == QDialog::Accepted) {
    StoreFields();
  } else if (FModified) {
    const int answer = FSvcUserNotification
                           ? FSvcUserNotification->NotifyUser(
                                 XqvTr("The content has been modified. Do you want to save it first ?"), mtWarning,
                                 {mbYes, mbNo, mbCancel}, -1)
                           : mrCancel;
    // Yes turns the cancel into Accepted, which makes EditDateTimeFormat copy the patterns back
    // and return true. No closes with the original result. Any other answer, including the
    // mrCancel that stands in for a missing service, returns without the base call and keeps the
    // dialog open.
    if (answer == mrYes) {
      StoreFields();
      aResult = QDialog::Accepted;
    } else if (answer != mrNo) {
      return;
    }
  }
  TXqvForm::done(aResult);
}

bool TwinDateTimeFormat::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // Not consumed: the event goes on to the base filter so that the field still receives its focus.
  if (anEvent->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(aWatched)) UpdatePreview(aWatched);
  if (aWatched == lblHelp && anEvent->type() == QEvent::MouseButtonRelease) {
    XqvShowProgramHelp(XqvDateTimeFormatHelpContext);
    return true;
  }
  return TXqvForm::eventFilter(aWatched, anEvent);
}
