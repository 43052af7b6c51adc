/*
 * Builds the dialog's widgets in code and turns their state into search calls on an editor.
 * ShowFindReplaceDialog has to store a target editor first; until then FindNext and Replace return
 * at once. Both hand the editor this dialog's search engine, gather the options from the boxes and
 * start the search, and a result of 0 leads to the "no more results" message. When the target
 * editor is destroyed, its guarded pointer turns null and the two buttons do nothing again.
 */
#include "Xqv.Cli.Forms.Components.SynEdit.FindReplace.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "Xqv.Cli.CodeEditors.Traced.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

TwinSynEditFindAndReplace::TwinSynEditFindAndReplace(QWidget* aParent)
    : TXqvForm(aParent), FSynEditSearch(std::make_shared<TXqvSynEditSearch>()) {
  // Either service can come back null: NoMoreResults then stays silent, and the traced wrapper
  // skips the logging.
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  FSvcDebugLogging = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>();
  setObjectName(QStringLiteral("winSynEditFindAndReplace"));
  setWindowTitle(XqvTr("Find and Replace..."));
  setModal(false);
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Find and replace in script"),
                                        XqvTr("Specify the find and replace options"), -1, header);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(10, 10, 10, 10);
  root->addLayout(body, 1);
  auto* left = new QVBoxLayout;
  body->addLayout(left, 1);
  auto* fields = new QFormLayout;
  edSearch = new QLineEdit(this);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  edReplace = new QLineEdit(this);
  edReplace->setObjectName(QStringLiteral("edReplace"));
  fields->addRow(XqvTr("Search for:"), edSearch);
  fields->addRow(XqvTr("Replace with:"), edReplace);
  left->addLayout(fields);
  auto* groups = new QHBoxLayout;
  auto* grpOptions = new QGroupBox(XqvTr("Options"), this);
  grpOptions->setObjectName(QStringLiteral("grpOptions"));
  auto* options = new QVBoxLayout(grpOptions);
  cbCaseSensitive = new QCheckBox(XqvTr("C&ase sensitivity"), grpOptions);
  cbCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
  cbWholeWords = new QCheckBox(XqvTr("&Whole words only"), grpOptions);
  cbWholeWords->setObjectName(QStringLiteral("cbWholeWords"));
  cbSelectedOnly = new QCheckBox(XqvTr("&Selected text only"), grpOptions);
  cbSelectedOnly->setObjectName(QStringLiteral("cbSelectedOnly"));
  options->addWidget(cbCaseSensitive);
  options->addWidget(cbWholeWords);
  options->addWidget(cbSelectedOnly);
  auto* grpDirection = new QGroupBox(XqvTr("Direction"), this);
  grpDirection->setObjectName(QStringLiteral("grpDirection"));
  auto* direction = new QVBoxLayout(grpDirection);
  rbForward = new QRadioButton(XqvTr("&Forward"), grpDirection);
  rbForward->setObjectName(QStringLiteral("rbForward"));
  // The two radio buttons share a parent and so exclude each other; with one checked from the
  // start, SearchOptions needs to test only Backward.
  rbForward->setChecked(true);
  rbBackward = new QRadioButton(XqvTr("&Backward"), grpDirection);
  rbBackward->setObjectName(QStringLiteral("rbBackward"));
  direction->addWidget(rbForward);
  direction->addWidget(rbBackward);
  direction->addStretch();
  groups->addWidget(grpOptions);
  groups->addWidget(grpDirection);
  left->addLayout(groups);
  auto* buttons = new QVBoxLayout;
  body->addLayout(buttons);
  const auto button = [&](QPushButton*& aButton, const char* aName, const char* aCaption) {
    aButton = new QPushButton(XqvTr(aCaption), this);
    aButton->setObjectName(QLatin1String(aName));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take over Enter. Switching this off keeps Enter in the text fields on Find Next, the
    // default button set below.
    aButton->setAutoDefault(false);
    buttons->addWidget(aButton);
  };
  button(btnFindNext, "btnFindNext", "&Find Next");
  button(btnReplace, "btnReplace", "R&eplace");
  button(btnClose, "btnClose", "Close");
  btnFindNext->setDefault(true);
  buttons->addStretch();
  connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
  connect(btnReplace, &QPushButton::clicked, this, [this] { Replace(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { done(mrOk); });
}

TwinSynEditFindAndReplace::~TwinSynEditFindAndReplace() = default;

void TwinSynEditFindAndReplace::ShowFindReplaceDialog(QObject* aSynEditControl) {
  XqvCodeEditorsTraced(FSvcDebugLogging.get(),
                       QStringLiteral("TwinSynEditFindAndReplace.ShowFindReplaceDialog(OBJECT)"), [&] {
                         auto* editor = dynamic_cast<TXqvSynEdit*>(aSynEditControl);
                         // A null pointer fails the cast too and ends here. The throw comes before
                         // the assignment, so the previous target stays in place, and the wrapper
                         // logs the exception and passes it on.
                         if (!editor) throw Exception(QStringLiteral("Invalid SynEdit control parameter"));
                         FSynEditControl = editor;
                         Show();
                         edSearch->setFocus();
                       });
}

// Each option constant is a bit position, not a mask, hence the shifts. Case sensitivity with
// Backward gives (1 << ssoMatchCase) | (1 << ssoBackwards); with nothing ticked and Forward chosen
// the result is 0.
quint32 TwinSynEditFindAndReplace::SearchOptions() const {
  quint32 o = 0;
  if (cbCaseSensitive->isChecked()) o |= 1u << ssoMatchCase;
  if (cbWholeWords->isChecked()) o |= 1u << ssoWholeWord;
  if (cbSelectedOnly->isChecked()) o |= 1u << ssoSelectedOnly;
  if (rbBackward->isChecked()) o |= 1u << ssoBackwards;
  return o;
}

void TwinSynEditFindAndReplace::NoMoreResults() {
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(XqvTr("No more results found"), mtInformation, {mbOK}, -1);
}

void TwinSynEditFindAndReplace::FindNext() {
  if (!FSynEditControl) return;
  // The engine is set on each search because the target may have changed since the last one.
  FSynEditControl->SetSearchEngine(FSynEditSearch);
  if (FSynEditControl->SearchReplace(edSearch->text(), QString(), SearchOptions()) == 0) NoMoreResults();
}

void TwinSynEditFindAndReplace::Replace() {
  if (!FSynEditControl) return;
  FSynEditControl->SetSearchEngine(FSynEditSearch);
  // Replace-all together with prompt makes the editor walk through the matches and ask about each,
  // instead of changing them silently. The bits are added to the user's options, so case, word,
  // selection and direction still apply.
  const quint32 o = SearchOptions() | XqvSynSet({ssoReplace, ssoReplaceAll, ssoPrompt});
  if (FSynEditControl->SearchReplace(edSearch->text(), edReplace->text(), o) == 0) NoMoreResults();
}

void RegisterFormSynEditFindReplace(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormSynEditFindReplace, TwinSynEditFindAndReplace>(aContainer);
}
